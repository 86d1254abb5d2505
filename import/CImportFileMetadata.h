#pragma once
// The metadata the user set for one file that is not catalogued yet (or the template record
// of the import-time pane): values by field tag with the text the user typed, and the
// categories to assign. The run hands the record to the import host, which writes it.

#include "metadata/MetadataValue.h"

#include <cstdint>
#include <string>
#include <vector>

class CImportSession;

class CImportFileMetadata {
public:
    /// A field's value as the editors built it (unset for values given as text only) and the
    /// text the user typed with it (list fields carry their words there).
    struct Value {
        std::int32_t tag = 0;
        std::u16string text;
        MetadataValue value;
    };

    explicit CImportFileMetadata(CImportSession* session) : m_session(session) {}
    CImportFileMetadata(const CImportFileMetadata& other) { CopyFrom(other); }
    CImportFileMetadata& operator=(const CImportFileMetadata& other)
    {
        if (this != &other) {
            m_values.clear();
            CopyFrom(other);
        }
        return *this;
    }
    virtual ~CImportFileMetadata() = default;

    /// Takes the other's session and categories; its values are appended.
    void CopyFrom(const CImportFileMetadata& other);
    int FindValue(std::int32_t tag) const;
    void RemoveValue(std::int32_t tag);
    /// Replaces the value of the same tag, or appends it.
    void SetValue(std::int32_t tag, const std::u16string& text);
    /// Replaces (or appends) the value of the value's field, with its text; a value without a
    /// field is ignored.
    void SetValue(const MetadataValue& value, const std::u16string& text);
    /// The value of tag, or null.
    const Value* GetValue(std::int32_t tag) const;
    void SetCategoryIDs(const std::vector<std::int64_t>& ids) { m_categoryIds = ids; }
    void GetCategoryIDs(std::vector<std::int64_t>& ids) const { ids = m_categoryIds; }
    /// Values go; the categories stay.
    void Clear() { m_values.clear(); }
    bool IsEmpty() const { return m_values.empty() && m_categoryIds.empty(); }
    const std::vector<Value>& Values() const { return m_values; }
    CImportSession* GetSession() const { return m_session; }

    /// The catalogue's own fields, written only once the file is catalogued.
    static bool IsCatalogueTag(std::int32_t tag) { return tag >= 17 && tag <= 39; }

private:
    CImportSession* m_session = nullptr;
    std::vector<std::int64_t> m_categoryIds;
    std::vector<Value> m_values;
};
