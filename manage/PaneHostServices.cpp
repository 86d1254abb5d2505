// The services a pane extension calls back through its start record. Texts cross as UTF-8; what
// the host hands over (texts on the C heap, pictures as packed DIBs in global memory) the plug-in
// frees. A null pointer the service needs gives its code, never a crash: -3 for the host, a count
// or an output record, -1 for the list of service 14.
#include "manage/CPaneExtensions.h"
#include "manage/DisplayThumbnail.h"

#include "browser/IBrowser.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/ImageScaling.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"
#include "plugins/IE_PlugIn.h"
#include "plugins/PlugInManager.h"
#include "platform/qxm/ExtensionRecords.h"
#include "platform/qxm/GlobalMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {
namespace paneservices {

constexpr std::int32_t kNullList = -1;
constexpr std::int32_t kNoHost = -3;
constexpr std::int32_t kNotOffered = -4;
constexpr std::int32_t kCannotOpen = -10;
constexpr std::int32_t kNoSuchPage = -11;
constexpr std::int32_t kNoPicture = -12;
constexpr std::int32_t kDecodeFailed = -13;
constexpr std::int32_t kUnknownField = -14;
// The metadata slot that ReadCatalogueField reads as a list of keyword paths.
constexpr int kKeywordsSlot = 22;

// Holds the manager set by SetServicePlugInManager. Null means that none was set, and Manager then
// falls back to the program's own.
PlugInManager*& ManagerSlot()
{
    static PlugInManager* manager = nullptr;
    return manager;
}

PlugInManager& Manager()
{
    PlugInManager* manager = ManagerSlot();
    return manager ? *manager : ThePlugInManager();
}

std::u16string PathFrom(const char* text)
{
    return orquil::text::Utf8ToUtf16Lossless(text);
}

std::string TextFor(const std::u16string& text)
{
    return orquil::text::Utf16ToUtf8(text);
}

/// A heap copy of the bytes (which hold their own NULs); null when memory runs out.
char* HeapBytes(std::string_view bytes)
{
    // Uses malloc because the plug-in frees the block with the C heap. At least one byte is
    // requested, since malloc(0) may return null, which callers would take for exhausted memory;
    // that single byte is then set to 0.
    auto* block = static_cast<char*>(std::malloc(bytes.size() ? bytes.size() : 1));
    if (block && !bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    else if (block)
        block[0] = 0;
    return block;
}

/// The text and its NUL on the heap.
char* HeapText(const std::string& text)
{
    // The extra byte is the terminator c_str guarantees, so the view stays inside the string's
    // buffer.
    return HeapBytes(std::string_view(text.c_str(), text.size() + 1));
}

// The cast from void* adjusts no address, so the pointer put into the start record must have been
// an IBrowser* when it was converted. A pointer to a derived frame class could be off when that
// class has several bases.
IBrowser* HostOf(void* host)
{
    return static_cast<IBrowser*>(host);
}

// A missing data manager and a null or empty path all give a null entry, so callers have one case
// to test.
DirEntryRefCountPtr EntryOf(IBrowser& host, const char* path)
{
    CDataManager* data = host.GetDataManager();
    if (!data || !path || !*path)
        return {};
    return data->GetDirEntryFromPath(PathFrom(path), {});
}

/// Opens the file and selects the page; 0 or the service's code.
std::int32_t OpenPage(Image& image, std::int32_t page)
{
    // The order matters: the page count is known only once the file is open. Pages count from 0,
    // so a file of three pages takes 0 to 2. A file that does not open gives the same code as a
    // bad page.
    if (image.Open() != 0 || page < 0 || page >= image.GetPageCount() || image.SetCurrentPage(page) != 0)
        return kNoSuchPage;
    return 0;
}

/// Services 4 and 5: the page decoded at 24 bits per pixel, at the requested size when sized. The
/// screens this runs on show 24 or 32 bits, so the display format is the decoded one.
std::int32_t DecodePage(const char* path, PaneDecodeRequest* request, bool sized)
{
    if (!request)
        return kNoHost;
    if (!path)
        return kNoSuchPage;
    Image image(PathFrom(path).c_str(), 0);
    if (const std::int32_t opened = OpenPage(image, request->page); opened != 0)
        return opened;
    ImageDecodeRequest decode;
    decode.bitsPerPixel = 24;
    // Unsized requests leave the decoder's default dimensions alone. In sized ones a negative
    // width or height is turned into 0 before it reaches the decoder.
    if (sized) {
        decode.width = request->width > 0 ? request->width : 0;
        decode.height = request->height > 0 ? request->height : 0;
    }
    if (!image.Decode(decode))
        return kDecodeFailed;
    const CDIBPtr dib = image.GetPageDIB();
    // The packed DIB is a separate block of global memory, so it survives the local Image, which
    // is destroyed on return. From here on it belongs to the plug-in. The request's picture is
    // written only on success; on every failure it keeps what the caller had in it.
    HGLOBAL picture = dib ? dib->CreatePackedDIB() : nullptr;
    if (!picture)
        return kNoPicture;
    request->picture = picture;
    return 0;
}

// ---- The services, in their order ----

std::int32_t GetImageInformation(const char* path, PaneImageInfo* info)
{
    if (!info)
        return kNoHost;
    if (!path)
        return kCannotOpen;
    Image image(PathFrom(path).c_str(), 0);
    // An image that opens but reports no width is treated as unreadable, so the plug-in never gets
    // a record with zero width and a success code.
    if (image.Open() != 0 || image.GetWidth() <= 0)
        return kCannotOpen;
    // May be null; the bits per channel are then reported as 0 while the rest is still filled in.
    const Image::Page* page = image.GetPage(image.GetCurrentPage());
    *info = PaneImageInfo{};
    info->width = image.GetWidth();
    info->height = image.GetHeight();
    info->formatCode = image.GetFormatCode();
    info->bitsPerPixel = image.GetBitsPerPixel();
    info->bitsPerChannel = page ? page->pageInfo.bitsPerChannel : 0;
    info->pageCount = image.GetPageCount();
    return 0;
}

// Unlike GetImageInformation, this reports a file that cannot be opened as a missing page (-11,
// not -10), because OpenPage covers both cases. The sizes and depths are those of the page asked
// for.
std::int32_t GetPageInformation(const char* path, std::int32_t page, PanePageInfo* info)
{
    if (!info)
        return kNoHost;
    if (!path)
        return kNoSuchPage;
    Image image(PathFrom(path).c_str(), 0);
    if (const std::int32_t opened = OpenPage(image, page); opened != 0)
        return opened;
    const Image::Page* record = image.GetPage(page);
    *info = PanePageInfo{};
    info->width = image.GetWidth(page);
    info->height = image.GetHeight(page);
    info->bitsPerPixel = image.GetBitsPerPixel(page);
    info->bitsPerChannel = record ? record->pageInfo.bitsPerChannel : 0;
    return 0;
}

// Fills a place in the service table, so that the services behind it keep their positions. It
// takes no arguments and touches nothing.
std::int32_t NotOffered()
{
    return kNotOffered;
}

std::int32_t DecodeAtSize(const char* path, PaneDecodeRequest* request)
{
    return DecodePage(path, request, true);
}

std::int32_t DecodeWhole(const char* path, PaneDecodeRequest* request)
{
    // The request is tested before its flags are read; a null one goes on to DecodePage, which
    // answers with the code. Without the scale flag the width and height in the request are
    // ignored.
    return DecodePage(path, request, request && (request->flags & PANE_DECODE_SCALE) != 0);
}

std::int32_t EncodeToFile(const void* header, const void* bits, std::uint32_t formatId, const void* params,
                          const char* path, std::int32_t (*progress)(void*, std::int32_t, std::int32_t), void* data)
{
    if (!header || !bits || !path)
        return kNoHost;
    // Looked up first so that a format without an encoder gets its own code before any encoding
    // starts. In other cases the encoder's result is passed back unchanged.
    if (!Manager().FindEncoderByFormatId(formatId))
        return kCannotOpen;
    return EncodeRawDIBToFile(static_cast<const BITMAPINFOHEADER*>(header), bits, formatId, params,
                              PathFrom(path).c_str(), progress, data);
}

std::int32_t GetDefaultEncodeParams(std::uint32_t formatId, std::int32_t* size, void* buffer)
{
    IE_PlugIn* encoder = Manager().FindEncoderByFormatId(formatId);
    // The size and buffer go to the encoder as they are, nulls included, and its return value
    // becomes the service's.
    return encoder ? encoder->GetDefaultEncodeParams(formatId, size, buffer) : kCannotOpen;
}

std::int32_t ShowEncodeParamsDialog(void* parent, std::uint32_t formatId, void* params)
{
    IE_PlugIn* encoder = Manager().FindEncoderByFormatId(formatId);
    if (!encoder)
        return kCannotOpen;
    // The plug-in passes its parent as a QWidget pointer, while the encoder expects a native
    // window handle, so it is converted here.
    return encoder->ShowEncodeParamsDialog(formatId, orquil::widgets::HandleFromWidget(static_cast<QWidget*>(parent)),
                                           params);
}

// Meant to be called twice: first with a null formats to learn the count, then with an array of at
// least that many pointers. Two encoders with 2 and 3 formats give 5. The array receives addresses
// of format records, not copies, so the plug-in must not free them.
std::int32_t ListEncoderFormats(std::int32_t* count, const void** formats)
{
    if (!count)
        return kNoHost;
    std::int32_t listed = 0;
    for (IE_PlugIn* encoder : Manager().GetEncoderPlugIns(false)) {
        const auto* info = encoder->GetInfo();
        // An encoder without an information record is left out of both passes, which keeps the
        // count and the filled array in step.
        if (!info)
            continue;
        for (std::size_t i = 0; i < info->Count(); ++i) {
            if (formats)
                formats[listed] = &info->At(i);
            ++listed;
        }
    }
    *count = listed;
    return 0;
}

std::int32_t GetSelectedFiles(void* host, char** text)
{
    if (!host || !text)
        return kNoHost;
    CDirRefTable selected;
    HostOf(host)->GetEntries(kSourceFileList, selected, 1);
    // Each path whole, however long: a cut path names another file or none.
    std::string list;
    for (int i = 0; i < selected.GetCount(); ++i) {
        if (const DirEntryRefCountPtr& entry = selected.GetAt(i); !entry.IsNull()) {
            list += TextFor(entry->GetPath());
            list.push_back('\0');
        }
    }
    // A second NUL closes the list: the paths "a" and "b" become a, NUL, b, NUL, NUL. With nothing
    // selected the text is a single NUL and not null, so null can only mean that memory ran out.
    list.push_back('\0');
    *text = HeapBytes(list);
    return 0;
}

std::int32_t GetCurrentFolder(void* host, char** text)
{
    if (!host || !text)
        return kNoHost;
    // The folder picked in an active folder pane, else the one the frame shows.
    IBrowser& browser = *HostOf(host);
    CDirRefTable folders;
    browser.GetEntries(kSourceFocusedFolder, folders, 1);
    if (folders.GetCount() == 0)
        browser.GetEntries(kSourceCurrentFolder, folders, 1);
    DirEntryRefCountPtr folder = folders.GetCount() > 0 ? folders.GetAt(0) : DirEntryRefCountPtr();
    // The last resort is the frame's scope, if it is a single folder. The reset makes sure that
    // nothing a failed call may have left in the variable is used. When no folder is found at all,
    // the service still succeeds and hands over a null text.
    if (folder.IsNull() && !browser.GetSingleScopeFolder(folder))
        folder = DirEntryRefCountPtr();
    *text = folder.IsNull() ? nullptr : HeapText(TextFor(folder->GetPath()));
    return 0;
}

// Folds only the letters A to Z, so the result does not depend on the user's locale. "DATE" and
// "date" match, and any other byte has to be equal.
bool SameName(const char* name, std::string_view field)
{
    const std::size_t length = std::strlen(name);
    if (length != field.size())
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(name[i]) != lower(field[i]))
            return false;
    }
    return true;
}

std::int32_t ReadCatalogueField(void* host, const char* path, std::intptr_t, PaneFieldRequest* request)
{
    if (!host || !request)
        return kNoHost;
    const char* name = request->fieldName;
    if (!name)
        return kUnknownField;
    const DirEntryRefCountPtr entry = EntryOf(*HostOf(host), path);
    AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
    // A bad path, an unknown entry and an entry without an asset all end here and get the same
    // code as an unknown field name.
    if (!asset)
        return kUnknownField;
    std::string value;
    std::int32_t type = PANE_FIELD_TEXT;
    std::u16string text;
    if (SameName(name, "Description")) {
        asset->GetCaption(text, 0);
        // The terminator is part of the value and is counted in valueSize: the author "Ann" is
        // handed over as 4 bytes.
        value = TextFor(text) + '\0';
    } else if (SameName(name, "Author")) {
        asset->GetAuthor(text, 0);
        value = TextFor(text) + '\0';
    } else if (SameName(name, "Notes")) {
        asset->GetNotes(text, 0);
        value = TextFor(text) + '\0';
    } else if (SameName(name, "Date")) {
        FILETIME date{};
        asset->GetDatabaseDate(date, 0);
        // The date is copied as the raw bytes of the FILETIME structure, 8 of them and without a
        // NUL, so the plug-in must go by valueType before it reads the value as text.
        value.assign(reinterpret_cast<const char*>(&date), sizeof date);
        type = PANE_FIELD_DATE;
    } else if (SameName(name, "Keywords")) {
        MetadataValue keywords;
        std::vector<std::u16string> paths;
        if (!asset->GetMetadataValue(kKeywordsSlot, keywords, 0) || !keywords.GetKeywordPathList(paths))
            return kUnknownField;
        // Each path has its own NUL, but unlike in GetSelectedFiles no extra one closes the list;
        // its end is given by valueSize. An empty list gives a size of 0 with a block that is
        // still not null.
        for (const std::u16string& keyword : paths)
            value += TextFor(keyword) + '\0';
        type = PANE_FIELD_TEXT_LIST;
    } else {
        return kUnknownField;
    }
    request->value = HeapBytes(value);
    request->valueSize = static_cast<std::uint32_t>(value.size());
    request->valueType = type;
    return 0;
}

std::int32_t GetThumbnail(void* host, const char* path, PaneDecodeRequest* request)
{
    if (!host || !request)
        return kNoHost;
    IBrowser& browser = *HostOf(host);
    // Only page 0 is looked up as an entry; for other pages the entry stays null.
    const DirEntryRefCountPtr entry = request->page == 0 ? EntryOf(browser, path) : DirEntryRefCountPtr();
    // Only ever reduced to fit, and only when asked to.
    const bool fit = (request->flags & PANE_DECODE_SCALE) && request->width > 0 && request->height > 0;
    // Zeros for width and height stand for no reduction. Both must be positive for a fit, so a
    // request with only one of them gets the thumbnail as it is cached.
    CDIBPtr thumbnail = orquil::browserframe::CachedThumbnailToFit(browser, entry, orquil::browserframe::FrameThumbnailBox(browser),
                                                                   fit ? request->width : 0, fit ? request->height : 0);
    if (thumbnail.IsValid()) {
        // Display correction is applied to a cached thumbnail only, and only on request. It
        // happens before packing because the packed block is the copy the plug-in receives.
        if (request->flags & PANE_DECODE_DISPLAY)
            thumbnail = orquil::browserframe::WithDisplayGamma(browser, thumbnail);
        HGLOBAL picture = thumbnail->CreatePackedDIB();
        if (!picture)
            return kNoPicture;
        request->picture = picture;
        return 0;
    }
    // No usable thumbnail: the page is decoded from the file itself, at the request's size. A null
    // path is caught there.
    return DecodePage(path, request, true);
}

std::int32_t OpenInViewer(void* host, const char* paths)
{
    if (!paths)
        return kNullList;
    if (!host)
        return kNoHost;
    CDirRefTable entries;
    // Walks a list in the form GetSelectedFiles produces, with each path ending in a NUL and an
    // empty one closing the list. The caller must supply that final NUL, or the loop reads on past
    // the buffer.
    for (const char* path = paths; *path; path += std::strlen(path) + 1) {
        if (const DirEntryRefCountPtr entry = EntryOf(*HostOf(host), path); !entry.IsNull())
            entries.Add(entry);
    }
    // Paths without an entry were dropped silently above. If none is left, no viewer opens and the
    // service still returns 0.
    if (entries.GetCount() > 0)
        HostOf(host)->OpenViewer(entries, 0, 1, 0, 0, 0, 0);
    return 0;
}

// Function pointers of different types need one common form to share a table. The plug-in has to
// convert each back to its exact type before calling it.
template <class Fn> void* Address(Fn function)
{
    return reinterpret_cast<void*>(function);
}

} // namespace paneservices
} // namespace

namespace orquil::paneext {

const std::vector<void*>& HostServices()
{
    using namespace paneservices;
    // Typed first, so each service has the signature the plug-ins call it by.
    static constexpr PaneImageInfoService imageInfo = &GetImageInformation;
    static constexpr PanePageInfoService pageInfo = &GetPageInformation;
    static constexpr PaneNoService none = &NotOffered;
    static constexpr PaneDecodeService decodeAtSize = &DecodeAtSize;
    static constexpr PaneDecodeService decodeWhole = &DecodeWhole;
    static constexpr PaneEncodeService encode = &EncodeToFile;
    static constexpr PaneDefaultParamsService defaultParams = &GetDefaultEncodeParams;
    static constexpr PaneParamsDialogService paramsDialog = &ShowEncodeParamsDialog;
    static constexpr PaneEncoderFormatsService formats = &ListEncoderFormats;
    static constexpr PaneTextService selectedFiles = &GetSelectedFiles;
    static constexpr PaneTextService currentFolder = &GetCurrentFolder;
    static constexpr PaneFieldService field = &ReadCatalogueField;
    static constexpr PaneThumbnailService thumbnail = &GetThumbnail;
    static constexpr PaneOpenService open = &OpenInViewer;
    // The position is the contract: service n stands at index n - 1, so decodeAtSize is service 4
    // and open is service 14. Inserting or reordering would make plug-ins call the wrong function;
    // a new service belongs at the end. The vector is static, so the addresses stay valid until
    // the program exits.
    static const std::vector<void*> services = {
        Address(imageInfo),   Address(pageInfo),      Address(none),          Address(decodeAtSize),
        Address(decodeWhole), Address(encode),        Address(defaultParams), Address(paramsDialog),
        Address(formats),     Address(selectedFiles), Address(currentFolder), Address(field),
        Address(thumbnail),   Address(open),
    };
    return services;
}

// The manager is not owned and must stay alive while it is set. Null returns the services to the
// program's own manager. It is read anew on each call, so a change takes effect at once for the
// encoder services.
void SetServicePlugInManager(PlugInManager* manager)
{
    paneservices::ManagerSlot() = manager;
}

} // namespace orquil::paneext
