// Batch develop: a preset of some groups merged into a file's settings, read-only files and
// files whose settings do not take logged and left out, and the dialog's choices.

#include "batch/develop/BatchDevelop.h"
#include "batch/develop/CBatchDevelopDlg.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "platform/base/FileAttributes.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestCatalogManager.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include <sys/stat.h>

namespace {

using batchtest::kJpg;

// Adds two things to the shared file fixture: the application object, since one test builds a
// dialog, and a maker of small preset texts.
class BatchDevelopTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        // Comes before the base set-up, so that the application exists before anything else in a
        // test runs.
        orquil::test::EnsureApplication();
        BatchFileTest::SetUp();
    }

    /// A preset holding the white balance group alone.
    static std::u16string WhiteBalancePreset(int temperature)
    {
        CDevelopParams params(0);
        params.WhiteBalance.Active = 1;
        params.WhiteBalance.AsShot = 0;
        params.WhiteBalance.Temperature = temperature;
        // The mask decides what goes into the text. params holds values for all groups, but only
        // white balance is marked, so a merge finds nothing in the preset to put over a file's
        // exposure.
        DevelopGroupMask mask;
        mask.WhiteBalance = 1;
        std::u16string text;
        WriteDevelopSettings(params, mask, text);
        return text;
    }
};

TEST_F(BatchDevelopTest, AOneGroupPresetChangesThatGroupOnly)
{
    // Both groups start with values that tell the outcomes apart: exposure has to stay at 1.5
    // while the temperature goes from 3000 to 6500. A merge that did nothing fails on the
    // temperature, and one that replaced the whole text fails on the exposure.
    CDevelopParams file(0);
    file.Exposure.Active = 1;
    file.Exposure.Exposure = 1.5;
    file.WhiteBalance.Active = 1;
    file.WhiteBalance.AsShot = 0;
    file.WhiteBalance.Temperature = 3000;
    std::u16string current;
    WriteAllDevelopSettings(file, current);

    std::u16string merged;
    ASSERT_TRUE(BatchDeveloper::MergePreset(WhiteBalancePreset(6500), current, false, merged));
    CDevelopParams result(0);
    ASSERT_EQ(ParseDevelopSettings(merged, result), 1);
    EXPECT_EQ(result.WhiteBalance.Temperature, 6500);
    EXPECT_DOUBLE_EQ(result.Exposure.Exposure, 1.5) << "the file's other groups stay";
    EXPECT_EQ(result.Exposure.Active, 1);

    // A file without settings takes the preset's group over the defaults.
    ASSERT_TRUE(BatchDeveloper::MergePreset(WhiteBalancePreset(5200), u"", false, merged));
    // result still holds 6500 from the first parse, so 5200 can only come from the second merge.
    ASSERT_EQ(ParseDevelopSettings(merged, result), 1);
    EXPECT_EQ(result.WhiteBalance.Temperature, 5200);

    // A preset that cannot be read changes nothing.
    merged = u"kept";
    // merged gets a marker text beforehand, which shows that a failed merge leaves the output
    // argument untouched rather than emptying it.
    EXPECT_FALSE(BatchDeveloper::MergePreset(u"<not xml", current, false, merged));
    EXPECT_EQ(merged, u"kept");
}

TEST_F(BatchDevelopTest, ACataloguedFileTakesThePresetAndAReadOnlyOneGivesOneRow)
{
    orquil::test::TestCatalogVolume volume(Folder());
    CDataManager& data = volume.Manager();
    const auto pictures = Folder() / "volume" / "pics";
    std::filesystem::create_directories(pictures);
    const auto locked = pictures / "locked.jpg";
    const auto plain = pictures / "plain.jpg";
    ASSERT_TRUE(WriteImage(locked, kJpg, 20, 10));
    ASSERT_TRUE(WriteImage(plain, kJpg, 20, 10));
    ::chmod(locked.c_str(), 0444);
    const DirEntryRefCountPtr folder = data.GetDirEntryFromPath(pictures.u16string(), {});
    ASSERT_FALSE(folder.IsNull());
    std::int64_t folderId = 0;
    // The folder needs its catalogue ID before the entries of its files are made with it as their
    // parent.
    ASSERT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
    // The order of adding matters below: locked gets index 0 and plain index 1. GetNotDeveloped
    // reports these indexes, and GetAt(1) fetches the plain file.
    CDirRefTable entries;
    for (const auto& path : {locked, plain}) {
        const DirEntryRefCountPtr entry = data.GetDirEntryFromPath(path.u16string(), folder);
        ASSERT_FALSE(entry.IsNull());
        entries.Add(entry);
    }
    BatchDeveloper developer(WhiteBalancePreset(6500));
    developer.DevelopFiles(entries);
    ::chmod(locked.c_str(), 0644);

    ASSERT_EQ(developer.GetLog().size(), 1u) << "the read-only file";
    EXPECT_EQ(developer.GetLog().front()->file, CString(locked.u16string()));
    // The expected text comes from the language bundle by number, so rewording the message does
    // not break the test.
    EXPECT_EQ(developer.GetLog().front()->details, CString(orquil::lang::LoadString(22022)));
    EXPECT_EQ(developer.GetNotDeveloped(), (std::vector<int>{0}));
    // An ASSERT, because the lines below read settings that exist only when the plain file was
    // developed.
    ASSERT_EQ(developer.GetDevelopedCount(), 1);
    std::u16string stored;
    // A JPEG keeps its settings beside its kept original.
    ASSERT_TRUE(entries.GetAt(1)->GetAssetOrNull()->GetOriginalDevelopSettings(stored));
    CDevelopParams result(0);
    ASSERT_EQ(ParseDevelopSettings(stored, result), 1) << orquil::text::Utf16ToUtf8(stored);
    EXPECT_EQ(result.WhiteBalance.Temperature, 6500);

    // A preset that cannot be read develops nothing: a row, the file left out, its settings kept.
    BatchDeveloper broken(u"<not a preset");
    CDirRefTable one;
    // The plain file now stands alone in a new table, so its index in the report is 0 and no
    // longer 1.
    one.Add(entries.GetAt(1));
    broken.DevelopFiles(one);
    EXPECT_EQ(broken.GetDevelopedCount(), 0);
    EXPECT_EQ(broken.GetNotDeveloped(), (std::vector<int>{0}));
    ASSERT_EQ(broken.GetLog().size(), 1u);
    EXPECT_EQ(broken.GetLog().front()->details, CString(orquil::lang::LoadString(22025)));
    std::u16string after;
    ASSERT_TRUE(entries.GetAt(1)->GetAssetOrNull()->GetOriginalDevelopSettings(after));
    // Compares the whole text with the one read before the broken run, so a change to any group
    // would show, not just one to the temperature.
    EXPECT_EQ(after, stored);
}

TEST_F(BatchDevelopTest, TheDialogListsThePresetsAndOffersTheExportPresetsWhenAsked)
{
    CDirRefTable entries;
    std::vector<DevelopPresetItem> presets{{WhiteBalancePreset(6500), u"Daylight"},
                                           {WhiteBalancePreset(3200), u"Tungsten"}};
    CBatchDevelopDlg dialog(nullptr, &entries, nullptr, nullptr, nullptr, presets);
    dialog.interactive = false;
    EXPECT_EQ(dialog.PresetList()->count(), 2);
    // The first preset is selected from the start, without a click.
    EXPECT_EQ(dialog.PresetList()->currentRow(), 0);
    // The button is off in a new dialog. It is checked again only after the export presets are set
    // and the box is ticked, so the test covers the two steps together and not each alone.
    EXPECT_FALSE(dialog.ExportPresetsButton()->isEnabled());
    dialog.SetExportPresets({});
    dialog.ExportBox()->setChecked(true);
    EXPECT_TRUE(dialog.ExportPresetsButton()->isEnabled());
    dialog.Run(); // no files: nothing happens
}

} // namespace
