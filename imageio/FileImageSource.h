#pragma once
// A file, or a window of a file, mapped read-only: decoders work on the mapped view directly, so
// opening a large file copies nothing.

#include "imageio/ImageSource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FileImageSource : public ImageSource {
public:
    /// A length of 0 means to the end of the file. A null path is taken as an empty one.
    explicit FileImageSource(const char16_t* path, std::uint64_t offset = 0, std::uint64_t length = 0);
    ~FileImageSource() override;

    bool Open() override;
    bool IsLittleEndian() override { return m_littleEndian != 0; }
    void Close() override;
    const char16_t* GetName(BOOL* notAFile = nullptr) override;
    void SetName(const char16_t* name) override;

    /// The view shrinks in steps of this size when the address space cannot hold the file.
    static constexpr std::uint64_t kViewStep = 64ull * 1024 * 1024;

private:
    bool MapView(std::uint64_t length);
    /// A small file is read into memory instead: cheaper than a mapping, and readers on other
    /// threads do not queue on the process's mapping lock.
    bool ReadView(std::uint64_t length);
    static constexpr std::uint64_t kReadLimit = 256 * 1024;
    void FollowShortcut();

    std::u16string m_path;
    int m_file = -1;
    void* m_mapping = nullptr; // page-aligned start of the mapped view
    std::size_t m_mappingLength = 0;
    std::uint64_t m_viewLength = 0; // bytes of the view from the offset on
    std::uint64_t m_offset = 0;
    std::uint64_t m_requestedLength = 0;
    std::int32_t m_littleEndian = 1;
    std::vector<std::uint8_t> m_buffer; // the bytes of a view read rather than mapped
};
