#pragma once
// What the host and the command and pane extensions exchange beyond their information records:
// the fields of a command's 276 bytes, the request of CXP_InvokeCommand, and the start record of
// PXP_StartPane with its notifications and the records of the host services. Exchanged byte for
// byte, so every layout is pinned.

#include "platform/qxm/PlugInInterface.h"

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

/// A pane's declaration in the pane extension's information (each record starts with its size).
/// The name is UTF-8; what the flags mean to the plug-in is its own, the host derives the docking
/// kind from them.
struct PXP_PaneDeclaration {
    std::uint32_t size;
    std::uint32_t flags;
    char name[120];
    std::uint32_t iconIndex;
};
static_assert(sizeof(PXP_PaneDeclaration) == 132 && offsetof(PXP_PaneDeclaration, flags) == 4);
static_assert(offsetof(PXP_PaneDeclaration, name) == 8 && offsetof(PXP_PaneDeclaration, iconIndex) == 128);

/// The declaration of a pane record of any length: the bytes the record holds, the rest zero, the
/// name always terminated.
inline PXP_PaneDeclaration ReadPaneDeclaration(const std::uint8_t* bytes, std::size_t size)
{
    PXP_PaneDeclaration declaration{};
    std::memcpy(&declaration, bytes, size < sizeof declaration ? size : sizeof declaration);
    declaration.name[sizeof declaration.name - 1] = 0;
    return declaration;
}

/// The record of PXP_StartPane. The plug-in makes its window as a child of parent (a QWidget of
/// the host), stores it in window and answers 0. The services are the host's, called on the
/// user-interface thread; services 10 to 14 take host as their first argument.
struct PaneStartInfo {
    std::uint32_t zero0;
    std::uint32_t version;
    std::int32_t paneIndex;
    std::uint32_t reserved12;
    void* parent;
    /// The event type of the host's notifications (PaneNotificationEvent).
    std::uint32_t message;
    std::uint32_t reserved28;
    void* window;
    void* services[14];
    std::uint8_t reserved152[48];
    void* host;
};
static_assert(sizeof(PaneStartInfo) == 208 && offsetof(PaneStartInfo, paneIndex) == 8);
static_assert(offsetof(PaneStartInfo, parent) == 16 && offsetof(PaneStartInfo, message) == 24);
static_assert(offsetof(PaneStartInfo, window) == 32 && offsetof(PaneStartInfo, services) == 40);
static_assert(offsetof(PaneStartInfo, reserved152) == 152 && offsetof(PaneStartInfo, host) == 200);
inline constexpr std::uint32_t kPaneStartVersion = 0x1FFF;

/// What a notification carries; the pane window answers through its event.
struct PaneNotification {
    std::uint32_t size;
    std::int32_t code;
};
static_assert(sizeof(PaneNotification) == 8);
inline constexpr std::int32_t PANE_NOTIFY_MAY_CLOSE = 1;
inline constexpr std::int32_t PANE_NOTIFY_CONFIRM_CLOSE = 2;
inline constexpr std::int32_t PANE_NOTIFY_SELECTION_CHANGED = 3;

/// Service 1's output.
struct PaneImageInfo {
    std::uint32_t zero;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t formatCode;
    std::int32_t bitsPerPixel;
    std::int32_t bitsPerChannel;
    std::int32_t pageCount;
};
static_assert(sizeof(PaneImageInfo) == 28);

/// Service 2's output.
struct PanePageInfo {
    std::uint32_t zero;
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerPixel;
    std::int32_t bitsPerChannel;
};
static_assert(sizeof(PanePageInfo) == 20);

inline constexpr std::uint32_t PANE_DECODE_SCALE = 1;
inline constexpr std::uint32_t PANE_DECODE_DISPLAY = 2;
inline constexpr std::uint32_t PANE_DECODE_DITHER = 4;

/// The request of services 4, 5 and 13; picture is a packed DIB the plug-in frees.
struct PaneDecodeRequest {
    std::uint32_t flags;
    std::int32_t page;
    std::int32_t width;
    std::int32_t height;
    void* picture;
    void* decoderValue1;
    void* decoderValue2;
};
static_assert(sizeof(PaneDecodeRequest) == 40 && offsetof(PaneDecodeRequest, picture) == 16);
static_assert(offsetof(PaneDecodeRequest, decoderValue1) == 24 && offsetof(PaneDecodeRequest, decoderValue2) == 32);

inline constexpr std::int32_t PANE_FIELD_TEXT = 1;
inline constexpr std::int32_t PANE_FIELD_TEXT_LIST = 2;
inline constexpr std::int32_t PANE_FIELD_DATE = 3;

/// The request of service 12; value is a heap block the plug-in frees.
struct PaneFieldRequest {
    std::uint8_t reserved0[8];
    const char* fieldName;
    void* value;
    std::uint32_t valueSize;
    std::int32_t valueType;
};
static_assert(sizeof(PaneFieldRequest) == 32 && offsetof(PaneFieldRequest, fieldName) == 8);
static_assert(offsetof(PaneFieldRequest, value) == 16 && offsetof(PaneFieldRequest, valueSize) == 24);
static_assert(offsetof(PaneFieldRequest, valueType) == 28);

/// The host services as the plug-in calls them, by their place in PaneStartInfo::services.
using PaneImageInfoService = std::int32_t (*)(const char* path, PaneImageInfo* info);
using PanePageInfoService = std::int32_t (*)(const char* path, std::int32_t page, PanePageInfo* info);
using PaneNoService = std::int32_t (*)();
using PaneDecodeService = std::int32_t (*)(const char* path, PaneDecodeRequest* request);
using PaneEncodeService = std::int32_t (*)(const void* header, const void* bits, std::uint32_t formatId,
                                           const void* params, const char* path,
                                           std::int32_t (*progress)(void*, std::int32_t, std::int32_t), void* data);
using PaneDefaultParamsService = std::int32_t (*)(std::uint32_t formatId, std::int32_t* size, void* buffer);
using PaneParamsDialogService = std::int32_t (*)(void* parent, std::uint32_t formatId, void* params);
using PaneEncoderFormatsService = std::int32_t (*)(std::int32_t* count, const void** formats);
using PaneTextService = std::int32_t (*)(void* host, char** text);
using PaneFieldService = std::int32_t (*)(void* host, const char* path, std::intptr_t unused,
                                          PaneFieldRequest* request);
using PaneThumbnailService = std::int32_t (*)(void* host, const char* path, PaneDecodeRequest* request);
using PaneOpenService = std::int32_t (*)(void* host, const char* paths);
