// Reading the start-up pages' links and files: any link a page holds reads to a page and panel
// or to nothing.

#include "shell/startup/StartupLinks.h"

#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(StartupMenuLinks, ReadPageAndPanel)
{
    struct MenuLinkCase {
        const char16_t* address;
        std::optional<StartupMenuLink> link;
    };
    const MenuLinkCase cases[] = {
        {u"startup://10/", StartupMenuLink{10, 0}},
        {u"startup://10", StartupMenuLink{10, 0}},
        {u"startup://10:prefs2/", StartupMenuLink{10, 2}},
        {u"STARTUP://9:PREFS1/extra", StartupMenuLink{9, 1}},
        {u"startup://0/", StartupMenuLink{0, 0}},
        {u"startup://11:prefs3", StartupMenuLink{11, 3}},
        // A panel index the wizard does not have still reads: the wizard ignores it.
        {u"startup://4:prefs77/", StartupMenuLink{4, 77}},
        {u"startup://abc/", std::nullopt},
        {u"startup://-1/", std::nullopt},
        {u"startup:///", std::nullopt},
        {u"startup://", std::nullopt},
        {u"startup://99999/", std::nullopt},
        {u"startup://10:pref/", std::nullopt},
        {u"startup://10:prefs/", std::nullopt},
        {u"startup://10:prefsx/", std::nullopt},
        {u"startup://10pref/", std::nullopt},
        {u"startup://:prefs2/", std::nullopt},
        {u"startup://1 0/", std::nullopt},
        {u"http://10/", std::nullopt},
        {u"startup:/10/", std::nullopt},
        {u"", std::nullopt},
    };
    for (const MenuLinkCase& c : cases)
        EXPECT_EQ(ParseStartupMenuLink(c.address), c.link) << orquil::text::Utf16ToUtf8(c.address);
}

TEST(StartupPageLinks, NameTheCatalogueCommands)
{
    EXPECT_EQ(ClassifyStartupPageLink(u"startup://database_conversion/"), StartupPageCommand::DatabaseConversion);
    EXPECT_EQ(ClassifyStartupPageLink(u"STARTUP://x/Database_Conversion/"), StartupPageCommand::DatabaseConversion);
    EXPECT_EQ(ClassifyStartupPageLink(u"startup://catalog_files/"), StartupPageCommand::CatalogFiles);
    EXPECT_EQ(ClassifyStartupPageLink(u"startup://catalog_files"), StartupPageCommand::None);
    EXPECT_EQ(ClassifyStartupPageLink(u"https://x/catalog_files/"), StartupPageCommand::None);
    EXPECT_EQ(ClassifyStartupPageLink(u"startup://3/"), StartupPageCommand::None);
}

TEST(StartupPages, LastPageDependsOnTheWindow)
{
    struct LastPageCase {
        int pages;
        bool viewer;
        int last;
    };
    // The Manage window ends on the last page, 13 - 1 = 12, and a viewer one page earlier, 13 - 2
    // = 11. Counts of 0 and 1 are returned as they are, so the result never goes below 0.
    const LastPageCase cases[] = {
        {13, false, 12}, {13, true, 11}, {2, false, 1}, {2, true, 0}, {1, false, 1}, {1, true, 1}, {0, false, 0},
    };
    for (const LastPageCase& c : cases)
        EXPECT_EQ(LastStartupPage(c.pages, c.viewer), c.last) << c.pages << " " << c.viewer;
}

TEST(StartupPages, CountStopsAtTheFirstGap)
{
    orquil::test::ScopedTempDir dir;
    EXPECT_EQ(CountStartupPages(dir.path()), 0);
    // Page 3 is left out, so counting stops after 0, 1 and 2, and 4.html does not add to the
    // result.
    for (int page : {0, 1, 2, 4})
        orquil::test::WriteFile(dir.path() / (std::to_string(page) + ".html"), "<p>x</p>");
    EXPECT_EQ(CountStartupPages(dir.path()), 3);
    // A folder that does not exist counts as having no pages and raises no error.
    EXPECT_EQ(CountStartupPages(dir.path() / "absent"), 0);
}

TEST(StartupPages, PanelsOfBackAndNext)
{
    // Only pages 9, 10 and 11 have a preference panel, numbered page - 8; all others, 12 and 13
    // included, use the page panel 0. The range goes one past the last shipped page.
    for (int page = 0; page <= 13; ++page)
        EXPECT_EQ(PanelForPage(page), page == 9 ? 1 : page == 10 ? 2 : page == 11 ? 3 : 0) << page;
}

TEST(StartupMenuMarkers, FilledFromTheAddressDigitsOnly)
{
    const std::u16string address = StartupMenuAddress("/opt/ov/startup/menu.html", true, 7, false);
    EXPECT_EQ(address, u"file:///opt/ov/startup/menu.html?founddb=1&pagenum=7&viewer=0");
    // Each marker takes the value of the same-named query field, and every occurrence is filled,
    // as the two {pagenum} show.
    EXPECT_EQ(FillStartupMenuMarkers(u"#m{pagenum} .db{founddb} .v{viewer} {pagenum}", address), u"#m7 .db1 .v0 7");
    // A value that is not a number leaves its marker alone.
    EXPECT_EQ(FillStartupMenuMarkers(u"{pagenum}{viewer}", u"file:///m.html?pagenum=<b>&viewer=1"), u"{pagenum}1");
    EXPECT_EQ(FillStartupMenuMarkers(u"{pagenum}", u"file:///m.html"), u"{pagenum}");
    EXPECT_EQ(FillStartupMenuMarkers(u"", address), u"");
}

} // namespace
