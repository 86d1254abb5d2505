// Several values of one key set in one transaction: the same stored values, order and notices as
// the same writes made one by one, and nothing written when any of them fails.
#include "platform/kernel/Synch.h"
#include "platform/registry/KeyValueWrites.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using namespace orquil::test;
using orquil::registry::ValueToWrite;

namespace key_values_test {

constexpr DWORD kNoticeWaitMs = 10000;

std::string Dword(DWORD value) { return Bytes(&value, sizeof value); }

struct StoredValue {
    std::u16string name;
    DWORD type;
    std::string bytes;
    bool operator==(const StoredValue&) const = default;
};

std::vector<StoredValue> Everything(HKEY key)
{
    std::vector<StoredValue> all;
    for (const std::u16string& name : ValueNames(key)) {
        StoredValue value{name, 0, {}};
        EXPECT_EQ(ReadValue(key, name.c_str(), value.type, value.bytes), ERROR_SUCCESS);
        all.push_back(std::move(value));
    }
    return all;
}

// Two values already there, so that kept places and appended names both show.
void Plant(HKEY key)
{
    ASSERT_EQ(WriteValue(key, u"Second", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(key, u"First", REG_SZ, Utf16Bytes(u"one")), ERROR_SUCCESS);
}

const std::vector<ValueToWrite> kWrites = {
    {u"New", REG_DWORD, Dword(7)},
    {u"first", REG_SZ, Utf16Bytes(u"changed case keeps the name")},
    {u"Empty", REG_BINARY, {}},
    {u"Twice", REG_DWORD, Dword(1)},
    {u"Blob", REG_BINARY, std::string("\0\1\2", 3)},
    {u"Twice", REG_BINARY, std::string("last")},
};

} // namespace key_values_test

using namespace key_values_test;

TEST(RegistryWriteKeyValues, StoresWhatTheSameWritesOneByOneStore)
{
    ScopedKey single;
    ScopedKey batched;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\KeyValues\\Single", single), ERROR_SUCCESS);
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\KeyValues\\Batched", batched), ERROR_SUCCESS);
    Plant(single);
    Plant(batched);
    for (const ValueToWrite& value : kWrites)
        ASSERT_EQ(WriteValue(single, value.name.c_str(), value.type, value.data), ERROR_SUCCESS);

    HANDLE changed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(changed, nullptr);
    ASSERT_EQ(RegNotifyChangeKeyValue(batched, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE), ERROR_SUCCESS);
    ASSERT_EQ(orquil::registry::WriteKeyValues(batched, kWrites), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(changed, kNoticeWaitMs), WAIT_OBJECT_0);
    CloseHandle(changed);

    const std::vector<StoredValue> expected = Everything(single);
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(expected[0], (StoredValue{u"Second", REG_DWORD, Dword(2)}));
    EXPECT_EQ(expected[1].name, u"First");
    // A name given twice keeps its first place and ends with its last data.
    EXPECT_EQ(expected[4], (StoredValue{u"Twice", REG_BINARY, "last"}));
    EXPECT_EQ(Everything(batched), expected);
}

TEST(RegistryWriteKeyValues, WritesNothingWhenAnyValueFails)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\KeyValues\\Failing", key), ERROR_SUCCESS);
    Plant(key);
    const std::vector<StoredValue> before = Everything(key);

    // A name the registry refuses, then a write that fails half-way through the transaction.
    std::vector<ValueToWrite> refused = kWrites;
    refused.push_back({std::u16string(16384, u'n'), REG_DWORD, Dword(1)});
    EXPECT_NE(orquil::registry::WriteKeyValues(key, refused), ERROR_SUCCESS);
    EXPECT_EQ(Everything(key), before);
    orquil::registry::SetWriteFaultForTest(3);
    EXPECT_NE(orquil::registry::WriteKeyValues(key, kWrites), ERROR_SUCCESS);
    orquil::registry::SetWriteFaultForTest(-1);
    EXPECT_EQ(Everything(key), before);

    ScopedKey readOnly;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\KeyValues\\Failing", readOnly, KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(orquil::registry::WriteKeyValues(readOnly, kWrites), ERROR_ACCESS_DENIED);
    EXPECT_EQ(orquil::registry::WriteKeyValues(key, {}), ERROR_SUCCESS);
    EXPECT_EQ(Everything(key), before);
}
