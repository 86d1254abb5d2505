// The compared properties: the plain TAB text, the caption with only the differing values bold,
// escaping of everything a file can bring, the caption reader, and the panel's rows.

#include "tools/compare/PropertyCompare.h"

#include <gtest/gtest.h>

namespace orquil::compare {
namespace {

// Follows a picture's values into a TAB-separated text, from there into a rich-text caption, and
// back into runs of plain and bold text. The comparison works on the fields of the built text, so
// its order and its empty fields matter. This helper gives every picture the same values except
// the name, which leaves exactly one field to differ. The panel's label and value rows are a
// separate path with their own parser.
BasicValues Values(std::u16string name)
{
    return BasicValues{std::move(name), u"1,024 KB", u"640 x 480", u"JPEG", u"1/2/2020 10:00"};
}

TEST(PropertyCompare, PlainTextKeepsTheTabOfAValueSwitchedOff)
{
    // Size is the second value in BasicValues but the fourth field of the text. The type switched
    // off leaves an empty field between two TABs, so later values keep their positions; metadata
    // switched off leaves the last TAB.
    LabelSwitches show;
    show.type = false;
    EXPECT_EQ(BuildPlainInfo(Values(u"a.jpg"), show, u"Camera\tX"),
              u"a.jpg\t640 x 480\t\t1,024 KB\t1/2/2020 10:00\tCamera\tX");
    show.metadata = false;
    EXPECT_EQ(BuildPlainInfo(Values(u"a.jpg"), show, u"Camera"), u"a.jpg\t640 x 480\t\t1,024 KB\t1/2/2020 10:00\t");
}

TEST(PropertyCompare, TheTextIsCutBeforeDifferencesAreSought)
{
    // With 2000 characters of metadata the text runs past the limit. A total of exactly
    // kInfoTextLimit shows that the limit covers the whole text, not the metadata alone.
    const std::u16string metadata(2000, u'x');
    EXPECT_EQ(BuildPlainInfo(Values(u"a.jpg"), {}, metadata).size(), kInfoTextLimit);
}

TEST(PropertyCompare, OnlyTheDifferingValueIsBold)
{
    // Every field shown here is followed by two spaces. For a bold field the first of them stays
    // inside the bold part and the second follows \b0.
    const std::u16string own = BuildPlainInfo(Values(u"a.jpg"), {}, {});
    const std::u16string other = BuildPlainInfo(Values(u"b.jpg"), {}, {});
    EXPECT_EQ(HighlightDifferences(own, {other}),
              u"{\\rtf1  \\b a.jpg \\b0  640 x 480  JPEG  1,024 KB  1/2/2020 10:00  }");
    // Alone, nothing is bold.
    EXPECT_EQ(HighlightDifferences(own, {}), u"{\\rtf1  a.jpg  640 x 480  JPEG  1,024 KB  1/2/2020 10:00  }");
    EXPECT_EQ(HighlightDifferences(u"", {other}), u"{\\rtf1  }");
}

TEST(PropertyCompare, MarkupFromAFileIsEscaped)
{
    struct Case {
        std::u16string text;
        std::u16string escaped;
    };
    const Case cases[] = {
        {u"C:\\x", u"C:\\\\x"},
        {u"{\\b0 x}", u"\\{\\\\b0 x\\}"},
        {u"caf\u00e9", u"caf\\u233?"},
        {u"\u4e2d", u"\\u20013?"},
        {u"\uffff", u"\\u-1?"},
        {u"a\rb", u"a\\u13?b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeRtf(c.text), c.escaped);
        // The space after \rtf1 only ends the control word, so the run must equal the original
        // text without a leading space.
        const auto runs = ParseCaptionRtf(u"{\\rtf1 " + EscapeRtf(c.text) + u"}");
        ASSERT_TRUE(runs.has_value());
        ASSERT_EQ(runs->size(), 1u);
        EXPECT_EQ((*runs)[0].text, c.text);
    }
}

TEST(PropertyCompare, ACaptionReadsBackAsItsRuns)
{
    const std::u16string own = u"a}.jpg\t\u00e9\\x\tsame";
    const std::u16string other = u"b.jpg\t\u00e9\\x\tsame";
    // The space after \b0 ends the control word.
    const auto runs = ParseCaptionRtf(HighlightDifferences(own, {other}));
    ASSERT_TRUE(runs.has_value());
    const std::vector<CaptionRun> expected = {
        {u" ", false}, {u"a}.jpg ", true}, {u" \u00e9\\x  same  ", false}};
    EXPECT_EQ(*runs, expected);
}

TEST(PropertyCompare, AnAppendedLineFollowsALineSeparatorAndStaysText)
{
    // The added line joins the last plain run, which keeps the count at three, and its braces and
    // \b must come back as text.
    const std::u16string caption = HighlightDifferences(u"a.jpg\tsame", {u"b.jpg\tsame"});
    const auto runs = ParseCaptionRtf(AppendCaptionLine(caption, u"x {\\b} \u2212 1 %"));
    ASSERT_TRUE(runs.has_value());
    ASSERT_EQ(runs->size(), 3u);
    EXPECT_FALSE(runs->back().bold);
    EXPECT_EQ(runs->back().text, u" same  \u2028x {\\b} \u2212 1 % ");
    // Nothing to add, or no caption to add it to, leaves the text as it was.
    EXPECT_EQ(AppendCaptionLine(caption, u""), caption);
    EXPECT_EQ(AppendCaptionLine(u"plain", u"x"), u"plain");
}

TEST(PropertyCompare, RichTextOutsideTheSubsetIsRefused)
{
    // In order: no header, an unknown control word, a nested group, a missing closing brace, a
    // number out of range, a \b value other than 0, and a lone backslash at the very end.
    for (const std::u16string text : {u"plain", u"{\\rtf1 \\par x}", u"{\\rtf1 {x}}", u"{\\rtf1 x", u"{\\rtf1 \\u99999999?}",
                                      u"{\\rtf1 \\b2 x}", u"{\\rtf1 x\\"})
        EXPECT_FALSE(ParseCaptionRtf(text).has_value()) << std::string(text.begin(), text.end());
}

TEST(PropertyCompare, BareTypeTextLosesTheProductAndKindWords)
{
    // The words go wherever they stand, along with the spaces around them. An empty kind word
    // removes nothing.
    EXPECT_EQ(BareTypeText(u"Orquil JPEG Image", u"Orquil ", u"Image"), u"JPEG");
    EXPECT_EQ(BareTypeText(u"Image TIFF", u"Orquil ", u"Image"), u"TIFF");
    EXPECT_EQ(BareTypeText(u"PNG", u"Orquil ", u""), u"PNG");
}

TEST(PropertyCompare, PanelRows)
{
    struct Case {
        std::u16string text;
        std::vector<PanelRow> rows;
        bool endsWithLabel;
    };
    // A field ending in a colon is a label, and each value after it makes a row, so b repeats
    // Name:. A label with no value gives a row with an empty one, an empty field gives no row, and
    // text before any label is dropped.
    const Case cases[] = {
        {u"x", {}, false},
        {u"Name:\ta.jpg\tb\t", {{u"Name:", u"a.jpg"}, {u"Name:", u"b"}}, false},
        {u"Name:\tSize:\t12", {{u"Name:", u""}, {u"Size:", u"12"}}, false},
        {u"Name:\ta\t\tDate:", {{u"Name:", u"a"}, {u"Date:", u""}}, true},
        // Panel texts are shown as the file has them: one backslash stays one.
        {u"Path:\tC:\\x", {{u"Path:", u"C:\\x"}}, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the parser has to write the flag in
        // both cases.
        bool endsWithLabel = !c.endsWithLabel;
        EXPECT_EQ(ParsePanelText(c.text, &endsWithLabel), c.rows);
        EXPECT_EQ(endsWithLabel, c.endsWithLabel);
    }
}

TEST(PropertyCompare, PanelBasicTextHasLabelsForShownValues)
{
    // The labels follow the order of BasicValues. Unlike in the plain text, a value switched off
    // disappears together with its label and its TAB.
    const std::u16string labels[5] = {u"Name:", u"Size:", u"Dimensions:", u"Type:", u"Date:"};
    LabelSwitches show;
    show.fileSize = false;
    show.date = false;
    EXPECT_EQ(BuildPanelBasicText(Values(u"a.jpg"), show, labels),
              u"Name:\ta.jpg\tDimensions:\t640 x 480\tType:\tJPEG\t");
}

} // namespace
} // namespace orquil::compare
