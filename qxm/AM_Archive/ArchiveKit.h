#pragma once
// What the archive plug-ins share: safe member names, the member records, the results' texts,
// handles that the host can hand back wrongly without harm, and the output of one member into a
// file (written whole or not at all) or into the host's memory buffer.

#include "platform/qxm/ArchivePlugInRecords.h"
#include "platform/qxm/EntryGuard.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orquil::qxm::archive {

// The plug-ins' own results (texts through AMP_GetError).
inline constexpr std::int32_t kErrorOutside = -1000;    // the member's path would leave the destination
inline constexpr std::int32_t kErrorEncryption = -1001; // encrypted in a way that cannot be read
inline constexpr std::int32_t kErrorBadRequest = -1002;
inline constexpr std::int32_t kErrorNoMember = -1003;
inline constexpr std::int32_t kErrorNoMemory = -1004;
inline constexpr std::int32_t kErrorDestination = -1005; // the destination file could not be written
inline constexpr std::int32_t kErrorTooLarge = -1007;    // too large for the memory buffer
inline constexpr std::int32_t kErrorSource = -1008;      // a file to add could not be read
inline constexpr std::int32_t kErrorName = -1009;        // a member path that cannot be stored
inline constexpr std::int32_t kErrorComponent = -1010;   // a library the plug-in opens is missing or not its own

/// An entry point's body with exceptions turned into results.
template <class Body> std::int32_t Guarded(Body&& body)
{
    return GuardedEntry(kErrorNoMemory, AMP_ERROR_UNHANDLED, std::forward<Body>(body));
}

/// AMP_GetError: the text of one of the plug-ins' results; -1 for a code without text.
std::int32_t GetErrorText(std::uint32_t code, char* buffer, std::uint32_t size);

/// One archive format of a plug-in's format table.
struct ArchiveFormat {
    std::uint32_t formatId;
    const char* description;
    const char* shortName;
    const char* extensions; // zero-terminated strings ended by an empty one
    std::uint32_t flags;
};

/// Fills the plug-in's information record; record and formats stay the plug-in's while it is loaded.
void FillPlugInInfo(const char* displayName, const ArchiveFormat* formats, std::int32_t count, PlugInInfo& info,
                    std::vector<AMP_FormatInfo>& items);

/// Longest member path a record holds (without its terminator).
inline constexpr std::size_t kMaxMemberPath = sizeof(AMP_FileInfo::name) - 1;

/// One entry as an archive library reports it.
struct RawEntry {
    enum class Kind { File, Directory, Link, Other };
    std::string name; // as stored (UTF-8 where the format says so)
    std::uint64_t position = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // seconds since 1970
    bool hasTime = false;
    Kind kind = Kind::File;
    bool encrypted = false;
    bool readableEncryption = true; // false: encrypted in a way the plug-in cannot read
};

/// One member that the plug-in offers: its path is safe to join below a destination folder.
struct ArchiveMember {
    std::string name;       // '/'-separated, no "." or ".." parts; a directory's ends with '/'
    std::string storedName; // the name as stored, to recognise the entry again
    std::uint64_t position = 0;
    std::uint64_t size = 0;
    std::uint64_t fileTime = 0;
    bool directory = false;
    bool encrypted = false;
    bool readableEncryption = true;
};

/// The member path of a stored name: '\' read as '/', "." and empty parts dropped; none for an
/// absolute path, a drive, a ".." part, a name that is empty or too long for a record.
std::optional<std::string> NormaliseMemberName(std::string_view stored, bool directory);

/// Valid UTF-8 of arbitrary bytes (each byte of a broken sequence becomes '_').
std::string ToValidUtf8(std::string_view bytes);

/// The members of a listing: entries whose paths are unsafe, links (and anything below a link)
/// and special files are left out.
std::vector<ArchiveMember> BuildMembers(const std::vector<RawEntry>& entries);

void FillRecord(const ArchiveMember& member, std::uint32_t index, AMP_FileInfo& record);
/// The records a plug-in hands out for its members, kept until it lists them again.
class MemberRecords {
public:
    /// Fills a record for each member (each cleared once, by FillRecord) and points info at them.
    void Fill(const std::vector<ArchiveMember>& members, AMP_ArchiveInfo& info);
    void Clear();

private:
    std::unique_ptr<AMP_FileInfo[]> m_records;
    std::size_t m_count = 0;
};
/// The member that a host's record names (by its hint when that still matches, else by path).
std::optional<std::size_t> FindMember(const std::vector<ArchiveMember>& members, const AMP_FileInfo& record);
/// The password of a record (bounded by its field).
std::string RecordPassword(const AMP_FileInfo& record);

/// Clears a secret before its memory is given back.
void WipeString(std::string& text);

/// Handles that the host receives: numbers, never addresses, so a stale or foreign value is
/// refused instead of followed.
template <class T> class HandleTable {
public:
    std::intptr_t Add(std::shared_ptr<T> object)
    {
        std::lock_guard lock(m_mutex);
        const std::intptr_t id = m_next++;
        m_objects.emplace(id, std::move(object));
        return id;
    }
    std::shared_ptr<T> Find(std::intptr_t id)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_objects.find(id);
        return it == m_objects.end() ? nullptr : it->second;
    }
    std::shared_ptr<T> Remove(std::intptr_t id)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_objects.find(id);
        if (it == m_objects.end())
            return nullptr;
        auto object = std::move(it->second);
        m_objects.erase(it);
        return object;
    }
    void Clear()
    {
        std::map<std::intptr_t, std::shared_ptr<T>> objects;
        {
            std::lock_guard lock(m_mutex);
            objects.swap(m_objects);
        }
    }

private:
    std::mutex m_mutex;
    std::map<std::intptr_t, std::shared_ptr<T>> m_objects;
    std::intptr_t m_next = 0x5A10;
};

/// The stepwise decodes of one plug-in's archives, by number. A state keeps its archive alive and
/// steps under the archive's lock, so no two calls work on one archive at once.
template <class Archive> class StepwiseDecodes {
public:
    std::int32_t Start(std::shared_ptr<Archive> archive, const AMP_FileInfo& member, const AMP_DecodeOutput& output,
                       std::intptr_t& state)
    {
        state = 0;
        return Guarded([&] {
            auto decode = std::make_shared<State>();
            {
                std::lock_guard lock(archive->Mutex());
                if (const std::int32_t result = archive->StartDecode(member, output, decode->step); result != AMP_OK)
                    return result;
            }
            decode->archive = std::move(archive);
            state = m_states.Add(std::move(decode));
            return AMP_OK;
        });
    }
    std::int32_t Step(std::intptr_t state, AMP_DecodeStep& progress)
    {
        auto decode = m_states.Find(state);
        if (!decode)
            return kErrorBadRequest;
        return Guarded([&] {
            // The step has a reader of its own; the lock keeps two steps of one archive apart.
            std::lock_guard lock(decode->archive->Mutex());
            return decode->step->Next(progress);
        });
    }
    std::int32_t Stop(std::intptr_t state) { return m_states.Remove(state) ? AMP_OK : kErrorBadRequest; }
    void Clear() { m_states.Clear(); }

private:
    struct State {
        std::shared_ptr<Archive> archive;
        std::unique_ptr<typename Archive::Step> step;
    };
    HandleTable<State> m_states;
};

/// Where one member goes: a file beside the destination that replaces it only when complete, or
/// the host's memory buffer, which is never written beyond the record's size.
class MemberOutput {
public:
    MemberOutput() = default;
    ~MemberOutput() { Abort(); }
    MemberOutput(const MemberOutput&) = delete;
    MemberOutput& operator=(const MemberOutput&) = delete;

    /// recordSize is the size in the host's record (the size of its buffer).
    std::int32_t Begin(const AMP_DecodeOutput& output, const ArchiveMember& member, std::uint32_t recordSize);
    std::int32_t Write(const void* data, std::size_t size);
    /// Checks that the whole member arrived, then makes the file visible.
    std::int32_t Finish();
    /// Forgets what was written (the destination file stays as it was).
    void Abort();

    std::uint64_t Written() const { return m_written; }
    std::uint64_t Expected() const { return m_expected; }
    bool ToMemory() const { return m_buffer != nullptr; }

private:
    std::int32_t OpenFile(const std::string& path, const ArchiveMember& member);

    std::uint8_t* m_buffer = nullptr;
    int m_fd = -1;
    bool m_unnamed = false;  // m_fd is an unnamed file that Finish links into place
    std::string m_temporary; // else the temporary file that Finish renames
    std::string m_destination;
    std::uint64_t m_fileTime = 0;
    std::uint64_t m_expected = 0;
    std::uint64_t m_written = 0;
    AMP_ProgressCallback m_progress = nullptr;
    std::intptr_t m_context = 0;
};

/// Creates the folders of a member's path below base; refuses a link or a file on the way.
std::int32_t PrepareMemberFolders(const std::string& base, std::string_view memberPath);

/// Extracts a directory member: the folder at the output path (nothing for a memory buffer).
std::int32_t MakeMemberFolder(const AMP_DecodeOutput& output, const ArchiveMember& member);

/// Off, extracted files take the road of the file systems that refuse unnamed files: a named
/// temporary file renamed into place.
void SetUnnamedFilesForTest(bool allowed);
/// Off, unnamed files are linked into place through their names under /proc, as on kernels that
/// refuse to link them by their descriptors.
void SetLinkByDescriptorForTest(bool allowed);

/// Replaces a file with the given bytes through a temporary file beside it.
bool WriteFileSafely(const std::string& path, const void* data, std::size_t size);

/// Copies text into a fixed ANSI field, cut to fit and zero-terminated.
void CopyField(char* field, std::size_t size, std::string_view text);

} // namespace orquil::qxm::archive
