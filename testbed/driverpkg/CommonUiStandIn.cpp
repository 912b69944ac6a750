// Stands in for the driver package's common-UI component "KQDRVCU.DLL": its
// export "getDevIC" gives an object that answers every method with success
// and, instead of drawing sheets, appends one line per call to
// kqdrvcu-journal.txt in the machine folder, which the tests read back:
//   getDevIC
//   SetRequestHandler
//   DocumentPropertySheets <reason>
//   DevicePropertySheets <reason>
//   Release
// fields separated by tabs, the reason the sheet record's (none without one).
// Its settings tree comes with the request handler's tests.
#include <fstream>
#include <string>

#include "platform/win32/Machine.h"
#include "ui/CommonUi.h"

namespace {

void Journal(const std::string& line)
{
    std::ofstream journal(QvMachineDir() + "/kqdrvcu-journal.txt", std::ios::app);
    journal << line << '\n';
}

std::string Reason(PPROPSHEETUI_INFO info)
{
    return info ? std::to_string(info->Reason) : std::string("none");
}

class CCommonUiStandIn final : public CommonUiObject
{
public:
    void Release() override
    {
        Journal("Release");
        delete this;
    }
    LONG DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM) override
    {
        Journal("DocumentPropertySheets\t" + Reason(info));
        return 0;
    }
    LONG DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM) override
    {
        Journal("DevicePropertySheets\t" + Reason(info));
        return 0;
    }
    LONG SetRequestHandler(PFN_RequestHandler handler, UiData* uiData) override
    {
        m_handler = handler;
        m_uiData = uiData;
        Journal("SetRequestHandler");
        return 0;
    }

private:
    PFN_RequestHandler m_handler = nullptr;
    UiData* m_uiData = nullptr;
};

} // namespace

extern "C" QVAPI CommonUiObject* getDevIC()
{
    Journal("getDevIC");
    return new CCommonUiStandIn;
}
