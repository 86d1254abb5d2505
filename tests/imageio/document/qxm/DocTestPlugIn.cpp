// A decoder and encoder of the test format in DocFormat.h. Build variants:
//   DOC_FORMAT      format id letters and extension
//   DOC_ONE_SHOT    no encoder job entries: every file is written by IEP_ImageEncodeW alone
//   DOC_ONLY_RGB24  the encoder accepts 24-bit colour only

#include "tests/imageio/document/qxm/DocFormat.h"

#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "platform/qxm/GlobalMemory.h"
#include "platform/qxm/ImagePlugInRecords.h"
#include "platform/qxm/MD_MetadataList.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

namespace {

// The 40-byte header of a Windows bitmap. It is copied to and from raw memory as a block, so the
// order and width of its fields must stay as they are.
struct DibHeader {
    std::uint32_t size;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t planes;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint32_t sizeImage;
    std::int32_t xPelsPerMeter;
    std::int32_t yPelsPerMeter;
    std::uint32_t clrUsed;
    std::uint32_t clrImportant;
};
// Padding or a changed field would shift everything that follows the header in a packed bitmap.
static_assert(sizeof(DibHeader) == 40);

// What a PlugInHandle of the decoder points to: the parsed file and the position of a stepwise
// decode. There is one position per handle, so two stepwise decodes on the same handle would
// disturb each other.
struct OpenFile {
    doc::File file;
    std::uint32_t stepPage = 0;
    std::uint32_t nextRow = 0;
};

/// Files still open when the library goes are freed with it.
struct OpenFiles {
    // Guards the set only. The contents of an OpenFile are read and changed without it.
    std::mutex lock;
    std::set<OpenFile*> files;
    ~OpenFiles()
    {
        for (OpenFile* file : files)
            delete file;
    }
};
OpenFiles g_open;

// These records have static storage because the host receives pointers to them and reads them
// after the call has returned.
IDP_FormatInfo g_formats[1];
PlugInInfo g_info;
IEP_FormatInfo g_encoderFormats[1];
PlugInInfo g_encoderInfo;

// Rounds a row up to a multiple of four bytes, as bitmaps require. A 24-bit row of 5 pixels holds
// 15 bytes: (120 + 31) / 32 = 4, times 4 gives 16.
std::size_t Stride(std::uint32_t width, std::uint32_t bits)
{
    return ((std::size_t{width} * bits + 31) / 32) * 4;
}

// Allocates a new block holding one GUID on each call. Nothing in this plug-in keeps or frees it,
// so it belongs to whoever receives the record.
HGLOBAL KindList()
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, sizeof(GUID));
    std::memcpy(GlobalLock(block), &MetadataKind::PageText, sizeof(GUID));
    GlobalUnlock(block);
    return block;
}

} // namespace

// Counters and the last request, read by the tests through dlsym.
QXM_EXPORT std::atomic<int> Test_OpenCalls;
QXM_EXPORT std::atomic<int> Test_DecodeCalls;
QXM_EXPORT std::atomic<int> Test_LastWantedWidth;
QXM_EXPORT std::atomic<int> Test_LastWantedHeight;
QXM_EXPORT std::atomic<int> Test_MetadataCalls;
// The counters start at zero when the library is loaded and nothing here resets them, so a test
// has to compare values from before and after.
std::atomic<int> Test_OpenCalls{0};
std::atomic<int> Test_DecodeCalls{0};
std::atomic<int> Test_LastWantedWidth{0};
std::atomic<int> Test_LastWantedHeight{0};
std::atomic<int> Test_MetadataCalls{0};

QXM_EXPORT std::int32_t IDP_Init(PlugInHostRecord* host)
{
    if (host == nullptr)
        return -1;
    // Clearing the records first also supplies the final zero of each name, since strncpy is given
    // one byte less than the field holds.
    g_info = PlugInInfo{};
    std::strncpy(g_info.name, "Document test " DOC_FORMAT, sizeof g_info.name - 1);
    g_info.itemCount = 1;
    g_info.items = g_formats;
    g_formats[0] = IDP_FormatInfo{};
    g_formats[0].formatId = MakeFormatId(DOC_FORMAT);
    std::strncpy(g_formats[0].description, "Test documents", sizeof g_formats[0].description - 1);
    std::strncpy(g_formats[0].shortName, DOC_FORMAT, sizeof g_formats[0].shortName - 1);
    // The explicit zero plus the literal's own one end the extension list with an empty entry.
    g_formats[0].extensions = DOC_EXTENSION "\0";
    g_formats[0].color = 0xFFFFFFFF;
    return 0;
}

// Does not touch files that are still open; the destructor of g_open deletes those.
QXM_EXPORT std::int32_t IDP_Free()
{
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetPlugInInfo(void** info)
{
    *info = &g_info;
    return 0;
}

QXM_EXPORT std::int32_t IDP_OpenImageW(const ImageOpenRecord* record, PlugInHandle* handle)
{
    ++Test_OpenCalls;
    // Works only from bytes in memory; a record without data is refused even if it names a file.
    if (record->data == nullptr || record->size <= 0)
        return -1;
    // Owned here until the end, so a file that fails to parse is freed on return. Decode copies
    // texts and pixels, so the record's bytes are not needed after this call.
    auto file = std::make_unique<OpenFile>();
    if (!doc::Decode(static_cast<const std::uint8_t*>(record->data), static_cast<std::size_t>(record->size),
                     file->file))
        return -1;
    std::lock_guard lock(g_open.lock);
    // Entered in the set before ownership is released, so an exception from the insertion still
    // frees the file.
    g_open.files.insert(file.get());
    *handle = file.release();
    return 0;
}

QXM_EXPORT std::int32_t IDP_CloseImage(PlugInHandle handle)
{
    auto* file = static_cast<OpenFile*>(handle);
    {
        // The entry has to leave the set before the file is deleted, or the destructor of g_open
        // would delete it a second time.
        std::lock_guard lock(g_open.lock);
        g_open.files.erase(file);
    }
    delete file;
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetImageInfo(PlugInHandle handle, ImageInfoRecord* info)
{
    const doc::File& file = static_cast<OpenFile*>(handle)->file;
    // flags carries the request in and the answer out, so the request must be read before the
    // record is cleared.
    const bool wantsKinds = (info->flags & IMAGE_INFO_KIND_LIST) != 0;
    *info = ImageInfoRecord{};
    // Only the two lowest bits reach the host. kEndlessPageInfo, 0x100, steers this plug-in and is
    // held back.
    info->flags = file.infoFlags & 0x3;
    info->formatId = MakeFormatId(DOC_FORMAT);
    // The first page speaks for the whole image. It exists, because Decode refuses a file with no
    // pages.
    info->width = static_cast<std::int32_t>(file.pages[0].width);
    info->height = static_cast<std::int32_t>(file.pages[0].height);
    info->bitsPerChannel = file.pages[0].bits == 64 ? 16 : 8;
    info->samplesPerPixel = file.pages[0].bits == 8 ? 1 : 3;
    info->pageCount = static_cast<std::int32_t>(file.pages.size());
    if (wantsKinds && !file.pages[0].text.empty()) {
        info->flags |= IMAGE_INFO_KIND_LIST;
        info->kindCount = 1;
        info->kinds = KindList();
    }
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetPageInfo(PlugInHandle handle, std::uint32_t index, PageInfoRecord* info)
{
    const doc::File& file = static_cast<OpenFile*>(handle)->file;
    // With kEndlessPageInfo set, an index past the end wraps round: in a file of 3 pages, index 7
    // answers for page 1. Without it such an index gives -9, which is how a host can find the end.
    if (index >= file.pages.size() && !(file.infoFlags & doc::kEndlessPageInfo))
        return -9;
    const doc::Page& page = file.pages[index % file.pages.size()];
    const bool wantsKinds = (info->flags & PAGE_INFO_KIND_LIST) != 0;
    *info = PageInfoRecord{};
    // kWholeAtAnySize has the same bit in the file and in the record, so it is passed straight
    // through; the other test flags of the page are masked off.
    info->flags = (page.bits == 8 ? PAGE_INFO_GREYSCALE : 0) | (page.flags & doc::kWholeAtAnySize);
    info->width = static_cast<std::int32_t>(page.width);
    info->height = static_cast<std::int32_t>(page.height);
    info->bitsPerChannel = page.bits == 64 ? 16 : 8;
    info->samplesPerPixel = page.bits == 8 ? 1 : 3;
    if (wantsKinds && !page.text.empty()) {
        info->flags |= PAGE_INFO_KIND_LIST;
        info->kindCount = 1;
        info->kinds = KindList();
    }
    return 0;
}

QXM_EXPORT std::int32_t IDP_PageDecode(PlugInHandle handle, const PageDecodeInput* input, PageDecodeOutput* output)
{
    // Counted before any check, so refused and failing decodes are included.
    ++Test_DecodeCalls;
    const doc::File& file = static_cast<OpenFile*>(handle)->file;
    if (input->pageIndex < 0 || static_cast<std::size_t>(input->pageIndex) >= file.pages.size())
        return -9;
    // The wanted size is only noted for the tests; the page is always returned at its own size.
    // Noting it before the failure check makes it readable for a failing page too.
    Test_LastWantedWidth = input->width;
    Test_LastWantedHeight = input->height;
    const doc::Page& page = file.pages[static_cast<std::size_t>(input->pageIndex)];
    if (page.flags & doc::kFailsToDecode)
        return -1;
    // Asked once, before anything is allocated, so stopping here leaves nothing to free.
    if ((page.flags & doc::kAsksProgress) && input->progress != nullptr &&
        input->progress(input->progressContext, 0, 1) == 0)
        return -11;
    const std::uint32_t colors = page.bits == 8 ? 256 : 0;
    const std::size_t stride = Stride(page.width, page.bits);
    // Header, colour table and rows in one block: a 24-bit page of 5x2 needs 40 + 0 + 2 * 16 = 72
    // bytes. GHND zeroes the memory, so the padding of each row is zero.
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DibHeader) + 4 * colors + stride * page.height);
    if (block == nullptr)
        return -10;
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    const DibHeader header{40,
                           static_cast<std::int32_t>(page.width),
                           static_cast<std::int32_t>(page.height),
                           1,
                           static_cast<std::uint16_t>(page.bits),
                           0,
                           static_cast<std::uint32_t>(stride * page.height),
                           2835,
                           2835,
                           colors,
                           0};
    std::memcpy(bytes, &header, sizeof header);
    for (std::uint32_t i = 0; i < colors; ++i) {
        // The same value in red, green and blue: entry 200 becomes 0x00C8C8C8.
        const std::uint32_t grey = i | (i << 8) | (i << 16);
        std::memcpy(bytes + sizeof header + 4 * i, &grey, 4);
    }
    std::uint8_t* bits = bytes + sizeof header + 4 * colors;
    // The positive height in the header means rows stored bottom up, while the page holds them top
    // down. With 3 rows, page row 0 goes to offset 2 * stride.
    for (std::uint32_t row = 0; row < page.height; ++row)
        std::memcpy(bits + std::size_t{page.height - 1 - row} * stride, &page.pixels[row * doc::RowBytes(page)],
                    doc::RowBytes(page));
    GlobalUnlock(block);
    // The block passes to the caller, unlocked; the plug-in keeps no pointer to it.
    output->packedDib = block;
    return 0;
}

/// Rows top down, one per step, for 8- and 24-bit pages; other pages are left to a whole decode.
QXM_EXPORT std::int32_t IDP_PageDecodeStart(PlugInHandle handle, const PageDecodeInput* input,
                                            StepwiseStartRecord* start)
{
    auto& open = *static_cast<OpenFile*>(handle);
    if (input->pageIndex < 0 || static_cast<std::size_t>(input->pageIndex) >= open.file.pages.size())
        return -9;
    const doc::Page& page = open.file.pages[static_cast<std::size_t>(input->pageIndex)];
    // Refusing here rather than at the first step lets the host learn at once that this page has
    // no stepwise decode.
    if (page.bits == 64 || (page.flags & doc::kFailsToDecode))
        return -1;
    // Start selects the page and rewinds the row position, so it must come before the steps:
    // IDP_PageDecodeStep takes no page index and relies on these two fields.
    open.stepPage = static_cast<std::uint32_t>(input->pageIndex);
    open.nextRow = 0;
    start->flags = STEPWISE_ROWS_TOP_DOWN;
    start->width = static_cast<std::int32_t>(page.width);
    start->height = static_cast<std::int32_t>(page.height);
    start->bitsPerPixel = static_cast<std::int32_t>(page.bits);
    start->colorCount = page.bits == 8 ? 256 : 0;
    for (std::uint32_t i = 0; i < 256 && page.bits == 8; ++i)
        start->colorTable[i] = i | (i << 8) | (i << 16);
    return 0;
}

QXM_EXPORT std::int32_t IDP_PageDecodeStep(PlugInHandle handle, DecodeStepRecord* step)
{
    auto& open = *static_cast<OpenFile*>(handle);
    const doc::Page& page = open.file.pages[open.stepPage];
    step->total = static_cast<std::int32_t>(page.height);
    step->done = static_cast<std::int32_t>(open.nextRow);
    // After the last row a further step still succeeds, with done equal to total and no rectangle
    // or data filled in. The host has to recognise the end by those two numbers.
    if (open.nextRow >= page.height)
        return 0;
    step->left = 0;
    // With kBadStep a page 40 wide announces columns 0 to 41, although data still holds a row of
    // 40. A host must compare the rectangle with the page size before it copies.
    step->right = static_cast<std::int32_t>(page.width) + ((page.flags & doc::kBadStep) ? 1 : 0);
    step->top = static_cast<std::int32_t>(open.nextRow);
    step->bottom = step->top + 1;
    // Points into the open file instead of a copy, so it must not be used after IDP_CloseImage.
    step->data = &page.pixels[open.nextRow * doc::RowBytes(page)];
    // Counts the row just delivered: the first step reports done as 1, and the last one reports
    // done equal to total.
    step->done = static_cast<std::int32_t>(++open.nextRow);
    return 0;
}

QXM_EXPORT std::int32_t IDP_PageDecodeStop(PlugInHandle handle)
{
    static_cast<OpenFile*>(handle)->nextRow = 0;
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetMetadataList(PlugInHandle handle, std::uint32_t index, std::uint32_t, std::uint64_t,
                                            MD_MetadataList* list)
{
    const doc::File& file = static_cast<OpenFile*>(handle)->file;
    // Pages do not wrap round here, even when kEndlessPageInfo makes IDP_GetPageInfo answer for
    // the same index.
    if (index >= file.pages.size() || list == nullptr)
        return -9;
    // Counts only requests for an existing page; those refused above are left out.
    ++Test_MetadataCalls;
    const std::string& text = file.pages[index].text;
    if (!text.empty()) {
        // A page text that is an XMP packet is reported as the page's packet too.
        const bool isPacket = text.rfind("<x:xmpmeta", 0) == 0;
        for (const GUID* kind : {&MetadataKind::PageText, &MetadataKind::XmpPacket}) {
            // Comparing addresses is enough, since the loop runs over the addresses of these same
            // two objects. The packet comes last, so break skips nothing else.
            if (kind == &MetadataKind::XmpPacket && !isPacket)
                break;
            MD_MetadataItem* item = CStringMetadataItem::Create(*kind, text.c_str());
            list->AddItem(item);
            // Gives up the reference from Create once the item has been added to the list.
            item->Release();
        }
    }
    return 0;
}

// The encoder side.
namespace {

// What the encoder's job handle points to. Pages gather in memory and the file is written only by
// IEP_ImageEncodeFinish, so an unfinished job leaves nothing on disk.
struct Job {
    std::string path;
    std::vector<doc::Page> pages;
};

// The reverse of IDP_PageDecode: turns a bitmap header and its padded rows into a packed, top-down
// page. It returns false for a depth or size it does not take.
bool PageFromRecord(const EncodeImageRecord* image, doc::Page& page)
{
    DibHeader header;
    // Copied out rather than read through a cast, so the record's header needs no particular
    // alignment.
    std::memcpy(&header, image->header, sizeof header);
    if ((header.bitCount != 8 && header.bitCount != 24 && header.bitCount != 64) || header.width <= 0 ||
        header.height == 0)
        return false;
    page.width = static_cast<std::uint32_t>(header.width);
    page.height = static_cast<std::uint32_t>(header.height < 0 ? -header.height : header.height);
    page.bits = header.bitCount;
    const std::size_t stride = Stride(page.width, page.bits);
    page.pixels.resize(doc::RowBytes(page) * page.height);
    const auto* bits = static_cast<const std::uint8_t*>(image->bits);
    for (std::uint32_t row = 0; row < page.height; ++row) {
        // A negative height means the rows are already top down. Otherwise they are turned over:
        // with 3 rows, page row 0 is read from source row 2.
        const std::uint32_t source = header.height < 0 ? row : page.height - 1 - row;
        std::memcpy(&page.pixels[row * doc::RowBytes(page)], bits + source * stride, doc::RowBytes(page));
    }
    if ((image->flags & ENCODE_IMAGE_HAS_METADATA) && image->metadata != nullptr) {
        std::uint32_t size = 0;
        // The text ends at its first zero byte or at size, whichever comes first, so it need not
        // be terminated.
        if (const std::uint8_t* text = GetPageTextBytes(image->metadata, &size); text != nullptr)
            page.text.assign(reinterpret_cast<const char*>(text), strnlen(reinterpret_cast<const char*>(text), size));
    }
    return true;
}

bool WriteFile(const std::string& path, const std::vector<doc::Page>& pages)
{
    for (const doc::Page& page : pages) {
        // A page with this text makes writing fail on demand. The check comes before the file is
        // opened, so an existing file is not truncated.
        if (page.text == "fail-finish")
            return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    doc::File content;
    content.infoFlags = 0x1;
    content.pages = pages;
    const std::string bytes = doc::Encode(content);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// A null path gives an empty string.
std::string Narrow(const char16_t* path)
{
    std::string out;
    for (; path != nullptr && *path != 0; ++path)
        out.push_back(static_cast<char>(*path)); // test paths are ASCII
    return out;
}

} // namespace

QXM_EXPORT std::int32_t IEP_Init(PlugInHostRecord* host)
{
    return host != nullptr ? 0 : -1;
}

QXM_EXPORT std::int32_t IEP_GetPlugInInfo(void** info)
{
    // The encoder's records are filled on each query, not in IEP_Init, so this call does not
    // depend on what ran before it.
    g_encoderInfo = PlugInInfo{};
    std::strncpy(g_encoderInfo.name, "Document test writer", sizeof g_encoderInfo.name - 1);
    g_encoderFormats[0] = IEP_FormatInfo{};
    g_encoderFormats[0].formatId = MakeFormatId(DOC_FORMAT);
    std::strncpy(g_encoderFormats[0].description, "Test documents", sizeof g_encoderFormats[0].description - 1);
    std::strncpy(g_encoderFormats[0].shortName, DOC_FORMAT, sizeof g_encoderFormats[0].shortName - 1);
    std::strncpy(g_encoderFormats[0].extension, DOC_EXTENSION, sizeof g_encoderFormats[0].extension - 1);
    g_encoderInfo.itemCount = 1;
    g_encoderInfo.items = g_encoderFormats;
    *info = &g_encoderInfo;
    return 0;
}

QXM_EXPORT std::int32_t IEP_GetValidPixelFormats(std::uint32_t, const void*, std::int32_t* count,
                                                 std::uint32_t* formats)
{
#ifdef DOC_ONLY_RGB24
    static constexpr std::uint32_t kFormats[] = {40};
#else
    static constexpr std::uint32_t kFormats[] = {72, 40, 48};
#endif
    constexpr std::int32_t kCount = static_cast<std::int32_t>(sizeof kFormats / sizeof kFormats[0]);
    // On entry count is the room in formats, on return the number written. If the room is too
    // small, nothing is written and count keeps its value.
    if (*count < kCount)
        return -1;
    std::memcpy(formats, kFormats, sizeof kFormats);
    *count = kCount;
    return 0;
}

QXM_EXPORT std::int32_t IEP_ImageEncodeW(const EncodeStartRecord* start, const void*, const EncodeInformation*,
                                         const EncodeImageRecord* image, const ProgressPair* progress)
{
    doc::Page page;
    if (start->fileName == nullptr || !PageFromRecord(image, page))
        return -1;
    // Asked after the page has been read but before the file is opened, so an answer of 0 leaves
    // no file behind.
    if (progress != nullptr && progress->callback != nullptr && progress->callback(progress->context, 1, 1) == 0)
        return -11;
    return WriteFile(Narrow(start->fileName), {page}) ? 0 : -3;
}

#ifndef DOC_ONE_SHOT
QXM_EXPORT std::int32_t IEP_ImageEncodeStartW(std::int32_t, const EncodeStartRecord* start, const EncodeInformation*,
                                              PlugInHandle* job)
{
    if (start->fileName == nullptr)
        return -1;
    *job = new Job{Narrow(start->fileName), {}};
    return 0;
}

QXM_EXPORT std::int32_t IEP_ImageEncodePageW(PlugInHandle job, std::int32_t index, const void*,
                                             const EncodeImageRecord* image, const ProgressPair* progress)
{
    auto& pages = static_cast<Job*>(job)->pages;
    doc::Page page;
    // Pages must arrive in order: index has to equal the number already held, so after pages 0 and
    // 1 only 2 is accepted. A refused page leaves the job as it was.
    if (index != static_cast<std::int32_t>(pages.size()) || !PageFromRecord(image, page))
        return -1;
    if (progress != nullptr && progress->callback != nullptr) {
        // Five calls, from 0 of 4 to 4 of 4, so a test sees progress within a page as well as
        // between pages.
        for (int done = 0; done <= 4; ++done)
            progress->callback(progress->context, done, 4);
    }
    pages.push_back(std::move(page));
    return 0;
}

QXM_EXPORT std::int32_t IEP_ImageEncodeFinish(PlugInHandle job, const ProgressPair*)
{
    // Takes the job over, so it is freed whether writing succeeds or fails. The handle must not be
    // used again after this call.
    std::unique_ptr<Job> owned(static_cast<Job*>(job));
    return WriteFile(owned->path, owned->pages) ? 0 : -3;
}
#endif
