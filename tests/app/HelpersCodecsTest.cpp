// Path-combo histories.
#include "FramesTestSupport.h"

#include "shell/services/ComboHistory.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "tests/filemodel/FakeEntryServices.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>

#include <fstream>

#include <gtest/gtest.h>

namespace {

constexpr char16_t kHistoryKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\Paths";

std::vector<std::byte> Bytes(std::initializer_list<int> values)
{
    std::vector<std::byte> bytes;
    for (int value : values)
        bytes.push_back(static_cast<std::byte>(value));
    return bytes;
}

std::vector<std::byte> ReadHistoryValue(const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kHistoryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    DWORD size = 4096;
    std::vector<std::byte> value(size);
    RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    RegCloseKey(key);
    value.resize(size);
    return value;
}

void WriteHistoryValue(const char16_t* name, const std::vector<std::byte>& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kHistoryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(value.data()),
                   static_cast<DWORD>(value.size()));
    RegCloseKey(key);
}

QStringList Items(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

} // namespace

TEST(HelpersComboHistory, RecordsRoundTripByteForByte)
{
    std::vector<StringOrPIDL> items(3);
    items[0].text = u"/home/u/Pictures";
    items[1].list = PathToPidl(u"/tmp", nullptr);
    ASSERT_TRUE(items[1].list);
    items[1].listSize = GetPidlSize(items[1].list.get());
    items[2].text = u"\u00e9";

    const std::vector<std::byte> bytes = EncodeStringOrPidlRecords(items);
    const std::vector<std::byte> listBytes(PidlBytes(items[1].list.get()).begin(),
                                           PidlBytes(items[1].list.get()).end());
    std::vector<std::byte> expected = Bytes({1, 16, 0, 0, 0});
    for (char16_t c : std::u16string(u"/home/u/Pictures")) {
        expected.push_back(static_cast<std::byte>(c & 0xFF));
        expected.push_back(static_cast<std::byte>(c >> 8));
    }
    expected.insert(expected.end(), {std::byte{0}, std::byte{0}, std::byte{2}});
    const auto size = static_cast<std::uint32_t>(listBytes.size());
    for (int shift = 0; shift < 32; shift += 8)
        expected.push_back(static_cast<std::byte>((size >> shift) & 0xFF));
    expected.insert(expected.end(), listBytes.begin(), listBytes.end());
    const std::vector<std::byte> tail = Bytes({0, 0, 1, 1, 0, 0, 0, 0xE9, 0, 0, 0, 0, 0});
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(bytes, expected);

    std::vector<StringOrPIDL> decoded;
    ASSERT_TRUE(DecodeStringOrPidlRecords(bytes, decoded));
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(decoded[0].text, u"/home/u/Pictures");
    EXPECT_TRUE(IsSamePidl(decoded[1].list.get(), items[1].list.get()));
    EXPECT_EQ(decoded[1].listSize, items[1].listSize);
    EXPECT_EQ(decoded[2].text, u"\u00e9");
    EXPECT_EQ(EncodeStringOrPidlRecords(decoded), bytes);

    // An empty history is the two end bytes.
    EXPECT_EQ(EncodeStringOrPidlRecords({}), Bytes({0, 0}));
}

TEST(HelpersComboHistory, DamagedValuesAreRefusedAndOtherKindsEndTheList)
{
    const std::vector<std::byte> stopped = Bytes({1, 1, 0, 0, 0, 'a', 0, 0, 0, 7, 1, 0, 0, 0, 'b', 0, 0, 0, 0, 0});
    std::vector<StringOrPIDL> items;
    ASSERT_TRUE(DecodeStringOrPidlRecords(stopped, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, u"a");

    const std::vector<std::byte> damaged[] = {
        Bytes({1, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}), // count past the bytes
        Bytes({1, 2, 0, 0, 0, 'a', 0}),             // text cut short
        Bytes({1, 1, 0}),                           // header cut short
        Bytes({1, 1, 0, 0, 0, 'a', 0, 9, 9}),       // no zero after the text
        Bytes({2, 4, 0, 0, 0, 9, 0, 0, 0, 0, 0}),   // an item running past the list
        Bytes({2, 0, 0, 0, 0, 0, 0}),               // an empty list
    };
    for (const auto& value : damaged) {
        std::vector<StringOrPIDL> untouched(1);
        untouched[0].text = u"kept";
        EXPECT_FALSE(DecodeStringOrPidlRecords(value, untouched));
        ASSERT_EQ(untouched.size(), 1u);
        EXPECT_EQ(untouched[0].text, u"kept");
    }
}

TEST(HelpersComboHistory, SavingMovesTheCurrentPathToTheTop)
{
    orquil::test::EnsureQtApplication();
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({"/a", "/b", "/C"});
    combo.setCurrentIndex(2);
    EXPECT_TRUE(SaveComboHistory(&combo, TRUE, 10, kHistoryKey, u"Moved"));
    EXPECT_EQ(Items(combo), (QStringList{"/C", "/a", "/b"}));
    EXPECT_EQ(combo.currentIndex(), 0);

    // Typed text equal to an item but for case replaces it.
    combo.setCurrentIndex(-1);
    combo.setEditText("/A");
    EXPECT_TRUE(SaveComboHistory(&combo, TRUE, 2, kHistoryKey, u"Typed"));
    EXPECT_EQ(Items(combo), (QStringList{"/A", "/C", "/b"}));

    std::vector<StringOrPIDL> stored;
    ASSERT_TRUE(DecodeStringOrPidlRecords(ReadHistoryValue(u"Typed"), stored));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].text, u"/A");
    EXPECT_EQ(stored[1].text, u"/C");

    EXPECT_FALSE(SaveComboHistory(nullptr, TRUE, 2, kHistoryKey, u"None"));
}

TEST(HelpersComboHistory, LoadingSkipsEntriesThatCannotBeMade)
{
    orquil::test::EnsureQtApplication();
    std::vector<StringOrPIDL> items(2);
    items[0].text = u"/nowhere";
    items[1].text = u"/also/nowhere";
    WriteHistoryValue(u"Gone", EncodeStringOrPidlRecords(items));
    WriteHistoryValue(u"Damaged", Bytes({1, 0xFF, 0xFF, 0, 0}));

    orquil::test::FakeShellDataManager dataManager;
    QComboBox combo;
    EXPECT_TRUE(LoadComboHistory(&combo, kHistoryKey, u"Gone", &dataManager));
    EXPECT_EQ(combo.count(), 0);
    EXPECT_FALSE(LoadComboHistory(&combo, kHistoryKey, u"Damaged", &dataManager));
    EXPECT_FALSE(LoadComboHistory(&combo, kHistoryKey, u"Missing", &dataManager));
    EXPECT_FALSE(LoadComboHistory(&combo, u"Software\\Missing", u"Gone", &dataManager));
}

namespace {

/// Entries of files on disk, made by the entry model's own test data manager.
class DiskEntryDataManager final : public IShellDataManager {
public:
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override
    {
        return entries.GetDirEntryFromPathString(path, {});
    }
    DirEntryRefCountPtr GetEntryFromPidl(LPCITEMIDLIST list) override { return entries.GetDirEntryFromPidl(list); }
    orquil::test::FakeDataManager entries;
};

} // namespace

TEST(HelpersComboHistory, LoadedHistoryIsSavedBackByteForByte)
{
    orquil::test::EnsureQtApplication();
    orquil::test::ScopedTempDir dir;
    const auto file = dir.path() / "a.jpg";
    std::ofstream(file) << "x";
    std::vector<StringOrPIDL> items(3);
    items[0].text = orquil::text::Utf8ToUtf16(file.string());
    items[1].list = PathToPidl(orquil::text::Utf8ToUtf16(dir.path().string()), nullptr);
    items[1].listSize = GetPidlSize(items[1].list.get());
    items[2].text = orquil::text::Utf8ToUtf16((dir.path() / "gone.jpg").string());
    WriteHistoryValue(u"Disk", EncodeStringOrPidlRecords(items));

    DiskEntryDataManager dataManager;
    QComboBox combo;
    ASSERT_TRUE(LoadComboHistory(&combo, kHistoryKey, u"Disk", &dataManager));
    ASSERT_EQ(combo.count(), 2);
    EXPECT_TRUE(combo.itemData(0).isNull());
    EXPECT_FALSE(combo.itemData(1).isNull());

    items.pop_back();
    ASSERT_TRUE(SaveComboHistory(&combo, FALSE, 10, kHistoryKey, u"Saved"));
    std::vector<StringOrPIDL> saved;
    ASSERT_TRUE(DecodeStringOrPidlRecords(ReadHistoryValue(u"Saved"), saved));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_TRUE(IsSamePidl(saved[1].list.get(), items[1].list.get()));
    EXPECT_EQ(ReadHistoryValue(u"Saved"), EncodeStringOrPidlRecords(items));
}
