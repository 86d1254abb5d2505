// The naming pages' remembered folders (the scanner's file name page and a device's name page
// keep the same two lists under values of their own) and the device name page's checks of the
// folder chosen.

#include "AcquireTestSupport.h"

#include "core/RegistrySettings.h"
#include "import/acquire/AcquireFolderHistory.h"
#include "import/acquire/CAcquireEditTemplateDlg.h"
#include "import/acquire/CAcquireDevicePages.h"
#include "import/acquire/CAcquireWizard.h"
#include "options/AcquireOptions.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QStringList>

#include <cstring>

namespace orquil::acquire {
namespace {

namespace fs = std::filesystem;

// The key holds the running test's name and the given page label, so two tests, or the two pages
// within one test, cannot read each other's stored lists. It must be called while a test is
// running, because gtest gives a null test info otherwise.
std::u16string TestKey(const char* page)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return u"Software\\ZEL Systems\\AcquireFolderHistoryTest\\" +
           QString::fromLatin1(info->name()).toStdU16String() + u"\\" + QString::fromLatin1(page).toStdU16String();
}

// The bytes go in raw, without passing through the list builder, so a test can store lists that
// are cut short or are no list at all.
void WriteBytes(const std::u16string& key, const char16_t* value, const std::vector<std::uint8_t>& bytes)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, key.c_str());
    settings.WriteBinary(value, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Gives the value exactly as stored, so a test can compare it byte for byte with what
// MakeStringList builds instead of trusting a parser.
std::vector<std::uint8_t> ReadBytes(const std::u16string& key, const char16_t* value)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, key.c_str());
    return ReadBinaryValue(settings, value);
}

// Copies the item texts in box order, so one comparison covers content, order and count together.
QStringList Items(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// One set of value names with a label. The tests loop over these, so the scanner's and the
// device's lists have to meet the same expectations.
struct Page {
    const char* name;
    FolderHistoryValues values;
};
// The label is used both in the failure trace and in the key, which keeps the two runs of a test
// apart.
const Page kPages[] = {{"scanner", kTwainFolderHistory}, {"device", kAcquireFolderHistory}};

// Four names and a damaged tail go in; today's date, Holiday and Party come out. The stored date,
// the name that climbs out of its folder and the cut name are dropped.
TEST(AcquireFolderHistory, StoredNamesLoadBelowTodayWithoutDatesOrDamage)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    const QString today = QString::fromStdU16String(TodayFolderName());
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.name);
        const std::u16string key = TestKey(page.name);
        std::vector<std::uint8_t> names = MakeStringList({u"2024-05-01", u"Holiday", u"../up", u"Party"});
        // A last name cut short (no terminator) is damage, not a name.
        const std::vector<std::uint8_t> cut = {'C', 0, 'u', 0, 't'};
        // Takes off the list's closing terminator, one 16-bit character, so the bytes added next
        // are read as one more name. Those five bytes are two characters and half of a third,
        // which makes the length odd as well.
        names.resize(names.size() - 2);
        names.insert(names.end(), cut.begin(), cut.end());
        WriteBytes(key, page.values.names, names);
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, key.c_str());

        struct Case {
            int mode;
            int selected;
        };
        // Mode 0 preselects the first remembered name, which stands at index 1 below today's date.
        // Mode 1 preselects today's date at index 0.
        for (const Case& c : {Case{0, 1}, Case{1, 0}}) {
            settings.WriteInt(page.values.mode, c.mode);
            QComboBox box;
            FillNewFolderBox(box, key, page.values);
            EXPECT_EQ(Items(box), (QStringList{today, QStringLiteral("Holiday"), QStringLiteral("Party")}));
            EXPECT_EQ(box.currentIndex(), c.selected) << "mode " << c.mode;
        }
        // Nothing stored, or bytes of no list at all: today's date alone.
        WriteBytes(key, page.values.names, {0xFF});
        // Mode 0 would choose index 1, but the box now holds a single item, so the selection has
        // to fall back to index 0.
        settings.WriteInt(page.values.mode, 0);
        QComboBox box;
        FillNewFolderBox(box, key, page.values);
        EXPECT_EQ(Items(box), QStringList{today});
        EXPECT_EQ(box.currentIndex(), 0);
    }
}

// Follows the parent folders through a full round: filled from the fallback, added to past the
// limit, saved, read back raw, then loaded again from a list with a relative path in it.
TEST(AcquireFolderHistory, ParentFoldersKeepEightWithTheChosenFirst)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.name);
        const std::u16string key = TestKey(page.name);
        QComboBox within;
        FillWithinFolderBox(within, key, page.values, u"/pictures");
        EXPECT_EQ(Items(within), QStringList{QStringLiteral("/pictures")}) << "nothing stored: the fallback";
        // Each new folder goes to the front. With the fallback already listed, eight more make
        // nine, so the oldest, /pictures, falls off and /f1 ends at index 7.
        for (int i = 1; i <= 8; ++i)
            AddFolderToBox(within, u"/f" + QString::number(i).toStdU16String(), true);
        EXPECT_EQ(within.count(), 8) << "a ninth drops the eighth";
        EXPECT_EQ(within.itemText(7), QStringLiteral("/f1"));
        EXPECT_EQ(within.findText(QStringLiteral("/pictures")), -1);
        AddFolderToBox(within, u"/f3", true);
        EXPECT_EQ(within.count(), 8) << "one listed is only chosen";
        EXPECT_EQ(within.currentText(), QStringLiteral("/f3"));

        QComboBox names;
        // setEditText has no effect on a box that is not editable, so this must come before the
        // name is typed.
        names.setEditable(true);
        FillNewFolderBox(names, key, page.values);
        names.setEditText(QStringLiteral("Holiday"));
        // The name box also lists today's date, yet the stored list below holds Holiday alone: the
        // date is made afresh when the box is filled and is not saved.
        SaveFolderBoxes(names, within, key, page.values);
        EXPECT_EQ(ReadBytes(key, page.values.names), MakeStringList({u"Holiday"}));
        const std::vector<std::uint8_t> stored = ReadBytes(key, page.values.within);
        const std::vector<std::u16string> folders = ParseStringList(stored.data(), stored.size());
        ASSERT_EQ(folders.size(), 8u);
        // The order carries the choice: /f3 moves ahead of /f8, the newest, so the next load can
        // preselect the first entry without a separate value for it.
        EXPECT_EQ(folders[0], u"/f3") << "the chosen one first";
        EXPECT_EQ(folders[1], u"/f8");

        // Read back: the chosen one first, relative paths never.
        std::vector<std::u16string> withRelative = folders;
        // The relative path goes second so that the chosen folder stays first. The list has nine
        // entries now, and dropping this one leaves the eight absolute paths.
        withRelative.insert(withRelative.begin() + 1, u"relative/folder");
        WriteBytes(key, page.values.within, MakeStringList(withRelative));
        QComboBox again;
        FillWithinFolderBox(again, key, page.values, u"/pictures");
        ASSERT_EQ(again.count(), 8);
        EXPECT_EQ(again.currentText(), QStringLiteral("/f3"));
        EXPECT_EQ(again.findText(QStringLiteral("relative/folder")), -1);
        // The fallback fills an empty history; it does not push its way into a full one.
        EXPECT_EQ(again.findText(QStringLiteral("/pictures")), -1);
    }
}

// A host with no device behind it. The name page has to cope with a null controller, and page
// changes are ignored because no wizard surrounds the page.
class NameHost : public IAcquireDeviceHost {
public:
    CAcquireFLController* GetController() override { return nullptr; }
    void PushPage(int) override {}
    int PopPage() override { return 0; }
};

// Opens the page three times over one key. The inner scopes matter: a page stores its boxes when
// it is destroyed, so each must be gone before the next one is built.
TEST(AcquireFolderHistory, TheDeviceNamePageRemembersWhatWasTypedAndChosen)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    acquire_test::Scratch pictures("history-pictures");
    acquire_test::Scratch other("history-other");
    const std::u16string key = TestKey("device");
    const QString today = QString::fromStdU16String(TodayFolderName());
    CAcquireOptions options(key);
    NameHost host;
    {
        CAcquireName page(host, &options, pictures.U16(), key);
        EXPECT_EQ(Items(*page.NewFolder()), QStringList{today});
        // The folder is compared through the item's data, which holds the path itself, so the
        // check does not depend on how the box words its entry.
        EXPECT_EQ(page.WithinFolder()->currentData().toString().toStdU16String(), pictures.U16());
        page.AddFolder(other.U16());
        page.NewFolder()->setEditText(QStringLiteral("Holiday"));
        // Any result other than kWizardStay lets the wizard go on. The destination is then the
        // chosen parent joined with the typed name.
        ASSERT_NE(page.OnWizardNext(), orquil::ui::kWizardStay);
        EXPECT_EQ(page.GetDestination(), (other.Path() / "Holiday").u16string());
    }
    {
        // Reopened: the typed name and the folder chosen are preselected.
        CAcquireName page(host, &options, pictures.U16(), key);
        EXPECT_EQ(Items(*page.NewFolder()), (QStringList{today, QStringLiteral("Holiday")}));
        EXPECT_EQ(page.NewFolder()->currentIndex(), 1);
        EXPECT_EQ(page.WithinFolder()->currentData().toString().toStdU16String(), other.U16());
        EXPECT_EQ(page.WithinFolder()->count(), 2);
        // A date typed is not remembered, and the next run starts from the new day; the page goes
        // without Next (a cancelled run) and still stores.
        page.NewFolder()->setEditText(QStringLiteral("2024-05-01"));
        // Index 1 is the pictures folder, since the folder chosen last time was put first.
        // Choosing it here makes it the preselected one on the third page.
        page.WithinFolder()->setCurrentIndex(1);
    }
    CAcquireName page(host, &options, pictures.U16(), key);
    EXPECT_EQ(Items(*page.NewFolder()), (QStringList{today, QStringLiteral("Holiday")}));
    // Holiday is still listed at index 1, but the typed date turned the stored mode to today's
    // date, so index 0 is selected.
    EXPECT_EQ(page.NewFolder()->currentIndex(), 0);
    EXPECT_EQ(page.WithinFolder()->currentData().toString().toStdU16String(), pictures.U16());
}

// A card whose listed sizes are as large as asked.
class SizedCard : public CAcquireFLControllerMSD {
public:
    using CAcquireFLControllerMSD::CAcquireFLControllerMSD;
    // The size reported has nothing to do with the file on disk, so a test can claim more bytes
    // than a disk holds without writing them.
    std::uint64_t GetItemSize(int) const override { return size; }
    // One byte by default, so the page's check for room passes unless a test raises it.
    std::uint64_t size = 1;
};

// Hands out a card it does not own; the card has to outlive the pages that use this host. Until
// the pointer is set it acts like its base, with no device.
class SizedHost : public NameHost {
public:
    CAcquireFLController* GetController() override { return card; }
    CAcquireFLController* card = nullptr;
};

TEST(AcquireFolderHistory, TheDeviceNamePageOffersItsDefaultTemplateAndNamesItsSampleByTheFirstFilesFields)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    acquire_test::Scratch source("sample-card");
    acquire_test::Scratch pictures("sample-pictures");
    acquire_test::WriteFile(source.Path() / "DCIM" / "100TEST" / "IMG_0001.JPG", "a");
    SizedCard card(source.U16());
    SizedHost host;
    host.card = &card;
    CAcquireOptions options(TestKey("sample"));
    // Must be set before the page is built: the page takes its rename state from the options, and
    // the template button is enabled only while renaming is on.
    options.AcquireRenameFiles = 1;
    std::vector<std::u16string> read;
    AcquireNameServices naming;
    naming.defaultTemplate = u"<Picture:Taken>_####";
    naming.pickFields = [](QWidget*) { return std::u16string(u"<Picture:Model>"); };
    // Called with a file's path, it returns a formatter for that file. Recording the paths shows
    // which file the sample took its fields from; the list is declared before the page, so it
    // outlives these calls.
    naming.tokens = [&read](const std::u16string& path) {
        read.push_back(path);
        // Replaces the two fields and leaves the rest, so <Picture:Taken>_#### becomes
        // 2026-07-04_####. The counter and the file's extension are added afterwards, which gives
        // 2026-07-04_0001.JPG.
        return orquil::import::TemplateTokenFormatter([](std::u16string_view text) {
            return QString::fromStdU16String(std::u16string(text))
                .replace(QStringLiteral("<Picture:Taken>"), QStringLiteral("2026-07-04"))
                .replace(QStringLiteral("<Picture:Model>"), QStringLiteral("Cam Z"))
                .toStdU16String();
        });
    };
    CAcquireName page(host, &options, pictures.U16(), TestKey("sample"), naming);
    EXPECT_EQ(page.Template()->text(), QStringLiteral("<Picture:Taken>_####")) << "nothing stored: the default";
    EXPECT_TRUE(page.Sample()->text().contains(QStringLiteral("2026-07-04_0001.JPG"))) << page.Sample()->text().toStdString();
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.back(), card.GetItemSourcePath(0)) << "the card's first file is read for its fields";

    // The editor shows the same sample, and what it gives goes into the template box.
    QString editorSample;
    // Has to be queued before the click below, which does not return while the modal editor is
    // open. The timer fires inside the editor's own event loop and works the dialog from there.
    QTimer::singleShot(0, &page, [&] {
        auto* editor = dynamic_cast<CAcquireEditTemplateDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        // Puts the cursor behind the counter without selecting anything, so the picked field is
        // added at the end and replaces nothing.
        editor->TemplateEdit()->end(false);
        editor->InsertFields();
        editorSample = editor->SampleText()->text();
        // Ends the modal loop; without it the click on the template button would not return.
        editor->accept();
    });
    ASSERT_TRUE(page.EditTemplateButton()->isEnabled());
    page.EditTemplateButton()->click();
    EXPECT_EQ(editorSample, QStringLiteral("2026-07-04_0001Cam Z.JPG"));
    EXPECT_EQ(page.Template()->text(), QStringLiteral("<Picture:Taken>_####<Picture:Model>"));
    EXPECT_TRUE(page.Sample()->text().contains(QStringLiteral("2026-07-04_0001Cam Z.JPG")));

    // Without renaming the template and its editor rest.
    page.Rename()->setChecked(false);
    EXPECT_FALSE(page.EditTemplateButton()->isEnabled());
    EXPECT_TRUE(page.Sample()->text().contains(QStringLiteral("IMG_0001.JPG")));
}

// Next is refused when the parent folder is missing or the card's files do not fit, and a refusal
// must leave the disk as it was found.
TEST(AcquireFolderHistory, TheDeviceNamePageRefusesAFolderGoneOrWithoutRoom)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    // Routes messages to the recording service, so a refusal is noted instead of opening a box
    // that waits for a user. Declared after the service, it is taken away first.
    orquil::window::CScopedPromptService scoped(&prompts);
    acquire_test::Scratch source("room-card");
    acquire_test::Scratch pictures("room-pictures");
    acquire_test::WriteFile(source.Path() / "DCIM" / "a.jpg", "a");
    acquire_test::WriteFile(pictures.Path() / "Kept" / "old.jpg", "old");
    SizedCard card(source.U16());
    SizedHost host;
    host.card = &card;
    CAcquireOptions options(TestKey("room"));
    struct Case {
        const char* what;
        std::u16string parent;
        const char* subfolder;
        std::uint64_t size;
        UINT message; // 0: goes on
        std::u16string named; // the folder the message names
    };
    const std::u16string gone = (pictures.Path() / "unplugged").u16string();
    // A size of 2 to the power 62 is beyond the free space of the disk. The case that goes on
    // stands last, because it creates the subfolder New, and the refusals before it check that New
    // is absent.
    for (const Case& c : {
             Case{"a parent that is gone", gone, "New", 1, 63, gone},
             Case{"no room: the new subfolder goes again", pictures.U16(), "New", std::uint64_t{1} << 62, 623,
                  (pictures.Path() / "New").u16string()},
             Case{"no room: a subfolder that was there stays", pictures.U16(), "Kept", std::uint64_t{1} << 62, 623,
                  (pictures.Path() / "Kept").u16string()},
             Case{"room", pictures.U16(), "New", 1, 0, {}},
         }) {
        SCOPED_TRACE(c.what);
        card.size = c.size;
        // The service keeps its questions across the cases, so each case counts from here and
        // expects exactly one more.
        const std::size_t asked = prompts.Questions().size();
        CAcquireName page(host, &options, pictures.U16(), TestKey("room"));
        page.AddFolder(c.parent);
        page.NewFolder()->setEditText(QString::fromLatin1(c.subfolder));
        const int next = page.OnWizardNext();
        if (c.message == 0) {
            EXPECT_NE(next, orquil::ui::kWizardStay);
            EXPECT_TRUE(fs::is_directory(pictures.Path() / "New"));
            continue;
        }
        EXPECT_EQ(next, orquil::ui::kWizardStay);
        ASSERT_EQ(prompts.Questions().size(), asked + 1);
        EXPECT_EQ(prompts.Questions().back().text, QString::fromStdU16String(orquil::lang::LoadString(c.message))
                                                        .replace(QStringLiteral("%1"), QString::fromStdU16String(c.named))
                                                        .toStdU16String());
        EXPECT_FALSE(fs::exists(fs::path(gone))) << "a parent that is gone is not made again";
        // Holds for all three refusals: in the first New is not made at all, in the second it is
        // made and removed again, and the third uses Kept.
        EXPECT_FALSE(fs::exists(pictures.Path() / "New"));
        // Clearing up after a refusal may take away only a folder the page made itself; this one
        // was there before, with a file in it.
        EXPECT_TRUE(fs::exists(pictures.Path() / "Kept" / "old.jpg"));
    }
}

} // namespace
} // namespace orquil::acquire
