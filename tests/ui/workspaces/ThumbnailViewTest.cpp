// The thumbnail view for components: items drawn by the view itself, its messages to the parent
// window, and its interface as a component calls it.
#include "ui/workspaces/CThumbnailViewCtrl.h"

#include "tests/ui/dialogs/DialogTestSupport.h"

#include "filemodel/CDirEntry.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/widgets/CWnd.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

// Shows a thumbnail list view inside a real parent window and checks its item order, its painted
// pixels and the messages it posts. The fixture builds the parent first, then the view on the
// parent's handle, and gives cells, selected cells and labels three distinct colours. Tests put
// fake entries on the stack, hand them over by reference, let the event loop lay out and paint,
// then grab the viewport and count pixels of an exact colour inside a thumbnail box or label. The
// parent keeps the posted messages in a list that a test clears before the clicks it examines. The
// last test needs no window and checks the values of the decode request.
struct FakeThumbnailEntry : IDirEntry {
    std::u16string name;
    CDIBPtr picture;
};

// The view reads an entry's name and picture through these two functions. Both cast without a
// check, so an entry handed to a view made with this access has to be a FakeThumbnailEntry. A
// picture left null stands for an image that could not be decoded.
ThumbnailEntryAccess FakeThumbnailAccess()
{
    ThumbnailEntryAccess access;
    access.name = [](IDirEntry* entry) { return static_cast<FakeThumbnailEntry*>(entry)->name; };
    access.thumbnail = [](IDirEntry* entry) { return static_cast<FakeThumbnailEntry*>(entry)->picture; };
    return access;
}

CDIBPtr SolidPicture(int width, int height, BYTE red, BYTE green, BYTE blue)
{
    // The factory instance is created before Acquire asks for it, so a test can call this helper
    // without preparing anything.
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* line = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Pixels of a 24-bit line lie as blue, green, red from byte 3 * x on: the pixel at x =
            // 2 fills bytes 6, 7 and 8. Swapping the order would turn the red test pictures blue.
            line[3 * x] = blue;
            line[3 * x + 1] = green;
            line[3 * x + 2] = red;
        }
    }
    return dib;
}

// The count must not grow through the temporary returned here: NewestFirstAndRemoveSelected
// expects exactly 1 once the view holds the entry.
CIDirEntryRefCountPtr Reference(FakeThumbnailEntry& entry)
{
    CIDirEntryRefCountPtr reference;
    reference.AttachNew(&entry);
    return reference;
}

// The parent window: records what the view posts.
class ThumbnailParent : public CWnd {
public:
    ThumbnailParent()
    {
        // The size is set before a view is created on this window, because a new view is expected
        // to cover the parent's whole rectangle.
        resize(400, 300);
        CreateHandle({}, {}, this);
    }
    // Gives back the handle that the constructor made while this object is still a
    // ThumbnailParent.
    ~ThumbnailParent() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Keeps the four numbers just above WM_USER (1024) that the click test looks for, and
        // still passes them on to the base class. The unsigned wParam is made signed so that "no
        // item" can be compared as -1.
        if (message >= 1025 && message <= 1028)
            posted.push_back({message, static_cast<std::intptr_t>(wParam), lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    struct Posted {
        UINT message;
        std::intptr_t wParam;
        LPARAM lParam;
        // Lets a test compare one message, or the whole list in order, with a single EXPECT_EQ.
        bool operator==(const Posted&) const = default;
    };
    std::vector<Posted> posted;
};

// Counts exact matches, so blended edge pixels do not count. The area is clipped to the image
// first; an area wholly outside it gives 0.
int CountColour(const QImage& image, const QRect& area, const QColor& colour)
{
    int found = 0;
    const QRect inside = area.intersected(image.rect());
    // QRect's bottom and right are the last row and column inside the rectangle, hence <= in both
    // loops.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            found += image.pixelColor(x, y) == colour;
    return found;
}

// These three repeat the RGB values given to the view in SetUp, and a change must be made in both
// places. None equals the pure red or blue of the test pictures, so cells and pictures cannot be
// mistaken for each other.
const QColor kCellColour(10, 200, 30);
const QColor kSelectedCellColour(200, 20, 180);
const QColor kLabelColour(250, 240, 100);

class ThumbnailView : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::DialogsApp();
        // The parent has to exist before the view, which is created from its window handle.
        m_parentWindow = std::make_unique<ThumbnailParent>();
        m_view = CThumbnailViewCtrl::CreateForComponent(m_parent().GetSafeHwnd(), FakeThumbnailAccess());
        // A fatal failure here skips the test body, which uses m_view without checking it;
        // TearDown still runs.
        ASSERT_NE(m_view, nullptr);
        m_view->SetCellColor(RGB(10, 200, 30));
        m_view->SetSelectedCellColor(RGB(200, 20, 180));
        m_view->SetViewTextBackgroundColor(RGB(250, 240, 100));
        // A new view stays hidden until it is shown by hand.
        m_view->show();
        m_parent().show();
    }
    void TearDown() override
    {
        // The view goes while its parent window still exists, since the members are destroyed
        // after TearDown. The pointer is null if SetUp failed.
        if (m_view)
            m_view->Destroy();
    }
    QImage Picture() { return m_view->viewport()->grab().toImage(); }
    // Rows count from the newest entry: row 0 is the one added last.
    QRect ItemRect(int row) { return m_view->visualItemRect(m_view->item(row)); }

    ThumbnailParent& m_parent() { return *m_parentWindow; }
    std::unique_ptr<ThumbnailParent> m_parentWindow;
    CThumbnailViewCtrl* m_view = nullptr;
};

TEST_F(ThumbnailView, CreatedAsHiddenChildOverTheParentWithItsDefaults)
{
    CThumbnailViewCtrl* fresh = CThumbnailViewCtrl::CreateForComponent(m_parent().GetSafeHwnd(), FakeThumbnailAccess());
    ASSERT_NE(fresh, nullptr);
    // The parent is already visible here, so the hidden state is the view's own.
    EXPECT_FALSE(fresh->isVisible());
    EXPECT_EQ(fresh->geometry(), m_parent().rect());
    EXPECT_EQ(fresh->property("controlId").toInt(), 1);
    EXPECT_EQ(fresh->viewMode(), QListView::IconMode);
    EXPECT_NE(fresh->GetViewWindow(), nullptr);
    EXPECT_EQ(fresh->GetSpareValue1(), 4);
    EXPECT_EQ(fresh->GetSpareValue2(), 10);
    EXPECT_EQ(fresh->QuerySelection(), 0);
    // In a 100 by 100 item the box starts 2 pixels in and measures 85 by 80, the same size the
    // decode request asks for.
    EXPECT_EQ(fresh->ThumbnailBox(QRect(0, 0, 100, 100)), QRect(2, 2, 85, 80));
    IThumbnailView* asComponent = fresh;
    asComponent->Destroy();
    // No window was created with this handle value, so creation has to fail with null.
    EXPECT_EQ(CThumbnailViewCtrl::CreateForComponent(reinterpret_cast<HWND>(0x4242), FakeThumbnailAccess()), nullptr);
}

TEST_F(ThumbnailView, NewestFirstAndRemoveSelected)
{
    FakeThumbnailEntry a, b, c;
    a.name = u"a.jpg";
    b.name = u"b.jpg";
    c.name = u"c.jpg";
    // Each entry goes in at the top, so adding a, b, c lists c, b, a.
    for (FakeThumbnailEntry* entry : {&a, &b, &c})
        m_view->AddEntry(Reference(*entry));
    ASSERT_EQ(m_view->GetEntryCount(), 3);
    EXPECT_EQ(m_view->ItemObject(0)->name, u"c.jpg");
    EXPECT_EQ(m_view->ItemObject(2)->name, u"a.jpg");
    EXPECT_EQ(m_view->ItemObject(0)->entry.GetRefCount(), 1) << "the view keeps the reference it was given";

    m_view->RemoveSelected();
    EXPECT_EQ(m_view->GetEntryCount(), 3) << "nothing selected, nothing removed";
    // The two selected rows are not neighbours: taking out row 0 moves the old row 2 to row 1, and
    // the removal must still hit c and a and leave b.
    m_view->item(0)->setSelected(true);
    m_view->item(2)->setSelected(true);
    m_view->RemoveSelected();
    ASSERT_EQ(m_view->GetEntryCount(), 1);
    EXPECT_EQ(m_view->ItemObject(0)->name, u"b.jpg");
    // Entry a left with the selection, so releasing it again must find nothing and change nothing.
    m_view->ReleaseEntry(Reference(a));
    EXPECT_EQ(m_view->GetEntryCount(), 1);
}

TEST_F(ThumbnailView, UndecodableEntriesAndEmptyNames)
{
    FakeThumbnailEntry named, anonymous;
    named.name = u"broken.jpg";
    // The nameless entry is added first and so ends up in row 1, below the named one.
    m_view->AddEntry(Reference(anonymous));
    m_view->AddEntry(Reference(named));
    m_view->item(1)->setSelected(true); // the anonymous one
    // Layout and painting wait in the event loop; without this the rectangles and the grabbed
    // picture could be out of date.
    QCoreApplication::processEvents();
    const QImage picture = Picture();
    const QRect namedBox = m_view->ThumbnailBox(ItemRect(0));
    const QRect anonymousBox = m_view->ThumbnailBox(ItemRect(1));
    // More than half the box must be plain cell colour, which leaves room for edges: in a box of
    // 85 by 80 that is over 3400 of 6800 pixels.
    EXPECT_GT(CountColour(picture, namedBox, kCellColour), namedBox.width() * namedBox.height() / 2)
        << "a cell for the entry whose image could not be decoded";
    // The label is found by its background, as the text pixels depend on the font.
    EXPECT_GT(CountColour(picture, m_view->LabelRect(ItemRect(0)), kLabelColour), 0) << "and its name";
    EXPECT_GT(CountColour(picture, anonymousBox, kCellColour), anonymousBox.width() * anonymousBox.height() / 2)
        << "no name and no picture: the normal cell colour even when selected";
    EXPECT_EQ(CountColour(picture, anonymousBox, kSelectedCellColour), 0);
    EXPECT_EQ(CountColour(picture, m_view->LabelRect(ItemRect(1)), kLabelColour), 0) << "and no label";
}

TEST_F(ThumbnailView, SmallPicturesAreCentredAtTheirSizeLargeOnesFitted)
{
    FakeThumbnailEntry small, large;
    small.name = u"small.png";
    small.picture = SolidPicture(10, 6, 255, 0, 0);
    large.name = u"large.png";
    large.picture = SolidPicture(170, 40, 0, 0, 255);
    m_view->AddEntry(Reference(small));
    m_view->AddEntry(Reference(large));
    QCoreApplication::processEvents();
    const QImage picture = Picture();

    const QRect smallBox = m_view->ThumbnailBox(ItemRect(1));
    // 10 by 6 pixels give 60; any scaling would change the count or blend the colour.
    EXPECT_EQ(CountColour(picture, smallBox, QColor(255, 0, 0)), 60) << "drawn at its own size";
    // For a box at (2, 2) of 85 by 80 the centre is (44, 42), so the picture fills columns 39 to
    // 48 and rows 39 to 44. The checks take its first and last pixel, then columns 38 and 49 just
    // outside.
    const QPoint centre(smallBox.left() + smallBox.width() / 2, smallBox.top() + smallBox.height() / 2);
    EXPECT_EQ(picture.pixelColor(centre.x() - 5, centre.y() - 3), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(centre.x() + 4, centre.y() + 2), QColor(255, 0, 0));
    EXPECT_NE(picture.pixelColor(centre.x() - 6, centre.y()), QColor(255, 0, 0));
    EXPECT_NE(picture.pixelColor(centre.x() + 5, centre.y()), QColor(255, 0, 0));

    // 170 by 40 halves to 85 by 20, so the middle row of the box should be blue from side to side;
    // two columns are allowed for the edges.
    const QRect largeBox = m_view->ThumbnailBox(ItemRect(0));
    int blueColumns = 0;
    for (int x = largeBox.left(); x <= largeBox.right(); ++x)
        blueColumns += picture.pixelColor(x, largeBox.top() + largeBox.height() / 2) == QColor(0, 0, 255);
    EXPECT_GE(blueColumns, largeBox.width() - 2) << "scaled down to the box's width";
}

TEST_F(ThumbnailView, FrameSwitchZeroDrawsNoCellsOrEdges)
{
    FakeThumbnailEntry entry;
    entry.name = u"photo.jpg";
    entry.picture = SolidPicture(20, 20, 255, 0, 0);
    m_view->AddEntry(Reference(entry));
    m_view->SetFrameStyle(0);
    // The test asks for the repaint itself and so does not depend on the setter doing it.
    m_view->viewport()->update();
    QCoreApplication::processEvents();
    const QImage picture = Picture();
    const QRect box = m_view->ThumbnailBox(ItemRect(0));
    EXPECT_EQ(CountColour(picture, box, kCellColour), 0);
    // All 20 * 20 = 400 pixels must show, so the picture is neither scaled nor partly covered.
    EXPECT_EQ(CountColour(picture, box, QColor(255, 0, 0)), 400) << "the picture still";
    EXPECT_GT(CountColour(picture, m_view->LabelRect(ItemRect(0)), kLabelColour), 0) << "and the label";
}

TEST_F(ThumbnailView, SelectedItemsUseTheSelectedCellUnlessHighlightingIsOff)
{
    FakeThumbnailEntry entry;
    entry.name = u"photo.jpg";
    entry.picture = SolidPicture(20, 20, 255, 0, 0);
    m_view->AddEntry(Reference(entry));
    m_view->item(0)->setSelected(true);
    QCoreApplication::processEvents();
    // The 20 by 20 picture leaves cell colour visible around it. The box is reused after the
    // switch, as only the colours are meant to change.
    const QRect box = m_view->ThumbnailBox(ItemRect(0));
    EXPECT_GT(CountColour(Picture(), box, kSelectedCellColour), 0);
    EXPECT_EQ(CountColour(Picture(), box, kCellColour), 0);

    // The item stays selected; what changes is how a selected item is drawn.
    m_view->SetSelectionHighlight(0);
    m_view->viewport()->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(CountColour(Picture(), box, kSelectedCellColour), 0) << "drawn like a normal item";
    EXPECT_GT(CountColour(Picture(), box, kCellColour), 0);
}

TEST_F(ThumbnailView, ClicksArePostedToTheParent)
{
    FakeThumbnailEntry first, second;
    first.name = u"1.jpg";
    second.name = u"2.jpg";
    m_view->AddEntry(Reference(first));
    m_view->AddEntry(Reference(second));
    QCoreApplication::processEvents();
    // Drops whatever was posted while the entries were added, so the indexes below start at the
    // clicks.
    m_parent().posted.clear();

    // A point near the bottom right corner, checked to lie on no item before it is clicked.
    const QPoint empty(m_view->viewport()->width() - 3, m_view->viewport()->height() - 3);
    ASSERT_EQ(m_view->itemAt(empty), nullptr);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
    QTest::mouseClick(m_view->viewport(), Qt::RightButton, Qt::NoModifier, empty);
    QCoreApplication::processEvents();
    ASSERT_GE(m_parent().posted.size(), 2u);
    // A click beside the items carries -1 for both the row and the position; 1025 belongs to the
    // left button and 1027 to the right.
    EXPECT_EQ(m_parent().posted[0], (ThumbnailParent::Posted{1025, -1, -1}));
    EXPECT_EQ(m_parent().posted[1], (ThumbnailParent::Posted{1027, -1, -1}));

    m_parent().posted.clear();
    const QPoint onSecond = ItemRect(1).center();
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, onSecond);
    QCoreApplication::processEvents();
    const QPoint screen = m_view->viewport()->mapToGlobal(onSecond);
    // The position is in screen coordinates, x in the low word and y in the high word: (300, 200)
    // gives 200 * 65536 + 300 = 13107500. Going through DWORD keeps the upper half zero where
    // LPARAM has 64 bits.
    const LPARAM packed = static_cast<LPARAM>(static_cast<DWORD>((screen.y() & 0xFFFF) << 16 | (screen.x() & 0xFFFF)));
    // The order counts: 1028 comes before the click message.
    const std::vector<ThumbnailParent::Posted> expected = {{1028, 1, -1}, {1025, 1, packed}};
    EXPECT_EQ(m_parent().posted, expected);

    m_parent().posted.clear();
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, onSecond);
    QCoreApplication::processEvents();
    // A simulated double click also sends ordinary presses and releases, so the message is
    // searched for among the others.
    bool doubleClick = false;
    for (const auto& message : m_parent().posted)
        doubleClick = doubleClick || (message.message == 1026 && message.wParam == 1 && message.lParam == packed);
    EXPECT_TRUE(doubleClick);
}

TEST_F(ThumbnailView, AViewOfSeveralEntries)
{
    // The array outlives the loop because the view goes on reading names and pictures from the
    // entries while it paints.
    FakeThumbnailEntry entries[5];
    const char16_t* names[] = {u"Harbour at dawn.jpg", u"broken.tif", u"", u"Portrait with a very long file name.png",
                               u"tiny.gif"};
    // One entry for each case: a wide picture, a name without a picture, neither of them, a tall
    // picture with a long name, and a picture smaller than the box.
    const CDIBPtr pictures[] = {SolidPicture(160, 100, 40, 90, 160), CDIBPtr(), CDIBPtr(),
                                SolidPicture(60, 90, 170, 120, 60), SolidPicture(16, 16, 220, 30, 30)};
    for (int i = 0; i < 5; ++i) {
        entries[i].name = names[i];
        entries[i].picture = pictures[i];
        m_view->AddEntry(Reference(entries[i]));
    }
    m_parent().resize(480, 260);
    // The view is fitted to the resized parent by hand.
    m_view->setGeometry(m_parent().rect());
    // Row 1 is the entry added fourth, the tall picture with the long name.
    m_view->setCurrentRow(1);
    m_view->item(1)->setSelected(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_view->GetEntryCount(), 5);
    EXPECT_EQ(m_view->ItemObject(0)->name, u"tiny.gif");
    // ORQUIL_THUMBNAIL_SCREENSHOT names a PNG file to keep the view in, for review.
    if (const QByteArray path = qgetenv("ORQUIL_THUMBNAIL_SCREENSHOT"); !path.isEmpty())
        m_parent().grab().save(QString::fromLocal8Bit(path));
}

TEST(ThumbnailViewDecode, TheRequestAsksForASmallPicture)
{
    const ImageDecodeRequest request = MakeThumbnailViewRequest();
    // Each value travels with its name, so a failure says which field is wrong.
    const std::pair<const char*, std::int32_t> fields[] = {
        {"width", request.width},
        {"height", request.height},
        {"bits per pixel", request.bitsPerPixel},
        {"palette mode", request.paletteMode},
        {"top down", request.topDown},
        {"alternative scaling", request.alternativeScaling},
        {"grey", request.grey},
        {"all pages", request.allPages},
        {"rasterise vector pages", request.rasteriseVectorPages},
        {"plug-in option", request.pluginOption},
        {"pixel budget", request.pixelBudget},
        {"oversample", request.oversampleVectorPages},
        {"mode", request.mode},
        {"keep raw size", request.keepRawSize},
    };
    // Stands in the same order as the fields above; a field added there needs its value at the
    // same place here.
    const std::int32_t expected[] = {85, 80, 24, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(fields[i].second, expected[i]) << fields[i].first;
    // Gamma is not a whole number type and so is checked apart from the table.
    EXPECT_EQ(request.gamma, 1.0);
    EXPECT_FALSE(DecodeThumbnailForView(nullptr)) << "no image, no thumbnail";
}

} // namespace
