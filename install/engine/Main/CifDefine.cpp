/*
 * Turns the defines of a script into values and answers them by name. The constructor evaluates
 * each raw define and puts the finished ones in a table under $name$, with the system defines
 * written over them; those that depend on the component are left out and worked out per lookup.
 * Evaluate picks the form of an expression, ResolveText replaces its references and ReferenceValue
 * finds the value of one, which can lead back to Evaluate. A chain passed along these calls holds
 * the names being evaluated, which stops loops, and values already found.
 */
#include "Main/CifDefine.h"

#include "Main/ProductIni.h"
#include "Main/ScriptWords.h"
#include "base/DebugLog.h"
#include "base/DefineNames.h"
#include "base/NlsFile.h"
#include "base/Resolver.h"
#include "base/SystemPath.h"
#include "base/SystemVariable.h"
#include "base/SystemVariableNames.h"
#include "base/TextLimits.h"

namespace {

// Defines naming defines are followed this many levels down; a deeper
// chain fails like a define that names itself.
constexpr size_t kMaxDepth = 16;

constexpr char kHidden[] = "(hidden)";

const char* const kPlainSystemDefines[] = {
    SystemVariableNames::WindowsDrive,   SystemVariableNames::WindowsDir,       SystemVariableNames::SystemDir,
    SystemVariableNames::ProgramFilesDir, SystemVariableNames::SystemFontsDir,  SystemVariableNames::CdRootDir,
    SystemVariableNames::TempDir,        SystemVariableNames::SendToDir,        SystemVariableNames::Language,
    SystemVariableNames::DriverMultiOsDir, SystemVariableNames::CommonFilesDir,
};

// In upper case because IsSecretName compares an upper-cased name, and matched anywhere in it, so
// a define named Keyboard is hidden too.
const char* const kSecretMarks[] = {"PASSWORD", "PASSWD", "PWD", "SECRET", "TOKEN", "CREDENTIAL", "KEY"};

bool IsBlankOr(char c, char sign) { return c == ' ' || c == '\t' || c == sign; }

// The name without the sign and blanks at both ends.
CStdStr BareName(const CStdStr& reference, char sign)
{
    size_t first = 0;
    size_t end = reference.size();
    while (first < end && IsBlankOr(reference[first], sign))
        ++first;
    while (end > first && IsBlankOr(reference[end - 1], sign))
        --end;
    return reference.substr(first, end - first);
}

CStdStr Reference(const CStdStr& name) { return "$" + name + "$"; }

void RemoveTrailingBackslash(CStdStr& path)
{
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
}

CStdStr EscapeCommas(const CStdStr& text)
{
    CStdStr escaped;
    for (char c : text) {
        if (c == ',')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The script part and the instance part of a component name.
void SplitContext(const CStdStr& context, CStdStr& scriptPart, CStdStr& instancePart)
{
    // A.B#2 gives the script part A.B and the instance part 2; A.B without a sign gives A.B and B.
    // A sign or dot at the very start does not split.
    const size_t hash = context.rfind('#');
    if (hash != CStdStr::npos && hash > 0) {
        scriptPart = context.substr(0, hash);
        instancePart = context.substr(hash + 1);
        return;
    }
    scriptPart = context;
    const size_t dot = context.rfind('.');
    instancePart = dot != CStdStr::npos && dot > 0 ? CStdStr(context.substr(dot + 1)) : context;
}

} // namespace

CifDefine::CifDefine(const DefineMap& rawDefines, const IniFile* installScript)
    : m_raw(rawDefines), m_installScript(installScript)
{
    m_complete = ResolveAll();
}

bool CifDefine::IsSecretName(const CStdStr& name)
{
    CStdStr upper = name;
    upper.MakeUpper();
    for (const char* mark : kSecretMarks)
        if (upper.find(mark) != CStdStr::npos)
            return true;
    return false;
}

CStdStr CifDefine::Shown(const CStdStr& text, const Chain& chain)
{
    // One secret name anywhere in the chain hides the whole text, since an inner text can end up
    // in the secret value.
    for (const CStdStr& name : chain.open)
        if (IsSecretName(name))
            return kHidden;
    return text;
}

bool CifDefine::Admit(const CStdStr& name, const CStdStr& value)
{
    for (char c : value) {
        // Where char is signed, a byte of 0x80 or more would be negative without this cast and be
        // refused as a control character.
        const unsigned char u = (unsigned char)c;
        if (u < 0x20 || u == 0x7f) {
            GetDebugLog() << "CifDefine::getDefine: The value of $" << name
                          << "$ holds a line break or another control character and is refused" << std::endl;
            return false;
        }
    }
    return true;
}

bool CifDefine::ResolveAll()
{
    // The install folder is tried before the rest because the flag cleared here changes what a
    // reference to it means: afterwards CanResolve no longer treats it as depending on the
    // component, and the loop below gets its fixed value.
    const auto installDir = m_raw.find(DefineNames::InstallDir);
    if (installDir != m_raw.end()) {
        CStdStr value = installDir->second;
        Chain chain;
        if (Evaluate(DefineNames::InstallDir, value, CStdStr(), chain) && !value.empty())
            m_installDirFromScript = false;
    }
    bool complete = true;
    for (const auto& [name, expression] : m_raw) {
        CStdStr value = expression;
        Chain chain;
        if (!Evaluate(name, value, CStdStr(), chain)) {
            complete = false;
            continue;
        }
        // Depends on the component, so it stays out of the table and Lookup works it out each
        // time.
        if (value == DefineNames::MutableDef)
            continue;
        if (name.CompareNoCase(DefineNames::InstallDir) == 0) {
            // An empty install folder gets no entry, so a lookup falls through to the install
            // script's.
            if (value.empty())
                continue;
            RemoveTrailingBackslash(value);
        }
        GetDebugLog() << "CifDefine::ResolveAll: $" << name << "$ = " << (IsSecretName(name) ? CStdStr(kHidden) : value)
                      << std::endl;
        m_resolved[Reference(name)] = value;
    }
    // Comes last so that a system define replaces a script's define of the same name, in line with
    // ReferenceValue, which asks SystemValue first.
    AddSystemDefines(m_resolved);
    return complete;
}

bool CifDefine::CanResolve(const CStdStr& name) const
{
    const CStdStr bare = BareName(name, '$');
    // These names have no value without a component; for the install folder that holds only while
    // no usable define gives it.
    return bare.CompareNoCase(DefineNames::CurrentComp) == 0
        || (m_installDirFromScript && bare.CompareNoCase(DefineNames::InstallDir) == 0);
}

bool CifDefine::Lookup(const CStdStr& context, const CStdStr& reference, CStdStr& value) const
{
    const auto found = m_resolved.find(reference);
    if (found != m_resolved.end()) {
        value = found->second;
        return true;
    }
    return GetMutableDefine(context, reference, value);
}

bool CifDefine::GetMutableDefine(const CStdStr& context, const CStdStr& reference, CStdStr& value) const
{
    Chain chain;
    return MutableValue(context, reference, value, chain);
}

// Goes from the innermost component outwards: for A.B.C it asks for C, then B, then A, and takes
// the first folder that is set. Then come the general install section and, last, a folder named by
// the product key under the program files.
CStdStr CifDefine::InstallFolder(const CStdStr& scriptPart) const
{
    CStdStr folder;
    if (m_installScript) {
        CStdStr rest = scriptPart;
        while (folder.empty() && !rest.empty()) {
            const size_t dot = rest.rfind('.');
            const CStdStr component = dot == CStdStr::npos ? rest : CStdStr(rest.substr(dot + 1));
            folder = m_installScript->GetValue(component, DefineNames::InstallDirKey);
            rest = dot == CStdStr::npos ? CStdStr() : CStdStr(rest.substr(0, dot));
        }
        if (folder.empty())
            folder = m_installScript->GetValue(DefineNames::InstallSection, DefineNames::InstallDirKey);
    }
    if (folder.empty()) {
        CStdStr productKey;
        ReadProductKey(productKey);
        PathObject programFiles = SystemPath(SystemPath::PROGRAM_FILES);
        programFiles.AppendDirectory(productKey);
        folder = programFiles.GetDirectory();
    }
    RemoveTrailingBackslash(folder);
    return folder;
}

bool CifDefine::MutableValue(const CStdStr& context, const CStdStr& reference, CStdStr& value, Chain& chain) const
{
    CStdStr scriptPart;
    CStdStr instancePart;
    SplitContext(context, scriptPart, instancePart);
    const CStdStr name = BareName(reference, '$');
    const auto raw = m_raw.find(name);
    // The raw install folder is passed over here, so the install script's folders decide.
    if (raw != m_raw.end() && name.CompareNoCase(DefineNames::InstallDir) != 0) {
        value = raw->second;
        return Evaluate(name, value, instancePart, chain);
    }
    if (name.CompareNoCase(DefineNames::InstallDir) == 0)
        value = InstallFolder(scriptPart);
    else if (name.CompareNoCase(DefineNames::CurrentComp) == 0)
        value = instancePart;
    else if (const IniSection* section = m_installScript ? m_installScript->GetSection(instancePart) : nullptr) {
        // A key the section lacks is a failure, while a component without a section gives an empty
        // value and succeeds.
        if (!section->GetValue(name, value))
            return false;
    } else
        value.clear();
    return Admit(name, value);
}

bool CifDefine::SystemValue(const CStdStr& name, CStdStr& value, Chain& chain) const
{
    if (name.CompareNoCase(DefineNames::InstallDir) == 0) {
        // While ResolveAll is still running, the table may not hold the folder yet; the raw
        // expression is then evaluated in the caller's chain, so a define that leads back to
        // itself is still noticed.
        const auto resolved = m_resolved.find(Reference(DefineNames::InstallDir));
        if (resolved != m_resolved.end()) {
            value = resolved->second;
            return true;
        }
        const auto raw = m_raw.find(name);
        value = raw == m_raw.end() ? CStdStr() : raw->second;
        return Evaluate(name, value, CStdStr(), chain);
    }
    value = GetSystemVariable(name);
    if (value.empty() && name.CompareNoCase(DefineNames::Oem) == 0)
        ReadOemDisplay(value);
    else if (value.empty() && name.CompareNoCase(DefineNames::ProductKey) == 0)
        ReadProductKey(value);
    // An empty value counts as not known, which sends ReferenceValue on to the script's own
    // defines.
    return !value.empty();
}

bool CifDefine::SetSystemDefine(const CStdStr& name, CStdStr& value) const
{
    Chain chain;
    return SystemValue(name, value, chain);
}

void CifDefine::AddSystemDefines(DefineMap& table) const
{
    for (const char* name : kPlainSystemDefines) {
        CStdStr value;
        if (SetSystemDefine(name, value))
            table[Reference(name)] = value;
    }
    for (const char* name : {DefineNames::Oem, DefineNames::ProductKey}) {
        CStdStr value;
        if (SetSystemDefine(name, value))
            table[Reference(name)] = value;
    }
}

bool CifDefine::getDefine(const CStdStr& name, CStdStr& expression, const CStdStr& context) const
{
    Chain chain;
    return Evaluate(name, expression, context, chain);
}

bool CifDefine::Evaluate(const CStdStr& name, CStdStr& expression, const CStdStr& context, Chain& chain) const
{
    for (const CStdStr& open : chain.open) {
        // If A names B and B names A, A is still open when it comes up again, and the evaluation
        // fails instead of recursing.
        if (open.CompareNoCase(name.c_str()) == 0) {
            GetDebugLog() << "CifDefine::getDefine: The define $" << name << "$ refers to itself" << std::endl;
            return false;
        }
    }
    if (chain.open.size() >= kMaxDepth) {
        GetDebugLog() << "CifDefine::getDefine: Defines naming defines go deeper than " << kMaxDepth
                      << " levels at $" << name << "$" << std::endl;
        return false;
    }
    chain.open.push_back(name);
    expression.TrimLeft();
    bool ok = true;
    // The length test keeps a lone percent sign, which is its own first and last character, out of
    // this form.
    if (expression.size() >= 2 && expression.front() == '%' && expression.back() == '%') {
        expression = EscapeCommas(Resolver::ResolveText(expression));
    } else if (!expression.empty() && expression.front() == '<') {
        size_t first = 0;
        size_t end = expression.size();
        while (first < end && IsBlankOr(expression[first], '<'))
            ++first;
        while (end > first && IsBlankOr(expression[end - 1], '>'))
            --end;
        expression = expression.substr(first, end - first);
        std::vector<CStdStr> words = SplitWords(expression, ',');
        ok = CallFunction(words, expression, context, chain);
    } else {
        ok = ResolveText(expression, context, chain);
    }
    // Popped on failure too, and before the next reference is evaluated, so $A$$A$ can name one
    // define twice without looking like a loop.
    chain.open.pop_back();
    return ok && Admit(name, expression);
}

bool CifDefine::resolveStrDefine(CStdStr& text, const CStdStr& context) const
{
    Chain chain;
    return ResolveText(text, context, chain);
}

bool CifDefine::ReferenceValue(const CStdStr& name, const CStdStr& text, const CStdStr& context, Chain& chain,
                               CStdStr& value) const
{
    // The order matters: names bound to the component first, then system values, then the script's
    // raw defines, so a script cannot redefine a system name that has a value.
    if (CanResolve(name)) {
        if (MutableValue(context, Reference(name), value, chain))
            return true;
        GetDebugLog() << "CifDefine::resolveStrDefine: String define -- " << Shown(text, chain)
                      << " -- contains a define $" << name << "$ not resolved" << std::endl;
        return false;
    }
    if (SystemValue(name, value, chain))
        return true;
    // The line feed keeps name and context apart. Remembering values saves work that grows by
    // powers: if each of 16 levels named the next one twice, the last would otherwise be evaluated
    // 32768 times.
    CStdStr key = name;
    key.MakeUpper();
    key += '\n' + context;
    const auto known = chain.known.find(key);
    if (known != chain.known.end()) {
        value = known->second;
        return true;
    }
    const auto raw = m_raw.find(name);
    // A name that is defined nowhere gets an empty expression and so vanishes from the text.
    value = raw == m_raw.end() ? CStdStr() : raw->second;
    if (Evaluate(name, value, context, chain)) {
        chain.known[key] = value;
        return true;
    }
    GetDebugLog() << "CifDefine::resolveStrDefine: String define -- " << Shown(text, chain)
                  << " -- could not be resolved for $" << name << "$" << std::endl;
    return false;
}

// One forward scan: what a reference inserts is never scanned again, so a
// value holding "$" or "%" comes out as it is and no text grows without end.
bool CifDefine::ResolveText(CStdStr& text, const CStdStr& context, Chain& chain) const
{
    const size_t limit = GetTextLimits().maxLineLength;
    CStdStr resolved;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        const size_t end = c == '$' ? FindVariableEnd(text, at) : c == '%' ? FindReferenceEnd(text, at) : CStdStr::npos;
        if (end == CStdStr::npos) {
            resolved += c;
            ++at;
            continue;
        }
        // In $DIR$\x the signs are at 0 and 4, so three characters from position 1 give DIR.
        const CStdStr name = text.substr(at + 1, end - at - 1);
        CStdStr value;
        if (c == '%') {
            value = EscapeCommas(NlsFile::Lookup(name));
        } else if (CanResolve(name) && context.empty()) {
            // With no component given, the whole text is marked as depending on one and the scan
            // succeeds; the rest is not looked at.
            text = DefineNames::MutableDef;
            return true;
        } else if (!ReferenceValue(name, text, context, chain, value)) {
            return false;
        } else if (value == DefineNames::MutableDef) {
            // A define that needs the component makes the whole text need it.
            text = DefineNames::MutableDef;
            return true;
        }
        // Tested before the value is added: with a limit of 10, a text of 6 takes 4 more
        // characters but not 5.
        if (resolved.size() + value.size() > limit) {
            GetDebugLog() << "CifDefine::resolveStrDefine: String define -- " << Shown(text, chain)
                          << " -- grows past " << limit << " characters at " << c << name << c << std::endl;
            return false;
        }
        resolved += value;
        at = end + 1;
    }
    // Written only now, so a scan that fails leaves the caller's text as it was.
    text = resolved;
    return true;
}
