#pragma once
// IImage over one Image document, made for a component by the component host. Nearly every slot
// forwards to the document's operation of the same name; the document is opened lazily, by the
// first operation that needs it.

#include "imageio/IImage.h"

#include <cstdint>
#include <memory>

/// The effect filter run by IImage::ApplyStainedGlass over the current page's display buffer with
/// its default parameters; an empty result means failure. Set by the effect-filter library.
using StainedGlassFilter = CDIBPtr (*)(const CDIBPtr& source);
void SetStainedGlassFilter(StainedGlassFilter filter);

class CImageWrapper final : public IImage {
public:
    /// A document over the file at path, not yet opened.
    explicit CImageWrapper(const char16_t* path);
    /// Takes over a document made elsewhere (null gives a wrapper without a document).
    explicit CImageWrapper(std::unique_ptr<Image> image);
    CImageWrapper(const CImageWrapper&) = delete;
    CImageWrapper& operator=(const CImageWrapper&) = delete;

    void Release() override;
    bool IsHighBitDepth(int page) override;
    bool GetInfoFlag1() override;
    bool GetPageResultFlag2(int page) override;
    bool GetPageResultFlag4(int page) override;
    bool IsPageOrientationApplied(int page) override;
    bool IsPageAutoRotated(int page) override;
    bool MakePageDisplayDIB(int page) override;
    bool HasPageText() override;
    bool HasExif() override;
    bool HasIptc() override;
    bool HasMediaInformation() override;
    bool HasSupportedMetadataGUID() override;
    bool HasColorProfile() override;
    bool HasImageMetadataKind(GUID kind) override;
    bool HasPageMetadataKind(GUID kind) override;
    bool HasRawInformation() override;
    bool HasSource() override;
    bool AreAllPagesRead() override;
    bool GetInfoFlag0() override;
    std::int32_t GetOpenMarker() override;
    bool SupportsStepwiseDecode() override;
    bool IsPageDecoded(int page) override;
    bool IsPageDecodedFullSize(int page) override;
    const char16_t* GetSourceName() override;
    void GetFormatName(std::u16string& text) override;
    std::uint32_t GetFormatCode() override;
    void GetColorDepthText(HINSTANCE module, std::u16string& text) override;
    int GetBitsPerPixel(int page) override;
    int GetNativeWidth(int page) override;
    int GetNativeHeight(int page) override;
    bool IsPageGreyscale(int page) override;
    int GetWidth(int page) override;
    int GetHeight(int page) override;
    int GetPageBitCount(int page) override;
    HENHMETAFILE GetPageMetafile(int page) override;
    HPALETTE GetPagePalette(int page) override;
    double GetScaleFactor(int page) override;
    double GetScaleX(int page) override;
    double GetScaleY(int page) override;
    std::uint32_t GetInfoFlags() override;
    std::uint32_t GetPageInfoFlags(int page) override;
    CDIBPtr GetPageAltDIB(int page) override;
    bool SaveAudioToFile(const char16_t* path) override;
    bool SaveColorProfile(const char16_t* path) override;
    const char16_t* GetDevelopSettings() override;
    const char16_t* GetRawText() override;
    bool GetRawMultipliers(float* out) override;
    int GetPageRotation() override;
    int GetCurrentPage() override;
    int GetPageCount() override;
    bool SetFromDIB(CDIBPtr dib, SIZE size) override;
    void SetSourceName(const char16_t* name) override;
    HENHMETAFILE DetachPageMetafile(int page) override;
    HPALETTE DetachPagePalette(int page) override;
    bool DecodeStart(const ImageDecodeRequest& request) override;
    bool DecodeStep(int steps, int* count, RECT* rectangles) override;
    int DecodeStop(bool partial) override;
    int GetDecodeProgress() override;
    bool IsDecoding() override;
    bool IsDecodeComplete() override;
    std::uint32_t GetDecodeTime() override;
    RECT* GetValidRect(RECT* rect) override;
    bool RotatePageDIB(int angle) override;
    int ReadAllPageInfo() override;
    int SetCurrentPage(int page) override;
    bool CanOpen() override;
    bool Decode(const ImageDecodeRequest& request) override;
    void ReleasePages(bool reset) override;
    void FreeCurrentPage() override;
    void SetDevelopSettings(const char16_t* text, std::int32_t length) override;
    bool ApplyStainedGlass() override;
    Image* GetImage() override;
    CDIBPtr GetPageDIB(int page) override;
    bool SaveAsJpeg(const char16_t* path) override;
    void Destroy() override;

private:
    ~CImageWrapper();

    std::int32_t m_refCount = 1;
    std::unique_ptr<Image> m_image;
};
