#pragma once
// The keywords of action lines and the class each one makes. An action class
// registers its maker here when it exists; until then its keyword is known
// to the table but makes nothing, and a line using it is refused as an
// invalid action name.
#include <functional>
#include <memory>
#include <vector>

#include "Main/Action.h"

// Makes an action from the words of its line after the keyword, in order.
using ActionMaker = std::function<std::unique_ptr<Action>(std::vector<CStdStr> words)>;

struct ActionKeyword
{
    const char* keyword;
    // The class the keyword makes; null for the keyword that includes
    // another section in place of an action.
    const char* className;
};

inline constexpr size_t ActionKeywordCount = 22;

// The table in the order keywords are tried.
const ActionKeyword (&GetActionKeywords())[ActionKeywordCount];

// The entry of the word, letter case ignored, or null.
const ActionKeyword* FindActionKeyword(const CStdStr& word);

// True for the keyword whose lines include another section.
bool IsSectionInclude(const ActionKeyword& entry);

// The maker registered for the keyword's class, or an empty one.
ActionMaker GetActionMaker(const ActionKeyword& entry);

// Replaces the maker of the keyword (letter case ignored); false for a word
// that is not in the table or names no class.
bool RegisterActionMaker(const CStdStr& keyword, ActionMaker maker);

// Back to the makers of the classes the engine has, dropping any other.
void ResetActionMakers();
