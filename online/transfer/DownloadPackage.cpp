#include "online/transfer/DownloadPackage.h"

#include "metadata/TimeDigits.h"
#include "online/model/OnlinePackages.h"
#include "online/transfer/OnlineSafeNames.h"
#include "online/transfer/PackageManifest.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr unsigned kOriginalsFolderName = 17116;

std::filesystem::path PackageNative(const std::u16string& path)
{
    return std::filesystem::path(CString(path).ToUtf8());
}

std::u16string FromNative(const std::filesystem::path& path)
{
    return CString::FromUtf8(path.string()).Str();
}

bool CopyOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error) && !error;
}

} // namespace

bool UnpackDownloadPackage(const std::u16string& zipPath, const std::u16string& cacheFolder,
                           const std::u16string& destinationFolder, std::u16string& outPath)
{
    outPath.clear();
    const std::filesystem::path zip = PackageNative(zipPath);
    const std::filesystem::path extraction = PackageNative(cacheFolder) / zip.filename().replace_extension("tmp");
    if (!ExtractPackage(zipPath, cacheFolder, FromNative(extraction)))
        return false;
    bool result = false;
    PackageManifest manifest;
    std::error_code error;
    // The name is the service's: it becomes a local name only as one plain component.
    if (ReadPackageManifest(FromNative(extraction / "manifest.xml"), manifest) &&
        IsSafeOnlineComponent(manifest.originalFileName.Str()) &&
        (!manifest.originalFile.IsEmpty() || !manifest.editedFile.IsEmpty())) {
        const std::filesystem::path source =
            extraction / (manifest.editedFile.IsEmpty() ? manifest.originalFile.ToUtf8() : manifest.editedFile.ToUtf8());
        const std::filesystem::path folder = PackageNative(destinationFolder);
        const std::filesystem::path target = folder / manifest.originalFileName.ToUtf8();
        std::filesystem::create_directories(folder, error);
        if (std::filesystem::is_regular_file(source, error) && CopyOver(source, target)) {
            result = true;
            outPath = FromNative(target);
            FILETIME time{};
            std::filesystem::file_time_type stamp;
            if (TimeDigitsToFileTime(manifest.clientTime, time) && orquil::time::FileTimeToFileTimeType(time, stamp))
                std::filesystem::last_write_time(target, stamp, error);
            if ((manifest.edited || manifest.developed) && !manifest.originalFile.IsEmpty()) {
                std::u16string name = orquil::lang::LoadString(kOriginalsFolderName);
                if (!IsSafeOnlineComponent(name))
                    name = u"[Originals]";
                const std::filesystem::path originals = folder / CString(name).ToUtf8();
                std::filesystem::create_directories(originals, error);
                const std::filesystem::path kept = originals / manifest.originalFileName.ToUtf8();
                result = CopyOver(extraction / manifest.originalFile.ToUtf8(), kept);
                if (result && !manifest.sidecarFile.IsEmpty())
                    result = CopyOver(extraction / manifest.sidecarFile.ToUtf8(),
                                      originals / (manifest.originalFileName.ToUtf8() + ".xmp"));
            } else if (!manifest.sidecarFile.IsEmpty()) {
                CopyOver(extraction / manifest.sidecarFile.ToUtf8(), target.string() + ".xmp");
            }
        }
    }
    std::filesystem::remove_all(extraction, error);
    return result;
}
