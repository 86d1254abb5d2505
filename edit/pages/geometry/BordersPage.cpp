/*
 * Runs the settings page for image borders: margins, background, edge shape and either a drop
 * shadow or a bevel. Clicks, slider moves, picked colours and loaded presets change the page's
 * members; the widgets are then brought in line and a new preview is asked for. Rendering turns
 * the members into filter parameters through MakeParams, decodes the chosen files and runs the
 * filter. Textures and edges are held as indexes into sorted path lists, -1 for none. Activation
 * takes over the view's colour tool and hides view controls, and deactivation or destruction has
 * to give them back.
 */
#include "edit/pages/geometry/BordersPage.h"

#include "edit/CEditViewTool.h"
#include "edit/CViewTabManager.h"
#include "edit/IHostAppCB.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/geometry/BorderFiles.h"
#include "edit/pages/geometry/GeometryMath.h"
#include "edit/pages/geometry/GeometryPageSupport.h"
#include "edit/pages/geometry/ThumbnailPicker.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "ui/sliders/AngleControl.h"
#include "ui/sliders/CDlgPopupSliders.h"
#include "ui/sliders/ColorPicker.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QPixmap>
#include <QTimer>

#include <cmath>

namespace {

constexpr int kBordersTitleId = 28700;
constexpr int kBordersLabelIds[6] = {28701, 28702, 28703, 28704, 28705, 28706};
constexpr int kBordersTextIds[7] = {28707, 28708, 28709, 28710, 28711, 28712, 28713};
constexpr int kBordersSizePrefixId = 28714;
constexpr int kBordersPrevTextId = 28715;
constexpr int kBordersNextTextId = 28716;
constexpr int kBordersBrowseTextId = 28717;
constexpr int kBordersMarginsTextId = 28718;
constexpr int kBordersMarginsTipId = 28737;
constexpr int kBordersEdgeTipId = 28738;
constexpr int kBordersTextureTipId = 28739;
constexpr int kBordersMarginLabelIds[4] = {28719, 28734, 28735, 28736}; // top, bottom, right, left
constexpr int kBordersKeyEscape = 27;
constexpr int kBordersKeyEnter = 13;

// A file that does not load gives a null pixmap, which leaves the swatch blank. The size matches
// the 60 x 40 labels made in BuildControls.
QPixmap Swatch(const std::u16string& path)
{
    QPixmap pixmap(QString::fromStdU16String(path));
    return pixmap.isNull() ? QPixmap() : pixmap.scaled(60, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// Takes off half a turn and mirrors the rest, so that 0 to 900 gives 0 to 360. 270 becomes 90 and
// returns 270; 90 becomes -90, is lifted to 270 and returns 90; 600 passes the limit, becomes 60
// and returns 300.
int CBorderDlg::AngleFromControl(int a)
{
    int b = a - 180;
    if (b > 360)
        b = a - 540;
    return b >= 0 ? 360 - b : 360 - (b + 360);
}

CBorderDlg::CBorderDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    RegisterAngleControlClass(nullptr);
    RegisterColorPickerClasses(nullptr);
    m_edgeBlur.SetValue(0);
    m_marginSize.SetValue(15);
    m_opacity.SetValue(75);
    m_shadowBlur.SetValue(45);
    m_bevelSize.SetValue(25);
    m_bevelStrength.SetValue(50);
    // The folders are read once here, and the texture and edge numbers in presets are positions in
    // these lists. An empty or missing folder leaves the index at -1, which the rest of the page
    // takes as no choice.
    const std::u16string folder = orquil::geometry::GetBordersFolder();
    m_textures = orquil::geometry::ListBorderFiles(folder + u"/textures");
    m_edges = orquil::geometry::ListBorderFiles(folder + u"/edges");
    m_texture = m_textures.empty() ? -1 : 0;
    m_edge = m_edges.empty() ? -1 : 0;
}

// PrepareView(false) does nothing if the page was already deactivated. Attach handed the view tool
// a pointer to this page, so the tool is detached before the page goes.
CBorderDlg::~CBorderDlg()
{
    PrepareView(false);
    m_marginsPopup.reset();
    if (m_picker)
        m_picker->Accept();
    if (GetHost())
        if (CEditViewTool* tool = GetHost()->GetViewTool())
            tool->Detach(this);
}

BOOL CBorderDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x2106, 7);
}

std::u16string CBorderDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kBordersTitleId);
}

// Lays the controls out from top to bottom with y as the running position, which is returned at
// the end. Buttons are kept by slot, and other methods address them by number: 0 and 1 background,
// 2 to 4 texture file, 5 and 6 edge type, 7 to 9 edge file, 10 shadow, 11 bevel, 12 coloured
// bevel. A slot that moves here has to move in all those methods too.
int CBorderDlg::BuildControls(QWidget* surface)
{
    using orquil::pages::PageString;
    int y = 4;
    auto slider = [&](CSafeFancySlider& s, int id, int label, int lo, int hi, int style) {
        CFancySlider* made = s.Create(surface, id, 7, y, PageString(label), lo, hi, style);
        FitSlider(made);
        y = made->geometry().bottom() + 4;
    };
    // Null when the surface is not a CWnd; then no colour picker or angle control is made, and
    // OpenMargins opens nothing.
    m_controls = dynamic_cast<CWnd*>(surface);
    slider(m_marginSize, kMarginSizeId, kBordersLabelIds[0], 0, 100, 35);
    MakePageButton(surface, kMarginsButtonId, PageString(kBordersMarginsTextId), 12, y, false)
        ->setToolTip(QString::fromStdU16String(PageString(kBordersMarginsTipId)));
    y += 30;
    slider(m_edgeBlur, kEdgeBlurId, kBordersLabelIds[1], 0, 50, 37);
    auto radio = [&](int slot, int id, int text, int x) {
        m_buttons[slot] = MakePageRadio(surface, id, PageString(text), x, y);
    };
    radio(0, kColorRadioId, kBordersTextIds[0], 12);
    radio(1, kTextureRadioId, kBordersTextIds[1], 130);
    y += 24;
    auto button = [&](int slot, int id, int text, int x) {
        m_buttons[slot] = MakePageButton(surface, id, PageString(text), x, y, false);
        if (slot == 2 || slot == 3 || slot == 7 || slot == 8)
            m_buttons[slot]->setFixedWidth(32);
    };
    if (m_controls) {
        m_colorPicker = new ColorPicker(surface);
        m_colorPicker->Create(u"ColorPicker", RECT{12, y, 92, y + 20}, m_controls, 26906);
        SendMessageW(m_colorPicker->GetSafeHwnd(), CPM_SETCOLOR, 0, static_cast<LPARAM>(m_color));
    }
    button(2, kTexturePrevId, kBordersPrevTextId, 12);
    button(3, kTextureNextId, kBordersNextTextId, 48);
    button(4, kTextureBrowseId, kBordersBrowseTextId, 86);
    m_textureSwatch = new QLabel(surface);
    m_textureSwatch->setGeometry(190, y - 6, 60, 40);
    y += 40;
    radio(5, kStraightRadioId, kBordersTextIds[2], 12);
    radio(6, kEdgeRadioId, kBordersTextIds[3], 130);
    y += 24;
    button(7, kEdgePrevId, kBordersPrevTextId, 12);
    button(8, kEdgeNextId, kBordersNextTextId, 48);
    button(9, kEdgeBrowseId, kBordersBrowseTextId, 86);
    m_buttons[4]->setToolTip(QString::fromStdU16String(PageString(kBordersTextureTipId)));
    m_buttons[9]->setToolTip(QString::fromStdU16String(PageString(kBordersEdgeTipId)));
    m_edgeSwatch = new QLabel(surface);
    m_edgeSwatch->setGeometry(190, y - 6, 60, 40);
    y += 40;
    auto check = [&](int slot, int id, int text, int x) {
        auto* box = new QCheckBox(QString::fromStdU16String(PageString(text)), surface);
        box->setProperty("controlId", id);
        box->move(x, y);
        box->adjustSize();
        m_buttons[slot] = box;
    };
    check(10, kShadowCheckId, kBordersTextIds[4], 12);
    check(11, kBevelCheckId, kBordersTextIds[5], 130);
    y += 26;
    slider(m_opacity, kOpacityId, kBordersLabelIds[2], 1, 255, 37);
    slider(m_shadowBlur, kShadowBlurId, kBordersLabelIds[3], 1, 100, 37);
    slider(m_bevelSize, kBevelSizeId, kBordersLabelIds[4], 1, 100, 37);
    slider(m_bevelStrength, kBevelStrengthId, kBordersLabelIds[5], 1, 100, 37);
    check(12, kColoredBevelId, kBordersTextIds[6], 12);
    if (auto* owner = dynamic_cast<CWnd*>(surface)) {
        m_angleControl = new AngleControl(surface);
        m_angleControl->Create(u"AngleControl", RECT{200, y - 60, 250, y - 10}, owner, kAngleControlId);
        SendMessageW(m_angleControl->GetSafeHwnd(), ACM_SETSTYLE, 0, 1);
    }
    y += 26;
    m_sizeLabel = new QLabel(surface);
    m_sizeLabel->setGeometry(12, y, 240, 20);
    y += 24;
    // These calls come last because they test a single slot for null and then use the others, and
    // the swatches, without a check.
    UpdateTypeControls();
    UpdateModeControls();
    ListChanged();
    return y;
}

SIZE CBorderDlg::WorkingSize() const
{
    if (!GetHost())
        return SIZE{0, 0};
    CDIBPtr image;
    GetHost()->GetWorkingImage(&image);
    return image.IsValid() ? SIZE{image->GetWidth(), image->GetHeight()} : SIZE{0, 0};
}

// Does nothing before BuildControls has run, so defaults and presets can be set on a page that has
// no widgets yet.
void CBorderDlg::UpdateTypeControls()
{
    if (!m_buttons[0])
        return;
    m_buttons[0]->setChecked(m_backgroundType == 0);
    m_buttons[1]->setChecked(m_backgroundType == 1);
    for (int i : {2, 3, 4})
        m_buttons[i]->setVisible(m_backgroundType == 1);
    m_textureSwatch->setVisible(m_backgroundType == 1);
    if (m_colorPicker) {
        m_colorPicker->setVisible(m_backgroundType == 0);
        SendMessageW(m_colorPicker->GetSafeHwnd(), CPM_SETCOLOR, 0, static_cast<LPARAM>(m_color));
    }
    m_buttons[5]->setChecked(m_edgeType == 0);
    m_buttons[6]->setChecked(m_edgeType == 1);
    for (int i : {7, 8, 9})
        m_buttons[i]->setVisible(m_edgeType == 1);
    m_edgeSwatch->setVisible(m_edgeType == 1);
}

// Shows only the sliders that belong to the mode. Hidden sliders keep their values, and MakeParams
// still reads them.
void CBorderDlg::UpdateModeControls()
{
    if (m_buttons[10]) {
        m_buttons[10]->setChecked(m_mode == 1);
        m_buttons[11]->setChecked(m_mode == 2);
        m_buttons[12]->setVisible(m_mode == 2);
        m_buttons[12]->setChecked(m_coloredBevel != 0);
    }
    auto show = [](CSafeFancySlider& s, bool on) {
        if (CFancySlider* slider = s.GetSlider())
            slider->setVisible(on);
    };
    show(m_opacity, m_mode == 1);
    show(m_shadowBlur, m_mode == 1);
    show(m_bevelSize, m_mode == 2);
    show(m_bevelStrength, m_mode == 2);
    show(m_edgeBlur, m_mode != 2);
    if (m_angleControl) {
        m_angleControl->setVisible(m_mode != 0);
        if (m_mode != 0) {
            // The message carries the address of this local. SendMessageW returns only after the
            // control has handled it, so the variable is still alive when it is read.
            float distance = static_cast<float>(m_mode == 2 ? m_bevelDistance : m_shadowDistance);
            SendMessageW(m_angleControl->GetSafeHwnd(), ACM_SETPOSITION,
                         static_cast<WPARAM>((m_mode == 2 ? m_bevelAngle : m_shadowAngle) + 180),
                         reinterpret_cast<LPARAM>(&distance));
        }
    }
}

// Brings arrows and swatches in line with the indexes and then refreshes the preview, so callers
// need no refresh of their own. With three textures and a texture background, index 0 enables only
// the next arrow, 1 both and 2 only the previous one; -1 disables both.
void CBorderDlg::ListChanged()
{
    if (m_buttons[2]) {
        const int textures = static_cast<int>(m_textures.size());
        const int edges = static_cast<int>(m_edges.size());
        m_buttons[2]->setEnabled(m_backgroundType == 1 && m_texture > 0);
        m_buttons[3]->setEnabled(m_backgroundType == 1 && m_texture >= 0 && m_texture < textures - 1);
        m_buttons[7]->setEnabled(m_edgeType == 1 && m_edge > 0);
        m_buttons[8]->setEnabled(m_edgeType == 1 && m_edge >= 0 && m_edge < edges - 1);
        m_textureSwatch->setPixmap(m_texture >= 0 ? Swatch(m_textures[static_cast<std::size_t>(m_texture)]) : QPixmap());
        m_edgeSwatch->setPixmap(m_edge >= 0 ? Swatch(m_edges[static_cast<std::size_t>(m_edge)]) : QPixmap());
    }
    RefreshPreview();
}

// The colour tool belongs in the view only while a plain colour is the background. Choosing a
// texture detaches this page from the current tool first and only then has the host change to tool
// -1.
void CBorderDlg::SetBackgroundType(int type)
{
    m_backgroundType = type ? 1 : 0;
    UpdateTypeControls();
    if (IFilterCB* host = GetHost()) {
        if (m_backgroundType == 0) {
            if (CEditViewTool* tool = host->SetViewTool(kColorPickTool)) {
                tool->Attach(this);
                tool->SetMode(3);
            }
        } else if (CEditViewTool* tool = host->GetViewTool()) {
            tool->Detach(this);
            host->SetViewTool(-1);
        }
    }
    ListChanged();
}

void CBorderDlg::SetEdgeType(int type)
{
    m_edgeType = type ? 1 : 0;
    UpdateTypeControls();
    ListChanged();
}

// Unticking clears the mode only when it is that check's own mode. In mode 2, unticking the shadow
// check keeps 2; ticking it gives 1, and UpdateModeControls then unticks the bevel check.
void CBorderDlg::ClickModeCheck(int which, bool on)
{
    // The two checks may both be off but never both on.
    if (which == 1)
        m_mode = on ? 1 : (m_mode == 1 ? 0 : m_mode);
    else
        m_mode = on ? 2 : (m_mode == 2 ? 0 : m_mode);
    UpdateModeControls();
    RefreshPreview();
}

// Shifts the four margins by the slider's change instead of setting them, so differences between
// the sides survive until one reaches a limit. From 15 to 40 the change is 25, and margins 15, 15,
// 90, 15 become 40, 40, 100, 40. Moving back to 15 gives 15, 15, 75, 15.
void CBorderDlg::MoveMarginSlider(int value)
{
    value = std::clamp(value, 0, 100);
    m_marginSize.SetValue(value);
    const int change = value - m_lastMarginSlider;
    for (int& margin : m_margins)
        margin = std::clamp(margin + change, 0, 100);
    m_lastMarginSlider = value;
    RefreshPreview();
}

// Sides count from 1: top, bottom, left, right; another number changes no margin. The common
// slider and its last position stay as they are, so its next move shifts the new value along with
// the others.
void CBorderDlg::SetMargin(int side, int value)
{
    if (side >= 1 && side <= 4)
        m_margins[side - 1] = std::clamp(value, 0, 100);
    RefreshPreview();
}

int CBorderDlg::GetMargin(int side) const
{
    return side >= 1 && side <= 4 ? m_margins[side - 1] : 0;
}

// A step past either end leaves the index where it is, without wrapping round. From -1 a step of 1
// selects the first file, if there is one.
void CBorderDlg::StepTexture(int step)
{
    const int next = m_texture + step;
    if (next >= 0 && next < static_cast<int>(m_textures.size()))
        m_texture = next;
    ListChanged();
}

void CBorderDlg::StepEdge(int step)
{
    const int next = m_edge + step;
    if (next >= 0 && next < static_cast<int>(m_edges.size()))
        m_edge = next;
    ListChanged();
}

void CBorderDlg::SetBevel(int angle, double distance)
{
    m_bevelAngle = angle;
    m_bevelDistance = std::clamp(distance, 0.0, 1.0);
    RefreshPreview();
}

void CBorderDlg::SetDropShadow(int angle, double distance)
{
    m_shadowAngle = angle;
    m_shadowDistance = std::clamp(distance, 0.0, 1.0);
    RefreshPreview();
}

// Only one picker is open at a time: an earlier one is accepted, not cancelled, before the next is
// made. A picker is deleted when it closes, so m_picker has to be tested before each use.
CThumbnailPopupWnd* CBorderDlg::OpenPicker(int kind)
{
    if (m_picker)
        m_picker->Accept();
    QWidget* over = PickerHost();
    auto* picker = new CThumbnailPopupWnd(this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    if (over)
        picker->setGeometry(QRect(over->mapToGlobal(QPoint(0, 0)), over->size()));
    else
        picker->resize(320, 400);
    const std::vector<std::u16string>& list = kind == CThumbnailPopupWnd::Edges ? m_edges : m_textures;
    const int current = kind == CThumbnailPopupWnd::Edges ? m_edge : m_texture;
    picker->SetStartingPath(current >= 0 ? list[static_cast<std::size_t>(current)] : std::u16string());
    const std::u16string folder = orquil::geometry::GetBordersFolder() +
                                  (kind == CThumbnailPopupWnd::Edges ? u"/edges" : u"/textures");
    picker->Show(kind, folder);
    picker->SetOwner([this](int k, const std::u16string& path) { TakePickedPath(k, path); });
    picker->show();
    m_picker = picker;
    // One timer serves all pickers and is merely restarted with the interval for the kind. The
    // picker is placed in screen coordinates, so its position has to be brought up to date when
    // the window below it moves.
    if (!m_pickerTimer) {
        m_pickerTimer = new QTimer(this);
        QObject::connect(m_pickerTimer, &QTimer::timeout, this, [this] { FollowPickerHost(); });
    }
    m_pickerTimer->start(kind == CThumbnailPopupWnd::Edges ? 50 : 100);
    return picker;
}

// The area the picker covers is two levels up from the page. It is null when the page has fewer
// parents, and OpenPicker then falls back to a size of 320 x 400.
QWidget* CBorderDlg::PickerHost() const
{
    return parentWidget() ? parentWidget()->parentWidget() : nullptr;
}

// Called by the timer, which it stops once the picker is gone or closed. When the geometry already
// fits it returns early, so the picker is not shown and repainted on each tick.
void CBorderDlg::FollowPickerHost()
{
    QWidget* over = PickerHost();
    if (!m_picker || m_picker->IsClosed()) {
        m_pickerTimer->stop();
        return;
    }
    if (!over)
        return;
    const QRect wanted(over->mapToGlobal(QPoint(0, 0)), over->size());
    if (m_picker->geometry() == wanted)
        return;
    m_picker->setGeometry(wanted);
    m_picker->show();
    m_picker->update();
}

CDlgPopupSliders* CBorderDlg::OpenMargins()
{
    m_marginsPopup.reset();
    if (!m_controls)
        return nullptr;
    std::u16string labels[4];
    for (int i = 0; i < 4; ++i)
        labels[i] = orquil::pages::PageString(kBordersMarginLabelIds[i]);
    // The pop-up lists right before left, while m_margins holds left at index 2 and right at 3.
    // Ids and values are swapped to match: the third slider is labelled right, starts from
    // m_margins[3] and has id 4, which SetMargin stores at index 3 again.
    const int ids[4] = {1, 2, 4, 3};
    const int minimums[4] = {0, 0, 0, 0};
    const int maximums[4] = {100, 100, 100, 100};
    const int values[4] = {m_margins[0], m_margins[1], m_margins[3], m_margins[2]};
    m_marginsPopup = std::make_unique<CDlgPopupSliders>(m_controls, 0, 4, labels, ids, minimums, maximums, values,
                                                        nullptr);
    // At the pointer when it is over the page, else at the page's centre.
    QPoint at = QCursor::pos();
    if (!rect().contains(mapFromGlobal(at)))
        at = mapToGlobal(rect().center());
    m_marginsPopup->ShowAt(POINT{at.x(), at.y()});
    // Kept on the screens: a pop-up passing their right edge moves left by as much.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int excess = m_marginsPopup->geometry().right() - screen->virtualGeometry().right();
        if (excess > 0)
            m_marginsPopup->move(m_marginsPopup->x() - excess, m_marginsPopup->y());
    }
    return m_marginsPopup.get();
}

CThumbnailPopupWnd* CBorderDlg::GetPicker() const
{
    return m_picker.data();
}

// A path that is not in the list leaves the choice as it was.
void CBorderDlg::TakePickedPath(int kind, const std::u16string& path)
{
    // The whole path decides: "wood.png" beside "wood.jpg" selects itself.
    std::vector<std::u16string>& list = kind == CThumbnailPopupWnd::Edges ? m_edges : m_textures;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == path) {
            (kind == CThumbnailPopupWnd::Edges ? m_edge : m_texture) = static_cast<int>(i);
            break;
        }
    ListChanged();
}

// Returns true only for Escape and Enter while a picker is open. Another key moves the focus to
// the picker but is reported as not handled, so the caller can go on with it.
bool CBorderDlg::HandleKey(int virtualKey)
{
    if (!m_picker || m_picker->IsClosed())
        return false;
    if (virtualKey == kBordersKeyEscape) {
        m_picker->Cancel();
        return true;
    }
    if (virtualKey == kBordersKeyEnter) {
        m_picker->Accept();
        return true;
    }
    m_picker->setFocus();
    return false;
}

bool CBorderDlg::OnCommand(int id, int code)
{
    auto checked = [this](int slot) { return m_buttons[slot] && m_buttons[slot]->isChecked(); };
    switch (id) {
    case kMarginsButtonId: OpenMargins(); return true;
    case kColorRadioId: SetBackgroundType(0); return true;
    case kTextureRadioId: SetBackgroundType(1); return true;
    case kStraightRadioId: SetEdgeType(0); return true;
    case kEdgeRadioId: SetEdgeType(1); return true;
    case kTexturePrevId: StepTexture(-1); return true;
    case kTextureNextId: StepTexture(1); return true;
    case kEdgePrevId: StepEdge(-1); return true;
    case kEdgeNextId: StepEdge(1); return true;
    case kTextureBrowseId: OpenPicker(CThumbnailPopupWnd::Textures); return true;
    case kEdgeBrowseId: OpenPicker(CThumbnailPopupWnd::Edges); return true;
    case kShadowCheckId: ClickModeCheck(1, checked(10)); return true;
    case kBevelCheckId: ClickModeCheck(2, checked(11)); return true;
    case kColoredBevelId:
        m_coloredBevel = checked(12) ? 1 : 0;
        RefreshPreview();
        return true;
    default: return CTabFilterPage::OnCommand(id, code);
    }
}

bool CBorderDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 112 && m_colorPicker) {
        m_color = static_cast<COLORREF>(SendMessageW(m_colorPicker->GetSafeHwnd(), CPM_GETCOLOR, 0, 0)) & 0xFFFFFF;
        RefreshPreview();
        return true;
    }
    // The margin pop-up's slider id arrives in wParam and its value in lParam; OpenMargins chose
    // the ids to be SetMargin's side numbers.
    if (message == PSN_SLIDERCHANGED) {
        SetMargin(static_cast<int>(wParam), static_cast<int>(lParam));
        return true;
    }
    if (message == ACN_ANGLE && m_angleControl) {
        const int a = static_cast<int>(SendMessageW(m_angleControl->GetSafeHwnd(), ACM_GETANGLE, 0, 0));
        // One control serves both effects, so the mode decides which angle changes; in mode 0
        // neither does.
        if (m_mode == 1)
            m_shadowAngle = AngleFromControl(a);
        else if (m_mode == 2)
            m_bevelAngle = AngleFromControl(a);
        RefreshPreview();
        return true;
    }
    if (message == ACN_DISTANCE && lParam) {
        // Here lParam is the address of a float. Clamping would let a NaN through, so values that
        // are not finite are dropped first and the old distance stays.
        const float distance = *reinterpret_cast<const float*>(lParam);
        if (std::isfinite(distance)) {
            if (m_mode == 1)
                m_shadowDistance = std::clamp(static_cast<double>(distance), 0.0, 1.0);
            else if (m_mode == 2)
                m_bevelDistance = std::clamp(static_cast<double>(distance), 0.0, 1.0);
        }
        RefreshPreview();
        return true;
    }
    if (message == kPageSliderChanged) {
        // Only the margin slider changes other members. The rest are simply read from their
        // sliders when MakeParams runs.
        if (m_marginSize.IsSlider(reinterpret_cast<void*>(wParam)))
            MoveMarginSlider(m_marginSize.GetValue());
        else
            RefreshPreview();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

void CBorderDlg::OnPageActivate()
{
    if (m_backgroundType == 0 && GetHost())
        if (CEditViewTool* tool = GetHost()->SetViewTool(kColorPickTool)) {
            tool->Attach(this);
            tool->SetMode(3);
        }
    PrepareView(true);
}

// Switching on remembers the tabs, so that switching off acts on the same object even if the host
// has another one by then. Clearing the pointer makes a second switch-off do nothing, which
// matters because both OnPageDeactivate and the destructor ask for it.
void CBorderDlg::PrepareView(bool on)
{
    if (on) {
        IHostAppCB* frame = GetHost() ? GetHost()->GetHost() : nullptr;
        m_preparedTabs = frame ? frame->GetViewTabs() : nullptr;
    }
    CViewTabManager* tabs = m_preparedTabs.data();
    if (!tabs)
        return;
    tabs->ShowViewControls(!on);
    tabs->SetViewFlag(on);
    if (!on)
        m_preparedTabs = nullptr;
}

// Picks count only while a plain colour is the background. The pixel bytes come as blue, green,
// red and are turned round: 10, 20, 30 becomes RGB(30, 20, 10).
void CBorderDlg::OnToolNotify(int kind, void* data)
{
    if (kind != 1 || !data || m_backgroundType != 0)
        return;
    const auto* pixel = static_cast<const BYTE*>(data);
    m_color = RGB(pixel[2], pixel[1], pixel[0]);
    if (m_colorPicker)
        SendMessageW(m_colorPicker->GetSafeHwnd(), CPM_SETCOLOR, 0, static_cast<LPARAM>(m_color));
    RefreshPreview();
}

// An open picker is accepted rather than cancelled, and the view tool and view controls are given
// back before the base class does its own part.
void CBorderDlg::OnPageDeactivate()
{
    if (m_picker)
        m_picker->Accept();
    if (GetHost())
        if (CEditViewTool* tool = GetHost()->GetViewTool())
            tool->Detach(this);
    PrepareView(false);
    CTabFilterPage::OnPageDeactivate();
}

void CBorderDlg::ResetToDefaults()
{
    m_texture = m_textures.empty() ? -1 : 0;
    m_edge = m_edges.empty() ? -1 : 0;
    m_edgeBlur.SetValue(0);
    m_marginSize.SetValue(15);
    // Has to equal the slider value just set, because MoveMarginSlider works from the difference.
    // If it stayed at 40, a later move to 20 would count as -20 and push the margins from 15 down
    // to 0 instead of up to 20.
    m_lastMarginSlider = 15;
    for (int& margin : m_margins)
        margin = 15;
    m_opacity.SetValue(75);
    m_shadowBlur.SetValue(45);
    m_bevelSize.SetValue(25);
    m_bevelStrength.SetValue(50);
    m_backgroundType = 0;
    m_edgeType = 0;
    m_shadowAngle = 405;
    m_shadowDistance = 0.3;
    m_bevelAngle = 225;
    m_bevelDistance = 0.0;
    m_mode = 0;
    m_coloredBevel = 1;
    m_color = 0xFFFFFF;
    UpdateTypeControls();
    UpdateModeControls();
    ListChanged();
}

CBorderParams CBorderDlg::MakeParams(int numerator, int denominator) const
{
    CBorderParams params;
    params.BackgroundType = m_backgroundType;
    params.BackgroundColor = static_cast<int>(m_color);
    params.EdgeType = m_edgeType;
    // The filter gets ten times the page's value: 15 on the page becomes 150.
    params.MarginSizeTop = m_margins[0] * 10;
    params.MarginSizeBottom = m_margins[1] * 10;
    params.MarginSizeLeft = m_margins[2] * 10;
    params.MarginSizeRight = m_margins[3] * 10;
    params.DropShadowBlur = m_shadowBlur.GetValue();
    params.DropShadowOpacity = m_opacity.GetValue();
    if (m_mode == 2) {
        // The filter has one angle and one distance for both effects. For the bevel the angle is
        // moved by half a turn and the distance inverted, so the defaults 225 and 0.0 become 405
        // and 1.0. Presets store the values as they are before this step.
        params.Angle = m_bevelAngle + 180;
        params.DropShadowDistance = 1.0 - m_bevelDistance;
    } else {
        params.Angle = m_shadowAngle;
        params.DropShadowDistance = m_shadowDistance;
    }
    params.EdgeBlur = m_edgeBlur.GetValue();
    params.BevelSize = m_bevelSize.GetValue();
    // The fraction is the render scale, and a zero denominator counts as full size. A strength of
    // 50 gives 125 at full size (125.5 cut off) and 63 at one half (62.5 + 0.5).
    const double scale = denominator != 0 ? static_cast<double>(numerator) / denominator : 1.0;
    params.BevelStrength = static_cast<int>(std::trunc(m_bevelStrength.GetValue() * 2.5 * scale + 0.5));
    params.BorderMode = m_mode;
    const SIZE working = WorkingSize();
    params.referenceWidth = working.cx;
    params.referenceHeight = working.cy;
    params.ColoredBevel = m_coloredBevel;
    if (m_texture >= 0)
        params.texturePath = m_textures[static_cast<std::size_t>(m_texture)];
    if (m_edge >= 0)
        params.edgePath = m_edges[static_cast<std::size_t>(m_edge)];
    return params;
}

BOOL CBorderDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int a, int b,
                                     ImagingProgress progress, void* context, RenderRequest&)
{
    output = CDIBPtr();
    if (!source.IsValid())
        return FALSE;
    const int format = source->GetPixelFormat();
    // Has to be asked before RememberRenderKey replaces the stored key at the end. That call is
    // reached only after a successful Apply, so a failed render is not remembered.
    m_filter.SetKeepCache(IsSameRenderKey(a, b, rect, format) ? 1 : 0);
    CBorderParams params = MakeParams(a, b);
    params.progress = progress;
    params.progressUser = context;
    if (GetHost()) {
        CDIBPtr working;
        GetHost()->GetWorkingImage(&working);
        if (working.IsValid()) {
            // Measured on the working image and not on source, so the label shows the size the
            // real picture gets even when source is a smaller preview.
            const SIZE bordered = m_filter.GetBorderedSize(working, params);
            m_outputSize = orquil::pages::PageString(kBordersSizePrefixId) + u" " +
                           orquil::geometry::FormatInt(bordered.cx) + u" x " + orquil::geometry::FormatInt(bordered.cy);
            if (m_sizeLabel)
                m_sizeLabel->setText(QString::fromStdU16String(m_outputSize));
        }
    }
    // Files that do not decode leave the border without them.
    if (m_edgeType == 1 && !params.edgePath.empty())
        params.edgeImage = orquil::geometry::LoadBorderImage(params.edgePath, source->GetWidth(), source->GetHeight(), true);
    if (m_backgroundType == 1 && !params.texturePath.empty())
        params.texture =
            orquil::geometry::LoadBorderImage(params.texturePath, source->GetWidth(), source->GetHeight(), false);
    // Without an image the type falls back to 0, so the filter is not asked for an edge or texture
    // it has no pixels for. Only the parameters change; the page keeps the user's choice and its
    // buttons.
    if (!params.edgeImage.IsValid())
        params.EdgeType = 0;
    if (!params.texture.IsValid())
        params.BackgroundType = 0;
    CDIBPtr target;
    output = m_filter.Apply(target, source, params);
    if (!output.IsValid())
        return FALSE;
    RememberRenderKey(a, b, rect, format);
    return TRUE;
}

void CBorderDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (parser.Parse(entry.text)) {
        using orquil::geometry::ReadIntOr;
        m_edgeBlur.SetValue(std::clamp(ReadIntOr(parser, u"EdgeBlur", 0), 0, 50));
        // The slider reports its change: the margins follow it, then the loaded ones replace them.
        MoveMarginSlider(std::clamp(ReadIntOr(parser, u"EdgeMarginSize", 0), 0, 100));
        const char16_t* sides[4] = {u"MarginSizeTop", u"MarginSizeBottom", u"MarginSizeLeft", u"MarginSizeRight"};
        // A side missing from the text keeps the value that the slider move has just given it.
        for (int i = 0; i < 4; ++i)
            m_margins[i] = std::clamp(ReadIntOr(parser, sides[i], m_margins[i]), 0, 100);
        // A number missing from the text reads as 0 and is raised to the slider's minimum, so a
        // missing opacity gives 1 and not the default 75.
        m_opacity.SetValue(std::clamp(ReadIntOr(parser, u"DropShadowOpacity", 0), 1, 255));
        m_shadowBlur.SetValue(std::clamp(ReadIntOr(parser, u"DropShadowBlur", 0), 1, 100));
        m_color = static_cast<COLORREF>(ReadIntOr(parser, u"BackgroundColor", static_cast<int>(m_color))) & 0xFFFFFF;
        m_edgeType = ReadIntOr(parser, u"EdgeType", 0) == 1 ? 1 : 0;
        m_backgroundType = ReadIntOr(parser, u"BackgroundType", 0) == 1 ? 1 : 0;
        const int mode = ReadIntOr(parser, u"BorderMode", 0);
        m_mode = mode == 1 || mode == 2 ? mode : 0;
        // The mode has to be settled by now. A preset holds one angle and one distance, which
        // belong to the bevel in mode 2 and to the shadow otherwise; the other pair keeps its
        // current values.
        int& angle = m_mode == 2 ? m_bevelAngle : m_shadowAngle;
        double& distance = m_mode == 2 ? m_bevelDistance : m_shadowDistance;
        // The remainder keeps the angle small enough that the 180 added later cannot overflow;
        // 1234567 becomes 34567.
        angle = ReadIntOr(parser, u"Angle", angle) % 100000;
        double read = distance;
        if (parser.ReadFloat(u"DropShadowDistance", read) && std::isfinite(read))
            distance = std::clamp(read, 0.0, 1.0);
        m_bevelSize.SetValue(std::clamp(ReadIntOr(parser, u"BevelSize", 0), 1, 100));
        m_bevelStrength.SetValue(std::clamp(ReadIntOr(parser, u"BevelStrength", 0), 1, 100));
        // A number past the folder's list selects nothing.
        const int texture = ReadIntOr(parser, u"TextureNum", 0);
        const int edge = ReadIntOr(parser, u"EdgeNum", 0);
        m_texture = texture >= 0 && texture < static_cast<int>(m_textures.size()) ? texture : -1;
        m_edge = edge >= 0 && edge < static_cast<int>(m_edges.size()) ? edge : -1;
        m_coloredBevel = ReadIntOr(parser, u"ColoredBevel", 0) != 0;
        UpdateTypeControls();
        UpdateModeControls();
    }
    ListChanged();
}

void CBorderDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"CBorder");
    parser.WriteInt(u"EdgeBlur", m_edgeBlur.GetValue());
    parser.WriteInt(u"EdgeMarginSize", m_marginSize.GetValue());
    // Margins are stored in the page's range of 0 to 100, not multiplied by ten as they are for
    // the filter.
    parser.WriteInt(u"MarginSizeLeft", m_margins[2]);
    parser.WriteInt(u"MarginSizeRight", m_margins[3]);
    parser.WriteInt(u"MarginSizeTop", m_margins[0]);
    parser.WriteInt(u"MarginSizeBottom", m_margins[1]);
    parser.WriteInt(u"DropShadowOpacity", m_opacity.GetValue());
    parser.WriteInt(u"DropShadowBlur", m_shadowBlur.GetValue());
    parser.WriteInt(u"BackgroundColor", static_cast<std::int32_t>(m_color));
    parser.WriteInt(u"ColoredBevel", m_coloredBevel);
    parser.WriteInt(u"EdgeType", m_edgeType);
    parser.WriteInt(u"BackgroundType", m_backgroundType);
    parser.WriteInt(u"BorderMode", m_mode);
    // Mode 0 uses neither value, so none is written, and loading such a preset leaves the page's
    // current angles and distances alone.
    if (m_mode == 1 || m_mode == 2) {
        parser.WriteFloat(u"DropShadowDistance", m_mode == 2 ? m_bevelDistance : m_shadowDistance);
        parser.WriteInt(u"Angle", m_mode == 2 ? m_bevelAngle : m_shadowAngle);
    }
    parser.WriteInt(u"BevelSize", m_bevelSize.GetValue());
    parser.WriteInt(u"BevelStrength", m_bevelStrength.GetValue());
    // With nothing chosen this writes -1, which loads back as no choice.
    parser.WriteInt(u"TextureNum", m_texture);
    parser.WriteInt(u"EdgeNum", m_edge);
    text = orquil::geometry::WriteParameters(parser);
}
