/*
 * Drives the import dialog against a camera that exists only in memory, from opening through to
 * the files on disk. A fake controller lists the pictures, writes a file for a transfer and
 * records deletions; a device file list built over it goes into a session, and the dialog works on
 * that session. Starting an import hands the work to a status window that outlives the dialog, so
 * the tests pump the event loop until that window is finished before they look at the folder.
 * Settings pass between dialogs through a registry key that the fixture deletes before and after a
 * test.
 */
#include "ImportTestSupport.h"

#include "core/RegistrySettings.h"
#include "core/ThreadLib.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "import/CDeviceFileList.h"
#include "import/ImportPresets.h"
#include "core/ShellItemList.h"
#include "import/dialog/CImportDialog.h"
#include "import/dialog/CImportSmallDlg.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using orquil::devices::DeviceObject;
using orquil::importdialog::CImportDialog;
using orquil::importdialog::CImportSmallDlg;
using orquil::importdialog::ImportDialogContext;
using orquil::test::U16Path;

namespace {

/// A camera of three pictures over two days, with small previews.
class PictureCamera final : public IImportController {
public:
    std::u16string GetDescription() override { return u"Camera"; }
    bool ListObjects(std::vector<DeviceObject>& list) override
    {
        list.clear();
        // The first two share one time and the third lies 400000 seconds later, more than four and
        // a half days, so they fall on two days in any time zone.
        const std::pair<const char*, std::int64_t> files[] = {
            {"IMG_0001.JPG", 1700000000}, {"IMG_0002.JPG", 1700000000}, {"IMG_0003.JPG", 1700400000}};
        for (const auto& [name, time] : files) {
            DeviceObject object;
            object.folder = "/DCIM/100CANON";
            object.name = name;
            // TransferToFile writes its file with this same size, so the listed and the copied
            // size agree.
            object.size = 3000;
            object.hasSize = true;
            object.mtime = time;
            list.push_back(object);
        }
        return true;
    }
    bool TransferToFile(const DeviceObject& object, const std::u16string& target, const ImportCopyProgress&) override
    {
        orquil::test::WriteBytes(fs::path(orquil::text::Utf16ToUtf8(target)), object.size);
        return true;
    }
    bool DeleteObject(const DeviceObject& object) override
    {
        // Only the name is kept, and a set merges repeats, so a file deleted twice would look the
        // same as one deleted once.
        deleted.insert(object.name);
        return true;
    }
    bool GetThumbnail(const DeviceObject&, std::vector<std::uint8_t>& data) override
    {
        // The picture is encoded as a real JPEG in memory, so whoever asks for the thumbnail has
        // bytes it can decode.
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        data.assign(bytes.begin(), bytes.end());
        return true;
    }
    std::set<std::string> deleted;
};

/// The dialog's context over a run engine and a recording catalogue, with answers scripted.
class ImportDialogDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::LoadImportStrings();
        orquil::test::EnsureApplication();
        ThreadLib::Initialize(31, 0);
        // The context only borrows the raw pointer, so the engine has to live longer than the
        // dialogs and imports that use it.
        engine = std::make_unique<CBackgroundEngine>();
        context.keyPath = u"Software\\ImportDialogDeviceTest";
        context.engine = engine.get();
        context.host = &host;
        // Presets left by an interrupted run would change how the dialog opens. The result is
        // ignored because the key is normally absent here.
        RegDeleteTreeW(HKEY_CURRENT_USER, context.keyPath.c_str());
    }
    void TearDown() override
    {
        // The engine goes first: left to the members' reverse destruction, context and host would
        // be gone before it.
        engine.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, context.keyPath.c_str());
    }

    orquil::test::ScratchFolder scratch{"import-dialog-device"};
    orquil::window::CScriptedPromptService prompts;
    // Declared after prompts so that it is destroyed before the service it points to.
    orquil::window::CScopedPromptService promptScope{&prompts};
    std::unique_ptr<CBackgroundEngine> engine;
    orquil::test::RecordingHost host;
    ImportDialogContext context;
};

TEST_F(ImportDialogDevice, ACamerasFilesAreGroupedCheckedAndImported)
{
    auto camera = std::make_shared<PictureCamera>();
    auto session = std::make_shared<CImportSession>(u"Camera", kImportSourceDevice);
    // The list holds a plain pointer to the session that takes ownership of it. The camera is
    // shared, so the test can still read its deletions after the import.
    session->SetFileList(std::make_unique<CDeviceFileList>(session.get(), camera));
    // Declared outside the block because the dialog dies at its end while the import goes on; the
    // QPointer turns null once the window is deleted.
    QPointer<CImportSmallDlg> window;
    {
        CImportDialog dialog(session, context);
        ASSERT_EQ(dialog.FileList()->count(), 3);
        ASSERT_EQ(dialog.GroupList()->topLevelItemCount(), 3); // all, then two days
        EXPECT_EQ(dialog.GroupList()->topLevelItem(1)->text(1), QStringLiteral("(1)")); // the newer day first
        EXPECT_FALSE(dialog.CheckedOnlyButton()->isEnabled());
        // findData gives -1 for a mode that is not offered, here the one that follows the source's
        // folders.
        EXPECT_LT(dialog.SubfolderModeCombo()->findData(5u), 0);
        // Thumbnails arrive after the constructor has returned, so the icon has to be waited for.
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return !dialog.FileList()->item(2)->icon().isNull(); }));
        dialog.GroupList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked); // IMG_0003 stays
        EXPECT_EQ(dialog.GroupList()->topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
        dialog.DestinationCombo()->setEditText(QString::fromStdU16String(scratch.U16("pictures")));
        dialog.DeleteCheck()->setChecked(true);
        ASSERT_TRUE(dialog.StartImport());
        window = dialog.GetStatusWindow();
    }
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return window && window->IsFinished(); }));
    EXPECT_EQ(orquil::test::FilesBelow(scratch.Path() / "pictures"),
              (std::set<std::string>{"IMG_0001.JPG", "IMG_0002.JPG"}));
    // Only the two copied pictures are deleted; the unchecked one stays on the camera although
    // deletion was asked for.
    EXPECT_EQ(camera->deleted, (std::set<std::string>{"IMG_0001.JPG", "IMG_0002.JPG"}));
    window->close();
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return window.isNull(); }));
    // TearDown resets the pointer again, which does nothing on an empty one.
    engine.reset();
}

TEST_F(ImportDialogDevice, APresetThatFollowsTheSourcesFoldersLeavesACameraWithoutASubfolderAndKeepsItsMode)
{
    // The folder must exist, since a preset whose destination is missing is not offered.
    fs::create_directories(scratch.Path() / "pictures");
    {
        // A preset made on a card: a subfolder per folder of the source (mode 5).
        CImportSettings presets;
        // The same root and key as the dialog's context, so the dialog finds the preset when it
        // opens.
        presets.Init(HKEY_CURRENT_USER, context.keyPath);
        auto preset = std::make_unique<ImportSettings>();
        preset->name = u"As on the card";
        preset->destination = PathToPidl(scratch.U16("pictures"), nullptr);
        preset->subfolderFlag = true;
        preset->subfolderMode = 5;
        // The default mark is what lets the dialog open on this preset without a choice being
        // made.
        preset->isDefault = true;
        presets.Add(std::move(preset));
        ASSERT_TRUE(presets.Save());
    }
    auto camera = std::make_shared<PictureCamera>();
    auto session = std::make_shared<CImportSession>(u"Camera", kImportSourceDevice);
    session->SetFileList(std::make_unique<CDeviceFileList>(session.get(), camera));
    QPointer<CImportSmallDlg> window;
    {
        CImportDialog dialog(session, context);
        EXPECT_EQ(dialog.PresetCombo()->currentText(), QStringLiteral("As on the card"));
        // No subfolder of a mode the camera does not offer, which would stop the import.
        EXPECT_FALSE(dialog.SubfolderCheck()->isChecked());
        ASSERT_TRUE(dialog.StartImport());
        EXPECT_TRUE(prompts.Questions().empty());
        window = dialog.GetStatusWindow();
    }
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return window && window->IsFinished(); }));
    EXPECT_EQ(orquil::test::FilesBelow(scratch.Path() / "pictures"),
              (std::set<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));
    window->close();
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return window.isNull(); }));
    // The last used record still follows the source's folders for the next card.
    CImportSettings stored;
    stored.Init(HKEY_CURRENT_USER, context.keyPath);
    stored.Load();
    const ImportSettings* last = nullptr;
    // The last used record is told from the named presets by its empty name. The pointer leads
    // into stored, so stored must outlive it, and a record of another type would give null.
    for (int index = 0; index < stored.GetCount(); ++index)
        if (stored.GetAt(index)->name.empty())
            last = dynamic_cast<const ImportSettings*>(stored.GetAt(index));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->subfolderMode, 5u);
    EXPECT_TRUE(last->subfolderFlag);
}

} // namespace
