// The maker-style PPD that the configuration-data cases run on: the driver
// reads it without a fault, each option carries the numbers its table row
// gives, and CUPS accepts it as a PPD.
#include "ParsedPpd.h"

#include "ui/HeapObj.h"
#include "ui/PpdKeyword.h"
#include "ui/PpdLexer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

const char* const kMakerStyle = QV_PPD_DATA_DIR "/maker-style.ppd";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "feature option" -> "D0 D1 ...", from the file's "*%|" rows.
std::map<std::string, std::string> TableRows(const std::string& text)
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

std::string Numbers(const EXTOPTION* extension)
{
    std::string text;
    for (WORD i = 0; i < extension->drvCfgCount; ++i)
        text += (i ? " " : "") + std::to_string(extension->drvCfg[i]);
    return text;
}

// Every entry the driver's reader did not take, as "keyword option: code".
std::string Refused(const std::string& path)
{
    HEAPOBJ* heap = HEAPOBJ_Create();
    PPDOBJ* ppd = (PPDOBJ*)HEAPOBJ_Alloc(heap, sizeof(PPDOBJ));
    ppd->heap = heap;
    PPDOBJ_SetDefaults(ppd);
    PARSEROBJ* parser = PARSEROBJ_Create();
    InitKeywordTable(parser);
    FILEOBJ* file = FILEOBJ_Create(QvUtf16(path).c_str(), &ppd->checksum);
    std::string refused = file ? "" : "not opened";
    for (LONG read; file && ((read = PARSEROBJ_ParseEntry(parser, file)) == PPD_OK || read == PPD_SYNTAX);) {
        const LONG code = read == PPD_OK ? PPDOBJ_InterpretEntry(ppd, parser) : read;
        if (code != PPD_OK)
            refused += std::string(parser->keyword.chars) + " " + parser->option.chars + ": " +
                       std::to_string(code) + "\n";
    }
    FILEOBJ_Delete(file);
    PARSEROBJ_Delete(parser);
    HEAPOBJ_Delete(heap);
    return refused;
}

TEST(MakerStylePpd, GivesEveryOptionTheNumbersOfItsRow)
{
    EXPECT_EQ("", Refused(kMakerStyle));

    const std::map<std::string, std::string> rows = TableRows(ReadText(kMakerStyle));
    ASSERT_FALSE(rows.empty());
    ParsedPpd ppd(ReadText(kMakerStyle));
    ASSERT_NE(nullptr, ppd.Get());
    std::map<std::string, std::string> parsed;
    for (UIGROUP* group = ppd->features; group; group = (UIGROUP*)group->list.next) {
        for (OPTIONHEAD* option = group->options; option; option = (OPTIONHEAD*)option->list.next) {
            const EXTOPTION* extension = *UIOPTION_Extension(group, option);
            if (!extension || !extension->drvCfgCount)
                continue;
            const std::string name = std::string(group->list.name) + " " + option->list.name;
            parsed[name] = Numbers(extension);
            // The installable options' tags are 256 to 265; the features
            // they name must be printer features, the others not.
            const DWORD kind = extension->drvCfg[0];
            EXPECT_EQ(kind >= 256 && kind <= 265, group->printerFeature != 0) << name;
        }
    }
    EXPECT_EQ(rows, parsed);
}

TEST(MakerStylePpd, PassesCupsTest)
{
    if (access("/usr/bin/cupstestppd", X_OK) != 0)
        GTEST_SKIP() << "cupstestppd is not installed";
    FILE* test = ::popen("/usr/bin/cupstestppd " QV_PPD_DATA_DIR "/maker-style.ppd 2>&1", "r");
    ASSERT_NE(nullptr, test);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), test)) > 0;)
        output.append(buffer, n);
    EXPECT_EQ(0, ::pclose(test)) << output;
}

} // namespace
