// The registry database: one SQLite file per machine folder in WAL mode, so
// readers never wait for a writer and every process sees each committed call.
#include "platform/registry/internal/RegistryStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "platform/win32/Machine.h"
#include "platform/win32/WinError.h"

namespace {

// Writers of other processes hold the lock for one call only; waiting this
// long means something is wrong with the machine, not just busy.
constexpr int kBusyMilliseconds = 10000;

// Key ids are never reused (AUTOINCREMENT): a handle to a deleted key must not
// reach a new key created later at the same place. Value rowids only need to
// grow, which plain rowids do, to give the order of creation. A key's
// security is its self-relative descriptor, NULL for none.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " fold TEXT NOT NULL,"
    " written INTEGER NOT NULL,"
    " security BLOB,"
    " UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals("
    " id INTEGER PRIMARY KEY,"
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " fold TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, fold));"
    "CREATE INDEX IF NOT EXISTS vals_by_order ON vals(key, id);";

// Version 1 added the keys' security; a file of version 0 has keys without it.
constexpr int64_t kSchemaVersion = 1;
const char* const kSchemaVersionQuery = "PRAGMA user_version";
const char* const kSecurityColumn = "SELECT 1 FROM pragma_table_info('keys') WHERE name = 'security'";
const char* const kAddSecurityColumn = "ALTER TABLE keys ADD COLUMN security BLOB";
const char* const kSetSchemaVersion = "PRAGMA user_version = 1";

const char* const kBeginRead = "BEGIN";
const char* const kBeginWrite = "BEGIN IMMEDIATE";
const char* const kCommit = "COMMIT";
const char* const kRollback = "ROLLBACK";
const char* const kFindChild = "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2";
const char* const kInsertKey = "INSERT INTO keys(parent, name, fold, written) VALUES(?1, ?2, ?3, ?4)";
const char* const kKeyExists = "SELECT 1 FROM keys WHERE id = ?1";
const char* const kHasChildren = "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1";
const char* const kDeleteValuesOf = "DELETE FROM vals WHERE key = ?1";
const char* const kDeleteKey = "DELETE FROM keys WHERE id = ?1";
const char* const kChildAt = "SELECT name, written FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2";
const char* const kGetValue = "SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2";
const char* const kSetValue =
    "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data";
const char* const kDeleteValue = "DELETE FROM vals WHERE key = ?1 AND fold = ?2";
const char* const kValueAt = "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2";
// Sizes are in bytes: TCHAR is char, so the A functions count bytes.
const char* const kSubKeyStats =
    "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM keys WHERE parent = ?1";
const char* const kValueStats =
    "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), coalesce(max(length(data)), 0)"
    " FROM vals WHERE key = ?1";
const char* const kWritten = "SELECT written FROM keys WHERE id = ?1";
const char* const kTouch = "UPDATE keys SET written = ?2 WHERE id = ?1";
const char* const kGetSecurity = "SELECT security FROM keys WHERE id = ?1";
const char* const kSetSecurity = "UPDATE keys SET security = ?2 WHERE id = ?1";

const char* const kMachineRootName = "HKEY_LOCAL_MACHINE";
const char* const kUsersRootName = "HKEY_USERS";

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

} // namespace

// One use of a prepared statement; resets it for the next use on the way out.
class CRegistryStore::Query
{
public:
    Query(CRegistryStore& store, const char* sql) { m_result = store.Prepare(sql, &m_statement); }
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
        if (rc != SQLITE_DONE)
            m_result = FromSqlite(rc);
        return false;
    }
    LONG Result() const { return m_result; }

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
};

CRegistryStore::Transaction::~Transaction()
{
    if (m_open)
        m_store.Exec(kRollback);
}

LONG CRegistryStore::Transaction::Begin()
{
    LONG result = m_store.Exec(m_write ? kBeginWrite : kBeginRead);
    m_open = result == ERROR_SUCCESS;
    return result;
}

LONG CRegistryStore::Transaction::Commit()
{
    LONG result = m_store.Exec(kCommit);
    if (result == ERROR_SUCCESS)
        m_open = false;
    return result;
}

LONG CRegistryStore::Open()
{
    std::string path = QvMachineDir() + "/registry.db";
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
    sqlite3_busy_timeout(m_db, kBusyMilliseconds);
    LONG result = InitSchema();
    if (result == ERROR_SUCCESS && ::stat(path.c_str(), &st) != 0)
        result = ERROR_REGISTRY_IO_FAILED;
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
        for (auto& [sql, statement] : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    m_statements.clear();
    m_db = nullptr;
}

LONG CRegistryStore::InitSchema()
{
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
        if (result == ERROR_FILE_NOT_FOUND)
            result = CreateChild(0, name, root);
        if (result != ERROR_SUCCESS)
            return result;
    }
    return transaction.Commit();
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
    bool hasSecurity = false;
    {
        Query query(*this, kSecurityColumn);
        hasSecurity = query.Step();
        if (query.Result())
            return query.Result();
    }
    // A new file got the column from the schema; an old one lacks it.
    if (!hasSecurity)
        if (LONG result = Exec(kAddSecurityColumn))
            return result;
    return Exec(kSetSchemaVersion);
}

LONG CRegistryStore::Prepare(const char* sql, sqlite3_stmt** statement)
{
    *statement = nullptr;
    if (!m_db)
        return ERROR_REGISTRY_IO_FAILED;
    if (auto found = m_statements.find(sql); found != m_statements.end()) {
        *statement = found->second;
        return ERROR_SUCCESS;
    }
    int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    if (rc != SQLITE_OK) {
        *statement = nullptr;
        return FromSqlite(rc);
    }
    m_statements.emplace(sql, *statement);
    return ERROR_SUCCESS;
}

LONG CRegistryStore::Exec(const char* sql)
{
    Query query(*this, sql);
    query.Step();
    return query.Result();
}

LONG CRegistryStore::FindChild(int64_t parent, const std::string& name, int64_t* child)
{
    Query query(*this, kFindChild);
    query.Bind(1, parent).Bind(2, Fold(name));
    if (query.Step()) {
        *child = query.Int(0);
        return ERROR_SUCCESS;
    }
    return query.Result() ? query.Result() : ERROR_FILE_NOT_FOUND;
}

LONG CRegistryStore::CreateChild(int64_t parent, const std::string& name, int64_t* child)
{
    ULONGLONG now = FileTimeNow();
    {
        Query query(*this, kInsertKey);
        query.Bind(1, parent).Bind(2, name).Bind(3, Fold(name)).Bind(4, (int64_t)now);
        query.Step();
        if (query.Result())
            return query.Result();
        *child = sqlite3_last_insert_rowid(m_db);
    }
    return parent ? Touch(parent) : ERROR_SUCCESS;
}

LONG CRegistryStore::KeyExists(int64_t key, bool* exists)
{
    Query query(*this, kKeyExists);
    query.Bind(1, key);
    *exists = query.Step();
    return query.Result();
}

LONG CRegistryStore::HasChildren(int64_t key, bool* has)
{
    Query query(*this, kHasChildren);
    query.Bind(1, key);
    *has = query.Step();
    return query.Result();
}

LONG CRegistryStore::DeleteKey(int64_t key)
{
    for (const char* sql : {kDeleteValuesOf, kDeleteKey}) {
        Query query(*this, sql);
        query.Bind(1, key);
        query.Step();
        if (query.Result())
            return query.Result();
    }
    return ERROR_SUCCESS;
}

LONG CRegistryStore::ChildAt(int64_t parent, DWORD index, std::string* name, ULONGLONG* written)
{
    Query query(*this, kChildAt);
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
    Query query(*this, kGetValue);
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
    {
        Query query(*this, kSetValue);
        query.Bind(1, key).Bind(2, name).Bind(3, Fold(name)).Bind(4, (int64_t)type).BindBlob(5, data, size);
        query.Step();
        if (query.Result())
            return query.Result();
    }
    return Touch(key);
}

LONG CRegistryStore::DeleteValue(int64_t key, const std::string& name)
{
    {
        Query query(*this, kDeleteValue);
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
    Query query(*this, kValueAt);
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
    {
        Query query(*this, kSubKeyStats);
        query.Bind(1, key);
        if (!query.Step())
            return query.Result() ? query.Result() : ERROR_KEY_DELETED;
        info->subKeys = (DWORD)query.Int(0);
        info->maxSubKeyLen = (DWORD)query.Int(1);
    }
    {
        Query query(*this, kValueStats);
        query.Bind(1, key);
        if (!query.Step())
            return query.Result() ? query.Result() : ERROR_KEY_DELETED;
        info->values = (DWORD)query.Int(0);
        info->maxValueNameLen = (DWORD)query.Int(1);
        info->maxValueLen = (DWORD)query.Int(2);
    }
    Query query(*this, kWritten);
    query.Bind(1, key);
    if (!query.Step())
        return query.Result() ? query.Result() : ERROR_KEY_DELETED;
    info->written = (ULONGLONG)query.Int(0);
    return ERROR_SUCCESS;
}

LONG CRegistryStore::Touch(int64_t key)
{
    Query query(*this, kTouch);
    query.Bind(1, key).Bind(2, (int64_t)FileTimeNow());
    query.Step();
    return query.Result();
}

LONG CRegistryStore::GetSecurity(int64_t key, std::vector<BYTE>* security)
{
    Query query(*this, kGetSecurity);
    query.Bind(1, key);
    if (query.Step()) {
        *security = query.Blob(0);
        return ERROR_SUCCESS;
    }
    return query.Result() ? query.Result() : ERROR_KEY_DELETED;
}

LONG CRegistryStore::SetSecurity(int64_t key, const std::vector<BYTE>& security)
{
    // As on Windows, a change of security is no write of the key.
    Query query(*this, kSetSecurity);
    query.Bind(1, key);
    if (!security.empty())
        query.BindBlob(2, security.data(), (DWORD)security.size());
    query.Step();
    return query.Result();
}

LONG CRegistryStore::Flush()
{
    if (!m_db)
        return ERROR_REGISTRY_IO_FAILED;
    // The checkpoint syncs the log and carries it into the main file. Another
    // process reading an older state only postpones part of that; what is
    // committed is safe from a crash of any process already.
    int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return rc == SQLITE_OK || rc == SQLITE_BUSY ? ERROR_SUCCESS : FromSqlite(rc);
}
