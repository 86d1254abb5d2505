// The background engine's dialog, offscreen, fed by a real engine: rows follow the engine's
// messages, also those that came before its widgets were built, messages for rows already gone
// change nothing, tasks on files an encoder rewrites cannot be cancelled, two selected rows are
// cancelled together, and closing only hides.
// With ORQUIL_DIALOG_SCREENSHOT set, the dialog with its rows is saved there as a PNG.

#include "BackgroundTaskTestSupport.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/ui/CBackgroundEngineDlg.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

void WidgetApp()
{
    if (QApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "test_filemodel_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
}

class BackgroundEngineDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WidgetApp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        ThreadLib::Initialize(31, 0);
        SetBackgroundEngineDialogFactory([this](CBackgroundEngine& engine) -> std::unique_ptr<IBackgroundEngineDialog> {
            auto dialog = std::make_unique<CBackgroundEngineDlg>(engine);
            m_made = dialog.get();
            return dialog;
        });
        m_folder = U16(m_temp.path());
        m_folderEntry = m_entries.Folder(m_folder);
        m_engine = std::make_unique<CBackgroundEngine>(&m_data);
        ASSERT_NE(m_made, nullptr);
        ASSERT_NE(m_engine->GetDialogWindow(), nullptr);
    }
    /// The dialog's widgets, built as on its first showing.
    void Build()
    {
        m_dialog = m_made->GetDialog();
        ASSERT_NE(m_dialog, nullptr);
        m_list = m_dialog->findChild<QTreeWidget*>();
        ASSERT_NE(m_list, nullptr);
        for (QPushButton* button : m_dialog->findChildren<QPushButton*>()) {
            const int id = button->property("controlId").toInt();
            if (id == IDC_BGE_CANCEL)
                m_cancel = button;
            else if (id == IDC_BGE_CANCEL_ALL)
                m_cancelAll = button;
        }
        ASSERT_TRUE(m_cancel && m_cancelAll);
    }
    void TearDown() override
    {
        for (const std::u16string& path : m_held)
            m_data.Release(path);
        m_engine.reset();
        SetBackgroundEngineDialogFactory({});
        orquil::lang::UnloadBundle();
    }
    DirEntryRefCountPtr Image(const std::u16string& name, bool hold)
    {
        std::ofstream(m_temp.path() / fs::path(orquil::text::Utf16ToUtf8(name))) << "x";
        DirEntryRefCountPtr entry = m_entries.Child(m_folderEntry, name);
        if (hold) {
            m_held.push_back(entry->GetPath(false));
            m_data.Hold(entry->GetPath(false));
        }
        return entry;
    }
    int Queue(const DirEntryRefCountPtr& entry)
    {
        m_engine->QueueRIPGeneration(entry, nullptr, SIZE{130, 97}, 320);
        return m_engine->FindTaskID(BGTASK_RIP_GENERATION, entry);
    }
    QTreeWidgetItem* Row(int id)
    {
        for (int row = 0; row < m_list->topLevelItemCount(); ++row)
            if (m_list->topLevelItem(row)->data(0, Qt::UserRole).toInt() == id)
                return m_list->topLevelItem(row);
        return nullptr;
    }

    ScopedTempDir m_temp;
    FakeDataManager m_entries;
    SteeredBackgroundData m_data{m_entries};
    std::u16string m_folder;
    DirEntryRefCountPtr m_folderEntry;
    std::unique_ptr<CBackgroundEngine> m_engine;
    CBackgroundEngineDlg* m_made = nullptr;
    QDialog* m_dialog = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_cancelAll = nullptr;
    std::vector<std::u16string> m_held;
};

TEST_F(BackgroundEngineDialogTest, RowsFollowTheEngineAndLateMessagesChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(m_list->headerItem()->text(0), QStringLiteral("Task"));
    EXPECT_FALSE(m_cancel->isEnabled());
    EXPECT_FALSE(m_cancelAll->isEnabled());
    // Camera files: their renders never rewrite them, so their tasks can be cancelled.
    const DirEntryRefCountPtr a = Image(u"a.cr2", true);
    const DirEntryRefCountPtr b = Image(u"b.cr2", false);
    const int idA = Queue(a);
    const int idB = Queue(b);
    ASSERT_TRUE(PumpUntil([&] { return Row(idA) && Row(idB); }));
    EXPECT_EQ(Row(idA)->text(0), QStringLiteral("Generating preview: a.cr2"));
    EXPECT_TRUE(PumpUntil([&] { return Row(idA)->text(1) == QStringLiteral("Running"); }));
    EXPECT_EQ(Row(idB)->text(1), QStringLiteral("Queued"));
    EXPECT_EQ(Row(idB)->text(2), QStringLiteral("0%"));
    EXPECT_TRUE(m_cancelAll->isEnabled());
    EXPECT_TRUE(PumpUntil([&] { return Row(idA)->text(2) != QStringLiteral("0%"); })) << "progress shows";

    m_data.Release(a->GetPath(false));
    EXPECT_TRUE(PumpUntil([&] { return m_list->topLevelItemCount() == 0; }));
    // Messages about rows already removed.
    PostMessageW(m_engine->GetDialogWindow(), WM_BGE_DLG_PROGRESS, idA, 50);
    PostMessageW(m_engine->GetDialogWindow(), WM_BGE_DLG_STATUS, idB, BGSTATUS_RUNNING);
    orquil::window::PostOwnedMessage(m_engine->GetDialogWindow(), WM_BGE_TASK_RENAMED, idA,
                                     std::make_unique<std::u16string>(u"late"));
    QCoreApplication::processEvents(); // delivers what was posted
    EXPECT_EQ(m_list->topLevelItemCount(), 0);
    EXPECT_FALSE(m_cancelAll->isEnabled());
}

TEST_F(BackgroundEngineDialogTest, TasksThatRewriteTheirFileCannotBeCancelled)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    auto record = std::make_unique<BackgroundTaskAddedRecord>();
    record->caption = u"Generating preview: keep.tif";
    record->nonCancellable = 1;
    orquil::window::PostOwnedMessage(m_engine->GetDialogWindow(), WM_BGE_TASK_ADDED, 9001, std::move(record));
    auto other = std::make_unique<BackgroundTaskAddedRecord>();
    other->caption = u"Generating preview: any.cr2";
    orquil::window::PostOwnedMessage(m_engine->GetDialogWindow(), WM_BGE_TASK_ADDED, 9002, std::move(other));
    ASSERT_TRUE(PumpUntil([&] { return Row(9001) && Row(9002); }));
    EXPECT_FALSE(m_cancelAll->isEnabled());
    Row(9002)->setSelected(true);
    EXPECT_TRUE(m_cancel->isEnabled());
    Row(9001)->setSelected(true);
    EXPECT_FALSE(m_cancel->isEnabled());
    PostMessageW(m_engine->GetDialogWindow(), WM_BGE_TASK_REMOVED, 9001, 0);
    ASSERT_TRUE(PumpUntil([&] { return Row(9001) == nullptr; }));
    EXPECT_TRUE(m_cancelAll->isEnabled());
    EXPECT_TRUE(m_cancel->isEnabled());
}

TEST_F(BackgroundEngineDialogTest, TwoSelectedRowsAreCancelledTogetherAndClosingOnlyHides)
{
    ASSERT_NO_FATAL_FAILURE(Build());
    const DirEntryRefCountPtr a = Image(u"a.cr2", true);
    const DirEntryRefCountPtr b = Image(u"b.cr2", true);
    const DirEntryRefCountPtr c = Image(u"c.cr2", true);
    const int idA = Queue(a);
    const int idB = Queue(b);
    const int idC = Queue(c);
    m_engine->ShowDialog();
    ASSERT_TRUE(PumpUntil([&] { return Row(idA) && Row(idB) && Row(idC); }));
    ASSERT_TRUE(m_data.WaitRendering(a->GetPath(false)));
    EXPECT_TRUE(PumpUntil([&] { return Row(idA)->text(1) == QStringLiteral("Running"); }));

    if (const char* shot = std::getenv("ORQUIL_DIALOG_SCREENSHOT"))
        m_dialog->grab().save(QString::fromUtf8(shot), "PNG");

    Row(idA)->setSelected(true);
    Row(idC)->setSelected(true);
    ASSERT_TRUE(m_cancel->isEnabled());
    m_cancel->click();
    EXPECT_TRUE(PumpUntil([&] { return Row(idA) == nullptr && Row(idC) == nullptr; }));
    ASSERT_NE(Row(idB), nullptr);

    for (QPushButton* button : m_dialog->findChildren<QPushButton*>())
        if (button->property("controlId").toInt() == IDCANCEL)
            button->click();
    EXPECT_FALSE(m_dialog->isVisible());
    m_engine->ShowDialog();
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_NE(Row(idB), nullptr) << "the rows kept following the engine while hidden";
}

// The widgets wait for the first showing; what the engine and others posted before then is in the
// rows it shows: added, renamed, advanced, removed, and which cannot be cancelled.
TEST_F(BackgroundEngineDialogTest, PostsBeforeTheFirstShowingAreInItsRows)
{
    const DirEntryRefCountPtr a = Image(u"a.cr2", true);
    const int idA = Queue(a);
    ASSERT_TRUE(m_data.WaitRendering(a->GetPath(false)));
    const HWND window = m_engine->GetDialogWindow();
    auto record = std::make_unique<BackgroundTaskAddedRecord>();
    record->caption = u"Generating preview: old.cr2";
    orquil::window::PostOwnedMessage(window, WM_BGE_TASK_ADDED, 9001, std::move(record));
    PostMessageW(window, WM_BGE_DLG_PROGRESS, 9001, 40);
    PostMessageW(window, WM_BGE_DLG_STATUS, 9001, BGSTATUS_RUNNING);
    orquil::window::PostOwnedMessage(window, WM_BGE_TASK_RENAMED, 9001,
                                     std::make_unique<std::u16string>(u"Generating preview: new.cr2"));
    auto gone = std::make_unique<BackgroundTaskAddedRecord>();
    gone->caption = u"Generating preview: gone.cr2";
    orquil::window::PostOwnedMessage(window, WM_BGE_TASK_ADDED, 9002, std::move(gone));
    PostMessageW(window, WM_BGE_TASK_REMOVED, 9002, 0);
    auto kept = std::make_unique<BackgroundTaskAddedRecord>();
    kept->caption = u"Generating preview: keep.tif";
    kept->nonCancellable = 1;
    orquil::window::PostOwnedMessage(window, WM_BGE_TASK_ADDED, 9003, std::move(kept));
    QCoreApplication::processEvents(); // delivers what was posted
    EXPECT_FALSE(m_made->IsBuilt()) << "messages alone build no widgets";

    m_engine->ShowDialog();
    ASSERT_TRUE(m_made->IsBuilt());
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_TRUE(m_dialog->isVisible());
    ASSERT_NE(Row(9001), nullptr);
    EXPECT_EQ(Row(9001)->text(0), QStringLiteral("Generating preview: new.cr2"));
    EXPECT_EQ(Row(9001)->text(1), QStringLiteral("Running"));
    EXPECT_EQ(Row(9001)->text(2), QStringLiteral("40%"));
    EXPECT_EQ(Row(9002), nullptr);
    ASSERT_NE(Row(9003), nullptr);
    ASSERT_NE(Row(idA), nullptr);
    EXPECT_EQ(Row(idA)->text(0), QStringLiteral("Generating preview: a.cr2"));
    EXPECT_TRUE(PumpUntil([&] { return Row(idA)->text(1) == QStringLiteral("Running"); }));
    EXPECT_FALSE(m_cancelAll->isEnabled()) << "a task that cannot be cancelled is among the rows";
    // Later messages reach the built rows.
    PostMessageW(window, WM_BGE_TASK_REMOVED, 9003, 0);
    EXPECT_TRUE(PumpUntil([&] { return Row(9003) == nullptr; }));
    EXPECT_TRUE(m_cancelAll->isEnabled());
}

} // namespace
} // namespace orquil::test
