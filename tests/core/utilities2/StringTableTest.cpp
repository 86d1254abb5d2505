#include "core/StringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

char16_t* Copy(std::u16string_view text)
{
    auto* copy = new char16_t[text.size() + 1];
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = 0;
    return copy;
}

struct OwnedTable : StringTable {
    explicit OwnedTable(std::initializer_list<std::u16string_view> texts)
    {
        SetOwnsItems(true);
        for (auto text : texts)
            Add(Copy(text));
    }
    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> out;
        for (const char16_t* item : *this)
            out.emplace_back(item);
        return out;
    }
};

using Texts = std::vector<std::u16string>;

TEST(StringTable, SortsByCodeUnitsOrWithoutCase)
{
    OwnedTable table{u"b", u"B", u"a"};
    table.Sort(false);
    EXPECT_EQ(table.Texts(), (Texts{u"B", u"a", u"b"}));
    table.Sort(true);
    EXPECT_EQ(table.Texts()[0], u"a");

    OwnedTable units{u"\u00e9", u"z", u"ab", u"a"};
    units.Sort(false);
    EXPECT_EQ(units.Texts(), (Texts{u"a", u"ab", u"z", u"\u00e9"})) << "a prefix first, units unsigned";
    OwnedTable mixed{u"b", u"A", u"c", u"a", u"B"};
    mixed.Sort(true);
    const Texts sorted = mixed.Texts();
    for (int i : {0, 1})
        EXPECT_TRUE(sorted[i] == u"a" || sorted[i] == u"A");
    for (int i : {2, 3})
        EXPECT_TRUE(sorted[i] == u"b" || sorted[i] == u"B");
    EXPECT_EQ(sorted[4], u"c");
}

TEST(StringTable, FindsInASortedTable)
{
    OwnedTable empty{};
    EXPECT_EQ(empty.Find(u"a"), nullptr);
    OwnedTable table{u"delta", u"alpha", u"Charlie", u"bravo"};
    table.Sort(false);
    for (const char16_t* text : {u"alpha", u"bravo", u"Charlie", u"delta"}) {
        char16_t* const* slot = table.Find(text);
        ASSERT_NE(slot, nullptr) << std::u16string(text).size();
        EXPECT_EQ(std::u16string(*slot), text);
    }
    EXPECT_EQ(table.Find(u"charlie"), nullptr);
    EXPECT_EQ(table.Find(u"echo"), nullptr);
    EXPECT_EQ(table.Find(nullptr), nullptr);
}

TEST(StringTable, InsertSortedNoCaseKeepsTheOrder)
{
    OwnedTable table{u"a", u"k", u"z"};
    EXPECT_EQ(table.InsertSortedNoCase(Copy(u"M")), 2);
    EXPECT_EQ(table.Texts(), (Texts{u"a", u"k", u"M", u"z"}));
    EXPECT_EQ(table.InsertSortedNoCase(Copy(u"K")), 2) << "after the equal one";
    EXPECT_EQ(table.Texts(), (Texts{u"a", u"k", u"K", u"M", u"z"}));
    EXPECT_EQ(table.InsertSortedNoCase(Copy(u"0")), 0);
    EXPECT_EQ(table.InsertSortedNoCase(Copy(u"zz")), 6);
    EXPECT_EQ(table.InsertSortedNoCase(nullptr), -1);
    EXPECT_EQ(table.GetCount(), 7);
}

TEST(StringTable, GrowsPastItsInitialSize)
{
    StringTable table(2);
    table.SetOwnsItems(true);
    for (int i = 0; i < 100; ++i)
        table.InsertSortedNoCase(Copy(std::u16string(1, static_cast<char16_t>(u'a' + (i * 7) % 26))));
    EXPECT_EQ(table.GetCount(), 100);
    for (int i = 1; i < table.GetCount(); ++i)
        EXPECT_LE(std::u16string(table.GetAt(i - 1)), std::u16string(table.GetAt(i)));
}

} // namespace
