// The program-wide names and tables, and the shared objects that start out empty.
#include "shell/services/ShellConstants.h"
#include "shell/services/ShellGlobals.h"
#include "shell/services/StandInShellFactories.h"
#include "core/CFeatureTable.h"
#include "platform/base/Text.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(ShellConstantsTest, NamesAndKeys)
{
    EXPECT_EQ(std::u16string(kProductName), u"Orquil Vantor");
    EXPECT_EQ(std::u16string(kProductVersionText), u"7.0");
    EXPECT_EQ(std::u16string(kProgramRegistryKey), u"Software\\ZEL Systems\\Orquil Vantor\\70");
    EXPECT_EQ(std::u16string(kShortProductKey), u"Orquil Vantor\\70");
    EXPECT_EQ(std::u16string(kVersionWord), u"70");
    EXPECT_EQ(std::u16string(kMainHelpFile), u"OrquilVantor7.chm");
    EXPECT_EQ(std::u16string(kViewerExecutable), u"OrquilVXVantor7");
    EXPECT_EQ(std::u16string(kOfflineDiscWord), u"Vaultrine");
    EXPECT_EQ(std::u16string(kDeviceStorageTag), u"storage#volume");
    EXPECT_EQ(std::u16string(kListSeparators), u",;");
    EXPECT_EQ(std::u16string(kSettingsVersionText), u"1.0");
    EXPECT_EQ(OnlineClientName(), u"Orquil365Client");
}

// Windows gives the same number for the same text throughout a session, so registering the texts
// again here must return the stored values.
TEST(ShellConstantsTest, ImportMessagesAreRegisteredOnceEach)
{
    const ImportWindowMessages& messages = GetImportWindowMessages();
    EXPECT_EQ(messages.itemSelectionChanged, RegisterWindowMessageW(u"IMPORT_FLC_ITEM_SELECTION_CHANGED"));
    EXPECT_EQ(messages.progressChanged, RegisterWindowMessageW(u"IMPORT_INFO_PROGRESS_CHANGED"));
    EXPECT_EQ(messages.importComplete, RegisterWindowMessageW(u"IMPORT_IMPORT_COMPLETE"));
    EXPECT_EQ(messages.thumbnailSizeChanged, RegisterWindowMessageW(u"Orquil.ImportDialog.ThumbnailSizeChanged"));
    // Registered messages lie from 0xC000 to 0xFFFF, and a failed registration gives 0, so this
    // also catches failure.
    EXPECT_GE(messages.itemSelectionChanged, 0xC000u);
    // Equal addresses show that later calls hand out the same object and do not build a new one.
    EXPECT_EQ(&GetImportWindowMessages(), &messages);
}

// Names are matched by their file-name part, without case and with either kind of slash. No match
// gives command id 0 and, through the null row, menu index -1.
TEST(ShellConstantsTest, KnownCommandExtensionLookups)
{
    struct Case {
        std::u16string_view name;
        std::int32_t commandId;
        std::int32_t menuIndex;
    };
    const Case cases[] = {
        {u"CX_Archive.qxm", 2070, 1},
        {u"cx_dfinder.QXM", 2073, 2},
        {u"/usr/lib/orquil/PlugIns/CX_Email.qxm", 2071, 0},
        {u"C:\\Program Files\\PlugIns\\cx_quimbel.qxm", 2072, 1},
        {u"CX_FTPUPLOADER.qxm", 21803, 0},
        {u"CX_QuimbelMobile.qxm", 2066, 1},
        {u"plugins/CX_Tessaly.qxm", 2074, 1},
        // The folder part never matches; only the file-name part counts.
        {u"CX_Email.qxm/other.qxm", 0, -1},
        {u"CX_Email.qxm.bak", 0, -1},
        {u"CX_Unknown.qxm", 0, -1},
        {u"", 0, -1},
    };
    for (const Case& c : cases) {
        const std::string label = orquil::text::Utf16ToUtf8(c.name);
        EXPECT_EQ(GetKnownCommandExtensionId(c.name), c.commandId) << label;
        const KnownCommandExtension* row = FindKnownCommandExtension(c.name);
        EXPECT_EQ(row ? row->menuIndex : -1, c.menuIndex) << label;
        if (row) {
            EXPECT_EQ(row->plugInCommand, 0) << label;
        }
    }
    // The known ids are not one range: 2069 lies between 2066 and 2070 and must be refused, as
    // must 2075 and 21804, which come right after known ones.
    for (std::int32_t id : {2070, 2073, 2071, 2072, 21803, 2066, 2074})
        EXPECT_TRUE(IsKnownCommandExtensionId(id)) << id;
    for (std::int32_t id : {0, 2069, 2075, 21804})
        EXPECT_FALSE(IsKnownCommandExtensionId(id)) << id;
}

TEST(ShellConstantsTest, FeaturesAllOnButFourAndEightSwitches)
{
    // A fresh table: the process's one may have been changed by other tests.
    const CFeatureTable table;
    // Goes through the whole table, so a feature switched off by mistake shows up as well as one
    // of the four left on.
    for (int feature = 0; feature < kFeatureCount; ++feature) {
        const bool off = feature == 50 || feature == 55 || feature == 63 || feature == 85;
        EXPECT_EQ(table.IsEnabled(feature), off ? FALSE : TRUE) << feature;
    }
    EXPECT_EQ(kBuildSwitchCount, 8);
    for (int index = 0; index < kBuildSwitchCount; ++index)
        EXPECT_EQ(table.GetSwitch(index), index == 4 ? TRUE : FALSE) << index;
    // The valid switches are 0 to 7. Index 8 is one past the end and must read as off.
    EXPECT_EQ(table.GetSwitch(8), FALSE);
}

TEST(ShellConstantsTest, SharedObjectsStartEmpty)
{
    // Label numbers count from 1 in the order the names are loaded. An empty name is 0, meaning no
    // label, and an unknown name is -1; both hold before any names are loaded.
    CColorLabelMapper mapper;
    EXPECT_FALSE(mapper.AreNamesLoaded());
    EXPECT_EQ(mapper.GetLabelIndex(u""), 0);
    EXPECT_EQ(mapper.GetLabelIndex(u"Red"), -1);
    mapper.LoadNames({u"Red", u"Yellow", u"Green", u"Blue", u"Purple"});
    EXPECT_EQ(mapper.GetLabelIndex(u"red"), 1);
    EXPECT_EQ(mapper.GetLabelIndex(u"PURPLE"), 5);
    EXPECT_EQ(mapper.GetLabelIndex(u"Orange"), -1);
    EXPECT_EQ(mapper.GetLabelName(2), u"Yellow");
    // Five names are loaded, so 6 is past the end and gives an empty name.
    EXPECT_EQ(mapper.GetLabelName(6), u"");

    // The factory picks the class by element name and returns null for a name it does not know, as
    // for "Script". The created objects are temporaries, so the casts are only compared with null.
    const ZELXMLDBFactory& exchange = GetZELXMLDBFactory();
    EXPECT_NE(dynamic_cast<CXMLAsset*>(exchange.CreateElement(u"Asset").get()), nullptr);
    EXPECT_NE(dynamic_cast<CXMLFolderRoot*>(exchange.CreateElement(u"FolderRoot").get()), nullptr);
    EXPECT_NE(exchange.CreateElement(u"Keyword"), nullptr);
    EXPECT_EQ(exchange.CreateElement(u"Script"), nullptr);
    EXPECT_EQ(GetOrquilStatesFactory().CreateElement(u"Pane"), nullptr);
}

TEST(ShellConstantsTest, WorkspaceWordAndProfilePath)
{
    // The word is shared by the whole process, so a copy is kept and put back after the check.
    const std::u16string saved = WorkspaceRootWord();
    SetWorkspaceRootWord(u"Vantor2026Long");
    // Only the first seven characters are kept: "Vantor2026Long" becomes "Vantor2".
    EXPECT_EQ(WorkspaceRootWord(), u"Vantor2");
    SetWorkspaceRootWord(saved);

    EXPECT_EQ(ShellIntegrationProfilePath(), u"OrquilVantor.sip");
    orquil::test::ScopedTempDir folder;
    // A folder without the profile gives false and leaves the stored path as it was; the full path
    // is taken over only once the file exists.
    EXPECT_FALSE(ResolveShellIntegrationProfilePath(folder.path()));
    EXPECT_EQ(ShellIntegrationProfilePath(), u"OrquilVantor.sip");
    std::ofstream(folder.path() / "OrquilVantor.sip") << "profile";
    EXPECT_TRUE(ResolveShellIntegrationProfilePath(folder.path()));
    EXPECT_EQ(ShellIntegrationProfilePath(), orquil::text::Utf8ToUtf16((folder.path() / "OrquilVantor.sip").string()));
    // The resolved path outlives this test and would point into the deleted temporary folder, so
    // the plain name is put back.
    ShellIntegrationProfilePath() = u"OrquilVantor.sip";
}

} // namespace
