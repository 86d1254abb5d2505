// A test image decoder (and, with QXM_ENCODER, encoder) of the trivial format. Build variants:
//   QXM_TAG            the 4-byte tag of the files it opens
//   QXM_NAME           display name;  QXM_SHORT short format name;  QXM_FORMAT format id letters
//   QXM_EXTENSIONS     extension list (zero-separated, ending in an empty string)
//   QXM_BEHAVIOUR      0 well-behaved, 1 throws while decoding, 2 crashes while decoding,
//                      3 lacks IDP_PageDecode (not a decoder)
//   QXM_VERSION        the fourth part of the file version 1.0.0.x
//   QXM_FORMAT_FLAGS   the format's flags (0x2: the plug-in offers a view window)

#include "tests/plugins/qxm/TrivialFormat.h"

#include "metadata/CMetadataItem.h"
#include "platform/qxm/FileVersionNote.h"
#include "platform/qxm/GlobalMemory.h"
#include "platform/qxm/ImagePlugInRecords.h"
#include "platform/qxm/MD_MetadataList.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#ifndef QXM_BEHAVIOUR
// Only the behaviour, the version and the format flags have defaults. A build that leaves out the
// tag, a name, the format letters or the extensions does not compile.
#define QXM_BEHAVIOUR 0
#endif
#ifndef QXM_VERSION
#define QXM_VERSION 0
#endif
#ifndef QXM_FORMAT_FLAGS
#define QXM_FORMAT_FLAGS 0
#endif

QXM_FILE_VERSION(1, 0, 0, QXM_VERSION)

namespace {

// Four characters and the terminating zero; a longer tag is a compile error. Decoder and encoder
// share it, so a variant can open the files it writes.
constexpr char kTag[5] = QXM_TAG;
constexpr GUID kSupportedKinds[] = {MetadataKind::PageText};

// The 40-byte Windows bitmap header. It is copied to and from raw memory as a whole, so the fields
// must keep their order and sizes and leave no padding.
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
static_assert(sizeof(DibHeader) == 40);

// What a decoder's PlugInHandle points to. All pages are decoded when the image is opened;
// stepPage and nextRow are the place of the stepwise decode, so one handle can run only one of
// those at a time.
struct Image {
    std::vector<trivial::Page> pages;
    std::uint32_t stepPage = 0;
    std::uint32_t nextRow = 0;
};

/// Images still open when the library is unloaded (a disabled plug-in is never asked to close
/// them) are freed with it.
struct OpenImages {
    // Guards the set alone, not the images in it: calls that use an open image take no lock.
    std::mutex lock;
    std::set<Image*> images;
    ~OpenImages()
    {
        for (Image* image : images)
            delete image;
    }
};
OpenImages g_open;

IDP_FormatInfo g_formats[1];
PlugInInfo g_info;
std::atomic<int> g_initialised{0};

} // namespace

// Counters the tests read through dlsym.
QXM_EXPORT std::atomic<int> Test_OpenCalls;
QXM_EXPORT std::atomic<int> Test_InitCalls;
QXM_EXPORT std::atomic<int> Test_ReloadOptionsCalls;
// While nonzero, IDP_Init waits: a test holds a load half-way through.
QXM_EXPORT std::atomic<int> Test_HoldInit;

// The options dialog tells decoders to read their settings again.
QXM_EXPORT void ReloadOptions()
{
    ++Test_ReloadOptionsCalls;
}
std::atomic<int> Test_OpenCalls{0};
std::atomic<int> Test_InitCalls{0};
std::atomic<int> Test_ReloadOptionsCalls{0};
std::atomic<int> Test_HoldInit{0};

QXM_EXPORT std::int32_t IDP_Init(PlugInHostRecord* host)
{
    // Counted before the wait and the null check, so a test can see that a load has arrived while
    // it is held, and a refused call counts as well.
    ++Test_InitCalls;
    // Spun, not waited on: an atomic's wait and notify do not meet across libraries loaded apart.
    while (Test_HoldInit.load() != 0)
        std::this_thread::yield();
    if (host == nullptr)
        return -1;
    // The record is cleared first because the strncpy calls below stop one byte short of each
    // field and rely on that last byte being zero.
    g_info = PlugInInfo{};
    std::strncpy(g_info.name, QXM_NAME, sizeof g_info.name - 1);
    g_info.itemCount = 1;
    g_info.items = g_formats;
    g_formats[0] = IDP_FormatInfo{};
    g_formats[0].flags = QXM_FORMAT_FLAGS;
    g_formats[0].formatId = MakeFormatId(QXM_FORMAT);
    std::strncpy(g_formats[0].description, QXM_NAME " images", sizeof g_formats[0].description - 1);
    std::strncpy(g_formats[0].shortName, QXM_SHORT, sizeof g_formats[0].shortName - 1);
    g_formats[0].extensions = QXM_EXTENSIONS;
    g_formats[0].color = 0x00336699;
    g_formats[0].text80 = nullptr;
    g_initialised = 1;
    return 0;
}

QXM_EXPORT std::int32_t IDP_Free()
{
    g_initialised = 0;
    return 0;
}

// Hands out the record that IDP_Init filled and builds nothing itself, so a successful IDP_Init
// has to come first.
QXM_EXPORT std::int32_t IDP_GetPlugInInfo(void** info)
{
    *info = &g_info;
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetSupportedMetadata(std::uint32_t, std::int32_t* count, const GUID** kinds)
{
    *count = 1;
    *kinds = kSupportedKinds;
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetError(std::uint32_t code, char* buffer, std::uint32_t size)
{
    // The code arrives unsigned, so -1500 comes in as 0xFFFFFA24 and is cast back to compare. A
    // size of 0 is refused because size - 1 would wrap round to a huge length.
    if (static_cast<std::int32_t>(code) != -1500 || size == 0)
        return -1;
    std::strncpy(buffer, "The trivial image is upside down", size - 1);
    // strncpy writes no terminator when the text fills the space: with size 4 it copies "The" and
    // this line ends it.
    buffer[size - 1] = 0;
    return 0;
}

QXM_EXPORT std::int32_t IDP_OpenImageW(const ImageOpenRecord* record, PlugInHandle* handle)
{
    ++Test_OpenCalls;
    std::string bytes;
    // Data in memory wins over a file name. With neither, or with a file that cannot be opened,
    // the bytes stay empty and the decoder below is left to judge them.
    if (record->data != nullptr) {
        bytes.assign(static_cast<const char*>(record->data), static_cast<std::size_t>(record->size));
    } else if (record->name != nullptr) {
        std::ifstream file(trivial::NarrowPath(record->name), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Held by a unique_ptr until the end, so a failed decode frees the image and leaves the
    // caller's handle unwritten.
    auto image = std::make_unique<Image>();
    if (!trivial::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), kTag, image->pages))
        return -1;
    std::lock_guard lock(g_open.lock);
    // Entered in the set before ownership is released, so the image is still freed if the insert
    // throws.
    g_open.images.insert(image.get());
    *handle = image.release();
    return 0;
}

QXM_EXPORT std::int32_t IDP_CloseImage(PlugInHandle handle)
{
    auto* image = static_cast<Image*>(handle);
    {
        std::lock_guard lock(g_open.lock);
        // Has to leave the set before it is deleted, or the destructor of g_open would delete it a
        // second time at unload. A null handle passes through both steps without effect.
        g_open.images.erase(image);
    }
    delete image;
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetImageInfo(PlugInHandle handle, ImageInfoRecord* info)
{
    const Image& image = *static_cast<Image*>(handle);
    info->formatId = MakeFormatId(QXM_FORMAT);
    // The first page stands for the whole image, so there must be at least one; the sizes of later
    // pages come from IDP_GetPageInfo.
    info->width = static_cast<std::int32_t>(image.pages[0].width);
    info->height = static_cast<std::int32_t>(image.pages[0].height);
    info->bitsPerChannel = 8;
    info->samplesPerPixel = 1;
    info->pageCount = static_cast<std::int32_t>(image.pages.size());
    if (info->flags & IMAGE_INFO_KIND_LIST) {
        // The list is made only when the caller asks for it, and its block is left for the caller
        // to free. The count and the block size both stand for one GUID and must change together.
        info->kindCount = 1;
        info->kinds = GlobalAlloc(GMEM_FIXED, sizeof(GUID));
        std::memcpy(GlobalLock(info->kinds), &MetadataKind::PageText, sizeof(GUID));
        GlobalUnlock(info->kinds);
    } else {
        info->flags &= ~IMAGE_INFO_KIND_LIST;
    }
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetPageInfo(PlugInHandle handle, std::uint32_t page, PageInfoRecord* info)
{
    const Image& image = *static_cast<Image*>(handle);
    if (page >= image.pages.size())
        return -9;
    info->flags = PAGE_INFO_GREYSCALE;
    info->width = static_cast<std::int32_t>(image.pages[page].width);
    info->height = static_cast<std::int32_t>(image.pages[page].height);
    info->bitsPerChannel = 8;
    info->samplesPerPixel = 1;
    return 0;
}

#if QXM_BEHAVIOUR == 2
// Kept out of line so that the fault happens in a function of its own; the volatile write keeps
// the compiler from dropping the store.
__attribute__((noinline)) static void Crash()
{
    // An aligned, non-null address that is never mapped.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    *reinterpret_cast<volatile int*>(std::uintptr_t{16}) = 1;
#pragma GCC diagnostic pop
}
#endif

#if QXM_BEHAVIOUR != 3
// The well-behaved variant builds a packed DIB in one global memory block: the header, 256 palette
// entries of 4 bytes, then the pixel rows from the bottom up.
QXM_EXPORT std::int32_t IDP_PageDecode(PlugInHandle handle, const PageDecodeInput* input, PageDecodeOutput* output)
{
#if QXM_BEHAVIOUR == 1
    (void)handle, (void)input, (void)output;
    throw std::runtime_error("corrupt trivial image");
#elif QXM_BEHAVIOUR == 2
    (void)handle, (void)input, (void)output;
    Crash();
    return 0;
#else
    const Image& image = *static_cast<Image*>(handle);
    if (input->pageIndex < 0 || static_cast<std::size_t>(input->pageIndex) >= image.pages.size())
        return -9;
    const trivial::Page& page = image.pages[static_cast<std::size_t>(input->pageIndex)];
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 gives a stride of 8, a width of 4
    // stays 4.
    const std::uint32_t stride = (page.width + 3) & ~3u;
    // A page 5 wide and 3 high takes 40 + 1024 + 24 = 1088 bytes. The stride is widened first so
    // that the product is computed as size_t.
    const std::size_t size = sizeof(DibHeader) + 256 * 4 + std::size_t{stride} * page.height;
    // GHND zero-fills the block, so the padding at the end of each row needs no writing. It also
    // makes the block movable, so it must be locked to get an address.
    HGLOBAL block = GlobalAlloc(GHND, size);
    if (block == nullptr)
        return -10;
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    // The positive height declares the rows bottom-up, which the copy loop below has to match.
    DibHeader header{40,
                     static_cast<std::int32_t>(page.width),
                     static_cast<std::int32_t>(page.height),
                     1,
                     8,
                     0,
                     stride * page.height,
                     0,
                     0,
                     256,
                     0};
    std::memcpy(bytes, &header, sizeof header);
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The same level goes into all three colour bytes: 0x80 becomes 0x00808080.
        const std::uint32_t grey = i | (i << 8) | (i << 16);
        std::memcpy(bytes + sizeof header + i * 4, &grey, 4);
    }
    std::uint8_t* bits = bytes + sizeof header + 256 * 4;
    // Turns the top-down page over: with a height of 3, row 0 lands at 2 * stride and row 2 at the
    // start. Only width bytes are copied, as the source rows have no padding.
    for (std::uint32_t row = 0; row < page.height; ++row)
        std::memcpy(bits + std::size_t{page.height - 1 - row} * stride, &page.pixels[std::size_t{row} * page.width],
                    page.width);
    GlobalUnlock(block);
    output->packedDib = block;
    return 0;
#endif
}
#endif

// Must come before the first IDP_PageDecodeStep, since it picks the page and rewinds to row 0.
// Unlike IDP_PageDecode it announces the rows top-down, so the steps can hand them out in stored
// order.
QXM_EXPORT std::int32_t IDP_PageDecodeStart(PlugInHandle handle, const PageDecodeInput* input,
                                            StepwiseStartRecord* start)
{
    Image& image = *static_cast<Image*>(handle);
    if (input->pageIndex < 0 || static_cast<std::size_t>(input->pageIndex) >= image.pages.size())
        return -9;
    image.stepPage = static_cast<std::uint32_t>(input->pageIndex);
    image.nextRow = 0;
    const trivial::Page& page = image.pages[image.stepPage];
    start->flags = STEPWISE_ROWS_TOP_DOWN;
    start->width = static_cast<std::int32_t>(page.width);
    start->height = static_cast<std::int32_t>(page.height);
    start->bitsPerPixel = 8;
    start->colorCount = 256;
    for (std::uint32_t i = 0; i < 256; ++i)
        start->colorTable[i] = i | (i << 8) | (i << 16);
    return 0;
}

/// One row per step; an empty step once every row is out.
QXM_EXPORT std::int32_t IDP_PageDecodeStep(PlugInHandle handle, DecodeStepRecord* step)
{
    Image& image = *static_cast<Image*>(handle);
    const trivial::Page& page = image.pages[image.stepPage];
    step->total = static_cast<std::int32_t>(page.height);
    // Set before the end check so that the empty step reports progress too: a page of 2 rows gives
    // done 1, 2 and then 2 again, the last time with the rectangle and data left untouched.
    step->done = static_cast<std::int32_t>(image.nextRow);
    if (image.nextRow >= page.height)
        return 0;
    step->left = 0;
    step->right = static_cast<std::int32_t>(page.width);
    step->top = static_cast<std::int32_t>(image.nextRow);
    step->bottom = step->top + 1;
    // Points straight into the stored page, with no copy and no row padding, so it is good only
    // until the image is closed.
    step->data = &page.pixels[std::size_t{image.nextRow} * page.width];
    step->done = static_cast<std::int32_t>(++image.nextRow);
    return 0;
}

QXM_EXPORT std::int32_t IDP_PageDecodeStop(PlugInHandle handle)
{
    static_cast<Image*>(handle)->nextRow = 0;
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetMetadataList(PlugInHandle handle, std::uint32_t page, std::uint32_t, std::uint64_t,
                                            MD_MetadataList* list)
{
    const Image& image = *static_cast<Image*>(handle);
    if (page >= image.pages.size() || list == nullptr)
        return -9;
    const std::string text = "page " + std::to_string(page);
    MD_MetadataItem* item = CStringMetadataItem::Create(MetadataKind::PageText, text.c_str());
    list->AddItem(item);
    // Gives up the reference that Create returned, so the item must not be used here after this
    // line.
    item->Release();
    return 0;
}

QXM_EXPORT std::int32_t IDP_ErrorHandler(std::int32_t*)
{
#if QXM_BEHAVIOUR == 2
    // Only the crashing variant asks to be disabled after a fault; the throwing one asks for a
    // report like the rest.
    return PLUGIN_FAULT_DISABLE;
#else
    return PLUGIN_FAULT_REPORT;
#endif
}

#ifdef QXM_ENCODER
namespace {

IEP_FormatInfo g_encoderFormats[1];
PlugInInfo g_encoderInfo;

// What the encoder's PlugInHandle points to, from IEP_ImageEncodeStartW to IEP_ImageEncodeFinish.
// Pages gather in memory, and the file is first touched at the finish.
struct Job {
    std::string path;
    std::vector<trivial::Page> pages;
};

// The reverse of IDP_PageDecode: takes an 8-bit DIB and strips the padding and the row order. The
// palette is not looked at, so the pixel bytes are stored as they are.
bool PageFromRecord(const EncodeImageRecord* image, trivial::Page& page)
{
    DibHeader header;
    // Copied out rather than read in place, so the caller's header need not be aligned.
    std::memcpy(&header, image->header, sizeof header);
    if (header.bitCount != 8 || header.width <= 0 || header.height == 0)
        return false;
    page.width = static_cast<std::uint32_t>(header.width);
    page.height = static_cast<std::uint32_t>(header.height < 0 ? -header.height : header.height);
    const std::uint32_t stride = (page.width + 3) & ~3u;
    page.pixels.resize(std::size_t{page.width} * page.height);
    const auto* bits = static_cast<const std::uint8_t*>(image->bits);
    for (std::uint32_t row = 0; row < page.height; ++row) {
        // A negative height marks a top-down DIB. With 3 rows, page row 0 is read from source row
        // 2 when bottom-up and from source row 0 when top-down.
        const std::uint32_t source = header.height < 0 ? row : page.height - 1 - row;
        std::memcpy(&page.pixels[std::size_t{row} * page.width], bits + std::size_t{source} * stride, page.width);
    }
    return true;
}

bool WritePages(const std::string& path, const std::vector<trivial::Page>& pages)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = trivial::Encode(kTag, pages);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state and the write then does nothing, so this
    // one test covers both.
    return static_cast<bool>(file);
}

} // namespace

QXM_EXPORT std::int32_t IEP_Init(PlugInHostRecord* host)
{
    return host != nullptr ? 0 : -1;
}

QXM_EXPORT std::int32_t IEP_GetPlugInInfo(void** info)
{
    g_encoderInfo = PlugInInfo{};
    std::strncpy(g_encoderInfo.name, QXM_NAME " writer", sizeof g_encoderInfo.name - 1);
    g_encoderFormats[0] = IEP_FormatInfo{};
    g_encoderFormats[0].formatId = MakeFormatId(QXM_FORMAT);
    std::strncpy(g_encoderFormats[0].description, QXM_NAME " images", sizeof g_encoderFormats[0].description - 1);
    std::strncpy(g_encoderFormats[0].shortName, QXM_SHORT, sizeof g_encoderFormats[0].shortName - 1);
    // The copy stops at the first zero byte, so of a zero-separated list only the first extension
    // gets here.
    std::strncpy(g_encoderFormats[0].extension, QXM_EXTENSIONS, sizeof g_encoderFormats[0].extension - 1);
    g_encoderInfo.itemCount = 1;
    g_encoderInfo.items = g_encoderFormats;
    *info = &g_encoderInfo;
    return 0;
}

QXM_EXPORT std::int32_t IEP_GetValidPixelFormats(std::uint32_t, const void*, std::int32_t* count,
                                                 std::uint32_t* formats)
{
    // The count works both ways: the room in the caller's array on the way in, the number written
    // on the way out.
    if (*count < 1)
        return -1;
    formats[0] = 72; // grey palette, 8 bits
    *count = 1;
    return 0;
}

QXM_EXPORT std::int32_t IEP_ImageEncodeW(const EncodeStartRecord* start, const void*, const EncodeInformation*,
                                         const EncodeImageRecord* image, const ProgressPair*)
{
    trivial::Page page;
    // -1 means the input was refused before any file was touched; -3 below means the writing
    // failed.
    if (start->fileName == nullptr || !PageFromRecord(image, page))
        return -1;
    return WritePages(trivial::NarrowPath(start->fileName), {page}) ? 0 : -3;
}

QXM_EXPORT std::int32_t IEP_ImageEncodeStartW(std::int32_t, const EncodeStartRecord* start, const EncodeInformation*,
                                              PlugInHandle* job)
{
    if (start->fileName == nullptr)
        return -1;
    *job = new Job{trivial::NarrowPath(start->fileName), {}};
    return 0;
}

QXM_EXPORT std::int32_t IEP_ImageEncodePageW(PlugInHandle job, std::int32_t page, const void*,
                                             const EncodeImageRecord* image, const ProgressPair*)
{
    auto& pages = static_cast<Job*>(job)->pages;
    trivial::Page decoded;
    // Pages have to come in order from 0: once two are held, only page 2 is accepted. A refused
    // page leaves the job as it was, so the caller can still go on or finish.
    if (page != static_cast<std::int32_t>(pages.size()) || !PageFromRecord(image, decoded))
        return -1;
    pages.push_back(std::move(decoded));
    return 0;
}

QXM_EXPORT std::int32_t IEP_ImageEncodeFinish(PlugInHandle job, const ProgressPair*)
{
    // Takes the job back, so it is freed even when the write fails and the handle is dead after
    // this call either way.
    std::unique_ptr<Job> owned(static_cast<Job*>(job));
    return WritePages(owned->path, owned->pages) ? 0 : -3;
}
#endif
