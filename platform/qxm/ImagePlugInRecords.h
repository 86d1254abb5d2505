#pragma once
// The records that image decoder (IDP_) and image encoder (IEP_) entries exchange with the host,
// byte for byte. Gaps not named are zero when the host builds a record and are not read by it.

#include "platform/qxm/GlobalMemory.h"
#include "platform/qxm/PlugInInterface.h"

#include <cstddef>
#include <cstdint>

struct GUID;
struct BITMAPINFOHEADER;
class MD_MetadataList;
class CRAWRenderParams;
struct HENHMETAFILE__;

extern "C" {
/// Nonzero when at least needed bytes can be read; always writes the bytes available now.
using ImageAvailabilityCallback = std::int32_t (*)(void* context, std::uint32_t needed, std::int32_t* available);
/// Goes on while it answers nonzero.
using PlugInProgressCallback = std::int32_t (*)(void* context, std::int32_t done, std::int32_t total);
}

/// Flags of ImageOpenRecord: the name is a display name, not a file path.
inline constexpr std::uint32_t IMAGE_OPEN_DISPLAY_NAME = 0x1;

template <class Char> struct ImageOpenRecordT {
    std::uint32_t flags;
    std::uint32_t gap4;
    const Char* name;
    const void* data;
    std::int32_t size;
    std::uint32_t gap28;
    ImageAvailabilityCallback callback;
    void* context;
};
using ImageOpenRecord = ImageOpenRecordT<char16_t>;
using ImageOpenRecordA = ImageOpenRecordT<char>;
static_assert(sizeof(ImageOpenRecord) == 48 && offsetof(ImageOpenRecord, name) == 8);
static_assert(offsetof(ImageOpenRecord, data) == 16 && offsetof(ImageOpenRecord, size) == 24);
static_assert(offsetof(ImageOpenRecord, callback) == 32 && offsetof(ImageOpenRecord, context) == 40);
static_assert(sizeof(ImageOpenRecordA) == 48);

/// In: the host accepts and frees the kind list. Out: the list is present.
inline constexpr std::uint32_t IMAGE_INFO_KIND_LIST = 0x40;

struct ImageInfoRecord {
    std::uint32_t flags;
    std::uint32_t formatId;
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerChannel;
    std::int32_t samplesPerPixel;
    std::int32_t pageCount;
    std::int32_t kindCount;
    HGLOBAL kinds; // kindCount 16-byte GUIDs
};
static_assert(sizeof(ImageInfoRecord) == 40 && offsetof(ImageInfoRecord, pageCount) == 24);
static_assert(offsetof(ImageInfoRecord, kindCount) == 28 && offsetof(ImageInfoRecord, kinds) == 32);

inline constexpr std::uint32_t PAGE_INFO_GREYSCALE = 0x2;
inline constexpr std::uint32_t PAGE_INFO_WHOLE_ONLY = 0x10;
inline constexpr std::uint32_t PAGE_INFO_KIND_LIST = 0x800;

struct PageInfoRecord {
    std::uint32_t flags;
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerChannel;
    std::int32_t samplesPerPixel;
    std::uint8_t kept20[44];
    std::int32_t kindCount;
    std::uint32_t gap68;
    HGLOBAL kinds;
};
static_assert(sizeof(PageInfoRecord) == 80 && offsetof(PageInfoRecord, kept20) == 20);
static_assert(offsetof(PageInfoRecord, kindCount) == 64 && offsetof(PageInfoRecord, kinds) == 72);

struct PageDecodeInput {
    std::uint32_t flags;
    std::int32_t pageIndex;
    std::uint8_t gap8[16];
    std::int32_t width;
    std::int32_t height;
    std::int32_t mode;
    std::uint32_t gap36;
    PlugInProgressCallback progress;
    void* progressContext;
    const char16_t* developSettings;
};
static_assert(sizeof(PageDecodeInput) == 64 && offsetof(PageDecodeInput, width) == 24);
static_assert(offsetof(PageDecodeInput, mode) == 32 && offsetof(PageDecodeInput, progress) == 40);
static_assert(offsetof(PageDecodeInput, developSettings) == 56);
/// The request's plug-in option (the document's DECODE_PLUGIN_OPTION). The standard decoder reads
/// it as leave to answer with a thumbnail embedded in the file when it covers the wanted size.
inline constexpr std::uint32_t PAGE_DECODE_INPUT_OPTION = 0x4;
/// The caller develops the picture itself: a RAW decoder answers with the camera's own data (the
/// sensor mosaic with its record) where it can, and as without the flag where it cannot.
inline constexpr std::uint32_t PAGE_DECODE_INPUT_CAMERA_DATA = 0x10;

inline constexpr std::uint32_t PAGE_DECODE_RAW_INFO = 0x1;

struct PageDecodeOutput {
    std::uint32_t flags;
    std::uint32_t gap4;
    HGLOBAL packedDib;        // the host takes ownership
    HENHMETAFILE__* metafile; // the host takes ownership
    std::uint8_t gap24[16];
    const void* rawDecodeInfo; // owned by the plug-in
};
static_assert(sizeof(PageDecodeOutput) == 48 && offsetof(PageDecodeOutput, packedDib) == 8);
static_assert(offsetof(PageDecodeOutput, metafile) == 16 && offsetof(PageDecodeOutput, rawDecodeInfo) == 40);

inline constexpr std::uint32_t STEPWISE_ROWS_TOP_DOWN = 0x1;
inline constexpr std::uint32_t STEPWISE_ROWS_BOTTOM_UP = 0x2;
inline constexpr std::uint32_t STEPWISE_COLUMNS_90 = 0x4;
inline constexpr std::uint32_t STEPWISE_COLUMNS_270 = 0x8;
inline constexpr std::uint32_t STEPWISE_ROWS_CARRY_Y = 0x10;

struct StepwiseStartRecord {
    std::uint32_t flags;
    std::uint8_t gap4[16];
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerPixel;
    std::int32_t colorCount;
    std::uint32_t colorTable[256]; // RGBQUAD entries
};
static_assert(sizeof(StepwiseStartRecord) == 1060 && offsetof(StepwiseStartRecord, width) == 20);
static_assert(offsetof(StepwiseStartRecord, colorCount) == 32 && offsetof(StepwiseStartRecord, colorTable) == 36);

struct DecodeStepRecord {
    std::uint32_t gap0;
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    std::uint32_t gap20;
    const void* data;
    std::int32_t done;
    std::int32_t total;
    std::int32_t done2;
    std::int32_t total2;
};
static_assert(sizeof(DecodeStepRecord) == 48 && offsetof(DecodeStepRecord, left) == 4);
static_assert(offsetof(DecodeStepRecord, data) == 24 && offsetof(DecodeStepRecord, done2) == 40);

/// The host's check of a delivered step: 0, or -2 for a rectangle outside the raster or rows
/// announced without data. An empty rectangle needs no data.
inline int CheckDecodeStep(const DecodeStepRecord& step, std::int32_t rasterWidth, std::int32_t rasterHeight)
{
    const bool empty = step.right <= step.left || step.bottom <= step.top;
    if ((!empty && step.data == nullptr) || step.top < 0 || step.bottom > rasterHeight || step.left < 0 ||
        step.right > rasterWidth || step.right < step.left || step.bottom < step.top)
        return -2;
    return 0;
}

template <class Char> struct ColorProfileRequestT {
    std::uint32_t zero0;
    std::uint32_t gap4;
    const Char* fileName;
    std::uint32_t zero16;
    std::uint32_t gap20;
};
using ColorProfileRequest = ColorProfileRequestT<char16_t>;
using ColorProfileRequestA = ColorProfileRequestT<char>;
static_assert(sizeof(ColorProfileRequest) == 24 && offsetof(ColorProfileRequest, fileName) == 8);

template <class Char> struct EncodeStartRecordT {
    std::uint32_t zero0;
    std::uint32_t formatId;
    const Char* fileName;
};
using EncodeStartRecord = EncodeStartRecordT<char16_t>;
using EncodeStartRecordA = EncodeStartRecordT<char>;
static_assert(sizeof(EncodeStartRecord) == 16 && offsetof(EncodeStartRecord, fileName) == 8);

struct EncodeInformation {
    std::uint32_t value0;
    std::uint32_t value1;
};
static_assert(sizeof(EncodeInformation) == 8);

inline constexpr std::uint32_t ENCODE_IMAGE_HAS_METADATA = 0x8;

template <class Char> struct EncodeImageRecordT {
    std::uint32_t flags;
    std::uint32_t gap4;
    const BITMAPINFOHEADER* header;
    const void* bits;
    std::uint32_t pixelFormat;
    std::uint32_t gap28;
    std::uint64_t zero32;
    std::uint64_t zero40;
    std::uint32_t zero48;
    std::int32_t value52;
    std::uint32_t zero56;
    std::uint32_t gap60;
    const Char* text64;
    std::uint64_t value72;
    const Char* text80;
    MD_MetadataList* metadata;
};
using EncodeImageRecord = EncodeImageRecordT<char16_t>;
using EncodeImageRecordA = EncodeImageRecordT<char>;
static_assert(sizeof(EncodeImageRecord) == 96 && offsetof(EncodeImageRecord, pixelFormat) == 24);
static_assert(offsetof(EncodeImageRecord, value52) == 52 && offsetof(EncodeImageRecord, text64) == 64);
static_assert(offsetof(EncodeImageRecord, value72) == 72 && offsetof(EncodeImageRecord, text80) == 80);
static_assert(offsetof(EncodeImageRecord, metadata) == 88);

struct ProgressPair {
    PlugInProgressCallback callback;
    void* context;
};
static_assert(sizeof(ProgressPair) == 16);

using PlugInHandle = void*;

// Image decoder entries.
extern "C" {
using IDP_OpenImageEntry = std::int32_t (*)(const ImageOpenRecordA* record, PlugInHandle* handle);
using IDP_OpenImageWEntry = std::int32_t (*)(const ImageOpenRecord* record, PlugInHandle* handle);
using IDP_CloseImageEntry = std::int32_t (*)(PlugInHandle handle);
using IDP_GetImageInfoEntry = std::int32_t (*)(PlugInHandle handle, ImageInfoRecord* info);
using IDP_GetPageInfoEntry = std::int32_t (*)(PlugInHandle handle, std::uint32_t page, PageInfoRecord* info);
using IDP_IsAutoRotatedEntry = std::int32_t (*)(PlugInHandle handle);
using IDP_GetRAWRotateInfoEntry = std::int32_t (*)(PlugInHandle handle, void* record, std::intptr_t value);
using IDP_PageDecodeEntry = std::int32_t (*)(PlugInHandle handle, const PageDecodeInput* input,
                                             PageDecodeOutput* output);
using IDP_PageDecodeStartEntry = std::int32_t (*)(PlugInHandle handle, const PageDecodeInput* input,
                                                  StepwiseStartRecord* start);
using IDP_PageDecodeStepEntry = std::int32_t (*)(PlugInHandle handle, DecodeStepRecord* step);
using IDP_PageDecodeStopEntry = std::int32_t (*)(PlugInHandle handle);
using IDP_GetColorProfileEntry = std::int32_t (*)(PlugInHandle handle, const ColorProfileRequestA* request);
using IDP_GetColorProfileWEntry = std::int32_t (*)(PlugInHandle handle, const ColorProfileRequest* request);
using IDP_GetMetadataListEntry = std::int32_t (*)(PlugInHandle handle, std::uint32_t page, std::uint32_t zero32,
                                                  std::uint64_t zero64, MD_MetadataList* list);
using IDP_CreateViewEntry = std::int32_t (*)(void* request);
using IDP_PreTranslateMessageEntry = std::int32_t (*)(HWND__* view, tagMSG* message);
using IDP_GetSupportedMetadataEntry = std::int32_t (*)(std::uint32_t formatId, std::int32_t* count, const GUID** kinds);
}

// Image encoder entries.
extern "C" {
using IEP_GetDefaultEncodeParamsEntry = std::int32_t (*)(std::uint32_t formatId, std::int32_t* size, void* buffer);
using IEP_ShowEncodeParamsDialogEntry = std::int32_t (*)(std::uint32_t formatId, HWND__* parent, void* params);
using IEP_GetValidPixelFormatsEntry = std::int32_t (*)(std::uint32_t formatId, const void* params, std::int32_t* count,
                                                       std::uint32_t* formats);
using IEP_ImageEncodeWEntry = std::int32_t (*)(const EncodeStartRecord* start, const void* params,
                                               const EncodeInformation* info, const EncodeImageRecord* image,
                                               const ProgressPair* progress);
using IEP_ImageEncodeEntry = std::int32_t (*)(const EncodeStartRecordA* start, const void* params,
                                              const EncodeInformation* info, const EncodeImageRecordA* image,
                                              const ProgressPair* progress);
using IEP_ImageEncodeStartWEntry = std::int32_t (*)(std::int32_t one, const EncodeStartRecord* start,
                                                    const EncodeInformation* info, PlugInHandle* job);
using IEP_ImageEncodeStartEntry = std::int32_t (*)(std::int32_t one, const EncodeStartRecordA* start,
                                                   const EncodeInformation* info, PlugInHandle* job);
using IEP_ImageEncodePageWEntry = std::int32_t (*)(PlugInHandle job, std::int32_t page, const void* params,
                                                   const EncodeImageRecord* image, const ProgressPair* progress);
using IEP_ImageEncodePageEntry = std::int32_t (*)(PlugInHandle job, std::int32_t page, const void* params,
                                                  const EncodeImageRecordA* image, const ProgressPair* progress);
using IEP_ImageEncodeFinishEntry = std::int32_t (*)(PlugInHandle job, const ProgressPair* progress);
/// IEP_SetMetadataListW's flags. With SET_METADATA_TO_HOST_FILE the path holds two texts one after
/// the other, each ending in its NUL: the file whose metadata changes, then an empty file the host
/// made beside it. The plug-in writes the changed file into the second one and leaves it there
/// unflushed (the host flushes it and puts it in the first one's place), or leaves it empty when
/// nothing changes; the first file stays as it is. A plug-in that does not know the flag reads the
/// first text alone and writes the file itself, and the second stays empty. 0: the plug-in writes
/// the file in place itself.
inline constexpr std::uint32_t SET_METADATA_TO_HOST_FILE = 0x1;

using IEP_SetMetadataListWEntry = std::int32_t (*)(const char16_t* path, std::uint32_t flags, MD_MetadataList* list,
                                                   const ProgressPair* progress);
/// IEP_SetMetadataListOpened's record: the file and the empty file the host made beside it, both as
/// the host already holds them open, so that neither is opened again by name. The plug-in reads
/// the file through `source` (by position from its start: the descriptor's offset is left alone)
/// and writes the changed file into `hostFile`, or leaves that empty when nothing changes, as with
/// SET_METADATA_TO_HOST_FILE. It closes neither. The fields after `hostFile` came later: a record
/// whose `size` does not reach them has none of them (read them as 0).
struct SetMetadataOpenedRecord {
    std::uint32_t size; // sizeof the record, so that it may grow
    std::int32_t source;
    std::int32_t hostFile;
    std::uint32_t hostFlags = 0; // SET_METADATA_OPENED_*
    std::int64_t sourceSize = 0; // with SET_METADATA_OPENED_SOURCE_SIZE
    const void* sourceBytes = nullptr; // with SET_METADATA_OPENED_SOURCE_BYTES
};
static_assert(sizeof(SetMetadataOpenedRecord) == 32 && offsetof(SetMetadataOpenedRecord, sourceBytes) == 24);
/// The size of the record's first form, without `hostFlags` and `sourceSize`.
inline constexpr std::uint32_t SET_METADATA_OPENED_FIRST_SIZE = 12;
/// The size of its second form, without `sourceBytes`.
inline constexpr std::uint32_t SET_METADATA_OPENED_SECOND_SIZE = 24;
/// `hostFile` is the empty regular file the host has just made, and the host gives it the source's
/// owner and mode once the plug-in returns: the plug-in neither looks at it nor changes them.
inline constexpr std::uint32_t SET_METADATA_OPENED_NEW_HOST_FILE = 0x1;
/// `source` is a regular file of `sourceSize` bytes, as the host found it through the descriptor.
inline constexpr std::uint32_t SET_METADATA_OPENED_SOURCE_SIZE = 0x2;
/// With SET_METADATA_OPENED_SOURCE_SIZE: `sourceBytes` holds the whole of `source`, its
/// `sourceSize` bytes as the host read them through the descriptor, and the host has checked that
/// the file has not changed since. The plug-in rewrites them instead of reading the file again;
/// they stay valid until it returns.
inline constexpr std::uint32_t SET_METADATA_OPENED_SOURCE_BYTES = 0x4;
using IEP_SetMetadataListOpenedEntry = std::int32_t (*)(const SetMetadataOpenedRecord* record, MD_MetadataList* list,
                                                        const ProgressPair* progress);
using IEP_SetMetadataListEntry = std::int32_t (*)(const char* path, std::uint32_t flags, MD_MetadataList* list,
                                                  const ProgressPair* progress);
using IEP_GetSupportedMetadataEntry = std::int32_t (*)(std::uint32_t formatId, std::int32_t* count, const GUID** kinds);
using IEP_SetEncodingInfoEntry = std::int32_t (*)(const CRAWRenderParams* params);
}

// Archive, command, pane and camera entries: their records belong to the windows that call them;
// the host passes pointer-sized and 32-bit values through.
extern "C" {
using PlugInCall1 = std::int32_t (*)(std::intptr_t a);
using PlugInCall2 = std::int32_t (*)(std::intptr_t a, std::intptr_t b);
using PlugInCall3 = std::int32_t (*)(std::intptr_t a, std::intptr_t b, std::intptr_t c);
using PlugInCall4 = std::int32_t (*)(std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d);
using PlugInCallPIP = std::int32_t (*)(std::intptr_t a, std::int32_t b, std::intptr_t c);
using PlugInCallPI = std::int32_t (*)(std::intptr_t a, std::int32_t b);
using PlugInCallPIIP = std::int32_t (*)(std::intptr_t a, std::int32_t b, std::int32_t c, std::intptr_t d);
using PlugInCallIPP = std::int32_t (*)(std::int32_t a, std::intptr_t b, std::intptr_t c);
using PlugInCallIPPP = std::int32_t (*)(std::int32_t a, std::intptr_t* b, std::intptr_t c);
}
