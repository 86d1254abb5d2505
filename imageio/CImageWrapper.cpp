/*
 * Wraps an Image document for callers of IImage: calls go on to the Image with their page numbers
 * unchanged, and a wrapper without a document answers with a neutral value (false, 0, 0.0, null or
 * an empty CDIBPtr). A few methods do more than forward: ApplyStainedGlass takes the current
 * page's buffer, runs the installed filter on it and stores the result through SetFromDIB, and
 * SaveAsJpeg encodes that buffer into a file. The filter pointer is shared by the wrappers of the
 * process and has to be set before ApplyStainedGlass can succeed. An object ends through Release
 * or Destroy, since its destructor is private.
 */
#include "imageio/CImageWrapper.h"

#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imageio/ImageSource.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIB.h"

#include <atomic>
#include <utility>

namespace {

// Null until SetStainedGlassFilter is called. It is atomic because the filter may be installed on
// one thread while another is applying it.
std::atomic<StainedGlassFilter> g_stainedGlassFilter{nullptr};

} // namespace

// The release store pairs with the acquire load in ApplyStainedGlass: a thread that sees the new
// pointer also sees what was written before it was installed. Passing null switches the effect off
// again.
void SetStainedGlassFilter(StainedGlassFilter filter)
{
    g_stainedGlassFilter.store(filter, std::memory_order_release);
}

// The Image exists from here on, so m_image can be null only in a wrapper made by the other
// constructor.
CImageWrapper::CImageWrapper(const char16_t* path) : m_image(std::make_unique<Image>(path, 0)) {}

CImageWrapper::CImageWrapper(std::unique_ptr<Image> image) : m_image(std::move(image)) {}

// Defined in this file because deleting through unique_ptr needs the complete Image type, which
// Image.h supplies.
CImageWrapper::~CImageWrapper() = default;

// Ends the object at the first call, whoever else still holds the pointer; no count is consulted.
void CImageWrapper::Release()
{
    Destroy();
}

// The object must have been made with new, and no member may be touched after this call. The
// document goes with it, because m_image owns it.
void CImageWrapper::Destroy()
{
    delete this;
}

bool CImageWrapper::HasSource()
{
    return m_image && m_image->GetSource() != nullptr;
}

bool CImageWrapper::AreAllPagesRead()
{
    return m_image && m_image->AreAllPagesRead();
}

// Null means either no document or a document without a source; HasSource gives the same answer
// for both too.
const char16_t* CImageWrapper::GetSourceName()
{
    ImageSource* source = m_image ? m_image->GetSource() : nullptr;
    return source ? source->GetName() : nullptr;
}

// A name given while there is no source is dropped without a sign to the caller.
void CImageWrapper::SetSourceName(const char16_t* name)
{
    if (ImageSource* source = m_image ? m_image->GetSource() : nullptr)
        source->SetName(name);
}

bool CImageWrapper::GetRawMultipliers(float* out)
{
    return m_image && m_image->GetRawMultipliers(out);
}

bool CImageWrapper::SetFromDIB(CDIBPtr dib, SIZE size)
{
    if (!m_image)
        return false;
    // The parameter is emptied before the call, so while the document works this method holds the
    // buffer through one CDIBPtr and not two.
    const CDIBPtr copy = dib;
    dib = CDIBPtr();
    // The document gets the address of the by-value parameter, which is valid only until this
    // method returns.
    return m_image->SetFromDIB(copy, &size);
}

// Without a document the rectangle comes back as it went in, not cleared, so the caller must give
// it a starting value. The same pointer is returned in either case, null included.
RECT* CImageWrapper::GetValidRect(RECT* rect)
{
    if (m_image && rect)
        m_image->GetValidRect(rect);
    return rect;
}

void CImageWrapper::FreeCurrentPage()
{
    // Page -1 stands for the current page, here and in the calls below.
    if (m_image)
        m_image->FreePage(-1);
}

// Replaces the page's pixels only after the filter has delivered a valid buffer; each earlier exit
// leaves the document as it was.
bool CImageWrapper::ApplyStainedGlass()
{
    // Loaded once into a local, so that the null test and the call use the same filter even if
    // another thread changes it in between.
    const StainedGlassFilter filter = g_stainedGlassFilter.load(std::memory_order_acquire);
    if (!m_image || !filter)
        return false;
    const CDIBPtr source = m_image->GetPageDIB(-1);
    if (!source.IsValid())
        return false;
    const CDIBPtr result = filter(source);
    // IsValid hands out the raw CDIB pointer, null for an empty result, so one call serves as the
    // test and gives access to the size.
    CDIB* pixels = result.IsValid();
    if (!pixels)
        return false;
    return SetFromDIB(result, pixels->GetSize());
}

Image* CImageWrapper::GetImage()
{
    return m_image.get();
}

bool CImageWrapper::SaveAsJpeg(const char16_t* path)
{
    if (!m_image || !path)
        return false;
    // The encoder reports success as 0, which is turned into true here.
    return EncodeDIBToFile(GetPageDIB(-1), kJpegFormatCode, nullptr, path, nullptr, nullptr) == 0;
}

bool CImageWrapper::IsHighBitDepth(int page)
{
    return m_image ? m_image->IsHighBitDepth(page) : false;
}

bool CImageWrapper::GetInfoFlag1()
{
    return m_image ? m_image->GetInfoFlag1() : false;
}

bool CImageWrapper::GetPageResultFlag2(int page)
{
    return m_image ? m_image->GetPageResultFlag2(page) : false;
}

bool CImageWrapper::GetPageResultFlag4(int page)
{
    return m_image ? m_image->GetPageResultFlag4(page) : false;
}

bool CImageWrapper::IsPageOrientationApplied(int page)
{
    return m_image ? m_image->IsPageOrientationApplied(page) : false;
}

bool CImageWrapper::IsPageAutoRotated(int page)
{
    return m_image ? m_image->IsPageAutoRotated(page) : false;
}

bool CImageWrapper::MakePageDisplayDIB(int page)
{
    return m_image ? m_image->MakePageDisplayDIB(page) : false;
}

bool CImageWrapper::HasPageText()
{
    return m_image ? m_image->HasPageText() : false;
}

bool CImageWrapper::HasExif()
{
    return m_image ? m_image->HasExif() : false;
}

bool CImageWrapper::HasIptc()
{
    return m_image ? m_image->HasIptc() : false;
}

bool CImageWrapper::HasMediaInformation()
{
    return m_image ? m_image->HasMediaInformation() : false;
}

bool CImageWrapper::HasSupportedMetadataGUID()
{
    return m_image ? m_image->HasSupportedMetadataGUID() : false;
}

bool CImageWrapper::HasColorProfile()
{
    return m_image ? m_image->HasColorProfile() : false;
}

bool CImageWrapper::HasImageMetadataKind(GUID kind)
{
    return m_image ? m_image->HasImageMetadataKind(kind) : false;
}

bool CImageWrapper::HasPageMetadataKind(GUID kind)
{
    return m_image ? m_image->HasPageMetadataKind(kind) : false;
}

bool CImageWrapper::HasRawInformation()
{
    return m_image ? m_image->HasRawInformation() : false;
}

bool CImageWrapper::GetInfoFlag0()
{
    return m_image ? m_image->GetInfoFlag0() : false;
}

std::int32_t CImageWrapper::GetOpenMarker()
{
    return m_image ? m_image->GetOpenMarker() : 0;
}

bool CImageWrapper::SupportsStepwiseDecode()
{
    return m_image ? m_image->SupportsStepwiseDecode() : false;
}

bool CImageWrapper::IsPageDecoded(int page)
{
    return m_image ? m_image->IsPageDecoded(page) : false;
}

bool CImageWrapper::IsPageDecodedFullSize(int page)
{
    return m_image ? m_image->IsPageDecodedFullSize(page) : false;
}

// Without a document the text is left as it was, so a string used before keeps its old content;
// GetColorDepthText does the same.
void CImageWrapper::GetFormatName(std::u16string& text)
{
    if (m_image)
        m_image->GetFormatName(text);
}

std::uint32_t CImageWrapper::GetFormatCode()
{
    return m_image ? m_image->GetFormatCode() : 0;
}

void CImageWrapper::GetColorDepthText(HINSTANCE module, std::u16string& text)
{
    if (m_image)
        m_image->GetColorDepthText(module, text);
}

int CImageWrapper::GetBitsPerPixel(int page)
{
    return m_image ? m_image->GetBitsPerPixel(page) : 0;
}

int CImageWrapper::GetNativeWidth(int page)
{
    return m_image ? m_image->GetNativeWidth(page) : 0;
}

int CImageWrapper::GetNativeHeight(int page)
{
    return m_image ? m_image->GetNativeHeight(page) : 0;
}

bool CImageWrapper::IsPageGreyscale(int page)
{
    return m_image ? m_image->IsPageGreyscale(page) : false;
}

int CImageWrapper::GetWidth(int page)
{
    return m_image ? m_image->GetWidth(page) : 0;
}

int CImageWrapper::GetHeight(int page)
{
    return m_image ? m_image->GetHeight(page) : 0;
}

int CImageWrapper::GetPageBitCount(int page)
{
    return m_image ? m_image->GetPageBitCount(page) : 0;
}

HENHMETAFILE CImageWrapper::GetPageMetafile(int page)
{
    return m_image ? m_image->GetPageMetafile(page) : nullptr;
}

HPALETTE CImageWrapper::GetPagePalette(int page)
{
    return m_image ? m_image->GetPagePalette(page) : nullptr;
}

// A missing document gives 0.0, as do GetScaleX and GetScaleY, so a caller that divides by the
// factor has to test it first.
double CImageWrapper::GetScaleFactor(int page)
{
    return m_image ? m_image->GetScaleFactor(page) : 0.0;
}

double CImageWrapper::GetScaleX(int page)
{
    return m_image ? m_image->GetScaleX(page) : 0.0;
}

double CImageWrapper::GetScaleY(int page)
{
    return m_image ? m_image->GetScaleY(page) : 0.0;
}

std::uint32_t CImageWrapper::GetInfoFlags()
{
    return m_image ? m_image->GetInfoFlags() : 0;
}

std::uint32_t CImageWrapper::GetPageInfoFlags(int page)
{
    return m_image ? m_image->GetPageInfoFlags(page) : 0;
}

CDIBPtr CImageWrapper::GetPageAltDIB(int page)
{
    return m_image ? m_image->GetPageAltDIB(page) : CDIBPtr();
}

bool CImageWrapper::SaveAudioToFile(const char16_t* path)
{
    return m_image ? m_image->SaveAudioToFile(path) : false;
}

bool CImageWrapper::SaveColorProfile(const char16_t* path)
{
    return m_image ? m_image->SaveColorProfile(path) : false;
}

const char16_t* CImageWrapper::GetDevelopSettings()
{
    return m_image ? m_image->GetDevelopSettings() : nullptr;
}

const char16_t* CImageWrapper::GetRawText()
{
    return m_image ? m_image->GetRawText() : nullptr;
}

int CImageWrapper::GetPageRotation()
{
    return m_image ? m_image->GetPageRotation() : 0;
}

int CImageWrapper::GetCurrentPage()
{
    return m_image ? m_image->GetCurrentPage() : 0;
}

int CImageWrapper::GetPageCount()
{
    return m_image ? m_image->GetPageCount() : 0;
}

HENHMETAFILE CImageWrapper::DetachPageMetafile(int page)
{
    return m_image ? m_image->DetachPageMetafile(page) : nullptr;
}

HPALETTE CImageWrapper::DetachPagePalette(int page)
{
    return m_image ? m_image->DetachPagePalette(page) : nullptr;
}

bool CImageWrapper::DecodeStart(const ImageDecodeRequest& request)
{
    return m_image ? m_image->DecodeStart(request) : false;
}

// Without a document neither count nor rectangles is written, so they may be read only after a
// result of true or when set beforehand.
bool CImageWrapper::DecodeStep(int steps, int* count, RECT* rectangles)
{
    return m_image ? m_image->DecodeStep(steps, count, rectangles) : false;
}

int CImageWrapper::DecodeStop(bool partial)
{
    return m_image ? m_image->DecodeStop(partial) : 0;
}

int CImageWrapper::GetDecodeProgress()
{
    return m_image ? m_image->GetDecodeProgress() : 0;
}

bool CImageWrapper::IsDecoding()
{
    return m_image ? m_image->IsDecoding() : false;
}

bool CImageWrapper::IsDecodeComplete()
{
    return m_image ? m_image->IsDecodeComplete() : false;
}

std::uint32_t CImageWrapper::GetDecodeTime()
{
    return m_image ? m_image->GetDecodeTime() : 0;
}

bool CImageWrapper::RotatePageDIB(int angle)
{
    return m_image ? m_image->RotatePageDIB(angle) : false;
}

int CImageWrapper::ReadAllPageInfo()
{
    return m_image ? m_image->ReadAllPageInfo() : 0;
}

int CImageWrapper::SetCurrentPage(int page)
{
    return m_image ? m_image->SetCurrentPage(page) : 0;
}

bool CImageWrapper::CanOpen()
{
    return m_image ? m_image->CanOpen() : false;
}

bool CImageWrapper::Decode(const ImageDecodeRequest& request)
{
    return m_image ? m_image->Decode(request) : false;
}

void CImageWrapper::ReleasePages(bool reset)
{
    if (m_image)
        m_image->ReleasePages(reset);
}

void CImageWrapper::SetDevelopSettings(const char16_t* text, std::int32_t length)
{
    if (m_image)
        m_image->SetDevelopSettings(text, length);
}

CDIBPtr CImageWrapper::GetPageDIB(int page)
{
    return m_image ? m_image->GetPageDIB(page) : CDIBPtr();
}
