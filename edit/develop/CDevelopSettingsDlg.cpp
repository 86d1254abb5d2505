/*
 * Runs the dialogs that pick develop settings groups and the two boxes that ask about pending
 * changes. One table ties each check box to a flag of the group mask: the mask fills the boxes
 * when a dialog opens, and every handled click reads the boxes back, so mask and OK button follow
 * what is ticked. Saving adds a preset name, offered from the registry and checked both while
 * typing and on OK. The two question boxes turn button ids into EndDialog results, which are all
 * their callers get apart from one check box state.
 */
#include "edit/develop/CDevelopSettingsDlg.h"

#include "core/MessageBoxes.h"
#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "edit/develop/DevelopPresets.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <array>
#include <memory>

namespace develop_ui {

namespace {

constexpr UINT IDS_PRESET_EXISTS = 26604;
constexpr UINT IDS_SAVE_SETTINGS_CAPTION = 26605;
constexpr UINT IDS_COPY_INTRO = 27444;
constexpr UINT IDS_COPY_TITLE = 27281;

constexpr int kAdvancedHslBox = 27334;
constexpr int kBlackAndWhiteBox = 27355;
constexpr int kTreatmentBox = 27354;
// The range 27326 to 27356 is not made of group boxes alone: the name combo (27346) sits in it
// too, so OnCommand has to exclude it by hand.
constexpr int kFirstGroupBox = 27326;
constexpr int kLastGroupBox = 27356;
constexpr int kFirstAdjustmentListBox = 27357;
constexpr int kLastAdjustmentListBox = 27362;

struct GroupBox {
    int control;
    std::int32_t DevelopGroupMask::*flag;
};

// A new group needs a row here and an id inside one of the two ranges above, or its clicks would
// not refresh the mask. The array size must equal the number of rows: a larger one leaves rows
// with a null member pointer, through which ReadCheckBoxes would write.
constexpr std::array<GroupBox, 34> kGroupBoxes{{
    {27354, &DevelopGroupMask::Treatment},
    {27326, &DevelopGroupMask::Exposure},
    {27327, &DevelopGroupMask::HighlightRecovery},
    {27339, &DevelopGroupMask::FillLight},
    {27328, &DevelopGroupMask::Contrast},
    {27353, &DevelopGroupMask::Saturation},
    {27330, &DevelopGroupMask::Vibrance},
    {27333, &DevelopGroupMask::WhiteBalance},
    {27335, &DevelopGroupMask::ColorProfile},
    {27331, &DevelopGroupMask::ToneCurves},
    {27329, &DevelopGroupMask::BrightnessContrastCurves},
    {27334, &DevelopGroupMask::AdvancedHSL},
    {27355, &DevelopGroupMask::AdvancedBlackAndWhite},
    {27332, &DevelopGroupMask::Lighting},
    {27336, &DevelopGroupMask::Sharpening},
    {27337, &DevelopGroupMask::NoiseReduction},
    {27338, &DevelopGroupMask::ChromaticAberration},
    {27340, &DevelopGroupMask::LensDistortion},
    {27341, &DevelopGroupMask::Rotation},
    {27342, &DevelopGroupMask::Perspective},
    {27343, &DevelopGroupMask::Crop},
    {27344, &DevelopGroupMask::Vignette},
    {27345, &DevelopGroupMask::SplitTone},
    {27349, &DevelopGroupMask::Clarity},
    {27350, &DevelopGroupMask::PostCropVignette},
    {27351, &DevelopGroupMask::SoftFocus},
    {27352, &DevelopGroupMask::Style},
    {27356, &DevelopGroupMask::CloneHeal},
    {27357, &DevelopGroupMask::TuningBrushes},
    {27358, &DevelopGroupMask::TuningGradients},
    {27359, &DevelopGroupMask::TuningRadialGradients},
    {27360, &DevelopGroupMask::DetailBrushes},
    {27361, &DevelopGroupMask::DetailGradients},
    {27362, &DevelopGroupMask::DetailRadialGradients},
}};

QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string ToU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

} // namespace

// Without a call to SetGroupMask the dialog opens with every offered group ticked.
CDevelopSettingsDlgBase::CDevelopSettingsDlgBase(QWidget* parent) : CDialog(kTemplate, parent)
{
    m_mask.SetAll();
    m_mask.ClearRedEye();
}

// Call it before the dialog opens, since the boxes are filled from the mask in OnInitDialog.
// Red-eye is cleared because no row of the table covers it: a set flag would survive every read of
// the boxes and reach the caller unseen.
void CDevelopSettingsDlgBase::SetGroupMask(const DevelopGroupMask& mask)
{
    m_mask = mask;
    m_mask.ClearRedEye();
}

BOOL CDevelopSettingsDlgBase::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The boxes must be written first: UpdateOkButton reads them back into m_mask, and in the
    // other order the caller's groups would be overwritten by the boxes' initial states.
    WriteCheckBoxes();
    UpdateOkButton();
    return TRUE;
}

void CDevelopSettingsDlgBase::WriteCheckBoxes()
{
    for (const GroupBox& box : kGroupBoxes)
        if (auto* check = qobject_cast<QCheckBox*>(GetDlgItem(box.control)))
            check->setChecked(m_mask.*box.flag != 0);
}

// Overwrites the flags of all table rows. A box missing from the template counts as unticked, so
// its flag becomes 0.
int CDevelopSettingsDlgBase::ReadCheckBoxes()
{
    int checked = 0;
    for (const GroupBox& box : kGroupBoxes) {
        auto* check = qobject_cast<QCheckBox*>(GetDlgItem(box.control));
        const bool on = check && check->isChecked();
        m_mask.*box.flag = on ? 1 : 0;
        checked += on ? 1 : 0;
    }
    return checked;
}

void CDevelopSettingsDlgBase::EnableOk(bool enable)
{
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(enable);
}

// Refreshing the mask is part of this call, so an override has to call ReadCheckBoxes as well.
void CDevelopSettingsDlgBase::UpdateOkButton() { EnableOk(ReadCheckBoxes() > 0); }

bool CDevelopSettingsDlgBase::OnCommand(int id, int code)
{
    // Select all and none lie inside the boxes' id range.
    if (id == kSelectAll) {
        m_mask.SetAll();
        m_mask.ClearRedEye();
        WriteCheckBoxes();
        UpdateOkButton();
        return true;
    }
    if (id == kSelectNone) {
        // With every box cleared ReadCheckBoxes returns 0, so OK is disabled until a group is
        // ticked again.
        m_mask.SetAllTo(0);
        WriteCheckBoxes();
        UpdateOkButton();
        return true;
    }
    if (id >= kFirstGroupBox && id <= kLastGroupBox && id != kNameCombo) {
        // The colour and black-and-white groups need the treatment that selects them.
        if (id == kAdvancedHslBox || id == kBlackAndWhiteBox) {
            auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id));
            auto* treatment = qobject_cast<QCheckBox*>(GetDlgItem(kTreatmentBox));
            // Works one way only: ticking either box ticks the treatment, unticking leaves it
            // alone. It has to happen before UpdateOkButton, which carries the new tick into the
            // mask.
            if (box && treatment && box->isChecked())
                treatment->setChecked(true);
        }
        UpdateOkButton();
        return true;
    }
    if (id >= kFirstAdjustmentListBox && id <= kLastAdjustmentListBox) {
        UpdateOkButton();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

// Shares the template with the save dialog, so the name controls are hidden and the intro and
// title replaced after the base has set up the boxes.
BOOL CDevelopCopySettingsDlg::OnInitDialog()
{
    CDevelopSettingsDlgBase::OnInitDialog();
    for (int id : {kNameCombo, kNameLabel})
        if (QWidget* control = GetDlgItem(id))
            control->hide();
    if (auto* intro = qobject_cast<QLabel*>(GetDlgItem(kIntroLabel)))
        intro->setText(ToQString(orquil::lang::LoadString(IDS_COPY_INTRO)));
    setWindowTitle(ToQString(orquil::lang::LoadString(IDS_COPY_TITLE)));
    return TRUE;
}

void CDevelopSaveSettingsDlg::SetGroupMaskAndName(const DevelopGroupMask& mask, const std::u16string& name)
{
    SetGroupMask(mask);
    m_name = name;
}

// Meant for use after IDOK: the mask follows each tick even if the dialog is then cancelled, while
// the name changes only in OnOK.
void CDevelopSaveSettingsDlg::GetGroupMaskAndName(DevelopGroupMask& mask, std::u16string& name) const
{
    mask = m_mask;
    name = m_name;
}

BOOL CDevelopSaveSettingsDlg::OnInitDialog()
{
    CDevelopSettingsDlgBase::OnInitDialog();
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kNameCombo));
    if (!combo)
        return TRUE;
    const std::u16string global = std::u16string(kDevelopPresetsKey) + u"\\Global";
    CRegistrySettings key;
    // Each stored global preset is a subkey, so the subkey names are the list. When the key cannot
    // be opened the list just stays empty.
    if (key.SetReadKey(HKEY_CURRENT_USER, global.c_str()) == ERROR_SUCCESS) {
        StringTable names;
        names.SetOwnsItems(true);
        key.EnumSubKeyNames(names);
        for (int i = 0; i < names.GetCount(); ++i)
            combo->addItem(ToQString(names.GetAt(i)));
    }
    combo->show();
    if (QLineEdit* edit = combo->lineEdit())
        edit->setMaxLength(kMaxNameLength);
    if (!m_name.empty()) {
        const QString name = ToQString(m_name);
        int index = combo->findText(name);
        // A name not among the stored ones is appended so that it can be selected: with three
        // presets listed it becomes the fourth item, index 3.
        if (index < 0) {
            combo->addItem(name);
            index = combo->count() - 1;
        }
        combo->setCurrentIndex(index);
    } else {
        // A combo box selects its first item by itself when items are added to an empty list.
        // Clearing the selection and text keeps that preset from being suggested as the one to
        // replace.
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
    // The base already made this call, but before the name was in place; only now can the name be
    // judged.
    UpdateOkButton();
    combo->setFocus();
    return TRUE;
}

// Trimmed here for both the OK button and OnOK, so " Warm " and "Warm" are the same preset to
// both.
QString CDevelopSaveSettingsDlg::EnteredName() const
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kNameCombo));
    return combo ? combo->currentText().trimmed() : QString();
}

// ReadCheckBoxes stands first in the condition, so the mask is refreshed even while the name is
// still invalid.
void CDevelopSaveSettingsDlg::UpdateOkButton()
{
    // A name that one registry key cannot hold is refused here already.
    EnableOk(ReadCheckBoxes() > 0 && IsValidDevelopPresetName(ToU16(EnteredName())));
}

bool CDevelopSaveSettingsDlg::OnCommand(int id, int code)
{
    // Taken before the base sees it, because the base leaves this id out of its group range and
    // would not recheck the name.
    if (id == kNameCombo) {
        UpdateOkButton();
        return true;
    }
    return CDevelopSettingsDlgBase::OnCommand(id, code);
}

void CDevelopSaveSettingsDlg::OnOK()
{
    const std::u16string name = ToU16(EnteredName());
    if (!IsValidDevelopPresetName(name))
        return;
    m_name = name;
    const std::u16string path = DevelopPresetKeyPath(DevelopPresetKind::Global, {}, name);
    CRegistrySettings key;
    DWORD size = 0;
    // Only a key that opens and whose value can be read counts as an existing preset; a key
    // without one passes without the question.
    const bool exists = key.SetReadKey(HKEY_CURRENT_USER, path.c_str()) == ERROR_SUCCESS &&
                        key.ReadValue(nullptr, nullptr, &size) == ERROR_SUCCESS;
    // Any answer but OK returns without EndDialog, so the dialog stays open for another name.
    if (exists && ResourceMessageBox(orquil::lang::GetResourceHandle(), orquil::widgets::HandleFromWidget(this), IDS_PRESET_EXISTS,
                                     IDS_SAVE_SETTINGS_CAPTION, MB_OKCANCEL) != IDOK)
        return;
    ReadCheckBoxes();
    EndDialog(IDOK);
}

CPendingProcessModeChangesMessageBox::CPendingProcessModeChangesMessageBox(QWidget* parent, bool showCheckBox)
    : CDialog(kTemplate, parent), m_showCheckBox(showCheckBox)
{
}

BOOL CPendingProcessModeChangesMessageBox::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_showCheckBox)
        if (QWidget* box = GetDlgItem(kCheckBox)) {
            const int height = box->height();
            box->hide();
            // The dialog shrinks by the hidden box's height so that no gap remains: 180 high with
            // a box of 20 becomes 160.
            resize(width(), std::max(0, this->height() - height));
        }
    return TRUE;
}

bool CPendingProcessModeChangesMessageBox::OnCommand(int id, int code)
{
    switch (id) {
    case 27521: EndDialog(1); return true;
    case 27522: EndDialog(0); return true;
    case 25726: EndDialog(2); return true;
    case 25727:
    case IDCANCEL: EndDialog(3); return true;
    case kCheckBox:
        // Recorded at each click, so GetCheckBoxState holds the last state whichever button closes
        // the box. It stays 0 if the box is never clicked.
        if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(kCheckBox)))
            m_checkState = box->isChecked() ? 1 : 0;
        return true;
    default: return CDialog::OnCommand(id, code);
    }
}

// The results do not match those of the other box: 2 means discard here but save as there, so
// callers must not share one switch.
bool CPendingNonEncodableEditsMessageBox::OnCommand(int id, int code)
{
    switch (id) {
    case 25723: EndDialog(1); return true;
    case 25724: EndDialog(2); return true;
    case 25725:
    case IDCANCEL: EndDialog(3); return true;
    default: return CDialog::OnCommand(id, code);
    }
}

} // namespace develop_ui
