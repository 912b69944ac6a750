/*
 * Pins down how CJSon wraps a cJSON tree: reading, adding and replacing members, string arrays and
 * binary data, copies against views, and loading and saving files. Most tests build a tree, work
 * on it and compare its compact print, which shows member order, names and values at once. The
 * static counters and cJSON's allocation hooks are process-wide, so tests measure changes over a
 * scope and need their objects gone before the final check. File tests run in a machine folder and
 * have jq confirm that the saved text is valid JSON.
 */
#include <gmock/gmock.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/JSon.h"
#include "platform/testing/MachineFolder.h"

using ::testing::ElementsAre;

extern char** environ;

namespace {

// The compact print of the wrapper's tree, or "" when it has none.
std::string Compact(const CJSon& json)
{
    if (!json.GetNode())
        return "";
    // cJSON hands over the printed text, and it goes back through cJSON_free, so that it passes
    // the same hooks as its allocation and the count of live blocks stays even.
    char* text = cJSON_PrintUnformatted(json.GetNode());
    std::string result(text);
    cJSON_free(text);
    return result;
}

std::vector<std::string> Strings(const CStringArray& strings)
{
    std::vector<std::string> result;
    for (INT_PTR i = 0; i < strings.GetSize(); ++i)
        result.emplace_back(strings[i].GetString());
    return result;
}

std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteHostFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Runs jq with fixed arguments on a file; its exit status and its output.
struct JqResult { int status; std::string output; };

// Starts jq with its output on a pipe, reads the pipe to its end and then collects the exit
// status. A status of -1 means that jq did not start or did not end normally, which no exit code
// can be mistaken for.
JqResult RunJq(const char* filter, const std::string& path)
{
    int out[2];
    if (::pipe(out) != 0)
        return {-1, ""};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child needs just the write end, which is now its standard output; the read end stays
    // with the test.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // With -c jq prints each result on one line, and with -e its exit status also turns non-zero
    // when the last result is false or null.
    const char* argv[] = {"jq", "-c", "-e", filter, path.c_str(), nullptr};
    pid_t pid;
    const int spawned = ::posix_spawnp(&pid, "jq", &actions, nullptr, (char* const*)argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The test's own write end had to be closed before this loop: while it stays open, read waits
    // for more data instead of reporting the end.
    std::string output;
    char chunk[4096];
    ssize_t got;
    // The output is read to its end before waiting for jq; the other way round, jq could block on
    // a full pipe and never exit.
    while (spawned == 0 && (got = ::read(out[0], chunk, sizeof(chunk))) > 0)
        output.append(chunk, (size_t)got);
    ::close(out[0]);
    int status = -1;
    // pid has a value only when the spawn worked, so that is tested first.
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid)
        return {-1, output};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Counter changes over one test.
struct Counters {
    // The initialisers take a snapshot when the object is made, so declare it before the CJSon
    // objects it is to measure. Differences are used because the counters run on from test to
    // test.
    DWORD allocated = CJSon::ObjectAllocated;
    LONG count = CJSon::ObjectCount;
    DWORD Allocated() const { return CJSon::ObjectAllocated - allocated; }
    LONG Count() const { return CJSon::ObjectCount - count; }
};

// The library's allocations while it lives: each one made and not yet freed
// counts one.
class JsonAllocations
{
public:
    JsonAllocations()
    {
        // Counting starts at zero here, so this object must be made before the trees it watches,
        // and the trees must be gone before Live is read. The count is shared, so just one such
        // object may be in use at a time.
        s_live = 0;
        cJSON_Hooks hooks = {Allocate, Free};
        cJSON_InitHooks(&hooks);
    }
    // Null hooks give cJSON its default malloc and free again. Allocate and Free use the same
    // pair, so a block made before the switch can still be freed after it.
    ~JsonAllocations() { cJSON_InitHooks(nullptr); }
    long Live() const { return s_live; }

private:
    static void* Allocate(size_t size)
    {
        ++s_live;
        return std::malloc(size);
    }
    static void Free(void* block)
    {
        // Freeing a null pointer is allowed and must not lower the count.
        if (block)
            --s_live;
        std::free(block);
    }
    // The hooks are plain functions that get no object passed, so the count has to be static.
    static inline std::atomic<long> s_live{0};
};

} // namespace

TEST(JSon, MembersAreFoundWithoutRegardToCaseAndNamesRepeat)
{
    CJSon json("{\"Name\": \"a\"}");
    EXPECT_STREQ("a", json.GetString("NAME"));
    // Adding never looks for an existing name: the second "Name" goes behind the first, and
    // lookups go on finding the first.
    json.AddString("Name", "b");
    EXPECT_STREQ("a", json.GetString("name"));
    EXPECT_EQ("{\"Name\":\"a\",\"Name\":\"b\"}", Compact(json));
    EXPECT_EQ(2, json.GetCount());
}

TEST(JSon, ReplaceKeepsThePositionAndTakesTheNameAsGiven)
{
    CJSon json("{\"first\": 1, \"Name\": \"a\", \"last\": true}");
    json.ReplaceString("NAME", "b");
    EXPECT_EQ("{\"first\":1,\"NAME\":\"b\",\"last\":true}", Compact(json));

    // The last member replaced, then one more added after it.
    json.ReplaceInt("LAST", 7);
    // Adding after the last member was replaced shows that the end of the list moved to the
    // replacement; a stale end would lose "after".
    json.AddFalse("after");
    EXPECT_EQ("{\"first\":1,\"NAME\":\"b\",\"LAST\":7,\"after\":false}", Compact(json));

    json.ReplaceNumber("first", 2.5);
    json.ReplaceBool("after", TRUE);
    json.ReplaceFalse("LAST");
    EXPECT_EQ("{\"first\":2.5,\"NAME\":\"b\",\"LAST\":false,\"after\":true}", Compact(json));

    CJSon inner("{\"x\": [1, 2]}");
    json.ReplaceObject("name", inner);
    json.ReplaceTrue("Last");
    EXPECT_EQ("{\"first\":2.5,\"name\":{\"x\":[1,2]},\"Last\":true,\"after\":true}", Compact(json));
}

// A replacement taken from a named member brings that member's key along;
// the key must go when the name as passed takes its place.
TEST(JSon, ReplaceObjectFromAMemberLeavesNothingAllocated)
{
    // Stands outside the inner block, so that all trees are deleted by the time the live blocks
    // are counted.
    JsonAllocations allocations;
    {
        CJSon source("{\"inner\": {\"x\": 2}}");
        CJSon attached, copied, whole("{\"y\": 3}");
        // The three replacements differ in their key: the view and the copy come from a member
        // named "inner", while the whole tree has no name at all.
        attached.AttachMember(source, "inner");
        copied.CopyMember(source, "inner");
        CJSon json("{\"a\": 1}");
        // Each round replaces the result of the one before. The first finds "a" and renames it
        // "A", the later ones find "A", and the last leaves whole's content.
        for (const CJSon* replacement : {&attached, &copied, &whole})
            json.ReplaceObject("A", *replacement);
        EXPECT_EQ("{\"A\":{\"y\":3}}", Compact(json));
    }
    EXPECT_EQ(0, allocations.Live());
}

TEST(JSon, ReplaceOfAnAbsentMemberChangesNothing)
{
    CJSon json("{\"a\": 1}");
    json.ReplaceInt("b", 2);
    json.ReplaceString("b", "x");
    // The member exists here, but the replacement has no tree, so the old value stays instead of
    // being removed.
    json.ReplaceObject("a", CJSon("not json"));
    EXPECT_EQ("{\"a\":1}", Compact(json));

    // Text that does not parse leaves no node, and AddInt does not create one; SetObject or
    // SetArray is what makes a new tree.
    CJSon empty("");
    empty.ReplaceInt("a", 1);
    empty.AddInt("a", 1);
    EXPECT_EQ(NULL, empty.GetNode());
}

struct JSonParseCase { const char* text; const char* compact; };

class JSonParse : public ::testing::TestWithParam<JSonParseCase> {};

TEST_P(JSonParse, ParsesTheFirstValueOrNothing)
{
    const auto& c = GetParam();
    const Counters before;
    {
        CJSon json(c.text);
        EXPECT_EQ(c.compact, Compact(json));
        CJSon reparsed;
        reparsed.Parse(c.text);
        // For a text that does not parse, an empty result also shows that Parse dropped the empty
        // object the object started with.
        EXPECT_EQ(c.compact, Compact(reparsed));
    }
    // A text that parses makes two trees; one that does not leaves the
    // counters alone (the constructor without arguments made one).
    EXPECT_EQ(*c.compact ? 3u : 1u, before.Allocated());
    // All trees made in the block are let go again, whether the text parsed or not.
    EXPECT_EQ(0, before.Count());
}

// Bytes up to the space, control characters included, are skipped before the value, and whatever
// follows the first whole value is ignored. A value cut short gives nothing, not the part read so
// far.
INSTANTIATE_TEST_SUITE_P(Cases, JSonParse, ::testing::Values(
    JSonParseCase{"{\"a\":1}", "{\"a\":1}"},
    JSonParseCase{" \t\r\n{\"a\":1}", "{\"a\":1}"},
    JSonParseCase{"\x01\x1F {\"a\":1}", "{\"a\":1}"},
    JSonParseCase{"{\"a\":1} trailing text", "{\"a\":1}"},
    JSonParseCase{"[1,2] [3]", "[1,2]"},
    JSonParseCase{"\"text\"", "\"text\""},
    JSonParseCase{"42", "42"},
    JSonParseCase{"", ""},
    JSonParseCase{"   ", ""},
    JSonParseCase{"{\"a\":", ""},
    JSonParseCase{"nonsense", ""},
    JSonParseCase{NULL, ""}));

struct JSonReadCase { const char* name; const char* text; int integer; double number; BOOL boolean; int type; const char* typeName; };

class JSonRead : public ::testing::TestWithParam<JSonReadCase> {};

// Each getter answers for its own type and otherwise gives its default, without converting: the
// string "true" is not TRUE, and neither is the number 1.
TEST_P(JSonRead, GivesTheMembersValueOrTheDefault)
{
    const auto& c = GetParam();
    const CJSon json("{\"s\": \"true\", \"pos\": 2.9, \"neg\": -2.9, \"one\": 1, \"t\": true, \"f\": false,"
                     " \"n\": null, \"a\": [\"x\"], \"o\": {\"k\": 1}, \"big\": 1e12}");
    EXPECT_STREQ(c.text, json.GetString(c.name));
    EXPECT_EQ(c.integer, json.GetInt(c.name));
    EXPECT_DOUBLE_EQ(c.number, json.GetDouble(c.name));
    EXPECT_EQ(c.boolean, json.GetBool(c.name));
    EXPECT_EQ(c.type, json.GetType(c.name));
    EXPECT_STREQ(c.typeName, json.GetTypeName(c.name));
}

// GetInt cuts towards zero, so 2.9 gives 2 and -2.9 gives -2, and it stops at the largest int for
// 1e12. An absent member reports type 2 just as a real null does; IsNull tells them apart.
INSTANTIATE_TEST_SUITE_P(Cases, JSonRead, ::testing::Values(
    JSonReadCase{"S", "true", 0, 0.0, FALSE, 4, "JSonString"},
    JSonReadCase{"pos", "", 2, 2.9, FALSE, 3, "JSonNumber"},
    JSonReadCase{"NEG", "", -2, -2.9, FALSE, 3, "JSonNumber"},
    JSonReadCase{"one", "", 1, 1.0, FALSE, 3, "JSonNumber"},
    JSonReadCase{"big", "", 2147483647, 1e12, FALSE, 3, "JSonNumber"},
    JSonReadCase{"t", "", 0, 0.0, TRUE, 1, "JSonTrue"},
    JSonReadCase{"f", "", 0, 0.0, FALSE, 0, "JSonFalse"},
    JSonReadCase{"n", "", 0, 0.0, FALSE, 2, "JSonNull"},
    JSonReadCase{"a", "", 0, 0.0, FALSE, 5, "JSonArray"},
    JSonReadCase{"o", "", 0, 0.0, FALSE, 6, "JSonObject"},
    JSonReadCase{"absent", "", 0, 0.0, FALSE, 2, "JSonNull"}));

TEST(JSon, TypeTestsOfMembersAndOfTheNode)
{
    const CJSon json("{\"t\": true, \"f\": false, \"n\": null, \"d\": 1.5, \"s\": \"\", \"a\": [], \"o\": {}}");
    EXPECT_TRUE(json.IsTrue("T") && json.IsBool("t") && !json.IsFalse("t"));
    EXPECT_TRUE(json.IsFalse("f") && json.IsBool("f") && !json.IsTrue("f"));
    // Absent is not null here, although GetType gives 2 for both.
    EXPECT_TRUE(json.IsNull("n") && !json.IsNull("absent"));
    EXPECT_TRUE(json.IsNumber("d") && !json.IsNumber("s"));
    EXPECT_TRUE(json.IsString("s") && json.IsArray("a") && json.IsObject("o"));
    EXPECT_FALSE(json.IsArray("o") || json.IsObject("a") || json.IsBool("n"));
    EXPECT_TRUE(json.IsObject() && !json.IsArray() && !json.IsString());

    CJSon empty("");
    EXPECT_EQ(2, empty.GetType());
    EXPECT_STREQ("JSonNull", empty.GetTypeName());
    // An object without a tree answers no to each of these tests, even though its type reads as
    // JSonNull.
    EXPECT_FALSE(empty.IsNull() || empty.IsObject() || empty.IsBool() || empty.IsNumber());
    // Numbers outside the known types give a fixed text, so the result can be printed without a
    // check.
    EXPECT_STREQ("[JSonUnknown]", CJSon::TypeName(9));
    EXPECT_STREQ("[JSonUnknown]", CJSon::TypeName(-1));
    EXPECT_STREQ("JSonObject", CJSon::TypeName(6));
}

TEST(JSon, ItemsByIndex)
{
    const CJSon json("[\"a\", 2.5, -7, true, null, {\"k\": 1}]");
    EXPECT_EQ(6, json.GetCount());
    EXPECT_STREQ("a", json.GetString(0));
    // A negative index is taken as 0 and gives the first item.
    EXPECT_STREQ("a", json.GetString(-3));
    EXPECT_STREQ("", json.GetString(1));
    EXPECT_EQ(2, json.GetInt(1));
    EXPECT_DOUBLE_EQ(2.5, json.GetDouble(1));
    EXPECT_EQ(-7, json.GetInt(2));
    EXPECT_EQ(1, json.GetType(3));
    EXPECT_STREQ("JSonNull", json.GetTypeName(4));
    EXPECT_EQ(6, json.GetType(5));
    // Outside the array.
    EXPECT_STREQ("", json.GetString(6));
    EXPECT_EQ(0, json.GetInt(6));
    // Past the end the type is 0, which is also the type of false, and the name is empty. This
    // differs from an absent named member, which gives 2 and "JSonNull"; compare the index with
    // GetCount to be sure.
    EXPECT_EQ(0, json.GetType(6));
    EXPECT_STREQ("", json.GetTypeName(6));

    // A single value has no items, so its count is 0 just like that of an object without a tree.
    EXPECT_EQ(0, CJSon("\"text\"").GetCount());
    EXPECT_EQ(0, CJSon("").GetCount());
    EXPECT_EQ(2, CJSon("{\"a\":1,\"b\":2}").GetCount());
}

TEST(JSon, StringArrays)
{
    CStringArray strings;
    strings.Add("one");
    strings.Add("");
    strings.Add("tr\xC3\xA8s");
    // Made without arguments, the object holds an empty JSON object, so members can be added
    // straight away.
    CJSon json;
    json.AddStringArray("List", strings);
    json.AddString("s", "x");
    EXPECT_EQ("{\"List\":[\"one\",\"\",\"tr\xC3\xA8s\"],\"s\":\"x\"}", Compact(json));

    CStringArray read;
    EXPECT_EQ(3, json.GetStringArray("list", read));
    EXPECT_THAT(Strings(read), ElementsAre("one", "", "tr\xC3\xA8s"));
    // A member that is not an array gives nothing, and the array is cleared.
    EXPECT_EQ(0, json.GetStringArray("s", read));
    EXPECT_EQ(0, read.GetSize());
    read.Add("stale");
    EXPECT_EQ(0, json.GetStringArray("absent", read));
    EXPECT_EQ(0, read.GetSize());

    CJSon mixed("[\"a\", 1, null, \"b\"]");
    // Items that are not strings come out as empty texts, so the positions in the array and the
    // count of 4 still match the JSON.
    EXPECT_EQ(4, mixed.GetStringArray(read));
    EXPECT_THAT(Strings(read), ElementsAre("a", "", "", "b"));

    CJSon array;
    // Replaces the empty object from the constructor with an array at the top of the tree.
    array.SetStringArray(strings);
    EXPECT_EQ("[\"one\",\"\",\"tr\xC3\xA8s\"]", Compact(array));
}

TEST(JSon, ItemFormsAddWithoutANameAndNumbersPrintAsTheyAre)
{
    CJSon array;
    // Comes first because a new CJSon holds an object, and the forms without a name are meant for
    // an array.
    ASSERT_NE(nullptr, array.SetArray());
    array.AddString("s");
    array.AddInt(-5);
    array.AddInt(2147483647);
    array.AddNumber(2.5);
    array.AddNumber(3.0);
    array.AddBool(TRUE);
    array.AddBool(false);
    array.AddTrue();
    array.AddFalse();
    array.AddObject(CJSon("{\"k\":1}"));
    // A source without a tree adds no item, not even a null; the expected print ends with the
    // object before it.
    array.AddObject(CJSon(""));
    EXPECT_EQ("[\"s\",-5,2147483647,2.5,3,true,false,true,false,{\"k\":1}]", Compact(array));

    CJSon object;
    object.AddInt("i", 7);
    object.AddNumber("d", -0.25);
    // Any value other than zero counts as true, here 2.
    object.AddBool("b1", 2);
    object.AddBool("b2", false);
    object.AddNull("n");
    // The array is copied in and keeps its own tree, so it can still be printed for the expected
    // text.
    object.AddObject("o", array);
    EXPECT_EQ("{\"i\":7,\"d\":-0.25,\"b1\":true,\"b2\":false,\"n\":null,\"o\":" + Compact(array) + "}", Compact(object));
}

TEST(JSon, AddingACopyOfItselfMakesNoCycle)
{
    CJSon json("{\"a\":1}");
    // The copy is complete before it is linked in, so the inner object holds just "a". Linking the
    // tree into itself would make printing and deleting run without end.
    json.AddObject("self", json);
    EXPECT_EQ("{\"a\":1,\"self\":{\"a\":1}}", Compact(json));
}

TEST(JSon, BinaryMembersRoundTrip)
{
    // One of each byte value, so that no value, the NUL included, is lost or changed on the way
    // through the text.
    std::vector<BYTE> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (BYTE)i;
    CJSon json;
    json.AddBinary("Data", bytes.data(), (int)bytes.size());
    json.AddBinary("Two", bytes.data(), 2);
    json.AddBinary("None", bytes.data(), 0);
    // Binary data is kept as a string: the marker {BINARY} and then Base64, so the bytes 0 and 1
    // become AAE=. An empty block is the marker alone.
    EXPECT_STREQ("{BINARY}AAE=", json.GetString("two"));
    EXPECT_STREQ("{BINARY}", json.GetString("none"));

    std::vector<BYTE> read(bytes.size(), 0xEE);
    EXPECT_EQ(256, json.GetBinary("data", read.data(), (int)read.size()));
    EXPECT_EQ(bytes, read);
    // A result of 0 does not tell an empty block from an absent member.
    EXPECT_EQ(0, json.GetBinary("none", read.data(), (int)read.size()));
    EXPECT_EQ(0, json.GetBinary("absent", read.data(), (int)read.size()));

    // The bytes 250, 251 and 252 give +vv8, so the sign + of the standard Base64 alphabet is
    // covered too.
    json.ReplaceBinary("TWO", bytes.data() + 250, 3);
    EXPECT_STREQ("{BINARY}+vv8", json.GetString("two"));
    BYTE three[3] = {};
    EXPECT_EQ(3, json.GetBinary("two", three, 3));
    EXPECT_THAT(three, ElementsAre(250, 251, 252));
}

struct JSonBinaryReadCase { const char* text; int size; int result; };

class JSonBinaryRead : public ::testing::TestWithParam<JSonBinaryReadCase> {};

TEST_P(JSonBinaryRead, RefusesWhatDoesNotFitOrIsNotWhole)
{
    const auto& c = GetParam();
    CJSon json;
    json.AddString("b", c.text);
    BYTE buffer[8];
    // The pattern makes a write visible: when GetBinary refuses, the first byte must still be
    // 0xEE.
    std::memset(buffer, 0xEE, sizeof(buffer));
    EXPECT_EQ(c.result, json.GetBinary("b", buffer, c.size));
    if (c.result == 0) {
        EXPECT_EQ(0xEE, buffer[0]) << "the buffer was written";
    }
    // Reading must leave the stored string as it was, after success and refusal alike.
    EXPECT_STREQ(c.text, json.GetString("b"));
}

// Four Base64 characters hold three bytes, so the first text needs a buffer of 3 and is refused
// with 2. Eight characters with == hold four bytes. Padding that is short or absent, a marker in
// lower case and no marker at all are refused however large the buffer is.
INSTANTIATE_TEST_SUITE_P(Cases, JSonBinaryRead, ::testing::Values(
    JSonBinaryReadCase{"{BINARY}YWJj", 3, 3},
    JSonBinaryReadCase{"{BINARY}YWJj", 2, 0},
    JSonBinaryReadCase{"{BINARY}YWJjZA==", 4, 4},
    JSonBinaryReadCase{"{BINARY}YWJjZA==", 3, 0},
    JSonBinaryReadCase{"{BINARY}YWJjZA=", 8, 0},
    JSonBinaryReadCase{"{BINARY}YWJjZ", 8, 0},
    JSonBinaryReadCase{"{binary}YWJj", 8, 0},
    JSonBinaryReadCase{"YWJj", 8, 0}));

TEST(JSon, AViewSeesTheOwnersTreeAndNeverDeletesIt)
{
    const Counters before;
    CJSon owner("{\"list\": [10, 20, 30], \"inner\": {\"k\": \"v\"}}");
    {
        CJSon list;
        // The view lets go of the empty object it was made with and then points into the owner's
        // tree, so the owner must outlive it.
        list.AttachMember(owner, "LIST");
        EXPECT_FALSE(list.IsOwner());
        EXPECT_EQ(3, list.GetCount());
        CJSon item;
        item.AttachArrayItem(list, 1);
        EXPECT_EQ(cJSON_GetArrayItem(list.GetNode(), 1), item.GetNode());
        EXPECT_TRUE(item.IsNumber());
        // An item added through the view lands in the owner's list; the fresh copy on the next
        // line sees 4 items.
        list.AddInt(40);
        EXPECT_EQ(4, CJSon(owner, "list").GetCount());
        CJSon whole;
        whole.Attach(owner);
        EXPECT_EQ(owner.GetNode(), whole.GetNode());
        // The owner and three views.
        EXPECT_EQ(4, before.Count());
    }
    // The views took their counts with them and left the tree to its owner.
    EXPECT_EQ(1, before.Count());
    EXPECT_EQ("{\"list\":[10,20,30,40],\"inner\":{\"k\":\"v\"}}", Compact(owner));

    // The index counts an object's members too.
    CJSon outside;
    outside.AttachArrayItem(owner, 1);
    EXPECT_EQ("{\"k\":\"v\"}", Compact(outside));
    // Index 2 is past the two members. A failed attach does not keep the earlier view but leaves
    // no node.
    outside.AttachArrayItem(owner, 2);
    EXPECT_EQ(NULL, outside.GetNode());
    outside.AttachMember(owner, "absent");
    EXPECT_EQ(NULL, outside.GetNode());
}

TEST(JSon, CopiesAreDeep)
{
    CJSon owner("{\"inner\": {\"k\": \"v\"}, \"list\": [1, 2]}");
    CJSon copy(owner);
    CJSon assigned;
    assigned = owner;
    CJSon member(owner, "INNER");
    CJSon item;
    // The source is a temporary that is gone after this statement, so the item must be a copy of
    // its own. The index -5 is taken as 0.
    item.CopyArrayItem(CJSon(owner, "list"), -5);
    CJSon named;
    named.CopyMember(owner, "list");
    // The owner is changed after all copies are made; a copy that shared nodes with it would show
    // the change or point at deleted ones.
    owner.ReplaceString("inner", "gone");
    owner.AddInt("more", 3);

    EXPECT_EQ("{\"inner\":{\"k\":\"v\"},\"list\":[1,2]}", Compact(copy));
    EXPECT_EQ(Compact(copy), Compact(assigned));
    EXPECT_EQ("{\"k\":\"v\"}", Compact(member));
    EXPECT_EQ("1", Compact(item));
    EXPECT_EQ("[1,2]", Compact(named));
    EXPECT_TRUE(copy.IsOwner() && member.IsOwner() && item.IsOwner());

    CJSon fromNode;
    EXPECT_NE(nullptr, fromNode.Copy(cJSON_GetObjectItem(copy.GetNode(), "list")));
    EXPECT_EQ("[1,2]", Compact(fromNode));
    // Copying a member that does not exist drops the tree held before, so a caller cannot mistake
    // old content for the result.
    fromNode.CopyMember(owner, "absent");
    EXPECT_EQ(NULL, fromNode.GetNode());
    fromNode.CopyArrayItem(named, 2);
    EXPECT_EQ(NULL, fromNode.GetNode());
}

TEST(JSon, CopyingOrViewingItselfChangesNothing)
{
    CJSon json("{\"a\": {\"b\": 1}}");
    cJSON* node = json.GetNode();
    CJSon& alias = json;
    json = alias;
    json.Copy(alias);
    json.Copy(node);
    json.Attach(alias);
    json.Attach(node);
    // The same pointer as before proves that the tree was neither deleted nor rebuilt by any of
    // these calls.
    EXPECT_EQ(node, json.GetNode());
    EXPECT_TRUE(json.IsOwner());
    // A member of its own tree would be deleted with it.
    json.AttachMember(alias, "a");
    json.Attach(cJSON_GetObjectItem(node, "a"));
    // Both calls are refused and the object stays the owner: letting go of the tree first would
    // delete the very member it was to view.
    EXPECT_EQ(node, json.GetNode());
    EXPECT_EQ("{\"a\":{\"b\":1}}", Compact(json));

    // A copy of a member of its own tree comes before the tree goes.
    json.CopyMember(alias, "a");
    EXPECT_EQ("{\"b\":1}", Compact(json));
    // And a view may move down its owner's tree.
    CJSon owner("{\"x\": {\"y\": {\"z\": 1}}}");
    CJSon view;
    view.AttachMember(owner, "x");
    // Source and target are the same view, so the member has to be found before the old node is
    // given up. The tree belongs to owner, so nothing is deleted.
    view.AttachMember(view, "y");
    EXPECT_EQ("{\"z\":1}", Compact(view));
}

TEST(JSon, CountersFollowTakingAndLettingGoOfNodes)
{
    const Counters before;
    {
        CJSon json;
        EXPECT_EQ(1u, before.Allocated());
        EXPECT_EQ(1, before.Count());
        // The attach finds nothing, but json has already let go of its own object. The temporary
        // made one tree more, which gives the 2 allocations checked below.
        json.AttachMember(CJSon("{}"), "absent");
        EXPECT_EQ(NULL, json.GetNode());
    }
    EXPECT_EQ(0, before.Count());
    EXPECT_EQ(2u, before.Allocated());

    CJSon owner("[1]");
    CJSon view;
    // ObjectAllocated counts trees made, not views taken. The block above made 2, and owner and
    // view made one each, which gives 4; ObjectCount counts every node held, by an owner or a
    // view, hence 2.
    view.Attach(owner);
    // The view's own empty object was one more, let go of again.
    EXPECT_EQ(4u, before.Allocated());
    EXPECT_EQ(2, before.Count());

    // Detach forgets the node without counting: the caller now owns it.
    cJSON* node = owner.GetNode();
    view.Detach();
    owner.Detach();
    EXPECT_EQ(NULL, owner.GetNode());
    // Detach leaves ObjectCount raised, which is one more reason why tests compare differences and
    // not absolute values.
    EXPECT_EQ(2, before.Count());
    // One delete is enough, since view and owner pointed at the same node.
    cJSON_Delete(node);
}

TEST(JSon, SetObjectAndSetArrayReplaceTheTree)
{
    CJSon json("{\"a\": 1}");
    cJSON* object = json.SetObject();
    // The returned pointer is the node now in use, not a copy; the next SetArray makes it invalid.
    EXPECT_EQ(object, json.GetNode());
    EXPECT_EQ("{}", Compact(json));
    json.SetArray();
    EXPECT_EQ("[]", Compact(json));
    EXPECT_TRUE(json.IsArray());
}

TEST(JSon, DumpCountersPrintsBothCounters)
{
    ::testing::internal::CaptureStdout();
    CJSon::DumpCounters("Title");
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // The values depend on the tests run before, so the expected text is built from the counters
    // themselves.
    EXPECT_EQ("--Title--\n  ObjectAllocated: " + std::to_string(CJSon::ObjectAllocated) + "\n  ObjectCount    : "
                  + std::to_string(CJSon::ObjectCount) + "\n",
              printed);
}

class JSonFile : public ::testing::Test
{
protected:
    MachineFolder m_machine;
};

TEST_F(JSonFile, SavedFileIsCJSonsFormattedTextAndValidForJq)
{
    CJSon json;
    // Quotes and a backslash need escaping in the file, while the UTF-8 letter must pass through
    // unchanged.
    json.AddString("Name", "caf\xC3\xA9 \"quoted\"\\");
    json.AddInt("Port", 9100);
    json.AddNumber("Ratio", 0.5);
    json.AddBool("On", TRUE);
    json.AddNull("None");
    CStringArray printers;
    printers.Add("P1");
    printers.Add("P2");
    json.AddStringArray("Printers", printers);
    // The length is given apart, because the data starts with a NUL byte.
    json.AddBinary("Blob", (const BYTE*)"\x00\x01\xFF", 3);
    ASSERT_TRUE(json.SaveFile("C:\\settings.json"));

    const std::string host = m_machine.Host("C:\\settings.json");
    char* expected = cJSON_Print(json.GetNode());
    EXPECT_EQ(std::string(expected), ReadHostFile(host));
    cJSON_free(expected);

    const JqResult jq = RunJq(".", host);
    EXPECT_EQ(0, jq.status);
    // jq parses the file and prints it anew in its compact form, so equal text means that an
    // independent reader sees the same members, order and values.
    EXPECT_EQ(Compact(json) + "\n", jq.output);
    EXPECT_EQ("9100\n", RunJq(".Port", host).output);

    CJSon loaded;
    // The path is given in other letter case than at saving, and must find the same file as on
    // Windows.
    ASSERT_TRUE(loaded.LoadFile("c:\\SETTINGS.json"));
    EXPECT_EQ(Compact(json), Compact(loaded));
    BYTE blob[3];
    EXPECT_EQ(3, loaded.GetBinary("blob", blob, 3));
    EXPECT_THAT(blob, ElementsAre(0, 1, 255));
}

TEST_F(JSonFile, LoadFileOfAMissingFileFailsAndEmpties)
{
    CJSon json("{\"held\": 1}");
    EXPECT_FALSE(json.LoadFile("C:\\missing.json"));
    // A failed load does not keep the old tree, so a caller that still needs it has to hold a
    // copy.
    EXPECT_EQ(NULL, json.GetNode());
}

TEST_F(JSonFile, LoadFileOfNoJsonSucceedsEmpty)
{
    WriteHostFile(m_machine.Host("C:\\notes.txt"), "just words");
    CJSon json;
    // The result tells whether the file could be read, not whether it held JSON; callers must look
    // at GetNode for that.
    EXPECT_TRUE(json.LoadFile("C:\\notes.txt"));
    EXPECT_EQ(NULL, json.GetNode());

    WriteHostFile(m_machine.Host("C:\\spaced.json"), "\r\n\t [true, {\"a\": \"b\"}] rest");
    EXPECT_TRUE(json.LoadFile("C:\\spaced.json"));
    EXPECT_EQ("[true,{\"a\":\"b\"}]", Compact(json));
}

TEST_F(JSonFile, SavedFileIsReadableByItsOwnerOnly)
{
    CJSon json("{\"QuorvaneArcDBPwdCrypted\": \"{CRYPTED_VALUE}00\"}");
    ASSERT_TRUE(json.SaveFile("C:\\export.json"));
    struct stat info;
    ASSERT_EQ(0, ::stat(m_machine.Host("C:\\export.json").c_str(), &info));
    // The mask 0077 covers all rights of the group and of others; not one of these bits may be
    // set.
    EXPECT_EQ(0u, info.st_mode & 0077);
}

TEST_F(JSonFile, SaveFileFailsWithoutANodeOrAFolder)
{
    CJSon empty("");
    EXPECT_FALSE(empty.SaveFile("C:\\empty.json"));
    // The refusal comes without leaving an empty file behind.
    EXPECT_NE(0, ::access(m_machine.Host("C:\\empty.json").c_str(), F_OK));
    // This object does hold an empty tree, so the failure below comes from the folder that does
    // not exist.
    CJSon json;
    EXPECT_FALSE(json.SaveFile("C:\\no such folder\\x.json"));
}
