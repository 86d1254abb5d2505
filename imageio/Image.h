#pragma once
// The program's document for one image: an ImageSource bound to the decoder plug-in that accepts
// it, the image's information, and a table of pages with their decoded buffers, palettes and
// metadata. The plug-in handle is held open only while a query or a decode needs it; what was
// read is cached, so repeated queries cost nothing.
//
// Results: 0 success, -2 wrong state, -6 no decoder takes the source, -9 no such page, -16 the
// decoder has no colour-profile entry, -200 the source cannot be opened; plug-in and page-decoder
// codes pass through. The last one is kept (GetLastResult). A negative page index means the
// current page.

#include "core/Table.h"
#include "imageio/IImage.h"
#include "imageio/ImageSource.h"
#include "imageio/RAWRenderSettings.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include "platform/base/WinTypes.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class ID_PlugIn;
class PageDecoder;
struct PageDecodeParams;
class CMetadataList;
class MD_MetadataList;
struct ImageResolutionRecord;

inline constexpr int IMAGE_OK = 0;
inline constexpr int IMAGE_WRONG_STATE = -2;
inline constexpr int IMAGE_NO_DECODER = -6;
inline constexpr int IMAGE_NO_SUCH_PAGE = -9;
inline constexpr int IMAGE_NO_PROFILE_ENTRY = -16;
inline constexpr int IMAGE_SOURCE_NOT_OPEN = -200;

/// What a caller wants of a decode.
struct ImageDecodeRequest {
    std::int32_t width = 0; ///< 0: the native size of that side
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 24;
    std::int32_t paletteMode = 0;
    double gamma = 1.0;
    std::int32_t topDown = 0;
    std::int32_t alternativeScaling = 0;
    std::int32_t grey = 0;
    std::int32_t allPages = 0;
    std::int32_t rasteriseVectorPages = 0;
    std::int32_t pluginOption = 0;
    std::int32_t pixelBudget = 0;
    std::int32_t oversampleVectorPages = 0;
    std::int32_t mode = 0;
    std::int32_t noRefit = 0;
    PlugInProgressCallback progress = nullptr;
    void* progressContext = nullptr;
    std::int32_t keepDecodedBuffer = 0;
    std::int32_t rawResult = 0;
    std::int32_t pluginOption2 = 0;
    std::int32_t keepRawSize = 0;
};

/// A whole page at its own size as the savers take it: vector pages rasterised, no refit; with
/// keepDecodedBuffer the page stays at the depth the decoder delivered.
ImageDecodeRequest WholePageRequest(PlugInProgressCallback progress = nullptr, void* progressContext = nullptr,
                                    bool keepDecodedBuffer = false);

class Image {
public:
    using Page = IImage::Page;

    Image();
    /// An owned file source over the whole file; openMarker comes back from GetOpenMarker.
    Image(const char16_t* path, std::int32_t openMarker);
    /// An owned file source over a window of the file (a size of 0: to its end).
    Image(const char16_t* path, std::uint64_t offset, std::uint64_t size);
    /// An owned source over a data resource of the language bundle.
    Image(const char16_t* name, HINSTANCE module, UINT resourceId);
    /// An owned source over a caller's buffer, which is not copied and must outlive the image.
    Image(const char16_t* name, const void* data, std::uint64_t size);
    /// A source made by another subsystem, deleted with the image when ownsSource is set.
    Image(ImageSource* source, bool ownsSource);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Opening, pages and information.
    int Open();
    int Close();
    bool CanOpen();
    /// Whether a decoder holds the source open (from Open until Close).
    bool IsOpen() const { return m_handle != nullptr; }
    int ReadPageInfo(int page);
    int ReadAllPageInfo();
    int SetCurrentPage(int page);
    int GetCurrentPage() const { return m_currentPage; }
    int GetPageCount();
    Page* GetPage(int page);
    void ReleasePages(bool reset);
    void FreePage(int page);
    /// Makes the buffer a one-page document; size (when given) is the native size to report.
    bool SetFromDIB(const CDIBPtr& dib, const SIZE* size = nullptr);

    std::uint32_t GetFormatCode();
    void GetFormatName(std::u16string& text);
    /// The current page's colour depth in words (up to 80 characters).
    void GetColorDepthText(HINSTANCE module, std::u16string& text);
    int GetBitsPerPixel(int page = -1);
    int GetNativeWidth(int page = -1);
    int GetNativeHeight(int page = -1);
    int GetWidth(int page = -1);
    int GetHeight(int page = -1);
    bool IsPageGreyscale(int page = -1);
    bool IsHighBitDepth(int page = -1);
    int GetPageBitCount(int page = -1);
    HENHMETAFILE GetPageMetafile(int page = -1);
    HPALETTE GetPagePalette(int page = -1);
    HENHMETAFILE DetachPageMetafile(int page = -1);
    HPALETTE DetachPagePalette(int page = -1);
    std::uint32_t GetInfoFlags();
    bool GetInfoFlag0() { return (GetInfoFlags() & 0x1) != 0; }
    bool GetInfoFlag1() { return (GetInfoFlags() & 0x2) != 0; }
    std::uint32_t GetPageInfoFlags(int page = -1);
    bool GetPageResultFlag2(int page = -1);
    bool GetPageResultFlag4(int page = -1);
    bool IsPageOrientationApplied(int page = -1);
    bool IsPageAutoRotated(int page = -1);
    bool IsSourceLittleEndian() const { return m_sourceLittleEndian != 0; }
    bool HasSameSource(Image& other);
    bool SourceNameLess(Image& other);
    std::int32_t GetOpenMarker() const { return m_openMarker; }
    std::int32_t GetUserValue() const { return m_userValue; }
    void SetUserValue(std::int32_t value) { m_userValue = value; }
    bool IsRawImage();
    bool SupportsStepwiseDecode();
    const ImageOpenRecord& GetOpenRecord() const { return m_openRecord; }
    int GetErrorText(HINSTANCE module, std::u16string& text, std::size_t size);
    RAWRenderSettings& GetRawRenderSettings() { return m_rawRenderSettings; }
    std::int32_t GetDecodeMode() const { return m_decodeMode; }
    double GetScaleX(int page = -1);
    double GetScaleY(int page = -1);
    double GetScaleFactor(int page = -1);
    CDIBPtr GetPageDIB(int page = -1);
    CDIBPtr GetPageAltDIB(int page = -1);
    CDIBPtr GetPageBestDIB(int page = -1);
    bool IsPageDecoded(int page = -1);
    bool IsPageDecodedFullSize(int page = -1);
    int GetPageRotation();
    bool MakePageDisplayDIB(int page = -1);
    bool RotatePageDIB(int angle);
    std::int32_t GetLastResult() const { return m_lastResult; }
    ID_PlugIn* GetDecoder() const { return m_decoder; }
    ImageSource* GetSource() const { return m_source; }
    bool AreAllPagesRead() const { return m_allPagesRead != 0; }

    // Develop settings and RAW results.
    void SetDevelopSettings(const char16_t* text, std::int32_t length);
    const char16_t* GetDevelopSettings() const
    {
        return m_developSettings.empty() ? nullptr : m_developSettings.c_str();
    }
    bool HasDevelopedSize() const { return (m_developedWidth != 0 || m_developedHeight != 0) && m_useDevelopedSize; }
    bool HasDevelopSize() const { return m_developedWidth != 0 || m_developedHeight != 0; }
    void SetUseDevelopedSize(bool on) { m_useDevelopedSize = on ? 1 : 0; }
    const char16_t* GetRawText() const { return m_rawText.empty() ? nullptr : m_rawText.c_str(); }
    bool HasRawInformation() const { return m_rawInformation != 0; }
    bool GetRawMultipliers(float* out) const;
    bool GetRawRotateInfo(void* out, std::intptr_t argument);
    /// The decoder's orientation answer (angle 0, 90, 180 or 270 and its companion value); false
    /// when the decoder does not answer, which is not the same as an upright picture.
    bool QueryOrientation(int* angle, int* value);
    /// Documents opened from the originals folder are marked 1.
    void SetKeptOriginalFlag(std::int32_t flag) { m_keptOriginal = flag; }
    std::int32_t GetKeptOriginalFlag() const { return m_keptOriginal; }
    void SetOutputProfile(const char16_t* text, bool fromDevelop);
    const char16_t* GetOutputProfilePath();

    // Decoding.
    bool Decode(const ImageDecodeRequest& request);
    bool DecodeStart(const ImageDecodeRequest& request);
    bool DecodeStep(int steps, int* count = nullptr, RECT* rectangles = nullptr);
    int DecodeStop(bool partial);
    bool StartProgressiveDecode();
    bool IsDecoding() const { return m_pageDecoder != nullptr; }
    int GetDecodeProgress();
    bool IsDecodeComplete();
    /// Milliseconds of the last decode; 0 while one runs.
    std::uint32_t GetDecodeTime() const { return m_pageDecoder ? 0 : m_decodeTime; }
    void GetValidRect(RECT* rect);

    // Page metadata.
    /// The page's list (one more reference) or, with kinds, a new list of those kinds; null when
    /// the page does not exist. The caller releases the result.
    CMetadataList* GetPageMetadataList(int page, int count = 0, const GUID* kinds = nullptr);
    const char16_t* GetPageText(int page = -1);
    const char16_t* GetPageText2(int page = -1);
    const ImageResolutionRecord* GetPageResolution(int page = -1);
    void ReleasePageMetadataList(int page = -1);
    /// The page's EXIF, IPTC, program-field and media tables: built once (EXIF, IPTC and XMP
    /// reconciled) and owned by the page; null when the page cannot be read.
    ExifMetadata* GetPageExifMetadata(int page = -1);
    IptcMetadata* GetPageIptcMetadata(int page = -1);
    ZelMetadata* GetPageZelMetadata(int page = -1);
    MediaMetadata* GetPageMediaMetadata(int page = -1);
    /// A new copy of the page's EXIF table for the caller, or null.
    ExifMetadata* CopyPageExifMetadata(int page = -1);
    /// Builds the page's EXIF, IPTC and program-field tables from the list; tables the page
    /// already holds are kept.
    void BuildPageMetadataTables(int page, MD_MetadataList* list);
    bool HasImageMetadataKind(const GUID& kind);
    bool HasPageMetadataKind(const GUID& kind);
    bool HasPageText();
    bool HasExif();
    bool HasIptc();
    bool HasMediaInformation();
    bool HasSupportedMetadataGUID();
    bool HasColorProfile();
    /// The develop settings name an existing profile, or the current page's decoder can carry one.
    bool SupportsColorProfile();
    bool SaveColorProfile(const char16_t* path);
    bool SaveAudioToFile(const char16_t* path);

private:
    void Init();
    /// Runs one open and close when the document was never opened.
    void OpenLazily();
    int PageIndex(int page) const { return page < 0 ? m_currentPage : page; }
    Page* PageAt(int page) { return m_pages.GetAt(PageIndex(page)); }
    Page* LazyPage(int page);
    template <class Table> Table* PageTable(int page, Table* IImage::Page::*slot);
    void FreeImageKinds();
    bool HasKind(const GUID& kind);
    std::pair<int, int> WantedPages() const;
    /// The picture's own size, also once the document reports its developed size.
    SIZE NativePageSize(const Page& page) const;
    /// The page's develop settings will crop or turn it: its developed size is not its source's.
    bool DevelopChangesShape(const ImageDecodeRequest& request, const Page& page) const;
    SIZE WantedSize(const ImageDecodeRequest& request, const Page& page) const;
    void FillDecodeParams(PageDecodeParams& params, const ImageDecodeRequest& request, int page, SIZE wanted,
                          bool whole);
    void TakeRawResults(const PageDecodeParams& params, bool copyRenderSettings);
    void TakeDecodedPage(Page& page, SIZE wanted, bool develop);
    /// Applies the develop settings to a decoded page.
    void DevelopDecodedPage(Page& page);
    static void RecordDecodedSize(Page& page, SIZE wanted);
    void TakeOverPalette(Page& page);
    std::uint32_t MillisecondsSinceStart() const;
    int StartProgressiveDecodeCode();
    /// Closes the handle set aside and the source kept open with it.
    void CloseParked();
    const char16_t* PageTextOfKind(int page, const GUID& kind, std::u16string& store);

    std::int32_t m_sourceLittleEndian = 1;
    ImageSource* m_source = nullptr;
    std::int32_t m_ownsSource = 1;
    std::recursive_mutex m_lock;
    ID_PlugIn* m_decoder = nullptr;
    PlugInHandle m_handle = nullptr;
    /// Between two uses of a document of several pages, its decoder's handle is set aside with
    /// the plug-in and its source kept open, so the next page goes on from the last one.
    bool m_parked = false;
    ImageInfoRecord m_info{};
    ImageOpenRecord m_openRecord{};
    std::unique_ptr<PageDecoder> m_pageDecoder;
    std::int32_t m_allPagesRead = 0;
    std::unique_ptr<ImageDecodeRequest> m_decodeRequest;
    std::uint32_t m_decodeTime = 0;
    std::chrono::steady_clock::time_point m_decodeStart;
    bool m_decodeStarted = false;
    std::int32_t m_lastResult = 0;
    std::int32_t m_currentPage = 0;
    Table<Page> m_pages;
    std::int32_t m_openMarker = 0;
    std::int32_t m_userValue = 0;
    std::u16string m_developSettings;
    std::u16string m_rawText;
    std::int32_t m_rawInformation = 0;
    std::int32_t m_rawMultipliersPresent = 0;
    std::array<float, 4> m_rawMultipliers{1.0f, 1.0f, 1.0f, 1.0f};
    std::u16string m_outputProfilePath;
    std::int32_t m_keptOriginal = 0;
    RAWRenderSettings m_rawRenderSettings;
    std::int32_t m_decodeMode = -1;
    std::int32_t m_developedWidth = 0;
    std::int32_t m_developedHeight = 0;
    std::int32_t m_ownWidth = 0;
    std::int32_t m_ownHeight = 0;
    std::int32_t m_useDevelopedSize = 1;
    std::u16string m_pageText;
    std::u16string m_pageText2;
};

/// Lets the DNG maker-note recovery read the maker note of a JPEG held in memory through an
/// image document (once at start-up).
void InstallEmbeddedJpegMakerNoteReader();
