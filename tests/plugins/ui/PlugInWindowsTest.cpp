// The plug-in settings sheet, the plug-in error dialog and the quarantine dialog, offscreen, over
// the test plug-ins.

#include "tests/plugins/PlugInTestSupport.h"
#include "ui/plugins/PlugInErrorDialog.h"
#include "ui/plugins/PlugInLoadingWindow.h"
#include "ui/plugins/PlugInSettingsSheet.h"
#include "ui/plugins/QuarantineDialog.h"

#include "metadata/CMetadataList.h"
#include "plugins/PlugInManager.h"

#include "core/ui/DialogTemplates.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

using namespace orquil::test;

namespace {

// Works each window as a user would: finds controls by id, clicks them, then compares what the
// widgets show with what the plug-in manager and the stored user values hold. The fixture starts a
// manager over a sandbox of test plug-ins and scans it before each test body. Sheets and dialogs
// built in one test share that manager, so a change made in one sheet is still there when the next
// one opens. The application object and the language bundle have to be in place first, because the
// windows take their controls from the bundle's templates.
QApplication& App()
{
    // QApplication keeps references to argc and argv, so both must live as long as the application
    // object; hence static storage.
    static int argc = 1;
    static char name[] = "test_plugins_ui";
    static char* argv[] = {name, nullptr};
    // Built on the first call and returned by later ones, since Qt allows a single application
    // object per process.
    static QApplication app(argc, argv);
    return app;
}

QWidget* Control(QWidget* dialog, int id)
{
    return orquil::ui::FindDialogControl(dialog, id);
}

void Click(QWidget* dialog, int id)
{
    // The cast gives null for a missing control and for one that is not a button. The assertion
    // leaves this helper but not the calling test, which carries on after the failure.
    auto* button = qobject_cast<QAbstractButton*>(Control(dialog, id));
    ASSERT_NE(button, nullptr) << id;
    // click() runs the connected handlers before it returns, so callers can check the outcome on
    // their next line. On a disabled button it does nothing.
    button->click();
}

std::vector<std::string> ListNames(QTreeWidget* list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names.push_back(list->topLevelItem(i)->text(0).toStdString());
    return names;
}

/// Saves a picture of a window for a person to look at, when ORQUIL_SCREENSHOTS names a folder.
void Screenshot(QWidget* window, const char* name)
{
    // Without the variable the window is not even shown, so no check may depend on a call to this
    // helper.
    if (const char* folder = std::getenv("ORQUIL_SCREENSHOTS")) {
        window->show();
        // Lets the pending layout and paint events run, so that the picture shows the finished
        // window.
        QApplication::processEvents();
        window->grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
    }
}

} // namespace

class PlugInWindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        App();
        // Loaded again for each test because MissingTemplatesLeaveEmptyWindows unloads the bundle
        // for the whole process. A failure here skips the test body.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        StartManager(m_manager, m_sandbox);
        m_manager.ScanPlugIns(PLUGIN_KIND_ALL);
    }
    void TearDown() override { m_manager.Shutdown(); }

    // Builds a sheet with the pages that the mask selects and activates the first. A mask such as
    // 0 yields no pages, so the activation has to be guarded.
    std::unique_ptr<CPlugInSettingsSheet> Sheet(int mask)
    {
        auto sheet = std::make_unique<CPlugInSettingsSheet>(m_manager, nullptr, nullptr, PlugInHelpCallback(), mask);
        if (sheet->GetPageCount() > 0)
            sheet->SetActivePage(0);
        return sheet;
    }
    // A page has no list until it has been activated, and Sheet() activates just the first page.
    // This activates the decoder page when needed; the sheet must have been made with the decoder
    // kind in its mask.
    QTreeWidget* DecoderList(CPlugInSettingsSheet& sheet)
    {
        PlugInFoldersPage* page = sheet.PageOfKind(PLUGIN_KIND_DECODER);
        if (!page->List())
            page->OnSetActive();
        return page->List();
    }
    // Looks a decoder up by its exact file name, case included; null when the scan found none of
    // that name.
    ID_PlugIn* Decoder(const char* fileName)
    {
        for (ID_PlugIn* decoder : m_manager.GetDecoderPlugIns()) {
            if (decoder->GetFileName() == orquil::text::Utf8ToUtf16(fileName))
                return decoder;
        }
        return nullptr;
    }

    // Declared before the manager, so it is destroyed after it and the plug-in files outlast their
    // user.
    PlugInSandbox m_sandbox{{"ID_Trivial.qxm", "ID_Second.qxm", "IDE_ZELStd.qxm", "ID_Raw.qxm", "AM_Fake.qxm",
                             "DC_Fake.qxm", "XX_FakeExtensions.qxm"}};
    PlugInManager m_manager;
};

TEST_F(PlugInWindowsTest, PagesFollowTheKindMask)
{
    struct Case {
        int mask;
        std::vector<int> kinds;
    };
    // The sheet has its own page order, which is not numeric: 4 stands before 1 both in the full
    // set and in the two-kind mask. The mask -1 has every bit set and gives all six pages, while
    // 64 matches no kind and gives none.
    const Case cases[] = {
        {-1, {4, 8, 1, 2, 16, 32}},
        {PLUGIN_KIND_ARCHIVE | PLUGIN_KIND_DECODER, {4, 1}},
        {PLUGIN_KIND_PANE, {32}},
        {0, {}},
        {64, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        auto sheet = Sheet(c.mask);
        // Must stop the test on a mismatch, since the loop below asks for pages by these indexes.
        ASSERT_EQ(sheet->GetPageCount(), static_cast<int>(c.kinds.size()));
        // Lookup by index and lookup by kind must lead to the same page object, which checks order
        // and kind together.
        for (std::size_t i = 0; i < c.kinds.size(); ++i)
            EXPECT_EQ(sheet->GetPage(static_cast<int>(i)), sheet->PageOfKind(c.kinds[i]));
        if (c.mask == -1)
            Screenshot(sheet.get(), "settings-sheet");
    }
    // With no page to show, the call returns -1, distinct from the 0 and 1 that Finish gives for
    // Cancel and OK.
    EXPECT_EQ(ShowSettingsSheet(m_manager, nullptr, nullptr, PlugInHelpCallback(), 0), -1);
}

TEST_F(PlugInWindowsTest, EqualPrioritiesListByFileNameWithoutCase)
{
    // Equal values take priority out of the ordering, so the file name alone decides.
    for (ID_PlugIn* decoder : m_manager.GetDecoderPlugIns())
        decoder->SetPriority(0x8000);
    auto sheet = Sheet(PLUGIN_KIND_DECODER);
    // Without case "IDE_" follows "ID_" ('e' comes after '_'); byte order would put it first.
    EXPECT_EQ(ListNames(DecoderList(*sheet)),
              (std::vector<std::string>{"ID_Raw.qxm", "ID_Second.qxm", "ID_Trivial.qxm", "IDE_ZELStd.qxm"}));
    // Disabled plug-ins are listed unchecked.
}

TEST_F(PlugInWindowsTest, UpAndDownMoveOnePlaceAmongEqualPriorities)
{
    for (ID_PlugIn* decoder : m_manager.GetDecoderPlugIns())
        decoder->SetPriority(0x8000);
    auto sheet = Sheet(PLUGIN_KIND_DECODER);
    QTreeWidget* list = DecoderList(*sheet);
    // The buttons are looked up below the page's own content, not below the whole sheet.
    QWidget* page = sheet->PageOfKind(PLUGIN_KIND_DECODER)->Content();

    // The first row has nowhere to go up and the last, index 3, nowhere to go down; each time the
    // other button must stay usable.
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_FALSE(Control(page, IDC_PLUGIN_UP)->isEnabled());
    EXPECT_TRUE(Control(page, IDC_PLUGIN_DOWN)->isEnabled());
    list->setCurrentItem(list->topLevelItem(3));
    EXPECT_TRUE(Control(page, IDC_PLUGIN_UP)->isEnabled());
    EXPECT_FALSE(Control(page, IDC_PLUGIN_DOWN)->isEnabled());

    // The last one moves up by one place, not to the top.
    Click(page, IDC_PLUGIN_UP);
    EXPECT_EQ(ListNames(list),
              (std::vector<std::string>{"ID_Raw.qxm", "ID_Second.qxm", "IDE_ZELStd.qxm", "ID_Trivial.qxm"}));
    // The selection travels with the moved row, so a second click would move the same plug-in
    // again.
    EXPECT_EQ(list->currentItem()->text(0).toStdString(), "IDE_ZELStd.qxm");
    list->setCurrentItem(list->topLevelItem(0));
    // Exchanges rows 0 and 1, ID_Raw and ID_Second, and leaves the two rows below as the previous
    // move put them.
    Click(page, IDC_PLUGIN_DOWN);
    EXPECT_EQ(ListNames(list),
              (std::vector<std::string>{"ID_Second.qxm", "ID_Raw.qxm", "IDE_ZELStd.qxm", "ID_Trivial.qxm"}));

    // Cancelled: the tables still follow the new order for the run.
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
    // Finish turns the dialog result into the sheet's answer: 0 after Cancel, 1 after OK.
    EXPECT_EQ(sheet->Finish(sheet->result()), 0);
    std::vector<std::string> order;
    for (ID_PlugIn* decoder : m_manager.GetDecoderPlugIns())
        order.push_back(orquil::text::Utf16ToUtf8(decoder->GetFileName()));
    EXPECT_EQ(order, ListNames(list));
}

TEST_F(PlugInWindowsTest, PriorityRenumberingKeepsOrderAndRange)
{
    // These three stand outside the manager; the renumbering works on just the objects in the list
    // it is given.
    ID_PlugIn a, b, c;
    struct Case {
        std::uint16_t in[3];
        std::uint16_t out[3];
    };
    // The result must rise strictly in list order and stay within 16 bits, changing values only
    // where needed. A value not above its predecessor becomes predecessor plus one: 7, 3, 3 gives
    // 7, then 8, then 9. At the top there is no room to go up, so the earlier ones give way
    // instead: three times 0xFFFF becomes 0xFFFD, 0xFFFE, 0xFFFF.
    const Case cases[] = {
        {{0x8000, 0x8000, 0x8000}, {0x8000, 0x8001, 0x8002}},
        {{5, 10, 20}, {5, 10, 20}},
        {{0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFD, 0xFFFE, 0xFFFF}},
        {{7, 3, 3}, {7, 8, 9}},
    };
    for (const Case& cs : cases) {
        // All three are set anew, because the previous case left its renumbered values in the same
        // objects.
        a.SetPriority(cs.in[0]);
        b.SetPriority(cs.in[1]);
        c.SetPriority(cs.in[2]);
        RenumberPlugInPriorities({&a, &b, &c});
        EXPECT_EQ(a.GetPriority(), cs.out[0]);
        EXPECT_EQ(b.GetPriority(), cs.out[1]);
        EXPECT_EQ(c.GetPriority(), cs.out[2]);
    }
}

TEST_F(PlugInWindowsTest, UncheckingThenCancelKeepsTheBitForTheRunAndStoresNothing)
{
    const std::u16string key = kInfoCacheKey + u"IDP";
    const std::u16string name = U16(m_sandbox.PlugInPath("ID_Second.qxm"));
    const std::string stored = ReadUserValue(key, name);
    // There must be a record from the scan, or the later comparisons would say nothing about
    // whether it was kept.
    ASSERT_FALSE(stored.empty());

    auto sheet = Sheet(PLUGIN_KIND_DECODER);
    QTreeWidget* list = DecoderList(*sheet);
    // value(0) gives null for an empty result, which the assertion below can catch; indexing an
    // empty list could not be caught that way.
    QTreeWidgetItem* item = list->findItems("ID_Second.qxm", Qt::MatchExactly, 0).value(0);
    ASSERT_NE(item, nullptr);
    list->setCurrentItem(item);
    // The change signal is handled inside this call, so the plug-in is already disabled on the
    // next line, before any button is pressed.
    item->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(Decoder("ID_Second.qxm")->IsEnabled());
    sheet->PressButton(orquil::ui::PSBTN_CANCEL);
    sheet->Finish(sheet->result());
    // Cancel does not roll the running state back; it just leaves the stored record untouched.
    EXPECT_FALSE(Decoder("ID_Second.qxm")->IsEnabled());
    EXPECT_EQ(ReadUserValue(key, name), stored);

    // OK stores it: the record now says disabled.
    auto again = Sheet(PLUGIN_KIND_DECODER);
    EXPECT_EQ(DecoderList(*again)->findItems("ID_Second.qxm", Qt::MatchExactly, 0).value(0)->checkState(0),
              Qt::Unchecked);
    // Nothing was changed in this second sheet. OK stores the state the manager already holds,
    // which the cancelled sheet left behind.
    again->PressButton(orquil::ui::PSBTN_OK);
    EXPECT_EQ(again->Finish(again->result()), 1);
    EXPECT_NE(ReadUserValue(key, name), stored);
}

TEST_F(PlugInWindowsTest, IgnoreFileExtensionIsStoredOnlyOnOk)
{
    const std::u16string key = u"Software\\ZEL Systems\\PlugIns\\V2";
    const std::string before = ReadUserValue(key, u"IgnoreFileExtension");
    // The cancelled round comes first, while the stored value is still the one read into before.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        auto sheet = Sheet(PLUGIN_KIND_DECODER);
        auto* box = qobject_cast<QCheckBox*>(
            Control(sheet->PageOfKind(PLUGIN_KIND_DECODER)->Content(), IDC_IGNORE_FILE_EXTENSION));
        ASSERT_NE(box, nullptr);
        box->setChecked(!box->isChecked());
        EXPECT_EQ(m_manager.GetIgnoreFileExtension(), box->isChecked() ? 1 : 0); // used at once
        sheet->PressButton(confirm ? orquil::ui::PSBTN_OK : orquil::ui::PSBTN_CANCEL);
        sheet->Finish(sheet->result());
        // After OK the value is a single byte of value zero, not the digit '0', so the box has to
        // end unchecked in the confirmed round.
        if (!confirm)
            EXPECT_EQ(ReadUserValue(key, u"IgnoreFileExtension"), before);
        else
            EXPECT_EQ(ReadUserValue(key, u"IgnoreFileExtension"), std::string(1, static_cast<char>(0)));
    }
}

TEST_F(PlugInWindowsTest, ErrorDialogOkDisablesAndUnloadsAndItsBoxStoresTheRecords)
{
    const std::u16string key = kInfoCacheKey + u"IDP";
    const std::u16string name = U16(m_sandbox.PlugInPath("ID_Trivial.qxm"));
    ID_PlugIn* decoder = Decoder("ID_Trivial.qxm");
    ASSERT_NE(decoder, nullptr);

    // A document holds metadata items the plug-in's own code made.
    const std::u16string image = U16(m_sandbox.WriteImage("held.tqx", "TQX1", 1));
    // The record just points at the text in image, which therefore has to stay alive while the
    // record is used.
    ImageOpenRecord record{};
    record.name = image.c_str();
    PlugInHandle handle = nullptr;
    ASSERT_EQ(decoder->OpenImage(record, &handle), 0);
    MD_MetadataList* list = CMetadataList::Create();
    ASSERT_EQ(decoder->GetMetadataList(handle, 0, list), 0);
    // The image is closed but the list is kept, so its items outlive the handle they were read
    // from.
    EXPECT_EQ(decoder->CloseImage(handle), 0);

    // Cancel leaves it alone.
    std::unique_ptr<QDialog> dialog = CreatePlugInErrorDialog(nullptr, *decoder);
    ASSERT_NE(dialog, nullptr);
    auto* text = qobject_cast<QLabel*>(Control(dialog.get(), IDC_PLUGIN_ERROR_TEXT));
    EXPECT_TRUE(text->text().contains("Orquil Vantor 7"));
    // The tooltip must carry the full path, the same one that names the plug-in's stored record.
    EXPECT_EQ(qobject_cast<QLabel*>(Control(dialog.get(), IDC_PLUGIN_ERROR_PATH))->toolTip().toStdU16String(), name);
    Screenshot(dialog.get(), "plugin-error");
    Click(dialog.get(), IDCANCEL);
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_TRUE(decoder->IsEnabled());
    EXPECT_TRUE(decoder->IsLoaded());

    // OK with the box: disabled, unloaded, and so recorded.
    const std::string stored = ReadUserValue(key, name);
    // The assignment destroys the first dialog, so control pointers taken from it, such as text,
    // must not be used from here on.
    dialog = CreatePlugInErrorDialog(nullptr, *decoder);
    qobject_cast<QCheckBox*>(Control(dialog.get(), IDC_PLUGIN_ERROR_REMEMBER))->setChecked(true);
    Click(dialog.get(), IDOK);
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_FALSE(decoder->IsEnabled());
    // The plug-in counts as unloaded although the metadata list still holds items whose code lives
    // in its library. The Release at the end calls into that code, so it must still be mapped
    // then.
    EXPECT_FALSE(decoder->IsLoaded());
    EXPECT_NE(ReadUserValue(key, name), stored);

    // The items' code is still there after the unload.
    list->Release();
}

TEST_F(PlugInWindowsTest, QuarantineDialogRemovesOnlyOnOk)
{
    PlugInQuarantine& quarantine = m_manager.Quarantine();
    quarantine.Open();
    const std::vector<std::u16string> files = {u"/photos/a/broken.jpg", u"/photos/b/bad.tif", u"/photos/c.png"};
    quarantine.StoreFiles(files, true);

    // Cancel goes first because it must leave all three files for the confirmed round, which
    // starts by counting them again.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        std::unique_ptr<QDialog> dialog = CreateQuarantineDialog(nullptr, quarantine, nullptr);
        ASSERT_NE(dialog, nullptr);
        auto* list = qobject_cast<QTreeWidget*>(Control(dialog.get(), IDC_QUARANTINE_LIST));
        ASSERT_EQ(list->topLevelItemCount(), 3);
        // Rows keep the stored order. Column 0 has the file name and column 1 the folder without a
        // closing slash, so /photos/b/bad.tif splits into "bad.tif" and "/photos/b".
        EXPECT_EQ(list->topLevelItem(1)->text(0).toStdString(), "bad.tif");
        EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "/photos/b");
        EXPECT_FALSE(Control(dialog.get(), IDC_QUARANTINE_REMOVE)->isEnabled());
        // Selects two rows that are not neighbours. Once row 0 is gone the other is no longer at
        // index 2, so a removal by remembered indexes would miss it.
        list->topLevelItem(0)->setSelected(true);
        list->topLevelItem(2)->setSelected(true);
        EXPECT_TRUE(Control(dialog.get(), IDC_QUARANTINE_REMOVE)->isEnabled());
        if (!confirm)
            Screenshot(dialog.get(), "quarantine");
        Click(dialog.get(), IDC_QUARANTINE_REMOVE);
        // The rows leave the list at once in both rounds; whether the quarantine itself changes is
        // decided by the closing button, as is the enabled box.
        EXPECT_EQ(ListNames(list), std::vector<std::string>{"bad.tif"});
        qobject_cast<QCheckBox*>(Control(dialog.get(), IDC_QUARANTINE_ENABLED))->setChecked(false);
        Click(dialog.get(), confirm ? IDOK : IDCANCEL);
        if (!confirm) {
            EXPECT_EQ(quarantine.ReadFiles(), files);
            EXPECT_TRUE(quarantine.IsEnabled());
        } else {
            EXPECT_EQ(quarantine.ReadFiles(), std::vector<std::u16string>{u"/photos/b/bad.tif"});
            EXPECT_FALSE(quarantine.IsEnabled());
        }
    }
}

TEST_F(PlugInWindowsTest, LoadingWindowShowsWhileRecordsAreMade)
{
    // Uses its own sandbox and manager, because the fixture's manager has already scanned its
    // plug-ins and made their records.
    PlugInSandbox sandbox{{"ID_Trivial.qxm"}};
    PlugInManager manager;
    StartManager(manager, sandbox);
    InstallPlugInLoadingWindow(manager, nullptr);
    bool seen = false;
    manager.SetFaultReporter(nullptr);
    // The window exists while the scan loads the library that has no record yet.
    manager.SetLoadingWindowHooks({[&](HWND, const PlugIn&) { seen = true; }, [] {}});
    manager.ScanPlugIns(PLUGIN_KIND_DECODER);
    manager.DestroyLoadingWindow();
    EXPECT_TRUE(seen);

    InstallPlugInLoadingWindow(manager, nullptr);
    // A second folder with a plug-in this manager has not met, so that the scan has a library to
    // load and the window a reason to appear.
    PlugInSandbox fresh{{"ID_Second.qxm"}};
    manager.AddPlugInFolderAndScan(PLUGIN_KIND_DECODER, U16(fresh.PlugInsFolder()));
    // The window is still up after the scan has returned; it goes away with DestroyLoadingWindow.
    ASSERT_NE(PlugInLoadingWindow(), nullptr);
    auto* text = qobject_cast<QLabel*>(Control(PlugInLoadingWindow(), IDC_PLUGIN_LOADING_TEXT));
    EXPECT_TRUE(text->text().startsWith("Orquil Vantor 7"));
    Screenshot(PlugInLoadingWindow(), "loading");
    manager.DestroyLoadingWindow();
    QApplication::processEvents();
    EXPECT_EQ(PlugInLoadingWindow(), nullptr);
    // TearDown shuts down the fixture's manager alone, so this one has to be ended here.
    manager.Shutdown();
}

// What the sheet's help requests open: the page topic, the contents, a control's topic.
TEST_F(PlugInWindowsTest, HelpRequestsNameTheirPages)
{
    QWidget up;
    up.setProperty(orquil::ui::kControlIdProperty, 6714u);
    QWidget unnamed;
    unnamed.setProperty(orquil::ui::kControlIdProperty, 6711u);
    QWidget noId;
    // Pairs of control id and topic, closed by a zero pair. For the id 6714 the search passes 6716
    // and 6710 and finds topic 712; 6711 has no pair, so its topic is empty.
    const std::uint32_t table[] = {6716, 701, 6710, 721, 6714, 712, 6715, 713, 0, 0};
    // The help command carries its data as an integer, so the table travels as an address and must
    // stay alive during the call.
    const auto tableData = reinterpret_cast<std::uintptr_t>(table);
    const struct {
        const char* what;
        QWidget* window;
        std::uint32_t command;
        std::uintptr_t data;
        std::u16string topic;
    } cases[] = {
        {"the sheet's Help button", nullptr, 1, 700, u"700"},
        {"the contents", nullptr, 11, 0, u"index"},
        {"a control in the table", &up, 12, tableData, u"712"},
        {"a control the table leaves out", &unnamed, 12, tableData, u""},
        {"a window without a control id", &noId, 12, tableData, u""},
        {"no table", &up, 12, 0, u""},
        {"another command", nullptr, 5, 700, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlugInSheetHelpTopic(c.window, c.command, c.data), c.topic);
    }
}

// One library of two kinds: each plug-in's row shows the icon its own information names, not the
// library's first one.
TEST_F(PlugInWindowsTest, EachPlugInShowsTheIconItsInformationNames)
{
    auto sheet = Sheet(PLUGIN_KIND_COMMAND | PLUGIN_KIND_PANE);
    const struct {
        int kind;
        QRgb colour;
    } cases[] = {{PLUGIN_KIND_COMMAND, qRgb(255, 0, 0)}, {PLUGIN_KIND_PANE, qRgb(0, 0, 255)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        PlugInFoldersPage* page = sheet->PageOfKind(c.kind);
        ASSERT_NE(page, nullptr);
        // The second page has not been active yet and so has no list until this call.
        if (!page->List())
            page->OnSetActive();
        ASSERT_NE(page->List(), nullptr);
        const QList<QTreeWidgetItem*> rows =
            page->List()->findItems(QStringLiteral("XX_FakeExtensions.qxm"), Qt::MatchExactly, 0);
        // The library supplies both kinds, yet it must appear once on each page.
        ASSERT_EQ(rows.size(), 1);
        const QIcon icon = rows[0]->icon(0);
        ASSERT_FALSE(icon.isNull());
        // Samples the middle of the 16 by 16 icon, away from its edges. Red and blue differ, so
        // using one icon for both rows would fail one of the cases.
        EXPECT_EQ(icon.pixmap(16, 16).toImage().pixel(8, 8), c.colour);
    }
    // Panes come last in the sheet's page order, so they have index 1 of these two pages.
    sheet->SetActivePage(1);
    Screenshot(sheet.get(), "settings-sheet-pane-icons");
}

TEST_F(PlugInWindowsTest, MissingTemplatesLeaveEmptyWindows)
{
    // Undoes the load from SetUp, so the windows below find no templates.
    orquil::lang::UnloadBundle();
    auto sheet = Sheet(-1);
    // The pages themselves do not depend on the templates; what is missing is their content, as
    // the null list shows.
    EXPECT_EQ(sheet->GetPageCount(), 6);
    EXPECT_EQ(sheet->PageOfKind(PLUGIN_KIND_DECODER)->List(), nullptr);
    sheet->PressButton(orquil::ui::PSBTN_OK);
    // Without a template both factories return null, so callers must check before they show the
    // dialog.
    EXPECT_EQ(CreatePlugInErrorDialog(nullptr, *Decoder("ID_Trivial.qxm")), nullptr);
    EXPECT_EQ(CreateQuarantineDialog(nullptr, m_manager.Quarantine(), nullptr), nullptr);
}

TEST_F(PlugInWindowsTest, HelpGoesToThePageTopicAndToControls)
{
    // Declared before the sheet, whose callback writes into it, so it is destroyed after the
    // sheet.
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> calls;
    CPlugInSettingsSheet sheet(
        m_manager, nullptr, nullptr,
        [&calls](QWidget*, std::uint32_t command, std::uintptr_t data) { calls.emplace_back(command, data); },
        PLUGIN_KIND_ENCODER);
    sheet.SetActivePage(0);
    sheet.PressButton(orquil::ui::PSBTN_HELP);
    ASSERT_EQ(calls.size(), 1u);
    // Command 1 with 700 is the pair that PlugInSheetHelpTopic turns into the topic "700".
    EXPECT_EQ(calls[0], (std::pair<std::uint32_t, std::uintptr_t>{1, 700}));

    PlugInFoldersPage* page = sheet.PageOfKind(PLUGIN_KIND_ENCODER);
    ASSERT_TRUE(page->ShowControlHelp(Control(page->Content(), IDC_PLUGIN_LIST)));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].first, 12u);
    // The data is the address of the page's own id table. It is read after ShowControlHelp has
    // returned, so the table must outlive that call.
    const auto* table = reinterpret_cast<const std::uint32_t*>(calls[1].second);
    std::vector<std::uint32_t> pairs;
    // Steps over two numbers at a time and stops at a zero id, so the closing pair is not copied.
    for (std::size_t i = 0; table[i] != 0; i += 2)
        pairs.insert(pairs.end(), {table[i], table[i + 1]});
    EXPECT_EQ(pairs, (std::vector<std::uint32_t>{6716, 701, 6710, 721, 6714, 712, 6715, 713}));
    // The list has a topic and gives true; the settings button must give false.
    EXPECT_FALSE(page->ShowControlHelp(Control(page->Content(), IDC_PLUGIN_SETTINGS)));
}
