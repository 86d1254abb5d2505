/*
 * Paints a combo box in a flat look with its own colours, and fills rectangles with gradients of
 * 64 solid bands. The setters store colours and texts and ask for a repaint. paintEvent() leaves
 * the work to Qt unless m_flat is set; otherwise PaintFlat() draws fill, text, border, button and
 * arrow in that order, later parts covering earlier ones. Where the background or text colour is
 * NoColor, the parent's answer is used. A choice made by the user is reported to the parent, while
 * a change of index made by code is not.
 */
#include "ui/edits/CFlatComboBox.h"

#include "ui/edits/EditsCommon.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPaint.h"
#include "ui/ColorSchemes.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>

namespace {

QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

RECT ToRect(const QRect& r)
{
    // QRect::right() is the last pixel inside, while a RECT's right edge lies one past it. The
    // edges therefore come from the width and height: left 10 and width 20 give 30, where
    // QRect::right() would say 29.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

COLORREF BandColor(COLORREF first, COLORREF second, int k)
{
    // Band 0 is exactly the first colour, and band 63 stops 1/64 short of the second. From 0 to
    // 255, band 32 gives 127 and band 63 gives 251.
    auto channel = [k](BYTE a, BYTE b) { return static_cast<BYTE>((a * (64 - k) + b * k) / 64); };
    return RGB(channel(GetRValue(first), GetRValue(second)), channel(GetGValue(first), GetGValue(second)),
               channel(GetBValue(first), GetBValue(second)));
}

// 64 bands from the bottom up, band k from bottom - (k + 1) * h / 64 to bottom - k * h / 64.
void FillBandsBottomUp(CDC* dc, const RECT& r, COLORREF bottom, COLORREF top)
{
    // Multiplying before dividing lets neighbouring bands share an edge, so no gap appears when
    // the height is no multiple of 64. At height 20, bands 0 to 2 are empty and skipped, and band
    // 3 fills the lowest pixel row.
    const int h = r.bottom - r.top;
    for (int k = 0; k < 64; ++k) {
        const RECT band{r.left, r.bottom - ((k + 1) * h) / 64, r.right, r.bottom - (k * h) / 64};
        if (band.bottom > band.top)
            FillSolidRect(dc, band, BandColor(bottom, top, k));
    }
}

} // namespace

// Lays a solid strip at each end where a percentage asks for one, then spreads the bands over what
// is left. A vertical gradient runs from the first colour at the bottom to the second at the top,
// a horizontal one from left to right. That is why the start strip, at the top or left, takes the
// second colour when vertical and the first when horizontal.
void FillBandedGradient(CDC* dc, const RECT& rect, COLORREF first, COLORREF second, BOOL vertical, int startPercent,
                        int endPercent)
{
    if (!dc)
        return;
    if (first == second) {
        FillSolidRect(dc, rect, first);
        return;
    }
    RECT r = rect;
    const int extent = vertical ? r.bottom - r.top : r.right - r.left;
    if (startPercent > 0) {
        // Both strips are measured on the full extent, not on the remainder. At height 200 with 10
        // and 20 percent, the top strip takes 20 pixels, the bottom one 40, and the bands share
        // the 140 between.
        const int size = extent * startPercent / 100;
        RECT part = r;
        if (vertical) {
            part.bottom = r.top + size;
            r.top = part.bottom;
        } else {
            part.right = r.left + size;
            r.left = part.right;
        }
        FillSolidRect(dc, part, vertical ? second : first);
    }
    if (endPercent > 0) {
        const int size = extent * endPercent / 100;
        RECT part = r;
        if (vertical) {
            part.top = r.bottom - size;
            r.bottom = part.top;
        } else {
            part.left = r.right - size;
            r.right = part.left;
        }
        FillSolidRect(dc, part, vertical ? first : second);
    }
    // Above 100 the strips overlap and no room is left for bands. At exactly 100 the code goes on,
    // since rounding down can leave a pixel: 50 and 50 percent of 99 cover only 98.
    if (startPercent + endPercent > 100)
        return;
    if (vertical) {
        FillBandsBottomUp(dc, r, first, second);
        return;
    }
    const int w = r.right - r.left;
    for (int k = 0; k < 64; ++k) {
        const RECT band{r.left + (k * w) / 64, r.top, r.left + ((k + 1) * w) / 64, r.bottom};
        if (band.right > band.left)
            FillSolidRect(dc, band, BandColor(first, second, k));
    }
}

CFlatComboBox::CFlatComboBox(QWidget* parent, int id) : QComboBox(parent)
{
    orquil::edits::SetControlId(this, id);
    // The override text stands in for one particular selection, so it is dropped as soon as the
    // index changes.
    QObject::connect(this, &QComboBox::currentIndexChanged, this, [this] {
        m_overrideText.clear();
        update();
    });
    // Qt emits activated only when the user picks an entry, so setCurrentIndex() calls do not send
    // CBN_SELCHANGE.
    QObject::connect(this, &QComboBox::activated, this,
                     [this] { orquil::edits::NotifyParent(this, GetSafeHwnd(), CBN_SELCHANGE); });
    CreateHandle({}, {}, this);
}

CFlatComboBox::~CFlatComboBox()
{
    DestroyHandle();
}

void CFlatComboBox::SetFlat(BOOL flat)
{
    m_flat = flat;
    // Without a visual-styles library there is no theme to switch off or give back.
    update();
}

BOOL CFlatComboBox::SetColors(const std::array<COLORREF, 8>& colors)
{
    // The position in the array alone decides the use of a colour. The button's bottom colour
    // comes before its top one, and exchanging them turns the gradient over.
    m_backgroundColor = colors[0];
    m_textColor = colors[1];
    m_disabledTextColor = colors[2];
    m_borderColor = colors[3];
    m_buttonBottomColor = colors[4];
    m_buttonTopColor = colors[5];
    m_buttonFrameColor = colors[6];
    m_arrowColor = colors[7];
    update();
    return TRUE;
}

int CFlatComboBox::SetCurSelNoFlicker(int index)
{
    // Cleared here as well, because choosing the index already selected emits no
    // currentIndexChanged.
    m_overrideText.clear();
    setUpdatesEnabled(false);
    // As the list answers an index outside it: nothing selected, CB_ERR.
    const bool valid = index >= 0 && index < count();
    setCurrentIndex(valid ? index : -1);
    setUpdatesEnabled(true);
    update();
    // Passing -1 to clear the selection also returns CB_ERR, so that result does not always mean a
    // mistaken index.
    return valid ? index : CB_ERR;
}

void CFlatComboBox::ComboResetContentNoFlicker()
{
    setUpdatesEnabled(false);
    clear();
    setUpdatesEnabled(true);
    update();
}

BOOL CFlatComboBox::SetCueBanner(std::u16string_view text)
{
    // The text is kept for each way of painting: m_hintText for PaintFlat(), the combo box's
    // placeholder for Qt's own painting, and the edit field's placeholder for an editable box.
    m_hintText = std::u16string(text);
    setPlaceholderText(orquil::edits::ToQString(text));
    if (QLineEdit* edit = lineEdit())
        edit->setPlaceholderText(orquil::edits::ToQString(text));
    return TRUE;
}

int CFlatComboBox::GetDlgCtrlID() const
{
    return orquil::edits::ControlId(this);
}

RECT CFlatComboBox::ItemRect() const
{
    // The style works out the rectangle from the box's current state, so it is asked for afresh on
    // each call and not stored.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return ToRect(style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this));
}

RECT CFlatComboBox::ButtonRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return ToRect(style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this));
}

int CFlatComboBox::GetButtonWidth() const
{
    const RECT button = ButtonRect();
    return button.right - button.left + 3;
}

void CFlatComboBox::keyPressEvent(QKeyEvent* event)
{
    // Ctrl shortcuts would change the selection of a list without an edit field.
    if (!isEditable() && (event->modifiers() & Qt::ControlModifier)) {
        // Accepting the event also keeps it from going on to the parent widget.
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void CFlatComboBox::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    // PaintFlat() chooses the highlight by hasFocus(), so both focus handlers ask for a repaint.
    update();
}

void CFlatComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    update();
}

void CFlatComboBox::paintEvent(QPaintEvent* event)
{
    if (!m_flat) {
        QComboBox::paintEvent(event);
        return;
    }
    PaintFlat();
}

// Needs an edit field: lineEdit() is used without a test, and PaintFlat() calls this only when
// there is one.
void CFlatComboBox::ColorEditField(COLORREF background, COLORREF text)
{
    // The edit field of a drop-down box paints itself: it takes the colours the box answers for it.
    QLineEdit* edit = lineEdit();
    const QColor back = orquil::edits::ToQColor(background);
    const QColor fore = orquil::edits::ToQColor(text);
    // This runs inside a paint, and a new palette makes the edit field repaint. Setting it only
    // when a colour differs avoids that work on each paint.
    QPalette colours = edit->palette();
    if (colours.color(QPalette::Base) == back && colours.color(QPalette::Text) == fore)
        return;
    colours.setColor(QPalette::Base, back);
    colours.setColor(QPalette::Text, fore);
    edit->setPalette(colours);
}

void CFlatComboBox::PaintFlat()
{
    using orquil::edits::NoColor;
    using orquil::edits::ToQColor;
    const RECT client{0, 0, width(), height()};
    const RECT item = ItemRect();
    const RECT buttonRect = ButtonRect();
    const bool hasEdit = lineEdit() != nullptr;

    QPainter painter(this);
    CDC dc(&painter);
    const orquil::edits::CtlColorAnswer parentColors =
        orquil::edits::AskParentColors(this, GetSafeHwnd(), WM_CTLCOLOREDIT);
    const COLORREF fill = m_backgroundColor == NoColor ? parentColors.brushColor : m_backgroundColor;
    COLORREF textColor = parentColors.textColor;
    COLORREF backColor = parentColors.backColor;
    // A text colour of the box's own brings its background along. backColor serves only the blend
    // for greyed text further down; the area itself is filled with fill.
    if (m_textColor != NoColor) {
        textColor = m_textColor;
        backColor = m_backgroundColor;
    }

    if (hasEdit)
        ColorEditField(fill, textColor);

    painter.save();
    // The edit field is a child that paints itself, so its area is cut out of the fill. The save
    // and restore around this keep the clip from affecting the border and button.
    if (hasEdit)
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(ToQRect(item))));
    // Stays one pixel inside the left, top and bottom edges, where the border is drawn later, and
    // ends beside the item area.
    FillSolidRect(&dc, RECT{client.left + 1, client.top + 1, item.right + 1, client.bottom - 1}, fill);
    painter.restore();

    if (!hasEdit) {
        const bool popupShown = view() && view()->isVisible();
        // The highlight shows only while the box has the focus and its list is closed. The text
        // colour has to change with it to stay readable on the highlight.
        if (hasFocus() && !popupShown && m_focusHighlight) {
            FillSolidRect(&dc, item, GetSysColor(COLOR_HIGHLIGHT));
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = ToQRect(item);
            focus.backgroundColor = ToQColor(GetSysColor(COLOR_HIGHLIGHT));
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
            textColor = GetSysColor(orquil::edits::ColorHighlightText);
        }
        QString text;
        // An override text comes first, then the hint if nothing is selected, then the current
        // entry. The override font applies to the first and last of these, while the hint goes
        // back to the box's own font in italics.
        QFont textFont = m_overrideFont.value_or(font());
        const bool nothingSelected = currentIndex() < 0;
        if (!m_overrideText.empty()) {
            text = orquil::edits::ToQString(m_overrideText);
        } else if (nothingSelected) {
            text = orquil::edits::ToQString(m_hintText);
            textFont = font();
            textFont.setItalic(true);
        } else {
            text = currentText();
        }
        // With nothing selected the text is greyed even in an enabled box, which sets the hint
        // apart from a real entry. This comes after the highlight and so replaces its text colour
        // too.
        if (!isEnabled() || nothingSelected)
            textColor = m_disabledTextColor != NoColor ? m_disabledTextColor : BlendColorRef(textColor, backColor, 0.5);
        const QRect textRect = ToQRect(RECT{item.left + 1, item.top, item.right, item.bottom - 1});
        painter.setFont(textFont);
        painter.setPen(ToQColor(textColor));
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
    }

    DrawFrameRect(&dc, client, m_borderColor);

    // Grown by one pixel at the top, right and bottom. The button is drawn after the border, so
    // its own frame shows where the two meet.
    const RECT button{buttonRect.left, buttonRect.top - 1, buttonRect.right + 1, buttonRect.bottom + 1};
    if (m_buttonTopColor == m_buttonBottomColor)
        FillSolidRect(&dc, button, m_buttonTopColor);
    else
        FillBandsBottomUp(&dc, button, m_buttonBottomColor, m_buttonTopColor);
    DrawFrameRect(&dc, button, m_buttonFrameColor);

    // For a button from 100 to 117 the centre is 108, and the arrow's rows cover 106 to 110, 107
    // to 109, and 108 alone.
    const int cx = (button.left + button.right) / 2;
    const int cy = (button.top + button.bottom) / 2;
    const QColor arrow = ToQColor(m_arrowColor);
    // Lines without their end points, as GDI draws them: 5, 3 and 1 pixels.
    painter.fillRect(QRect(cx - 2, cy - 1, 5, 1), arrow);
    painter.fillRect(QRect(cx - 1, cy, 3, 1), arrow);
    painter.fillRect(QRect(cx, cy + 1, 1, 1), arrow);
}
