// Compressed source files made by mscompress, with the stored name's last
// character in the header as COMPRESS.EXE -r writes it: expanded under that
// name into the destination, byte for byte what msexpand gives, unless the
// destination is newer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FileFixtures.h"
#include "base/Uncompress.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"

using fixtures::Exists;
using fixtures::Put;
using fixtures::Slurp;

namespace {

// Offset of the stored name's missing character in the SZDD header.
constexpr long kMissingCharAt = 9;

// Gives the same 20000 bytes at each call, so a test can call it again for the expected content.
// The remainder keeps the values from 0 to 250, and i / 13 slowly shifts the pattern: i = 13 gives
// 91 + 1 = 92, i = 36 gives 252 + 2 = 254, stored as 3.
std::string SampleBytes()
{
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += (char)((i * 7 + i / 13) % 251);
    return bytes;
}

// Compresses the plain file beside the compressed name's place and stores
// the missing character; the expected output is msexpand's.
std::string MakeCompressed(const std::string& windowsFolder, const std::string& plain)
{
    const std::string folder = QvHostPath(windowsFolder.c_str());
    Put(windowsFolder + "\\DRIVER.DLL", plain);
    // mscompress appends its underscore to the whole name, so the result is renamed to the form
    // where the underscore replaces the last character. The plain file is removed, so a test
    // cannot pick it up in place of the compressed one.
    const std::string command = "cd '" + folder + "' && mscompress DRIVER.DLL && mv DRIVER.DLL_ DRIVER.DL_"
                              + " && rm DRIVER.DLL";
    // An empty string is the failure result. It cannot be mistaken for a good expansion, because
    // the sample is not empty.
    if (std::system(command.c_str()) != 0)
        return std::string();
    // Opened for update without truncation: one header byte changes and the compressed data behind
    // it stays as written.
    FILE* file = std::fopen((folder + "/DRIVER.DL_").c_str(), "r+b");
    if (!file)
        return std::string();
    std::fseek(file, kMissingCharAt, SEEK_SET);
    std::fputc('L', file);
    std::fclose(file);
    FILE* expand = ::popen(("msexpand < '" + folder + "/DRIVER.DL_'").c_str(), "r");
    std::string expanded;
    char chunk[4096];
    // Ends at the first read that gives no bytes. Appending by count keeps zero bytes, such as the
    // sample's first one.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, expand)) > 0;)
        expanded.append(chunk, n);
    ::pclose(expand);
    return expanded;
}

// Sets the directory alone; UncompressFile puts the file name from the header into the same
// object.
PathObject Folder(const std::string& text)
{
    PathObject path;
    path.SetDirectory(text);
    return path;
}

std::string TempFolder()
{
    char buffer[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, buffer);
    std::string folder = buffer;
    // GetTempPathA ends the path with a backslash, cut here because the callers append their own.
    // The cut needs a non-empty path, so the call above must have succeeded.
    folder.pop_back();
    return folder;
}

TEST(Uncompress, ExpandsUnderTheStoredNameAsMsexpandDoes)
{
    const std::string expected = MakeCompressed("C:\\media", SampleBytes());
    // Checks the fixture itself first: if the sample did not survive both tools, the comparisons
    // below would say nothing about UncompressFile.
    ASSERT_EQ(SampleBytes(), expected);
    PathObject destination = Folder("C:\\dst");
    ::mkdir(QvHostPath("C:\\dst").c_str(), 0777);
    CStdStr installed;

    EXPECT_TRUE(Uncompress::UncompressFile(PathObject(CStdStr("C:\\media\\DRIVER.DL_")), destination, installed,
                                           true));

    EXPECT_EQ("C:\\dst\\DRIVER.DLL", installed);
    EXPECT_EQ("DRIVER.DLL", destination.GetFileName());
    EXPECT_EQ(expected, Slurp("C:\\dst\\DRIVER.DLL"));
    EXPECT_FALSE(Exists(TempFolder() + "\\DRIVER.DLL"));
}

TEST(Uncompress, LeavesANewerDestinationAndStillSucceeds)
{
    MakeCompressed("C:\\media", SampleBytes());
    Put("C:\\dst\\DRIVER.DLL", "installed before");
    fixtures::PutVersion("C:\\dst\\DRIVER.DLL", "2.0.0.1");
    PathObject destination = Folder("C:\\dst");
    CStdStr installed;

    EXPECT_TRUE(Uncompress::UncompressFile(PathObject(CStdStr("C:\\media\\DRIVER.DL_")), destination, installed,
                                           true));

    // True with an empty installed path means that nothing was put in place, so a caller has to
    // look at both.
    EXPECT_EQ("", installed);
    EXPECT_EQ("installed before", Slurp("C:\\dst\\DRIVER.DLL"));
    EXPECT_FALSE(Exists(TempFolder() + "\\DRIVER.DLL"));
    // Without the version check the expanded file goes over it.
    EXPECT_TRUE(Uncompress::UncompressFile(PathObject(CStdStr("C:\\media\\DRIVER.DL_")), destination, installed,
                                           false));
    EXPECT_EQ(SampleBytes(), Slurp("C:\\dst\\DRIVER.DLL"));
}

TEST(Uncompress, OpensASourcePathOf130Characters)
{
    std::string folder = "C:\\media";
    // The 11 is the length of the backslash and DRIVER.DL_. Starting from 8 characters, 16 rounds
    // of 7 give 120, and the cut to 119 leaves a last folder named deepe.
    while (folder.size() < 130 - 11)
        folder += "\\deeper";
    folder.resize(130 - 11);
    // Matters only for other lengths, where the cut could fall just behind a backslash and the
    // join below would double it.
    if (folder.back() == '\\')
        folder.back() = 'x';
    ASSERT_EQ(130u, (folder + "\\DRIVER.DL_").size());
    ASSERT_EQ(0, std::system(("mkdir -p '" + QvHostPath(folder.c_str()) + "'").c_str()));
    MakeCompressed(folder, SampleBytes());
    PathObject destination = Folder("C:\\dst");
    ::mkdir(QvHostPath("C:\\dst").c_str(), 0777);
    CStdStr installed;

    EXPECT_TRUE(Uncompress::UncompressFile(PathObject(CStdStr(folder + "\\DRIVER.DL_")), destination, installed,
                                           true));
    EXPECT_EQ(SampleBytes(), Slurp("C:\\dst\\DRIVER.DLL"));
}

// A folder that already bears the temporary file's name keeps the file from being created, so the
// expansion fails before anything reaches the destination.
TEST(Uncompress, FailsWhereTheTemporaryTargetCannotBeMade)
{
    MakeCompressed("C:\\media", SampleBytes());
    ::mkdir(QvHostPath((TempFolder() + "\\DRIVER.DLL").c_str()).c_str(), 0777);
    PathObject destination = Folder("C:\\dst");
    ::mkdir(QvHostPath("C:\\dst").c_str(), 0777);
    CStdStr installed;

    EXPECT_FALSE(Uncompress::UncompressFile(PathObject(CStdStr("C:\\media\\DRIVER.DL_")), destination, installed,
                                            true));
    EXPECT_FALSE(Exists("C:\\dst\\DRIVER.DLL"));
}

TEST(Uncompress, DamagedSourceFailsAndLeavesNoTemporaryFile)
{
    fixtures::CaseLog log;
    MakeCompressed("C:\\media", SampleBytes());
    std::string bytes = Slurp("C:\\media\\DRIVER.DL_");
    // Half the file still holds the whole header, so the stored name can be read and the failure
    // comes from the data that ends too early.
    bytes.resize(bytes.size() / 2);
    Put("C:\\media\\DRIVER.DL_", bytes);
    PathObject destination = Folder("C:\\dst");
    ::mkdir(QvHostPath("C:\\dst").c_str(), 0777);
    CStdStr installed;

    EXPECT_FALSE(Uncompress::UncompressFile(PathObject(CStdStr("C:\\media\\DRIVER.DL_")), destination, installed,
                                            true));

    EXPECT_FALSE(Exists(TempFolder() + "\\DRIVER.DLL"));
    EXPECT_FALSE(Exists("C:\\dst\\DRIVER.DLL"));
    EXPECT_NE(std::string::npos,
              log.Text().find("Uncompress::UncompressFile: could not uncompress file C:\\media\\DRIVER.DL_."));
}

struct NameCase {
    const char* path;
    bool compressed;
};

class CompressedNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(CompressedNames, EndInAnUnderscore)
{
    EXPECT_EQ(GetParam().compressed, Uncompress::IsCompressedName(PathObject(CStdStr(GetParam().path))));
}

// At least one character must stand before the underscore, so A_ counts and a lone underscore does
// not. Only the file name is looked at: the underscore of a folder does not count.
INSTANTIATE_TEST_SUITE_P(Cases, CompressedNames, ::testing::Values(
    NameCase{"C:\\media\\DRIVER.DL_", true},
    NameCase{"C:\\media\\A_", true},
    NameCase{"C:\\media\\_", false},
    NameCase{"C:\\media\\DRIVER.DLL", false},
    NameCase{"C:\\media_\\", false}));

} // namespace
