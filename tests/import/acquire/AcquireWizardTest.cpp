/*
 * Drives the acquire wizard from the choice of a source to the finish page against a fake TWAIN
 * source, and checks the pages shown, the files written and the options stored. The fixture
 * supplies services that write raw bytes into scratch folders, so no scanner or image encoder
 * takes part. A scan test presses Next until the organize page has enabled the source, fills
 * dsm.images and calls Raise, which makes the wizard take the queued messages. Tests that replace
 * a service do so before they construct the wizard. The fake is reached through the global g_dsm,
 * set in SetUp and cleared in TearDown.
 */
#include "AcquireTestSupport.h"

#include "import/acquire/CAcquireEditTemplateDlg.h"
#include "FakeSourceManager.h"

#include "import/acquire/CAcquireWizard.h"
#include "options/AcquireOptions.h"
#include "platform/window/PromptService.h"

#include <QCheckBox>
#include <thread>
#include <mutex>
#include <QDeadlineTimer>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace orquil::acquire;
using namespace fake_dsm;
using namespace orquil::window;
namespace fs = std::filesystem;

namespace {

// Carries no data. Its delivery to the wizard is what gets a message taken from the fake source's
// queue.
class Wake : public QEvent {
public:
    Wake() : QEvent(QEvent::User) {}
};

// Gives each test its own fake source, scripted prompts, options key and scratch folders, so
// nothing a test scans or stores is seen by the next one.
class AcquireWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        acquire_test::LoadStrings();
        orquil::test::EnsureApplication();
        previousPrompt = SetPromptService(&prompts);
        // The session gets a bare function pointer as its entry, so the fake behind it is found
        // through this global and has to be set before a wizard opens a source.
        g_dsm = &dsm;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Ending the key with the running test's name keeps the options that one test saves out of
        // the others.
        key = u"Software\\ZEL Systems\\AcquireWizardTest\\" + QString::fromLatin1(info->name()).toStdU16String();
        services.session.entry = &FakeEntry;
        services.session.temporaryFolder = temp.U16();
        // Only TIFF gets its own extension; a PNG scan would be named jpg here.
        services.session.extension = [](std::uint32_t format) {
            return std::u16string(format == kFormatTiff ? u"tif" : u"jpg");
        };
        // Writes the bytes of the DIB as they are, whatever the format, and reports success. The
        // tests can therefore check names and existence of the files, but not that they are real
        // images.
        services.session.save = [](const orquil::acquire::PackedDib& dib, std::uint32_t, const std::vector<std::uint8_t>&,
                                   const std::u16string& path) {
            acquire_test::WriteFile(path, std::string(dib.begin(), dib.end()));
            return true;
        };
        // Only the TIFF row has its first flag set, and it is the one format left in the list when
        // all pages go into a single file.
        services.formats = [] {
            return std::vector<ScanFormat>{{kFormatJpg, u"JPEG", u"jpg", false, true},
                                           {kFormatTiff, u"TIFF", u"tif", true, true},
                                           {0x474E50, u"PNG", u"png", false, false}};
        };
        // Keeps the page list as it was handed over, so a test can compare its order with the
        // organize page, and joins the page files into the target in that same order.
        services.assemble = [this](const std::vector<std::u16string>& pages, std::uint32_t, const std::vector<std::uint8_t>&,
                                   const std::u16string& target) {
            assembled = pages;
            std::string all;
            for (const auto& page : pages)
                all += acquire_test::ReadFile(fs::path(page));
            acquire_test::WriteFile(fs::path(target), all);
            return true;
        };
        // The wizard and the fixture's options use the same key, so what a wizard stores can be
        // read back through a second CAcquireOptions on it.
        services.keyPath = key;
        services.picturesFolder = dest.U16();
        services.defaultTemplate = u"<File:Date>_####";
        options = std::make_unique<CAcquireOptions>(key);
    }
    void TearDown() override
    {
        // The fake and the prompts are members that die with the fixture, so both globals must let
        // go of them here.
        g_dsm = nullptr;
        SetPromptService(previousPrompt);
    }

    /// Hands the source's queued events to the wizard.
    void Raise(CAcquireWizard& wizard, std::deque<TW_UINT16> events)
    {
        // The queue is replaced, not extended. Pictures for a transfer must already be in
        // dsm.images, because they are fetched while the loop below runs.
        dsm.events = std::move(events);
        // Ends only when the queue is empty, so the wizard must be in a state where it takes
        // messages, or this would not return. sendEvent delivers at once and leaves ownership with
        // the caller, so the event can live on the stack and the transfers are done when Raise
        // returns.
        while (!dsm.events.empty()) {
            Wake wake;
            QCoreApplication::sendEvent(&wizard, &wake);
        }
    }

    // Compares page addresses, so it tells apart only these five pages; another page, or none,
    // gives 0.
    int ActiveId(CAcquireWizard& wizard)
    {
        orquil::ui::CPropertyPage* page = wizard.GetActivePage();
        if (page == &wizard.SourcePage())
            return IDD_ACQUIRE_SOURCE;
        if (page == &wizard.ModePage())
            return IDD_TWAIN_MODE;
        if (page == &wizard.FilenamePage())
            return IDD_TWAIN_FILENAME;
        if (page == &wizard.OrganizePage())
            return IDD_TWAIN_ORGANIZE;
        if (page == &wizard.FinishPage())
            return IDD_ACQUIRE_FINISH;
        return 0;
    }

    FakeDsm dsm;
    CScriptedPromptService prompts;
    IPromptService* previousPrompt = nullptr;
    std::u16string key;
    // Passed to every wizard of the fixture. Its functions capture the fixture or locals of a test
    // by reference, so those have to outlive the wizard.
    AcquireWizardServices services;
    std::unique_ptr<CAcquireOptions> options;
    // Two separate folders, so a page still waiting in the temporary one cannot be taken for a
    // finished file in the destination.
    acquire_test::Scratch temp{"wizard-temp"};
    acquire_test::Scratch dest{"wizard-dest"};
    std::vector<std::u16string> assembled;
};

TEST_F(AcquireWizardTest, LastSourcePreselectedAndNextNeedsOne)
{
    options->AcquireTWAINSource = u"Camera Two";
    CAcquireWizard wizard(nullptr, options.get(), services, 1);
    wizard.Start();
    QListWidget* list = wizard.SourcePage().List();
    ASSERT_EQ(list->count(), 2);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(), QStringLiteral("Camera Two"));
    EXPECT_TRUE(wizard.NextButton()->isEnabled());
    EXPECT_FALSE(wizard.BackButton()->isEnabled());
    // Without a selection Next is disabled, and PressButton then refuses with false and leaves the
    // page as it is.
    list->clearSelection();
    EXPECT_FALSE(wizard.NextButton()->isEnabled());
    EXPECT_FALSE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(ActiveId(wizard), IDD_ACQUIRE_SOURCE);

    // Sorted by name, opened by the session's index.
    list->item(0)->setSelected(true);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Camera Two"));
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(ActiveId(wizard), IDD_TWAIN_MODE);
    // The row number is not the source number: row 0 of the sorted list is Camera Two, which the
    // session knows as 2, and row 1 further down opens 1.
    EXPECT_EQ(dsm.openSource, 2);
    // In TWAIN's state model 4 means that the source is open but not yet enabled.
    EXPECT_EQ(wizard.Session().State(), 4);
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_BACK));
    EXPECT_EQ(ActiveId(wizard), IDD_ACQUIRE_SOURCE);
    // Going back takes the page out of the history again instead of adding a second entry.
    EXPECT_TRUE(wizard.PageHistory().empty());
    // Counts the open requests so far. Back and Next with the same source must not add one, since
    // the session keeps the source open while the user is on the first page.
    const std::size_t opens = std::count(dsm.log.begin(), dsm.log.end(), MSG_OPENDS);
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(std::count(dsm.log.begin(), dsm.log.end(), MSG_OPENDS), static_cast<long>(opens)); // kept open
    wizard.PressButton(orquil::ui::PSBTN_BACK);
    list->clearSelection();
    list->item(1)->setSelected(true);
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(dsm.openSource, 1); // the other one, the first closed
    wizard.close();
}

TEST_F(AcquireWizardTest, ASourceACameraPlugInListsOpensThatPlugInsSettings)
{
    std::vector<std::u16string> shown;
    // The plug-ins know "camera two" in their own letter case.
    services.cameraSettings = [&](const std::u16string& source) -> std::function<void(QWidget*)> {
        if (QString::fromStdU16String(source).compare(QStringLiteral("camera two"), Qt::CaseInsensitive) != 0)
            return {};
        // The source is captured by value because the parameter is a reference that ends with the
        // lookup call, while the returned function runs later, on the click.
        return [&, source](QWidget* owner) {
            EXPECT_NE(owner, nullptr);
            shown.push_back(source);
        };
    };
    options->AcquireTWAINSource = u"Camera Two";
    CAcquireWizard wizard(nullptr, options.get(), services, 1);
    wizard.Start();
    QListWidget* list = wizard.SourcePage().List();
    QPushButton* settings = wizard.SourcePage().CameraSettingsButton();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->objectName(), QStringLiteral("c3349"));
    ASSERT_TRUE(settings->isEnabled());
    settings->click();
    // The name arrives as the source list spells it, although the lookup above matches it without
    // regard to case.
    EXPECT_EQ(shown, std::vector<std::u16string>{u"Camera Two"});
    // A source no plug-in lists, or none chosen: nothing to set up.
    list->clearSelection();
    // Row 1 is Flatbed One. The lookup returns an empty function for it, and that is what disables
    // the button.
    list->item(1)->setSelected(true);
    EXPECT_FALSE(settings->isEnabled());
    list->clearSelection();
    EXPECT_FALSE(settings->isEnabled());
    EXPECT_EQ(shown.size(), 1u);
    wizard.close();
}

TEST_F(AcquireWizardTest, ASourceThatDoesNotOpenKeepsThePage)
{
    CAcquireWizard wizard(nullptr, options.get(), services, 1);
    wizard.Start();
    wizard.SourcePage().List()->item(0)->setSelected(true);
    dsm.refuseOpen = true;
    // The refused open asks the user through the prompt service. The answer is queued first
    // because the prompt comes up inside PressButton.
    prompts.QueueAnswer(IDOK);
    // True means that the press was accepted, not that the page changed, so the active page is
    // checked separately.
    EXPECT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(ActiveId(wizard), IDD_ACQUIRE_SOURCE);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    dsm.refuseOpen = false;
    // The selection survived the failure: the same press now succeeds without choosing the source
    // again.
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(ActiveId(wizard), IDD_TWAIN_MODE);
    wizard.close();
}

TEST_F(AcquireWizardTest, ASingleScanOfThreePagesEndsOnTheFinishPage)
{
    CAcquireWizard wizard(nullptr, options.get(), services, 1);
    wizard.Start();
    wizard.SourcePage().List()->item(1)->setSelected(true);
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    // Default settings: single-page formats, JPEG selected, the radios disabled.
    EXPECT_EQ(wizard.ModePage().Formats()->count(), 3);
    // The combo box entries carry the format number as their data, so the choice does not depend
    // on the text shown.
    EXPECT_EQ(wizard.ModePage().Formats()->currentData().toUInt(), kFormatJpg);
    // Whether pages share a file only matters for several scans, and the multi-scan box is not
    // ticked here.
    EXPECT_FALSE(wizard.ModePage().FilePerPage()->isEnabled());
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(ActiveId(wizard), IDD_TWAIN_FILENAME);
    EXPECT_EQ(wizard.FilenamePage().Template()->text(), QStringLiteral("<File:Date>_####"));
    EXPECT_EQ(wizard.FilenamePage().StartNumber()->text(), QStringLiteral("1"));
    // The name typed here becomes a folder below picturesFolder, so the files are expected in
    // dest/Letters.
    wizard.FilenamePage().NewFolder()->setEditText(QStringLiteral("Letters"));
    wizard.FilenamePage().Template()->setText(QStringLiteral("letter_##"));
    // The number is read up to the first character that is not a digit: 12x gives 12.
    wizard.FilenamePage().StartNumber()->setText(QStringLiteral("12x"));
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(ActiveId(wizard), IDD_TWAIN_ORGANIZE);
    EXPECT_EQ(wizard.Settings().Sequence, 12);
    // State 5 means that the source is enabled: entering the organize page has already started the
    // scan, with no further click.
    EXPECT_EQ(wizard.Session().State(), 5);
    // A single scan offers no reordering, so the buttons for it are hidden. The multi-page test
    // expects the opposite.
    EXPECT_FALSE(wizard.OrganizePage().UpButton()->isVisibleTo(&wizard));

    dsm.images = {NativeImage(4, 3), NativeImage(4, 3), NativeImage(4, 3)};
    // The first message makes the wizard fetch all three pictures, the second ends the scan. In
    // single-scan mode the wizard then goes on to the finish page by itself.
    Raise(wizard, {MSG_XFERREADY, MSG_CLOSEDSREQ});
    const fs::path folder = dest.Path() / "Letters";
    // Each page takes the next counter value, from 12 to 14, and the two # signs give its digits.
    for (const char* name : {"letter_12.jpg", "letter_13.jpg", "letter_14.jpg"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_EQ(ActiveId(wizard), IDD_ACQUIRE_FINISH);
    EXPECT_EQ(wizard.Settings().Sequence, 13); // one step for the scan
    // The history holds the four pages passed on the way, in order, and not the finish page that
    // is showing.
    EXPECT_EQ(wizard.PageHistory(), (std::vector<int>{117, 202, 203, 205}));
    EXPECT_EQ(wizard.GetAcquiredEntries().size(), 3u);
    EXPECT_EQ(wizard.GetDestinationFolder(), folder.u16string());
    // Finish only.
    EXPECT_FALSE(wizard.BackButton()->isVisibleTo(&wizard));
    EXPECT_FALSE(wizard.NextButton()->isVisibleTo(&wizard));
    EXPECT_TRUE(wizard.FinishButton()->isVisibleTo(&wizard));
    EXPECT_FALSE(wizard.CancelButton()->isEnabled());
    // The browse box starts ticked on a first run; unticked, it stays so for the next run.
    EXPECT_TRUE(wizard.FinishPage().BrowseBox()->isChecked());
    wizard.FinishPage().BrowseBox()->setChecked(false);
    EXPECT_TRUE(wizard.PressButton(orquil::ui::PSBTN_FINISH));
    // Finish gives result 1; a cancelled wizard gives 0.
    EXPECT_EQ(wizard.result(), 1);
    EXPECT_EQ(options->AcquireBrowseImages, 0u);
    // The stored choice is already in the box after construction, so this second wizard needs no
    // Start.
    CAcquireWizard next(nullptr, options.get(), services, 1);
    EXPECT_FALSE(next.FinishPage().BrowseBox()->isChecked());
}

TEST_F(AcquireWizardTest, SeveralPagesIntoOneFile)
{
    // Declared outside the block so that the folder can still be looked up after the wizard is
    // destroyed.
    fs::path pageFolder;
    {
    CAcquireWizard wizard(nullptr, options.get(), services, 1);
    wizard.Start();
    wizard.SourcePage().List()->item(0)->setSelected(true);
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    wizard.ModePage().MultiScanBox()->setChecked(true);
    wizard.ModePage().MultiPageFile()->setChecked(true);
    EXPECT_EQ(wizard.ModePage().Formats()->count(), 1); // the multi-page formats only
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    // With no folder name the result goes straight into the destination folder, as the path of
    // doc_1.tif below shows.
    wizard.FilenamePage().NewFolder()->setEditText(QString());
    wizard.FilenamePage().Template()->setText(QStringLiteral("doc_#"));
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_TRUE(wizard.OrganizePage().UpButton()->isVisibleTo(&wizard));
    dsm.images = {NativeImage(2, 2), NativeImage(3, 3), NativeImage(4, 4)};
    // The same two messages as in a single scan, but with multi-scan ticked the wizard stays on
    // the organize page, so pages can be sorted or added.
    Raise(wizard, {MSG_XFERREADY, MSG_CLOSEDSREQ});
    EXPECT_EQ(ActiveId(wizard), IDD_TWAIN_ORGANIZE);
    ASSERT_EQ(wizard.OrganizePage().List()->count(), 3);
    // The last page to the front.
    QListWidget* list = wizard.OrganizePage().List();
    // Up is possible from the last row, Down is not.
    list->item(2)->setSelected(true);
    EXPECT_TRUE(wizard.OrganizePage().UpButton()->isEnabled());
    EXPECT_FALSE(wizard.OrganizePage().DownButton()->isEnabled());
    // Moves the third page before the first, so scan order 1, 2, 3 becomes 3, 1, 2.
    wizard.OrganizePage().MoveSelectionTo(0);
    // Taken before Next, because that press assembles the file and deletes the single pages. The
    // copy is needed for both checks that follow.
    const std::vector<std::u16string> pages = wizard.OrganizePage().Pages();
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(ActiveId(wizard), IDD_ACQUIRE_FINISH);
    EXPECT_EQ(assembled, pages);
    EXPECT_TRUE(fs::exists(dest.Path() / "doc_1.tif"));
    for (const auto& page : pages)
        EXPECT_FALSE(fs::exists(fs::path(page)));
    // Only the assembled file is reported; the single pages were just steps on the way to it.
    EXPECT_EQ(wizard.GetAcquiredEntries(), (std::vector<std::u16string>{(dest.Path() / "doc_1.tif").u16string()}));
    EXPECT_EQ(wizard.Settings().Sequence, 2);
    pageFolder = fs::path(pages.front()).parent_path();
    // The page files are gone but their folder remains as long as the wizard exists.
    EXPECT_TRUE(fs::exists(pageFolder));
    }
    // The pages' private folder goes with the wizard.
    EXPECT_FALSE(fs::exists(pageFolder));
    EXPECT_TRUE(fs::exists(dest.Path() / "doc_1.tif"));
}

TEST_F(AcquireWizardTest, ScannedPagesShowThePictureOfTheProgramsReaderReadOffTheInterfaceThread)
{
    // The picture reader runs on another thread while the test runs on this one, so the lock
    // covers the three variables below that both touch. They are declared before the wizard and so
    // outlive it.
    std::mutex lock;
    std::vector<std::u16string> asked;
    std::vector<QSize> boxes;
    // Starts true and is only ever and-ed, so one call on the interface thread turns it false for
    // good. The check of asked makes sure that there were calls at all.
    bool offThread = true;
    const std::thread::id ui = std::this_thread::get_id();
    // Square thumbnails in the options: the pages are shown in square boxes too.
    services.thumbAspect = 1.0f;
    services.pictures = [&](const std::u16string& path, QSize box) {
        const std::lock_guard<std::mutex> guard(lock);
        asked.push_back(path);
        boxes.push_back(box);
        offThread = offThread && std::this_thread::get_id() != ui;
        // A QImage, because unlike QPixmap it may be created and painted outside the interface
        // thread.
        QImage image(box, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    };
    CAcquireWizard wizard(nullptr, options.get(), services, 1);
    wizard.Start();
    wizard.SourcePage().List()->item(0)->setSelected(true);
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    wizard.ModePage().MultiScanBox()->setChecked(true);
    wizard.ModePage().MultiPageFile()->setChecked(true);
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    dsm.images = {NativeImage(2, 2), NativeImage(3, 3)};
    Raise(wizard, {MSG_XFERREADY, MSG_CLOSEDSREQ});
    QListWidget* list = wizard.OrganizePage().List();
    ASSERT_EQ(list->count(), 2);
    // An icon appears in the list once its picture has come back from the reader, so a null icon
    // means that the page is still waiting.
    const auto shown = [&] {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->icon().isNull())
                return false;
        return true;
    };
    // Events must be processed for the finished pictures to reach the list. The loop stops as soon
    // as all icons are there, and after five seconds at the latest.
    for (QDeadlineTimer deadline(5000); !shown() && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(shown());
    // Looks at the middle of the icon, where scaling or a border at the edge cannot change the red
    // of the reader.
    const QImage first = list->item(0)->icon().pixmap(list->iconSize()).toImage();
    EXPECT_EQ(first.pixelColor(first.width() / 2, first.height() / 2), QColor(Qt::red));
    const std::lock_guard<std::mutex> guard(lock);
    // Equal lists mean that each page was asked for exactly once and in the order of the page
    // list.
    EXPECT_EQ(asked, wizard.OrganizePage().Pages());
    EXPECT_EQ(boxes, std::vector<QSize>(2, QSize(80, 80)));
    EXPECT_EQ(list->iconSize(), QSize(80, 80));
    EXPECT_TRUE(offThread);
    wizard.close();
}

TEST(AcquireThumbnailBoxTest, EightyPixelsShapedByTheThumbnailAspect)
{
    struct Case {
        float aspect;
        QSize box;
    };
    // Up to an aspect of 1 the width is 80 and the height is 80 times the aspect: 0.75 gives 60
    // and 0.5 gives 40. Above 1 the height stays at 80 and the width shrinks; for 1.5 it is 40,
    // which is not 80 / 1.5 (about 53).
    const Case cases[] = {
        {0.75f, QSize(80, 60)}, {1.0f, QSize(80, 80)}, {0.5f, QSize(80, 40)},
        {1.5f, QSize(40, 80)},  {0.0f, QSize(80, 60)}, {-3.0f, QSize(80, 60)}, // no ratio: the default
    };
    for (const Case& c : cases)
        EXPECT_EQ(AcquireThumbnailBox(c.aspect), c.box) << c.aspect;
}

// Cancel throws away the scan but not the choices: the source and the typed folder name must be in
// the store once the wizard is gone.
TEST_F(AcquireWizardTest, OptionsAndFolderHistoriesAreSavedAfterCancel)
{
    {
        CAcquireWizard wizard(nullptr, options.get(), services, 0);
        wizard.Start();
        wizard.SourcePage().List()->item(1)->setSelected(true); // "Flatbed One"
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        wizard.FilenamePage().NewFolder()->setEditText(QStringLiteral("Holiday"));
        wizard.PressButton(orquil::ui::PSBTN_CANCEL);
    }
    // A new object on the same key reads what was really stored, not the values the first object
    // still holds in memory.
    CAcquireOptions reread(key);
    EXPECT_EQ(reread.AcquireTWAINSource, u"Flatbed One");
    CAcquireWizard again(nullptr, &reread, services, 1);
    // The typed name is preselected the next time; a date name never enters the history.
    EXPECT_EQ(again.FilenamePage().NewFolder()->currentText(), QStringLiteral("Holiday"));
    EXPECT_EQ(again.FilenamePage().NewFolder()->count(), 2);
}

TEST_F(AcquireWizardTest, TheFileNamePagesTemplateEditorInsertsCounterAndFields)
{
    int picks = 0;
    services.pickFields = [&picks](QWidget*) {
        // The first pick is cancelled, the second gives two fields.
        return ++picks == 1 ? std::u16string() : std::u16string(u"<File:Name><EXIF:Model>");
    };
    CAcquireWizard wizard(nullptr, options.get(), services, 0);
    QLineEdit* box = wizard.FilenamePage().Template();
    box->setText(QStringLiteral("Scan_"));
    bool ran = false;
    // Queued before the editor opens, because OnEditTemplate blocks in the dialog. The dialog's
    // own event loop then runs this function, which has to close the dialog again.
    QTimer::singleShot(0, [&] {
        auto* editor = QApplication::activeModalWidget()
                           ? dynamic_cast<orquil::acquire::CAcquireEditTemplateDlg*>(QApplication::activeModalWidget())
                           : nullptr;
        ASSERT_NE(editor, nullptr);
        // An ASSERT inside the function leaves only the function, so the test needs this flag to
        // know that the steps below it were reached.
        ran = true;
        // A scan has no sample file.
        EXPECT_FALSE(editor->SampleText()->isVisibleTo(editor));
        EXPECT_TRUE(editor->FieldsButton()->isEnabled());
        // Position 5 is the end of Scan_, so whatever is inserted goes behind the prefix.
        editor->TemplateEdit()->setCursorPosition(5);
        // This first pick returns an empty string, which counts as cancelled and leaves the
        // template alone.
        editor->InsertFields();
        EXPECT_EQ(editor->GetTemplate(), u"Scan_");
        editor->InsertFields();
        // Each call adds a single # at the cursor, which has moved behind the inserted fields; two
        // calls give ## at the end.
        editor->InsertCounter();
        editor->InsertCounter();
        EXPECT_EQ(editor->GetTemplate(), u"Scan_<File:Name><EXIF:Model>##");
        editor->accept();
    });
    // Returns only after the queued function has accepted the dialog, so the box can be checked
    // right away.
    wizard.FilenamePage().OnEditTemplate();
    EXPECT_TRUE(ran);
    EXPECT_EQ(box->text(), QStringLiteral("Scan_<File:Name><EXIF:Model>##"));
    // Cancel leaves the box as it was.
    QTimer::singleShot(0, [] {
        if (auto* editor = dynamic_cast<orquil::acquire::CAcquireEditTemplateDlg*>(QApplication::activeModalWidget())) {
            editor->TemplateEdit()->setText(QStringLiteral("other"));
            editor->reject();
        }
    });
    wizard.FilenamePage().OnEditTemplate();
    EXPECT_EQ(box->text(), QStringLiteral("Scan_<File:Name><EXIF:Model>##"));
}

TEST(AcquireEditTemplateDialog, TheSampleShowsTheNameOrThatThereIsNoSampleFile)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    // Without a function to pick fields the editor cannot offer any, so the button is disabled.
    // The wizard test passes one and finds it enabled.
    orquil::acquire::CAcquireEditTemplateDlg editor(nullptr, {});
    EXPECT_FALSE(editor.FieldsButton()->isEnabled());
    editor.SetTemplate(u"Day_##");
    bool known = true;
    // Setting the function shows the sample at once, and each change of the template asks it
    // again. It holds known by reference, so flipping the variable changes its later answers.
    editor.SetSample([&known](const std::u16string& text, std::u16string& name) {
        name = text + u".jpg";
        return known;
    });
    EXPECT_TRUE(editor.SampleText()->isVisibleTo(&editor));
    EXPECT_EQ(editor.SampleText()->text(), QStringLiteral("Day_##.jpg"));
    editor.TemplateEdit()->setText(QStringLiteral("Night"));
    EXPECT_EQ(editor.SampleText()->text(), QStringLiteral("Night.jpg"));
    known = false;
    // The template has to change for the sample to be asked again. The function still fills in a
    // name, but its false makes the editor show the text for a missing sample file instead.
    editor.TemplateEdit()->setText(QStringLiteral("Night_#"));
    EXPECT_EQ(editor.SampleText()->text().toStdU16String(), orquil::lang::LoadString(692));
}

TEST(AcquireWizardLists, StringListsAreReadWithinTheirBytes)
{
    // In UTF-16 the list takes a and its terminator in bytes 0 to 3, then bc from byte 4. Six
    // bytes hold a whole b without a terminator and five only half of it, so both cuts drop the
    // second string.
    const std::vector<std::uint8_t> bytes = MakeStringList({u"a", u"bc"});
    EXPECT_EQ(ParseStringList(bytes.data(), bytes.size()), (std::vector<std::u16string>{u"a", u"bc"}));
    // Cut short: no terminator at all, an odd byte, nothing.
    EXPECT_EQ(ParseStringList(bytes.data(), 6), (std::vector<std::u16string>{u"a"}));
    EXPECT_EQ(ParseStringList(bytes.data(), 5), (std::vector<std::u16string>{u"a"}));
    EXPECT_TRUE(ParseStringList(bytes.data(), 0).empty());
}

} // namespace

namespace {

TEST_F(AcquireWizardTest, ClosingTheScannerWithoutAPageCancelsButKeepsScannedPages)
{
    CAcquireWizard wizard(nullptr, options.get(), services, 1);
    wizard.Start();
    wizard.SourcePage().List()->item(0)->setSelected(true);
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    wizard.ModePage().MultiScanBox()->setChecked(true);
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    dsm.images = {NativeImage(2, 2)};
    Raise(wizard, {MSG_XFERREADY, MSG_CLOSEDSREQ});
    ASSERT_EQ(wizard.OrganizePage().List()->count(), 1);
    // Scan more, then close the scanner's dialog without a page: the page already scanned stays.
    wizard.OrganizePage().ScanButton()->click();
    Raise(wizard, {MSG_CLOSEDSREQ});
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(wizard.OrganizePage().List()->count(), 1);
    // Deleting it removes its file.
    const fs::path page(wizard.OrganizePage().Pages().front());
    wizard.OrganizePage().List()->item(0)->setSelected(true);
    wizard.OrganizePage().DeleteButton()->click();
    EXPECT_FALSE(fs::exists(page));
    // With the last page deleted there is nothing to go on with.
    EXPECT_FALSE(wizard.NextButton()->isEnabled());
    wizard.close();

    CAcquireWizard fresh(nullptr, options.get(), services, 1);
    fresh.Start();
    fresh.SourcePage().List()->item(0)->setSelected(true);
    ASSERT_TRUE(fresh.PressButton(orquil::ui::PSBTN_NEXT));
    ASSERT_TRUE(fresh.PressButton(orquil::ui::PSBTN_NEXT));
    ASSERT_TRUE(fresh.PressButton(orquil::ui::PSBTN_NEXT));
    // The same message with an empty page list makes the wizard close itself as cancelled.
    Raise(fresh, {MSG_CLOSEDSREQ});
    EXPECT_FALSE(fresh.isVisible());
    EXPECT_EQ(fresh.result(), 0);
}

} // namespace

#include "import/acquire/CMobilePhoneWizard.h"
#include "import/acquire/CScreenCaptureDlg.h"
#include "import/acquire/MobilePhoneSync.h"
#include "tests/support/WindowShot.h"

#include <QImage>
#include <QPixmap>

namespace {

// Ties all pictures of the windows to one setting name, so the calls below give only the window
// and the picture's name.
void Shot(QWidget& window, const char* name)
{
    orquil::test::ShotWindow(window, name, "ORQUIL_ACQUIRE_SHOTS");
}

// Walks each window to the state worth a picture; the asserts only make sure that the wanted page
// was reached. Each block destroys its window before the next one is built.
TEST_F(AcquireWizardTest, TheWindowsShowTheirPages)
{
    {
        // The scanner road: source, mode, file name and organize with three scanned pages.
        CAcquireWizard wizard(nullptr, options.get(), services, 1);
        wizard.Start();
        Shot(wizard, "acquire-scanner-source");
        wizard.SourcePage().List()->item(1)->setSelected(true);
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        wizard.ModePage().MultiScanBox()->setChecked(true);
        Shot(wizard, "acquire-scan-mode");
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        Shot(wizard, "acquire-scan-file-name");
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        dsm.images = {NativeImage(4, 3), NativeImage(4, 3), NativeImage(4, 3)};
        Raise(wizard, {MSG_XFERREADY, MSG_CLOSEDSREQ});
        Shot(wizard, "acquire-scan-organize");
        wizard.hide();
    }
    {
        // A drive's pictures: the images page and the name page.
        acquire_test::Scratch drive("wizard-shot-drive");
        acquire_test::WriteFile(drive.Path() / "DCIM" / "100CANON" / "IMG_0001.JPG", "a");
        acquire_test::WriteFile(drive.Path() / "DCIM" / "100CANON" / "IMG_0002.JPG", "b");
        // Accepts any path as a volume, so a scratch folder can play the drive. Only the root is
        // filled in; the other fields keep their defaults.
        services.volume = [](const std::u16string& root) -> std::optional<VolumeInfo> {
            VolumeInfo fixed;
            fixed.root = root;
            return fixed;
        };
        // Given a request, the wizard starts on the drive's images instead of the source list. It
        // is passed by address, so it is a named local declared before the wizard.
        const AcquireDeviceRequest request{0, drive.U16()};
        CAcquireWizard wizard(nullptr, options.get(), services, 0, &request);
        wizard.Start();
        Shot(wizard, "acquire-drive-images");
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        Shot(wizard, "acquire-drive-name");
        wizard.hide();
    }
    {
        CMobilePhoneSync model(key + u"\\Phone");
        CMobilePhoneWizard wizard(nullptr, model, {});
        wizard.SetActivePage(0);
        Shot(wizard, "phone-wizard");
        wizard.hide();
    }
    {
        CScreenCaptureDlg dialog(nullptr);
        dialog.SetCallerFlag(1);
        dialog.SetStartFolder(dest.U16(), true);
        Shot(dialog, "screen-capture");
        dialog.reject();
    }
}

} // namespace
