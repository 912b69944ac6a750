// The plug-in's object through its module's exports: what GetInfo answers,
// the class factory and unload rules, the printer and driver events, the
// seeding of a user's settings at DevMode.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiPlugInSupport.h"
#include "inboxui/PlugInSettings.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/win32/Account.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Security.h"

namespace {

TEST(UiPlugIn, GetInfoAnswersSignatureAndVersionOnly)
{
    LoadedUiPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    // One row is one call. A size of 0 passes no buffer at all, and an expected needed size of 99
    // means the call must leave the variable as it was, since it starts at 99. The version row
    // offers 8 bytes and still expects 4 as needed.
    const struct {
        const char* name;
        DWORD mode;
        DWORD size;
        bool withNeeded;
        HRESULT result;
        DWORD error;      // the last error after a failure
        DWORD needed;
        DWORD value;      // what a success stores
    } cases[] = {
        {"signature", OEMGI_GETSIGNATURE, 4, true, S_OK, 0, 4, 0x4B574856},
        {"version", OEMGI_GETVERSION, 8, true, S_OK, 0, 4, 10},
        {"signature into 3 bytes", OEMGI_GETSIGNATURE, 3, true, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, 0},
        {"version without a buffer", OEMGI_GETVERSION, 0, true, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, 0},
        {"publisher", OEMGI_GETPUBLISHERINFO, 4, true, E_FAIL, ERROR_NOT_SUPPORTED, 0, 0},
        {"interface version", OEMGI_GETINTERFACEVERSION, 4, true, E_FAIL, ERROR_INVALID_PARAMETER, 99, 0},
        {"unknown mode", 9, 4, true, E_FAIL, ERROR_INVALID_PARAMETER, 99, 0},
        {"no needed size", OEMGI_GETSIGNATURE, 4, false, E_FAIL, ERROR_INVALID_PARAMETER, 99, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fill pattern makes a write visible: after a failure the first value must still hold
        // it.
        DWORD buffer[2] = {0xEEEEEEEE, 0xEEEEEEEE};
        DWORD needed = 99;
        // Cleared for each row, so an error left by the row before cannot pass for this one's.
        SetLastError(0);
        const HRESULT result =
            loaded.plugIn->GetInfo(c.mode, c.size ? buffer : nullptr, c.size, c.withNeeded ? &needed : nullptr);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.needed, needed);
        if (result == S_OK) {
            EXPECT_EQ(c.value, buffer[0]);
        } else {
            EXPECT_EQ(c.error, GetLastError());
            EXPECT_EQ(0xEEEEEEEEu, buffer[0]);
        }
    }
}

// The module may go only when no object lives and no lock is held; the
// factory serves one class and no aggregation.
TEST(UiPlugIn, ClassFactoryAndUnloadRules)
{
    // Loading leaves exactly one object alive and no factory held, which is the state the first
    // question about unloading relies on.
    LoadedUiPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    EXPECT_EQ(S_FALSE, loaded.canUnloadNow()) << "an object lives, no lock is held";
    // Starts as a non-null value, so a null after the first refused call proves that the call
    // cleared it.
    void* object = reinterpret_cast<void*>(1);
    // Differs from the served class in the last byte only, 0xED for 0xEC, so a comparison that
    // stops early would be caught.
    const CLSID other = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xED}};
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, loaded.getClassObject(other, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(E_NOINTERFACE, loaded.getClassObject(kUiPlugInClass, IID_IPrintOemUI2, &object));
    EXPECT_EQ(nullptr, object);

    IClassFactory* factory = loaded.Factory();
    ASSERT_NE(nullptr, factory);
    // Any outer object asks for aggregation, so the plug-in's own object will do for one.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(loaded.plugIn, IID_IPrintOemUI2, &object));
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IPrintOemPS2, &object));
    EXPECT_EQ(nullptr, object);
    IUnknown* unknown = nullptr;
    // An object made through IUnknown must still give the plug-in's interface. Both pointers share
    // one count: the query raises it from 1 to 2, the first Release gives 1 and the second 0.
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    void* same = nullptr;
    EXPECT_EQ(S_OK, unknown->QueryInterface(IID_IPrintOemUI2, &same));
    EXPECT_EQ(E_NOINTERFACE, unknown->QueryInterface(IID_IPrintOemPS2, &object));
    EXPECT_EQ(1u, static_cast<IUnknown*>(same)->Release());
    EXPECT_EQ(0u, unknown->Release());

    // The lock is taken before the last object goes, so that afterwards the lock alone keeps the
    // module in place.
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    EXPECT_EQ(0u, loaded.plugIn->Release());
    // Tells the destructor that the object is already released.
    loaded.plugIn = nullptr;
    EXPECT_EQ(S_FALSE, loaded.canUnloadNow()) << "a lock is held";
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    EXPECT_EQ(0u, factory->Release());
    // Object, lock and factory are all gone by now; the destructor asks the same question again
    // and must get the same answer.
    EXPECT_EQ(S_OK, loaded.canUnloadNow());
}

TEST(UiPlugIn, SlotsWithoutBehaviourAnswerNotImplemented)
{
    LoadedUiPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    // The slots get null for nearly everything, so they have to refuse without touching their
    // arguments.
    IPrintOemUI2* p = loaded.plugIn;
    DWORD result = 0;
    ULONG size = 0, flags = 0;
    // Each lambda has a type of its own; std::function gives them a common one, so they fit into
    // one array.
    const std::function<HRESULT()> calls[] = {
        [&] { return p->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr); },
        [&] { return p->DeviceCapabilities(nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, &result); },
        [&] { return p->UpgradePrinter(1, nullptr); },
        [&] { return p->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, nullptr, &size, &flags); },
        [&] { return p->FontInstallerDlgProc(nullptr, 0, 0, 0); },
        [&] { return p->UpdateExternalFonts(nullptr, nullptr, nullptr); },
        [&] { return p->QueryJobAttributes(nullptr, nullptr, 1, nullptr); },
        [&] { return p->HideStandardUI(1); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(E_NOTIMPL, call());
}

// The object holds the core it was given until its own end; a driver object
// without the core's interface leaves it without one.
TEST(UiPlugIn, PublishDriverInterfaceKeepsTheCoreUntilTheEnd)
{
    LoadedUiPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    // Its count starts at 1, so 2 below means that the plug-in holds exactly one reference.
    TableCore core;
    EXPECT_EQ(E_FAIL, loaded.plugIn->PublishDriverInterface(nullptr));
    IClassFactory* factory = loaded.Factory();
    ASSERT_NE(nullptr, factory);
    // The factory is a valid COM object that does not offer the core's interface, which tests the
    // query and not just the null check above.
    EXPECT_EQ(E_FAIL, loaded.plugIn->PublishDriverInterface(factory)) << "no core behind it";
    factory->Release();
    EXPECT_EQ(S_OK, loaded.plugIn->PublishDriverInterface(&core));
    EXPECT_EQ(2u, core.refs);
    EXPECT_EQ(S_OK, loaded.plugIn->PublishDriverInterface(&core)) << "a second publication keeps the first";
    // Still 2: the repeated call succeeds without taking another reference, which would otherwise
    // be left over at the end.
    EXPECT_EQ(2u, core.refs);
    EXPECT_EQ(0u, loaded.plugIn->Release());
    loaded.plugIn = nullptr;
    // Back at the case's own reference, so the plug-in gave its one back when its last reference
    // went.
    EXPECT_EQ(1u, core.refs);
}

// The values in which the default watermarks differ; what they have in common is checked directly
// in the case.
struct TDefaultMark {
    const char16_t* name;
    const char16_t* text;
    double angle;
    DWORD colour;
    DWORD size;
    DWORD position;
    DWORD dynamic;
};

// The first two are fixed words, large, grey and at 45 degrees. The other two are small level
// lines whose text holds names between percent signs, and these are the ones marked dynamic. The
// texts are compared exactly, down to the two blanks after "Utilisateur :".
const TDefaultMark kDefaultMarks[] = {
    {u"Brouillon", u"BROUILLON", 45.0, 0xCDCDCD, 72, 0, 0},
    {u"Confidentiel", u"CONFIDENTIEL", 45.0, 0xCDCDCD, 72, 0, 0},
    {u"Nom d'utilisateur", u"Utilisateur :  %Nomutilisateur%", 0.0, 0, 8, 2, 1},
    {u"Date et heure", u"%Heure% %DateLongue%", 0.0, 0, 8, 7, 1},
};

// At DRIVER_EVENT_INITIALIZE the driver the record names gets the four
// watermarks every user starts with, over any of the same name; the stored
// count is left as it was.
TEST(UiPlugIn, DriverInitializationWritesTheFourDefaultWatermarks)
{
    LoadedUiPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    // Kept as strings of their own because the driver records take pointers to writable text.
    std::u16string level1Name = u"Driver One", level2Name = u"Driver Two", level3Name = u"Driver Three";
    DRIVER_INFO_1W level1 = {level1Name.data()};
    // Levels 2 and 3 begin with the version and have the name second, while level 1 has the name
    // first. Reading a record by the wrong level would therefore miss the name.
    DRIVER_INFO_2W level2 = {3, level2Name.data(), nullptr, nullptr, nullptr, nullptr};
    DRIVER_INFO_3W level3 = {3, level3Name.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr};
    const struct {
        DWORD level;
        void* record;
        const char16_t* driver;
    } cases[] = {{1, &level1, u"Driver One"}, {2, &level2, u"Driver Two"}, {3, &level3, u"Driver Three"}};

    // Driver Two already has a "Brouillon" with another text and a stored count of 5. Afterwards
    // the text must be the default one, the number of watermarks 4 and the stored count still 5.
    PlugInWatermark old;
    SetWatermarkDefaults(&old);
    QvCopyWide(u"Brouillon", old.name, 128);
    QvCopyWide(u"ANCIEN", old.text, 128);
    const PlugInSettings second(std::u16string(u"Driver Two"));
    ASSERT_TRUE(second.StoreWatermark(&old));
    // A count that matches neither the one watermark there now nor the four to come, so any
    // rewriting of it would show.
    ASSERT_TRUE(second.WriteWatermarkCount(5));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(S_OK, loaded.plugIn->DriverEvent(DRIVER_EVENT_INITIALIZE, c.level,
                                                   static_cast<LPBYTE>(c.record), 0));
        const PlugInSettings settings{std::u16string(c.driver)};
        // Four for Driver Two as well: the old mark was replaced and not kept beside the new ones.
        EXPECT_EQ(4u, settings.CountWatermarks());
        for (const TDefaultMark& mark : kDefaultMarks) {
            SCOPED_TRACE(QvUtf8(mark.name));
            PlugInWatermark read;
            ASSERT_TRUE(settings.ReadWatermark(mark.name, &read));
            EXPECT_EQ(std::u16string(mark.text), std::u16string(read.text));
            EXPECT_EQ(mark.angle, read.angle);
            DWORD colour = 0;
            // All four bytes are compared as one number, so the byte after the three colour bytes
            // must be zero too: 0xCDCDCD means CD CD CD 00 in memory.
            std::memcpy(&colour, read.colour, 4);
            EXPECT_EQ(mark.colour, colour);
            EXPECT_EQ(mark.size, read.fontSize);
            EXPECT_EQ(mark.position, read.position);
            EXPECT_EQ(mark.dynamic, read.dynamicText);
            EXPECT_EQ(u"Arial", std::u16string(read.faceName));
            EXPECT_EQ(100, read.intensity);
            EXPECT_EQ(1, read.unit);
            EXPECT_EQ(0u, read.fontStyle);
            EXPECT_EQ(0u, read.effects);
        }
    }
    EXPECT_EQ(5u, second.ReadWatermarkCount());
    // The four watermarks were written without any count, and a count never stored reads as 0.
    EXPECT_EQ(0u, PlugInSettings(std::u16string(u"Driver One")).ReadWatermarkCount());

    // A level above 3, another event and a missing record are all answered with S_OK, and none of
    // them may write a watermark for this driver.
    std::u16string otherName = u"Driver Four";
    DRIVER_INFO_1W other = {otherName.data()};
    EXPECT_EQ(S_OK, loaded.plugIn->DriverEvent(DRIVER_EVENT_INITIALIZE, 4, reinterpret_cast<LPBYTE>(&other), 0));
    EXPECT_EQ(S_OK, loaded.plugIn->DriverEvent(DRIVER_EVENT_DELETE, 1, reinterpret_cast<LPBYTE>(&other), 0));
    EXPECT_EQ(S_OK, loaded.plugIn->DriverEvent(DRIVER_EVENT_INITIALIZE, 1, nullptr, 0));
    EXPECT_EQ(0u, PlugInSettings(otherName).CountWatermarks());
}

// Gives an empty string when the printer cannot be read or names no processor, so a failed read
// shows up as a mismatch in the comparison.
std::string PrintProcessorOf(HANDLE printer)
{
    DWORD needed = 0;
    // This call is meant to fail; it only learns how many bytes the record and its strings take.
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    if (!GetPrinterA(printer, 2, record.data(), needed, &needed))
        return std::string();
    // The name points into the record's own bytes, so it is copied into a string before the vector
    // goes.
    const char* processor = reinterpret_cast<const PRINTER_INFO_2A*>(record.data())->pPrintProcessor;
    return processor ? processor : "";
}

// The assertions end only this helper, not the case that calls it; the case then goes on with the
// failure recorded.
void InstallPrintProcessor(const char* name)
{
    char directory[MAX_PATH] = {};
    DWORD needed = 0;
    ASSERT_TRUE(GetPrintProcessorDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory),
                                            sizeof(directory), &needed));
    const std::string host = QvHostPath(directory);
    std::filesystem::create_directories(host);
    const std::string file = std::string(name) + ".dll";
    // An empty file is enough, since the processor is only registered here and never has to print.
    FILE* made = std::fopen((host + "/" + file).c_str(), "wb");
    ASSERT_NE(nullptr, made);
    std::fclose(made);
    ASSERT_TRUE(AddPrintProcessorA(nullptr, nullptr, const_cast<char*>(file.c_str()), const_cast<char*>(name)))
        << GetLastError();
}

// The printer's print processor is named after its driver's data file when
// the name can be formed; only PRINTER_EVENT_INITIALIZE acts.
TEST(UiPlugIn, PrinterInitializationNamesThePrintProcessor)
{
    LoadedUiPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    // Both names the table expects are registered before any printer event, so the plug-in can set
    // them.
    InstallPrintProcessor("ABCD123C");
    InstallPrintProcessor("AC");
    // The last character before the extension becomes C: ABCD1234.PPD gives ABCD123C and AB.PPD
    // gives AC. The three names that give nothing are four characters long in all; for them, and
    // for the other events, the printer keeps winprint although the call succeeds.
    const struct {
        const char* dataFile;
        INT event;
        const char* processor;
    } cases[] = {
        {"ABCD1234.PPD", PRINTER_EVENT_INITIALIZE, "ABCD123C"},
        {"AB.PPD", PRINTER_EVENT_INITIALIZE, "AC"},
        {".PPD", PRINTER_EVENT_INITIALIZE, "winprint"},
        {"A.PS", PRINTER_EVENT_INITIALIZE, "winprint"},
        {"ABCD", PRINTER_EVENT_INITIALIZE, "winprint"},
        {"ABCD1234.PPD", PRINTER_EVENT_DELETE, "winprint"},
        {"ABCD1234.PPD", PRINTER_EVENT_ADD_CONNECTION, "winprint"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dataFile) + " at event " + std::to_string(c.event));
        TTestDriver driver;
        // Each row has its own driver and printer, so a processor set by one row cannot show in
        // the next.
        driver.name = "QV Processor " + std::to_string(++index);
        driver.dataFile = c.dataFile;
        const std::string printerName = "Processor Printer " + std::to_string(index);
        TestDriverPrinter printer(driver, printerName.c_str());
        std::u16string name = QvUtf16(printerName);
        EXPECT_EQ(S_OK, loaded.plugIn->PrinterEvent(name.data(), c.event, 0, 0));
        EXPECT_EQ(c.processor, PrintProcessorOf(printer.handle));
    }
    // With no such printer there is nothing to open, and here the event does report a failure.
    std::u16string missing = u"No Such Printer";
    EXPECT_EQ(E_FAIL, loaded.plugIn->PrinterEvent(missing.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
}

// While it lives the process plays another account, which is no
// administrator.
class AsAccount
{
public:
    // The variable belongs to the whole process, and the destructor removes it instead of
    // restoring an earlier value. Two of these must therefore not be nested: the end of the inner
    // one would also end the outer one.
    explicit AsAccount(const char* account) { ::setenv("QUORVANE_USER", account, 1); }
    ~AsAccount() { ::unsetenv("QUORVANE_USER"); }
};

// Plays the account for the length of the lookup, so it must not be called while another AsAccount
// is alive.
std::vector<BYTE> AccountSid(const char* account)
{
    AsAccount as(account);
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidLength = sizeof(sid);
    char domain[256];
    DWORD domainLength = sizeof(domain);
    SID_NAME_USE use;
    EXPECT_TRUE(LookupAccountNameA(nullptr, account, sid, &sidLength, domain, &domainLength, &use)) << account;
    // The buffer has room for the longest SID; only the bytes this one really uses are returned.
    return std::vector<BYTE>(sid, sid + GetLengthSid(sid));
}

// A printer that the administrators manage and that "alice" may administer
// and read, without the standard rights to delete it or change its
// security.
std::vector<BYTE> AdministeredByAlice()
{
    // The list, the identifiers and the absolute descriptor are locals tied together by pointers.
    // Only the self-relative form made at the end may leave the function, because it holds copies
    // of them all in one block.
    BYTE aclBuffer[512];
    PACL acl = reinterpret_cast<PACL>(aclBuffer);
    InitializeAcl(acl, sizeof(aclBuffer), ACL_REVISION);
    std::vector<BYTE> alice = AccountSid("alice");
    // READ_CONTROL is the only standard right given. A plug-in that opened the printer with
    // PRINTER_ALL_ACCESS would be refused as alice, which is what the case below relies on.
    AddAccessAllowedAceEx(acl, ACL_REVISION, 0, PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE | READ_CONTROL,
                          alice.data());
    BYTE admins[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
    AddAccessAllowedAceEx(acl, ACL_REVISION, 0, PRINTER_ALL_ACCESS, admins);
    SECURITY_DESCRIPTOR absolute;
    InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&absolute, admins, FALSE);
    SetSecurityDescriptorDacl(&absolute, TRUE, acl, FALSE);
    DWORD length = 0;
    // Asks for the length alone and is expected to fail; the second call fills the buffer.
    MakeSelfRelativeSD(&absolute, nullptr, &length);
    std::vector<BYTE> result(length);
    EXPECT_TRUE(MakeSelfRelativeSD(&absolute, result.data(), &length));
    return result;
}

// Naming the print processor asks for the right to administer the printer
// and no more: an account with that right alone names it, one without it
// changes nothing.
TEST(UiPlugIn, PrinterInitializationNeedsOnlyTheRightToAdminister)
{
    LoadedUiPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    InstallPrintProcessor("ABCD123C");
    TTestDriver driver;
    driver.dataFile = "ABCD1234.PPD";
    // Must be set before the printer is made, because the descriptor is handed over when the
    // printer is added.
    driver.security = AdministeredByAlice();
    TestDriverPrinter printer(driver);
    std::u16string name = u"UI Printer";
    {
        // The braces end bob's turn before the processor is read, so the check does not depend on
        // his rights.
        AsAccount bob("bob");
        EXPECT_EQ(E_FAIL, loaded.plugIn->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    }
    // The refusal came before any change: the printer still has the processor it was added with.
    EXPECT_EQ("winprint", PrintProcessorOf(printer.handle));
    {
        // The same call on the same printer now succeeds, so the account alone makes the
        // difference.
        AsAccount alice("alice");
        EXPECT_EQ(S_OK, loaded.plugIn->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    }
    EXPECT_EQ("ABCD123C", PrintProcessorOf(printer.handle));
}

// The first DevMode for a printer gives its user the default user's
// settings of the printer's driver.
TEST(UiPlugIn, DevModeSeedsTheUsersSettingsFirst)
{
    LoadedUiPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    TTestDriver driver;
    TestDriverPrinter printer(driver);
    // One watermark is put into the default user's settings; the current user gets none from the
    // case, so whatever is found there later was copied by the plug-in.
    PlugInWatermark mark;
    SetWatermarkDefaults(&mark);
    QvCopyWide(u"Maison", mark.name, 128);
    HKEY key = nullptr;
    // The path contains the default name of TTestDriver; if that name changes, this path must
    // follow, or the plug-in finds nothing to copy.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_USERS, ".DEFAULT\\Software\\Hallvik\\VEDireDi\\QV Plug-in Test\\Watermarks", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // The value holds the whole structure as binary and carries the watermark's own name.
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(key, u"Maison", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&mark), sizeof(mark)));
    RegCloseKey(key);

    OEMDMPARAM param = {};
    param.cbSize = sizeof(param);
    param.hPrinter = printer.handle;
    // A mere question for the size is already the first DevMode call, so the copying must not wait
    // for a later one.
    ASSERT_EQ(S_OK, loaded.plugIn->DevMode(OEMDM_SIZE, &param));
    // The size of the plug-in's private part of the DEVMODE; a change to its layout changes this
    // number.
    EXPECT_EQ(7672u, param.cbBufSize);
    const PlugInSettings settings(printer.handle);
    EXPECT_TRUE(settings.WatermarkExists(u"Maison"));
    // The case never stored a count, so the 1 was written along with the copied watermark.
    EXPECT_EQ(1u, settings.ReadWatermarkCount());
}

}
