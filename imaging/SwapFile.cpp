/*
 * Stores a pixel buffer as four decimal fields (width, height, bits per pixel, stride), followed
 * by the raw rows with their padding, and builds buffers from such files. Writing joins rows
 * adjacent in memory into runs and sends them through FileWriter. Reading starts with
 * SwapFileContent, which maps the file and checks the header before a buffer is allocated;
 * CopyRows then fills that buffer with parallel reads. ReadDIBFromDisk reports failure by
 * throwing, while GetDIBFromDisk works through the factory under its lock and returns null.
 */
#include "imaging/SwapFile.h"

#include "core/DeltaTimer.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A null path becomes an empty string, which WriteDIBToDisk and ReadDIBFromDisk refuse by name and
// which open rejects for GetDIBFromDisk.
std::string NativePath(LPCWSTR path)
{
    return path ? orquil::text::Utf16ToUtf8(path) : std::string();
}

// A write may take only part of the data, so the loop goes on from where it stopped and repeats a
// call broken off by a signal. A return of 0 counts as failure, since the loop could otherwise
// spin forever.
bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The kernel copies a write into the file's pages with a string move, which runs at half speed when
// the source and its place in the file sit at different offsets within a cache line; a buffer's rows
// start 16 bytes into its allocation and the header is seldom a multiple of 64 bytes long. Such runs
// go out through a small buffer that lies as the file does.
class FileWriter {
public:
    // The offset counts from 0, so the descriptor must stand at the start of the file and all
    // output must pass through this object. The offset serves alignment only; the data goes
    // wherever the descriptor stands.
    explicit FileWriter(int fd) : m_fd(fd) {}

    bool Write(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const BYTE*>(data);
        // Bounce() comes last so that the buffer is allocated only for a large, misaligned write;
        // without memory for it the data goes out directly. A 38-byte header followed by rows at
        // an address 16 past a cache line is such a case.
        if (size < kSmallBytes || (reinterpret_cast<std::uintptr_t>(p) - m_offset) % kLine == 0 || !Bounce())
            return Advance(WriteAll(m_fd, p, size), size);
        while (size > 0) {
            const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(m_bounce.get());
            // Moves up to the next line boundary, then on by the file's offset within its line.
            // With base % 64 = 16 and offset 38 that is 48 + 38 bytes, so the copy lies 38 into a
            // line as the file does. The shift is at most 64 + 63 bytes, which the two spare lines
            // of the buffer cover.
            BYTE* to = m_bounce.get() + (kLine - base % kLine) + m_offset % kLine;
            const std::size_t n = std::min(size, kBounceBytes);
            std::memcpy(to, p, n);
            if (!Advance(WriteAll(m_fd, to, n), n))
                return false;
            p += n;
            size -= n;
        }
        return true;
    }

private:
    static constexpr std::size_t kLine = 64;
    static constexpr std::size_t kBounceBytes = std::size_t{1} << 20;
    static constexpr std::size_t kSmallBytes = 4096;

    bool Bounce()
    {
        if (!m_bounce)
            m_bounce.reset(new (std::nothrow) BYTE[kBounceBytes + 2 * kLine]);
        return m_bounce != nullptr;
    }
    // The offset moves on even after a failed write; the caller gives the file up then.
    bool Advance(bool written, std::size_t size)
    {
        m_offset += size;
        return written;
    }

    int m_fd;
    std::size_t m_offset = 0;
    std::unique_ptr<BYTE[]> m_bounce;
};

// The header text as UTF-16LE: each character two bytes.
std::string HeaderBytes(const std::string& text)
{
    // Holds for ASCII only, which is enough for digits and semicolons.
    std::string bytes;
    for (char c : text) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

// Owns the descriptor and the mapping together. The header is parsed from the mapping, the rows
// are read through the descriptor, so both stay open for the object's life.
class MappedFile {
public:
    explicit MappedFile(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            throw std::runtime_error("swap file cannot be opened");
        struct stat st {};
        // A constructor that throws gets no destructor call, so each failure path closes the
        // descriptor itself. Size 0 is refused here because mmap cannot map it.
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
            ::close(m_fd);
            throw std::runtime_error("swap file is empty");
        }
        m_size = static_cast<std::size_t>(st.st_size);
        // Private and read-only: the file is never changed.
        void* view = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
        if (view == MAP_FAILED) {
            ::close(m_fd);
            throw std::runtime_error("swap file cannot be mapped");
        }
        m_data = static_cast<const BYTE*>(view);
    }
    ~MappedFile()
    {
        ::munmap(const_cast<BYTE*>(m_data), m_size);
        ::close(m_fd);
    }
    // A copy would unmap and close the same file twice.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const BYTE* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    int Descriptor() const { return m_fd; }

private:
    int m_fd = -1;
    const BYTE* m_data = nullptr;
    std::size_t m_size = 0;
};

// One decimal field of UTF-16LE digits ended by ";"; the position moves past the ";".
std::uint32_t ReadField(const MappedFile& file, std::size_t& position)
{
    std::string digits;
    while (true) {
        // The first test keeps both bytes of the character inside the mapping. The second stops a
        // run of digits without an end; the largest 32-bit value, 4294967295, has ten.
        if (position + 2 > file.Size() || digits.size() > 10)
            throw std::runtime_error("swap file header is cut short");
        const char16_t c = static_cast<char16_t>(file.Data()[position] | (file.Data()[position + 1] << 8));
        position += 2;
        if (c == u';')
            break;
        if (c < u'0' || c > u'9')
            throw std::runtime_error("swap file header is not a number");
        digits.push_back(static_cast<char>(c));
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Also catches an empty field and a value past 32 bits, such as 4294967296.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw std::runtime_error("swap file header is not a number");
    return value;
}

} // namespace

bool WriteDIBToDisk(const CDIBPtr& dib, LPCWSTR path)
{
    DeltaTimer timer(u"WriteDIBToDisk");
    const std::string native = NativePath(path);
    if (native.empty())
        return false;
    ::unlink(native.c_str());
    // The old file is gone by now, so a refused buffer leaves nothing at the path.
    if (!dib.IsValid())
        return false;
    const int format = dib->GetPixelFormat();
    // The file carries no colour table, so of the 8-bit formats only grey can be restored.
    if (format != PF_RGB24 && format != PF_RGB64 && format != PF_GREY8)
        return false;
    const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::size_t stride = dib->GetStride();
    // A 4000 x 3000 buffer of 24 bits gives "4000;3000;24;12000;", 19 characters or 38 bytes.
    // SwapFileContent reads the fields in this same order.
    const std::string header =
        HeaderBytes(std::to_string(dib->GetWidth()) + ";" + std::to_string(dib->GetHeight()) + ";" +
                    std::to_string(dib->GetBitCount()) + ";" + std::to_string(stride) + ";");
    FileWriter writer(fd);
    bool ok = writer.Write(header.data(), header.size());
    // Rows that follow each other in memory go out in one call of up to a few megabytes.
    constexpr std::size_t kRunBytes = std::size_t{8} << 20;
    const BYTE* run = nullptr;
    std::size_t runBytes = 0;
    for (int row = 0; ok && row < dib->GetHeight(); ++row) {
        const BYTE* line = dib->GetScanLine(row);
        if (line == nullptr) {
            ok = false;
        } else if (run != nullptr && run + runBytes == line && runBytes < kRunBytes) {
            runBytes += stride;
        } else {
            // The first row has no run before it to write.
            ok = run == nullptr || writer.Write(run, runBytes);
            run = line;
            runBytes = stride;
        }
    }
    ok = ok && (run == nullptr || writer.Write(run, runBytes));
    // close stands first so that it runs even after a failure, and its own result counts because a
    // write error may show up only there.
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        ::unlink(native.c_str());
    return ok;
}

namespace {

// A swap file whose header has been checked against the bytes present.
struct SwapFileContent {
    explicit SwapFileContent(const std::string& path) : file(path)
    {
        width = ReadField(file, position);
        height = ReadField(file, position);
        bits = ReadField(file, position);
        stride = ReadField(file, position);
        if (bits != 8 && bits != 16 && bits != 24 && bits != 64)
            throw std::runtime_error("swap file depth is not supported");
        // Width and height are later cast to int, so larger values must stop here.
        constexpr std::uint32_t kMaxSide = std::numeric_limits<std::int32_t>::max();
        if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
            throw std::runtime_error("swap file size is not possible");
        // Every row must fit its stride, and the rows must be exactly what the file holds.
        const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
        const std::size_t available = file.Size() - position;
        // The order matters: rowBytes is at least 1, so a stride of 0 fails the first test before
        // the division, and the second test keeps the product from overflowing.
        if (stride < rowBytes || height > available / stride || static_cast<std::size_t>(stride) * height != available)
            throw std::runtime_error("swap file header disagrees with its size");
    }

    int NumColors() const { return bits == 8 ? 256 : 0; }

    // The rows read straight into the buffer, runs of rows that lie one after the other in both
    // at a time, on every core: a step of a large picture is hundreds of megabytes, and copying
    // them through the mapping on one thread took longer than writing them. False when the file
    // cannot be read whole.
    bool CopyRows(const CDIB& dib) const
    {
        struct Run {
            std::size_t at;
            BYTE* to;
            std::size_t bytes;
        };
        constexpr std::size_t kRunBytes = std::size_t{4} << 20;
        // When the strides differ, each row is copied on its own at the shorter length, because
        // padding then lies between the rows on one side.
        const std::size_t length = std::min<std::size_t>(dib.GetStride(), stride);
        std::vector<Run> runs;
        std::size_t at = position;
        for (std::uint32_t row = 0; row < height; ++row, at += stride) {
            BYTE* to = dib.GetScanLine(static_cast<int>(row));
            if (to == nullptr)
                return false;
            Run* last = runs.empty() ? nullptr : &runs.back();
            if (last != nullptr && length == stride && last->to + last->bytes == to && last->at + last->bytes == at &&
                last->bytes < kRunBytes)
                last->bytes += length;
            else
                runs.push_back(Run{at, to, length});
        }
        const int fd = file.Descriptor();
        std::atomic<bool> whole{true};
        const auto count = static_cast<std::int64_t>(runs.size());
#pragma omp parallel for schedule(dynamic) if (count > 1)
        for (std::int64_t i = 0; i < count; ++i) {
            const Run& run = runs[static_cast<std::size_t>(i)];
            std::size_t done = 0;
            while (done < run.bytes && whole.load(std::memory_order_relaxed)) {
                // pread takes its own offset and leaves the shared file position alone, so threads
                // can use one descriptor. The runs do not overlap in the buffer, so no lock is
                // needed.
                const ssize_t n = ::pread(fd, run.to + done, run.bytes - done, static_cast<off_t>(run.at + done));
                if (n < 0 && errno == EINTR)
                    continue;
                // 0 means the file ended early, for instance because it was shortened after the
                // check. Clearing the flag also makes the other threads stop.
                if (n <= 0)
                    whole = false;
                else
                    done += static_cast<std::size_t>(n);
            }
        }
        return whole;
    }

    MappedFile file;
    // After the constructor this is the file offset of row 0, where CopyRows begins.
    std::size_t position = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t stride = 0;
};

const RGBQUAD* GreyTable()
{
    // Built once on first use and alive until the program ends, so the pointer can be handed out
    // freely.
    static const auto table = [] {
        std::array<RGBQUAD, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] =
                RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
        return t;
    }();
    return table.data();
}

} // namespace

CDIB* ReadDIBFromDisk(LPCWSTR path, int rowBlockMode)
{
    DeltaTimer timer(u"ReadDIBFromDisk");
    const std::string native = NativePath(path);
    if (native.empty())
        throw std::invalid_argument("no swap file path");
    // Throws before anything is allocated. The caller owns the buffer returned below and must
    // delete it.
    const SwapFileContent content(native);
    auto* dib =
        new CDIB(static_cast<int>(content.width), static_cast<int>(content.height), static_cast<int>(content.bits),
                 content.NumColors(), content.bits == 8 ? GreyTable() : nullptr, nullptr, false, rowBlockMode, 0);
    if (!content.CopyRows(*dib)) {
        delete dib;
        throw std::runtime_error("swap file cannot be read");
    }
    return dib;
}

CDIBPtr GetDIBFromDisk(LPCWSTR path, int forceRowBlocks)
{
    DeltaTimer timer(u"ReadDIBFromDisk");
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    const std::string native = NativePath(path);
    if (!factory)
        return {};
    // The whole read runs under the factory's lock, so the row-block setting below is ours alone.
    std::lock_guard lock(factory->Lock());
    try {
        const SwapFileContent content(native);
        // The setting belongs to the shared factory, so the old value goes back right after
        // GetDIB, before the result is looked at.
        const int saved = factory->GetRowBlocksAllowed();
        if (forceRowBlocks)
            factory->SetRowBlocksAllowed(CDIB::RowBlocksForced);
        CDIBPtr dib = factory->GetDIB(static_cast<int>(content.width), static_cast<int>(content.height),
                                      static_cast<int>(content.bits), content.NumColors(),
                                      content.bits == 8 ? GreyTable() : nullptr);
        factory->SetRowBlocksAllowed(saved);
        if (!dib)
            return {};
        // Thrown to the handler below; the buffer is let go as dib leaves its scope.
        if (!content.CopyRows(*dib))
            throw std::runtime_error("swap file cannot be read");
        return dib;
    } catch (const std::exception&) {
        // A missing file or a bad header arrives here just as a lack of memory does, and sets the
        // same flag.
        factory->SetLowMemory();
        return {};
    }
}
