#pragma once
// What the host and the command and pane extensions exchange beyond their information records:
// the fields of a command's 276 bytes, the request of CXP_InvokeCommand and the start record of
// PXP_StartPane. Exchanged byte for byte, so every layout is pinned.

#include "qxm/common/PlugInInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

/// The fields of a CXP_CommandInfo. Texts are UTF-8, zero-terminated within their field; the type
/// list is only in the long form (bit 0 of form).
struct CXP_CommandFields {
    std::uint8_t form;
    std::uint8_t reserved1[3];
    /// Where the command goes: 0 or 0x10 the extension menu, 0x01 or 0x02 the acquire menu, 0x04
    /// the second extension menu, 0x08 beside the print commands, 0x20 the extension menu; 0x40 a
    /// command shown on no menu.
    std::uint32_t menuFlags;
    /// When the command is offered (the host's CommandInfoBit values).
    std::uint32_t infoWord;
    char text[64];
    char tip[160];
    /// Catalogue file types the command takes (bit 8 of infoWord); a 0 ends the list.
    std::uint16_t types[16];
    std::uint8_t reserved268[8];
};
static_assert(sizeof(CXP_CommandFields) == sizeof(CXP_CommandInfo));
static_assert(offsetof(CXP_CommandFields, menuFlags) == 4 && offsetof(CXP_CommandFields, infoWord) == 8);
static_assert(offsetof(CXP_CommandFields, text) == 12 && offsetof(CXP_CommandFields, tip) == 76);
static_assert(offsetof(CXP_CommandFields, types) == kCommandInfoShortSize);
inline constexpr std::uint8_t CXP_FORM_LONG = 1;

/// The fields of a command record (a copy: the record need not be aligned).
inline CXP_CommandFields ReadCommandFields(const CXP_CommandInfo& info)
{
    CXP_CommandFields fields;
    std::memcpy(&fields, info.bytes, sizeof fields);
    if ((fields.form & CXP_FORM_LONG) == 0)
        std::memset(reinterpret_cast<std::uint8_t*>(&fields) + kCommandInfoShortSize, 0,
                    sizeof fields - kCommandInfoShortSize);
    return fields;
}

/// The request of CXP_InvokeCommand; its result argument points to an int32 that the plug-in sets
/// to 1 when it changed files.
struct CXP_CommandRequest {
    std::uint32_t size;
    std::int32_t commandIndex;
    HWND__* owner;
    std::int32_t entryCount;
    std::uint32_t reserved20;
    /// The entries' paths (UTF-8), in selection order.
    const char* const* paths;
    void* reserved32;
    /// The frame's services (IBrowser of the host).
    void* browser;
};
static_assert(sizeof(CXP_CommandRequest) == 48 && offsetof(CXP_CommandRequest, owner) == 8);
static_assert(offsetof(CXP_CommandRequest, entryCount) == 16 && offsetof(CXP_CommandRequest, paths) == 24);
static_assert(offsetof(CXP_CommandRequest, reserved32) == 32 && offsetof(CXP_CommandRequest, browser) == 40);

/// The record of PXP_StartPane. The plug-in makes its window as a child of parentWidget (a
/// QWidget of the host) and hands it back in window; it answers 0 when it did.
struct PXP_PaneStart {
    std::uint32_t size;
    std::int32_t paneIndex;
    HWND__* frame;
    void* parentWidget;
    /// The frame's services (IBrowser of the host).
    void* browser;
    void* window;
};
static_assert(sizeof(PXP_PaneStart) == 40 && offsetof(PXP_PaneStart, frame) == 8);
static_assert(offsetof(PXP_PaneStart, parentWidget) == 16 && offsetof(PXP_PaneStart, window) == 32);
