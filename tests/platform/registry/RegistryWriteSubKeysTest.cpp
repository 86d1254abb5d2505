// Writing values into nested sub-keys in one transaction: missing keys are made, other keys and
// values stay, a failure writes nothing.
#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace orquil::test;

namespace {

// The DWORD's raw bytes go into a std::string with an explicit length of 4. A number such as 1
// contains zero bytes, and the length-less constructor would stop at the first of them.
orquil::registry::SubKeyToWrite Record(const char16_t* path, DWORD number)
{
    return {path, {{u"Number", REG_DWORD, std::string(reinterpret_cast<const char*>(&number), 4)}}};
}

// A key that does not open gives 0, the same answer as a stored 0, so the tests write numbers from
// 1 up.
DWORD NumberOf(HKEY parent, const char16_t* path)
{
    ScopedKey key;
    if (OpenKey(parent, path, key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0;
    std::string bytes;
    ReadValue(key, u"Number", type, bytes);
    DWORD number = 0;
    // The length check keeps memcpy inside the string; a value of another size leaves number at 0.
    if (bytes.size() == 4)
        std::memcpy(&number, bytes.data(), 4);
    return number;
}

} // namespace

TEST(RegistryWriteSubKeys, MakesNestedKeysAndKeepsWhatIsThere)
{
    ScopedKey scan;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Scan", scan, KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(orquil::registry::WriteSubKeys(scan, {Record(u"Old", 9)}), ERROR_SUCCESS);
    ASSERT_EQ(orquil::registry::WriteSubKeys(
                  scan, {Record(u"DCIM\\Camera\\a.jpg", 1), Record(u"DCIM\\Camera\\b.jpg", 2), Record(u"c.jpg", 3)}),
              ERROR_SUCCESS);
    // The list holds direct children alone: DCIM appears once although two records lie below it,
    // and Camera does not appear. "c.jpg" stands before "DCIM", so the expected order ignores
    // case.
    EXPECT_EQ(SubKeyNames(scan), (std::vector<std::u16string>{u"c.jpg", u"DCIM", u"Old"}));
    EXPECT_EQ(NumberOf(scan, u"DCIM\\Camera\\a.jpg"), 1u);
    EXPECT_EQ(NumberOf(scan, u"DCIM\\Camera\\b.jpg"), 2u);
    EXPECT_EQ(NumberOf(scan, u"c.jpg"), 3u);
    EXPECT_EQ(NumberOf(scan, u"Old"), 9u);
    // A key written again takes the new value.
    ASSERT_EQ(orquil::registry::WriteSubKeys(scan, {Record(u"c.jpg", 4)}), ERROR_SUCCESS);
    EXPECT_EQ(NumberOf(scan, u"c.jpg"), 4u);
    EXPECT_EQ(orquil::registry::WriteSubKeys(scan, {}), ERROR_SUCCESS);
}

TEST(RegistryWriteSubKeys, RefusesBadNamesAndWritesNothingOnAFailure)
{
    ScopedKey scan;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\FailedScan", scan, KEY_ALL_ACCESS), ERROR_SUCCESS);
    EXPECT_EQ(orquil::registry::WriteSubKeys(scan, {Record(u"", 1)}), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(SubKeyNames(scan).empty());
    // The same three records are tried with fault settings 0 to 5. Each round must leave not even
    // the intermediate key A, so the next one starts from an empty key again.
    for (int writes = 0; writes < 6; ++writes) {
        orquil::registry::SetWriteFaultForTest(writes);
        EXPECT_NE(orquil::registry::WriteSubKeys(scan, {Record(u"A\\x", 1), Record(u"A\\y", 2), Record(u"B", 3)}),
                  ERROR_SUCCESS)
            << writes;
        // The setting is put back inside the loop, before the check, so the last round does not
        // leave a fault behind for later tests.
        orquil::registry::SetWriteFaultForTest(-1);
        EXPECT_TRUE(SubKeyNames(scan).empty()) << writes;
    }
}
