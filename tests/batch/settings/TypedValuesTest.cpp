// Typed values and the key/value table through which profile elements are read.

#include "batch/settings/CXTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <new>
#include <optional>

namespace {

// Pins down how typed values convert and how a table of them is filled and searched. Parameterised
// cases feed texts to CXTStr, and later tests ask the other kinds for their own and for foreign
// types; a refused conversion shows as a thrown CXTException. The table tests then place values by
// field and record, with field 0 as the key column and field 1 as the value column for Lookup.
// Each test builds its own values and tables, so none depends on the order of running.
struct IntCase {
    const char16_t* text;
    std::optional<int32_t> value; // none: refused
};

class CXTStrIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(CXTStrIntTest, ConvertsOnlySignedDecimalDigits)
{
    CXTStr value{CString(GetParam().text)};
    if (GetParam().value) {
        EXPECT_EQ(value.GetInt(), *GetParam().value);
    } else {
        // A refusal throws and also leaves its text on the value, so a caller that has caught the
        // exception can still ask the value for the reason.
        EXPECT_THROW(value.GetInt(), CXTException);
        EXPECT_FALSE(value.GetErrorText().IsEmpty());
    }
}

// A lone sign is accepted and reads as 0, while the empty text is refused. 99999999999 has only
// digits but exceeds 2147483647, the largest int32_t, and must not wrap round. U+0661 is a digit
// in Unicode but not one of 0 to 9, so a Unicode-wide digit test would let it through wrongly.
INSTANTIATE_TEST_SUITE_P(Texts, CXTStrIntTest,
                         ::testing::Values(IntCase{u"+17", 17}, IntCase{u"-5", -5}, IntCase{u"0", 0}, IntCase{u"-", 0},
                                           IntCase{u"17 ", std::nullopt}, IntCase{u"0x11", std::nullopt},
                                           IntCase{u"1,5", std::nullopt}, IntCase{u"4.5", std::nullopt},
                                           IntCase{u"", std::nullopt}, IntCase{u"99999999999", std::nullopt},
                                           IntCase{u"\u0661", std::nullopt}));

struct DoubleCase {
    const char16_t* text;
    std::optional<double> value;
};

class CXTStrDoubleTest : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(CXTStrDoubleTest, ConvertsDigitsAndPointsOnly)
{
    CXTStr value{CString(GetParam().text)};
    if (GetParam().value)
        EXPECT_DOUBLE_EQ(value.GetDouble(), *GetParam().value);
    else
        EXPECT_THROW(value.GetDouble(), CXTException);
}

// A second point ends the number instead of refusing it, so 1.2.3 gives 1.2. A sign or point
// without digits gives 0.0, whereas the empty text throws. An exponent or a comma refuses the
// whole text: 1e5 becomes neither 100000 nor 1.
INSTANTIATE_TEST_SUITE_P(Texts, CXTStrDoubleTest,
                         ::testing::Values(DoubleCase{u"12", 12.0}, DoubleCase{u"-12.5", -12.5},
                                           DoubleCase{u"1.2.3", 1.2}, DoubleCase{u"-.5", -0.5},
                                           DoubleCase{u"1e5", std::nullopt}, DoubleCase{u"1,5", std::nullopt},
                                           DoubleCase{u"-", 0.0}, DoubleCase{u".", 0.0},
                                           DoubleCase{u"", std::nullopt}));

TEST(CXTStrTest, BooleansAreTrueOrFalseInAnyCase)
{
    for (const char16_t* text : {u"true", u"True", u"TRUE"})
        EXPECT_EQ(CXTStr(CString(text)).GetBool(), 1) << CString(text).ToUtf8();
    EXPECT_EQ(CXTStr(CString(u"fAlSe")).GetBool(), 0);
    // There is no fallback to false for other texts, not even for the empty one; a reader has to
    // expect the exception. The message is compared word for word, so changing it breaks this
    // test.
    for (const char16_t* text : {u"1", u"yes", u""}) {
        CXTStr value{CString(text)};
        EXPECT_THROW(value.GetBool(), CXTException) << CString(text).ToUtf8();
        EXPECT_EQ(value.GetErrorText(), u"invalid boolean string");
    }
}

TEST(CXTStrTest, TwelveIsAnIntAndARealButNoLong)
{
    CXTStr value{CString(u"12")};
    EXPECT_EQ(value.GetInt(), 12);
    EXPECT_DOUBLE_EQ(value.GetDouble(), 12.0);
    // The refusal depends on the type asked for, not on the size of the number, and it leaves the
    // text readable afterwards.
    EXPECT_THROW(value.GetLong(), CXTException);
    EXPECT_EQ(value.GetText(), u"12");
}

TEST(CXTDataTest, EachKindDeliversOnlyItsOwnType)
{
    CXTInt five(5);
    EXPECT_EQ(five.GetText(), u"5");
    EXPECT_EQ(five.GetInt(), 5);
    // Nothing is converted between kinds: 5 is not delivered as 5.0, as true or as a long, so a
    // reader must ask for the type that was stored.
    EXPECT_THROW(five.GetDouble(), CXTException);
    EXPECT_THROW(five.GetBool(), CXTException);
    EXPECT_THROW(five.GetLong(), CXTException);

    CXTLong seven(7);
    EXPECT_EQ(seven.GetLong(), 7);
    EXPECT_THROW(seven.GetInt(), CXTException);

    CXTDouble real(2.5);
    // Six decimals are written, as the %f format does, hence the trailing zeros.
    EXPECT_EQ(real.GetText(), u"2.500000");
    // Clone returns a new object that the caller has to delete.
    std::unique_ptr<CXTData> clone(real.Clone());
    EXPECT_EQ(CXTData::GetKindName(clone->GetKind()), u"DOUBLE");
    EXPECT_DOUBLE_EQ(clone->GetDouble(), 2.5);
    EXPECT_THROW(real.GetInt(), CXTException);

    CXTNull none;
    EXPECT_EQ(none.GetText(), u"<CXTNull>");
    EXPECT_THROW(none.GetInt(), CXTException);
    // A field and record of -1 mark a value that stands in no table.
    EXPECT_EQ(none.GetField(), -1);
    EXPECT_EQ(none.GetRecord(), -1);

    int target = 0;
    CXTPointer pointer(&target);
    EXPECT_EQ(pointer.GetText().Left(3), u"<p>");
    EXPECT_THROW(pointer.GetInt(), CXTException);

    EXPECT_EQ(CXTData::GetKindName(CXTData::KIND_POINTER), u"POINTER");
    // A number that belongs to no kind gives an empty name instead of a failure.
    EXPECT_EQ(CXTData::GetKindName(9), u"");
}

TEST(CXTDataTest, RealTextHoldsEveryDigitOfALargeValue)
{
    for (double number : {1e300, -1.7976931348623157e308, 123456789012345678901234567890.0}) {
        // The negative value needs the most room: a sign, 309 digits, a point, six decimals and
        // the terminator make 318 characters.
        char expected[400];
        std::snprintf(expected, sizeof expected, "%f", number);
        EXPECT_EQ(CXTDouble(number).GetText().ToUtf8(), expected);
    }
}

TEST(CXTDataTest, CloneIsANewValueNeverStoredAndWithoutTheOldFailure)
{
    CXTable table;
    table.SetString(1, 2, u"x7");
    CXTData* stored = table.GetAt(1, 2);
    // The failure is provoked first so that the stored value carries an error text; without it the
    // check for an empty error on the clone would prove nothing.
    EXPECT_THROW(stored->GetInt(), CXTException);
    std::unique_ptr<CXTData> clone(stored->Clone());
    EXPECT_EQ(clone->GetText(), u"x7");
    EXPECT_EQ(clone->GetKind(), CXTData::KIND_STRING);
    EXPECT_EQ(clone->GetField(), -1);
    EXPECT_EQ(clone->GetRecord(), -1);
    EXPECT_TRUE(clone->GetErrorText().IsEmpty());
    EXPECT_EQ(stored->GetField(), 1) << "the original keeps its place";
}

// A value whose copy runs out of memory, as a clone of a large text may.
class OutOfMemoryValue : public CXTData {
public:
    OutOfMemoryValue() : CXTData(KIND_STRING) {}
    // CloneOf copies through this constructor, so the exception arises inside Clone, where it has
    // to be caught and translated.
    OutOfMemoryValue(const OutOfMemoryValue& other) : CXTData(other) { throw std::bad_alloc(); }
    CXTData* Clone() const override { return CloneOf(*this); }
    CString GetText() const override { return CString(u"big"); }
};

TEST(CXTDataTest, CloneReportsAFailedAllocationAsARefusal)
{
    OutOfMemoryValue value;
    try {
        std::unique_ptr<CXTData> clone(value.Clone());
        ADD_FAILURE() << "no clone can be made";
    } catch (const CXTException& failure) {
        // The std::bad_alloc arrives as a CXTException, so callers need only one handler, and the
        // same text stays on the value that was to be copied.
        EXPECT_NE(failure.GetText().Find(u"alloc"), -1) << failure.GetText().ToUtf8();
        EXPECT_EQ(value.GetErrorText(), failure.GetText());
    }
}

TEST(CXTableTest, StoresOneValuePerPlaceAndCountsOnlyGrow)
{
    CXTable table;
    table.SetString(1, 2, u"first");
    table.SetString(1, 2, u"second");
    EXPECT_EQ(table.GetAt(1, 2)->GetText(), u"second");
    EXPECT_EQ(table.GetAt(1, 2)->GetField(), 1);
    EXPECT_EQ(table.GetAt(1, 2)->GetRecord(), 2);
    // The counts are the highest used index plus one, not the number of values: a single value at
    // field 1, record 2 gives 2 fields and 3 records.
    EXPECT_EQ(table.GetFieldCount(), 2);
    EXPECT_EQ(table.GetRecordCount(), 3);

    // Negative places and a null value are passed over without an exception and without growing
    // the counts.
    table.SetAt(-1, 0, new CXTInt(1));
    table.SetAt(0, -1, new CXTInt(1));
    table.SetAt(0, 0, nullptr);
    table.SetInt(-1, 4, 3);
    EXPECT_EQ(table.GetFieldCount(), 2);
    EXPECT_EQ(table.GetRecordCount(), 3);
    EXPECT_EQ(table.GetAt(0, 0), nullptr);
}

TEST(CXTableTest, NextRecordIsOnePastTheLastOccupiedOne)
{
    CXTable table;
    EXPECT_EQ(table.NextRecord(0), 0);
    table.SetString(0, 0, u"a");
    table.SetString(0, 5, u"b");
    // The gap in records 1 to 4 is not filled: the last occupied record is 5, so the next is 6.
    // Each field counts for itself, which is why field 1 still starts at 0.
    EXPECT_EQ(table.NextRecord(0), 6);
    EXPECT_EQ(table.NextRecord(1), 0);
    table.AppendString(0, u"c");
    EXPECT_EQ(table.GetAt(0, 6)->GetText(), u"c");
    table.Clear();
    EXPECT_EQ(table.NextRecord(0), 0);
    EXPECT_EQ(table.GetRecordCount(), 0);
}

TEST(CXTableTest, LookupNeedsExactlyOneRecordAndIgnoresCase)
{
    CXTable table;
    const CString key = u"ZELSystems.Orquil.BatchProcess.Crop@Activated";
    table.AppendString(0, u"zelsystems.orquil.batchprocess.CROP@activated");
    table.AppendString(1, u"true");
    ASSERT_NE(table.Lookup(key), nullptr);
    EXPECT_EQ(table.Lookup(key)->GetText(), u"true");

    table.AppendString(0, u"Only.A.Key");
    EXPECT_EQ(table.Lookup(u"only.a.key"), nullptr) << "a record without a value gives none";

    table.AppendString(0, key);
    // Field 1 has one value so far, so this one lands in record 1, beside Only.A.Key, while the
    // key above went to record 2. The lookup fails regardless, as the key now stands in records 0
    // and 2.
    table.AppendString(1, u"false");
    EXPECT_EQ(table.Lookup(key), nullptr) << "a key in two records is not found";
}

TEST(CXTableTest, MatchesByWholeTextOrPart)
{
    CXTStr value{CString(u"Exposure.Curve.RGBCurve.Point@x")};
    EXPECT_TRUE(
        CXTable::Matches(&value, u"exposure.curve.rgbcurve.point@X", CXTable::MATCH_WHOLE | CXTable::MATCH_ANY_CASE));
    EXPECT_FALSE(CXTable::Matches(&value, u"exposure.curve.rgbcurve.point@X", CXTable::MATCH_WHOLE));
    EXPECT_TRUE(CXTable::Matches(&value, u"rgbcurve.POINT", CXTable::MATCH_PART | CXTable::MATCH_ANY_CASE));
    EXPECT_FALSE(CXTable::Matches(&value, u"rgbcurve.POINT", CXTable::MATCH_PART));
    // With neither MATCH_WHOLE nor MATCH_PART given nothing matches, although the text contains
    // the word.
    EXPECT_FALSE(CXTable::Matches(&value, u"Point", CXTable::MATCH_ANY_CASE));
    EXPECT_FALSE(CXTable::Matches(nullptr, u"", CXTable::MATCH_PART));
}

TEST(CXTableTest, FieldWidthCountsAMissingValueAsNull)
{
    CXTable table;
    table.SetString(0, 0, u"ab");
    table.SetString(0, 2, u"abc");
    // The stored texts have 2 and 3 characters; it is the gap at record 1 that widens the field to
    // 6. Field 1 was never used and gives 0, as a negative field does.
    EXPECT_EQ(table.FieldWidth(0), 6);
    EXPECT_EQ(table.FieldWidth(1), 0);
    EXPECT_EQ(table.FieldWidth(-1), 0);
}

TEST(CXTableTest, CloneCopiesEveryPlaceAndOptionsStayInRange)
{
    CXTable table;
    table.SetString(0, 3, u"key");
    table.SetInt(1, 3, 42);
    table.SetOption(5);
    // An option number out of range is ignored, and the option set before it stays.
    table.SetOption(16);
    std::unique_ptr<CXTable> copy(table.Clone());
    EXPECT_EQ(copy->GetAt(1, 3)->GetInt(), 42);
    EXPECT_EQ(copy->GetAt(1, 3)->GetRecord(), 3);
    // The copy holds values of its own, so changing or destroying one table leaves the other
    // intact.
    EXPECT_NE(copy->GetAt(1, 3), table.GetAt(1, 3));
    EXPECT_EQ(copy->GetRecordCount(), 4);
    EXPECT_TRUE(table.HasOption(5));
    EXPECT_FALSE(table.HasOption(16));
    EXPECT_FALSE(table.Dump().IsEmpty());
}

} // namespace
