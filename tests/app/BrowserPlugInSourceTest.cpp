// The plug-ins the Manage frames offer: the command numbering of the extension commands, the fixed
// commands of the known plug-ins and their features, and the pane extensions.
#include "app/frames/BrowserPlugInSource.h"

#include "plugins/PlugIn.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using orquil::app::BuildBrowserPlugIns;
using orquil::app::CommandExtensionSource;
using orquil::app::PaneExtensionSource;

// Flattens the items to pairs of number and name, in their order, so that a test can compare the
// whole list at once. The kind is checked on the way with EXPECT, since ASSERT cannot be used in a
// function that returns a value.
std::vector<std::pair<int, std::u16string>> Commands(const BrowserPlugIns& plugIns)
{
    std::vector<std::pair<int, std::u16string>> commands;
    for (const PlugInCommandItem& item : plugIns.commands.items) {
        EXPECT_EQ(item.kind, PLUGIN_KIND_COMMAND);
        commands.emplace_back(item.commandId, item.displayName);
    }
    return commands;
}

TEST(BrowserPlugInSourceTest, CommandsAreNumberedInPlugInOrderAndKnownPlugInsKeepTheirCommand)
{
    // featuresOff holds the feature numbers for which the callback below answers false.
    struct Case {
        const char* name;
        std::vector<CommandExtensionSource> plugIns;
        std::set<int> featuresOff;
        std::vector<std::pair<int, std::u16string>> expected;
    };
    // Numbers follow the position, not the count of ordinary commands: Archive stands first and
    // gets 2070, yet 2548 is spent on it, so One gets 2549. Its file name is also spelt in other
    // letter case than the rest and must still be recognised.
    const Case cases[] = {
        {"ordinary plug-ins from 2548, one record per command",
         {{u"/p/CX_One.qxm", u"One", 2}, {u"/p/CX_Two.qxm", u"Two", 1}},
         {},
         {{2548, u"One"}, {2549, u"One"}, {2550, u"Two"}}},
        {"a known plug-in takes its fixed command and uses up a number",
         {{u"/p/cx_archive.QXM", u"Archive", 1}, {u"/p/CX_One.qxm", u"One", 1}},
         {},
         {{2070, u"Archive"}, {2549, u"One"}}},
        {"a known plug-in whose feature is off is left out and uses no number",
         {{u"/p/CX_Email.qxm", u"Mail", 1}, {u"/p/CX_One.qxm", u"One", 1}},
         {48},
         {{2548, u"One"}}},
        {"further commands of a known plug-in are numbered as ordinary ones",
         {{u"/p/CX_DFinder.qxm", u"Finder", 2}},
         {},
         {{2073, u"Finder"}, {2549, u"Finder"}}},
        {"a plug-in without commands offers nothing", {{u"/p/CX_None.qxm", u"None", 0}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BrowserPlugIns plugIns =
            BuildBrowserPlugIns(c.plugIns, {}, [&](int feature) { return c.featuresOff.count(feature) == 0; });
        EXPECT_EQ(Commands(plugIns), c.expected);
        EXPECT_TRUE(plugIns.panes.empty());
    }
}

TEST(BrowserPlugInSourceTest, CommandsPastTheServedRangeAreLeftOut)
{
    // 60 commands: 2548 to 2600 are served, the rest would have no handler.
    const BrowserPlugIns plugIns = BuildBrowserPlugIns({{u"/p/CX_Many.qxm", u"Many", 60}}, {}, {});
    // 2600 - 2548 + 1 = 53, so the last 7 of the 60 are dropped. ASSERT stops the test here
    // because front() and back() need a list that is not empty.
    ASSERT_EQ(plugIns.commands.items.size(), 53u);
    EXPECT_EQ(plugIns.commands.items.front().commandId, 2548);
    EXPECT_EQ(plugIns.commands.items.back().commandId, 2600);
    // A known plug-in after them still has its command.
    const BrowserPlugIns withKnown =
        BuildBrowserPlugIns({{u"/p/CX_Many.qxm", u"Many", 60}, {u"/p/CX_Ftpuploader.qxm", u"FTP", 1}}, {}, {});
    // 21803 lies outside the numbered range, so a range already used up does not matter to it. No
    // feature callback is given, and the known plug-in is still offered.
    EXPECT_EQ(withKnown.commands.items.back().commandId, 21803);
}

TEST(BrowserPlugInSourceTest, PaneExtensionsAreNumberedFrom2601To2620)
{
    std::vector<PaneExtensionSource> panes;
    // Names run from PX_a to PX_y. The range holds 20 numbers, so PX_t is the last one served,
    // with 2620, and the five from PX_u on are left out.
    for (int i = 0; i < 25; ++i)
        panes.push_back({u"PX_" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".qxm", u"Pane"});
    const BrowserPlugIns plugIns = BuildBrowserPlugIns({}, panes, {});
    ASSERT_EQ(plugIns.panes.size(), 20u);
    EXPECT_EQ(plugIns.panes.front().paneId, 2601u);
    EXPECT_EQ(plugIns.panes.front().fileName, u"PX_a.qxm");
    EXPECT_EQ(plugIns.panes.front().paneName, u"Pane");
    EXPECT_EQ(plugIns.panes.back().paneId, 2620u);
}

} // namespace
