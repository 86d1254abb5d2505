/*
 * Checks how mounted volumes are found and described, first from a made-up mount table and then on
 * the running machine. The fixture writes the table to a temporary file and installs a provider
 * that reads it and asks a fake probe for the device facts, so the free functions behind it give
 * fixed answers. The later tests use the real mount table, disk space and change subscriptions,
 * and those that depend on the machine's set-up skip where it is lacking. The installed provider
 * is shared by the whole process, so a test that wants another one has to install it before
 * asking.
 */
#include "core/Volumes.h"

#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Nine lines in the form of the kernel's mountinfo, one of them malformed. Disks, a disc and a
// network share are mixed with what must not be listed: proc, tmpfs and a folder bound over
// /etc/hosts, whose root field is /var/lib/x instead of /. The doubled backslash leaves \040 in
// the text, the kernel's way to write a space in a path.
constexpr char kMountInfo[] = "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
                              "27 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                              "30 27 8:17 / /media/usb\\040stick rw,nosuid master:5 - vfat /dev/sdb1 rw\n"
                              "31 27 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
                              "32 27 8:2 /var/lib/x /etc/hosts rw - ext4 /dev/sda2 rw\n"
                              "33 27 0:40 / /mnt/nas rw - cifs //server/photos rw\n"
                              "34 27 0:23 / /dev/shm rw - tmpfs tmpfs rw\n"
                              "garbage line\n"
                              "35 27 8:18 / /media/usb rw - exfat /dev/sdb2 rw\n";

struct FakeProbe : DeviceProbe {
    std::map<std::string, DeviceFacts> facts;
    // operator[] makes default facts for a source that is not in the map, so an unlisted device
    // gets an answer with nothing filled in.
    DeviceFacts Probe(const MountEntry& mount) override { return facts[mount.source]; }
};

class Volumes : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::WriteFile(m_dir.path() / "mountinfo", kMountInfo);
        auto probe = std::make_shared<FakeProbe>();
        // The facts are label, identifier, ready-made serial, removable and optical. Between them
        // the devices cover a long UUID, a short identifier, no serial at all and a serial without
        // an identifier.
        probe->facts["/dev/sda2"] = {"root", "12345678-9abc-def0-1122-334455667788", std::nullopt, false, false};
        probe->facts["/dev/sdb1"] = {"MY STICK", "ABCD-1234", std::nullopt, true, false};
        probe->facts["/dev/sr0"] = {"HOLIDAY_2013", "", std::nullopt, true, true};
        probe->facts["/dev/sdb2"] = {"", "", 0x1234u, true, false};
        SetVolumeProvider(std::make_shared<MountTableVolumeProvider>((m_dir.path() / "mountinfo").string(), probe));
    }
    // Runs before m_dir is destroyed, so the provider is replaced while its table file still
    // exists.
    void TearDown() override { SetVolumeProvider(nullptr); }

    orquil::test::ScopedTempDir m_dir;
};

TEST_F(Volumes, ParsesTheMountTable)
{
    const auto entries = ParseMountInfo(kMountInfo);
    ASSERT_EQ(entries.size(), 8u) << "the malformed line is skipped";
    // Index 2 is the table's third line. Its optional field master:5 stands before the dash and
    // must not shift the type and source that follow the dash.
    EXPECT_EQ(entries[2].mountPoint, "/media/usb stick");
    EXPECT_EQ(entries[2].major, 8u);
    EXPECT_EQ(entries[2].minor, 17u);
    EXPECT_EQ(entries[2].fsType, "vfat");
    EXPECT_EQ(entries[2].source, "/dev/sdb1");
    // The parser keeps the bound folder with its root field; leaving it out is up to the provider,
    // as the next test shows.
    EXPECT_EQ(entries[4].root, "/var/lib/x");
}

TEST_F(Volumes, ListsDevicesAndSharesOnly)
{
    // Of the eight parsed entries five remain, in table order: proc, /etc/hosts and /dev/shm drop
    // out.
    const auto volumes = GetVolumeProvider()->GetVolumes();
    std::vector<std::u16string> roots;
    for (const VolumeInfo& v : volumes)
        roots.push_back(v.root);
    EXPECT_EQ(roots,
              (std::vector<std::u16string>{u"/", u"/media/usb stick", u"/media/cdrom", u"/mnt/nas", u"/media/usb"}));

    // The UUID's four-byte groups are XORed, lowest byte first: 12^9a^11^55, 34^bc^22^66 and
    // 56^de^33^77 each give CC, and 78^f0^44^88 gives 44, hence 0x44CCCCCC.
    EXPECT_EQ(volumes[0].serial, 0x44CCCCCCu);
    EXPECT_EQ(volumes[1].label, u"MY STICK");
    EXPECT_EQ(volumes[1].serial, 0xABCD1234u);
    EXPECT_TRUE(volumes[1].removable);
    EXPECT_TRUE(volumes[2].optical);
    EXPECT_FALSE(volumes[2].hasSerial);
    EXPECT_TRUE(volumes[3].network);
    EXPECT_EQ(volumes[4].serial, 0x1234u);
}

TEST_F(Volumes, AnswersForPathsOnTheVolumes)
{
    std::u16string label;
    ASSERT_TRUE(GetVolumeLabel(u"/media/usb stick/DCIM/100", label));
    EXPECT_EQ(label, u"MY STICK");
    ASSERT_TRUE(GetVolumeLabel(u"/media/usb stick2", label));
    EXPECT_EQ(label, u"root") << "a longer name is not inside the mount point";
    DWORD serial = 0;
    // Another mount point begins with the same text, so the volume with the space in its name must
    // not answer here.
    ASSERT_TRUE(GetDriveSerialNumber(u"/media/usb", serial));
    EXPECT_EQ(serial, 0x1234u);
    EXPECT_FALSE(GetDriveSerialNumber(u"/media/cdrom/x", serial));
    EXPECT_FALSE(GetDriveSerialNumber(u"relative", serial));
    EXPECT_TRUE(IsCdRomDrive(u"/media/cdrom"));
    EXPECT_FALSE(IsCdRomDrive(u"/media/usb"));
}

TEST_F(Volumes, DevicesAreProbedAgainOnlyWhenTheMountTableChanges)
{
    // Gives every device the same label, so that changing it later shows which answers were probed
    // anew.
    struct CountingProbe : DeviceProbe {
        std::atomic<int> probes{0};
        std::string label = "FIRST";
        DeviceFacts Probe(const MountEntry&) override
        {
            ++probes;
            return {label, "", std::nullopt, true, false};
        }
    };
    auto probe = std::make_shared<CountingProbe>();
    const fs::path table = m_dir.path() / "mountinfo";
    MountTableVolumeProvider provider(table.string(), probe);
    ASSERT_EQ(provider.GetVolumes().size(), 5u);
    // How many probes one listing takes is left open; the test only needs the number to stay the
    // same afterwards.
    const int once = probe->probes;
    EXPECT_GT(once, 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(provider.GetVolumes().size(), 5u);
    EXPECT_EQ(probe->probes, once) << "the same table answers from what was probed";

    probe->label = "SECOND";
    orquil::test::WriteFile(table, std::string(kMountInfo) + "36 27 8:33 / /media/card rw - vfat /dev/sdc1 rw\n");
    const std::vector<VolumeInfo> changed = provider.GetVolumes();
    ASSERT_EQ(changed.size(), 6u) << "a card mounted since is listed";
    EXPECT_GT(probe->probes, once);
    // The share /mnt/nas is passed over, because its label is not expected to come from the device
    // probe.
    for (const VolumeInfo& volume : changed)
        if (!volume.network) {
            EXPECT_EQ(volume.label, u"SECOND") << "every device is probed again with the new table";
        }
}

// The fake probe knows none of these loop devices, so the optical flag of the first two can only
// come from their file system type; the ext4 image is the counterexample.
TEST_F(Volumes, DiscFileSystemsAreOpticalWhateverTheirDevice)
{
    orquil::test::WriteFile(m_dir.path() / "images", "40 27 7:0 / /mnt/iso ro - iso9660 /dev/loop0 ro\n"
                                                    "41 27 7:1 / /mnt/udf ro - udf /dev/loop1 ro\n"
                                                    "42 27 7:2 / /mnt/ext rw - ext4 /dev/loop2 rw\n");
    SetVolumeProvider(std::make_shared<MountTableVolumeProvider>((m_dir.path() / "images").string(),
                                                                 std::make_shared<FakeProbe>()));
    const auto volumes = GetVolumeProvider()->GetVolumes();
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_TRUE(volumes[0].optical);
    EXPECT_TRUE(volumes[1].optical);
    EXPECT_FALSE(volumes[2].optical);
    EXPECT_TRUE(IsCdRomDrive(u"/mnt/iso/DCIM"));
}

TEST(VolumeSerials, FoldsIdentifiers)
{
    struct Case {
        const char* identifier;
        std::optional<DWORD> serial;
    };
    // Dashes do not count. Eight digits are the serial itself and sixteen give their last eight,
    // so the date 2013-05-01-12-34-56-00 becomes 0x12345600. The ten digits 1234567890 are folded
    // in four-byte groups, lowest byte first: 0x78563412 ^ 0x90 is 0x78563482. Without a digit
    // there is no serial.
    const Case cases[] = {
        {"ABCD-1234", 0xABCD1234u},
        {"0123456789ABCDEF", 0x89ABCDEFu},
        {"12345678-9abc-def0-1122-334455667788", 0x44CCCCCCu},
        {"2013-05-01-12-34-56-00", 0x12345600u},
        {"1234567890", 0x78563412u ^ 0x90u},
        {"", std::nullopt},
        {"----", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FoldSerial(c.identifier), c.serial) << c.identifier;
}

TEST(VolumesOfThisMachine, RootFileSystemHasASerial)
{
    SetVolumeProvider(nullptr);
    const auto root = FindVolumeForPath(u"/");
    if (!root)
        GTEST_SKIP() << "the root file system is not on a block device here (a container's overlay); no serial to find";
    EXPECT_EQ(root->root, u"/");
    if (!root->hasSerial)
        GTEST_SKIP() << "the root file system's device " << root->device
                     << " gives neither a UUID nor a serial here (no read access, no udev links)";
    DWORD serial = 0;
    EXPECT_TRUE(GetDriveSerialNumber(u"/usr/bin", serial));
    EXPECT_EQ(serial, root->serial);
    EXPECT_NE(serial, 0u);
}

// The kernel's table is not read again while the kernel reports no change: a mount or unmount
// made since the last answer must still show in the next one, not seconds later.
TEST(VolumesOfThisMachine, AMountOrUnmountShowsInTheNextAnswer)
{
    orquil::test::ScopedTempDir dir;
    // The table holds resolved paths, so a temporary folder reached through a symbolic link would
    // not compare equal.
    const std::u16string target = orquil::text::Utf8ToUtf16(fs::canonical(dir.path()).string());
    // A mount namespace of its own (one thread only may make one): the test's mounts stay there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // A failed assertion in the child would not reach the parent's results, so each outcome has
    // its own exit code. _exit also skips destructors, which keeps the child's copy of dir from
    // removing the parent's folder.
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
        MountTableVolumeProvider provider("/proc/self/mountinfo", std::make_shared<FakeProbe>());
        auto lists = [&] {
            for (const VolumeInfo& volume : provider.GetVolumes())
                if (volume.root == target)
                    return true;
            return false;
        };
        auto rootIsADevice = [&] {
            for (const VolumeInfo& volume : provider.GetVolumes())
                if (volume.root == u"/" && !volume.network)
                    return true;
            return false;
        };
        if (!rootIsADevice())
            ::_exit(78);
        if (lists())
            ::_exit(1);
        const std::string where = orquil::text::Utf16ToUtf8(target);
        // The root file system again at the folder: a volume of its own in the table.
        if (::mount("/", where.c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        if (!lists())
            ::_exit(2);
        // Asked again with nothing changed in between: the answer that is kept must still hold the
        // new mount.
        if (!lists())
            ::_exit(3);
        if (::umount(where.c_str()) != 0)
            ::_exit(4);
        ::_exit(lists() ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no mount namespace of its own here (needs root)";
    if (WEXITSTATUS(status) == 78)
        GTEST_SKIP() << "the root file system is not on a block device here";
    // Indexed by the child's exit code, 0 to 5; the check against 6 below guards the lookup.
    const char* steps[] = {"ok", "listed before the mount", "not listed after the mount",
                           "gone from the second answer after the mount", "the unmount failed",
                           "still listed after the unmount"};
    const int code = WEXITSTATUS(status);
    EXPECT_EQ(code, 0) << (code < 6 ? steps[code] : "the child failed");
}

TEST(VolumesOfThisMachine, DiskSpace)
{
    orquil::test::ScopedTempDir dir;
    std::uint64_t free = 0, total = 0;
    ASSERT_EQ(GetDiskSpace(orquil::text::Utf8ToUtf16(dir.path().string()), &free, &total), 1);
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, total);
    std::uint64_t freeAgain = 0;
    // A folder that does not exist yet still gets an answer, and the total may be left out with a
    // null pointer. An empty path gives 0.
    EXPECT_EQ(GetDiskSpace(orquil::text::Utf8ToUtf16((dir.path() / "not" / "yet").string()), &freeAgain, nullptr), 1);
    EXPECT_GT(freeAgain, 0u);
    EXPECT_EQ(GetDiskSpace(u"", &free, &total), 0);
}

} // namespace

TEST(VolumeChanges, SubscribersComeAndGoCleanly)
{
    // The system's mount table: subscribing starts the watcher, destroying the provider stops
    // it (a handler still registered is simply never called again).
    std::atomic<int> calls{0};
    {
        // The counter is declared outside this block so that it outlives the provider and the
        // handlers that refer to it.
        MountTableVolumeProvider provider;
        const int first = provider.Subscribe([&] { ++calls; });
        const int second = provider.Subscribe([&] { ++calls; });
        EXPECT_GT(first, 0);
        EXPECT_NE(first, second);
        provider.Unsubscribe(first);
        provider.Unsubscribe(first); // twice is harmless
        provider.Unsubscribe(second);
        provider.Subscribe([&] { ++calls; });
    }
}
