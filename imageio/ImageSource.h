#pragma once
// The byte provider behind an image document. Decoder plug-ins never open files themselves: the
// document opens its source, hands the plug-in the bytes, their size and ImageSourceEnsureAvailable
// with the source as context, and closes the source with the plug-in handle.

#include "platform/base/WinTypes.h"

#include <cstdint>

class ImageSource {
public:
    ImageSource() = default;
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;
    virtual ~ImageSource() = default;

    /// True when the data pointer and the sizes are valid.
    virtual bool Open() { return true; }
    /// True for little-endian ("II") data, false for big-endian ("MM") data.
    virtual bool IsLittleEndian() { return true; }
    /// True when at least count bytes are readable from the start of the data. A source that
    /// fills progressively reads more before it answers.
    virtual bool EnsureAvailable(std::uint64_t count);
    /// Releases what Open acquired.
    virtual void Close() {}
    /// Whether the open source can tell that its bytes are still those of the file as it now is;
    /// only such a source is kept open between two uses of a document.
    virtual bool CanTellUnchanged() const { return false; }
    /// For an open source that can tell: true while the bytes it opened are still what it names.
    virtual bool IsUnchanged() { return false; }
    /// The source's name or null; notAFile (when given) receives 1 for a display name and 0 for
    /// the path of a file on disk.
    virtual const char16_t* GetName(BOOL* notAFile = nullptr)
    {
        (void)notAFile;
        return nullptr;
    }
    virtual void SetName(const char16_t* name) { (void)name; }

    /// Read-only bytes of the image; null until the source is open.
    const std::uint8_t* GetData() const { return m_data; }
    std::uint64_t GetTotalSize() const { return m_totalSize; }
    std::uint64_t GetAvailableSize() const { return m_availableSize; }

protected:
    const std::uint8_t* m_data = nullptr;
    // 64-bit so a file over 4 GiB is never read short.
    std::uint64_t m_totalSize = 0;
    std::uint64_t m_availableSize = 0; // never more than the total size
};

/// The availability call-back handed to decoder plug-ins with the source as context: asks the
/// source for count bytes, stores the available size through available when it is given (the
/// plug-in record holds a signed 32-bit size, so larger sizes read as INT32_MAX) and answers
/// nonzero when the bytes are there.
std::int32_t ImageSourceEnsureAvailable(void* context, std::uint32_t count, std::int32_t* available);
