#pragma once
// Turning a downloaded package back into a file: the zip is extracted beside it, the manifest read,
// the file copied under its original name with its time, and for an edited or developed picture the
// original (and its sidecar) kept in the folder's originals subfolder; the catalogue then learns of
// the file, its develop settings, its edited state and its online metadata.

#include <string>

/// What the catalogue does with a downloaded file; the online frame gives the program's.
class IDownloadCatalogue {
public:
    virtual ~IDownloadCatalogue() = default;
    /// A developed picture: the develop settings kept beside its original go to the file and its
    /// display picture is made afresh. False when that failed.
    virtual bool ApplyDevelopSettings(const std::u16string& path, const std::u16string& settingsPath) = 0;
    virtual void SetEdited(const std::u16string& path) = 0;
    /// A developed file no image decoder reads: its developed preview is made in the background.
    virtual void QueueDevelopedPreview(const std::u16string& path) = 0;
    /// Into the catalogue with the current scan options.
    virtual void ScanDownloaded(const std::u16string& path) = 0;
    /// The online metadata document (meta.xml) applied to the file; false when it did not apply.
    virtual bool ApplyMetaXml(const std::u16string& path, const std::u16string& text) = 0;
};

/// The package's file lands in the destination folder; its path goes to outPath. False (with
/// nothing written outside the extraction folder, which is removed) for a damaged package, a
/// manifest that does not read or an original name that is not one plain name. The catalogue
/// (may be null) hears of the file only once it has landed.
bool UnpackDownloadPackage(const std::u16string& zipPath, const std::u16string& cacheFolder,
                           const std::u16string& destinationFolder, std::u16string& outPath,
                           IDownloadCatalogue* catalogue = nullptr);
