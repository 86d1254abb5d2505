// Spoken annotations of an image: embedded in the file as an audio item, or a ".wav" file beside
// it with the same base name (the extension compares without case).

#include "filemodel/CAsset.h"

#include "core/SidecarPath.h"
#include "imageio/FileMetadataWriter.h"
#include "imageio/Image.h"
#include "imageio/SaverPaths.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxAnnotationPath = 4095;
constexpr std::size_t kMaxAnnotationName = 255;

/// The ".wav" names of the folders looked in lately, by their folded names: a folder of thousands
/// of pictures is read once for all of them, not once per picture. A folder whose time of change
/// moved since is read again, and so is one changed less than a tick of the file system's clock
/// before it was read: it may have changed again in the same tick, its time unchanged.
class WaveNamesOfFolders {
public:
    /// The name of the folder's ".wav" that matches the name without case; false when none does.
    bool Find(const std::u16string& folder, const std::u16string& name, std::u16string& found)
    {
        const std::string folderPath = orquil::text::Utf16ToUtf8(folder);
        struct stat info {};
        if (::stat(folderPath.c_str(), &info) != 0)
            return false;
        const std::u16string key = orquil::text::FoldCase(name);
        std::lock_guard guard(m_lock);
        auto it = std::find_if(m_folders.begin(), m_folders.end(), [&](const Folder& f) { return f.path == folder; });
        if (it == m_folders.end() || !SameTime(it->changed, info.st_mtim) || it->device != info.st_dev ||
            it->inode != info.st_ino || !it->settled) {
            Folder listing;
            if (!Read(folder, folderPath, info, listing))
                return false;
            if (it != m_folders.end())
                m_folders.erase(it);
            if (m_folders.size() >= kFoldersKept)
                m_folders.pop_back();
            m_folders.insert(m_folders.begin(), std::move(listing));
            it = m_folders.begin();
        }
        const auto entry = it->names.find(key);
        if (entry == it->names.end())
            return false;
        found = entry->second;
        return true;
    }

private:
    static constexpr std::size_t kFoldersKept = 8;

    struct Folder {
        std::u16string path;
        dev_t device = 0;
        ino_t inode = 0;
        timespec changed{};
        bool settled = false;
        std::unordered_map<std::u16string, std::u16string> names; // folded -> as stored
    };

    static bool SameTime(const timespec& a, const timespec& b)
    {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    static bool Read(const std::u16string& folder, const std::string& folderPath, const struct stat& info,
                     Folder& listing)
    {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        listing.path = folder;
        listing.device = info.st_dev;
        listing.inode = info.st_ino;
        listing.changed = info.st_mtim;
        // Times in whole seconds: the clock may be as coarse as FAT's two seconds; finer ones come
        // from the system's clock tick (at most 10 ms).
        const std::int64_t tick = info.st_mtim.tv_nsec == 0 ? 2'000'000'000 : 20'000'000;
        const std::int64_t age =
            (std::int64_t{now.tv_sec} - info.st_mtim.tv_sec) * 1'000'000'000 + (now.tv_nsec - info.st_mtim.tv_nsec);
        listing.settled = age > tick;
        std::error_code error;
        for (fs::directory_iterator it(fs::path(folderPath), error), end; !error && it != end; it.increment(error)) {
            std::u16string stored = orquil::text::Utf8ToUtf16Lossless(it->path().filename().string());
            std::u16string folded = orquil::text::FoldCase(stored);
            if (folded.size() >= 4 && std::u16string_view(folded).substr(folded.size() - 4) == u".wav")
                listing.names.emplace(std::move(folded), std::move(stored));
        }
        return !error;
    }

    std::mutex m_lock;
    std::vector<Folder> m_folders; // the latest first
};

/// The ".wav" beside the image in any letter case: the exact name first, then a folder entry
/// whose name matches it without case.
bool FindAnnotationFile(std::u16string& path)
{
    if (orquil::saving::PathExists(path))
        return true;
    static WaveNamesOfFolders folders;
    const std::size_t slash = path.find_last_of(u'/');
    const std::u16string folder = slash == std::u16string::npos ? u"." : path.substr(0, slash == 0 ? 1 : slash);
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    std::u16string candidate;
    if (!folders.Find(folder, name, candidate))
        return false;
    path = (slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1)) + candidate;
    return true;
}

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
    return FindAnnotationFile(path);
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
