/*
 * Puts the plug-in's module and its surroundings in place so that a case can call the plug-in
 * directly and see what it does. LoadedUiPlugIn loads the module, finds its two exports and makes
 * one object through the class factory. A case can hand that object a TableCore, whose reference
 * count shows whether the plug-in keeps or drops it. TestDriverPrinter writes the files and the
 * registry record a TTestDriver describes and then adds a printer, whose open handle the case
 * passes on. Failures while setting up are reported as test failures and leave null members, so
 * cases check Ready() before using the object.
 */
#pragma once
// The user-interface plug-in loaded as the core driver loads it, a core that
// answers its feature questions from a table, and a printer of a driver in
// the driver directory of the case's machine.
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverDirectory.h"
#include "platform/compstui/CompStui.h"
#include "platform/pscore/PrintOemUI.h"
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

namespace {

// The class the module's factory is asked for; the class factory case changes only its last byte
// to get a refusal.
inline constexpr CLSID kUiPlugInClass = {0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

// One load of the module and one object of its class; the end of the case
// releases the object, asks the module whether it may go and unloads it.
class LoadedUiPlugIn
{
public:
    // Each step depends on the one before, so a failure stops the setup and leaves plugIn null,
    // which Ready() reports.
    LoadedUiPlugIn()
    {
        m_module = LoadLibraryA(QV_KQUIPLUG_PATH);
        if (!m_module)
            return;
        // The detour through void* avoids compiler warnings about casting between unlike function
        // pointer types.
        getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "DllGetClassObject")));
        canUnloadNow =
            reinterpret_cast<LPFNCANUNLOADNOW>(reinterpret_cast<void*>(GetProcAddress(m_module, "DllCanUnloadNow")));
        IClassFactory* factory = Factory();
        if (!factory)
            return;
        // The result is not looked at, because a failed creation shows as a null plugIn. The
        // factory goes back at once, so the object is the only reference kept here.
        factory->CreateInstance(nullptr, IID_IPrintOemUI2, reinterpret_cast<void**>(&plugIn));
        factory->Release();
    }

    // The order matters: the object's code lies in the module, so the object has to go before the
    // module is unloaded, and the question whether it may go makes sense only between the two.
    ~LoadedUiPlugIn()
    {
        if (plugIn) {
            // Zero means this was the last reference; one that a case took and forgot to give back
            // fails here.
            EXPECT_EQ(0u, plugIn->Release());
        }
        if (canUnloadNow) {
            EXPECT_EQ(S_OK, canUnloadNow());
        }
        if (m_module)
            FreeLibrary(m_module);
    }

    bool Ready() const { return plugIn != nullptr; }

    // Hands out a new reference that the caller must release. Null comes back when the export was
    // not found or the call returned anything but S_OK.
    IClassFactory* Factory() const
    {
        IClassFactory* factory = nullptr;
        if (!getClassObject || getClassObject(kUiPlugInClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)))
            return nullptr;
        return factory;
    }

    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
    // Owned by this object. A case that releases it early must set it to null, or the destructor
    // releases it a second time.
    IPrintOemUI2* plugIn = nullptr;

private:
    HMODULE m_module = nullptr;
};

// A core driver whose features and current options come from tables, and
// whose printer description's nickname is given.
class TableCore : public IPrintCoreUI2
{
public:
    // A refusal also clears the caller's pointer, as COM demands, so no stale value can be taken
    // for an interface.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPrintCoreUI2)) {
            *object = static_cast<IPrintCoreUI2*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The two counters only count and delete nothing, since the case owns the core as an ordinary
    // variable. A case reads refs to see who holds it.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    // Answers with the feature and its option, each ended by a null: "PageSize" with "A4" needs 8
    // + 1 + 2 + 1 = 12 bytes. The needed size is stored before the buffer is checked, so a first
    // call without a buffer learns it. An unknown feature needs 0 and leaves the returned count
    // alone.
    HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR feature, PVOID output, DWORD size, PDWORD needed,
                                                  PDWORD returned) override
    {
        const auto found = current.find(feature);
        if (found == current.end()) {
            *needed = 0;
            return E_INVALIDARG;
        }
        // The nulls are added as single characters, because a string literal appended as text
        // would end at its first null.
        const std::string answer = std::string(feature) + '\0' + found->second + '\0';
        *needed = DWORD(answer.size());
        *returned = 1;
        if (!output || size < answer.size())
            return E_OUTOFMEMORY;
        std::memcpy(output, answer.data(), answer.size());
        return S_OK;
    }
    // Tells only whether a feature exists. A known one answers as if the buffer were too small,
    // whatever its size, and an unknown one is an invalid argument; no option list is ever given.
    HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ, DWORD, PCSTR feature, PSTR, DWORD, PDWORD needed) override
    {
        const bool known = features.count(feature) != 0;
        *needed = known ? 8 : 0;
        return known ? E_OUTOFMEMORY : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ, DWORD, PCSTR, DWORD, PSTR, DWORD, PDWORD needed) override
    {
        *needed = 0;
        return E_INVALIDARG;
    }
    // Knows the nickname alone, and an empty nickName counts as a missing attribute. The size
    // includes the closing null, so "QV" needs 3 bytes; type and size are stored even when the
    // buffer is too small.
    HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ, DWORD, PCSTR attribute, PDWORD type, PBYTE data,
                                                 DWORD size, PDWORD needed) override
    {
        if (std::string(attribute) != "NickName" || nickName.empty()) {
            *needed = 0;
            return E_INVALIDARG;
        }
        *type = kADT_ASCII;
        *needed = DWORD(nickName.size() + 1);
        if (!data || size < *needed)
            return E_OUTOFMEMORY;
        std::memcpy(data, nickName.c_str(), *needed);
        return S_OK;
    }

    // Starts at one for the case's own reference; a plug-in that holds the core makes it two.
    ULONG refs = 1;
    std::map<std::string, int> features;
    std::map<std::string, std::string> current;
    std::string nickName;
};

// The defaults are enough for a printer that needs no files; a case overrides only what it is
// about. The name is also the driver's registry key, so drivers that must not mix need different
// names.
struct TTestDriver {
    std::string name = "QV Plug-in Test";
    std::string dataFile = "QVTEST.PPD";
    std::string configFile = "QVCONFIG.dll";
    std::vector<std::string> dependents;
    // Files to put into the driver directory: name and text; a text of
    // "@<path>" copies that host file.
    std::map<std::string, std::string> files;
    // The printer's self-relative security descriptor; empty: the default.
    std::vector<BYTE> security;
};

// The driver in the registry with its files, and the printer "UI Printer"
// of it on the file port; the printer's handle lives as long as the object.
class TestDriverPrinter
{
public:
    // The files and the registry record come first, because adding the printer looks the driver up
    // by its name. The names go into the registry text unescaped, so they must hold no quotes or
    // backslashes.
    explicit TestDriverPrinter(const TTestDriver& driver, const char* printer = "UI Printer") : m_driver(driver)
    {
        const std::string directory = DriverDirectory();
        // The driver directory is a Windows path; the standard file functions need its place on
        // the host.
        const std::string host = QvHostPath(directory.c_str());
        std::filesystem::create_directories(host);
        for (const auto& [name, text] : driver.files) {
            if (!text.empty() && text[0] == '@') {
                std::filesystem::copy_file(text.substr(1), host + "/" + name,
                                           std::filesystem::copy_options::overwrite_existing);
            } else {
                FILE* file = std::fopen((host + "/" + name).c_str(), "wb");
                EXPECT_NE(nullptr, file) << name;
                if (file) {
                    std::fwrite(text.data(), 1, text.size(), file);
                    std::fclose(file);
                }
            }
        }
        // Builds the quoted, comma-separated list of the registry text, such as "A.dll","B.INI".
        // Backslashes are doubled because that syntax reads one as an escape.
        std::string dependents;
        for (const std::string& file : driver.dependents) {
            std::string quoted;
            for (char c : file)
                quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
            dependents += (dependents.empty() ? "\"" : ",\"") + quoted + "\"";
        }
        const std::string fixture =
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\"
            "Version-3\\" + driver.name + "]\n"
            "\"Driver\"=\"pscore.dll\"\n"
            "\"Data File\"=\"" + driver.dataFile + "\"\n"
            "\"Configuration File\"=\"" + driver.configFile + "\"\n" +
            (dependents.empty() ? std::string() : "\"Dependent Files\"=multi:" + dependents + "\n");
        std::string error;
        EXPECT_TRUE(QvRegImport(fixture.c_str(), &error)) << error;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(printer);
        info.pPortName = const_cast<char*>("FILE:");
        info.pDriverName = const_cast<char*>(driver.name.c_str());
        // A copy, because the printer record takes a pointer to writable bytes while the driver is
        // const. It must live until AddPrinterA has returned.
        std::vector<BYTE> security = driver.security;
        info.pSecurityDescriptor = security.empty() ? nullptr : security.data();
        HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        EXPECT_NE(nullptr, added) << GetLastError();
        // The handle from adding is not kept; the case works with one opened by name with default
        // access, as an application would.
        if (added)
            ClosePrinter(added);
        EXPECT_TRUE(OpenPrinterA(const_cast<char*>(printer), &handle, nullptr));
    }
    ~TestDriverPrinter()
    {
        if (handle)
            ClosePrinter(handle);
    }

    HANDLE handle = nullptr;

private:
    TTestDriver m_driver;
};

}
