// The agent's resource text and its id list name the same resources: every
// id of the list is a resource of its kind in the text the program reads, and
// every resource of the text has its id in the list.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ui/Resource.h"
#include "platform/ui/MessageBox.h"

namespace {

// The kind decides where the test looks a value up: an icon or bitmap among the images, a dialog
// among the dialogs, a control among the item ids gathered from the dialogs.
enum class Kind { Icon, Bitmap, Dialog, Control };

struct TResourceId {
    Kind kind;
    const char* name;
    int value;
};

// The .def file is expanded once with these four macros, each entry becoming one row, and #name
// keeps the identifier as text for the trace. An entry of a further kind needs its macro defined
// and undefined here too.
const TResourceId kIds[] = {
#define QV_RESOURCE_ICON(name, value) {Kind::Icon, #name, value},
#define QV_RESOURCE_BITMAP(name, value) {Kind::Bitmap, #name, value},
#define QV_RESOURCE_DIALOG(name, value) {Kind::Dialog, #name, value},
#define QV_RESOURCE_CONTROL(name, value) {Kind::Control, #name, value},
#include "usr/UsrResourceIds.def"
#undef QV_RESOURCE_ICON
#undef QV_RESOURCE_BITMAP
#undef QV_RESOURCE_DIALOG
#undef QV_RESOURCE_CONTROL
};

// The resource maps are keyed by text, so the number 132 is looked up as "#132".
std::string Key(int value)
{
    return "#" + std::to_string(value);
}

std::set<std::string> KeysOf(Kind kind)
{
    std::set<std::string> keys;
    for (const auto& id : kIds)
        if (id.kind == kind)
            keys.insert(Key(id.value));
    return keys;
}

TEST(AgentResourceIds, NameTheResourcesOfTheProgramsText)
{
    // The load error comes first, so that a text that fails to load reports its reason and not
    // just a null pointer.
    ASSERT_EQ("", QvModuleResourceError(NULL));
    const auto resources = QvModuleResources(NULL);
    ASSERT_NE(nullptr, resources);

    // Item ids of all dialogs in one set: a control of the list passes once at least one dialog
    // uses it.
    std::set<int> controls;
    for (const auto& [key, dialog] : resources->dialogs)
        for (const auto& item : dialog.items)
            controls.insert(item.id);
    for (const auto& id : kIds) {
        SCOPED_TRACE(id.name);
        switch (id.kind) {
        case Kind::Icon: EXPECT_EQ(1u, resources->images[IMAGE_ICON].count(Key(id.value))); break;
        case Kind::Bitmap: EXPECT_EQ(1u, resources->images[IMAGE_BITMAP].count(Key(id.value))); break;
        case Kind::Dialog: EXPECT_EQ(1u, resources->dialogs.count(Key(id.value))); break;
        case Kind::Control: EXPECT_EQ(1u, controls.count(id.value)); break;
        }
    }

    const std::set<std::string> icons = KeysOf(Kind::Icon), bitmaps = KeysOf(Kind::Bitmap),
                                dialogs = KeysOf(Kind::Dialog);
    for (const auto& [key, image] : resources->images[IMAGE_ICON])
        EXPECT_EQ(1u, icons.count(key)) << "icon " << key;
    for (const auto& [key, image] : resources->images[IMAGE_BITMAP])
        EXPECT_EQ(1u, bitmaps.count(key)) << "bitmap " << key;
    // The list has no kind for cursors or strings, so the text may hold none.
    EXPECT_TRUE(resources->images[IMAGE_CURSOR].empty());
    EXPECT_TRUE(resources->strings.empty());
    // IDOK and IDCANCEL are the platform's own ids, accepted in a dialog without an entry in the
    // list.
    std::set<int> named{IDOK, IDCANCEL};
    for (const auto& id : kIds)
        if (id.kind == Kind::Control)
            named.insert(id.value);
    for (const auto& [key, dialog] : resources->dialogs) {
        EXPECT_EQ(1u, dialogs.count(key)) << "dialog " << key;
        for (const auto& item : dialog.items)
            EXPECT_EQ(1u, named.count(item.id)) << "control " << item.id << " of dialog " << key;
    }
}

} // namespace
