// The rich-text subset the program writes: italics on and off, the three escapes, Unicode
// characters with their stand-ins; other control words and groups drop out.
#include "platform/widgets/RichTextSubset.h"

#include <gtest/gtest.h>

namespace {

using orquil::widgets::ParseRichTextSubset;
using orquil::widgets::RichTextRun;
using Runs = std::vector<RichTextRun>;

TEST(RichTextSubset, RunsOfTheWrittenForms)
{
    struct Case {
        const char16_t* text;
        Runs runs;
    };
    const Case cases[] = {
        {u"{\\rtf1 \\i A\\i0 , B, \\i K\\i0 }", {{u"A", true}, {u", B, ", false}, {u"K", true}}},
        {u"{\\rtf1 }", {}},
        {u"{\\rtf1 a\\\\b\\{c\\}}", {{u"a\\b{c}", false}}},
        {u"{\\rtf1 \\u8364?5 \\u-3?x}", {{u"\u20AC5 \uFFFDx", false}}},
        {u"{\\rtf1 \\b bold\\b0  \\i\\i0 x}", {{u"bold x", false}}},
        {u"{\\rtf1 \\i0 plain}", {{u"plain", false}}},
        {u"plain {text} \\i", {{u"plain {text} \\i", false}}},
        {u"{\\rtf1 \\i unclosed", {{u"unclosed", true}}},
        {u"{\\rtf1 trailing\\", {{u"trailing", false}}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.text).toStdString());
        EXPECT_EQ(ParseRichTextSubset(c.text), c.runs);
    }
}

} // namespace

namespace {

TEST(RichTextSubset, WrittenRunsReadBackUnchanged)
{
    using orquil::widgets::WriteRichTextSubset;
    // Neighbouring runs differ in italics, since text of one style reads back as one run. The
    // cases include text that itself looks like control words or escapes, and a leading space that
    // must not be lost as the delimiter of a control word.
    const Runs cases[] = {
        {},
        {{u"plain", false}},
        {{u"A", true}, {u", B, ", false}, {u"K", true}},
        {{u"a\\b{c}", false}, {u"}{", true}},
        {{u"\u00e9t\u00e9 \u20AC \uFFFF", false}, {u"\u4E2D", true}},
        {{u" lead and trail ", false}},
        {{u"\\rtf1 \\i not a word", false}},
        {{u"?", false}, {u"\\u233?", true}},
    };
    for (const Runs& runs : cases) {
        const std::u16string written = WriteRichTextSubset(runs);
        // The written form has to stay within 7 bits, so every other character must go out as an
        // escape.
        for (char16_t unit : written)
            EXPECT_LE(unit, 127);
        EXPECT_EQ(ParseRichTextSubset(written), runs);
    }
}

} // namespace
