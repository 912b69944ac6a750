#pragma once
// The registry database behind the registry API: keys and typed values in
// two SQLite files of the machine folder. registry.db holds what every
// account of the machine may read; registry-private.db, readable by the
// machine folder's owner alone, holds the contents (values and subkeys) of
// the keys whose security lets only administrators and the system read them.
// A key's own row lies where its parent's contents lie, so a parent's
// enumeration stays in one file. Internal to the platform library; the
// caller serialises all use (one connection per process) and runs each API
// call inside one Transaction. Results are Windows error codes.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win32/Types.h"

struct sqlite3;
struct sqlite3_stmt;

class CRegistryStore
{
public:
    struct Value {
        std::string name;
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    struct KeyInfo {
        DWORD subKeys = 0;
        DWORD maxSubKeyLen = 0;
        DWORD values = 0;
        DWORD maxValueNameLen = 0;
        DWORD maxValueLen = 0;
        ULONGLONG written = 0;
    };

    class Transaction
    {
    public:
        Transaction(CRegistryStore& store, bool write) : m_store(store), m_write(write) {}
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        LONG Begin();
        LONG Commit();

    private:
        CRegistryStore& m_store;
        bool m_write;
        bool m_open = false;
    };

    // Whether a key of this descriptor keeps its contents in the private store.
    typedef bool (*PrivateRule)(const std::vector<BYTE>& security);

    // A call met a key whose contents are in the private store before this
    // connection opened it: the caller ends the transaction, calls
    // OpenPrivate and runs the call again. The store is opened only then, so
    // the calls on the other keys never touch its file.
    static constexpr LONG kPrivateStoreNeeded = -1;
    // A reading call saw one store before a move between them and the other
    // after it: the caller runs it again, in a moment.
    static constexpr LONG kStoresApart = -2;

    explicit CRegistryStore(PrivateRule rule) : m_privateRule(rule) {}
    CRegistryStore(const CRegistryStore&) = delete;
    CRegistryStore& operator=(const CRegistryStore&) = delete;

    // Opens registry.db of the current machine folder, or reopens it when the
    // folder or the file changed since, or when this is a forked child. A
    // file this process may not write is opened for reading: its changes are
    // refused with ERROR_ACCESS_DENIED.
    LONG Open();
    // Opens registry-private.db beside it, created owner-only when missing;
    // outside a transaction. ERROR_ACCESS_DENIED for a process that may not
    // open it, and for its calls that need it from then on.
    LONG OpenPrivate();
    // Counts the databases opened; keys of an earlier one are gone.
    uint64_t Generation() const { return m_generation; }
    int64_t MachineRoot() const { return m_machineRoot; }
    int64_t UsersRoot() const { return m_usersRoot; }

    LONG FindChild(int64_t parent, const std::string& name, int64_t* child);
    // Whether the key is HKEY_USERS\.DEFAULT, the default user's hive.
    bool IsDefaultUserRoot(int64_t key);
    LONG CreateChild(int64_t parent, const std::string& name, int64_t* child);
    LONG KeyExists(int64_t key, bool* exists);
    LONG HasChildren(int64_t key, bool* has);
    // Removes a key that has no subkeys, with its values.
    LONG DeleteKey(int64_t key);
    // ERROR_NO_MORE_ITEMS past the last subkey.
    LONG ChildAt(int64_t parent, DWORD index, std::string* name, ULONGLONG* written);
    LONG GetValue(int64_t key, const std::string& name, Value* value);
    LONG SetValue(int64_t key, const std::string& name, DWORD type, const BYTE* data, DWORD size);
    LONG DeleteValue(int64_t key, const std::string& name);
    LONG ValueAt(int64_t key, DWORD index, Value* value);
    LONG GetKeyInfo(int64_t key, KeyInfo* info);
    // The key's self-relative descriptor, empty for none; an empty one set
    // removes it. Setting one moves the key's contents to the store the rule
    // gives for it.
    LONG GetSecurity(int64_t key, std::vector<BYTE>* security);
    LONG SetSecurity(int64_t key, const std::vector<BYTE>& security);
    // ERROR_ACCESS_DENIED when the key's contents are in a store this process
    // may not open.
    LONG ReachContents(int64_t key);
    // Marks the key as written now.
    LONG Touch(int64_t key);
    LONG Flush();

private:
    class Query;

    enum Store { kMain = 0, kPrivate = 1 };
    // Where a key's row lies and where its contents lie.
    struct Location {
        Store row = kMain;
        Store contents = kMain;
    };
    enum class PrivateState { Closed, Open, Refused };

    LONG Prepare(const char* sql, Store store, sqlite3_stmt** statement);
    LONG Exec(const char* sql, Store store = kMain);
    LONG InitSchema();
    LONG ReadRoots();
    LONG Migrate();
    LONG PlaceOlderKeys();
    void Close();
    void Forget();
    LONG Locate(int64_t key, Location* location);
    LONG Need(Store store);
    LONG ContentsOf(int64_t key, Store* store);
    LONG RowOf(int64_t key, Store* store);
    LONG MoveContents(int64_t key, const Location& location, Store to);
    void AfterCommit();

    PrivateRule m_privateRule;
    sqlite3* m_db = nullptr;
    bool m_readOnly = false;
    bool m_writing = false;
    // The current transaction sees both stores at the same count of moves.
    bool m_movesAgree = false;
    // Keys whose descriptor came from a file older than the private store,
    // placed once the opening's transaction is over.
    bool m_placeOlderKeys = false;
    PrivateState m_private = PrivateState::Closed;
    std::string m_path;
    std::string m_privatePath;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    pid_t m_pid = 0;
    uint64_t m_generation = 0;
    int64_t m_machineRoot = 0;
    int64_t m_usersRoot = 0;
    // Per store, keyed by the SQL text's address: every statement is a named
    // constant with "{at}" for the store's schema name.
    std::unordered_map<const char*, sqlite3_stmt*> m_statements[2];
    // The few keys located in the current transaction; cleared, it keeps its
    // room for the next one.
    std::vector<std::pair<int64_t, Location>> m_located;
    // Stores that lost contents in the current transaction: their logs are
    // emptied after the commit, so no old copy stays behind in the file.
    bool m_lostContents[2] = {false, false};
    // Connections inherited over fork belong to the parent; closing them here
    // would disturb its locks.
    std::vector<sqlite3*> m_inherited;
};
