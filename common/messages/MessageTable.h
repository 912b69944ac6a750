#pragma once
// The message table's layout, shared by the lookup and the table parts. Each
// part is a constant array indexed by id, so a lookup is one range check and
// one index; ids without a text hold an empty slot.
#include <array>
#include <cstddef>

struct QvMessageTexts
{
    const char* english = nullptr;      // nullptr: the id has no entry
    const char* french = nullptr;
    const char* spanish = nullptr;
    const char* italian = nullptr;
};

// One entry as the part files write it.
struct QvMessageSource
{
    int id = 0;
    const char* english = nullptr;
    const char* french = nullptr;
    const char* spanish = nullptr;
    const char* italian = nullptr;
};

struct QvMessageTablePart
{
    int firstId;
    int count;
    const QvMessageTexts* texts;
};

// Builds a part's index at compile time; an id outside the part or given twice
// is not a constant expression, so such a table does not build.
template <int First, int Last, std::size_t N>
constexpr std::array<QvMessageTexts, Last - First + 1> IndexMessageTexts(const QvMessageSource (&sources)[N])
{
    std::array<QvMessageTexts, Last - First + 1> index{};
    for (const QvMessageSource& source : sources) {
        if (source.id < First || source.id > Last || index[source.id - First].english || !source.english)
            throw "message id outside its part, given twice or without English text";
        index[source.id - First] = {source.english, source.french, source.spanish, source.italian};
    }
    return index;
}

// The parts. A program carries the common part always; it carries each other
// part only when it links that part's library (qv_messages_agent: Agent;
// qv_messages_admin: Admin and Services). Hidden, so that a shared library's
// copy of the catalogue never binds to another module's parts.
extern "C" {
[[gnu::visibility("hidden")]] extern const QvMessageTablePart QvMessageTableCommon;     // ids 0 to 68
[[gnu::visibility("hidden")]] extern const QvMessageTablePart QvMessageTableAdmin;      // ids 69 to 457
[[gnu::visibility("hidden")]] extern const QvMessageTablePart QvMessageTableAgent;      // ids 458 to 637
[[gnu::visibility("hidden")]] extern const QvMessageTablePart QvMessageTableServices;   // ids 638 to 704
}
