// The crop group of the Geometry tab.

#include "develop/page/CDevelopGroup.h"

#include "core/RegistrySettings.h"
#include "develop/page/DevelopCropRatios.h"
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

#include <algorithm>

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
    NotifyChanged(0);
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
    // Without a crop frame on the picture the crop is always the automatic one.
    out.Crop.Automatic = 1;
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
    FillList();
    SetEnabledState(in.Crop.Active);
    m_recordHistory = record;
    UpdateAtDefaults();
}

void CDevelopCropGroup::OnImageLoaded()
{
    FillList();
}
