/*
 * Shows a dialog template as a panel, fills its labels with figures the caller has worked out, and
 * passes channel choices on to the parent as messages. OnCreate looks up the controls, and until
 * then the cached pointers are null, so the methods that use them test them first. Images and
 * display colours go to the attached display, which the panel uses through a plain pointer and
 * does not delete.
 */
#include "ui/sliders/CHistogramDlg.h"

#include "ui/sliders/HistogramDisplay.h"

#include "core/ui/DialogTemplates.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

#include <cstdio>

namespace {

COLORREF PanelFromQColor(const QColor& c)
{
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

QColor PanelToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Text beyond 49 characters is cut off, since the buffer also holds the terminating zero.
QString PanelFormatted(const char* format, auto... values)
{
    char buffer[50];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return QString::fromLatin1(buffer);
}

} // namespace

CHistogramDlg::CHistogramDlg(QWidget* parent) : CWnd(parent)
{
    const QPalette system;
    m_panelBackground = m_displayBackground = PanelFromQColor(system.color(QPalette::Button));
    m_panelText = m_displayText = PanelFromQColor(system.color(QPalette::WindowText));
}

CHistogramDlg::~CHistogramDlg()
{
    DestroyHandle();
}

int CHistogramDlg::OnCreate()
{
    // Template 17027 of the bundle, shown inside this panel; without it the panel stays empty.
    std::unique_ptr<QDialog> page = orquil::ui::LoadDialogTemplate(nullptr, 17027, this);
    if (page) {
        QDialog* content = page.release();
        // Qt::Widget drops the dialog's window flag so that it sits inside the panel, which now
        // owns it. Changing the parent hides a widget, hence the show() below.
        content->setParent(this, Qt::Widget);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        content->show();
    }
    // The cast gives null when the control is absent or of another type.
    auto label = [this](int id) { return qobject_cast<QLabel*>(GetDlgItem(id)); };
    m_median = label(IdMedian);
    m_mean = label(IdMean);
    m_inside = label(IdInside);
    m_below = label(IdBelow);
    m_above = label(IdAbove);
    m_range = label(IdRange);
    m_channelBox = qobject_cast<QComboBox*>(GetDlgItem(IdChannel));
    if (m_channelBox) {
        for (const char* name : {"Grey", "Red", "Green", "Blue"})
            m_channelBox->addItem(QString::fromLatin1(name));
        m_channelBox->setCurrentIndex(0);
        // Connected only after the list is filled and row 0 chosen, so setting up sends no message
        // to the parent.
        QObject::connect(m_channelBox, &QComboBox::currentIndexChanged, this,
                         [this](int index) { OnChannelChanged(index); });
    }
    ApplyPanelColors();
    return 0;
}

// Matches on the row's text, so the list can be reordered but not renamed without a change here.
// Row 2, "Green", sends 2, while row 3, "Blue", sends 1. Text that matches none, such as the empty
// text of index -1, sends Grey, 3.
void CHistogramDlg::OnChannelChanged(int index)
{
    const QString text = m_channelBox->itemText(index);
    // The codes are the display's channel numbers, not the order of the list.
    const int code = text == QStringLiteral("Red")     ? Red
                     : text == QStringLiteral("Blue")  ? Blue
                     : text == QStringLiteral("Green") ? Green
                                                       : Grey;
    SendMessageW(orquil::widgets::HandleFromWidget(parentWidget()), kHistogramChannelChanged, static_cast<WPARAM>(code),
                 0);
}

QWidget* CHistogramDlg::GetDlgItem(int id) const
{
    return orquil::ui::FindDialogControl(this, id);
}

QString CHistogramDlg::ItemText(int id) const
{
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(id)))
        return label->text();
    if (auto* box = qobject_cast<QComboBox*>(GetDlgItem(id)))
        return box->currentText();
    return {};
}

BOOL CHistogramDlg::SetImage(const CDIBPtr& image)
{
    // With no display attached the result is FALSE and the controls are disabled, so attach the
    // display before the image.
    const BOOL ok = m_display ? m_display->SetImage(image) : FALSE;
    EnableControls(ok);
    return ok;
}

void CHistogramDlg::EnableControls(BOOL enable)
{
    // Walks the whole id range and skips ids that have no control.
    for (int id = IdFirstLabel; id <= IdLastLabel; ++id)
        if (QWidget* item = GetDlgItem(id))
            item->setEnabled(enable);
    for (QWidget* item : std::initializer_list<QWidget*>{m_median, m_mean, m_channelBox, m_inside, m_below, m_above})
        if (item)
            item->setEnabled(enable);
}

// Writes all the read-outs or none. Mind the order of the arguments: the shares come as inside,
// below, above, but the counts as above, below, inside, and the compiler cannot catch a mix-up
// between them. A share of 12.5 with a count of 300 reads "12.50 (300)".
void CHistogramDlg::ShowStatistics(int low, int high, double inside, double below, double above, int mean, int median,
                                   int aboveCount, int belowCount, int insideCount)
{
    if (!m_range || !m_inside || !m_below || !m_above || !m_mean || !m_median)
        return;
    // A single level shows as "128", a span as "10-200".
    m_range->setText(low == high ? PanelFormatted("%d", low) : PanelFormatted("%d-%d", low, high));
    m_inside->setText(PanelFormatted("%0.2f (%d)", inside, insideCount));
    m_below->setText(PanelFormatted("%0.2f (%d)", below, belowCount));
    m_above->setText(PanelFormatted("%0.2f (%d)", above, aboveCount));
    m_mean->setText(PanelFormatted("%d", mean));
    m_median->setText(PanelFormatted("%d", median));
}

// Uses the stored colours, so a colour set before OnCreate is applied again there. Child controls
// inherit the palette entries they do not set themselves.
void CHistogramDlg::ApplyPanelColors()
{
    // What WM_CTLCOLOR answers for each control: the panel's background and text colours.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, PanelToQColor(m_panelBackground));
    colours.setColor(QPalette::WindowText, PanelToQColor(m_panelText));
    // Without this a plain child widget does not paint its Window colour.
    setAutoFillBackground(true);
    setPalette(colours);
}

void CHistogramDlg::SetPanelBkColor(COLORREF color)
{
    m_panelBackground = color;
    ApplyPanelColors();
}

void CHistogramDlg::SetPanelTextColor(COLORREF color)
{
    m_panelText = color;
    ApplyPanelColors();
}

void CHistogramDlg::SetDisplayBkColor(COLORREF color)
{
    // Without a display the colour is only remembered. SetDisplay does not hand it on, so a
    // display attached later needs this call again.
    m_displayBackground = color;
    if (m_display)
        m_display->SetBackgroundColors(color, color);
}

void CHistogramDlg::SetDisplayTextColor(COLORREF color)
{
    m_displayText = color;
    if (m_display)
        m_display->SetTextColor(color);
}
