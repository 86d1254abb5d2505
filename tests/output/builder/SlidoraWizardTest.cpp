/*
 * Walks the slide show wizard from the start page to the finished build by pressing its buttons
 * and calling its page handlers. Open makes a wizard over a given selection, GoTo presses Next up
 * to a page, and RunBuild steps the build timer by hand, so no test waits for the event loop.
 * Pages share the slides and the options of the wizard: a slide set on one page is read back after
 * others were visited. Messages go to the fixture, where a test queues answers before the step
 * that asks. Output is written below the test folder.
 */
#include "output/builder/SlidoraPages.h"

#include "output/builder/BuilderTexts.h"
#include "output/slideshow/CSlideShowDlg.h"
#include "platform/base/Text.h"
#include "tests/output/builder/BuilderTestSupport.h"
#include "tests/viewer/MultiPageTiff.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <sys/stat.h>

namespace builder_test {

using namespace orquil::builder;
using namespace orquil::ui;

// The settings key given to each wizard. What one wizard stores under it is what the next one in
// the same test starts from.
constexpr char16_t kKey[] = u"Software\\SlidoraWizardTest";

class SlidoraWizard : public BuilderTest {
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        // The folder gets its pictures in the order z, m, so a listing sorted by name can be told
        // from one in order of creation. The sound file in it must be left out, and the three-page
        // scan is a single file that makes a show by itself.
        fs::create_directories(Pictures() / "folder");
        ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "folder" / "z.jpg", 20, 20, 4));
        ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "folder" / "m.jpg", 20, 20, 5));
        orquil::test::WriteFile(Pictures() / "folder" / "song.mp3", "ID3");
        ASSERT_TRUE(orquil::test::WriteMultiPageTiff(Pictures() / "scan.tif", 3));
    }
    void TearDown() override
    {
        // The wizard goes first, while the fixture state behind its services still exists.
        m_wizard.reset();
        BuilderTest::TearDown();
    }
    void Open(std::vector<std::u16string> selection)
    {
        SlidoraServices services = Services();
        services.selection = std::move(selection);
        m_wizard = std::make_unique<CSlidoraWizard>(nullptr, kKey, std::move(services));
        // Keeps the screensaver folder inside the test folder, away from that of the machine.
        m_wizard->SetScreensaverFolder(U(m_dir.path() / "machine" / "Screensavers"));
        m_wizard->show();
        m_wizard->SetActivePage(0);
    }
    // The active index depends on the page sequence of the kind chosen; the id does not, so the
    // tests compare ids.
    int Active() const { return m_wizard->IdOfPage(m_wizard->GetActivePage()); }
    bool Next() { return m_wizard->PressButton(PSBTN_NEXT); }
    bool Back() { return m_wizard->PressButton(PSBTN_BACK); }
    /// Next is refused: the page stays.
    bool NextStays()
    {
        // Compares pages instead of the return value of the button, since what counts is where the
        // wizard stands afterwards.
        const int page = Active();
        Next();
        return Active() == page;
    }
    std::vector<std::u16string> Listed() const { return m_wizard->Files()->Paths(); }
    /// Intro with the kind, then Next up to the page.
    void GoTo(int kind, int page)
    {
        m_wizard->Intro()->KindButton(kind)->setChecked(true);
        // At most eight steps, so a page that refuses Next ends in a failure and not in an endless
        // loop. The build page also ends the walk, as it is the last one.
        for (int step = 0; step < 8 && Active() != page && Active() != kBuildId; ++step)
            Next();
        // An ASSERT in a helper leaves the helper, not the test: after a failure here the calling
        // test goes on.
        ASSERT_EQ(Active(), page);
    }
    void BackToIntro()
    {
        CSlidoraBuildPage* build = m_wizard->Build();
        // Back is not offered while a build is pending, so a started build is first run to its end
        // by hand.
        while (build->Timer()->isActive()) {
            build->Timer()->stop();
            build->OnTimer();
        }
        for (int step = 0; step < 8 && Active() != kIntroId; ++step)
            Back();
    }
    /// Runs the build page's steps by hand until it is done.
    void RunBuild()
    {
        CSlidoraBuildPage* build = m_wizard->Build();
        // Stopping the timer before the call keeps a step from running twice; a step that has more
        // to do starts it again. The limit of four ends the loop if a build does not finish.
        for (int i = 0; i < 4 && build->Timer()->isActive(); ++i) {
            build->Timer()->stop();
            build->OnTimer();
        }
    }
    std::u16string Out(const char* name) const { return U(m_dir.path() / "out" / name); }

    std::unique_ptr<CSlidoraWizard> m_wizard;
};

TEST_F(SlidoraWizard, EachKindHasItsPageSequenceAndSlidesSurviveTheChange)
{
    Open({Picture("a.jpg"), Picture("b.jpg")});
    ASSERT_TRUE(Next());
    EXPECT_EQ(m_wizard->Sequence(), (std::vector<int>{kFilesId, kFileSettingsId, kSettingsId, kOutputId, kBuildId}));
    ASSERT_TRUE(Next());
    ASSERT_EQ(Active(), kFileSettingsId);
    // A reference kept across the page changes below: the slides are updated in the container of
    // the wizard, and the checks read their current state.
    auto& slides = m_wizard->Slides();
    ASSERT_EQ(slides.size(), 2u);
    slides[0]->transition = 5; // not a Flash transition
    slides[0]->transitionName = u"Wheel";
    slides[1]->transition = 4;
    slides[1]->transitionName = u"Iris";
    // Half a second, below what kind 2 allows. It is raised to 1000 by the time the file settings
    // page shows again.
    slides[1]->slideDuration = 500;
    BackToIntro();

    m_wizard->Intro()->KindButton(2)->setChecked(true);
    ASSERT_TRUE(Next());
    EXPECT_EQ(m_wizard->Sequence(),
              (std::vector<int>{kFilesId, kFileSettingsId, kFlashSettingsId, kFlashOutputId, kBuildId}));
    ASSERT_EQ(slides.size(), 2u);
    // Index and name have to be cleared together, because the slide list shows a name before it
    // looks at the index.
    EXPECT_EQ(slides[0]->transition, -1);
    EXPECT_TRUE(slides[0]->transitionName.empty());
    EXPECT_EQ(slides[1]->transition, 4) << "a transition Flash knows stays";
    ASSERT_TRUE(Next());
    EXPECT_EQ(slides[1]->slideDuration, 1000) << "Flash slides last at least a second";
    // Kind 2 hides the sound and caption lines. The same list shows the sound again for kind 1
    // further down, so hiding must be undone on a change of kind.
    EXPECT_FALSE(m_wizard->FileSettings()->List()->ShowsAudio());
    EXPECT_FALSE(m_wizard->FileSettings()->List()->ShowsCaption());
    ASSERT_TRUE(Next());
    EXPECT_EQ(Active(), kFlashSettingsId);
    ASSERT_TRUE(Next());
    EXPECT_EQ(Active(), kFlashOutputId);

    BackToIntro();
    m_wizard->Intro()->KindButton(1)->setChecked(true);
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Next());
    EXPECT_TRUE(m_wizard->FileSettings()->List()->ShowsAudio());
    ASSERT_TRUE(Next());
    EXPECT_EQ(Active(), kSettingsId);
    CSlidoraGeneralTab* general = m_wizard->Settings()->General();
    // Kind 1 forces these choices: the boxes are set and also disabled, so the user cannot turn
    // them back.
    EXPECT_TRUE(general->Repeat()->isChecked()) << "a screensaver repeats";
    EXPECT_TRUE(general->Automatic()->isChecked());
    EXPECT_FALSE(general->Manual()->isEnabled());
    EXPECT_FALSE(general->Repeat()->isEnabled());
    EXPECT_FALSE(general->AutoHide()->isEnabled());
    ASSERT_TRUE(Next());
    EXPECT_EQ(Active(), kOutputId);
    EXPECT_TRUE(m_wizard->Output()->OutputText().ends_with(u".scr"));
}

TEST_F(SlidoraWizard, TheFilesPageListsFolderPicturesFirstAndOnlyStillPictures)
{
    Open({Picture("folder"), Picture("c.jpg"), Picture("notes.txt"), Picture("a.jpg")});
    ASSERT_TRUE(Next());
    // Pictures from the folder come first, sorted by name, then the single files in the order
    // selected, c before a. The text file and the song are left out.
    EXPECT_EQ(Listed(),
              (std::vector<std::u16string>{U(Pictures() / "folder" / "m.jpg"), U(Pictures() / "folder" / "z.jpg"),
                                           Picture("c.jpg"), Picture("a.jpg")}));
    EXPECT_EQ(m_wizard->GetWizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
    // Returns nonzero while thumbnails are outstanding, so the loop below ends when the last one
    // is in.
    EXPECT_EQ(m_wizard->OnKickIdle(), 1) << "the idle step brings the thumbnails one by one";
    while (m_wizard->OnKickIdle() != 0) {
    }
    EXPECT_FALSE(m_wizard->Files()->List()->item(0)->icon().isNull());

    // Adding: a picture already listed is not added twice; a file that is no picture is refused.
    m_picked = {Picture("b.jpg"), Picture("a.jpg"), Picture("tune.wav")};
    // Of the three picked files, b.jpg is new, a.jpg is already listed and tune.wav is no picture.
    // Four entries become five, and one message is expected.
    m_wizard->Files()->OnAddFiles();
    EXPECT_EQ(Listed().size(), 5u);
    EXPECT_EQ(Listed().back(), Picture("b.jpg"));
    EXPECT_TRUE(WasAsked(S(IDS_BUILDER_NOT_PICTURES)));
}

// Next depends on the number of pages to show, not of files: one file with three pages is enough,
// one with a single page is not. An emptied list leaves Back alone in both cases.
TEST_F(SlidoraWizard, OneSinglePagePictureIsNotAShowButOneThreePageScanIs)
{
    struct Case {
        const char* picture;
        unsigned buttons;
    };
    for (const Case& c : {Case{"a.jpg", PSWIZB_BACK}, Case{"scan.tif", PSWIZB_BACK | PSWIZB_NEXT}}) {
        SCOPED_TRACE(c.picture);
        Open({Picture(c.picture)});
        ASSERT_TRUE(Next());
        EXPECT_EQ(m_wizard->GetWizardButtons(), c.buttons);
        m_wizard->Files()->List()->selectAll();
        m_wizard->Files()->OnRemoveFiles();
        EXPECT_EQ(m_wizard->GetWizardButtons(), PSWIZB_BACK);
    }
}

// Selected rows are gathered into one block that moves by a row. Moving b and d up from a b c d
// puts them above a and gives b d a c; moving a and c down puts them below d, with the same
// result. A block already at the top stays.
TEST_F(SlidoraWizard, MovingKeepsTheSelectionTogetherAndInOrder)
{
    struct Case {
        std::vector<int> selected;
        bool up;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {{0}, true, {"a", "b", "c", "d"}},  {{1, 3}, true, {"b", "d", "a", "c"}},  {{2}, true, {"a", "c", "b", "d"}},
        {{2}, false, {"a", "b", "d", "c"}}, {{0, 2}, false, {"b", "d", "a", "c"}},
    };
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "d.jpg", 30, 30, 9));
    for (const Case& c : cases) {
        Open({Picture("a.jpg"), Picture("b.jpg"), Picture("c.jpg"), Picture("d.jpg")});
        ASSERT_TRUE(Next());
        QListWidget* list = m_wizard->Files()->List();
        // The test decides the selection alone, whatever the page selected on opening.
        list->clearSelection();
        for (int row : c.selected)
            list->item(row)->setSelected(true);
        if (c.up)
            m_wizard->Files()->OnMoveUp();
        else
            m_wizard->Files()->OnMoveDown();
        std::vector<std::string> order;
        for (const std::u16string& path : Listed())
            order.push_back(fs::path(path).stem().string());
        EXPECT_EQ(order, c.order);
        // The selection has to follow the moved pictures, so a second press would move the same
        // block on.
        EXPECT_EQ(list->selectedItems().size(), static_cast<qsizetype>(c.selected.size()));
    }
}

TEST_F(SlidoraWizard, SlidesKeepTheirSettingsAndNewOnesTakeTheirSoundFromBesideThem)
{
    // The twin must be on disk before the file settings page opens, because a new slide looks for
    // its sound then.
    orquil::test::WriteFile(Pictures() / "b.wav", "RIFF....WAVE");
    m_annotated = {Picture("c.jpg")};
    Open({Picture("a.jpg"), Picture("b.jpg"), Picture("c.jpg")});
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Next());
    auto& slides = m_wizard->Slides();
    ASSERT_EQ(slides.size(), 3u);
    EXPECT_TRUE(slides[0]->audioFile.empty());
    // Mode 0 with an empty file is how a slide without sound starts; it is not set to -1.
    EXPECT_EQ(slides[0]->audioMode, 0);
    EXPECT_EQ(slides[1]->audioFile, Picture("b.wav")) << "the .wav twin";
    EXPECT_EQ(slides[1]->audioMode, 0);
    EXPECT_EQ(slides[2]->audioMode, 1) << "the annotation";
    slides[0]->caption = u"first";
    slides[0]->slideDuration = 7000;

    ASSERT_TRUE(Back());
    QListWidget* list = m_wizard->Files()->List();
    list->clearSelection();
    list->item(0)->setSelected(true);
    // The order becomes b, a, c. Slides are matched to pictures by path, so caption and duration
    // move from index 0 to 1.
    m_wizard->Files()->OnMoveDown();
    ASSERT_TRUE(Next());
    ASSERT_EQ(slides.size(), 3u);
    EXPECT_EQ(slides[1]->caption, u"first") << "the settings follow the picture";
    EXPECT_EQ(slides[1]->slideDuration, 7000);

    ASSERT_TRUE(Back());
    list->clearSelection();
    list->item(1)->setSelected(true);
    m_wizard->Files()->OnRemoveFiles();
    // This Next drops the slide of the removed picture. Without it the picture would be back in
    // the list before the slides were compared again, and its settings could survive.
    ASSERT_TRUE(Next());
    EXPECT_EQ(slides.size(), 2u);
    ASSERT_TRUE(Back());
    m_picked = {Picture("a.jpg")};
    m_wizard->Files()->OnAddFiles();
    ASSERT_TRUE(Next());
    ASSERT_EQ(slides.size(), 3u);
    EXPECT_EQ(slides[2]->path, Picture("a.jpg"));
    EXPECT_TRUE(slides[2]->caption.empty()) << "a picture removed and added again is a new slide";
    // The duration a new slide gets, in milliseconds. The 7000 set before is gone with the old
    // slide.
    EXPECT_EQ(slides[2]->slideDuration, 2000);
}

TEST_F(SlidoraWizard, ALinkOfTheSlideListWritesTheDialogsResultIntoTheChosenSlides)
{
    Open({Picture("a.jpg"), Picture("b.jpg"), Picture("c.jpg")});
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Next());
    CSlidoraFileSettingsPage* page = m_wizard->FileSettings();
    CSlidoraListBox* list = page->List();
    auto& slides = m_wizard->Slides();
    list->clearSelection();
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);

    // The runner takes the place of the modal loop: it receives the prepared dialog, acts as the
    // user and returns the result. It stays in place until the next call replaces it.
    SetSlideDialogRunnerForTest([](QDialog& dialog) {
        // A cast to a reference throws if the command opened another kind of dialog, so the test
        // cannot go on with the wrong one.
        auto& durations = dynamic_cast<CSlidoraDurationDlg&>(dialog);
        EXPECT_EQ(durations.SlideEdit()->text(), QStringLiteral("2"));
        // The link clicked was that of the transition time, so the dialog opens on that edit
        // although it holds both times.
        EXPECT_EQ(durations.focusTransition, 1);
        durations.SlideEdit()->setText(QStringLiteral("9"));
        durations.TransitionEdit()->setText(QStringLiteral("3"));
        // Just the transition time goes to all slides. The slide time still goes to the selected
        // rows 0 and 2, which leaves slide 1 at 2000.
        durations.TransitionAll()->setChecked(true);
        durations.accept();
        return durations.result();
    });
    EXPECT_EQ(page->OnSlideCommand(0, kLinkTransitionTime), 1);
    EXPECT_EQ(slides[0]->slideDuration, 9000);
    EXPECT_EQ(slides[1]->slideDuration, 2000) << "not selected";
    EXPECT_EQ(slides[2]->slideDuration, 9000);
    for (const auto& slide : slides)
        EXPECT_EQ(slide->transitionDuration, 3000) << "applied to all";

    SetSlideDialogRunnerForTest([](QDialog& dialog) {
        auto& caption = dynamic_cast<CSlidoraCaptionDlg&>(dialog);
        caption.Edit()->setText(QStringLiteral("At dusk"));
        caption.accept();
        return caption.result();
    });
    // The click is on row 2, but slide 0 is selected with it and takes the caption too.
    EXPECT_EQ(page->OnSlideCommand(2, kLinkCaption), 1);
    EXPECT_EQ(slides[0]->caption, u"At dusk");
    EXPECT_TRUE(slides[1]->caption.empty());

    SetSlideDialogRunnerForTest([](QDialog& dialog) {
        auto& transition = dynamic_cast<CSlidoraTransitionDlg&>(dialog);
        // The last row is random, stored as -2 together with a name of its own, not with the text
        // of the row.
        transition.List()->setCurrentRow(transition.List()->count() - 1);
        transition.accept();
        return transition.result();
    });
    EXPECT_EQ(page->OnSlideCommand(0, kLinkTransition), 1);
    EXPECT_EQ(slides[2]->transition, -2);
    EXPECT_EQ(slides[2]->transitionName, S(IDS_BUILDER_RANDOM_NAME));

    bool opened = false;
    SetSlideDialogRunnerForTest([&opened](QDialog&) {
        opened = true;
        return 0;
    });
    // The wizard has three slides, so row 7 has none. The command must return before it opens a
    // dialog, which the flag shows.
    EXPECT_EQ(page->OnSlideCommand(7, kLinkCaption), 0) << "no slide in that row";
    EXPECT_FALSE(opened);
}

TEST_F(SlidoraWizard, AProjectOpensWithItsKindAndSaysHowManyFilesAreGone)
{
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "d.jpg", 30, 30, 9));
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Pictures() / "e.jpg", 30, 30, 8));
    Open({Picture("a.jpg"), Picture("b.jpg"), Picture("c.jpg"), Picture("d.jpg"), Picture("e.jpg")});
    m_wizard->Intro()->KindButton(2)->setChecked(true);
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Next());
    // Marks the slide data as coming from the project, since a slide made afresh from a.jpg has no
    // caption.
    m_wizard->Slides()[0]->caption = u"kept";
    const std::u16string project = U(m_dir.path() / "Show.kvd");
    ASSERT_TRUE(m_wizard->WriteProject(project));
    // Removed after saving, so the project names five pictures of which three cannot be found. The
    // message must give that 3.
    for (const char* gone : {"c.jpg", "d.jpg", "e.jpg"})
        fs::remove(Pictures() / gone);

    Open({Picture("b.jpg")});
    m_wizard->Intro()->ActionButton(1)->setChecked(true);
    m_wizard->Intro()->Recent()->setEditText(QString::fromStdU16String(project));
    ASSERT_TRUE(Next());
    EXPECT_EQ(Active(), kFilesId);
    EXPECT_TRUE(WasAsked(FormatText(IDS_BUILDER_FILES_MISSING, u"3")));
    EXPECT_EQ(m_wizard->Intro()->kind, 2) << "the project's kind";
    // Position 2 holds the settings page, which differs between the kinds, so it shows that the
    // sequence was rebuilt for the kind in the project.
    EXPECT_EQ(m_wizard->Sequence().at(2), kFlashSettingsId);
    EXPECT_EQ(m_wizard->GetProjectPath(), project);
    EXPECT_EQ(Listed(), (std::vector<std::u16string>{Picture("a.jpg"), Picture("b.jpg")}))
        << "the project's pictures, not the frame's selection";
    EXPECT_EQ(m_wizard->Slides().at(0)->caption, u"kept");
    EXPECT_EQ(m_wizard->Options().GetRecentFiles().front(), project);
}

TEST_F(SlidoraWizard, AProjectThatIsNotThereOrNotAProjectKeepsTheStartPage)
{
    // The root element is not closed, so the file exists but cannot be read. It must give another
    // message than a file that is missing.
    orquil::test::WriteFile(m_dir.path() / "broken.kvd", "<MiniSlidora><Type>Slideshow</Type>");
    struct Case {
        const char* file;
        UINT text;
    };
    for (const Case& c :
         {Case{"gone.kvd", IDS_BUILDER_PROJECT_MISSING}, Case{"broken.kvd", IDS_BUILDER_PROJECT_UNREADABLE}}) {
        Open({Picture("a.jpg"), Picture("b.jpg")});
        const std::u16string path = U(m_dir.path() / c.file);
        m_wizard->Intro()->ActionButton(1)->setChecked(true);
        m_wizard->Intro()->Recent()->setEditText(QString::fromStdU16String(path));
        EXPECT_TRUE(NextStays());
        EXPECT_EQ(Active(), kIntroId);
        EXPECT_TRUE(WasAsked(FormatText(c.text, path))) << c.file;
    }
}

TEST_F(SlidoraWizard, TheRecentProjectsKeepTenWithoutCaseDoubles)
{
    Open({});
    CSlidoraOptions& options = m_wizard->Options();
    // Adds showa to showl, twelve in all, so the two oldest fall out. The next path equals showe
    // apart from case: it replaces that entry and moves to the front, and the count stays at ten.
    for (int i = 0; i < 12; ++i)
        options.AddRecentFile(u"/p/show" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".kvd");
    options.AddRecentFile(u"/P/SHOWE.KVD");
    const auto& recent = options.GetRecentFiles();
    EXPECT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), u"/P/SHOWE.KVD");
    EXPECT_EQ(
        std::count_if(recent.begin(), recent.end(),
                      [](const std::u16string& path) { return orquil::text::EqualsNoCase(path, u"/p/showe.kvd"); }),
        1);
}

TEST_F(SlidoraWizard, TheSettingsPageChecksTheDelayAndTheMusic)
{
    Open({Picture("a.jpg"), Picture("b.jpg")});
    GoTo(0, kSettingsId);
    CSlidoraGeneralTab* general = m_wizard->Settings()->General();
    // A spin box clamps what it is given, so the range is widened to let 61 through to the check
    // of the page. 60 is the highest value that passes.
    general->Delay()->setRange(0, 999);
    general->Delay()->setValue(61);
    EXPECT_TRUE(NextStays());
    EXPECT_TRUE(WasAsked(S(IDS_BUILDER_DELAY_INVALID)));
    general->Delay()->setValue(60);
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Back());

    m_chosen = Picture("notes.txt");
    // Adding does not check the file; the text file enters the list and is refused on Next. That
    // is why it has to be removed before the page lets go.
    general->OnAddMusic();
    EXPECT_TRUE(NextStays());
    EXPECT_TRUE(WasAsked(FormatText(IDS_BUILDER_NOT_AUDIO, Picture("notes.txt"))));
    general->Music()->setCurrentRow(0);
    general->OnRemoveMusic();
    m_chosen = Picture("tune.wav");
    general->OnAddMusic();
    EXPECT_TRUE(Next());
    EXPECT_EQ(m_wizard->Options().GetRecentAudioFolder(), U(Pictures()));

    // Manual advance turns the music off.
    ASSERT_TRUE(Back());
    general->Manual()->setChecked(true);
    EXPECT_FALSE(general->MusicMode(1)->isEnabled());
    // The state of this button is brought up to date in the idle step, so it is read after one.
    m_wizard->OnKickIdle();
    EXPECT_FALSE(general->RemoveMusicButton()->isEnabled());
}

// Each text's font button chooses the font and its colour as one, and the build takes both.
TEST_F(SlidoraWizard, TheFontButtonsChooseTheFontWithItsColour)
{
    Open({Picture("a.jpg"), Picture("b.jpg")});
    GoTo(0, kSettingsId);
    CSlidoraTextTab* text = m_wizard->Settings()->TextTab();
    text->UseHeader()->setChecked(true);
    text->UseFooter()->setChecked(true);
    struct Case {
        int band;
        COLORREF colour;
        const char16_t* face;
    };
    // The three colours and faces differ, so a band that writes into the place of another is
    // noticed. A COLORREF has red in its lowest byte, which makes 0x0000FF red.
    const Case cases[] = {{0, 0x0000FF, u"Serif"}, {1, 0x00FF00, u"Sans"}, {2, 0xFF0000, u"Mono"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        // A marker value: if the chooser was not called or was not given a colour, it is still 1
        // after the click.
        COLORREF offered = 1;
        orquil::slideshow::SetCaptionFontChooser(
            [&](QWidget*, orquil::slideshow::SlideLogFont& font, COLORREF& colour) {
                offered = colour;
                // copy writes no terminator, so the name is zeroed first, and at most 31
                // characters are copied to keep one at the end.
                std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
                std::u16string(c.face).copy(font.lfFaceName, 31);
                colour = c.colour;
                return true;
            });
        text->FontButton(c.band)->click();
        // The chooser is global and its lambda holds references to variables of this pass, so it
        // has to be taken out before they go out of scope.
        orquil::slideshow::SetCaptionFontChooser({});
        EXPECT_NE(offered, 1u) << "the chooser starts from the colour in force";
    }
    CSlidoraOptions& stored = m_wizard->Options();
    // Writes the tab into the options directly, without leaving the page, so the colours and the
    // font can be read back at once.
    text->StoreToOptions(stored);
    EXPECT_EQ(stored.GetHeaderFontColor(), 0x0000FFu);
    EXPECT_EQ(stored.GetFooterFontColor(), 0x00FF00u);
    EXPECT_EQ(stored.GetCaptionFontColor(), 0xFF0000u);
    orquil::slideshow::SlideLogFont font{};
    stored.GetCaptionFont(font);
    EXPECT_EQ(std::u16string(font.lfFaceName), u"Mono");
}

TEST_F(SlidoraWizard, TheOutputPagesCheckTheProjectAndTheOutputFile)
{
    fs::create_directories(m_dir.path() / "out");
    Open({Picture("a.jpg"), Picture("b.jpg")});
    GoTo(0, kOutputId);
    CSlidoraOutputPage* output = m_wizard->Output();
    output->SaveProject()->setChecked(true);
    // The bar is not allowed in a name. The output path is valid, so the refusal comes from the
    // project path alone.
    output->ProjectPath()->setText(QString::fromStdU16String(Out("a|b.kvd")));
    output->OutputPath()->setText(QString::fromStdU16String(Out("show.exe")));
    EXPECT_TRUE(NextStays());
    EXPECT_TRUE(WasAsked(S(IDS_BUILDER_BAD_CHARACTERS)));
    EXPECT_FALSE(fs::exists(m_dir.path() / "out" / "a|b.kvd"));

    orquil::test::WriteFile(m_dir.path() / "out" / "other.kvd", "someone's project");
    output->ProjectPath()->setText(QString::fromStdU16String(Out("other.kvd")));
    // Answers the question about replacing a file this wizard neither opened nor saved. No keeps
    // the page, and the contents must be unchanged.
    m_prompts.QueueAnswer(IDNO);
    EXPECT_TRUE(NextStays());
    EXPECT_TRUE(WasAsked(FormatText(IDS_BUILDER_REPLACE_FILE, u"other.kvd")));
    EXPECT_EQ(orquil::test::ReadFile(m_dir.path() / "out" / "other.kvd"), "someone's project");

    output->ProjectPath()->setText(QString::fromStdU16String(Out("mine.kvd")));
    // The name has no extension and its folder does not exist. The extension is added even so, and
    // the project is saved before the output is tested, so a refused Next can still leave the
    // project on disk.
    output->OutputPath()->setText(QString::fromStdU16String(U(m_dir.path() / "missing" / "show")));
    EXPECT_TRUE(NextStays());
    EXPECT_TRUE(WasAsked(S(IDS_BUILDER_CANNOT_CREATE))) << "the output page makes no folder";
    EXPECT_EQ(output->OutputText(), U(m_dir.path() / "missing" / "show.exe"));
    EXPECT_TRUE(fs::exists(m_dir.path() / "out" / "mine.kvd")) << "the project was saved first";
    EXPECT_EQ(m_wizard->GetProjectPath(), Out("mine.kvd"));

    // Saving over the project opened (or saved) before asks nothing.
    const std::size_t asked = Asked().size();
    // mine.kvd is now the project of this wizard and is overwritten without a question; the number
    // of messages must not grow.
    output->OutputPath()->setText(QString::fromStdU16String(Out("show.exe")));
    EXPECT_TRUE(Next());
    EXPECT_EQ(Asked().size(), asked);
    EXPECT_FALSE(fs::exists(m_dir.path() / "out" / "show.exe")) << "the creation test leaves nothing";
}

TEST_F(SlidoraWizard, ARelativeOutputIsRefusedAndANewOutputPageProposesTheLastFolder)
{
    fs::create_directories(m_dir.path() / "out");
    Open({Picture("a.jpg"), Picture("b.jpg")});
    GoTo(0, kOutputId);
    CSlidoraOutputPage* output = m_wizard->Output();
    output->SaveProject()->setChecked(false);
    // A bare file name would depend on the working folder, so it is refused like a place that
    // cannot be written.
    output->OutputPath()->setText(QStringLiteral("show.exe"));
    EXPECT_TRUE(NextStays());
    EXPECT_TRUE(WasAsked(S(IDS_BUILDER_CANNOT_CREATE)));

    // A project named without its folder is refused too: it would land in the working folder.
    output->OutputPath()->setText(QString::fromStdU16String(Out("mine.exe")));
    output->SaveProject()->setChecked(true);
    output->ProjectPath()->setText(QStringLiteral("Relative Project.kvd"));
    EXPECT_TRUE(NextStays());
    EXPECT_FALSE(fs::exists(fs::current_path() / "Relative Project.kvd"));
    output->SaveProject()->setChecked(false);
    ASSERT_TRUE(Back());
    // Leaves the page for good and comes back. The proposal keeps the folder of the path last
    // entered but goes back to the default name, so mine.exe becomes the program name with .exe.
    BackToIntro();
    GoTo(0, kOutputId);
    EXPECT_EQ(output->OutputText(), Out((orquil::text::Utf16ToUtf8(S(IDS_BUILDER_PROGRAM_NAME)) + ".exe").c_str()))
        << "the default name in the folder used before";
}

TEST_F(SlidoraWizard, TheFlashOutputPageFixesTheExtensionAndTheSizeAndMakesTheFolder)
{
    Open({Picture("a.jpg"), Picture("b.jpg")});
    GoTo(2, kFlashOutputId);
    CSlidoraFlashOutputPage* page = m_wizard->FlashOutput();
    page->SaveProject()->setChecked(false);
    page->OutputPath()->setText(QString::fromStdU16String(U(m_dir.path() / "new" / "movie.gif")));
    page->FlashWidth()->setValue(5);
    page->FlashHeight()->setValue(300);
    // One Next makes several corrections: .gif becomes .swf and the width 5 is raised to 10, while
    // the height of 300 is kept. The page still stays, so the user sees the changed size.
    EXPECT_TRUE(NextStays());
    EXPECT_EQ(page->OutputText(), U(m_dir.path() / "new" / "movie.swf"));
    EXPECT_EQ(page->FlashWidth()->value(), 10);
    EXPECT_EQ(page->FlashHeight()->value(), 300);
    EXPECT_TRUE(WasAsked(S(IDS_BUILDER_SIZE_TOO_SMALL)));

    page->OutputPath()->setText(QString::fromStdU16String(U(m_dir.path() / "new" / "movie.SWF")));
    // The folder is made after a yes; this page asks, while the other output page refuses a
    // missing folder.
    m_prompts.QueueAnswer(IDYES);
    EXPECT_TRUE(Next());
    EXPECT_TRUE(WasAsked(S(IDS_BUILDER_CREATE_FOLDER)));
    EXPECT_TRUE(fs::is_directory(m_dir.path() / "new"));
    EXPECT_EQ(page->OutputText(), U(m_dir.path() / "new" / "movie.SWF")) << "capitals are left alone";
}

TEST_F(SlidoraWizard, ManualAdvanceOnTheFlashPageClearsRepeatAndHiddenButtons)
{
    Open({Picture("a.jpg"), Picture("b.jpg")});
    GoTo(2, kFlashSettingsId);
    CSlidoraFlashSettingsPage* page = m_wizard->FlashSettings();
    page->Repeat()->setChecked(true);
    page->HideButtons()->setChecked(true);
    // Called as the button would do it. Repeat is disabled at once, and by the time Next is done
    // both boxes are cleared as well.
    page->OnManualAdvance();
    EXPECT_FALSE(page->Repeat()->isEnabled());
    ASSERT_TRUE(Next());
    EXPECT_FALSE(page->Repeat()->isChecked());
    EXPECT_FALSE(page->HideButtons()->isChecked());
    page->SaveToOptions(m_wizard->Options());
    EXPECT_EQ(m_wizard->Options().GetFlashSettings()->manualAdvance, 1);
    // The option has the opposite sense of the box: with HideButtons cleared, showButtons is 1.
    // Manual advance needs the buttons to be there.
    EXPECT_EQ(m_wizard->Options().GetFlashSettings()->showButtons, 1);
}

TEST_F(SlidoraWizard, AFlashBuildWritesTheMovieAndOffersToOpenIt)
{
    fs::create_directories(m_dir.path() / "out");
    Open({Picture("a.jpg"), Picture("b.jpg")});
    GoTo(2, kFlashOutputId);
    m_wizard->FlashOutput()->SaveProject()->setChecked(false);
    m_wizard->FlashOutput()->OutputPath()->setText(QString::fromStdU16String(Out("movie.swf")));
    ASSERT_TRUE(Next());
    ASSERT_EQ(Active(), kBuildId);
    CSlidoraBuildPage* build = m_wizard->Build();
    // The build has not run yet, as it waits for its timer. Until it ends the user can neither go
    // back nor finish, and Cancel is hidden; Back brings Cancel out again at the end.
    EXPECT_EQ(m_wizard->GetWizardButtons(), PSWIZB_DISABLEDFINISH);
    EXPECT_TRUE(m_wizard->CancelButton()->isHidden());
    RunBuild();
    EXPECT_EQ(build->Status()->text().toStdU16String(), S(IDS_BUILDER_DONE));
    EXPECT_GT(fs::file_size(m_dir.path() / "out" / "movie.swf"), 100u);
    EXPECT_FALSE(build->OpenButton()->isHidden());
    // Installing belongs to screensavers; a movie offers to be opened instead.
    EXPECT_TRUE(build->InstallButton()->isHidden());
    EXPECT_EQ(m_wizard->GetWizardButtons(), PSWIZB_BACK | PSWIZB_FINISH);
    EXPECT_EQ(m_wizard->GetOutputPath(), Out("movie.swf"));
    ASSERT_TRUE(Back());
    EXPECT_FALSE(m_wizard->CancelButton()->isHidden());
}

TEST_F(SlidoraWizard, AScreensaverBuildOffersItsInstallationAndAStoppedBuildLeavesNoHalfWrittenFile)
{
    fs::create_directories(m_dir.path() / "out");
    const fs::path player = m_dir.path() / "player";
    // A small script stands in for the player. The build uses it as the base of the show, so its
    // contents do not matter here.
    orquil::test::WriteFile(player, "#!/bin/sh\nexit 0\n");
    fs::permissions(player, fs::perms::owner_all);
    Open({Picture("a.jpg"), Picture("b.jpg")});
    m_wizard->SetBasePlayerPath(U(player));
    GoTo(1, kOutputId);
    m_wizard->Output()->SaveProject()->setChecked(false);
    m_wizard->Output()->OutputPath()->setText(QString::fromStdU16String(Out("show.scr")));
    ASSERT_TRUE(Next());
    CSlidoraBuildPage* build = m_wizard->Build();
    // A first build stopped at once leaves nothing at all.
    build->SetPumpHookForTest([build] { build->OnStopBuild(); });
    RunBuild();
    EXPECT_EQ(build->Status()->text().toStdU16String(), S(IDS_BUILDER_FAILED));
    EXPECT_TRUE(fs::is_empty(m_dir.path() / "out"));
    // Back and Next enter the build page anew and start its timer again. The hook is removed
    // before the second run, or it would stop that one too.
    ASSERT_TRUE(Back());
    ASSERT_TRUE(Next());
    build->SetPumpHookForTest({});
    RunBuild();
    EXPECT_EQ(build->Status()->text().toStdU16String(), S(IDS_BUILDER_DONE));
    EXPECT_TRUE(fs::exists(m_dir.path() / "out" / "show.scr"));
    EXPECT_FALSE(build->TryButton()->isHidden());
    EXPECT_FALSE(build->InstallButton()->isHidden());
    EXPECT_FALSE(build->MakeCurrent()->isHidden());
    EXPECT_TRUE(build->OpenButton()->isHidden());

    // Back and again over it: a stop during the build fails it, leaves no half-written file and
    // keeps the show that was built before.
    const std::string built = orquil::test::ReadFile(m_dir.path() / "out" / "show.scr");
    ASSERT_FALSE(built.empty());
    ASSERT_TRUE(Back());
    // show.scr exists now, so the output page asks before replacing it.
    m_prompts.QueueAnswer(IDYES);
    ASSERT_TRUE(Next());
    build->SetPumpHookForTest([build] { build->OnStopBuild(); });
    RunBuild();
    EXPECT_EQ(build->Status()->text().toStdU16String(), S(IDS_BUILDER_FAILED));
    EXPECT_EQ(orquil::test::ReadFile(m_dir.path() / "out" / "show.scr"), built);
    // One entry means that the earlier show is there and no partial file lies beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path() / "out"), fs::directory_iterator()), 1);
    EXPECT_TRUE(build->InstallButton()->isHidden());
    // A failed build must not trap the user: Back allows another try and Finish closes the wizard.
    EXPECT_EQ(m_wizard->GetWizardButtons(), PSWIZB_BACK | PSWIZB_FINISH);
}

} // namespace builder_test

namespace builder_test {

// Runs the whole path once: a transition, a header text, a saved project and a build, then a
// second wizard that loads the project. The checks at the end compare what the first wizard held
// with what the file gave back.
TEST_F(SlidoraWizard, AShowIsMadeSavedAsAProjectBuiltAndOpenedAgain)
{
    fs::create_directories(m_dir.path() / "out");
    const fs::path player = m_dir.path() / "player";
    orquil::test::WriteFile(player, "#!/bin/sh\nexit 0\n");
    fs::permissions(player, fs::perms::owner_all);
    Open({Picture("a.jpg"), Picture("b.jpg"), Picture("c.jpg")});
    m_wizard->SetBasePlayerPath(U(player));
    GoTo(0, kFileSettingsId);
    CSlidoraListBox* list = m_wizard->FileSettings()->List();
    list->clearSelection();
    list->item(1)->setSelected(true);
    SetSlideDialogRunnerForTest([](QDialog& dialog) {
        auto& transition = dynamic_cast<CSlidoraTransitionDlg&>(dialog);
        // Row 0 is "no transition", so this takes the second named one. The name is remembered
        // below instead of being written out, as it depends on the engine.
        transition.List()->setCurrentRow(2);
        transition.accept();
        return transition.result();
    });
    ASSERT_EQ(m_wizard->FileSettings()->OnSlideCommand(1, kLinkTransition), 1);
    const std::u16string name = m_wizard->Slides()[1]->transitionName;
    EXPECT_FALSE(name.empty());
    ASSERT_TRUE(Next());
    m_wizard->Settings()->TextTab()->UseHeader()->setChecked(true);
    m_wizard->Settings()->TextTab()->HeaderEdit()->setText(QStringLiteral("Summer"));
    ASSERT_TRUE(Next());
    CSlidoraOutputPage* output = m_wizard->Output();
    output->SaveProject()->setChecked(true);
    output->ProjectPath()->setText(QString::fromStdU16String(Out("summer.kvd")));
    output->OutputPath()->setText(QString::fromStdU16String(Out("summer.exe")));
    ASSERT_TRUE(Next());
    ASSERT_EQ(Active(), kBuildId);
    RunBuild();
    EXPECT_EQ(m_wizard->Build()->Status()->text().toStdU16String(), S(IDS_BUILDER_DONE));
    // The output must be larger than the player it starts with, because the slides follow after
    // it.
    EXPECT_GT(fs::file_size(m_dir.path() / "out" / "summer.exe"), fs::file_size(player)) << "the show is appended";
    ASSERT_TRUE(fs::exists(m_dir.path() / "out" / "summer.kvd"));

    // A later run starts from what this one stored and opens the project again.
    Open({});
    EXPECT_EQ(m_wizard->Intro()->Recent()->itemText(0).toStdU16String(), Out("summer.kvd"));
    // No path is typed: the project saved last is already first in the recent list, and Next opens
    // it.
    m_wizard->Intro()->ActionButton(1)->setChecked(true);
    ASSERT_TRUE(Next());
    ASSERT_EQ(m_wizard->Slides().size(), 3u);
    EXPECT_EQ(m_wizard->Slides()[1]->transitionName, name);
    EXPECT_EQ(m_wizard->Settings()->TextTab()->GetHeaderText(), u"Summer");
    // Covers the whole test, not just the loading: neither the first save nor the first build had
    // a file to replace.
    EXPECT_EQ(Asked(), std::vector<std::u16string>{}) << "nothing was missing";
}

} // namespace builder_test

namespace builder_test {

TEST_F(SlidoraWizard, APictureWhoseNameIsNotUtf8IsListedAndBuilt)
{
    fs::create_directories(m_dir.path() / "out");
    // The byte E9 followed by a full stop is not valid UTF-8, though a POSIX file system accepts
    // it in a name.
    const fs::path odd = Pictures() / std::string("caf\xe9.jpg");
    ASSERT_TRUE(orquil::test::WriteTestJpeg(odd, 32, 24, 7));
    // An ordinary conversion could replace the byte and lose the file. The lossless form can be
    // turned back into the same bytes, so the path must come through the list, the slides and the
    // build unchanged.
    const std::u16string oddPath = orquil::text::Utf8ToUtf16Lossless(odd.string());
    Open({oddPath, Picture("a.jpg")});
    m_wizard->Intro()->KindButton(2)->setChecked(true);
    ASSERT_TRUE(Next());
    EXPECT_EQ(Listed(), (std::vector<std::u16string>{oddPath, Picture("a.jpg")}));
    // Starts from the files page, not the start page. This works because the kind is already
    // chosen, so GoTo just goes on with Next.
    GoTo(2, kFlashOutputId);
    EXPECT_EQ(m_wizard->Slides().at(0)->path, oddPath);
    m_wizard->FlashOutput()->SaveProject()->setChecked(false);
    m_wizard->FlashOutput()->OutputPath()->setText(QString::fromStdU16String(Out("odd.swf")));
    ASSERT_TRUE(Next());
    RunBuild();
    EXPECT_EQ(m_wizard->Build()->Status()->text().toStdU16String(), S(IDS_BUILDER_DONE));
    EXPECT_TRUE(fs::exists(m_dir.path() / "out" / "odd.swf"));
}

} // namespace builder_test
