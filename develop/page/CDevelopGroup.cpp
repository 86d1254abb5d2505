// The develop groups: the slider-row base, the rotate group and the group tables of the tabs.

#include "develop/page/CDevelopGroup.h"
#include "develop/page/DevelopTexts.h"

#include "develop/page/CDevelopLightingGroup.h"
#include "develop/page/CDevelopRedEyeGroup.h"
#include "develop/page/CDevelopSpotHealGroup.h"
#include "develop/page/CDevelopPreviewGroup.h"
#include "develop/page/CDevelopBlackAndWhiteGroup.h"
#include "develop/page/CDevelopAdvancedColorGroup.h"

#include "edit/CTabCtrlSetColors.h"
#include "edit/viewtools/CDragTool.h"
#include "edit/viewtools/CColorSelectTool.h"
#include "imaging/CDIB.h"
#include "imaging/develop/corrections/DevelopGeometryMapper.h"
#include "imaging/develop/tune/DevelopColorSpaces.h"
#include "imaging/DevelopSettingsText.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowMessages.h"
#include "ui/ColorSchemes.h"
#include "ui/sliders/CFancySlider.h"
#include "edit/viewtools/CGeometryCropTool.h"
#include "edit/viewtools/CRotateAngleTool.h"
#include "imaging/RawDefaults.h"
#include "ui/sliders/CHistogramMarker.h"
#include "ui/sliders/CurveControl.h"
#include "ui/sliders/HistogramDisplay.h"
#include "imaging/HistogramSet.h"
#include "imaging/develop/NeutralEstimate.h"
#include "imaging/develop/RAWRenderSettings.h"
#include "imaging/develop/tune/CameraColourSpec.h"
#include "imaging/filters/adjust/CIEObserverTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QLabel>
#include <QLineEdit>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The narrower track of the flat styles: with its number box and spin the slider fits the group
// at the panel's opening width.
constexpr int kSliderStyle = 35;
constexpr int kMargin = 4;
constexpr int kRowGap = 2;
/// The texts of the straighten angle: none, counter-clockwise, clockwise.
constexpr UINT kAngleZeroText = 26155;
constexpr UINT kAngleLeftText = 26156;
constexpr UINT kAngleRightText = 26157;
/// The quarter-turn state texts for 0, 1, −1 and 2.
constexpr UINT kTurnTexts[] = {26154, 26153, 26152, 26151};

// The text comes from the language bundle by its number. An empty result, as for a number the
// bundle has no text for, gives the English fallback, so a caption is not left blank.
std::u16string GroupText(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

// Eleven knots in kelvin bound ten slider segments of 20 positions each, so the scale from -100 to
// 100 meets a knot at -100, -80 and so on. 4990 K is the sixth knot and sits at position 0. The
// values must stay ascending and eleven in number: the conversions below index up to 10 and divide
// by the gap between neighbours.
constexpr std::array<int, 11> kTemperatureKnots{1850, 2850, 3350, 3800, 4200, 4990, 5500, 6500, 7500, 9300, 50000};

} // namespace

// Turns a setting into a slider position by scaling and rounding halves away from zero, so both
// signs behave alike: 12.5 gives 13 and -12.5 gives -13. A value that is not finite gives 0.
int DevelopPosition(double value, double scale)
{
    const double x = value * scale;
    if (!std::isfinite(x))
        return 0;
    const double rounded = x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
    // The limit keeps the cast inside the range of int; converting a larger double would be
    // undefined.
    return static_cast<int>(std::clamp(rounded, -1e9, 1e9));
}

// Within a segment the temperature grows with the square of the distance from its lower knot.
// Position 10 is a = 110, segment 5, f = 0.5: 4990 + 0.25 * 510 rounds to 5118 K.
int TemperatureFromPosition(int position)
{
    const int p = std::clamp(position, -100, 100);
    const int a = p + 100;
    const int i = a / 20;
    // Position 100 has i = 10, which has no segment above it. There both next and base become the
    // last knot, so the result is 50000 whatever f is.
    const double f = p == 100 ? 1.0 : (a - 20 * i) / 20.0;
    const int next = kTemperatureKnots[static_cast<std::size_t>(std::min(i + 1, 10))];
    const int base = kTemperatureKnots[static_cast<std::size_t>(i)];
    return base + static_cast<int>(f * f * (next - base) + 0.5);
}

// The inverse of TemperatureFromPosition, with a square root in place of the square. 5118 K falls
// between 4990 and 5500: sqrt(128 / 510) is about 0.501, x is about 110.02, and the position is
// 10. Temperatures outside the knots are brought to the nearest end first.
int PositionFromTemperature(int temperature)
{
    const int t = std::clamp(temperature, kTemperatureKnots.front(), kTemperatureKnots.back());
    int i = 0;
    // Finds the segment whose upper knot is the first one not below t. A temperature exactly on a
    // knot belongs to the segment beneath it: 4990 gives i = 4 and a full 20 steps, which is again
    // position 0. Since t is clamped to the last knot, the search ends with a hit.
    for (int j = 1; j <= 10; ++j)
        if (kTemperatureKnots[static_cast<std::size_t>(j)] >= t) {
            i = j - 1;
            break;
        }
    const double low = kTemperatureKnots[static_cast<std::size_t>(i)];
    const double high = kTemperatureKnots[static_cast<std::size_t>(i + 1)];
    const double x = 20.0 * (std::sqrt((t - low) / (high - low)) + i);
    return DevelopPosition(x, 1.0) - 100;
}

// The plan parameter is moved into m_plan, so the name is read from the member and not from the
// emptied parameter. This needs m_plan declared before m_name, and m_name before m_menu, which
// copies it into its scope.
CDevelopGroup::CDevelopGroup(DevelopGroupPlan plan, QWidget* parent)
    : CWnd(parent), m_plan(std::move(plan)), m_name(m_plan.name),
      m_menu(this, DevelopScopeMenu::Scope{DevelopPresetKind::Group, m_name,
                                           [this] {
                                               // Built when the menu asks for it, from the same
                                               // mask that reset and camera defaults use, so
                                               // presets cover the same settings as the group's
                                               // other commands.
                                               DevelopGroupMask mask;
                                               GetParameterMask(mask);
                                               return mask;
                                           },
                                           [this] { RevertToInitialSettings(); }, [this] { ResetToDefaults(); },
                                           [this] { return SupportsCameraDefaults() != FALSE; },
                                           [this] { SaveCameraDefaults(); }, [this] { ClearCameraDefaults(); }})
{
}

CDevelopGroup::~CDevelopGroup() = default;

// Reserves a row and returns its top edge. With m_bottom at 4, NextRow(22) returns 4 and leaves 28
// as the top of the next row. Subclasses can set m_bottom back and call it again to lay the group
// out anew.
int CDevelopGroup::NextRow(int height)
{
    const int top = m_bottom;
    m_bottom += height + kRowGap;
    return top;
}

// Fixes the group's height to the rows handed out so far and tells the owner when that differs
// from before. It can be called repeatedly: the base calls it after the sliders, and subclasses
// call it again after adding or hiding rows.
void CDevelopGroup::FinishLayout()
{
    const int height = m_bottom + kMargin;
    const bool changed = height != this->height();
    // The old minimum is lifted first; otherwise the resize could not make the group smaller than
    // it was.
    setMinimumHeight(0);
    resize(kWidth, height);
    setMinimumHeight(height);
    if (changed && onHeightChanged)
        onHeightChanged(height);
}

// Builds the header row and then one slider a plan entry. Subclasses call this first and add their
// own rows after it, or set m_bottom back and move the sliders. Child controls do not exist before
// this call, which is why many methods test their pointers.
void CDevelopGroup::CreateGroup(QWidget* parent)
{
    Create(u"", RECT{0, 0, kWidth, 40}, parent, 0);
    setObjectName(QString::fromStdU16String(m_name));
    ApplyColors();
    setAutoFillBackground(true);
    m_bottom = kMargin;
    const int top = NextRow(22);
    if (HasEnableSwitch()) {
        m_switch = new QCheckBox(QStringLiteral("On"), this);
        m_switch->setGeometry(kMargin, top, 60, 20);
        ShowSwitchState();
        // The connection is to clicked, which setChecked() does not emit, so ShowSwitchState can
        // update the box without coming back here.
        QObject::connect(m_switch, &QCheckBox::clicked, this, [this](bool on) { SetEnabled(on ? TRUE : FALSE); });
    }
    if (HasMenuButton()) {
        m_menuButton = new QToolButton(this);
        m_menuButton->setText(QStringLiteral("\u2630"));
        m_menuButton->setToolTip(DevelopQText(27722, u"Settings and presets of this group"));
        // Beside the switch: the column may be narrower than the group, cutting off its right end.
        m_menuButton->setGeometry(kMargin + 64, top, 24, 20);
        m_menuButton->setAutoRaise(true);
        QObject::connect(m_menuButton, &QToolButton::clicked, this, [this] {
            ShowGroupMenu(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
        });
    }
    if (HasResetButton()) {
        m_reset = new QToolButton(this);
        m_reset->setText(QStringLiteral("Reset"));
        m_reset->setToolTip(DevelopQText(27285, u"Reset the group to its defaults"));
        m_reset->setGeometry(kWidth - 60 - kMargin, top, 60, 20);
        m_reset->setAutoRaise(true);
        m_reset->hide(); // shown only while the group differs from its defaults
        QObject::connect(m_reset, &QToolButton::clicked, this, [this] { ResetToDefaults(); });
    }

    // The slider defaults differ between RAW and other pictures. They are taken for the picture
    // known at this moment; OnDefaultsChanged sets them again later.
    const CDevelopParams defaults(IsRawImage() ? 1 : 0);
    const QSize ideal = CFancySlider::IdealSizeOfStyle(kSliderStyle);
    for (const DevelopSliderPlan& plan : m_plan.sliders) {
        auto* slider = new CFancySlider(this);
        const int y = NextRow(ideal.height());
        slider->Create(u"CFancySlider", RECT{kMargin, y, kMargin + ideal.width(), y + ideal.height()}, this, plan.id);
        slider->setProperty("controlId", plan.id);
        // A plan entry without a load function, such as the straighten slider, starts at 0 and is
        // filled by its own group.
        const int initial = plan.load ? plan.load(defaults) : 0;
        slider->SetLabelAndRange(plan.caption, static_cast<float>(plan.minimum), static_cast<float>(plan.maximum),
                                 static_cast<float>(initial), 0);
        slider->ApplyStyle(kSliderStyle);
        slider->SetNotify(1);
        slider->SetValue(initial);
        if (plan.unit)
            slider->SetValueText(plan.unit);
        if (std::find(m_plan.altProbes.begin(), m_plan.altProbes.end(), plan.id) != m_plan.altProbes.end())
            slider->SetAltNotify(1);
        // Kept in plan order, which is also the order in which the subclasses' layouts stack the
        // rows.
        m_sliders.emplace_back(plan.id, slider);
    }
    FinishLayout();
}

// The active group mixes seven parts of the tab colour with one part of the text colour. A tab
// channel of 240 with black text becomes 210; a dark one of 40 with text at 240 becomes 65.
QColor CDevelopGroup::BodyColor(bool active)
{
    // The panel colours of the scheme, as the filter pages have them; the active group stands a
    // little towards the text colour, so it shows in light and dark schemes alike.
    const EditTabColors colors = EditTabColors::FromCurrentScheme();
    if (!active)
        return colors.tab;
    const auto mix = [](int body, int text) { return (body * 7 + text) / 8; };
    return QColor(mix(colors.tab.red(), colors.text.red()), mix(colors.tab.green(), colors.text.green()),
                  mix(colors.tab.blue(), colors.text.blue()));
}

QColor CDevelopGroup::TextColor()
{
    return EditTabColors::FromCurrentScheme().text;
}

void CDevelopGroup::ApplyColors()
{
    // The colours come from the scheme tables, so nothing is set until those are built. A later
    // WM_SYSCOLORCHANGE runs this again.
    if (!AreSchemeTablesBuilt())
        return;
    QPalette scheme = palette();
    scheme.setColor(QPalette::Window, BodyColor(m_activeLook));
    scheme.setColor(QPalette::WindowText, TextColor());
    scheme.setColor(QPalette::ButtonText, TextColor());
    setPalette(scheme);
}

// Installs the filter on the group and on the children that exist now. Controls added afterwards
// are not watched, so this belongs after CreateGroup and after a subclass has added its own
// controls.
void CDevelopGroup::WatchPresses()
{
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// A press anywhere in the group makes it the active one. The event is passed on, so the same click
// still works the control it landed on.
bool CDevelopGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && onActivated)
        onActivated(this);
    return CWnd::eventFilter(watched, event);
}

void CDevelopGroup::SetActiveLook(bool active)
{
    if (active == m_activeLook)
        return;
    m_activeLook = active;
    ApplyColors();
    update();
}

// True while one of the given sliders is a probe of this plan, has the focus and has Alt held. An
// id that is not in altProbes is ignored, even if a slider with that id exists.
bool CDevelopGroup::IsAltProbeActive(std::initializer_list<int> ids) const
{
    for (const int id : ids)
        if (std::find(m_plan.altProbes.begin(), m_plan.altProbes.end(), id) != m_plan.altProbes.end())
            if (const CFancySlider* slider = GetSlider(id); slider && slider->HasFocus() && slider->IsAltHeld())
                return true;
    return false;
}

// Looks in this group only. Slider ids need to be unique just within a group: 27295 is Saturation
// in the exposure group and Strength in the white balance group. An unknown id, or a call before
// CreateGroup, gives null.
CFancySlider* CDevelopGroup::GetSlider(int id) const
{
    for (const auto& [sliderId, slider] : m_sliders)
        if (sliderId == id)
            return slider;
    return nullptr;
}

int CDevelopGroup::GetSliderPosition(int id) const
{
    CFancySlider* slider = GetSlider(id);
    return slider ? slider->GetValue() : 0;
}

// Moves a slider from code as though the user had done it: the value is set, then the change
// message goes through WindowProc, so the subclass's OnSliderChanged, the switching on and the
// history entry all follow. An unknown id does nothing.
void CDevelopGroup::MoveSlider(int id, int position)
{
    CFancySlider* slider = GetSlider(id);
    if (!slider)
        return;
    slider->SetValue(position);
    WindowProc(kFancySliderChanged, reinterpret_cast<WPARAM>(slider->GetSafeHwnd()), 0);
}

LRESULT CDevelopGroup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The slider that moved is told by its window handle in wParam and turned back into its plan
    // id. A handle that belongs to none of the sliders is dropped without a notification.
    if (message == kFancySliderChanged) {
        for (const auto& [id, slider] : m_sliders)
            if (reinterpret_cast<WPARAM>(slider->GetSafeHwnd()) == wParam) {
                OnSliderChanged(id);
                return 0;
            }
        return 0;
    }
    // There is no return after this, so the base still gets the button message.
    if (message == WM_LBUTTONUP && onActivated)
        onActivated(this);
    if (message == WM_SYSCOLORCHANGE) {
        ApplyColors();
        if (onColorsChanged)
            onColorsChanged();
    }
    if (message == kFancySliderAlt) {
        // Alt down or up on a probe slider: the preview shows what it acts on, or the picture again.
        if (m_recordHistory)
            SetEnabledState(1);
        // Reason 1 goes to the callback here, unlike the 0 of a changed value: Alt alters what the
        // preview shows and leaves the slider where it is.
        NotifyChanged(1);
        return 0;
    }
    if (message == WM_MOUSEWHEEL) {
        // A wheel over the group's own background scrolls the column; over a slider it never
        // arrives here (the slider keeps it), so the column stays where the pointer is.
        for (QWidget* up = parentWidget(); up; up = up->parentWidget())
            if (auto* area = dynamic_cast<QAbstractScrollArea*>(up)) {
                // The high word must be read as a signed 16-bit value, or turning the wheel down
                // would look like a large turn up.
                const int delta = static_cast<SHORT>(HIWORD(wParam));
                QScrollBar* bar = area->verticalScrollBar();
                // A wheel notch is 120 units and scrolls three single steps. A delta of 240 moves
                // the bar back by six steps; -120 moves it on by three.
                bar->setValue(bar->value() - delta / 120 * 3 * bar->singleStep());
                break;
            }
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Changing a slider by hand switches the group on, since a setting of a group that is off would
// have no visible effect. While settings are being loaded m_recordHistory is off, and the switch
// is left to the loader.
void CDevelopGroup::OnSliderChanged(int)
{
    if (m_recordHistory)
        SetEnabledState(1);
    NotifyChanged(0);
}

// Changes the value a slider resets to, without moving it. SetRangeAndValue takes the new default,
// limited to the plan's range, and the position read beforehand is then put back.
void CDevelopGroup::SetSliderDefault(int id, int position)
{
    CFancySlider* slider = GetSlider(id);
    const auto plan = std::find_if(m_plan.sliders.begin(), m_plan.sliders.end(),
                                   [id](const DevelopSliderPlan& p) { return p.id == id; });
    if (!slider || plan == m_plan.sliders.end())
        return;
    const int now = slider->GetValue();
    slider->SetRangeAndValue(static_cast<float>(plan->minimum), static_cast<float>(plan->maximum),
                             static_cast<float>(std::clamp(position, plan->minimum, plan->maximum)));
    slider->SetValue(now);
}

// Reads the defaults afresh and gives them to the sliders as reset values; the shown positions
// stay. It runs after camera defaults are saved or removed, and the white balance group also runs
// it for a newly loaded picture.
void CDevelopGroup::OnDefaultsChanged()
{
    const CDevelopParams defaults(IsRawImage() ? 1 : 0);
    for (const DevelopSliderPlan& plan : m_plan.sliders)
        if (plan.load)
            SetSliderDefault(plan.id, plan.load(defaults));
}

// Writes this group's share into out and leaves the other fields alone, so the groups can fill one
// settings object in turn. Sliders without a store function are skipped; their group writes the
// value in its own override.
void CDevelopGroup::GetParameters(CDevelopParams& out)
{
    if (m_plan.active)
        m_plan.active(out) = m_enabled;
    if (m_plan.version)
        m_plan.version(out) = m_version;
    for (const DevelopSliderPlan& plan : m_plan.sliders)
        if (plan.store)
            plan.store(out, GetSliderPosition(plan.id));
}

// Clears the mask first, so the result holds this group's settings and nothing a caller left in
// it. A plan without a mask function, such as the histogram's, owns no settings.
void CDevelopGroup::GetParameterMask(DevelopGroupMask& mask) const
{
    mask.SetAllTo(0);
    if (m_plan.mask)
        m_plan.mask(mask);
}

// Loads the controls from settings. The mask decides whether the group takes part at all: if it
// shares one setting with the group, the base loads the whole group from in. A null mask loads
// unconditionally.
void CDevelopGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    if (mask) {
        DevelopGroupMask own;
        GetParameterMask(own);
        own.Intersect(*mask);
        if (own.Empty())
            return;
    }
    // The plan's active and version accessors take a non-const object, because they return
    // references that GetParameters writes through. The copy lets them be used for reading here.
    CDevelopParams source = in;
    const BOOL record = m_recordHistory;
    // With history off, switching the group on or off below is reported as a plain change and
    // neither adds an entry nor makes this group the active one. The former state is put back at
    // the end, so nested loads keep their caller's setting.
    m_recordHistory = FALSE;
    if (m_plan.version)
        m_version = m_plan.version(source);
    for (const DevelopSliderPlan& plan : m_plan.sliders)
        if (CFancySlider* slider = GetSlider(plan.id); slider && plan.load)
            slider->SetValue(plan.load(in));
    if (m_plan.active)
        SetEnabledState(m_plan.active(source));
    m_recordHistory = record;
    UpdateAtDefaults();
}

// The common way out for a change. With m_recordHistory on, the group becomes active and the
// callback is told its name for the history; with it off, the callback gets the reason alone.
// Without a callback nothing happens, not even the update of the reset button.
void CDevelopGroup::NotifyChanged(int reason)
{
    if (!m_callback)
        return;
    if (m_recordHistory && onActivated)
        onActivated(this);
    if (m_recordHistory)
        m_callback->OnSettingsChangedWithHistory(m_name, reason);
    else
        m_callback->OnSettingsChanged(reason);
    UpdateAtDefaults();
}

void CDevelopGroup::SetEnabledState(int on)
{
    // Compares on and off rather than the numbers, so setting the state that already stands sends
    // no notification. Callers that also changed a value must therefore call NotifyChanged
    // themselves.
    if ((on != 0) == (m_enabled != 0))
        return;
    m_enabled = on ? 1 : 0;
    ShowSwitchState();
    NotifyChanged(0);
}

void CDevelopGroup::ShowSwitchState()
{
    if (!m_switch)
        return;
    m_switch->setChecked(m_enabled != 0);
    // The tip says what a click does.
    m_switch->setToolTip(m_enabled ? DevelopQText(27287, u"Switch this group off")
                                   : DevelopQText(27286, u"Switch this group on"));
}

void CDevelopGroup::SetEnabled(BOOL on)
{
    SetEnabledState(on ? 1 : 0);
}

// Asks the callback whether the settings of this group's mask are at their defaults, and shows the
// reset button while they are not. Other groups' changes do not count.
void CDevelopGroup::UpdateAtDefaults()
{
    if (!m_callback)
        return;
    DevelopGroupMask mask;
    GetParameterMask(mask);
    const BOOL atDefaults = m_callback->IsAtDefaults(&mask, FALSE) ? TRUE : FALSE;
    m_atDefaults = atDefaults;
    if (m_reset)
        m_reset->setVisible(!atDefaults);
}

// Puts the defaults through the callback with this group's mask, so other groups keep their
// settings. KeepOnReset lets a subclass carry over values that a reset must not touch.
void CDevelopGroup::ResetToDefaults()
{
    if (!m_callback)
        return;
    CDevelopParams defaults(IsRawImage() ? 1 : 0);
    KeepOnReset(defaults);
    DevelopGroupMask mask;
    GetParameterMask(mask);
    m_callback->SetDevelopSettings(defaults, &mask);
    m_callback->AddHistoryEntry(IDevelopCallback::kResetToDefaults, {});
    // The history entry for the reset has just been added by hand. Recording is off for the
    // notification so that the same reset does not get a second entry under the group's name.
    m_recordHistory = FALSE;
    NotifyChanged(-1);
    m_recordHistory = TRUE;
}

// Stores the group's present settings as the defaults for RAW pictures. Returns FALSE without a
// callback, for a group that does not support this, or when saving fails, which is also shown to
// the user for two seconds.
BOOL CDevelopGroup::SaveCameraDefaults()
{
    if (!m_callback || !SupportsCameraDefaults())
        return FALSE;
    CDevelopParams current(0);
    m_callback->GetDevelopSettings(current);
    DevelopGroupMask mask;
    GetParameterMask(mask);
    // The defaults are those of every RAW picture: the RAW settings load them for any camera.
    if (!SaveGenericRawDefaults(mask, current)) {
        m_callback->ShowScreenMessage(GroupText(27728, u"The RAW defaults could not be saved"), 2.0);
        return FALSE;
    }
    // The order matters: the sliders first learn the defaults just saved, then the reset loads
    // them. Done before the save, the reset would bring back the old defaults and lose what the
    // user set.
    OnDefaultsChanged();
    ResetToDefaults();
    if (!m_enabled) {
        SetEnabledState(1);
        NotifyChanged(0);
    }
    UpdateAtDefaults();
    return TRUE;
}

// Removes the saved defaults of this group's settings. The present values stay as they are; the
// sliders' reset values and the reset button change, because the comparison is now with other
// defaults.
void CDevelopGroup::ClearCameraDefaults()
{
    if (!m_callback || !SupportsCameraDefaults())
        return;
    DevelopGroupMask mask;
    GetParameterMask(mask);
    RemoveGenericRawDefaults(mask);
    OnDefaultsChanged();
    UpdateAtDefaults();
    NotifyChanged(0);
}

// Goes back to the settings the picture was opened with. Unlike a reset, this loads the controls
// directly. SetParameters runs without recording, so the entry added after it is the one that
// marks the revert.
void CDevelopGroup::RevertToInitialSettings()
{
    if (!m_callback)
        return;
    CDevelopParams initial(0);
    m_callback->GetInitialSettings(initial);
    KeepOnRevert(initial);
    SetParameters(initial, nullptr);
    m_callback->AddHistoryEntry(IDevelopCallback::kRevert, {});
    m_callback->ShowScreenMessage(GroupText(27274, u"Revert to Original Settings"), 2.0);
}

// ---- Exposure ----

namespace {
// Declared here because the constructor below needs it; the definition stands with the other group
// tables near the end of the file.
DevelopGroupPlan ExposurePlan();
// These two must match the ids in ExposurePlan: Layout uses them to tell the colour sliders from
// the tone sliders.
constexpr int kSaturationSlider = 27295;
constexpr int kVibranceSlider = 27382;
} // namespace

CDevelopExposureGroup::CDevelopExposureGroup(QWidget* parent) : CDevelopGroup(ExposurePlan(), parent) {}

void CDevelopExposureGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    m_color = new QToolButton(this);
    m_color->setText(QStringLiteral("Colour"));
    m_color->setCheckable(true);
    m_monochrome = new QToolButton(this);
    m_monochrome->setText(QStringLiteral("Black && White"));
    m_monochrome->setCheckable(true);
    QObject::connect(m_color, &QToolButton::clicked, this, [this] { SetTreatment(0); });
    QObject::connect(m_monochrome, &QToolButton::clicked, this, [this] { SetTreatment(1); });
    Layout();
}

// Stacks the rows again from the top, so hidden sliders leave no gap. Saturation and vibrance are
// shown for a colour picture in colour treatment; a grey picture loses the two treatment buttons
// as well. Runs on creation, on a treatment change, on a settings load and on a new picture.
void CDevelopExposureGroup::Layout()
{
    if (!m_color)
        return;
    const bool grey = m_callback && m_callback->IsGrayscaleImage();
    m_bottom = kMargin;
    NextRow(22); // the switch and reset row
    m_color->setVisible(!grey);
    m_monochrome->setVisible(!grey);
    // The buttons are checkable, so a click on the one already chosen would uncheck it. Setting
    // both from m_treatment restores the pair.
    m_color->setChecked(m_treatment == 0);
    m_monochrome->setChecked(m_treatment == 1);
    if (!grey) {
        const int top = NextRow(22);
        m_color->setGeometry(kMargin, top, 80, 22);
        m_monochrome->setGeometry(kMargin + 84, top, 110, 22);
    }
    for (const auto& [id, slider] : m_sliders) {
        const bool colour = id == kSaturationSlider || id == kVibranceSlider;
        const bool shown = !colour || (!grey && m_treatment == 0);
        slider->setVisible(shown);
        if (shown)
            slider->move(kMargin, NextRow(slider->height()));
    }
    FinishLayout();
}

// Anything but 1 counts as colour. The layout runs before the notification, so the sliders already
// match the treatment when the preview is asked for.
void CDevelopExposureGroup::SetTreatment(int treatment)
{
    m_treatment = treatment == 1 ? 1 : 0;
    Layout();
    if (m_recordHistory)
        SetEnabledState(1);
    NotifyChanged(0);
}

void CDevelopExposureGroup::GetParameters(CDevelopParams& out)
{
    CDevelopGroup::GetParameters(out);
    // The treatment has no slider and so is not in the plan; the base has written the rest.
    out.Exposure.Treatment = m_treatment;
}

void CDevelopExposureGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    if (mask && !mask->AnyExposure())
        return;
    // Unlike the sliders, the treatment is taken only if the mask names it. A preset that sets,
    // say, contrast alone leaves the picture in colour or black and white as it was. It is set
    // before the base runs, because the base may notify when the group's switch changes.
    if (!mask || mask->Treatment)
        m_treatment = in.Exposure.Treatment == 1 ? 1 : 0;
    CDevelopGroup::SetParameters(in, mask);
    Layout();
}

void CDevelopExposureGroup::OnImageLoaded()
{
    Layout();
}

// ---- White balance ----

namespace {
DevelopGroupPlan WhiteBalancePlan();
// The ids must match those in WhiteBalancePlan.
constexpr int kTemperatureSlider = 27292;
constexpr int kTintSlider = 27294;
constexpr int kStrengthSlider = 27295;

// One entry of the preset list: its temperature and tint, the text number with its English
// fallback, and whether it is offered for RAW pictures alone. The position in the table is the
// preset number kept in m_preset and in the list's item data, so entries must not be reordered.
struct WhiteBalancePreset {
    int temperature, tint;
    UINT name;
    const char16_t* fallback;
    bool rawOnly;
};
// Index = preset number; 1 (automatic) is computed from the picture.
constexpr WhiteBalancePreset kWhiteBalancePresets[] = {
    {4990, 0, 27065, u"As Shot", false},    {4990, 0, 27064, u"Auto", false},
    {5500, 10, 26985, u"Daylight", true},   {6500, 10, 27017, u"Cloudy", true},
    {7500, 10, 27019, u"Shade", true},      {2850, 0, 26992, u"Tungsten", true},
    {3800, 21, 26951, u"Fluorescent", true}, {5500, 0, 27020, u"Flash", true},
    {4990, 0, 26113, u"Custom", false},
};
// The names of the camera's own settings 1-7 that follow "As Shot".
constexpr WhiteBalancePreset kShotWhiteBalanceNames[] = {
    {0, 0, 26985, u"Daylight", false}, {0, 0, 27017, u"Cloudy", false},      {0, 0, 27019, u"Shade", false},
    {0, 0, 26992, u"Tungsten", false}, {0, 0, 26951, u"Fluorescent", false}, {0, 0, 27020, u"Flash", false},
    {0, 0, 27064, u"Auto", false},
};
} // namespace

namespace {
/// The picked colour beside the preset list: the light's colour, its lower-right half as the
/// strength leaves it, framed in black.
class WhiteBalanceSwatch : public QWidget {
public:
    WhiteBalanceSwatch(CDevelopWhiteBalanceGroup& group, QWidget* parent) : QWidget(parent), m_group(group) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Asked at painting time, so the swatch follows the sliders of a RAW picture without
        // storing a colour of its own.
        const COLORREF c = m_group.SwatchColor();
        const QColor full(GetRValue(c), GetGValue(c), GetBValue(c));
        // A weaker balance takes less of the light's cast off: towards a grey of the same lightness.
        const int strength = std::clamp(m_group.GetSliderPosition(kStrengthSlider), 0, 100);
        // The luminance weights of sRGB primaries, applied here to the encoded values.
        const double grey = 0.2126 * full.red() + 0.7152 * full.green() + 0.0722 * full.blue();
        // Scales the distance from the grey by the strength. A channel of 200 over a grey of 100
        // becomes 150 at strength 50, stays 200 at 100 and falls to the grey at 0.
        const auto towards = [&](int v) { return std::clamp(static_cast<int>(grey + (v - grey) * strength / 100.0), 0, 255); };
        const QColor weak(towards(full.red()), towards(full.green()), towards(full.blue()));
        QPainter painter(this);
        const QRect r = rect();
        painter.fillRect(r, full);
        const QPoint triangle[3] = {r.bottomLeft(), r.topRight(), r.bottomRight()};
        painter.setPen(Qt::NoPen);
        painter.setBrush(weak);
        painter.drawPolygon(triangle, 3);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        // With a one-pixel pen drawRect reaches one pixel further right and down than the
        // rectangle; the adjustment keeps the frame inside the widget.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }

private:
    CDevelopWhiteBalanceGroup& m_group;
};

/// Mean blue, green and red of a picture about a point (a 5 x 5 patch inside the picture).
bool MeanPixelAround(const CDIBPtr& image, int x, int y, BYTE bgr[3])
{
    // The centre has to lie inside the picture. That also guarantees count is at least 1, so the
    // division below cannot be by zero.
    if (!image.IsValid() || !image->GetBits() || !image->Contains(x, y))
        return false;
    int sums[3] = {};
    int count = 0;
    BYTE pixel[3];
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            // Near an edge the patch shrinks to what exists: in a corner 9 of the 25 pixels are
            // averaged.
            if (!image->Contains(x + dx, y + dy))
                continue;
            image->GetPixel(pixel, x + dx, y + dy);
            for (int c = 0; c < 3; ++c)
                sums[c] += pixel[c];
            ++count;
        }
    // Adding half the count rounds to the nearest value instead of down.
    for (int c = 0; c < 3; ++c)
        bgr[c] = static_cast<BYTE>((sums[c] + count / 2) / count);
    return true;
}
} // namespace

CDevelopWhiteBalanceGroup::CDevelopWhiteBalanceGroup(QWidget* parent) : CDevelopGroup(WhiteBalancePlan(), parent) {}

CDevelopWhiteBalanceGroup::~CDevelopWhiteBalanceGroup()
{
    // The view's tool may outlive the group: it must not report to it any more.
    if (CEditViewTool* tool = m_callback ? m_callback->GetViewTool() : nullptr)
        tool->Detach(this);
}

void CDevelopWhiteBalanceGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    m_list = new QComboBox(this);
    // The base has already placed the sliders under the header. Starting over from the margin puts
    // the list row between them, and the loop below moves the sliders down.
    m_bottom = kMargin;
    NextRow(22);
    const int top = NextRow(22);
    m_list->setGeometry(kMargin, top, 160, 22);
    m_picker = new QToolButton(this);
    m_picker->setObjectName(QStringLiteral("WhiteBalancePicker"));
    m_picker->setText(DevelopQText(26118, u"Pick"));
    m_picker->setToolTip(DevelopQText(27735, u"Click on something in the picture that should be grey"));
    m_picker->setCheckable(true);
    m_picker->setGeometry(kMargin + 164, top, 44, 22);
    m_swatch = new WhiteBalanceSwatch(*this, this);
    m_swatch->setObjectName(QString::number(kSwatch));
    m_swatch->setGeometry(kMargin + 212, top + 2, 18, 18);
    m_swatch->hide();
    for (const auto& [id, slider] : m_sliders)
        slider->move(kMargin, NextRow(slider->height()));
    FinishLayout();
    FillList();
    // The row is not the preset number, because RAW presets are left out for other pictures. The
    // number is read from the item's data.
    QObject::connect(m_list, &QComboBox::activated, this,
                     [this](int row) { SelectPreset(m_list->itemData(row).toInt()); });
    // toggled also fires when code checks or unchecks the button, so ActivateTool blocks its
    // signals whenever it brings the button in line.
    QObject::connect(m_picker, &QToolButton::toggled, this, [this](bool on) { ActivateTool(on); });
}

// The picker if it is the tool now on the view; null when there is no tool or one of another kind.
CColorSelectTool* CDevelopWhiteBalanceGroup::PickerTool() const
{
    return m_callback ? dynamic_cast<CColorSelectTool*>(m_callback->GetViewTool()) : nullptr;
}

// Opens or closes the colour picker and keeps the button in step with it. Returns the tool when it
// is on the view, and null after closing or when the view gave none. Asking for it twice returns
// the tool already there.
CEditViewTool* CDevelopWhiteBalanceGroup::ActivateTool(bool on)
{
    if (!m_callback)
        return nullptr;
    CColorSelectTool* current = PickerTool();
    if (!on) {
        // Another group's tool is left alone here: only a picker found on the view is detached and
        // cleared.
        if (current) {
            current->Detach(this);
            m_callback->ClearViewTool();
        }
        if (m_picker && m_picker->isChecked()) {
            const QSignalBlocker quiet(m_picker);
            m_picker->setChecked(false);
        }
        return nullptr;
    }
    if (current)
        return current;
    // Another group's tool on the picture (a targeted adjustment) ends first.
    m_callback->StartingTargetedAdjustment(this);
    auto* tool = dynamic_cast<CColorSelectTool*>(m_callback->SetViewTool(kColorPickerToolKind));
    // The view gave no picker, so the button must not stay pressed.
    if (!tool) {
        const QSignalBlocker quiet(m_picker);
        if (m_picker)
            m_picker->setChecked(false);
        return nullptr;
    }
    tool->Attach(this);
    // The readout shows the colour as the picture is shown; the pick itself reads the picture
    // before any develop step.
    tool->SetSampleDepth(3);
    tool->SetMode(3);
    if (m_picker && !m_picker->isChecked()) {
        const QSignalBlocker quiet(m_picker);
        m_picker->setChecked(true);
    }
    return tool;
}

// Called by the picker. Hovering and dragging both update the tool's readout, but a balance is set
// only from a drag sample, and only if the tool can say where in the picture it lies.
void CDevelopWhiteBalanceGroup::OnNotify(int code, void* data)
{
    if ((code != CColorSelectTool::kDragSample && code != CColorSelectTool::kHoverSample) || !data)
        return;
    const auto* sample = static_cast<const ColorSample*>(data);
    CColorSelectTool* tool = PickerTool();
    if (tool)
        tool->SetValues(sample->Red(), sample->Green(), sample->Blue());
    if (code != CColorSelectTool::kDragSample)
        return;
    double fx = 0.0, fy = 0.0;
    if (tool && tool->GetSampleFraction(fx, fy))
        PickNeutralAt(fx, fy, RGB(sample->Red(), sample->Green(), sample->Blue()));
}

// Makes the point at the given fractions of the shown picture neutral. It maps the point back to
// the source, reads the colour there, derives temperature and tint, and stores them as the custom
// balance. On a false return the sliders and the preset are unchanged.
bool CDevelopWhiteBalanceGroup::PickNeutralAt(double fx, double fy, COLORREF shown)
{
    if (!m_callback || !std::isfinite(fx) || !std::isfinite(fy))
        return false;
    // The balance is applied to the picture before develop: it is read there.
    double sx = 0.0, sy = 0.0;
    ShownPointOnSource(fx, fy, sx, sy);
    int temperature = 0, tint = 0;
    if (IsRawImage()) {
        const RAWRenderSettings* raw = m_callback->GetRAWRenderSettings();
        double neutral[3] = {1.0, 1.0, 1.0};
        if (!raw || !m_callback->SampleRawNeutral(sx, sy, neutral) ||
            !NeutralToTemperatureTint(raw->renderParams.CameraProfile, {neutral[0], neutral[1], neutral[2]},
                                      temperature, tint))
            return false;
    } else {
        const CDIBPtr original = m_callback->GetOriginalImage();
        if (!original.IsValid())
            return false;
        // A fraction of 1.0 would give a column one past the last: in a picture 4000 wide it
        // yields 4000 and is held at 3999.
        const int x = std::clamp(static_cast<int>(sx * original->GetWidth()), 0, std::max(0, original->GetWidth() - 1));
        const int y = std::clamp(static_cast<int>(sy * original->GetHeight()), 0, std::max(0, original->GetHeight() - 1));
        BYTE bgr[3];
        if (!MeanPixelAround(original, x, y, bgr))
            return false;
        CIEObserverTable().FindTemperatureAndTintOfPixel(bgr, &temperature, &tint);
    }
    // The swatch keeps the colour the user saw under the pointer, not the source pixel the balance
    // was computed from.
    m_pickedColor = shown;
    LoadSliders(std::clamp(temperature, 1850, 50000), std::clamp(tint, -100, 100));
    // A picked balance is the picture's custom one, as a balance set by hand is: left on "As
    // Shot" the settings would keep the shot's light and the pick would change nothing.
    m_preset = kCustom;
    // LoadSliders has just put the exact temperature into m_heldTemperature. Reading the slider
    // instead would give the coarser value of its position.
    m_customTemperature = m_heldTemperature;
    m_customTint = GetSliderPosition(kTintSlider);
    FillList();
    ApplyWhiteBalanceChange(true);
    return true;
}

// The last step of a preset choice or a pick. m_preset and m_pickedColor must be set before it:
// for the custom balance both the picked flag and the colour are remembered, so choosing Custom
// again later can show the swatch as it was.
void CDevelopWhiteBalanceGroup::ApplyWhiteBalanceChange(bool picked)
{
    m_picked = picked;
    if (m_preset == kCustom) {
        m_customPicked = m_picked;
        m_customPickedColor = m_pickedColor;
    }
    UpdateSwatch();
    SetEnabledState(1);
    NotifyChanged(0);
}

// Refreshes the swatch's tip with the three colour values and shows it only for a balance that was
// picked from the picture.
void CDevelopWhiteBalanceGroup::UpdateSwatch()
{
    if (!m_swatch)
        return;
    const COLORREF c = SwatchColor();
    m_swatch->setToolTip(QStringLiteral("%1%2\n%3%4\n%5%6")
                             .arg(DevelopQText(27622, u"Red") + QStringLiteral(": "))
                             .arg(GetRValue(c))
                             .arg(DevelopQText(27625, u"Green") + QStringLiteral(": "))
                             .arg(GetGValue(c))
                             .arg(DevelopQText(27627, u"Blue") + QStringLiteral(": "))
                             .arg(GetBValue(c)));
    m_swatch->setVisible(m_picked);
    m_swatch->update();
}

// For a RAW picture the colour is worked out from the temperature and tint sliders; for others,
// and when no RAW settings are at hand, it is the colour that was picked.
COLORREF CDevelopWhiteBalanceGroup::SwatchColor() const
{
    const RAWRenderSettings* raw = m_callback && IsRawImage() ? m_callback->GetRAWRenderSettings() : nullptr;
    if (!raw)
        return m_pickedColor;
    // A RAW picture's balance is a light: its colour in sRGB.
    const WhiteXY xy = TemperatureTintToXY(TemperatureFromPosition(GetSliderPosition(kTemperatureSlider)),
                                           GetSliderPosition(kTintSlider));
    // Written as a negation so that a value that is not a number also falls back to the picked
    // colour.
    if (!(xy.y > 0.0))
        return m_pickedColor;
    // The chromaticity is used as an XYZ colour whose parts add up to 1; the sRGB matrix then
    // gives linear red, green and blue.
    const double xyz[3] = {xy.x, xy.y, 1.0 - xy.x - xy.y};
    const dng_matrix m = ColorSpaceFromPCS(DevelopColorSpace::sRGB);
    BYTE rgb[3];
    for (std::uint32_t r = 0; r < 3; ++r) {
        double v = 0.0;
        for (std::uint32_t c = 0; c < 3; ++c)
            v += m(r, c) * xyz[c];
        v = std::clamp(v, 0.0, 1.0);
        // The power part of the sRGB curve is used for the whole range. At v = 0 it gives a
        // negative number, which the clamp turns into 0; at v = 1 it gives 255.
        rgb[r] = static_cast<BYTE>(std::clamp(static_cast<int>((std::pow(v, 1.0 / 2.4) * 1.055 - 0.055) * 255.0), 0, 255));
    }
    return RGB(rgb[0], rgb[1], rgb[2]);
}

// Rebuilds the preset list for the present picture and selects m_preset, so m_preset must be set
// before the call. It also refreshes the strength slider, which is disabled while the balance is
// As Shot.
void CDevelopWhiteBalanceGroup::FillList()
{
    if (!m_list)
        return;
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    const bool raw = IsRawImage();
    int shot = 0;
    if (!m_callback || !m_callback->GetShotWhiteBalance(&shot))
        shot = 0;
    for (int i = 0; i < 9; ++i) {
        const WhiteBalancePreset& preset = kWhiteBalancePresets[i];
        if (preset.rawOnly && !raw)
            continue;
        QString text = QString::fromStdU16String(GroupText(preset.name, preset.fallback));
        if (i == kAsShot && shot >= 1 && shot <= 7) {
            const WhiteBalancePreset& name = kShotWhiteBalanceNames[shot - 1];
            text += QStringLiteral(" (%1)").arg(QString::fromStdU16String(GroupText(name.name, name.fallback)));
        }
        m_list->addItem(text, i);
    }
    // findData gives -1 for a preset that is not listed, as a RAW preset is not for other
    // pictures; the first row is shown then.
    m_list->setCurrentIndex(std::max(0, m_list->findData(m_preset)));
    if (CFancySlider* strength = GetSlider(kStrengthSlider))
        strength->setEnabled(m_preset != kAsShot);
}

// Moves both sliders without history; the caller decides whether and how the change is reported.
// The exact temperature is held beside the slider because the position alone cannot give it back:
// 5000 K lands on position 3, which reads as 5001 K.
void CDevelopWhiteBalanceGroup::LoadSliders(int temperature, int tint)
{
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    if (CFancySlider* slider = GetSlider(kTemperatureSlider))
        slider->SetValue(PositionFromTemperature(temperature));
    if (CFancySlider* slider = GetSlider(kTintSlider))
        slider->SetValue(std::clamp(tint, -100, 100));
    m_recordHistory = record;
    m_heldTemperature = temperature;
}

// Estimates the light of the picture and keeps the answer until OnImageUnloaded, with -1 in
// m_autoTemperature meaning not yet known. A failed estimate is not kept, so the next request
// tries again. On false the output values are not to be used.
bool CDevelopWhiteBalanceGroup::ComputeAutoWhiteBalance(int& temperature, int& tint)
{
    if (m_autoTemperature == -1) {
        if (!m_callback)
            return false;
        if (IsRawImage()) {
            // A RAW picture's light is read from its camera samples through its colour matrices.
            const RAWRenderSettings* raw = m_callback->GetRAWRenderSettings();
            // Checked before the estimate, which may take long, because without a usable camera
            // profile its result could not be turned into a temperature.
            if (!raw || !CameraColourSpec(raw->renderParams.CameraProfile).IsUsable())
                return false;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            double found[3] = {1.0, 1.0, 1.0};
            int t = 5000, s = 0;
            const bool estimated =
                m_callback->EstimateRawNeutral(found) &&
                NeutralToTemperatureTint(raw->renderParams.CameraProfile, {found[0], found[1], found[2]}, t, s);
            // Restored before the result is looked at, so the failing path does not leave the wait
            // cursor on.
            QGuiApplication::restoreOverrideCursor();
            if (!estimated)
                return false;
            m_autoTemperature = std::clamp(t, 1850, 50000);
            m_autoTint = std::clamp(s, -100, 100);
            temperature = m_autoTemperature;
            tint = m_autoTint;
            return true;
        }
        const CDIBPtr original = m_callback->GetOriginalImage();
        if (!original.IsValid())
            return false;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        double red = 0, green = 0, blue = 0;
        const bool found = EstimateNeutralRGB(original, red, green, blue) != FALSE;
        QGuiApplication::restoreOverrideCursor();
        if (!found)
            return false;
        int t = 5000, s = 0;
        CIEObserverTable().FindTemperatureAndTint(static_cast<float>(red), static_cast<float>(green),
                                                  static_cast<float>(blue), &t, &s);
        m_autoTemperature = std::clamp(t, 1850, 50000);
        m_autoTint = std::clamp(s, -100, 100);
    }
    temperature = m_autoTemperature;
    tint = m_autoTint;
    return true;
}

// Forgets what belonged to the picture: the automatic estimate, the light of the shot, the custom
// balance and the pick. Without this the next picture would be given the last one's automatic
// balance from the cache.
void CDevelopWhiteBalanceGroup::OnImageUnloaded()
{
    m_autoTemperature = -1;
    m_autoTint = 0;
    m_shotTemperature = 4990;
    m_shotTint = 0;
    m_customTemperature = 4990;
    m_customTint = 0;
    m_heldTemperature = -1;
    m_picked = m_customPicked = false;
    m_customPickedColor = 0;
    UpdateSwatch();
}

// Applies a choice from the list. Numbers outside the table are ignored. Auto is computed, Custom
// and As Shot come from remembered values, and the others from the table; then the list, the
// sliders and the callback are brought up to date.
void CDevelopWhiteBalanceGroup::SelectPreset(int preset)
{
    if (preset < 0 || preset > kCustom)
        return;
    if (preset == 1) {
        int temperature = 0, tint = 0;
        // m_preset has not been changed yet, so refilling the list moves its selection from Auto
        // back to the preset in force.
        if (!ComputeAutoWhiteBalance(temperature, tint)) {
            FillList(); // the list shows the preset that stands
            return;
        }
        m_preset = preset;
        LoadSliders(temperature, tint);
        FillList();
        ApplyWhiteBalanceChange(false);
        return;
    }
    m_preset = preset;
    if (preset == kCustom)
        LoadSliders(m_customTemperature, m_customTint);
    else if (preset == kAsShot)
        LoadSliders(m_shotTemperature, m_shotTint);
    else
        LoadSliders(kWhiteBalancePresets[preset].temperature, kWhiteBalancePresets[preset].tint);
    FillList();
    // The custom balance brings back the colour it was picked from.
    if (preset == kCustom)
        m_pickedColor = m_customPickedColor;
    ApplyWhiteBalanceChange(preset == kCustom && m_customPicked);
}

void CDevelopWhiteBalanceGroup::OnSliderChanged(int id)
{
    if (id == kTemperatureSlider || id == kTintSlider) {
        // A balance set by hand is the custom one.
        m_preset = kCustom;
        // The slider's positions are coarser than kelvin: a temperature given exactly stays while
        // its position does.
        const int position = GetSliderPosition(kTemperatureSlider);
        // Keeps the exact kelvin value while the slider still stands where that value put it, as
        // when only the tint was moved. A held 5000 K has position 3 and survives; a move to
        // position 4 replaces it by that position's temperature.
        if (m_heldTemperature <= 0 || position != PositionFromTemperature(m_heldTemperature))
            m_heldTemperature = TemperatureFromPosition(position);
        m_customTemperature = m_heldTemperature;
        m_customTint = GetSliderPosition(kTintSlider);
        FillList();
        // Set by hand, the balance is no longer the picked one.
        m_picked = m_customPicked = false;
    }
    // Outside the condition because the strength slider changes the swatch too.
    UpdateSwatch();
    CDevelopGroup::OnSliderChanged(id);
}

void CDevelopWhiteBalanceGroup::GetParameters(CDevelopParams& out)
{
    CDevelopGroup::GetParameters(out);
    out.WhiteBalance.AsShot = m_preset == kAsShot ? 1 : 0;
    // The base has stored the temperature of the slider's position. If the slider still stands
    // where the held value put it, the exact value replaces it, so loading 5000 K and storing it
    // again gives 5000 and not 5001.
    if (m_heldTemperature > 0 && GetSliderPosition(kTemperatureSlider) == PositionFromTemperature(m_heldTemperature))
        out.WhiteBalance.Temperature = m_heldTemperature;
}

void CDevelopWhiteBalanceGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    if (mask && !mask->WhiteBalance)
        return;
    CDevelopGroup::SetParameters(in, mask);
    const auto& wb = in.WhiteBalance;
    // The base has moved the sliders to the nearest positions; the exact temperature has to be
    // noted separately.
    m_heldTemperature = wb.Temperature;
    m_picked = m_customPicked = false;
    UpdateSwatch();
    if (wb.AsShot) {
        // As Shot takes the light of the present picture and not the numbers in the settings,
        // which may come from another picture.
        m_preset = kAsShot;
        LoadSliders(m_shotTemperature, m_shotTint);
    } else {
        m_preset = kCustom;
        // Settings do not store a preset number, so a named preset is recognised by an exact match
        // of both values: 5500 with tint 10 is Daylight, 5500 with tint 0 is Flash. This is done
        // for RAW pictures, the ones whose list holds presets 2 to 7.
        if (IsRawImage())
            for (int i = 2; i <= 7; ++i)
                if (kWhiteBalancePresets[i].temperature == wb.Temperature && kWhiteBalancePresets[i].tint == wb.Tint)
                    m_preset = i;
        if (m_preset == kCustom) {
            m_customTemperature = wb.Temperature;
            m_customTint = wb.Tint;
        }
    }
    FillList();
}

void CDevelopWhiteBalanceGroup::OnImageLoaded()
{
    FillList();
    // The general defaults go in first. For a RAW picture with known camera multipliers the shot's
    // own light then replaces them as the reset value of both sliders; in the other order it would
    // be overwritten.
    OnDefaultsChanged();
    // A RAW picture's shot light, from the camera's multipliers through its colour matrices.
    const RAWRenderSettings* raw = m_callback && IsRawImage() ? m_callback->GetRAWRenderSettings() : nullptr;
    double shot[4] = {1.0, 1.0, 1.0, 1.0};
    if (!raw || !m_callback->GetRawCameraValues(shot))
        return;
    int temperature = m_shotTemperature, tint = m_shotTint;
    // If the conversion fails, the shot values keep what OnImageUnloaded gave them, 4990 K and
    // tint 0.
    if (!NeutralToTemperatureTint(raw->renderParams.CameraProfile, {shot[0], shot[1], shot[2]}, temperature, tint))
        return;
    m_shotTemperature = temperature;
    m_shotTint = tint;
    // A slider's reset brings back the light of the shot.
    SetSliderDefault(kTemperatureSlider, PositionFromTemperature(temperature));
    SetSliderDefault(kTintSlider, tint);
    if (m_preset == kAsShot)
        LoadSliders(m_shotTemperature, m_shotTint);
}

// ---- Curves ----

namespace {
/// Double clicks in a levels box's text.
class DoubleClickFilter : public QObject {
public:
    // The parent owns the filter, so it goes away with the box it serves and needs no deletion by
    // the group.
    DoubleClickFilter(QObject* parent, std::function<void()> onDoubleClick)
        : QObject(parent), m_onDoubleClick(std::move(onDoubleClick))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_onDoubleClick();
            // The double click is consumed here, so the text field does not also select its
            // contents with it.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onDoubleClick;
};

// The plan has no sliders: the curves group loads and stores its values itself. The mask covers
// both the tone curves and the camera curves, so a reset or a preset of this group takes in the
// two together.
DevelopGroupPlan CurvesPlan()
{
    DevelopGroupPlan plan;
    plan.name = u"Curves";
    plan.mask = [](DevelopGroupMask& m) { m.ToneCurves = m.BrightnessContrastCurves = 1; };
    plan.active = BlockActive<&CDevelopParams::ToneCurves>;
    plan.cameraDefaults = true;
    plan.version = BlockVersion<&CDevelopParams::ToneCurves>;
    return plan;
}
} // namespace

// A curve needs two nodes to be one, and the node arrays hold 256. So 0 and 1 become 0, meaning no
// curve, and 300 becomes 256.
int UsableCurveNodeCount(int count)
{
    return count < 2 ? 0 : std::min(count, 256);
}

CDevelopCurvesGroup::CDevelopCurvesGroup(QWidget* parent) : CDevelopGroup(CurvesPlan(), parent)
{
    const CDevelopParams defaults(0);
    m_curves = defaults.ToneCurves;
    m_camera = m_reference = defaults.BrightnessContrastCurves;
}

// The numbering follows the rows of the channel list: 0 composite, 1 red, 2 green, 3 blue. The
// reference points into the group's own settings, so writing through it edits them directly.
DevelopChannelCurve& CDevelopCurvesGroup::Channel(int channel)
{
    DevelopCurveGroup& block = Block();
    switch (channel) {
    case 1: return block.R;
    case 2: return block.G;
    case 3: return block.B;
    default: return block.RGB;
    }
}

void CDevelopCurvesGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    const int top = NextRow(22);
    m_channelLabel = new QLabel(DevelopQText(27760, u"Channel:"), this);
    m_channelLabel->setGeometry(kMargin, top, 52, 22);
    m_channels = new QComboBox(this);
    m_channels->setObjectName(QStringLiteral("27115"));
    m_channels->setGeometry(kMargin + 54, top, 58, 22);
    for (const char* name : {"RGB", "Red", "Green", "Blue"})
        m_channels->addItem(QString::fromLatin1(name));
    // The camera curves are a RAW picture's own: the choice shows for RAW pictures only.
    m_curveSetLabel = new QLabel(DevelopQText(27761, u"Curves:"), this);
    m_curveSetLabel->setGeometry(kMargin + 116, top, 46, 22);
    m_curveSets = new QComboBox(this);
    m_curveSets->setObjectName(QStringLiteral("27124"));
    m_curveSets->setGeometry(kMargin + 162, top, kCurveWidth - 162, 22);
    m_curveSets->addItem(DevelopQText(27762, u"Tone"));
    m_curveSets->addItem(DevelopQText(27763, u"Camera"));
    m_curveSets->setToolTip(DevelopQText(27764, u"Tone curves, or the camera curves of the RAW rendering"));
    m_curveSetLabel->setVisible(IsRawImage() != FALSE);
    m_curveSets->setVisible(IsRawImage() != FALSE);
    const int curveTop = NextRow(kCurveHeight);
    m_curve = new CurveControl(this);
    m_curve->Create(u"CurveControl", RECT{kMargin, curveTop, kMargin + kCurveWidth, curveTop + kCurveHeight}, this,
                    27175);
    // The control is given the address of m_shownHistogram. ShowHistogram later overwrites that
    // member in place and just asks for a repaint, so it depends on this address having been set.
    m_curve->WindowProc(CCM_SETHISTOGRAM, 0, reinterpret_cast<LPARAM>(&m_shownHistogram));
    m_curve->WindowProc(CCM_SETHISTOGRAMCHANNEL, 0, 3);
    m_curve->WindowProc(CCM_SHOWHISTOGRAM, 0, 1);
    const int markerTop = NextRow(16);
    m_marker = new CHistogramMarker(this);
    m_marker->Create(u"", RECT{kMargin, markerTop, kMargin + kCurveWidth, markerTop + 16}, this, 26608);
    // The levels of the shown curve: black point, gamma, white point.
    const int levelsTop = NextRow(24);
    m_black = new QSpinBox(this);
    m_black->setObjectName(QStringLiteral("27128"));
    // Black ends at 253 and white starts at 2, which leaves room for the two levels that must lie
    // between them at either end of the scale.
    m_black->setRange(0, 253);
    m_black->setToolTip(DevelopQText(27718, u"Black point"));
    m_black->setGeometry(kMargin, levelsTop, 64, 22);
    m_gamma = new QDoubleSpinBox(this);
    m_gamma->setObjectName(QStringLiteral("27129"));
    m_gamma->setRange(0.1, 10.0);
    m_gamma->setDecimals(2);
    m_gamma->setSingleStep(0.01);
    m_gamma->setToolTip(DevelopQText(27719, u"Gamma"));
    m_gamma->setGeometry(kMargin + 84, levelsTop, 72, 22);
    m_white = new QSpinBox(this);
    m_white->setObjectName(QStringLiteral("27119"));
    m_white->setRange(2, 255);
    m_white->setToolTip(DevelopQText(27720, u"White point"));
    m_white->setGeometry(kMargin + kCurveWidth - 64, levelsTop, 64, 22);
    const int autoTop = NextRow(24);
    m_autoLevels = new QToolButton(this);
    m_autoLevels->setObjectName(QStringLiteral("27304"));
    m_autoLevels->setText(DevelopQText(27064, u"Auto"));
    m_autoLevels->setToolTip(DevelopQText(27721, u"Black and white points from the picture's histogram"));
    m_autoLevels->setGeometry(kMargin, autoTop, 64, 22);
    QObject::connect(m_autoLevels, &QToolButton::clicked, this, [this] { ApplyAutomaticLevels(true, true); });
    FinishLayout();
    QObject::connect(m_channels, &QComboBox::activated, this, [this](int index) { SelectChannel(index); });
    QObject::connect(m_curveSets, &QComboBox::activated, this, [this](int index) { SelectCurveSet(index); });
    QObject::connect(m_black, &QSpinBox::valueChanged, this, [this](int) { OnLevelsChanged(); });
    QObject::connect(m_white, &QSpinBox::valueChanged, this, [this](int) { OnLevelsChanged(); });
    QObject::connect(m_gamma, &QDoubleSpinBox::valueChanged, this, [this](double) { OnLevelsChanged(); });
    // A right click on a level puts it back (black 0, gamma 1, white 255); a double click on black
    // or white finds it from the picture.
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{m_black, m_gamma, m_white})
        box->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_black, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint&) { SetLevels(0, m_gamma->value(), m_white->value()); });
    QObject::connect(m_gamma, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint&) { SetLevels(m_black->value(), 1.0, m_white->value()); });
    QObject::connect(m_white, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint&) { SetLevels(m_black->value(), m_gamma->value(), 255); });
    if (auto* text = m_black->findChild<QLineEdit*>())
        text->installEventFilter(new DoubleClickFilter(m_black, [this] { ApplyAutomaticLevels(true, false); }));
    if (auto* text = m_white->findChild<QLineEdit*>())
        text->installEventFilter(new DoubleClickFilter(m_white, [this] { ApplyAutomaticLevels(false, true); }));
    ShowChannel();
}

// Shows the levels of the current channel in the boxes and the marker. Signals are blocked,
// because otherwise filling the boxes would count as an edit and write half-updated levels back
// into the curve.
void CDevelopCurvesGroup::ShowLevels()
{
    if (!m_black || !m_white || !m_gamma)
        return;
    const DevelopChannelCurve& curve = Channel(m_channel);
    const QSignalBlocker quietBlack(m_black), quietWhite(m_white), quietGamma(m_gamma);
    const int black = std::clamp(curve.BlackPoint, 0, 253);
    m_black->setValue(black);
    // White is held at least two levels above black: with black at 253 the lowest white shown is
    // 255.
    m_white->setValue(std::clamp(curve.WhitePoint, black + 2, 255));
    m_gamma->setValue(std::isfinite(curve.Gamma) ? std::clamp(curve.Gamma, 0.1, 10.0) : 1.0);
    ShowMarker();
}

void CDevelopCurvesGroup::ShowMarker()
{
    if (!m_marker || !m_black || !m_white || !m_gamma)
        return;
    m_marker->SetLevels(m_black->value(), m_white->value(), m_gamma->value());
    m_marker->update();
}

// Turns a message of the marker under the curve into levels. Whatever the marker does, SetLevels
// decides what is accepted.
void CDevelopCurvesGroup::OnMarker(UINT message, int mark, int value)
{
    if (!m_black || !m_white || !m_gamma)
        return;
    const int black = m_black->value(), white = m_white->value();
    const double gamma = m_gamma->value();
    if (message == kHistogramMarkerMoved) {
        if (mark == CHistogramMarker::Low)
            SetLevels(value, gamma, white);
        else if (mark == CHistogramMarker::High)
            SetLevels(black, gamma, value);
        else if (mark == CHistogramMarker::Mid && m_marker)
            // Two decimals, as the gamma box shows it.
            SetLevels(black, QString::asprintf("%5.2f", std::clamp(m_marker->GetGamma(), 0.1, 10.0)).trimmed().toDouble(),
                      white);
    } else if (message == kHistogramMarkerDoubleClick) {
        if (mark == CHistogramMarker::Low || mark == CHistogramMarker::High)
            ApplyAutomaticLevels(mark == CHistogramMarker::Low, mark == CHistogramMarker::High);
    } else if (message == kHistogramMarkerContextMenu) {
        // A right click puts the mark back: black 0, white 255, gamma 1.
        if (mark == CHistogramMarker::Low)
            SetLevels(0, gamma, white);
        else if (mark == CHistogramMarker::High)
            SetLevels(black, gamma, 255);
        else if (mark == CHistogramMarker::Mid)
            SetLevels(black, 1.0, white);
    }
    // Puts the marks back to the levels in force. This matters when a drag was limited or changed
    // nothing, since the marker would otherwise stay where it was dragged.
    ShowMarker();
}

void CDevelopCurvesGroup::SetLevels(int black, double gamma, int white)
{
    if (!m_black || !m_white || !m_gamma)
        return;
    {
        // The three boxes are filled in silence and reported once. With signals on, the first box
        // would already trigger the check against the old value of another and send a notification
        // of its own.
        const QSignalBlocker quietBlack(m_black), quietWhite(m_white), quietGamma(m_gamma);
        m_black->setValue(black);
        m_white->setValue(white);
        m_gamma->setValue(gamma);
    }
    OnLevelsChanged();
}

// Drops the picture's histograms, so that automatic levels read the next picture, and the
// reference curves, so that the last camera's curves do not serve as the fallback for it.
void CDevelopCurvesGroup::OnImageUnloaded()
{
    m_histograms = HistogramSet();
    ShowHistogram(nullptr);
    m_reference = CDevelopParams(0).BrightnessContrastCurves;
    if (m_curveSets && m_curveSetLabel) {
        m_curveSets->setVisible(IsRawImage() != FALSE);
        m_curveSetLabel->setVisible(IsRawImage() != FALSE);
    }
}

void CDevelopCurvesGroup::OnImageLoaded()
{
    const DevelopCurveGroup* camera = m_callback ? m_callback->GetCameraToneCurves() : nullptr;
    // The picture's own camera curves become the reference if there is none yet. They become the
    // edited camera curves only where the settings brought none, so curves loaded from settings
    // are kept.
    if (m_reference.RGB.NodeCount == 0 && camera) {
        m_reference = *camera;
        if (m_camera.RGB.NodeCount == 0)
            m_camera = *camera;
    }
    const bool raw = IsRawImage() != FALSE;
    if (m_curveSets && m_curveSetLabel) {
        m_curveSets->setVisible(raw);
        m_curveSetLabel->setVisible(raw);
    }
    if (!raw)
        m_curveSet = 0;
    // A grey picture has one channel: its curve is the composite one.
    const bool grey = m_callback && m_callback->IsGrayscaleImage();
    if (m_channels && m_channelLabel) {
        m_channels->setVisible(!grey);
        m_channelLabel->setVisible(!grey);
    }
    if (grey)
        m_channel = 0;
    if (m_channels && m_channels->currentIndex() != m_channel) {
        const QSignalBlocker quiet(m_channels);
        m_channels->setCurrentIndex(m_channel);
    }
    // Comes last because it depends on whether the curve-set list was hidden above and on the
    // channel chosen.
    ShowCurveSet();
}

// Takes in camera curves that the callback can now supply. The reference is replaced either way,
// while curves that already have nodes stay as they are and no notification is sent.
void CDevelopCurvesGroup::ApplyCameraCurves()
{
    const DevelopCurveGroup* camera = m_callback ? m_callback->GetCameraToneCurves() : nullptr;
    if (!camera)
        return;
    m_reference = *camera;
    if (m_camera.RGB.NodeCount != 0)
        return;
    m_camera = m_reference;
    if (m_curveSet == 1)
        ShowChannel();
    // The user did nothing here, so the change goes out without a history entry.
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    NotifyChanged(-1);
    m_recordHistory = record;
}

// Sets the histogram drawn behind the curve. It is separate from m_histograms, from which the
// automatic levels are found; null clears it.
void CDevelopCurvesGroup::ShowHistogram(const HistogramSet* histograms)
{
    m_shownHistogram = histograms ? *histograms : HistogramSet();
    if (m_curve)
        m_curve->update();
}

void CDevelopCurvesGroup::SetHistogram(const HistogramSet* histograms)
{
    if (histograms)
        m_histograms = *histograms;
    else
        m_histograms = HistogramSet();
}

// Finds the black point, the white point or both from the picture's histogram and sets them; an
// end not asked for keeps its value, and so does the gamma. Returns false for the camera curves,
// before the controls exist, or when no histogram can be had.
bool CDevelopCurvesGroup::ApplyAutomaticLevels(bool black, bool white)
{
    // The levels belong to the tone curves; the camera curves have none to set.
    if (!m_black || !m_white || m_curveSet != 0)
        return false;
    // The picture's histograms are read once a picture, when first asked for.
    if (!m_histograms.HasData() && m_callback) {
        const CDIBPtr original = m_callback->GetOriginalImage();
        if (!original.IsValid() || !m_histograms.Compute(original))
            m_histograms = HistogramSet();
    }
    if (!m_histograms.HasData())
        return false;
    // Channel codes of the histogram: 0 red, 1 blue, 2 green, 3 all.
    static constexpr int kCodes[] = {3, 0, 2, 1};
    // The histogram numbers its colours differently from the channel list: channel 2, green, is
    // code 2, but channel 1, red, is code 0 and channel 3, blue, is code 1.
    const int code = kCodes[m_channel & 3];
    // A share of one in ten thousand, so that a few stray pixels do not fix the level.
    constexpr double kShare = 0.0001;
    auto level = [&](bool fromBottom) {
        if (code != 3 || (m_callback && m_callback->IsGrayscaleImage()) || m_histograms.IsGrey())
            return m_histograms.FindLevelForShare(code, kShare, fromBottom);
        // The composite curve takes the darkest (brightest) of the three colours.
        int result = fromBottom ? 255 : 0;
        for (int c : {0, 1, 2}) {
            // With dark ends at 12, 5 and 9 the composite black point is 5, so none of the three
            // colours is cut harder than the share allows.
            const int v = m_histograms.FindLevelForShare(c, kShare, fromBottom);
            result = fromBottom ? std::min(result, v) : std::max(result, v);
        }
        return result;
    };
    int b = black ? level(true) : m_black->value();
    int w = white ? level(false) : m_white->value();
    b = std::clamp(b, 0, 253);
    w = std::clamp(w, b + 2, 255);
    SetLevels(b, m_gamma ? m_gamma->value() : 1.0, w);
    return true;
}

// Takes the boxes into the current channel's curve. The gap is enforced first, then levels and
// gamma are stored, then the curve's end nodes follow, and last the group is switched on and the
// change reported. MoveEndNode reads the nodes back into the same curve.
void CDevelopCurvesGroup::OnLevelsChanged()
{
    if (!m_black || !m_white || !m_gamma)
        return;
    DevelopChannelCurve& curve = Channel(m_channel);
    // The black point stays two levels below the white one: the one moved past stops there.
    int black = m_black->value();
    int white = m_white->value();
    if (black > white - 2) {
        // The box that differs from the stored curve is the one that was moved. With 10 and 100
        // stored, a black of 120 stops at 98; a white of 5 stops at 12, two above the unchanged
        // black.
        if (black != curve.BlackPoint)
            black = white - 2;
        else
            white = black + 2;
        const QSignalBlocker quietBlack(m_black), quietWhite(m_white);
        m_black->setValue(black);
        m_white->setValue(white);
    }
    const double gamma = m_gamma->value();
    // Nothing differs from the stored curve, for instance after a right click on a level already
    // at its default, so no history entry arises.
    if (black == curve.BlackPoint && white == curve.WhitePoint && gamma == curve.Gamma)
        return;
    // Noted before the new levels are stored, since the comparison would fail afterwards. Only an
    // end that moved has its node shifted, so a change of gamma leaves the nodes alone.
    const bool blackMoved = black != curve.BlackPoint;
    const bool whiteMoved = white != curve.WhitePoint;
    curve.BlackPoint = black;
    curve.WhitePoint = white;
    curve.Gamma = gamma;
    if (m_curve)
        m_curve->WindowProc(CCM_SETGAMMA, 0, reinterpret_cast<LPARAM>(&curve.Gamma));
    // The levels act through the curve: black and white are its end nodes.
    if (blackMoved)
        MoveEndNode(false, black);
    if (whiteMoved)
        MoveEndNode(true, white);
    ShowMarker();
    if (m_recordHistory)
        SetEnabledState(1);
    NotifyChanged(0);
}

// Shifts the first or last node of the curve sideways to a level and leaves its height. The points
// are fetched from the control, changed and sent back as x, y pairs in pixels.
void CDevelopCurvesGroup::MoveEndNode(bool last, int level)
{
    if (!m_curve)
        return;
    std::int32_t count = 0;
    // The first call has no buffer and serves to learn the number of points; the second one fills
    // a buffer of that size.
    m_curve->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), 0);
    if (count < 2)
        return;
    std::vector<std::int32_t> pairs(static_cast<std::size_t>(count) * 2);
    m_curve->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), reinterpret_cast<LPARAM>(pairs.data()));
    const auto x = static_cast<std::int32_t>(level / 255.0 * kCurveWidth + 0.5);
    // Reaches the x of a node by reference; its y is the element after it.
    const auto at = [&pairs](std::int32_t node) -> std::int32_t& { return pairs[static_cast<std::size_t>(2 * node)]; };
    // An end node stays at least one pixel outside its neighbour, so the nodes keep their
    // left-to-right order even when the level lies past an inner node.
    if (last)
        at(count - 1) = std::max(x, at(count - 2) + 1);
    else
        at(0) = std::min(x, at(1) - 1);
    m_curve->WindowProc(CCM_SETPOINTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(pairs.data()));
    // The levels stay as set: the pixel grid of the control is coarser than 256 levels.
    ReadNodes(false);
}

void CDevelopCurvesGroup::ShowChannel()
{
    // The camera curves are there for RAW pictures only.
    if (m_curveSet == 1 && m_curveSets && m_curveSets->isHidden())
        m_curveSet = 0;
    if (m_curveSets && m_curveSets->currentIndex() != m_curveSet) {
        const QSignalBlocker quiet(m_curveSets);
        m_curveSets->setCurrentIndex(m_curveSet);
    }
    // The levels go first, because the gamma sent to the curve control at the end is read back
    // from its box.
    ShowLevels();
    if (!m_curve)
        return;
    // Histogram codes: 0 red, 1 blue, 2 green, 3 all; the channels are RGB, red, green, blue.
    static constexpr int kHistogramCodes[] = {3, 0, 2, 1};
    m_curve->WindowProc(CCM_SETHISTOGRAMCHANNEL, 0, kHistogramCodes[m_channel & 3]);
    m_curve->update();
    const DevelopChannelCurve& curve = Channel(m_channel);
    // A channel without a usable curve resets the control, and there are then no points to send.
    const int count = UsableCurveNodeCount(curve.NodeCount);
    if (count == 0) {
        m_curve->WindowProc(CCM_RESET, 0, 0);
        return;
    }
    std::vector<std::int32_t> pairs(static_cast<std::size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        const double x = std::clamp(curve.NodesX[static_cast<std::size_t>(i)], 0.0, 1.0);
        const double y = std::clamp(curve.NodesY[static_cast<std::size_t>(i)], 0.0, 1.0);
        pairs[static_cast<std::size_t>(2 * i)] = DevelopPosition(x, kCurveWidth);
        // The control counts pixels from the top, while a node's y counts from the bottom; y = 1
        // becomes pixel 0.
        pairs[static_cast<std::size_t>(2 * i + 1)] = DevelopPosition(1.0 - y, kCurveHeight);
    }
    m_curve->WindowProc(CCM_SETPOINTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(pairs.data()));
    const double gamma = m_gamma ? m_gamma->value() : 1.0;
    m_curve->WindowProc(CCM_SETGAMMA, 0, reinterpret_cast<LPARAM>(&gamma));
}

void CDevelopCurvesGroup::ShowCurveSet()
{
    // isHidden() tells the list's own state. isVisible() would also be false while the panel
    // around it is not on screen, and the camera set would then be dropped for no reason.
    if (m_curveSets && m_curveSets->isHidden())
        m_curveSet = 0;
    // The camera curves have no levels of their own to edit.
    const bool levels = m_curveSet == 0;
    for (QWidget* control : std::initializer_list<QWidget*>{m_black, m_white, m_gamma, m_autoLevels, m_marker})
        if (control)
            control->setVisible(levels);
    if (m_curve)
        m_curve->WindowProc(CCM_SHOWGAMMA, 0, levels ? 1 : 0);
    ShowChannel();
}

// Switches between tone and camera curves; the camera set is refused for pictures that are not
// RAW. Choosing the set already shown refreshes the controls, which also corrects the list after a
// refusal, and sends no notification.
void CDevelopCurvesGroup::SelectCurveSet(int set)
{
    const int chosen = set == 1 && IsRawImage() ? 1 : 0;
    if (chosen == m_curveSet) {
        ShowCurveSet();
        return;
    }
    m_curveSet = chosen;
    ShowCurveSet();
    NotifyChanged(1);
}

void CDevelopCurvesGroup::SelectChannel(int channel)
{
    m_channel = std::clamp(channel, 0, 3);
    if (m_channels && m_channels->currentIndex() != m_channel)
        m_channels->setCurrentIndex(m_channel);
    ShowChannel();
}

void CDevelopCurvesGroup::OnCurveChanged()
{
    // False means the control had fewer than two points, or a read was already under way; the
    // settings are then unchanged and there is nothing to report.
    if (!ReadNodes(true))
        return;
    if (m_recordHistory)
        SetEnabledState(1);
    NotifyChanged(0);
}

// Copies the control's points into the current channel as fractions from 0 to 1. With
// levelsFromEnds, the composite curve's black and white points are taken from its end nodes;
// MoveEndNode passes false, so that a level just typed is not replaced by its rounded pixel
// position.
bool CDevelopCurvesGroup::ReadNodes(bool levelsFromEnds)
{
    if (!m_curve || m_readingNodes)
        return false;
    std::int32_t count = 0;
    m_curve->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), 0);
    if (count < 2)
        return false;
    // Guards against a second read starting while this one is filling the curve, should an update
    // made on the way report a change.
    m_readingNodes = true;
    std::vector<std::int32_t> pairs(static_cast<std::size_t>(count) * 2);
    m_curve->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), reinterpret_cast<LPARAM>(pairs.data()));
    // The node arrays hold 256 nodes: a longer list is cut there.
    const int used = UsableCurveNodeCount(count);
    DevelopChannelCurve& curve = Channel(m_channel);
    curve.NodeCount = used;
    for (int i = 0; i < used; ++i) {
        curve.NodesX[static_cast<std::size_t>(i)] =
            std::clamp(pairs[static_cast<std::size_t>(2 * i)] / static_cast<double>(kCurveWidth), 0.0, 1.0);
        curve.NodesY[static_cast<std::size_t>(i)] =
            std::clamp(1.0 - pairs[static_cast<std::size_t>(2 * i + 1)] / static_cast<double>(kCurveHeight), 0.0, 1.0);
    }
    // The composite curve's end nodes are its black and white points.
    if (levelsFromEnds && m_channel == 0 && used >= 2) {
        // The inverse of the step in MoveEndNode: a pixel column becomes a level from 0 to 255,
        // rounded. Several levels can share a pixel, so the two do not cancel out exactly.
        const auto level = [](std::int32_t x) {
            return std::clamp(static_cast<int>(x / static_cast<double>(kCurveWidth) * 255.0 + 0.5), 0, 255);
        };
        const int black = std::min(level(pairs[0]), 253);
        curve.BlackPoint = black;
        curve.WhitePoint = std::max(level(pairs[static_cast<std::size_t>(2 * (used - 1))]), black + 2);
        ShowLevels();
    }
    m_readingNodes = false;
    return true;
}

LRESULT CDevelopCurvesGroup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CCN_CHANGED) {
        OnCurveChanged();
        return 0;
    }
    if (message == kHistogramMarkerMoved || message == kHistogramMarkerDoubleClick ||
        message == kHistogramMarkerContextMenu) {
        // The marker packs two values into lParam: which mark in the low word, its level in the
        // high word.
        const auto packed = static_cast<DWORD>(lParam);
        OnMarker(message, LOWORD(packed), HIWORD(packed));
        return 0;
    }
    return CDevelopGroup::WindowProc(message, wParam, lParam);
}

// Writes both curve sets itself, without the base. Fields are copied one at a time, so whatever
// else a curve in out holds is left as it was.
void CDevelopCurvesGroup::GetParameters(CDevelopParams& out)
{
    const auto keep = [](const DevelopChannelCurve& from, DevelopChannelCurve& to) {
        to.NodeCount = from.NodeCount;
        to.NodesX = from.NodesX;
        to.NodesY = from.NodesY;
        to.BlackPoint = from.BlackPoint;
        to.Gamma = from.Gamma;
        to.WhitePoint = from.WhitePoint;
    };
    keep(m_curves.RGB, out.ToneCurves.RGB);
    keep(m_curves.R, out.ToneCurves.R);
    keep(m_curves.G, out.ToneCurves.G);
    keep(m_curves.B, out.ToneCurves.B);
    out.ToneCurves.Active = m_enabled;
    out.ToneCurves.Version = m_version;
    keep(m_camera.RGB, out.BrightnessContrastCurves.RGB);
    keep(m_camera.R, out.BrightnessContrastCurves.R);
    keep(m_camera.G, out.BrightnessContrastCurves.G);
    keep(m_camera.B, out.BrightnessContrastCurves.B);
    out.BrightnessContrastCurves.UseLegacyCameraCurve = m_legacyCameraCurve;
    // One switch serves both sets: the camera curves are stored as active exactly when the tone
    // curves are. Each set keeps its own version.
    out.BrightnessContrastCurves.Active = m_enabled;
    out.BrightnessContrastCurves.Version = m_cameraVersion;
}

void CDevelopCurvesGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    // Either half of the mask is enough, and then both sets are loaded.
    if (mask && !mask->ToneCurves && !mask->BrightnessContrastCurves)
        return;
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    m_version = in.ToneCurves.Version;
    m_cameraVersion = in.BrightnessContrastCurves.Version;
    // Older settings' camera curve also chooses the working space: it stays whichever nodes load.
    m_legacyCameraCurve = in.BrightnessContrastCurves.UseLegacyCameraCurve;
    const auto load = [](const DevelopChannelCurve& from, DevelopChannelCurve& to) {
        // Levels out of range take their defaults.
        const bool levels = from.BlackPoint >= 0 && from.WhitePoint <= 255 && from.BlackPoint < from.WhitePoint;
        to.BlackPoint = levels ? from.BlackPoint : 0;
        to.WhitePoint = levels ? from.WhitePoint : 255;
        to.Gamma = std::isfinite(from.Gamma) && from.Gamma >= 0.1 && from.Gamma <= 10.0 ? from.Gamma : 1.0;
        // A curve without usable nodes becomes the straight line from 0,0 to 1,1, which changes
        // nothing, so the channel has two nodes that can be edited.
        const int count = UsableCurveNodeCount(from.NodeCount);
        if (count == 0) {
            to.NodeCount = 2;
            to.NodesX[0] = to.NodesY[0] = 0.0;
            to.NodesX[1] = to.NodesY[1] = 1.0;
            return;
        }
        to.NodeCount = count;
        to.NodesX = from.NodesX;
        to.NodesY = from.NodesY;
    };
    load(in.ToneCurves.RGB, m_curves.RGB);
    load(in.ToneCurves.R, m_curves.R);
    load(in.ToneCurves.G, m_curves.G);
    load(in.ToneCurves.B, m_curves.B);
    // Camera curves of the settings count when all four have nodes; else the picture's own.
    const DevelopCurveGroup& camera = in.BrightnessContrastCurves;
    if (IsRawImage() && camera.Active && camera.RGB.NodeCount > 0 && camera.R.NodeCount > 0 &&
        camera.G.NodeCount > 0 && camera.B.NodeCount > 0) {
        m_camera = camera;
        for (DevelopChannelCurve* curve : {&m_camera.RGB, &m_camera.R, &m_camera.G, &m_camera.B})
            curve->NodeCount = std::clamp(curve->NodeCount, 0, 256);
    } else {
        m_camera = m_reference;
        // Back to the tone curves, since the camera curves are now just the reference and not
        // something the settings brought.
        m_curveSet = 0;
    }
    ShowCurveSet();
    SetEnabledState(in.ToneCurves.Active || camera.Active);
    m_recordHistory = record;
    UpdateAtDefaults();
}

// ---- Rotate ----

namespace {

// The slider covers five degrees to either side in tenths. It has no load or store function,
// because the angle is split between it and m_coarse; the group reads and writes the angle itself.
DevelopGroupPlan RotatePlan()
{
    DevelopGroupPlan plan;
    plan.name = u"Rotate";
    plan.mask = [](DevelopGroupMask& m) { m.Rotation = 1; };
    plan.active = BlockActive<&CDevelopParams::Rotation>;
    plan.version = BlockVersion<&CDevelopParams::Rotation>;
    plan.sliders.push_back({CDevelopRotateGroup::kFineSlider, u"Straighten", -50, 50, nullptr, nullptr});
    return plan;
}

} // namespace

CDevelopRotateGroup::CDevelopRotateGroup(QWidget* parent) : CDevelopGroup(RotatePlan(), parent) {}

int CDevelopRotateGroup::NextQuarterTurn(int turn, bool clockwise)
{
    // Clockwise 0 → 1 → 2 → −1 → 0; the other way round the reverse.
    static constexpr int kClockwise[] = {0, 1, 2, -1};
    int index = 0;
    for (int i = 0; i < 4; ++i)
        if (kClockwise[i] == turn)
            index = i;
    // Three steps on in a ring of four are one step back. From -1 clockwise, index 3 goes to 0,
    // not rotated; from 0 the other way, index 0 goes to 3, which is -1. A turn not in the table
    // counts as 0.
    return kClockwise[(index + (clockwise ? 1 : 3)) % 4];
}

void CDevelopRotateGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    const int top = NextRow(24);
    auto* left = new QToolButton(this);
    left->setText(QStringLiteral("\u21b6"));
    left->setToolTip(QStringLiteral("Rotate left"));
    left->setGeometry(kMargin, top, 28, 22);
    auto* right = new QToolButton(this);
    right->setText(QStringLiteral("\u21b7"));
    right->setToolTip(QStringLiteral("Rotate right"));
    right->setGeometry(kMargin + 30, top, 28, 22);
    auto* down = new QToolButton(this);
    down->setText(QStringLiteral("-5\u00b0"));
    down->setGeometry(kMargin + 130, top, 36, 22);
    auto* up = new QToolButton(this);
    up->setText(QStringLiteral("+5\u00b0"));
    up->setGeometry(kMargin + 170, top, 36, 22);
    m_turnText = new QLabel(this);
    m_turnText->setGeometry(kMargin + 62, top, 66, 22);
    m_straighten = new QToolButton(this);
    m_straighten->setText(QStringLiteral("\u2220"));
    m_straighten->setToolTip(QString::fromStdU16String(GroupText(26122, u"Draw a line on the picture that should be level")));
    m_straighten->setCheckable(true);
    m_straighten->setGeometry(kMargin + 210, top, 28, 22);
    QObject::connect(m_straighten, &QToolButton::clicked, this, [this](bool on) {
        if (on)
            StartStraightenTool();
        else if (m_callback)
            m_callback->ReactivateTab();
        // The click has already toggled the button. It is set again from the tool actually on the
        // view, so it comes up when the tool could not be opened.
        OnToolChanged();
    });
    QObject::connect(left, &QToolButton::clicked, this, [this] { TurnQuarter(false); });
    QObject::connect(right, &QToolButton::clicked, this, [this] { TurnQuarter(true); });
    QObject::connect(down, &QToolButton::clicked, this, [this] { StepStraighten(-1); });
    QObject::connect(up, &QToolButton::clicked, this, [this] { StepStraighten(1); });
    FinishLayout();
    UpdateTexts();
}

// The sign is put into words: -2.5 reads as 2.5 degrees left. Zero has a text of its own, which
// doubles as the slider's caption.
std::u16string CDevelopRotateGroup::AngleText(double angle)
{
    if (angle == 0.0)
        return GroupText(kAngleZeroText, u"Straighten");
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%3.1f ", std::fabs(angle));
    return QString::fromLatin1(buffer).toStdU16String() +
           (angle < 0 ? GroupText(kAngleLeftText, u"degrees left") : GroupText(kAngleRightText, u"degrees right"));
}

void CDevelopRotateGroup::UpdateTexts()
{
    if (m_turnText) {
        const int index = m_quarter == 0 ? 0 : m_quarter == 1 ? 1 : m_quarter == -1 ? 2 : 3;
        static constexpr const char16_t* kFallback[] = {u"Not rotated", u"Rotated right", u"Rotated left",
                                                        u"Rotated 180\u00b0"};
        m_turnText->setText(QString::fromStdU16String(GroupText(kTurnTexts[index], kFallback[index])));
    }
    if (CFancySlider* fine = GetSlider(kFineSlider)) {
        // Written back because carrying between the five-degree steps changes m_fine without the
        // slider having moved there.
        fine->SetValue(m_fine);
        fine->GetBitmapSlider()->SetCaption(AngleText(GetStraightenAngle()));
        fine->update();
    }
}

// Splits an angle into whole five-degree steps and tenths for the slider. 12.3 gives 2 steps and
// 23 tenths; -12.3 gives -2 and -23, because trunc and the integer division both go towards zero.
// An angle that is not finite counts as 0.
void CDevelopRotateGroup::SetStraightenAngle(double angle)
{
    const double x = std::isfinite(angle) ? std::clamp(angle, -45.0, 45.0) : 0.0;
    m_coarse = static_cast<int>(std::trunc(x)) / 5;
    m_fine = DevelopPosition(x - 5.0 * m_coarse, 10.0);
    UpdateTexts();
}

void CDevelopRotateGroup::StartStraightenTool()
{
    if (!m_callback)
        return;
    auto* tool = dynamic_cast<CRotateAngleTool*>(m_callback->SetViewTool(kStraightenToolKind));
    if (tool) {
        tool->Attach(this);
        tool->SetEnabled(1);
        tool->m_cursorKind = 2; // the cross
    }
    OnToolChanged();
}

// The button mirrors the view: pressed exactly while a straighten tool is on it. Call this
// whenever the tool may have changed.
void CDevelopRotateGroup::OnToolChanged()
{
    if (m_straighten)
        m_straighten->setChecked(m_callback && dynamic_cast<CRotateAngleTool*>(m_callback->GetViewTool()));
}

void CDevelopRotateGroup::OnNotify(int code, void* data)
{
    if (!data)
        return;
    if (code == CGeometryCropTool::kWheel) {
        // Tenths of a degree, carried into and out of the five-degree steps.
        const int c = *static_cast<const int*>(data) + m_fine;
        // A fine value of 48 with a wheel step of 5 makes 53, which becomes one more coarse step
        // and 3 tenths. In the outermost step the wheel is ignored instead, with no notification.
        if (c >= 50) {
            if (m_coarse >= 8)
                return;
            ++m_coarse;
            m_fine = c - 50;
        } else if (c <= -50) {
            if (m_coarse <= -8)
                return;
            --m_coarse;
            m_fine = c + 50;
        } else {
            m_fine = c;
        }
        UpdateTexts();
        SetEnabledState(1);
        NotifyChanged(0);
    } else if (code == CRotateAngleTool::kAngle) {
        // The drawn line becomes level, or plumb when it is nearer upright.
        double x = GetStraightenAngle() - *static_cast<const double*>(data);
        // Brings the angle back within 45 degrees by a quarter turn. A line at -80 on an unturned
        // picture gives 80 and then -10, so a nearly upright line ends up plumb.
        if (x > 45.0)
            x -= 90.0;
        else if (x < -45.0)
            x += 90.0;
        SetStraightenAngle(x);
        SetEnabledState(1);
        // The tool goes once its own click is over; the tab's tool comes back.
        QTimer::singleShot(0, this, [this] {
            // This runs later from the event loop. The group is the timer's context object, so the
            // call is dropped if the group has been destroyed by then.
            if (m_callback)
                m_callback->ReactivateTab();
            OnToolChanged();
            NotifyChanged(0);
            if (m_callback)
                m_callback->OnSettingsChanged(1);
        });
    }
}

void CDevelopRotateGroup::TurnQuarter(bool clockwise)
{
    m_quarter = NextQuarterTurn(m_quarter, clockwise);
    UpdateTexts();
    SetEnabledState(1);
    NotifyChanged(0);
}

void CDevelopRotateGroup::StepStraighten(int direction)
{
    // To the next whole five degrees that way: from inside a step to its edge, from the step's
    // far end (the fine slider at its stop) by exactly five degrees.
    if (direction < 0) {
        if (m_fine != 50)
            --m_coarse;
        m_coarse = std::max(m_coarse, -8);
    } else {
        if (m_fine != -50)
            ++m_coarse;
        m_coarse = std::min(m_coarse, 8);
    }
    m_fine = 0;
    UpdateTexts();
    SetEnabledState(1);
    NotifyChanged(0);
}

void CDevelopRotateGroup::OnSliderChanged(int id)
{
    if (id == kFineSlider) {
        m_fine = GetSliderPosition(kFineSlider);
        // A move to either end carries into the next five-degree step, so a drag goes on past it.
        if (m_fine == 50 && m_coarse < 8) {
            ++m_coarse;
            m_fine = 0;
        } else if (m_fine == -50 && m_coarse > -8) {
            --m_coarse;
            m_fine = 0;
        }
        // After a carry the angle is the same, since one step and 50 tenths equal two steps and
        // none. The slider itself must go back to its middle, which happens here.
        UpdateTexts();
    }
    CDevelopGroup::OnSliderChanged(id);
}

// The base is not called, because the slider has no store function; the four fields here are what
// the group has to give.
void CDevelopRotateGroup::GetParameters(CDevelopParams& out)
{
    out.Rotation.Active = m_enabled;
    out.Rotation.Version = m_version;
    out.Rotation.Rotate90 = m_quarter;
    out.Rotation.StraightenAngle = GetStraightenAngle();
}

void CDevelopRotateGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    if (mask && !mask->Rotation)
        return;
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    m_version = in.Rotation.Version;
    const int turn = in.Rotation.Rotate90;
    // Only the three known turns are taken; another number in the settings counts as not rotated.
    m_quarter = (turn == 1 || turn == -1 || turn == 2) ? turn : 0;
    SetStraightenAngle(in.Rotation.StraightenAngle);
    SetEnabledState(in.Rotation.Active);
    m_recordHistory = record;
    UpdateAtDefaults();
}

// ---- Histogram ----

CDevelopHistogramGroup::CDevelopHistogramGroup(QWidget* parent)
    : CDevelopGroup(DevelopGroupPlan{u"Histogram", nullptr, nullptr, nullptr, {}}, parent)
{
}

void CDevelopHistogramGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    // The histogram starts at the top margin, using the header row that the base had set aside.
    m_bottom = kMargin;
    const int top = NextRow(96);
    m_display = new HistogramDisplay(this);
    m_display->Create(u"HistogramDisplay", RECT{kMargin, top, kWidth - kMargin, top + 96}, this, 123);
    m_display->SetMargins(0, 5, 0, 0);
    m_display->SetBackgroundColors(0, 0x202020);
    m_display->show();
    const int row = NextRow(18);
    m_shadows = new QLabel(this);
    m_shadows->setGeometry(kMargin, row, 100, 18);
    m_shadows->setToolTip(QStringLiteral("Shadows clipped to black"));
    m_highlights = new QLabel(this);
    m_highlights->setGeometry(kWidth - kMargin - 100, row, 100, 18);
    m_highlights->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_highlights->setToolTip(QStringLiteral("Highlights clipped to white"));
    FinishLayout();
}

void CDevelopHistogramGroup::OnImageLoaded()
{
    if (!m_display)
        return;
    // A grey picture shows its luminance only.
    const bool grey = m_callback && m_callback->IsGrayscaleImage();
    m_display->SetShownCurves(grey ? 0 : 1, grey ? 0 : 1, grey ? 0 : 1, grey ? 1 : 0);
}

void CDevelopHistogramGroup::OnImageUnloaded()
{
    SetHistogram(nullptr);
    ShowClipping(0.0, 0.0);
}

// Null draws an empty set, so the curves of the last picture do not stay on show.
void CDevelopHistogramGroup::SetHistogram(const HistogramSet* histograms)
{
    if (!m_display)
        return;
    const HistogramSet empty;
    m_display->SetHistogramSet(histograms ? histograms : &empty);
    m_display->update();
}

// No text for nothing clipped, and the negated test treats a value that is not a number the same
// way. 0.00005 gives "< 0.01%", because two decimals would show it as zero; 0.1234 gives "12.34%".
// Shares above 1 are shown as 100%.
std::u16string CDevelopHistogramGroup::ClippingText(double fraction)
{
    if (!(fraction > 0.0))
        return {};
    if (fraction < 0.0001)
        return u"< 0.01%";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%5.2lf%%", std::min(fraction, 1.0) * 100.0);
    return QString::fromLatin1(buffer).trimmed().toStdU16String();
}

void CDevelopHistogramGroup::ShowClipping(double shadows, double highlights)
{
    if (m_shadows)
        m_shadows->setText(QString::fromStdU16String(ClippingText(shadows)));
    if (m_highlights)
        m_highlights->setText(QString::fromStdU16String(ClippingText(highlights)));
}

QString CDevelopHistogramGroup::GetShadowText() const
{
    return m_shadows ? m_shadows->text() : QString();
}

QString CDevelopHistogramGroup::GetHighlightText() const
{
    return m_highlights ? m_highlights->text() : QString();
}

// ---- The group tables ----

namespace {

// Lets the slider tables read fields of different number types as an int position; a fraction
// would be cut off.
template <class T> int Whole(T value)
{
    return static_cast<int>(value);
}

// Makes two small functions for a settings block that return references to its active flag and
// version. A plan can hold them as plain functions and use them for reading and writing alike. The
// flag's name is a parameter because two blocks call it bActive.
#define ORQUIL_GROUP_ACCESS(NAME, BLOCK, ACTIVE)                                                                      \
    std::int32_t& NAME##Active(CDevelopParams& p) { return p.BLOCK.ACTIVE; }                                          \
    std::int32_t& NAME##Version(CDevelopParams& p) { return p.BLOCK.Version; }

ORQUIL_GROUP_ACCESS(Exposure, Exposure, Active)
ORQUIL_GROUP_ACCESS(WhiteBalance, WhiteBalance, Active)
ORQUIL_GROUP_ACCESS(SplitTone, SplitTone, Active)
ORQUIL_GROUP_ACCESS(PostCrop, PostCropVignette, Active)
ORQUIL_GROUP_ACCESS(SoftFocus, SoftFocus, Active)
ORQUIL_GROUP_ACCESS(CrossProcess, Style, Active)
ORQUIL_GROUP_ACCESS(Sharpening, Sharpening, Active)
ORQUIL_GROUP_ACCESS(Noise, NoiseReduction, Active)
ORQUIL_GROUP_ACCESS(Aberration, ChromaticAberration, bActive)
ORQUIL_GROUP_ACCESS(Lens, LensDistortion, bActive)
ORQUIL_GROUP_ACCESS(Perspective, Perspective, Active)
ORQUIL_GROUP_ACCESS(Vignette, Vignette, Active)
#undef ORQUIL_GROUP_ACCESS

namespace {

// What a slider's position means, as the user reads it beside the caption.
std::u16string PercentText(int position)
{
    return QString::number(position).toStdU16String() + u" %";
}

std::u16string ExposureText(int position)
{
    // Hundredths of a stop.
    const QString stops = QString::number(std::abs(position) / 100.0, 'f', 2);
    return ((position > 0 ? QStringLiteral("+") : position < 0 ? QStringLiteral("\u2212") : QString()) + stops +
            QStringLiteral(" EV"))
        .toStdU16String();
}

std::u16string TemperatureText(int position)
{
    return QString::number(TemperatureFromPosition(position)).toStdU16String() + u" K";
}

} // namespace

// A double setting shown as a whole position of value × 100: a share, in per cent.
#define ORQUIL_FRACTION(ID, CAPTION, MIN, MAX, FIELD)                                                                 \
    DevelopSliderPlan                                                                                                \
    {                                                                                                                \
        ID, CAPTION, MIN, MAX, [](const CDevelopParams& p) { return DevelopPosition(p.FIELD, 100.0); },              \
            [](CDevelopParams& p, int v) { p.FIELD = v / 100.0; }, PercentText                                       \
    }
// An int setting shown as it is.
#define ORQUIL_WHOLE(ID, CAPTION, MIN, MAX, FIELD)                                                                    \
    DevelopSliderPlan                                                                                                \
    {                                                                                                                \
        ID, CAPTION, MIN, MAX, [](const CDevelopParams& p) { return Whole(p.FIELD); },                               \
            [](CDevelopParams& p, int v) { p.FIELD = v; }                                                            \
    }

// Exposure covers two stops each way in hundredths, so position 150 is stored as 1.5. The mask
// also names the treatment, which has no slider here: CDevelopExposureGroup loads and stores it,
// and the group's reset has to include it.
DevelopGroupPlan ExposurePlan()
{
    return {u"Exposure",
            [](DevelopGroupMask& m) {
                m.Treatment = m.Exposure = m.HighlightRecovery = m.Contrast = m.FillLight = m.Saturation = m.Vibrance =
                    m.Clarity = 1;
            },
            ExposureActive,
            ExposureVersion,
            {DevelopSliderPlan{27288, u"Exposure", -200, 200,
                               [](const CDevelopParams& p) { return DevelopPosition(p.Exposure.Exposure, 100.0); },
                               [](CDevelopParams& p, int v) { p.Exposure.Exposure = v / 100.0; }, ExposureText},
             ORQUIL_FRACTION(27293, u"Highlights", 0, 100, Exposure.HighlightRecovery),
             ORQUIL_FRACTION(27303, u"Fill light", 0, 100, Exposure.FillLight),
             ORQUIL_WHOLE(27289, u"Contrast", -100, 100, Exposure.Contrast),
             ORQUIL_WHOLE(27295, u"Saturation", -100, 100, Exposure.Saturation),
             ORQUIL_WHOLE(27382, u"Vibrance", -100, 100, Exposure.Vibrance),
             ORQUIL_FRACTION(27383, u"Clarity", -100, 100, Exposure.ClarityStrength)},
            true};
}

// The store function writes the temperature of the slider's position.
// CDevelopWhiteBalanceGroup::GetParameters then puts the exact value over it where one is held.
DevelopGroupPlan WhiteBalancePlan()
{
    return {u"White Balance",
            [](DevelopGroupMask& m) { m.WhiteBalance = 1; },
            WhiteBalanceActive,
            WhiteBalanceVersion,
            {DevelopSliderPlan{27292, u"Temperature", -100, 100,
                               [](const CDevelopParams& p) { return PositionFromTemperature(p.WhiteBalance.Temperature); },
                               [](CDevelopParams& p, int v) { p.WhiteBalance.Temperature = TemperatureFromPosition(v); },
                               TemperatureText},
             ORQUIL_WHOLE(27294, u"Tint", -100, 100, WhiteBalance.Tint),
             ORQUIL_WHOLE(27295, u"Strength", 0, 100, WhiteBalance.Strength)}};
}

DevelopGroupPlan SplitTonePlan()
{
    return {u"Split Tone",
            [](DevelopGroupMask& m) { m.SplitTone = 1; },
            SplitToneActive,
            SplitToneVersion,
            {ORQUIL_WHOLE(27600, u"Highlight hue", 0, 360, SplitTone.HighlightsHue),
             ORQUIL_WHOLE(27601, u"Highlight saturation", 0, 100, SplitTone.HighlightsSaturation),
             // The render's balance reaches its ends at ±50: further would do nothing.
             ORQUIL_WHOLE(27602, u"Balance", -50, 50, SplitTone.Balance),
             ORQUIL_WHOLE(27603, u"Shadow hue", 0, 360, SplitTone.ShadowsHue),
             ORQUIL_WHOLE(27604, u"Shadow saturation", 0, 100, SplitTone.ShadowsSaturation)}};
}

DevelopGroupPlan PostCropPlan()
{
    return {u"Post-Crop Vignette",
            [](DevelopGroupMask& m) { m.PostCropVignette = 1; },
            PostCropActive,
            PostCropVersion,
            {ORQUIL_FRACTION(27610, u"Strength", -100, 100, PostCropVignette.Strength),
             ORQUIL_FRACTION(27611, u"Radius", 0, 100, PostCropVignette.Radius),
             ORQUIL_FRACTION(27612, u"Feathering", 0, 100, PostCropVignette.Feathering),
             ORQUIL_FRACTION(27613, u"Roundness", -100, 100, PostCropVignette.Roundness)}};
}

DevelopGroupPlan SoftFocusPlan()
{
    return {u"Soft Focus",
            [](DevelopGroupMask& m) { m.SoftFocus = 1; },
            SoftFocusActive,
            SoftFocusVersion,
            {ORQUIL_FRACTION(27620, u"Strength", 0, 100, SoftFocus.Strength),
             ORQUIL_FRACTION(27621, u"Brightness", -100, 100, SoftFocus.Brightness),
             ORQUIL_FRACTION(27622, u"Contrast", -100, 100, SoftFocus.Contrast),
             ORQUIL_FRACTION(27623, u"Tonal width", 0, 100, SoftFocus.TonalWidth)}};
}

DevelopGroupPlan CrossProcessPlan()
{
    return {u"Cross Process",
            [](DevelopGroupMask& m) { m.Style = 1; },
            CrossProcessActive,
            CrossProcessVersion,
            {ORQUIL_FRACTION(27630, u"Strength", 0, 100, Style.CrossProcessStrength)}};
}

// Position 40 is stored as an amount of 120, and 120 loads as position 40. The masking slider is
// the one listed as an Alt probe, so holding Alt on it asks for another preview.
DevelopGroupPlan SharpeningPlan()
{
    // The amount is kept as three times the slider position.
    return {u"Sharpening",
            [](DevelopGroupMask& m) { m.Sharpening = 1; },
            SharpeningActive,
            SharpeningVersion,
            {DevelopSliderPlan{27640, u"Amount", 0, 100,
                               [](const CDevelopParams& p) { return DevelopPosition(p.Sharpening.Amount, 1.0 / 3.0); },
                               [](CDevelopParams& p, int v) { p.Sharpening.Amount = v * 3; }},
             ORQUIL_WHOLE(27641, u"Radius", 1, 20, Sharpening.Radius),
             ORQUIL_WHOLE(27642, u"Threshold", 0, 100, Sharpening.Threshold),
             ORQUIL_WHOLE(27646, u"Detail", 0, 100, Sharpening.Detail),
             ORQUIL_WHOLE(27647, u"Masking", 0, 100, Sharpening.MaskAmount)},
            true,
            {27647}};
}

// All three sliders are Alt probes. The luminance strength depends on the luminance slider, which
// CDevelopNoiseReductionGroup looks after.
DevelopGroupPlan NoisePlan()
{
    return {u"Noise Reduction",
            [](DevelopGroupMask& m) { m.NoiseReduction = 1; },
            NoiseActive,
            NoiseVersion,
            {ORQUIL_FRACTION(27650, u"Luminance", 0, 100, NoiseReduction.Luma),
             ORQUIL_FRACTION(27651, u"Luminance strength", 0, 100, NoiseReduction.LumaStrength),
             ORQUIL_FRACTION(27652, u"Colour", 0, 100, NoiseReduction.Color)},
            true,
            {27650, 27651, 27652}};
}

// The defringe radius and colour start at 1, unlike the strength, whose 0 is a valid setting.
DevelopGroupPlan AberrationPlan()
{
    return {u"Chromatic Aberration",
            [](DevelopGroupMask& m) { m.ChromaticAberration = 1; },
            AberrationActive,
            AberrationVersion,
            {ORQUIL_WHOLE(27660, u"Red/Cyan", -100, 100, ChromaticAberration.nRedCyan),
             ORQUIL_WHOLE(27661, u"Blue/Yellow", -100, 100, ChromaticAberration.nBlueYellow),
             ORQUIL_WHOLE(27662, u"Defringe", 0, 100, ChromaticAberration.nDefringeStrength),
             ORQUIL_WHOLE(27663, u"Defringe radius", 1, 20, ChromaticAberration.nDefringeRadius),
             // The hue of the fringes taken out: 50 is the purple of most lenses.
             ORQUIL_WHOLE(27664, u"Defringe colour", 1, 100, ChromaticAberration.nDefringeColor)}};
}

DevelopGroupPlan LensPlan()
{
    return {u"Lens Distortion",
            [](DevelopGroupMask& m) { m.LensDistortion = 1; },
            LensActive,
            LensVersion,
            {ORQUIL_WHOLE(27321, u"Correction", -100, 100, LensDistortion.nCorrection)}};
}

DevelopGroupPlan PerspectivePlan()
{
    return {u"Perspective",
            [](DevelopGroupMask& m) { m.Perspective = 1; },
            PerspectiveActive,
            PerspectiveVersion,
            {ORQUIL_WHOLE(27325, u"Vertical", -100, 100, Perspective.Vertical),
             ORQUIL_WHOLE(27323, u"Horizontal", -100, 100, Perspective.Horizontal),
             ORQUIL_WHOLE(27324, u"Horizontal trapezoid", -100, 100, Perspective.TrapezoidH),
             ORQUIL_WHOLE(27326, u"Vertical trapezoid", -100, 100, Perspective.TrapezoidV)}};
}

DevelopGroupPlan VignettePlan()
{
    return {u"Vignetting",
            [](DevelopGroupMask& m) { m.Vignette = 1; },
            VignetteActive,
            VignetteVersion,
            {ORQUIL_WHOLE(27516, u"Strength", 0, 100, Vignette.Strength),
             ORQUIL_WHOLE(27517, u"Radius", 1, 100, Vignette.Radius)}};
}

#undef ORQUIL_FRACTION
#undef ORQUIL_WHOLE

} // namespace

CDevelopNoiseReductionGroup::CDevelopNoiseReductionGroup(QWidget* parent) : CDevelopGroup(NoisePlan(), parent) {}

void CDevelopNoiseReductionGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    UpdateSliderStates();
}

// After the base, because the strength slider's state depends on the luminance value just loaded.
void CDevelopNoiseReductionGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    CDevelopGroup::SetParameters(in, mask);
    UpdateSliderStates();
}

void CDevelopNoiseReductionGroup::OnImageLoaded()
{
    UpdateSliderStates();
}

void CDevelopNoiseReductionGroup::OnSliderChanged(int id)
{
    UpdateSliderStates();
    CDevelopGroup::OnSliderChanged(id);
}

// The luminance strength can be moved only while the luminance amount is not zero, and the colour
// slider only for a picture that has colour. Disabling leaves the values as they are, so they are
// still stored.
void CDevelopNoiseReductionGroup::UpdateSliderStates()
{
    if (CFancySlider* strength = GetSlider(kLumaStrength))
        strength->setEnabled(GetSliderPosition(kLuma) != 0);
    if (CFancySlider* color = GetSlider(kColor))
        color->setEnabled(!(m_callback && m_callback->IsGrayscaleImage()));
}

// Makes the groups of a tab in the order they are stacked. They are constructed but not built:
// CreateGroup has still to be called on each. A tab number outside 0 to 3 gives an empty list.
std::vector<CDevelopGroup*> MakeDevelopGroups(int tab, QWidget* parent)
{
    std::vector<CDevelopGroup*> groups;
    switch (tab) {
    case 0:
        // The column's order: tone and light first, colour, the curves, the effects, then what
        // the RAW picture is written into.
        groups.push_back(new CDevelopHistogramGroup(parent));
        groups.push_back(new CDevelopExposureGroup(parent));
        groups.push_back(new CDevelopWhiteBalanceGroup(parent));
        groups.push_back(new CDevelopLightingGroup(parent));
        groups.push_back(new CDevelopAdvancedColorGroup(parent));
        groups.push_back(new CDevelopBlackAndWhiteGroup(parent));
        groups.push_back(new CDevelopCurvesGroup(parent));
        // Taken by value because the elements of an initializer list are const; the copy can then
        // be moved into the group.
        for (DevelopGroupPlan plan : {SoftFocusPlan(), CrossProcessPlan(), SplitTonePlan(), PostCropPlan()})
            groups.push_back(new CDevelopGroup(std::move(plan), parent));
        groups.push_back(new CDevelopOutputProfileGroup(parent));
        break;
    case 1:
        groups.push_back(new CDevelopPreviewGroup(parent));
        groups.push_back(new CDevelopGroup(SharpeningPlan(), parent));
        groups.push_back(new CDevelopNoiseReductionGroup(parent));
        groups.push_back(new CDevelopGroup(AberrationPlan(), parent));
        break;
    case 2:
        groups.push_back(new CDevelopGroup(LensPlan(), parent));
        groups.push_back(new CDevelopRotateGroup(parent));
        groups.push_back(new CDevelopGroup(PerspectivePlan(), parent));
        groups.push_back(new CDevelopGroup(VignettePlan(), parent));
        groups.push_back(new CDevelopCropGroup(parent));
        break;
    case 3:
        groups.push_back(new CDevelopSpotHealGroup(parent));
        groups.push_back(new CDevelopRedEyeGroup(parent));
        break;
    default: break;
    }
    return groups;
}

// Turns a point of the shown picture into one of the source, both as fractions from 0 to 1, by
// undoing the geometry of the present settings. Without a callback or a picture size the point is
// returned as it came in, limited to the picture.
void CDevelopGroup::ShownPointOnSource(double fx, double fy, double& sx, double& sy) const
{
    sx = std::clamp(std::isfinite(fx) ? fx : 0.0, 0.0, 1.0);
    sy = std::clamp(std::isfinite(fy) ? fy : 0.0, 0.0, 1.0);
    if (!m_callback)
        return;
    const SIZE full = m_callback->GetFullImageSize();
    if (full.cx < 1 || full.cy < 1)
        return;
    // The present settings and the RAW orientation are both needed, since each affects where a
    // shown point lies in the source.
    CDevelopParams settings(0);
    m_callback->GetDevelopSettings(settings);
    int angle = 0, mirror = 0;
    m_callback->GetRawOrientation(angle, mirror);
    DevelopGeometryMapper mapper(&settings, full, angle, mirror);
    // The mapping works from the sizes computed here, so this has to come before it.
    mapper.ComputeSizes();
    mapper.MapFractionToSource(sx, sy, m_callback->GetDevelopedImageSize(), full, &sx, &sy);
    // A point near the edge of a turned or corrected picture can map to just outside the source;
    // callers count on a fraction within it.
    sx = std::clamp(sx, 0.0, 1.0);
    sy = std::clamp(sy, 0.0, 1.0);
}

// Opens or closes a drag tool on the picture for the given observer. Closing affects a drag tool
// alone; a tool of another kind stays. Returns the new tool, or null after closing and when the
// view gave no drag tool.
CEditViewTool* CDevelopGroup::ActivatePictureDragTool(bool on, int toolKind, IObserver* observer, bool targetDown)
{
    if (!m_callback)
        return nullptr;
    auto* current = dynamic_cast<CDragTool*>(m_callback->GetViewTool());
    if (!on) {
        if (current) {
            current->Detach(observer);
            m_callback->ClearViewTool();
        }
        return nullptr;
    }
    if (targetDown)
        m_callback->StartingTargetedAdjustment(this);
    // Asked for again, because the announcement above may have made another group close its tool
    // and the earlier pointer would then be stale.
    current = dynamic_cast<CDragTool*>(m_callback->GetViewTool());
    if (current)
        current->Detach(observer); // a tool of another owner is replaced by the group's own
    auto* tool = dynamic_cast<CDragTool*>(m_callback->SetViewTool(toolKind));
    if (!tool)
        return nullptr;
    tool->Attach(observer);
    // A movement of one pixel already counts as a drag, so the adjustment follows the pointer at
    // once.
    tool->SetDragThreshold(1, 1);
    const QCursor cursor(Qt::SizeVerCursor);
    tool->SetCursor(&cursor);
    return tool;
}
