#include "metadata/CMetadataList.h"

MD_MetadataItem* CMetadataList::GetItem(std::int32_t index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    MD_MetadataItem* item = m_items[static_cast<std::size_t>(index)];
    item->AddRef();
    return item;
}

std::int32_t CMetadataList::AddItem(MD_MetadataItem* item)
{
    if (item == nullptr)
        return -1;
    item->AddRef();
    RemoveKind(item->GetKind());
    m_items.push_back(item);
    return GetCount() - 1;
}

void CMetadataList::RemoveKind(const GUID& kind)
{
    for (std::int32_t index = GetCount() - 1; index >= 0; --index) {
        if (m_items[static_cast<std::size_t>(index)]->GetKind() == kind)
            RemoveAt(index);
    }
}

void CMetadataList::RemoveAt(std::int32_t index)
{
    if (index < 0 || index >= GetCount())
        return;
    MD_MetadataItem* item = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);
    item->Release();
}

std::int32_t CMetadataList::Release()
{
    const std::int32_t left = --m_references;
    if (left == 0) {
        for (MD_MetadataItem* item : m_items)
            item->Release();
        m_items.clear();
        Destroy();
    }
    return left;
}

namespace {

/// The value of the first item of the kind; the item's reference is given back at once.
void* ValueOfKind(MD_MetadataList* list, const GUID& kind)
{
    MD_MetadataItem* item = FindMetadataItemByKind(list, kind);
    if (item == nullptr)
        return nullptr;
    void* value = item->GetValue();
    item->Release();
    return value;
}

const std::uint8_t* BlockBytes(MD_MetadataList* list, const GUID& kind, std::uint32_t* size)
{
    auto* block = static_cast<const std::uint32_t*>(ValueOfKind(list, kind));
    if (block == nullptr)
        return nullptr;
    if (size != nullptr)
        *size = *block;
    return reinterpret_cast<const std::uint8_t*>(block + 1);
}

} // namespace

MD_MetadataItem* FindMetadataItemByKind(MD_MetadataList* list, const GUID& kind)
{
    if (list == nullptr)
        return nullptr;
    const std::int32_t count = list->GetCount();
    for (std::int32_t index = 0; index < count; ++index) {
        MD_MetadataItem* item = list->GetItem(index);
        if (item == nullptr)
            continue;
        if (item->GetKind() == kind)
            return item;
        item->Release();
    }
    return nullptr;
}

int HasMetadataKind(MD_MetadataList* list, const GUID& kind)
{
    MD_MetadataItem* item = FindMetadataItemByKind(list, kind);
    if (item == nullptr)
        return 0;
    item->Release();
    return 1;
}

ExifMetadataItem* GetExifChain(MD_MetadataList* list)
{
    return static_cast<ExifMetadataItem*>(ValueOfKind(list, MetadataKind::Exif));
}

IptcMetadataItem* GetIptcChain(MD_MetadataList* list)
{
    return static_cast<IptcMetadataItem*>(ValueOfKind(list, MetadataKind::Iptc));
}

ZelMetadataItem* GetZelChain(MD_MetadataList* list)
{
    return static_cast<ZelMetadataItem*>(ValueOfKind(list, MetadataKind::ProgramFields));
}

MediaMetadataItem* GetMediaChain(MD_MetadataList* list)
{
    return static_cast<MediaMetadataItem*>(ValueOfKind(list, MetadataKind::Media));
}

std::int32_t GetFlagValue(MD_MetadataList* list)
{
    if (list == nullptr)
        return 0;
    std::uint32_t size = 0;
    const std::uint8_t* bytes = BlockBytes(list, MetadataKind::Flag32, &size);
    if (bytes == nullptr || size < 4)
        return -1;
    std::int32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = static_cast<std::int32_t>((static_cast<std::uint32_t>(value) << 8) | bytes[i]);
    return value;
}

const std::uint8_t* GetColourProfileBytes(MD_MetadataList* list, std::uint32_t* size)
{
    return BlockBytes(list, MetadataKind::ColourProfile, size);
}

const std::uint8_t* GetAudioAnnotationBytes(MD_MetadataList* list, std::uint32_t* size)
{
    return BlockBytes(list, MetadataKind::AudioAnnotation, size);
}

const std::uint8_t* GetPageTextBytes(MD_MetadataList* list, std::uint32_t* size)
{
    return BlockBytes(list, MetadataKind::PageText, size);
}

const std::uint8_t* GetXmpPacketBytes(MD_MetadataList* list, std::uint32_t* size)
{
    return BlockBytes(list, MetadataKind::XmpPacket, size);
}

const std::uint8_t* GetSecondPageTextBytes(MD_MetadataList* list, std::uint32_t* size)
{
    return BlockBytes(list, MetadataKind::SecondPageText, size);
}

const ImageResolutionRecord* GetResolutionRecord(MD_MetadataList* list, std::uint32_t* size)
{
    std::uint32_t count = 0;
    const std::uint8_t* bytes = BlockBytes(list, MetadataKind::ImageResolution, &count);
    if (bytes == nullptr || count < sizeof(ImageResolutionRecord))
        return nullptr;
    if (size != nullptr)
        *size = count;
    return reinterpret_cast<const ImageResolutionRecord*>(bytes);
}

void AddMissingKinds(MD_MetadataList* target, MD_MetadataList* source)
{
    if (target == nullptr || source == nullptr)
        return;
    const std::int32_t count = source->GetCount();
    for (std::int32_t index = 0; index < count; ++index) {
        MD_MetadataItem* item = source->GetItem(index);
        if (item == nullptr)
            continue;
        if (!HasMetadataKind(target, item->GetKind()))
            target->AddItem(item);
        item->Release();
    }
}
