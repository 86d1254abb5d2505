// Completion as plain functions: the value under the caret, lookup values with their case, keyword
// display names without it, where the list opens, and values in italics as rich text.

#include "platform/widgets/RichTextSubset.h"
#include "properties/editors/ValueCompletion.h"

#include <gtest/gtest.h>

namespace {

using namespace orquil::editors;

std::vector<std::u16string> Listed(const KeywordCompletion& completion)
{
    return {completion.list.begin(), completion.list.end()};
}

TEST(ValueCompletionTest, LookupValuesCompleteTheWholeValueUnderTheCaret)
{
    const std::vector<std::u16string> values = {u"Apple", u"Apricot", u"Bexley"};
    struct Case {
        std::u16string text;
        int start;
        std::u16string result;
        int selStart, selEnd;
        bool completed;
    } cases[] = {
        {u"A", 1, u"Apple", 1, 5, true},
        {u"Apr", 3, u"Apricot", 3, 7, true},
        {u"a", 1, u"a", 1, 1, false},                       // case counts
        {u"Alpha, Bex", 8, u"Alpha, Bexley", 8, 13, true},  // the text after the caret counts
        {u"Alpha, Box", 8, u"Alpha, Box", 8, 8, false},
        {u"Alpha, Bex; Zed", 8, u"Alpha, Bexley; Zed", 8, 13, true},
        {u"Alpha,  A", 9, u"Alpha,  Apple", 9, 13, true},   // leading blanks kept
        {u"Alpha, ", 7, u"Alpha, ", 7, 7, false},           // empty value
        {u"A", 0, u"A", 0, 0, false},                       // caret at the start
    };
    for (const Case& c : cases) {
        const auto r = CompleteLookupValue(c.text, c.start, values);
        EXPECT_EQ(r.text, c.result) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(r.selStart, c.selStart);
        EXPECT_EQ(r.selEnd, c.selEnd);
        EXPECT_EQ(r.completed, c.completed);
    }
}

TEST(ValueCompletionTest, KeywordsMatchDisplayNamesWithoutCase)
{
    const std::vector<std::u16string> names = {u"Anime", u"Animals", u"Bird", u"Spring<Water", u"Spring<Seasons"};
    struct Case {
        std::u16string text;
        std::vector<std::u16string> list;
        std::u16string result;
        int selStart, selEnd;
    } cases[] = {
        {u"ani", {u"Animals", u"Anime"}, u"animals", 3, 7},
        {u"spring", {u"Spring<Seasons", u"Spring<Water"}, u"spring<Seasons", 6, 14},
        {u"spring < w", {u"Spring<Water"}, u"spring < water", 10, 14},
        {u"spring <w", {u"Spring<Water"}, u"spring <water", 9, 13},
        {u"Bird, an", {u"Animals", u"Anime"}, u"Bird, animals", 8, 13},
        {u"zebra", {}, u"zebra", 5, 5},
        {u"Bird, ", {}, u"Bird, ", 6, 6},
    };
    KeywordCompleter completer;
    for (const Case& c : cases) {
        const int caret = static_cast<int>(c.text.size());
        const auto r = completer.Complete(c.text, caret, caret, true, names);
        EXPECT_EQ(Listed(r), c.list) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(r.text, c.result);
        EXPECT_EQ(r.selStart, c.selStart);
        EXPECT_EQ(r.selEnd, c.selEnd);
    }
    // After Delete or Backspace the list fills but nothing is added.
    const auto r = completer.Complete(u"ani", 3, 3, false, names);
    EXPECT_EQ(r.list.size(), 2u);
    EXPECT_EQ(r.text, u"ani");
    EXPECT_FALSE(r.proposed);
}

TEST(ValueCompletionTest, KeywordListIsInCaselessOrderWithNamesakesAsGiven)
{
    // Long shared beginnings, names that begin other names, case-only twins, a character that
    // sorts below every letter, letters beyond ASCII.
    const std::vector<std::u16string> names = {u"Forest walk 20",   u"forest Walk 2",
                                               u"Forest walk 2",    u"FOREST WALK 2",
                                               u"Forest walk",      u"Forest walk 200",
                                               u"Forest wal",       u"Forest walk\u0001",
                                               u"Forest \u00c4ste", u"Forest \u00e4ste",
                                               u"Forest \u00c4",    u"Forest ant",
                                               u"Forest Zebra",     u"City"};
    struct Case {
        std::u16string typed;
        std::vector<std::u16string> list;
    } cases[] = {
        {u"forest walk",
         {u"Forest walk", u"Forest walk\u0001", u"forest Walk 2", u"Forest walk 2", u"FOREST WALK 2", u"Forest walk 20",
          u"Forest walk 200"}},
        {u"f",
         {u"Forest ant", u"Forest wal", u"Forest walk", u"Forest walk\u0001", u"forest Walk 2", u"Forest walk 2",
          u"FOREST WALK 2", u"Forest walk 20", u"Forest walk 200", u"Forest Zebra", u"Forest \u00c4",
          u"Forest \u00c4ste", u"Forest \u00e4ste"}},
        {u"forest \u00e4", {u"Forest \u00c4", u"Forest \u00c4ste", u"Forest \u00e4ste"}},
        {u"FOREST WALK 2",
         {u"forest Walk 2", u"Forest walk 2", u"FOREST WALK 2", u"Forest walk 20", u"Forest walk 200"}},
        {u"c", {u"City"}},
    };
    KeywordCompleter completer;
    for (const Case& c : cases) {
        const int caret = static_cast<int>(c.typed.size());
        EXPECT_EQ(Listed(completer.Complete(c.typed, caret, caret, false, names)), c.list)
            << std::string(c.typed.begin(), c.typed.end());
    }
}

TEST(ValueCompletionTest, OneCompleterFollowsTheNamesItIsGiven)
{
    // The editor reads the names afresh at every change: what a changed list holds shows at once.
    struct Case {
        std::vector<std::u16string> names;
        std::vector<std::u16string> list;
        std::u16string result;
    } cases[] = {
        {{u"Anime", u"Animals", u"Bird"}, {u"Animals", u"Anime"}, u"animals"},
        {{u"Anime", u"Animals", u"Bird", u"Anchor"}, {u"Anchor", u"Animals", u"Anime"}, u"anchor"}, // added
        {{u"Anime", u"Bird", u"Anchor"}, {u"Anchor", u"Anime"}, u"anchor"},                         // removed
        {{u"Anime", u"Bird", u"anchor"}, {u"anchor", u"Anime"}, u"anchor"},                         // renamed in case
        {{u"ANCHOR", u"Anime", u"anchor"}, {u"ANCHOR", u"anchor", u"Anime"}, u"aNCHOR"}, // namesakes as given
        {{u"anchor", u"Anime", u"ANCHOR"}, {u"anchor", u"ANCHOR", u"Anime"}, u"anchor"},
        {{}, {}, u"a"},
        {{u"Bird"}, {}, u"a"},
        {{u"Animals"}, {u"Animals"}, u"animals"},
    };
    KeywordCompleter completer;
    for (const Case& c : cases) {
        const auto r = completer.Complete(u"a", 1, 1, true, c.names);
        EXPECT_EQ(Listed(r), c.list) << c.names.size();
        EXPECT_EQ(r.text, c.result) << c.names.size();
    }
}

TEST(ValueCompletionTest, HalvesOfBrokenCharactersMatchAsTheyStand)
{
    // A lone surrogate half is no letter: it matches itself whatever case the letters before it have.
    const std::vector<std::u16string> names = {u"A\xDC28x", u"B\xD801<y", u"C\xDC00"};
    struct Case {
        std::u16string typed;
        std::vector<std::u16string> list;
    } cases[] = {
        {u"a\xDC28", {u"A\xDC28x"}},   {u"A\xDC28", {u"A\xDC28x"}}, {u"a\xDC00", {}},
        {u"b\xD801<", {u"B\xD801<y"}}, {u"c\xDC00", {u"C\xDC00"}},
    };
    KeywordCompleter completer;
    for (const Case& c : cases) {
        const int caret = static_cast<int>(c.typed.size());
        EXPECT_EQ(Listed(completer.Complete(c.typed, caret, caret, false, names)), c.list)
            << static_cast<int>(c.typed.back());
    }
}

TEST(ValueCompletionTest, ForbiddenKeywordCharacters)
{
    for (char16_t c : std::u16string(u"\"*/:>?\\|"))
        EXPECT_TRUE(IsForbiddenKeywordChar(c)) << static_cast<int>(c);
    for (char16_t c : std::u16string(u"<aZ0 ,;-_'&(é"))
        EXPECT_FALSE(IsForbiddenKeywordChar(c)) << static_cast<int>(c);
}

TEST(ValueCompletionTest, ListOpensBelowOrAbove)
{
    const QRect work(0, 0, 1000, 800);
    const int scroll = 16;
    auto want = [](QSize bounds) { return QSize(std::min(300, bounds.width()), std::min(400, bounds.height())); };
    struct Case {
        QRect editor;
        bool below;
    } cases[] = {
        {QRect(100, 100, 200, 20), true},
        // 800 - 620 - 16 - 5 = 159 below: still below.
        {QRect(100, 600, 200, 20), true},
        // 800 - 630 - 16 - 5 = 149: above.
        {QRect(100, 610, 200, 20), false},
        {QRect(100, 770, 200, 20), false},
    };
    for (const Case& c : cases) {
        const QRect place = PlaceCompletionList(work, c.editor, scroll, want);
        EXPECT_EQ(place.left(), c.editor.left());
        if (c.below)
            EXPECT_EQ(place.top(), c.editor.bottom() + 1 + 5) << c.editor.top();
        else
            EXPECT_EQ(place.bottom() + 1, c.editor.top() - 5) << c.editor.top();
        EXPECT_GE(place.top(), work.top());
        EXPECT_LE(place.bottom(), work.bottom());
    }
    // Near the right edge the width is cut to what remains.
    const QRect narrow = PlaceCompletionList(work, QRect(900, 100, 80, 20), scroll, want);
    EXPECT_EQ(narrow.width(), 95);
}

TEST(ValueCompletionTest, MixedValuesInItalicsAndEscapes)
{
    auto beta = [](std::u16string_view v) { return v == u"Beta"; };
    struct Case {
        std::u16string text;
        std::vector<orquil::widgets::RichTextRun> runs;
    } cases[] = {
        {u"Alpha, Beta", {{u"Alpha, ", false}, {u"Beta", true}}},
        {u"Alpha, Beta ", {{u"Alpha, ", false}, {u"Beta", true}, {u" ", false}}},
        {u"Alpha, beta", {{u"Alpha, beta", false}}},
        {u"A{b}\\c, Beta", {{u"A{b}\\c, ", false}, {u"Beta", true}}},
        {u"\u00e9t\u00e9;Beta", {{u"\u00e9t\u00e9;", false}, {u"Beta", true}}},
        {u"\\rtf1 x", {{u"\\rtf1 x", false}}},
    };
    for (const Case& c : cases) {
        const std::u16string rtf = FormatValuesAsRichText(c.text, beta);
        for (char16_t unit : rtf)
            EXPECT_LE(unit, 127);
        EXPECT_EQ(orquil::widgets::ParseRichTextSubset(rtf), c.runs);
    }
}

} // namespace
