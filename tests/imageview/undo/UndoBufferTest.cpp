/*
 * Drives CUndoBuffer through pushes, undos and redos and compares the pictures that come back with
 * a list kept by the test. Push stores the picture as it was before an edit; Undo and Redo take
 * the picture now shown, so that the opposite move can bring it back. Most tests set a memory
 * budget of zero, which sends the slots above 0 to numbered files, and then count, damage or block
 * those files.
 */
#include "imageview/undo/CUndoBuffer.h"

#include "UndoSupport.h"
#include "imaging/PasteDIBRegion.h"
#include "imaging/SwapFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

class UndoBufferTest : public ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        // Tests share this root, so file counts are taken in the folder of one buffer and not
        // here.
        m_root = fs::path(std::getenv("ORQUIL_HOME") ? std::getenv("ORQUIL_HOME") : "/tmp") / "undo-test";
    }
    /// A buffer whose every step but slot 0 goes to disk at once.
    void Spilling(CUndoBuffer& buffer)
    {
        buffer.SetFolderRoot(m_root);
        buffer.SetMemoryBudget([] { return std::size_t{0}; });
    }
    static std::size_t FilesIn(const std::u16string& folder)
    {
        std::size_t count = 0;
        // With the error code a folder that does not exist counts as empty instead of throwing.
        std::error_code error;
        for (const auto& item : fs::directory_iterator(fs::path(folder), error)) {
            (void)item;
            ++count;
        }
        return count;
    }
    /// The picture after an edit of the rectangle: new random pixels there.
    static CDIBPtr EditRegion(const CDIBPtr& before, const RECT& rect, unsigned seed)
    {
        const CDIBPtr patch = Picture(before->GetBitCount(), rect.right - rect.left, rect.bottom - rect.top, seed);
        return PasteDIBRegion(before, patch, rect);
    }

    fs::path m_root;
    // Buffers receive the addresses of these operations. As fixture members they outlive the
    // buffers, which are local to the test bodies.
    FakeOperation m_paint{u"Paint", true};
    FakeOperation m_select{u"Select", false};
};

TEST_F(UndoBufferTest, ARegionCoveringTheWholePictureIsStoredWhole)
{
    CUndoBuffer buffer;
    const CDIBPtr before = Picture(24, 6, 4, 1);
    // The rectangle equals the picture's 6 x 4, so the request for a region step is turned into a
    // whole step.
    buffer.Push(before, &m_paint, RECT{0, 0, 6, 4}, TRUE);
    EXPECT_EQ(buffer.GetSlot(0).isRegion, 0);
    EXPECT_TRUE(buffer.GetSlot(0).image == before); // shared, not copied
    // The name is set by Push. Since the handle is shared, the caller's picture bears it too.
    EXPECT_EQ(buffer.GetSlot(0).image->GetName(), u"undo image");
}

TEST_F(UndoBufferTest, RegionAndWholeStepsGoBackAndForthInEveryDepth)
{
    struct Case {
        int bits;
        BOOL region;
        bool spill;
    };
    for (const Case c : {Case{24, TRUE, false}, Case{24, TRUE, true}, Case{64, TRUE, true}, Case{8, TRUE, true},
                         Case{24, FALSE, true}, Case{64, FALSE, false}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " region " << c.region << " spill " << c.spill);
        CUndoBuffer buffer;
        if (c.spill)
            Spilling(buffer);
        const RECT rect{1, 2, 5, 6};
        // Holds one picture more than there are steps. The newest is never pushed, and the buffer
        // first sees it when it is handed to Undo.
        std::vector<CDIBPtr> states{Picture(c.bits, 9, 7, 3)};
        for (unsigned step = 0; step < 4; ++step) {
            const CDIBPtr next = EditRegion(states.back(), rect, 10 + step);
            buffer.Push(states.back(), &m_paint, rect, c.region);
            states.push_back(next);
        }
        if (c.spill) {
            EXPECT_EQ(FilesIn(buffer.GetUndoFolder()), 3u); // slot 0 stays in memory
        }
        CDIBPtr shown = states.back();
        for (int i = 3; i >= 0; --i) {
            // The picture passed in is kept for redo: the final redo must return states[4], which
            // reached the buffer only through the first of these calls.
            shown = buffer.Undo(shown);
            ASSERT_TRUE(SameBytes(shown, states[static_cast<std::size_t>(i)])) << "undo to " << i;
        }
        EXPECT_EQ(buffer.GetPosition(), 0);
        for (std::size_t i = 1; i <= 4; ++i) {
            // Redo must be possible before each of the four steps and no longer after the last.
            ASSERT_TRUE(buffer.CanRedo(false));
            shown = buffer.Redo(shown);
            ASSERT_TRUE(SameBytes(shown, states[i])) << "redo to " << i;
        }
        EXPECT_FALSE(buffer.CanRedo(false));
    }
}

TEST_F(UndoBufferTest, TheTwoHundredFiftiethPushDropsTheOldestAndEveryStepStillReturnsItsPicture)
{
    CUndoBuffer buffer;
    Spilling(buffer);
    const RECT rect{1, 1, 4, 3};
    std::vector<CDIBPtr> states{Picture(24, 5, 3, 100)};
    for (unsigned i = 0; i < 250; ++i) {
        // Every other step a region step, so that both kinds are moved down.
        buffer.Push(states.back(), &m_paint, i % 2 ? rect : RECT{0, 0, 5, 3}, i % 2 ? TRUE : FALSE);
        states.push_back(EditRegion(states.back(), rect, 200 + i));
    }
    // The buffer holds 249 steps. The 250th push drops states[0], so slot k now holds states[k +
    // 1], and slots 0 to 248 hold states[1] to states[249].
    ASSERT_EQ(buffer.GetPosition(), 249);
    const std::u16string folder = buffer.GetUndoFolder();
    EXPECT_EQ(FilesIn(folder), 248u); // slots 1 to 248; the dropped step's file is gone
    // The step now in slot 0 had been spilled while it was in slot 1. Moving down has to load it
    // back into memory, since slot 0 has no file.
    EXPECT_TRUE(buffer.GetSlot(0).image.IsValid());
    EXPECT_TRUE(buffer.GetSlot(0).fileName.empty());
    // File names follow the slot numbers, so every move down must rename the files as well.
    for (int slot = 1; slot < 249; ++slot)
        ASSERT_EQ(fs::path(buffer.GetSlot(slot).fileName).filename().string(), std::to_string(slot) + ".zel");

    CDIBPtr shown = states.back();
    // Ends at states[1], the oldest picture left. The empty handle after the loop confirms that
    // states[0] cannot be reached.
    for (std::size_t i = 249; i >= 1; --i) {
        shown = buffer.Undo(shown);
        ASSERT_TRUE(SameBytes(shown, states[i])) << "undo to " << i;
    }
    EXPECT_EQ(buffer.GetPosition(), 0);
    EXPECT_FALSE(buffer.Undo(shown).IsValid());

    // At position 249 there is nothing to repeat.
    CUndoBuffer full;
    const CDIBPtr picture = Picture(24, 2, 2, 1);
    // The last 11 of these 260 pushes find the buffer full, and each drops a step, so the position
    // stays at 249.
    for (int i = 0; i < 260; ++i)
        full.Push(picture, &m_paint, RECT{0, 0, 2, 2}, FALSE);
    EXPECT_EQ(full.GetPosition(), 249);
    EXPECT_FALSE(full.CanRedo(false));
    EXPECT_FALSE(full.Redo(picture).IsValid());
}

TEST_F(UndoBufferTest, AStepThatChangesNoPixelsIsTakenBackWithTheOneBefore)
{
    CUndoBuffer buffer;
    const CDIBPtr first = Picture(24, 4, 4, 7);
    const CDIBPtr second = Picture(24, 4, 4, 8);
    buffer.Push(first, &m_paint, RECT{0, 0, 4, 4}, FALSE);
    buffer.Push(second, &m_select, RECT{0, 0, 4, 4}, FALSE);
    // Undo passes over the selection in slot 1 and goes on to the paint step in slot 0, so one
    // call moves the position from 2 to 0.
    const CDIBPtr back = buffer.Undo(second);
    EXPECT_TRUE(SameBytes(back, first));
    EXPECT_EQ(buffer.GetPosition(), 0);

    CUndoBuffer only;
    only.Push(first, &m_select, RECT{0, 0, 4, 4}, FALSE);
    // With no picture-changing step beneath it there is nothing to return, yet the position still
    // goes back to 0.
    EXPECT_FALSE(only.Undo(second).IsValid());
    EXPECT_EQ(only.GetPosition(), 0);
}

TEST_F(UndoBufferTest, APushAfterUndoDeletesTheRedoFiles)
{
    CUndoBuffer buffer;
    Spilling(buffer);
    CDIBPtr shown = Picture(24, 4, 4, 1);
    for (unsigned i = 0; i < 4; ++i) {
        buffer.Push(shown, &m_paint, RECT{0, 0, 4, 4}, FALSE);
        shown = Picture(24, 4, 4, 2 + i);
    }
    // Four pushes put the position at 4. The first undo stores the shown picture in slot 4, the
    // second in slot 3, and the position is then 2. Slot 2 stays empty, as its picture is the one
    // on show.
    shown = buffer.Undo(shown);
    shown = buffer.Undo(shown);
    EXPECT_TRUE(buffer.CanRedo(false));
    const std::u16string folder = buffer.GetUndoFolder();
    EXPECT_EQ(FilesIn(folder), 3u); // slot 1 below, slots 3 and 4 above the gap
    // Fills slot 2 and must delete the files of slots 3 and 4, because their pictures no longer
    // follow from the new edit.
    buffer.Push(shown, &m_paint, RECT{0, 0, 4, 4}, FALSE);
    EXPECT_FALSE(buffer.CanRedo(false));
    EXPECT_FALSE(buffer.HasImageRedoStep());
    EXPECT_EQ(FilesIn(folder), 2u); // slots 1 and 2
}

TEST_F(UndoBufferTest, UndoAllReturnsTheFirstPictureAndCountsSlotZero)
{
    CUndoBuffer buffer;
    // An empty buffer answers with an empty handle.
    EXPECT_FALSE(buffer.UndoAll().IsValid());
    const CDIBPtr first = Picture(24, 3, 3, 1);
    buffer.Push(first, &m_paint, RECT{0, 0, 3, 3}, FALSE);
    buffer.Push(Picture(24, 3, 3, 2), &m_paint, RECT{0, 0, 3, 3}, FALSE);
    EXPECT_EQ(buffer.CountImageUndoSteps(), 2);
    // Compares handles and not pixels: slot 0 stayed in memory, so the very same picture comes
    // back.
    EXPECT_TRUE(buffer.UndoAll() == first);
    EXPECT_EQ(buffer.GetPosition(), 0);
    // The count is 1 even at position 0, since slot 0 is included in it.
    EXPECT_EQ(buffer.CountImageUndoSteps(), 1);
}

TEST_F(UndoBufferTest, NamesAndQueriesSkipStepsThatChangeNothingWhenAsked)
{
    CUndoBuffer buffer;
    FakeOperation crop{u"Crop", true};
    CDIBPtr shown = Picture(24, 3, 3, 1);
    buffer.Push(shown, &m_paint, RECT{0, 0, 3, 3}, FALSE);
    buffer.Push(shown, &crop, RECT{0, 0, 3, 3}, FALSE);
    buffer.Push(shown, &m_select, RECT{0, 0, 3, 3}, FALSE);
    // With false the newest step of any kind gives the name; with true the search goes down past
    // the selection to the crop. The lists below are ordered newest first.
    EXPECT_EQ(buffer.GetUndoName(false), CString(u"Select"));
    EXPECT_EQ(buffer.GetUndoName(true), CString(u"Crop"));
    EXPECT_EQ(buffer.GetUndoNames(true), (std::vector<CString>{CString(u"Crop"), CString(u"Paint")}));
    EXPECT_EQ(buffer.GetUndoNames(false).size(), 3u);
    shown = buffer.Undo(shown); // the selection goes together with the crop
    EXPECT_EQ(buffer.GetPosition(), 1);
    EXPECT_EQ(buffer.GetRedoName(false), CString(u"Crop"));
    // Redo names come in the order in which the steps would be repeated, so the crop stands before
    // the selection made after it.
    EXPECT_EQ(buffer.GetRedoNames(false), (std::vector<CString>{CString(u"Crop"), CString(u"Select")}));
    EXPECT_EQ(buffer.GetRedoNames(true), (std::vector<CString>{CString(u"Crop")}));
    EXPECT_FALSE(buffer.GetStepPreview(0).IsValid());
}

TEST_F(UndoBufferTest, TwoBuffersThatSpillKeepTheirOwnFiles)
{
    CUndoBuffer one;
    CUndoBuffer two;
    Spilling(one);
    Spilling(two);
    std::vector<CDIBPtr> a;
    std::vector<CDIBPtr> b;
    for (unsigned i = 0; i < 3; ++i) {
        a.push_back(Picture(24, 4, 2, 10 + i));
        b.push_back(Picture(24, 4, 2, 20 + i));
        one.Push(a.back(), &m_paint, RECT{0, 0, 4, 2}, FALSE);
        two.Push(b.back(), &m_paint, RECT{0, 0, 4, 2}, FALSE);
    }
    // Both buffers have the same root, and both would write 1.zel and 2.zel. Separate folders keep
    // them from overwriting each other.
    EXPECT_NE(one.GetUndoFolder(), two.GetUndoFolder());
    // The files show the user's pictures, so only the owner may enter the folder.
    EXPECT_EQ(fs::status(fs::path(one.GetUndoFolder())).permissions() & fs::perms::all, fs::perms::owner_all);
    // One session ending empties only its own history.
    one.DeleteUndoFolder();
    CDIBPtr shown = Picture(24, 4, 2, 99);
    // Slots 2 and 1 must still be readable from the files of the second buffer; slot 0 comes from
    // memory.
    for (int i = 2; i >= 0; --i) {
        shown = two.Undo(shown);
        ASSERT_TRUE(SameBytes(shown, b[static_cast<std::size_t>(i)])) << i;
    }
}

TEST_F(UndoBufferTest, AnUnreadableRedoStepIsReportedAndTheShownPictureKept)
{
    for (const bool truncate : {true, false}) {
        SCOPED_TRACE(truncate ? "cut short" : "deleted");
        CUndoBuffer buffer;
        Spilling(buffer);
        std::vector<std::pair<HWND, int>> messages;
        buffer.SetMessageSink([&](HWND owner, int id, int seconds) {
            EXPECT_EQ(seconds, 2);
            messages.emplace_back(owner, id);
        });
        CDIBPtr shown = Picture(24, 8, 8, 1);
        for (unsigned i = 0; i < 3; ++i) {
            buffer.Push(shown, &m_paint, RECT{0, 0, 8, 8}, FALSE);
            shown = Picture(24, 8, 8, 2 + i);
        }
        shown = buffer.Undo(shown);
        // The undo moved the position from 3 to 2 and spilled the shown picture to slot 3. This is
        // the file the next Redo has to read.
        const std::u16string redoFile = buffer.GetSlot(3).fileName;
        ASSERT_GT(redoFile.size(), 1u);
        if (truncate)
            fs::resize_file(fs::path(redoFile), 20);
        else
            fs::remove(fs::path(redoFile));
        const CDIBPtr result = buffer.Redo(shown);
        // On failure Redo hands back the same handle it was given, so the caller always has a
        // picture to show. The position moves on to 3 all the same, and one message is sent.
        EXPECT_TRUE(result == shown);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].second, 22651);
        EXPECT_EQ(buffer.GetPosition(), 3);
    }
}

TEST_F(UndoBufferTest, ASwapFileThatCannotBeWrittenLeavesTheStepInMemory)
{
    // A folder in place of the swap file stands for a full disk; a file in place of the folder root
    // for a temporary folder that cannot be made.
    CUndoBuffer blocked;
    Spilling(blocked);
    // The name is that of the file for slot 1, so the first step that wants to spill finds a
    // folder in its way.
    fs::create_directories(fs::path(blocked.GetUndoFolder()) / "1.zel");
    CUndoBuffer noFolder;
    Spilling(noFolder);
    // The root must exist before the plain file can be created in it. That file then replaces the
    // root which Spilling had set.
    fs::create_directories(m_root);
    std::ofstream(m_root / "plain-file") << "x";
    noFolder.SetFolderRoot(m_root / "plain-file");
    for (CUndoBuffer* buffer : {&blocked, &noFolder}) {
        const CDIBPtr first = Picture(24, 4, 4, 1);
        const CDIBPtr second = Picture(24, 4, 4, 2);
        buffer->Push(first, &m_paint, RECT{0, 0, 4, 4}, FALSE);
        buffer->Push(second, &m_paint, RECT{0, 0, 4, 4}, FALSE);
        // A step must never be lost because its file could not be written: the image stays in the
        // slot, no file name is recorded, and Undo works as usual.
        EXPECT_TRUE(buffer->GetSlot(1).image.IsValid());
        EXPECT_TRUE(buffer->GetSlot(1).fileName.empty());
        EXPECT_TRUE(SameBytes(buffer->Undo(Picture(24, 4, 4, 3)), second));
    }
    EXPECT_TRUE(noFolder.GetUndoFolder().empty());
}

TEST_F(UndoBufferTest, SpillingFollowsTheBudget)
{
    CUndoBuffer buffer;
    buffer.SetFolderRoot(m_root);
    std::size_t available = 0;
    // Captures by reference, so each later assignment changes what the buffer sees at its next
    // push.
    buffer.SetMemoryBudget([&] { return available; });
    const CDIBPtr first = Picture(24, 10, 10, 1); // 32 bytes a row: 320 bytes
    buffer.Push(first, &m_paint, RECT{0, 0, 10, 10}, FALSE);
    // A step stays in memory while at least three times its size is available: 960 bytes are
    // enough for a picture of 320, 959 are not. The first push had a budget of 0 and stayed only
    // because it went to slot 0.
    available = 3 * 320;
    buffer.Push(Picture(24, 10, 10, 2), &m_paint, RECT{0, 0, 10, 10}, FALSE);
    EXPECT_TRUE(buffer.GetSlot(1).fileName.empty());
    available = 3 * 320 - 1;
    buffer.Push(Picture(24, 10, 10, 3), &m_paint, RECT{0, 0, 10, 10}, FALSE);
    EXPECT_FALSE(buffer.GetSlot(2).fileName.empty());
    EXPECT_FALSE(buffer.GetSlot(2).image.IsValid());
}

} // namespace
