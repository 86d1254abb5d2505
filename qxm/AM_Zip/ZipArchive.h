#pragma once
// A zip archive: listed from its own reading of the central directory; plain stored and
// deflated members read straight from the file; the rest extracted (with traditional PKWARE and
// AES passwords) and changed (add, replace, delete, rename) through libzip, reached through a
// library beside the plug-in that the first archive opens. Every change is one transaction:
// libzip writes a temporary file beside the archive and renames it over the archive only when it
// is complete, so a failed or cancelled change leaves the archive as it was.

#include "qxm/AM_Archive/ArchiveKit.h"
#include "qxm/AM_Zip/ZipLayout.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct zip;
struct zip_file;

namespace orquil::qxm::archive {
struct ZipFunctions;
}

namespace orquil::qxm::archive {

inline constexpr std::uint32_t kZipFormatId = MakeFormatId("ZIP");

/// The add parameter block of AMP_GetDefaultAddParams / AMP_AddFiles (kept opaque by the host).
struct ZipAddParams {
    std::uint32_t size;            // 16
    std::int32_t compressionLevel; // 1 (fast) to 9 (small); default 6
    std::uint32_t method;          // 0 deflate, 1 stored
    std::uint32_t encryption; // how new members of a protected archive are encrypted: 0 AES-256, 1 traditional PKWARE
};
static_assert(sizeof(ZipAddParams) == 16);
inline constexpr ZipAddParams kDefaultZipAddParams{sizeof(ZipAddParams), 6, 0, 0};

class ZipArchive {
public:
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    static std::int32_t Open(const std::string& path, AMP_PasswordCallback callback, std::intptr_t context,
                             std::shared_ptr<ZipArchive>& archive);
    /// A new, empty archive at the path (replacing a file there); members added through this
    /// archive are encrypted with the password when one is given.
    static std::int32_t Create(const std::string& path, AMP_PasswordCallback callback, const char* password,
                               std::shared_ptr<ZipArchive>& archive);

    std::int32_t GetInfo(AMP_ArchiveInfo& info);
    std::int32_t Decode(const AMP_FileInfo& record, const AMP_DecodeOutput& output);

    /// A stepwise extraction into the host's buffer, with a reader of its own.
    class Step {
    public:
        ~Step();
        std::int32_t Next(AMP_DecodeStep& progress);

    private:
        friend class ZipArchive;
        Step() = default;
        const ZipFunctions* m_zip = nullptr;
        struct ::zip* m_reader = nullptr;
        struct ::zip_file* m_file = nullptr;
        MemberOutput m_output;
        std::vector<std::uint8_t> m_chunk;
        std::int32_t m_failure = AMP_OK;
        bool m_encrypted = false;
        bool m_finished = false;
    };
    std::int32_t StartDecode(const AMP_FileInfo& record, const AMP_DecodeOutput& output, std::unique_ptr<Step>& step);

    std::int32_t Add(const ZipAddParams* params, const AMP_AddRequest& request, std::uint64_t* added);
    std::int32_t Delete(const AMP_DeleteRequest& request);
    std::int32_t Rename(const AMP_RenameRequest& request);

    std::mutex& Mutex() { return m_mutex; }
    const std::vector<ArchiveMember>& Members() const { return m_members; }

private:
    ZipArchive() = default;
    std::int32_t Reload();
    /// libzip's reader of the archive, opened at the first read of a member.
    std::int32_t Reader(struct ::zip*& reader);
    /// Where a member's data lies, as the listing found it.
    struct Stream {
        std::uint64_t headerOffset = 0;
        std::uint64_t dataStart = 0;
        std::uint64_t compressed = 0;
        std::uint32_t crc = 0;
        std::uint32_t nameCrc = 0;
        std::uint16_t nameSize = 0;
        std::uint16_t method = 0;
        bool nameIsRaw = false; // the stored name is the member's raw name, else known by nameCrc
    };
    /// Reads a plain stored or deflated member straight from the file into the sink, with no
    /// libzip archive to open. Returns false, having written nothing, where libzip must do it: an
    /// encrypted member, another method, a file that is no longer the one listed, or a local
    /// header that is not the listing's; else true with the result in result.
    bool DecodeDirect(const ArchiveMember& member, const AMP_DecodeOutput& output, std::uint32_t recordSize,
                      std::int32_t& result);
    /// Whether an archive opened by libzip has the listed member at its position.
    bool SameEntry(struct ::zip* archive, const ArchiveMember& member) const;
    /// Opens a member for reading with the password it needs: the record's, the one that worked
    /// before, or the call-back's answers (asked at most three times).
    std::int32_t OpenMember(struct ::zip* reader, const ArchiveMember& member, const AMP_FileInfo& record,
                            struct ::zip_file*& file);
    std::int32_t TryOpen(struct ::zip* reader, const ArchiveMember& member, const std::string& password,
                         struct ::zip_file*& file);
    std::int32_t PasswordForAdding(std::string& password);
    bool PasswordOpensArchive(const std::string& password);
    std::int32_t Change(const std::function<std::int32_t(struct ::zip* writer)>& apply, AMP_ProgressCallback progress,
                        std::intptr_t context);
    std::int32_t FindForChange(const AMP_FileInfo* record, struct ::zip* writer, std::uint64_t& position);

    std::mutex m_mutex;
    const ZipFunctions* m_zip = nullptr; // set before anything else: every libzip call goes through it
    std::string m_path;
    struct ::zip* m_reader = nullptr;
    AMP_PasswordCallback m_callback = nullptr;
    std::intptr_t m_context = 0;
    std::string m_password;       // the password that opened a member, or the created archive's
    bool m_passwordFixed = false; // given with the creation request
    bool m_hasEncrypted = false;
    bool m_listed = false;
    std::vector<ArchiveMember> m_members;
    std::vector<std::string> m_rawNames; // by position, as libzip keeps them
    std::vector<Stream> m_streams;       // by position
    ZipFileIdentity m_identity;          // of the file as listed
    int m_fd = -1;                       // the archive for direct reads, opened at the first
    bool m_directChecked = false;        // m_fd was opened (or found to be another file)
    std::vector<std::uint8_t> m_input;   // compressed data read for a direct decode
    std::vector<std::uint8_t> m_output;
    MemberRecords m_records;
};

} // namespace orquil::qxm::archive
