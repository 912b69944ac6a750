// The TLS client side of CSock, on OpenSSL 3.
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "foundation/PathUtil.h"
#include "logging/LogIf.h"
#include "network/Sock.h"
#include "network/SockLog.h"
#include "platform/win32/Machine.h"

namespace {

const int kVerifyDepth = 4;
const int kMaxErrorString = 256;
const int kMaxNameText = 256;

// The key's pass phrase, read by TlsPasswordCallback while a key file is read.
// Set-ups on several threads take turns, since they share it.
std::mutex g_passPhraseLock;
std::string g_passPhrase;

// OpenSSL calls this when the key file it reads is encrypted, and takes the result as the length
// of the phrase without its end mark. A phrase that does not fit is cut: with size 8, a phrase of
// 10 characters gives 7. InitSslContext already holds g_passPhraseLock on this thread at that
// moment, so locking it here again would deadlock.
int TlsPasswordCallback(char* buffer, int size, int, void*)
{
    if (!buffer || size <= 0)
        return 0;
    const int length = (int)std::min(g_passPhrase.size(), (size_t)(size - 1));
    std::memcpy(buffer, g_passPhrase.data(), (size_t)length);
    buffer[length] = '\0';
    return length;
}

CString NameText(const X509_NAME* name)
{
    // Zero-filled, so a null name gives an empty text; a longer name is cut to 255 characters.
    char text[kMaxNameText] = {};
    if (name)
        X509_NAME_oneline(name, text, sizeof text);
    return CString(text);
}

// Called by OpenSSL as it checks the server's chain. A good verdict passes through unchanged; a
// bad one is logged and kept as 0, which makes SSL_connect in TlsHandshake fail.
int VerifyCertificateCallback(int verdict, X509_STORE_CTX* store)
{
    if (verdict)
        return verdict;
    const X509* certificate = X509_STORE_CTX_get_current_cert(store);
    QV_LOG(GetSockLogger(), LogLevelError,
           "Error with certificate at depth: %i", X509_STORE_CTX_get_error_depth(store));
    QV_LOG(GetSockLogger(), LogLevelError,
           "  issuer : %s", (LPCTSTR)NameText(certificate ? X509_get_issuer_name(certificate) : nullptr));
    QV_LOG(GetSockLogger(), LogLevelError,
           "  subject: %s", (LPCTSTR)NameText(certificate ? X509_get_subject_name(certificate) : nullptr));
    QV_LOG(GetSockLogger(), LogLevelError,
           "  message: %s", X509_verify_cert_error_string(X509_STORE_CTX_get_error(store)));
    return 0;
}

// The step and, oldest first, every error of the thread's queue, which is
// emptied.
CString FormatTlsErrors(LPCTSTR step, LPCTSTR extra)
{
    QV_LOG(GetSockLogger(), LogLevelError, "Error stack:%s [%s]", step, extra);
    CString text;
    text.Format("%s / %s\r\n", step, extra);
    const char* file = nullptr;
    int line = 0;
    const char* data = nullptr;
    int flags = 0;
    // Each call removes one entry and gives 0 once the queue is empty, so the loop ends with
    // nothing left to be mistaken for a later operation's error.
    for (unsigned long code; (code = ERR_get_error_all(&file, &line, nullptr, &data, &flags)) != 0;) {
        char description[kMaxErrorString] = {};
        ERR_error_string_n(code, description, sizeof description);
        // The extra data is printable text only when ERR_TXT_STRING is set.
        text.AppendFormat("%s:%s:%d:%s\r\n", description, file ? file : "", line,
                          (data && (flags & ERR_TXT_STRING)) ? data : "");
    }
    return text;
}

// Gives the raw ASN.1 characters, not a formatted date: a UTCTime for noon on 1 March 2030 reads
// "300301120000Z". The copy goes by the stored length and does not rely on an end mark.
CString AsnTimeText(const ASN1_TIME* time)
{
    if (!time)
        return CString();
    return CString(std::string((const char*)ASN1_STRING_get0_data(time), (size_t)ASN1_STRING_length(time)).c_str());
}

void AppendCertificateText(const X509* certificate, CString& text)
{
    // Also the ordinary case for a client set up without a certificate of its own.
    if (!certificate) {
        text += "No certificate.\r\n";
        return;
    }
    text.AppendFormat("  Subject: %s\r\n", (LPCTSTR)NameText(X509_get_subject_name(certificate)));
    text.AppendFormat("  Issuer: %s\r\n", (LPCTSTR)NameText(X509_get_issuer_name(certificate)));
    text.AppendFormat("  NotBefore: %s\r\n", (LPCTSTR)AsnTimeText(X509_get0_notBefore(certificate)));
    text.AppendFormat("  NotAfter: %s\r\n", (LPCTSTR)AsnTimeText(X509_get0_notAfter(certificate)));
}

// A BIO over the platform's send and recv, so that TLS traffic has the same
// last errors as plain traffic and a write to a closed peer never raises
// SIGPIPE.
struct BioSocketState {
    // Borrowed from the CSock: BioDestroy frees this state but leaves the descriptor open.
    SOCKET socket = INVALID_SOCKET;
    // Reads give up at once when the socket holds nothing, whatever its mode.
    bool noWait = false;
};

BioSocketState& BioState(BIO* bio)
{
    return *static_cast<BioSocketState*>(BIO_get_data(bio));
}

// The retry flags last from one call to the next, so they are cleared first. A full send buffer on
// a nonblocking socket is then marked as a retry; without the mark OpenSSL would take it for a
// fatal error.
int BioWrite(BIO* bio, const char* data, int length)
{
    BIO_clear_retry_flags(bio);
    const int sent = send(BioState(bio).socket, data, length, 0);
    if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        BIO_set_retry_write(bio);
    return sent;
}

int BioRead(BIO* bio, char* buffer, int length)
{
    BIO_clear_retry_flags(bio);
    const BioSocketState& state = BioState(bio);
    // With noWait set, a wait result of 0 is reported just as an empty nonblocking socket would
    // report it, so that SSL_get_error answers SSL_ERROR_WANT_READ. Any other result goes on to
    // recv, which meets the data, the end or the failure itself.
    if (state.noWait && CSock::WaitSocketReadable(state.socket, 0) == 0) {
        WSASetLastError(WSAEWOULDBLOCK);
        BIO_set_retry_read(bio);
        return -1;
    }
    const int received = recv(state.socket, buffer, length, 0);
    if (received == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        BIO_set_retry_read(bio);
    else if (received == 0)
        BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    return received;
}

// OpenSSL asks for BIO_CTRL_EOF after a read without data, to tell the end of the stream from an
// error; the answer is the flag BioRead set when recv gave 0.
long BioControl(BIO* bio, int command, long, void*)
{
    switch (command) {
    // Nothing is buffered here, so a flush has nothing to do, but it must report success: OpenSSL
    // flushes during the handshake and would not get past a 0.
    case BIO_CTRL_FLUSH: return 1;
    case BIO_CTRL_EOF: return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) ? 1 : 0;
    default: return 0;
    }
}

// The state starts without a socket; TlsHandshake fills it in before any traffic. Until the init
// mark is set, OpenSSL refuses to read or write through the BIO.
int BioCreate(BIO* bio)
{
    BIO_set_data(bio, new BioSocketState);
    BIO_set_init(bio, 1);
    return 1;
}

int BioDestroy(BIO* bio)
{
    delete static_cast<BioSocketState*>(BIO_get_data(bio));
    BIO_set_data(bio, nullptr);
    return 1;
}

// One BIO serves both directions, but only BioRead looks at noWait, so writes are not affected.
void SetNoWait(SSL* tls, bool on)
{
    if (BIO* bio = SSL_get_rbio(tls))
        BioState(bio).noWait = on;
}

const BIO_METHOD* SocketBioMethod()
{
    // Made once, by the first handshake, and then shared by every connection; it is never freed,
    // since living BIOs point to it.
    static BIO_METHOD* method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "Quorvane socket");
        BIO_meth_set_write(made, BioWrite);
        BIO_meth_set_read(made, BioRead);
        BIO_meth_set_ctrl(made, BioControl);
        BIO_meth_set_create(made, BioCreate);
        BIO_meth_set_destroy(made, BioDestroy);
        return made;
    }();
    return method;
}

bool IsAddressLiteral(const CString& host)
{
    // Sized for an IPv6 address of 16 bytes, which also holds the 4 bytes of IPv4.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1;
}

} // namespace

CString GetTlsLibraryVersion()
{
    CString text;
    text.Format("%s / %s / %s", OpenSSL_version(OPENSSL_VERSION), OpenSSL_version(OPENSSL_BUILT_ON),
                OpenSSL_version(OPENSSL_PLATFORM));
    return text;
}

void InitTlsLibrary()
{
    QV_LOG(GetSockLogger(), LogLevelInfo, "Iniializing SSL objects...");
    if (QvLogPasses(GetSockLogger(), LogLevelInfo))
        QV_LOG(GetSockLogger(), LogLevelInfo, "Initializing SSL (%s)...", (LPCTSTR)GetTlsLibraryVersion());
    QV_LOG(GetSockLogger(), LogLevelDebug, "  SSL compilation flags: %s", OpenSSL_version(OPENSSL_CFLAGS));
    // InitSslContext comes here on each call; OpenSSL does this work once and lets repeated calls
    // pass.
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS |
                         OPENSSL_INIT_ADD_ALL_DIGESTS,
                     nullptr);
    QV_LOG(GetSockLogger(), LogLevelInfo, "SSL initialized.");
}

// Releases nothing itself: OpenSSL 3 frees its global state when the process exits.
void FreeTlsLibrary()
{
    QV_LOG(GetSockLogger(), LogLevelInfo, "Freeing SSL objects...");
    QV_LOG(GetSockLogger(), LogLevelInfo, "SSL freed.");
}

BOOL CSock::InitSslContext(LPCTSTR rootCertificateFile, LPCTSTR clientCertificateFile, LPCTSTR passPhrase,
                           CString& errorText)
{
    // Set ahead of every check, so the object stays in TLS mode even when a later step fails.
    m_tlsMode = TRUE;
    InitTlsLibrary();
    QV_LOG(GetSockLogger(), LogLevelInfo, "Initializing SSL context...");
    // An existing context is kept and the arguments are ignored; new files or a new pass phrase
    // take effect only after FreeTls.
    if (m_tlsContext) {
        QV_LOG(GetSockLogger(), LogLevelWarn, "SSL context already initialized.");
        return TRUE;
    }
    const CString root(rootCertificateFile ? rootCertificateFile : "");
    const CString client(clientCertificateFile ? clientCertificateFile : "");
    if (!root.IsEmpty() && !FileExists(root)) {
        errorText.Format("Root certificate '%s' is missing", (LPCTSTR)root);
        return FALSE;
    }
    if (!client.IsEmpty() && !FileExists(client)) {
        errorText.Format("Client certificate '%s' is missing", (LPCTSTR)client);
        return FALSE;
    }
    m_tlsContext = SSL_CTX_new(TLS_client_method());
    if (!m_tlsContext) {
        ERR_print_errors_fp(stderr);
        return FALSE;
    }
    SSL_CTX_set_min_proto_version(m_tlsContext, TLS1_2_VERSION);
    // A peer that ends the stream without close_notify still delivered what
    // came before; the read returns it and then reports the end.
    SSL_CTX_set_options(m_tlsContext, SSL_OP_IGNORE_UNEXPECTED_EOF);

    LPCTSTR failedStep = nullptr;
    // The given root is added to the system's default certificates and does not replace them.
    if (!root.IsEmpty()) {
        const std::string rootPath = QvHostPath(root);
        if (SSL_CTX_load_verify_locations(m_tlsContext, rootPath.c_str(), nullptr) != 1)
            failedStep = "SSL_CTX_load_verify_locations";
        else if (SSL_CTX_set_default_verify_paths(m_tlsContext) != 1)
            failedStep = "SSL_CTX_set_default_verify_paths";
    }
    // Skipped after a failure, so that failedStep still names the step whose errors are in the
    // queue.
    if (!failedStep && !client.IsEmpty()) {
        const std::string clientPath = QvHostPath(client);
        if (SSL_CTX_set_default_verify_paths(m_tlsContext) != 1) {
            failedStep = "SSL_CTX_set_default_verify_paths";
        } else if (SSL_CTX_use_certificate_chain_file(m_tlsContext, clientPath.c_str()) != 1) {
            failedStep = "SSL_CTX_use_certificate_chain_file";
        } else {
            // Held from filling the phrase until it is wiped, because the callback reads the
            // shared string in between.
            std::lock_guard<std::mutex> guard(g_passPhraseLock);
            g_passPhrase = passPhrase ? passPhrase : "";
            SSL_CTX_set_default_passwd_cb(m_tlsContext, TlsPasswordCallback);
            // The same PEM file must hold both the certificate chain and the private key. A key
            // that does not belong to the certificate loaded just before fails here too.
            const int loaded = SSL_CTX_use_PrivateKey_file(m_tlsContext, clientPath.c_str(), SSL_FILETYPE_PEM);
            // The phrase is needed only while the key is read.
            OPENSSL_cleanse(g_passPhrase.data(), g_passPhrase.size());
            g_passPhrase.clear();
            if (loaded != 1)
                failedStep = "SSL_CTX_use_PrivateKey_file";
        }
    }
    if (failedStep) {
        // The errors are read out before FreeTls, which can empty the queue. FreeTls also resets
        // m_tlsContext, so that another attempt starts afresh and does not take the half-made
        // context for a finished one.
        errorText = FormatTlsErrors(failedStep, "");
        FreeTls();
        return FALSE;
    }
    SSL_CTX_set_verify(m_tlsContext, SSL_VERIFY_PEER, VerifyCertificateCallback);
    // Up to four intermediate certificates may stand between the server's own and the root.
    SSL_CTX_set_verify_depth(m_tlsContext, kVerifyDepth);
    QV_LOG(GetSockLogger(), LogLevelInfo, "SSL context initialized successfully.");
    return TRUE;
}

// Runs the handshake over m_socket, which must already be connected. Every failure leaves the same
// way: the errors are logged, the socket is closed, m_lastError becomes SockErrorSslConnect and
// the result is FALSE. An empty tlsHost sends no name and compares none.
BOOL CSock::TlsHandshake(const CSockAddress& target, const CString& tlsHost)
{
    m_tls = m_tlsContext ? SSL_new(m_tlsContext) : nullptr;
    if (!m_tls) {
        // Without a context SSL_new was not called and the queue may be empty, so an entry is
        // added to give the log a cause.
        if (!m_tlsContext)
            ERR_raise(ERR_LIB_SSL, SSL_R_NULL_SSL_CTX);
        const CString errors = FormatTlsErrors("SSL_new", "");
        QV_LOG(GetSockLogger(), LogLevelError, "SSL error: %s", (LPCTSTR)errors);
        Close();
        // Set after Close, so that nothing Close may leave in m_lastError hides the failed
        // handshake.
        m_lastError = SockErrorSslConnect;
        return FALSE;
    }
    BIO* bio = BIO_new(SocketBioMethod());
    if (bio) {
        BioState(bio).socket = m_socket;
        // m_tls takes over the BIO; given twice, it counts as one reference, so SSL_free releases
        // it and it must not be freed here.
        SSL_set_bio(m_tls, bio, bio);
    }
    // The name goes to the server (SNI) and must match its certificate; an
    // address literal is checked against the certificate's addresses instead.
    if (!tlsHost.IsEmpty()) {
        if (IsAddressLiteral(tlsHost)) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_tls), tlsHost);
        } else {
            SSL_set_tlsext_host_name(m_tls, (LPCTSTR)tlsHost);
            SSL_set_hostflags(m_tls, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            SSL_set1_host(m_tls, tlsHost);
        }
    }
    // A BIO that could not be made is tested here, to share the failure path of the handshake.
    if (!bio || SSL_connect(m_tls) != 1) {
        const CString errors = FormatTlsErrors("SSL_connect", "");
        QV_LOG(GetSockLogger(), LogLevelError, "SSL error: %s", (LPCTSTR)errors);
        Close();
        m_lastError = SockErrorSslConnect;
        return FALSE;
    }
    if (QvLogPasses(GetSockLogger(), LogLevelInfo)) {
        QV_LOG(GetSockLogger(), LogLevelInfo, "SSL negocation with %s:%u successfull (cipher negociated : %s).",
               (LPCTSTR)FormatSockAddress(target), (unsigned)(target.sa.sa_family == AF_INET ? ntohs(target.ipv4.sin_port) : 0),
               SSL_get_cipher_name(m_tls));
        QV_LOG(GetSockLogger(), LogLevelInfo, "Client's certificate:\n%s", (LPCTSTR)GetLocalCertificateText());
        QV_LOG(GetSockLogger(), LogLevelInfo, "Server's certificate:\n%s", (LPCTSTR)GetPeerCertificateText());
    }
    return TRUE;
}

// Returns the bytes written, or SOCKET_ERROR with m_lastError set to something other than 0. An
// empty send is answered with 0 before OpenSSL sees it, since a 0 from SSL_write would count as a
// failure.
int CSock::SendTls(const void* data, int length)
{
    if (length <= 0)
        return 0;
    const int result = m_tls ? SSL_write(m_tls, data, length) : 0;
    if (result > 0)
        return result;
    QV_LOG(GetSockLogger(), LogLevelError, "SSL write error %d", result);
    // SSL_get_error also looks at the thread's queue, so entries left here could make a later,
    // unrelated result look like a failure.
    ERR_clear_error();
    m_lastError = WSAGetLastError();
    // The failure may lie in TLS alone, with no socket error behind it.
    if (m_lastError == 0)
        m_lastError = m_tls ? WSAECONNABORTED : WSAENOTCONN;
    return SOCKET_ERROR;
}

// With whole set, reads until length bytes are in: for a length of 10 and records of 4 and 6
// bytes, two reads give 10, while without whole the first gives 4. A short count with whole set
// means that the stream ended, and 0 for a positive length means that it ended before any data. A
// failure gives SOCKET_ERROR even if earlier rounds had already put bytes into the buffer.
int CSock::ReceiveTls(void* buffer, int length, BOOL whole)
{
    if (!m_tls) {
        m_lastError = WSAENOTCONN;
        QV_LOG(GetSockLogger(), LogLevelError,
               "%s Recv recv (SocketID:%d) error %s", m_name, (int)m_socket, (LPCTSTR)GetLastErrorText());
        return SOCKET_ERROR;
    }
    char* bytes = static_cast<char*>(buffer);
    int count = 0;
    while (count < length) {
        const int result = SSL_read(m_tls, bytes + count, length - count);
        if (result <= 0) {
            const int error = SSL_get_error(m_tls, result);
            // The end of the stream, announced by close_notify or, through the option set in
            // InitSslContext, by a plain close; what was read so far is still returned.
            if (error == SSL_ERROR_ZERO_RETURN)
                break;
            ERR_clear_error();
            QV_LOG(GetSockLogger(), LogLevelError, "SSL read error %d", error);
            return SOCKET_ERROR;
        }
        count += result;
        if (count == length)
            QV_LOG(GetSockLogger(), LogLevelTrace, "SSL read buffer ready (SSL_pending:%d)", SSL_pending(m_tls));
        else if (!whole)
            break;
    }
    return count;
}

// Tells of decrypted bytes that OpenSSL already holds. Waiting on the socket does not show them,
// so a caller has to ask here before it waits.
BOOL CSock::HasPendingTls() const
{
    return m_tls && SSL_pending(m_tls) > 0;
}

// Tells whether a read would find something at once. A readable socket does not prove that, as it
// may hold only part of a record or a session ticket. The peek makes OpenSSL work through what has
// arrived and leaves the data for ReceiveTls. FALSE means that more must arrive first; the end or
// a failure gives TRUE. m_tls must be set.
BOOL CSock::TakeInTlsRecords()
{
    if (SSL_pending(m_tls) > 0)
        return TRUE;
    char byte;
    size_t peeked = 0;
    SetNoWait(m_tls, true);
    const int ok = SSL_peek_ex(m_tls, &byte, 1, &peeked);
    // Asked before the queue is cleared, because the answer depends on it.
    const int error = ok ? SSL_ERROR_NONE : SSL_get_error(m_tls, ok);
    // Left on, it would make a later blocking read give up whenever the socket is empty.
    SetNoWait(m_tls, false);
    // The next read meets the end or the failure again and reports it.
    ERR_clear_error();
    return error != SSL_ERROR_WANT_READ;
}

// Must run while the socket is still open, since close_notify is written through it. The context
// stays, so another handshake can follow; a second call returns at once.
void CSock::FreeTlsConnection()
{
    if (!m_tls)
        return;
    // close_notify, so that the server sees an orderly end; its answer is not
    // awaited.
    if (SSL_is_init_finished(m_tls))
        SSL_shutdown(m_tls);
    // Frees the BIO as well, but not the descriptor in it.
    SSL_free(m_tls);
    m_tls = nullptr;
    ERR_clear_error();
}

// Drops the context along with the connection, after which InitSslContext builds a new one.
void CSock::FreeTls()
{
    FreeTlsConnection();
    if (m_tlsContext) {
        QV_LOG(GetSockLogger(), LogLevelInfo, "Freeing SSL context...");
        SSL_CTX_free(m_tlsContext);
        m_tlsContext = nullptr;
        QV_LOG(GetSockLogger(), LogLevelInfo, "SSL context successfully freed.");
    }
}

CString CSock::GetLocalCertificateText() const
{
    CString text;
    // This certificate is only borrowed from m_tls, so it is not freed.
    AppendCertificateText(m_tls ? SSL_get_certificate(m_tls) : nullptr, text);
    return text;
}

CString CSock::GetPeerCertificateText() const
{
    CString text;
    // Unlike the local certificate, this one comes with a reference of its own that must be
    // released below; X509_free accepts null, so a missing certificate needs no separate path.
    X509* peer = m_tls ? SSL_get1_peer_certificate(m_tls) : nullptr;
    AppendCertificateText(peer, text);
    X509_free(peer);
    return text;
}
