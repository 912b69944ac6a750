#pragma once
// Where each field of the parse lies in the binary PPD and in its in-process
// record: one table per record, read by the packer and by the loader alike,
// so the two cannot disagree on an offset.
#include <cstddef>
#include <iterator>

#include "PpdObj.h"

namespace bpd {

// A scalar field: its offset in the file's record and in the in-process one,
// and its width in bytes (1, 2 or 4).
struct TScalar {
    WORD file;
    WORD memory;
    BYTE width;
};

// A field that refers to more data: a text, a number array (with the offsets
// of its count) or an extension record.
enum TRefKind : BYTE { REF_TEXT, REF_ARRAY, REF_EXTENSION };
struct TRef {
    TRefKind kind;
    WORD file;
    WORD memory;
    WORD fileCount;    // arrays only: their u16 count
    WORD memoryCount;
};

#define QV_BPD_SCALAR(file, type, field) TScalar{file, (WORD)offsetof(type, field), (BYTE)sizeof(((type*)nullptr)->field)}
#define QV_BPD_TEXT(file, type, field) TRef{REF_TEXT, file, (WORD)offsetof(type, field), 0, 0}

// The header's scalars.
inline constexpr TScalar kHeaderScalars[] = {
    QV_BPD_SCALAR(12, PPDOBJ, version), QV_BPD_SCALAR(14, PPDOBJ, checksum), QV_BPD_SCALAR(16, PPDOBJ, protocols),
    QV_BPD_SCALAR(18, PPDOBJ, landscapeOrientation), QV_BPD_SCALAR(20, PPDOBJ, ttRasterizer),
    QV_BPD_SCALAR(22, PPDOBJ, reserved1), QV_BPD_SCALAR(24, PPDOBJ, type42),
    QV_BPD_SCALAR(28, PPDOBJ, languageEncoding), QV_BPD_SCALAR(30, PPDOBJ, reserved2),
    QV_BPD_SCALAR(32, PPDOBJ, throughput), QV_BPD_SCALAR(36, PPDOBJ, nonLatin1Support),
    QV_BPD_SCALAR(40, PPDOBJ, noLogo), QV_BPD_SCALAR(44, PPDOBJ, freeVm), QV_BPD_SCALAR(48, PPDOBJ, languageLevel),
    QV_BPD_SCALAR(64, PPDOBJ, jobTimeout), QV_BPD_SCALAR(68, PPDOBJ, waitTimeout),
    QV_BPD_SCALAR(72, PPDOBJ, colorDevice), QV_BPD_SCALAR(76, PPDOBJ, nupDevice),
    QV_BPD_SCALAR(80, PPDOBJ, reversePortrait), QV_BPD_SCALAR(84, PPDOBJ, flags),
    QV_BPD_SCALAR(88, PPDOBJ, printPsError), QV_BPD_SCALAR(92, PPDOBJ, customPageSize),
    QV_BPD_SCALAR(96, PPDOBJ, hwMarginsGiven), QV_BPD_SCALAR(100, PPDOBJ, hwMargins[0]),
    QV_BPD_SCALAR(104, PPDOBJ, hwMargins[1]), QV_BPD_SCALAR(108, PPDOBJ, hwMargins[2]),
    QV_BPD_SCALAR(112, PPDOBJ, hwMargins[3]), QV_BPD_SCALAR(116, PPDOBJ, customPageKind),
#define QV_BPD_PARAM(i)                                                                                              \
    QV_BPD_SCALAR(124 + 16 * i, PPDOBJ, customParams[i].order),                                                      \
        QV_BPD_SCALAR(128 + 16 * i, PPDOBJ, customParams[i].type),                                                   \
        QV_BPD_SCALAR(130 + 16 * i, PPDOBJ, customParams[i].reserved),                                               \
        QV_BPD_SCALAR(132 + 16 * i, PPDOBJ, customParams[i].minimum),                                                \
        QV_BPD_SCALAR(136 + 16 * i, PPDOBJ, customParams[i].maximum)
    QV_BPD_PARAM(0), QV_BPD_PARAM(1), QV_BPD_PARAM(2), QV_BPD_PARAM(3), QV_BPD_PARAM(4),
#undef QV_BPD_PARAM
    QV_BPD_SCALAR(204, PPDOBJ, maxMediaWidth), QV_BPD_SCALAR(208, PPDOBJ, maxMediaHeight),
    QV_BPD_SCALAR(216, PPDOBJ, bitmapId), QV_BPD_SCALAR(220, PPDOBJ, extensions),
    QV_BPD_SCALAR(222, PPDOBJ, resolutionSeenLast), QV_BPD_SCALAR(224, PPDOBJ, screenAngle),
    QV_BPD_SCALAR(228, PPDOBJ, screenFreq), QV_BPD_SCALAR(252, PPDOBJ, manualDuplex),
    QV_BPD_SCALAR(256, PPDOBJ, duplexInputFaceUp), QV_BPD_SCALAR(260, PPDOBJ, duplexOutputFaceUp),
    QV_BPD_SCALAR(272, PPDOBJ, duplexStraightPath), QV_BPD_SCALAR(296, PPDOBJ, advancedColor),
    QV_BPD_SCALAR(300, PPDOBJ, documentFeatures), QV_BPD_SCALAR(302, PPDOBJ, printerFeatures),
    QV_BPD_SCALAR(348, PPDOBJ, lastWrite.dwLowDateTime), QV_BPD_SCALAR(352, PPDOBJ, lastWrite.dwHighDateTime),
};

// The header's texts, in the order they follow the path in the block.
inline constexpr TRef kHeaderTexts[] = {
    QV_BPD_TEXT(8, PPDOBJ, nickName), QV_BPD_TEXT(52, PPDOBJ, fileVersion), QV_BPD_TEXT(56, PPDOBJ, password),
    QV_BPD_TEXT(60, PPDOBJ, exitServer), QV_BPD_TEXT(120, PPDOBJ, customPageCode),
    QV_BPD_TEXT(232, PPDOBJ, jclBegin), QV_BPD_TEXT(240, PPDOBJ, jclToPs), QV_BPD_TEXT(236, PPDOBJ, jclEnd),
    QV_BPD_TEXT(244, PPDOBJ, prtFamilyId), QV_BPD_TEXT(248, PPDOBJ, modelSizeId),
    QV_BPD_TEXT(212, PPDOBJ, bitmapDll), QV_BPD_TEXT(264, PPDOBJ, duplexFront),
    QV_BPD_TEXT(268, PPDOBJ, duplexBack), QV_BPD_TEXT(276, PPDOBJ, jclColorModelBw),
    QV_BPD_TEXT(280, PPDOBJ, jclColorModelColor), QV_BPD_TEXT(284, PPDOBJ, colorModelBw),
    QV_BPD_TEXT(288, PPDOBJ, colorModelColor), QV_BPD_TEXT(292, PPDOBJ, webModelId),
};

// The header's other offsets.
enum : WORD {
    HEADER_SIZE_FIELD = 0,
    HEADER_PATH = 4,
    HEADER_FEATURES = 304,
    HEADER_ORDERDEPS = 336,
    HEADER_CONSTRAINTS = 340,
    HEADER_FONTDIR = 344,
    HEADER_PATH_AT = 356,
};

// A feature: 44 bytes in the file.
enum : WORD { FEATURE_SIZE = 44, FEATURE_NEXT = 0, FEATURE_NAME = 4, FEATURE_DEFAULT = 16, FEATURE_OPTION_SIZE = 20,
              FEATURE_OPTIONS = 40 };
inline constexpr TScalar kFeatureScalars[] = {
    QV_BPD_SCALAR(8, UIGROUP, list.hash), QV_BPD_SCALAR(24, UIGROUP, groupIndex),
    QV_BPD_SCALAR(26, UIGROUP, flags), QV_BPD_SCALAR(27, UIGROUP, reserved1), QV_BPD_SCALAR(28, UIGROUP, uiType),
    QV_BPD_SCALAR(30, UIGROUP, classIndex), QV_BPD_SCALAR(32, UIGROUP, printerFeature),
    QV_BPD_SCALAR(36, UIGROUP, groupSection), QV_BPD_SCALAR(38, UIGROUP, reserved2),
};
inline constexpr TRef kFeatureTranslation = QV_BPD_TEXT(12, UIGROUP, translation);

// An option of each kind of feature; every option begins with its next
// offset at 0, its name at 4, its hash at 8 and its translation at 12, and
// is followed by its name and then the data of its references in order.
enum : WORD { OPTION_NEXT = 0, OPTION_NAME = 4 };
struct TOptionKind {
    WORD fileSize;
    WORD memorySize;
    TRef refs[5];
    size_t refCount;
    TScalar scalars[9];
    size_t scalarCount;
};

#define QV_BPD_EXT(file, type) TRef{REF_EXTENSION, file, (WORD)offsetof(type, extension), 0, 0}
#define QV_BPD_HASH(type) QV_BPD_SCALAR(8, type, head.list.hash)
#define QV_BPD_XLATION(type) QV_BPD_TEXT(12, type, head.translation)

inline constexpr TOptionKind kUiOption = {
    24, sizeof(UIOPTION),
    {QV_BPD_XLATION(UIOPTION), QV_BPD_TEXT(16, UIOPTION, invocation), QV_BPD_EXT(20, UIOPTION)}, 3,
    {QV_BPD_HASH(UIOPTION)}, 1};
inline constexpr TOptionKind kMediaOption = {
    56, sizeof(MEDIAOPTION),
    {QV_BPD_XLATION(MEDIAOPTION), QV_BPD_EXT(16, MEDIAOPTION), QV_BPD_TEXT(20, MEDIAOPTION, pageSize),
     QV_BPD_TEXT(24, MEDIAOPTION, pageRegion)}, 4,
    {QV_BPD_HASH(MEDIAOPTION), QV_BPD_SCALAR(28, MEDIAOPTION, width), QV_BPD_SCALAR(32, MEDIAOPTION, height),
     QV_BPD_SCALAR(36, MEDIAOPTION, imageableLeft), QV_BPD_SCALAR(40, MEDIAOPTION, imageableBottom),
     QV_BPD_SCALAR(44, MEDIAOPTION, imageableRight), QV_BPD_SCALAR(48, MEDIAOPTION, imageableTop),
     QV_BPD_SCALAR(52, MEDIAOPTION, winPaper), QV_BPD_SCALAR(54, MEDIAOPTION, reserved)}, 9};
inline constexpr TOptionKind kSlotOption = {
    32, sizeof(SLOTOPTION),
    {QV_BPD_XLATION(SLOTOPTION), QV_BPD_TEXT(16, SLOTOPTION, invocation), QV_BPD_EXT(20, SLOTOPTION)}, 3,
    {QV_BPD_HASH(SLOTOPTION), QV_BPD_SCALAR(24, SLOTOPTION, requiresPageRegion), QV_BPD_SCALAR(28, SLOTOPTION, winBin),
     QV_BPD_SCALAR(30, SLOTOPTION, reserved)}, 4};
inline constexpr TOptionKind kResOption = {
    48, sizeof(RESOPTION),
    {QV_BPD_XLATION(RESOPTION), QV_BPD_TEXT(16, RESOPTION, invocation), QV_BPD_EXT(20, RESOPTION),
     QV_BPD_TEXT(24, RESOPTION, jclInvocation), QV_BPD_TEXT(28, RESOPTION, setInvocation)}, 5,
    {QV_BPD_HASH(RESOPTION), QV_BPD_SCALAR(32, RESOPTION, qualityMark), QV_BPD_SCALAR(36, RESOPTION, qualityKind),
     QV_BPD_SCALAR(38, RESOPTION, reserved), QV_BPD_SCALAR(40, RESOPTION, screenAngle),
     QV_BPD_SCALAR(44, RESOPTION, screenFreq)}, 6};
inline constexpr TOptionKind kMemOption = {
    28, sizeof(MEMOPTION),
    {QV_BPD_XLATION(MEMOPTION), QV_BPD_TEXT(16, MEMOPTION, invocation), QV_BPD_EXT(20, MEMOPTION)}, 3,
    {QV_BPD_HASH(MEMOPTION), QV_BPD_SCALAR(24, MEMOPTION, vmOption)}, 2};

// The options' kind follows the feature's group index.
inline const TOptionKind& OptionKind(WORD groupIndex)
{
    switch (groupIndex) {
    case GROUP_PAGESIZE:
        return kMediaOption;
    case GROUP_INPUTSLOT:
        return kSlotOption;
    case GROUP_RESOLUTION:
        return kResOption;
    case GROUP_VMOPTION:
        return kMemOption;
    default:
        return kUiOption;
    }
}

// An extension record: 36 bytes, followed by the data of its references.
enum : WORD { EXTENSION_SIZE = 36 };
inline constexpr TRef kExtensionRefs[] = {
    TRef{REF_ARRAY, 0, (WORD)offsetof(EXTOPTION, drvCfg), 4, (WORD)offsetof(EXTOPTION, drvCfgCount)},
    QV_BPD_TEXT(8, EXTOPTION, bidi),
    TRef{REF_ARRAY, 12, (WORD)offsetof(EXTOPTION, bitmap), 16, (WORD)offsetof(EXTOPTION, bitmapCount)},
    TRef{REF_ARRAY, 20, (WORD)offsetof(EXTOPTION, resource), 24, (WORD)offsetof(EXTOPTION, resourceCount)},
    QV_BPD_TEXT(32, EXTOPTION, optFeat),
};
inline constexpr TScalar kExtensionScalars[] = {
    QV_BPD_SCALAR(6, EXTOPTION, reserved1), QV_BPD_SCALAR(18, EXTOPTION, reserved2),
    QV_BPD_SCALAR(26, EXTOPTION, reserved3), QV_BPD_SCALAR(28, EXTOPTION, trayFlags),
};

#undef QV_BPD_EXT
#undef QV_BPD_HASH
#undef QV_BPD_XLATION
#undef QV_BPD_TEXT
#undef QV_BPD_SCALAR

// Little-endian reads and writes of the block, whatever the host's order.
inline DWORD Get(const BYTE* at, BYTE width)
{
    DWORD value = 0;
    for (BYTE i = 0; i < width; ++i)
        value |= (DWORD)at[i] << (8 * i);
    return value;
}
inline void Put(BYTE* at, DWORD value, BYTE width)
{
    for (BYTE i = 0; i < width; ++i)
        at[i] = (BYTE)(value >> (8 * i));
}
// A record's scalar as the in-process record holds it, widened to 32 bits.
inline DWORD GetField(const void* record, WORD offset, BYTE width)
{
    const BYTE* at = static_cast<const BYTE*>(record) + offset;
    return width == 1 ? *at : width == 2 ? *reinterpret_cast<const WORD*>(at) : *reinterpret_cast<const DWORD*>(at);
}
inline void SetField(void* record, WORD offset, BYTE width, DWORD value)
{
    BYTE* at = static_cast<BYTE*>(record) + offset;
    if (width == 1)
        *at = (BYTE)value;
    else if (width == 2)
        *reinterpret_cast<WORD*>(at) = (WORD)value;
    else
        *reinterpret_cast<DWORD*>(at) = value;
}

inline DWORD Align4(DWORD bytes) { return (bytes + 3) & ~3u; }

} // namespace bpd
