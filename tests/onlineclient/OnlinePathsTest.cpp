#include "onlineclient/Base64.h"
#include "onlineclient/COnlineStorageAccessProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Proto = COnlineStorageAccessProtocol;

struct ServicePathCase {
    const char16_t* local;
    bool asFolder;
    const char16_t* expected;
};

TEST(OnlinePaths, LocalPathsBecomeServicePaths)
{
    const ServicePathCase cases[] = {
        {u"//orquil-online-root/u123", true, u"/"},
        {u"//orquil-online-root/u123/", true, u"/"},
        {u"//orquil-online-root/u123/Photos/2012", true, u"/Photos/2012/"},
        {u"//orquil-online-root/u123/Photos/2012/", true, u"/Photos/2012/"},
        {u"//orquil-online-root/u123/Photos/a.jpg", false, u"/Photos/a.jpg"},
        {u"//orquil-online-root/u123/Photos/a.jpeg", false, u"/Photos/a.jpeg/"},
        {u"//orquil-online-root/u123/Photos/README", false, u"/Photos/README/"},
        {u"//orquil-online-root/u123/A&B/x.png", false, u"/A&#038;B/x.png"},
        {u"//orquil-online-root/u123/A&B", true, u"/A&#038;B/"},
        {u"//orquil-online-root/u123/<q\"'>", true, u"/&#060;q&#034;&#039;&#062;/"},
        // Outside the account there is no service path.
        {u"/home/user/Photos", true, u""},
        {u"//orquil-online-root/other/Photos", true, u""},
    };
    for (const ServicePathCase& c : cases) {
        SCOPED_TRACE(CString(c.local).ToUtf8());
        EXPECT_EQ(Proto::ToServicePath(c.local, u"u123", c.asFolder), CString(c.expected));
    }
}

TEST(OnlinePaths, ServicePathsBecomeLocalPaths)
{
    EXPECT_EQ(Proto::ToLocalPath(u"/Photos/a.jpg", u"u123"), CString(u"//orquil-online-root/u123/Photos/a.jpg"));
    EXPECT_EQ(Proto::ToLocalPath(u"/", u"u123"), CString(u"//orquil-online-root/u123/"));
    CString text = u"/a";
    Proto::EnsureTrailingSlash(text);
    Proto::EnsureTrailingSlash(text);
    EXPECT_EQ(text, CString(u"/a/"));
}

TEST(OnlinePaths, UnescapingKeepsWhatEscapingDidNotWrite)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"A&#038;B", u"A&B"},
        {u"&#60;&#062;&#34;&#039;", u"<>\"'"},
        {u"&#065;x", u"&#065;x"},   // other numbers stay as written
        {u"a&#038;b&#12", u"a&b&#12"}, // no ";": the rest is kept
        {u"&amp;", u"&amp;"},
        {u"", u""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Proto::OsapUnescape(in), CString(out)) << CString(in).ToUtf8();
    EXPECT_EQ(Proto::OsapUnescape(Proto::OsapEscape(u"&<>\"'x")), CString(u"&<>\"'x"));
}

TEST(OnlinePaths, IntegersReadLikeAtoi)
{
    const std::pair<const char16_t*, int> cases[] = {
        {u"42", 42}, {u"  -7", -7}, {u"+3x", 3}, {u"x3", 0}, {u"", 0}, {u"99999999999", INT32_MAX},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Proto::ReadInteger(text), value) << CString(text).ToUtf8();
}

TEST(Base64, EncodesAndDecodesTheStandardForm)
{
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}, {std::string("\xff\xfe\xfd\x00", 4), "//79AA=="},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64EncodeToString(plain.data(), plain.size()), encoded);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(Base64DecodeToBytes(encoded, bytes)) << encoded;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), plain);
    }
}

TEST(Base64, DecodingStopsOrFailsAsTheFormSays)
{
    std::uint8_t buffer[64] = {};
    std::size_t length = 0;
    struct Case {
        const char* text;
        HRESULT result;
        std::size_t length;
    };
    const Case cases[] = {
        {"YWJj", S_OK, 3},
        {"YQ==YWJj", S_OK, 1}, // a padded group ends the text
        {"YW\nJj", E_BASE64_MALFORMED, 0},
        {"YWJ", E_BASE64_MALFORMED, 0}, // runs past the text
        {"Y===", E_BASE64_MALFORMED, 0},
        {"====", E_BASE64_MALFORMED, 0},
        {"YW J", E_BASE64_MALFORMED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64Decode(buffer, &length, c.text, std::strlen(c.text)), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(length, c.length);
        }
    }
    EXPECT_EQ(Base64Decode(buffer, &length, "YWJj", 0), E_POINTER);
    EXPECT_EQ(Base64Decode(nullptr, &length, "YWJj", 4), E_POINTER);
    char out[8] = {};
    EXPECT_EQ(Base64Encode(out, nullptr, 3), E_POINTER);
}

} // namespace
