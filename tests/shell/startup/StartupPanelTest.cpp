// The start-up panel over thirteen small pages made in the test and the English bundle's
// templates: page moves, menu links, the show-at-start-up box, the preference panels and their
// options, with a host that records what reaches the frames.

#include "shell/startup/CStartupControls.h"
#include "shell/startup/CStartupPanels.h"
#include "shell/startup/CStartupWizardDlg.h"
#include "shell/startup/IStartupWizardHost.h"
#include "shell/startup/StartupLinks.h"
#include "shell/startup/StartupPidlBytes.h"
#include "options/COptions.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/ControlsTestApp.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using orquil::test::DrainPostedMessages;

// Stands between the wizard and the frames: it answers from public fields that a test sets
// beforehand, and records each call as a count or a list entry.
class RecordingStartupHost final : public IStartupWizardHost {
public:
    BOOL GetShowStartupWizard(DWORD& value) override
    {
        // FALSE leaves `value` untouched, so the wizard has to choose the box's state itself.
        if (!hasGlobalGroup)
            return FALSE;
        value = showAtStartup;
        return TRUE;
    }
    void SetShowStartupWizard(DWORD value) override
    {
        showAtStartup = value;
        // Counted apart from the value, so a second write of the same value would still show.
        ++showWrites;
    }
    void RunConvertDatabase(HWND) override { ++conversions; }
    BOOL CanRunCatalogFiles(HWND) override { return catalogFilesAllowed; }
    void RunCatalogFiles(HWND) override { ++catalogFiles; }
    void ColorSchemeChanged(int scheme, BOOL fromViewer) override { schemes.push_back({scheme, fromViewer}); }
    BOOL GetMyPicturesPidl(std::vector<BYTE>& pidl) override
    {
        pidl = pictures;
        return TRUE;
    }
    BOOL BrowseForFolder(HWND, const std::u16string&, const std::vector<BYTE>&, std::vector<BYTE>& chosen) override
    {
        chosen = browseAnswer;
        // An empty answer plays the part of a user who cancels the folder dialog.
        return !browseAnswer.empty();
    }
    std::u16string GetFolderDisplayText(const std::vector<BYTE>& pidl) override
    {
        // Makes a digit of the list's first byte, so `pictures`, which starts with 3, reads
        // "folder-3". It suits only first bytes from 0 to 9.
        return pidl.empty() ? u"" : u"folder-" + std::u16string(1, static_cast<char16_t>(u'0' + pidl.front()));
    }

    struct SchemeChange {
        int scheme;
        BOOL fromViewer;
        friend bool operator==(const SchemeChange&, const SchemeChange&) = default;
    };
    bool hasGlobalGroup = true;
    DWORD showAtStartup = 1;
    int showWrites = 0;
    int conversions = 0;
    int catalogFiles = 0;
    BOOL catalogFilesAllowed = TRUE;
    std::vector<SchemeChange> schemes;
    // The first two bytes are the item's size, low byte first and counting themselves: 2 + 1 = 3.
    // Then come the single data byte and a zero size that ends the list.
    std::vector<BYTE> pictures{3, 0, 'p', 0, 0}; // one item of one byte
    std::vector<BYTE> browseAnswer;
};

// Holds what a wizard works with: a folder of small pages, the recording host and the options.
// Wizards are locals of the tests, so they are destroyed before these members.
class StartupPanelFixture : public testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::ControlsApp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc"));
        // Pages 0 to 12 make the count 13, on which the expected last pages 12 and 11 depend.
        for (int page = 0; page <= 12; ++page)
            orquil::test::WriteFile(dir.path() / (std::to_string(page) + ".html"),
                                    "<html><head><title>Page " + std::to_string(page) +
                                        "</title></head><body>page</body></html>");
        // The marker in the id lets the menu be filled with the current page number, as the
        // shipped menu is.
        orquil::test::WriteFile(dir.path() / "menu.html", "<html><body><p id=\"m{pagenum}\">menu</p></body></html>");
        options = std::make_unique<COptions>(u"Software\\ZEL Systems\\Orquil Vantor\\70");
    }

    // Returns a wizard that is initialised but not shown. `viewer` is 1 for a View window and 0
    // for Manage, and without options the wizard gets a null pointer.
    std::unique_ptr<CStartupWizardDlg> MakeWizard(int viewer, int foundDatabase, bool withOptions = true)
    {
        auto wizard = std::make_unique<CStartupWizardDlg>(nullptr, viewer, foundDatabase,
                                                          withOptions ? options.get() : nullptr, &host, dir.path());
        // The panels have to be registered before OnInitDialog(), which already shows the first
        // page.
        wizard->AddStandardPanels();
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(wizard->OnInitDialog());
        return wizard;
    }

    static std::u16string HtmlLocation(CStartupWizardDlg& wizard)
    {
        // The cast relies on panel 0 being the HTML panel that AddStandardPanels() puts first.
        auto* html = static_cast<CStartupHTMLDlg*>(wizard.GetPanel(0));
        return html->GetCtrl()->GetLocation();
    }

    std::u16string PageAddress(int page) const
    {
        // A plain path, the form in which the page control reports its location. The menu control
        // reports a file address with a query instead.
        return orquil::text::Utf8ToUtf16((dir.path() / (std::to_string(page) + ".html")).string());
    }

    orquil::test::ScopedTempDir dir;
    RecordingStartupHost host;
    std::unique_ptr<COptions> options;
};

TEST_F(StartupPanelFixture, LastPageFromManageAndFromView)
{
    EXPECT_EQ(MakeWizard(0, 0)->GetLastPage(), 12);
    EXPECT_EQ(MakeWizard(1, 0)->GetLastPage(), 11);
}

TEST_F(StartupPanelFixture, FirstPageDependsOnAnEarlierCatalogue)
{
    auto fresh = MakeWizard(0, 0);
    // Without an earlier catalogue page 0 is left out, so page 1 is the first and Back has nowhere
    // to go.
    EXPECT_EQ(fresh->GetCurrentPage(), 1);
    EXPECT_EQ(HtmlLocation(*fresh), PageAddress(1));
    EXPECT_FALSE(fresh->GetButton(IDC_STARTUP_BACK)->isEnabled());
    EXPECT_EQ(fresh->GetMenuCtrl()->GetLocation(), StartupMenuAddress(dir.path() / "menu.html", false, 1, false));

    auto found = MakeWizard(0, 1);
    EXPECT_EQ(found->GetCurrentPage(), 0);
    EXPECT_EQ(HtmlLocation(*found), PageAddress(0));
}

TEST_F(StartupPanelFixture, MenuLinksShowPageAndPanel)
{
    auto wizard = MakeWizard(0, 0);
    wizard->GetMenuCtrl()->FollowLink(u"startup://10/");
    DrainPostedMessages();
    EXPECT_EQ(wizard->GetCurrentPage(), 10);
    // A link that names no panel shows panel 0, even on page 10. The mapping from page to panel,
    // which would give 2 here, serves only Back and Next.
    EXPECT_EQ(wizard->GetPanelOnShow(), 0);
    EXPECT_EQ(HtmlLocation(*wizard), PageAddress(10));

    // Leaves page 10 first, so that the following link makes a real move and not one to the page
    // already shown.
    wizard->GetMenuCtrl()->FollowLink(u"startup://3/");
    DrainPostedMessages();
    wizard->GetMenuCtrl()->FollowLink(u"startup://10:prefs2/");
    DrainPostedMessages();
    EXPECT_EQ(wizard->GetCurrentPage(), 10);
    EXPECT_EQ(wizard->GetPanelOnShow(), 2);
    // The wizard itself is never shown here, so isVisible() would be false for each panel.
    // isVisibleTo() tells whether a panel would show along with the wizard.
    EXPECT_FALSE(wizard->GetPanel(0)->isVisibleTo(wizard.get()));
    EXPECT_TRUE(wizard->GetPanel(2)->isVisibleTo(wizard.get()));
    // The menu keeps the page it was sent to (its links never leave it).
    EXPECT_EQ(wizard->GetMenuCtrl()->GetLocation(), StartupMenuAddress(dir.path() / "menu.html", false, 10, false));
}

TEST_F(StartupPanelFixture, BrokenMenuLinksAreIgnored)
{
    auto wizard = MakeWizard(0, 0);
    // Some of these fail to read at all; others read well but point nowhere. Page 13 lies past the
    // last page 12, page 0 is closed while no catalogue was found, and panel 9 does not exist.
    for (const char16_t* link : {u"startup://abc/", u"startup://13/", u"startup://0/", u"startup://4:prefs9/",
                                 u"startup://4:pref/", u"startup://4:prefs-1/", u"startup://9999/"}) {
        wizard->GetMenuCtrl()->FollowLink(link);
        DrainPostedMessages();
        EXPECT_EQ(wizard->GetCurrentPage(), 1) << orquil::text::Utf16ToUtf8(link);
        EXPECT_EQ(wizard->GetPanelOnShow(), 0);
    }
    // Straight messages out of range too.
    SendMessageW(wizard->GetSafeHwnd(), WM_STARTUP_GOTO_PAGE, static_cast<WPARAM>(-5), 0);
    // Page 5 is valid, but the negative panel voids the whole move, so the page must not change
    // either.
    SendMessageW(wizard->GetSafeHwnd(), WM_STARTUP_GOTO_PAGE, 5, -3);
    EXPECT_EQ(wizard->GetCurrentPage(), 1);
}

TEST_F(StartupPanelFixture, NextFromEightShowsTheFolderPanelAndBackReturns)
{
    auto wizard = MakeWizard(0, 0);
    SendMessageW(wizard->GetSafeHwnd(), WM_STARTUP_GOTO_PAGE, 8, 0);
    ASSERT_EQ(wizard->GetCurrentPage(), 8);
    // Next goes from page 8 to 9 and takes the panel from the page number, 9 - 8 = 1, without any
    // link naming it.
    wizard->OnNext();
    EXPECT_EQ(wizard->GetCurrentPage(), 9);
    EXPECT_EQ(wizard->GetPanelOnShow(), 1);
    wizard->OnBack();
    EXPECT_EQ(wizard->GetCurrentPage(), 8);
    EXPECT_EQ(wizard->GetPanelOnShow(), 0);
    EXPECT_EQ(HtmlLocation(*wizard), PageAddress(8));
}

TEST_F(StartupPanelFixture, ButtonsFollowTheFirstAndLastPage)
{
    auto wizard = MakeWizard(0, 0);
    QAbstractButton* back = wizard->GetButton(IDC_STARTUP_BACK);
    QAbstractButton* next = wizard->GetButton(IDC_STARTUP_NEXT);
    // Identifier 1 is IDOK.
    QAbstractButton* ok = wizard->GetButton(1);
    // Kept for comparison, because the button's text changes on the last page and has to come back
    // when the user leaves it.
    const QString nextText = next->text();
    wizard->OnNext();
    EXPECT_TRUE(back->isEnabled());
    SendMessageW(wizard->GetSafeHwnd(), WM_STARTUP_GOTO_PAGE, 12, 0);
    EXPECT_EQ(next->text(), QString::fromUtf16(orquil::lang::LoadString(22070).c_str()));
    // On the last page Next takes over the finishing, so OK is switched off there.
    EXPECT_FALSE(ok->isEnabled());
    wizard->OnBack();
    EXPECT_EQ(wizard->GetCurrentPage(), 11);
    EXPECT_EQ(wizard->GetPanelOnShow(), 3);
    EXPECT_EQ(next->text(), nextText);
    EXPECT_TRUE(ok->isEnabled());
    SendMessageW(wizard->GetSafeHwnd(), WM_STARTUP_GOTO_PAGE, 1, 0);
    EXPECT_FALSE(back->isEnabled());
    // Next on the last page finishes.
    SendMessageW(wizard->GetSafeHwnd(), WM_STARTUP_GOTO_PAGE, 12, 0);
    // No page follows 12, so the same handler closes the dialog as accepted.
    wizard->OnNext();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
}

TEST_F(StartupPanelFixture, ShowAtStartupBoxWritesAtOnceEvenWhenCancelled)
{
    auto wizard = MakeWizard(0, 0);
    QAbstractButton* box = wizard->GetButton(IDC_STARTUP_SHOW_AT_START);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    // The click reaches the host at once and does not wait for OK. Cancelling afterwards therefore
    // cannot take it back.
    box->click();
    EXPECT_EQ(host.showAtStartup, 0u);
    EXPECT_EQ(host.showWrites, 1);
    wizard->reject();
    EXPECT_EQ(host.showAtStartup, 0u);
    EXPECT_FALSE(wizard->WasSavedAtFinish());
}

TEST_F(StartupPanelFixture, BoxStartsFromTheGlobalGroupWhenThereIsOne)
{
    host.showAtStartup = 0;
    EXPECT_FALSE(MakeWizard(0, 0)->GetButton(IDC_STARTUP_SHOW_AT_START)->isChecked());
    host.hasGlobalGroup = false;
    host.showAtStartup = 1;
    // The host now holds 1 but reports that it has no group, and the box must then start
    // unchecked.
    EXPECT_FALSE(MakeWizard(0, 0)->GetButton(IDC_STARTUP_SHOW_AT_START)->isChecked());
}

TEST_F(StartupPanelFixture, ChoosingTheCurrentSchemeWritesNothing)
{
    {
        // The inner block gives the lock back before the wizard is made, which reads the same
        // options.
        auto ref = options->GetGenericOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->ColorScheme = 1;
    }
    auto wizard = MakeWizard(0, 0);
    auto* schemes = static_cast<CStartupPrefs2Dlg*>(wizard->GetPanel(2));
    // The scheme buttons have consecutive identifiers, so scheme n is IDC_STARTUP_SCHEME_FIRST +
    // n.
    EXPECT_TRUE(static_cast<QAbstractButton*>(schemes->GetControl(IDC_STARTUP_SCHEME_FIRST + 1))->isChecked());
    // A click on the button already chosen must neither reach the host nor mark the options as
    // changed, or finishing would save for nothing.
    static_cast<QAbstractButton*>(schemes->GetControl(IDC_STARTUP_SCHEME_FIRST + 1))->click();
    EXPECT_TRUE(host.schemes.empty());
    EXPECT_EQ(wizard->IsChanged(), 0);

    static_cast<QAbstractButton*>(schemes->GetControl(IDC_STARTUP_SCHEME_FIRST))->click();
    ASSERT_EQ(host.schemes.size(), 1u);
    // The second value is FALSE because this wizard belongs to the Manage window.
    EXPECT_EQ(host.schemes.front(), (RecordingStartupHost::SchemeChange{0, FALSE}));
    EXPECT_EQ(wizard->IsChanged(), 1);
    auto ref = options->GetGenericOptions();
    auto guard = ref.GetGuard();
    EXPECT_EQ(guard.Lock()->ColorScheme, 0u);
}

TEST_F(StartupPanelFixture, SchemeChangeFromAViewWindowSaysSo)
{
    auto wizard = MakeWizard(1, 0);
    // Calls the handler directly. Scheme 0 differs from the default 2, so it counts as a change,
    // and the TRUE below comes from the wizard's viewer flag.
    static_cast<CStartupPrefs2Dlg*>(wizard->GetPanel(2))->OnSchemeChosen(0);
    ASSERT_EQ(host.schemes.size(), 1u);
    EXPECT_EQ(host.schemes.front(), (RecordingStartupHost::SchemeChange{0, TRUE}));
}

TEST_F(StartupPanelFixture, ReminderItemsFollowTheOptions)
{
    struct ReminderCase {
        DWORD show;
        DWORD interval;
        int item;
    };
    // Item 0 is "no reminder" whatever the interval says; otherwise the item is the interval plus
    // 1. Intervals beyond the list stop at the last item, so 70000 gives 4.
    const ReminderCase cases[] = {{0, 2, 0}, {1, 0, 1}, {1, 1, 2}, {1, 3, 4}, {1, 70000, 4}};
    for (const ReminderCase& c : cases) {
        {
            auto ref = options->GetDisplayOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->ShowBackupReminder = c.show;
            guard.Lock()->BackupTimeInterval = c.interval;
        }
        auto wizard = MakeWizard(0, 0);
        auto* combo = qobject_cast<QComboBox*>(wizard->GetPanel(3)->GetControl(IDC_STARTUP_REMINDER));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentIndex(), c.item) << c.show << " " << c.interval;
    }
}

TEST_F(StartupPanelFixture, ChosenReminderItemsWriteTheOptions)
{
    struct ChoiceCase {
        int item;
        DWORD show;
        DWORD interval;
    };
    // The reverse mapping: item 3 stores interval 3 - 1 = 2. Item 0 only clears the switch and
    // leaves the interval at 3, so the earlier choice survives being turned off.
    const ChoiceCase cases[] = {{0, 0, 3}, {1, 1, 0}, {3, 1, 2}, {4, 1, 3}};
    for (const ChoiceCase& c : cases) {
        {
            auto ref = options->GetDisplayOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->ShowBackupReminder = 1;
            guard.Lock()->BackupTimeInterval = 3;
        }
        auto wizard = MakeWizard(0, 0);
        static_cast<CStartupPrefs3Dlg*>(wizard->GetPanel(3))->OnReminderChosen(c.item);
        // Holds for item 4 too, which writes the values already stored: unlike the scheme panel,
        // choosing a reminder marks a change in any case.
        EXPECT_EQ(wizard->IsChanged(), 1);
        auto ref = options->GetDisplayOptions();
        auto guard = ref.GetGuard();
        EXPECT_EQ(guard.Lock()->ShowBackupReminder, c.show) << c.item;
        EXPECT_EQ(guard.Lock()->BackupTimeInterval, c.interval) << c.item;
    }
}

TEST_F(StartupPanelFixture, WithoutOptionsPanelsShowDefaultsAndWriteNothing)
{
    auto wizard = MakeWizard(0, 0, false);
    auto* schemes = static_cast<CStartupPrefs2Dlg*>(wizard->GetPanel(2));
    // With no options to read, the panels fall back to scheme 2 and reminder item 4.
    EXPECT_EQ(schemes->GetShownScheme(), 2);
    EXPECT_TRUE(static_cast<QAbstractButton*>(schemes->GetControl(IDC_STARTUP_SCHEME_FIRST + 2))->isChecked());
    auto* combo = qobject_cast<QComboBox*>(wizard->GetPanel(3)->GetControl(IDC_STARTUP_REMINDER));
    EXPECT_EQ(combo->currentIndex(), 4);

    // The scheme still becomes the running program's; nothing is marked changed or saved.
    schemes->OnSchemeChosen(1);
    ASSERT_EQ(host.schemes.size(), 1u);
    EXPECT_EQ(host.schemes.front().scheme, 1);
    static_cast<CStartupPrefs3Dlg*>(wizard->GetPanel(3))->OnReminderChosen(0);
    host.browseAnswer = {3, 0, 's', 0, 0};
    static_cast<CStartupPrefs1Dlg*>(wizard->GetPanel(1))->OnBrowse();
    // None of the three choices above had options to write to, so Finish() has nothing to save.
    EXPECT_EQ(wizard->IsChanged(), 0);
    wizard->Finish();
    EXPECT_FALSE(wizard->WasSavedAtFinish());
}

TEST_F(StartupPanelFixture, StartFolderPanelFillsAndReplacesTheFolder)
{
    auto wizard = MakeWizard(0, 0);
    auto* folder = static_cast<CStartupPrefs1Dlg*>(wizard->GetPanel(1));
    {
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        // The user has chosen nothing yet: the folder was empty and the host's pictures folder was
        // filled in as the default.
        EXPECT_EQ(StartupPidlBytes(guard.Lock()->DefaultFolderPIDL.get()), host.pictures);
    }
    // Browsing to the folder already set is no change.
    host.browseAnswer = host.pictures;
    folder->OnBrowse();
    EXPECT_EQ(wizard->IsChanged(), 0);
    host.browseAnswer = {3, 0, 'r', 0, 0};
    folder->OnBrowse();
    EXPECT_EQ(wizard->IsChanged(), 1);
    auto ref = options->GetBrowserOptions();
    auto guard = ref.GetGuard();
    EXPECT_EQ(StartupPidlBytes(guard.Lock()->DefaultFolderPIDL.get()), host.browseAnswer);
    // The lock is given up before Finish(), which saves the same options.
    guard.Unlock();
    wizard->Finish();
    EXPECT_TRUE(wizard->WasSavedAtFinish());
}

TEST_F(StartupPanelFixture, PreferencePanelsAreBuiltWhenFirstShown)
{
    auto wizard = MakeWizard(0, 0);
    // Really shown, unlike in most tests, because visibility and geometry are checked below.
    wizard->show();
    EXPECT_TRUE(wizard->IsPanelBuilt(0));
    // IsPanelBuilt() only looks. GetPanel() would build the panel it is asked for and spoil the
    // check.
    for (int panel = 1; panel <= 3; ++panel)
        EXPECT_FALSE(wizard->IsPanelBuilt(panel)) << panel;
    // There is no panel 4; an index out of range answers false.
    EXPECT_FALSE(wizard->IsPanelBuilt(4));
    {
        // The start folder's default is set though its panel was never built.
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        EXPECT_EQ(StartupPidlBytes(guard.Lock()->DefaultFolderPIDL.get()), host.pictures);
    }
    // A panel built on being shown is laid out, filled and the only one on show.
    for (int panel : {1, 2}) {
        SCOPED_TRACE(panel);
        const std::u16string link = u"startup://" + std::u16string(1, static_cast<char16_t>(u'4' + panel)) +
                                    u":prefs" + std::u16string(1, static_cast<char16_t>(u'0' + panel)) + u"/";
        wizard->GetMenuCtrl()->FollowLink(link);
        DrainPostedMessages();
        ASSERT_EQ(wizard->GetPanelOnShow(), panel);
        ASSERT_TRUE(wizard->IsPanelBuilt(panel));
        CStartupPanelDlg* shown = wizard->GetPanel(panel);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(shown->geometry(), wizard->GetPanelRect());
        for (int other = 0; other <= 3; ++other) {
            // The built check comes first so that GetPanel() does not create a panel during the
            // test; panel 3 must still be absent at the end.
            if (other != panel && wizard->IsPanelBuilt(other)) {
                EXPECT_FALSE(wizard->GetPanel(other)->isVisibleTo(wizard.get())) << other;
            }
        }
    }
    EXPECT_EQ(static_cast<CStartupPrefs2Dlg*>(wizard->GetPanel(2))->GetShownScheme(), 2);
    auto* text = qobject_cast<QLabel*>(wizard->GetPanel(1)->GetControl(IDC_STARTUP_FOLDER_TEXT));
    ASSERT_NE(text, nullptr);
    // The 3 is the first byte of the host's pictures folder, so the text proves that the panel was
    // filled from the default.
    EXPECT_EQ(text->text(), QStringLiteral("folder-3"));
    EXPECT_FALSE(wizard->IsPanelBuilt(3));
    // Building them wrote nothing.
    EXPECT_EQ(wizard->IsChanged(), 0);
}

TEST_F(StartupPanelFixture, StartInLastDirBoxWritesWhenItChanges)
{
    auto wizard = MakeWizard(0, 0);
    auto* box = static_cast<QAbstractButton*>(wizard->GetPanel(1)->GetControl(IDC_STARTUP_START_IN_LAST_DIR));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_EQ(wizard->IsChanged(), 1);
    auto ref = options->GetBrowserOptions();
    auto guard = ref.GetGuard();
    EXPECT_EQ(guard.Lock()->StartInLastDir, 1u);
}

TEST_F(StartupPanelFixture, CatalogueLinksRunTheManageCommandsOnly)
{
    auto wizard = MakeWizard(0, 0);
    auto* html = static_cast<CStartupHTMLDlg*>(wizard->GetPanel(0));
    html->GetCtrl()->FollowLink(u"startup://database_conversion/");
    html->GetCtrl()->FollowLink(u"startup://catalog_files/");
    // Both commands are followed before a single drain, so neither may replace the other.
    DrainPostedMessages();
    EXPECT_EQ(host.conversions, 1);
    EXPECT_EQ(host.catalogFiles, 1);
    // The host can refuse the catalogue command, and the wizard has to ask before each run: the
    // count stays at 1.
    host.catalogFilesAllowed = FALSE;
    html->GetCtrl()->FollowLink(u"startup://catalog_files/");
    DrainPostedMessages();
    EXPECT_EQ(host.catalogFiles, 1);
    // Command links run something but never move the page panel.
    EXPECT_EQ(HtmlLocation(*wizard), PageAddress(1));

    auto viewer = MakeWizard(1, 0);
    static_cast<CStartupHTMLDlg*>(viewer->GetPanel(0))->GetCtrl()->FollowLink(u"startup://database_conversion/");
    DrainPostedMessages();
    // Still the one run from the Manage wizard: the same link in a View window does nothing.
    EXPECT_EQ(host.conversions, 1);
}

TEST_F(StartupPanelFixture, ShippedPagesMakeThirteenPagesAndAFilledMenu)
{
    const std::filesystem::path shipped = std::filesystem::path(ORQUIL_BIN_DIR) / "startup";
    EXPECT_EQ(CountStartupPages(shipped), 13);
    CStartupWizardDlg wizard(nullptr, 0, 0, options.get(), &host, shipped);
    wizard.AddStandardPanels();
    ASSERT_TRUE(wizard.OnInitDialog());
    EXPECT_EQ(wizard.GetLastPage(), 12);
    // The current entry is marked: its marker was filled before the style sheet was read.
    EXPECT_TRUE(wizard.GetMenuCtrl()->GetView()->toHtml().contains(QStringLiteral("background-color:#3a3e47")));
    // A brace left in the text would be a marker that was never filled.
    EXPECT_FALSE(wizard.GetMenuCtrl()->GetView()->toPlainText().contains(u'{'));
    EXPECT_TRUE(wizard.GetMenuCtrl()->GetView()->toPlainText().contains(QStringLiteral("Welcome")));
    // Every link of every page is one the panel reads or a web address.
    for (int page = 0; page <= 12; ++page) {
        const std::string html = orquil::test::ReadFile(shipped / (std::to_string(page) + ".html"));
        ASSERT_FALSE(html.empty()) << page;
        EXPECT_EQ(html.find("<script"), std::string::npos) << page;
        // Walks through the href attributes. The address starts 6 characters on, the length of
        // href=", and ends at the next quotation mark.
        for (std::size_t at = html.find("href=\""); at != std::string::npos; at = html.find("href=\"", at + 1)) {
            const std::size_t start = at + 6;
            const std::u16string link = orquil::text::Utf8ToUtf16(html.substr(start, html.find('"', start) - start));
            EXPECT_NE(ClassifyStartupPageLink(link), StartupPageCommand::None) << page;
        }
    }
}

TEST_F(StartupPanelFixture, EscapeInThePageClosesEnterDoesNot)
{
    auto wizard = MakeWizard(0, 0);
    wizard->show();
    QWidget* page = wizard->GetPanel(0);
    // The key goes to the page panel, not to the dialog, so this also covers the way a key takes
    // from the page to the wizard.
    QTest::keyClick(page, Qt::Key_Return);
    DrainPostedMessages();
    EXPECT_TRUE(wizard->isVisible());
    QTest::keyClick(page, Qt::Key_Escape);
    DrainPostedMessages();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
}

TEST_F(StartupPanelFixture, TheFrameClosingDuringThePanelEndsIt)
{
    // The program's exit closes the frame that owns the panel while the panel waits for the user.
    auto* frame = new QWidget;
    // QPointer turns null when its object is deleted. The wizard is on the heap because the frame,
    // as its parent, will delete it.
    QPointer<CStartupWizardDlg> wizard =
        new CStartupWizardDlg(nullptr, 0, 0, options.get(), &host, dir.path());
    // The flags are passed along because setParent() with the parent alone would turn the dialog
    // into an embedded child widget.
    wizard->setParent(frame, wizard->windowFlags());
    wizard->AddStandardPanels();
    // Runs inside the event loop of DoModal(), so the wizard is deleted while its own call is
    // still on the stack.
    QTimer::singleShot(50, [frame] { delete frame; });
    bool ended = false;
    // A panel that kept waiting would hold the test: it is ended by force, and counts as failed.
    QTimer::singleShot(10000, [&ended] {
        if (!ended)
            QCoreApplication::exit(1);
    });
    const INT_PTR result = wizard->DoModal();
    ended = true;
    EXPECT_TRUE(wizard.isNull()) << "the panel still waits though its frame is gone";
    // The result must come back without touching the deleted wizard, and reads as a cancel.
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(StartupPanelFixture, FewPagesAndNoTemplateDoNotBreakIt)
{
    orquil::test::ScopedTempDir empty;
    CStartupWizardDlg none(nullptr, 0, 0, options.get(), &host, empty.path());
    none.AddStandardPanels();
    ASSERT_TRUE(none.OnInitDialog());
    // With no pages at all the last page is 0, so the first Next already finishes.
    EXPECT_EQ(none.GetLastPage(), 0);
    none.OnNext();
    EXPECT_EQ(none.result(), QDialog::Accepted);

    // SetUp loads the bundle again for each test, so the other tests of this fixture are not
    // affected.
    orquil::lang::UnloadBundle();
    CStartupWizardDlg bare(nullptr, 0, 0, options.get(), &host, dir.path());
    bare.AddStandardPanels();
    EXPECT_FALSE(bare.OnInitDialog());
    // Without the dialog template DoModal() returns -1 at once and does not wait on an empty
    // panel.
    EXPECT_EQ(bare.DoModal(), -1);
}

} // namespace
