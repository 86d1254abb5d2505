/*
 * Checks how CScannerOptions reads its numbered folder entries from the option store and how it
 * writes them back. Tests plant raw values under kOptionKey, let the constructor of a
 * CScannerOptions object load them, and look at the store again after that object's scope has
 * closed. No test here calls Save itself, so the write has to happen by the end of that scope.
 * OneItemList builds the bytes that go in and FolderName takes the name back out, so the two must
 * agree on the layout.
 */
#include "options/OptionValueTable.h"
#include "options/ScannerOptions.h"
#include "tests/options/GroupRowChecks.h"

#include <gtest/gtest.h>

namespace scanner_group_test {

using namespace options_test;

const DwordCase kScannerSwitches[] = {
    {u"scanner-buildthumb", 1, std::nullopt}, {u"scanner-includearchives", 0, std::nullopt},
    {u"scanner-imagesonly", 1, std::nullopt}, {u"scanner-importorginfo", 1, std::nullopt},
    {u"scanner-createrip", 1, std::nullopt},
};

// An item list of one path component: count, the name, then the terminator.
std::vector<BYTE> OneItemList(std::string_view name)
{
    std::vector<BYTE> bytes;
    // The count includes its own two bytes: "New" gives 5, stored low byte first as 05 00, and the
    // whole list is 7 bytes long with its terminator.
    const std::size_t size = name.size() + 2;
    bytes.push_back(BYTE(size & 0xFF));
    bytes.push_back(BYTE(size >> 8));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::u16string Indexed(const char16_t* stem, int n)
{
    return std::u16string(stem) + orquil::options::DecimalText(std::size_t(n));
}

void StoreEntry(int n, std::string_view name, DWORD subfolders, DWORD rescan)
{
    // ASSERT_TRUE leaves only this helper when a write fails; the calling test is marked as failed
    // but runs on.
    ASSERT_TRUE(WriteStored(kOptionKey, Indexed(u"scanner-pidl-", n), REG_BINARY, OneItemList(name)));
    ASSERT_TRUE(WriteStoredDword(kOptionKey, Indexed(u"scanner-subfolders-", n), subfolders));
    ASSERT_TRUE(WriteStoredDword(kOptionKey, Indexed(u"scanner-rescan-", n), rescan));
}

std::string FolderName(const CScannerOptions& scanner, int index)
{
    const CScannerOptions::ScannerFolder* folder = scanner.GetFolder(index);
    // Marker texts stand for a null folder and for a list too short to hold a name, so a failed
    // comparison prints what was found.
    if (!folder)
        return "<none>";
    const std::span<const std::byte> bytes = PidlBytes(folder->item.get());
    if (bytes.size() < 4)
        return "<root>";
    // Skips the two count bytes and leaves off the two terminator bytes: 7 bytes for "New" give 7
    // - 4 = 3 characters from offset 2. This holds for lists of one component only.
    return std::string(reinterpret_cast<const char*>(bytes.data()) + 2, bytes.size() - 4);
}

TEST(ScannerOptionGroup, SwitchesWithTheirDefaultsAndSetDefaultsKeepsThem)
{
    CheckFreshDefaults<CScannerOptions>(kOptionKey, kScannerSwitches);
    CheckSetDefaults<CScannerOptions>(kOptionKey, kScannerSwitches);
    EXPECT_FALSE(ReadStored(kOptionKey, u"scanner-pidl-0"));
}

TEST(ScannerOptionGroup, EntriesPastAGapAreNotReadAndAreGoneAfterSave)
{
    StoreEntry(0, "Pictures", 1, 0);
    StoreEntry(1, "Scans", 0, 1);
    // Number 2 is missing, so loading stops there and counts 2 folders, although entry 3 is
    // complete.
    StoreEntry(3, "Old", 1, 1);
    {
        CScannerOptions scanner(kOptionKey);
        ASSERT_EQ(scanner.GetFolderCount(), 2);
        EXPECT_EQ(FolderName(scanner, 0), "Pictures");
        EXPECT_EQ(FolderName(scanner, 1), "Scans");
        EXPECT_EQ(scanner.GetFolder(1)->includeSubfolders, 0u);
        EXPECT_EQ(scanner.GetFolder(1)->rescan, 1u);
        EXPECT_EQ(scanner.GetFolder(2), nullptr);
        EXPECT_EQ(scanner.GetFolder(-1), nullptr);
    }
    EXPECT_FALSE(ReadStored(kOptionKey, u"scanner-pidl-3"));
    EXPECT_FALSE(ReadStored(kOptionKey, u"scanner-subfolders-3"));
    EXPECT_FALSE(ReadStored(kOptionKey, u"scanner-rescan-3"));

    // Filling the gap must not bring the removed folder back behind it.
    {
        CScannerOptions scanner(kOptionKey);
        const std::vector<BYTE> added = OneItemList("New");
        // The vector is destroyed before scanner, so a bare pointer to it would dangle by the time
        // scanner goes out of scope.
        scanner.AddFolder(reinterpret_cast<LPCITEMIDLIST>(added.data()), 1, 0);
    }
    CScannerOptions scanner(kOptionKey);
    ASSERT_EQ(scanner.GetFolderCount(), 3);
    EXPECT_EQ(FolderName(scanner, 2), "New");
    const std::optional<RawValue> pidl = ReadStored(kOptionKey, u"scanner-pidl-2");
    ASSERT_TRUE(pidl);
    EXPECT_EQ(pidl->type, DWORD(REG_BINARY));
    EXPECT_EQ(pidl->bytes, OneItemList("New"));
}

TEST(ScannerOptionGroup, EmptyFirstEntryEndsTheListAndSavingNothingClearsIt)
{
    StoreEntry(1, "Later", 1, 0);
    // The value exists but has no bytes, which ends the list just as a missing value does.
    ASSERT_TRUE(WriteStored(kOptionKey, u"scanner-pidl-0", REG_BINARY, {}));
    {
        CScannerOptions scanner(kOptionKey);
        EXPECT_EQ(scanner.GetFolderCount(), 0);
    }
    EXPECT_FALSE(ReadStored(kOptionKey, u"scanner-pidl-0"));
    EXPECT_FALSE(ReadStored(kOptionKey, u"scanner-pidl-1"));
    // This value was never planted, so finding it shows that a save took place.
    ExpectStoredDword(kOptionKey, u"scanner-buildthumb", 1);
}

TEST(ScannerOptionGroup, BrokenItemListsAreDropped)
{
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    const Case cases[] = {
        {"count past the end", {0x40, 0x00, 'a', 'b', 0, 0}},
        {"no terminator", {0x03, 0x00, 'a'}},
        {"bytes after the terminator", {0x03, 0x00, 'a', 0, 0, 'x'}},
        {"one byte", {0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteStored(kOptionKey, u"scanner-pidl-0", REG_BINARY, c.bytes));
        // Unlike an empty entry, a broken one is skipped and reading goes on, so "Good" at number
        // 1 becomes folder 0. Both entries are planted again in each round, as the previous object
        // may have rewritten them.
        StoreEntry(1, "Good", 1, 0);
        CScannerOptions scanner(kOptionKey);
        ASSERT_EQ(scanner.GetFolderCount(), 1);
        EXPECT_EQ(FolderName(scanner, 0), "Good");
    }
}

} // namespace scanner_group_test
