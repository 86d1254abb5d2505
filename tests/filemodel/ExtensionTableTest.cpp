// Hidden extensions: only when extensions are not shown, only for registered types, never for
// programs and libraries, cached per extension.

#include "filemodel/CExtensionTable.h"

#include <gtest/gtest.h>

namespace {

TEST(ExtensionTable, ShownExtensionsHideNothingAndAskNothing)
{
    CExtensionTable table;
    int asked = 0;
    table.SetRegistrationTest([&](std::u16string_view) {
        ++asked;
        return true;
    });
    EXPECT_FALSE(table.IsExtensionHidden(u"/p/photo.jpg"));
    EXPECT_EQ(asked, 0);
}

TEST(ExtensionTable, HiddenExtensionsByCase)
{
    CExtensionTable table(false);
    int asked = 0;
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
    const int afterFirst = asked;
    EXPECT_FALSE(table.IsExtensionHidden(u"/q/other.unknown"));
    EXPECT_TRUE(table.IsExtensionHidden(u"/q/other.jpg"));
    EXPECT_EQ(asked, afterFirst) << "a second call answers from the cache";
}

TEST(ExtensionTable, RegisteredTypesComeFromTheMimeDatabase)
{
    CExtensionTable table(false);
    EXPECT_TRUE(table.IsExtensionHidden(u"/p/photo.png"));
    EXPECT_TRUE(table.IsExtensionHidden(u"/p/PHOTO.PNG")) << "the same type in other letters";
    EXPECT_FALSE(table.IsExtensionHidden(u"/p/photo.qqqzzz"));
}

} // namespace
