// Name sort keys against the comparisons they stand for: every pair of a set of short names made of
// letters in both cases, letters whose folding is another single letter, digits and a control
// character orders by key as CompareNamesLogical and CompareNoCase order it.

#include "core/NameSortKey.h"
#include "core/SystemVersion.h"
#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

std::string Key(std::u16string_view name, bool numeric)
{
    std::string key;
    EXPECT_TRUE(orquil::AppendNameSortKey(name, numeric, key)) << std::string(name.begin(), name.end());
    return key;
}

/// Every name of up to three characters over the alphabet.
std::vector<std::u16string> ShortNames(std::u16string_view alphabet)
{
    std::vector<std::u16string> names{u""};
    for (std::size_t from = 0, length = 0; length < 3; ++length) {
        const std::size_t to = names.size();
        for (std::size_t i = from; i < to; ++i)
            for (const char16_t c : alphabet)
                names.push_back(names[i] + c);
        from = to;
    }
    return names;
}

TEST(NameSortKey, KeysOrderShortNamesAsTheComparisonsDo)
{
    // a, B, k; É and é; the Kelvin sign, which folds to k; two digits; a control character.
    const std::vector<std::u16string> names = ShortNames(u"aBk\u00C9\u00E9\u212A01\u0001");
    for (const bool numeric : {true, false}) {
        std::vector<std::string> keys;
        for (const std::u16string& name : names)
            keys.push_back(Key(name, numeric));
        int mismatches = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            for (std::size_t j = 0; j < names.size(); ++j) {
                const int expected = numeric ? CompareNamesLogical(names[i].c_str(), names[j].c_str())
                                             : orquil::text::CompareNoCase(names[i], names[j]);
                if (Sign(keys[i].compare(keys[j])) != Sign(expected) && ++mismatches < 5)
                    ADD_FAILURE() << "pair " << i << ", " << j << (numeric ? " numeric" : " plain");
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(NameSortKey, NumbersLeadingZerosAndTheEndOfTheName)
{
    struct Case {
        std::u16string a;
        std::u16string b;
        bool numeric;
        int expected;
    };
    const Case cases[] = {
        {u"IMG2.jpg", u"IMG10.jpg", true, -1},
        {u"img10.jpg", u"IMG2.jpg", false, -1},
        {u"a007", u"a7", true, 0},
        {u"a007", u"a7", false, -1},
        {u"x99999999999999999999", u"x100000000000000000000", true, -1},
        {u"file", u"file1", true, -1},
        {u"1abc", u"abc", true, -1},
        {u"a1b", u"a1", true, 1},
        // CompareNamesLogical reads a name up to its first null; CompareNoCase reads all of it.
        {std::u16string(u"a\0b", 3), u"a", true, 0},
        {std::u16string(u"a\0b", 3), u"a", false, 1},
        {u"R\u00C9SUM\u00C9 2", u"r\u00E9sum\u00E9 10", true, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(Key(c.a, c.numeric).compare(Key(c.b, c.numeric))), c.expected)
            << std::string(c.a.begin(), c.a.end()) << (c.numeric ? " numeric" : " plain");
        const int compared =
            c.numeric ? CompareNamesLogical(c.a.c_str(), c.b.c_str()) : orquil::text::CompareNoCase(c.a, c.b);
        EXPECT_EQ(Sign(compared), c.expected) << "the key and the comparison disagree";
    }
}

TEST(NameSortKey, NamesWhoseFoldingIsNotOneLetterHaveNoKey)
{
    // Sharp s folds to "ss", dotted capital I to two characters, an emoji is a surrogate pair, and a
    // lone surrogate is no character at all.
    for (const std::u16string name : {u"stra\u00DFe.jpg", u"\u0130stanbul", u"\U0001F600.jpg", u"a\xD800"}) {
        for (const bool numeric : {true, false}) {
            std::string keys = "kept";
            EXPECT_FALSE(orquil::AppendNameSortKey(name, numeric, keys));
            EXPECT_EQ(keys, "kept");
        }
    }
}

TEST(NameSortKey, TheKeysBytesStayTheSame)
{
    const std::u16string longRun = u"x" + std::u16string(70000, u'7');
    const std::u16string names[] = {u"",
                                    u"IMG_0012.jpg",
                                    u"Folder 10",
                                    u"Trip 3 part 2",
                                    u"a007b",
                                    u"R\u00C9SUM\u00C9 2",
                                    u"\u212A9",
                                    std::u16string(u"a\0b", 3),
                                    u"\u4e2d\u6587 12",
                                    u"99999999999999999999",
                                    u"\u0001\u07ff\u0800",
                                    u"stra\u00DFe",
                                    longRun};
    // Each name's numeric and plain keys after a byte already there: whether one was made, its
    // first bytes in hexadecimal and the length of all.
    std::vector<std::string> made;
    for (const std::u16string& name : names) {
        for (const bool numeric : {true, false}) {
            std::string keys = "|";
            std::string row = orquil::AppendNameSortKey(name, numeric, keys) ? "+" : "-";
            for (const char c : keys.substr(0, 40)) {
                row += "0123456789abcdef"[static_cast<unsigned char>(c) >> 4];
                row += "0123456789abcdef"[c & 15];
            }
            made.push_back(row + ":" + std::to_string(keys.size()));
        }
    }
    EXPECT_EQ(made, (std::vector<std::string>{
                        "+7c:1",
                        "+7c:1",
                        "+7c02696d675f0001023132022e6a706700:17",
                        "+7c696d675f303031322e6a7067:13",
                        "+7c02666f6c646572200001023130:14",
                        "+7c666f6c646572203130:10",
                        "+7c027472697020000101330220706172742000010132:22",
                        "+7c74726970203320706172742032:14",
                        "+7c026100010137026200:10",
                        "+7c6130303762:6",
                        "+7c0272c3a973756dc3a92000010132:15",
                        "+7c72c3a973756dc3a92032:11",
                        "+7c026b00010139:7",
                        "+7c6b39:3",
                        "+7c026100:4",
                        "+7c610062:4",
                        "+7c02e4b8ade69687200001023132:14",
                        "+7ce4b8ade69687203132:10",
                        "+7c01143939393939393939393939393939393939393939:23",
                        "+7c3939393939393939393939393939393939393939:21",
                        "+7c0201dfbfe0a08000:9",
                        "+7c01dfbfe0a080:7",
                        "-7c:1",
                        "-7c:1",
                        "-7c:1",
                        "+7c783737373737373737373737373737373737373737373737373737373737373737373737373737:70002"}));
}

} // namespace
