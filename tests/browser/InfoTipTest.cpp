// The thumbnail info tip: its rendered shape and colours, its layouts by mode, where it lands on
// the monitor, its refusal of an empty request and its auto-hide.

#include "BrowserTestSupport.h"
#include "FakeEntryServices.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestSupport.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CThumbnailInfoTips.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>

namespace orquil::test {
namespace {

// Answers null for the thumbnail store, so a test that expects a certain picture in a tip has to
// Put() it into the cache itself.
class TipCacheOwner final : public IThumbnailCacheOwner {
public:
    IThumbnailStore* GetThumbnailStore() override { return nullptr; }
    int GetUseRawEmbeddedPreview() override { return 1; }
    int GetProfileResolverState() override { return 0; }
    int GetCreationValue() override { return 0; }
};

// Fills a 24-bit picture with one colour. The bytes of a pixel lie in the order blue, green, red,
// and the parameters follow it: (0, 0, 255) is pure red and (255, 0, 0) pure blue.
// CDIBFactory::CreateInstance() must have run before, as the result of Acquire() is used
// unchecked.
CDIBPtr SolidColourPicture(int width, int height, BYTE blue, BYTE green, BYTE red)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by the stride and not by width * 3, since a row may carry padding: 130
        // pixels take 390 bytes, which is no multiple of 4. The cast makes the offset a
        // std::size_t product instead of an int one.
        BYTE* row = dib->GetBits() + static_cast<std::size_t>(y) * dib->GetStride();
        for (int x = 0; x < width; ++x) {
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
    return dib;
}

class InfoTipTest : public BrowserUiTest {
protected:
    // Runs once before the first test of the suite, so the factory exists by the time
    // SolidColourPicture() asks for it.
    static void SetUpTestSuite() { CDIBFactory::CreateInstance(); }
    void SetUp() override
    {
        // Reports a fixed 1 GiB, so what the cache makes of the memory size doesn't vary with the
        // machine. The provider is in place before the cache is constructed.
        CThumbnailCache::SetPhysicalMemoryProvider([] { return 1024ull * 1024 * 1024; });
        // Every point lies on the same 1280 x 1024 monitor. The positions expected below, such as
        // a right edge of 1280, rest on this size.
        CThumbnailInfoTips::SetMonitorProvider([](QPoint) { return QRect(0, 0, 1280, 1024); });
        m_cache = std::make_unique<CThumbnailCache>(&m_owner);
        // The same size as the pictures the group tests put into the cache.
        m_cache->SetThumbnailSize(SIZE{130, 97}, true);
        m_folder = m_manager.Folder(U16(m_dir.path()));
        m_tips = std::make_unique<CThumbnailInfoTips>(m_cache.get(), m_options);
    }
    // The tips were given a plain pointer to the cache, so they go first. The two providers are
    // static and would carry over into later tests if they weren't cleared here.
    void TearDown() override
    {
        m_tips.reset();
        m_cache.reset();
        CThumbnailInfoTips::SetMonitorProvider(nullptr);
        CThumbnailCache::SetPhysicalMemoryProvider(nullptr);
    }
    // Writes the file before asking the manager for its entry, so the entry stands for something
    // on disk. The content is the single byte "x" and no image, so a picture for it can come only
    // from Put().
    DirEntryRefCountPtr File(const std::string& name)
    {
        WriteFile(m_dir.path() / name, "x");
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }
    // The font the expected sizes are measured with. LayoutsByMode holds only while the tip lays
    // out its text in this same font.
    QFont MenuFont() const { return QApplication::font("QMenu"); }

    TestClock clock;
    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    TipCacheOwner m_owner;
    std::unique_ptr<CThumbnailCache> m_cache;
    // Declared before m_options, which is initialised with its address; members are built in this
    // order and destroyed in reverse.
    CThumbnailOptions m_group{u"Software\\ZEL Systems\\Orquil Vantor\\70"};
    LockedSharedRef<CThumbnailOptions> m_options{&m_group};
    std::unique_ptr<CThumbnailInfoTips> m_tips;
    // As the last member this is destroyed first, but TearDown() has already released the tips
    // that were shown with it as their host.
    QWidget m_host;
};

// Compares pixels with the colours of the scheme in use and not with a stored picture. Of the
// scheme colours only the red channel is looked at, which is why the scheme is also chosen by its
// red spread.
TEST_F(InfoTipTest, RenderedShapeFillOutlineAndShadow)
{
    const int scheme = GetColorScheme();
    // The scheme whose two tip colours differ most shows the gradient's direction best.
    int chosen = 0;
    const auto spread = [](int s) {
        return std::abs(int(GetRValue(GetSchemeColorOf(s, 169))) - int(GetRValue(GetSchemeColorOf(s, 170))));
    };
    for (int s = 1; s < 3; ++s)
        if (spread(s) > spread(chosen))
            chosen = s;
    SetColorScheme(chosen);
    // The gradient samples below allow a deviation of 3. With a spread of 9, a flat fill in the
    // middle colour would be off by about 4 near the ends and still be caught; with a much smaller
    // spread it would pass.
    ASSERT_GT(spread(chosen), 8);
    ASSERT_TRUE(m_tips->ShowItemTip(u"A tip\nwith two lines", {}, POINT{100, 100}, false, false, true, false, &m_host,
                                    CDIBPtr()));
    const QImage image = m_tips->GetRenderedImage();
    // The image is already rendered and held by value, and the checks below ask for the colours of
    // the chosen scheme by number, so the current scheme can go back to what it was.
    SetColorScheme(scheme);
    ASSERT_FALSE(image.isNull());
    const int width = image.width();
    const int height = image.height();
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);

    // Outside the shape (which ends 4 pixels before the right and bottom edges) and its shadow
    // (which starts 4 pixels in): transparent.
    for (const QPoint& outside : {QPoint(width - 1, 0), QPoint(width - 2, 1), QPoint(0, height - 1),
                                  QPoint(1, height - 2), QPoint(width - 1, 2)})
        EXPECT_EQ(image.pixelColor(outside).alpha(), 0) << outside.x() << "," << outside.y();

    // Inside: alpha 235, running from entry 169 at the top of the shape to 170 at its bottom.
    const int first = GetRValue(GetSchemeColorOf(chosen, 169));
    const int second = GetRValue(GetSchemeColorOf(chosen, 170));
    // The image is 4 pixels higher than the shape to make room for the shadow, so the gradient has
    // to be measured over the shape alone.
    const int shapeHeight = height - 4;
    // The first and last samples keep clear of the 2-pixel outline: the shape's last row is
    // shapeHeight - 1, the outline takes that row and the one above, and the sample sits two rows
    // further in.
    for (int y : {3, shapeHeight / 2, shapeHeight - 4}) {
        const QColor inside = image.pixelColor(width / 2 + 10, y);
        // The colour is taken at the middle of the pixel row. In a shape 40 high, row 3 gives (3 +
        // 0.5) / 40 = 0.0875, so a run from 100 to 60 is expected to be at 96.5 there.
        const double t = (y + 0.5) / shapeHeight;
        EXPECT_EQ(inside.alpha(), 235) << y;
        EXPECT_NEAR(inside.red(), first + (second - first) * t, 3) << y;
    }

    // The 2-pixel outline is opaque in entry 170.
    const QColor outline = image.pixelColor(width / 2, 0);
    // Sampled in the top row at half the width, well away from the corners, where the shape leaves
    // pixels transparent.
    EXPECT_EQ(outline.alpha(), 255);
    EXPECT_NEAR(outline.red(), second, 2);

    // The text is drawn in entry 171.
    const int text = GetRValue(GetSchemeColorOf(chosen, 171));
    // Glyph edges are blended, so one pixel within 30 of the text colour is enough. The alpha
    // limit of 240 rules out the plain fill, which has 235, and the loop bounds keep the opaque
    // outline out of the search.
    bool textFound = false;
    for (int y = 8; y < shapeHeight - 8 && !textFound; ++y)
        for (int x = 6; x < width - 10 && !textFound; ++x)
            textFound = std::abs(image.pixelColor(x, y).red() - text) < 30 && image.pixelColor(x, y).alpha() > 240;
    EXPECT_TRUE(textFound);

    // The shadow below the shape darkens from its outer edge inward.
    const int x = width / 2;
    // The shape's last row is height - 5, so the four rows from height - 4 to height - 1 below it
    // hold nothing but shadow at this x.
    const int outer = image.pixelColor(x, height - 1).alpha();
    const int inner = image.pixelColor(x, height - 3).alpha();
    EXPECT_GT(inner, outer);
    EXPECT_EQ(image.pixelColor(x, height - 2).red(), 0);
}

// Both refused calls use an anchor at 500, far from the first tip's 10, so a call that moved the
// tip before giving up would show in the left edge.
TEST_F(InfoTipTest, NothingToShowAnswersFalseAndKeepsTheLastTip)
{
    ASSERT_TRUE(m_tips->ShowItemTip(u"first", {}, POINT{10, 10}, false, false, true, false, &m_host, CDIBPtr()));
    const RECT before = m_tips->GetTipRect();
    EXPECT_FALSE(m_tips->ShowItemTip(u"", {}, POINT{500, 500}, false, false, true, false, &m_host, CDIBPtr()));
    // Here there is a text, but the flag that lets it be shown is false and image mode is off,
    // which leaves nothing to draw.
    EXPECT_FALSE(m_tips->ShowItemTip(u"text", {}, POINT{500, 500}, false, false, false, false, &m_host, CDIBPtr()));
    EXPECT_EQ(m_tips->GetText(), u"first");
    EXPECT_EQ(m_tips->GetTipRect().left, before.left);
    EXPECT_EQ(m_tips->GetMode(), 1);
    EXPECT_TRUE(m_tips->IsVisible());
}

// Each call shows the tip again on the same object with the same text and anchor, so the sizes
// differ only by what the mode adds to the text.
TEST_F(InfoTipTest, LayoutsByMode)
{
    const std::u16string line = u"IMG_0042.JPG  4000 x 3000";
    ASSERT_TRUE(m_tips->ShowItemTip(line, {}, POINT{40, 60}, false, false, true, false, &m_host, CDIBPtr()));
    const QSizeF text = CThumbnailInfoTips::MeasureText(MenuFont(), line);
    RECT rect = m_tips->GetTipRect();
    EXPECT_EQ(rect.left, 40);
    // The tip starts at the anchor's x and 16 below its y: 60 + 16 = 76.
    EXPECT_EQ(rect.top, 76);
    // The measured text is rounded up to whole pixels before the margin is added, so a width of
    // 150.2 would give 151 + 16 = 167.
    EXPECT_EQ(rect.right - rect.left, static_cast<int>(std::ceil(text.width())) + 16);
    EXPECT_EQ(rect.bottom - rect.top, static_cast<int>(std::ceil(text.height())) + 16);

    // Image mode without a picture leaves room for an icon.
    ASSERT_TRUE(m_tips->ShowItemTip(line, {}, POINT{40, 60}, false, true, true, false, &m_host, CDIBPtr()));
    rect = m_tips->GetTipRect();
    EXPECT_EQ(m_tips->GetMode(), 2);
    EXPECT_EQ(rect.right - rect.left, static_cast<int>(std::ceil(text.width())) + 16 + 40);
    // The icon sets a minimum height of 40 + 16 = 56; a higher text still wins.
    EXPECT_EQ(rect.bottom - rect.top, std::max(56, static_cast<int>(std::ceil(text.height())) + 16));

    // With a picture, the tip is as high as the picture plus 16 and wider by its width.
    ASSERT_TRUE(m_tips->ShowItemTip(line, {}, POINT{40, 60}, false, true, true, false, &m_host,
                                    SolidColourPicture(90, 70, 0, 0, 255)));
    rect = m_tips->GetTipRect();
    EXPECT_EQ(rect.bottom - rect.top, std::max(86, static_cast<int>(std::ceil(text.height())) + 16));
    EXPECT_EQ(rect.right - rect.left, static_cast<int>(std::ceil(text.width())) + 16 + 90);
    // The picture begins 6 pixels in and is 90 wide, so 6 + 45 is its middle column. The 4 rows of
    // shadow are taken off before halving the height: a tip 86 high is probed at row 41.
    const QColor red = m_tips->GetRenderedImage().pixelColor(6 + 45, (rect.bottom - rect.top - 4) / 2);
    EXPECT_EQ(red.red(), 255);
    EXPECT_EQ(red.blue(), 0);

    // A tip text of any length is laid out and kept on the monitor.
    const std::u16string longText(3000, u'w');
    // The 3000 letters hold no space to break at, so on one line they would run far beyond the
    // 1280 pixels of the monitor.
    ASSERT_TRUE(m_tips->ShowItemTip(longText, {}, POINT{40, 60}, false, false, true, false, &m_host, CDIBPtr()));
    rect = m_tips->GetTipRect();
    EXPECT_GE(rect.left, 0);
    EXPECT_LE(rect.right, 1280);
}

TEST_F(InfoTipTest, AGroupOfOneIsTwoSlotsWideWithItsImageCentred)
{
    DirEntryRefCountPtr entry = File("one.jpg");
    ASSERT_TRUE(m_cache->Put(entry, SolidColourPicture(130, 97, 255, 0, 0), true, true));
    CDirRefTable entries;
    entries.Add(entry);
    ASSERT_TRUE(m_tips->ShowGroupTip(u"Holidays", u"1 item", entries, POINT{20, 20}, false, false, &m_host));
    EXPECT_EQ(m_tips->GetMode(), 3);
    EXPECT_EQ(m_tips->GetItemCount(), 1);
    const RECT rect = m_tips->GetTipRect();
    // Each slot takes 106 pixels and the tip 6 more. One entry still gets two slots: 2 * 106 + 6 =
    // 218.
    EXPECT_EQ(rect.right - rect.left, 218);
    EXPECT_EQ(rect.bottom - rect.top, 140);

    // The slot starts at (214 - 100) / 2 = 57; the 130 x 97 picture fits it as 100 x 75.
    const QImage& image = m_tips->GetRenderedImage();
    const QColor inside = image.pixelColor(57, 60);
    const QColor before = image.pixelColor(56, 60);
    EXPECT_EQ(inside.blue(), 255);
    EXPECT_EQ(inside.red(), 0);
    EXPECT_NE(before.blue(), 255);
    // The image covers the columns 57 to 156, so these two checks find its right edge exactly, as
    // the two before found its left one.
    EXPECT_EQ(image.pixelColor(156, 60).blue(), 255);
    EXPECT_NE(image.pixelColor(157, 60).blue(), 255);

    // Receives six entries, of which the tip takes four. None of them has a picture in the cache,
    // and the width is still that of four slots.
    CDirRefTable four;
    for (int i = 0; i < 6; ++i)
        four.Add(File("g" + std::to_string(i) + ".jpg"));
    ASSERT_TRUE(m_tips->ShowGroupTip(u"/a/very/long/folder/path/that/never/fits/in/a/tip/at/all", u"6 items", four,
                                     POINT{20, 20}, false, false, &m_host));
    EXPECT_EQ(m_tips->GetItemCount(), 4);
    EXPECT_EQ(m_tips->GetTipRect().right - m_tips->GetTipRect().left, 106 * 4 + 6);
    // The title is kept whole, with a space added at its end, and its length doesn't widen the tip
    // beyond the 430 pixels of the slots.
    EXPECT_EQ(m_tips->GetTitle(), u"/a/very/long/folder/path/that/never/fits/in/a/tip/at/all ");

    ASSERT_TRUE(m_tips->ShowEntryTip(u"Rendering", entry, POINT{20, 20}, &m_host));
    EXPECT_EQ(m_tips->GetMode(), 4);
    EXPECT_EQ(m_tips->GetTipRect().right - m_tips->GetTipRect().left, 218);
}

// Tests the fitting first as a plain function of rectangle, anchor and monitor, then once through
// a shown tip.
TEST_F(InfoTipTest, MonitorEdges)
{
    const QRect monitor(0, 0, 1280, 1024);
    struct Case {
        RECT rect;
        POINT anchor;
        RECT fitted;
    };
    // In each case the anchor lies 16 above the rectangle's top, as ShowItemTip places it. In the
    // second, the bottom of 1100 is past 1024, so the 100-high tip moves to end at the anchor: 984
    // - 100 = 884. In the fourth, pushing left would give 1280 - 1500 = -220, which is raised to
    // 0.
    const Case cases[] = {
        // Fits: unchanged.
        {{100, 116, 300, 216}, {100, 100}, {100, 116, 300, 216}},
        // Near the bottom: above the anchor, its bottom at the anchor's y.
        {{100, 1000, 300, 1100}, {100, 984}, {100, 884, 300, 984}},
        // Near the right edge: pushed left.
        {{1200, 116, 1400, 216}, {1200, 100}, {1080, 116, 1280, 216}},
        // Wider than the monitor: never past its left edge.
        {{500, 116, 2000, 216}, {500, 100}, {0, 116, 1280, 216}},
        // Higher than the room above the anchor: bottom at the monitor's bottom, top kept inside.
        {{100, 60, 300, 1160}, {100, 44}, {100, 0, 300, 1024}},
    };
    for (const Case& c : cases) {
        const RECT fitted = CThumbnailInfoTips::FitToMonitor(c.rect, c.anchor, monitor);
        EXPECT_EQ(fitted.left, c.fitted.left) << c.rect.left << "," << c.rect.top;
        EXPECT_EQ(fitted.top, c.fitted.top) << c.rect.left << "," << c.rect.top;
        EXPECT_EQ(fitted.right, c.fitted.right) << c.rect.left << "," << c.rect.top;
        EXPECT_EQ(fitted.bottom, c.fitted.bottom) << c.rect.left << "," << c.rect.top;
    }
    // The tip would start at 1020 + 16 = 1036, below the monitor, so it goes above the anchor and
    // ends at 1020. With its 16 pixels of margin it is also wider than the 10 left beside x =
    // 1270, so it is pushed against the right edge.
    ASSERT_TRUE(m_tips->ShowItemTip(u"bottom", {}, POINT{1270, 1020}, false, false, true, false, &m_host, CDIBPtr()));
    const RECT placed = m_tips->GetTipRect();
    EXPECT_EQ(placed.bottom, 1020);
    EXPECT_EQ(placed.right, 1280);
}

TEST_F(InfoTipTest, ShownAtOnceWithoutAnimationAndHiddenAfterSixSeconds)
{
    ASSERT_TRUE(m_tips->ShowItemTip(u"soon gone", {}, POINT{10, 10}, true, false, true, false, &m_host, CDIBPtr()));
    EXPECT_TRUE(m_tips->IsVisible());
    // Full opacity directly after the call, with no events processed in between, shows that the
    // tip doesn't fade in.
    EXPECT_DOUBLE_EQ(m_tips->GetWindow()->windowOpacity(), 1.0);
    QTimer* autoHide = m_tips->GetAutoHideTimer();
    ASSERT_NE(autoHide, nullptr);
    EXPECT_TRUE(autoHide->isActive());
    EXPECT_EQ(autoHide->interval(), CThumbnailInfoTips::kAutoHideMs);
    // The test clock fires the timer, so the test needn't wait for the interval to pass.
    ASSERT_TRUE(clock.Fire(*autoHide));
    EXPECT_FALSE(m_tips->IsVisible());

    // The fourth argument is now false, which leaves the timer stopped. The pointer fetched above
    // is used again, so the tips must keep the same timer object from one tip to the next.
    ASSERT_TRUE(m_tips->ShowItemTip(u"stays", {}, POINT{10, 10}, false, false, true, false, &m_host, CDIBPtr()));
    EXPECT_FALSE(autoHide->isActive()) << "nothing hides it";
    EXPECT_TRUE(m_tips->IsVisible());
    m_tips->Hide();
    EXPECT_FALSE(m_tips->IsVisible());
}

/// With ORQUIL_TIP_SCREENSHOT set (run under Xvfb), shows a group tip over a host window and
/// saves the screen there for review.
TEST_F(InfoTipTest, GroupTipOverAHostWindowScreenshot)
{
    const char* target = std::getenv("ORQUIL_TIP_SCREENSHOT");
    if (!target || QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "set ORQUIL_TIP_SCREENSHOT and run under Xvfb";
    // Drops the fixed 1280 x 1024 monitor, so the tip is placed by the screen that is really there
    // and that is grabbed below.
    CThumbnailInfoTips::SetMonitorProvider(nullptr);
    m_host.setWindowTitle(QStringLiteral("Host"));
    m_host.setStyleSheet(QStringLiteral("background: #6d8fb3;"));
    m_host.setGeometry(40, 40, 700, 450);
    m_host.show();
    CDirRefTable entries;
    // Blue, green, red, as SolidColourPicture() takes them: the first entry, with 220 in last
    // place, is a red.
    const BYTE colours[4][3] = {{40, 40, 220}, {40, 200, 60}, {220, 120, 30}, {160, 60, 160}};
    for (int i = 0; i < 4; ++i) {
        DirEntryRefCountPtr entry = File("Photo " + std::to_string(i + 1) + ".jpg");
        m_cache->Put(entry, SolidColourPicture(130, 97, colours[i][0], colours[i][1], colours[i][2]), true, true);
        entries.Add(entry);
    }
    ASSERT_TRUE(m_tips->ShowGroupTip(u"Summer 2026", u"4 items", entries, POINT{120, 120}, false, false, &m_host));
    // Runs the event loop so that both windows can be painted before the screen is grabbed.
    QTest::qWait(500);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString path = QString::fromLocal8Bit(target);
    ASSERT_TRUE(shot.save(path));
    // Without a compositing manager the X server shows the tip's translucent pixels unblended;
    // a second picture blends the rendered tip over the screen behind it, as a compositor would.
    m_tips->GetWindow()->hide();
    // Gives the host window time to repaint the area the tip covered; otherwise the tip could
    // still be in the second grab and be blended over itself.
    QTest::qWait(300);
    QImage blended =
        QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&blended);
    const RECT placed = m_tips->GetTipRect();
    // The tip's rectangle is used directly as a pixel position, so the grabbed image must begin at
    // the monitor's origin and have one pixel for each unit of the rectangle.
    painter.drawImage(placed.left, placed.top, m_tips->GetRenderedImage());
    // Drawing has to be finished before the image is saved.
    painter.end();
    // Puts the suffix in place of the extension: "tip.png" gives "tip-blended.png".
    ASSERT_TRUE(blended.save(path.left(path.lastIndexOf(u'.')) + QStringLiteral("-blended.png")));
}

} // namespace
} // namespace orquil::test
