// Stands in for the personal profiles of the package's profile utility
// "KQDRVPU.DLL": its eight profile exports keep each printer's profiles in
// one file of the machine folder, kqdrvpu-profiles/<printer name in hex>.txt,
// a profile a line, fields separated by tabs:
//   <flags> <four identifier words in hex> <name> <the block's bytes in hex>
// A profile's flags are the kind it was written with: 9 an administrator's
// shared profile, 10 a user's own. Every record is refused (13) when its
// size or version is not the one of its export, and left alone. A profile
// the record names that is not there gives 2; a buffer of another size than
// the block's gives 24. "EnumSpecificPerProf" reports each profile of the
// record's name, its case ignored, to the record's callback.
// "ChangePerProf" with the mask 0x2C7C renames the profile to the record's
// new name; with any other it takes the record's block as the profile's.
// Lines of kqdrvpu-switches.txt in the machine folder:
//   max-profiles <n>       a kind (administrators' or users') holds at most
//                          n profiles: the question answers that the maximum
//                          exists and a write is refused (26)
//   bad-description <how>  the enumeration first gives a description that
//                          is "short" (of another size), "unended" (a name
//                          without its end), "unnamed" or "factory" (the
//                          factory profile's identifier)
//   error <export> <code>  that export answers the code to a sound record
//   profile-size <n>       GetPerProf's first call reports n bytes
// Each write appends to kqdrvpu-journal.txt, fields separated by tabs:
//   WritePerProfile <printer> <driver> <name> <flags> <mask> <text> <block size>
// and so does each rename and wizard run:
//   ChangePerProf <printer> <flags> <mask> <name> <new name> <block size>
//   DrvProfileWizard <printer> <help file> <mode> <DEVMODE size>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "StandInJournal.h"
#include "platform/win32/Machine.h"
#include "ui/ProfileRequests.h"

namespace {

const DWORD kInvalidRecord = 13;
const DWORD kNotFound = 2;
const DWORD kWrongSize = 24;

struct TStoredProfile
{
    DWORD flags = 0;
    DWORD id[PERPROF_ID_WORDS] = {};
    std::string name;
    std::vector<BYTE> block;
};

struct TProfileSwitches
{
    DWORD maxProfiles = 0; // 0: no maximum
    DWORD profileSize = 0; // 0: the block's
    std::string badDescription;
    std::vector<std::pair<std::string, DWORD>> errors;

    DWORD ErrorOf(const char* exportName) const
    {
        for (const auto& error : errors)
            if (error.first == exportName)
                return error.second;
        return 0;
    }
};

TProfileSwitches ProfileSwitches()
{
    TProfileSwitches switches;
    std::ifstream file(QvMachineDir() + "/kqdrvpu-switches.txt");
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name == "max-profiles")
            words >> switches.maxProfiles;
        else if (name == "profile-size")
            words >> switches.profileSize;
        else if (name == "bad-description")
            words >> switches.badDescription;
        else if (name == "error") {
            std::string exportName;
            DWORD code = 0;
            if (words >> exportName >> code)
                switches.errors.emplace_back(exportName, code);
        }
    }
    return switches;
}

// The printer's name in hex, so that no name reaches another file.
std::string StorePath(LPCSTR printer)
{
    std::string path = QvMachineDir() + "/kqdrvpu-profiles/";
    for (const char* c = printer; *c; ++c) {
        char hex[3];
        std::snprintf(hex, sizeof(hex), "%02x", unsigned(static_cast<unsigned char>(*c)));
        path += hex;
    }
    return path + ".txt";
}

std::vector<TStoredProfile> ReadStore(LPCSTR printer)
{
    std::vector<TStoredProfile> profiles;
    std::ifstream file(StorePath(printer));
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        TStoredProfile profile;
        std::string head, bytes;
        if (!std::getline(fields, head, '\t') || !std::getline(fields, profile.name, '\t'))
            continue;
        std::getline(fields, bytes);
        std::istringstream words(head);
        words >> profile.flags >> std::hex >> profile.id[0] >> profile.id[1] >> profile.id[2] >> profile.id[3];
        for (size_t at = 0; at + 1 < bytes.size(); at += 2)
            profile.block.push_back(BYTE(std::strtoul(bytes.substr(at, 2).c_str(), nullptr, 16)));
        profiles.push_back(profile);
    }
    return profiles;
}

void WriteStore(LPCSTR printer, const std::vector<TStoredProfile>& profiles)
{
    const std::string path = StorePath(printer);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream file(path, std::ios::trunc);
    for (const TStoredProfile& profile : profiles) {
        char head[64];
        std::snprintf(head, sizeof(head), "%u %x %x %x %x", unsigned(profile.flags), unsigned(profile.id[0]),
                      unsigned(profile.id[1]), unsigned(profile.id[2]), unsigned(profile.id[3]));
        file << head << '\t' << profile.name << '\t';
        for (BYTE byte : profile.block) {
            char hex[3];
            std::snprintf(hex, sizeof(hex), "%02x", unsigned(byte));
            file << hex;
        }
        file << '\n';
    }
}

TStoredProfile* FindProfile(std::vector<TStoredProfile>& profiles, const DWORD* id)
{
    for (TStoredProfile& profile : profiles) {
        if (std::memcmp(profile.id, id, sizeof(profile.id)) == 0)
            return &profile;
    }
    return nullptr;
}

DWORD CountOfKind(const std::vector<TStoredProfile>& profiles, bool admin)
{
    DWORD count = 0;
    for (const TStoredProfile& profile : profiles)
        count += ((profile.flags & PERPROF_ADMIN) != 0) == admin ? 1 : 0;
    return count;
}

bool MaximumReached(const std::vector<TStoredProfile>& profiles, bool admin)
{
    const DWORD maximum = ProfileSwitches().maxProfiles;
    return maximum && CountOfKind(profiles, admin) >= maximum;
}

template <typename TRecord>
bool Intact(const TRecord* record)
{
    return record && record->size == sizeof(TRecord) && record->version == PERPROF_VERSION;
}

PERPROFDESC Describe(const TStoredProfile& profile)
{
    PERPROFDESC description = {};
    description.size = sizeof(description);
    description.version = PERPROF_VERSION;
    description.flags = profile.flags;
    std::memcpy(description.id, profile.id, sizeof(description.id));
    std::strncpy(description.name, profile.name.c_str(), sizeof(description.name) - 1);
    return description;
}

// The misbehaving description the switches ask for.
PERPROFDESC BadDescription(const std::string& how)
{
    TStoredProfile profile;
    profile.id[0] = 0xBAD;
    profile.name = "Broken";
    PERPROFDESC description = Describe(profile);
    if (how == "short")
        description.size = sizeof(description) - 4;
    else if (how == "unended")
        std::memset(description.name, 'x', sizeof(description.name));
    else if (how == "unnamed")
        description.name[0] = 0;
    else if (how == "factory")
        description.id[0] = 1;
    return description;
}

bool SameName(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A name a description can carry back with its end, and the store's line.
bool StorableName(const char* name)
{
    if (!name || !*name)
        return false;
    const size_t length = std::strlen(name);
    return length < sizeof(PERPROFDESC::name) && !std::strpbrk(name, "\t\n\r");
}

void JournalLine(const std::string& line)
{
    qvjournal::AppendLine("kqdrvpu-journal.txt", line);
}

const char* Text(LPCSTR text)
{
    return text ? text : "(null)";
}

} // namespace

extern "C" QVAPI DWORD DrvProfileWizard(PERPROFWIZARD* record)
{
    if (!record || record->size != sizeof(PERPROFWIZARD) || record->version != PERPROF_WIZARD_VERSION
        || !record->printer)
        return kInvalidRecord;
    JournalLine(std::string("DrvProfileWizard\t") + record->printer + '\t' + Text(record->helpFile) + '\t'
                + std::to_string(record->mode) + '\t' + std::to_string(record->devModeSize));
    return ProfileSwitches().ErrorOf("DrvProfileWizard");
}

extern "C" QVAPI DWORD EnumSpecificPerProf(PERPROFSPECIFIC* record)
{
    if (!Intact(record) || !record->printer || !record->profileName || !record->callback
        || (record->kind != PERPROF_MAX_ADMIN && record->kind != PERPROF_MAX_USER))
        return kInvalidRecord;
    if (const DWORD error = ProfileSwitches().ErrorOf("EnumSpecificPerProf"))
        return error;
    for (const TStoredProfile& profile : ReadStore(record->printer)) {
        if (!SameName(profile.name, record->profileName))
            continue;
        const PERPROFDESC description = Describe(profile);
        if (record->callback(record->context, &description) != 0)
            break;
    }
    return 0;
}

extern "C" QVAPI DWORD EnumPerProfs(PERPROFENUM* record)
{
    if (!Intact(record) || !record->printer || record->kind != PERPROF_KIND || !record->callback)
        return kInvalidRecord;
    const TProfileSwitches switches = ProfileSwitches();
    if (const DWORD error = switches.ErrorOf("EnumPerProfs"))
        return error;
    if (!switches.badDescription.empty()) {
        const PERPROFDESC bad = BadDescription(switches.badDescription);
        record->callback(record->context, &bad);
    }
    for (const TStoredProfile& profile : ReadStore(record->printer)) {
        const PERPROFDESC description = Describe(profile);
        if (record->callback(record->context, &description) == 3)
            break;
    }
    return 0;
}

extern "C" QVAPI DWORD DoesMaxPerProfsExist(PERPROFMAX* record)
{
    if (!Intact(record) || !record->printer
        || (record->who != PERPROF_MAX_ADMIN && record->who != PERPROF_MAX_USER))
        return kInvalidRecord;
    if (const DWORD error = ProfileSwitches().ErrorOf("DoesMaxPerProfsExist"))
        return error;
    record->exists = MaximumReached(ReadStore(record->printer), record->who == PERPROF_MAX_ADMIN) ? 1 : 0;
    return 0;
}

extern "C" QVAPI DWORD WritePerProfile(PERPROFWRITE* record)
{
    if (!Intact(record) || !record->printer || !record->profileName || !record->block || !record->blockSize
        || (record->flags != PERPROF_WRITE_ADMIN && record->flags != PERPROF_WRITE_USER))
        return kInvalidRecord;
    {
        std::ostringstream journal;
        journal << "WritePerProfile\t" << record->printer << '\t' << (record->driver ? record->driver : "(null)")
                << '\t' << record->profileName << '\t' << record->flags << '\t' << std::hex << record->mask
                << std::dec << '\t' << (record->formatText ? record->formatText : "(null)") << '\t'
                << record->blockSize;
        JournalLine(journal.str());
    }
    if (!StorableName(record->profileName))
        return kInvalidRecord;
    if (const DWORD error = ProfileSwitches().ErrorOf("WritePerProfile"))
        return error;
    const bool admin = record->flags == PERPROF_WRITE_ADMIN;
    std::vector<TStoredProfile> profiles = ReadStore(record->printer);
    if (MaximumReached(profiles, admin))
        return PERPROF_REFUSED;
    DWORD number = 1;
    for (const TStoredProfile& profile : profiles)
        number = profile.id[1] >= number ? profile.id[1] + 1 : number;
    TStoredProfile profile;
    profile.flags = record->flags;
    profile.id[0] = 0x51C0DE00;
    profile.id[1] = number;
    profile.id[3] = 0x4B51;
    profile.name = record->profileName;
    profile.block.assign(record->block, record->block + record->blockSize);
    profiles.push_back(profile);
    WriteStore(record->printer, profiles);
    record->flags = profile.flags;
    std::memcpy(record->id, profile.id, sizeof(record->id));
    return 0;
}

extern "C" QVAPI DWORD GetPerProf(PERPROFGET* record)
{
    if (!Intact(record) || !record->printer)
        return kInvalidRecord;
    const TProfileSwitches switches = ProfileSwitches();
    if (const DWORD error = switches.ErrorOf("GetPerProf"))
        return error;
    std::vector<TStoredProfile> profiles = ReadStore(record->printer);
    const TStoredProfile* profile = FindProfile(profiles, record->id);
    if (!profile)
        return kNotFound;
    if (!record->buffer) {
        record->bufferSize = switches.profileSize ? switches.profileSize : DWORD(profile->block.size());
        return 0;
    }
    if (record->bufferSize != profile->block.size())
        return kWrongSize;
    std::memcpy(record->buffer, profile->block.data(), profile->block.size());
    return 0;
}

extern "C" QVAPI DWORD DeletePerProf(PERPROFDELETE* record)
{
    if (!Intact(record) || !record->printer || record->kind != 2)
        return kInvalidRecord;
    if (const DWORD error = ProfileSwitches().ErrorOf("DeletePerProf"))
        return error;
    std::vector<TStoredProfile> profiles = ReadStore(record->printer);
    const TStoredProfile* profile = FindProfile(profiles, record->id);
    if (!profile)
        return kNotFound;
    profiles.erase(profiles.begin() + (profile - profiles.data()));
    WriteStore(record->printer, profiles);
    return 0;
}

extern "C" QVAPI DWORD ChangePerProf(PERPROFCHANGE* record)
{
    if (!Intact(record) || !record->printer || record->kind != 2)
        return kInvalidRecord;
    const bool rename = record->mask == PERPROF_CHANGE_NAME;
    if (rename ? !StorableName(record->newName) : !record->block || !record->blockSize)
        return kInvalidRecord;
    if (rename)
        JournalLine(std::string("ChangePerProf\t") + record->printer + '\t' + std::to_string(record->flags) + '\t'
                    + std::to_string(record->mask) + '\t' + Text(record->profileName) + '\t'
                    + Text(record->newName) + '\t' + std::to_string(record->blockSize));
    if (const DWORD error = ProfileSwitches().ErrorOf("ChangePerProf"))
        return error;
    std::vector<TStoredProfile> profiles = ReadStore(record->printer);
    TStoredProfile* profile = FindProfile(profiles, record->id);
    if (!profile)
        return kNotFound;
    if (rename)
        profile->name = record->newName;
    else
        profile->block.assign(record->block, record->block + record->blockSize);
    WriteStore(record->printer, profiles);
    return 0;
}
