/*
 * Edits four tone curves on one shared curve control and applies them to the picture as lookup
 * tables. The control holds the nodes of a single channel at a time, so the page keeps nodes and
 * tables per channel and loads a channel into the control whenever it must be shown or sampled. An
 * edit comes back as CCN_CHANGED, is read into the current channel and refreshes the preview; a
 * render passes the four tables to the filter. Nodes are control pixels, so saved texts carry the
 * control size and loaded nodes are rescaled before sampling.
 */
#include "edit/pages/CurvesPage.h"

#include "ui/sliders/CGradientWindow.h"
#include "edit/pages/PageSupport.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/filters/adjust/CCurves.h"
#include "imaging/params/ToneParams.h"
#include "ui/sliders/CurveControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

using orquil::pages::PageString;

constexpr int kCurvesTitleId = 26638;
constexpr int kCurvesMasterTextId = 29460;
constexpr int kCurvesPresetNameId = 29461;
constexpr int kCurvesHistogramTextId = 29462;
constexpr int kCurvesCaptionId = 29463;
constexpr int kCurvesResetTextId = 28904;
constexpr int kCurvesWarningTextId = 28905;
// Combo entries in order: master, red, green, blue.
constexpr int kCurvesItemTextIds[] = {kCurvesMasterTextId, 26697, 26698, 26699};
// Combo entry to channel code. The two orders differ for green and blue: entry 3 (blue) is channel
// 1, entry 2 (green) is channel 2.
constexpr int kCurvesChannelOfItem[] = {3, 0, 2, 1};
// The inverse of kCurvesChannelOfItem; change both together. Channel 1 (blue) gives entry 3, and
// entry 3 gives channel 1 again.
constexpr int kCurvesItemOfChannel[] = {1, 3, 2, 0};
// Tables are allocated at this length once and never resized, so a change between 256 and 65536
// entries keeps the pointers from GetTable valid. Only the first m_tableSize entries carry the
// current curve.
constexpr int kCurvesTableCapacity = 65536;

// Writing order of the channels' nodes and counts: blue, red, green, master.
struct CurveChannelIds {
    int channel;
    const char16_t* count;
    const char16_t* prefix;
};
constexpr CurveChannelIds kCurveChannelIds[] = {{1, u"NumBlueNodes", u"BlueNodes"},
                                      {0, u"NumRedNodes", u"RedNodes"},
                                      {2, u"NumGreenNodes", u"GreenNodes"},
                                      {3, u"NumRGBNodes", u"RGBNodes"}};

// Builds a node's name in the text from prefix, axis letter and decimal index: u"RedNodes", u'X'
// and 12 give RedNodesX12. Reader and writer both use it, so the names match.
std::u16string CurveNodeId(const char16_t* prefix, char16_t axis, int index)
{
    std::u16string id(prefix);
    id.push_back(axis);
    for (char c : std::to_string(index))
        id.push_back(static_cast<char16_t>(c));
    return id;
}

std::int32_t ScaledNode(std::int32_t value, double factor)
{
    // Rounds to nearest with halves going up: 15 at factor 0.5 is 7.5 and becomes 8, while -15
    // becomes -7.
    const double v = std::floor(value * factor + 0.5);
    // The clamp must come before the cast, because converting a double outside the integer's range
    // is undefined. A text can hold huge coordinates or a tiny stored size.
    return static_cast<std::int32_t>(std::clamp(v, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

} // namespace

CCurvesDlg::CCurvesDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    for (Curve& curve : m_curves)
        curve.table.assign(kCurvesTableCapacity, 0);
    // The curve control exists without the page's window: a replayed or preset text is sampled
    // through it all the same. The page's surface takes it over when the window is built.
    RegisterCurveControlClass(nullptr);
    m_curve = new CurveControl(this);
    m_curve->Create(u"CurveControl", RECT{0, 0, kCurveWidth, kCurveHeight}, this, kCurveId);
    m_curve->hide();
    m_gradientH = new CGradientWindow(this);
    m_gradientV = new CGradientWindow(this);
    m_gradientH->hide();
    m_gradientV->hide();
    m_gradientH->SetHorizontal();
    m_gradientV->SetVertical();
    // The control was created at this size, so RescaleNodes has nothing to do until a text brings
    // another one.
    m_storedWidth = kCurveWidth;
    m_storedHeight = kCurveHeight;
    // Every channel starts as the control's straight line.
    for (int channel : {Red, Green, Blue, Master}) {
        // Nothing has been edited yet, so the same untouched control serves all four channels and
        // no nodes need loading first.
        SampleChannel(channel, m_tableSize);
        ReadNodes(channel);
    }
    // The control receives the address of the page's own histogram, so later updates only need a
    // repaint. The destructor has to withdraw the address.
    SendCurve(CCM_SETHISTOGRAM, 0, reinterpret_cast<LPARAM>(&m_histogram));
    SendCurve(CCM_SETHISTOGRAMCHANNEL, 0, m_channel);
    SendCurve(CCM_SHOWHISTOGRAM, 0, m_showHistogram);
}

CCurvesDlg::~CCurvesDlg()
{
    // Members are destroyed before the QWidget base deletes its children, so a control that
    // outlives m_histogram must no longer point at it. The QPointer is null if the control went
    // first.
    if (m_curve)
        m_curve->WindowProc(CCM_SETHISTOGRAM, 0, 0);
}

LRESULT CCurvesDlg::SendCurve(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Once the control is gone, messages do nothing and return 0; ReadNodes then stores a count of
    // zero.
    return m_curve ? m_curve->WindowProc(message, wParam, lParam) : 0;
}

CCurvesDlg::Curve& CCurvesDlg::CurveOf(int channel)
{
    // Codes outside 0 to 3 are pulled to the nearest channel: -1 gives red, 7 gives master.
    return m_curves[static_cast<std::size_t>(std::clamp(channel, 0, 3))];
}

const CCurvesDlg::Curve& CCurvesDlg::CurveOf(int channel) const
{
    return m_curves[static_cast<std::size_t>(std::clamp(channel, 0, 3))];
}

int CCurvesDlg::TableSizeFor(const CDIBPtr& image)
{
    return image.IsValid() ? CurveTableLength(*image.Get()) : 256;
}

BOOL CCurvesDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    AttachPage(info, host, 0x00020047, 0x1145);
    if (host) {
        CDIBPtr image;
        host->GetDisplayImage(&image, 0);
        // The constructor already sampled 256 entries, so only a picture that needs another table
        // length costs a new sampling.
        if (image.IsValid() && TableSizeFor(image) != m_tableSize)
            ResampleAll(TableSizeFor(image));
    }
    return TRUE;
}

std::u16string CCurvesDlg::GetPageTitle() const
{
    return PageString(kCurvesTitleId);
}

int CCurvesDlg::BuildControls(QWidget* surface)
{
    m_combo = new QComboBox(surface);
    m_combo->setProperty("controlId", kChannelComboId);
    for (int id : kCurvesItemTextIds)
        m_combo->addItem(QString::fromStdU16String(PageString(id)));
    m_combo->setCurrentIndex(std::clamp(m_selection, 0, 3));
    m_combo->setGeometry(40, 4, 120, 24);
    // QComboBox emits activated for a user's choice only, so the setCurrentIndex call in
    // SelectChannelItem does not lead back here.
    QObject::connect(m_combo, &QComboBox::activated, this, [this](int item) { SelectChannelItem(item); });

    auto* check = new QCheckBox(QString::fromStdU16String(PageString(kCurvesHistogramTextId)), surface);
    check->setProperty("controlId", kShowHistogramId);
    check->setChecked(m_showHistogram != 0);
    check->setGeometry(168, 4, 100, 24);
    m_histogramCheck = check;

    constexpr int top = 34;
    auto* caption = new CAxisCaption(surface, QString::fromStdU16String(PageString(kCurvesCaptionId)),
                                     CAxisCaption::Reading::Upwards, [this] {
                                         const COLORREF color = GetTextColor();
                                         return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
                                     });
    caption->setGeometry(4, top, 18, kCurveHeight);
    m_gradientV->setParent(surface);
    m_gradientV->setGeometry(24, top, 12, kCurveHeight);
    m_gradientV->show();
    // QWidget::setParent hides a widget, hence the show() after each move. The control keeps its
    // 200 by 200 size here, so the nodes stored so far still fit.
    m_curve->setParent(surface);
    m_curve->setGeometry(40, top, kCurveWidth, kCurveHeight);
    m_curve->show();
    m_gradientH->setParent(surface);
    m_gradientH->setGeometry(40, top + kCurveHeight + 4, kCurveWidth, 12);
    m_gradientH->show();
    FollowChannel();

    const int y = top + kCurveHeight + 24;
    m_reset = MakePageButton(surface, kResetId, PageString(kCurvesResetTextId), 40, y, false);
    m_warning = MakePageButton(surface, kWarningId, PageString(kCurvesWarningTextId), 130, y, true);
    const bool extended = GetExtendedControls() != 0;
    m_reset->setVisible(extended);
    m_warning->setVisible(extended);
    // The result is where the content ends: 34 + 200 + 24 = 258, or 290 when the row with the two
    // buttons is visible.
    return extended ? y + 32 : y;
}

void CCurvesDlg::FollowChannel()
{
    if (m_gradientH)
        m_gradientH->SetChannel(m_channel);
    if (m_gradientV)
        m_gradientV->SetChannel(m_channel);
}

// Samples whatever the control holds at this moment, not the nodes stored for the channel. Unless
// the control already shows that channel, the caller must first send its nodes with CCM_SETPOINTS.
void CCurvesDlg::SampleChannel(int channel, int size)
{
    Curve& curve = CurveOf(channel);
    SendCurve(CCM_SAMPLE, static_cast<WPARAM>(std::clamp(size, 1, kCurvesTableCapacity)),
              reinterpret_cast<LPARAM>(curve.table.data()));
}

void CCurvesDlg::ReadNodes(int channel)
{
    Curve& curve = CurveOf(channel);
    std::int32_t count = 0;
    // The nodes come in two steps: the first message fills in the count through wParam, the second
    // fills the x,y pairs through lParam.
    SendCurve(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), 0);
    // The control never holds more than the page can store; the check keeps it so.
    if (count < 0 || count > kMaxNodes)
        count = std::clamp<std::int32_t>(count, 0, kMaxNodes);
    std::array<std::int32_t, 2 * kMaxNodes + 2> pairs{};
    SendCurve(CCM_GETPOINTS, 0, reinterpret_cast<LPARAM>(pairs.data()));
    curve.count = count;
    // Only the first 2 * count slots are replaced. Later slots keep old values, so readers must
    // stop at the count.
    std::copy_n(pairs.begin(), 2 * count, curve.nodes.begin());
}

// Relies on the control showing m_channel. Whoever loads another channel into it must put this one
// back before the next edit arrives.
void CCurvesDlg::TakeCurrentChannel()
{
    SampleChannel(m_channel, m_tableSize);
    ReadNodes(m_channel);
}

void CCurvesDlg::ResampleAll(int size)
{
    // The length is stored together with a fresh sampling of all four tables, since
    // RenderFilteredImage passes this one number as the length of each.
    m_tableSize = size;
    for (int channel : {Blue, Red, Green, Master}) {
        Curve& curve = CurveOf(channel);
        SendCurve(CCM_SETPOINTS, static_cast<WPARAM>(curve.count), reinterpret_cast<LPARAM>(curve.nodes.data()));
        SampleChannel(channel, size);
    }
    // The loop leaves the master curve in the control. Without this reload the page would show the
    // wrong curve, and the next edit would be stored under m_channel with another channel's nodes.
    const Curve& shown = CurveOf(m_channel);
    SendCurve(CCM_SETPOINTS, static_cast<WPARAM>(shown.count), reinterpret_cast<LPARAM>(shown.nodes.data()));
    SendCurve(CCM_SETHISTOGRAMCHANNEL, 0, m_channel);
    SendCurve(CCM_SHOWHISTOGRAM, 0, m_showHistogram);
}

// Converts all channels' nodes from the size they were stored for to the control's present size, x
// and y separately. With a stored width of 400 and a control 200 wide the factor is 0.5, so x = 60
// becomes 30.
void CCurvesDlg::RescaleNodes()
{
    if (!m_curve)
        return;
    const RECT client = m_curve->GetClientRect();
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width != m_storedWidth) {
        // A zero size gives no usable factor, so the nodes stay as they were read. A text without
        // CurveControlWidth ends up here.
        if (m_storedWidth == 0 || width == 0)
            return;
        const double factor = static_cast<double>(width) / m_storedWidth;
        for (Curve& curve : m_curves)
            for (int i = 0; i < curve.count; ++i)
                curve.nodes[static_cast<std::size_t>(2 * i)] = ScaledNode(curve.nodes[static_cast<std::size_t>(2 * i)], factor);
        // Recording the new size makes a second call a no-op; otherwise the scaling would be
        // applied again.
        m_storedWidth = width;
    }
    if (height != m_storedHeight) {
        if (m_storedHeight == 0 || height == 0)
            return;
        const double factor = static_cast<double>(height) / m_storedHeight;
        for (Curve& curve : m_curves)
            for (int i = 0; i < curve.count; ++i)
                curve.nodes[static_cast<std::size_t>(2 * i + 1)] =
                    ScaledNode(curve.nodes[static_cast<std::size_t>(2 * i + 1)], factor);
        m_storedHeight = height;
    }
}

void CCurvesDlg::SelectChannelItem(int item)
{
    // The channel being left needs no saving, because each CCN_CHANGED has already copied its
    // nodes and table into m_curves.
    m_selection = std::clamp(item, 0, 3);
    m_channel = kCurvesChannelOfItem[m_selection];
    if (m_combo && m_combo->currentIndex() != m_selection)
        m_combo->setCurrentIndex(m_selection);
    FollowChannel();
    const Curve& curve = CurveOf(m_channel);
    SendCurve(CCM_SETPOINTS, static_cast<WPARAM>(curve.count), reinterpret_cast<LPARAM>(curve.nodes.data()));
    SendCurve(CCM_SETHISTOGRAMCHANNEL, 0, m_channel);
    RefreshPreview();
}

std::vector<POINT> CCurvesDlg::GetNodes(int channel) const
{
    const Curve& curve = CurveOf(channel);
    std::vector<POINT> nodes;
    for (int i = 0; i < curve.count; ++i)
        nodes.push_back(POINT{curve.nodes[static_cast<std::size_t>(2 * i)], curve.nodes[static_cast<std::size_t>(2 * i + 1)]});
    return nodes;
}

void CCurvesDlg::SetNodes(int channel, const std::vector<POINT>& nodes)
{
    // The control must show the target channel first, since the handler called at the end stores
    // the result under m_channel.
    if (channel != m_channel) {
        const int item = kCurvesItemOfChannel[std::clamp(channel, 0, 3)];
        SelectChannelItem(item);
    }
    std::vector<std::int32_t> pairs;
    for (const POINT& p : nodes) {
        pairs.push_back(p.x);
        pairs.push_back(p.y);
    }
    SendCurve(CCM_SETPOINTS, static_cast<WPARAM>(nodes.size()), reinterpret_cast<LPARAM>(pairs.data()));
    // Runs the same path as a user's edit, so the page stores the nodes as the control reports
    // them back, not the list passed in.
    OnPageMessage(CCN_CHANGED, 0, 0);
}

const std::int32_t* CCurvesDlg::GetTable(int channel) const
{
    return CurveOf(channel).table.data();
}

bool CCurvesDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CCN_CHANGED) {
        TakeCurrentChannel();
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

bool CCurvesDlg::OnCommand(int id, int code)
{
    if (id == kShowHistogramId) {
        m_showHistogram = m_histogramCheck && m_histogramCheck->isChecked() ? 1 : 0;
        // The histogram is only a backdrop of the control, so a repaint is enough and the picture
        // needs no new preview.
        SendCurve(CCM_SHOWHISTOGRAM, 0, m_showHistogram);
        if (m_curve)
            m_curve->update();
        return true;
    }
    if (id == kResetId) {
        ResetToDefaults();
        return true;
    }
    if (id == kWarningId) {
        // The button keeps its own checked state, which ClippingSwitch reads during the render
        // that this refresh asks for.
        RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

int CCurvesDlg::ClippingSwitch() const
{
    // With the extended controls the page's own button decides; without them that button is hidden
    // and the view option takes its place.
    if (GetExtendedControls() != 0)
        return m_warning && m_warning->isChecked() ? 1 : 0;
    return GetViewOption();
}

BOOL CCurvesDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                     ImagingProgress progress, void* context, RenderRequest& request)
{
    if (!source.IsValid())
        return FALSE;
    // A picture of another depth than the tables were made for (a replay, a changed picture)
    // gets tables of its own size rather than a filter that refuses them.
    if (TableSizeFor(source) != m_tableSize)
        ResampleAll(TableSizeFor(source));
    // In a preview the page's switch and the request's flag cancel each other: one of them on
    // gives 1, both on or both off give 0. A final render never marks clipping.
    const int clipping = request.preview ? ((ClippingSwitch() != 0) != (request.clippingWarning != 0)) : 0;
    CCurvesParams params;
    // The filter gets pointers into m_curves, not copies, so the tables must not be resampled
    // until ApplyFilter returns.
    params.Master = CurveOf(Master).table.data();
    params.Red = CurveOf(Red).table.data();
    params.Green = CurveOf(Green).table.data();
    params.Blue = CurveOf(Blue).table.data();
    params.MasterLength = params.RedLength = params.GreenLength = params.BlueLength = m_tableSize;
    params.ClippingWarning = clipping;
    CCurves engine;
    return orquil::pages::ApplyFilter(engine, params, source, output, progress, context);
}

void CCurvesDlg::UpdateHistogram(const CDIBPtr& image)
{
    // An invalid image leaves the last histogram on display.
    if (!image.IsValid())
        return;
    m_histogram.ComputeFromDIB(image);
    if (m_curve)
        m_curve->update();
}

void CCurvesDlg::OnImageChanged()
{
    if (!GetHost())
        return;
    CDIBPtr image;
    GetHost()->GetDisplayImage(&image, 0);
    UpdateHistogram(image);
}

BOOL CCurvesDlg::CanApply()
{
    if (!m_curve)
        return FALSE;
    const RECT client = m_curve->GetClientRect();
    const int w = client.right - client.left, h = client.bottom - client.top;
    for (const Curve& curve : m_curves) {
        // Pixel y grows downwards, so the neutral line runs from (0, h) to (w, 0): 0, 200, 200, 0
        // on a 200 by 200 control. The count is tested first because slots beyond it may be stale.
        // A third node counts as a change even if it lies on the line.
        if (curve.count != 2 || curve.nodes[0] != 0 || curve.nodes[1] != h || curve.nodes[2] != w ||
            curve.nodes[3] != 0)
            return TRUE;
    }
    return FALSE;
}

void CCurvesDlg::ResetToDefaults()
{
    for (int channel : {Red, Green, Blue, Master}) {
        // After the reset the control holds the same line for each channel, so the shown one needs
        // no reloading afterwards.
        SendCurve(CCM_RESET, 0, 0);
        SampleChannel(channel, m_tableSize);
        ReadNodes(channel);
    }
    RefreshPreview();
}

void CCurvesDlg::ResetAfterApply()
{
    ResetToDefaults();
    RefreshPreview();
}

void CCurvesDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Curves");
    for (const CurveChannelIds& ids : kCurveChannelIds)
        parser.WriteInt(ids.count, CurveOf(ids.channel).count);
    parser.WriteInt(u"CurrentChannel", m_channel);
    parser.WriteInt(u"CurrentSelection", m_selection);
    parser.WriteInt(u"ShowHistogram", m_showHistogram);
    // The size goes out with the nodes, because their pixel values mean nothing without it;
    // SetXMLParameterString scales by it.
    const RECT client = m_curve ? m_curve->GetClientRect() : RECT{0, 0, 0, 0};
    parser.WriteInt(u"CurveControlWidth", client.right - client.left);
    parser.WriteInt(u"CurveControlHeight", client.bottom - client.top);
    for (const CurveChannelIds& ids : kCurveChannelIds) {
        const Curve& curve = CurveOf(ids.channel);
        for (int i = 0; i < curve.count; ++i) {
            parser.WriteInt(CurveNodeId(ids.prefix, u'X', i), curve.nodes[static_cast<std::size_t>(2 * i)]);
            parser.WriteInt(CurveNodeId(ids.prefix, u'Y', i), curve.nodes[static_cast<std::size_t>(2 * i + 1)]);
        }
    }
    parser.WriteInt(u"Warning", GetViewOption());
    parser.Write(text);
}

void CCurvesDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    // A text that cannot be parsed leaves curves and settings as they are, though the preview is
    // still refreshed.
    if (!parser.Parse(entry.text)) {
        RefreshPreview();
        return;
    }
    for (const CurveChannelIds& ids : kCurveChannelIds) {
        // A text may announce any count; the lists hold 256 nodes, the first 256 are kept.
        CurveOf(ids.channel).count = std::clamp(orquil::pages::ReadIntOr(parser, ids.count, 0), 0, kMaxNodes);
    }
    m_showHistogram = orquil::pages::ReadIntOr(parser, u"ShowHistogram", 0) != 0 ? 1 : 0;
    if (m_histogramCheck)
        m_histogramCheck->setChecked(m_showHistogram != 0);
    m_channel = std::clamp(orquil::pages::ReadIntOr(parser, u"CurrentChannel", 0), 0, 3);
    m_selection = std::clamp(orquil::pages::ReadIntOr(parser, u"CurrentSelection", 0), 0, 3);
    if (m_combo) {
        const QSignalBlocker quiet(m_combo);
        m_combo->setCurrentIndex(m_selection);
    }
    FollowChannel();
    // The text's size replaces the page's own, so that RescaleNodes sees the difference to the
    // real control. A missing size reads as 0.
    m_storedWidth = orquil::pages::ReadIntOr(parser, u"CurveControlWidth", 0);
    m_storedHeight = orquil::pages::ReadIntOr(parser, u"CurveControlHeight", 0);
    for (const CurveChannelIds& ids : kCurveChannelIds) {
        Curve& curve = CurveOf(ids.channel);
        for (int i = 0; i < curve.count; ++i) {
            curve.nodes[static_cast<std::size_t>(2 * i)] = orquil::pages::ReadIntOr(parser, CurveNodeId(ids.prefix, u'X', i), 0);
            curve.nodes[static_cast<std::size_t>(2 * i + 1)] =
                orquil::pages::ReadIntOr(parser, CurveNodeId(ids.prefix, u'Y', i), 0);
        }
    }
    // Scaling has to come before sampling, since the control samples nodes in its own pixels.
    // ResampleAll then also leaves the current channel's curve in the control.
    RescaleNodes();
    ResampleAll(m_tableSize);
    RefreshPreview();
}

BOOL CCurvesDlg::StoreParameters(IDefaultConfigListSet& list)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"Curves");
    for (const CurveChannelIds& ids : kCurveChannelIds)
        parser.WriteInt(ids.count, 2);
    parser.WriteInt(u"CurrentChannel", 3);
    parser.WriteInt(u"CurrentSelection", 0);
    parser.WriteInt(u"ShowHistogram", 1);
    // Each channel gets the nodes (30, 10) and (60, 80). No control size is written, so loading
    // this text takes them as present pixels, unscaled.
    for (const CurveChannelIds& ids : kCurveChannelIds) {
        parser.WriteInt(CurveNodeId(ids.prefix, u'X', 0), 30);
        parser.WriteInt(CurveNodeId(ids.prefix, u'Y', 0), 10);
        parser.WriteInt(CurveNodeId(ids.prefix, u'X', 1), 60);
        parser.WriteInt(CurveNodeId(ids.prefix, u'Y', 1), 80);
    }
    parser.WriteInt(u"Warning", 0);
    orquil::pages::HandPreset(list, kCurvesPresetNameId, parser);
    return TRUE;
}
