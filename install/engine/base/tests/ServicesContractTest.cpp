// The base library's services as the install components, the uninstaller and
// the install log library call them: one row a service, each a call and what
// those callers rely on of its answer. Where the service's own description
// says otherwise than the callers' list, the service's own description holds
// and the row says so. The services still to come are listed as pending: a
// case fails once one of them is declared in the library while it is still
// pending, so whoever builds it gives it its row here.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "base/DebugLog.h"
#include "base/DriversIni.h"
#include "base/FileFind.h"
#include "base/FileOp.h"
#include "base/IniFile.h"
#include "base/IpcHandler.h"
#include "base/KeySecurity.h"
#include "base/Mutex.h"
#include "base/NlsFile.h"
#include "base/OSInfo.h"
#include "base/PathObject.h"
#include "base/Registry.h"
#include "base/RegistryValue.h"
#include "base/Resolver.h"
#include "base/Shortcut.h"
#include "base/SortedList.h"
#include "base/StdStr.h"
#include "base/StringTokenizer.h"
#include "base/SystemPath.h"
#include "base/SystemVariable.h"
#include "base/TextConversion.h"
#include "base/TextFile.h"
#include "base/Uncompress.h"
#include "base/UninstallLog.h"
#include "base/Zip.h"
#include "platform/win32/File.h"
#include "platform/win32/Locale.h"

namespace {

// A row holds a call to run later, so nothing happens until its own test runs. The result carries
// its own message, which lets one row check several answers.
struct ServiceCase {
    const char* service;
    std::function<::testing::AssertionResult()> call;
};

// Names the row by its service when GoogleTest prints the parameter.
std::ostream& operator<<(std::ostream& out, const ServiceCase& c) { return out << c.service; }

// Success when the values are equal, else both, named.
template <typename T>
::testing::AssertionResult Same(const T& expected, const T& actual, const char* what = "")
{
    // Both values must have the same type T, which is why the rows wrap literals as CStdStr("...")
    // or size_t(0).
    if (expected == actual)
        return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << what << (*what ? ": " : "") << "expected " << ::testing::PrintToString(expected) << ", got "
         << ::testing::PrintToString(actual);
    return ::testing::AssertionFailure() << text.str();
}

::testing::AssertionResult Holds(bool condition, const char* what)
{
    // The shift binds tighter than the conditional operator, so the text is attached to the
    // failure alone.
    return condition ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << what;
}

// The first failure of several results, or success.
::testing::AssertionResult All(std::initializer_list<::testing::AssertionResult> results)
{
    // The results are computed, from left to right, before this loop starts. A failed check
    // therefore does not stop the later expressions from running, and each must cope with the
    // failure of an earlier one.
    for (const ::testing::AssertionResult& result : results)
        if (!result)
            return result;
    return ::testing::AssertionSuccess();
}

// Gives the expected texts the same type as the lists the services fill, so that Same can compare
// them.
std::vector<CStdStr> Texts(std::initializer_list<const char*> texts)
{
    return std::vector<CStdStr>(texts.begin(), texts.end());
}

template <typename List>
std::vector<CStdStr> InOrder(const List& list)
{
    // Keeps the order of the list itself, so the rows check sorting as well as content.
    return std::vector<CStdStr>(list.begin(), list.end());
}

// One suite serves every group of rows below. Each INSTANTIATE_TEST_SUITE_P needs a prefix of its
// own.
class Services : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(Services, AnswerAsTheirCallersRelyOn)
{
    // EXPECT_TRUE prints the message carried by the failed result, so a row needs no checks of its
    // own inside the test.
    EXPECT_TRUE(GetParam().call());
}

// ---- strings and lists ---------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(StringsAndLists, Services, ::testing::Values(
    ServiceCase{"CStdStr::CompareNoCase", [] {
        // For unequal texts only the sign counts, so the row does not fix a number.
        return All({Same(0, CStdStr("Hallvik PS").CompareNoCase("hALLVIK ps")),
                    Holds(CStdStr("alpha").CompareNoCase("BETA") < 0, "alpha before BETA")});
    }},
    // The string class's own description governs: a search from the end.
    ServiceCase{"CStdStr::Find", [] {
        // The second argument is where the backward search begins. In "abcab", -1 starts at the
        // end and finds the match at 3, while 2 finds the last match at or before index 2, which
        // is 0. A forward search from 2 would have given 3.
        const CStdStr text("abcab");
        return All({Same(3, text.Find("ab", -1)), Same(0, text.Find("ab", 2)), Same(-1, CStdStr("ba").Find("ab"))});
    }},
    ServiceCase{"CStdStr::Left, Right, Mid", [] {
        // Positions count from 0: Mid(2, 3) takes the characters at 2, 3 and 4, "llv", and
        // MidToEnd(4) starts at the 'v'.
        const CStdStr text("Hallvik");
        return All({Same(CStdStr("Hall"), text.Left(4)), Same(CStdStr("vik"), text.Right(3)),
                    Same(CStdStr("llv"), text.Mid(2, 3)), Same(CStdStr("vik"), text.MidToEnd(4))});
    }},
    ServiceCase{"CStdStr::Replace", [] {
        CStdStr text("a.b.c");
        // Changes the text in place and returns the number of replacements, here one for each of
        // the two dots.
        const int count = text.Replace(".", "\\");
        return All({Same(2, count), Same(CStdStr("a\\b\\c"), text)});
    }},
    ServiceCase{"CStdStr::Format", [] {
        CStdStr text;
        // %03d pads with zeros to three digits, so 7 becomes 007.
        text.Format("%s %03d", "Port", 7);
        return Same(CStdStr("Port 007"), text);
    }},
    ServiceCase{"CStdStr::TrimLeft, TrimRight", [] {
        // Without an argument blanks and tabs are trimmed, and with one the characters of that set
        // in whatever order they stand: "name;;," loses all three.
        CStdStr blanks(" \t name \t"), set("name;;,");
        blanks.TrimLeft().TrimRight();
        set.TrimRight(";,");
        return All({Same(CStdStr("name"), blanks), Same(CStdStr("name"), set)});
    }},
    ServiceCase{"CStdStr::MakeLower, MakeUpper", [] {
        // Both change the string itself, so each gets a copy of its own.
        CStdStr lower("HlvLog"), upper("HlvLog");
        lower.MakeLower();
        upper.MakeUpper();
        return All({Same(CStdStr("hlvlog"), lower), Same(CStdStr("HLVLOG"), upper)});
    }},
    ServiceCase{"CStdStringList", [] {
        // Without CASE_SENSITIVE, "ALPHA" equals the "Alpha" already there and is refused, and the
        // first spelling stays.
        CStdStringList blind(CStdStringList::UNIQUE);
        const bool inserted = blind.Insert("beta") && blind.Insert("Alpha");
        const bool twice = blind.Insert("ALPHA");
        // Case now counts: "b" and "B" are both kept, and 'B' sorts first by its character code.
        CStdStringList exact(CStdStringList::UNIQUE | CStdStringList::CASE_SENSITIVE);
        exact.Insert("b");
        exact.Insert("B");
        return All({Holds(inserted && !twice, "an equal name is refused"),
                    Same(Texts({"Alpha", "beta"}), InOrder(blind)), Holds(blind.Contains("BETA"), "contains"),
                    Same(Texts({"B", "b"}), InOrder(exact))});
    }},
    ServiceCase{"SortedList::Remove", [] {
        // Without UNIQUE equal names are kept side by side, still compared without case. The list
        // is a, B, b, c before the removal.
        CStdStringList names(0);
        for (const char* name : {"b", "a", "B", "c"})
            names.Insert(name);
        // "B" went in before the equal "b", so it is the first equal one.
        const bool first = names.Remove("b");
        const bool absent = names.Remove("bb");
        return All({Holds(first && !absent, "an equal element goes, an absent one is no removal"),
                    Same(Texts({"a", "b", "c"}), InOrder(names), "only the first equal element")});
    }},
    ServiceCase{"SplitNameValue", [] {
        // The value keeps its second '=' because the split is at the first. Without a '=' the
        // whole text is the name and the value is empty.
        CStdStr name, value, bare, none;
        SplitNameValue("Port=LPT1:=x", name, value);
        SplitNameValue("Port", bare, none);
        return All({Same(CStdStr("Port"), name), Same(CStdStr("LPT1:=x"), value, "split at the first"),
                    Same(CStdStr("Port"), bare), Same(CStdStr(), none, "no value without one")});
    }},
    ServiceCase{"StringTokenizer", [] {
        // The comma inside the quotes does not divide, the two adjacent commas give an empty
        // token, and the blanks round "a" go on both sides.
        std::vector<CStdStr> quoted, escaped;
        StringTokenizer(" a , \"b,c\" ,, d", ',', StringTokenizer::QUOTES | StringTokenizer::SKIP_LEADING_BLANKS)
            .GetAllTokens(quoted);
        // The text is x\,y,z. The escaped comma belongs to the token and its backslash is dropped,
        // which leaves "x,y" and "z".
        StringTokenizer("x\\,y,z", ',', StringTokenizer::ESCAPES).GetAllTokens(escaped);
        std::vector<CStdStr> none;
        // An empty text gives no token at all, not one empty token.
        StringTokenizer("", ',', 0).GetAllTokens(none);
        return All({Same(Texts({"a", "b,c", "", "d"}), quoted), Same(Texts({"x,y", "z"}), escaped),
                    Same(size_t(0), none.size())});
    }},
    ServiceCase{"DuplicateString, ToWideString", [] {
        // A caller may read the first character without a check for null, since an empty text
        // still gives an array with its terminator.
        const auto empty = DuplicateString("");
        const auto copy = DuplicateString("Tools");
        // The literal is split before "e" because e is a hexadecimal digit and would otherwise be
        // read as part of \x9F.
        const auto wide = ToWideString("Gr\xC3\xBC\xC3\x9F" "e");
        return All({Holds(empty && empty[0] == 0, "an empty text is a terminator"),
                    Holds(copy && std::string(copy.get()) == "Tools", "a copy"),
                    Holds(wide && std::u16string(wide.get()) == u"Gr\u00fc\u00dfe", "UTF-16")});
    }}));

// ---- paths and files -----------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(PathsAndFiles, Services, ::testing::Values(
    ServiceCase{"PathObject", [] {
        // Forward slashes are accepted and turned into backslashes. GetDirectory gives no trailing
        // backslash, and GetParent drops the last directory and not just the file name:
        // C:\Tools\bin\a.exe has the parent C:\Tools.
        PathObject path("C:/Tools/bin/a.exe");
        PathObject folder("C:\\Tools\\");
        folder.AppendDirectory("lib");
        return All({Same(CStdStr("C:\\Tools\\bin"), path.GetDirectory()), Same(CStdStr("a.exe"), path.GetFileName()),
                    Same(CStdStr("C:\\Tools\\bin\\a.exe"), path.GetFullPath()),
                    Holds(!folder.HasFileName(), "a path ending in a backslash has no file name"),
                    Same(CStdStr("C:\\Tools\\lib"), folder.GetDirectory()),
                    Same(CStdStr("C:\\Tools"), path.GetParent().GetDirectory()),
                    Holds(!PathObject("a.exe").HasDirectory(), "a bare file name has no directory"),
                    Holds(PathObject("C:\\x\\y") == PathObject("C:/x/y"), "equal full paths")});
    }},
    ServiceCase{"SystemPath", [] {
        // The expected folders come from the system calls, so the row does not depend on where the
        // system is installed.
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, sizeof(system));
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, sizeof(windows));
        return All({Same(CStdStr(system), SystemPath(SystemPath::SYSTEM).GetDirectory(), "kind 15"),
                    Same(CStdStr(windows) + "\\Inf", SystemPath(SystemPath::INF).GetDirectory(), "kind 16")});
    }},
    ServiceCase{"FileOp::Exists, FileOp::DirectoryExists", [] {
        fixtures::Put("C:\\Data\\a.txt", "a");
        // With true the missing directory is made together with its missing parents; with false,
        // as in the last check, the call only asks. The trailing backslash makes the last part a
        // directory and not a file name.
        const bool made = FileOp::DirectoryExists(PathObject("C:\\Data\\New\\Deep\\"), true);
        return All({Holds(FileOp::Exists(PathObject("C:\\Data\\a.txt")), "an existing file"),
                    Holds(!FileOp::Exists(PathObject("C:\\Data\\b.txt")), "a missing file"),
                    Holds(made && fixtures::Exists("C:\\Data\\New\\Deep"), "made with its parents"),
                    Holds(!FileOp::DirectoryExists(PathObject("C:\\Data\\None\\"), false), "not made")});
    }},
    ServiceCase{"FileOp::Copy", [] {
        fixtures::Put("C:\\Data\\from.txt", "new");
        // Flags of 0 ask for a plain copy, and the destination does not exist beforehand.
        const bool copied = FileOp::Copy(PathObject("C:\\Data\\from.txt"), PathObject("C:\\Data\\to.txt"), 0);
        return All({Holds(copied, "copied"), Same(std::string("new"), fixtures::Slurp("C:\\Data\\to.txt"))});
    }},
    // The file operations' own description governs: a directory goes by
    // itself, once empty (a whole tree is WipeOutDirectory's).
    ServiceCase{"FileOp::Remove", [] {
        // The directory is made empty so that a plain Remove can take it. The trailing backslash
        // tells Remove that it is a directory.
        FileOp::DirectoryExists(PathObject("C:\\Data\\Empty\\"), true);
        fixtures::Put("C:\\Data\\b.txt", "b");
        const bool file = FileOp::Remove(PathObject("C:\\Data\\b.txt"), 0);
        const bool folder = FileOp::Remove(PathObject("C:\\Data\\Empty\\"), 0);
        return All({Holds(file && !fixtures::Exists("C:\\Data\\b.txt"), "a file"),
                    Holds(folder && !fixtures::Exists("C:\\Data\\Empty"), "an empty directory"),
                    Holds(!FileOp::Remove(PathObject(), 0), "an empty path")});
    }},
    // The file operations' own description governs: a version is newer than
    // none, not equal to it.
    ServiceCase{"FileOp::CompareFileVersions, FileOp::IsNewerTime", [] {
        fixtures::Put("C:\\Data\\a.dll", "a");
        fixtures::Put("C:\\Data\\b.dll", "b");
        // The second part decides, 1 against 0, although the third part of the older version is
        // larger. A comparison that began further right would give the wrong order.
        fixtures::PutVersion("C:\\Data\\a.dll", "2.1.0.0");
        fixtures::PutVersion("C:\\Data\\b.dll", "2.0.9.0");
        // The file none.dll is not created, so it has neither a version nor a time. A missing
        // version counts as the lowest, while an unreadable time gives 0.
        const PathObject a("C:\\Data\\a.dll"), b("C:\\Data\\b.dll"), none("C:\\Data\\none.dll");
        return All({Holds(FileOp::CompareFileVersions(a, b) > 0, "the first is newer"),
                    Holds(FileOp::CompareFileVersions(b, a) < 0, "the first is older"),
                    Same(1, FileOp::CompareFileVersions(a, none), "one without a version"),
                    Same(0, FileOp::CompareFileVersions(none, none), "neither with a version"),
                    Same(0, FileOp::IsNewerTime(a, none), "a time that cannot be read")});
    }},
    ServiceCase{"FileOp::RemoveZombieFiles, FileOp::IsScheduledForRemoval, restart flag", [] {
        // Read before the removal, because RemoveZombieFiles sets the restart flag when a zombie
        // is still held.
        const bool before = FileOp::IsRebootRequired();
        FileOp::RemoveZombieFiles(false);
        return All({Holds(!before, "the restart flag starts false"),
                    Holds(FileOp::GetZombieList().empty(), "the list is left empty"),
                    Holds(!FileOp::IsScheduledForRemoval(PathObject("C:\\Data\\a.txt")), "nothing scheduled")});
    }},
    ServiceCase{"Uncompress::IsCompressedName", [] {
        // The mark is the underscore at the end of the name, and nothing is opened: neither path
        // is created here.
        return All({Holds(Uncompress::IsCompressedName(PathObject("C:\\Media\\KQ.DL_")), "a name ending in _"),
                    Holds(!Uncompress::IsCompressedName(PathObject("C:\\Media\\KQ.DLL")), "any other")});
    }},
    ServiceCase{"FileFind", [] {
        fixtures::Put("C:\\Data\\Find\\a.txt", "a");
        fixtures::Put("C:\\Data\\Find\\b.txt", "b");
        fixtures::Put("C:\\Data\\Find\\c.ini", "c");
        CStdStringList names;
        // The constructor already looks for the first entry, so the loop tests HasEntry before it
        // first calls FindNext. The names go into a sorted list, which makes the order of the
        // enumeration irrelevant.
        for (FileFind find(PathObject("C:\\Data\\Find\\*.txt")); find.HasEntry(); find.FindNext())
            if (!find.IsDots() && !find.IsDirectory())
                names.Insert(find.GetFileName());
        return Same(Texts({"a.txt", "b.txt"}), InOrder(names));
    }},
    ServiceCase{"WipeOutDirectory", [] {
        fixtures::Put("C:\\Data\\Wipe\\sub\\a.txt", "a");
        // This call comes first, while the file still exists, so the refusal is due to the file
        // name in the path and not to a missing file.
        const bool refused = !WipeOutDirectory(PathObject("C:\\Data\\Wipe\\sub\\a.txt"));
        const bool wiped = WipeOutDirectory(PathObject("C:\\Data\\Wipe\\"));
        return All({Holds(refused, "a path with a file name is refused"),
                    Holds(wiped && !fixtures::Exists("C:\\Data\\Wipe"), "the folder and all in it")});
    }},
    ServiceCase{"RemoveEmptyDir, RemoveEmptyParentDirs", [] {
        FileOp::DirectoryExists(PathObject("C:\\Data\\Empty\\sub\\"), true);
        FileOp::DirectoryExists(PathObject("C:\\Data\\Up\\One\\Two\\"), true);
        // This file keeps C:\Data from being empty, which is what stops the walk upwards. Without
        // it the parent removal could take C:\Data too.
        fixtures::Put("C:\\Data\\keep.txt", "k");
        // With true the empty sub-directories are removed first, since a directory can go only
        // once it is empty.
        const bool removed = RemoveEmptyDir(PathObject("C:\\Data\\Empty\\"), true);
        RemoveEmptyParentDirs(PathObject("C:\\Data\\Up\\One\\Two\\"));
        return All({Holds(removed && !fixtures::Exists("C:\\Data\\Empty"), "with its empty sub-directories"),
                    Holds(!fixtures::Exists("C:\\Data\\Up"), "each parent left empty"),
                    Holds(fixtures::Exists("C:\\Data"), "up to the first that is not")});
    }},
    ServiceCase{"RemoveEmptyFolders", [] {
        FileOp::DirectoryExists(PathObject("C:\\Data\\Menu\\Tools\\"), true);
        fixtures::Put("C:\\Data\\other.txt", "k");
        // The path names a shortcut that was never created. Its file name is ignored and the work
        // starts at its folder.
        RemoveEmptyFolders(PathObject("C:\\Data\\Menu\\Tools\\Tool.lnk"));
        return All({Holds(!fixtures::Exists("C:\\Data\\Menu"), "the shortcut's folder and each empty one above"),
                    Holds(fixtures::Exists("C:\\Data"), "up to the first that is not empty")});
    }},
    ServiceCase{"RemoveLink", [] {
        fixtures::Put("C:\\Data\\Tool.lnk", "link");
        // An ordinary delete refuses a read-only file, so RemoveLink has to clear the attribute
        // first.
        SetFileAttributesA("C:\\Data\\Tool.lnk", FILE_ATTRIBUTE_READONLY);
        return Holds(RemoveLink(PathObject("C:\\Data\\Tool.lnk")) && !fixtures::Exists("C:\\Data\\Tool.lnk"),
                     "a read-only shortcut is removed");
    }},
    ServiceCase{"Shortcut::SetLinkLocation", [] {
        Shortcut link;
        // The name is given without an extension and .lnk is added. The comparison is in lower
        // case, so the row does not fix the case of the path.
        link.SetLinkLocation(PathObject("C:\\Menu\\Tools\\"), "Scheduler");
        return Same(CStdStr("c:\\menu\\tools\\scheduler.lnk"), link.m_linkFile.GetFullPath().MakeLower());
    }},
    ServiceCase{"TextFile", [] {
        CreateDirectoryA("C:\\Data", nullptr);
        TextFile out;
        // The chain stops at the first failure, and Close comes last so that the text is on disk
        // before the file is read back.
        const bool written = out.Open("C:\\Data\\t.txt", TextFile::MODE_WRITE, TextFile::ENCODING_ANSI)
                             && out.WriteString("one\ntwo\n") && out.Close();
        TextFile in;
        std::vector<CStdStr> lines;
        CStdStr line;
        if (in.Open("C:\\Data\\t.txt", TextFile::MODE_READ, TextFile::ENCODING_NONE))
            while (in.ReadString(line))
                lines.push_back(line);
        return All({Holds(written, "written"), Same(std::string("one\r\ntwo\r\n"), fixtures::Slurp("C:\\Data\\t.txt")),
                    Same(int(TextFile::ENCODING_ANSI), TextFile::DetectEncoding("C:\\Data\\t.txt")),
                    Same(Texts({"one", "two"}), lines)});
    }},
    ServiceCase{"ZipListFiles, ZipExtractFiles, ZipExtractAndListFiles", [] {
        // The media folder is a host path, while PathObject takes Windows paths, so it is
        // converted first.
        const PathObject archive(QvWindowsPath(std::string(QV_INSTALL_MEDIA_DIR) + "/install/bin/Tools.zip"));
        std::vector<CStdStr> listed, extracted;
        const bool list = ZipListFiles(archive, listed);
        const bool both = ZipExtractAndListFiles(archive, PathObject("C:\\Unzipped\\"), extracted);
        // The failing call is given the list filled above. The names are checked after it, so it
        // has to leave them there.
        const bool missing = !ZipListFiles(PathObject("C:\\Data\\none.zip"), listed);
        // Starts false for an empty list, so an archive that lists nothing cannot pass.
        bool backslashes = !listed.empty();
        for (const CStdStr& name : listed)
            backslashes = backslashes && name.find('/') == CStdStr::npos;
        // Extracted names are relative to the destination: the first one, appended to
        // C:\Unzipped\, must exist.
        return All({Holds(list && both && missing, "listed, extracted, a missing archive refused"),
                    Holds(backslashes, "member paths with backslashes"),
                    Holds(!extracted.empty() && fixtures::Exists("C:\\Unzipped\\" + extracted.front()),
                          "each member below the destination")});
    }}));

// ---- INI-syntax files, the uninstall log, the driver list -------------------------

INSTANTIATE_TEST_SUITE_P(FilesOfRecords, Services, ::testing::Values(
    ServiceCase{"IniFile, IniSection", [] {
        fixtures::Put("C:\\Data\\a.ini", "[One]\nb=2\na=1\n[two]\nk=v\n");
        IniFile file(false);
        const bool read = file.Read("C:\\Data\\a.ini");
        // Stays in use after section Three is added below, so adding a section must not move the
        // existing ones.
        IniSection* one = file.GetSection("ONE");
        CStdStr value;
        // The section may be missing when the read failed. The later checks run even then, which
        // is why the key list below is guarded as well.
        if (one)
            one->SetValue("c", "3");
        // A section that does not exist is made and appended, so Three comes last.
        file.SetValue("Three", "x", "y");
        std::vector<CStdStr> sections;
        for (const auto& section : file.GetSections())
            sections.push_back(section->GetName());
        // Keys and sections keep the order of the file and their own spelling, though they are
        // looked up without regard to case. New keys go to the end: b, a, c.
        return All({Holds(read && one, "read, sections found ignoring case"),
                    Same(Texts({"b", "a", "c"}), one ? one->GetKeys() : std::vector<CStdStr>{}),
                    Same(CStdStr("v"), file.GetValue("Two", "K")), Same(CStdStr(), file.GetValue("Two", "none")),
                    Same(Texts({"One", "two", "Three"}), sections),
                    Holds(!IniFile(false).Read("C:\\Data\\none.ini"), "a file that cannot be read")});
    }},
    ServiceCase{"IniFile automatic keys", [] {
        fixtures::Put("C:\\Data\\auto.inf", "[Files]\na.dll\nb.dll\nkey=value\n");
        // With true a line without '=' is kept as a value under a numbered key, KEY#001 and
        // KEY#002 here, while a line with '=' keeps its own key.
        IniFile file(true);
        file.Read("C:\\Data\\auto.inf");
        return All({Same(CStdStr("a.dll"), file.GetValue("Files", "KEY#001")),
                    Same(CStdStr("b.dll"), file.GetValue("Files", "KEY#002")),
                    Same(CStdStr("value"), file.GetValue("Files", "key"))});
    }},
    ServiceCase{"QuickReadIniString", [] {
        fixtures::Put("C:\\Data\\q.ini", "[S]\nk=v\n");
        CStdStr value;
        // The return value says whether the key was found, so a caller need not guess from the
        // text. A missing key and a missing file both give false.
        const bool found = QuickReadIniString("C:\\Data\\q.ini", "S", "k", value);
        CStdStr missing;
        return All({Holds(found, "found"), Same(CStdStr("v"), value),
                    Holds(!QuickReadIniString("C:\\Data\\q.ini", "S", "none", missing), "a missing key"),
                    Holds(!QuickReadIniString("C:\\Data\\none.ini", "S", "k", missing), "a missing file")});
    }},
    ServiceCase{"UninstallLog::AddItem", [] {
        UninstallLog log(UninstallLog::MODE_EMPTY);
        // The edition becomes part of the section names, as in "Tools_Files,Hallvik_HostCD", so it
        // is set before the first item.
        log.SetEdition("Hallvik_HostCD");
        const bool added = log.AddItem(UninstallLog::ITEM_FILE, "Tools", "C:\\a.exe")
                           && log.AddItem(UninstallLog::ITEM_DIRECTORY, "Tools", "C:\\Tools")
                           && log.AddItem(UninstallLog::ITEM_PROPERTY, "Tools", "Flag");
        // The kind is checked before anything is recorded: 9 lies just above the highest kind, 8.
        const bool refused = !log.AddItem(9, "Tools", "x");
        // A file and a directory share the _Files section and are told apart by the stored value,
        // 1 for a file and 2 for a directory.
        return All({Holds(added && refused, "kinds 0 to 8, a kind above 8 refused"),
                    Same(CStdStr("1"), log.GetValue("Tools_Files,Hallvik_HostCD", "C:\\a.exe")),
                    Same(CStdStr("2"), log.GetValue("Tools_Files,Hallvik_HostCD", "C:\\Tools")),
                    Holds(log.GetSection("Tools_Special,Hallvik_HostCD") != nullptr, "kind 7 in _Special")});
    }},
    ServiceCase{"UninstallLog::AddComponent, GetChildren, IsComponentInstalled, CountReferences", [] {
        UninstallLog log(UninstallLog::MODE_EMPTY);
        log.SetEdition("OEM_HostCD");
        // The component comes first and its parent second. Naming the same one twice is refused,
        // as the tree would then loop.
        const bool self = !log.AddComponent("Tools", "Tools", false);
        log.AddComponent("Tools", "Install", false);
        // Scheduler hangs below Tools and Tools below Install, so it is found through two steps,
        // while the children of Install list only Tools.
        log.AddComponent("Scheduler", "Tools", false);
        log.AddItem(UninstallLog::ITEM_FILE, "Scheduler", "C:\\s.exe");
        // The same file is recorded for two components, which gives the count of 2. A caller can
        // tell from this that another component still needs it.
        log.AddItem(UninstallLog::ITEM_FILE, "Tools", "C:\\s.exe");
        std::vector<CStdStr> top;
        log.GetChildren("Install", top, false);
        return All({Holds(self, "a component is not its own parent"), Same(Texts({"Tools"}), top),
                    Holds(log.IsComponentInstalled("Scheduler", true), "reachable from Install"),
                    Holds(!log.IsComponentInstalled("Fonts", true), "not reachable"),
                    Holds(log.HasInstalledComponents(), "the Install list is not empty"),
                    Same(2, log.CountReferences(UninstallLog::ITEM_FILE, "C:\\s.exe"))});
    }},
    ServiceCase{"UninstallLog::GetProperty, SetProperty, IsEditionIndependent, IsInstalledByOtherEdition", [] {
        UninstallLog log(UninstallLog::MODE_EMPTY);
        log.SetEdition("OEM_HostCD");
        log.SetProperty("Tools", "BaseDir", "C:\\Tools");
        // The third argument marks the component as independent of the edition.
        log.AddComponent("Fonts", "Install", true);
        // From here on questions are asked as another edition: the property set above is no longer
        // visible, but the shared component is.
        log.SetEdition("Vannic_HostCD");
        return All({Same(CStdStr(), log.GetProperty("Tools", "BaseDir"), "another edition's property"),
                    Holds(log.IsEditionIndependent("Fonts"), "a shared component"),
                    Holds(log.IsInstalledByOtherEdition("Fonts"), "installed by another edition")});
    }},
    ServiceCase{"UninstallLog::Save, Load, SaveTo", [] {
        UninstallLog written(UninstallLog::MODE_EMPTY);
        written.AddComponent("Tools", "Install", false);
        const bool saved = written.Save();
        // MODE_LOAD reads the saved log in the constructor. This must happen before the next
        // object deletes the file, and the object keeps what it read.
        UninstallLog read(UninstallLog::MODE_LOAD);
        UninstallLog gone(UninstallLog::MODE_EMPTY);
        // Saving a log with this mark removes the file instead of writing it, also when the file
        // was written by another object.
        gone.SetDeleteOnSave(true);
        gone.Save();
        PathObject log = SystemPath(SystemPath::SYSTEM);
        log.SetFileName("HlvFiles.ulf");
        return All({Holds(saved && read.IsComponentInstalled("Tools", false), "read back at the next load"),
                    Holds(!FileOp::Exists(log), "a marked log is deleted by saving")});
    }},
    ServiceCase{"DriversIni", [] {
        // Each section leads to the next: the manufacturer's value names the section of its
        // models, and a model's value names the section of its drivers. The Streams entry PS is
        // the prefix of the keys PSName and PSInf.
        fixtures::Put("C:\\Media\\Drivers.ini",
                      "[Manufacturer]\nm1=Hallvik\n[Hallvik]\nm1=Hallvik PS 1\n[Hallvik PS 1]\nStreams=PS\n"
                      "DefaultDriver=PS\nPSName=Hallvik PS\nPSInf=hlvps.inf\n[Scanners]\ns=Hallvik Scan\n");
        // The driver list is static and shared by the whole process. It is reset before use and
        // again at the end, so no other row sees these entries.
        DriversIni::Reset();
        const bool read = DriversIni::Initialize("C:\\Media\\Drivers.ini");
        std::vector<CStdStr> makers, models, streams;
        DriversIni::GetManufacturers(makers);
        DriversIni::ListModels(models, "hallvik");
        DriversIni::GetSupportedStreams("Hallvik PS 1", streams, OSInfo(OSInfo::WINXP));
        CStdStr driver;
        // An empty stream stands for the default one: DefaultDriver is PS, so the name comes from
        // PSName.
        const bool named = DriversIni::GetDriverName("Hallvik PS 1", "", driver);
        const bool known = DriversIni::IsKnownDriver("Hallvik PS");
        const bool scanner = DriversIni::IsScanner("Hallvik Scan");
        DriversIni::Reset();
        return All({Holds(read, "read"), Same(Texts({"Hallvik"}), makers), Same(Texts({"Hallvik PS 1"}), models),
                    Same(Texts({"PS"}), streams), Holds(named, "the default stream's driver"),
                    Same(CStdStr("Hallvik PS"), driver), Holds(known && scanner, "known driver, scanner")});
    }}));

// ---- platform, registry, locks and channel, logs and texts ------------------------

// A key's sub-keys as the enumeration hands them over.
class SubKeys : public RegistryEnumerator
{
public:
    // The registry and the key handed over are not needed, since the names alone are collected.
    void SetRegistry(Registry*) override {}
    void SetKey(const CStdStr&, const CStdStr&) override {}
    bool OnSubKey(const CStdStr& name) override
    {
        names.push_back(name);
        return true;
    }
    std::vector<CStdStr> names;
};

// A server that keeps the kinds it was sent.
class KindsServer : public IpcHandler
{
public:
    // Closes while kinds still exists and virtual calls still reach this class's Handle. In the
    // base destructor neither would hold.
    ~KindsServer() override { Close(); }
    std::vector<int> kinds;

protected:
    // This server only receives, so it refuses to fill a slot.
    bool Write(ChannelMessage&, int, const char*, int) override { return false; }
    bool Handle(const ChannelMessage& message) override
    {
        // Keeps the kinds in the order of arrival, which the row compares with the order of
        // sending.
        kinds.push_back(message.kind);
        return true;
    }
};

class KindsClient : public IpcHandler
{
protected:
    bool Write(ChannelMessage& slot, int kind, const char* text, int value) override
    {
        slot.kind = kind;
        // A null text is sent as an empty one. snprintf cuts a long text to the slot's size and
        // always ends it with a zero.
        std::snprintf(slot.text, sizeof(slot.text), "%s", text ? text : "");
        slot.value = value;
        return true;
    }
    // The client only sends, so no message counts as handled here.
    bool Handle(const ChannelMessage&) override { return false; }
};

INSTANTIATE_TEST_SUITE_P(SystemAndTexts, Services, ::testing::Values(
    ServiceCase{"OSInfo", [] {
        // The names run from the most particular to the wider groups: XP itself first, then the
        // names it shares with NT and with 2000.
        std::vector<CStdStr> xp, me;
        OSInfo(OSInfo::WINXP).GetPlatformNames(xp);
        OSInfo(OSInfo::WINME).GetPlatformNames(me);
        return All({Same(Texts({"XP", "NT_XP", "2K_XP"}), xp), Same(Texts({"ME", "9X"}), me),
                    Holds(OSInfo(OSInfo::WINNT4).IsNT() && !OSInfo(OSInfo::WINNT4).IsWin2000OrXP(), "NT 4"),
                    Same(4, OSInfo(OSInfo::WINNT4).GetPlatform()), Holds(OSInfo(OSInfo::WIN98SE).IsWin9x(), "98 SE")});
    }},
    ServiceCase{"Registry", [] {
        Registry registry;
        RegistryValue text, binary, read;
        text.kind = RegistryValue::KindString;
        text.text = "C:\\Tools";
        binary.kind = RegistryValue::KindBinary;
        // Three digits make two bytes: 0A, then 1 filled up to 10.
        binary.text = "0A1";
        const bool made = registry.CreateKey("HKLM", "Software\\Hallvik\\Test\\A", false)
                          && registry.CreateKey("HKLM", "Software\\Hallvik\\Test\\B", false);
        const bool written = registry.WriteValue("HKLM", "Software\\Hallvik\\Test", "Dir", text)
                             && registry.WriteValue("HKLM", "Software\\Hallvik\\Test", "Bin", binary);
        BYTE bytes[4] = {};
        // Goes in as the room in the buffer, 4, and comes back as the bytes stored, 2. If the key
        // cannot be opened it stays 4 and the comparison below fails.
        DWORD size = sizeof(bytes);
        // Reads the value through the system call and not through Registry, so the row sees the
        // bytes as stored and not a conversion back.
        HKEY key = registry.openKey("HKLM", "Software\\Hallvik\\Test", KEY_READ);
        if (key) {
            RegQueryValueExA(key, "Bin", nullptr, nullptr, bytes, &size);
            RegCloseKey(key);
        }
        SubKeys keys;
        // Comes before the tree is deleted. Walking from the last index down gives B before A, and
        // lets a handler delete the key it is given without shifting those still to come.
        registry.Enumerate("HKLM", "Software\\Hallvik\\Test", keys);
        registry.DeleteKeyTree("HKLM", "Software\\Hallvik\\Test");
        return All({Holds(made && written, "made and written"),
                    Same(std::vector<BYTE>{0x0A, 0x10}, std::vector<BYTE>(bytes, bytes + size),
                         "hexadecimal pairs, a 0 after an odd count"),
                    Same(Texts({"B", "A"}), keys.names, "from the last index down"),
                    Holds(!registry.KeyExists("HKLM", "Software\\Hallvik\\Test"), "the tree deleted")});
    }},
    ServiceCase{"Registry::ReadStringValue, ValueExists, DeleteEmptyKey", [] {
        Registry registry;
        RegistryValue number;
        number.kind = RegistryValue::KindDword;
        number.number = 7;
        registry.CreateKey("HKCU", "Software\\Hallvik\\Empty\\Deep", false);
        registry.WriteValue("HKCU", "Software\\Hallvik\\Empty\\Deep", "n", number);
        const bool exists = registry.ValueExists("HKCU", "Software\\Hallvik\\Empty\\Deep", "n");
        const CStdStr missing = registry.ReadStringValue("HKCU", "Software\\Hallvik\\Empty\\Deep", "none");
        RegistryValue read;
        // The value is read before it is deleted below, so the answers are collected first and
        // judged at the end.
        const bool readBack = registry.ReadValue("HKCU", "Software\\Hallvik\\Empty\\Deep", "n", read);
        // The value has to go first, since a key that holds one is not empty. With true the
        // deletion then climbs from Deep to Empty.
        registry.DeleteValue("HKCU", "Software\\Hallvik\\Empty\\Deep", "n");
        registry.DeleteEmptyKey("HKCU", "Software\\Hallvik\\Empty\\Deep", true);
        return All({Holds(exists && readBack && read.kind == RegistryValue::KindDword && read.number == 7,
                          "a number read back"),
                    Same(CStdStr(), missing), Holds(!registry.KeyExists("HKCU", "Software\\Hallvik\\Empty"),
                                                    "each emptied parent deleted")});
    }},
    ServiceCase{"KeySecurity::ApplyToKey", [] {
        Registry registry;
        registry.CreateKey("HKLM", "Software\\Hallvik\\Secured", false);
        KeySecurity security;
        // The result is a number and not a yes or no: 0 when the key cannot be opened, 2 when the
        // security was applied. A test for non-zero alone would hide which success it was.
        return All({Same(0, security.ApplyToKey(nullptr, HKEY_LOCAL_MACHINE, "Software\\Hallvik\\None", false),
                         "a key that cannot be opened"),
                    Same(2, security.ApplyToKey(nullptr, HKEY_LOCAL_MACHINE, "Software\\Hallvik\\Secured", true),
                         "done")});
    }},
    // The debug log's own description governs: the line feed goes, the
    // carriage return before it stays.
    ServiceCase{"SystemErrorToText", [] {
        const CStdStr text = SystemErrorToText(ERROR_FILE_NOT_FOUND);
        return All({Holds(!text.empty() && text.back() == '\r', "the text without its line feed"),
                    Same(CStdStr(), SystemErrorToText(0xDEAD), "a code without a text")});
    }},
    ServiceCase{"Mutex", [] {
        Mutex first("HlvContractMutex");
        // Made while the first object still exists, so the system already knows the name and
        // Existed is true.
        Mutex second("HlvContractMutex");
        // A wait of 0 does not block: it takes a free mutex or fails at once.
        const bool taken = first.Wait(0);
        first.Release();
        return All({Holds(!first.Existed() && second.Existed(), "whether it was there"),
                    Holds(taken, "obtained"), Holds(second.Wait(0) && second.Release(), "obtained after release")});
    }},
    ServiceCase{"IpcHandler", [] {
        KindsServer server;
        KindsClient client;
        // The server opens first, since the client needs a channel to connect to.
        const bool open = server.Open(false) && client.Open(true);
        const bool sent = open && client.Send(ChannelStep, "", 1) && client.Send(ChannelStatus, "Copying", 0);
        KindsServer second;
        // Tried while the first server is still open, as a closed one would no longer stand in its
        // way.
        const bool refused = !second.Open(false);
        client.Close();
        server.Close();
        // The kinds are compared after both ends are closed. The values 1 and 2 are those of
        // ChannelStep and ChannelStatus, in the order sent.
        return All({Holds(sent, "sent and handled"), Same(std::vector<int>{1, 2}, server.kinds),
                    Holds(refused, "a second server of the session fails")});
    }},
    ServiceCase{"DebugLog", [] {
        CreateDirectoryA("C:\\Data", nullptr);
        DebugLog& log = GetDebugLog();
        log.SetFileName("C:\\Data\\debug.log");
        // std::endl also flushes, which lets the file be read below while the log still has it
        // open.
        log << "Services: a line" << std::endl;
        const std::string text = fixtures::Slurp("C:\\Data\\debug.log");
        const CStdStr year = DebugLog::FormatTime("%Y");
        // The log is shared by the whole process, so its name is taken back once the text has been
        // read.
        log.SetFileName("");
        // Either line ending is accepted, because the row is about the line being complete and not
        // about its form.
        return All({Holds(text.find("Services: a line\n") != std::string::npos || text.find("Services: a line\r\n")
                                                                                    != std::string::npos,
                          "a line ended and flushed"),
                    Same(size_t(4), year.size(), "a strftime pattern")});
    }},
    ServiceCase{"NlsFile::InitializeFromFiles, NlsFile::Lookup, Resolver::ResolveText", [] {
        // The title holds a reference and a written \n. Looking it up replaces the first with
        // "Teil" and turns the second into a line feed: "Einrichtung Teil", then "zwei".
        fixtures::Put("C:\\Media\\nls\\de.nls", "[Setup]\nTitle=Einrichtung %Setup.Part%\\nzwei\nPart=Teil\n"
                                                "[Global]\nName=Hallvik\n");
        PathObject directory;
        directory.SetDirectory("C:\\Media\\nls");
        const bool loaded = NlsFile::InitializeFromFiles(directory, "de");
        const CStdStr resolved = Resolver::ResolveText("%Name%: %Setup.Part%");
        // A missing text comes back as its key between # signs, so a caller always has something
        // to show and the gap is visible.
        const CStdStr missing = NlsFile::Lookup("Setup.None");
        return All({Holds(loaded, "loaded"), Same(CStdStr("Einrichtung Teil\nzwei"), NlsFile::Lookup("Setup.Title")),
                    Same(CStdStr("Hallvik"), NlsFile::Lookup("Name"), "section Global without a dot"),
                    Same(CStdStr("#Setup.None#"), missing), Same(CStdStr("Hallvik: Teil"), resolved),
                    Same(CStdStr("de"), GetNlsLanguage(), "the language of the loaded texts")});
    }},
    // The texts' own description governs: HEX_LANG is the user's language
    // identifier after "0x", not the loaded texts' language.
    ServiceCase{"ExpandSystemVariables, HEX_LANG", [] {
        char hex[16];
        // The expected text is built from the same system call, so the row holds for any user
        // language. %x writes no leading zeros: identifier 1033 gives 0x409.
        std::snprintf(hex, sizeof(hex), "0x%x", (unsigned)GetUserDefaultLangID());
        // Only the variable is replaced. The rest of the text, with its backslash, passes through
        // unchanged.
        return Same(CStdStr("lang ") + hex + " at C:\\", ExpandSystemVariables("lang $HEX_LANG$ at C:\\"));
    }}));

// ---- services still to come ---------------------------------------------------------

// The later installer issues give these their rows; each pattern finds the
// declaration in the library's headers. A pending service that is declared
// fails the case below until its row is here and it is off this list.
struct PendingService {
    // The name is used only in the failure message, and the pattern alone decides.
    const char* service;
    const char* declaration;
};

// A function must be followed by a parenthesis, so StartProgram does not match
// StartProgramAndWait. The class patterns also match a forward declaration. The raw strings let
// the backslashes reach the regular expression as written.
const PendingService kPending[] = {
    {"launch_helper", R"(\blaunch_helper\s*\()"},
    {"StartProgram", R"(\bStartProgram\s*\()"},
    {"StartProgramAndWait", R"(\bStartProgramAndWait\s*\()"},
    {"LaunchDLLFunction", R"(\bLaunchDLLFunction\s*\()"},
    {"ServiceControl", R"(\bclass\s+ServiceControl\b)"},
    {"SpoolerControl", R"(\bclass\s+SpoolerControl\b)"},
    {"NetComputer", R"(\bclass\s+NetComputer\b)"},
    {"PrinterOp::MakeUniqueName", R"(\bMakeUniqueName\s*\()"},
    {"PrinterOp::ValidateShareName", R"(\bValidateShareName\s*\()"},
    {"PrinterOp::SetPrinterPort", R"(\bSetPrinterPort\s*\()"},
    {"EnumLocalPrinterNames", R"(\bEnumLocalPrinterNames\s*\()"},
};

// Joins the texts of the headers that lie directly in the library's source folder. The result has
// no file boundaries, as the search needs only to know whether a declaration occurs.
std::string Headers()
{
    std::string text;
    const std::string folder = QV_INSTALLBASE_SOURCE_DIR;
    DIR* dir = opendir(folder.c_str());
    // An empty text is not reported here. The caller notices it because a known class is then
    // missing.
    if (!dir)
        return text;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The length is tested first so that size() - 2 cannot wrap round on a shorter name.
        if (name.size() > 2 && name.compare(name.size() - 2, 2, ".h") == 0) {
            std::ifstream in(folder + "/" + name);
            std::stringstream content;
            content << in.rdbuf();
            text += content.str();
        }
    }
    closedir(dir);
    return text;
}

TEST(ServicesPending, NoneIsDeclaredWithoutItsRow)
{
    const std::string headers = Headers();
    // Without this check an unread folder would pass, since no pattern is found in an empty text.
    ASSERT_NE(std::string::npos, headers.find("class UninstallLog")) << "the library's headers were not read";
    // EXPECT and not ASSERT, so one run names each service that has been declared.
    for (const PendingService& pending : kPending)
        EXPECT_FALSE(std::regex_search(headers, std::regex(pending.declaration)))
            << pending.service << " is in the library now: give it its row above and take it off the pending list";
}

} // namespace
