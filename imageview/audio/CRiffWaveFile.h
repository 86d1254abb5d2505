#pragma once
// The annotation's RIFF WAVE files: reading any chunk order, writing the program's own layout
// ("fmt " of 16 bytes, "fact", "data" at 48, samples at 56, a pad byte after odd data). A file
// being written is a temporary beside the target until Close puts it in place.

#include "platform/sound/WaveFormat.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

class CRiffWaveFile {
public:
    CRiffWaveFile() = default;
    ~CRiffWaveFile();
    CRiffWaveFile(const CRiffWaveFile&) = delete;
    CRiffWaveFile& operator=(const CRiffWaveFile&) = delete;

    /// Opens, reads the header and finds the data; E_FAIL for a file that is no readable WAVE.
    HRESULT OpenForReading(const std::u16string& path);
    /// Starts a file at the path (replaced only when Close succeeds) with the header of the format.
    HRESULT OpenForWriting(const std::u16string& path, const orquil::sound::WaveFormat& format);
    /// Reading: back to the first sample.
    HRESULT Rewind();
    /// Copies up to size bytes of what is left of the data.
    HRESULT Read(std::uint8_t* destination, std::uint32_t size, std::uint32_t* read);
    HRESULT Write(std::uint32_t size, const std::uint8_t* source, std::uint32_t* written);
    /// Writing: completes the sizes and the pad byte and puts the file in place. Reading: closes.
    HRESULT Close();
    /// Writing: drops the file being written, leaving what the path held before.
    void Discard();

    const orquil::sound::WaveFormat* GetFormat() const { return m_hasFormat ? &m_format : nullptr; }
    /// The extra bytes after a compressed format's 16 (none for PCM).
    const std::vector<std::uint8_t>& GetFormatExtra() const { return m_extra; }
    /// The sample bytes a reader finds (what the file really holds of the data chunk).
    std::uint32_t GetDataSize() const { return m_dataSize; }

private:
    std::FILE* m_file = nullptr;
    int m_mode = 0; // 1 reading, 2 writing
    orquil::sound::WaveFormat m_format;
    bool m_hasFormat = false;
    std::vector<std::uint8_t> m_extra;
    std::uint64_t m_dataOffset = 0;
    std::uint32_t m_dataSize = 0;
    std::uint32_t m_position = 0;
    std::uint64_t m_written = 0;
    bool m_writeFailed = false;
    std::string m_targetPath;
    std::string m_tempPath;
};

/// Reads the first 20 bytes and the 16 format bytes after them: 0, -1 (cannot open or read) or
/// -3 (no "RIFF", "WAVE", "fmt " at 0, 8 and 12).
int ProbeWaveHeader(const std::u16string& path, orquil::sound::WaveFormat& format);
