// The display page inside the options dialog: gamma shown, typed and stepped, the format boxes
// and their sample, the decoder's rotation setting, the update flags and the reset.
#include "shell/options/COptionsNewDisplayDlg.h"
#include "shell/options/COptionsNewFilelistDlg.h"
#include "shell/options/ViewerOptionsStandIn.h"
#include "core/CFeatureTable.h"
#include "imaging/OpenCLContext.h"
#include "options/BrowserOptions.h"
#include "options/GeneralOptions.h"
#include "options/ModeOptions.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "ui/edits/CUpDownCtrl.h"

#include "tests/shell/options/OptionsMainPagesTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <optional>

using namespace orquil::options;

namespace {

// The decoder keeps its settings under the plug-in key, outside the program's test key, so they
// need clearing of their own. When the plug-in key cannot be opened there is nothing to delete and
// the test goes on.
class OptionsDisplayPageTest : public orquil::test::OptionsMainPagesFixture {
protected:
    void SetUp() override
    {
        OptionsMainPagesFixture::SetUp();
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns", 0, KEY_ALL_ACCESS, &key) ==
            ERROR_SUCCESS) {
            RegDeleteTreeW(key, u"IDE_ZELStd");
            RegCloseKey(key);
        }
    }
    // Gives null when another page is current, so the tests assert on it before they use GammaEdit
    // or Box, which dereference it unchecked.
    static COptionsNewDisplayDlg* Page(COptionsDlg& dlg)
    {
        return dynamic_cast<COptionsNewDisplayDlg*>(dlg.GetCurrentPage());
    }
    static QLineEdit* GammaEdit(COptionsDlg& dlg)
    {
        return qobject_cast<QLineEdit*>(Page(dlg)->GetDlgItem(IDC_DISPLAY_GAMMA));
    }
    static QComboBox* Box(COptionsDlg& dlg, int id) { return qobject_cast<QComboBox*>(Page(dlg)->GetDlgItem(id)); }
    // Reads the registry directly instead of going through the page. An empty result means that no
    // value was written, which the tests keep apart from a stored 0.
    static std::optional<DWORD> StoredExifRotate()
    {
        return orquil::registry::ReadUserDwordOnce(kStdDecoderSettingsKey, u"ExifRotate");
    }
};

// Opening the page clamps what is shown but leaves the group alone; OK then compares the text with
// the stored value. A stored 5.0 shows as 3.00, and OK without any typing counts as a change and
// stores 3.
TEST_F(OptionsDisplayPageTest, GammaIsShownClampedAndTypedValuesAreCheckedOnOk)
{
    struct Row {
        const char* name;
        const char16_t* separator;
        double stored;
        const char* shown;
        const char* typed; // null: left as shown
        bool accepted;
        double storedAfter;
        // A refused value keeps the dialog open, so its result is still 0, the value QDialog
        // starts with.
        int result;
    };
    const Row rows[] = {
        {"5.0 shows 3.00 and OK stores 3", u".", 5.0, "3.00", nullptr, true, 3.0, IDOK},
        {"1.15 shows as itself and stays", u".", 1.15, "1.15", nullptr, true, 1.15, IDCANCEL},
        {"comma locale shows a comma", u",", 1.25, "1,25", nullptr, true, 1.25, IDCANCEL},
        {"1,5 in a comma locale", u",", 1.0, "1,00", "1,5", true, 1.5, IDOK},
        {"1.5.5 reads as 1.5", u".", 1.0, "1.00", "1.5.5", true, 1.5, IDOK},
        {"letters are refused", u".", 1.0, "1.00", "1.2a", false, 1.0, 0},
        {"0.05 is refused", u".", 1.0, "1.00", "0.05", false, 1.0, 0},
        {"an empty text is refused", u".", 1.0, "1.00", "", false, 1.0, 0},
        {"3.01 is refused", u".", 1.0, "1.00", "3.01", false, 1.0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearProgramKey();
        auto locale = orquil::locale::LocaleDataFor("en_US");
        locale.decimalSeparator = row.separator;
        // The separator is set before the dialog opens because the page formats the gamma while it
        // is being filled: 1.25 shows as 1,25 with a comma.
        orquil::locale::SetUserLocale(locale);
        COptions options(orquil::test::kMainPagesTestKey);
        // Writing to the group directly goes round the page's range check, which is how 5.0 gets
        // in.
        options.GetDisplayOptions().GetGuard().Lock()->GammaVal = row.stored;
        orquil::window::CScriptedPromptService prompts;
        // Answers the message that a refused value brings up. In the accepted rows no question is
        // asked and the answer stays unused, as the count of questions confirms.
        prompts.QueueAnswer(IDOK);
        orquil::window::CScopedPromptService scoped(&prompts);
        auto dlg = OpenAt(options, IDD_OPTIONS_DISPLAY);
        ASSERT_TRUE(dlg && Page(*dlg));
        EXPECT_EQ(GammaEdit(*dlg)->text().toStdString(), row.shown);
        if (row.typed)
            GammaEdit(*dlg)->setText(QString::fromUtf8(row.typed));
        dlg->accept();
        EXPECT_EQ(dlg->result(), row.result);
        EXPECT_EQ(prompts.Questions().size(), row.accepted ? 0u : 1u);
        if (!row.accepted) {
            EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(IDS_DISPLAY_GAMMA_INVALID));
            // The refused text stays selected so that typing replaces it. An empty text has
            // nothing to select, hence the second condition.
            EXPECT_TRUE(GammaEdit(*dlg)->hasSelectedText() || GammaEdit(*dlg)->text().isEmpty());
        }
        // A refused entry must leave the group as it was: after 1.2a the stored gamma is still
        // 1.0, not the 1.2 at the front of the text.
        EXPECT_DOUBLE_EQ(options.GetDisplayOptions().GetGuard().Lock()->GammaVal, row.storedAfter);
        if (row.result == IDOK) {
            EXPECT_EQ(dlg->GetUpdateFlags(), 0x501u);
        }
    }
    // This text form has six decimals, unlike the two shown in the edit.
    EXPECT_EQ(FormatGammaValue(3.0), u"3.000000");
}

TEST_F(OptionsDisplayPageTest, SpinStepsWriteTheEditAndTypingMovesTheSpin)
{
    COptions options(orquil::test::kMainPagesTestKey);
    {
        // The lock lives only in this block, so it is released before the dialog opens and reads
        // the same group.
        auto display = options.GetDisplayOptions().GetGuard().Lock();
        display->UseGamma = 1;
        // One step below the top of the range, so the first step up reaches 3.00 and the second
        // has nowhere to go.
        display->GammaVal = 2.99;
    }
    auto dlg = OpenAt(options, IDD_OPTIONS_DISPLAY);
    ASSERT_TRUE(dlg && Page(*dlg));
    CUpDownCtrl* spin = Page(*dlg)->GetGammaSpin();
    ASSERT_NE(spin, nullptr);
    EXPECT_TRUE(spin->isEnabled());
    // The spin counts in hundredths of gamma: 2.99 stands at position 299, and one step changes
    // the value by 0.01.
    EXPECT_EQ(spin->GetPos32(), 299);
    // The step's notice reaches the page through the dialog: the edit follows, within the range.
    EXPECT_TRUE(spin->Step(true, 1));
    EXPECT_EQ(GammaEdit(*dlg)->text(), QStringLiteral("3.00"));
    EXPECT_TRUE(GammaEdit(*dlg)->hasSelectedText());
    // At 300 a further step up changes neither the position nor the text.
    spin->Step(true, 1);
    EXPECT_EQ(GammaEdit(*dlg)->text(), QStringLiteral("3.00"));
    EXPECT_EQ(spin->GetPos32(), 300);
    // Five steps down from 300 give 295, shown as 2.95.
    spin->Step(false, 5);
    EXPECT_EQ(GammaEdit(*dlg)->text(), QStringLiteral("2.95"));
    EXPECT_EQ(spin->GetPos32(), 295);
    // Typing moves the spin; the check box switches both off.
    GammaEdit(*dlg)->clear();
    // Key events count as typing, so the page is told after each character. The complete text 1.5
    // puts the spin at 150.
    QTest::keyClicks(GammaEdit(*dlg), QStringLiteral("1.5"));
    EXPECT_EQ(spin->GetPos32(), 150);
    Click(Page(*dlg), IDC_DISPLAY_USE_GAMMA);
    EXPECT_FALSE(spin->isEnabled());
    EXPECT_FALSE(GammaEdit(*dlg)->isEnabled());
    // Switching gamma off disables the edit but does not throw its value away: OK stores the 0 for
    // the box and the typed 1.5 together.
    dlg->accept();
    EXPECT_EQ(dlg->result(), IDOK);
    auto display = options.GetDisplayOptions().GetGuard().Lock();
    EXPECT_EQ(display->UseGamma, 0u);
    EXPECT_DOUBLE_EQ(display->GammaVal, 1.5);
}

// The boxes filter by character as the user types: a character that does not belong to the format
// is dropped and the text before it stays. Letters are judged per box, so d is refused in the time
// format although dates use it.
TEST_F(OptionsDisplayPageTest, FormatBoxesRefuseForeignLettersAndBuildTheSample)
{
    COptions options(orquil::test::kMainPagesTestKey);
    auto dlg = OpenAt(options, IDD_OPTIONS_DISPLAY);
    ASSERT_TRUE(dlg && Page(*dlg));
    QComboBox* date = Box(*dlg, IDC_DISPLAY_DATE_FORMAT);
    QComboBox* time = Box(*dlg, IDC_DISPLAY_TIME_FORMAT);
    ASSERT_TRUE(date && time);
    EXPECT_EQ(date->count(), 28);
    EXPECT_EQ(date->currentText(), QStringLiteral("yyyy/MM/dd"));
    struct Row {
        QComboBox* box;
        const char* start;
        const char* typed;
        const char* after;
    };
    const Row rows[] = {
        {date, "yyyy", "x", "yyyy"}, {date, "yyyy", "-", "yyyy-"}, {date, "yyyy", "/MM", "yyyy/MM"},
        {date, "yyyy", "5", "yyyy"}, {time, "HH", "d", "HH"},      {time, "HH", ":mm tt", "HH:mm tt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        row.box->setEditText(QString::fromUtf8(row.start));
        // Moves the cursor to the end without selecting, so the typed characters are added to the
        // start text instead of replacing it.
        row.box->lineEdit()->end(false);
        QTest::keyClicks(row.box->lineEdit(), QString::fromUtf8(row.typed));
        EXPECT_EQ(row.box->currentText().toStdString(), row.after);
    }

    // The empty date entry: the sample holds the time alone, with no space in front.
    const int empty = date->findText(QString());
    // The list has 28 entries, so index 27 is the last one.
    ASSERT_EQ(empty, 27);
    date->setCurrentIndex(empty);
    // Setting the index in code does not send activated, so the signal a user's choice would bring
    // is sent by hand to rebuild the sample.
    Q_EMIT date->activated(empty);
    time->setEditText(QStringLiteral("HH:mm"));
    // In the same way setEditText does not send textEdited, and without the signal the sample
    // would still show the earlier time format.
    Q_EMIT time->lineEdit()->textEdited(time->currentText());
    const QString sample = Page(*dlg)->GetSampleText();
    const QString label = QString::fromStdU16String(orquil::lang::LoadString(IDS_DISPLAY_SAMPLE_LABEL));
    ASSERT_TRUE(sample.startsWith(label + QStringLiteral(": ")));
    // Skips the label and the two characters of the colon and space after it, leaving only the
    // formatted time.
    const QString shown = sample.mid(label.size() + 2);
    // HH:mm gives five characters, as in 14:05. A space left over from the empty date would make
    // it six and move the colon from index 2 to index 3.
    EXPECT_EQ(shown.size(), 5) << shown.toStdString();
    EXPECT_EQ(shown.at(2), QLatin1Char(':'));
    EXPECT_EQ(qobject_cast<QLabel*>(Page(*dlg)->GetDlgItem(IDC_DISPLAY_SAMPLE))->text(), sample);
    dlg->accept();
    EXPECT_EQ(dlg->result(), IDOK);
    {
        // The block ends the lock on the browser group before SaveAll works with the groups.
        auto browser = options.GetBrowserOptions().GetGuard().Lock();
        EXPECT_EQ(browser->OutputCustomDateFormat, u"");
        EXPECT_EQ(browser->OutputCustomTimeFormat, u"HH:mm");
    }
    // The group keeps the empty format as "none".
    options.SaveAll();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, orquil::test::kMainPagesTestKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    char16_t text[16] = {};
    // The registry counts in bytes, so this is 32 for the 16 characters. The zeroed buffer keeps a
    // short text terminated even if it was stored without its end mark.
    DWORD size = sizeof(text);
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"OutputCustomDateFormat", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::u16string(text), u"none");
}

TEST_F(OptionsDisplayPageTest, FormatsChangedUnderSystemFormatsAreStoredWithoutAChange)
{
    COptions options(orquil::test::kMainPagesTestKey);
    // With 0 stored here the page opens with the system formats box checked and the custom format
    // boxes disabled.
    options.GetBrowserOptions().GetGuard().Lock()->OutputCustomFormatSelected = 0;
    auto dlg = OpenAt(options, IDD_OPTIONS_DISPLAY);
    ASSERT_TRUE(dlg && Page(*dlg));
    EXPECT_TRUE(Checked(Page(*dlg), IDC_DISPLAY_SYSTEM_FORMATS));
    EXPECT_FALSE(Box(*dlg, IDC_DISPLAY_DATE_FORMAT)->isEnabled());
    // A disabled box still takes text set in code, which makes a difference that OK can find while
    // the custom format is not in use.
    Box(*dlg, IDC_DISPLAY_DATE_FORMAT)->setEditText(QStringLiteral("d/M/yy"));
    dlg->accept();
    // The new format is written to the group all the same, but it has no effect on display while
    // system formats are on, so neither the result nor the flags report it.
    EXPECT_EQ(dlg->result(), IDCANCEL);
    EXPECT_EQ(dlg->GetUpdateFlags(), 0u);
    EXPECT_EQ(options.GetBrowserOptions().GetGuard().Lock()->OutputCustomDateFormat, u"d/M/yy");
    EXPECT_EQ(reloads, 1); // every apply tells the decoders, changed or not
}

// The length of the list depends on whether the locale has an AM/PM text: five entries with one,
// three without. The first and the last entry are the same in both cases.
TEST_F(OptionsDisplayPageTest, TimeFormatListFollowsTheLocalesDesignator)
{
    struct Row {
        const char* name;
        const char16_t* am;
        int expected;
    };
    const Row rows[] = {{"AM/PM locale", u"AM", 5}, {"24-hour locale", u"", 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearProgramKey();
        auto locale = orquil::locale::LocaleDataFor("en_US");
        locale.am = row.am;
        locale.pm = row.am;
        orquil::locale::SetUserLocale(locale);
        COptions options(orquil::test::kMainPagesTestKey);
        auto dlg = OpenAt(options, IDD_OPTIONS_DISPLAY);
        ASSERT_TRUE(dlg && Page(*dlg));
        QComboBox* time = Box(*dlg, IDC_DISPLAY_TIME_FORMAT);
        // Asserted rather than expected, because the last index checked below is taken from this
        // count.
        ASSERT_EQ(time->count(), row.expected);
        EXPECT_EQ(time->itemText(0), QStringLiteral("HH:mm:ss"));
        EXPECT_EQ(time->itemText(row.expected - 1), QStringLiteral("mm:ss"));
    }
}

TEST_F(OptionsDisplayPageTest, EachSettingAddsItsUpdateFlags)
{
    SetFeatureEnabled(3, TRUE);
    // Feature 86 brings up the acceleration box; with the feature off the box is hidden and its
    // row would have nothing to click.
    SetFeatureEnabled(86, TRUE);
    struct Row {
        const char* name;
        int click;
        // Every change carries 0x501. The rotation, RAW and acceleration rows add one bit each, so
        // a bit that leaked into another row would fail the exact comparison.
        uint32_t flags;
    };
    const Row rows[] = {
        {"no change", 0, 0},
        {"animation", IDC_DISPLAY_NO_ANIMATION, 0x501},
        {"EXIF rotation", IDC_DISPLAY_EXIF_ROTATE, 0x501 | 0x1000000},
        {"RAW preview", IDC_DISPLAY_RAW_DECODE, 0x501 | 0x400000},
        {"processor acceleration", IDC_DISPLAY_ACCELERATION, 0x501 | 0x40000000},
        {"wallpaper", IDC_DISPLAY_STRETCH_WALLPAPER, 0x501},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearProgramKey();
        reloads = 0;
        // This setting is global and not part of the COptions made for the row, so the 0 left by
        // the acceleration row has to be put back to 1.
        Global().EnableOpenCL = 1;
        COptions options(orquil::test::kMainPagesTestKey);
        auto dlg = OpenAt(options, IDD_OPTIONS_DISPLAY);
        ASSERT_TRUE(dlg && Page(*dlg));
        if (row.click)
            Click(Page(*dlg), row.click);
        dlg->accept();
        EXPECT_EQ(dlg->result(), row.flags ? IDOK : IDCANCEL);
        EXPECT_EQ(dlg->GetUpdateFlags(), row.flags);
        EXPECT_EQ(reloads, 1);
        // The decoder's value is written only when the rotation box was changed: the other rows
        // leave it absent and do not write the default.
        EXPECT_EQ(StoredExifRotate(), row.click == IDC_DISPLAY_EXIF_ROTATE ? std::optional<DWORD>(0) : std::nullopt);
        EXPECT_EQ(Global().EnableOpenCL, row.click == IDC_DISPLAY_ACCELERATION ? 0u : 1u);
        EXPECT_EQ(options.GetDisplayOptions().GetGuard().Lock()->UseRAWEmbeddedPreview,
                  row.click == IDC_DISPLAY_RAW_DECODE ? 0u : 1u);
        HKEY key = nullptr;
        // A stored ExifRotate of 0 would show as an unchecked box in the next row, and
        // ClearProgramKey does not reach this key.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns", 0, KEY_ALL_ACCESS, &key) ==
            ERROR_SUCCESS) {
            RegDeleteTreeW(key, u"IDE_ZELStd");
            RegCloseKey(key);
        }
    }
}

// The reset puts the rotation warnings back to 1 in the group at once, while the other settings
// change only on the pages and wait for OK. Cancel therefore keeps the warnings reset and drops
// the rest.
TEST_F(OptionsDisplayPageTest, ResetAllThenCancelBringsBackOnlyTheRotationWarnings)
{
    COptions options(orquil::test::kMainPagesTestKey);
    {
        auto generic = options.GetGenericOptions().GetGuard().Lock();
        generic->AutoRotateBrowserWarning = 0;
        generic->AutoRotateViewerWarning = 0;
        generic->StretchWallpaper = 0;
    }
    options.GetDisplayOptions().GetGuard().Lock()->GammaVal = 2.0;
    options.GetBrowserOptions().GetGuard().Lock()->ClearHistoryOnExit = 1;
    // Both rounds use the same options, so Cancel has to come first: it leaves gamma at 2.0 and
    // the wallpaper setting at 0 for the OK round to change.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "then OK" : "then Cancel");
        orquil::window::CScriptedPromptService prompts;
        prompts.QueueAnswer(IDOK);
        orquil::window::CScopedPromptService scoped(&prompts);
        // The dialog opens on the file list page, so a display page that exists afterwards was
        // built by the reset itself.
        auto dlg = OpenAt(options, IDD_OPTIONS_FILE_LIST);
        ASSERT_TRUE(dlg);
        dlg->OnResetAll();
        // The tree item keeps its page as a void pointer. That has to be cast back to
        // COptionsDlgTemplate first, since dynamic_cast cannot start from void.
        void* stored = dlg->FindPageItem(IDD_OPTIONS_DISPLAY)->data(0, Qt::UserRole).value<void*>();
        auto* display = dynamic_cast<COptionsNewDisplayDlg*>(static_cast<COptionsDlgTemplate*>(stored));
        ASSERT_TRUE(display && display->IsCreated());
        {
            auto generic = options.GetGenericOptions().GetGuard().Lock();
            EXPECT_EQ(generic->AutoRotateBrowserWarning, 1u);
            EXPECT_EQ(generic->AutoRotateViewerWarning, 1u);
            generic->AutoRotateBrowserWarning = 0; // for the next round
        }
        if (ok)
            dlg->accept();
        else
            dlg->reject();
        EXPECT_EQ(dlg->result(), ok ? IDOK : IDCANCEL);
        EXPECT_EQ(options.GetGenericOptions().GetGuard().Lock()->StretchWallpaper, ok ? 1u : 0u);
        EXPECT_DOUBLE_EQ(options.GetDisplayOptions().GetGuard().Lock()->GammaVal, ok ? 1.0 : 2.0);
        // Reset all built every page, the browser page among them: OK applies it too.
        EXPECT_EQ(options.GetBrowserOptions().GetGuard().Lock()->ClearHistoryOnExit, ok ? 0u : 1u);
        if (ok) {
            // The mask checks only that these bits are present; the other pages applied by OK may
            // add more.
            EXPECT_EQ(dlg->GetUpdateFlags() & 0x541u, 0x541u);
        }
    }
}

TEST_F(OptionsDisplayPageTest, ViewerOpensAtItsPageAndHandsAccelerationOn)
{
    SetFeatureEnabled(86, TRUE);
    Global().EnableOpenCL = 1;
    COptions options(orquil::test::kMainPagesTestKey);
    std::vector<int> shown;
    // Stands in for running the dialog as a modal window: it is called once for each request, acts
    // as the user and returns the dialog's result.
    CViewerOptionsStandIn viewer(&options, [&](COptionsDlg& dlg) -> INT_PTR {
        if (!dlg.Create(nullptr))
            return -1;
        shown.push_back(dlg.GetCurrentPage() ? dlg.GetCurrentPage()->GetPageID() : 0);
        // Only the first request changes something. The second accepts an untouched dialog and so
        // ends with IDCANCEL.
        if (shown.size() == 1) {
            // Changing the tree item switches the page, so the current page is asked for again
            // before the click.
            dlg.GetTree()->setCurrentItem(dlg.FindPageItem(IDD_OPTIONS_DISPLAY));
            Click(dlg.GetCurrentPage(), IDC_DISPLAY_ACCELERATION);
        }
        dlg.accept();
        return dlg.result();
    });
    EXPECT_EQ(viewer.OnOptions(), IDOK);
    EXPECT_EQ(viewer.OnPropertiesPaneOptions(), IDCANCEL);
    // Nothing remembered: a viewer opens on the viewer page; the properties request opens the
    // properties pane page.
    EXPECT_EQ(shown, (std::vector<int>{129, 10546}));
    ASSERT_EQ(viewer.Records().size(), 2u);
    // The reference is taken after both requests, so no later record can move the one it points
    // to.
    const auto& first = viewer.Records()[0];
    EXPECT_EQ(first.flags, 0x501u | 0x40000000u);
    EXPECT_EQ(first.openCL, 0);
    EXPECT_EQ(first.steps.back(), "hand the acceleration setting to the OpenCL context");
    EXPECT_EQ(Global().EnableOpenCL, 0u);
    EXPECT_EQ(viewer.Records()[1].requestedPage, 10546);
    // A request that ends without a change is recorded, but no follow-up steps are carried out for
    // it.
    EXPECT_TRUE(viewer.Records()[1].steps.empty());
}

TEST_F(OptionsDisplayPageTest, AccelerationBoxFollowsTheFeatureAndTheOpenCLDevice)
{
    COptions options(orquil::test::kMainPagesTestKey);
    SetFeatureEnabled(86, FALSE);
    {
        auto dlg = OpenAt(options, IDD_OPTIONS_DISPLAY);
        ASSERT_TRUE(dlg && Page(*dlg));
        EXPECT_TRUE(Page(*dlg)->GetDlgItem(IDC_DISPLAY_ACCELERATION)->isHidden());
    }
    SetFeatureEnabled(86, TRUE);
    {
        // No shared context yet: nothing tells against the box.
        auto dlg = OpenAt(options, IDD_OPTIONS_DISPLAY);
        ASSERT_TRUE(dlg && Page(*dlg));
        EXPECT_FALSE(Page(*dlg)->GetDlgItem(IDC_DISPLAY_ACCELERATION)->isHidden());
        EXPECT_TRUE(Page(*dlg)->GetDlgItem(IDC_DISPLAY_ACCELERATION)->isEnabled());
    }
    OpenCLContext::CreateInstance(nullptr);
    {
        // The reference is held while the page looks at the shared context, and the block lets it
        // go before DestroyInstance.
        const OpenCLContextRef context = OpenCLContext::Acquire();
        ASSERT_TRUE(context);
        auto dlg = OpenAt(options, IDD_OPTIONS_DISPLAY);
        ASSERT_TRUE(dlg && Page(*dlg));
        // A context without a usable device disables the box; one with a device leaves it on.
        EXPECT_EQ(Page(*dlg)->GetDlgItem(IDC_DISPLAY_ACCELERATION)->isEnabled(), context->IsAvailable() != 0);
    }
    OpenCLContext::DestroyInstance();
}

TEST_F(OptionsDisplayPageTest, StatusBarDateTypesAreListedInTheOrderTheStatusBarReadsThem)
{
    // StatusbarDateType 0-4: modified, created, accessed, the catalogue date, the date taken.
    COptions options(orquil::test::kMainPagesTestKey);
    auto dlg = OpenAt(options, IDD_OPTIONS_DISPLAY);
    ASSERT_TRUE(dlg && Page(*dlg));
    QComboBox* list = Box(*dlg, IDC_DISPLAY_STATUS_DATE);
    // The position in this list is the value that gets stored, so a changed order would give
    // existing settings another meaning.
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Date modified"));
    EXPECT_EQ(list->itemText(1), QStringLiteral("Date created"));
    EXPECT_EQ(list->itemText(2), QStringLiteral("Date accessed"));
    EXPECT_EQ(list->itemText(3), QStringLiteral("Catalogue date"));
    EXPECT_EQ(list->itemText(4), QStringLiteral("Date taken"));
    dlg->reject();
}

// A stored value outside the list must survive OK: 7 selects nothing, and with no selection the
// page keeps 7 instead of writing -1 or the first entry. Choosing index 2 replaces it with 2.
TEST_F(OptionsDisplayPageTest, StatusBarDateTypeTheListLacksShowsNothingAndStays)
{
    struct Row {
        const char* name;
        DWORD stored;
        int shown;
        int choose; // -1: leave
        DWORD storedAfter;
    };
    const Row rows[] = {
        {"offered", 1, 1, -1, 1}, {"not offered", 7, -1, -1, 7}, {"not offered, then chosen", 7, -1, 2, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearProgramKey();
        COptions options(orquil::test::kMainPagesTestKey);
        options.GetBrowserOptions().GetGuard().Lock()->StatusbarDateType = row.stored;
        auto dlg = OpenAt(options, IDD_OPTIONS_DISPLAY);
        ASSERT_TRUE(dlg && Page(*dlg));
        QComboBox* list = Box(*dlg, IDC_DISPLAY_STATUS_DATE);
        EXPECT_EQ(list->currentIndex(), row.shown);
        if (row.choose >= 0)
            list->setCurrentIndex(row.choose);
        dlg->accept();
        // Choosing an entry is the only change made here, so the untouched rows end with IDCANCEL,
        // the one with the unlisted 7 included.
        EXPECT_EQ(dlg->result(), row.choose >= 0 ? IDOK : IDCANCEL);
        EXPECT_EQ(options.GetBrowserOptions().GetGuard().Lock()->StatusbarDateType, row.storedAfter);
    }
}

} // namespace
