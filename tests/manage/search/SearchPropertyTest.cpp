// Search properties: the phrases and criteria each kind of row makes, reading criteria back, the
// value texts and the refusals; the fraction and date-range editors.

#include "manage/search/CSearchProperty.h"
#include "manage/search/CSearchValueDialogs.h"

#include "metadata/MetadataField.h"
#include "platform/base/TimeConv.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <clocale>

namespace {

// The client identifier is separate from the tag: it is the name under which a query phrase refers
// to the field. The properties are given the bare pointer, so the tests keep the returned owner
// alive beside them.
std::unique_ptr<MetadataField> Field(METADATA_TAG tag, std::int32_t type, std::int64_t clientId)
{
    auto field = std::make_unique<MetadataField>(tag, kFieldUseSearch, 0, 0, 0, 0, 0, 0, 0, tag);
    field->SetType(type);
    field->SetExtra(clientId);
    return field;
}

// Values in a phrase are numbered from 1 to GetValueCount, not from 0.
std::vector<std::u16string> Values(const CDBQueryPhraseRec& phrase)
{
    std::vector<std::u16string> values;
    for (int i = 1; i <= phrase.GetValueCount(); ++i)
        values.push_back(phrase.GetValue(i));
    return values;
}

/// Through the stored bytes, as saving and loading does.
std::unique_ptr<SavedSearchAdvBase> ThroughFile(const SavedSearchAdvBase& criterion)
{
    SavedSearchState state;
    state.Criteria.push_back(criterion.Clone());
    // No key handler is passed, so the criterion comes back with tag -1. The tests still load it
    // into a property, which shows that FromCriterion does not depend on the tag.
    const std::vector<std::uint8_t> bytes = EncodeSavedSearch(state, nullptr);
    SavedSearchState back;
    // Null stands for both a failed read and a file without criteria, so callers assert on the
    // pointer before they use it.
    if (!DecodeSavedSearch(bytes.data(), bytes.size(), nullptr, back) || back.Criteria.empty())
        return nullptr;
    return std::move(back.Criteria.front());
}

} // namespace

TEST(SearchProperty, MadeByValueTypeWithTheirOperators)
{
    struct Case {
        METADATA_TAG tag;
        std::int32_t type;
        std::vector<std::int32_t> operators;
    };
    const Case cases[] = {
        {30, kFieldTypeInteger, {1, 2, 3, 4, 5, 6, 7}},
        {40, kFieldTypeDouble, {1, 2, 3, 4, 5, 6, 7}},
        {26, kFieldTypeBoolean, {1}},
        {100, kFieldTypeDateTime, {4, 6, 7}},
        {19, kFieldTypeString, {1, 2, 8, 10, 11}},
        {20, kFieldTypeMemo, {1, 2, 8, 10, 11}},
        {22, kFieldTypeMultiLookupList, {1, 8, 10, 11}},
        {60, kFieldTypeSingleLookupList, {8}},
        {61, kFieldTypeMultiStringList, {8, 9}},
        {70, kFieldTypeRational, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        auto field = Field(c.tag, c.type, 1000 + c.tag);
        auto property = CreateSearchProperty(field.get());
        ASSERT_TRUE(property);
        EXPECT_EQ(property->GetOperators(), c.operators);
        // A new row starts with the first operator of its list, so the order of a list also sets
        // the default. A date row, for example, starts with 4.
        EXPECT_EQ(property->GetOperator(), c.operators.front());
    }
    auto binary = Field(50, kFieldTypeBinaryMemo, 1);
    // A type that cannot be searched gives no property, and callers have to allow for null.
    EXPECT_FALSE(CreateSearchProperty(binary.get()));
}

TEST(SearchProperty, NewDateSearchesOnOrBeforeTheEndOfToday)
{
    // The identifier is 4294967296 + 100. Cut to 32 bits it would be 100, and the phrase would
    // name another field.
    auto field = Field(100, kFieldTypeDateTime, 0x1'0000'0064);
    CDateSearchProperty date(field.get());
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(date.GetOperator(), kOpAtMost);
    EXPECT_EQ(date.To.time.wYear, now.wYear);
    EXPECT_EQ(date.To.time.wDay, now.wDay);
    EXPECT_EQ(date.To.time.wHour, 23);
    EXPECT_EQ(date.To.time.wMinute, 59);
    EXPECT_EQ(date.To.time.wSecond, 59);
    CDBQueryPhraseRec phrase;
    ASSERT_TRUE(date.AddToPhrase(phrase));
    EXPECT_EQ(phrase.FieldName, "4294967396") << "the whole 64-bit client identifier";
    EXPECT_EQ(phrase.Time1.GetTicks(), CDBTimestamp(date.To.time).GetTicks());
    // On or before has a single bound, and it goes into Time1 even though the property keeps it in
    // To. Time2 stays 0.
    EXPECT_EQ(phrase.Time2.GetTicks(), 0u);
}

TEST(SearchProperty, TextValues)
{
    auto field = Field(19, kFieldTypeString, 19);
    struct Case {
        std::int32_t op;
        std::u16string text;
        std::vector<std::u16string> phraseValues;
    };
    // With any-of, spaces, commas and semicolons separate values and empty pieces are dropped,
    // while a pair of quotes keeps New York together. A quote that is never closed is an ordinary
    // character, so its text still splits at the space. With contains, the text is one value,
    // quotes included.
    const Case cases[] = {
        {kOpAnyOf, u"\"New York\", Paris", {u"New York", u"Paris"}},
        {kOpAnyOf, u"  a;;b ,c  ", {u"a", u"b", u"c"}},
        {kOpAnyOf, u"\"open quote", {u"\"open", u"quote"}},
        {kOpContains, u"\"New York\", Paris", {u"\"New York\", Paris"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        CStringSearchProperty property(field.get());
        ASSERT_TRUE(property.SetOperator(c.op));
        property.Text = c.text;
        CDBQueryPhraseRec phrase;
        ASSERT_TRUE(property.AddToPhrase(phrase));
        EXPECT_EQ(phrase.Operator, c.op);
        EXPECT_EQ(Values(phrase), c.phraseValues);
    }
}

TEST(SearchProperty, QuotedTextReloadsToTheSameValues)
{
    auto field = Field(19, kFieldTypeString, 19);
    CStringSearchProperty property(field.get());
    property.SetOperator(kOpAnyOf);
    property.Text = u"\"New York\", Paris";
    auto criterion = ThroughFile(*property.ToCriterion());
    ASSERT_TRUE(criterion);
    CStringSearchProperty loaded(field.get());
    ASSERT_TRUE(loaded.FromCriterion(*criterion));
    // Compares the values and not the text, because the text is put together again on loading and
    // its separators may differ from what was typed.
    EXPECT_EQ(CStringSearchProperty::SplitValues(loaded.Text), (std::vector<std::u16string>{u"New York", u"Paris"}));
    CStringSearchProperty empty(field.get());
    EXPECT_FALSE(empty.ToCriterion()) << "a text without values stores nothing";
}

TEST(SearchProperty, NoStaysNoThroughSavingAndSearchesWithOperatorTwo)
{
    auto field = Field(26, kFieldTypeBoolean, 26);
    CBooleanSearchProperty property(field.get());
    property.Value = false;
    auto criterion = ThroughFile(*property.ToCriterion());
    ASSERT_TRUE(criterion);
    CBooleanSearchProperty loaded(field.get());
    ASSERT_TRUE(loaded.FromCriterion(*criterion));
    EXPECT_FALSE(loaded.Value);
    // The row itself keeps its one operator, equals. The answer No lives in Value and turns into
    // not-equals in the phrase, which carries no value at all.
    EXPECT_EQ(loaded.GetOperator(), kOpEquals);
    CDBQueryPhraseRec phrase;
    loaded.AddToPhrase(phrase);
    EXPECT_EQ(phrase.Operator, kOpNotEquals);
    EXPECT_TRUE(phrase.Values.empty());
}

TEST(SearchProperty, NumbersAreWrittenInTheCLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because the text setlocale returns may be overwritten by the next call to it.
    const std::string saved = previous ? previous : "C";
    // German writes a decimal comma, so a number formatted by the current locale would come out as
    // 2,500000 and break the query.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    auto field = Field(40, kFieldTypeDouble, 40);
    CDoubleSearchProperty property(field.get());
    // A whole number is shown without decimals, any other with six.
    const std::pair<double, std::u16string> shown[] = {{2.0, u"2"}, {2.5, u"2.500000"}, {-2.5, u"-2.500000"}};
    for (const auto& [value, text] : shown) {
        property.Value = value;
        EXPECT_EQ(property.FormatValue(false), text);
    }
    property.Value = 2.5;
    CDBQueryPhraseRec phrase;
    property.AddToPhrase(phrase);
    EXPECT_EQ(phrase.Values, u"2.500000");
    // The locale belongs to the whole process and has to be put back for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(SearchProperty, RatingRule)
{
    auto field = Field(kRatingTag, kFieldTypeInteger, 21);
    struct Case {
        std::int32_t op;
        std::int32_t value;
        std::int32_t phraseOp;
        std::vector<std::u16string> phraseValues;
        std::int32_t storedOp;
        std::vector<std::uint32_t> stored;
    };
    // Unrated pictures have rating 0, and an upper limit must not bring them in: at most 3 becomes
    // between 1 and 3, and less than 3 becomes between 1 and 2. When a single value remains, the
    // row turns into equals: at most 1 gives 1, and less than 1 gives 0. Rows that became a range
    // are stored with their own operator and value, while those that became equals are stored as
    // equals.
    const Case cases[] = {
        {kOpAtMost, 3, kOpBetween, {u"1", u"3"}, kOpAtMost, {3}}, {kOpLess, 3, kOpBetween, {u"1", u"2"}, kOpLess, {3}},
        {kOpAtMost, 1, kOpEquals, {u"1"}, kOpEquals, {1}},        {kOpLess, 1, kOpEquals, {u"0"}, kOpEquals, {0}},
        {kOpAtLeast, 2, kOpAtLeast, {u"2"}, kOpAtLeast, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op * 10 + c.value);
        CIntSearchProperty property(field.get());
        property.SetOperator(c.op);
        property.Value = c.value;
        CDBQueryPhraseRec phrase;
        ASSERT_TRUE(property.AddToPhrase(phrase));
        EXPECT_EQ(phrase.Operator, c.phraseOp);
        EXPECT_EQ(Values(phrase), c.phraseValues);
        auto criterion = property.ToCriterion();
        EXPECT_EQ(criterion->Operator, c.storedOp);
        EXPECT_EQ(static_cast<SavedSearchUInt&>(*criterion).Values, c.stored);
    }
}

TEST(SearchProperty, IntegerTextIsCheckedBeforeItIsTaken)
{
    orquil::window::CScriptedPromptService prompts;
    // Declared after the service it installs, so it is destroyed first and the service outlives
    // its use.
    orquil::window::CScopedPromptService installed(&prompts);
    auto rating = Field(kRatingTag, kFieldTypeInteger, 21);
    CIntSearchProperty property(rating.get());
    // Text that is no number and a rating out of range each raise one prompt, which makes the two
    // questions counted below.
    EXPECT_FALSE(property.SetValueFromText(u"abc", false));
    EXPECT_FALSE(property.SetValueFromText(u"6", false));
    EXPECT_EQ(prompts.Questions().size(), 2u);
    EXPECT_TRUE(property.SetValueFromText(u"+4", false));
    EXPECT_EQ(property.Value, 4);

    auto count = Field(30, kFieldTypeInteger, 30);
    CIntSearchProperty between(count.get());
    between.SetOperator(kOpBetween);
    between.Value = 2;
    between.Value2 = 5;
    // The flag chooses the end to change: false the lower, true the upper. With 2 to 5 held, a
    // lower end of 7 or an upper end of 1 would cross the other, so neither is taken.
    EXPECT_FALSE(between.SetValueFromText(u"7", false)) << "a lower end above the upper one";
    EXPECT_FALSE(between.SetValueFromText(u"1", true)) << "an upper end below the lower one";
    EXPECT_EQ(between.Value, 2);
    EXPECT_EQ(between.Value2, 5);
    EXPECT_EQ(prompts.Questions().size(), 2u) << "crossing ends are refused silently";
}

TEST(SearchProperty, FractionsNeedADenominator)
{
    auto field = Field(70, kFieldTypeRational, 70);
    CRationalSearchProperty property(field.get());
    property.SetValue(-3, 4, false);
    // A marker that shows whether FormatValue wrote to its output. With denominator 0 it returns
    // false and leaves the text alone.
    std::u16string text = u"kept";
    ASSERT_TRUE(property.FormatValue(text, false));
    EXPECT_EQ(text, u"-3/4");
    CDBQueryPhraseRec phrase;
    ASSERT_TRUE(property.AddToPhrase(phrase));
    // The query gets the quotient, -3 / 4, while the row goes on showing the fraction.
    EXPECT_EQ(phrase.Values, u"-0.750000");

    property.SetValue(1, 0, false);
    text = u"kept";
    EXPECT_FALSE(property.FormatValue(text, false));
    EXPECT_EQ(text, u"kept");
    CDBQueryPhraseRec refused;
    EXPECT_FALSE(property.AddToPhrase(refused));
    // A fraction that cannot be divided makes neither a phrase nor a criterion, so callers have to
    // test both results.
    EXPECT_FALSE(property.ToCriterion());
}

TEST(SearchProperty, ListRowWithoutItemsStoresNothing)
{
    auto field = Field(61, kFieldTypeMultiStringList, 61);
    CListSearchProperty property(field.get());
    EXPECT_FALSE(property.ToCriterion());
    property.Items = {7, 3};
    property.SetOperator(kOpAllOf);
    auto criterion = ThroughFile(*property.ToCriterion());
    CListSearchProperty loaded(field.get());
    ASSERT_TRUE(loaded.FromCriterion(*criterion));
    // The items keep the order in which they were added, 7 before 3, both in the file and in the
    // phrase.
    EXPECT_EQ(loaded.Items, (std::vector<std::uint32_t>{7, 3}));
    EXPECT_EQ(loaded.GetOperator(), kOpAllOf);
    CDBQueryPhraseRec phrase;
    loaded.AddToPhrase(phrase);
    EXPECT_EQ(Values(phrase), (std::vector<std::u16string>{u"7", u"3"}));
}

TEST(SearchProperty, CriterionOfAnotherKindIsRefused)
{
    auto field = Field(30, kFieldTypeInteger, 30);
    CIntSearchProperty property(field.get());
    property.Value = 9;
    SavedSearchDouble other(kSavedValueDouble);
    other.Values = {1.0};
    // A double criterion does not fit an integer row. The row has to refuse before it changes
    // anything, so the 9 is still there.
    EXPECT_FALSE(property.FromCriterion(other));
    EXPECT_EQ(property.Value, 9);
}

// ---- Value dialogs ----

TEST(SearchValueDialogs, FractionEditorKeepsItsDenominatorAboveZero)
{
    orquil::test::EnsureApplication();
    CSearchRationalDlg dialog(-3, 4);
    EXPECT_EQ(dialog.GetPreview(), QStringLiteral("-3/4"));
    EXPECT_TRUE(dialog.GetNegativeBox()->isChecked());
    EXPECT_EQ(dialog.GetValue(), (SavedSearchRational{-3, 4}));
    // A denominator of 0 disables OK and leaves the preview at the last valid fraction, until the
    // next valid value enables it again.
    dialog.SetValue(5, 0, false);
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled()) << "denominator 0 is refused";
    EXPECT_EQ(dialog.GetPreview(), QStringLiteral("-3/4")) << "the preview keeps its text";
    dialog.SetValue(5, 8, false);
    EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
    EXPECT_EQ(dialog.GetValue(), (SavedSearchRational{5, 8}));
    // A zero given at construction is handled differently from one set later: it is replaced by 1,
    // so the dialog opens with a value it can accept.
    CSearchRationalDlg zero(1, 0);
    EXPECT_EQ(zero.GetValue(), (SavedSearchRational{1, 1})) << "a denominator of 0 given starts as 1";
}

TEST(SearchValueDialogs, PresetStarts)
{
    struct Case {
        TimeRangePreset preset;
        SYSTEMTIME now;
        WORD year, month, day;
    };
    // Going back a week from 3 March 2024 gives day -4, and the 29 days of February make it 25; in
    // 2023 February has 28, so it is 24. From 2 January the step also changes the year: 31 - 5 =
    // 26 December. A month back from 31 March stops at the last day of February, and a year back
    // from 29 February at the 28th.
    const Case cases[] = {
        {TimeRangePreset::PastWeek, {2024, 3, 0, 3, 12, 0, 0, 0}, 2024, 2, 25},
        {TimeRangePreset::PastWeek, {2023, 3, 0, 3, 12, 0, 0, 0}, 2023, 2, 24},
        {TimeRangePreset::PastWeek, {2024, 1, 0, 2, 12, 0, 0, 0}, 2023, 12, 26},
        {TimeRangePreset::PastWeek, {2024, 5, 0, 20, 12, 0, 0, 0}, 2024, 5, 13},
        {TimeRangePreset::PastMonth, {2024, 3, 0, 31, 12, 0, 0, 0}, 2024, 2, 29},
        {TimeRangePreset::PastMonth, {2024, 1, 0, 15, 12, 0, 0, 0}, 2023, 12, 15},
        {TimeRangePreset::PastYear, {2024, 2, 0, 29, 12, 0, 0, 0}, 2023, 2, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.wYear * 10000 + c.now.wMonth * 100 + c.now.wDay);
        const SYSTEMTIME start = TimeRangePresetStart(c.preset, c.now);
        EXPECT_EQ(start.wYear, c.year);
        EXPECT_EQ(start.wMonth, c.month);
        EXPECT_EQ(start.wDay, c.day);
        // The time of day is carried over from now and not set to midnight.
        EXPECT_EQ(start.wHour, 12);
    }
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
}

TEST(SearchValueDialogs, TimeRangeKindFollowsTheDatesHeld)
{
    orquil::test::EnsureApplication();
    const SYSTEMTIME day{2024, 3, 0, 3, 12, 0, 0, 0};
    // Both dates are given, but the kind decides which boxes are ticked: at most uses the end
    // alone, so the start box begins clear.
    CSelectTimeRangeDlg dialog(kOpAtMost, {true, day}, {true, day});
    EXPECT_EQ(dialog.GetKind(), kOpAtMost);
    EXPECT_FALSE(dialog.GetStartBox()->isChecked());
    dialog.GetStartBox()->setChecked(true);
    EXPECT_EQ(dialog.GetKind(), kOpBetween);
    dialog.GetEndBox()->setChecked(false);
    EXPECT_EQ(dialog.GetKind(), kOpAtLeast);
    // Clears the last date. The dialog cannot be accepted in this state, and the kind keeps its
    // last meaningful value.
    dialog.GetStartBox()->setChecked(false);
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    EXPECT_EQ(dialog.GetKind(), kOpAtLeast) << "with no date the kind stays";
    // Fixes the dialog's idea of now, so that the preset gives the same dates on any day the test
    // runs.
    dialog.SetNow(day);
    dialog.SelectPreset(TimeRangePreset::PastWeek);
    // A preset supplies both ends, so it also brings back the range after both boxes were cleared.
    // A week before 3 March 2024 is 25 February.
    EXPECT_EQ(dialog.GetKind(), kOpBetween);
    EXPECT_EQ(dialog.GetStart().time.wMonth, 2);
    EXPECT_EQ(dialog.GetStart().time.wDay, 25);
}
