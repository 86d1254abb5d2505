// The plain view of rich text and the path token of an image-list line.

#include "core/TextCodecs.h"

#include <gtest/gtest.h>

namespace {

// Control words vanish together with the one blank that ends them, so "\i A\i0 , B" gives "A, B".
// Escaped braces and backslashes are text and lose only their leading backslash.
TEST(TextCodecsTest, RichTextLosesItsControlWordsAndGroupBraces)
{
    const struct {
        const char16_t* rich;
        const char16_t* plain;
    } cases[] = {
        {u"{\\rtf1\\ansi {\\b bold} plain}", u"bold plain"},
        {u"a\\\\b \\{x\\}", u"a\\b {x}"},
        {u"\\par line\\par", u"line"},
        {u"{\\rtf1 \\i A\\i0 , B}", u"A, B"},
        {u"{\\rtf1 x\\{y\\\\z\\}}", u"x{y\\z}"},
        {u"\\b\\i both}", u"both"}, // a backslash inside a control word starts the next one
        {u"plain", u"plain"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripRichTextCodes(c.rich), c.plain);
}

// The consumed count includes the quotes but not the separator: 18 units of path in quotes give
// 20. Capacity includes room for a terminator, so 5 keeps four units, "/pho", while all 16 are
// still consumed. A failure gives -1 and an empty path.
TEST(TextCodecsTest, AnImageListLineGivesItsPathToken)
{
    const struct {
        std::u16string line;
        std::size_t capacity;
        int consumed;
        std::u16string path;
    } cases[] = {
        {u"/photos/a.jpg rest", 260, 13, u"/photos/a.jpg"},
        {u"/photos/a.jpg\tcomment", 260, 13, u"/photos/a.jpg"},
        {u"\"/my photos/a b.jpg\" x", 260, 20, u"/my photos/a b.jpg"},
        {u"/whole/line.jpg", 260, 15, u"/whole/line.jpg"},
        {u"/photos/long.jpg", 5, 16, u"/pho"},
        {u"", 260, -1, u""},
        {u" starts with a blank", 260, -1, u""},
        {u"\tstarts with a tab", 260, -1, u""},
        {u"\"no closing quote", 260, -1, u""},
        {u"\"\"", 260, -1, u""},
    };
    for (const auto& c : cases) {
        std::u16string path;
        EXPECT_EQ(ParseListLineToken(c.line, path, c.capacity), c.consumed);
        EXPECT_EQ(path, c.path);
    }
}

} // namespace
