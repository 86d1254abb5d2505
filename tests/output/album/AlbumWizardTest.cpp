/*
 * Drives the album wizard's property sheet without a user and checks its pages, buttons, prompts
 * and stored settings; one plain test covers the header and footer dialog by itself. A fixture
 * copies the album styles and writes six pictures below the test's folder, then Drive hands a test
 * body the shown sheet from inside the controller's run. Bodies set child widgets found by object
 * name, apply or leave the page, and compare widgets, settings and files. Prompts, choosers and
 * link openers are process-wide hooks replaced by scripted ones, so whatever a test installs has
 * to be taken out before its locals end.
 */
#include "tests/output/album/AlbumTestSupport.h"

#include "output/album/CAlbumGeneratorController.h"
#include "output/album/CAlbumWizard.h"

#include "platform/window/PromptService.h"
#include "plugins/IE_PlugIn.h"
#include "plugins/PlugInManager.h"
#include "platform/base/TimeConv.h"
#include "tests/support/TestApplication.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstring>

using namespace albumtest;
using orquil::window::CScriptedPromptService;
using orquil::window::CScopedPromptService;

namespace {

// Drive passes this key to each controller run, so settings the wizard stores under it stay apart
// from those kept under other keys.
constexpr char16_t kKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70AlbumWizardTest";

/// Pumps events until the condition holds; the limit only ends a hung test.
bool WaitFor(const std::function<bool()>& condition)
{
    // The condition is tested before the clock and before any event is handled, so one that
    // already holds returns true without pumping. Callers wrap the result in ASSERT_TRUE, which
    // turns the 60 second limit into a test failure instead of a hang.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000)
            return false;
        // The 50 is the longest time in milliseconds spent on pending events before the condition
        // is looked at again. Timers, repaints and page changes on this thread get their turn
        // here; sleeping instead would keep them from ever happening.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

} // namespace

// Overrides the factory so that the wizard's runs go through TestGenerator, while the rest of the
// controller is the production code being tested.
class WizardTestController : public CAlbumGeneratorController {
protected:
    std::unique_ptr<CAlbumGenerator> MakeGenerator() override { return std::make_unique<TestGenerator>(); }
};

// Fixture for the wizard tests. SetUp prepares files and hooks, Drive runs the wizard around a
// test body, and TearDown takes the hooks out again because several of them refer to this object
// or to locals of the test.
class AlbumWizard : public AlbumTest {
protected:
    void SetUp() override
    {
        // Widgets need a QApplication, so it has to exist before a test body builds the sheet.
        orquil::test::EnsureApplication();
        AlbumTest::SetUp();
        const auto album = Folder() / "AlbumGenerator";
        std::filesystem::create_directories(album);
        // The recursive option is needed because a plain directory copy leaves out subdirectories,
        // and the styles are found by their folder names. The copy creates Styles itself but not
        // its parent, hence the create_directories call first.
        std::filesystem::copy(ALBUM_STYLES_DIR, album / "Styles", std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(std::filesystem::path(ALBUM_STYLES_DIR).parent_path() / "SampleLogo.gif",
                                   album / "SampleLogo.gif");
        // The album folder is announced after both copies, so it is complete by the time the
        // controller looks for styles in it.
        SetAlbumFolder(album);
        for (int i = 0; i < 6; ++i) {
            const auto path = Folder() / "in" / ("w" + std::to_string(i) + ".jpg");
            // The loop index varies the pictures, w0.jpg to w5.jpg, each 40 by 30. A failed ASSERT
            // in SetUp keeps the test body from running with too few entries.
            ASSERT_TRUE(WriteImage(path, kJpg, 40, 30, i));
            m_entries.push_back(Entry(path));
        }
        // Records what would have been opened and reports success, so no browser is started. Tests
        // compare m_opened; the one for failing links installs an opener that returns false.
        SetAlbumPageOpener([this](const std::filesystem::path& page) {
            m_opened.push_back(page);
            return true;
        });
    }
    void TearDown() override
    {
        // The opener captured this, and the prompts, pickers and choosers capture locals of the
        // tests. Left in place, they would refer to destroyed objects when the next test calls
        // them. Hooks not listed here have to be reset by the test that sets them.
        SetAlbumPageOpener(nullptr);
        SetAlbumSettingsNamePrompt(nullptr);
        SetAlbumFieldPicker(nullptr);
        SetAlbumImageChooser(nullptr);
        CAlbumGeneratorController::SetWizardRunner(nullptr);
        SetAlbumFolder({});
    }

    /// Runs the wizard with the body driving the shown sheet instead of a user.
    void Drive(const std::function<void(CAlbumGeneratorPropertySheet&)>& body)
    {
        // The runner takes the place of the modal wizard and works inside the controller's Run,
        // after the styles are available. It captures body by reference, so it may not be called
        // again once Drive has returned; TearDown removes it.
        CAlbumGeneratorController::SetWizardRunner([&](CAlbumGeneratorController& controller, HWND) {
            // The Grid style: rows, columns and a slideshow.
            for (std::size_t i = 0; i < controller.Styles().size(); ++i)
                if (controller.Styles()[i]->Folder.filename() == "Grid")
                    controller.SelectStyle(static_cast<int>(i));
            // An output folder that is there: leaving the image page asks to make a missing one.
            std::filesystem::create_directories(Folder() / "out");
            // Set before the sheet is built, so the output field starts with a folder that exists
            // and leaving the image page raises no question in tests that are about something
            // else.
            controller.GetSettings()->OutputFolder = (Folder() / "out").u16string();
            auto sheet = MakeAlbumWizard(controller, nullptr);
            // The sheet must really be shown: several tests ask isVisible, which is false for a
            // child whose window is hidden, and the cancel test waits for the sheet to disappear.
            sheet->show();
            sheet->SetActivePage(0);
            // A failed ASSERT inside the body returns from the body only. The sheet is still
            // hidden afterwards, Run still finishes, and the statements following Drive in the
            // test are still carried out.
            body(*sheet);
            sheet->hide();
            return 1;
        });
        // Run returns after the runner has, including the controller's own tidying up; the preview
        // test relies on that when it checks the temporary folders after Drive.
        m_controller.Run(nullptr, kKey, m_entries);
    }

    // Finds a page's child by type and object name. A wrong name or type is recorded as a failure
    // and null is returned, because ASSERT cannot be used in a function that returns a value;
    // callers that go on to use the pointer depend on the name being right.
    template <typename T>
    static T* Child(CAlbumGeneratorPropertySheet& sheet, int page, const char* name)
    {
        // findChild returns one match. Where header and footer share an object name, as with
        // "logo" and "browseLogo", the tests use findChildren and pick by index instead.
        T* widget = sheet.GetPage(page)->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // One controller serves the whole test, so settings changed in one case of a table are still
    // there in the next.
    WizardTestController m_controller;
    std::vector<DirEntryRefCountPtr> m_entries;
    // Paths given to the page opener, oldest first; both album pages and album folders end up
    // here.
    std::vector<std::filesystem::path> m_opened;
};

// Sets one field at a time and applies the page. A refused value has to raise exactly one prompt
// with the field's own message, and an accepted one has to raise none.
TEST_F(AlbumWizard, TheImagePageRefusesValuesOutOfRange)
{
    struct Case {
        const char* field;
        const char* value;
        bool accepted;
        // The string resource expected in the prompt; 0 where the value is accepted and nothing is
        // asked.
        UINT message;
    } cases[] = {
        {"rows", "0", false, 10932},          {"rows", "3", true, 0},
        {"delay", "-5", false, 12207},        {"delay", "0", true, 0},
        {"delay", "10000", false, 12207},     {"delay", "9999", true, 0},
        // Any size above 0 will do; text that is no number reads 0.
        {"thumbnailWidth", "2", true, 0},     {"thumbnailWidth", "0", false, 10935},
        {"thumbnailHeight", "-1", false, 10936}, {"columns", "x", false, 10934},
        {"imageWidth", "0", false, 10937},    {"imageHeight", "0", false, 10938},
    };
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.field) + "=" + c.value);
            // The image page is activated again for each case and checked, so a refusal cannot
            // leave later cases running on another page. The literal 2 passed to Child has to stay
            // the index of this page.
            sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage);
            ASSERT_EQ(sheet.GetActiveIndex(), CAlbumGeneratorPropertySheet::kImagePage);
            // setText is not held to a line edit's validator, which is how "-5" and "x" get into
            // fields that do not let them be typed. The check under test is the one made on
            // applying.
            Child<QLineEdit>(sheet, 2, c.field)->setText(QString::fromLatin1(c.value));
            // A fresh service for each case makes Questions() hold that case's prompts alone. It
            // is declared before the scope, so the scope is destroyed first and the service
            // outlives its installation.
            CScriptedPromptService prompts;
            CScopedPromptService scope(&prompts);
            EXPECT_EQ(sheet.ApplyActivePage(true), c.accepted);
            if (c.accepted) {
                EXPECT_TRUE(prompts.Questions().empty());
            } else {
                ASSERT_EQ(prompts.Questions().size(), 1u);
                EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(c.message));
                // The fault is put right so the next case starts from good values.
                Child<QLineEdit>(sheet, 2, c.field)->setText(QStringLiteral("3"));
            }
        }
        // The refused 10000 was replaced by 3 and then 9999 was accepted, so 9999 is what has to
        // be stored. The later cases touch neither this field nor the rows, which stay at the
        // accepted 3.
        EXPECT_EQ(m_controller.GetSettings()->SlideshowDelay, 9999);
        EXPECT_EQ(m_controller.GetSettings()->Rows, 3);
    });
}

// Checks the chain of dependent controls: reducing can be chosen only when converting is ticked,
// and the size fields open only when both are.
TEST_F(AlbumWizard, TheImageSizeNeedsConvertingAndReducing)
{
    // All four combinations are listed. In the second one reduce is ticked but convert is not: the
    // tick is kept on a disabled box and must not open the size fields.
    struct Case {
        bool convert;
        bool reduce;
        bool reduceEnabled;
        bool sizeEnabled;
    } const cases[] = {{false, false, false, false}, {false, true, false, false}, {true, false, true, false}, {true, true, true, true}};
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage);
        ASSERT_EQ(sheet.GetActiveIndex(), CAlbumGeneratorPropertySheet::kImagePage);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "convert " << c.convert << ", reduce " << c.reduce);
            // setChecked works on a disabled box too, so reduce can be set before convert whatever
            // state the case before left. Convert comes second, which means its handler has to
            // take the existing reduce tick into account.
            Child<QCheckBox>(sheet, 2, "reduce")->setChecked(c.reduce);
            Child<QCheckBox>(sheet, 2, "convertToJpeg")->setChecked(c.convert);
            EXPECT_EQ(Child<QCheckBox>(sheet, 2, "reduce")->isEnabled(), c.reduceEnabled);
            EXPECT_EQ(Child<QPushButton>(sheet, 2, "imageOptions")->isEnabled(), c.convert);
            EXPECT_EQ(Child<QCheckBox>(sheet, 2, "fullSize")->isEnabled(), c.sizeEnabled);
            EXPECT_EQ(Child<QLineEdit>(sheet, 2, "imageWidth")->isEnabled(), c.sizeEnabled);
            EXPECT_EQ(Child<QLineEdit>(sheet, 2, "imageHeight")->isEnabled(), c.sizeEnabled);
        }
        // A disabled image width is still checked when the page is left.
        Child<QCheckBox>(sheet, 2, "convertToJpeg")->setChecked(false);
        // The last case left both boxes ticked, so unticking convert has just disabled this field.
        // The zero must still be refused with message 10937, the same one as for an enabled field.
        Child<QLineEdit>(sheet, 2, "imageWidth")->setText(QStringLiteral("0"));
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        EXPECT_FALSE(sheet.ApplyActivePage(true));
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(10937));
        // Puts back a width the page accepts before the sheet is hidden.
        Child<QLineEdit>(sheet, 2, "imageWidth")->setText(QStringLiteral("800"));
    });
}

// Uses one style with a slideshow and one without. The delay field and the explaining label have
// to trade places, so exactly one of the two is visible.
TEST_F(AlbumWizard, AStyleWithoutASlideshowShowsWhyInPlaceOfTheDelay)
{
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        struct Case {
            const char* style;
            bool slideshow;
        } const cases[] = {{"Grid", true}, {"Frames", false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.style);
            // The style is looked up by folder name because its index depends on the order in
            // which the styles were found. With no match the earlier selection would stay and the
            // checks below would show it.
            for (std::size_t i = 0; i < m_controller.Styles().size(); ++i)
                if (m_controller.Styles()[i]->Folder.filename() == c.style)
                    m_controller.SelectStyle(static_cast<int>(i));
            // The style is changed behind the sheet's back, through the controller. Going to the
            // first page and returning activates the image page anew, and that is when it takes
            // over the new style.
            sheet.SetActivePage(0);
            sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage);
            ASSERT_EQ(sheet.GetActiveIndex(), CAlbumGeneratorPropertySheet::kImagePage);
            EXPECT_EQ(Child<QLineEdit>(sheet, 2, "delay")->isVisible(), c.slideshow);
            QLabel* why = Child<QLabel>(sheet, 2, "noSlideshow");
            EXPECT_EQ(why->isVisible(), !c.slideshow);
            // The text is checked for both styles, so the label has to carry it even while hidden.
            EXPECT_EQ(why->text().toStdU16String(), orquil::lang::LoadString(10617));
        }
    });
}

// Covers a chosen file for the header and a cancelled choice for the footer, and with them the
// folder the chooser is started in: the one of the present logo if it exists, some other one if
// not.
TEST_F(AlbumWizard, TheLogoBrowseButtonsStartInTheLogosFolderAndTakeTheChosenFile)
{
    const std::filesystem::path logos = Folder() / "logos";
    std::filesystem::create_directories(logos);
    std::vector<std::u16string> startedIn;
    // The chooser captures this by reference, so resetting it later in the test turns the next
    // choice into a cancel without installing another hook.
    std::optional<std::u16string> answer = (logos / "new.png").u16string();
    SetAlbumImageChooser([&](QWidget*, const std::u16string& folder) {
        startedIn.push_back(folder);
        return answer;
    });
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        sheet.SetActivePage(1);
        ASSERT_EQ(sheet.GetActiveIndex(), 1);
        // The header and the footer block use the same object names, so both lists are taken by
        // name and indexed by block: 0 for the header, 1 for the footer.
        const QList<QPushButton*> buttons =
            sheet.GetPage(1)->findChildren<QPushButton*>(QStringLiteral("browseLogo"));
        const QList<QLineEdit*> edits = sheet.GetPage(1)->findChildren<QLineEdit*>(QStringLiteral("logo"));
        ASSERT_EQ(buttons.size(), 2); // header and footer
        ASSERT_EQ(edits.size(), 2);
        // click() does nothing on a disabled button, and the browse button is disabled while its
        // block is not included. Without this tick the chooser would never be called.
        Child<QCheckBox>(sheet, 1, "includeHeader")->setChecked(true);
        edits[0]->setText(QString::fromStdU16String((logos / "old.png").u16string()));
        buttons[0]->click();
        ASSERT_EQ(startedIn.size(), 1u);
        // Compared as paths rather than strings. old.png itself is never created; its folder alone
        // decides where the chooser starts.
        EXPECT_EQ(std::filesystem::path(startedIn[0]), logos);
        EXPECT_EQ(edits[0]->text().toStdU16String(), (logos / "new.png").u16string());
        // A cancelled choice leaves the path as it was.
        answer.reset();
        Child<QCheckBox>(sheet, 1, "includeFooter")->setChecked(true);
        // The folder named here does not exist, so the chooser must be started somewhere else. The
        // test leaves open where, and the path has to survive the cancel although it is not valid.
        edits[1]->setText(QStringLiteral("/no/such/folder/x.png"));
        buttons[1]->click();
        ASSERT_EQ(startedIn.size(), 2u);
        EXPECT_NE(std::filesystem::path(startedIn[1]), std::filesystem::path("/no/such/folder"));
        EXPECT_EQ(edits[1]->text(), QStringLiteral("/no/such/folder/x.png"));
    });
    // The hook refers to startedIn and answer, which end with this function.
    SetAlbumImageChooser(nullptr);
}

// Checks that a row or column count fixed by the style is said in the label and closes the field,
// and separately that the number fields filter what is typed.
TEST_F(AlbumWizard, TheGridLabelsSayWhatTheStyleFixesAndTheFieldsTakeOnlyNumbers)
{
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        struct Case {
            const char* style;
            bool rows;
            bool columns;
        } const cases[] = {{"Grid", true, true}, {"Frames", false, true}};
        // Holds the label seen for Grid, to be compared with the one for Frames. Grid therefore
        // has to stay first in the table; otherwise the comparison would be with an empty string.
        QString variableRowsLabel;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.style);
            for (std::size_t i = 0; i < m_controller.Styles().size(); ++i)
                if (m_controller.Styles()[i]->Folder.filename() == c.style)
                    m_controller.SelectStyle(static_cast<int>(i));
            sheet.SetActivePage(0);
            sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage);
            ASSERT_EQ(sheet.GetActiveIndex(), CAlbumGeneratorPropertySheet::kImagePage);
            QLabel* rows = Child<QLabel>(sheet, 2, "rowsLabel");
            QLabel* columns = Child<QLabel>(sheet, 2, "columnsLabel");
            ASSERT_TRUE(rows && columns);
            EXPECT_EQ(Child<QLineEdit>(sheet, 2, "rows")->isEnabled(), c.rows);
            // The buddy ties the label's shortcut key to the field. It has to be there for both
            // styles, even when the rows field is disabled.
            EXPECT_EQ(rows->buddy(), Child<QLineEdit>(sheet, 2, "rows"));
            EXPECT_EQ(columns->text().contains(QStringLiteral("style")), !c.columns);
            EXPECT_EQ(rows->text().contains(QStringLiteral("style")), !c.rows);
            if (c.rows)
                variableRowsLabel = rows->text();
            else
                EXPECT_NE(rows->text(), variableRowsLabel);
        }
        // Typing keeps to the spin buttons' 0 to 99999: no sign, no letters, no sixth digit.
        QLineEdit* width = Child<QLineEdit>(sheet, 2, "thumbnailWidth");
        // Starts from an empty field, so the five digit limit counts just the characters sent
        // below.
        width->clear();
        for (const QChar typed : QStringLiteral("-1x234567")) {
            // Key events go through the field's input filter, which setText would pass by. The
            // minus and the x are dropped, 1 2 3 4 5 are taken, and 6 and 7 no longer fit, which
            // leaves "12345".
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(typed));
            QApplication::sendEvent(width, &press);
        }
        EXPECT_EQ(width->text(), QStringLiteral("12345"));
    });
}

// Saves under "Evening", then twice under "EVENING": first answering No, then Yes. A name that
// differs only in case counts as the same settings and must not add a second entry.
TEST_F(AlbumWizard, SavingUnderANameOfAnotherCaseAsksFirst)
{
    std::vector<std::u16string> names{u"Evening", u"EVENING", u"EVENING"};
    std::size_t next = 0;
    // Each save takes the next name, so the vector needs as many names as the test saves; a
    // further save would read past its end.
    SetAlbumSettingsNamePrompt([&](QWidget*) { return std::optional<std::u16string>(names[next++]); });
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        sheet.OnSaveSettings();
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        // The answer is queued before the save, because the question is asked and answered within
        // OnSaveSettings.
        prompts.QueueAnswer(IDNO);
        sheet.OnSaveSettings();
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(10664));
        // After No the list still has the old spelling and nothing else.
        EXPECT_EQ(m_controller.GetCurrentStyle()->SavedSettings, (std::vector<std::u16string>{u"Evening"}));
        prompts.QueueAnswer(IDYES);
        sheet.OnSaveSettings();
        // After Yes the new spelling replaces the old one; there is still one entry.
        EXPECT_EQ(m_controller.GetCurrentStyle()->SavedSettings, (std::vector<std::u16string>{u"EVENING"}));
        std::filesystem::path folder;
        ASSERT_TRUE(GetAlbumSettingsFolder(m_controller.GetCurrentStyle(), folder));
        // The file has to be renamed along with the list entry. Both checks can hold together only
        // where file names are case-sensitive, since elsewhere the two names mean the same file.
        EXPECT_FALSE(std::filesystem::exists(folder / "Evening.xml"));
        EXPECT_TRUE(std::filesystem::exists(folder / "EVENING.xml"));
    });
}

// Follows a preview, a real run and the links of the finish page through one sheet. m_opened gains
// one entry for the preview and one for the album link.
TEST_F(AlbumWizard, PreviewOpensATemporaryAlbumAndTheFinishPageLinks)
{
    std::filesystem::create_directories(Folder() / "out");
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage);
        // The preview has to be finished when click() returns: the opened page and its file are
        // checked straight away, without WaitFor.
        sheet.PreviewButton()->click();
        ASSERT_EQ(m_opened.size(), 1u);
        EXPECT_EQ(m_opened[0].filename(), "index.html");
        EXPECT_TRUE(std::filesystem::exists(m_opened[0]));
        // The preview must go to a folder of its own and not to the output folder, which the user
        // has not yet agreed to fill.
        EXPECT_NE(m_opened[0].parent_path(), Folder() / "out");
        EXPECT_EQ(m_controller.GetTempFolders().size(), 1u);

        sheet.GenerateButton()->click();
        // Generating passes through the progress page and reaches the finish page through events,
        // so the test waits for the page instead of checking right after the click.
        ASSERT_TRUE(WaitFor([&] { return sheet.GetActiveIndex() == CAlbumGeneratorPropertySheet::kFinishPage; }));
        EXPECT_TRUE(std::filesystem::exists(Folder() / "out" / "index.html"));
        // Emitting the label's signal stands for a click on its link and saves working out where
        // in the text the link lies.
        Q_EMIT Child<QLabel>(sheet, 4, "openAlbum")->linkActivated(QStringLiteral("open"));
        ASSERT_EQ(m_opened.size(), 2u);
        EXPECT_EQ(m_opened[1], Folder() / "out" / "index.html");
        Q_EMIT Child<QLabel>(sheet, 4, "anotherAlbum")->linkActivated(QStringLiteral("again"));
        EXPECT_EQ(sheet.GetActiveIndex(), CAlbumGeneratorPropertySheet::kStylePage);
    });
    // The temporary preview lives as long as the wizard and is removed by the end of the run, both
    // from the controller's list and from the disk. The path is still known because m_opened
    // belongs to the fixture.
    EXPECT_TRUE(m_controller.GetTempFolders().empty());
    EXPECT_FALSE(std::filesystem::exists(m_opened[0].parent_path()));
}

// The looks list chooses which colour or font the shared edits below it work on. The test changes
// two entries through the same edits and expects each to get its own values.
TEST_F(AlbumWizard, TheCustomizationPageEditsTextsColoursAndFonts)
{
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        sheet.SetActivePage(CAlbumGeneratorPropertySheet::kCustomizationPage);
        ASSERT_EQ(sheet.GetActiveIndex(), CAlbumGeneratorPropertySheet::kCustomizationPage);
        Child<QLineEdit>(sheet, 1, "title")->setText(QStringLiteral("Summer"));
        auto* looks = Child<QComboBox>(sheet, 1, "looks");
        ASSERT_EQ(looks->count(), 3); // the Grid style: two colours, one font
        // The list still stands on its first entry, a colour. Six hexadecimal digits are read as
        // red, green and blue, so "102030" becomes RGB(0x10, 0x20, 0x30).
        Child<QLineEdit>(sheet, 1, "colour")->setText(QStringLiteral("102030"));
        // Moving to the font must first keep the colour just typed, because the same edit then
        // shows the font's colour. Without that, Colors[0] would miss 102030 or take ABCDEF.
        looks->setCurrentIndex(2);
        Child<QLineEdit>(sheet, 1, "family")->setText(QStringLiteral("Serif"));
        Child<QLineEdit>(sheet, 1, "size")->setText(QStringLiteral("24"));
        Child<QLineEdit>(sheet, 1, "colour")->setText(QStringLiteral("ABCDEF"));
        ASSERT_TRUE(sheet.ApplyActivePage(true));
        const CSettings& s = *m_controller.GetSettings();
        EXPECT_EQ(s.TitleBarText, u"Summer");
        EXPECT_EQ(s.Colors[0].ColorValue, RGB(0x10, 0x20, 0x30));
        EXPECT_EQ(s.Fonts[0].Family, u"Serif");
        EXPECT_EQ(s.Fonts[0].Size, 24);
        EXPECT_EQ(s.Fonts[0].ColorValue, RGB(0xAB, 0xCD, 0xEF));
    });
}

// Presses Cancel during a run. The sheet has to close without passing to the finish page, and no
// start page may be left in the output folder.
TEST_F(AlbumWizard, CancelWhileWritingStopsTheRunAndClosesTheWizard)
{
    std::filesystem::create_directories(Folder() / "out");
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage);
        // Cancel is pressed once the run has started: the run pumps events at each report.
        QTimer::singleShot(0, &sheet, [&sheet] {
            QTimer::singleShot(0, &sheet, [&sheet] { sheet.CancelButton()->click(); });
        });
        sheet.GenerateButton()->click();
        // Closing follows the cancelled run through events, so hiding is waited for. Drive's own
        // hide() comes after the body and cannot satisfy this condition.
        ASSERT_TRUE(WaitFor([&] { return !sheet.isVisible(); }));
        EXPECT_NE(sheet.GetActiveIndex(), CAlbumGeneratorPropertySheet::kFinishPage);
        EXPECT_FALSE(std::filesystem::exists(Folder() / "out" / "index.html"));
    });
}

// Generates twice into the same folder and answers No to the question about the album already
// there. The wizard has to return to the page it was started from, with the files unchanged.
TEST_F(AlbumWizard, KeepingTheEarlierAlbumGoesBackToThePageLeft)
{
    std::filesystem::create_directories(Folder() / "out");
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage);
        sheet.GenerateButton()->click();
        ASSERT_TRUE(WaitFor([&] { return sheet.GetActiveIndex() == CAlbumGeneratorPropertySheet::kFinishPage; }));
        // Keeps the bytes of the start page, since a file written again could have the same name
        // and size.
        const std::string index = ReadBytes(Folder() / "out" / "index.html");

        sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage);
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        // The service is installed after the first run, so the one question counted below belongs
        // to the second run alone.
        prompts.QueueAnswer(IDNO);
        sheet.GenerateButton()->click();
        ASSERT_TRUE(WaitFor([&] { return sheet.GetActiveIndex() == CAlbumGeneratorPropertySheet::kImagePage; }));
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(10729));
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(ReadBytes(Folder() / "out" / "index.html"), index);
    });
}

// Opens the picker for the thumbnail fields and then for the image fields, accepting the first
// choice and cancelling the second.
TEST_F(AlbumWizard, TheFieldsShownWithThePicturesAreChosenByThePicker)
{
    std::vector<std::vector<std::int32_t>> offered;
    SetAlbumFieldPicker([&](QWidget*, std::vector<std::int32_t>& tags) {
        // The list is copied before it is changed, so offered shows what each button passed in.
        // The second entry is still the image list, which shows that the first choice did not
        // spill over into it.
        offered.push_back(tags);
        if (offered.size() == 2)
            return false; // cancelled: nothing changes
        tags = {21, 4, 116};
        return true;
    });
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage);
        Child<QPushButton>(sheet, 2, "thumbnailFields")->click();
        Child<QPushButton>(sheet, 2, "imageFields")->click();
        const CSettings& s = *m_controller.GetSettings();
        // The picker's order is kept: 21 comes before 4, although the list offered had them the
        // other way round.
        EXPECT_EQ(s.ThumbnailTags, (std::vector<std::int32_t>{21, 4, 116}));
        EXPECT_EQ(s.ImageTags, (std::vector<std::int32_t>{4, 21, 10, 47}));
    });
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], (std::vector<std::int32_t>{4, 21, 10, 9}));
    EXPECT_EQ(offered[1], (std::vector<std::int32_t>{4, 21, 10, 47}));
}

// Builds the expected format list from the encoders themselves and compares it with the combo box,
// then checks what happens to the stored format and its parameter block. New encoders thus change
// the expectation along with the wizard.
TEST_F(AlbumWizard, TheThumbnailFormatsAreThoseTheInstalledEncodersWrite)
{
    constexpr std::uint32_t kPng = AlbumFormatId('P', 'N', 'G');
    constexpr std::uint32_t kTif = AlbumFormatId('T', 'I', 'F');
    // What the encoders offer, read from their format records.
    struct Offered {
        std::uint32_t id;
        QString text;
        // Bit 0 of the format's flags; it decides whether the options button is enabled for the
        // format.
        bool options;
    };
    std::vector<Offered> offered;
    // Set when an encoder writes something outside the four album formats. The assertion below
    // needs it, because otherwise the test could not show that such formats are kept out of the
    // list.
    bool otherFormats = false;
    for (IE_PlugIn* encoder : ThePlugInManager().GetEncoderPlugIns(false))
        for (std::size_t i = 0; encoder && encoder->GetInfo() && i < encoder->GetInfo()->Count(); ++i) {
            const IEP_FormatInfo& format = encoder->GetInfo()->At(i);
            const std::uint32_t id = format.formatId;
            if (id != kAlbumJpg && id != kPng && id != AlbumFormatId('G', 'I', 'F') && id != AlbumFormatId('B', 'M', 'P')) {
                otherFormats = true;
                continue;
            }
            // The name fields are limited to 8 and 40 characters and may fill them with no
            // terminator, so strnlen bounds the reading. The text is the short name, " - " and the
            // description.
            offered.push_back({id,
                               QString::fromLocal8Bit(format.shortName, strnlen(format.shortName, 8)) + " - " +
                                   QString::fromLocal8Bit(format.description, strnlen(format.description, 40)),
                               (format.flags & 1) != 0});
        }
    ASSERT_TRUE(otherFormats) << "the standard encoder writes more than the album's formats";
    ASSERT_TRUE(std::any_of(offered.begin(), offered.end(), [](const Offered& o) { return o.id == kPng; }));
    // The expected block for JPEG. A parameter block begins with its own length in bytes, that
    // field included, so the first four bytes tell how much to copy.
    const std::vector<std::uint8_t> jpegDefaults(
        [] {
            std::unique_ptr<std::uint8_t[]> block(LoadDefaultEncodeParams(kAlbumJpg));
            std::uint32_t length = 0;
            std::memcpy(&length, block.get(), 4);
            return std::vector<std::uint8_t>(block.get(), block.get() + length);
        }());
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        CSettings& s = *m_controller.GetSettings();
        auto* combo = Child<QComboBox>(sheet, 2, "format");
        auto* options = Child<QPushButton>(sheet, 2, "thumbnailOptions");
        // Count, text and id are compared position by position, so the combo box has to keep the
        // order in which the encoders report their formats.
        ASSERT_EQ(combo->count(), static_cast<int>(offered.size()));
        for (int i = 0; i < combo->count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(combo->itemText(i), offered[static_cast<std::size_t>(i)].text);
            EXPECT_EQ(combo->itemData(i).value<std::uint32_t>(), offered[static_cast<std::size_t>(i)].id);
        }
        // A made-up block whose first four bytes give its length, 8, followed by four bytes that
        // can be recognised. Finding them again proves the block was kept and not rebuilt.
        const std::vector<std::uint8_t> pngBlock{8, 0, 0, 0, 1, 2, 3, 4};
        struct Case {
            const char* what;
            std::uint32_t stored;
            std::uint32_t chosen; ///< picked by the user after activation; 0 for none
            std::uint32_t left;
            bool storedBlockKept;
        } const cases[] = {
            {"an offered format keeps its block", kPng, 0, kPng, true},
            {"a format no encoder writes becomes JPEG with its defaults", kTif, 0, kAlbumJpg, false},
            {"another format takes its encoder's defaults", kPng, kAlbumJpg, kAlbumJpg, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The settings are written while the first page is active. The image page then reads
            // them on activation, and applying it later cannot overwrite them with older contents.
            sheet.SetActivePage(0);
            s.ThumbnailFormatId = c.stored;
            s.ThumbnailEncodeParams = pngBlock;
            sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage);
            ASSERT_EQ(sheet.GetActiveIndex(), CAlbumGeneratorPropertySheet::kImagePage);
            if (c.chosen) {
                // The variant has to hold the same 32-bit type as the item data for findData to
                // match it.
                const int index = combo->findData(QVariant::fromValue(c.chosen));
                ASSERT_GE(index, 0);
                combo->setCurrentIndex(index);
                // Setting the index by program does not emit activated, which Qt sends only when a
                // user picks an item. The signal is therefore emitted by hand to reach the code
                // that handles a user's choice.
                Q_EMIT combo->activated(index);
            }
            const auto selected = std::find_if(offered.begin(), offered.end(), [&](const Offered& o) {
                return o.id == combo->currentData().value<std::uint32_t>();
            });
            ASSERT_NE(selected, offered.end());
            EXPECT_EQ(selected->id, c.left);
            EXPECT_EQ(options->isEnabled(), selected->options);
            ASSERT_TRUE(sheet.ApplyActivePage(true));
            EXPECT_EQ(s.ThumbnailFormatId, c.left);
            // The block follows the format. PNG keeps its eight bytes; TIFF, which the list does
            // not offer, and a PNG changed to JPEG both end with the JPEG defaults, since the old
            // block belongs to another encoder.
            EXPECT_EQ(s.ThumbnailEncodeParams, c.storedBlockKept ? pngBlock : jpegDefaults);
        }
    });
}

// Presses Help on each page and looks at what would be opened. The page order of the table
// matters, because the finish page is reached by the run made in the progress case.
TEST_F(AlbumWizard, EveryPageButTheProgressOpensTheAlbumHelpTopic)
{
    // Help pages are looked for in the test's folder, where the topic file is written next. The
    // opener below records the target, so nothing is started.
    orquil::dialogs::SetHelpFolder(Folder());
    WriteBytes(Folder() / "15500.html", "<html></html>");
    std::vector<std::u16string> opened;
    orquil::dialogs::SetShellOpenerForTest([&](HWND, std::u16string_view target) {
        opened.emplace_back(target);
        return TRUE;
    });
    std::filesystem::create_directories(Folder() / "out");
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        ASSERT_NE(sheet.HelpButton(), nullptr);
        struct Case {
            int page;
            bool help;
        } const cases[] = {{CAlbumGeneratorPropertySheet::kStylePage, true},
                           {CAlbumGeneratorPropertySheet::kCustomizationPage, true},
                           {CAlbumGeneratorPropertySheet::kImagePage, true},
                           {CAlbumGeneratorPropertySheet::kProgressPage, false},
                           {CAlbumGeneratorPropertySheet::kFinishPage, true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.page);
            if (c.page == CAlbumGeneratorPropertySheet::kProgressPage) {
                // Help is looked at while the album is being written.
                sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage);
                bool seen = false;
                // The progress page cannot be activated and then looked at in peace. The timer is
                // queued before the click and fires when the running generator handles events,
                // which is when the page is up.
                QTimer::singleShot(0, &sheet, [&] {
                    seen = true;
                    EXPECT_EQ(sheet.GetActiveIndex(), CAlbumGeneratorPropertySheet::kProgressPage);
                    EXPECT_FALSE(sheet.HelpButton()->isEnabled());
                    // Pressing Help through the sheet does not depend on the mouse, so it also
                    // shows that a disabled button is respected. The result is seen in opened
                    // staying empty.
                    sheet.PressButton(orquil::ui::PSBTN_HELP);
                });
                sheet.GenerateButton()->click();
                ASSERT_TRUE(WaitFor([&] { return sheet.GetActiveIndex() == CAlbumGeneratorPropertySheet::kFinishPage; }));
                // Without this the checks in the timer could be skipped unnoticed if it never
                // fired.
                EXPECT_TRUE(seen);
                EXPECT_TRUE(opened.empty());
                continue;
            }
            // The finish page is not activated by the test; the progress case just before it has
            // already led there.
            if (c.page != CAlbumGeneratorPropertySheet::kFinishPage)
                ASSERT_TRUE(sheet.SetActivePage(c.page));
            ASSERT_EQ(sheet.GetActiveIndex(), c.page);
            EXPECT_TRUE(sheet.HelpButton()->isEnabled());
            opened.clear();
            EXPECT_TRUE(sheet.PressButton(orquil::ui::PSBTN_HELP));
            ASSERT_EQ(opened.size(), 1u);
            // Looks for the file name within the target, so the test does not depend on whether a
            // plain path or some longer form is passed.
            EXPECT_NE(opened[0].find(u"15500.html"), std::u16string::npos);
            // Emptied again because the progress case checks that opened is empty without clearing
            // it first.
            opened.clear();
        }
    });
    // TearDown does not reset these two hooks, and the opener refers to the local vector, so both
    // are put back here.
    orquil::dialogs::SetShellOpenerForTest(nullptr);
    orquil::dialogs::SetHelpFolder({});
}

// Saves three sets of settings, chooses one and deletes them all, comparing the list, the
// selection, the buttons and the label after each step.
TEST_F(AlbumWizard, TheSavedSettingsListFollowsWhatTheStyleHolds)
{
    std::vector<std::u16string> names{u"Alpha", u"Beta", u"Gamma"};
    std::size_t next = 0;
    SetAlbumSettingsNamePrompt([&](QWidget*) { return std::optional<std::u16string>(names[next++]); });
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        auto* combo = Child<QComboBox>(sheet, 0, "saved");
        auto* load = Child<QPushButton>(sheet, 0, "load");
        auto* remove = Child<QPushButton>(sheet, 0, "delete");
        auto* label = Child<QLabel>(sheet, 0, "savedLabel");
        const QString styleName = QString::fromStdU16String(m_controller.GetCurrentStyle()->Name);
        // Compares the whole state at once. An empty list means no selection (-1), a disabled list
        // and buttons, and a label starting with "No "; the style's name in quotes has to be in
        // the label either way.
        auto expectState = [&](const std::vector<QString>& items, int selected) {
            std::vector<QString> shown;
            for (int i = 0; i < combo->count(); ++i)
                shown.push_back(combo->itemText(i));
            EXPECT_EQ(shown, items);
            EXPECT_EQ(combo->currentIndex(), selected);
            EXPECT_EQ(combo->isEnabled(), !items.empty());
            EXPECT_EQ(load->isEnabled(), !items.empty());
            EXPECT_EQ(remove->isEnabled(), !items.empty());
            EXPECT_TRUE(label->text().contains("\"" + styleName + "\"")) << label->text().toStdString();
            EXPECT_EQ(label->text().startsWith(QStringLiteral("No ")), items.empty());
        };
        {
            SCOPED_TRACE("nothing saved");
            expectState({}, -1);
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            sheet.OnSaveSettings();
        {
            SCOPED_TRACE("three saved");
            // The set saved last is the selected one, hence index 2 for Gamma.
            expectState({"Alpha", "Beta", "Gamma"}, 2);
        }
        // Leaving the page makes the chosen name the current one.
        combo->setCurrentIndex(1);
        ASSERT_TRUE(sheet.ApplyActivePage(true));
        EXPECT_EQ(m_controller.GetCurrentSettingsName(), u"Beta");
        // Deleting index 2 of three leaves Alpha and Beta with 1 selected, the new last entry.
        // Deleting 0 then leaves Beta at 0, and deleting 0 again leaves nothing, so -1. The cases
        // build on one another and cannot be reordered.
        struct Case {
            int deleted;
            std::vector<QString> left;
            int selected;
        } const cases[] = {{2, {"Alpha", "Beta"}, 1}, {0, {"Beta"}, 0}, {0, {}, -1}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.deleted);
            combo->setCurrentIndex(c.deleted);
            remove->click();
            expectState(c.left, c.selected);
        }
    });
}

// Checks which buttons remain after a run, then the links of the finish page, both when they open
// and when they fail.
TEST_F(AlbumWizard, TheFinishPageOffersOnlySavingTheSettings)
{
    std::filesystem::create_directories(Folder() / "out");
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage);
        EXPECT_TRUE(sheet.CancelButton()->isEnabled());
        sheet.GenerateButton()->click();
        ASSERT_TRUE(WaitFor([&] { return sheet.GetActiveIndex() == CAlbumGeneratorPropertySheet::kFinishPage; }));
        EXPECT_FALSE(sheet.CancelButton()->isEnabled());
        EXPECT_FALSE(sheet.PreviewButton()->isEnabled());
        EXPECT_FALSE(sheet.GenerateButton()->isEnabled());
        EXPECT_TRUE(sheet.SaveSettingsButton()->isEnabled());
        // The album's folder opens as well as its start page.
        m_opened.clear();
        Q_EMIT Child<QLabel>(sheet, 4, "openFolder")->linkActivated(QStringLiteral("folder"));
        ASSERT_EQ(m_opened.size(), 1u);
        EXPECT_EQ(m_opened[0], Folder() / "out");
        // A link that does not open says so, with why.
        SetAlbumPageOpener([](const std::filesystem::path&) { return false; });
        // The reason depends on whether the target exists: a file that is there but does not open
        // lacks an application, a missing one was not found. The case that removes the folder has
        // to come last, since the other needs the file.
        struct Case {
            const char* link;
            bool removeFirst;
            const char16_t* why;
        } const cases[] = {
            {"openAlbum", false, u"There is no application associated\nwith the given filename extension."},
            {"openAlbum", true, u"The specified file was not found."},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.link << (c.removeFirst ? " gone" : ""));
            if (c.removeFirst)
                std::filesystem::remove_all(Folder() / "out");
            CScriptedPromptService prompts;
            CScopedPromptService scope(&prompts);
            Q_EMIT Child<QLabel>(sheet, 4, c.link)->linkActivated(QStringLiteral("x"));
            ASSERT_EQ(prompts.Questions().size(), 1u);
            // The message is a fixed heading, an empty line and the reason, and the caption is
            // fixed as well.
            EXPECT_EQ(prompts.Questions()[0].text, std::u16string(u"Unable to open hyperlink:\n\n") + c.why);
            EXPECT_EQ(prompts.Questions()[0].caption, u"HyperLink");
        }
        // The second case removed the output folder; it is made again before the wizard starts
        // over with it in its settings.
        std::filesystem::create_directories(Folder() / "out");
        // Another album starts over with Cancel back.
        Q_EMIT Child<QLabel>(sheet, 4, "anotherAlbum")->linkActivated(QStringLiteral("again"));
        EXPECT_EQ(sheet.GetActiveIndex(), CAlbumGeneratorPropertySheet::kStylePage);
        EXPECT_TRUE(sheet.CancelButton()->isEnabled());
    });
}

// Leaving the image page settles the output folder: it tidies the path, refuses an empty one and
// asks before making a missing one.
TEST_F(AlbumWizard, TheOutputFolderIsNamedAndMadeBeforeTheImagePageIsLeft)
{
    struct Case {
        const char* what;
        std::string typed; ///< below the test's folder; "" for an empty edit
        int answer;        ///< to the question of making the folder; 0 when none is asked
        bool accepted;
        UINT message;
        // The folder expected in the edit, in the settings and on disk, below the test's folder;
        // "" where the page was refused and nothing is compared.
        std::string stored;
    } const cases[] = {
        {"trailing separators go", "out//", 0, true, 0, "out"},
        {"an empty folder is refused", "", 0, false, 11168, ""},
        {"a missing folder the user does not want stays missing", "new", IDNO, false, 10743, ""},
        {"a missing folder is made when the user agrees", "made/inner", IDYES, true, 10743, "made/inner"},
    };
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage);
        ASSERT_EQ(sheet.GetActiveIndex(), CAlbumGeneratorPropertySheet::kImagePage);
        auto* edit = Child<QLineEdit>(sheet, 2, "output");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::filesystem::path typed = Folder() / c.typed;
            // The empty case needs its own branch, because joining "" to the test's folder gives
            // that folder and not an empty text.
            edit->setText(c.typed.empty() ? QString() : QString::fromStdString(typed.string()));
            CScriptedPromptService prompts;
            CScopedPromptService scope(&prompts);
            if (c.answer)
                prompts.QueueAnswer(c.answer);
            EXPECT_EQ(sheet.ApplyActivePage(true), c.accepted);
            if (c.message) {
                ASSERT_EQ(prompts.Questions().size(), 1u);
                EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(c.message));
            } else {
                EXPECT_TRUE(prompts.Questions().empty());
            }
            // For "out//" the edit itself has to be rewritten to the path without the separators,
            // not just the stored value. For "made/inner" both levels have to be created, as
            // neither existed.
            if (!c.stored.empty()) {
                const QString expected = QString::fromStdString((Folder() / c.stored).string());
                EXPECT_EQ(edit->text(), expected);
                EXPECT_EQ(QString::fromStdU16String(m_controller.GetSettings()->OutputFolder), expected);
                EXPECT_TRUE(std::filesystem::is_directory(Folder() / c.stored));
            }
        }
        // The folder declined in the third case must not have been made by the later one either.
        EXPECT_FALSE(std::filesystem::exists(Folder() / "new"));
        edit->setText(QString::fromStdString((Folder() / "out").string()));
    });
}

// A missing logo is refused only if its block is included and its logo box is ticked, with a
// message of its own for header and footer. The second half checks the font size, when switching
// entries as well as when applying.
TEST_F(AlbumWizard, TheCustomizationPageRefusesMissingLogosAndFontSizesOutOfRange)
{
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        sheet.SetActivePage(CAlbumGeneratorPropertySheet::kCustomizationPage);
        ASSERT_EQ(sheet.GetActiveIndex(), CAlbumGeneratorPropertySheet::kCustomizationPage);
        QWidget* page = sheet.GetPage(CAlbumGeneratorPropertySheet::kCustomizationPage);
        // The two lists are joined so that index 0 is the header and 1 the footer, matching the
        // order of the logo edits and of the block field in the table.
        const auto includes = page->findChildren<QCheckBox*>(QStringLiteral("includeHeader")) +
                              page->findChildren<QCheckBox*>(QStringLiteral("includeFooter"));
        const auto logos = page->findChildren<QLineEdit*>(QStringLiteral("logo"));
        const auto useImages = page->findChildren<QCheckBox*>(QString(), Qt::FindChildrenRecursively);
        ASSERT_EQ(includes.size(), 2);
        ASSERT_EQ(logos.size(), 2);
        // These boxes are picked out by their caption, so a changed caption shows up in the count
        // of two below.
        std::vector<QCheckBox*> useImage;
        for (QCheckBox* box : useImages)
            if (box->text() == QStringLiteral("Logo:"))
                useImage.push_back(box);
        ASSERT_EQ(useImage.size(), 2u);
        const std::filesystem::path logo = Folder() / "logo.gif";
        // Six bytes are enough here, because the accepted case needs the file to be there and not
        // to hold a picture.
        WriteBytes(logo, "GIF89a");
        const QString present = QString::fromStdString(logo.string());
        const QString absent = QString::fromStdString((Folder() / "gone.gif").string());
        struct Case {
            int block; ///< 0 header, 1 footer
            bool include;
            bool use;
            bool present;
            UINT message; ///< 0: accepted
        } const cases[] = {
            {0, true, true, false, 10925}, {1, true, true, false, 10927}, {0, true, true, true, 0},
            {0, true, false, false, 0},    {1, false, true, false, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "block " << c.block << " include " << c.include << " use " << c.use
                                            << " present " << c.present);
            // Both blocks are first put in a state that is accepted, not included and with an
            // existing logo. A refusal can then come only from the block the case sets up.
            for (int i = 0; i < 2; ++i) {
                includes[i]->setChecked(false);
                logos[i]->setText(present);
            }
            includes[c.block]->setChecked(c.include);
            useImage[static_cast<std::size_t>(c.block)]->setChecked(c.use);
            logos[c.block]->setText(c.present ? present : absent);
            CScriptedPromptService prompts;
            CScopedPromptService scope(&prompts);
            EXPECT_EQ(sheet.ApplyActivePage(true), c.message == 0);
            if (c.message) {
                ASSERT_EQ(prompts.Questions().size(), 1u);
                EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(c.message));
            } else {
                EXPECT_TRUE(prompts.Questions().empty());
            }
        }
        // A font left with a size of 0 keeps the list on it; 999 is still a size.
        auto* looks = Child<QComboBox>(sheet, 1, "looks");
        auto* size = Child<QLineEdit>(sheet, 1, "size");
        ASSERT_EQ(looks->count(), 3); // two colours, one font
        looks->setCurrentIndex(2);
        // The size is still in the edit at this point. The attempt to choose another entry is what
        // makes the page check it.
        size->setText(QStringLiteral("0"));
        {
            CScriptedPromptService prompts;
            CScopedPromptService scope(&prompts);
            looks->setCurrentIndex(0);
            ASSERT_EQ(prompts.Questions().size(), 1u);
            EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(10939));
            // The refused change has to be undone, so the list again names the font whose size is
            // shown. Applying is refused for the same reason, and the scope is still there to take
            // its prompt.
            EXPECT_EQ(looks->currentIndex(), 2);
            EXPECT_FALSE(sheet.ApplyActivePage(true));
        }
        size->setText(QStringLiteral("999"));
        ASSERT_TRUE(sheet.ApplyActivePage(true));
        EXPECT_EQ(m_controller.GetSettings()->Fonts[0].Size, 999);
    });
}

// Checks the place, captions and tab order of the three wizard buttons, then which of them are
// enabled on each page and during a run.
TEST_F(AlbumWizard, PreviewGenerateAndSaveStandInTheSheetsButtonRowAndFollowThePage)
{
    std::filesystem::create_directories(Folder() / "out");
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        // Listed from left to right; the captions below and the comparison of neighbouring
        // positions follow this order.
        QPushButton* const own[] = {sheet.PreviewButton(), sheet.GenerateButton(), sheet.SaveSettingsButton()};
        const UINT captions[] = {2125, 10605, 10740};
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(own[i], nullptr);
            EXPECT_EQ(own[i]->text().toStdU16String(), orquil::lang::LoadString(captions[i]));
            // One row with Back, Next, Cancel and Help, left of them; no page has buttons of its own.
            EXPECT_EQ(own[i]->parentWidget(), &sheet);
            // Comparing the centres allows the buttons to differ in height and still stand in one
            // row.
            EXPECT_EQ(own[i]->geometry().center().y(), sheet.HelpButton()->geometry().center().y());
            EXPECT_LT(own[i]->x(), sheet.BackButton()->x());
            if (i > 0) {
                EXPECT_LT(own[i - 1]->x(), own[i]->x());
            }
        }
        for (int page = 0; page < sheet.GetPageCount(); ++page)
            EXPECT_TRUE(sheet.GetPage(page)->findChildren<QPushButton*>(QStringLiteral("generate")).isEmpty());
        // Tabbing leaves the page for Preview, Generate now and Save settings, then Back and Next.
        EXPECT_EQ(sheet.PreviewButton()->nextInFocusChain(), sheet.GenerateButton());
        EXPECT_EQ(sheet.GenerateButton()->nextInFocusChain(), sheet.SaveSettingsButton());
        EXPECT_EQ(sheet.SaveSettingsButton()->nextInFocusChain(), sheet.BackButton());

        struct State {
            bool preview, generate, save, back, next, finish, cancel;
        };
        const auto expectState = [&](const State& s) {
            EXPECT_EQ(sheet.PreviewButton()->isEnabled(), s.preview);
            EXPECT_EQ(sheet.GenerateButton()->isEnabled(), s.generate);
            EXPECT_EQ(sheet.SaveSettingsButton()->isEnabled(), s.save);
            EXPECT_EQ(sheet.BackButton()->isEnabled(), s.back);
            // Next and Finish count as available only when they are enabled and also visible, so a
            // hidden button that happens to be enabled is not mistaken for one the user can press.
            EXPECT_EQ(sheet.NextButton()->isEnabled() && sheet.NextButton()->isVisible(), s.next);
            EXPECT_EQ(sheet.FinishButton()->isEnabled() && sheet.FinishButton()->isVisible(), s.finish);
            EXPECT_EQ(sheet.CancelButton()->isEnabled(), s.cancel);
        };
        const State editing{true, true, true, true, true, false, true};
        for (int page : {CAlbumGeneratorPropertySheet::kStylePage, CAlbumGeneratorPropertySheet::kCustomizationPage,
                         CAlbumGeneratorPropertySheet::kImagePage}) {
            SCOPED_TRACE(page);
            ASSERT_TRUE(sheet.SetActivePage(page));
            State expected = editing;
            // The first page has nothing to go back to; that is the one difference between the
            // three editing pages.
            expected.back = page != CAlbumGeneratorPropertySheet::kStylePage;
            expectState(expected);
        }
        // Generate now from the first page writes the album with the settings as they stand:
        // the pages not visited are not checked on the way.
        ASSERT_TRUE(sheet.SetActivePage(CAlbumGeneratorPropertySheet::kStylePage));
        // Zero rows would be refused on leaving the image page, as the range test shows. Here the
        // run starts from the first page and has to reach the end without a single prompt.
        m_controller.GetSettings()->Rows = 0;
        bool seen = false;
        // Fires while the run handles events, the one time the progress page can be observed.
        // Cancel alone is enabled then; seen proves later that the check took place.
        QTimer::singleShot(0, &sheet, [&] {
            seen = true;
            SCOPED_TRACE("progress");
            EXPECT_EQ(sheet.GetActiveIndex(), CAlbumGeneratorPropertySheet::kProgressPage);
            expectState({false, false, false, false, false, false, true});
        });
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        sheet.GenerateButton()->click();
        ASSERT_TRUE(WaitFor([&] { return sheet.GetActiveIndex() == CAlbumGeneratorPropertySheet::kFinishPage; }));
        EXPECT_TRUE(seen);
        EXPECT_TRUE(prompts.Questions().empty());
        {
            SCOPED_TRACE("finish");
            expectState({false, false, true, false, false, true, false});
        }
        // Puts the rows back to a valid number after the run that ignored them.
        m_controller.GetSettings()->Rows = 3;
    });
}

// For each block, checks which controls open for the state of its three boxes and what is stored.
// The last part changes the footer through its dialog and makes sure the header is untouched.
TEST_F(AlbumWizard, TheHeaderAndFooterControlsFollowTheirIncludeImageAndInformationBoxes)
{
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(CAlbumGeneratorPropertySheet::kCustomizationPage));
        QWidget* page = sheet.GetPage(CAlbumGeneratorPropertySheet::kCustomizationPage);
        // Asks for plain widgets, so boxes, edits and buttons come back in lists of one type, each
        // indexed by block.
        const auto all = [page](const char* name) {
            return page->findChildren<QWidget*>(QString::fromLatin1(name));
        };
        const auto includes = all("includeHeader") + all("includeFooter");
        const auto useImage = all("useImage"), useInfo = all("useInfo"), logo = all("logo"),
                   browse = all("browseLogo"), information = all("information");
        ASSERT_EQ(includes.size(), 2);
        ASSERT_EQ(useInfo.size(), 2);
        ASSERT_EQ(information.size(), 2);
        struct Case {
            bool include, image, info;
        } const cases[] = {{true, true, true}, {true, false, true}, {true, true, false}, {false, true, true}};
        for (int block = 0; block < 2; ++block) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << "block " << block << " include " << c.include << " image "
                                                << c.image << " info " << c.info);
                static_cast<QCheckBox*>(useImage[block])->setChecked(c.image);
                static_cast<QCheckBox*>(useInfo[block])->setChecked(c.info);
                // The include box is set last, so ticking it has to restore the state that the
                // other two boxes ask for and not simply enable the whole block.
                static_cast<QCheckBox*>(includes[block])->setChecked(c.include);
                EXPECT_TRUE(includes[block]->isEnabled());
                EXPECT_EQ(useImage[block]->isEnabled(), c.include);
                EXPECT_EQ(useInfo[block]->isEnabled(), c.include);
                EXPECT_EQ(logo[block]->isEnabled(), c.include && c.image);
                EXPECT_EQ(browse[block]->isEnabled(), c.include && c.image);
                EXPECT_EQ(information[block]->isEnabled(), c.include && c.info);
                ASSERT_TRUE(sheet.ApplyActivePage(false));
                const CSettings& s = *m_controller.GetSettings();
                const CHeaderFooterSetting& stored = block == 0 ? s.Header : s.Footer;
                // The boxes are stored as ticked even if the block is not included: the last case
                // has include off and still expects 1 for both. Switching a block off therefore
                // does not lose the choices within it.
                EXPECT_EQ(stored.UseInfo, c.info ? 1 : 0);
                EXPECT_EQ(stored.UseImage, c.image ? 1 : 0);
            }
        }
        // The information button opens the block's own dialog, which stores what it says.
        static_cast<QCheckBox*>(includes[1])->setChecked(true);
        // The last case left the footer out. With either box unticked the information button would
        // be disabled, and its click would do nothing.
        static_cast<QCheckBox*>(useInfo[1])->setChecked(true);
        QString caption;
        // The dialog is modal, so the click below does not return until it is closed. What drives
        // it has to be queued beforehand and runs in the dialog's own event loop; accept() then
        // lets the click return.
        QTimer::singleShot(0, &sheet, [&] {
            auto* dialog = dynamic_cast<CHeaderFooterDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            caption = dialog->windowTitle();
            dialog->findChild<QLineEdit*>(QStringLiteral("text"))->setText(QStringLiteral("Taken in June"));
            dialog->accept();
        });
        static_cast<QPushButton*>(information[1])->click();
        EXPECT_EQ(caption.toStdU16String(), orquil::lang::LoadString(10608));
        EXPECT_EQ(m_controller.GetSettings()->Footer.Text, u"Taken in June");
        EXPECT_NE(m_controller.GetSettings()->Header.Text, u"Taken in June");
    });
}

// Opens the dialog on a block, edits it and closes it with OK or Cancel. A date of 0 stands for no
// date, and the include flags follow from the contents.
TEST(AlbumHeaderFooterDialog, StoresTextsAndADateOrNoneAndWorksTheFlagsOut)
{
    // This test has no fixture, so it has to make sure of the application itself before creating a
    // widget.
    orquil::test::EnsureApplication();
    // 6 May 2024, 14:30:15 wall-clock time.
    SYSTEMTIME stamp{};
    stamp.wYear = 2024;
    stamp.wMonth = 5;
    stamp.wDay = 6;
    stamp.wHour = 14;
    stamp.wMinute = 30;
    stamp.wSecond = 15;
    FILETIME time{};
    ASSERT_TRUE(SystemTimeToFileTime(&stamp, &time));
    // A FILETIME holds its 64-bit count in two halves; the block stores it as one number, with the
    // high half in the upper 32 bits.
    const std::uint64_t may6 = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    struct Case {
        const char* what;
        int mode;
        std::uint64_t dateIn;
        const char* text;   ///< typed into the text box
        bool keepDate;      ///< leave the date box ticked
        QDate pick;         ///< a day chosen, or none
        bool accept;
        bool dateShown;     ///< the date box ticked on opening
        std::u16string textOut;
        bool dated;         ///< a date stored
    } const cases[] = {
        {"no date clears the date and its flag", 1, may6, "", false, {}, true, true, u"", false},
        {"a day chosen keeps the time of day", 0, may6, "Spring", true, QDate(2025, 1, 31), true, true, u"Spring", true},
        {"a date given where there was none", 1, 0, "x", true, QDate(2023, 12, 24), true, false, u"x", true},
        {"cancel changes nothing", 0, may6, "changed", false, {}, false, true, u"old", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Author and image start with values the test never edits, so the checks below can tell
        // whether the dialog leaves alone what it was not asked to change.
        CHeaderFooterSetting block;
        block.Text = u"old";
        block.Author = u"Ann";
        block.Date = c.dateIn;
        block.UseImage = 1;
        block.ImagePath = u"logo.gif";
        CHeaderFooterDialog dialog(c.mode, block, nullptr);
        // Mode 1 gives the caption for the header, 10607, and 0 the one for the footer, 10608.
        EXPECT_EQ(dialog.windowTitle().toStdU16String(), orquil::lang::LoadString(c.mode == 1 ? 10607 : 10608));
        auto* text = dialog.findChild<QLineEdit*>(QStringLiteral("text"));
        auto* hasDate = dialog.findChild<QCheckBox*>(QStringLiteral("hasDate"));
        auto* date = dialog.findChild<QDateEdit*>(QStringLiteral("date"));
        ASSERT_TRUE(text && hasDate && date);
        EXPECT_EQ(text->text(), QStringLiteral("old"));
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("author"))->text(), QStringLiteral("Ann"));
        // A block without a date opens with the box unticked and the date field closed, which the
        // third case shows.
        EXPECT_EQ(hasDate->isChecked(), c.dateShown);
        EXPECT_EQ(date->isEnabled(), c.dateShown);
        if (c.dateShown) {
            EXPECT_EQ(date->date(), QDate(2024, 5, 6));
        }
        text->setText(QString::fromLatin1(c.text));
        hasDate->setChecked(c.keepDate);
        if (c.pick.isValid())
            date->setDate(c.pick);
        if (c.accept)
            dialog.accept();
        else
            dialog.reject();
        EXPECT_EQ(block.Text, c.textOut);
        EXPECT_EQ(block.Author, u"Ann");
        // The text flag is 1 only after OK with a text that is not empty. The first case clears
        // the text and gets 0; the cancelled case keeps "old" but also its flag of 0, because
        // nothing was worked out.
        EXPECT_EQ(block.IncludeText, c.accept && !c.textOut.empty() ? 1 : 0);
        EXPECT_EQ(block.IncludeAuthor, c.accept ? 1 : 0); // the flags are worked out on OK only
        EXPECT_EQ(block.IncludeDate, c.accept && c.dated ? 1 : 0);
        EXPECT_EQ(block.UseImage, 1);
        EXPECT_EQ(block.ImagePath, u"logo.gif");
        if (!c.dated) {
            EXPECT_EQ(block.Date, 0u);
            continue;
        }
        // Takes the number apart again, the lower 32 bits first, so the stored date can be read as
        // a calendar day and time.
        const FILETIME stored{static_cast<DWORD>(block.Date & 0xFFFFFFFFu), static_cast<DWORD>(block.Date >> 32)};
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&stored, &back));
        const QDate day = c.pick.isValid() ? c.pick : QDate(2024, 5, 6);
        EXPECT_EQ(QDate(back.wYear, back.wMonth, back.wDay), day);
        // Choosing a day replaces the date and keeps the time: 6 May 2024 14:30 becomes 31 January
        // 2025 14:30. With no earlier date there is no time to keep, so 24 December 2023 is stored
        // at 0:00.
        const bool hadTime = c.dateIn != 0;
        EXPECT_EQ(back.wHour, hadTime ? 14 : 0);
        EXPECT_EQ(back.wMinute, hadTime ? 30 : 0);
    }
}

// The folder chooser starts at the typed folder if it exists, and at the default output folder if
// it is missing or nothing is typed.
TEST_F(AlbumWizard, TheOutputFolderBrowseStartsAtTheTypedFolderOrTheDefaultOne)
{
    std::vector<std::u16string> startedAt;
    std::optional<std::u16string> answer = (Folder() / "chosen").u16string();
    SetAlbumFolderChooser([&](QWidget*, const std::u16string& start) {
        startedAt.push_back(start);
        return answer;
    });
    // TearDown does not reset the folder chooser, and the hook refers to locals of this test. The
    // destructor takes it out however the test is left, including by a failed ASSERT, and before
    // those locals are destroyed.
    struct Reset {
        ~Reset() { SetAlbumFolderChooser(nullptr); }
    } reset;
    Drive([&](CAlbumGeneratorPropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(CAlbumGeneratorPropertySheet::kImagePage));
        auto* edit = Child<QLineEdit>(sheet, 2, "output");
        auto* browse = Child<QPushButton>(sheet, 2, "browseOutput");
        ASSERT_TRUE(edit && browse);
        struct Case {
            std::u16string typed;
            std::u16string start;
            // Also decides what the edit shows afterwards: the chosen folder, or the text typed
            // before.
            bool chosen; ///< the user picks a folder rather than cancelling
        } const cases[] = {
            {(Folder() / "out").u16string(), (Folder() / "out").u16string(), true},
            {(Folder() / "gone").u16string(), DefaultAlbumOutputFolder(), true},
            {u"", DefaultAlbumOutputFolder(), false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.typed));
            std::filesystem::create_directories(Folder() / "out");
            edit->setText(QString::fromStdU16String(c.typed));
            if (c.chosen)
                answer = (Folder() / "chosen").u16string();
            else
                answer.reset();
            // Cleared before the click, so the single entry checked next comes from this case.
            startedAt.clear();
            browse->click();
            ASSERT_EQ(startedAt.size(), 1u);
            EXPECT_EQ(startedAt[0], c.start);
            // A cancel leaves the typed text.
            EXPECT_EQ(edit->text().toStdU16String(), c.chosen ? (Folder() / "chosen").u16string() : c.typed);
        }
        // Leaves the edit with an existing folder, since the last case ended with an empty one.
        edit->setText(QString::fromStdU16String((Folder() / "out").u16string()));
    });
}
