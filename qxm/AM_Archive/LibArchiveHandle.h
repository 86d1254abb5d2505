#pragma once
// An archive read through libarchive: the listing is read once when it opens; a member is found
// again by its position, walking the headers forward (or from the start when it lies behind).

#include "qxm/AM_Archive/ArchiveKit.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct archive;

namespace orquil::qxm::archive {

/// Enables the formats and filters of one plug-in on a new reader.
using FormatSetup = void (*)(struct ::archive* reader);

/// The decompressors built into libarchive that the plug-ins read through: none that would start
/// another program.
void EnableBuiltInFilters(struct ::archive* reader);

/// A reader positioned on one entry at a time.
class LibArchiveCursor {
public:
    LibArchiveCursor(std::string path, FormatSetup setup) : m_path(std::move(path)), m_setup(setup) {}
    ~LibArchiveCursor() { Close(); }
    LibArchiveCursor(const LibArchiveCursor&) = delete;
    LibArchiveCursor& operator=(const LibArchiveCursor&) = delete;

    /// Every entry from the start; AMP_ERROR_FORMAT when the file is none of the formats.
    std::int32_t ReadEntries(std::vector<RawEntry>& entries);
    /// Positions on the entry at that position, which must still carry the stored name.
    std::int32_t SeekTo(std::uint64_t position, const std::string& storedName);
    /// The next bytes of the entry's data: the count, 0 at its end, below 0 on failure.
    std::int64_t Read(void* buffer, std::size_t size);
    void Close();

private:
    std::int32_t Reopen();

    std::string m_path;
    FormatSetup m_setup;
    struct ::archive* m_reader = nullptr;
    std::uint64_t m_next = 0; // position of the next header
};

class LibArchiveHandle {
public:
    LibArchiveHandle(std::string path, FormatSetup setup) : m_path(path), m_setup(setup), m_cursor(path, setup) {}

    std::int32_t Open();
    std::int32_t GetInfo(AMP_ArchiveInfo& info);
    std::int32_t Decode(const AMP_FileInfo& record, const AMP_DecodeOutput& output);

    /// A stepwise extraction into the host's buffer, with a reader of its own.
    class Step {
    public:
        std::int32_t Next(AMP_DecodeStep& progress);

    private:
        friend class LibArchiveHandle;
        Step(const std::string& path, FormatSetup setup) : m_cursor(path, setup) {}
        LibArchiveCursor m_cursor;
        MemberOutput m_output;
        std::vector<std::uint8_t> m_chunk;
        std::int32_t m_failure = AMP_OK;
        bool m_finished = false;
    };
    std::int32_t StartDecode(const AMP_FileInfo& record, const AMP_DecodeOutput& output, std::unique_ptr<Step>& step);

    std::mutex& Mutex() { return m_mutex; }
    const std::vector<ArchiveMember>& Members() const { return m_members; }

private:
    std::mutex m_mutex;
    std::string m_path;
    FormatSetup m_setup;
    LibArchiveCursor m_cursor;
    std::vector<ArchiveMember> m_members;
    MemberRecords m_records;
};

/// Reads a member whole through a cursor into an output that Begin has prepared.
std::int32_t CopyMemberData(LibArchiveCursor& cursor, MemberOutput& output);

} // namespace orquil::qxm::archive
