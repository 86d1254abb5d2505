/*
 * Checks how an import source is picked from volumes, cameras and folders, and how it is named for
 * display. A fixture puts a fake volume provider in place and passes a fake device source to each
 * selection, with callbacks that record what was offered or that nothing was found. The volumes
 * point at real folders in a scratch directory, since whether a card holds pictures matters. The
 * kind passed in says what is wanted, and on success it says what was found, so tests set it again
 * before asking for something else.
 */
#include "ImportTestSupport.h"

#include "core/Volumes.h"
#include "import/ImportSourceSelection.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using orquil::test::ScratchFolder;
using orquil::test::U16Path;
using orquil::test::WriteBytes;

namespace {

class FakeVolumes final : public VolumeProvider {
public:
    // The list is read afresh on each call, so a test can change the volumes between two
    // selections.
    std::vector<VolumeInfo> GetVolumes() override { return volumes; }
    std::vector<VolumeInfo> volumes;
};

class FakeDevices final : public IImportDeviceSource {
public:
    void EnumerateDevices(const std::vector<std::u16string>& names) override
    {
        ++enumerations;
        volumeNames = names;
    }
    std::vector<ImportDeviceInfo> GetDevices() override { return devices; }
    // Indexing the map gives 0 for an ID without an entry, so a device counts as empty until a
    // test gives it objects.
    int CountObjects(const ImportDeviceInfo& device) override { return objects[device.objectId]; }
    void Release() override { ++releases; }

    std::vector<ImportDeviceInfo> devices;
    std::map<std::u16string, int> objects;
    std::vector<std::u16string> volumeNames;
    int enumerations = 0;
    int releases = 0;
};

class SourceSelection : public ::testing::Test {
protected:
    void SetUp() override { SetVolumeProvider(volumes); }
    // The provider is set outside the fixture and would outlast it, so it is taken back after each
    // test.
    void TearDown() override { SetVolumeProvider(nullptr); }

    VolumeInfo Volume(const char* folder, const char16_t* label, bool removable, bool optical, bool withFiles)
    {
        // DCIM is always created. An empty card is therefore one with the folder but no file in
        // it, not one without a folder.
        const fs::path root = scratch.Path() / folder;
        fs::create_directories(root / "DCIM");
        if (withFiles)
            WriteBytes(root / "DCIM/IMG_0001.JPG", 10);
        VolumeInfo volume;
        volume.root = U16Path(root);
        volume.device = std::string("/dev/sd") + folder;
        volume.label = label;
        volume.removable = removable;
        volume.optical = optical;
        return volume;
    }
    /// Runs a selection; rows offered to the chooser are recorded.
    int Select(std::uint32_t& kind, std::u16string& path, std::u16string& name, int row = 0)
    {
        ImportSourceChoices choices;
        // The chooser answers with a fixed row, or with -1 for a user who backs out. offered is
        // written only when the chooser runs and is not cleared between selections, so checking
        // that it is empty means something only until the first time it has run.
        choices.choose = [this, row](const std::vector<ImportSourceCandidate>& candidates) {
            offered = candidates;
            return row;
        };
        choices.nothingFound = [this] { ++nothingFound; };
        // The result is 1 for a source taken, 0 for none, and 2 when devices are present but hold
        // nothing.
        return SelectImportSource(kind, path, name, &devices, choices);
    }

    ScratchFolder scratch{"sources"};
    std::shared_ptr<FakeVolumes> volumes = std::make_shared<FakeVolumes>();
    FakeDevices devices;
    std::vector<ImportSourceCandidate> offered;
    int nothingFound = 0;
};

TEST_F(SourceSelection, OneCardAndNoCameraIsTakenWithoutAsking)
{
    // The second volume has files too, but it is neither removable nor optical and so is no
    // candidate.
    volumes->volumes = {Volume("card", u"CANON_DC", true, false, true), Volume("disk", u"Data", false, false, true)};
    std::uint32_t kind = kImportSourceRemovable;
    std::u16string path;
    std::u16string name;
    ASSERT_EQ(Select(kind, path, name), 1);
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(kind, kImportSourceRemovable);
    EXPECT_EQ(path, volumes->volumes[0].root);
    EXPECT_EQ(name, u"CANON_DC (" + volumes->volumes[0].root + u")");
    // The device source is told the names of the removable volumes only; "Data" is not among them.
    EXPECT_EQ(devices.volumeNames, (std::vector<std::u16string>{u"CANON_DC"}));
}

TEST_F(SourceSelection, ADeviceNamedAsAListedVolumeIsThatVolumeAndOfferedOnce)
{
    volumes->volumes = {Volume("card", u"EOS_DIGITAL", true, false, true)};
    // The first device matches the card's label but for letter case. Its seven objects must not
    // bring up a second entry for the same card.
    devices.devices = {{u"usb:001,005", u"eos_digital"}, {u"usb:001,006", u"Phone"}};
    devices.objects[u"usb:001,005"] = 7;
    std::uint32_t kind = kImportSourceRemovable;
    std::u16string path;
    std::u16string name;
    ASSERT_EQ(Select(kind, path, name, 0), 1);
    EXPECT_TRUE(offered.empty()); // the card alone: the phone holds nothing
    EXPECT_EQ(kind, kImportSourceRemovable);
    EXPECT_EQ(path, volumes->volumes[0].root);

    // A device of another name stands beside the card.
    devices.objects[u"usb:001,006"] = 3;
    // With three objects the phone becomes a second candidate, so the chooser is asked now; row 0
    // would be the card.
    ASSERT_EQ(Select(kind, path, name, 1), 1);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1].name, u"Phone");
}

TEST_F(SourceSelection, AnEmptyCardGivesWayToAPhoneWithPictures)
{
    volumes->volumes = {Volume("card", u"", true, false, false)};
    devices.devices = {{u"usb:001,004", u"Phone"}};
    devices.objects[u"usb:001,004"] = 12;
    std::uint32_t kind = kImportSourceRemovable;
    std::u16string path;
    std::u16string name;
    ASSERT_EQ(Select(kind, path, name), 1);
    EXPECT_TRUE(offered.empty());
    // The request was for a removable source, but the card has no file while the phone has 12
    // objects, so the kind changes along with the path.
    EXPECT_EQ(kind, kImportSourceDevice);
    EXPECT_EQ(path, u"usb:001,004");
    EXPECT_EQ(name, u"Phone");
}

TEST_F(SourceSelection, DiscsNeverAskTheDevicesAndEmptyDevicesLeadToTheAcquireRoad)
{
    volumes->volumes = {Volume("dvd", u"PHOTOS", false, true, true), Volume("card", u"", true, false, true)};
    devices.devices = {{u"cam", u"Camera"}};
    devices.objects[u"cam"] = 3;
    std::uint32_t kind = kImportSourceOptical;
    std::u16string path;
    std::u16string name;
    ASSERT_EQ(Select(kind, path, name), 1);
    // Asked for a disc, the selection leaves out both the card and the camera, though each holds
    // pictures.
    EXPECT_EQ(devices.enumerations, 0);
    EXPECT_EQ(path, volumes->volumes[0].root);

    volumes->volumes.clear();
    devices.objects[u"cam"] = 0;
    kind = kImportSourceDevice;
    EXPECT_EQ(Select(kind, path, name), 2);
    EXPECT_EQ(nothingFound, 0);
    // The count runs over both selections so far: the disc one did not enumerate devices, and this
    // one released them once.
    EXPECT_EQ(devices.releases, 1);

    devices.devices.clear();
    // With neither a volume nor a device left, the result is 0 and the callback runs, where an
    // empty camera gave 2 without it.
    kind = kImportSourceRemovable;
    EXPECT_EQ(Select(kind, path, name), 0);
    EXPECT_EQ(nothingFound, 1);
}

TEST_F(SourceSelection, OfTwoCamerasTheOneWithPicturesIsTakenAndSeveralAreOffered)
{
    devices.devices = {{u"cam1", u"First"}, {u"cam2", u"Second"}};
    // cam1 has no entry and so counts as empty, which leaves cam2 as the only candidate and
    // nothing to ask.
    devices.objects[u"cam2"] = 5;
    std::uint32_t kind = kImportSourceDevice;
    std::u16string path;
    std::u16string name;
    ASSERT_EQ(Select(kind, path, name), 1);
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(path, u"cam2");

    volumes->volumes = {Volume("card", u"", true, false, true)};
    // Now the card and both cameras hold pictures. The card comes first, so row 2 is cam2.
    devices.objects[u"cam1"] = 1;
    kind = kImportSourceRemovable;
    ASSERT_EQ(Select(kind, path, name, 2), 1);
    ASSERT_EQ(offered.size(), 3u);
    // Without a label, the name is only the root in brackets.
    EXPECT_EQ(offered[0].name, u"(" + volumes->volumes[0].root + u")");
    EXPECT_EQ(kind, kImportSourceDevice);
    EXPECT_EQ(path, u"cam2");
    // The kind is still the device one from the selection before. Two cameras with pictures make
    // the chooser run, and its -1 ends the selection with 0.
    EXPECT_EQ(Select(kind, path, name, -1), 0);
}

TEST_F(SourceSelection, FoldersAreNamedByTheirVolume)
{
    VolumeInfo share;
    // This folder is not created on disk; the names expected below come from the path and the
    // volume's own fields.
    share.root = U16Path(scratch.Path() / "net");
    share.device = "//photoserver/photos";
    share.network = true;
    volumes->volumes = {Volume("card", u"CARD", true, false, true), share};
    const std::u16string card = volumes->volumes[0].root;
    // The name is the last folder followed by its volume in brackets: the label for the card, the
    // server part of the device for the share. The root of a volume has no folder to put in front,
    // and a device name stays as it is.
    EXPECT_EQ(GetImportSourceDisplayName(card + u"/DCIM", kImportSourceFolder), u"DCIM (CARD)");
    EXPECT_EQ(GetImportSourceDisplayName(share.root + u"/2010", kImportSourceFolder), u"2010 (photoserver)");
    EXPECT_EQ(GetImportSourceDisplayName(share.root, kImportSourceFolder), u"(photoserver)");
    EXPECT_EQ(GetImportSourceDisplayName(u"Phone", kImportSourceDevice), u"Phone");

    ImportSourceChoices choices;
    // Choosing a folder goes through this callback alone: no chooser is set, and the devices are
    // not enumerated.
    choices.browseFolder = [&card](std::u16string& folder) {
        folder = card + u"/DCIM";
        return true;
    };
    std::uint32_t kind = kImportSourceFolder;
    std::u16string path;
    std::u16string name;
    ASSERT_EQ(SelectImportSource(kind, path, name, &devices, choices), 1);
    EXPECT_EQ(name, u"DCIM (CARD)");
    EXPECT_EQ(devices.enumerations, 0);
    // A user who closes the folder dialog without a choice ends the selection with 0.
    choices.browseFolder = [](std::u16string&) { return false; };
    EXPECT_EQ(SelectImportSource(kind, path, name, &devices, choices), 0);
}

} // namespace
