// The advanced colour group of the Tune tab.

#include "develop/page/CDevelopAdvancedColorGroup.h"
#include "develop/page/DevelopTexts.h"

#include "core/RegistrySettings.h"
#include "edit/develop/DevelopPresets.h"
#include "edit/viewtools/CDragTool.h"
#include "platform/registry/Registry.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// Hosts two editors for one parameter block, AdvancedHSL, and shows one at a time according to
// m_mode. Settings come in through SetParameters, which loads both subgroups and then picks the
// mode; they go out through GetParameters, which asks only the subgroup shown. A choice in the
// list goes through ChooseMode, which also stores it in the registry, while ShowMode alone leaves
// the registry as it is. Drag reports from the view arrive in OnNotify and are passed on to the
// subgroup shown.
constexpr int kColorMargin = 4;
constexpr const char16_t* kModeValue = u"AdvancedColor.Mode";

DevelopGroupPlan AdvancedColorPlan()
{
    DevelopGroupPlan plan;
    plan.name = u"Advanced Color";
    plan.mask = [](DevelopGroupMask& m) { m.AdvancedHSL = 1; };
    plan.active = BlockActive<&CDevelopParams::AdvancedHSL>;
    plan.cameraDefaults = true;
    plan.version = BlockVersion<&CDevelopParams::AdvancedHSL>;
    return plan;
}

// Falls back to 1, the colour bands, when the key cannot be read or the value is neither mode: a
// stored 7 gives 1, a stored 0 gives 0.
int StoredMode()
{
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) != ERROR_SUCCESS)
        return 1;
    const int mode = key.ReadInt(kModeValue, 1);
    return mode == 0 || mode == 1 ? mode : 1;
}

} // namespace

CDevelopAdvancedColorGroup::CDevelopAdvancedColorGroup(QWidget* parent) : CDevelopGroup(AdvancedColorPlan(), parent) {}

CDevelopAdvancedColorGroup::~CDevelopAdvancedColorGroup() = default;

void CDevelopAdvancedColorGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    m_listTop = NextRow(24);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("27639"));
    m_list->setGeometry(kColorMargin, m_listTop, 136, 22);
    // The mode travels as the entry's data and is looked up by it, so the order of the rows does
    // not matter.
    m_list->addItem(DevelopQText(27703, u"Hue curves"), 0);
    m_list->addItem(DevelopQText(27704, u"Color bands"), 1);
    m_target = new QToolButton(this);
    m_target->setText(DevelopQText(27706, u"Target"));
    m_target->setToolTip(DevelopQText(27707, u"Drag up or down on the picture to change its colours"));
    m_target->setCheckable(true);
    m_target->setGeometry(kColorMargin + 140, m_listTop, 60, 22);
    // Both subgroups are built at once and start hidden; Layout shows the one that fits m_mode,
    // and neither while the mode is still -1.
    m_curves = new CDevelopAdvancedColorSubgroupOld(*this, this);
    m_curves->CreateSubgroup(this);
    m_curves->hide();
    m_bands = new CDevelopAdvancedColorSubgroupNew(*this, this);
    m_bands->CreateSubgroup(this);
    m_bands->hide();
    Layout();
    // The activated signal comes only from a choice by the user, so setting the index in ShowMode
    // does not write the registry.
    QObject::connect(m_list, &QComboBox::activated, this,
                     [this](int row) { ChooseMode(m_list->itemData(row).toInt()); });
    QObject::connect(m_target, &QToolButton::toggled, this, [this](bool on) { ActivateTool(on); });
}

// Places the subgroup shown under the list row and takes the group's bottom edge from its height.
// With no mode yet, both stay hidden and the group ends at m_listTop + 26.
void CDevelopAdvancedColorGroup::Layout()
{
    const int top = m_listTop + 24 + 2;
    int bottom = top;
    if (m_bands && m_mode == 1) {
        m_bands->move(0, top);
        m_bands->show();
        bottom = top + m_bands->height();
    } else if (m_bands) {
        m_bands->hide();
    }
    if (m_curves && m_mode == 0) {
        m_curves->move(0, top);
        m_curves->show();
        bottom = top + m_curves->height();
    } else if (m_curves) {
        m_curves->hide();
    }
    if (m_target)
        m_target->setEnabled(m_mode == 0 || m_mode == 1);
    m_bottom = bottom;
    FinishLayout();
}

void CDevelopAdvancedColorGroup::ShowMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (m_list) {
        // Keeps the list silent while it follows the mode; a mode without an entry gives index -1,
        // an empty selection.
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentIndex(m_list->findData(mode));
    }
    // Without a subgroup to take the reports the tool must go: unchecking the button emits
    // toggled, which calls ActivateTool(false).
    if (m_mode != 0 && m_mode != 1 && m_target)
        m_target->setChecked(false);
    Layout();
    NotifyChanged(0);
}

void CDevelopAdvancedColorGroup::ChooseMode(int mode)
{
    if (mode != 0 && mode != 1)
        return;
    // Choosing the mode already shown changes nothing on screen, but the value is still written.
    ShowMode(mode);
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
    key.WriteInt(kModeValue, mode);
}

void CDevelopAdvancedColorGroup::KeepOnReset(CDevelopParams& defaults) const
{
    if (m_mode == 0 || m_mode == 1)
        defaults.AdvancedHSL.Mode = m_mode;
}

// Only the subgroup shown writes its values; what the caller's block holds for the other one is
// left as it was.
void CDevelopAdvancedColorGroup::GetParameters(CDevelopParams& out)
{
    out.AdvancedHSL.Active = m_enabled;
    out.AdvancedHSL.Version = m_version;
    out.AdvancedHSL.Mode = m_mode;
    if (m_mode == 1 && m_bands)
        m_bands->SaveToSettings(out);
    else if (m_mode == 0 && m_curves)
        m_curves->SaveToSettings(out);
}

void CDevelopAdvancedColorGroup::GetParameterMask(DevelopGroupMask& mask) const
{
    mask.AdvancedHSL = 1;
}

// A null mask means the whole block applies. Both subgroups are loaded whatever the mode, so a
// later switch finds the other one filled.
void CDevelopAdvancedColorGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    if (mask && !mask->AdvancedHSL)
        return;
    // The old value is put back at the end rather than TRUE, so a caller that had recording off
    // keeps it off. A return added between here and the end would leave the group loading and
    // without history.
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    m_loading = true;
    m_version = in.AdvancedHSL.Version;
    if (m_bands)
        m_bands->LoadFromSettings(in, mask);
    if (m_curves) {
        // A right click takes a curve slider back to the default of the picture's kind.
        m_curves->SetResetValues(CDevelopParams(IsRawImage() ? 1 : 0));
        m_curves->LoadFromSettings(in, mask);
    }
    int mode = in.AdvancedHSL.Mode;
    // Settings that carry no valid mode, such as the -1 GetParameters writes before a mode is set,
    // take the remembered one.
    if (mode != 0 && mode != 1)
        mode = StoredMode();
    ShowMode(mode);
    SetEnabledState(in.AdvancedHSL.Active);
    m_loading = false;
    m_recordHistory = record;
    UpdateAtDefaults();
}

// Changes the subgroups report while SetParameters fills them are swallowed here, as are reports
// of a phase other than 0.
void CDevelopAdvancedColorGroup::NotifyGroupChange(int phase)
{
    if (phase == 0 && !m_loading)
        NotifyChanged(0);
}

CDIBPtr CDevelopAdvancedColorGroup::GetViewImage()
{
    if (!m_callback)
        return CDIBPtr();
    // The colours under the pointer are those of the shown picture: the preview, which is the
    // develop source through the develop processor, turned and cropped as the view shows it. A
    // RAW picture has no others; another picture, before its first preview, has its own.
    const CDIBPtr preview = m_callback->GetDevelopedPreview();
    // For a RAW picture this may return an invalid image, so callers have to test it.
    if (preview.IsValid() || m_callback->IsRawImage())
        return preview;
    return m_callback->GetOriginalImage();
}

CEditViewTool* CDevelopAdvancedColorGroup::ActivateTool(bool on)
{
    return ActivatePictureDragTool(on, kDragToolKind, this, m_target && m_target->isChecked());
}

void CDevelopAdvancedColorGroup::OnNotify(int code, void* data)
{
    // The code is tested before the cast below because it alone says that data is a DragEvent.
    // Mode 1 needs the bands, mode 0 the curves, and any other mode drops the report.
    if (code != CDragTool::kReport || !data || (m_mode == 1 ? !m_bands : m_mode != 0 || !m_curves))
        return;
    // The view tool's record in the colour bands' own form.
    const auto& event = *static_cast<const DragEvent*>(data);
    DevelopDragRecord record;
    record.event = event.kind;
    record.startView = event.pressPoint;
    record.startX = event.pressX;
    record.startY = event.pressY;
    record.currentView = event.point;
    record.currentX = event.x;
    record.currentY = event.y;
    record.keyFlags = static_cast<int>(event.keyFlags);
    record.wheelDelta = event.wheelDelta;
    // The record lives on this stack frame, so its pointer is good only during the call.
    if (m_mode == 1)
        m_bands->OnNotify(kDevelopDragHint, &record);
    else
        m_curves->OnNotify(kDevelopDragHint, &record);
}
