// The sample install medium that the build makes (testing/installer): each
// packed file gives back the file it was made from through the installer's
// own readers and through the Debian tools, the language files hold the same
// texts in every language, and the driver list points at the INF files and
// models the medium holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "base/FileOp.h"
#include "base/IniFile.h"
#include "base/TextFile.h"
#include "base/Uncompress.h"
#include "base/Zip.h"
#include "platform/win32/Machine.h"

using fixtures::Slurp;

namespace {

// One line of MANIFEST.txt, its fields split at tabs. The kind decides how the third field is
// read, so each test asks for the rows of one kind only.
struct TManifestRow {
    std::string kind;
    std::string path;
    // For "szdd", "cab" and "utf16" rows the path of the source file on the medium, for "zip" rows
    // the member's name in the archive, for "pe" rows the expected version.
    std::string other;
};

// Reads through the host's own streams, so the expected bytes do not depend on the readers under
// test. A file that cannot be opened gives an empty string, just as an empty file does; callers
// have to tell the two apart.
std::string HostRead(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A path of the medium, given "\"-separated relative to its root, as the
// installer sees it and as the host does.
std::string MediaPath(const std::string& relative)
{
    std::string host = relative;
    std::replace(host.begin(), host.end(), '\\', '/');
    return std::string(QV_INSTALL_MEDIA_DIR) + "/" + host;
}

// The whole host path hangs under drive Z:. With a medium at /m, "install\a.ini" becomes
// "Z:\m\install\a.ini"; the slashes are turned last so that those of the medium's folder are
// caught too.
std::string MediaWindowsPath(const std::string& relative)
{
    std::string path = "Z:" + std::string(QV_INSTALL_MEDIA_DIR) + "\\" + relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Reads the manifest anew at each call and keeps its order, which the zip test relies on. A
// missing manifest gives no rows, so the tests assert that the result is not empty before they
// loop over it.
std::vector<TManifestRow> ManifestRows(const std::string& kind)
{
    std::vector<TManifestRow> rows;
    std::istringstream lines(HostRead(MediaPath("MANIFEST.txt")));
    for (std::string line; std::getline(lines, line);) {
        // getline stops at the line feed only; a carriage return left behind would become part of
        // the last field and spoil paths and versions.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find('\t');
        // Without a first tab, first + 1 wraps round to 0 and this search finds nothing either, so
        // the check below skips the line.
        const size_t second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        // For "pe", "a.dll" and "1.2" joined by tabs, first is 2 and second is 8: the path is the
        // 8 - 2 - 1 = 5 characters from 3 on. A third tab would stay in the last field.
        TManifestRow row{line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)};
        if (row.kind == kind)
            rows.push_back(row);
    }
    return rows;
}

std::string FileNameOf(const std::string& path)
{
    // Takes either separator. With none, npos + 1 is 0 and the whole string comes back.
    return path.substr(path.find_last_of("\\/") + 1);
}

// Gives only what the command writes to standard output. The exit status is dropped, so a command
// that fails shows up in the tests as output that does not match.
std::string CommandOutput(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    if (!pipe)
        return output;
    char chunk[8192];
    // Appends by count, since unpacked files may hold zero bytes that would end a C string.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        output.append(chunk, n);
    ::pclose(pipe);
    return output;
}

// Sets the encoding only when the file opens. Otherwise the caller's value stays and the list is
// empty, which the caller must check, as two failed reads would compare equal.
std::vector<std::string> TextLines(const std::string& path, int& encoding)
{
    TextFile file;
    std::vector<std::string> lines;
    if (!file.Open(path, TextFile::MODE_READ, TextFile::ENCODING_NONE))
        return lines;
    encoding = file.GetEncoding();
    for (CStdStr line; file.ReadString(line);)
        lines.push_back(line);
    return lines;
}

// Section and key of every text of a language file, with its text.
std::map<std::string, std::string> Texts(const std::string& path)
{
    IniFile file;
    std::map<std::string, std::string> texts;
    if (!file.Read(path))
        return texts;
    // The section goes into the key because two sections may use the same key: LANG in [Global] is
    // stored as "Global.LANG". The map lets the language files be compared whatever their order.
    for (const auto& section : file.GetSections())
        for (const auto& [key, value] : section->GetValues())
            texts[section->GetName() + "." + key] = value;
    return texts;
}

// Counts matches that do not overlap, going on behind each one. The searched text must not be
// empty, or the position would never advance.
size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

TEST(InstallMedia, EveryCompressedFileExpandsToItsOriginalThroughUncompressAndMsexpand)
{
    const auto rows = ManifestRows("szdd");
    ASSERT_FALSE(rows.empty()) << "no compressed files in " << MediaPath("MANIFEST.txt");
    int index = 0;
    // The language folders share their compressed files as links of one: each
    // is expanded once.
    std::set<std::pair<dev_t, ino_t>> expandedFiles;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        struct stat info = {};
        ASSERT_EQ(0, ::stat(MediaPath(row.path).c_str(), &info));
        // An inode number is unique only within its device, hence the pair. The stat above still
        // runs for each row, so a link that leads nowhere fails even if its siblings were
        // expanded.
        if (!expandedFiles.insert({info.st_dev, info.st_ino}).second)
            continue;
        const std::string original = HostRead(MediaPath(row.other));
        // Without this, a missing original would equal the empty output of a failed msexpand.
        ASSERT_FALSE(original.empty());

        // Each file gets a numbered folder, so that two files with the same original name cannot
        // overwrite or stand in for each other.
        const std::string folder = "C:\\expanded\\" + std::to_string(index++);
        ASSERT_TRUE(FileOp::MakePath(PathObject(CStdStr(folder + "\\x"))));
        PathObject destination;
        destination.SetDirectory(folder);
        CStdStr installed;
        ASSERT_TRUE(Uncompress::UncompressFile(PathObject(CStdStr(MediaWindowsPath(row.path))), destination,
                                               installed, false));
        EXPECT_EQ(FileNameOf(row.other), FileNameOf(installed));
        // Compared inside EXPECT_TRUE so that a mismatch prints the message and not two binary
        // contents.
        EXPECT_TRUE(Slurp(installed) == original) << "expanded bytes differ from " << row.other;

        const std::string expanded = CommandOutput("msexpand < '" + MediaPath(row.path) + "'");
        EXPECT_TRUE(expanded == original) << "msexpand gives other bytes than " << row.other;
    }
}

TEST(InstallMedia, TheCabinetListsAndGivesTheMembersTheGeneratorPutIn)
{
    // The manifest has one row for each member, so the rows are gathered by cabinet first. Sets
    // leave the order of members open while still catching missing and extra ones.
    std::map<std::string, std::set<std::string>> expected;
    const auto rows = ManifestRows("cab");
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows)
        expected[row.path].insert(FileNameOf(row.other));
    for (const auto& [cabinet, members] : expected) {
        SCOPED_TRACE(cabinet);
        // cabextract's list: a ruled line, then "size | date time | name" rows.
        std::istringstream listing(CommandOutput("cabextract -l '" + MediaPath(cabinet) + "'"));
        std::set<std::string> listed;
        bool ruled = false;
        for (std::string line; std::getline(listing, line);) {
            if (line.rfind("-----", 0) == 0)
                ruled = true;
            else if (ruled && std::count(line.begin(), line.end(), '|') == 2)
                listed.insert(line.substr(line.rfind('|') + 2));
        }
        EXPECT_EQ(members, listed);
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.other);
        const std::string member = CommandOutput("cabextract -q -p -F '" + FileNameOf(row.other) + "' '"
                                                 + MediaPath(row.path) + "'");
        EXPECT_TRUE(member == HostRead(MediaPath(row.other))) << "member bytes differ";
    }
}

TEST(InstallMedia, UnicodeTwinsReadAsTheFilesTheyWereMadeFrom)
{
    const auto rows = ManifestRows("utf16");
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // FF FE is the byte order mark of little-endian UTF-16. It is checked in the raw bytes,
        // apart from what TextFile reports.
        EXPECT_EQ(std::string("\xFF\xFE"), HostRead(MediaPath(row.path)).substr(0, 2));
        int twinEncoding = 0, originalEncoding = 0;
        const auto twin = TextLines(MediaWindowsPath(row.path), twinEncoding);
        const auto original = TextLines(MediaWindowsPath(row.other), originalEncoding);
        EXPECT_EQ(TextFile::ENCODING_UTF16LE, twinEncoding);
        EXPECT_EQ(TextFile::ENCODING_ANSI, originalEncoding);
        ASSERT_FALSE(original.empty());
        EXPECT_EQ(original, twin);
    }
}

TEST(InstallMedia, TheZipArchiveListsAndExtractsItsMembers)
{
    // Vectors, unlike the sets of the cabinet test: the archive must list its members in the
    // manifest's order.
    std::map<std::string, std::vector<std::string>> expected;
    for (const auto& row : ManifestRows("zip")) {
        std::string member = row.other;
        std::replace(member.begin(), member.end(), '/', '\\');
        expected[row.path].push_back(member);
    }
    ASSERT_FALSE(expected.empty());
    for (const auto& [archive, members] : expected) {
        SCOPED_TRACE(archive);
        PathObject target;
        target.SetDirectory("C:\\unzipped");
        std::vector<CStdStr> listed;
        ASSERT_TRUE(ZipExtractAndListFiles(PathObject(CStdStr(MediaWindowsPath(archive))), target, listed));
        EXPECT_EQ(members, std::vector<std::string>(listed.begin(), listed.end()));
        // Extraction is checked by the members' presence only; their bytes are not compared here.
        for (const auto& member : members)
            EXPECT_TRUE(fixtures::Exists("C:\\unzipped\\" + member)) << member;
    }
}

TEST(InstallMedia, PeFilesGiveTheVersionsTheyWereMadeWith)
{
    const auto rows = ManifestRows("pe");
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string version = FileOp::GetFileVersion(PathObject(CStdStr(MediaWindowsPath(row.path))));
        // A "-" in the manifest stands for a file without a version, for which GetFileVersion must
        // give an empty string.
        EXPECT_EQ(row.other == "-" ? std::string() : row.other, version);
    }
}

// Every language says every text that English says, with as many "%s" for
// its caller to fill (a missing one prints garbage, one too many reads past
// the arguments), and names its own folder of the driver tree.
TEST(InstallMedia, EveryLanguageHoldsEveryTextWithItsFormat)
{
    const std::string nls = "install\\config\\nls\\";
    const auto english = Texts(MediaWindowsPath(nls + "en.nls"));
    ASSERT_GT(english.size(), 20u);
    std::set<std::string> folders;
    // English runs through the loop too, so that its own texts meet the limit of one "%s" and its
    // folder counts as taken.
    for (const char* code : {"en", "de", "fr", "ar", "ja"}) {
        SCOPED_TRACE(code);
        const auto texts = Texts(MediaWindowsPath(nls + code + ".nls"));
        for (const auto& [key, text] : english) {
            const auto found = texts.find(key);
            ASSERT_NE(texts.end(), found) << key;
            EXPECT_EQ(CountOf(text, "%s"), CountOf(found->second, "%s")) << key;
            EXPECT_LE(CountOf(found->second, "%s"), 1u) << key;
        }
        // Each English key was found above, so equal sizes mean that the language has no
        // additional keys.
        EXPECT_EQ(english.size(), texts.size());
        const std::string folder = texts.at("Global.LANG");
        EXPECT_TRUE(folders.insert(folder).second) << folder << " named twice";
        for (const char* platform : {"WIN_2000", "win_2kxp", "WIN_NT.40"}) {
            struct stat info = {};
            // Asks the host's file system directly, so where that tells case apart the folder must
            // be spelled exactly as LANG gives it.
            EXPECT_EQ(0, ::stat(MediaPath(std::string("drivers/print/") + platform + "/" + folder).c_str(), &info))
                << platform << "\\" << folder;
        }
    }
}

// Each stream of each model in the hand-written driver list names an INF of
// the medium by file name and path, and that INF offers the driver name in a
// model section of its manufacturers, quoted as the driver factory looks it up.
TEST(InstallMedia, TheDriverListNamesTheInfFilesAndDriversOfTheMedium)
{
    // The list is followed by value: each value in [Manufacturer] names a section of models, and
    // each value there names the section that holds the model's streams.
    IniFile list;
    ASSERT_TRUE(list.Read(MediaWindowsPath("install\\config\\Drivers.ini")));
    const IniSection* makers = list.GetSection("Manufacturer");
    ASSERT_NE(nullptr, makers);
    size_t checked = 0;
    for (const auto& [makerKey, maker] : makers->GetValues()) {
        const IniSection* models = list.GetSection(maker);
        ASSERT_NE(nullptr, models) << maker;
        for (const auto& [modelKey, model] : models->GetValues()) {
            SCOPED_TRACE(model);
            const IniSection* section = list.GetSection(model);
            ASSERT_NE(nullptr, section);
            for (const auto& [key, value] : section->GetValues()) {
                const size_t at = key.find("InfPath.");
                if (at == std::string::npos)
                    continue;
                // For "AInfPath.WIN_2000" the match is at 1, so the stream is "A" and, 8
                // characters on, the platform is "WIN_2000". The partner keys are then
                // "AInf.WIN_2000" and "AName". A key that starts with "InfPath." gives an empty
                // stream.
                const std::string stream = key.substr(0, at);
                const std::string platform = key.substr(at + 8);
                CStdStr name;
                ASSERT_TRUE(section->GetValue(stream + "Inf." + platform, name)) << key;
                EXPECT_EQ(std::string(name), FileNameOf(value));
                CStdStr driver;
                ASSERT_TRUE(section->GetValue(stream + "Name", driver)) << key;
                IniFile inf;
                // The path is passed as the list holds it, without MediaWindowsPath, so the list
                // must name a path the installer can open as it stands.
                ASSERT_TRUE(inf.Read(value)) << value;
                bool offered = false;
                if (const IniSection* infMakers = inf.GetSection("Manufacturer"))
                    for (const auto& [infMaker, infModels] : infMakers->GetValues()) {
                        CStdStr install;
                        const IniSection* infSection = inf.GetSection(infModels);
                        // One section with the driver is enough, and once found it stays found. An
                        // entry with an empty install value does not count.
                        offered = offered
                               || (infSection && infSection->GetValue("\"" + driver + "\"", install)
                                   && !install.empty());
                    }
                EXPECT_TRUE(offered) << driver << " in " << value;
                ++checked;
            }
        }
    }
    // A list without any InfPath key would pass the loops above without a single check.
    EXPECT_GT(checked, 0u);
}

} // namespace
