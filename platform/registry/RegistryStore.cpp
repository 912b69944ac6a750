// The registry database: two SQLite files per machine folder in WAL mode, so
// readers never wait for a writer and every process sees each committed call.
// registry.db keeps the mode the process's umask gives it; registry-private.db
// is made owner-only before SQLite first opens it, and SQLite gives a
// database's log and shared-memory files the database file's own mode. The
// private file is attached to the connection, so one transaction covers both.
// In WAL mode SQLite commits such a transaction file by file, and a reader
// takes each file's state when it first reads there: each file counts the
// moves between the stores, and a call that finds the counts apart saw one
// file before a move and the other after it, so it runs again. A crash of a
// process between the two files' commits of a move may leave the key's
// contents in both files or in neither; the next writer makes the counts
// agree again.
#include "platform/registry/internal/RegistryStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/registry/internal/RegistrySeed.h"
#include "platform/win32/Machine.h"
#include "platform/win32/WinError.h"

namespace {

// Writers of other processes hold the lock for one call only; waiting this
// long means something is wrong with the machine, not just busy.
constexpr int kBusyMilliseconds = 10000;

const char* const kMainFile = "/registry.db";
const char* const kPrivateFile = "/registry-private.db";
constexpr mode_t kPrivateMode = 0600;

// Key ids are never reused (AUTOINCREMENT): a handle to a deleted key must not
// reach a new key created later at the same place. Value rowids only need to
// grow, which plain rowids do, to give the order of creation. A key's
// security is its self-relative descriptor, NULL for none; private tells
// that its values and its subkeys' rows are in the private store.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " fold TEXT NOT NULL,"
    " written INTEGER NOT NULL,"
    " security BLOB,"
    " private INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals("
    " id INTEGER PRIMARY KEY,"
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " fold TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, fold));"
    "CREATE INDEX IF NOT EXISTS vals_by_order ON vals(key, id);"
    "CREATE TABLE IF NOT EXISTS moves(count INTEGER NOT NULL);"
    "INSERT INTO moves(count) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM moves);";
// The same tables; key ids all come from the main store's sequence, so a key
// keeps its id, and its handles, when it moves.
const char* const kPrivateSchema =
    "CREATE TABLE IF NOT EXISTS private.keys("
    " id INTEGER PRIMARY KEY,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " fold TEXT NOT NULL,"
    " written INTEGER NOT NULL,"
    " security BLOB,"
    " private INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS private.vals("
    " id INTEGER PRIMARY KEY,"
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " fold TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, fold));"
    "CREATE INDEX IF NOT EXISTS private.vals_by_order ON vals(key, id);"
    "CREATE TABLE IF NOT EXISTS private.moves(count INTEGER NOT NULL);"
    "INSERT INTO private.moves(count) SELECT (SELECT count FROM main.moves)"
    " WHERE NOT EXISTS (SELECT 1 FROM private.moves);";

// Version 1 added the keys' security, version 2 the private store; a file of
// version 0 has keys without either.
constexpr int64_t kSchemaVersion = 2;
const char* const kSchemaVersionQuery = "PRAGMA user_version";
const char* const kColumnExists = "SELECT 1 FROM pragma_table_info('keys') WHERE name = ?1";
const char* const kAddSecurityColumn = "ALTER TABLE keys ADD COLUMN security BLOB";
const char* const kAddPrivateColumn = "ALTER TABLE keys ADD COLUMN private INTEGER NOT NULL DEFAULT 0";
const char* const kSetSchemaVersion = "PRAGMA user_version = 2";
const char* const kKeysWithSecurity = "SELECT id, security FROM keys WHERE security IS NOT NULL AND private = 0";

const char* const kAttachPrivate = "ATTACH DATABASE ?1 AS private";
const char* const kDetachPrivate = "DETACH DATABASE private";

// "{at}" is the schema name of the store a statement runs on, "{other}" the
// other store's.
const char* const kBeginRead = "BEGIN";
const char* const kBeginWrite = "BEGIN IMMEDIATE";
const char* const kCommit = "COMMIT";
const char* const kRollback = "ROLLBACK";
const char* const kLocate = "SELECT private FROM {at}.keys WHERE id = ?1";
const char* const kFindChild = "SELECT id FROM {at}.keys WHERE parent = ?1 AND fold = ?2";
const char* const kInsertKey = "INSERT INTO {at}.keys(parent, name, fold, written) VALUES(?1, ?2, ?3, ?4)";
const char* const kInsertKeyWithId =
    "INSERT INTO {at}.keys(id, parent, name, fold, written) VALUES(?5, ?1, ?2, ?3, ?4)";
// A key made in the private store takes its id from the main store's
// sequence, which AUTOINCREMENT never goes below.
const char* const kNextKeyId = "UPDATE main.sqlite_sequence SET seq = seq + 1 WHERE name = 'keys' RETURNING seq";
const char* const kHasChildren = "SELECT 1 FROM {at}.keys WHERE parent = ?1 LIMIT 1";
const char* const kDeleteValuesOf = "DELETE FROM {at}.vals WHERE key = ?1";
const char* const kDeleteKey = "DELETE FROM {at}.keys WHERE id = ?1";
const char* const kChildAt =
    "SELECT name, written FROM {at}.keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2";
const char* const kGetValue = "SELECT name, type, data FROM {at}.vals WHERE key = ?1 AND fold = ?2";
const char* const kSetValue =
    "INSERT INTO {at}.vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data";
const char* const kDeleteValue = "DELETE FROM {at}.vals WHERE key = ?1 AND fold = ?2";
const char* const kValueAt = "SELECT name, type, data FROM {at}.vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2";
// Sizes are in bytes: TCHAR is char, so the A functions count bytes.
const char* const kSubKeyStats =
    "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM {at}.keys WHERE parent = ?1";
const char* const kValueStats =
    "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), coalesce(max(length(data)), 0)"
    " FROM {at}.vals WHERE key = ?1";
const char* const kWritten = "SELECT written FROM {at}.keys WHERE id = ?1";
const char* const kTouch = "UPDATE {at}.keys SET written = ?2 WHERE id = ?1";
const char* const kGetSecurity = "SELECT security FROM {at}.keys WHERE id = ?1";
const char* const kSetSecurity = "UPDATE {at}.keys SET security = ?2 WHERE id = ?1";
const char* const kSetPrivate = "UPDATE {at}.keys SET private = ?2 WHERE id = ?1";
// A move into {at}: rows left there by a move whose commit was cut short go
// first; the values keep their order.
const char* const kCopyValues =
    "INSERT INTO {at}.vals(key, name, fold, type, data)"
    " SELECT key, name, fold, type, data FROM {other}.vals WHERE key = ?1 ORDER BY id";
const char* const kCopyChildren =
    "INSERT OR REPLACE INTO {at}.keys(id, parent, name, fold, written, security, private)"
    " SELECT id, parent, name, fold, written, security, private FROM {other}.keys WHERE parent = ?1";
const char* const kDeleteChildren = "DELETE FROM {at}.keys WHERE parent = ?1";

const char* const kCountMove = "UPDATE main.moves SET count = count + 1";
const char* const kAgreeOnMoves = "UPDATE private.moves SET count = (SELECT count FROM main.moves)";
const char* const kMovesAgree = "SELECT (SELECT count FROM main.moves) IS (SELECT count FROM private.moves)";

const char* const kMachineRootName = "HKEY_LOCAL_MACHINE";
const char* const kUsersRootName = "HKEY_USERS";
// Windows loads the default user's hive with the machine's.
const char* const kDefaultUserName = ".DEFAULT";

const char* SchemaName(int store)
{
    return store ? "private" : "main";
}

std::string Expand(const char* sql, int store)
{
    std::string text = sql;
    for (auto [mark, name] : {std::pair{"{at}", SchemaName(store)}, std::pair{"{other}", SchemaName(!store)}})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, std::strlen(mark), name);
    return text;
}

// Windows compares names upper-cased, which puts "_" after the letters.
std::string Fold(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return folded;
}

LONG FromSqlite(int rc)
{
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return ERROR_SUCCESS;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    // A file this process may only read.
    case SQLITE_READONLY: return ERROR_ACCESS_DENIED;
    default: return ERROR_REGISTRY_IO_FAILED;
    }
}

ULONGLONG FileTimeNow()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const ULONGLONG secondsFrom1601To1970 = 11644473600ull;
    return ((ULONGLONG)now.tv_sec + secondsFrom1601To1970) * 10000000ull + (ULONGLONG)now.tv_nsec / 100;
}

bool Refusal(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Makes the private file owner-only before SQLite opens it, and its side
// files too where an earlier run left them. A file of another account is no
// store for this one's secrets. Root making it in another account's machine
// folder gives it to the folder's owner, whose processes use it too (SQLite
// does the same for the side files).
LONG PreparePrivateFile(const std::string& path)
{
    const std::string folder = path.substr(0, path.rfind('/'));
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivateMode);
    if (fd < 0)
        return Refusal(errno) ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
    struct stat st {};
    struct stat owner {};
    LONG result = ERROR_SUCCESS;
    if (::fstat(fd, &st) != 0 || ::stat(folder.c_str(), &owner) != 0)
        result = ERROR_REGISTRY_IO_FAILED;
    else if (st.st_uid != ::geteuid() && ::geteuid() != 0)
        result = ERROR_ACCESS_DENIED;
    else if (::geteuid() == 0 && st.st_uid == 0 && owner.st_uid != 0 && ::fchown(fd, owner.st_uid, owner.st_gid) != 0)
        result = ERROR_REGISTRY_IO_FAILED;
    else if ((st.st_mode & 07777) != kPrivateMode && ::fchmod(fd, kPrivateMode) != 0)
        result = ERROR_REGISTRY_IO_FAILED;
    ::close(fd);
    if (result != ERROR_SUCCESS)
        return result;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string side = path + suffix;
        if (::lstat(side.c_str(), &st) != 0)
            continue;
        if (!S_ISREG(st.st_mode) || ((st.st_mode & 07777) != kPrivateMode && ::chmod(side.c_str(), kPrivateMode) != 0))
            return ERROR_REGISTRY_IO_FAILED;
    }
    return ERROR_SUCCESS;
}

} // namespace

// One use of a prepared statement; resets it for the next use on the way out.
class CRegistryStore::Query
{
public:
    Query(CRegistryStore& store, const char* sql, Store at = kMain) { m_result = store.Prepare(sql, at, &m_statement); }
    ~Query()
    {
        if (m_statement) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(int index, int64_t number)
    {
        if (m_statement)
            sqlite3_bind_int64(m_statement, index, number);
        return *this;
    }
    Query& Bind(int index, const std::string& text)
    {
        if (m_statement)
            sqlite3_bind_text(m_statement, index, text.data(), (int)text.size(), SQLITE_TRANSIENT);
        return *this;
    }
    Query& BindBlob(int index, const BYTE* data, DWORD size)
    {
        // A NULL pointer would bind SQL NULL, not an empty value.
        static const BYTE empty = 0;
        if (m_statement)
            sqlite3_bind_blob(m_statement, index, size ? data : &empty, (int)size, SQLITE_TRANSIENT);
        return *this;
    }

    // TRUE for each row; FALSE at the end or on an error, which Result() gives.
    bool Step()
    {
        if (!m_statement)
            return false;
        int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE) {
            m_result = FromSqlite(rc);
            m_code = rc;
        }
        return false;
    }
    LONG Result() const { return m_result; }
    int Code() const { return m_code; }

    int64_t Int(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::string Text(int column) const
    {
        const char* text = (const char*)sqlite3_column_text(m_statement, column);
        return text ? std::string(text, (size_t)sqlite3_column_bytes(m_statement, column)) : std::string();
    }
    std::vector<BYTE> Blob(int column) const
    {
        const BYTE* data = (const BYTE*)sqlite3_column_blob(m_statement, column);
        return data ? std::vector<BYTE>(data, data + sqlite3_column_bytes(m_statement, column)) : std::vector<BYTE>();
    }

private:
    sqlite3_stmt* m_statement = nullptr;
    LONG m_result = ERROR_SUCCESS;
    int m_code = SQLITE_OK;
};

CRegistryStore::Transaction::~Transaction()
{
    if (m_open)
        m_store.Exec(kRollback);
    m_store.Forget();
}

LONG CRegistryStore::Transaction::Begin()
{
    m_store.Forget();
    m_store.m_writing = m_write;
    LONG result = m_store.Exec(m_write ? kBeginWrite : kBeginRead);
    m_open = result == ERROR_SUCCESS;
    return result;
}

LONG CRegistryStore::Transaction::Commit()
{
    LONG result = m_store.Exec(kCommit);
    if (result == ERROR_SUCCESS) {
        m_open = false;
        m_store.AfterCommit();
    }
    return result;
}

void CRegistryStore::Forget()
{
    m_located.clear();
    m_movesAgree = false;
    m_lostContents[kMain] = m_lostContents[kPrivate] = false;
}

void CRegistryStore::AfterCommit()
{
    // A moved key's old copy lies in the log's earlier frames until the log
    // starts over; the pages themselves were zeroed (secure_delete). Readers
    // of other processes may postpone it; the next move tries again.
    for (Store store : {kMain, kPrivate})
        if (m_lostContents[store])
            sqlite3_wal_checkpoint_v2(m_db, SchemaName(store), SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    Forget();
}

LONG CRegistryStore::Open()
{
    std::string path = QvMachineDir() + kMainFile;
    struct stat st {};
    bool sameFile = m_db && ::stat(path.c_str(), &st) == 0 && path == m_path && st.st_dev == m_device
        && st.st_ino == m_inode;
    if (sameFile && m_pid == ::getpid())
        return ERROR_SUCCESS;
    Close();

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return ERROR_REGISTRY_IO_FAILED;
    }
    m_db = db;
    m_pid = ::getpid();
    m_readOnly = sqlite3_db_readonly(m_db, "main") == 1;
    m_privatePath = QvMachineDir() + kPrivateFile;
    sqlite3_busy_timeout(m_db, kBusyMilliseconds);
    LONG result = InitSchema();
    if (result == ERROR_SUCCESS && ::stat(path.c_str(), &st) != 0)
        result = ERROR_REGISTRY_IO_FAILED;
    if (result == ERROR_SUCCESS && m_placeOlderKeys)
        result = PlaceOlderKeys();
    if (result != ERROR_SUCCESS) {
        Close();
        return result;
    }
    // A forked child reopens the same file: its handles stay good.
    if (!sameFile)
        ++m_generation;
    m_path = path;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    return ERROR_SUCCESS;
}

void CRegistryStore::Close()
{
    if (!m_db)
        return;
    if (m_pid != ::getpid()) {
        m_inherited.push_back(m_db);
    } else {
        for (auto& statements : m_statements)
            for (auto& [sql, statement] : statements)
                sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    for (auto& statements : m_statements)
        statements.clear();
    m_db = nullptr;
    m_private = PrivateState::Closed;
    m_placeOlderKeys = false;
    Forget();
}

LONG CRegistryStore::OpenPrivate()
{
    if (m_private == PrivateState::Open)
        return ERROR_SUCCESS;
    if (m_private == PrivateState::Refused)
        return ERROR_ACCESS_DENIED;
    if (!m_db)
        return ERROR_REGISTRY_IO_FAILED;
    LONG result = PreparePrivateFile(m_privatePath);
    if (result == ERROR_SUCCESS) {
        Query attach(*this, kAttachPrivate);
        attach.Bind(1, m_privatePath).Step();
        result = attach.Result();
        if (result != ERROR_SUCCESS && (attach.Code() & 0xFF) == SQLITE_CANTOPEN)
            result = ERROR_ACCESS_DENIED;
    }
    if (result == ERROR_ACCESS_DENIED) {
        m_private = PrivateState::Refused;
        return result;
    }
    if (result != ERROR_SUCCESS)
        return result;
    for (const char* pragma : {"PRAGMA private.journal_mode=WAL", "PRAGMA private.synchronous=NORMAL",
                               "PRAGMA private.secure_delete=ON"})
        if (int rc = sqlite3_exec(m_db, pragma, nullptr, nullptr, nullptr); rc != SQLITE_OK && !result)
            result = FromSqlite(rc);
    if (result == ERROR_SUCCESS)
        if (int rc = sqlite3_exec(m_db, kPrivateSchema, nullptr, nullptr, nullptr); rc != SQLITE_OK)
            result = FromSqlite(rc);
    if (result != ERROR_SUCCESS) {
        // The statements prepared on it go with it.
        for (auto& [sql, statement] : m_statements[kPrivate])
            sqlite3_finalize(statement);
        m_statements[kPrivate].clear();
        sqlite3_exec(m_db, kDetachPrivate, nullptr, nullptr, nullptr);
        return result;
    }
    m_private = PrivateState::Open;
    return ERROR_SUCCESS;
}

LONG CRegistryStore::InitSchema()
{
    // Deleted and rewritten rows are overwritten, so neither what left the
    // main store for the private one nor an older form of a value that moved
    // later stays behind in its free pages; it costs writes a little.
    if (int rc = sqlite3_exec(m_db, "PRAGMA main.secure_delete=ON", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return FromSqlite(rc);
    if (m_readOnly)
        return ReadRoots();
    // The journal mode stays with the file; only the first opener changes it.
    if (int rc = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return FromSqlite(rc);
    // A crash of a process loses nothing in WAL mode at this level; only a
    // crash of the host may lose the last calls, as RegFlushKey documents.
    if (int rc = sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return FromSqlite(rc);
    Transaction transaction(*this, true);
    if (LONG result = transaction.Begin())
        return result;
    if (int rc = sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return FromSqlite(rc);
    if (LONG result = Migrate())
        return result;
    for (auto [name, root] : {std::pair{kMachineRootName, &m_machineRoot}, std::pair{kUsersRootName, &m_usersRoot}}) {
        LONG result = FindChild(0, name, root);
        if (result == ERROR_FILE_NOT_FOUND) {
            result = CreateChild(0, name, root);
            // A new machine comes with the values its setup wrote.
            if (result == ERROR_SUCCESS && root == &m_machineRoot)
                result = QvSeedMachineKeys(*this, m_machineRoot);
        }
        if (result != ERROR_SUCCESS)
            return result;
    }
    int64_t defaultUser = 0;
    LONG result = FindChild(m_usersRoot, kDefaultUserName, &defaultUser);
    if (result == ERROR_FILE_NOT_FOUND)
        result = CreateChild(m_usersRoot, kDefaultUserName, &defaultUser);
    if (result != ERROR_SUCCESS)
        return result;
    return transaction.Commit();
}

// A process that may only read the file finds it as its writers left it.
LONG CRegistryStore::ReadRoots()
{
    Transaction transaction(*this, false);
    if (LONG result = transaction.Begin())
        return result;
    Query version(*this, kSchemaVersionQuery);
    if (!version.Step() || version.Int(0) < kSchemaVersion)
        return version.Result() ? version.Result() : ERROR_REGISTRY_IO_FAILED;
    for (auto [name, root] : {std::pair{kMachineRootName, &m_machineRoot}, std::pair{kUsersRootName, &m_usersRoot}})
        if (LONG result = FindChild(0, name, root))
            return result == ERROR_FILE_NOT_FOUND ? ERROR_REGISTRY_IO_FAILED : result;
    return ERROR_SUCCESS;
}

// Inside the opening's write transaction, so two processes opening an old
// file at once migrate it once.
LONG CRegistryStore::Migrate()
{
    int64_t version = 0;
    {
        Query query(*this, kSchemaVersionQuery);
        if (query.Step())
            version = query.Int(0);
        if (query.Result())
            return query.Result();
    }
    if (version >= kSchemaVersion)
        return ERROR_SUCCESS;
    // A new file got the columns from the schema; an old one lacks them.
    for (auto [column, add] : {std::pair{"security", kAddSecurityColumn}, std::pair{"private", kAddPrivateColumn}}) {
        Query query(*this, kColumnExists);
        const bool present = query.Bind(1, std::string(column)).Step();
        if (query.Result())
            return query.Result();
        if (!present)
            if (LONG result = Exec(add))
                return result;
    }
    // Keys protected before the private store existed still hold their
    // contents in the main file; they move once the store can be attached,
    // which takes the end of this transaction.
    Query keys(*this, kKeysWithSecurity);
    while (keys.Step())
        if (m_privateRule(keys.Blob(1))) {
            m_placeOlderKeys = true;
            return keys.Result();
        }
    if (keys.Result())
        return keys.Result();
    return Exec(kSetSchemaVersion);
}

LONG CRegistryStore::PlaceOlderKeys()
{
    m_placeOlderKeys = false;
    if (LONG result = OpenPrivate())
        return result;
    Transaction transaction(*this, true);
    if (LONG result = transaction.Begin())
        return result;
    std::vector<int64_t> moving;
    {
        Query version(*this, kSchemaVersionQuery);
        // Another process placed them in the meantime.
        if (version.Step() && version.Int(0) >= kSchemaVersion)
            return ERROR_SUCCESS;
        Query keys(*this, kKeysWithSecurity);
        while (keys.Step())
            if (m_privateRule(keys.Blob(1)))
                moving.push_back(keys.Int(0));
        if (LONG result = keys.Result() ? keys.Result() : version.Result())
            return result;
    }
    for (int64_t key : moving) {
        Location location;
        if (LONG result = Locate(key, &location))
            return result;
        if (location.contents == kMain)
            if (LONG result = MoveContents(key, location, kPrivate))
                return result;
    }
    if (LONG result = Exec(kSetSchemaVersion))
        return result;
    return transaction.Commit();
}

LONG CRegistryStore::Prepare(const char* sql, Store store, sqlite3_stmt** statement)
{
    *statement = nullptr;
    if (!m_db)
        return ERROR_REGISTRY_IO_FAILED;
    if (auto found = m_statements[store].find(sql); found != m_statements[store].end()) {
        *statement = found->second;
        return ERROR_SUCCESS;
    }
    const std::string text = Expand(sql, store);
    int rc = sqlite3_prepare_v3(m_db, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    if (rc != SQLITE_OK) {
        *statement = nullptr;
        return FromSqlite(rc);
    }
    m_statements[store].emplace(sql, *statement);
    return ERROR_SUCCESS;
}

LONG CRegistryStore::Exec(const char* sql, Store store)
{
    Query query(*this, sql, store);
    query.Step();
    return query.Result();
}

LONG CRegistryStore::Need(Store store)
{
    if (store == kMain)
        return ERROR_SUCCESS;
    if (m_private != PrivateState::Open)
        return m_private == PrivateState::Refused ? ERROR_ACCESS_DENIED : kPrivateStoreNeeded;
    if (m_movesAgree)
        return ERROR_SUCCESS;
    {
        Query query(*this, kMovesAgree);
        const bool read = query.Step();
        if (query.Result())
            return query.Result();
        m_movesAgree = read && query.Int(0);
    }
    if (m_movesAgree)
        return ERROR_SUCCESS;
    // A writer holds both files, so no move is under way: one was cut short.
    if (!m_writing)
        return kStoresApart;
    if (LONG result = Exec(kAgreeOnMoves))
        return result;
    m_movesAgree = true;
    return ERROR_SUCCESS;
}

// ERROR_KEY_DELETED for a key in neither store.
LONG CRegistryStore::Locate(int64_t key, Location* location)
{
    for (const auto& [id, found] : m_located)
        if (id == key) {
            *location = found;
            return ERROR_SUCCESS;
        }
    for (Store store : {kMain, kPrivate}) {
        if (store == kPrivate) {
            struct stat st {};
            // Without the file no key lives there: a stale handle must not
            // make one.
            if (m_private == PrivateState::Closed && ::stat(m_privatePath.c_str(), &st) != 0)
                return ERROR_KEY_DELETED;
            if (LONG result = Need(kPrivate))
                return result;
        }
        Query query(*this, kLocate, store);
        query.Bind(1, key);
        if (query.Step()) {
            location->row = store;
            location->contents = query.Int(0) ? kPrivate : kMain;
            m_located.emplace_back(key, *location);
            return ERROR_SUCCESS;
        }
        if (query.Result())
            return query.Result();
    }
    return ERROR_KEY_DELETED;
}

// The store that holds a key's values and subkeys, open for use; the roots'
// parent is the main store.
LONG CRegistryStore::ContentsOf(int64_t key, Store* store)
{
    *store = kMain;
    if (key) {
        Location location;
        if (LONG result = Locate(key, &location))
            return result;
        *store = location.contents;
    }
    return Need(*store);
}

// The store that holds the key's own row, open for use.
LONG CRegistryStore::RowOf(int64_t key, Store* store)
{
    Location location;
    if (LONG result = Locate(key, &location))
        return result;
    *store = location.row;
    return Need(*store);
}

LONG CRegistryStore::FindChild(int64_t parent, const std::string& name, int64_t* child)
{
    Store at = kMain;
    if (LONG result = ContentsOf(parent, &at))
        return result;
    Query query(*this, kFindChild, at);
    query.Bind(1, parent).Bind(2, Fold(name));
    if (query.Step()) {
        *child = query.Int(0);
        return ERROR_SUCCESS;
    }
    return query.Result() ? query.Result() : ERROR_FILE_NOT_FOUND;
}

bool CRegistryStore::IsDefaultUserRoot(int64_t key)
{
    // Looked up each time: a deleted hive's key may be another key's later.
    int64_t found = 0;
    return key && FindChild(m_usersRoot, kDefaultUserName, &found) == ERROR_SUCCESS && found == key;
}

LONG CRegistryStore::CreateChild(int64_t parent, const std::string& name, int64_t* child)
{
    Store at = kMain;
    if (LONG result = ContentsOf(parent, &at))
        return result;
    ULONGLONG now = FileTimeNow();
    if (at == kMain) {
        Query query(*this, kInsertKey, at);
        query.Bind(1, parent).Bind(2, name).Bind(3, Fold(name)).Bind(4, (int64_t)now);
        query.Step();
        if (query.Result())
            return query.Result();
        *child = sqlite3_last_insert_rowid(m_db);
    } else {
        {
            Query next(*this, kNextKeyId);
            if (!next.Step())
                return next.Result() ? next.Result() : ERROR_REGISTRY_CORRUPT;
            *child = next.Int(0);
            while (next.Step()) {
            }
            if (next.Result())
                return next.Result();
        }
        Query query(*this, kInsertKeyWithId, at);
        query.Bind(1, parent).Bind(2, name).Bind(3, Fold(name)).Bind(4, (int64_t)now).Bind(5, *child);
        query.Step();
        if (query.Result())
            return query.Result();
    }
    m_located.emplace_back(*child, Location{at, kMain});
    return parent ? Touch(parent) : ERROR_SUCCESS;
}

LONG CRegistryStore::KeyExists(int64_t key, bool* exists)
{
    Location location;
    LONG result = Locate(key, &location);
    *exists = result == ERROR_SUCCESS;
    return result == ERROR_KEY_DELETED ? ERROR_SUCCESS : result;
}

LONG CRegistryStore::ReachContents(int64_t key)
{
    Store at = kMain;
    return ContentsOf(key, &at);
}

LONG CRegistryStore::HasChildren(int64_t key, bool* has)
{
    Store at = kMain;
    if (LONG result = ContentsOf(key, &at))
        return result;
    Query query(*this, kHasChildren, at);
    query.Bind(1, key);
    *has = query.Step();
    return query.Result();
}

LONG CRegistryStore::DeleteKey(int64_t key)
{
    Store contents = kMain, row = kMain;
    if (LONG result = ContentsOf(key, &contents))
        return result;
    if (LONG result = RowOf(key, &row))
        return result;
    for (auto [sql, at] : {std::pair{kDeleteValuesOf, contents}, std::pair{kDeleteKey, row}}) {
        Query query(*this, sql, at);
        query.Bind(1, key);
        query.Step();
        if (query.Result())
            return query.Result();
    }
    std::erase_if(m_located, [key](const auto& located) { return located.first == key; });
    return ERROR_SUCCESS;
}

LONG CRegistryStore::ChildAt(int64_t parent, DWORD index, std::string* name, ULONGLONG* written)
{
    Store at = kMain;
    if (LONG result = ContentsOf(parent, &at))
        return result;
    Query query(*this, kChildAt, at);
    query.Bind(1, parent).Bind(2, (int64_t)index);
    if (query.Step()) {
        *name = query.Text(0);
        *written = (ULONGLONG)query.Int(1);
        return ERROR_SUCCESS;
    }
    return query.Result() ? query.Result() : ERROR_NO_MORE_ITEMS;
}

LONG CRegistryStore::GetValue(int64_t key, const std::string& name, Value* value)
{
    Store at = kMain;
    if (LONG result = ContentsOf(key, &at))
        return result;
    Query query(*this, kGetValue, at);
    query.Bind(1, key).Bind(2, Fold(name));
    if (query.Step()) {
        value->name = query.Text(0);
        value->type = (DWORD)query.Int(1);
        value->data = query.Blob(2);
        return ERROR_SUCCESS;
    }
    return query.Result() ? query.Result() : ERROR_FILE_NOT_FOUND;
}

LONG CRegistryStore::SetValue(int64_t key, const std::string& name, DWORD type, const BYTE* data, DWORD size)
{
    Store at = kMain;
    if (LONG result = ContentsOf(key, &at))
        return result;
    {
        Query query(*this, kSetValue, at);
        query.Bind(1, key).Bind(2, name).Bind(3, Fold(name)).Bind(4, (int64_t)type).BindBlob(5, data, size);
        query.Step();
        if (query.Result())
            return query.Result();
    }
    return Touch(key);
}

LONG CRegistryStore::DeleteValue(int64_t key, const std::string& name)
{
    Store at = kMain;
    if (LONG result = ContentsOf(key, &at))
        return result;
    {
        Query query(*this, kDeleteValue, at);
        query.Bind(1, key).Bind(2, Fold(name));
        query.Step();
        if (query.Result())
            return query.Result();
        if (sqlite3_changes(m_db) == 0)
            return ERROR_FILE_NOT_FOUND;
    }
    return Touch(key);
}

LONG CRegistryStore::ValueAt(int64_t key, DWORD index, Value* value)
{
    Store at = kMain;
    if (LONG result = ContentsOf(key, &at))
        return result;
    Query query(*this, kValueAt, at);
    query.Bind(1, key).Bind(2, (int64_t)index);
    if (query.Step()) {
        value->name = query.Text(0);
        value->type = (DWORD)query.Int(1);
        value->data = query.Blob(2);
        return ERROR_SUCCESS;
    }
    return query.Result() ? query.Result() : ERROR_NO_MORE_ITEMS;
}

LONG CRegistryStore::GetKeyInfo(int64_t key, KeyInfo* info)
{
    Store contents = kMain, row = kMain;
    if (LONG result = ContentsOf(key, &contents))
        return result;
    if (LONG result = RowOf(key, &row))
        return result;
    {
        Query query(*this, kSubKeyStats, contents);
        query.Bind(1, key);
        if (!query.Step())
            return query.Result() ? query.Result() : ERROR_KEY_DELETED;
        info->subKeys = (DWORD)query.Int(0);
        info->maxSubKeyLen = (DWORD)query.Int(1);
    }
    {
        Query query(*this, kValueStats, contents);
        query.Bind(1, key);
        if (!query.Step())
            return query.Result() ? query.Result() : ERROR_KEY_DELETED;
        info->values = (DWORD)query.Int(0);
        info->maxValueNameLen = (DWORD)query.Int(1);
        info->maxValueLen = (DWORD)query.Int(2);
    }
    Query query(*this, kWritten, row);
    query.Bind(1, key);
    if (!query.Step())
        return query.Result() ? query.Result() : ERROR_KEY_DELETED;
    info->written = (ULONGLONG)query.Int(0);
    return ERROR_SUCCESS;
}

LONG CRegistryStore::Touch(int64_t key)
{
    Store row = kMain;
    if (LONG result = RowOf(key, &row))
        return result;
    Query query(*this, kTouch, row);
    query.Bind(1, key).Bind(2, (int64_t)FileTimeNow());
    query.Step();
    return query.Result();
}

LONG CRegistryStore::GetSecurity(int64_t key, std::vector<BYTE>* security)
{
    Store row = kMain;
    if (LONG result = RowOf(key, &row))
        return result;
    Query query(*this, kGetSecurity, row);
    query.Bind(1, key);
    if (query.Step()) {
        *security = query.Blob(0);
        return ERROR_SUCCESS;
    }
    return query.Result() ? query.Result() : ERROR_KEY_DELETED;
}

LONG CRegistryStore::SetSecurity(int64_t key, const std::vector<BYTE>& security)
{
    Location location;
    if (LONG result = Locate(key, &location))
        return result;
    const Store wanted = !security.empty() && m_privateRule(security) ? kPrivate : kMain;
    // Either way of a move takes the private store.
    if (LONG result = Need(wanted != location.contents ? kPrivate : location.row))
        return result;
    {
        // As on Windows, a change of security is no write of the key.
        Query query(*this, kSetSecurity, location.row);
        query.Bind(1, key);
        if (!security.empty())
            query.BindBlob(2, security.data(), (DWORD)security.size());
        query.Step();
        if (query.Result())
            return query.Result();
    }
    return wanted == location.contents ? ERROR_SUCCESS : MoveContents(key, location, wanted);
}

// The key's values and its subkeys' rows go to the other store; the subkeys'
// own contents stay where their own security keeps them.
LONG CRegistryStore::MoveContents(int64_t key, const Location& location, Store to)
{
    const Store from = location.contents;
    const std::pair<const char*, Store> steps[] = {{kDeleteValuesOf, to},  {kCopyValues, to},
                                                   {kDeleteValuesOf, from}, {kCopyChildren, to},
                                                   {kDeleteChildren, from}};
    for (auto [sql, at] : steps) {
        Query query(*this, sql, at);
        query.Bind(1, key);
        query.Step();
        if (query.Result())
            return query.Result();
    }
    {
        Query query(*this, kSetPrivate, location.row);
        query.Bind(1, key).Bind(2, (int64_t)(to == kPrivate));
        query.Step();
        if (query.Result())
            return query.Result();
    }
    for (const char* sql : {kCountMove, kAgreeOnMoves})
        if (LONG result = Exec(sql))
            return result;
    // The subkeys' rows moved with it.
    m_located.clear();
    m_lostContents[from] = true;
    return ERROR_SUCCESS;
}

LONG CRegistryStore::Flush()
{
    if (!m_db)
        return ERROR_REGISTRY_IO_FAILED;
    // The checkpoint syncs the logs and carries them into the files. Another
    // process reading an older state only postpones part of that; what is
    // committed is safe from a crash of any process already.
    int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return rc == SQLITE_OK || rc == SQLITE_BUSY ? ERROR_SUCCESS : FromSqlite(rc);
}
