#pragma once
// A file, or a window of a file, mapped read-only: decoders work on the mapped view directly, so
// opening a large file copies nothing.

#include "imageio/ImageSource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct stat;

class FileImageSource : public ImageSource {
public:
    /// A length of 0 means to the end of the file. A null path is taken as an empty one.
    explicit FileImageSource(const char16_t* path, std::uint64_t offset = 0, std::uint64_t length = 0);
    /// A descriptor the caller holds open (and closes) while the source lives, with the file's
    /// status as the caller read it through the descriptor (or null).
    struct Descriptor {
        int fd = -1;
        const struct stat* status = nullptr;
        /// The caller's buffer for a file it is about to rewrite: a file up to kKeptReadLimit is
        /// read whole into it, and it keeps the bytes once the source closes; left empty for a
        /// larger one (mapped as always).
        std::vector<std::uint8_t>* kept = nullptr;
    };
    /// The whole file behind the descriptor, read by position; `path` is only its name, no
    /// shortcut is followed. With a status the first open takes none.
    FileImageSource(const char16_t* path, Descriptor file);
    ~FileImageSource() override;

    bool Open() override;
    bool IsLittleEndian() override { return m_littleEndian != 0; }
    void Close() override;
    /// A file opened by its path: its identity, size and times as they were at the open are
    /// compared with the path's now.
    bool CanTellUnchanged() const override { return m_file >= 0 && m_borrowed < 0; }
    bool IsUnchanged() override;
    const char16_t* GetName(BOOL* notAFile = nullptr) override;
    void SetName(const char16_t* name) override;

    /// The view shrinks in steps of this size when the address space cannot hold the file.
    static constexpr std::uint64_t kViewStep = 64ull * 1024 * 1024;
    /// A file to rewrite is read whole up to this size (the writer reads all of it anyway), and
    /// mapped as always above it.
    static constexpr std::uint64_t kKeptReadLimit = 4u << 20;

private:
    bool MapView(std::uint64_t length);
    /// A small file is read into memory instead: cheaper than a mapping, and readers on other
    /// threads do not queue on the process's mapping lock.
    bool ReadView(std::uint64_t length);
    static constexpr std::uint64_t kReadLimit = 256 * 1024;
    /// Reads the whole file into the caller's buffer.
    bool ReadKept(std::uint64_t length);
    void FollowShortcut();

    std::u16string m_path;
    int m_file = -1;
    int m_borrowed = -1;           // the caller's descriptor, never closed here
    std::int64_t m_knownSize = -1; // the size the caller read, for the next open only; 0 for not a regular file
    void* m_mapping = nullptr; // page-aligned start of the mapped view
    std::size_t m_mappingLength = 0;
    std::uint64_t m_viewLength = 0; // bytes of the view from the offset on
    std::uint64_t m_offset = 0;
    std::uint64_t m_requestedLength = 0;
    std::int32_t m_littleEndian = 1;
    std::vector<std::uint8_t> m_buffer; // the bytes of a view read rather than mapped
    std::vector<std::uint8_t>* m_kept = nullptr; // the caller's, see Descriptor
    /// The opened file's device, inode, size, modification and change times (seconds and
    /// nanoseconds), from its status at the open.
    std::array<std::int64_t, 7> m_openedAs{};
};
