// The warning before a picture with a settings sidecar is edited: its three answers, and the Save
// As copy that takes the catalogue information along (or, over the source, clears it).

#include "tools/fileops/CStorageModelWarningDlg.h"

#include "core/ProgramKey.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/SaveAsRequest.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <QPushButton>
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>
#include <lcms2.h>

namespace storage_warning_test {
namespace {

namespace fs = std::filesystem;

// The dialog, its request and the catalogue take UTF-16 paths, so each path made here passes
// through this conversion, which reads path.string() as UTF-8.
std::u16string Wide(const fs::path& path) { return orquil::text::Utf8ToUtf16(path.string()); }

// The tests drive the dialog's static Run against a catalogue in a temporary folder. Two runners
// replace the parts a user would operate: one returns the warning's answer, the other plays Save
// As by filling in the request. What Run did is then read from its return value, the saved path,
// the catalogue rows and the options. Each test starts from beach.jpg, catalogued with rating 4
// and the caption "Low tide".
class StorageWarningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before any widget is built, and one test shows the real
        // dialog.
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        m_plugIns = std::make_unique<orquil::test::DecoderPlugIns>();
        m_volume = std::make_unique<orquil::test::TestCatalogVolume>(m_home.path());
        m_data = &m_volume->Manager();
        m_options = std::make_unique<COptions>(kProgramRegistryKey);
        m_folder = m_home.path() / "volume" / "pics";
        fs::create_directories(m_folder);
        m_source = m_folder / "beach.jpg";
        ASSERT_TRUE(orquil::test::WriteTestJpeg(m_source, 32, 24, 3));
        m_entry = Catalogued(m_source);
        ASSERT_FALSE(m_entry.IsNull());
        // Copies are compared with these two values: 4 and "Low tide" where the information went
        // along, 0 and an empty caption where it did not.
        m_entry->GetAsset()->SetRating(4, kUpdateStore, false);
        m_entry->GetAsset()->SetCaption(u"Low tide", kUpdateStore, false);
    }
    void TearDown() override
    {
        // The runners are static and outlive the fixture. The save runner from Script holds this,
        // so leaving it installed would leave a dangling pointer for the next test.
        CStorageModelWarningDlg::SetWarningRunner({});
        CStorageModelWarningDlg::SetSaveRunner({});
        // The entry came from the volume's manager, so it is let go while that volume still
        // exists; as a member it would otherwise last beyond the reset below.
        m_entry = DirEntryRefCountPtr();
        m_volume.reset();
    }
    /// The file's entry with its catalogue row, its folder first as a browse makes them.
    DirEntryRefCountPtr Catalogued(const fs::path& path)
    {
        // Gives a null entry when the folder cannot be had or gets no catalogue id, which is why
        // callers assert on the result before they use it.
        const DirEntryRefCountPtr folder = m_data->GetDirEntryFromPath(Wide(path.parent_path()), {});
        std::int64_t folderId = 0;
        if (folder.IsNull() || !folder->EnsureFolderCatalogID(folderId, true))
            return {};
        DirEntryRefCountPtr entry = m_data->GetDirEntryFromPath(Wide(path), folder);
        // Called for its effect on the catalogue; the returned id is not used.
        if (!entry.IsNull())
            entry->GetAsset()->GetAssetID(2);
        return entry;
    }
    /// The warning answers; Save As "saves" by copying the source under the chosen name.
    void Script(int answer, const fs::path& chosen, bool keepCatalogue, bool save = true)
    {
        CStorageModelWarningDlg::SetWarningRunner([answer](CStorageModelWarningDlg&) { return answer; });
        // The arguments are captured by value because the runner is called later, from inside Run,
        // when Script has already returned.
        CStorageModelWarningDlg::SetSaveRunner([this, chosen, keepCatalogue, save](SaveAsRequest& request) {
            // Counted before the cancel check, so a cancelled Save As also counts as one that was
            // opened.
            ++m_saves;
            // Has to be read before the chosen path replaces it further down; this is the name Run
            // proposed.
            m_offeredTarget = request.targetPath;
            // A false return plays the cancelled dialog: no file is written and the request stays
            // as Run filled it in.
            if (!save)
                return false;
            // copy_file reports an error when both paths are the same file, so saving over the
            // source copies nothing and only passes the choices on.
            if (chosen != m_source)
                fs::copy_file(m_source, chosen, fs::copy_options::overwrite_existing);
            // The request is the way back to Run, which takes from it the saved path and whether
            // the catalogue information goes along.
            request.targetPath = Wide(chosen);
            request.keepDatabaseInfo = keepCatalogue ? 1 : 0;
            return true;
        });
    }
    DWORD PreserveOption()
    {
        // Reads the same options object that Run is given, so a choice Run stored is visible here.
        auto guard = m_options->GetFileOperationOptions().GetGuard();
        return guard.Lock()->SaveAsPreserveDBInfo;
    }

    // Declared first and so destroyed last: the folder outlasts the volume and the options built
    // after it.
    orquil::test::ScopedTempDir m_home;
    std::unique_ptr<orquil::test::DecoderPlugIns> m_plugIns;
    std::unique_ptr<orquil::test::TestCatalogVolume> m_volume;
    // Not owned. It refers to the manager inside m_volume and is invalid once TearDown resets the
    // volume.
    CDataManager* m_data = nullptr;
    std::unique_ptr<COptions> m_options;
    fs::path m_folder;
    fs::path m_source;
    DirEntryRefCountPtr m_entry;
    int m_saves = 0;
    std::u16string m_offeredTarget;
};

// Only a picture whose settings live in a sidecar beside it has anything to be warned of.
TEST_F(StorageWarningTest, OnlyAPictureWithASettingsSidecarIsWarnedOf)
{
    // A null entry is answered with false instead of being an error; beach.jpg gives false because
    // no sidecar was written for it.
    EXPECT_FALSE(CStorageModelWarningDlg::IsNeeded(DirEntryRefCountPtr()));
    EXPECT_FALSE(CStorageModelWarningDlg::IsNeeded(m_entry));
    const fs::path kept = m_folder / "dunes.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(kept, 32, 24, 5));
    const DirEntryRefCountPtr picture = Catalogued(kept);
    ASSERT_FALSE(picture.IsNull());
    // The sidecar where the program keeps a picture's settings.
    const std::u16string sidecar = picture->GetAsset()->GetXmpSidecarPath();
    ASSERT_FALSE(sidecar.empty());
    // The path comes from the asset, so the test follows the program's own choice of place. The
    // picture was catalogued before this file existed, so the answer has to take in a sidecar that
    // appears later, and an element without any settings in it is enough.
    orquil::test::WriteFile(fs::path(sidecar), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    EXPECT_TRUE(CStorageModelWarningDlg::IsNeeded(picture));
}

TEST_F(StorageWarningTest, TheButtonsEndTheWarningWithTheirAnswers)
{
    // The row without a button name stands for the Escape key, which has to end the dialog with 0.
    const struct {
        const char* button;
        int result;
    } cases[] = {{"Continue", kStorageWarningContinue}, {"SaveAs", kStorageWarningSavedCopy}, {nullptr, 0}};
    for (const auto& c : cases) {
        // Each case gets a new dialog, so a result left by the previous case cannot pass for this
        // one.
        CStorageModelWarningDlg dialog(nullptr);
        dialog.show();
        // The buttons are found by object name; if one is renamed in the dialog, findChild returns
        // null here.
        if (c.button)
            dialog.findChild<QPushButton*>(QLatin1String(c.button))->click();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), c.result) << (c.button ? c.button : "Escape");
    }
}

TEST_F(StorageWarningTest, GivingUpOrGoingOnSavesNothing)
{
    for (const int answer : {kStorageWarningGiveUp, kStorageWarningContinue}) {
        Script(answer, m_folder / "copy.jpg", true);
        // Run must empty the output even when nothing is saved, so it starts with text that would
        // show if left alone.
        std::u16string saved = u"stale";
        EXPECT_EQ(CStorageModelWarningDlg::Run(m_entry, nullptr, saved, m_data, m_options.get()), answer);
        EXPECT_TRUE(saved.empty());
    }
    EXPECT_EQ(m_saves, 0) << "no Save As dialog";
    std::u16string saved;
    // The runner of the last round still answers Continue, yet a null entry has to give 0.
    EXPECT_EQ(CStorageModelWarningDlg::Run(DirEntryRefCountPtr(), nullptr, saved, m_data, m_options.get()), 0);
}

TEST_F(StorageWarningTest, ACopyUnderAnotherNameTakesTheCatalogueInformationWhenKept)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        const fs::path copy = m_folder / (keep ? "kept.jpg" : "plain.jpg");
        Script(kStorageWarningSavedCopy, copy, keep);
        std::u16string saved;
        ASSERT_EQ(CStorageModelWarningDlg::Run(m_entry, nullptr, saved, m_data, m_options.get()),
                  kStorageWarningSavedCopy);
        EXPECT_EQ(saved, Wide(copy));
        EXPECT_EQ(m_offeredTarget, Wide(m_source)) << "the source's name is proposed";
        // Looked up after Run, so the rating and caption found are the ones Run gave to the copy.
        const DirEntryRefCountPtr written = Catalogued(copy);
        ASSERT_FALSE(written.IsNull());
        // Read back from the catalogue itself.
        std::u16string caption;
        written->GetAsset()->GetCaption(caption, kReadReloadCatalog);
        EXPECT_EQ(written->GetAsset()->GetRating(kReadReloadCatalog), keep ? 4 : 0);
        EXPECT_EQ(caption, keep ? u"Low tide" : u"");
        // The round that keeps the information comes first and expects 1, which is also the value
        // the option starts with. The second round has to move it to 0, and that shows the choice
        // is really stored.
        EXPECT_EQ(PreserveOption(), keep ? 1u : 0u) << "the dialog's choice is kept for next time";
    }
    // Checked after both rounds: neither taking the information along nor leaving it out may touch
    // the source's row.
    EXPECT_EQ(m_entry->GetAsset()->GetRating(kReadReloadCatalog), 4) << "the source keeps its own";
}

TEST_F(StorageWarningTest, SavingOverTheSourceWithoutItsInformationClearsIt)
{
    // The chosen path equals the source, so the runner copies no file and the only thing that can
    // change is the catalogue: the rating goes from 4 to 0.
    Script(kStorageWarningSavedCopy, m_source, false);
    std::u16string saved;
    ASSERT_EQ(CStorageModelWarningDlg::Run(m_entry, nullptr, saved, m_data, m_options.get()),
              kStorageWarningSavedCopy);
    EXPECT_EQ(m_entry->GetAsset()->GetRating(kReadReloadCatalog), 0);
}

TEST_F(StorageWarningTest, ACancelledSaveAsGivesUpAndKeepsTheOptions)
{
    Script(kStorageWarningSavedCopy, m_folder / "copy.jpg", false, false);
    std::u16string saved;
    // The warning itself answered that a copy is wanted; the cancelled Save As turns that into 0,
    // the same result as giving up.
    EXPECT_EQ(CStorageModelWarningDlg::Run(m_entry, nullptr, saved, m_data, m_options.get()), 0);
    // One call shows that the Save As step was reached, so the untouched option below is due to
    // the cancel.
    EXPECT_EQ(m_saves, 1);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(PreserveOption(), 1u);
    EXPECT_FALSE(fs::exists(m_folder / "copy.jpg"));
}

// The copy embeds the profile its pixels are in: with colour management on the input profile
// stands in for the missing embedded one; off, a picture without a profile gives a copy without one.
TEST_F(StorageWarningTest, TheCopyCarriesTheProfileTheResolverFinds)
{
    const fs::path icc = m_home.path() / "Wide.icc";
    // Any valid profile will do, since the test looks at presence, size and name and not at the
    // colours in it.
    cmsHPROFILE written = cmsCreate_sRGBProfile();
    ASSERT_TRUE(cmsSaveProfileToFile(written, icc.c_str()));
    cmsCloseProfile(written);
    for (const bool managed : {true, false}) {
        {
            // The inner block releases the guard before Run is handed the same options.
            auto colours = m_options->GetColorMgtOptions();
            auto guard = colours.GetGuard();
            guard.Lock()->SetEnabled(managed ? 1 : 0);
            // The input profile is set in both rounds, so the only difference between them is
            // whether colour management is on.
            guard.Lock()->SetInputProfile(CString(Wide(icc)));
        }
        bool embedded = false;
        std::u16string name;
        CStorageModelWarningDlg::SetWarningRunner([](CStorageModelWarningDlg&) { return kStorageWarningSavedCopy; });
        // Script does not look into the request, so this test installs its own runner. It captures
        // this round's locals by reference: it may run only within the round, and the next round
        // or TearDown replaces it.
        CStorageModelWarningDlg::SetSaveRunner([&](SaveAsRequest& request) {
            // The reference obtained here is given back by Release below, so the size has to be
            // read before that.
            MD_MetadataItem* item = FindMetadataItemByKind(request.metadataList, MetadataKind::ColourProfile);
            auto* file = item ? dynamic_cast<CFileMetadataItem*>(item) : nullptr;
            embedded = file != nullptr && file->GetSize() > 0;
            if (item)
                item->Release();
            name = request.colorProfileName;
            // The second round finds copy.jpg from the first, hence the overwrite option.
            fs::copy_file(m_source, m_folder / "copy.jpg", fs::copy_options::overwrite_existing);
            request.targetPath = Wide(m_folder / "copy.jpg");
            return true;
        });
        std::u16string saved;
        ASSERT_EQ(CStorageModelWarningDlg::Run(m_entry, nullptr, saved, m_data, m_options.get()),
                  kStorageWarningSavedCopy);
        EXPECT_EQ(embedded, managed) << managed;
        EXPECT_EQ(name.empty(), !managed) << "the profile is named beside the box";
    }
}

} // namespace
} // namespace storage_warning_test
