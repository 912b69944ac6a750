// The document sheet as the common-UI component opens it: every fill, then
// every get, that the component's settings tree binds to its nodes (the
// stand-in's own description, outside its templates), each through the
// driver's request handler, on a printer of the driver whose PPD has the
// most features of a sample of Debian's real PPDs; against reading the same
// settings straight from the UiData's accessors in the same run. Prints the
// requests per sheet, the best of several rounds and the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DriverBench.h"
#include "driverpkg/SettingsTree.h"
#include "driverpkg/TreeDescription.h"
#include "platform/spooler/SpoolerEngine.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Utf16.h"
#include "ui/BinaryPpd.h"
#include "ui/JobAccessors.h"
#include "ui/OutputAccessors.h"
#include "ui/PageAccessors.h"
#include "ui/PpdCache.h"
#include "ui/PpdObj.h"
#include "ui/PropSheetServices.h"
#include "ui/RequestAccessors.h"
#include "ui/RequestHandler.h"
#include "ui/SettingAccessors.h"
#include "ui/UiAccess.h"
#include "ui/UiData.h"
#include "ui/WatermarkStore.h"

namespace {

// Sheets per timed run; each round makes one run through the handler and one through the
// accessors.
const int kSheets = 40;
const int kRounds = 3;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A file that cannot be read gives an empty string, which main reports as a missing tree
// description.
std::string FileText(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The nodes a sheet asks for, fills first, outside the templates.
std::vector<CTreeNode*> SheetRequests(CSettingsTree& tree)
{
    const CTreeNode* templates = tree.RootNode()->Resolve(u"\\Templates");
    std::vector<CTreeNode*> nodes;
    // One full walk for each action puts every fill ahead of the first get; within an action the
    // nodes keep the order of the walk.
    for (DWORD action : {DWORD(UIREQUEST_FILL), DWORD(UIREQUEST_GET)}) {
        tree.Walk([&](CTreeNode& node, int) {
            // The return leaves only this call of the lambda, so it skips one node and does not
            // end the walk.
            if (!node.Bound() || node.RequestAction() != action)
                return;
            // The search begins at the node itself, so the Templates node is left out along with
            // everything below it. If the tree has no such node and Resolve gives null, nothing is
            // left out, as up is never null inside the loop.
            for (const CTreeNode* up = &node; up; up = up->Parent())
                if (up == templates)
                    return;
            nodes.push_back(&node);
        });
    }
    return nodes;
}

// Sheets per second, each on a tree of its own read before the clock.
double SheetsThroughRequests(const std::string& description, UiData* uiData, size_t* perSheet)
{
    std::vector<std::unique_ptr<CSettingsTree>> trees;
    // A request is handed the node itself, so a tree that has been used may no longer be as it was
    // read. Parsing all of the trees here gives each sheet a fresh one and keeps the parsing out
    // of the time.
    for (int i = 0; i < kSheets; ++i) {
        trees.push_back(std::make_unique<CSettingsTree>());
        CTreeDescription reader;
        // The -1 fails main's test for a positive rate and ends the rounds.
        if (!reader.Parse(description, *trees.back()))
            return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto& tree : trees) {
        // Finding the nodes is inside the clock, so the rate covers the two walks of the tree as
        // well as the requests.
        const std::vector<CTreeNode*> nodes = SheetRequests(*tree);
        for (CTreeNode* node : nodes) {
            UiRequest request = {node->RequestCode(), node->RequestAction(), uiData, node};
            RequestHandler(&request);
        }
        *perSheet = nodes.size();
    }
    // A rate and not a time: 40 sheets in 0.5 s give 80, and higher is better.
    return kSheets / Seconds(start);
}

// The same settings read straight from the accessors, one call each.
size_t ReadSettings(UiData* uiData)
{
    // One buffer shared by all the text getters, each overwriting what the last one left. The
    // number passed along with it is the room the getter may use, at most 256 characters.
    WCHAR text[256];
    DWORD flag = 0;
    size_t sum = 0;
    // The lambdas capture this call's locals by reference, so the table cannot be made static; it
    // is built anew for each sheet, and that cost and the indirect calls are part of the
    // accessors' time.
    const std::function<int()> reads[] = {
        [&] { return getCopies(uiData); }, [&] { return getCollate(uiData); },
        [&] { return getOrientation(uiData); }, [&] { return getDuplex(uiData, text, 256); },
        [&] { return getPageSize(uiData); }, [&] { return getPaperSource(uiData, text, 256); },
        [&] { return getResolution(uiData, text, 256); }, [&] { return int(getSaveSettings(uiData)); },
        [&] { return getPermission(uiData); }, [&] { return getLastPageFirst(uiData); },
        [&] { return getRotate180(uiData); }, [&] { return getMirror(uiData); },
        [&] { return getManualDuplex(uiData); }, [&] { return getMultiPage(uiData, text, 256); },
        [&] { return getPrintBorder(uiData); }, [&] { return getPageLayout(uiData, text, 256); },
        [&] { return getOptFeat(uiData, u"JCLTonerDarkness", text, 33, FALSE); },
        [&] {
            // Needed only as a place for the getter's second result, which is not used.
            WORD holes = 0;
            return getHolePunch(uiData, text, 33, &holes);
        },
        [&] { return getPrintBW(uiData); }, [&] { return getBooklet(uiData); }, [&] { return getPoster(uiData); },
        [&] { return getSheetsPerBundle(uiData, text, 256); }, [&] { return getFoldMark(uiData); },
        [&] { return getBindingEdge(uiData, text, 256); }, [&] { return getPosterSize(uiData, text, 256); },
        [&] { return getCropMark(uiData); }, [&] { return getOverlap(uiData); },
        [&] { return getOptFeat(uiData, u"JCLEconomode", text, 33, FALSE); },
        [&] { return getPrinterMultiPage(uiData); }, [&] { return getPQMagicNumber(uiData, text, 256); },
        [&] { return getManualDuplexInst(uiData); }, [&] { return getScaling(uiData); },
        [&] { return getFillRes(uiData, text, 256); }, [&] { return getNegative(uiData); },
        [&] { return getAllBlack(uiData); }, [&] { return getSmoothImg(uiData); },
        [&] { return getHTCustom(uiData); }, [&] { return getHTFrequency(uiData); },
        [&] { return getHTAngle(uiData); }, [&] { return getMargins(uiData, text, 256); },
        [&] { return getSubForms(uiData, text, 256); }, [&] { return getOutputFormat(uiData); },
        [&] { return getDataCompress(uiData, text, 256); }, [&] { return getErrorInfo(uiData); },
        [&] { return getClearMemory(uiData); }, [&] { return getCtrlDStart(uiData); },
        [&] { return getCtrlDEnd(uiData); }, [&] { return getDisablePass(uiData); },
        [&] { return getBinary(uiData, text, 256); }, [&] { return getVirtualMemory(uiData); },
        [&] { return getRGBImages(uiData); }, [&] { return getRGBText(uiData); },
        [&] { return getRGBGraphics(uiData); }, [&] { return getCMYKCorr(uiData); },
        [&] { return getColorBalanceCyan(uiData); }, [&] { return getColorBalanceMagenta(uiData); },
        [&] { return getColorBalanceYellow(uiData); }, [&] { return getColorBalanceBlack(uiData); },
        [&] { return getColorMethod(uiData); }, [&] { return getColorIntent(uiData); },
        [&] { return getPrintHold(uiData); }, [&] { return getKeepDuplicates(uiData); },
        [&] { return getPHUserName(uiData, text, 256); }, [&] { return getPHPssd(uiData, text, 256); },
        [&] { return getAcctTrack(uiData); }, [&] { return getAcctCmpName(uiData, text, 256); },
        [&] { return getAcctUserName(uiData, text, 256); }, [&] { return getJobSummary(uiData); },
        [&] { return getContrast(uiData); }, [&] { return getBrightness(uiData); },
        [&] { return getSaturation(uiData); }, [&] { return getGrayCorrection(uiData); },
        [&] { return getFineLines(uiData); }, [&] { return getFax(uiData); }, [&] { return getFaxMsg(uiData); },
        [&] { return getAcctMsg(uiData); }, [&] { return getJobMsg(uiData); },
        [&] { return getWatermarkPage(uiData, text, 256); }, [&] { return getWatermark1(uiData, text, 40, &flag); },
        [&] { return getWatermark2(uiData, text, 40, &flag); }, [&] { return getPlacement(uiData, text, 256); },
        [&] { return getFontSubstitution(uiData); }, [&] { return getUsePrinterWidths(uiData); },
        [&] { return getEnumDevFonts(uiData); }, [&] { return getShowPrinterStatus(uiData); },
        [&] { return getAutoBidiUpdate(uiData); }, [&] { return getPrinterCollation(uiData); },
        [&] { return getInstalledMemory(uiData); },
    };
    // Every result goes into the sum, so the reads have a visible effect. The value means nothing
    // in itself, and a negative result simply wraps around in size_t.
    for (const auto& read : reads)
        sum += size_t(read()) + text[0];
    return sum;
}

double SheetsThroughAccessors(UiData* uiData)
{
    size_t sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSheets; ++i)
        sum += ReadSettings(uiData);
    const double perSecond = kSheets / Seconds(start);
    // Using the sum keeps the reads from being optimized away. A sum of zero is treated as a
    // failed run.
    return sum ? perSecond : -1;
}

// The sampled PPD with the most features.
std::string RichestPpd(const std::vector<std::string>& sample)
{
    std::string richest;
    DWORD most = 0;
    for (const std::string& name : sample) {
        // The prefix turns the host's absolute path into one on drive Z:, the form PpdCreate is
        // given here. main passes the host path without it to AddSamplePrinter.
        const std::string path = "Z:" + std::string(QV_PPD_SAMPLE_DIR) + "/" + name;
        // A PPD that cannot be parsed is passed over, so one bad file does not end the run.
        PPDOBJ* ppd = PpdCreate(QvUtf16(path.c_str()).c_str());
        if (!ppd)
            continue;
        DWORD features = 0;
        // The features form a linked list without a stored count, so they are counted one by one.
        for (const LISTOBJ* feature = (const LISTOBJ*)ppd->features; feature; feature = feature->next)
            ++features;
        // Only the number is kept, so each PPD is freed before the next is loaded.
        PpdDelete(ppd);
        // The comparison is strict: of two PPDs with equally many features the earlier one stays.
        if (features > most) {
            most = features;
            richest = name;
        }
    }
    return richest;
}

} // namespace

int main()
{
    // Comes first, before any call to the spooler or the driver; an empty name means the machine
    // could not be set up.
    const std::string dir = OwnX86Machine("qvbench-requests");
    if (dir.empty())
        return 1;
    const std::vector<std::string> sample = PpdSample(QV_PPD_SAMPLE_SCRIPT, 20, QV_PPD_SAMPLE_DIR);
    const std::string description = FileText(QV_TREE_DESCRIPTION);
    // This text is what gets printed when the sample yields no PPD, because AddSamplePrinter,
    // which receives the string's address, is then not called.
    std::string error = "no sample of real PPDs";
    const std::string richest = RichestPpd(sample);
    HANDLE printer =
        richest.empty() ? nullptr : AddSamplePrinter(std::string(QV_PPD_SAMPLE_DIR) + "/" + richest, &error);
    if (description.empty() || !printer) {
        std::fprintf(stderr, "no tree description or no printer: %s\n", error.c_str());
        return 1;
    }
    // The cache is set up before FillUiData and freed after FreeUiData, so it is there for the
    // whole life of the UiData.
    InitPpdCache(nullptr);
    UiData* uiData = FillUiData(printer, nullptr);
    // Done once, ahead of the first request, and outside both measurements.
    if (uiData)
        PrepareDataForCommonUi(uiData);
    size_t perSheet = 0;
    double requests = 0, accessors = 0;
    // Without a UiData the loop does not run at all, and the first failed round is also the last;
    // the teardown below still takes place.
    bool ok = uiData != nullptr;
    for (int round = 0; ok && round < kRounds; ++round) {
        // Both sides work on the same UiData, one right after the other, so they read the same
        // printer's settings under similar conditions.
        const double r = SheetsThroughRequests(description, uiData, &perSheet);
        const double a = SheetsThroughAccessors(uiData);
        ok = r > 0 && a > 0;
        // The maximum is the best round because these are rates; 0 as the start lets any
        // successful round replace it.
        requests = std::max(requests, r);
        accessors = std::max(accessors, a);
    }
    FreeUiData(uiData);
    FreePpdCache();
    ClosePrinter(printer);
    QvRestartSpooler();
    std::filesystem::remove_all(dir);
    // Tested only now so that the UiData, the cache, the printer handle and the machine's folder
    // are gone on failure too.
    if (!ok) {
        std::fprintf(stderr, "a sheet could not be opened\n");
        return 1;
    }
    std::printf("The document sheet's requests on %s, %zu requests per sheet, best of %d rounds of %d sheets\n",
                richest.c_str(), perSheet, kRounds, kSheets);
    // The ratio printed with these rates is requests over accessors: 100 sheets/s against 10,000
    // gives 0.010000. The six decimals keep a very small ratio readable.
    std::printf("  through the request handler       %12.1f sheets/s\n", requests);
    std::printf("  straight from the accessors       %12.1f sheets/s   ratio requests/accessors: %.6f\n", accessors,
                requests / accessors);
    return 0;
}
