// Stands in for the driver package's toolkit UI module "REDUVAR.DLL": its
// entry "KQToolKit" takes the tag list the driver describes the printer and
// the job with, and appends it to reduvar-journal.txt in the machine
// folder, one line a tag, fields separated by tabs:
//   KQToolKit                 the call
//   <id> <length> <value>     a tag: the 16-bit value of tags 1, 2, 3, 11,
//                             12 and 13, the text of any other
//   end <length>              the end tag
// When the machine folder holds reduvar-feedback.bin, the module then calls
// the driver's "KQToolKitFeedBack" with those bytes as its list (in a fixed
// global block of their size), as the real module reports what it changed
// on the printer, and journals its answer:
//   feedback <result>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "StandInJournal.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"

namespace {

// The list has no length of its own; one longer than its lengths can say is
// no list.
const size_t kMaxList = 0xFFFF;

WORD ReadLe16(const BYTE* at)
{
    return WORD(at[0] | at[1] << 8);
}

bool IsNumberTag(WORD id)
{
    return id == 1 || id == 2 || id == 3 || id == 11 || id == 12 || id == 13;
}

void JournalList(std::ostringstream& journal, const BYTE* list)
{
    journal << "KQToolKit\n";
    for (size_t at = 0; list && at + 4 <= kMaxList;) {
        const WORD id = ReadLe16(list + at);
        const WORD length = ReadLe16(list + at + 2);
        if (id == 0) {
            journal << "end\t" << length << '\n';
            return;
        }
        if (length < 4)
            return;
        journal << id << '\t' << length << '\t';
        if (IsNumberTag(id) && length >= 6)
            journal << ReadLe16(list + at + 4);
        else
            journal << std::string(reinterpret_cast<const char*>(list + at + 4),
                                   strnlen(reinterpret_cast<const char*>(list + at + 4), length - 4));
        journal << '\n';
        at += length;
    }
}

void SendFeedback(std::ostringstream& journal, HINSTANCE driver)
{
    std::ifstream file(QvMachineDir() + "/reduvar-feedback.bin", std::ios::binary);
    if (!file)
        return;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    typedef BOOL(WINAPI * PFN_FeedBack)(LPVOID, LPVOID);
    auto feedBack =
        reinterpret_cast<PFN_FeedBack>(reinterpret_cast<void*>(GetProcAddress(driver, "KQToolKitFeedBack")));
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size() ? bytes.size() : 1);
    if (!feedBack || !block) {
        journal << "feedback\tunreachable\n";
        if (block)
            GlobalFree(block);
        return;
    }
    std::memcpy(block, bytes.data(), bytes.size());
    const BOOL result = feedBack(nullptr, block);
    GlobalFree(block);
    journal << "feedback\t" << result << '\n';
}

} // namespace

extern "C" __attribute__((visibility("default"))) int KQToolKit(HWND, HINSTANCE driver, LPBYTE tagList)
{
    std::ostringstream journal;
    JournalList(journal, tagList);
    qvjournal::Append("reduvar-journal.txt", journal.str());
    std::ostringstream feedback;
    SendFeedback(feedback, driver);
    qvjournal::Append("reduvar-journal.txt", feedback.str());
    return 1;
}
