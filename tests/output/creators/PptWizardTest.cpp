/*
 * Drives the presentation wizard through its pictures, presentation and text pages as a user
 * would, with real widgets but a fake automation server. The fixture writes four small JPEGs to a
 * temporary folder, offers two of them to the wizard along with a folder and a text file, and
 * opens the first page. Tests change controls and press Next or Back; moving on checks a page and
 * copies its values into Settings, and Next on the text page starts the build. Messages to the
 * user go to a scripted prompt service, whose list of questions grows throughout a test.
 */
#include "output/creators/CPPTWizard.h"
#include "core/ui/DibView.h"
#include "platform/gdi/CDC.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowShot.h"

#include <QCheckBox>
#include <QLabel>
#include <QPalette>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace ppt_wizard_test {

using namespace orquil::creators;
using namespace orquil::ui;
namespace fs = std::filesystem;

/// Records the calls; fails the picture insertion when asked to.
class Recorder : public IAutomationObject {
public:
    Recorder(std::vector<std::string>& log, bool failPictures) : m_log(log), m_fail(failPictures) {}
    // Unlike a full server it does not tell objects apart: 109 answers with a number on any of
    // them, and other gets and calls return a new recorder. That is enough for a build to run to
    // its end, since these tests ask whether it ran and how a failure is shown, not what it drew.
    bool Invoke(std::int32_t dispid, int kind, const std::vector<AutomationValue>& arguments, AutomationValue& result,
                AutomationError& error) override
    {
        // The entry is written before the forced failure, so the log is not empty even when the
        // build stops early.
        m_log.push_back(std::to_string(dispid) + "/" + std::to_string(kind) + "/" + std::to_string(arguments.size()));
        if (m_fail && dispid == 15 && kind == DISPATCH_METHOD) {
            error = AutomationError{1, u"Impress: the picture is locked.", u"Impress"};
            return false;
        }
        if (kind == DISPATCH_PROPERTYPUT)
            return true;
        if (dispid == 109)
            result = AutomationValue::R4(20);
        else
            result = AutomationValue::Object(std::make_shared<Recorder>(m_log, m_fail));
        return true;
    }

private:
    std::vector<std::string>& m_log;
    // Copied from parent to child when the child is made. Changing the fixture's flag therefore
    // affects the next server that is created, not one already in use.
    bool m_fail;
};

// Each test gets a fresh wizard, folder and log, while the decoder plug-ins are loaded once for
// the whole suite.
class PptWizard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Widgets need a running QApplication, so this comes before anything else in the suite.
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        s_plugIns = new orquil::test::DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete s_plugIns;
        s_plugIns = nullptr;
    }
    // If a picture cannot be written, the fatal assertion ends SetUp before the wizard exists;
    // GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(orquil::test::WriteTestJpeg(Picture(i), 40, 30, i));
        orquil::test::WriteFile(m_dir.path() / "notes.txt", "text");
        SetAutomationServerFactory([this](const std::u16string&, std::int32_t&) -> AutomationPtr {
            return std::make_shared<Recorder>(m_calls, m_failPictures);
        });
        m_wizard = std::make_unique<CPPTWizard>(nullptr);
        // The folder and the text file are there to be filtered out, which leaves Picture(0) and
        // Picture(1) as rows 0 and 1 at the start of a test.
        m_wizard->SetInitialFiles({Picture(0).u16string(), m_dir.path().u16string(),
                                   (m_dir.path() / "notes.txt").u16string(), Picture(1).u16string()});
        m_wizard->show();
        m_wizard->SetActivePage(0);
    }
    void TearDown() override
    {
        // The wizard goes first, while the factory, the log and the prompt service it may use are
        // still in place.
        m_wizard.reset();
        SetAutomationServerFactory(nullptr);
    }
    fs::path Picture(int i) const { return m_dir.path() / ("p" + std::to_string(i) + ".jpg"); }
    orquil::presentations::CGallivoFileList* List() const { return m_wizard->ImagePage()->List(); }
    // Replaces the selection instead of adding to it; an empty list just clears it. Rows must
    // exist, because the item is used without a null check.
    void SelectRows(std::initializer_list<int> rows)
    {
        List()->clearSelection();
        for (int row : rows)
            List()->item(row)->setSelected(true);
    }

    // Shared by the suite's tests: created in SetUpTestSuite and deleted in TearDownTestSuite.
    static orquil::test::DecoderPlugIns* s_plugIns;
    orquil::test::ScopedTempDir m_dir;
    orquil::window::CScriptedPromptService m_prompts;
    // Has to follow m_prompts, so that it is destroyed before the service it points to.
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
    std::vector<std::string> m_calls;
    bool m_failPictures = false;
    std::unique_ptr<CPPTWizard> m_wizard;
};

orquil::test::DecoderPlugIns* PptWizard::s_plugIns = nullptr;

TEST_F(PptWizard, ThePicturesPageKeepsPicturesOnceAndMovesThem)
{
    ASSERT_EQ(List()->count(), 2) << "the folder and the text file are left out";
    // Next alone: there is no page to go back to.
    EXPECT_EQ(m_wizard->GetWizardButtons(), PSWIZB_NEXT);
    m_wizard->ImagePage()->AddFiles({Picture(0).u16string(), Picture(2).u16string(), Picture(3).u16string()});
    EXPECT_EQ(List()->count(), 4) << "a repeated pick is not added twice";
    // A repeated picture is dropped silently, whereas a file that is not a picture brings up a
    // message, as the next step shows.
    EXPECT_TRUE(m_prompts.Questions().empty());
    m_wizard->ImagePage()->AddFiles({(m_dir.path() / "notes.txt").u16string()});
    ASSERT_EQ(m_prompts.Questions().size(), 1u);
    EXPECT_EQ(m_prompts.Questions()[0].text, orquil::lang::LoadString(1468));

    struct Case {
        std::initializer_list<int> selected;
        bool up, down;
    };
    // A button is enabled when something is selected and no selected row already lies at that end.
    // Rows 0 and 3 together block both directions, and an empty selection does too.
    for (const Case& c : {Case{{0}, false, true}, Case{{0, 3}, false, false}, Case{{2}, true, true}, Case{{3}, true, false},
                          Case{{}, false, false}}) {
        SelectRows(c.selected);
        EXPECT_EQ(m_wizard->ImagePage()->MoveUpButton()->isEnabled(), c.up);
        EXPECT_EQ(m_wizard->ImagePage()->MoveDownButton()->isEnabled(), c.down);
    }
    // The list is p0, p1, p2, p3. Moving rows 2 and 3 up as a block gives p0, p2, p3, p1, with the
    // two keeping their order.
    SelectRows({2, 3});
    m_wizard->ImagePage()->MoveUp();
    EXPECT_EQ(List()->PathAt(1), Picture(2).u16string());
    EXPECT_EQ(List()->PathAt(2), Picture(3).u16string());
    // Row 1 now holds p2; moving it down swaps it with p3 and puts it in row 2.
    SelectRows({1});
    m_wizard->ImagePage()->MoveDown();
    EXPECT_EQ(List()->PathAt(2), Picture(2).u16string());

    List()->selectAll();
    m_wizard->ImagePage()->RemoveSelected();
    EXPECT_EQ(m_wizard->GetWizardButtons(), 0u) << "an empty list cannot go on";
}

// The picker's result passes through the same filter as added files: p3, the text file, p0 and p2
// are offered to a list of p0 and p1, and p3 and p2 are appended in the order they were picked.
TEST_F(PptWizard, AddTakesThePicturesTheItemPickerChoseInItsOrder)
{
    CPPTImageSelectionPage* page = m_wizard->ImagePage();
    // The picker captures this by reference, so a later assignment changes what the next call
    // returns.
    std::optional<std::vector<std::u16string>> answer = std::vector<std::u16string>{
        Picture(3).u16string(), (m_dir.path() / "notes.txt").u16string(), Picture(0).u16string(),
        Picture(2).u16string()};
    QWidget* owner = nullptr;
    m_wizard->SetPicturePicker([&](QWidget* parent) {
        owner = parent;
        return answer;
    });
    page->PickFiles();
    // The page passes itself as the parent, so a dialog opened by the picker belongs to it.
    EXPECT_EQ(owner, page);
    EXPECT_EQ(List()->Entries(), (std::vector<std::u16string>{Picture(0).u16string(), Picture(1).u16string(),
                                                              Picture(3).u16string(), Picture(2).u16string()}))
        << "a picture listed already is not added twice";
    ASSERT_EQ(m_prompts.Questions().size(), 1u);
    EXPECT_EQ(m_prompts.Questions()[0].text, orquil::lang::LoadString(1468));
    // No value means the picker was cancelled: the list stays at four entries and no second
    // message appears.
    answer = std::nullopt;
    page->PickFiles();
    EXPECT_EQ(List()->count(), 4);
    EXPECT_EQ(m_prompts.Questions().size(), 1u);
}

// Leaving the page is refused until its paths pass. The template is checked before the
// presentation, so each step below removes one obstacle to reach the next.
TEST_F(PptWizard, ThePresentationPageChecksItsPaths)
{
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    CPPTPresentationPage* page = m_wizard->PresentationPage();
    page->UseTemplate()->setChecked(true);
    page->ExistingPresentation()->setChecked(true);
    // Choosing an existing presentation disables the template path but leaves its check box on,
    // and it is the box that decides whether the path is checked.
    EXPECT_FALSE(page->TemplatePath()->isEnabled());
    m_wizard->PressButton(PSBTN_NEXT);
    EXPECT_EQ(m_wizard->GetActivePage(), page);
    EXPECT_EQ(m_prompts.Questions().back().text, orquil::lang::LoadString(446)) << "the template is checked anyway";
    // With the template out of the way, the check gets as far as the path of the existing
    // presentation and gives a different message.
    page->UseTemplate()->setChecked(false);
    m_wizard->PressButton(PSBTN_NEXT);
    EXPECT_EQ(m_prompts.Questions().back().text, orquil::lang::LoadString(447));
    // A new presentation needs no path, so Next can now succeed. The settings are read after that
    // because the page hands over its values when it is left.
    page->NewPresentation()->setChecked(true);
    page->Seconds()->setValue(7);
    page->Layout()->setCurrentIndex(2);
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    EXPECT_EQ(m_wizard->GetActivePage(), m_wizard->TextPage());
    EXPECT_EQ(m_wizard->Settings().secondsPerSlide, 7);
    EXPECT_EQ(m_wizard->Settings().layoutIndex, 2);
    EXPECT_TRUE(m_wizard->Settings().createNew);
    EXPECT_EQ(m_wizard->Settings().images.size(), 2u);
    // The text page is the last one, so Next carries the label from string 448 there, and Back
    // must restore the usual label.
    EXPECT_EQ(m_wizard->NextButton()->text().toStdU16String(), orquil::lang::LoadString(448));
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_BACK));
    EXPECT_NE(m_wizard->NextButton()->text().toStdU16String(), orquil::lang::LoadString(448));
}

// Builds twice with the same wizard, first successfully and then with a locked picture. Both runs
// close it as accepted; a failed build differs in the one message it shows.
TEST_F(PptWizard, TheTextPageBuildsAndCloses)
{
    struct Case {
        bool fail;
        std::size_t messages;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.fail);
        // Set before the build starts, because a recorder takes its copy of the flag when the
        // server is created.
        m_failPictures = c.fail;
        m_calls.clear();
        // The previous run closed the wizard on its last page, so it has to be shown again and
        // returned to the first.
        m_wizard->show();
        m_wizard->SetActivePage(0);
        // Questions pile up across both runs, so each run is judged by how many it adds.
        const std::size_t asked = m_prompts.Questions().size();
        ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
        ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
        m_wizard->TextPage()->Enabled(kTitleText)->setChecked(false);
        m_wizard->PressButton(PSBTN_NEXT);
        EXPECT_EQ(m_wizard->result(), QDialog::Accepted);
        EXPECT_FALSE(m_calls.empty());
        EXPECT_FALSE(m_wizard->Settings().title.enabled);
        EXPECT_EQ(m_prompts.Questions().size(), asked + c.messages);
        if (c.fail) {
            EXPECT_EQ(m_prompts.Questions().back().text, u"Impress: the picture is locked.");
            EXPECT_EQ(m_prompts.Questions().back().caption, u"Impress") << "the error's source is the caption";
        }
    }
}

// Checks the text page's choices twice: at once in the preview labels, and after Next in the
// settings.
TEST_F(PptWizard, TheTextPageChoosesFontsAndColours)
{
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    CPPTTextPage* page = m_wizard->TextPage();
    QFont font(QStringLiteral("DejaVu Serif"));
    // A pixel size becomes a negative height, as in a Windows LOGFONT, so 30 is stored as -30;
    // bold is stored as weight 700.
    font.setPixelSize(30);
    font.setBold(true);
    font.setItalic(true);
    page->SetFont(kTitleText, font);
    // Colours are COLORREF values with red in the lowest byte, so 0x0000FF is red and the preview
    // is expected to show QColor(255, 0, 0).
    page->SetTextColor(kCaptionText, 0x0000FF);
    page->SetFillColor(kCaptionText, 0x00FF00);
    page->SetTextColor(kNotesText, 0x0000FF); // the notes stay black
    page->Fill(kTitleText)->setChecked(true);
    page->Template(kCaptionText)->setText(QStringLiteral("<File:Name> at dusk"));
    // The list counts from 0 and the stored alignment from 1, so index 2, right, is saved as 3.
    page->Alignment(kCaptionText)->setCurrentIndex(2);
    EXPECT_EQ(page->Preview(kCaptionText)->text(), QStringLiteral("<File:Name> at dusk"));
    EXPECT_EQ(page->Preview(kCaptionText)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(page->Preview(kCaptionText)->alignment() & Qt::AlignRight);
    // The notes have no fill box, so callers must expect a null pointer for that kind.
    EXPECT_EQ(page->Fill(kNotesText), nullptr);
    EXPECT_TRUE(page->Preview(kTitleText)->autoFillBackground()) << "a filled title is opaque";
    EXPECT_FALSE(page->Preview(kNotesText)->autoFillBackground());
    m_wizard->PressButton(PSBTN_NEXT);
    const CPowerPoint& settings = m_wizard->Settings();
    EXPECT_EQ(settings.title.faceName, u"DejaVu Serif");
    EXPECT_EQ(settings.title.height, -30);
    EXPECT_EQ(settings.title.weight, 700);
    EXPECT_TRUE(settings.title.italic);
    EXPECT_TRUE(settings.title.fill);
    EXPECT_EQ(settings.caption.textColor, 0x0000FFu);
    EXPECT_EQ(settings.caption.fillColor, 0x00FF00u);
    EXPECT_EQ(settings.caption.alignment, 3);
    EXPECT_EQ(settings.caption.textTemplate, u"<File:Name> at dusk");
    // The red set above was ignored for the notes, both here and in what gets built from these
    // settings.
    EXPECT_EQ(settings.notes.textColor, 0u);
    EXPECT_FALSE(settings.notes.fill);
}

// The picked field goes in at the cursor and the preview follows; cancelling the picker changes
// nothing.
TEST_F(PptWizard, InsertFieldPutsThePickedFieldsAtTheCursor)
{
    int picks = 0;
    std::optional<std::u16string> answer = u"<File:Name>";
    m_wizard->SetFieldPicker([&](QWidget*) {
        ++picks;
        return answer;
    });
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    CPPTTextPage* page = m_wizard->TextPage();
    QLineEdit* caption = page->Template(kCaptionText);
    caption->setText(QStringLiteral("Taken at dusk"));
    // Position 6 is just after "Taken ", so the field lands between the space and "at dusk".
    caption->setCursorPosition(6);
    ASSERT_TRUE(page->InsertField(kCaptionText)->isEnabled());
    page->InsertField(kCaptionText)->click();
    EXPECT_EQ(caption->text(), QStringLiteral("Taken <File:Name>at dusk"));
    EXPECT_EQ(page->Preview(kCaptionText)->text(), caption->text());
    answer.reset(); // Cancel leaves the text as it is
    page->InsertField(kCaptionText)->click();
    EXPECT_EQ(caption->text(), QStringLiteral("Taken <File:Name>at dusk"));
    // Two picks show that the second click did open the picker, and that the text stayed the same
    // because of the cancelled answer.
    EXPECT_EQ(picks, 2);
    // A text that is switched off takes no fields.
    page->Enabled(kNotesText)->setChecked(true);
    // Switched on and then off, because a Qt check box signals a change only when its state really
    // changes; this way the page reacts whatever the box held before.
    page->Enabled(kNotesText)->setChecked(false);
    EXPECT_FALSE(page->InsertField(kNotesText)->isEnabled());
}

// With four pictures on a slide the title and notes controls are disabled and their previews are
// blank, but the stored title and notes settings must survive for a later change of layout.
TEST_F(PptWizard, SlidesOfSeveralPicturesTakeOnlyTheCaption)
{
    // Set before the text page is visited, so that any change found at the end was made by that
    // page.
    m_wizard->Settings().title.enabled = true;
    m_wizard->Settings().title.textTemplate = u"kept title";
    m_wizard->Settings().notes.enabled = true;
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    m_wizard->PresentationPage()->Layout()->setCurrentIndex(2);
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    CPPTTextPage* page = m_wizard->TextPage();
    for (int kind : {kTitleText, kNotesText}) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(page->Enabled(kind)->isEnabled());
        EXPECT_FALSE(page->Template(kind)->isEnabled());
        EXPECT_FALSE(page->FontButton(kind)->isEnabled());
        EXPECT_TRUE(page->Preview(kind)->text().isEmpty());
    }
    EXPECT_TRUE(page->Template(kCaptionText)->isEnabled());
    // setText works on a disabled field too. This text must not reach the settings, which shows
    // that the page skips the title altogether when it saves.
    page->Template(kTitleText)->setText(QStringLiteral("typed while hidden"));
    page->Template(kCaptionText)->setText(QStringLiteral("<File:Name>"));
    EXPECT_EQ(page->Preview(kCaptionText)->text(), QStringLiteral("<File:Name>"));
    m_wizard->PressButton(PSBTN_NEXT);
    EXPECT_EQ(m_wizard->Settings().title.textTemplate, u"kept title") << "the title stays as it was";
    EXPECT_TRUE(m_wizard->Settings().notes.enabled);
    EXPECT_EQ(m_wizard->Settings().caption.textTemplate, u"<File:Name>");
}

/// What the preview window shows: its bitmap, which it holds but never copies.
QImage Shown(const DibView* view)
{
    return DibToQImage(view->GetInfo(), view->GetBits());
}

// Follows the preview over three visits to the text page: a large picture, a small one after
// reordering, and a file that no longer decodes. Back has to drop the old picture, and each visit
// must load whichever picture is first at that moment.
TEST_F(PptWizard, ThePreviewShowsTheFirstPictureOfEachVisit)
{
    // A large first picture is shrunk into the preview's square; a small one keeps its size.
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Picture(0), 400, 300, 0));
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    CPPTTextPage* page = m_wizard->TextPage();
    const QImage first = Shown(page->PreviewPicture());
    // The longer side sets the scale: 120 / 400 = 0.3, so 300 becomes 90.
    ASSERT_EQ(first.size(), QSize(120, 90));
    // The window takes the bitmap's size plus 4 and centres itself in the 124-pixel box.
    EXPECT_EQ(page->PreviewPicture()->geometry(), QRect(0, 15, 124, 94));
    // Inside its 2-pixel edge the window shows the bitmap at its own size, not stretched.
    EXPECT_EQ(page->PreviewPicture()->grab().toImage().copy(2, 2, 120, 90).convertToFormat(QImage::Format_RGB32),
              first);
    EXPECT_TRUE(page->PreviewPicture()->isVisibleTo(page));
    orquil::test::ShotWindow(*m_wizard, "ppt-text-page", "ORQUIL_CREATOR_SHOTS");
    const QColor centre = first.pixelColor(60, 45);
    // The point 60,45 in the preview lies at 60 / 0.3 = 200 and 45 / 0.3 = 150 in the file. The
    // tolerance of 12 leaves room for the blending done by the scaling.
    const QColor expected = QImage(QString::fromStdU16String(Picture(0).u16string())).pixelColor(200, 150);
    EXPECT_NEAR(centre.red(), expected.red(), 12);
    EXPECT_NEAR(centre.green(), expected.green(), 12);

    // Back drops it; with the second picture first, the next visit shows that one.
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_BACK));
    EXPECT_TRUE(Shown(page->PreviewPicture()).isNull());
    // A second Back is needed to reach the pictures page, where the order can be changed.
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_BACK));
    SelectRows({1});
    m_wizard->ImagePage()->MoveUp();
    ASSERT_EQ(List()->PathAt(0), Picture(1).u16string());
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    EXPECT_EQ(Shown(page->PreviewPicture()).size(), QSize(40, 30));
    EXPECT_EQ(page->PreviewPicture()->geometry(), QRect(40, 45, 44, 34));

    // A first picture that does not decode leaves the preview empty; the labels still show.
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_BACK));
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_BACK));
    // The file is spoiled while it is already listed, so it passed the filter when it was added
    // and fails only when the preview loads it.
    orquil::test::WriteFile(Picture(1), "not a picture");
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    EXPECT_TRUE(Shown(page->PreviewPicture()).isNull());
    page->Template(kCaptionText)->setText(QStringLiteral("shown"));
    EXPECT_EQ(page->Preview(kCaptionText)->text(), QStringLiteral("shown"));
}

// No picker is set here, so the buttons must stay disabled for all three texts, whether or not the
// text itself is switched on; a click would have nothing to call.
TEST_F(PptWizard, WithoutAFieldPickerInsertFieldIsDisabled)
{
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    ASSERT_TRUE(m_wizard->PressButton(PSBTN_NEXT));
    for (int kind : {kTitleText, kCaptionText, kNotesText})
        EXPECT_FALSE(m_wizard->TextPage()->InsertField(kind)->isEnabled()) << kind;
}

} // namespace ppt_wizard_test
