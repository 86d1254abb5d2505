// The disc engine on the scripted back end: writers, disc families, speeds, waiting for a disc,
// progress reports, cancelling, erasing, and the disc layout walk with its limits.

#include "BurnTestSupport.h"
#include "FakeBurnBackend.h"
#include "output/burn/BurnDiscLayout.h"
#include "output/burn/BurnEngine.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace orquil::test;

namespace {

// Makes one drive record for a script. Eject and lock are both switched on, because the writing
// test counts on a lock and an unlock around the write. A media mask of 0 makes a drive that can
// write nothing, which the engine must leave out of its list.
BackendDrive Writer(const char* device, std::uint32_t media)
{
    BackendDrive drive;
    drive.device = device;
    drive.media = media;
    drive.canEject = true;
    drive.canLock = true;
    return drive;
}

// Brings an engine as far as the tests need it: created, drives listed, drive 0 open. The back end
// goes on working with the caller's script, so a test may change the script afterwards and read
// its counters back; the script therefore has to outlive the engine. A failure in any of the three
// steps gives a null pointer.
std::unique_ptr<CBurnEngine> OpenEngine(FakeBurnScript& script)
{
    // A test that lists its own drives keeps them. Otherwise one drive that writes CD, DVD-R and
    // DVD+R is put into the caller's script, which is enough for the disc families used with this
    // helper.
    if (script.drives.empty())
        script.drives = {Writer("/dev/sr0", kWritesCD | kWritesDVDMinus | kWritesDVDPlus)};
    auto engine = CBurnEngine::Create(std::make_unique<FakeBurnBackend>(script));
    if (!engine || !engine->EnumerateDrives() || !engine->OpenDrive(0))
        return nullptr;
    return engine;
}

// One call of the engine's progress callback. The code holds the kind of report in its upper 16
// bits and the percentage in its lower 16, and the value is the estimated time left in seconds.
struct Report {
    std::uint32_t code;
    std::uint32_t value;
};

// The engine hands the user pointer back as a bare void pointer, so it must be the address of a
// vector of Report; any other type would be misread here without a warning from the compiler.
void Collect(void* user, std::uint32_t code, std::uint32_t value)
{
    static_cast<std::vector<Report>*>(user)->push_back({code, value});
}

} // namespace

// The index of a listed drive is its place among the writers, not among the drives the back end
// found. /dev/sr0 writes nothing and drops out, so /dev/sr1 moves up to index 0 and /dev/sr2 to
// index 1. OpenDrive takes these shifted numbers.
TEST(BurnEngine, ListsOnlyWritersByPosition)
{
    FakeBurnScript script;
    script.drives = {Writer("/dev/sr0", 0), Writer("/dev/sr1", kWritesCD), Writer("/dev/sr2", kWritesBDR)};
    auto engine = CBurnEngine::Create(std::make_unique<FakeBurnBackend>(script));
    ASSERT_TRUE(engine);
    ASSERT_TRUE(engine->EnumerateDrives());
    std::vector<BurnDrive> drives;
    ASSERT_TRUE(engine->GetDrives(drives));
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].device, "/dev/sr1");
    EXPECT_EQ(drives[0].index, 0);
    EXPECT_EQ(drives[1].index, 1);

    // A back end that cannot start leaves nothing to work with, so Create answers with a null
    // pointer instead of an engine whose later calls would fail one by one.
    FakeBurnScript none;
    none.startFails = true;
    EXPECT_EQ(CBurnEngine::Create(std::make_unique<FakeBurnBackend>(none)), nullptr);
}

TEST(BurnEngine, DiscFamiliesAndDualLayers)
{
    // The disc's profile number picks the family. For Blu-ray the profile does not tell the layers
    // apart, so there the size decides, and one byte over the single-layer size already makes the
    // disc dual-layer.
    struct Case {
        const char* what;
        int profile;
        BackendDisc::Status status;
        // Free and used bytes count together for the Blu-ray size. The written disc has 5.0 GB
        // free and 20.1 GB used; neither figure passes a single layer, but their sum of 25.1 GB
        // does.
        std::int64_t freeBytes, usedBytes;
        // The one speed the drive offers. It has to lie in the range of the disc's family: at 90
        // the blank CD is refused although its profile and status are fine, since no usable speed
        // is left.
        std::uint32_t speed;
        bool valid;
        int kind;
    } cases[] = {
        {"blank CD-R", 0x09, BackendDisc::kBlank, 737'280'000, 0, 2800, true, kMediaCD},
        {"DVD+R", 0x1B, BackendDisc::kBlank, 4'700'000'000, 0, 5540, true, kMediaDVD},
        {"DVD-R DL", 0x15, BackendDisc::kBlank, 8'500'000'000, 0, 5540, true, kMediaDVDDualLayer},
        {"DVD+R DL", 0x2B, BackendDisc::kBlank, 8'500'000'000, 0, 5540, true, kMediaDVDDualLayer},
        {"BD-R at the single-layer size", 0x41, BackendDisc::kBlank, kSingleLayerBDBytes, 0, 8991, true, kMediaBD},
        {"BD-R one byte more", 0x41, BackendDisc::kBlank, kSingleLayerBDBytes + 1, 0, 8991, true, kMediaBDDualLayer},
        {"written BD-RE over the size", 0x43, BackendDisc::kAppendable, 5'000'000'000, 20'100'000'000, 8991, true,
         kMediaBDDualLayer},
        {"no disc", 0, BackendDisc::kEmpty, 0, 0, 2800, false, kMediaNone},
        {"unusable", 0x10, BackendDisc::kUnusable, 0, 0, 2800, false, kMediaNone},
        {"no speed in the family's range", 0x09, BackendDisc::kBlank, 737'280'000, 0, 90, false, kMediaNone},
    };
    // A fresh script and engine per row keep the record of one disc from standing in for the next,
    // which matters for the rows that expect no valid record.
    for (const Case& c : cases) {
        FakeBurnScript script;
        script.disc.profile = c.profile;
        script.disc.status = c.status;
        script.disc.freeBytes = c.freeBytes;
        script.disc.usedBytes = c.usedBytes;
        script.speeds = {c.speed};
        auto engine = OpenEngine(script);
        ASSERT_TRUE(engine) << c.what;
        std::int32_t attention = 0;
        EXPECT_EQ(engine->ReadDiscInfo(attention), c.valid) << c.what;
        DiscInfo info;
        EXPECT_EQ(engine->GetDiscInfo(info), c.valid) << c.what;
        if (c.valid) {
            EXPECT_EQ(info.Kind(), c.kind) << c.what;
            // Blank and appendable are separate answers. A blank disc counts as appendable too, so
            // the second check holds for each valid row while the first holds only for the blank
            // ones.
            EXPECT_EQ(info.IsBlank, c.status == BackendDisc::kBlank) << c.what;
            EXPECT_TRUE(info.IsAppendable) << c.what;
        }
    }
}

// A speed gets the label of the nearest entry in the table of its family. 6743 and 6744 KB/s lie
// on either side of the middle between 1x and 2x for Blu-ray, so one more KB/s changes the label.
// Speeds too far outside the table, such as 100 or 9999 for a CD, get an empty label, as does any
// speed without a disc kind.
TEST(BurnEngine, SpeedLabelsTakeTheNearerEntry)
{
    struct Case {
        int kind;
        std::uint32_t kbps;
        const char16_t* label;
    } cases[] = {
        {kMediaCD, 3520, u"20.0x"}, {kMediaCD, 2800, u"16.0x"}, {kMediaCD, 9152, u"52.0x"},
        {kMediaCD, 100, u""},       {kMediaCD, 9999, u""},      {kMediaBD, 6743, u"1.0x"},
        {kMediaBD, 6744, u"2.0x"},  {kMediaDVD, 3324, u"2.4x"}, {kMediaDVDDualLayer, 22160, u"16.0x"},
        {kMediaNone, 2800, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpeedLabel(c.kind, c.kbps), c.label) << c.kind << " " << c.kbps;

    FakeBurnScript script;
    script.disc.profile = 0x09;
    script.disc.status = BackendDisc::kBlank;
    // The drive's list is unsorted, holds 3520 twice and has one speed with no label. What comes
    // out is sorted and free of both: 706 gives 4.0x, 1400 gives 8.0x, 3520 gives 20.0x once, and
    // 100 is dropped.
    script.speeds = {3520, 706, 3520, 100, 1400};
    auto engine = OpenEngine(script);
    std::int32_t attention = 0;
    ASSERT_TRUE(engine->ReadDiscInfo(attention));
    std::vector<WriteSpeed> speeds;
    ASSERT_TRUE(engine->GetWriteSpeeds(speeds));
    ASSERT_EQ(speeds.size(), 3u);
    EXPECT_EQ(speeds[0].label, u"4.0x");
    EXPECT_EQ(speeds[1].label, u"8.0x");
    EXPECT_EQ(speeds[2].label, u"20.0x");
}

TEST(BurnEngine, CancelDuringDetectionFailsTheRead)
{
    FakeBurnScript script;
    script.disc.profile = 0x1B;
    script.disc.status = BackendDisc::kBlank;
    script.speeds = {5540, 11080};
    // The hook needs the engine, but the engine is opened from the script that holds the hook. The
    // pointer is captured by reference and filled in after opening; that is early enough because
    // the speeds are asked for in ReadDiscInfo.
    CBurnEngine* engineSeen = nullptr;
    script.duringSpeedList = [&] { engineSeen->Cancel(); };
    auto engine = OpenEngine(script);
    engineSeen = engine.get();
    std::int32_t attention = 0;
    EXPECT_FALSE(engine->ReadDiscInfo(attention));
    // The cancel arrives when the profile and status are already known. Even so no half-filled
    // record may remain: the disc stays invalid and the speeds cannot be fetched. The back end is
    // told of the cancel exactly once.
    EXPECT_FALSE(engine->IsDiscInfoValid());
    std::vector<WriteSpeed> speeds;
    EXPECT_FALSE(engine->GetWriteSpeeds(speeds));
    EXPECT_EQ(script.cancels, 1);
}

TEST(BurnEngine, WaitingForADiscRetriesOnlySlowFailures)
{
    TestClock clock;
    // Each scripted answer carries the time it takes on the test clock. A failure after 100 is
    // taken as a missing disc, while failures after 5000 and 6000 are taken as a drive still
    // spinning up and lead to another test. With no answers scripted the drive is ready at once.
    struct Case {
        const char* what;
        std::deque<std::pair<IBurnBackend::Ready, long long>> answers;
        BackendDisc::Status status;
        bool present;
        // Answers still in the queue afterwards. After the quick failure the waiting kReady must
        // be left untouched, which shows that no second test was made; after the two slow failures
        // the queue is empty.
        std::size_t left;
    } cases[] = {
        {"ready at once", {}, BackendDisc::kBlank, true, 0},
        {"quick failure means no disc", {{IBurnBackend::kNotReady, 100}, {IBurnBackend::kReady, 0}}, BackendDisc::kBlank,
         false, 1},
        {"slow failure is tested again",
         {{IBurnBackend::kNotReady, 6000}, {IBurnBackend::kNotReady, 5000}, {IBurnBackend::kReady, 0}},
         BackendDisc::kBlank, true, 0},
        {"ready but unusable keeps the preset", {}, BackendDisc::kUnusable, false, 0},
    };
    for (Case& c : cases) {
        FakeBurnScript script;
        script.clock = &clock;
        script.disc.profile = 0x1B;
        script.disc.status = c.status;
        auto engine = OpenEngine(script);
        // The answers are put in after the engine is open, so what is missing from the queue at
        // the end was used by WaitForDisc and not by the opening.
        script.readiness = c.answers;
        bool present = false;
        if (c.status == BackendDisc::kUnusable)
            present = false;
        engine->WaitForDisc(present);
        EXPECT_EQ(present, c.present) << c.what;
        EXPECT_EQ(script.readiness.size(), c.left) << c.what;
    }
}

TEST(BurnEngine, WritingReportsProgressAndACancelAfterTheWriteIsNoSuccess)
{
    // A cancel and a library error both make WriteTree answer false, but they differ in what stays
    // behind: after a cancel the tree is kept for another try, after a library error it is gone
    // and has to be built again.
    struct Case {
        const char* what;
        bool cancelDuring;
        bool fails;
        bool result;
        bool treeKept;
    } cases[] = {
        {"written", false, false, true, true},
        {"cancel seen after the write", true, false, false, true},
        {"library error", false, true, false, false},
    };
    for (const Case& c : cases) {
        FakeBurnScript script;
        script.disc.profile = 0x1B;
        script.disc.status = BackendDisc::kBlank;
        script.disc.freeBytes = 4'700'000'000;
        script.speeds = {5540};
        script.writeFails = c.fails;
        // The back end's own event codes, each with a total and a done count; the counts matter
        // for the two progress events. Seven events go in and the test expects six reports, so one
        // of them passes without a report.
        script.writeEvents = {{4, 0, 0}, {40, 0, 0}, {12, 1000, 250}, {12, 1000, 1000}, {41, 0, 0}, {27, 0, 0}, {99, 0, 0}};
        auto engine = OpenEngine(script);
        CBurnEngine* raw = engine.get();
        if (c.cancelDuring)
            script.duringWrite = [raw] { raw->Cancel(); };
        std::int32_t attention = 0;
        ASSERT_TRUE(engine->ReadDiscInfo(attention));
        engine->NewTree();
        // The path does not exist. The scripted back end takes the tree without opening the files,
        // so a write can succeed with a name alone.
        engine->AddFile(u"/nowhere/a.jpg", u"a.jpg", 0);
        ASSERT_TRUE(engine->PrepareWrite(u"LABEL", 0, "Orquil Vantor 7", false)) << c.what;
        EXPECT_FALSE(engine->TreeExceedsFreeSpace());
        std::vector<Report> reports;
        EXPECT_EQ(engine->WriteTree(&Collect, &reports), c.result) << c.what;
        EXPECT_EQ(engine->HasTree(), c.treeKept) << c.what;
        // The phase returns to 0 after success, cancel and error alike. Erasing differs: there a
        // failed blank leaves phase 2 standing.
        EXPECT_EQ(engine->GetPhase(), 0u) << c.what;
        if (c.fails)
            continue;
        ASSERT_EQ(reports.size(), 6u) << c.what;
        EXPECT_EQ(reports[0].code, 0u);
        EXPECT_EQ(reports[1].code, 1u << 16);
        // 750 blocks left at 5540 KB/s, 2770 blocks a second.
        EXPECT_EQ(reports[2].code, (2u << 16) | 25u);
        // 750 blocks at 2770 a second take about 0.27 seconds, and the whole seconds of that are
        // 0. The rate follows from 2 KB per block: 5540 divided by 2.
        EXPECT_EQ(reports[2].value, 0u);
        EXPECT_EQ(reports[3].code, (2u << 16) | 100u);
        EXPECT_EQ(reports[4].code, (4u << 16) | 100u);
        EXPECT_EQ(reports[5].code, (3u << 16) | 100u);
        EXPECT_EQ(script.writtenIds.back().bibliographicFile, "Bibliogrpahic File Identifier");
        EXPECT_EQ(script.writtenIds.back().label, u"LABEL");
        // The tray is locked once and released once, also in the run that is cancelled; a missing
        // unlock would leave the disc shut in the drive.
        EXPECT_EQ(script.locks, 1);
        EXPECT_EQ(script.unlocks, 1);
    }
}

// The tree stays in the engine after a successful write. The last argument of PrepareWrite asks
// for its reuse, so the second copy writes the same nodes without the files being added again.
TEST(BurnEngine, ASecondCopyReusesTheTreeAndTooLargeTreesAreRefused)
{
    FakeBurnScript script;
    script.disc.profile = 0x09;
    script.disc.status = BackendDisc::kBlank;
    script.disc.freeBytes = 737'280'000;
    script.speeds = {2800};
    auto engine = OpenEngine(script);
    std::int32_t attention = 0;
    ASSERT_TRUE(engine->ReadDiscInfo(attention));
    engine->NewTree();
    engine->AddFile(u"/nowhere/a.jpg", u"a.jpg", 1234);
    ASSERT_TRUE(engine->PrepareWrite(u"TRIP", -1, "app", false));
    // The image may fill the disc to the last byte: 737,280,000 bytes into as many free ones is
    // accepted. One byte more, further down, is refused, and that refusal also throws the tree
    // away.
    script.imageBytes = 737'280'000;
    EXPECT_FALSE(engine->TreeExceedsFreeSpace());
    ASSERT_TRUE(engine->WriteTree(nullptr, nullptr));
    // Counted between the two copies, because preparing the second one must not grab the drive
    // anew; the number has to be the same after PrepareWrite as before it.
    const int grabs = script.grabs;
    ASSERT_TRUE(engine->PrepareWrite(u"TRIP", -1, "app", true));
    EXPECT_EQ(script.grabs, grabs);
    ASSERT_TRUE(engine->WriteTree(nullptr, nullptr));
    ASSERT_EQ(script.written.size(), 2u);
    ASSERT_EQ(script.written[1].nodes.size(), script.written[0].nodes.size());
    // Node 0 is the root of the tree, so the first added file stands at index 1. Its name and time
    // must have come through the second write unchanged.
    EXPECT_EQ(script.written[1].nodes[1].name, u"a.jpg");
    EXPECT_EQ(script.written[1].nodes[1].time, 1234);

    script.imageBytes = 737'280'001;
    EXPECT_TRUE(engine->TreeExceedsFreeSpace());
    EXPECT_FALSE(engine->HasTree());
}

TEST(BurnEngine, ErasingAnswersWhetherTheDiscIsBlankAfterwards)
{
    // Type 0 is the fast erase and type 1 the full one. The answer rests on the disc's status read
    // afterwards: an erase that runs without an error but leaves the disc appendable still counts
    // as failed.
    struct Case {
        const char* what;
        int type;
        bool fails;
        BackendDisc::Status after;
        bool result;
        // After a good erase the old disc record no longer describes the disc and is dropped, so
        // ReadDiscInfo has to run before the next write. After a failure the record stays valid.
        bool recordKept;
        std::uint32_t phase;
    } cases[] = {
        {"fast erase", 0, false, BackendDisc::kBlank, true, false, 0},
        {"full erase", 1, false, BackendDisc::kBlank, true, false, 0},
        {"not blank afterwards", 0, false, BackendDisc::kAppendable, false, true, 0},
        {"blank fails", 0, true, BackendDisc::kBlank, false, true, 2},
    };
    for (const Case& c : cases) {
        FakeBurnScript script;
        script.disc.profile = 0x1A;
        script.disc.status = BackendDisc::kAppendable;
        script.disc.erasable = true;
        script.speeds = {5540};
        script.eraseFails = c.fails;
        script.statusAfterErase = c.after;
        auto engine = OpenEngine(script);
        std::int32_t attention = 0;
        ASSERT_TRUE(engine->ReadDiscInfo(attention));
        EXPECT_TRUE(engine->GetCurrentDrive().disc.IsErasable);
        EXPECT_EQ(engine->Erase(c.type, 0), c.result) << c.what;
        EXPECT_EQ(script.erasedFast.back(), c.type == 0) << c.what;
        EXPECT_EQ(engine->GetCurrentDrive().disc.IsValid, c.recordKept) << c.what;
        EXPECT_EQ(engine->GetPhase(), c.phase) << c.what;
    }
}

// Gives each layout test an open engine with a blank DVD+R and a basket holding just its root. The
// script is declared before the engine and so is destroyed after it, as the back end inside the
// engine still uses it.
class BurnLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        script.disc.profile = 0x1B;
        script.disc.status = BackendDisc::kBlank;
        script.speeds = {5540};
        engine = OpenEngine(script);
        model = std::make_unique<CBurnModel>(MakeBurnTree(u"Trip", nullptr), 0, 0);
    }
    // Puts a disk file into a basket folder under a name of its own. The file is written the first
    // time its disk name is used, so two basket entries can share one file; a size given for a
    // file that already exists has no effect.
    CBurnFile* Add(CBurnFolder* folder, const std::string& disk, std::u16string name, std::uintmax_t size = 3)
    {
        const auto path = dir.path() / disk;
        if (!std::filesystem::exists(path)) {
            std::ofstream(path) << "abc";
            // The stream is a temporary and is closed before this line, so the three letters are
            // on the disk by then. Resizing sets the length without writing the content, which
            // keeps the four-billion-byte cases quick.
            std::filesystem::resize_file(path, size);
        }
        folder->AddFile(std::make_unique<CBurnFile>(data.Entry(path), std::move(name)));
        return folder->GetFiles().back().get();
    }
    CBurnFolder* Sub(CBurnFolder* parent, std::u16string name)
    {
        auto* folder = new CBurnFolder(std::move(name), nullptr);
        model->GetTree()->AppendChild(parent, folder);
        return folder;
    }
    // Flattens the engine's tree into lines such as "F A/A1/x.jpg". The walk up the parents stops
    // at node 0, so the root's own name is left out. In the first test node 4 is x.jpg with parent
    // 3 (A1), whose parent is 2 (A), whose parent is 0.
    std::vector<std::u16string> Paths()
    {
        const auto& nodes = engine->GetTree().nodes;
        std::vector<std::u16string> out;
        for (std::size_t i = 1; i < nodes.size(); ++i) {
            std::u16string path = nodes[i].name;
            for (int p = nodes[i].parent; p > 0; p = nodes[static_cast<std::size_t>(p)].parent)
                path = nodes[static_cast<std::size_t>(p)].name + u"/" + path;
            out.push_back((nodes[i].directory ? u"D " : u"F ") + path);
        }
        return out;
    }

    ScopedTempDir dir;
    FakeDiskData data;
    FakeBurnScript script;
    std::unique_ptr<CBurnEngine> engine;
    std::unique_ptr<CBurnModel> model;
};

// In each folder the files come before the subfolders, and a subfolder's whole content comes
// before its next sibling. That is why r.jpg leads although A was made first, and why A1 and its
// file stand before A2.
TEST_F(BurnLayout, TheBasketTreeBecomesTheDiscTree)
{
    CBurnFolder* root = model->GetRoot();
    CBurnFolder* a = Sub(root, u"A");
    CBurnFolder* a1 = Sub(a, u"A1");
    Sub(a, u"A2");
    CBurnFolder* b = Sub(root, u"B");
    Add(root, "r.jpg", u"\\r.jpg");
    Add(a1, "x.jpg", u"x.jpg");
    Add(b, "x.jpg", u"copy of x.jpg");
    // Both basket entries use this disk file. Its time is given in two halves, low half first,
    // counting steps of 100 nanoseconds since 1601; the tree holds seconds since 1970.
    data.Disk(dir.path() / "x.jpg").modified = {0x69050000u, 0x01D5C036u};
    data.Disk(dir.path() / "x.jpg").hasTime = true;
    BurnLayoutResult result;
    ASSERT_TRUE(BuildDiscTree(*engine, *model, false, {}, result));
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{u"F r.jpg", u"D A", u"D A/A1", u"F A/A1/x.jpg", u"D A/A2", u"D B",
                                                    u"F B/copy of x.jpg"}));
    // 2020-01-01 00:00:00 UTC, as the file time says, whatever the local zone.
    EXPECT_EQ(engine->GetTree().nodes[4].time, 1577836800);
}

// The cases come in pairs at each limit, the last value allowed and the first one refused: 64 and
// 65 characters, 3,999,999,999 and 4,000,000,000 bytes. A folder name is held to the same length
// as a file name.
TEST_F(BurnLayout, LimitsStopTheWalkWithTheirMessage)
{
    const std::u16string name64 = std::u16string(60, u'n') + u".jpg";
    const std::u16string name65 = u"m" + name64;
    struct Case {
        const char* what;
        std::function<void(CBurnModel&)> build;
        bool ok;
        int message;
    } cases[] = {
        {"64 characters", [&](CBurnModel& m) { Add(m.GetRoot(), "a.jpg", name64); }, true, 0},
        {"65 characters", [&](CBurnModel& m) { Add(m.GetRoot(), "a.jpg", name65); }, false, kMessageNameTooLong},
        {"65-character folder", [&](CBurnModel& m) { Sub(m.GetRoot(), name65); }, false, kMessageNameTooLong},
        {"largest file", [&](CBurnModel& m) { Add(m.GetRoot(), "big.bin", u"big.bin", 3'999'999'999ULL); }, true, 0},
        {"one byte more", [&](CBurnModel& m) { Add(m.GetRoot(), "bigger.bin", u"bigger.bin", 4'000'000'000ULL); },
         false, kMessageFileTooLarge},
        {"gone from the disk",
         [&](CBurnModel& m) {
             // The file is removed only after the basket has taken it, so the walk itself has to
             // notice that it is gone.
             Add(m.GetRoot(), "gone.jpg", u"gone.jpg");
             std::filesystem::remove(dir.path() / "gone.jpg");
         },
         false, kMessageFileMissing},
    };
    for (const Case& c : cases) {
        // The member is replaced before the case builds, because Sub appends through that member.
        // The engine stays the same, so a good case after a refused one also shows that the walk
        // starts from an empty tree.
        model = std::make_unique<CBurnModel>(MakeBurnTree(u"Trip", nullptr), 0, 0);
        c.build(*model);
        BurnLayoutResult result;
        EXPECT_EQ(BuildDiscTree(*engine, *model, false, {}, result), c.ok) << c.what;
        EXPECT_EQ(result.messageId, c.message) << c.what;
    }
}

TEST_F(BurnLayout, TheCatalogueFolderFollowsTheBasketWhenAsked)
{
    Add(model->GetRoot(), "a.jpg", u"a.jpg");
    const auto temp = dir.path() / "temp";
    std::filesystem::create_directories(temp / "Catalog" / "70Vantor");
    WriteFile(temp / "Catalog" / "70Vantor" / "catalog.db", "db");
    BurnLayoutResult result;
    // The basket comes first and the Catalog folder with its content after it. The path given is
    // the folder above Catalog, so the name Catalog appears on the disc but the temporary folder's
    // name does not.
    ASSERT_TRUE(BuildDiscTree(*engine, *model, true, Utf8ToUtf16(temp.string()), result));
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{u"F a.jpg", u"D Catalog", u"D Catalog/70Vantor",
                                                    u"F Catalog/70Vantor/catalog.db"}));
    // Built again on the same engine without the catalogue, the tree holds the basket alone;
    // nothing of the earlier build is left in it.
    ASSERT_TRUE(BuildDiscTree(*engine, *model, false, Utf8ToUtf16(temp.string()), result));
    EXPECT_EQ(Paths(), (std::vector<std::u16string>{u"F a.jpg"}));
    // A source folder that does not exist is no reason to refuse the disc: the build still
    // succeeds.
    ASSERT_TRUE(BuildDiscTree(*engine, *model, true, Utf8ToUtf16((dir.path() / "absent").string()), result));
}
