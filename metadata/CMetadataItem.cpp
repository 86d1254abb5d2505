#include "metadata/CMetadataItem.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

std::int32_t CMetadataItem::Release()
{
    const std::int32_t left = --m_references;
    if (left == 0)
        Destroy();
    return left;
}

std::uint32_t ExifTypeSize(std::uint16_t type)
{
    // BYTE ASCII SHORT LONG RATIONAL SBYTE UNDEFINED SSHORT SLONG SRATIONAL FLOAT DOUBLE
    static constexpr std::uint8_t kSizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type <= 12 ? kSizes[type] : 0;
}

void FreeExifChain(ExifMetadataItem* chain)
{
    while (chain != nullptr) {
        ExifMetadataItem* next = chain->next;
        const std::uint64_t bytes = std::uint64_t{chain->count} * ExifTypeSize(chain->type);
        if (bytes > 4)
            std::free(chain->value.bytes);
        std::free(chain);
        chain = next;
    }
}

void FreeIptcChain(IptcMetadataItem* chain)
{
    while (chain != nullptr) {
        IptcMetadataItem* next = chain->next;
        if (chain->valueCount > 1) {
            auto** texts = static_cast<char**>(chain->values);
            for (std::int32_t i = 0; i < chain->valueCount; ++i)
                std::free(texts[i]);
            std::free(texts);
        } else if (chain->valueCount == 1) {
            std::free(chain->values);
        }
        std::free(chain);
        chain = next;
    }
}

CBlobMetadataItem::~CBlobMetadataItem()
{
    std::free(m_block);
}

bool CBlobMetadataItem::AllocateBlock(std::uint32_t count)
{
    std::free(m_block);
    m_block = static_cast<std::uint32_t*>(std::malloc(std::size_t{count} + 4));
    if (m_block == nullptr)
        return false;
    *m_block = count;
    return true;
}

CBlobMetadataItem* CBlobMetadataItem::Create(const GUID& kind, const void* bytes, std::uint32_t count)
{
    auto* item = new CBlobMetadataItem(kind);
    if (item->AllocateBlock(count) && count > 0 && bytes != nullptr)
        std::memcpy(item->GetData(), bytes, count);
    return item;
}

CFileMetadataItem* CFileMetadataItem::Create(const GUID& kind, const std::filesystem::path& path)
{
    auto* item = new CFileMetadataItem(kind);
    std::ifstream file(path, std::ios::binary);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // The block's count is 32-bit: a larger file is not carried.
    if (!file || error || size > 0xFFFFFFFBull)
        return item;
    if (!item->AllocateBlock(static_cast<std::uint32_t>(size)))
        return item;
    file.read(reinterpret_cast<char*>(item->GetData()), static_cast<std::streamsize>(size));
    *item->m_block = static_cast<std::uint32_t>(file.gcount());
    return item;
}

CStringMetadataItem* CStringMetadataItem::Create(const GUID& kind, const char* text)
{
    auto* item = new CStringMetadataItem(kind);
    const std::size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length < 0xFFFFFFFFu && item->AllocateBlock(static_cast<std::uint32_t>(length + 1))) {
        if (length > 0)
            std::memcpy(item->GetData(), text, length);
        item->GetData()[length] = 0;
    }
    return item;
}

CDWORDMetadataItem* CDWORDMetadataItem::Create(const GUID& kind, std::int32_t value)
{
    auto* item = new CDWORDMetadataItem(kind);
    if (item->AllocateBlock(4))
        std::memcpy(item->GetData(), &value, 4);
    return item;
}

std::int32_t CDWORDMetadataItem::GetDWORD()
{
    std::int32_t value = 0;
    if (GetSize() >= 4)
        std::memcpy(&value, GetData(), 4);
    return value;
}

CImageResolutionMetadata* CImageResolutionMetadata::Create(const GUID& kind, const ImageResolutionRecord& record)
{
    auto* item = new CImageResolutionMetadata(kind);
    if (item->AllocateBlock(sizeof record))
        std::memcpy(item->GetData(), &record, sizeof record);
    return item;
}
