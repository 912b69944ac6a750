// The installer's registry work over a tree of 5,001 keys below HKLM
// (Software\QvBench, 50 keys of 99 each): KeySecurity::ApplyToKey with
// recursion against a plain loop of RegOpenKeyEx and RegSetKeySecurity with
// the same descriptor over the same keys, and a walk of the whole tree by
// Registry::Enumerate against one by RegOpenKeyEx and RegEnumKeyEx alone.
// Best of three rounds in one run, times in milliseconds and ratios printed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/KeySecurity.h"
#include "base/Registry.h"

namespace {

// With the root the tree has 1 + 50 * (1 + 99) = 5,001 keys.
constexpr int kTop = 50;
constexpr int kEach = 99;
constexpr int kRounds = 3;
constexpr char kTree[] = "Software\\QvBench";

// Returns the shortest of kRounds runs in milliseconds. The work runs several times, so it must be
// repeatable, and any result it leaves in captured variables is that of the last run, not of the
// fastest.
template <typename Work>
double Best(Work work)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best,
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The tree's keys, parents first.
std::vector<std::string> MakeTree()
{
    std::vector<std::string> keys{kTree};
    // The longest path, down to Device49\Entry98, has 33 characters.
    char name[64];
    for (int i = 0; i < kTop; ++i) {
        std::snprintf(name, sizeof name, "%s\\Device%02d", kTree, i);
        keys.push_back(name);
        for (int j = 0; j < kEach; ++j) {
            std::snprintf(name, sizeof name, "%s\\Device%02d\\Entry%02d", kTree, i, j);
            keys.push_back(name);
        }
    }
    for (const std::string& path : keys) {
        HKEY key = nullptr;
        // One key that cannot be created makes the whole result empty, which main takes as
        // failure; a partial list would make the two sides work on different trees.
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return {};
        RegCloseKey(key);
    }
    return keys;
}

// The same three entries as KeySecurity's, built here for the plain loop.
class Descriptor
{
public:
    // The descriptor is in absolute form: it points to m_acl inside this same object, and the
    // destructor frees the SIDs. A copy would point into the original and free the SIDs twice, so
    // the object must stay where it was built.
    Descriptor()
    {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY, nt = SECURITY_NT_AUTHORITY;
        // The second argument is the number of sub-authorities in use, and the zeros after them
        // are ignored. The three SIDs are S-1-1-0, S-1-5-32-544 and S-1-5-18.
        AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &m_everyone);
        AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                 &m_administrators);
        AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &m_system);
        PACL acl = (PACL)m_acl;
        // The three entries need 72 of the 256 bytes: 8 for the ACL header, then 20, 24 and 20,
        // each entry being 8 bytes plus its SID.
        InitializeAcl(acl, sizeof m_acl, ACL_REVISION);
        AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, m_everyone);
        AddAccessAllowedAce(acl, ACL_REVISION, KEY_ALL_ACCESS, m_administrators);
        AddAccessAllowedAce(acl, ACL_REVISION, KEY_ALL_ACCESS, m_system);
        InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION);
        // TRUE marks the DACL as present. Only the pointer to it is stored, so m_acl has to live
        // as long as the descriptor is used.
        SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE);
    }
    ~Descriptor()
    {
        FreeSid(m_everyone);
        FreeSid(m_administrators);
        FreeSid(m_system);
    }
    PSECURITY_DESCRIPTOR Get() { return &m_descriptor; }

private:
    PSID m_everyone = nullptr, m_administrators = nullptr, m_system = nullptr;
    BYTE m_acl[256];
    SECURITY_DESCRIPTOR m_descriptor;
};

// Walks a key's whole tree through Registry::Enumerate, one visitor a level.
class TreeWalker : public RegistryEnumerator
{
public:
    // The counter belongs to the caller and is shared by the walkers of all levels, so nothing has
    // to be added up on the way back.
    explicit TreeWalker(size_t& visited) : m_visited(visited) {}
    // OnSubKey depends on this and SetKey having been called first, since m_registry starts as
    // null.
    void SetRegistry(Registry* registry) override { m_registry = registry; }
    void SetKey(const CStdStr& root, const CStdStr& path) override
    {
        m_root = root;
        m_path = path;
    }
    bool OnSubKey(const CStdStr& name) override
    {
        ++m_visited;
        // The level below gets a walker of its own, because being given its key would overwrite
        // m_root and m_path while this level still needs them for its next subkeys.
        TreeWalker below(m_visited);
        m_registry->Enumerate(m_root, m_path + "\\" + name, below);
        return true;
    }

private:
    size_t& m_visited;
    Registry* m_registry = nullptr;
    CStdStr m_root, m_path;
};

// Counts the keys below path but not path itself. A device key with 99 entries returns 99, its
// parent adds 1 + 99 for it, and the root comes to 50 * 100 = 5,000. A key that cannot be opened
// counts as having nothing below it.
size_t PlainWalk(HKEY parent, const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    size_t visited = 0;
    char name[256];
    for (DWORD index = 0;; ++index) {
        // RegEnumKeyExA replaces the buffer size with the length of the name it found, so it must
        // be set again before each call.
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // The recursion opens the subkey relative to this handle, which is why the handle is
        // closed only after the loop.
        visited += 1 + PlainWalk(key, name);
    }
    RegCloseKey(key);
    return visited;
}

} // namespace

int main()
{
    // An empty TMPDIR is treated like an unset one.
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvbench-registry-" + std::to_string(getpid());
    ::mkdir(dir.c_str(), 0700);
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    ::mkdir((dir + "/machine").c_str(), 0700);

    // These are the program's first registry calls, so the machine folder and its environment
    // variable are set up before them.
    const std::vector<std::string> keys = MakeTree();
    if (keys.empty()) {
        std::fprintf(stderr, "the tree could not be made\n");
        std::filesystem::remove_all(dir);
        return 1;
    }

    KeySecurity security;
    int applied = 0;
    const double apply = Best([&] { applied = security.ApplyToKey(nullptr, HKEY_LOCAL_MACHINE, kTree, true); });
    // Built outside the timed work, so the loop is charged only for opening, setting and closing.
    Descriptor descriptor;
    size_t set = 0;
    const double plainSet = Best([&] {
        // Starts over in each round; otherwise three rounds would leave 15,003 instead of 5,001.
        set = 0;
        for (const std::string& path : keys) {
            HKEY key = nullptr;
            // WRITE_DAC is the one right that setting a DACL needs. A key that fails to open is
            // skipped and shows up as a lower count, which fails the final check.
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, WRITE_DAC, &key) != ERROR_SUCCESS)
                continue;
            set += RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.Get()) == ERROR_SUCCESS;
            RegCloseKey(key);
        }
    });

    Registry registry;
    size_t enumerated = 0, walked = 0;
    const double enumerate = Best([&] {
        // The walkers only ever add to the counter, so it is cleared for each round.
        enumerated = 0;
        TreeWalker walker(enumerated);
        registry.Enumerate("HKLM", kTree, walker);
    });
    const double plainWalk = Best([&] { walked = PlainWalk(HKEY_LOCAL_MACHINE, kTree); });
    std::filesystem::remove_all(dir);

    std::printf("registry tree of %zu keys (times in ms, best of %d)\n", keys.size(), kRounds);
    std::printf("%-44s %10s %10s %8s\n", "work", "installer", "plain", "ratio");
    // Here the installer's time is the numerator, so above 1 means slower than the plain loop: 20
    // ms against 10 ms prints 2.00.
    std::printf("%-44s %10.1f %10.1f %8.2f\n", "ApplyToKey recursive / RegSetKeySecurity loop", apply, plainSet,
                apply / plainSet);
    std::printf("%-44s %10.1f %10.1f %8.2f\n", "Registry::Enumerate walk / RegEnumKeyEx walk", enumerate, plainWalk,
                enumerate / plainWalk);
    // Both walks leave out the root they start from, hence the 1 added to each.
    std::printf("keys set: %s by ApplyToKey, %zu by the loop; keys walked: %zu and %zu\n",
                applied == KeySecurity::Applied ? "all" : "not all", set, enumerated + 1, walked + 1);
    // The exit code also checks the work: the loop must have set every key in the list, while the
    // two walks are compared only with each other.
    return applied == KeySecurity::Applied && set == keys.size() && enumerated == walked ? 0 : 1;
}
