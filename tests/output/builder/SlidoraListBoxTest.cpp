/*
 * Checks the slide list of the wizard by geometry queries and by mouse and key events sent to the
 * widget. Make builds slides and list and lays the links out; LinkPoint turns a row and a link
 * kind into a viewport position, and Click sends the events there. What the list reports comes
 * back through its link handler into m_reported. LayoutLinks has to run before link rectangles are
 * read and again after lines are switched on or off.
 */
#include "output/builder/CSlidoraListBox.h"

#include "output/builder/BuilderTexts.h"
#include "tests/output/builder/BuilderTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace builder_test {

using namespace orquil::builder;

class SlidoraListBox : public BuilderTest {
protected:
    // Can be called again within a test to get a new list. m_reported is not cleared, so reports
    // from an earlier list stay in it.
    void Make(int rows, bool compact, QSize size = QSize(500, 400))
    {
        m_slides.clear();
        for (int i = 0; i < rows; ++i) {
            auto slide = std::make_unique<CSlidoraFile>();
            // The row digit makes the paths differ, such as "b.jpg3" for row 3. OnEntryUpdated
            // finds its row by path, and two rows with one path would be ambiguous.
            slide->path = Picture(i % 2 ? "b.jpg" : "a.jpg") + std::u16string(1, static_cast<char16_t>(u'0' + i));
            m_slides.push_back(std::move(slide));
        }
        m_list = std::make_unique<CSlidoraListBox>(m_slides, nullptr, QRect(QPoint(0, 0), size), compact);
        for (const auto& slide : m_slides)
            m_list->AddSlide(slide.get(), u"title");
        m_list->SetLinkHandler([this](int row, int kind) { m_reported.emplace_back(row, kind); });
        m_list->show();
        m_list->LayoutLinks();
    }
    // The link rectangles are relative to the row, so the corner of the row is added. With 120
    // pixel rows starting at 0, the caption link of row 1 lies near 120 + 65 = 185.
    QPoint LinkPoint(int row, int kind) const
    {
        const QRect cell = m_list->visualRect(m_list->model()->index(row, 0));
        return cell.topLeft() + m_list->LinkRects()[static_cast<std::size_t>(kind)].center();
    }
    // Goes to the viewport, which is where an item view takes its mouse input. The held buttons
    // are empty on release, as Qt reports them once the button is up.
    void Mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QMouseEvent event(type, at, m_list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, keys);
        QApplication::sendEvent(m_list->viewport(), &event);
    }
    void Click(int row, int kind, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, LinkPoint(row, kind), keys);
        Mouse(QEvent::MouseButtonRelease, LinkPoint(row, kind), keys);
    }
    // Rows come out in ascending order whatever the order of the clicks, so the tests can compare
    // with plain lists.
    std::vector<int> Selected() const
    {
        std::vector<int> rows;
        for (int row = 0; row < m_list->count(); ++row)
            if (m_list->item(row)->isSelected())
                rows.push_back(row);
        return rows;
    }
    void Key(int key, Qt::KeyboardModifiers keys)
    {
        QKeyEvent event(QEvent::KeyPress, key, keys);
        QApplication::sendEvent(m_list.get(), &event);
    }

    // Declared before m_list so that it is destroyed after it: the list is given raw pointers to
    // these slides.
    SlidoraFileList m_slides;
    std::unique_ptr<CSlidoraListBox> m_list;
    // Row and link kind of each reported click, in the order they came.
    std::vector<std::pair<int, int>> m_reported;
};

TEST_F(SlidoraListBox, RowsAndLinesHaveTheirGeometryInBothModes)
{
    struct Case {
        bool compact;
        int height;
        std::vector<int> centres;
        std::vector<int> kinds;
    };
    // The first centre belongs to the title, which is no link, so centres has one entry more than
    // kinds and link i sits at centres[i + 1]. Compact rows leave out both duration lines and set
    // the rest 14 pixels apart instead of 15.
    const Case cases[] = {
        {false,
         120,
         {5, 20, 35, 50, 65, 80},
         {kLinkTransition, kLinkSlideTime, kLinkTransitionTime, kLinkCaption, kLinkAudio}},
        {true, 84, {14, 28, 42, 56}, {kLinkTransition, kLinkCaption, kLinkAudio}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compact);
        Make(3, c.compact);
        EXPECT_EQ(m_list->visualRect(m_list->model()->index(1, 0)).height(), c.height);
        EXPECT_EQ(m_list->LineCentres(), c.centres);
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            // The rectangles are indexed by the kind constant, not by line, so the compact mode
            // has empty entries for the lines it leaves out.
            const QRect link = m_list->LinkRects()[static_cast<std::size_t>(c.kinds[i])];
            EXPECT_EQ(link.left(), c.compact ? 86 : 106);
            // QRect rounds its centre to whole pixels, hence the tolerance of one.
            EXPECT_NEAR(link.center().y(), c.centres[i + 1], 1);
            // Aims at row 1, not 0, so that a hit test that forgets the offset of the row fails.
            const CSlidoraListBox::Hit hit = m_list->HitTest(LinkPoint(1, c.kinds[i]));
            EXPECT_EQ(hit.row, 1);
            EXPECT_EQ(hit.kind, c.kinds[i]);
        }
        if (c.compact) {
            EXPECT_TRUE(m_list->LinkRects()[kLinkSlideTime].isEmpty()) << "no duration lines when compact";
        }
    }
}

TEST_F(SlidoraListBox, LinesSwitchedOffReportNothing)
{
    Make(2, false);
    // Both points are taken while the lines still show; afterwards there is no rectangle to aim
    // at.
    const QPoint audio = LinkPoint(0, kLinkAudio);
    const QPoint caption = LinkPoint(0, kLinkCaption);
    m_list->SetShowAudio(false);
    m_list->SetShowCaption(false);
    // The switches alone do not settle the geometry for the test; the links are laid out again
    // before hit testing.
    m_list->LayoutLinks();
    EXPECT_EQ(m_list->HitTest(audio).kind, -1);
    EXPECT_EQ(m_list->HitTest(caption).kind, -1);
    EXPECT_EQ(m_list->HitTest(QPoint(300, 10)).kind, -1) << "the title is no link";
    Mouse(QEvent::MouseButtonPress, audio);
    Mouse(QEvent::MouseButtonRelease, audio);
    EXPECT_TRUE(m_reported.empty());
}

// The press decides which link is meant. Pressed on the caption of row 1 and released over the
// sound of row 2, the list reports row 1 and caption once, then forgets the pressed link.
TEST_F(SlidoraListBox, APressedLinkIsReportedWhereverTheButtonGoesUp)
{
    Make(3, false);
    Mouse(QEvent::MouseButtonPress, LinkPoint(1, kLinkCaption));
    EXPECT_TRUE(m_list->IsLinkRed(1, kLinkCaption));
    Mouse(QEvent::MouseMove, LinkPoint(2, kLinkAudio));
    EXPECT_FALSE(m_list->IsLinkRed(1, kLinkCaption)) << "red only while the pointer is over it";
    Mouse(QEvent::MouseButtonRelease, LinkPoint(2, kLinkAudio));
    EXPECT_EQ(m_reported, (std::vector<std::pair<int, int>>{{1, kLinkCaption}}));
    EXPECT_EQ(m_list->PressedLink().row, -1);
}

TEST_F(SlidoraListBox, LinkClicksSelectAsTheKeysSay)
{
    // Five compact rows of 84 pixels need 420, so the height of 600 keeps all of them visible and
    // within reach of a click.
    Make(5, true, QSize(500, 600));
    m_list->item(1)->setSelected(true);
    m_list->item(3)->setSelected(true);
    Click(3, kLinkTransition);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3})) << "a selected row keeps the selection";
    EXPECT_EQ(m_list->currentRow(), 3);
    // The click before made row 3 current. Shift selects from there to row 0, which brings in row
    // 2 as well.
    Click(0, kLinkCaption, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3}));
    Click(4, kLinkAudio, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3, 4}));
    m_list->clearSelection();
    m_list->item(0)->setSelected(true);
    // Row 2 was not selected, so a plain click replaces the selection instead of keeping it.
    Click(2, kLinkAudio);
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected().size(), 5u);
    Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(SlidoraListBox, AnUpdatedEntryRepaintsOnlyWithinFourRowsOfTheTop)
{
    Make(10, false, QSize(500, 300));
    m_list->scrollToTop();
    // Row 1 lies within four rows of the top row 0 and is repainted; row 5 does not.
    // TakeRepaintedRows also empties the record, so each check sees just the rows since the last
    // one.
    m_list->OnEntryUpdated(m_slides[1]->path);
    EXPECT_EQ(m_list->TakeRepaintedRows(), (std::vector<int>{1}));
    m_list->OnEntryUpdated(m_slides[5]->path);
    EXPECT_TRUE(m_list->TakeRepaintedRows().empty());
    Make(2, false);
    m_list->OnEntryUpdated(m_slides[1]->path);
    // A path no slide has is ignored and adds no row to the record.
    m_list->OnEntryUpdated(u"/elsewhere.jpg");
    EXPECT_EQ(m_list->TakeRepaintedRows(), (std::vector<int>{1}));
}

TEST_F(SlidoraListBox, ValuesShowWholeSecondsNamesAndSounds)
{
    Make(1, false);
    CSlidoraFile slide;
    const std::u16string seconds = u" " + S(IDS_BUILDER_SECONDS);
    // Durations are in milliseconds and shown as whole seconds, cut and not rounded: 2500 gives 2.
    // A zero transition time shows nothing.
    slide.slideDuration = 2500;
    slide.transitionDuration = 0;
    EXPECT_EQ(m_list->LineValue(slide, kLinkSlideTime), u"2" + seconds);
    EXPECT_TRUE(m_list->LineValue(slide, kLinkTransitionTime).empty());
    slide.transition = -2;
    EXPECT_EQ(m_list->LineValue(slide, kLinkTransition), S(IDS_BUILDER_RANDOM_VALUE));
    // transition is still -2 here: a name, once set, goes before the text for random.
    slide.transitionName = u"Iris";
    EXPECT_EQ(m_list->LineValue(slide, kLinkTransition), u"Iris");
    slide.audioFile = u"/music/tune.wav";
    EXPECT_EQ(m_list->LineValue(slide, kLinkAudio), u"tune.wav");
    // The file stays set through both changes below. Mode 1 hides its name behind the annotation
    // text, and mode -1 shows nothing at all.
    slide.audioMode = 1;
    EXPECT_EQ(m_list->LineValue(slide, kLinkAudio), S(IDS_BUILDER_OWN_AUDIO_VALUE));
    slide.audioMode = -1;
    EXPECT_TRUE(m_list->LineValue(slide, kLinkAudio).empty());
}

TEST_F(SlidoraListBox, TheScanBringsEachThumbnailAndRepaintsItsRow)
{
    // Starts empty because Make adds a digit to its paths, while the scan needs the exact path of
    // a picture.
    Make(0, false);
    auto slide = std::make_unique<CSlidoraFile>();
    slide->path = Picture("a.jpg");
    m_slides.push_back(std::move(slide));
    m_list->AddSlide(m_slides[0].get(), u"a");
    m_list->Thumbnails().RestartScan({Picture("a.jpg")});
    EXPECT_TRUE(m_list->Thumbnails().IsBusy());
    // One call handles one picture and tells whether there was one, so with a single path queued
    // the second call returns false.
    ASSERT_TRUE(m_list->Thumbnails().ScanNext());
    EXPECT_FALSE(m_list->Thumbnails().ScanNext());
    const QImage thumbnail = m_list->Thumbnails().Thumbnail(Picture("a.jpg"));
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 80);
    EXPECT_EQ(m_list->TakeRepaintedRows(), (std::vector<int>{0}));
    // Grabbing paints the widget, which runs the drawing code with a real thumbnail in place.
    EXPECT_FALSE(m_list->grab().isNull());
}

} // namespace builder_test
