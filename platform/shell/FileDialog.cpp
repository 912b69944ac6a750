// Stands in for the file open and save dialogs (see CommDlg.h).
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/CommDlg.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/File.h"

static_assert(sizeof(OPENFILENAMEA) == 152, "the open-file-name record keeps its Windows size");

namespace {

// The lock guards both members. Run takes answers from the front and appends a record for each
// dialog it decides.
struct FileDialogScript {
    std::mutex lock;
    std::deque<std::vector<std::string>> answers;
    std::vector<QvFileDialogRecord> records;
};

FileDialogScript& Script()
{
    // Allocated once and never deleted, so a dialog run while statics are being destroyed still
    // finds it.
    static FileDialogScript* script = new FileDialogScript;
    return *script;
}

// The filter "PDF\0*.pdf\0\0" becomes "PDF|*.pdf|".
std::string FilterText(LPCSTR filter)
{
    std::string text;
    if (!filter)
        return text;
    // Pairs of zero-ended texts, ended by an empty one.
    for (const char* at = filter; *at; at += std::strlen(at) + 1)
        text += std::string(at) + "|";
    return text;
}

// Index of the name within a path: 5 for "C:\a\b.pdf", 0 for a bare name.
size_t NameStart(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? 0 : slash + 1;
}

// The extension the caller asked for, without a leading wildcard or dot.
std::string DefaultExtension(LPCSTR given)
{
    // "*.pdf" and ".pdf" both give "pdf"; "*.*" consists of skipped characters alone and gives no
    // extension.
    std::string extension = given ? given : "";
    const size_t first = extension.find_first_not_of("*.");
    return first == std::string::npos ? std::string() : extension.substr(first);
}

// The search starts at the name, so a dot in a folder does not count: "C:\v1.2\report" with "pdf"
// becomes "C:\v1.2\report.pdf".
std::string WithExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty() || path.find('.', NameStart(path)) != std::string::npos)
        return path;
    return path + "." + extension;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A bare name has no folder to check and passes.
bool FolderExists(const std::string& path)
{
    const size_t start = NameStart(path);
    if (start == 0)
        return true;
    const DWORD attributes = GetFileAttributesA(path.substr(0, start - 1).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL Fail(DWORD error)
{
    QvSetCommDlgExtendedError(error);
    return FALSE;
}

// Settles the choice first, then records it, and fills the caller's buffers last. The record is
// checked for its size before any other field is read.
BOOL Run(LPOPENFILENAMEA dialog, bool save)
{
    if (!dialog || dialog->lStructSize != sizeof(OPENFILENAMEA))
        return Fail(CDERR_STRUCTSIZE);
    if (!dialog->lpstrFile || dialog->nMaxFile == 0)
        return Fail(CDERR_INITIALIZATION);
    // The length is bounded by nMaxFile because the caller's buffer may have no terminating zero.
    const std::string proposed(dialog->lpstrFile, strnlen(dialog->lpstrFile, dialog->nMaxFile));
    std::vector<std::string> chosen;
    bool scripted = false;
    {
        // The lock is held just long enough to take an answer, so it is free again while the
        // message box below is up.
        FileDialogScript& script = Script();
        std::lock_guard<std::mutex> guard(script.lock);
        if (!script.answers.empty()) {
            chosen = script.answers.front();
            script.answers.pop_front();
            scripted = true;
        }
    }
    // An empty scripted answer means Cancel, so the proposed name is used only when nothing was
    // scripted.
    if (!scripted && !proposed.empty())
        chosen.push_back(proposed);
    const bool multiple = (dialog->Flags & OFN_ALLOWMULTISELECT) && chosen.size() > 1;
    if (!multiple && chosen.size() > 1)
        chosen.resize(1);
    const std::string extension = DefaultExtension(dialog->lpstrDefExt);
    for (std::string& file : chosen)
        file = WithExtension(file, extension);

    BOOL result = chosen.empty() ? FALSE : TRUE;
    for (const std::string& file : chosen) {
        if (!result)
            break;
        if (((dialog->Flags & OFN_FILEMUSTEXIST) && !Exists(file)) ||
            ((dialog->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !FolderExists(file)))
            result = FALSE;
        else if (save && (dialog->Flags & OFN_OVERWRITEPROMPT) && Exists(file)) {
            // Asked once per existing file; the first No ends the loop and cancels the whole
            // selection. The second button, No, is the default.
            const std::string question = file.substr(NameStart(file)) + " already exists.\nDo you want to replace it?";
            result = MessageBoxA(dialog->hwndOwner, question.c_str(), dialog->lpstrTitle ? dialog->lpstrTitle : "Save As",
                                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
        }
    }
    {
        FileDialogScript& script = Script();
        std::lock_guard<std::mutex> guard(script.lock);
        script.records.push_back(QvFileDialogRecord{save, dialog->lpstrTitle ? dialog->lpstrTitle : "", proposed,
                                                    FilterText(dialog->lpstrFilter), dialog->Flags, result});
    }
    if (!result)
        return Fail(0);

    // The answer as the buffer gets it: one path, or the folder and the names.
    std::string out;
    WORD nameOffset = 0;
    // "C:\d\a.pdf" and "C:\d\b.pdf" become "C:\d\0a.pdf\0b.pdf\0\0" with nameOffset 5. The folder
    // is taken from the first file alone, which is why the files must share one.
    if (multiple) {
        const size_t start = NameStart(chosen[0]);
        out = chosen[0].substr(0, start ? start - 1 : 0);
        out += '\0';
        nameOffset = WORD(out.size());
        for (const std::string& file : chosen) {
            out += file.substr(NameStart(file));
            out += '\0';
        }
        out += '\0';
    } else {
        out = chosen[0];
        out += '\0';
        nameOffset = WORD(NameStart(chosen[0]));
        // A caller that allowed several files walks the buffer up to an empty text, so a single
        // path needs the second zero too.
        if (dialog->Flags & OFN_ALLOWMULTISELECT)
            out += '\0';
    }
    if (out.size() > dialog->nMaxFile) {
        // The size goes in low byte first: 300 (0x12C) is stored as 0x2C, 0x01. It is capped at
        // 0xFFFF, and a one-byte buffer gets the low byte alone.
        const WORD needed = WORD(out.size() > 0xFFFF ? 0xFFFF : out.size());
        dialog->lpstrFile[0] = char(needed & 0xFF);
        if (dialog->nMaxFile >= 2)
            dialog->lpstrFile[1] = char(needed >> 8);
        return Fail(FNERR_BUFFERTOOSMALL);
    }
    std::memcpy(dialog->lpstrFile, out.data(), out.size());
    dialog->nFileOffset = nameOffset;
    // The extension's offset; without one, the offset of the path's end.
    const std::string& first = chosen[0];
    // The first search rules out dots in folders; the last dot then counts, so "a.tar.gz" yields
    // the offset of "gz".
    const size_t dot = first.find('.', NameStart(first)) == std::string::npos ? std::string::npos : first.rfind('.');
    if (multiple)
        dialog->nFileExtension = 0;
    else
        dialog->nFileExtension = WORD(dot == std::string::npos ? first.size() : dot + 1);
    if (dialog->lpstrFileTitle && dialog->nMaxFileTitle > 0) {
        const std::string title = first.substr(NameStart(first));
        // A title that does not fit is cut, leaving room for its zero, and the dialog still
        // succeeds.
        const size_t copied = std::min(title.size(), size_t(dialog->nMaxFileTitle) - 1);
        std::memcpy(dialog->lpstrFileTitle, title.data(), copied);
        dialog->lpstrFileTitle[copied] = '\0';
    }
    QvSetCommDlgExtendedError(0);
    return TRUE;
}

} // namespace

extern "C" BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA dialog)
{
    return Run(dialog, false);
}

extern "C" BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA dialog)
{
    return Run(dialog, true);
}

void QvScriptFileDialog(const std::vector<std::string>& files)
{
    FileDialogScript& script = Script();
    std::lock_guard<std::mutex> guard(script.lock);
    script.answers.push_back(files);
}

std::vector<QvFileDialogRecord> QvTakeFileDialogs()
{
    FileDialogScript& script = Script();
    std::lock_guard<std::mutex> guard(script.lock);
    std::vector<QvFileDialogRecord> taken;
    taken.swap(script.records);
    // Dropping unused answers keeps them from reaching a dialog of the next run.
    script.answers.clear();
    return taken;
}
