#include "online/transfer/DownloadPackage.h"

#include "imageio/COriginalsController.h"
#include "metadata/TimeDigits.h"
#include "online/model/COnlineMetadataXml.h"
#include "online/model/OnlinePackages.h"
#include "online/transfer/OnlineSafeNames.h"
#include "online/transfer/PackageManifest.h"
#include "platform/base/TimeConv.h"
#include "plugins/PlugInManager.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace {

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

bool IsRawName(const std::u16string& name)
{
    static const std::set<std::u16string> raw{u"arw", u"cr2", u"cr3", u"crw", u"dcr", u"dng", u"erf", u"kdc", u"mos",
                                              u"mrw", u"nef", u"nrw", u"orf", u"pef", u"raf", u"raw", u"rw2", u"sr2",
                                              u"srf", u"srw", u"x3f"};
    const std::size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos)
        return false;
    std::u16string extension = name.substr(dot + 1);
    for (char16_t& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return raw.count(extension) != 0;
}

// Meta.xml is outside input: a document past the metadata reader's own limit is not read.
bool ReadSmallFile(const std::filesystem::path& path, std::string& bytes)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > COnlineMetadataXml::kMaxDocumentLength)
        return false;
    std::ifstream in(path, std::ios::binary);
    bytes.assign(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

} // namespace

bool UnpackDownloadPackage(const std::u16string& zipPath, const std::u16string& cacheFolder,
                           const std::u16string& destinationFolder, std::u16string& outPath,
                           IDownloadCatalogue* catalogue)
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
            const std::filesystem::path sidecar =
                manifest.sidecarFile.IsEmpty() ? std::filesystem::path() : extraction / manifest.sidecarFile.ToUtf8();
            if (ThePlugInManager().IsDecoderFile(outPath)) {
                std::filesystem::path keptSidecar;
                if ((manifest.edited || manifest.developed) && !manifest.originalFile.IsEmpty()) {
                    std::u16string name = GetOriginalsFolderName();
                    if (!IsSafeOnlineComponent(name))
                        name = u"[Originals]";
                    const std::filesystem::path originals = folder / CString(name).ToUtf8();
                    std::filesystem::create_directories(originals, error);
                    const std::filesystem::path kept = originals / manifest.originalFileName.ToUtf8();
                    result = CopyOver(extraction / manifest.originalFile.ToUtf8(), kept);
                    if (result && !sidecar.empty()) {
                        keptSidecar = originals / (manifest.originalFileName.ToUtf8() + ".xmp");
                        result = CopyOver(sidecar, keptSidecar);
                    }
                }
                if (result && catalogue && manifest.developed && !manifest.edited && manifest.editedFile.IsEmpty())
                    result = catalogue->ApplyDevelopSettings(outPath, FromNative(keptSidecar));
                if (result && catalogue && manifest.edited)
                    catalogue->SetEdited(outPath);
            } else {
                if (!sidecar.empty()) {
                    // A RAW file's settings sit beside it under its own stem; others keep their extension.
                    std::filesystem::path beside = target;
                    if (IsRawName(manifest.originalFileName.Str()))
                        beside.replace_extension("xmp");
                    else
                        beside += ".xmp";
                    CopyOver(sidecar, beside);
                }
                if (result && catalogue && manifest.developed)
                    catalogue->QueueDevelopedPreview(outPath);
            }
        }
    }
    // Only a file that landed is scanned: a failed download has no entry to hand on.
    if (catalogue && !outPath.empty()) {
        catalogue->ScanDownloaded(outPath);
        if (result && !manifest.metadataFile.IsEmpty()) {
            std::string bytes;
            // A document the catalogue refuses (another version, damaged) leaves the landed file
            // without the online values: fetching the same package again could only bring it back, and
            // a failed item would be fetched again. A member the manifest names but the zip lacks fails.
            result = ReadSmallFile(extraction / manifest.metadataFile.ToUtf8(), bytes);
            if (result)
                catalogue->ApplyMetaXml(outPath, CString::FromUtf8(bytes.substr(0, bytes.find('\0'))).Str());
        }
    }
    std::filesystem::remove_all(extraction, error);
    return result;
}
