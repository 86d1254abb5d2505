// The browser controller's overlay operations over real entries and stored options: the icon set
// that the mode and preset choose, the slots after a layout, drawing a cell of the group table,
// the mouse hits, and what bad stored values or a vanished entry do.

#include "BrowserTestSupport.h"
#include "FakeEntryServices.h"
#include "browser/CAdvancedFileListCtrl.h"
#include "browser/CFileListController.h"
#include "browser/OverlayPainter.h"
#include "browser/OverlaySlots.h"
#include "filemodel/CDirEntry.h"
#include "metadata/CMetadataHandler.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/metadata/fields/FakeMetadataCatalog.h"
#include "tests/support/TestSupport.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CThumbnailInfoTips.h"

#include <QImage>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace orquil::test {
namespace {

// Loads the overlay images the way the panes do, without making the panes.
class OverlayTestController final : public CFileListController {
public:
    using CFileListController::CFileListController;
    using CFileListController::LoadOverlayBitmaps;
};

// A frame that records the overlay clicks handed to it and takes them.
class OverlayClickFrame final : public FakeBrowserFrame {
public:
    // An empty entry is recorded as -1. Returning TRUE tells the controller that the click was
    // taken, which the tests see as the result of OnOverlayLButtonDown.
    BOOL OnOverlayIconClicked(DirEntryRefCountPtr entry, POINT, int kind, BOOL selected) override
    {
        clicks.push_back({entry.IsNull() ? -1 : entry->GetUniqueID(), kind, selected != 0, false});
        return TRUE;
    }
    // Same record as for the left button, with menu set so that a test can tell the two apart.
    BOOL OnOverlayIconRightClicked(DirEntryRefCountPtr entry, POINT, int kind, BOOL selected) override
    {
        clicks.push_back({entry.IsNull() ? -1 : entry->GetUniqueID(), kind, selected != 0, true});
        return TRUE;
    }
    struct Click {
        std::int32_t entryId;
        int kind;
        bool selected;
        bool menu;
    };
    std::vector<Click> clicks;
};

// Joins a real controller with real files in a temporary folder, fake entry services and a frame
// whose options the tests change. A test adds files, sets options, and where slots are involved
// calls LayoutHotSpots before it draws or hits; bitmaps need LoadOverlayBitmaps first. Options
// stay as set until changed again within the same test.
class OverlayControllerTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        m_folder = m_manager.Folder(U16(m_dir.path()));
        m_controller = std::make_unique<OverlayTestController>(&m_frame);
    }
    void TearDown() override
    {
        // The controller goes first, while the bundle its pictures and texts come from is still
        // loaded.
        m_controller.reset();
        orquil::lang::UnloadBundle();
    }

    // Writes the file before asking for its entry, then adds the entry to the group table. Tests
    // address entries by their order of adding: the first file is group 0, item 0.
    DirEntryRefCountPtr AddFile(const std::string& name)
    {
        WriteFile(m_dir.path() / name, "x");
        DirEntryRefCountPtr entry = m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
        m_controller->GetGroups().AddEntry(entry);
        return entry;
    }

    void SetThumbnails(auto change)
    {
        auto guard = m_frame.GetOptions()->GetThumbnailOptions().GetGuard();
        // The change runs while the options are locked. If the lock gives nothing, the change is
        // silently left out and the options stay as they were.
        if (CThumbnailOptions* options = guard.Lock())
            change(*options);
    }

    void SetViewStyle(std::int32_t style)
    {
        auto guard = m_frame.GetOptions()->GetFileListOptions().GetGuard();
        if (CFileListOptions* options = guard.Lock())
            options->FLStyle = style;
    }

    // Stores the mode and preset before asking, because the controller takes its choice of set
    // from the options. The id is one of set A even when set B's picture is wanted.
    HBITMAP Bitmap(UINT id, DWORD mode, DWORD preset, bool large = false)
    {
        SetThumbnails([&](CThumbnailOptions& o) {
            o.OverlayIconMode = mode;
            o.OverlayIconPreset = preset;
        });
        return m_controller->GetOverlayBitmap(id, large);
    }

    ScopedTempDir m_dir;
    FakeMetadataCatalog m_fields;
    // Built over m_fields, so it must be declared after it. A test that wants field names or
    // values has to hand the handler to m_manager itself.
    CMetadataHandler m_handler{&m_fields};
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    OverlayClickFrame m_frame;
    // Holds a pointer to m_frame and is therefore declared after it.
    std::unique_ptr<OverlayTestController> m_controller;
};

TEST_F(OverlayControllerTest, IconModeAndPresetChooseTheSet)
{
    m_controller->LoadOverlayBitmaps();
    const auto& setA = CFileListController::OverlaySetA();
    for (UINT id : setA) {
        SCOPED_TRACE(id);
        // Modes 3 and 0 serve as the references: 3 gives set A's bitmap and 0 set B's. The other
        // modes and presets are then checked by comparing handles with these two.
        const HBITMAP a = Bitmap(id, 3, 0);
        const HBITMAP b = Bitmap(id, 0, 0);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Bitmap(id, 1, 0), b);
        // Mode 2, preset 2: developed and edited from set A, the rest from set B.
        EXPECT_EQ(Bitmap(id, 2, 2), (id == 22021 || id == 22022) ? a : b);
        // A preset outside 0-7 reads as none: set B; an unknown mode takes set A.
        EXPECT_EQ(Bitmap(id, 2, 8), b);
        // The largest 32-bit value must be rejected by the range check like 8, not wrap round to a
        // valid preset.
        EXPECT_EQ(Bitmap(id, 2, 0xFFFFFFFFu), b);
        EXPECT_EQ(Bitmap(id, 9, 0), a);
        EXPECT_NE(Bitmap(id, 3, 0, true), a);
    }
    // Only set B's own image: not an identifier of set A.
    EXPECT_EQ(Bitmap(22738, 0, 0), nullptr);
    // A set B picture is reached through the set A identifier at the same place in the table. Its
    // own identifier finds nothing, whichever set is chosen.
    EXPECT_EQ(Bitmap(22738, 3, 0), nullptr);
}

TEST_F(OverlayControllerTest, EachBitmapIsReadWhenFirstAskedForAndKept)
{
    const UINT id = CFileListController::OverlaySetA()[3];
    EXPECT_EQ(Bitmap(id, 3, 0), nullptr) << "nothing before the tables are loaded";
    m_controller->LoadOverlayBitmaps();
    struct Form {
        const char* label;
        DWORD mode; // 3: set A, 0: set B
        bool large;
        LONG width;
    };
    const Form forms[] = {{"set A", 3, false, 16}, {"set A large", 3, true, 32},
                          {"set B", 0, false, 16}, {"set B large", 0, true, 32}};
    // Handles given out so far, to show that the four combinations of set and size do not share a
    // bitmap.
    std::vector<HBITMAP> seen;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.label);
        const HBITMAP bitmap = Bitmap(id, form.mode, 0, form.large);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(Bitmap(id, form.mode, 0, form.large), bitmap) << "read once, then kept";
        // GetObject fills the DIBSECTION from the handle, so the width is read from the bitmap
        // itself: 16 pixels for the normal form and 32 for the large one.
        DIBSECTION shape{};
        ASSERT_NE(GetObject(bitmap, sizeof shape, &shape), 0);
        EXPECT_EQ(shape.dsBm.bmWidth, form.width);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), bitmap), 0) << "each table its own bitmap";
        seen.push_back(bitmap);
    }
    // Loading again drops what was read; the next ask reads it anew.
    m_controller->LoadOverlayBitmaps();
    const HBITMAP again = Bitmap(id, 3, 0);
    // The new handle is not compared with the old one, since a handle value may be used again
    // after its bitmap was deleted. That it loads at the right width is what counts.
    ASSERT_NE(again, nullptr);
    DIBSECTION shape{};
    ASSERT_NE(GetObject(again, sizeof shape, &shape), 0);
    EXPECT_EQ(shape.dsBm.bmWidth, 16);
}

TEST_F(OverlayControllerTest, SlotsFollowTheCellAndTheOrderResets)
{
    m_controller->LayoutHotSpots();
    const auto& slots = m_controller->GetOverlaySlots();
    EXPECT_EQ(slots[0].left, 1);
    // Slot 0 runs from 1 to 17 and is 16 pixels wide, as is slot 12. Slot 3, which holds the type
    // icon, is twice as wide.
    EXPECT_EQ(slots[0].right, 17);
    EXPECT_EQ(slots[12].right - slots[12].left, 16);
    EXPECT_EQ(slots[3].right - slots[3].left, 32);
    EXPECT_EQ(m_controller->GetOverlayOrder(), CFileListController::kStandardOverlayOrder);

    DirEntryRefCountPtr file = AddFile("a.jpg");
    EXPECT_EQ(m_controller->GetOverlaySlot(file, kOverlayExcluded), 0);
    EXPECT_EQ(m_controller->GetOverlaySlot(file, kOverlayRating), 2);
    EXPECT_EQ(m_controller->GetOverlaySlot(file, kOverlayTagged), 12);
    // The file has no position data, so this overlay claims no slot and the answer is -1. The
    // rating and tag box have their slots even though neither is set.
    EXPECT_EQ(m_controller->GetOverlaySlot(file, kOverlayGeotagged), -1);
    // The reverse question, from slot to kind. For a file, slot 0 leads back to the excluded flag;
    // a missing entry gives kOverlayNone here and -1 above.
    EXPECT_EQ(m_controller->GetOverlayKindAt(file, 0), kOverlayExcluded);
    EXPECT_EQ(m_controller->GetOverlayKindAt(file, 3), kOverlayIcon);
    EXPECT_EQ(m_controller->GetOverlaySlot(DirEntryRefCountPtr(), kOverlayRating), -1);
    EXPECT_EQ(m_controller->GetOverlayKindAt(DirEntryRefCountPtr(), 0), kOverlayNone);
}

TEST_F(OverlayControllerTest, DrawsTheCellOfAnEntryAndNothingForOneThatIsGone)
{
    m_controller->LoadOverlayBitmaps();
    m_controller->LayoutHotSpots();
    AddFile("a.jpg");
    const RECT cell{10, 10, 180, 200};
    const auto& slots = m_controller->GetOverlaySlots();
    // Slots are relative to the cell's corner, so the cell's own offset of 10 is added; 8 is half
    // of a 16-pixel slot.
    const POINT ratingCentre{cell.left + slots[2].left + 8, cell.top + slots[2].top + 8};

    QImage image(220, 220, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The device context ends with this block, so painting is finished before the image is
        // read.
        CDC dc(&image);
        m_controller->DrawOverlays(0, 0, &dc, &cell, false, true);
    }
    // A hot unrated file shows the unset-rating placeholder (a pale star: look for its outline).
    const QImage ratingSlot = image.copy(ratingCentre.x - 8, ratingCentre.y - 8, 16, 16);
    QImage whiteSlot(16, 16, QImage::Format_RGB32);
    whiteSlot.fill(Qt::white);
    EXPECT_NE(ratingSlot, whiteSlot);

    const struct {
        const char* name;
        int group, item;
        bool allOff;
    } nothing[] = {{"item past the group", 0, 5, false},
                   {"group past the table", 3, 0, false},
                   {"negative item", 0, -1, false},
                   {"every overlay off", 0, 0, true}};
    // The case that switches every overlay off must come last, as the options stay off afterwards.
    // Every case also passes a null device context and a null cell, which must neither draw nor
    // crash.
    for (const auto& c : nothing) {
        SCOPED_TRACE(c.name);
        if (c.allOff)
            SetThumbnails([](CThumbnailOptions& o) {
                for (int i = 0; i < 15; ++i)
                    o.SetOverlay(i, FALSE);
            });
        QImage blank(220, 220, QImage::Format_RGB32);
        blank.fill(Qt::white);
        CDC dc(&blank);
        m_controller->DrawOverlays(c.group, c.item, &dc, &cell, false, true);
        m_controller->DrawOverlays(c.group, c.item, nullptr, &cell, false, true);
        m_controller->DrawOverlays(c.group, c.item, &dc, nullptr, false, true);
        QImage white(220, 220, QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_EQ(blank, white);
    }
}

TEST_F(OverlayControllerTest, AStoredTurnedOrientationClaimsTheAutoRotateSlotAndDrawsItsIcon)
{
    // The EXIF orientation as the catalogue keeps it.
    constexpr int kOrientation = 57;
    // The field is bound before the handler is built, and both are handed to the manager before
    // any entry is made, so the entries can read their orientation.
    m_fields.Bind(kOrientation, kFieldTypeInteger);
    m_handler.Build();
    m_manager.metadataHandler = &m_handler;
    m_manager.metadataCatalog = &m_fields;
    // Adds the catalogue row before the file's entry is created. Without an orientation the row
    // gets no field value at all, which is a different case from a bad one.
    const auto picture = [&](const std::string& name, std::optional<std::int64_t> orientation) {
        AssetRecord row;
        row.NAME = orquil::text::Utf8ToUtf16(name);
        row.IMAGE_TYPE = kJpegTypeId;
        row.HASEXIFSCN = kTriYes;
        row.LMTSCNCMPL = GetCurrentFileTimeUtc();
        if (orientation) {
            // The stored field number is 1000 plus the field's own: 1057 for the orientation.
            AssetFieldValue& value =
                row.fieldValues.Ensure().Add(1000 + kOrientation, m_handler.GetFieldType(kOrientation));
            value.content = *orientation;
            value.status = 1;
        }
        m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
        return AddFile(name);
    };
    const struct {
        const char* name;
        std::optional<std::int64_t> orientation;
        bool badge;
    } cases[] = {{"upright.jpg", 1, false}, {"flipped.jpg", 2, true},   {"turned.jpg", 6, true},
                 {"left.jpg", 8, true},     {"unknown.jpg", {}, false}, {"bad.jpg", 9, false}};
    // Upright (1), missing and out of range (9) give no badge; 2, 6 and 8 do. EXIF defines the
    // values 1 to 8.
    std::vector<DirEntryRefCountPtr> files;
    for (const auto& c : cases)
        files.push_back(picture(c.name, c.orientation));

    m_controller->LoadOverlayBitmaps();
    m_controller->LayoutHotSpots();
    const RECT cell{0, 0, 180, 200};
    const auto& slots = m_controller->GetOverlaySlots();
    // Draws the whole cell on white and returns just the part under the given slot, so a
    // difference from white comes from that slot's area.
    const auto drawn = [&](int item, int slot) {
        QImage image(200, 220, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            CDC dc(&image);
            m_controller->DrawOverlays(0, item, &dc, &cell, false, false);
        }
        const RECT& r = slots[static_cast<std::size_t>(slot)];
        return image.copy(cell.left + r.left, cell.top + r.top, r.right - r.left, r.bottom - r.top);
    };
    // Has to be as large as the slot: two images of different size are never equal, and the
    // comparison would then pass without anything drawn.
    QImage white(16, 16, QImage::Format_RGB32);
    white.fill(Qt::white);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int slot = m_controller->GetOverlaySlot(files[i], kOverlayAutoRotate);
        // An assertion, because a slot of -1 must not be used as an index when the badge is
        // expected.
        ASSERT_EQ(slot >= 0, cases[i].badge) << slot;
        if (slot >= 0) {
            EXPECT_EQ(m_controller->GetOverlayKindAt(files[i], slot), kOverlayAutoRotate);
            EXPECT_NE(drawn(static_cast<int>(i), slot), white);
        }
    }

    // The switch off hides it.
    SetThumbnails([](CThumbnailOptions& o) { o.SetOverlay(kOverlayAutoRotate, FALSE); });
    EXPECT_EQ(m_controller->GetOverlaySlot(files[2], kOverlayAutoRotate), -1);
}

TEST_F(OverlayControllerTest, HitsOnTheRatingSlotByViewAndUnsetSwitch)
{
    m_controller->LayoutHotSpots();
    AddFile("a.jpg");
    const auto& slots = m_controller->GetOverlaySlots();
    // Away from 0, 0 on purpose: a hit test that forgot to add the cell's origin would miss.
    const POINT origin{50, 70};
    const POINT rating{origin.x + slots[2].left + 8, origin.y + slots[2].top + 8};
    EXPECT_EQ(m_controller->HitTestOverlay(0, 0, origin, rating), kOverlayRating);
    EXPECT_EQ(m_controller->HitTestOverlay(0, 1, origin, rating), kOverlayNone);
    // In view style 1 the same point hits nothing; the style is set back before the next switch is
    // tried.
    SetViewStyle(1);
    EXPECT_EQ(m_controller->HitTestOverlay(0, 0, origin, rating), kOverlayNone);
    SetViewStyle(0);
    // The switch stored under kOverlayNone governs the overlays that are shown unset. The file has
    // no rating, so with it off the rating slot is no longer hit.
    SetThumbnails([](CThumbnailOptions& o) { o.SetOverlay(kOverlayNone, FALSE); });
    EXPECT_EQ(m_controller->HitTestOverlay(0, 0, origin, rating), kOverlayNone);
    // No hit: the frame hears of nothing.
    EXPECT_FALSE(m_controller->OnOverlayLButtonDown(0, 0, origin, rating, true));
    EXPECT_FALSE(m_controller->OnOverlayRButtonUp(0, 0, origin, rating, true));
    EXPECT_TRUE(m_frame.clicks.empty());
}

TEST_F(OverlayControllerTest, TakenClicksGoToTheFrameWithKindAndSelection)
{
    SetThumbnails([](CThumbnailOptions& o) { o.SetOverlay(kOverlayLabel, TRUE); });
    m_controller->LayoutHotSpots();
    DirEntryRefCountPtr file = AddFile("a.jpg");
    file->GetAsset()->SetTagged(true, kUpdateRecordOnly, false, true);
    const auto& slots = m_controller->GetOverlaySlots();
    const POINT origin{0, 0};
    auto centre = [&](int slot) {
        const RECT& r = slots[static_cast<std::size_t>(slot)];
        // The middle of the slot works for the 32-pixel badge as well as for the 16-pixel slots.
        // The origin is 0, 0, so no offset is added.
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // The badge of an unselected row is not taken; of a selected row it is.
    EXPECT_FALSE(m_controller->OnOverlayLButtonDown(0, 0, origin, centre(3), false));
    EXPECT_TRUE(m_controller->OnOverlayLButtonDown(0, 0, origin, centre(3), true));
    // The tag box and the rating are taken in an unselected row too.
    EXPECT_TRUE(m_controller->OnOverlayLButtonDown(0, 0, origin, centre(12), false));
    EXPECT_TRUE(m_controller->OnOverlayRButtonUp(0, 0, origin, centre(2), false));
    // Four calls but three records: the refused click on the badge never reached the frame, so
    // index 0 is the click in the selected row.
    ASSERT_EQ(m_frame.clicks.size(), 3u);
    EXPECT_EQ(m_frame.clicks[0].kind, kOverlayIcon);
    EXPECT_TRUE(m_frame.clicks[0].selected);
    EXPECT_EQ(m_frame.clicks[1].kind, kOverlayTagged);
    EXPECT_FALSE(m_frame.clicks[1].selected);
    EXPECT_EQ(m_frame.clicks[2].kind, kOverlayRating);
    EXPECT_TRUE(m_frame.clicks[2].menu);
    EXPECT_EQ(m_frame.clicks[2].entryId, file->GetUniqueID());
    // A double click on the tag box with the unset overlays shown.
    EXPECT_TRUE(m_controller->IsTagBoxDoubleClick(origin, centre(12), 0, 0, false));
    EXPECT_FALSE(m_controller->IsTagBoxDoubleClick(origin, centre(3), 0, 0, true));
    // There is no item 4, so the position of the tag box alone is not enough, even for a selected
    // row.
    EXPECT_FALSE(m_controller->IsTagBoxDoubleClick(origin, centre(12), 0, 4, true));
}

TEST_F(OverlayControllerTest, ItemTipTextLeavesTheBufferAloneWithoutAnEntry)
{
    // Filled with a visible character, so that even a single terminating zero written by the call
    // would show.
    std::u16string buffer(kInfoTipBufferSize, u'#');
    m_controller->BuildItemInfoTipText(0, 0, buffer.data());
    EXPECT_EQ(buffer, std::u16string(kInfoTipBufferSize, u'#'));
    m_controller->BuildItemInfoTipText(0, 0, nullptr);
}

TEST_F(OverlayControllerTest, ItemAndGroupTipsByTheTipSettings)
{
    CThumbnailInfoTips* tips = m_controller->GetInfoTips();
    ASSERT_NE(tips, nullptr);
    // The provider is shared by all tips rather than kept per object. It fixes the screen at 1920
    // by 1080 here and is cleared at the end of the test so that later tests are not affected.
    CThumbnailInfoTips::SetMonitorProvider([](QPoint) { return QRect(0, 0, 1920, 1080); });
    AddFile("a.jpg");
    AddFile("b.jpg");
    AddFile("c.jpg");
    auto setList = [&](auto change) {
        auto guard = m_frame.GetOptions()->GetFileListOptions().GetGuard();
        if (CFileListOptions* options = guard.Lock())
            change(*options);
    };
    // Animations are switched off and a single field is chosen for the item tip, so its text has
    // one name and one value to check.
    setList([](CFileListOptions& o) {
        o.UseAnimations = 0;
        o.SetFields(CFileListOptions::kInfoTipsList, {CTilesInfo{8, 0, 1}});
    });

    std::u16string buffer(kInfoTipBufferSize, u'#');
    m_controller->BuildItemInfoTipText(0, 1, buffer.data());
    const std::u16string text(buffer.c_str());
    EXPECT_TRUE(text.starts_with(u": ")) << "no metadata handler: no field name";
    EXPECT_TRUE(text.ends_with(orquil::lang::LoadString(1583)));

    m_controller->ShowGroupInfoTip(u"Group", u"3 items", 0, POINT{100, 100}, nullptr);
    // The group tip reports mode 3; the table below expects 1 for text alone and 2 for text with a
    // preview.
    EXPECT_EQ(tips->GetMode(), 3);
    EXPECT_TRUE(tips->GetTitle().starts_with(u"Group"));
    EXPECT_EQ(tips->GetItemCount(), 3);
    tips->Hide();

    const struct {
        const char* name;
        DWORD showText, showThumbs;
        // The stored thumbnail width decides whether a preview is wanted: at 130 pixels it is, at
        // 250 it is not.
        std::int32_t thumbWidth;
        int mode; // 0: no tip
    } cases[] = {
        {"text only", 1, 0, 130, 1},
        {"text and a wanted preview", 1, 1, 130, 2},
        {"preview not wanted at 250 pixels", 1, 1, 250, 1},
        {"neither text nor preview", 0, 1, 250, 0},
        // The frame has no thumbnail cache, so there is no picture and nothing to show.
        {"preview without text or picture", 0, 1, 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tip of the case before must be gone, or a case that shows none could still find it
        // visible.
        tips->Hide();
        setList([&](CFileListOptions& o) {
            o.ShowTextInfoTips = c.showText;
            o.ShowTipThumbs = c.showThumbs;
        });
        SetThumbnails([&](CThumbnailOptions& o) { o.ThumbWidth = c.thumbWidth; });
        m_controller->ShowItemInfoTip(0, 0, u"Name: a.jpg", POINT{100, 100}, nullptr);
        EXPECT_EQ(tips->IsVisible(), c.mode != 0);
        if (c.mode != 0) {
            EXPECT_EQ(tips->GetMode(), c.mode);
            // Read only for a visible tip; the text given to the call appears just when text tips
            // are switched on.
            EXPECT_EQ(tips->GetText(), c.showText ? u"Name: a.jpg" : u"");
        }
    }
    tips->Hide();
    // No entry at the place: nothing is shown.
    m_controller->ShowItemInfoTip(0, 9, u"Name", POINT{100, 100}, nullptr);
    EXPECT_FALSE(tips->IsVisible());
    CThumbnailInfoTips::SetMonitorProvider(nullptr);
}

TEST_F(OverlayControllerTest, ItemQuestionsOfTheMouseHandling)
{
    DirEntryRefCountPtr plain = AddFile("a.jpg");
    DirEntryRefCountPtr blue = AddFile("b.jpg");
    DirEntryRefCountPtr orange = AddFile("c.jpg");
    blue->GetAsset()->SetLabel(u"Blue", kUpdateRecordOnly, true);
    orange->GetAsset()->SetLabel(u"Orange", kUpdateRecordOnly, true);
    std::filesystem::create_symlink(m_dir.path() / "a.jpg", m_dir.path() / "link.jpg");
    // The entry is asked for directly, since AddFile would first write to that name, and writing
    // through the link would change a.jpg.
    DirEntryRefCountPtr link = m_manager.Child(m_folder, u"link.jpg");
    m_controller->GetGroups().AddEntry(link);

    EXPECT_EQ(m_controller->GetItemLabelColor(0, 0), COLORREF{0});
    // "Blue" is label 4. "Orange" is not a known name and goes to the band colour for -1, which is
    // not the same path as having no label: that gives 0, and so does a missing item.
    EXPECT_EQ(m_controller->GetItemLabelColor(0, 1), GetLabelBandColor(GetColorScheme(), 4));
    EXPECT_EQ(m_controller->GetItemLabelColor(0, 2), GetLabelBandColor(GetColorScheme(), -1));
    EXPECT_EQ(m_controller->GetItemLabelColor(0, 7), COLORREF{0});

    EXPECT_FALSE(m_controller->IsShortcutItem(0, 0));
    // Compared with the entry's own answer, so the test shows that the controller passes it on for
    // the right item.
    EXPECT_EQ(m_controller->IsShortcutItem(0, 3), link->IsShortcut());
    EXPECT_FALSE(m_controller->IsShortcutItem(2, 0));

    EXPECT_TRUE(m_controller->IsItemWritable(0, 0, false));
    EXPECT_TRUE(m_controller->IsItemWritable(0, 3, true));
    EXPECT_FALSE(m_controller->IsItemWritable(0, 9, true));
    // The test folder's own answer: its folder object takes no writes.
    EXPECT_EQ(m_controller->IsParentFolderWritable(0, 0), plain->GetParent()->TestWritable());
    EXPECT_FALSE(m_controller->IsParentFolderWritable(0, 9));
}

TEST_F(OverlayControllerTest, ListWindowScreenshot)
{
    const char* path = std::getenv("ORQUIL_OVERLAY_LIST_SCREENSHOT");
    if (!path)
        GTEST_SKIP() << "set ORQUIL_OVERLAY_LIST_SCREENSHOT to a PNG path";
    SetThumbnails([](CThumbnailOptions& o) {
        o.SetOverlay(kOverlayLabel, TRUE);
        o.OverlayIconMode = 3;
    });
    m_controller->CreatePanes(nullptr);
    // Two empty names and one that is no known label, so the picture shows rows without a label
    // and with an unknown one beside the coloured ones.
    const char* labels[] = {"Red", "", "Blue", "Orange", "Green", ""};
    for (int i = 0; i < 6; ++i) {
        DirEntryRefCountPtr entry = AddFile("photo" + std::to_string(i) + ".jpg");
        AssetPtr asset = entry->GetAsset();
        // Ratings run from 0 to 5 over the six files, and files 0, 2 and 4 are tagged.
        asset->SetRating(i % 6, kUpdateRecordOnly, true);
        asset->SetLabel(orquil::text::Utf8ToUtf16(labels[i]), kUpdateRecordOnly, true);
        asset->SetTagged(i % 2 == 0, kUpdateRecordOnly, false, true);
    }
    // The entries were added after the panes were made, so the groups are refilled first and the
    // rows then loaded from them.
    m_controller->Refill();
    m_controller->LoadRowsAndTOC();
    // The list control is reached through its interface; the cast finds the widget behind it and
    // gives null if there is none.
    QWidget* list = dynamic_cast<QWidget*>(m_controller->GetListCtrl());
    ASSERT_NE(list, nullptr);
    list->resize(720, 420);
    list->show();
    // Lets the resize, show and paint events run before the window is grabbed.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(list->grab().save(QString::fromLocal8Bit(path)));
}

} // namespace
} // namespace orquil::test
