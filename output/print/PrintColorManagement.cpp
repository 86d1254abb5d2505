#include "output/print/PrintColorManagement.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

#include <lcms2.h>

#include <algorithm>
#include <thread>
#include <vector>

#include <QtGlobal>

namespace orquil::print {

namespace {

constexpr const char16_t* kModeValue = u"Color Management Mode";
constexpr const char16_t* kExifValue = u"Use EXIF 2.2";
constexpr const char16_t* kSoftProofValue = u"Soft Proof Enabled";
constexpr const char16_t* kGamutValue = u"Gamut Warning Enabled";

std::u16string ColorKey(const std::u16string& settingsKey) { return settingsKey + u"\\ColorManagement\\"; }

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

CString PathOf(const PrinterProfileList& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.descriptions.size()))
        return {};
    const auto found = list.paths.find(list.descriptions[static_cast<std::size_t>(index)]);
    return found != list.paths.end() ? found->second : CString();
}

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
    for (const auto& [description, path] : list.paths)
        listed = listed || path == sRGB;
    if (!listed && !sRGB.IsEmpty())
        AddProfileToList(sRGB, list.descriptions, list.paths);
    return list;
}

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
    if (!application)
        return false;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, ColorKey(settingsKey).c_str());
    options.SetProfile(application->GetProofProfile());
    options.SetIntent(application->GetProofIntent());
    options.SetMode(settings.ReadInt(kModeValue, kPrintColorPrinter));
    options.SetUseExif22(settings.ReadInt(kExifValue, 0));
    options.SetSoftProof(settings.ReadInt(kSoftProofValue, application->IsProof()));
    options.SetGamutWarning(settings.ReadInt(kGamutValue, 0));

    profileIndex = -1;
    CString description;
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
        options.SetProfile(PathOf(list, profileIndex));
    }
    return true;
}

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
    if (options.GetIntent() == application->GetProofIntent() && options.GetProfile() == application->GetProofProfile())
        return false;
    application->SetProofProfile(options.GetProfile());
    application->SetProofIntent(options.GetIntent());
    application->Save();
    return true;
}

CString SRGBProfilePath()
{
    CString path = FindColorProfilePath(kSRGBProfileName);
    if (!path.IsEmpty())
        return path;
    // The working spaces include an sRGB copy made by the engine where none is installed.
    ColorProfileDescriptions descriptions;
    ColorProfileMap map;
    AddWorkingSpaceProfiles(descriptions, map);
    for (const auto& [description, file] : map)
        if (file.View().find(kSRGBProfileName) != std::u16string_view::npos)
            return file;
    return {};
}

QImage ConvertPictureProfiles(const QImage& picture, const CString& source, const CString& target, int intent)
{
    if (picture.isNull() || source.IsEmpty() || target.IsEmpty() || IsSameFile(source, target))
        return picture;
    cmsHPROFILE from = cmsOpenProfileFromFile(source.ToUtf8().c_str(), "r");
    cmsHPROFILE to = cmsOpenProfileFromFile(target.ToUtf8().c_str(), "r");
    cmsHTRANSFORM transform = nullptr;
    // 32-bit pixels lie in memory as blue, green, red and a fourth byte, which stays as it is.
    if (from && to)
        transform = cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8,
                                       static_cast<cmsUInt32Number>(std::clamp(intent, 0, 3)), 0);
    if (from)
        cmsCloseProfile(from);
    if (to)
        cmsCloseProfile(to);
    if (!transform)
        return picture;
    QImage result = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int height = result.height();
    const auto width = static_cast<cmsUInt32Number>(result.width());
    auto convertRows = [&result, transform, width](int first, int last) {
        for (int y = first; y < last; ++y) {
            uchar* row = result.scanLine(y);
            cmsDoTransform(transform, row, row, width);
        }
    };
    // Large pictures are shared among the cores: a transform may run on several threads at once.
    const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    if (workers == 1 || static_cast<long long>(width) * height < 1000000) {
        convertRows(0, height);
    } else {
        (void)result.bits(); // detach once, before the threads write
        std::vector<std::thread> threads;
        const int band = (height + workers - 1) / workers;
        for (int first = 0; first < height; first += band)
            threads.emplace_back(convertRows, first, std::min(height, first + band));
        for (std::thread& thread : threads)
            thread.join();
    }
    cmsDeleteTransform(transform);
    return result;
}

QImage PrintColorConversion::Apply(const QImage& picture, int imageIndex) const
{
    if (target.IsEmpty())
        return picture;
    const bool own = imageIndex >= 0 && imageIndex < static_cast<int>(imageSources.size()) &&
                     !imageSources[static_cast<std::size_t>(imageIndex)].IsEmpty();
    return ConvertPictureProfiles(picture, own ? imageSources[static_cast<std::size_t>(imageIndex)] : source, target,
                                  intent);
}

PrintColorConversion MakePrintConversion(const IPrintColorManagementOptions* options,
                                         IColorManagementOptions* application, bool toFile)
{
    PrintColorConversion conversion;
    conversion.source = application ? application->GetInputProfile() : CString();
    if (conversion.source.IsEmpty())
        conversion.source = SRGBProfilePath();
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
    QImage rows = picture.convertToFormat(QImage::Format_BGR888);
    if (!manager->TransformRowsInPlace(rows.bits(), rows.height(), rows.width(),
                                       static_cast<int>(rows.bytesPerLine())))
        return picture;
    return rows.convertToFormat(QImage::Format_RGB32);
}

} // namespace orquil::print
