#pragma once
// The maker-style PPDs of the configuration-data cases: the hand-written one
// in the sources and those made from the real sample into the build tree.
// Each opens with the table of its numbered options, "*%| feature option:
// numbers" a line.
#include "PpdSample.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline const char* const kMakerStylePpd = QV_PPD_DATA_DIR "/maker-style.ppd";

inline std::string ReadPpdText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "feature option" -> "D0 D1 ...", from the table.
inline std::map<std::string, std::string> PpdTableRows(const std::string& text)
{
    std::map<std::string, std::string> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("*%| ", 0) != 0)
            continue;
        const size_t colon = line.find(": ");
        rows[line.substr(4, colon - 4)] = line.substr(colon + 2);
    }
    return rows;
}

struct TFixturePpd
{
    std::string path;
    std::string source;
};

// The fixtures made from the sample, in their order; empty when the sample
// could not be drawn or has too few PPDs that fit.
inline const std::vector<TFixturePpd>& FixturePpds()
{
    static const std::vector<TFixturePpd> fixtures = [] {
        std::vector<TFixturePpd> made;
        if (SamplePpds().empty())
            return made;
        const std::string sample = SamplePpds().front().path.substr(0, SamplePpds().front().path.rfind('/'));
        const std::string command = "/usr/bin/python3 " QV_FIXTURE_PPD_SCRIPT " '" + sample + "' " QV_FIXTURE_PPD_DIR;
        if (std::system(command.c_str()) != 0)
            return made;
        std::ifstream manifest(QV_FIXTURE_PPD_DIR "/fixtures.txt");
        for (std::string line; std::getline(manifest, line);) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos)
                made.push_back(TFixturePpd{QV_FIXTURE_PPD_DIR "/" + line.substr(0, tab), line.substr(tab + 1)});
        }
        return made;
    }();
    return fixtures;
}

// The hand-written PPD one property away, for the pages that show or hide
// controls by it. The hand-written one itself prints both bindings, says
// "TBCP", has a finishing group and a manual duplex procedure; the variants
// that change something else lack that procedure, so that they are plain
// two-sided printers.
enum EPpdVariant {
    PPD_MANUAL_DUPLEX,        // the procedure with every key: face-up trays, straight path
    PPD_ONE_DUPLEX_BINDING,   // two-sided along the long edge only
    PPD_NO_TBCP,              // protocols without "TBCP"
    PPD_NO_FINISHING_GROUP,   // its finishing features in no group
    PPD_MANUAL_COLOUR,        // "Photo" correction and "Manual" balance by hand; "None" and "Printer" untagged
    PPD_ADVANCED_COLOUR,      // the same with the printer's own colour tools: KWAdvancedColor, cartridge utility
};

struct TPpdEdit
{
    const char* line;          // a line of the hand-written PPD, whole
    const char* replacement;   // what replaces it, lines ended by '\n'; "" drops it
};

struct TPpdVariant
{
    EPpdVariant variant;
    const char* fileName;
    std::vector<TPpdEdit> edits;
};

inline const std::vector<TPpdVariant>& PpdVariants()
{
    static const TPpdEdit kNoManualDuplex[] = {
        {"*KWManualDuplex: \"DefInputTray:FaceUp\"", ""},
        {"*KWManualDuplexFront: \"(front) print\"", ""},
        {"*KWManualDuplexBack: \"(back) print\"", ""},
    };
    auto plain = [&](std::vector<TPpdEdit> edits) {
        edits.insert(edits.end(), std::begin(kNoManualDuplex), std::end(kNoManualDuplex));
        return edits;
    };
    // The maker's tags that let the user correct (186) and balance (357)
    // by hand, and an option of each feature without any tag.
    static const TPpdEdit kManualColour[] = {
        {"*%| ColorCorrection Photo: 186 2", "*%| ColorCorrection Photo: 186 2147483649\n"},
        {"*%| ColorCorrection None: 186 3", ""},
        {"*%| TColorBalance Manual: 357 2", "*%| TColorBalance Manual: 357 256\n"},
        {"*KWEXTColorCorrection Photo: \"DrvCfg: 186 2\"", "*KWEXTColorCorrection Photo: \"DrvCfg: 186 <80000001>\"\n"},
        {"*KWEXTColorCorrection None: \"DrvCfg: 186 3\"", ""},
        {"*TColorBalance Manual/Manual: \"(manual) pop\"",
         "*TColorBalance Manual/Manual: \"(manual) pop\"\n*TColorBalance Printer/Printer's Own: \"(printer) pop\"\n"},
        {"*KWEXTTColorBalance Manual: \"DrvCfg: 357 2\"", "*KWEXTTColorBalance Manual: \"DrvCfg: 357 256\"\n"},
    };
    auto manualColour = [&](std::vector<TPpdEdit> edits) {
        edits.insert(edits.end(), std::begin(kManualColour), std::end(kManualColour));
        return plain(edits);
    };
    static const std::vector<TPpdVariant> variants = {
        {PPD_MANUAL_DUPLEX, "manual-duplex.ppd",
         {{"*KWManualDuplex: \"DefInputTray:FaceUp\"",
           "*KWManualDuplex: \"DefInputTray:FaceUp DefOutputTray:FaceUp\"\n*KWManualDuplexStraightPath: True\n"}}},
        {PPD_ONE_DUPLEX_BINDING, "one-duplex-binding.ppd",
         plain({{"*%| Duplex DuplexTumble: 12 3", ""},
                {"*Duplex DuplexTumble/Short Edge: \"<</Duplex true/Tumble true>>setpagedevice\"", ""},
                {"*KWEXTDuplex DuplexTumble: \"DrvCfg: 12 3\"", ""}})},
        {PPD_NO_TBCP, "no-tbcp.ppd", plain({{"*Protocols: PJL TBCP", "*Protocols: PJL\n"}})},
        {PPD_NO_FINISHING_GROUP, "no-finishing-group.ppd",
         plain({{"*OpenGroup: Finishing", ""}, {"*CloseGroup: Finishing", ""}})},
        {PPD_MANUAL_COLOUR, "manual-colour.ppd", manualColour({})},
        {PPD_ADVANCED_COLOUR, "advanced-colour.ppd",
         manualColour({{"*ColorDevice: True", "*ColorDevice: True\n*KWAdvancedColor: True\n*KWCartridgeUtility: True\n"}})},
    };
    return variants;
}

// The variant's path in the build tree, written on first use (beside, then
// renamed into place, as the shards of a test program may ask at once);
// empty when an edit's line is missing from the hand-written PPD.
inline std::string PpdVariantPath(EPpdVariant which)
{
    for (const TPpdVariant& variant : PpdVariants()) {
        if (variant.variant != which)
            continue;
        const std::string folder = QV_FIXTURE_PPD_DIR "/variants";
        const std::string path = folder + "/" + variant.fileName;
        std::istringstream lines(ReadPpdText(kMakerStylePpd));
        std::string text;
        size_t edited = 0;
        for (std::string line; std::getline(lines, line);) {
            const TPpdEdit* edit = nullptr;
            for (const TPpdEdit& candidate : variant.edits)
                edit = line == candidate.line ? &candidate : edit;
            text += edit ? edit->replacement : line + "\n";
            edited += edit ? 1 : 0;
        }
        if (edited != variant.edits.size())
            return "";
        std::filesystem::create_directories(folder);
        const std::string written = path + "." + std::to_string(::getpid());
        std::ofstream(written, std::ios::binary) << text;
        if (std::rename(written.c_str(), path.c_str()) != 0)
            return "";
        return path;
    }
    return "";
}
