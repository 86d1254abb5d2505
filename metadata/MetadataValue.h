/*
 * Keeps a field pointer, one variant payload and a set flag together, with typed getters and
 * setters in front of them. The setters take the field along with the data. Typed reads report
 * success as a bool and hand the result out by reference. The payload and the flag change
 * separately through the inline members, so code that needs both facts has to ask for both.
 */
#pragma once
// The value of one metadata field for one item, in the form its field's type asks for, and the
// one place where a value becomes text for the user.

#include "metadata/FormatExifValue.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataIDTextBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class CMetadataGroupDefn;

// Rationals, blobs and ID lists have accessors only on MetadataValue. The destructor is protected
// and not virtual, so outside code cannot delete a value through this interface; it has to be
// destroyed under its own type.
class IMetadataValue {
public:
    virtual bool GetTag(std::int32_t& tag) const = 0;
    // Not const, unlike the number getters, so a const value cannot be asked for its text.
    virtual bool GetDisplayText(std::u16string& text) = 0;
    virtual bool GetInt64(std::int64_t& value) const = 0;
    virtual bool GetDouble(double& value) const = 0;
    virtual bool GetInt(std::int32_t& value) const = 0;
    virtual bool SetString(const MetadataField* field, std::u16string_view text) = 0;
    virtual bool SetInt64(const MetadataField* field, std::int64_t value) = 0;
    virtual bool SetDouble(const MetadataField* field, double value) = 0;
    virtual bool SetInt(const MetadataField* field, std::int32_t value) = 0;
    virtual bool Reset(const MetadataField* field) = 0;
    virtual bool SetListFromText(const MetadataField* field, std::u16string_view text) = 0;
    virtual bool IsSet() const = 0;
    virtual void SetIsSet(bool set) = 0;

protected:
    ~IMetadataValue() = default;
};

class MetadataValue final : public IMetadataValue {
public:
    using LookupItemList = std::vector<MetadataLookupItem>;
    using Blob = std::vector<std::uint8_t>;

    MetadataValue() = default;
    // An int argument converts equally well to this and to the double overload, which makes the
    // call ambiguous; pass an exact std::int64_t or double.
    MetadataValue(const MetadataField* field, std::int64_t value);
    MetadataValue(const MetadataField* field, std::u16string_view text);
    MetadataValue(const MetadataField* field, double value);
    MetadataValue(const MetadataField* field, LookupItemList items);
    MetadataValue(const MetadataField* field, Blob bytes);
    MetadataValue(const MetadataValue& other);
    MetadataValue& operator=(const MetadataValue& other);
    ~MetadataValue();

    bool GetTag(std::int32_t& tag) const override;
    bool GetDisplayText(std::u16string& text) override;
    bool GetInt64(std::int64_t& value) const override;
    bool GetDouble(double& value) const override;
    bool GetInt(std::int32_t& value) const override;
    bool SetString(const MetadataField* field, std::u16string_view text) override;
    bool SetInt64(const MetadataField* field, std::int64_t value) override;
    bool SetDouble(const MetadataField* field, double value) override;
    bool SetInt(const MetadataField* field, std::int32_t value) override;
    bool Reset(const MetadataField* field) override;
    bool SetListFromText(const MetadataField* field, std::u16string_view text) override;
    bool IsSet() const override { return m_set; }
    void SetIsSet(bool set) override { m_set = set; }

    bool GetStringList(LookupItemList& list) const;
    bool SetStringList(const MetadataField* field, const LookupItemList& list);
    bool SetLookupItemByID(const MetadataField* field, std::int64_t itemId);
    bool GetRational(Rational& value) const;
    bool HasRational() const;
    bool SetRational(const MetadataField* field, const Rational& value);
    /// The value's own bytes, valid until the value changes.
    bool GetBlob(const std::uint8_t*& bytes, std::int32_t& length) const;
    bool SetBlob(const MetadataField* field, Blob bytes);
    bool SetKeywords(const MetadataField* field, std::vector<MetadataIDEntry> entries, IMetadataCatalog* catalog);
    bool SetCategories(const MetadataField* field, std::vector<MetadataIDEntry> entries, IMetadataCatalog* catalog);
    bool GetKeywordIDs(const MetadataIDEntry*& entries, std::int64_t& count) const;
    bool GetCategoryIDs(const MetadataIDEntry*& entries, std::int64_t& count) const;
    bool GetKeywordPathList(std::vector<std::u16string>& paths);
    bool GetCategoriesXml(std::u16string& text);
    bool GetCategoryPathList(std::u16string& text);
    void Assign(const MetadataValue& other);
    bool IsEqual(MetadataValue& other);
    // Needs a bound field: a default-constructed value has a null m_field, and unlike HasTag this
    // does not test for it.
    std::int32_t GetFieldType() const { return m_field->GetType(); }
    bool HasTag(std::int32_t tag) const { return m_field && m_field->GetTag() == tag; }
    const MetadataField* GetField() const { return m_field; }
    // Empties the payload but leaves m_field and m_set alone: afterwards HasData is false while
    // IsSet answers as before. An ID list is only let go here and lives on while another owner
    // shares it.
    void FreeData() { m_data = std::monostate{}; }
    bool HasData() const { return !std::holds_alternative<std::monostate>(m_data); }

    /// Whether the value falls in the class (group definitions of continuous values).
    bool IsInGroupDefn(const CMetadataGroupDefn& definition) const;
    /// Whether the value lies within the range record's bounds, compared by the record's range
    /// kind: the file list's test for a picked class of values.
    bool MatchesRange(const CMetadataGroupDefn& range) const;

private:
    // The unique_ptr makes this struct impossible to copy, so copying a Data copies the shared_ptr
    // and both then refer to one list. Destroying the list deletes the builder but leaves the
    // object behind catalog alone.
    struct IDList {
        IMetadataCatalog* catalog = nullptr;
        std::vector<MetadataIDEntry> entries;
        std::unique_ptr<IMetadataIDTextBuilder> builder;
        std::u16string cachedText;
    };
    using Data = std::variant<std::monostate, std::int64_t, double, std::u16string, Blob, LookupItemList, Rational,
                              std::shared_ptr<IDList>>;

    bool Usable(std::initializer_list<std::int32_t> types) const;
    // Goes by the field's tag, not by what the variant holds: with tag 22 it is true even while
    // m_data is empty, so it does not prove that a list is present.
    bool IsIDListValue() const { return m_field && (m_field->GetTag() == 22 || m_field->GetTag() == 23); }
    const IDList* GetIDList() const;
    IDList* GetIDList();
    bool SetIDList(const MetadataField* field, int tag, std::vector<MetadataIDEntry> entries,
                   IMetadataCatalog* catalog);
    IMetadataIDTextBuilder* Builder(int tag);
    void Bind(const MetadataField* field, Data data);
    bool FormatRational(std::u16string& text) const;
    bool FormatInteger(std::u16string& text) const;
    bool KeywordCategoryText(std::u16string& text);

    const MetadataField* m_field = nullptr;
    // A new value starts as monostate, the first alternative. A stored std::int64_t 5 cannot be
    // fetched as a double through std::get, so a reader has to check which alternative is held.
    Data m_data;
    bool m_set = false;
};
