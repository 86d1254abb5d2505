#pragma once
// The metadata list handed to decoder plug-ins (which add their items) and to encoders (which
// read them). It holds at most one item of each kind: the newest wins.

#include "metadata/CMetadataItem.h"
#include "platform/qxm/MD_MetadataList.h"

#include <cstdint>
#include <vector>

class CMetadataList final : public MD_MetadataList {
public:
    static CMetadataList* Create() { return new CMetadataList(); }

    std::int32_t GetCount() override { return static_cast<std::int32_t>(m_items.size()); }
    MD_MetadataItem* GetItem(std::int32_t index) override;
    std::int32_t AddItem(MD_MetadataItem* item) override;
    void RemoveKind(const GUID& kind) override;
    void RemoveAt(std::int32_t index) override;
    std::int32_t Release() override;
    std::int32_t AddRef() override { return ++m_references; }
    void Destroy() override { delete this; }

private:
    CMetadataList() = default;
    ~CMetadataList() = default;

    std::vector<MD_MetadataItem*> m_items;
    std::int32_t m_references = 1;
};

// Look-ups over a list. A returned value pointer stays valid only while the list holds the item.
ExifMetadataItem* GetExifChain(MD_MetadataList* list);
IptcMetadataItem* GetIptcChain(MD_MetadataList* list);
ZelMetadataItem* GetZelChain(MD_MetadataList* list);
MediaMetadataItem* GetMediaChain(MD_MetadataList* list);
/// 0 for a null list; -1 for an empty list or one without the flag kind.
std::int32_t GetFlagValue(MD_MetadataList* list);
const std::uint8_t* GetColourProfileBytes(MD_MetadataList* list, std::uint32_t* size = nullptr);
const std::uint8_t* GetAudioAnnotationBytes(MD_MetadataList* list, std::uint32_t* size = nullptr);
const std::uint8_t* GetPageTextBytes(MD_MetadataList* list, std::uint32_t* size = nullptr);
const std::uint8_t* GetXmpPacketBytes(MD_MetadataList* list, std::uint32_t* size = nullptr);
const std::uint8_t* GetSecondPageTextBytes(MD_MetadataList* list, std::uint32_t* size = nullptr);
/// Only when the block holds a whole record (12 bytes or more).
const ImageResolutionRecord* GetResolutionRecord(MD_MetadataList* list, std::uint32_t* size = nullptr);
int HasMetadataKind(MD_MetadataList* list, const GUID& kind);
/// The first item of the kind with a reference for the caller, or null.
MD_MetadataItem* FindMetadataItemByKind(MD_MetadataList* list, const GUID& kind);
/// Adds to target (by reference) every item of source whose kind target does not hold yet.
void AddMissingKinds(MD_MetadataList* target, MD_MetadataList* source);
