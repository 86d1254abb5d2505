// Replacing every sub-key of a key in one transaction: names may be swapped, a failure keeps the old keys.
#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace orquil::test;

namespace {

// Describes a sub-key whose only value is its default one, holding the text as REG_SZ. The size
// plus one takes the terminator into the data, so "one" is stored as four UTF-16 units, or eight
// bytes.
orquil::registry::SubKeyToWrite Named(const char16_t* name, const char16_t* text)
{
    const std::u16string value(text);
    return {name, {{u"", REG_SZ, Utf16Bytes(std::u16string(value.c_str(), value.size() + 1))}}};
}

// Returns the raw UTF-16 bytes of the default value. "missing" has seven bytes, an odd number, so
// it cannot be mistaken for stored text.
std::string TextOf(HKEY parent, const char16_t* name)
{
    ScopedKey key;
    if (OpenKey(parent, name, key) != ERROR_SUCCESS)
        return "missing";
    DWORD type = 0;
    std::string bytes;
    ReadValue(key, u"", type, bytes);
    return bytes;
}

} // namespace

TEST(RegistryReplaceSubKeys, SwapsNamesAndDropsTheRest)
{
    ScopedKey folder;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Presets", folder, KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(orquil::registry::ReplaceSubKeys(folder, {Named(u"A", u"one"), Named(u"B", u"two"), Named(u"C", u"x")}),
              ERROR_SUCCESS);
    // The stored bytes are kept as they were read, so the check after the swap compares registry
    // content with registry content.
    const std::string one = TextOf(folder, u"A");
    const std::string two = TextOf(folder, u"B");
    // A and B take each other's text in one call, and C is dropped because the new list does not
    // name it.
    ASSERT_EQ(orquil::registry::ReplaceSubKeys(folder, {Named(u"A", u"two"), Named(u"B", u"one")}), ERROR_SUCCESS);
    EXPECT_EQ(SubKeyNames(folder), (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_EQ(TextOf(folder, u"A"), two);
    EXPECT_EQ(TextOf(folder, u"B"), one);
}

TEST(RegistryReplaceSubKeys, RefusesBadNamesAndKeepsEverythingOnAFailedWrite)
{
    ScopedKey folder;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Presets", folder, KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(orquil::registry::ReplaceSubKeys(folder, {Named(u"A", u"one"), Named(u"B", u"two")}), ERROR_SUCCESS);
    EXPECT_EQ(orquil::registry::ReplaceSubKeys(folder, {Named(u"a\\b", u"x")}), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(orquil::registry::ReplaceSubKeys(folder, {Named(u"", u"x")}), ERROR_INVALID_PARAMETER);
    // Two names in one list that differ only in case are the same key, so the list is refused as a
    // whole.
    EXPECT_EQ(orquil::registry::ReplaceSubKeys(folder, {Named(u"Same", u"x"), Named(u"SAME", u"y")}),
              ERROR_ALREADY_EXISTS);
    // All four positions must fail, so replacing two keys with one value each takes at least four
    // writes. After each of them the old pair has to be listed unchanged.
    for (int writes = 0; writes < 4; ++writes) {
        orquil::registry::SetWriteFaultForTest(writes);
        EXPECT_NE(orquil::registry::ReplaceSubKeys(folder, {Named(u"C", u"three"), Named(u"D", u"four")}),
                  ERROR_SUCCESS)
            << writes;
        // Disarmed before the listing, and before the next round arms another position.
        orquil::registry::SetWriteFaultForTest(-1);
        EXPECT_EQ(SubKeyNames(folder), (std::vector<std::u16string>{u"A", u"B"})) << writes;
    }
}
