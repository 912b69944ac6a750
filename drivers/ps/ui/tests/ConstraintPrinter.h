/*
 * Sets up a loaded driver and one open printer for tests of the constraint checks. A test writes
 * selections into m_uiData through Select, hands the record to a check, and passes Collect as the
 * callback to gather the reported pairs as text. SetUp builds in dependent steps (package, module,
 * attach, printer, record) and TearDown undoes them in reverse, so a new step needs its
 * counterpart at the mirrored place.
 */
#pragma once
// The package's driver with the constraints fixture PPD as its data file, the
// module attached as in a process that loaded it, and the UiData of a
// printer of it; the selections are set by name, and the conflicts the
// checks report are written "Feature=Option>Feature=Option".
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/LastError.h"
#include "testing/DriverPackage.h"
#include "ui/Constraints.h"
#include "ui/ModuleInit.h"
#include "ui/UiData.h"

inline std::string ConstraintsPpd()
{
    // Binary mode keeps the file's line ends as they are. A file that cannot be opened yields an
    // empty string, with no error raised here.
    std::ifstream file(std::string(QV_PPD_DATA_DIR) + "/constraints.ppd", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class ConstraintPrinter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        m_module = m_package.Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        ASSERT_TRUE(DrvProcessAttach(m_module));
        m_attached = true;
        m_printer = AddPrinter("Hallvik Constraints");
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        m_uiData = FillUiData(m_printer, nullptr);
        ASSERT_NE(nullptr, m_uiData);
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        FreeUiData(m_uiData);
        for (HANDLE printer : m_printers)
            ClosePrinter(printer);
        // A failed assertion ends SetUp early but TearDown still runs, so detach and unload each
        // test how far SetUp got.
        if (m_attached)
            DrvProcessDetach();
        if (m_module)
            m_package.Unload(m_module);
        QvTakeMessageBoxes();
    }

    HANDLE AddPrinter(const char* name)
    {
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(name);
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        // Kept for TearDown to close, including printers a test adds for itself.
        if (printer)
            m_printers.push_back(printer);
        return printer;
    }

    static UIGROUP* Feature(const UiData* uiData, const std::string& name)
    {
        return (UIGROUP*)LISTOBJ_Find((LISTOBJ*)uiData->ppd->features, name.c_str());
    }
    UIGROUP* Feature(const std::string& name) const { return Feature(m_uiData, name); }

    // "Feature=Option" into the record's selections; "Feature=" selects nothing.
    static void Select(UiData* uiData, const std::string& selection)
    {
        const size_t equal = selection.find('=');
        // A failed assertion returns from this function alone: the selection stays unwritten and
        // the calling test goes on.
        ASSERT_NE(std::string::npos, equal) << selection;
        UIGROUP* group = Feature(uiData, selection.substr(0, equal));
        ASSERT_NE(nullptr, group) << selection;
        // Stands when nothing follows the equals sign: in "Duplex=" the sign is at 6 and the size
        // is 7, so no option is looked up.
        WORD index = PPD_NO_OPTION;
        if (equal + 1 < selection.size()) {
            ASSERT_NE(nullptr, LISTOBJ_FindItemIndex((LISTOBJ*)group->options, selection.c_str() + equal + 1, &index))
                << selection;
        }
        // classIndex counts within one class, so the class has to choose the array; a document and
        // a printer feature can have the same index.
        BYTE* selections = group->printerFeature ? uiData->printerData.features : uiData->devMode.features;
        selections[group->classIndex] = (BYTE)index;
    }
    void Select(const std::vector<std::string>& selections)
    {
        for (const std::string& selection : selections)
            Select(m_uiData, selection);
    }

    static BOOL Collect(UIGROUP* group1, OPTIONHEAD* option1, UIGROUP* group2, OPTIONHEAD* option2, LPVOID context)
    {
        auto* pairs = (std::vector<std::string>*)context;
        // An option may be null and is then written as "?"; the groups must not be. TRUE asks for
        // the next pair.
        pairs->push_back(std::string(group1->list.name) + "=" + (option1 ? option1->list.name : "?") + ">" +
                         group2->list.name + "=" + (option2 ? option2->list.name : "?"));
        return TRUE;
    }

    DriverPackage m_package{"KQDRVP1.PPD", ConstraintsPpd()};
    HMODULE m_module = nullptr;
    bool m_attached = false;
    HANDLE m_printer = nullptr;
    UiData* m_uiData = nullptr;

private:
    std::vector<HANDLE> m_printers;
};
