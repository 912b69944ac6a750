#pragma once
// The output file dialog: the name of the file a job prints to, asked at
// the document's start when its DEVMODE names none. Its title says which
// file kind the destination list chose; the name it takes fits the
// DEVMODE's field whole, so the file written is the file named.
#include "platform/ui/Window.h"
#include "platform/win32/Types.h"

enum : int { IDD_OUTPUT_FILE = 2900, IDC_OUTPUT_FILE_NAME = 2902 };
// The titles of the second and third file kinds of the destination list.
enum : UINT { IDS_OUTPUT_FILE_SECOND_KIND = 790, IDS_OUTPUT_FILE_THIRD_KIND = 791 };

// The parameter is the job's PSDEVMODE; ends with IDOK once the name is in
// the DEVMODE, or with IDCANCEL, leaving the DEVMODE as it was.
INT_PTR CALLBACK fnFileDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
