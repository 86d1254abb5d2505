/*
 * Paints the button as two areas that meet at GlyphStripWidth: PrintClient fills the part right of
 * the strip and writes the label there, then paintEvent fills the strip and lets the style draw
 * the indicator in it. Both areas take their background from the parent's answer to
 * WM_CTLCOLORDLG, asked anew at each paint, and together they cover the whole client area.
 */
#include "ui/edits/CZELRadioButton.h"

#include "platform/window/WindowMessages.h"
#include "ui/edits/EditsCommon.h"

#include "core/ui/CDpiScale.h"
#include "ui/ColorSchemes.h"

#include <QPainter>
#include <QStyleOptionButton>

CZELRadioButton::CZELRadioButton(QWidget* parent, int id) : QRadioButton(parent)
{
    orquil::edits::SetControlId(this, id);
    CreateHandle({}, {}, this);
}

CZELRadioButton::~CZELRadioButton()
{
    DestroyHandle();
}

int CZELRadioButton::GlyphStripWidth()
{
    return ScaleDpiX(16);
}

void CZELRadioButton::PrintClient(QPainter& painter)
{
    const orquil::edits::CtlColorAnswer colors = orquil::edits::AskParentColors(this, GetSafeHwnd(), WM_CTLCOLORDLG);
    QRect label = rect();
    label.setLeft(label.left() + GlyphStripWidth());
    painter.fillRect(label, orquil::edits::ToQColor(colors.brushColor));
    COLORREF textColor = colors.textColor;
    if (!isEnabled())
        textColor = BlendColorRef(colors.textColor, colors.backColor, 0.5);
    painter.setFont(font());
    painter.setPen(orquil::edits::ToQColor(textColor));
    const QRect measured = painter.fontMetrics().boundingRect(label, Qt::TextWordWrap, text());
    const int bottom = label.top() + label.height();
    // Centres the wrapped text by its measured height: text 20 high in a button 40 high starts at
    // (40 - 20) / 2 = 10.
    label.setTop((bottom - measured.height()) / 2);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
}

void CZELRadioButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.save();
    PrintClient(painter);
    painter.restore();
    // The glyph, centred in its strip, is the only part the style draws.
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect indicator = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    const int strip = GlyphStripWidth();
    // The style's rectangle gives just the size, its position is replaced: an indicator 13 wide in
    // a strip of 16 starts at x = 1.
    option.rect = QRect((strip - indicator.width()) / 2, (height() - indicator.height()) / 2, indicator.width(),
                        indicator.height());
    // A glyph wider than the strip is cut off here instead of running into the label.
    painter.setClipRect(QRect(0, 0, strip, height()));
    const orquil::edits::CtlColorAnswer colors = orquil::edits::AskParentColors(this, GetSafeHwnd(), WM_CTLCOLORDLG);
    painter.fillRect(QRect(0, 0, strip, height()), orquil::edits::ToQColor(colors.brushColor));
    style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &painter, this);
}
