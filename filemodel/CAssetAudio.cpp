// Spoken annotations of an image: embedded in the file as an audio item, or a ".wav" file beside
// it with the same base name (the extension compares without case).

#include "filemodel/CAsset.h"

#include "core/SidecarPath.h"
#include "imageio/FileMetadataWriter.h"
#include "imageio/Image.h"
#include "platform/base/Text.h"

#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxAnnotationPath = 4095;
constexpr std::size_t kMaxAnnotationName = 255;

} // namespace

bool CAsset::GetAudioAnnotationPath(std::u16string& path)
{
    {
        std::lock_guard guard(m_lock);
        path = GetPath();
        if (path.size() > kMaxAnnotationPath)
            return false;
        const std::size_t slash = path.find_last_of(u'/');
        const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
        // A name without extension keeps its whole name, as the editor names what it writes.
        const std::u16string candidate = GetAudioSidecarPath(path);
        if (candidate.size() > kMaxAnnotationPath ||
            orquil::text::Utf16ToUtf8(std::u16string_view(candidate).substr(nameStart)).size() > kMaxAnnotationName)
            return false;
        path = candidate;
    }
    return FindAudioSidecar(path);
}

bool CAsset::HasAudioAnnotation(bool skipCheck, bool force)
{
    if (!skipCheck) {
        std::lock_guard guard(m_lock);
        // Video and sound files take no spoken annotation; their disk is never looked at.
        if ((!m_record.IsLoaded(kFieldHasAsAudio) || force) && IsImage() && !IsVideoOrAudio()) {
            std::u16string path;
            m_record.HASASAUDIO = ToTri(GetAudioAnnotationPath(path));
            m_record.MarkChanged(kFieldHasAsAudio);
        }
    }
    std::lock_guard guard(m_lock);
    return m_record.HASASAUDIO == kTriYes;
}

bool CAsset::HasEmbeddedAudio(int mode)
{
    if (!IsImage())
        return false;
    std::lock_guard guard(m_lock);
    return LoadImageFields(kFieldAttrs, mode) && (m_record.ATTRS & 4) != 0;
}

bool CAsset::RefreshAudioState(bool force)
{
    HasAudioAnnotation(false, force);
    return HasEmbeddedAudio(kReadCatalogThenFile);
}

bool CAsset::TakeInfoFlagsFromFile()
{
    AssetImageInfo info;
    return ReadOwnImageInfo({}, info) && SetAttributes(info.infoFlags, kUpdateStore);
}

bool CAsset::CopyAudioAnnotation(const std::u16string& newFileName)
{
    std::unique_ptr<Image> image = OpenImage(2, true);
    if (!image)
        return false;
    int embedded = 0;
    if (SupportsAudioMetadata(embedded, kReadCatalogThenFile) && embedded)
        return image->SaveAudioToFile(newFileName.c_str());
    image.reset();
    std::u16string annotation;
    if (!GetAudioAnnotationPath(annotation))
        return false;
    std::error_code error;
    return fs::copy_file(fs::path(orquil::text::Utf16ToUtf8(annotation)),
                         fs::path(orquil::text::Utf16ToUtf8(newFileName)), fs::copy_options::overwrite_existing,
                         error);
}

bool CAsset::DeleteAudioAnnotation()
{
    // A file whose format carries its annotation inside never loses a ".wav" beside it, even
    // when the file cannot be opened right now.
    int embedded = 0;
    if (SupportsAudioMetadata(embedded, kReadCatalogThenFile) && embedded) {
        if (WriteFileContentMetadata(GetPath().c_str(), 0, nullptr, nullptr, nullptr) != 0)
            return false;
        TakeInfoFlagsFromFile();
        return true;
    }
    std::u16string annotation;
    if (!GetAudioAnnotationPath(annotation))
        return false;
    return ::unlink(orquil::text::Utf16ToUtf8(annotation).c_str()) == 0;
}
