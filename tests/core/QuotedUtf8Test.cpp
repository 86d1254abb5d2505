// The "=XX" escaping of free texts in batch profiles.

#include "core/QuotedUtf8.h"

#include <gtest/gtest.h>

namespace {

struct EncodeCase {
    std::u16string text;
    const char16_t* encoded;
};

TEST(QuotedUtf8Test, EncodesEqualsAndEveryUnitAboveAsciiAsUtf8Escapes)
{
    const EncodeCase cases[] = {
        {u"plain text", u"plain text"},
        {u"x=1", u"x=3D1"},
        {u"\u00e9", u"=C3=A9"},
        {u"\u20ac", u"=E2=82=AC"},
        {u"\u07ff\u0800", u"=DF=BF=E0=A0=80"},
        {u"\U0001F600", u"=ED=A0=BD=ED=B8=80"},
        {std::u16string(u"ab\0cd", 5), u"ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeQuotedUtf8(CString(c.text)), c.encoded);
        EXPECT_EQ(DecodeQuotedUtf8(EncodeQuotedUtf8(CString(c.text))), CString(c.text.substr(0, c.text.find(u'\0'))));
    }

    // Every UTF-16 unit but zero survives the round trip.
    std::u16string all;
    for (char32_t c = 1; c <= 0xFFFF; ++c)
        all += static_cast<char16_t>(c);
    EXPECT_EQ(DecodeQuotedUtf8(EncodeQuotedUtf8(CString(all))), CString(all));
}

struct DecodeCase {
    const char16_t* text;
    std::u16string decoded;
};

TEST(QuotedUtf8Test, DecodingNeverReadsPastTheText)
{
    const DecodeCase cases[] = {
        {u"=41=42", u"AB"},
        {u"abc=4", u"abc"}, // "=" in one of the last two places
        {u"abc=", u"abc"},
        {u"=C3", u""},                // a two-byte sequence cut short
        {u"x=E2=82", u"x"},           // a three-byte sequence cut short
        {u"=F0=9F=98", u""},          // a four-byte lead needs four bytes
        {u"=F0=9F=98=80", u"\uF600"}, // the low 16 bits of its last three bytes
        {u"=FD=80=80=80=80=81", u"\u0001"},
        {u"=FEzz", u"FEzz"}, // no sequence starts with FE: the "=" goes
        {u"=80ab", u"80ab"},
        {u"=GZ", u"=GZ"},        // not hexadecimal: kept as it stands
        {u"=c3=a9", u"\u00e9"},  // lower-case digits read too
        {u"=C3A9xy", u"C3A9xy"}, // the second byte lacks its "="
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeQuotedUtf8(CString(c.text)), CString(c.decoded)) << CString(c.text).ToUtf8();
}

} // namespace
