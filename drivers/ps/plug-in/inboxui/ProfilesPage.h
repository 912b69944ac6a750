#pragma once
// The personal profiles page of the document sheet and its name dialog,
// which serves a new profile and a renamed one.
#include "platform/ui/Dialog.h"

INT_PTR CALLBACK ProfilesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ProfileNameSaveProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ProfileNameRenameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

constexpr WORD kProfileNameDialog = 113;
// The name of the profile made at the first activation of a standard page.
constexpr UINT kDefaultProfileString = 178;
constexpr UINT kUnknownProfileString = 182;
