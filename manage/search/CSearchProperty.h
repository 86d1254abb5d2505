#pragma once
// One row of the advanced search: a metadata field, an operator and its values. A property turns
// itself into a catalogue query phrase and into and out of a stored criterion. Phrases name their
// field by its 64-bit catalogue client identifier in decimal; numbers are written in the C locale
// whatever the user's locale, since the catalogue reads them back that way.

#include "manage/search/SavedSearch.h"
#include "catalog/interface/CDBRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MetadataField;
class QComboBox;

/// Query phrase operators.
enum SearchOperator : std::int32_t {
    kOpEquals = 1,
    kOpNotEquals = 2,
    kOpLess = 3,
    kOpAtMost = 4,
    kOpGreater = 5,
    kOpAtLeast = 6,
    kOpBetween = 7,
    kOpAnyOf = 8,
    kOpAllOf = 9,
    kOpContains = 10,
    kOpWholeTextIs = 11,
};

inline constexpr std::int32_t kRatingTag = 21;
inline constexpr std::int32_t kKeywordsTag = 22;

/// A date end of a date row.
struct SearchDate {
    bool valid = false;
    SYSTEMTIME time{};
};

/// The numbers of a C-locale "%lf" and "%d".
std::u16string FormatSearchDouble(double value);
std::u16string FormatSearchInt(std::int64_t value);

class CSearchProperty {
public:
    CSearchProperty(const MetadataField* field, std::int32_t valueType, std::vector<std::int32_t> operators);
    virtual ~CSearchProperty();

    /// Fills the phrase from the operator and values; false when the values do not make one.
    virtual bool AddToPhrase(CDBQueryPhraseRec& phrase) const = 0;
    /// Null when the values are not fit to be stored.
    virtual std::unique_ptr<SavedSearchAdvBase> ToCriterion() const = 0;
    /// False, and nothing changed, for a criterion of another value kind.
    virtual bool FromCriterion(const SavedSearchAdvBase& criterion) = 0;
    /// For between: raises the upper value to the lower one when it is smaller.
    virtual void Normalize() {}

    std::u16string GetOperatorName() const;
    static std::u16string GetOperatorName(std::int32_t op, bool date);
    /// Fills the combo with the allowed operators (their codes as item data), selects the current one.
    void FillOperatorCombo(QComboBox* combo, std::u16string& longest) const;
    std::u16string GetDisplayName() const;
    std::int32_t GetFieldTag() const;
    std::int64_t GetFieldClientID() const;
    const MetadataField* GetField() const { return m_field; }
    const std::vector<std::int32_t>& GetOperators() const { return m_operators; }
    std::int32_t GetOperator() const { return m_operator; }
    /// False for an operator the property does not offer.
    bool SetOperator(std::int32_t op);
    std::int32_t GetValueType() const { return m_valueType; }

protected:
    /// A phrase on this property's field with the operator and the first value.
    void StartPhrase(CDBQueryPhraseRec& phrase, std::int32_t op, const std::u16string& value) const;
    std::unique_ptr<SavedSearchAdvBase> NewCriterion(std::int32_t kind, std::int32_t op) const;
    /// A criterion of the operator with the first value, and the second for "between".
    template <class Criterion, class T>
    std::unique_ptr<SavedSearchAdvBase> NewRangeCriterion(std::int32_t kind, const T& first, const T& second) const
    {
        auto criterion = NewCriterion(kind, m_operator);
        auto& values = static_cast<Criterion&>(*criterion).Values;
        values.push_back(first);
        if (m_operator == kOpBetween)
            values.push_back(second);
        return criterion;
    }
    /// The stored values of a criterion of the kind, its operator taken (the first one offered
    /// in place of one this property does not offer); null for a criterion of another kind.
    template <class Criterion>
    const decltype(Criterion::Values)* TakeCriterion(const SavedSearchAdvBase& criterion, std::int32_t kind)
    {
        if (criterion.ValueKind != kind)
            return nullptr;
        if (!SetOperator(criterion.Operator))
            m_operator = GetOperators().front();
        return &static_cast<const Criterion&>(criterion).Values;
    }
    /// The first and second stored values into the two bounds, as far as they are there.
    template <class V, class T>
    static void ReadRange(const std::vector<V>& values, T& first, T& second)
    {
        if (!values.empty())
            first = static_cast<T>(values[0]);
        if (values.size() > 1)
            second = static_cast<T>(values[1]);
    }

    std::int32_t m_operator;

private:
    std::vector<std::int32_t> m_operators;
    std::int32_t m_valueType;
    const MetadataField* m_field;
};

class CIntSearchProperty : public CSearchProperty {
public:
    explicit CIntSearchProperty(const MetadataField* field);
    bool AddToPhrase(CDBQueryPhraseRec& phrase) const override;
    std::unique_ptr<SavedSearchAdvBase> ToCriterion() const override;
    bool FromCriterion(const SavedSearchAdvBase& criterion) override;
    void Normalize() override;
    std::u16string FormatValue(bool upper) const;
    /// Shows 1371 for text that is no number and 1370 for a rating outside 0 to 5.
    bool SetValueFromText(const std::u16string& text, bool upper);

    std::int32_t Value = 0;
    std::int32_t Value2 = 0;
};

class CDoubleSearchProperty : public CSearchProperty {
public:
    explicit CDoubleSearchProperty(const MetadataField* field);
    bool AddToPhrase(CDBQueryPhraseRec& phrase) const override;
    std::unique_ptr<SavedSearchAdvBase> ToCriterion() const override;
    bool FromCriterion(const SavedSearchAdvBase& criterion) override;
    void Normalize() override;
    std::u16string FormatValue(bool upper) const;
    bool SetValueFromText(const std::u16string& text, bool upper);

    double Value = 0;
    double Value2 = 0;
};

class CBooleanSearchProperty : public CSearchProperty {
public:
    explicit CBooleanSearchProperty(const MetadataField* field);
    bool AddToPhrase(CDBQueryPhraseRec& phrase) const override;
    std::unique_ptr<SavedSearchAdvBase> ToCriterion() const override;
    bool FromCriterion(const SavedSearchAdvBase& criterion) override;

    /// A new row asks for pictures that have the field set.
    bool Value = true;
};

class CDateSearchProperty : public CSearchProperty {
public:
    explicit CDateSearchProperty(const MetadataField* field);
    bool AddToPhrase(CDBQueryPhraseRec& phrase) const override;
    std::unique_ptr<SavedSearchAdvBase> ToCriterion() const override;
    bool FromCriterion(const SavedSearchAdvBase& criterion) override;
    void Normalize() override;
    std::u16string FormatValue(bool upper) const;
    bool ParseValue(const std::u16string& text, bool upper);

    SearchDate From;
    SearchDate To;
};

class CStringSearchProperty : public CSearchProperty {
public:
    explicit CStringSearchProperty(const MetadataField* field);
    bool AddToPhrase(CDBQueryPhraseRec& phrase) const override;
    std::unique_ptr<SavedSearchAdvBase> ToCriterion() const override;
    bool FromCriterion(const SavedSearchAdvBase& criterion) override;
    /// Tokens split at runs of blanks, ";" and ","; a double-quoted token is one value.
    static std::vector<std::u16string> SplitValues(const std::u16string& text);

    std::u16string Text;

protected:
    CStringSearchProperty(const MetadataField* field, std::vector<std::int32_t> operators);
};

class CKeywordStringSearchProperty : public CStringSearchProperty {
public:
    explicit CKeywordStringSearchProperty(const MetadataField* field);
};

class CListSearchProperty : public CSearchProperty {
public:
    explicit CListSearchProperty(const MetadataField* field);
    bool AddToPhrase(CDBQueryPhraseRec& phrase) const override;
    std::unique_ptr<SavedSearchAdvBase> ToCriterion() const override;
    bool FromCriterion(const SavedSearchAdvBase& criterion) override;

    std::vector<std::uint32_t> Items;
    bool Multi = false;
    std::int64_t LookupListID = 0;
};

class CRationalSearchProperty : public CSearchProperty {
public:
    explicit CRationalSearchProperty(const MetadataField* field);
    bool AddToPhrase(CDBQueryPhraseRec& phrase) const override;
    std::unique_ptr<SavedSearchAdvBase> ToCriterion() const override;
    bool FromCriterion(const SavedSearchAdvBase& criterion) override;
    void Normalize() override;
    /// False, the text unchanged, while the denominator is 0.
    bool FormatValue(std::u16string& text, bool upper) const;
    bool GetValue(std::int32_t& numerator, std::int32_t& denominator, bool upper) const;
    void SetValue(std::int32_t numerator, std::int32_t denominator, bool upper);

    SavedSearchRational Value;
    SavedSearchRational Value2;
};

/// The property for the field by its value type (Keywords first); null for a field that cannot
/// be searched. Normalize has run once.
std::unique_ptr<CSearchProperty> CreateSearchProperty(const MetadataField* field);

/// The rating rule of at most and less than: ratings run 1 to 5, 0 is none, so at most v is
/// between 1 and v, and less than 1 is exactly the unrated pictures.
void AddRatingPhrase(CDBQueryPhraseRec& phrase, const std::u16string& fieldName, std::int32_t op, std::int32_t value);
