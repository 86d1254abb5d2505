/*
 * Drives an album run from the folder check to the pages. Generate clears and makes the folder
 * tree, then writes thumbnails and after them images, both filling the imageData slot with the
 * index of their file; the page steps start from those filled slots. A Run carries what these
 * writing steps share, while OverwriteConfirmed on the generator remembers a yes to the replace
 * question. A run stops in one of three ways: a false or 0 for a cancel or a folder that could not
 * be made, COverwriteException for a no from the user or an entry without a path, CException for a
 * failure. CheckOutputNames prepares a name list of the kind Generate takes, in file order.
 */
#include "output/album/CAlbumGenerator.h"

#include "output/album/AlbumXml.h"

#include "core/MessageBoxes.h"
#include "filemodel/CDirEntry.h"
#include "imageio/DevelopedDocument.h"
#include "imageio/CDevelopedController.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "plugins/PlugInManager.h"

#include <algorithm>

namespace {

// Counted in UTF-16 units. A thumbnail path may have up to 260 of them, a base name is cut to 259.
constexpr std::size_t kMaxPath = 260;

// A parent must stand before its children: CreateOutputFolders makes one level at a time, and
// replacing a parent also removes what lies under it.
const char16_t* const kOutputFolders[] = {u"images",          u"images/thumbnail", u"images/image",
                                          u"images/fullsize", u"images/logo",      u"pages",
                                          u"pages/thumbnail", u"pages/image"};

std::u16string Lower(std::u16string text)
{
    return orquil::text::ToLower(text);
}

/// The extension from the last "." of the name, with the dot; empty without one.
std::u16string ExtensionOf(const std::u16string& path)
{
    // The folder part is cut off first, so a dot in a folder name does not count: "a.b/c" gives
    // nothing, "x.tar.gz" gives ".gz".
    const std::u16string name = std::filesystem::path(path).filename().u16string();
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : name.substr(dot);
}

// Also serves as the check that a copied file can be read as a picture: the callers treat false
// like a failed copy. On false the two sizes may already have been changed.
bool ReadSize(const std::filesystem::path& path, std::int32_t& width, std::int32_t& height)
{
    Image image(path.u16string().c_str(), 0);
    if (image.ReadAllPageInfo() != IMAGE_OK)
        return false;
    width = image.GetWidth(0);
    height = image.GetHeight(0);
    return width > 0 && height > 0;
}

std::uint32_t FormatOfFile(const std::u16string& path)
{
    // The file is opened only when the plug-in manager does not know the format. A result of 0
    // means that neither way found one, and the callers end the run on it.
    std::uint32_t format = ThePlugInManager().GetFormatIdForFile(path);
    if (format == 0) {
        Image image(path.c_str(), 0);
        if (image.Open() == IMAGE_OK)
            format = image.GetFormatCode();
    }
    return format;
}

/// Decodes page 0 fitted into width x height (0 x 0: full size) in 24-bit colour.
CDIBPtr DecodeFitted(Image& image, std::int32_t width, std::int32_t height)
{
    // Page selection and decoding can each fail; the result is then null, which callers must test
    // before they use the picture.
    if (image.SetCurrentPage(0) != IMAGE_OK)
        return nullptr;
    ImageDecodeRequest request;
    request.width = width;
    request.height = height;
    request.bitsPerPixel = 24;
    if (!image.Decode(request))
        return nullptr;
    return image.GetPageDIB(0);
}

bool Encode(const CDIBPtr& dib, std::uint32_t format, const std::vector<std::uint8_t>& params,
            const std::filesystem::path& path)
{
    // EncodeDIBToFile answers 0 for success, turned into true here. An empty parameter list is
    // passed as null, not as a pointer to no bytes.
    return EncodeDIBToFile(dib, format, params.empty() ? nullptr : params.data(), path.u16string().c_str(), nullptr,
                           nullptr) == 0;
}

} // namespace

// Works on bytes, so one character can give several groups: a space becomes "%20", and U+00E9, the
// bytes C3 A9, becomes "%c3%a9". Slashes stay, so a relative path keeps its folders. "%" itself
// becomes "%25", so a path must be escaped only once.
std::u16string UrlEscapePath(const std::u16string& path)
{
    static const char kHex[] = "0123456789abcdef";
    const std::string utf8 = orquil::text::Utf16ToUtf8(path);
    std::u16string escaped;
    escaped.reserve(utf8.size());
    // The byte has to be unsigned: with a signed char, values from 0x80 up would be negative and c
    // >> 4 would index before the start of kHex.
    for (unsigned char c : utf8) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '(' ||
                          c == ')' || c == '-' || c == '.' || c == '/' || c == '\\' || c == '_';
        if (keep) {
            escaped.push_back(c);
        } else {
            escaped.push_back(u'%');
            escaped.push_back(static_cast<char16_t>(kHex[c >> 4]));
            escaped.push_back(static_cast<char16_t>(kHex[c & 0xF]));
        }
    }
    return escaped;
}

CAlbumGenerator::CException::CException(UINT id)
    : std::runtime_error(orquil::text::Utf16ToUtf8(orquil::lang::LoadString(id))), m_id(id),
      m_message(orquil::lang::LoadString(id))
{
}

// The base class is initialised first, so what() gets its UTF-8 text from message before the last
// initialiser moves it away.
CAlbumGenerator::CException::CException(UINT id, std::u16string message)
    : std::runtime_error(orquil::text::Utf16ToUtf8(message)), m_id(id), m_message(std::move(message))
{
}

CAlbumGenerator::CException::~CException() = default;
CAlbumGenerator::COverwriteException::~COverwriteException() = default;

// Holds references to the arguments of Generate, so it must not outlive that call. Generate fills
// it by position, so the order of the fields matters.
struct CAlbumGenerator::Run {
    const CStyle& style;
    const CSettings& settings;
    const std::vector<DirEntryRefCountPtr>& files;
    const std::vector<std::u16string>& names;
    AlbumProgressFunction progress;
    void* context;
    std::vector<CImageData> imageData;

    std::filesystem::path Out(const char16_t* folder) const
    {
        return std::filesystem::path(settings.OutputFolder) / std::filesystem::path(folder);
    }
    bool Report(const std::u16string& text, int position, int total) const
    {
        // Without a progress function the run cannot be cancelled; with one, an answer of 0 stops
        // it.
        return progress == nullptr || progress(context, text, position, total) != 0;
    }
    // The names list may be shorter than files or have empty items; the entry's own name without
    // its last extension then steps in, so "IMG.001.jpg" gives "IMG.001". That fallback needs a
    // non-null entry.
    std::u16string Name(std::size_t index) const
    {
        return index < names.size() && !names[index].empty()
                   ? names[index]
                   : std::filesystem::path(files[index]->GetName(true)).stem().u16string();
    }
};

CAlbumGenerator::CAlbumGenerator(HWND owner) : m_owner(owner) {}

CAlbumGenerator::~CAlbumGenerator() = default;

int CAlbumGenerator::Generate(const CStyle& style, const CSettings& settings,
                              const std::vector<DirEntryRefCountPtr>& files, const std::vector<std::u16string>& names,
                              AlbumProgressFunction progress, void* context, std::u16string& startPage)
{
    if (!CheckOutputFolder(settings))
        return 0;
    Run run{style, settings, files, names, progress, context, {}};
    // One slot for each file up front, because the writing steps store their results by index and
    // do not append.
    run.imageData.resize(files.size());
    std::filesystem::path document;
    ThumbnailPageList thumbnailPages;
    ImagePageList imagePages;
    // Removes the page document on success, cancel and exception alike. It holds a reference, so
    // it sees the path assigned further down; until then the path is empty and nothing is removed.
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    struct Cleanup {
        std::filesystem::path& document;
        ~Cleanup()
        {
            if (!document.empty()) {
                std::error_code ignored;
                std::filesystem::remove(document, ignored);
            }
        }
    } cleanup{document};

    CreateOutputFolders(settings);
    if (!WriteThumbnails(run))
        return 0;
    std::u16string headerLogo;
    std::u16string footerLogo;
    if (!WriteImages(run, headerLogo, footerLogo))
        return 0;
    // Needs the paths and sizes from both writing steps, so it cannot move up. The thumbnail pages
    // only point to image pages owned by imagePages, which must stay alive while they are used.
    BuildPages(style, settings, files, run.imageData, thumbnailPages, imagePages);
    document = WritePageDocument(style, settings, thumbnailPages, imagePages, headerLogo, footerLogo);
    if (!WritePages(document, style, settings, thumbnailPages, imagePages, progress, context))
        return 0;
    // Set only on success; after a 0 or an exception the caller's string is unchanged.
    startPage = u"index.html";
    return 1;
}

bool CAlbumGenerator::CheckOutputFolder(const CSettings& settings)
{
    // An existing folder passes without a question. Otherwise the user is asked: a no throws, a
    // yes tries to create the folder.
    std::error_code error;
    const std::filesystem::path folder(settings.OutputFolder);
    if (!settings.OutputFolder.empty() && std::filesystem::is_directory(folder, error))
        return true;
    if (ResourceMessageBox(nullptr, m_owner, 11036, 647, MB_ICONWARNING | MB_YESNO) != IDYES)
        throw COverwriteException();
    if (!settings.OutputFolder.empty())
        std::filesystem::create_directories(folder, error);
    // The result of create_directories is not looked at; whether the folder is there now decides.
    // An empty setting ends here too, with the error message and false.
    if (settings.OutputFolder.empty() || !std::filesystem::is_directory(folder, error)) {
        ResourceMessageBox(nullptr, m_owner, 10742, 647, MB_ICONERROR);
        return false;
    }
    return true;
}

bool CAlbumGenerator::PrepareOutputPath(const std::filesystem::path& path, bool isFolder)
{
    std::error_code error;
    // symlink_status looks at the link itself and does not follow it, so a link whose target is
    // gone still counts as something to replace.
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::exists(status))
        return true;
    // One yes covers the rest of the run and later runs of the same generator, as nothing here
    // sets the flag back. A no is not stored.
    if (OverwriteConfirmed == 0) {
        if (ResourceMessageBox(nullptr, m_owner, 10729, 647, MB_ICONWARNING | MB_YESNO) != IDYES)
            return false;
        OverwriteConfirmed = 1;
    }
    // A symbolic link is removed itself, never what it points at.
    if (isFolder && std::filesystem::is_directory(status))
        std::filesystem::remove_all(path, error);
    else
        std::filesystem::remove(path, error);
    // True means that the user did not decline. A failed removal is not reported here, so callers
    // must still check their own create or copy.
    return true;
}

void CAlbumGenerator::CreateOutputFolders(const CSettings& settings)
{
    // Replacing "images" takes its old subfolders along; other items in the output folder are not
    // touched. With only "pages" left from before, the "images" tree is made first and the
    // question comes at "pages", so a no there leaves the new folders behind.
    for (const char16_t* name : kOutputFolders) {
        const std::filesystem::path path = std::filesystem::path(settings.OutputFolder) / std::filesystem::path(name);
        if (!PrepareOutputPath(path, true))
            throw COverwriteException();
        std::error_code error;
        // create_directory also answers false when the folder already exists, hence the second
        // test.
        if (!std::filesystem::create_directory(path, error) && !std::filesystem::is_directory(path, error))
            throw CException(10726);
    }
}

bool CAlbumGenerator::WriteThumbnails(Run& run)
{
    const CSettings& settings = run.settings;
    int formatIndex = -1;
    // Checked once before the loop, so a format without an encoder ends the run before a picture
    // is decoded.
    if (!ThePlugInManager().FindEncoderByFormatId(settings.ThumbnailFormatId, &formatIndex))
        throw CException(647);
    std::u16string extension;
    if (!ThePlugInManager().GetExtensionForFormat(settings.ThumbnailFormatId, &extension))
        throw CException(647);
    const int count = static_cast<int>(run.files.size());
    // The heading text goes out with position 1, so the files start at position 2.
    if (!run.Report(orquil::lang::LoadString(10674), 1, count))
        return false;
    // The edge of a square thumbnail is the larger setting: 120 x 90 gives 120.
    const std::int32_t side = std::max(settings.ThumbnailWidth, settings.ThumbnailHeight);
    for (int k = 0; k < count; ++k) {
        if (!run.Report(u"", k + 2, count))
            return false;
        const DirEntryRefCountPtr& entry = run.files[static_cast<std::size_t>(k)];
        const std::u16string source = entry ? entry->GetPath(true) : std::u16string();
        if (source.empty())
            throw COverwriteException();
        // The plug-in's extension is joined with a dot here, unlike the result of ExtensionOf,
        // which brings its own.
        const std::u16string fileName = run.Name(static_cast<std::size_t>(k)) + u"." + extension;
        const std::filesystem::path path = run.Out(u"images/thumbnail") / std::filesystem::path(fileName);
        // Tested before decoding, so an overlong path costs no work on the picture.
        if (path.u16string().size() > kMaxPath)
            throw CException(12008);
        // A developed result takes the place of the entry's file, both for decoding and for the
        // kept settings; the output name still comes from the entry.
        const std::u16string developed = DevelopedImagePath(entry);
        Image image((developed.empty() ? source : developed).c_str(), 0);
        ApplyKeptDevelopSettings(image, developed.empty() ? source : developed);
        if (image.ReadAllPageInfo() != IMAGE_OK || image.SetCurrentPage(0) != IMAGE_OK)
            throw CException(647);
        std::int32_t boxWidth = settings.ThumbnailWidth;
        std::int32_t boxHeight = settings.ThumbnailHeight;
        // For a square the box limits only the shorter side, so that enough is left to cut. With
        // 3000 x 2000 and an edge of 120 the box is 3000 x 120, and a fit that keeps proportions
        // gives 180 x 120. Fitting into 120 x 120 would give 120 x 80, too low for a square.
        if (settings.SquareThumbnails == 1) {
            const int width = image.GetWidth(0);
            const int height = image.GetHeight(0);
            if (width <= 0 || height <= 0)
                throw CException(647);
            if (height < width) {
                boxWidth = width;
                boxHeight = side;
            } else {
                boxWidth = side;
                boxHeight = height;
            }
        }
        CDIBPtr picture = DecodeFitted(image, boxWidth, boxHeight);
        if (!picture)
            throw CException(647);
        // The folder was made anew at the start, so a file found here normally comes from an
        // earlier entry with the same name. Names therefore have to be distinct, or the later
        // thumbnail replaces the earlier one.
        if (!PrepareOutputPath(path, false))
            throw COverwriteException();
        // Cuts the middle out of the longer side: 180 x 120 with an edge of 120 gives left 30 and
        // right 150. A picture no longer than the edge is left as it is, and std::min keeps the
        // rectangle inside a picture whose shorter side is below the edge.
        if (settings.SquareThumbnails == 1) {
            const int w = picture->GetWidth();
            const int h = picture->GetHeight();
            RECT cut{0, 0, 0, 0};
            bool cutting = false;
            if (h < w && w > side) {
                cut = RECT{(w - side) / 2, 0, (w - side) / 2 + side, std::min(side, h)};
                cutting = true;
            } else if (!(h < w) && h > side) {
                cut = RECT{0, (h - side) / 2, std::min(side, w), (h - side) / 2 + side};
                cutting = true;
            }
            if (cutting) {
                CCrop crop;
                CCropParams params;
                params.rect = cut;
                CDIBPtr output;
                CDIBPtr square = crop.Apply(output, picture, params);
                if (!square)
                    throw CException(647);
                picture = square;
            }
        }
        // Read after the cut, so the pages get the size of the file written, not of the decoded
        // picture.
        const std::int32_t width = picture->GetWidth();
        const std::int32_t height = picture->GetHeight();
        if (!Encode(picture, settings.ThumbnailFormatId, settings.ThumbnailEncodeParams, path))
            throw CException(647);
        CImageData& data = run.imageData[static_cast<std::size_t>(k)];
        data.ThumbnailPath = u"images/thumbnail/" + fileName;
        data.ThumbnailWidth = width;
        data.ThumbnailHeight = height;
    }
    return true;
}

bool CAlbumGenerator::WriteImages(Run& run, std::u16string& headerLogo, std::u16string& footerLogo)
{
    const CSettings& settings = run.settings;
    // The logo strings stay empty when a block is switched off or uses no image.
    if (settings.IncludeHeader == 1)
        headerLogo = CopyLogo(settings, settings.Header, u"headerlogo");
    if (settings.IncludeFooter == 1)
        footerLogo = CopyLogo(settings, settings.Footer, u"footerlogo");
    const int count = static_cast<int>(run.files.size());
    if (!run.Report(orquil::lang::LoadString(10675), 1, count))
        return false;
    for (int k = 0; k < count; ++k) {
        if (!run.Report(u"", k + 2, count))
            return false;
        const std::size_t index = static_cast<std::size_t>(k);
        const DirEntryRefCountPtr& entry = run.files[index];
        const bool reencode = NeedsReencoding(entry);
        // The entry is used without a null test because WriteThumbnails, which runs first, has
        // already thrown for a null one.
        const std::u16string source = entry->GetPath(true);
        if (source.empty())
            throw COverwriteException();
        const std::uint32_t format = FormatOfFile(source);
        if (format == 0)
            throw CException(10728);
        // A JPEG that needs re-encoding is converted even with conversion switched off. Another
        // format with the same tag value is then copied unchanged.
        if ((reencode && format == kAlbumJpg) || settings.ConvertToJpeg == 1) {
            WriteConvertedImage(run, index, reencode, format);
            continue;
        }
        const std::u16string name = run.Name(index) + ExtensionOf(source);
        const std::filesystem::path path = run.Out(u"images/image") / std::filesystem::path(name);
        if (!PrepareOutputPath(path, false))
            throw COverwriteException();
        std::error_code error;
        CImageData& data = run.imageData[index];
        // copy_file without options refuses an existing target, so PrepareOutputPath has to come
        // first. The size is read from the copy, and only once copying has succeeded.
        if (!std::filesystem::copy_file(std::filesystem::path(source), path, error) ||
            !ReadSize(path, data.ImageWidth, data.ImageHeight))
            throw CException(10726);
        data.ImagePath = u"images/image/" + name;
    }
    return true;
}

void CAlbumGenerator::WriteConvertedImage(Run& run, std::size_t index, bool reencode, std::uint32_t format)
{
    const CSettings& settings = run.settings;
    const DirEntryRefCountPtr& entry = run.files[index];
    if (!ThePlugInManager().FindEncoderByFormatId(kAlbumJpg))
        throw CException(647);
    std::u16string jpegExtension;
    if (!ThePlugInManager().GetExtensionForFormat(kAlbumJpg, &jpegExtension))
        throw CException(647);
    // The format passed in belongs to the entry's own file. When a developed file takes over, the
    // format is determined again, since the choice between copying and encoding below depends on
    // it.
    std::u16string sourceFile = DevelopedImagePath(entry);
    if (!sourceFile.empty()) {
        format = FormatOfFile(sourceFile);
        if (format == 0)
            throw CException(10728);
    } else {
        sourceFile = entry->GetPath(true);
        if (sourceFile.empty())
            throw COverwriteException();
    }
    const std::u16string base = run.Name(index);
    CImageData& data = run.imageData[index];
    // A copied file keeps the name and the size of the file copied: a developed twin is a JPEG
    // even when the entry is a RAW file.
    auto copyInto = [&](const char16_t* folder, std::u16string& relative, std::int32_t& width, std::int32_t& height) {
        const std::u16string name = base + ExtensionOf(sourceFile);
        const std::filesystem::path path = run.Out(folder) / std::filesystem::path(name);
        if (!PrepareOutputPath(path, false))
            throw COverwriteException();
        std::error_code error;
        if (!std::filesystem::copy_file(std::filesystem::path(sourceFile), path, error) ||
            !ReadSize(path, width, height))
            throw CException(10726);
        relative = std::u16string(folder) + u"/" + name;
    };
    // A JPEG that needs no change is copied byte for byte, which avoids the loss of a second
    // compression. No full-size copy follows, because this image already has full size.
    if (format == kAlbumJpg && settings.Reduce == 0 && !reencode) {
        copyInto(u"images/image", data.ImagePath, data.ImageWidth, data.ImageHeight);
        return;
    }
    auto encodeInto = [&](const char16_t* folder, std::int32_t width, std::int32_t height, std::u16string& relative,
                          std::int32_t& outWidth, std::int32_t& outHeight) {
        // Opens the file anew for each output, so the full-size version is decoded from the file
        // and not scaled up from the reduced one.
        Image image(sourceFile.c_str(), 0);
        ApplyKeptDevelopSettings(image, sourceFile);
        CDIBPtr picture = DecodeFitted(image, width, height);
        if (!picture)
            throw CException(10728);
        const std::u16string name = base + u"." + jpegExtension;
        const std::filesystem::path path = run.Out(folder) / std::filesystem::path(name);
        if (!PrepareOutputPath(path, false))
            throw COverwriteException();
        outWidth = picture->GetWidth();
        outHeight = picture->GetHeight();
        if (!Encode(picture, kAlbumJpg, settings.ImageEncodeParams, path))
            throw CException(10728);
        relative = std::u16string(folder) + u"/" + name;
    };
    // This method also runs for a re-encoded JPEG with conversion off; the Reduce setting is then
    // ignored and 0 x 0 asks for full size.
    const bool reduce = settings.ConvertToJpeg == 1 && settings.Reduce == 1;
    encodeInto(u"images/image", reduce ? settings.ImageWidth : 0, reduce ? settings.ImageHeight : 0, data.ImagePath,
               data.ImageWidth, data.ImageHeight);
    // Without reduction images/image already holds the full size, and the full-size fields stay
    // empty.
    if (reduce && settings.IncludeFullSizeImages == 1) {
        // The same choice as above: only a JPEG that needs no re-encoding is copied, all else is
        // decoded at full size and encoded.
        if (format != kAlbumJpg || reencode)
            encodeInto(u"images/fullsize", 0, 0, data.FullSizeImagePath, data.FullSizeImageWidth,
                       data.FullSizeImageHeight);
        else
            copyInto(u"images/fullsize", data.FullSizeImagePath, data.FullSizeImageWidth, data.FullSizeImageHeight);
    }
}

bool CAlbumGenerator::NeedsReencoding(const DirEntryRefCountPtr& entry)
{
    std::u16string text;
    // A missing or empty value means no re-encoding. Otherwise the number decides: "1" gives
    // false, "6" gives true, and text without digits counts as 0 and gives true.
    if (!TagValue(entry, 57, text) || text.empty())
        return false;
    const std::int32_t value = album::LenientInt(text);
    return value != 1 && value != 5 && value != 9;
}

std::u16string CAlbumGenerator::CopyLogo(const CSettings& settings, const CHeaderFooterSetting& block,
                                         const char16_t* name)
{
    // Only a block that uses an image goes on; an empty image path then ends in an exception, not
    // in an empty result.
    if (block.UseImage == 0)
        return {};
    // The fixed base name keeps header and footer apart even when both use the same picture:
    // "headerlogo.png" and "footerlogo.png".
    const std::u16string fileName = std::u16string(name) + ExtensionOf(block.ImagePath);
    const std::filesystem::path path =
        std::filesystem::path(settings.OutputFolder) / "images" / "logo" / std::filesystem::path(fileName);
    if (!PrepareOutputPath(path, false))
        throw COverwriteException();
    std::error_code error;
    if (block.ImagePath.empty() ||
        !std::filesystem::copy_file(std::filesystem::path(block.ImagePath), path, error))
        throw CException(11002);
    return u"images/logo/" + fileName;
}

std::u16string CAlbumGenerator::DevelopedImagePath(const DirEntryRefCountPtr& entry)
{
    CAsset* asset = entry ? entry->GetAssetOrNull() : nullptr;
    if (!asset || !asset->IsDeveloped(0))
        return {};
    std::u16string developed;
    GetDevelopedPathForFile(entry->GetPath(true), developed);
    std::error_code error;
    // The asset's mark alone is not enough: when the developed file is not on disk, the answer is
    // empty and callers fall back to the entry's own file.
    return std::filesystem::is_regular_file(std::filesystem::path(developed), error) ? developed : std::u16string();
}

bool CAlbumGenerator::TagValue(const DirEntryRefCountPtr& entry, int tag, std::u16string& text)
{
    if (!entry)
        return false;
    MetadataValue value;
    // Both steps must succeed, so a value that has no display text counts as missing.
    return entry->GetMetadata(tag, value, 0, true) && value.GetDisplayText(text);
}

std::u16string CAlbumGenerator::TagName(const DirEntryRefCountPtr& entry, int tag)
{
    std::u16string name;
    // The name stays empty when the entry, its manager or the handler is missing.
    if (IEntryDataManager* manager = entry ? entry->GetDataManager() : nullptr)
        if (CMetadataHandler* handler = manager->GetMetadataHandler())
            handler->GetFieldName(static_cast<METADATA_TAG>(tag), name);
    return name;
}

void NumberDuplicateOutputNames(std::vector<std::u16string>& names)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::u16string lower = Lower(names[i]);
        bool repeated = false;
        // Looks only at later names, so the last of a group is not renamed. For "a", "A", "a" the
        // results are "a1", "A2", "a".
        for (std::size_t j = i + 1; j < names.size() && !repeated; ++j)
            repeated = Lower(names[j]) == lower;
        if (!repeated)
            continue;
        for (int n = 1;; ++n) {
            std::u16string candidate = names[i] + album::DecimalText(n);
            if (candidate.size() > kMaxPath - 1)
                candidate.resize(kMaxPath - 1);
            const std::u16string lowerCandidate = Lower(candidate);
            bool clash = false;
            // Compares with the whole list, including names already numbered and names that were
            // distinct from the start: "a", "a", "a1" turns the first into "a2", since "a1" is
            // taken.
            for (std::size_t j = 0; j < names.size() && !clash; ++j)
                clash = j != i && Lower(names[j]) == lowerCandidate;
            if (!clash) {
                names[i] = candidate;
                break;
            }
        }
    }
}

bool CheckOutputNames(HWND owner, const std::vector<DirEntryRefCountPtr>& files, std::vector<std::u16string>& names)
{
    // The list gets one name for each file in the same order, which the lookup by index in
    // Run::Name relies on. It is filled even when the answer is false.
    names.clear();
    for (const DirEntryRefCountPtr& file : files) {
        // Only the base name counts, so "a.jpg" and "a.png" are equal here. The cut comes before
        // the comparison, so names that differ only behind it are equal too.
        std::u16string name = std::filesystem::path(file->GetName(true)).stem().u16string();
        if (name.size() > kMaxPath - 1)
            name.resize(kMaxPath - 1);
        names.push_back(std::move(name));
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j)
            if (Lower(names[i]) == Lower(names[j])) {
                // The first equal pair brings up the question. A yes numbers the whole list in one
                // pass, so the search ends there and the user is asked once at most.
                if (ResourceMessageBox(nullptr, owner, 12020, 647, MB_ICONWARNING | MB_YESNO) != IDYES)
                    return false;
                NumberDuplicateOutputNames(names);
                return true;
            }
    return true;
}
