#pragma once
// The in-memory form in which one element of a batch profile is read: a sparse table of typed
// values by (field, record). The readers use it as key/value records: field 0 holds the key,
// field 1 the value.

#include "batch/settings/CXTData.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CXTable {
public:
    enum MatchMask : int32_t { MATCH_WHOLE = 1, MATCH_PART = 2, MATCH_ANY_CASE = 4 };
    enum Option : int32_t { PRETTY_PRINT = 5, PRINT_TYPE = 6 };

    CXTable() = default;
    virtual ~CXTable();
    CXTable(const CXTable&) = delete;
    CXTable& operator=(const CXTable&) = delete;

    /// Takes the value (deleting any at that place); ignored without a value or with a negative
    /// index, in which case the value is deleted.
    void SetAt(int32_t field, int32_t record, CXTData* value);
    CXTData* GetAt(int32_t field, int32_t record) const;
    /// One past the highest occupied record of the field; 0 when it holds nothing.
    int32_t NextRecord(int32_t field) const;
    void Append(int32_t field, CXTData* value);
    void AppendString(int32_t field, const CString& text);
    void SetInt(int32_t field, int32_t record, int32_t number);
    void SetString(int32_t field, int32_t record, const CString& text);
    void Clear();
    /// A deep copy; the caller owns it.
    CXTable* Clone() const;
    /// The longest text of the field over all records, a missing value counting as "<null>".
    int32_t FieldWidth(int32_t field) const;
    static bool Matches(CXTData* value, const CString& text, int32_t mask);
    /// The field-0 values that match, in record order; the list does not own them.
    void Find(const CString& text, int32_t mask, std::vector<CXTData*>& list) const;
    /// Field 1 of the one record whose key equals the text in any case; none when no record or
    /// more than one matches.
    CXTData* Lookup(const CString& key) const;
    void SetOption(int32_t index);
    bool HasOption(int32_t index) const;
    /// The diagnostic lines of the table (for a debug trace).
    CString Dump() const;

    int32_t GetRecordCount() const { return m_recordCount; }
    int32_t GetFieldCount() const { return m_fieldCount; }

private:
    static uint64_t PlaceKey(int32_t field, int32_t record)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(field)) << 32) | static_cast<uint32_t>(record);
    }

    int32_t m_recordCount = 0;
    int32_t m_fieldCount = 0;
    std::bitset<16> m_options;
    std::unordered_map<uint64_t, std::unique_ptr<CXTData>> m_entries;
};
