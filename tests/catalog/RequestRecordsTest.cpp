// The request layer's records: times at millisecond resolution, days, identifier lists and sets,
// folder-root paths, query phrases and keyed collections.

#include "catalog/interface/CDBRecords.h"

#include <gtest/gtest.h>

namespace {

// Omitted time fields default to zero, so a call with only a date means midnight. The day of the
// week stays zero because it is never derived from the date.
SYSTEMTIME At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = WORD(y);
    t.wMonth = WORD(mo);
    t.wDay = WORD(d);
    t.wHour = WORD(h);
    t.wMinute = WORD(mi);
    t.wSecond = WORD(s);
    t.wMilliseconds = WORD(ms);
    return t;
}

// Ids are added one by one, so order and repeats in the braces reach the vector unchanged; the
// cases with doubled ids rely on that.
CDBIDVector Ids(std::initializer_list<std::int64_t> ids)
{
    CDBIDVector v;
    for (auto id : ids)
        v.Add(id);
    return v;
}

} // namespace

TEST(RequestRecordsTest, TimestampsCompareAtWholeMillisecondsAndRoundTripAsText)
{
    const CDBTimestamp a(At(2024, 2, 29, 13, 5, 7, 250));
    // 10'000 ticks make one millisecond. The start time sits on a whole millisecond, so 9'999
    // extra ticks stay within it and compare equal, while 10'000 reach the next one.
    CDBTimestamp b(a.GetTicks() + 9'999);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(0, a.Compare(b));
    b.SetTicks(a.GetTicks() + 10'000);
    EXPECT_TRUE(a < b);
    EXPECT_EQ(-1, a.Compare(b));
    EXPECT_EQ(u"20240229 13:05:07.250", a.ToText());
    CDBTimestamp back;
    EXPECT_TRUE(back.FromText(a.ToText()));
    EXPECT_TRUE(back == a);

    // An all-zero SYSTEMTIME is no calendar date (month 0), yet it maps to zero ticks and back: it
    // stands for the empty time. Anything below one millisecond counts as empty too.
    EXPECT_EQ(0u, CDBTimestamp(SYSTEMTIME{}).GetTicks());
    EXPECT_EQ(SYSTEMTIME{}, CDBTimestamp().ToSystemTime());
    EXPECT_TRUE(CDBTimestamp(9'999).IsEmpty());
    EXPECT_EQ(u"00000000 00:00:00.000", CDBTimestamp().ToText());
    // Starts from a non-zero value so that the zero afterwards proves a failed parse clears the
    // old time.
    CDBTimestamp bad(123'456'789);
    EXPECT_FALSE(bad.FromText(u"2024-02"));
    EXPECT_EQ(0u, bad.GetTicks());

    CDBTimestamp day = a;
    // Steps over the leap day: 29 February plus one day is 1 March, and two days back is 28
    // February. The time of day must survive both moves.
    day.AddDays(1);
    EXPECT_EQ(u"20240301 13:05:07.250", day.ToText());
    day.SubtractDays(2);
    EXPECT_EQ(u"20240228 13:05:07.250", day.ToText());
}

TEST(RequestRecordsTest, ADateIsItsDayAlone)
{
    const CDBTimestamp last(At(2023, 12, 31, 23, 59, 59, 999));
    const CDBDate fromLast(last);
    const CDBDate fromMidnight(CDBTimestamp(At(2023, 12, 31)));
    EXPECT_TRUE(fromLast == fromMidnight);
    EXPECT_TRUE(fromLast == last);
    EXPECT_FALSE(fromLast == CDBTimestamp(At(2024, 1, 1)));
    EXPECT_EQ(u"20231231", fromLast.ToText());
    CDBDate parsed;
    EXPECT_TRUE(parsed.FromText(u"20231231"));
    EXPECT_TRUE(parsed == fromLast);
    EXPECT_FALSE(parsed.FromText(u"2023"));
}

TEST(RequestRecordsTest, IdentifierListsKeepOrderAndRepeats)
{
    CDBIDVector empty;
    std::int64_t id = 0;
    EXPECT_FALSE(empty.GetFirst(id));
    CDBIDVector v = Ids({7, 8});
    // GetCount() is one past the last index. Out-of-range reads answer 0 instead of failing, so 0
    // alone can't tell a missing entry from a stored zero.
    EXPECT_EQ(0, v.GetAt(v.GetCount()));
    EXPECT_EQ(0, v.GetAt(-1));
    ASSERT_TRUE(v.GetFirst(id));
    EXPECT_EQ(7, id);
    ASSERT_TRUE(v.GetNext(id));
    EXPECT_EQ(8, id);
    EXPECT_FALSE(v.GetNext(id));

    struct Case {
        const char* what;
        CDBIDVector left, right;
        void (CDBIDVector::*op)(const CDBIDVector&);
        std::vector<std::int64_t> expected;
    };
    // Repeats are what set these operations apart. Union adds 3 once although the right side holds
    // it twice; Subtract takes out one 2 for the single 2 on the right, leaving {1, 2}; Intersect
    // keeps both left-hand 2s although the right has one; Append drops nothing.
    const Case cases[] = {
        {"union", Ids({1, 2}), Ids({2, 3, 3}), &CDBIDVector::Union, {1, 2, 3}},
        {"subtract", Ids({1, 2, 2}), Ids({2}), &CDBIDVector::Subtract, {1, 2}},
        {"intersect", Ids({1, 2, 2, 4}), Ids({2, 3}), &CDBIDVector::Intersect, {2, 2}},
        {"append", Ids({1}), Ids({1, 2}), &CDBIDVector::Append, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        // The operations change their left operand in place, so each runs on a copy of the
        // constant case.
        CDBIDVector left = c.left;
        (left.*c.op)(c.right);
        EXPECT_EQ(c.expected, left.Ids()) << c.what;
    }

    CDBIDSet set;
    EXPECT_TRUE(set.Insert(5));
    EXPECT_FALSE(set.Insert(5));
    EXPECT_TRUE(set.Contains(5));
    EXPECT_TRUE(set.Erase(5));
    EXPECT_FALSE(set.Contains(5));
}

TEST(RequestRecordsTest, CatalogueRootPathsByRootType)
{
    struct Case {
        const char16_t* type;
        const char16_t* name;
        const char16_t* disc;
        const char16_t* expected;
    };
    // The first three types join the type, as spelled in the record, to DISC_ID. Remote uses NAME
    // instead, without its leading slashes or backslashes but with inner ones kept. An unknown
    // type yields an empty path.
    const Case cases[] = {
        {u"Local", u"C:", u"1234-ABCD", u"Local\\1234-ABCD"},
        {u"removable", u"E:", u"99", u"removable\\99"},
        {u"CD/DVD", u"D:", u"disc", u"CD/DVD\\disc"},
        {u"Remote", u"\\\\S\\P", u"", u"Remote\\S\\P"},
        {u"Remote", u"/photos", u"", u"Remote\\photos"},
        {u"Remote", u"nas/pictures", u"", u"Remote\\nas/pictures"},
        {u"Printer", u"x", u"y", u""},
    };
    CDBFolderRootList list;
    std::int64_t id = 1;
    for (const Case& c : cases) {
        CDBFolderRootRec root;
        root.ROOT_TYPE = c.type;
        root.NAME = c.name;
        root.DISC_ID = c.disc;
        EXPECT_EQ(std::u16string(c.expected), GetCatalogRootPath(root));
        auto* stored = new CDBFolderRootRec(root);
        // Ids follow the table order from 1, which is why the lookup by path below expects 4 for
        // the first Remote row.
        stored->FOLD_RT_ID = id++;
        ASSERT_TRUE(list.AddBatch({stored}));
    }
    auto* duplicate = new CDBFolderRootRec;
    duplicate->FOLD_RT_ID = 1;
    EXPECT_FALSE(list.AddBatch({duplicate}));
    // A refused batch leaves its record with the caller, who must delete it.
    delete duplicate;

    // The path lookup ignores case: the stored root gives Remote\S\P.
    ASSERT_NE(nullptr, list.FindByDBPath(u"REMOTE\\s\\p"));
    EXPECT_EQ(4, list.FindByDBPath(u"REMOTE\\s\\p")->FOLD_RT_ID);
    EXPECT_EQ(nullptr, list.FindByDBPath(u"Local\\none"));
    CDBFolderRootList locals;
    list.CopyLocalRoots(locals);
    ASSERT_EQ(1, locals.GetCount());
    EXPECT_NE(list.Find(1), locals.Find(1)); // an own copy
}

TEST(RequestRecordsTest, QueryPhrasesJoinValuesWithCharacterFour)
{
    CDBQueryPhraseRec phrase;
    const CDBTimestamp when(At(2020, 1, 1));
    phrase.Set(u"  CAPTION ", 3, u"", &when, nullptr);
    EXPECT_EQ("CAPTION", phrase.FieldName);
    EXPECT_TRUE(phrase.Time1 == when);
    EXPECT_TRUE(phrase.Time2.IsEmpty());
    // A phrase with an empty value still counts as one value. The first append then fills that
    // slot without a separator, so two appends give a count of 2, not 3.
    EXPECT_EQ(1, phrase.GetValueCount());
    phrase.AppendValue(u"a");
    phrase.AppendValue(u"b");
    // The literal is split because a hex escape takes every hex digit that follows; unsplit, the b
    // would become part of the character code.
    EXPECT_EQ(std::u16string(u"a\x0004"
                             u"b"),
              phrase.Values);
    EXPECT_EQ(2, phrase.GetValueCount());
    EXPECT_EQ(u"a", phrase.GetValue(1));
    EXPECT_EQ(u"b", phrase.GetValue(2));
    // Values are numbered from 1; positions outside the range, 0 included, give an empty string.
    EXPECT_EQ(u"", phrase.GetValue(3));
    EXPECT_EQ(u"", phrase.GetValue(0));
    phrase.ValuesToUpper();
    EXPECT_EQ(u"B", phrase.GetValue(2));
    CDBQueryPhraseRec copy;
    copy.Copy(phrase);
    EXPECT_EQ(phrase.Values, copy.Values);
}

TEST(RequestRecordsTest, KeyedCollectionsRefuseOrReplaceAndOwnedBuffersAreCopied)
{
    CDBDateRangeArray ranges;
    ranges.Fill({{CDBTimestamp(10'000), CDBTimestamp(20'000)}, {CDBTimestamp(30'000), CDBTimestamp(40'000)}});
    ASSERT_EQ(2, ranges.GetCount());
    // Fill keys the ranges by position starting at 1, so key 2 is the second range.
    EXPECT_EQ(30'000u, ranges.Find(2)->Start.GetTicks());

    CollectionClass<CDBKeywordRec> refusing;
    CollectionClass<CDBKeywordRec> replacing(true, true);
    auto* first = new CDBKeywordRec;
    auto* second = new CDBKeywordRec;
    EXPECT_TRUE(refusing.Add(1, first));
    EXPECT_FALSE(refusing.Add(1, second));
    // The refusing collection did not take this record, so it is free to be handed to another one.
    EXPECT_TRUE(replacing.Add(1, second));
    auto* third = new CDBKeywordRec;
    EXPECT_TRUE(replacing.Add(1, third));
    EXPECT_EQ(third, replacing.Find(1));

    CDBSyncDeviceRec device;
    EXPECT_EQ(255, device.IS_PUSH);
    const std::uint8_t rules[] = {1, 2, 3};
    device.Rules.Set(rules, 3);
    CDBSyncDeviceRec copy = device;
    // Clearing the source after the copy shows that the copy has its own buffer; a shared one
    // would lose its three bytes here.
    device.Rules.Clear();
    EXPECT_EQ(3u, copy.Rules.GetLength());
    EXPECT_EQ(2, copy.Rules.Get()[1]);
    EXPECT_EQ(nullptr, device.Rules.Get());

    CDBLookupListItemRec a, b;
    a.VALUE = u"apple";
    b.VALUE = u"Banana";
    // By plain character code "B" (66) sorts before "a" (97), so this order holds only if case is
    // ignored.
    EXPECT_TRUE(LookupListItemBefore(a, b));
    EXPECT_FALSE(LookupListItemBefore(b, a));
}
