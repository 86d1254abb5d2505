#pragma once
// Named files kept behind the end of a base file without changing a byte of it: the base, the
// entries' data back to back, a directory, and a 12-byte trailer ending in a fixed signature.
// Stand-alone slideshow players read their show this way.
//
// Layout (unsigned 32-bit little-endian, no padding): base | data 0 | data 1 ... | count n |
// n records {name length L, L name bytes, offset, size} | directory offset | 27 3D 26 29 31 25 3C 36.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace orquil::slideshow {

inline constexpr std::uint8_t kAppendedSignature[8] = {0x27, 0x3D, 0x26, 0x29, 0x31, 0x25, 0x3C, 0x36};
/// Every position of a container stays below 2 GiB.
inline constexpr std::int64_t kAppendedLimit = 0x7FFFFFFF;

/// The error codes GetError answers.
enum AppendedError : int {
    kAppendedOk = 0,
    kAppendedDirectoryWrite = 100,
    kAppendedIo = 200,
    kAppendedIndex = 400,
    kAppendedNotOpen = 500,
    kAppendedOpenFailed = 1000,
    kAppendedReadOnly = 1100,
    kAppendedBadArgument = 1300,
};

struct OffsetEntry {
    std::vector<std::uint8_t> name;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

/// A streamed insertion in progress (BeginAdd to EndAdd).
struct PendingInsert {
    int index = 0;
    std::uint32_t tailLength = 0;
    std::string tempPath;
    int tempFile = -1;
    std::uint32_t written = 0;
};

/// An entry's data mapped into memory (Map to Unmap).
struct MappedEntry {
    void* view = nullptr;
    std::size_t length = 0;
};

/// Called while Remove copies: context, entries handled so far (from 1), entries before, 1, 0;
/// 0 cancels.
using ContainerProgressProc = int (*)(void* context, int done, int total, int one, int zero);

class CAppendedFiles {
public:
    CAppendedFiles();
    ~CAppendedFiles();
    CAppendedFiles(const CAppendedFiles&) = delete;
    CAppendedFiles& operator=(const CAppendedFiles&) = delete;

    int Open(const std::u16string& path, int forWriting);
    int Close();
    int GetCount();
    int AddFromMemory(int index, const void* name, int nameLength, const void* data, int size);
    int AddFromFile(int index, const void* name, int nameLength, const std::u16string& source);
    PendingInsert* BeginAdd(int index);
    int WriteData(const void* data, int size);
    int EndAdd(PendingInsert* pending, const void* name, int nameLength, int size);
    int SetName(int index, const void* name, unsigned nameLength);
    int Remove(int count, int* indices, void* context, ContainerProgressProc progress);
    /// With no buffer: the entry's size; else the bytes read.
    unsigned Read(int index, void* buffer, unsigned size);
    unsigned ReadAt(int index, unsigned position, void* buffer, unsigned size);
    MappedEntry* Map(int index, const void** data);
    static int Unmap(MappedEntry* mapped);
    unsigned GetName(int index, void* buffer, unsigned size);
    int IsWritable() const { return m_writable; }
    /// The last error; the argument errors (1000, 1100, 1300) are cleared by reading them.
    int GetError();

    std::uint32_t DataStart() const { return m_dataStart; }

    static constexpr std::size_t kCopyBlock = 2 * 1024 * 1024;
    /// The copy buffer starts on a page, so that reads and writes keep their files' page positions.
    static constexpr std::size_t kCopyPage = 4096;

private:
    bool Ready();
    bool CheckIndex(int index);
    bool ReadDirectory(std::int64_t fileSize);
    void ClearDirectory();
    int ResolveIndex(int index) const;
    void Recompute();
    std::int64_t DataEnd() const;
    bool WriteDirectory();
    /// Lists new data that now lies at entry at and writes the directory again; 0 when that write fails.
    int RecordEntry(int at, const void* name, int nameLength, std::int64_t size);
    bool WriteAll(int fd, const void* data, std::size_t size, std::int64_t at);
    bool Copy(int from, std::int64_t fromAt, int to, std::int64_t toAt, std::int64_t length);
    int MakeTemp(const std::string& folder, const char* prefix, std::string& path);
    int InsertData(int index, const void* name, int nameLength, std::int64_t size, int sourceFd,
                   const void* memory);

    std::uint32_t m_dataStart = 0;
    std::uint32_t m_directory = 0;
    std::int64_t m_writeAt = 0; ///< where the pieces of a streamed insertion go
    std::vector<OffsetEntry> m_entries;
    int m_fd = -1;
    int m_writable = 0;
    int m_error = 0;
    struct AlignedDelete {
        void operator()(std::uint8_t* bytes) const { ::operator delete(bytes, std::align_val_t(kCopyPage)); }
    };
    std::unique_ptr<std::uint8_t, AlignedDelete> m_buffer;
    std::string m_path;
};

} // namespace orquil::slideshow
