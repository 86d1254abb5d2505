// Overlay drawing of one thumbnail cell into an image: which image lands in which slot, the
// placeholders of hot items at alpha 150, the colour-label band, the file-type badge, and what
// switches, icon mode and missing images leave undrawn.

#include "browser/OverlayPainter.h"
#include "BrowserTestSupport.h"
#include "browser/OverlaySlots.h"
#include "platform/gdi/CDC.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QImage>

#include <map>
#include <set>

namespace orquil::test {
namespace {

// Fully opaque white. QImage::pixel on an RGB32 image also reports alpha 255, so whole QRgb values
// can be compared with ==.
constexpr QRgb kCellWhite = 0xFFFFFFFF;

// A distinct opaque colour for every image index of the overlay sets.
QRgb OverlayTestColour(int index)
{
    // The three channels step by 8, -7 and 9 per index, so neighbouring images differ in every
    // channel. Index 3 gives (44, 209, 67). qRgb keeps the low byte of each value, so blue wraps
    // from index 24 on while red still tells the images apart.
    return qRgb(8 * index + 20, 230 - 7 * index, 40 + 9 * index);
}

// Returns a new 32-bit section filled with one colour. The caller owns the handle; the fixture's
// destructor frees the ones stored in m_images.
HBITMAP SolidSection(int width, int height, QRgb colour)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height makes the section bottom-up. Row order has no effect here because every
    // pixel is the same.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits per pixel the rows need no padding, so one running pointer can cover width *
    // height pixels without a stride.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<BYTE*>(bits);
    for (int i = 0; i < width * height; ++i, p += 4) {
        // DIB memory holds blue, green, red, alpha, the reverse of the order in which qRgb takes
        // its arguments.
        p[0] = static_cast<BYTE>(qBlue(colour));
        p[1] = static_cast<BYTE>(qGreen(colour));
        p[2] = static_cast<BYTE>(qRed(colour));
        // With alpha at 255, premultiplied and plain colour values are the same, so the section
        // suits either reading of the bytes.
        p[3] = 255;
    }
    return bitmap;
}

// The blend of an opaque colour at a constant alpha over white, as the alpha blend rounds it.
QRgb OverWhite(QRgb colour, int alpha)
{
    // Each term is divided on its own and truncated, and the expected pixels depend on that
    // rounding. For c = 20 at alpha 150: 3000 / 255 = 11, plus 105 of white, gives 116. White
    // itself stays 255 (150 + 105).
    auto ch = [&](int c) { return c * alpha / 255 + 255 * (255 - alpha) / 255; };
    return qRgb(ch(qRed(colour)), ch(qGreen(colour)), ch(qBlue(colour)));
}

// COLORREF keeps red in the low byte while QRgb keeps blue there, so the channels are moved one by
// one. qRgb also sets alpha to 255, which the comparison with image pixels needs.
QRgb FromColorRef(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Fixture that owns the images, switches and target picture. A test adjusts the members, calls
// Paint, then reads pixels back through SlotPixel or m_image.
class OverlayPainterTest : public BrowserUiTest {
protected:
    OverlayPainterTest()
    {
        // Images are keyed by their resource id from set A but coloured by their index in it, so a
        // test can name the expected picture by its kOverlayImage index alone.
        for (int i = 0; i < kOverlayBitmapCount; ++i)
            m_images[CFileListController::OverlaySetA()[static_cast<std::size_t>(i)]] =
                SolidSection(16, 16, OverlayTestColour(i));
        // The badge colour carries the resource id in its red channel, which lets a test see which
        // badge was drawn: 22750 gives red 150, 22755 gives 155.
        m_badges.Load([](unsigned id, int width, int height) {
            return SolidSection(width, height, qRgb(static_cast<int>(id % 200), 60, 200));
        });
        // Position in this list decides the label number, counted from 1: Yellow is 2 and Blue is
        // 4 in the tests below.
        m_labels.LoadNames({u"Red", u"Yellow", u"Green", u"Blue", u"Purple"});
        // Filling the whole array also turns on the kOverlayNone entry, which governs the
        // placeholders of unset items.
        m_switches.on.fill(true);
        m_switches.on[kOverlayUntagged] = false;
        m_image.fill(kCellWhite);
    }
    ~OverlayPainterTest() override
    {
        for (auto& [id, bitmap] : m_images)
            DeleteObject(bitmap);
    }

    // Lays out the slots from the current switches and paints one cell. It does not clear m_image,
    // so a test that paints repeatedly must refill it with white first, or earlier overlays would
    // still be there.
    void Paint(const OverlayFacts& facts, bool hot)
    {
        // The rectangles are relative to the cell's own corner, not to the image; m_cell supplies
        // the offset. They are kept in m_slots so that SlotPixel reads from the same layout that
        // was painted.
        m_slots = LayoutOverlaySlots(RECT{0, 0, kCellWidth, kCellHeight}, m_switches.Shows(kOverlayRating),
                                     m_switches.Shows(kOverlayLabel));
        OverlayPaintContext context{m_switches,
                                    m_slots,
                                    CFileListController::kStandardOverlayOrder,
                                    [this](UINT id) {
                                        // An id listed in m_missing gives a null bitmap even
                                        // though m_images holds it, which imitates an image that
                                        // could not be loaded.
                                        if (m_missing.count(id))
                                            return HBITMAP{};
                                        auto it = m_images.find(id);
                                        return it == m_images.end() ? HBITMAP{} : it->second;
                                    },
                                    m_badges,
                                    m_labels,
                                    nullptr,
                                    m_scheme};
        CDC dc(&m_image);
        PaintCellOverlays(dc, m_cell, hot, facts, context);
    }

    // The pixel at the centre of a slot of the cell.
    QRgb SlotPixel(int slot, int dx = 8) const
    {
        // The default dx of 8 is the middle of a 16-pixel slot. Slot 3 is 32 pixels wide, so its
        // callers pass a larger dx. An empty slot has a zero rectangle and would read the pixel at
        // (28, 18).
        const RECT& r = m_slots[static_cast<std::size_t>(slot)];
        return m_image.pixel(m_cell.left + r.left + dx, m_cell.top + r.top + 8);
    }
    // Scans the whole image, including the margin around the cell, so drawing that spills outside
    // the cell is noticed too.
    bool Untouched() const
    {
        for (int y = 0; y < m_image.height(); ++y)
            for (int x = 0; x < m_image.width(); ++x)
                if (m_image.pixel(x, y) != kCellWhite)
                    return false;
        return true;
    }

    static constexpr int kCellWidth = 160;
    static constexpr int kCellHeight = 170;
    // The cell starts at (20, 10) instead of the origin, so a painter that left out the cell
    // offset would put its overlays on the wrong pixels.
    const RECT m_cell{20, 10, 20 + kCellWidth, 10 + kCellHeight};
    std::map<UINT, HBITMAP> m_images;
    // Resource ids for which the image lookup in Paint returns null.
    std::set<UINT> m_missing;
    CFormatBadges m_badges;
    CColorLabelMapper m_labels;
    OverlaySwitches m_switches;
    OverlaySlotRects m_slots{};
    // Scheme 2 draws the file-type badge opaque; schemes 0 and 1 blend it at alpha 200.
    int m_scheme = 2;
    QImage m_image{200, 200, QImage::Format_RGB32};
};

OverlayFacts TestFile()
{
    OverlayFacts f;
    f.isFile = true;
    return f;
}

TEST_F(OverlayPainterTest, RatingAtSlotTwoAndPlaceholdersOnlyForHotFiles)
{
    OverlayFacts rated = TestFile();
    rated.hasRating = true;
    rated.rating = 3;
    Paint(rated, false);
    // Rating images are consecutive from kOverlayImageRating1, so rating 3 is found at offset 2.
    // The exact colour also shows that a set rating is drawn without blending.
    EXPECT_EQ(SlotPixel(2), OverlayTestColour(kOverlayImageRating1 + 2));

    const struct {
        const char* name;
        OverlayFacts facts;
        bool hot;
        bool unsetSwitch;
        bool placeholder;
    } cases[] = {
        {"hot unrated file", TestFile(), true, true, true},
        {"unrated file, not hot", TestFile(), false, true, false},
        {"hot, unset overlay off", TestFile(), true, false, false},
        {"hot folder",
         [] {
             OverlayFacts f;
             f.isFile = false;
             f.isFolder = true;
             return f;
         }(),
         true, true, false},
        {"hot excluded file",
         [] {
             OverlayFacts f = TestFile();
             f.excluded = true;
             return f;
         }(),
         true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_image.fill(kCellWhite);
        // The kOverlayNone entry is the switch for unset items. It is set before Paint because
        // each row needs its own value.
        m_switches.on[kOverlayNone] = c.unsetSwitch;
        Paint(c.facts, c.hot);
        // A placeholder needs a hot, non-excluded file with the unset switch on. The rating, label
        // and tag placeholders then appear together, each blended at alpha 150 over the white
        // cell.
        const QRgb expected = c.placeholder ? OverWhite(OverlayTestColour(kOverlayImageUnsetRating), 150) : kCellWhite;
        EXPECT_EQ(SlotPixel(2), expected);
        const QRgb label = c.placeholder ? OverWhite(OverlayTestColour(kOverlayImageUnsetLabel), 150) : kCellWhite;
        EXPECT_EQ(SlotPixel(1), label);
        const QRgb tag = c.placeholder ? OverWhite(OverlayTestColour(kOverlayImageUntagged), 150) : kCellWhite;
        EXPECT_EQ(SlotPixel(12), tag);
    }
}

// With hasRating set, an out-of-range value gives neither a rating image nor the unset
// placeholder, even while hot. Used as an offset, 0 would pick the image before the first rating
// and 6 the one after the last.
TEST_F(OverlayPainterTest, RatingsOutsideOneToFiveDrawNothing)
{
    for (int rating : {0, 6, -1}) {
        m_image.fill(kCellWhite);
        OverlayFacts f = TestFile();
        f.hasRating = true;
        f.rating = rating;
        Paint(f, true);
        EXPECT_EQ(SlotPixel(2), kCellWhite) << rating;
    }
}

TEST_F(OverlayPainterTest, LabelBandRowsAndWidth)
{
    OverlayFacts blue = TestFile();
    blue.hasLabel = true;
    // Lower case on purpose: the name still has to match "Blue", the fourth label, whose band
    // colour is expected below.
    blue.labelName = u"blue";
    const struct {
        const char* name;
        bool statusSwitches;
        int viewStyle;
        int inset;
        // Pixels by which the band moves up to leave room for the bottom row. The switches decide
        // this, not the file: the file used here has none of the status facts set.
        int lift;
    } cases[] = {
        {"status overlays on", true, 0, 4, 16},
        {"status overlays off", false, 0, 4, 0},
        {"tiles", true, 4, 0, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_image.fill(kCellWhite);
        // These eight kinds are switched as a group, since the rows tell apart only all of them on
        // and all of them off.
        for (int kind : {kOverlayMetadata, kOverlayCategory, kOverlayAudio, kOverlayAutoRotate, kOverlayDeveloped,
                         kOverlayEdited, kOverlayGeotagged, kOverlayTagged})
            m_switches.on[static_cast<std::size_t>(kind)] = c.statusSwitches;
        m_switches.viewStyle = c.viewStyle;
        Paint(blue, false);
        // The cell bottom is 180. With a lift of 16, b is 164, so the band fills rows 157 to 159
        // and rows 156 and 160 stay white. Without the lift it fills rows 173 to 175.
        const int b = m_cell.bottom - c.lift;
        const QRgb band = FromColorRef(GetLabelBandColor(m_scheme, 4));
        const int x = (m_cell.left + m_cell.right) / 2;
        EXPECT_EQ(m_image.pixel(x, b - 8), kCellWhite);
        for (int y = b - 7; y < b - 4; ++y)
            EXPECT_EQ(m_image.pixel(x, y), band) << y;
        EXPECT_EQ(m_image.pixel(x, b - 4), kCellWhite);
        // At inset 4 the band runs from x = 24 to x = 175; in tiles it spans the full cell, 20 to
        // 179.
        EXPECT_EQ(m_image.pixel(m_cell.left + c.inset, b - 6), band);
        EXPECT_EQ(m_image.pixel(m_cell.right - c.inset - 1, b - 6), band);
        if (c.inset > 0) {
            EXPECT_EQ(m_image.pixel(m_cell.left + c.inset - 1, b - 6), kCellWhite);
            EXPECT_EQ(m_image.pixel(m_cell.right - c.inset, b - 6), kCellWhite);
        }
        // Not hot: no label image in the label slot.
        EXPECT_EQ(SlotPixel(1), kCellWhite);
    }
}

// An unknown name gets the shared "other" image, while an empty name gets no image and no
// placeholder, although hasLabel is set. The band is drawn in all three rows.
TEST_F(OverlayPainterTest, LabelImagesWhileHot)
{
    const struct {
        const char* name;
        std::u16string label;
        QRgb image;
        int bandNumber;
    } cases[] = {
        {"label 2", u"Yellow", OverlayTestColour(kOverlayImageLabel1 + 1), 2},
        {"a name none of the five", u"Orange", OverlayTestColour(kOverlayImageOtherLabel), -1},
        {"empty name", u"", kCellWhite, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_image.fill(kCellWhite);
        OverlayFacts f = TestFile();
        f.hasLabel = true;
        f.labelName = c.label;
        Paint(f, true);
        EXPECT_EQ(SlotPixel(1), c.image);
        const int b = m_cell.bottom - 16;
        EXPECT_EQ(m_image.pixel(m_cell.left + 10, b - 6), FromColorRef(GetLabelBandColor(m_scheme, c.bandNumber)));
    }
    // Numbers 0 and -1 share one colour, so an empty name and an unknown name look the same in the
    // band.
    EXPECT_EQ(GetLabelBandColor(m_scheme, 0), GetLabelBandColor(m_scheme, -1));
    EXPECT_NE(GetLabelBandColor(m_scheme, 0), GetLabelBandColor(m_scheme, 5));
}

TEST_F(OverlayPainterTest, NothingWithEverySwitchOff)
{
    OverlayFacts f = TestFile();
    f.hasLabel = true;
    f.labelName = u"Red";
    f.hasRating = true;
    f.rating = 5;
    f.tagged = f.excluded = f.offline = f.developed = f.geotagged = true;
    f.hasTypeIcon = true;
    f.formatCode = MakeFormatCode("JPG");
    m_switches.on.fill(false);
    // The unset switch is turned back on by itself to show that it enables no placeholder when the
    // kind's own switch is off, even for a hot file.
    m_switches.on[kOverlayNone] = true;
    Paint(f, true);
    EXPECT_TRUE(Untouched());
}

TEST_F(OverlayPainterTest, CornerAndStatusOverlaysBySwitchModeAndSlot)
{
    OverlayFacts f = TestFile();
    f.offline = f.excluded = true;
    f.tagged = true;
    f.developed = f.geotagged = f.hasCategories = true;
    f.hasTypeIcon = true;
    f.formatCode = MakeFormatCode("JPG");
    Paint(f, false);
    // Offline and excluded share slot 0; excluded is drawn last. An excluded file shows no tag.
    EXPECT_EQ(SlotPixel(0), OverlayTestColour(kOverlayImageExcluded));
    EXPECT_EQ(SlotPixel(12), kCellWhite);
    // Bottom slots are handed out in order to the kinds that apply. Edited is not set and takes
    // none, so category follows developed directly in slot 5.
    EXPECT_EQ(SlotPixel(4), OverlayTestColour(kOverlayImageDeveloped));
    EXPECT_EQ(SlotPixel(5), OverlayTestColour(kOverlayImageCategory));
    EXPECT_EQ(SlotPixel(6), OverlayTestColour(kOverlayImageGeotagged));
    EXPECT_EQ(SlotPixel(3, 20), qRgb(static_cast<int>(22750 % 200), 60, 200));

    // Icon mode 0: only the corner overlays, the tag and the badge.
    m_image.fill(kCellWhite);
    m_switches.iconMode = 0;
    // Clearing the exclusion uncovers the offline image in slot 0 and lets the tag show again.
    f.excluded = false;
    Paint(f, false);
    EXPECT_EQ(SlotPixel(0), OverlayTestColour(kOverlayImageOffline));
    EXPECT_EQ(SlotPixel(12), OverlayTestColour(kOverlayImageTagged));
    EXPECT_EQ(SlotPixel(4), kCellWhite);
    EXPECT_EQ(SlotPixel(5), kCellWhite);
    EXPECT_EQ(SlotPixel(6), kCellWhite);
}

TEST_F(OverlayPainterTest, BadgeAlphaFollowsTheColourScheme)
{
    OverlayFacts f = TestFile();
    f.hasTypeIcon = true;
    f.formatCode = MakeFormatCode("TIFF");
    const QRgb badge = qRgb(static_cast<int>(22755 % 200), 60, 200);
    for (int scheme : {0, 1, 2}) {
        m_image.fill(kCellWhite);
        m_scheme = scheme;
        Paint(f, false);
        // For the blended schemes red 155 becomes 155 * 200 / 255 = 121, plus 55 of white, which
        // is 176.
        EXPECT_EQ(SlotPixel(3, 24), scheme == 2 ? badge : OverWhite(badge, 200)) << scheme;
    }
    // A RAW file of a format without its own badge takes the RAW badge; other formats none.
    EXPECT_NE(m_badges.GetBadge(MakeFormatCode("CR2"), true), nullptr);
    EXPECT_EQ(m_badges.GetBadge(MakeFormatCode("CR2"), true), m_badges.GetBadge(MakeFormatCode("NEF"), true));
    EXPECT_EQ(m_badges.GetBadge(MakeFormatCode("CR2"), false), nullptr);
    // Format code 0 has no badge, not even the RAW one.
    EXPECT_EQ(m_badges.GetBadge(0, true), nullptr);
    EXPECT_NE(m_badges.GetBadge(MakeFormatCode("WEBP"), false), nullptr);
}

TEST_F(OverlayPainterTest, MissingImagesAndNarrowCellsDrawNothing)
{
    OverlayFacts f = TestFile();
    f.hasRating = true;
    f.rating = 1;
    f.tagged = true;
    m_missing.insert(CFileListController::OverlaySetA()[kOverlayImageRating1]);
    Paint(f, false);
    EXPECT_EQ(SlotPixel(2), kCellWhite);
    // The tag still appears, so a missing rating image skips that one overlay and does not end the
    // painting of the cell.
    EXPECT_EQ(SlotPixel(12), OverlayTestColour(kOverlayImageTagged));

    // Five bottom overlays in a 100-pixel cell: the fifth claims slot 8, which is empty.
    OverlayFacts many = TestFile();
    many.developed = many.edited = many.hasCategories = many.geotagged = many.metadataFlag = true;
    OverlaySlotRects narrow = LayoutOverlaySlots(RECT{0, 0, 100, kCellHeight}, true, true);
    m_image.fill(kCellWhite);
    // Built by hand because Paint would lay out the slots for the full 160-pixel cell. The cell
    // passed for painting stays m_cell; the slots alone are narrow.
    OverlayPaintContext context{m_switches,
                                narrow,
                                CFileListController::kStandardOverlayOrder,
                                [this](UINT id) { return m_images.at(id); },
                                m_badges,
                                m_labels,
                                nullptr,
                                m_scheme};
    CDC dc(&m_image);
    PaintCellOverlays(dc, m_cell, false, many, context);
    EXPECT_EQ(m_image.pixel(m_cell.left + narrow[7].left + 8, m_cell.top + narrow[7].top + 8),
              OverlayTestColour(kOverlayImageGeotagged));
    // Slot 8 has a zero rectangle, so its would-be centre is worked out from the 18-pixel pitch:
    // 20 + 3 + 72 + 8 = 103. The row's height is taken from slot 7.
    const int x8 = m_cell.left + 3 + 18 * 4 + 8;
    EXPECT_EQ(m_image.pixel(x8, m_cell.top + narrow[7].top + 8), kCellWhite);
}

} // namespace
} // namespace orquil::test
