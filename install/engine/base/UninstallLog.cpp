/*
 * Keeps the record of installed components as INI sections in memory and writes it to a file in
 * the system directory. The sections form a tree: a component's own list names its children, and
 * the walks down it start at UninstallLogNames::InstallList. Item and property calls get their
 * section from getSection, which joins the component, a suffix for the type and, for a component
 * bound to an edition, the current edition. The edition and current component are therefore shared
 * state to be set before such calls. Load merges the older logs and then moves components; changes
 * reach the file through SaveTo.
 */
#include "UninstallLog.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "DebugLog.h"
#include "FileOp.h"
#include "OldUnstLog.h"
#include "StringTokenizer.h"
#include "SystemPath.h"
#include "UninstallLogNames.h"
#include "platform/win32/File.h"

namespace {

// The sections an edition-independent component owns beside its main list.
const char* const kOwnSuffixes[] = {"", "_Files", "_Reg", "_Start", "_Special", "_Service"};

bool SameName(const CStdStr& a, const CStdStr& b) { return a.CompareNoCase(b.c_str()) == 0; }

// The value an item of the type is written with: 1 or 2, or 0 for the types
// written with an empty value, whose entries are all taken when read.
int ItemValue(int type)
{
    // GetItems compares this number with the stored one, which tells apart two types kept in the
    // same section: an entry written as ITEM_FILE holds 1 and is passed over when ITEM_DIRECTORY,
    // 2, is asked for.
    switch (type) {
    case UninstallLog::ITEM_FILE:
    case UninstallLog::ITEM_REGISTRY_VALUE:
    case UninstallLog::ITEM_START_ENTRY:
    case UninstallLog::ITEM_SERVICE:
        return 1;
    case UninstallLog::ITEM_DIRECTORY:
    case UninstallLog::ITEM_REGISTRY_KEY:
    case UninstallLog::ITEM_START_FOLDER:
        return 2;
    default:
        return 0;
    }
}

// The items of a comma-separated list, each trimmed, empty ones kept.
std::vector<CStdStr> ListItems(const CStdStr& text)
{
    // There is one item more than there are commas: "A, B" gives "A" and "B", "A," gives "A" and
    // an empty item, and an empty text gives one empty item. Callers that want names only have to
    // drop the empty ones.
    std::vector<CStdStr> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        CStdStr item(text.substr(start, comma == CStdStr::npos ? CStdStr::npos : comma - start));
        items.push_back(item.Trim());
        if (comma == CStdStr::npos)
            return items;
        start = comma + 1;
    }
}

PathObject LogFilePath(const char* fileName)
{
    PathObject path = SystemPath(SystemPath::SYSTEM);
    path.SetFileName(fileName);
    return path;
}

std::unique_ptr<UninstallLog>& TheLog()
{
    // Built on first use, so the log does not depend on the order in which static objects of other
    // modules are constructed.
    static std::unique_ptr<UninstallLog> log = std::make_unique<UninstallLog>(UninstallLog::MODE_EMPTY);
    return log;
}

} // namespace

void SplitCommaPair(const CStdStr& text, CStdStr& first, CStdStr& second)
{
    StringTokenizer fields(text, ',', 0);
    // Cleared first because GetChildren and GetEditions pass the same strings for key after key,
    // and an edition from the previous key must not stay behind.
    first.clear();
    second.clear();
    fields.NextToken(first);
    fields.NextToken(second);
}

UninstallLog& GetUninstallLog() { return *TheLog(); }

// The old object is destroyed, so a reference taken from GetUninstallLog before this call must not
// be used after it.
void ResetUninstallLog() { TheLog() = std::make_unique<UninstallLog>(UninstallLog::MODE_EMPTY); }

UninstallLog::UninstallLog(int mode) : IniFile(false)
{
    // The edition is still empty at this point. A caller whose edition matters to the conversion
    // constructs with MODE_EMPTY, calls SetEdition and then Load.
    if (mode != MODE_EMPTY)
        Load(false, false);
}

// ---- loading and saving ------------------------------------------------------

bool UninstallLog::Load(bool convertRegistryLog, bool cleanUp)
{
    // The current log is read first, and the older ones are then converted into what it already
    // holds.
    const PathObject logFile = LogFilePath(UninstallLogNames::LogFile);
    if (FileOp::Exists(logFile))
        ReadPath(logFile);
    const PathObject olderFile = LogFilePath(UninstallLogNames::OlderLogFile);
    if (FileOp::Exists(olderFile)) {
        OldUnstLog older(olderFile);
        older.SetEdition(m_edition);
        older.LoadFromFile();
        older.ConvertInto(*this);
    }
    if (convertRegistryLog) {
        OldUnstLog older;
        older.SetEdition(m_edition);
        older.LoadFromRegistry();
        older.ConvertInto(*this);
        if (cleanUp)
            older.DeleteRegistryLog();
    }
    // Runs after the conversions so that components brought in from the older logs are moved as
    // well.
    ApplyComponentFixups();
    if (cleanUp) {
        Save();
        if (FileOp::Exists(olderFile))
            FileOp::RemoveFile(olderFile, 0);
    }
    return true;
}

bool UninstallLog::Save() { return SaveTo(LogFilePath(UninstallLogNames::LogFile)); }

bool UninstallLog::SaveTo(const PathObject& path)
{
    if (m_deleteOnSave) {
        FileOp::RemoveFile(path, 0);
        return true;
    }
    // The new text goes to a temporary file first, so a failed write leaves the target as it was.
    // The rename below is made without MOVEFILE_COPY_ALLOWED and therefore needs both names on the
    // same volume.
    const PathObject temporary = get_temp_name(path);
    if (!temporary.HasFileName())
        return false;
    const CStdStr written = temporary.GetFullPath();
    const CStdStr target = path.GetFullPath();
    if (!Write(written)) {
        DeleteFileA(written.c_str());
        GetDebugLog() << "UninstallLog::SaveTo: could not write " << written << ", " << target << " is left as it was"
                      << std::endl;
        return false;
    }
    if (!MoveFileExA(written.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        // Taken before DeleteFileA, which can overwrite the thread's last error.
        const DWORD error = GetLastError();
        DeleteFileA(written.c_str());
        GetDebugLog() << "UninstallLog::SaveTo: MoveFileEx of " << written << " to " << target
                      << " failed with code " << error << std::endl;
        return false;
    }
    return true;
}

void UninstallLog::ApplyComponentFixups()
{
    // A move whose component is not in the old parent's list changes nothing, so the pass can be
    // repeated at each load. The moves run in table order, and a later one sees the result of an
    // earlier one.
    for (const UninstallLogNames::ComponentMove& move : UninstallLogNames::ComponentMoves)
        ChangeComponent(move.component, move.oldParent, move.newParent, move.removeEmptyOldParent);
}

// ---- names -------------------------------------------------------------------

bool UninstallLog::IsEditionIndependent(const CStdStr& component) const
{
    const CStdStr& name = Component(component);
    // The root list is common to all editions, so its name never gets an edition.
    if (SameName(name, UninstallLogNames::InstallList))
        return true;
    // The section name is put together by hand because getSection calls this method: going through
    // GetProperty would recurse without end. The mark is thus read only from the section without
    // an edition.
    const IniSection* special = GetSection(name + UninstallLogNames::ItemKindSections[ITEM_PROPERTY]);
    CStdStr shared;
    return special && special->GetValue(UninstallLogNames::Shared, shared) && std::atoi(shared.c_str()) == 1;
}

void UninstallLog::AppendEdition(CStdStr& name) const
{
    // "Comp" becomes "Comp,E1" for edition E1. With no edition set the name stays bare, the same
    // form an edition-independent component has.
    if (!m_edition.empty())
        name += "," + m_edition;
}

CStdStr UninstallLog::getSection(int type, const CStdStr& component) const
{
    const char* suffix = UninstallLogNames::ItemKindSection(type);
    if (!suffix) {
        GetDebugLog() << "UninstallLog::getSection: invalid item type " << type << std::endl;
        return CStdStr();
    }
    const CStdStr& name = Component(component);
    // Without a component the name would be the bare suffix, which no
    // component owns.
    if (name.empty())
        return CStdStr();
    // The edition follows the suffix: for component "Comp", suffix "_Files" and edition E1 the
    // section is "Comp_Files,E1", or "Comp_Files" when the component is edition-independent.
    // RemoveComponent builds its names in the same order.
    CStdStr section = name + suffix;
    if (!IsEditionIndependent(name))
        AppendEdition(section);
    return section;
}

IniSection* UninstallLog::GetItemSection(int type, const CStdStr& component, bool create)
{
    // Null means either that no name could be formed or, without create, that the section does not
    // exist.
    const CStdStr name = getSection(type, component);
    if (name.empty())
        return nullptr;
    return create ? CreateSection(name) : GetSection(name);
}

CStdStr UninstallLog::ChildKey(const CStdStr& component) const
{
    // Has to match the key AddComponent writes: the bare name for an edition-independent
    // component, otherwise "name,edition". The answer depends on the Shared mark, so take the key
    // before that mark is changed or removed.
    CStdStr key = Component(component);
    if (!IsEditionIndependent(key))
        AppendEdition(key);
    return key;
}

// ---- items -------------------------------------------------------------------

bool UninstallLog::AddItem(int type, const CStdStr& component, const CStdStr& item)
{
    IniSection* section = GetItemSection(type, component, true);
    if (!section)
        return false;
    const int value = ItemValue(type);
    // The value is written as one digit, so ItemValue must stay between 0 and 9.
    section->SetValue(item, value ? CStdStr(1, char('0' + value)) : CStdStr());
    return true;
}

bool UninstallLog::RemoveItem(int type, const CStdStr& component, const CStdStr& item)
{
    IniSection* section = GetItemSection(type, component, false);
    // False means there was no section; an item missing from an existing section still gives true.
    if (!section)
        return false;
    section->RemoveValue(item);
    // A section that lost its last key is dropped, and the pointer must not be used after that.
    if (section->GetKeyCount() == 0)
        RemoveSection(section->GetName(), false);
    return true;
}

bool UninstallLog::HasItem(int type, const CStdStr& component, const CStdStr& item) const
{
    const CStdStr name = getSection(type, component);
    const IniSection* section = name.empty() ? nullptr : GetSection(name);
    CStdStr value;
    // Only the presence of the key counts. Unlike GetItems, this does not compare the stored value
    // with the type.
    return section && section->GetValue(item, value);
}

void UninstallLog::GetItems(int type, const CStdStr& component, CStdStringList& list) const
{
    const CStdStr name = getSection(type, component);
    const IniSection* section = name.empty() ? nullptr : GetSection(name);
    if (!section)
        return;
    // With 0 every key is taken and its value is not looked at; otherwise the value must be the
    // type's number. Keys are added to what the list already holds.
    const int wanted = ItemValue(type);
    CStdStr value;
    for (const CStdStr& key : section->GetKeys())
        if (!wanted || (section->GetValue(key, value) && std::atoi(value.c_str()) == wanted))
            list.Insert(key);
}

CStdStr UninstallLog::GetProperty(const CStdStr& component, const CStdStr& key) const
{
    const CStdStr name = getSection(ITEM_PROPERTY, component);
    return name.empty() ? CStdStr() : GetValue(name, key);
}

void UninstallLog::SetProperty(const CStdStr& component, const CStdStr& key, const CStdStr& value)
{
    // Creates the section when needed; without a component the call does nothing.
    if (IniSection* section = GetItemSection(ITEM_PROPERTY, component, true))
        section->SetValue(key, value);
}

void UninstallLog::AddToListProperty(const CStdStr& component, const CStdStr& key, const CStdStr& name)
{
    // Names are kept once, ignoring case. An empty property counts as holding one empty item, so
    // adding an empty name to it changes nothing.
    if (ListPropertyContains(component, key, name))
        return;
    CStdStr value = GetProperty(component, key);
    // Adding "B" to "A" or to "A," gives "A,B" in both cases, and adding it to an empty value
    // gives "B".
    if (!value.empty() && value.back() != ',')
        value += ",";
    SetProperty(component, key, value + name);
}

void UninstallLog::RemoveFromListProperty(const CStdStr& component, const CStdStr& key, const CStdStr& name)
{
    const CStdStr old = GetProperty(component, key);
    CStdStr rebuilt;
    // A flag rather than a test for an empty result, because empty items are kept: ",A" has to
    // come out as ",A", not as "A".
    bool first = true;
    for (const CStdStr& item : ListItems(old)) {
        if (SameName(item, name))
            continue;
        if (!first)
            rebuilt += ",";
        rebuilt += item;
        first = false;
    }
    // Removing "b" from "A, B,C" gives "A,C". When nothing changed the property is not written,
    // which also avoids creating a section for a component that has none. Removing the last name
    // leaves the key with an empty value.
    if (!SameName(rebuilt, old))
        SetProperty(component, key, rebuilt);
}

bool UninstallLog::ListPropertyContains(const CStdStr& component, const CStdStr& key, const CStdStr& name) const
{
    // An empty name matches a missing or empty property, since ListItems gives one empty item for
    // it.
    for (const CStdStr& item : ListItems(GetProperty(component, key)))
        if (SameName(item, name))
            return true;
    return false;
}

void UninstallLog::AddRequiredBy(const CStdStr& component, const CStdStr& name)
{
    AddToListProperty(component, UninstallLogNames::RequiredBy, name);
}

void UninstallLog::GetRequiredBy(const CStdStr& component, std::vector<CStdStr>& list) const
{
    for (const CStdStr& item : ListItems(GetProperty(component, UninstallLogNames::RequiredBy)))
        if (!item.empty())
            list.push_back(item);
}

bool UninstallLog::IsInstalledByOtherEdition(const CStdStr& component) const
{
    const CStdStr installedBy = GetProperty(component, UninstallLogNames::InstalledBy);
    // The whole list is compared, not its items: for edition E1 the value "E1" gives false, while
    // "E1,E2" and "E2" give true.
    return !installedBy.empty() && !SameName(installedBy, m_edition);
}

// ---- the component tree ------------------------------------------------------

bool UninstallLog::AddComponent(const CStdStr& component, const CStdStr& parent, bool shared)
{
    const CStdStr name = Component(component);
    if (SameName(name, parent)) {
        GetDebugLog() << "UninstallLog::AddComponent: " << name << ": cannot be the same as its parent" << std::endl;
        return false;
    }
    // Comes before GetItemSection, which would take an empty parent as the current component. Such
    // a component gets no key and no marks.
    if (parent.empty())
        return true;
    IniSection* parentList = GetItemSection(ITEM_COMPONENT, parent, true);
    if (!parentList) {
        GetDebugLog() << "UninstallLog::AddComponent: could not load or create parent section " << parent
                      << std::endl;
        return false;
    }
    CStdStr key = name;
    const CStdStr special = name + UninstallLogNames::ItemKindSections[ITEM_PROPERTY];
    if (shared) {
        // The mark has to be set before the edition is added: AddToListProperty finds its section
        // through IsEditionIndependent and would otherwise use the one with the edition in its
        // name.
        CreateSection(special)->SetValue(UninstallLogNames::Shared, "1");
        AddToListProperty(name, UninstallLogNames::InstalledBy, m_edition);
    } else {
        // A component that was shared and is now added for one edition loses the mark, so that its
        // sections and key are formed with the edition from here on. No section is created just to
        // hold a "0".
        if (IniSection* properties = GetSection(special); properties && IsEditionIndependent(name))
            properties->SetValue(UninstallLogNames::Shared, "0");
        AppendEdition(key);
    }
    parentList->SetValue(key, "1");
    return true;
}

void UninstallLog::GetChildren(const CStdStr& component, std::vector<CStdStr>& list, bool allEditions) const
{
    const CStdStr name = getSection(ITEM_COMPONENT, component);
    const IniSection* section = name.empty() ? nullptr : GetSection(name);
    if (!section)
        return;
    CStdStr child, edition;
    for (const CStdStr& key : section->GetKeys()) {
        // A key with a comma belongs to one edition; a bare key is an edition-independent
        // component, which counts for the editions in its InstalledBy list. With allEditions the
        // keys "C,E1" and "C,E2" give C twice. That flag widens only the choice of keys: the list
        // of an edition-bound component is still the current edition's.
        if (key.find(',') != CStdStr::npos) {
            SplitCommaPair(key, child, edition);
            if (allEditions || SameName(edition, m_edition))
                list.push_back(child);
        } else if (allEditions || ListPropertyContains(key, UninstallLogNames::InstalledBy, m_edition)) {
            list.push_back(key);
        }
    }
}

bool UninstallLog::IsReachableFrom(const CStdStr& start, const CStdStr& component, bool currentEditionOnly) const
{
    const CStdStr& wanted = Component(component);
    // Each component's children are looked at once, so lists that name each
    // other end the search.
    std::unordered_set<std::string> seen{FoldedName(start)};
    std::vector<CStdStr> pending{start};
    while (!pending.empty()) {
        // Copied, because pop_back destroys the element.
        const CStdStr name = pending.back();
        pending.pop_back();
        std::vector<CStdStr> children;
        GetChildren(name, children, !currentEditionOnly);
        for (const CStdStr& child : children) {
            // Only children are compared, so the start itself is found only if some list below it
            // names it.
            if (SameName(child, wanted))
                return true;
            if (seen.insert(FoldedName(child)).second)
                pending.push_back(child);
        }
    }
    return false;
}

bool UninstallLog::IsComponentInstalled(const CStdStr& component, bool currentEditionOnly) const
{
    return IsReachableFrom(UninstallLogNames::InstallList, component, currentEditionOnly);
}

bool UninstallLog::HasInstalledComponents() const
{
    const IniSection* root = GetSection(UninstallLogNames::InstallList);
    // Looks at the root list directly, so components of any edition count.
    return root && root->GetKeyCount() > 0;
}

CStdStr UninstallLog::FindParent(const CStdStr& component) const
{
    const CStdStr& wanted = Component(component);
    std::unordered_set<std::string> seen{FoldedName(UninstallLogNames::InstallList)};
    std::vector<CStdStr> pending{UninstallLogNames::InstallList};
    while (!pending.empty()) {
        const CStdStr name = pending.back();
        pending.pop_back();
        std::vector<CStdStr> children;
        // Only the current edition's links are followed, so a component installed by other
        // editions alone has no parent here.
        GetChildren(name, children, false);
        // All children are compared before one is looked into. With several parents, the one met
        // first is returned.
        for (const CStdStr& child : children)
            if (SameName(child, wanted))
                return name;
        for (const CStdStr& child : children)
            if (seen.insert(FoldedName(child)).second)
                pending.push_back(child);
    }
    return CStdStr();
}

void UninstallLog::GetEditions(CStdStringList& list) const
{
    // Empties the list but keeps its flags. Root keys "A,E1", "B,E1" and "C,E2" give E1 and E2; a
    // key without a comma gives an empty edition.
    list = CStdStringList(list.GetFlags() | CStdStringList::UNIQUE);
    const IniSection* root = GetSection(UninstallLogNames::InstallList);
    if (!root)
        return;
    CStdStr name, edition;
    for (const CStdStr& key : root->GetKeys()) {
        SplitCommaPair(key, name, edition);
        list.Insert(edition);
    }
}

int UninstallLog::CountReferences(int type, const CStdStr& item)
{
    // GetChildren and HasItem read m_edition, so it is switched for each pass and put back at the
    // end. A return from inside the loop would leave the log on the wrong edition.
    const CStdStr kept = m_edition;
    CStdStringList editions;
    GetEditions(editions);
    unsigned long long count = 0;
    for (const CStdStr& edition : editions) {
        m_edition = edition;
        // A component is held once for every path from the root to it. The
        // paths are counted over the tree without the links back to a
        // component on the way to it, so a log whose lists name each other
        // is counted as if those links were not there.
        struct Node {
            CStdStr name;
            std::vector<size_t> children;
            unsigned long long paths = 0;
        };
        std::vector<Node> nodes;
        std::unordered_map<std::string, size_t> index;
        std::vector<size_t> finished;
        std::vector<char> onPath;
        // The new component counts as on the path at once. childNames and frames are extended
        // separately by the caller, and childNames must keep the same indexes as nodes.
        auto add = [&](const CStdStr& name) {
            index.emplace(FoldedName(name), nodes.size());
            nodes.push_back(Node{name, {}, 0});
            onPath.push_back(1);
        };
        add(UninstallLogNames::InstallList);
        // Each frame: a component and how many of its children were taken.
        std::vector<std::pair<size_t, size_t>> frames{{0, 0}};
        std::vector<std::vector<CStdStr>> childNames(1);
        GetChildren(UninstallLogNames::InstallList, childNames[0], false);
        while (!frames.empty()) {
            // Both names refer into frames and are invalid once a frame is pushed or popped.
            auto& [node, taken] = frames.back();
            if (taken == childNames[node].size()) {
                // All children are done: the component leaves the path and is recorded after
                // everything below it.
                onPath[node] = 0;
                finished.push_back(node);
                frames.pop_back();
                continue;
            }
            // The count advances before a new frame is pushed, so the walk resumes with the next
            // child.
            const CStdStr child = childNames[node][taken++];
            const auto found = index.find(FoldedName(child));
            if (found == index.end()) {
                const size_t parent = node;
                add(child);
                const size_t added = nodes.size() - 1;
                nodes[parent].children.push_back(added);
                childNames.emplace_back();
                GetChildren(child, childNames.back(), false);
                frames.emplace_back(added, 0);
            } else if (!onPath[found->second]) {
                nodes[node].children.push_back(found->second);
            }
        }
        nodes[0].paths = 1;
        // In reverse finishing order a component's count is complete before it is passed to its
        // children. If the root lists A and B and both list C, the order is root, B, A, C: A and B
        // get 1 and C gets 1 + 1 = 2, so an item held by C counts twice. Sums stop at INT_MAX,
        // which also keeps the final cast in range.
        for (auto at = finished.rbegin(); at != finished.rend(); ++at)
            for (size_t child : nodes[*at].children)
                nodes[child].paths = std::min<unsigned long long>(nodes[child].paths + nodes[*at].paths, INT_MAX);
        for (const Node& node : nodes)
            if (HasItem(type, node.name, item))
                count = std::min<unsigned long long>(count + node.paths, INT_MAX);
    }
    m_edition = kept;
    return (int)count;
}

bool UninstallLog::RemoveComponent(const CStdStr& component, bool editionMarkOnly)
{
    GetDebugLog() << "- Component: " << component << std::endl;
    const CStdStr name = Component(component);
    // Takes only the current edition out of the InstalledBy list; the sections and the key in the
    // parent's list stay.
    if (editionMarkOnly) {
        RemoveFromListProperty(name, UninstallLogNames::InstalledBy, m_edition);
        return true;
    }
    const CStdStr parent = FindParent(name);
    // An empty parent must not reach getSection, which would take it as the current component.
    const CStdStr parentName = parent.empty() ? CStdStr() : getSection(ITEM_COMPONENT, parent);
    if (IniSection* parentList = parentName.empty() ? nullptr : GetSection(parentName))
        parentList->RemoveValue(ChildKey(name));

    IniSection* root = GetSection(UninstallLogNames::InstallList);
    if (!root)
        return false;
    std::unordered_set<const IniSection*> queued{root};
    std::vector<IniSection*> queue{root};
    CStdStr value;
    // Walks by index because the queue grows inside the loop.
    for (size_t next = 0; next < queue.size(); ++next) {
        IniSection* section = queue[next];
        if (section->GetValue(name, value)) {
            section->RemoveValue(name);
            // Only the component's own sections: another component whose
            // name begins with this one's keeps its lists.
            for (const char* suffix : kOwnSuffixes) {
                // Both forms are removed, for instance "Comp_Files" and "Comp_Files,E1"; sections
                // of other editions stay.
                CStdStr own = name + suffix;
                RemoveSection(own, false);
                AppendEdition(own);
                RemoveSection(own, false);
            }
            return true;
        }
        // A key is also the name of that child's own list, edition included, so this walk enters
        // the lists of all editions, which GetChildren does not. The set of section pointers ends
        // it where lists name each other.
        for (const CStdStr& key : section->GetKeys())
            if (IniSection* child = GetSection(key); child && queued.insert(child).second)
                queue.push_back(child);
    }
    return false;
}

bool UninstallLog::ChangeComponent(const CStdStr& component, const CStdStr& oldParent, const CStdStr& newParent,
                                   bool removeEmptyOldParent)
{
    const CStdStr name = Component(component);
    // The mark and the key are read before anything is removed, so the component goes back in the
    // form it had.
    const bool shared = IsEditionIndependent(name);
    const CStdStr key = ChildKey(name);
    const CStdStr oldList = getSection(ITEM_COMPONENT, oldParent);
    IniSection* section = oldList.empty() ? nullptr : GetSection(oldList);
    CStdStr value;
    // Not listed under the old parent: the log is left unchanged.
    if (!section || !section->GetValue(key, value))
        return false;
    section->RemoveValue(key);
    std::vector<CStdStr> children;
    // Children of all editions are asked for, so the old parent is not removed while its list
    // still names one for another edition.
    GetChildren(oldParent, children, true);
    if (children.empty() && removeEmptyOldParent) {
        GetDebugLog() << "UninstallLog::ChangeComponent: need to remove " << oldParent << std::endl;
        RemoveComponent(oldParent, false);
    }
    // For a shared component this also enters the current edition in InstalledBy. With an empty
    // newParent nothing is added, and the component is only taken out of the old list.
    return AddComponent(name, newParent, shared);
}
