#pragma once
// Typed values of an asset's extended fields, keyed by field-set field identifier.
// Data types: 0 integer, 1 ID, 2 double, 3 Boolean, 4 date-time, 5 string, 6 memo, 7 binary memo,
// 8 single lookup, 9 multi lookup, 10 rational, 11 multi string list.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum DBFieldDataType : int {
    kFieldInteger = 0,
    kFieldID = 1,
    kFieldDouble = 2,
    kFieldBoolean = 3,
    kFieldDateTime = 4,
    kFieldString = 5,
    kFieldMemo = 6,
    kFieldBinaryMemo = 7,
    kFieldSingleLookup = 8,
    kFieldMultiLookup = 9,
    kFieldRational = 10,
    kFieldMultiStringList = 11,
};

/// Loaded flag values.
inline constexpr std::uint16_t kFieldValueLoaded = 1; ///< in step with the catalogue
inline constexpr std::uint16_t kFieldValueNoRow = 2;  ///< the asset has no sub-table row

class CDBFieldValueBase {
public:
    CDBFieldValueBase(int dataType, std::int64_t fieldId) : m_dataType(dataType), m_fieldId(fieldId) {}
    virtual ~CDBFieldValueBase() = default;
    virtual std::unique_ptr<CDBFieldValueBase> Clone() const = 0;

    /// A new empty value of the data type; null for an unknown type, and for a memo (6, 7) unless memoAllowed.
    static std::unique_ptr<CDBFieldValueBase> Create(int dataType, std::int64_t fieldId, bool memoAllowed = true);

    int GetDataType() const { return m_dataType; }
    std::int64_t GetFieldID() const { return m_fieldId; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    /// Marks the value changed; every setter calls it.
    void update() { m_modified = true; }
    std::uint16_t GetLoaded() const { return m_loaded; }
    void SetLoaded(std::uint16_t loaded) { m_loaded = loaded; }

private:
    int m_dataType;
    std::int64_t m_fieldId;
    bool m_modified = false;
    std::uint16_t m_loaded = 0;
};

/// One value of type T with its data type fixed by the subclass.
template <class Derived, int Type, class T> class CDBFieldValueOf : public CDBFieldValueBase {
public:
    explicit CDBFieldValueOf(std::int64_t fieldId) : CDBFieldValueBase(Type, fieldId) {}
    std::unique_ptr<CDBFieldValueBase> Clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    const T& GetValue() const { return m_value; }
    void SetValue(T value)
    {
        m_value = std::move(value);
        update();
    }

private:
    T m_value{};
};

class CDBFieldValueInteger : public CDBFieldValueOf<CDBFieldValueInteger, kFieldInteger, std::int32_t> {
    using CDBFieldValueOf::CDBFieldValueOf;
};
class CDBFieldValueID : public CDBFieldValueOf<CDBFieldValueID, kFieldID, std::int64_t> {
    using CDBFieldValueOf::CDBFieldValueOf;
};
class CDBFieldValueDouble : public CDBFieldValueOf<CDBFieldValueDouble, kFieldDouble, double> {
    using CDBFieldValueOf::CDBFieldValueOf;
};
/// Boolean byte: 1 true, 255 false.
class CDBFieldValueBoolean : public CDBFieldValueOf<CDBFieldValueBoolean, kFieldBoolean, std::uint8_t> {
public:
    explicit CDBFieldValueBoolean(std::int64_t fieldId) : CDBFieldValueOf(fieldId)
    {
        SetValue(255);
        SetModified(false);
    }
};
class CDBFieldValueDateTime : public CDBFieldValueOf<CDBFieldValueDateTime, kFieldDateTime, FILETIME> {
    using CDBFieldValueOf::CDBFieldValueOf;
};
class CDBFieldValueString : public CDBFieldValueOf<CDBFieldValueString, kFieldString, std::u16string> {
    using CDBFieldValueOf::CDBFieldValueOf;
};
class CDBFieldValueMemo : public CDBFieldValueOf<CDBFieldValueMemo, kFieldMemo, std::u16string> {
    using CDBFieldValueOf::CDBFieldValueOf;
};
/// A byte block; its length is the vector's size.
class CDBFieldValueBinaryMemo
    : public CDBFieldValueOf<CDBFieldValueBinaryMemo, kFieldBinaryMemo, std::vector<std::uint8_t>> {
    using CDBFieldValueOf::CDBFieldValueOf;
};
/// One lookup-list item ID.
class CDBFieldValueSingleLookupList
    : public CDBFieldValueOf<CDBFieldValueSingleLookupList, kFieldSingleLookup, std::int64_t> {
    using CDBFieldValueOf::CDBFieldValueOf;
};
/// A list of lookup-list item IDs, read and replaced whole.
class CDBFieldValueMultiLookupList
    : public CDBFieldValueOf<CDBFieldValueMultiLookupList, kFieldMultiLookup, std::vector<std::int64_t>> {
    using CDBFieldValueOf::CDBFieldValueOf;
};
class CDBFieldValueMultiStringList
    : public CDBFieldValueOf<CDBFieldValueMultiStringList, kFieldMultiStringList, std::vector<std::int64_t>> {
    using CDBFieldValueOf::CDBFieldValueOf;
};

struct DBRational {
    double quotient = 0.0;
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    friend bool operator==(const DBRational&, const DBRational&) = default;
};
class CDBFieldValueRational : public CDBFieldValueOf<CDBFieldValueRational, kFieldRational, DBRational> {
public:
    using CDBFieldValueOf::CDBFieldValueOf;
    /// Sets numerator and denominator and the quotient from them (0 for a zero denominator).
    void SetRational(std::int32_t numerator, std::int32_t denominator);
};

/// Field ID to an owned value, iterated in insertion order.
class CDBFieldValueRecMap {
public:
    CDBFieldValueRecMap() = default;
    CDBFieldValueRecMap(const CDBFieldValueRecMap& other);
    CDBFieldValueRecMap& operator=(const CDBFieldValueRecMap& other);
    ~CDBFieldValueRecMap() = default;

    /// Hands value over to the map under its field ID; refused (false, value freed) when that ID has a value.
    bool Add(std::unique_ptr<CDBFieldValueBase> value);
    CDBFieldValueBase* Find(std::int64_t fieldId) const;
    bool Remove(std::int64_t fieldId);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_order.size()); }
    bool IsEmpty() const { return m_order.empty(); }
    /// In insertion order.
    CDBFieldValueBase* GetAt(int index) const;

private:
    std::vector<std::unique_ptr<CDBFieldValueBase>> m_order;
    std::map<std::int64_t, CDBFieldValueBase*> m_byId;
};
