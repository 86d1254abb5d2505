#pragma once
// The contract between the host and plug-in libraries of the six kinds. A library is of a kind
// only by the extern "C" names it exports (IDP_, AMP_, CXP_, PXP_, IEP_, DCP_); the records here
// are exchanged byte for byte, so every layout is pinned by static_asserts. No record size,
// version or GUID is exchanged. Every entry answers 0 for success.
//
// Codes -1 to -999 are shared by all plug-ins and the host's own wrapper codes; codes below -999
// are a plug-in's own, whose texts the kind's _GetError entry gives.

#include <cstddef>
#include <cstdint>

#define QXM_EXPORT extern "C" __attribute__((visibility("default")))

struct HWND__;
struct tagMSG;

/// The one block handed to every _Init call (the same address for every plug-in).
struct PlugInHostRecord {
    std::uint32_t hostFlag;
    char companyName[32];
    std::uint32_t zero36[2];
    char productTitle[16];
    std::uint8_t reserved60[24];
    std::uint8_t handleExceptions;
    std::uint8_t ignoreFileExtension;
    std::uint8_t quiet;
    std::uint8_t reserved87;
    std::int32_t unattended;
};
static_assert(sizeof(PlugInHostRecord) == 92);
static_assert(offsetof(PlugInHostRecord, companyName) == 4 && offsetof(PlugInHostRecord, zero36) == 36);
static_assert(offsetof(PlugInHostRecord, productTitle) == 44 && offsetof(PlugInHostRecord, reserved60) == 60);
static_assert(offsetof(PlugInHostRecord, handleExceptions) == 84 && offsetof(PlugInHostRecord, quiet) == 86);
static_assert(offsetof(PlugInHostRecord, unattended) == 88);

/// What _GetPlugInInfo hands back for five kinds (PX has its own record). The plug-in owns it.
struct PlugInInfo {
    std::uint32_t value0;
    std::uint32_t value4;
    char name[40];
    std::uint32_t iconIndex;
    std::int32_t itemCount;
    void* items;
};
static_assert(sizeof(PlugInInfo) == 64 && offsetof(PlugInInfo, iconIndex) == 48);
static_assert(offsetof(PlugInInfo, itemCount) == 52 && offsetof(PlugInInfo, items) == 56);
/// The part of the head that the information cache keeps (everything before the item pointer).
inline constexpr std::size_t kPlugInInfoHeadSize = 56;

/// Bit value 2 of the flags: the plug-in offers a view window for the format (IDP_CreateView).
inline constexpr std::uint32_t IDP_FORMAT_HAS_VIEW = 0x2;

/// A readable format of a decoder; archive formats share the layout.
struct IDP_FormatInfo {
    std::uint32_t flags;
    std::uint32_t formatId;
    char description[40];
    char shortName[8];
    const char* extensions; // zero-terminated strings ended by an empty one
    char shortText2[8];
    std::uint32_t color; // 0xFFFFFFFF: none
    std::uint32_t value76;
    const char* text80; // may be null
};
static_assert(sizeof(IDP_FormatInfo) == 88 && offsetof(IDP_FormatInfo, shortName) == 48);
static_assert(offsetof(IDP_FormatInfo, extensions) == 56 && offsetof(IDP_FormatInfo, shortText2) == 64);
static_assert(offsetof(IDP_FormatInfo, color) == 72 && offsetof(IDP_FormatInfo, value76) == 76);
static_assert(offsetof(IDP_FormatInfo, text80) == 80);
using AMP_FormatInfo = IDP_FormatInfo;

/// Format flag: the format holds several pages.
inline constexpr std::uint32_t IEP_FORMAT_HOLDS_PAGES = 0x2;
/// Bit value 0x400 on an encoder's first format: send IEP_SetEncodingInfo before encoding.
inline constexpr std::uint32_t IEP_FORMAT_WANTS_ENCODING_INFO = 0x400;

/// A writable format of an encoder. Holds no pointers: copied flat.
struct IEP_FormatInfo {
    std::uint32_t flags;
    std::uint32_t formatId;
    char description[40];
    char shortName[8];
    char extension[8]; // without the dot
    std::uint32_t value64;
};
static_assert(sizeof(IEP_FormatInfo) == 68 && offsetof(IEP_FormatInfo, extension) == 56);
static_assert(offsetof(IEP_FormatInfo, value64) == 64);

/// One command of a command extension, opaque to the host. With bit 0 of its first byte clear
/// only the first 236 bytes are meaningful; the array stride stays 276.
struct CXP_CommandInfo {
    std::uint8_t bytes[276];
};
inline constexpr std::size_t kCommandInfoShortSize = 236;
static_assert(sizeof(CXP_CommandInfo) == 276);

/// A device that a camera plug-in serves.
struct DCP_DeviceInfo {
    std::uint32_t value0;
    char name[40];
    std::uint32_t value44[2]; // a 64-bit value at an offset that is not 8-aligned
};
static_assert(sizeof(DCP_DeviceInfo) == 52 && offsetof(DCP_DeviceInfo, name) == 4);
static_assert(offsetof(DCP_DeviceInfo, value44) == 44);

/// The pane extension's information record.
struct PXP_PlugInInfo {
    std::uint32_t size;
    std::uint8_t bytes4[8];
    char name[40];
    std::uint32_t iconIndex;
    std::int32_t paneCount;
    std::uint8_t bytes60[4];
    const void* const* panes; // each pane record starts with its own 32-bit size
};
static_assert(sizeof(PXP_PlugInInfo) == 72 && offsetof(PXP_PlugInInfo, name) == 12);
static_assert(offsetof(PXP_PlugInInfo, iconIndex) == 52 && offsetof(PXP_PlugInInfo, paneCount) == 56);
static_assert(offsetof(PXP_PlugInInfo, panes) == 64);
inline constexpr std::size_t kPaneInfoHeadSize = 64;

/// Fault bits that an _ErrorHandler entry answers.
inline constexpr std::int32_t PLUGIN_FAULT_REPORT = 1;
inline constexpr std::int32_t PLUGIN_FAULT_DISABLE_AND_SAVE = 2;
inline constexpr std::int32_t PLUGIN_FAULT_DISABLE = 4;

/// A format id: up to four ASCII letters as the bytes of a little-endian number.
constexpr std::uint32_t MakeFormatId(const char* letters)
{
    std::uint32_t id = 0;
    for (int i = 0; i < 4 && letters[i] != 0; ++i)
        id |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(letters[i])) << (8 * i);
    return id;
}
inline constexpr std::uint32_t kNoFormatId = 1;
static_assert(MakeFormatId("JPG") == 4673610 && MakeFormatId("TIFF") == 1179011412 && MakeFormatId("CR2") == 3297859);

// Entry points common to every kind (P stands for the kind's prefix).
extern "C" {
using PlugIn_Init = std::int32_t (*)(PlugInHostRecord* host);
using PlugIn_Free = std::int32_t (*)();
using PlugIn_GetPlugInInfo = std::int32_t (*)(void** info);
using PlugIn_ShowPlugInDialog = std::int32_t (*)(HWND__* parent);
using DCP_ShowPlugInDialogEntry = std::int32_t (*)(HWND__* parent, std::uint32_t value);
using PlugIn_Help = std::int32_t (*)(HWND__* parent, std::uint32_t value1, std::uint32_t value2);
using PlugIn_GetError = std::int32_t (*)(std::uint32_t code, char* buffer, std::uint32_t bufferSize);
using PlugIn_ErrorHandler = std::int32_t (*)(std::int32_t* quiet);
}
