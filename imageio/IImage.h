#pragma once
// The image behind the document and the component interface, and the record of one page: its
// page information, its decoded buffers, palette or metafile, and its metadata.

#include "imageio/GdiPalette.h"
#include "imaging/CDIBPtr.h"
#include "qxm/common/ImagePlugInRecords.h"

#include <cstdint>

class CMetadataList;
class ExifMetadata;
class IptcMetadata;
class ZelMetadata;
class MediaMetadata;

// Page flags.
inline constexpr std::uint32_t PAGE_DECODED = 0x1;
inline constexpr std::uint32_t PAGE_OWNS_METAFILE = 0x2;
inline constexpr std::uint32_t PAGE_OWNS_PALETTE = 0x4;
inline constexpr std::uint32_t PAGE_WHOLE_AT_ANY_SIZE = 0x10;
inline constexpr std::uint32_t PAGE_GREYSCALE = 0x20;
inline constexpr std::uint32_t PAGE_RESULT_FLAG2 = 0x40;
inline constexpr std::uint32_t PAGE_RESULT_FLAG4 = 0x80;
inline constexpr std::uint32_t PAGE_ORIENTATION_APPLIED = 0x100;

class IImage {
public:
    struct Page {
        Page() = default;
        explicit Page(const PageInfoRecord& information) : pageInfo(information) {}
        Page(const Page&) = delete;
        Page& operator=(const Page&) = delete;
        ~Page();

        std::int32_t decodedWidth = 0;
        std::int32_t decodedHeight = 0;
        std::int32_t decodedBitCount = 24;
        HPALETTE palette = nullptr;
        HENHMETAFILE metafile = nullptr;
        std::uint32_t flags = 0;
        std::int32_t autoRotated = 0;
        std::int32_t rotation = 0;
        CMetadataList* metadataList = nullptr;
        // The reconciled tables, built on first use and owned by the page.
        ExifMetadata* exifTable = nullptr;
        IptcMetadata* iptcTable = nullptr;
        ZelMetadata* zelTable = nullptr;
        MediaMetadata* mediaTable = nullptr;
        PageInfoRecord pageInfo{};
        CDIBPtr highDepth;
        CDIBPtr display;
    };

    virtual ~IImage() = default;
};
