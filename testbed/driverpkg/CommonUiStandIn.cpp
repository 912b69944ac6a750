// Stands in for the driver package's common-UI component "KQDRVCU.DLL": its
// export "getDevIC" gives an object with a settings tree read from the
// description file beside the module (KQDRVCU.tree.txt, see
// TreeDescription.h); without a readable description there is no object.
// Instead of drawing the driver's sheets it adds one page that shows the
// tree (TreePage.h), after it asked the driver's handler for the requests
// the description binds to nodes. It appends one line per call of its
// methods to kqdrvcu-journal.txt in the machine folder, which the tests read
// back:
//   getDevIC
//   SetRequestHandler
//   DocumentPropertySheets <reason>
//   DevicePropertySheets <reason>
//   Release
//   DllRegisterServer
//   DllUnregisterServer
// fields separated by tabs, the reason the sheet record's (none without one).
// The exports of CommonUiDriver.h let a test reach the tree and make
// requests through the installed handler.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "CommonUiDriver.h"
#include "SettingsTree.h"
#include "StandInJournal.h"
#include "TreeDescription.h"
#include "TreePage.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/WinError.h"

namespace {

void Journal(const std::string& line)
{
    qvjournal::AppendLine("kqdrvcu-journal.txt", line);
}

std::string Reason(PPROPSHEETUI_INFO info)
{
    return info ? std::to_string(info->Reason) : std::string("none");
}

HINSTANCE g_instance = nullptr;

BOOL WINAPI ModuleEntry(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_instance = instance;
    return TRUE;
}

struct TEntryRegistration {
    TEntryRegistration() { QvRegisterDllEntry(&ModuleEntry, this); }
    ~TEntryRegistration() { QvUnregisterDllEntry(this); }
};
const TEntryRegistration g_entry;

// The description file beside the module, as a host path.
std::string DescriptionFile()
{
    std::string path = QvModuleFile(g_instance);
    const size_t folder = path.find_last_of("\\/");
    path = (folder == std::string::npos ? std::string() : path.substr(0, folder + 1)) + "KQDRVCU.tree.txt";
    return QvHostPath(path.c_str());
}

class CCommonUiStandIn;

// The objects not released yet, the newest last: a test reaches the one the
// driver holds through them.
std::mutex g_liveLock;
std::vector<CCommonUiStandIn*> g_live;

class CCommonUiStandIn final : public CommonUiObject
{
public:
    BOOL LoadTree()
    {
        CTreeDescription description;
        return description.Load(DescriptionFile(), m_tree);
    }

    void Release() override
    {
        Journal("Release");
        {
            std::lock_guard<std::mutex> guard(g_liveLock);
            g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
        }
        delete this;
    }
    LONG DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM) override
    {
        Journal("DocumentPropertySheets\t" + Reason(info));
        return Sheet(info);
    }
    LONG DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM) override
    {
        Journal("DevicePropertySheets\t" + Reason(info));
        return Sheet(info);
    }
    LONG SetRequestHandler(PFN_RequestHandler handler, UiData* uiData) override
    {
        m_handler = handler;
        m_uiData = uiData;
        Journal("SetRequestHandler");
        return 0;
    }

    CSettingsTree& Tree() { return m_tree; }

    LONG Request(LONG code, DWORD action, SettingsNode* node, BOOL* issued)
    {
        const bool canIssue = m_handler && m_tree.Own(node);
        if (issued)
            *issued = canIssue ? TRUE : FALSE;
        if (!canIssue)
            return 1;
        UiRequest request{code, action, m_uiData, node};
        return m_handler(&request);
    }

    // The requests a sheet makes as it opens: the lists filled first, so
    // that the settings that choose from them find their choices (clones of
    // templates among them), then a get of every bound setting; the
    // templates themselves stand for no setting.
    DWORD OpenRequests()
    {
        if (!m_handler)
            return 0;
        DWORD issued = 0;
        for (DWORD action : {UIREQUEST_FILL, UIREQUEST_GET}) {
            for (CTreeNode* node : BoundNodes(action)) {
                Request(node->RequestCode(), action, node, nullptr);
                ++issued;
            }
        }
        return issued;
    }

private:
    std::vector<CTreeNode*> BoundNodes(DWORD action)
    {
        const CTreeNode* templates = m_tree.RootNode()->Resolve(u"\\Templates");
        std::vector<CTreeNode*> nodes;
        m_tree.Walk([&](CTreeNode& node, int) {
            if (!node.Bound() || node.RequestAction() != action)
                return;
            for (const CTreeNode* up = &node; up; up = up->Parent())
                if (up == templates)
                    return;
            nodes.push_back(&node);
        });
        return nodes;
    }

    LONG Sheet(PPROPSHEETUI_INFO info)
    {
        if (!info || !info->pfnComPropSheet)
            return 0;
        if (info->Reason == PROPSHEETUI_REASON_INIT) {
            OpenRequests();
            auto page = std::make_unique<CTreePage>(m_tree, g_instance);
            if (!page->Add(info))
                return 1;
            m_pages[info->hComPropSheet] = std::move(page);
        } else if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
            m_pages.erase(info->hComPropSheet);
        }
        return 0;
    }

    CSettingsTree m_tree;
    PFN_RequestHandler m_handler = nullptr;
    UiData* m_uiData = nullptr;
    // The page of each sheet shown, until the sheet is destroyed.
    std::map<HANDLE, std::unique_ptr<CTreePage>> m_pages;
};

CCommonUiStandIn* Live(CommonUiObject* object)
{
    std::lock_guard<std::mutex> guard(g_liveLock);
    auto found = std::find(g_live.begin(), g_live.end(), object);
    return found == g_live.end() ? nullptr : *found;
}

} // namespace

// The component's registration, which the driver asks for as drivers that
// list the component come and go.
extern "C" QVAPI HRESULT DllRegisterServer()
{
    Journal("DllRegisterServer");
    return S_OK;
}

extern "C" QVAPI HRESULT DllUnregisterServer()
{
    Journal("DllUnregisterServer");
    return S_OK;
}

extern "C" QVAPI CommonUiObject* getDevIC()
{
    Journal("getDevIC");
    auto object = std::make_unique<CCommonUiStandIn>();
    if (!object->LoadTree())
        return nullptr;
    std::lock_guard<std::mutex> guard(g_liveLock);
    g_live.push_back(object.get());
    return object.release();
}

extern "C" QVAPI CommonUiObject* QvCommonUiObject()
{
    std::lock_guard<std::mutex> guard(g_liveLock);
    return g_live.empty() ? nullptr : g_live.back();
}

extern "C" QVAPI SettingsNode* QvCommonUiRoot(CommonUiObject* object)
{
    CCommonUiStandIn* live = Live(object);
    return live ? live->Tree().RootNode() : nullptr;
}

extern "C" QVAPI LONG QvCommonUiRequest(CommonUiObject* object, LONG code, DWORD action, SettingsNode* node,
                                        BOOL* issued)
{
    CCommonUiStandIn* live = Live(object);
    if (!live) {
        if (issued)
            *issued = FALSE;
        return 1;
    }
    return live->Request(code, action, node, issued);
}

extern "C" QVAPI DWORD QvCommonUiOpenRequests(CommonUiObject* object)
{
    CCommonUiStandIn* live = Live(object);
    return live ? live->OpenRequests() : 0;
}

extern "C" QVAPI BOOL QvCommonUiTakeJournal(CommonUiObject* object, std::vector<std::string>* lines)
{
    CCommonUiStandIn* live = Live(object);
    if (!live || !lines)
        return FALSE;
    *lines = live->Tree().TakeJournal();
    return TRUE;
}
