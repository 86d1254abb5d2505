// The flat combo box: hint, override text, drop button colours, Ctrl keys and the standard look.

#include "ui/edits/CFlatComboBox.h"

#include "EditsTestSupport.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPaint.h"
#include "ui/ColorSchemes.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>
#include <QTest>

namespace {

using orquil::test::ColorParent;
using orquil::test::Grab;
using orquil::test::PixelAt;

constexpr COLORREF kBack = 0xFFFFFF;
constexpr COLORREF kText = 0x000000;
constexpr COLORREF kDisabled = 0x0000FF;

struct ComboScene {
    explicit ComboScene(bool editable = false)
    {
        combo = new CFlatComboBox(&parent, 1030);
        combo->setEditable(editable);
        combo->setGeometry(10, 10, 160, 22);
        combo->addItems({QStringLiteral("Apple"), QStringLiteral("Banana"), QStringLiteral("Cherry")});
        combo->SetColors({kBack, kText, kDisabled, 0x6E6E6E, 0xACACAC, 0xACACAC, 0x808080, 0xFFFFFF});
        combo->m_focusHighlight = FALSE;
        parent.show();
        orquil::test::DrainEvents();
    }

    // The item rectangle as drawn: the given text in the font and colour on the background.
    QImage ExpectedItem(const QString& text, const QFont& font, COLORREF color) const
    {
        const RECT item = combo->ItemRect();
        QImage image(combo->size(), QImage::Format_RGB32);
        image.fill(orquil::edits::ToQColor(kBack));
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(orquil::edits::ToQColor(color));
        painter.drawText(QRect(item.left + 1, item.top, item.right - item.left - 1, item.bottom - 1 - item.top),
                         Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
        return image;
    }

    bool ItemMatches(const QImage& expected) const
    {
        const QImage shot = Grab(*combo);
        const RECT item = combo->ItemRect();
        for (int y = item.top; y < item.bottom; ++y)
            for (int x = item.left; x < item.right; ++x)
                if (shot.pixel(x, y) != expected.pixel(x, y))
                    return false;
        return true;
    }

    ColorParent parent;
    CFlatComboBox* combo = nullptr;
};

TEST(FlatCombo, HintShowsInItalicsInTheDisabledColour)
{
    ComboScene scene;
    scene.combo->SetCueBanner(u"Pick one");
    scene.combo->SetCurSelNoFlicker(-1);
    EXPECT_EQ(scene.combo->GetCueBanner(), u"Pick one");
    QFont italic = scene.combo->font();
    italic.setItalic(true);
    EXPECT_TRUE(scene.ItemMatches(scene.ExpectedItem(QStringLiteral("Pick one"), italic, kDisabled)));
    EXPECT_FALSE(scene.ItemMatches(scene.ExpectedItem(QStringLiteral("Pick one"), scene.combo->font(), kDisabled)));
}

TEST(FlatCombo, FocusedClosedListIsHighlighted)
{
    ComboScene scene;
    scene.combo->SetCurSelNoFlicker(0);
    scene.combo->setFocus();
    const RECT item = scene.combo->ItemRect();
    for (BOOL highlight : {TRUE, FALSE}) {
        scene.combo->m_focusHighlight = highlight;
        const QImage shot = Grab(*scene.combo);
        EXPECT_EQ(PixelAt(shot, item.right - 3, item.top + 3) == GetSysColor(COLOR_HIGHLIGHT), highlight == TRUE);
    }
}

TEST(FlatCombo, DisabledColourUnsetBlendsTextAndBackground)
{
    ComboScene scene;
    scene.combo->SetDisabledTextColor(static_cast<COLORREF>(-1));
    scene.combo->setEnabled(false);
    scene.combo->SetCurSelNoFlicker(1);
    EXPECT_TRUE(scene.ItemMatches(
        scene.ExpectedItem(QStringLiteral("Banana"), scene.combo->font(), BlendColorRef(kText, kBack, 0.5))));
}

TEST(FlatCombo, OverrideTextShowsUntilAChoiceClearsIt)
{
    ComboScene scene;
    scene.combo->SetCurSelNoFlicker(0);
    scene.combo->m_overrideText = u"(mixed)";
    scene.combo->update();
    EXPECT_TRUE(scene.ItemMatches(scene.ExpectedItem(QStringLiteral("(mixed)"), scene.combo->font(), kText)));
    scene.combo->setFocus();
    QTest::keyClick(scene.combo, Qt::Key_Down);
    EXPECT_EQ(scene.combo->currentIndex(), 1);
    EXPECT_TRUE(scene.combo->m_overrideText.empty());
    EXPECT_TRUE(scene.ItemMatches(scene.ExpectedItem(QStringLiteral("Banana"), scene.combo->font(), kText)));
    ASSERT_FALSE(scene.parent.commands.empty());
    EXPECT_EQ(scene.parent.commands.back(), MAKEWPARAM(1030, CBN_SELCHANGE));
}

TEST(FlatCombo, DropButtonIsFlatOrBandedFromTheBottomUp)
{
    struct Case {
        COLORREF bottom, top;
    };
    for (const Case c : {Case{0x808080, 0x808080}, Case{0x000000, 0xFFFFFF}, Case{0x102030, 0xC0B0A0}}) {
        ComboScene scene;
        scene.combo->SetColors({kBack, kText, kDisabled, 0x6E6E6E, c.bottom, c.top, 0x0000FF, 0x00FF00});
        const QImage shot = Grab(*scene.combo);
        const RECT b = scene.combo->ButtonRect();
        const RECT button{b.left, b.top - 1, b.right + 1, b.bottom + 1};
        const int h = button.bottom - button.top;
        // Inside the frame, away from the arrow in the middle.
        const int x = button.left + 1;
        for (int y = button.top + 1; y < button.bottom - 1; ++y) {
            COLORREF expected = c.bottom;
            if (c.bottom != c.top) {
                int k = 0;
                while (!(button.bottom - ((k + 1) * h) / 64 <= y && y < button.bottom - (k * h) / 64))
                    ++k;
                auto channel = [k](BYTE a, BYTE t) { return static_cast<BYTE>((a * (64 - k) + t * k) / 64); };
                expected =
                    RGB(channel(GetRValue(c.bottom), GetRValue(c.top)), channel(GetGValue(c.bottom), GetGValue(c.top)),
                        channel(GetBValue(c.bottom), GetBValue(c.top)));
            }
            ASSERT_EQ(PixelAt(shot, x, y), expected) << "row " << y;
        }
        EXPECT_EQ(PixelAt(shot, button.left, button.top + 3), 0x0000FFu);
        EXPECT_EQ(PixelAt(shot, 0, 10), 0x6E6E6Eu);
        // The arrow: 5, 3 and 1 pixels about the centre.
        const int cx = (button.left + button.right) / 2;
        const int cy = (button.top + button.bottom) / 2;
        for (auto [dx, dy, on] : {std::tuple{-2, -1, true},
                                  {2, -1, true},
                                  {3, -1, false},
                                  {-1, 0, true},
                                  {-2, 0, false},
                                  {0, 1, true},
                                  {1, 1, false}})
            EXPECT_EQ(PixelAt(shot, cx + dx, cy + dy) == 0x00FF00, on) << dx << "," << dy;
    }
}

TEST(FlatCombo, BackgroundUnsetTakesTheParentsEditColours)
{
    ComboScene scene;
    scene.parent.edit = {0x000000, 0xFFFFFF, 0x00FFFF};
    scene.combo->SetColors({static_cast<COLORREF>(-1), static_cast<COLORREF>(-1), kDisabled, 0x6E6E6E, 0xACACAC,
                            0xACACAC, 0x808080, 0xFFFFFF});
    const QImage shot = Grab(*scene.combo);
    EXPECT_EQ(PixelAt(shot, 1, 1), 0x00FFFFu);
    EXPECT_EQ(scene.parent.colorQuestions.back(), WM_CTLCOLOREDIT);
}

TEST(FlatCombo, TheEditFieldOfADropDownBoxTakesTheBoxsColours)
{
    struct Case {
        const char* name;
        COLORREF background; // -1: the parent's edit colours
        COLORREF text;
        COLORREF shownBack;
        COLORREF shownText;
    };
    const Case cases[] = {
        {"own colours", 0x282828, 0xE6E6E6, 0x282828, 0xE6E6E6},
        {"parent's colours", static_cast<COLORREF>(-1), static_cast<COLORREF>(-1), 0x00FFFF, 0x0000FF},
    };
    for (const Case& c : cases) {
        ComboScene scene(true);
        scene.parent.edit = {0x0000FF, 0xFFFFFF, 0x00FFFF};
        scene.combo->SetColors({c.background, c.text, kDisabled, 0x6E6E6E, 0xACACAC, 0xACACAC, 0x808080, 0xFFFFFF});
        scene.combo->lineEdit()->setText(QString());
        const QImage shot = Grab(*scene.combo);
        const QPalette colours = scene.combo->lineEdit()->palette();
        EXPECT_EQ(orquil::edits::FromQColor(colours.color(QPalette::Base)), c.shownBack) << c.name;
        EXPECT_EQ(orquil::edits::FromQColor(colours.color(QPalette::Text)), c.shownText) << c.name;
        const RECT item = scene.combo->ItemRect();
        EXPECT_EQ(PixelAt(shot, item.right - 3, (item.top + item.bottom) / 2), c.shownBack) << c.name;
    }
}

TEST(FlatCombo, CtrlKeysAreSwallowedInAListButReachAnEditField)
{
    {
        ComboScene scene;
        scene.combo->SetCurSelNoFlicker(0);
        scene.combo->setFocus();
        QTest::keyClick(scene.combo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(scene.combo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(scene.combo, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(scene.combo->currentIndex(), 0);
        QTest::keyClick(scene.combo, Qt::Key_End);
        EXPECT_EQ(scene.combo->currentIndex(), 2);
    }
    {
        ComboScene scene(true);
        scene.combo->lineEdit()->setText(QStringLiteral("typed"));
        scene.combo->lineEdit()->setFocus();
        scene.combo->lineEdit()->deselect();
        QTest::keyClick(scene.combo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(scene.combo->lineEdit()->selectedText(), QStringLiteral("typed"));
    }
}

TEST(FlatCombo, FlatOffPaintsTheStandardComboBox)
{
    ComboScene scene;
    scene.combo->SetCurSelNoFlicker(1);
    scene.combo->SetFlat(FALSE);
    QComboBox plain(&scene.parent);
    plain.setGeometry(10, 40, 160, 22);
    plain.addItems({QStringLiteral("Apple"), QStringLiteral("Banana"), QStringLiteral("Cherry")});
    plain.setCurrentIndex(1);
    plain.show();
    orquil::test::DrainEvents();
    EXPECT_EQ(Grab(*scene.combo), Grab(plain));
    scene.combo->SetFlat(TRUE);
    EXPECT_NE(Grab(*scene.combo), Grab(plain));
}

TEST(FlatCombo, NoFlickerSelectionAndResetAnswerAsTheListDoes)
{
    ComboScene scene;
    EXPECT_EQ(scene.combo->SetCurSelNoFlicker(2), 2);
    EXPECT_EQ(scene.combo->SetCurSelNoFlicker(7), CB_ERR);
    EXPECT_EQ(scene.combo->currentIndex(), -1);
    EXPECT_EQ(scene.combo->SetCurSelNoFlicker(1), 1);
    EXPECT_EQ(scene.combo->SetCurSelNoFlicker(-1), CB_ERR);
    EXPECT_EQ(scene.combo->currentIndex(), -1);
    scene.combo->ComboResetContentNoFlicker();
    EXPECT_EQ(scene.combo->count(), 0);
    EXPECT_TRUE(scene.combo->updatesEnabled());
    const RECT b = scene.combo->ButtonRect();
    EXPECT_EQ(scene.combo->GetButtonWidth(), b.right - b.left + 3);
}

TEST(BandedGradient, SolidPartsThenSixtyFourBands)
{
    struct Case {
        BOOL vertical;
        int start, end;
    };
    for (const Case c :
         {Case{TRUE, 0, 0}, Case{FALSE, 0, 0}, Case{TRUE, 25, 25}, Case{FALSE, 10, 0}, Case{TRUE, 60, 50}}) {
        QImage image(128, 128, QImage::Format_RGB32);
        image.fill(Qt::black);
        CDC dc(&image);
        const COLORREF first = 0x000040;
        const COLORREF second = 0x00C000;
        FillBandedGradient(&dc, RECT{0, 0, 128, 128}, first, second, c.vertical, c.start, c.end);
        const auto at = [&](int along) { return c.vertical ? PixelAt(image, 5, along) : PixelAt(image, along, 5); };
        if (c.start > 0) {
            EXPECT_EQ(at(0), c.vertical ? second : first);
        }
        if (c.end > 0) {
            EXPECT_EQ(at(127), c.vertical ? first : second);
        }
        if (c.start + c.end > 100)
            continue;
        if (c.start == 0 && c.end == 0) {
            // 128 pixels, 64 bands of two: band k has (first * (64 - k) + second * k) / 64.
            const int k = 10;
            const int pos = c.vertical ? 127 - 2 * k : 2 * k;
            EXPECT_EQ(at(pos), RGB(static_cast<BYTE>(0x40 * (64 - k) / 64), static_cast<BYTE>(0xC0 * k / 64), 0));
        }
    }
    QImage image(8, 8, QImage::Format_RGB32);
    CDC dc(&image);
    FillBandedGradient(&dc, RECT{0, 0, 8, 8}, 0x123456, 0x123456, TRUE, 0, 0);
    EXPECT_EQ(PixelAt(image, 7, 7), 0x123456u);
}

} // namespace
