// The creators' picture list: thumbnail boxes, moves of the selection, drops at a place, folder
// rows and thumbnails, offscreen.

#include "output/presentations/CGallivoFileList.h"

#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace slide_file_list_test {

using orquil::presentations::CGallivoFileList;
using orquil::presentations::GallivoThumbnailSize;

// The prefix "/pictures/" is ten characters long, so the letter stands at index 10, where Order
// reads it. The paths are names only; no such files are made.
std::u16string Row(char name)
{
    return std::u16string(u"/pictures/") + static_cast<char16_t>(name) + u".jpg";
}

// Shortens the list to one letter a row, "abcde" for the rows of SetUp. It needs paths of at least
// eleven characters, so it suits lists filled through Row.
std::string Order(const CGallivoFileList& list)
{
    std::string order;
    for (const std::u16string& path : list.Entries())
        order += static_cast<char>(path[10]);
    return order;
}

std::vector<int> Selected(const CGallivoFileList& list)
{
    return list.SelectedRows();
}

/// A list of the five rows a to e; pictures are the ".jpg" files.
class SlideFileList : public ::testing::Test {
protected:
    // Also called by a test itself to begin again: the assignment to m_list destroys the old list
    // with its order and selection.
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        // The second argument lets the list take drops; a list made with false refuses them and
        // replaces its entries instead of adding to them.
        m_list = std::make_unique<CGallivoFileList>(nullptr, true);
        // An empty source, since the rows name no real pictures that could be decoded.
        m_list->SetThumbnailSource({});
        m_list->SetPictureTest([](const std::u16string& path) { return path.ends_with(u".jpg"); });
        m_list->SetEntries({Row('a'), Row('b'), Row('c'), Row('d'), Row('e')});
    }
    // Replaces the selection and does not add to it. The rows must exist, because item() gives
    // null for a row outside the list.
    void Select(std::initializer_list<int> rows)
    {
        m_list->clearSelection();
        for (int row : rows)
            m_list->item(row)->setSelected(true);
    }
    std::unique_ptr<CGallivoFileList> m_list;
};

TEST(SlideFileListThumbnails, TheBoxFollowsTheAspectAtTheWidth)
{
    struct Case {
        double aspect;
        QSize box;
    };
    // The aspect is height to width. Up to 1 the width stays 80 and the height follows: 0.75 gives
    // 80 x 60. Above 1 the height stays 80 and the expected widths fit 80 * (2 - aspect): 1.5
    // gives 40, and 1.999 gives 0.08, which is held at 1 so the box never gets empty. Zero and
    // negative aspects fall back to the square.
    const Case cases[] = {{1.5, {40, 80}}, {0.75, {80, 60}}, {1.0, {80, 80}}, {0.0, {80, 80}}, {-2.0, {80, 80}},
                          {1.999, {1, 80}}};
    for (const Case& c : cases)
        EXPECT_EQ(GallivoThumbnailSize(c.aspect, 80), c.box) << c.aspect;
}

TEST_F(SlideFileList, TheSelectionMovesTogetherInItsOrder)
{
    struct Case {
        const char* name;
        std::initializer_list<int> selected;
        int up; // 1 up, 0 down, -1 MoveSelectedTo(to)
        // Read only when up is -1.
        int to;
        const char* order;
        std::vector<int> selectedAfter;
    };
    // Selected rows end up side by side, in their order. In "the ends to a place" a and e go to
    // row 2, counted before they are taken out: a stood ahead of it, so they land at row 1 of the
    // remaining "bcd", giving "baecd". In "rows apart down" the last selected row, d, moves one
    // down and b joins it, giving "acebd". A place past the end, such as 99, means after the last
    // row.
    const Case cases[] = {
        {"the first row up", {0}, 1, 0, "abcde", {0}},
        {"the last row down", {4}, 0, 0, "abcde", {4}},
        {"rows apart down", {1, 3}, 0, 0, "acebd", {3, 4}},
        {"two rows up", {2, 3}, 1, 0, "acdbe", {1, 2}},
        {"the second row up", {1}, 1, 0, "bacde", {0}},
        {"the ends to a place", {0, 4}, -1, 2, "baecd", {1, 2}},
        {"past the end", {0}, -1, 99, "bcdea", {4}},
    };
    for (const Case& c : cases) {
        // Each case needs the list at "abcde" again, as the one before has moved its rows.
        SetUp();
        Select(c.selected);
        if (c.up < 0)
            m_list->MoveSelectedTo(c.to);
        else
            m_list->MoveSelection(c.up == 1);
        EXPECT_EQ(Order(*m_list), c.order) << c.name;
        EXPECT_EQ(Selected(*m_list), c.selectedAfter) << c.name;
        // Fatal, because the next line asks for the row of this item.
        ASSERT_NE(m_list->currentItem(), nullptr) << c.name;
        EXPECT_EQ(m_list->row(m_list->currentItem()), c.selectedAfter.front()) << c.name;
    }
    // The owners' button rules.
    Select({0});
    // The order is now that of the last case, but there are still five rows, so 0 and 4 are the
    // ends.
    EXPECT_TRUE(m_list->IsFirstRowSelected());
    EXPECT_FALSE(m_list->IsLastRowSelected());
    Select({4});
    EXPECT_TRUE(m_list->IsLastRowSelected());
    const std::string before = Order(*m_list);
    m_list->clearSelection();
    m_list->MoveSelection(true);
    EXPECT_EQ(Order(*m_list), before) << "nothing selected, nothing moves";
}

TEST_F(SlideFileList, DroppedPicturesGoInWhereTheyLandAndAnythingElseIsRefused)
{
    // Position 3 is before d, so the three pictures go in between c and d and keep their order.
    ASSERT_TRUE(m_list->DropPaths({Row('x'), Row('y'), Row('z')}, 3));
    EXPECT_EQ(Order(*m_list), "abcxyzde");
    EXPECT_FALSE(m_list->DropPaths({Row('v'), u"/videos/w.mp4"}, 0)) << "a drop with a video is refused whole";
    EXPECT_FALSE(m_list->DropPaths({}, 0));
    EXPECT_EQ(Order(*m_list), "abcxyzde");
    m_list->item(1)->setSelected(true);
    m_list->RemoveSelectedEntries();
    // Only b at row 1 was selected by hand and only b is gone, so the drop did not leave its new
    // rows selected; they would have been removed too.
    EXPECT_EQ(Order(*m_list), "acxyzde");

    // Without drop the list takes nothing dropped, and new entries replace the old.
    CGallivoFileList fixed(nullptr, false);
    fixed.SetThumbnailSource({});
    // Takes any path for a picture, so that the refused drop below is due to the list's drop
    // setting and not to the file.
    fixed.SetPictureTest([](const std::u16string&) { return true; });
    fixed.SetEntries({Row('a'), Row('b')});
    fixed.SetEntries({Row('c')});
    EXPECT_EQ(Order(fixed), "c");
    EXPECT_FALSE(fixed.DropPaths({Row('d')}, 0));
    EXPECT_FALSE(fixed.acceptDrops());
    // With drop they are appended.
    m_list->SetEntries({Row('q')});
    EXPECT_EQ(Order(*m_list), "acxyzdeq");
}

TEST_F(SlideFileList, ADropEventInsertsBeforeTheRowUnderItsRightHalf)
{
    // The rows have rectangles to aim at only after the list has a size, is shown and has handled
    // its pending events.
    m_list->resize(600, 300);
    m_list->show();
    QApplication::processEvents();
    const QRect second = m_list->visualItemRect(m_list->item(1));
    ASSERT_TRUE(second.isValid());
    // A quarter of the width to either side of the centre lies well inside each half. For row 1
    // the left half means before it, position 1, and the right half after it, position 2.
    EXPECT_EQ(m_list->InsertPositionAt(second.center() - QPoint(second.width() / 4, 0)), 1);
    EXPECT_EQ(m_list->InsertPositionAt(second.center() + QPoint(second.width() / 4, 0)), 2);
    EXPECT_EQ(m_list->InsertPositionAt(QPoint(590, 290)), 5) << "empty space is after the last row";

    // A drag comes in, moves and drops (or leaves); each step answers whether the list takes it.
    QMimeData data;
    auto carry = [&](const std::vector<std::u16string>& paths) {
        QList<QUrl> urls;
        for (const std::u16string& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdU16String(path)));
        data.setUrls(urls);
    };
    // Sent to the viewport, since that is the widget of a scroll area that receives drag events.
    auto enter = [&](QPoint at) {
        QDragEnterEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_list->viewport(), &event);
        return event.isAccepted();
    };
    auto move = [&](QPoint at) {
        QDragMoveEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_list->viewport(), &event);
        return event.isAccepted();
    };
    auto drop = [&](QPoint at) {
        // Unlike the enter and move events, a drop event takes its position as QPointF.
        QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_list->viewport(), &event);
        return event.isAccepted();
    };
    auto leave = [&] {
        QDragLeaveEvent event;
        QApplication::sendEvent(m_list->viewport(), &event);
    };
    const QPoint right = second.center() + QPoint(second.width() / 4, 0);
    carry({Row('x')});
    ASSERT_TRUE(enter(right));
    EXPECT_TRUE(move(right));
    EXPECT_EQ(m_list->ShownInsertPosition(), 2);
    leave();
    // With no drag over the list there is no place to mark, which reads as -1.
    EXPECT_EQ(m_list->ShownInsertPosition(), -1);
    carry({Row('x'), u"/notes/a.txt"});
    EXPECT_FALSE(enter(right)) << "a drag holding anything but pictures is refused whole";
    carry({Row('x'), Row('y')});
    ASSERT_TRUE(enter(right));
    EXPECT_TRUE(move(right));
    EXPECT_TRUE(drop(right));
    // The right half of b means position 2, so x and y go in between b and c.
    EXPECT_EQ(Order(*m_list), "abxycde");
    // A finished drop takes the mark away just as leaving does.
    EXPECT_EQ(m_list->ShownInsertPosition(), -1);
    carry({u"/videos/w.mp4"});
    EXPECT_FALSE(enter(right));
    EXPECT_EQ(Order(*m_list), "abxycde");
}

TEST(SlideFileListRows, AFolderRowOpensTheFolderAndPicturesGetThumbnails)
{
    orquil::test::EnsureApplication();
    orquil::test::ScopedTempDir dir;
    const std::filesystem::path folder = dir.path() / "holiday";
    // The folder is really created, while a.jpg stays a mere path: the source below paints an
    // image instead of reading the file.
    std::filesystem::create_directories(folder);
    const std::u16string picture = (dir.path() / "a.jpg").u16string();
    CGallivoFileList list(nullptr, true);
    std::vector<std::pair<std::u16string, QSize>> decoded;
    list.SetThumbnailSource([&](const std::u16string& path, QSize box) {
        decoded.emplace_back(path, box);
        QImage thumbnail(box, QImage::Format_RGB32);
        thumbnail.fill(Qt::green);
        return thumbnail;
    });
    // With the width of 80 this gives the 80 x 60 box expected below.
    list.SetThumbnailAspect(0.75);
    list.SetEntries({folder.u16string(), picture});
    // Decodes by hand until the list reports nothing left, so the test need not wait for events.
    while (list.DecodeNextThumbnail()) {
    }
    ASSERT_EQ(decoded.size(), 1u) << "a folder has no thumbnail to decode";
    EXPECT_EQ(decoded[0].first, picture);
    EXPECT_EQ(decoded[0].second, QSize(80, 60));
    EXPECT_FALSE(list.item(1)->icon().isNull());
    // The row shows the file's name without its folder.
    EXPECT_EQ(list.item(1)->text(), QStringLiteral("a.jpg"));

    std::vector<std::u16string> opened;
    list.SetFolderOpener([&](const std::u16string& path) { opened.push_back(path); });
    struct Case {
        std::initializer_list<int> selected;
        int activated;
        bool opens;
    };
    // In the third case the folder is activated while the picture is selected too, and nothing
    // opens: a folder opens only as the single selected row.
    for (const Case& c : {Case{{0}, 0, true}, Case{{1}, 1, false}, Case{{0, 1}, 0, false}}) {
        opened.clear();
        list.clearSelection();
        for (int row : c.selected)
            list.item(row)->setSelected(true);
        // Emits the widget's signal directly, in place of a double click or the Enter key.
        Q_EMIT list.itemActivated(list.item(c.activated));
        EXPECT_EQ(!opened.empty(), c.opens) << c.activated;
        if (c.opens) {
            EXPECT_EQ(opened.front(), folder.u16string());
        }
    }
}

} // namespace slide_file_list_test
