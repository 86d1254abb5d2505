// The develop page: settings, tabs, history, settings commands and renders.

#include "develop/page/CDevelopPage.h"
#include "develop/page/DevelopedPicture.h"
#include "develop/page/DevelopTexts.h"
#include "develop/page/CDevelopRedEyeGroup.h"
#include "develop/page/CDevelopPreviewGroup.h"
#include "develop/page/CDevelopSAGroup.h"
#include "develop/page/CDevelopMaskStore.h"
#include "edit/develop/CSelectiveAdjustmentControlsDlg.h"
#include "develop/page/CDevelopSpotHealGroup.h"
#include "develop/CDevelopBrushSelectionDlg.h"
#include "edit/viewtools/CGeometryCropTool.h"
#include "edit/viewtools/CMultiEditViewTool.h"
#include "edit/viewtools/CRotateAngleTool.h"
#include "develop/page/CDevelopBlackAndWhiteGroup.h"
#include "develop/page/CDevelopAdvancedColorGroup.h"
#include "develop/page/CDevelopGroup.h"
#include "develop/page/CDevelopLightingGroup.h"

#include "imaging/develop/DevelopedSize.h"

#include "core/CMultiMonitorColorManager.h"
#include "core/ColorProfiles.h"
#include "core/DeltaTimer.h"
#include "core/RegistrySettings.h"
#include "develop/page/CDevelopGroup.h"
#include "develop/page/CDevelopManagePresetsDlg.h"
#include "edit/CEditDIBView.h"
#include "edit/CTabCtrlSetColors.h"
#include "edit/develop/CDevelopSession.h"
#include "edit/develop/DevelopMasks.h"
#include "edit/develop/CDevelopSettingsDlg.h"
#include "edit/develop/DevelopPresets.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/FastScaling.h"
#include "imaging/HistogramSet.h"
#include "imaging/PixelFormatConverters.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/LegacyDevelopText.h"
#include "imaging/develop/NeutralEstimate.h"
#include "imaging/develop/RawOutputProfile.h"
#include "platform/base/DebugOutput.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/frame/CTasksPane.h"

#include <atomic>
#include <cstdint>

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr UINT kPageTitle = 26134;
constexpr UINT kPresetAppliedText = 27272;
constexpr UINT kResetText = 27409;
constexpr UINT kRevertText = 27274;
constexpr UINT kPastedText = 27275;
constexpr UINT kPreviousText = 27276;
constexpr UINT kCopiedText = 27281;
constexpr UINT kLastUsedValue = 27408;
constexpr UINT kPresetSavedText = 27445;

// The settings menu's commands.
constexpr int kCopyCommand = 27223;
constexpr int kPasteCommand = 27224;
constexpr int kSavePresetCommand = 27225;
constexpr int kManagePresetsCommand = 27227;
// The page's context menu.
constexpr int kExpandAllCommand = 27382;
constexpr int kAutoCollapseCommand = 27384;
constexpr int kCollapseAllCommand = 27385;
constexpr int kRevertCommand = 27231;
constexpr int kResetCommand = 27232;
constexpr int kPreviousCommand = 27234;

constexpr const char16_t* kExpandStatesKey = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Develop\\GroupExpandStates";

constexpr UINT kRetouchBrushCaption = 27738;

std::u16string PageText(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

std::u16string Format(const std::u16string& pattern, const std::u16string& value)
{
    std::u16string out = pattern;
    const std::size_t at = out.find(u"%s");
    if (at != std::u16string::npos)
        out.replace(at, 2, value);
    return out;
}

/// Every group except the six selective-mask groups: undo and redo never touch the masks.
DevelopGroupMask AllButMasks()
{
    DevelopGroupMask mask;
    mask.SetAll();
    mask.TuningBrushes = mask.TuningGradients = mask.TuningRadialGradients = 0;
    mask.DetailBrushes = mask.DetailGradients = mask.DetailRadialGradients = 0;
    return mask;
}

/// The six selective-mask groups: their member, their flag in a group mask and their mask key.
struct MaskGroupOf {
    AdjustmentLayers CDevelopParams::*member;
    std::int32_t DevelopGroupMask::*flag;
    DevelopMaskKey key;
};
constexpr MaskGroupOf kMaskGroups[] = {
    {&CDevelopParams::TuningBrushes, &DevelopGroupMask::TuningBrushes, {2, 2, 3}},
    {&CDevelopParams::TuningGradients, &DevelopGroupMask::TuningGradients, {3, 2, 3}},
    {&CDevelopParams::TuningRadialGradients, &DevelopGroupMask::TuningRadialGradients, {4, 2, 3}},
    {&CDevelopParams::DetailBrushes, &DevelopGroupMask::DetailBrushes, {2, 3, 3}},
    {&CDevelopParams::DetailGradients, &DevelopGroupMask::DetailGradients, {3, 3, 3}},
    {&CDevelopParams::DetailRadialGradients, &DevelopGroupMask::DetailRadialGradients, {4, 3, 3}},
};

/// Whether an entry of a selective-mask group acts on the picture: a group that is on, an entry in
/// use and active, with strokes to paint its mask.
bool MaskEntryInEffect(const AdjustmentLayers& group, const AdjustmentLayer& entry)
{
    return group.Active != 0 && entry.Enabled != 0 && entry.Active != 0 && !entry.strokes.empty();
}

/// Whether the entries of two selective-mask groups develop differently, slot by slot; a slot
/// that acts on one side only differs.
bool MaskEntriesDiffer(const AdjustmentLayers& a, const AdjustmentLayers& b)
{
    const std::size_t count = std::max(a.entries.size(), b.entries.size());
    for (std::size_t i = 0; i < count; ++i) {
        const bool inA = i < a.entries.size() && MaskEntryInEffect(a, a.entries[i]);
        const bool inB = i < b.entries.size() && MaskEntryInEffect(b, b.entries[i]);
        if (inA != inB)
            return true;
        if (inA && (a.entries[i].Differs(b.entries[i]) || a.entries[i].strokes != b.entries[i].strokes))
            return true;
    }
    return false;
}

void ClearActiveFlags(CDevelopParams& p)
{
    p.Exposure.Active = p.WhiteBalance.Active = p.ToneCurves.Active = p.BrightnessContrastCurves.Active = 0;
    p.AdvancedHSL.Active = p.AdvancedBlackAndWhite.Active = p.Lighting.Active = p.Sharpening.Active = 0;
    p.NoiseReduction.Active = p.ChromaticAberration.bActive = p.LensDistortion.bActive = p.Rotation.Active = 0;
    p.Perspective.Active = p.Crop.Active = p.RedEye.Active = 0;
    p.TuningBrushes.Active = p.TuningGradients.Active = p.TuningRadialGradients.Active = 0;
    p.DetailBrushes.Active = p.DetailGradients.Active = p.DetailRadialGradients.Active = 0;
}

/// An 8 x 8 light beside a selective-adjustment mode button.
class CModeIndicator : public QWidget {
public:
    explicit CModeIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
    void SetLit(bool lit)
    {
        if (lit != m_lit) {
            m_lit = lit;
            update();
        }
    }
    bool IsLit() const { return m_lit; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        painter.setBrush(m_lit ? QBrush(QColor(90, 190, 90)) : Qt::NoBrush);
        painter.drawEllipse(QRectF(0.5, 0.5, 7.0, 7.0));
    }

private:
    bool m_lit = false;
};

/// The small pictures of the panel and clipping buttons.
enum class PanelIcon { Histogram, Clipping, Preview };

QIcon MakePanelIcon(PanelIcon which)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    switch (which) {
    case PanelIcon::Histogram: {
        static constexpr int kBars[] = {4, 9, 13, 8, 11, 5};
        for (int i = 0; i < 6; ++i)
            painter.fillRect(QRect(1 + i * 2 + i / 2, 15 - kBars[i], 2, kBars[i]), QColor(120, 120, 120));
        break;
    }
    case PanelIcon::Clipping:
        // The two warning colours clipped pixels show in.
        painter.fillRect(QRect(1, 1, 14, 7), QColor(255, 0, 0));
        painter.fillRect(QRect(1, 8, 14, 7), QColor(0, 255, 0));
        break;
    case PanelIcon::Preview:
        painter.setPen(QPen(QColor(120, 120, 120), 1));
        painter.drawRect(QRect(1, 2, 13, 11));
        painter.fillRect(QRect(4, 5, 7, 5), QColor(120, 120, 120));
        break;
    }
    return QIcon(pixmap);
}

/// A menu text shows "&" as itself, not as a mnemonic.
QString MenuText(const std::u16string& name)
{
    QString text = QString::fromStdU16String(name);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

} // namespace

// ---- Tabs ----

CDevelopTab::CDevelopTab(int index, IDevelopCallback* callback, QWidget* parent)
    : QWidget(parent), m_index(index), m_callback(callback),
      m_menu(this, DevelopScopeMenu::Scope{DevelopPresetKind::Tab, TabName(index),
                                           [this] {
                                               DevelopGroupMask mask;
                                               GetParameterMask(mask);
                                               return mask;
                                           },
                                           [this] { RevertToInitialSettings(); }, [this] { ResetToDefaults(); }})
{
    m_menu.SetCallback(callback);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(4, 2, 4, 0);
        m_helpButton = new QToolButton(this);
        m_helpButton->setText(DevelopQText(26243, u"?"));
        m_helpButton->setToolTip(DevelopQText(26715, u"Help on this tool"));
        m_helpButton->setAutoRaise(true);
        QObject::connect(m_helpButton, &QToolButton::clicked, this, [this] {
            orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(this),
                                           QString::number(GetHelpContext()).toStdU16String());
        });
        row->addWidget(m_helpButton);
        row->addStretch(1);
        m_menuButton = new QToolButton(this);
        m_menuButton->setText(DevelopQText(27708, u"%s Presets").replace(QStringLiteral("%s"), QString::fromStdU16String(TabName(index))) +
                              QStringLiteral(" \u2630"));
        m_menuButton->setToolTip(DevelopQText(27723, u"Settings and presets of this tab"));
        m_menuButton->setAutoRaise(true);
        QObject::connect(m_menuButton, &QToolButton::clicked, this, [this] {
            m_menu.Show(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
        });
        row->addWidget(m_menuButton);
        layout->addLayout(row);
    }
    if (index == 0 || index == 1) {
        // The selective adjustments: a mode button per kind; the kind switched on shows its
        // group above the column.
        auto* modes = new QHBoxLayout;
        modes->setContentsMargins(4, 0, 4, 0);
        CRegistrySettings key;
        const bool stored = key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) == ERROR_SUCCESS;
        auto checkButton = [this, modes](PanelIcon icon, const QString& tip, bool on) {
            auto* button = new QToolButton(this);
            button->setIcon(MakePanelIcon(icon));
            button->setToolTip(tip);
            button->setCheckable(true);
            button->setChecked(on);
            button->setAutoRaise(true);
            button->setFixedSize(20, 20);
            modes->addWidget(button);
            return button;
        };
        if (index == 0) {
            m_panelButton = checkButton(PanelIcon::Histogram, DevelopQText(27063, u"Show the histogram"),
                                        !stored || key.ReadInt(u"ShowHistogram", 1) != 0);
            m_clippingButton = checkButton(PanelIcon::Clipping, DevelopQText(26729, u"Show clipped pixels (hold E to swap)"),
                                           stored && key.ReadInt(u"ShowClipping", 0) != 0);
            m_savedClipping = m_clippingButton->isChecked();
            QObject::connect(m_clippingButton, &QToolButton::clicked, this, [this](bool on) { SetClippingShown(on); });
        } else {
            m_panelButton = checkButton(PanelIcon::Preview, DevelopQText(26603, u"Preview"),
                                        !stored || key.ReadInt(u"ShowPreview", 1) != 0);
        }
        QObject::connect(m_panelButton, &QToolButton::clicked, this, [this](bool on) { SetPanelShown(on); });
        modes->addStretch(1);
        const int category = index == 0 ? CDevelopSAGroup::kTuneCategory : CDevelopSAGroup::kDetailCategory;
        const struct {
            UINT tip;
            const char16_t* text;
        } kinds[3] = {{26223, u"Brush"}, {26234, u"Gradient"}, {26233, u"Radial"}};
        for (int k = 0; k < 3; ++k) {
            auto* button = new QToolButton(this);
            button->setText(DevelopQText(kinds[k].tip, kinds[k].text));
            button->setCheckable(true);
            button->setAutoRaise(true);
            QObject::connect(button, &QToolButton::clicked, this,
                             [this, k](bool on) { SetSelectiveAdjustmentMode(k + 2, on); });
            auto* indicator = new CModeIndicator(this);
            modes->addWidget(indicator, 0, Qt::AlignTop);
            m_indicators[static_cast<std::size_t>(k)] = indicator;
            modes->addWidget(button);
            m_modeButtons[static_cast<std::size_t>(k)] = button;
        }
        modes->addStretch(1);
        layout->addLayout(modes);
        for (int k = 0; k < 3; ++k) {
            auto* group = new CDevelopSAGroup(k + 2, category, this);
            group->SetDevelopCallback(callback);
            group->CreateGroup(this);
            // The group keeps its own size in the tab's layout.
            group->setFixedSize(group->size());
            group->hide();
            layout->addWidget(group, 0, Qt::AlignHCenter);
            m_selective[static_cast<std::size_t>(k)] = group;
        }
    }
    AddToolButtons(layout);
    m_pane = new CTasksPane(this);
    layout->addWidget(m_pane);
    m_groups = MakeDevelopGroups(index, m_pane);
    for (CDevelopGroup* group : m_groups) {
        group->SetDevelopCallback(callback);
        if (m_panelButton && !m_panel &&
            (dynamic_cast<CDevelopHistogramGroup*>(group) || dynamic_cast<CDevelopPreviewGroup*>(group))) {
            // The histogram and the 1:1 preview stay above the column, not a section of it.
            m_panel = group;
            group->setParent(this);
            group->CreateGroup(this);
            group->setFixedSize(group->size());
            layout->insertWidget(layout->indexOf(m_pane), group, 0, Qt::AlignHCenter);
            group->setVisible(m_panelButton->isChecked());
            continue;
        }
        group->CreateGroup(m_pane);
        // Its own width, before the pane fits it to the section.
        m_widestGroup = std::max(m_widestGroup, group->width() + 16);
        const int section = m_pane->AddGroup(QString::fromStdU16String(group->GetGroupName()));
        m_pane->SetGroupWindow(section, group, group->height());
        m_stacked.push_back(group);
        group->onHeightChanged = [this, group](int height) {
            if (const int at = SectionOf(group); at >= 0) {
                m_pane->SetGroupWindowHeight(at, height);
                // A group that grew may push others out of the column.
                if (m_autoCollapse)
                    AutoCollapse(at, 0);
            }
        };
        group->onActivated = [this](CDevelopGroup* touched) { ActivateGroup(touched); };
        group->WatchPresses();
        group->onColorsChanged = [this] { ApplySectionLook(true); };
    }
    if (m_groups.empty()) {
        const int section = m_pane->AddGroup(QString::fromStdU16String(TabName(index)));
        m_pane->AddTask(section, QStringLiteral("Nothing to set for this picture"), 0);
    }
    m_pane->onCaptionClicked = [this](int section, Qt::KeyboardModifiers modifiers) {
        OnCaptionClicked(section, modifiers);
        return true;
    };
    ApplySectionLook();
    LoadExpandStates();
}

CDevelopTab::~CDevelopTab()
{
    SaveToolButtons();
    if (!m_panelButton)
        return;
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
    if (m_index == 0) {
        key.WriteInt(u"ShowHistogram", m_panelButton->isChecked() ? 1 : 0);
        // The user's state: E held at the end does not change it.
        key.WriteInt(u"ShowClipping", m_savedClipping ? 1 : 0);
    } else {
        key.WriteInt(u"ShowPreview", m_panelButton->isChecked() ? 1 : 0);
    }
    static constexpr const char16_t* kModeValues[] = {u"BrushingEnabled", u"GradientEnabled", u"RadialGradientEnabled"};
    for (int k = 0; k < 3; ++k)
        if (const QToolButton* button = m_modeButtons[static_cast<std::size_t>(k)])
            key.WriteInt(kModeValues[k], button->isChecked() ? 1 : 0);
}

bool CDevelopTab::IsPanelShown() const
{
    return m_panelButton && m_panelButton->isChecked();
}

void CDevelopTab::SetPanelShown(bool shown)
{
    if (!m_panelButton)
        return;
    m_panelButton->setChecked(shown);
    if (m_panel)
        m_panel->setVisible(shown);
    // The 1:1 preview is rendered only while it shows, and its box is on the picture with it.
    if (auto* preview = dynamic_cast<CDevelopPreviewGroup*>(m_panel))
        preview->ActivateTool(shown && isVisible() && GetSelectiveAdjustmentMode() == 0);
    if (m_index == 1 && m_callback)
        m_callback->OnSettingsChanged(1);
}

bool CDevelopTab::IsClippingShown() const
{
    return m_clippingButton && m_clippingButton->isChecked();
}

void CDevelopTab::SetClippingShown(bool shown)
{
    if (!m_clippingButton)
        return;
    m_clippingButton->setChecked(shown);
    m_savedClipping = shown;
    if (m_callback)
        m_callback->OnSettingsChanged(1);
}

bool CDevelopTab::OnKey(int key, bool down)
{
    if (key != Qt::Key_E || !m_clippingButton)
        return false;
    m_clippingButton->setChecked(down != m_savedClipping);
    if (m_callback)
        m_callback->OnSettingsChanged(1);
    return true;
}

std::u16string CDevelopTab::TabName(int index)
{
    static constexpr const char16_t* kNames[] = {u"Tune", u"Detail", u"Geometry", u"Repair"};
    return kNames[index & 3];
}

void CDevelopTab::GetParameters(CDevelopParams& out)
{
    for (CDevelopGroup* group : m_groups)
        group->GetParameters(out);
    for (CDevelopSAGroup* group : m_selective)
        if (group)
            group->GetParameters(out);
}

void CDevelopTab::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    for (CDevelopGroup* group : m_groups)
        group->SetParameters(in, mask);
    for (CDevelopSAGroup* group : m_selective)
        if (group)
            group->SetParameters(in, mask);
}

void CDevelopTab::GetParameterMask(DevelopGroupMask& mask) const
{
    mask.SetAllTo(0);
    for (CDevelopGroup* group : m_groups) {
        DevelopGroupMask own;
        group->GetParameterMask(own);
        mask.Unite(own);
    }
    for (CDevelopSAGroup* group : m_selective)
        if (group) {
            DevelopGroupMask own;
            group->GetParameterMask(own);
            mask.Unite(own);
        }
}

int CDevelopTab::GetHelpContext() const
{
    if (m_index == 2 || m_index == 3)
        return m_index == 2 ? 12020 : 12021;
    switch (GetSelectiveAdjustmentMode()) {
    case CDevelopSAGroup::kBrushes: return 102105;
    case CDevelopSAGroup::kGradients: return 102205;
    case CDevelopSAGroup::kRadialGradients: return 102206;
    default: return 12010;
    }
}

int CDevelopTab::GetSelectiveAdjustmentMode() const
{
    for (int k = 0; k < 3; ++k)
        if (QToolButton* button = m_modeButtons[static_cast<std::size_t>(k)]; button && button->isChecked())
            return k + 2;
    return 0;
}

CDevelopSAGroup* CDevelopTab::GetSelectiveGroup(int kind) const
{
    return kind >= 2 && kind <= 4 ? m_selective[static_cast<std::size_t>(kind - 2)] : nullptr;
}

QToolButton* CDevelopTab::GetModeButton(int kind) const
{
    return kind >= 2 && kind <= 4 ? m_modeButtons[static_cast<std::size_t>(kind - 2)] : nullptr;
}

void CDevelopTab::SetModeIndicator(int kind, bool lit)
{
    if (kind >= 2 && kind <= 4)
        if (auto* indicator = static_cast<CModeIndicator*>(m_indicators[static_cast<std::size_t>(kind - 2)]))
            indicator->SetLit(lit);
}

bool CDevelopTab::IsModeIndicatorLit(int kind) const
{
    if (kind < 2 || kind > 4)
        return false;
    const auto* indicator = static_cast<const CModeIndicator*>(m_indicators[static_cast<std::size_t>(kind - 2)]);
    return indicator && indicator->IsLit();
}

void CDevelopTab::ShowSelectiveGroups()
{
    for (int k = 0; k < 3; ++k)
        if (CDevelopSAGroup* group = m_selective[static_cast<std::size_t>(k)])
            group->setVisible(m_modeButtons[static_cast<std::size_t>(k)]->isChecked());
}

void CDevelopTab::SetSelectiveAdjustmentMode(int kind, bool on)
{
    if (kind == 0) {
        for (int k = 2; k <= 4; ++k)
            if (QToolButton* button = GetModeButton(k); button && button->isChecked())
                SetSelectiveAdjustmentMode(k, false);
        return;
    }
    QToolButton* button = GetModeButton(kind);
    CDevelopSAGroup* group = GetSelectiveGroup(kind);
    if (!button || !group)
        return;
    // Gradients are placed on the preview: without its source they cannot be drawn.
    if (on && kind != CDevelopSAGroup::kBrushes && m_callback && !m_callback->HasSourceForPreview()) {
        button->setChecked(false);
        return;
    }
    const bool was = button->isChecked();
    button->setChecked(on);
    if (on) {
        if (m_index == 1)
            group->SetSliderEntry(group->GetCurrentEntry());
        // One kind at a time: the others end first, and the page hears of it.
        for (int k = 2; k <= 4; ++k)
            if (k != kind)
                if (QToolButton* other = GetModeButton(k); other && other->isChecked())
                    SetSelectiveAdjustmentMode(k, false);
    }
    ShowSelectiveGroups();
    if (m_callback && (was || on))
        m_callback->SetActiveMask(group->GetMaskKey(), on ? TRUE : FALSE, group->GetToolControls());
    group->RefreshToolControls();
}

void CDevelopTab::ToggleSelectiveAdjustmentMode(int kind)
{
    if (QToolButton* button = GetModeButton(kind))
        SetSelectiveAdjustmentMode(kind, !button->isChecked());
}

void CDevelopTab::ResetToDefaults()
{
    if (!m_callback)
        return;
    DevelopGroupMask mask;
    GetParameterMask(mask);
    const CDevelopParams defaults(m_callback->IsRawImage() ? 1 : 0);
    m_callback->SetDevelopSettings(defaults, &mask);
    m_callback->AddHistoryEntry(IDevelopCallback::kResetToDefaults, {});
    m_callback->ShowScreenMessage(DevelopText(27273, u"Reset to Defaults"), 2.0);
}

void CDevelopTab::RevertToInitialSettings()
{
    if (!m_callback)
        return;
    DevelopGroupMask mask;
    GetParameterMask(mask);
    CDevelopParams initial(0);
    m_callback->GetInitialSettings(initial);
    m_callback->SetDevelopSettings(initial, &mask);
    m_callback->AddHistoryEntry(IDevelopCallback::kRevert, {});
    m_callback->ShowScreenMessage(DevelopText(27274, u"Revert to Original Settings"), 2.0);
}

CDevelopGroup* CDevelopTab::FindGroup(const std::u16string& name) const
{
    for (CDevelopGroup* group : m_groups)
        if (group->GetGroupName() == name)
            return group;
    return nullptr;
}

void CDevelopTab::SetAutoCollapse(BOOL on, BOOL apply)
{
    m_autoCollapse = on;
    if (on && apply)
        AutoCollapse(SectionOf(m_activeGroup), 0);
}

void CDevelopTab::AutoCollapse(int section, int extra)
{
    if (!m_pane || !isVisible() || !m_pane->widget())
        return;
    // The column as the pane lays it out, with extra more for a section about to open.
    auto tooTall = [&] { return m_pane->widget()->height() + extra > m_pane->GetClientHeight(); };
    for (int i = m_pane->GetGroupCount() - 1; i >= 0 && tooTall(); --i)
        if (i != section && !m_pane->IsGroupCollapsed(i))
            m_pane->SetGroupExpanded(i, false);
}

void CDevelopTab::ActivateGroup(CDevelopGroup* group)
{
    if (group == m_activeGroup)
        return;
    m_activeGroup = group;
    ShowActiveGroup();
    if (group) {
        group->OnActivate();
        // The next page starts from the group last made active, however it was.
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kExpandStatesKey);
        key.WriteString(u"", group->GetGroupName().c_str());
        if (m_callback)
            OnToolChanged(m_callback->GetViewTool());
    }
}

void CDevelopTab::ShowActiveGroup()
{
    for (int i = 0; i < m_pane->GetGroupCount(); ++i)
        m_pane->SetGroupSpecial(i, m_activeGroup && m_pane->GetGroupWindow(i) == m_activeGroup);
    for (CDevelopGroup* group : m_stacked)
        group->SetActiveLook(group == m_activeGroup);
}

void CDevelopTab::ApplySectionLook(bool colourChange)
{
    const QColor text = CDevelopGroup::TextColor();
    const COLORREF highlighted = RGB(text.red(), text.green(), text.blue());
    COLORREF normal = highlighted;
    if (colourChange) {
        const QColor background = EditTabColors::FromCurrentScheme().panel;
        const auto quarter = [](int t, int b) { return (t * 3 + b) / 4; };
        normal = RGB(quarter(text.red(), background.red()), quarter(text.green(), background.green()),
                     quarter(text.blue(), background.blue()));
    }
    for (int i = 0; i < m_pane->GetGroupCount(); ++i)
        m_pane->SetGroupTextColors(i, normal, highlighted);
    m_pane->SetColumnWidth(m_widestGroup);
}

void CDevelopTab::OnCaptionClicked(int section, Qt::KeyboardModifiers modifiers)
{
    auto* group = dynamic_cast<CDevelopGroup*>(m_pane->GetGroupWindow(section));
    if (!group) {
        m_pane->SetGroupExpanded(section, m_pane->IsGroupCollapsed(section));
        return;
    }
    if (m_pane->IsGroupCollapsed(section)) {
        ActivateGroup(group);
        // Shift turns auto collapse round for this click.
        if ((m_autoCollapse != 0) != ((modifiers & Qt::ShiftModifier) != 0))
            AutoCollapse(section, m_pane->GetGroupWindowHeight(section) + 2);
        m_pane->SetGroupExpanded(section, true);
    } else if (group == m_activeGroup) {
        m_pane->SetGroupExpanded(section, false);
    } else {
        ActivateGroup(group);
    }
    SaveExpandStates();
}

void CDevelopTab::ExpandAll()
{
    for (int i = 0; i < m_pane->GetGroupCount(); ++i)
        m_pane->SetGroupExpanded(i, true);
    SaveExpandStates();
}

void CDevelopTab::CollapseAll()
{
    for (int i = m_pane->GetGroupCount() - 1; i >= 0; --i)
        m_pane->SetGroupExpanded(i, false);
    SaveExpandStates();
}

void CDevelopTab::OnImageLoaded()
{
    for (CDevelopGroup* group : m_groups) {
        group->OnDefaultsChanged();
        group->OnImageLoaded();
    }
    // A grey picture has no colours to clip apart.
    if (m_clippingButton && m_callback)
        m_clippingButton->setVisible(!m_callback->IsGrayscaleImage());
    for (CDevelopSAGroup* group : m_selective)
        if (group)
            group->OnImageLoaded();
    CDevelopParams settings(0);
    if (m_callback)
        m_callback->GetDevelopSettings(settings);
    RebuildStack(settings, true);
}

bool CDevelopTab::StackHolds(const CDevelopGroup* group, const CDevelopParams& settings) const
{
    if (m_index > 1 || !m_callback)
        return true;
    const bool grey = m_callback->IsGrayscaleImage() != FALSE;
    // A grey picture has no colour fringes to take away.
    if (m_index == 1)
        return !grey || group->GetGroupName() != u"Chromatic Aberration";
    const bool raw = m_callback->IsRawImage() != FALSE;
    const bool blackAndWhite = settings.Exposure.Active && settings.Exposure.Treatment == 1;
    const std::u16string& name = group->GetGroupName();
    if (dynamic_cast<const CDevelopWhiteBalanceGroup*>(group) || name == u"Split Tone")
        return !grey;
    if (dynamic_cast<const CDevelopAdvancedColorGroup*>(group))
        return !grey && !blackAndWhite;
    if (dynamic_cast<const CDevelopBlackAndWhiteGroup*>(group))
        return !grey && blackAndWhite;
    if (dynamic_cast<const CDevelopOutputProfileGroup*>(group))
        return raw;
    return true;
}

void CDevelopTab::RebuildStack(const CDevelopParams& settings, bool always)
{
    if (m_index > 1 || m_groups.empty())
        return;
    std::vector<CDevelopGroup*> held;
    for (CDevelopGroup* group : m_groups)
        if (group != m_panel && StackHolds(group, settings))
            held.push_back(group);
    if (!always && held == m_stacked)
        return;
    // Sections follow the picture; their expand states stay with their names.
    if (!m_stacked.empty())
        SaveExpandStates();
    m_pane->RemoveAllGroups();
    for (CDevelopGroup* group : m_groups)
        if (group != m_panel)
            group->hide();
    for (CDevelopGroup* group : held) {
        const int section = m_pane->AddGroup(QString::fromStdU16String(group->GetGroupName()));
        m_pane->SetGroupWindow(section, group, group->height());
    }
    m_stacked = held;
    ApplySectionLook();
    LoadExpandStates();
}

int CDevelopTab::SectionOf(const CDevelopGroup* group) const
{
    for (int i = 0; i < m_pane->GetGroupCount(); ++i)
        if (m_pane->GetGroupWindow(i) == group)
            return i;
    return -1;
}

void CDevelopTab::OnImageUnloaded()
{
    for (CDevelopGroup* group : m_groups)
        group->OnImageUnloaded();
    // Every picture starts with the selective-adjustment modes off.
    SetSelectiveAdjustmentMode(0, false);
}

void CDevelopTab::SaveExpandStates() const
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kExpandStatesKey);
    for (int i = 0; i < m_pane->GetGroupCount(); ++i) {
        const std::u16string name = m_pane->GetGroupCaption(i).toStdU16String();
        key.WriteInt(name.c_str(), m_pane->IsGroupCollapsed(i) ? 0 : 1);
    }
    // The default value names the last active group; every tab shares the key.
    if (m_activeGroup && SectionOf(m_activeGroup) >= 0)
        key.WriteString(u"", m_activeGroup->GetGroupName().c_str());
}

void CDevelopTab::LoadExpandStates()
{
    CRegistrySettings key;
    std::u16string activeName;
    const bool stored = key.SetReadKey(HKEY_CURRENT_USER, kExpandStatesKey) == ERROR_SUCCESS;
    if (stored) {
        DWORD size = 0;
        if (char16_t* text = key.ReadString(u"", &size)) {
            activeName = text;
            delete[] text;
        }
    }
    CDevelopGroup* active = nullptr;
    for (int i = 0; i < m_pane->GetGroupCount(); ++i) {
        const std::u16string name = m_pane->GetGroupCaption(i).toStdU16String();
        m_pane->SetGroupExpanded(i, !stored || key.ReadInt(name.c_str(), 1) != 0);
        auto* group = dynamic_cast<CDevelopGroup*>(m_pane->GetGroupWindow(i));
        if (group && !active && !activeName.empty() &&
            QString::fromStdU16String(group->GetGroupName())
                    .compare(QString::fromStdU16String(activeName), Qt::CaseInsensitive) == 0)
            active = group;
    }
    // Without the named group here, the first open one.
    for (int i = 0; !active && i < m_pane->GetGroupCount(); ++i)
        if (!m_pane->IsGroupCollapsed(i))
            active = dynamic_cast<CDevelopGroup*>(m_pane->GetGroupWindow(i));
    m_activeGroup = active;
    ShowActiveGroup();
}

// ---- The page ----

namespace {

} // namespace

/// The page renders its previews and its proof itself; the session's job demosaics the camera
/// mosaic in full quality (and corrects its lens) in the background and hands back the view
/// source of the result, which the session keeps for the previews from then on.
class CDevelopPage::SessionLinks final : public DevelopDetachedLinks, public IDevelopSessionPage {
public:
    explicit SessionLinks(CDevelopPage& page) : m_page(page) {}

    // What the session asks of the page.
    int GetCurrentTab() const override { return m_page.m_activeTab; }
    // A page is made for each develop session: it starts reset, its lists empty, and the view
    // state is the frame's to keep.
    void Reset() override {}
    void SetViewState(int, int, int) override {}
    void ClearSelectiveAdjustmentLists() override {}
    void SetDevelopSettingsText(const std::u16string& text) override
    {
        if (!text.empty())
            m_page.SetXMLParameterString(text);
    }
    void RestoreDevelopState(const std::u16string& text, const CDevelopUndoManager& history) override
    {
        CDevelopParams kept(m_page.IsRawImage() ? 1 : 0);
        if (!ParseDevelopSettings(text, kept))
            return;
        m_page.m_current = kept;
        m_page.SetDevelopSettings(kept, nullptr);
        if (history.Count() > 0)
            m_page.m_history = history;
        m_page.UpdateHistoryButtons();
        if (m_page.m_host)
            m_page.m_host->RequestPreview();
    }
    SIZE GetDevelopOutputSize(SIZE source) override { return source; }
    void SetBackgroundRenderBusy(bool) override {}
    CDIBPtr GetDevelopedImageProof(int* stale, int flags) override
    {
        return m_page.GetDevelopedImageProof(stale, flags);
    }
    bool HasPendingChanges() const override { return m_page.HasUnsavedChanges() != FALSE; }
    int GetAutoCollapse() const override { return m_page.m_autoCollapse; }
    void SetAutoCollapse(int value) override { m_page.SetAutoCollapse(value ? TRUE : FALSE, TRUE); }
    void ExpandAllGroups() override { m_page.ExpandAll(); }
    void CollapseAllGroups() override { m_page.CollapseAll(); }
    void Undo() override { m_page.Undo(); }
    void Redo() override { m_page.Redo(); }
    const CDevelopUndoManager& GetUndoHistory() const override { return m_page.m_history; }
    void CopySettings() override { m_page.CopySettings(); }
    int PasteSettings() override { return m_page.PasteSettings() ? 1 : 0; }
    void ApplyKeptParameters() override { m_page.RevertSettings(); }
    void ResetParameters() override { m_page.ResetSettings(); }

    void PostToUiThread(std::function<void()> call) override { QTimer::singleShot(0, &m_page, std::move(call)); }
    SIZE GetViewClientSize() override { return ViewTarget(); }
    void SetDevelopViewSources(const CDIBPtr&, const CDIBPtr&, int) override
    {
        // The session keeps the view source for the previews. Taken over for a proof (a save, the
        // apply) or made for the preview under way, it needs no preview of its own.
        if (m_page.m_host && !m_settlingForProof && !m_makingPreviewSource)
            m_page.m_host->RequestPreview();
    }
    /// While set, the job's end is taken over for a proof that waits.
    bool m_settlingForProof = false;
    /// While set, the preview under way asks for its view source.
    bool m_makingPreviewSource = false;
    bool ShowRenderingMessage() override
    {
        if (!m_page.m_host)
            return false;
        std::u16string text = orquil::lang::LoadString(kRenderingMessageId);
        if (text.empty())
            text = u"Rendering...";
        return m_page.m_host->ShowWorkingMessage(kRenderingMessageId, text);
    }
    void DismissRenderingMessage() override
    {
        if (m_page.m_host)
            m_page.m_host->DismissScreenMessage(kRenderingMessageId, true);
    }
    void ShowDemosaicCompleted() override
    {
        if (m_page.m_host)
            m_page.m_host->ShowScreenMessage(kDemosaicCompletedMessageId, u"High Quality Demosaik Completed!", 5.0);
    }

    // The job's stages, on its thread: the picture's description they read changes only after the
    // page has stopped the job.
    CDIBPtr MakeViewSource(const CDIBPtr& source, SIZE target) override
    {
        return MakeDevelopViewSource(m_page.m_template.rawSettings, source, target);
    }
    bool BuildTabSources(const CDevelopParams&, const CDIBPtr& source, int, bool, const std::atomic<bool>& cancel,
                         CDIBPtr& processed, CDIBPtr& unprocessed) override
    {
        // The previews develop the whole chain themselves: both tabs show the view source.
        const SIZE target = ViewTarget();
        processed = target.cx > 0 && target.cy > 0 ? MakeViewSource(source, target) : source;
        unprocessed = processed;
        return processed.IsValid() && !cancel.load();
    }
    CDIBPtr Demosaic(const CDIBPtr& source, const std::atomic<bool>& cancel) override
    {
        return DemosaicCameraMosaic(m_page.m_template, source, cancel);
    }
    CDIBPtr CorrectLens(const CDIBPtr& source, const std::atomic<bool>& cancel) override
    {
        // A camera mosaic is corrected only once demosaiced; until then the previews of its view
        // correct the lens in their chain.
        if (NeedsDemosaic(source) && m_page.m_template.isRaw && m_page.m_template.rawSettings.mosaic)
            return source;
        return CorrectCameraLens(m_page.m_template, source, cancel);
    }
    bool RanOutOfMemory() override
    {
        CDIBFactoryRef factory = CDIBFactory::Acquire();
        return factory && factory->IsLowMemory();
    }
    void ClearOutOfMemory() override
    {
        if (CDIBFactoryRef factory = CDIBFactory::Acquire())
            factory->ClearLowMemory();
    }

    /// The size the previews show the picture at, in the mosaic's own orientation.
    void SetViewTarget(SIZE target)
    {
        m_target.store((static_cast<std::uint64_t>(static_cast<std::uint32_t>(target.cx)) << 32) |
                       static_cast<std::uint32_t>(target.cy));
    }
    SIZE ViewTarget() const
    {
        const std::uint64_t packed = m_target.load();
        return SIZE{static_cast<LONG>(static_cast<std::int32_t>(packed >> 32)),
                    static_cast<LONG>(static_cast<std::int32_t>(packed & 0xffffffffu))};
    }

private:
    CDevelopPage& m_page;
    std::atomic<std::uint64_t> m_target{0};
};

void CDevelopPage::LeaveDevelopSession()
{
    if (!m_sharedSession)
        return;
    if (m_session->GetPage() == m_sessionLinks.get()) {
        // The next page of the same picture starts where this one stopped.
        std::u16string text;
        GetXMLParameterString(text);
        m_session->SetSettingsText(std::move(text));
        m_session->SaveDevelopState();
        m_session->DetachPage(*m_sessionLinks);
    }
    // The page may go later than the session (with the window that holds it): from here on it
    // never reaches the session again.
    m_sharedSession = false;
    m_ownSession = std::make_unique<CDevelopSession>();
    m_session = m_ownSession.get();
    m_session->AttachPage(*m_sessionLinks, *m_sessionLinks, *m_sessionLinks);
}

CDevelopPage::CDevelopPage(QWidget* parent, ProcessorMaker maker, CDevelopSession* session)
    : QWidget(parent), m_maker(std::move(maker)), m_sessionLinks(std::make_unique<SessionLinks>(*this)),
      m_ownSession(session ? nullptr : std::make_unique<CDevelopSession>()),
      m_session(session ? session : m_ownSession.get()), m_sharedSession(session != nullptr), m_proof(MakeProcessor()),
      m_current(0), m_previous(0), m_initial(0)
{
    m_session->AttachPage(*m_sessionLinks, *m_sessionLinks, *m_sessionLinks);
    m_renderProcessor = MakeProcessor();
    setObjectName(QStringLiteral("DevelopPage"));
    // Keys let go while another program has the keyboard never reach the page.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            LetGoOfHeldViewKeys();
    });
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) == ERROR_SUCCESS)
        m_autoCollapse = key.ReadInt(u"AutoCollapse", 1) != 0 ? TRUE : FALSE;
    BuildWindow();
    m_masks = new CDevelopMaskStore(this, this);
    m_masks->viewSource = [this] { return m_host ? m_host->GetEditView() : nullptr; };
    m_masks->selectedEntry = [this](const DevelopMaskKey& key) {
        const CDevelopSAGroup* group = SelectiveGroupOf(key);
        return group ? group->GetCurrentEntry() : 0;
    };
    m_masks->onStroke = [this](const DevelopMaskKey& key, int entry) {
        // A painted entry is in use and active, and its kind switched on.
        if (CDevelopSAGroup* group = SelectiveGroupOf(key)) {
            if (!group->IsKindEnabled())
                group->SetKindEnabled(1);
            if (CDevelopBrushSelectionDlg* list = group->GetList())
                list->Slots().ActivateSlot(entry);
        }
    };
    m_masks->onEntryChanged = [this](const DevelopMaskKey& key, int code, int entry) {
        CDevelopSAGroup* group = SelectiveGroupOf(key);
        if (!group)
            return;
        if (code == 6)
            group->ClearSliderEntry(entry);
        else
            group->SetSliderEntry(group->GetCurrentEntry());
    };
    m_masks->onLivePaint = [this](const RECT& rect) { RenderLivePaint(rect); };
    m_masks->onLiveRepair = [this] {
        if (m_host)
            m_host->RequestPreview();
    };
    m_masks->setOverlayCheck = [this](const DevelopMaskKey& key, bool on) {
        if (CDevelopSAGroup* group = SelectiveGroupOf(key))
            if (CSelectiveAdjustmentControlsDlg* controls = group->GetToolControls())
                controls->SetOverlayChecked(on);
    };
    m_masks->onKeyB = [this] {
        if (m_activeTab == kTune || m_activeTab == kDetail)
            if (CDevelopTab* tab = m_tabs[static_cast<std::size_t>(m_activeTab)])
                tab->ToggleSelectiveAdjustmentMode(CDevelopSAGroup::kBrushes);
    };
    // The frame's drawing tool hears of the feather too (a radial gradient tool takes it).
    m_masks->onRadialFeather = [this](int feather) {
        if (m_host)
            m_host->HostCommand(22, feather);
    };
    m_masks->onRepairStroke = [this](int mode) {
        // Wherever the stroke was painted (the airbrush hands its own over), it switches the
        // retouch group on as the group's own brush does.
        if (CDevelopTab* repair = m_tabs[kRepair])
            for (CDevelopGroup* group : repair->GetGroups())
                if (auto* spot = dynamic_cast<CDevelopSpotHealGroup*>(group))
                    spot->SetEnabledState(TRUE);
        AddHistoryEntry(kNamedStep, DevelopText(mode == CDevelopMaskStore::kHealKind ? 26899 : 26898,
                                                mode == CDevelopMaskStore::kHealKind ? u"Heal" : u"Clone"));
    };
    if (CDevelopTab* repair = m_tabs[kRepair])
        for (CDevelopGroup* group : repair->GetGroups())
            if (auto* spot = dynamic_cast<CDevelopSpotHealGroup*>(group))
                spot->SetOwnerWindow(m_masks->GetRepairValuesWindow());
    const HWND masks = orquil::widgets::HandleFromWidget(m_masks);
    for (int tab : {kTune, kDetail})
        if (CDevelopTab* t = m_tabs[static_cast<std::size_t>(tab)])
            for (int kind = CDevelopSAGroup::kBrushes; kind <= CDevelopSAGroup::kRadialGradients; ++kind)
                if (CDevelopSAGroup* group = t->GetSelectiveGroup(kind))
                    group->SetHost(masks);
    if (CDevelopCropGroup* crop = CropGroup())
        crop->onFrameDoubleClicked = [this] { SwitchToTab(kTune); };
    m_masks->SetNotifying(true);
    GetDevelopPageList().Add(this);
    if (QApplication::instance())
        GetDevelopPageList().InstallKeyHook();
    m_history.Reset(m_current);
    SwitchToTab(kTune);
    SetAutoCollapse(m_autoCollapse, FALSE);
    UpdateHistoryButtons();
}

CDevelopPage::~CDevelopPage()
{
    // The page's own message goes with it; any other stays.
    if (m_host)
        m_host->DismissScreenMessage(kPageMessageId, true);
    LeaveDevelopSession();
    // The job's stages read the page's description of the picture.
    m_session->StopDevelopJob();
    ReleaseViewTool();
    GetDevelopPageList().Remove(this);
    // The tabs and their groups go while the page is whole: nothing they do on the way out may
    // reach a page half taken down.
    m_tabTimer->stop();
    QObject::disconnect(m_tabBar, nullptr, this, nullptr);
    delete m_stack;
    m_stack = nullptr;
    m_tabs = {};
    delete m_masks; // takes its tool off the edit view
    m_masks = nullptr;
    // The proof's worker is joined by its own destructor before the processor it uses goes.
    m_proof.Cancel();
}

std::unique_ptr<CDevelopProcessorBase> CDevelopPage::MakeProcessor() const
{
    if (m_maker)
        return m_maker();
    if (const DevelopProcessorMaker maker = GetDevelopProcessorMaker())
        return maker();
    return std::make_unique<CDevelopProcessor>();
}

std::u16string CDevelopPage::GetPageTitle()
{
    return PageText(kPageTitle, u"Develop");
}

void CDevelopPage::BuildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto button = [this](const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setFixedSize(28, 28);
        return b;
    };
    m_undo = button(QStringLiteral("\u21b6"), QString());
    m_redo = button(QStringLiteral("\u21b7"), QString());
    m_reset = button(QStringLiteral("\u27f2"), QString::fromStdU16String(PageText(kResetText, u"Reset to Defaults")));
    m_presets = button(QStringLiteral("\u2630"), QStringLiteral("Settings and presets"));
    m_reset->hide();
    header->addWidget(m_undo);
    header->addWidget(m_redo);
    header->addStretch(1);
    header->addWidget(m_reset);
    header->addWidget(m_presets);
    layout->addLayout(header);
    QObject::connect(m_undo, &QToolButton::clicked, this, [this] { Undo(); });
    QObject::connect(m_redo, &QToolButton::clicked, this, [this] { Redo(); });
    QObject::connect(m_reset, &QToolButton::clicked, this, [this] {
        ResetSettings();
        UpdateTabStates(FALSE);
    });
    QObject::connect(m_presets, &QToolButton::clicked, this, [this] { ShowSettingsMenu(); });

    m_tabBar = new CTabCtrlSetColors(this);
    m_tabBar->setExpanding(false);
    m_stack = new QStackedWidget(this);
    for (int i = 0; i < 4; ++i) {
        m_tabBar->addTab(QString::fromStdU16String(CDevelopTab::TabName(i)));
        m_tabs[static_cast<std::size_t>(i)] = new CDevelopTab(i, this, m_stack);
        m_stack->addWidget(m_tabs[static_cast<std::size_t>(i)]);
    }
    layout->addWidget(m_tabBar);
    layout->addWidget(m_stack, 1);
    // A tab chosen by the user is shown a moment later, once the session is not busy: a quick
    // run over the tabs renders only the last one.
    m_tabTimer = new QTimer(this);
    m_tabTimer->setSingleShot(true);
    m_tabTimer->setInterval(kTabSwitchDelayMs);
    QObject::connect(m_tabTimer, &QTimer::timeout, this, [this] {
        if (m_host && m_host->IsBusy()) {
            m_tabTimer->start();
            return;
        }
        const int index = m_tabBar->currentIndex();
        if (index >= 0 && index != m_activeTab)
            SwitchToTab(index);
    });
    QObject::connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            m_tabTimer->start();
    });
}

CDevelopTab* CDevelopPage::GetTab(int index) const
{
    return index >= 0 && index < 4 ? m_tabs[static_cast<std::size_t>(index)] : nullptr;
}

void CDevelopPage::SwitchToTab(int index)
{
    if (index < 0)
        index = m_activeTab;
    index = std::clamp(index, 0, 3);
    // Whatever the tab showed goes into the settings before the switch.
    GetDevelopSettings(m_current);
    m_previous = m_current;
    m_activeTab = index;
    if (m_stack)
        m_stack->setCurrentIndex(index);
    {
        const QSignalBlocker quiet(m_tabBar);
        m_tabBar->setCurrentIndex(index);
    }
    UpdateHistoryButtons();
    // A targeted adjustment of the Tune tab ends with its tab, and so does mask painting.
    if (index != kTune)
        StartingTargetedAdjustment(nullptr);
    for (int tab : {kTune, kDetail})
        if (CDevelopTab* t = m_tabs[static_cast<std::size_t>(tab)]; t && tab != index)
            t->SetSelectiveAdjustmentMode(0, false);
    // The Repair tab opens with the red-eye tool on the view, its group the active one; choosing
    // the spot-heal group puts the retouch brush there instead.
    if (CDevelopTab* repair = m_tabs[kRepair])
        for (CDevelopGroup* group : repair->GetGroups())
            if (auto* redEye = dynamic_cast<CDevelopRedEyeGroup*>(group))
                if (CEditViewTool* tool = redEye->ActivateTool(index == kRepair)) {
                    repair->OnToolChanged(tool);
                    repair->ActivateGroup(redEye);
                }
    // The crop frame is on the picture while the Geometry tab shows.
    ShowGeometryTools(index == kGeometry);
    // The detail preview's box lives on the view while the Detail tab shows it.
    if (CDevelopPreviewGroup* preview = DetailPreviewGroup())
        preview->ActivateTool(index == kDetail && m_tabs[kDetail]->GetSelectiveAdjustmentMode() == 0);
    if (m_host)
        m_host->RequestPreview();
}

void CDevelopPage::ShowGeometryTools(bool on)
{
    auto* rotate = m_tabs[kGeometry] ? dynamic_cast<CDevelopRotateGroup*>(m_tabs[kGeometry]->FindGroup(u"Rotate")) : nullptr;
    // The straightening line passes: it never outlives the tab.
    if (dynamic_cast<CRotateAngleTool*>(GetViewTool()))
        ClearViewTool();
    if (CDevelopCropGroup* crop = CropGroup())
        if (CEditViewTool* tool = crop->ActivateTool(on)) {
            // The wheel over the frame straightens.
            if (rotate) {
                tool->Detach(rotate);
                tool->Attach(rotate);
            }
            if (CDevelopTab* geometry = m_tabs[kGeometry])
                geometry->OnToolChanged(tool);
        }
    if (rotate)
        rotate->OnToolChanged();
}

void CDevelopPage::ReactivateTab()
{
    if (m_activeTab == kGeometry)
        ShowGeometryTools(true);
}

void CDevelopPage::SetDetailProbes(DevelopRequest& request) const
{
    request.forceSharpening = request.forceNoiseReduction1 = request.forceNoiseReduction2 = 0;
    if (m_activeTab != kDetail || !m_tabs[kDetail])
        return;
    // Alt held on the sharpening mask or a noise slider shows what that slider acts on.
    if (const CDevelopGroup* sharpening = m_tabs[kDetail]->FindGroup(u"Sharpening"))
        request.forceSharpening = sharpening->IsAltProbeActive({27647}) ? 1 : 0;
    if (const CDevelopGroup* noise = m_tabs[kDetail]->FindGroup(u"Noise Reduction")) {
        request.forceNoiseReduction1 = noise->IsAltProbeActive({27650, 27651}) ? 1 : 0;
        request.forceNoiseReduction2 = noise->IsAltProbeActive({27652}) ? 1 : 0;
    }
}

CDevelopCropGroup* CDevelopPage::CropGroup() const
{
    if (CDevelopTab* geometry = m_tabs[kGeometry])
        for (CDevelopGroup* group : geometry->GetGroups())
            if (auto* crop = dynamic_cast<CDevelopCropGroup*>(group))
                return crop;
    return nullptr;
}

CDevelopPreviewGroup* CDevelopPage::DetailPreviewGroup() const
{
    return m_tabs[kDetail] ? dynamic_cast<CDevelopPreviewGroup*>(m_tabs[kDetail]->GetPanel()) : nullptr;
}

void CDevelopPage::StartingTargetedAdjustment(const void* starting)
{
    if (!m_tabs[kTune])
        return;
    for (CDevelopGroup* group : m_tabs[kTune]->GetGroups()) {
        if (group == starting)
            continue;
        QToolButton* target = nullptr;
        if (auto* mix = dynamic_cast<CDevelopBlackAndWhiteGroup*>(group))
            target = mix->GetTargetButton();
        else if (auto* colour = dynamic_cast<CDevelopAdvancedColorGroup*>(group))
            target = colour->GetTargetButton();
        else if (auto* lighting = dynamic_cast<CDevelopLightingGroup*>(group))
            target = lighting->GetTargetButton();
        else if (auto* balance = dynamic_cast<CDevelopWhiteBalanceGroup*>(group))
            target = balance->GetPickerButton();
        if (target)
            target->setChecked(false); // its own handler takes its tool away
    }
}

void CDevelopPage::ReleaseViewTool()
{
    if (CDevelopTab* tune = m_tabs[kTune]) {
        for (CDevelopGroup* group : tune->GetGroups()) {
            if (auto* mix = dynamic_cast<CDevelopBlackAndWhiteGroup*>(group))
                mix->ActivateTool(false);
            else if (auto* colour = dynamic_cast<CDevelopAdvancedColorGroup*>(group))
                colour->ActivateTool(false);
            else if (auto* lighting = dynamic_cast<CDevelopLightingGroup*>(group))
                lighting->ActivateTool(false);
            else if (auto* balance = dynamic_cast<CDevelopWhiteBalanceGroup*>(group))
                balance->ActivateTool(false);
        }
    }
    if (CDevelopTab* repair = m_tabs[kRepair])
        for (CDevelopGroup* group : repair->GetGroups())
            if (auto* redEye = dynamic_cast<CDevelopRedEyeGroup*>(group))
                redEye->ActivateTool(false);
    if (CDevelopPreviewGroup* preview = DetailPreviewGroup())
        preview->ActivateTool(false);
    ShowGeometryTools(false);
}

void CDevelopPage::ExpandAll()
{
    SetAutoCollapse(FALSE, TRUE);
    if (CDevelopTab* tab = GetTab(m_activeTab))
        tab->ExpandAll();
}

void CDevelopPage::CollapseAll()
{
    if (CDevelopTab* tab = GetTab(m_activeTab))
        tab->CollapseAll();
}

void CDevelopPage::SetAutoCollapse(BOOL on, BOOL apply)
{
    m_autoCollapse = on ? TRUE : FALSE;
    for (CDevelopTab* tab : m_tabs)
        if (tab)
            tab->SetAutoCollapse(m_autoCollapse, apply);
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
    key.WriteInt(u"AutoCollapse", m_autoCollapse);
}

void CDevelopPage::UpdateTabStates(BOOL clear)
{
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
        if (!m_tabs[static_cast<std::size_t>(i)])
            return;
        int state = 0;
        if (!clear) {
            DevelopGroupMask mask;
            m_tabs[static_cast<std::size_t>(i)]->GetParameterMask(mask);
            state = mask.Empty() || IsAtDefaults(&mask, FALSE) ? 0 : 1;
        }
        if (state != m_tabStates[static_cast<std::size_t>(i)]) {
            m_tabStates[static_cast<std::size_t>(i)] = state;
            changed = true;
        }
        // A changed tab carries a mark after its name.
        const QString name = QString::fromStdU16String(CDevelopTab::TabName(i));
        m_tabBar->setTabText(i, state ? name + QStringLiteral(" \u2022") : name);
    }
    if (changed || clear)
        m_reset->setVisible(std::any_of(m_tabStates.begin(), m_tabStates.end(), [](int s) { return s != 0; }));
    // The mode lights: a kind with a painted stroke or a placed gradient in any entry.
    if (!m_masks)
        return;
    for (const int tab : {kTune, kDetail}) {
        const int category = tab == kTune ? CDevelopSAGroup::kTuneCategory : CDevelopSAGroup::kDetailCategory;
        for (int kind = CDevelopSAGroup::kBrushes; kind <= CDevelopSAGroup::kRadialGradients; ++kind) {
            const bool painted = !IsMaskEmpty(DevelopMaskKey{kind, category, 3});
            m_tabs[static_cast<std::size_t>(tab)]->SetModeIndicator(kind, !clear && painted);
        }
    }
}

// ---- Settings in and out ----

void CDevelopPage::ApplyOutputDefaults(CDevelopParams& settings) const
{
    if (m_host && m_host->IsRawFile())
        ApplyRawOutputDefaults(settings);
}

void CDevelopPage::SetXMLParameterString(const std::u16string& text)
{
    CDevelopParams parsed(IsRawImage() ? 1 : 0);
    if (!text.empty())
        ParseDevelopSettings(text, parsed);
    m_current = parsed;
    SetDevelopSettings(parsed, nullptr);
    ApplyOutputDefaults(parsed);
    m_initial = parsed;
    m_history.Reset(parsed);
    UpdateHistoryButtons();
    if (m_host)
        m_host->RequestPreview();
}

void CDevelopPage::GetXMLParameterString(std::u16string& text)
{
    DeltaTimer timer(u"CDevelopPage::GetXMLParameterString");
    CDevelopParams settings(0);
    GetDevelopSettings(settings);
    DevelopGroupMask all;
    all.SetAll();
    text.clear();
    WriteDevelopSettings(settings, all, text);
}

void CDevelopPage::OnImageUnloaded()
{
    ++m_imageGeneration;
    m_session->StopDevelopJob();
    m_session->RawState() = DevelopRawState();
    m_cameraMosaic = CDIBPtr();
    m_lastPreviewInput = CDIBPtr();
    m_lastPreviewSize = SIZE{};
    m_lastPreview = CDIBPtr();
    m_histogramSource = CDIBPtr();
    m_unprocessedHistograms.reset();
    m_proof.Cancel();
    m_proof.ClearCaches();
    if (m_renderProcessor)
        m_renderProcessor->ClearCachedDIB();
    m_template = DevelopRequest();
    m_rawInfoPresent = 0;
    m_cameraValuesPresent = 0;
    m_cameraCurvesPresent = 0;
    m_cameraCurves = DevelopCurveGroup();
    m_session->SetSourceImage(CDIBPtr());
    for (CDevelopTab* tab : m_tabs)
        if (tab)
            tab->OnImageUnloaded();
    if (m_masks)
        m_masks->Clear();
    m_current = CDevelopParams(m_host && m_host->HasRawDecode() ? 1 : 0);
    m_profilePending = 1;
}

CDevelopSAGroup* CDevelopPage::SelectiveGroupOf(const DevelopMaskKey& key) const
{
    int tab = key.category == CDevelopSAGroup::kTuneCategory     ? kTune
              : key.category == CDevelopSAGroup::kDetailCategory ? kDetail
                                                                 : m_activeTab;
    if (tab != kTune && tab != kDetail)
        return nullptr;
    const CDevelopTab* t = m_tabs[static_cast<std::size_t>(tab)];
    return t ? t->GetSelectiveGroup(key.kind) : nullptr;
}

void CDevelopPage::SetActiveMask(const DevelopMaskKey& key, BOOL on, CSelectiveAdjustmentControlsDlg* tool)
{
    if (!m_masks)
        return;
    if (on) {
        // The mask tool and the other on-picture tools never share the view.
        ReleaseViewTool();
        const bool brushWasOn = m_masks->GetRepairMode() != 0;
        m_masks->SetRepairBrush(false, 0, nullptr);
        ShowRepairBrushCaption(brushWasOn);
    }
    m_masks->SetActive(key, on != FALSE, tool);
    UpdateMaskScreenMessage();
    // Mask painting over on the Detail tab: the preview's box comes back.
    if (!on && m_activeTab == kDetail && m_tabs[kDetail] && m_tabs[kDetail]->GetSelectiveAdjustmentMode() == 0)
        if (CDevelopPreviewGroup* preview = DetailPreviewGroup())
            preview->ActivateTool(true);
}

void CDevelopPage::SetRepairBrushTool(BOOL on, int mode, CDevelopGroup* owner, IObserver* observer)
{
    if (!m_masks)
        return;
    if (on) {
        // One tool on the picture at a time: the masks' modes end first.
        for (int tab : {kTune, kDetail})
            if (CDevelopTab* t = m_tabs[static_cast<std::size_t>(tab)])
                t->SetSelectiveAdjustmentMode(0, false);
    }
    const bool wasOn = m_masks->GetRepairMode() != 0;
    m_masks->SetRepairBrush(on != FALSE, mode, observer, owner);
    ShowRepairBrushCaption(wasOn);
}

void CDevelopPage::ShowRepairBrushCaption(bool wasOn)
{
    // The view names the brush while it paints, and the sheet again after it.
    const bool on = m_masks && m_masks->GetRepairMode() != 0;
    if (m_host && on != wasOn)
        m_host->SetToolCaption(on ? PageText(kRetouchBrushCaption, u"Retouch Brush") : GetPageTitle());
}

BOOL CDevelopPage::SampleToneEQMaps(double x, double y, int& first, int& second)
{
    auto* processor = dynamic_cast<CDevelopProcessor*>(m_renderProcessor.get());
    if (!processor)
        return FALSE;
    // The maps of the last preview's lighting step cover the shown picture.
    CDIBPtr minimumMap, maximumMap;
    if (!processor->GetLocalContrastImages(minimumMap, maximumMap))
        return FALSE;
    return SampleToneEQMaps(maximumMap, minimumMap, x, y, first, second);
}

BOOL CDevelopPage::SampleToneEQMaps(const CDIBPtr& firstMap, const CDIBPtr& secondMap, double x, double y, int& first,
                                    int& second)
{
    if (!firstMap.IsValid() || !secondMap.IsValid() || !std::isfinite(x) || !std::isfinite(y) || x < 0.0 ||
        y < 0.0 || x > 1.0 || y > 1.0)
        return FALSE;
    const int w = firstMap->GetWidth(), h = firstMap->GetHeight();
    if (w < 1 || h < 1 || secondMap->GetWidth() != w || secondMap->GetHeight() != h ||
        firstMap->GetBitCount() != 8 || secondMap->GetBitCount() != 8)
        return FALSE;
    // The first and last map pixels sit on the picture's edges; the buffers run bottom-up.
    const int column = static_cast<int>(std::lround((w - 1) * x));
    const int row = h - 1 - static_cast<int>(std::lround((h - 1) * y));
    first = firstMap->GetScanLine(row)[column];
    second = secondMap->GetScanLine(row)[column];
    return TRUE;
}

void CDevelopPage::WriteRepairSettings(CDevelopParams& out)
{
    if (!m_masks)
        return;
    out.CloneHeal.strokes = m_masks->GetShownRepairStrokes();
    // A stroke being painted shows as the retouch its finish switches on.
    if (m_masks->IsPaintingRepairLive())
        out.CloneHeal.Active = 1;
}

void CDevelopPage::LoadRepairSettings(const CDevelopParams& in)
{
    if (m_masks)
        m_masks->SetRepairStrokes(in.CloneHeal.strokes);
}

void CDevelopPage::WriteMaskEntries(CDevelopParams& out, const DevelopMaskKey& key)
{
    if (m_masks)
        m_masks->WriteEntries(out, key);
}

void CDevelopPage::InvalidateMask(const DevelopMaskKey& key)
{
    if (m_masks)
        m_masks->Invalidate(key);
}

void CDevelopPage::SetRawSource(const DevelopRawSource& raw)
{
    // The job's stages read the description: it changes only while none runs.
    m_session->StopDevelopJob();
    m_template = MakeRawRequestTemplate(raw);
    m_rawInfoPresent = 1;
    m_cameraValuesPresent = raw.hasCameraMultipliers ? 1 : 0;
    // The decoder's tone curves: the RAW rendering's own, unless the settings bring active ones.
    m_cameraCurvesPresent = ReadCameraCurves(raw, m_template, m_cameraCurves) ? 1 : 0;
    if (m_cameraCurvesPresent && m_tabs[kTune])
        for (CDevelopGroup* group : m_tabs[kTune]->GetGroups())
            if (auto* curves = dynamic_cast<CDevelopCurvesGroup*>(group))
                curves->ApplyCameraCurves();
    // The view-sized copy and the demosaic follow the description: the session makes them again.
    m_session->SetSourceImage(m_cameraMosaic.IsValid() ? m_cameraMosaic : RawMosaic());
    OweFullQualityDemosaic();
}

void CDevelopPage::OweFullQualityDemosaic()
{
    // A camera mosaic still owes the chain's own full-quality demosaic: the session's job runs it
    // while the page is idle, and the proofs and previews develop its result from then on.
    DevelopRawState& state = m_session->RawState();
    state.hasRawRenderSettings = m_rawInfoPresent != 0;
    state.lensWarp = m_rawInfoPresent && !m_template.rawSettings.renderParams.LensWarp.IsNOP();
    state.renderMode = 3;
    state.fullQualityDemosaicPending =
        m_rawInfoPresent && m_template.isRaw && m_template.rawSettings.mosaic && NeedsDemosaic(RawMosaic());
}

void CDevelopPage::UpdateMaskScreenMessage()
{
    if (!m_host || !m_masks)
        return;
    const DevelopMaskKey key = m_masks->GetActiveKey();
    const MaskTarget target{key.kind, key.category, key.third};
    // The finished rendering still owed: the full-quality demosaic of a camera mosaic.
    const bool owed = m_session->GetRawState().fullQualityDemosaicPending;
    const bool shown = m_host->IsScreenMessageShown(kMaskOverQuickRenderMessageId);
    switch (::UpdateMaskScreenMessage(target, m_masks->IsMaskOverlayShown(), owed, shown)) {
    case MaskHintStep::Show: {
        std::u16string text = orquil::lang::LoadString(kMaskOverQuickRenderText);
        m_host->ShowScreenMessage(kMaskOverQuickRenderMessageId, text, 5.0);
        break;
    }
    case MaskHintStep::Dismiss:
        m_host->DismissScreenMessage(kMaskOverQuickRenderMessageId, false);
        break;
    case MaskHintStep::Keep:
        break;
    }
}

void CDevelopPage::SetRawMosaic(const CDIBPtr& mosaic)
{
    m_cameraMosaic = mosaic;
    m_session->SetSourceImage(mosaic);
    OweFullQualityDemosaic();
    m_proof.Cancel();
    m_proof.ClearCaches();
    if (m_renderProcessor)
        m_renderProcessor->ClearCachedDIB();
}

BOOL CDevelopPage::GetShotWhiteBalance(int* preset)
{
    return preset && m_host ? m_host->GetShotWhiteBalance(preset) : FALSE;
}

BOOL CDevelopPage::GetRawCameraValues(double out[4]) const
{
    if (!m_cameraValuesPresent || !out)
        return FALSE;
    for (std::size_t k = 0; k < 4; ++k)
        out[k] = m_template.channelMultipliers[k];
    return TRUE;
}

const RAWRenderSettings* CDevelopPage::GetRAWRenderSettings()
{
    return m_template.isRaw && m_rawInfoPresent ? &m_template.rawSettings : nullptr;
}

BOOL CDevelopPage::EstimateRawNeutral(double multipliers[3])
{
    // The camera's own measured sites, whether or not the job has demosaiced them since.
    const CDIBPtr mosaic = m_cameraMosaic;
    if (!multipliers || !mosaic.IsValid() || !m_rawInfoPresent)
        return FALSE;
    const RAWRenderSettings& raw = m_template.rawSettings;
    // About a million boxes of the mosaic, each of two sites at least both ways.
    const SIZE size = mosaic->GetSize();
    const double pixels = static_cast<double>(size.cx) * size.cy;
    const int box = std::max(2, static_cast<int>(std::ceil(std::sqrt(pixels / 1e6))));
    const SIZE target{std::max<LONG>(1, size.cx / box), std::max<LONG>(1, size.cy / box)};
    const CDIBPtr boxes = AverageMosaicBoxes(mosaic, static_cast<std::uint32_t>(raw.mosaic), target);
    if (!boxes.IsValid())
        return FALSE;
    double judge[4] = {1.0, 1.0, 1.0, 1.0};
    if (!GetRawCameraValues(judge))
        judge[0] = judge[1] = judge[2] = 1.0;
    double found[3] = {judge[0], judge[1], judge[2]};
    if (!EstimateNeutralRaw(boxes, raw.cameraValues[0], raw.whiteLevel, found))
        return FALSE;
    std::copy(found, found + 3, multipliers);
    return TRUE;
}

BOOL CDevelopPage::SampleRawNeutral(double fx, double fy, double multipliers[3])
{
    const CDIBPtr mosaic = m_cameraMosaic;
    if (!multipliers || !mosaic.IsValid() || !m_rawInfoPresent || !std::isfinite(fx) || !std::isfinite(fy))
        return FALSE;
    const RAWRenderSettings& raw = m_template.rawSettings;
    const SIZE size = mosaic->GetSize();
    // The mosaic's rows are stored from the bottom up.
    const POINT centre{static_cast<LONG>(std::clamp(fx, 0.0, 1.0) * (size.cx - 1)),
                       static_cast<LONG>((1.0 - std::clamp(fy, 0.0, 1.0)) * (size.cy - 1))};
    // A small patch, so that the noise of single sites does not set the balance.
    constexpr int kPatchSites = 8;
    double mean[3] = {};
    if (!MeanMosaicAround(mosaic, static_cast<std::uint32_t>(raw.mosaic), centre, kPatchSites, mean))
        return FALSE;
    const double black = raw.cameraValues[0];
    double light[3];
    for (int c = 0; c < 3; ++c) {
        light[c] = mean[c] - black;
        if (!(light[c] > 0.0))
            return FALSE;
    }
    for (int c = 0; c < 3; ++c)
        multipliers[c] = light[1] / light[c];
    return TRUE;
}

SIZE CDevelopPage::GetFullImageSize()
{
    if (const CDIBPtr mosaic = RawMosaic(); m_template.isRaw && mosaic.IsValid())
        return mosaic->GetSize();
    const CDIBPtr working = m_host ? m_host->GetWorkingImage() : CDIBPtr();
    return working.IsValid() ? working->GetSize() : SIZE{};
}

SIZE CDevelopPage::DevelopedSizeOf(bool cropped)
{
    const SIZE full = GetFullImageSize();
    if (full.cx < 1 || full.cy < 1)
        return full;
    CDevelopParams settings(0);
    GetDevelopSettings(settings);
    if (cropped)
        PlaceAutomaticCrop(settings, full);
    else
        settings.Crop.Active = 0;
    return GetDevelopedSize(full, 0, settings, m_template);
}

SIZE CDevelopPage::GetDevelopedImageSize()
{
    return DevelopedSizeOf(true);
}

SIZE CDevelopPage::GetUncroppedImageSize()
{
    return DevelopedSizeOf(false);
}

int CDevelopPage::ComputeGeometryOutline(const CDevelopParams& settings, std::vector<POINT>& points, POINT& centre,
                                         SIZE& size)
{
    const SIZE full = GetFullImageSize();
    if (full.cx < 1 || full.cy < 1)
        return 0;
    CDevelopParams uncropped = settings;
    uncropped.Crop.Active = 0;
    // The frame lies on the picture as it is shown: with the camera's own turn.
    DevelopRequest request = m_template;
    request.mode = 0;
    return GetDevelopedOutline(full, uncropped, request, &points, &centre, &size, 1.0);
}

void CDevelopPage::GetRawOrientation(int& angle, int& mirror)
{
    angle = m_template.isRaw ? m_template.rawSettings.orientation : 0;
    mirror = m_template.isRaw ? m_template.rawSettings.mirrored : 0;
}

CDIBPtr CDevelopPage::RawMosaic() const
{
    return m_session->GetSourceBeforeTransform();
}

CDIBPtr CDevelopPage::RawViewSourceFor(const CDIBPtr& input)
{
    if (!m_template.isRaw || !input.IsValid())
        return CDIBPtr();
    // The preview comes out turned by the camera's orientation: its source is the input's size
    // in the mosaic's own orientation.
    SIZE target = input->GetSize();
    const int turn = ((m_template.rawSettings.orientation % 360) + 360) % 360;
    if (turn == 90 || turn == 270)
        std::swap(target.cx, target.cy);
    m_sessionLinks->SetViewTarget(target);
    if (!m_session->KeepsViewSource(target)) {
        // The session's render judges its reduced first pass by the settings in force.
        std::u16string text;
        GetXMLParameterString(text);
        m_session->SetSettingsText(std::move(text));
    }
    m_sessionLinks->m_makingPreviewSource = true;
    CDIBPtr view = m_session->GetViewSource(target);
    m_sessionLinks->m_makingPreviewSource = false;
    return view;
}

void CDevelopPage::OnImageLoaded()
{
    for (CDevelopTab* tab : m_tabs)
        if (tab)
            tab->OnImageLoaded();
    if (m_activeTab == kDetail && m_tabs[kDetail]->GetSelectiveAdjustmentMode() == 0)
        if (CDevelopPreviewGroup* preview = DetailPreviewGroup())
            preview->ActivateTool(true);
    if (IsRawImage() && m_rawInfoPresent)
        PatchRawDefaults();
    if (IsRawImage()) {
        m_profilePending = 0;
        ApplyOutputProfileToDisplay();
    }
    AttachColorManagers(true);
    UpdateHistoryButtons();
    UpdateTabStates(FALSE);
}

BOOL CDevelopPage::SetColorManagers(std::shared_ptr<CMultiMonitorColorManager> display,
                                    std::shared_ptr<CMultiMonitorColorManager> second, int keep, int redraw)
{
    const bool raw = IsRawImage() != FALSE;
    m_profilePending = raw && keep ? 1 : 0;
    m_displayColorManager = std::move(display);
    m_secondColorManager = std::move(second);
    if (raw && !keep)
        ApplyOutputProfileToDisplay();
    AttachColorManagers(redraw != 0);
    return TRUE;
}

void CDevelopPage::ApplyOutputProfileToDisplay()
{
    if (!m_displayColorManager)
        return;
    // The same answer the render gives: the profile its pixels come out in.
    m_displayColorManager->ApplyToAll(FindColorProfilePath(CString(RawOutputProfileName(m_current))),
                                      kColorFormatBGR8);
}

void CDevelopPage::AttachColorManagers(bool redraw)
{
    // A RAW picture's previews are in its output space; any other picture keeps its own profile,
    // which the second managers carry.
    if (m_host)
        m_host->AttachColorManager(IsRawImage() && m_displayColorManager ? m_displayColorManager
                                                                         : m_secondColorManager,
                                   redraw);
}

void CDevelopPage::PatchRawDefaults()
{
    // The shot's light and the camera curves stand in every state that keeps them at their defaults.
    CDevelopParams defaults(1);
    defaults.WhiteBalance.AsShot = 1;
    CDevelopTab* tune = GetTab(kTune);
    if (auto* balance = tune ? dynamic_cast<CDevelopWhiteBalanceGroup*>(tune->FindGroup(u"White Balance")) : nullptr)
        balance->GetAsShotWhiteBalance(defaults.WhiteBalance.Temperature, defaults.WhiteBalance.Tint);
    if (m_cameraCurvesPresent)
        defaults.BrightnessContrastCurves = m_cameraCurves;
    defaults.BrightnessContrastCurves.Active = 0;
    m_history.PatchRawDefaults(defaults);
    for (CDevelopParams* state : {&m_initial, &m_current, &m_previous}) {
        if (state->WhiteBalance.AsShot) {
            state->WhiteBalance.Temperature = defaults.WhiteBalance.Temperature;
            state->WhiteBalance.Tint = defaults.WhiteBalance.Tint;
        }
        if (m_cameraCurvesPresent && !state->BrightnessContrastCurves.Active)
            state->BrightnessContrastCurves = defaults.BrightnessContrastCurves;
    }
}

BOOL CDevelopPage::IsRawImage()
{
    return m_host && m_host->IsRawFile() ? TRUE : FALSE;
}

BOOL CDevelopPage::IsGrayscaleImage()
{
    return m_host && m_host->IsGrayscaleImage() ? TRUE : FALSE;
}

void CDevelopPage::ShowScreenMessage(const std::u16string& text, double seconds)
{
    if (m_host)
        m_host->ShowScreenMessage(kPageMessageId, text, seconds);
}

void CDevelopPage::GetDevelopSettings(CDevelopParams& out)
{
    if (&out != &m_current)
        out = m_current;
    for (CDevelopTab* tab : m_tabs)
        if (tab)
            tab->GetParameters(out);
}

int CDevelopPage::SetDevelopSettings(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    m_applying = 1;
    // The masks' strokes come with the settings (undo and redo leave them where they are).
    if (m_masks && (!mask || mask->TuningBrushes || mask->TuningGradients || mask->TuningRadialGradients ||
                    mask->DetailBrushes || mask->DetailGradients || mask->DetailRadialGradients))
        m_masks->Load(in, mask);
    m_previous = m_current;
    if (mask)
        CopyDevelopGroups(in, m_current, *mask);
    else
        m_current = in;
    ApplyOutputDefaults(m_current);
    for (CDevelopTab* tab : m_tabs)
        if (tab)
            tab->SetParameters(m_current, mask);
    m_applying = 0;
    OnSettingsChanged(0);
    return 1;
}

void CDevelopPage::OnSettingsChanged(int reason)
{
    if (m_applying)
        return;
    GetDevelopSettings(m_current);
    UpdateMaskScreenMessage();
    // The black-and-white treatment swaps the advanced colour group for the mix.
    if (m_tabs[kTune])
        m_tabs[kTune]->RebuildStack(m_current, false);
    if (m_current.IsSameDevelop(m_previous) && reason != 1) {
        UpdateTabStates(FALSE);
        return;
    }
    // A crop set by hand turns with the picture's quarter turns.
    if (!m_current.Crop.Automatic && AdjustCropForRotation(m_previous, m_current, GetFullImageSize(), m_template))
        if (CDevelopCropGroup* crop = CropGroup()) {
            DevelopGroupMask mask;
            mask.Crop = 1;
            crop->SetParameters(m_current, &mask);
        }
    // The view shows a RAW picture's previews through the profile they are developed into.
    if (IsRawImage() && !m_profilePending && m_displayColorManager &&
        RawOutputProfileName(m_current) != RawOutputProfileName(m_previous)) {
        ApplyOutputProfileToDisplay();
        AttachColorManagers(true);
    }
    m_previous = m_current;
    UpdateTabStates(FALSE);
    // The crop frame follows the corrections and the turns.
    if (m_activeTab == kGeometry)
        if (CDevelopCropGroup* crop = CropGroup(); crop && crop->Tool())
            crop->RefreshTool();
    if (reason != -1) {
        if (m_host)
            m_host->RequestPreview();
    } else if (m_idleProofEnabled && m_host && !m_host->IsBusy() && m_host->HasSourceForPreview()) {
        StartProof(0);
    }
}

void CDevelopPage::OnSettingsChangedWithHistory(const std::u16string& text, int reason)
{
    OnSettingsChanged(reason);
    m_history.Push(m_current, CDevelopUndoManager::kNamedChange, text);
    // Undo and redo never bring masks back: the steps keep none of their images.
    m_history.ReleaseMaskImages();
    UpdateHistoryButtons();
}

void CDevelopPage::AddHistoryEntry(int kind, const std::u16string& text)
{
    if (kind == kReplaceCurrent)
        GetDevelopSettings(m_current);
    else
        OnSettingsChanged(0);
    m_history.Push(m_current, kind, text);
    m_history.ReleaseMaskImages();
    UpdateHistoryButtons();
}

BOOL CDevelopPage::IsAtDefaults(const DevelopGroupMask* mask, BOOL ignoreActive)
{
    CDevelopParams defaults(IsRawImage() ? 1 : 0);
    ApplyOutputDefaults(defaults);
    CDevelopParams candidate = defaults;
    DevelopGroupMask all;
    all.SetAll();
    const DevelopGroupMask& groups = mask ? *mask : all;
    CopyDevelopGroups(m_current, candidate, groups);
    if (ignoreActive) {
        ClearActiveFlags(candidate);
        ClearActiveFlags(defaults);
    }
    // The bookkeeping fields never make a group differ from its defaults: the versions the
    // settings were written in, the lighting curves' validity, the crop's proportion, split tone's
    // switch and the mask groups' own fields (their entries count).
    CDevelopParams& c = candidate;
    const CDevelopParams& d = defaults;
    c.Exposure.Version = d.Exposure.Version;
    c.WhiteBalance.Version = d.WhiteBalance.Version;
    c.ToneCurves.Version = d.ToneCurves.Version;
    c.BrightnessContrastCurves.Version = d.BrightnessContrastCurves.Version;
    c.AdvancedHSL.Version = d.AdvancedHSL.Version;
    c.AdvancedBlackAndWhite.Version = d.AdvancedBlackAndWhite.Version;
    c.ColorProfile.Version = d.ColorProfile.Version;
    c.Lighting.Version = d.Lighting.Version;
    c.Lighting.curvesValid = d.Lighting.curvesValid;
    c.Sharpening.Version = d.Sharpening.Version;
    c.NoiseReduction.Version = d.NoiseReduction.Version;
    c.ChromaticAberration.Version = d.ChromaticAberration.Version;
    c.LensDistortion.Version = d.LensDistortion.Version;
    c.Rotation.Version = d.Rotation.Version;
    c.Perspective.Version = d.Perspective.Version;
    c.Vignette.Version = d.Vignette.Version;
    c.Crop.Version = d.Crop.Version;
    c.SplitTone.Version = d.SplitTone.Version;
    c.RedEye.Version = d.RedEye.Version;
    c.CloneHeal.Version = d.CloneHeal.Version;
    c.Crop.ProportionConstrained = d.Crop.ProportionConstrained;
    c.Crop.ProportionConstrainedOriginal = d.Crop.ProportionConstrainedOriginal;
    c.Crop.ProportionNum = d.Crop.ProportionNum;
    c.Crop.ProportionDen = d.Crop.ProportionDen;
    c.SplitTone.Active = d.SplitTone.Active;
    bool masksEmpty = true;
    for (const MaskGroupOf& group : kMaskGroups) {
        AdjustmentLayers& own = c.*group.member;
        std::vector<AdjustmentLayer> entries = std::move(own.entries);
        own = d.*group.member;
        own.entries = std::move(entries);
        if (groups.*group.flag && !IsMaskEmpty(group.key))
            masksEmpty = false;
    }
    return masksEmpty && candidate.IsSameDevelop(defaults) ? TRUE : FALSE;
}

bool CDevelopPage::IsMaskEmpty(const DevelopMaskKey& key) const
{
    if (!m_masks)
        return true;
    const AdjustmentLayers& list = m_masks->GetList(key);
    return std::none_of(list.entries.begin(), list.entries.end(),
                        [](const AdjustmentLayer& entry) { return !entry.strokes.empty(); });
}

// ---- History and commands ----

void CDevelopPage::UpdateHistoryButtons()
{
    std::u16string undo, redo;
    const bool canUndo = m_history.GetUndoLabel(undo);
    const bool canRedo = m_history.GetRedoLabel(redo);
    m_undo->setVisible(canUndo);
    m_redo->setVisible(canRedo);
    m_undo->setToolTip(QString::fromStdU16String(undo));
    m_redo->setToolTip(QString::fromStdU16String(redo));
}

void CDevelopPage::Undo()
{
    std::u16string text;
    m_history.GetUndoLabel(text);
    CDevelopParams settings(0);
    if (!m_history.Undo(settings))
        return;
    const DevelopGroupMask mask = AllButMasks();
    SetDevelopSettings(settings, &mask);
    UpdateHistoryButtons();
    ShowScreenMessage(text, 2.0);
}

void CDevelopPage::Redo()
{
    std::u16string text;
    m_history.GetRedoLabel(text);
    CDevelopParams settings(0);
    if (!m_history.Redo(settings))
        return;
    const DevelopGroupMask mask = AllButMasks();
    SetDevelopSettings(settings, &mask);
    UpdateHistoryButtons();
    ShowScreenMessage(text, 2.0);
}

void CDevelopPage::CopySettings()
{
    develop_ui::CDevelopCopySettingsDlg dialog(this);
    dialog.SetGroupMask(m_groupSelection);
    if (dialog.DoModal() != IDOK)
        return;
    m_groupSelection = dialog.GetGroupMask();
    CDevelopParams settings(0);
    GetDevelopSettings(settings);
    if (CopyDevelopSettingsToClipboard(settings, m_groupSelection))
        ShowScreenMessage(PageText(kCopiedText, u"Copy Develop Settings"), 2.0);
}

BOOL CDevelopPage::PasteSettings()
{
    CDevelopParams settings(IsRawImage() ? 1 : 0);
    DevelopGroupMask mask;
    if (!PasteDevelopSettings(settings, mask))
        return FALSE;
    SetDevelopSettings(settings, &mask);
    ShowScreenMessage(PageText(kPastedText, u"Paste Settings"), 2.0);
    AddHistoryEntry(kPasted, {});
    return TRUE;
}

void CDevelopPage::RevertSettings()
{
    SetDevelopSettings(m_initial, nullptr);
    AddHistoryEntry(kRevert, {});
    ShowScreenMessage(PageText(kRevertText, u"Revert to Original Settings"), 2.0);
}

void CDevelopPage::ResetSettings()
{
    const CDevelopParams defaults(IsRawImage() ? 1 : 0);
    SetDevelopSettings(defaults, nullptr);
    AddHistoryEntry(kResetToDefaults, {});
    ShowScreenMessage(PageText(kResetText, u"Reset to Defaults"), 2.0);
}

BOOL CDevelopPage::RememberAsPrevious()
{
    GetDevelopSettings(m_current);
    if (IsAtDefaults(nullptr, FALSE))
        return FALSE;
    DevelopGroupMask mask;
    mask.SetAll();
    mask.ClearRedEye(); // red-eye positions belong to one picture only
    m_histogramSource = CDIBPtr();
    m_unprocessedHistograms.reset();
    return SaveDefaultDevelopSettings(m_current, mask) ? TRUE : FALSE;
}

BOOL CDevelopPage::ApplyPreviousSettings()
{
    DevelopGroupMask all;
    all.SetAll();
    return ApplyPreviousSettings(all);
}

bool CDevelopPage::HasPreviousSettings()
{
    CRegistrySettings key;
    const std::u16string valueName = PageText(kLastUsedValue, u"Last Used Settings");
    DWORD size = 0;
    return key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) == ERROR_SUCCESS &&
           key.ReadValue(valueName.c_str(), nullptr, &size) == ERROR_SUCCESS && size > 2;
}

BOOL CDevelopPage::ApplyPreviousSettings(const DevelopGroupMask& only)
{
    const std::u16string valueName = PageText(kLastUsedValue, u"Last Used Settings");
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) != ERROR_SUCCESS)
        return FALSE;
    DWORD size = 0;
    char16_t* stored = key.ReadString(valueName.c_str(), &size);
    if (!stored)
        return FALSE;
    const std::u16string text(stored);
    delete[] stored;
    CDevelopParams settings(IsRawImage() ? 1 : 0);
    DevelopGroupMask mask;
    if (text.empty() || ParseDevelopSettingsGroups(text, settings, mask) != 1)
        return FALSE;
    mask.ClearRedEye();
    mask.Intersect(only);
    if (mask.Empty())
        return FALSE;
    SetDevelopSettings(settings, &mask);
    ShowScreenMessage(PageText(kPreviousText, u"Apply Previous Settings"), 2.0);
    AddHistoryEntry(kPreviousImage, {});
    return TRUE;
}

BOOL CDevelopPage::SavePresetAs(const std::u16string& name, const DevelopGroupMask& mask)
{
    if (!IsValidDevelopPresetName(name) || name.size() > kMaxPresetNameLength)
        return FALSE;
    m_lastPresetName = name;
    // A preset of that name (in any letter case) is replaced only when the user says so.
    for (const std::u16string& existing : ListDevelopPresets(DevelopPresetKind::Global))
        if (CheckPresetName(name, {existing}) == PresetNameProblem::Duplicate) {
            const QString question = QStringLiteral("A preset named \"%1\" exists already. Replace it?")
                                         .arg(QString::fromStdU16String(existing));
            if (!(m_confirm ? m_confirm(question)
                            : QMessageBox::question(this, QString::fromStdU16String(GetPageTitle()), question,
                                                    QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok))
                return FALSE;
            if (existing != name)
                DeleteDevelopPresetKey(existing);
            break;
        }
    CDevelopParams settings(0);
    GetDevelopSettings(settings);
    if (!SaveDevelopPreset(DevelopPresetKind::Global, {}, name, settings, mask))
        return FALSE;
    m_groupSelection = mask;
    ShowScreenMessage(Format(PageText(kPresetSavedText, u"Preset \"%s\" saved"), name), 2.0);
    return TRUE;
}

void CDevelopPage::SavePreset()
{
    develop_ui::CDevelopSaveSettingsDlg dialog(this);
    dialog.SetGroupMaskAndName(m_groupSelection, m_lastPresetName);
    if (dialog.DoModal() != IDOK)
        return;
    DevelopGroupMask mask;
    std::u16string name;
    dialog.GetGroupMaskAndName(mask, name);
    SavePresetAs(name, mask);
}

void CDevelopPage::DeleteDevelopPresetKey(const std::u16string& name)
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kDevelopPresetsKey);
    key.DeleteSubKey((std::u16string(u"Global\\") + name).c_str());
}

void CDevelopPage::ManagePresets()
{
    CDevelopManagePresetsDlg dialog(std::u16string(kDevelopPresetsKey) + u"\\Global", this);
    dialog.exec();
}

BOOL CDevelopPage::ApplyPreset(const std::u16string& name)
{
    m_lastPresetName = name;
    CDevelopParams settings(IsRawImage() ? 1 : 0);
    DevelopGroupMask mask;
    if (!LoadGlobalDevelopPreset(name, settings, mask))
        return FALSE;
    SetDevelopSettings(settings, &mask);
    ShowScreenMessage(Format(PageText(kPresetAppliedText, u"Apply Preset \"%s\""), name), 2.0);
    AddHistoryEntry(kPresetApplied, name);
    return TRUE;
}

std::unique_ptr<QMenu> CDevelopPage::BuildSettingsMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    auto add = [&](int command, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setData(command);
        return action;
    };
    add(kCopyCommand, QStringLiteral("&Copy Develop Settings..."));
    {
        // Paste only offers what would change something here: settings of some group.
        DevelopGroupMask all;
        all.SetAll();
        add(kPasteCommand, QStringLiteral("&Paste Develop Settings"))->setEnabled(ClipboardHasAnyGroup(all));
    }
    add(kSavePresetCommand, QStringLiteral("&Save Preset..."));
    const std::vector<std::u16string> presets = ListDevelopPresets(DevelopPresetKind::Global);
    if (!presets.empty()) {
        menu->addSeparator();
        CDevelopParams current(0);
        GetDevelopSettings(current);
        DevelopGroupMask all;
        all.SetAll();
        for (std::size_t i = 0; i < presets.size(); ++i) {
            QAction* action = add(static_cast<int>(i) + 1, MenuText(presets[i]));
            action->setCheckable(true);
            action->setChecked(IsDevelopPresetApplied(DevelopPresetKind::Global, {}, presets[i], current, all));
        }
        menu->addSeparator();
    }
    if (!presets.empty())
        add(kManagePresetsCommand, QStringLiteral("&Manage Presets..."));
    add(kRevertCommand, QStringLiteral("Re&vert to Original Settings"));
    add(kResetCommand, QStringLiteral("&Reset to Defaults"));
    bool previous = false;
    {
        CRegistrySettings key;
        const std::u16string valueName = PageText(kLastUsedValue, u"Last Used Settings");
        DWORD size = 0;
        previous = key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) == ERROR_SUCCESS &&
                   key.ReadValue(valueName.c_str(), nullptr, &size) == ERROR_SUCCESS && size > 2;
    }
    add(kPreviousCommand, QStringLiteral("Apply &Previous Settings"))->setEnabled(previous);
    return menu;
}

void CDevelopPage::RunSettingsCommand(int command)
{
    switch (command) {
    case kCopyCommand: CopySettings(); break;
    case kPasteCommand: PasteSettings(); break;
    case kSavePresetCommand: SavePreset(); break;
    case kManagePresetsCommand: ManagePresets(); break;
    case kRevertCommand: RevertSettings(); break;
    case kResetCommand: ResetSettings(); break;
    case kPreviousCommand: ApplyPreviousSettings(); break;
    default:
        if (command >= 1) {
            const std::vector<std::u16string> presets = ListDevelopPresets(DevelopPresetKind::Global);
            if (static_cast<std::size_t>(command) <= presets.size())
                ApplyPreset(presets[static_cast<std::size_t>(command - 1)]);
        }
        break;
    }
}

void CDevelopPage::ShowSettingsMenu()
{
    std::unique_ptr<QMenu> menu = BuildSettingsMenu();
    const QPointer<CDevelopPage> alive(this);
    const std::shared_ptr<int> popup = GetDevelopPopupMenuFlag();
    *popup = 1;
    QAction* chosen = menu->exec(m_presets->mapToGlobal(QPoint(0, m_presets->height())));
    *popup = 0;
    if (alive && chosen)
        RunSettingsCommand(chosen->data().toInt());
}

BOOL CDevelopPage::HasUnsavedChanges()
{
    GetDevelopSettings(m_current);
    if (m_masks)
        for (const MaskGroupOf& group : kMaskGroups)
            m_masks->WriteEntries(m_current, group.key);
    CDevelopParams candidate = m_current;
    // Camera curves still to come are no change of the user's.
    if (IsRawImage() && !m_cameraCurvesPresent)
        candidate.BrightnessContrastCurves = m_initial.BrightnessContrastCurves;
    candidate.Crop.ProportionConstrained = m_initial.Crop.ProportionConstrained;
    candidate.Crop.ProportionConstrainedOriginal = m_initial.Crop.ProportionConstrainedOriginal;
    candidate.Crop.ProportionNum = m_initial.Crop.ProportionNum;
    candidate.Crop.ProportionDen = m_initial.Crop.ProportionDen;
    if (!candidate.IsSameDevelopIgnoringLocal(m_initial) && m_history.CanUndo())
        return TRUE;
    // Retouch strokes and selective masks stay out of the history: they count by themselves.
    if (candidate.CloneHeal.Active != m_initial.CloneHeal.Active && !candidate.CloneHeal.strokes.empty())
        return TRUE;
    for (const MaskGroupOf& group : kMaskGroups)
        if (MaskEntriesDiffer(candidate.*group.member, m_initial.*group.member))
            return TRUE;
    return FALSE;
}

bool CDevelopPage::TakeDevelopKey(const QKeyEvent& key)
{
    if (!isVisible() || (key.modifiers() & Qt::AltModifier))
        return false;
    // Keys typed into an edit of the page or the frame stay there.
    if (QWidget* focus = QApplication::focusWidget()) {
        if (focus->inherits("QLineEdit") || focus->inherits("QAbstractSpinBox") || focus->inherits("QTextEdit") ||
            focus->inherits("QPlainTextEdit") || focus->inherits("QComboBox"))
            return false;
        if (focus->window() != window())
            return false;
    }
    const bool press = key.type() == QEvent::KeyPress;
    const bool first = press && !key.isAutoRepeat();
    if (key.modifiers() & Qt::ControlModifier) {
        if (key.key() == Qt::Key_Z || key.key() == Qt::Key_Y) {
            if (first)
                key.key() == Qt::Key_Z ? Undo() : Redo();
            return true;
        }
        return false;
    }
    // Nothing acts while a develop pop-up menu is open, nor while any other pop-up has the keys
    // (the hook sees them first): its Escape closes it and nothing else.
    if (const std::shared_ptr<int> popup = GetDevelopPopupMenuFlag(); popup && *popup)
        return false;
    if (QApplication::activePopupWidget())
        return false;
    switch (key.key()) {
    case Qt::Key_Escape:
        if (!first)
            return true;
        return m_host && m_host->HandleEscape();
    case Qt::Key_Delete: {
        // A tool of several items on the view (the red eyes) deletes its chosen one.
        auto* multi = m_host ? dynamic_cast<CMultiEditViewTool*>(m_host->GetViewTool()) : nullptr;
        if (!multi)
            return false;
        if (first)
            multi->DeleteSelected();
        return true;
    }
    case Qt::Key_B:
    case Qt::Key_G:
    case Qt::Key_R: {
        // The selective-adjustment modes of the Tune or Detail tab shown.
        CDevelopTab* tab = m_activeTab == kTune || m_activeTab == kDetail ? m_tabs[m_activeTab] : nullptr;
        if (!tab || !tab->GetModeButton(CDevelopSAGroup::kBrushes))
            return false;
        if (first)
            tab->ToggleSelectiveAdjustmentMode(key.key() == Qt::Key_B   ? CDevelopSAGroup::kBrushes
                                               : key.key() == Qt::Key_G ? CDevelopSAGroup::kGradients
                                                                        : CDevelopSAGroup::kRadialGradients);
        return true;
    }
    case Qt::Key_E: {
        // Held on the Tune tab: the clipping display swapped until released.
        CDevelopTab* tab = m_activeTab >= 0 && m_activeTab < 4 ? m_tabs[static_cast<std::size_t>(m_activeTab)] : nullptr;
        // Held on the Geometry tab: the crop frame's overlay hidden until released.
        if (tab && tab->GetHideOverlayButton())
            return tab->TakeCropOverlayKey(press, key.isAutoRepeat());
        if (!tab || !tab->GetClippingButton())
            return false;
        if (!key.isAutoRepeat())
            tab->OnKey(Qt::Key_E, press);
        return true;
    }
    case Qt::Key_S:
        // The selected entry's mask shows over the preview while S is held, in the overlay's
        // colour. A release while a button is down is left to the stroke's end.
        if (!key.isAutoRepeat() && m_masks) {
            m_masks->SetShowKeyDown(press);
            if (QGuiApplication::mouseButtons() == Qt::NoButton && m_masks->IsActive()) {
                const DevelopMaskKey active = m_masks->GetActiveKey();
                const CDevelopSAGroup* group = SelectiveGroupOf(active);
                const std::int32_t command[3] = {press ? 3 : 4, group ? group->GetCurrentEntry() : 0,
                                                 static_cast<std::int32_t>(m_masks->GetStrokeColour())};
                m_masks->ApplyOverlayCommand(command, &active);
            }
        }
        return true;
    case Qt::Key_Z:
        // Held: the picture as it was loaded; let go, the developed one again.
        if (!key.isAutoRepeat())
            ShowComparison(press);
        return true;
    case Qt::Key_Space: {
        // Held over the picture: the hand, whatever tool is on the view.
        if (key.isAutoRepeat())
            return false;
        if (CEditDIBView* view = m_host ? m_host->GetEditView() : nullptr)
            view->OnPanKey(press);
        return true;
    }
    case Qt::Key_Backslash:
        if (CEditDIBView* view = m_host ? m_host->GetEditView() : nullptr; view && first)
            view->ToggleViewGuide();
        return true;
    case Qt::Key_Asterisk:
    case Qt::Key_Slash:
        if (!(key.modifiers() & Qt::KeypadModifier))
            return false;
        [[fallthrough]];
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
        if (first && m_host)
            m_host->ZoomCommand(key.key() == Qt::Key_Plus || key.key() == Qt::Key_Equal ? 4
                                : key.key() == Qt::Key_Minus ? 5
                                : key.key() == Qt::Key_Asterisk ? 6
                                                                : 7);
        return true;
    case Qt::Key_F:
    case Qt::Key_F11:
        if (first && m_host) {
            // Once the key handling has unwound: the full-screen view runs its own loop.
            const QPointer<CDevelopPage> alive(this);
            QTimer::singleShot(0, this, [alive] {
                if (alive && alive->m_host)
                    alive->m_host->ShowFullScreenPreview();
            });
        }
        return true;
    default: return false;
    }
}

std::unique_ptr<QMenu> CDevelopPage::BuildContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(QStringLiteral("&Expand All"))->setData(kExpandAllCommand);
    QAction* autoCollapse = menu->addAction(QStringLiteral("&Auto Collapse"));
    autoCollapse->setData(kAutoCollapseCommand);
    autoCollapse->setCheckable(true);
    autoCollapse->setChecked(m_autoCollapse != 0);
    menu->addAction(QStringLiteral("&Collapse All"))->setData(kCollapseAllCommand);
    return menu;
}

void CDevelopPage::RunContextCommand(int command)
{
    switch (command) {
    case kExpandAllCommand: ExpandAll(); break;
    case kAutoCollapseCommand: SetAutoCollapse(m_autoCollapse ? FALSE : TRUE, TRUE); break;
    case kCollapseAllCommand: CollapseAll(); break;
    default: break;
    }
}

void CDevelopPage::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    const QPointer<CDevelopPage> alive(this);
    const std::shared_ptr<int> popup = GetDevelopPopupMenuFlag();
    *popup = 1;
    QAction* chosen = menu->exec(event->globalPos());
    *popup = 0;
    if (alive && chosen)
        RunContextCommand(chosen->data().toInt());
}

void CDevelopPage::LetGoOfHeldViewKeys()
{
    if (CEditDIBView* view = m_host ? m_host->GetEditView() : nullptr) {
        view->SetPanMode(false);
        ShowComparison(false);
    }
}

void CDevelopPage::hideEvent(QHideEvent* event)
{
    LetGoOfHeldViewKeys();
    QWidget::hideEvent(event);
}

void CDevelopPage::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Z) {
            Undo();
            return;
        }
        if (event->key() == Qt::Key_Y) {
            Redo();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// ---- Renders ----

BOOL CDevelopPage::RenderFilteredImage(const CDIBPtr& input, CDIBPtr& output, ImagingProgress progress, void* context)
{
    m_renderStatus = 3;
    DeltaTimer timer(u"CDevelopPage::RenderFilteredImage");
    if (!input.IsValid())
        return FALSE;
    if (m_host && m_host->ShowsFinishedImage()) {
        output = input;
        return TRUE;
    }
    if (m_rendering || !m_renderProcessor)
        return FALSE;
    m_proof.Cancel();
    CDevelopParams settings(0);
    DevelopRequest request;
    CDIBPtr source;
    if (!PreparePreview(input, settings, request, source))
        return FALSE;
    if (m_activeTab == kTune)
        UpdateUnprocessedHistograms(input, source, request);
    CDevelopParams proofSettings(0);
    m_proof.GetDevelopSettings(proofSettings);
    if (!proofSettings.IsSameDevelop(settings))
        m_proof.DropResult();
    // With the crop frame on it the picture shows whole: the frame marks the crop.
    if (m_activeTab == kGeometry)
        if (CDevelopCropGroup* crop = CropGroup(); crop && crop->Tool())
            settings.Crop.Active = 0;
    settings.progress = progress;
    settings.progressUser = context;
    const auto* processor = dynamic_cast<const CDevelopProcessor*>(m_renderProcessor.get());
    // The lighting controls need the picture's light statistics: measured once, with the render.
    request.lightingRefresh = processor && !processor->GetLightStatistics(nullptr, nullptr) ? 1 : 0;
    // The Tune tab's histograms come from the tuning pass itself.
    request.wantHistograms = m_activeTab == kTune ? 1 : 0;
    if (auto* tuning = dynamic_cast<CDevelopProcessor*>(m_renderProcessor.get()))
        tuning->ResetHistograms();
    m_rendering = 1;
    m_renderProcessor->SetRequest(request);
    CDIBPtr out;
    output = InInputsDepth(m_renderProcessor->Apply(out, source, settings), input);
    m_rendering = 0;
    ShowLightStatistics();
    m_renderStatus = processor ? processor->GetStatus() : (output.IsValid() ? 1 : 0);
    m_lastPreviewInput = output.IsValid() ? input : CDIBPtr();
    m_lastPreviewSize = output.IsValid() ? output->GetSize() : SIZE{};
    m_lastPreview = output;
    if (!output.IsValid() && m_renderStatus != 2)
        return FALSE;
    // The idle proof follows once the preview is shown, unless the picture changed meanwhile.
    const std::uint64_t generation = m_imageGeneration;
    const QPointer<CDevelopPage> alive(this);
    QTimer::singleShot(0, this, [alive, generation] {
        if (alive && alive->m_imageGeneration == generation)
            alive->OnRenderDone();
    });
    if (!output.IsValid())
        return FALSE;
    m_proofUpToDate = 0;
    RefreshTuneHistograms(output);
    return TRUE;
}

DevelopRequest CDevelopPage::MakePreviewRequest(const DevelopRequest& base, const CDIBPtr& source, SIZE fullSize)
{
    DevelopRequest request = base;
    request.mode = 0;
    request.fullSource = source;
    request.viewSource = source;
    request.demosaicInput = 0;
    // The radii of sharpening, noise and fringe removal are the full-size picture's: a preview of
    // a reduced source takes them at its share of it, so that it shows what the saved picture
    // shows at that size rather than a sharper one.
    request.zoom = 1.0;
    if (source.IsValid() && fullSize.cx > 0 && fullSize.cy > 0) {
        const double share = (static_cast<double>(source->GetWidth()) / fullSize.cx +
                              static_cast<double>(source->GetHeight()) / fullSize.cy) /
                             2.0;
        if (share > 0.0 && share < 1.0)
            request.zoom = share;
    }
    request.pageRender = 1;
    // The chain keeps the source's depth to its end, as the saved picture's does: red eyes and the
    // detail work are done on the same values (InInputsDepth brings the result to the input's).
    request.convertTo8Bit = 0;
    return request;
}

CDIBPtr CDevelopPage::InInputsDepth(const CDIBPtr& developed, const CDIBPtr& input)
{
    CDIBPtr result = developed;
    // A picture of 8 bits a channel comes back in its own depth.
    if (result.IsValid() && input.IsValid() && input->GetBitCount() <= 32 &&
        !ReduceTo8BitsPerChannel(result, nullptr, nullptr))
        return CDIBPtr();
    return result;
}

bool CDevelopPage::PreparePreview(const CDIBPtr& input, CDevelopParams& settings, DevelopRequest& request,
                                  CDIBPtr& source)
{
    GetDevelopSettings(settings);
    {
        // Placed on the full picture, as the proof places it, so that equal settings compare equal.
        const CDIBPtr working = m_host ? m_host->GetWorkingImage() : CDIBPtr();
        PlaceAutomaticCrop(settings, working.IsValid() ? working->GetSize() : input->GetSize());
    }
    // A RAW picture develops from its mosaic: the preview from a linear copy at the input's size.
    const bool mosaic = m_template.isRaw && HasRawMosaic();
    // The picture the proof develops, in the source's orientation.
    const CDIBPtr full = mosaic ? RawMosaic() : m_host ? m_host->GetWorkingImage() : CDIBPtr();
    source = mosaic ? RawViewSourceFor(input) : input;
    // A picture of 16 bits a channel is shown through a copy of 8: the preview develops the
    // picture itself, as the proof does, and comes back in the copy's depth.
    if (!mosaic && full.IsValid() && source.IsValid() && full->GetPixelFormat() == PF_RGB64 &&
        source->GetBitCount() <= 32 && full->GetSize() == source->GetSize())
        source = full;
    if (!source.IsValid())
        return false;
    request = MakePreviewRequest(m_template, source, full.IsValid() ? full->GetSize() : source->GetSize());
    // The Tune tab's clipping display marks clipped pixels in the preview, never in the proof.
    request.tuneOption = m_activeTab == kTune && m_tabs[kTune] && m_tabs[kTune]->IsClippingShown() ? 1 : 0;
    SetDetailProbes(request);
    // What a turn or a lens correction uncovers shows in the colour around the picture on the
    // view; the proof keeps black.
    if (CEditDIBView* view = m_host ? m_host->GetEditView() : nullptr)
        request.geometryViewOption = static_cast<std::int32_t>(view->GetBackgroundColor());
    return true;
}

bool CDevelopPage::RenderLivePaint(const RECT& rect)
{
    // The preview the view lays over the picture is rendered again in the part under the
    // rectangle (picture pixels), from the picture it was rendered from and with the live dabs,
    // and laid into it. The whole preview follows when the stroke ends.
    CEditDIBView* view = m_host ? m_host->GetEditView() : nullptr;
    const CDIBPtr shown = view ? view->GetSecondaryImage() : CDIBPtr();
    const RECT place = view ? view->GetPreviewPlacement() : RECT{};
    if (m_rendering || !m_renderProcessor || !m_masks || !m_masks->IsLivePainting() || !m_lastPreviewInput.IsValid() ||
        !shown.IsValid() ||
        shown->GetWidth() != m_lastPreviewSize.cx || shown->GetHeight() != m_lastPreviewSize.cy ||
        place.right <= place.left || place.bottom <= place.top || m_activeTab == kGeometry ||
        (m_host && m_host->ShowsFinishedImage()))
        return false;
    // The rectangle on the preview, which may be reduced or show a part of the picture.
    const double sx = static_cast<double>(shown->GetWidth()) / (place.right - place.left);
    const double sy = static_cast<double>(shown->GetHeight()) / (place.bottom - place.top);
    const RECT part{std::max<LONG>(0, static_cast<LONG>(std::floor((rect.left - place.left) * sx))),
                    std::max<LONG>(0, static_cast<LONG>(std::floor((rect.top - place.top) * sy))),
                    std::min<LONG>(shown->GetWidth(), static_cast<LONG>(std::ceil((rect.right - place.left) * sx))),
                    std::min<LONG>(shown->GetHeight(), static_cast<LONG>(std::ceil((rect.bottom - place.top) * sy)))};
    if (part.right <= part.left || part.bottom <= part.top)
        return false;
    CDevelopParams settings(0);
    DevelopRequest request;
    CDIBPtr source;
    if (!PreparePreview(m_lastPreviewInput, settings, request, source))
        return false;
    m_masks->WriteLiveEntries(settings);
    settings.TuningBrushes.repaintRect = part;
    // The histograms and light statistics stay those of the whole picture.
    request.wantHistograms = 0;
    request.lightingRefresh = 0;
    m_rendering = 1;
    m_renderProcessor->SetRequest(request);
    CDIBPtr out;
    const CDIBPtr tuned = InInputsDepth(m_renderProcessor->Apply(out, source, settings), shown);
    m_rendering = 0;
    if (!tuned.IsValid() || tuned->GetWidth() != part.right - part.left || tuned->GetHeight() != part.bottom - part.top)
        return false;
    const CDIBPtr composed = PasteDIB(shown, tuned, part);
    if (!composed.IsValid())
        return false;
    view->SetSecondaryImage(composed);
    m_lastPreview = composed;
    m_proofUpToDate = 0;
    return true;
}

void CDevelopPage::UpdateUnprocessedHistograms(const CDIBPtr& input, const CDIBPtr& source,
                                              const DevelopRequest& request)
{
    if (input.IsValid() == m_histogramSource.IsValid() && m_unprocessedHistograms)
        return;
    DeltaTimer timer(u"CDevelopPage::RenderFilteredImage - Update unprocessed histograms");
    // The picture as it opens: the defaults with the output profile a RAW picture starts in, so
    // that both histograms count levels of the same space.
    CDevelopParams defaults(IsRawImage() ? 1 : 0);
    ApplyOutputDefaults(defaults);
    std::unique_ptr<CDevelopProcessorBase> made = MakeProcessor();
    auto* processor = dynamic_cast<CDevelopProcessor*>(made.get());
    if (!processor)
        return;
    DevelopRequest histogramRequest = request;
    histogramRequest.tuneOption = 0;
    histogramRequest.wantHistograms = 1;
    histogramRequest.lightingRefresh = 0;
    processor->SetRequest(histogramRequest);
    CDIBPtr out;
    if (!processor->Apply(out, source, defaults).IsValid() || !processor->GetHistograms(1).HasData())
        return;
    m_unprocessedHistograms = std::make_unique<HistogramSet>(processor->GetHistograms(1));
    m_unprocessedFigures = {processor->GetHistogramFigure(0), processor->GetHistogramFigure(1)};
    m_histogramSource = input;
}

void CDevelopPage::RefreshTuneHistograms(const CDIBPtr& preview)
{
    if (m_activeTab != kTune || !m_tabs[kTune])
        return;
    if (m_showProcessed) {
        if (!ShowTunedHistograms() && preview.IsValid())
            ShowPreviewHistograms(preview);
        return;
    }
    if (!m_unprocessedHistograms)
        return;
    for (CDevelopGroup* candidate : m_tabs[kTune]->GetGroups()) {
        if (auto* histogram = dynamic_cast<CDevelopHistogramGroup*>(candidate)) {
            histogram->SetHistogram(m_unprocessedHistograms.get());
            histogram->ShowClipping(m_unprocessedFigures[1], m_unprocessedFigures[0]);
        }
        if (auto* curves = dynamic_cast<CDevelopCurvesGroup*>(candidate))
            curves->ShowHistogram(m_unprocessedHistograms.get());
    }
}

void CDevelopPage::SetPreviewShowProcessed(int flag)
{
    m_showProcessed = flag ? 1 : 0;
    // The 1:1 preview belongs to the Detail tab: from another tab nothing is rendered for it.
    if (m_activeTab == kDetail)
        UpdateDetailPreview();
    RefreshTuneHistograms(m_lastPreview);
}

void CDevelopPage::ShowComparison(bool on)
{
    CEditDIBView* view = m_host ? m_host->GetEditView() : nullptr;
    if (!view)
        return;
    view->SetComparisonView(!on);
    // The panels show what the view shows.
    if (m_showProcessed != (on ? 0 : 1))
        SetPreviewShowProcessed(on ? 0 : 1);
}

bool CDevelopPage::ShowTunedHistograms()
{
    auto* processor = dynamic_cast<CDevelopProcessor*>(m_renderProcessor.get());
    if (!processor || !processor->GetHistograms(1).HasData() || !m_tabs[kTune])
        return false;
    for (CDevelopGroup* candidate : m_tabs[kTune]->GetGroups()) {
        if (auto* histogram = dynamic_cast<CDevelopHistogramGroup*>(candidate)) {
            histogram->SetHistogram(&processor->GetHistograms(1));
            // The figures are the shares at the top and at the bottom level.
            histogram->ShowClipping(processor->GetHistogramFigure(1), processor->GetHistogramFigure(0));
        }
        // Behind the curves, the levels the pass met before its curves.
        if (auto* curves = dynamic_cast<CDevelopCurvesGroup*>(candidate))
            curves->ShowHistogram(processor->GetHistograms(0).HasData() ? &processor->GetHistograms(0) : nullptr);
    }
    return true;
}

void CDevelopPage::ShowLightStatistics()
{
    const auto* processor = dynamic_cast<const CDevelopProcessor*>(m_renderProcessor.get());
    const std::uint32_t* white = nullptr;
    const std::uint32_t* black = nullptr;
    if (!processor || !processor->GetLightStatistics(&white, &black) || !m_tabs[kTune])
        return;
    for (CDevelopGroup* candidate : m_tabs[kTune]->GetGroups())
        if (auto* lighting = dynamic_cast<CDevelopLightingGroup*>(candidate))
            lighting->SetLightStatistics(white, black);
}

void CDevelopPage::ShowPreviewHistograms(const CDIBPtr& preview)
{
    CDevelopHistogramGroup* group = nullptr;
    if (!m_tabs[kTune])
        return;
    for (CDevelopGroup* candidate : m_tabs[kTune]->GetGroups())
        if (auto* histogram = dynamic_cast<CDevelopHistogramGroup*>(candidate))
            group = histogram;
    if (!group)
        return;
    HistogramSet histograms;
    double highlights = 0.0, shadows = 0.0;
    if (!histograms.Compute(preview) || !histograms.GetClippedShares(highlights, shadows)) {
        group->SetHistogram(nullptr);
        group->ShowClipping(0.0, 0.0);
        return;
    }
    group->SetHistogram(&histograms);
    group->ShowClipping(shadows, highlights);
}

void CDevelopPage::PlaceAutomaticCrop(CDevelopParams& settings, SIZE imageSize) const
{
    PlaceAutomaticDevelopCrop(settings, imageSize);
}

void CDevelopPage::UpdateDetailPreview()
{
    CDevelopPreviewGroup* group = DetailPreviewGroup();
    if (!group || !m_host || !m_tabs[kDetail]->IsPanelShown())
        return;
    group->RefreshTool();
    RECT region{};
    if (!group->GetPreviewRect(GetDevelopedImageSize(), region))
        return;
    if (!m_detailProcessor)
        m_detailProcessor = MakeProcessor();
    auto* processor = dynamic_cast<CDevelopProcessor*>(m_detailProcessor.get());
    if (!processor)
        return;
    DevelopRequest request = m_template;
    request.mode = 2;
    const CDIBPtr rawMosaic = RawMosaic();
    const bool mosaic = m_template.isRaw && rawMosaic.IsValid();
    request.fullSource = mosaic ? rawMosaic : m_host->GetWorkingImage();
    request.viewSource = request.fullSource;
    request.demosaicInput = mosaic && NeedsDemosaic(rawMosaic) ? 1 : 0;
    request.convertTo8Bit = 1;
    SetDetailProbes(request);
    if (!request.fullSource.IsValid())
        return;
    CDevelopParams settings(0);
    GetDevelopSettings(settings);
    if (!m_showProcessed) {
        // The picture before its detail work: no sharpening, noise or fringe removal, no masks.
        settings.Sharpening.Active = 0;
        settings.NoiseReduction.Active = 0;
        settings.ChromaticAberration.bActive = 0;
        settings.TuningBrushes.Active = settings.TuningGradients.Active = settings.TuningRadialGradients.Active = 0;
        settings.DetailBrushes.Active = settings.DetailGradients.Active = settings.DetailRadialGradients.Active = 0;
    }
    PlaceAutomaticCrop(settings, request.fullSource->GetSize());
    processor->SetRequest(request);
    CDIBPtr out;
    group->SetDetailImage(processor->RenderDetailPreview(out, region, settings));
}

void CDevelopPage::OnRenderDone()
{
    if (m_activeTab == kDetail)
        UpdateDetailPreview();
    if (!m_idleProofEnabled || !m_host || m_host->IsBusy() || !m_host->HasSourceForPreview())
        return;
    // A job at work (the full-size one after a reduced first pass) ends with a preview of its own.
    if (m_session->IsBackgroundRenderBusy())
        return;
    // The full-quality demosaic first: the proof that follows its end develops its result
    // rather than demosaicing the mosaic beside it.
    m_session->StartDevelopBackgroundJob();
    // A job that already ended has its result waiting for its end notice, whose preview starts the
    // proof; one started now would demosaic the mosaic a second time.
    if (!m_session->IsBackgroundRenderBusy())
        StartProof(0);
}

DevelopRequest CDevelopPage::BuildProofRequest(int flags, bool& screenFitted)
{
    // A RAW picture's proof develops the camera's mosaic through the whole chain.
    const CDIBPtr rawMosaic = RawMosaic();
    const bool mosaic = m_template.isRaw && rawMosaic.IsValid();
    DevelopRequest request =
        MakeFinalDevelopRequest(m_template, mosaic ? rawMosaic : m_host ? m_host->GetWorkingImage() : CDIBPtr(),
                                mosaic && NeedsDemosaic(rawMosaic), (flags & kProofLowQuality) != 0);
    screenFitted = false;
    if (!request.fullSource.IsValid())
        return request;
    const long long width = request.fullSource->GetWidth();
    const long long height = request.fullSource->GetHeight();
    // The picture the proof makes, after its crop, decides whether it is made at full size.
    const SIZE output = GetDevelopedImageSize();
    const long long pixels = output.cx > 0 && output.cy > 0 ? static_cast<long long>(output.cx) * output.cy
                                                            : width * height;
    const bool fullSize = !m_host->HasRawDecode() || pixels / 1024 / 1024 < kScreenFitMegapixels;
    // A mosaic cannot be resampled before its demosaic (its sites' colours would mix): only a
    // demosaiced picture is fitted.
    if (!fullSize && !(flags & kProofFinal) && !request.demosaicInput) {
        const QRect monitor = m_host->GetMonitorRect();
        if (monitor.width() > 0 && monitor.height() > 0 && width > 0 && height > 0) {
            const double r = std::min(static_cast<double>(monitor.height()) / static_cast<double>(height),
                                      static_cast<double>(monitor.width()) / static_cast<double>(width));
            if (r < 1.0) {
                request.zoom = r;
                request.viewScale = r;
                screenFitted = true;
            }
        }
    }
    return request;
}

void CDevelopPage::StartProof(int flags)
{
    if (!m_host)
        return;
    bool screenFitted = false;
    const DevelopRequest request = BuildProofRequest(flags, screenFitted);
    if (!request.fullSource.IsValid())
        return;
    if ((flags & kProofFinal) && (flags & kProofClearCaches))
        m_proof.ClearCaches();
    const int complete = !screenFitted && m_host->HasSourceForPreview() ? 1 : 0;
    CDevelopParams settings(0);
    GetDevelopSettings(settings);
    if (flags & kProofNoOutputProfile)
        settings.ColorProfile.Active = 0;
    PlaceAutomaticCrop(settings, request.fullSource->GetSize());

    CDIBPtr result;
    m_proof.GetResult(result);
    if (result.IsValid() && !(m_proofHadSource == 0 && m_host->HasSourceForPreview())) {
        CDevelopParams proofSettings(0);
        m_proof.GetDevelopSettings(proofSettings);
        const bool sameFormat = m_proofFormat && result->GetBitCount() == request.fullSource->GetBitCount();
        if (m_proofUpToDate && proofSettings.IsSameDevelop(settings) && (m_proofComplete || !(flags & kProofFinal)) &&
            (sameFormat || !(flags & kProofLowQuality)))
            return; // the last proof stands
    }
    m_proofFormat = request.fullSource->GetBitCount() != 48 || (flags & kProofLowQuality) ? 1 : 0;
    m_proofComplete = complete;
    m_proofHadSource = m_host->HasSourceForPreview() ? 1 : 0;
    if (m_proof.IsProofFor(settings, request) || (flags & kProofDoNotStart))
        return;
    m_proof.Cancel();
    m_proof.SetDevelopSettings(settings);
    m_proof.SetRequest(request);
    m_proof.Start();
    m_proofUpToDate = 1;
}

CDIBPtr CDevelopPage::GetDevelopedImageProof(int* complete, int flags)
{
    DeltaTimer timer(u"CDevelopPage::GetDevelopedImageProof");
    // A demosaic under way is either given up or waited for, and its result then proved.
    const bool waits = !(flags & kProofDoNotStart) && m_session->IsJobRunning();
    if (waits)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_sessionLinks->m_settlingForProof = true;
    m_session->SettleDevelopJob(!(flags & kProofDoNotStart));
    m_sessionLinks->m_settlingForProof = false;
    if (waits)
        QGuiApplication::restoreOverrideCursor();
    StartProof(flags);
    if (m_proof.IsRunning()) {
        if (flags & kProofDoNotStart) {
            m_proof.Cancel();
        } else {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_proof.Wait(INFINITE);
            QGuiApplication::restoreOverrideCursor();
        }
    }
    if (m_proof.RanShortOfMemory())
        m_proofComplete = 0;
    CDIBPtr result;
    m_proof.GetResult(result);
    // No proof is never a complete one.
    if (complete)
        *complete = result.IsValid() ? m_proofComplete : 0;
    return result;
}
