// The drop parse: what a drop from another program may carry, and what it may not.

#include "browser/FileListDropData.h"
#include "browser/categories/assign/CategoryDragFormats.h"

#include <QByteArray>
#include <QMimeData>

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Each row is parsed alone. An accepted line must come back as its decoded path, so "%20" becomes
// a space and "%C3%A9" becomes one accented letter. A refused line must give an empty list, not a
// repaired path. The dot-dot step is tried plain and percent-encoded, since a check made before
// decoding would miss the second form.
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
        // The line end is added here, so the table holds bare lines and the parser has to strip
        // the CR as well as the LF.
        const auto files = ParseDroppedUriList(QByteArray(c.line) + "\r\n");
        if (c.expected) {
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(files[0], c.expected);
        } else {
            EXPECT_TRUE(files.empty());
        }
    }
    // The loop runs up to and including the limit, which makes one entry too many. Each line is
    // valid by itself, so the empty result shows that an overlong list is refused whole and not
    // cut to the limit.
    QByteArray many;
    for (std::size_t i = 0; i <= kMaxFileListDropItems; ++i)
        many += "file:///tmp/f" + QByteArray::number(static_cast<qulonglong>(i)) + "\n";
    EXPECT_TRUE(ParseDroppedUriList(many).empty());
}

TEST(DndDropParseTest, TreeValuesOfTheWrongSizeOrOutsideTheirRangeAreIgnored)
{
    // Shifting out the lowest byte first fixes the layout whatever the byte order of the host: 5
    // becomes 05 00 00 00.
    const auto le32 = [](std::uint32_t v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    // The same layout in eight bytes. 4294967305 is 2^32 + 9 and becomes 09 00 00 00 01 00 00 00,
    // so a reader that kept only 32 bits would see 9.
    const auto le64 = [](std::uint64_t v) {
        QByteArray b(8, '\0');
        for (int i = 0; i < 8; ++i)
            b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    // The value columns give the full state expected after parsing. A rating or label of -1 means
    // none was carried, which is why 0 is a usable rating while 0 is no usable category.
    struct Case {
        const char* name;
        const char* format;
        QByteArray block;
        int rating;
        int label;
        std::vector<std::int64_t> categories;
        std::vector<std::int64_t> keywords;
        bool usable;
    } cases[] = {
        {"rating 3", kRatingDropMimeType, le32(3), 3, -1, {}, {}, true},
        {"rating 0", kRatingDropMimeType, le32(0), 0, -1, {}, {}, true},
        {"label 5", kLabelDropMimeType, le32(5), -1, 5, {}, {}, true},
        {"rating 6", kRatingDropMimeType, le32(6), -1, -1, {}, {}, false},
        {"label -1", kLabelDropMimeType, le32(0xFFFFFFFFu), -1, -1, {}, {}, false},
        {"rating in eight bytes", kRatingDropMimeType, le64(3), -1, -1, {}, {}, false},
        {"rating in three bytes", kRatingDropMimeType, le32(3).left(3), -1, -1, {}, {}, false},
        {"category past 32 bits", kCategoryDropMimeType, le64(4294967305ull), -1, -1, {4294967305}, {}, true},
        {"category 0", kCategoryDropMimeType, le64(0), -1, -1, {}, {}, false},
        {"category negative", kCategoryDropMimeType, le64(~0ull), -1, -1, {}, {}, false},
        {"category in four bytes", kCategoryDropMimeType, le32(12), -1, -1, {}, {}, false},
        {"keyword 31", kKeywordDropMimeType, le64(31), -1, -1, {}, {31}, true},
        {"keyword in nine bytes", kKeywordDropMimeType, le64(31) + '\0', -1, -1, {}, {}, false},
        {"old text format", "application/x-orquil-drop-values", QByteArray("rating=3\n"), -1, -1, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData mime;
        mime.setData(QString::fromLatin1(c.format), c.block);
        // A fresh object for each case: a refused block must leave the defaults of -1 and empty
        // lists, and nothing can carry over from the case before.
        FileListDropData parsed;
        EXPECT_EQ(ParseFileListDrop(mime, parsed), c.usable);
        EXPECT_EQ(parsed.rating, c.rating);
        EXPECT_EQ(parsed.label, c.label);
        EXPECT_EQ(parsed.categories, c.categories);
        EXPECT_EQ(parsed.keywords, c.keywords);
    }
}

TEST(DndDropParseTest, TheTreesDragBytesAreExactAndReadBack)
{
    // The rating-4 row of a tree, dragged for a copy.
    CategoryDragValues rating;
    rating.rating = 4;
    rating.effect = kDropEffectCopy;
    QMimeData ratingMime;
    WriteCategoryDrag(ratingMime, rating);
    // The length is passed because the bytes include zeros; built from the bare literal, the array
    // would end after the first byte.
    EXPECT_EQ(ratingMime.data(QString::fromLatin1(kRatingDropMimeType)), QByteArray("\x04\x00\x00\x00", 4));
    EXPECT_EQ(ratingMime.data(QString::fromLatin1(kPreferredDropEffectMimeType)), QByteArray("\x01\x00\x00\x00", 4));
    // A value that was not set leaves its format out altogether, so a reader can tell "no label"
    // from a label of some default number.
    EXPECT_FALSE(ratingMime.hasFormat(QString::fromLatin1(kLabelDropMimeType)));
    const CategoryDragValues back = ReadCategoryDrag(ratingMime);
    EXPECT_EQ(back.rating, std::optional<std::int32_t>(4));
    EXPECT_EQ(back.effect, std::optional<std::uint32_t>(kDropEffectCopy));

    // All eight bytes differ, so any swapped or dropped byte shows in the comparison.
    EXPECT_EQ(EncodeIdDropBlock(0x0102030405060708), QByteArray("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    // Copy is 1 and move is 2 in these blocks. The value 3 sets both bits and names no single
    // effect, so it decodes to nothing, as do 0 and a block shorter than four bytes.
    struct Effect {
        QByteArray block;
        std::optional<std::uint32_t> effect;
    } effects[] = {
        {QByteArray("\x02\x00\x00\x00", 4), kDropEffectMove},
        {QByteArray("\x03\x00\x00\x00", 4), std::nullopt},
        {QByteArray("\x00\x00\x00\x00", 4), std::nullopt},
        {QByteArray("\x01\x00", 2), std::nullopt},
    };
    for (const Effect& e : effects)
        EXPECT_EQ(DecodeDropEffectBlock(e.block), e.effect);

    // All four kinds of value are set, so the order of preference decides what is written. The
    // category lies past 32 bits to show that the round trip keeps its full width.
    FileListDropData original;
    original.categories = {5000000009};
    original.keywords = {77};
    original.rating = 4;
    original.label = 2;
    QMimeData mime;
    WriteFileListDropValues(mime, original);
    FileListDropData parsed;
    ASSERT_TRUE(ParseFileListDrop(mime, parsed));
    // One value travels: the first present of category, keyword, rating and label.
    EXPECT_EQ(parsed.categories, original.categories);
    EXPECT_TRUE(parsed.keywords.empty());
    EXPECT_EQ(parsed.rating, -1);
    EXPECT_EQ(parsed.label, -1);
}

} // namespace
