/*
 * Exercises IPTC metadata items from single values up to whole tables. Most tests build an item
 * from a record and dataset key, fill it with UTF-8 values, run one Iptc call and compare the
 * stored values or the output buffer afterwards. Failure cases start from known contents, so they
 * show whether a refused call leaves, clears or replaces them. The last test moves items between
 * linked chains and the sorted table, where it matters which side owns the nodes.
 */
#include "metadata/IptcMetadata.h"

#include "core/StringTable.h"
#include "metadata/TextElement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using orquil::metadata::TextValueAt;
using orquil::metadata::TextValueCount;

struct Item {
    explicit Item(std::int32_t key) { Iptc::Init(item, key); }
    Item(std::int32_t key, const std::vector<std::string>& values)
    {
        Iptc::Init(item, key);
        orquil::metadata::SetTextValues(item, values);
    }
    ~Item() { Iptc::FreeValues(item); }
    // Copying is deleted because a second wrapper would hold the same values pointer and free it
    // again.
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    IptcMetadataItem item{};
};

std::vector<std::string> ValuesOf(const IptcMetadataItem& item)
{
    std::vector<std::string> values;
    for (int i = 0; i < TextValueCount(item); ++i)
        values.emplace_back(TextValueAt(item, i));
    return values;
}

// Steps from lead byte to lead byte and fails only when the final sequence runs past the end.
// Continuation bytes are not checked, so this detects a cut character, not malformed UTF-8 in
// general.
bool IsWholeUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (i + length > text.size())
            return false;
        i += length;
    }
    return true;
}

StringTable Strings(std::initializer_list<const char16_t*> texts)
{
    StringTable table;
    table.SetOwnsItems(true);
    for (const char16_t* text : texts) {
        const std::u16string copy(text);
        // The table owns its items, so it needs heap copies rather than the literals themselves.
        // The extra unit holds the terminator.
        auto* owned = new char16_t[copy.size() + 1];
        std::memcpy(owned, copy.c_str(), (copy.size() + 1) * sizeof(char16_t));
        table.Add(owned);
    }
    return table;
}

TEST(IptcCatalogueTest, LimitsAndRepeatableDatasets)
{
    // limit is the result for a second argument of 0 and loose for 1. Keys outside the catalogue
    // give 0 for both and are not repeatable.
    struct Case {
        int record, dataset;
        int limit, loose, repeatable;
    } cases[] = {
        {2, 5, 64, 3072, 0},     {2, 10, 1, 3072, 0},   {2, 25, 64, 3072, 1},   {2, 100, 3, 3, 0},
        {2, 120, 2000, 3072, 0}, {2, 12, 236, 3072, 1}, {99, 1, 3072, 3072, 1}, {99, 10, 3072, 3072, 0},
        {2, 0, 0, 0, 0},         {2, 999, 0, 0, 0},     {1, 5, 0, 0, 0},        {99, 11, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::int32_t key = MakeIptcKey(c.record, c.dataset);
        EXPECT_EQ(Iptc::GetMaxLength(key, 0), c.limit) << c.record << ":" << c.dataset;
        EXPECT_EQ(Iptc::GetMaxLength(key, 1), c.loose) << c.record << ":" << c.dataset;
        EXPECT_EQ(Iptc::IsRepeatableDataset(key), c.repeatable) << c.record << ":" << c.dataset;
    }
    // The dataset sits in the upper 16 bits and the record in the lower: 10 << 16 | 2 is 0xA0002.
    // Sorting by key therefore orders by dataset first.
    EXPECT_EQ(MakeIptcKey(2, 10), 0xA0002);
}

TEST(IptcItemTest, DisplayTexts)
{
    // Coded values become words, and an unknown code such as "3" is shown as stored. A result of 1
    // does not prove that text was written: the caption too long for 8 units returns 1 and leaves
    // "keep". With 5 units the list "abc", "de", "f" yields just "de".
    struct Case {
        int dataset;
        std::vector<std::string> values;
        int room;
        int result;
        std::u16string text;
    } cases[] = {
        {10, {"5"}, 64, 1, u"Normal"},
        {10, {"1"}, 64, 1, u"High"},
        {10, {"8"}, 64, 1, u"Low"},
        {10, {"3"}, 64, 1, u"3"},
        {75, {"a"}, 64, 1, u"morning"},
        {75, {"p"}, 64, 1, u"evening"},
        {75, {"b"}, 64, 1, u"both"},
        {75, {"x"}, 64, 1, u"x"},
        {25, {"a", "b", "c"}, 64, 1, u"a,b,c"},
        {25, {"abc", "de", "f"}, 5, 1, u"de"},
        {120, {"M\xc3\xbcnchen"}, 64, 1, u"M\u00fcnchen"},
        {120, {"too long for the room"}, 8, 1, u"keep"},
        {120, {}, 64, 0, u"keep"},
    };
    for (const Case& c : cases) {
        Item item(MakeIptcKey(2, c.dataset), c.values);
        std::vector<char16_t> buffer(static_cast<std::size_t>(c.room), u'\0');
        // Five units are "keep" plus its terminator, so no row may use a room below 5.
        std::memcpy(buffer.data(), u"keep", 5 * sizeof(char16_t));
        EXPECT_EQ(Iptc::GetDisplayText(item.item, buffer.data(), c.room), c.result) << c.dataset;
        EXPECT_EQ(std::u16string(buffer.data()), c.text) << c.dataset;
    }
    Item keywords(MakeIptcKey(2, 25), {"a", "b", "c"});
    char16_t text[16];
    EXPECT_EQ(Iptc::GetText(keywords.item, text, 16), 1);
    EXPECT_EQ(std::u16string(text), u"a,b,c");
}

TEST(IptcItemTest, DatesAndTimes)
{
    Item time(MakeIptcKey(2, 60), {"102030-0530"});
    SYSTEMTIME value{};
    std::int32_t offset = 0;
    ASSERT_EQ(Iptc::GetTime(time.item, &value, &offset), 1);
    EXPECT_EQ(value.wHour, 10);
    EXPECT_EQ(value.wMinute, 20);
    EXPECT_EQ(value.wSecond, 30);
    // The offset is in signed minutes, and the sign covers both parts: -0530 is -(5 * 60 + 30) =
    // -330.
    EXPECT_EQ(offset, -330);
    ASSERT_EQ(Iptc::SetDateTime(time.item, value, offset), 1);
    EXPECT_EQ(ValuesOf(time.item), (std::vector<std::string>{"102030-0530"}));
    // The reverse conversion: 90 minutes is written as +0130, while the clock time stays as given.
    ASSERT_EQ(Iptc::SetDateTime(time.item, value, 90), 1);
    EXPECT_EQ(ValuesOf(time.item), (std::vector<std::string>{"102030+0130"}));

    Item date(MakeIptcKey(2, 55), {"20020620", "20030101"});
    SYSTEMTIME day{};
    day.wYear = 2009;
    day.wMonth = 7;
    day.wDay = 4;
    // The dataset decides whether a date or a time is written. Both earlier dates are replaced by
    // the single new one.
    ASSERT_EQ(Iptc::SetDateTime(date.item, day, 0), 1);
    EXPECT_EQ(ValuesOf(date.item), (std::vector<std::string>{"20090704"}));
    SYSTEMTIME read{};
    ASSERT_EQ(Iptc::GetDate(date.item, &read), 1);
    // The third field is the day of the week. It stays 0 although 4 July 2009 was a Saturday, so
    // callers can't rely on it.
    EXPECT_EQ(read, (SYSTEMTIME{2009, 7, 0, 4, 0, 0, 0, 0}));

    // Covers a digit too few, a letter among the digits, a digit too many, and a well-formed date
    // in a dataset that is not a date.
    struct Bad {
        int dataset;
        const char* value;
    } bad[] = {{55, "2009074"},    {55, "2009O704"},    {30, "200907041"},
               {35, "102030-053"}, {63, "10a030-0530"}, {90, "20090704"}};
    for (const Bad& b : bad) {
        Item item(MakeIptcKey(2, b.dataset), {b.value});
        // Nonzero starting values make it visible that failed reads clear the outputs instead of
        // leaving them alone.
        SYSTEMTIME out{1, 1, 1, 1, 1, 1, 1, 1};
        offset = 7;
        EXPECT_EQ(Iptc::GetDate(item.item, &out) + Iptc::GetTime(item.item, &out, &offset), 0) << b.value;
        EXPECT_EQ(out, SYSTEMTIME{}) << b.value;
        EXPECT_EQ(offset, 0) << b.value;
    }

    Item city(MakeIptcKey(2, 90), {"Paris"});
    // Unlike a refused SetStrings, this failure empties the item: "Paris" is gone afterwards.
    EXPECT_EQ(Iptc::SetDateTime(city.item, day, 0), 0);
    EXPECT_EQ(TextValueCount(city.item), 0);
}

TEST(IptcItemTest, SettersCutAtTheLooseLimitBetweenCharacters)
{
    Item country(MakeIptcKey(2, 100));
    // Dataset 100 has a loose limit of 3 bytes, so the fourth letter is dropped and the call still
    // returns 1.
    EXPECT_EQ(Iptc::SetText(country.item, u"DEUX"), 1);
    EXPECT_EQ(ValuesOf(country.item), (std::vector<std::string>{"DEU"}));
    // "ÄÖ" is four bytes: three would end inside the second letter.
    EXPECT_EQ(Iptc::SetText(country.item, u"\u00c4\u00d6"), 1);
    EXPECT_EQ(ValuesOf(country.item), (std::vector<std::string>{"\xc3\x84"}));
    // One byte for D and two for the accented letter fill the limit of 3 exactly, so nothing is
    // cut.
    EXPECT_EQ(Iptc::SetText(country.item, u"D\u00c9"), 1);
    EXPECT_EQ(ValuesOf(country.item), (std::vector<std::string>{"D\xc3\x89"}));

    Item caption(MakeIptcKey(2, 120));
    // The limit is 3072 bytes. After 3071 letters one byte is left, too little for the three-byte
    // euro sign, so the text ends before it.
    const std::u16string text = std::u16string(3071, u'a') + u"\u20ac\U0001F600";
    EXPECT_EQ(Iptc::SetText(caption.item, text.c_str()), 1);
    const std::string stored = ValuesOf(caption.item).at(0);
    EXPECT_EQ(stored.size(), 3071u);
    EXPECT_TRUE(IsWholeUtf8(stored));

    // A key outside the catalogue takes nothing.
    Item unknown(MakeIptcKey(2, 200));
    // The limit for this key is 0, which leaves one empty value rather than no value, and the
    // result is still 1.
    EXPECT_EQ(Iptc::SetText(unknown.item, u"text"), 1);
    EXPECT_EQ(ValuesOf(unknown.item), (std::vector<std::string>{""}));
}

TEST(IptcItemTest, ListsOnlyOnRepeatableDatasets)
{
    Item city(MakeIptcKey(2, 90), {"Paris"});
    // A list is refused on a dataset that does not repeat, and the old value survives.
    EXPECT_EQ(Iptc::SetStrings(city.item, Strings({u"Rome", u"Oslo"})), 0);
    EXPECT_EQ(ValuesOf(city.item), (std::vector<std::string>{"Paris"}));

    Item keywords(MakeIptcKey(2, 25));
    EXPECT_EQ(Iptc::SetStrings(keywords.item, Strings({u"sea", u"sky", u"\u00e9t\u00e9"})), 1);
    EXPECT_EQ(ValuesOf(keywords.item), (std::vector<std::string>{"sea", "sky", "\xc3\xa9t\xc3\xa9"}));
    EXPECT_EQ(Iptc::SetStrings(keywords.item, Strings({u"one"})), 1);
    EXPECT_EQ(keywords.item.valueCount, 1);
    // With one value, the values pointer addresses the text itself, so code reading it directly
    // must look at valueCount first.
    EXPECT_STREQ(static_cast<const char*>(keywords.item.values), "one");
    // An empty table is accepted and stores one empty string, so the item does not end up without
    // values.
    EXPECT_EQ(Iptc::SetStrings(keywords.item, Strings({})), 1);
    EXPECT_EQ(ValuesOf(keywords.item), (std::vector<std::string>{""}));

    Item read(MakeIptcKey(2, 25), {"a", "b"});
    StringTable table;
    EXPECT_EQ(Iptc::GetStrings(read.item, table), 1);
    // The strings handed out belong to the table, which releases them.
    EXPECT_TRUE(table.OwnsItems());
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(std::u16string(table.GetAt(1)), u"b");
    Item none(MakeIptcKey(2, 25));
    EXPECT_EQ(Iptc::GetStrings(none.item, table), 0);
}

TEST(IptcMetadataTest, TableFromAndToChains)
{
    auto make = [](int dataset, std::vector<std::string> values, IptcMetadataItem* next) {
        // Nodes come from calloc because FreeIptcChain releases them later, and so that every
        // field starts at zero.
        auto* item = static_cast<IptcMetadataItem*>(std::calloc(1, sizeof(IptcMetadataItem)));
        Iptc::Init(*item, MakeIptcKey(2, dataset));
        orquil::metadata::SetTextValues(*item, values);
        item->next = next;
        return item;
    };
    IptcMetadataItem* chain = make(120, {"caption"}, make(5, {"name"}, make(25, {"a", "b"}, nullptr)));
    IptcMetadata table(chain);
    // Freeing the source before any lookup proves that the table holds its own copies.
    FreeIptcChain(chain);
    ASSERT_EQ(table.GetCount(), 3);
    // The chain ran 120, 5, 25; the table is in ascending key order.
    EXPECT_EQ(table.GetAt(0)->key, MakeIptcKey(2, 5));
    EXPECT_EQ(table.GetAt(1)->key, MakeIptcKey(2, 25));
    EXPECT_EQ(table.GetAt(2)->key, MakeIptcKey(2, 120));
    EXPECT_EQ(ValuesOf(*table.FindItem(MakeIptcKey(2, 25))), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(table.FindItem(MakeIptcKey(2, 90)), nullptr);

    // ToChain returns separate nodes in descending key order, which the caller must free.
    IptcMetadataItem* copy = table.ToChain();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->key, MakeIptcKey(2, 120));
    EXPECT_EQ(copy->next->next->key, MakeIptcKey(2, 5));
    EXPECT_EQ(copy->next->next->next, nullptr);
    FreeIptcChain(copy);
    // LinkItems runs in ascending order, opposite to ToChain, and its result is not freed here.
    EXPECT_EQ(table.LinkItems()->next->key, MakeIptcKey(2, 25));

    Item target(MakeIptcKey(2, 90), {"old"});
    // Assign takes over the key as well as the values, so the item stops being dataset 90.
    Iptc::Assign(target.item, *table.GetAt(1));
    EXPECT_EQ(target.item.key, MakeIptcKey(2, 25));
    EXPECT_EQ(ValuesOf(target.item), (std::vector<std::string>{"a", "b"}));
    // Copying an item onto itself must not free the values before they are read.
    Iptc::CopyValues(target.item, target.item);
    EXPECT_EQ(ValuesOf(target.item), (std::vector<std::string>{"a", "b"}));
}

} // namespace
