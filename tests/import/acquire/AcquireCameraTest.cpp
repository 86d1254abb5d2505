/*
 * Drives the camera controller, the transfer run and the wizard against a device held in memory,
 * so no hardware takes part. Each test fills a FakeCamera through Add before it builds a
 * CAcquireFLControllerWIA on it, and both share the camera by shared pointer. The test can
 * therefore still change the camera's answers afterwards and read back what was deleted. The first
 * tests call the controller directly, the next ones hand it to RunAcquireTransfer, and the last
 * let the wizard obtain it through its openDevice callback.
 */
#include "AcquireTestSupport.h"
#include "FakeSourceManager.h"

#include "import/acquire/AcquireTransfer.h"
#include "import/acquire/CAcquireDevicePages.h"
#include "import/acquire/CAcquireFLControllerWIA.h"
#include "import/acquire/CAcquireWizard.h"
#include "options/AcquireOptions.h"
#include "platform/window/PromptService.h"
#include "tests/support/PumpUntil.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace orquil::acquire;
using orquil::devices::DeviceObject;

namespace {

/// A camera of the device back end in memory: files with their bytes, answers that can be
/// refused or cut, a record of what was deleted.
class FakeCamera final : public IImportController {
public:
    std::u16string GetDescription() override { return u"Fake camera"; }
    bool ListObjects(std::vector<DeviceObject>& objects) override
    {
        objects = listed;
        return true;
    }
    // A refused name fails before a file is created, while a cut name writes half its bytes and
    // still answers true. For the 8 bytes of B.JPG that means 4 on disk and a reported success, so
    // the caller can notice only by comparing with the listed size.
    bool TransferToFile(const DeviceObject& object, const std::u16string& target,
                        const ImportCopyProgress& progress) override
    {
        if (refused.count(object.name))
            return false;
        // This has to be a copy: the cut shortens this one answer, and the stored contents stay
        // whole for later calls.
        std::string bytes = contents[object.name];
        if (cut.count(object.name))
            bytes.resize(bytes.size() / 2);
        // Half the bytes, then the rest, as a device reports its chunks; a stop leaves nothing.
        std::ofstream out(fs::path(target), std::ios::binary);
        out << bytes.substr(0, bytes.size() / 2);
        // An empty progress function means nobody can stop the copy. Otherwise it is called once
        // per file with half the size, 150 for 300 bytes, and never with the full size. The stream
        // is closed before the removal because Windows does not remove a file that is still open.
        if (progress && !progress(bytes.size() / 2)) {
            out.close();
            fs::remove(fs::path(target));
            return false;
        }
        // With an odd size the second part is the longer one: 5 bytes go out as 2 and then 3.
        out << bytes.substr(bytes.size() / 2);
        return true;
    }
    // Only the name is recorded. The object stays in the list and its contents stay too, so the
    // row numbers of a controller remain usable after a deletion.
    bool DeleteObject(const DeviceObject& object) override
    {
        if (undeletable.count(object.name))
            return false;
        deleted.push_back(object.name);
        return true;
    }
    // On false the caller's vector is left as it was; an answer of any length is passed on without
    // a limit, which leaves the limit to the controller.
    bool GetThumbnail(const DeviceObject& object, std::vector<std::uint8_t>& data) override
    {
        const auto found = thumbnails.find(object.name);
        if (found == thumbnails.end())
            return false;
        data = found->second;
        return true;
    }

    // Bytes are stored under the name alone, so two files of the same name in different folders
    // would share their contents; the tests keep the names distinct. The size field is filled even
    // when hasSize is false, so that flag alone says whether it counts.
    void Add(const std::string& folder, const std::string& name, const std::string& bytes, bool hasSize = true)
    {
        DeviceObject object;
        object.folder = folder;
        object.name = name;
        object.size = bytes.size();
        object.hasSize = hasSize;
        object.mtime = 1400000000;
        listed.push_back(object);
        contents[name] = bytes;
    }

    std::vector<DeviceObject> listed;
    std::map<std::string, std::string> contents;
    std::map<std::string, std::vector<std::uint8_t>> thumbnails;
    // These names are looked up at each call, so a test may change them after the controller was
    // built.
    std::set<std::string> refused, cut, undeletable;
    std::vector<std::string> deleted;
};

// Encodes the picture anew on each call; the tests compare the results of separate calls and so
// rely on equal bytes each time.
std::vector<std::uint8_t> SmallPng()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

// A missing file reads as an empty string, so the tests ask fs::exists where absence is what
// matters.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AcquireCameraControllerTest, ListsEveryFolderLevelAndLeavesOutGarbledAnswers)
{
    auto camera = std::make_shared<FakeCamera>();
    camera->Add("/store/DCIM/100CANON", "IMG_0001.JPG", "first");
    camera->Add("/store/DCIM/100CANON/sub", "MVI_0002.MOV", "movie");
    // A name with a separator in it, joined to a destination folder, would lead out of that folder
    // or into another one. Both such names must be missing from the rows.
    camera->Add("/store/DCIM", "../escape.jpg", "x");
    camera->Add("/store/DCIM", "a/b.jpg", "x");
    // Pushed by hand because Add takes the size from the bytes, and no test can hold 2^50 of them.
    // Five objects are listed in all, and two remain as rows.
    DeviceObject huge;
    huge.folder = "/store";
    huge.name = "HUGE.JPG";
    huge.size = std::uint64_t{1} << 50;
    huge.hasSize = true;
    camera->listed.push_back(huge);
    CAcquireFLControllerWIA controller(camera);
    ASSERT_EQ(controller.GetCount(), 2);
    EXPECT_EQ(controller.GetItemFileName(0), u"IMG_0001.JPG");
    EXPECT_EQ(controller.GetItemFileName(1), u"MVI_0002.MOV");
    EXPECT_EQ(controller.GetItemSourcePath(1), u"/store/DCIM/100CANON/sub/MVI_0002.MOV");
    EXPECT_EQ(controller.GetItemSize(0), 5u);
    // The device's seconds are shifted by a fixed offset and then scaled to ten million units a
    // second; unsigned 64-bit literals keep the product from overflowing an int.
    EXPECT_EQ(controller.GetItemTime(0), (1400000000ULL + 11644473600ULL) * 10000000ULL);
    EXPECT_EQ(controller.CheckedCount(), 2);
    EXPECT_TRUE(controller.CanDeleteFromDevice());
    EXPECT_EQ(controller.GetItemFileName(5), u"");

    // A camera whose first picture is protected is not offered a clean-up.
    {
        auto protectedCamera = std::make_shared<FakeCamera>();
        protectedCamera->Add("/store/DCIM", "IMG_0001.JPG", "first");
        protectedCamera->Add("/store/DCIM", "IMG_0002.JPG", "second");
        protectedCamera->listed[0].deletable = false;
        EXPECT_FALSE(CAcquireFLControllerWIA(protectedCamera).CanDeleteFromDevice());
        // The protected file is now in row 1 and the answer turns to true: the first row decides,
        // not the presence of a protected file somewhere in the list.
        std::swap(protectedCamera->listed[0], protectedCamera->listed[1]);
        EXPECT_TRUE(CAcquireFLControllerWIA(protectedCamera).CanDeleteFromDevice());
    }

    CAcquireFLControllerWIA empty(std::make_shared<FakeCamera>());
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_FALSE(empty.CanDeleteFromDevice()) << "nothing to delete is never offered";
    // A null device is a valid argument and behaves like an empty camera, so a transfer answers
    // false instead of reaching through the pointer.
    CAcquireFLControllerWIA none(nullptr);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_FALSE(none.TransferItem(0, u"/nowhere"));
}

TEST(AcquireCameraControllerTest, ACopyIsWholeOrAbsentAndDeletingStopsAtARefusal)
{
    acquire_test::Scratch dest("camera-dest");
    auto camera = std::make_shared<FakeCamera>();
    camera->Add("/s", "A.JPG", "aaaa");
    camera->Add("/s", "B.JPG", "bbbbbbbb");
    camera->Add("/s", "C.JPG", "cccc");
    camera->Add("/s", "D.JPG", "dd", false); // no size given: taken as it comes
    camera->cut = {"B.JPG"};
    camera->refused = {"C.JPG"};
    CAcquireFLControllerWIA controller(camera);
    struct Case {
        int row;
        bool copied;
        const char* bytes;
    };
    // Row 1 is the telling one: the device reports success with 4 of 8 bytes, and the controller
    // has to turn that into a failure with nothing left behind. Row 3 passes because without a
    // stated size there is nothing to compare its 2 bytes with.
    const Case cases[] = {{0, true, "aaaa"}, {1, false, nullptr}, {2, false, nullptr}, {3, true, "dd"}};
    for (const Case& c : cases) {
        const fs::path target = dest.Path() / fs::path(controller.GetItemFileName(c.row));
        SCOPED_TRACE(target.string());
        EXPECT_EQ(controller.TransferItem(c.row, target.u16string()), c.copied);
        EXPECT_EQ(fs::exists(target), c.copied);
        EXPECT_FALSE(fs::exists(fs::path(target.string() + ".partial"))) << "a partial copy stayed";
        if (c.copied) {
            EXPECT_EQ(ReadAll(target), c.bytes);
        }
    }
    // A cut copy never replaces the file that stood there.
    std::ofstream(dest.Path() / "B.JPG") << "kept";
    // B.JPG is still in the cut set, so this fails as before. The old file survives only if the
    // target is replaced after the new bytes proved complete.
    EXPECT_FALSE(controller.TransferItem(1, (dest.Path() / "B.JPG").u16string()));
    EXPECT_EQ(ReadAll(dest.Path() / "B.JPG"), "kept");
    // Nor does a copy touch a file of the user's under the name it is written to first.
    std::ofstream(dest.Path() / "Again.JPG.partial") << "mine";
    EXPECT_TRUE(controller.TransferItem(0, (dest.Path() / "Again.JPG").u16string()));
    EXPECT_EQ(ReadAll(dest.Path() / "Again.JPG"), "aaaa");
    EXPECT_EQ(ReadAll(dest.Path() / "Again.JPG.partial"), "mine");
    // With the plain .partial name taken, the copy needs another temporary name, and that one must
    // not stay behind either.
    EXPECT_FALSE(fs::exists(dest.Path() / "Again.JPG.partial1"));

    camera->undeletable = {"B.JPG"};
    // Row 0 is deleted, row 1 is refused and row 3 is never tried. Asked for alone, row 3 then
    // succeeds, which shows that the refusal and not the row was the reason.
    EXPECT_FALSE(controller.DeleteItems({0, 1, 3}));
    EXPECT_EQ(camera->deleted, std::vector<std::string>{"A.JPG"}) << "the walk stops at the refusal";
    EXPECT_TRUE(controller.DeleteItems({3}));
}

TEST(AcquireCameraControllerTest, SmallImagesComeFromTheDeviceWithinTheirLimit)
{
    auto camera = std::make_shared<FakeCamera>();
    camera->Add("/s", "A.JPG", "a");
    camera->Add("/s", "B.JPG", "b");
    camera->Add("/s", "C.JPG", "c");
    camera->thumbnails["A.JPG"] = SmallPng();
    // One byte above the limit is the smallest answer that must be dropped. The result is an empty
    // vector, the same as for a file without a thumbnail.
    camera->thumbnails["C.JPG"] = std::vector<std::uint8_t>(orquil::devices::kMaxThumbnailBytes + 1, 0);
    CAcquireFLControllerWIA controller(camera);
    EXPECT_EQ(controller.ReadItemThumbnail(0), SmallPng());
    EXPECT_TRUE(controller.ReadItemThumbnail(1).empty());
    EXPECT_TRUE(controller.ReadItemThumbnail(2).empty()) << "an absurd answer is no picture";
}

TEST(AcquireCameraControllerTest, TheTransferShowsBytesWithinAFileAndACancelStopsTheCopy)
{
    acquire_test::Scratch dest("camera-cancel");
    auto camera = std::make_shared<FakeCamera>();
    camera->Add("/s", "A.JPG", std::string(100, 'a'));
    camera->Add("/s", "B.JPG", std::string(300, 'b'));
    CAcquireFLControllerWIA controller(camera);
    AcquireTransferSettings settings;
    settings.destination = dest.U16();
    settings.deleteAfter = true;
    AcquireTransferServices services;
    std::atomic<bool> cancel{false};
    std::vector<std::uint64_t> seen;
    services.progress = [&](std::uint64_t done, std::uint64_t total, const std::u16string&) {
        EXPECT_EQ(total, 400u);
        seen.push_back(done);
        // The count runs over the whole transfer: 100 bytes of A plus half of B's 300 make 250.
        // The comparison is exact, so other file sizes need another number here. Setting the flag
        // inside the callback makes this same report answer that the copy should stop.
        if (done == 250) // halfway through B
            cancel = true;
    };
    const AcquireTransferResult result = RunAcquireTransfer(controller, settings, services, cancel);
    EXPECT_TRUE(result.cancelled);
    // Half of A's 100 bytes is reported once, which proves that counts arrive during a file and
    // not just between files.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 50u), 1) << "no count from within A";
    EXPECT_EQ(ReadAll(dest.Path() / "A.JPG"), std::string(100, 'a'));
    EXPECT_FALSE(fs::exists(dest.Path() / "B.JPG")) << "the stopped copy stayed";
    EXPECT_FALSE(fs::exists(dest.Path() / "B.JPG.partial"));
    EXPECT_EQ(result.written.size(), 1u);
    // A was copied whole and deleteAfter is set, yet it stays on the camera, because the cancel
    // came before the run was complete.
    EXPECT_TRUE(camera->deleted.empty()) << "a cancelled run deletes nothing from the device";

    // After the run the controller no longer reports into it.
    cancel = false;
    // The callback refers to local variables, so a controller that kept it beyond the run could
    // call into variables that are gone. The flag is cleared first so that the earlier cancel
    // cannot be what decides this copy.
    seen.clear();
    EXPECT_TRUE(controller.TransferItem(1, (dest.Path() / "B.JPG").u16string()));
    EXPECT_TRUE(seen.empty());
}

TEST(AcquireCameraControllerTest, TheTransferShowsTheCamerasOwnSmallImageWhereItHasOne)
{
    acquire_test::Scratch dest("camera-preview");
    auto camera = std::make_shared<FakeCamera>();
    camera->Add("/s", "A.JPG", "a");
    camera->Add("/s", "B.JPG", "b");
    camera->thumbnails["A.JPG"] = SmallPng();
    CAcquireFLControllerWIA controller(camera);
    AcquireTransferSettings settings;
    settings.destination = dest.U16();
    AcquireTransferServices services;
    std::vector<std::pair<std::vector<std::uint8_t>, std::u16string>> shown;
    // Exactly one of the two arguments is filled: the device's image with an empty path before the
    // copy, or the path of the finished copy with an empty image.
    services.preview = [&](const std::vector<std::uint8_t>& deviceImage, const std::u16string& path) {
        shown.emplace_back(deviceImage, path);
    };
    const std::atomic<bool> cancel{false};
    RunAcquireTransfer(controller, settings, services, cancel);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, SmallPng()) << "before its copy, from the device";
    EXPECT_TRUE(shown[0].second.empty());
    EXPECT_TRUE(shown[1].first.empty()) << "B has none: the copy is shown";
    EXPECT_EQ(shown[1].second, (dest.Path() / "B.JPG").u16string());
}

TEST(AcquireCameraWizardTest, ACameraIsCopiedThroughTheDevicePagesAndCleanedWhenAsked)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    acquire_test::Scratch pictures("camera-pictures");
    auto camera = std::make_shared<FakeCamera>();
    camera->Add("/store/DCIM/100CANON", "IMG_0001.JPG", "first");
    camera->Add("/store/DCIM/100CANON", "IMG_0002.JPG", "second");
    camera->thumbnails["IMG_0001.JPG"] = SmallPng();
    AcquireWizardServices services;
    services.keyPath = u"Software\\ZEL Systems\\AcquireCameraTest";
    services.picturesFolder = pictures.U16();
    services.transfer.askDuplicate = [] { return kDuplicateNumber; };
    std::vector<std::u16string> opened;
    // The wizard owns the controller it gets, but the controller shares the camera, so the test
    // can still read the camera's deletion record at the end.
    services.openDevice = [&](const std::u16string& device) -> std::unique_ptr<CAcquireFLController> {
        opened.push_back(device);
        return std::make_unique<CAcquireFLControllerWIA>(camera);
    };
    CAcquireOptions options(u"Software\\ZEL Systems\\AcquireCameraTest\\Options");
    options.AcquireDeleteFiles = 1;
    // The text holds a display name and an address divided by a newline; it reaches openDevice
    // whole, as the check on opened shows.
    const AcquireDeviceRequest request{1, u"Fake camera\nusb:001,004"};
    CAcquireWizard wizard(nullptr, &options, services, 0, &request);
    EXPECT_EQ(opened, std::vector<std::u16string>{request.text});
    EXPECT_FALSE(wizard.IsSyncMode()) << "a camera has no card rules";
    wizard.Start();
    ASSERT_EQ(wizard.GetActivePage(), wizard.ChoicePage());
    ASSERT_EQ(wizard.ChoicePage()->List()->count(), 2);
    // The device's small image shows once the worker read it.
    EXPECT_TRUE(orquil::test::PumpUntil([&] {
        // This role holds the row's mark that its image has arrived. The image comes from a worker
        // through the event loop, so the test has to pump events and cannot simply look once.
        return wizard.ChoicePage()->List()->item(0)->data(Qt::UserRole + 2).toBool();
    })) << "the camera's small image never showed";
    // With one of the two rows unticked, the checks at the end can tell a ticked file from one
    // that is merely listed, for the copy as well as for the deletion.
    wizard.ChoicePage()->List()->item(1)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    CAcquireName* name = wizard.NamePage();
    ASSERT_EQ(wizard.GetActivePage(), name);
    EXPECT_TRUE(name->DeleteFromDevice()->isEnabled());
    name->NewFolder()->setEditText(QStringLiteral("Shoot"));
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    // Pressing Next only starts the copy, so the files and the active page may be looked at only
    // after this wait.
    ASSERT_TRUE(wizard.TransferPage()->WaitForTransfer(60000));
    EXPECT_EQ(wizard.GetActivePage(), &wizard.FinishPage());
    EXPECT_EQ(ReadAll(pictures.Path() / "Shoot" / "IMG_0001.JPG"), "first");
    EXPECT_FALSE(fs::exists(pictures.Path() / "Shoot" / "IMG_0002.JPG"));
    EXPECT_EQ(camera->deleted, std::vector<std::string>{"IMG_0001.JPG"}) << "only the copied file goes";
}

TEST(AcquireCameraWizardTest, ACameraThatDoesNotAnswerLeavesTheScannerSourcePageFirst)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    AcquireWizardServices services;
    services.keyPath = u"Software\\ZEL Systems\\AcquireCameraTest";
    services.openDevice = [](const std::u16string&) -> std::unique_ptr<CAcquireFLController> { return nullptr; };
    fake_dsm::FakeDsm dsm; // no scanner of this machine is asked
    fake_dsm::g_dsm = &dsm;
    services.session.entry = &fake_dsm::FakeEntry;
    CAcquireOptions options(u"Software\\ZEL Systems\\AcquireCameraTest\\Options");
    const AcquireDeviceRequest request{1, u"Gone camera"};
    {
        // The inner block destroys the wizard while g_dsm still points to a living object. The
        // pointer is cleared only after that, so no later test finds it pointing to a local that
        // is gone.
        CAcquireWizard wizard(nullptr, &options, services, 0, &request);
        EXPECT_EQ(wizard.GetController(), nullptr);
        wizard.Start();
        EXPECT_EQ(wizard.GetActivePage(), &wizard.SourcePage());
    }
    fake_dsm::g_dsm = nullptr;
}

/// A camera that picks its pictures in its own dialog, which answers as told.
class DialogCamera final : public CAcquireFLControllerWIA {
public:
    // The counter is held by reference and has to outlive the controller; the test declares it
    // ahead of the wizard that owns the controller.
    DialogCamera(std::shared_ptr<IImportController> device, bool answer, int& asked)
        : CAcquireFLControllerWIA(std::move(device)), m_answer(answer), m_asked(asked)
    {
    }
    bool UsesDeviceDialog() const override { return true; }
    bool ShowDeviceDialog(QWidget*) override
    {
        ++m_asked;
        return m_answer;
    }

private:
    bool m_answer;
    int& m_asked;
};

TEST(AcquireCameraWizardTest, ADeviceDialogIsAskedBeforeTheSheetAndARefusalShowsNothing)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    auto camera = std::make_shared<FakeCamera>();
    camera->Add("/store/DCIM/100CANON", "IMG_0001.JPG", "first");
    struct Case {
        bool answer;
        int result;
        bool sheetShown;
    };
    // Both cases end in IDCANCEL, the first through the refused dialog and the second through the
    // Cancel press below, so the result alone cannot tell them apart and the sheet's visibility is
    // checked too.
    for (const Case& c : {Case{false, IDCANCEL, false}, Case{true, IDCANCEL, true}}) {
        SCOPED_TRACE(c.answer ? "accepted" : "refused");
        int asked = 0;
        AcquireWizardServices services;
        services.keyPath = u"Software\\ZEL Systems\\AcquireCameraTest";
        services.openDevice = [&](const std::u16string&) -> std::unique_ptr<CAcquireFLController> {
            return std::make_unique<DialogCamera>(camera, c.answer, asked);
        };
        CAcquireOptions options(u"Software\\ZEL Systems\\AcquireCameraTest\\Options");
        const AcquireDeviceRequest request{1, u"Fake camera"};
        CAcquireWizard wizard(nullptr, &options, services, 0, &request);
        EXPECT_EQ(wizard.ChoicePage(), nullptr) << "the device's dialog does the choosing";
        bool shown = false;
        orquil::ui::CPropertyPage* first = nullptr;
        // This has to be queued before DoModal, which blocks until the sheet closes. The wizard is
        // the timer's context, so if the refusal ends DoModal before the timer fires, the call is
        // dropped with the wizard and shown stays false.
        QTimer::singleShot(0, &wizard, [&] {
            shown = wizard.isVisible();
            first = wizard.GetActivePage();
            wizard.PressButton(orquil::ui::PSBTN_CANCEL);
        });
        EXPECT_EQ(wizard.DoModal(), c.result);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(shown, c.sheetShown);
        if (c.sheetShown) {
            EXPECT_EQ(first, wizard.NamePage()) << "the sheet opens on the name page";
        }
    }
}

} // namespace
