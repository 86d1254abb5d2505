#pragma once
// An image of a disc index as a reader sees it, and the byte sources behind its image documents:
// a disc file mapped read-only, and a stream read front to back into a buffer.

#include "filemodel/folders/DiscFolderSelection.h"
#include "filemodel/folders/DiscIndex.h"
#include "imageio/ImageSource.h"
#include "imaging/CDIBPtr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DiscReader;
class Image;

/// One item of an index, bound to the reader of the disc that holds it.
class PhotoItem {
public:
    PhotoItem(PictItem* item, DiscReader* reader, const DiscIndexHeader* header)
        : m_item(item), m_reader(reader), m_header(header)
    {
    }
    virtual ~PhotoItem() = default;
    PhotoItem(const PhotoItem&) = delete;
    PhotoItem& operator=(const PhotoItem&) = delete;

    /// Where the item's file is now: always below the root of the reader that holds this disc.
    const std::u16string& GetPath();
    PictItem* Item() const { return m_item; }
    DiscReader* Reader() const { return m_reader; }
    CDIBPtr& Thumbnail() { return m_thumbnail; }

private:
    PictItem* m_item;
    DiscReader* m_reader;
    const DiscIndexHeader* m_header;
    CDIBPtr m_thumbnail;
    std::int32_t m_unused = -1;
    std::u16string m_path;
    bool m_resolved = false;
};

class PhotoCDItem final : public PhotoItem {
public:
    using PhotoItem::PhotoItem;
};
class PictureCDItem final : public PhotoItem {
public:
    using PhotoItem::PhotoItem;
};
class GenericCDItem final : public PhotoItem {
public:
    using PhotoItem::PhotoItem;
};

/// The reader-side object of an item of the index, by the header's disc kind; null for another
/// kind or an index out of range.
std::unique_ptr<PhotoItem> CreateDiscItem(CDiscIndex& index, std::size_t item, DiscReader* reader);

/// An item's file mapped read-only, from an offset to its end (or for a length).
class PhotoImageSource final : public ImageSource {
public:
    explicit PhotoImageSource(PhotoItem* item, void* unused = nullptr, std::uint64_t offset = 0,
                              std::uint64_t length = 0);
    ~PhotoImageSource() override { Close(); }

    bool Open() override;
    void Close() override;
    /// The item's file.
    const char16_t* GetName(BOOL* notAFile = nullptr) override;

private:
    PhotoItem* m_item;
    void* m_unused;
    int m_file = -1;
    void* m_mapping = nullptr;
    std::size_t m_mappingSize = 0;
    std::uint64_t m_offset;
    std::uint64_t m_length;
};

/// Bytes of a stream, read front to back once into a buffer of the stream's size as the decoder
/// asks for them; nothing is read twice.
class StreamImageSource final : public ImageSource {
public:
    /// read fills up to count bytes and gives how many it read (0 at the end or on failure).
    using ReadFunction = std::function<std::size_t(std::uint8_t* into, std::size_t count)>;
    StreamImageSource(ReadFunction read, std::uint64_t size);

    bool Open() override;
    bool EnsureAvailable(std::uint64_t count) override;

private:
    ReadFunction m_read;
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_size;
};

/// What the catalogue keeps of an image file.
struct DiscImageInfo {
    std::uint32_t formatCode = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0;
    std::int32_t pages = 0;
    std::uint32_t infoFlags = 0;
};
/// Opens a file as an image; none when no decoder reads it (format code 0 or 1).
using DiscImageProbe = std::function<std::optional<DiscImageInfo>(const std::u16string& path)>;
std::optional<DiscImageInfo> ProbeDiscImage(const std::u16string& path);
/// Replaces how files are opened as images (tests); an empty probe restores the decoders.
void SetDiscImageProbe(DiscImageProbe probe);
/// Whether a file's name is that of an image: the decoders' extensions, or what a test set.
bool IsDiscImageFileName(const std::u16string& name);
void SetDiscImageNameTest(DiscImageTest test);

/// Decodes an item's image at the size asked for (24 bits, scale 1.0), through a mapped source;
/// a TIFF file step by step, 100 rows a step. Null when it cannot be decoded.
std::unique_ptr<Image> DecodeDiscItemImage(PhotoItem& item, SIZE size, const std::u16string& developSettings);
