// The help pages beside the programs: every topic the programs open reaches a page that is there,
// every link between the pages leads to one, and the rules by which a topic finds its page.
#include "ui/dialogs/HelpPages.h"

#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using orquil::dialogs::HelpPageOf;
using orquil::dialogs::SetHelpFolder;

const fs::path kInstalledHelp = fs::path(ORQUIL_BIN_DIR) / "help";

class ScopedHelpFolder {
public:
    explicit ScopedHelpFolder(const fs::path& folder) { SetHelpFolder(folder); }
    ~ScopedHelpFolder() { SetHelpFolder({}); }
};

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The topics the programs open: Help > Contents and the panes' help, the viewers' help, and the
// Help buttons of the dialogs and wizards, each to its own page.
TEST(HelpPages, EveryTopicTheProgramsOpenHasItsPage)
{
    ASSERT_TRUE(fs::is_directory(kInstalledHelp)) << "the build puts the help pages beside the programs";
    ScopedHelpFolder scope(kInstalledHelp);
    struct Case {
        const char16_t* topic;
        const char* page;
    } cases[] = {
        {u"0", "index.html"},         {u"OrquilVantor7", "index.html"}, {u"20", "manage.html"},
        {u"21", "manage.html"},       {u"22", "manage.html"},           {u"23", "manage.html"},
        {u"24", "manage.html"},       {u"26", "manage.html"},           {u"27", "manage.html"},
        {u"28", "manage.html"},       {u"70", "output.html"},           {u"450", "manage.html"},
        {u"500.html", "manage.html"}, {u"11", "view.html"},             {u"12", "edit.html"},
        {u"14.html", "viewer.html"},  {u"11880", "viewer.html"},        {u"11885", "viewer.html"},
        {u"200", "view.html"},        {u"11100", "view.html"},          {u"11200", "view.html"},
        {u"11510", "view.html"},      {u"11520", "view.html"},          {u"11530", "view.html"},
        {u"12100.html", "edit.html"}, {u"12936.html", "edit.html"},     {u"13050.html", "edit.html"},
        {u"800", "import.html"},      {u"1014.html", "import.html"},    {u"1016.html", "import.html"},
        {u"1017.html", "import.html"}, {u"1018.html", "import.html"},   {u"13201.html", "import.html"},
        {u"13300.html", "import.html"}, {u"4000.html", "catalogue.html"}, {u"4001", "catalogue.html"},
        {u"4100.html", "catalogue.html"}, {u"4200.html", "catalogue.html"}, {u"4300.html", "catalogue.html"},
        {u"4400.html", "catalogue.html"}, {u"4500.html", "catalogue.html"}, {u"4600.html", "catalogue.html"},
        {u"6500", "output.html"},     {u"15000", "output.html"},        {u"16000", "output.html"},
        {u"9000.html", "compare.html"}, {u"14000.html", "manage.html"}, {u"14550.html", "manage.html"},
        {u"101000", "options.html"},  {u"111000", "options.html"},      {u"116000", "options.html"},
        // The develop tabs' help buttons, the Tune and Detail tabs' also in their mask modes.
        {u"12010", "develop.html"},   {u"12020", "develop.html"},       {u"12021", "develop.html"},
        {u"102105", "develop.html"},  {u"102205", "develop.html"},      {u"102206", "develop.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.topic));
        const fs::path page = HelpPageOf(c.topic);
        EXPECT_EQ(page.filename().string(), c.page);
        EXPECT_TRUE(fs::is_regular_file(page));
    }
    // A topic no page names opens the contents, never nothing.
    EXPECT_EQ(HelpPageOf(u"987654").filename().string(), "index.html");
}

TEST(HelpPages, EveryPageTheMapAndThePagesNameIsThere)
{
    ASSERT_TRUE(fs::is_directory(kInstalledHelp));
    std::set<std::string> named{"index.html"};
    std::istringstream map(Read(kInstalledHelp / orquil::dialogs::kHelpTopicMap));
    for (std::string line; std::getline(map, line);) {
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string topic, page;
        if (fields >> topic >> page)
            named.insert(page);
    }
    const std::regex link(R"re((?:href|src)="([^"#:]+)(?:#[^"]*)?")re");
    int pages = 0;
    for (const auto& item : fs::directory_iterator(kInstalledHelp)) {
        if (item.path().extension() != ".html")
            continue;
        ++pages;
        const std::string text = Read(item.path());
        EXPECT_NE(text.find("<title>"), std::string::npos) << item.path();
        for (std::sregex_iterator at(text.begin(), text.end(), link), end; at != end; ++at)
            named.insert((*at)[1].str());
    }
    EXPECT_GT(pages, 1);
    for (const std::string& page : named)
        EXPECT_TRUE(fs::is_regular_file(kInstalledHelp / page)) << page;
}

TEST(HelpPages, ATopicFindsItsOwnPageThenTheMapsThenTheContents)
{
    orquil::test::ScopedTempDir folder;
    ScopedHelpFolder scope(folder.path());
    // An empty folder has no page for anything.
    EXPECT_TRUE(HelpPageOf(u"20").empty());
    for (const char* name : {"own.html", "20.html", "area.html", "narrow.html", "index.html", "named.html"})
        orquil::test::WriteFile(folder.path() / name, "<html><title>x</title></html>");
    orquil::test::WriteFile(folder.path() / orquil::dialogs::kHelpTopicMap,
                            "# a comment line\n"
                            "1000-1999 area.html\n"
                            "1500-1599 narrow.html   # the narrower range wins\n"
                            "Program named.html\n"
                            "30 missing.html\n"
                            "40 ../outside.html\n"
                            "broken-line\n");
    struct Case {
        const char16_t* topic;
        const char* page;
    } cases[] = {
        {u"20", "20.html"},            // its own page
        {u"20.html", "20.html"},       // named with the extension
        {u"own", "own.html"},
        {u"1200", "area.html"},        // a range
        {u"1550.html", "narrow.html"}, // the narrowest range holding it
        {u"Program", "named.html"},    // by name
        {u"30", "index.html"},         // a mapped page that is not there: the contents
        {u"40", "index.html"},         // a page outside the folder is never taken
        {u"-5", "index.html"},
        {u"77", "index.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpPageOf(c.topic).filename().string(), c.page) << orquil::text::Utf16ToUtf8(c.topic);
    // Topics that are no plain file names never reach a page.
    for (const char16_t* topic : {u"", u"../index", u"sub/20", u".hidden"})
        EXPECT_TRUE(HelpPageOf(topic).empty()) << orquil::text::Utf16ToUtf8(topic);
}
