/*
 * Drives a scanning session through whole runs against a fake TWAIN source manager and checks
 * states, negotiated capabilities, saved bytes and files on disk. The fixture holds the fake, the
 * service callbacks and two scratch folders, and the session under test is built from those
 * services. A test fills dsm.images and dsm.events, then calls ProcessEvent, whose result follows
 * the queued events. Page bytes reach the save callback, which keeps a copy in saved and writes a
 * file below temp, and finished pages are expected in dest. A source must be opened and enabled
 * before any event is processed.
 */
#include "AcquireTestSupport.h"

#include "FakeSourceManager.h"
#include "import/acquire/CTwainSession.h"
#include "imaging/CDIB.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <vector>

using namespace orquil::acquire;
using namespace fake_dsm;
namespace fs = std::filesystem;

namespace {

// The flag starts at -1, so a callback that never came can be told from one that passed 0 or 1.
struct Recorder : CTwainCallback {
    int calls = 0;
    int flag = -1;
    void OnScanComplete(int any) override
    {
        ++calls;
        flag = any;
    }
};

class TwainSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        acquire_test::LoadStrings();
        // The fake is reached through this global, so it has to be set before a session opens the
        // source manager.
        g_dsm = &dsm;
        dsm.containers[ICAP_PIXELTYPE] = Enumeration({TWPT_BW, TWPT_GRAY, TWPT_RGB}, 0);
        dsm.conTypes[ICAP_PIXELTYPE] = TWON_ENUMERATION;
        dsm.containers[ICAP_XFERMECH] = Enumeration({TWSX_NATIVE, TWSX_MEMORY}, 0);
        dsm.conTypes[ICAP_XFERMECH] = TWON_ENUMERATION;
        dsm.containers[CAP_XFERCOUNT] = OneValue(TWTY_INT16, 1);
        dsm.conTypes[CAP_XFERCOUNT] = TWON_ONEVALUE;
        services.entry = &FakeEntry;
        services.extension = [](std::uint32_t) { return std::u16string(u"dib"); };
        // Stands in for the encoder by writing the raw DIB bytes to the path it is given. The file
        // must really exist, because tests look for it under its final name in dest. The lambda
        // captures the fixture, so no session may use it after the fixture is gone.
        services.save = [this](const orquil::acquire::PackedDib& dib, std::uint32_t, const std::vector<std::uint8_t>&,
                               const std::u16string& path) {
            saved.push_back(dib);
            acquire_test::WriteFile(path, std::string(dib.begin(), dib.end()));
            return true;
        };
        services.temporaryFolder = (temp.Path()).u16string();
    }
    // Runs after the test body, when its local sessions are already destroyed, and before the dsm
    // member goes, so the global never dangles between tests.
    void TearDown() override { g_dsm = nullptr; }

    // Lists the sources before opening one by index, then sets folder and name template. The
    // checks are EXPECT because gtest's ASSERT macros need a function returning void; a failed
    // step is therefore reported but the session is still returned.
    std::unique_ptr<CTwainSession> OpenSession(int source = 0)
    {
        auto session = std::make_unique<CTwainSession>(services);
        EXPECT_TRUE(session->OpenSourceManager(nullptr));
        std::vector<std::u16string> names;
        session->GetSourceNames(names);
        EXPECT_TRUE(session->OpenSource(source));
        session->SetDestinationFolder(dest.U16());
        session->SetNameTemplate(u"scan_##");
        return session;
    }

    FakeDsm dsm;
    TwainSessionServices services;
    acquire_test::Scratch temp{"twain-temp"};
    acquire_test::Scratch dest{"twain-dest"};
    std::vector<orquil::acquire::PackedDib> saved;
};

TEST_F(TwainSessionTest, WalksTheStatesAndSavesNamedFiles)
{
    CTwainSession session(services);
    EXPECT_EQ(session.State(), 1);
    EXPECT_FALSE(session.OpenSource(0)); // no manager yet
    ASSERT_TRUE(session.OpenSourceManager(nullptr));
    EXPECT_EQ(session.State(), 3);
    std::vector<std::u16string> names;
    session.GetSourceNames(names);
    // The count is taken after the first listing, so any further identity call made by the second
    // listing would show.
    const int identityCalls = dsm.identityCalls;
    session.GetSourceNames(names);
    EXPECT_EQ(dsm.identityCalls, identityCalls); // listed once
    // Two sources give four names because GetSourceNames appends to the vector without clearing
    // it. Valid indexes still run from 0 to 1, which is why opening 2 fails below.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Flatbed One", u"Camera Two", u"Flatbed One", u"Camera Two"}));
    EXPECT_FALSE(session.OpenSource(2));
    ASSERT_TRUE(session.OpenSource(1));
    EXPECT_EQ(session.State(), 4);
    EXPECT_EQ(dsm.openSource, 2);
    session.SetDestinationFolder(dest.U16());
    session.SetNameTemplate(u"scan_##");
    // With the template scan_## the counter is padded to two digits: 5 gives scan_05, the second
    // page scan_06, and the counter is left at 7 for the next one.
    session.SetCounter(5);
    ASSERT_TRUE(session.EnableSource());
    EXPECT_EQ(session.State(), 5);
    EXPECT_EQ(session.GetPendingCount(), 0);

    Recorder recorder;
    int dummy = 0;
    EXPECT_FALSE(session.ProcessEvent(&dummy, &recorder)); // not the source's
    // One ready event covers both queued images: a single ProcessEvent call saves the two of them.
    dsm.images = {NativeImage(3, 2), NativeImage(5, 1)};
    dsm.events = {MSG_XFERREADY};
    EXPECT_TRUE(session.ProcessEvent(&dummy, &recorder));
    EXPECT_EQ(session.State(), 7);
    EXPECT_EQ(session.SavedFiles().size(), 2u);
    EXPECT_TRUE(fs::exists(dest.Path() / "scan_05.dib"));
    EXPECT_TRUE(fs::exists(dest.Path() / "scan_06.dib"));
    EXPECT_EQ(session.Counter(), 7);
    EXPECT_TRUE(fs::is_empty(temp.Path())); // nothing left waiting

    dsm.events = {MSG_CLOSEDSREQ};
    EXPECT_TRUE(session.ProcessEvent(&dummy, &recorder));
    // Two pages were saved but the callback came once, so it reports the end of the run and not
    // each image.
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.flag, 1);
    EXPECT_EQ(session.State(), 4);
    session.CloseSource();
    EXPECT_EQ(session.State(), 3);
    session.CloseSourceManager();
    // Closing the manager leads to state 2, not back to the initial 1.
    EXPECT_EQ(session.State(), 2);
}

TEST_F(TwainSessionTest, APageWaitsInAPrivateFolderOfItsOwn)
{
    // The page is made under a name the encoder opens itself; in the shared temporary folder that
    // name must not be one another user can guess, make first or read.
    std::vector<fs::path> madeAt;
    // A copy is needed: calling services.save from inside the replacement would call the
    // replacement itself without end.
    const auto save = services.save;
    services.save = [&](const orquil::acquire::PackedDib& dib, std::uint32_t format,
                        const std::vector<std::uint8_t>& params, const std::u16string& path) {
        const fs::path page(path);
        // symlink_status does not follow links, so a dangling link under this name also counts as
        // taken; a plain exists on the path would miss it.
        EXPECT_FALSE(fs::exists(fs::symlink_status(page))) << "the name is taken already";
        struct stat folder {};
        // lstat looks at the entry itself, so a link pointing to a directory would fail the
        // S_ISDIR check. The 07777 mask takes in the setuid, setgid and sticky bits, so the mode
        // must be exactly 0700.
        EXPECT_EQ(0, ::lstat(page.parent_path().c_str(), &folder));
        EXPECT_TRUE(S_ISDIR(folder.st_mode));
        EXPECT_EQ(0700u, folder.st_mode & 07777);
        EXPECT_EQ(::geteuid(), folder.st_uid);
        EXPECT_NE(page.parent_path(), temp.Path());
        EXPECT_EQ(page.parent_path().parent_path(), temp.Path());
        madeAt.push_back(page);
        return save(dib, format, params, path);
    };
    auto session = OpenSession();
    ASSERT_TRUE(session->EnableSource());
    Recorder recorder;
    int dummy = 0;
    dsm.images = {NativeImage(3, 2), NativeImage(5, 1)};
    dsm.events = {MSG_XFERREADY};
    EXPECT_TRUE(session->ProcessEvent(&dummy, &recorder));
    ASSERT_EQ(madeAt.size(), 2u);
    // Each page gets its own folder, and the last check shows that the folders are removed too,
    // not just the pages in them.
    EXPECT_NE(madeAt[0].parent_path(), madeAt[1].parent_path());
    EXPECT_EQ(session->SavedFiles().size(), 2u);
    EXPECT_TRUE(fs::is_empty(temp.Path()));
}

TEST_F(TwainSessionTest, CapabilityContainers)
{
    // One value with RGB current: kept, nothing set.
    dsm.containers[ICAP_PIXELTYPE] = OneValue(TWTY_UINT16, TWPT_RGB);
    dsm.conTypes[ICAP_PIXELTYPE] = TWON_ONEVALUE;
    auto session = OpenSession();
    EXPECT_EQ(session->PixelType(), TWPT_RGB);
    for (const auto& set : dsm.sets)
        EXPECT_NE(set.first, ICAP_PIXELTYPE);
    // The transfer count is asked for every image.
    bool countSet = false;
    for (const auto& set : dsm.sets)
        if (set.first == CAP_XFERCOUNT) {
            TW_ONEVALUE v;
            std::memcpy(&v, set.second.data(), sizeof v);
            // Item is wider than the 16-bit count. The cast keeps the low 16 bits, so 0x0000FFFF
            // and 0xFFFFFFFF both read as -1.
            EXPECT_EQ(static_cast<TW_INT16>(v.Item), -1);
            countSet = true;
        }
    EXPECT_TRUE(countSet);

    // Only BW and GRAY with RGB wanted: their enumeration at index 0.
    FakeDsm second;
    // The unknown type 9 must drop out: three items are offered, and the enumeration sent back
    // holds two, BW and GRAY, with BW current.
    second.containers[ICAP_PIXELTYPE] = Enumeration({TWPT_BW, 9, TWPT_GRAY}, 2);
    second.conTypes[ICAP_PIXELTYPE] = TWON_ENUMERATION;
    g_dsm = &second;
    CTwainSession other(services);
    ASSERT_TRUE(other.OpenSourceManager(nullptr));
    std::vector<std::u16string> names;
    other.GetSourceNames(names);
    ASSERT_TRUE(other.OpenSource(0));
    const std::vector<std::uint8_t>* pixelSet = nullptr;
    for (const auto& set : second.sets)
        if (set.first == ICAP_PIXELTYPE)
            pixelSet = &set.second;
    ASSERT_NE(pixelSet, nullptr);
    TW_ENUMERATION head;
    // Copies just the fixed part that precedes the items. The items follow at the offset of
    // ItemList, two of 2 bytes each, hence the 4 bytes copied below.
    std::memcpy(&head, pixelSet->data(), offsetof(TW_ENUMERATION, ItemList));
    // The record is packed: its fields are read by value, never bound to a reference.
    const TW_UINT32 numItems = head.NumItems;
    const TW_UINT32 currentIndex = head.CurrentIndex;
    EXPECT_EQ(numItems, 2u);
    EXPECT_EQ(currentIndex, 0u);
    TW_UINT16 items[2];
    std::memcpy(items, pixelSet->data() + offsetof(TW_ENUMERATION, ItemList), 4);
    EXPECT_EQ(items[0], TWPT_BW);
    EXPECT_EQ(items[1], TWPT_GRAY);
    EXPECT_EQ(other.PixelType(), TWPT_BW);

    // A container that claims more items than it holds is read only as far as it goes.
    std::vector<std::uint8_t> lying = Enumeration({TWPT_GRAY}, 0);
    TW_ENUMERATION big{};
    std::memcpy(&big, lying.data(), offsetof(TW_ENUMERATION, ItemList));
    big.NumItems = 100000;
    std::memcpy(lying.data(), &big, offsetof(TW_ENUMERATION, ItemList));
    second.containers[ICAP_BITDEPTH] = lying;
    second.conTypes[ICAP_BITDEPTH] = TWON_ENUMERATION;
    TW_UINT16 out = 0;
    EXPECT_TRUE(other.SetCapability(ICAP_BITDEPTH, {1, 8}, 1, out));
    EXPECT_EQ(out, 1); // TWPT_GRAY's value 1 is depth 1 here
    // Locals are destroyed in reverse order, so second goes before session does; the global must
    // not point at it by then.
    g_dsm = &dsm;
}

TEST_F(TwainSessionTest, SixteenBitGreyAndFortyEightBitColourComeByMemory)
{
    auto session = OpenSession();
    EXPECT_EQ(session->Mechanism(), TWSX_NATIVE);
    ASSERT_TRUE(session->EnableSource());
    dsm.images = {MemoryImage(5, 7, 1, 16), MemoryImage(3, 4, 3, 16)};
    dsm.images[1].extraRows = 50; // claims rows it has no room for: dropped
    dsm.events = {MSG_XFERREADY};
    int dummy = 0;
    EXPECT_TRUE(session->ProcessEvent(&dummy, nullptr));
    ASSERT_EQ(saved.size(), 2u);
    // 16-bit grey: bottom-up, the last transferred row first.
    const auto& grey = saved[0];
    std::uint16_t bpp = 0;
    // Offset 14 in a BITMAPINFOHEADER is biBitCount, after three 4-byte fields and the 2-byte
    // plane count.
    std::memcpy(&bpp, &grey[14], 2);
    EXPECT_EQ(bpp, 16);
    // Marked as grey: a plain 16-bit buffer is 5-5-5 colour, and the saved scan would be noise.
    BITMAPINFOHEADER greyHeader{};
    std::memcpy(&greyHeader, grey.data(), sizeof greyHeader);
    EXPECT_EQ(greyHeader.biCompression, BI_GREY16);
    EXPECT_EQ(GetPixelFormatOfHeader(&greyHeader), PF_GREY16);
    const std::size_t greyRow = 12; // (16*5+31)/32*4
    // Five 2-byte pixels take 10 bytes, padded to 12. Seven rows after the 40-byte header make 124
    // bytes, with no colour table in between. The first stored row carries 7 and the one at offset
    // 112 carries 1, so the order is reversed.
    ASSERT_EQ(grey.size(), 40 + greyRow * 7);
    EXPECT_EQ(grey[40], 7);
    EXPECT_EQ(grey[40 + greyRow * 6], 1);
    // 48-bit colour became 64-bit pixels.
    const auto& colour = saved[1];
    std::memcpy(&bpp, &colour[14], 2);
    EXPECT_EQ(bpp, 64);
    // Three pixels of 8 bytes make 24-byte rows that need no padding, so four rows give 136 bytes.
    // The 50 extra rows claimed above add nothing to the size.
    ASSERT_EQ(colour.size(), 40 + 3 * 8 * 4u);
    EXPECT_EQ(colour[40], 4);           // bottom row first
    EXPECT_EQ(colour[40 + 6], 0xFF);    // the added sample
    EXPECT_EQ(colour[40 + 3 * 8 * 3], 1);
    EXPECT_EQ(session->SavedFiles().size(), 2u);
}

TEST_F(TwainSessionTest, ASourceClosingMidTransferFailsThePageAndEndsTheRun)
{
    auto session = OpenSession();
    ASSERT_TRUE(session->EnableSource());
    // The page has 200 rows and breaks off after two chunks, so the failure comes with part of it
    // already received. The intact image queued behind it must not be saved either.
    FakeImage broken = MemoryImage(4, 200, 1, 16);
    broken.failAfterChunks = 2;
    dsm.images = {broken, NativeImage(2, 2)};
    dsm.events = {MSG_XFERREADY, MSG_CLOSEDSREQ};
    Recorder recorder;
    int dummy = 0;
    EXPECT_TRUE(session->ProcessEvent(&dummy, &recorder));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(session->SavedFiles().empty());
    EXPECT_TRUE(fs::is_empty(temp.Path()));
    // The close request is still handled after the failed page: the callback comes once and the
    // source stays open in state 4, ready to be enabled again below.
    EXPECT_TRUE(session->ProcessEvent(&dummy, &recorder));
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(session->State(), 4);

    // Absurd sizes fail before anything is allocated.
    FakeImage absurd = MemoryImage(4, 4, 1, 16);
    // One row of 2-byte pixels is already close to 4 GiB and the whole image close to 2^63 bytes,
    // so a size worked out in 32 bits would wrap to a wrong value.
    absurd.info.ImageWidth = 0x7FFFFFFF;
    absurd.info.ImageLength = 0x7FFFFFFF;
    ASSERT_TRUE(session->EnableSource());
    dsm.images = {absurd};
    dsm.events = {MSG_XFERREADY};
    EXPECT_TRUE(session->ProcessEvent(&dummy, &recorder));
    EXPECT_TRUE(saved.empty());
}

TEST_F(TwainSessionTest, DuplicateNamesAskOnceAndCancelEndsTheRun)
{
    acquire_test::WriteFile(dest.Path() / "scan_01.dib", "old1");
    acquire_test::WriteFile(dest.Path() / "scan_02.dib", "old2");
    int asked = 0;
    // The Replace answer holds for the rest of the run: both names exist, yet the question is
    // asked once and both files are overwritten.
    services.askDuplicate = [&asked] {
        ++asked;
        return kDuplicateReplace;
    };
    auto session = OpenSession();
    ASSERT_TRUE(session->EnableSource());
    dsm.images = {NativeImage(2, 2), NativeImage(2, 2)};
    dsm.events = {MSG_XFERREADY};
    int dummy = 0;
    session->ProcessEvent(&dummy, nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_NE(acquire_test::ReadFile(dest.Path() / "scan_01.dib"), "old1");
    EXPECT_NE(acquire_test::ReadFile(dest.Path() / "scan_02.dib"), "old2");

    // Cancelled: the image fails, the old file stays, the next run asks again.
    services.askDuplicate = [&asked] {
        ++asked;
        // Here this answer acts as the cancel. The count goes from 1 to 2 and no further, although
        // two images are queued, so the second one is not tried in the same call.
        return kDuplicateAsk;
    };
    auto again = OpenSession();
    // Sets the first name to scan_01, the file just about to be filled with "keep".
    again->SetCounter(1);
    acquire_test::WriteFile(dest.Path() / "scan_01.dib", "keep");
    ASSERT_TRUE(again->EnableSource());
    dsm.images = {NativeImage(2, 2), NativeImage(2, 2)};
    dsm.events = {MSG_XFERREADY};
    again->ProcessEvent(&dummy, nullptr);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(acquire_test::ReadFile(dest.Path() / "scan_01.dib"), "keep");
    EXPECT_TRUE(again->SavedFiles().empty());
    // Unlike Replace, a cancel is not remembered: the next ready event asks again and brings the
    // count to 3.
    dsm.events = {MSG_XFERREADY};
    again->ProcessEvent(&dummy, nullptr);
    EXPECT_EQ(asked, 3);
}

} // namespace
