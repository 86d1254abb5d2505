// A value against a range record: bounds and range kinds of integer, double and rational records,
// and values of another type or without data never match.
#include "metadata/CMetadataGroupDefn.h"
#include "metadata/MetadataValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

MetadataField& RangeTestField(int type)
{
    static std::vector<std::unique_ptr<MetadataField>> fields;
    fields.push_back(std::make_unique<MetadataField>(96, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    fields.back()->SetType(type);
    return *fields.back();
}

MetadataValue IntegerValue(std::int32_t v)
{
    MetadataValue value;
    value.SetInt(&RangeTestField(kFieldTypeInteger), v);
    return value;
}

MetadataValue DoubleValue(double v)
{
    MetadataValue value;
    value.SetDouble(&RangeTestField(kFieldTypeDouble), v);
    return value;
}

MetadataValue RationalValue(std::int32_t n, std::int32_t d)
{
    MetadataValue value;
    value.SetRational(&RangeTestField(kFieldTypeRational), Rational(n, d));
    return value;
}

TEST(MetadataValueRangeTest, ValuesMatchByTheRecordsBoundsAndKind)
{
    const CMetadataGroupDefn isoBetween(0, 100, 200);
    const CMetadataGroupDefn isoAtLeast(0, 800, kGroupRangeAtLeast);
    const CMetadataGroupDefn isoAtMost(0, 50, kGroupRangeAtMost);
    const CMetadataGroupDefn focalBetween(0, kGroupValueDouble, 34.0, 66.0);
    const CMetadataGroupDefn focalUpTo(0, kGroupValueDouble, 34.0, 66.0, kGroupRangeUpTo);
    const CMetadataGroupDefn sizeBelow(0, kGroupValueDouble, 1024.0, kGroupRangeBelow);
    const CMetadataGroupDefn exposureBetween(0, kGroupValueRational, 0.0124, 0.0249);

    struct Case {
        const char* what;
        MetadataValue value;
        const CMetadataGroupDefn& range;
        bool matches;
    };
    const Case cases[] = {
        {"integer at the lower bound", IntegerValue(100), isoBetween, true},
        {"integer at the upper bound", IntegerValue(200), isoBetween, true},
        {"integer above the upper bound", IntegerValue(201), isoBetween, false},
        {"integer below the lower bound", IntegerValue(99), isoBetween, false},
        {"integer at least, at the bound", IntegerValue(800), isoAtLeast, true},
        {"integer at least, under the bound", IntegerValue(799), isoAtLeast, false},
        {"integer at most", IntegerValue(50), isoAtMost, true},
        {"integer at most, over", IntegerValue(51), isoAtMost, false},
        {"double inside", DoubleValue(50.0), focalBetween, true},
        {"double at the upper bound", DoubleValue(66.0), focalBetween, true},
        {"double at the upper bound of an up-to range", DoubleValue(66.0), focalUpTo, false},
        {"double below", DoubleValue(1023.5), sizeBelow, true},
        {"double at a below bound", DoubleValue(1024.0), sizeBelow, false},
        {"rational as its quotient", RationalValue(1, 60), exposureBetween, true},
        {"rational outside", RationalValue(1, 30), exposureBetween, false},
        {"rational with a zero denominator", RationalValue(1, 0), exposureBetween, false},
        {"double value against an integer record", DoubleValue(150.0), isoBetween, false},
        {"integer value against a double record", IntegerValue(50), focalBetween, false},
        {"rational value against a double record", RationalValue(100, 2), focalBetween, true},
        {"no value at all", MetadataValue(), isoBetween, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.MatchesRange(c.range), c.matches) << c.what;
}

} // namespace
