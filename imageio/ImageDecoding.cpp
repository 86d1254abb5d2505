// The decoding side of the image document: whole decodes in one call, and stepwise decodes that
// a viewer's decode thread drives in short slices while another thread asks for progress.

#include "imageio/Image.h"

#include "imageio/ImageDescription.h"
#include "imageio/PageDecoder.h"
#include "imageio/PictureDeveloper.h"
#include "imaging/CDIB.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/develop/ApplyDevelopProcessing.h"
#include "imaging/develop/DevelopRequest.h"
#include "imaging/develop/DevelopedSize.h"

#include <algorithm>
#include <cmath>

// Builds the request for Decode. Fields not set here, such as width, height and allPages, keep the
// defaults of ImageDecodeRequest.
ImageDecodeRequest WholePageRequest(PlugInProgressCallback progress, void* progressContext, bool keepDecodedBuffer)
{
    ImageDecodeRequest request;
    request.bitsPerPixel = 24;
    request.paletteMode = 1;
    request.rasteriseVectorPages = 1;
    request.oversampleVectorPages = 1;
    request.mode = 1;
    request.noRefit = 1;
    request.progress = progress;
    request.progressContext = progressContext;
    request.keepDecodedBuffer = keepDecodedBuffer ? 1 : 0;
    return request;
}

// The size the page now shows at: its buffer's, or the wanted one while nothing is there yet.
void Image::RecordDecodedSize(Page& page, SIZE wanted)
{
    // The display buffer wins when both exist, so a high-depth size is recorded only once the
    // display is gone. DevelopDecodedPage relies on that when it drops the display.
    const CDIBPtr& shown = page.display.IsValid() ? page.display : page.highDepth;
    if (shown.IsValid()) {
        page.decodedWidth = shown->GetWidth();
        page.decodedHeight = shown->GetHeight();
        page.decodedBitCount = shown->GetBitCount();
    } else {
        page.decodedWidth = wanted.cx;
        page.decodedHeight = wanted.cy;
        page.decodedBitCount = 24;
    }
}

// Measured on the steady clock, so a change of the system time cannot distort it. The 32-bit
// result wraps after about 49 days.
std::uint32_t Image::MillisecondsSinceStart() const
{
    const auto elapsed = std::chrono::steady_clock::now() - m_decodeStart;
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// Both ends are inclusive. Without a stored request this is just the current page, and with all
// pages of an empty list it is {0, -1}, which makes the loop in DecodeStart run zero times.
std::pair<int, int> Image::WantedPages() const
{
    const bool all = m_decodeRequest && m_decodeRequest->allPages;
    return all ? std::pair{0, m_pages.GetCount() - 1} : std::pair{m_currentPage, m_currentPage};
}

// The size before any develop. DevelopDecodedPage overwrites pageInfo with the developed size but
// first saves the earlier one in m_ownWidth and m_ownHeight, which therefore win here once both
// are set.
SIZE Image::NativePageSize(const Page& page) const
{
    return m_ownWidth > 0 && m_ownHeight > 0 ? SIZE{m_ownWidth, m_ownHeight}
                                             : SIZE{page.pageInfo.width, page.pageInfo.height};
}

// Works out, without touching pixels, whether the settings text gives the page another size. A
// 6000x4000 page that develops to 3000x4000 answers true; settings that leave the size alone
// answer false. Empty or unreadable settings, a raw result and an unknown native size also answer
// false, which leaves WantedSize with its ordinary fit.
bool Image::DevelopChangesShape(const ImageDecodeRequest& request, const Page& page) const
{
    if (m_developSettings.empty() || request.rawResult || (page.flags & PAGE_WHOLE_AT_ANY_SIZE))
        return false;
    CDevelopParams settings(0);
    if (!ParseDevelopSettings(m_developSettings, settings))
        return false;
    const SIZE native = NativePageSize(page);
    if (native.cx <= 0 || native.cy <= 0)
        return false;
    const SIZE developed = GetDevelopedSize(native, 0, settings, DevelopRequest{});
    return developed.cx != native.cx || developed.cy != native.cy;
}

SIZE Image::WantedSize(const ImageDecodeRequest& request, const Page& page) const
{
    // The page reports its developed size, but the decoder reads the picture as taken: a crop or a
    // turn still to come is decoded in the source's own proportions, or the develop would cut a
    // squeezed picture.
    if (DevelopChangesShape(request, page)) {
        // For a 6000x4000 picture cropped to 3000x4000 and a 600x600 box this asks for 600x400.
        // Fitting the reported size would ask for 450x600 and squeeze the uncropped picture into
        // it.
        const SIZE native = NativePageSize(page);
        return FitSizeWithin(request.width, request.height, native.cx, native.cy);
    }
    SIZE wanted = FitSizeWithin(request.width, request.height, page.pageInfo.width, page.pageInfo.height);
    // A pixel budget counts only for pages that can be drawn whole at any size. It then replaces
    // the box fit, and unlike that fit it may enlarge the page.
    if (request.pixelBudget != 0 && (page.flags & PAGE_WHOLE_AT_ANY_SIZE))
        wanted = ScaleSizeToArea(request.pixelBudget, page.pageInfo.width, page.pageInfo.height);
    return wanted;
}

// Shared by Decode, which passes whole as true, and the stepwise start, which passes false. Vector
// rasterising, the plug-in option, noRefit and keepDecodedBuffer reach the decoder only in a whole
// decode, keepRawSize only in a stepwise one.
void Image::FillDecodeParams(PageDecodeParams& params, const ImageDecodeRequest& request, int page, SIZE wanted,
                             bool whole)
{
    params.page = page;
    params.width = wanted.cx;
    params.height = wanted.cy;
    params.bitsPerPixel = request.bitsPerPixel;
    params.paletteMode = request.paletteMode;
    params.gamma = request.gamma;
    params.flags = 0;
    if (request.topDown)
        params.flags |= DECODE_TOP_DOWN;
    // Grey output is requested only together with 8 bits per pixel; at other depths the wish is
    // dropped silently.
    if (request.grey && request.bitsPerPixel == 8)
        params.flags |= DECODE_GREY;
    if (whole && request.rasteriseVectorPages)
        params.flags |= DECODE_RASTERISE_VECTOR;
    if (request.alternativeScaling)
        params.flags |= DECODE_ALTERNATIVE_SCALING;
    if (request.oversampleVectorPages)
        params.flags |= DECODE_OVERSAMPLE_VECTOR;
    if (whole && request.pluginOption)
        params.flags |= DECODE_PLUGIN_OPTION;
    params.mode = request.mode;
    params.noRefit = whole ? request.noRefit : 0;
    params.progress = request.progress;
    params.progressContext = request.progressContext;
    params.keepDecodedBuffer = whole ? request.keepDecodedBuffer : 0;
    params.rawResult = request.rawResult;
    // A raw result is asked for without develop settings, in line with Decode and DecodeStop,
    // which do not develop such a page either.
    if (!request.rawResult && !m_developSettings.empty()) {
        params.developSettings = m_developSettings.c_str();
        params.developSettingsLength = static_cast<std::int32_t>(m_developSettings.size());
    }
    params.isRaw = IsRawImage() ? 1 : 0;
    params.pluginOption2 = request.pluginOption2;
    params.keepRawSize = whole ? 0 : request.keepRawSize;
}

// Without a raw result only m_rawInformation is cleared. The text and multipliers of an earlier
// decode stay in their members, so test m_rawInformation before reading them. Decode also copies
// the render settings, the stepwise start does not.
void Image::TakeRawResults(const PageDecodeParams& params, bool copyRenderSettings)
{
    if (!params.rawResult) {
        m_rawInformation = 0;
        return;
    }
    m_rawInformation = 1;
    m_rawText = params.rawText;
    m_rawMultipliers = params.rawMultipliers;
    m_rawMultipliersPresent = 1;
    if (copyRenderSettings)
        m_rawRenderSettings = params.renderSettings;
}

void Image::TakeOverPalette(Page& page)
{
    HPALETTE palette = m_pageDecoder->TakePalette(true);
    // When the decoder returns the handle the page already holds, deleting it would leave the page
    // with a dead palette. An old palette is deleted only if the page owns it, and a null result
    // leaves the page's palette and its flag as they were.
    if (palette != nullptr && palette != page.palette) {
        if ((page.flags & PAGE_OWNS_PALETTE) && page.palette != nullptr)
            DeletePalette(page.palette);
        page.palette = palette;
    }
    if (palette != nullptr)
        page.flags |= PAGE_OWNS_PALETTE;
    if (HENHMETAFILE metafile = m_pageDecoder->TakeMetafile(true); metafile != nullptr) {
        page.metafile = metafile;
        page.flags |= PAGE_OWNS_METAFILE;
    }
}

// The order matters: the metafile must be in the page before DevelopDecodedPage, which skips pages
// that have one, and the size is recorded last because developing can replace the buffer with one
// of another size.
void Image::TakeDecodedPage(Page& page, SIZE wanted, bool develop)
{
    if (m_pageDecoder->HasHighDepthResult())
        page.highDepth = m_pageDecoder->GetHighDepthResult();
    else
        page.display = m_pageDecoder->GetDisplayResult();
    TakeOverPalette(page);
    // This flag lets WantedSize honour a pixel budget and makes DevelopChangesShape answer false.
    if (page.metafile != nullptr)
        page.flags |= PAGE_WHOLE_AT_ANY_SIZE;
    if (develop)
        DevelopDecodedPage(page);
    RecordDecodedSize(page, wanted);
}

// Replaces the page's pixels with their developed version, made either by the installed
// PictureDeveloper or by ApplyDevelopProcessing. Both roads meet in the same check for a usable
// result, after which the reported page size is corrected. TakeDecodedPage calls it for whole
// decodes, DecodeStop for stepwise ones.
void Image::DevelopDecodedPage(Page& page)
{
    // The decoders hand over the picture as it was taken; its develop settings are applied here.
    // A picture that cannot be developed keeps its undeveloped pixels.
    if (m_developSettings.empty() || page.metafile != nullptr)
        return;
    // A reference to the page's own field, high depth first, so that assigning to pixels further
    // down stores the developed picture back in the buffer it came from.
    CDIBPtr& pixels = page.highDepth.IsValid() ? page.highDepth : page.display;
    if (!pixels.IsValid() || pixels->GetWidth() <= 0 || pixels->GetHeight() <= 0)
        return;
    // The page's own size: the decoder's, not the developed size the document reports.
    const SIZE nativeSize = NativePageSize(page);
    CDIBPtr developed;
    if (const PictureDeveloper developer = GetPictureDeveloper()) {
        // The program's own road: the render Develop mode's Done makes of this file.
        PictureDevelopInput input;
        BOOL notAFile = 0;
        const char16_t* name = m_source != nullptr ? m_source->GetName(&notAFile) : nullptr;
        // The name is passed on as a path only if the source does not report that it is something
        // other than a file.
        if (name != nullptr && !notAFile)
            input.path = name;
        input.isRaw = IsRawImage();
        input.decoded = pixels;
        input.nativeSize = nativeSize;
        input.settings = &m_developSettings;
        developed = developer(input);
    } else {
        // Without the program's road (the stand-alone viewer), the one render call develops the
        // page as decoded: the camera's data of a RAW is not to be had here, so its decoder's
        // picture stands in for it.
        DevelopRenderArguments arguments;
        arguments.settingsText = m_developSettings.c_str();
        // Radii and strengths follow the size the page was decoded at.
        const int decodedSide = std::max(pixels->GetWidth(), pixels->GetHeight());
        const int nativeSide = std::max(nativeSize.cx, nativeSize.cy);
        // A 6000x4000 picture decoded at 1500x1000 gives 0.25. A decode larger than the native
        // size still counts as 1, and so does an unknown native size.
        arguments.scale = nativeSide > 0 ? std::clamp(static_cast<double>(decodedSide) / nativeSide, 1e-3, 1.0) : 1.0;
        arguments.outputOption = pixels->GetBitCount() <= 32 ? 1 : 0;
        developed = ApplyDevelopProcessing(pixels, arguments);
    }
    // Getting the same buffer back means there is nothing to replace, so the page size stays
    // untouched as well.
    if (!developed.IsValid() || developed == pixels)
        return;
    // The document reports the developed picture's own size: the size the settings text gave was
    // worked out before developing, and a view laid out by it would stretch the picture.
    const int decodedSide = std::max(pixels->GetWidth(), pixels->GetHeight());
    const int nativeSide = std::max(nativeSize.cx, nativeSize.cy);
    if (m_useDevelopedSize && decodedSide > 0 && nativeSide > 0) {
        // Converts the developed buffer back to full scale. With a native 6000x4000 decoded at
        // 1500x1000 the scale is 0.25, so a developed 750x1000 is reported as 3000x4000. The cap
        // at 1 keeps an enlarged decode from shrinking the reported size.
        const double scale = std::min(1.0, static_cast<double>(decodedSide) / nativeSide);
        if (m_ownWidth == 0 && m_ownHeight == 0) {
            m_ownWidth = nativeSize.cx; // a later decode still knows the decoder's own size
            m_ownHeight = nativeSize.cy;
        }
        page.pageInfo.width = std::max(1, static_cast<int>(std::lround(developed->GetWidth() / scale)));
        page.pageInfo.height = std::max(1, static_cast<int>(std::lround(developed->GetHeight() / scale)));
    }
    pixels = developed;
    // The old display buffer still shows the undeveloped picture. Dropping it also makes
    // RecordDecodedSize take the size from the developed high-depth buffer.
    if (&pixels == &page.highDepth)
        page.display = CDIBPtr();
}

// Runs a decode from opening to closing in one call: the wanted pages are freed, then each is
// read, decoded, taken over and developed. It refuses to start while a page decoder exists, which
// includes a stepwise decode not yet stopped. On failure the reason is in m_lastResult.
bool Image::Decode(const ImageDecodeRequest& request)
{
    if (m_pageDecoder)
        return false;
    const int first = request.allPages ? 0 : m_currentPage;
    const int last = request.allPages ? m_pages.GetCount() - 1 : m_currentPage;
    for (int page = first; page <= last; ++page)
        FreePage(page);
    m_decodeTime = 0;
    m_lastResult = 0;
    m_decodeStart = std::chrono::steady_clock::now();

    m_lastResult = Open();
    if (m_lastResult < 0) {
        Close();
        return false;
    }
    {
        // GetDecodeProgress, IsDecodeComplete and GetValidRect read this pointer under the same
        // lock from other threads.
        std::lock_guard lock(m_lock);
        m_pageDecoder = std::make_unique<PageDecoder>(m_decoder, m_handle);
    }
    m_decodeMode = request.mode;
    int page = first;
    if (const int result = ReadPageInfo(page); result != IMAGE_OK) {
        m_lastResult = result;
        Close();
        return false;
    }
    for (;;) {
        Page& record = *m_pages.GetAt(page);
        const SIZE wanted = WantedSize(request, record);
        PageDecodeParams params;
        FillDecodeParams(params, request, page, wanted, true);
        m_lastResult = m_pageDecoder->DecodeWhole(params, request.width, request.height);
        if (m_lastResult != IMAGE_OK)
            break;
        record.flags |= PAGE_DECODED;
        const std::uint32_t resultFlags = m_pageDecoder->GetOutput().flags;
        // The same three page flags are set by the stepwise start, but from the bits 0x200, 0x400
        // and 0x800 of its start record. Keep the two mappings in step.
        if (resultFlags & 0x2)
            record.flags |= PAGE_RESULT_FLAG2;
        if (resultFlags & 0x4)
            record.flags |= PAGE_RESULT_FLAG4;
        if (resultFlags & 0x8)
            record.flags |= PAGE_ORIENTATION_APPLIED;
        const PageDecodeParams& used = m_pageDecoder->GetParams();
        // TakeRawResults copies render settings only when a raw result was asked for, so mode 5
        // picks up the camera data and the four multipliers here in either case.
        if (request.mode == 5) {
            m_rawRenderSettings.cameraDescription = used.renderSettings.cameraDescription;
            m_rawRenderSettings.cameraValues = used.renderSettings.cameraValues;
            for (std::size_t i = 0; i < 4; ++i)
                m_rawRenderSettings.multipliers[i] = used.rawMultipliers[i];
        }
        TakeRawResults(used, true);
        record.autoRotated = m_pageDecoder->IsAutoRotated();
        TakeDecodedPage(record, wanted, !request.rawResult);

        // An all-pages request goes past its first page only if one of the two lowest bits of
        // m_info.flags is set.
        if (!request.allPages || !(m_info.flags & 0x3))
            break;
        // Bounded by the page count: running out of pages ends the decode normally.
        if (page + 1 >= m_info.pageCount)
            break;
        if (const int result = ReadPageInfo(page + 1); result != IMAGE_OK) {
            m_lastResult = result;
            break;
        }
        ++page;
        FreePage(page);
    }
    Close();
    // Running out of pages is a success only for an all-pages decode. If the very first page could
    // not be read, the method has already returned false above with that code.
    if (m_lastResult == IMAGE_NO_SUCH_PAGE && request.allPages)
        m_lastResult = IMAGE_OK;
    m_decodeTime = MillisecondsSinceStart();
    return m_lastResult == IMAGE_OK;
}

// Opens the image and starts its current page, but leaves the stepping to the caller, who calls
// DecodeStep repeatedly and ends with DecodeStop. The request is copied because later steps, the
// progress queries and DecodeStop still consult it.
bool Image::DecodeStart(const ImageDecodeRequest& request)
{
    // A second start is refused before anything of the running decode changes.
    if (m_pageDecoder)
        return false;
    m_decodeRequest = std::make_unique<ImageDecodeRequest>(request);
    m_decodeMode = request.mode;
    const auto [first, last] = WantedPages();
    for (int page = first; page <= last; ++page)
        FreePage(page);
    m_lastResult = 0;
    m_decodeStart = std::chrono::steady_clock::now();
    // Tells DecodeStop that a start time is valid and the elapsed time should be taken.
    m_decodeStarted = true;
    if (Open() < 0) {
        Close();
        m_decodeTime = 0;
        m_decodeStarted = false;
        return false;
    }
    {
        std::lock_guard lock(m_lock);
        m_pageDecoder = std::make_unique<PageDecoder>(m_decoder, m_handle);
    }
    return StartProgressiveDecode();
}

bool Image::StartProgressiveDecode()
{
    return StartProgressiveDecodeCode() == IMAGE_OK;
}

// Starts the page at m_currentPage, for DecodeStart as well as for DecodeStep when it moves on. It
// returns the code rather than a bool so that DecodeStep can tell running out of pages from a real
// failure.
int Image::StartProgressiveDecodeCode()
{
    if (!m_pageDecoder)
        return IMAGE_WRONG_STATE;
    if (const int result = ReadPageInfo(m_currentPage); result != IMAGE_OK) {
        if (m_currentPage == 0)
            m_lastResult = result;
        return result;
    }
    const ImageDecodeRequest request = m_decodeRequest ? *m_decodeRequest : ImageDecodeRequest{};
    Page& page = *m_pages.GetAt(m_currentPage);
    const SIZE wanted = WantedSize(request, page);
    PageDecodeParams params;
    FillDecodeParams(params, request, m_currentPage, wanted, false);
    m_lastResult = m_pageDecoder->Start(params, request.width, request.height);
    TakeRawResults(m_pageDecoder->GetParams(), false);
    if (m_lastResult != IMAGE_OK) {
        // DecodeStop closes the image and frees the page decoder, so the code is saved first and
        // put back afterwards. After this path m_pageDecoder is null, which is why DecodeStep
        // tests it before stopping.
        const int failure = m_lastResult;
        DecodeStop(true);
        m_lastResult = failure;
        return failure;
    }
    // The page gets its buffers before the first step, so a view has something to paint while the
    // decode is running.
    page.display = m_pageDecoder->GetDisplayResult();
    if (m_pageDecoder->HasHighDepthResult())
        page.highDepth = m_pageDecoder->GetHighDepthResult();
    // The page owns no handles yet. TakeOverPalette sets the ownership flags again when the
    // decoder gives up its palette or metafile.
    page.flags &= ~(PAGE_DECODED | PAGE_OWNS_METAFILE | PAGE_OWNS_PALETTE);
    if (m_pageDecoder->TakeMetafile(false) != nullptr)
        page.flags |= PAGE_WHOLE_AT_ANY_SIZE;
    const std::uint32_t startFlags = m_pageDecoder->GetStartRecord().flags;
    if (startFlags & 0x200)
        page.flags |= PAGE_RESULT_FLAG2;
    if (startFlags & 0x400)
        page.flags |= PAGE_RESULT_FLAG4;
    if (startFlags & 0x800)
        page.flags |= PAGE_ORIENTATION_APPLIED;
    RecordDecodedSize(page, wanted);
    return IMAGE_OK;
}

// Advances the decode by one slice. True means no error, not that the picture is finished: ask
// IsDecodeComplete for that. With all pages wanted, finishing one page starts the next within the
// same call.
bool Image::DecodeStep(int steps, int* count, RECT* rectangles)
{
    if (!m_pageDecoder) {
        m_lastResult = IMAGE_WRONG_STATE;
        return false;
    }
    m_lastResult = m_pageDecoder->Step(steps, count, rectangles);
    if (m_lastResult != IMAGE_OK)
        return false;
    // Progress is counted in ten-thousandths, so 10000 is a finished page.
    if (m_pageDecoder->GetProgress(false) < 10000)
        return true;

    Page& page = *m_pages.GetAt(m_currentPage);
    page.display = m_pageDecoder->GetDisplayResult();
    if (m_pageDecoder->HasHighDepthResult())
        page.highDepth = m_pageDecoder->GetHighDepthResult();
    TakeOverPalette(page);
    page.flags |= PAGE_DECODED;
    page.autoRotated = m_pageDecoder->IsAutoRotated();
    // For a single page the page decoder stays alive here. The caller still has to call
    // DecodeStop, which develops the finished page and closes the image.
    if (!m_decodeRequest || !m_decodeRequest->allPages)
        return true;

    // The start works on m_currentPage, so the index moves first and is taken back if the start
    // fails.
    ++m_currentPage;
    const int result = StartProgressiveDecodeCode();
    if (result == IMAGE_OK)
        return true;
    // The next page could not be started: only running out of pages ends the decode normally.
    --m_currentPage;
    if (result == IMAGE_NO_SUCH_PAGE) {
        // Drops the entry of the page that turned out not to exist. With five entries and the
        // current index back at 3, entry 4 is removed and the page count becomes 4.
        // IsDecodeComplete reads the list under the same lock.
        if (m_pages.GetCount() > m_currentPage + 1) {
            std::lock_guard lock(m_lock);
            m_pages.RemoveAt(m_currentPage + 1);
        }
        m_info.pageCount = m_pages.GetCount();
        if (m_pageDecoder)
            DecodeStop(false);
        m_lastResult = IMAGE_OK;
        return true;
    }
    if (m_pageDecoder)
        DecodeStop(false);
    m_lastResult = result;
    return false;
}

// Ends a stepwise decode: takes over the last buffers and handles, develops a complete page, frees
// the page decoder and closes the image. It returns 1, or IMAGE_WRONG_STATE if nothing is running.
int Image::DecodeStop(bool partial)
{
    if (!m_pageDecoder)
        return IMAGE_WRONG_STATE;
    if (Page* page = PageAt(-1); page != nullptr) {
        page->display = m_pageDecoder->GetDisplayResult();
        if (m_pageDecoder->HasHighDepthResult())
            page->highDepth = m_pageDecoder->GetHighDepthResult();
        TakeOverPalette(*page);
        // With partial false the page counts as complete without asking for the progress. With
        // partial true it still does if the decoder had reached 10000.
        const bool complete = !partial || m_pageDecoder->GetProgress(false) == 10000;
        if (complete)
            page->flags |= PAGE_DECODED;
        else
            page->flags &= ~PAGE_DECODED;
        page->autoRotated = m_pageDecoder->IsAutoRotated();
        // What a stepwise decode showed while it ran was the picture as taken: a complete page
        // is developed now, and replaces it.
        if (complete && !(m_decodeRequest && m_decodeRequest->rawResult)) {
            DevelopDecodedPage(*page);
            // Passing the page's recorded size keeps it unchanged when there is no buffer to
            // measure.
            RecordDecodedSize(*page, SIZE{page->decodedWidth, page->decodedHeight});
        }
    }
    if (m_decodeStarted)
        m_decodeTime = MillisecondsSinceStart();
    m_decodeStarted = false;
    {
        // Freed under the lock, so a thread asking for progress or the valid rectangle cannot be
        // left using a destroyed decoder.
        std::lock_guard lock(m_lock);
        m_pageDecoder.reset();
    }
    // Carries the measured time across Close, whatever that does to the member.
    const std::uint32_t time = m_decodeTime;
    Close();
    m_decodeTime = time;
    return 1;
}

// From 0 to 10000. While a decode runs the figure comes from the page decoder, told whether all
// pages are wanted; otherwise it is 10000 for a decoded page and 0 for anything else.
int Image::GetDecodeProgress()
{
    std::lock_guard lock(m_lock);
    if (m_pageDecoder)
        return m_pageDecoder->GetProgress(m_decodeRequest && m_decodeRequest->allPages);
    const Page* page = PageAt(-1);
    return page != nullptr && (page->flags & PAGE_DECODED) ? 10000 : 0;
}

bool Image::IsDecodeComplete()
{
    std::lock_guard lock(m_lock);
    if (m_decodeRequest && m_pageDecoder) {
        if (m_pageDecoder->GetProgress(false) != 10000)
            return false;
        // With all pages wanted, a finished page is not enough: it must also be the last in the
        // list.
        return !m_decodeRequest->allPages || m_currentPage == m_pages.GetCount() - 1;
    }
    const Page* page = PageAt(-1);
    return page != nullptr && (page->flags & PAGE_DECODED) != 0;
}

void Image::GetValidRect(RECT* rect)
{
    if (rect == nullptr)
        return;
    // A view paints while the decode thread may end the decode and free its page decoder.
    std::lock_guard lock(m_lock);
    if (m_pageDecoder) {
        *rect = m_pageDecoder->GetValidRect();
        return;
    }
    // With no decode running the whole recorded size counts as valid, and without a page the
    // rectangle is empty.
    const Page* page = PageAt(-1);
    *rect = page != nullptr ? RECT{0, 0, page->decodedWidth, page->decodedHeight} : RECT{};
}
