#pragma once
// The agent's one window: a tree-navigated property sheet whose modal loop is
// the agent's main loop for the whole session. It decides how the window
// starts (hidden, minimised) and where it stands, turns closing into
// minimising, asks before unsaved changes are lost on Quit, localises every
// caption from the catalogue, and on a 500 ms timer follows the language and
// trace-mode settings and logs the session off when only the listed programs
// are left in it.
#include "PPAbout.h"
#include "PPBackProcess.h"
#include "PPGeneral.h"
#include "PPUserClientOptions.h"
#include "PPUserCustomizedOptions.h"
#include "PPUserCustomizedOptions2.h"
#include "PPUserPrintOptions.h"
#include "UsrResourceIds.h"
#include "channels/IndWtsCtxApi.h"
#include "platform/mfc/Array.h"
#include "platform/mfc/TreePropSheet.h"

constexpr UINT_PTR SHEET_TIMER = 1;
constexpr UINT SHEET_TIMER_PERIOD = 500;
constexpr UINT IDC_SHEET_MINIMIZE = 101;

class CPSQuorvaneUSR : public CTreePropSheet
{
public:
    CPSQuorvaneUSR();
    ~CPSQuorvaneUSR() override;

    // Sets every caption in the language; with activate each page is made
    // the current one first, so that its window exists. Ends on General.
    void ApplyLanguage(short language, BOOL activate);
    // Logs the session off when every process left in it is one of the
    // session's own programs or of the user's force-logoff programs.
    void CheckForceLogoff();

    short GetLanguage() const { return m_language; }
    CPPBackProcess& GetBackProcess() { return m_backProcess; }
    CPPGeneral& GetGeneralPage() { return m_general; }
    CPPUserPrintOptions& GetPrintOptionsPage() { return m_printOptions; }
    CPPUserClientOptions& GetClientOptionsPage() { return m_clientOptions; }
    CPPUserCustomizedOptions& GetCustomizedOptionsPage() { return m_customizedOptions; }
    CPPUserCustomizedOptions2& GetCustomizedOptions2Page() { return m_customizedOptions2; }
    CPPAbout& GetAboutPage() { return m_about; }
    CIndWtsCtxApi& GetSessionApi() { return m_sessionApi; }

    CString m_title;
    CString m_qvSites;
    DWORD m_hideOnStartup = 0;
    DWORD m_startMinimized = 0;
    DWORD m_startInTray = 0;
    DWORD m_placed = 0;
    DWORD m_removePrinters = 0;

    BOOL OnInitDialog() override;

protected:
    DECLARE_MESSAGE_MAP()
    CPropPageFrame* CreatePageFrame() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnTimer(UINT_PTR id);
    void OnMove(int x, int y);
    void OnClose();
    void OnSysCommand(UINT id, LPARAM lParam);

private:
    // The language setting; -1 stands for the user's default language.
    static short ReadLanguage();
    static void SetTraceLevel(BOOL debug);

    // The OK button at the sheet's bottom right corner, the sheet at the
    // user's position.
    void PlaceOkButton();
    void PlaceWindow();
    void SetPageCaption(int index, const CString& caption);
    BOOL IsSessionProgram(LPCTSTR name) const;

    CPPBackProcess m_backProcess;
    CPPAbout m_about;
    CPPGeneral m_general;
    CPPUserClientOptions m_clientOptions;
    CPPUserPrintOptions m_printOptions;
    CPPUserCustomizedOptions m_customizedOptions;
    CPPUserCustomizedOptions2 m_customizedOptions2;
    short m_language = -1;
    DWORD m_traceMode = 0;
    HICON m_icon = NULL;
    DWORD m_forceLogoff = 0;
    CStringArray m_forceLogoffPrograms;
    CIndWtsCtxApi m_sessionApi;
    BOOL m_modified = FALSE;
};
