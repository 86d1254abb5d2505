/*
 * Tests the copying of photos from a phone, first with the CMobilePhoneSync model alone and then
 * through the wizard on top of it. The fixture gives each test a small phone tree, a scratch
 * destination and its own registry key. A model is used in a fixed order: set the folders, prepare
 * the destination, scan, then run a pass. What was copied is recorded under the key, so building
 * another model on the same key plays the next program run and shows what is remembered. Where a
 * question is expected, a scripted prompt service answers it.
 */
#include "AcquireTestSupport.h"

#include "ui/dialogs/HelpPages.h"

#include "import/acquire/MobilePhoneSync.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <fstream>

#include <chrono>
#include <mutex>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QListWidget>

using namespace orquil::acquire;
namespace fs = std::filesystem;

namespace {

class MobilePhoneSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        acquire_test::LoadStrings();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name is part of the key, so records left by one test are not taken for known
        // files in another.
        programKey = u"Software\\ZEL Systems\\PhoneTest\\" + QString::fromLatin1(info->name()).toStdU16String();
        acquire_test::WriteFile(phone.Path() / "DCIM/Camera/IMG_1.jpg", "one");
        acquire_test::WriteFile(phone.Path() / "DCIM/Camera/IMG_2.jpg", "two");
        acquire_test::WriteFile(phone.Path() / "Pictures/Screen.png", "three");
    }

    // Every call stands for a fresh start of the program: the new object has only what the
    // registry key kept. The folders are set by hand afterwards, and false means the copies go
    // into the destination itself with no sub-folder.
    std::unique_ptr<CMobilePhoneSync> Model()
    {
        auto model = std::make_unique<CMobilePhoneSync>(programKey);
        model->SourceFolder = phone.U16();
        model->DestinationFolder = dest.U16();
        model->PrepareDestination(false);
        return model;
    }

    // Names of the direct sub-keys, in the order the registry lists them; empty when the key does
    // not exist or cannot be opened.
    std::vector<std::u16string> SubKeys(const std::u16string& path)
    {
        std::vector<std::u16string> names;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(path.c_str()), 0, 0xF003F, &key) != 0)
            return names;
        for (DWORD i = 0;; ++i) {
            char16_t name[256];
            // Goes in as the room in name and comes back as the length without the terminator, so
            // it is set again on every turn.
            DWORD size = 256;
            if (RegEnumKeyExW(key, i, reinterpret_cast<LPWSTR>(name), &size, nullptr, nullptr, nullptr, nullptr) != 0)
                break;
            names.emplace_back(name, size);
        }
        RegCloseKey(key);
        return names;
    }

    std::u16string programKey;
    acquire_test::Scratch phone{"phone-source"};
    acquire_test::Scratch dest{"phone-dest"};
    std::atomic<bool> noCancel{false};
};

TEST_F(MobilePhoneSyncTest, ASecondRunCopiesOnlyNewOrChangedFilesAndOneScanRemains)
{
    {
        auto model = Model();
        model->ScanAll();
        EXPECT_EQ(model->GetFoundCount(), 3u);
        ASSERT_TRUE(model->RunPass(noCancel));
        EXPECT_EQ(model->GetCopiedCount(), 3u);
    }
    EXPECT_EQ(acquire_test::ReadFile(dest.Path() / "DCIM/Camera/IMG_2.jpg"), "two");
    EXPECT_EQ(acquire_test::ReadFile(dest.Path() / "Pictures/Screen.png"), "three");

    acquire_test::WriteFile(phone.Path() / "DCIM/Camera/IMG_3.jpg", "new");
    // The length differs from the 3 bytes recorded before, so the change can be seen even if the
    // file times are equal.
    acquire_test::WriteFile(phone.Path() / "DCIM/Camera/IMG_1.jpg", "changed!");
    {
        auto model = Model();
        model->ScanAll();
        ASSERT_TRUE(model->RunPass(noCancel));
        // IMG_3 is new and IMG_1 has changed; IMG_2 and Screen.png are known from the first run.
        EXPECT_EQ(model->GetCopiedCount(), 2u);
    }
    EXPECT_EQ(acquire_test::ReadFile(dest.Path() / "DCIM/Camera/IMG_3.jpg"), "new");
    // The changed file keeps the first copy and comes beside it.
    EXPECT_EQ(acquire_test::ReadFile(dest.Path() / "DCIM/Camera/IMG_1.jpg"), "one");
    EXPECT_EQ(acquire_test::ReadFile(dest.Path() / "DCIM/Camera/IMG_1_2.jpg"), "changed!");

    const std::u16string syncKey = programKey + u"\\MobilePhoneSync";
    // The second run's scan has taken the place of the first, so the records do not pile up from
    // run to run.
    EXPECT_EQ(SubKeys(syncKey), std::vector<std::u16string>{u"MobilePhoneLastScan2"});
    // A file key's values, byte for byte.
    HKEY file = nullptr;
    // The records mirror the phone's tree: one key level for each folder and a last one for the
    // file.
    const std::u16string filePath = syncKey + u"\\MobilePhoneLastScan2\\DCIM\\Camera\\IMG_3.jpg";
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(filePath.c_str()), 0, 0xF003F, &file), 0);
    // size holds the buffer's room before a query and the value's length after it, hence the new
    // assignment ahead of each later call.
    DWORD type = 0, size = 16;
    std::uint8_t bytes[16];
    ASSERT_EQ(RegQueryValueExW(file, reinterpret_cast<LPCWSTR>(u"MobilePhoneFileSize"), nullptr, &type, bytes, &size), 0);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    ASSERT_EQ(size, 8u);
    // The file size is kept as an eight-byte double: the three letters of "new" give 3.0.
    double stored = 0;
    std::memcpy(&stored, bytes, 8);
    EXPECT_EQ(stored, 3.0);
    size = 16;
    ASSERT_EQ(RegQueryValueExW(file, reinterpret_cast<LPCWSTR>(u"MobilePhoneLastModifiedTime"), nullptr, &type, bytes,
                               &size),
              0);
    // Only the length is checked, as the time itself differs from run to run.
    EXPECT_EQ(size, 8u);
    DWORD isFile = 0;
    size = 4;
    ASSERT_EQ(RegQueryValueExW(file, reinterpret_cast<LPCWSTR>(u"MobilePhoneIsFile"), nullptr, &type,
                               reinterpret_cast<BYTE*>(&isFile), &size),
              0);
    EXPECT_EQ(isFile, 1u);
    RegCloseKey(file);
}

TEST_F(MobilePhoneSyncTest, ACancelledRunRerunCopiesTheRestOnceAndSourcesGoOnlyAfterACompletePass)
{
    {
        auto model = Model();
        model->EnableRemovePhotos = 1;
        model->ScanAll();
        // Copied by a direct call outside a pass, which leaves the state of a run stopped after
        // its first file.
        ASSERT_EQ(model->CopyOne(0), 1); // one file, then the user cancels
        // Set before the pass begins, so RunPass stops without finishing and reports false.
        std::atomic<bool> cancel{true};
        EXPECT_FALSE(model->RunPass(cancel));
    }
    // Nothing removed from the phone after a cancel.
    EXPECT_TRUE(fs::exists(phone.Path() / "DCIM/Camera/IMG_1.jpg"));
    {
        auto model = Model();
        model->EnableRemovePhotos = 1;
        model->ScanAll();
        ASSERT_TRUE(model->RunPass(noCancel));
        // Two of three: the file copied before the cancel was recorded although its pass never
        // completed.
        EXPECT_EQ(model->GetCopiedCount(), 2u);
    }
    // A second copy of the same file would have got the name with _2.
    EXPECT_FALSE(fs::exists(dest.Path() / "DCIM/Camera/IMG_1_2.jpg"));
    EXPECT_TRUE(fs::exists(dest.Path() / "DCIM/Camera/IMG_1.jpg"));
    EXPECT_TRUE(fs::exists(dest.Path() / "Pictures/Screen.png"));
    // A complete pass removes what it copied.
    EXPECT_FALSE(fs::exists(phone.Path() / "DCIM/Camera/IMG_2.jpg"));
}

TEST_F(MobilePhoneSyncTest, DamagedRecordsAreNotKnownAndAnEmptySubfolderGoes)
{
    {
        auto model = Model();
        model->ScanAll();
        ASSERT_TRUE(model->RunPass(noCancel));
    }
    // Nothing new: the run's own sub-folder is removed again.
    {
        auto model = Model();
        // Model() prepared without a sub-folder; this second call makes one at once, before it is
        // known whether anything needs copying.
        model->PrepareDestination(true);
        const fs::path made(model->EffectiveDestination());
        EXPECT_TRUE(fs::exists(made));
        model->ScanNew();
        model->RunPass(noCancel);
        EXPECT_FALSE(fs::exists(made));
    }
    // A size of the wrong length is no record.
    const std::vector<std::u16string> scans = SubKeys(programKey + u"\\MobilePhoneSync");
    ASSERT_EQ(scans.size(), 1u);
    const std::u16string filePath =
        programKey + u"\\MobilePhoneSync\\" + scans.front() + u"\\Pictures\\Screen.png";
    HKEY file = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(filePath.c_str()), 0, 0xF003F, &file), 0);
    // A valid size has eight bytes, so these four spoil the record, and the file counts as not
    // known.
    const std::uint8_t four[4] = {1, 2, 3, 4};
    RegSetValueExW(file, reinterpret_cast<LPCWSTR>(u"MobilePhoneFileSize"), 0, REG_BINARY, four, 4);
    RegCloseKey(file);
    {
        auto model = Model();
        model->ScanAll();
        ASSERT_TRUE(model->RunPass(noCancel));
        EXPECT_EQ(model->GetCopiedCount(), 1u); // only the damaged one is not known
    }
    // The first run's copy is still there, so the repeat gets the next free name.
    EXPECT_TRUE(fs::exists(dest.Path() / "Pictures/Screen_2.png"));
}

TEST_F(MobilePhoneSyncTest, ADateFolderThatCannotBeMadeIsReportedAndTheCopyGoesToTheFolderItself)
{
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    // A file where the destination folder should be: no sub-folder can be made below it.
    acquire_test::WriteFile(dest.Path() / "blocker", "a file");
    auto model = Model();
    // The destination changes after Model() has prepared the old one, so it has to be prepared
    // again.
    model->DestinationFolder = (dest.Path() / "blocker").u16string();
    prompts.QueueAnswer(IDOK);
    model->PrepareDestination(true);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].caption, u"New Folder Failed");
    EXPECT_EQ(model->EffectiveDestination(), model->DestinationFolder);
    // Falling back to the folder itself does not switch the sub-folder setting off.
    EXPECT_EQ(model->CreateDestSubfolder, 1);
}

// Whether a file is known comes from the records, not from what lies in the destination, so all
// three are copied here. A taken final name moves the copy to IMG_1_2.jpg; a taken .partial name
// must not, since it only serves while writing, and IMG_2.jpg keeps its name.
TEST_F(MobilePhoneSyncTest, CopiesIntoTheFolderItselfLeaveTheFilesAlreadyThere)
{
    // The user's own files under the names a copy would take, or would be written to first.
    acquire_test::WriteFile(dest.Path() / "DCIM/Camera/IMG_1.jpg", "mine");
    acquire_test::WriteFile(dest.Path() / "DCIM/Camera/IMG_2.jpg.partial", "mine too");
    auto model = Model();
    model->ScanAll();
    ASSERT_TRUE(model->RunPass(noCancel));
    EXPECT_EQ(model->GetCopiedCount(), 3u);
    EXPECT_EQ(acquire_test::ReadFile(dest.Path() / "DCIM/Camera/IMG_1.jpg"), "mine");
    EXPECT_EQ(acquire_test::ReadFile(dest.Path() / "DCIM/Camera/IMG_1_2.jpg"), "one");
    EXPECT_EQ(acquire_test::ReadFile(dest.Path() / "DCIM/Camera/IMG_2.jpg.partial"), "mine too");
    EXPECT_EQ(acquire_test::ReadFile(dest.Path() / "DCIM/Camera/IMG_2.jpg"), "two");
    EXPECT_FALSE(fs::exists(dest.Path() / "DCIM/Camera/IMG_2.jpg.partial1")) << "no half copy is left";
}

// An empty result means the file is not below the source.
TEST(MobilePhoneRelativePath, BelowTheSourceOnly)
{
    EXPECT_EQ(CMobilePhoneDatabase::RelativePath(u"/media/phone", u"/media/phone/DCIM/a.jpg"), u"DCIM/a.jpg");
    // The root already ends in the separator, so no further character may be cut off: DCIM, not
    // CIM.
    EXPECT_EQ(CMobilePhoneDatabase::RelativePath(u"/", u"/DCIM/a.jpg"), u"DCIM/a.jpg");
    // A shared beginning is not enough: phoneX is another folder, as no separator follows phone.
    EXPECT_EQ(CMobilePhoneDatabase::RelativePath(u"/media/phone", u"/media/phoneX/a.jpg"), u"");
    EXPECT_EQ(CMobilePhoneDatabase::RelativePath(u"/media/phone", u"/other/a.jpg"), u"");
}

} // namespace

#include "import/acquire/CMobilePhoneWizard.h"
#include "platform/window/PromptService.h"

#include <QCheckBox>
#include <QStandardPaths>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

TEST_F(MobilePhoneSyncTest, TheWizardCopiesShowsTheCountAndBrowsesToTheFolder)
{
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    auto* previous = orquil::window::SetPromptService(&prompts);
    std::vector<std::u16string> browsed;
    {
        // The wizard works on model and calls back into browsed, so both are declared before it
        // and outlive it.
        CMobilePhoneSync model(programKey);
        CMobilePhoneWizard wizard(nullptr, model, [&browsed](const std::u16string& f) { browsed.push_back(f); });
        // The copied photos show the program's pictures of them.
        std::mutex lock;
        std::vector<std::u16string> pictured;
        wizard.pictures = [&](const std::u16string& path, QSize box) {
            // The list may ask for pictures from another thread, so pictured is touched under the
            // lock here and in the check below.
            const std::lock_guard<std::mutex> guard(lock);
            pictured.push_back(path);
            QImage image(box, QImage::Format_RGB32);
            image.fill(Qt::blue);
            return image;
        };
        wizard.SetActivePage(0);
        wizard.show();
        EXPECT_FALSE(wizard.NextButton()->isEnabled()); // first use: no folders
        // Until a photo is copied the list says so.
        auto* empty = wizard.CopyPage().findChild<QLabel*>(QStringLiteral("c3710empty"));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->text().toStdU16String(), orquil::lang::LoadString(37));
        // isVisibleTo asks about the label within its page, since the copy page is not the one on
        // show yet.
        EXPECT_TRUE(empty->isVisibleTo(&wizard.CopyPage()));
        wizard.WelcomePage().Source()->setText(QString::fromStdU16String(phone.U16()));
        // Next becomes available once both fields are filled in; whether the folders make sense is
        // checked when it is pressed.
        wizard.WelcomePage().Destination()->setText(QString::fromStdU16String(phone.U16()));
        ASSERT_TRUE(wizard.NextButton()->isEnabled());
        prompts.QueueAnswer(IDOK);
        wizard.PressButton(orquil::ui::PSBTN_NEXT); // the same folder twice: refused
        EXPECT_EQ(wizard.GetActivePage(), &wizard.WelcomePage());
        EXPECT_EQ(prompts.Questions().size(), 1u);
        // A destination that cannot be made says why, and the page stays.
        std::ofstream(dest.Path() / "blocker") << "a file";
        wizard.WelcomePage().Destination()->setText(QString::fromStdU16String((dest.Path() / "blocker" / "out").u16string()));
        prompts.QueueAnswer(IDOK);
        wizard.PressButton(orquil::ui::PSBTN_NEXT);
        EXPECT_EQ(wizard.GetActivePage(), &wizard.WelcomePage());
        ASSERT_EQ(prompts.Questions().size(), 2u);
        EXPECT_EQ(prompts.Questions()[1].caption, orquil::lang::LoadString(3001));
        fs::remove(dest.Path() / "blocker");
        wizard.WelcomePage().Destination()->setText(QString::fromStdU16String(dest.U16()));
        // With a sub-folder the copies would not be at the paths checked below.
        wizard.WelcomePage().Subfolder()->setChecked(false);
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        EXPECT_EQ(wizard.GetActivePage(), &wizard.CopyPage());
        // The pass runs on after Next returns, so wait up to a minute for its end before reading
        // the list.
        ASSERT_TRUE(wizard.CopyPage().WaitForPass(60000));
        QListWidget* copied = wizard.CopyPage().List();
        EXPECT_EQ(copied->count(), 3);
        EXPECT_FALSE(empty->isVisibleTo(&wizard.CopyPage()));
        const auto pictures = [&] {
            for (int i = 0; i < copied->count(); ++i)
                if (copied->item(i)->icon().isNull())
                    return false;
            return true;
        };
        // Pictures reach the list through the event loop. It is turned for at most five seconds in
        // slices of 20 ms, and the wait ends as soon as each row has an icon.
        for (QDeadlineTimer deadline(5000); !pictures() && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(pictures());
        {
            const std::lock_guard<std::mutex> guard(lock);
            EXPECT_EQ(pictured.size(), 3u);
            // The path asked for is that of the copy, not of the file on the phone.
            EXPECT_TRUE(std::count(pictured.begin(), pictured.end(), (dest.Path() / "DCIM/Camera/IMG_1.jpg").u16string()));
        }
        EXPECT_FALSE(wizard.CopyPage().PauseButton()->isEnabled());
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        EXPECT_EQ(wizard.GetActivePage(), &wizard.FinishPage());
        EXPECT_FALSE(wizard.CancelButton()->isVisible());
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_FINISH));
    }
    EXPECT_EQ(browsed, std::vector<std::u16string>{dest.U16()});
    EXPECT_TRUE(fs::exists(dest.Path() / "DCIM/Camera/IMG_1.jpg"));
    // The folders are remembered for the next run.
    CMobilePhoneSync again(programKey);
    EXPECT_EQ(again.SourceFolder, phone.U16());
    EXPECT_EQ(again.DestinationFolder, dest.U16());
    orquil::window::SetPromptService(previous);
}

TEST_F(MobilePhoneSyncTest, ThePickersStartAtTheTopForThePhoneAndAtPicturesForTheDestination)
{
    orquil::test::EnsureApplication();
    CMobilePhoneSync model(programKey);
    CMobilePhoneWizard wizard(nullptr, model, {});
    wizard.SetActivePage(0);
    CMobilePhoneWelcomePage& welcome = wizard.WelcomePage();
    struct Asked {
        QString start;
        bool newFolder;
    };
    std::vector<Asked> asked;
    QString answer;
    // Takes the place of a real folder dialog. answer is captured by reference, so setting it
    // between clicks decides what the next pick returns.
    welcome.pickFolder = [&](const QString&, const QString& start, bool newFolder) {
        asked.push_back({start, newFolder});
        return answer;
    };
    auto* source = welcome.findChild<QPushButton*>(QStringLiteral("c3699"));
    auto* destination = welcome.findChild<QPushButton*>(QStringLiteral("c3701"));
    ASSERT_TRUE(source && destination);
    // First use: no folders typed.
    answer = QString::fromStdU16String(phone.U16());
    source->click();
    answer = QString::fromStdU16String(dest.U16());
    destination->click();
    // With folders typed, each picker opens at its own.
    answer.clear();
    // The empty answer stands for a cancelled pick.
    source->click();
    destination->click();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].start, QDir::rootPath());
    EXPECT_FALSE(asked[0].newFolder) << "the phone's folder is never made here";
    EXPECT_EQ(asked[1].start, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    EXPECT_TRUE(asked[1].newFolder);
    EXPECT_EQ(asked[2].start.toStdU16String(), phone.U16());
    EXPECT_EQ(asked[3].start.toStdU16String(), dest.U16());
    EXPECT_EQ(welcome.Source()->text().toStdU16String(), phone.U16()) << "a cancelled pick keeps the folder";
    EXPECT_EQ(welcome.Destination()->text().toStdU16String(), dest.U16());
}

TEST_F(MobilePhoneSyncTest, TheWizardsHelpOpensItsOwnPage)
{
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    // The test does not create this folder, so the help page is missing and the prompt names the
    // file it looked for.
    orquil::dialogs::SetHelpFolder(dest.Path() / "help");
    CMobilePhoneSync model(programKey);
    CMobilePhoneWizard wizard(nullptr, model, [](const std::u16string&) {});
    wizard.SetActivePage(0);
    ASSERT_NE(wizard.HelpButton(), nullptr);
    wizard.PressButton(orquil::ui::PSBTN_HELP);
    // The help folder outlasts this test's objects, so it is reset ahead of the ASSERT, which
    // would leave the test at once on failure.
    orquil::dialogs::SetHelpFolder({});
    ASSERT_EQ(prompts.Questions().size(), 1u) << "the missing page is named";
    EXPECT_NE(prompts.Questions()[0].text.find(u"13300.html"), std::u16string::npos);
}

TEST_F(MobilePhoneSyncTest, CancelWhileCopyingAsksAndNoCopiesOnOnce)
{
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    // No goes first: that round finishes all three copies and records them. The Yes round uses the
    // same key and destination, so any file copied again would show up under a _2 name.
    for (const int answer : {IDNO, IDYES}) {
        CMobilePhoneSync model(programKey);
        model.SourceFolder = phone.U16();
        model.DestinationFolder = dest.U16();
        model.CreateDestSubfolder = 0;
        CMobilePhoneWizard wizard(nullptr, model, {});
        wizard.SetActivePage(0);
        wizard.show();
        wizard.WelcomePage().Subfolder()->setChecked(false);
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        ASSERT_EQ(wizard.GetActivePage(), &wizard.CopyPage());
        // The pass has started and its end has not reached the page: the copy counts as running.
        const std::size_t asked = prompts.Questions().size();
        prompts.QueueAnswer(answer);
        wizard.PressButton(orquil::ui::PSBTN_CANCEL);
        // The prompt service lives through both rounds, so the count is taken relative to asked.
        ASSERT_EQ(prompts.Questions().size(), asked + 1);
        EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(873));
        if (answer == IDYES) {
            EXPECT_FALSE(wizard.isVisible());
            break;
        }
        EXPECT_TRUE(wizard.isVisible());
        ASSERT_TRUE(wizard.CopyPage().WaitForPass(60000));
        EXPECT_FALSE(wizard.CopyPage().PauseButton()->isEnabled());
        // Done copying: Cancel closes without a question.
        wizard.PressButton(orquil::ui::PSBTN_CANCEL);
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_EQ(prompts.Questions().size(), asked + 1);
    }
    std::vector<std::string> copied;
    for (const auto& entry : fs::recursive_directory_iterator(dest.Path()))
        if (entry.is_regular_file())
            copied.push_back(fs::relative(entry.path(), dest.Path()).generic_string());
    // The directory is walked in no set order, so the names are sorted before comparing.
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"DCIM/Camera/IMG_1.jpg", "DCIM/Camera/IMG_2.jpg",
                                                "Pictures/Screen.png"}))
        << "each file once, no name_2";
}

} // namespace

namespace {

// Registry text need not end in a zero or have an even length. A folder of n characters is stored
// here as 2n + 1 bytes; the reader has to return n characters, with neither the odd byte nor
// anything beyond it.
TEST_F(MobilePhoneSyncTest, TextValuesOfAnOddLengthOrWithoutAnEndAreReadWithinTheirBytes)
{
    const std::u16string syncKey = programKey + u"\\MobilePhoneSync";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(syncKey.c_str()), 0, nullptr, 0, 0xF003F,
                              nullptr, &key, nullptr),
              0);
    const std::u16string folder = phone.U16();
    // No terminator, and an odd byte at the end.
    std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(folder.data()),
                                    reinterpret_cast<const std::uint8_t*>(folder.data() + folder.size()));
    bytes.push_back(0x41);
    RegSetValueExW(key, reinterpret_cast<LPCWSTR>(u"MobilePhoneSourceFolder"), 0, REG_SZ, bytes.data(),
                   static_cast<DWORD>(bytes.size()));
    // Five bytes: two whole characters, M and o, and half of a third.
    const std::uint8_t name[] = {'M', 0, 'o', 0, 'b'};
    RegSetValueExW(key, reinterpret_cast<LPCWSTR>(u"MobilePhoneDatabase"), 0, REG_SZ, name, sizeof name);
    RegCloseKey(key);
    // The values must be in place by now, as the constructor reads them.
    auto model = std::make_unique<CMobilePhoneSync>(programKey);
    EXPECT_EQ(model->SourceFolder, folder);
    model->DestinationFolder = dest.U16();
    model->PrepareDestination(false);
    model->ScanAll(); // a database name that names no scan: every file is new
    ASSERT_TRUE(model->RunPass(noCancel));
    EXPECT_EQ(model->GetCopiedCount(), 3u);
}

} // namespace
