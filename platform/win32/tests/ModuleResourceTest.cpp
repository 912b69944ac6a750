#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/ui/WinVer.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"

namespace {

// A loaded module's resources come from the text beside its file, not the program's.
TEST(ModuleResources, ComeFromTheFileBesideTheModule)
{
    HMODULE module = LoadLibraryA("QvTestModule.DLL");
    ASSERT_NE(nullptr, module);
    EXPECT_EQ("", QvModuleResourceError(module));
    char text[32];
    EXPECT_EQ(13, LoadStringA(module, 22, text, sizeof text));
    EXPECT_STREQ("Module's quit", text);
    EXPECT_EQ(0, LoadStringA(NULL, 22, text, sizeof text)) << "the program has no resource file";
    HWND parent = CreateWindowExA(0, "EDIT", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    HWND page = CreateDialogParamA(module, MAKEINTRESOURCE(316), parent, NULL, 0);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(parent, GetParent(page));
    EXPECT_EQ(MAKELONG(IDOK, DC_HASDEFID), SendMessageA(page, DM_GETDEFID, 0, 0));
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(page));
    FreeLibrary(module);
}

// Texts outside ASCII and outside the BMP, for the W forms against the A ones.
const char kWide[] = "Dr\xC3\xBC" "cker \xF0\x9F\x96\xA8";   // "Drücker" and U+1F5A8 (a surrogate pair)

// A resource-only module of the machine folder: an empty file, its resource
// text and the data files beside it.
class ResourceModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A folder named outside ASCII and the BMP, for the W forms' paths.
        m_folder = m_machine.Dir() + "/" + kWide;
        std::filesystem::create_directory(m_folder);
        std::ofstream(m_folder + "/QvRes.so").flush();
        Write("table.bin", std::string("\x01\x00\xFF\x7F", 4));
        Write("empty.bin", "");
        Write("forms.bin", "A4 Letter");
        Write("QvRes.rc.txt", std::string("STRING 5 \"") + kWide + "\"\n"
                              "RCDATA 7 \"table.bin\"\n"
                              "RCDATA Settings \"empty.bin\"\n"
                              "RCDATA \"Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x96\xA8\" \"forms.bin\"\n"
                              "RESOURCE 300 1 \"forms.bin\"\n"
                              "RESOURCE 1000 2 \"table.bin\"\n"
                              "RESOURCE 5000 3 \"forms.bin\"\n" + VersionText());
        m_path = QvWindowsPath(m_folder + "/QvRes.dll");
        m_module = LoadLibraryExA(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, m_module);
        ASSERT_EQ("", QvModuleResourceError(m_module));
    }
    void TearDown() override { FreeLibrary(m_module); }

    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_folder + "/" + name, std::ios::binary) << bytes;
    }

    static std::string VersionText()
    {
        return std::string("VERSIONINFO 1\n"
                           "FILEVERSION 1,2,3,4\n"
                           "PRODUCTVERSION 5 6 7 8\n"
                           "FILEFLAGSMASK 0x3F\n"
                           "FILEFLAGS 0x2\n"
                           "FILEOS 0x40004\n"
                           "FILETYPE 3\n"
                           "FILESUBTYPE 1\n"
                           "BLOCK \"040904B0\"\n"
                           "VALUE \"CompanyName\" \"Maltro\"\n"
                           "VALUE \"FileDescription\" \"") + kWide + "\"\n"
               "VALUE \"Comments\" \"\"\n"
               "BLOCK \"040704B0\"\n"
               "VALUE \"FileVersion\" \"1.2.3.4\"\n"
               "TRANSLATION 0x409 1200\n"
               "TRANSLATION 0x407 1252\n"
               "END\n";
    }

    // The same block for the independent encoder.
    static std::string VersionJson()
    {
        return std::string("{\"file\": [1, 2, 3, 4], \"product\": [5, 6, 7, 8], \"mask\": 63, \"flags\": 2, "
                           "\"os\": 262148, \"type\": 3, \"subtype\": 1, \"tables\": [[\"040904B0\", "
                           "[[\"CompanyName\", \"Maltro\"], [\"FileDescription\", \"") + kWide + "\"], "
               "[\"Comments\", \"\"]]], [\"040704B0\", [[\"FileVersion\", \"1.2.3.4\"]]]], "
               "\"translations\": [[1033, 1200], [1031, 1252]]}";
    }

    std::string Bytes(HRSRC resource)
    {
        HGLOBAL loaded = LoadResource(m_module, resource);
        EXPECT_NE(nullptr, loaded);
        auto* data = static_cast<const char*>(LockResource(loaded));
        return std::string(data, SizeofResource(m_module, resource));
    }

    MachineFolder m_machine;
    std::string m_folder;
    std::string m_path;
    HMODULE m_module = nullptr;
};

// Each kind of raw resource, by number and by name, in both forms.
TEST_F(ResourceModule, EachRawResourceKindIsReadBack)
{
    const struct {
        LPCSTR type;
        LPCSTR name;
        LPCWSTR wideType;
        LPCWSTR wideName;
        std::string bytes;
    } cases[] = {
        {RT_RCDATA, MAKEINTRESOURCEA(7), MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(7), std::string("\x01\x00\xFF\x7F", 4)},
        {RT_RCDATA, "#7", MAKEINTRESOURCEW(10), u"#7", std::string("\x01\x00\xFF\x7F", 4)},
        {RT_RCDATA, "settings", MAKEINTRESOURCEW(10), u"SETTINGS", ""},
        {RT_RCDATA, "gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x96\xA8", MAKEINTRESOURCEW(10), u"GR\u00FC\u00DFE \U0001F5A8",
         "A4 Letter"},
        {MAKEINTRESOURCEA(300), MAKEINTRESOURCEA(1), MAKEINTRESOURCEW(300), MAKEINTRESOURCEW(1), "A4 Letter"},
        {MAKEINTRESOURCEA(1000), MAKEINTRESOURCEA(2), MAKEINTRESOURCEW(1000), MAKEINTRESOURCEW(2),
         std::string("\x01\x00\xFF\x7F", 4)},
        {"#5000", "#3", u"#5000", u"#3", "A4 Letter"},
    };
    for (const auto& c : cases) {
        HRSRC narrow = FindResourceA(m_module, c.name, c.type);
        ASSERT_NE(nullptr, narrow) << GetLastError();
        EXPECT_EQ(c.bytes, Bytes(narrow));
        EXPECT_EQ(narrow, FindResourceW(m_module, c.wideName, c.wideType));
        EXPECT_EQ(narrow, FindResourceExA(m_module, c.type, c.name, 0x0407)) << "any language finds it";
        EXPECT_EQ(narrow, FindResourceExW(m_module, c.wideType, c.wideName, 0));
    }
}

// What a caller is told for a resource that is not there.
// String 5 lies in block 1 of sixteen, with the gaps around it of length 0.
TEST_F(ResourceModule, TheStringTableComesInBlocksOfSixteen)
{
    HRSRC block = FindResourceA(m_module, MAKEINTRESOURCEA(1), RT_STRING);
    ASSERT_NE(nullptr, block);
    std::string expected(10, '\0');
    const std::u16string units = QvUtf16(kWide);
    expected += std::string("\x0A\x00", 2);
    for (char16_t unit : units) {
        expected.push_back(char(unit & 0xFF));
        expected.push_back(char(unit >> 8));
    }
    expected += std::string(20, '\0');
    EXPECT_EQ(expected, Bytes(block));
    EXPECT_EQ(nullptr, FindResourceA(m_module, MAKEINTRESOURCEA(2), RT_STRING));
    EXPECT_EQ((DWORD)ERROR_RESOURCE_NAME_NOT_FOUND, GetLastError());
}

TEST_F(ResourceModule, AMissingResourceSaysWhatIsMissing)
{
    const struct {
        HMODULE module;
        LPCSTR type;
        LPCSTR name;
        DWORD error;
    } cases[] = {
        {m_module, RT_RCDATA, MAKEINTRESOURCEA(8), ERROR_RESOURCE_NAME_NOT_FOUND},
        {m_module, MAKEINTRESOURCEA(301), MAKEINTRESOURCEA(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {m_module, "CUSTOM", MAKEINTRESOURCEA(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {m_module, RT_DIALOG, MAKEINTRESOURCEA(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {nullptr, RT_RCDATA, MAKEINTRESOURCEA(7), ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(nullptr, FindResourceA(c.module, c.name, c.type));
        EXPECT_EQ(c.error, GetLastError());
    }
    EXPECT_EQ(nullptr, LoadResource(m_module, reinterpret_cast<HRSRC>(&m_folder)));
    EXPECT_EQ(0u, SizeofResource(m_module, nullptr));
}

// The version block's image is byte for byte what an encoder written from
// the documented layout makes of the same block.
TEST_F(ResourceModule, TheVersionBlockIsTheImageTheLayoutGives)
{
    const std::string json = m_machine.Dir() + "/block.json";
    std::ofstream(json) << VersionJson();
    FILE* encoder = ::popen(("/usr/bin/python3 " QV_VERSION_ENCODER " " + json).c_str(), "r");
    ASSERT_NE(nullptr, encoder);
    std::string hex;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, encoder)) > 0;)
        hex.append(chunk, n);
    ASSERT_EQ(0, ::pclose(encoder));
    std::string expected;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        expected += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    ASSERT_FALSE(expected.empty());

    HRSRC block = FindResourceA(m_module, MAKEINTRESOURCEA(1), RT_VERSION);
    ASSERT_NE(nullptr, block) << GetLastError();
    EXPECT_EQ(expected, Bytes(block));
    // The resource's own bytes serve VerQueryValueA too, which leaves them as they are.
    LPVOID text = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(LockResource(LoadResource(m_module, block)), "\\StringFileInfo\\040904B0\\FileDescription",
                               &text, &length));
    EXPECT_STREQ(kWide, static_cast<const char*>(text));
    EXPECT_EQ(expected, Bytes(block));

    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeA(m_path.c_str(), &handle);
    EXPECT_EQ(0u, handle);
    ASSERT_EQ(size, expected.size());
    EXPECT_EQ(size, GetFileVersionInfoSizeW(QvUtf16(m_path).c_str(), nullptr));
    std::vector<char> info(size, '\x55');
    EXPECT_FALSE(GetFileVersionInfoA(m_path.c_str(), 0, size - 1, info.data()));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    ASSERT_TRUE(GetFileVersionInfoA(m_path.c_str(), 0, size, info.data()));
    EXPECT_EQ(expected, std::string(info.data(), expected.size()));
}

// The version block read back through both forms of VerQueryValue.
TEST_F(ResourceModule, VersionValuesAreFoundByTheirPaths)
{
    const DWORD size = GetFileVersionInfoSizeW(QvUtf16(m_path).c_str(), nullptr);
    ASSERT_NE(0u, size);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(QvUtf16(m_path).c_str(), 0, size, info.data()));

    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &value, &length));
    ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), length);
    auto* fixed = static_cast<VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ((DWORD)VS_FFI_SIGNATURE, fixed->dwSignature);
    EXPECT_EQ(0x00010002u, fixed->dwFileVersionMS);
    EXPECT_EQ(0x00030004u, fixed->dwFileVersionLS);
    EXPECT_EQ(0x00070008u, fixed->dwProductVersionLS);
    EXPECT_EQ((DWORD)VFT_DRV, fixed->dwFileType);
    EXPECT_EQ((DWORD)VFT2_DRV_PRINTER, fixed->dwFileSubtype);

    ASSERT_TRUE(VerQueryValueW(info.data(), u"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(8u, length);
    EXPECT_EQ(0x04B00409u, static_cast<DWORD*>(value)[0]);
    EXPECT_EQ(0x04E40407u, static_cast<DWORD*>(value)[1]);

    const struct {
        const char* path;
        std::string text;
    } strings[] = {
        {"\\StringFileInfo\\040904B0\\CompanyName", "Maltro"},
        {"\\stringfileinfo\\040904b0\\FileDescription", kWide},
        {"\\StringFileInfo\\040904B0\\Comments", ""},
        {"\\StringFileInfo\\040704B0\\FileVersion", "1.2.3.4"},
    };
    for (const auto& c : strings) {
        ASSERT_TRUE(VerQueryValueA(info.data(), c.path, &value, &length)) << c.path;
        EXPECT_EQ(c.text, static_cast<const char*>(value)) << c.path;
        EXPECT_EQ(c.text.size() + 1, length) << "bytes with the terminator";
        ASSERT_TRUE(VerQueryValueW(info.data(), QvUtf16(c.path).c_str(), &value, &length)) << c.path;
        const std::u16string wide = QvUtf16(c.text);
        EXPECT_EQ(wide, static_cast<const char16_t*>(value)) << c.path;
        EXPECT_EQ(wide.size() + 1, length) << "characters with the terminator";
    }
    for (const char* missing : {"\\StringFileInfo\\040904B0\\ProductName", "\\StringFileInfo\\041104B0",
                                "\\VarFileInfo\\Nothing"}) {
        EXPECT_FALSE(VerQueryValueA(info.data(), missing, &value, &length)) << missing;
        EXPECT_EQ((DWORD)ERROR_RESOURCE_TYPE_NOT_FOUND, GetLastError());
    }
}

// What is kept of a module's resources goes with its last FreeLibrary: the
// next load reads the file as it is then.
TEST(ModuleResourceFiles, AModuleLoadedAgainIsReadAfresh)
{
    MachineFolder machine;
    std::ofstream(machine.Dir() + "/Again.so").flush();
    const std::string path = QvWindowsPath(machine.Dir() + "/Again.dll");
    for (const char* text : {"first", "second"}) {
        std::ofstream(machine.Dir() + "/Again.rc.txt", std::ios::trunc) << "STRING 1 \"" << text << "\"\n";
        HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module);
        // A second load of the same module keeps what the first one read.
        HMODULE again = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        char buffer[16] = "";
        EXPECT_GT(LoadStringA(module, 1, buffer, sizeof buffer), 0);
        EXPECT_STREQ(text, buffer);
        FreeLibrary(again);
        FreeLibrary(module);
    }
}

TEST(ModuleVersion, AFileWithoutABlockOrNoFileHasNoVersion)
{
    MachineFolder machine;
    std::ofstream(machine.Dir() + "/Plain.so").flush();
    std::ofstream(machine.Dir() + "/Plain.rc.txt") << "STRING 1 \"x\"\n";
    const std::string plain = QvWindowsPath(machine.Dir() + "/Plain.dll");
    EXPECT_EQ(0u, GetFileVersionInfoSizeA(plain.c_str(), nullptr));
    EXPECT_EQ((DWORD)ERROR_RESOURCE_TYPE_NOT_FOUND, GetLastError());
    EXPECT_EQ(0u, GetFileVersionInfoSizeA("C:\\Windows\\QvNothing.dll", nullptr));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
}

// LoadStringW against LoadStringA: the same text, counted in UTF-16 units,
// cut to the buffer.
TEST_F(ResourceModule, LoadStringWGivesTheATextInUtf16)
{
    const std::u16string whole = QvUtf16(kWide);
    ASSERT_EQ(10u, whole.size()) << "seven letters, a space and a surrogate pair";
    char narrow[64];
    EXPECT_EQ((int)std::strlen(kWide), LoadStringA(m_module, 5, narrow, sizeof narrow));
    EXPECT_STREQ(kWide, narrow);
    const struct {
        int size;
        int copied;
    } cases[] = {{64, 10}, {11, 10}, {10, 9}, {4, 3}, {1, 0}};
    for (const auto& c : cases) {
        char16_t buffer[72];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(c.copied, LoadStringW(m_module, 5, reinterpret_cast<LPWSTR>(buffer), c.size)) << c.size;
        EXPECT_EQ(whole.substr(0, c.copied), std::u16string(buffer)) << c.size;
        EXPECT_EQ(u'#', buffer[c.size]) << "nothing past the buffer";
    }
    char16_t buffer[8];
    EXPECT_EQ(0, LoadStringW(m_module, 6, reinterpret_cast<LPWSTR>(buffer), 8));
    EXPECT_EQ((DWORD)ERROR_RESOURCE_NAME_NOT_FOUND, GetLastError());
    EXPECT_EQ(u'\0', buffer[0]);
}

// A data file outside the module's folder, or one too large, is no resource.
TEST(ModuleResourceFiles, DataFilesStayInTheModulesFolder)
{
    MachineFolder machine;
    const std::string folder = machine.Dir() + "/m";
    std::filesystem::create_directory(folder);
    std::ofstream(machine.Dir() + "/secret.bin") << "secret";
    std::filesystem::create_symlink(machine.Dir() + "/secret.bin", folder + "/link.bin");
    std::filesystem::resize_file((std::ofstream(folder + "/huge.bin").close(), folder + "/huge.bin"), (16 << 20) + 1);
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"RCDATA 1 \"../secret.bin\"", "not a plain name"},
        {"RCDATA 1 \"C:\\\\secret.bin\"", "not a plain name"},
        {"RESOURCE 300 1 \"..\"", "not a plain name"},
        {"RCDATA 1 \"link.bin\"", "cannot read data file 'link.bin'"},
        {"RCDATA 1 \"huge.bin\"", "no plain file of at most 16 MiB"},
        {"RCDATA 1 \"missing.bin\"", "cannot read data file 'missing.bin'"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case its own module, as a module's resources are read once.
        const std::string stem = "M" + std::to_string(n++);
        std::ofstream(folder + "/" + stem + ".so").flush();
        std::ofstream(folder + "/" + stem + ".rc.txt") << c.text << "\n";
        HMODULE module = LoadLibraryExA(QvWindowsPath(folder + "/" + stem + ".dll").c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module);
        EXPECT_NE(std::string::npos, QvModuleResourceError(module).find(c.error))
            << c.text << ": " << QvModuleResourceError(module);
        EXPECT_EQ(nullptr, FindResourceA(module, MAKEINTRESOURCEA(1), RT_RCDATA));
        FreeLibrary(module);
    }
}

} // namespace
