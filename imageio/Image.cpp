/*
 * Opens a source through the plug-in that accepts it and keeps what the plug-in reports in m_info
 * and the page table, so later queries run without a handle. Getters for reported facts first go
 * through OpenLazily; getters for decoded buffers take the table as it stands. Open and Close
 * bracket the use of the plug-in handle, and Close may park the handle for the next Open to pick
 * up. The value kNoFormatId in m_info.formatId marks a document not opened yet. m_lock covers
 * additions to the page table, its clearing on reset, and the teardown of a decode.
 */
#include "imageio/Image.h"
#include "core/CParameterText.h"

#include "imageio/CImageProfileResolver.h"
#include "imageio/FileImageSource.h"
#include "imageio/ImageDescription.h"
#include "imageio/MemoryImageSource.h"
#include "imageio/PageDecoder.h"
#include "imageio/ResourceImageSource.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FormatConversion.h"
#include "imaging/RotateDIB.h"
#include "metadata/CMetadataList.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MediaMetadata.h"
#include "metadata/ZelMetadata.h"
#include "plugins/PlugInManager.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::u16string LoadText(HINSTANCE module, UINT id)
{
    // The zeroed buffer makes the result an empty string when nothing is loaded for the id.
    char16_t buffer[256] = {};
    LoadStringW(module, id, reinterpret_cast<LPWSTR>(buffer), 256);
    return buffer;
}

std::u16string Number(long long value)
{
    // The digits and the minus sign are ASCII, so widening each byte gives the right UTF-16 unit.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

// The palette and the kind list are freed only when their flag says the page owns them. The
// metadata list is reference counted, so the page gives up just its own reference, while the four
// tables belong to the page alone.
IImage::Page::~Page()
{
    if ((flags & PAGE_OWNS_PALETTE) && palette != nullptr)
        DeletePalette(palette);
    if ((pageInfo.flags & PAGE_INFO_KIND_LIST) && pageInfo.kinds != nullptr)
        GlobalFree(pageInfo.kinds);
    if (metadataList != nullptr)
        metadataList->Release();
    delete exifTable;
    delete iptcTable;
    delete zelTable;
    delete mediaTable;
}

Image::Image()
{
    Init();
}

// The constructors only attach a source. Nothing is read until Open runs, directly or through a
// lazy query, so a bad path shows up there as a result code and not here.
Image::Image(const char16_t* path, std::int32_t openMarker)
{
    Init();
    m_source = new FileImageSource(path);
    m_openMarker = openMarker;
}

Image::Image(const char16_t* path, std::uint64_t offset, std::uint64_t size)
{
    Init();
    m_source = new FileImageSource(path, offset, size);
}

Image::Image(const char16_t* name, HINSTANCE module, UINT resourceId)
{
    Init();
    m_source = new ResourceImageSource(module, resourceId, name);
}

Image::Image(const char16_t* name, const void* data, std::uint64_t size)
{
    Init();
    m_source = new MemoryImageSource(data, size, name);
}

// Ownership decides more than deletion: Close parks a handle only for an owned source, because a
// borrowed one may go away while the handle is set aside.
Image::Image(ImageSource* source, bool ownsSource)
{
    Init();
    m_source = source;
    m_ownsSource = ownsSource ? 1 : 0;
}

void Image::Init()
{
    m_info = ImageInfoRecord{};
    m_info.formatId = kNoFormatId;
    m_pages.SetOwnsItems(true);
}

Image::~Image()
{
    // Close may park the handle instead of closing it, so CloseParked has to follow. The source is
    // deleted last because both calls still use it.
    FreeImageKinds();
    Close();
    CloseParked();
    for (int i = 0; i < m_pages.GetCount(); ++i)
        FreePage(i);
    m_pageDecoder.reset();
    if (m_ownsSource)
        delete m_source;
}

void Image::FreeImageKinds()
{
    if ((m_info.flags & IMAGE_INFO_KIND_LIST) && m_info.kinds != nullptr)
        GlobalFree(m_info.kinds);
    // Clearing pointer, count and flag together lets this run repeatedly, and keeps a later
    // GetImageInfo from being mistaken for the owner of a list already freed.
    m_info.kinds = nullptr;
    m_info.kindCount = 0;
    m_info.flags &= ~IMAGE_INFO_KIND_LIST;
}

void Image::CloseParked()
{
    // Closes the source as well, since Close left it open for the parked handle. Does nothing when
    // no handle is set aside.
    if (!m_parked)
        return;
    m_parked = false;
    ID_PlugIn::CloseParkedImage(this);
    if (m_source != nullptr)
        m_source->Close();
}

int Image::Open()
{
    if (m_parked && m_handle == nullptr) {
        // The file as it was when the handle was set aside: the decoder goes on where it stopped.
        if (m_source != nullptr && m_source->IsUnchanged()) {
            // The plug-in may no longer have the parked handle and then answers null. That case
            // and a changed file both fall through to CloseParked and a fresh open below. A handle
            // taken back needs no new queries, as m_info and the page table still hold.
            if (PlugInHandle handle = ID_PlugIn::TakeParkedImage(this, m_decoder); handle != nullptr) {
                m_parked = false;
                m_handle = handle;
                return IMAGE_OK;
            }
        }
        CloseParked();
    }
    // Opens do not nest: a second Open on a held handle is refused and leaves that handle alone.
    // From here on a failure can leave the source, or even the handle, open, so callers run Close
    // whatever Open returned.
    if (m_handle != nullptr || m_source == nullptr)
        return IMAGE_WRONG_STATE;
    // A failed open is not repeated by lazy queries.
    m_info.formatId = 0;
    if (!m_source->Open())
        return IMAGE_SOURCE_NOT_OPEN;
    m_sourceLittleEndian = m_source->IsLittleEndian() ? 1 : 0;

    BOOL notAFile = 0;
    const char16_t* name = m_source->GetName(&notAFile);
    m_openRecord = ImageOpenRecord{};
    m_openRecord.flags = notAFile ? IMAGE_OPEN_DISPLAY_NAME : 0;
    m_openRecord.name = name;
    m_openRecord.data = m_source->GetData();
    // The record holds a signed 32-bit size; larger sources are offered through their first 2 GiB.
    m_openRecord.size = static_cast<std::int32_t>(std::min<std::uint64_t>(m_source->GetTotalSize(), INT32_MAX));
    // The decoder is given the source itself as context for this callback, so the source has to
    // outlive the handle.
    m_openRecord.callback = &ImageSourceEnsureAvailable;
    m_openRecord.context = m_source;

    PlugInHandle handle = nullptr;
    // m_decoder survives Close, so on a reopen the search is handed the decoder that took the
    // source last time.
    ID_PlugIn* decoder =
        ThePlugInManager().FindDecoderForFile(m_openRecord, m_decoder, &handle, name != nullptr && *name != 0);
    if (decoder == nullptr)
        return IMAGE_NO_DECODER;
    m_decoder = decoder;
    m_handle = handle;

    // The old kind list must go before GetImageInfo writes into the same record, or its pointer
    // would be overwritten and the memory lost.
    FreeImageKinds();
    const std::int32_t pagesBefore = m_info.pageCount;
    // The flag asks for the kind list, and the decoder's answer is read from the same bit. If it
    // comes back cleared, the count is set to 0 so that nobody walks a list that is not there.
    m_info.flags |= IMAGE_INFO_KIND_LIST;
    const std::int32_t result = m_decoder->GetImageInfo(m_handle, &m_info);
    if (!(m_info.flags & IMAGE_INFO_KIND_LIST) || m_info.kindCount < 0)
        m_info.kindCount = 0;
    // Reading pages can raise the count above what the decoder announces, and a reopen must not
    // lower it: with 3 pages known and an answer of 1, the count stays 3.
    m_info.pageCount = std::max(pagesBefore, m_info.pageCount);
    if (result < 0)
        return result;
    // The result is not checked: a document whose first page cannot be described still counts as
    // open, with an empty page table.
    ReadPageInfo(0);
    return IMAGE_OK;
}

int Image::Close()
{
    std::lock_guard lock(m_lock);
    // A running page decoder is destroyed before the handle is parked or closed below. The time is
    // zeroed because a decode cut short has no duration to report.
    if (m_pageDecoder) {
        m_pageDecoder.reset();
        m_decodeTime = 0;
    }
    m_decodeRequest.reset();
    // A document of several pages is mostly read page after page: its handle is set aside, not
    // closed, when the source can tell later that the file is still the one opened.
    if (m_decoder != nullptr && m_handle != nullptr && m_ownsSource && m_info.pageCount > 1 &&
        m_source != nullptr && m_source->CanTellUnchanged()) {
        // The source is deliberately not closed on this path. Open later asks it whether the file
        // has changed, and CloseParked closes it if the handle is not taken up again.
        m_decoder->ParkImage(this, m_handle);
        m_handle = nullptr;
        m_parked = true;
        return 1;
    }
    if (m_parked)
        return 1; // set aside already; the source stays open with it
    if (m_decoder != nullptr && m_handle != nullptr)
        m_decoder->CloseImage(m_handle);
    m_handle = nullptr;
    if (m_source != nullptr)
        m_source->Close();
    return 1;
}

bool Image::CanOpen()
{
    // An open document is answered at once, because Open would refuse it and the Close after it
    // would end the caller's use of the handle.
    if (m_handle != nullptr)
        return true;
    const int result = Open();
    Close();
    return result == IMAGE_OK;
}

int Image::ReadPageInfo(int page)
{
    if (m_decoder == nullptr || m_handle == nullptr)
        return IMAGE_WRONG_STATE;
    if (page < 0)
        page = m_currentPage;
    // A page's index is its position in the table, so pages are read in order without gaps: asking
    // for page 5 with two pages known reads 2, 3, 4 and 5. Pages already in the table are not
    // asked for again. A count of 0 sets no limit, which lets the first page be tried when the
    // decoder gives no count.
    while (m_pages.GetCount() < page + 1) {
        const int next = m_pages.GetCount();
        // Reads stop at the page count, whatever a decoder answers past it.
        if (m_info.pageCount > 0 && next >= m_info.pageCount)
            return IMAGE_NO_SUCH_PAGE;
        PageInfoRecord info{};
        info.flags = PAGE_INFO_KIND_LIST;
        const std::int32_t result = m_decoder->GetPageInfo(m_handle, static_cast<std::uint32_t>(next), &info);
        // With develop settings that give a size, the page reports the developed size in place of
        // the decoder's. The decoder's own size is kept aside once, from the first page read this
        // way, so the true dimensions are not lost.
        if ((m_developedWidth != 0 || m_developedHeight != 0) && m_useDevelopedSize) {
            if (m_ownWidth == 0 && m_ownHeight == 0) {
                m_ownWidth = info.width;
                m_ownHeight = info.height;
            }
            info.width = m_developedWidth;
            info.height = m_developedHeight;
        }
        if (result < 0) {
            // A failed record never becomes a Page, whose destructor would free the list, so it is
            // freed here.
            if ((info.flags & PAGE_INFO_KIND_LIST) && info.kinds != nullptr)
                GlobalFree(info.kinds);
            return result;
        }
        if (!(info.flags & PAGE_INFO_KIND_LIST) || info.kindCount < 0)
            info.kindCount = 0;
        auto* record = new Page(info);
        if (info.flags & PAGE_INFO_WHOLE_ONLY)
            record->flags |= PAGE_WHOLE_AT_ANY_SIZE;
        if (info.flags & PAGE_INFO_GREYSCALE)
            record->flags |= PAGE_GREYSCALE;
        {
            // Views read the page table under the lock while the decode thread reads further pages.
            std::lock_guard lock(m_lock);
            m_pages.Add(record);
        }
        m_info.pageCount = std::max(m_info.pageCount, m_pages.GetCount());
    }
    return IMAGE_OK;
}

int Image::ReadAllPageInfo()
{
    // Expects a closed document: on an open one, Open answers wrong state and the handle is then
    // closed. Reading stops at the first page that fails, yet the call still succeeds with the
    // pages gathered so far.
    m_lastResult = Open();
    if (m_lastResult != IMAGE_OK) {
        Close();
        return m_lastResult;
    }
    for (int page = 0; page < m_info.pageCount; ++page) {
        if (ReadPageInfo(page) != IMAGE_OK)
            break;
    }
    Close();
    m_allPagesRead = 1;
    return IMAGE_OK;
}

int Image::SetCurrentPage(int page)
{
    // Closing first ends any decode of the page being left. A negative index does only that. A
    // page beyond the table is read in through a short open, and any failure there is reported as
    // no such page with the current page unchanged.
    Close();
    if (page < 0)
        return IMAGE_OK;
    if (page >= m_pages.GetCount()) {
        int result = Open();
        if (result == IMAGE_OK)
            result = ReadPageInfo(page);
        Close();
        if (result != IMAGE_OK)
            return IMAGE_NO_SUCH_PAGE;
    }
    m_currentPage = page;
    return IMAGE_OK;
}

void Image::OpenLazily()
{
    // Open replaces kNoFormatId even when it fails, so this runs once per document until
    // ReleasePages resets it. The immediate Close leaves the cached information in place.
    if (m_info.formatId == kNoFormatId && m_handle == nullptr) {
        m_lastResult = Open();
        Close();
    }
}

IImage::Page* Image::LazyPage(int page)
{
    OpenLazily();
    return PageAt(page);
}

int Image::GetPageCount()
{
    OpenLazily();
    return m_info.pageCount;
}

IImage::Page* Image::GetPage(int page)
{
    return PageAt(page);
}

void Image::FreePage(int page)
{
    // Only -1 stands for the current page here. Pixels and palette are dropped, but the page
    // information, decoded sizes and metadata stay, so size queries still answer afterwards.
    Page* record = m_pages.GetAt(page == -1 ? m_currentPage : page);
    if (record == nullptr)
        return;
    record->display = CDIBPtr();
    if ((record->flags & PAGE_OWNS_PALETTE) && record->palette != nullptr)
        DeletePalette(record->palette);
    record->palette = nullptr;
    // A metafile cannot be played or deleted on this system; the handle is forgotten.
    record->metafile = nullptr;
    record->highDepth = CDIBPtr();
    record->flags &= ~(PAGE_DECODED | PAGE_OWNS_METAFILE | PAGE_OWNS_PALETTE | PAGE_RESULT_FLAG2 | PAGE_RESULT_FLAG4 |
                       PAGE_ORIENTATION_APPLIED);
}

void Image::ReleasePages(bool reset)
{
    // A decode must be over before the buffers go. Without reset the page table and image
    // information stay, and only decoded results are freed.
    Close();
    for (int i = 0; i < m_pages.GetCount(); ++i)
        FreePage(i);
    if (!reset)
        return;
    {
        // Other threads look up pages under this lock, so the records may not vanish in the middle
        // of such a read.
        std::lock_guard lock(m_lock);
        m_pages.RemoveAll();
    }
    m_pages.SetOwnsItems(true);
    FreeImageKinds();
    // Back to the never-opened mark, so the next lazy query opens the source again.
    m_info.formatId = kNoFormatId;
    m_info.width = m_info.height = m_info.bitsPerChannel = m_info.samplesPerPixel = m_info.pageCount = 0;
    m_decoder = nullptr;
    m_allPagesRead = 0;
}

bool Image::SetFromDIB(const CDIBPtr& dib, const SIZE* size)
{
    if (!dib.IsValid())
        return false;
    if (m_pages.GetCount() == 0) {
        m_pages.Add(new Page());
        m_currentPage = 0;
    }
    Page& page = *PageAt(-1);
    // Has to come before the flags are zeroed below, since FreePage needs the ownership bit to
    // know that it must delete the old palette.
    FreePage(-1);
    const int bits = dib->GetBitCount();
    page.pageInfo.width = size != nullptr ? size->cx : dib->GetWidth();
    page.pageInfo.height = size != nullptr ? size->cy : dib->GetHeight();
    // A palette image is one sample of its full depth, so 4 bits give 4 x 1. Deeper buffers are
    // described as three samples of 8, so a 32-bit buffer reports 24.
    page.pageInfo.bitsPerChannel = bits <= 8 ? bits : 8;
    page.pageInfo.samplesPerPixel = bits <= 8 ? 1 : 3;
    page.decodedWidth = dib->GetWidth();
    page.decodedHeight = dib->GetHeight();
    page.decodedBitCount = bits;
    page.metafile = nullptr;
    page.flags = 0;
    FreeImageKinds();
    m_info.width = page.pageInfo.width;
    m_info.height = page.pageInfo.height;
    m_info.bitsPerChannel = page.pageInfo.bitsPerChannel;
    m_info.samplesPerPixel = page.pageInfo.samplesPerPixel;
    m_info.flags = 0;
    m_info.formatId = 2;
    m_info.pageCount = 1;
    m_currentPage = 0;
    m_allPagesRead = 1;

    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return true;
    // Buffers with 16 bits per channel are kept in highDepth, and a 24-bit version is made for
    // display. Other buffers are copied, so the page does not display the caller's own buffer.
    if (dib->Is16BitPerChannel()) {
        page.highDepth = dib;
        page.display = dib->GetPixelFormat() == PF_RGB64 ? Convert48To24(dib, nullptr, nullptr)
                                                         : ConvertGrey16To24(dib, nullptr, nullptr);
    } else {
        page.display = factory->CopyDIB(dib);
    }
    if (page.display.IsValid()) {
        page.decodedBitCount = page.display->GetBitCount();
        if (bits <= 8) {
            // In a DIB header a biClrUsed of 0 means a full colour table: 16 entries at 4 bits,
            // 256 at 8. The cap of 256 guards against a larger count in the header.
            const int count =
                dib->GetHeader()->biClrUsed != 0 ? static_cast<int>(dib->GetHeader()->biClrUsed) : (1 << bits);
            page.palette = CreatePaletteFromColorTable(page.display->GetHeader(), std::min(count, 256));
            if (page.palette != nullptr)
                page.flags |= PAGE_OWNS_PALETTE;
        }
    }
    page.flags |= PAGE_DECODED;
    return true;
}

std::uint32_t Image::GetFormatCode()
{
    OpenLazily();
    return m_info.formatId;
}

void Image::GetFormatName(std::u16string& text)
{
    if (!ThePlugInManager().GetFormatText(text, m_info.formatId, false))
        text = u"Unknown";
}

void Image::GetColorDepthText(HINSTANCE module, std::u16string& text)
{
    text = LoadText(module, 3212);
    if (const Page* page = PageAt(-1); page != nullptr) {
        // Three samples of 8 bits give 24, and one grey sample of 8 gives 8 and so 256 shades.
        // Depths outside the listed cases, such as 48 in colour, keep the default text loaded
        // above.
        const int depth = page->pageInfo.bitsPerChannel * page->pageInfo.samplesPerPixel;
        const bool grey = (page->flags & PAGE_GREYSCALE) != 0;
        if (depth >= 1 && depth <= 8) {
            const std::u16string colors = Number(1LL << depth);
            if (!grey) {
                text = colors;
            } else {
                text = LoadText(module, 3225);
                // The longer form is tried first because it begins with the shorter one: replacing
                // "%1" in "%1!d!" would leave "!d!" in the text.
                for (const std::u16string placeholder : {u"%1!d!", u"%1"}) {
                    if (const std::size_t at = text.find(placeholder); at != std::u16string::npos) {
                        text.replace(at, placeholder.size(), colors);
                        break;
                    }
                }
            }
        } else if (depth == 15 || depth == 16) {
            text = LoadText(module, grey ? 3221 : 3214);
        } else if (depth == 24 || depth == 32) {
            text = LoadText(module, grey ? 3223 : 3216);
        } else if (grey) {
            text = LoadText(module, 3219);
        }
    }
    if (text.size() > 80)
        text.resize(80);
}

int Image::GetBitsPerPixel(int page)
{
    const Page* record = LazyPage(page);
    // The depth the file reports, for example 16 x 3 = 48. GetPageBitCount gives the depth of the
    // decoded buffer, which may differ.
    return record != nullptr ? record->pageInfo.bitsPerChannel * record->pageInfo.samplesPerPixel : 0;
}

int Image::GetNativeWidth(int page)
{
    const Page* record = LazyPage(page);
    return record != nullptr ? record->pageInfo.width : 0;
}

int Image::GetNativeHeight(int page)
{
    const Page* record = LazyPage(page);
    return record != nullptr ? record->pageInfo.height : 0;
}

int Image::GetWidth(int page)
{
    const Page* record = LazyPage(page);
    if (record == nullptr)
        return 0;
    // The decoded size wins once there is one; until then the reported size stands in. The native
    // getters always give the reported size.
    return record->decodedWidth != 0 ? record->decodedWidth : record->pageInfo.width;
}

int Image::GetHeight(int page)
{
    const Page* record = LazyPage(page);
    if (record == nullptr)
        return 0;
    return record->decodedHeight != 0 ? record->decodedHeight : record->pageInfo.height;
}

bool Image::IsPageGreyscale(int page)
{
    const Page* record = LazyPage(page);
    return record != nullptr && (record->flags & PAGE_GREYSCALE) != 0;
}

bool Image::IsHighBitDepth(int page)
{
    const Page* record = LazyPage(page);
    return record != nullptr && record->pageInfo.bitsPerChannel > 8;
}

int Image::GetPageBitCount(int page)
{
    const Page* record = LazyPage(page);
    return record != nullptr ? record->decodedBitCount : 0;
}

HENHMETAFILE Image::GetPageMetafile(int page)
{
    const Page* record = PageAt(page);
    return record != nullptr ? record->metafile : nullptr;
}

HPALETTE Image::GetPagePalette(int page)
{
    const Page* record = PageAt(page);
    return record != nullptr ? record->palette : nullptr;
}

HENHMETAFILE Image::DetachPageMetafile(int page)
{
    Page* record = PageAt(page);
    if (record == nullptr || !(record->flags & PAGE_OWNS_METAFILE))
        return nullptr;
    // Ownership passes to the caller, but the record keeps the handle, so the page can still
    // return it until FreePage forgets it.
    record->flags &= ~PAGE_OWNS_METAFILE;
    return record->metafile;
}

HPALETTE Image::DetachPagePalette(int page)
{
    Page* record = PageAt(page);
    if (record == nullptr || !(record->flags & PAGE_OWNS_PALETTE))
        return nullptr;
    // With the flag cleared, neither FreePage nor the page's destructor deletes the palette, so
    // the caller must.
    record->flags &= ~PAGE_OWNS_PALETTE;
    return record->palette;
}

std::uint32_t Image::GetInfoFlags()
{
    OpenLazily();
    return m_info.flags;
}

std::uint32_t Image::GetPageInfoFlags(int page)
{
    const Page* record = LazyPage(page);
    return record != nullptr ? record->pageInfo.flags : 0;
}

bool Image::GetPageResultFlag2(int page)
{
    const Page* record = PageAt(page);
    return record != nullptr && (record->flags & PAGE_RESULT_FLAG2) != 0;
}

bool Image::GetPageResultFlag4(int page)
{
    const Page* record = PageAt(page);
    return record != nullptr && (record->flags & PAGE_RESULT_FLAG4) != 0;
}

bool Image::IsPageOrientationApplied(int page)
{
    const Page* record = PageAt(page);
    return record != nullptr && (record->flags & PAGE_ORIENTATION_APPLIED) != 0;
}

bool Image::IsPageAutoRotated(int page)
{
    const Page* record = LazyPage(page);
    return record != nullptr && record->autoRotated != 0;
}

bool Image::HasSameSource(Image& other)
{
    const char16_t* mine = m_source != nullptr ? m_source->GetName() : nullptr;
    const char16_t* theirs = other.m_source != nullptr ? other.m_source->GetName() : nullptr;
    // Names are compared without regard to case. A source without a name matches nothing, not even
    // another nameless one.
    return mine != nullptr && theirs != nullptr && orquil::text::EqualsNoCase(mine, theirs);
}

bool Image::SourceNameLess(Image& other)
{
    const char16_t* mine = m_source != nullptr ? m_source->GetName() : nullptr;
    const char16_t* theirs = other.m_source != nullptr ? other.m_source->GetName() : nullptr;
    // Nameless sources sort before named ones, and two nameless ones are equal, which keeps this a
    // valid ordering for sorting.
    if (mine == nullptr)
        return theirs != nullptr;
    if (theirs == nullptr)
        return false;
    return orquil::text::CompareNoCase(mine, theirs) < 0;
}

bool Image::IsRawImage()
{
    if (m_decoder == nullptr && m_handle == nullptr) {
        m_lastResult = Open();
        Close();
    }
    if (m_decoder == nullptr || m_decoder->GetInfo() == nullptr)
        return false;
    const PlugInInfo& head = m_decoder->GetInfo()->Head();
    // The length is bounded by the array because the name may fill it without a terminating zero.
    std::string name(head.name, strnlen(head.name, sizeof head.name));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // Older decoders called themselves a RAW plug-in; ours is named for the camera formats it reads.
    return name.find("raw plug-in") != std::string::npos || name.find("camera raw") != std::string::npos;
}

bool Image::SupportsStepwiseDecode()
{
    if (m_decoder == nullptr || (!m_decoder->IsLoaded() && m_decoder->Load() != PLUGIN_LOAD_OK))
        return false;
    const std::string path = orquil::text::Utf16ToUtf8(m_decoder->GetPath());
    // RTLD_NOLOAD yields a handle only if the plug-in is already in memory, which is why it is
    // loaded first. The dlclose below gives back just this extra reference and does not unload the
    // plug-in.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr)
        return false;
    const bool exported = dlsym(module, "IDP_PageDecodeStart") != nullptr;
    dlclose(module);
    return exported;
}

int Image::GetErrorText(HINSTANCE module, std::u16string& text, std::size_t size)
{
    (void)module;
    return ThePlugInManager().GetDecoderResultText(m_decoder, m_lastResult, text, size);
}

double Image::GetScaleX(int page)
{
    const Page* record = LazyPage(page);
    if (record == nullptr || record->pageInfo.width == 0 || record->pageInfo.height == 0)
        return 1.0;
    const double width = record->decodedWidth != 0 ? record->decodedWidth : record->pageInfo.width;
    const double height = record->decodedHeight != 0 ? record->decodedHeight : record->pageInfo.height;
    // RotatePageDIB swaps the decoded sides, so after a quarter turn the native width lies along
    // the decoded height. A 4000 x 3000 page decoded to 1000 x 750 and turned by 90 is held as 750
    // x 1000, and the scale is 1000 / 4000 = 0.25.
    const bool turned = record->rotation == 90 || record->rotation == 270;
    return (turned ? height : width) / record->pageInfo.width;
}

double Image::GetScaleY(int page)
{
    const Page* record = LazyPage(page);
    if (record == nullptr || record->pageInfo.width == 0 || record->pageInfo.height == 0)
        return 1.0;
    const double width = record->decodedWidth != 0 ? record->decodedWidth : record->pageInfo.width;
    const double height = record->decodedHeight != 0 ? record->decodedHeight : record->pageInfo.height;
    const bool turned = record->rotation == 90 || record->rotation == 270;
    return (turned ? width : height) / record->pageInfo.height;
}

double Image::GetScaleFactor(int page)
{
    return (GetScaleX(page) + GetScaleY(page)) / 2.0;
}

CDIBPtr Image::GetPageDIB(int page)
{
    const Page* record = PageAt(page);
    return record != nullptr ? record->display : CDIBPtr();
}

CDIBPtr Image::GetPageAltDIB(int page)
{
    const Page* record = PageAt(page);
    return record != nullptr ? record->highDepth : CDIBPtr();
}

CDIBPtr Image::GetPageBestDIB(int page)
{
    const Page* record = PageAt(page);
    if (record == nullptr)
        return {};
    return record->highDepth.IsValid() ? record->highDepth : record->display;
}

bool Image::IsPageDecoded(int page)
{
    const int index = PageIndex(page);
    const Page* record = m_pages.GetAt(index);
    // The decoded flag is consulted for the current page only; any other page counts as decoded as
    // soon as it has a record.
    return record != nullptr && (index != m_currentPage || (record->flags & PAGE_DECODED) != 0);
}

bool Image::IsPageDecodedFullSize(int page)
{
    OpenLazily();
    const int index = PageIndex(page);
    const Page* record = m_pages.GetAt(index);
    if (record == nullptr)
        return false;
    // A page without a decoded size is taken at its native size here, so for the current page the
    // flag then decides.
    const int width = record->decodedWidth != 0 ? record->decodedWidth : record->pageInfo.width;
    const int height = record->decodedHeight != 0 ? record->decodedHeight : record->pageInfo.height;
    return width == record->pageInfo.width && height == record->pageInfo.height &&
           (index != m_currentPage || (record->flags & PAGE_DECODED) != 0);
}

int Image::GetPageRotation()
{
    const Page* record = PageAt(-1);
    return record != nullptr && record->display.IsValid() ? record->rotation : 0;
}

bool Image::MakePageDisplayDIB(int page)
{
    Page* record = PageAt(page);
    if (record == nullptr)
        return false;
    // An existing display buffer is kept; conversion happens only when the page has nothing but
    // its high-depth pixels.
    if (record->highDepth.IsValid() && !record->display.IsValid()) {
        record->display = record->highDepth->GetPixelFormat() == PF_GREY16
                              ? ConvertGrey16To24(record->highDepth, nullptr, nullptr)
                              : Convert48To24(record->highDepth, nullptr, nullptr);
    }
    return record->display.IsValid();
}

bool Image::RotatePageDIB(int angle)
{
    Page* record = PageAt(-1);
    if (record == nullptr || !record->display.IsValid())
        return false;
    if (angle != 90 && angle != 180 && angle != 270 && angle != -90)
        return false;
    CDIBPtr turned = RotateDIB90(record->display, angle, nullptr, nullptr, 0.0, 1.0);
    if (!turned.IsValid())
        return false;
    record->display = turned;
    if (angle != 180)
        std::swap(record->decodedWidth, record->decodedHeight);
    // Adding 360 keeps the sum from going negative: 0 with -90 gives 270, and 270 with 90 wraps to
    // 0.
    record->rotation = (record->rotation + angle + 360) % 360;
    return true;
}

void Image::SetDevelopSettings(const char16_t* text, std::int32_t length)
{
    if (text == nullptr || length <= 0) {
        if (!m_developSettings.empty()) {
            m_developSettings.clear();
            m_developedWidth = 0;
            m_developedHeight = 0;
        }
        return;
    }
    // The text is taken by length and needs no terminator. The size worked out from it is applied
    // by ReadPageInfo as pages are read; this call does not alter records already in the table. A
    // size of 0 x 0 means the settings give none.
    m_developSettings.assign(text, static_cast<std::size_t>(length));
    int width = 0, height = 0;
    CParameterText(m_developSettings.c_str()).GetCroppedRotatedSize(width, height);
    m_developedWidth = width;
    m_developedHeight = height;
}

bool Image::GetRawMultipliers(float* out) const
{
    // The caller's array needs room for four floats. They are written even when the result is
    // false, and are then whatever the image holds, 1.0 each to begin with.
    if (out != nullptr)
        std::copy(m_rawMultipliers.begin(), m_rawMultipliers.end(), out);
    return m_rawMultipliersPresent != 0;
}

bool Image::GetRawRotateInfo(void* out, std::intptr_t argument)
{
    // Only a handle opened here is closed here. Closing one the caller already held would also end
    // a decode in progress.
    const bool opened = m_handle == nullptr;
    if (opened)
        m_lastResult = Open();
    else
        m_lastResult = IMAGE_OK;
    if (m_lastResult == IMAGE_OK && m_handle != nullptr)
        m_lastResult = m_decoder->GetRAWRotateInfo(m_handle, out, argument);
    if (opened)
        Close();
    return m_lastResult == IMAGE_OK;
}

bool Image::QueryOrientation(int* angle, int* value)
{
    // Two 32-bit words: the angle in degrees, then the decoder's companion value.
    std::int32_t record[2] = {0, 0};
    // On failure the caller's variables are left untouched, so they must not be read as an angle
    // of 0.
    if (!GetRawRotateInfo(record, 0))
        return false;
    if (angle != nullptr)
        *angle = record[0];
    if (value != nullptr)
        *value = record[1];
    return true;
}

void Image::SetOutputProfile(const char16_t* text, bool fromDevelop)
{
    // Cleared before the test, so null or empty text removes an earlier profile.
    m_outputProfilePath.clear();
    if (text == nullptr || *text == 0)
        return;
    // Develop settings name the space their render writes the pixels in.
    m_outputProfilePath = fromDevelop ? RawPictureProfilePath(text, nullptr) : std::u16string(text);
}

const char16_t* Image::GetOutputProfilePath()
{
    if (!m_outputProfilePath.empty()) {
        // The file is looked up on each call, and the error_code overload keeps a failed lookup
        // from throwing. If the file is gone the path is forgotten, so later calls return null
        // until a profile is set again. The returned pointer belongs to the image and lasts only
        // until the path changes.
        std::error_code error;
        if (std::filesystem::is_regular_file(orquil::text::Utf16ToUtf8(m_outputProfilePath), error))
            return m_outputProfilePath.c_str();
    }
    m_outputProfilePath.clear();
    return nullptr;
}
