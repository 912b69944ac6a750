// Shortcuts of an installed product: a link written by Shortcut::CreateLink
// and read back by the shell's own reader, and the removal of links and of
// the folders they leave empty, which never takes the desktop or the
// programs folders themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileFixtures.h"
#include "base/FileOp.h"
#include "base/Shortcut.h"
#include "base/SystemPath.h"
#include "platform/shell/Com.h"
#include "platform/shell/Shell.h"
#include "platform/win32/CodePage.h"

using fixtures::Exists;
using fixtures::Put;

namespace {

// Defaults double as the failure result: if the link can't be opened, the strings stay empty and
// the icon number stays -1, so a test comparing against real values fails.
struct LinkRead {
    std::string target, arguments, directory, comment, icon;
    int iconNumber = -1;
};

// Reads through the shell's own COM object and not through Shortcut, so an error in writing can't
// be hidden by a matching error in reading. COM must already be initialised on this thread, which
// the ShellFolders fixture does.
LinkRead ReadLink(const std::string& path)
{
    LinkRead read;
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (LPVOID*)&link)))
        return read;
    // IPersistFile::Load takes only a wide path. One WCHAR per byte plus one for the terminator is
    // enough, because no ANSI character becomes more UTF-16 units than it has bytes; the length of
    // -1 makes the conversion include the terminator.
    std::vector<WCHAR> wide(path.size() + 1);
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), (int)wide.size());
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file)) && SUCCEEDED(file->Load(wide.data(), STGM_READ))) {
        char text[MAX_PATH] = {};
        link->GetPath(text, MAX_PATH, NULL, SLGP_UNCPRIORITY);
        read.target = text;
        link->GetArguments(text, MAX_PATH);
        read.arguments = text;
        link->GetWorkingDirectory(text, MAX_PATH);
        read.directory = text;
        link->GetDescription(text, MAX_PATH);
        read.comment = text;
        link->GetIconLocation(text, MAX_PATH, &read.iconNumber);
        read.icon = text;
    }
    // Stays null when QueryInterface failed, but is set when only Load failed, so it is released
    // outside the success branch.
    if (file)
        file->Release();
    link->Release();
    return read;
}

class ShellFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SUCCEEDED also accepts S_FALSE, meaning COM was already initialised here; that result
        // too has to be balanced by the CoUninitialize in TearDown.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)));
        for (bool allUsers : {false, true})
            for (int kind : {SystemPath::DESKTOP, SystemPath::PROGRAMS_MENU}) {
                const SystemPath folder(kind, allUsers);
                ASSERT_TRUE(folder.HasDirectory()) << kind;
                // MakePath creates the directory part only. The trailing x stands in the file
                // name's place and is not created, so the folder starts without an extra entry.
                FileOp::MakePath(PathObject(folder.GetDirectory() + "\\x"));
            }
        m_programs = SystemPath(SystemPath::PROGRAMS_MENU).GetDirectory();
    }
    void TearDown() override { CoUninitialize(); }

    // Takes the whole text as the directory, so the last component is not treated as a file name.
    PathObject Folder(const std::string& text) const
    {
        PathObject path;
        path.SetDirectory(text);
        return path;
    }

    std::string m_programs;
};

TEST_F(ShellFolders, CreatedLinkReadsBack)
{
    Shortcut shortcut;
    shortcut.SetLinkLocation(Folder(m_programs + "\\Hallvik"), "Quorvane");
    shortcut.m_target = PathObject(CStdStr("C:\\Program Files\\Hallvik\\QuorvaneUtil.exe"));
    shortcut.m_arguments = "/settings \"all users\"";
    shortcut.m_comment = "Quorvane settings";
    shortcut.m_iconFile = PathObject(CStdStr("C:\\Program Files\\Hallvik\\Quorvane.ico"));
    shortcut.m_iconNumber = 2;

    // Discards notices already pending, so the count below covers CreateLink alone.
    QvTakeShellChangeNotices();
    ASSERT_TRUE(shortcut.CreateLink());

    const std::vector<TShellChangeNotice> notices = QvTakeShellChangeNotices();
    // Fatal on purpose, since the next lines index the first element.
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(SHCNE_UPDATEDIR, notices[0].eventId);
    // The notice names the folder that holds the link, not the link file.
    EXPECT_EQ(m_programs + "\\Hallvik", notices[0].item1);
    const std::string linkPath = m_programs + "\\Hallvik\\Quorvane.LNK";
    EXPECT_EQ(linkPath, shortcut.m_linkFile.GetFullPath());
    const LinkRead read = ReadLink(linkPath);
    EXPECT_EQ("C:\\Program Files\\Hallvik\\QuorvaneUtil.exe", read.target);
    EXPECT_EQ("/settings \"all users\"", read.arguments);
    // Never set above: CreateLink derives the working directory from the target's folder, without
    // a trailing backslash.
    EXPECT_EQ("C:\\Program Files\\Hallvik", read.directory);
    EXPECT_EQ("Quorvane settings", read.comment);
    EXPECT_EQ("C:\\Program Files\\Hallvik\\Quorvane.ico", read.icon);
    EXPECT_EQ(2, read.iconNumber);
}

TEST_F(ShellFolders, TargetAtADriveRootWorksInTheRoot)
{
    Shortcut shortcut;
    shortcut.SetLinkLocation(Folder(m_programs), "Root");
    shortcut.m_target = PathObject(CStdStr("C:\\setup.exe"));
    ASSERT_TRUE(shortcut.CreateLink());
    // Here the backslash must stay, because "C:" alone means the current directory on that drive,
    // not its root.
    EXPECT_EQ("C:\\", ReadLink(m_programs + "\\Root.LNK").directory);
}

struct RootCase {
    int kind;
    bool allUsers;
};

class ShellRootsStay : public ShellFolders, public ::testing::WithParamInterface<RootCase> {};

TEST_P(ShellRootsStay, RemoveLinkRefusesThem)
{
    const SystemPath folder(GetParam().kind, GetParam().allUsers);
    // Gives the folder some content whose survival shows that nothing was deleted before the
    // refusal.
    Put(folder.GetDirectory() + "\\keep.LNK", "k");
    EXPECT_FALSE(RemoveLink(folder));
    // The same folder as a plain path with no file name, so the refusal can't depend on being
    // handed a SystemPath.
    EXPECT_FALSE(RemoveLink(PathObject(folder.GetDirectory() + "\\")));
    EXPECT_TRUE(Exists(folder.GetDirectory() + "\\keep.LNK"));
}

INSTANTIATE_TEST_SUITE_P(Folders, ShellRootsStay, ::testing::Values(
    RootCase{SystemPath::DESKTOP, false}, RootCase{SystemPath::DESKTOP, true},
    RootCase{SystemPath::PROGRAMS_MENU, false}, RootCase{SystemPath::PROGRAMS_MENU, true}));

TEST_F(ShellFolders, RemoveLinkDeletesAReadOnlyLink)
{
    Put(m_programs + "\\old.LNK", "l");
    // DeleteFile fails on a read-only file, so RemoveLink has to deal with the attribute first.
    ASSERT_TRUE(SetFileAttributesA((m_programs + "\\old.LNK").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(RemoveLink(PathObject(CStdStr(m_programs + "\\old.LNK"))));
    EXPECT_FALSE(Exists(m_programs + "\\old.LNK"));
}

TEST_F(ShellFolders, EmptyParentsGoUpToTheProgramsFolder)
{
    ASSERT_TRUE(FileOp::MakePath(PathObject(CStdStr(m_programs + "\\Hallvik\\Quorvane\\Tools\\x"))));
    Put(m_programs + "\\Other.LNK", "o");

    // Tools is itself empty and goes first, then Quorvane, then Hallvik; checking Hallvik alone
    // therefore covers all three.
    RemoveEmptyParentDirs(Folder(m_programs + "\\Hallvik\\Quorvane\\Tools"));

    EXPECT_FALSE(Exists(m_programs + "\\Hallvik"));
    EXPECT_TRUE(Exists(m_programs + "\\Other.LNK"));
    // Emptied of its last entry, the programs folder itself still stays.
    ASSERT_TRUE(FileOp::MakePath(PathObject(CStdStr(m_programs + "\\Hallvik\\x"))));
    DeleteFileA((m_programs + "\\Other.LNK").c_str());
    RemoveEmptyParentDirs(Folder(m_programs + "\\Hallvik"));
    EXPECT_FALSE(Exists(m_programs + "\\Hallvik"));
    EXPECT_TRUE(Exists(m_programs));
}

TEST_F(ShellFolders, EmptyParentsStopAtAFolderThatHoldsSomething)
{
    ASSERT_TRUE(FileOp::MakePath(PathObject(CStdStr(m_programs + "\\Hallvik\\Quorvane\\x"))));
    // Removing Quorvane leaves Hallvik with this file, so the climb has to end one level up, well
    // before the programs folder.
    Put(m_programs + "\\Hallvik\\readme.txt", "r");

    RemoveEmptyParentDirs(Folder(m_programs + "\\Hallvik\\Quorvane"));

    EXPECT_FALSE(Exists(m_programs + "\\Hallvik\\Quorvane"));
    EXPECT_TRUE(Exists(m_programs + "\\Hallvik\\readme.txt"));
}

} // namespace
