#include "metadata/CMetadataSorter.h"

#include "FakeMetadataEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <memory>
#include <random>

namespace {

class MetadataSorterTest : public testing::Test {
protected:
    FakeMetadataEntry& Entry(std::u16string path)
    {
        entries.emplace_back(std::move(path));
        return entries.back();
    }
    MetadataField& Field(int tag, int type)
    {
        fields.push_back(std::make_unique<MetadataField>(tag, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        fields.back()->SetType(type);
        return *fields.back();
    }
    /// The file names after sorting every entry made so far.
    std::vector<std::u16string> Sorted(const SortRule& rule)
    {
        std::vector<IMetadataEntry*> list;
        for (auto& entry : entries)
            list.push_back(&entry);
        SortMetadataEntries(list, rule);
        std::vector<std::u16string> names;
        for (IMetadataEntry* entry : list)
            names.emplace_back(FileNameOfPath(entry->GetPath()));
        return names;
    }

    std::deque<FakeMetadataEntry> entries;
    std::vector<std::unique_ptr<MetadataField>> fields;
};

using Names = std::vector<std::u16string>;

SortRule ByKey(int key, bool descending, int type, bool numericAware = true, bool foldersFirst = false)
{
    return SortRule(key, descending, 0, 0, 0, foldersFirst, numericAware, type, 3);
}

TEST_F(MetadataSorterTest, NamesCompareNumericAwareOrWithoutCase)
{
    Entry(u"/a/img10.jpg");
    Entry(u"/b/IMG2.jpg");
    Entry(u"/c/img1.jpg");
    EXPECT_EQ(Sorted(ByKey(4, false, 5)), (Names{u"img1.jpg", u"IMG2.jpg", u"img10.jpg"}));
    EXPECT_EQ(Sorted(ByKey(4, false, 5, false)), (Names{u"img1.jpg", u"img10.jpg", u"IMG2.jpg"}));
    EXPECT_EQ(Sorted(ByKey(4, true, 5)), (Names{u"img10.jpg", u"IMG2.jpg", u"img1.jpg"}));

    FakeMetadataEntry same1(u"/x/a.jpg"), same2(u"/y/a.jpg");
    EXPECT_EQ(CMetadataSorter::CompareEntries(same1, same2, ByKey(4, false, 5)), 0);
}

TEST_F(MetadataSorterTest, CustomPositionsComeFirstInEitherDirection)
{
    Entry(u"/five.jpg").sortOrder = 5;
    Entry(u"/none.jpg").sortOrder = -1;
    Entry(u"/two.jpg").sortOrder = 2;
    for (int descending : {0, 1}) {
        const SortRule rule(2, descending, 1, 0, 0, 0, 1, 0, 3);
        EXPECT_EQ(Sorted(rule), (Names{u"two.jpg", u"five.jpg", u"none.jpg"})) << descending;
    }
}

TEST_F(MetadataSorterTest, EqualPositionsFallBackToNamesBothWays)
{
    FakeMetadataEntry a(u"/a.jpg"), b(u"/b.jpg");
    a.sortOrder = b.sortOrder = 3;
    const SortRule rule(2, 0, 1, 0, 0, 0, 1, 0, 3);
    EXPECT_LT(CMetadataSorter::CompareEntries(a, b, rule), 0);
    EXPECT_GT(CMetadataSorter::CompareEntries(b, a, rule), 0);
    EXPECT_EQ(CMetadataSorter::CompareEntries(a, a, rule), 0);

    for (int i = 0; i < 10000; ++i)
        Entry(u"/p/" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u".jpg").sortOrder = 7;
    const Names names = Sorted(rule);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST_F(MetadataSorterTest, MissingValuesFollowInBothDirections)
{
    MetadataField& date = Field(83, kFieldTypeDateTime);
    auto dated = [&](std::u16string name, std::int64_t time) {
        FakeMetadataEntry& entry = Entry(std::move(name));
        entry.values[83].SetInt64(&date, time);
    };
    dated(u"/old.jpg", 100);
    dated(u"/new.jpg", 300);
    dated(u"/zero.jpg", 0);
    Entry(u"/m1.jpg");
    Entry(u"/m2.jpg");
    EXPECT_EQ(Sorted(ByKey(83, false, 4)), (Names{u"old.jpg", u"new.jpg", u"zero.jpg", u"m1.jpg", u"m2.jpg"}));
    EXPECT_EQ(Sorted(ByKey(83, true, 4)), (Names{u"zero.jpg", u"new.jpg", u"old.jpg", u"m2.jpg", u"m1.jpg"}));
}

TEST_F(MetadataSorterTest, BooleansDoublesAndTextsOrderByTheirType)
{
    MetadataField& tagged = Field(24, kFieldTypeBoolean);
    Entry(u"/off.jpg").values[24].SetInt(&tagged, 0);
    Entry(u"/on.jpg").values[24].SetInt(&tagged, 1);
    EXPECT_EQ(Sorted(ByKey(24, false, 3)), (Names{u"on.jpg", u"off.jpg"}));
    EXPECT_EQ(Sorted(ByKey(24, true, 3)), (Names{u"off.jpg", u"on.jpg"}));

    entries.clear();
    MetadataField& size = Field(8, kFieldTypeDouble);
    Entry(u"/big.jpg").values[8].SetDouble(&size, 2e9);
    Entry(u"/small.jpg").values[8].SetDouble(&size, 10);
    Entry(u"/nan.jpg").values[8].SetDouble(&size, std::nan(""));
    EXPECT_EQ(Sorted(ByKey(8, false, 2)), (Names{u"small.jpg", u"big.jpg", u"nan.jpg"}));

    entries.clear();
    MetadataField& caption = Field(19, kFieldTypeString);
    Entry(u"/1.jpg").values[19].SetString(&caption, u"shot 10");
    Entry(u"/2.jpg").values[19].SetString(&caption, u"Shot 9");
    EXPECT_EQ(Sorted(ByKey(19, false, 5)), (Names{u"2.jpg", u"1.jpg"}));
    EXPECT_EQ(Sorted(ByKey(19, false, 5, false)), (Names{u"1.jpg", u"2.jpg"}));
}

TEST_F(MetadataSorterTest, FoldersFirstWhateverTheDirection)
{
    Entry(u"/b.jpg");
    Entry(u"/a").folder = true;
    Entry(u"/c").folder = true;
    EXPECT_EQ(Sorted(ByKey(4, true, 5, true, true)), (Names{u"c", u"a", u"b.jpg"}));
}

TEST_F(MetadataSorterTest, ImageFactsCompareWithoutOverflow)
{
    FakeMetadataEntry& large = Entry(u"/large.tif");
    large.width = large.height = 20000;
    large.bits = 48;
    large.pages = 1;
    large.formatCode = 1;
    FakeMetadataEntry& small = Entry(u"/small.tif");
    small.width = small.height = 10;
    small.bits = 8;
    small.pages = 1;
    small.formatCode = 1;
    Entry(u"/unknown.tif");
    EXPECT_EQ(Sorted(ByKey(46, false, 5)), (Names{u"small.tif", u"large.tif", u"unknown.tif"}));
    EXPECT_EQ(Sorted(ByKey(49, true, 5)), (Names{u"large.tif", u"small.tif", u"unknown.tif"}));
    large.pages = INT32_MAX;
    small.pages = 1;
    EXPECT_EQ(Sorted(ByKey(46, true, 5)), (Names{u"large.tif", u"small.tif", u"unknown.tif"}));
}

TEST_F(MetadataSorterTest, IdentifierValuesTieAndFallToNames)
{
    MetadataField& id = Field(1, kFieldTypeID);
    FakeMetadataEntry& b = Entry(u"/b.jpg");
    FakeMetadataEntry& a = Entry(u"/a.jpg");
    a.values[1].Reset(&id);
    b.values[1].Reset(&id);
    EXPECT_EQ(Sorted(ByKey(1, false, 1)), (Names{u"a.jpg", u"b.jpg"}));
}

TEST_F(MetadataSorterTest, SortedOrderIsCompareEntriesOrderTiesIncluded)
{
    MetadataField& id = Field(1, kFieldTypeID);
    MetadataField& size = Field(8, kFieldTypeDouble);
    MetadataField& caption = Field(19, kFieldTypeString);
    MetadataField& tagged = Field(24, kFieldTypeBoolean);
    MetadataField& count = Field(30, kFieldTypeInteger);
    MetadataField& date = Field(83, kFieldTypeDateTime);
    // Names that tie (the same name in two folders, leading zeros, case), names without a sort key
    // (sharp s, a surrogate pair) beside their look-alikes, and texts of the same kinds.
    const std::u16string names[] = {u"img2.jpg",      u"IMG2.jpg", u"img02.jpg", u"img10.jpg",     u"a",
                                    u"stra\u00DFe", u"STRASSE", u"strasse",   u"\U0001F600.jpg", u"",
                                    u"\u00C9t\u00E9", u"\u00E9T\u00C9", u"b 1", u"b01"};
    const std::u16string texts[] = {u"shot 10", u"Shot 9", u"stra\u00DFe", u"STRASSE", u"", u"a01", u"a1"};
    const double doubles[] = {std::nan(""), -0.0, 0.0, 1.5, -3, 2e9};
    std::mt19937 random(11);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int i = 0; i < 400; ++i) {
        FakeMetadataEntry& entry = Entry(u"/f" + std::u16string(1, static_cast<char16_t>(u'0' + pick(3))) + u"/" +
                                         names[pick(std::size(names))]);
        entry.folder = pick(5) == 0;
        entry.sortOrder = pick(4) - 1;
        entry.categorySortOrder = pick(3) - 1;
        if (pick(4) != 0) {
            entry.width = pick(3) * 100;
            entry.height = pick(3) * 100;
            entry.bits = pick(2) == 0 ? 8 : 24;
            entry.pages = pick(2) + 1;
            entry.formatCode = 1;
        }
        if (pick(4) != 0)
            entry.values[1].Reset(&id);
        if (pick(4) != 0)
            entry.values[8].SetDouble(&size, doubles[pick(std::size(doubles))]);
        if (pick(4) != 0)
            entry.values[19].SetString(&caption, texts[pick(std::size(texts))]);
        if (pick(4) != 0)
            entry.values[24].SetInt(&tagged, pick(3));
        if (pick(4) != 0)
            entry.values[30].SetInt(&count, pick(5) - 2);
        if (pick(4) != 0)
            entry.values[83].SetInt64(&date, (pick(4) - 1) * 100);
    }
    struct KeyCase {
        int key;
        int valueType;
    };
    const KeyCase keys[] = {{4, kFieldTypeString},   {1, kFieldTypeID},        {8, kFieldTypeDouble},
                            {19, kFieldTypeString},  {24, kFieldTypeBoolean},  {30, kFieldTypeInteger},
                            {83, kFieldTypeDateTime}, {46, kFieldTypeInteger}, {47, kFieldTypeInteger},
                            {49, kFieldTypeInteger}};
    std::vector<IMetadataEntry*> list;
    for (auto& entry : entries)
        list.push_back(&entry);
    list.push_back(list[5]); // one entry twice
    auto check = [&](const SortRule& rule) {
        std::vector<IMetadataEntry*> expected = list;
        std::sort(expected.begin(), expected.end(), [&](IMetadataEntry* a, IMetadataEntry* b) {
            return CMetadataSorter::CompareEntries(*a, *b, rule) < 0;
        });
        std::vector<IMetadataEntry*> sorted = list;
        SortMetadataEntries(sorted, rule);
        // Entries that compare equal keep no defined order: every place holds one equal to the
        // reference's, and every entry is there as often as in the list.
        bool same = sorted.size() == expected.size();
        for (std::size_t i = 0; same && i < sorted.size(); ++i)
            same = CMetadataSorter::CompareEntries(*sorted[i], *expected[i], rule) == 0;
        std::vector<IMetadataEntry*> sortedSet = sorted;
        std::vector<IMetadataEntry*> listSet = list;
        std::sort(sortedSet.begin(), sortedSet.end());
        std::sort(listSet.begin(), listSet.end());
        EXPECT_TRUE(same && sortedSet == listSet)
            << "key " << rule.key << " descending " << rule.descending << " folders " << rule.foldersFirst
            << " numeric " << rule.numericAware << " custom " << rule.customOrder << " category "
            << rule.categoryOrder;
        if (!SortsByDate(rule))
            return;
        // The same order from dates read beforehand, in one pass.
        DateSortOrder dates(rule, list.size());
        for (IMetadataEntry* entry : list) {
            const bool folder = rule.foldersFirst && entry->IsFolder(rule.folderTestArgument, false);
            std::int64_t ticks = 0;
            const bool dated = entry->GetDateTicks(rule.key, ticks, rule.readMode);
            dates.Add(dated, ticks, folder);
        }
        const SortEntryNames names{[&](std::uint32_t i) { return list[i]->GetPath(); },
                                   [&](std::uint32_t a, std::uint32_t b) { return list[a] == list[b]; }};
        std::vector<IMetadataEntry*> byDates;
        for (const std::uint32_t index : dates.Sorted(names))
            byDates.push_back(list[index]);
        EXPECT_TRUE(byDates == sorted) << "dates read beforehand, descending " << rule.descending << " folders "
                                         << rule.foldersFirst << " numeric " << rule.numericAware;
    };
    for (const KeyCase& key : keys)
        for (int descending : {0, 1})
            for (int foldersFirst : {0, 1})
                for (int numericAware : {0, 1})
                    check(SortRule(key.key, descending, 0, 0, 0, foldersFirst, numericAware, key.valueType, 3));
    for (int descending : {0, 1})
        for (int categoryOrder : {0, 1})
            check(SortRule(2, descending, 1, categoryOrder, 0, 0, 1, kFieldTypeInteger, 3));
}

} // namespace
