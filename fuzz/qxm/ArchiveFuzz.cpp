// One archive plug-in's reading on arbitrary bytes: open, list, every member whole into memory,
// the first one stepwise, and for zip one change (delete) committed. Built once per plug-in
// (QXM_FUZZ_ZIP, or QXM_FUZZ_FORMATS naming the libarchive set: 1 = 7z/RAR/TAR, 2 = CAB).

#include "fuzz/support/ScratchFolder.h"
#include "qxm/AM_Archive/ArchiveKit.h"

#if defined(QXM_FUZZ_ZIP)
#include "qxm/AM_Zip/ZipArchive.h"
#else
#include "qxm/AM_Archive/LibArchiveHandle.h"
#include <archive.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace orquil::qxm::archive;

namespace {

// Members larger than this are listed but not extracted, to stay inside the fuzzer's memory.
constexpr std::uint32_t kMaxExtract = 1 << 22;

#if defined(QXM_FUZZ_ZIP)
// Gives the same answer to every request, so a run repeats exactly and never waits for a prompt.
std::int32_t AnswerPassword(std::intptr_t, std::int32_t, const char*, std::int32_t size, char* buffer)
{
    // Leaves the buffer's last byte untouched and zero-fills after the text: a size of 16 gives
    // eight letters and seven zeros.
    std::strncpy(buffer, "password", static_cast<std::size_t>(size) - 1);
    return 0;
}
#endif

bool WriteInput(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    // fclose comes first so the file is closed even after a short write; its result counts because
    // buffered bytes may fail only then. An empty input passes, as 0 bytes written equals size 0.
    return std::fclose(file) == 0 && written;
}

#if !defined(QXM_FUZZ_ZIP)
// libarchive recognises only what is enabled here, which keeps each build to its own formats. The
// filters unpack compressed TAR files.
void EnableFormats(struct ::archive* reader)
{
#if QXM_FUZZ_FORMATS == 2
    archive_read_support_format_cab(reader);
#else
    archive_read_support_format_7zip(reader);
    archive_read_support_format_rar(reader);
    archive_read_support_format_rar5(reader);
    archive_read_support_format_tar(reader);
    archive_read_support_filter_gzip(reader);
    archive_read_support_filter_bzip2(reader);
    archive_read_support_filter_xz(reader);
    archive_read_support_filter_lzma(reader);
    archive_read_support_filter_zstd(reader);
#endif
}
#endif

// Works with any type offering GetInfo, Decode, StartDecode and a nested Step, so both builds
// share it.
template <class Archive> void ReadMembers(Archive& archive)
{
    AMP_ArchiveInfo info{};
    if (archive.GetInfo(info) != AMP_OK)
        return;
    // Copied so that the loop does not depend on the archive's own array while members are
    // decoded.
    const std::vector<AMP_FileInfo> records(info.files, info.files + info.count);
    std::vector<std::uint8_t> buffer;
    bool stepped = false;
    for (const AMP_FileInfo& record : records) {
        if (record.size > kMaxExtract)
            continue;
        // The extra byte gives a member of size 0 real storage to point at; the limit above keeps
        // the addition from wrapping.
        buffer.assign(record.size + 1, 0);
        AMP_DecodeOutput output{0, 0, nullptr, buffer.data(), nullptr, 0};
        archive.Decode(record, output);
        if (!stepped && (record.flags & AMP_FILE_DIRECTORY) == 0) {
            // Set before the start, so a first file that fails to start is not replaced by a later
            // one.
            stepped = true;
            // Destroyed at the end of this block, before the next member refills the buffer that
            // output points into.
            std::unique_ptr<typename Archive::Step> step;
            if (archive.StartDecode(record, output, step) == AMP_OK) {
                AMP_DecodeStep progress{};
                // A member unfinished after 64 steps is dropped midway, which also exercises
                // destroying an incomplete step.
                for (int i = 0; i < 64 && progress.finished == 0; ++i)
                    if (step->Next(progress) != AMP_OK)
                        break;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input goes through a file, as the libraries read archives from files.
    static const std::string path = (orquil::fuzz::ScratchFolder("qxm-archive", true) / "input").string();
    // Each input overwrites the same file, so a deletion made in one run does not reach the next.
    if (!WriteInput(path, data, size))
        return 0;
#if defined(QXM_FUZZ_ZIP)
    std::shared_ptr<ZipArchive> archive;
    if (ZipArchive::Open(path, &AnswerPassword, 0, archive) != AMP_OK)
        return 0;
    ReadMembers(*archive);
    AMP_ArchiveInfo info{};
    if (archive->GetInfo(info) == AMP_OK && info.count > 0) {
        // The request points at this local copy rather than into the archive's list, so it stays
        // valid throughout Delete.
        const AMP_FileInfo first = info.files[0];
        const AMP_FileInfo* files[] = {&first};
        AMP_DeleteRequest request{0, 1, files, nullptr, 0};
        archive->Delete(request);
    }
#else
    LibArchiveHandle archive(path, &EnableFormats);
    if (archive.Open() != AMP_OK)
        return 0;
    ReadMembers(archive);
#endif
    return 0;
}
