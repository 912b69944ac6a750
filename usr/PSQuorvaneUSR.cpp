/*
 * Runs the agent's main window, a property sheet with a page tree. The constructor reads language
 * and trace mode and adds the pages. OnInitDialog places the window, then either removes the
 * printers and ends, or sets the texts, posts the start-up commands and starts the timer. The
 * timer compares the settings with the values kept in the sheet, applies differences and, when
 * forced logoff is on, ends the session once only known programs are left in it. Closing minimises
 * the window; Quit ends the agent, asking first about unsaved changes.
 */
#include "PSQuorvaneUSR.h"

#include "MyPropPageFrameDefault.h"
#include "channels/WtsApi.h"
#include "foundation/PathUtil.h"
#include "foundation/StringSplitter.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "platform/mfc/Menu.h"
#include "platform/shell/ShellApi.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Locale.h"
#include "settings/QuorvaneSettings.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.Main");
    return logger;
}

// The categories whose priority follows the trace mode.
const TCHAR kAgentCategories[] = "qorlog.Quorvane";

// Programs that run in every session and do not keep it open, besides the
// agent's own program file.
const LPCTSTR kSessionPrograms[] = {"wfshell.exe", "ssonsvr.exe", "csrss.exe",
                                    "winlogon.exe", "rdpclip.exe", "quorvaneusr.exe"};

// Ties a control to the catalogue message that is its caption. A control missing from the tables
// below keeps the text of its dialog template when the language changes.
struct TControlText {
    int Control;
    int Message;
};

const TControlText kGeneralTexts[] = {
    {IDC_GENERAL_INFORMATIONS_GROUP, MSG_USR_INFORMATIONS}, {IDC_GENERAL_USER_NAME_LABEL, MSG_USR_USERNAME_LABEL},
    {IDC_GENERAL_SESSION_ID_LABEL, MSG_USR_SESSION_ID_LABEL}, {IDC_GENERAL_PROTOCOL_LABEL, MSG_USR_PROTOCOL_LABEL},
    {IDC_GENERAL_OPTIONS_GROUP, MSG_USR_OPTIONS}, {IDC_DISPLAY_ON_SERVER, MSG_USR_DISPLAY_DOCUMENT_SERVER},
    {IDC_NO_STATION_COMMUNICATION, MSG_USR_NO_STATION_COMMUNICATION},
    {IDC_KEEP_INTERMEDIATE_FILE, MSG_USR_DONT_DELETE_INTERMEDIATE_FILE_PS_FILE},
    {IDC_HIDE_WINDOW, MSG_USR_HIDE_WINDOW}, {IDC_GENERAL_PRINT_TEST, MSG_USR_PRINT_TEST},
    {IDC_GENERAL_WORK_DIR, MSG_USR_SERVERS_WORKING_DIR}, {IDC_GENERAL_OPTIONS, MSG_USR_OPTIONS},
};
const TControlText kPrintOptionsTexts[] = {
    {IDC_PRINT_OPTIONS_DEFAULT, MSG_USR_DEFAULT_PARAMETERS_483},
    {IDC_PRINT_OPTIONS_CLIENT, MSG_USR_USE_CLIENT_PARAMETERS}, {IDC_PRINT_OPTIONS_USER, MSG_USR_USE_USERS_PARAMETERS},
    {IDC_PRINT_CONFIG_PROFILE, MSG_USR_USE_USERS_PROFILE_PARAMETERS},
    {IDC_PRINT_CONFIG_MODULE_INI, MSG_USR_USE_MODULE_INI_PARAMETERS}, {IDC_PRINT_MODE_NONE, MSG_USR_DO_NOT_PRINT},
    {IDC_PRINT_MODE_DEFAULT_PRINTER, MSG_USR_USE_DEFAULT_PRINTER},
    {IDC_PRINT_MODE_CHOOSE_PRINTER, MSG_USR_CHOOSE_PRINTER}, {IDC_PRINT_MODE_PRINT_TO, MSG_USR_PRINT},
    {IDC_PRINT_MODE_SAVE, MSG_USR_SAVE_FILE}, {IDC_PRINT_MODE_MAIL, MSG_USR_SEND_EMAIL},
    {IDC_PRINT_PREVIEW, MSG_USR_PREVIEW},
};
const TControlText kClientOptionsTexts[] = {
    {IDC_CLIENT_OPTIONS_DEFAULT, MSG_USR_DEFAULT_PARAMETERS_495},
    {IDC_CLIENT_OPTIONS_FOLLOWING, MSG_USR_USE_FOLLOWING_PARAMETERS},
    {IDC_CLIENT_DESTINATION_GROUP, MSG_USR_DESTINATION_FOLDER},
    {IDC_CLIENT_FOLDER_LABEL, MSG_USR_LOCAL_CLIENT_FOLDER_LABEL},
    {IDC_CLIENT_DRIVE_LABEL, MSG_USR_MAPPED_DRIVE_UNC_PATH_LABEL},
    {IDC_CLIENT_CREATE_FOLDER, MSG_USR_CREATE_IF_DOESNT_EXIST}, {IDC_CLIENT_READER_LABEL, MSG_USR_READER_LABEL},
};
const TControlText kCustomizedOptionsTexts[] = {
    {IDC_CUSTOM_DEFAULT_PRINTER_CHECK, MSG_USR_CUSTOMIZED_DEFAULT_PRINTER},
    {IDC_CUSTOM_DEFAULT_PRINTER, MSG_USR_DEFAULT_PRINTER},
    {IDC_CUSTOM_PRINTER_NAME_CHECK, MSG_USR_CUSTOMIZED_PRINTER},
    {IDC_CUSTOM_DONT_ASK_DEFAULT_PRINTER, MSG_DONT_ASK_CHOOSING_DEFAULT_PRINTER},
    {IDC_CUSTOM_PREVIEW_TIMEOUT_CHECK, MSG_USR_CUSTOMIZED_PREVIEW_TIMEOUT},
    {IDC_CUSTOM_PREVIEW_TIMEOUT_LABEL, MSG_USR_PREVIEW_TIMEOUT_MS_LABEL},
    {IDC_CUSTOM_PRINT_TIMEOUT_CHECK, MSG_USR_CUSTOMIZED_PRINT_TIMEOUT},
    {IDC_CUSTOM_PRINT_TIMEOUT_LABEL, MSG_USR_PRINTING_TIMEOUT_MS_KB_LABEL},
    {IDC_CUSTOM_READER_TIMEOUT_CHECK, MSG_USR_CUSTOMIZED_SEARCH_AR_WINDOW_TIMEOUT},
    {IDC_CUSTOM_READER_TIMEOUT_LABEL, MSG_USR_SEARCH_AR_WINDOW_TIMEOUT_MS_LABEL},
    {IDC_CUSTOM_DDE_PRINT_CHECK, MSG_USR_CUSTOMIZED_DDE_PRINTING},
    {IDC_CUSTOM_DDE_PRINT, MSG_USR_USE_DDE_PRINTING_ACROBAT},
};
// The browse button keeps its template text "...".
const TControlText kCustomizedOptions2Texts[] = {
    {IDC_CUSTOM_COMPATIBILITY_CHECK, MSG_USR_CUSTOMIZED_CLIENT_COMPATIBILITY},
    {IDC_CUSTOM_COMPATIBILITY_LABEL, MSG_USR_CLIENT_COMPATIBILITY_LABEL},
    {IDC_CUSTOM_BANDWIDTH_CHECK, MSG_USR_CUSTOMIZED_BANDWIDTH},
    {IDC_CUSTOM_BANDWIDTH_LABEL, MSG_USR_BANDWIDTH_KBITS_S_LABEL},
    {IDC_CUSTOM_GS_PATH_CHECK, MSG_USR_CUSTOMIZED_GHOSTSCRIPT_PATH},
    {IDC_CUSTOM_CONVERTER_LABEL, MSG_USR_PS2PDF_CONVERTER_LABEL},
    {IDC_CUSTOM_DEBUG_MODE_CHECK, MSG_USR_CUSTOMIZED_DEBUG_MODE},
    {IDC_CUSTOM_DEBUG_MODE, MSG_USR_DEBUG_MODE_ACTIVATED},
};
const TControlText kTraceTexts[] = {
    {IDC_BP_LOG_FILE, MSG_USR_LOG_FILE_471}, {IDC_BP_LOG_DIRECTORY, MSG_USR_LOG_DIRECTORY},
    {IDC_BP_TEST_PAGE, MSG_USR_PRINT_TEST}, {IDC_BP_DEFAULT_PRINTER_LABEL, MSG_USR_DEFAULT_PRINTER_LABEL},
};

// A page by its template, its caption and the captions of its controls.
struct TPageTexts {
    // Pages are found by this template number and not by position, so the table does not depend on
    // the order in which the constructor adds them.
    UINT Template;
    int Caption;
    const TControlText* Controls;
    size_t Count;
};

// The compiler takes N from the array itself, so the count cannot drift from the table:
// kTraceTexts with its four rows gives 4. The pointer stays valid because the tables live as long
// as the program.
template <size_t N>
constexpr TPageTexts PageTexts(UINT templateId, int caption, const TControlText (&controls)[N])
{
    return {templateId, caption, controls, N};
}

// In the order their texts are set; the About page has its caption alone.
const TPageTexts kPageTexts[] = {
    PageTexts(IDD_PP_GENERAL, MSG_USR_GENERAL, kGeneralTexts),
    PageTexts(IDD_PP_USER_PRINT_OPTIONS, MSG_USR_PRINT_OPTIONS, kPrintOptionsTexts),
    PageTexts(IDD_PP_USER_CLIENT_OPTIONS, MSG_USR_CLIENT_OPTIONS, kClientOptionsTexts),
    PageTexts(IDD_PP_USER_CUSTOMIZED_OPTIONS, MSG_USR_CUSTOMIZED_OPTIONS_1, kCustomizedOptionsTexts),
    PageTexts(IDD_PP_USER_CUSTOMIZED_OPTIONS2, MSG_USR_CUSTOMIZED_OPTIONS_2, kCustomizedOptions2Texts),
    PageTexts(IDD_PP_BACKPROCESS, MSG_USR_TRACE, kTraceTexts),
};

// The catalogue's language of the sheet's: -1 selects English.
DWORD CatalogueLanguage(short language)
{
    // Going through int keeps the sign: -1 becomes 0xFFFFFFFF, the same value as the DWORD(-1)
    // that OnCommand passes for English.
    return DWORD(int(language));
}

void ExpandTree(CTreeCtrl& tree, HTREEITEM item)
{
    // Walks the siblings at one level and calls itself for the children of each, so the depth of
    // the calls is that of the tree. A null item, as an empty tree gives, ends it at once.
    for (; item; item = tree.GetNextSiblingItem(item)) {
        if (!tree.ItemHasChildren(item))
            continue;
        tree.Expand(item, TVE_EXPAND);
        ExpandTree(tree, tree.GetChildItem(item));
    }
}

} // namespace

CPSQuorvaneUSR::CPSQuorvaneUSR()
{
    Log();
    m_icon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_QUORVANE));
    m_language = ReadLanguage();
    // Reduced to 0 or 1, as OnTimer does with the value it reads. Otherwise a change from one
    // nonzero setting to another would look like a change of mode.
    m_traceMode = CQuorvaneCommon::SessionValueQuorvaneUSRDebugMode() ? 1 : 0;
    SetTraceLevel(m_traceMode);

    // The pages are members of the sheet, which gets only their addresses. They must not be
    // deleted separately.
    AddPage(&m_general);
    AddPage(&m_printOptions);
    AddPage(&m_clientOptions);
    AddPage(&m_customizedOptions);
    AddPage(&m_customizedOptions2);
    AddPage(&m_backProcess);
    AddPage(&m_about);

    SetTreeDefaultImages(IDB_TREE_IMAGES, 16, RGB(0, 128, 128));
    SetPageIcon(&m_general, IDI_PAGE_GENERAL);
    SetPageIcon(&m_printOptions, IDI_PAGE_OPTIONS);
    SetPageIcon(&m_customizedOptions, IDI_PAGE_OPTIONS);
    SetPageIcon(&m_customizedOptions2, IDI_PAGE_OPTIONS);
    SetPageIcon(&m_about, IDI_PAGE_ABOUT);
    // Needs m_language, so the language has to be read before this.
    SetEmptyPageText(GetMessageText(CatalogueLanguage(m_language), MSG_LEVEL_NONE, MSG_PLEASE_SELECT_CHILD_ITEM));
    SetTreeWidth(190);
    SetTreeViewMode(TRUE, TRUE, TRUE);
}

CPSQuorvaneUSR::~CPSQuorvaneUSR() = default;

CPropPageFrame* CPSQuorvaneUSR::CreatePageFrame()
{
    return new CMyPropPageFrameDefault;
}

// Never returns -1: that setting stands for the language of the user's Windows. The mask keeps the
// primary language and drops the region, so 0x0C0C and 0x040C both give 0x0C, which is 12.
short CPSQuorvaneUSR::ReadLanguage()
{
    const short language = short(CQuorvaneCommon::SessionValueQuorvaneLanguage());
    if (language != -1)
        return language;
    return short(GetUserDefaultLangID() & 0x3ff);
}

void CPSQuorvaneUSR::SetTraceLevel(BOOL debug)
{
    // The agent's loggers have names beginning with this category, so one call switches them
    // together.
    CLogFactory::Get().SetPriority(kAgentCategories, debug ? LogLevelDebug : LogLevelInfo);
}

BOOL CPSQuorvaneUSR::OnInitDialog()
{
    CTreePropSheet::OnInitDialog();
    QV_LOG(Log(), LogLevelDebug, "Initialization...");

    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);
    ModifyStyle(0, WS_MINIMIZEBOX);
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->AppendMenu(MF_STRING, SC_MINIMIZE, "Minimize");
    const int hidden[] = {IDCANCEL, IDHELP};
    for (int id : hidden)
        if (CWnd* button = GetDlgItem(id))
            button->ShowWindow(SW_HIDE);
    // The button moves into the corner only after Cancel and Help have been hidden.
    PlaceOkButton();
    PlaceWindow();
    // Set only after the window has its stored place. OnMove ignores moves before that, so the
    // positions passed through during creation do not overwrite the user's.
    m_placed = 1;
    m_backProcess.SetSheet(this);

    // A run that only removes printers ends here, before the language, the logon tasks and the
    // timer. It comes after SetSheet, so the page already knows its sheet.
    if (m_removePrinters) {
        QV_LOG(Log(), LogLevelInfo, "Destroying all autocreated printers...");
        m_backProcess.DestroyUserPrinters();
        EndDialog(0);
        return FALSE;
    }

    // Read once at the start, like the program list, so a change to either takes effect at the
    // next start of the agent.
    m_forceLogoff = CQuorvaneCommon::RegGetHKLMQuorvaneUSRForceLogoff() ? 1 : 0;
    CString programs;
    CQuorvaneCommon::RegReadHKCUQuorvaneUSRForceLogoffPrograms(programs);
    // The command line documents a comma-separated list, the setting has
    // been written with "|": either separates.
    programs.Replace(',', '|');
    const CStringSplitter parts(programs, '|');
    // For example "a.exe,b.exe||c.exe" leaves three names. Empty parts are dropped because
    // CheckForceLogoff uses an empty name for a process without one, and an empty entry would
    // match it.
    for (INT_PTR i = 0; i < parts.GetSize(); ++i)
        if (!parts.GetAt(i).IsEmpty())
            m_forceLogoffPrograms.Add(parts.GetAt(i));

    SetWindowText(m_title);
    // TRUE makes each page current once, which creates its window. Only then do its controls exist
    // to receive their texts.
    ApplyLanguage(m_language, TRUE);
    QV_LOG(Log(), LogLevelDebug, "Options:HideOnStartup=%d, StartMinimized=%d", int(m_hideOnStartup),
           int(m_startMinimized));

    // Minimised first, so that with both the window ends hidden.
    if (m_startMinimized)
        PostMessage(WM_COMMAND, MAKEWPARAM(IDC_SHEET_MINIMIZE, BN_CLICKED), 0);
    if (m_hideOnStartup)
        PostMessage(WM_COMMAND, MAKEWPARAM(IDC_HIDE_WINDOW, BN_CLICKED), 0);
    // What an earlier run left behind goes before the logon tasks create
    // the user's printers again.
    m_backProcess.DestroyUserPrinters();
    // Posted and not called directly, so the logon tasks start after this function has returned
    // and messages are being handled again.
    if (m_backProcess.m_hWnd)
        m_backProcess.PostMessage(WM_QV_POST_INIT);
    SetTimer(SHEET_TIMER, SHEET_TIMER_PERIOD);
    return TRUE;
}

void CPSQuorvaneUSR::PlaceOkButton()
{
    CWnd* ok = GetDlgItem(IDOK);
    if (!ok)
        return;
    CRect button;
    CRect client;
    ok->GetWindowRect(&button);
    GetClientRect(&client);
    // Only the size is taken from the screen rectangle; the place is counted from the client area
    // with a margin of 7. In a client area of 500 by 400 a button of 75 by 23 goes to 418, 370.
    ok->MoveWindow(client.right - 7 - button.Width(), client.bottom - 7 - button.Height(), button.Width(),
                   button.Height());
}

void CPSQuorvaneUSR::PlaceWindow()
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(&placement))
        return;
    const CRect normal(placement.rcNormalPosition);
    const int left = CQuorvaneCommon::SessionValueQuorvaneUSRPosLeft();
    const int top = CQuorvaneCommon::SessionValueQuorvaneUSRPosTop();
    // Only the corner is stored, while the size stays that of the window. A corner of 100, 50 with
    // a window of 600 by 400 gives the rectangle 100, 50, 700, 450.
    placement.rcNormalPosition = CRect(left, top, left + normal.Width(), top + normal.Height());
    // The sheet shows itself once it is set up, and not at all when it only
    // removes the printers: placing it must not show it.
    if (!IsWindowVisible())
        placement.showCmd = SW_HIDE;
    SetWindowPlacement(&placement);
}

// The caption is kept twice, in the page and in its tab, and both must change. The page tree is
// refilled separately by ApplyLanguage.
void CPSQuorvaneUSR::SetPageCaption(int index, const CString& caption)
{
    if (CPropertyPage* page = GetPage(index))
        page->SetCaption(caption);
    if (CTabCtrl* tab = GetTabControl())
        tab->SetItemText(index, caption);
}

void CPSQuorvaneUSR::ApplyLanguage(short language, BOOL activate)
{
    const DWORD texts = CatalogueLanguage(language);
    SetDlgItemText(IDOK, GetMessageText(texts, MSG_LEVEL_NONE, MSG_QUIT));
    SetDlgItemText(ID_APPLY_NOW, GetMessageText(texts, MSG_LEVEL_NONE, MSG_APPLY));
    for (const TPageTexts& page : kPageTexts) {
        int index = -1;
        for (int i = 0; i < GetPageCount(); ++i)
            if (GetPage(i)->m_nIDTemplate == page.Template)
                index = i;
        // A page that is not in the sheet is skipped, so the text table may hold more pages than
        // were added.
        if (index < 0)
            continue;
        if (activate)
            SetActivePage(index);
        // A page whose window has not been created gets its caption alone, as there are no
        // controls to set.
        if (HWND window = GetPage(index)->m_hWnd)
            for (size_t i = 0; i < page.Count; ++i)
                ::SetDlgItemText(window, page.Controls[i].Control,
                                 GetMessageText(texts, MSG_LEVEL_NONE, page.Controls[i].Message));
        SetPageCaption(index, GetMessageText(texts, MSG_LEVEL_NONE, page.Caption));
    }
    SetPageCaption(GetPageIndex(&m_about), GetMessageText(texts, MSG_LEVEL_NONE, MSG_ABOUT));
    if (IsTreeViewMode()) {
        // The refill comes after the captions are set, so that the tree shows the new ones. The
        // refilled tree is then expanded again as a whole.
        RefillPageTree();
        if (CTreeCtrl* tree = GetPageTreeControl())
            ExpandTree(*tree, tree->GetRootItem());
    }
    // Undoes the activation of the pages above. A language change from the timer also brings the
    // user back to General.
    SetActivePage(&m_general);
    // The frame keeps the caption it was given when General became current.
    if (GetActivePage() == &m_general)
        OnPageActivated(GetActiveIndex());
}

BOOL CPSQuorvaneUSR::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Yes leaves the switch and reaches the base class, which handles OK as usual. Any answer but
    // Yes or No keeps the sheet open with its changes. Without changes the question is skipped.
    if (id == IDOK && code == BN_CLICKED && m_modified) {
        // The question is always in English, whatever the sheet's language.
        const CString text = GetMessageText(DWORD(-1), MSG_LEVEL_NONE, MSG_SAVE_CHANGES);
        const CString caption = GetMessageText(DWORD(-1), MSG_LEVEL_NONE, MSG_CONFIRMATION);
        switch (::MessageBoxA(m_hWnd, text, caption, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            break;
        case IDNO:
            // As Cancel would: no page applies anything.
            EndDialog(0);
            return TRUE;
        default:
            return TRUE;
        }
    } else if (id == IDCANCEL) {
        // The agent ends by Quit alone.
        return TRUE;
    } else if (id == IDC_SHEET_MINIMIZE) {
        QV_LOG(Log(), LogLevelDebug, "Minimizing window...");
        ShowWindow(SW_MINIMIZE);
        return TRUE;
    } else if (id == IDC_HIDE_WINDOW) {
        QV_LOG(Log(), LogLevelDebug, "Hiding window...");
        ShowWindow(SW_HIDE);
        return TRUE;
    }
    return CTreePropSheet::OnCommand(wParam, lParam);
}

BOOL CPSQuorvaneUSR::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Pages send these messages when their changed state is set or cleared. The sheet notes the
    // state for the question at Quit and still passes the message on, as the base class needs it
    // too.
    if (message == PSM_CHANGED)
        m_modified = TRUE;
    else if (message == PSM_UNCHANGED)
        m_modified = FALSE;
    return CTreePropSheet::OnWndMsg(message, wParam, lParam, result);
}

void CPSQuorvaneUSR::OnClose()
{
    ShowWindow(SW_MINIMIZE);
}

void CPSQuorvaneUSR::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the four low bits of the command internally, so they are masked off before the
    // comparison.
    if ((id & 0xFFF0) == SC_CLOSE) {
        ShowWindow(SW_MINIMIZE);
        return;
    }
    Default();
}

void CPSQuorvaneUSR::OnMove(int x, int y)
{
    Default();
    if (!m_placed)
        return;
    // The placement is used instead of x and y because it holds the restored position even while
    // the window is minimised. PlaceWindow sets the same rectangle, so the stored values come back
    // in the same coordinates.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(&placement))
        return;
    CQuorvaneCommon::RegSetHKCUQuorvaneUSRPosLeft(int(placement.rcNormalPosition.left));
    CQuorvaneCommon::RegSetHKCUQuorvaneUSRPosTop(int(placement.rcNormalPosition.top));
}

void CPSQuorvaneUSR::OnTimer(UINT_PTR id)
{
    if (id == SHEET_TIMER) {
        const short language = ReadLanguage();
        // Compared first because applying a language rebuilds the tree and jumps to General, which
        // must not happen at each tick.
        if (language != m_language) {
            m_language = language;
            ApplyLanguage(language, FALSE);
        }
        const DWORD traceMode = CQuorvaneCommon::SessionValueQuorvaneUSRDebugMode() ? 1 : 0;
        if (traceMode != m_traceMode) {
            m_traceMode = traceMode;
            // Written at information level, which both trace modes let through, so the change
            // shows in the log whichever way it goes.
            QV_LOG(Log(), LogLevelInfo, "Trace mode has changed. New level: %s",
                   GetPriorityName(traceMode ? LogLevelDebug : LogLevelInfo));
            SetTraceLevel(traceMode);
        }
        if (m_forceLogoff)
            CheckForceLogoff();
    }
    Default();
}

// Compares whole file names, including the extension, without regard to case. "explorer.exe" is
// not among the fixed names, so it keeps the session open unless the user's list holds it.
BOOL CPSQuorvaneUSR::IsSessionProgram(LPCTSTR name) const
{
    if (GetPathPart(GetModuleFilePath(NULL), PathPartFileName).CompareNoCase(name) == 0)
        return TRUE;
    for (LPCTSTR program : kSessionPrograms)
        if (CString(program).CompareNoCase(name) == 0)
            return TRUE;
    for (INT_PTR i = 0; i < m_forceLogoffPrograms.GetSize(); ++i)
        if (m_forceLogoffPrograms.GetAt(i).CompareNoCase(name) == 0)
            return TRUE;
    return FALSE;
}

void CPSQuorvaneUSR::CheckForceLogoff()
{
    // Whenever the session's state cannot be learned, here or below, the function returns without
    // logging off and the next timer tick tries again.
    if (!m_sessionApi.IsStarted())
        return;
    PWTS_PROCESS_INFOA processes = nullptr;
    DWORD count = 0;
    if (!CWtsApi::EnumerateProcesses(processes, count))
        return;
    DWORD session = 0;
    // Starts as FALSE if the session number is unknown, which skips the loop and prevents a logoff
    // based on a wrong session.
    BOOL onlySessionPrograms = CWtsApi::GetCurrentSessionId(session);
    // The list covers the processes of the whole machine, so those of other sessions are passed
    // over. One unknown program in this session is enough to stop the search.
    for (DWORD i = 0; onlySessionPrograms && i < count; ++i)
        if (processes[i].SessionId == session &&
            !IsSessionProgram(processes[i].pProcessName ? processes[i].pProcessName : ""))
            onlySessionPrograms = FALSE;
    // Freed before the result is judged, so the list is released on both ways out.
    CWtsApi::FreeMemory(processes);
    if (!onlySessionPrograms)
        return;
    QV_LOG(Log(), LogLevelInfo, "%s",
           (LPCTSTR)GetMessageText(CatalogueLanguage(m_language), MSG_LEVEL_NONE, MSG_USR_NO_MORE_PROCESS_AUTO_QUIT));
    ExitWindowsEx(EWX_LOGOFF, 0);
}

BEGIN_MESSAGE_MAP(CPSQuorvaneUSR, CTreePropSheet)
ON_WM_TIMER()
ON_WM_MOVE()
ON_WM_CLOSE()
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()
