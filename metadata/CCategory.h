#pragma once
// In-memory handles of one catalogue category and one catalogue keyword: a private copy of the
// record and typed access to it. A handle never talks to the catalogue.

#include <cstdint>
#include <memory>
#include <string>

/// The fields of the catalogue's category record that a handle carries (the catalogue's own record
/// maps onto it column for column).
struct CategoryRecord {
    std::int64_t CAT_ID = 0;
    std::int64_t CAT_ROOTID = 0;
    std::int64_t PRNT_ID = 0;
    std::u16string NAME;
    std::uint32_t ATTRIBS = 0;
    std::uint32_t rootIcon = 0;
};

struct KeywordRecord {
    std::int64_t KW_ID = 0;
    std::int64_t PRNT_ID = 0;
    std::u16string NAME;
    std::uint32_t ATTRIBS = 0;
};

class CCategory {
public:
    CCategory() : m_record(std::make_unique<CategoryRecord>()) {}
    CCategory(std::u16string name, std::int64_t rootId, std::int64_t id, std::uint32_t attributes);
    explicit CCategory(const CategoryRecord& record) : m_record(std::make_unique<CategoryRecord>(record)) {}
    CCategory(const CCategory& other) : m_record(std::make_unique<CategoryRecord>(*other.m_record)) {}
    CCategory& operator=(const CCategory& other)
    {
        *m_record = *other.m_record;
        return *this;
    }
    virtual ~CCategory() = default;

    CategoryRecord& GetRecord() { return *m_record; }
    void CopyFrom(const CategoryRecord& record) { *m_record = record; }

    std::u16string GetName() const { return m_record->NAME; }
    std::int64_t GetID() const { return m_record->CAT_ID; }
    std::int64_t GetRootID() const { return m_record->CAT_ROOTID; }
    std::int64_t GetParentID() const { return m_record->PRNT_ID; }
    std::uint32_t GetAttributes() const { return m_record->ATTRIBS; }
    std::uint32_t GetRootIcon() const { return m_record->rootIcon; }
    void SetName(std::u16string name) { m_record->NAME = std::move(name); }
    void SetID(std::int64_t id) { m_record->CAT_ID = id; }
    void SetRootID(std::int64_t id) { m_record->CAT_ROOTID = id; }
    void SetParentID(std::int64_t id) { m_record->PRNT_ID = id; }
    void SetAttributes(std::uint32_t attributes) { m_record->ATTRIBS = attributes; }
    void SetRootIcon(std::uint32_t icon) { m_record->rootIcon = icon; }

private:
    std::unique_ptr<CategoryRecord> m_record;
};

class CKeyword {
public:
    CKeyword() : m_record(std::make_unique<KeywordRecord>()) {}
    CKeyword(std::u16string name, std::int64_t id, std::uint32_t attributes);
    explicit CKeyword(const KeywordRecord& record) : m_record(std::make_unique<KeywordRecord>(record)) {}
    /// The display text belongs to the keyword tree and is not copied.
    CKeyword(const CKeyword& other) : m_record(std::make_unique<KeywordRecord>(*other.m_record)) {}
    CKeyword& operator=(const CKeyword& other)
    {
        *m_record = *other.m_record;
        m_displayText.clear();
        return *this;
    }
    virtual ~CKeyword() = default;

    KeywordRecord& GetRecord() { return *m_record; }
    void CopyFrom(const KeywordRecord& record) { *m_record = record; }

    std::u16string GetName() const { return m_record->NAME; }
    std::int64_t GetID() const { return m_record->KW_ID; }
    std::int64_t GetParentID() const { return m_record->PRNT_ID; }
    std::uint32_t GetAttributes() const { return m_record->ATTRIBS; }
    std::u16string GetDisplayText() const { return m_displayText; }
    void SetName(std::u16string name) { m_record->NAME = std::move(name); }
    void SetID(std::int64_t id) { m_record->KW_ID = id; }
    void SetParentID(std::int64_t id) { m_record->PRNT_ID = id; }
    void SetAttributes(std::uint32_t attributes) { m_record->ATTRIBS = attributes; }
    void SetDisplayText(std::u16string text) { m_displayText = std::move(text); }

private:
    std::u16string m_displayText;
    std::unique_ptr<KeywordRecord> m_record;
};

inline CCategory::CCategory(std::u16string name, std::int64_t rootId, std::int64_t id, std::uint32_t attributes)
    : m_record(std::make_unique<CategoryRecord>())
{
    m_record->NAME = std::move(name);
    m_record->CAT_ROOTID = rootId;
    m_record->CAT_ID = id;
    m_record->ATTRIBS = attributes;
}

inline CKeyword::CKeyword(std::u16string name, std::int64_t id, std::uint32_t attributes)
    : m_record(std::make_unique<KeywordRecord>())
{
    m_record->NAME = std::move(name);
    m_record->KW_ID = id;
    m_record->ATTRIBS = attributes;
}
