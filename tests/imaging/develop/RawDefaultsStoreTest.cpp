// Saving and removing stored RAW defaults: the registry value holds exactly the stored groups, new
// RAW blocks pick them up, odd values count as none, and loads on workers meet saves safely.

#include "imaging/DevelopSettingsText.h"
#include "imaging/RawDefaults.h"
#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Joins the value's bytes, low byte first, into UTF-16 units. Zero units are skipped, so a
// terminator does not upset the comparisons, and a missing value reads as an empty text.
std::u16string StoredText()
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kRawDefaultsKey);
    DWORD size = 0;
    const std::unique_ptr<BYTE[]> value(key.ReadAlloc(kGenericRawDefaults, &size));
    std::u16string text;
    // Testing i + 1 against the size keeps the loop from reading past the end when the byte count
    // is odd.
    for (DWORD i = 0; value && i + 1 < size; i += 2)
        if (const char16_t c = static_cast<char16_t>(value[i] | (value[i + 1] << 8)))
            text.push_back(c);
    return text;
}

// Writes the bytes exactly as given, with no terminator added, so a test can store lengths and
// contents that a string writer would not produce.
void WriteRaw(const BYTE* bytes, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRawDefaultsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    EXPECT_EQ(RegSetValueExW(key, kGenericRawDefaults, 0, REG_SZ, bytes, size), 0);
    RegCloseKey(key);
}

} // namespace

class RawDefaultsStore : public testing::Test {
protected:
    void SetUp() override
    {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kRawDefaultsKey);
        key.WriteString(kGenericRawDefaults, u"");
        // The value is written around the save functions, so the cache must be emptied as well or
        // the defaults of an earlier test could still be served.
        ClearRawDefaultsCache();
    }
    // Blanking the value again afterwards keeps stored defaults from leaking into RAW blocks that
    // later tests build.
    void TearDown() override { SetUp(); }
};

TEST_F(RawDefaultsStore, SaveTwoGroupsThenRemoveOne)
{
    CDevelopParams chosen(0);
    // Both groups are filled in the block, but each save takes only those its mask names. The
    // second save must add to the stored text, not replace it.
    chosen.WhiteBalance.Active = 1;
    chosen.WhiteBalance.Temperature = 6100;
    chosen.Sharpening.Active = 1;
    chosen.Sharpening.Amount = 33;
    DevelopGroupMask white, sharp;
    white.WhiteBalance = 1;
    sharp.Sharpening = 1;
    ASSERT_TRUE(SaveGenericRawDefaults(white, chosen));
    ASSERT_TRUE(SaveGenericRawDefaults(sharp, chosen));
    EXPECT_NE(StoredText().find(u"WhiteBalance.Temperature"), std::u16string::npos);
    EXPECT_NE(StoredText().find(u"Sharpening.Amount"), std::u16string::npos);

    ASSERT_TRUE(RemoveGenericRawDefaults(white));
    const std::u16string text = StoredText();
    EXPECT_EQ(text.find(u"WhiteBalance"), std::u16string::npos);
    EXPECT_NE(text.find(u"\"Platform\""), std::u16string::npos);
    EXPECT_NE(text.find(u"Sharpening.Amount"), std::u16string::npos);
    // The same text is what a fresh process reads back.
    CDevelopParams expected(0);
    // Sharpening over plain defaults is what should remain, so the text must match one written as
    // if white balance had never been saved.
    expected.Sharpening = chosen.Sharpening;
    std::u16string written;
    WriteDevelopSettings(expected, sharp, written);
    EXPECT_EQ(text, written);

    // Emptying the cache forces the next RAW block to read the registry, as a new process would.
    ClearRawDefaultsCache();
    CDevelopParams raw(1);
    EXPECT_EQ(raw.Sharpening.Amount, 33);
    // The removed 6100 must not come back; the block shows its built-in temperature.
    EXPECT_EQ(raw.WhiteBalance.Temperature, 4990);
    DevelopGroupMask all;
    all.SetAll();
    CDevelopParams target(0);
    LoadGenericRawDefaults(all, target);
    // The mask goes in with all groups set and comes back holding only those found in the store,
    // here the Sharpening bit alone.
    EXPECT_EQ(all.ToBits(), 1ull << 15);

    // A save with no group writes the stored text unchanged.
    ASSERT_TRUE(SaveGenericRawDefaults(DevelopGroupMask{}, chosen));
    EXPECT_EQ(StoredText(), text);
}

TEST_F(RawDefaultsStore, ValuesThatAreNoSettingsTextCountAsNone)
{
    CDevelopParams chosen(0);
    chosen.Sharpening.Amount = 12;
    DevelopGroupMask sharp;
    sharp.Sharpening = 1;
    std::u16string text;
    WriteDevelopSettings(chosen, sharp, text);
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    struct Case {
        const char* what;
        std::vector<BYTE> value;
        int amount;
    };
    // One extra byte leaves half a UTF-16 unit at the end. The whole value is then refused and the
    // amount stays at the built-in 75 instead of 12.
    std::vector<BYTE> odd = bytes;
    odd.push_back(0x41);
    const std::vector<BYTE> junk{'n', 0, 'o', 0, 't', 0, ' ', 0, 'x', 0, 'm', 0, 'l', 0};
    const Case cases[] = {{"the text", bytes, 12}, {"odd length", odd, 75}, {"not XML", junk, 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRaw(c.value.data(), static_cast<DWORD>(c.value.size()));
        // WriteRaw goes past the cache, so without this the block could still see the previous
        // case's value.
        ClearRawDefaultsCache();
        CDevelopParams raw(1);
        EXPECT_EQ(raw.Sharpening.Amount, c.amount);
    }
}

TEST_F(RawDefaultsStore, LoadsOnWorkersMeetSaves)
{
    std::atomic<bool> stop{false};
    std::atomic<int> odd{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 3; ++t)
        loaders.emplace_back([&] {
            while (!stop) {
                CDevelopParams raw(1);
                // A load may see no stored default (75) or one of the saved amounts, 100 to 149.
                // Anything else means it met a half-finished save.
                if (raw.Sharpening.Amount != 75 && (raw.Sharpening.Amount < 100 || raw.Sharpening.Amount > 150))
                    ++odd;
            }
        });
    DevelopGroupMask sharp;
    sharp.Sharpening = 1;
    for (int i = 0; i < 50; ++i) {
        CDevelopParams chosen(0);
        chosen.Sharpening.Active = 1;
        chosen.Sharpening.Amount = 100 + i;
        SaveGenericRawDefaults(sharp, chosen);
        // Removing at every tenth step makes the loaders meet the change from stored to missing as
        // well.
        if (i % 10 == 0)
            RemoveGenericRawDefaults(sharp);
    }
    // The loaders run until this is set, so it must come before the joins or they would never
    // return.
    stop = true;
    for (std::thread& loader : loaders)
        loader.join();
    // The count is read after the joins, when no loader can still raise it.
    EXPECT_EQ(odd.load(), 0);
}
