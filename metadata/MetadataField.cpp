/*
 * Takes most of a field's description at construction and its value type and lookup list
 * afterwards. SetType must run before SetLookupListID, because the type decides whether an item
 * collection is created at all; adding, replacing and finding items work only once that collection
 * exists. The finders return pointers into it, which stop being valid when the items are replaced
 * or the vector grows.
 */
#include "metadata/MetadataField.h"

#include "platform/lang/LanguageBundle.h"

#include "platform/base/Text.h"

MetadataField::MetadataField(METADATA_TAG tag, std::uint32_t flags, std::int32_t displayOrder, std::int32_t editKind,
                             std::uint32_t readOnly, std::int32_t alignment, std::uint32_t nameId,
                             std::uint32_t showWhenEmpty, std::uint64_t assetInfoMask, std::int32_t nativeTag)
    : m_tag(tag), m_flags(flags), m_displayOrder(displayOrder), m_readOnly(readOnly), m_editKind(editKind),
      m_alignment(alignment), m_showWhenEmpty(showWhenEmpty), m_assetInfoMask(assetInfoMask), m_nativeTag(nativeTag)
{
    // A name ID of 0 loads nothing and leaves the name empty.
    if (nameId != 0)
        m_name = orquil::lang::LoadString(nameId);
}

void MetadataField::SetType(std::int32_t type)
{
    m_type = type;
    // Overrides the edit kind given to the constructor, and a later change of type does not
    // restore it.
    if (type == kFieldTypeDateTime)
        m_editKind = 1;
    if (type == kFieldTypeString || type == kFieldTypeMemo)
        m_maxLength = 80;
}

void MetadataField::SetLookupListID(std::int64_t id)
{
    m_lookupListId = id;
    // Each call on a list type starts with an empty collection, dropping the earlier items; on
    // other types only the ID is kept.
    if (IsListType(m_type))
        m_items = std::make_unique<std::vector<MetadataLookupItem>>();
}

bool MetadataField::AddLookupItem(const MetadataLookupItem& item)
{
    // Type 8 is a list type too but is refused here; ReplaceLookupItems can fill it.
    if (m_type != kFieldTypeMultiLookupList && m_type != kFieldTypeMultiStringList)
        return false;
    if (item.itemId == 0 || !m_items)
        return false;
    // Keyed by item ID: a second item with the same ID replaces the first in its place.
    for (auto& existing : *m_items) {
        if (existing.itemId == item.itemId) {
            existing = item;
            return true;
        }
    }
    m_items->push_back(item);
    return true;
}

void MetadataField::ReplaceLookupItems(std::vector<MetadataLookupItem> items)
{
    // Without a collection the items are dropped silently; IDs and duplicates are not checked as
    // in AddLookupItem.
    if (m_items)
        *m_items = std::move(items);
}

const MetadataLookupItem* MetadataField::FindLookupItemByKey(std::u16string_view text) const
{
    if (!IsListType(m_type) || !m_items)
        return nullptr;
    // Keys are UTF-8, so non-Latin keys stay distinct instead of collapsing to "?".
    const std::string key = orquil::text::Utf16ToUtf8(text);
    for (const auto& item : *m_items)
        if (item.key == key)
            return &item;
    return nullptr;
}

const MetadataLookupItem* MetadataField::FindLookupItemByValue(std::u16string_view text) const
{
    if (!IsListType(m_type) || !m_items)
        return nullptr;
    for (const auto& item : *m_items)
        if (item.value == text)
            return &item;
    return nullptr;
}

const MetadataLookupItem* MetadataField::FindLookupItemByID(std::int64_t id) const
{
    if (!IsListType(m_type) || !m_items)
        return nullptr;
    for (const auto& item : *m_items)
        if (item.itemId == id)
            return &item;
    return nullptr;
}
