/*
 * Drives PDFWizard through its own pages and buttons, with no user at the screen. The fixture
 * opens the wizard on four paths, of which two are pictures, and the tests press Next and Back,
 * change widgets and read the slides, prompts and files that result. Questions are answered from a
 * queue, and dialogs and the shell opener are replaced by functions that record their calls. The
 * build starts from a timer, so the tests stop that timer and call OnTimer themselves. Options
 * live under a registry key that is written when the wizard closes.
 */
#include "output/creators/PDFWizard.h"

#include "core/RegistrySettings.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/viewer/MultiPageTiff.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace pdf_wizard_test {

using namespace orquil::creators;
using namespace orquil::ui;
using orquil::test::ScopedTempDir;
namespace fs = std::filesystem;

constexpr char16_t kKey[] = u"Software\\PdfWizardTest";

// Opens a new wizard for each test on a new folder. The language bundle, the application object
// and the plug-ins are set up once for the suite.
class PdfWizard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt needs its application object before the first widget is created.
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        s_plugIns = new orquil::test::DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete s_plugIns;
        s_plugIns = nullptr;
    }

    void SetUp() override
    {
        fs::create_directories(Pictures());
        fs::create_directories(Out());
        ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "a.jpg", 64, 48, 1));
        ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "b.jpg", 40, 30, 2));
        ASSERT_TRUE(orquil::test::WriteMultiPageTiff(Pictures() / "scan.tif", 3));
        // The text file and the folder below are there to be refused: SetInitialFiles gets both
        // along with the pictures.
        orquil::test::WriteFile(Pictures() / "notes.txt", "not a picture");
        fs::create_directories(Pictures() / "folder");
        // Must precede Open, since the wizard takes its options from the registry when it is
        // created.
        ResetOptions();
        Open();
    }
    // Closes the wizard while the prompt service and the folder still exist; closing writes the
    // options.
    void TearDown() override { m_wizard.reset(); }

    // Puts back just the transition time; the other values under the key are not touched.
    static void ResetOptions()
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kKey);
        settings.WriteInt(u"PDFTransTime", 0);
    }
    // Also called in mid-test to see what a second wizard reads back from the registry.
    void Open()
    {
        m_wizard = std::make_unique<PDFWizard>(nullptr, kKey);
        m_wizard->SetTemporaryFolder(m_dir.path().u16string());
        m_wizard->SetInitialFiles({(Pictures() / "a.jpg").u16string(), (Pictures() / "folder").u16string(),
                                   (Pictures() / "notes.txt").u16string(), (Pictures() / "scan.tif").u16string()});
        m_wizard->show();
        m_wizard->SetActivePage(0);
    }
    fs::path Pictures() const { return m_dir.path() / "pictures"; }
    fs::path Out() const { return m_dir.path() / "out"; }
    // Maps the active page to its id by comparing pointers, which gives tests plain numbers to
    // compare. 0 means none of the six pages.
    int ActiveId() const
    {
        CPropertyPage* page = m_wizard->GetActivePage();
        if (page == m_wizard->Intro())
            return kIntroPageId;
        if (page == m_wizard->Files())
            return kFilesPageId;
        if (page == m_wizard->FileSettings())
            return kFileSettingsPageId;
        if (page == m_wizard->TransitionPage())
            return kTransitionPageId;
        if (page == m_wizard->ConvertPage())
            return kConvertPageId;
        if (page == m_wizard->BuildPage())
            return kBuildPageId;
        return 0;
    }
    // Returns the page ids from the start page on. Four steps are enough for the longest sequence,
    // the five pages of a slide show. The walk ends early at the build page or when Next returns
    // false, so a refused page shows up as a short list.
    std::vector<int> Walk(int kind)
    {
        m_wizard->Intro()->KindButton(kind)->setChecked(true);
        std::vector<int> ids{ActiveId()};
        for (int step = 0; step < 4 && ActiveId() != kBuildPageId; ++step) {
            if (!m_wizard->PressButton(PSBTN_NEXT))
                break;
            ids.push_back(ActiveId());
        }
        return ids;
    }
    /// Back through the visited pages; a pending build runs first (Back is off while it runs).
    void BackToStart()
    {
        PDFBuildPage* build = m_wizard->BuildPage();
        // A loop, because a tick may start the timer again for the next one. The timer is stopped
        // first, since the build processes events while it runs and the timer could otherwise fire
        // inside OnTimer.
        while (build->Timer()->isActive()) {
            build->Timer()->stop();
            build->OnTimer();
        }
        // Also ends when Back is refused, so a caller that depends on the first page has to check
        // or fail later.
        while (ActiveId() != kIntroPageId && m_wizard->PressButton(PSBTN_BACK)) {
        }
    }
    // Holds the texts since the test began; nothing clears them between steps.
    std::vector<std::u16string> Asked() const
    {
        std::vector<std::u16string> texts;
        for (const auto& question : m_prompts.Questions())
            texts.push_back(question.text);
        return texts;
    }
    static std::u16string S(UINT id) { return orquil::lang::LoadString(id); }

    static orquil::test::DecoderPlugIns* s_plugIns;
    ScopedTempDir m_dir;
    orquil::window::CScriptedPromptService m_prompts;
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
    // Declared last and so destroyed first, before the prompt service and the folder it uses.
    std::unique_ptr<PDFWizard> m_wizard;
};

orquil::test::DecoderPlugIns* PdfWizard::s_plugIns = nullptr;

TEST_F(PdfWizard, EachKindHasItsPageSequence)
{
    // Set in advance, because leaving the transition page needs a usable output path.
    m_wizard->TransitionPage()->Path()->setText(QString::fromStdString((Out() / "show.pdf").string()));
    EXPECT_EQ(Walk(kPdfSlideShow), (std::vector<int>{kIntroPageId, kFilesPageId, kFileSettingsPageId,
                                                     kTransitionPageId, kBuildPageId}));
    BackToStart();
    m_wizard->ConvertPage()->LoadOptions(m_wizard->Options());
    ASSERT_EQ(ActiveId(), kIntroPageId);
    m_wizard->Intro()->KindButton(kPdfImages)->setChecked(true);
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    // Images lead from the files page straight to the convert page; the two slide pages are passed
    // over.
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    EXPECT_EQ(ActiveId(), kConvertPageId);
    BackToStart();
    m_wizard->Intro()->KindButton(kPdfPerImage)->setChecked(true);
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    EXPECT_TRUE(m_wizard->Files()->MoveUpButton()->isHidden()) << "one PDF per picture has no order";
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_BACK));
    // The buttons must follow the kind at each visit to the files page, so the test goes back and
    // checks that they return.
    m_wizard->Intro()->KindButton(kPdfImages)->setChecked(true);
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    EXPECT_FALSE(m_wizard->Files()->MoveUpButton()->isHidden());
}

TEST_F(PdfWizard, TheFilesPageTakesOnlyPicturesAndKeepsSlideSettings)
{
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    QListWidget* list = m_wizard->Files()->List();
    ASSERT_EQ(list->count(), 2) << "the folder and the text file are left out";
    EXPECT_EQ(m_wizard->GetWizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
    // Files added here are refused with a message, while the initial ones were dropped silently:
    // the single entry below comes from this call.
    m_wizard->Files()->AddFiles({(Pictures() / "notes.txt").u16string(), (Pictures() / "b.jpg").u16string()});
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(Asked(), std::vector<std::u16string>{S(1468)});

    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    ASSERT_EQ(ActiveId(), kFileSettingsPageId);
    PDFFileSettingsPage* settings = m_wizard->FileSettings();
    // The rows are now a.jpg, scan.tif and b.jpg, so row 1 is the TIFF.
    settings->List()->item(1)->setSelected(true);
    settings->ApplyTransition(3); // Box
    EXPECT_EQ(m_wizard->Slides()[1]->transitionName, S(1544));
    EXPECT_TRUE(m_wizard->Slides()[0]->transitionName.empty());
    // With this button checked the selection no longer matters and the choice goes to all three
    // slides.
    settings->AllSlides()->setChecked(true);
    settings->ApplyTransition(6); // random everywhere
    // Random is kept as the number -2 with its own name. The drawing happens in the build, not
    // here.
    for (const auto& slide : m_wizard->Slides()) {
        EXPECT_EQ(slide->transitionName, S(10371));
        EXPECT_EQ(slide->transition, -2);
    }
    // Entry 0 clears the transition, which is stored as -1.
    settings->ApplyTransition(0);
    EXPECT_EQ(m_wizard->Slides()[2]->transition, -1);
    settings->AllSlides()->setChecked(false);
    settings->List()->clearSelection();
    // Marks b.jpg, in row 2, with Split so that it can be traced through the move below.
    settings->List()->item(2)->setSelected(true);
    settings->ApplyTransition(1);

    // Back and Next keep the per-slide settings, also after the order changed.
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_BACK));
    // Moves b.jpg from row 2 to row 1. Its Split must move with it, which shows that settings
    // follow the picture and not the row.
    list->setCurrentRow(2);
    m_wizard->Files()->MoveSelected(-1);
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    EXPECT_EQ(m_wizard->Slides()[1]->path, (Pictures() / "b.jpg").u16string());
    EXPECT_EQ(m_wizard->Slides()[1]->transitionName, S(21689));

    // An emptied list leaves only Back.
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_BACK));
    list->selectAll();
    m_wizard->Files()->RemoveSelected();
    EXPECT_EQ(m_wizard->GetWizardButtons(), PSWIZB_BACK);
}

TEST_F(PdfWizard, AddTakesThePicturesTheItemPickerChoseInItsOrder)
{
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    PDFFilesPage* files = m_wizard->Files();
    // The picker returns this variable by reference, so the test can change the answer between two
    // calls.
    std::optional<std::vector<std::u16string>> answer =
        std::vector<std::u16string>{(Pictures() / "b.jpg").u16string(), (Pictures() / "notes.txt").u16string(),
                                    (Pictures() / "a.jpg").u16string()};
    QWidget* owner = nullptr;
    m_wizard->SetPicturePicker([&](QWidget* parent) {
        owner = parent;
        return answer;
    });
    files->PickFiles();
    EXPECT_EQ(owner, files) << "the picker is owned by the page";
    // Two new names were offered along with a.jpg. b.jpg goes to the end, the text file is
    // refused, and a.jpg keeps its old place.
    EXPECT_EQ(files->List()->Entries(),
              (std::vector<std::u16string>{(Pictures() / "a.jpg").u16string(), (Pictures() / "scan.tif").u16string(),
                                           (Pictures() / "b.jpg").u16string()}))
        << "a picture listed already is not added twice";
    EXPECT_EQ(Asked(), std::vector<std::u16string>{S(1468)}) << "the text file is refused";
    // Cancel adds nothing and says nothing.
    answer = std::nullopt;
    files->PickFiles();
    EXPECT_EQ(files->List()->count(), 3);
    EXPECT_EQ(Asked().size(), 1u);
    EXPECT_EQ(m_wizard->GetWizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
}

TEST_F(PdfWizard, TheFilesPageMovesTheWholeSelection)
{
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    PDFFilesPage* files = m_wizard->Files();
    files->AddFiles({(Pictures() / "b.jpg").u16string()});
    auto* list = files->List();
    ASSERT_EQ(list->Entries(), (std::vector<std::u16string>{(Pictures() / "a.jpg").u16string(),
                                                            (Pictures() / "scan.tif").u16string(),
                                                            (Pictures() / "b.jpg").u16string()}));
    // Two rows move up together, not only the one with the focus.
    list->clearSelection();
    // The selected block moves past the one row above it: a, scan, b becomes scan, b, a.
    list->item(1)->setSelected(true);
    list->item(2)->setSelected(true);
    EXPECT_TRUE(files->MoveUpButton()->isEnabled());
    EXPECT_FALSE(files->MoveDownButton()->isEnabled()) << "the last row is selected";
    files->MoveSelected(-1);
    EXPECT_EQ(list->Entries(), (std::vector<std::u16string>{(Pictures() / "scan.tif").u16string(),
                                                            (Pictures() / "b.jpg").u16string(),
                                                            (Pictures() / "a.jpg").u16string()}));
    // The selection has moved with the rows and now covers 0 and 1, so the buttons swap their
    // states.
    EXPECT_FALSE(files->MoveUpButton()->isEnabled()) << "the first row is selected";
    EXPECT_TRUE(files->MoveDownButton()->isEnabled());
    // A picture dropped on the list goes in where it lands; a text file is refused.
    EXPECT_TRUE(list->DropPaths({(Pictures() / "a.jpg").u16string()}, 0));
    EXPECT_FALSE(list->DropPaths({(Pictures() / "notes.txt").u16string()}, 0));
    // A drop may repeat a picture: a.jpg is now listed twice, unlike in the picker, where a listed
    // one is skipped.
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->PathAt(0), (Pictures() / "a.jpg").u16string());
}

TEST_F(PdfWizard, TheTransitionDialogChoosesForTheSelectedOrAllSlides)
{
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    m_wizard->Files()->AddFiles({(Pictures() / "b.jpg").u16string()});
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    PDFFileSettingsPage* page = m_wizard->FileSettings();
    EXPECT_TRUE(page->PreviewButton()->isHidden()) << "no dialog without the builder";
    page->List()->item(0)->setSelected(true);
    // Returns false because no chooser is installed; the page changes nothing and asks nothing.
    EXPECT_FALSE(page->ChooseWithPreview());

    std::vector<std::u16string> asked;
    std::optional<PdfTransitionPick> answer;
    // Installed for the whole program and refers to locals of this test, so it has to be removed
    // at the end.
    SetPdfTransitionChooser([&](QWidget*, const std::u16string& current, COLORREF) {
        asked.push_back(current);
        return answer;
    });
    // The page looks for a chooser when it is entered, so it is left and entered again to make the
    // button appear.
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_BACK));
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    EXPECT_FALSE(page->PreviewButton()->isHidden());
    auto slide = [&](int i) -> const CSlidoraFile& { return *m_wizard->Slides()[static_cast<std::size_t>(i)]; };
    struct Case {
        const char* name;
        std::initializer_list<int> selected;
        std::optional<PdfTransitionPick> pick;
        std::vector<int> numbers; // each slide's transition number afterwards
    };
    // The cases build on each other, and numbers lists the state of all three slides after each
    // step. Box into the second gives -1, 3, -1. Cancel leaves that alone. Dissolve into the first
    // and third gives 5, 3, 5. Random for all then replaces even the unselected ones with -2, and
    // the last step clears the first slide alone.
    const Case cases[] = {
        {"box into the second", {1}, PdfTransitionPick{S(1544), false, false}, {-1, 3, -1}},
        {"cancelled", {0, 2}, std::nullopt, {-1, 3, -1}},
        {"dissolve into two", {0, 2}, PdfTransitionPick{S(21695), false, false}, {5, 3, 5}},
        {"random everywhere", {1}, PdfTransitionPick{{}, true, true}, {-2, -2, -2}},
        {"none into the first", {0}, PdfTransitionPick{{}, false, false}, {-1, -2, -2}},
    };
    for (const Case& c : cases) {
        page->List()->clearSelection();
        for (int row : c.selected)
            page->List()->item(row)->setSelected(true);
        answer = c.pick;
        // True means that the dialog was shown, not that something was chosen: the cancelled case
        // expects it too.
        ASSERT_TRUE(page->ChooseWithPreview()) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(slide(i).transition, c.numbers[static_cast<std::size_t>(i)]) << c.name << " slide " << i;
    }
    EXPECT_EQ(slide(1).transitionName, S(10371));
    EXPECT_TRUE(slide(0).transitionName.empty());
    // The dialog opens on the first selected slide's transition.
    ASSERT_EQ(asked.size(), 5u);
    // Third case, rows 0 and 2: the first slide had no transition yet, so the dialog was given an
    // empty name. In the fifth case the same slide holds random from the step before.
    EXPECT_EQ(asked[2], u"");
    EXPECT_EQ(asked[4], S(10371));
    SetPdfTransitionChooser({});
}

TEST_F(PdfWizard, SlideShowSettingsAreCheckedAndStored)
{
    PDFTransitionPage* page = m_wizard->TransitionPage();
    EXPECT_EQ(page->Delay()->value(), 2);
    EXPECT_EQ(page->Order()->currentIndex(), 0);
    // Zero is not accepted: the page sets the value to 1 and shows message 28.
    page->Delay()->setValue(0);
    EXPECT_EQ(page->Delay()->value(), 1);
    EXPECT_EQ(Asked(), std::vector<std::u16string>{S(28)});
    // Manual advance leaves neither a display time nor a repeat to choose.
    page->Manual()->setChecked(true);
    EXPECT_FALSE(page->Delay()->isEnabled());
    EXPECT_FALSE(page->Repeat()->isEnabled());
    page->Automatic()->setChecked(true);
    page->Repeat()->setChecked(true);

    struct Case {
        const char* what;
        fs::path path;
        std::vector<int> answers;
        bool accepted;
        std::u16string result;
    };
    orquil::test::WriteFile(Out() / "old.pdf", "old");
    // Each row lists the answers it will use up. The missing folder and the existing file ask one
    // question each; the bar and the relative path are refused without one. An accepted path is
    // compared in its final form, so show.txt has to arrive as show.pdf.
    const Case cases[] = {
        {"show.txt becomes show.pdf", Out() / "show.txt", {}, true, (Out() / "show.pdf").u16string()},
        {"no extension", Out() / "show", {}, true, (Out() / "show.pdf").u16string()},
        {"a missing folder, created", Out() / "new" / "deep" / "show.pdf", {IDYES}, true,
         (Out() / "new" / "deep" / "show.pdf").u16string()},
        {"a missing folder, declined", Out() / "none" / "show.pdf", {IDNO}, false, {}},
        {"an existing file, kept", Out() / "old.pdf", {IDNO}, false, {}},
        {"an existing file, replaced", Out() / "old.pdf", {IDYES}, true, (Out() / "old.pdf").u16string()},
        {"a bar in the name", Out() / "a|b.pdf", {}, false, {}},
        {"a relative path", fs::path("show.pdf"), {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int answer : c.answers)
            m_prompts.QueueAnswer(answer);
        std::u16string path = WithPdfExtension(c.path.u16string());
        EXPECT_EQ(page->CheckOutputFile(path), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(path, c.result);
        }
        // A queued answer that is left over means that the expected question was never asked, and
        // it would answer the next case instead.
        EXPECT_EQ(m_prompts.PendingAnswers(), 0u);
    }
    // A declined folder must not stay on disk, while the accepted one, two levels deep, must
    // exist.
    EXPECT_FALSE(fs::exists(Out() / "none"));
    // Agreeing to replace the file does not touch it yet; the check only settles the path.
    EXPECT_EQ(orquil::test::ReadFile(Out() / "old.pdf"), "old");
    EXPECT_TRUE(fs::is_directory(Out() / "new" / "deep"));

    // Stored settings switch off again, and everything is written when the wizard closes.
    page->StoreOptions(m_wizard->Options());
    EXPECT_TRUE(m_wizard->Options().repeat);
    // Stores the option on and then off again, since off has to overwrite the earlier value.
    page->Repeat()->setChecked(false);
    page->StoreOptions(m_wizard->Options());
    EXPECT_FALSE(m_wizard->Options().repeat);
    page->SetBackgroundColor(0x112233);
    page->StoreOptions(m_wizard->Options());
    // The values are read from the registry below, so the wizard must be closed first.
    m_wizard.reset();
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(settings.ReadInt(u"PDFTransTime", 0), 1) << "the delay correction set the transition time";
    EXPECT_EQ(settings.ReadInt(u"PDFDelay", 0), 1);
    // The default 7 is neither on nor off, so a result of 0 proves that the value was written. The
    // fullscreen check works the same way.
    EXPECT_EQ(settings.ReadInt(u"PDFRepeat", 7), 0);
    EXPECT_EQ(settings.ReadInt(u"PDFBGColor", 0), 0x112233);
    EXPECT_EQ(settings.ReadInt(u"PDFFullscreen", 7), 0);
    // The new wizard must show the stored delay of 1 and not the 2 seen at the start.
    Open();
    EXPECT_EQ(m_wizard->TransitionPage()->Delay()->value(), 1);
    EXPECT_EQ(m_wizard->TransitionPage()->BackgroundColor(), 0x112233u);
}

TEST_F(PdfWizard, TheOutputFolderOfOnePdfPerPictureIsChecked)
{
    m_wizard->Intro()->KindButton(kPdfPerImage)->setChecked(true);
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    ASSERT_EQ(ActiveId(), kConvertPageId);
    PDFConvertPage* page = m_wizard->ConvertPage();

    const fs::path fresh = Out() / "fresh";
    page->Path()->setText(QString::fromStdString(fresh.string()));
    // Declining the new folder keeps the wizard on this page.
    m_prompts.QueueAnswer(IDNO);
    // Accepts either result of PressButton as long as the page has not changed.
    ASSERT_FALSE(m_wizard->PressButton(PSBTN_NEXT) && ActiveId() != kConvertPageId);
    EXPECT_EQ(ActiveId(), kConvertPageId);
    EXPECT_FALSE(fs::exists(fresh)) << "No removes the folder it made";
    EXPECT_EQ(Asked().back(), S(10339));

    // The name of the second TIFF page, so the question about existing files has to cover the
    // numbered names too.
    orquil::test::WriteFile(Out() / "scan_2.pdf", "old");
    page->Path()->setText(QString::fromStdString(Out().string()));
    m_prompts.QueueAnswer(IDNO);
    m_wizard->PressButton(PSBTN_NEXT);
    EXPECT_EQ(ActiveId(), kConvertPageId);
    EXPECT_EQ(Asked().back(), S(10391));
    // Out() / "" is the same folder with a trailing separator.
    EXPECT_EQ(page->Folder(), (Out() / "").u16string()) << "the folder gets its separator";
}

TEST_F(PdfWizard, TheBuildPageRunsTheBuildAndShowsItsOutcome)
{
    std::vector<std::u16string> opened;
    // Records the target in place of starting a viewer.
    orquil::dialogs::SetShellOpenerForTest([&](HWND, std::u16string_view target) {
        opened.emplace_back(target);
        return TRUE;
    });
    struct Case {
        int kind;
        bool openShown;
    };
    for (const Case& c : {Case{kPdfImages, true}, Case{kPdfPerImage, false}}) {
        SCOPED_TRACE(c.kind);
        // Starts each kind on an empty folder, so no question about existing files comes up; no
        // answer is queued here.
        fs::remove_all(Out());
        fs::create_directories(Out());
        // In the second pass the wizard is still on the build page of the first one.
        BackToStart();
        m_wizard->Intro()->KindButton(c.kind)->setChecked(true);
        ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
        ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
        m_wizard->ConvertPage()->Path()->setText(
            QString::fromStdString(c.kind == kPdfImages ? (Out() / "images.pdf").string() : Out().string()));
        ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
        ASSERT_EQ(ActiveId(), kBuildPageId);
        PDFBuildPage* build = m_wizard->BuildPage();
        // While the build is pending there is no Back and no usable Finish, and Cancel is hidden
        // as well.
        EXPECT_EQ(m_wizard->GetWizardButtons(), PSWIZB_DISABLEDFINISH);
        EXPECT_TRUE(m_wizard->CancelButton()->isHidden());
        EXPECT_EQ(build->Heading()->text().toStdU16String(), S(10354));
        EXPECT_TRUE(build->Timer()->isActive());
        build->Timer()->stop();
        // While the run lasts the status line names the picture being added.
        std::vector<std::u16string> statuses;
        // A zero interval fires whenever events are processed, so the timer samples the status
        // line while OnTimer is busy. It gets samples only because the build lets events through
        // between pictures.
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout,
                         [&] { statuses.push_back(build->Status()->text().toStdU16String()); });
        watch.start();
        build->OnTimer();
        watch.stop();
        const std::u16string adding = S(1461);
        // Builds the expected line by putting the path in place of %s in text 1461, then looks for
        // it among the samples.
        const auto named = [&](const fs::path& picture) {
            std::u16string text = adding;
            text.replace(text.find(u"%s"), 2, picture.u16string());
            return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
        };
        EXPECT_TRUE(named(Pictures() / "a.jpg"));
        EXPECT_TRUE(named(Pictures() / "scan.tif"));
        // A second tick is needed before the outcome is checked. The timer is stopped again first
        // so that this call is the one that runs.
        build->Timer()->stop();
        build->OnTimer();
        EXPECT_EQ(build->Heading()->text().toStdU16String(), S(10352));
        EXPECT_EQ(build->Status()->text().toStdU16String(), S(10356));
        EXPECT_EQ(m_wizard->GetWizardButtons(), PSWIZB_BACK | PSWIZB_FINISH);
        // A single PDF can be opened from here; one PDF per picture gives a folder of files and no
        // button.
        EXPECT_EQ(!build->OpenButton()->isHidden(), c.openShown);
        EXPECT_EQ(build->Progress()->value(), build->Progress()->maximum());
        if (c.openShown) {
            build->OpenButton()->click();
            EXPECT_EQ(opened, std::vector<std::u16string>{(Out() / "images.pdf").u16string()});
            EXPECT_TRUE(fs::exists(Out() / "images.pdf"));
        } else {
            // The last page of scan.tif, so the whole list has been worked through.
            EXPECT_TRUE(fs::exists(Out() / "scan_3.pdf"));
        }
    }
    // A picture gone before the build: the failure texts, no open button.
    fs::remove(Pictures() / "a.jpg");
    // The wizard still lists a.jpg, so the files page lets it pass and the loss is first noticed
    // in the build.
    BackToStart();
    m_wizard->Intro()->KindButton(kPdfImages)->setChecked(true);
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    m_wizard->ConvertPage()->Path()->setText(QString::fromStdString((Out() / "again.pdf").string()));
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    PDFBuildPage* build = m_wizard->BuildPage();
    build->Timer()->stop();
    build->OnTimer();
    build->Timer()->stop();
    build->OnTimer();
    EXPECT_EQ(build->Heading()->text().toStdU16String(), S(10353));
    EXPECT_TRUE(build->OpenButton()->isHidden());
    EXPECT_FALSE(fs::exists(Out() / "again.pdf"));
    // A failed build must leave a way out: Back works, and Cancel is visible again on the earlier
    // page.
    EXPECT_TRUE(m_wizard->PressButton(PSBTN_BACK));
    EXPECT_FALSE(m_wizard->CancelButton()->isHidden());
    // The opener refers to the local vector, so it must not outlive this test.
    orquil::dialogs::SetShellOpenerForTest(nullptr);
}

TEST_F(PdfWizard, HelpOpensTheWizardsTopic)
{
    // Points the help lookup at the scratch folder, where the test puts a page for topic 15000.
    orquil::dialogs::SetHelpFolder(m_dir.path());
    orquil::test::WriteFile(m_dir.path() / "15000.html", "<html></html>");
    std::vector<std::u16string> opened;
    orquil::dialogs::SetShellOpenerForTest([&](HWND, std::u16string_view target) {
        opened.emplace_back(target);
        return TRUE;
    });
    EXPECT_TRUE(m_wizard->PressButton(PSBTN_HELP));
    // Both settings are global, so they are restored before the ASSERT below, which would leave
    // the test early on a failure.
    orquil::dialogs::SetShellOpenerForTest(nullptr);
    orquil::dialogs::SetHelpFolder({});
    ASSERT_EQ(opened.size(), 1u);
    // Looks for the file name alone, whatever form the full target takes.
    EXPECT_NE(opened[0].find(u"15000.html"), std::u16string::npos);
}

} // namespace pdf_wizard_test
