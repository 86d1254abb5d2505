/*
 * Lays out a row of blend controls and reports their changes through the Handlers callbacks.
 * Sliders announce themselves by window message: WindowProc finds the sender by its handle, and
 * OnSliderChanged calls the handler and copies the value to the slider's twin of the other width.
 * Layout chooses the wide or narrow pair and places the controls from left to right. It reads
 * nearly every control, so the constructor creates them before calling it.
 */
#include "edit/CBlendRow.h"

#include "edit/EditPanelStrings.h"
#include "ui/sliders/CFancySlider.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace {

constexpr int kLabelText = 26147;
constexpr int kOpacityCaption = 26906;
constexpr int kFeatherCaption = 26957;
constexpr int kExpandText = 26145;
constexpr int kCollapseText = 26146;
constexpr int kSelectionTip = 26075;
constexpr int kWideStyle = 35;
constexpr int kNarrowStyle = 37;
constexpr int kMargin = 1;
constexpr int kGap = 3;
constexpr int kComboWidth = 120;

// The modes in their numbering: normal to overlay, then difference to dissolve.
constexpr int kModeNames[CBlendRow::kModeCount] = {28728, 28729, 28730, 28731, 28732, 28733, 26082, 26083,
                                                   26084, 26085, 26086, 26795, 26796, 26933, 26087, 26088};

QString Text(int id)
{
    return EditPanelText(id);
}

} // namespace

CBlendRow::CBlendRow(QWidget* parent) : CWnd(parent)
{
    Create(u"CBlendRow", RECT{0, 0, 600, kHeight}, parent, 0);
    m_label = new QLabel(Text(kLabelText) + QLatin1Char(':'), this);
    m_combo = new QComboBox(this);
    m_combo->setProperty("controlId", IDC_BLEND_MODE);
    // The item index is the mode number given to the handler, so the order of kModeNames must not
    // change. The combo is filled before the connection, which keeps the first item's selection
    // from being reported.
    for (int id : kModeNames)
        m_combo->addItem(Text(id));
    m_combo->setFixedWidth(kComboWidth);
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && m_handlers.blendMode)
            m_handlers.blendMode(index);
    });
    m_opacityWide = MakeSlider(IDC_OPACITY_WIDE, kOpacityCaption, 100, 100, kWideStyle);
    m_opacityNarrow = MakeSlider(IDC_OPACITY_NARROW, kOpacityCaption, 100, 100, kNarrowStyle);
    // Both feather sliders span the feather's own range (percent of the selection's size).
    m_featherWide = MakeSlider(IDC_FEATHER_WIDE, kFeatherCaption, 100, 0, kWideStyle);
    m_featherNarrow = MakeSlider(IDC_FEATHER_NARROW, kFeatherCaption, 100, 0, kNarrowStyle);
    // MakeSlider starts each range at 0; opacity is raised here to a minimum of 1.
    m_opacityWide->SetRangeAndValue(1, 100, 100);
    m_opacityNarrow->SetRangeAndValue(1, 100, 100);
    m_expand = new QPushButton(Text(kExpandText), this);
    m_expand->setProperty("controlId", IDC_EXPAND);
    connect(m_expand, &QPushButton::clicked, this, [this] { ShowExtras(!m_extras); });
    m_selection = new QPushButton(QStringLiteral("\u25A3"), this);
    m_selection->setProperty("controlId", IDC_SELECTION_TOGGLE);
    m_selection->setCheckable(true);
    m_selection->setChecked(true);
    m_selection->setToolTip(Text(kSelectionTip));
    m_selection->setFixedSize(20, 20);
    connect(m_selection, &QPushButton::toggled, this, [this](bool on) {
        if (m_handlers.selectionEnabled)
            m_handlers.selectionEnabled(on);
    });
    ShowExtras(false);
    Layout();
}

// The controls are children of the row, and Qt deletes them with it.
CBlendRow::~CBlendRow() = default;

CFancySlider* CBlendRow::MakeSlider(int id, int caption, int maximum, int value, int style)
{
    auto* slider = new CFancySlider(this);
    const QSize ideal = CFancySlider::IdealSizeOfStyle(style);
    slider->Create(u"CFancySlider", RECT{0, 2, ideal.width(), 2 + ideal.height()}, this, id);
    slider->SetLabelAndRange(Text(caption).toStdU16String(), 0.0f, static_cast<float>(maximum),
                             static_cast<float>(value), 0);
    slider->ApplyStyle(style);
    slider->SetValue(value);
    return slider;
}

void CBlendRow::Reset()
{
    {
        // The handler is called directly below instead: the combo signals only a real change, so a
        // row already at mode 0 would report nothing.
        const QSignalBlocker block(m_combo);
        m_combo->setCurrentIndex(0);
    }
    if (m_handlers.blendMode)
        m_handlers.blendMode(0);
    // Feather, selection toggle and expanded state are left as they are.
    m_opacityWide->SetValue(100);
    m_opacityNarrow->SetValue(100);
    if (m_handlers.opacity)
        m_handlers.opacity(m_opacityWide->GetValue());
}

void CBlendRow::ShowExtras(bool show)
{
    m_extras = show;
    m_expand->setText(Text(show ? kCollapseText : kExpandText));
    // Only the toggle is handled here. Which feather slider appears also depends on the width, so
    // Layout decides that.
    m_selection->setVisible(show);
    Layout();
}

void CBlendRow::OnSliderChanged(CFancySlider* slider)
{
    if (slider == m_opacityWide || slider == m_opacityNarrow) {
        // Dragging the wide slider to 40 calls opacity(40) and sets the narrow one to 40, so a
        // later change of pair shows the same value. Feather follows the same path.
        const int value = slider->GetValue();
        if (m_handlers.opacity)
            m_handlers.opacity(value);
        (slider == m_opacityWide ? m_opacityNarrow : m_opacityWide)->SetValue(value);
    } else if (slider == m_featherWide || slider == m_featherNarrow) {
        const int value = slider->GetValue();
        if (m_handlers.feather)
            m_handlers.feather(value);
        (slider == m_featherWide ? m_featherNarrow : m_featherWide)->SetValue(value);
    }
}

LRESULT CBlendRow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kFancySliderChanged) {
        for (CFancySlider* slider : {m_opacityWide, m_opacityNarrow, m_featherWide, m_featherNarrow})
            if (reinterpret_cast<HWND>(wParam) == slider->GetSafeHwnd())
                OnSliderChanged(slider);
        // The message counts as handled even when no slider's handle matches.
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CBlendRow::Layout()
{
    const int w = width();
    const int labelWidth = m_label->sizeHint().width();
    // Takes the wider of the two captions, so the button keeps its width when its text changes.
    const int expandWidth = std::max(QFontMetrics(m_expand->font()).horizontalAdvance(Text(kExpandText)),
                                     QFontMetrics(m_expand->font()).horizontalAdvance(Text(kCollapseText))) +
                            16;
    // Gives the width left over with one pair of sliders. Feather and toggle are counted even
    // while hidden, so expanding the row never switches between wide and narrow.
    auto flexible = [&](bool wide) {
        const int opacity = (wide ? m_opacityWide : m_opacityNarrow)->GetIdealSize().width();
        const int feather = (wide ? m_featherWide : m_featherNarrow)->GetIdealSize().width();
        return w - 9 * kGap - feather - labelWidth - kMargin - expandWidth - 20 - opacity - kMargin - 20 -
               kComboWidth;
    };
    // One spare pixel is enough: if the wide controls and gaps need 500 pixels, a row of 501 gets
    // them and a row of 500 gets the narrow pair.
    m_wide = flexible(true) >= 1;
    int f = flexible(m_wide);
    // When even the narrow pair is too wide, the controls run past the right edge rather than
    // overlap.
    f = std::max(0, f);
    CFancySlider* opacity = m_wide ? m_opacityWide : m_opacityNarrow;
    CFancySlider* feather = m_wide ? m_featherWide : m_featherNarrow;
    m_opacityWide->setVisible(m_wide);
    m_opacityNarrow->setVisible(!m_wide);
    m_featherWide->setVisible(m_extras && m_wide);
    m_featherNarrow->setVisible(m_extras && !m_wide);
    m_label->setGeometry(2, 2, labelWidth, 24);
    int x = kMargin + labelWidth + 2 * kGap;
    m_combo->move(x, 3);
    x += kComboWidth + kGap;
    opacity->resize(opacity->GetIdealSize());
    opacity->move(x, 2);
    // All spare width goes between the opacity slider and the expand button, which moves the later
    // controls to the right; the toggle then ends 27 pixels before the row's edge.
    x += f + 2 * kGap + opacity->GetIdealSize().width();
    m_expand->setGeometry(x, 4, expandWidth, 20);
    x += expandWidth + kGap;
    feather->resize(feather->GetIdealSize());
    feather->move(x, 2);
    x += kGap + feather->GetIdealSize().width();
    m_selection->move(x, 4);
}

void CBlendRow::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    Layout();
}

void CBlendRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // The controls start at y 2 or lower, so none covers this line.
    painter.drawLine(0, 0, width(), 0);
}
