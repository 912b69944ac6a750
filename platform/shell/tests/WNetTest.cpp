// The connected network drives as the enumeration gives them: the user's
// persistent connections of the registry, packed into the caller's buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/RegImport.h"
#include "platform/shell/WNet.h"
#include "platform/win32/File.h"

namespace {

struct TDrive {
    std::string local;
    std::string remote;
    std::string provider;
    bool operator==(const TDrive& other) const
    {
        return local == other.local && remote == other.remote && provider == other.provider;
    }
};

// Keeps a missing text apart from an empty one, and avoids building a std::string from a null
// pointer, which is undefined. The expected drives therefore write a missing provider as "<null>".
std::string Text(LPCSTR text)
{
    return text ? text : "<null>";
}

// Every entry of one enumeration, read with the count and buffer given.
std::vector<TDrive> Enumerate(DWORD type, DWORD count, DWORD bufferSize)
{
    std::vector<TDrive> drives;
    HANDLE handle = NULL;
    EXPECT_EQ(DWORD(NO_ERROR), WNetOpenEnumA(RESOURCE_CONNECTED, type, 0, NULL, &handle));
    // The division rounds down and the one entry more makes up for it, so the vector holds at
    // least bufferSize bytes, aligned for NETRESOURCEA. The call is still told only bufferSize.
    std::vector<NETRESOURCEA> buffer(bufferSize / sizeof(NETRESOURCEA) + 1);
    // The limit keeps an enumeration that never reports its end from hanging the test.
    for (int calls = 0; calls < 100; ++calls) {
        // Both values are input and output, so each call needs them set afresh. Otherwise the
        // count one call delivered would become the most the next call may give.
        DWORD got = count, size = bufferSize;
        const DWORD result = WNetEnumResourceA(handle, &got, buffer.data(), &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        EXPECT_EQ(DWORD(NO_ERROR), result);
        // EXPECT_EQ records a failure but goes on, so the loop has to be left here before entries
        // that were never filled are read.
        if (result != NO_ERROR)
            break;
        for (DWORD i = 0; i < got; ++i) {
            const NETRESOURCEA& entry = buffer[i];
            EXPECT_EQ(DWORD(RESOURCE_CONNECTED), entry.dwScope);
            EXPECT_EQ(DWORD(RESOURCETYPE_DISK), entry.dwType);
            const BYTE* start = reinterpret_cast<const BYTE*>(buffer.data());
            const BYTE* text = reinterpret_cast<const BYTE*>(entry.lpRemoteName);
            // The bound is bufferSize and not the vector's real length, so a text written into the
            // spare room at the end fails too.
            EXPECT_TRUE(text >= start && text < start + bufferSize) << "texts lie in the caller's buffer";
            // The texts are copied at once, because the next call writes over the same buffer.
            drives.push_back({Text(entry.lpLocalName), Text(entry.lpRemoteName), Text(entry.lpProvider)});
        }
    }
    EXPECT_EQ(DWORD(NO_ERROR), WNetCloseEnum(handle));
    return drives;
}

// Two entries are to come out as drives: k, which has no connection type, and Z, of type 1. P has
// type 2, Q has no remote path, and Other is no drive letter. The doubled backslashes are the
// registry text's own escapes, so k's path reads \\files\public.
const char kConnections[] = R"(REGEDIT4
[HKEY_CURRENT_USER\Network\k]
"RemotePath"="\\\\files\\public"
"ProviderName"="Microsoft Windows Network"
[HKEY_CURRENT_USER\Network\Z]
"RemotePath"="\\\\server\\home"
"ConnectionType"=dword:00000001
[HKEY_CURRENT_USER\Network\P]
"RemotePath"="\\\\server\\laser"
"ConnectionType"=dword:00000002
[HKEY_CURRENT_USER\Network\Q]
[HKEY_CURRENT_USER\Network\Other]
"RemotePath"="\\\\server\\other"
)";

// The lower-case key k is expected as "K:", and Z, which names no provider, with a null one. The
// comparison is of whole vectors, so the order counts as well.
const std::vector<TDrive> kDrives = {{"K:", "\\\\files\\public", "Microsoft Windows Network"},
                                     {"Z:", "\\\\server\\home", "<null>"}};

struct EnumCase {
    const char* name;
    DWORD type;
    DWORD count;        // asked for at each call
    // In bytes, as told to the call. It has to hold at least one entry with its texts, or
    // Enumerate stops at the first call.
    DWORD bufferSize;
    bool connected;     // the registry holds kConnections
    std::vector<TDrive> drives;
};

class WNetEnumeration : public ::testing::TestWithParam<EnumCase> {};

// The case without connections imports nothing and expects an empty list, so it needs a registry
// that holds no connections from other tests.
TEST_P(WNetEnumeration, GivesThePersistentDiskConnections)
{
    const EnumCase& c = GetParam();
    if (c.connected) {
        std::string error;
        ASSERT_TRUE(QvRegImport(kConnections, &error)) << error;
    }
    EXPECT_EQ(c.drives, Enumerate(c.type, c.count, c.bufferSize));
}

// Printers and keys without a remote path or a drive letter are no drives.
INSTANTIATE_TEST_SUITE_P(
    Cases, WNetEnumeration,
    ::testing::Values(EnumCase{"AllAtOnce", RESOURCETYPE_DISK, 0xFFFFFFFF, 4800, true, kDrives},
                      EnumCase{"AnyType", RESOURCETYPE_ANY, 0xFFFFFFFF, 4800, true, kDrives},
                      EnumCase{"OneByOne", RESOURCETYPE_DISK, 1, 4800, true, kDrives},
                      // Room for one entry only: the rest comes with the next calls.
                      EnumCase{"SmallBuffer", RESOURCETYPE_DISK, 0xFFFFFFFF, sizeof(NETRESOURCEA) + 64, true, kDrives},
                      EnumCase{"PrintersOnly", RESOURCETYPE_PRINT, 0xFFFFFFFF, 4800, true, {}},
                      EnumCase{"NoConnections", RESOURCETYPE_DISK, 0xFFFFFFFF, 4800, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WNet, ABufferTooSmallForOneEntryGivesTheSizeItNeeds)
{
    // The path is escaped twice, for C++ and for the registry text: eight backslashes here are
    // four in the text and two in the value.
    ASSERT_TRUE(QvRegImport("REGEDIT4\n[HKEY_CURRENT_USER\\Network\\Z]\n\"RemotePath\"=\"\\\\\\\\server\\\\home\"\n"));
    HANDLE handle = NULL;
    ASSERT_EQ(DWORD(NO_ERROR), WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_DISK, 0, NULL, &handle));
    NETRESOURCEA buffer[4];
    // The array has four structures but the call is told of one, which leaves no room for the
    // texts. The rest is there for the second try.
    DWORD count = 0xFFFFFFFF, size = sizeof(NETRESOURCEA);
    EXPECT_EQ(DWORD(ERROR_MORE_DATA), WNetEnumResourceA(handle, &count, buffer, &size));
    // Each sizeof counts the terminating null: 3 bytes for "Z:" and 14 for the remote path, so 17
    // beyond the structure. The missing provider takes no room.
    const DWORD needed = DWORD(sizeof(NETRESOURCEA) + sizeof("Z:") + sizeof("\\\\server\\home"));
    EXPECT_EQ(needed, size);
    // Only the count is set again. The size already holds what the failed call asked for, so this
    // also proves that exactly that much is enough.
    count = 0xFFFFFFFF;
    EXPECT_EQ(DWORD(NO_ERROR), WNetEnumResourceA(handle, &count, buffer, &size)) << "the entry is still there";
    EXPECT_EQ(1u, count);
    EXPECT_STREQ("Z:", buffer[0].lpLocalName);
    EXPECT_EQ(DWORD(ERROR_NO_MORE_ITEMS), WNetEnumResourceA(handle, &count, buffer, &size));
    EXPECT_EQ(DWORD(NO_ERROR), WNetCloseEnum(handle));
}

TEST(WNet, RefusesOtherScopesAndClosedHandles)
{
    HANDLE handle = NULL;
    EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), WNetOpenEnumA(2, RESOURCETYPE_DISK, 0, NULL, &handle));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_DISK, 0, NULL, NULL));
    ASSERT_EQ(DWORD(NO_ERROR), WNetOpenEnumA(RESOURCE_CONNECTED, RESOURCETYPE_DISK, 0, NULL, &handle));
    EXPECT_EQ(DWORD(NO_ERROR), WNetCloseEnum(handle));
    NETRESOURCEA buffer[2];
    DWORD count = 0xFFFFFFFF, size = sizeof buffer;
    // The variable keeps its value after the close, so both calls are given a handle that was
    // valid a moment ago.
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), WNetEnumResourceA(handle, &count, buffer, &size));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), WNetCloseEnum(handle));
    // An open handle of another kind: WNetCloseEnum has to tell what a handle stands for, not just
    // whether it is open.
    HANDLE file = CreateFileA("C:\\file.txt", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), WNetCloseEnum(file)) << "no enumeration";
    CloseHandle(file);
}

} // namespace
