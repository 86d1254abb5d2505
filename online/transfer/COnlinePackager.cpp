/*
 * Turns one picture file into a zip package for upload, or into a single temporary JPEG. Both
 * routes first gather facts about the file, then decode its first page, convert the pixels to sRGB
 * when colour management is on, and hand them to one shared routine that scales, crops and
 * encodes. The upload route fills a working folder with the original, small renditions, an
 * optional edited copy and sidecar, and two XML files, then zips the folder and deletes it. Final
 * sizes and the conversion flag come back through reference parameters, and the manifest is
 * written after those steps because it reports their results.
 */
#include "online/transfer/COnlinePackager.h"
#include "imageio/DevelopedDocument.h"
#include "imageio/EncodeRecord.h"

#include "core/ColorProfiles.h"
#include "imageio/CDevelopedController.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/COriginalsController.h"
#include "imageio/EncodeParams.h"
#include "imageio/FileBeside.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imageio/SaveExifOverrides.h"
#include "imageio/SaverDocument.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ImageScaling.h"
#include "imaging/ProfileConversion.h"
#include "metadata/CMetadataList.h"
#include "metadata/TimeDigits.h"
#include "online/model/COnlineMetadataXml.h"
#include "online/model/OnlineNames.h"
#include "online/model/OnlinePackages.h"
#include "online/transfer/PackageManifest.h"
#include "options/COptions.h"
#include "options/ColorMgtOptions.h"
#include "platform/base/TimeConv.h"
#include "platform/kernel/Timing.h"
#include "plugins/PlugInManager.h"
#include "platform/qxm/MD_MetadataList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kPixelXDimensionTag = 40962;
constexpr std::uint16_t kPixelYDimensionTag = 40963;
// Upper limit for each side of the decode request when the original is copied unchanged. The
// pixels then feed only the renditions, the largest of which is 1024x768, so 2000 still leaves
// room to scale down.
constexpr std::int32_t kCopyPathDecodeCap = 2000;

// What a re-encoded original keeps of its source's metadata.
constexpr GUID kKeptKinds[] = {
    MetadataKind::ProgramFields,
    MetadataKind::PageText,
    MetadataKind::Exif,
    MetadataKind::Iptc,
    MetadataKind::Media,
    MetadataKind::XmpPacket,
    MetadataKind::ImageResolution,
    {0x6775C521, 0x6BFB, 0x426A, {0xA0, 0xA9, 0x3C, 0xBF, 0xB7, 0x46, 0x40, 0x89}},
    MetadataKind::AudioAnnotation,
    MetadataKind::Flag32,
};

// One small JPEG of the package. With crop false the picture is fitted inside width x height; with
// crop true it covers the box and the overhang is cut off.
struct Rendition {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    bool crop;
};
constexpr Rendition kRenditions[] = {
    {"xlar.jpg", 1024, 768, false}, {"larg.jpg", 640, 480, false}, {"mini.jpg", 240, 240, false},
    {"thum.jpg", 150, 112, false},  {"squa.jpg", 75, 75, true},
};

// Goes through UTF-8, as does PackagerFromNative, so a path survives the trip there and back only
// where std::filesystem takes narrow strings as UTF-8.
fs::path PackagerNative(const std::u16string& path)
{
    return fs::path(CString(path).ToUtf8());
}

std::u16string PackagerFromNative(const fs::path& path)
{
    return CString::FromUtf8(path.string()).Str();
}

bool HasJpgExtension(const std::u16string& path)
{
    const std::size_t dot = path.find_last_of(u'.');
    const std::size_t slash = path.find_last_of(u"/\\");
    // A dot before the last separator belongs to a folder: "a.b/photo" has no extension.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return false;
    std::u16string ext = path.substr(dot + 1);
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    // Only this spelling counts, in either case: "A.JPG" passes, "a.jpeg" does not and is
    // therefore treated as a file that is not yet a JPEG.
    return ext == u"jpg";
}

// An empty path, a folder and a failed lookup all answer false, so callers can pass optional paths
// without testing them first.
bool Exists(const std::u16string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(PackagerNative(path), error);
}

// The copies the service gets must be writable like any new file, whatever the source was.
bool CopyWithNormalAttribute(const std::u16string& from, const fs::path& to)
{
    std::error_code error;
    if (!fs::copy_file(PackagerNative(from), to, fs::copy_options::overwrite_existing, error) || error)
        return false;
    // Adds the owner's read and write bits and leaves the others alone; a copy can inherit the
    // mode of a read-only source.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
    return !error;
}

// Keeps the low 32 bits of the size in a signed field, and gives 0 when the size can't be read. 3
// GiB comes out as -1073741824, whose bits are still 0xC0000000.
std::int32_t Low32(const fs::path& path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(size & 0xFFFFFFFFu));
}

// Takes the size of page 0 from the page info, without a decode request. If the info can't be
// read, width and height keep their old values; a size of zero is stored but still returns false.
bool ReadSize(const std::u16string& path, std::int32_t& width, std::int32_t& height)
{
    Image image(path.c_str(), 0);
    if (image.ReadAllPageInfo() != IMAGE_OK)
        return false;
    width = image.GetWidth(0);
    height = image.GetHeight(0);
    return width > 0 && height > 0;
}

bool WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::error_code error;
    fs::remove(path, error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // One test covers open, write and close: a failed open sets the stream's fail state, which the
    // later calls leave set.
    return static_cast<bool>(out);
}

// Meta.xml of a file the catalogue knows nothing more about: its name alone.
class NameOnlyEntry : public IOnlineMetadataEntry {
public:
    explicit NameOnlyEntry(std::u16string name) : m_name(std::move(name)) {}
    std::u16string GetName() override { return m_name; }
    int GetRating() override { return 0; }
    std::u16string GetCatalogCaption() override { return {}; }
    std::u16string GetDisplayText(int) override { return {}; }
    std::vector<std::u16string> GetItems(int) override { return {}; }
    bool GetValue(int, OnlineMetadataValue&) override { return false; }
    void SetRating(int) override {}
    void AssignCategoryPath(const std::vector<std::u16string>&) override {}
    void AssignKeywordPath(const std::vector<std::u16string>&) override {}
    int GetFieldKind(int) override { return -1; }
    bool IsInLookupList(int, const std::u16string&) override { return false; }
    void SetValue(int, const OnlineMetadataValue&) override {}
    void Commit() override {}

private:
    std::u16string m_name;
};

// Builds a one-value Exif element, or returns null when memory runs out. The caller owns it until
// Append links it into a chain, which is released as a whole with FreeExifChain.
ExifMetadataItem* MakeExifLong(std::uint16_t tag, std::uint32_t value)
{
    // Zeroed memory matters: next must be null, because Append walks the chain until it meets a
    // null link.
    auto* element = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    if (element == nullptr)
        return nullptr;
    element->tag = tag;
    element->type = 4; // LONG
    element->count = 1;
    // A LONG is four bytes, which Exif stores in the value field itself and not at an offset.
    std::memcpy(element->value.inlineBytes, &value, sizeof value);
    return element;
}

// Links item at the end of the chain. A null item is ignored, so a failed allocation costs that
// one tag and not the whole encode. Walking the address of the link lets an empty chain take the
// same path as a filled one.
void Append(ExifMetadataItem*& chain, ExifMetadataItem* item)
{
    if (item == nullptr)
        return;
    ExifMetadataItem** tail = &chain;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = item;
}

} // namespace

// Decodes page 0 at 24 bits per pixel and turns every C++ exception from the image code into
// false, so callers have a single failure path. Negative sides, which elsewhere mean "no limit",
// are passed on as 0. This function takes no lock; COnlinePackager::Decode adds it for raw files.
bool DecodeImageGuarded(Image& image, std::int32_t width, std::int32_t height, std::int32_t extra1, std::int32_t extra2)
{
    try {
        if (image.SetCurrentPage(0) != IMAGE_OK)
            return false;
        ImageDecodeRequest request;
        request.width = std::max(width, 0);
        request.height = std::max(height, 0);
        request.bitsPerPixel = 24;
        request.pluginOption = extra1;
        request.pluginOption2 = extra2;
        return image.Decode(request);
    } catch (...) {
        return false;
    }
}

// Scales or crops the decoded pixels to the box and writes them as a JPEG at outputPath. It never
// enlarges. document is only the source of metadata and may be null; the pixels come from decoded
// alone. With keepMetadata set, box is also an output and receives the fitted size after success.
bool ResizeAndEncodeJpeg(Image* document, const CDIBPtr& decoded, PackageBox& box, bool crop, bool keepMetadata,
                         const std::u16string& outputPath, const void* encoderOptions)
{
    if (!decoded.IsValid())
        return false;
    const std::int32_t w = decoded->GetWidth();
    const std::int32_t h = decoded->GetHeight();
    CDIBPtr image = decoded;
    std::int32_t fittedWidth = w;
    std::int32_t fittedHeight = h;
    // One negative side is enough to lift the limit on both.
    const bool unlimited = box.width < 0 || box.height < 0;
    if (!unlimited && !(w <= box.width && h <= box.height)) {
        if (!crop) {
            const OnlineSize fit = FitSizeInBox({w, h}, {box.width, box.height});
            const SIZE fitted{fit.cx, fit.cy};
            image = ResizeDIB(decoded, fitted, RESIZE_RESAMPLE, nullptr, nullptr);
            fittedWidth = fitted.cx;
            fittedHeight = fitted.cy;
        } else {
            bool scaled = false;
            // Scaling happens only if both sides exceed the box. The larger factor wins, so the
            // result covers the box: 2000x1500 into 75x75 gives factors 0.0375 and 0.05, hence
            // 100x75, and the cut then starts at left = (100 - 75) / 2 = 12 and runs to 87.
            if (w > box.width && h > box.height) {
                scaled = true;
                const double sx = static_cast<double>(box.width) / w;
                const double sy = static_cast<double>(box.height) / h;
                SIZE covered{0, 0};
                if (sx > sy) {
                    covered.cx = box.width;
                    covered.cy = std::max<LONG>(static_cast<LONG>(sx * h), box.height);
                } else {
                    covered.cy = box.height;
                    // The cast drops fractions, so a product just under the box side would come
                    // out one pixel short; max restores the full width.
                    covered.cx = std::max<LONG>(static_cast<LONG>(sy * w), box.width);
                }
                image = ResizeDIB(decoded, covered, RESIZE_RESAMPLE, nullptr, nullptr);
                fittedWidth = covered.cx;
                fittedHeight = covered.cy;
            }
            if (image.IsValid()) {
                const LONG sw = image->GetWidth();
                const LONG sh = image->GetHeight();
                // A picture larger than the box on one side only is cut at its top-left corner.
                const LONG left = scaled ? (sw - box.width) / 2 : 0;
                const LONG top = scaled ? (sh - box.height) / 2 : 0;
                CCropParams params;
                // The far edges are clamped to the picture, because an unscaled side may be
                // shorter than the box: 200x50 in a 75x75 box is cut to 0,0-75,50.
                params.rect = RECT{left, top, std::min<LONG>(left + box.width, sw), std::min<LONG>(top + box.height, sh)};
                if (params.rect.right - params.rect.left != sw || params.rect.bottom - params.rect.top != sh) {
                    CCrop cut;
                    CDIBPtr output;
                    image = cut.Apply(output, image, params);
                }
            }
        }
    }
    if (!image.IsValid())
        return false;
    const CDIBPtr pixels = CopyDIBForProcessing(image);
    if (!pixels.IsValid())
        return false;

    // The encoder is given a name ending in .jpg, whatever outputPath says: "orig.bin" is first
    // written as "orig.jpg" and renamed at the end. A file of that interim name in the same folder
    // would be replaced.
    std::u16string target = outputPath;
    const std::size_t dot = target.find_last_of(u'.');
    const std::size_t slash = target.find_last_of(u"/\\");
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash))
        target.resize(dot);
    target += u".jpg";

    static const std::uint64_t kDefaults = 0;
    // A null options pointer becomes the address of a static zero value, so EncodePage gets a
    // valid pointer either way.
    if (encoderOptions == nullptr)
        encoderOptions = &kDefaults;
    std::unique_ptr<CMetadataList, orquil::imageio::MetadataListRelease> metadata;
    ExifMetadataItem* overrides = nullptr;
    if (keepMetadata && document != nullptr) {
        metadata.reset(document->GetPageMetadataList(0, static_cast<int>(std::size(kKeptKinds)), kKeptKinds));
        if (metadata) {
            const ExifMetadataItem* exif = GetExifChain(metadata.get());
            // Orientation 1 means "show as stored" in Exif, so a viewer won't turn the new pixels
            // by the source's old value. The tag is overridden only where the source has it.
            if (FindExifTag(exif, kExifOrientationTag) != nullptr)
                Append(overrides, MakeExifShort(kExifOrientationTag, 1));
            // The size tags must describe the new pixels: a 4000x3000 source scaled to 1024x768
            // would otherwise still announce 4000x3000. Both tags have to be present; a lone one
            // is left as it is.
            if (pixels->GetWidth() > 0 && pixels->GetHeight() > 0 && FindExifTag(exif, kPixelXDimensionTag) != nullptr &&
                FindExifTag(exif, kPixelYDimensionTag) != nullptr) {
                Append(overrides, MakeExifLong(kPixelXDimensionTag, static_cast<std::uint32_t>(pixels->GetWidth())));
                Append(overrides, MakeExifLong(kPixelYDimensionTag, static_cast<std::uint32_t>(pixels->GetHeight())));
            }
            if (overrides != nullptr)
                MergeEncoderMetadata(0, metadata.get(), overrides, nullptr, nullptr, target, document->IsRawImage());
        }
    }
    bool ok = false;
    {
        ImageEncoder encoder;
        if (encoder.Start(kPackageJpegFormat, target.c_str(), ImageEncoder::ExistingPages::Replace) == 0) {
            EncodeImageRecord record = EncodeRecordOf(*pixels, metadata.get());
            ok = encoder.EncodePage(0, 1, &record, encoderOptions, nullptr, nullptr) == 0;
            ok = ok && encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr) == 0;
        }
        // Runs even when Start failed, and has to come before the rename below so that the file is
        // no longer held open by the encoder.
        encoder.Close();
    }
    // The chain belongs to this function and is freed on success and failure alike. A new early
    // return between its creation and this point would have to free it too.
    if (overrides != nullptr)
        FreeExifChain(overrides);
    if (ok && target != outputPath) {
        std::error_code error;
        fs::rename(PackagerNative(target), PackagerNative(outputPath), error);
        ok = !error;
    }
    // Reports the fitted size to the caller. WriteJpegOriginal relies on this for the width and
    // height that end up in the manifest.
    if (ok && keepMetadata) {
        box.width = fittedWidth;
        box.height = fittedHeight;
    }
    return ok;
}

// Makes every rendition from the same decoded pixels, not from the previous, already compressed
// one. The first failure stops the loop, and files already written stay in the folder. The null
// document means the renditions carry no source metadata.
bool WriteRenditions(const CDIBPtr& decoded, const std::u16string& packageFolder)
{
    for (const Rendition& rendition : kRenditions) {
        PackageBox box{rendition.width, rendition.height};
        if (!ResizeAndEncodeJpeg(nullptr, decoded, box, rendition.crop, false,
                                 packageFolder + u"/" + CString::FromUtf8(rendition.name).Str(), nullptr))
            return false;
    }
    return true;
}

// What Resolve found out about a source file. Width and height can still be 0 if neither the
// caller nor the page info supplied them, so users test them before decoding. edited and developed
// both require a kept original and are never true together.
struct COnlinePackager::Resolved {
    std::u16string path;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool isJpeg = false;
    bool decodable = false;
    std::u16string keptOriginal; // empty unless it exists
    std::u16string developedImage;
    CString clientTime;
    bool edited = false;
    bool developed = false;
};

// Without options the profile resolver is built on a default ColorOptionsRef. An empty writer is
// allowed as well: WriteMetaXml then records the file name alone.
COnlinePackager::COnlinePackager(COptions* options, MetadataWriter writer)
    : m_options(options), m_writer(std::move(writer))
{
    ColorOptionsRef colours;
    if (m_options)
        colours = ColorOptionsRef(m_options->GetColorMgtOptions());
    m_profiles = std::make_unique<CImageProfileResolver>(colours);
}

COnlinePackager::~COnlinePackager() = default;

// Collects the facts the build steps need. Values supplied in source take precedence over lookups,
// and paths to companion files are kept only if the file exists. Only a missing source file makes
// it fail; an unknown size or time is left at zero or empty.
bool COnlinePackager::Resolve(const PackageSource& source, Resolved& out) const
{
    out.path = source.path;
    if (!Exists(source.path))
        return false;
    out.isJpeg = HasJpgExtension(source.path);
    out.decodable = ThePlugInManager().IsDecoderFile(source.path);
    out.width = source.width;
    out.height = source.height;
    // The supplied size is used only if both sides are positive. The result of ReadSize is ignored
    // on purpose of the later checks, which reject a size that is still zero.
    if ((out.width <= 0 || out.height <= 0) && out.decodable)
        ReadSize(source.path, out.width, out.height);
    const std::u16string kept = source.keptOriginal.empty() ? GetOriginalsPath(source.path) : source.keptOriginal;
    if (Exists(kept))
        out.keptOriginal = kept;
    std::u16string developed = source.developedImage;
    if (developed.empty())
        GetDevelopedPathForFile(source.path, developed);
    if (Exists(developed))
        out.developedImage = developed;
    // The editor keeps the first original of a file it overwrites; a develop also leaves its
    // settings beside that copy.
    out.developed = !out.keptOriginal.empty() && Exists(out.keptOriginal + u".xmp");
    out.edited = !out.keptOriginal.empty() && !out.developed;
    out.clientTime = source.clientTime;
    // Falls back to the file's last write time. If that can't be read or converted, the time stays
    // empty and the package is still built.
    if (out.clientTime.IsEmpty()) {
        std::error_code error;
        const auto modified = fs::last_write_time(PackagerNative(source.path), error);
        FILETIME time{};
        if (!error && orquil::time::FileTimeTypeToFileTime(modified, time))
            FormatTimeDigits(time, out.clientTime);
    }
    return true;
}

// Missing options, or options that can't be locked, count as off, and the pixels are then left as
// decoded.
bool COnlinePackager::ColorManagementOn() const
{
    if (!m_options)
        return false;
    auto ref = m_options->GetColorMgtOptions();
    auto guard = ref.GetGuard();
    CColorMgtOptions* colours = guard.Lock();
    return colours && colours->IsEnabled() != 0;
}

// Reads the page info first, because the raw test that follows depends on it. Raw files are
// decoded under m_decodeLock, so one packager decodes one raw file at a time, while other formats
// can run in parallel.
bool COnlinePackager::Decode(Image& image, std::int32_t width, std::int32_t height, std::int32_t extra1,
                             std::int32_t extra2)
{
    if (image.ReadAllPageInfo() != IMAGE_OK)
        return false;
    if (image.IsRawImage()) {
        std::lock_guard guard(m_decodeLock);
        return DecodeImageGuarded(image, width, height, extra1, extra2);
    }
    return DecodeImageGuarded(image, width, height, extra1, extra2);
}

// Returns the very pointer it was given whenever nothing was converted, including every failure.
// Callers compare result and input with == to learn whether a conversion took place, so a new
// early exit must return decoded itself and not a copy. documentPath must name the file the pixels
// came from, since the source profile is looked up there.
CDIBPtr COnlinePackager::ConvertToSRGB(const CDIBPtr& decoded, const std::u16string& documentPath)
{
    if (!decoded.IsValid())
        return decoded;
    std::u16string profile;
    if (std::unique_ptr<ISaverDocument> document = OpenSaverDocument(documentPath))
        profile = m_profiles->GetProfilePath(document.get());
    if (profile.empty())
        return decoded;
    std::u16string description;
    GetProfileDescription(profile, description);
    // The profile is recognised by its description text, so sRGB profiles stored under different
    // file names are all skipped.
    if (description.find(u"sRGB") != std::u16string::npos)
        return decoded;
    // Where no sRGB profile is installed, the engine's own stands in: the service shows sRGB.
    const CString target = FindSRGBProfilePath();
    if (target.IsEmpty())
        return decoded;
    int engine = 0;
    if (m_options) {
        auto ref = m_options->GetColorMgtOptions();
        auto guard = ref.GetGuard();
        if (CColorMgtOptions* colours = guard.Lock())
            engine = colours->GetEngine();
    }
    CDIBPtr converted;
    if (ConvertDIBBetweenProfiles(nullptr, decoded, CString(profile), target, 0, converted, engine, FALSE) !=
            kProfileConverted ||
        !converted.IsValid())
        return decoded;
    return converted;
}

// Writes meta.xml from the supplied writer's text, or with the bare file name if there is no
// writer. A writer that returns false fails the whole package.
bool COnlinePackager::WriteMetaXml(const std::u16string& path, const std::u16string& packageFolder)
{
    std::u16string text;
    if (m_writer) {
        if (!m_writer(path, text))
            return false;
    } else {
        const std::size_t slash = path.find_last_of(u"/\\");
        NameOnlyEntry entry(slash == std::u16string::npos ? path : path.substr(slash + 1));
        COnlineMetadataXml(1).Write(entry, text);
    }
    std::string bytes = CString(text).ToUtf8();
    // The file ends with a NUL byte after the XML text, so its size is one more than the text's
    // UTF-8 length.
    bytes.push_back('\0');
    return WriteBytes(PackagerNative(packageFolder) / "meta.xml", bytes);
}

// Copies the original byte for byte to orig.bin and, if edited is not empty, the edited file to
// prox.bin. The renditions are decoded from source.path, not from original, so they show the
// picture's current state even when orig.bin holds the kept first version. converted therefore
// speaks of the renditions only.
bool COnlinePackager::WriteCopiedOriginal(const Resolved& source, const std::u16string& original,
                                          const std::u16string& edited, const std::u16string& packageFolder,
                                          bool& converted)
{
    converted = false;
    std::error_code error;
    fs::create_directories(PackagerNative(packageFolder), error);
    if (error || source.width <= 0 || source.height <= 0)
        return false;
    const fs::path folder = PackagerNative(packageFolder);
    if (!CopyWithNormalAttribute(original, folder / "orig.bin"))
        return false;
    if (!edited.empty() && !CopyWithNormalAttribute(edited, folder / "prox.bin"))
        return false;
    Image image(source.path.c_str(), 0);
    // Each side is capped on its own: 6000x4000 asks for 2000x2000, while 800x600 asks for its own
    // size.
    if (!Decode(image, std::min(source.width, kCopyPathDecodeCap), std::min(source.height, kCopyPathDecodeCap)))
        return false;
    CDIBPtr page = image.GetPageDIB(0);
    if (!page.IsValid())
        return false;
    if (ColorManagementOn()) {
        CDIBPtr srgb = ConvertToSRGB(page, source.path);
        if (!(srgb == page)) {
            page = srgb;
            converted = true;
        }
    }
    return WriteRenditions(page, packageFolder);
}

// Produces a JPEG orig.bin within box, plus the renditions. box is input and output: a negative
// side asks for full size, and on success it holds the size of the picture written.
bool COnlinePackager::WriteJpegOriginal(const Resolved& source, PackageBox& box, const std::u16string& packageFolder,
                                        bool& converted)
{
    converted = false;
    std::error_code error;
    fs::create_directories(PackagerNative(packageFolder), error);
    if (error || source.width <= 0 || source.height <= 0)
        return false;
    const bool unlimited = box.width < 0 || box.height < 0;
    if (unlimited)
        box = PackageBox{source.width, source.height};
    std::u16string documentPath = source.path;
    if (!source.developedImage.empty()) {
        std::int32_t dw = 0, dh = 0;
        if (ReadSize(source.developedImage, dw, dh)) {
            const bool sameSize = dw == source.width && dh == source.height;
            // A developed image saves decoding the source, but only if it is big enough. Full size
            // demands equal dimensions; a limited box also accepts one that reaches the box on
            // either side. For a 4000x3000 source and a 1920x1440 box, a 2000x1500 image is used
            // and a 1600x1200 one is not.
            if ((unlimited && sameSize) || (!unlimited && (sameSize || dw >= box.width || dh >= box.height)))
                documentPath = source.developedImage;
        }
    }
    Image image(documentPath.c_str(), 0);
    ApplyKeptDevelopSettings(image, documentPath);
    if (!Decode(image, box.width, box.height))
        return false;
    CDIBPtr page = image.GetPageDIB(0);
    if (!page.IsValid())
        return false;
    if (ColorManagementOn()) {
        CDIBPtr srgb = ConvertToSRGB(page, documentPath);
        if (!(srgb == page)) {
            page = srgb;
            converted = true;
        }
    }
    const fs::path folder = PackagerNative(packageFolder);
    // A JPEG that needs neither colour conversion nor scaling is copied, which avoids a second
    // lossy compression. With a 1920x1440 box, 1600x1200 is copied and 4000x3000 is encoded anew.
    if (!source.isJpeg || converted || box.width < source.width || box.height < source.height) {
        if (!ResizeAndEncodeJpeg(&image, page, box, false, true, PackagerFromNative(folder / "orig.bin"), nullptr))
            return false;
    } else {
        if (!fs::copy_file(PackagerNative(source.path), folder / "orig.bin", fs::copy_options::overwrite_existing, error) || error)
            return false;
        box = PackageBox{source.width, source.height};
    }
    return WriteRenditions(page, packageFolder);
}

// Runs the whole upload build. Types 4 and 5 make a size-limited JPEG, type 3 makes a JPEG unless
// the source already is one, and the remaining cases copy the original. zipPath is set only on
// success; info is filled along the way, so its values count only when true is returned.
bool COnlinePackager::BuildUploadPackage(const PackageSource& input, int uploadType, const std::u16string& cacheFolder,
                                         std::u16string& zipPath, UploadPackageInfo& info)
{
    if (uploadType < 1 || uploadType > 5)
        return false;
    Resolved source;
    if (!Resolve(input, source))
        return false;
    PackageBox box;
    if (uploadType == 4)
        box = PackageBox{1920, 1440};
    else if (uploadType == 5)
        box = PackageBox{1024, 768};
    // The boxes are given in landscape form; a 3000x4000 source turns 1920x1440 into 1440x1920.
    if (source.height > source.width)
        std::swap(box.width, box.height);

    // Named by the tick count; a name still taken (two builds in one millisecond) moves on.
    std::error_code error;
    fs::create_directories(PackagerNative(cacheFolder), error);
    DWORD tick = GetTickCount();
    char name[16];
    fs::path folder, zip;
    for (int tries = 0; tries < 1000; ++tries, ++tick) {
        std::snprintf(name, sizeof name, "ZIP%08X", static_cast<unsigned>(tick));
        folder = PackagerNative(cacheFolder) / name;
        zip = PackagerNative(cacheFolder) / (std::string(name) + ".zip");
        if (!fs::exists(folder, error) && !fs::exists(zip, error))
            break;
    }
    const std::u16string packageFolder = PackagerFromNative(folder);

    const bool jpegPath = uploadType == 4 || uploadType == 5 || (uploadType == 3 && !source.isJpeg);
    std::u16string original = source.path;
    std::u16string edited;
    std::u16string sidecar;
    bool developed = false;
    bool editedFlag = false;
    if (!jpegPath) {
        const bool decodable = source.decodable;
        // Type 1, and any file without a decoder, sends source.path as the original. In the other
        // branch a kept original becomes orig.bin and the current file travels beside it as the
        // edited version, with the kept original's .xmp as sidecar if there is one.
        if (uploadType == 1 || !decodable) {
            if (!decodable && Exists(source.path + u".xmp")) {
                sidecar = source.path + u".xmp";
                developed = source.developed;
            }
        } else if ((source.edited || source.developed) && !source.keptOriginal.empty()) {
            original = source.keptOriginal;
            edited = source.path;
            editedFlag = source.edited;
            if (Exists(source.keptOriginal + u".xmp")) {
                sidecar = source.keptOriginal + u".xmp";
                developed = true;
            }
        }
    }

    bool converted = false;
    if (jpegPath) {
        if (!WriteJpegOriginal(source, box, packageFolder, converted))
            return false;
        info.width = box.width;
        info.height = box.height;
        converted = false; // a JPEG made here is the service's original as it stands
    } else {
        if (!WriteCopiedOriginal(source, original, edited, packageFolder, converted))
            return false;
        info.width = source.width;
        info.height = source.height;
    }
    info.originalSize = Low32(folder / "orig.bin");
    if (!sidecar.empty() && !CopyWithNormalAttribute(sidecar, folder / "side.xmp"))
        return false;
    if (!WriteMetaXml(source.path, packageFolder))
        return false;

    UploadManifestFields fields;
    const std::size_t slash = source.path.find_last_of(u"/\\");
    fields.originalFileName = slash == std::u16string::npos ? source.path : source.path.substr(slash + 1);
    // The name must match the content: "IMG.CR2" becomes "IMG.CR2.jpg" once the original has been
    // encoded as JPEG.
    if (jpegPath && !HasJpgExtension(fields.originalFileName))
        fields.originalFileName += u".jpg";
    // If the original can serve as the largest rendition, xlar.jpg is dropped from the package.
    // The limits are not swapped for portrait pictures: 1024x768 qualifies, but 768x1024 fails the
    // height test and keeps its xlar.jpg.
    fields.useOrigForXlar = HasJpgExtension(fields.originalFileName) && !converted && info.width <= 1024 &&
                            info.height <= 768 && !developed && !editedFlag;
    if (fields.useOrigForXlar)
        fs::remove(folder / "xlar.jpg", error);
    fields.clientTime = source.clientTime;
    fields.width = info.width;
    fields.height = info.height;
    fields.hasEditedVersion = !edited.empty();
    fields.hasSidecar = !sidecar.empty();
    fields.developed = developed;
    fields.edited = editedFlag;
    if (!WriteBytes(folder / "manifest.xml", FormatUploadManifest(fields)))
        return false;

    const bool zipped = CreatePackage(packageFolder, PackagerFromNative(zip), cacheFolder);
    // The working folder goes whether or not zipping succeeded, so everything read from it, such
    // as the size of orig.bin, has to be taken earlier.
    fs::remove_all(folder, error);
    if (!zipped)
        return false;
    zipPath = PackagerFromNative(zip);
    info.packageSize = Low32(zip);
    return true;
}

// Writes one JPEG of the source into temporaryFolder, with metadata, and names it in outputPath.
// box is a copy here, so the caller doesn't see the final size.
bool COnlinePackager::MakeTemporaryJpeg(const PackageSource& input, PackageBox box, std::u16string& outputPath,
                                        const void* encoderOptions, std::int32_t extra1, std::int32_t extra2,
                                        const std::u16string& temporaryFolder)
{
    Resolved source;
    if (!Resolve(input, source) || source.width <= 0 || source.height <= 0)
        return false;
    std::error_code error;
    fs::create_directories(PackagerNative(temporaryFolder), error);
    if (error || !fs::is_directory(PackagerNative(temporaryFolder), error))
        return false;
    const bool unlimited = box.width < 0 || box.height < 0;
    std::u16string documentPath = source.path;
    if (!source.developedImage.empty()) {
        std::int32_t dw = 0, dh = 0;
        if (ReadSize(source.developedImage, dw, dh)) {
            const bool sameSize = dw == source.width && dh == source.height;
            if ((unlimited && sameSize) || (!unlimited && (sameSize || dw >= box.width || dh >= box.height)))
                documentPath = source.developedImage;
        }
    }
    Image image(documentPath.c_str(), 0);
    ApplyKeptDevelopSettings(image, documentPath);
    if (!Decode(image, unlimited ? 0 : box.width, unlimited ? 0 : box.height, extra1, extra2))
        return false;
    CDIBPtr page = image.GetPageDIB(0);
    if (!page.IsValid())
        return false;
    bool converted = false;
    if (ColorManagementOn()) {
        CDIBPtr srgb = ConvertToSRGB(page, documentPath);
        converted = !(srgb == page);
        page = srgb;
    }
    // Nothing is written for a JPEG that already fits and needed no conversion. outputPath then
    // names the source itself and the result is false, so false alone does not mean that the
    // picture is unusable.
    if (source.isJpeg && !converted && (unlimited || (box.width >= source.width && box.height >= source.height))) {
        outputPath = source.path;
        return false;
    }
    const fs::path sourceNative = PackagerNative(source.path);
    std::string base = sourceNative.stem().string();
    const fs::path folder = PackagerNative(temporaryFolder);
    // The limit applies to the whole path, not to the name. A 60-character folder with an
    // 80-character base gives 60 + 1 + 80 + 4 = 145, so the base is halved to 40 and the path
    // shrinks to 105.
    if (PackagerFromNative(folder / (base + ".jpg")).size() > 129)
        base.resize(base.size() / 2);
    fs::path target = folder / (base + ".jpg");
    // Existing files are left alone: after photo.jpg come photo_2.jpg, photo_3.jpg and so on.
    for (int n = 2; fs::exists(target, error); ++n)
        target = folder / (base + "_" + std::to_string(n) + ".jpg");
    // The metadata of a developed picture is the file's own; the pixels stay the decoded ones.
    std::unique_ptr<Image> metadataDocument;
    // Points either to the decoded image or to the object held by metadataDocument, and owns
    // neither. If the source's page info can't be read, the metadata comes from the decoded
    // document instead.
    Image* document = &image;
    if (documentPath != source.path) {
        metadataDocument = std::make_unique<Image>(source.path.c_str(), 0);
        if (metadataDocument->ReadAllPageInfo() == IMAGE_OK)
            document = metadataDocument.get();
    }
    outputPath = PackagerFromNative(target);
    // What the encoder said is the answer: a plug-in must not be handed a file that was never written.
    return ResizeAndEncodeJpeg(document, page, box, true, true, outputPath, encoderOptions);
}
