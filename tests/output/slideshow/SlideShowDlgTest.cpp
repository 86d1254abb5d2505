/*
 * Drives the slide show options dialog through its Qt controls and checks what reaches the
 * preview, the prompts and the options record. A typical test sets values in the record, builds a
 * dialog from it, finds controls by id, acts on them, calls Accept and reads the record back. One
 * record serves successive dialogs in a test, so a second build shows what the first one stored.
 * Messages go to a scripted prompt service, and the colour, font and field choosers are replaced
 * by functions. Those replacements are set outside the dialog, so they have to be taken out again
 * after use.
 */
#include "output/slideshow/CD3DSlideShow.h"
#include "output/slideshow/CSlideShowDlg.h"
#include "output/slideshow/SlideDrawing.h"

#include "core/CFeatureTable.h"
#include "core/ProgramKey.h"
#include "platform/window/PromptService.h"
#include "tests/output/slideshow/SlideShowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/HelpPages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace slideshow_dialog_test {

using orquil::slideshow::CSlideShowDlg;
using orquil::slideshow::CSlideShowOptions;
using orquil::slideshow::DefaultGuiLogFont;
using orquil::slideshow::SlideLogFont;
namespace ids = orquil::slideshow;

// The members live as long as one test. The options record is not rebuilt by Make, while the
// dialog is, so a test can accept in one dialog and look at the result in the next.
class SlideShowDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Texts come first because the tests compare labels and messages with what LoadString
        // returns.
        slideshow_test::LoadTexts();
        engine = std::make_unique<orquil::slideshow::COldSlideShow>();
    }
    // The engine choice and the screensaver mode are set before Build, which creates the pages. A
    // second call replaces the dialog and deletes the previous one with its controls, so control
    // pointers fetched earlier must be looked up again.
    void Make(bool gpu, bool screenSaver = false)
    {
        dialog = std::make_unique<CSlideShowDlg>();
        dialog->Init(&options);
        dialog->SetEngine(engine.get(), gpu);
        if (screenSaver)
            dialog->SetScreenSaverMode();
        dialog->Build();
    }
    // Uses isHidden, which tells whether the control itself was hidden. In most tests the dialog
    // is not shown, and isVisible would then be false for every control in it.
    bool Hidden(int id)
    {
        QWidget* control = dialog->Control(id);
        // A missing control records a failure here, since the false returned below would otherwise
        // satisfy a test that expects the control not to be hidden.
        EXPECT_NE(control, nullptr) << id;
        return control && control->isHidden();
    }

    CSlideShowOptions options{kProgramRegistryKey, u"SlideShow"};
    std::unique_ptr<orquil::slideshow::COldSlideShow> engine;
    std::unique_ptr<CSlideShowDlg> dialog;

    void TearDown() override
    {
        // The dialog was given a plain pointer to the engine, so it goes before the engine does.
        dialog.reset();
        engine.reset();
    }
};

TEST_F(SlideShowDialog, DelayIsHeldWithinOneToThirtySeconds)
{
    Make(false);
    auto* delay = qobject_cast<QLineEdit*>(dialog->Control(ids::kDelayEdit));
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->text(), "9");
    // Both limits are inclusive: 45 is pulled down to 30 and 0 up to 1, while 12 and 30 stay as
    // typed.
    const std::pair<const char*, const char*> cases[] = {{"45", "30"}, {"0", "1"}, {"12", "12"}, {"30", "30"}};
    for (auto [typed, shown] : cases) {
        delay->setText(typed);
        // QLineEdit sends textEdited only for a user's typing, not for setText, so the test sends
        // it by hand to reach the dialog's correction.
        Q_EMIT delay->textEdited(typed);
        EXPECT_EQ(delay->text(), shown) << typed;
    }
    // Installed before Accept is called, so the message is recorded and can be counted and
    // compared.
    orquil::window::CScriptedPromptService prompt;
    orquil::window::CScopedPromptService scope(&prompt);
    delay->setText("");
    Q_EMIT delay->textEdited("");
    // An empty field is not corrected to a number as 0 is. Accept refuses it with a single message
    // and leaves the dialog usable, so the same dialog accepts once 7 is entered.
    EXPECT_FALSE(dialog->Accept());
    ASSERT_EQ(prompt.Questions().size(), 1u);
    EXPECT_EQ(prompt.Questions()[0].text, orquil::lang::LoadString(39));
    // No textEdited follows this setText, so the 7 found in the record does not depend on that
    // signal.
    delay->setText("7");
    EXPECT_TRUE(dialog->Accept());
    EXPECT_EQ(options.GetDelay(), 7);
}

TEST_F(SlideShowDialog, ControlsFollowTheEngine)
{
    // Asked for the GPU engine, the dialog keeps it where a context can be made, else the preview
    // falls back and the controls are the CPU engine's.
    Make(true);
    // The expectations depend on the machine. With a device the cache slider and the reverse box
    // are hidden and the music folder and theme are shown; without one the four results are the
    // same as after Make(false) below.
    const bool gpu = orquil::slideshow::CD3DSlideShow::HasDevice();
    EXPECT_EQ(Hidden(ids::kCacheSlider), gpu);
    EXPECT_EQ(Hidden(ids::kReverse), gpu);
    EXPECT_EQ(Hidden(ids::kMusicFolder), !gpu);
    EXPECT_EQ(Hidden(ids::kThemeCombo), !gpu);
    Make(false);
    EXPECT_FALSE(Hidden(ids::kCacheSlider));
    EXPECT_FALSE(Hidden(ids::kReverse));
    EXPECT_TRUE(Hidden(ids::kMusicFolder));
    EXPECT_TRUE(Hidden(ids::kThemeCombo));
}

TEST_F(SlideShowDialog, ScreensaverModeHidesWhatTheScreensaverDecides)
{
    Make(false, true);
    for (int id : {ids::kRepeat, ids::kAutoHide, ids::kStretchVideo, ids::kSaveSettings})
        EXPECT_TRUE(Hidden(id)) << id;
    // The box is hidden but still checked, so repeating stays on without the user being offered
    // the choice.
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog->Control(ids::kRepeat))->isChecked());
    // One page fewer than the plain dialog, which has four tabs in the preview test below.
    EXPECT_EQ(dialog->findChild<QTabWidget*>()->count(), 3);
}

TEST_F(SlideShowDialog, WithoutTheSlideSoundsFeatureItsBoxIsHiddenAndTheStoredChoiceKept)
{
    // The stored value is 1 while the hidden box will be unchecked. An Accept that copied the box
    // without looking at the feature would turn it into 0, which the check after Accept would
    // catch.
    options.SetPlayExif(1);
    // Switched off before Make, so the dialog is built with the feature already missing.
    SetFeatureEnabled(20, FALSE);
    Make(false);
    auto* sounds = qobject_cast<QCheckBox*>(dialog->Control(ids::kPlaySounds));
    ASSERT_NE(sounds, nullptr);
    EXPECT_TRUE(sounds->isHidden());
    EXPECT_FALSE(sounds->isChecked());
    ASSERT_TRUE(dialog->Accept());
    EXPECT_EQ(options.GetPlayExif(), 1) << "not saved while the feature is off";
    // The feature table is not part of the fixture, so the switch is turned back on here. The next
    // dialog must then show the choice that survived the Accept above.
    SetFeatureEnabled(20, TRUE);
    Make(false);
    EXPECT_FALSE(Hidden(ids::kPlaySounds));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog->Control(ids::kPlaySounds))->isChecked());
}

TEST_F(SlideShowDialog, OkWritesThePagesBack)
{
    Make(false);
    auto* list = qobject_cast<QListWidget*>(dialog->Control(ids::kTransitionList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 13);
    // Leaves row 4 as the sole checked row, so the record must come back with exactly one name,
    // the text of that row. Transitions are thus read back by their text and not by row number.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(i == 4 ? Qt::Checked : Qt::Unchecked);
    qobject_cast<QCheckBox*>(dialog->Control(ids::kRepeat))->setChecked(false);
    qobject_cast<QComboBox*>(dialog->Control(ids::kFooterAlign))->setCurrentIndex(2);
    qobject_cast<QCheckBox*>(dialog->Control(ids::kHeaderBand))->setChecked(false);
    ASSERT_TRUE(dialog->Accept());
    EXPECT_EQ(options.GetFooterAlign(), 2);
    EXPECT_EQ(options.GetUseHeaderBG(), 0);
    std::vector<std::u16string> names;
    options.GetTransitions(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], list->item(4)->text().toStdU16String());
    EXPECT_EQ(options.GetRepeat(), 0);
}

TEST_F(SlideShowDialog, TheTransitionButtonsCheckOrClearEveryRowAndThePreviewFollows)
{
    Make(false);
    auto* list = qobject_cast<QListWidget*>(dialog->Control(ids::kTransitionList));
    auto* clear = qobject_cast<QPushButton*>(dialog->Control(ids::kUncheckTransitions));
    auto* check = qobject_cast<QPushButton*>(dialog->Control(ids::kCheckTransitions));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(check, nullptr);
    // Preview() is reached through the engine interface, which gives access to the items and their
    // transitions. The cast yields null if the preview is not such an engine.
    auto* preview = dynamic_cast<orquil::slideshow::CSlideShowEngine*>(dialog->Preview());
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->GetItemCount(), 2);
    // Each comparison adds 1 or 0, so the sum is the number of checked rows.
    auto checkedRows = [&] {
        int checked = 0;
        for (int i = 0; i < list->count(); ++i)
            checked += list->item(i)->checkState() == Qt::Checked;
        return checked;
    };
    // The stored selection is in the preview from the start.
    const int stored = checkedRows();
    ASSERT_GT(stored, 0);
    // PeekTransition gives an index from 0 when the item has a transition and -1 when it has none,
    // as the check after clearing shows.
    EXPECT_GE(preview->Item(0)->PeekTransition(), 0);
    clear->click();
    EXPECT_EQ(checkedRows(), 0);
    // A button is disabled when it has nothing left to do: with no row checked there is nothing to
    // clear, and with all rows checked there is nothing to check.
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_TRUE(check->isEnabled());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(preview->Item(i)->PeekTransition(), -1) << i; // changes without a transition
    check->click();
    EXPECT_EQ(checkedRows(), list->count());
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_FALSE(check->isEnabled());
    // One row by hand: both buttons can act again.
    list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_TRUE(check->isEnabled());
}

TEST_F(SlideShowDialog, TheBackgroundColourReachesThePreviewAndTheRecord)
{
    Make(false);
    // Stands in for the colour dialog, so the click below returns at once. A COLORREF holds red in
    // its lowest byte, so 0x123456 is red 0x56, green 0x34 and blue 0x12; three different bytes
    // would reveal a swapped channel.
    ids::SetDialogColorChooser([](QWidget*, COLORREF) { return std::optional<COLORREF>(0x123456); });
    auto* button = qobject_cast<QPushButton*>(dialog->Control(ids::kBackgroundColor));
    ASSERT_NE(button, nullptr);
    button->click();
    // An empty function removes the replacement. This fixture's TearDown does not do it, and a
    // later test would otherwise get this colour.
    ids::SetDialogColorChooser({});
    auto* preview = dynamic_cast<orquil::slideshow::CSlideShowEngine*>(dialog->Preview());
    ASSERT_NE(preview, nullptr);
    // Checked before Accept: the preview takes the new colour as soon as it is chosen.
    for (int i = 0; i < preview->GetItemCount(); ++i)
        EXPECT_EQ(preview->Item(i)->GetBkColor(), 0x123456u) << i;
    ASSERT_TRUE(dialog->Accept());
    EXPECT_EQ(options.GetBGColor(), 0x123456u);
}

// The preview shows the stored effect from the start and plays only while its page is in front;
// the files page, where there is one, is the first page, and the dialog opens on it only when asked.
TEST_F(SlideShowDialog, ThePreviewPlaysWhileItsPageIsShownWithTheStoredEffect)
{
    // The record keeps the effect by its text, while the preview reports an index. The text at
    // position 2 of the table must therefore come out as effect 2.
    options.SetEffect(orquil::lang::LoadString(static_cast<UINT>(ids::kEffectTexts[2])));
    struct Case {
        bool openOnFiles;
        const char* firstPage;
        const char* shownPage;
    };
    // The files page is the first tab in both cases. What differs is the page in front: the basic
    // page, text 32061, by default, and the files page, text 32064, when asked for.
    const Case cases[] = {{false, "32064", "32061"}, {true, "32064", "32064"}};
    for (const Case& c : cases) {
        // Make's steps are repeated here because the request to open on the files page has to go
        // in before Build.
        dialog = std::make_unique<CSlideShowDlg>();
        dialog->Init(&options);
        dialog->SetEngine(engine.get(), false);
        if (c.openOnFiles)
            dialog->OpenOnFileSelectionPage();
        dialog->Build();
        auto* tabs = dialog->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 4);
        const auto text = [](const char* id) {
            return QString::fromStdU16String(orquil::lang::LoadString(static_cast<UINT>(std::atoi(id))));
        };
        EXPECT_EQ(tabs->tabText(0), text(c.firstPage)) << c.openOnFiles;
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), text(c.shownPage)) << c.openOnFiles;
        auto* preview = dynamic_cast<orquil::slideshow::CSlideShowEngine*>(dialog->Preview());
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->GetColorEffect(), 2);
        dialog->show();
        // State 0 means playing. The preview belongs to the basic page, so a dialog that opens
        // there plays once shown, and one that opened on the files page does not until tab 1 is
        // selected.
        EXPECT_EQ(preview->PlayState() == 0, !c.openOnFiles) << c.openOnFiles;
        tabs->setCurrentIndex(1); // the basic page
        EXPECT_EQ(preview->PlayState(), 0);
        tabs->setCurrentIndex(2);
        EXPECT_NE(preview->PlayState(), 0);
        // An empty delay brings the basic page back to the front.
        orquil::window::CScriptedPromptService prompt;
        orquil::window::CScopedPromptService scope(&prompt);
        // Emptied while tab 2 is in front, so the check after Accept shows a real change of page
        // and not one that was already there.
        qobject_cast<QLineEdit*>(dialog->Control(ids::kDelayEdit))->clear();
        EXPECT_FALSE(dialog->Accept());
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), text("32061"));
        dialog->hide();
    }
}

// The arrows beside the delay step it by a second within 1 to 30.
TEST_F(SlideShowDialog, TheDelayArrowsStepWithinOneToThirty)
{
    Make(false);
    auto* delay = qobject_cast<QLineEdit*>(dialog->Control(ids::kDelayEdit));
    QWidget* spin = dialog->Control(ids::kDelaySpin);
    ASSERT_NE(delay, nullptr);
    ASSERT_NE(spin, nullptr);
    // The two arrows are told apart by their object names, which the dialog must keep as "up" and
    // "down".
    auto* up = spin->findChild<QToolButton*>(QStringLiteral("up"));
    auto* down = spin->findChild<QToolButton*>(QStringLiteral("down"));
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    // At a limit the arrow leaves the number alone: 30 stays 30 going up and 1 stays 1 going down.
    // An empty field goes up to 2, as if it had held 1. That row comes last because the Accept
    // below stores the 2 it leaves.
    const struct {
        const char* before;
        QToolButton* button;
        const char* after;
    } cases[] = {{"29", up, "30"}, {"30", up, "30"}, {"5", down, "4"}, {"1", down, "1"}, {"", up, "2"}};
    for (const auto& c : cases) {
        delay->setText(c.before);
        c.button->click();
        EXPECT_EQ(delay->text(), c.after) << c.before;
    }
    ASSERT_TRUE(dialog->Accept());
    EXPECT_EQ(options.GetDelay(), 2);
}

// The music folder picked by Browse becomes the selected item: an item of that very text is
// selected again, another is put first; a cancelled picker changes nothing.
TEST_F(SlideShowDialog, BrowseSelectsOrAddsTheMusicFolder)
{
    orquil::test::ScopedTempDir folder;
    const QString stored = QString::fromStdString((folder.path() / "Stored").string());
    const QString other = QString::fromStdString((folder.path() / "Other").string());
    // Both folders must exist on disk, as the picker is later moved into them.
    std::filesystem::create_directory(folder.path() / "Stored");
    std::filesystem::create_directory(folder.path() / "Other");
    // Set before Make, so the list starts with this folder as its single item.
    options.SetMusicFolder(stored.toStdU16String().c_str());
    Make(true);
    auto* music = qobject_cast<QComboBox*>(dialog->Control(ids::kMusicFolder));
    auto* browse = qobject_cast<QPushButton*>(dialog->Control(ids::kMusicBrowse));
    ASSERT_NE(music, nullptr);
    ASSERT_NE(browse, nullptr);
    ASSERT_EQ(music->count(), 1);
    EXPECT_EQ(music->currentText(), stored);
    // Browse opens a modal picker, and click() does not return until it closes. The answer
    // therefore comes from a timer started beforehand, which runs inside the picker's own event
    // loop.
    const auto pick = [&](const QString& chosen, bool accept) {
        QTimer player;
        QObject::connect(&player, &QTimer::timeout, [&] {
            auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Ticks that arrive before the picker is on screen do nothing, and the next one, 20 ms
            // later, tries again.
            if (!picker || !picker->isVisible())
                return;
            picker->setDirectory(chosen);
            // Called by name because accept is a protected member of QFileDialog and cannot be
            // called directly from here.
            QMetaObject::invokeMethod(picker, accept ? "accept" : "reject");
        });
        player.start(20);
        browse->click();
    };
    pick(other, true);
    EXPECT_EQ(music->count(), 2);
    EXPECT_EQ(music->itemText(0), other);
    EXPECT_EQ(music->currentIndex(), 0);
    // The list now holds Other at 0 and Stored at 1. Picking Stored again must select the existing
    // item, so the count stays 2.
    pick(stored, true);
    EXPECT_EQ(music->count(), 2) << "no second item of the same folder";
    EXPECT_EQ(music->currentText(), stored);
    pick(other, false);
    EXPECT_EQ(music->currentText(), stored);
    ASSERT_TRUE(dialog->Accept());
    EXPECT_EQ(options.GetMusicFolder(), stored.toStdU16String());
}

TEST_F(SlideShowDialog, HelpOpensTheTopicOfTheDialogOrOfTheScreensaver)
{
    // An empty help folder: the missing page's message names the topic that was asked for.
    orquil::dialogs::SetHelpFolder(std::filesystem::path(std::getenv("ORQUIL_HOME")) / "no-help");
    // The same button leads to a different topic depending on the mode, so both modes are built in
    // turn, each with a fresh prompt service whose question count starts at zero.
    for (auto [screenSaver, topic] : {std::pair{false, u"6000.html"}, std::pair{true, u"7000.html"}}) {
        orquil::window::CScriptedPromptService prompts;
        // The answer is queued before the click, since the message about the missing page is asked
        // during it.
        prompts.QueueAnswer(IDOK);
        orquil::window::CScopedPromptService scope(&prompts);
        Make(false, screenSaver);
        auto* help = qobject_cast<QPushButton*>(dialog->Control(ids::kHelp));
        ASSERT_NE(help, nullptr);
        help->click();
        ASSERT_EQ(prompts.Questions().size(), 1u) << screenSaver;
        EXPECT_NE(prompts.Questions()[0].text.find(topic), std::u16string::npos) << screenSaver;
    }
    // The help folder is set outside the fixture, so it is put back for later tests.
    orquil::dialogs::SetHelpFolder({});
}

/// The files page, for a kind of selection and its counts.
class SlideShowDialogFiles : public SlideShowDialog {
protected:
    // Same steps as Make, with the kind of selection and its counts added before Build, because
    // the files page is filled from them. In the cases below type 1 holds media, type 2 folders
    // and type 3 both.
    void MakeFor(int type, int folders, int media)
    {
        dialog = std::make_unique<CSlideShowDlg>();
        dialog->Init(&options);
        dialog->SetEngine(engine.get(), false);
        dialog->SetSourceType(type);
        dialog->SetCounts(folders, media);
        dialog->Build();
    }
    // The group has no id of its own, so it is found through the page that holds the do-not-ask
    // box. This relies on the box and the group having the same parent widget. It is looked up on
    // each call, so it stays right after another MakeFor.
    QButtonGroup* Sources() { return dialog->Control(ids::kDontAsk)->parentWidget()->findChild<QButtonGroup*>(); }
    /// The offered sources, in the page's order, each with its own text.
    std::vector<int> Offered()
    {
        std::vector<int> sources;
        for (QAbstractButton* radio : Sources()->buttons()) {
            // A radio button's id in the group is its source number, and its text id follows from
            // that: source 3 has text 32087 + 3 = 32090.
            const int source = Sources()->id(radio);
            EXPECT_EQ(radio->text().toStdU16String(), orquil::lang::LoadString(32087 + source));
            sources.push_back(source);
        }
        return sources;
    }
    // Gives null for a source that is not offered, so a caller must pick one that the current kind
    // of selection has.
    QAbstractButton* Radio(int source) { return Sources()->button(source); }
    QString Text(int id) { return qobject_cast<QLabel*>(dialog->Control(id))->text(); }
    // The text may still hold numbered places such as %1, which the caller fills with arg().
    static QString Formatted(int text) { return QString::fromStdU16String(orquil::lang::LoadString(text)); }
};

TEST_F(SlideShowDialogFiles, EachKindOfSelectionOffersItsSourcesAndSaysWhatItHolds)
{
    struct Case {
        int type, folders, media;
        std::vector<int> offered;
        QString description;
    };
    // The order of the sources counts as well as their presence: type 3 puts 5 and 6 before 3 and
    // 4. Its description takes the media count first and the folder count second, so 2 folders and
    // 7 media are filled in as 7, then 2. With no media, type 0 has a text without a number.
    const Case cases[] = {
        {0, 0, 0, {0, 1}, Formatted(1447)},
        {0, 0, 1, {0, 1}, Formatted(1448).arg(1)},
        {1, 0, 5, {0, 1, 2}, Formatted(1448).arg(5)},
        {2, 3, 0, {0, 1, 3, 4}, Formatted(1449).arg(3)},
        {3, 2, 7, {0, 1, 2, 5, 6, 3, 4}, Formatted(1450).arg(7).arg(2)},
    };
    for (const Case& c : cases) {
        MakeFor(c.type, c.folders, c.media);
        EXPECT_EQ(Offered(), c.offered) << c.type;
        EXPECT_EQ(Text(ids::kSelectionDescription), c.description) << c.type;
    }
    // The explanation follows the chosen source.
    MakeFor(3, 2, 7);
    // The explanation texts do not run in step with the source numbers: source 3 has 1453 but
    // source 2 has 1455. Source 0 comes last so that the label must also change back to 1451.
    const std::pair<int, int> explained[] = {{3, 1453}, {2, 1455}, {6, 1457}, {0, 1451}};
    for (auto [source, text] : explained) {
        Radio(source)->click();
        EXPECT_EQ(Text(ids::kSourceExplanation), Formatted(text)) << source;
    }
}

TEST_F(SlideShowDialogFiles, TheDoNotAskBoxIsRememberedForItsKindOfSelection)
{
    // These two values belong to folder selections, the kind MakeFor gets as type 2. The dialog
    // must start with the box ticked and source 3 chosen.
    options.SetFolderDontAsk(1);
    options.SetFolder(3);
    MakeFor(2, 1, 0);
    EXPECT_FALSE(dialog->ShouldAsk());
    auto* dontAsk = qobject_cast<QCheckBox*>(dialog->Control(ids::kDontAsk));
    ASSERT_NE(dontAsk, nullptr);
    EXPECT_TRUE(dontAsk->isChecked());
    EXPECT_TRUE(Radio(3)->isChecked());
    // Asking again from now on, with another source.
    dontAsk->setChecked(false);
    Radio(4)->click();
    ASSERT_TRUE(dialog->Accept());
    EXPECT_EQ(options.GetFolderDontAsk(), 0);
    EXPECT_EQ(options.GetFolder(), 4);
    EXPECT_EQ(options.GetMediaDontAsk(), 1); // other kinds keep their own
    // A new dialog over the same record, so it shows what Accept stored and not what the old
    // controls held.
    MakeFor(2, 1, 0);
    EXPECT_TRUE(dialog->ShouldAsk());
    EXPECT_FALSE(qobject_cast<QCheckBox*>(dialog->Control(ids::kDontAsk))->isChecked());
    // Ticking it again makes the next start go at once.
    qobject_cast<QCheckBox*>(dialog->Control(ids::kDontAsk))->setChecked(true);
    ASSERT_TRUE(dialog->Accept());
    EXPECT_EQ(options.GetFolderDontAsk(), 1);
    // The viewer's fixed list is always its files and everything in its folders, and never asks.
    MakeFor(4, 0, 0);
    EXPECT_TRUE(dialog->ShouldAsk());
    EXPECT_EQ(dialog->ChosenSource(), 7);
    // Source 7 is the single one offered for this kind, which is why it is the chosen source
    // without a click.
    EXPECT_EQ(Offered(), std::vector<int>{7});
}

/// The choosers of the captions page, scripted.
class SlideShowDialogCaptions : public SlideShowDialog {
protected:
    // The replacements outlive the test body, and some hold references to its local variables, so
    // they are removed before another test can call them. The base class then releases the dialog
    // and the engine.
    void TearDown() override
    {
        ids::SetCaptionFontChooser({});
        ids::SetDialogColorChooser({});
        ids::SetCaptionFieldPicker({});
        SlideShowDialog::TearDown();
    }
    // A disabled QPushButton ignores click() silently, so that is checked first. The assertions
    // leave this helper and not the calling test, which goes on with its next line.
    void Click(int id)
    {
        auto* button = qobject_cast<QPushButton*>(dialog->Control(id));
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    }
    // A control that does not exist counts as not enabled.
    bool Enabled(int id) { return dialog->Control(id) && dialog->Control(id)->isEnabled(); }
};

TEST_F(SlideShowDialogCaptions, ControlsFollowTheUseAndBandBoxes)
{
    // Must be in place before Make for the insert buttons to be available in that dialog.
    ids::SetCaptionFieldPicker([](QWidget*) { return std::optional<std::u16string>(u"<File:Name>"); });
    options.SetUseHeader(1);
    options.SetUseHeaderBG(0);
    options.SetUseFooter(0);
    Make(false);
    struct Case {
        int id;
        bool enabled;
    };
    // Two conditions meet here. The header is in use, so its controls are on, but its band is off,
    // so the band colour is not. The footer is not in use, so its controls are off.
    const Case before[] = {{ids::kHeaderFont, true},      {ids::kHeaderFields, true}, {ids::kHeaderBandColor, false},
                           {ids::kFooterFont, false},     {ids::kFooterFields, false}, {ids::kFooterBandColor, false},
                           {ids::kFooterAlign, false},    {ids::kHeaderAlign, true}};
    for (const Case& c : before)
        EXPECT_EQ(Enabled(c.id), c.enabled) << c.id;
    qobject_cast<QCheckBox*>(dialog->Control(ids::kHeaderBand))->setChecked(true);
    EXPECT_TRUE(Enabled(ids::kHeaderBandColor));
    qobject_cast<QCheckBox*>(dialog->Control(ids::kFooterBand))->setChecked(true);
    EXPECT_FALSE(Enabled(ids::kFooterBandColor)); // its use box is still off
    // Without a field picker the insert buttons stay off.
    ids::SetCaptionFieldPicker({});
    Make(false);
    EXPECT_FALSE(Enabled(ids::kHeaderFields));
    EXPECT_TRUE(Enabled(ids::kHeaderFont));
}

TEST_F(SlideShowDialogCaptions, FontColourAndFieldsReachTheRecord)
{
    std::optional<std::u16string> tokens = u"<EXIF:Date Taken>";
    // Holds tokens by reference, so the reset() further down turns the same picker into a
    // cancelled one.
    ids::SetCaptionFieldPicker([&](QWidget*) { return tokens; });
    options.SetUseHeader(1);
    options.SetUseHeaderBG(1);
    options.SetUseFooter(1);
    options.SetHeaderBGColor(0x102030);
    options.SetHeaderText(u"On DATE here");
    Make(false);
    EXPECT_EQ(dialog->CaptionBandColor(0), 0x102030u);
    SlideLogFont chosen = DefaultGuiLogFont();
    // A negative height in a log font is the character height in pixels, so this is 40 pixels.
    chosen.lfHeight = -40;
    chosen.lfWeight = 700;
    chosen.lfItalic = 1;
    int fontCalls = 0;
    // The chooser changes the font and colour it is handed and reports by its result whether they
    // count.
    ids::SetCaptionFontChooser([&](QWidget*, SlideLogFont& font, COLORREF& colour) {
        ++fontCalls;
        EXPECT_EQ(colour, 0xFFFFFFu); // starts from the caption's text colour
        font = chosen;
        colour = 0x0000FF;
        return true;
    });
    Click(ids::kFooterFont);
    EXPECT_EQ(fontCalls, 1);
    // A cancelled choice changes nothing.
    ids::SetCaptionFontChooser([](QWidget*, SlideLogFont& font, COLORREF& colour) {
        // Both arguments are overwritten before false is returned. The header's font and colour
        // are still the defaults at the end, so the dialog must drop these values instead of
        // keeping them.
        font.lfHeight = -99;
        colour = 0x00FF00;
        return false;
    });
    Click(ids::kHeaderFont);
    ids::SetDialogColorChooser([](QWidget*, COLORREF start) {
        // The chooser is started with the band colour set in the record above.
        EXPECT_EQ(start, 0x102030u);
        return std::optional<COLORREF>(0x00AA00);
    });
    Click(ids::kHeaderBandColor);
    // The picker's tokens replace the selection of the caption's edit, as one undoable step.
    QLineEdit* header = dialog->CaptionEdit(0);
    // Selects four characters from position 3, the word DATE in "On DATE here".
    header->setSelection(3, 4);
    Click(ids::kHeaderFields);
    EXPECT_EQ(header->text(), "On <EXIF:Date Taken> here");
    // One undo must bring back the whole former text. Had the insertion been a deletion followed
    // by typing in separate steps, DATE would still be missing here.
    header->undo();
    EXPECT_EQ(header->text(), "On DATE here");
    // Puts the tokens back, since the final checks expect them in the stored header text.
    header->redo();
    tokens.reset(); // cancelled
    Click(ids::kHeaderFields);
    EXPECT_EQ(header->text(), "On <EXIF:Date Taken> here");
    ASSERT_TRUE(dialog->Accept());
    SlideLogFont stored;
    options.GetFooterFont(stored);
    EXPECT_TRUE(stored == chosen);
    EXPECT_EQ(options.GetFooterFontColor(), 0x0000FFu);
    options.GetHeaderFont(stored);
    EXPECT_TRUE(stored == DefaultGuiLogFont());
    EXPECT_EQ(options.GetHeaderFontColor(), 0xFFFFFFu);
    EXPECT_EQ(options.GetHeaderBGColor(), 0x00AA00u);
    EXPECT_EQ(options.GetHeaderText(), u"On <EXIF:Date Taken> here");
}

TEST(SlideShowCaptionFonts, StoredFontsBecomeQtFontsAndBack)
{
    SlideLogFont log = DefaultGuiLogFont();
    log.lfHeight = -24;
    log.lfWeight = 700;
    log.lfItalic = 1;
    const std::u16string face = u"DejaVu Sans";
    // Cleared first because the copy below writes no terminator, and remains of a longer default
    // name would otherwise follow the new one.
    std::fill(std::begin(log.lfFaceName), std::end(log.lfFaceName), u'\0');
    std::copy(face.begin(), face.end(), log.lfFaceName);
    const QFont font = ids::FontFromLog(log);
    // The sign is dropped on the way to Qt, where -24 becomes a pixel size of 24, and must come
    // back on the return.
    EXPECT_EQ(font.pixelSize(), 24);
    EXPECT_TRUE(font.italic());
    const SlideLogFont back = ids::LogFromFont(font);
    EXPECT_EQ(back.lfHeight, -24);
    EXPECT_EQ(back.lfWeight, 700);
    EXPECT_EQ(back.lfItalic, 1);
    EXPECT_EQ(std::u16string(back.lfFaceName), face);
    // A face name longer than the record holds is cut, and stays terminated.
    QFont wide(QString(40, QChar('x')));
    // The size is given in points this time: at 96 dots per inch, 12 points are 12 * 96 / 72 = 16
    // pixels, hence the height of -16 below.
    wide.setPointSize(12);
    const SlideLogFont cut = ids::LogFromFont(wide);
    // The name array has 32 places, so 31 of the 40 characters remain and the last place is the
    // terminator.
    EXPECT_EQ(std::u16string(cut.lfFaceName).size(), 31u);
    EXPECT_EQ(cut.lfHeight, -16);
}

} // namespace slideshow_dialog_test
