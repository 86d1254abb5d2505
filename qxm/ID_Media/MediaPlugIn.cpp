// The entry points of ID_Media.qxm: an image decoder (IDP_) whose formats are sounds and videos.
// It shows them in a view of its own rather than as pixels; a page is only a small placeholder,
// and the media fields come from the file's header or the media module. The module (with Qt
// Multimedia) is opened at the first view or the first file that is not a WAV, never at the scan's
// load and information calls.

#include "qxm/ID_Media/MediaFormats.h"
#include "qxm/ID_Media/MediaProbe.h"
#include "qxm/ID_Media/MediaView.h"

#include "metadata/CMetadataItem.h"
#include "metadata/MediaMetadata.h"
#include "platform/base/Text.h"
#include "platform/qxm/FileVersionNote.h"
#include "platform/qxm/GlobalMemory.h"
#include "platform/qxm/ImagePlugInRecords.h"
#include "platform/qxm/MD_MetadataList.h"
#include "platform/qxm/PlugInViewMessages.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>

QXM_FILE_VERSION(7, 0, 0, 0)

using namespace orquil::qxm::media;

namespace {

// A backend that does not load a file within this long leaves its fields empty.
constexpr std::chrono::milliseconds kProbeLimit{5000};
// The placeholder page: the host shows no size for a 32 x 32 media page.
constexpr std::int32_t kPlaceholderSide = 32;
// The answer of a call that needed the media module when it cannot be opened (IDP_GetError says why).
constexpr std::int32_t kNoMediaModule = -1000;

constexpr GUID kKinds[] = {MetadataKind::Media};

struct MediaFile {
    std::u16string path;
    const MediaFormat* format = nullptr;
    std::once_flag probed;
    std::optional<MediaFacts> facts;
    std::u16string moduleError; // why the probe found no module
};

/// Files still open when the library is unloaded are freed with it.
struct OpenFiles {
    std::mutex lock;
    std::set<MediaFile*> files;
    ~OpenFiles()
    {
        for (MediaFile* file : files)
            delete file;
    }
};
OpenFiles g_open;

IDP_FormatInfo g_formats[std::size(kMediaFormats)];
PlugInInfo g_info;

/// Why the media module could not be opened at the last try that failed.
struct ModuleError {
    std::mutex lock;
    std::u16string text;
};
ModuleError g_moduleError;

void KeepModuleError(const std::u16string& reason)
{
    std::lock_guard lock(g_moduleError.lock);
    g_moduleError.text = reason;
}

const MediaFacts* FactsOf(MediaFile& file)
{
    std::call_once(file.probed, [&] { file.facts = ProbeMedia(file.path, kProbeLimit, file.moduleError); });
    return file.facts ? &*file.facts : nullptr;
}

MediaMetadataItem* NewItem(std::uint16_t tag, std::uint16_t type)
{
    auto* item = static_cast<MediaMetadataItem*>(std::calloc(1, sizeof(MediaMetadataItem)));
    if (item != nullptr)
        Media::Init(*item, tag, type);
    return item;
}

void Prepend(MediaMetadataItem*& chain, MediaMetadataItem* item)
{
    if (item == nullptr)
        return;
    item->next = chain;
    chain = item;
}

void AddText(MediaMetadataItem*& chain, std::uint16_t tag, const std::u16string& text)
{
    if (text.empty())
        return;
    MediaMetadataItem* item = NewItem(tag, EXIF_ASCII);
    if (item != nullptr)
        Media::SetAscii(*item, text.c_str());
    Prepend(chain, item);
}

/// The media fields (length, frame rate, channels, sample rate, bits, artist, title, album,
/// comment) as a chain in the host's element layout.
MediaMetadataItem* ChainOf(const MediaFacts& facts)
{
    MediaMetadataItem* chain = nullptr;
    AddText(chain, 0xF103, facts.comment);
    AddText(chain, 0xF102, facts.album);
    AddText(chain, 0xF101, facts.title);
    AddText(chain, 0xF100, facts.artist);
    if (facts.bitsPerSample && *facts.bitsPerSample != 0)
        if (MediaMetadataItem* item = NewItem(0xF005, EXIF_SHORT)) {
            Media::SetShort(*item, *facts.bitsPerSample);
            Prepend(chain, item);
        }
    if (facts.sampleRate)
        if (MediaMetadataItem* item = NewItem(0xF004, EXIF_LONG)) {
            Media::SetLong(*item, *facts.sampleRate);
            Prepend(chain, item);
        }
    if (facts.channels)
        if (MediaMetadataItem* item = NewItem(0xF003, EXIF_SHORT)) {
            Media::SetShort(*item, *facts.channels);
            Prepend(chain, item);
        }
    if (facts.frameRate)
        if (MediaMetadataItem* item = NewItem(0xF002, EXIF_DOUBLE)) {
            Media::SetDouble(*item, *facts.frameRate);
            Prepend(chain, item);
        }
    if (facts.lengthSeconds)
        if (MediaMetadataItem* item = NewItem(0xF001, EXIF_DOUBLE)) {
            Media::SetDouble(*item, *facts.lengthSeconds);
            Prepend(chain, item);
        }
    return chain;
}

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

} // namespace

QXM_EXPORT std::int32_t IDP_Init(PlugInHostRecord* host)
{
    if (host == nullptr)
        return -1;
    // The host chooses the media backend at the top of main (ChooseMediaBackend): a plug-in may be
    // started on any thread, and writing the environment there races every other thread's getenv.
    g_info = PlugInInfo{};
    std::strncpy(g_info.name, "Media files", sizeof g_info.name - 1);
    for (std::size_t i = 0; i < std::size(kMediaFormats); ++i) {
        const MediaFormat& format = kMediaFormats[i];
        IDP_FormatInfo& entry = g_formats[i];
        entry = IDP_FormatInfo{};
        entry.flags = format.flags;
        entry.formatId = MakeFormatId(format.letters);
        std::strncpy(entry.description, format.description, sizeof entry.description - 1);
        std::strncpy(entry.shortName, format.shortName, sizeof entry.shortName - 1);
        entry.extensions = format.extensions;
        entry.color = 0xFFFFFFFF;
    }
    g_info.itemCount = static_cast<std::int32_t>(std::size(kMediaFormats));
    g_info.items = g_formats;
    return 0;
}

QXM_EXPORT std::int32_t IDP_Free()
{
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetPlugInInfo(void** info)
{
    *info = &g_info;
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetError(std::uint32_t code, char* buffer, std::uint32_t size)
{
    if (static_cast<std::int32_t>(code) != kNoMediaModule || buffer == nullptr || size == 0)
        return -1;
    std::string text = "The media module cannot be opened: ";
    {
        std::lock_guard lock(g_moduleError.lock);
        text += orquil::text::Utf16ToUtf8(g_moduleError.text);
    }
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetSupportedMetadata(std::uint32_t, std::int32_t* count, const GUID** kinds)
{
    *count = 1;
    *kinds = kKinds;
    return 0;
}

QXM_EXPORT std::int32_t IDP_OpenImageW(const ImageOpenRecord* record, PlugInHandle* handle)
{
    // Media are played from their files; a buffer in memory is not one.
    if (record == nullptr || handle == nullptr || record->name == nullptr ||
        (record->flags & IMAGE_OPEN_DISPLAY_NAME) != 0)
        return -1;
    auto file = std::make_unique<MediaFile>();
    file->path = record->name;
    file->format = FormatOfPath(file->path);
    if (file->format == nullptr)
        return -1;
    std::lock_guard lock(g_open.lock);
    g_open.files.insert(file.get());
    *handle = file.release();
    return 0;
}

QXM_EXPORT std::int32_t IDP_CloseImage(PlugInHandle handle)
{
    auto* file = static_cast<MediaFile*>(handle);
    {
        std::lock_guard lock(g_open.lock);
        g_open.files.erase(file);
    }
    delete file;
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetImageInfo(PlugInHandle handle, ImageInfoRecord* info)
{
    const MediaFile& file = *static_cast<MediaFile*>(handle);
    info->formatId = MakeFormatId(file.format->letters);
    info->width = kPlaceholderSide;
    info->height = kPlaceholderSide;
    info->bitsPerChannel = 8;
    info->samplesPerPixel = 3;
    info->pageCount = 1;
    if (info->flags & IMAGE_INFO_KIND_LIST) {
        info->kindCount = 1;
        info->kinds = GlobalAlloc(GMEM_FIXED, sizeof(GUID));
        std::memcpy(GlobalLock(info->kinds), &MetadataKind::Media, sizeof(GUID));
        GlobalUnlock(info->kinds);
    }
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetPageInfo(PlugInHandle, std::uint32_t page, PageInfoRecord* info)
{
    if (page != 0)
        return -9;
    info->flags = PAGE_INFO_WHOLE_ONLY;
    info->width = kPlaceholderSide;
    info->height = kPlaceholderSide;
    info->bitsPerChannel = 8;
    info->samplesPerPixel = 3;
    return 0;
}

/// A plain grey square: the file is shown by the view, not by its pixels.
QXM_EXPORT std::int32_t IDP_PageDecode(PlugInHandle, const PageDecodeInput* input, PageDecodeOutput* output)
{
    if (input == nullptr || output == nullptr || input->pageIndex != 0)
        return -9;
    const std::uint32_t stride = kPlaceholderSide * 3;
    const std::size_t size = sizeof(DibHeader) + std::size_t{stride} * kPlaceholderSide;
    HGLOBAL block = GlobalAlloc(GHND, size);
    if (block == nullptr)
        return -10;
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    const DibHeader header{40, kPlaceholderSide, kPlaceholderSide, 1, 24, 0, stride * kPlaceholderSide, 0, 0, 0, 0};
    std::memcpy(bytes, &header, sizeof header);
    std::memset(bytes + sizeof header, 0x80, size - sizeof header);
    GlobalUnlock(block);
    output->packedDib = block;
    return 0;
}

QXM_EXPORT std::int32_t IDP_GetMetadataList(PlugInHandle handle, std::uint32_t page, std::uint32_t, std::uint64_t,
                                            MD_MetadataList* list)
{
    if (page != 0 || list == nullptr)
        return -9;
    MediaFile& file = *static_cast<MediaFile*>(handle);
    const MediaFacts* facts = FactsOf(file);
    if (facts == nullptr && !file.moduleError.empty()) {
        KeepModuleError(file.moduleError);
        return kNoMediaModule;
    }
    if (facts == nullptr)
        return 0;
    MediaMetadataItem* chain = ChainOf(*facts);
    if (chain == nullptr)
        return 0;
    MD_MetadataItem* item = CMediaMetadataItem::Create(chain);
    list->AddItem(item);
    item->Release();
    return 0;
}

QXM_EXPORT std::int32_t IDP_CreateView(void* request)
{
    auto* record = static_cast<IDP_CreateViewRecord*>(request);
    if (record == nullptr || record->version != 1)
        return -1;
    const MediaFormat* format = nullptr;
    for (const MediaFormat& candidate : kMediaFormats)
        if (MakeFormatId(candidate.letters) == record->formatCode)
            format = &candidate;
    if (format == nullptr)
        return -2;
    std::u16string error;
    orquil::media::IMediaLibrary* library = OpenMediaModule(error);
    if (library == nullptr) {
        KeepModuleError(error);
        return kNoMediaModule;
    }
    record->view = new MediaView(static_cast<QWidget*>(record->parent), (format->flags & kFormatVideo) != 0, *library);
    return 0;
}

QXM_EXPORT std::int32_t IDP_PreTranslateMessage(void*, void*)
{
    return 0;
}

QXM_EXPORT std::int32_t IDP_ErrorHandler(std::int32_t*)
{
    return PLUGIN_FAULT_REPORT;
}
