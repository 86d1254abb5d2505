#include "filemodel/folders/DiscItems.h"

#include "filemodel/folders/DiscReaders.h"
#include "imageio/Image.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::discitems {

constexpr std::uint32_t kTiffCode = 0x46464954; // "TIFF"
constexpr int kRowsPerStep = 100;

std::mutex g_probeLock;
DiscImageProbe g_probe;
DiscImageTest g_nameTest;

std::optional<DiscImageInfo> ProbeWithDecoders(const std::u16string& path)
{
    Image image(path.c_str(), 0);
    const std::uint32_t format = image.GetFormatCode();
    if (format == 0 || format == 1)
        return std::nullopt;
    DiscImageInfo info;
    info.formatCode = format;
    info.width = image.GetNativeWidth();
    info.height = image.GetNativeHeight();
    info.bitsPerPixel = image.GetBitsPerPixel();
    info.pages = image.GetPageCount();
    info.infoFlags = image.GetInfoFlags();
    return info;
}

} // namespace orquil::discitems

using namespace orquil::discitems;

const std::u16string& PhotoItem::GetPath()
{
    if (!m_resolved && m_item != nullptr && m_reader != nullptr) {
        m_resolved = true;
        // A disc read here keeps absolute paths below the reader's own mount point.
        std::u16string recorded = m_header != nullptr ? m_header->RootPath() : std::u16string();
        if (recorded.empty())
            recorded = m_reader->GetRootPath();
        std::u16string stored = m_item->texts[0];
        std::replace(stored.begin(), stored.end(), u'\\', u'/');
        // A stored path that climbs out of the disc names no file of it.
        if (stored == u".." || stored.rfind(u"../", 0) == 0 || stored.find(u"/../") != std::u16string::npos ||
            (stored.size() >= 3 && stored.compare(stored.size() - 3, 3, u"/..") == 0))
            return m_path;
        m_path = ResolveDiscItemPath(m_reader->GetRootPath(), stored, recorded);
    }
    return m_path;
}

std::unique_ptr<PhotoItem> CreateDiscItem(CDiscIndex& index, std::size_t item, DiscReader* reader)
{
    if (item >= index.Items().size())
        return nullptr;
    PictItem* pict = &index.MutableItems()[item];
    const DiscIndexHeader* header = &index.Header();
    switch (header->DiscKind()) {
    case kDiscPhotoCD:
        return std::make_unique<PhotoCDItem>(pict, reader, header);
    case kDiscPictureCD:
        return std::make_unique<PictureCDItem>(pict, reader, header);
    case kDiscGeneric:
        return std::make_unique<GenericCDItem>(pict, reader, header);
    default:
        return nullptr;
    }
}

PhotoImageSource::PhotoImageSource(PhotoItem* item, void* unused, std::uint64_t offset, std::uint64_t length)
    : m_item(item), m_unused(unused), m_offset(offset), m_length(length)
{
}

bool PhotoImageSource::Open()
{
    Close();
    if (m_item == nullptr)
        return false;
    const std::string path = orquil::text::Utf16ToUtf8(m_item->GetPath());
    m_file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_file < 0)
        return false;
    struct stat info {};
    if (::fstat(m_file, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) < m_offset) {
        Close();
        return false;
    }
    const std::uint64_t rest = static_cast<std::uint64_t>(info.st_size) - m_offset;
    const std::uint64_t size = m_length != 0 ? std::min(m_length, rest) : rest;
    if (size == 0) {
        Close();
        return false;
    }
    // Mappings start on a page; the view begins at the offset within it.
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = m_offset - m_offset % page;
    m_mappingSize = static_cast<std::size_t>(size + (m_offset - start));
    void* view = ::mmap(nullptr, m_mappingSize, PROT_READ, MAP_PRIVATE, m_file, static_cast<off_t>(start));
    if (view == MAP_FAILED) {
        m_mappingSize = 0;
        Close();
        return false;
    }
    m_mapping = view;
    m_data = static_cast<const std::uint8_t*>(view) + (m_offset - start);
    m_totalSize = m_availableSize = size;
    return true;
}

void PhotoImageSource::Close()
{
    if (m_mapping != nullptr)
        ::munmap(m_mapping, m_mappingSize);
    m_mapping = nullptr;
    m_mappingSize = 0;
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_data = nullptr;
    m_totalSize = m_availableSize = 0;
}

const char16_t* PhotoImageSource::GetName(BOOL* notAFile)
{
    if (notAFile != nullptr)
        *notAFile = 0;
    return m_item != nullptr ? m_item->GetPath().c_str() : nullptr;
}

StreamImageSource::StreamImageSource(ReadFunction read, std::uint64_t size) : m_read(std::move(read)), m_size(size) {}

bool StreamImageSource::Open()
{
    if (m_size == 0 || !m_read)
        return false;
    if (m_buffer.empty()) {
        try {
            m_buffer.resize(static_cast<std::size_t>(m_size));
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
    }
    m_data = m_buffer.data();
    m_totalSize = m_size;
    return true;
}

bool StreamImageSource::EnsureAvailable(std::uint64_t count)
{
    count = std::min(count, m_totalSize);
    while (m_availableSize < count) {
        const std::size_t got = m_read(m_buffer.data() + m_availableSize, static_cast<std::size_t>(count - m_availableSize));
        if (got == 0)
            break;
        m_availableSize += std::min<std::uint64_t>(got, count - m_availableSize);
    }
    return m_availableSize >= count;
}

std::optional<DiscImageInfo> ProbeDiscImage(const std::u16string& path)
{
    DiscImageProbe probe;
    {
        std::lock_guard<std::mutex> lock(g_probeLock);
        probe = g_probe;
    }
    return probe ? probe(path) : ProbeWithDecoders(path);
}

void SetDiscImageProbe(DiscImageProbe probe)
{
    std::lock_guard<std::mutex> lock(g_probeLock);
    g_probe = std::move(probe);
}

bool IsDiscImageFileName(const std::u16string& name)
{
    DiscImageTest test;
    {
        std::lock_guard<std::mutex> lock(g_probeLock);
        test = g_nameTest;
    }
    return test ? test(name) : IsDiscImageName(name);
}

void SetDiscImageNameTest(DiscImageTest test)
{
    std::lock_guard<std::mutex> lock(g_probeLock);
    g_nameTest = std::move(test);
}

std::unique_ptr<Image> DecodeDiscItemImage(PhotoItem& item, SIZE size, const std::u16string& developSettings)
{
    auto image = std::make_unique<Image>(new PhotoImageSource(&item), true);
    if (!developSettings.empty())
        image->SetDevelopSettings(developSettings.c_str(), static_cast<std::int32_t>(developSettings.size()));
    ImageDecodeRequest request;
    request.width = size.cx;
    request.height = size.cy;
    request.bitsPerPixel = 24;
    if (image->GetFormatCode() == kTiffCode) {
        if (!image->DecodeStart(request))
            return nullptr;
        const int height = std::max(image->GetNativeHeight(), 0);
        const int steps = (height + kRowsPerStep - 1) / kRowsPerStep;
        for (int i = 0; i < steps; ++i)
            image->DecodeStep(kRowsPerStep);
        return image->DecodeStop(false) > 0 ? std::move(image) : nullptr;
    }
    if (!image->Decode(request))
        return nullptr;
    return image;
}
