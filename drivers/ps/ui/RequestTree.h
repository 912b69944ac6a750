#pragma once
// What the request handlers share on the component's settings tree: the
// apply flag, answering a setting by its choice node, the default choice,
// and reading the values of the nodes a request addresses.
//
// A setting with choices is a node whose child "Options" holds one node per
// choice, named after it; the string value of its child "Default" is the
// path, from the setting node, of the default choice.
#include "CommonUi.h"
#include "platform/win32/Types.h"

// Sets "\DeviceContext\SettingsChanged" to the flag and records it in the
// UiData (in any case); the SetBool result, 1 without the node or its value.
LONG setApply(UiRequest* request, BYTE flag);
// Answers a get with the choice ".\Options\<choice>"; 1 when the path
// cannot be built or the node is missing.
LONG setOption(SettingsNode* context, LPCWSTR choice);
// Answers a get with the choice the accessor writes (a name of at most 63
// characters) through setOption; 1 when the accessor fails.
LONG AnswerChoiceText(UiRequest* request, BOOL (*getter)(UiData*, LPWSTR, DWORD));
// The choice "Default" names, else the first of "Options"; null for none.
SettingsNode* getOptionListDefault(SettingsNode* context);
// Answers with the node, else the default choice; 1 when neither exists.
LONG AnswerChoice(SettingsNode* context, SettingsNode* choice);

TaggedValue TaggedShort(SHORT value);
TaggedValue TaggedULong(DWORD value);
TaggedValue TaggedString(LPCWSTR text);
TaggedValue TaggedNode(SettingsNode* node);

// The value of the node at path from node (null: the node itself), read
// through its value object; FALSE when the node, its value or the read
// fails.
BOOL ReadString(SettingsNode* node, LPCWSTR path, LPCWSTR* text);
BOOL ReadShort(SettingsNode* node, LPCWSTR path, SHORT* value);
BOOL ReadBool(SettingsNode* node, LPCWSTR path, BYTE* value);
BOOL ReadULong(SettingsNode* node, LPCWSTR path, DWORD* value);
// The choice node the request's value holds; null when it cannot be read.
SettingsNode* ChosenNode(SettingsNode* context);
// Notifies the node at path (from the context's root) with event 7.
void NotifyChanged(SettingsNode* context, LPCWSTR path);
// Two texts the same unit for unit; false when either is missing.
bool SameText(LPCWSTR left, LPCWSTR right);
// The device units per inch of the sheet's device, 1200 when the tree does
// not say.
int MasterUnits(SettingsNode* context);
