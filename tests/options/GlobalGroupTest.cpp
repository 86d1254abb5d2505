#include "core/DesktopEntry.h"
#include "options/GlobalOptions.h"
#include "tests/options/GroupRowChecks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace global_group_test {

using namespace options_test;

// SetDefaults changes nothing in this group: every value is kept.
const DwordCase kGlobalValues[] = {
    {u"RunInTray", 0, std::nullopt},          {u"ShowTrayIcon", 0, std::nullopt},
    {u"ShowNewDeviceDlg", 1, std::nullopt},   {u"AutoDetectInserts", 1, std::nullopt},
    {u"UseExceptionFilter", 1, std::nullopt}, {u"ShowQuickStart", 1, std::nullopt},
    {u"EnableOpenCL", 1, std::nullopt},       {u"VerifyFileAssocs", 1, std::nullopt},
    {u"ShowStartupWizard", 1, std::nullopt},
};

std::vector<std::u16string> StoredList(std::u16string_view name)
{
    std::vector<std::u16string> entries;
    const std::optional<RawValue> raw = ReadStored(kOptionKey, name);
    if (!raw)
        return entries;
    std::u16string text(raw->bytes.size() / 2, u'\0');
    std::memcpy(text.data(), raw->bytes.data(), text.size() * 2);
    std::size_t start = 0;
    while (start < text.size() && text[start] != u'\0') {
        const std::size_t end = text.find(u'\0', start);
        entries.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

TEST(GlobalOptionGroup, FreshStoreDefaultsAndSetDefaultsKeepsEverything)
{
    CheckFreshDefaults<CGlobalOptions>(kOptionKey, kGlobalValues);
    ExpectStoredDword(kOptionKey, u"RunOnStartup", 0);
    CheckSetDefaults<CGlobalOptions>(kOptionKey, kGlobalValues);
}

TEST(GlobalOptionGroup, DefaultCatalogLiesInTheDataFolderAndAnEmptyHistoryStoresIt)
{
    CGlobalOptions global(kOptionKey);
    const std::u16string suffix = u"/ZEL Systems/Catalogs/70Vantor/Default.dbin";
    ASSERT_GT(global.DBFile.size(), suffix.size());
    EXPECT_EQ(global.DBFile.substr(global.DBFile.size() - suffix.size()), suffix);
    EXPECT_NE(global.GetMetadataPresetsFolder().find(u"/ZEL Systems/MetadataPresets"), std::u16string::npos);
    EXPECT_NE(global.GetSavedSearchesFolder().find(u"/ZEL Systems/SavedSearches/V20"), std::u16string::npos);
    global.Save();
    EXPECT_EQ(StoredList(u"DBFileHistory"), std::vector<std::u16string>{global.DBFile});
    EXPECT_EQ(global.DBFileHistory.size(), 1u);
}

TEST(GlobalOptionGroup, HistoryOfTwelveStoresTheLastTenAsADoubleNulList)
{
    CGlobalOptions global(kOptionKey);
    for (int n = 0; n < 12; ++n)
        global.SetCurrentDBFile(u"/data/c" + std::u16string(1, char16_t(u'a' + n)) + u".dbin");
    global.Save();
    EXPECT_EQ(global.DBFileHistory.size(), 12u);
    const std::optional<RawValue> raw = ReadStored(kOptionKey, u"DBFileHistory");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, DWORD(REG_BINARY));
    // Ten entries of 13 characters, each with its NUL, and the list's final NUL, in UTF-16.
    ASSERT_EQ(raw->bytes.size(), (10u * 14u + 1u) * 2u);
    EXPECT_EQ(raw->bytes[raw->bytes.size() - 1], 0);
    EXPECT_EQ(raw->bytes[raw->bytes.size() - 2], 0);
    EXPECT_EQ(raw->bytes[raw->bytes.size() - 3], 0);
    EXPECT_EQ(raw->bytes[raw->bytes.size() - 4], 0);
    const std::vector<std::u16string> stored = StoredList(u"DBFileHistory");
    ASSERT_EQ(stored.size(), 10u);
    EXPECT_EQ(stored.front(), u"/data/cc.dbin");
    EXPECT_EQ(stored.back(), u"/data/cl.dbin");

    CGlobalOptions again(kOptionKey);
    EXPECT_EQ(again.DBFileHistory, stored);
    EXPECT_EQ(again.DBFile, u"/data/cl.dbin");
}

TEST(GlobalOptionGroup, MakingAPathCurrentTrimsBlanksAndMovesAnEqualEntry)
{
    struct Case {
        const char16_t* what;
        std::u16string path;
        std::vector<std::u16string> history;
        std::u16string current;
    };
    const Case cases[] = {
        {u"new path", u"/d/new.dbin", {u"/d/a.dbin", u"/d/b.dbin", u"/d/new.dbin"}, u"/d/new.dbin"},
        {u"blanks around an entry", u"  /d/a.dbin\t", {u"/d/b.dbin", u"/d/a.dbin"}, u"/d/a.dbin"},
        // Paths compare exactly: another letter case is another file.
        {u"other letter case", u"/d/A.dbin", {u"/d/a.dbin", u"/d/b.dbin", u"/d/A.dbin"}, u"/d/A.dbin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.what));
        CGlobalOptions global(kOptionKey);
        global.DBFileHistory = {u"/d/a.dbin", u"/d/b.dbin"};
        global.SetCurrentDBFile(c.path);
        EXPECT_EQ(global.DBFileHistory, c.history);
        EXPECT_EQ(global.DBFile, c.current);
    }
}

std::string ReadWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(GlobalOptionGroup, StartWithTheSessionWritesAndRemovesTheAutostartEntry)
{
    const std::optional<std::filesystem::path> entry = CGlobalOptions::AutostartEntryPath();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->filename(), "orquil-vantor.desktop");
    EXPECT_EQ(entry->parent_path().filename(), "autostart");
    {
        CGlobalOptions global(kOptionKey);
        EXPECT_EQ(global.RunOnStartup, 0u);
        global.RunOnStartup = 1;
        global.Save();
    }
    ASSERT_TRUE(std::filesystem::exists(*entry));
    const std::string text = ReadWhole(*entry);
    EXPECT_NE(text.find("\nExec="), std::string::npos);
    EXPECT_NE(text.find(" /tray\n"), std::string::npos);
    ExpectStoredDword(kOptionKey, u"RunOnStartup", 1);
    {
        CGlobalOptions global(kOptionKey);
        EXPECT_EQ(global.RunOnStartup, 1u);
        global.RunOnStartup = 0;
        global.Save();
    }
    EXPECT_FALSE(std::filesystem::exists(*entry));
    ExpectStoredDword(kOptionKey, u"RunOnStartup", 0);

    // The stored number is written but never consulted: the entry decides.
    ASSERT_TRUE(WriteStoredDword(kOptionKey, u"RunOnStartup", 1));
    CGlobalOptions global(kOptionKey);
    EXPECT_EQ(global.RunOnStartup, 0u);
}

TEST(GlobalOptionGroup, AutostartEntryQuotesTheProgramPath)
{
    struct Case {
        const char* program;
        std::optional<std::string> exec;
    };
    const Case cases[] = {
        {"/opt/orquil/orquil", "Exec=/opt/orquil/orquil /tray"},
        {"/opt/My Apps/orquil", "Exec=\"/opt/My Apps/orquil\" /tray"},
        {"/opt/it's \"new\"/orquil", "Exec=\"/opt/it's \\\\\"new\\\\\"/orquil\" /tray"},
        {"/opt/100%/orquil", "Exec=/opt/100%%/orquil /tray"},
        {"/opt/line\nbreak/orquil", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::optional<std::string> text = AutostartEntryText(c.program, "Orquil Vantor 7", "/tray");
        ASSERT_EQ(text.has_value(), c.exec.has_value());
        if (text) {
            EXPECT_NE(text->find("\n" + *c.exec + "\n"), std::string::npos) << *text;
            EXPECT_EQ(text->rfind("[Desktop Entry]\n", 0), 0u);
        }
    }
}

TEST(GlobalOptionGroup, AnEntryWithoutExecIsOff)
{
    const std::optional<std::filesystem::path> entry = CGlobalOptions::AutostartEntryPath();
    ASSERT_TRUE(entry);
    struct Case {
        const char* text;
        bool on;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=/opt/orquil/orquil /tray\n", true},
        {"[Desktop Entry]\nExec = /opt/orquil/orquil\r\n", true},
        {"[Desktop Entry]\nType=Application\n", false},
        {"[Desktop Entry]\nExec=\n", false},
        {"[Desktop Action x]\nExec=/opt/orquil/orquil\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(WriteDesktopEntryFile(*entry, c.text));
        CGlobalOptions global(kOptionKey);
        EXPECT_EQ(global.RunOnStartup, c.on ? 1u : 0u);
        global.RunOnStartup = 0; // keep Save from rewriting it in the destructor
    }
}

} // namespace global_group_test
