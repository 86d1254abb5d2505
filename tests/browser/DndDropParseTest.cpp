// The drop parse: what a drop from another program may carry, and what it may not.

#include "browser/FileListDropData.h"

#include <QByteArray>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

TEST(DndDropParseTest, UriListsKeepOnlyCleanLocalPaths)
{
    struct Case {
        const char* line;
        const char16_t* expected; // null: refused
    } cases[] = {
        {"file:///tmp/a.jpg", u"/tmp/a.jpg"},
        {"file://localhost/tmp/b%20c.jpg", u"/tmp/b c.jpg"},
        {"file:///tmp/%C3%A9t%C3%A9.jpg", u"/tmp/\u00e9t\u00e9.jpg"},
        {"file://otherhost/tmp/a.jpg", nullptr},
        {"http://example.org/a.jpg", nullptr},
        {"smb://server/share/a.jpg", nullptr},
        {"file:relative/a.jpg", nullptr},
        {"/tmp/plain-path.jpg", nullptr},
        {"file:///tmp/../etc/passwd", nullptr},
        {"file:///tmp/%2e%2e/etc/passwd", nullptr},
        {"file:///tmp/./a.jpg", nullptr},
        {"file:///tmp/a%00b.jpg", nullptr},
        {"file:///tmp/a.jpg?x=1", nullptr},
        {"# a comment", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto files = ParseDroppedUriList(QByteArray(c.line) + "\r\n");
        if (c.expected) {
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(files[0], c.expected);
        } else {
            EXPECT_TRUE(files.empty());
        }
    }
    QByteArray many;
    for (std::size_t i = 0; i <= kMaxFileListDropItems; ++i)
        many += "file:///tmp/f" + QByteArray::number(static_cast<qulonglong>(i)) + "\n";
    EXPECT_TRUE(ParseDroppedUriList(many).empty());
}

TEST(DndDropParseTest, ValuesOutsideTheirRangeAreIgnoredAndNothingUsableIsRefused)
{
    struct Case {
        const char* values;
        int rating;
        int label;
        std::size_t categories;
        bool usable;
    } cases[] = {
        {"rating=3\n", 3, -1, 0, true},
        {"rating=0\nlabel=5\n", 0, 5, 0, true},
        {"rating=6\nlabel=-1\n", -1, -1, 0, false},
        {"rating=99999999999999999999\n", -1, -1, 0, false},
        {"rating=3x\nlabel= 2\n", -1, -1, 0, false},
        {"category=12\ncategory=0\ncategory=-4\ncategory=abc\n", -1, -1, 1, true},
        // Catalogue identifiers are 64-bit; only a number past that range is refused.
        {"category=4294967297\ncategory=9223372036854775807\n", -1, -1, 2, true},
        {"category=9223372036854775808\n", -1, -1, 0, false},
        {"garbage\n=\n\n", -1, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        QMimeData mime;
        mime.setData(QString::fromLatin1(kFileListDropValuesMimeType), c.values);
        FileListDropData parsed;
        EXPECT_EQ(ParseFileListDrop(mime, parsed), c.usable);
        EXPECT_EQ(parsed.rating, c.rating);
        EXPECT_EQ(parsed.label, c.label);
        EXPECT_EQ(parsed.categories.size(), c.categories);
    }

    FileListDropData original;
    original.categories = {4, 5000000009};
    original.keywords = {u"beach", u"\u00e9t\u00e9"};
    original.rating = 4;
    original.label = 2;
    QMimeData mime;
    mime.setData(QString::fromLatin1(kFileListDropValuesMimeType), FormatFileListDropValues(original));
    FileListDropData back;
    ASSERT_TRUE(ParseFileListDrop(mime, back));
    EXPECT_EQ(back.categories, original.categories);
    EXPECT_EQ(back.keywords, original.keywords);
    EXPECT_EQ(back.rating, 4);
    EXPECT_EQ(back.label, 2);
}

} // namespace
