/*
 * Tests a byte buffer and a row of such buffers that is addressed by field number. Both behave as
 * values: equality looks at length and content, and changing a copy leaves its source alone.
 */
#include "core/Tuple.h"

#include <gtest/gtest.h>

namespace {

TEST(CByteBuffer, ConstructionForms)
{
    const char bytes[] = "abcdef";
    EXPECT_EQ(CByteBuffer(bytes, 3), CByteBuffer("abc", 3));
    EXPECT_EQ(CByteBuffer(bytes, 2, 3), CByteBuffer("cde", 3));
    const CByteBuffer wide(u"ab");
    // Two code units of two bytes each.
    EXPECT_EQ(wide.GetLength(), 4u); // code units, no terminator
    EXPECT_EQ(wide.GetWideData()[1], u'b');
    EXPECT_EQ(CByteBuffer(static_cast<const char16_t*>(nullptr)).GetLength(), 0u);
    const CByteBuffer joined = CByteBuffer("ab", 2) + CByteBuffer("cd", 2);
    EXPECT_EQ(joined, CByteBuffer("abcd", 4));
    EXPECT_EQ(CByteBuffer() + CByteBuffer(), CByteBuffer());
}

TEST(CByteBuffer, EqualityNeedsEqualLengths)
{
    EXPECT_EQ(CByteBuffer(), CByteBuffer());
    EXPECT_FALSE(CByteBuffer("ab", 2) == CByteBuffer("abc", 3)); // a prefix is not a match
    EXPECT_FALSE(CByteBuffer("ab", 2) == CByteBuffer("ac", 2));
    EXPECT_FALSE(CByteBuffer() == CByteBuffer("a", 1));
}

// An equal size keeps the content. A changed size gives all zero bytes, even when shrinking: "xyz"
// resized to 2 does not keep "xy".
TEST(CByteBuffer, ResizeZeroFillsOnlyOnChange)
{
    CByteBuffer buffer("xyz", 3);
    EXPECT_TRUE(buffer.Resize(3));
    EXPECT_EQ(buffer, CByteBuffer("xyz", 3));
    EXPECT_TRUE(buffer.Resize(2));
    EXPECT_EQ(buffer, CByteBuffer("\0\0", 2));
    std::uint32_t id = 0;
    // Two bytes cannot supply a four-byte integer, so the read is refused.
    EXPECT_FALSE(buffer.Get(id));
    EXPECT_TRUE(CByteBuffer::Of(std::uint32_t(77)).Get(id));
    EXPECT_EQ(id, 77u);
}

TEST(CTuple, FieldsAreDeepCopiesAndRangeChecked)
{
    CTuple row(3);
    EXPECT_EQ(row.GetFieldCount(), 3u);
    EXPECT_TRUE(row.SetField(1, CByteBuffer("v", 1)));
    // Three fields have the numbers 0 to 2. Writing to field 3 fails, and reading it gives an
    // empty buffer.
    EXPECT_FALSE(row.SetField(3, CByteBuffer("v", 1)));
    EXPECT_EQ(row.GetField(3), CByteBuffer());
    CTuple copy(row);
    EXPECT_EQ(copy, row);
    copy.SetField(1, CByteBuffer("w", 1));
    EXPECT_EQ(row.GetField(1), CByteBuffer("v", 1));
    EXPECT_FALSE(copy == row);
    EXPECT_FALSE(CTuple(2) == CTuple(3));
    CTuple assigned;
    assigned = row;
    EXPECT_EQ(assigned, row);
}

} // namespace
