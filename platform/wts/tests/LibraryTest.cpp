// The three libraries as the bindings load them: each exports its product's
// functions under its prefix and no other product's, and the machine can lack
// a whole library or single functions of it, so every branch of the session
// interface chooser can run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WtsLibrary.h"
#include "platform/win32/LastError.h"

namespace {

// The names are written out with their prefix, because they go to GetProcAddress as they stand and
// not through the helper that adds it.
struct ExportCase {
    WtsProduct product;
    std::vector<const char*> present;
    // Names that must not be found: other products' functions, functions this product does not
    // offer, and for Microsoft also the unprefixed name of the shared implementation, which has to
    // stay hidden inside the library.
    std::vector<const char*> absent;
};

class LibraryExports : public ::testing::TestWithParam<ExportCase> {};

// Looks up each name in the loaded module itself. A missing one must also set
// ERROR_PROC_NOT_FOUND, which is how a caller tells a missing function from other failures.
TEST_P(LibraryExports, AreThoseOfItsProduct)
{
    WtsLibrary library(GetParam().product);
    ASSERT_NE(nullptr, library.Module());
    for (const char* name : GetParam().present)
        EXPECT_NE(nullptr, GetProcAddress(library.Module(), name)) << name;
    for (const char* name : GetParam().absent) {
        EXPECT_EQ(nullptr, GetProcAddress(library.Module(), name)) << name;
        EXPECT_EQ((DWORD)ERROR_PROC_NOT_FOUND, GetLastError());
    }
}

// The rows mirror the three builds: ShadowSession is expected only from the Citrix library, and
// the VMware one has just the channel functions, FreeMemory and the session query, so CloseServer
// and EnumerateSessions are missing there.
INSTANTIATE_TEST_SUITE_P(Products, LibraryExports, ::testing::Values(
    ExportCase{kMicrosoft,
               {"WTSFreeMemory", "WTSCloseServer", "WTSTerminateProcess", "WTSDisconnectSession", "WTSLogoffSession",
                "WTSShutdownSystem", "WTSWaitSystemEvent", "WTSVirtualChannelOpen", "WTSVirtualChannelClose",
                "WTSVirtualChannelRead", "WTSVirtualChannelWrite", "WTSVirtualChannelPurgeInput",
                "WTSVirtualChannelPurgeOutput", "WTSVirtualChannelQuery", "WTSEnumerateServersA", "WTSOpenServerA",
                "WTSEnumerateSessionsA", "WTSEnumerateProcessesA", "WTSQuerySessionInformationA",
                "WTSQueryUserConfigA", "WTSSetUserConfigA", "WTSSendMessageA", "WTSEnumerateServersW",
                "WTSOpenServerW", "WTSEnumerateSessionsW", "WTSEnumerateProcessesW", "WTSQuerySessionInformationW",
                "WTSQueryUserConfigW", "WTSSetUserConfigW", "WTSSendMessageW"},
               {"WTSShadowSessionA", "WFFreeMemory", "VDP_FreeMemory", "QvWtsFreeMemory"}},
    ExportCase{kCitrix,
               {"WFFreeMemory", "WFCloseServer", "WFTerminateProcess", "WFDisconnectSession", "WFLogoffSession",
                "WFShutdownSystem", "WFWaitSystemEvent", "WFVirtualChannelOpen", "WFVirtualChannelClose",
                "WFVirtualChannelRead", "WFVirtualChannelWrite", "WFVirtualChannelPurgeInput",
                "WFVirtualChannelPurgeOutput", "WFVirtualChannelQuery", "WFEnumerateServersA", "WFOpenServerA",
                "WFEnumerateSessionsA", "WFEnumerateProcessesA", "WFQuerySessionInformationA", "WFQueryUserConfigA",
                "WFSetUserConfigA", "WFSendMessageA", "WFShadowSessionA", "WFQuerySessionInformationW",
                "WFShadowSessionW"},
               {"WTSFreeMemory", "VDP_FreeMemory"}},
    ExportCase{kVmware,
               {"VDP_FreeMemory", "VDP_VirtualChannelOpen", "VDP_VirtualChannelClose", "VDP_VirtualChannelRead",
                "VDP_VirtualChannelWrite", "VDP_VirtualChannelPurgeInput", "VDP_VirtualChannelPurgeOutput",
                "VDP_VirtualChannelQuery", "VDP_QuerySessionInformationA", "VDP_QuerySessionInformationW"},
               {"VDP_CloseServer", "VDP_EnumerateSessionsA", "WTSFreeMemory", "WFFreeMemory"}}));

TEST(LibraryRemoval, MissingLibraryDoesNotLoad)
{
    // A null function name takes away the whole library, not a single export.
    ASSERT_TRUE(QvRemoveModuleExport("WFAPI64.DLL", nullptr));
    {
        // The inner block releases both libraries before the next removal. The Microsoft library
        // is loaded while the Citrix one is missing, to show that a removal touches only the
        // library it names.
        WtsLibrary citrix(kCitrix);
        EXPECT_EQ(nullptr, citrix.Module());
        EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
        WtsLibrary microsoft(kMicrosoft);
        EXPECT_NE(nullptr, microsoft.Module());
    }
    // Any spelling of the name is the same library.
    ASSERT_TRUE(QvRemoveModuleExport("vdp_rdpvcbridge", nullptr));
    // Removed in lower case without an extension and loaded in upper case with one. The product is
    // built by hand because kVmware carries only its own spelling.
    EXPECT_EQ(nullptr, WtsLibrary(WtsProduct{"VDP_RDPVCBRIDGE.DLL", "VDP_"}).Module());
    // Undoes every removal at once. Removals last beyond the library objects, so without this the
    // later tests in the same process would find libraries missing.
    ASSERT_TRUE(QvRestoreModuleExports());
    EXPECT_NE(nullptr, WtsLibrary(kCitrix).Module());
    EXPECT_NE(nullptr, WtsLibrary(kVmware).Module());
}

TEST(LibraryRemoval, MissingFunctionIsNotFoundAndTheRestIs)
{
    WtsLibrary library(kMicrosoft);
    ASSERT_NE(nullptr, library.Module());
    ASSERT_TRUE(QvRemoveModuleExport("WTSAPI32.DLL", "WTSQueryUserConfigA"));
    // Removing the same function again must succeed, and the single restore at the end must still
    // bring it back.
    ASSERT_TRUE(QvRemoveModuleExport("WTSAPI32.DLL", "WTSQueryUserConfigA"));
    // Seen by a library loaded before the removal and by one loaded after it.
    WtsLibrary later(kMicrosoft);
    // Pointers let the loop look at the two loaded libraries themselves. The A form is gone from
    // both, while the W form of the same function stays, so a removal works on the exact exported
    // name.
    for (const WtsLibrary* loaded : {&library, &later}) {
        EXPECT_EQ(nullptr, GetProcAddress(loaded->Module(), "WTSQueryUserConfigA"));
        EXPECT_EQ((DWORD)ERROR_PROC_NOT_FOUND, GetLastError());
        EXPECT_NE(nullptr, GetProcAddress(loaded->Module(), "WTSQueryUserConfigW"));
        EXPECT_NE(nullptr, GetProcAddress(loaded->Module(), "WTSFreeMemory"));
    }
    // Another library's function of the same name stays.
    ASSERT_TRUE(QvRemoveModuleExport("vdp_rdpvcbridge.dll", "WTSFreeMemory"));
    // The Citrix function of the same purpose must survive the removal made on the Microsoft
    // library.
    WtsLibrary citrix(kCitrix);
    EXPECT_NE(nullptr, GetProcAddress(citrix.Module(), "WFQueryUserConfigA"));
    ASSERT_TRUE(QvRestoreModuleExports());
    // The library loaded before the removal finds the function again without being reloaded, so
    // lookups follow the current set of removals and not the one at load time.
    EXPECT_NE(nullptr, GetProcAddress(library.Module(), "WTSQueryUserConfigA"));
}

// The Microsoft library is part of the system, found with no product folder
// offered; the others are found only where their product is installed.
struct PlacementCase {
    WtsProduct product;
    // Whether the library loads by its bare name while QUORVANE_LIB_PATH is unset.
    bool system;
};

// Lets the test framework print the product in a failure message. It stands in the namespace of
// PlacementCase, since that is where the framework's lookup finds it.
std::ostream& operator<<(std::ostream& out, const PlacementCase& c)
{
    return out << c.product;
}

class LibraryPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(LibraryPlacement, OnlyTheSystemsLibraryNeedsNoProductFolder)
{
    const PlacementCase& c = GetParam();
    ::unsetenv("QUORVANE_LIB_PATH");
    SetLastError(0);
    // Loaded directly and not through WtsLibrary, so that nothing but the unset variable decides
    // the outcome.
    HMODULE module = LoadLibraryA(c.product.library);
    EXPECT_EQ(c.system, module != nullptr);
    if (module)
        FreeLibrary(module);
    else
        EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
    // The variable is still unset here, yet the load must succeed for each product, so WtsLibrary
    // has to see to the product folder by itself.
    WtsLibrary installed(c.product);
    EXPECT_NE(nullptr, installed.Module());
}

INSTANTIATE_TEST_SUITE_P(Products, LibraryPlacement,
                         ::testing::Values(PlacementCase{kMicrosoft, true}, PlacementCase{kCitrix, false},
                                           PlacementCase{kVmware, false}));

} // namespace
