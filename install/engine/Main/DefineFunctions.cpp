// The define functions: reads of the registry, INI files, the install
// script, file versions and the driver list, tests and small text work,
// each called from a define's expression between angle brackets.
#include <cstdlib>

#include "Main/CifDefine.h"
#include "Main/CifExtReq.h"
#include "Main/HostNameVerifier.h"
#include "Main/ScriptWords.h"
#include "base/DebugLog.h"
#include "base/DefineNames.h"
#include "base/DriversIni.h"
#include "base/FileOp.h"
#include "base/Registry.h"
#include "base/SystemPath.h"
#include "platform/win32/File.h"
#include "platform/win32/Module.h"

namespace {

constexpr char kTrue[] = "TRUE";
constexpr char kFalse[] = "FALSE";
constexpr char kJoin[] = "|";
constexpr DWORD kShortPathSize = 260;

typedef std::vector<CStdStr> Words;

// One call: its words (the name first, optional ones empty), whether it
// ends on "StopOnFail", the install script, and the result to fill.
struct TCall
{
    // CallFunction has resized these to the function's largest count, so each place up to that
    // count can be read without a test.
    const Words& words;
    // When set, a failed read makes the function return false; otherwise it gives an empty result
    // and returns true.
    bool stopOnFail;
    const IniFile* installScript;
    CStdStr& result;
};

void LogFailure(const CStdStr& text) { GetDebugLog() << "CifDefine::getDefine: " << text << std::endl; }

const char* Truth(bool value) { return value ? kTrue : kFalse; }

// With only three words the value name is empty. A value that is neither a number nor a string
// counts as read and gives an empty result.
bool ReadReg(const TCall& call)
{
    Registry registry;
    RegistryValue value;
    call.result.clear();
    if (registry.ReadValue(call.words[1], call.words[2], call.words[3], value)) {
        if (value.kind == RegistryValue::KindDword)
            call.result.Format("%d", (int)value.number);
        else if (value.kind == RegistryValue::KindString || value.kind == RegistryValue::KindExpandString)
            call.result = value.text;
        return true;
    }
    if (!call.stopOnFail)
        return true;
    LogFailure("<ReadReg> define function failed for(" + call.words[1] + ", " + call.words[2] + ", " + call.words[3]
               + ")");
    return false;
}

bool ReadIni(const TCall& call)
{
    IniFile file(true);
    // An unreadable file, a missing section and a missing key all end in the same failure path.
    const IniSection* section = file.Read(call.words[1]) ? file.GetSection(call.words[2]) : nullptr;
    if (section && section->GetValue(call.words[3], call.result))
        return true;
    call.result.clear();
    if (!call.stopOnFail)
        return true;
    LogFailure("<ReadIni> define function failed for (" + call.words[1] + ", " + call.words[2] + ", " + call.words[3]
               + ")");
    return false;
}

// The texts one section of the install script gives for the key.
Words SectionTexts(const IniSection& section, const CStdStr& key)
{
    Words texts;
    CStdStr value;
    if (key.CompareNoCase(DefineNames::AllKeyNames) == 0 || key.CompareNoCase(DefineNames::AllKeys) == 0) {
        // With A=1, B=0 and C empty, the AllKeyNames form gives only "A", while the AllKeys form
        // gives "1" and "0": a zero drops a name but not a value.
        const bool names = key.CompareNoCase(DefineNames::AllKeyNames) == 0;
        for (const CStdStr& name : section.GetKeys()) {
            section.GetValue(name, value);
            if (!value.empty() && (!names || value != "0"))
                texts.push_back(names ? name : value);
        }
    } else if (section.GetValue(key, value) && !value.empty()) {
        texts.push_back(value);
    }
    return texts;
}

// "a" and "b" give "a|b". The separator depends on the text so far being non-empty, so the callers
// pass only non-empty texts.
CStdStr Joined(const Words& texts)
{
    CStdStr joined;
    for (const CStdStr& text : texts)
        joined += (joined.empty() ? "" : kJoin) + text;
    return joined;
}

bool ReadIsf(const TCall& call)
{
    call.result.clear();
    // Without an install script the result is empty and the call succeeds, even with "StopOnFail".
    if (!call.installScript)
        return true;
    Words gathered;
    for (const CStdStr& name : SplitWords(call.words[1], '|')) {
        const IniSection* section = call.installScript->GetSection(name);
        const Words texts = section ? SectionTexts(*section, call.words[2]) : Words();
        if (texts.empty()) {
            // A section that gives nothing discards what the earlier ones gave: for "A|B|C" with
            // texts "1", none and "3" the result is "3".
            gathered.clear();
            if (call.stopOnFail) {
                LogFailure("<ReadIsf> define function failed for (" + name + ", " + call.words[2] + ")");
                return false;
            }
            continue;
        }
        // Each section adds one text, its own values already joined, so the final result is a
        // single flat list.
        gathered.push_back(Joined(texts));
    }
    call.result = Joined(gathered);
    return true;
}

bool ReadFileVer(const TCall& call)
{
    call.result = FileOp::GetFileVersion(PathObject(call.words[1]));
    return true;
}

bool ExistFile(const TCall& call)
{
    call.result = Truth(FileOp::Exists(PathObject(call.words[1])));
    return true;
}

// InfFile is the only item answered; any other takes the failure path.
bool GetPrinterInfo(const TCall& call)
{
    call.result.clear();
    if (call.words[2].CompareNoCase(DefineNames::InfFile) == 0 && DriversIni::GetInfName(call.words[1], CStdStr(), call.result))
        return true;
    call.result.clear();
    if (!call.stopOnFail)
        return true;
    LogFailure("<GetPrinterInfo> define function failed for(" + call.words[1] + ", " + call.words[2] + ")");
    return false;
}

bool ExistReg(const TCall& call)
{
    Registry registry;
    // With no value name the key alone decides.
    const bool exists = registry.KeyExists(call.words[1], call.words[2])
        && (call.words[3].empty() || registry.ValueExists(call.words[1], call.words[2], call.words[3]));
    call.result = Truth(exists);
    return true;
}

bool SetLabel(const TCall& call)
{
    // Only the first argument has had its references replaced; the other two reach the comparison
    // as written.
    call.result = Truth(CompareTyped(call.words[1], call.words[2], call.words[3]));
    return true;
}

bool GetToken(const TCall& call)
{
    call.result.clear();
    if (call.words[1].empty())
        return true;
    // Only the first character of the separator word counts, and a comma stands in when it is
    // empty.
    const char separator = call.words[3].empty() ? ',' : call.words[3][0];
    const Words tokens = SplitWords(call.words[1], separator);
    char* end = nullptr;
    // Counts from zero: "a,b,c" with "1" gives "b". Text that is no number reads as 0 and gives
    // the first token; a negative index or one past the end gives an empty result.
    const long index = std::strtol(call.words[2].c_str(), &end, 10);
    if (index >= 0 && (size_t)index < tokens.size())
        call.result = tokens[(size_t)index];
    return true;
}

bool ShortName(const TCall& call)
{
    char buffer[kShortPathSize] = {};
    const DWORD length = GetShortPathNameA(call.words[1].c_str(), buffer, kShortPathSize);
    // GetShortPathNameA returns 0 on failure and the size it needs when the buffer is too small.
    // Either way the path is passed on as given, and the define does not fail.
    if (length == 0 || length >= kShortPathSize) {
        CStdStr code;
        code.Format("%lu", (unsigned long)GetLastError());
        LogFailure("GetShortPathName failed with code " + code);
        call.result = call.words[1];
        return true;
    }
    call.result = buffer;
    return true;
}

// The verifier's library, by the absolute path of the folder beside the
// program folder only: a bare or relative name would be looked for along
// a search path, where another library of that name could answer.
CStdStr VerifierPath()
{
    PathObject path = SystemPath(SystemPath::PROGRAM_PARENT);
    path.AppendDirectory(HostNameVerifier::Folder);
    path.SetFileName(HostNameVerifier::Library);
    const CStdStr full = path.GetFullPath();
    // "C:\x" passes but "C:x" does not, since that is relative to the drive's current folder.
    const bool drive = full.size() > 2 && full[1] == ':' && full[2] == '\\';
    const bool share = full.size() > 2 && full[0] == '\\' && full[1] == '\\';
    return drive || share ? full : CStdStr();
}

// The first argument is the result unless the library's function returns true for the pair; then
// it is the second. Each failure on the way keeps the first and still returns true.
bool VerifyHostName(const TCall& call)
{
    call.result = call.words[1];
    if (call.words[2].empty())
        return true;
    const CStdStr path = VerifierPath();
    if (path.empty()) {
        LogFailure("<VerifyHostName> has no absolute folder for " + CStdStr(HostNameVerifier::Library));
        return true;
    }
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library)
        return true;
    if (auto verify = reinterpret_cast<VerifyHostnameProc>(
            reinterpret_cast<void*>(GetProcAddress(library, HostNameVerifier::Export)))) {
        // The library gets copies, so nothing it does to them reaches the words the result is
        // taken from.
        CStdStr address = call.words[1];
        CStdStr name = call.words[2];
        if (verify(address, name))
            call.result = call.words[2];
    }
    FreeLibrary(library);
    return true;
}

struct TDefineFunction
{
    const char* name;
    // Words with the name; a fixed count pads or cuts instead of failing.
    size_t leastWords;
    size_t mostWords;
    bool fixedCount;
    // The arguments from the first that pass through the define references.
    size_t resolvedArguments;
    // The place of "StopOnFail", or 0 when the function has none.
    size_t stopOnFailAt;
    // False makes the define fail; an empty result with true is a valid outcome.
    bool (*run)(const TCall& call);
};

// ReadReg's row means three to five words, arguments 1 to 3 resolved, "StopOnFail" at word 4. The
// resolved count and the "StopOnFail" place must stay below the largest word count, because
// CallFunction indexes the words with them.
const TDefineFunction kDefineFunctions[] = {
    {DefineNames::ReadReg, 3, 5, false, 3, 4, ReadReg},
    {DefineNames::ReadIni, 4, 5, false, 3, 4, ReadIni},
    {DefineNames::ReadIsf, 3, 4, false, 2, 3, ReadIsf},
    {DefineNames::ReadFileVer, 2, 2, false, 1, 0, ReadFileVer},
    {DefineNames::ExistFile, 2, 2, false, 1, 0, ExistFile},
    {DefineNames::GetPrinterInfo, 3, 4, false, 2, 3, GetPrinterInfo},
    {DefineNames::ExistReg, 3, 4, false, 3, 0, ExistReg},
    {DefineNames::SetLabel, 4, 4, true, 1, 0, SetLabel},
    {DefineNames::GetToken, 4, 4, true, 1, 0, GetToken},
    {DefineNames::ShortName, 2, 2, false, 1, 0, ShortName},
    {DefineNames::VerifyHostName, 3, 3, false, 2, 0, VerifyHostName},
};

} // namespace

// Replaces the expression with the function's result. A first word that names no function leaves
// the expression alone and returns true. The caller must pass at least one word, and its words are
// resized and resolved in place.
bool CifDefine::CallFunction(std::vector<CStdStr>& words, CStdStr& expression, const CStdStr& context,
                             Chain& chain) const
{
    const TDefineFunction* function = nullptr;
    for (const TDefineFunction& candidate : kDefineFunctions)
        if (words[0].CompareNoCase(candidate.name) == 0)
            function = &candidate;
    if (!function)
        return true;
    // Has to come before the resize, which hides how many words were given.
    if (!function->fixedCount && (words.size() < function->leastWords || words.size() > function->mostWords)) {
        LogFailure(CStdStr("Wrong number of parms for <") + function->name + "> define function.");
        return false;
    }
    // Three words for ReadReg become five, the value name and "StopOnFail" empty; six for SetLabel
    // are cut to four.
    words.resize(function->mostWords);
    for (size_t i = 1; i <= function->resolvedArguments; ++i) {
        if (!ResolveText(words[i], context, chain))
            return false;
        // One argument that resolves to the MutableDef marker makes the whole expression that
        // marker, and the function is not run.
        if (words[i] == DefineNames::MutableDef) {
            expression = DefineNames::MutableDef;
            return true;
        }
    }
    // Place 0 can stand for none, because word 0 is the function's name.
    const bool stopOnFail =
        function->stopOnFailAt != 0 && words[function->stopOnFailAt].CompareNoCase(DefineNames::StopOnFail) == 0;
    // Kept apart from the expression, so a failing function leaves that unchanged.
    CStdStr result;
    if (!function->run(TCall{words, stopOnFail, m_installScript, result}))
        return false;
    expression = result;
    return true;
}
