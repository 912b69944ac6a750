#include "EdfRun.h"

#include "CompanionFiles.h"
#include "ModuleInit.h"
#include "platform/win32/Module.h"

namespace {

enum : DWORD { EDF_PATH_CHARS = 520 };

} // namespace

int IsEDFInstalled(const PSDEVMODE*, HANDLE)
{
    WCHAR path[EDF_PATH_CHARS + 1];
    if (!GetCompanionPath(GetFileName_EDFUtilDLL(), path, EDF_PATH_CHARS + 1))
        return 0;
    // Found the way its load would find it, and mapped as data only: none of
    // its code runs for the question.
    HMODULE found = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!found)
        return 0;
    FreeLibrary(found);
    return 1;
}

