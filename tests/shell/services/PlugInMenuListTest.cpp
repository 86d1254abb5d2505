// The plug-in list of the menu bar and tool bars: lookups by file name and kind.
#include "shell/services/PlugInMenuList.h"
#include "platform/base/Text.h"
#include "plugins/PlugIn.h"
#include "plugins/PlugInManager.h"

#include <gtest/gtest.h>

namespace {

// The text after the last slash or backslash must match as a whole, without regard to case, and
// the kind must match too. So "CX_Email" without its extension and "PlugIns/CX_Email.qxm" with a
// folder both fail.
TEST(PlugInMenuListTest, HasPlugInByFileNamePartAndKind)
{
    CPlugInCommandList list;
    list.items = {
        {u"/usr/lib/orquil/PlugIns/CX_Email.qxm", PLUGIN_KIND_COMMAND, true, 1, 2071},
        {u"C:\\PlugIns\\IE_Print.qxm", PLUGIN_KIND_COMMAND, false, 4, 0},
        {u"ID_ZELStd.qxm", PLUGIN_KIND_DECODER, true, 0, 0},
    };
    struct Case {
        std::u16string_view name;
        int kind;
        bool found;
    };
    const Case cases[] = {
        {u"CX_Email.qxm", PLUGIN_KIND_COMMAND, true},
        {u"cx_email.QXM", PLUGIN_KIND_COMMAND, true},
        {u"ie_print.qxm", PLUGIN_KIND_COMMAND, true}, // disabled ones are listed too
        {u"CX_Email.qxm", PLUGIN_KIND_DECODER, false},
        {u"ID_ZELStd.qxm", PLUGIN_KIND_DECODER, true},
        {u"PlugIns/CX_Email.qxm", PLUGIN_KIND_COMMAND, false},
        {u"CX_Email", PLUGIN_KIND_COMMAND, false},
        {u"", PLUGIN_KIND_COMMAND, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.HasPlugIn(c.name, c.kind), c.found) << orquil::text::Utf16ToUtf8(c.name) << " " << c.kind;

    // Both extension menus start at -1, the value that also means "no position" below.
    EXPECT_EQ(list.extensionMenuPositions[0], -1);
    EXPECT_EQ(list.extensionMenuPositions[1], -1);
    // The index picks a stored position: 2 gives 3. Index 3 is one past the end and -1 lies before
    // the start, so both give -1.
    list.menuPositions = {0, 1, 3};
    EXPECT_EQ(list.GetMenuPosition(2), 3);
    EXPECT_EQ(list.GetMenuPosition(3), -1);
    EXPECT_EQ(list.GetMenuPosition(-1), -1);
}

// With no plug-ins loaded the built list is empty, and lookups in it simply fail.
TEST(PlugInMenuListTest, EmptyManagerGivesAnEmptyList)
{
    PlugInManager manager;
    const CPlugInCommandList list = BuildPlugInMenuList(manager);
    EXPECT_TRUE(list.items.empty());
    EXPECT_FALSE(list.HasPlugIn(u"CX_Email.qxm", PLUGIN_KIND_COMMAND));
}

} // namespace
