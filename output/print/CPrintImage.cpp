/*
 * Passes page queries, decoding and releasing on to an Image that may be absent; without one the
 * forwarded queries give 0, false or an empty result, and SetCurrentPage gives IMAGE_NO_SUCH_PAGE.
 * A page's resolution is looked up in its EXIF items first and in the decoder's record after that.
 * Of these bodies just the destructor takes m_lock, so a caller holds it across a sequence such as
 * SetCurrentPage, Decode, GetPageDIB and ReleasePages.
 */
#include "output/print/CPrintImage.h"

#include "imageio/Image.h"
#include "metadata/CMetadataItem.h"
#include "metadata/ExifMetadata.h"

namespace orquil::print {

namespace {

constexpr std::uint32_t kXResolutionTag = 282;
constexpr std::uint32_t kYResolutionTag = 283;
constexpr std::uint32_t kResolutionUnitTag = 296;
constexpr int kUnitCentimetre = 3;

} // namespace

std::optional<PageResolution> ExifResolutionToDpi(double x, double y, int unit)
{
    if (unit == kUnitCentimetre) {
        x *= 2.54;
        y *= 2.54;
    }
    // Zero or negative resolutions say nothing: they fall through to the next source.
    if (!(x >= 1.0 && y >= 1.0 && x < 1e6 && y < 1e6))
        return std::nullopt;
    // The range test states what must hold, so NaN fails it too, and the upper bound keeps the
    // casts within int. The fraction is dropped: 120 per centimetre become 304.8 and are returned
    // as 304.
    return PageResolution{static_cast<int>(x), static_cast<int>(y)};
}

CPrintImage::CPrintImage(std::u16string name, Image* document, bool owns)
    : m_name(std::move(name)), m_document(document), m_owns(owns)
{
}

CPrintImage::~CPrintImage()
{
    // Waits for a decode or paint that holds the lock before the document goes. The guard is a
    // local, so it unlocks before m_lock itself is destroyed; the destroying thread must not hold
    // the lock already.
    std::lock_guard guard(m_lock);
    if (m_owns)
        delete m_document;
    m_document = nullptr;
}

std::u16string CPrintImage::GetSourcePath() const
{
    if (!m_document || !m_document->GetSource())
        return {};
    BOOL notAFile = FALSE;
    const char16_t* name = m_document->GetSource()->GetName(&notAFile);
    return name && !notAFile ? std::u16string(name) : std::u16string();
}

std::uint32_t CPrintImage::GetFormatCode() { return m_document ? m_document->GetFormatCode() : 0; }
int CPrintImage::GetNativeWidth(int page) { return m_document ? m_document->GetNativeWidth(page) : 0; }
int CPrintImage::GetNativeHeight(int page) { return m_document ? m_document->GetNativeHeight(page) : 0; }
int CPrintImage::GetWidth(int page) { return m_document ? m_document->GetWidth(page) : 0; }
int CPrintImage::GetHeight(int page) { return m_document ? m_document->GetHeight(page) : 0; }
int CPrintImage::GetPageCount() { return m_document ? m_document->GetPageCount() : 0; }
int CPrintImage::SetCurrentPage(int page) { return m_document ? m_document->SetCurrentPage(page) : IMAGE_NO_SUCH_PAGE; }
int CPrintImage::GetCurrentPage() { return m_document ? m_document->GetCurrentPage() : 0; }

bool CPrintImage::IsVectorPage(int page)
{
    return m_document && (m_document->GetPageInfoFlags(page) & PAGE_WHOLE_AT_ANY_SIZE) != 0;
}

std::optional<PageResolution> CPrintImage::GetPageResolution(int page)
{
    if (!m_document)
        return std::nullopt;
    if (ExifMetadata* exif = m_document->GetPageExifMetadata(page)) {
        ExifMetadataItem* xItem = exif->FindItem(kXResolutionTag);
        ExifMetadataItem* yItem = exif->FindItem(kYResolutionTag);
        ExifMetadataItem* unitItem = exif->FindItem(kResolutionUnitTag);
        double x = 0, y = 0;
        std::int32_t unit = 0;
        // Needs all three items: a page with X and Y but no unit goes on to the decoder's record,
        // since the values alone don't say per inch or per centimetre.
        if (xItem && yItem && unitItem && Exif::GetDouble(*xItem, &x) && Exif::GetDouble(*yItem, &y) &&
            Exif::GetInt(*unitItem, &unit)) {
            if (const auto dpi = ExifResolutionToDpi(x, y, unit))
                return dpi;
        }
    }
    if (const ImageResolutionRecord* record = m_document->GetPageResolution(page))
        if (record->horizontal > 1 && record->vertical > 1)
            return PageResolution{record->horizontal, record->vertical};
    return std::nullopt;
}

bool CPrintImage::Decode(const ImageDecodeRequest& request) { return m_document && m_document->Decode(request); }
CDIBPtr CPrintImage::GetPageDIB(int page) { return m_document ? m_document->GetPageDIB(page) : CDIBPtr(); }
bool CPrintImage::IsPageDecoded(int page) { return m_document && m_document->IsPageDecoded(page); }

void CPrintImage::ReleasePages(bool reset)
{
    if (m_document)
        m_document->ReleasePages(reset);
    // A document the holder owns then needs ReadAllPageInfo again before IsPageInfoComplete is
    // true.
    if (reset)
        m_infoComplete = false;
}

void CPrintImage::ReadAllPageInfo()
{
    if (m_document && m_document->ReadAllPageInfo() >= 0)
        m_infoComplete = true;
}

// A document that belongs to the caller counts as complete from the start, and a reset doesn't
// change that.
bool CPrintImage::IsPageInfoComplete() { return m_infoComplete || !m_owns; }

} // namespace orquil::print
