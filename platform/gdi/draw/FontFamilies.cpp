// The host's font families through fontconfig. A font's families run from
// its typographic family to the one GDI names it by ("DejaVu Sans",
// "DejaVu Sans Condensed"): the last is the face name, so that each weight
// or width a family sets apart is a family of its own, as on Windows.
#include "platform/gdi/draw/FontFamilies.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace {

std::string StringOf(FcPattern* pattern, const char* object, int index)
{
    FcChar8* value = nullptr;
    return FcPatternGetString(pattern, object, index, &value) == FcResultMatch && value
               ? std::string(reinterpret_cast<const char*>(value))
               : std::string();
}

int IntOf(FcPattern* pattern, const char* object, int fallback)
{
    int value = fallback;
    FcPatternGetInteger(pattern, object, 0, &value);
    return value;
}

// How far a face is from the family's regular one: its weight's distance
// from regular, an italic face after every upright one.
int Distance(const TFontFamily& family)
{
    return std::abs(int(family.weight) - FW_NORMAL) + (family.italic ? 10000 : 0);
}

TFontFamily FamilyOf(FcPattern* pattern, const std::string& name)
{
    TFontFamily family;
    family.name = name;
    family.style = StringOf(pattern, FC_STYLE, 0);
    FcBool outline = FcFalse;
    FcPatternGetBool(pattern, FC_OUTLINE, 0, &outline);
    const std::string format = StringOf(pattern, FC_FONTFORMAT, 0);
    if (!outline) {
        family.type = RASTER_FONTTYPE;
    } else if (format == "Type 1") {
        family.ntmFlags |= NTM_TYPE1;
    } else {
        family.type = TRUETYPE_FONTTYPE;
        if (format == "CFF")
            family.ntmFlags |= NTM_PS_OPENTYPE;
        else
            family.ntmFlags |= NTM_TT_OPENTYPE;
    }
    family.weight = std::clamp<LONG>(LONG(FcWeightToOpenType(IntOf(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR))), 1, 1000);
    family.italic = IntOf(pattern, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
    family.ntmFlags |= family.italic ? NTM_ITALIC : 0;
    family.ntmFlags |= family.weight >= FW_BOLD ? NTM_BOLD : 0;
    family.ntmFlags |= !family.italic && family.weight < FW_BOLD ? NTM_REGULAR : 0;
    family.fixedPitch = IntOf(pattern, FC_SPACING, FC_PROPORTIONAL) >= FC_MONO;
    FcCharSet* characters = nullptr;
    family.symbol = FcPatternGetCharSet(pattern, FC_CHARSET, 0, &characters) == FcResultMatch && characters &&
                    !FcCharSetHasChar(characters, 'A');
    return family;
}

// fontconfig reads FONTCONFIG_FILE once; a process that names another
// configuration (a test giving each case fonts of its own) has it loaded
// before the next list. Text drawn before may have loaded fontconfig
// already, so a configuration named at the first list is loaded too.
void FollowConfigurationFile()
{
    static std::mutex lock;
    static std::string loaded;
    const char* file = std::getenv("FONTCONFIG_FILE");
    const std::string named = file ? file : "";
    std::lock_guard<std::mutex> held(lock);
    if (named == loaded)
        return;
    loaded = named;
    FcInitReinitialize();
}

} // namespace

std::vector<TFontFamily> QvHostFontFamilies()
{
    FollowConfigurationFile();
    std::map<std::string, TFontFamily> byName;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_OUTLINE, FC_FONTFORMAT, FC_WEIGHT, FC_SLANT,
                                            FC_SPACING, FC_CHARSET, nullptr);
    FcFontSet* fonts = all && objects ? FcFontList(nullptr, all, objects) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        std::string name;
        for (int index = 0;; ++index) {
            const std::string next = StringOf(font, FC_FAMILY, index);
            if (next.empty())
                break;
            name = next;
        }
        if (name.empty())
            continue;
        TFontFamily family = FamilyOf(font, name);
        auto found = byName.find(name);
        if (found == byName.end())
            byName.emplace(name, family);
        else if (Distance(family) < Distance(found->second))
            found->second = family;
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (all)
        FcPatternDestroy(all);
    std::vector<TFontFamily> families;
    for (auto& [name, family] : byName)
        families.push_back(std::move(family));
    return families;
}
