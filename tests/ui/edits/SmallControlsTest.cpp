// The hyperlink, the radio button on the dialog colours, the icon and font combo boxes and the
// dialog-item redraw helpers.

#include "ui/edits/CFontComboBox.h"
#include "ui/edits/CMyHyperLink.h"
#include "ui/edits/CSmallIconComboBox.h"
#include "ui/edits/CZELRadioButton.h"
#include "ui/edits/DialogItemRedraw.h"

#include "EditsTestSupport.h"
#include "platform/gdi/WinGdi.h"

#include "ui/ColorSchemes.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QPainter>
#include <QTest>

#include <cstring>
#include <string>
#include <vector>

namespace {

using orquil::test::ColorParent;
using orquil::test::Grab;
using orquil::test::PixelAt;

// --- hyperlink ---

struct LinkScene {
    // Each test builds its own scene, because clicks change state that stays behind: the link's
    // visited flag, the parent's message list and the `opened` list.
    LinkScene()
    {
        link = new CMyHyperLink(&parent, 2001);
        link->setGeometry(10, 10, 150, 20);
        link->SetWindowText(u"Visit the site");
        link->SetTarget(u"https://example.invalid/");
        // The opener is set through a static function, so it belongs to no single link. The lambda
        // holds this scene's address, puts the target of a click into `opened` and answers TRUE,
        // which lets the test read what would have been opened.
        CMyHyperLink::SetOpenerForTest([this](HWND, std::u16string_view target) {
            // The view is copied into a string of its own, so the record doesn't depend on how
            // long the link keeps its target.
            opened.emplace_back(target);
            return TRUE;
        });
        parent.show();
        orquil::test::DrainEvents();
    }
    // The empty function replaces the lambda before the members go. Left installed, it would keep
    // the address of a scene that no longer exists, and the next link clicked would write through
    // it.
    ~LinkScene() { CMyHyperLink::SetOpenerForTest({}); }

    ColorParent parent;
    CMyHyperLink* link = nullptr;
    std::vector<std::u16string> opened;
};

TEST(HyperLink, ClickOpensTheTargetOrOnlyNotifiesTheParent)
{
    // One pass for each mode, with a new scene inside the loop. Both modes mark the link visited,
    // and exactly one of the two records may grow: `opened` without notification, the parent's
    // messages with it.
    for (bool notify : {false, true}) {
        LinkScene scene;
        scene.link->SetNotifyParent(notify);
        QTest::mouseClick(scene.link, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(scene.link->IsVisited());
        if (notify) {
            EXPECT_TRUE(scene.opened.empty());
            ASSERT_EQ(scene.parent.userMessages.size(), 1u);
            // The pair is the message number and its WPARAM, which carries the control id 2001
            // given to the link in LinkScene.
            EXPECT_EQ(scene.parent.userMessages[0], std::make_pair(UINT{1125}, WPARAM{2001}));
        } else {
            ASSERT_EQ(scene.opened.size(), 1u);
            EXPECT_EQ(scene.opened[0], u"https://example.invalid/");
            EXPECT_TRUE(scene.parent.userMessages.empty());
        }
    }
}

TEST(HyperLink, HoverChangesTheColourAndTheFontIsUnderlined)
{
    LinkScene scene;
    scene.link->SetNormalColor(0x000000);
    // COLORREF keeps blue in the high byte and red in the low one, so 0xFF0000 is pure blue and
    // the palette check below expects QColor(0, 0, 255).
    scene.link->SetHoverColor(0xFF0000);
    EXPECT_TRUE(scene.link->font().underline());
    EXPECT_EQ(scene.link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(scene.link->CurrentTextColor(), 0x000000u);
    // The enter event is made by hand, so no real pointer is needed. The link sits at (10, 10),
    // which turns the local point (3, 3) into (13, 13) in the window.
    QEnterEvent enter(QPointF(3, 3), QPointF(13, 13), QPointF(13, 13));
    QApplication::sendEvent(scene.link, &enter);
    EXPECT_TRUE(scene.link->IsHovered());
    EXPECT_EQ(scene.link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(scene.link, &leave);
    EXPECT_FALSE(scene.link->IsHovered());
    EXPECT_EQ(scene.link->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

TEST(HyperLink, ToolTipTextNeedsTheToolTipEnabled)
{
    LinkScene scene;
    // Text given while the tool tip is off doesn't show. The text is set anew after enabling, so
    // the test leaves open whether the first one is remembered.
    scene.link->SetToolTipText(u"ignored");
    EXPECT_TRUE(scene.link->toolTip().isEmpty());
    scene.link->EnableToolTip(true);
    scene.link->SetToolTipText(u"Opens the site");
    EXPECT_EQ(scene.link->toolTip(), QStringLiteral("Opens the site"));
}

// --- radio button ---

TEST(RadioButton, LabelOnTheDialogBrushAndGreyedWhenDisabled)
{
    // The expected label is painted here with the same font, pen, rectangle and flags and then
    // compared pixel by pixel. The strip with the round glyph at the left is left out of the
    // comparison.
    for (bool enabled : {true, false}) {
        ColorParent parent;
        // The first value is the text colour and the third the background the label stands on. The
        // second comes in when the button is disabled: the label is then drawn in an even mix of
        // the first two.
        parent.dialog = {0x000000, 0xFFFFFF, 0x30C0F0};
        CZELRadioButton radio(&parent, 2002);
        radio.setText(QStringLiteral("Use the original"));
        radio.setGeometry(10, 10, 180, 24);
        radio.setEnabled(enabled);
        parent.show();
        const QImage shot = Grab(radio);
        const int strip = CZELRadioButton::GlyphStripWidth();
        QImage expected(radio.size(), QImage::Format_RGB32);
        expected.fill(orquil::edits::ToQColor(0x30C0F0));
        {
            QPainter painter(&expected);
            painter.setFont(radio.font());
            painter.setPen(orquil::edits::ToQColor(enabled ? 0x000000 : BlendColorRef(0x000000, 0xFFFFFF, 0.5)));
            QRect label(strip, 0, radio.width() - strip, radio.height());
            // The wrapped text is measured first, because its height decides where it starts. In a
            // button 24 high, a text 14 high gets its top at (24 - 14) / 2 = 5; it is then drawn
            // from the top, so several lines are centred as one block.
            const QRect measured = painter.fontMetrics().boundingRect(label, Qt::TextWordWrap, radio.text());
            label.setTop((radio.height() - measured.height()) / 2);
            painter.drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, radio.text());
        }
        // One flag collects the whole comparison, so a mismatch gives a single failure naming the
        // state instead of one for each pixel.
        bool same = true;
        for (int y = 0; y < radio.height(); ++y)
            for (int x = strip; x < radio.width(); ++x)
                same = same && shot.pixel(x, y) == expected.pixel(x, y);
        EXPECT_TRUE(same) << (enabled ? "enabled" : "disabled");
        EXPECT_EQ(PixelAt(shot, radio.width() - 1, 0), 0x30C0F0u);
    }
}

// --- icon combo box ---

std::size_t Stride(int width, int depth)
{
    // Bitmap rows are padded to whole 32-bit words, and the integer division does the rounding. A
    // row of 16 pixels takes (128 + 31) / 32 * 4 = 16 bytes at depth 8, and (16 + 31) / 32 * 4 = 4
    // bytes at depth 1.
    return static_cast<std::size_t>((width * depth + 31) / 32 * 4);
}

// An icon file with one image of that size and depth, colour bits all `fill`.
std::vector<BYTE> IconFile(int size, int depth, BYTE fill)
{
    // Six bytes of icon header and one directory entry of sixteen. The vector starts zeroed, so
    // just the bytes that differ from zero are written: the type (1 for an icon), the image count
    // and the entry's fields.
    std::vector<BYTE> file(6 + 16);
    file[2] = 1;
    file[4] = 1;
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = size;
    // An icon's bitmap header counts the colour rows and the mask rows together, so an image 16
    // high says 32 here.
    h.biHeight = size * 2;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(depth);
    const std::size_t palette = depth <= 8 ? (4u << depth) : 0;
    // Header, palette, colour rows and one-bit mask rows. For 16 x 16 at 32 bits that is 40 + 0 +
    // 64 * 16 + 4 * 16 = 1128 bytes; at 8 bits the palette adds 4 << 8 = 1024.
    const std::size_t bytes = 40 + palette + Stride(size, depth) * size + Stride(size, 1) * size;
    const std::size_t offset = file.size();
    // The fill value goes into palette, colour and mask bytes alike; the bitmap header is then
    // copied over the first 40 of them.
    file.resize(offset + bytes, fill);
    std::memcpy(file.data() + offset, &h, 40);
    file[6] = static_cast<BYTE>(size);
    file[7] = static_cast<BYTE>(size);
    file[10] = 1;
    file[12] = static_cast<BYTE>(depth);
    // Size and offset are stored low byte first. 1128 is 0x468 and becomes 68 04 00 00; the offset
    // 22 becomes 16 00 00 00 in hex.
    for (int i = 0; i < 4; ++i) {
        file[14 + i] = static_cast<BYTE>(bytes >> (8 * i));
        file[18 + i] = static_cast<BYTE>(offset >> (8 * i));
    }
    return file;
}

TEST(SmallIconCombo, OnlyReadableSixteenPixelIconsAreAdded)
{
    orquil::test::EditsApp();
    CSmallIconComboBox combo;
    struct Case {
        const char* name;
        std::vector<BYTE> file;
        int expected;
    };
    std::vector<BYTE> cut = IconFile(16, 32, 0xFF);
    // Half of 1150 bytes leaves 575: the directory is whole and still promises 1128 bytes from
    // offset 22, but the image data ends early.
    cut.resize(cut.size() / 2);
    const Case cases[] = {
        {"32-bit 16 x 16", IconFile(16, 32, 0xFF), 0},    {"8-bit", IconFile(16, 8, 0x01), -1},
        {"32 x 32", IconFile(32, 32, 0xFF), -1},          {"cut short", cut, -1},
        {"no directory", std::vector<BYTE>{1, 2, 3}, -1}, {"second good one", IconFile(16, 32, 0x40), 1},
    };
    int id = 500;
    // The order of the cases matters. An accepted icon answers its index and a refused one answers
    // -1 without taking a place, which is why the last good icon gets index 1 after four refusals.
    for (const Case& c : cases)
        EXPECT_EQ(combo.AddIconFromFile(c.file, id++), c.expected) << c.name;
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.AddIcon(987654), -1) << "a missing resource";
    EXPECT_EQ(combo.count(), 2);
}

TEST(SmallIconCombo, SelectByIdAndDataExchange)
{
    orquil::test::EditsApp();
    CSmallIconComboBox combo;
    ASSERT_EQ(combo.AddIconFromFile(IconFile(16, 32, 0xFF), 7), 0);
    ASSERT_EQ(combo.AddIconFromFile(IconFile(16, 32, 0x80), 9), 1);
    combo.setCurrentIndex(-1);
    // A value that no item has, so the check shows that reading with nothing selected writes 0 and
    // doesn't leave the variable as it was.
    int id = 123;
    DDX_SmallIconCombo(true, combo, id);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(combo.SelectById(9), 1);
    // An unknown id answers -1 and keeps the selection where the call before put it.
    EXPECT_EQ(combo.SelectById(8), -1);
    EXPECT_EQ(combo.currentIndex(), 1);
    id = 7;
    // With false the id goes from the variable into the combo box, with true it comes back out.
    DDX_SmallIconCombo(false, combo, id);
    EXPECT_EQ(combo.currentIndex(), 0);
    DDX_SmallIconCombo(true, combo, id);
    EXPECT_EQ(id, 7);
}

// --- font combo box ---

TEST(FontCombo, ListsFacesWithTheirTypeAndSelectsByPrefix)
{
    orquil::test::EditsApp();
    CFontComboBox combo;
    combo.FillFonts();
    ASSERT_GT(combo.count(), 0);
    // The font has to be installed where the tests run; without it the assertion stops the test
    // here.
    const int index = combo.findText(QStringLiteral("DejaVu Sans"));
    ASSERT_GE(index, 0);
    EXPECT_EQ(combo.GetFontType(index) & TRUETYPE_FONTTYPE, TRUETYPE_FONTTYPE);
    EXPECT_EQ(combo.GetFontType(-1), 0);
    // The name is matched without regard to case, while GetSelectedFace gives back the spelling of
    // the list.
    EXPECT_EQ(combo.SelectFace(u"dejavu sans"), index);
    EXPECT_EQ(combo.GetSelectedFace(), u"DejaVu Sans");
    EXPECT_EQ(combo.SelectFace(u"No Such Face Anywhere"), CB_ERR);
    // A search that finds nothing leaves the earlier selection standing.
    EXPECT_EQ(combo.GetSelectedFace(), u"DejaVu Sans");
    EXPECT_FALSE(combo.TrueTypeGlyph().isNull());
}

TEST(FontCombo, FirstMeasureIsTheFontHeightThenTwenty)
{
    orquil::test::EditsApp();
    CFontComboBox combo;
    EXPECT_EQ(combo.GetMeasuredHeight(), -1);
    // MeasureItem depends on its earlier calls. The first one answers at least the font's height
    // and moves GetMeasuredHeight away from -1; the ones after it answer 20.
    const int first = combo.MeasureItem();
    EXPECT_GE(first, QFontMetrics(combo.font()).height());
    EXPECT_EQ(combo.GetMeasuredHeight(), first);
    EXPECT_EQ(combo.MeasureItem(), 20);
    EXPECT_EQ(combo.MeasureItem(), 20);
}

// --- redraw helpers ---

TEST(DialogItemRedraw, ChangesApplyAndRedrawingComesBack)
{
    ColorParent parent;
    QLineEdit edit(&parent);
    QLabel label(&parent);
    EnableWindowNoFlicker(&edit, false);
    EXPECT_FALSE(edit.isEnabled());
    // Updates have to be on again when the helper returns, since a Qt widget with updates disabled
    // doesn't repaint.
    EXPECT_TRUE(edit.updatesEnabled());
    SetWindowTextNoFlicker(&edit, u"12.5");
    SetWindowTextNoFlicker(&label, u"Radius");
    EXPECT_EQ(edit.text(), QStringLiteral("12.5"));
    EXPECT_EQ(label.text(), QStringLiteral("Radius"));
    EXPECT_TRUE(label.updatesEnabled());
    // Both helpers accept a null widget. There is nothing to compare afterwards; the test passes
    // by getting past these two lines.
    EnableWindowNoFlicker(nullptr, true);
    SetWindowTextNoFlicker(nullptr, u"nothing");
}

} // namespace
