// The batch-process wizard: its sheet on small and large screens, its remembered placement, the
// operations page's profiles, the output page's checks and the rules behind them.

#include "batch/wizard/BatchOperationPages.h"
#include "batch/wizard/BatchPreview.h"
#include "batch/wizard/BatchTonePages.h"
#include "batch/wizard/BatchWizardRules.h"
#include "batch/wizard/BatchWizardStrings.h"
#include "batch/wizard/BatchWizardText.h"
#include "edit/CBatchViewTabManager.h"
#include "edit/pages/geometry/CustomRatioDialog.h"
#include "core/ui/WindowState.h"
#include "imageio/EncodeParams.h"
#include "imaging/filters/adjust/CIEObserverTable.h"
#include "platform/registry/Registry.h"
#include "tests/batch/wizard/BatchWizardTestSupport.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestClock.h"
#include "tests/support/WindowShot.h"
#include "ui/controls/OwnerDrawnButtons.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/sliders/AngleControl.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using batchtest::BatchWizardTest;
using batchwizard::FolderProblem;

// The expected lengths fit the digit count of start + files, plus one. That sum lies one past the
// last number a run would use, so 1 + 99 = 100 has three digits and gives 4, while 1 + 8 = 9 gives
// 2 and 1 + 9 = 10 gives 3. An empty run from 0 still gets 2, because 0 counts as one digit.
TEST(BatchWizardRules, SequencePlaceholderHasOneDigitMoreThanTheLastNumberNeeds)
{
    struct Case {
        int start, files, expected;
    };
    const Case cases[] = {{1, 12, 3}, {1, 99, 4}, {1, 8, 2}, {1, 9, 3}, {0, 0, 2}, {990, 20, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(batchwizard::SequencePlaceholderLength(c.start, c.files), c.expected)
            << c.start << " + " << c.files;
}

// A name counts as taken when it equals a stored one in full, ignoring case. "Fo" is a prefix of
// "Foobar" and "Foobar2" extends it, and neither matches; "FOOBAR" and "web" do. A comparison
// limited to the shorter length would wrongly refuse "Fo", which SaveProfileAs has to accept.
TEST(BatchWizardRules, ProfileNamesAreComparedWhole)
{
    const std::vector<CString> names{CString(u"Foobar"), CString(u"Web")};
    struct Case {
        const char16_t* name;
        bool exists;
    };
    const Case cases[] = {{u"Fo", false}, {u"Foobar", true}, {u"FOOBAR", true}, {u"web", true}, {u"Foobar2", false}};
    for (const Case& c : cases)
        EXPECT_EQ(batchwizard::ProfileNameExists(names, CString(c.name)), c.exists);
}

// The limit is 650 at 96 dpi and scales in proportion: 650 * 144 / 96 = 975. At 120 dpi the
// product is not whole, so this case pins the rounding that truncating integer arithmetic would
// get wrong.
TEST(BatchWizardRules, HeaderThresholdFollowsTheDpi)
{
    EXPECT_EQ(batchwizard::HeaderThreshold(96), 650);
    EXPECT_EQ(batchwizard::HeaderThreshold(144), 975);
    EXPECT_EQ(batchwizard::HeaderThreshold(120), 813); // 812.5 rounds up
}

// Results stay within 0 to 100 whatever the inputs. 7 of 5 would be 140 and comes back as 100, -1
// of 5 would be -20 and comes back as 0, and a whole of 0 gives 0 instead of a division by zero.
TEST(BatchWizardRules, PercentIsClampedAndSafeForAnEmptyWhole)
{
    EXPECT_EQ(batchwizard::Percent(1, 2), 50);
    EXPECT_EQ(batchwizard::Percent(5, 0), 0);
    EXPECT_EQ(batchwizard::Percent(7, 5), 100);
    EXPECT_EQ(batchwizard::Percent(-1, 5), 0);
}

// Adds nothing to the base fixture; the separate name puts the tests that need a real folder on
// disk into a suite of their own.
class BatchWizardFolderTest : public BatchWizardTest {};

TEST_F(BatchWizardFolderTest, OutputFoldersAreCheckedBeforeTheRun)
{
    const std::u16string good = Folder().u16string();
    // An ordinary file called "plain" lets the table below name a path that exists and yet is no
    // folder.
    std::ofstream(Folder() / "plain") << "x";
    struct Case {
        std::u16string folder;
        FolderProblem expected;
    };
    // The rows pin which problem is reported for which input. A forbidden character is named as
    // such even when the parent folder is good, a path that is not absolute is an invalid folder,
    // and a well-formed path that is missing or leads to a file ends as CannotWrite. The good
    // folder comes last and is the one row that must pass.
    const Case cases[] = {{u"", FolderProblem::Empty},
                          {good + u"/out*", FolderProblem::InvalidCharacters},
                          {good + u"/a|b", FolderProblem::InvalidCharacters},
                          {u"relative/folder", FolderProblem::InvalidFolder},
                          {good + u"/missing", FolderProblem::CannotWrite},
                          {good + u"/plain", FolderProblem::CannotWrite},
                          {good, FolderProblem::None}};
    for (const Case& c : cases)
        EXPECT_EQ(batchwizard::CheckOutputFolder(c.folder), c.expected) << orquil::text::Utf16ToUtf8(c.folder);
    EXPECT_TRUE(Leftovers(Folder()).empty()) << "the probe file is removed";
    // A subfolder name has to be a single path component, so a separator or a colon inside it is
    // refused while a plain word is accepted.
    EXPECT_FALSE(batchwizard::IsValidSubFolderName(u"a/b"));
    EXPECT_FALSE(batchwizard::IsValidSubFolderName(u"a:b"));
    EXPECT_TRUE(batchwizard::IsValidSubFolderName(u"resized"));
}

// Covers the case in which the folder exists and its path is well formed, so the permissions alone
// decide the answer.
TEST_F(BatchWizardFolderTest, AReadOnlyFolderCannotBeWritten)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the super-user writes into read-only folders";
    const auto locked = Folder() / "locked";
    std::filesystem::create_directories(locked);
    // Mode 0500 leaves the owner reading and entering the folder but not creating files in it,
    // which is what a write check has to notice.
    chmod(locked.c_str(), 0500);
    EXPECT_EQ(batchwizard::CheckOutputFolder(locked.u16string()), FolderProblem::CannotWrite);
    // Gives the owner write access back. The check above is an EXPECT, which does not leave the
    // test when it fails, so this line runs either way.
    chmod(locked.c_str(), 0700);
}

class BatchWizardSheetTest : public BatchWizardTest {};

// Pins the page order that the index-based calls in other tests rely on, such as SetActivePage(0)
// for the operations page, and the state of a profile when none is saved: each operation off and
// no name.
TEST_F(BatchWizardSheetTest, FourPagesOverAFreshProfile)
{
    auto& sheet = Prepare();
    ASSERT_EQ(sheet.GetPageCount(), 4);
    EXPECT_EQ(sheet.GetPage(0), sheet.MainPage());
    EXPECT_EQ(sheet.GetPage(1), sheet.OptionPage());
    EXPECT_EQ(sheet.GetPage(2), sheet.ProgressPage());
    EXPECT_EQ(sheet.GetPage(3), sheet.FinishPage());
    EXPECT_FALSE(sheet.HeadersHidden());
    // A reference into the sheet's context, not a copy, so what is read through it is the profile
    // the sheet works with.
    const BatchProfile& profile = sheet.Context().Profile();
    for (int i = 0; i < BatchProfile::OPERATION_COUNT; ++i)
        EXPECT_EQ(profile.GetAt(i)->Activated, 0) << i;
    EXPECT_TRUE(profile.ProfileName.IsEmpty());
}

TEST_F(BatchWizardSheetTest, HeadersGoBelowTheThresholdAndASmallScreenMaximises)
{
    struct Case {
        BatchWizardScreen screen;
        bool headersHidden;
        bool maximised;
    };
    // Height is what counts, measured against HeaderThreshold for the screen's dpi. 600 is below
    // 650, and 900 at 144 dpi is below 975, though both widths exceed the limit; 1080 at 96 dpi
    // keeps the headers. At 400 x 300 the sheet hides them and opens maximised as well.
    const Case cases[] = {{{1920, 1080, 96}, false, false},
                          {{1024, 600, 96}, true, false},
                          {{1600, 900, 144}, true, false},
                          {{400, 300, 96}, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.height);
        auto& sheet = Prepare(c.screen);
        EXPECT_EQ(sheet.HeadersHidden(), c.headersHidden);
        sheet.SetActivePage(0);
        // The window has to be shown and its events handled before the checks below: isVisible()
        // is false for a child of a hidden window, and the maximised state is applied on showing.
        sheet.show();
        QApplication::processEvents();
        const QWidget* header = sheet.findChild<QWidget*>(QStringLiteral("wizardHeader"));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->isVisible(), !c.headersHidden);
        EXPECT_EQ(sheet.isMaximized(), c.maximised);
        // Even a sheet that is not maximised must not be able to grow taller than the screen it
        // was prepared for.
        EXPECT_LE(sheet.maximumSize().height(), c.screen.height);
        // Closes the sheet and then destroys it, so the next pass builds a fresh one for its own
        // screen. The reference taken above must not be used after the reset.
        sheet.done(0);
        wizard.reset();
    }
}

/// Stores a placement record as the sheet keeps it.
void StorePlacement(const WINDOWPLACEMENT& placement, DWORD size = sizeof(WINDOWPLACEMENT))
{
    HKEY key = nullptr;
    // A fatal assertion leaves this helper but not the test that called it. The check keeps the
    // calls below from working on a key that was never opened.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, BatchWizardKey().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // Writes the first size bytes of the record. A size below the full structure therefore leaves
    // a truncated value in the registry, which is how a caller produces a damaged record.
    RegSetValueExW(key, u"BatchWndPos", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&placement), size);
    RegCloseKey(key);
}

// A stored placement decides how the sheet opens, with one exception: a sheet that was minimised
// does not come back minimised. Its flag then tells whether it opens maximised or at its normal
// size.
TEST_F(BatchWizardSheetTest, TheStoredPlacementComesBackAndAMinimisedOneByItsFlag)
{
    struct Case {
        UINT showCmd;
        UINT flags;
        DWORD size;
        bool maximised;
        bool moved;
    };
    // The two minimised rows differ in the flag alone: WPF_RESTORETOMAXIMIZED gives a maximised
    // sheet, no flag the normal rectangle. 44 bytes is the full record; with 20 the record is
    // rejected as a whole, so neither its state nor its size may be taken over.
    const Case cases[] = {{SW_SHOWNORMAL, 0, 44, false, true},
                          {SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED, 44, true, true},
                          {SW_SHOWMINIMIZED, 0, 44, false, true},
                          {SW_SHOWMAXIMIZED, 0, 44, true, true},
                          {SW_SHOWNORMAL, 0, 20, false, false}}; // damaged: the default place
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showCmd);
        WINDOWPLACEMENT placement;
        placement.showCmd = c.showCmd;
        placement.flags = c.flags;
        // The rectangle holds left, top, right and bottom, so the right edge is 40 + 900 = 940 and
        // the bottom 30 + 700 = 730. The width and height looked for below are 900 and 700.
        placement.rcNormalPosition = RECT{40, 30, 40 + 900, 30 + 700};
        // The record is written anew in each pass and before Prepare. Closing a sheet stores that
        // sheet's own placement, which would otherwise be what the next pass finds.
        StorePlacement(placement, c.size);
        auto& sheet = Prepare();
        sheet.show();
        QApplication::processEvents();
        EXPECT_EQ(sheet.isMaximized(), c.maximised);
        // A maximised window has the size of the screen, so the restored size can be compared only
        // in the other cases. For the damaged record the comparison must come out false.
        if (!c.maximised) {
            EXPECT_EQ(sheet.size() == QSize(900, 700), c.moved) << sheet.width() << " x " << sheet.height();
        }
        sheet.done(0);
        wizard.reset();
    }
}

// Checks both ends of the size handling: the first size acts as the lower limit while the sheet is
// open, and closing writes the placement that the next opening reads.
TEST_F(BatchWizardSheetTest, ClosingKeepsThePlacementAndTheSheetCannotShrinkBelowItsFirstSize)
{
    auto& sheet = Prepare();
    const QSize first = sheet.MinimumSheetSize();
    EXPECT_GT(first.width(), 0);
    sheet.show();
    // Asks for 100 less in both directions; the minimum size has to hold the width at its first
    // value or above.
    sheet.resize(first.width() - 100, first.height() - 100);
    EXPECT_GE(sheet.width(), first.width());
    // Grows the sheet by amounts that differ from the first size, so the stored width can be told
    // from a default one.
    sheet.resize(first.width() + 120, first.height() + 80);
    QApplication::processEvents();
    // Closing is what writes the registry value, so the key is read only after this call.
    sheet.done(0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, BatchWizardKey().c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    WINDOWPLACEMENT stored;
    // RegQueryValueExW takes the buffer's capacity in this variable and puts the stored length
    // back into it. The later comparison with 44 thus checks the length of the record on disk, not
    // the size of the local structure.
    DWORD size = sizeof stored;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"BatchWndPos", nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(size, 44u);
    EXPECT_EQ(stored.rcNormalPosition.right - stored.rcNormalPosition.left, first.width() + 120);
}

// The help button asks the page on show for its topic: an operation's settings page has its own,
// while the source and result rows fall back to the wizard's topic 1500.
TEST_F(BatchWizardSheetTest, HelpOpensTheTopicOfTheOperationShownElseTheWizards)
{
    AddFiles(1);
    const auto help = Folder() / "help";
    std::filesystem::create_directories(help);
    // Topics are files named after their number in the help folder, so the file name at the end of
    // an opened path identifies the topic.
    for (const char* page : {"1500.html", "1620.html", "1850.html"})
        std::ofstream(help / page) << "<p>help</p>";
    orquil::dialogs::SetHelpFolder(help);
    std::vector<std::u16string> opened;
    // The opener records targets instead of starting a browser, and returning TRUE reports
    // success. It holds a reference to the local list, so it has to be removed before the test
    // ends.
    orquil::dialogs::SetShellOpenerForTest([&](HWND, std::u16string_view target) {
        opened.emplace_back(target);
        return TRUE;
    });
    auto& sheet = Prepare();
    ASSERT_TRUE(sheet.SetActivePage(0));
    CBatchProcessMainPage& page = *sheet.MainPage();
    auto pressHelp = [&] {
        opened.clear();
        EXPECT_TRUE(sheet.PressButton(orquil::ui::PSBTN_HELP));
        // Returns the file name when exactly one page was opened and an empty string otherwise. A
        // button that opens nothing, or opens two pages, therefore fails the comparison as well.
        return opened.size() == 1 ? std::filesystem::path(opened[0]).filename().string() : std::string();
    };
    // The result row shows no operation's page: the wizard's own topic.
    EXPECT_EQ(pressHelp(), "1500.html");
    // The source row stands above the operations, so an operation's row is its profile index plus
    // one.
    page.SelectRow(BatchProfile::RESIZE + 1);
    ASSERT_NE(page.CurrentSettingsPage(), nullptr);
    EXPECT_EQ(pressHelp(), "1620.html");
    page.SelectRow(BatchProfile::IMAGE_OVERLAY + 1);
    EXPECT_EQ(pressHelp(), "1850.html");
    page.SelectRow(CBatchProcessMainPage::kSourceRow);
    EXPECT_EQ(pressHelp(), "1500.html");
    // The output, progress and finish pages open the wizard's topic.
    for (orquil::ui::CPropertyPage* other :
         std::initializer_list<orquil::ui::CPropertyPage*>{sheet.OptionPage(), sheet.ProgressPage(), sheet.FinishPage()}) {
        opened.clear();
        // Calls the handler directly, so none of these pages has to be the active one. The list is
        // cleared first because it gathers targets across calls.
        other->OnHelp();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(std::filesystem::path(opened[0]).filename(), "1500.html");
    }
    // Empty values put both settings back. They belong to the dialog services and not to the
    // sheet, so they would outlast this test.
    orquil::dialogs::SetShellOpenerForTest({});
    orquil::dialogs::SetHelpFolder({});
}

/// Selects the operation's row; its settings page as the page's own type (null when it is not).
template <class Page>
Page* ShowSettingsPage(CBatchProcessMainPage& page, int row)
{
    // The selection has to come first, because the current settings page follows the selected row.
    // Casting a null page gives null too, so one check in the caller covers both a row without a
    // page and a page of another type.
    page.SelectRow(row);
    return dynamic_cast<Page*>(page.CurrentSettingsPage());
}

// Shares the plain wizard fixture. The tests here reach the operations page through Prepare and
// MainPage, and read results from the profile in the sheet's context.
class BatchOperationsPageTest : public BatchWizardTest {};

// The starting state with no saved profile: the profile box is empty, there is nothing to delete,
// and the last row is selected.
TEST_F(BatchOperationsPageTest, WithoutProfilesTheResultRowIsChosenAndNothingIsOn)
{
    AddFiles(1);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    // Fifteen rows are the source at 0, the operations at 1 to 13 and the result at 14. The loop
    // below covers the operations alone, because the two outer rows stand checked although they
    // switch nothing.
    EXPECT_EQ(page.OperationList()->topLevelItemCount(), 15);
    EXPECT_EQ(page.SelectedRow(), CBatchProcessMainPage::kResultRow);
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
    EXPECT_EQ(page.ProfileBox()->count(), 0);
    for (int row = 1; row < CBatchProcessMainPage::kResultRow; ++row)
        EXPECT_FALSE(page.IsRowChecked(row)) << row;
    EXPECT_TRUE(page.IsRowChecked(0));
    EXPECT_TRUE(page.IsRowChecked(14));
    EXPECT_EQ(page.OperationList()->topLevelItem(3)->text(0), QStringLiteral("3. Resize"));
}

// Ticking a row has to reach the profile member of that very operation, and clearing it has to set
// the member back to 0.
TEST_F(BatchOperationsPageTest, ACheckBoxSwitchesItsOperation)
{
    AddFiles(1);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    // Row 9 is noise removal and row 10 sharpening: the table order, not the display order.
    page.OperationList()->topLevelItem(9)->setCheckState(0, Qt::Checked);
    page.OperationList()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    const BatchProfile& profile = sheet.Context().Profile();
    EXPECT_EQ(profile.NoiseRemoval.Activated, 1);
    EXPECT_EQ(profile.Sharpness.Activated, 0);
    EXPECT_EQ(profile.Rotate.Activated, 1);
    page.OperationList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(profile.Rotate.Activated, 0);
    // The two locked rows change nothing.
    page.OnCheckBoxClicked(0, 0);
    page.OnCheckBoxClicked(14, 0);
    EXPECT_EQ(profile.NoiseRemoval.Activated, 1);
}

// When the remembered name matches no saved profile, the first in the list is loaded, and the row
// checks have to show that profile's operations.
TEST_F(BatchOperationsPageTest, AMissingLastProfileSelectsTheFirstAndItsChecksFollow)
{
    // Beta is saved before Alpha on purpose. Alpha is nevertheless the one selected, which shows
    // that the list goes by name and not by the order of saving.
    SaveProfile(u"Beta", [](BatchProfile& p) { p.Sepia.Activated = 1; });
    SaveProfile(u"Alpha", [](BatchProfile& p) { p.Crop.Activated = 1; });
    batchwizard::WriteLastUsedProfile(CString(u"Gone"));
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    ASSERT_EQ(page.ProfileBox()->count(), 2);
    EXPECT_EQ(page.ProfileBox()->currentText(), QStringLiteral("Alpha"));
    EXPECT_TRUE(page.DeleteButton()->isEnabled());
    EXPECT_TRUE(page.IsRowChecked(2));  // crop
    EXPECT_FALSE(page.IsRowChecked(6)); // sepia
    EXPECT_EQ(sheet.Context().Profile().Crop.Activated, 1);

    // The remembered name is written in lower case and still finds "Beta", so the lookup ignores
    // case. A second sheet is prepared because the remembered name is taken up when the sheet is
    // set up.
    batchwizard::WriteLastUsedProfile(CString(u"beta"));
    auto& again = Prepare();
    EXPECT_EQ(again.MainPage()->ProfileBox()->currentText(), QStringLiteral("Beta"));
    EXPECT_TRUE(again.MainPage()->IsRowChecked(6));
}

// Deleting asks first. Once the last profile is gone the page has to return to the state of a
// start without profiles, including the operations the deleted profile had switched on.
TEST_F(BatchOperationsPageTest, DeletingTheLastProfileUnchecksAll)
{
    SaveProfile(u"Only", [](BatchProfile& p) { p.Vignette.Activated = 1; });
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    ASSERT_TRUE(page.IsRowChecked(11));
    // The answer is queued before the call because the question is asked and answered inside
    // DeleteProfile. With IDNO the file has to survive.
    prompts.QueueAnswer(IDNO);
    page.DeleteProfile();
    EXPECT_TRUE(std::filesystem::exists(Profiles() / "Only.xml")) << "answered no";
    prompts.QueueAnswer(IDYES);
    page.DeleteProfile();
    EXPECT_FALSE(std::filesystem::exists(Profiles() / "Only.xml"));
    EXPECT_EQ(page.ProfileBox()->count(), 0);
    EXPECT_FALSE(page.DeleteButton()->isEnabled());
    EXPECT_FALSE(page.IsRowChecked(11));
    EXPECT_EQ(page.SelectedRow(), CBatchProcessMainPage::kResultRow);
}

// SaveProfileAs compares whole names: a mere prefix of an existing one is accepted, the same name
// in other letter case is refused, and so is a name containing a path separator.
TEST_F(BatchOperationsPageTest, SaveAsTakesANameThatOnlyBeginsLikeAnother)
{
    SaveProfile(u"Foobar");
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    struct Case {
        const char16_t* name;
        bool saved;
    };
    const Case cases[] = {{u"Fo", true}, {u"FOOBAR", false}, {u"a/b", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.name));
        // The number of questions before the call is the baseline. A saved name must add none and
        // a refused one must add at least one, so no refusal passes silently.
        const auto questions = prompts.Questions().size();
        // Stands in for the name dialog. The callback refers to the current case, which is good
        // for this pass only, and each pass sets its own before it saves.
        page.askProfileName = [&] { return CString(c.name); };
        page.SaveProfileAs();
        EXPECT_EQ(prompts.Questions().size() == questions, c.saved) << "a refusal says why";
    }
    // Checked after the two refused names, so this also shows that a refusal leaves the earlier
    // selection alone. The profile's own name carries the file extension, while the box shows it
    // without.
    EXPECT_TRUE(std::filesystem::exists(Profiles() / "Fo.xml"));
    EXPECT_EQ(page.ProfileBox()->currentText(), QStringLiteral("Fo"));
    EXPECT_EQ(sheet.Context().Profile().ProfileName, CString(u"Fo.xml"));
}

// A reset clears the checks, the profile's switches and its name together. The saved profile is no
// longer the selected one, which index -1 expresses.
TEST_F(BatchOperationsPageTest, ResetSwitchesEverythingOffAndForgetsTheProfile)
{
    SaveProfile(u"Busy", [](BatchProfile& p) {
        p.Rotate.Activated = 1;
        p.TextOverlay.Activated = 1;
    });
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    ASSERT_TRUE(page.IsRowChecked(1));
    // Moves the selection to an operation first. Otherwise the result row might still be selected
    // from the start, and the later check would not show that the reset chose it.
    page.SelectRow(3);
    page.ResetProfile();
    EXPECT_EQ(page.ProfileBox()->currentIndex(), -1);
    EXPECT_FALSE(page.IsRowChecked(1));
    EXPECT_FALSE(page.IsRowChecked(12));
    EXPECT_EQ(page.SelectedRow(), CBatchProcessMainPage::kResultRow);
    EXPECT_EQ(sheet.Context().Profile().TextOverlay.Activated, 0);
    EXPECT_TRUE(sheet.Context().Profile().ProfileName.IsEmpty());
}

// The run works on what the file list holds when Next is pressed, so removals have to carry over
// to the entries, and an empty list has to keep the user on the page.
TEST_F(BatchOperationsPageTest, NextWithoutFilesStaysAndRemovingFilesSelectsTheNext)
{
    AddFiles(5);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    // From a to e, rows 1 and 3 are b and d, which leaves a, c and e. The selection goes to the
    // file after the last one removed: e was row 4 and, with two rows gone above it, is now row 2.
    page.RemoveFiles({1, 3});
    ASSERT_EQ(page.FileList()->count(), 3);
    EXPECT_EQ(page.FileList()->currentRow(), 2);
    EXPECT_TRUE(page.FileList()->item(2)->text().endsWith(QStringLiteral("e.jpg")));
    EXPECT_EQ(page.OnWizardNext(), orquil::ui::kWizardDefaultPage);
    EXPECT_EQ(entries.GetCount(), 3) << "the run takes the list's files";

    // With nothing left, Next returns the stay code and asks exactly one question, so the user
    // learns why the wizard does not move on.
    page.RemoveFiles({0, 1, 2});
    EXPECT_EQ(page.OnWizardNext(), orquil::ui::kWizardStay);
    EXPECT_EQ(prompts.Questions().size(), 1u);
}

// Files come in through the add button with a chosen list of paths. Duplicates are dropped
// quietly, while files that cannot be taken are reported.
TEST_F(BatchOperationsPageTest, AddingTakesEachPictureOnceAndSaysWhatItRefused)
{
    orquil::test::TestCatalogVolume volume(Folder());
    // The host gets its data manager before Prepare, so the page has a catalogue to take new
    // entries from when files are added.
    host.dataManager = &volume.Manager();
    AddFiles(1);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    ASSERT_TRUE(WriteImage(Folder() / "new.jpg", batchtest::kJpg, 16, 16));
    // The name ends in .jpg but the content is no picture. A check of the extension alone would
    // let it in.
    std::ofstream(Folder() / "text.jpg") << "no picture";
    const std::u16string listed = (Folder() / "a.jpg").u16string();
    const std::u16string added = (Folder() / "new.jpg").u16string();
    struct Case {
        std::vector<std::u16string> paths;
        bool accepted;
        std::vector<std::u16string> list; ///< the list afterwards
    };
    // The cases run on one sheet, so each starts from the list the one before left. The first
    // offers a file already listed and still counts as accepted, since a duplicate is no refusal.
    // The second mixes a false picture and a missing file with a duplicate; the third offers a
    // folder. Both must report and leave the two files in place.
    const Case cases[] = {
        {{added, listed}, true, {listed, added}},
        {{(Folder() / "text.jpg").u16string(), (Folder() / "gone.jpg").u16string(), added}, false, {listed, added}},
        {{Folder().u16string()}, false, {listed, added}},
    };
    for (const Case& c : cases) {
        const auto asked = prompts.Questions().size();
        page.askFilesToAdd = [&] { return c.paths; };
        page.findChild<QPushButton*>(QStringLiteral("addFilesButton"))->click();
        // The two sides agree when a message appears exactly for the refused cases, so a needless
        // message fails just as a missing one does.
        EXPECT_EQ(prompts.Questions().size() > asked, !c.accepted) << "a message only for refused files";
        std::vector<std::u16string> shown;
        for (int i = 0; i < page.FileList()->count(); ++i)
            shown.push_back(page.FileList()->item(i)->text().toStdU16String());
        EXPECT_EQ(shown, c.list);
    }
    EXPECT_EQ(page.OnWizardNext(), orquil::ui::kWizardDefaultPage);
    ASSERT_EQ(entries.GetCount(), 2) << "the run takes the added file";
    EXPECT_EQ(entries.GetAt(1)->GetPath(), added);
    // The entries go before the catalogue they came from.
    wizard.reset();
    entries.RemoveAll();
    // The volume is a local object and goes away at the end of the test, so the host must not keep
    // a pointer to its manager.
    host.dataManager = nullptr;
}

class BatchOutputPageTest : public BatchWizardTest {
protected:
    // Brings the wizard up to its output page for the given number of files. Up to three are real
    // pictures; more are bare entries, enough for tests that depend on the count alone.
    CBatchProcessOption& OpenPage(int files)
    {
        if (files <= 3)
            AddFiles(files);
        // Larger lists only count: their files need not exist.
        for (int i = 0; files > 3 && i < files; ++i)
            entries.Add(Entry(Folder() / ("f" + std::to_string(i) + ".jpg")));
        auto& sheet = Prepare();
        CBatchProcessOption& page = *sheet.OptionPage();
        // The page reads its histories and encoder settings from this key, so it has to be set
        // before OnSetActive. A test that wants stored settings writes them under the same key
        // before it calls this method.
        page.registryKey = u"Software\\Tests\\BatchOutput";
        // Activates the page directly instead of walking the wizard to it, which fills its
        // controls from the profile and the registry.
        page.OnSetActive();
        return page;
    }
};

// Follows SequencePlaceholderLength from the rule to the text box, appending one # per digit. For
// 99 files, 1 + 99 = 100 has three digits, plus one gives four marks.
TEST_F(BatchOutputPageTest, TheSequencePlaceholderFitsTheFileCount)
{
    struct Case {
        int files;
        const char* expected;
    };
    const Case cases[] = {{12, "IMG###"}, {99, "IMG####"}};
    for (const Case& c : cases) {
        // OpenPage adds to the fixture's entries, so those of the earlier pass have to go first or
        // the count would be the sum of both.
        entries.RemoveAll();
        CBatchProcessOption& page = OpenPage(c.files);
        page.ByTemplate()->setChecked(true);
        page.TemplateBox()->setEditText(QStringLiteral("IMG"));
        page.InsertSequencePlaceholder();
        EXPECT_EQ(page.TemplateBox()->currentText(), QString::fromLatin1(c.expected));
        // Ends the wizard before the next pass empties the entries it was prepared with.
        wizard.reset();
    }
}

// The picker returns an optional text. No value stands for a cancelled choice and leaves the
// template as it was; a value is added at its end.
TEST_F(BatchOutputPageTest, TheMetadataPlaceholderAppendsThePickedFields)
{
    CBatchProcessOption& page = OpenPage(1);
    page.ByTemplate()->setChecked(true);
    page.TemplateBox()->setEditText(QStringLiteral("trip_"));
    struct Case {
        std::optional<std::u16string> picked;
        const char* expected;
    };
    const Case cases[] = {{std::nullopt, "trip_"}, {u"<File:Name>", "trip_<File:Name>"}};
    for (const Case& c : cases) {
        page.pickFields = [&c](QWidget*) { return c.picked; };
        page.InsertMetadataPlaceholder();
        EXPECT_EQ(page.TemplateBox()->currentText(), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(page.TemplateBox()->itemText(0), QStringLiteral("trip_<File:Name>")) << "the new template leads the list";
    // Without a host's fields the command is there but disabled.
    page.pickFields = nullptr;
    auto* insert = page.findChild<QPushButton*>(QStringLiteral("insertButton"));
    ASSERT_NE(insert, nullptr);
    QAction* fields = insert->menu()->findChild<QAction*>(QStringLiteral("insertFields"));
    ASSERT_NE(fields, nullptr);
    // The command's state is worked out as the menu is about to open. Sending the signal triggers
    // that step without putting a menu on the screen.
    Q_EMIT insert->menu()->aboutToShow();
    EXPECT_FALSE(fields->isEnabled());
}

// Drives the real button with the mouse, so icon, menu and command are tested together and not
// through the page's insert methods.
TEST_F(BatchOutputPageTest, TheInsertButtonShowsItsIconAndDropsThePlaceholderMenu)
{
    CBatchProcessOption& page = OpenPage(1);
    ShowPage(&page);
    page.ByTemplate()->click();
    page.TemplateBox()->setEditText(QStringLiteral("trip_"));
    auto* insert = page.findChild<CSXButton*>(QStringLiteral("insertButton"));
    ASSERT_NE(insert, nullptr);
    // The mask isolates the type bits of the style, so other style flags on the button do not
    // disturb the comparison.
    EXPECT_EQ(insert->GetButtonStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(insert->GetIcon().size(), QSize(16, 16));
    ASSERT_TRUE(insert->isEnabled());
    // The click drops the menu; its first command puts the source name placeholder in.
    QMenu* menu = insert->menu();
    ASSERT_NE(menu, nullptr);
    bool dropped = false;
    QObject::connect(menu, &QMenu::aboutToShow, &page, [&] {
        dropped = true;
        // An open menu may run an event loop of its own inside the click, so nothing written after
        // the click could close it. A zero timer started as the menu opens fires in that loop,
        // triggers the first command and closes the menu, which lets the click return.
        QTimer::singleShot(0, menu, [menu] {
            menu->actions().first()->trigger();
            menu->close();
        });
    });
    QTest::mouseClick(insert, Qt::LeftButton);
    // Waits up to two seconds for both facts, opened and closed again, because the order of the
    // click's return and the timer is not fixed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dropped && !menu->isVisible(); }, 2000));
    EXPECT_TRUE(dropped);
    // The source name placeholder is an asterisk and goes in front of the text already there,
    // unlike the sequence and metadata placeholders, which go behind it.
    EXPECT_EQ(page.TemplateBox()->currentText(), QStringLiteral("*trip_"));
}

// The sample is built from the first file, a.jpg. Two # marks turn number 1 into 01 and the
// extension comes from the source. With the source placeholder in front the template is
// "*trip_##", and the asterisk becomes the name "a", giving atrip_01.jpg.
TEST_F(BatchOutputPageTest, TheSampleNamesTheFirstFile)
{
    CBatchProcessOption& page = OpenPage(2);
    page.ByTemplate()->setChecked(true);
    page.TemplateBox()->setEditText(QStringLiteral("trip_##"));
    EXPECT_EQ(page.Sample(), QStringLiteral("trip_01.jpg"));
    page.InsertSourceNamePlaceholder();
    EXPECT_EQ(page.Sample(), QStringLiteral("atrip_01.jpg"));
}

// Next stores the page and leaves it only when folder and template both pass. Each refusal has to
// ask something, and an acceptance has to stay silent.
TEST_F(BatchOutputPageTest, BadFoldersAndTemplatesKeepThePage)
{
    CBatchProcessOption& page = OpenPage(1);
    std::ofstream(Folder() / "plain") << "x";
    struct Case {
        QString folder;
        bool byTemplate;
        QString nameTemplate;
        bool accepted;
    };
    const QString good = QString::fromStdU16String(Folder().u16string());
    // The first three rows keep the source names, so only their folder can be the reason for a
    // refusal. The last two share a good folder and differ in the template, where an empty one is
    // refused.
    const Case cases[] = {{good + QStringLiteral("/out*"), false, {}, false},
                          {good + QStringLiteral("/plain"), false, {}, false},
                          {QStringLiteral("relative"), false, {}, false},
                          {good, true, QString(), false},
                          {good, true, QStringLiteral("x_#"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        page.SpecificFolder()->setChecked(true);
        page.FolderBox()->setEditText(c.folder);
        // Both buttons are set in each pass. In an exclusive group Qt does not let the checked
        // button be unchecked directly, so checking the other one is what moves the choice.
        page.ByTemplate()->setChecked(c.byTemplate);
        page.KeepNames()->setChecked(!c.byTemplate);
        page.TemplateBox()->setEditText(c.nameTemplate);
        const auto asked = prompts.Questions().size();
        EXPECT_EQ(page.OnWizardNext() == orquil::ui::kWizardDefaultPage, c.accepted);
        EXPECT_EQ(prompts.Questions().size() == asked, c.accepted);
    }
    // The accepted row ran last, so the profile must now hold its folder, its template and the
    // choice to name by template.
    const CBatchOutputOption& output = wizard->Context().Profile().OutputOption;
    EXPECT_EQ(output.DestinationOption, CBatchOutputOption::SPECIFIC_FOLDER);
    EXPECT_EQ(output.SpecificFolder, CString(Folder().u16string()));
    EXPECT_EQ(output.Template, CString(u"x_#"));
    EXPECT_EQ(output.FileNameOption, CBatchOutputOption::BY_TEMPLATE);
}

// A box that does not apply to the chosen format is switched off for the user but must not rewrite
// the profile, so going back to a format with metadata finds the earlier choice.
TEST_F(BatchOutputPageTest, AFormatWithoutMetadataDisablesItsBoxesAndKeepsTheBits)
{
    CBatchProcessOption& page = OpenPage(1);
    CBatchOutputOption& output = wizard->Context().Profile().OutputOption;
    // Remembers the bits as the profile had them before any format change.
    const int32_t bits = output.Metadata;
    ASSERT_TRUE(page.MetadataA()->isEnabled());
    page.FormatBox()->setCurrentIndex(page.FormatBox()->findData(static_cast<int>(batchtest::kPng)));
    EXPECT_FALSE(page.MetadataA()->isEnabled());
    EXPECT_FALSE(page.MetadataB()->isEnabled());
    // Clears the tick while the box is disabled. StoreSettings has to leave out disabled boxes;
    // taking the tick over would lose the bits here.
    page.MetadataA()->setChecked(false);
    page.StoreSettings();
    EXPECT_EQ(output.Metadata, bits);
    EXPECT_EQ(output.Format, static_cast<int32_t>(batchtest::kPng));
    page.FormatBox()->setCurrentIndex(page.FormatBox()->findData(static_cast<int>(batchtest::kTif)));
    EXPECT_TRUE(page.MetadataA()->isEnabled());
}

// Each box follows one kind of metadata, so the two may differ for one format, as they do for JPEG
// and TIFF.
TEST_F(BatchOutputPageTest, TheMetadataBoxesFollowTheKindsTheEncoderStores)
{
    // The JPEG and TIFF encoders store IPTC but not spoken annotations; PNG's name rules it out.
    CBatchProcessOption& page = OpenPage(1);
    struct Case {
        std::uint32_t format;
        bool a, b;
    };
    const Case cases[] = {{batchtest::kJpg, true, false}, {batchtest::kTif, true, false}, {batchtest::kPng, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        page.FormatBox()->setCurrentIndex(page.FormatBox()->findData(static_cast<int>(c.format)));
        ASSERT_EQ(page.FormatBox()->currentData().toUInt(), c.format);
        EXPECT_EQ(page.MetadataA()->isEnabled(), c.a);
        EXPECT_EQ(page.MetadataB()->isEnabled(), c.b);
    }
    // The audio bits of a disabled box stay as the profile holds them.
    CBatchOutputOption& output = wizard->Context().Profile().OutputOption;
    // Sets the bit in the profile behind the page's back, then picks JPEG, where the second box is
    // disabled, and clears its tick. Storing must leave the bit on, since the user had no way to
    // change it.
    output.SetMetadataBit(2, true);
    page.FormatBox()->setCurrentIndex(page.FormatBox()->findData(static_cast<int>(batchtest::kJpg)));
    page.MetadataB()->setChecked(false);
    page.StoreSettings();
    EXPECT_TRUE(output.GetMetadataBit(2));
}

/// The encoder's defaults for the format, as a block.
std::vector<std::uint8_t> DefaultBlock(std::uint32_t format)
{
    // The loader hands over an array the caller has to free, which the array form of unique_ptr
    // does with delete[]. A format without defaults gives null, and the result is then an empty
    // block.
    std::unique_ptr<std::uint8_t[]> defaults(LoadDefaultEncodeParams(format));
    if (!defaults)
        return {};
    // The first four bytes of a block hold its whole length, those four included, because the copy
    // starts at the block's beginning and takes that many bytes. Reading through memcpy needs no
    // alignment.
    std::uint32_t length = 0;
    std::memcpy(&length, defaults.get(), 4);
    return {defaults.get(), defaults.get() + length};
}

// The output page keeps a pixel format and an encoder block for the current format. This follows
// both through two format changes, storing, and showing the page again.
TEST_F(BatchOutputPageTest, PixelFormatsAndEncoderSettingsFollowTheFormat)
{
    // A saved PNG block that differs from the encoder's defaults in its last byte.
    std::vector<std::uint8_t> saved = DefaultBlock(batchtest::kPng);
    // An empty or very short block would leave nothing meaningful to alter, and back() on an empty
    // vector is undefined.
    ASSERT_GE(saved.size(), 8u);
    // Flipping one bit in the last byte makes the block differ from the defaults while its stored
    // length at the front stays right.
    saved.back() ^= 1;
    // Has to be written before the page opens, under the key OpenPage gives the page, so the block
    // is in place whenever the page looks it up.
    ASSERT_EQ(WriteEncoderParamsValue(u"Software\\Tests\\BatchOutput", u"BatchProcessEncode", batchtest::kPng,
                                      saved.data(), HKEY_CURRENT_USER),
              1);
    CBatchProcessOption& page = OpenPage(1);
    CBatchOutputOption& output = wizard->Context().Profile().OutputOption;
    QComboBox* pixels = page.PixelFormatBox();
    page.FormatBox()->setCurrentIndex(page.FormatBox()->findData(static_cast<int>(batchtest::kJpg)));
    ASSERT_GT(pixels->count(), 1) << "keep, then what the JPEG encoder takes";
    // The first item stands for keeping the source's pixel format and carries -1; the formats the
    // encoder offers follow it.
    EXPECT_EQ(pixels->itemData(0).toInt(), -1);
    // Nothing was saved for JPEG, so the page falls back to the encoder's defaults.
    EXPECT_EQ(page.EncoderBlock(), DefaultBlock(batchtest::kJpg));
    pixels->setCurrentIndex(1);
    const int chosen = pixels->itemData(1).toInt();
    page.StoreSettings();
    EXPECT_EQ(output.PixelFormat, chosen);
    // The block has to be present before it is dereferenced in the comparison below.
    ASSERT_TRUE(output.CopySettingsBlock());
    EXPECT_EQ(*output.CopySettingsBlock(), DefaultBlock(batchtest::kJpg));

    // Another format takes its own saved settings; the chosen pixel format stays when offered.
    page.FormatBox()->setCurrentIndex(page.FormatBox()->findData(static_cast<int>(batchtest::kPng)));
    EXPECT_EQ(page.EncoderBlock(), saved);
    // Whether PNG offers the format chosen for JPEG depends on the encoders, so the test asks the
    // box and accepts either outcome: the choice stays if it is listed and falls back to -1 if
    // not.
    const bool offered = pixels->findData(chosen) >= 0;
    EXPECT_EQ(pixels->currentData().toInt(), offered ? chosen : -1);
    page.StoreSettings();
    EXPECT_EQ(*output.CopySettingsBlock(), saved);

    // The profile's own block and pixel format come back when the page shows again.
    output.PixelFormat = 12345;
    page.OnSetActive();
    EXPECT_EQ(page.EncoderBlock(), saved);
    EXPECT_EQ(pixels->currentData().toInt(), -1) << "a pixel format the encoder does not take is not kept";
}

// Leaving the page adds the current template to its history and showing it fills the list from
// there, newest first and cut at twenty.
TEST_F(BatchOutputPageTest, HistoriesKeepTwentyAndTheNewestFirst)
{
    CBatchProcessOption& page = OpenPage(1);
    // 25 templates, t0 to t24, are five more than the history holds. The oldest five, t0 to t4,
    // drop out, so the list runs from t24 at index 0 to t5 at index 19.
    for (int i = 0; i < 25; ++i) {
        page.TemplateBox()->setEditText(QStringLiteral("t%1").arg(i));
        page.OnKillActive();
    }
    page.OnSetActive();
    // The profile's own template goes first when it has one; this profile has none.
    ASSERT_EQ(page.TemplateBox()->count(), 20);
    EXPECT_EQ(page.TemplateBox()->itemText(0), QStringLiteral("t24"));
    EXPECT_EQ(page.TemplateBox()->itemText(19), QStringLiteral("t5"));
}

} // namespace

namespace {

// A profile that cannot be read must not half overwrite the current settings. The page keeps what
// it had and names the damaged profile in one message.
TEST_F(BatchOperationsPageTest, ADamagedProfileKeepsTheSettingsAndSaysSo)
{
    SaveProfile(u"Alpha", [](BatchProfile& p) { p.Crop.Activated = 1; });
    SaveProfile(u"Beta", [](BatchProfile& p) { p.Sepia.Activated = 1; });
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    ASSERT_EQ(page.ProfileBox()->currentText(), QStringLiteral("Alpha"));
    const auto asked = prompts.Questions().size();
    // The file is cut off in the middle of a tag after the sheet has read its list, so Beta can
    // still be chosen and fails only when it is loaded.
    orquil::test::WriteFile(Profiles() / "Beta.xml", "<?xml version=\"1.0\"?><ZELSystems><Orquil");
    page.ProfileBox()->setCurrentIndex(1);
    page.LoadSelectedProfile();
    EXPECT_EQ(sheet.Context().Profile().Crop.Activated, 1) << "the settings stay as they were";
    EXPECT_EQ(sheet.Context().Profile().Sepia.Activated, 0);
    // Exactly one question more than before. The count has to be right before back() is read, or
    // an older message could be the one examined.
    ASSERT_EQ(prompts.Questions().size(), asked + 1);
    EXPECT_NE(prompts.Questions().back().text.find(u"\"Beta\""), std::u16string::npos);
    EXPECT_NE(prompts.Questions().back().text.find(u"damaged"), std::u16string::npos);
}

// The remembered name is taken from the registry only if it is stored as text of a sensible size.
// Anything else counts as no name, and the sheet falls back to the first profile.
TEST_F(BatchOperationsPageTest, ADamagedLastProfileValueIsIgnored)
{
    SaveProfile(u"Alpha");
    SaveProfile(u"Beta", [](BatchProfile& p) { p.Color.Activated = 1; });
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, batchwizard::LastProfileKey().c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A number under the name that should hold text. A reader that ignored the type would take its
    // four bytes for two characters.
    const DWORD number = 7;
    RegSetValueExW(key, u"LastUsedProfile", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
    EXPECT_TRUE(batchwizard::ReadLastUsedProfile().IsEmpty());
    auto& sheet = Prepare();
    EXPECT_EQ(sheet.MainPage()->ProfileBox()->currentText(), QStringLiteral("Alpha"));

    // An odd-sized text is no name either.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, batchwizard::LastProfileKey().c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Three bytes cannot hold whole UTF-16 units of two bytes each, so the type is right here and
    // the size has to be what makes the reader refuse it.
    RegSetValueExW(key, u"LastUsedProfile", 0, REG_SZ, reinterpret_cast<const BYTE*>("Bet"), 3);
    RegCloseKey(key);
    EXPECT_TRUE(batchwizard::ReadLastUsedProfile().IsEmpty());
}

} // namespace

namespace {

// The row's check follows changes made by the user and not changes the page makes to its own
// controls. Loading and resetting set the same boxes as an edit does, so the page has to tell them
// apart.
TEST_F(BatchOperationsPageTest, AnEditOnASettingsPageChecksItsRowButShowingAndResettingDoNot)
{
    AddFiles(1);
    SaveProfile(u"Sharp", [](BatchProfile& p) { p.Sharpness.Amount = 120; });
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    constexpr int kSharpenRow = 10;
    auto* sharpen = ShowSettingsPage<CDialogBatchSharpness>(page, kSharpenRow);
    ASSERT_NE(sharpen, nullptr);
    // The profile keeps three times the shown amount: 120 is shown as 40, and the 50 entered below
    // is stored as 150.
    EXPECT_EQ(sharpen->AmountBox()->value(), 40) << "loaded from the profile, in thirds";
    EXPECT_FALSE(page.IsRowChecked(kSharpenRow)) << "showing switches nothing on";
    EXPECT_EQ(sheet.Context().Profile().Sharpness.Activated, 0);

    sharpen->AmountBox()->setValue(50);
    EXPECT_TRUE(page.IsRowChecked(kSharpenRow));
    EXPECT_EQ(sheet.Context().Profile().Sharpness.Amount, 150);
    EXPECT_EQ(sheet.Context().Profile().Sharpness.Activated, 1);

    // The profile goes back to its defaults as a whole. The settings page is shown again
    // afterwards to see that it takes the new values without ticking its row.
    page.ResetProfile();
    EXPECT_FALSE(page.IsRowChecked(kSharpenRow));
    page.SelectRow(kSharpenRow);
    EXPECT_FALSE(page.IsRowChecked(kSharpenRow)) << "the reset page shows the defaults, off";
    EXPECT_EQ(sharpen->AmountBox()->value(), CBatchSharpness().Amount / 3);

    // The exposure page shows without switching its operation on.
    EXPECT_NE(ShowSettingsPage<CDialogBatchProcessExposure>(page, 7), nullptr);
    EXPECT_FALSE(page.IsRowChecked(7));

    auto* rotate = ShowSettingsPage<CDialogBatchRotate>(page, 1);
    ASSERT_NE(rotate, nullptr);
    // Looks the choice up by its stored value and not by its place in the box. Choosing a fixed
    // turn has to write the matching angle, 90, next to the option.
    rotate->OptionBox()->setCurrentIndex(rotate->OptionBox()->findData(CBatchProRotate::RIGHT_90));
    EXPECT_TRUE(page.IsRowChecked(1));
    EXPECT_EQ(sheet.Context().Profile().Rotate.Option, CBatchProRotate::RIGHT_90);
    EXPECT_DOUBLE_EQ(sheet.Context().Profile().Rotate.Angle, 90.0);
}

} // namespace

namespace {

class ColourPageTest : public batchtest::BatchWizardTest {};

// The step of the temperature box grows with the temperature. Presets and hand-made changes differ
// in the white point they leave, and the tab on show decides which part of the settings runs.
TEST_F(ColourPageTest, PresetsTemperatureStepsAndTheTabThatRuns)
{
    struct Step {
        int temperature, step;
    };
    // The rows fix two borders from both sides: 7799 steps by 10 and 7800 by 50, 11999 by 50 and
    // 12000 by 500. The others sample the larger steps, up to 5000 at 45000.
    for (const Step s : {Step{1500, 10}, Step{7799, 10}, Step{7800, 50}, Step{11999, 50}, Step{12000, 500},
                         Step{21000, 1000}, Step{30000, 2000}, Step{45000, 5000}})
        EXPECT_EQ(CDialogBatchColor::TemperatureStep(s.temperature), s.step) << s.temperature;

    AddFiles(1);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    constexpr int kColourRow = 4;
    auto* colour = ShowSettingsPage<CDialogBatchColor>(page, kColourRow);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->Tabs()->currentIndex(), 0) << "colour cast first";
    const int step = colour->TemperatureBox()->singleStep();

    // A preset sets temperature and tint together and records its own index as the white point,
    // and it counts as an edit, so the row gets its check.
    colour->ChoosePreset(4); // Tungsten
    const CBatchColor& settings = sheet.Context().Profile().Color;
    EXPECT_EQ(settings.Temperature, 2850);
    EXPECT_EQ(settings.Tint, 0);
    EXPECT_EQ(settings.WhitePoint, 4);
    EXPECT_EQ(settings.Activated, 1);
    EXPECT_TRUE(page.IsRowChecked(kColourRow));
    EXPECT_EQ(colour->TemperatureBox()->singleStep(), step) << "a preset keeps the step";

    // A typed value recalculates the step, which a preset does not, and moves the white point to
    // index 0, since the numbers no longer belong to a preset.
    colour->TemperatureBox()->setValue(45000);
    EXPECT_EQ(colour->TemperatureBox()->singleStep(), 5000);
    EXPECT_EQ(colour->WhitePointBox()->currentIndex(), 0) << "a hand-made change is custom";
    EXPECT_EQ(settings.WhitePoint, 0);

    // Changing the tab stores which part is to run and leaves the values of the other tab alone.
    colour->Tabs()->setCurrentIndex(1);
    EXPECT_EQ(settings.CurrentTab, CBatchColor::SATURATION);
    EXPECT_EQ(settings.Temperature, 45000) << "the cast values are kept";
}

} // namespace

namespace {

// The page maps each method to a button, enables the amount only where the method uses it, and
// resets the values it shows without touching the operation's switch.
TEST_F(BatchOperationsPageTest, TheNoisePageShowsItsMethodAndResetsWithoutSwitchingOn)
{
    AddFiles(1);
    SaveProfile(u"Noise", [](BatchProfile& p) {
        p.NoiseRemoval.Option = CBatchNoiseRemoval::X;
        p.NoiseRemoval.Radius = 7;
    });
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    constexpr int kNoiseRow = 9;
    auto* noise = ShowSettingsPage<CDialogBatchNoiseReduction>(page, kNoiseRow);
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->CheckedButton(), 2) << "X is the third button";
    EXPECT_FALSE(noise->AmountBox()->isEnabled());
    // Restores the hybrid method at button 4 with amount 25 and colour reduction 50. The radius of
    // 7 survives, as the page has no control for it, and resetting the whole structure would lose
    // it.
    noise->Reset();
    const CBatchNoiseRemoval& settings = sheet.Context().Profile().NoiseRemoval;
    EXPECT_EQ(noise->CheckedButton(), 4);
    EXPECT_TRUE(noise->AmountBox()->isEnabled());
    EXPECT_EQ(settings.Option, CBatchNoiseRemoval::HYBRID);
    EXPECT_EQ(settings.Amount, 25);
    EXPECT_EQ(settings.ColorNoiseReduction, 50);
    EXPECT_EQ(settings.Radius, 7) << "not on the page";
    EXPECT_EQ(settings.Activated, 0) << "a reset switches nothing on";
    EXPECT_FALSE(page.IsRowChecked(kNoiseRow));
    // Choosing a method by its button index is an edit, so unlike the reset above it checks the
    // row.
    noise->ChooseMethod(0);
    EXPECT_EQ(settings.Option, CBatchNoiseRemoval::DESPECKLE);
    EXPECT_TRUE(page.IsRowChecked(kNoiseRow));
}

} // namespace

namespace {

// Each effect decides what the strength box means and which options appear. The stored setting has
// to survive the way to the box and back.
TEST_F(BatchOperationsPageTest, TheVignettePageArrangesItsEffectOptions)
{
    AddFiles(1);
    SaveProfile(u"Clouds", [](BatchProfile& p) {
        p.Vignette.Operation = 3;
        p.Vignette.Setting = 40;
    });
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    constexpr int kVignetteRow = 11;
    auto* vignette = ShowSettingsPage<CDialogBatchProcessVignette>(page, kVignetteRow);
    ASSERT_NE(vignette, nullptr);
    // For effect 3 the box runs against the setting: 150 - 40 = 110 is shown, and entering 110
    // later stores 150 - 110 = 40 again.
    EXPECT_EQ(vignette->StrengthBox()->value(), 110) << "clouds show 150 less the setting";
    const CBatchVignette& settings = sheet.Context().Profile().Vignette;

    // The setting changes with the effect, from 21 for effect 13 to 10 for effect 2, so a strength
    // chosen for one effect is not carried over to another.
    vignette->ChooseEffect(13);
    EXPECT_EQ(settings.Setting, 21);
    vignette->ChooseEffect(2);
    EXPECT_EQ(settings.Setting, 10) << "a chosen effect starts at its default strength";
    EXPECT_FALSE(vignette->OptionsGroup()->isHidden());
    vignette->ChooseEffect(3);
    vignette->StrengthBox()->setValue(110);
    EXPECT_EQ(settings.Setting, 40) << "stored back as it was loaded";
    vignette->ChooseEffect(1);
    EXPECT_TRUE(vignette->OptionsGroup()->isHidden()) << "saturation has no options";
    EXPECT_EQ(settings.PreviewWarning, 1);

    vignette->ChooseEffect(0);
    vignette->SetEffectColour(QColor(200, 100, 50));
    EXPECT_EQ(settings.red, 200) << "any colour, not one of a short list";
    EXPECT_EQ(settings.green, 100);
    EXPECT_EQ(settings.blue, 50);

    vignette->Reset();
    EXPECT_EQ(vignette->EffectBox()->currentIndex(), 0);
    EXPECT_EQ(settings.Operation, 0);
    EXPECT_EQ(settings.red + settings.green + settings.blue, 0) << "black";

    // Each effect names what its strength does; the colour and the effects without strength
    // show no strength caption.
    std::set<QString> captions;
    for (int operation = 0; operation < 14; ++operation) {
        SCOPED_TRACE(operation);
        vignette->ChooseEffect(operation);
        // The effects table says whether an effect has a strength at all: a maximum of 0 means
        // none, and the caption must then be hidden.
        const bool strength = CDialogBatchProcessVignette::kEffects[operation].strengthMaximum > 0;
        EXPECT_EQ(vignette->StrengthCaption()->isHidden(), !strength);
        if (!strength)
            continue;
        const QString caption = vignette->StrengthCaption()->text();
        EXPECT_FALSE(caption.isEmpty());
        EXPECT_NE(caption, batchwizard::Text(IDS_BW_VIGNETTE_STRENGTH)) << "its own text, not the shared one";
        // Inserting into a set reports false for a text already in it, so a caption shared by two
        // effects is caught here. The final count of 10 leaves four of the 14 effects without
        // strength.
        EXPECT_TRUE(captions.insert(caption).second) << caption.toStdString() << " serves two effects";
    }
    EXPECT_EQ(captions.size(), 10U);
}

} // namespace

namespace {

// The three shares are edited as percentages. The reset returns to 30, 59 and 11, which add up to
// 100, so white keeps its brightness.
TEST_F(BatchOperationsPageTest, TheChannelMixerPageEditsTheSharesAndResetsToTheGreyMix)
{
    AddFiles(1);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    constexpr int kMixerRow = 5;
    auto* mixer = ShowSettingsPage<CDialogBatchChannelMixer>(page, kMixerRow);
    ASSERT_NE(mixer, nullptr);
    mixer->RedBox()->setValue(80);
    const CBatchChannelMixer& settings = sheet.Context().Profile().ChannelMixer;
    EXPECT_EQ(settings.Red, 80);
    EXPECT_TRUE(page.IsRowChecked(kMixerRow));
    // The row was switched on by the edit above and stays on. Together with the noise page, where
    // it stays off, this shows that a page's reset does not write the switch in either direction.
    mixer->Reset();
    EXPECT_EQ(settings.Red, 30);
    EXPECT_EQ(settings.Green, 59);
    EXPECT_EQ(settings.Blue, 11);
    EXPECT_EQ(settings.Activated, 1) << "a reset leaves the switch as it was";
}

} // namespace

namespace {

// Changes on the crop page are gathered and reported once its timer has run out, so several quick
// changes cause one update of the profile and the row.
TEST_F(BatchOperationsPageTest, TheCropPageReportsABurstOnceItsTimerRunsOut)
{
    AddFiles(1);
    SaveProfile(u"Custom", [](BatchProfile& p) {
        p.Crop.Proportion = CBatchCrop::kCustom;
        p.Crop.Num = 7;
        p.Crop.Den = 3;
    });
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    auto* crop = ShowSettingsPage<CDialogBatchCrop>(page, 2);
    ASSERT_NE(crop, nullptr);
    EXPECT_TRUE(crop->ProportionBox()->currentText().contains(QStringLiteral("(7 x 3)")));
    // The test clock fires timers on demand, so the test needs no waiting and can look at the page
    // while the timer is still pending.
    orquil::test::TestClock clock;
    const int fourByThree = crop->ProportionBox()->findData(4);
    crop->ProportionBox()->setCurrentIndex(fourByThree);
    // Setting the index in code does not emit activated, which Qt reserves for a choice by the
    // user, so the test sends it itself.
    Q_EMIT crop->ProportionBox()->activated(fourByThree);
    crop->Landscape()->click();
    EXPECT_FALSE(page.IsRowChecked(2)) << "nothing reported before the timer";
    // One firing has to deliver both changes made above, the proportion and the orientation. The
    // timer must not be running afterwards, or the same burst would be reported again.
    ASSERT_TRUE(clock.Fire(crop->ChangeTimer()));
    EXPECT_TRUE(page.IsRowChecked(2));
    const CBatchCrop& settings = sheet.Context().Profile().Crop;
    EXPECT_EQ(settings.Proportion, 4);
    EXPECT_EQ(settings.Orientation, CBatchCrop::LANDSCAPE);
    EXPECT_EQ(settings.Num, 7) << "the custom ratio is kept";
    EXPECT_FALSE(crop->ChangeTimer().isActive());
}

} // namespace

namespace {

// The box shows a third of the stored amount, cut to a whole number, so storing may lower an
// amount that is no multiple of three.
TEST_F(BatchOperationsPageTest, TheSharpenPageShowsTheAmountInThirdsAndResetsWithoutSwitchingOn)
{
    struct Case {
        int stored, shown, storedBack;
    };
    // 91 / 3 is 30 and goes back as 90; 100 / 3 is 33 and goes back as 99. Multiples of three, 90
    // and 3, return unchanged.
    for (const Case c : {Case{90, 30, 90}, Case{91, 30, 90}, Case{100, 33, 99}, Case{3, 1, 3}}) {
        // The page is used on its own here, without sheet or list, so loading and storing are
        // tested apart from the reporting to the wizard.
        CDialogBatchSharpness sharpen;
        CBatchSharpness settings;
        settings.Amount = c.stored;
        settings.Radius = 7;
        settings.Threshold = 12;
        sharpen.LoadSettings(&settings, true);
        EXPECT_EQ(sharpen.AmountBox()->value(), c.shown) << c.stored;
        // Any edit stores the shown amount back, three times over.
        sharpen.RadiusBox()->setValue(8);
        sharpen.StoreSettings(&settings);
        EXPECT_EQ(settings.Amount, c.storedBack) << c.stored;
        EXPECT_EQ(settings.Radius, 8);
        EXPECT_EQ(settings.Threshold, 12);
    }

    AddFiles(1);
    // None of these values equals the reset's amount 90 and radius 2, so the checks cannot pass on
    // values that were simply left alone.
    SaveProfile(u"Soft", [](BatchProfile& p) {
        p.Sharpness.Amount = 30;
        p.Sharpness.Radius = 9;
    });
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    constexpr int kSharpenRow = 10;
    auto* sharpen = ShowSettingsPage<CDialogBatchSharpness>(page, kSharpenRow);
    ASSERT_NE(sharpen, nullptr);
    sharpen->Reset();
    const CBatchSharpness& settings = sheet.Context().Profile().Sharpness;
    EXPECT_EQ(settings.Amount, 90);
    EXPECT_EQ(settings.Radius, 2);
    EXPECT_EQ(settings.Threshold, 1);
    EXPECT_FALSE(page.IsRowChecked(kSharpenRow)) << "a reset switches nothing on";
}

// The sepia page has to stay quiet on loading and must not write the switch on storing. The row's
// own check box is what turns the operation on.
TEST_F(BatchOperationsPageTest, TheSepiaPageNeitherReportsNorSwitchesOn)
{
    CDialogBatchSepia sepia;
    bool reported = false;
    // Set before loading, so a report made while the page takes its values would be caught.
    sepia.onParametersChanged = [&reported] { reported = true; };
    CBatchSepia settings;
    sepia.LoadSettings(&settings, false);
    EXPECT_FALSE(reported) << "showing the page renders nothing again";
    sepia.StoreSettings(&settings);
    EXPECT_EQ(settings.Activated, 0) << "only the list's check box switches sepia on";

    AddFiles(1);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    constexpr int kSepiaRow = 6;
    EXPECT_NE(ShowSettingsPage<CDialogBatchSepia>(page, kSepiaRow), nullptr);
    EXPECT_FALSE(page.IsRowChecked(kSepiaRow));
    EXPECT_EQ(sheet.Context().Profile().Sepia.Activated, 0);
}

// Angles are kept from -180 up to but not including 180. The test follows how a typed angle picks
// the option and how background and cropping pass through the page unchanged.
TEST_F(BatchOperationsPageTest, TheRotatePageKeepsTheAngleInATurnAndTheRunsBackground)
{
    struct Typed {
        int startOption;
        double typed, angle;
        int option;
    };
    constexpr int kNone = CBatchProRotate::NO_ROTATION;
    constexpr int kFree = CBatchProRotate::CUSTOM_ANGLE;
    // A whole turn is added or taken: 350 becomes -10, -190.5 becomes 169.5 and 180 becomes -180.
    // Starting from a fixed option, a right angle picks the matching fixed turn and 0 picks none.
    // Starting from the free option, 90 stays free, so typing a round number does not take that
    // choice away.
    for (const Typed t : {Typed{kNone, 350.0, -10.0, kFree}, Typed{kNone, -190.5, 169.5, kFree},
                          Typed{kNone, 12.75, 12.75, kFree}, Typed{kNone, 45.0, 45.0, kFree},
                          Typed{kNone, 180.0, -180.0, CBatchProRotate::ROTATE_180},
                          Typed{kNone, 90.0, 90.0, CBatchProRotate::RIGHT_90},
                          Typed{kNone, -270.0, 90.0, CBatchProRotate::RIGHT_90},
                          Typed{CBatchProRotate::RIGHT_90, 0.0, 0.0, kNone},
                          Typed{CBatchProRotate::ROTATE_180, -90.0, -90.0, CBatchProRotate::LEFT_90},
                          Typed{kFree, 90.0, 90.0, kFree}, Typed{kFree, 270.0, -90.0, kFree}}) {
        CDialogBatchRotate rotate;
        CBatchProRotate settings;
        settings.Option = t.startOption;
        // A starting angle of 30 is no expected result in the table, so a stored angle that was
        // not updated would show up.
        settings.Angle = 30.0;
        rotate.LoadSettings(&settings, true);
        rotate.AngleBox()->setValue(t.typed);
        EXPECT_DOUBLE_EQ(rotate.AngleBox()->value(), t.angle) << t.typed;
        rotate.StoreSettings(&settings);
        // What the run turns by is what the page shows.
        EXPECT_EQ(settings.Option, t.option) << t.typed;
        // Compares the angles after wrapping, because two stored values a whole turn apart, such
        // as 180 and -180, rotate the picture alike.
        EXPECT_DOUBLE_EQ(CDialogBatchRotate::WrapAngle(settings.Angle), t.angle) << t.typed;
    }

    {
        CDialogBatchRotate rotate;
        CBatchProRotate settings;
        settings.Option = CBatchProRotate::CUSTOM_ANGLE;
        settings.Angle = 200.0;
        settings.AutomaticCropping = 0;
        settings.red = 10;
        settings.green = 20;
        settings.blue = 30;
        rotate.LoadSettings(&settings, true);
        EXPECT_DOUBLE_EQ(rotate.AngleBox()->value(), -160.0);
        EXPECT_FALSE(rotate.CroppingBox()->isChecked());
        EXPECT_EQ(rotate.Background(), QColor(10, 20, 30));
        // Stores into a fresh structure and not the one loaded, so the values found in it can only
        // have come through the page or from its defaults, which is why the input uses unusual
        // colours.
        CBatchProRotate stored;
        rotate.StoreSettings(&stored);
        EXPECT_EQ(stored.AutomaticCropping, 0) << "loaded values go back as they came";
        EXPECT_EQ(stored.red, 10);
        EXPECT_EQ(stored.green, 20);
        EXPECT_EQ(stored.blue, 30);
    }

    AddFiles(1);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    auto* rotate = ShowSettingsPage<CDialogBatchRotate>(page, 1);
    ASSERT_NE(rotate, nullptr);
    const CBatchProRotate& settings = sheet.Context().Profile().Rotate;
    rotate->SetBackground(QColor(0, 128, 255));
    EXPECT_TRUE(page.IsRowChecked(1));
    EXPECT_EQ(settings.red, 0);
    EXPECT_EQ(settings.green, 128);
    EXPECT_EQ(settings.blue, 255);
    // Cropping is on by default, so one click turns it off; the reset below has to bring it back
    // to 1.
    rotate->CroppingBox()->click();
    EXPECT_EQ(settings.AutomaticCropping, 0);
    rotate->OptionBox()->setCurrentIndex(rotate->OptionBox()->findData(CBatchProRotate::LEFT_90));
    EXPECT_DOUBLE_EQ(rotate->AngleBox()->value(), -90.0) << "a fixed turn shows its angle";
    EXPECT_DOUBLE_EQ(settings.Angle, -90.0);

    // Switches the row off first, since the edits above had turned it on. Only then can the last
    // check show that the reset does not switch it on again.
    page.OperationList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    rotate->Reset();
    EXPECT_EQ(settings.Option, CBatchProRotate::NO_ROTATION);
    EXPECT_EQ(settings.AutomaticCropping, 1);
    EXPECT_EQ(settings.red + settings.green + settings.blue, 3 * 255) << "white";
    EXPECT_FALSE(page.IsRowChecked(1)) << "a reset switches nothing on";
}

// The dial and the angle box are two views of one value: either can set it, and the other has to
// follow.
TEST_F(BatchOperationsPageTest, TheRotateDialShowsTheAngleAndTurningItSetsIt)
{
    auto dialAngle = [](CDialogBatchRotate& rotate) {
        double angle = -1.0;
        // The control answers this message by writing a double through the address passed as
        // LPARAM. The start value of -1 shows when nothing was written, and fmod removes whole
        // turns so that equal directions compare equal.
        rotate.Dial()->WindowProc(ACM_GETANGLEF, 0, reinterpret_cast<LPARAM>(&angle));
        return std::fmod(angle, 360.0);
    };
    // The dial points north for no turn and turns clockwise with the angle.
    struct Shown {
        int option;
        double angle, dial;
    };
    // The dial's value is 90 less the angle, brought into one turn: 30 gives 60 and a left turn of
    // -90 gives 180, whatever angle is stored beside that option. 200 first wraps to -160, and 90
    // + 160 = 250.
    for (const Shown c : {Shown{CBatchProRotate::CUSTOM_ANGLE, 30.0, 60.0},
                          Shown{CBatchProRotate::LEFT_90, 0.0, 180.0}, Shown{CBatchProRotate::NO_ROTATION, 0.0, 90.0},
                          Shown{CBatchProRotate::CUSTOM_ANGLE, 200.0, 250.0}}) {
        CDialogBatchRotate rotate;
        ASSERT_NE(rotate.Dial(), nullptr);
        CBatchProRotate settings;
        settings.Option = c.option;
        settings.Angle = c.angle;
        rotate.LoadSettings(&settings, true);
        EXPECT_NEAR(dialAngle(rotate), c.dial, 0.01) << c.option << " " << c.angle;
    }
    {
        CDialogBatchRotate rotate;
        rotate.AngleBox()->setValue(12.75);
        EXPECT_NEAR(dialAngle(rotate), 77.25, 0.01) << "a typed angle moves the dial";
    }

    // Dragging the needle (48 pixels, centre at 22, 22) to a direction sets the angle from it;
    // a right angle keeps the free turn the reference line chose.
    struct Turned {
        int x, y;
        double angle;
        int option;
    };
    // Offsets from the centre at 22, 22 give the directions. 35, 9 lies 13 right and 13 up, which
    // is 45 degrees clockwise from north; 9, 9 lies 13 left and 13 up, hence -45; 40, 22 lies
    // straight to the right, hence 90.
    for (const Turned t : {Turned{35, 9, 45.0, CBatchProRotate::CUSTOM_ANGLE},
                           Turned{9, 9, -45.0, CBatchProRotate::CUSTOM_ANGLE},
                           Turned{40, 22, 90.0, CBatchProRotate::CUSTOM_ANGLE}}) {
        SCOPED_TRACE(t.angle);
        CDialogBatchRotate rotate;
        CBatchProRotate settings;
        rotate.LoadSettings(&settings, true);
        // Starts the reference line so there is something for the dial to end. It also selects the
        // free turn, which is why 90 stays a custom angle here.
        rotate.StartReference(0);
        // Press, draw and release follow the order of a real drag. MAKELPARAM packs x into the low
        // and y into the high word, as mouse messages carry them.
        rotate.Dial()->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(t.x, t.y));
        rotate.Dial()->Render();
        rotate.Dial()->WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(t.x, t.y));
        EXPECT_NEAR(rotate.AngleBox()->value(), t.angle, 0.01);
        EXPECT_FALSE(rotate.DrawingReference()) << "turning the dial ends the reference line";
        rotate.StoreSettings(&settings);
        EXPECT_EQ(settings.Option, t.option);
        EXPECT_NEAR(settings.Angle, t.angle, 0.01);
        orquil::test::ShotWindow(rotate, "rotate-page-dial", "ORQUIL_BATCH_SHOTS");
    }
}

// A click in the preview is turned into the temperature and tint of the light that would give the
// clicked pixel its colour. The expected values come from the same observer table, computed apart
// from the page.
TEST_F(ColourPageTest, AClickOnThePreviewTakesTheLightOfThePickedColour)
{
    AddFiles(1, 64, 32);
    auto& sheet = Prepare();
    CBatchProcessMainPage& main = *sheet.MainPage();
    // Looks the row up by the operation it stands for, so this test does not depend on the list's
    // order.
    int row = -1;
    for (int r = 1; r < CBatchProcessMainPage::kResultRow; ++r)
        if (CBatchProcessMainPage::RowValue(r) == BatchProfile::COLOR)
            row = r;
    auto* page = ShowSettingsPage<CDialogBatchColor>(main, row);
    ASSERT_NE(page, nullptr);
    // The preview is rendered in the background, so the test handles events until there is an
    // input picture and no rendering is under way. The two-minute limit keeps a preview that never
    // arrives from hanging the test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while ((main.Preview().InputView().isNull() || main.Preview().IsRendering()) &&
           std::chrono::steady_clock::now() < limit)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QImage input = main.Preview().InputView();
    ASSERT_FALSE(input.isNull());
    CBatchViewTabManager* strip = main.ViewStrip();
    for (int number = 0; number < 2; ++number)
        EXPECT_EQ(strip->GetView(number)->cursor().shape(), Qt::CrossCursor) << "the views take picks";
    page->Tabs()->setCurrentIndex(1); // armed on either tab
    // Choosing a preset gives the white point an index other than 0 and switches the operation on.
    // The row is then cleared, so the click has both things to change.
    page->WhitePointBox()->setCurrentIndex(4);
    ASSERT_EQ(sheet.Context().Profile().Color.Activated, 1);
    main.OperationList()->topLevelItem(row)->setCheckState(0, Qt::Unchecked);
    ASSERT_EQ(sheet.Context().Profile().Color.Activated, 0);

    const QPoint middle = input.rect().center();
    const QColor colour = input.pixelColor(middle);
    CIEObserverTable model;
    // The limits on temperature and tint shape the search, so they have to be the ones the page
    // works with for the results to agree.
    model.SetRanges(1500, 50000, -150, 150);
    // The model takes a pixel as blue, green, red, the order of Windows bitmaps, while QColor is
    // read by name.
    const BYTE pixel[3] = {static_cast<BYTE>(colour.blue()), static_cast<BYTE>(colour.green()),
                           static_cast<BYTE>(colour.red())};
    int temperature = 0, tint = 0;
    model.FindTemperatureAndTintOfPixel(pixel, &temperature, &tint);
    // Brings the first view forward before the click, so the event goes to a view that shows the
    // input picture whose pixel was read.
    strip->SelectViewTab(BatchViewTabIndices::first, false);
    batchtest::SendViewMouse(*strip->GetCurrentView(), QEvent::MouseButtonPress, POINT{middle.x(), middle.y()},
                             Qt::LeftButton);
    EXPECT_EQ(page->TemperatureBox()->value(), temperature);
    EXPECT_EQ(page->TintBox()->value(), tint);
    EXPECT_EQ(page->WhitePointBox()->currentIndex(), 0) << "a picked light is a custom white point";
    const COLORREF light = model.TemperatureToColor(temperature);
    EXPECT_EQ(page->ReferenceColour(), QColor(GetRValue(light), GetGValue(light), GetBValue(light)));
    const CBatchColor& stored = sheet.Context().Profile().Color;
    EXPECT_EQ(stored.Temperature, temperature);
    EXPECT_EQ(stored.Activated, 1) << "a pick is an edit";
}

// The run corrects for the stored red, green and blue, so these have to move with each change of
// temperature. A loaded colour and a change of tint must leave them alone.
TEST_F(ColourPageTest, TheReferenceColourTheRunCorrectsForFollowsTheTemperature)
{
    CIEObserverTable model;
    model.SetRanges(1500, 50000, -150, 150);
    auto expected = [&model](int temperature) {
        const COLORREF c = model.TemperatureToColor(temperature);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    };

    AddFiles(1);
    SaveProfile(u"Warm", [](BatchProfile& p) {
        // The stored colour 12, 34, 56 is not what 3000 gives, so a page that recalculated it on
        // loading would be noticed.
        p.Color.Temperature = 3000;
        p.Color.red = 12;
        p.Color.green = 34;
        p.Color.blue = 56;
    });
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    constexpr int kColourRow = 4;
    auto* colour = ShowSettingsPage<CDialogBatchColor>(page, kColourRow);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->ReferenceColour(), QColor(12, 34, 56)) << "loading keeps the stored colour";
    const CBatchColor& settings = sheet.Context().Profile().Color;

    struct Change {
        int preset; ///< -1 for the temperature box
        int temperature;
    };
    // Goes through the box and through presets, because both ways of changing the temperature have
    // to update the colour.
    for (const Change c : {Change{-1, 2000}, Change{-1, 9000}, Change{-1, 45000}, Change{4, 2850}, Change{3, 7500}}) {
        if (c.preset < 0)
            colour->TemperatureBox()->setValue(c.temperature);
        else
            colour->ChoosePreset(c.preset);
        EXPECT_EQ(settings.Temperature, c.temperature);
        const QColor want = expected(c.temperature);
        EXPECT_EQ(QColor(settings.red, settings.green, settings.blue), want) << c.temperature;
    }
    // Guards the comparisons above: if the model gave one colour for each temperature, they would
    // all pass without the page having followed anything.
    EXPECT_NE(QColor(settings.red, settings.green, settings.blue), expected(2000)) << "the colour really moved";

    colour->TintBox()->setValue(40);
    EXPECT_EQ(QColor(settings.red, settings.green, settings.blue), expected(7500)) << "the tint leaves the colour";

    // Resets the cast to temperature 4920, tint 5 and full strength, with white as reference
    // colour instead of one derived from 4920. The components add up to 765 when each is 255.
    colour->ResetColourCast();
    EXPECT_EQ(settings.Temperature, 4920);
    EXPECT_EQ(settings.Tint, 5);
    EXPECT_EQ(settings.Strength, 100);
    EXPECT_EQ(settings.WhitePoint, 0);
    EXPECT_EQ(settings.red + settings.green + settings.blue, 3 * 255) << "white";

    colour->Tabs()->setCurrentIndex(1);
    colour->SaturationBox()->setValue(-40);
    EXPECT_EQ(settings.Saturation, -40);
    // Resetting one tab changes that tab's value and does not switch back to the other.
    colour->ResetSaturation();
    EXPECT_EQ(settings.Saturation, 0);
    EXPECT_EQ(settings.CurrentTab, CBatchColor::SATURATION);
}

} // namespace

namespace {

// Choosing the custom proportion opens a dialog for its two numbers. Accepting takes them over,
// and cancelling keeps the former ratio but still leaves the custom proportion chosen.
TEST_F(BatchOperationsPageTest, ChoosingTheCustomProportionAsksForItsRatio)
{
    struct Answer {
        int answer;
        const char16_t* width;
        const char16_t* height;
        int num, den;
        const char* shown;
    };
    AddFiles(1);
    SaveProfile(u"Custom", [](BatchProfile& p) {
        p.Crop.Proportion = CBatchCrop::kCustom;
        p.Crop.Num = 7;
        p.Crop.Den = 3;
    });
    // The passes are independent: the first one's 16 x 9 is not saved to the profile file, so
    // preparing again brings back 7 x 3.
    for (const Answer a : {Answer{CResizeCustomRatioDlg::kIdOk, u"16", u"9", 16, 9, "(16 x 9)"},
                           Answer{CResizeCustomRatioDlg::kIdCancel, u"16", u"9", 7, 3, "(7 x 3)"}}) {
        auto& sheet = Prepare();
        CBatchProcessMainPage& page = *sheet.MainPage();
        auto* crop = ShowSettingsPage<CDialogBatchCrop>(page, 2);
        ASSERT_NE(crop, nullptr);
        // Moves the box off the custom entry first, so that selecting it below is a real change.
        crop->ProportionBox()->setCurrentIndex(0);
        int asked = 0;
        // Replaces the modal loop of the dialog. It records the values the dialog opened with,
        // types new ones and returns the button's answer; for cancel those typed values have to be
        // dropped. It refers to local variables, so it is taken out again right after the choice.
        CResizeCustomRatioDlg::SetModalRunner([&a, &asked](CResizeCustomRatioDlg& dialog) {
            int width = 0, height = 0;
            dialog.GetValues(width, height);
            // Packs both numbers into one, so a single comparison checks them and their order: 7 *
            // 100 + 3 = 703, while swapped values would give 307.
            asked = width * 100 + height;
            dialog.GetWidthEdit()->setText(QString::fromStdU16String(a.width));
            dialog.GetHeightEdit()->setText(QString::fromStdU16String(a.height));
            return a.answer;
        });
        orquil::test::TestClock clock;
        const int custom = crop->ProportionBox()->findData(CBatchCrop::kCustom);
        crop->ProportionBox()->setCurrentIndex(custom);
        Q_EMIT crop->ProportionBox()->activated(custom);
        CResizeCustomRatioDlg::SetModalRunner({});
        EXPECT_EQ(asked, 703) << "the dialog opens on the ratio there was";
        EXPECT_TRUE(crop->ProportionBox()->currentText().contains(QString::fromLatin1(a.shown))) << a.shown;
        ASSERT_TRUE(clock.Fire(crop->ChangeTimer()));
        const CBatchCrop& settings = sheet.Context().Profile().Crop;
        EXPECT_EQ(settings.Proportion, CBatchCrop::kCustom) << "cancel still keeps the custom proportion";
        EXPECT_EQ(settings.Num, a.num);
        EXPECT_EQ(settings.Den, a.den);
    }
}

} // namespace

namespace {

// The page draws a second spectrum with each hue replaced by the grey the current shares make of
// it. The test repeats that calculation and compares sample columns.
TEST_F(BatchOperationsPageTest, TheMixedSpectrumShowsWhatTheMixMakesOfEachHue)
{
    const QImage spectrum = CDialogBatchChannelMixer::HueSpectrum(CDialogBatchChannelMixer::kSpectrumWidth, 4);
    EXPECT_EQ(spectrum.pixel(0, 0), qRgb(255, 0, 0)) << "the spectrum starts at red";
    struct Mix {
        int red, green, blue, brightness;
    };
    for (const Mix m : {Mix{30, 59, 11, 0}, Mix{100, 0, 0, 0}, Mix{0, 100, 0, -50}, Mix{50, 50, 50, 100}}) {
        CDialogBatchChannelMixer mixer;
        CBatchChannelMixer settings;
        settings.Red = m.red;
        settings.Green = m.green;
        settings.Blue = m.blue;
        settings.Brightness = m.brightness;
        mixer.LoadSettings(&settings, true);
        const QImage& mixed = mixer.MixedSpectrum();
        ASSERT_EQ(mixed.width(), spectrum.width());
        for (const int x : {0, 43, 85, 128, 170, 213, 255}) {
            const QRgb p = spectrum.pixel(x, 0);
            // The weighted sum is divided by 100 and rounded by adding 0.5 before the cut;
            // brightness is added to the whole number and the result held within 0 to 255. Pure
            // red under 30/59/11 gives 76.5 + 0.5 = 77. Under 50/50/50 with brightness 100 it
            // gives 128 + 100 = 228, and under a full green share at -50 it ends at 0.
            const double level = (m.red * qRed(p) + m.green * qGreen(p) + m.blue * qBlue(p)) / 100.0 + 0.5;
            const int grey = std::clamp(m.brightness + static_cast<int>(level), 0, 255);
            EXPECT_EQ(mixed.pixel(x, 0), qRgb(grey, grey, grey)) << m.red << "/" << m.green << "/" << m.blue << " at " << x;
        }
    }

    AddFiles(1);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    constexpr int kMixerRow = 5;
    auto* mixer = ShowSettingsPage<CDialogBatchChannelMixer>(page, kMixerRow);
    ASSERT_NE(mixer, nullptr);
    // The value is copied out here, because the picture is drawn anew once the share changes.
    const QRgb before = mixer->MixedSpectrum().pixel(0, 0);
    mixer->RedBox()->setValue(100);
    EXPECT_EQ(sheet.Context().Profile().ChannelMixer.Red, 100);
    EXPECT_NE(mixer->MixedSpectrum().pixel(0, 0), before) << "red turns white under a full red share";
    EXPECT_EQ(mixer->MixedSpectrum().pixel(0, 0), qRgb(255, 255, 255));
}

} // namespace

namespace {

// The swatch combines the stored reference colour with the tint and shows the result both as
// numbers and as a picture split along its diagonal.
TEST_F(ColourPageTest, TheSwatchShowsTheReferenceColourUnderTheTint)
{
    struct Case {
        int temperature, tint, red, green, blue;
        const char* values;
    };
    // Tint 0 shows the colour as stored. On white, tint 50 lowers red and blue to 255 - 50 = 205,
    // and tint -40 lowers green by 40 to 215 and red by 20 to 235. The default cast, 4920 with
    // tint 5 on white, shows dashes instead of numbers.
    for (const Case c : {Case{5000, 0, 200, 100, 50, "R: 200  G: 100  B: 50"},
                         Case{5000, 50, 255, 255, 255, "R: 205  G: 255  B: 205"},
                         Case{5000, -40, 255, 255, 255, "R: 235  G: 215  B: 255"},
                         Case{4920, 5, 255, 255, 255, "R: ---  G: ---  B: ---"}}) {
        CDialogBatchColor colour;
        CBatchColor settings;
        settings.Temperature = c.temperature;
        settings.Tint = c.tint;
        settings.red = c.red;
        settings.green = c.green;
        settings.blue = c.blue;
        colour.LoadSettings(&settings, true);
        EXPECT_EQ(colour.SwatchValues(), QString::fromLatin1(c.values)) << c.tint;
    }
    CDialogBatchColor fresh;
    EXPECT_EQ(fresh.TemperatureBox()->value(), 4920) << "a new page starts at the defaults";
    EXPECT_EQ(fresh.TintBox()->value(), 5);

    // The lower-right half shows what the run makes of the swatch colour: a warm light's colour
    // comes out neutral.
    CDialogBatchColor warm;
    CBatchColor settings;
    // A reddish colour with tint 0, so the swatch starts with red 255 - 110 = 145 above blue.
    // After the correction at most 12 may be left between them.
    settings.Temperature = 3000;
    settings.Tint = 0;
    settings.red = 255;
    settings.green = 180;
    settings.blue = 110;
    warm.LoadSettings(&settings, true);
    const QImage swatch = warm.SwatchPicture().toImage();
    ASSERT_FALSE(swatch.isNull());
    EXPECT_EQ(swatch.pixelColor(1, 1), warm.SwatchColour()) << "the upper-left half";
    // Both samples lie one pixel in from opposite corners, well away from the diagonal and off the
    // outermost edge.
    const QColor corrected = swatch.pixelColor(swatch.width() - 2, swatch.height() - 2);
    EXPECT_EQ(corrected, warm.CorrectedSwatchColour());
    EXPECT_NE(corrected, warm.SwatchColour());
    EXPECT_LE(std::abs(corrected.red() - corrected.blue()), 12) << "the cast taken away";
    orquil::test::ShotWindow(warm, "colour-page-swatch", "ORQUIL_BATCH_SHOTS");
}

} // namespace
