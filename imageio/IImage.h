#pragma once
// The interface through which component libraries work with an image, and the record of one
// page of the document behind it: its page information, its decoded buffers, palette or
// metafile, and its metadata.

#include "imageio/GdiPalette.h"
#include "imaging/CDIBPtr.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

class CMetadataList;
class Image;
struct ImageDecodeRequest;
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
        /// How long an animation shows the page, in milliseconds; 0 when the file gives none.
        std::int32_t frameDelay = 0;
        CMetadataList* metadataList = nullptr;
        // The reconciled tables, built on first use and owned by the page.
        ExifMetadata* exifTable = nullptr;
        IptcMetadata* iptcTable = nullptr;
        ZelMetadata* zelTable = nullptr;
        MediaMetadata* mediaTable = nullptr;
        /// Set once the reconciled tables are built: a kind the page lacks stays null, unasked.
        bool tablesBuilt = false;
        PageInfoRecord pageInfo{};
        CDIBPtr highDepth;
        CDIBPtr display;
    };

    // Components call these by slot, so their order is part of the interface. A negative page
    // index means the current page. Without a document every operation answers 0, false, null or
    // an empty buffer.
    /// Slot 0: deletes the wrapper and its document, whatever other pointers a component kept.
    virtual void Release() = 0;
    virtual bool IsHighBitDepth(int page) = 0;
    virtual bool GetInfoFlag1() = 0;
    virtual bool GetPageResultFlag2(int page) = 0;
    virtual bool GetPageResultFlag4(int page) = 0;
    virtual bool IsPageOrientationApplied(int page) = 0;
    virtual bool IsPageAutoRotated(int page) = 0;
    virtual bool MakePageDisplayDIB(int page) = 0;
    virtual bool HasPageText() = 0;
    virtual bool HasExif() = 0;
    virtual bool HasIptc() = 0;
    virtual bool HasMediaInformation() = 0;
    virtual bool HasSupportedMetadataGUID() = 0;
    virtual bool HasColorProfile() = 0;
    virtual bool HasImageMetadataKind(GUID kind) = 0;
    virtual bool HasPageMetadataKind(GUID kind) = 0;
    virtual bool HasRawInformation() = 0;
    virtual bool HasSource() = 0;
    virtual bool AreAllPagesRead() = 0;
    virtual bool GetInfoFlag0() = 0;
    virtual std::int32_t GetOpenMarker() = 0;
    virtual bool SupportsStepwiseDecode() = 0;
    virtual bool IsPageDecoded(int page) = 0;
    virtual bool IsPageDecodedFullSize(int page) = 0;
    virtual const char16_t* GetSourceName() = 0;
    virtual void GetFormatName(std::u16string& text) = 0;
    virtual std::uint32_t GetFormatCode() = 0;
    virtual void GetColorDepthText(HINSTANCE module, std::u16string& text) = 0;
    virtual int GetBitsPerPixel(int page) = 0;
    virtual int GetNativeWidth(int page) = 0;
    virtual int GetNativeHeight(int page) = 0;
    virtual bool IsPageGreyscale(int page) = 0;
    virtual int GetWidth(int page) = 0;
    virtual int GetHeight(int page) = 0;
    virtual int GetPageBitCount(int page) = 0;
    virtual HENHMETAFILE GetPageMetafile(int page) = 0;
    virtual HPALETTE GetPagePalette(int page) = 0;
    virtual double GetScaleFactor(int page) = 0;
    virtual double GetScaleX(int page) = 0;
    virtual double GetScaleY(int page) = 0;
    virtual std::uint32_t GetInfoFlags() = 0;
    virtual std::uint32_t GetPageInfoFlags(int page) = 0;
    virtual CDIBPtr GetPageAltDIB(int page) = 0;
    virtual bool SaveAudioToFile(const char16_t* path) = 0;
    virtual bool SaveColorProfile(const char16_t* path) = 0;
    virtual const char16_t* GetDevelopSettings() = 0;
    virtual const char16_t* GetRawText() = 0;
    virtual bool GetRawMultipliers(float* out) = 0;
    virtual int GetPageRotation() = 0;
    virtual int GetCurrentPage() = 0;
    virtual int GetPageCount() = 0;
    /// Slot 51: the document becomes the buffer (a copy of the handle); size is the native size to report.
    virtual bool SetFromDIB(CDIBPtr dib, SIZE size) = 0;
    virtual void SetSourceName(const char16_t* name) = 0;
    virtual HENHMETAFILE DetachPageMetafile(int page) = 0;
    virtual HPALETTE DetachPagePalette(int page) = 0;
    virtual bool DecodeStart(const ImageDecodeRequest& request) = 0;
    virtual bool DecodeStep(int steps, int* count, RECT* rectangles) = 0;
    virtual int DecodeStop(bool partial) = 0;
    virtual int GetDecodeProgress() = 0;
    virtual bool IsDecoding() = 0;
    virtual bool IsDecodeComplete() = 0;
    virtual std::uint32_t GetDecodeTime() = 0;
    /// Slot 62: copies the valid rectangle into the caller's and returns it (untouched without a document).
    virtual RECT* GetValidRect(RECT* rect) = 0;
    virtual bool RotatePageDIB(int angle) = 0;
    virtual int ReadAllPageInfo() = 0;
    virtual int SetCurrentPage(int page) = 0;
    virtual bool CanOpen() = 0;
    virtual bool Decode(const ImageDecodeRequest& request) = 0;
    virtual void ReleasePages(bool reset) = 0;
    virtual void FreeCurrentPage() = 0;
    virtual void SetDevelopSettings(const char16_t* text, std::int32_t length) = 0;
    virtual bool ApplyStainedGlass() = 0;
    virtual Image* GetImage() = 0;
    virtual CDIBPtr GetPageDIB(int page) = 0;
    /// Slot 74: the current page's display buffer written as a JPEG file; true on success.
    virtual bool SaveAsJpeg(const char16_t* path) = 0;
    /// Slot 75: destroys the document and frees the object in the module that made it.
    virtual void Destroy() = 0;

protected:
    ~IImage() = default;
};
