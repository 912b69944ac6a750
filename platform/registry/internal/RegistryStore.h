#pragma once
// The registry database behind the registry API: keys and typed values in one
// SQLite file of the machine folder. Internal to the platform library; the
// caller serialises all use (one connection per process) and runs each API
// call inside one Transaction. Results are Windows error codes.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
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

    CRegistryStore() = default;
    CRegistryStore(const CRegistryStore&) = delete;
    CRegistryStore& operator=(const CRegistryStore&) = delete;

    // Opens registry.db of the current machine folder, or reopens it when the
    // folder or the file changed since, or when this is a forked child.
    LONG Open();
    // Counts the databases opened; keys of an earlier one are gone.
    uint64_t Generation() const { return m_generation; }
    int64_t MachineRoot() const { return m_machineRoot; }
    int64_t UsersRoot() const { return m_usersRoot; }

    LONG FindChild(int64_t parent, const std::string& name, int64_t* child);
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
    // removes it.
    LONG GetSecurity(int64_t key, std::vector<BYTE>* security);
    LONG SetSecurity(int64_t key, const std::vector<BYTE>& security);
    // Marks the key as written now.
    LONG Touch(int64_t key);
    LONG Flush();

private:
    class Query;

    LONG Prepare(const char* sql, sqlite3_stmt** statement);
    LONG Exec(const char* sql);
    LONG InitSchema();
    LONG Migrate();
    void Close();

    sqlite3* m_db = nullptr;
    std::string m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    pid_t m_pid = 0;
    uint64_t m_generation = 0;
    int64_t m_machineRoot = 0;
    int64_t m_usersRoot = 0;
    // Keyed by the SQL text's address: every statement is a named constant.
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
    // Connections inherited over fork belong to the parent; closing them here
    // would disturb its locks.
    std::vector<sqlite3*> m_inherited;
};
