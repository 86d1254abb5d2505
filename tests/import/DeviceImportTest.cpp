#include "ImportTestSupport.h"

#include "import/CDeviceFileList.h"
#include "import/CImporter.h"
#include "platform/base/Text.h"
#include "platform/devices/CameraDevice.h"
#include "platform/devices/DeviceLibraries.h"
#include "platform/devices/MtpDevice.h"
#include "tests/support/ModuleRefusals.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <link.h>
#include <map>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using orquil::devices::CameraDevice;
using orquil::devices::DeviceObject;
using orquil::test::FilesBelow;
using orquil::test::HasError;
using orquil::test::ScratchFolder;
using orquil::test::U16Path;
using orquil::test::WriteBytes;

// The camera library's drivers leave start-up allocations behind when it unloads them; only a full
// stack reaches back to the library's loaders, which the leak checker's list names.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

namespace {

/// The test program is not beside the programs: the device module comes from the build.
void UseDeviceModule()
{
    orquil::devices::SetDeviceLibrariesModule(orquil::text::Utf8ToUtf16(ORQUIL_DEVICES_MODULE));
}

/// The folder camera of the camera library over a scratch folder: the real driver, no hardware.
std::unique_ptr<CameraDevice> FolderCamera(const fs::path& folder)
{
    UseDeviceModule();
    return CameraDevice::Open({"Directory Browse", "disk:" + folder.string()});
}

TEST(DeviceImport, TheFolderCameraListsDownloadsAndDeletes)
{
    orquil::test::LoadImportStrings();
    ScratchFolder scratch("camera");
    const fs::path card = scratch.Path() / "card";
    fs::create_directories(card / "DCIM/100TEST");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString((card / "DCIM/100TEST/IMG_0001.JPG").string()), "JPEG"));
    WriteBytes(card / "DCIM/100TEST/IMG_0001.CR2", 4000);
    WriteBytes(card / "DCIM/100TEST/MVI_0002.MOV", 6000);
    WriteBytes(card / "DCIM/100TEST/notes.txt", 10);

    auto camera = FolderCamera(card);
    ASSERT_NE(camera, nullptr);
    std::vector<DeviceObject> objects;
    ASSERT_TRUE(camera->ListObjects(objects));
    std::map<std::string, DeviceObject> byName;
    for (const DeviceObject& object : objects)
        byName[object.name] = object;
    ASSERT_EQ(byName.count("IMG_0001.CR2"), 1u);
    EXPECT_EQ(byName["IMG_0001.CR2"].folder, "/DCIM/100TEST");
    EXPECT_TRUE(byName["IMG_0001.CR2"].hasSize);
    EXPECT_EQ(byName["IMG_0001.CR2"].size, 4000u);
    EXPECT_GT(byName["MVI_0002.MOV"].mtime, 0);
    std::vector<std::uint8_t> thumbnail;
    if (camera->Thumbnail(byName["IMG_0001.JPG"], thumbnail)) {
        EXPECT_LE(thumbnail.size(), orquil::devices::kMaxThumbnailBytes);
    }

    auto session = std::make_shared<CImportSession>(u"Directory Browse", kImportSourceDevice);
    auto controller = std::make_shared<CCameraImportController>(std::move(camera));
    session->SetFileList(std::make_unique<CDeviceFileList>(session.get(), controller));
    auto& list = *static_cast<CDeviceFileList*>(session->GetFileList());
    ASSERT_EQ(list.GetItemCount(), 3); // the text file is no picture
    list.CheckAll(true);
    const fs::path destination = scratch.Path() / "out";
    session->destinationFolder = U16Path(destination);
    session->renameTemplate = u"Trip_###";
    session->keepMediaNames = true;
    session->deleteSources = true;
    orquil::test::RecordingHost host;
    CImporter importer(session, &host);
    importer.Run();
    EXPECT_TRUE(session->GetErrors().empty()) << QString::fromStdU16String(session->GetErrors().front()).toStdString();
    EXPECT_EQ(FilesBelow(destination), (std::set<std::string>{"Trip_001.CR2", "Trip_001.JPG", "MVI_0002.MOV"}));
    EXPECT_EQ(fs::file_size(destination / "Trip_001.CR2"), 4000u);
    // Deleted from the device after the import; what is no picture stays.
    EXPECT_EQ(FilesBelow(card), (std::set<std::string>{"DCIM/100TEST/notes.txt"}));
}

/// A device whose answers the test writes.
class FakeController final : public IImportController {
public:
    std::u16string GetDescription() override { return u"Fake"; }
    bool ListObjects(std::vector<DeviceObject>& list) override
    {
        list = objects;
        return true;
    }
    bool TransferToFile(const DeviceObject& object, const std::u16string& target, const ImportCopyProgress&) override
    {
        if (refuse.count(object.name))
            return false;
        const std::size_t size = shortBy.count(object.name) ? object.size - shortBy[object.name] : object.size;
        WriteBytes(fs::path(target), size);
        return true;
    }
    bool DeleteObject(const DeviceObject& object) override
    {
        deleted.push_back(object.name);
        return !refuseDelete.count(object.name);
    }
    bool GetThumbnail(const DeviceObject&, std::vector<std::uint8_t>&) override { return false; }

    std::vector<DeviceObject> objects;
    std::set<std::string> refuse;
    std::map<std::string, std::size_t> shortBy;
    std::set<std::string> refuseDelete;
    std::vector<std::string> deleted;
};

DeviceObject Object(const char* name, std::uint64_t size)
{
    DeviceObject object;
    object.folder = "/DCIM";
    object.name = name;
    object.size = size;
    object.hasSize = true;
    object.mtime = 1700000000;
    return object;
}

TEST(DeviceImport, RefusedAndCutTransfersAndRefusedDeletionsKeepTheDevicesCopy)
{
    orquil::test::LoadImportStrings();
    ScratchFolder scratch("fake-device");
    auto controller = std::make_shared<FakeController>();
    controller->objects = {Object("A.JPG", 100), Object("B.JPG", 5000), Object("C.JPG", 100), Object("D.JPG", 100),
                           Object("../E.JPG", 100), Object("..", 100), Object("F.txt", 100),
                           Object("G.JPG", UINT64_MAX)};
    controller->refuse = {"A.JPG"};
    controller->shortBy = {{"B.JPG", 1}};
    controller->refuseDelete = {"C.JPG"};
    auto session = std::make_shared<CImportSession>(u"Fake", kImportSourceDevice);
    session->SetFileList(std::make_unique<CDeviceFileList>(session.get(), controller));
    auto& list = *static_cast<CDeviceFileList*>(session->GetFileList());
    // Names with "/" or "..", non-pictures and absurd sizes never arrive.
    ASSERT_EQ(list.GetItemCount(), 4);
    list.CheckAll(true);
    session->destinationFolder = U16Path(scratch.Path() / "out");
    session->deleteSources = true;
    CImporter importer(session, nullptr);
    importer.Run();
    EXPECT_EQ(FilesBelow(scratch.Path()), (std::set<std::string>{"out/C.JPG", "out/D.JPG"}));
    EXPECT_TRUE(HasError(*session, u"/DCIM/A.JPG could not be imported"));
    EXPECT_TRUE(HasError(*session, u"/DCIM/B.JPG could not be imported"));
    EXPECT_TRUE(HasError(*session, u"/DCIM/C.JPG could not be deleted"));
    // Only complete copies lead to a deletion.
    EXPECT_EQ(controller->deleted, (std::vector<std::string>{"C.JPG", "D.JPG"}));
    EXPECT_EQ(session->GetBytesDone(), session->GetBytesTotal());
}

TEST(DeviceImport, ADevicesFilesComeInTheBrowsersNameOrderAsACardsDo)
{
    // The run's counter follows the rows: IMG_9 must come before IMG_10 on a phone too.
    auto controller = std::make_shared<FakeController>();
    controller->objects = {Object("IMG_10.JPG", 100), Object("img_100.JPG", 100), Object("IMG_9.JPG", 100),
                           Object("DSC_2.JPG", 100)};
    auto session = std::make_shared<CImportSession>(u"Fake", kImportSourceDevice);
    CDeviceFileList list(session.get(), controller);
    std::vector<std::u16string> names;
    for (int row = 0; row < list.GetItemCount(); ++row)
        names.push_back(list.GetItemFileName(row));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"DSC_2.JPG", u"IMG_9.JPG", u"IMG_10.JPG", u"img_100.JPG"}));
}

TEST(DeviceImport, APhoneIsCountedByWhatTheImportWouldOfferNotByEveryObject)
{
    // Contacts, documents, unsafe names and garbled sizes are no reason to offer the phone.
    FakeController phone;
    phone.objects = {Object("contacts.vcf", 100), Object("notes.txt", 100), Object("../IMG_1.JPG", 100),
                     Object("IMG_2.JPG", UINT64_MAX)};
    EXPECT_EQ(CDeviceFileList::CountOffered(phone), 0);
    phone.objects.push_back(Object("IMG_3.JPG", 100));
    phone.objects.push_back(Object("MVI_4.MOV", 100));
    EXPECT_EQ(CDeviceFileList::CountOffered(phone), 2);
    auto session = std::make_shared<CImportSession>(u"Fake", kImportSourceDevice);
    EXPECT_EQ(CDeviceFileList(session.get(), std::make_shared<FakeController>(phone)).GetItemCount(), 2);
}

TEST(DeviceImport, APhonesListingLeavesOutUnsafeNamesFoldersMetTwiceAndWhatLiesTooDeep)
{
    using orquil::devices::MtpListedObject;
    constexpr std::uint32_t root = 0xFFFFFFFFu;
    // What each folder of the fake phone answers, by storage and folder id.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<MtpListedObject>> answers;
    answers[{1, root}] = {{1, "DCIM", 0, 0, true}, {2, "..", 0, 0, true}, {3, "bad/name.jpg", 5, 0, false},
                          {4, "top.jpg", 7, 50, false}};
    answers[{1, 1}] = {{5, "100ANDRO", 0, 0, true}};
    // The device lists its own parent again inside, and a name with a colon.
    answers[{1, 5}] = {{10, "IMG_1.jpg", 100, 1000, false}, {1, "DCIM", 0, 0, true}, {11, "x:y.jpg", 1, 0, false}};
    answers[{2, root}] = {{1, "Music", 0, 0, true}};
    answers[{2, 1}] = {{20, "song.mp3", 300, 0, false}};
    // A chain of folders deeper than any walk goes.
    answers[{3, root}] = {{100, "d", 0, 0, true}};
    for (std::uint32_t id = 100; id < 150; ++id)
        answers[{3, id}] = {{id + 1, "d", 0, 0, true}, {id + 1000, "f.jpg", 1, 0, false}};
    int calls = 0;
    const auto list = [&](std::uint32_t storage, std::uint32_t parent) {
        ++calls;
        const auto found = answers.find({storage, parent});
        return found != answers.end() ? found->second : std::vector<MtpListedObject>();
    };
    std::vector<orquil::devices::DeviceObject> objects;
    std::map<std::string, std::uint32_t> ids;
    ASSERT_TRUE(orquil::devices::WalkMtpObjects({1, 2}, list, objects, ids));
    std::vector<std::string> paths;
    for (const auto& object : objects)
        paths.push_back(object.folder + "/" + object.name);
    // Folders are walked as they come: the files below DCIM before the later top.jpg.
    EXPECT_EQ(paths, std::vector<std::string>({"/store_00000001/DCIM/100ANDRO/IMG_1.jpg", "/store_00000001/top.jpg",
                                               "/store_00000002/Music/song.mp3"}));
    EXPECT_EQ(ids.at("/store_00000001/DCIM/100ANDRO/IMG_1.jpg"), 10u);
    EXPECT_EQ(objects[0].size, 100u);
    EXPECT_TRUE(objects[0].hasSize);
    EXPECT_EQ(objects[0].mtime, 1000);

    objects.clear();
    ids.clear();
    ASSERT_TRUE(orquil::devices::WalkMtpObjects({3}, list, objects, ids));
    EXPECT_EQ(objects.size(), static_cast<std::size_t>(orquil::devices::kMaxMtpFolderDepth));

    // A cancel ends the walk with what was found so far.
    objects.clear();
    ids.clear();
    calls = 0;
    EXPECT_FALSE(orquil::devices::WalkMtpObjects({3}, list, objects, ids, [&calls] { return calls >= 3; }));
    EXPECT_EQ(calls, 3);
}

/// The folder of the first mapped file whose path ends in name ("" when none is mapped).
fs::path MappedFolderOf(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos && line.size() >= name.size() &&
            line.compare(line.size() - name.size(), name.size(), name) == 0)
            return fs::path(line.substr(slash)).parent_path();
    }
    return {};
}

/// Objects the dynamic loader has mapped into this process since it started: a driver or port
/// library list read again maps every library of it anew. Other programs loading the same files
/// meanwhile do not count.
unsigned long long ObjectsLoadedSoFar()
{
    unsigned long long loaded = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t size, void* data) {
            if (size >= offsetof(dl_phdr_info, dlpi_adds) + sizeof info->dlpi_adds)
                *static_cast<unsigned long long*>(data) = info->dlpi_adds;
            return 1;
        },
        &loaded);
    return loaded;
}

// Opening a camera reads the camera library's driver and port lists only the first time: a later
// open, even of a card that appeared since, loads no other driver and no port library again.
TEST(DeviceImport, ACameraOpenedLaterReadsNoDriverOrPortListAgainAndStillFindsANewCard)
{
    ScratchFolder scratch("camera-lists");
    fs::create_directories(scratch.Path() / "first/DCIM");
    auto first = FolderCamera(scratch.Path() / "first");
    ASSERT_NE(first, nullptr);
    // The opened camera keeps its driver and its port library mapped: a later open maps nothing.
    ASSERT_FALSE(MappedFolderOf("/directory.so").empty());
    ASSERT_FALSE(MappedFolderOf("/disk.so").empty());
    const unsigned long long loadedBefore = ObjectsLoadedSoFar();
    ASSERT_GT(loadedBefore, 0u);

    WriteBytes(scratch.Path() / "later/DCIM/100TEST/IMG_0001.JPG", 300);
    auto later = FolderCamera(scratch.Path() / "later");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(ObjectsLoadedSoFar(), loadedBefore);

    // A port no library knows, even after its list is read again, opens nothing; the cameras
    // already open keep working after the list they were found in is gone.
    EXPECT_EQ(CameraDevice::Open({"Directory Browse", "usbscsi:/dev/no-such-device"}), nullptr);
    EXPECT_EQ(CameraDevice::Open({"No Such Camera Model", "disk:" + (scratch.Path() / "later").string()}), nullptr);
    std::vector<DeviceObject> objects;
    ASSERT_TRUE(later->ListObjects(objects));
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].name, "IMG_0001.JPG");
    objects.clear();
    EXPECT_TRUE(first->ListObjects(objects));
    EXPECT_TRUE(objects.empty());
}

// Device threads open cameras at once; the kept lists are read by one of them and serve them all.
TEST(DeviceImport, CamerasOpenedFromSeveralThreadsAtOnceAllOpen)
{
    ScratchFolder scratch("camera-threads");
    constexpr int kThreads = 6;
    UseDeviceModule();
    std::vector<std::unique_ptr<CameraDevice>> cameras(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        const fs::path card = scratch.Path() / ("card" + std::to_string(i));
        WriteBytes(card / "DCIM/IMG_0001.JPG", 100 + i);
        threads.emplace_back([&cameras, i, card] {
            cameras[i] = CameraDevice::Open({"Directory Browse", "disk:" + card.string()});
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(cameras[i], nullptr);
        std::vector<DeviceObject> objects;
        ASSERT_TRUE(cameras[i]->ListObjects(objects));
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0].size, static_cast<std::uint64_t>(100 + i));
    }
}

} // namespace

// The camera and phone libraries are mapped only once devices are looked for; a module that
// cannot be opened finds no device and is named, and the real one opens after it.
TEST(DeviceImport, TheDeviceLibrariesWaitForTheFirstLookAndAMissingModuleIsNamed)
{
    using orquil::test::IsMapped;
    const bool opened = IsMapped(orquil::devices::kDeviceLibrariesModuleName);
    ASSERT_TRUE(opened || (!IsMapped("libgphoto2") && !IsMapped("libmtp"))) << "the device libraries are loaded at start";
    ScratchFolder scratch("device-module");
    fs::create_directories(scratch.Path() / "card");
    for (const orquil::test::RefusedModule& c : orquil::test::RefusedModules(scratch.Path(), orquil::devices::kDeviceLibrariesEntryName)) {
        SCOPED_TRACE(c.what);
        orquil::devices::SetDeviceLibrariesModule(orquil::text::Utf8ToUtf16(c.module));
        EXPECT_TRUE(CameraDevice::Detect().empty());
        EXPECT_FALSE(CameraDevice::Open({"Directory Browse", "disk:" + (scratch.Path() / "card").string()}));
#if defined(ORQUIL_HAVE_MTP)
        EXPECT_TRUE(orquil::devices::MtpDevice::Detect().empty());
        EXPECT_FALSE(orquil::devices::MtpDevice::Open({1, 1, {}}));
#endif
        const std::string error = orquil::text::Utf16ToUtf8(orquil::devices::DeviceLibrariesError());
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
    EXPECT_TRUE(opened || !IsMapped("libgphoto2"));

    auto camera = FolderCamera(scratch.Path() / "card");
    ASSERT_TRUE(camera) << orquil::text::Utf16ToUtf8(orquil::devices::DeviceLibrariesError());
    EXPECT_TRUE(orquil::devices::DeviceLibrariesError().empty());
    EXPECT_TRUE(IsMapped("libgphoto2"));
    std::vector<DeviceObject> objects;
    EXPECT_TRUE(camera->ListObjects(objects));
    EXPECT_TRUE(objects.empty());
}
