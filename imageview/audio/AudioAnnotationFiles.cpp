/*
 * Finds the sound that belongs to a picture and copies it into a working file. AssetOf turns a
 * directory entry, shortcut or not, into the asset that HasAudioAnnotation and
 * ExtractAudioAnnotation both question, embedded audio first and the side-car second. The working
 * file is made beforehand by MakeAnnotationTempPath and filled later under the same name.
 */
#include "imageview/audio/AudioAnnotationFiles.h"

#include "core/SidecarPath.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/Image.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace orquil::audio {

namespace {

namespace fs = std::filesystem;

fs::path Native(const std::u16string& path)
{
    return fs::path(orquil::text::Utf16ToUtf8(path));
}

// A shortcut yields its target's asset; when the target is null, the shortcut's own asset is used
// instead.
AssetPtr AssetOf(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return {};
    CDirEntry& item = entry.GetEntry();
    if (item.IsShortcut()) {
        const DirEntryRefCountPtr target = item.GetShortcutTarget();
        if (!target.IsNull())
            return target.GetEntry().GetAsset();
    }
    return item.GetAsset();
}

} // namespace

std::u16string AnnotationSidecarPath(const std::u16string& imagePath)
{
    return GetAudioSidecarPath(imagePath);
}

std::u16string MakeAnnotationTempPath()
{
    // mkstemps creates the file and replaces the six X's in place, so pattern then holds the real
    // name; 4 is the length of the ".wav" suffix it must leave alone.
    std::string pattern = (orquil::TempFolder() / "ZELXXXXXX.wav").string();
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return orquil::text::Utf8ToUtf16(pattern);
}

bool HasAudioAnnotation(const DirEntryRefCountPtr& entry)
{
    const AssetPtr asset = AssetOf(entry);
    if (!asset)
        return false;
    std::u16string path;
    return asset->HasEmbeddedAudio(kReadCatalogThenFile) || asset->GetAudioAnnotationPath(path);
}

bool ExtractAudioAnnotation(const DirEntryRefCountPtr& entry, const std::u16string& target)
{
    const AssetPtr asset = AssetOf(entry);
    if (!asset || target.empty())
        return false;
    std::error_code error;
    bool written = false;
    // The document answers success for an image without the item, so the bytes decide.
    if (asset->HasEmbeddedAudio(kReadCatalogThenFile)) {
        if (std::unique_ptr<Image> image = asset->OpenImage(2, true))
            written = image->SaveAudioToFile(target.c_str()) && fs::file_size(Native(target), error) > 0 && !error;
    }
    std::u16string sidecar;
    // An embedded sound that could not be saved, or came out empty, also falls back to the
    // side-car.
    if (!written && asset->GetAudioAnnotationPath(sidecar))
        written = fs::copy_file(Native(sidecar), Native(target), fs::copy_options::overwrite_existing, error);
    if (!written)
        fs::remove(Native(target), error);
    return written;
}

} // namespace orquil::audio
