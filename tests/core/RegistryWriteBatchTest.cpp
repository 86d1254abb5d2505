// A batch of writes to one settings object stores what the same writes one by one store, in the
// same order, with the change notice, and loses nothing when its one transaction fails.
#include "core/RegistrySettings.h"
#include "core/RegistryWriteBatch.h"

#include "platform/base/WinError.h"
#include "platform/kernel/Synch.h"
#include "platform/registry/Registry.h"

#include "tests/support/RegistryKeyTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

using orquil::test::KeyLastWrite;

namespace write_batch_test {

// Each test adds its own subkey name to this path, so the values planted by one test do not show
// up in the counts and comparisons of another.
constexpr const char16_t* kBatchKey = u"Software\\BatchTest";
// An upper bound, not a delay: the wait returns as soon as the event is signalled, and only a
// notice that does not come costs the full ten seconds.
constexpr DWORD kEventWaitMs = 10000;

// One value as the enumeration reports it. The defaulted comparison covers name, type and bytes,
// with the name compared case by case, so comparing two vectors of these also compares the order
// and the spelling of the names.
struct StoredValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> bytes;
    bool operator==(const StoredValue&) const = default;
};

// Reads the values of a key in enumeration order, without sorting, because the order is part of
// what the tests compare. A key that cannot be opened gives an empty list, the same as a key
// without values. Any enumeration error ends the list, so test values have to fit the buffers
// below: 255 characters of name and 512 bytes of data. The largest value written here has 400
// bytes.
std::vector<StoredValue> Everything(const std::u16string& path)
{
    std::vector<StoredValue> all;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return all;
    for (DWORD index = 0;; ++index) {
        char16_t name[256];
        // Both sizes are in-out parameters: the call overwrites them with the lengths it found.
        // They must be set afresh in each round, or a short value would shrink the room offered to
        // the next one.
        DWORD nameSize = 256;
        StoredValue value;
        BYTE data[512];
        DWORD dataSize = sizeof data;
        if (RegEnumValueW(key, index, name, &nameSize, nullptr, &value.type, data, &dataSize) != ERROR_SUCCESS)
            break;
        value.name.assign(name, nameSize);
        value.bytes.assign(data, data + dataSize);
        all.push_back(std::move(value));
    }
    RegCloseKey(key);
    return all;
}

// The same calls against the settings object itself or against a batch of it.
template <class Writer> void WriteTheCases(Writer& writer)
{
    const std::uint8_t blob[] = {0, 1, 2, 255};
    writer.WriteInt(u"Count", 3);
    writer.WriteString(u"Title", u"Custom Properties");
    writer.WriteString(u"Empty", nullptr);
    writer.WriteBinary(u"Blob", blob, sizeof blob);
    writer.WriteBinary(u"Nothing", nullptr, 0);
    writer.WriteInt(u"kept", -1); // an existing value under another case
    // A second write to a name used above. The later number has to win, while the value keeps the
    // place that the first write gave it.
    writer.WriteInt(u"Count", 4);
}

// Gives a key two values before the cases run, so that one of them can be overwritten under
// another case and the new ones must line up after both. A failed ASSERT leaves only this helper;
// the calling test goes on.
void Plant(const std::u16string& path)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, path.c_str());
    ASSERT_EQ(settings.WriteInt(u"Kept", 1), ERROR_SUCCESS);
    ASSERT_EQ(settings.WriteInt(u"Other", 2), ERROR_SUCCESS);
}

} // namespace write_batch_test

using namespace write_batch_test;

TEST(CRegistryWriteBatch, StoresTheSameValuesInTheSameOrderWithTheNotice)
{
    const std::u16string single = std::u16string(kBatchKey) + u"\\Single";
    const std::u16string batched = std::u16string(kBatchKey) + u"\\Batched";
    Plant(single);
    Plant(batched);
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, single.c_str());
        WriteTheCases(settings);
    }
    // A manual-reset event, so a signal that arrives during Store is still there when the test
    // waits for it after the block.
    HANDLE changed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(changed, nullptr);
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, batched.c_str());
        // The notice must be requested before anything is stored, since it reports only later
        // changes. It is asynchronous, so the call returns at once, and it covers value writes in
        // this key but not in its subkeys.
        ASSERT_EQ(RegNotifyChangeKeyValue(settings.GetWriteKey(), FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE),
                  ERROR_SUCCESS);
        // Declared after the settings object it refers to, so it is destroyed first, while that
        // object still exists.
        CRegistryWriteBatch batch(settings);
        WriteTheCases(batch);
        // Held until stored: the key still holds only what was there.
        EXPECT_EQ(Everything(batched).size(), 2u);
        EXPECT_EQ(batch.Store(), ERROR_SUCCESS);
    }
    EXPECT_EQ(WaitForSingleObject(changed, kEventWaitMs), WAIT_OBJECT_0);
    CloseHandle(changed);

    const std::vector<StoredValue> expected = Everything(single);
    // Seven names from nine writes: Kept and Other were planted, then come Count, Title, Empty,
    // Blob and Nothing. The write to "kept" lands in Kept, and the second Count replaces the
    // first.
    ASSERT_EQ(expected.size(), 7u);
    EXPECT_EQ(expected[0].name, u"Kept");
    EXPECT_EQ(expected[2].name, u"Count");
    EXPECT_EQ(Everything(batched), expected);
}

// There is no call to Store here. The values have to reach the key when the batch goes out of
// scope at the end of its block, with the fault already armed. Nothing is planted, so the cases
// create all the values themselves.
TEST(CRegistryWriteBatch, AFailedTransactionWritesEachValueOnItsOwn)
{
    const std::u16string single = std::u16string(kBatchKey) + u"\\FaultSingle";
    const std::u16string batched = std::u16string(kBatchKey) + u"\\FaultBatched";
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, single.c_str());
        WriteTheCases(settings);
    }
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, batched.c_str());
        CRegistryWriteBatch batch(settings);
        WriteTheCases(batch);
        // The transaction fails part-way; the values then go one by one.
        orquil::registry::SetWriteFaultForTest(2);
    }
    // The fault is set through a free function and not on one batch, so it would outlive this test
    // and reach the writes of later ones if it were not reset.
    orquil::registry::SetWriteFaultForTest(-1);
    EXPECT_EQ(Everything(batched), Everything(single));
}

// Two situations in which a batch holds nothing back. With a fallback write key the value is
// stored during the call. Without a write key the error comes from the write itself, and Store
// then succeeds because nothing is pending.
TEST(CRegistryWriteBatch, AKeyWithAFallbackOrNoWriteKeyIsWrittenAtOnce)
{
    const std::u16string path = std::u16string(kBatchKey) + u"\\WithFallback";
    CRegistrySettings fallback;
    fallback.Open(HKEY_CURRENT_USER, (path + u"\\Old").c_str());
    ASSERT_EQ(fallback.WriteInt(u"Count", 1), ERROR_SUCCESS);
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, path.c_str());
        ASSERT_EQ(settings.SetFallbackWriteKey(HKEY_CURRENT_USER, (path + u"\\Old").c_str()), ERROR_SUCCESS);
        CRegistryWriteBatch batch(settings);
        EXPECT_EQ(batch.WriteInt(u"Count", 2), ERROR_SUCCESS);
        // Written at once, and the fallback's copy is gone as after any successful write.
        EXPECT_EQ(settings.ReadInt(u"Count", 0), 2);
        // The fallback held 1, so reading the default 0 shows that its value was removed, not
        // merely hidden.
        EXPECT_EQ(fallback.ReadInt(u"Count", 0), 0);
    }
    CRegistrySettings readOnly;
    CRegistryWriteBatch batch(readOnly);
    EXPECT_EQ(batch.WriteInt(u"Count", 5), ERROR_CANTWRITE);
    EXPECT_EQ(batch.Store(), ERROR_SUCCESS);
}

namespace write_batch_test {

// One round of the skip test: what the key holds first, what is then written, and whether that
// write should leave the key untouched.
struct UnchangedCase {
    const char* label;
    const char16_t* storedName; // nullptr: nothing stored before
    DWORD storedType;
    std::vector<BYTE> stored;
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> written;
    bool skipped;
};

} // namespace write_batch_test

// Runs each case once directly and once through a batch. A skipped write and a repeated one leave
// the same bytes behind, so the key's last write time is what tells them apart.
TEST(CRegistryWriteBatch, UnchangedWritesAreSkippedWhenAskedAndChangedOnesAlwaysStored)
{
    const std::vector<BYTE> large(400, 7); // past the stack buffer of the comparison
    std::vector<BYTE> largeOther = large;
    largeOther.back() = 8;
    const UnchangedCase cases[] = {
        {"same number", u"V", REG_DWORD, {1, 0, 0, 0}, u"V", REG_DWORD, {1, 0, 0, 0}, true},
        {"same number, name in other case", u"V", REG_DWORD, {1, 0, 0, 0}, u"v", REG_DWORD, {1, 0, 0, 0}, true},
        {"other number", u"V", REG_DWORD, {1, 0, 0, 0}, u"V", REG_DWORD, {2, 0, 0, 0}, false},
        {"same bytes, other type", u"V", REG_DWORD, {1, 0, 0, 0}, u"V", REG_BINARY, {1, 0, 0, 0}, false},
        {"stored longer", u"V", REG_BINARY, {1, 2, 3}, u"V", REG_BINARY, {1, 2}, false},
        {"stored shorter", u"V", REG_BINARY, {1, 2}, u"V", REG_BINARY, {1, 2, 3}, false},
        {"nothing stored", nullptr, 0, {}, u"V", REG_DWORD, {0, 0, 0, 0}, false},
        {"empty and empty", u"V", REG_BINARY, {}, u"V", REG_BINARY, {}, true},
        {"large and the same", u"V", REG_BINARY, large, u"V", REG_BINARY, large, true},
        {"large, last byte other", u"V", REG_BINARY, large, u"V", REG_BINARY, largeOther, false},
    };
    const std::u16string path = std::u16string(kBatchKey) + u"\\Unchanged";
    for (const bool batched : {false, true}) {
        for (const UnchangedCase& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (batched ? ", batched" : ", one by one"));
            // Removes what the previous round left. Without this the "nothing stored" case would
            // find an old value, and the check for exactly one value could not hold.
            RegDeleteKeyTree(HKEY_CURRENT_USER, path.c_str());
            CRegistrySettings settings;
            settings.Open(HKEY_CURRENT_USER, path.c_str());
            if (c.storedName)
                ASSERT_EQ(settings.WriteValue(c.storedName, c.stored.data(), DWORD(c.stored.size()), c.storedType),
                          ERROR_SUCCESS);
            // Switched on after planting, so that only the write under test is subject to
            // skipping.
            settings.SkipUnchangedWrites();
            const std::uint64_t before = KeyLastWrite(path);
            if (batched) {
                CRegistryWriteBatch batch(settings);
                EXPECT_EQ(batch.WriteValue(c.name, c.written.data(), DWORD(c.written.size()), c.type), ERROR_SUCCESS);
                EXPECT_EQ(batch.Store(), ERROR_SUCCESS);
            } else {
                EXPECT_EQ(settings.WriteValue(c.name, c.written.data(), DWORD(c.written.size()), c.type),
                          ERROR_SUCCESS);
            }
            // An equal time means that nothing was written. It has to be read before the tested
            // write and again after Store, as a batch holds the value until then.
            EXPECT_EQ(KeyLastWrite(path) == before, c.skipped);
            const std::vector<StoredValue> all = Everything(path);
            ASSERT_EQ(all.size(), 1u);
            // The name is left out of the check: when "v" is written over a stored "V", the
            // spelling may differ from the one in the case.
            EXPECT_EQ(all[0].type, c.type);
            EXPECT_EQ(all[0].bytes, c.written);
        }
    }

    // Not asked: the same value is written again (and so stamps the key and tells its watchers).
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, path.c_str());
        ASSERT_EQ(settings.WriteInt(u"Same", 5), ERROR_SUCCESS);
        const std::uint64_t before = KeyLastWrite(path);
        ASSERT_EQ(settings.WriteInt(u"Same", 5), ERROR_SUCCESS);
        EXPECT_NE(KeyLastWrite(path), before);
    }
    // A batch that changes a value and then puts it back ends with what it put back.
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, path.c_str());
        ASSERT_EQ(settings.WriteInt(u"Back", 1), ERROR_SUCCESS);
        settings.SkipUnchangedWrites();
        CRegistryWriteBatch batch(settings);
        batch.WriteInt(u"Back", 5);
        // The key still holds 1 at this point, so compared with the key alone this write looks
        // unchanged. Dropping it would leave the pending 5 to be stored. The pending value has to
        // count too, and under a name in another case.
        batch.WriteInt(u"BACK", 1);
        EXPECT_EQ(batch.Store(), ERROR_SUCCESS);
        EXPECT_EQ(settings.ReadInt(u"Back", 0), 1);
    }
    // With a fallback write key every write goes through, so the fallback's copy goes with it.
    {
        CRegistrySettings fallback;
        fallback.Open(HKEY_CURRENT_USER, (path + u"\\Old").c_str());
        ASSERT_EQ(fallback.WriteInt(u"Count", 1), ERROR_SUCCESS);
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, path.c_str());
        // Written before the fallback is set, because a successful write with the fallback in
        // place would already remove the copy that the last check is about.
        ASSERT_EQ(settings.WriteInt(u"Count", 1), ERROR_SUCCESS);
        ASSERT_EQ(settings.SetFallbackWriteKey(HKEY_CURRENT_USER, (path + u"\\Old").c_str()), ERROR_SUCCESS);
        settings.SkipUnchangedWrites();
        // Stores 1 over 1, which would be skipped without a fallback. Here it has to go through,
        // or the old copy would stay.
        EXPECT_EQ(settings.WriteInt(u"Count", 1), ERROR_SUCCESS);
        EXPECT_EQ(fallback.ReadInt(u"Count", 0), 0);
    }
}
