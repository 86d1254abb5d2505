// The Manage frame's metadata editing commands over pictures on disk, their stand-in dialogs
// filled in as a user would: copying and pasting metadata, captions, keywords, metadata presets,
// turning a picture upright by its orientation and storing a quarter turn in develop settings.
#include "FrameCommandFixture.h"

#include "browser/CFileListController.h"
#include "manage/MetadataEditDialogs.h"
#include "manage/MetadataEditSteps.h"
#include "ui/edits/CFlatComboBox.h"
#include "ui/workspaces/CCopyMetadataDialog.h"
#include "core/ui/DialogTemplates.h"
#include "properties/CPropertyBar2.h"
#include "properties/CPropsMainDlg.h"
#include "properties/presets/CMetadataPresetsDlg.h"
#include "filemodel/AssetRecord.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "core/MessageBoxes.h"
#include "core/ThreadLib.h"
#include "core/Volumes.h"
#include "filemodel/CKeywordManager.h"
#include "tests/filemodel/FakeFolderServices.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CActionCmdUI.h"
#include "ui/bars/COrquilMenuBar.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;

constexpr UINT kCopyMetadata = 22781;
constexpr UINT kPasteMetadata = 22782;
constexpr UINT kMetadataPresets = 22808;
constexpr UINT kDescribe = 2412;
constexpr UINT kSetKeywords = 2436;
constexpr UINT kAutoRotate = 11014;
constexpr UINT kRotateClockwise = 2155;
// Preset commands are numbered upwards from here in the order of the stored list, so the second
// preset is this id plus one.
constexpr UINT kFirstPreset = 36100;

// Bytes are read unchanged so that before and after can be compared exactly. An unreadable file
// gives an empty string, and two unreadable files would therefore compare equal.
std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The options print the bare value and leave it numeric, so a turned orientation reads as 6 and
// not as words. The tool's closing line feed stays in the result, which is why the expected values
// end in one.
std::string ExifTag(const fs::path& path, const std::string& tag)
{
    return orquil::test::RunProgram({"/usr/bin/exiftool", "-s3", "-n", "-" + tag, path.string()});
}

// Fatal checks are not allowed in a function that returns a value, so a missing control is
// recorded as a failure and null is returned.
template <typename T> T* DialogChild(QDialog& dialog, const char* name)
{
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

/// The copy dialog's boxes as the command shows them: those of the bundle's template, by their ids.
orquil::browser::CopyMetadataChoice CopyBoxes(const QDialog& dialog)
{
    orquil::browser::CopyMetadataChoice shown;
    // A missing box is recorded as a failure, and its fields in the result then keep their
    // defaults.
    const auto box = [&](int id) {
        auto* check = qobject_cast<QCheckBox*>(orquil::ui::FindDialogControl(&dialog, id));
        EXPECT_NE(check, nullptr) << id;
        return check;
    };
    if (QCheckBox* iptc = box(CCopyMetadataDialog::kIptcBoxId)) {
        shown.iptc = iptc->isChecked();
        shown.iptcEnabled = iptc->isEnabled();
    }
    if (QCheckBox* catalogue = box(CCopyMetadataDialog::kCatalogBoxId))
        shown.catalogue = catalogue->isChecked();
    if (QCheckBox* exif = box(CCopyMetadataDialog::kExifBoxId)) {
        shown.exif = exif->isChecked();
        shown.exifEnabled = exif->isEnabled();
    }
    return shown;
}

/// Presses the OK button of a template dialog (control id IDOK).
int PressOk(QDialog& dialog)
{
    // A click runs the dialog's own OK handling before it returns, so the result read afterwards
    // is what that handling decided. With no button the result is left as it was.
    auto* ok = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(&dialog, IDOK));
    EXPECT_NE(ok, nullptr);
    if (ok)
        ok->click();
    return dialog.result();
}

/// A catalogue on disk on a fixed volume, which the frame then works on.
class RealCatalogue {
public:
    // The order matters: callbacks, volume and request pool are in place before the manager is
    // made, and its protocols, creator and prompt are set before the roots are initialised, which
    // is when they may first be needed.
    explicit RealCatalogue(const fs::path& root)
    {
        DataManagerAppCallbacks table{};
        table.PrepareCatalogNotifications = [] { return 1; };
        SetDataManagerAppCallbacks(&table);
        VolumeInfo volume;
        volume.root = root.u16string();
        volume.serial = 0x5EED0045;
        volume.hasSerial = true;
        volume.fsType = "ext4";
        // The provider in use is kept before it is replaced, so that the destructor can put it
        // back for the tests that follow.
        m_previous = GetVolumeProvider();
        SetVolumeProvider(std::make_shared<orquil::test::FixedVolumes>(std::vector<VolumeInfo>{volume}));
        m_pool.Start(0, false);
        manager = std::make_unique<CDataManager>((root / "RealCatalog").u16string(), u"ORQVTAG", 0);
        manager->SetCatalogProtocols(&m_protocols);
        // The creator holds a pointer to this object, so the object must stay where it was built.
        // The fixture therefore constructs it in place in an optional.
        manager->SetCatalogCreator([this](const std::u16string& path) {
            CLocalDatabase handle(path, &m_protocols);
            return CDatabaseRequestManager::Global().CreateCatalog(&handle);
        });
        // Answers at once in code, so initialising cannot stop to wait for a user.
        manager->SetCatalogPrompt([](int, const std::u16string&, bool) { return 2; });
        manager->InitRootsAndOnline();
    }
    ~RealCatalogue()
    {
        // The manager goes first, while the protocols and the pool it works through still exist.
        // Only then is the pool stopped and the global state reset. The callback table ends up
        // null, not as it was before.
        manager.reset();
        m_pool.Stop();
        SetVolumeProvider(m_previous);
        SetDataManagerAppCallbacks(nullptr);
    }
    // Declared ahead of the pool and the protocols, so by member order alone it would be destroyed
    // after them; the destructor's explicit reset is what keeps the order right.
    std::unique_ptr<CDataManager> manager;

private:
    std::shared_ptr<VolumeProvider> m_previous;
    ConnectionManager m_pool;
    // Takes the address of the pool, so it has to be declared after it.
    CLocalProtocols m_protocols{&m_pool};
};

/// The pop-up of the menu bar that holds the command.
QMenu* PopupHolding(QWidget* menu, UINT command)
{
    // Goes depth first. An action that opens a submenu is searched through and its own id is not
    // compared, so the result is the innermost menu that holds the command.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QMenu* found = PopupHolding(sub, command))
                return found;
        } else if (orquil::widgets::GetActionCommandId(action) == command) {
            // The cast gives null when the action sits directly on the bar, since a bar is not a
            // pop-up.
            return qobject_cast<QMenu*>(menu);
        }
    }
    return nullptr;
}

// Works on real JPEG files with the decoders loaded, so commands that depend on the image type are
// enabled here. Dialogs do not wait for a user: the runner counts each one and passes it to the
// test's script, which fills it in and returns its result.
class BrowserMetadataEditCommandsTest : public orquil::test::FrameCommandFixture {
protected:
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        // Skipping returns from SetUp and the test body is not run, but TearDown still is, so it
        // has to cope with a setup that stopped here.
        if (!LoadDecoders())
            GTEST_SKIP() << "the standard decoder plug-in is not built";
        RegisterXmpNamespaces();
        // The sides are whole multiples of 16 pixels, so the files can be turned by whole blocks.
        // Tests that need ragged sides write their own.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(orquil::test::WriteTestJpeg(Photos() / (std::string(1, char('a' + i)) + ".jpg"), 48, 32, i));
        OpenListFrame();
        Show({"a.jpg", "b.jpg", "c.jpg"});
        // Without a script the dialog counts as cancelled, so a test gets the Cancel path by
        // leaving the script unset.
        CBrowser::SetMetadataDialogRunner([this](QDialog& dialog) {
            ++m_dialogs;
            if (!m_script)
                return int(QDialog::Rejected);
            return m_script(dialog);
        });
    }
    void TearDown() override
    {
        // The runner captures this fixture and is static, so it is removed before the base class
        // takes the frame down and the fixture goes away.
        CBrowser::SetMetadataDialogRunner({});
        FrameCommandFixture::TearDown();
    }

    // Whether a caption was found is ignored; a picture without one reads as an empty string.
    std::u16string Caption(const std::string& name)
    {
        std::u16string caption;
        Entry(name)->GetAsset()->GetCaption(caption, kReadRecordOnly);
        return caption;
    }

    int m_dialogs = 0;
    // Scripts capture locals of the test by reference, so one is only good while that test's body
    // runs, and each step sets its own.
    std::function<int(QDialog&)> m_script;
    // Outlives the frame, whose lists may still hold its entries until the frame closes.
    std::optional<RealCatalogue> m_catalogue;
};

TEST_F(BrowserMetadataEditCommandsTest, CatalogueInformationCopiedFromOnePictureLandsOnTheOthers)
{
    Select({"b.jpg"});
    EXPECT_FALSE(Enabled(kPasteMetadata)) << "nothing copied yet";
    Select({"a.jpg", "b.jpg"});
    EXPECT_FALSE(Enabled(kCopyMetadata)) << "copying takes exactly one picture";

    CAsset& source = *Entry("a.jpg")->GetAsset();
    // The values go into the record alone, so the comparison of file bytes at the end measures
    // only what pasting does.
    ASSERT_TRUE(source.SetCaption(u"Harbour at dusk", kUpdateRecordOnly, false));
    ASSERT_TRUE(source.SetRating(3, kUpdateRecordOnly, false));
    const std::string untouched = FileBytes(Photos() / "b.jpg");
    Select({"a.jpg"});
    ASSERT_TRUE(Enabled(kCopyMetadata));

    // Cancel copies nothing.
    Run(kCopyMetadata);
    // The count shows that the dialog did come up and was turned down, and that the command did
    // not simply do nothing.
    EXPECT_EQ(m_dialogs, 1);
    Select({"b.jpg"});
    EXPECT_FALSE(Enabled(kPasteMetadata));

    // An optional, so that a dialog that was never shown can be told from one with all its boxes
    // clear.
    std::optional<orquil::browser::CopyMetadataChoice> shown;
    m_script = [&](QDialog& dialog) {
        shown = CopyBoxes(dialog);
        return PressOk(dialog);
    };
    Select({"a.jpg"});
    Run(kCopyMetadata);
    ASSERT_TRUE(shown.has_value());
    EXPECT_FALSE(shown->iptc) << "a picture without IPTC offers none";
    EXPECT_FALSE(shown->iptcEnabled);
    EXPECT_TRUE(shown->catalogue);

    Select({"b.jpg", "c.jpg"});
    ASSERT_TRUE(Enabled(kPasteMetadata));
    Run(kPasteMetadata);
    for (const char* name : {"b.jpg", "c.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Caption(name), u"Harbour at dusk");
        EXPECT_EQ(Entry(name)->GetAsset()->GetRating(kReadRecordOnly), 3);
    }
    EXPECT_EQ(FileBytes(Photos() / "b.jpg"), untouched) << "catalogue information alone leaves the file";
    EXPECT_TRUE(Messages().empty());
}

TEST_F(BrowserMetadataEditCommandsTest, CopiedIptcReachesTheFilesOfTheSelectionThroughTheProgressDialog)
{
    if (!fs::exists("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is the oracle";
    // The city is written after the fixture listed the pictures, so they are listed again below
    // before the copy looks for IPTC.
    orquil::test::RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-IPTC:City=Tromso",
                              (Photos() / "a.jpg").string()});
    // A static local, so the thread library is initialised once in the process however often the
    // test is repeated.
    static const DWORD mainThread = ThreadLib::Initialize(); // the progress dialog's worker needs it
    (void)mainThread;
    // The pictures in a real catalogue, whose metadata handler knows the IPTC fields.
    RealCatalogue& catalogue = m_catalogue.emplace(m_dir.path());
    auto* shell = static_cast<orquil::test::FakeShellDataManager*>(m_browser->GetFrameDataManager());
    CDataManager* before = shell->dataSide;
    shell->dataSide = catalogue.manager.get();
    // Restores the manager behind the shell on every way out, including a fatal check that returns
    // early. It runs at the end of the body, while the catalogue, a member of the fixture, still
    // exists.
    struct Back {
        orquil::test::FakeShellDataManager* shell;
        CDataManager* manager;
        ~Back() { shell->dataSide = manager; }
    } back{shell, before};
    // The entries must come from the catalogue's own manager. Those listed by the fixture belong
    // to the earlier one, and commands run on them would not reach this catalogue.
    ASSERT_FALSE(
        orquil::test::ShowFolderItems(*m_browser, *catalogue.manager, Photos(), {"a.jpg", "b.jpg", "c.jpg"}).IsNull());
    std::optional<orquil::browser::CopyMetadataChoice> shown;
    m_script = [&](QDialog& dialog) {
        shown = CopyBoxes(dialog);
        return PressOk(dialog);
    };
    Select({"a.jpg"});
    Run(kCopyMetadata);
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->iptc) << "the picture holds IPTC now";
    Select({"b.jpg", "c.jpg"});
    ASSERT_TRUE(Enabled(kPasteMetadata));
    Run(kPasteMetadata);
    for (const char* name : {"b.jpg", "c.jpg"})
        EXPECT_EQ(ExifTag(Photos() / name, "City"), "Tromso\n") << name;
    EXPECT_TRUE(Messages().empty()) << "nothing to report";
}

TEST_F(BrowserMetadataEditCommandsTest, CopyDialogStaysClosedToEmptyChoices)
{
    // The start choice for a picture that has nothing but catalogue information to offer, so that
    // the catalogue box is the only one the user can tick.
    const orquil::browser::CopyMetadataChoice start =
        orquil::browser::CopyMetadataStartChoice(false, false, false, "JPG");
    CCopyMetadataDialog copy(nullptr);
    copy.m_copyIptc = start.iptc ? 1 : 0;
    copy.m_copyExif = start.exif ? 1 : 0;
    // The dialog is only built, not run, so its controls can be clicked and read directly without
    // an event loop.
    std::unique_ptr<QDialog> made = copy.MakeDialog();
    ASSERT_TRUE(made);
    QDialog& dialog = *made;
    auto* ok = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(&dialog, IDOK));
    auto* catalogue =
        qobject_cast<QCheckBox*>(orquil::ui::FindDialogControl(&dialog, CCopyMetadataDialog::kCatalogBoxId));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(catalogue);
    EXPECT_FALSE(CopyBoxes(dialog).iptcEnabled);
    EXPECT_FALSE(CopyBoxes(dialog).exifEnabled);
    EXPECT_TRUE(ok->isEnabled());
    // ORQUIL_COPY_METADATA_SCREENSHOT names a PNG file to keep the dialog in, for review.
    if (const QByteArray path = qgetenv("ORQUIL_COPY_METADATA_SCREENSHOT"); !path.isEmpty()) {
        dialog.adjustSize();
        dialog.grab().save(QString::fromLocal8Bit(path));
    }
    // The catalogue box starts ticked and the other two are disabled, so one click leaves nothing
    // chosen and a second restores the choice.
    catalogue->click();
    EXPECT_FALSE(ok->isEnabled()) << "OK needs a ticked box";
    catalogue->click();
    EXPECT_TRUE(ok->isEnabled());
}

TEST_F(BrowserMetadataEditCommandsTest, DescribeWithApplyToAllCaptionsThreePicturesWithOneDialog)
{
    std::vector<std::pair<QString, bool>> seen;
    m_script = [&](QDialog& dialog) {
        auto* caption = DialogChild<QPlainTextEdit>(dialog, "Caption");
        auto* all = DialogChild<QCheckBox>(dialog, "ApplyToAll");
        // isHidden tells whether the box itself was hidden, whereas isVisible would also need the
        // whole dialog to be on screen.
        seen.emplace_back(caption->toPlainText(), !all->isHidden());
        caption->setPlainText(QStringLiteral("Family at the beach"));
        // With this ticked the text goes to all three pictures and no further dialog comes, which
        // is why the count stays at one.
        all->setChecked(true);
        DialogChild<QPushButton>(dialog, "Ok")->click();
        return dialog.result();
    };
    ASSERT_TRUE(Entry("a.jpg")->GetAsset()->SetCaption(u"old caption", kUpdateRecordOnly, false));
    Select({"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(Enabled(kDescribe));
    Run(kDescribe);
    EXPECT_EQ(m_dialogs, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, QStringLiteral("old caption")) << "the dialog starts from the first caption";
    EXPECT_TRUE(seen[0].second) << "the box shows for the first of several";
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_EQ(Caption(name), u"Family at the beach") << name;

    // Cancel on the second picture keeps the first one's new caption and the rest as they were.
    m_dialogs = 0;
    // Counts the dialogs: the first gets OK, the second Cancel. The box for all pictures is not
    // ticked this time, so the second picture does ask. The third must not ask after the cancel,
    // which leaves the count at two.
    int answer = 0;
    m_script = [&](QDialog& dialog) {
        DialogChild<QPlainTextEdit>(dialog, "Caption")->setPlainText(QStringLiteral("Only the first"));
        DialogChild<QPushButton>(dialog, answer++ == 0 ? "Ok" : "Cancel")->click();
        return dialog.result();
    };
    Run(kDescribe);
    EXPECT_EQ(m_dialogs, 2);
    EXPECT_EQ(Caption("a.jpg"), u"Only the first");
    EXPECT_EQ(Caption("b.jpg"), u"Family at the beach");
}

TEST_F(BrowserMetadataEditCommandsTest, MetadataPresetsOpensThePresetsDialog)
{
    // Stays empty if the dialog never opens, and the comparison with 1 then fails as it does for a
    // wrong count.
    std::optional<int> presets;
    CMetadataPresetsMainDlg::SetPromptRunner({});
    // Queued before the command, because the command blocks in the dialog; the timer fires in the
    // dialog's loop, reads the count and closes it so that the run can return.
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<CMetadataPresetsMainDlg*>(window)) {
                presets = dialog->PresetList()->count();
                dialog->reject();
            }
    });
    ASSERT_TRUE(Enabled(kMetadataPresets));
    Run(kMetadataPresets);
    EXPECT_EQ(presets, 1) << "the no-preset entry alone";
}

TEST_F(BrowserMetadataEditCommandsTest, TheStoredPresetsAreListedAndChosenThroughTheMainTab)
{
    // One name holds an ampersand, which a menu treats as a shortcut mark unless it is doubled.
    for (const char16_t* name : {u"Studio", u"Ann & Bo"})
        ASSERT_TRUE(CMetadataPreset::Reset(CMetadataPreset::Now()).Save(name));

    // The Edit menu lists the presets the presets dialog keeps, in the store's order.
    QMenu* popup = PopupHolding(m_browser->GetMenuAndModeBar(), kMetadataPresets);
    ASSERT_NE(popup, nullptr);
    // The menu is not really opened, so the signal that has it bring its entries up to date is
    // sent by hand.
    Q_EMIT popup->aboutToShow();
    std::vector<QString> listed;
    for (QAction* action : popup->actions()) {
        const UINT id = orquil::widgets::GetActionCommandId(action);
        // Looks at a range of 50 ids and skips hidden actions, so a placeholder that is not shown
        // does not count as a listed preset.
        if (id >= kFirstPreset && id < kFirstPreset + 50 && action->isVisible())
            listed.push_back(action->text());
    }
    std::vector<QString> expected;
    // The expected text doubles the ampersand, so "Ann & Bo" is looked for as "Ann && Bo". The
    // preset box further down shows the plain name.
    for (const std::u16string& name : ListMetadataPresets())
        expected.push_back(QString::fromStdU16String(name).replace(QStringLiteral("&"), QStringLiteral("&&")));
    EXPECT_EQ(listed, expected);
    // Exactly the two saved here, so the test relies on a store with no other presets.
    ASSERT_EQ(listed.size(), 2u);

    // Choosing one shows the main tab with the preset chosen in its preset box.
    Select({"b.jpg", "c.jpg"});
    ASSERT_TRUE(Enabled(kFirstPreset));
    Run(kFirstPreset);
    CPropertyBar2* bar = m_browser->GetPropertyBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetCurrentTab(), CPropertyBar2::kTabMain);
    ASSERT_NE(bar->GetMainTab(), nullptr);
    EXPECT_EQ(bar->GetMainTab()->GetPresetCombo()->currentText().toStdU16String(), ListMetadataPresets().front());
    // Two presets take the first id and the one after it, so this is the first id with nothing
    // behind it.
    Run(kFirstPreset + 2); // beyond the presets: nothing
    for (const char16_t* name : {u"Studio", u"Ann & Bo"})
        DeleteMetadataPreset(name);
}

TEST_F(BrowserMetadataEditCommandsTest, SetKeywordsChangesOnlyTheKeywordsTheUserEdited)
{
    Select({"a.jpg"});
    // Without a catalogue there is nowhere to keep keywords: the command says so.
    m_prompts.QueueAnswer(IDOK);
    Run(kSetKeywords);
    EXPECT_EQ(m_dialogs, 0);
    ASSERT_EQ(Messages().size(), 1u);

    RealCatalogue& catalogue = m_catalogue.emplace(m_dir.path());
    // Owned by the catalogue's manager, so it is valid as long as the fixture keeps the catalogue.
    CKeywordManager* keywords = catalogue.manager->GetKeywordManager();
    ASSERT_NE(keywords, nullptr);
    auto* shell = static_cast<orquil::test::FakeShellDataManager*>(m_browser->GetFrameDataManager());
    CDataManager* before = shell->dataSide;
    shell->dataSide = catalogue.manager.get();
    struct Back {
        orquil::test::FakeShellDataManager* shell;
        CDataManager* manager;
        ~Back() { shell->dataSide = manager; }
    } back{shell, before};
    ASSERT_FALSE(orquil::test::ShowFolderItems(*m_browser, *catalogue.manager, Photos(), {"a.jpg", "b.jpg"}).IsNull());
    // Collects the keywords' own names, not their paths: a picture given "Places|Sea" yields
    // "Sea", and "Places" would appear only if it were assigned itself.
    const auto pathsOf = [&](const char* name) {
        std::vector<MetadataIDEntry> status;
        keywords->GetKeywordStatusList({Entry(name)}, status);
        std::set<std::u16string> names;
        for (const MetadataIDEntry& row : status) {
            KeywordRecord record;
            keywords->GetKeywordInfo(row.id, record);
            names.insert(record.NAME);
        }
        return names;
    };

    struct Step {
        const char* typed;
        std::set<std::u16string> a, b;
    };
    // a.jpg alone carries "Family" first; the editor shows only what both carry.
    std::int64_t family = 0;
    // Given to a.jpg alone, so it is a keyword the two pictures do not share. The editor must not
    // show it, and no edit may remove it.
    ASSERT_TRUE(keywords->FindOrAddKeywordPath(u"Family", family, nullptr));
    ASSERT_TRUE(keywords->AssignKeywordsToEntries({family}, {Entry("a.jpg")}, nullptr, false));
    // The first step starts from an empty line and adds Beach and Sea to both pictures. The second
    // starts from "Beach; Places|Sea" and is typed without Beach, which takes Beach from both. Sea
    // stays although it is typed in lower case, and Family stays on a.jpg throughout.
    const Step steps[] = {
        {"Beach; Places|Sea", {u"Family", u"Beach", u"Sea"}, {u"Beach", u"Sea"}},
        {"places|sea", {u"Family", u"Sea"}, {u"Sea"}},
    };
    std::vector<QString> shown;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        m_script = [&](QDialog& dialog) {
            auto* line = DialogChild<QLineEdit>(dialog, "Keywords");
            shown.push_back(line->text());
            line->setText(QString::fromUtf8(step.typed));
            DialogChild<QPushButton>(dialog, "Ok")->click();
            return dialog.result();
        };
        Select({"a.jpg", "b.jpg"});
        ASSERT_TRUE(Enabled(kSetKeywords));
        Run(kSetKeywords);
        EXPECT_EQ(pathsOf("a.jpg"), step.a);
        EXPECT_EQ(pathsOf("b.jpg"), step.b);
    }
    // The line each dialog opened with: empty while only a.jpg had a keyword, then the two
    // keywords both pictures carry.
    EXPECT_EQ(shown, (std::vector<QString>{QString(), QStringLiteral("Beach; Places|Sea")}));
}

TEST_F(BrowserMetadataEditCommandsTest, AutoRotateIsOfferedOnlyForATurnedOrientation)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    struct Case {
        int orientation;
        bool offered;
    };
    // Value 1 is upright and 5 is mirrored as well as turned, so neither is offered; 6, 8 and 3
    // are plain turns. The last case leaves a.jpg at orientation 3 and selected, and the run after
    // the loop starts from that.
    const Case cases[] = {{1, false}, {5, false}, {6, true}, {8, true}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        int status = -1;
        orquil::test::RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-n",
                                  "-EXIF:Orientation=" + std::to_string(c.orientation), (Photos() / "a.jpg").string()},
                                 &status);
        ASSERT_EQ(status, 0);
        // Listed again after each change, so that the command's state rests on the orientation
        // just written and not on one read before.
        Show({"a.jpg", "b.jpg", "c.jpg"});
        Select({"a.jpg"});
        EXPECT_EQ(Enabled(kAutoRotate), c.offered);
    }
    // A JPEG is turned losslessly and upright.
    const std::string before = FileBytes(Photos() / "a.jpg");
    Run(kAutoRotate);
    EXPECT_TRUE(Messages().empty());
    EXPECT_NE(FileBytes(Photos() / "a.jpg"), before);
    EXPECT_EQ(ExifTag(Photos() / "a.jpg", "Orientation"), "1\n");

    // One whose edge blocks a turn cannot move whole is turned too, encoded again.
    ASSERT_TRUE(orquil::test::WriteTestJpeg(Photos() / "ragged.jpg", 50, 30, 7));
    int status = -1;
    orquil::test::RunProgram(
        {"/usr/bin/exiftool", "-q", "-overwrite_original", "-n", "-EXIF:Orientation=6", (Photos() / "ragged.jpg").string()},
        &status);
    ASSERT_EQ(status, 0);
    const std::string ragged = FileBytes(Photos() / "ragged.jpg");
    Show({"ragged.jpg", "a.jpg"});
    Select({"ragged.jpg"});
    // An answer is ready should a prompt come up, and the empty message list then shows that none
    // did.
    m_prompts.QueueAnswer(IDOK);
    Run(kAutoRotate);
    EXPECT_TRUE(Messages().empty());
    EXPECT_NE(FileBytes(Photos() / "ragged.jpg"), ragged);
    EXPECT_EQ(ExifTag(Photos() / "ragged.jpg", "Orientation"), "1\n");
    // Orientation 6 is a quarter turn, so the old height of 30 becomes the width.
    EXPECT_EQ(ExifTag(Photos() / "ragged.jpg", "ImageWidth"), "30\n");
}

TEST_F(BrowserMetadataEditCommandsTest, AutoRotateTurnsATiffUprightAndResetsItsOrientation)
{
    const fs::path fixture = orquil::test::FixturesDir() / "outside-decoders" / "g4_orientation_6.tif";
    if (!fs::exists(fixture) || !orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs the orientation fixture and exiftool";
    fs::copy_file(fixture, Photos() / "turned.tif");
    // Read before the turn, so the test needs no fixed numbers: a quarter turn must exchange the
    // two values.
    const std::string width = ExifTag(Photos() / "turned.tif", "ImageWidth");
    const std::string height = ExifTag(Photos() / "turned.tif", "ImageHeight");
    Show({"turned.tif", "a.jpg"});
    Select({"turned.tif"});
    ASSERT_TRUE(Enabled(kAutoRotate));
    Run(kAutoRotate);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(ExifTag(Photos() / "turned.tif", "Orientation"), "1\n");
    EXPECT_EQ(ExifTag(Photos() / "turned.tif", "ImageWidth"), height);
    EXPECT_EQ(ExifTag(Photos() / "turned.tif", "ImageHeight"), width);
}

TEST_F(BrowserMetadataEditCommandsTest, AQuarterTurnOfATiffWithoutDevelopSettingsIsStoredBesideItsKeptOriginal)
{
    // The develop settings of a picture an encoder writes live beside its kept original; a TIFF
    // never developed has none, so the turn keeps the original first instead of failing.
    if (!orquil::test::HaveProgram("/usr/bin/convert"))
        GTEST_SKIP() << "needs convert";
    int status = -1;
    orquil::test::RunProgram({"/usr/bin/convert", "-size", "40x20", "xc:blue", (Photos() / "plain.tif").string()},
                             &status);
    ASSERT_EQ(status, 0);
    const std::string before = FileBytes(Photos() / "plain.tif");
    Show({"plain.tif", "a.jpg"});
    Select({"plain.tif"});
    ASSERT_TRUE(Enabled(kRotateClockwise));
    m_prompts.QueueAnswer(IDOK);
    Run(kRotateClockwise);
    const auto shown = Messages();
    EXPECT_TRUE(shown.empty()) << shown.front();
    // The folder's name comes from the language bundle, as the text of string 17116, so the path
    // is built from it and not written out.
    const fs::path originals = Photos() / orquil::text::Utf16ToUtf8(orquil::lang::LoadString(17116));
    EXPECT_EQ(FileBytes(originals / "plain.tif"), before) << "the original is kept as it was";
    EXPECT_EQ(FileBytes(Photos() / "plain.tif"), before) << "the picture itself keeps its pixels";
    EXPECT_TRUE(Entry("plain.tif")->GetAsset()->IsDeveloped(0));

    // A second turn finds the kept original and leaves it as it is.
    Run(kRotateClockwise);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(FileBytes(originals / "plain.tif"), before);
}

TEST_F(BrowserMetadataEditCommandsTest, AQuarterTurnThatCannotBeStoredKeepsNoCopyOfTheOriginal)
{
    if (!orquil::test::HaveProgram("/usr/bin/convert"))
        GTEST_SKIP() << "needs convert";
    int status = -1;
    orquil::test::RunProgram({"/usr/bin/convert", "-size", "40x20", "xc:green", (Photos() / "plain.tif").string()},
                             &status);
    ASSERT_EQ(status, 0);
    const std::string before = FileBytes(Photos() / "plain.tif");
    // A folder where the settings' sidecar would go: the store fails.
    const fs::path originals = Photos() / orquil::text::Utf16ToUtf8(orquil::lang::LoadString(17116));
    // This creates the originals folder as well, so only the sidecar can fail: a file cannot be
    // written under a name that a directory holds.
    fs::create_directories(originals / "plain.tif.xmp");
    Show({"plain.tif", "a.jpg"});
    Select({"plain.tif"});
    m_prompts.QueueAnswer(IDOK);
    Run(kRotateClockwise);
    const auto shown = Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("could not be made"), std::string::npos) << shown[0];
    EXPECT_FALSE(fs::exists(originals / "plain.tif")) << "a copy would say the picture was edited";
    EXPECT_EQ(FileBytes(Photos() / "plain.tif"), before);
    // A turn that was not stored must not leave the picture marked as developed in memory either.
    EXPECT_FALSE(Entry("plain.tif")->GetAsset()->IsDeveloped(0));
}

TEST_F(BrowserMetadataEditCommandsTest, RestoreOriginalBringsTheKeptPictureBackOnlyWhenTheUserAgrees)
{
    constexpr UINT kRestoreOriginal = 21485;
    const fs::path originals = Photos() / orquil::text::Utf16ToUtf8(orquil::lang::LoadString(17116));
    fs::create_directories(originals);
    ASSERT_TRUE(orquil::test::WriteTestJpeg(originals / "a.jpg", 48, 32, 99));
    const std::string kept = FileBytes(originals / "a.jpg");
    const std::string edited = FileBytes(Photos() / "a.jpg");
    // Checked first, because with equal files the comparisons below could not tell a restored
    // picture from an untouched one.
    ASSERT_NE(kept, edited);
    Select({"b.jpg"});
    EXPECT_FALSE(Enabled(kRestoreOriginal)) << "b.jpg keeps no original";
    // One picture with a kept original is enough to offer the command for the whole selection.
    Select({"a.jpg", "b.jpg"});
    ASSERT_TRUE(Enabled(kRestoreOriginal));

    // The callback is a plain function pointer, so its lambda cannot capture and reads a static
    // instead. It is set again on the next line because the initialiser runs only once, even when
    // the test is repeated.
    static bool agree = false;
    agree = false;
    const DataManagerAppCallbacks before = GetDataManagerAppCallbacks();
    // Puts the earlier callbacks back on every way out. It refers to the saved table, so it is
    // declared after that table and destroyed before it.
    struct Restore {
        const DataManagerAppCallbacks& table;
        ~Restore() { SetDataManagerAppCallbacks(&table); }
    } restore{before};
    // Starts from a copy of the table in use, so that only the confirmation is replaced and the
    // other callbacks keep working.
    DataManagerAppCallbacks callbacks = before;
    callbacks.ConfirmRestoreOriginals = [](HWND) -> BOOL { return agree ? TRUE : FALSE; };
    SetDataManagerAppCallbacks(&callbacks);
    Run(kRestoreOriginal);
    EXPECT_EQ(FileBytes(Photos() / "a.jpg"), edited) << "declined: nothing changes";
    EXPECT_EQ(FileBytes(originals / "a.jpg"), kept);

    agree = true;
    Run(kRestoreOriginal);
    EXPECT_EQ(FileBytes(Photos() / "a.jpg"), kept);
    Select({"a.jpg"});
    // Restoring takes the kept file out of the originals folder, so the picture has nothing left
    // to go back to.
    EXPECT_FALSE(Enabled(kRestoreOriginal)) << "nothing is kept any more";
}

} // namespace

// Whole blocks turn losslessly; a side that is no multiple of the blocks (a camera's 3000 rows)
// turns as well, encoded again, so Rotate Clockwise never fails on the picture's size.
TEST_F(BrowserMetadataEditCommandsTest, AQuarterTurnOfAJpegOfAnySizeTurnsTheFile)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    const struct {
        const char* name;
        int width;
        int height;
    } cases[] = {{"b.jpg", 48, 32}, {"ragged.jpg", 50, 30}, {"short.jpg", 32, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // b.jpg is already there from the fixture, so only the other two are written, in the sizes
        // of their cases.
        if (!fs::exists(Photos() / c.name)) {
            ASSERT_TRUE(orquil::test::WriteTestJpeg(Photos() / c.name, c.width, c.height, 5));
        }
        const std::string before = FileBytes(Photos() / c.name);
        Show({"a.jpg", "b.jpg", "c.jpg", c.name});
        Select({c.name});
        ASSERT_TRUE(Enabled(kRotateClockwise));
        m_prompts.QueueAnswer(IDOK);
        Run(kRotateClockwise);
        EXPECT_TRUE(Messages().empty());
        EXPECT_NE(FileBytes(Photos() / c.name), before);
        // A quarter turn exchanges the sides in the file itself: 50 by 30 becomes 30 by 50, and 32
        // by 24 becomes 24 by 32.
        EXPECT_EQ(ExifTag(Photos() / c.name, "ImageWidth"), std::to_string(c.height) + "\n");
        EXPECT_EQ(ExifTag(Photos() / c.name, "ImageHeight"), std::to_string(c.width) + "\n");
    }
}

TEST_F(BrowserMetadataEditCommandsTest, GenerateFileListWritesTheShownPicturesAndOpensTheReport)
{
    constexpr DWORD kGenerateFileList = 2048;
    std::vector<std::vector<std::string>> opened;
    // Takes the place of starting a program: the argument list is kept for the checks and 0 is
    // returned as the outcome.
    SetShellProgramRunner([&](const std::vector<std::string>& argv) {
        opened.push_back(argv);
        return 0;
    });
    Show({"a.jpg", "b.jpg", "c.jpg"});
    // Only one picture is selected, yet the report must name all three, which shows that it covers
    // the list and not the selection.
    Select({"a.jpg"});
    ASSERT_TRUE(Enabled(kGenerateFileList));
    Run(kGenerateFileList);
    SetShellProgramRunner({});

    const fs::path report = orquil::store::CacheFolder() / "temp" / "Folder-Contents.txt";
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].back(), report.string());
    const std::string bytes = FileBytes(report);
    ASSERT_GE(bytes.size(), 2u);
    // These two bytes are the mark of little-endian UTF-16, so the text proper starts at the third
    // byte.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::u16string text;
    // Puts each pair together with the low byte first, so 61 00 becomes the letter a. The casts
    // keep bytes above 7F from being sign-extended, and the bound leaves out an odd byte at the
    // end.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg"})
        EXPECT_NE(text.find(name), std::u16string::npos) << orquil::text::Utf16ToUtf8(name);
    EXPECT_NE(text.find(u"\r\n3 files    0 folders    "), std::u16string::npos) << orquil::text::Utf16ToUtf8(text);
    EXPECT_TRUE(Messages().empty());
}
