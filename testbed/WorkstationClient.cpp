// The client program on the user's workstation, as far as the print server
// relies on it: it serves the virtual channels "QORPRT" (with the older
// clients' "QOROLD") and "QVCHAN" of one session and answers each request
// as the channel protocols say, one reply per request that wants one.
//
// qvworkstation --session <id> --dir <folder> [options]
//   <folder> is the client's work directory (%QUORVANEWORKDIR%, and
//   %QOROLDWORKDIR% on the older channel); it holds the journal
//   ("journal.txt": one line per print, execute, log and printer request,
//   per channel opened and closed, and per text that came without the
//   protocol's header, as the oldest clients' print requests do),
//   the client's log ("client.log", the "$$...ClientLogFile$$" path), and
//   each Windows printer document as "printer-<n>.prn" (inflated) and
//   "printer-<n>.pieces" (the blocks as they came, each after its 4-byte
//   little-endian length).
//   --no-channel <name>     does not serve that channel
//   --version <text>        GetVersion's answer (default "4.2.0-testbed")
//   --printers <text>       EnumPrinters' answer
//   --ini <name>=<value>    a client setting GetINIParameter answers
//   --mounts <text>         USBMountEnum's answer
//   --nack <code>=<text>    refuses that command with the text
//   --delay <code>=<ms>     waits before answering that command
//   --silent <code>         never answers that command
//   --length <code>=<n>     answers that command with the length word n
//   --vanish <code>         ends the program when that command arrives
//   --execute               runs QORPRT's FileExecute command lines too
// It prints "ready" once it serves its channels and ends when its standard
// input closes.
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/wts/ChannelPeer.h"
#include "platform/win32/LastError.h"

namespace {

// Plays the client end of a session's virtual channels: main reads the options, listens on each
// channel that is not turned off and gives each listener a thread, which starts a further thread
// per accepted connection. A connection reads one frame at a time, checks its header, finds the
// handler by command code and channel, and sends back an acknowledgement or a refusal. Open files,
// printer documents and sockets belong to one connection and end with it. The options, the journal
// and the document counter are shared by all threads, so the options must be complete before the
// first listener starts.
typedef std::vector<unsigned char> Bytes;

// Four big-endian 16-bit words: the marker at 0, the wanted or given acknowledgement at 2, the
// command at 4 and the payload length at 6. The payload follows directly.
const size_t HeaderSize = 8;
const unsigned QvChanMarker = 0x0100;
const unsigned QorPrtMarker = 0x0300;

// The request codes of the channel protocols, as the client knows them.
enum class ECode : unsigned {
    GetVersion = 9,
    FileCreate = 10,
    FileOpen = 11,
    FileClose = 12,
    FileWrite = 13,
    FileRead = 14,
    FileDelete = 15,
    FileSetTime = 17,
    FileGetTime = 18,
    FileGetSize = 19,
    FileExists = 20,
    DirCreate = 30,
    DirRemove = 31,
    DirExists = 32,
    FilePrint = 60,
    FileExecute = 70,
    WriteLog = 80,
    EnumDrives = 90,
    UsbMountEnum = 91,
    UsbUnmount = 92,
    EnumPrinters = 120,
    WinPrinterOpen = 130,
    WinPrinterClose = 131,
    WinPrinterWrite = 134,
    NetPrinterOpen = 140,
    NetPrinterClose = 141,
    NetPrinterWrite = 144,
    GetHttpRest = 201,
    GetIniParameter = 300,
    SetIniParameter = 301,
};

// Main fills this before any thread starts, so the threads read it without a lock. The exception
// is ini, which SetIniParameter changes while connections run; after startup it is touched under
// g_iniLock. The maps and vectors keyed by unsigned hold command codes.
struct TOptions {
    DWORD session = 1;
    std::string dir;
    std::vector<std::string> refused;
    std::string version = "4.2.0-testbed";
    std::string printers;
    std::string mounts;
    std::map<std::string, std::string> ini;
    std::map<unsigned, std::string> nacks;
    std::map<unsigned, unsigned> delays;
    std::map<unsigned, unsigned> lengths;
    std::vector<unsigned> silent;
    std::vector<unsigned> vanish;
    bool execute = false;
};

TOptions g_options;
std::mutex g_journalLock;
std::mutex g_iniLock;
// Numbers printer documents across all connections, so two that print at the same time get
// different file names. The first document is 1.
std::atomic<int> g_documentNumber{0};

// Opens and closes the file for each line, so a line is out of this program's buffers once the
// call returns and another process can read it while the client runs. The lock keeps lines of
// different connections from mixing. If the file can't be opened, the line is dropped.
void Journal(const std::string& line)
{
    std::lock_guard<std::mutex> guard(g_journalLock);
    FILE* file = fopen((g_options.dir + "/journal.txt").c_str(), "a");
    if (file) {
        fprintf(file, "%s\n", line.c_str());
        fclose(file);
    }
}

bool Listed(const std::vector<unsigned>& codes, unsigned code)
{
    for (unsigned listed : codes)
        if (listed == code)
            return true;
    return false;
}

// The frame header uses the big-endian helpers, while numbers inside payloads are mostly
// little-endian; FileGetSize's answer is the big-endian exception. Choose the helper by field, not
// by habit.
unsigned Get16BE(const unsigned char* p) { return unsigned(p[0] << 8 | p[1]); }
void Put16BE(unsigned char* p, unsigned v) { p[0] = (unsigned char)(v >> 8); p[1] = (unsigned char)v; }
void Put32BE(unsigned char* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (24 - 8 * i)); }
void Put32LE(unsigned char* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i)); }
uint32_t Get32LE(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
unsigned Get16LE(const unsigned char* p) { return unsigned(p[0] | p[1] << 8); }
void Put16LE(unsigned char* p, unsigned v) { p[0] = (unsigned char)v; p[1] = (unsigned char)(v >> 8); }

// The text of a payload up to its first zero byte.
std::string Text(const Bytes& payload, size_t from = 0)
{
    // An offset at or past the end gives an empty text, so callers may ask for a second string
    // that was not sent. The search is bounded by the payload, so a text without a zero byte ends
    // where the payload does.
    if (from >= payload.size())
        return std::string();
    const unsigned char* start = payload.data() + from;
    const void* end = memchr(start, 0, payload.size() - from);
    return std::string(reinterpret_cast<const char*>(start),
                       end ? static_cast<const unsigned char*>(end) - start : payload.size() - from);
}

Bytes TextBytes(const std::string& text, bool withZero = true)
{
    Bytes bytes(text.begin(), text.end());
    if (withZero)
        bytes.push_back(0);
    return bytes;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, as an empty one matches at
    // every position.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A workstation path as a host path of this client.
std::string HostPath(const std::string& path)
{
    // The log names count only when they are the whole path. The work directory variables are
    // replaced wherever they occur: with the folder /tmp/w, "%QUORVANEWORKDIR%\out\a.txt" becomes
    // "/tmp/w/out/a.txt". FileExecute passes whole command lines through here as well, so their
    // backslashes turn into slashes too.
    if (path == "$$QuorvaneClientLogFile$$" || path == "$$QorVChanClientLogFile$$")
        return g_options.dir + "/client.log";
    std::string host = Replace(path, "%QUORVANEWORKDIR%", g_options.dir);
    host = Replace(host, "%QOROLDWORKDIR%", g_options.dir);
    for (char& c : host)
        if (c == '\\')
            c = '/';
    return host;
}

std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Gives an empty text when the file can't be opened, which Run relies on when its child ended
// before it created the output files.
std::string ReadWhole(const std::string& path)
{
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return text;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, count);
    fclose(file);
    return text;
}

// Runs the command line in the directory; its exit code, output and errors.
int Run(const std::string& commandLine, const std::string& directory, std::string& out, std::string& err)
{
    static std::atomic<int> runs{0};
    // The process id and the counter keep the output files of commands that run at the same time
    // on different connections apart. The names are built before the fork because the child of a
    // threaded program should make only async-signal-safe calls until it executes the shell.
    const std::string base = g_options.dir + "/.run-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
    const std::string outPath = base + ".out", errPath = base + ".err";
    pid_t pid = fork();
    if (pid == 0) {
        // Exit codes 126 and 127 follow the shell's habit for a command that could not be started.
        // An empty directory makes chdir fail and so gives 126.
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Output goes to files rather than pipes, so the parent can wait for the child first and
        // read afterwards; with pipes, a child that filled one would block while the parent waited
        // for it.
        dup2(o, 1);
        dup2(e, 2);
        execl("/bin/sh", "sh", "-c", commandLine.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    // The connection's thread waits here until the command ends, so its next request is not read
    // before that. Code 255 stands for a failed fork or wait, and below for a child ended by a
    // signal.
    if (pid < 0 || waitpid(pid, &status, 0) < 0)
        return 255;
    out = ReadWhole(outPath);
    err = ReadWhole(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// A Windows printer document: the blocks as they came, and the data inflated
// piece by piece when the open said compressed.
struct TDocument {
    bool open = false;
    bool compressed = false;
    z_stream inflater = {};
    FILE* data = nullptr;
    FILE* pieces = nullptr;
    int number = 0;
    uint64_t inflated = 0;
    bool broken = false;

    bool Open(const std::string& printer, const std::string& document, bool deflated)
    {
        // A document still open is finished first, so its data is written out and its close
        // journalled before the next one takes over the members.
        Close();
        number = ++g_documentNumber;
        const std::string base = g_options.dir + "/printer-" + std::to_string(number);
        data = fopen((base + ".prn").c_str(), "wb");
        pieces = fopen((base + ".pieces").c_str(), "wb");
        compressed = deflated;
        // The zeroed state leaves zlib's allocator pointers null, which makes inflateInit use its
        // default ones. It also clears whatever the previous document left.
        inflater = z_stream();
        if (compressed && inflateInit(&inflater) != Z_OK)
            return false;
        open = data && pieces;
        inflated = 0;
        broken = false;
        Journal("WinPrinterOpen " + std::to_string(number) + " " + printer + "|" + document + "|" +
                (compressed ? "1" : "0"));
        return open;
    }

    void Write(const Bytes& block)
    {
        if (!open)
            return;
        unsigned char length[4];
        // The length goes in front of each block so that the block borders can be found again. A
        // block of 300 bytes is stored as 2C 01 00 00 and then its 300 bytes, still deflated if
        // they came so.
        Put32LE(length, uint32_t(block.size()));
        fwrite(length, 1, 4, pieces);
        fwrite(block.data(), 1, block.size(), pieces);
        if (!compressed) {
            fwrite(block.data(), 1, block.size(), data);
            inflated += block.size();
            return;
        }
        inflater.next_in = const_cast<unsigned char*>(block.data());
        inflater.avail_in = unsigned(block.size());
        unsigned char out[16384];
        // One block can inflate to far more than the 16384-byte buffer, so the loop runs until the
        // input is used up. The zlib state lives on between calls, so a deflate stream may be cut
        // at any byte between two blocks.
        while (inflater.avail_in && !broken) {
            inflater.next_out = out;
            inflater.avail_out = sizeof(out);
            const int rc = inflate(&inflater, Z_SYNC_FLUSH);
            fwrite(out, 1, sizeof(out) - inflater.avail_out, data);
            inflated += sizeof(out) - inflater.avail_out;
            // Z_BUF_ERROR only says that no progress was possible and is not counted as damage.
            // Once broken is set, later blocks are still added to the pieces file but no longer
            // inflated.
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                broken = true;
        }
    }

    void Close()
    {
        // Makes a second Close harmless, which Open, the close request and the connection's
        // destructor rely on, as each of them calls it without asking whether a document is open.
        if (!open)
            return;
        if (compressed) {
            // Whatever the last piece left in the window comes out now.
            unsigned char out[16384];
            inflater.next_in = nullptr;
            inflater.avail_in = 0;
            // A completely filled buffer may mean that more output waits, so the loop asks again;
            // a partly filled one ends it.
            do {
                inflater.next_out = out;
                inflater.avail_out = sizeof(out);
                inflate(&inflater, Z_SYNC_FLUSH);
                fwrite(out, 1, sizeof(out) - inflater.avail_out, data);
                inflated += sizeof(out) - inflater.avail_out;
            } while (inflater.avail_out == 0);
            inflateEnd(&inflater);
        }
        fclose(data);
        fclose(pieces);
        data = pieces = nullptr;
        open = false;
        // The byte count is the size of the data after inflating, or the plain sum of the blocks
        // for an uncompressed document, so it can be compared with the size of the .prn file.
        Journal("WinPrinterClose " + std::to_string(number) + " " + std::to_string(inflated) +
                (broken ? " broken" : ""));
    }
};

// One channel connection: the file, the printer document and the network
// printer it has open.
class CConnection
{
public:
    CConnection(HANDLE channel, std::string name) : m_channel(channel), m_name(std::move(name))
    {
        // QORPRT and QOROLD share one marker and one payload limit; only QVCHAN differs. The
        // marker later also decides which commands the connection knows. The limit applies to the
        // payload of requests, not to answers.
        m_marker = m_name == "QVCHAN" ? QvChanMarker : QorPrtMarker;
        m_payloadSize = m_name == "QVCHAN" ? 4096 : 2000;
        Journal("ChannelOpen " + m_name);
    }

    ~CConnection()
    {
        // Everything the peer left open is released here, so a connection that breaks off in the
        // middle of a transfer still gets its file flushed and its document's close journalled.
        // ChannelClose comes last, after the traces of that clean-up.
        if (m_file)
            fclose(m_file);
        m_document.Close();
        if (m_net >= 0)
            close(m_net);
        QvChannelClose(m_channel);
        Journal("ChannelClose " + m_name);
    }

    void Serve()
    {
        // Holds the header and more than the largest payload a 16-bit length word can express. The
        // buffer is reused for each frame, so Handle copies the payload out of it.
        std::vector<unsigned char> frame(HeaderSize + 65536);
        for (;;) {
            DWORD count = 0;
            if (!QvChannelRead(m_channel, INFINITE, frame.data(), DWORD(frame.size()), &count)) {
                // A timeout just starts the wait again. Any other failed read ends the loop, and
                // with it the connection.
                if (GetLastError() == WAIT_TIMEOUT)
                    continue;
                return;
            }
            Handle(frame.data(), count);
        }
    }

private:
    void Reply(unsigned command, bool ack, const Bytes& payload)
    {
        Bytes frame(HeaderSize + payload.size());
        Put16BE(&frame[0], m_marker);
        // In a request this word asks for a reply; in a reply it tells success, 1, from refusal,
        // 0. The command code is echoed so that the peer can match the reply to its request.
        Put16BE(&frame[2], ack ? 1 : 0);
        Put16BE(&frame[4], command);
        unsigned length = unsigned(payload.size());
        // A forced length changes only the header word: the frame still carries the whole payload.
        // With --length 14=5, a FileRead answer of 100 bytes claims 5 and is sent with all 100.
        auto forced = g_options.lengths.find(command);
        if (forced != g_options.lengths.end())
            length = forced->second;
        Put16BE(&frame[6], length);
        if (!payload.empty())
            memcpy(&frame[HeaderSize], payload.data(), payload.size());
        DWORD written = 0;
        QvChannelWrite(m_channel, frame.data(), DWORD(frame.size()), &written);
    }

    void Handle(const unsigned char* frame, DWORD count)
    {
        // Text without the protocol's header is journalled up to its first zero byte. A frame of
        // at least eight bytes then still goes on and is refused for its marker; a shorter one has
        // no command to answer and is dropped.
        if (count < HeaderSize || Get16BE(frame) != m_marker)
            Journal("Raw " + Text(Bytes(frame, frame + count)));
        if (count < HeaderSize)
            return;
        const unsigned marker = Get16BE(frame), wantAck = Get16BE(frame + 2), command = Get16BE(frame + 4);
        const unsigned length = Get16BE(frame + 6);
        // Comes before the command is carried out, so none of its effects happen. _exit skips
        // destructors and stream flushing, so the peer sees the client disappear without a reply.
        if (Listed(g_options.vanish, command))
            _exit(0);
        // The payload is what really arrived behind the header. The length word is then compared
        // with it: a frame of 108 bytes must say 100. On QVCHAN the largest accepted frame is 4104
        // bytes, on the other channels 2008.
        Bytes payload(frame + HeaderSize, frame + count);
        bool ok = true;
        Bytes answer;
        std::string refusal;
        if (marker != m_marker) {
            ok = false;
            refusal = "Unknown protocol marker";
        } else if (length != payload.size() || length > m_payloadSize) {
            ok = false;
            refusal = "Malformed request";
        } else {
            ok = Execute(command, payload, answer, refusal);
        }
        // Looked up after the command was carried out, so a forced refusal changes the answer
        // only: the journal line and any change to files remain. It also replaces the text of a
        // genuine refusal.
        auto nack = g_options.nacks.find(command);
        if (nack != g_options.nacks.end()) {
            ok = false;
            refusal = nack->second;
        }
        // Requests that want no reply are carried out all the same, and their refusals go
        // unreported.
        if (wantAck != 1 || Listed(g_options.silent, command))
            return;
        // The delay lies between the work and the reply, and holds up the following requests of
        // this connection but not those of others.
        auto delay = g_options.delays.find(command);
        if (delay != g_options.delays.end())
            usleep(useconds_t(delay->second) * 1000);
        if (ok)
            Reply(command, true, answer);
        else
            Reply(command, false, TextBytes(refusal));
    }

    // Adds the text of the current errno, so it must be called before another library call can
    // change that. It returns false so that a handler can pass the failure on in its return
    // statement.
    bool Fail(std::string& refusal, const std::string& what)
    {
        refusal = what + " (" + strerror(errno) + ")";
        return false;
    }

    // Handlers share this one signature so that they fit in one table. True sends answer as the
    // acknowledgement, empty or not; false sends refusal.
    typedef bool (CConnection::*THandle)(const Bytes& payload, Bytes& answer, std::string& refusal);
    enum class EServedOn { Both, QorPrt, QvChan };
    struct THandler {
        ECode code;
        EServedOn servedOn;
        THandle handle;
    };
    static const THandler kHandlers[];

    bool Execute(unsigned command, const Bytes& payload, Bytes& answer, std::string& refusal);

    bool GetVersion(const Bytes&, Bytes& answer, std::string&)
    {
        answer = TextBytes(g_options.version);
        return true;
    }

    bool OpenFile(const Bytes& payload, const char* mode, std::string& refusal)
    {
        // The old file is closed before the new one is tried, so after a failed open no file is
        // open. The window has to go as well, or reads of the new file would be served with bytes
        // of the old one.
        DropWindow();
        if (m_file)
            fclose(m_file);
        m_path = HostPath(Text(payload));
        m_file = fopen(m_path.c_str(), mode);
        // Must come before the first read or write on the stream. The buffer belongs to the
        // connection and is reused by the next file, which works because the previous stream is
        // closed first.
        if (m_file)
            setvbuf(m_file, m_fileBuffer.data(), _IOFBF, m_fileBuffer.size());
        return m_file || Fail(refusal, "Unable to open '" + m_path + "'");
    }

    // Creating empties an existing file and allows reading back what was written; opening needs an
    // existing file and allows reading only.
    bool FileCreate(const Bytes& payload, Bytes&, std::string& refusal) { return OpenFile(payload, "w+b", refusal); }
    bool FileOpen(const Bytes& payload, Bytes&, std::string& refusal) { return OpenFile(payload, "rb", refusal); }

    bool FileClose(const Bytes&, Bytes&, std::string&)
    {
        DropWindow();
        if (m_file)
            fclose(m_file);
        m_file = nullptr;
        return true;
    }

    // Blocks are written through the stream's buffer; whatever reads the
    // file by its descriptor (size, times, reads) flushes it first.
    bool FileWrite(const Bytes& payload, Bytes&, std::string& refusal)
    {
        // Bytes read ahead could differ from the file after this write, so they are given up
        // before it.
        DropWindow();
        if (!m_file || fwrite(payload.data(), 1, payload.size(), m_file) != payload.size())
            return Fail(refusal, "Unable to write");
        return true;
    }

    // The open file with every block written so far on disk.
    FILE* Flushed()
    {
        if (m_file)
            fflush(m_file);
        return m_file;
    }

    // A transfer asks for the file block after block: each read of the disk
    // takes many blocks ahead, served until the file is written, closed or
    // another one opened.
    bool FileRead(const Bytes& payload, Bytes& answer, std::string& refusal)
    {
        // The request is a 32-bit offset followed by a 16-bit largest count, both little-endian,
        // so six bytes are the least it can have.
        if (!Flushed() || payload.size() < 6)
            return Fail(refusal, "No file open");
        const uint64_t offset = Get32LE(payload.data());
        const unsigned largest = Get16LE(payload.data() + 4);
        const uint64_t windowEnd = m_windowAt + m_window.size();
        // A request is served from the window when it fits in completely, or when the window
        // reaches the end of the file and a short answer is therefore right. With 4096-byte
        // requests and a full window at 0, offset 258048 still fits up to 262144; offset 262144
        // needs a new read.
        const bool inWindow = m_windowValid && offset >= m_windowAt && offset <= windowEnd &&
                              (offset + largest <= windowEnd || m_windowHasEnd);
        if (!inWindow) {
            m_window.resize(std::max<size_t>(largest, kReadAhead));
            // pread leaves the descriptor's position alone, so blocks written later through the
            // stream still land where the stream left off.
            const ssize_t got = pread(fileno(m_file), m_window.data(), m_window.size(), off_t(offset));
            if (got < 0) {
                DropWindow();
                return Fail(refusal, "Unable to read");
            }
            // Getting less than asked is taken as the end of the file. For a file of 300000 bytes
            // the second window, at 262144, gets 37856 bytes and sets this; offset 299008 then
            // gives 992 bytes, and offset 300000 an empty answer, acknowledged as a success.
            m_windowHasEnd = size_t(got) < m_window.size();
            m_window.resize(size_t(got));
            m_windowAt = offset;
            m_windowValid = true;
        }
        const size_t from = size_t(offset - m_windowAt);
        const size_t count = std::min<size_t>(largest, m_window.size() - from);
        answer.assign(m_window.begin() + from, m_window.begin() + from + count);
        return true;
    }

    void DropWindow()
    {
        m_window.clear();
        m_windowValid = false;
        m_windowHasEnd = false;
    }

    bool FileDelete(const Bytes& payload, Bytes&, std::string& refusal)
    {
        return unlink(HostPath(Text(payload)).c_str()) == 0 || Fail(refusal, "Unable to delete");
    }

    bool FileSetTime(const Bytes& payload, Bytes&, std::string& refusal)
    {
        // The payload is three 16-byte times in the layout of Windows' SYSTEMTIME. The first is
        // not used; the second, at 16, is the access time and the third, at 32, the modification
        // time, which is the order futimens wants.
        if (payload.size() < 48)
            return Fail(refusal, "Short times");
        Journal("FileSetTime " + m_path + " " + TimeText(payload.data() + 32));
        struct timespec times[2] = {ToTimespec(payload.data() + 16), ToTimespec(payload.data() + 32)};
        // Flushing first matters: blocks written out after the times were set would move the
        // modification time to now.
        if (Flushed())
            futimens(fileno(m_file), times);
        return true;
    }

    bool FileGetTime(const Bytes&, Bytes& answer, std::string& refusal)
    {
        struct stat info;
        if (!Flushed() || fstat(fileno(m_file), &info) != 0)
            return Fail(refusal, "No file open");
        // The same three slots as in FileSetTime. The first is filled with the modification time,
        // as this stat structure gives no creation time in its POSIX fields.
        answer.resize(48);
        PutTime(&answer[0], info.st_mtim);
        PutTime(&answer[16], info.st_atim);
        PutTime(&answer[32], info.st_mtim);
        return true;
    }

    bool FileGetSize(const Bytes&, Bytes& answer, std::string& refusal)
    {
        struct stat info;
        if (!Flushed() || fstat(fileno(m_file), &info) != 0)
            return Fail(refusal, "No file open");
        answer.resize(8);
        // The high half goes first, each half big-endian. A file of 5368709120 bytes, 0x140000000,
        // is answered as 00 00 00 01 40 00 00 00.
        Put32BE(&answer[0], uint32_t(uint64_t(info.st_size) >> 32));
        Put32BE(&answer[4], uint32_t(info.st_size));
        return true;
    }

    static void AnswerExists(const Bytes& payload, bool (*kind)(mode_t), Bytes& answer)
    {
        struct stat info;
        // The kind test tells files from directories: a directory asked for as a file counts as
        // missing. Any failure of stat, as for an empty path, is answered as 0 in an
        // acknowledgement and not as a refusal.
        const bool exists = stat(HostPath(Text(payload)).c_str(), &info) == 0 && kind(info.st_mode);
        answer.resize(4);
        Put32LE(&answer[0], exists ? 1 : 0);
    }

    bool FileExists(const Bytes& payload, Bytes& answer, std::string&)
    {
        AnswerExists(payload, [](mode_t mode) { return S_ISREG(mode); }, answer);
        return true;
    }

    bool DirExists(const Bytes& payload, Bytes& answer, std::string&)
    {
        AnswerExists(payload, [](mode_t mode) { return S_ISDIR(mode); }, answer);
        return true;
    }

    bool DirCreate(const Bytes& payload, Bytes&, std::string& refusal)
    {
        return mkdir(HostPath(Text(payload)).c_str(), 0755) == 0 || Fail(refusal, "Unable to create directory");
    }

    bool DirRemove(const Bytes& payload, Bytes&, std::string& refusal)
    {
        return rmdir(HostPath(Text(payload)).c_str()) == 0 || Fail(refusal, "Unable to remove directory");
    }

    bool FilePrint(const Bytes& payload, Bytes&, std::string&)
    {
        Journal("FilePrint " + Text(payload));
        return true;
    }

    // QORPRT only journals the command line unless told to run it.
    bool FileExecute(const Bytes& payload, Bytes& answer, std::string&)
    {
        const std::string commandLine = Text(payload);
        // The payload is two zero-terminated texts, the command line and then the directory. The
        // second starts one past the first one's zero byte and is empty if it was not sent.
        const std::string directory = Text(payload, commandLine.size() + 1);
        Journal("FileExecute " + commandLine + " | " + directory);
        // A command line that is only journalled is acknowledged with an empty payload, without
        // the JSON object that a run gives.
        if (m_marker != QvChanMarker && !g_options.execute)
            return true;
        std::string out, err;
        const int rc = Run(HostPath(commandLine), HostPath(directory), out, err);
        // A command that fails is still acknowledged: its exit code is in the object, as a text
        // and not as a number, so an exit code of 2 gives "result":"2".
        answer = TextBytes("{\"result\":" + JsonText(std::to_string(rc)) + ",\"stdout\":" + JsonText(out) +
                           ",\"stderr\":" + JsonText(err) + "}");
        return true;
    }

    bool WriteLog(const Bytes& payload, Bytes&, std::string& refusal)
    {
        if (payload.size() < 4)
            return Fail(refusal, "Short log request");
        // The payload is a little-endian 32-bit number and then the text. Both the journal and the
        // client's log get them as one line, the journal with the channel's name in front.
        const std::string line = std::to_string(Get32LE(payload.data())) + " " + Text(payload, 4);
        Journal("WriteLog " + m_name + " " + line);
        FILE* log = fopen((g_options.dir + "/client.log").c_str(), "a");
        if (log) {
            fprintf(log, "%s\n", line.c_str());
            fclose(log);
        }
        return true;
    }

    bool EnumDrives(const Bytes&, Bytes& answer, std::string&)
    {
        answer.resize(104);
        // Each byte holds its own index, 0 to 103, so a shifted or shortened answer shows on the
        // receiving side.
        for (size_t i = 0; i < answer.size(); ++i)
            answer[i] = (unsigned char)i;
        return true;
    }

    bool UsbMountEnum(const Bytes&, Bytes& answer, std::string&)
    {
        answer = TextBytes(g_options.mounts);
        return true;
    }

    bool UsbUnmount(const Bytes& payload, Bytes& answer, std::string&)
    {
        Journal("USBUnMount " + Text(payload));
        // A fixed answer with the same three members as FileExecute's; nothing is unmounted.
        answer = TextBytes("{\"result\":\"0\",\"stdout\":\"unmounted\",\"stderr\":\"\"}");
        return true;
    }

    bool EnumPrinters(const Bytes&, Bytes& answer, std::string&)
    {
        // Sent without a closing zero byte, unlike the other text answers, so the length word
        // alone marks its end and an empty list is an empty payload.
        answer = TextBytes(g_options.printers, false);
        return true;
    }

    bool WinPrinterOpen(const Bytes& payload, Bytes&, std::string& refusal)
    {
        const std::string text = Text(payload);
        // The text is printer, document and compression flag between bars. Taking the first and
        // the last bar lets a document name hold bars itself: "P|a|b|1" is printer "P", document
        // "a|b", compressed. With one bar both searches meet at the same place, and the request is
        // refused.
        const size_t first = text.find('|'), second = text.rfind('|');
        if (first == std::string::npos || second == first)
            return Fail(refusal, "Malformed printer open");
        return m_document.Open(text.substr(0, first), text.substr(first + 1, second - first - 1),
                               text.substr(second + 1) == "1") ||
               Fail(refusal, "Unable to open printer");
    }

    bool WinPrinterClose(const Bytes&, Bytes&, std::string&)
    {
        m_document.Close();
        return true;
    }

    bool WinPrinterWrite(const Bytes& payload, Bytes&, std::string&)
    {
        m_document.Write(payload);
        return true;
    }

    bool NetPrinterOpen(const Bytes& payload, Bytes&, std::string& refusal) { return OpenNet(Text(payload), refusal); }

    bool NetPrinterClose(const Bytes&, Bytes&, std::string&)
    {
        if (m_net >= 0)
            close(m_net);
        m_net = -1;
        Journal("NetPrinterClose");
        return true;
    }

    bool NetPrinterWrite(const Bytes& payload, Bytes&, std::string& refusal)
    {
        // MSG_NOSIGNAL turns a connection closed by the printer into an error that can be refused;
        // without it the SIGPIPE signal would end the whole program and all its connections.
        if (m_net >= 0 && send(m_net, payload.data(), payload.size(), MSG_NOSIGNAL) != ssize_t(payload.size()))
            return Fail(refusal, "Unable to send");
        return true;
    }

    bool GetHttpRest(const Bytes& payload, Bytes& answer, std::string&)
    {
        answer = TextBytes("REST:" + Text(payload));
        return true;
    }

    bool GetIniParameter(const Bytes& payload, Bytes& answer, std::string& refusal)
    {
        // One closing caret is taken off the name before the search, so "Lang^" and "Lang" find
        // the same setting. The name must otherwise match exactly, capitals included.
        std::string name = Text(payload);
        if (!name.empty() && name.back() == '^')
            name.pop_back();
        std::lock_guard<std::mutex> guard(g_iniLock);
        auto value = g_options.ini.find(name);
        if (value == g_options.ini.end()) {
            refusal = "Unknown parameter '" + name + "'";
            return false;
        }
        answer = TextBytes(value->second);
        return true;
    }

    bool SetIniParameter(const Bytes& payload, Bytes& answer, std::string& refusal)
    {
        const std::string text = Text(payload);
        // The first caret ends the name and one closing caret is dropped, so "Lang^de^" sets Lang
        // to "de", while "A^b^c^" sets A to "b^c". The new value is seen by GetIniParameter on all
        // connections, and replaces one given by --ini.
        const size_t caret = text.find('^');
        if (caret == std::string::npos)
            return Fail(refusal, "Malformed setting");
        std::string value = text.substr(caret + 1);
        if (!value.empty() && value.back() == '^')
            value.pop_back();
        std::lock_guard<std::mutex> guard(g_iniLock);
        g_options.ini[text.substr(0, caret)] = value;
        answer = TextBytes("OK");
        return true;
    }

    bool OpenNet(const std::string& text, std::string& refusal)
    {
        // One closing bar is dropped, then the last colon splits host from port: "printhost:9101|"
        // gives port 9101, and "printhost|" falls back to 9100.
        std::string address = text;
        if (!address.empty() && address.back() == '|')
            address.pop_back();
        const size_t colon = address.rfind(':');
        const std::string host = colon == std::string::npos ? address : address.substr(0, colon);
        const std::string port = colon == std::string::npos ? "9100" : address.substr(colon + 1);
        struct addrinfo hints = {}, *found = nullptr;
        hints.ai_socktype = SOCK_STREAM;
        if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
            // Built without Fail because getaddrinfo reports through its return value and not, in
            // general, through errno.
            refusal = "Unknown host '" + host + "'";
            return false;
        }
        // The connection holds one network printer at a time, so the previous socket is closed
        // before its number is overwritten.
        if (m_net >= 0)
            close(m_net);
        m_net = socket(found->ai_family, SOCK_STREAM, 0);
        const bool connected = m_net >= 0 && connect(m_net, found->ai_addr, found->ai_addrlen) == 0;
        freeaddrinfo(found);
        Journal("NetPrinterOpen " + address);
        return connected || Fail(refusal, "Unable to connect to '" + address + "'");
    }

    static std::string TimeText(const unsigned char* p)
    {
        char text[64];
        // Offset 4, the day of the week, is skipped here and in ToTimespec, as the date already
        // determines it.
        snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", Get16LE(p), Get16LE(p + 2), Get16LE(p + 6),
                 Get16LE(p + 8), Get16LE(p + 10), Get16LE(p + 12));
        return text;
    }

    static struct timespec ToTimespec(const unsigned char* p)
    {
        struct tm parts = {};
        // struct tm counts years from 1900 and months from 0, so 2024 and 3 become 124 and 2.
        // timegm reads the parts as UTC, which matches gmtime_r in PutTime, so a time that is set
        // and read back does not move with the local time zone.
        parts.tm_year = int(Get16LE(p)) - 1900;
        parts.tm_mon = int(Get16LE(p + 2)) - 1;
        parts.tm_mday = int(Get16LE(p + 6));
        parts.tm_hour = int(Get16LE(p + 8));
        parts.tm_min = int(Get16LE(p + 10));
        parts.tm_sec = int(Get16LE(p + 12));
        struct timespec time = {timegm(&parts), long(Get16LE(p + 14)) * 1000000};
        return time;
    }

    static void PutTime(unsigned char* p, const struct timespec& time)
    {
        struct tm parts;
        gmtime_r(&time.tv_sec, &parts);
        // The order is that of SYSTEMTIME: year, month, day of the week, day, hour, minute,
        // second, millisecond. Whatever is finer than a millisecond is cut off.
        const unsigned fields[] = {unsigned(parts.tm_year + 1900), unsigned(parts.tm_mon + 1), unsigned(parts.tm_wday),
                                   unsigned(parts.tm_mday),        unsigned(parts.tm_hour),    unsigned(parts.tm_min),
                                   unsigned(parts.tm_sec),         unsigned(time.tv_nsec / 1000000)};
        for (int i = 0; i < 8; ++i)
            Put16LE(p + 2 * i, fields[i]);
    }

    HANDLE m_channel;
    std::string m_name;
    unsigned m_marker;
    size_t m_payloadSize;
    // The open file's stream buffer: many blocks to one write.
    std::vector<char> m_fileBuffer = std::vector<char>(size_t(1) << 18);
    // 262144 bytes, the least a window asks of the disk. A request's 16-bit count can't exceed it.
    static constexpr size_t kReadAhead = size_t(1) << 18;
    Bytes m_window;
    uint64_t m_windowAt = 0;
    bool m_windowValid = false;
    // The window reaches the end of the file as it was read.
    bool m_windowHasEnd = false;
    // Null while no file is open. The stream writes through m_fileBuffer, so it has to be closed
    // before that buffer is destroyed; the destructor's body does this before any member goes.
    FILE* m_file = nullptr;
    std::string m_path;
    TDocument m_document;
    // The network printer's socket, or -1 while there is none.
    int m_net = -1;
};

// The one place where a command gets its handler and its channels: a new command needs its code in
// ECode and a row here, otherwise Execute refuses it as unknown. The first row that matches is
// used.
const CConnection::THandler CConnection::kHandlers[] = {
    {ECode::GetVersion, EServedOn::Both, &CConnection::GetVersion},
    {ECode::FileCreate, EServedOn::Both, &CConnection::FileCreate},
    {ECode::FileOpen, EServedOn::Both, &CConnection::FileOpen},
    {ECode::FileClose, EServedOn::Both, &CConnection::FileClose},
    {ECode::FileWrite, EServedOn::Both, &CConnection::FileWrite},
    {ECode::FileRead, EServedOn::Both, &CConnection::FileRead},
    {ECode::FileDelete, EServedOn::Both, &CConnection::FileDelete},
    {ECode::FileSetTime, EServedOn::Both, &CConnection::FileSetTime},
    {ECode::FileGetTime, EServedOn::Both, &CConnection::FileGetTime},
    {ECode::FileGetSize, EServedOn::Both, &CConnection::FileGetSize},
    {ECode::FileExists, EServedOn::Both, &CConnection::FileExists},
    {ECode::DirCreate, EServedOn::Both, &CConnection::DirCreate},
    {ECode::DirRemove, EServedOn::Both, &CConnection::DirRemove},
    {ECode::DirExists, EServedOn::Both, &CConnection::DirExists},
    {ECode::FilePrint, EServedOn::QorPrt, &CConnection::FilePrint},
    {ECode::FileExecute, EServedOn::Both, &CConnection::FileExecute},
    {ECode::WriteLog, EServedOn::Both, &CConnection::WriteLog},
    {ECode::EnumDrives, EServedOn::Both, &CConnection::EnumDrives},
    {ECode::UsbMountEnum, EServedOn::QvChan, &CConnection::UsbMountEnum},
    {ECode::UsbUnmount, EServedOn::QvChan, &CConnection::UsbUnmount},
    {ECode::EnumPrinters, EServedOn::QorPrt, &CConnection::EnumPrinters},
    {ECode::WinPrinterOpen, EServedOn::QorPrt, &CConnection::WinPrinterOpen},
    {ECode::WinPrinterClose, EServedOn::QorPrt, &CConnection::WinPrinterClose},
    {ECode::WinPrinterWrite, EServedOn::QorPrt, &CConnection::WinPrinterWrite},
    {ECode::NetPrinterOpen, EServedOn::QorPrt, &CConnection::NetPrinterOpen},
    {ECode::NetPrinterClose, EServedOn::QorPrt, &CConnection::NetPrinterClose},
    {ECode::NetPrinterWrite, EServedOn::QorPrt, &CConnection::NetPrinterWrite},
    {ECode::GetHttpRest, EServedOn::QvChan, &CConnection::GetHttpRest},
    {ECode::GetIniParameter, EServedOn::Both, &CConnection::GetIniParameter},
    {ECode::SetIniParameter, EServedOn::Both, &CConnection::SetIniParameter},
};

// A code that the connection's channel does not know is refused as an
// unknown one, as the clients do.
bool CConnection::Execute(unsigned command, const Bytes& payload, Bytes& answer, std::string& refusal)
{
    // The channel is told by its marker, so a QOROLD connection knows the same commands as a
    // QORPRT one.
    const EServedOn channel = m_marker == QvChanMarker ? EServedOn::QvChan : EServedOn::QorPrt;
    for (const THandler& handler : kHandlers)
        if (unsigned(handler.code) == command && (handler.servedOn == EServedOn::Both || handler.servedOn == channel))
            return (this->*handler.handle)(payload, answer, refusal);
    refusal = "Unknown command " + std::to_string(command);
    return false;
}

void ServeChannel(HANDLE listener, std::string name)
{
    for (;;) {
        HANDLE channel = QvChannelAccept(listener, INFINITE);
        if (!channel) {
            // As in Serve, a timeout only renews the wait. Another failure ends this listener's
            // thread, while connections already accepted go on in their own.
            if (GetLastError() == WAIT_TIMEOUT)
                continue;
            return;
        }
        // The connection object lives until Serve returns and is destroyed in the same statement,
        // which closes the channel. Handle and name are captured by value because the thread is
        // detached and may outlive this function.
        std::thread([channel, name] { CConnection(channel, name).Serve(); }).detach();
    }
}

bool Split(const char* text, std::string& name, std::string& value)
{
    // Splits at the first equals sign, so a value may hold more of them: "Key=a=b" gives "Key" and
    // "a=b". Without one, nothing is changed and the caller's option ends in the usage text.
    const char* equals = strchr(text, '=');
    if (!equals)
        return false;
    name.assign(text, equals);
    value = equals + 1;
    return true;
}

int Usage()
{
    fprintf(stderr, "usage: qvworkstation --session <id> --dir <folder> [options]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        std::string name, value;
        // Tested first because it is the only option without a value. The next test makes sure
        // that argv[i + 1] exists for all the options after it.
        if (option == "--execute") {
            g_options.execute = true;
        } else if (!hasValue) {
            return Usage();
        } else if (option == "--session") {
            g_options.session = DWORD(strtoul(argv[++i], nullptr, 10));
        } else if (option == "--dir") {
            g_options.dir = argv[++i];
        } else if (option == "--no-channel") {
            g_options.refused.push_back(argv[++i]);
        } else if (option == "--version") {
            g_options.version = argv[++i];
        } else if (option == "--printers") {
            g_options.printers = argv[++i];
        } else if (option == "--mounts") {
            g_options.mounts = argv[++i];
        } else if (option == "--silent") {
            g_options.silent.push_back(unsigned(atoi(argv[++i])));
        } else if (option == "--vanish") {
            g_options.vanish.push_back(unsigned(atoi(argv[++i])));
        } else if (option == "--ini" && Split(argv[i + 1], name, value)) {
            g_options.ini[name] = value;
            ++i;
        } else if (option == "--nack" && Split(argv[i + 1], name, value)) {
            g_options.nacks[unsigned(atoi(name.c_str()))] = value;
            ++i;
        } else if (option == "--delay" && Split(argv[i + 1], name, value)) {
            g_options.delays[unsigned(atoi(name.c_str()))] = unsigned(atoi(value.c_str()));
            ++i;
        } else if (option == "--length" && Split(argv[i + 1], name, value)) {
            g_options.lengths[unsigned(atoi(name.c_str()))] = unsigned(atoi(value.c_str()));
            ++i;
        } else {
            return Usage();
        }
    }
    if (g_options.dir.empty())
        return Usage();

    std::vector<HANDLE> listeners;
    for (const char* name : {"QORPRT", "QOROLD", "QVCHAN"}) {
        bool refused = false;
        for (const std::string& other : g_options.refused)
            refused = refused || other == name;
        // A channel that was turned off is not listened on at all, so connecting to it fails
        // instead of meeting a client that refuses.
        if (refused)
            continue;
        HANDLE listener = QvChannelListen(g_options.session, name);
        if (!listener) {
            fprintf(stderr, "cannot serve %s of session %u (error %u)\n", name, g_options.session, GetLastError());
            return 1;
        }
        listeners.push_back(listener);
        std::thread(ServeChannel, listener, std::string(name)).detach();
    }
    // Printed once all the wanted channels are listened on, so whoever started the program can
    // wait for this line before connecting. The flush is needed because output into a pipe is held
    // back in the buffer.
    printf("ready\n");
    fflush(stdout);
    char buffer[256];
    // What arrives is thrown away; the loop only waits for the end of input or a read error. When
    // the starting process ends and its end of the pipe closes, the client ends too.
    while (read(STDIN_FILENO, buffer, sizeof(buffer)) > 0) {
    }
    // Ends without closing the listeners: their threads still wait on them.
    _exit(0);
}
