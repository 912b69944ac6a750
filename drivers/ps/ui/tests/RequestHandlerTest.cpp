// The request handler as the common-UI component drives it: every request
// code with each action, the inline answers, the generic handlers with the
// setting each one changes in the UiData, the layout, paper, finishing and
// quality requests' edge cases, the watermark lists and edits, and the
// personal profiles with the profile utility's stand-in, on a
// small settings tree of the component's shape and a printer of the
// package's driver whose PPD has the maker's finishing features.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "ModalAnswer.h"
#include "driverpkg/CommonUiDriver.h"
#include "driverpkg/SettingsTree.h"
#include "driverpkg/TreeDescription.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"
#include "platform/win32/File.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"
#include "testing/DriverPackage.h"
#include "ui/CommonUi.h"
#include "ui/ListRequests.h"
#include "ui/Overlays.h"
#include "ui/TrueTypeSubst.h"
#include "ui/ModuleInit.h"
#include "ui/InstalledConfig.h"
#include "ui/PageAccessors.h"
#include "ui/ProfileRequests.h"
#include "ui/PropSheetServices.h"
#include "ui/RequestAccessors.h"
#include "ui/RequestHandler.h"
#include "ui/SettingAccessors.h"
#include "ui/StrCopy.h"
#include "ui/UiAccess.h"
#include "ui/UiData.h"
#include "ui/WatermarkRecord.h"
#include "ui/WatermarkStore.h"

namespace {

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Requests"
*LanguageLevel: "3"
*ColorDevice: True
*OpenUI *Duplex: PickOne
*DefaultDuplex: None
*Duplex None: ""
*Duplex DuplexNoTumble: ""
*Duplex DuplexTumble: ""
*CloseUI: *Duplex
*OpenUI *Resolution: PickOne
*DefaultResolution: 600dpi
*Resolution 600dpi: ""
*Resolution 1200dpi: ""
*CloseUI: *Resolution
*OpenUI *HolePunch: PickOne
*DefaultHolePunch: None
*HolePunch None: ""
*HolePunch True: ""
*HolePunch Left: ""
*CloseUI: *HolePunch
*OpenUI *StapleLocation: PickOne
*DefaultStapleLocation: False
*StapleLocation False: ""
*StapleLocation UpperLeft: ""
*CloseUI: *StapleLocation
*JCLOpenUI *JCLTonerDarkness: PickOne
*DefaultJCLTonerDarkness: 3
*JCLTonerDarkness None: ""
*JCLTonerDarkness 1: ""
*JCLTonerDarkness 3: ""
*JCLTonerDarkness 5: ""
*JCLCloseUI: *JCLTonerDarkness
*OpenUI *JCLEconomode: Boolean
*DefaultJCLEconomode: Off
*JCLEconomode Off: ""
*JCLEconomode On: ""
*CloseUI: *JCLEconomode
*OpenGroup: InstallableOptions
*OpenUI *OutputBins: PickOne
*DefaultOutputBins: Standard
*OutputBins Standard: ""
*OutputBins Stacker: ""
*OutputBins Mailbox: ""
*CloseUI: *OutputBins
*OpenUI *Finisher: Boolean
*DefaultFinisher: False
*Finisher False: ""
*Finisher True: ""
*CloseUI: *Finisher
*OpenUI *VMOption: PickOne
*DefaultVMOption: 16MB
*VMOption 16MB: "4000000"
*VMOption 64MB: "30000000"
*VMOption 128MB: "90000000"
*CloseUI: *VMOption
*CloseGroup: InstallableOptions
*OpenUI *PageSize: PickOne
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
*PageSize Letter: "<</PageSize [612 792]>>setpagedevice"
*CloseUI: *PageSize
*CustomPageSize True: "pop pop pop <</PageSize [5 -2 roll]>>setpagedevice"
*ParamCustomPageSize Width: 1 points 72 612
*ParamCustomPageSize Height: 2 points 72 1008
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
*MaxMediaWidth: "612"
*MaxMediaHeight: "1008"
*OpenUI *InputSlot: PickOne
*DefaultInputSlot: Tray1
*InputSlot Tray1: ""
*InputSlot Tray2: ""
*CloseUI: *InputSlot
)";

// Answers an empty string when the spooler gives no directory, so a caller that appends a
// subfolder would then build a path from the root. The profile test passes the result on inside an
// ASSERT_TRUE.
std::string DriverDirectory()
{
    // Zero-filled at the start and returned through the std::string conversion, which copies the
    // text up to its terminator before the local array goes away.
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder), &needed))
        return std::string();
    return folder;
}

// Lets unique_ptr release a UiData through FreeUiData, not through delete. Open replaces the held
// UiData many times within one test, and each replacement frees the previous one this way.
struct TUiDataDeleter {
    void operator()(UiData* uiData) const { FreeUiData(uiData); }
};
using TUiData = std::unique_ptr<UiData, TUiDataDeleter>;

// The three failure codes the tables expect. kInvalid answers an action the code does not take,
// kNoValue a set from a node that holds no value, and kReadFailed a value of the wrong type, such
// as text where a short is read. They are LONG so that they compare with the handler's result
// without a sign mismatch.
const LONG kInvalid = E_INVALIDARG;
const LONG kNoValue = SETTINGS_E_NOVALUE;
const LONG kReadFailed = SETTINGS_E_TYPE;

// The component's tree as the cases build it: a node is made with the
// nodes on its way by the tree's description reader, values are stored as
// the component stores them.
class CCaseTree
{
public:
    // Creates the path by parsing a one-line description into the tree, then resolves it. Request
    // calls this again for a node whose value a test has just set, so the cases depend on a
    // repeated parse leaving existing nodes and their values alone.
    CTreeNode* Node(const std::string& path)
    {
        CTreeDescription description;
        EXPECT_TRUE(description.Parse("\"" + path + "\" -", m_tree)) << description.GetLastErrorText();
        return Existing(path);
    }
    // Looks a path up without creating it and gives null when it is not there. Use it where
    // absence is part of the check, as after a removal; Node would bring the missing node back.
    CTreeNode* Existing(const std::string& path) { return m_tree.RootNode()->Resolve(QvUtf16(path)); }
    // Makes the path when needed and overwrites the value. A failed store is reported with the
    // path but does not stop the test.
    void Set(const std::string& path, const TaggedValue& value) { EXPECT_EQ(0, Node(path)->Assign(value)) << path; }
    void SetText(const std::string& path, const std::string& text) { Set(path, String(text)); }
    // A setting with choices under "Options", each "name" or "name=number";
    // its default is the first.
    void Choices(const std::string& path, const std::vector<std::string>& choices)
    {
        // Made before the loop so that the setting exists even with an empty choice list, in which
        // case it gets neither options nor a default.
        Node(path);
        for (const std::string& choice : choices) {
            // With "600dpi=600" the sign is at 6, so the option is named "600dpi" and holds the
            // short 600. With "inch" nothing is found, substr takes the whole text and the option
            // gets no value.
            const size_t equals = choice.find('=');
            CTreeNode* option = Node(path + "\\Options\\" + choice.substr(0, equals));
            if (equals != std::string::npos)
                option->Assign(CCommonUiDriver::Short(SHORT(std::stoi(choice.substr(equals + 1)))));
        }
        // The default is a text path relative to the setting, such as "Options\600dpi". The
        // setting's own value stays untouched, so a test that needs a selection calls Choose
        // afterwards.
        if (!choices.empty())
            SetText(path + "\\Default", "Options\\" + choices.front().substr(0, choices.front().find('=')));
    }
    // The setting's value becomes its choice of that name.
    void Choose(const std::string& path, const std::string& choice)
    {
        // Uses Existing so that a misspelt choice fails here instead of being created as a new
        // option.
        CTreeNode* option = Existing(path + "\\Options\\" + choice);
        // The assertion leaves only this helper. The calling test goes on with the old value, so
        // look at this message first when later checks fail as well.
        ASSERT_NE(nullptr, option) << path << " " << choice;
        TaggedValue value{};
        // A selection is a reference to the option node, not its name. That is why reading a
        // chosen setting as text gives the option's full path, such as "\HolePunch\Options\Left".
        value.type = TAGGED_NODE;
        value.node = option;
        Set(path, value);
    }
    void Attribute(const std::string& path, const std::string& name, const TaggedValue& value)
    {
        // Attributes sit beside a node's value and children. The handler's lists use them for
        // identity, for instance "ppdId" to tie a choice to a PPD keyword, so a choice without the
        // attribute cannot be matched to the PPD.
        EXPECT_EQ(0, Node(path)->Attribute(QvUtf16(name))->Assign(value)) << path << " " << name;
    }
    // "(no node)" tells a path that is missing from a node that is there with an empty value,
    // which the removal checks depend on.
    std::string Text(const std::string& path)
    {
        CTreeNode* node = Existing(path);
        return node ? QvUtf8(node->ValueText().c_str()) : "(no node)";
    }
    // The text stays with the tree.
    TaggedValue String(const std::string& text)
    {
        TaggedValue value{};
        value.type = TAGGED_STRING;
        // The tagged value carries just a pointer, and the converted string is a temporary that
        // ends with this statement. Keeping the text in the tree makes the pointer good for as
        // long as the tree lives.
        value.string = m_tree.Keep(QvUtf16(text));
        return value;
    }
    // Reading the journal empties it. Tests call this once right before a request to drop the
    // lines that building the tree left, and again afterwards to see only what the request did.
    std::vector<std::string> TakeJournal() { return m_tree.TakeJournal(); }

private:
    CSettingsTree m_tree;
};

// Holds the chain each test needs: the installed package, the attached printer, the UiData filled
// from it and the tree. The members are public because the table rows' lambdas receive a
// RequestHandlerTest reference and reach into it from outside the class.
class RequestHandlerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The package comes first, because the driver attaches to it, the printer comes from the
        // driver and the UiData is filled from the printer. Each step asserts, so a failed
        // installation does not surface later as a null handle.
        m_package = std::make_unique<DriverPackage>("KQDRVP3.PPD", kPpd);
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, sizeof(system));
        std::filesystem::copy_file(QV_HLVLOG_STANDIN, QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()),
                                   std::filesystem::copy_options::overwrite_existing);
        // Drops message boxes recorded before this point, so that a test which expects none does
        // not see an earlier one.
        QvTakeMessageBoxes();
        ASSERT_NO_FATAL_FAILURE(m_driver.Attach(*m_package, "Hallvik Requests"));
        m_printer = m_driver.Printer();
        Open();
    }

    void TearDown() override
    {
        // Undone in reverse order: the UiData was filled through the printer handle, so it goes
        // before the driver that owns the handle is released, and the package goes last of the
        // three. Restoring the module exports and emptying the message boxes keeps the next test
        // independent.
        m_uiData.reset();
        m_driver.Release();
        m_package.reset();
        QvRestoreModuleExports();
        QvTakeMessageBoxes();
    }

    // Gives the test a newly filled UiData. The tree is not rebuilt, so nodes made before the call
    // stay; only the changed flag goes back to 0. Pass nonzero to act as the printer's sheet
    // instead of the document's.
    void Open(DWORD printerProperties = 0)
    {
        // FillUiData runs before reset frees the old UiData, so for a moment both exist on the
        // same printer handle. Pointers or references into the old one, such as a PSDEVMODE
        // reference, are dead after this line.
        m_uiData.reset(FillUiData(m_printer, nullptr));
        ASSERT_NE(nullptr, m_uiData);
        // Set before PrepareDataForCommonUi so that the preparation already sees which sheet is
        // being opened.
        m_uiData->printerProperties = printerProperties;
        // As the sheets have it: the lists filled and the user's key open.
        PrepareDataForCommonUi(m_uiData.get());
        ASSERT_NE(nullptr, m_uiData->userKey);
        m_tree.Set("\\DeviceContext\\SettingsChanged", CCommonUiDriver::Bool(0));
    }

    // Sends one request to the handler the way the component does, with the UiData as its context.
    // The node is created when it does not exist, so the handler always gets a node here, though
    // possibly one without a value.
    LONG Request(LONG code, DWORD action, const std::string& path)
    {
        UiRequest request = {code, action, m_uiData.get(), m_tree.Node(path)};
        return RequestHandler(&request);
    }

    // The apply flag as the tree and the UiData hold it.
    std::string Apply()
    {
        // Joins both copies of the flag so that one comparison catches them drifting apart: "1/1"
        // after a set that marks the sheet, "0/0" when nothing was marked. A mixed answer such as
        // "1/0" means only one side was updated.
        return m_tree.Text("\\DeviceContext\\SettingsChanged") + "/" + std::to_string(m_uiData->enableApply);
    }
    void ClearApply()
    {
        // Both copies have to be cleared together; with just one of them at 0 a later "0/0" check
        // would fail for a reason that has nothing to do with the request.
        m_tree.Set("\\DeviceContext\\SettingsChanged", CCommonUiDriver::Bool(0));
        m_uiData->enableApply = 0;
    }

    // The watermark parts of the component's tree: the template, the
    // counter, the page mode and both selections, and the add form.
    void WatermarkTree()
    {
        // The template and the add form get the same shape, since a watermark's fields are read
        // from the form and new list nodes carry the template's fields.
        CCaseTree& t = m_tree;
        const std::string w = "\\Templates\\Watermark";
        t.Node(w);
        t.Attribute(w, "wmId", t.String(""));
        t.Attribute(w, "psId", t.String(""));
        t.Attribute(w, "orgin", t.String("user"));
        for (const std::string& form : {w, std::string("\\Procedures\\AddWatermark")}) {
            t.SetText(form + "\\resId", " ");
            t.Set(form + "\\Angle", CCommonUiDriver::Short(0));
            t.Choices(form + "\\Units", {"inch", "metric"});
            t.Set(form + "\\X", CCommonUiDriver::Short(0));
            t.Set(form + "\\Y", CCommonUiDriver::Short(0));
            t.Choices(form + "\\Color", {"Black", "Red"});
            // The colour is matched by this number, not by the option's name. COLORREF keeps red
            // in its lowest byte, so 0xFF is full red and 0 is black.
            t.Attribute(form + "\\Color\\Options\\Black", "COLORREF", CCommonUiDriver::ULong(0));
            t.Attribute(form + "\\Color\\Options\\Red", "COLORREF", CCommonUiDriver::ULong(0xFF));
            t.Set(form + "\\Intensity", CCommonUiDriver::Short(100));
            t.Choices(form + "\\Font\\Size", {"_12=12", "_72=72"});
            t.Choices(form + "\\Font\\CharSet", {"Default=1"});
            for (const char* property : {"Bold", "Italic", "Underline", "Outline", "Strikeout"}) {
                t.Choices(form + "\\Font\\" + property, {"off", "on"});
                // Choices sets just the default, so the style needs an explicit selection before a
                // request can read its value.
                t.Choose(form + "\\Font\\" + property, "off");
            }
        }
        // Listed watermarks are named by this counter. Starting at 1, two additions make the nodes
        // "1" and "2" and leave 3 here, which the request test relies on when it addresses nodes
        // by number.
        t.Set("\\PrivateDevmode\\Watermarks\\NextId", CCommonUiDriver::Short(1));
        t.Choices("\\PrivateDevmode\\Watermarks", {"None", "AllPages", "FirstOther", "OddEven"});
        for (const char* page : {"Watermark1", "Watermark2"}) {
            const std::string list = std::string("\\PrivateDevmode\\Watermarks\\") + page;
            t.Choices(list, {"wmnone"});
            t.Attribute(list + "\\Options\\wmnone", "wmId", t.String("wmnone"));
            t.Attribute(list + "\\Options\\wmnone", "orgin", t.String("builtin"));
        }
        t.Node("\\PrinterSpec\\Watermarks");
        // Device units per inch for positions. At 1200, a Y of 1200 is one inch.
        t.Set("\\DeviceContext\\MasterUnits", CCommonUiDriver::Long(1200));
    }

    // Fills the add form and adds the watermark; the request's result.
    LONG AddWatermark(const std::string& name, const std::string& text, const std::string& color = "Black")
    {
        // Every field the request reads is written again here, so one call does not inherit the
        // text, colour or size of the call before. The watermark goes to the user's list, or to
        // the administrator's when printerProperties is set.
        const std::string form = "\\Procedures\\AddWatermark";
        m_tree.SetText(form + "\\wmId", name);
        m_tree.SetText(form + "\\resId", text);
        m_tree.Choose(form + "\\Units", "inch");
        m_tree.Choose(form + "\\Color", color);
        // Choose needs an existing option, and WatermarkTree makes none for the font face, so the
        // face is created first.
        m_tree.Node(form + "\\Font\\Options\\Courier");
        m_tree.Choose(form + "\\Font", "Courier");
        m_tree.Choose(form + "\\Font\\Size", "_72");
        m_tree.Choose(form + "\\Font\\CharSet", "Default");
        return Request(9000, UIREQUEST_EXECUTE, form);
    }

    // The stored list: each value's name and text, in index order.
    std::string StoredList(BOOL admin)
    {
        // The count comes from its own call and the entries from reading the indexes, so a
        // disagreement between the two shows up in the text. Two entries read like "2: Un=Texte Un
        // Trois=Texte Trois".
        std::string list = std::to_string(getNumWatermarks(m_uiData.get(), admin)) + ":";
        // Indexes start at 1. Reading stops at 4, which covers the lists these tests build; a
        // longer list would show its count but not its later entries.
        for (DWORD index = 1; index <= 4; ++index) {
            WCHAR value[256] = {};
            WatermarkRecord record;
            // Two bytes less than the array are offered, so the last of the zeroed characters
            // stays a terminator even when a value fills the rest. A value that cannot be read or
            // parsed is left out of the text.
            if (getWatermarkData(m_uiData.get(), index, value, sizeof(value) - 2, admin) &&
                ParseWatermarkValue(value, 256, &record))
                list += " " + QvUtf8(record.name) + "=" + QvUtf8(record.text);
        }
        return list;
    }

    // The selected option of a feature, "" for none.
    std::string Selected(const char16_t* feature, BOOL installable)
    {
        // Pass TRUE for features of the PPD's InstallableOptions group, such as VMOption and
        // OutputBins, and FALSE for the document features.
        WCHAR keyword[33] = {};
        if (!getOptFeat(m_uiData.get(), feature, keyword, 33, installable))
            return "";
        return QvUtf8(keyword);
    }

    // The profile parts of the component's tree: the template, the counter,
    // the list and the duplexer's installable option.
    void ProfileTree()
    {
        // Builds what the profile requests expect to find: a template whose attributes a listed
        // profile carries, the node counter, the empty list, and the duplexer option that decides
        // whether a loaded profile may keep a two-sided setting.
        CCaseTree& t = m_tree;
        const std::string p = "\\Templates\\Profile";
        t.Node(p);
        t.Attribute(p, "resId", t.String(""));
        t.Attribute(p, "ptype", t.String("user"));
        t.Attribute(p, "flags", CCommonUiDriver::Long(0));
        t.Attribute(p, "lastUsed", CCommonUiDriver::Long(0));
        t.Set("\\PrivateDevmode\\Profiles\\NextId", CCommonUiDriver::Short(1));
        t.Node(kProfiles);
        t.Choices("\\PrivateDevmode\\InstallableOptions\\Duplexer", {"Installed", "NotInstalled"});
        t.Choose("\\PrivateDevmode\\InstallableOptions\\Duplexer", "Installed");
    }

    // Each profile node under the list: "name:type:flags:lastUsed".
    std::vector<std::string> Listed(const std::string& list = kProfiles)
    {
        std::vector<std::string> listed;
        CTreeNode* node = m_tree.Existing(list);
        // A missing list is replaced by an empty vector, so it reads as no profiles instead of
        // failing on a null pointer.
        for (CTreeNode* child : node ? node->ChildNodes() : std::vector<CTreeNode*>()) {
            std::string entry;
            for (const char16_t* name : {u"resId", u"ptype", u"flags", u"lastUsed"})
                entry += (entry.empty() ? "" : ":") + QvUtf8(child->Attribute(name)->ValueText().c_str());
            listed.push_back(entry);
        }
        return listed;
    }

    // Compares the whole name with case and returns the first match, or null when none is listed.
    // List nodes are found by their resId because a node's own name differs from the profile's.
    CTreeNode* ProfileNamed(const std::string& name)
    {
        CTreeNode* list = m_tree.Existing(kProfiles);
        for (CTreeNode* child : list ? list->ChildNodes() : std::vector<CTreeNode*>()) {
            if (QvUtf8(child->Attribute(u"resId")->ValueText().c_str()) == name)
                return child;
        }
        return nullptr;
    }

    // The name travels in the form's Description node. Saving under a name the list already has
    // changes that profile instead of adding another.
    LONG SaveProfileNamed(const std::string& name)
    {
        m_tree.SetText("\\Procedures\\SaveProfile\\Description", name);
        return Request(9100, UIREQUEST_EXECUTE, "\\Procedures\\SaveProfile");
    }

    // Loads (9110) or deletes (9120) the listed profile of that name.
    LONG OnProfile(LONG code, const std::string& name)
    {
        // Any code other than 9110 uses the delete form, so this helper fits those two codes only.
        const std::string form = code == 9110 ? "\\Procedures\\LoadProfile" : "\\Procedures\\DeleteProfile";
        CTreeNode* profile = ProfileNamed(name);
        EXPECT_NE(nullptr, profile) << name;
        // Nothing is sent without a profile to point at. The -1 cannot be mistaken for an answer
        // of the handler in these tests, which expect 0 or 1.
        if (!profile)
            return -1;
        // The form names its profile by a reference to the listed node, so the node has to stay in
        // the list until the request has returned.
        TaggedValue chosen{};
        chosen.type = TAGGED_NODE;
        chosen.node = profile;
        m_tree.Set(form + "\\Profile", chosen);
        return Request(code, UIREQUEST_EXECUTE, form);
    }

    // The recent list by the names of the listed profiles, "-" for a blank entry.
    std::string RecentNames()
    {
        DWORD size = 0;
        LPBYTE data = getUserRegData(m_uiData.get(), u"MRU_PROFILES", &size);
        // Starts from a blank list and copies the stored bytes over it only when their size is
        // exact, so a missing value or one of another size reads as six blank entries.
        MRUPROFILES list = getBlankMruList();
        if (data && size == sizeof(list))
            memcpy(&list, data, sizeof(list));
        destroyUserRegData(data);
        std::string names;
        for (const auto& entry : list.entries) {
            std::string name = "-";
            CTreeNode* listNode = m_tree.Existing(kProfiles);
            // The recent list stores ids, not names, so each entry is looked up among the listed
            // profiles by its 16-byte CFIUUID. An entry whose profile is not listed stays "-". The
            // list node must already exist, so ProfileTree has to run first.
            for (CTreeNode* child : listNode->ChildNodes()) {
                TaggedValue id{};
                if (child->GetAt(u"CFIUUID", &id) && id.type == TAGGED_BYTES && id.bytes.size == 16 &&
                    memcmp(id.bytes.data, entry.id, 16) == 0)
                    name = QvUtf8(child->Attribute(u"resId")->ValueText().c_str());
            }
            names += (names.empty() ? "" : " ") + name;
        }
        return names;
    }

    std::string Duplex()
    {
        // Returns the driver's word for the setting, such as "Simplex" or "Longedge".
        WCHAR duplex[32] = {};
        getDuplex(m_uiData.get(), duplex, 32);
        return QvUtf8(duplex);
    }

    static constexpr const char* kProfiles = "\\PrivateDevmode\\Profiles\\Options";

    std::unique_ptr<DriverPackage> m_package;
    AttachedPackage m_driver;
    HANDLE m_printer = nullptr;
    TUiData m_uiData;
    // Lives for the whole test, across every Open. Table rows that share paths therefore see what
    // earlier rows left in the tree, and their order can matter.
    CCaseTree m_tree;
};

// What each code answers to each action on a node without a value: a code
// outside the table gives 1 whatever the action, a get-and-set code refuses
// actions 2 and 3, a list takes only its fill, a command refuses gets and
// sets (and without its window or the may-change flag does nothing).
TEST_F(RequestHandlerTest, EveryCodeTakesItsActions)
{
    struct TKind {
        const char* label;
        std::vector<LONG> codes;
        // The action number is the index into this array, so the order here has to follow the
        // UIREQUEST values 0 to 3.
        LONG results[4]; // get, set, execute, fill
    };
    const TKind kinds[] = {
        {"inline answers", {0, 1, 3, 4, 5, 20, 30, 40, 50}, {0, 0, 0, 0}},
        {"frame identifier", {2}, {0, 1, 1, 1}},
        {"generic settings",
         {100,  110,  1030, 1035, 1040, 1070, 1130, 1180, 1210, 1220, 1250, 1260, 1310, 1320, 1330, 1340,
          1350, 1360, 1410, 1420, 1430, 1440, 1450, 1540, 1550, 1560, 1570, 1580, 1605, 1610, 1620, 1630,
          1640, 1650, 1660, 1700, 1701, 1702, 1703, 1704, 1805, 1806, 1807, 1808, 2072, 2076, 2078, 2090,
          2095, 2110, 1000, 2080, 2081, 2082, 2083, 2084, 2085},
         {0, kNoValue, kInvalid, kInvalid}},
        {"read-only", {1010, 1011}, {0, 1, kInvalid, kInvalid}},
        {"switches and numbers", {1020, 1150, 1160, 1240, 1465, 3090, 8000}, {0, 1, kInvalid, kInvalid}},
        {"choices",
         {130,  140,  150,  160,  1050, 1080, 1085, 1090, 1100, 1110, 1120, 1140, 1170, 1190, 1200, 1230,
          1235, 1245, 1300, 1370, 1380, 1395, 1400, 1460, 1470, 1480, 1490, 1500, 1510, 1530, 1590, 1600,
          1810, 1820, 1830, 1840, 1870, 1880, 1890, 1900, 1910, 1920, 1930, 1940, 1950, 1960, 1970, 1980,
          1990, 2000, 2010, 2020, 2120, 2130, 3000, 3010, 3020, 3030, 3040, 3045, 3046, 3050, 3060, 3070,
          3080, 3100, 3500, 3600, 3700, 3800, 2062, 2064, 2066, 2068, 2070, 5020},
         {1, 1, kInvalid, kInvalid}},
        {"orientation", {120}, {1, 1, 1, 1}},
        {"watermark origin", {1875}, {1, 1, 1, 1}},
        {"default watermark font without the form", {2030}, {1, 0, kInvalid, kInvalid}},
        {"lists", {1850, 142, 144, 2060, 5000, 5010}, {kInvalid, kInvalid, kInvalid, 0}},
        {"commands", {9000, 9005, 9010, 9020, 9030, 9040, 9050, 9055, 9100, 9110, 9120}, {1, 1, 1, 1}},
        {"profile list", {2050}, {1, 1, 1, 0}},
        {"unknown", {-1, 6, 21, 1001, 1005, 1009, 3001, 3009, 3011, 3019, 4000, 9999, 10000}, {1, 1, 1, 1}},
    };
    for (const TKind& kind : kinds) {
        for (LONG code : kind.codes) {
            for (DWORD action = 0; action < 4; ++action) {
                // Each pair of code and action gets its own node, such as "\Probe\Bare100x1". With
                // a shared node the get would leave a value behind, and the following set would
                // answer 0 instead of kNoValue.
                const std::string path = "\\Probe\\Bare" + std::to_string(code) + "x" + std::to_string(action);
                EXPECT_EQ(kind.results[action], Request(code, action, path))
                    << kind.label << ": code " << code << ", action " << action;
            }
        }
    }
}

// The generic handlers: a set stores exactly what the component gave in the
// one field of the UiData the code stands for and marks the sheet changed;
// the get answers the stored value.
TEST_F(RequestHandlerTest, GenericHandlersChangeTheirOwnField)
{
    enum class TType { Bool, Short, String };
    struct TRow {
        LONG code;
        TType type;
        // Offset of the first byte expected to change. A flag is located by its byte within
        // optionFlags: on this little-endian layout "+ 2" means bits 16 to 23 and "+ 3" bits 24 to
        // 31.
        size_t offset; // of the byte that changes, in the DEVMODE or (printer) the printer data
        bool printer;
        std::string value;
        std::string answer;
    };
    // Each value has to differ from what a newly opened UiData holds, otherwise no byte changes
    // and the row fails. That is why the rows for greyCorrection and nupBorder, which start out
    // on, store 0 while the other switches store 1.
    const TRow rows[] = {
        {100, TType::Short, offsetof(PSDEVMODE, dm.dmCopies), false, "7", "7"},
        {1260, TType::Short, offsetof(PSDEVMODE, dm.dmScale), false, "55", "55"},
        {1220, TType::Short, offsetof(PSDEVMODE, posterOverlap), false, "9", "9"},
        {1540, TType::Short, offsetof(PSDEVMODE, balanceCyan), false, "12", "12"},
        {1550, TType::Short, offsetof(PSDEVMODE, balanceMagenta), false, "13", "13"},
        {1560, TType::Short, offsetof(PSDEVMODE, balanceYellow), false, "14", "14"},
        {1570, TType::Short, offsetof(PSDEVMODE, balanceBlack), false, "15", "15"},
        {1700, TType::Short, offsetof(PSDEVMODE, contrast), false, "-20", "-20"},
        {1701, TType::Short, offsetof(PSDEVMODE, brightness), false, "21", "21"},
        {1702, TType::Short, offsetof(PSDEVMODE, saturation), false, "22", "22"},
        {1030, TType::Bool, offsetof(PSDEVMODE, optionFlags) + 2, false, "1", "1"},
        {1035, TType::Bool, offsetof(PSDEVMODE, optionFlags) + 3, false, "1", "1"},
        {1310, TType::Bool, offsetof(PSDEVMODE, optionFlags) + 3, false, "1", "1"},
        {1320, TType::Bool, offsetof(PSDEVMODE, optionFlags) + 3, false, "1", "1"},
        {1410, TType::Bool, offsetof(PSDEVMODE, optionFlags) + 2, false, "1", "1"},
        {1605, TType::Bool, offsetof(PSDEVMODE, optionFlags) + 1, false, "1", "1"},
        {1703, TType::Bool, offsetof(PSDEVMODE, greyCorrection), false, "0", "0"},
        {1704, TType::Bool, offsetof(PSDEVMODE, fineLines), false, "1", "1"},
        {1070, TType::Bool, offsetof(PSDEVMODE, nupBorder), false, "0", "0"},
        {1807, TType::Bool, offsetof(PSDEVMODE, hideAcctMessage), false, "1", "1"},
        {1808, TType::Bool, offsetof(PSDEVMODE, hideJobMessage), false, "1", "1"},
        {1806, TType::Bool, offsetof(PSDEVMODE, hideFaxMessage), false, "1", "1"},
        {1630, TType::Bool, offsetof(PSDEVMODE, acctTrack), false, "1", "1"},
        {2110, TType::Bool, offsetof(PRINTERDATA, flags), true, "1", "1"},
        {1640, TType::String, offsetof(PSDEVMODE, senderComputer), false, "BUREAU7", "BUREAU7"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE("code " + std::to_string(row.code));
        // Each row begins from a newly filled UiData, so the bytes one row changed cannot hide or
        // add to the changes of the next.
        Open();
        const std::string path = "\\Generic\\" + std::to_string(row.code);
        if (row.type == TType::String)
            m_tree.SetText(path, row.value);
        else if (row.type == TType::Short)
            m_tree.Set(path, CCommonUiDriver::Short(SHORT(std::stoi(row.value))));
        else
            m_tree.Set(path, CCommonUiDriver::Bool(BYTE(std::stoi(row.value))));
        // Whole copies taken after the tree is prepared and before the set, so every byte that
        // differs afterwards is the request's doing.
        const PSDEVMODE devMode = m_uiData->devMode;
        const PRINTERDATA printerData = m_uiData->printerData;
        ASSERT_EQ(0, Request(row.code, UIREQUEST_SET, path));
        EXPECT_EQ("1/1", Apply());
        const BYTE* before = row.printer ? reinterpret_cast<const BYTE*>(&printerData)
                                         : reinterpret_cast<const BYTE*>(&devMode);
        const BYTE* after = row.printer ? reinterpret_cast<const BYTE*>(&m_uiData->printerData)
                                        : reinterpret_cast<const BYTE*>(&m_uiData->devMode);
        const size_t size = row.printer ? sizeof(PRINTERDATA) : sizeof(PSDEVMODE);
        // Compares the structures byte by byte, which also catches a write to a field the row does
        // not name, as long as it lies before the expected one.
        std::vector<size_t> changed;
        for (size_t i = 0; i < size; ++i) {
            if (before[i] != after[i])
                changed.push_back(i);
        }
        ASSERT_FALSE(changed.empty());
        // Only the first difference is pinned. A string row such as "BUREAU7" changes several
        // bytes from its offset on, and a negative short can change both of its bytes.
        EXPECT_EQ(row.offset, changed.front());
        // Overwrites the node with a number so that the answer read afterwards has to come from
        // the get and not from the value the set was given.
        m_tree.Node(path)->Assign(CCommonUiDriver::Long(0));
        ASSERT_EQ(0, Request(row.code, UIREQUEST_GET, path));
        EXPECT_EQ(row.answer, m_tree.Text(path));
    }
}

// A bool set stores the byte the component gave; the get answers 1 for any
// nonzero value. A read-only code changes nothing. A failing read is passed
// back as the component gave it and marks nothing.
TEST_F(RequestHandlerTest, BoolsReadOnlyCodesAndFailingReads)
{
    // 0x5A is neither 0 nor 1, so it shows that the set stores the raw byte while the get reduces
    // any nonzero byte to 1. Code that compares nupBorder with 1 would miss such a value.
    m_tree.Set("\\B\\Border", CCommonUiDriver::Bool(0x5A));
    ASSERT_EQ(0, Request(1070, UIREQUEST_SET, "\\B\\Border"));
    EXPECT_EQ(0x5Au, m_uiData->devMode.nupBorder);
    m_tree.Set("\\B\\Border", CCommonUiDriver::Bool(0));
    ASSERT_EQ(0, Request(1070, UIREQUEST_GET, "\\B\\Border"));
    EXPECT_EQ("1", m_tree.Text("\\B\\Border"));

    ClearApply();
    // The field starts at 0 and the tree offers 1, so a write that got through would be visible.
    // The get then replaces the tree's 1 with the UiData's 0.
    m_uiData->mayChange = 0;
    m_tree.Set("\\B\\Permission", CCommonUiDriver::Bool(1));
    EXPECT_EQ(1, Request(1011, UIREQUEST_SET, "\\B\\Permission"));
    EXPECT_EQ(0u, m_uiData->mayChange);
    EXPECT_EQ("0/0", Apply());
    ASSERT_EQ(0, Request(1011, UIREQUEST_GET, "\\B\\Permission"));
    EXPECT_EQ("0", m_tree.Text("\\B\\Permission"));

    // Text where the handler reads a short makes the read fail. The copies and both apply flags
    // have to stay as they were, so the read must come before any write.
    m_tree.SetText("\\B\\Copies", "three");
    const WORD copies = m_uiData->devMode.dm.dmCopies;
    EXPECT_EQ(kReadFailed, Request(100, UIREQUEST_SET, "\\B\\Copies"));
    EXPECT_EQ(copies, m_uiData->devMode.dm.dmCopies);
    EXPECT_EQ("0/0", Apply());
}

// Saving the settings clears the pending changes inside one update batch.
TEST_F(RequestHandlerTest, SaveSettingsClearsTheApplyFlagInABatch)
{
    // Both flags are raised first, otherwise "0/0" afterwards would prove nothing.
    m_tree.Set("\\DeviceContext\\SettingsChanged", CCommonUiDriver::Bool(1));
    m_uiData->enableApply = 1;
    m_tree.Set("\\DeviceContext\\SaveSettings", CCommonUiDriver::Bool(1));
    // Drops the lines from building the nodes; the comparison below is with the complete journal.
    m_tree.TakeJournal();
    ASSERT_EQ(0, Request(1000, UIREQUEST_SET, "\\DeviceContext\\SaveSettings"));
    EXPECT_EQ(1u, m_uiData->saveSettings);
    EXPECT_EQ("0/0", Apply());
    // The exact list matters: one batch, closed and flushed, with no notification line inside it.
    EXPECT_EQ((std::vector<std::string>{"BeginUpdate", "EndUpdate", "Flush"}), m_tree.TakeJournal());
    // Setting it to 0 saves nothing, so the handler must not open a batch at all, not even an
    // empty one.
    m_tree.Set("\\DeviceContext\\SaveSettings", CCommonUiDriver::Bool(0));
    ASSERT_EQ(0, Request(1000, UIREQUEST_SET, "\\DeviceContext\\SaveSettings"));
    EXPECT_TRUE(m_tree.TakeJournal().empty());
    ASSERT_EQ(0, Request(1000, UIREQUEST_GET, "\\DeviceContext\\SaveSettings"));
    EXPECT_EQ("0", m_tree.Text("\\DeviceContext\\SaveSettings"));
}

// The inline answers: the PPD's and the component's paths with their
// extensions, the frame, the printer's handle (a handle fits the answer:
// printer handles stay below 2^32), the model, code-page and maker bits.
TEST_F(RequestHandlerTest, InlineAnswers)
{
    // The actions vary on purpose through this test: get, fill, set and execute all bring the same
    // kind of answer, because these codes do not look at the action.
    ASSERT_EQ(0, Request(0, UIREQUEST_GET, "\\I\\Xml"));
    const std::string ppd = m_tree.Text("\\I\\Xml");
    EXPECT_EQ(".XML", ppd.substr(ppd.size() - 4));
    EXPECT_NE(std::string::npos, ppd.find("KQDRVP3.XML")) << ppd;
    ASSERT_EQ(0, Request(4, UIREQUEST_FILL, "\\I\\Res"));
    // Cuts the three letters after the dot and appends the other extension, so both answers have
    // to share the PPD's directory and base name.
    EXPECT_EQ(ppd.substr(0, ppd.size() - 3) + "res", m_tree.Text("\\I\\Res"));
    ASSERT_EQ(0, Request(3, UIREQUEST_SET, "\\I\\Js"));
    const std::string script = m_tree.Text("\\I\\Js");
    // The search includes the last backslash, so the comparison covers the whole file name and not
    // just its ending.
    EXPECT_EQ("\\KQDRVCU.js", script.substr(script.rfind('\\')));
    ASSERT_EQ(0, Request(1, UIREQUEST_EXECUTE, "\\I\\Printer"));
    EXPECT_EQ("Printer1", m_tree.Text("\\I\\Printer"));
    ASSERT_EQ(0, Request(2, UIREQUEST_GET, "\\I\\Frame"));
    EXPECT_EQ("DocProps", m_tree.Text("\\I\\Frame"));
    m_uiData->printerProperties = 1;
    ASSERT_EQ(0, Request(2, UIREQUEST_GET, "\\I\\Frame"));
    EXPECT_EQ("PrintProps", m_tree.Text("\\I\\Frame"));
    ASSERT_EQ(0, Request(5, UIREQUEST_GET, "\\I\\Handle"));
    const ULONG_PTR handle = reinterpret_cast<ULONG_PTR>(m_printer);
    EXPECT_LE(handle, 0xFFFFFFFFu);
    // The answer is a signed 32-bit number, so the expected handle goes through the same
    // narrowing. A handle above 0x7FFFFFFF would print as a negative number on both sides.
    EXPECT_EQ(std::to_string(LONG(DWORD(handle))), m_tree.Text("\\I\\Handle"));
    ASSERT_EQ(0, Request(20, UIREQUEST_GET, "\\I\\Version"));
    EXPECT_EQ("1", m_tree.Text("\\I\\Version"));
    ASSERT_EQ(0, Request(50, UIREQUEST_GET, "\\I\\Maker"));
    EXPECT_EQ("1", m_tree.Text("\\I\\Maker"));

    // The code-page bit by the machine's ANSI code page.
    const struct {
        UINT codePage;
        const char* bit;
    } pages[] = {{1252, "1"}, {932, "64"}, {1250, "2"}, {1251, "4"}, {949, "128"}, {950, "256"}, {936, "512"}};
    for (const auto& page : pages) {
        // A new profile for each row with just the ANSI code page changed, so the bit can depend
        // on nothing else. The request runs after the switch, which shows that the code page is
        // read at each request and not kept from the start.
        QvLocaleProfile profile;
        profile.ansiCodePage = page.codePage;
        ASSERT_TRUE(QvSetLocaleProfile(profile));
        ASSERT_EQ(0, Request(40, UIREQUEST_GET, "\\I\\CodePage"));
        EXPECT_EQ(page.bit, m_tree.Text("\\I\\CodePage")) << page.codePage;
    }
}

// The model bit from the character before the PPD's extension, and a path
// without an extension, on the UiData's PPD path.
TEST_F(RequestHandlerTest, ModelBitAndPathsWithoutExtension)
{
    // The character is read as a hexadecimal digit n and gives the bit n - 1: "3" gives 4, "a"
    // gives 512 and "F" gives 16384. A zero, or a letter that is no hexadecimal digit such as "X",
    // gives 1. Without an extension the request answers 1 and leaves the node with no value.
    const struct {
        const char16_t* path;
        LONG result;
        const char* bit;
    } rows[] = {
        {u"C:\\Drivers\\KQDRVP0.PPD", 0, "1"},   {u"C:\\Drivers\\KQDRVP3.PPD", 0, "4"},
        {u"C:\\Drivers\\KQDRVPF.PPD", 0, "16384"}, {u"C:\\Drivers\\KQDRVPa.PPD", 0, "512"},
        {u"C:\\Drivers\\KQDRVPX.PPD", 0, "1"},   {u"C:\\Drivers\\KQDRVP", 1, "(none)"},
    };
    // The UiData's own path pointer is put aside because the loop lends it local strings. It has
    // to be back before the UiData is freed, and the loop uses only EXPECT so that no failed row
    // can skip the restore.
    LPWSTR kept = m_uiData->ppd->path;
    for (const auto& row : rows) {
        std::u16string path(row.path);
        m_uiData->ppd->path = path.data();
        // Each row answers into a node named after its file, so "(none)" cannot be a value left by
        // an earlier row.
        const std::string node = "\\M\\" + QvUtf8(path.substr(path.rfind(u'\\') + 1).c_str());
        EXPECT_EQ(row.result, Request(30, UIREQUEST_GET, node));
        EXPECT_EQ(row.bit, m_tree.Text(node)) << QvUtf8(path.c_str());
        // The .XML path is derived from the same extension, so it is refused for the same path.
        EXPECT_EQ(row.result, Request(0, UIREQUEST_GET, node + "Xml"));
    }
    // The last row's string has already ended here, so until this line the UiData holds a dangling
    // pointer and must not be used.
    m_uiData->ppd->path = kept;
}

// The layout, paper, finishing and quality requests' edge cases: each row
// builds its part of the tree, makes its requests, and checks the result,
// the setting in the UiData, the tree and the notifications.
TEST_F(RequestHandlerTest, LayoutPaperFinishingAndQualityEdgeCases)
{
    // One row is one small test: "before" builds the nodes and the UiData, the request runs once,
    // and "effect" turns whatever the row cares about into text to compare with "want".
    struct TCase {
        const char* label;
        std::function<void(CCaseTree&, UiData*)> before;
        LONG code;
        DWORD action;
        const char* path;
        LONG result;
        std::function<std::string(RequestHandlerTest&)> effect;
        std::string want;
    };
    auto quality = [](CCaseTree& tree, UiData*) {
        tree.Choices("\\Q", {"600dpi=600", "1200dpi=1200"});
    };
    // Poster and booklet both start on, so a handler that switches one of them off is visible. The
    // requests themselves go to "\Req", which means a change on these named nodes can only come
    // from the handler.
    auto switches = [](CCaseTree& tree, UiData* uiData) {
        tree.Set("\\PSDevmode\\Poster", CCommonUiDriver::Bool(1));
        tree.Set("\\PrivateDevmode\\Booklet", CCommonUiDriver::Bool(1));
        tree.Set("\\PrivateDevmode\\LastPageFirst", CCommonUiDriver::Bool(0));
        tree.Set("\\PrivateDevmode\\MultiPage\\UsePrinterMultiPage", CCommonUiDriver::Bool(0));
        uiData->devMode.nupByPrinter = 0;
        uiData->devMode.lastPageFirst = 0;
    };
    // The PPD has a single keyword "True" for punching, and two choices share it. The nHole
    // attribute tells two holes from three; "Left" and "None" carry no count.
    auto holes = [](CCaseTree& tree, UiData*) {
        tree.Node("\\HolePunch\\Options\\None");
        tree.Attribute("\\HolePunch\\Options\\None", "ppdId", tree.String("None"));
        tree.Attribute("\\HolePunch\\Options\\Two", "ppdId", tree.String("True"));
        tree.Attribute("\\HolePunch\\Options\\Two", "nHole", CCommonUiDriver::Short(2));
        tree.Attribute("\\HolePunch\\Options\\Three", "ppdId", tree.String("True"));
        tree.Attribute("\\HolePunch\\Options\\Three", "nHole", CCommonUiDriver::Short(3));
        tree.Attribute("\\HolePunch\\Options\\Left", "ppdId", tree.String("Left"));
        tree.SetText("\\HolePunch\\Default", "Options\\None");
    };
    // The tree keeps darkness 5 while the PPD's default is 3, so a restored 5 must have come from
    // the tree.
    auto toner = [](CCaseTree& tree, UiData*) {
        tree.Attribute("\\Economode", "ppdOpenUI", tree.String("JCLEconomode"));
        tree.Attribute("\\Economode\\Options\\On", "ppdId", tree.String("On"));
        tree.Attribute("\\Economode\\Options\\Off", "ppdId", tree.String("Off"));
        tree.Attribute("\\PrivateDevmode\\TonerDarkness\\Options\\Dark", "ppdId", tree.String("5"));
        tree.Choose("\\PrivateDevmode\\TonerDarkness", "Dark");
    };
    auto names = [](CCaseTree& tree, UiData*) {
        tree.Attribute("\\MediaType\\Options\\Plain", "ppdId", tree.String("Plain"));
        tree.SetText("\\MediaType\\Options\\Plain\\Name\\Default", "Plain Paper");
    };
    // A bin's children name installable options and the state the bin needs. With the finisher
    // installed, Standard (no condition) and Stacker can be used, while Mailbox, which wants it
    // not installed, cannot.
    auto finisher = [](CCaseTree& tree, UiData*) {
        tree.SetText("\\PSDevmode\\OutputBinPpdDefs\\Standard", "Standard");
        tree.SetText("\\PSDevmode\\OutputBinPpdDefs\\Stacker", "Stacker");
        tree.SetText("\\PSDevmode\\OutputBinPpdDefs\\Stacker\\Finisher", "Installed");
        tree.SetText("\\PSDevmode\\OutputBinPpdDefs\\Mailbox", "Mailbox");
        tree.SetText("\\PSDevmode\\OutputBinPpdDefs\\Mailbox\\Finisher", "NotInstalled");
        tree.SetText("\\PSDevmode\\OutputBinPpdDefs\\Mailbox\\Unknown", "Whatever");
        tree.Choices("\\PrivateDevmode\\InstallableOptions\\Finisher", {"Installed", "NotInstalled"});
        tree.Choose("\\PrivateDevmode\\InstallableOptions\\Finisher", "Installed");
    };
    auto resolution = [](RequestHandlerTest& t) {
        return t.Selected(u"Resolution", FALSE) + " " + std::to_string(t.m_uiData->devMode.dm.dmPrintQuality);
    };
    // The returned lambda captures by copy because the two parameters are gone once this one
    // returns.
    auto trees = [](const char* first, const char* second) {
        return [=](RequestHandlerTest& t) { return t.m_tree.Text(first) + " " + t.m_tree.Text(second); };
    };
    // Empties the journal while reading it, so a row using this must also empty it at the end of
    // its "before"; otherwise the lines from building the tree would appear in the result.
    auto notes = [](RequestHandlerTest& t) {
        std::string lines;
        for (const std::string& line : t.m_tree.TakeJournal())
            lines += line + ";";
        return lines;
    };
    // All rows work on the same tree, and what a row adds stays for the later ones. When inserting
    // a row, check the paths it shares with its neighbours.
    const TCase cases[] = {
        {"a quality without its extras stores them as 0",
         [&](CCaseTree& tree, UiData* uiData) {
             quality(tree, uiData);
             tree.Choose("\\Q", "1200dpi");
         },
         160, UIREQUEST_SET, "\\Q", 0, resolution, "1200dpi 1200"},
        {"a quality whose extras the PPD does not have is not stored",
         [&](CCaseTree& tree, UiData* uiData) {
             quality(tree, uiData);
             // This node stays under the choice for the rest of the test, which is why the plain
             // 1200dpi row has to come first. The PPD has no matching feature, so the resolution
             // keeps 600dpi and 600, though the request still answers 0.
             tree.Set("\\Q\\Options\\1200dpi\\IET", CCommonUiDriver::Bool(1));
             tree.Choose("\\Q", "1200dpi");
         },
         160, UIREQUEST_SET, "\\Q", 0, resolution, "600dpi 600"},
        {"booklet on makes the tree's poster false",
         [&](CCaseTree& tree, UiData* uiData) {
             switches(tree, uiData);
             tree.Set("\\Req", CCommonUiDriver::Bool(1));
         },
         1150, UIREQUEST_SET, "\\Req", 0, trees("\\PSDevmode\\Poster", "\\PrivateDevmode\\Booklet"), "0 1"},
        {"poster on makes the tree's booklet false",
         [&](CCaseTree& tree, UiData* uiData) {
             switches(tree, uiData);
             tree.Set("\\Req", CCommonUiDriver::Bool(1));
         },
         1160, UIREQUEST_SET, "\\Req", 0, trees("\\PSDevmode\\Poster", "\\PrivateDevmode\\Booklet"), "1 0"},
        {"booklet off touches nothing else",
         [&](CCaseTree& tree, UiData* uiData) {
             switches(tree, uiData);
             tree.Set("\\Req", CCommonUiDriver::Bool(0));
         },
         1150, UIREQUEST_SET, "\\Req", 0, trees("\\PSDevmode\\Poster", "\\PrivateDevmode\\Booklet"), "1 1"},
        {"last page first notifies the printer's pages per sheet when it switched it off",
         [&](CCaseTree& tree, UiData* uiData) {
             switches(tree, uiData);
             // The two settings exclude each other. With this one on, switching last page first on
             // turns it off, and the component has to be told to read that node again.
             uiData->devMode.nupByPrinter = 1;
             tree.Set("\\Req", CCommonUiDriver::Bool(1));
             // Must come last in the setup so that the expected text holds nothing but the
             // request's own notification.
             tree.TakeJournal();
         },
         1020, UIREQUEST_SET, "\\Req", 0, notes,
         "Notify\t7\t\\PrivateDevmode\\MultiPage\\UsePrinterMultiPage\t"
         "\\PrivateDevmode\\MultiPage\\UsePrinterMultiPage\t-1;"},
        {"last page first notifies nothing when the other setting stays",
         [&](CCaseTree& tree, UiData* uiData) {
             switches(tree, uiData);
             tree.Set("\\Req", CCommonUiDriver::Bool(1));
             tree.TakeJournal();
         },
         1020, UIREQUEST_SET, "\\Req", 0, notes, ""},
        {"the printer's pages per sheet notifies last page first when it switched it off",
         [&](CCaseTree& tree, UiData* uiData) {
             switches(tree, uiData);
             // The mirror of the earlier row: here the printer's pages per sheet is switched on
             // and last page first gives way.
             uiData->devMode.lastPageFirst = 1;
             tree.Set("\\Req", CCommonUiDriver::Bool(1));
             tree.TakeJournal();
         },
         1240, UIREQUEST_SET, "\\Req", 0, notes,
         "Notify\t7\t\\PrivateDevmode\\LastPageFirst\t\\PrivateDevmode\\LastPageFirst\t-1;"},
        {"hole punch without a count is matched by its keyword",
         [&](CCaseTree& tree, UiData* uiData) {
             holes(tree, uiData);
             // A count of 0 leaves only the keyword to match by, and "Left" belongs to one choice.
             setHolePunch(uiData, u"Left", 0);
         },
         1100, UIREQUEST_GET, "\\HolePunch", 0, trees("\\HolePunch", "\\HolePunch"),
         "\\HolePunch\\Options\\Left \\HolePunch\\Options\\Left"},
        {"hole punch with 3 holes is matched by its count",
         [&](CCaseTree& tree, UiData* uiData) {
             holes(tree, uiData);
             // "True" alone fits both Two and Three; the count of 3 decides between them.
             setHolePunch(uiData, u"True", 3);
         },
         1100, UIREQUEST_GET, "\\HolePunch", 0, trees("\\HolePunch", "\\HolePunch"),
         "\\HolePunch\\Options\\Three \\HolePunch\\Options\\Three"},
        {"hole punch set of 2 holes stores keyword and count",
         [&](CCaseTree& tree, UiData* uiData) {
             holes(tree, uiData);
             tree.Choose("\\HolePunch", "Two");
         },
         1100, UIREQUEST_SET, "\\HolePunch", 0,
         [](RequestHandlerTest& t) {
             return t.Selected(u"HolePunch", FALSE) + " " + std::to_string(t.m_uiData->devMode.holes);
         },
         "True 2"},
        {"toner saving on stores toner darkness None",
         [&](CCaseTree& tree, UiData* uiData) {
             toner(tree, uiData);
             tree.Choose("\\Economode", "On");
         },
         1230, UIREQUEST_SET, "\\Economode", 0,
         [](RequestHandlerTest& t) {
             return t.Selected(u"JCLEconomode", FALSE) + " " + t.Selected(u"JCLTonerDarkness", FALSE);
         },
         "On None"},
        {"toner saving off restores the darkness the tree holds",
         [&](CCaseTree& tree, UiData* uiData) {
             toner(tree, uiData);
             // Forces None first, because otherwise the stored value could not show whether
             // switching toner saving off writes the darkness again.
             setOptFeat(uiData, u"JCLTonerDarkness", u"None", FALSE);
             tree.Choose("\\Economode", "Off");
         },
         1230, UIREQUEST_SET, "\\Economode", 0,
         [](RequestHandlerTest& t) {
             return t.Selected(u"JCLEconomode", FALSE) + " " + t.Selected(u"JCLTonerDarkness", FALSE);
         },
         "Off 5"},
        {"a media name equal to the PPD's deletes the stored name",
         [&](CCaseTree& tree, UiData* uiData) {
             names(tree, uiData);
             // A name of the user's own is stored first, so that its deletion can be seen. The new
             // text equals the Name\Default node, and keeping a copy of the default would be
             // pointless.
             setCustomTypeName(uiData, u"Plain", u"Mine");
             tree.SetText("\\MediaType\\Options\\Plain\\Name", "Plain Paper");
         },
         2120, UIREQUEST_SET, "\\MediaType\\Options\\Plain\\Name", 0,
         [](RequestHandlerTest& t) {
             WCHAR stored[257] = {};
             return std::string(getCustomTypeName(t.m_uiData.get(), u"Plain", stored, 257) ? "kept" : "deleted");
         },
         "deleted"},
        {"another media name is stored and answered",
         [&](CCaseTree& tree, UiData* uiData) {
             names(tree, uiData);
             tree.SetText("\\MediaType\\Options\\Plain\\Name", "Mine");
         },
         2120, UIREQUEST_SET, "\\MediaType\\Options\\Plain\\Name", 0,
         [](RequestHandlerTest& t) {
             // Cleared before the get, so "Mine" can only come from the stored name.
             t.m_tree.SetText("\\MediaType\\Options\\Plain\\Name", "");
             const LONG got = t.Request(2120, UIREQUEST_GET, "\\MediaType\\Options\\Plain\\Name");
             return std::to_string(got) + " " + t.m_tree.Text("\\MediaType\\Options\\Plain\\Name");
         },
         "0 Mine"},
        {"an installed memory below every choice selects the first and keeps its memory",
         [&](CCaseTree& tree, UiData* uiData) {
             // Starts from 128 so that the selection has to move. 8 is below the smallest choice,
             // so the first one is taken, and the virtual memory is that choice's 4000000 bytes
             // divided by 1024, which is 3906 without the fraction.
             setInstalledMemory(uiData, 128);
             tree.Set("\\Mem", CCommonUiDriver::Long(8));
             tree.Set("\\PSDevmode\\VirtualMemory", CCommonUiDriver::Long(0));
         },
         3090, UIREQUEST_SET, "\\Mem", 0,
         [](RequestHandlerTest& t) {
             return t.Selected(u"VMOption", TRUE) + " " + t.m_tree.Text("\\PSDevmode\\VirtualMemory");
         },
         "16MB 3906"},
        {"an installed memory between choices selects the last one passed",
         [&](CCaseTree& tree, UiData*) {
             // 100 passes 16 and 64 but not 128, so 64MB is selected and its 30000000 bytes give
             // 29296. The installed memory itself stays at the 100 entered and is not rounded down
             // to the choice.
             tree.Set("\\Mem", CCommonUiDriver::Long(100));
             tree.Set("\\PSDevmode\\VirtualMemory", CCommonUiDriver::Long(0));
         },
         3090, UIREQUEST_SET, "\\Mem", 0,
         [](RequestHandlerTest& t) {
             return t.Selected(u"VMOption", TRUE) + " " + t.m_tree.Text("\\PSDevmode\\VirtualMemory") + " " +
                    std::to_string(getInstalledMemory(t.m_uiData.get()));
         },
         "64MB 29296 100"},
        {"a finisher set selects the later of two usable bins",
         finisher, 3500, UIREQUEST_SET, "\\Fin", 0,
         [](RequestHandlerTest& t) { return t.Selected(u"OutputBins", TRUE); }, "Stacker"},
        {"a finisher set with no usable bin stores nothing",
         [&](CCaseTree& tree, UiData* uiData) {
             finisher(tree, uiData);
             tree.Choose("\\PrivateDevmode\\InstallableOptions\\Finisher", "NotInstalled");
             // Every bin now needs the finisher while the tree says it is not installed. The
             // request answers 1 and the PPD's default bin stays selected.
             tree.SetText("\\PSDevmode\\OutputBinPpdDefs\\Mailbox\\Finisher", "Installed");
             tree.SetText("\\PSDevmode\\OutputBinPpdDefs\\Stacker\\Finisher", "Installed");
             tree.SetText("\\PSDevmode\\OutputBinPpdDefs\\Standard\\Finisher", "Installed");
         },
         3500, UIREQUEST_SET, "\\Fin", 1, [](RequestHandlerTest& t) { return t.Selected(u"OutputBins", TRUE); },
         "Standard"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Every row gets a new UiData, so only the tree carries over from the row before.
        Open();
        ClearApply();
        c.before(m_tree, m_uiData.get());
        EXPECT_EQ(c.result, Request(c.code, c.action, c.path));
        EXPECT_EQ(c.want, c.effect(*this));
    }
}

// The stored lists: a record's text form, defaults of an unknown name,
// names with commas, values of fewer fields, removal from the middle, and a
// record whose text form would not read back whole.
TEST_F(RequestHandlerTest, WatermarkStore)
{
    // The same steps run on both lists, and each pass expects to start from an empty one, so the
    // two must not share storage.
    for (BOOL admin : {FALSE, TRUE}) {
        SCOPED_TRACE(admin ? "administrator's list" : "user's list");
        const LPCWSTR origin = admin ? u"admin" : u"user";
        // Starts as TRUE so that the later FALSE shows that the call really wrote it.
        BOOL found = TRUE;
        // An unknown name still yields a record, filled with defaults, and "found" tells it from a
        // stored one. The caller owns the record and hands it back to destroyWMObj.
        WatermarkRecord* blank = getWatermarkObj(m_uiData.get(), u"Brouillon", origin, &found);
        ASSERT_NE(nullptr, blank);
        EXPECT_FALSE(found);
        EXPECT_EQ(u" ", std::u16string(blank->text));
        EXPECT_EQ(u"Arial", std::u16string(blank->font));
        EXPECT_EQ(72, getWM_Size(blank));
        EXPECT_EQ(100, blank->intensity);
        EXPECT_EQ(1, blank->charSet);
        EXPECT_EQ(1, blank->positioned);
        // The stored value separates its fields by commas, so a comma in a name or text becomes a
        // space. "Deux, bis" is kept as "Deux  bis" with two spaces, one of them the original.
        for (const char16_t* name : {u"Un", u"Deux, bis", u"Trois"}) {
            setWM_Name(blank, name);
            setWM_Text(blank, (std::u16string(u"Texte ") + name).c_str());
            ASSERT_TRUE(setWatermarkObj(m_uiData.get(), blank, name, origin));
        }
        EXPECT_EQ("3: Un=Texte Un Deux  bis=Texte Deux  bis Trois=Texte Trois", StoredList(admin));
        // The lookup ignores case and changes the comma in the same way as the store does, so the
        // name as a user typed it finds the stored one.
        WatermarkRecord* second = getWatermarkObj(m_uiData.get(), u"deux, BIS", origin, &found);
        ASSERT_NE(nullptr, second);
        EXPECT_TRUE(found);
        EXPECT_EQ(u"Texte Deux  bis", std::u16string(second->text));
        destroyWMObj(second);

        // The index limit holds and the text form must fit the read buffer.
        setWM_Name(blank, std::u16string(39, u'N').c_str());
        // The name, text and font add up to 39 + 99 + 99 = 237 characters, before the separators
        // and the other fields are counted. The record has to be refused as a whole, because a
        // value cut short would read back as a different watermark.
        setWM_Text(blank, std::u16string(99, u'T').c_str());
        setWM_Font(blank, std::u16string(99, u'F').c_str());
        EXPECT_FALSE(setWatermarkObj(m_uiData.get(), blank, blank->name, origin));
        EXPECT_EQ(3u, getNumWatermarks(m_uiData.get(), admin));
        // The size is in bytes and includes the terminator: one character and the zero, two bytes
        // each.
        EXPECT_FALSE(setWatermarkData(m_uiData.get(), WATERMARK_MAX_INDEX + 1, u"x", 4, admin));
        destroyWMObj(blank);

        // Removing by name must close the list, so the count goes from 3 to 2 and the order of the
        // others stays.
        removeWatermark(m_uiData.get(), u"Deux  bis", origin);
        EXPECT_EQ("2: Un=Texte Un Trois=Texte Trois", StoredList(admin));
        // A name that is not stored must change nothing, neither the count nor an entry.
        removeWatermark(m_uiData.get(), u"Absent", origin);
        EXPECT_EQ("2: Un=Texte Un Trois=Texte Trois", StoredList(admin));

        // A value of fewer than 17 fields is known by its first.
        const std::u16string shortValue = u"Ancien,Arial,0";
        // Writes the raw value past the record functions, because those would store the full set
        // of fields. The text has 14 characters, so 30 bytes go in with its terminator.
        ASSERT_TRUE(setWatermarkData(m_uiData.get(), 2, shortValue.c_str(),
                                     DWORD((shortValue.size() + 1) * sizeof(WCHAR)), admin));
        WatermarkRecord* old = getWatermarkObj(m_uiData.get(), u"ancien", origin, &found);
        ASSERT_NE(nullptr, old);
        EXPECT_TRUE(found);
        destroyWMObj(old);
    }
}

// Positions in device units are kept in tenths of the unit, Y negated.
TEST_F(RequestHandlerTest, WatermarkPositions)
{
    // One inch is 10 tenths of an inch or 254 tenths of a millimetre. 59 units at 600 per inch are
    // 24.98 tenths of a millimetre and round to 25; -180 at 1200 are -1.5 tenths of an inch and
    // round away from zero to -2; one unit at 1200 is 0.21 and becomes 0.
    const struct {
        int units; // 0 inches, 1 millimetres
        int device;
        int perInch;
        LONG storedY;
        LONG storedX;
    } rows[] = {
        {0, 1200, 1200, -10, 10}, {1, 1200, 1200, -254, 254}, {0, 600, 1200, -5, 5},
        {1, 59, 600, -25, 25},    {0, -180, 1200, 2, -2},     {1, 1, 1200, 0, 0},
    };
    for (const auto& row : rows) {
        WatermarkRecord record = {};
        record.units = row.units;
        setWM_Xpos(&record, row.device, row.perInch);
        setWM_Ypos(&record, row.device, row.perInch);
        EXPECT_EQ(row.storedY, record.y) << row.device << " at " << row.perInch;
        EXPECT_EQ(row.storedX, record.x) << row.device << " at " << row.perInch;
        // The way back is checked only for exactly one inch, which tenths hold without loss. The
        // -180 row could not return: it is stored as -2, which reads as -240.
        if (row.device == row.perInch) {
            EXPECT_EQ(row.device, getWM_Ypos(&record, row.perInch));
            EXPECT_EQ(row.device, getWM_Xpos(&record, row.perInch));
        }
    }
    // Fills x directly, without the setter. Such a record counts as not placed and reads as 0
    // whatever x holds.
    WatermarkRecord unplaced = {};
    unplaced.x = 10;
    EXPECT_EQ(0, getWM_Xpos(&unplaced, 1200));
}

// The page mode reads "AllPages" only when both names and both list flags
// agree.
TEST_F(RequestHandlerTest, WatermarkPageMode)
{
    // Two "(None)" names win over flags and mode. Equal names mean all pages only if both flags
    // are set, because the same name in the user's and the administrator's list is two different
    // watermarks. Otherwise the mode field decides, with 0 for first and other, 1 for odd and
    // even.
    const struct {
        const char16_t* first;
        const char16_t* others;
        DWORD firstShared;
        DWORD othersShared;
        DWORD pageMode;
        const char* mode;
    } rows[] = {
        {u"(None)", u"(None)", 0, 1, 1, "None"},   {u"A", u"A", 1, 1, 1, "AllPages"},
        {u"A", u"A", 1, 0, 0, "FirstOther"},       {u"A", u"A", 0, 1, 1, "OddEven"},
        {u"A", u"B", 0, 0, 1, "OddEven"},          {u"A", u"(None)", 0, 0, 0, "FirstOther"},
    };
    for (const auto& row : rows) {
        PSDEVMODE& dm = m_uiData->devMode;
        CopyStringW(dm.watermarkFirst, row.first, 40);
        CopyStringW(dm.watermarkOthers, row.others, 40);
        dm.watermarkFirstShared = row.firstShared;
        dm.watermarkOthersShared = row.othersShared;
        dm.watermarkPageMode = row.pageMode;
        WCHAR mode[16] = {};
        ASSERT_TRUE(getWatermarkPage(m_uiData.get(), mode, 16));
        EXPECT_EQ(row.mode, QvUtf8(mode)) << QvUtf8(row.first) << "/" << QvUtf8(row.others);
    }
    // Continues from the last row, whose first name is "A" and second "(None)". Choosing all pages
    // copies the first name over the second.
    ASSERT_TRUE(setWatermarkPage(m_uiData.get(), u"AllPages"));
    EXPECT_EQ(u"A", std::u16string(m_uiData->devMode.watermarkOthers));
    ASSERT_TRUE(setWatermarkPage(m_uiData.get(), u"None"));
    EXPECT_EQ(u"(None)", std::u16string(m_uiData->devMode.watermarkFirst));
}

// The watermark requests on the component's tree: add through the form,
// both lists filled as nodes, the selections, a rename refused to a name
// already stored or an empty one, field edits, the test for a name and the
// removal.
TEST_F(RequestHandlerTest, WatermarkRequests)
{
    WatermarkTree();
    ASSERT_EQ(0, AddWatermark("Secret, A", "CONFIDENTIEL", "Red"));
    ASSERT_EQ(0, AddWatermark("Copie", "COPIE"));
    EXPECT_EQ("2: Secret  A=CONFIDENTIEL Copie=COPIE", StoredList(FALSE));
    // The counter has moved past the nodes "1" and "2", so the next watermark becomes "3".
    EXPECT_EQ("3", m_tree.Text("\\PrivateDevmode\\Watermarks\\NextId"));
    EXPECT_EQ("Secret  A", m_tree.Text("\\PrinterSpec\\Watermarks\\1\\wmId"));
    EXPECT_EQ("user", m_tree.Text("\\PrinterSpec\\Watermarks\\2\\orgin"));

    // The printer's sheet adds to the administrator's list; the fill lists
    // the user's nodes, then the administrator's.
    m_uiData->printerProperties = 1;
    ASSERT_EQ(0, AddWatermark("Admin", "INTERNE"));
    m_uiData->printerProperties = 0;
    EXPECT_EQ("1: Admin=INTERNE", StoredList(TRUE));
    // The shown nodes are emptied but the stored lists stay, so the fill has to rebuild them from
    // storage. The child list is an object of its own and has to be released after use.
    NodeList* shown = m_tree.Existing("\\PrinterSpec\\Watermarks")->Children();
    // Asks for the first child again after each removal, so the loop does not depend on where the
    // cursor stands once its node is gone.
    while (shown->First())
        shown->RemoveCurrent();
    shown->Release();
    m_tree.TakeJournal();
    ASSERT_EQ(0, Request(1850, UIREQUEST_FILL, "\\PrinterSpec\\Watermarks"));
    const std::vector<std::string> appended = m_tree.TakeJournal();
    ASSERT_FALSE(appended.empty());
    // Three additions used the numbers 1 to 3 and numbers are not given twice, so the fill
    // continues with 4 and 5 for the user's watermarks and 6 for the administrator's.
    EXPECT_EQ("Secret  A", m_tree.Text("\\PrinterSpec\\Watermarks\\4\\psId"));
    EXPECT_EQ("Copie", m_tree.Text("\\PrinterSpec\\Watermarks\\5\\wmId"));
    EXPECT_EQ("admin", m_tree.Text("\\PrinterSpec\\Watermarks\\6\\orgin"));
    // The component learns of each new node through a line like this one, naming the list and the
    // added node.
    const std::string fourth = "Notify\t5\t\\PrinterSpec\\Watermarks\t\\PrinterSpec\\Watermarks\\4\t-1";
    EXPECT_NE(std::find(appended.begin(), appended.end(), fourth), appended.end());

    // Field edits write the stored list at once, without marking the sheet.
    ClearApply();
    // Node 5 shows "Copie". The edits below find the stored record through this node's name and
    // origin.
    const std::string node = "\\PrinterSpec\\Watermarks\\5";
    m_tree.SetText(node + "\\resId", "COPIE CONFORME");
    EXPECT_EQ(0, Request(1880, UIREQUEST_SET, node + "\\resId"));
    m_tree.SetText(node + "\\resId", "");
    // An empty text is refused with 1 and the stored text stays, as the check on the record
    // further down shows.
    EXPECT_EQ(1, Request(1880, UIREQUEST_SET, node + "\\resId"));
    // At 1200 units per inch this is one inch, stored as -10 tenths, because Y is kept negated.
    m_tree.Set(node + "\\Y", CCommonUiDriver::Short(1200));
    EXPECT_EQ(0, Request(1920, UIREQUEST_SET, node + "\\Y"));
    m_tree.Choose(node + "\\Units", "metric");
    // Changing the unit does not convert the stored position. The -10 stays and from here on means
    // one millimetre.
    EXPECT_EQ(0, Request(1900, UIREQUEST_SET, node + "\\Units"));
    m_tree.Choose(node + "\\Font\\Bold", "on");
    EXPECT_EQ(0, Request(1980, UIREQUEST_SET, node + "\\Font\\Bold"));
    // The record keeps the font size in tenths, so 12 reads back below as 120.
    m_tree.Choose(node + "\\Font\\Size", "_12");
    EXPECT_EQ(0, Request(1960, UIREQUEST_SET, node + "\\Font\\Size"));
    EXPECT_EQ("0/0", Apply());
    BOOL found = FALSE;
    WatermarkRecord* copy = getWatermarkObj(m_uiData.get(), u"Copie", u"user", &found);
    ASSERT_TRUE(copy && found);
    EXPECT_EQ(u"COPIE CONFORME", std::u16string(copy->text));
    EXPECT_EQ(-10, copy->y) << "stored in inches, before the units changed";
    EXPECT_EQ(1, copy->units);
    EXPECT_EQ(1, getWM_Bold(copy));
    EXPECT_EQ(120, copy->size);
    destroyWMObj(copy);
    // Set to 0 first so that the answer must come from the record: 10 tenths of a millimetre at
    // 1200 per inch are 1200 / 25.4 = 47.2, answered as 47.
    m_tree.Set(node + "\\Y", CCommonUiDriver::Short(0));
    ASSERT_EQ(0, Request(1920, UIREQUEST_GET, node + "\\Y"));
    EXPECT_EQ("47", m_tree.Text(node + "\\Y")) << "the stored tenths read as millimetres";
    ASSERT_EQ(0, Request(1930, UIREQUEST_GET, "\\PrinterSpec\\Watermarks\\4\\Color"));
    EXPECT_EQ("\\PrinterSpec\\Watermarks\\4\\Color\\Options\\Red",
              m_tree.Text("\\PrinterSpec\\Watermarks\\4\\Color"));
    ASSERT_EQ(0, Request(1980, UIREQUEST_GET, node + "\\Font\\Bold"));
    EXPECT_EQ(node + "\\Font\\Bold\\Options\\on", m_tree.Text(node + "\\Font\\Bold"));

    // The selection of the first page, then a rename that follows it.
    m_tree.Choose("\\PrivateDevmode\\Watermarks", "AllPages");
    CTreeNode* choice = m_tree.Node("\\PrivateDevmode\\Watermarks\\Watermark1\\Options\\Copie");
    m_tree.Attribute("\\PrivateDevmode\\Watermarks\\Watermark1\\Options\\Copie", "wmId", m_tree.String("Copie"));
    m_tree.Attribute("\\PrivateDevmode\\Watermarks\\Watermark1\\Options\\Copie", "orgin", m_tree.String("user"));
    // Points the selection directly at the new choice, whose wmId and origin say which stored
    // watermark is meant.
    m_tree.Node("\\PrivateDevmode\\Watermarks\\Watermark1")->Value()->SetNode(choice);
    ASSERT_EQ(0, Request(1820, UIREQUEST_SET, "\\PrivateDevmode\\Watermarks\\Watermark1"));
    // In the mode for all pages the selection of the first page is written to the other pages too.
    EXPECT_EQ(u"Copie", std::u16string(m_uiData->devMode.watermarkOthers));
    EXPECT_EQ("1/1", Apply());

    // The node's text is changed before the handler can refuse it, so after the first two rows the
    // list still has the old name while the node shows the rejected one. The accepted rename must
    // then find the record by psId, the last name that was stored.
    const struct {
        const char* name;
        LONG result;
        const char* list;
    } renames[] = {
        {"Secret  A", 1, "2: Secret  A=CONFIDENTIEL Copie=COPIE CONFORME"},
        {"", 1, "2: Secret  A=CONFIDENTIEL Copie=COPIE CONFORME"},
        {"Copie 2", 0, "2: Secret  A=CONFIDENTIEL Copie 2=COPIE CONFORME"},
    };
    for (const auto& rename : renames) {
        m_tree.SetText(node + "\\wmId", rename.name);
        EXPECT_EQ(rename.result, Request(1870, UIREQUEST_SET, node + "\\wmId")) << rename.name;
        EXPECT_EQ(rename.list, StoredList(FALSE)) << rename.name;
    }
    EXPECT_EQ("Copie 2", m_tree.Text(node + "\\psId"));
    // A rename has to carry the DEVMODE's names along; otherwise the selection would point at a
    // watermark that no longer exists.
    EXPECT_EQ(u"Copie 2", std::u16string(m_uiData->devMode.watermarkFirst));
    EXPECT_EQ(u"Copie 2", std::u16string(m_uiData->devMode.watermarkOthers));

    // Whether a name is stored, then the removal of a listed node.
    m_tree.SetText("\\Procedures\\CanAddWatermark\\wmId", "copie 2");
    ASSERT_EQ(0, Request(9005, UIREQUEST_EXECUTE, "\\Procedures\\CanAddWatermark"));
    EXPECT_EQ("1", m_tree.Text("\\Procedures\\CanAddWatermark"));
    m_tree.SetText("\\Procedures\\CanAddWatermark\\wmId", "Nouveau");
    ASSERT_EQ(0, Request(9005, UIREQUEST_EXECUTE, "\\Procedures\\CanAddWatermark"));
    EXPECT_EQ("0", m_tree.Text("\\Procedures\\CanAddWatermark"));
    CTreeNode* listed = m_tree.Existing("\\PrinterSpec\\Watermarks\\4");
    // The node to remove is passed by reference. The request takes out both the stored record and
    // the shown node.
    m_tree.Node("\\Procedures\\RemoveWatermark\\Watermark")->Value()->SetNode(listed);
    EXPECT_EQ(0, Request(9010, UIREQUEST_EXECUTE, "\\Procedures\\RemoveWatermark"));
    EXPECT_EQ("1: Copie 2=COPIE CONFORME", StoredList(FALSE));
    EXPECT_EQ("(no node)", m_tree.Text("\\PrinterSpec\\Watermarks\\4"));
}

// The default font of a new watermark: the form's face, and the form's size,
// character set and styles taken from that face's choices; a selection the
// list does not offer falls back to the list's default and is stored.
TEST_F(RequestHandlerTest, DefaultFontAndSelectionFallback)
{
    WatermarkTree();
    const std::string font = "\\Procedures\\AddWatermark\\Font";
    for (const char* face : {"Arial", "Courier"}) {
        const std::string node = font + "\\Options\\" + face;
        m_tree.Choices(node + "\\Size", {"_12=12", "_72=72"});
        m_tree.Choices(node + "\\CharSet", {"Default=1"});
        for (const char* property : {"Bold", "Italic", "Underline", "Outline", "Strikeout"})
            m_tree.Choices(node + "\\" + property, {"on", "off"});
    }
    // Names Courier although Arial was built first, so the answer cannot be just the first face in
    // the list.
    m_tree.SetText(font + "\\Default", "Options\\Courier");
    // 12 and "on" are both the form's selection and the first choice of each face. The answers 72
    // and "off" therefore show that neither decides; the handler picks those values from the
    // chosen face's own options.
    m_tree.Choose(font + "\\Size", "_12");
    m_tree.Choose(font + "\\Bold", "on");
    ASSERT_EQ(0, Request(2030, UIREQUEST_GET, font));
    EXPECT_EQ(font + "\\Options\\Courier", m_tree.Text(font));
    EXPECT_EQ(font + "\\Options\\Courier\\Size\\Options\\_72", m_tree.Text(font + "\\Size"));
    EXPECT_EQ(font + "\\Options\\Courier\\CharSet\\Options\\Default", m_tree.Text(font + "\\CharSet"));
    EXPECT_EQ(font + "\\Options\\Courier\\Bold\\Options\\off", m_tree.Text(font + "\\Bold"));
    EXPECT_EQ(0, Request(2030, UIREQUEST_SET, font));
    EXPECT_EQ(kInvalid, Request(2030, UIREQUEST_FILL, font));

    // The DEVMODE names a watermark no list offers: the default choice,
    // "wmnone", answers and becomes the selection of both pages.
    CopyStringW(m_uiData->devMode.watermarkFirst, u"Disparu", 40);
    // Both names are set alike so that the first page's fallback has something to correct on the
    // other pages as well.
    CopyStringW(m_uiData->devMode.watermarkOthers, u"Disparu", 40);
    m_tree.Choose("\\PrivateDevmode\\Watermarks", "AllPages");
    // This get also writes: when the selection is not offered, the DEVMODE is changed to the
    // choice that was answered, so that the sheet and the stored settings agree.
    ASSERT_EQ(0, Request(1820, UIREQUEST_GET, "\\PrivateDevmode\\Watermarks\\Watermark1"));
    EXPECT_EQ("\\PrivateDevmode\\Watermarks\\Watermark1\\Options\\wmnone",
              m_tree.Text("\\PrivateDevmode\\Watermarks\\Watermark1"));
    EXPECT_EQ(u"(None)", std::u16string(m_uiData->devMode.watermarkFirst));
    EXPECT_EQ(u"(None)", std::u16string(m_uiData->devMode.watermarkOthers));
    WCHAR mode[16] = {};
    ASSERT_TRUE(getWatermarkPage(m_uiData.get(), mode, 16));
    EXPECT_EQ("None", QvUtf8(mode));
}

// On the common-UI stand-in's own tree, through the request driver: the
// sheet's opening requests all reach the handler, and a setting and a new
// watermark the component sends land in the UiData and the stored list.
TEST_F(RequestHandlerTest, TheStandInsTreeOpensAndChanges)
{
    CommonUiBinding* binding = LoadCommonUI();
    ASSERT_NE(nullptr, binding);
    // The component calls the handler with the pointer given here, so m_uiData must not be
    // replaced by Open while the binding is loaded.
    ASSERT_EQ(0, binding->object->SetRequestHandler(RequestHandler, m_uiData.get()));
    {
        // The inner block ends this object's life before the component it talks to is unloaded
        // below.
        CCommonUiDriver component(GetCommonUiModule(), binding->object);
        ASSERT_TRUE(component.Bound());
        // A lower bound rather than an exact number, so that the tree may grow without breaking
        // the test.
        EXPECT_LT(100u, component.OpenRequests());
        EXPECT_EQ("Printer1", component.Text("\\DeviceContext\\PrinterName"));
        EXPECT_EQ(std::to_string(m_uiData->devMode.dm.dmCopies), component.Text("\\PSDevmode\\Copies"));
        EXPECT_EQ("\\PrivateDevmode\\Watermarks\\Watermark1\\Options\\wmnone",
                  component.Text("\\PrivateDevmode\\Watermarks\\Watermark1"));

        ASSERT_TRUE(component.Set("\\PSDevmode\\Copies", CCommonUiDriver::Short(4)));
        EXPECT_EQ(0, component.Request(100, UIREQUEST_SET, "\\PSDevmode\\Copies"));
        EXPECT_EQ(4, m_uiData->devMode.dm.dmCopies);
        EXPECT_EQ("1", component.Text("\\DeviceContext\\SettingsChanged"));

        ASSERT_TRUE(component.SetText("\\Procedures\\AddWatermark\\wmId", "Brouillon"));
        ASSERT_TRUE(component.SetText("\\Procedures\\AddWatermark\\resId", "BROUILLON"));
        // The first face the font list was filled with, at its default styles.
        NodeList* faces = component.Node("\\PrinterSpec\\WatermarkFonts")->Children();
        // The faces depend on the machine's fonts, so the test takes the first one instead of
        // naming it. Its name is copied to a std::string before the list is released.
        ASSERT_TRUE(faces && faces->First());
        const std::string face = QvUtf8(faces->Current()->Name());
        faces->Release();
        const std::string form = "\\Procedures\\AddWatermark\\Font";
        ASSERT_TRUE(component.Choose(form, "\\PrinterSpec\\WatermarkFonts\\" + face));
        ASSERT_TRUE(component.Choose(form + "\\Size", form + "\\Size\\Options\\_72"));
        ASSERT_TRUE(component.Choose(form + "\\CharSet", form + "\\CharSet\\Options\\Default"));
        for (const char* property : {"Bold", "Italic", "Underline", "Outline", "Strikeout"})
            ASSERT_TRUE(component.Choose(form + "\\" + property, form + "\\" + property + "\\Options\\off"));
        EXPECT_EQ(0, component.Request(9000, UIREQUEST_EXECUTE, "\\Procedures\\AddWatermark"));
        EXPECT_EQ("1: Brouillon=BROUILLON", StoredList(FALSE));
    }
    UnloadCommonUI(binding);
}

// The personal profiles through the utility: the list with the built-in
// profiles, saving a new one and changing one of the same name, the
// maximum, loading each kind through the installable options, the recent
// list, deleting, and the descriptions of the utility that are not used.
TEST_F(RequestHandlerTest, PersonalProfiles)
{
    // Placed before the first request, because every request of this test that saves, loads or
    // deletes works through the utility.
    ASSERT_TRUE(DriverPackage::PlaceConfigUtility(DriverDirectory() + "\\2"));
    ProfileTree();
    UiData* uiData = m_uiData.get();
    ASSERT_EQ(0, Request(2050, UIREQUEST_FILL, kProfiles));
    // Only the factory entry is there, since no installed document defaults have been written for
    // this printer yet.
    EXPECT_EQ(std::vector<std::string>{"Factory settings:factory:5:0"}, Listed());

    // The installed document defaults with three copies.
    setCopies(uiData, 3);
    // Writes the defaults with three copies, and these later make the "Installed settings" entry.
    // The copies set afterwards go to the UiData and the saved profile only, which is how the
    // loads below tell 3 from 4.
    WriteDocSettingDCDForPerProf(m_printer, &uiData->devMode, &uiData->printerData);
    ASSERT_EQ(0, SaveProfileNamed("Office"));
    setCopies(uiData, 4);
    ASSERT_EQ(0, SaveProfileNamed("Office")); // the same name changes it
    EXPECT_EQ(1u, DriverPackage::TakeConfigUtilityJournal().size());
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(0, SaveProfileNamed("P" + std::to_string(i)));
    // The newest comes first. Saving Office twice gives it one entry, and with the five others the
    // six places are full.
    EXPECT_EQ("P5 P4 P3 P2 P1 Office", RecentNames());

    // A fresh list: the installed profile now, and the utility's six.
    m_tree.Set("\\PrivateDevmode\\Profiles\\NextId", CCommonUiDriver::Short(1));
    CTreeNode* list = m_tree.Existing(kProfiles);
    // Takes the first choice until none is left. With the counter back at 1 the fill then builds
    // the list as for a sheet just opened, from the stored profiles alone.
    while (!list->ChildNodes().empty())
        list->RemoveChoiceAt(0);
    ASSERT_EQ(0, Request(2050, UIREQUEST_FILL, kProfiles));
    const std::vector<std::string> listed = Listed();
    // The factory and the installed entry and the six saved profiles make eight. The saved ones
    // now read as "admin", and their last number rises with use, from 1 for Office to 6 for P5.
    ASSERT_EQ(8u, listed.size());
    EXPECT_EQ("Factory settings:factory:5:0", listed[0]);
    EXPECT_EQ("Installed settings:installed:5:0", listed[1]);
    EXPECT_EQ("Office:admin:9:1", listed[2]);
    EXPECT_EQ("P5:admin:9:6", listed[7]);

    // The maximum refuses and adds nothing.
    DriverPackage::SetConfigUtilitySwitches("max-profiles 6\n");
    // Six profiles are stored, which is already the maximum set above, so the save is refused and
    // no node may remain in the list.
    EXPECT_EQ(1, SaveProfileNamed("Seventh"));
    EXPECT_EQ(8u, Listed().size());
    DriverPackage::SetConfigUtilitySwitches("");

    // Loading the first of the recent list changes nothing; the fourth
    // comes to the front.
    EXPECT_EQ(0, OnProfile(9110, "P5"));
    EXPECT_EQ("P5 P4 P3 P2 P1 Office", RecentNames());
    EXPECT_EQ(0, OnProfile(9110, "P2"));
    EXPECT_EQ("P2 P5 P4 P3 P1 Office", RecentNames());
    // Loading gives the profile the next number after the highest so far, which was P5's 6.
    EXPECT_EQ("7", m_tree.Text(std::string(kProfiles) + "\\" + QvUtf8(ProfileNamed("P2")->Name()) + "\\lastUsed"));

    // Each kind over settings that ask for the second side (this PPD's blocks
    // carry no duplex), with the duplexer there and without it.
    struct TLoad {
        const char* profile;
        bool duplexer;
        std::string duplex;
        WORD copies;
        DWORD kind;
    };
    // The kind is 5 for the two built-in profiles and 11 for a saved one. The copies are 1 for
    // factory, 3 for the installed defaults and 4 for Office, so each row proves which block was
    // loaded.
    const TLoad loads[] = {
        {.profile = "Factory settings", .duplexer = true, .duplex = "Simplex", .copies = 1, .kind = 5},
        {.profile = "Installed settings", .duplexer = true, .duplex = "Longedge", .copies = 3, .kind = 5},
        {.profile = "Installed settings", .duplexer = false, .duplex = "Simplex", .copies = 3, .kind = 5},
        {.profile = "Office", .duplexer = true, .duplex = "Longedge", .copies = 4, .kind = 11},
        {.profile = "Office", .duplexer = false, .duplex = "Simplex", .copies = 4, .kind = 11},
    };
    for (const TLoad& c : loads) {
        m_tree.Choose("\\PrivateDevmode\\InstallableOptions\\Duplexer", c.duplexer ? "Installed" : "NotInstalled");
        // Asks for the long edge before each load. It survives where the loaded block has no
        // duplex and the duplexer is there; without the duplexer the driver must fall back to
        // Simplex.
        setDuplex(uiData, 2);
        // No profile has nine copies, so a load that changes nothing would be noticed.
        setCopies(uiData, 9);
        // Fills the low ten option bits and the PIN, which belong to one job. A saved profile must
        // clear them, so that a held job's PIN does not carry over.
        uiData->devMode.optionFlags |= 0x3FF;
        memcpy(uiData->devMode.holdPin, "1234", 4);
        const std::string label = std::string(c.profile) + (c.duplexer ? " with" : " without") + " the duplexer";
        ASSERT_EQ(0, OnProfile(9110, c.profile)) << label;
        EXPECT_EQ(c.duplex, Duplex()) << label;
        EXPECT_EQ(c.copies, uiData->devMode.dm.dmCopies) << label;
        EXPECT_EQ(c.kind, uiData->devMode.profileKind) << label;
        if (c.kind == 11) {
            EXPECT_EQ(0u, uiData->devMode.optionFlags & 0x3FF) << label;
            // Both strings are built with a length, so all six bytes are compared, including the
            // zeros that a plain C string comparison would stop at.
            EXPECT_EQ(std::string(6, '\0'), std::string(uiData->devMode.holdPin, 6)) << label;
        }
    }
    // Each load moves its profile to the front and pushes the sixth out. Before the loop the order
    // was P2 P5 P4 P3 P1 Office; loading Factory drops Office, Installed drops P1, and Office
    // coming back drops P3.
    EXPECT_EQ("Office Installed settings Factory settings P2 P5 P4", RecentNames());

    // Delete takes the node out; the utility no longer has the profile.
    const size_t before = Listed().size();
    EXPECT_EQ(0, OnProfile(9120, "P3"));
    EXPECT_EQ(before - 1, Listed().size());
    EXPECT_EQ(nullptr, ProfileNamed("P3"));
    // A built-in profile cannot be deleted.
    EXPECT_EQ(1, OnProfile(9120, "Factory settings"));

    // Descriptions the driver does not take: only the stored ones are listed.
    for (const char* how : {"short", "unended", "unnamed", "factory"}) {
        DriverPackage::SetConfigUtilitySwitches(std::string("bad-description ") + how + "\n");
        const std::string probe = std::string("\\Probe\\List_") + how;
        ASSERT_EQ(0, Request(2050, UIREQUEST_FILL, probe));
        EXPECT_EQ(7u, Listed(probe).size()) << how;
        // 8 is the number Factory got when it was loaded next after P2's 7, so the use of built-in
        // profiles is counted along with the saved ones.
        EXPECT_EQ("Factory settings:factory:5:8", Listed(probe).at(0)) << how;
    }
    // The requests must not keep the utility's module loaded once they are done with it.
    EXPECT_FALSE(DriverPackage::ConfigUtilityLoaded());
}

// Without the utility only the built-in profiles are listed and nothing
// else can be saved, loaded or deleted.
TEST_F(RequestHandlerTest, ProfilesWithoutTheUtility)
{
    ProfileTree();
    // Gives the printer document defaults, so that the installed entry is listed and can be loaded
    // at the end without the utility.
    WriteDocSettingDCDForPerProf(m_printer, &m_uiData->devMode, &m_uiData->printerData);
    ASSERT_EQ(0, Request(2050, UIREQUEST_FILL, kProfiles));
    EXPECT_EQ((std::vector<std::string>{"Factory settings:factory:5:0", "Installed settings:installed:5:0"}),
              Listed());
    EXPECT_EQ(1, SaveProfileNamed("Office"));
    const DWORD id[4] = {0x51C0DE00, 1, 0, 0x4B51};
    // Puts a saved profile into the list by hand. The load and the delete then have a node to
    // point at and can fail only because the utility is missing.
    ASSERT_NE(nullptr, AddProfileFeature(u"Office", u"user", id, 0, m_tree.Existing(kProfiles)));
    EXPECT_EQ(1, OnProfile(9110, "Office"));
    EXPECT_EQ(1, OnProfile(9120, "Office"));
    EXPECT_EQ(0, OnProfile(9110, "Installed settings"));
}

// The names of the list's children, in order, with the text of each one's
// attribute or child when one is named.
std::string ListedNames(CCaseTree& tree, const std::string& path, const std::string& field = "")
{
    // Gives "(no list)" for a missing path, so that it differs from a list without children, which
    // gives an empty string.
    CTreeNode* list = tree.Existing(path);
    if (!list)
        return "(no list)";
    std::string names;
    NodeList* children = list->Children();
    for (BOOL more = children->First(); more && children->IsValid(); more = children->Next()) {
        const std::string name = QvUtf8(children->Current()->Name());
        names += (names.empty() ? "" : " ") + name;
        if (!field.empty())
            names += "=" + tree.Text(path + "\\" + name + "\\" + field);
    }
    // The child list is released only after the loop, since the names are read through it; they
    // are already copied into the string.
    children->Release();
    return names;
}

// The overlay list follows the printer's: each stored overlay is listed
// once however often the list is filled, and after the toolkit's download
// (kind 2) or list update (kind 3) the gone ones leave it but "ovlNone"
// stays; without a window the commands call nothing.
TEST_F(RequestHandlerTest, OverlayListFollowsThePrinter)
{
    CCaseTree& t = m_tree;
    t.SetText("\\Templates\\Overlay\\resId", "");
    t.Set("\\PrivateDevmode\\Overlay\\NextId", CCommonUiDriver::Short(1));
    t.SetText("\\PrinterSpec\\Overlays\\ovlNone\\resId", "!none_$!");
    // The number of overlays is set before the names, which are stored by an index starting at 1.
    ASSERT_TRUE(SetNumberOfOverlays(m_printer, 2));
    ASSERT_TRUE(SetOverlayName(m_printer, 1, u"Logo"));
    ASSERT_TRUE(SetOverlayName(m_printer, 2, u"Form"));
    for (int fill = 0; fill < 2; ++fill)
        ASSERT_EQ(0, Request(2060, UIREQUEST_FILL, "\\PrinterSpec\\Overlays"));
    EXPECT_EQ("ovlNone=!none_$! 1=Logo 2=Form", ListedNames(t, "\\PrinterSpec\\Overlays", "resId"));
    // Two overlays raise the counter from 1 to 3 and the second fill adds nothing, so the
    // duplicates are recognised before a number is used.
    EXPECT_EQ("3", t.Text("\\PrivateDevmode\\Overlay\\NextId"));
    EXPECT_TRUE(isValidOverlay(m_uiData.get(), u"Form"));
    // Overlay names are compared with case, unlike the watermark names.
    EXPECT_FALSE(isValidOverlay(m_uiData.get(), u"form"));

    ASSERT_TRUE(DriverPackage::PlaceToolKit());
    // The rows build on each other. "Form" keeps its node 2 through the first command with a
    // window, "Logo" leaves, and "Seal" arrives as 3; numbers of removed nodes are not used again.
    // The rows without a window come first because the window node, once made, stays in the tree.
    const struct {
        LONG code;
        bool window;
        std::vector<std::u16string> overlays; // the printer's after the call
        LONG result;
        std::string kindTag; // the list's first tag, "" for no call
        std::string listed;
    } cases[] = {
        {9020, false, {u"Form"}, 1, "", "ovlNone 1 2"},
        {9030, false, {u"Form"}, 1, "", "ovlNone 1 2"},
        {9020, true, {u"Form", u"Seal"}, 0, "1\t7\t3", "ovlNone 2 3"},
        {9030, true, {u"Seal"}, 0, "1\t7\t4", "ovlNone 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.window ? " with a window" : " without a window"));
        const std::string procedure = c.code == 9020 ? "\\Procedures\\DownloadOverlay" : "\\Procedures\\UpdateOverlayList";
        t.Node(procedure);
        // What counts is that the node holds a value; the handle itself may be 0. Without the node
        // the command answers 1 and calls nothing.
        if (c.window)
            t.Set(procedure + "\\WindowHandle", CCommonUiDriver::Long(0));
        // Changes the printer's overlays before the command, standing for what the toolkit would
        // have done, since the handler compares its list with the printer's afterwards.
        ASSERT_TRUE(SetNumberOfOverlays(m_printer, DWORD(c.overlays.size())));
        for (size_t i = 0; i < c.overlays.size(); ++i)
            ASSERT_TRUE(SetOverlayName(m_printer, DWORD(i + 1), c.overlays[i].c_str()));
        t.TakeJournal();
        EXPECT_EQ(c.result, Request(c.code, UIREQUEST_EXECUTE, procedure));
        const std::vector<std::string> journal = DriverPackage::TakeToolKitJournal();
        EXPECT_EQ(c.kindTag, journal.size() > 1 ? journal[1] : "");
        EXPECT_EQ(c.listed, ListedNames(t, "\\PrinterSpec\\Overlays"));
        if (c.window) {
            const std::vector<std::string> batch = t.TakeJournal();
            // The list changes have to sit inside an update batch, so the first journal line must
            // open one.
            EXPECT_EQ("BeginUpdate", batch.empty() ? "" : batch.front());
        }
    }
}

// The overlay settings of the DEVMODE: the page mode read from both names
// and the mode field, and what each mode's set writes.
TEST_F(RequestHandlerTest, OverlayPageModeAndSelections)
{
    // A name that begins with a parenthesis counts as no overlay, not just "(None)". Two equal
    // names mean all pages even with the mode field at 1; when they differ, 1 is odd and even and
    // 0 is first and other.
    const struct {
        const char* first;
        const char* others;
        DWORD pages;
        const char* mode;
    } reads[] = {
        {"(None)", "(None)", 1, "None"}, {"(x", "(y", 0, "None"},      {"Logo", "Logo", 1, "All"},
        {"Logo", "Form", 1, "OddEven"},  {"Logo", "Form", 0, "FirstOther"}, {"Logo", "(None)", 0, "FirstOther"},
    };
    PSDEVMODE& dm = m_uiData->devMode;
    for (const auto& row : reads) {
        CopyStringA(dm.overlayFirst, row.first, 64);
        CopyStringA(dm.overlaySecond, row.others, 64);
        dm.overlayPages = row.pages;
        WCHAR mode[16] = {};
        ASSERT_TRUE(getOverlayPage(m_uiData.get(), mode, 16));
        EXPECT_EQ(row.mode, QvUtf8(mode)) << row.first << "/" << row.others << "/" << row.pages;
    }
    const struct {
        const char* mode;
        DWORD pages;
        const char* first;
        const char* others;
    } writes[] = {
        {"OddEven", 1, "Logo", "Form"}, {"FirstOther", 0, "Logo", "Form"},
        {"All", 0, "Logo", "Logo"},     {"None", 0, "(None)", "(None)"},
    };
    for (const auto& row : writes) {
        CopyStringA(dm.overlayFirst, "Logo", 64);
        CopyStringA(dm.overlaySecond, "Form", 64);
        // No mode writes 7, so a set that left the field alone would be caught, which matters for
        // the modes that write 0.
        dm.overlayPages = 7;
        ASSERT_TRUE(setOverlayPage(m_uiData.get(), QvUtf16(row.mode).c_str()));
        EXPECT_EQ(row.pages, dm.overlayPages) << row.mode;
        EXPECT_STREQ(row.first, dm.overlayFirst) << row.mode;
        EXPECT_STREQ(row.others, dm.overlaySecond) << row.mode;
    }

    // The selections through the tree: no overlay answers "ovlNone"; a set
    // for all pages writes both names; the placement by name.
    CCaseTree& t = m_tree;
    t.SetText("\\PrinterSpec\\Overlays\\ovlNone\\resId", "!none_$!");
    t.SetText("\\PrinterSpec\\Overlays\\1\\resId", "Logo");
    t.Choices("\\PrivateDevmode\\Overlay", {"None", "All", "FirstOther", "OddEven"});
    const std::string one = "\\PrivateDevmode\\Overlay\\Overlay1";
    t.Node(one + "\\Options");
    for (const char* choice : {"ovlNone", "1"}) {
        const std::string listed = std::string("\\PrinterSpec\\Overlays\\") + choice;
        // Gives each choice the resId of its listed overlay, because the DEVMODE stores the
        // overlay's name and the choice is found through that text.
        t.SetText(one + "\\Options\\" + choice + "\\resId", t.Text(listed + "\\resId"));
    }
    CopyStringA(dm.overlayFirst, "(None)", 64);
    ASSERT_EQ(0, Request(2064, UIREQUEST_GET, one));
    EXPECT_EQ(one + "\\Options\\ovlNone", t.Text(one));
    t.Choose("\\PrivateDevmode\\Overlay", "All");
    t.Choose(one, "1");
    ClearApply();
    // The test holds both halves of this behaviour: the request answers kInvalid, and the two
    // names are nevertheless stored and the sheet marked.
    EXPECT_EQ(kInvalid, Request(2064, UIREQUEST_SET, one));
    EXPECT_STREQ("Logo", dm.overlayFirst);
    EXPECT_STREQ("Logo", dm.overlaySecond);
    EXPECT_EQ("1/1", Apply());
    ASSERT_EQ(0, Request(2064, UIREQUEST_GET, one));
    EXPECT_EQ(one + "\\Options\\1", t.Text(one));
    const std::string placement = "\\PrivateDevmode\\Overlay\\Placement";
    t.Choices(placement, {"Over", "Under"});
    t.Choose(placement, "Under");
    ASSERT_EQ(0, Request(2068, UIREQUEST_SET, placement));
    EXPECT_EQ(0u, dm.overlayPlacement);
    ASSERT_EQ(0, Request(2062, UIREQUEST_GET, "\\PrivateDevmode\\Overlay"));
    EXPECT_EQ("\\PrivateDevmode\\Overlay\\Options\\All", t.Text("\\PrivateDevmode\\Overlay"));
}

// The user forms of the printer's database that the PPD's custom size takes
// are listed once, an envelope by its name under the envelopes, with its
// size in device units; predefined forms and forms too large are not.
TEST_F(RequestHandlerTest, UserFormsByTheCustomSizeRange)
{
    // Sizes are in thousandths of a millimetre. Affiche is 400 mm wide, about 1134 points, which
    // exceeds the PPD's 612. Envoi begins with "Env" like the envelopes but has to be listed as
    // paper, so the match needs more than those three letters.
    const struct {
        const char16_t* name;
        LONG width;
        LONG height;
    } forms[] = {{u"Carte", 100000, 150000}, {u"Affiche", 400000, 600000}, {u"Env Monarch", 98425, 190500},
                 {u"Envelopes Pro", 110000, 220000}, {u"Envoi", 120000, 180000}};
    for (const auto& form : forms) {
        FORM_INFO_1W info = {};
        info.Flags = FORM_USER;
        info.pName = const_cast<LPWSTR>(form.name);
        info.Size = {form.width, form.height};
        info.ImageableArea = {0, 0, form.width, form.height};
        ASSERT_TRUE(AddFormW(m_printer, 1, reinterpret_cast<LPBYTE>(&info))) << QvUtf8(form.name);
    }
    // Filled again after the forms were added, so that the new UiData is made with them in the
    // printer's database.
    Open();
    CCaseTree& t = m_tree;
    for (const char* templ : {"\\Templates\\CustomPaper", "\\Templates\\CustomEnv"}) {
        t.Set(templ, CCommonUiDriver::Short(1));
        t.Attribute(templ, "resId", t.String(""));
        t.Attribute(templ, "xPhy", CCommonUiDriver::Long(0));
        t.Attribute(templ, "yPhy", CCommonUiDriver::Long(0));
    }
    t.Node("\\PrinterSpec\\Paper\\UserPapers");
    t.Node("\\PrinterSpec\\Paper\\UserEnvelopes");
    // 600 units per inch: Carte's 100 mm give 2362.2 and Envoi's 120 mm give 2834.6, answered as
    // 2362 and 2834, so the fraction is cut and not rounded. Env Monarch's 190.5 mm are exactly
    // 7.5 inches, which is 4500.
    t.Set("\\DeviceContext\\MasterUnits", CCommonUiDriver::Long(600));
    ASSERT_EQ(0, Request(142, UIREQUEST_FILL, "\\PrinterSpec\\Paper\\UserPapers"));
    ASSERT_EQ(0, Request(144, UIREQUEST_FILL, "\\PrinterSpec\\Paper\\UserEnvelopes"));
    EXPECT_EQ("Carte=2362 Envoi=2834", ListedNames(t, "\\PrinterSpec\\Paper\\UserPapers", "xPhy"));
    EXPECT_EQ("Env Monarch=4500 Envelopes Pro=5196", ListedNames(t, "\\PrinterSpec\\Paper\\UserEnvelopes", "yPhy"));
    EXPECT_EQ("Carte", t.Text("\\PrinterSpec\\Paper\\UserPapers\\Carte\\resId"));
    // 1 is the template's value, so a node still holding it would not have been given its own
    // paper number.
    EXPECT_NE("1", t.Text("\\PrinterSpec\\Paper\\UserPapers\\Carte")) << "the paper list's number";
}

// The font lists hold each face and family once; the substitution table is
// stored only with the may-change flag, a face set back to its default
// substitute leaves it, and the default command empties it.
TEST_F(RequestHandlerTest, FontListsAndSubstitutionTable)
{
    CCaseTree& t = m_tree;
    t.SetText("\\Templates\\TTSubstutition\\resId", "");
    t.SetText("\\Templates\\DevFontSub\\resId", "");
    t.Node("\\PSDevmode\\FontSubstitution\\Options");
    t.Node("\\PSDevmode\\DevFontSubs");
    ASSERT_EQ(0, Request(5000, UIREQUEST_FILL, "\\PSDevmode\\FontSubstitution\\Options"));
    // The faces depend on the machine, so the first fill's list is kept as the expectation for the
    // second.
    const std::string faces = ListedNames(t, "\\PSDevmode\\FontSubstitution\\Options");
    ASSERT_NE("", faces);
    ASSERT_EQ(0, Request(5000, UIREQUEST_FILL, "\\PSDevmode\\FontSubstitution\\Options"));
    EXPECT_EQ(faces, ListedNames(t, "\\PSDevmode\\FontSubstitution\\Options"));
    for (int add = 0; add < 2; ++add)
        AddDevSubFont(u"Helvetica", t.Existing("\\PSDevmode\\DevFontSubs"));
    EXPECT_EQ("Helvetica=Helvetica", ListedNames(t, "\\PSDevmode\\DevFontSubs", "resId"));
    EXPECT_EQ(0, Request(5010, UIREQUEST_FILL, "\\PSDevmode\\DevFontSubs"));

    // Reads the table back from where it is stored instead of from the UiData, so a change that
    // was never saved does not show. The table is a linked list that the caller has to free.
    auto stored = [&] {
        std::string pairs;
        TTSUBSTENTRY* table = getSubTableFromReg(m_uiData.get());
        for (const TTSUBSTENTRY* entry = table; entry; entry = entry->next)
            pairs += (pairs.empty() ? "" : " ") + QvUtf8(entry->face) + "=" + QvUtf8(entry->device);
        FreeSubTable(table);
        return pairs;
    };
    // Each row continues from the table the one before left. Arial's default is Helvetica, so
    // setting that removes its entry. "Download" for Times New Roman differs from its default and
    // is stored with an empty device name, while for Tahoma it is the default and is not stored.
    const struct {
        DWORD mayChange;
        const char16_t* face;
        const char16_t* substitute;
        BOOL saved;
        std::string pairs;
        const char* answer; // getSubFont afterwards
    } changes[] = {
        {0, u"Arial", u"Courier", FALSE, "", "Helvetica"},
        {1, u"Arial", u"Courier", TRUE, "Arial=Courier", "Courier"},
        {1, u"Times New Roman", u"Download", TRUE, "Arial=Courier Times New Roman=", "Download"},
        {1, u"Arial", u"Helvetica", TRUE, "Times New Roman=", "Helvetica"},
        {1, u"Tahoma", u"Download", TRUE, "Times New Roman=", ""},
        {1, u"Tahoma", u"Courier", TRUE, "Times New Roman= Tahoma=Courier", "Courier"},
        {0, u"Tahoma", u"Download", FALSE, "Times New Roman= Tahoma=Courier", "Courier"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(QvUtf8(c.face) + " to " + QvUtf8(c.substitute) + (c.mayChange ? "" : " without the flag"));
        m_uiData->mayChange = c.mayChange;
        EXPECT_EQ(c.saved, setSubFont(m_uiData.get(), c.face, c.substitute));
        EXPECT_EQ(c.pairs, stored());
        // Zeroed for each row, so a face for which nothing is answered reads as an empty string.
        WCHAR answer[SUBSTITUTE_CHARS] = {};
        getSubFont(m_uiData.get(), c.face, answer);
        EXPECT_EQ(c.answer, QvUtf8(answer));
    }

    // The substitute request on a face's node, then the default command.
    const std::string arial = "\\PSDevmode\\FontSubstitution\\Options\\Arial";
    t.Node(arial + "\\Options\\Courier");
    t.Node(arial + "\\Options\\Helvetica");
    t.Choose(arial, "Courier");
    m_uiData->mayChange = 1;
    // The answer is kInvalid, yet the substitute is stored: the get that follows finds Courier,
    // and the table read further down ends with Arial's entry.
    EXPECT_EQ(kInvalid, Request(5020, UIREQUEST_SET, arial));
    ASSERT_EQ(0, Request(5020, UIREQUEST_GET, arial));
    EXPECT_EQ(arial + "\\Options\\Courier", t.Text(arial));
    // Without the flag the command answers 1 and the whole table has to survive, including the
    // entry the request above added.
    m_uiData->mayChange = 0;
    EXPECT_EQ(1, Request(9055, UIREQUEST_EXECUTE, "\\Procedures\\DefaultSubstitutionTable"));
    EXPECT_EQ("Times New Roman= Tahoma=Courier Arial=Courier", stored());
    m_uiData->mayChange = 1;
    t.TakeJournal();
    EXPECT_EQ(0, Request(9055, UIREQUEST_EXECUTE, "\\Procedures\\DefaultSubstitutionTable"));
    EXPECT_EQ("", stored());
    // Emptying the table sends one notification for the list as a whole, not one for each face.
    EXPECT_EQ((std::vector<std::string>{"Notify\t7\t\\PSDevmode\\FontSubstitution\\Options\t"
                                        "\\PSDevmode\\FontSubstitution\\Options\t-1"}),
              t.TakeJournal());
}

// What the sheet's DEVMODE held while the font download dialog was up; the
// dialog closed from inside its modal loop.
struct TShownDownload {
    // Borrowed from the UiData. It is read while the dialog is up, so it must point at the live
    // DEVMODE and not at a copy made before the request.
    const PSDEVMODE* devMode = nullptr;
    bool shown = false;
    DWORD optionFlags = 0;
    DWORD acctTrack = 0;
};

// The font download dialog runs over the window with the destination and
// account-tracking settings out of its way, and they come back after it.
TEST_F(RequestHandlerTest, FontDownloadKeepsTheDestination)
{
    PSDEVMODE& dm = m_uiData->devMode;
    // Both bits lie within the low ten, the part the handler has to put away during the dialog, so
    // their absence and their return can both be seen.
    dm.optionFlags |= 0x205;
    dm.acctTrack = 1;
    const DWORD flags = dm.optionFlags;
    // No window node exists yet, so the command answers 1. Any message box from this attempt is
    // dropped on the next line, since the loop expects none of its own.
    EXPECT_EQ(1, Request(9040, UIREQUEST_EXECUTE, "\\Procedures\\DownloadFonts"));
    QvTakeMessageBoxes();
    m_tree.Set("\\Procedures\\DownloadFonts\\WindowHandle", CCommonUiDriver::Long(0));
    for (LONG code : {9040, 9050}) {
        SCOPED_TRACE(code);
        TShownDownload download{&dm};
        CModalAnswer modal;
        // Armed before the request, because the request does not return until the dialog has
        // closed. The callback records the DEVMODE at that moment, the only time the changed
        // settings are visible.
        modal.Arm([&download](HWND dialog) {
            // Looks for the font list to make sure the right dialog is up. If it is not found,
            // "shown" stays false and the test reports it.
            HWND fonts = QvUiFind(dialog, 183, "LISTBOX", nullptr);
            if (!fonts)
                return;
            download.shown = true;
            download.optionFlags = download.devMode->optionFlags;
            download.acctTrack = download.devMode->acctTrack;
            // Posted and not sent, so the callback returns first and the dialog closes from its
            // own message loop.
            PostMessageA(GetParent(fonts), WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(0, Request(code, UIREQUEST_EXECUTE, "\\Procedures\\DownloadFonts"));
        EXPECT_TRUE(download.shown);
        // Only the low ten bits may be cleared while the dialog runs; the rest of the option flags
        // have to stay visible to it.
        EXPECT_EQ(flags & ~0x3FFu, download.optionFlags);
        EXPECT_EQ(0u, download.acctTrack);
        EXPECT_TRUE(QvTakeMessageBoxes().empty());
        // Checked after cancelling, so the restore must not depend on the dialog ending with OK.
        EXPECT_EQ(flags, dm.optionFlags);
        EXPECT_EQ(1u, dm.acctTrack);
    }
}

} // namespace
