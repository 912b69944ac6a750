// Printer drivers and print processors, kept as Windows keeps them: each
// driver a key of "Environments\<environment>\Drivers\Version-<n>" with its
// files named without directory, the files themselves in the version folder
// of the environment's driver directory (for "Windows x64" that is
// "C:\Windows\System32\spool\drivers\x64\3"); each print processor a key
// of "Environments\<environment>\Print Processors" naming its module in the
// print processor directory. Where it differs from Windows: the version of a
// driver is the environment's (0 for "Windows 4.0", 3 for the others), not
// read from the driver's module; the strict upgrade and downgrade checks of
// AddPrinterDriverEx are not offered; print processor modules are not
// loaded, so a print processor other than the built-in "winprint" lists no
// data types.
#include "platform/spooler/internal/DriverStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/spooler/WinSpool.h"
#include "platform/spooler/internal/SpoolerKey.h"
#include "platform/spooler/internal/WideText.h"
#include "platform/win32/Machine.h"
#include "platform/win32/SystemVersion.h"

namespace {

const char kEnvironmentsKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments";
const char kPrintersKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
const char kDriverRoot[] = "C:\\Windows\\System32\\spool\\drivers\\";
const char kProcessorRoot[] = "C:\\Windows\\System32\\spool\\prtprocs\\";
const char kWinprint[] = "winprint";

// One row per environment: its name in the registry, its folder under the driver and processor
// roots, and the single driver version the store keeps for it.
struct Environment {
    const char* name;
    const char* folder;
    DWORD version;
};

const Environment kEnvironments[] = {
    {"Windows x64", "x64", 3},
    {"Windows NT x86", "W32X86", 3},
    {"Windows 4.0", "WIN40", 0},
};

// The data types of "winprint", in the order Windows lists them.
const char* const kWinprintDatatypes[] = {"RAW", "RAW [FF appended]", "RAW [FF auto]", "NT EMF 1.003",
                                         "NT EMF 1.006", "NT EMF 1.007", "NT EMF 1.008", "TEXT", "XPS2GDI"};

// The result points into the static table, so it stays valid and two lookups of one environment
// give the same address. Delete and DeleteProcessor rely on that when they compare with
// OwnEnvironment.
const Environment* FindEnvironment(const std::string& name)
{
    for (const Environment& environment : kEnvironments)
        if (QvSameText(environment.name, name))
            return &environment;
    return nullptr;
}

// The spooler's own environment is the machine's; the store reads the
// setting at each call, so a machine changed meanwhile is seen at once.
const Environment& OwnEnvironment()
{
    // The machine's environment has to have a row in kEnvironments, because the lookup's result is
    // dereferenced directly.
    return *FindEnvironment(QvMachineEnvironment());
}

// A null or empty environment names the spooler's own.
const Environment* NamedEnvironment(const std::string& name)
{
    // An unknown name gives null, which the public methods turn into ERROR_INVALID_ENVIRONMENT.
    return name.empty() ? &OwnEnvironment() : FindEnvironment(name);
}

std::string DriversKey(const Environment& environment)
{
    return std::string(kEnvironmentsKey) + "\\" + environment.name + "\\Drivers";
}

std::string VersionKey(const Environment& environment, DWORD version)
{
    // For "Windows x64" and version 3 this ends in "\Windows x64\Drivers\Version-3"; each subkey
    // below it is one driver.
    return DriversKey(environment) + "\\Version-" + std::to_string(version);
}

std::string ProcessorsKey(const Environment& environment)
{
    return std::string(kEnvironmentsKey) + "\\" + environment.name + "\\Print Processors";
}

std::string DriverDirectory(const Environment& environment)
{
    return std::string(kDriverRoot) + environment.folder;
}

std::string VersionDirectory(const Environment& environment, DWORD version)
{
    return DriverDirectory(environment) + "\\" + std::to_string(version);
}

// A key or file name the caller gives: one component, nothing that climbs.
bool PlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/") == std::string::npos;
}

// Changes ASCII letters only, so the bytes of a multi-byte character stay intact. Delete uses the
// result as a set key, to match file paths that differ only in case.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return text;
}

std::string FileName(const std::string& path)
{
    // Either separator counts: "C:\a/b.dll" gives "b.dll". A path that ends in a separator gives
    // an empty name, which PlanCopies refuses through PlainName.
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void MakeDirectories(const std::string& windowsPath)
{
    const std::string host = QvHostPath(windowsPath.c_str());
    // Makes each parent before its child: "/a/b/c" is tried as "/a", "/a/b" and then whole, when
    // find returns npos and substr takes everything. The search starts at 1 to pass over the
    // leading slash. Results of mkdir are ignored because most levels exist already; a directory
    // that is really missing shows up when a file in it is opened.
    for (size_t slash = host.find('/', 1);; slash = host.find('/', slash + 1)) {
        ::mkdir(host.substr(0, slash).c_str(), 0755);
        if (slash == std::string::npos)
            break;
    }
}

// Reads a REG_MULTI_SZ value into separate strings. A value that is absent or of another type
// reads as an empty list.
std::vector<std::string> MultiText(const QvSpoolerKey& key, const char* name)
{
    std::vector<std::string> items;
    QvPrinterValue value;
    if (!key.Read(name, &value) || value.type != REG_MULTI_SZ)
        return items;
    std::string text(value.data.begin(), value.data.end());
    for (size_t start = 0; start < text.size();) {
        // For a, 0, b, 0, 0 the items start at 0 and 2, and the zero found at 4 ends the list.
        // Data without a final zero still yields its last item, since end falls back to the text's
        // size.
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        if (end == start)
            break;
        items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// Writes each item with its zero and then one more to close the list. An empty list is a single
// zero, which MultiText reads back as empty. Items must not be empty themselves, as MultiText
// would stop at the first such one.
LONG SetMultiText(QvSpoolerKey& key, const char* name, const std::vector<std::string>& items)
{
    std::string data;
    for (const std::string& item : items)
        data += item + '\0';
    data += '\0';
    return RegSetValueExA(key.Get(), name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                          (DWORD)data.size());
}

// Assembles the value from its lowest byte up, so the stored form does not depend on the machine's
// byte order: bytes 1, 2 and six zeros give 0x201. Data of any length other than 8 counts as 0.
uint64_t Qword(const QvSpoolerKey& key, const char* name)
{
    QvBytes data = key.Binary(name);
    uint64_t value = 0;
    for (size_t i = 0; i < data.size() && i < 8; ++i)
        value |= (uint64_t)data[i] << (8 * i);
    return data.size() == 8 ? value : 0;
}

// The inverse of Qword: lowest byte first, always 8 bytes, the only length Qword accepts.
QvBytes QwordBytes(uint64_t value)
{
    QvBytes data(8);
    for (size_t i = 0; i < 8; ++i)
        data[i] = (BYTE)(value >> (8 * i));
    return data;
}

// The text values of a driver's key and the fields they hold.
struct DriverText {
    // A value name paired with the member it fills. ReadDriver and Add both walk the table, so one
    // new row is both read and stored. A row that holds a file path must also be listed in
    // kDriverFiles, or its directory would be neither stripped on storing nor added on reading.
    const char* value;
    std::string QvDriverState::*field;
};
const DriverText kDriverTexts[] = {
    {"Driver", &QvDriverState::driverPath},        {"Data File", &QvDriverState::dataFile},
    {"Configuration File", &QvDriverState::configFile}, {"Help File", &QvDriverState::helpFile},
    {"Monitor", &QvDriverState::monitorName},      {"Datatype", &QvDriverState::defaultDatatype},
    {"Manufacturer", &QvDriverState::manufacturer}, {"OEM Url", &QvDriverState::oemUrl},
    {"HardwareID", &QvDriverState::hardwareId},     {"Provider", &QvDriverState::provider},
};
// The file fields among them, which the spooler gives as full paths.
std::string QvDriverState::*const kDriverFiles[] = {&QvDriverState::driverPath, &QvDriverState::dataFile,
                                                   &QvDriverState::configFile, &QvDriverState::helpFile};

bool ReadDriver(const Environment& environment, DWORD version, const std::string& name, QvDriverState* driver)
{
    QvSpoolerKey key;
    // The name is checked before it becomes part of a key path, where a backslash would reach
    // another key. On failure the caller's driver is left unchanged.
    if (!PlainName(name) || key.Open(HKEY_LOCAL_MACHINE, VersionKey(environment, version) + "\\" + name)
                                != ERROR_SUCCESS)
        return false;
    *driver = QvDriverState();
    driver->version = version;
    driver->name = name;
    // Taken from the table, so an empty environment given by the caller comes back as a real name.
    driver->environment = environment.name;
    for (const DriverText& text : kDriverTexts)
        driver->*text.field = key.Text(text.value);
    // The registry holds bare file names, and the folder is put back here. Empty fields are
    // skipped, since otherwise an absent help file would read as the folder's own path.
    const std::string folder = VersionDirectory(environment, version) + "\\";
    for (auto field : kDriverFiles)
        if (!(driver->*field).empty())
            driver->*field = folder + (driver->*field);
    for (const std::string& file : MultiText(key, "Dependent Files"))
        driver->dependentFiles.push_back(folder + file);
    driver->previousNames = MultiText(key, "Previous Names");
    // The date is stored as one 64-bit number; its low and high halves go back into the FILETIME.
    const uint64_t date = Qword(key, "DriverDate");
    driver->driverDate.dwLowDateTime = (DWORD)date;
    driver->driverDate.dwHighDateTime = (DWORD)(date >> 32);
    driver->driverVersion = Qword(key, "DriverVersion");
    return true;
}

// The printers' values of one name ("Printer Driver", "Print Processor").
std::vector<std::string> PrinterValues(const char* valueName)
{
    std::vector<std::string> values;
    QvSpoolerKey printers;
    if (printers.Open(HKEY_LOCAL_MACHINE, kPrintersKey) != ERROR_SUCCESS)
        return values;
    // A printer whose key cannot be opened, for instance because it was deleted since the listing,
    // is passed over.
    for (const std::string& name : printers.SubKeys()) {
        QvSpoolerKey printer;
        if (printer.Open(HKEY_LOCAL_MACHINE, std::string(kPrintersKey) + "\\" + name) == ERROR_SUCCESS)
            values.push_back(printer.Text(valueName));
    }
    return values;
}

// The registry is read again at each call, so the answer reflects the printers as they are at that
// moment.
bool UsedByPrinter(const char* valueName, const std::string& name)
{
    for (const std::string& value : PrinterValues(valueName))
        if (QvSameText(value, name))
            return true;
    return false;
}

// What PlanCopies compares: device and inode together tell whether two paths are the same file,
// and the modification time tells which of two files is newer.
struct FileInfo {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified = {};
};

FileInfo Stat(const std::string& hostPath)
{
    FileInfo info;
    struct stat st;
    // Only a regular file counts as existing, so a directory with a driver file's name is treated
    // as missing. stat follows symbolic links, so a link has the identity of the file it leads to.
    if (::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        info.exists = true;
        info.device = st.st_dev;
        info.inode = st.st_ino;
        info.modified = st.st_mtim;
    }
    return info;
}

bool Newer(const struct timespec& a, const struct timespec& b)
{
    // Nanoseconds decide only when the seconds are equal. Identical times are not newer, so a file
    // installed earlier with its source's time is not copied again.
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

DWORD FileError(int error)
{
    // Covers both reading the source and writing the target; errors without a case of their own,
    // read errors included, become ERROR_WRITE_FAULT.
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
    case ENOSPC: case EDQUOT: case EFBIG: return ERROR_DISK_FULL;
    default: return ERROR_WRITE_FAULT;
    }
}

// Copies through a temporary file beside the target, so a reader never sees
// half a driver file, and keeps the source's time for later comparisons and
// its execute bits, so a program among a driver's files can still be run.
DWORD CopyDriverFile(const std::string& from, const std::string& to)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return FileError(errno);
    // A name of its own, as two installers may add the same file at once.
    std::string temporary = to + ".XXXXXX";
    // mkostemp replaces the X characters in place, so temporary afterwards holds the real name
    // needed for the rename or the unlink.
    int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        // Saved at once, because close may change errno.
        int error = errno;
        ::close(in);
        return FileError(error);
    }
    char buffer[65536];
    int error = 0;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof(buffer));
        // A read interrupted by a signal is simply repeated. Zero is the end of the file and
        // leaves error at 0.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                error = errno;
            break;
        }
        // write may take less than it is offered: if 40000 of 65536 bytes go out, the next turn
        // offers the remaining 25536. An interrupted write changes neither done nor error and is
        // tried again.
        for (ssize_t done = 0; done < n && !error;) {
            ssize_t w = ::write(out, buffer + done, (size_t)(n - done));
            if (w < 0 && errno != EINTR)
                error = errno;
            else if (w > 0)
                done += w;
        }
        if (error)
            break;
    }
    struct stat st;
    if (!error && ::fstat(in, &st) == 0) {
        // Set after the last write, which would otherwise move the modification time to now and
        // spoil the comparison for APD_COPY_NEW_FILES. The mode is needed because mkostemp creates
        // the file for its owner alone: a source with 0700 ends up as 0744.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
        ::fchmod(out, 0644 | (st.st_mode & 0111));
    }
    ::close(in);
    // close can report a write that failed late, so its result counts before the target is
    // replaced. An earlier error is kept, being the first cause.
    if (::close(out) != 0 && !error)
        error = errno;
    // The rename replaces the target in one step, so until then the old file stays in place. After
    // any failure the temporary file is removed and the target keeps its former content.
    if (!error && ::rename(temporary.c_str(), to.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return FileError(error);
    }
    return ERROR_SUCCESS;
}

// One file of a driver being added. copy stays false when the source is already the installed file
// or when the installed one is to be kept.
struct PlannedCopy {
    std::string source;  // host paths
    std::string target;
    bool copy = false;
};

// Where each file of a driver being added comes from and whether it is
// copied: a file given with its directory is taken from there, one given by
// name from the driver directory, or from the version folder when it is
// installed already.
DWORD PlanCopies(const Environment& environment, DWORD version, const std::vector<std::string>& files,
                 DWORD copyFlags, std::vector<PlannedCopy>* plan)
{
    // An empty file name, or one such as "..", ends the planning with ERROR_INVALID_PARAMETER, and
    // a source that is not there with ERROR_FILE_NOT_FOUND. Planning itself writes nothing to the
    // disk.
    const std::string versionFolder = VersionDirectory(environment, version) + "\\";
    for (const std::string& file : files) {
        const std::string name = FileName(file);
        if (!PlainName(name))
            return ERROR_INVALID_PARAMETER;
        PlannedCopy step;
        step.target = QvHostPath((versionFolder + name).c_str());
        // The two differ exactly when the caller gave a directory: "C:\setup\a.dll" is taken from
        // there, while "a.dll" is looked for in the driver directory.
        if (name != file) {
            step.source = QvHostPath(file.c_str());
        } else {
            // When the driver directory lacks the file, source and target become the same path, so
            // an installed file is accepted and not copied.
            step.source = QvHostPath((DriverDirectory(environment) + "\\" + name).c_str());
            if (!Stat(step.source).exists)
                step.source = step.target;
        }
        const FileInfo source = Stat(step.source);
        if (!source.exists)
            return ERROR_FILE_NOT_FOUND;
        const FileInfo target = Stat(step.target);
        // Compared by identity rather than by path, since different paths may lead to one file.
        const bool same = target.exists && target.device == source.device && target.inode == source.inode;
        if (same)
            step.copy = false;
        else if (!target.exists || (copyFlags & APD_COPY_ALL_FILES))
            step.copy = true;
        else if (copyFlags & APD_COPY_NEW_FILES)
            step.copy = Newer(source.modified, target.modified);
        // With neither copy flag set, a different file already in the version folder is kept,
        // because copy starts out false.
        plan->push_back(std::move(step));
    }
    return ERROR_SUCCESS;
}

} // namespace

const char* QvDriverStore::NativeEnvironment()
{
    // The text belongs to the static table, so the caller must not free it and may keep the
    // pointer.
    return OwnEnvironment().name;
}

DWORD QvDriverStore::Directory(const std::string& environment, std::string* path) const
{
    const Environment* env = NamedEnvironment(environment);
    if (!env)
        return ERROR_INVALID_ENVIRONMENT;
    *path = DriverDirectory(*env);
    // Installers copy into it before they add the driver; its version
    // folder is there from the start, as on Windows.
    MakeDirectories(VersionDirectory(*env, env->version));
    return ERROR_SUCCESS;
}

DWORD QvDriverStore::Add(const QvDriverState& driver, DWORD copyFlags) const
{
    const Environment* env = NamedEnvironment(driver.environment);
    if (!env)
        return ERROR_INVALID_ENVIRONMENT;
    // Refused before any directory, file or key is touched.
    if (copyFlags & (APD_STRICT_UPGRADE | APD_STRICT_DOWNGRADE))
        return ERROR_NOT_SUPPORTED;
    // The driver, data and configuration files are required; the help file and the dependent files
    // are optional.
    if (!PlainName(driver.name) || driver.name.find(',') != std::string::npos || driver.driverPath.empty()
        || driver.dataFile.empty() || driver.configFile.empty())
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string> files = {driver.driverPath, driver.dataFile, driver.configFile};
    if (!driver.helpFile.empty())
        files.push_back(driver.helpFile);
    files.insert(files.end(), driver.dependentFiles.begin(), driver.dependentFiles.end());
    MakeDirectories(VersionDirectory(*env, env->version));
    // Every file is found before any is copied, so a failed add changes nothing.
    std::vector<PlannedCopy> plan;
    if (DWORD rc = PlanCopies(*env, env->version, files, copyFlags, &plan); rc != ERROR_SUCCESS)
        return rc;
    // Files go in before the registry is written, so a failed copy leaves the driver's key as it
    // was. The first failure ends the loop.
    for (const PlannedCopy& step : plan)
        if (step.copy)
            if (DWORD rc = CopyDriverFile(step.source, step.target); rc != ERROR_SUCCESS)
                return rc;

    // Only bare names are stored, whatever directory the files came from: "C:\setup\a.dll" is kept
    // as "a.dll", and ReadDriver later gives it the version folder.
    QvDriverState stored = driver;
    for (auto field : kDriverFiles)
        stored.*field = FileName(stored.*field);
    std::vector<std::string> dependents;
    for (const std::string& file : driver.dependentFiles)
        dependents.push_back(FileName(file));
    QvSpoolerKey key;
    // An existing key is not refused, so adding a driver again updates it. Empty texts are passed
    // on as well, so that a field now left empty does not keep its earlier value.
    if (LONG rc = key.Create(HKEY_LOCAL_MACHINE, VersionKey(*env, env->version) + "\\" + driver.name);
        rc != ERROR_SUCCESS)
        return (DWORD)rc;
    for (const DriverText& text : kDriverTexts)
        if (LONG rc = key.SetText(text.value, stored.*text.field); rc != ERROR_SUCCESS)
            return (DWORD)rc;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    const uint64_t date = (uint64_t)driver.driverDate.dwHighDateTime << 32 | driver.driverDate.dwLowDateTime;
    // From here on the first error skips the remaining values and is returned; values written
    // before it are not taken back.
    LONG rc = SetMultiText(key, "Dependent Files", dependents);
    if (rc == ERROR_SUCCESS)
        rc = SetMultiText(key, "Previous Names", driver.previousNames);
    if (rc == ERROR_SUCCESS)
        rc = key.SetDword("Version", env->version);
    if (rc == ERROR_SUCCESS)
        rc = key.SetBinary("DriverDate", QwordBytes(date));
    if (rc == ERROR_SUCCESS)
        rc = key.SetBinary("DriverVersion", QwordBytes(driver.driverVersion));
    return (DWORD)rc;
}

DWORD QvDriverStore::Get(const std::string& environment, const std::string& name, QvDriverState* driver) const
{
    const Environment* env = NamedEnvironment(environment);
    if (!env)
        return ERROR_INVALID_ENVIRONMENT;
    // Any reason the driver cannot be read, a malformed name included, is reported as an unknown
    // driver.
    return ReadDriver(*env, env->version, name, driver) ? ERROR_SUCCESS : ERROR_UNKNOWN_PRINTER_DRIVER;
}

DWORD QvDriverStore::Enum(const std::string& environment, std::vector<QvDriverState>* drivers) const
{
    drivers->clear();
    const Environment* env = NamedEnvironment(environment);
    if (!env)
        return ERROR_INVALID_ENVIRONMENT;
    QvSpoolerKey key;
    // Before the first driver is added there is no version key; that is an empty list, not an
    // error.
    if (key.Open(HKEY_LOCAL_MACHINE, VersionKey(*env, env->version)) != ERROR_SUCCESS)
        return ERROR_SUCCESS;
    for (const std::string& name : key.SubKeys()) {
        QvDriverState driver;
        // A driver that disappears between the listing and this read is left out.
        if (ReadDriver(*env, env->version, name, &driver))
            drivers->push_back(std::move(driver));
    }
    return ERROR_SUCCESS;
}

// Looks only in the spooler's own environment; a driver installed just for another one does not
// count.
bool QvDriverStore::Exists(const std::string& name) const
{
    QvDriverState driver;
    const Environment& own = OwnEnvironment();
    return ReadDriver(own, own.version, name, &driver);
}

// Removes a driver's key and, when the flags ask for it, its files. All checks that can refuse
// come first, so a refusal changes nothing and does not call beforeRemoval. That callback then
// runs while the key and files are still there, and gets the driver with full paths. It has
// already run if deleting the key fails afterwards.
DWORD QvDriverStore::Delete(const std::string& environment, const std::string& name, DWORD deleteFlags,
                            DWORD version, const std::function<void(const QvDriverState&)>& beforeRemoval) const
{
    const Environment* env = NamedEnvironment(environment);
    if (!env)
        return ERROR_INVALID_ENVIRONMENT;
    // Each environment has just one version here, so asking for another cannot match a driver.
    if ((deleteFlags & DPD_DELETE_SPECIFIC_VERSION) && version != env->version)
        return ERROR_UNKNOWN_PRINTER_DRIVER;
    QvDriverState driver;
    if (!ReadDriver(*env, env->version, name, &driver))
        return ERROR_UNKNOWN_PRINTER_DRIVER;
    // Printers take their drivers from the spooler's own environment only.
    if (env == &OwnEnvironment() && UsedByPrinter("Printer Driver", driver.name))
        return ERROR_PRINTER_DRIVER_IN_USE;

    // ReadDriver returned full paths, and Upper folds their case so that both sets match on the
    // same spelling.
    std::set<std::string> files;
    for (auto field : kDriverFiles)
        if (!(driver.*field).empty())
            files.insert(Upper(driver.*field));
    for (const std::string& file : driver.dependentFiles)
        files.insert(Upper(file));
    // Files another driver of the folder shares stay.
    std::set<std::string> shared;
    std::vector<QvDriverState> others;
    Enum(env->name, &others);
    for (const QvDriverState& other : others) {
        // The driver's own key still exists and Enum lists it; without this test all its files
        // would count as shared.
        if (QvSameText(other.name, driver.name))
            continue;
        std::vector<std::string> otherFiles(other.dependentFiles);
        // Empty fields may be added here without harm, because the set being searched holds no
        // empty path.
        for (auto field : kDriverFiles)
            otherFiles.push_back(other.*field);
        for (const std::string& file : otherFiles)
            if (files.count(Upper(file)))
                shared.insert(Upper(file));
    }
    // If two drivers use "a.dll", DPD_DELETE_ALL_FILES refuses the whole deletion, while
    // DPD_DELETE_UNUSED_FILES goes on and leaves that one file.
    if ((deleteFlags & DPD_DELETE_ALL_FILES) && !shared.empty())
        return ERROR_PRINTER_DRIVER_IN_USE;
    if (beforeRemoval)
        beforeRemoval(driver);

    // The key goes before the files, so a failure here leaves the driver installed with its files
    // in place.
    if (LONG rc = QvDeleteKeyTree(HKEY_LOCAL_MACHINE, VersionKey(*env, env->version) + "\\" + driver.name);
        rc != ERROR_SUCCESS)
        return (DWORD)rc;
    if (deleteFlags & (DPD_DELETE_UNUSED_FILES | DPD_DELETE_ALL_FILES)) {
        // Collected again from the driver because the set holds upper-cased paths, which may not
        // match the names on the host's disk. The result of unlink is ignored: a file that is
        // already gone, or listed twice, does not make the deletion fail.
        std::vector<std::string> all(driver.dependentFiles);
        for (auto field : kDriverFiles)
            if (!(driver.*field).empty())
                all.push_back(driver.*field);
        for (const std::string& file : all)
            if (!shared.count(Upper(file)))
                ::unlink(QvHostPath(file.c_str()).c_str());
    }
    return ERROR_SUCCESS;
}

bool QvDriverStore::ProcessorExists(const std::string& name) const
{
    // "winprint" is accepted without a key of its own; any other processor needs one in the
    // spooler's own environment.
    QvSpoolerKey key;
    return QvSameText(name, kWinprint)
        || (PlainName(name)
            && key.Open(HKEY_LOCAL_MACHINE, ProcessorsKey(OwnEnvironment()) + "\\" + name) == ERROR_SUCCESS);
}

DWORD QvDriverStore::ProcessorDirectory(const std::string& environment, std::string* path) const
{
    const Environment* env = NamedEnvironment(environment);
    if (!env)
        return ERROR_INVALID_ENVIRONMENT;
    *path = std::string(kProcessorRoot) + env->folder;
    // Made on request, so that an installer can copy its module there before calling AddProcessor.
    MakeDirectories(*path);
    return ERROR_SUCCESS;
}

DWORD QvDriverStore::EnumProcessors(const std::string& environment,
                                    std::vector<QvPrintProcessorState>* processors) const
{
    processors->clear();
    const Environment* env = NamedEnvironment(environment);
    if (!env)
        return ERROR_INVALID_ENVIRONMENT;
    // The built-in processor is listed first, even when the environment has no processors key. A
    // key of the same name is skipped below, so it appears once.
    processors->push_back({kWinprint, env->name, "winprint.dll"});
    QvSpoolerKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, ProcessorsKey(*env)) != ERROR_SUCCESS)
        return ERROR_SUCCESS;
    for (const std::string& name : key.SubKeys()) {
        QvSpoolerKey processor;
        if (QvSameText(name, kWinprint)
            || processor.Open(HKEY_LOCAL_MACHINE, ProcessorsKey(*env) + "\\" + name) != ERROR_SUCCESS)
            continue;
        processors->push_back({name, env->name, processor.Text("Driver")});
    }
    return ERROR_SUCCESS;
}

DWORD QvDriverStore::EnumDatatypes(const std::string& processorName, std::vector<std::string>* datatypes) const
{
    datatypes->clear();
    if (QvSameText(processorName, kWinprint)) {
        datatypes->assign(std::begin(kWinprintDatatypes), std::end(kWinprintDatatypes));
        return ERROR_SUCCESS;
    }
    // An installed processor other than "winprint" succeeds with an empty list; only an unknown
    // one is an error.
    return ProcessorExists(processorName) ? ERROR_SUCCESS : ERROR_UNKNOWN_PRINTPROCESSOR;
}

DWORD QvDriverStore::AddProcessor(const QvPrintProcessorState& processor) const
{
    const Environment* env = NamedEnvironment(processor.environment);
    if (!env)
        return ERROR_INVALID_ENVIRONMENT;
    if (!PlainName(processor.name) || !PlainName(processor.dllName))
        return ERROR_INVALID_PARAMETER;
    if (QvSameText(processor.name, kWinprint))
        return ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED;
    // The module must already be in the processor directory, as nothing is copied here.
    // ProcessorDirectory also creates that directory when it is missing.
    std::string directory;
    ProcessorDirectory(env->name, &directory);
    if (!Stat(QvHostPath((directory + "\\" + processor.dllName).c_str())).exists)
        return ERROR_MOD_NOT_FOUND;
    QvSpoolerKey key;
    bool created = false;
    if (LONG rc = key.Create(HKEY_LOCAL_MACHINE, ProcessorsKey(*env) + "\\" + processor.name, &created);
        rc != ERROR_SUCCESS)
        return (DWORD)rc;
    // Create also succeeds on a key that exists, so created is what tells a new processor from an
    // installed one. The installed one keeps its module name.
    if (!created)
        return ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED;
    return (DWORD)key.SetText("Driver", processor.dllName);
}

DWORD QvDriverStore::DeleteProcessor(const std::string& environment, const std::string& name) const
{
    const Environment* env = NamedEnvironment(environment);
    if (!env)
        return ERROR_INVALID_ENVIRONMENT;
    // The built-in processor is every printer's fallback.
    if (QvSameText(name, kWinprint))
        return ERROR_CAN_NOT_COMPLETE;
    QvSpoolerKey key;
    if (!PlainName(name) || key.Open(HKEY_LOCAL_MACHINE, ProcessorsKey(*env) + "\\" + name) != ERROR_SUCCESS)
        return ERROR_UNKNOWN_PRINTPROCESSOR;
    // The key was opened only to see that it exists, and is closed before its tree is deleted.
    key.Close();
    // Printers take their processors from the spooler's own environment, so one of another
    // environment is deleted without looking at them.
    if (env == &OwnEnvironment() && UsedByPrinter("Print Processor", name))
        return ERROR_CAN_NOT_COMPLETE;
    return (DWORD)QvDeleteKeyTree(HKEY_LOCAL_MACHINE, ProcessorsKey(*env) + "\\" + name);
}
