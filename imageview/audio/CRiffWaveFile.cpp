/*
 * Reads the sample data of RIFF WAVE files and writes new ones through a temporary file. m_mode
 * decides which calls work: OpenForReading walks the chunks and leaves the stream at the first
 * sample for Read, while OpenForWriting lays down a header with unfinished sizes for Write to
 * append to. Close then patches the sizes and renames the temporary over the target. A failed
 * write is remembered, so that Close deletes the temporary instead of replacing the target.
 */
#include "imageview/audio/CRiffWaveFile.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using orquil::sound::WaveFormat;

// Places in the header written by OpenForWriting that Close fills in later; they hold only for
// that fixed layout.
constexpr std::uint32_t kRiffSizeOffset = 4;
constexpr std::uint32_t kFactValueOffset = 44;
constexpr std::uint32_t kDataSizeOffset = 52;
constexpr std::uint32_t kWaveHeaderBytes = 56;

// Assembled byte by byte, so the result does not depend on the host's byte order. The widening
// before the shift keeps a top byte of 0x80 or more out of the sign bit.
std::uint32_t ReadLe32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Moves the stream position, so anything to be appended has to be written before.
bool WriteAt(std::FILE* file, long offset, std::uint32_t value)
{
    std::uint8_t bytes[4];
    PutLe32(bytes, value);
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4;
}

// Leaves the stream at its end; a caller that goes on reading has to seek back. A failure counts
// as size 0.
std::uint64_t FileSize(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    const long size = std::ftell(file);
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

} // namespace

// A file still being written is completed and put in place here; call Discard first to abandon it.
CRiffWaveFile::~CRiffWaveFile()
{
    Close();
}

void CRiffWaveFile::Discard()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    // Only a temporary is deleted; a file opened for reading stays on disk.
    if (m_mode == 2 && !m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    m_mode = 0;
}

HRESULT CRiffWaveFile::OpenForReading(const std::u16string& path)
{
    Discard();
    m_hasFormat = false;
    m_extra.clear();
    m_dataSize = 0;
    m_mode = 1;
    m_file = std::fopen(orquil::text::Utf16ToUtf8(path).c_str(), "rb");
    if (!m_file)
        return E_FAIL;
    const std::uint64_t size = FileSize(m_file);
    std::uint8_t head[12];
    if (std::fseek(m_file, 0, SEEK_SET) != 0 || std::fread(head, 1, 12, m_file) != 12 ||
        std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        Discard();
        return E_FAIL;
    }
    // The RIFF chunk ends where its size says or at the end of the file, whichever comes first.
    const std::uint64_t riffEnd = std::min<std::uint64_t>(size, std::uint64_t{ReadLe32(head + 4)} + 8);
    bool haveData = false;
    std::uint64_t offset = 12;
    // Room for a whole chunk header keeps riffEnd - body below from wrapping. The offset grows by
    // at least 8 each round, so chunks of size zero cannot stall the loop.
    while (offset + 8 <= riffEnd) {
        std::uint8_t chunk[8];
        if (std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(chunk, 1, 8, m_file) != 8)
            break;
        const std::uint64_t chunkSize = ReadLe32(chunk + 4);
        const std::uint64_t body = offset + 8;
        // A cut-off chunk counts only for what is there: a size of 1000 with the body at 44 and
        // the end at 544 gives 500.
        const std::uint64_t present = std::min(chunkSize, riffEnd - body);
        // The first format chunk and the first data chunk count; later ones are skipped.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !m_hasFormat) {
            if (present < 16 || std::fread(&m_format, 1, 16, m_file) != 16)
                break;
            if (m_format.formatTag != orquil::sound::kWaveFormatPcm && present >= 18) {
                std::uint8_t count[2];
                if (std::fread(count, 1, 2, m_file) != 2)
                    break;
                // The count stored in the file is capped by what the chunk has left after the 16
                // format bytes and the count itself.
                const std::uint32_t extra = std::min<std::uint64_t>(count[0] | count[1] << 8, present - 18);
                m_extra.resize(extra);
                if (extra && std::fread(m_extra.data(), 1, extra, m_file) != extra)
                    break;
            }
            // Set only after every read has succeeded, so a break above makes the open fail.
            m_hasFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            haveData = true;
            m_dataOffset = body;
            m_dataSize = static_cast<std::uint32_t>(present);
        }
        // Chunks start on even offsets: a body at 20 with 5 bytes is followed by a chunk at 26.
        offset = body + chunkSize + (chunkSize & 1);
    }
    if (!m_hasFormat || !haveData) {
        m_hasFormat = false;
        m_dataSize = 0;
        Discard();
        return E_FAIL;
    }
    // The walk left the stream elsewhere; this moves it to the data and resets m_position to
    // match.
    return Rewind();
}

HRESULT CRiffWaveFile::OpenForWriting(const std::u16string& path, const WaveFormat& format)
{
    Discard();
    m_mode = 2;
    m_format = format;
    m_hasFormat = true;
    m_written = 0;
    m_writeFailed = false;
    m_targetPath = orquil::text::Utf16ToUtf8(path);
    // Being in the target's directory lets the rename in Close replace the target in one step.
    // mkstemp fills in the X characters in place and gives access to the owner alone, which the
    // fchmod then widens.
    m_tempPath = m_targetPath + ".XXXXXX";
    const int fd = ::mkstemp(m_tempPath.data());
    if (fd < 0) {
        m_tempPath.clear();
        m_mode = 0;
        return E_FAIL;
    }
    ::fchmod(fd, 0644);
    m_file = ::fdopen(fd, "w+b");
    if (!m_file) {
        ::close(fd);
        // No stream exists yet, but the mode and the path are set, so this still deletes the
        // temporary.
        Discard();
        return E_FAIL;
    }
    // The RIFF and data sizes stay zero until Close knows them.
    std::uint8_t header[kWaveHeaderBytes] = {};
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    PutLe32(header + 16, 16);
    std::memcpy(header + 20, &format, 16);
    std::memcpy(header + 36, "fact", 4);
    PutLe32(header + 40, 4);
    PutLe32(header + kFactValueOffset, 0xFFFFFFFFu);
    std::memcpy(header + 48, "data", 4);
    if (std::fwrite(header, 1, sizeof header, m_file) != sizeof header) {
        Discard();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CRiffWaveFile::Rewind()
{
    if (!m_file)
        return CO_E_NOTINITIALIZED;
    if (m_mode == 1) {
        m_position = 0;
        return std::fseek(m_file, static_cast<long>(m_dataOffset), SEEK_SET) == 0 ? S_OK : E_FAIL;
    }
    // Does nothing while writing, yet reports success.
    return S_OK;
}

HRESULT CRiffWaveFile::Read(std::uint8_t* destination, std::uint32_t size, std::uint32_t* read)
{
    if (!destination || !read)
        return E_INVALIDARG;
    *read = 0;
    if (!m_file || m_mode != 1)
        return CO_E_NOTINITIALIZED;
    // m_position never passes m_dataSize, so the difference cannot wrap. With 1000 bytes of data,
    // reads of 600 return 600, 400 and then 0, each with S_OK; E_FAIL means that the file gave
    // less than expected.
    const std::uint32_t wanted = std::min(size, m_dataSize - m_position);
    const std::size_t got = std::fread(destination, 1, wanted, m_file);
    m_position += static_cast<std::uint32_t>(got);
    *read = static_cast<std::uint32_t>(got);
    return got == wanted ? S_OK : E_FAIL;
}

HRESULT CRiffWaveFile::Write(std::uint32_t size, const std::uint8_t* source, std::uint32_t* written)
{
    if (!source || !written)
        return E_INVALIDARG;
    *written = 0;
    if (!m_file || m_mode != 2)
        return CO_E_NOTINITIALIZED;
    // The data chunk's size is 32 bits.
    if (m_written + size > 0xFFFFFFFFu - kWaveHeaderBytes) {
        // Sticks until the next OpenForWriting, so a later successful Write does not rescue the
        // file.
        m_writeFailed = true;
        return E_FAIL;
    }
    const std::size_t put = std::fwrite(source, 1, size, m_file);
    m_written += put;
    *written = static_cast<std::uint32_t>(put);
    if (put != size) {
        m_writeFailed = true;
        return E_FAIL;
    }
    return S_OK;
}

// Without an open file, as after Discard, this succeeds and does nothing.
HRESULT CRiffWaveFile::Close()
{
    if (!m_file) {
        m_mode = 0;
        return S_OK;
    }
    if (m_mode == 1) {
        std::fclose(m_file);
        m_file = nullptr;
        m_mode = 0;
        return S_OK;
    }
    const std::uint32_t data = static_cast<std::uint32_t>(m_written);
    bool ok = !m_writeFailed;
    // The pad byte goes in while the stream is still at the end of the data. It counts in the RIFF
    // size but not in the data size: 5 bytes of data give a total of 62, a RIFF size of 54 and a
    // data size of 5.
    if (ok && (data & 1)) {
        const std::uint8_t pad = 0;
        ok = std::fwrite(&pad, 1, 1, m_file) == 1;
    }
    const std::uint32_t total = kWaveHeaderBytes + data + (data & 1);
    // The first failure stops the chain. The fsync comes before the rename, so the target's name
    // does not pass to contents that are not yet on disk.
    ok = ok && WriteAt(m_file, kRiffSizeOffset, total - 8) && WriteAt(m_file, kDataSizeOffset, data) &&
         WriteAt(m_file, kFactValueOffset, 0) && std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
    // fclose stands first so that it runs even when an earlier step has failed.
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    if (ok)
        ok = std::rename(m_tempPath.c_str(), m_targetPath.c_str()) == 0;
    if (!ok)
        ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    m_mode = 0;
    return ok ? S_OK : E_FAIL;
}

// Stricter than OpenForReading: a file with another chunk ahead of "fmt " gives -3 here but can
// still be opened there. The format is left untouched on -3.
int ProbeWaveHeader(const std::u16string& path, WaveFormat& format)
{
    std::FILE* file = std::fopen(orquil::text::Utf16ToUtf8(path).c_str(), "rb");
    if (!file)
        return -1;
    std::uint8_t head[20];
    const bool read = std::fread(head, 1, 20, file) == 20;
    int result = -1;
    if (read) {
        if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0 ||
            std::memcmp(head + 12, "fmt ", 4) != 0)
            result = -3;
        else
            result = std::fread(&format, 1, 16, file) == 16 ? 0 : -1;
    }
    std::fclose(file);
    return result;
}
