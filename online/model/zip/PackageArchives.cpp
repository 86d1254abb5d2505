// The package archives' module (online/model/OnlinePackages.h) over libzip.

#include "online/model/OnlinePackages.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// zip_discard frees the archive without writing it, so a Create that gives up before zip_close
// puts nothing at archivePath.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Only the file's side is lowered, so the extension must be passed in lower case with its dot:
// "PART.BIN" matches ".bin".
bool HasExtension(const fs::path& file, const char* extension)
{
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == extension;
}

class CPackageArchives final : public IPackageArchives {
public:
    bool Create(const char* sourceFolder, const char* archivePath) override;
    bool Extract(const char* archivePath, const char* destinationFolder) override;
};

// Collects the members first and leaves the reading, packing and writing to zip_close. What an
// existing archive at archivePath held is replaced, not added to.
bool CPackageArchives::Create(const char* sourceFolder, const char* archivePath)
{
    const fs::path source(sourceFolder);
    std::error_code error;
    if (!fs::is_directory(source, error))
        return false;
    int status = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(archivePath, ZIP_CREATE | ZIP_TRUNCATE, &status));
    if (!archive)
        return false;
    std::vector<fs::path> files;
    for (const fs::directory_entry& item : fs::directory_iterator(source, error)) {
        // is_regular_file follows links, so they need their own test to stay out of the package.
        if (item.is_regular_file(error) && !item.is_symlink(error))
            files.push_back(item.path());
    }
    // Directory order is unspecified; sorting gives the same files the same member order.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        // This only names the file, from offset 0 to its end. The bytes are read in zip_close, so
        // the source files must stay in place until then.
        zip_source_t* data = zip_source_file(archive.get(), file.c_str(), 0, -1);
        if (!data)
            return false;
        // On success the archive takes over data; on failure it is still owned here and must be
        // freed.
        const zip_int64_t index = zip_file_add(archive.get(), file.filename().c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(data);
            return false;
        }
        // Already compressed payloads are stored as they are.
        const zip_int32_t method = HasExtension(file, ".bin") ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), method, 0) != 0)
            return false;
    }
    // A successful zip_close frees the archive, so the pointer must be released or the deleter
    // would free it again. After a failed one the archive still exists, and the deleter discards
    // it.
    if (zip_close(archive.get()) != 0)
        return false;
    archive.release();
    return true;
}

// Works in two passes: the first judges the entries, the second writes them. A failure in the
// second pass leaves the files written so far in the destination.
bool CPackageArchives::Extract(const char* archivePath, const char* destinationFolder)
{
    int status = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(archivePath, ZIP_RDONLY | ZIP_CHECKCONS, &status));
    if (!archive)
        return false;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        return false;
    struct Member {
        zip_uint64_t index;
        std::string name;
        zip_uint64_t size;
    };
    std::vector<Member> members;
    std::uint64_t total = 0;
    // Every name and size is judged before anything is written.
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The valid flags tell which fields were filled; an entry without a known name or size
        // cannot be judged, so the package is refused.
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE))
            return false;
        const std::string name = stat.name;
        if (!IsSafePackageMemberName(name) || stat.size > kMaxPackageMemberSize)
            return false;
        // The sum cannot overflow: each size added is at most 1 GiB, onto a total of at most 4
        // GiB. Four members of exactly 1 GiB pass; one byte more is refused.
        total += stat.size;
        if (total > kMaxPackageTotalSize)
            return false;
        members.push_back({static_cast<zip_uint64_t>(i), name, stat.size});
    }
    const fs::path destination(destinationFolder);
    std::error_code error;
    fs::create_directories(destination, error);
    const fs::path root = fs::weakly_canonical(destination, error);
    if (error)
        return false;
    std::vector<char> buffer(1 << 16);
    for (const Member& member : members) {
        // A trailing slash marks a folder entry, which has no data to write. The name check has
        // ruled out empty names, so back() is valid.
        const bool folder = member.name.back() == '/';
        const fs::path target = root / fs::path(member.name).relative_path();
        fs::create_directories(folder ? target : target.parent_path(), error);
        // A folder that is a link to elsewhere must not carry a member out.
        const fs::path resolved = fs::weakly_canonical(folder ? target : target.parent_path(), error);
        // The added slash ends the prefix at a folder boundary: with root /data/out, the folder
        // /data/out2 does not match. The root itself lacks that slash and passes by the equality
        // test.
        const std::string rootText = root.string() + "/";
        if (error || (resolved != root && resolved.string().rfind(rootText, 0) != 0))
            return false;
        if (folder)
            continue;
        zip_file_t* in = zip_fopen_index(archive.get(), member.index, 0);
        if (!in)
            return false;
        // The folder check does not look at the last part of the path; O_NOFOLLOW makes the open
        // fail when that part is a link.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        bool good = fd >= 0;
        std::uint64_t written = 0;
        while (good) {
            const zip_int64_t got = zip_fread(in, buffer.data(), buffer.size());
            if (got < 0) {
                good = false;
                break;
            }
            if (got == 0)
                break;
            written += static_cast<std::uint64_t>(got);
            // The caps were applied to the declared sizes. This holds the real data to them,
            // before the chunk that goes over is written.
            if (written > member.size) {
                good = false;
                break;
            }
            // write may take fewer bytes than asked, so the loop goes on from done.
            for (zip_int64_t done = 0; done < got;) {
                const ssize_t put = ::write(fd, buffer.data() + done, static_cast<std::size_t>(got - done));
                if (put <= 0) {
                    good = false;
                    break;
                }
                done += put;
            }
        }
        zip_fclose(in);
        if (fd >= 0 && ::close(fd) != 0)
            good = false;
        if (!good)
            return false;
    }
    return true;
}

} // namespace

// C linkage keeps the symbol's name equal to kPackageEntryName, and default visibility exports it.
// The object belongs to the module; callers must not delete it.
extern "C" __attribute__((visibility("default"))) IPackageArchives* OrquilPackageArchives()
{
    static CPackageArchives archives;
    return &archives;
}
