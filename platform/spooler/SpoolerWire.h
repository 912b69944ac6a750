#pragma once
// The frames between the winspool client API and the spooler's host process.
// Every integer is little-endian. A request is a header { u32 body length,
// u16 method, u16 zero } and its body; a reply is { u32 body length, u32
// result } and its body. A body holds the method's arguments in their order:
// u32 for DWORD and LONG, u64 for a handle and a 64-bit number, u32 length and the bytes for a text or a
// block, u32 count and the items for a list, the fields in order for a
// record. Requests carry the inputs, a successful reply the outputs. Every
// length and count is checked against what arrived and against a maximum, so
// a malformed frame fails to decode and never reads past its end.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/spooler/SpoolerEngine.h"
#include "platform/win32/LastError.h"

const size_t kQvWireHeader = 8;
// The largest body either side accepts: a reply of a long printer or job
// list, or one slice of WritePrinter's data.
const size_t kQvWireMaxBody = 4u << 20;
// WritePrinter's data travel in slices of at most this size.
const size_t kQvWireMaxWrite = 1u << 20;
// The longest text and the longest list on the wire.
const size_t kQvWireMaxText = 1u << 16;
const size_t kQvWireMaxItems = 1u << 16;

class QVAPI QvWireWriter
{
public:
    // The body starts behind room for the header, so a frame goes out in one piece.
    QvWireWriter() : m_bytes(kQvWireHeader) {}

    void Put(DWORD value);
    void Put(uint64_t value);
    void Put(const std::string& text);
    void Put(const std::vector<BYTE>& block);
    void Put(const FILETIME& time);
    void Put(const QvPrinterState& record);
    void Put(const QvPortState& record);
    void Put(const QvMonitorState& record);
    void Put(const QvDocState& record);
    void Put(const QvJobState& record);
    void Put(const QvPrinterValue& record);
    void Put(const QvDriverState& record);
    void Put(const QvPrintProcessorState& record);
    void Put(const QvFormState& record);
    void Put(LONG value) { Put((DWORD)value); }
    template <class T>
    void Put(const std::vector<T>& list)
    {
        Put((DWORD)list.size());
        for (const T& item : list)
            Put(item);
    }

    // The whole frame with a request's or a reply's header.
    const std::vector<BYTE>& Request(WORD method);
    const std::vector<BYTE>& Reply(DWORD result);
    size_t BodySize() const { return m_bytes.size() - kQvWireHeader; }

private:
    void Header(DWORD second, bool wordMethod);

    std::vector<BYTE> m_bytes;
};

class QVAPI QvWireReader
{
public:
    QvWireReader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}

    // FALSE once anything failed to decode; the reader then stays failed.
    bool Get(DWORD& value);
    bool Get(uint64_t& value);
    bool Get(std::string& text);
    bool Get(std::vector<BYTE>& block);
    bool Get(FILETIME& time);
    bool Get(QvPrinterState& record);
    bool Get(QvPortState& record);
    bool Get(QvMonitorState& record);
    bool Get(QvDocState& record);
    bool Get(QvJobState& record);
    bool Get(QvPrinterValue& record);
    bool Get(QvDriverState& record);
    bool Get(QvPrintProcessorState& record);
    bool Get(QvFormState& record);
    bool Get(LONG& value)
    {
        DWORD bits = 0;
        if (!Get(bits))
            return false;
        value = (LONG)bits;
        return true;
    }
    template <class T>
    bool Get(std::vector<T>& list)
    {
        DWORD count = 0;
        list.clear();
        // Each item takes at least 4 bytes, so a count beyond what is left is a lie.
        if (!Get(count) || count > kQvWireMaxItems || count > (m_size - m_at) / 4)
            return Fail();
        list.resize(count);
        for (T& item : list)
            if (!Get(item))
                return false;
        return true;
    }
    // A block without copying it: the pointer stays valid as long as the frame.
    bool View(const BYTE** data, DWORD* size);

    bool Ok() const { return m_ok; }
    // Whether every byte was taken, as a well-formed body has it.
    bool Done() const { return m_ok && m_at == m_size; }

private:
    bool Fail()
    {
        m_ok = false;
        return false;
    }
    bool Take(void* out, size_t size);

    const BYTE* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

// A frame's header, decoded. FALSE when the announced body is over the maximum.
QVAPI bool QvWireRequestHeader(const BYTE header[kQvWireHeader], DWORD* bodySize, WORD* method);
QVAPI bool QvWireReplyHeader(const BYTE header[kQvWireHeader], DWORD* bodySize, DWORD* result);

// One client connection as the host serves it: the caller's account from the
// connection, the handles the connection opened, each request decoded and run
// on the engine. The account and the session a request names are taken only
// from a trusted peer (the host's own user or root); anyone else acts as the
// connection's account in the connecting process's session, so no one can
// have a job printed in another user's session. A handle the connection did
// not open is ERROR_INVALID_HANDLE.
class QVAPI QvSpoolerSession
{
public:
    QvSpoolerSession(QvSpoolerEngine& engine, const std::string& peerAccount, bool trusted)
        : m_engine(engine), m_peerAccount(peerAccount), m_trusted(trusted)
    {
    }
    ~QvSpoolerSession() { CloseAll(); }
    QvSpoolerSession(const QvSpoolerSession&) = delete;
    QvSpoolerSession& operator=(const QvSpoolerSession&) = delete;

    // The reply frame of one request body. A body that does not decode gets
    // ERROR_INVALID_PARAMETER, an unknown method ERROR_NOT_SUPPORTED.
    const std::vector<BYTE>& Serve(WORD method, const BYTE* body, size_t size);

    // Closes every handle still open, as when the client went away: a
    // document left open on one is deleted, as Windows deletes the unfinished
    // job of a vanished client.
    void CloseAll();

    const std::string& Account(const std::string& declared) const;
    // The peer's own session; 0 (the services' session) until it is known.
    void SetPeerSession(DWORD sessionId) { m_peerSession = sessionId; }
    DWORD Session(DWORD declared) const { return m_trusted ? declared : m_peerSession; }
    bool Owns(QvSpoolHandle handle) const { return m_handles.count(handle) != 0; }
    void Own(QvSpoolHandle handle) { m_handles.insert(handle); }
    void Disown(QvSpoolHandle handle) { m_handles.erase(handle); }
    QvSpoolerEngine& Engine() { return m_engine; }

private:
    QvSpoolerEngine& m_engine;
    std::string m_peerAccount;
    bool m_trusted;
    DWORD m_peerSession = 0;
    std::set<QvSpoolHandle> m_handles;
    QvWireWriter m_reply;
};
