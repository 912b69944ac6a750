#include "BpdDump.h"

#include <cstring>

#include "platform/win32/Utf16.h"
#include "ui/BinaryPpd.h"

namespace {

std::string Quoted(const char* text)
{
    if (!text)
        return "-";
    std::string out = "\"";
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c) {
        if (*c >= 0x20 && *c < 0x7F && *c != '"' && *c != '\\') {
            out += (char)*c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", *c);
            out += hex;
        }
    }
    return out + "\"";
}

std::string Numbers(const DWORD* values, WORD count)
{
    if (!values)
        return "-";
    std::string out;
    for (WORD i = 0; i < count; ++i)
        out += (i ? "," : "") + std::to_string(values[i]);
    return out;
}

std::string Extension(const EXTOPTION* extension)
{
    return "extension drvCfg=" + Numbers(extension->drvCfg, extension->drvCfgCount) + " bidi="
           + Quoted(extension->bidi) + " bitmap=" + Numbers(extension->bitmap, extension->bitmapCount) + " resource="
           + Numbers(extension->resource, extension->resourceCount) + " tray=" + std::to_string(extension->trayFlags)
           + " optFeat=" + Quoted(extension->optFeat);
}

std::string Text(const char* name, const char* value) { return std::string(" ") + name + "=" + Quoted(value); }
std::string Number(const char* name, long long value) { return std::string(" ") + name + "=" + std::to_string(value); }

// The option's line, its numbers only when asked, and its extension's line.
void OptionLines(const UIGROUP* group, const OPTIONHEAD* option, bool numbers, std::vector<std::string>& lines)
{
    std::string line = "option " + Quoted(option->list.name) + Text("translation", option->translation);
    const EXTOPTION* extension = nullptr;
    switch (group->groupIndex) {
    case GROUP_PAGESIZE: {
        const MEDIAOPTION* media = (const MEDIAOPTION*)option;
        line += Text("pageSize", media->pageSize) + Text("pageRegion", media->pageRegion);
        if (numbers)
            line += Number("width", media->width) + Number("height", media->height) + " imageable="
                    + std::to_string(media->imageableLeft) + "," + std::to_string(media->imageableBottom) + ","
                    + std::to_string(media->imageableRight) + "," + std::to_string(media->imageableTop)
                    + Number("winPaper", media->winPaper);
        extension = media->extension;
        break;
    }
    case GROUP_INPUTSLOT: {
        const SLOTOPTION* slot = (const SLOTOPTION*)option;
        line += Text("invocation", slot->invocation);
        if (numbers)
            line += Number("requiresPageRegion", slot->requiresPageRegion) + Number("winBin", slot->winBin);
        extension = slot->extension;
        break;
    }
    case GROUP_RESOLUTION: {
        const RESOPTION* resolution = (const RESOPTION*)option;
        line += Text("invocation", resolution->invocation) + Text("jclInvocation", resolution->jclInvocation)
                + Text("setInvocation", resolution->setInvocation);
        if (numbers)
            line += Number("qualityMark", resolution->qualityMark) + Number("qualityKind", resolution->qualityKind)
                    + Number("screenAngle", resolution->screenAngle) + Number("screenFreq", resolution->screenFreq);
        extension = resolution->extension;
        break;
    }
    case GROUP_VMOPTION: {
        const MEMOPTION* memory = (const MEMOPTION*)option;
        line += Text("invocation", memory->invocation);
        if (numbers)
            line += Number("vmOption", memory->vmOption);
        extension = memory->extension;
        break;
    }
    default: {
        const UIOPTION* plain = (const UIOPTION*)option;
        line += Text("invocation", plain->invocation);
        extension = plain->extension;
        break;
    }
    }
    lines.push_back(line);
    if (extension)
        lines.push_back(Extension(extension));
}

std::string FeatureHead(const UIGROUP* group)
{
    return "feature " + Quoted(group->list.name) + " group=" + std::to_string(group->groupIndex) + " flags="
           + std::to_string(group->flags) + " ui=" + std::to_string(group->uiType) + " class="
           + std::to_string(group->classIndex) + " printer=" + std::to_string(group->printerFeature) + " section="
           + std::to_string(group->groupSection);
}

// The default option's name: of a loaded feature the option at its index,
// of a parsed one the option named so, else its first.
std::string DefaultName(const UIGROUP* group, bool loaded)
{
    const OPTIONHEAD* option = loaded ? UIGROUP_GetDefaultOption(group) : nullptr;
    if (!loaded) {
        option = group->options;
        for (const OPTIONHEAD* o = group->options; o && group->defaultOption.name; o = (const OPTIONHEAD*)o->list.next)
            if (std::strcmp(o->list.name, group->defaultOption.name) == 0) {
                option = o;
                break;
            }
    }
    return option ? Quoted(option->list.name) : "-";
}

} // namespace

std::vector<std::string> LoadedPpdLines(const PPDOBJ* ppd)
{
    std::vector<std::string> lines = {
        "size " + std::to_string(ppd->size), "checksum " + std::to_string(ppd->checksum),
        "path " + Quoted(QvUtf8(ppd->path).c_str()),
        "counts " + std::to_string(ppd->documentFeatures) + " " + std::to_string(ppd->printerFeatures),
        "lastWrite " + std::to_string(ppd->lastWrite.dwLowDateTime) + " "
            + std::to_string(ppd->lastWrite.dwHighDateTime),
        "freeVm " + std::to_string(ppd->freeVm), "customPageSize " + std::to_string((DWORD)ppd->customPageSize)};
    const std::pair<const char*, const char*> texts[] = {
        {"NickName", ppd->nickName}, {"FileVersion", ppd->fileVersion}, {"Password", ppd->password},
        {"ExitServer", ppd->exitServer}, {"CustomPageCode", ppd->customPageCode}, {"JCLBegin", ppd->jclBegin},
        {"JCLToPSInterpreter", ppd->jclToPs}, {"JCLEnd", ppd->jclEnd}, {"KWPrtFamilyID", ppd->prtFamilyId},
        {"KWModelSizeID", ppd->modelSizeId}, {"KWFileBitmapDLL", ppd->bitmapDll},
        {"KWManualDuplexFront", ppd->duplexFront}, {"KWManualDuplexBack", ppd->duplexBack},
        {"JCLKWColorModelBW", ppd->jclColorModelBw}, {"JCLKWColorModelColor", ppd->jclColorModelColor},
        {"KWColorModelBW", ppd->colorModelBw}, {"KWColorModelColor", ppd->colorModelColor},
        {"KWWebModelID", ppd->webModelId}};
    for (const auto& text : texts)
        lines.push_back(std::string("text ") + text.first + " " + Quoted(text.second));
    WORD count = 0;
    const ORDERDEPENTRY* dependency = PpdOrderDeps(ppd, &count);
    for (WORD i = 0; i < count; ++i)
        lines.push_back("orderdep " + std::to_string(dependency[i].feature) + " " + std::to_string(dependency[i].option)
                        + " " + std::to_string(dependency[i].order) + " " + std::to_string(dependency[i].section));
    const CONSTRAINTENTRY* constraint = PpdConstraints(ppd, &count);
    for (WORD i = 0; i < count; ++i)
        lines.push_back("constraint " + std::to_string(constraint[i].feature1) + " "
                        + std::to_string(constraint[i].option1) + " " + std::to_string(constraint[i].feature2) + " "
                        + std::to_string(constraint[i].option2));
    for (DWORD i = 0; i < ppd->fontDir->count; ++i)
        lines.push_back("font " + std::to_string(ppd->fontDir->entries[i].resource) + " "
                        + std::to_string(ppd->fontDir->entries[i].charSetMask));
    for (const UIGROUP* group = ppd->features; group; group = (const UIGROUP*)group->list.next) {
        lines.push_back(FeatureHead(group) + " default=" + std::to_string(group->defaultOption.index)
                        + " translation=" + Quoted(group->translation));
        for (const OPTIONHEAD* option = group->options; option; option = (const OPTIONHEAD*)option->list.next)
            OptionLines(group, option, true, lines);
    }
    return lines;
}

std::vector<std::string> FeatureLines(const PPDOBJ* ppd, bool loaded)
{
    std::vector<std::string> lines;
    for (const UIGROUP* group = ppd->features; group; group = (const UIGROUP*)group->list.next) {
        const bool fontDefault = std::strcmp(group->list.name, "InstFontSimm") == 0;
        lines.push_back(FeatureHead(group) + " default=" + (fontDefault ? "-" : DefaultName(group, loaded))
                        + " translation=" + Quoted(group->translation));
        for (const OPTIONHEAD* option = group->options; option; option = (const OPTIONHEAD*)option->list.next)
            OptionLines(group, option, false, lines);
    }
    return lines;
}
