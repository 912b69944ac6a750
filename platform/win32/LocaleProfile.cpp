// The machine's locale profile in the machine folder; see LocaleProfile.h.
#include "platform/win32/LocaleProfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/win32/CodePage.h"
#include "platform/win32/Machine.h"

namespace {

// Keeps the locale profile as text on disk and as one cached copy per process. QvSetLocaleProfile
// checks a profile, refuses it whole if a code page or separator is wrong, and replaces the file
// by a rename. QvGetLocaleProfile looks at the file's status on each call and parses it again only
// when the path, the presence or the identity has changed. The writer never touches the cache: the
// renamed file's new identity makes the next read notice. QvParseLocaleProfile uses the same two
// checks, but drops just the field that fails.
const UINT kAnsiCodePages[] = {1250, 1251, 1252, 932, 936, 949, 950};

// 0 is not in the list, so a caller for whom 0 means "unset" must test for it first, as
// QvSetLocaleProfile does.
bool KnownAnsiCodePage(UINT codePage)
{
    for (UINT known : kAnsiCodePages)
        if (known == codePage)
            return true;
    return false;
}

// Asked anew on each call, because QvMachineDir reads the environment each time and the machine
// folder can change while the process runs.
std::string ProfilePath()
{
    return QvMachineDir() + "/locale.ini";
}

// A number of the file, decimal or 0x hexadecimal, within its bounds.
bool Number(const std::string* text, unsigned long high, unsigned long& value)
{
    if (!text || text->empty())
        return false;
    // strtoul reports overflow through errno and leaves it alone on success, so an older error
    // would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    value = std::strtoul(text->c_str(), &end, 0);
    // The end check refuses trailing text such as "1252x". The sign check is needed because
    // strtoul accepts a minus and wraps: with a 64-bit long, "-18446744073709551615" would read as
    // 1.
    return errno == 0 && *end == '\0' && value <= high && (*text)[0] != '-';
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): a no-break space, C2 A0,
// counts as 1, not 2.
size_t Characters(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

bool GoodSeparator(const std::optional<std::string>& separator)
{
    // An unset separator passes, and so does an empty one. Quotes and line breaks are refused
    // since the value is written between quotes on a single line.
    return !separator || (Characters(*separator) <= 3 && separator->find_first_of("\"\r\n") == std::string::npos);
}

// The profile read last, with what identified its file then.
struct Cached {
    std::mutex lock;
    // Empty until the first read. ProfilePath never gives an empty string, so the first call
    // cannot match the cache.
    std::string path;
    // Means something only while present is true.
    struct stat identity {};
    bool present = false;
    QvLocaleProfile profile;
};

// Device and inode tell a file renamed into place from the old one; size and modification time
// tell one rewritten in place.
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

QvLocaleProfile QvParseLocaleProfile(const std::string& bytes)
{
    // The profile is the platform's own file, always UTF-8.
    const std::vector<QvProfileSection> sections = QvParseProfile(bytes, CP_UTF8);
    QvLocaleProfile profile;
    // Shared by the numbers below. Number may write to it even when it fails, so it is used only
    // after a true result.
    unsigned long value = 0;
    if (Number(QvProfileValue(sections, "Locale", "AnsiCodePage"), 65535, value) && KnownAnsiCodePage((UINT)value))
        profile.ansiCodePage = (UINT)value;
    // The bound keeps the cast from cutting bits: 0x10409 is refused, not taken as 0x0409.
    if (Number(QvProfileValue(sections, "Locale", "SystemLanguage"), 0xFFFF, value))
        profile.systemLanguage = (LANGID)value;
    if (Number(QvProfileValue(sections, "Locale", "UserLanguage"), 0xFFFF, value))
        profile.userLanguage = (LANGID)value;
    if (Number(QvProfileValue(sections, "Locale", "Country"), 99999, value))
        profile.country = (DWORD)value;
    for (auto [key, field] : {std::pair{"Decimal", &QvLocaleProfile::decimal},
                              std::pair{"Thousand", &QvLocaleProfile::thousand}})
        if (const std::string* text = QvProfileValue(sections, "Locale", key))
            if (GoodSeparator(*text))
                profile.*field = *text;
    return profile;
}

// The file is written whole, so a field left unset here also loses the value it had there.
bool QvSetLocaleProfile(const QvLocaleProfile& profile)
{
    if ((profile.ansiCodePage && !KnownAnsiCodePage(profile.ansiCodePage)) || !GoodSeparator(profile.decimal)
        || !GoodSeparator(profile.thousand)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::ostringstream text;
    text << "[Locale]\n";
    if (profile.ansiCodePage)
        text << "AnsiCodePage=" << profile.ansiCodePage << "\n";
    if (profile.systemLanguage)
        text << "SystemLanguage=" << profile.systemLanguage << "\n";
    if (profile.userLanguage)
        text << "UserLanguage=" << profile.userLanguage << "\n";
    if (profile.country)
        text << "Country=" << profile.country << "\n";
    // Quoted, so blanks of a separator stay.
    if (profile.decimal)
        text << "Decimal=\"" << *profile.decimal << "\"\n";
    if (profile.thousand)
        text << "Thousand=\"" << *profile.thousand << "\"\n";
    const std::string path = ProfilePath();
    // In the same folder as the target, since a rename cannot cross file systems.
    const std::string temporary = path + ".new";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // A failed open or write is not tested here; it stays in the stream's state, and the flush
    // below reports it.
    out << text.str();
    // Renamed into place, so another process reads the old profile or the new one.
    if (!out.flush() || (out.close(), std::rename(temporary.c_str(), path.c_str()) != 0)) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

QvLocaleProfile QvGetLocaleProfile()
{
    // Never deleted, so calls made while the process exits still find it.
    static Cached* cached = new Cached;
    const std::string path = ProfilePath();
    struct stat identity {};
    // Taken before the file is read. If the file is replaced in between, the older identity is
    // stored with the newer content, and the next call simply reads again; the other order could
    // keep old content for good.
    const bool present = ::stat(path.c_str(), &identity) == 0;
    std::lock_guard<std::mutex> guard(cached->lock);
    if (cached->path == path && cached->present == present && (!present || SameFile(cached->identity, identity)))
        return cached->profile;
    // Without a file the defaults are cached too, and stay valid until one appears.
    QvLocaleProfile profile;
    if (present) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        profile = QvParseLocaleProfile(bytes);
    }
    cached->path = path;
    cached->present = present;
    cached->identity = identity;
    cached->profile = profile;
    return profile;
}
