#pragma once
// The catalogue's typed field values of one asset, keyed by catalogue field identifier and kept
// in insertion order: the entries' copy of the catalogue's value map, under names of its own so the
// two never meet in one program. The record owns its map; a copy of the record copies the map.

#include "metadata/FormatExifValue.h"
#include "metadata/MetadataCatalog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

/// One field value: identifier, type code (that of MetadataField), typed content, status (1:
/// holds a valid value) and changed flag.
struct AssetFieldValue {
    using Content = std::variant<std::monostate, std::int64_t, double, std::u16string, std::vector<std::uint8_t>,
                                 MetadataLookupItem, std::vector<std::int64_t>, Rational>;

    std::int64_t fieldId = 0;
    std::int32_t type = 0;
    std::uint16_t status = 0;
    bool changed = false;
    Content content;
};

class AssetFieldValueMap {
public:
    AssetFieldValue* Find(std::int64_t fieldId);
    AssetFieldValue& Add(std::int64_t fieldId, std::int32_t type);
    const std::vector<AssetFieldValue>& Values() const { return m_values; }
    /// Every value is written at the next store.
    void MarkAllChanged()
    {
        for (auto& value : m_values)
            value.changed = true;
    }

private:
    std::vector<AssetFieldValue> m_values;
};

/// A deep-copying holder, so that record copies never share a map.
class FieldValueMapHolder {
public:
    FieldValueMapHolder() = default;
    FieldValueMapHolder(const FieldValueMapHolder& other)
        : m_map(other.m_map ? std::make_unique<AssetFieldValueMap>(*other.m_map) : nullptr)
    {
    }
    FieldValueMapHolder& operator=(const FieldValueMapHolder& other)
    {
        if (this != &other)
            m_map = other.m_map ? std::make_unique<AssetFieldValueMap>(*other.m_map) : nullptr;
        return *this;
    }
    FieldValueMapHolder(FieldValueMapHolder&&) noexcept = default;
    FieldValueMapHolder& operator=(FieldValueMapHolder&&) noexcept = default;

    AssetFieldValueMap* Get() const { return m_map.get(); }
    AssetFieldValueMap& Ensure()
    {
        if (!m_map)
            m_map = std::make_unique<AssetFieldValueMap>();
        return *m_map;
    }
    void Reset() { m_map.reset(); }

private:
    std::unique_ptr<AssetFieldValueMap> m_map;
};
