/*
 * Drives the slide dialogs for durations, caption, sound and transition, plus the sound file
 * dialog, without running them modally. A test sets the public fields, calls OnInitDialog for the
 * duration and transition dialogs, edits the child widgets, then calls accept() and reads result()
 * and the fields back. The dialogs get their answers from the fixture through Services():
 * m_fields, m_chosen and m_annotated stand for what a user or a picture would supply, so a test
 * sets them before the step that reads them. WasAsked tells which message a refusal put up.
 */
#include "output/builder/SlidoraDialogs.h"

#include "output/builder/BuilderTexts.h"
#include "output/builder/CAudioFileDialog.h"
#include "tests/output/builder/BuilderTestSupport.h"

#include "ui/edits/CUpDownCtrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

namespace builder_test {

using namespace orquil::builder;

class SlidoraDialogs : public BuilderTest {
protected:
    // Copies the row texts in display order, so an index into the result is also a list row. The
    // dialog must have filled its list in OnInitDialog first.
    std::vector<QString> Rows(const CSlidoraTransitionDlg& dialog) const
    {
        std::vector<QString> rows;
        for (int row = 0; row < dialog.List()->count(); ++row)
            rows.push_back(dialog.List()->item(row)->text());
        return rows;
    }
    // S gives UTF-16 text while the list rows are QStrings; converting here lets both be compared
    // directly.
    static QString Q(UINT id) { return QString::fromStdU16String(S(id)); }
};

// The edit corrects itself while the text changes: nothing here presses Enter, moves the focus or
// calls accept(). 45 falls to the upper limit 30, 0 rises to 1, and text without a number counts
// as too small and becomes 1.
TEST_F(SlidoraDialogs, TheTransitionTimeIsKeptWithinOneToThirtyAsItIsTyped)
{
    CSlidoraDurationDlg dialog;
    dialog.slideSeconds = 2;
    dialog.transitionSeconds = 2;
    dialog.OnInitDialog();
    struct Case {
        const char* typed;
        const char* shown;
    };
    // One dialog serves all the cases, so each text replaces what the case before left. The 7
    // comes before x so that the final 1 cannot be a leftover.
    for (const Case& c : {Case{"45", "30"}, Case{"0", "1"}, Case{"", "1"}, Case{"7", "7"}, Case{"x", "1"}}) {
        dialog.TransitionEdit()->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog.TransitionEdit()->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

// Unlike the transition time, a wrong slide time may stand in the edit until OK. The cases sit on
// both sides of the limits: 0 and 100 are refused, 1 and 99 are taken.
TEST_F(SlidoraDialogs, TheSlideTimeIsCheckedOnOk)
{
    struct Case {
        const char* slide;
        bool accepted;
    };
    for (const Case& c : {Case{"100", false}, Case{"0", false}, Case{"1", true}, Case{"99", true}}) {
        CSlidoraDurationDlg dialog;
        dialog.slideSeconds = 2;
        dialog.transitionSeconds = 2;
        dialog.OnInitDialog();
        dialog.SlideEdit()->setText(QString::fromLatin1(c.slide));
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.slide;
        if (!c.accepted) {
            EXPECT_TRUE(WasAsked(S(IDS_BUILDER_DURATION_RANGE)));
            // The refused text must still be in the edit and be selected as a whole, so the next
            // key typed replaces it.
            EXPECT_EQ(dialog.SlideEdit()->selectedText(), QString::fromLatin1(c.slide))
                << "the wrong value is selected";
        } else {
            // The field holds whole seconds, as typed; the milliseconds of CSlidoraFile are a
            // matter for the caller.
            EXPECT_EQ(dialog.slideSeconds, std::atoi(c.slide));
        }
    }
}

// Steps each edit from a start value, most of them at a limit of its range, and checks the text
// that results.
TEST_F(SlidoraDialogs, TheDurationSpinsStepWithinTheirRanges)
{
    struct Case {
        const char* what;
        bool transition;     ///< else the slide time
        // Goes into the dialog field of the same name. With 0 the slide time can step from 1 down
        // to 0; with 1 it stops at 1.
        int minimumOneSecond;
        int start;
        bool up;
        const char* shown;
    };
    const Case cases[] = {
        {"slide time up", false, 0, 2, true, "3"},
        {"slide time down to 0", false, 0, 1, false, "0"},
        {"a Flash slide time stops at 1", false, 1, 1, false, "1"},
        {"slide time stops at 99", false, 0, 99, true, "99"},
        {"transition time stops at 30", true, 0, 30, true, "30"},
        {"transition time stops at 1", true, 0, 1, false, "1"},
        {"transition time down", true, 0, 5, false, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The spin and the arrow key must end at the same value. Each pass builds a new dialog,
        // because a step changes the edit and would shift the start of the second pass.
        for (const bool byKey : {false, true}) {
            SCOPED_TRACE(byKey ? "the arrow key in the edit" : "the spin");
            CSlidoraDurationDlg dialog;
            dialog.slideSeconds = c.transition ? 2 : c.start;
            dialog.transitionSeconds = c.transition ? c.start : 2;
            dialog.minimumOneSecond = c.minimumOneSecond;
            dialog.OnInitDialog();
            QLineEdit* edit = c.transition ? dialog.TransitionEdit() : dialog.SlideEdit();
            CUpDownCtrl* spin = c.transition ? dialog.TransitionSpin() : dialog.SlideSpin();
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->GetBuddy(), edit);
            // Attaching the spin and setting its range must not rewrite the edit. Checked before
            // the step, or a changed start value could be mistaken for a wrong step.
            EXPECT_EQ(edit->text(), QString::number(c.start)) << "the value as given, before any step";
            if (byKey) {
                QKeyEvent press(QEvent::KeyPress, c.up ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
                // sendEvent delivers before it returns and does not take ownership, so the event
                // can live on the stack and the text can be compared right after.
                QApplication::sendEvent(edit, &press);
            } else {
                spin->Step(c.up, 1);
            }
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        }
    }
    // A slide time stepped down to 0 is still refused on OK.
    CSlidoraDurationDlg dialog;
    dialog.slideSeconds = 1;
    dialog.transitionSeconds = 2;
    dialog.OnInitDialog();
    // The spin lets the slide time reach 0, while accept() asks for at least 1. The two limits
    // differ, so the check on OK cannot be replaced by the range of the spin.
    dialog.SlideSpin()->Step(false, 1);
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(WasAsked(S(IDS_BUILDER_DURATION_RANGE)));
}

// The chosen fields arrive as one string and replace the selection. "Taken " is six characters
// long, so the selection of two from position 6 is exactly "ZZ".
TEST_F(SlidoraDialogs, TheCaptionDialogInsertsTheChosenFieldsAtTheCaret)
{
    CSlidoraCaptionDlg dialog(nullptr, u"Taken ZZ here", Services());
    // Set after the dialog was built: the field chooser reads the fixture when OnInsertField runs.
    // Once m_fields is reset there is no choice, and the insertion leaves the text alone.
    m_fields = u"<EXIF:Date><IPTC:City>";
    dialog.Edit()->setSelection(6, 2);
    dialog.OnInsertField();
    EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("Taken <EXIF:Date><IPTC:City> here"));
    // A single undo has to bring "ZZ" back. The insertion must therefore go through the undo
    // history of the line edit; setText would clear that history.
    dialog.Edit()->undo();
    EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("Taken ZZ here")) << "one step of undo";
    m_fields.reset();
    dialog.OnInsertField();
    EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("Taken ZZ here"));
    dialog.AllSlides()->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.caption, u"Taken ZZ here");
    EXPECT_EQ(dialog.applyToAll, 1);
}

// audioMode decides the button the dialog starts on: -1 is no sound, 0 a sound file, 1 the
// picture's own annotation. The first dialog covers enabling and the check on OK, the second the
// annotation and browsing.
TEST_F(SlidoraDialogs, TheSoundDialogTakesOnlySoundFiles)
{
    CSlidoraFile slide;
    slide.path = Picture("a.jpg");
    slide.audioMode = -1;
    {
        CSlidoraAudioDlg dialog(nullptr, &slide, Services());
        EXPECT_TRUE(dialog.NoAudio()->isChecked());
        EXPECT_FALSE(dialog.PathEdit()->isEnabled());
        EXPECT_FALSE(dialog.OwnAudio()->isEnabled()) << "the picture has no annotation";
        dialog.AudioFile()->setChecked(true);
        EXPECT_TRUE(dialog.PathEdit()->isEnabled());
        EXPECT_TRUE(dialog.BrowseButton()->isEnabled());

        dialog.PathEdit()->setText(QString::fromStdU16String(Picture("b.jpg")));
        // A refusal keeps the dialog usable: the same object is accepted a few lines later, once
        // the path names a sound file.
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(WasAsked(FormatText(IDS_BUILDER_NOT_AUDIO, Picture("b.jpg"))));
        dialog.PathEdit()->setText(QString::fromStdU16String(Picture("tune.wav")));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.mode, 0);
        EXPECT_EQ(dialog.audioPath, Picture("tune.wav"));
    }
    // Has to be set before the next dialog is built, because the state of OwnAudio is settled by
    // the time its constructor returns.
    m_annotated = {Picture("a.jpg")};
    CSlidoraAudioDlg dialog(nullptr, &slide, Services());
    EXPECT_TRUE(dialog.OwnAudio()->isEnabled());
    dialog.lastFolder = U(m_dir.path() / "gone");
    m_chosen = Picture("tune.wav");
    dialog.AudioFile()->setChecked(true);
    // Browsing starts in lastFolder if that folder exists and in the documents otherwise. After a
    // choice, lastFolder becomes the folder of the chosen file and the edit takes the full path.
    dialog.OnBrowseAudio();
    EXPECT_EQ(m_audioFolders.back(), DocumentsFolder()) << "a folder that is gone starts in the documents";
    EXPECT_EQ(dialog.lastFolder, U(Pictures()));
    EXPECT_EQ(dialog.PathEdit()->text().toStdU16String(), Picture("tune.wav"));
}

// The expected rows come from the engine's own name list, so a transition added to the engine
// needs no change here for mode 0. Mode 1 is narrowed to the names in OfferedTransitionNames.
TEST_F(SlidoraDialogs, TheTransitionListOffersWhatEachModeCanShow)
{
    std::vector<std::u16string> engineNames;
    {
        orquil::slideshow::COldSlideShow engine;
        engine.GetTransitionNames(engineNames);
    }
    ASSERT_FALSE(engineNames.empty());

    CSlidoraTransitionDlg all(nullptr, 0, Services());
    all.OnInitDialog();
    // The two extra rows are "no transition" at the top and "random" at the bottom.
    EXPECT_EQ(all.List()->count(), static_cast<int>(engineNames.size()) + 2);
    EXPECT_EQ(Rows(all).front(), Q(IDS_BUILDER_NO_TRANSITION));
    EXPECT_EQ(Rows(all).back(), Q(IDS_BUILDER_RANDOM_ROW));
    EXPECT_EQ(all.List()->currentRow(), 0) << "no transition";

    CSlidoraTransitionDlg flash(nullptr, 1, Services());
    flash.transition = 9999; // an index this mode does not offer
    flash.OnInitDialog();
    std::vector<QString> expected{Q(IDS_BUILDER_NO_TRANSITION)};
    const std::vector<std::u16string> offered = OfferedTransitionNames(1);
    // Walks the engine's names, not the offered ones, because the rows have to follow the order of
    // the engine.
    for (const std::u16string& name : engineNames)
        if (std::find(offered.begin(), offered.end(), name) != offered.end())
            expected.push_back(QString::fromStdU16String(name));
    expected.push_back(Q(IDS_BUILDER_RANDOM_ROW));
    EXPECT_EQ(Rows(flash), expected);
    // None, five names and random make 7. A Flash name the engine does not know would drop out of
    // the list and lower the count.
    EXPECT_EQ(flash.List()->count(), 7) << "the five Flash transitions are all in the engine";
    EXPECT_EQ(flash.List()->currentRow(), 0);
    flash.accept();
    // The unknown index 9999 selected row 0, and accept() writes that row back as -1 with an empty
    // name, so the bad index does not survive.
    EXPECT_EQ(flash.transition, -1);
    EXPECT_TRUE(flash.GetTransitionName().empty());

    CSlidoraTransitionDlg random(nullptr, 1, Services());
    // -2 stands for random, which is the last row whatever the number of names.
    random.transition = -2;
    random.OnInitDialog();
    EXPECT_EQ(random.List()->currentRow(), random.List()->count() - 1);
    random.List()->setCurrentRow(2);
    random.accept();
    // Row 0 is "no transition", so row 2 is entry 1 of Offered(). The field takes the value of
    // that entry, not the row number.
    EXPECT_EQ(random.transition, random.Offered().at(1));
    EXPECT_EQ(QString::fromStdU16String(random.GetTransitionName()), Rows(random).at(2));
    EXPECT_NE(random.Preview(), nullptr) << "the preview runs on the CPU engine";
    EXPECT_FALSE(random.UsesGpu());
}

// Uses the services from FillDefaults in place of those of the fixture, so this covers the default
// set-up.
TEST_F(SlidoraDialogs, ThePdfModePreviewsAllFivePageTransitionsOnTheCpuEngine)
{
    SlidoraServices defaults;
    defaults.FillDefaults();
    CSlidoraTransitionDlg dialog(nullptr, 2, defaults);
    dialog.OnInitDialog();
    std::vector<QString> expected{Q(IDS_BUILDER_NO_TRANSITION), Q(IDS_BUILDER_PDF_BLINDS), Q(IDS_BUILDER_FLASH_SLIDE),
                                  Q(IDS_BUILDER_FLASH_DOORS), Q(IDS_BUILDER_BOX), Q(IDS_BUILDER_PDF_DISSOLVE),
                                  Q(IDS_BUILDER_RANDOM_ROW)};
    std::vector<QString> rows = Rows(dialog);
    // Must be an ASSERT: the sorts below step in from both ends, which is invalid for a list with
    // fewer than two rows.
    ASSERT_EQ(rows.size(), expected.size());
    // The order of the five names is left open, but "none" must stay first and "random" last, so
    // those two are kept out of the sort.
    std::sort(rows.begin() + 1, rows.end() - 1);
    std::sort(expected.begin() + 1, expected.end() - 1);
    EXPECT_EQ(rows, expected);
    EXPECT_FALSE(dialog.UsesGpu());
}

// In mode 2 the start row is found through initialName. The probe dialog supplies the rows, and
// each is then looked up and accepted in a dialog of its own, so a name must survive the whole
// round trip.
TEST_F(SlidoraDialogs, ThePdfModeStartsOnTheSlidesTransitionByName)
{
    CSlidoraTransitionDlg probe(nullptr, 2, Services());
    probe.OnInitDialog();
    ASSERT_GE(probe.List()->count(), 3) << "none, at least one PDF transition, random";
    // Every named row of the PDF mode, and the random name, find their own row again.
    for (int row = 1; row < probe.List()->count(); ++row) {
        // The random row is shown with one string and stored under another. Looking it up needs
        // the stored name, not the text of the row.
        const std::u16string name =
            row == probe.List()->count() - 1 ? S(IDS_BUILDER_RANDOM_NAME) : probe.List()->item(row)->text().toStdU16String();
        CSlidoraTransitionDlg dialog(nullptr, 2, Services());
        dialog.initialName = name;
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.List()->currentRow(), row) << QString::fromStdU16String(name).toStdString();
        dialog.accept();
        EXPECT_EQ(dialog.GetTransitionName(), name);
    }
    CSlidoraTransitionDlg unknown(nullptr, 2, Services());
    unknown.initialName = u"Spin";
    unknown.OnInitDialog();
    EXPECT_EQ(unknown.List()->currentRow(), 0) << "a name the list does not have starts on none";
}

// File changes only start a timer, so running through a list of files does not load each one. Two
// changes in a row leave the last file pending.
TEST_F(SlidoraDialogs, TheSoundFileDialogPreviewsTheLastFileAQuarterSecondLater)
{
    // A static switch that outlives this test, hence the call that turns it on again at the end.
    // The player still records its file while playback is off.
    CMediaPlayer2::SetPlaybackEnabled(false);
    CAudioFileDialog dialog(S(IDS_BUILDER_AUDIO_FILTER) + u"|*.wav;*.wma;*.mp3||");
    dialog.OnFileNameChange(QString::fromStdU16String(Picture("notes.txt")));
    dialog.OnFileNameChange(QString::fromStdU16String(Picture("tune.wav")));
    EXPECT_TRUE(dialog.PreviewTimer()->isActive());
    EXPECT_EQ(dialog.PreviewTimer()->interval(), 250);
    EXPECT_TRUE(dialog.Player()->File().empty()) << "nothing before the delay";
    // Called by hand to avoid waiting 250 ms. The handler itself has to stop the timer, as the
    // next check but one shows.
    dialog.OnPreviewTimer();
    EXPECT_EQ(dialog.Player()->File(), Picture("tune.wav"));
    EXPECT_FALSE(dialog.PreviewTimer()->isActive());
    dialog.OnFileNameChange(QString::fromStdU16String(Picture("a.jpg")));
    dialog.OnPreviewTimer();
    EXPECT_TRUE(dialog.Player()->File().empty()) << "another kind of file stops the player";
    CMediaPlayer2::SetPlaybackEnabled(true);
}

} // namespace builder_test
