#pragma once
// One section of a component script: the INI lookups with every value's
// define references replaced for the component being built, and keys that
// may carry a bracketed platform list.
#include <vector>

#include "base/IniFile.h"
#include "base/StdStr.h"

class CifDefine;

class CifSection : public IniSection
{
public:
    explicit CifSection(const CStdStr& name) : IniSection(name) {}
    ~CifSection() override = default;

    bool GetValue(const CStdStr& key, CStdStr& value) const override;
    bool GetCurrentValue(CStdStr& name, CStdStr& value) const override;
    // The first key of that name, once stripped of its platform list,
    // decides: its value when the list holds on the running platform.
    virtual bool GetPlatformValue(const CStdStr& key, CStdStr& value) const;

    // The file's table; none until the file's defines are read.
    void SetDefines(const CifDefine* defines) { m_defines = defines; }
    // The full name of the component whose defines the values take.
    void SetContext(const CStdStr& context) { m_context = context; }
    const CStdStr& GetContext() const { return m_context; }

    // Each reference "$NAME$" of the text that the table resolves, replaced;
    // the others stay as written.
    CStdStr ReplaceDefines(const CStdStr& text) const;

private:
    const CifDefine* m_defines = nullptr;
    CStdStr m_context;
};

// Whether a bracketed list keeps its entry, given the words that hold
// ("TRUE", the platform's names, the requirement labels): the platform words
// among them must meet one true word, and so must the others; each word
// matches only in the exact letter case.
bool MatchesPlatformList(const std::vector<CStdStr>& list, const std::vector<CStdStr>& trueWords);

// Splits an entry that opens with "[" at its first "]": the list's words,
// trimmed, and the text after the bracket as it is. False when the "]" is
// missing; an entry without the bracket has an empty list.
bool SplitPlatformList(const CStdStr& entry, std::vector<CStdStr>& list, CStdStr& rest);

// "TRUE" and the running platform's names.
std::vector<CStdStr> RunningPlatformWords();
