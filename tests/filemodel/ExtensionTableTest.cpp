// Hidden extensions: only when extensions are not shown, only for registered types, never for
// programs and libraries, cached per extension.

#include "filemodel/CExtensionTable.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr char16_t kDesktopKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

// An empty optional deletes the value, which stands for a user who never made the setting. A
// failed ASSERT leaves this helper but not the test that called it.
void SetDesktopHidesExtensions(std::optional<DWORD> value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value)
        RegSetValueExW(key, u"HideFileExt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value), sizeof(DWORD));
    else
        RegDeleteValueW(key, u"HideFileExt");
    RegCloseKey(key);
}

TEST(ExtensionTable, ShownExtensionsHideNothingAndAskNothing)
{
    CExtensionTable table;
    int asked = 0;
    // The callback would call any extension registered, so the false below comes from the display
    // setting. The zero count shows that the setting is looked at before the registration.
    table.SetRegistrationTest([&](std::u16string_view) {
        ++asked;
        return true;
    });
    EXPECT_FALSE(table.IsExtensionHidden(u"/p/photo.jpg"));
    EXPECT_EQ(asked, 0);
}

TEST(ExtensionTable, TheDesktopSettingIsTakenWhenTheTableIsBuilt)
{
    const struct {
        std::optional<DWORD> hide;
        bool hidden;
    } cases[] = {{std::nullopt, false}, {0, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hide ? static_cast<int>(*c.hide) : -1);
        SetDesktopHidesExtensions(c.hide);
        CExtensionTable table;
        // The value is removed before the first question, so the expected true for 1 can come only
        // from what the constructor read. It also keeps the setting from reaching later tests that
        // build a default table.
        SetDesktopHidesExtensions(std::nullopt);
        table.SetRegistrationTest([](std::u16string_view) { return true; });
        EXPECT_EQ(table.IsExtensionHidden(u"/p/photo.jpg"), c.hidden) << "read once, when the table was built";
        EXPECT_FALSE(table.IsExtensionHidden(u"/p/setup.exe"));
    }
}

TEST(ExtensionTable, HiddenExtensionsByCase)
{
    // The argument false means that extensions are not shown, whatever the desktop setting says.
    CExtensionTable table(false);
    int asked = 0;
    // exe and DLL count as registered here, so their false results below come from the rule for
    // programs and libraries and not from a missing registration.
    table.SetRegistrationTest([&](std::u16string_view extension) {
        ++asked;
        return extension == u"jpg" || extension == u"JPG" || extension == u"exe" || extension == u"DLL";
    });
    const struct {
        const char16_t* path;
        bool hidden;
    } cases[] = {
        {u"/p/photo.jpg", true},  {u"/p/PHOTO.JPG", true},   {u"/p/setup.exe", false}, {u"/p/LIBRARY.DLL", false},
        {u"/p/README", false},    {u"/p/name.", false},      {u"/p/a.unknown", false}, {u"/p.d/file", false},
        {u"/p/.profile", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.IsExtensionHidden(c.path), c.hidden) << std::string(c.path, c.path + 12).c_str();
    // Both unknown and jpg were asked about in the loop, so the count stays put only if refusals
    // are cached as well as acceptances, and regardless of the folder.
    const int afterFirst = asked;
    EXPECT_FALSE(table.IsExtensionHidden(u"/q/other.unknown"));
    EXPECT_TRUE(table.IsExtensionHidden(u"/q/other.jpg"));
    EXPECT_EQ(asked, afterFirst) << "a second call answers from the cache";
}

TEST(ExtensionTable, RegisteredTypesComeFromTheMimeDatabase)
{
    // No registration test is set, so the table uses its own lookup. The result depends on the
    // MIME database of the machine knowing png.
    CExtensionTable table(false);
    EXPECT_TRUE(table.IsExtensionHidden(u"/p/photo.png"));
    EXPECT_TRUE(table.IsExtensionHidden(u"/p/PHOTO.PNG")) << "the same type in other letters";
    EXPECT_FALSE(table.IsExtensionHidden(u"/p/photo.qqqzzz"));
}

} // namespace
