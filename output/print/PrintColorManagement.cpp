/*
 * Offers colour profiles for printing, loads and saves the print colour options, and converts
 * pictures between profiles with Little CMS. The options come partly from the registry and partly
 * from the application's own proof settings. MakePrintConversion turns them into a source, a
 * target and an intent; Apply and ApplyToBitmap then pick the source for one image and run its
 * rows through a transform. Transforms are shared through a cache guarded by a mutex. Where no
 * conversion is needed or possible, a QImage input comes back unchanged and a raw bitmap gives a
 * null image.
 */
#include "output/print/PrintColorManagement.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include <QtGlobal>

namespace orquil::print {

namespace {

// These names are the stored registry values, read and written by the load and save functions
// below. Changing one makes settings already saved under it fall back to their defaults.
constexpr const char16_t* kModeValue = u"Color Management Mode";
constexpr const char16_t* kExifValue = u"Use EXIF 2.2";
constexpr const char16_t* kSoftProofValue = u"Soft Proof Enabled";
constexpr const char16_t* kGamutValue = u"Gamut Warning Enabled";

// Load and save both build their key here, so they stay on the same place in the registry.
std::u16string ColorKey(const std::u16string& settingsKey) { return settingsKey + u"\\ColorManagement\\"; }

// The length is tested first, so a text shorter than the prefix never matches. The comparison
// itself ignores case.
bool StartsWithNoCase(const CString& text, std::u16string_view prefix)
{
    const std::u16string_view view = text.View();
    if (view.size() < prefix.size())
        return false;
    return QString::fromStdU16String(std::u16string(view.substr(0, prefix.size())))
               .compare(QString::fromStdU16String(std::u16string(prefix)), Qt::CaseInsensitive) == 0;
}

int FirstStartingWith(const PrinterProfileList& list, std::u16string_view prefix)
{
    for (std::size_t i = 0; i < list.descriptions.size(); ++i)
        if (StartsWithNoCase(list.descriptions[i], prefix))
            return static_cast<int>(i);
    return -1;
}

// An index outside the list, including the -1 for not found, gives an empty path instead of an
// error.
CString PathOf(const PrinterProfileList& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.descriptions.size()))
        return {};
    const auto found = list.paths.find(list.descriptions[static_cast<std::size_t>(index)]);
    return found != list.paths.end() ? found->second : CString();
}

// The cheap path comparison comes first, so the profiles themselves are compared only when the
// paths differ.
bool IsSameFile(const CString& first, const CString& second)
{
    return first == second || IsSameColorProfile(first, second);
}

} // namespace

PrinterProfileList BuildPrinterProfileList()
{
    PrinterProfileList list;
    EnumerateColorProfiles(list.descriptions, list.paths, true);
    // The sRGB profile is always offered, so the list is never empty.
    const CString sRGB = SRGBProfilePath();
    bool listed = false;
    // The check compares paths exactly and not descriptions, since two files may carry the same
    // description.
    for (const auto& [description, path] : list.paths)
        listed = listed || path == sRGB;
    if (!listed && !sRGB.IsEmpty())
        AddProfileToList(sRGB, list.descriptions, list.paths);
    return list;
}

// Finds the last description containing sRGB, then the first entry that starts with that text in
// any case. With the entries "sRGB v2" and "sRGB" the last is "sRGB", but the result is 0, because
// the first entry begins with it too. Without a match the result is also 0, even for an empty
// list, so the caller must check the size before using it.
int InitialProfileIndex(const PrinterProfileList& list)
{
    // The last description naming sRGB decides which entry the list starts on.
    const CString* last = nullptr;
    for (const CString& description : list.descriptions)
        if (description.View().find(u"sRGB") != std::u16string_view::npos)
            last = &description;
    if (!last)
        return 0;
    const int index = FirstStartingWith(list, last->View());
    return index < 0 ? 0 : index;
}

bool LoadPrintColorManagement(const std::u16string& settingsKey, IColorManagementOptions* application,
                              const PrinterProfileList& list, CPrintColorManagementOptions& options,
                              int& profileIndex)
{
    // Without an application nothing is read, and both options and profileIndex keep their old
    // values.
    if (!application)
        return false;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, ColorKey(settingsKey).c_str());
    // Profile and intent are shared with the application's proofing, while mode, EXIF, soft proof
    // and gamut warning belong to printing and have their own registry values. Soft proof takes
    // the application's state until a value has been saved.
    options.SetProfile(application->GetProofProfile());
    options.SetIntent(application->GetProofIntent());
    options.SetMode(settings.ReadInt(kModeValue, kPrintColorPrinter));
    options.SetUseExif22(settings.ReadInt(kExifValue, 0));
    options.SetSoftProof(settings.ReadInt(kSoftProofValue, application->IsProof()));
    options.SetGamutWarning(settings.ReadInt(kGamutValue, 0));

    profileIndex = -1;
    CString description;
    // The list is keyed by description, so the profile's path is first turned into its description
    // and then looked up.
    if (GetColorProfileDescription(options.GetProfile(), description)) {
        for (std::size_t i = 0; i < list.descriptions.size(); ++i)
            if (list.descriptions[i] == description) {
                profileIndex = static_cast<int>(i);
                break;
            }
    }
    // A profile no longer installed gives way to sRGB, else to the first entry.
    if (profileIndex < 0) {
        profileIndex = FirstStartingWith(list, u"sRGB");
        if (profileIndex < 0)
            profileIndex = list.descriptions.empty() ? -1 : 0;
        // The option is changed along with the index so that both name the same profile. With an
        // empty list the index is -1 and the profile becomes empty.
        options.SetProfile(PathOf(list, profileIndex));
    }
    return true;
}

// Returns true only if the application's own settings were changed and saved. False also covers
// the ordinary case where only the registry values were written.
bool SavePrintColorManagement(const std::u16string& settingsKey, IColorManagementOptions* application,
                              const CPrintColorManagementOptions& options)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, ColorKey(settingsKey).c_str());
    settings.WriteInt(kModeValue, options.GetMode());
    settings.WriteInt(kExifValue, options.GetUseExif22());
    settings.WriteInt(kGamutValue, options.GetGamutWarning());
    settings.WriteInt(kSoftProofValue, options.GetSoftProof());
    if (!application)
        return false;
    // Skips the save when profile and intent are unchanged, so the application is not written to
    // needlessly.
    if (options.GetIntent() == application->GetProofIntent() && options.GetProfile() == application->GetProofProfile())
        return false;
    application->SetProofProfile(options.GetProfile());
    application->SetProofIntent(options.GetIntent());
    application->Save();
    return true;
}

CString SRGBProfilePath()
{
    return FindSRGBProfilePath();
}

namespace {

// Opening and comparing two profiles and building their transform costs more than converting a
// page of pixels, and a job converts every picture with the same pair: each pair is made once.
// A profile rewritten in place gets a new transform, so the key holds each file's size and time.
struct ProfilePairTransforms {
    cmsHTRANSFORM fromBgra = nullptr; // 32-bit pixels, the fourth byte copied
    cmsHTRANSFORM fromBgr = nullptr;  // 24-bit pixels into 32-bit ones
    // The object owns both handles and is passed on only through shared pointers. A copy by value
    // would delete the same transforms twice.
    ~ProfilePairTransforms()
    {
        if (fromBgra)
            cmsDeleteTransform(fromBgra);
        if (fromBgr)
            cmsDeleteTransform(fromBgr);
    }
};

using FileStamp = std::pair<std::uintmax_t, long long>;
using TransformKey = std::tuple<std::u16string, std::u16string, int, FileStamp, FileStamp>;

// A file whose size can't be read gets the fixed stamp 0 and -1, so it still makes a usable key.
// Once the file can be read, the stamp differs and the pair is looked up anew.
FileStamp StampOf(const CString& path)
{
    std::error_code error;
    const std::filesystem::path file(path.ToUtf8());
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return {0, -1};
    const auto time = std::filesystem::last_write_time(file, error);
    return {size, error ? -1 : static_cast<long long>(time.time_since_epoch().count())};
}

std::shared_ptr<const ProfilePairTransforms> MakeTransforms(const CString& source, const CString& target, int intent)
{
    auto made = std::make_shared<ProfilePairTransforms>();
    // For one and the same profile both handles stay null, which tells the callers to leave the
    // pixels alone.
    if (IsSameFile(source, target))
        return made;
    cmsHPROFILE from = cmsOpenProfileFromFile(source.ToUtf8().c_str(), "r");
    cmsHPROFILE to = cmsOpenProfileFromFile(target.ToUtf8().c_str(), "r");
    if (from && to) {
        // Little CMS numbers the four standard ICC intents 0 to 3, so other values are moved to
        // the nearest of these.
        const auto cmsIntent = static_cast<cmsUInt32Number>(std::clamp(intent, 0, 3));
        // 32-bit pixels lie in memory as blue, green, red and a fourth byte, which stays as it is.
        made->fromBgra = cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, cmsIntent, cmsFLAGS_COPY_ALPHA);
        // Made only after the 32-bit transform exists, so a valid fromBgr implies a valid
        // fromBgra. ConvertBitmapProfiles relies on this when it tests fromBgr alone.
        if (made->fromBgra)
            made->fromBgr = cmsCreateTransform(from, TYPE_BGR_8, to, TYPE_BGRA_8, cmsIntent, 0);
    }
    // A finished transform no longer needs its profiles, so they can be closed here. Each is
    // tested on its own because one may have opened while the other failed.
    if (from)
        cmsCloseProfile(from);
    if (to)
        cmsCloseProfile(to);
    return made;
}

/// The pair's transforms; none (both null) when the picture stays as it is.
std::shared_ptr<const ProfilePairTransforms> TransformsFor(const CString& source, const CString& target, int intent)
{
    if (source.IsEmpty() || target.IsEmpty())
        return std::make_shared<ProfilePairTransforms>();
    static std::mutex lock;
    static std::map<TransformKey, std::shared_ptr<const ProfilePairTransforms>> made;
    // The intent is limited before it enters the key, so 3 and 7 share one entry. The file stamps
    // are read before the lock is taken, which keeps that disk access outside it.
    TransformKey key(std::u16string(source.View()), std::u16string(target.View()), std::clamp(intent, 0, 3),
                     StampOf(source), StampOf(target));
    std::lock_guard guard(lock);
    if (const auto found = made.find(key); found != made.end())
        return found->second;
    // A handful of pairs serve a session; pictures still being converted keep theirs alive.
    if (made.size() >= 16)
        made.clear();
    // Built while the lock is held, so two threads asking for the same pair don't both make it. A
    // pair that could not be made is cached as well and is tried again only when a file's stamp
    // changes or the cache is cleared.
    auto transforms = MakeTransforms(source, target, intent);
    made.emplace(std::move(key), transforms);
    return transforms;
}

/// Runs the rows through the transform, large pictures on all cores: a transform may run on
/// several threads at once.
template <typename Row> void ConvertRows(int height, long long pixels, Row&& row)
{
#pragma omp parallel for schedule(static) if (pixels >= 1000000)
    // The rows may run in any order and at the same time, so the callback may write only to its
    // own row. A picture of 1000 by 1000 pixels is just large enough for several threads.
    for (int y = 0; y < height; ++y)
        row(y);
}

} // namespace

QImage ConvertPictureProfiles(const QImage& picture, const CString& source, const CString& target, int intent)
{
    if (picture.isNull())
        return picture;
    const auto transforms = TransformsFor(source, target, intent);
    if (!transforms->fromBgra)
        return picture;
    // Both formats hold colours not multiplied by alpha, which is what the transform expects.
    // Pictures that already have the right format are not converted again.
    const QImage input =
        picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Read from the input and written to a picture of its own: no copy of the input first.
    QImage result(input.size(), input.format());
    if (result.isNull())
        return picture;
    const auto width = static_cast<cmsUInt32Number>(input.width());
    // The bare handle stays valid because the shared pointer above lives until the rows are done,
    // even if the cache is cleared meanwhile.
    cmsHTRANSFORM transform = transforms->fromBgra;
    ConvertRows(input.height(), static_cast<long long>(width) * input.height(),
                [&](int y) { cmsDoTransform(transform, input.constScanLine(y), result.scanLine(y), width); });
    return result;
}

// A null image means that nothing was converted, whether the input is unsupported, the profiles
// are the same or the transform could not be made. The caller still holds the original bits.
QImage ConvertBitmapProfiles(const BITMAPINFO* info, const void* bits, const CString& source, const CString& target,
                             int intent)
{
    if (!info || !bits)
        return {};
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Accepts only uncompressed 24-bit and 32-bit bitmaps, so palettes and colour masks need no
    // handling below.
    if (h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32) || h.biWidth <= 0 || h.biHeight == 0)
        return {};
    const auto transforms = TransformsFor(source, target, intent);
    if (!transforms->fromBgr)
        return {};
    const int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    QImage result(width, height, QImage::Format_RGB32);
    if (result.isNull())
        return {};
    // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, and (120
    // + 31) / 32 * 4 gives 16.
    const std::size_t stride = ((static_cast<std::size_t>(width) * h.biBitCount + 31) / 32) * 4;
    const auto* base = static_cast<const uchar*>(bits);
    const bool bottomUp = h.biHeight > 0;
    // The fourth byte of 32-bit bitmaps is no alpha: every converted pixel is opaque.
    cmsHTRANSFORM transform = h.biBitCount == 24 ? transforms->fromBgr : transforms->fromBgra;
    ConvertRows(height, static_cast<long long>(width) * height, [&](int y) {
        uchar* out = result.scanLine(y);
        // A positive height means the bottom row is stored first, so for 100 rows the top output
        // row reads row 99. A negative height marks rows stored from the top.
        const uchar* in = base + static_cast<std::size_t>(bottomUp ? height - 1 - y : y) * stride;
        cmsDoTransform(transform, in, out, static_cast<cmsUInt32Number>(width));
        // The 24-bit transform leaves the fourth output byte unwritten and the 32-bit one copies
        // it from the input, so it has to be set after the transform.
        auto* pixels = reinterpret_cast<QRgb*>(out);
#pragma omp simd
        for (int x = 0; x < width; ++x)
            pixels[x] |= 0xFF000000u;
    });
    return result;
}

// An index out of range or an empty entry falls back to the common source. The reference points
// into this object and must not outlive it.
const CString& PrintColorConversion::SourceFor(int imageIndex) const
{
    const bool own = imageIndex >= 0 && imageIndex < static_cast<int>(imageSources.size()) &&
                     !imageSources[static_cast<std::size_t>(imageIndex)].IsEmpty();
    return own ? imageSources[static_cast<std::size_t>(imageIndex)] : source;
}

// An empty target gives a null image here, while Apply returns the picture itself, so the two
// callers test for "unchanged" in different ways.
QImage PrintColorConversion::ApplyToBitmap(const BITMAPINFO* info, const void* bits, int imageIndex) const
{
    if (target.IsEmpty())
        return {};
    return ConvertBitmapProfiles(info, bits, SourceFor(imageIndex), target, intent);
}

QImage PrintColorConversion::Apply(const QImage& picture, int imageIndex) const
{
    if (target.IsEmpty())
        return picture;
    return ConvertPictureProfiles(picture, SourceFor(imageIndex), target, intent);
}

PrintColorConversion MakePrintConversion(const IPrintColorManagementOptions* options,
                                         IColorManagementOptions* application, bool toFile)
{
    PrintColorConversion conversion;
    conversion.source = application ? application->GetInputProfile() : CString();
    if (conversion.source.IsEmpty())
        conversion.source = SRGBProfilePath();
    // Output to a file, missing options and the mode that leaves colours to the printer all
    // convert to sRGB with intent 1, relative colorimetric. Only the convert mode uses the chosen
    // printer profile; in any other mode the target is not set here.
    if (toFile || !options || options->GetColorManagementMode() == kPrintColorPrinter) {
        conversion.target = SRGBProfilePath();
        conversion.intent = 1;
    } else if (options->GetColorManagementMode() == kPrintColorConvert) {
        conversion.target = options->GetPrinterProfile();
        conversion.intent = options->GetIntent();
    }
    return conversion;
}

QImage ConvertForMonitor(const QImage& picture, CColorManager* manager)
{
    if (picture.isNull() || !manager || !manager->IsEnabled())
        return picture;
    // The manager changes rows in place, so it gets a 24-bit image of its own. Calling bits() on
    // it detaches shared pixel data, which leaves the caller's picture as it was, and that picture
    // is returned if the transform fails.
    QImage rows = picture.convertToFormat(QImage::Format_BGR888);
    if (!manager->TransformRowsInPlace(rows.bits(), rows.height(), rows.width(),
                                       static_cast<int>(rows.bytesPerLine())))
        return picture;
    return rows.convertToFormat(QImage::Format_RGB32);
}

} // namespace orquil::print
