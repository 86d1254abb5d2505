// Renaming a key: the whole tree moves under the new name in one transaction, or nothing changes.
#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace orquil::test;

namespace {

/// Every value (name, type, bytes) and sub-key below a key, in enumeration order, as one text.
std::string DumpRenameTree(HKEY key)
{
    // A value becomes "v:name:type:bytes;" and a sub-key "k:name{...}", with names as raw UTF-16
    // bytes. The value Count of type REG_DWORD (4) holding 7 gives "v:", the ten bytes of its
    // name, ":4:", then 07 00 00 00 and ";". Enumeration order is part of the text, so two dumps
    // are equal only if the order matches too.
    std::string out;
    for (const std::u16string& name : ValueNames(key)) {
        DWORD type = 0;
        std::string bytes;
        ReadValue(key, name.c_str(), type, bytes);
        out += "v:" + Utf16Bytes(name) + ":" + std::to_string(type) + ":" + bytes + ";";
    }
    for (const std::u16string& name : SubKeyNames(key)) {
        // A sub-key that is listed but cannot be opened replaces the text of its whole level, so
        // the dump differs from one taken while the tree was intact.
        ScopedKey child;
        if (OpenKey(key, name.c_str(), child) != ERROR_SUCCESS)
            return "unreadable";
        // The braces mark the nesting: a key without content still shows as "k:name{}", so losing
        // the sub-key Empty would be noticed.
        out += "k:" + Utf16Bytes(name) + "{" + DumpRenameTree(child) + "}";
    }
    return out;
}

/// A workspace-like key with values of several types and nested sub-keys.
void FillRenameSample(HKEY parent, const char16_t* name)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(parent, name, key, KEY_ALL_ACCESS), ERROR_SUCCESS);
    // The length 5 counts the terminator after the four letters; without it the constructor would
    // stop at the null character.
    ASSERT_EQ(WriteValue(key, u"Text", REG_SZ, Utf16Bytes(std::u16string(u"caf\u00e9\0", 5))), ERROR_SUCCESS);
    // The empty name is the key's default value. Its first byte is zero, hence the explicit
    // length.
    ASSERT_EQ(WriteValue(key, u"", REG_BINARY, std::string("\0\1\2\377", 4)), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(key, u"Count", REG_DWORD, std::string("\7\0\0\0", 4)), ERROR_SUCCESS);
    // 0x1234 is none of the predefined value types, so a rename has to carry the type number along
    // as it is.
    ASSERT_EQ(WriteValue(key, u"Odd", 0x1234, std::string("x")), ERROR_SUCCESS);
    ScopedKey deep;
    // One call makes all three levels, and only the last one gets a value; Bars and Bar-0 hold
    // nothing but a sub-key.
    ASSERT_EQ(CreateKey(key, u"Bars\\Bar-0\\Buttons", deep, KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(deep, u"List", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0b\0\0", 5))), ERROR_SUCCESS);
    ScopedKey empty;
    ASSERT_EQ(CreateKey(key, u"Empty", empty, KEY_ALL_ACCESS), ERROR_SUCCESS);
}

} // namespace

// Dumps the tree under its old name, renames it three ways and compares the dump where the content
// could have been lost. The folder's list of sub-keys is checked in full after each rename, which
// shows both that the new name is there and that the previous one is gone.
TEST(RegistryRename, TheTreeMovesByteForByte)
{
    ScopedKey folder;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Renames", folder, KEY_ALL_ACCESS), ERROR_SUCCESS);
    FillRenameSample(folder, u"Old");
    ScopedKey old;
    ASSERT_EQ(OpenKey(folder, u"Old", old), ERROR_SUCCESS);
    const std::string before = DumpRenameTree(old);

    ASSERT_EQ(RegRenameKey(folder, u"Old", u"New name"), ERROR_SUCCESS);
    EXPECT_EQ(SubKeyNames(folder), std::vector<std::u16string>{u"New name"});
    ScopedKey renamed;
    ASSERT_EQ(OpenKey(folder, u"New name", renamed), ERROR_SUCCESS);
    EXPECT_EQ(DumpRenameTree(renamed), before);
    DWORD type = 0;
    std::string bytes;
    EXPECT_EQ(ReadValue(old, u"Text", type, bytes), ERROR_KEY_DELETED) << "a handle to the old key is stale";

    // A change of letter case alone respells the key.
    ASSERT_EQ(RegRenameKey(HKEY_CURRENT_USER, u"Software\\Renames\\New name", u"NEW NAME"), ERROR_SUCCESS);
    EXPECT_EQ(SubKeyNames(folder), std::vector<std::u16string>{u"NEW NAME"});
    ScopedKey respelled;
    // Opened under a third spelling to show that lookup ignores case. Full access is needed
    // because the next rename goes through this handle, and a handle opened for reading is
    // refused.
    ASSERT_EQ(OpenKey(folder, u"new name", respelled, KEY_ALL_ACCESS), ERROR_SUCCESS);
    EXPECT_EQ(DumpRenameTree(respelled), before);

    // The key of a handle itself.
    ASSERT_EQ(RegRenameKey(respelled, nullptr, u"Third"), ERROR_SUCCESS);
    EXPECT_EQ(SubKeyNames(folder), std::vector<std::u16string>{u"Third"});
}

// Each refusal is followed by a dump of the whole folder, so a rename that reports an error but
// has already moved something fails here.
TEST(RegistryRename, RefusedRenamesChangeNothing)
{
    ScopedKey folder;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Renames", folder, KEY_ALL_ACCESS), ERROR_SUCCESS);
    FillRenameSample(folder, u"A");
    FillRenameSample(folder, u"B");
    const std::string before = DumpRenameTree(folder);
    const std::u16string tooLong(256, u'n');
    // One refused call: the path below the folder, the new name, and the error it has to return.
    struct Case {
        const char16_t* subKey;
        const char16_t* newName;
        LONG expected;
    };
    // The first row collides with B although it is spelled in lower case. The path in the row with
    // A\\B has two backslashes in a row, which makes an empty component. Since no row may change
    // the folder, the rows do not depend on each other.
    const Case cases[] = {
        {u"A", u"b", ERROR_ALREADY_EXISTS},
        {u"Missing", u"C", ERROR_FILE_NOT_FOUND},
        {u"A", u"", ERROR_INVALID_PARAMETER},
        {u"A", nullptr, ERROR_INVALID_PARAMETER},
        {u"A", u"x\\y", ERROR_INVALID_PARAMETER},
        {u"A\\\\B", u"C", ERROR_INVALID_PARAMETER},
        {u"A", tooLong.c_str(), ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegRenameKey(folder, c.subKey, c.newName), c.expected);
        EXPECT_EQ(DumpRenameTree(folder), before);
    }
    // The number was not handed out as a handle, so the call has to fail before it looks for A.
    EXPECT_EQ(RegRenameKey(reinterpret_cast<HKEY>(0x7777), u"A", u"C"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegRenameKey(HKEY_CURRENT_USER, nullptr, u"C"), ERROR_ACCESS_DENIED) << "the hive root keeps its name";
    ScopedKey readOnly;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Renames", readOnly, KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(RegRenameKey(readOnly, u"A", u"C"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DumpRenameTree(folder), before);
}

// Moves the injected fault one write further in each round. A round that fails must leave the dump
// as it was, which also gives the next round the same starting point.
TEST(RegistryRename, AFailureAtAnyWriteLeavesTheOldKeyWhole)
{
    ScopedKey folder;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Renames", folder, KEY_ALL_ACCESS), ERROR_SUCCESS);
    FillRenameSample(folder, u"Old");
    const std::string before = DumpRenameTree(folder);
    // Fail the first write, then the second, ... until the rename has nothing left to fail.
    int writes = 0;
    // The bound only ends the loop if the rename keeps failing; in that case Old is still listed
    // and the last check of the test fails.
    for (; writes < 100; ++writes) {
        orquil::registry::SetWriteFaultForTest(writes);
        const LONG rc = RegRenameKey(folder, u"Old", u"New");
        // Disarmed before anything is checked, because a failing ASSERT_EQ returns from the test
        // and would leave the fault armed for later ones.
        orquil::registry::SetWriteFaultForTest(-1);
        if (rc == ERROR_SUCCESS)
            break;
        EXPECT_EQ(rc, ERROR_REGISTRY_IO_FAILED);
        ASSERT_EQ(DumpRenameTree(folder), before) << "after a fault at write " << writes;
    }
    // The counter stops at the first position that no longer fails a write. A success at 12, for
    // example, means that positions 0 to 11 each broke the rename.
    EXPECT_GT(writes, 5) << "the rename wrote the copy and the deletion";
    EXPECT_EQ(SubKeyNames(folder), std::vector<std::u16string>{u"New"});
}

namespace {

// Same scheme as for the rename: the fault moves on write by write, and until a call succeeds the
// dump of the key, sub-keys included, has to stay the same.
TEST(RegistryReplaceValues, ValuesGoTogetherOrNotAtAll)
{
    ScopedKey folder;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Replaces", folder, KEY_ALL_ACCESS), ERROR_SUCCESS);
    FillRenameSample(folder, u"Key");
    ScopedKey readOnly;
    ASSERT_EQ(OpenKey(folder, u"Key", readOnly), ERROR_SUCCESS);
    // Even an empty list needs write access, since it would remove the values that are there.
    EXPECT_EQ(orquil::registry::ReplaceKeyValues(readOnly, {}), ERROR_ACCESS_DENIED);
    ScopedKey key;
    ASSERT_EQ(OpenKey(folder, u"Key", key, KEY_ALL_ACCESS), ERROR_SUCCESS);
    const std::string before = DumpRenameTree(key);
    const std::vector<orquil::registry::ValueToWrite> values = {
        {u"One", REG_BINARY, std::string("a\0", 2)}, {u"Two", REG_DWORD, std::string("\1\0\0\0", 4)}};
    // Fail each write in turn: the key keeps all its old values until the replacement commits.
    int writes = 0;
    for (; writes < 50; ++writes) {
        orquil::registry::SetWriteFaultForTest(writes);
        const LONG rc = orquil::registry::ReplaceKeyValues(key, values);
        orquil::registry::SetWriteFaultForTest(-1);
        if (rc == ERROR_SUCCESS)
            break;
        EXPECT_EQ(rc, ERROR_REGISTRY_IO_FAILED);
        ASSERT_EQ(DumpRenameTree(key), before) << "after a fault at write " << writes;
    }
    EXPECT_GT(writes, 1);
    // The list is exact: the four sample values are gone, and the new ones stand in the order they
    // were passed.
    EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"One", u"Two"}));
    // Sub-keys are not values: they stay.
    EXPECT_FALSE(SubKeyNames(key).empty());
    DWORD type = 0;
    std::string bytes;
    ASSERT_EQ(ReadValue(key, u"One", type, bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, std::string("a\0", 2));
}

} // namespace
