#pragma once
// Running a command of a command-extension plug-in: the entries become plain local paths in 8-bit
// text, the plug-in gets one call record with its items and the host's call-backs, and its error
// code is reported. The call-backs answer only while a call runs.

#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"
#include "tools/fileops/ItemSelection.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CCmdExtInfo;
class CX_PlugIn;
class IBrowser;
class IEntryDataManager;
class QWidget;

namespace orquil::fileops {

/// One item of a call (32 bytes).
struct CXItem {
    std::uint32_t attributes = 0;
    std::uint32_t reserved4 = 0;
    /// The local path in 8-bit text; null when it could not be converted.
    const char* path = nullptr;
    /// Above 1 for images.
    std::int32_t mediaKind = 0;
    std::int32_t reserved20 = 0;
    std::uint64_t reserved24 = 0;
};
static_assert(sizeof(CXItem) == 32 && offsetof(CXItem, path) == 8 && offsetof(CXItem, mediaKind) == 16);

inline constexpr std::uint32_t kItemFile = 0x04;
inline constexpr std::uint32_t kItemImage = 0x08;
inline constexpr std::uint32_t kItemFolder = 0x10;
inline constexpr std::uint32_t kItemRoot = 0x20;
inline constexpr std::uint32_t kItemReadOnly = 0x40;

/// What the property call-backs pass (32 bytes).
struct CXPropertyRequest {
    std::uint64_t reserved0 = 0;
    const char* name = nullptr;
    /// The value; one the host returns is allocated with malloc and freed by the plug-in.
    void* value = nullptr;
    std::int32_t size = 0;
    /// 1 one UTF-8 text with its zero, 2 UTF-8 texts each with its zero and one more, 3 8 bytes of date.
    std::int32_t type = 0;
};
static_assert(sizeof(CXPropertyRequest) == 32 && offsetof(CXPropertyRequest, name) == 8);
static_assert(offsetof(CXPropertyRequest, value) == 16 && offsetof(CXPropertyRequest, size) == 24);
static_assert(offsetof(CXPropertyRequest, type) == 28);

struct CXImageInfo {
    std::int32_t reserved;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t format;
    std::int32_t bitsPerPixel;
    std::int32_t bitsPerChannel;
    std::int32_t pages;
};
static_assert(sizeof(CXImageInfo) == 28);

struct CXPageInfo {
    std::int32_t reserved;
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerPixel;
    std::int32_t bitsPerChannel;
};
static_assert(sizeof(CXPageInfo) == 20);

struct CXImageRequest {
    std::uint32_t flags;
    std::int32_t page;
    std::int32_t maxWidth;
    std::int32_t maxHeight;
    HGLOBAL result;
    void* progress;
    void* progressContext;
};
static_assert(sizeof(CXImageRequest) == 40 && offsetof(CXImageRequest, result) == 16);

/// The call-backs, in record order.
using CXGetItemImageInfo = std::int32_t (*)(const CXItem*, CXImageInfo*);
using CXGetItemPageInfo = std::int32_t (*)(const CXItem*, std::int32_t, CXPageInfo*);
using CXGetItemImage = std::int32_t (*)(const CXItem*, CXImageRequest*);
using CXGetItemProperty = std::int32_t (*)(const CXItem*, std::intptr_t, CXPropertyRequest*);
using CXGetFileImageInfo = std::int32_t (*)(const char*, CXImageInfo*);
using CXGetFilePageInfo = std::int32_t (*)(const char*, std::int32_t, CXPageInfo*);
using CXGetFileImage = std::int32_t (*)(const char*, CXImageRequest*);
using CXSaveBitmapToFile = std::int32_t (*)(const void*, const void*, std::uint32_t, const void*, const char*, void*,
                                            void*);
using CXGetDefaultEncodeParams = std::int32_t (*)(std::uint32_t, std::intptr_t, std::intptr_t);
using CXShowEncodeParamsDialog = std::int32_t (*)(std::intptr_t, std::uint32_t, std::intptr_t);
using CXEnumEncoderFormats = std::int32_t (*)(std::int32_t*, const void**);
using CXFileProperty = std::int32_t (*)(const char*, std::intptr_t, CXPropertyRequest*);
using CXSelectItems = std::int32_t (*)(CXSelectRequest*);
using CXGetComponentManager = std::int32_t (*)(void**, std::intptr_t, std::intptr_t, std::intptr_t);
using CXGetHostBrowser = std::int32_t (*)(void**);
using CXGetFolderName = std::int32_t (*)(char*, std::int32_t);
using CXMakeJpegCopy = std::int32_t (*)(const char*, std::int32_t, std::int32_t, const void*, char*, void*, void*);

/// The record of CXP_InvokeCommand (232 bytes).
struct CXInvokeRecord {
    std::uint32_t marker = 0x1FFF;
    std::int32_t commandIndex = 0;
    std::int32_t itemCount = 0;
    std::uint32_t reserved12 = 0;
    const CXItem* items = nullptr;
    HWND parent = nullptr;
    CXGetItemImageInfo GetItemImageInfo = nullptr;
    CXGetItemPageInfo GetItemPageInfo = nullptr;
    CXGetItemImage GetItemThumbnail = nullptr;
    CXGetItemImage GetItemImage = nullptr;
    CXGetItemProperty GetItemProperty = nullptr;
    CXGetFileImageInfo GetFileImageInfo = nullptr;
    CXGetFilePageInfo GetFilePageInfo = nullptr;
    CXGetFileImage GetFileThumbnail = nullptr;
    CXGetFileImage GetFileImage = nullptr;
    CXSaveBitmapToFile SaveBitmapToFile = nullptr;
    CXGetDefaultEncodeParams GetDefaultEncodeParams = nullptr;
    CXShowEncodeParamsDialog ShowEncodeParamsDialog = nullptr;
    CXEnumEncoderFormats EnumEncoderFormats = nullptr;
    CXFileProperty GetFileProperty = nullptr;
    CXSelectItems SelectItems = nullptr;
    CXFileProperty SetFileProperty = nullptr;
    CXGetComponentManager GetComponentManager = nullptr;
    CXGetHostBrowser GetHostBrowser = nullptr;
    CXGetFolderName GetOriginalsFolderName = nullptr;
    CXGetFolderName GetDevelopedFolderName = nullptr;
    CXMakeJpegCopy MakeJpegCopy = nullptr;
    std::uint8_t reserved[32] = {};
};
static_assert(sizeof(CXInvokeRecord) == 232);
static_assert(offsetof(CXInvokeRecord, items) == 16 && offsetof(CXInvokeRecord, parent) == 24);
static_assert(offsetof(CXInvokeRecord, GetItemImageInfo) == 32 && offsetof(CXInvokeRecord, GetFileImage) == 96);
static_assert(offsetof(CXInvokeRecord, GetFileProperty) == 136 && offsetof(CXInvokeRecord, SelectItems) == 144);
static_assert(offsetof(CXInvokeRecord, MakeJpegCopy) == 192 && offsetof(CXInvokeRecord, reserved) == 200);

/// The call-back codes.
inline constexpr std::int32_t kCxNoEntry = -1;
inline constexpr std::int32_t kCxBadArgument = -3;
inline constexpr std::int32_t kCxCancelled = -6;
inline constexpr std::int32_t kCxCannotOpen = -7;
inline constexpr std::int32_t kCxNoPage = -8;
inline constexpr std::int32_t kCxNoMemory = -9;
inline constexpr std::int32_t kCxDecodeFailed = -10;
/// No memory for a thumbnail result.
inline constexpr std::int32_t kCxNoThumbnailMemory = -12;
inline constexpr std::int32_t kCxNotAvailable = -13;
inline constexpr std::int32_t kCxCannotWrite = -14;
/// The plug-in is not usable: no message.
inline constexpr std::int32_t kCxPlugInUnusable = -11;

/// What a call uses of the program; the application fills it from the invoking frame.
struct CmdExtHost {
    IBrowser* frame = nullptr;
    IEntryDataManager* data = nullptr;
    /// The item picker over the request (1 OK, 2 cancelled, other failed).
    std::function<int(CXSelectRequest&)> selectItems;
    /// Shows the path that cannot be handed over (the name error).
    std::function<void(HWND owner, const std::u16string& path)> showPathError;
    /// Entries whose catalogue information a plug-in changed.
    std::function<void(const CDirRefTable&)> entriesChanged;
    /// Shows the item being prepared (index of count); false when the user cancelled. Called once
    /// more with an index equal to the count when the items are ready, to hide the progress.
    std::function<bool(const std::u16string& path, int index, int count)> progress;
    /// Writes a JPEG of the file at that size with the plug-in's encoder settings (null for the
    /// encoder's own); its path, empty when none was made. Unset: the upload packager's copy.
    std::function<std::string(const std::u16string& path, int width, int height, const void* encodeParams)> makeJpeg;
};

/// The first path of the entries (folders looked into) that cannot cross as 8-bit text; empty when
/// every one can.
std::u16string CheckAnsiPaths(const CDirRefTable& entries);

/// Runs the command on the entries: true when the plug-in says it changed files.
bool InvokeCommandExtension(CX_PlugIn& plugIn, int commandIndex, bool followShortcuts, HWND parent,
                            const CDirRefTable& entries, const CmdExtHost& host);
/// The listed command of a frame's list.
bool InvokeCommandExtension(const CCmdExtInfo& command, HWND parent, const CDirRefTable& entries,
                            const CmdExtHost& host);

/// The call record as a call fills it (tests read it back).
CXInvokeRecord MakeInvokeRecord(int commandIndex, const CXItem* items, int count, HWND parent);
/// Sets the host the call-backs answer for; null ends their answers (they then give -1).
void SetCurrentCmdExtHost(const CmdExtHost* host);

} // namespace orquil::fileops
