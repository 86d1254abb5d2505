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
#include "edit/pages/geometry/CustomRatioDialog.h"
#include "edit/pages/geometry/GeometryMath.h"
#include "platform/registry/Registry.h"
#include "ui/edits/CNumEdit.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QToolButton>

#include <QTimer>

#include <algorithm>
#include <cmath>

using orquil::geometry::CropUnitFactor;
using orquil::geometry::FormatCropValue;
using orquil::geometry::GetCropSpinStep;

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

// width and height go in as the dialog's starting values and are written back only on OK; on a
// cancel they keep what the caller put there and the result is false.
bool AskForRatio(QWidget* parent, int& width, int& height)
{
    CResizeCustomRatioDlg dialog(parent);
    dialog.SetValues(width, height);
    if (dialog.DoModal() != CResizeCustomRatioDlg::kIdOk)
        return false;
    dialog.GetValues(width, height);
    return true;
}

/// Lens distortion, straightening or perspective leave parts of the frame empty.
bool CornersOpen(const CDevelopParams& s)
{
    // Lens distortion and straightening need a nonzero amount as well as their switch; perspective
    // counts as soon as it is active. PushToTool uses the answer to decide whether the frame needs
    // an outline, SetEnabled to decide whether the crop may go off.
    return (s.LensDistortion.bActive && s.LensDistortion.nCorrection != 0) ||
           (s.Rotation.Active && s.Rotation.StraightenAngle != 0.0) || s.Perspective.Active;
}

/// What switches a crop that is off back on: as corners open, but lens distortion counts as soon
/// as it is on, whatever its amount.
bool TurnsCropOn(const CDevelopParams& s)
{
    return s.LensDistortion.bActive || CornersOpen(s);
}

} // namespace

CDevelopCropGroup::CDevelopCropGroup(QWidget* parent)
    : CDevelopGroup(CropPlan(), parent), m_ratios(std::make_unique<CropRatioList>()), m_prompt(AskForRatio)
{
    // The proportion a crop starts with, as the user last made it the default.
    CRegistrySettings key;
    // When the key cannot be opened the default proportion keeps its initial values, which then
    // pass through the same range check below.
    if (key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) == ERROR_SUCCESS) {
        m_defaultConstrained = key.ReadInt(u"Crop.Default.ProportionConstrained", 1) != 0;
        m_defaultNum = key.ReadInt(u"Crop.Default.Proportion.Num", 0);
        m_defaultDen = key.ReadInt(u"Crop.Default.Proportion.Den", 0);
    }
    // A ratio counts only as a whole pair of 1 to 65535. A half pair such as 3 and 0 becomes 0 and
    // 0, the form that stands for the picture's own proportions; after this check testing m_num
    // alone is enough to set m_original.
    if (m_defaultNum <= 0 || m_defaultDen <= 0 || m_defaultNum >= 65536 || m_defaultDen >= 65536)
        m_defaultNum = m_defaultDen = 0;
    m_constrained = m_defaultConstrained;
    m_num = m_defaultNum;
    m_den = m_defaultDen;
    m_original = m_num == 0;
}

const CropRatioList& CDevelopCropGroup::GetRatios() const
{
    return *m_ratios;
}

// Builds the rows from top to bottom, each taking its place from NextRow, so the order of the
// calls is the order on screen. The ratios are loaded before FillList shows them, and the signals
// are connected last, so that filling the controls does not run the handlers.
void CDevelopCropGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    const int top = NextRow(24);
    m_constrain = new QCheckBox(QStringLiteral("Constrain proportions"), this);
    m_constrain->setGeometry(kCropMargin, top, 180, 22);
    m_swap = new QToolButton(this);
    m_swap->setText(QStringLiteral("\u21c4"));
    m_swap->setToolTip(DevelopQText(26117, u"Swap landscape and portrait"));
    m_swap->setGeometry(kWidth - kCropMargin - 52, top, 24, 22);
    m_menuRatio = new QToolButton(this);
    m_menuRatio->setText(QStringLiteral("\u25be"));
    m_menuRatio->setToolTip(DevelopQText(27389, u"Ratio menu"));
    m_menuRatio->setGeometry(kWidth - kCropMargin - 24, top, 24, 22);
    const int row = NextRow(24);
    m_list = new QComboBox(this);
    m_list->setGeometry(kCropMargin, row, kWidth - 2 * kCropMargin, 22);
    const int autoRow = NextRow(24);
    m_auto = new QToolButton(this);
    m_auto->setText(DevelopQText(27064, u"Auto"));
    m_auto->setToolTip(DevelopQText(27417, u"The largest crop of the ratio"));
    m_auto->setGeometry(kCropMargin, autoRow, 64, 22);
    // Off until UpdateAutoButton first looks at the state of the crop.
    m_auto->setEnabled(false);
    QObject::connect(m_auto, &QToolButton::clicked, this, [this] { ApplyAutomaticCrop(); });

    // The output size: width and height in the unit, the resolution of the units other than pixels.
    const int sizeRow = NextRow(24);
    m_widthEdit = new CNumEdit(1, this, static_cast<int>(kWidthEdit));
    m_widthEdit->setGeometry(kCropMargin, sizeRow, 80, 22);
    m_widthSpin = new CZELSpinButtonCtrl(this, static_cast<int>(kWidthSpin), 0);
    m_widthSpin->setGeometry(kCropMargin + 80, sizeRow, 16, 22);
    auto* by = new QLabel(QStringLiteral("\u00d7"), this);
    by->setGeometry(kCropMargin + 100, sizeRow, 12, 22);
    m_heightEdit = new CNumEdit(1, this, static_cast<int>(kHeightEdit));
    m_heightEdit->setGeometry(kCropMargin + 114, sizeRow, 80, 22);
    m_heightSpin = new CZELSpinButtonCtrl(this, static_cast<int>(kHeightSpin), 0);
    m_heightSpin->setGeometry(kCropMargin + 194, sizeRow, 16, 22);
    // These two spins hold no value: WindowProc turns their clicks into steps of the edit and
    // refuses the move. Resting at 50 of 0 to 100 leaves room for both arrows.
    for (CZELSpinButtonCtrl* spin : {m_widthSpin, m_heightSpin}) {
        spin->SetRange32(0, 100);
        spin->SetPos32(50);
    }
    const int unitRow = NextRow(24);
    m_unitList = new QComboBox(this);
    m_unitList->setGeometry(kCropMargin, unitRow, 110, 22);
    // The order of the items is the unit number used throughout: 0 pixels, 1 inches, 2
    // centimetres, 3 millimetres. SetUnit takes the row index straight as m_unit.
    m_unitList->addItem(DevelopQText(26658, u"pixels"));
    m_unitList->addItem(DevelopQText(26659, u"inches"));
    m_unitList->addItem(DevelopQText(26660, u"centimetres"));
    m_unitList->addItem(DevelopQText(26661, u"millimetres"));
    m_resolutionEdit = new CZELEdit(this, static_cast<int>(kResolutionEdit));
    m_resolutionEdit->setGeometry(kCropMargin + 114, unitRow, 60, 22);
    m_resolutionSpin = new CZELSpinButtonCtrl(this, static_cast<int>(kResolutionSpin));
    m_resolutionSpin->setGeometry(kCropMargin + 174, unitRow, 16, 22);
    // Unlike the size spins, this one is tied to its edit and keeps the resolution itself. Both
    // stay disabled while the unit is pixels, where no resolution is needed.
    m_resolutionSpin->SetBuddy(m_resolutionEdit);
    m_resolutionSpin->SetRange32(1, 10000);
    m_resolutionSpin->SetPos32(300);
    m_resolutionEdit->setEnabled(false);
    m_resolutionSpin->setEnabled(false);
    FinishLayout();
    m_ratios->Load();
    FillList();
    // clicked and activated come from the user alone, so FillList can set the check box and the
    // list without ending up in these handlers.
    QObject::connect(m_constrain, &QCheckBox::clicked, this, [this](bool on) { SetConstrained(on); });
    QObject::connect(m_list, &QComboBox::activated, this, [this](int index) { SelectRatio(index); });
    QObject::connect(m_swap, &QToolButton::clicked, this, [this] { SwapOrientation(); });
    QObject::connect(m_menuRatio, &QToolButton::clicked, this, [this] {
        std::unique_ptr<QMenu> menu = BuildRatioMenu();
        if (QAction* chosen = menu->exec(mapToGlobal(rect().center())))
            RunRatioCommand(chosen->data().toUInt());
    });
    QObject::connect(m_unitList, &QComboBox::activated, this, [this](int index) { SetUnit(index); });
    // textChanged also fires when the program sets the text. ApplyTypedSize therefore ignores it
    // while m_editsLive is false or m_typing is true; every write to the edits that is not meant
    // as input has to clear m_editsLive first.
    QObject::connect(m_widthEdit, &QLineEdit::textChanged, this, [this] { ApplyTypedSize(true); });
    QObject::connect(m_heightEdit, &QLineEdit::textChanged, this, [this] { ApplyTypedSize(false); });
    // A new resolution leaves the crop's pixels alone and rewrites the sizes in the unit: 3000
    // pixels read 10 inches at 300 and 20 inches at 150.
    QObject::connect(m_resolutionEdit, &QLineEdit::textChanged, this, [this] {
        if (m_editsLive)
            UpdateSizeEdits(false);
    });
    UpdateSizeEdits(false);
}

// Brings the list, the check box and the swap button in line with m_constrained, m_original, m_num
// and m_den. Rows match the entries by index: row 0 is the picture's own proportions, the last row
// asks for a ratio, those between are stored ratios.
void CDevelopCropGroup::FillList()
{
    if (!m_list)
        return;
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const CropRatioEntry& entry : m_ratios->Entries())
        m_list->addItem(QString::fromStdU16String(entry.text));
    int selected = 0;
    // The pair is handed over as (m_den, m_num) because a stored ratio pairs its height with the
    // crop's width, the reverse of what SelectRatio does when reading one. It is added without
    // saving, so a ratio that came with the settings can be shown; a failure falls back to row 0.
    if (!m_original && m_num > 0 && m_den > 0)
        selected = std::max(0, m_ratios->AddOrSelect(m_den, m_num, true, false));
    // AddOrSelect may have added an entry after the rows were filled in. The row is inserted at
    // the same index, which keeps rows and entries in step.
    if (selected > 0 && static_cast<int>(m_ratios->Entries().size()) != m_list->count())
        m_list->insertItem(selected, QString::fromStdU16String(m_ratios->Entries()[static_cast<std::size_t>(selected)].text));
    m_list->setCurrentIndex(selected);
    m_constrain->setChecked(m_constrained);
    m_list->setEnabled(m_constrained);
    m_swap->setEnabled(m_constrained);
    // Turning a square ratio changes nothing, so the button goes. The picture's own proportions
    // are 0 and 0, also equal, and the second test keeps the button for them.
    m_swap->setVisible(!(m_num == m_den && m_num != 0));
}

int CDevelopCropGroup::CropChangeReason() const
{
    // The Geometry tab shows the picture uncropped: only a vignette placed by the crop needs a
    // new preview, otherwise the idle proof follows the change.
    if (!m_callback)
        return 0;
    CDevelopParams settings(0);
    m_callback->GetDevelopSettings(settings);
    return settings.PostCropVignette.Active ? 0 : -1;
}

// The common end of a choice made in the group; it also switches the crop on. The frame is pushed
// before the notification, because PushToTool reads back into m_rect what the ratio made of it,
// and the settings read from then on should hold that frame.
void CDevelopCropGroup::Changed()
{
    SetEnabledState(1);
    PushToTool();
    UpdateAutoButton();
    NotifyChanged(CropChangeReason());
    UpdateSizeEdits(false);
}

void CDevelopCropGroup::UpdateAutoButton()
{
    // Nothing to do while the automatic crop is in force.
    if (m_auto)
        m_auto->setEnabled(!(m_automatic && m_enabled));
}

SIZE CDevelopCropGroup::OrientedSize() const
{
    if (!m_callback)
        return SIZE{};
    CDevelopParams settings(0);
    m_callback->GetDevelopSettings(settings);
    return OrientedSize(settings);
}

// Takes the settings as an argument so that GetParameters can use the block it is just filling in.
SIZE CDevelopCropGroup::OrientedSize(const CDevelopParams& settings) const
{
    if (!m_callback)
        return SIZE{};
    SIZE size = m_callback->GetFullImageSize();
    // A RAW picture's mosaic lies as the sensor took it: the camera's turn comes before the
    // settings' own quarter turns.
    int angle = 0, mirror = 0;
    m_callback->GetRawOrientation(angle, mirror);
    // Brings a negative angle into range before counting quarter turns: -90 becomes 270, so 3
    // turns, and a 4000 x 3000 picture lies as 3000 x 4000. One more turn from the settings makes
    // 4 and the sides stay. Mirroring does not alter the size and is left out.
    int turns = ((angle % 360) + 360) % 360 / 90;
    if (settings.Rotation.Active)
        turns += settings.Rotation.Rotate90;
    if (turns % 2 != 0)
        std::swap(size.cx, size.cy);
    return size;
}

// Puts m_num and m_den the right way round as width to height. m_orientation says how: -1 is
// undecided and settled here once, 0 holds landscape, 1 holds portrait, and other values, 2 in
// this group, follow the picture. Without a picture size or a ratio of its own nothing changes, so
// an undecided orientation stays undecided.
void CDevelopCropGroup::OrientRatio(SIZE oriented)
{
    const LONG w = oriented.cx, h = oriented.cy;
    if (w <= 0 || h <= 0 || m_original || m_num <= 0 || m_den <= 0)
        return;
    switch (m_orientation) {
    case -1: {
        // Follows the shape of the frame, then keeps to the picture's orientation or its own.
        const double pw = std::trunc((m_rect[2] - m_rect[0]) * w), ph = std::trunc((m_rect[3] - m_rect[1]) * h);
        // The shape is judged in pixels, since fractions mislead: 0.5 x 0.6 of a 6000 x 4000
        // picture is 3000 x 2400, landscape. A frame of 1500 x 4000 there turns 3:2 into 2:3.
        if ((m_num < m_den) != (pw < ph))
            std::swap(m_num, m_den);
        // A ratio lying the same way as the picture goes on following it (2). One lying across it
        // is held as it is: 2:3 on a 6000 x 4000 picture gives 1, portrait.
        m_orientation = (m_num < m_den) == (w < h) ? 2 : m_num < m_den ? 1 : 0;
        break;
    }
    case 0:
        if (m_num < m_den)
            std::swap(m_num, m_den);
        break;
    case 1:
        if (m_num > m_den)
            std::swap(m_num, m_den);
        break;
    default:
        // The ratio turns with the picture: a portrait picture takes the portrait side first.
        if ((m_num < m_den) != (w < h))
            std::swap(m_num, m_den);
        break;
    }
}

// Width over height, so 3 and 2 give 1.5. The result 0.0 means the frame is free, or that the
// picture's own proportions are asked for while its size is unknown; callers test for more than 0
// before dividing.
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

// Null without a callback, and also when the view holds another kind of tool or none. Callers have
// to test the result, as the group goes on working without a frame on the picture.
CGeometryCropTool* CDevelopCropGroup::Tool() const
{
    return m_callback ? dynamic_cast<CGeometryCropTool*>(m_callback->GetViewTool()) : nullptr;
}

// Hands the group's state to the frame in a fixed order: the area it may lie in, the picture size,
// the ratio, then the rectangle. A rectangle set by hand is read back afterwards, because the tool
// may have fitted it to the first three.
void CDevelopCropGroup::PushToTool()
{
    CGeometryCropTool* tool = Tool();
    if (!tool)
        return;
    // While the tool is being set up its size reports must not rewrite the edits from a half
    // finished state; OnNotify checks this flag. They are brought up to date once, at the end.
    m_editsLive = false;
    OrientRatio(OrientedSize());
    // The corrections' outline bounds the frame: the picture's edges after lens distortion,
    // straightening and perspective, in the uncropped developed picture the frame lies on.
    CDevelopParams settings(0);
    m_callback->GetDevelopSettings(settings);
    std::vector<POINT> outline;
    POINT middle{};
    SIZE developed{};
    const int count =
        CornersOpen(settings) ? m_callback->ComputeGeometryOutline(settings, outline, middle, developed) : 0;
    // Fewer than three points enclose no area, so the frame is then bounded by the whole turned
    // picture, as it is without any of these corrections.
    if (count >= 3 && developed.cx > 0 && developed.cy > 0) {
        // Crops are placed about the picture's centre, as the automatic one is.
        const POINT centre{developed.cx / 2, developed.cy / 2};
        tool->SetValidArea(outline.data(), count, &centre, developed, 1.0);
        tool->SetImageSize(developed);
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
        // An automatic frame is not read back: it lives in the tool, m_automatic stands for it,
        // and GetParameters writes no rectangle for it. When the crop is off, m_rect likewise
        // stays as it was and serves again when it comes back on.
        const CGeometryCropTool::Crop& c = tool->GetCrop();
        m_rect[0] = c.left, m_rect[1] = c.top, m_rect[2] = c.right, m_rect[3] = c.bottom;
    }
    m_editsLive = true;
    UpdateSizeEdits(false);
}

// Asking for the state already in force changes nothing and returns the current tool or null. The
// group detaches while the tool is still the view's, before ClearViewTool, and attaches before the
// first push.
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
        // The report is four doubles: left, top, right, bottom. One that is not finite falls back
        // to its own edge of the picture, 0 for left and top, 1 for right and bottom.
        for (int i = 0; i < 4; ++i)
            m_rect[i] = std::clamp(std::isfinite(c[i]) ? c[i] : (i < 2 ? 0.0 : 1.0), 0.0, 1.0);
        // Clamping can leave a frame without area, for example left 1.2 and right 1.5 both become
        // 1.0. The whole picture takes its place, so that m_rect keeps right above left and bottom
        // above top.
        if (m_rect[2] <= m_rect[0] || m_rect[3] <= m_rect[1]) {
            m_rect[0] = m_rect[1] = 0.0;
            m_rect[2] = m_rect[3] = 1.0;
        }
        // Cleared before the notification, as GetParameters writes m_rect into the settings only
        // when the crop is not automatic.
        m_automatic = false;
        SetEnabledState(1);
        UpdateAutoButton();
        NotifyChanged(CropChangeReason());
        UpdateSizeEdits(true);
    } else if (code == CGeometryCropTool::kImageSized) {
        // Skipped while PushToTool is at work, which updates the edits itself when it is done.
        if (m_editsLive)
            UpdateSizeEdits(false);
    } else if (code == CGeometryCropTool::kDoubleClicked && onFrameDoubleClicked) {
        // Done cropping: once the tool's click is over.
        QTimer::singleShot(0, this, [this] {
            if (onFrameDoubleClicked)
                onFrameDoubleClicked();
        });
    }
}

// May refuse to switch off. The check box has already changed by the user's click, so it is set
// back with its signals blocked; otherwise that change would be reported as another switch.
void CDevelopCropGroup::SetEnabled(BOOL on)
{
    // Corrections that leave empty corners keep the crop on.
    if (!on && m_enabled && m_callback) {
        CDevelopParams settings(0);
        m_callback->GetDevelopSettings(settings);
        if (CornersOpen(settings)) {
            if (QCheckBox* box = GetSwitch()) {
                const QSignalBlocker quiet(box);
                box->setChecked(true);
            }
            return;
        }
    }
    CDevelopGroup::SetEnabled(on);
    PushToTool();
    UpdateAutoButton();
}

// The rectangle is reset to the whole picture as a neutral value; the real frame comes from the
// tool's AutoFit during Changed, which also switches the crop on.
void CDevelopCropGroup::ApplyAutomaticCrop()
{
    m_automatic = true;
    m_rect[0] = m_rect[1] = 0.0;
    m_rect[2] = m_rect[3] = 1.0;
    Changed();
}

// m_question, when set, answers in place of the message box. True means the user agreed.
bool CDevelopCropGroup::Ask(const QString& text, const QString& caption)
{
    if (m_question)
        return m_question(text, caption);
    return QMessageBox::question(this, caption, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

// True means the ratio may be used. False, from a declined question or a failed insertion, makes
// SelectRatio show the dialog again.
bool CDevelopCropGroup::AddOrSelectRatio(int a, int b, bool add, bool save)
{
    if (add && save && m_ratios->Find(a, b) >= 0) {
        // A ratio is never stored twice: the user confirms taking the listed one.
        if (!Ask(DevelopQText(27446, u"This ratio is in the list already. Select it?"),
                 QString::fromStdU16String(GetGroupName())))
            return false;
        return true;
    }
    return m_ratios->AddOrSelect(a, b, add, save) >= 0;
}

// Takes the row of the list: the first, the last or a stored ratio between them. Any choice also
// turns the constraint on, and an index outside the entries is ignored.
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
        int width = 1, height = 1;
        for (;;) {
            // Each showing starts from 1 : 1, as the dialog does for every caller.
            width = height = 1;
            if (!m_prompt || !m_prompt(this, width, height)) {
                // The list already shows the row just clicked; refilling it selects the ratio
                // still in force. Changed is not called, so nothing is reported.
                FillList(); // cancelled: the previous choice again
                return;
            }
            if (width > 0 && height > 0 && AddOrSelectRatio(width, height, true, true))
                break;
        }
        m_original = false;
        // A typed ratio is taken as width to height and holds the way it was typed: 2 and 3 give
        // portrait (1) even on a landscape picture.
        m_num = width;
        m_den = height;
        m_orientation = m_num < m_den ? 1 : 0;
    } else {
        // A stored ratio pairs its height with the crop's width, as the list always has.
        m_original = false;
        // An entry of width 2 and height 3 becomes 3:2. Orientation 2 then lets OrientRatio turn
        // it with the picture, so a 3000 x 4000 picture gets 2:3.
        m_num = entries[static_cast<std::size_t>(index)].height;
        m_den = entries[static_cast<std::size_t>(index)].width;
        m_orientation = 2;
    }
    m_constrained = true;
    FillList();
    Changed();
}

// The ratio itself is kept while the constraint is off, when FrameRatio returns 0.0, and is in
// force again once it comes back on.
void CDevelopCropGroup::SetConstrained(bool on)
{
    m_constrained = on;
    FillList();
    Changed();
}

// Does the steps of Changed one by one, because the orientation has to be taken from the frame
// between the push and the notification.
void CDevelopCropGroup::SwapOrientation()
{
    if (m_original || m_num <= 0 || m_den <= 0)
        return;
    std::swap(m_num, m_den);
    // The turned ratio's way until the frame has taken it; then the frame's own shape says.
    m_orientation = m_num < m_den ? 1 : 0;
    m_constrained = true;
    FillList();
    SetEnabledState(1);
    PushToTool();
    if (CGeometryCropTool* tool = Tool()) {
        const CGeometryCropTool::Crop& c = tool->GetCrop();
        const SIZE oriented = OrientedSize();
        const double pw = std::trunc((c.right - c.left) * oriented.cx);
        const double ph = std::trunc((c.bottom - c.top) * oriented.cy);
        // The frame is compared in pixels of the turned picture, since its fractions alone do not
        // tell its shape.
        m_orientation = pw < ph ? 1 : 0;
    }
    UpdateAutoButton();
    NotifyChanged(CropChangeReason());
    UpdateSizeEdits(false);
}

// The caller owns the menu. Each action carries its command number as data, which goes to
// RunRatioCommand.
std::unique_ptr<QMenu> CDevelopCropGroup::BuildRatioMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    // A ratio is the default either way round: with 3:2 stored, 2:3 matches too. The constraint
    // has to agree as well, and the picture's own proportions match a default of 0 and 0.
    const bool isDefault =
        m_constrained == m_defaultConstrained &&
        ((m_original && m_defaultNum == 0 && m_defaultDen == 0) ||
         (!m_original && ((m_num == m_defaultNum && m_den == m_defaultDen) ||
                          (m_num == m_defaultDen && m_den == m_defaultNum))));
    QAction* makeDefault = menu->addAction(DevelopQText(kMakeDefaultCommand, u"Make This the Default Proportion"));
    makeDefault->setData(static_cast<uint>(kMakeDefaultCommand));
    makeDefault->setCheckable(true);
    makeDefault->setChecked(isDefault);
    makeDefault->setEnabled(!isDefault);
    // The picture's own proportions are no stored ratio.
    if (m_list && m_list->currentIndex() > 0 && m_list->currentIndex() + 1 < m_list->count()) {
        QAction* remove = menu->addAction(DevelopQText(kDeleteRatioCommand, u"Delete Selected Ratio"));
        remove->setData(static_cast<uint>(kDeleteRatioCommand));
    }
    return menu;
}

void CDevelopCropGroup::RunRatioCommand(DWORD command)
{
    if (command == kMakeDefaultCommand)
        SaveDefaultProportion();
    else if (command == kDeleteRatioCommand)
        DeleteSelectedRatio();
}

// The picture's own proportions are written as 0 and 0, which the constructor reads back as such.
// The members change along with the registry, so SetParameters uses the new default at once for a
// crop that is off.
void CDevelopCropGroup::SaveDefaultProportion()
{
    m_defaultNum = m_original ? 0 : m_num;
    m_defaultDen = m_original ? 0 : m_den;
    m_defaultConstrained = m_constrained;
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
    key.WriteInt(u"Crop.Default.ProportionConstrained", m_defaultConstrained ? 1 : 0);
    key.WriteInt(u"Crop.Default.Proportion.Num", m_defaultNum);
    key.WriteInt(u"Crop.Default.Proportion.Den", m_defaultDen);
}

void CDevelopCropGroup::DeleteSelectedRatio()
{
    if (!m_list)
        return;
    const int index = m_list->currentIndex();
    if (index < 1 || index + 1 >= m_list->count())
        return;
    const QString text = DevelopQText(26600, u"Delete \u201c%s\u201d?").replace(QStringLiteral("%s"), m_list->itemText(index));
    if (!Ask(text, DevelopQText(26601, u"Delete")))
        return;
    // The entry goes first and the row after it, under the same index; if the entry cannot be
    // deleted the row stays, so the two remain in step.
    if (!m_ratios->Delete(index))
        return;
    // The ratio stays in force until another is chosen.
    const QSignalBlocker quiet(m_list);
    m_list->removeItem(index);
    m_list->setCurrentIndex(0);
    m_swap->setVisible(!(m_num == m_den && m_num != 0));
}

// Empty or unreadable text converts to 0, and the lower bound of 1 keeps the unit conversions from
// working with a resolution of zero. Before the controls exist the answer is 300.
int CDevelopCropGroup::GetResolution() const
{
    const int value = m_resolutionEdit ? m_resolutionEdit->text().toInt() : 300;
    return std::max(value, 1);
}

// Changes how the size is shown, not the crop: the edits are rewritten from the same pixels. A
// number outside 0 to 3 is brought to the nearest unit.
void CDevelopCropGroup::SetUnit(int unit)
{
    m_unit = std::clamp(unit, 0, 3);
    if (m_unitList && m_unitList->currentIndex() != m_unit) {
        const QSignalBlocker quiet(m_unitList);
        m_unitList->setCurrentIndex(m_unit);
    }
    if (m_resolutionEdit) {
        m_resolutionEdit->setEnabled(m_unit != 0);
        m_resolutionSpin->setEnabled(m_unit != 0);
    }
    UpdateSizeEdits(false);
}

// Falls back to the turned full size as long as the view has no uncropped developed size to
// report.
SIZE CDevelopCropGroup::UncroppedSize() const
{
    if (!m_callback)
        return SIZE{};
    const SIZE size = m_callback->GetUncroppedImageSize();
    return size.cx > 0 && size.cy > 0 ? size : OrientedSize();
}

SIZE CDevelopCropGroup::CroppedSize() const
{
    const SIZE u = UncroppedSize();
    CGeometryCropTool* tool = Tool();
    if (!m_enabled || !tool)
        return u;
    // What the developed picture measures, to the pixel, with the crop placed as it will be.
    const SIZE developed = m_callback ? m_callback->GetDevelopedImageSize() : SIZE{};
    if (developed.cx > 0 && developed.cy > 0)
        return developed;
    // The frame is in fractions of the uncropped developed picture.
    const CGeometryCropTool::Crop& c = tool->GetCrop();
    // Rounded to the nearest pixel: a frame from 0.25 to 0.75 of 4001 pixels is 2000.5 wide and
    // gives 2001.
    return SIZE{static_cast<LONG>((c.right - c.left) * u.cx + 0.5), static_cast<LONG>((c.bottom - c.top) * u.cy + 0.5)};
}

// The widest frame that fits both sides under the ratio. For 4000 x 3000 and 1.5 the height would
// allow 4500, so the width of 4000 is the limit; at 1:1 the limit is 3000.
double CDevelopCropGroup::GetMaxCropWidth(int unit) const
{
    const SIZE u = UncroppedSize();
    const double ratio = FrameRatio();
    const double pixels = ratio > 0.0 ? std::min<double>(u.cx, u.cy * ratio) : u.cx;
    return pixels * CropUnitFactor(0, unit, GetResolution());
}

// The counterpart for the height: 4000 x 3000 at 1.5 allows 4000 / 1.5, about 2667, rather than
// 3000.
double CDevelopCropGroup::GetMaxCropHeight(int unit) const
{
    const SIZE u = UncroppedSize();
    const double ratio = FrameRatio();
    const double pixels = ratio > 0.0 ? std::min<double>(u.cy, u.cx / ratio) : u.cy;
    return pixels * CropUnitFactor(0, unit, GetResolution());
}

// Empty, half typed or not finite text reads as 0.0, which ApplyTypedSize takes as no size yet and
// leaves the frame alone.
double CDevelopCropGroup::ReadEdit(const CNumEdit* edit) const
{
    bool ok = false;
    const double value = edit ? edit->text().toDouble(&ok) : 0.0;
    return ok && std::isfinite(value) ? value : 0.0;
}

void CDevelopCropGroup::WriteEdit(CNumEdit* edit, double value)
{
    const QString text = QString::fromStdU16String(FormatCropValue(value, m_unit));
    // Setting the same text again would move the cursor of someone typing, so equal text is left
    // untouched.
    if (edit && edit->text() != text)
        edit->setText(text);
}

// keepTyped matters only while ApplyTypedSize is running; a frame dragged by hand also passes true
// but has its new size written. The former m_editsLive is put back rather than set to true, as
// callers may have it off themselves.
void CDevelopCropGroup::UpdateSizeEdits(bool keepTyped)
{
    if (!m_widthEdit || !Tool())
        return; // without the frame the edits keep their text
    const bool live = m_editsLive;
    m_editsLive = false;
    const double toUnit = CropUnitFactor(0, m_unit, GetResolution());
    if (keepTyped && m_typing) {
        // A value being typed stays unless it is past what the ratio allows.
        const double w = ReadEdit(m_widthEdit), h = ReadEdit(m_heightEdit);
        const double maxW = GetMaxCropWidth(m_unit), maxH = GetMaxCropHeight(m_unit);
        // The small tolerance absorbs rounding in the unit conversion, so a value exactly at the
        // limit is not rewritten. Past it, both edits are clamped.
        if (w > maxW + 1e-9 || h > maxH + 1e-9) {
            WriteEdit(m_widthEdit, std::clamp(w, 0.0, maxW));
            WriteEdit(m_heightEdit, std::clamp(h, 0.0, maxH));
        }
    } else {
        const SIZE o = CroppedSize();
        WriteEdit(m_widthEdit, o.cx * toUnit);
        WriteEdit(m_heightEdit, o.cy * toUnit);
    }
    m_editsLive = live;
}

// Turns the edits into a frame: read, convert to pixels, clamp, derive the other side from the
// ratio, size the tool. m_typing spans the whole run, so the texts written and the tool's reports
// meanwhile neither start it again nor replace what is being typed.
void CDevelopCropGroup::ApplyTypedSize(bool widthChanged)
{
    CGeometryCropTool* tool = Tool();
    if (!m_editsLive || !tool || m_typing)
        return;
    m_typing = true;
    const int dpi = GetResolution();
    const double toPixels = CropUnitFactor(m_unit, 0, dpi);
    const int maxW = static_cast<int>(GetMaxCropWidth(0) + 0.5), maxH = static_cast<int>(GetMaxCropHeight(0) + 0.5);
    // The bound of 1e9 comes before the cast, since converting a double too large for an int is
    // undefined. The 0.5 rounds to the nearest pixel, and the clamp then holds the value to the
    // largest crop.
    int width = std::clamp(static_cast<int>(std::min(ReadEdit(m_widthEdit) * toPixels + 0.5, 1e9)), 0, maxW);
    int height = std::clamp(static_cast<int>(std::min(ReadEdit(m_heightEdit) * toPixels + 0.5, 1e9)), 0, maxH);
    const double ratio = FrameRatio();
    if (ratio > 0.0) {
        // The other side follows the ratio, shown in the unit typed in.
        m_editsLive = false;
        if (widthChanged) {
            // At 1.5 a typed width of 3000 gives a height of 2000. The side being typed is not
            // rewritten here.
            height = static_cast<int>(width / ratio + 0.5);
            WriteEdit(m_heightEdit, height * CropUnitFactor(0, m_unit, dpi));
        } else {
            width = static_cast<int>(height * ratio + 0.5);
            WriteEdit(m_widthEdit, width * CropUnitFactor(0, m_unit, dpi));
        }
        m_editsLive = true;
    }
    const SIZE u = UncroppedSize();
    // An emptied edit reads as 0 and leaves the frame as it is until there is a size. The tool
    // takes fractions of the uncropped picture: 3000 of 6000 is 0.5.
    if (width > 0 && height > 0 && u.cx > 0 && u.cy > 0) {
        double placed[2];
        const double size[2] = {static_cast<double>(width) / u.cx, static_cast<double>(height) / u.cy};
        tool->SetCropSize(placed, size, 0);
    }
    UpdateSizeEdits(true);
    m_typing = false;
}

// Works through the text: the changed edit fires textChanged, and ApplyTypedSize then sizes the
// frame as if the value had been typed. The value stops at 0.
void CDevelopCropGroup::SpinSize(bool width, int delta)
{
    CNumEdit* edit = width ? m_widthEdit : m_heightEdit;
    if (!edit)
        return;
    WriteEdit(edit, std::max(0.0, ReadEdit(edit) + GetCropSpinStep(delta, m_unit)));
}

LRESULT CDevelopCropGroup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && lParam) {
        const auto* notify = reinterpret_cast<const NMUPDOWN*>(lParam);
        // Other notices carry other structures behind the same header, so iDelta is read only once
        // the code has shown that this one comes from a spin.
        if (notify->hdr.code == UDN_DELTAPOS && (notify->hdr.idFrom == kWidthSpin || notify->hdr.idFrom == kHeightSpin)) {
            SpinSize(notify->hdr.idFrom == kWidthSpin, notify->iDelta);
            return 1; // the edit holds the value, not the spin
        }
    }
    return CDevelopGroup::WindowProc(message, wParam, lParam);
}

// Writes the crop block but reads others: the rotation, lens distortion and perspective in out
// must be filled in before the call. It is no plain getter, as it can turn the ratio and switch
// the crop on in the group.
void CDevelopCropGroup::GetParameters(CDevelopParams& out)
{
    out.Crop.Active = m_enabled;
    out.Crop.Version = m_version;
    OrientRatio(OrientedSize(out));
    // Corrections that leave empty corners need the crop: it comes on by itself, without a step
    // of its own in the history.
    if (!m_enabled && TurnsCropOn(out)) {
        // The former value is restored instead of TRUE, so a caller that has already turned
        // history off keeps it off.
        const BOOL record = m_recordHistory;
        m_recordHistory = FALSE;
        SetEnabledState(1);
        m_recordHistory = record;
        UpdateAutoButton();
        out.Crop.Active = 1;
    }
    // The automatic crop is placed by the page for the picture it develops.
    out.Crop.Automatic = m_automatic ? 1 : 0;
    // For an automatic crop the rectangle already in out is left as it is.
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

// A null mask takes the crop block; a mask without its Crop bit leaves the group untouched.
// History is off throughout, so taking over settings does not become a step of its own.
void CDevelopCropGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    if (mask && !mask->Crop)
        return;
    const BOOL record = m_recordHistory;
    m_recordHistory = FALSE;
    m_version = in.Crop.Version;
    if (in.Crop.Active) {
        m_constrained = in.Crop.ProportionConstrained != 0;
        // A ratio with a side of zero or less cannot be used, so the picture's own proportions
        // take its place, with both numbers 0 as the rest of the group expects.
        m_original = in.Crop.ProportionConstrainedOriginal != 0 || in.Crop.ProportionNum <= 0 ||
                     in.Crop.ProportionDen <= 0;
        m_num = m_original ? 0 : in.Crop.ProportionNum;
        m_den = m_original ? 0 : in.Crop.ProportionDen;
        m_orientation = in.Crop.ProportionOrientation;
    } else {
        // A crop that is off starts from the default proportion when it comes on.
        m_constrained = m_defaultConstrained;
        m_num = m_defaultNum;
        m_den = m_defaultDen;
        m_original = m_num == 0 || m_den == 0;
        m_orientation = 2;
    }
    const auto& c = in.Crop;
    // Rejects values that are not finite, edges outside 0 to 1 and frames without area; left 0.6
    // with right 0.4, for example, ends as an automatic crop.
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
    // Comes before the push, because PushToTool looks at m_enabled to place the frame or clear it.
    SetEnabledState(in.Crop.Active);
    UpdateAutoButton();
    PushToTool();
    m_recordHistory = record;
    UpdateAtDefaults();
}

// The picture's size can now decide the way of the ratio and the area of the frame, so both are
// worked out anew from the settings the group holds.
void CDevelopCropGroup::OnImageLoaded()
{
    FillList();
    PushToTool();
}

void CDevelopCropGroup::OnImageUnloaded()
{
    m_rect[0] = m_rect[1] = 0.0;
    m_rect[2] = m_rect[3] = 1.0;
    // The last picture's frame and the edges its corrections left mean nothing for the next one.
    if (CGeometryCropTool* tool = Tool()) {
        tool->SetCropRect(CGeometryCropTool::Crop{}, TRUE);
        tool->SetValidArea(nullptr, 0, nullptr, SIZE{}, 1.0);
    }
}

void CDevelopCropGroup::ResetToDefaults()
{
    CDevelopGroup::ResetToDefaults();
    // The sizes typed were for the crop just reset.
    if (m_widthEdit) {
        const bool live = m_editsLive;
        // Clearing the edits fires textChanged; with the flag off ApplyTypedSize does not take the
        // empty text for input.
        m_editsLive = false;
        m_widthEdit->clear();
        m_heightEdit->clear();
        m_editsLive = live;
    }
    // Corrections that still leave empty corners switch the crop on again, automatic as the
    // defaults are, when the page reads the settings back (GetParameters).
    UpdateSizeEdits(false);
}
