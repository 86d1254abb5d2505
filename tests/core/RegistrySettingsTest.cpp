#include "core/RegistrySettings.h"
#include "core/PathFunctions.h"

#include "tests/support/TestSupport.h"

#include "platform/base/WinError.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char16_t* kKey = u"Software\\ZEL Systems\\Orquil Vantor\\70";

void OpenAsApplication(CRegistrySettings& settings)
{
    settings.OpenWithFallbacks(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, kKey);
}

// The value as stored directly under one root, or nothing.
std::optional<std::int32_t> Stored(HKEY root, const char16_t* name)
{
    CRegistrySettings single;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::int32_t value = 0;
    DWORD size = sizeof value;
    const LONG result = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void Put(HKEY root, const char16_t* name, std::int32_t value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// One read/write case of the application's configuration, for an administrator (who may write
// the machine hive) and for a user (who may not).
struct FallbackCase {
    const char* name;
    std::optional<std::int32_t> machine; // preset machine-wide value
    std::optional<std::int32_t> user;    // preset per-user value
    std::optional<std::int32_t> write;   // value written through the settings, if any
    struct Expect {
        LONG writeResult;
        std::int32_t read; // 99 is the default
        std::optional<std::int32_t> userAfter;
        std::optional<std::int32_t> machineAfter;
    } admin, plainUser;
};

const FallbackCase kFallbackCases[] = {
    {"UserValueWins", 1, 2, std::nullopt, {0, 2, 2, 1}, {0, 2, 2, 1}},
    {"MachineValueIsTheDefault", 1, std::nullopt, std::nullopt, {0, 1, std::nullopt, 1}, {0, 1, std::nullopt, 1}},
    {"NeitherGivesTheDefault",
     std::nullopt,
     std::nullopt,
     std::nullopt,
     {0, 99, std::nullopt, std::nullopt},
     {0, 99, std::nullopt, std::nullopt}},
    {"WriteDropsTheUserCopyOrFallsBackToIt", 1, 2, 5, {0, 5, std::nullopt, 5}, {0, 5, 5, 1}},
    {"WriteWithoutAnyValue", std::nullopt, std::nullopt, 7, {0, 7, std::nullopt, 7}, {0, 7, 7, std::nullopt}},
};

// Runs one case in the current process; answers a description of the first mismatch, or "".
std::string RunCase(const FallbackCase& c, const FallbackCase::Expect& expect)
{
    if (c.user)
        Put(HKEY_CURRENT_USER, u"Value", *c.user);
    CRegistrySettings settings;
    OpenAsApplication(settings);
    if (c.write) {
        const LONG result = settings.WriteInt(u"Value", *c.write);
        if (result != expect.writeResult)
            return "write answered " + std::to_string(result);
    }
    const std::int32_t read = settings.ReadInt(u"Value", 99);
    if (read != expect.read)
        return "read " + std::to_string(read);
    if (Stored(HKEY_CURRENT_USER, u"Value") != expect.userAfter)
        return "user copy differs";
    if (Stored(HKEY_LOCAL_MACHINE, u"Value") != expect.machineAfter)
        return "machine value differs";
    return "";
}

int Report(const std::string& failure)
{
    if (failure.empty())
        return 0;
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
}

class ReadWriteFallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(ReadWriteFallback, Administrator)
{
    const FallbackCase& c = GetParam();
    if (c.machine)
        Put(HKEY_LOCAL_MACHINE, u"Value", *c.machine);
    EXPECT_EQ(RunCase(c, c.admin), "");
}

// The machine hive is made by an administrator; a user who may only read it runs the case.
// Both sides run in child processes of their own, so that no hive connection crosses a fork
// or a change of user.
TEST_P(ReadWriteFallback, UserWithoutMachineRights)
{
    const FallbackCase& c = GetParam();
    orquil::test::ScopedTempDir home;
    namespace fs = std::filesystem;
    fs::permissions(home.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    for (const char* folder : {"config", "data", "cache", "run"}) {
        fs::create_directories(home.path() / folder);
        if (::chown((home.path() / folder).c_str(), 65534, 65534) != 0)
            GTEST_SKIP() << "cannot hand a folder to an unprivileged user";
    }
    ::setenv("ORQUIL_HOME", home.path().c_str(), 1);
    const int prepared = orquil::test::RunInChild([&] {
        Put(HKEY_LOCAL_MACHINE, u"Prepared", 1);
        if (c.machine)
            Put(HKEY_LOCAL_MACHINE, u"Value", *c.machine);
        return testing::Test::HasFailure() ? 1 : 0;
    });
    ASSERT_EQ(prepared, 0);
    const int result = orquil::test::RunInChild([&] {
        if (!orquil::test::DropPrivileges())
            return 77;
        const std::string failure = RunCase(c, c.plainUser);
        return testing::Test::HasFailure() ? 1 : Report(failure);
    });
    if (result == 77)
        GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(result, 0);
}

INSTANTIATE_TEST_SUITE_P(CRegistrySettings, ReadWriteFallback, testing::ValuesIn(kFallbackCases),
                         [](const testing::TestParamInfo<FallbackCase>& info) { return info.param.name; });

TEST(CRegistrySettings, ReadOnlyKeyReadsAndRefusesWrites)
{
    orquil::test::ScopedTempDir home;
    namespace fs = std::filesystem;
    fs::permissions(home.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    for (const char* folder : {"config", "data"}) {
        fs::create_directories(home.path() / folder);
        if (::chown((home.path() / folder).c_str(), 65534, 65534) != 0)
            GTEST_SKIP() << "cannot hand a folder to an unprivileged user";
    }
    ::setenv("ORQUIL_HOME", home.path().c_str(), 1);
    ASSERT_EQ(orquil::test::RunInChild([] {
                  Put(HKEY_LOCAL_MACHINE, u"Value", 3);
                  return testing::Test::HasFailure() ? 1 : 0;
              }),
              0);
    const int result = orquil::test::RunInChild([] {
        if (!orquil::test::DropPrivileges())
            return 77;
        CRegistrySettings settings;
        settings.Open(HKEY_LOCAL_MACHINE, kKey);
        if (settings.GetReadKey() == nullptr || settings.GetWriteKey() != nullptr)
            return 2;
        if (settings.ReadInt(u"Value", 0) != 3)
            return 3;
        if (settings.WriteInt(u"Value", 4) != ERROR_CANTWRITE || settings.WriteString(u"Text", u"x") != 1013)
            return 4;
        if (settings.DeleteValue(u"Value") == ERROR_SUCCESS || settings.ReadInt(u"Value", 0) != 3)
            return 5;
        return 0;
    });
    if (result == 77)
        GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(result, 0);
}

TEST(CRegistrySettings, IntegersAreReadOnlyAtTheirOwnSize)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(settings.WriteInt64(u"Big", 0x1122334455667788LL), ERROR_SUCCESS);
    EXPECT_EQ(settings.ReadInt(u"Big", -1), -1); // 8 bytes do not fit 4
    EXPECT_EQ(settings.ReadInt64(u"Big", -1), 0x1122334455667788LL);
    EXPECT_EQ(settings.WriteString(u"Text", u"abc"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(settings.ReadValue(u"Text", nullptr, &size), ERROR_SUCCESS); // a size query
    EXPECT_EQ(size, 8u);
    std::unique_ptr<char16_t[]> text(settings.ReadString(u"Text", &size));
    ASSERT_TRUE(text);
    EXPECT_EQ(std::u16string(text.get()), u"abc");
    EXPECT_EQ(settings.ReadString(u"Missing"), nullptr);
    // A value without terminator comes back as stored, and still ends in a 0.
    EXPECT_EQ(settings.WriteBinary(u"Raw", u"xy", 4), ERROR_SUCCESS);
    std::unique_ptr<char16_t[]> raw(settings.ReadString(u"Raw", &size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::u16string(raw.get()), u"xy");
    // An odd length keeps its last byte in a character of its own and still ends inside the buffer.
    EXPECT_EQ(settings.WriteBinary(u"OddRaw", "abc", 3), ERROR_SUCCESS);
    std::unique_ptr<char16_t[]> odd(settings.ReadString(u"OddRaw", &size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::u16string(odd.get()), (std::u16string{char16_t(0x6261), char16_t(0x63)}));
    EXPECT_EQ(settings.WriteAnsiString(u"Narrow", "été"), ERROR_SUCCESS);
    char narrow[16] = {};
    DWORD narrowSize = sizeof narrow;
    DWORD type = 0;
    EXPECT_EQ(settings.ReadAnsi(u"Narrow", &type, narrow, &narrowSize), ERROR_SUCCESS);
    EXPECT_STREQ(narrow, "été");
    EXPECT_EQ(type, REG_SZ);
}

TEST(CRegistrySettings, StringLists)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kKey);
    const char16_t list[] = u"a\0\0b\0"; // a, empty, b, then the final terminator
    EXPECT_EQ(settings.WriteBinary(u"List", list, 12), ERROR_SUCCESS);
    StringTable items;
    EXPECT_EQ(settings.ReadStringList(u"List", items), 0);
    ASSERT_EQ(items.GetCount(), 3);
    EXPECT_EQ(std::u16string(items.GetAt(0)), u"a");
    EXPECT_EQ(std::u16string(items.GetAt(1)), u"");
    EXPECT_EQ(std::u16string(items.GetAt(2)), u"b");
    EXPECT_TRUE(items.OwnsItems());

    // The list is the program's one string table: it sorts and searches as every other does.
    items.Sort(false);
    ASSERT_NE(items.Find(u"b"), nullptr);
    EXPECT_EQ(std::u16string(*items.Find(u"b")), u"b");
    EXPECT_EQ(items.Find(u"c"), nullptr);

    EXPECT_EQ(settings.WriteBinary(u"Odd", "1234567", 7), ERROR_SUCCESS);
    EXPECT_EQ(settings.ReadStringList(u"Odd", items), -1);
    EXPECT_EQ(items.GetCount(), 0);

    // A list round-trips, including a last string that has lost its terminator.
    EXPECT_EQ(settings.WriteStringList(u"RoundTrip",
                                       [] {
                                           StringTable t;
                                           t.SetOwnsItems(true);
                                           for (const char16_t* s : {u"one", u"two"})
                                               t.Add(DuplicateWideString(s));
                                           return t;
                                       }()),
              ERROR_SUCCESS);
    EXPECT_EQ(settings.ReadStringList(u"RoundTrip", items), 0);
    EXPECT_EQ(items.GetCount(), 2);
    EXPECT_EQ(settings.WriteBinary(u"Cut", u"ab", 4), ERROR_SUCCESS);
    EXPECT_EQ(settings.ReadStringList(u"Cut", items), 0);
    ASSERT_EQ(items.GetCount(), 1);
    EXPECT_EQ(std::u16string(items.GetAt(0)), u"ab");

    AnsiStringTable narrow;
    EXPECT_EQ(settings.WriteBinary(u"Narrow", "x\0yz\0\0", 6), ERROR_SUCCESS);
    EXPECT_EQ(settings.ReadAnsiStringList(u"Narrow", narrow), 0);
    ASSERT_EQ(narrow.GetCount(), 2);
    EXPECT_STREQ(narrow.GetAt(1), "yz");
    EXPECT_EQ(settings.WriteMultiString(u"Multi", u"p\0q\0"), ERROR_SUCCESS);
    DWORD size = 0;
    settings.ReadValue(u"Multi", nullptr, &size);
    EXPECT_EQ(size, 10u);
}

TEST(CRegistrySettings, SubKeyNamesAreNeverMerged)
{
    for (const char16_t* name : {u"m1", u"m2", u"m3"}) {
        CRegistrySettings machine;
        machine.Open(HKEY_LOCAL_MACHINE, (std::u16string(kKey) + u"\\" + name).c_str());
    }
    CRegistrySettings user;
    user.Open(HKEY_CURRENT_USER, (std::u16string(kKey) + u"\\u1").c_str());
    CRegistrySettings settings;
    OpenAsApplication(settings);
    StringTable names;
    settings.EnumSubKeyNames(names);
    ASSERT_EQ(names.GetCount(), 1);
    EXPECT_EQ(std::u16string(names.GetAt(0)), u"u1");
    names.SetOwnsItems(true);
}

TEST(CRegistrySettings, DeleteWithoutWriteKeyDeletesTheFallbackCopy)
{
    Put(HKEY_CURRENT_USER, u"Value", 1);
    CRegistrySettings settings;
    settings.SetFallbackWriteKey(HKEY_CURRENT_USER, kKey);
    EXPECT_NE(settings.DeleteValue(u"Value"), ERROR_SUCCESS);
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, u"Value"), std::nullopt);
}

TEST(CRegistrySettings, ChildrenAndKeyRoles)
{
    CRegistrySettings parent;
    OpenAsApplication(parent);
    CRegistrySettings child;
    child.OpenChild(parent, u"Rotate/Flip");
    EXPECT_EQ(child.WriteInt(u"Angle", 90), ERROR_SUCCESS);
    EXPECT_EQ(child.ReadInt(u"Angle", 0), 90);
    CRegistrySettings empty;
    EXPECT_EQ(empty.WriteInt(u"x", 1), ERROR_CANTWRITE);
    EXPECT_EQ(empty.SetReadKey(HKEY_CURRENT_USER, u"Software\\Nowhere"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(empty.SetWriteKey(HKEY_CURRENT_USER, kKey), ERROR_SUCCESS);
    EXPECT_EQ(empty.SetReadKey(HKEY_CURRENT_USER, kKey), ERROR_SUCCESS);
    EXPECT_EQ(empty.ReadInt(u"Missing", 5), 5);
}

std::vector<std::u16string> SubKeys(HKEY root, const std::u16string& path)
{
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD size = 256;
        if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

TEST(RegistryKeyTrees, CopyIntoOwnSubKeySkipsOnlyTheCopy)
{
    const std::u16string base = u"Software\\Trees";
    for (const char16_t* name : {u"A", u"Co", u"Copy2", u"A\\Deep"}) {
        CRegistrySettings made;
        made.Open(HKEY_CURRENT_USER, (base + u"\\" + name).c_str());
        made.WriteInt(u"Here", 1);
    }
    HKEY source = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, base.c_str(), 0, KEY_ALL_ACCESS, &source), ERROR_SUCCESS);
    EXPECT_EQ(RegCopyKeyTree(source, source, u"Copy"), ERROR_SUCCESS);
    RegCloseKey(source);
    // "Co" and "Copy2" start like "Copy" but are not the copy: both are copied.
    EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, base + u"\\Copy"), (std::vector<std::u16string>{u"A", u"Co", u"Copy2"}));
    EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, base + u"\\Copy\\A"), (std::vector<std::u16string>{u"Deep"}));
    CRegistrySettings deep;
    deep.Open(HKEY_CURRENT_USER, (base + u"\\Copy\\A\\Deep").c_str());
    EXPECT_EQ(deep.ReadInt(u"Here", 0), 1);

    EXPECT_EQ(RegDeleteKeyTree(HKEY_CURRENT_USER, base.c_str()), ERROR_SUCCESS);
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, base.c_str(), 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
}

} // namespace
