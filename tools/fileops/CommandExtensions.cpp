/*
 * Runs a plug-in's command on a set of entries and answers the calls the plug-in makes back
 * meanwhile. InvokeCommandExtension filters the entries, checks that their paths can cross as
 * 8-bit text, builds the item array and a record of function pointers, then loads the plug-in and
 * invokes it. The call-backs are plain functions, so they find their host and plug-in manager in
 * two globals, which CurrentHost sets just around the invocation. They report through kCx codes,
 * with 0 for success, and hand pictures over as packed bitmaps and properties as malloc copies.
 */
#include "tools/fileops/CommandExtensions.h"

#include "browser/IBrowser.h"
#include "core/FileSystem.h"
#include "manage/CCmdExtInfoList.h"
#include "manage/DisplayThumbnail.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "imageio/Image.h"
#include "imageio/ImageDescription.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "metadata/MetadataCatalog.h"
#include "metadata/MetadataValue.h"
#include "online/transfer/COnlinePackager.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "plugins/CX_PlugIn.h"
#include "plugins/PlugInManager.h"

#include <QImage>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

namespace orquil::fileops {

namespace {

using orquil::text::Utf16ToUtf8;
using orquil::text::Utf8ToUtf16Lossless;

constexpr UINT IDS_CMDEXT_ERROR_CAPTION = 978;
constexpr UINT IDS_ORIGINALS_FOLDER = 17116;
constexpr UINT IDS_DEVELOPED_FOLDER = 17304;
/// The metadata field of the keywords.
constexpr int kKeywordsField = 22;
/// The buffer MakeJpegCopy writes into holds this many bytes with the terminator.
constexpr std::size_t kJpegPathBuffer = 260;
/// The pixel format code of 24-bit BGR.
constexpr int kRgb24 = 40;

/// The host of the call running now; the call-backs answer -1 without one (a plug-in's thread may
/// call back after the call has ended).
std::atomic<const CmdExtHost*> g_current{nullptr};
// CurrentHost sets this together with the host, but SetCurrentCmdExtHost leaves it alone. The
// encoder call-backs therefore test it for null even when there is a host.
std::atomic<PlugInManager*> g_manager{nullptr};

const CmdExtHost* Current()
{
    return g_current.load();
}

PlugInManager* Manager()
{
    return g_manager.load();
}

// A missing host, a host without data and a null path all give the null entry, so callers need one
// test for these and for a path without an entry.
DirEntryRefCountPtr EntryOf(const char* path)
{
    if (!Current() || !Current()->data || !path)
        return DirEntryRefCountPtr();
    return Current()->data->GetDirEntryFromPathString(Utf8ToUtf16Lossless(path), {});
}

/// A value the plug-in frees with free().
void SetValue(CXPropertyRequest& request, const void* bytes, std::size_t size, std::int32_t type)
{
    // malloc(0) may return null, which would look like a lack of memory, so at least one byte is
    // asked for. When the allocation fails the request's value stays null, and FillPropertyRequest
    // turns that into kCxNoMemory.
    void* copy = std::malloc(size == 0 ? 1 : size);
    if (!copy)
        return;
    std::memcpy(copy, bytes, size);
    request.value = copy;
    request.size = static_cast<std::int32_t>(size);
    request.type = type;
}

void SetText(CXPropertyRequest& request, const std::u16string& text)
{
    const std::string bytes = Utf16ToUtf8(text);
    // The size counts the terminator: "abc" goes out as 4 bytes of type 1. An empty text is still
    // a value, one zero byte long, and so a success.
    SetValue(request, bytes.c_str(), bytes.size() + 1, 1);
}

// Property names compare without regard to case: "Rating" and "RATING" both reach the rating
// branch.
std::u16string Lower(const char* name)
{
    return orquil::text::ToLower(orquil::text::Utf8ToUtf16(name));
}

std::int32_t FillPropertyRequest(const DirEntryRefCountPtr& entry, CXPropertyRequest* request)
{
    if (!request || !request->name)
        return kCxBadArgument;
    // The outputs are cleared before the entry is looked at, so after a later error the plug-in
    // finds a null value and not a stale pointer it might free.
    request->value = nullptr;
    request->size = 0;
    request->type = 0;
    CAsset* asset = entry.IsNull() ? nullptr : entry->GetAssetOrNull();
    if (!asset)
        return kCxNotAvailable;
    const std::u16string name = Lower(request->name);
    std::u16string text;
    if (name == u"description") {
        asset->GetCaption(text, 0);
        SetText(*request, text);
    } else if (name == u"author") {
        asset->GetAuthor(text, 0);
        SetText(*request, text);
    } else if (name == u"notes") {
        asset->GetNotes(text, 0);
        SetText(*request, text);
    } else if (name == u"date") {
        FILETIME date{};
        if (!asset->GetDatabaseDate(date, 0) || (date.dwLowDateTime == 0 && date.dwHighDateTime == 0))
            return kCxNotAvailable;
        // The two halves of the FILETIME become one 64-bit number: high 1 and low 5 give
        // 4294967301. SetFileProperty splits it the same way, so a date read here can be written
        // back unchanged.
        const std::uint64_t value = (static_cast<std::uint64_t>(date.dwHighDateTime) << 32) | date.dwLowDateTime;
        SetValue(*request, &value, sizeof value, 3);
    } else if (name == u"rating") {
        const std::int32_t rating = asset->GetRating(0);
        if (rating <= 0)
            return kCxNotAvailable;
        // The rating travels as text, so 4 goes out as "4" in two bytes. An unrated picture is
        // reported as not available and not as "0", although SetFileProperty accepts "0".
        SetText(*request, orquil::text::Utf8ToUtf16(std::to_string(rating)));
    } else if (name == u"rpp") {
        // A file an encoder writes back keeps its settings with its kept original.
        const bool found = entry->HasEncoderPlugIn() ? asset->GetOriginalDevelopSettings(text)
                                                     : asset->GetDevelopSettings(text, 0, 0);
        if (!found || text.empty())
            return kCxNotAvailable;
        SetText(*request, text);
    } else if (name == u"keywords") {
        MetadataValue value;
        MetadataValue::LookupItemList keywords;
        if (!entry->GetMetadata(kKeywordsField, value, 0, true) || !value.IsSet() || !value.GetStringList(keywords) ||
            keywords.empty())
            return kCxNotAvailable;
        // Each keyword with its zero, then one more zero.
        std::string list;
        for (const MetadataLookupItem& keyword : keywords) {
            std::string bytes = Utf16ToUtf8(keyword.value);
            // A zero inside a keyword would split it in two for the reader, so such zeros are
            // dropped. The keywords "sea" and "sky" become sea, zero, sky, zero, zero: 9 bytes of
            // type 2.
            bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
            list += bytes;
            list += '\0';
        }
        list += '\0';
        SetValue(*request, list.data(), list.size(), 2);
    } else {
        return kCxNotAvailable;
    }
    // Each branch that reaches this line has called SetValue, so a null value here can only mean
    // that the allocation failed.
    return request->value ? 0 : kCxNoMemory;
}

/// A UTF-8 text of the request: its zero must lie inside the size.
std::optional<std::u16string> RequestText(const CXPropertyRequest& request)
{
    // The text ends at its first zero and bytes after it are ignored: "abc", a zero and "xyz" with
    // size 7 read as "abc". The same three letters with size 3 have no zero inside the size and
    // are refused, so nothing past the buffer is read.
    if (request.type != 1 || !request.value || request.size <= 0)
        return std::nullopt;
    const auto* bytes = static_cast<const char*>(request.value);
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(request.size));
    if (!zero)
        return std::nullopt;
    return orquil::text::Utf8ToUtf16(std::string_view(bytes, static_cast<std::size_t>(static_cast<const char*>(zero) - bytes)));
}

// A name that does not fit is refused, not cut. "[Originals]" is 11 bytes, so a size of 12 takes
// it with its terminator and a size of 11 gives kCxNoEntry with the buffer untouched.
std::int32_t CopyFolderName(UINT id, const char16_t* fallback, char* buffer, std::int32_t size, bool needName)
{
    if (!Current())
        return kCxNoEntry;
    std::u16string name = orquil::lang::LoadString(id);
    if (name.empty())
        name = fallback;
    const std::string bytes = Utf16ToUtf8(name);
    if (!buffer || size <= 0 || bytes.size() >= static_cast<std::size_t>(size) || (needName && bytes.empty()))
        return kCxNoEntry;
    std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    return 0;
}

/// The page packed as a device-independent bitmap: header, then the rows.
HGLOBAL PackDIB(const CDIBPtr& picture)
{
    if (!picture.IsValid())
        return nullptr;
    // The header and row copy below are written for 24 bits, so a picture of another depth is
    // converted first. The bit count is tested again afterwards because the copy takes three bytes
    // per pixel from each row.
    const CDIBPtr dib =
        picture->GetBitCount() == 24 ? picture : ConvertDIBPixelFormat(picture, kRgb24, nullptr, nullptr, nullptr, 0);
    if (!dib.IsValid() || dib->GetBitCount() != 24 || !dib->GetBits())
        return nullptr;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = dib->GetWidth();
    header.biHeight = dib->GetHeight();
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = 0;
    // Bottom-up rows, each padded to four bytes.
    const std::size_t stride = (static_cast<std::size_t>(header.biWidth) * 3 + 3) & ~std::size_t{3};
    header.biSizeImage = static_cast<DWORD>(stride * static_cast<std::size_t>(header.biHeight));
    // Header and rows share one block. A picture 5 wide and 4 high has 15 bytes of pixels per row,
    // padded to 16, so the rows take 64 bytes and the block 104 with the 40-byte header.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, sizeof header + header.biSizeImage);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(bytes, &header, sizeof header);
    for (int y = 0; y < header.biHeight; ++y) {
        std::uint8_t* row = bytes + sizeof header + stride * static_cast<std::size_t>(header.biHeight - 1 - y);
        // The block comes uninitialised and the copy fills only the pixels, so clearing the row
        // first keeps stray memory out of the padding.
        std::memset(row, 0, stride);
        std::memcpy(row, dib->GetScanLine(y), static_cast<std::size_t>(header.biWidth) * 3);
    }
    GlobalUnlock(block);
    return block;
}

/// The gamma a picture prepared for display (flag 0x2) takes: the host frame's display gamma.
double RequestGamma(const CXImageRequest& request)
{
    // Without the flag, a host or a frame the gamma is 1.0. The host is tested before its frame
    // because this may run with none set.
    if (!(request.flags & 0x2) || !Current() || !Current()->frame)
        return 1.0;
    return orquil::browserframe::DisplayGamma(*Current()->frame);
}

/// The page of the document as the request asks; the document is null when it cannot be opened.
std::int32_t DecodeItemImage(Image* document, CXImageRequest* request, bool fit)
{
    // The common end of the thumbnail and image call-backs. The result is cleared before the
    // document is tested, so each failure after that leaves it null; on success it is a packed
    // block independent of the document, which the caller may then close.
    if (!request)
        return kCxBadArgument;
    request->result = nullptr;
    if (!document)
        return kCxCannotOpen;
    Image& image = *document;
    if (!image.CanOpen() || image.ReadAllPageInfo() != 0)
        return kCxCannotOpen;
    // Pages count from 0: of three pages 0 to 2 pass, and 3 or -1 gives kCxNoPage.
    if (request->page < 0 || request->page >= image.GetPageCount() || image.SetCurrentPage(request->page) != 0)
        return kCxNoPage;
    ImageDecodeRequest decode;
    decode.bitsPerPixel = 24;
    decode.gamma = RequestGamma(*request);
    // A box counts only when both sides are positive. Otherwise the decode request keeps its
    // default width and height, so a box of 200 by 0 has no effect.
    if (fit && request->maxWidth > 0 && request->maxHeight > 0) {
        const SIZE size = FitSizeWithin(request->maxWidth, request->maxHeight, image.GetWidth(request->page),
                                        image.GetHeight(request->page));
        decode.width = static_cast<std::int32_t>(size.cx);
        decode.height = static_cast<std::int32_t>(size.cy);
    }
    if (!image.Decode(decode))
        return kCxDecodeFailed;
    // A null from PackDIB is reported as kCxNoMemory whatever its cause, a failed conversion
    // included.
    request->result = PackDIB(image.GetPageDIB(-1));
    return request->result ? 0 : kCxNoMemory;
}

// ---- The call-backs ----

std::int32_t GetFileImageInfo(const char* path, CXImageInfo* info)
{
    // The host is tested before the arguments, so a call made after the command has ended gets
    // kCxNoEntry even when its pointers are null too.
    if (!Current())
        return kCxNoEntry;
    if (!path || !info)
        return kCxBadArgument;
    *info = CXImageInfo{};
    const std::u16string name = Utf8ToUtf16Lossless(path);
    Image image(name.c_str(), 0);
    // A file that opens but reports no width for its first page counts as one that cannot be
    // opened. The info was reset before this, so the plug-in sees default values and not its own
    // old ones.
    if (!image.CanOpen() || image.ReadAllPageInfo() != 0 || image.GetNativeWidth(0) <= 0)
        return kCxCannotOpen;
    info->width = image.GetNativeWidth(0);
    info->height = image.GetNativeHeight(0);
    info->format = image.GetFormatCode();
    info->bitsPerPixel = image.GetBitsPerPixel(0);
    info->bitsPerChannel = image.GetPageBitCount(0);
    info->pages = image.GetPageCount();
    return 0;
}

std::int32_t GetFilePageInfo(const char* path, std::int32_t page, CXPageInfo* info)
{
    if (!Current())
        return kCxNoEntry;
    if (!path || !info)
        return kCxBadArgument;
    *info = CXPageInfo{};
    const std::u16string name = Utf8ToUtf16Lossless(path);
    Image image(name.c_str(), 0);
    if (!image.CanOpen() || image.ReadAllPageInfo() != 0)
        return kCxCannotOpen;
    if (page < 0 || page >= image.GetPageCount())
        return kCxNoPage;
    info->width = image.GetNativeWidth(page);
    info->height = image.GetNativeHeight(page);
    info->bitsPerPixel = image.GetBitsPerPixel(page);
    info->bitsPerChannel = image.GetPageBitCount(page);
    return 0;
}

// Tries the frame's cached thumbnail, then the picture as its asset opens it, then the plain file.
// The entry is looked up before the request is tested, so an unknown path gives kCxNoEntry even
// with a null request. Once a cached thumbnail is found its packing decides the answer: a failure
// there is returned and not retried by decoding.
std::int32_t GetFileThumbnail(const char* path, CXImageRequest* request)
{
    if (!Current())
        return kCxNoEntry;
    const DirEntryRefCountPtr entry = EntryOf(path);
    if (entry.IsNull())
        return kCxNoEntry;
    if (!request)
        return kCxBadArgument;
    request->result = nullptr;
    // Page 0 is the frame's cached thumbnail at its thumbnail box, as the file list shows it, only
    // ever reduced to fit; without one the file is decoded.
    if (request->page == 0 && Current()->frame) {
        IBrowser& frame = *Current()->frame;
        // Without flag 0x1, or with a side that is not positive, both limits are passed as 0
        // together, so a half-given box is never handed on.
        const bool fit = (request->flags & 0x1) && request->maxWidth > 0 && request->maxHeight > 0;
        CDIBPtr thumbnail = orquil::browserframe::CachedThumbnailToFit(
            frame, entry, orquil::browserframe::FrameThumbnailBox(frame), fit ? request->maxWidth : 0,
            fit ? request->maxHeight : 0);
        if (thumbnail.IsValid()) {
            // The decoding path applies the gamma through its decode request. A cached thumbnail
            // skips that path and has to be adjusted here, or flag 0x2 would work for some pages
            // and not for others.
            if (request->flags & 0x2)
                thumbnail = orquil::browserframe::WithDisplayGamma(frame, thumbnail);
            request->result = PackDIB(thumbnail);
            return request->result ? 0 : kCxNoThumbnailMemory;
        }
    }
    // A picture no encoder writes back (camera RAW) shows as it was developed, as everywhere else.
    if (CAsset* asset = entry->GetAssetOrNull()) {
        // The pointer owns the document until the packed copy has been made. A null document needs
        // no test here, as DecodeItemImage answers it with kCxCannotOpen.
        const std::unique_ptr<Image> document = asset->OpenImage(0, true);
        return DecodeItemImage(document.get(), request, true);
    }
    const std::u16string name = Utf8ToUtf16Lossless(path);
    Image image(name.c_str(), 0);
    return DecodeItemImage(&image, request, true);
}

std::int32_t GetFileImage(const char* path, CXImageRequest* request)
{
    if (!Current())
        return kCxNoEntry;
    if (!path)
        return kCxBadArgument;
    const std::u16string name = Utf8ToUtf16Lossless(path);
    Image image(name.c_str(), 0);
    // The flag is read before DecodeItemImage can refuse a null request, so the pointer is tested
    // here first. A null request then passes false and is refused inside.
    return DecodeItemImage(&image, request, request && (request->flags & 0x1) != 0);
}

// The item calls forward the item's path to the file call of the same kind and add just the test
// for a null item. An item's path can itself be null; the file call then refuses it, here with
// kCxBadArgument.
std::int32_t GetItemImageInfo(const CXItem* item, CXImageInfo* info)
{
    return item ? GetFileImageInfo(item->path, info) : kCxBadArgument;
}

std::int32_t GetItemPageInfo(const CXItem* item, std::int32_t page, CXPageInfo* info)
{
    return item ? GetFilePageInfo(item->path, page, info) : kCxBadArgument;
}

std::int32_t GetItemThumbnail(const CXItem* item, CXImageRequest* request)
{
    return item ? GetFileThumbnail(item->path, request) : kCxBadArgument;
}

std::int32_t GetItemImage(const CXItem* item, CXImageRequest* request)
{
    return item ? GetFileImage(item->path, request) : kCxBadArgument;
}

std::int32_t GetFileProperty(const char* path, std::intptr_t, CXPropertyRequest* request)
{
    if (!Current())
        return kCxNoEntry;
    const DirEntryRefCountPtr entry = EntryOf(path);
    if (entry.IsNull())
        return kCxNotAvailable;
    return FillPropertyRequest(entry, request);
}

std::int32_t GetItemProperty(const CXItem* item, std::intptr_t ignored, CXPropertyRequest* request)
{
    return item ? GetFileProperty(item->path, ignored, request) : kCxBadArgument;
}

// Writes description, author, notes, date and rating. The names "rpp" and "keywords" can be read
// through FillPropertyRequest but are refused here as a bad argument. The entry is tested before
// the request, so a path without an asset gives kCxCannotWrite whatever was asked.
std::int32_t SetFileProperty(const char* path, std::intptr_t, CXPropertyRequest* request)
{
    if (!Current())
        return kCxNoEntry;
    const DirEntryRefCountPtr entry = EntryOf(path);
    CAsset* asset = entry.IsNull() ? nullptr : entry->GetAssetOrNull();
    if (!asset)
        return kCxCannotWrite;
    if (!request || !request->name)
        return kCxBadArgument;
    const std::u16string name = Lower(request->name);
    bool written = false;
    if (name == u"description" || name == u"author" || name == u"notes") {
        const std::optional<std::u16string> text = RequestText(*request);
        if (!text)
            return kCxBadArgument;
        written = name == u"description" ? asset->SetCaption(*text, kUpdateStore, false)
                  : name == u"author"    ? asset->SetAuthor(*text, kUpdateStore, false)
                                         : asset->SetNotes(*text, kUpdateStore, false);
    } else if (name == u"date") {
        if (request->type != 3 || !request->value || request->size < 8)
            return kCxBadArgument;
        std::uint64_t value = 0;
        // The bytes are copied out because the plug-in's pointer need not be aligned for a 64-bit
        // number.
        std::memcpy(&value, request->value, sizeof value);
        FILETIME date{};
        date.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
        date.dwHighDateTime = static_cast<DWORD>(value >> 32);
        written = asset->SetDatabaseDate(date, kUpdateStore, false);
    } else if (name == u"rating") {
        // A rating is 0 to 5; any other number is refused.
        const std::optional<std::u16string> text = RequestText(*request);
        if (!text)
            return kCxBadArgument;
        const std::string digits = Utf16ToUtf8(*text);
        int rating = -1;
        // The whole text must be a number: "4" passes, while an empty text, "4.5", "+4" and "4"
        // with a trailing space are refused. "-1" parses and then fails the range test.
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), rating);
        if (error != std::errc() || end != digits.data() + digits.size() || rating < 0 || rating > 5)
            return kCxBadArgument;
        written = asset->SetRating(rating, kUpdateStore, false);
    } else {
        return kCxBadArgument;
    }
    if (!written)
        return kCxCannotWrite;
    // The host is told only after a successful write, with a table holding this one entry. It is
    // called while the plug-in is still inside its own call.
    if (Current()->entriesChanged) {
        CDirRefTable changed;
        changed.Add(entry);
        Current()->entriesChanged(changed);
    }
    return 0;
}

// Meant to be called twice: first with null formats to learn the number, then with an array of
// that many pointers. The count passed in is not read, so the array must hold them all; two
// encoders with 2 and 3 formats need 5 places. The pointers lead into the encoders' own info and
// are not copies.
std::int32_t EnumEncoderFormats(std::int32_t* count, const void** formats)
{
    if (!Current())
        return kCxNoEntry;
    if (!count)
        return kCxBadArgument;
    std::int32_t listed = 0;
    if (Manager()) {
        for (IE_PlugIn* encoder : Manager()->GetEncoderPlugIns(false)) {
            if (!encoder || IsDNGEncoderPlugIn(encoder) || IsRawDecoderPlugIn(encoder) || !encoder->GetInfo())
                continue;
            for (std::size_t i = 0; i < encoder->GetInfo()->Count(); ++i) {
                if (formats)
                    formats[listed] = &encoder->GetInfo()->At(i);
                ++listed;
            }
        }
    }
    *count = listed;
    return 0;
}

// The size and buffer arrive as integers but are addresses, turned back into pointers for the
// encoder. A format without an encoder gives kCxDecodeFailed, as does a missing manager.
std::int32_t GetDefaultEncodeParams(std::uint32_t format, std::intptr_t size, std::intptr_t buffer)
{
    if (!Current())
        return kCxNoEntry;
    IE_PlugIn* encoder = Manager() ? Manager()->FindEncoderByFormatId(format) : nullptr;
    if (!encoder)
        return kCxDecodeFailed;
    return encoder->GetDefaultEncodeParams(format, reinterpret_cast<std::int32_t*>(size), reinterpret_cast<void*>(buffer));
}

std::int32_t ShowEncodeParamsDialog(std::intptr_t parent, std::uint32_t format, std::intptr_t params)
{
    if (!Current())
        return kCxNoEntry;
    IE_PlugIn* encoder = Manager() ? Manager()->FindEncoderByFormatId(format) : nullptr;
    if (!encoder)
        return kCxDecodeFailed;
    return encoder->ShowEncodeParamsDialog(format, reinterpret_cast<HWND>(parent), reinterpret_cast<void*>(params));
}

// The progress argument crosses as an untyped pointer and must be a function of the
// PlugInProgressCallback form; the context is handed on beside it unread.
std::int32_t SaveBitmapToFile(const void* header, const void* bits, std::uint32_t format, const void* params,
                              const char* path, void* progress, void* context)
{
    if (!Current())
        return kCxNoEntry;
    if (!header || !bits || !path)
        return kCxBadArgument;
    const std::u16string target = Utf8ToUtf16Lossless(path);
    return EncodeRawDIBToFile(static_cast<const BITMAPINFOHEADER*>(header), bits, format, params, target.c_str(),
                              reinterpret_cast<PlugInProgressCallback>(progress), context);
}

std::int32_t SelectItems(CXSelectRequest* request)
{
    if (!Current())
        return kCxNoEntry;
    if (!request || !Current()->selectItems)
        return kCxBadArgument;
    // The host's answer is not a kCx code: its 1 means success, which the plug-in expects as 0, so
    // each answer is translated.
    const int result = Current()->selectItems(*request);
    return result == 1 ? 0 : result == 2 ? kCxCancelled : kCxNoEntry;
}

// The manager is converted to IComponentManager before it becomes an untyped pointer. The plug-in
// reads it back as that interface, and a base class need not start at the same address as the
// whole object.
std::int32_t GetComponentManager(void** manager, std::intptr_t, std::intptr_t, std::intptr_t)
{
    if (!Current())
        return kCxNoEntry;
    // A viewer frame has no component manager: the plug-in is told so, not handed a null as success.
    CComponentManager* found = Current()->frame ? Current()->frame->GetComponentManager() : nullptr;
    // Components and plug-ins call the manager through its slots.
    if (manager)
        *manager = found ? static_cast<IComponentManager*>(found) : nullptr;
    return found ? 0 : kCxNotAvailable;
}

std::int32_t GetHostBrowser(void** browser)
{
    if (!Current())
        return kCxNoEntry;
    if (browser)
        *browser = Current()->frame;
    return 0;
}

std::int32_t GetOriginalsFolderName(char* buffer, std::int32_t size)
{
    return CopyFolderName(IDS_ORIGINALS_FOLDER, u"[Originals]", buffer, size, true);
}

std::int32_t GetDevelopedFolderName(char* buffer, std::int32_t size)
{
    return CopyFolderName(IDS_DEVELOPED_FOLDER, u"[Developed]", buffer, size, false);
}

// Gives the path of a new copy, the source's own path when no copy was needed, or an empty text on
// failure. After success the private folder stays, since the plug-in reads the copy once this has
// returned.
std::string PackagedJpegCopy(const std::u16string& path, int width, int height, const void* encodeParams)
{
    // A private folder of its own: the copy's name follows the picture's and must not be one that
    // another user could have placed first.
    std::u16string folder;
    if (!GetTempFolderInTempFolder(folder, u"zel"))
        return {};
    COnlinePackager packager(Current()->frame ? Current()->frame->GetOptions() : nullptr);
    PackageSource source;
    source.path = path;
    std::u16string made;
    if (!packager.MakeTemporaryJpeg(source, PackageBox{width, height}, made, encodeParams, 0, 0, folder)) {
        // Only the folder made above, never what the path may name otherwise.
        std::error_code error;
        // The form with an error code is used so that a failed removal does not throw through the
        // plug-in's call.
        std::filesystem::remove_all(Utf16ToUtf8(folder), error);
        // A JPEG that fits already is handed over as it is.
        return made == path ? Utf16ToUtf8(made) : std::string();
    }
    return Utf16ToUtf8(made);
}

std::int32_t MakeJpegCopy(const char* path, std::int32_t width, std::int32_t height, const void* encodeParams,
                          char* buffer, void*, void*)
{
    if (!Current())
        return kCxNoEntry;
    if (!path || !buffer)
        return kCxBadArgument;
    const std::u16string source = Utf8ToUtf16Lossless(path);
    const std::string made =
        Current()->makeJpeg ? Current()->makeJpeg(source, width, height, encodeParams)
                            : PackagedJpegCopy(source, width, height, encodeParams);
    if (made.empty())
        return kCxNoEntry;
    // The plug-in's buffer holds 260 bytes: a longer path is not copied, and a copy made for it goes;
    // the picture itself, handed over as its own copy, stays.
    if (made.size() >= kJpegPathBuffer) {
        if (made != path) {
            std::error_code error;
            std::filesystem::remove(made, error);
        }
        return kCxNoEntry;
    }
    // The length test above leaves at most 259 bytes here, which with the terminator fill the 260
    // exactly; a path of 260 bytes was refused.
    std::memcpy(buffer, made.c_str(), made.size() + 1);
    return 0;
}

/// Clears the current host when the call ends, however it ends.
class CurrentHost {
public:
    CurrentHost(const CmdExtHost* host, PlugInManager* manager)
    {
        g_current = host;
        g_manager = manager;
    }
    ~CurrentHost()
    {
        g_current = nullptr;
        g_manager = nullptr;
    }
    // A copy's destructor would clear the host while the command is still running, so copying is
    // ruled out.
    CurrentHost(const CurrentHost&) = delete;
    CurrentHost& operator=(const CurrentHost&) = delete;
};

// The bits are independent and may be combined: a read-only picture file carries kItemFile,
// kItemImage and kItemReadOnly. The entry must not be null; the caller has filtered those out.
std::uint32_t Attributes(const DirEntryRefCountPtr& entry)
{
    std::uint32_t flags = 0;
    if (entry->IsFile(true))
        flags |= kItemFile;
    if (entry->IsImage())
        flags |= kItemImage;
    if (entry->IsFolder(0, true))
        flags |= kItemFolder;
    if (entry->IsRootPath())
        flags |= kItemRoot;
    if (entry->IsReadOnly())
        flags |= kItemReadOnly;
    return flags;
}

// Walks everything below the folder and stops at the first path that cannot cross. Folders that
// may not be read are passed over, and another error ends the walk with false, so the answer
// covers what could be listed.
bool FolderPathFails(const std::filesystem::path& folder, std::u16string& failing)
{
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     error);
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::u16string path = Utf8ToUtf16Lossless(it->path().string());
        if (!ToBoundaryPath(path)) {
            failing = path;
            return true;
        }
    }
    return false;
}

} // namespace

// The pointer is kept, not a copy, so the host must stay alive until this is called again with
// null or another host. The plug-in manager is not touched.
void SetCurrentCmdExtHost(const CmdExtHost* host)
{
    g_current = host;
}

// Gives the first path that cannot cross, or an empty text when none was found. A folder is
// checked with its contents although it becomes a single item: one badly named file deep inside it
// is enough to refuse the command.
std::u16string CheckAnsiPaths(const CDirRefTable& entries)
{
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry.IsNull())
            continue;
        const std::u16string path = entry->GetPath(true);
        if (!ToBoundaryPath(path))
            return path;
        std::u16string failing;
        if (entry->IsFolder(0, true) && FolderPathFails(std::filesystem::path(Utf16ToUtf8(path)), failing))
            return failing;
    }
    return {};
}

// The record borrows the item array, and the items borrow their path texts, so both must outlive
// the plug-in's use of the record.
CXInvokeRecord MakeInvokeRecord(int commandIndex, const CXItem* items, int count, HWND parent)
{
    CXInvokeRecord record;
    record.commandIndex = commandIndex;
    record.itemCount = count;
    record.items = items;
    record.parent = parent;
    record.GetItemImageInfo = &GetItemImageInfo;
    record.GetItemPageInfo = &GetItemPageInfo;
    record.GetItemThumbnail = &GetItemThumbnail;
    record.GetItemImage = &GetItemImage;
    record.GetItemProperty = &GetItemProperty;
    record.GetFileImageInfo = &GetFileImageInfo;
    record.GetFilePageInfo = &GetFilePageInfo;
    record.GetFileThumbnail = &GetFileThumbnail;
    record.GetFileImage = &GetFileImage;
    record.SaveBitmapToFile = &SaveBitmapToFile;
    record.GetDefaultEncodeParams = &GetDefaultEncodeParams;
    record.ShowEncodeParamsDialog = &ShowEncodeParamsDialog;
    record.EnumEncoderFormats = &EnumEncoderFormats;
    record.GetFileProperty = &GetFileProperty;
    record.SelectItems = &SelectItems;
    record.SetFileProperty = &SetFileProperty;
    record.GetComponentManager = &GetComponentManager;
    record.GetHostBrowser = &GetHostBrowser;
    record.GetOriginalsFolderName = &GetOriginalsFolderName;
    record.GetDevelopedFolderName = &GetDevelopedFolderName;
    record.MakeJpegCopy = &MakeJpegCopy;
    return record;
}

namespace {

/// The catalogue's file-type number of the entry: 1 for a folder, 2 for a file without an
/// extension, else the number of its extension's file type. Without a catalogue number (no
/// catalogue) a folder is 1, a picture 2 and another file 0, so that above 1 still marks pictures.
std::int32_t MediaKind(const DirEntryRefCountPtr& entry, std::uint32_t attributes, bool followShortcuts)
{
    // The item's field holds 32 bits, so a larger number is treated like a missing one and not cut
    // to a wrong kind.
    const std::int64_t fileType = entry->GetFileTypeID(followShortcuts);
    if (fileType > 0 && fileType <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(fileType);
    if (attributes & kItemFolder)
        return 1;
    return (attributes & kItemImage) ? 2 : 0;
}

} // namespace

// Gives true only when the command returned 0 and reported a change; a refused path, a stop by the
// user, a failed load and an error code all give false.
bool InvokeCommandExtension(CX_PlugIn& plugIn, int commandIndex, bool followShortcuts, HWND parent,
                            const CDirRefTable& entries, const CmdExtHost& host)
{
    // Entries of volumes that are not mounted are left out.
    CDirRefTable working;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (!entry.IsNull() && !entry->IsUnmountedRoot())
            working.Add(entry);
    }
    // All paths are checked before the first item is built, so a command that must be refused
    // neither extracts archive members nor loads the plug-in.
    if (const std::u16string failing = CheckAnsiPaths(working); !failing.empty()) {
        if (host.showPathError)
            host.showPathError(parent, failing);
        return false;
    }
    std::vector<std::string> paths;
    std::vector<CXItem> items;
    paths.reserve(static_cast<std::size_t>(working.GetCount()));
    const int count = working.GetCount();
    for (const DirEntryRefCountPtr& entry : working) {
        // The number passed is that of the items already finished, so the first call gets 0. A
        // false answer ends the command before the plug-in has been loaded or called.
        if (host.progress && !host.progress(entry->GetPath(), static_cast<int>(items.size()), count))
            return false;
        // The local file: an archive member is extracted by its folder first.
        std::u16string path;
        // A name that does not start with a slash is no local path, and the entry's own path is
        // tried instead. If that is not one either, the whole command ends; leaving out a single
        // entry would run it on fewer items than were chosen.
        if (!entry->GetDisplayName(followShortcuts ? 6 : 4, path) || path.empty() || path.front() != u'/')
            path = entry->GetPath(followShortcuts);
        if (path.empty() || path.front() != u'/')
            return false;
        // This path may be that of an extracted file, which the earlier check did not see. If it
        // cannot cross, an empty text holds its place, so paths and items keep the same indexes,
        // and the item gets a null path.
        paths.push_back(ToBoundaryPath(path).value_or(std::string()));
        CXItem item;
        item.attributes = Attributes(entry);
        item.mediaKind = MediaKind(entry, item.attributes, followShortcuts);
        items.push_back(item);
    }
    // The pointers are taken only when the vector of texts is complete. Moving a short string can
    // change its character address, since it may hold its characters inside itself, so nothing may
    // be added to the paths after this.
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].path = paths[i].empty() ? nullptr : paths[i].c_str();
    // The closing call reports all items done with an empty path. Its answer is ignored, so the
    // command can no longer be stopped here.
    if (host.progress)
        host.progress({}, count, count);
    CXInvokeRecord record =
        MakeInvokeRecord(commandIndex, items.empty() ? nullptr : items.data(), static_cast<int>(items.size()), parent);

    // The use is counted before loading, so that the plug-in stays loaded through the call. Each
    // way out below gives the use back, and whoever brings the count to 0 unloads it; a failed
    // load follows the same rule.
    plugIn.AddUse();
    if (!plugIn.IsLoaded() && plugIn.Load() != PLUGIN_LOAD_OK) {
        if (plugIn.ReleaseUse() == 0)
            plugIn.Unload();
        return false;
    }
    std::int32_t changed = 0;
    std::int32_t code = 0;
    {
        // The block ends before the use is released, so the call-backs have lost their host by the
        // time the plug-in may be unloaded. A plug-in without a manager of its own takes the
        // program's.
        const CurrentHost current(&host, plugIn.GetManager() ? plugIn.GetManager() : &ThePlugInManager());
        // The record and the change flags cross as addresses held in integers; both are locals of
        // this function and live until it returns.
        code = plugIn.InvokeCommand(reinterpret_cast<std::intptr_t>(&record), reinterpret_cast<std::intptr_t>(&changed));
    }
    if (plugIn.ReleaseUse() == 0)
        plugIn.Unload();
    // Only the two lowest bits report a change: 5 gives true because of bit 0x1, 4 gives false.
    if (code == 0)
        return (changed & 0x3) != 0;
    // This code ends without a message box; the codes below it are shown to the user.
    if (code == kCxPlugInUnusable)
        return false;
    std::u16string text;
    if (PlugInManager* manager = plugIn.GetManager())
        manager->GetCommandResultText(code, text, 256);
    // A code without a text is shown as its number, so the box is never empty: 7 appears as "7".
    if (text.empty())
        text = orquil::text::Utf8ToUtf16(std::to_string(code));
    const std::u16string caption = orquil::lang::LoadString(IDS_CMDEXT_ERROR_CAPTION);
    MessageBoxW(parent, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    return false;
}

bool InvokeCommandExtension(const CCmdExtInfo& command, HWND parent, const CDirRefTable& entries,
                            const CmdExtHost& host)
{
    if (!command.plugIn)
        return false;
    // Bit 0x02 of the plug-in's first command: the paths as they are, shortcuts not resolved.
    bool follow = true;
    if (const auto* info = command.plugIn->GetInfo(); info && info->Count() > 0) {
        std::uint32_t flags = 0;
        // The flags are the leading bytes of the first command's data, copied out because a byte
        // array need not be aligned for a 32-bit number. The first command decides for all of the
        // plug-in's commands, whichever index is run: 0x03 leaves shortcuts alone, 0x01 follows
        // them, and without commands they are followed.
        std::memcpy(&flags, info->At(0).bytes, sizeof flags);
        follow = (flags & 0x02) == 0;
    }
    return InvokeCommandExtension(*command.plugIn, command.commandIndex, follow, parent, entries, host);
}

} // namespace orquil::fileops
