#pragma once
// The installer's access to the registry of this computer or of another one:
// roots named by a short text ("HKLM", "HKCU", "HKU", "HKCR", "HKCC", letter
// case ignored), keys and values by their path and name, values of a few
// kinds. Every handle but the machine's roots is opened and closed within one
// operation; every failure is one debug-log line and a false or empty result.
#include "RegistryValue.h"
#include "StdStr.h"
#include "platform/registry/WinReg.h"

class Registry;

// The visitor of a key's sub-keys, which it receives from the last to the
// first, so it may delete the one it is given.
class RegistryEnumerator
{
public:
    virtual ~RegistryEnumerator() = default;
    virtual void SetRegistry(Registry* registry) = 0;
    virtual void SetKey(const CStdStr& root, const CStdStr& path) = 0;
    // False ends the walk.
    virtual bool OnSubKey(const CStdStr& name) = 0;
};

class Registry
{
public:
    Registry() = default;
    explicit Registry(const CStdStr& machine);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Another name (letter case ignored) lets go of the kept roots.
    void SetMachine(const CStdStr& machine);
    const CStdStr& GetMachine() const { return m_machine; }

    // The root's key, kept by this object: never closed by the caller.
    HKEY getRootKey(const CStdStr& root);
    HKEY getRemoteKey(HKEY predefined);
    // A key the caller closes, or null; a missing key is not logged.
    HKEY openKey(const CStdStr& root, const CStdStr& path, REGSAM access);

    bool KeyExists(const CStdStr& root, const CStdStr& path);
    // False also for a value whose data are empty.
    bool ValueExists(const CStdStr& root, const CStdStr& path, const CStdStr& name);
    // No sub-keys, and no values but perhaps the unnamed one.
    bool IsKeyEmpty(const CStdStr& root, const CStdStr& path);

    bool ReadValue(const CStdStr& root, const CStdStr& path, const CStdStr& name, RegistryValue& value);
    // A DWORD as signed decimal, a text as it is; empty for anything else.
    CStdStr ReadStringValue(const CStdStr& root, const CStdStr& path, const CStdStr& name);
    // The key must exist.
    bool WriteValue(const CStdStr& root, const CStdStr& path, const CStdStr& name, const RegistryValue& value);
    bool DeleteValue(const CStdStr& root, const CStdStr& path, const CStdStr& name);

    // Makes the missing keys of the path; an empty part of the path ends it.
    // With copySecurity each key made takes its parent's DACL.
    bool CreateKey(const CStdStr& root, const CStdStr& path, bool copySecurity);
    // True when at least one key went; with walkUp the parents that are
    // empty once their child is gone go as well.
    bool DeleteEmptyKey(const CStdStr& root, const CStdStr& path, bool walkUp);
    void cleanHelper(const CStdStr& root, const CStdStr& path, bool force);
    // The keys of the tree that are empty once their emptied sub-keys are gone.
    void DeleteEmptyKeys(const CStdStr& root, const CStdStr& path) { cleanHelper(root, path, false); }
    void DeleteKeyTree(const CStdStr& root, const CStdStr& path) { cleanHelper(root, path, true); }
    void Enumerate(const CStdStr& root, const CStdStr& path, RegistryEnumerator& enumerator);

    // The source's DACL set on the target; a Windows error code.
    LONG cloneKeyAccess(HKEY source, HKEY target);

private:
    void CloseRoots();
    HKEY KeptRoot(HKEY& kept, HKEY predefined);
    // A key below the machine's HKLM kept as a root of its own.
    HKEY KeptSubRoot(HKEY& kept, const char* path);

    CStdStr m_machine;
    HKEY m_localMachine = nullptr;
    HKEY m_users = nullptr;
    HKEY m_classes = nullptr;
    HKEY m_config = nullptr;
};
