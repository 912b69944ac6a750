// The binary PPDs of Debian's real PPDs: each is written at the first load,
// used by the next and read back as the parse it was made of, and one of
// them reads the same to a walker written from the file's layout alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BpdDump.h"
#include "PpdSample.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"
#include "ui/BinaryPpd.h"

namespace {

// It holds only blocks that PpdCreate returned. A parse from PPDOBJ_Create is released with
// PPDOBJ_Delete, so it must not be put into a TPpd.
struct TPpdDeleter {
    void operator()(PPDOBJ* ppd) const { PpdDelete(ppd); }
};
using TPpd = std::unique_ptr<PPDOBJ, TPpdDeleter>;

// A path that cannot be examined gives 0, so a comparison with 0 also checks that the file is
// there.
ino_t Inode(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The sampled PPD copied into this case's machine, as a driver's data file.
std::string Install(const TSamplePpd& sample)
{
    // Only the file name is kept, so samples of the same name from different folders land in one
    // place; overwriting lets the later copy succeed.
    const std::string name = std::filesystem::path(sample.path).filename().string();
    const std::string windowsPath = "C:\\Drivers\\W32X86\\3\\" + name;
    const std::string host = QvHostPath(windowsPath.c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::filesystem::copy_file(sample.path, host, std::filesystem::copy_options::overwrite_existing);
    return windowsPath;
}

std::string BpdHostPath(const std::string& windowsPath)
{
    WCHAR name[260];
    return GenerateBpdFilename(name, QvUtf16(windowsPath.c_str()).c_str()) ? QvHostPath(QvUtf8(name).c_str())
                                                                             : std::string();
}

std::vector<std::string> ParsedFeatures(const std::string& windowsPath)
{
    PPDOBJ* parsed = PPDOBJ_Create(QvUtf16(windowsPath.c_str()).c_str());
    if (!parsed)
        return {"no parse"};
    // A loaded PPD has its groups in the packed order, so the parse is sorted the same way before
    // its lines can be compared with FeatureLines of a loaded one.
    PpdSortUiGroups(parsed);
    std::vector<std::string> lines = FeatureLines(parsed, false);
    PPDOBJ_Delete(parsed);
    return lines;
}

class BinaryPpdReal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MachineFolder::SetOwnEnvironment("Windows NT x86");
        if (SamplePpds().empty())
            GTEST_SKIP() << "no sample of Debian's PPDs (openprinting-ppds missing)";
    }
};

TEST_F(BinaryPpdReal, EverySampledPpdIsWrittenUsedAndReadBackAsItsParse)
{
    for (const TSamplePpd& sample : SamplePpds()) {
        const std::string path = Install(sample);
        TPpd written(PpdCreate(QvUtf16(path.c_str()).c_str()));
        ASSERT_TRUE(written) << sample.uri;
        // Taken between the two loads: the same inode after the second shows that it used the file
        // and did not write a new one.
        const ino_t file = Inode(BpdHostPath(path));
        EXPECT_NE(0u, file) << sample.uri;
        TPpd used(PpdCreate(QvUtf16(path.c_str()).c_str()));
        ASSERT_TRUE(used) << sample.uri;
        EXPECT_EQ(file, Inode(BpdHostPath(path))) << sample.uri;
        EXPECT_EQ(LoadedPpdLines(written.get()), LoadedPpdLines(used.get())) << sample.uri;
        EXPECT_EQ(ParsedFeatures(path), FeatureLines(used.get(), true)) << sample.uri;
    }
}

TEST_F(BinaryPpdReal, AnIndependentWalkerReadsTheSameBinaryPpd)
{
    // SetUp skips the case when the sample is empty, so front() has an element here.
    const std::string path = Install(SamplePpds().front());
    TPpd ppd(PpdCreate(QvUtf16(path.c_str()).c_str()));
    ASSERT_TRUE(ppd);
    std::string walked;
    const std::string command = "/usr/bin/python3 " QV_BPD_WALKER " '" + BpdHostPath(path) + "'";
    FILE* walker = ::popen(command.c_str(), "r");
    ASSERT_NE(nullptr, walker);
    char buffer[4096];
    // Read to the end before pclose, since a walker with more output than the pipe holds would
    // otherwise not finish writing.
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), walker)) > 0;)
        walked.append(buffer, n);
    ASSERT_EQ(0, ::pclose(walker)) << walked;
    std::string loaded;
    // The walker ends each line with a newline, the last one too, so the expected text is built
    // the same way.
    for (const std::string& line : LoadedPpdLines(ppd.get()))
        loaded += line + "\n";
    EXPECT_EQ(loaded, walked);
    // Equal texts prove little for a PPD with hardly any features, so the sample itself must have
    // at least four document features.
    EXPECT_GT(ppd->documentFeatures, 3) << "a sampled PPD with few features walks little of the layout";
}

} // namespace
