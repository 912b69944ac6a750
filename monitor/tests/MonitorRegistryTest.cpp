/*
 * Exercises the registry store of ports through its open, create, list, find and delete functions,
 * its typed value access, and adding and deleting by name. Nearly every test runs once per Mode,
 * on a TestMonitor that supplies the handle and shows the raw key and value names, so results are
 * checked in the registry itself and not just through the store's own functions. Log messages are
 * read from one capture shared by the tests and cleared before each PortStore test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "PortStoreSupport.h"
#include "monitor/MonitorRegistry.h"
#include "monitor/MonitorXcv.h"
#include "platform/win32/LastError.h"
#include "testing/LogCapture.h"

using portstore::Mode;
using portstore::TestMonitor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Made at the first call and kept until the process ends, since the tests share it; the PortStore
// constructor clears it so that a test doesn't find an earlier test's messages.
qvtest::LogCapture& RegistryLog()
{
    static qvtest::LogCapture* capture = [] {
        auto* made = new qvtest::LogCapture("MonitorRegistryCapture");
        made->Attach("qorlog.Quorvane.QuorvaneMon.MonitorRegistry", LogLevelDebug);
        return made;
    }();
    return *capture;
}

class PortStore : public ::testing::TestWithParam<Mode>
{
protected:
    PortStore() : monitor(GetParam()) { RegistryLog().Clear(); }

    HANDLE H() { return monitor.Handle(); }

    // Every name the store lists, in its order.
    std::vector<std::string> Listed(DWORD cchName = MONREG_PORT_NAME_CHARS)
    {
        // A missing ports key and an empty one both give an empty list. Otherwise the index runs
        // up from 0 until the store reports no further port.
        std::vector<std::string> names;
        CMonregKey ports(H(), monregOpenPortsRd(H()));
        if (!ports)
            return names;
        CString name;
        for (DWORD index = 0; monregEnumPorts(H(), ports.Get(), index, name, cchName); ++index)
            names.push_back((LPCTSTR)name);
        return names;
    }

    void Create(LPCTSTR name)
    {
        CMonregKey port(H(), monregCreatePort(H(), name));
        // A failed ASSERT leaves just this helper, so the test goes on and its own checks must
        // cope with the missing port.
        ASSERT_TRUE(port) << name << " error " << GetLastError();
    }

    TestMonitor monitor;
};

// A backslash separates levels in a registry path, so it can't be part of a key name; the store
// writes a comma instead and turns it back when listing. A name that had a comma from the start is
// therefore listed with a backslash.
TEST_P(PortStore, BackslashesAndCommasShareOneKeyAndListAsBackslashes)
{
    Create("a\\b");
    EXPECT_THAT(monitor.KeyNames(), ElementsAre("a,b"));
    // A comma in a name reaches the same key: the second create opens it.
    Create("a,b");
    EXPECT_THAT(monitor.KeyNames(), ElementsAre("a,b"));
    EXPECT_THAT(Listed(), ElementsAre("a\\b"));
    EXPECT_TRUE(monregPortExists(H(), "a,b"));
    // Finding compares with the listed names and ignores case, while the existence check above
    // goes by the key. That is why "a,b" exists but is not found.
    EXPECT_TRUE(monregFindPort(H(), "A\\B"));
    EXPECT_FALSE(monregFindPort(H(), "a,b")) << "the listed name has the backslash";
}

TEST_P(PortStore, LongNameIsCutWhereTheKeyPathReaches113Characters)
{
    const std::string name(130, 'n');
    Create(name.c_str());
    // The room for a name is the path limit less the ports path and one separating backslash. With
    // 107 characters left, the 130-character name loses its last 23.
    const size_t keyChars = MONREG_MAX_PORT_PATH - monitor.StorePortsPath().size() - 1;
    EXPECT_THAT(monitor.KeyNames(), ElementsAre(std::string(keyChars, 'n')));
    if (GetParam() == Mode::Current) {
        EXPECT_EQ(107u, keyChars);
    }
    // The same cut reaches the key again for opening and deleting.
    EXPECT_TRUE(monregPortExists(H(), name.c_str()));
    EXPECT_TRUE(monregDeletePort(H(), name.c_str()));
    EXPECT_THAT(monitor.KeyNames(), IsEmpty());
}

TEST_P(PortStore, ListingCutsNamesToTheCallersBuffer)
{
    Create(std::string(80, 'x').c_str());
    Create("Short");
    // The buffer size counts the closing zero: the default leaves 63 characters of the 80, and a
    // size of 5 leaves 4, so "Short" comes back as "Shor".
    EXPECT_THAT(Listed(), ElementsAre("Short", std::string(63, 'x')));
    EXPECT_THAT(Listed(5), ElementsAre("Shor", "xxxx"));
}

TEST_P(PortStore, MissingPortsKeyListsNothingAndWritingCreatesIt)
{
    // Cleared first, so that the code read below comes from the open call and is not left over
    // from setup.
    SetLastError(0);
    EXPECT_EQ(NULL, monregOpenPortsRd(H()));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_THAT(Listed(), IsEmpty());
    {
        // Opening for writing creates the missing key; the read-only open above must not, and it
        // succeeds only after this block.
        CMonregKey ports(H(), monregOpenPortsWr(H()));
        EXPECT_TRUE(ports);
    }
    CMonregKey ports(H(), monregOpenPortsRd(H()));
    EXPECT_TRUE(ports);
    EXPECT_TRUE(RegistryLog().Mentions("doesn't exist --> creation"));
}

TEST_P(PortStore, OpenPortNeverCreates)
{
    SetLastError(0);
    EXPECT_EQ(NULL, monregOpenPort(H(), "Missing"));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_FALSE(monregPortExists(H(), "Missing"));
    EXPECT_THAT(monitor.KeyNames(), IsEmpty());
}

TEST_P(PortStore, DeletingAMissingPortFailsWith1796AndDeletesNothing)
{
    Create("Kept");
    SetLastError(0);
    EXPECT_FALSE(monregDeletePort(H(), "Missing"));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PORT, GetLastError());
    EXPECT_THAT(monitor.KeyNames(), ElementsAre("Kept"));
}

// An empty name added to the ports path would lead to the ports key itself, and deleting that
// would take every port along. Creating and deleting refuse it with different codes, and "Kept"
// shows that nothing was lost.
TEST_P(PortStore, EmptyPortNameNeverReachesThePortsKeyItself)
{
    Create("Kept");
    SetLastError(0);
    EXPECT_EQ(NULL, monregCreatePort(H(), ""));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_FALSE(monregDeletePort(H(), ""));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PORT, GetLastError());
    EXPECT_THAT(monitor.KeyNames(), ElementsAre("Kept"));
}

// The plain registry call does not delete a key that still has subkeys, so the store has to walk
// down and delete the deepest ones first. The port is named in another case here to show that case
// doesn't matter.
TEST_P(PortStore, DeletingAPortTakesItsSubkeysAlong)
{
    Create("Gone");
    Create("Kept");
    monitor.MakeKey("Gone\\Child\\Grandchild");
    monitor.MakeKey("Gone\\Other");
    EXPECT_TRUE(monregDeletePort(H(), "gone"));
    EXPECT_THAT(monitor.KeyNames(), ElementsAre("Kept"));
    EXPECT_TRUE(RegistryLog().Mentions("Deleting Key:'Child'..."));
}

TEST_P(PortStore, ValuesRoundTripAndFailuresLeaveTheCallersData)
{
    CMonregKey port(H(), monregCreatePort(H(), "P"));
    ASSERT_TRUE(port);
    EXPECT_TRUE(myRegSetDword(port.Get(), "PortType", 21));
    EXPECT_TRUE(myRegSetString(port.Get(), "Description", "Étage 2"));
    // A null text is stored as an empty one, so reading it back succeeds and gives "", unlike a
    // value that is missing.
    EXPECT_TRUE(myRegSetString(port.Get(), "RemoteHost", nullptr));

    DWORD number = 7;
    EXPECT_TRUE(myRegGetDword(port.Get(), "PortType", &number));
    EXPECT_EQ(21u, number);
    CString text = "old";
    EXPECT_TRUE(myRegGetString(port.Get(), "Description", text, 1024));
    EXPECT_STREQ("Étage 2", text);
    EXPECT_TRUE(myRegGetString(port.Get(), "RemoteHost", text, 1024));
    EXPECT_STREQ("", text);

    // Both variables get known contents again, so that a failed read that writes to them would
    // show.
    number = 7;
    text = "old";
    SetLastError(0);
    EXPECT_FALSE(myRegGetDword(port.Get(), "Archived", &number));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_EQ(7u, number);
    EXPECT_FALSE(myRegGetString(port.Get(), "RemotePrinter", text, 512));
    EXPECT_STREQ("old", text);
    EXPECT_TRUE(RegistryLog().Mentions("Unable to get regsitry value ('Archived', DWORD)"));
    EXPECT_TRUE(RegistryLog().Mentions("Unable to get registry value ('RemotePrinter', TCHAR *)"));
}

// A text fits when it and its zero fit the buffer's characters; a
// character outside the basic plane takes two.
struct FitCase {
    // Stored as UTF-8, so its size in bytes can exceed the number of characters the buffer has to
    // hold.
    std::string stored;
    DWORD cchBuffer;
    bool fits;
};

class PortStoreTextFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(PortStoreTextFit, ReadsOnlyWhatFits)
{
    TestMonitor monitor(Mode::Current);
    CMonregKey port(monitor.Handle(), monregCreatePort(monitor.Handle(), "P"));
    ASSERT_TRUE(port);
    ASSERT_TRUE(myRegSetString(port.Get(), "Description", GetParam().stored.c_str()));
    CString text = "before";
    // The double negation turns the BOOL into a plain bool that can be compared with fits.
    EXPECT_EQ(GetParam().fits, !!myRegGetString(port.Get(), "Description", text, GetParam().cchBuffer));
    EXPECT_STREQ(GetParam().fits ? GetParam().stored.c_str() : "before", text);
}

// Pairs on both sides of the limit: 1023 characters and the zero fill 1024 exactly, and 1024 are
// one too many. Three two-byte characters need 4 places and not 7, while the single four-byte one
// needs 3.
INSTANTIATE_TEST_SUITE_P(Cases, PortStoreTextFit,
                         ::testing::Values(FitCase{std::string(1023, 'd'), 1024, true},
                                           FitCase{std::string(1024, 'd'), 1024, false},
                                           FitCase{std::string(2000, 'd'), 1024, false},
                                           FitCase{"\xC3\xA9\xC3\xA9\xC3\xA9", 4, true},
                                           FitCase{"\xF0\x9F\x96\xA8", 2, false},
                                           FitCase{"\xF0\x9F\x96\xA8", 3, true}));

TEST_P(PortStore, DeleteAllValuesEmptiesTheKey)
{
    CMonregKey port(H(), monregCreatePort(H(), "P"));
    ASSERT_TRUE(port);
    myRegSetDword(port.Get(), "PortType", 1);
    myRegSetString(port.Get(), "Description", "d");
    myRegSetString(port.Get(), "RemoteHost", "h");
    EXPECT_TRUE(monregDeleteAllValues(H(), port.Get()));
    EXPECT_THAT(monitor.ValueNames("P"), IsEmpty());
    // A key that is already empty counts as success too.
    EXPECT_TRUE(monregDeleteAllValues(H(), port.Get()));
}

TEST_P(PortStore, CurrentModeGoesThroughTheSpoolersCallbacks)
{
    Create("P");
    if (GetParam() == Mode::Current) {
        EXPECT_GT(portstore::g_callbacks.load(), 0);
    } else {
        EXPECT_EQ(0, portstore::g_callbacks.load());
    }
}

// Unlike monregCreatePort, which opens a key that is already there, AddPortByName reports an
// existing name as an error, whatever its case.
TEST_P(PortStore, AddingByNameMakesAKeyWithoutValuesOncePerNameInAnyCase)
{
    EXPECT_EQ((DWORD)ERROR_SUCCESS, AddPortByName(H(), "QuorvanePort07:"));
    EXPECT_THAT(monitor.KeyNames(), ElementsAre("QuorvanePort07:"));
    EXPECT_THAT(monitor.ValueNames("QuorvanePort07:"), IsEmpty());
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, AddPortByName(H(), "quorvaneport07:"));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, AddPortByName(H(), ""));
    EXPECT_THAT(monitor.KeyNames(), ElementsAre("QuorvanePort07:"));
}

TEST_P(PortStore, DeletingByNameReportsAMissingPort)
{
    ASSERT_EQ((DWORD)ERROR_SUCCESS, AddPortByName(H(), "a\\b"));
    EXPECT_EQ((DWORD)ERROR_UNKNOWN_PORT, DeletePortByName(H(), "Missing"));
    EXPECT_EQ((DWORD)ERROR_SUCCESS, DeletePortByName(H(), "a\\b"));
    EXPECT_THAT(monitor.KeyNames(), IsEmpty());
}

// The mode's name becomes part of the test name, so a failure tells which mode it happened in.
INSTANTIATE_TEST_SUITE_P(Modes, PortStore, ::testing::Values(Mode::Current, Mode::Legacy),
                         [](const auto& info) { return std::string(portstore::ModeName(info.param)); });

} // namespace
