#pragma once
// The description of one metadata field: its tag, value type, display name, editor, uses and
// its binding to the catalogue's field definition and lookup list. The handler owns every field.

#include "metadata/MetadataCatalog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Metadata tag: the number 0 to 519 naming every field of an item.
using METADATA_TAG = std::int32_t;
inline constexpr int kMetadataTagCount = 520;

/// Value type codes shared with the catalogue's field definitions.
enum MetadataFieldType : std::int32_t {
    kFieldTypeInteger = 0,
    kFieldTypeID = 1,
    kFieldTypeDouble = 2,
    kFieldTypeBoolean = 3,
    kFieldTypeDateTime = 4,
    kFieldTypeString = 5,
    kFieldTypeMemo = 6,
    kFieldTypeBinaryMemo = 7,
    kFieldTypeSingleLookupList = 8,
    kFieldTypeMultiLookupList = 9,
    kFieldTypeRational = 10,
    kFieldTypeMultiStringList = 11,
};

/// Use flags of a field.
enum MetadataFieldUse : std::uint32_t {
    kFieldUseColumn = 1,
    kFieldUseFileProperties = 2,
    kFieldUseSearch = 4,
    kFieldUseTile1 = 8,
    kFieldUseTile2 = 16,
    kFieldUseTile3 = 32,
};

class MetadataField {
public:
    MetadataField(METADATA_TAG tag, std::uint32_t flags, std::int32_t displayOrder, std::int32_t editKind,
                  std::uint32_t readOnly, std::int32_t alignment, std::uint32_t nameId, std::uint32_t showWhenEmpty,
                  std::uint64_t assetInfoMask, std::int32_t nativeTag);
    MetadataField(const MetadataField&) = delete;
    MetadataField& operator=(const MetadataField&) = delete;

    METADATA_TAG GetTag() const { return m_tag; }
    std::int32_t GetType() const { return m_type; }
    void GetName(std::u16string& name) const { name = m_name; }
    const std::u16string& Name() const { return m_name; }
    std::uint32_t GetFlags() const { return m_flags; }
    std::int32_t GetDisplayOrder() const { return m_displayOrder; }
    bool IsReadOnly() const { return m_readOnly != 0; }
    std::int32_t GetMaxLength() const { return m_maxLength; }
    std::int32_t GetEditKind() const { return m_editKind; }
    std::int32_t GetAlignment() const { return m_alignment; }
    bool IsShownWhenEmpty() const { return m_showWhenEmpty != 0; }
    std::uint64_t GetAssetInfoMask() const { return m_assetInfoMask; }
    std::int32_t GetNativeTag() const { return m_nativeTag; }
    std::int64_t GetExtra() const { return m_fieldSetFieldId; }
    std::int64_t GetLookupListID() const { return m_lookupListId; }
    /// The item collection, in insertion order; null when the field has none.
    const std::vector<MetadataLookupItem>* GetLookupItems() const { return m_items.get(); }

    void SetType(std::int32_t type);
    void SetExtra(std::int64_t fieldSetFieldId) { m_fieldSetFieldId = fieldSetFieldId; }
    void SetLookupListID(std::int64_t id);
    /// Only for types 9 and 11 and an item with a non-zero item ID.
    bool AddLookupItem(const MetadataLookupItem& item);
    /// Fills the item collection (any list type); the collection must exist.
    void ReplaceLookupItems(std::vector<MetadataLookupItem> items);
    const MetadataLookupItem* FindLookupItemByKey(std::u16string_view text) const;
    const MetadataLookupItem* FindLookupItemByValue(std::u16string_view text) const;
    const MetadataLookupItem* FindLookupItemByID(std::int64_t id) const;
    bool HasSameTag(const MetadataField& other) const { return m_tag == other.m_tag; }

    static bool IsListType(std::int32_t type)
    {
        return type == kFieldTypeSingleLookupList || type == kFieldTypeMultiLookupList ||
               type == kFieldTypeMultiStringList;
    }

private:
    std::int32_t m_type = kFieldTypeString;
    METADATA_TAG m_tag;
    std::uint32_t m_flags;
    std::int32_t m_displayOrder;
    std::int64_t m_fieldSetFieldId = 0;
    std::uint32_t m_readOnly;
    std::int32_t m_maxLength = 0;
    std::int64_t m_lookupListId = 0;
    std::unique_ptr<std::vector<MetadataLookupItem>> m_items;
    std::int32_t m_editKind;
    std::int32_t m_alignment;
    std::u16string m_name;
    std::uint32_t m_showWhenEmpty;
    std::uint64_t m_assetInfoMask;
    std::int32_t m_nativeTag;
};
