/*
 * Checks the group label and sort value that the grouper derives from an entry for a given tag. A
 * helper resets the value, calls the grouper and keeps its return value beside it, so a test can
 * tell an empty group, which succeeds with an empty label, from a failure. Labels come from the
 * language bundle and the user locale, and size classes from the group definition store, so SetUp
 * prepares all of these first.
 */
#include "metadata/CMetadataGrouper.h"
#include "metadata/CMetadataGroupDefn.h"

#include "FakeMetadataEntry.h"
#include "core/LocaleFormat.h"
#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using orquil::lang::LoadString;

class MetadataGrouperTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        CMetadataGroupDefnStore::InitLock();
        // Fixes the locale, because the date labels below are compared as English text.
        orquil::locale::SetUserLocale(orquil::locale::LocaleDataFor("en_US"));
        dateField.SetType(kFieldTypeDateTime);
    }
    void TearDown() override
    {
        CMetadataGroupDefnStore::DeleteLock();
        orquil::lang::UnloadBundle();
    }

    std::u16string Label(FakeMetadataEntry& entry, int tag, int dateMode = -1)
    {
        std::u16string label;
        // Set afresh for each call, so a value from an earlier label cannot pass for a new one.
        value = -1;
        result = grouper.GetGroupKey(entry, label, tag, dateMode, value);
        return label;
    }

    CMetadataGrouper grouper;
    MetadataField dateField{83, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::int64_t value = 0;
    bool result = false;
};

TEST_F(MetadataGrouperTest, RatingTaggedAndEditState)
{
    FakeMetadataEntry entry(u"/a.jpg");
    entry.rating = 3;
    // The expected label is a space, the bundle's text and the rating number, so the test holds
    // for whatever wording the bundle has.
    EXPECT_EQ(Label(entry, 21), u" " + LoadString(17078) + u" 3");
    entry.rating = 0;
    EXPECT_EQ(Label(entry, 21), u"");
    // A rating of 0 is an answer with an empty label, while the folder below gets no answer at
    // all.
    EXPECT_TRUE(result);
    EXPECT_EQ(Label(entry, 24), LoadString(17298));
    entry.developed = true;
    EXPECT_EQ(Label(entry, 28), LoadString(17119));
    // developed is still true here, so this shows that the edited state wins when both are set.
    entry.edited = true;
    EXPECT_EQ(Label(entry, 28), LoadString(17121));

    FakeMetadataEntry folder(u"/photos");
    folder.folder = true;
    EXPECT_EQ(Label(folder, 21), u"");
    EXPECT_FALSE(result);
}

TEST_F(MetadataGrouperTest, PixelCountClasses)
{
    struct Case {
        std::int32_t width, height;
        std::int64_t value;
    };
    // The products are 500000, 500500, 12000000 and 12004000, so each pair sits at or just past a
    // class limit. 70000 × 70000 is 4.9 billion, more than 32 bits hold, and must still land in
    // the top class.
    for (const Case& c : {Case{1000, 500, 0}, Case{1001, 500, 1}, Case{4000, 3000, 5}, Case{4000, 3001, 6},
                          Case{70000, 70000, 6}}) {
        FakeMetadataEntry entry(u"/a.jpg");
        entry.width = c.width;
        entry.height = c.height;
        EXPECT_FALSE(Label(entry, 47).empty());
        EXPECT_EQ(value, c.value) << c.width << "x" << c.height;
    }
    FakeMetadataEntry negative(u"/a.jpg");
    negative.width = -5;
    negative.height = 10;
    // A negative side gives an empty label rather than the lowest class.
    EXPECT_EQ(Label(negative, 47), u"");
}

TEST_F(MetadataGrouperTest, DateTakenByDayMonthAndYear)
{
    FakeMetadataEntry entry(u"/a.jpg");
    entry.values[83].SetInt64(&dateField, 129446725200000000); // 15 March 2011 14:22
    EXPECT_EQ(Label(entry, 83, kGroupByMonth), u"March, 2011");
    // The value is the start of the period in units of 100 nanoseconds. The day value further down
    // is 517200000000 below the entry's time, which is 51720 seconds or 14:22. The month value
    // lies another 14 days back, and the year value 59 days before that.
    EXPECT_EQ(value, 129434112000000000);
    EXPECT_EQ(Label(entry, 83, kGroupByYear), u"2011");
    EXPECT_EQ(value, 129383136000000000);
    EXPECT_EQ(Label(entry, 83, kGroupByDay), u"Tuesday, March 15, 2011");
    EXPECT_EQ(value, 129446208000000000);
    // Without a date mode the call succeeds but yields no label.
    EXPECT_EQ(Label(entry, 83, -1), u"");
    EXPECT_TRUE(result);
}

TEST_F(MetadataGrouperTest, FileSizeClassesAndFirstLetters)
{
    FakeMetadataEntry entry(u"/dir/\u00e9clair.jpg");
    // 307200 bytes are 300 × 1024, the first size in class 1.
    entry.fileSize = 307200;
    EXPECT_EQ(Label(entry, 8), LoadString(17244));
    EXPECT_EQ(value, 1);
    // Too large for 32 bits, so a size cut short on the way could fall into a lower class.
    entry.fileSize = 10'000'000'000ull;
    Label(entry, 8);
    EXPECT_EQ(value, 6);
    // The letter comes from the file name, not from the folder, and is raised to a capital even
    // outside ASCII.
    EXPECT_EQ(Label(entry, 999), u"\u00c9");

    // With the store gone, grouping by size has to fail. InitLock afterwards brings it back for
    // TearDown.
    CMetadataGroupDefnStore::DeleteLock();
    Label(entry, 8);
    EXPECT_FALSE(result);
    CMetadataGroupDefnStore::InitLock();

    std::u16string label;
    CMetadataGrouper::GetNoValueLabel(56, label);
    EXPECT_EQ(label, LoadString(17250));
    // A tag without its own text gets the general one.
    CMetadataGrouper::GetNoValueLabel(12345, label);
    EXPECT_EQ(label, LoadString(17255));
}

} // namespace
