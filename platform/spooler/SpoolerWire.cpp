// The spooler's frames and the host's side of one connection; the layouts
// are in SpoolerWire.h.
#include "platform/spooler/SpoolerWire.h"

#include <cstring>
#include <tuple>
#include <utility>

#include "platform/spooler/internal/SpoolerMethods.h"

namespace {

// The fields of each record in their order on the wire, for both directions.
#define QV_WIRE_RECORD(Type, ...)                                          \
    template <class F>                                                     \
    void Fields(const Type& r, F&& f) { f(__VA_ARGS__); }                  \
    template <class F>                                                     \
    void Fields(Type& r, F&& f) { f(__VA_ARGS__); }

// The order here is the frame layout itself. Put and Get both walk this one list, so a field
// added, dropped or moved changes both directions together, and a client and host built from
// different lists would misread each other. A field left out compiles but arrives with its default
// value.
QV_WIRE_RECORD(QvPrinterState, r.printerName, r.shareName, r.portName, r.driverName, r.comment, r.location,
               r.sepFile, r.printProcessor, r.datatype, r.parameters, r.security, r.attributes, r.priority,
               r.defaultPriority, r.startTime, r.untilTime, r.status, r.jobs, r.averagePPM, r.devMode)
QV_WIRE_RECORD(QvPortState, r.portName, r.monitorName, r.description, r.portType)
QV_WIRE_RECORD(QvMonitorState, r.name, r.environment, r.dllName)
QV_WIRE_RECORD(QvDocState, r.document, r.outputFile, r.datatype, r.machineName, r.sessionId)
QV_WIRE_RECORD(QvJobState, r.jobId, r.printerName, r.machineName, r.userName, r.document, r.notifyName,
               r.datatype, r.printProcessor, r.parameters, r.driverName, r.statusText, r.status, r.priority,
               r.position, r.startTime, r.untilTime, r.totalPages, r.size, r.submitted, r.time, r.pagesPrinted)
QV_WIRE_RECORD(QvPrinterValue, r.type, r.data)
QV_WIRE_RECORD(QvDriverState, r.version, r.name, r.environment, r.driverPath, r.dataFile, r.configFile, r.helpFile,
               r.dependentFiles, r.monitorName, r.defaultDatatype, r.previousNames, r.driverDate, r.driverVersion,
               r.manufacturer, r.oemUrl, r.hardwareId, r.provider)
QV_WIRE_RECORD(QvPrintProcessorState, r.name, r.environment, r.dllName)
QV_WIRE_RECORD(QvFormState, r.flags, r.name, r.width, r.height, r.left, r.top, r.right, r.bottom)

void PutLe(std::vector<BYTE>& bytes, size_t at, uint64_t value, size_t size)
{
    // The least significant byte goes first whatever the machine's own order: 0x0102 with size 4
    // becomes 02 01 00 00. The bytes must already exist, as nothing here grows the vector.
    for (size_t i = 0; i < size; ++i)
        bytes[at + i] = (BYTE)(value >> (8 * i));
}

uint64_t GetLe(const BYTE* data, size_t size)
{
    uint64_t value = 0;
    // Each byte is widened before the shift; as a plain int it could not be shifted by 32 or more
    // for the eight byte values.
    for (size_t i = 0; i < size; ++i)
        value |= (uint64_t)data[i] << (8 * i);
    return value;
}

} // namespace

void QvWireWriter::Put(DWORD value)
{
    m_bytes.resize(m_bytes.size() + 4);
    PutLe(m_bytes, m_bytes.size() - 4, value, 4);
}

void QvWireWriter::Put(uint64_t value)
{
    m_bytes.resize(m_bytes.size() + 8);
    PutLe(m_bytes, m_bytes.size() - 8, value, 8);
}

void QvWireWriter::Put(const std::string& text)
{
    // The length goes ahead as four bytes and no terminator follows, so "abc" takes seven bytes
    // and a zero inside the text survives.
    Put((DWORD)text.size());
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
}

void QvWireWriter::Put(const std::vector<BYTE>& block)
{
    Put((DWORD)block.size());
    m_bytes.insert(m_bytes.end(), block.begin(), block.end());
}

void QvWireWriter::Put(const FILETIME& time)
{
    Put(time.dwLowDateTime);
    Put(time.dwHighDateTime);
}

// Overload resolution picks the Put for each field's type, and the comma fold keeps the fields in
// list order.
#define QV_WIRE_PUT_RECORD(Type) \
    void QvWireWriter::Put(const Type& record) { Fields(record, [this](const auto&... field) { (Put(field), ...); }); }
QV_WIRE_PUT_RECORD(QvPrinterState)
QV_WIRE_PUT_RECORD(QvPortState)
QV_WIRE_PUT_RECORD(QvMonitorState)
QV_WIRE_PUT_RECORD(QvDocState)
QV_WIRE_PUT_RECORD(QvJobState)
QV_WIRE_PUT_RECORD(QvPrinterValue)
QV_WIRE_PUT_RECORD(QvDriverState)
QV_WIRE_PUT_RECORD(QvPrintProcessorState)
QV_WIRE_PUT_RECORD(QvFormState)

void QvWireWriter::Header(DWORD second, bool wordMethod)
{
    // The header is filled in last, because the body's size is known only once every field is in.
    // It overwrites the first eight bytes of m_bytes, which must be there before any field is put.
    PutLe(m_bytes, 0, BodySize(), 4);
    PutLe(m_bytes, 4, second, wordMethod ? 2 : 4);
    if (wordMethod)
        PutLe(m_bytes, 6, 0, 2);
}

// The result refers to the writer's own buffer, so it must be sent before the writer is changed or
// destroyed.
const std::vector<BYTE>& QvWireWriter::Request(WORD method)
{
    Header(method, true);
    return m_bytes;
}

const std::vector<BYTE>& QvWireWriter::Reply(DWORD result)
{
    Header(result, false);
    return m_bytes;
}

bool QvWireReader::Take(void* out, size_t size)
{
    // Comparing with what is left, rather than adding size to m_at, cannot overflow. Once m_ok is
    // false every later Take fails too.
    if (!m_ok || size > m_size - m_at)
        return Fail();
    std::memcpy(out, m_data + m_at, size);
    m_at += size;
    return true;
}

bool QvWireReader::Get(DWORD& value)
{
    BYTE bytes[4];
    if (!Take(bytes, 4))
        return false;
    value = (DWORD)GetLe(bytes, 4);
    return true;
}

bool QvWireReader::Get(uint64_t& value)
{
    BYTE bytes[8];
    if (!Take(bytes, 8))
        return false;
    value = GetLe(bytes, 8);
    return true;
}

bool QvWireReader::Get(std::string& text)
{
    DWORD size = 0;
    // The length is checked against the bytes really present before anything is allocated: a text
    // that claims 100 bytes with 10 left is refused.
    if (!Get(size) || size > kQvWireMaxText || size > m_size - m_at)
        return Fail();
    text.assign(reinterpret_cast<const char*>(m_data + m_at), size);
    m_at += size;
    return true;
}

// Hands out a pointer into the frame without copying; it is good only while the caller's body
// buffer stays unchanged.
bool QvWireReader::View(const BYTE** data, DWORD* size)
{
    if (!Get(*size) || *size > kQvWireMaxBody || *size > m_size - m_at)
        return Fail();
    *data = m_data + m_at;
    m_at += *size;
    return true;
}

bool QvWireReader::Get(std::vector<BYTE>& block)
{
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!View(&data, &size))
        return false;
    block.assign(data, data + size);
    return true;
}

bool QvWireReader::Get(FILETIME& time)
{
    return Get(time.dwLowDateTime) && Get(time.dwHighDateTime);
}

// Unlike a chain of &&, the comma fold goes on to the remaining fields after a failed one, so the
// answer is taken from m_ok and not from a single Get.
#define QV_WIRE_GET_RECORD(Type)                                                           \
    bool QvWireReader::Get(Type& record)                                                   \
    {                                                                                      \
        Fields(record, [this](auto&... field) { (Get(field), ...); });                     \
        return m_ok;                                                                       \
    }
QV_WIRE_GET_RECORD(QvPrinterState)
QV_WIRE_GET_RECORD(QvPortState)
QV_WIRE_GET_RECORD(QvMonitorState)
QV_WIRE_GET_RECORD(QvDocState)
QV_WIRE_GET_RECORD(QvJobState)
QV_WIRE_GET_RECORD(QvPrinterValue)
QV_WIRE_GET_RECORD(QvDriverState)
QV_WIRE_GET_RECORD(QvPrintProcessorState)
QV_WIRE_GET_RECORD(QvFormState)

bool QvWireRequestHeader(const BYTE header[kQvWireHeader], DWORD* bodySize, WORD* method)
{
    *bodySize = (DWORD)GetLe(header, 4);
    *method = (WORD)GetLe(header + 4, 2);
    // The host sizes its body buffer from this number, so the limit has to be checked first. The
    // last two header bytes must be zero, as Header writes them.
    return *bodySize <= kQvWireMaxBody && GetLe(header + 6, 2) == 0;
}

bool QvWireReplyHeader(const BYTE header[kQvWireHeader], DWORD* bodySize, DWORD* result)
{
    *bodySize = (DWORD)GetLe(header, 4);
    *result = (DWORD)GetLe(header + 4, 4);
    return *bodySize <= kQvWireMaxBody;
}

namespace {

// An output parameter, declared as a pointer, gets the address of its slot in the argument tuple;
// an input gets a const reference to its slot.
template <class P, class V>
decltype(auto) Pass(V& value)
{
    if constexpr (std::is_pointer_v<P>)
        return &value;
    else
        return (const V&)value;
}

// Decodes the inputs, runs the method and encodes its outputs.
template <class... P, size_t... I>
DWORD Call(QvSpoolerSession& session, DWORD (QvSpoolerEngine::*method)(P...), unsigned flags, QvWireReader& in,
           QvWireWriter& out, std::index_sequence<I...>)
{
    // One slot for each parameter, outputs included, all value-initialised, so numbers start at
    // zero.
    std::tuple<QvWireValue<P>...> args;
    // Inputs are read in the order of the method's parameters, outputs are skipped, and the first
    // failure stops the reading.
    bool ok = true;
    ((ok = ok && (kQvWireOut<P> || in.Get(std::get<I>(args)))), ...);
    if (!ok || !in.Done())
        return ERROR_INVALID_PARAMETER;
    if constexpr (sizeof...(P) > 0) {
        // The account is replaced before the engine sees it, so access is decided for the account
        // the session vouches for.
        if constexpr (std::is_same_v<std::tuple_element_t<0, decltype(args)>, std::string>)
            if (flags & kWireAccount)
                std::get<0>(args) = session.Account(std::get<0>(args));
    }
    (([&] {
         if constexpr (std::is_same_v<QvWireValue<P>, QvDocState> && !kQvWireOut<P>)
             std::get<I>(args).sessionId = session.Session(std::get<I>(args).sessionId);
     }()),
     ...);
    // A handle number is good only on the connection that obtained it; another client's number
    // ends in ERROR_INVALID_HANDLE without reaching the engine.
    bool owned = true;
    (([&] {
         if constexpr (kQvWireHandle<P> && !kQvWireOut<P>)
             owned = owned && session.Owns(std::get<I>(args));
     }()),
     ...);
    if (!owned)
        return ERROR_INVALID_HANDLE;
    DWORD rc = (session.Engine().*method)(Pass<P>(std::get<I>(args))...);
    // This comes before the result is looked at, so the handle leaves the session even when the
    // method fails, and CloseAll will not close it again.
    if (flags & kWireCloses)
        (([&] { if constexpr (kQvWireHandle<P> && !kQvWireOut<P>) session.Disown(std::get<I>(args)); }()), ...);
    if (rc != ERROR_SUCCESS)
        return rc;
    (([&] {
         // Outputs are sent only on success. A new handle is also recorded in the session, or
         // later requests with it would be refused and CloseAll would miss it.
         if constexpr (kQvWireOut<P>) {
             out.Put(std::get<I>(args));
             if constexpr (kQvWireHandle<P>)
                 session.Own(std::get<I>(args));
         }
     }()),
     ...);
    return rc;
}

template <class... P>
DWORD Call(QvSpoolerSession& session, DWORD (QvSpoolerEngine::*method)(P...), unsigned flags, QvWireReader& in,
           QvWireWriter& out)
{
    return Call(session, method, flags, in, out, std::index_sequence_for<P...>());
}

// The data go to the engine straight from the frame; the count written
// comes back whatever the result, as WritePrinter reports it.
DWORD Write(QvSpoolerSession& session, QvWireReader& in, QvWireWriter& out)
{
    QvSpoolHandle handle = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!in.Get(handle) || !in.View(&data, &size) || !in.Done())
        return ERROR_INVALID_PARAMETER;
    DWORD written = 0;
    // For a handle the session does not own, written stays 0 and is still sent with the error.
    // Only a malformed request gets a reply without the count.
    DWORD rc = session.Owns(handle) ? session.Engine().Write(handle, data, size, &written) : ERROR_INVALID_HANDLE;
    out.Put(written);
    return rc;
}

// Write alone is served by hand.
template <unsigned Flags, class M>
DWORD Dispatch(QvSpoolerSession& session, M method, QvWireReader& in, QvWireWriter& out)
{
    // The choice is made at compile time, so Call is never instantiated for a method flagged as
    // served by hand.
    if constexpr ((Flags & kWireByHand) != 0)
        return Write(session, in, out);
    else
        return Call(session, method, Flags, in, out);
}

} // namespace

const std::string& QvSpoolerSession::Account(const std::string& declared) const
{
    // An untrusted peer that declares another account gets no error; the call simply runs as the
    // peer's own. A trusted peer that declares nothing is treated the same way.
    return m_trusted && !declared.empty() ? declared : m_peerAccount;
}

const std::vector<BYTE>& QvSpoolerSession::Serve(WORD method, const BYTE* body, size_t size)
{
    m_reply = QvWireWriter();
    QvWireReader in(body, size);
    // This stays the answer for a method number without a case. The host has read the whole body
    // by then, so the connection can go on with the next request.
    DWORD rc = ERROR_NOT_SUPPORTED;
    switch (method) {
#define QV_METHOD_CASE(name, flags)                                         \
    case kWire##name:                                                       \
        rc = Dispatch<(flags)>(*this, &QvSpoolerEngine::name, in, m_reply); \
        break;
        QV_SPOOLER_METHODS(QV_METHOD_CASE)
#undef QV_METHOD_CASE
    default:
        break;
    }
    // A failed call is answered with an empty body, except for Write, whose count must reach the
    // client along with the error.
    if (rc != ERROR_SUCCESS && method != kWireWrite)
        m_reply = QvWireWriter();
    // A client refuses a longer reply: it gets the reason instead.
    if (m_reply.BodySize() > kQvWireMaxBody) {
        // The method has already run by now; only its outputs are dropped, and the error replaces
        // its result.
        m_reply = QvWireWriter();
        rc = ERROR_NOT_ENOUGH_MEMORY;
    }
    return m_reply.Reply(rc);
}

void QvSpoolerSession::CloseAll()
{
    std::set<QvSpoolHandle> handles;
    // The set is emptied before the closing starts, so a second CloseAll finds nothing to close.
    handles.swap(m_handles);
    for (QvSpoolHandle handle : handles)
        m_engine.Close(handle);
}
