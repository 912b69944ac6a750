#pragma once
// The defines of one component script: its own named expressions, the
// system defines and the two whose value depends on the component being
// built (INSTALL_DIR, CURRENT_COMP). Expressions that need no component are
// evaluated once, when the table is built; the others at each lookup.
#include <map>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "base/StdStr.h"

class CifDefine
{
public:
    typedef IniSection::ValueMap DefineMap;

    // The install script may be none; it outlives the table.
    CifDefine(const DefineMap& rawDefines, const IniFile* installScript);

    // False when a define failed while the table was built; it is evaluated
    // again at each lookup.
    bool IsComplete() const { return m_complete; }
    const DefineMap& GetResolved() const { return m_resolved; }

    // The value of a reference such as "$NAME$" for a component.
    bool Lookup(const CStdStr& context, const CStdStr& reference, CStdStr& value) const;
    bool GetMutableDefine(const CStdStr& context, const CStdStr& reference, CStdStr& value) const;
    // Evaluates one expression in place.
    bool getDefine(const CStdStr& name, CStdStr& expression, const CStdStr& context) const;
    // Replaces the define and language references inside a text.
    bool resolveStrDefine(CStdStr& text, const CStdStr& context) const;
    bool SetSystemDefine(const CStdStr& name, CStdStr& value) const;
    void AddSystemDefines(DefineMap& table) const;
    // Whether the name, with or without its "$" signs and blanks and in any
    // letter case, depends on the component: CURRENT_COMP always,
    // INSTALL_DIR while the install script gives the install folder.
    bool CanResolve(const CStdStr& name) const;

    // Names whose values never reach the debug log: those holding PASSWORD,
    // PASSWD, PWD, SECRET, TOKEN, CREDENTIAL or KEY, in any letter case.
    static bool IsSecretName(const CStdStr& name);

private:
    // One evaluation from its outermost define: the defines open in it,
    // outermost first (a define met again names itself, and their number
    // bounds defines naming defines), and the values worked out in it by
    // name and component, so that each is worked out once.
    struct Chain
    {
        std::vector<CStdStr> open;
        std::map<std::string, CStdStr> known;
    };

    bool ResolveAll();
    bool Evaluate(const CStdStr& name, CStdStr& expression, const CStdStr& context, Chain& chain) const;
    bool ResolveText(CStdStr& text, const CStdStr& context, Chain& chain) const;
    bool ReferenceValue(const CStdStr& name, const CStdStr& text, const CStdStr& context, Chain& chain,
                        CStdStr& value) const;
    bool MutableValue(const CStdStr& context, const CStdStr& reference, CStdStr& value, Chain& chain) const;
    bool SystemValue(const CStdStr& name, CStdStr& value, Chain& chain) const;
    CStdStr InstallFolder(const CStdStr& scriptPart) const;
    // A define function called by its words (the name first): the call's
    // text, stripped of its brackets, becomes the result; a name that is no
    // function leaves it so. In DefineFunctions.cpp.
    bool CallFunction(std::vector<CStdStr>& words, CStdStr& expression, const CStdStr& context, Chain& chain) const;
    // False, logged, for a value that holds a line break or another control
    // character: it would add or change words of the action lines it reaches.
    static bool Admit(const CStdStr& name, const CStdStr& value);
    // The text as the debug log may show it while the chain is evaluated.
    static CStdStr Shown(const CStdStr& text, const Chain& chain);

    DefineMap m_raw;
    DefineMap m_resolved;
    const IniFile* m_installScript;
    bool m_installDirFromScript = true;
    bool m_complete = true;
};
