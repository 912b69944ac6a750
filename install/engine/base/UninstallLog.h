#pragma once
// The record of what the installers of the package put on this computer:
// the components under their parents and editions, and the files, registry
// entries, start-menu entries, services and properties each one brought.
// One INI file in the system directory, shared by every installer; it is
// only in memory between loading and saving.
#include <vector>

#include "IniFile.h"
#include "SortedList.h"

class UninstallLog : public IniFile
{
public:
    // Item types: what an item operation is about.
    enum
    {
        ITEM_COMPONENT = 0,
        ITEM_FILE = 1,
        ITEM_DIRECTORY = 2,
        ITEM_REGISTRY_VALUE = 3,
        ITEM_REGISTRY_KEY = 4,
        ITEM_START_ENTRY = 5,
        ITEM_START_FOLDER = 6,
        ITEM_PROPERTY = 7,
        ITEM_SERVICE = 8,
    };
    // Construction modes: every mode but MODE_EMPTY loads the log at once.
    enum
    {
        MODE_LOAD = 0,
        MODE_EMPTY = 2,
    };

    explicit UninstallLog(int mode);

    // Reads the log and converts the older logs into it; missing files are
    // no errors. With cleanUp the result is saved and the older logs go.
    bool Load(bool convertRegistryLog, bool cleanUp);
    bool Save();
    // Written whole beside the target and renamed over it, so a reader sees
    // the old log or the new one; with delete on save the file goes instead.
    bool SaveTo(const PathObject& path);
    void ApplyComponentFixups();

    void SetDeleteOnSave(bool deleteOnSave) { m_deleteOnSave = deleteOnSave; }
    bool GetDeleteOnSave() const { return m_deleteOnSave; }
    void SetEdition(const CStdStr& edition) { m_edition = edition; }
    const CStdStr& GetEdition() const { return m_edition; }
    void SetCurrentComponent(const CStdStr& component) { m_currentComponent = component; }
    const CStdStr& GetCurrentComponent() const { return m_currentComponent; }

    // Names. An empty component stands for the current component.
    bool IsEditionIndependent(const CStdStr& component) const;
    void AppendEdition(CStdStr& name) const;
    // Empty for a type outside the table or when there is no component.
    CStdStr getSection(int type, const CStdStr& component) const;
    IniSection* GetItemSection(int type, const CStdStr& component, bool create);

    // Items.
    bool AddItem(int type, const CStdStr& component, const CStdStr& item);
    bool RemoveItem(int type, const CStdStr& component, const CStdStr& item);
    bool HasItem(int type, const CStdStr& component, const CStdStr& item) const;
    void GetItems(int type, const CStdStr& component, CStdStringList& list) const;
    CStdStr GetProperty(const CStdStr& component, const CStdStr& key) const;
    void SetProperty(const CStdStr& component, const CStdStr& key, const CStdStr& value);
    void AddToListProperty(const CStdStr& component, const CStdStr& key, const CStdStr& name);
    void RemoveFromListProperty(const CStdStr& component, const CStdStr& key, const CStdStr& name);
    bool ListPropertyContains(const CStdStr& component, const CStdStr& key, const CStdStr& name) const;
    void AddRequiredBy(const CStdStr& component, const CStdStr& name);
    void GetRequiredBy(const CStdStr& component, std::vector<CStdStr>& list) const;
    bool IsInstalledByOtherEdition(const CStdStr& component) const;

    // The component tree. Its walks end also where lists name each other: a
    // component already met is not looked into again.
    bool AddComponent(const CStdStr& component, const CStdStr& parent, bool shared);
    void GetChildren(const CStdStr& component, std::vector<CStdStr>& list, bool allEditions) const;
    bool IsReachableFrom(const CStdStr& start, const CStdStr& component, bool currentEditionOnly) const;
    bool IsComponentInstalled(const CStdStr& component, bool currentEditionOnly) const;
    bool HasInstalledComponents() const;
    CStdStr FindParent(const CStdStr& component) const;
    void GetEditions(CStdStringList& list) const;
    // How often installed components of any edition hold the item; a
    // component reached through two parents counts twice.
    int CountReferences(int type, const CStdStr& item);
    bool RemoveComponent(const CStdStr& component, bool editionMarkOnly);
    bool ChangeComponent(const CStdStr& component, const CStdStr& oldParent, const CStdStr& newParent,
                         bool removeEmptyOldParent);

private:
    const CStdStr& Component(const CStdStr& component) const
    {
        return component.empty() ? m_currentComponent : component;
    }
    // The key of the component in its parent's list.
    CStdStr ChildKey(const CStdStr& component) const;

    bool m_deleteOnSave = false;
    CStdStr m_edition;
    CStdStr m_currentComponent;
};

// The first two comma-separated fields of the text as the tokenizer gives
// them, without its trimming option; the second is empty without a comma.
void SplitCommaPair(const CStdStr& text, CStdStr& first, CStdStr& second);

// The engine's one log, made empty when the library loads.
UninstallLog& GetUninstallLog();
// The process-wide log made empty again, as the library starts with it.
void ResetUninstallLog();
