/*
 * Exercises the import dialog over real files in a scratch folder, through its own widgets and
 * without a user. The fixture writes pictures of chosen ages, wraps them in a session and fills a
 * context with the engine, a recording host, rename templates and callbacks; scripted prompts
 * stand in for message boxes. What one dialog stores in the registry key is what the next one
 * opens with, so several tests build dialogs in sequence, and SetUp clears the key first. An
 * import outlives its dialog, so tests that start one generally pump events until its status
 * window reports the end.
 */
#include "ImportTestSupport.h"

#include "core/RegistrySettings.h"
#include "core/ThreadLib.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "import/CImportFileList.h"
#include "import/ImportPresets.h"
#include "import/dialog/CImportDialog.h"
#include "import/dialog/COfflinePropertyPane.h"
#include "import/dialog/CImportSmallDlg.h"
#include "import/dialog/COfflineThumbSizeCtrl.h"
#include "import/dialog/CRenameTemplatesEditorDlg.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "tests/support/PumpUntil.h"
#include "ui/dialogs/HelpPages.h"
#include "tests/support/TestApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDate>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QLabel>
#include "ui/ColorSchemes.h"
#include "tests/support/WindowShot.h"
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>

namespace fs = std::filesystem;
using orquil::importdialog::CImportDialog;
using orquil::importdialog::CImportSmallDlg;
using orquil::importdialog::ImportDialogContext;
using orquil::test::ScratchFolder;
using orquil::test::U16Path;

namespace {

// SetUp deletes this key by its last part and some tests spell the path out, so a new name has to
// be changed in those places too.
constexpr char16_t kKey[] = u"Software\\ImportDialogTest";

// An ASSERT that fails in here leaves only this helper; the calling test is marked as failed but
// runs on.
void WriteJpeg(const fs::path& path, int daysAgo, QColor color = Qt::darkCyan)
{
    fs::create_directories(path.parent_path());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "JPEG"));
    // Set after saving, because writing the file stamps it with the present. The date groups
    // follow this time: daysAgo 5 puts a file in the group of five days ago.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * daysAgo));
}

// Members are built in the order they are declared, so source can use scratch, and promptScope is
// gone before the prompts it points to.
class ImportDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::LoadImportStrings();
        orquil::test::EnsureApplication();
        ThreadLib::Initialize(31, 0);
        // Presets, folder histories and the window place live below this key; what an earlier test
        // left would change how the dialog opens.
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, u"Software");
        settings.DeleteSubKey(u"ImportDialogTest");
        context.keyPath = kKey;
        context.engine = engine.get();
        context.host = &host;
        // The run of # becomes a counter of the same width, so the first file is named Trip_001.
        context.renameTemplates[u"Trip"] = TRenameTemplate{1, u"Trip", u"Trip_###", 1};
        // Stands in for the file browser: the folders to be shown are kept for the test to
        // compare.
        context.browseFolders = [this](const std::vector<std::u16string>& folders) { browsed = folders; };
    }

    /// Files over three days: two 2 days old, three 5 days old, one 9 days old.
    ImportSessionPtr MakeSession(std::uint32_t kind = kImportSourceFolder)
    {
        WriteJpeg(source / "a1.jpg", 2);
        WriteJpeg(source / "a2.jpg", 2);
        WriteJpeg(source / "b1.jpg", 5);
        WriteJpeg(source / "b2.jpg", 5);
        WriteJpeg(source / "b3.jpg", 5);
        WriteJpeg(source / "c1.jpg", 9);
        auto session = std::make_shared<CImportSession>(U16Path(source), kind);
        session->sourceRoot = U16Path(source);
        // The list is made once the files are on disk. A test that adds files later gives the
        // session a new list rather than expecting this one to notice.
        session->SetFileList(std::make_unique<CImportFileList>(session.get()));
        return session;
    }

    // The cast is unchecked and holds only for sessions whose list is a CImportFileList, as
    // MakeSession installs.
    static CImportFileList* List(const ImportSessionPtr& session)
    {
        return static_cast<CImportFileList*>(session->GetFileList());
    }

    ScratchFolder scratch{"import-dialog"};
    fs::path source = scratch.Path() / "card";
    std::unique_ptr<CBackgroundEngine> engine = std::make_unique<CBackgroundEngine>();
    orquil::test::RecordingHost host;
    ImportDialogContext context;
    std::vector<std::u16string> browsed;
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService promptScope{&prompts};
};

TEST_F(ImportDialogTest, OpensWithDateGroupsNewestFirstAndEveryFileChecked)
{
    ImportSessionPtr session = MakeSession();
    CImportDialog dialog(session, context);
    QTreeWidget* groups = dialog.GroupList();
    ASSERT_EQ(groups->topLevelItemCount(), 4); // all files, then three days
    // The second column holds the number of files in brackets: 6 in all, then 2, 3 and 1 from the
    // newest day to the oldest.
    EXPECT_EQ(groups->topLevelItem(0)->text(1), QStringLiteral("(6)"));
    EXPECT_EQ(groups->topLevelItem(1)->text(1), QStringLiteral("(2)"));
    EXPECT_EQ(groups->topLevelItem(2)->text(1), QStringLiteral("(3)"));
    EXPECT_EQ(groups->topLevelItem(3)->text(1), QStringLiteral("(1)"));
    for (int item = 0; item < 4; ++item)
        EXPECT_EQ(groups->topLevelItem(item)->checkState(0), Qt::Checked) << item;
    EXPECT_EQ(List(session)->GetCheckedCount(), 6);
    EXPECT_EQ(dialog.FileList()->count(), 6);
    EXPECT_TRUE(dialog.ImportButton()->isEnabled());
    EXPECT_TRUE(dialog.CountText()->text().startsWith(QStringLiteral("6 of 6")));

    // By file type: one group of JPG files.
    dialog.GroupingCombo()->setCurrentIndex(1);
    ASSERT_EQ(groups->topLevelItemCount(), 2);
    EXPECT_EQ(groups->topLevelItem(1)->text(0), QStringLiteral(".JPG"));
}

// Runs the same folder through two date settings, a fixed picture and the system's short format,
// and then regroups each dialog by type.
TEST_F(ImportDialogTest, GroupsNameTheirDatesAsTheBrowserAndTheirTypesByExtension)
{
    const QDate twoDaysAgo = QDate::currentDate().addDays(-2);
    WriteJpeg(source / "a1.jpg", 2);
    WriteJpeg(source / "a2.JPG", 2);
    WriteJpeg(source / "b1.Jpg", 2);
    // A name without an extension gets no type group of its own: the count below leaves room only
    // for all files, .JPG and .MOV.
    orquil::test::WriteBytes(source / "README", 3);
    orquil::test::WriteBytes(source / "clip.mov", 3);
    struct Case {
        std::u16string picture;
        QString label;
    };
    for (const Case& c : {Case{u"yyyy/MM/dd", twoDaysAgo.toString(QStringLiteral("yyyy/MM/dd"))},
                          Case{u"", QLocale().toString(twoDaysAgo, QLocale::ShortFormat)}}) {
        // The first value switches the custom picture on. With an empty picture it is false, and
        // the label falls back to the locale's short date.
        context.dateFormats = {!c.picture.empty(), c.picture, u"HH:mm:ss"};
        auto session = std::make_shared<CImportSession>(U16Path(source), kImportSourceFolder);
        session->SetFileList(std::make_unique<CImportFileList>(session.get()));
        CImportDialog dialog(session, context);
        QTreeWidget* groups = dialog.GroupList();
        ASSERT_GE(groups->topLevelItemCount(), 2);
        EXPECT_EQ(groups->topLevelItem(1)->text(0), c.label) << QString::fromStdU16String(c.picture).toStdString();
        // Types: letter case does not split a group; the groups follow their extensions' order.
        dialog.GroupingCombo()->setCurrentIndex(1);
        ASSERT_EQ(groups->topLevelItemCount(), 3);
        EXPECT_EQ(groups->topLevelItem(1)->text(0), QStringLiteral(".JPG"));
        // a1.jpg, a2.JPG and b1.Jpg count together under one label in capitals.
        EXPECT_EQ(groups->topLevelItem(1)->text(1), QStringLiteral("(3)"));
        EXPECT_EQ(groups->topLevelItem(2)->text(0), QStringLiteral(".MOV"));
    }

    // A source without files: all files stand checked, with nothing to import.
    fs::create_directories(scratch.Path() / "empty");
    auto empty = std::make_shared<CImportSession>(U16Path(scratch.Path() / "empty"), kImportSourceFolder);
    empty->SetFileList(std::make_unique<CImportFileList>(empty.get()));
    CImportDialog dialog(empty, context);
    ASSERT_EQ(dialog.GroupList()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.GroupList()->topLevelItem(0)->text(1), QStringLiteral("(0)"));
    // With no files there is nothing unchecked, so the row shows as checked; the import button has
    // to look at the count instead and stays off.
    EXPECT_EQ(dialog.GroupList()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_FALSE(dialog.ImportButton()->isEnabled());
}

// Supplies a thumbnail callback that records who calls it and with what box, so the test can tell
// that the dialog uses it for both files and not on its own thread.
TEST_F(ImportDialogTest, ThumbnailsComeFromTheProgramsDecodersOffTheInterfaceThread)
{
    // A camera RAW file no Qt image reader opens, beside a picture.
    orquil::test::WriteBytes(source / "DSC_0001.NEF", 64);
    WriteJpeg(source / "DSC_0002.jpg", 1);
    // The callback runs on other threads while the test waits, so what it records is guarded.
    // These locals stand before the dialog and are destroyed after it.
    std::mutex lock;
    std::vector<std::pair<std::u16string, QSize>> asked;
    bool onInterfaceThread = false;
    const QThread* interfaceThread = QThread::currentThread();
    context.thumbnail = [&](const std::u16string& path, QSize box) {
        std::lock_guard guard(lock);
        asked.emplace_back(path, box);
        // Once true the flag stays true, so a single call on the interface thread is enough to
        // fail the test.
        onInterfaceThread = onInterfaceThread || QThread::currentThread() == interfaceThread;
        QImage image(box, QImage::Format_RGB32);
        // The colour depends on the file, so the icon checked at the end shows which file's
        // picture reached the row.
        image.fill(path.ends_with(u"NEF") ? Qt::red : Qt::blue);
        return image;
    };
    auto session = std::make_shared<CImportSession>(U16Path(source), kImportSourceFolder);
    session->SetFileList(std::make_unique<CImportFileList>(session.get()));
    CImportDialog dialog(session, context);
    QListWidget* files = dialog.FileList();
    ASSERT_EQ(files->count(), 2);
    // Icons are set as results come back to the interface thread, which needs the event loop to
    // run.
    ASSERT_TRUE(orquil::test::PumpUntil([&] {
        return !files->item(0)->icon().isNull() && !files->item(1)->icon().isNull();
    }));
    EXPECT_FALSE(onInterfaceThread);
    std::lock_guard guard(lock);
    ASSERT_EQ(asked.size(), 2u); // each file once
    for (const auto& [path, box] : asked)
        EXPECT_EQ(box, QSize(81, 60)) << QString::fromStdU16String(path).toStdString();
    // The first row is the NEF file. The pixel is taken from the middle, clear of any border
    // around the picture.
    const QImage raw = files->item(0)->icon().pixmap(QSize(81, 60)).toImage();
    EXPECT_EQ(raw.pixelColor(raw.width() / 2, raw.height() / 2), QColor(Qt::red));
}

// Moves the slider value within and beyond its limits, and checks that list, control and thumbnail
// requests agree on the box.
TEST_F(ImportDialogTest, TheSizeControlMovesOnlyTheDialogsThumbnailsAndStoresNothing)
{
    WriteJpeg(source / "a1.jpg", 1);
    std::mutex lock;
    std::vector<QSize> boxes;
    context.thumbnail = [&](const std::u16string&, QSize box) {
        std::lock_guard guard(lock);
        boxes.push_back(box);
        QImage image(box, QImage::Format_RGB32);
        image.fill(Qt::green);
        return image;
    };
    auto session = std::make_shared<CImportSession>(U16Path(source), kImportSourceFolder);
    session->SetFileList(std::make_unique<CImportFileList>(session.get()));
    CImportDialog dialog(session, context);
    auto* control = dialog.ThumbSizeControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->objectName(), QStringLiteral("ImportThumbSizeCtrl"));
    // The height is three quarters of the width, rounded down: 81 gives 60.75 and so 60.
    EXPECT_EQ(control->GetSizeText(), u"81x60");
    EXPECT_EQ(control->GetMinSize(), 75);
    EXPECT_EQ(control->GetMaxSize(), 320);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return !dialog.FileList()->item(0)->icon().isNull(); }));

    struct Case {
        int slider;
        QSize box;
    };
    // 160 is used as it is and gives 160x120. 10 is raised to the minimum of 75, whose height of
    // 56.25 becomes 56, and 999 is lowered to the maximum of 320, giving 320x240.
    for (const Case& c : {Case{160, {160, 120}}, Case{10, {75, 56}}, Case{999, {320, 240}}}) {
        control->ApplySize(c.slider); // as the slider moves
        // The list's icon size alone would not show that the picture was made anew, so the last
        // box asked for must match too. The lock is taken inside the condition, so the callback
        // can run between two tries.
        ASSERT_TRUE(orquil::test::PumpUntil([&] {
            std::lock_guard guard(lock);
            return dialog.FileList()->iconSize() == c.box && !boxes.empty() && boxes.back() == c.box &&
                   !dialog.FileList()->item(0)->icon().isNull();
        })) << c.slider;
        EXPECT_EQ(control->GetThumbnailSize().cx, c.box.width());
        EXPECT_EQ(control->GetThumbnailSize().cy, c.box.height());
    }
    // The next dialog starts small again: the width was never kept.
    CImportDialog next(session, context);
    EXPECT_EQ(next.ThumbSizeControl()->GetSizeText(), u"81x60");
    EXPECT_EQ(next.FileList()->iconSize(), QSize(81, 60));
}

// Follows checks in both directions, from a group to its files and from a file back to its group
// and to the row for all files.
TEST_F(ImportDialogTest, AGroupClickSetsItsFilesAndTheCountAndImportFollow)
{
    ImportSessionPtr session = MakeSession();
    CImportDialog dialog(session, context);
    QTreeWidget* groups = dialog.GroupList();
    // Changing the state from code sends the same itemChanged signal as a click, so the dialog's
    // own handling runs.
    groups->topLevelItem(0)->setCheckState(0, Qt::Unchecked); // as a click
    EXPECT_EQ(List(session)->GetCheckedCount(), 0);
    EXPECT_FALSE(dialog.ImportButton()->isEnabled());
    EXPECT_FALSE(dialog.StartImport()); // nothing checked: no message, no import
    EXPECT_TRUE(prompts.Questions().empty());

    groups->topLevelItem(2)->setCheckState(0, Qt::Checked); // the 3 files of 5 days ago
    EXPECT_EQ(List(session)->GetCheckedCount(), 3);
    EXPECT_TRUE(dialog.CountText()->text().startsWith(QStringLiteral("3 of 6")));
    EXPECT_TRUE(dialog.ImportButton()->isEnabled());
    // 3 of 6 files are checked, so the row for all files can be neither checked nor unchecked.
    EXPECT_EQ(groups->topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(groups->topLevelItem(1)->checkState(0), Qt::Unchecked);

    // One file unchecked in the list: its group turns partial.
    for (int index = 0; index < dialog.FileList()->count(); ++index) {
        QListWidgetItem* item = dialog.FileList()->item(index);
        if (item->text() == QStringLiteral("b2.jpg"))
            item->setCheckState(Qt::Unchecked);
    }
    EXPECT_EQ(List(session)->GetCheckedCount(), 2);
    EXPECT_EQ(groups->topLevelItem(2)->checkState(0), Qt::PartiallyChecked);
    // A click on the partial group checks it whole.
    groups->topLevelItem(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(List(session)->GetCheckedCount(), 3);
}

// Empties the view that shows checked files only, one file at a time, down to the point where it
// would have nothing left to show.
TEST_F(ImportDialogTest, TheLastUncheckInTheCheckedOnlyViewReturnsToAllFiles)
{
    ImportSessionPtr session = MakeSession();
    CImportDialog dialog(session, context);
    dialog.GroupList()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    dialog.GroupList()->topLevelItem(1)->setCheckState(0, Qt::Checked); // a1, a2
    dialog.CheckedOnlyButton()->setChecked(true);
    ASSERT_EQ(dialog.FileList()->count(), 2);
    // The groups shrink with the view: the row for all files and the one day that still has
    // checked files.
    ASSERT_EQ(dialog.GroupList()->topLevelItemCount(), 2);
    // Unchecking takes the row out of this view, so the item must not be used afterwards. The next
    // call to item(0) gives the other file.
    dialog.FileList()->item(0)->setCheckState(Qt::Unchecked);
    ASSERT_EQ(dialog.FileList()->count(), 1);
    dialog.FileList()->item(0)->setCheckState(Qt::Unchecked);
    // An empty view would leave no row to check again, so the list, the button and the groups all
    // go back to the full set.
    EXPECT_FALSE(List(session)->IsCheckedOnlyView());
    EXPECT_EQ(dialog.FileList()->count(), 6);
    EXPECT_TRUE(dialog.AllFilesButton()->isChecked());
    EXPECT_EQ(dialog.GroupList()->topLevelItemCount(), 4);
}

// Checks the subfolder text as it is taken, as it is typed and as it is remembered by later
// dialogs. Mode 0 takes a name and mode 1 a date picture.
TEST_F(ImportDialogTest, SubfolderTextsAreCheckedAndTidied)
{
    ImportSessionPtr session = MakeSession();
    CImportDialog dialog(session, context);
    dialog.SubfolderCheck()->setChecked(true);
    struct Case {
        std::uint32_t mode;
        const char16_t* typed;
        bool valid;
        const char16_t* taken;
    };
    const Case cases[] = {
        {1, u"YYYY-MM-DD", true, u"yyyy-MM-dd"},
        {1, u"yyyy-mm-dd", true, u"yyyy-MM-dd"},
        {0, u"Holiday", true, u"Holiday"},
        {0, u" Trip \\ day one ", true, u"Trip/day one"},
        {0, u"a:b", false, u""},
        {0, u"..", false, u""},
        {0, u"", false, u""},
        {1, u"", false, u""},
    };
    for (const Case& test : cases) {
        QComboBox* modes = dialog.SubfolderModeCombo();
        // Modes are found by their data and not by their row, since the list of modes differs
        // between sources.
        modes->setCurrentIndex(modes->findData(static_cast<uint>(test.mode)));
        dialog.SubfolderTextCombo()->setEditText(QString::fromStdU16String(test.typed));
        // The number of prompts so far is kept, because a refused text must add exactly one
        // message and an accepted one none.
        const std::size_t asked = prompts.Questions().size();
        std::u16string taken;
        EXPECT_EQ(dialog.TakeSubfolderText(taken), test.valid) << QString::fromStdU16String(test.typed).toStdString();
        if (test.valid) {
            EXPECT_EQ(taken, test.taken);
            EXPECT_EQ(prompts.Questions().size(), asked);
        } else {
            EXPECT_EQ(prompts.Questions().size(), asked + 1);
        }
    }
    // A colon typed into a name goes at once.
    QComboBox* nameModes = dialog.SubfolderModeCombo();
    nameModes->setCurrentIndex(nameModes->findData(0u));
    dialog.SubfolderTextCombo()->lineEdit()->clear();
    // Real key presses are sent here. In the cases above a:b was set from code, kept its colon and
    // was refused when taken.
    QTest::keyClicks(dialog.SubfolderTextCombo()->lineEdit(), QStringLiteral("Trip:1"));
    EXPECT_EQ(dialog.SubfolderTextCombo()->currentText(), QStringLiteral("Trip1"));

    // A date picture shows today's folder name as it is typed.
    QComboBox* dateModes = dialog.SubfolderModeCombo();
    // The preview belongs to the date mode: it formats today's date with the tidied picture and is
    // emptied on the change back to a name.
    dateModes->setCurrentIndex(dateModes->findData(1u));
    dialog.SubfolderTextCombo()->setEditText(QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(dialog.DatePreview()->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    dateModes->setCurrentIndex(dateModes->findData(0u));
    EXPECT_TRUE(dialog.DatePreview()->text().isEmpty());

    // The taken text heads the mode's history for the next dialog.
    CImportDialog next(session, context);
    next.SubfolderCheck()->setChecked(true);
    QComboBox* modes = next.SubfolderModeCombo();
    modes->setCurrentIndex(modes->findData(0u));
    EXPECT_EQ(next.SubfolderTextCombo()->itemText(0), QStringLiteral("Trip/day one"));
    // A text chosen from the history heads it at once, and the presets bar shows the change.
    ASSERT_GE(next.SubfolderTextCombo()->count(), 2);
    const QString older = next.SubfolderTextCombo()->itemText(1);
    next.SubfolderTextCombo()->setCurrentIndex(1);
    // In Qt setCurrentIndex does not send activated, which stands for a choice by the user, so the
    // test sends it itself.
    Q_EMIT next.SubfolderTextCombo()->activated(1);
    EXPECT_EQ(next.SubfolderTextCombo()->itemText(0), older);
    EXPECT_EQ(next.SubfolderTextCombo()->currentText(), older);
    EXPECT_EQ(next.PresetCombo()->findText(QStringLiteral("(Changed)")), 0);
    // This dialog closes without an import, yet the new order is there for the third dialog:
    // choosing from the history stores it at once.
    next.reject();
    CImportDialog third(session, context);
    third.SubfolderCheck()->setChecked(true);
    third.SubfolderModeCombo()->setCurrentIndex(third.SubfolderModeCombo()->findData(0u));
    EXPECT_EQ(third.SubfolderTextCombo()->itemText(0), older);
}

// Compares two source kinds over the same folder. What is offered depends on the kind given to the
// session, not on the files.
TEST_F(ImportDialogTest, ADiscSourceCannotDeleteItsFilesAndCamerasHaveNoSourceFolders)
{
    // The context asks for deletion, so a cleared box for the disc shows that the source kind
    // overrules the request; for the camera the request stands.
    context.deleteSources = true;
    ImportSessionPtr disc = MakeSession(kImportSourceOptical);
    CImportDialog dialog(disc, context);
    EXPECT_FALSE(dialog.DeleteCheck()->isEnabled());
    EXPECT_FALSE(dialog.DeleteCheck()->isChecked());
    EXPECT_GE(dialog.SubfolderModeCombo()->findData(5u), 0);

    // Only the kind makes this a camera, as the list is the ordinary folder list.
    auto camera = std::make_shared<CImportSession>(U16Path(source), kImportSourceDevice);
    camera->SetFileList(std::make_unique<CImportFileList>(camera.get()));
    CImportDialog cameraDialog(camera, context);
    EXPECT_TRUE(cameraDialog.DeleteCheck()->isChecked());
    // findData gives -1 here because a camera does not offer the mode that follows the source's
    // folders.
    EXPECT_LT(cameraDialog.SubfolderModeCombo()->findData(5u), 0);
}

// Takes a preset through saving, reading back, applying and deleting, with a separate
// CImportSettings reading the registry to show what was really stored.
TEST_F(ImportDialogTest, PresetsKeepTheChoicesAndTheLastUsedOnesOpenTheNextDialog)
{
    ImportSessionPtr session = MakeSession();
    // A preset whose destination is gone is not offered: the folder exists.
    fs::create_directories(scratch.Path() / "pictures");
    const std::u16string destination = scratch.U16("pictures");
    {
        CImportDialog dialog(session, context);
        dialog.DestinationCombo()->setEditText(QString::fromStdU16String(destination));
        dialog.RenameCheck()->setChecked(true);
        dialog.SubfolderCheck()->setChecked(true);
        // Saving writes to the registry straight away; the record is read back below while the
        // dialog is still open.
        dialog.SavePreset(u"Cards");
        EXPECT_GE(dialog.PresetCombo()->findText(QStringLiteral("Cards")), 0);
        // Changed after saving, so that ApplyPreset has something to put back.
        dialog.RenameCheck()->setChecked(false);
        CImportSettings stored;
        stored.Init(HKEY_CURRENT_USER, kKey);
        stored.Load();
        // GetByName gives a base pointer, or null for an unknown name; the cast keeps null as
        // null, so one check covers a missing record and one of the wrong type.
        const auto* record = dynamic_cast<const ImportSettings*>(stored.GetByName(u"Cards"));
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->renameFlag);
        EXPECT_TRUE(record->subfolderFlag);
        // The test never picked a template: Trip is the only one in the context, and the dialog
        // had it selected.
        EXPECT_EQ(record->templateName, u"Trip");
        // The record belongs to stored, which has to stay alive during this call.
        dialog.ApplyPreset(*record);
        EXPECT_TRUE(dialog.RenameCheck()->isChecked());
        dialog.DeletePreset(u"Cards");
        EXPECT_LT(dialog.PresetCombo()->findText(QStringLiteral("Cards")), 0);
    }
    // A fresh object is loaded, since the earlier one still holds the record it read before the
    // deletion.
    CImportSettings stored;
    stored.Init(HKEY_CURRENT_USER, kKey);
    stored.Load();
    EXPECT_EQ(stored.GetByName(u"Cards"), nullptr);
}

// Imports one group under a rename template and follows it past the end of its dialog: file
// watching, copies, counter, remembered folder and the button that shows the result.
TEST_F(ImportDialogTest, ImportCopiesTheCheckedFilesInTheBackgroundAndShowsThem)
{
    ImportSessionPtr session = MakeSession();
    // Neither of the two levels exists yet, so the import has to create both.
    const fs::path destination = scratch.Path() / "pictures" / "new";
    bool suspended = false;
    bool resumed = false;
    // Watching is suspended while the import runs and resumed when it ends, so the second flag is
    // checked only after the window reports the end.
    context.suspendWatching = [&] { suspended = true; };
    context.resumeWatching = [&] { resumed = true; };
    CImportSmallDlg* window = nullptr;
    {
        CImportDialog dialog(session, context);
        dialog.GroupList()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        dialog.GroupList()->topLevelItem(2)->setCheckState(0, Qt::Checked); // b1-b3
        dialog.DestinationCombo()->setEditText(QString::fromStdU16String(U16Path(destination)));
        dialog.RenameCheck()->setChecked(true);
        dialog.RenameCombo()->setCurrentIndex(dialog.RenameCombo()->findData(QStringLiteral("Trip")));
        ASSERT_TRUE(dialog.StartImport());
        window = dialog.GetStatusWindow();
        ASSERT_NE(window, nullptr);
        // The choices are locked once an import has started; compare the failed starts in
        // AFolderThatCannotBeMadeKeepsTheDialogOpen, where the list stays usable.
        EXPECT_FALSE(dialog.FileList()->isEnabled());
        EXPECT_GE(dialog.GetTaskID(), 0);
    }
    // The dialog is gone; the import and its window go on.
    QPointer<CImportSmallDlg> guard(window);
    EXPECT_TRUE(suspended);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return guard && guard->IsFinished(); }));
    EXPECT_TRUE(resumed);
    // The counter runs over the checked files only, so b1 to b3 become 001 to 003 although a1 and
    // a2 come before them in the list.
    EXPECT_EQ(orquil::test::FilesBelow(destination),
              (std::set<std::string>{"Trip_001.jpg", "Trip_002.jpg", "Trip_003.jpg"}));
    EXPECT_EQ(window->GetStartedCount(), 3);
    EXPECT_TRUE(fs::exists(source / "b1.jpg")); // not asked to delete
    // The remembered destination heads the list next time.
    {
        CImportDialog next(session, context);
        EXPECT_EQ(next.DestinationCombo()->itemText(0).toStdU16String(), U16Path(destination));
    }
    // The button hands the destination to browseFolders and also closes the window, which is why
    // the last wait expects the pointer to turn null.
    window->FirstButton()->click(); // show the files
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed.front(), U16Path(destination));
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return guard.isNull(); }));
}

// Makes each of the two target folders impossible in turn, and checks that the message names the
// right one and that no import begins.
TEST_F(ImportDialogTest, AFolderThatCannotBeMadeKeepsTheDialogOpen)
{
    ImportSessionPtr session = MakeSession();
    // An ordinary file stands where a parent folder would be needed, so a folder below it cannot
    // be created.
    const fs::path blocker = scratch.Path() / "file";
    orquil::test::WriteBytes(blocker, 10);
    CImportDialog dialog(session, context);
    dialog.DestinationCombo()->setEditText(QString::fromStdU16String(U16Path(blocker / "below")));
    EXPECT_FALSE(dialog.StartImport());
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].text.find(u"destination"), std::u16string::npos);
    EXPECT_EQ(dialog.GetStatusWindow(), nullptr);

    // The destination is now one that can be made, so that the start gets as far as the backup
    // folder.
    dialog.DestinationCombo()->setEditText(QString::fromStdU16String(scratch.U16("out")));
    dialog.BackupCheck()->setChecked(true);
    dialog.BackupCombo()->setEditText(QString::fromStdU16String(U16Path(blocker / "backup")));
    EXPECT_FALSE(dialog.StartImport());
    ASSERT_EQ(prompts.Questions().size(), 2u);
    EXPECT_NE(prompts.Questions()[1].text.find(u"backup"), std::u16string::npos);
    // A refused start must leave the choices open, so that the user can correct the folder and try
    // again.
    EXPECT_TRUE(dialog.FileList()->isEnabled());
}

} // namespace

namespace {

// Follows a metadata template from the registry into the dialog's record and the checked files,
// then goes through the ways the templates dialog can end: on another template, on none, after a
// rename and after a deletion.
TEST_F(ImportDialogTest, AMetadataTemplateReachesOnlyTheCheckedFilesAndAnAsteriskLeavesAField)
{
    {
        // A template is a subkey under the dialog's key, named after the template, with one value
        // per field. They are written before the dialog opens, which lists them as it is built.
        CRegistrySettings templ;
        templ.Open(HKEY_CURRENT_USER, u"Software\\ImportDialogTest\\BatchSetMetadata\\Templates\\Holiday");
        templ.WriteString(u"BatchSetMetadataCaption", u"Beach day");
        templ.WriteString(u"BatchSetMetadataIptcCity", u"*");
        templ.WriteString(u"BatchSetMetadataIptcKeywords", u"");
        templ.WriteString(u"BatchSetMetadataKeywords", u"sea; sand");
        CRegistrySettings other;
        other.Open(HKEY_CURRENT_USER, u"Software\\ImportDialogTest\\BatchSetMetadata\\Templates\\Work");
        other.WriteString(u"BatchSetMetadataCaption", u"Office");
    }
    ImportSessionPtr session = MakeSession();
    // Four more files of 20 to 23 days ago join the six. They are older than the rest, so their
    // groups come last and row 2 is still the one of b1 to b3.
    for (int day = 0; day < 4; ++day)
        WriteJpeg(source / ("d" + std::to_string(day) + ".jpg"), 20 + day);
    // The list made in MakeSession does not hold the new files, so the session gets a new one.
    session->SetFileList(std::make_unique<CImportFileList>(session.get()));
    ASSERT_EQ(session->GetFileList()->GetItemCount(), 10);
    CImportDialog dialog(session, context);
    QComboBox* templates = dialog.MetadataCombo();
    ASSERT_EQ(templates->count(), 4); // none, the two templates, the templates dialog
    EXPECT_EQ(templates->currentIndex(), 0);
    const int holiday = templates->findText(QStringLiteral("Holiday"));
    ASSERT_GT(holiday, 0);
    templates->setCurrentIndex(holiday);
    Q_EMIT templates->activated(holiday);
    const auto& values = dialog.GetTemplateRecord().Values();
    // Caption and keywords remain out of the four stored fields.
    ASSERT_EQ(values.size(), 2u); // the empty and the "*" fields stay out
    // FindValue gives an index into Values, or -1 when the tag is absent, so its result must be
    // checked before it is used as an index.
    EXPECT_EQ(dialog.GetTemplateRecord().FindValue(496), -1);
    dialog.GroupList()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    dialog.GroupList()->topLevelItem(2)->setCheckState(0, Qt::Checked); // b1-b3
    dialog.ApplyTemplateToCheckedFiles();
    int withCaption = 0;
    CImportFileList* list = List(session);
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const CImportFileMetadata* record = list->GetItemMetadata(row);
        const int found = record->FindValue(19);
        // The comparison works both ways: a checked file without the caption fails, and so does an
        // unchecked file that has it.
        EXPECT_EQ(found >= 0, list->IsItemChecked(row)) << row;
        if (found >= 0) {
            EXPECT_EQ(record->Values()[found].text, u"Beach day");
            ++withCaption;
        }
    }
    EXPECT_EQ(withCaption, 3);
    // Back to none: no values.
    templates->setCurrentIndex(0);
    Q_EMIT templates->activated(0);
    EXPECT_TRUE(dialog.GetTemplateRecord().Values().empty());

    // The templates dialog ends on a template: it is chosen and applied.
    std::u16string endsOn = u"work";
    // The text is captured by reference, so clearing endsOn further down changes how this same
    // callback ends. It answers "work" while the template is called Work: letter case does not
    // count in the match.
    context.editMetadataTemplates = [&endsOn](QWidget*) { return endsOn; };
    CImportDialog second(session, context);
    second.MetadataCombo()->setCurrentIndex(second.MetadataCombo()->count() - 1);
    // The last entry is a command and not a template. Activating it runs the templates dialog, and
    // the box must then be moved back to a real entry.
    Q_EMIT second.MetadataCombo()->activated(second.MetadataCombo()->count() - 1);
    EXPECT_EQ(second.MetadataCombo()->currentText(), QStringLiteral("Work"));
    ASSERT_EQ(second.GetTemplateRecord().Values().size(), 1u);
    EXPECT_EQ(second.GetTemplateRecord().Values()[0].text, u"Office");

    // It ends on no template while the chosen one still stands: the choice and the values the
    // user changed since stay as they are.
    const std::int32_t tag = second.GetTemplateRecord().Values()[0].tag;
    // The pane and GetTemplateRecord share their values, so a field edited in the pane shows up in
    // the record. "Desk" differs from the stored "Office", which makes a reload from the registry
    // visible.
    second.PropertyPane()->GetTemplate()->SetValue(tag, u"Desk");
    endsOn.clear();
    second.MetadataCombo()->setCurrentIndex(second.MetadataCombo()->count() - 1);
    Q_EMIT second.MetadataCombo()->activated(second.MetadataCombo()->count() - 1);
    EXPECT_EQ(second.MetadataCombo()->currentText(), QStringLiteral("Work"));
    ASSERT_EQ(second.GetTemplateRecord().Values().size(), 1u);
    EXPECT_EQ(second.GetTemplateRecord().Values()[0].text, u"Desk");

    // The templates dialog renames the chosen template and ends on it: chosen under its new name.
    const std::u16string templatesKey = u"Software\\ImportDialogTest\\BatchSetMetadata\\Templates";
    // A rename is played as the deletion of one subkey and the writing of another with the same
    // caption, so the name chosen in the dialog no longer exists when the callback returns.
    auto renameWork = [&templatesKey](const char16_t* to) {
        CRegistrySettings templates;
        templates.Open(HKEY_CURRENT_USER, templatesKey.c_str());
        templates.DeleteSubKey(u"Work");
        CRegistrySettings renamed;
        renamed.Open(HKEY_CURRENT_USER, (templatesKey + u"\\" + to).c_str());
        renamed.WriteString(u"BatchSetMetadataCaption", u"Office");
    };
    // The change happens inside the callback, while the dialog still shows Work, so the dialog has
    // to read the templates again afterwards.
    context.editMetadataTemplates = [&renameWork](QWidget*) {
        renameWork(u"Studio");
        return std::u16string(u"Studio");
    };
    CImportDialog third(session, context);
    const int work = third.MetadataCombo()->findText(QStringLiteral("Work"));
    ASSERT_GT(work, 0);
    third.MetadataCombo()->setCurrentIndex(work);
    Q_EMIT third.MetadataCombo()->activated(work);
    third.MetadataCombo()->setCurrentIndex(third.MetadataCombo()->count() - 1);
    Q_EMIT third.MetadataCombo()->activated(third.MetadataCombo()->count() - 1);
    EXPECT_EQ(third.MetadataCombo()->currentText(), QStringLiteral("Studio"));
    ASSERT_EQ(third.GetTemplateRecord().Values().size(), 1u);

    // It deletes the chosen template and ends on no template: no template, no values.
    context.editMetadataTemplates = [&templatesKey](QWidget*) {
        CRegistrySettings templates;
        templates.Open(HKEY_CURRENT_USER, templatesKey.c_str());
        templates.DeleteSubKey(u"Studio");
        // The empty text means that no template was ended on. Unlike with Desk above, the chosen
        // template is gone too, so choice and values must both be dropped.
        return std::u16string();
    };
    CImportDialog fourth(session, context);
    const int studio = fourth.MetadataCombo()->findText(QStringLiteral("Studio"));
    ASSERT_GT(studio, 0);
    fourth.MetadataCombo()->setCurrentIndex(studio);
    Q_EMIT fourth.MetadataCombo()->activated(studio);
    ASSERT_FALSE(fourth.GetTemplateRecord().Values().empty());
    fourth.MetadataCombo()->setCurrentIndex(fourth.MetadataCombo()->count() - 1);
    Q_EMIT fourth.MetadataCombo()->activated(fourth.MetadataCombo()->count() - 1);
    // The first entry is the one for no template.
    EXPECT_EQ(fourth.MetadataCombo()->currentIndex(), 0);
    EXPECT_TRUE(fourth.GetTemplateRecord().Values().empty());
}

// Checks two templates, one with a counter and one built on the file's own name, and that the
// preview follows the checked files.
TEST_F(ImportDialogTest, TheRenamePreviewShowsTheNameOfTheFirstCheckedFile)
{
    ImportSessionPtr session = MakeSession();
    CImportDialog dialog(session, context);
    // In Qt a child of a hidden window is not visible, so without this the check after ticking the
    // box would fail.
    dialog.show();
    EXPECT_FALSE(dialog.RenamePreview()->isVisible());
    dialog.RenameCheck()->setChecked(true);
    EXPECT_TRUE(dialog.RenamePreview()->isVisible());
    EXPECT_EQ(dialog.RenamePreview()->text(), QStringLiteral("Trip_001.jpg"));
    // The * stands for the original name without its extension: b1.jpg becomes b1_x.jpg.
    context.renameTemplates[u"Own"] = TRenameTemplate{1, u"Own", u"*_x", 1};
    CImportDialog own(session, context);
    own.show();
    own.RenameCheck()->setChecked(true);
    own.RenameCombo()->setCurrentIndex(own.RenameCombo()->findData(QStringLiteral("Own")));
    // With a1 and a2 unchecked, b1 is the first file that would be imported, so the preview has to
    // pass over them.
    own.GroupList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked); // a1, a2 off
    EXPECT_EQ(own.RenamePreview()->text(), QStringLiteral("b1_x.jpg"));
}

// Works two nested dialogs from code, the template editor and the name question it puts, and then
// checks that the new template is stored and selected.
TEST_F(ImportDialogTest, TheRenameTemplateEditorsNewTemplateIsKeptAndChosen)
{
    std::vector<RenameTemplateMap> kept;
    context.storeRenameTemplates = [&kept](const RenameTemplateMap& templates) { kept.push_back(templates); };
    // The runner replaces the showing of the name dialog, which would otherwise wait for a user.
    // It is static and applies to later dialogs as well, so the test removes it again.
    orquil::importdialog::CSettingNameDlg::SetRunner([](orquil::importdialog::CSettingNameDlg& name) {
        name.NameEdit()->setText(QStringLiteral("Mine"));
        name.accept();
        return name.result();
    });
    ImportSessionPtr session = MakeSession();
    CImportDialog dialog(session, context);
    dialog.show();
    EXPECT_FALSE(dialog.RenameEditButton()->isEnabled());
    dialog.RenameCheck()->setChecked(true);
    ASSERT_TRUE(dialog.RenameEditButton()->isEnabled());
    std::u16string sample;
    // The click below returns only after the editor has closed. The timer is set beforehand so
    // that it fires in the editor's own event loop, finds the visible editor and works it.
    QTimer::singleShot(0, [&sample] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* editor = dynamic_cast<orquil::importdialog::CRenameTemplatesEditorDlg*>(widget);
                editor && editor->isVisible()) {
                editor->NewTemplate();
                editor->TemplateEdit()->setText(QStringLiteral("Mine_*"));
                // The sample is copied out here because the editor is gone by the time the test
                // can compare it.
                sample = editor->SampleText()->text().toStdU16String();
                editor->accept();
            }
    });
    dialog.RenameEditButton()->click();
    orquil::importdialog::CSettingNameDlg::SetRunner({});
    EXPECT_EQ(sample, u"Mine_a1.jpg");
    ASSERT_EQ(kept.size(), 1u);
    // The whole map is handed over, not just the new entry, so Trip must still be in it. at()
    // throws if a name is missing.
    EXPECT_EQ(kept[0].at(u"Mine").Template, u"Mine_*");
    EXPECT_EQ(kept[0].at(u"Trip").Template, u"Trip_###");
    EXPECT_EQ(dialog.RenameCombo()->currentData().toString(), QStringLiteral("Mine"));
    EXPECT_EQ(dialog.RenamePreview()->text(), QStringLiteral("Mine_a1.jpg"));
}

} // namespace

namespace {

// Feeds the dialog stored window places, good and bad, and then checks when it writes its own.
TEST_F(ImportDialogTest, TheWindowPlaceIsKeptOnlyWhenItFitsTheScreen)
{
    ImportSessionPtr session = MakeSession();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Both values are deleted first, so a case that leaves one out does not inherit it from the
    // case before. An edge takes 4 bytes, so a full rectangle is 16 bytes long.
    auto store = [](std::vector<std::int32_t> edges, std::optional<std::int32_t> maximized) {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kKey);
        settings.DeleteValue(u"ImportWindowPos");
        settings.DeleteValue(u"ImportWindowMaximized");
        if (!edges.empty())
            settings.WriteBinary(u"ImportWindowPos", edges.data(), static_cast<DWORD>(edges.size() * 4));
        if (maximized)
            settings.WriteInt(u"ImportWindowMaximized", *maximized);
    };
    struct Case {
        const char* what;
        std::vector<std::int32_t> edges;
        std::optional<std::int32_t> maximized;
        bool used;
        bool maximizedShown;
    };
    // The far edges are computed as start plus size. QRect::right() and bottom() would give one
    // less.
    const int right = screen.left() + screen.width();
    const int bottom = screen.top() + screen.height();
    // Edges stand in the order left, top, right, bottom. A rectangle equal to the screen is used
    // and one a pixel wider is not; a rectangle and a maximized value count only together, and
    // three edges do not make a rectangle.
    const Case cases[] = {
        {"nothing stored", {}, std::nullopt, false, false},
        {"the whole screen", {screen.left(), screen.top(), right, bottom}, 0, true, false},
        {"one pixel past the screen", {screen.left(), screen.top(), right + 1, bottom}, 0, false, false},
        {"a rectangle without its maximized value", {screen.left(), screen.top(), right, bottom}, std::nullopt, false,
         false},
        {"maximized", {screen.left(), screen.top(), right, bottom}, 1, true, true},
        {"maximized without a rectangle", {}, 1, false, false},
        {"a short rectangle", {screen.left(), screen.top(), right}, 0, false, false},
    };
    for (const Case& test : cases) {
        store(test.edges, test.maximized);
        CImportDialog dialog(session, context);
        if (test.used)
            EXPECT_EQ(dialog.geometry(), screen) << test.what;
        else
            EXPECT_EQ(dialog.size(), dialog.minimumSize()) << test.what;
        // Without a usable rectangle the maximized value is ignored too, even when it is 1.
        EXPECT_EQ(dialog.OpensMaximized(), test.maximizedShown) << test.what;
    }
    // Starting the import keeps the place; closing without one keeps what was stored.
    store({}, std::nullopt);
    {
        CImportDialog dialog(session, context);
        dialog.reject();
    }
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kKey);
    // The second argument comes back when the value is absent, so -1 shows that the rejected
    // dialog wrote nothing.
    EXPECT_EQ(settings.ReadInt(u"ImportWindowMaximized", -1), -1);
    {
        CImportDialog dialog(session, context);
        dialog.DestinationCombo()->setEditText(QString::fromStdU16String(scratch.U16("placed")));
        dialog.setGeometry(QRect(screen.topLeft(), screen.size()));
        ASSERT_TRUE(dialog.StartImport());
        QPointer<CImportSmallDlg> window(dialog.GetStatusWindow());
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return window && window->IsFinished(); }));
        window->close();
    }
    // The object was opened before the import but reads the registry now, so it sees what the
    // dialog has just stored; 0 means not maximized.
    EXPECT_EQ(settings.ReadInt(u"ImportWindowMaximized", -1), 0);
    std::int32_t edges[4] = {};
    // Goes in as the room in the buffer and comes back as the number of bytes read, four edges of
    // 4 bytes.
    DWORD size = sizeof(edges);
    ASSERT_EQ(settings.ReadBinary(u"ImportWindowPos", edges, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 16u);
    // Right minus left is the full width, which again shows that the stored edges are start plus
    // size.
    EXPECT_EQ(edges[2] - edges[0], screen.width());
    EXPECT_EQ(edges[3] - edges[1], screen.height());
}

} // namespace

namespace {

// Goes through several dialogs in a row, each opening with what the import before it left behind,
// and watches which entry the presets box shows.
TEST_F(ImportDialogTest, ThePresetsBarShowsChangesAndTheNextDialogOpensWithWhatWasUsed)
{
    ImportSessionPtr session = MakeSession();
    fs::create_directories(scratch.Path() / "cards");
    const QString destination = QString::fromStdU16String(scratch.U16("cards"));
    // Waits until the status window is deleted, so that one import is fully over before the next
    // dialog opens. A failed ASSERT leaves only this lambda.
    auto runImport = [&](CImportDialog& dialog) {
        ASSERT_TRUE(dialog.StartImport());
        QPointer<CImportSmallDlg> window(dialog.GetStatusWindow());
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return window && window->IsFinished(); }));
        window->close();
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return window.isNull(); }));
    };
    {
        // First opening: the defaults entry, nothing flagged.
        CImportDialog dialog(session, context);
        QComboBox* presets = dialog.PresetCombo();
        EXPECT_EQ(presets->currentIndex(), 0);
        // The defaults entry carries -1 as its data, since it has no stored record behind it.
        EXPECT_EQ(presets->currentData().toInt(), -1);
        EXPECT_EQ(presets->findText(QStringLiteral("(Changed)")), -1);
        // A change while the defaults show flags it.
        dialog.DestinationCombo()->setEditText(destination);
        EXPECT_EQ(presets->currentText(), QStringLiteral("(Changed)"));
        dialog.RotateCheck()->setChecked(false);
        EXPECT_EQ(presets->findText(QStringLiteral("(Changed)")), 0);
        // The second change finds the flag already there, so the box holds just the flag and the
        // defaults.
        EXPECT_EQ(presets->count(), 2); // flagged once
        dialog.SavePreset(u"Card");
        EXPECT_EQ(presets->currentText(), QStringLiteral("Card"));
        EXPECT_EQ(presets->findText(QStringLiteral("(Changed)")), -1);
        // A named preset stays shown while its choices change; saving it back under another
        // letter case keeps one entry.
        dialog.RotateCheck()->setChecked(true);
        EXPECT_EQ(presets->currentText(), QStringLiteral("Card"));
        dialog.RotateCheck()->setChecked(false);
        dialog.SavePreset(u"CARD");
        // findText compares letter case by default, so the old spelling is gone only if the entry
        // was replaced and not joined by a second one.
        EXPECT_EQ(presets->findText(QStringLiteral("Card")), -1);
        EXPECT_GE(presets->findText(QStringLiteral("CARD")), 0);
        EXPECT_EQ(presets->count(), 2);
        runImport(dialog);
    }
    {
        // Used as it stood: the next dialog opens with it, the last used record beside it.
        CImportDialog dialog(session, context);
        EXPECT_EQ(dialog.PresetCombo()->currentText(), QStringLiteral("CARD"));
        // From the top: the defaults, the last used settings, then the named presets.
        QComboBox* presets = dialog.PresetCombo();
        ASSERT_EQ(presets->count(), 3);
        EXPECT_EQ(presets->itemData(0).toInt(), -1);
        EXPECT_EQ(presets->itemText(1), QStringLiteral("Last used settings"));
        EXPECT_EQ(presets->itemText(2), QStringLiteral("CARD"));
        EXPECT_FALSE(dialog.RotateCheck()->isChecked());
        // A change to a named preset is not flagged in the box, but it makes the import store
        // settings that differ from CARD, which decides what the next dialog opens with.
        dialog.DeleteCheck()->setChecked(true);
        runImport(dialog);
    }
    {
        // Used with changes: the last used record opens.
        CImportDialog dialog(session, context);
        EXPECT_EQ(dialog.PresetCombo()->currentText(), QStringLiteral("Last used settings"));
        // Saving it offers no name: the record has none, and its entry's text is not one.
        std::vector<QString> offered;
        // Runs in place of the name dialog and tries the field empty, with blanks only and with a
        // name inside blanks; OK may be enabled only for the last.
        orquil::importdialog::CSettingNameDlg::SetRunner([&offered](orquil::importdialog::CSettingNameDlg& name) {
            offered.push_back(name.NameEdit()->text());
            const bool okWhileEmpty = name.OkButton()->isEnabled();
            name.NameEdit()->setText(QStringLiteral("   "));
            EXPECT_FALSE(okWhileEmpty || name.OkButton()->isEnabled()) << "only blanks: no OK";
            name.NameEdit()->setText(QStringLiteral("  Evening  "));
            EXPECT_TRUE(name.OkButton()->isEnabled());
            name.accept();
            return name.result();
        });
        dialog.PresetSaveButton()->click();
        orquil::importdialog::CSettingNameDlg::SetRunner({});
        // One entry shows that the question came once, and its empty text that no name was
        // proposed.
        EXPECT_EQ(offered, std::vector<QString>{QString()});
        EXPECT_EQ(dialog.PresetCombo()->currentText(), QStringLiteral("Evening")); // trimmed
        // Saving moved the box to Evening, so the last used record is chosen again; it must have
        // kept its own choices.
        dialog.PresetCombo()->setCurrentIndex(dialog.PresetCombo()->findText(QStringLiteral("Last used settings")));
        Q_EMIT dialog.PresetCombo()->activated(dialog.PresetCombo()->currentIndex());
        EXPECT_TRUE(dialog.DeleteCheck()->isChecked());
        // The defaults entry asks first; No keeps everything.
        prompts.QueueAnswer(IDNO);
        // The box already stands on the defaults entry when the question comes, so after No the
        // dialog has to move it back as well as keep the choices.
        dialog.PresetCombo()->setCurrentIndex(0);
        Q_EMIT dialog.PresetCombo()->activated(0);
        EXPECT_EQ(dialog.PresetCombo()->currentText(), QStringLiteral("Last used settings"));
        EXPECT_TRUE(dialog.DeleteCheck()->isChecked());
        prompts.QueueAnswer(IDYES);
        dialog.PresetCombo()->setCurrentIndex(0);
        Q_EMIT dialog.PresetCombo()->activated(0);
        // After Yes the defaults replace what the record had set: deletion goes off and rotation
        // on.
        EXPECT_FALSE(dialog.DeleteCheck()->isChecked());
        EXPECT_TRUE(dialog.RotateCheck()->isChecked());
    }
}

} // namespace

namespace {

// In a QDialog, Enter normally presses the default button. This test keeps that from starting an
// import while the user is working in the group panel.
TEST_F(ImportDialogTest, EnterInTheGroupPanelStartsNoImport)
{
    ImportSessionPtr session = MakeSession();
    CImportDialog dialog(session, context);
    dialog.show();
    dialog.DestinationCombo()->setEditText(QString::fromStdU16String(scratch.U16("enter")));
    for (QWidget* panel : std::initializer_list<QWidget*>{dialog.GroupingCombo(), dialog.GroupList()}) {
        // Key events are sent to the panel itself, which has the focus as it would for a user.
        panel->setFocus();
        QTest::keyClick(panel, Qt::Key_Return);
        EXPECT_EQ(dialog.GetStatusWindow(), nullptr);
        EXPECT_TRUE(dialog.isVisible());
    }
    // In the file list Enter starts it.
    dialog.FileList()->setFocus();
    QTest::keyClick(dialog.FileList(), Qt::Key_Return);
    ASSERT_NE(dialog.GetStatusWindow(), nullptr);
    // The import runs in the background, so the test sees it through to the end before its dialog
    // and scratch folder go away.
    QPointer<CImportSmallDlg> window(dialog.GetStatusWindow());
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return window && window->IsFinished(); }));
    window->close();
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return window.isNull(); }));
}

// Ticks the backup box while no folder is known and answers the folder question twice, first with
// a cancel and then with a folder.
TEST_F(ImportDialogTest, TickingBackupWithoutAFolderAsksForOneAndACancelLeavesItOff)
{
    // Ticked without a folder, the import made no copies and said nothing.
    ImportSessionPtr session = MakeSession();
    const QString chosenFolder = QString::fromStdU16String(scratch.U16("copies"));
    // The empty text stands for a cancelled folder dialog. There are only these two answers, so a
    // third question would read past the end.
    std::vector<QString> answers{QString(), chosenFolder};
    int asked = 0;
    context.chooseFolder = [&](QWidget*, const QString&, const QString&) {
        return answers[static_cast<std::size_t>(asked++)].toStdU16String();
    };
    CImportDialog dialog(session, context);
    // The question depends on this list being empty; with a folder in it the box would simply be
    // ticked.
    ASSERT_EQ(dialog.BackupCombo()->count(), 0);
    dialog.BackupCheck()->click(); // cancelled: off again, nothing flagged
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(dialog.BackupCheck()->isChecked());
    EXPECT_FALSE(dialog.BackupCombo()->isEnabled());
    // The box was ticked and cleared again in one go. That must not count as a change of the
    // settings.
    EXPECT_EQ(dialog.PresetCombo()->findText(QStringLiteral("(Changed)")), -1);
    dialog.BackupCheck()->click(); // chosen: on, with that folder
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dialog.BackupCheck()->isChecked());
    EXPECT_TRUE(dialog.BackupCombo()->isEnabled());
    // The box shows the path with the platform's separators, whichever way the folder dialog
    // spelled it.
    EXPECT_EQ(dialog.BackupCombo()->currentText(), QDir::toNativeSeparators(chosenFolder));
    EXPECT_EQ(dialog.PresetCombo()->findText(QStringLiteral("(Changed)")), 0);
    // With a folder in the list the box asks nothing more.
    dialog.BackupCheck()->click();
    dialog.BackupCheck()->click();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dialog.BackupCheck()->isChecked());
    // The callback refers to locals of this test, so it is dropped before they go.
    context.chooseFolder = {};
}

// Presses Help with an empty help folder and reads from the message which page was wanted for a
// folder source.
TEST_F(ImportDialogTest, HelpOpensThePageOfTheSourceKind)
{
    // No pages in the folder: the missing page is named, nothing is started.
    orquil::dialogs::SetHelpFolder(scratch.Path() / "help");
    ImportSessionPtr session = MakeSession(kImportSourceFolder);
    CImportDialog dialog(session, context);
    QPushButton* help = nullptr;
    // The button is looked up by its caption, so it depends on the strings that SetUp loads.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Help"))
            help = button;
    ASSERT_NE(help, nullptr);
    help->click();
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].text.find(u"1018"), std::u16string::npos);
    orquil::dialogs::SetHelpFolder({});
}

} // namespace

namespace {

void Shot(QWidget& window, const char* name)
{
    orquil::test::ShotWindow(window, name, "ORQUIL_IMPORT_SHOTS");
}

// Shows the dialog and its status window for pictures to be taken, before and after the end of an
// import. The checks cover only that the import starts, finishes and closes its window.
TEST_F(ImportDialogTest, TheDialogAndItsStatusWindowShow)
{
    // The program's colours, as the application sets them at its start.
    EnsureSchemeTables();
    ImportSessionPtr session = MakeSession();
    CImportSmallDlg* window = nullptr;
    {
        CImportDialog dialog(session, context);
        dialog.resize(900, 640);
        Shot(dialog, "import-dialog");
        dialog.DestinationCombo()->setEditText(QString::fromStdU16String(U16Path(scratch.Path() / "shot")));
        ASSERT_TRUE(dialog.StartImport());
        window = dialog.GetStatusWindow();
        ASSERT_NE(window, nullptr);
    }
    QPointer<CImportSmallDlg> guard(window);
    // Taken without waiting, so the picture may show the import at any stage; the next one is
    // taken once it has finished.
    Shot(*window, "import-status-window");
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return guard && guard->IsFinished(); }));
    Shot(*window, "import-status-window-finished");
    window->close();
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return guard.isNull(); }));
}

} // namespace
