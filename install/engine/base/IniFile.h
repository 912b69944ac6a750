#pragma once
// A whole file of the installer's one INI syntax in memory: sections in file
// order, each with its keys in file order and its values found ignoring case.
// Every problem is one debug-log line; nothing throws or stops a caller.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "PathObject.h"
#include "StdStr.h"

class TextFile;

class IniSection
{
public:
    typedef std::map<CStdStr, CStdStr, CStdStrLess> ValueMap;

    explicit IniSection(const CStdStr& name) : m_name(name) {}
    virtual ~IniSection() = default;
    IniSection(const IniSection&) = delete;
    IniSection& operator=(const IniSection&) = delete;

    const CStdStr& GetName() const { return m_name; }
    virtual bool GetValue(const CStdStr& key, CStdStr& value) const;
    // The key at the cursor and its value; false past the last key.
    virtual bool GetCurrentValue(CStdStr& name, CStdStr& value) const;

    // Cursor to the first key; true when there is one.
    bool Reset();
    void Next() { ++m_cursor; }
    // A new key goes last; a known one keeps its place and its first letter case.
    void SetValue(const CStdStr& key, const CStdStr& value);
    void RemoveValue(const CStdStr& key);
    void ReplaceText(const CStdStr& search, const CStdStr& replacement, bool inKeys);
    // Takes the other's keys in its sorted order, each only when missing here
    // unless overwrite is set.
    void Merge(const IniSection& other, bool overwrite);
    bool Write(TextFile& file, bool autoKeys) const;

    size_t GetKeyCount() const { return m_order.size(); }
    // The keys in file order.
    const std::vector<CStdStr>& GetKeys() const { return m_order; }
    const ValueMap& GetValues() const { return m_values; }

private:
    friend class IniFile;

    CStdStr m_name;
    size_t m_cursor = 0;
    std::vector<CStdStr> m_order;
    ValueMap m_values;
};

class IniFile
{
public:
    explicit IniFile(bool autoKeys = false);
    // Keeps the name and reads the file; a file that cannot be read leaves it empty.
    IniFile(const CStdStr& fileName, bool autoKeys);
    virtual ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Adds the file's sections and keys; false only when it cannot be opened.
    bool Read(const CStdStr& path);
    // False once a read left out part of its file (lines past the bounds, a
    // failed read): writing the object back would lose them.
    bool IsWhole() const { return m_whole; }
    bool ReadPath(const PathObject& path) { return Read(path.GetFullPath()); }
    // To the path, or to the file's own name when the path is empty.
    bool Write(const CStdStr& path = CStdStr());

    // The first section of the name, letter case ignored, or none.
    IniSection* GetSection(const CStdStr& name) const;
    IniSection* FindSection(const CStdStr& name) const;
    // The section of the name, made and added last when there is none.
    virtual IniSection* CreateSection(const CStdStr& name);
    bool AddSection(std::unique_ptr<IniSection> section);
    // The first section of the name, taken out: handed back when keep is set.
    std::unique_ptr<IniSection> RemoveSection(const CStdStr& name, bool keep);
    bool RenameSection(const CStdStr& oldName, const CStdStr& newName);
    void Clear();

    CStdStr GetValue(const CStdStr& section, const CStdStr& key) const;
    bool SetValue(const CStdStr& section, const CStdStr& key, const CStdStr& value);
    void ReplaceText(const IniSection::ValueMap& pairs, bool inKeys);

    const CStdStr& GetFileName() const { return m_fileName; }
    void SetFileName(const CStdStr& fileName) { m_fileName = fileName; }
    int GetEncoding() const { return m_encoding; }
    void SetEncoding(int encoding) { m_encoding = encoding; }
    bool GetAutoKeys() const { return m_autoKeys; }
    const std::vector<std::unique_ptr<IniSection>>& GetSections() const { return m_sections; }

private:
    void Report(size_t line, const char* problem) const;
    // Where the first section of a name is, kept beside the list in file order.
    void IndexSection(IniSection* section);
    void UnindexSection(IniSection* section);

    CStdStr m_fileName;
    std::vector<std::unique_ptr<IniSection>> m_sections;
    std::unordered_map<std::string, IniSection*> m_index;
    int m_encoding;
    bool m_autoKeys;
    int m_keyCounter = 0;
    bool m_whole = true;
};
