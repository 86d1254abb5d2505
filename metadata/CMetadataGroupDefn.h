#pragma once
// Classes of continuous values (file size, focal length, ISO speed, exposure time, aperture),
// each a name and a range, built once into a process-wide store by tag. Within a tag the classes
// cover every value: each runs up to the next one's bound and the end classes are open-ended.

#include "metadata/MetadataField.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum GroupDefnValueKind : std::int32_t { kGroupValueInteger = 3, kGroupValueDouble = 4, kGroupValueRational = 7 };

enum GroupDefnRangeKind : std::int32_t {
    kGroupRangeBetween = 1, ///< lower <= v <= upper
    kGroupRangeAtLeast = 2, ///< v >= bound
    kGroupRangeAtMost = 3,  ///< v <= bound
    kGroupRangeUpTo = 4,    ///< lower <= v < upper
    kGroupRangeBelow = 5,   ///< v < bound
};

class CMetadataGroupDefn {
public:
    /// Integer range (both ends included).
    CMetadataGroupDefn(std::uint32_t nameId, std::int32_t lower, std::int32_t upper);
    /// Integer bound with range kind 2 or 3.
    CMetadataGroupDefn(std::uint32_t nameId, std::int32_t bound, GroupDefnRangeKind rangeKind);
    /// Double or rational range, kind 1 or 4.
    CMetadataGroupDefn(std::uint32_t nameId, GroupDefnValueKind valueKind, double lower, double upper,
                       GroupDefnRangeKind rangeKind = kGroupRangeBetween);
    /// Double or rational bound, kind 2, 3 or 5.
    CMetadataGroupDefn(std::uint32_t nameId, GroupDefnValueKind valueKind, double bound, GroupDefnRangeKind rangeKind);

    std::int32_t GetValueKind() const { return m_valueKind; }
    std::u16string GetName() const { return m_name; }
    std::int32_t GetIntegerLower() const { return m_integerLower; }
    std::int32_t GetIntegerUpper() const { return m_integerUpper; }
    std::int32_t GetIntegerBound() const { return m_integerBound; }
    double GetDoubleLower() const { return m_doubleLower; }
    double GetDoubleUpper() const { return m_doubleUpper; }
    double GetDoubleBound() const { return m_doubleBound; }
    std::int32_t GetRangeKind() const { return m_rangeKind; }

    bool ContainsInteger(std::int64_t value) const;
    bool ContainsDouble(double value) const;

private:
    std::int32_t m_valueKind;
    std::u16string m_name;
    std::int32_t m_integerLower = 0;
    std::int32_t m_integerUpper = 0;
    std::int32_t m_integerBound = 0;
    double m_doubleLower = 0;
    double m_doubleUpper = 0;
    double m_doubleBound = 0;
    std::int32_t m_rangeKind;
};

using MetadataGroupDefnList = std::vector<std::unique_ptr<CMetadataGroupDefn>>;

class CMetadataGroupDefnStore {
public:
    /// Start-up and exit of the application.
    static void InitLock();
    static void DeleteLock();
    /// The store, built on first use; null before InitLock or after DeleteLock.
    static CMetadataGroupDefnStore* Get();
    /// Destroys the store; the next Get builds a new one.
    static void Release();

    const MetadataGroupDefnList* FindDefinitions(METADATA_TAG tag) const;

private:
    CMetadataGroupDefnStore();
    std::map<METADATA_TAG, MetadataGroupDefnList> m_lists;
};
