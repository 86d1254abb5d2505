// Writing pending catalogue information into files behind the progress dialog: the worker counts
// the files it handled, names each failure with its file, reason and folder, and the summary's
// figures follow from that.

#include "manage/EmbedCatalogInfo.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/Text.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "ui/taskpane/CZELProgress.h"

#include <QApplication>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

namespace embed_run_test {
namespace {

namespace fs = std::filesystem;

// Catalogue paths are UTF-16, while the path here is taken as UTF-8 bytes. The location check uses
// the same conversion, so both sides are formed alike.
std::u16string Wide(const fs::path& path) { return orquil::text::Utf8ToUtf16(path.string()); }

class EmbedRunTest : public ::testing::Test {
protected:
    // The decoder plug-ins are there before the data manager, and the catalogue creator is set
    // before InitRootsAndOnline, so the roots are initialised with both in place.
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        m_plugIns = std::make_unique<orquil::test::DecoderPlugIns>();
        m_data = std::make_unique<CDataManager>(Wide(m_home.path() / "Catalog"), u"ORQVTAG", 0);
        m_data->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_data->InitRootsAndOnline();
    }
    // Writes a small JPEG, fetches its entry from the catalogue and gives it a rating and the
    // pending mark, which is the work the run has to do. A null entry is reported as a failure and
    // returned without being dereferenced.
    DirEntryRefCountPtr Pending(const char* name, int stars)
    {
        const fs::path path = m_dir.path() / name;
        EXPECT_TRUE(orquil::test::WriteTestJpeg(path, 32, 24, 3));
        DirEntryRefCountPtr entry = m_data->GetDirEntryFromPath(Wide(path), {});
        EXPECT_FALSE(entry.IsNull());
        if (!entry.IsNull()) {
            entry->GetAsset()->SetRating(stars, kUpdateRecordOnly, false);
            entry->GetAsset()->SetEmbedPending(true);
        }
        return entry;
    }
    /// The real progress dialog over the list: it ends by itself once the worker is through.
    CBrowser::EmbedRun Run(const CDirRefTable& local, std::vector<CBrowser::EmbedError>& errors)
    {
        // Starts at zero with a maximum of one, so the wait with no timeout below succeeds only if
        // the semaphore was released during the run.
        HANDLE finished = CreateSemaphoreW(nullptr, 0, 1, nullptr);
        CBrowser::EmbedRun run;
        run.finished = finished;
        run.local = &local;
        run.fileCount = local.GetCount();
        run.writeSidecars = false;
        run.errors = &errors;
        orquil::embed::RunEmbedProgress(nullptr, run);
        EXPECT_EQ(WaitForSingleObject(finished, 0), WAIT_OBJECT_0) << "released once the worker has ended";
        CloseHandle(finished);
        // The returned copy still holds the closed handle and the pointers to the caller's list
        // and errors. The tests read just the processed count from it.
        return run;
    }

    // Members are destroyed in reverse order: the data manager first, then the plug-ins, then the
    // temporary folders. The catalogue is thus gone before the folder that holds it is removed.
    orquil::test::ScopedTempDir m_home;
    orquil::test::ScopedTempDir m_dir;
    std::unique_ptr<orquil::test::DecoderPlugIns> m_plugIns;
    std::unique_ptr<CDataManager> m_data;
};

TEST_F(EmbedRunTest, HandledFilesAndFailuresAreCountedAndNamed)
{
    CDirRefTable local;
    const DirEntryRefCountPtr good = Pending("beach.jpg", 4);
    const DirEntryRefCountPtr gone = Pending("gone.jpg", 2);
    local.Add(good);
    local.Add(gone);
    // Deleted only after its entry exists, so the worker gets a valid entry whose file is missing.
    // Removed earlier, the file could not have been put on the list by Pending.
    fs::remove(m_dir.path() / "gone.jpg");
    std::vector<CBrowser::EmbedError> errors;
    const CBrowser::EmbedRun run = Run(local, errors);

    EXPECT_EQ(run.processed, 2) << "written and failed files alike";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].status, orquil::embed::kEmbedFileMissing);
    EXPECT_EQ(errors[0].name, u"gone.jpg");
    EXPECT_EQ(errors[0].location, Wide(m_dir.path()));
    EXPECT_EQ(errors[0].reason, orquil::lang::LoadString(21827));
    // Starts as true so that a query which leaves the variable alone fails the check below.
    bool pending = true;
    good->GetAsset()->IsEmbedPending(pending, kReadRecordOnly);
    EXPECT_FALSE(pending);
    // Reading the file back with an outside program is optional and skipped where it is not
    // installed. The -s3 switch prints the bare value, and the first character is compared so that
    // the line end does not matter.
    if (orquil::test::HaveProgram("/usr/bin/exiftool")) {
        std::string rating = orquil::test::RunProgram(
            {"/usr/bin/exiftool", "-s3", "-XMP:Rating", (m_dir.path() / "beach.jpg").string()});
        EXPECT_EQ(rating.substr(0, 1), "4");
    }
}

TEST_F(EmbedRunTest, TheDialogShowsTheProgramsOrangeBarOverTheFileCount)
{
    CDirRefTable local;
    local.Add(Pending("one.jpg", 1));
    local.Add(Pending("two.jpg", 2));
    local.Add(Pending("three.jpg", 3));
    // The numbers start at -1, which differs from the expected 0 and 3, so a field that was not
    // filled in cannot pass.
    struct Seen {
        bool found = false;
        COLORREF colour = 0;
        int minimum = -1;
        int maximum = -1;
        int shown = -1;
    } seen;
    // Looked at from inside the dialog's own loop, before the worker's first report arrives.
    QTimer::singleShot(0, [&seen] {
        // The timer is queued before Run and fires once an event loop turns, which happens inside
        // the dialog. The search covers the children of each top-level window and stops at the
        // first bar of the program's own class.
        for (QWidget* window : QApplication::topLevelWidgets())
            for (QWidget* child : window->findChildren<QWidget*>())
                if (auto* bar = dynamic_cast<CZELProgress*>(child)) {
                    seen = {true, bar->GetBarColor(), bar->GetMin(), bar->GetMax(), bar->GetShownPos()};
                    return;
                }
    });
    std::vector<CBrowser::EmbedError> errors;
    Run(local, errors);
    ASSERT_TRUE(seen.found) << "the gliding progress bar of the program, not a plain one";
    EXPECT_EQ(seen.colour, RGB(250, 131, 58));
    EXPECT_EQ(seen.minimum, 0);
    // The range follows the list: three files give 0 to 3, one step for each file.
    EXPECT_EQ(seen.maximum, 3);
    EXPECT_EQ(seen.shown, 0);
}

} // namespace
} // namespace embed_run_test
