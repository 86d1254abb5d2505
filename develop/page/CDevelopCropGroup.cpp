// The crop group of the Geometry tab.

#include "develop/page/CDevelopGroup.h"

#include "core/RegistrySettings.h"
#include "develop/page/DevelopCropRatios.h"
#include "develop/page/DevelopTexts.h"
#include "edit/viewtools/CGeometryCropTool.h"
#include "imaging/RotateFlipKernels.h"
#include "imaging/develop/DevelopStageOperations.h"
#include "imaging/develop/TransformedSize.h"
#include "edit/develop/DevelopPresets.h"
#include "platform/registry/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCropMargin = 4;

DevelopGroupPlan CropPlan()
{
    DevelopGroupPlan plan;
    plan.name = u"Crop";
    plan.mask = [](DevelopGroupMask& m) { m.Crop = 1; };
    plan.active = BlockActive<&CDevelopParams::Crop>;
    plan.version = BlockVersion<&CDevelopParams::Crop>;
    return plan;
}

bool AskForRatio(QWidget* parent, int& width, int& height)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Custom Ratio"));
    auto* layout = new QFormLayout(&dialog);
    auto* w = new QSpinBox(&dialog);
    auto* h = new QSpinBox(&dialog);
    for (QSpinBox* box : {w, h})
        box->setRange(1, 1000);
    w->setValue(width > 0 ? width : 4);
    h->setValue(height > 0 ? height : 3);
    layout->addRow(QStringLiteral("Width"), w);
    layout->addRow(QStringLiteral("Height"), h);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    width = w->value();
    height = h->value();
    return true;
}

} // namespace

CDevelopCropGroup::CDevelopCropGroup(QWidget* parent)
    : CDevelopGroup(CropPlan(), parent), m_ratios(std::make_unique<CropRatioList>()), m_prompt(AskForRatio)
{
    // The proportion a crop starts with, as the user last made it the default.
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) == ERROR_SUCCESS) {
        m_constrained = key.ReadInt(u"Crop.Default.ProportionConstrained", 1) != 0;
        m_num = key.ReadInt(u"Crop.Default.Proportion.Num", 0);
        m_den = key.ReadInt(u"Crop.Default.Proportion.Den", 0);
    }
    if (m_num <= 0 || m_den <= 0) {
        m_num = m_den = 0;
        m_original = true;
    } else {
        m_original = false;
    }
}

const CropRatioList& CDevelopCropGroup::GetRatios() const
{
    return *m_ratios;
}

void CDevelopCropGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    const int top = NextRow(24);
    m_constrain = new QCheckBox(QStringLiteral("Constrain proportions"), this);
    m_constrain->setGeometry(kCropMargin, top, 180, 22);
    m_swap = new QToolButton(this);
    m_swap->setText(QStringLiteral("\u21c4"));
    m_swap->setToolTip(QStringLiteral("Swap landscape and portrait"));
    m_swap->setGeometry(kWidth - kCropMargin - 24, top, 24, 22);
    const int row = NextRow(24);
    m_list = new QComboBox(this);
    m_list->setGeometry(kCropMargin, row, kWidth - 2 * kCropMargin, 22);
    const int autoRow = NextRow(24);
    m_auto = new QToolButton(this);
    m_auto->setText(DevelopQText(27064, u"Auto"));
    m_auto->setToolTip(DevelopQText(27417, u"The largest crop of the ratio"));
    m_auto->setGeometry(kCropMargin, autoRow, 64, 22);
    m_auto->setEnabled(false);
    QObject::connect(m_auto, &QToolButton::clicked, this, [this] { ApplyAutomaticCrop(); });
    FinishLayout();
    m_ratios->Load();
    FillList();
    QObject::connect(m_constrain, &QCheckBox::clicked, this, [this](bool on) { SetConstrained(on); });
    QObject::connect(m_list, &QComboBox::activated, this, [this](int index) { SelectRatio(index); });
    QObject::connect(m_swap, &QToolButton::clicked, this, [this] { SwapOrientation(); });
}

void CDevelopCropGroup::FillList()
{
    if (!m_list)
        return;
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const CropRatioEntry& entry : m_ratios->Entries())
        m_list->addItem(QString::fromStdU16String(entry.text));
    int selected = 0;
    if (!m_original && m_num > 0 && m_den > 0)
        selected = std::max(0, m_ratios->AddOrSelect(m_den, m_num, true, false));
    m_list->setCurrentIndex(selected);
    m_constrain->setChecked(m_constrained);
    m_list->setEnabled(m_constrained);
    m_swap->setEnabled(m_constrained);
    m_swap->setVisible(!(m_num == m_den && m_num != 0));
}

void CDevelopCropGroup::Changed()
{
    SetEnabledState(1);
    PushToTool();
    UpdateAutoButton();
    NotifyChanged(0);
}

void CDevelopCropGroup::UpdateAutoButton()
{
    // Nothing to do while the automatic crop is in force.
    if (m_auto)
        m_auto->setEnabled(!(m_automatic && m_enabled));
}

SIZE CDevelopCropGroup::OrientedSize() const
{
    SIZE size = m_callback ? m_callback->GetFullImageSize() : SIZE{};
    if (m_callback) {
        CDevelopParams settings(0);
        m_callback->GetDevelopSettings(settings);
        if (settings.Rotation.Active && (settings.Rotation.Rotate90 == 1 || settings.Rotation.Rotate90 == -1))
            std::swap(size.cx, size.cy);
    }
    return size;
}

double CDevelopCropGroup::FrameRatio() const
{
    if (!m_constrained)
        return 0.0;
    if (m_original || m_num <= 0 || m_den <= 0) {
        const SIZE size = OrientedSize();
        return size.cx > 0 && size.cy > 0 ? static_cast<double>(size.cx) / size.cy : 0.0;
    }
    return static_cast<double>(m_num) / m_den;
}

CGeometryCropTool* CDevelopCropGroup::Tool() const
{
    return m_callback ? dynamic_cast<CGeometryCropTool*>(m_callback->GetViewTool()) : nullptr;
}

void CDevelopCropGroup::PushToTool()
{
    CGeometryCropTool* tool = Tool();
    if (!tool)
        return;
    // The corrections' outline bounds the frame: the picture's corners after straightening
    // and perspective, in the uncropped developed picture the frame lies on.
    CDevelopParams settings(0);
    m_callback->GetDevelopSettings(settings);
    settings.Crop.Active = 0;
    const SIZE full = m_callback->GetFullImageSize();
    const auto& p = settings.Perspective;
    const bool open = (settings.Rotation.Active && settings.Rotation.StraightenAngle != 0.0) ||
                      (p.Active && (p.Horizontal || p.Vertical || p.TrapezoidH || p.TrapezoidV));
    POINT outline[4];
    SIZE transformed{};
    if (open && full.cx > 0 && full.cy > 0 &&
        GetTransformedSize(full, settings, outline, &transformed, GetDevelopStageOperations())) {
        const int turn = settings.Rotation.Active ? NormaliseRightAngle(settings.Rotation.Rotate90 * 90) : 0;
        if (turn != 0) {
            RotatePoints(transformed, turn, outline, 4);
            transformed = RotateSize(transformed, turn);
        }
        // Crops are placed about the picture's centre, as the automatic one is.
        const POINT centre{transformed.cx / 2, transformed.cy / 2};
        tool->SetValidArea(outline, 4, &centre, transformed, 1.0);
        tool->SetImageSize(transformed);
    } else {
        tool->SetValidArea(nullptr, 0, nullptr, OrientedSize(), 1.0);
        tool->SetImageSize(OrientedSize());
    }
    tool->SetAspectRatio(FrameRatio(), FALSE, FALSE);
    if (!m_enabled)
        tool->ClearCrop();
    else if (m_automatic) {
        // Centred, as the page places the automatic crop, whatever the frame held before.
        tool->SetCropRect(CGeometryCropTool::Crop{}, FALSE);
        tool->AutoFit(TRUE);
    }
    else
        tool->SetCropRect(CGeometryCropTool::Crop{m_rect[0], m_rect[1], m_rect[2], m_rect[3]}, TRUE);
    // The ratio may have moved the frame.
    if (m_enabled && !m_automatic) {
        const CGeometryCropTool::Crop& c = tool->GetCrop();
        m_rect[0] = c.left, m_rect[1] = c.top, m_rect[2] = c.right, m_rect[3] = c.bottom;
    }
}

CGeometryCropTool* CDevelopCropGroup::ActivateTool(bool on)
{
    if (!m_callback)
        return nullptr;
    CGeometryCropTool* current = Tool();
    if (on == (current != nullptr))
        return current;
    if (!on) {
        current->Detach(this);
        m_callback->ClearViewTool();
        return nullptr;
    }
    auto* tool = dynamic_cast<CGeometryCropTool*>(m_callback->SetViewTool(kCropToolKind));
    if (!tool)
        return nullptr;
    tool->Attach(this);
    PushToTool();
    return tool;
}

void CDevelopCropGroup::OnNotify(int code, void* data)
{
    if (code == CGeometryCropTool::kCropChanged && data) {
        // Moved or sized by hand: the crop is the user's from now on.
        const auto* c = static_cast<const double*>(data);
        for (int i = 0; i < 4; ++i)
            m_rect[i] = std::clamp(std::isfinite(c[i]) ? c[i] : (i < 2 ? 0.0 : 1.0), 0.0, 1.0);
        if (m_rect[2] <= m_rect[0] || m_rect[3] <= m_rect[1]) {
            m_rect[0] = m_rect[1] = 0.0;
            m_rect[2] = m_rect[3] = 1.0;
        }
        m_automatic = false;
        SetEnabledState(1);
        UpdateAutoButton();
        NotifyChanged(0);
    } else if (code == CGeometryCropTool::kDoubleClicked && onFrameDoubleClicked) {
        // Done cropping: once the tool's click is over.
        QTimer::singleShot(0, this, [this] {
            if (onFrameDoubleClicked)
                onFrameDoubleClicked();
        });
    }
}

void CDevelopCropGroup::SetEnabled(BOOL on)
{
    CDevelopGroup::SetEnabled(on);
    PushToTool();
    UpdateAutoButton();
}

void CDevelopCropGroup::ApplyAutomaticCrop()
{
    m_automatic = true;
    m_rect[0] = m_rect[1] = 0.0;
    m_rect[2] = m_rect[3] = 1.0;
    Changed();
}

void CDevelopCropGroup::SelectRatio(int index)
{
    const std::vector<CropRatioEntry>& entries = m_ratios->Entries();
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return;
    if (index == 0) {
        m_original = true;
        m_num = m_den = 0;
        m_orientation = 2;
    } else if (index + 1 == static_cast<int>(entries.size())) {
        int width = m_den, height = m_num;
        if (!m_prompt || !m_prompt(this, width, height)) {
            FillList(); // cancelled: the previous choice again
            return;
        }
        const int at = m_ratios->AddOrSelect(width, height, true, true);
        if (at < 0) {
            FillList();
            return;
        }
        m_original = false;
        m_num = width;
        m_den = height;
        m_orientation = m_num < m_den ? 1 : 0;
    } else {
        // A stored ratio pairs its height with the crop's width, as the list always has.
        m_original = false;
        m_num = entries[static_cast<std::size_t>(index)].height;
        m_den = entries[static_cast<std::size_t>(index)].width;
        m_orientation = 2;
    }
    m_constrained = true;
    FillList();
    Changed();
}

void CDevelopCropGroup::SetConstrained(bool on)
{
    m_constrained = on;
    FillList();
    Changed();
}

void CDevelopCropGroup::SwapOrientation()
{
    if (m_original || m_num <= 0 || m_den <= 0)
        return;
    std::swap(m_num, m_den);
    m_orientation = m_num < m_den ? 1 : 0;
    m_constrained = true;
    FillList();
    Changed();
}

void CDevelopCropGroup::GetParameters(CDevelopParams& out)
{
    out.Crop.Active = m_enabled;
    out.Crop.Version = m_version;
    // The automatic crop is placed by the page for the picture it develops.
    out.Crop.Automatic = m_automatic ? 1 : 0;
    if (!m_automatic) {
        out.Crop.Left = m_rect[0];
        out.Crop.Top = m_rect[1];
        out.Crop.Right = m_rect[2];
        out.Crop.Bottom = m_rect[3];
    }
    out.Crop.ProportionConstrained = m_constrained ? 1 : 0;
    out.Crop.ProportionConstrainedOriginal = m_original ? 1 : 0;
    out.Crop.ProportionNum = m_num;
    out.Crop.ProportionDen = m_den;
    out.Crop.ProportionOrientation = m_orientation;
}

void CDevelopCropGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    if (mask && !mask->Crop)
        return;
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    m_version = in.Crop.Version;
    if (in.Crop.Active) {
        m_constrained = in.Crop.ProportionConstrained != 0;
        m_original = in.Crop.ProportionConstrainedOriginal != 0 || in.Crop.ProportionNum <= 0 ||
                     in.Crop.ProportionDen <= 0;
        m_num = m_original ? 0 : in.Crop.ProportionNum;
        m_den = m_original ? 0 : in.Crop.ProportionDen;
        m_orientation = in.Crop.ProportionOrientation;
    }
    const auto& c = in.Crop;
    const bool usable = std::isfinite(c.Left) && std::isfinite(c.Top) && std::isfinite(c.Right) &&
                        std::isfinite(c.Bottom) && c.Left >= 0.0 && c.Top >= 0.0 && c.Right <= 1.0 &&
                        c.Bottom <= 1.0 && c.Right > c.Left && c.Bottom > c.Top;
    // A rectangle out of the picture is no crop of it: the automatic one stands for it.
    m_automatic = c.Automatic != 0 || !usable;
    if (m_automatic) {
        m_rect[0] = m_rect[1] = 0.0;
        m_rect[2] = m_rect[3] = 1.0;
    } else {
        m_rect[0] = c.Left, m_rect[1] = c.Top, m_rect[2] = c.Right, m_rect[3] = c.Bottom;
    }
    FillList();
    SetEnabledState(in.Crop.Active);
    UpdateAutoButton();
    PushToTool();
    m_recordHistory = record;
    UpdateAtDefaults();
}

void CDevelopCropGroup::OnImageLoaded()
{
    FillList();
    PushToTool();
}
