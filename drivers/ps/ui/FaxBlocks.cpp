/*
 * Copies the fax and cover page blocks between stored bytes, the DEVMODE and their structs, and
 * checks a fax number for dialling. A reader refuses a wrong size before it touches the caller's
 * struct, so defaults set beforehand survive. After the copy it puts a zero in each text's last
 * character, since the stored bytes may lack one.
 */
#include "FaxBlocks.h"

#include <cstring>

namespace {

template <size_t N>
void EndField(WCHAR (&field)[N])
{
    field[N - 1] = 0;
}

bool IsControl(WCHAR c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsDialled(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return true;
    for (const char16_t* at = u"ABCDW@!#^&*,()-"; *at; ++at)
        if (*at == c)
            return true;
    return false;
}

} // namespace

BOOL ReadFaxInfoBlock(const BYTE* data, DWORD size, TFaxInfo* info)
{
    if (!data || size != sizeof(TFaxInfo))
        return FALSE;
    std::memcpy(info, data, sizeof(*info));
    EndField(info->recipient);
    EndField(info->number);
    EndField(info->sender);
    return TRUE;
}

BOOL ReadCoverPageBlock(const BYTE* data, DWORD size, TCoverPageInfo* cover)
{
    if (!data || size != sizeof(TCoverPageInfo))
        return FALSE;
    std::memcpy(cover, data, sizeof(*cover));
    for (auto& field : cover->fields)
        EndField(field);
    EndField(cover->comment);
    return TRUE;
}

TFaxInfo GetDevModeFaxBlock(const PSDEVMODE& devMode)
{
    TFaxInfo info;
    // One copy spans several DEVMODE members, from faxRecipient up to holdUserName; the header's
    // asserts keep that stretch as long as TFaxInfo.
    std::memcpy(&info, reinterpret_cast<const BYTE*>(&devMode) + offsetof(PSDEVMODE, faxRecipient), sizeof(info));
    return info;
}

void SetDevModeFaxBlock(PSDEVMODE& devMode, const TFaxInfo& info)
{
    std::memcpy(reinterpret_cast<BYTE*>(&devMode) + offsetof(PSDEVMODE, faxRecipient), &info, sizeof(info));
}

BOOL IsFaxNumberDiallable(LPCWSTR number)
{
    // Turns false at the first space and stays so: "555-12 Bob" passes, "555x12" fails at the x.
    bool dialled = true;
    for (; *number; ++number) {
        if (IsControl(*number))
            return FALSE;
        if (*number == u' ')
            dialled = false;
        else if (dialled && !IsDialled(*number))
            return FALSE;
    }
    return TRUE;
}
