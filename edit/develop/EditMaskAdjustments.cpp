// Edit mode's selective adjustments: the masks of the filter dialog's brush and gradient buttons.

#include "edit/develop/EditMaskAdjustments.h"

#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CFilterDlg.h"
#include "edit/develop/CSelectiveAdjustmentControlsDlg.h"
#include "edit/develop/DevelopMaskPainter.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/SwapFile.h"
#include "imaging/repair/DrawingInstructions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

// Guards the handlers that take a kind from outside. GetControls and MakeControls index m_controls
// with kind - 2, so 2, 3 and 4 give 0, 1 and 2. SlotOf does not refuse other values: it sends them
// to slot 0, the brush's, so an unchecked kind would quietly touch the brush mask.
bool IsMaskKind(int kind)
{
    return kind >= 2 && kind <= 4;
}

// Strokes are kept as fractions of the view, so they can be painted on a mask of another size: x
// 50 in a view 200 wide becomes 0.25. Callers must have ruled out a zero width or height first.
std::pair<double, double> FractionOf(POINT p, SIZE size)
{
    return {static_cast<double>(p.x) / size.cx, static_cast<double>(p.y) / size.cy};
}

// The way back from FractionOf: 0.25 of a width of 200 is 50. It rounds instead of truncating, so
// a fraction that comes out a hair below the whole pixel does not move a point by one.
POINT PixelOf(std::pair<double, double> f, SIZE size)
{
    return {static_cast<LONG>(std::lround(f.first * size.cx)), static_cast<LONG>(std::lround(f.second * size.cy))};
}

} // namespace

// Makes a hidden, zero-sized window whose purpose is its message procedure: the mask controls get
// it as their owner and their messages arrive in WindowProc. Tool choices come in through the
// handlers set here, strokes through the paint tool. Both end in a changed slot mask, which
// GiveMaskToSession passes on.
CEditMaskAdjustments::CEditMaskAdjustments(CEditMgr& session, CFilterDlg* dialog, QWidget* parent)
    : CWnd(parent), m_session(session), m_dialog(dialog)
{
    Create(u"", RECT{0, 0, 0, 0}, parent, 0);
    hide();
    for (Slot& slot : m_slots)
        slot.gradient = CGradientInstructions(false);
    m_session.SetMaskToolHandler([this](int event) { OnSessionEvent(event); });
    if (m_dialog)
        m_dialog->SetSelectiveEditHandler([this](int kind, bool on, int from) { SelectMaskTool(kind, on, from); });
    // A toggle goes through the dialog instead of straight to SelectMaskTool. The result is false
    // when there is no dialog or the image takes no mask.
    m_session.SetMaskToggleHandler([this](int kind) {
        if (!m_dialog || !m_session.IsMaskableImage())
            return false;
        m_dialog->ToggleSelectiveEdit(kind);
        return true;
    });
}

// The handlers capture this, so they are cleared before anything is torn down. The view holds a
// bare pointer to m_tool and must let go of it before the member is destroyed.
CEditMaskAdjustments::~CEditMaskAdjustments()
{
    m_session.SetMaskToolHandler({});
    m_session.SetMaskToggleHandler({});
    if (m_dialog)
        m_dialog->SetSelectiveEditHandler({});
    RemoveToolFromView();
    if (!m_folder.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

CSelectiveAdjustmentControlsDlg* CEditMaskAdjustments::GetControls(int kind) const
{
    return IsMaskKind(kind) ? m_controls[static_cast<std::size_t>(kind - 2)].data() : nullptr;
}

SIZE CEditMaskAdjustments::ImageSize() const
{
    const CDIBPtr& image = m_session.GetImage();
    return image.IsValid() ? image->GetSize() : SIZE{};
}

// An 8-bit mask of the picture's size with every byte 0, which means the tool applies nowhere. The
// result is null without a picture or a factory, so callers check IsValid.
CDIBPtr CEditMaskAdjustments::BlackMask() const
{
    const SIZE size = ImageSize();
    auto factory = CDIBFactory::Acquire();
    if (size.cx < 1 || size.cy < 1 || !factory)
        return {};
    CDIBPtr mask = factory->GetGreyDIB(size.cx, size.cy);
    if (mask.IsValid())
        std::memset(mask->GetBits(), 0, mask->GetImageSize());
    return mask;
}

CDIBPtr CEditMaskAdjustments::GetMask(int kind) const
{
    return IsMaskKind(kind) ? SlotOf(kind).mask : CDIBPtr();
}

// ---- choosing the mask tool ----

CSelectiveAdjustmentControlsDlg* CEditMaskAdjustments::MakeControls(int kind)
{
    // The controls are made once per kind and then reused. The pointer is a QPointer, so it turns
    // null when Qt deletes the controls along with their parent area, and the next call makes new
    // ones. The kind must already have passed IsMaskKind.
    QPointer<CSelectiveAdjustmentControlsDlg>& held = m_controls[static_cast<std::size_t>(kind - 2)];
    if (held)
        return held;
    QWidget* area = m_dialog ? m_dialog->GetSelectiveControlsArea() : nullptr;
    CSelectiveAdjustmentControlsDlg* controls = nullptr;
    switch (kind) {
    case 3: controls = new CGradientControlsDlg(area); break;
    case 4: controls = new CRadialGradientControlsDlg(area); break;
    default: controls = new CBrushControlsDlg(area); break;
    }
    controls->DevelopTarget() = {kind, 1, 3};
    controls->SetOwner(GetSafeHwnd());
    controls->CreateControls(area);
    controls->SetEmbedded(0);
    // Pins the size the controls were created with, so that the area's layout cannot squeeze them.
    controls->setMinimumSize(controls->size());
    if (area && area->layout())
        area->layout()->addWidget(controls);
    held = controls;
    return controls;
}

// Turning a tool off drops its mask, while switching from one kind to another leaves the old
// kind's mask in its slot, where it is found again on switching back if the picture's size is
// unchanged.
void CEditMaskAdjustments::SelectMaskTool(int kind, bool on, int from)
{
    if (!IsMaskKind(kind))
        return;
    if (!on) {
        // An "off" for a kind that is no longer current is ignored. If the brush has already
        // replaced the linear gradient, a late "off" for 3 must not take the brush away.
        if (kind != m_kind)
            return;
        // The tool goes and its mask with it: the open tool applies everywhere again.
        if (CSelectiveAdjustmentControlsDlg* controls = GetControls(kind))
            controls->hide();
        ShowMaskInView(false);
        RemoveToolFromView();
        SlotOf(kind).mask = {};
        SlotOf(kind).empty = true;
        m_kind = 0;
        m_session.SetLocalAdjustmentMask({});
        UpdateMaskHint();
        return;
    }
    if (!m_session.IsMaskableImage())
        return;
    if (m_kind && m_kind != kind) {
        if (CSelectiveAdjustmentControlsDlg* controls = GetControls(m_kind))
            controls->hide();
        RemoveToolFromView();
    }
    // Shift held as the brush takes over from a gradient: the gradient's mask is painted on.
    if (kind == 2 && (from == 3 || from == 4) && SlotOf(from).mask.IsValid()) {
        auto factory = CDIBFactory::Acquire();
        // The brush gets a copy of its own because FillCurrentMask and ResetBrushMask write into a
        // slot's pixels in place, which on a shared image would change the gradient's mask as
        // well.
        if (CDIBPtr copy = factory ? factory->CopyDIB(SlotOf(from).mask) : CDIBPtr(); copy.IsValid()) {
            SlotOf(2).mask = copy;
            SlotOf(2).empty = false;
        }
    }
    // Set before the calls below: PutToolOnView builds the tool for m_kind, and EnsureCurrentMask
    // and GiveMaskToSession pick their slot by it.
    m_kind = kind;
    CSelectiveAdjustmentControlsDlg* controls = MakeControls(kind);
    controls->show();
    if (kind == 4)
        controls->SetFeatherValue(m_radialFeather);
    PutToolOnView();
    EnsureCurrentMask();
    GiveMaskToSession();
}

void CEditMaskAdjustments::OnSessionEvent(int event)
{
    switch (event) {
    case CEditMgr::kMaskApplied: {
        // The picture changed under the mask: the brush mask stays at hand in its file, and the
        // tool starts again with a new mask.
        const int kind = m_kind;
        if (!kind)
            return;
        // Saved before ResetAll, which empties the brush's slot. This happens for a gradient tool
        // too, as the brush slot may still hold a mask from before the switch. The tool itself
        // stays on the view.
        SaveBrushMask();
        ResetAll();
        EnsureCurrentMask();
        GiveMaskToSession();
        return;
    }
    case CEditMgr::kMaskToolClosing:
        if (m_kind)
            SaveBrushMask();
        // Ends the mask display while m_kind and the slots are still set. The modified states and
        // placed gradients stay until the next kMaskToolOpened, where ResetAll clears them.
        ShowMaskInView(false);
        RemoveToolFromView();
        for (QPointer<CSelectiveAdjustmentControlsDlg>& controls : m_controls)
            if (controls)
                controls->hide();
        for (Slot& slot : m_slots) {
            slot.mask = {};
            slot.empty = true;
        }
        m_kind = 0;
        UpdateMaskHint();
        return;
    case CEditMgr::kMaskToolOpened: ResetAll(); return;
    default: return;
    }
}

void CEditMaskAdjustments::PutToolOnView()
{
    auto* view = dynamic_cast<CEditDIBView*>(m_session.GetView());
    // The tool is made even when the session has no CEditDIBView, so GetTool works without a view.
    m_tool = std::make_unique<CMaskPaintTool>(*this, m_kind);
    if (!view)
        return;
    m_toolView = view;
    // The view's tool and input mode are noted before SetTool replaces them, since
    // RemoveToolFromView restores from these two fields.
    m_viewToolBefore = view->GetTool();
    m_viewHadToolInput = view->GetToolInput();
    view->SetTool(m_tool.get());
    // Painting needs no Alt held: the view gives the tool every mouse event.
    view->SetToolInput(true);
    view->update();
}

void CEditMaskAdjustments::RemoveToolFromView()
{
    // Acts only while the view still holds this tool. If something else has set another tool
    // since, that one is left in place.
    if (m_toolView && m_tool && m_toolView->GetTool() == m_tool.get()) {
        // The page's own tool (an eyedropper, say) comes back.
        CEditViewTool* before = m_viewToolBefore;
        // The earlier tool is a bare pointer and may have been destroyed in the meantime. It is
        // therefore just compared, not dereferenced, and put back only if the session still names
        // it as its view tool; otherwise the view gets none.
        m_toolView->SetTool(before && before == m_session.GetViewTool() ? before : nullptr);
        m_toolView->SetToolInput(m_viewHadToolInput);
        m_toolView->update();
    }
    m_toolView = nullptr;
    m_viewToolBefore = nullptr;
    m_tool.reset();
}

// ---- the masks ----

bool CEditMaskAdjustments::EnsureCurrentMask()
{
    if (!m_kind)
        return false;
    Slot& slot = SlotOf(m_kind);
    const SIZE size = ImageSize();
    // A mask must match the picture pixel for pixel. After a crop from 800x600 to 600x600 the old
    // mask fails the width test and a black one takes its place, along with its placed gradient.
    if (slot.mask.IsValid() && slot.mask->GetWidth() == size.cx && slot.mask->GetHeight() == size.cy)
        return true;
    slot.mask = BlackMask();
    slot.empty = true;
    slot.hasGradient = false;
    m_freshMask = true;
    return slot.mask.IsValid();
}

CDIBPtr CEditMaskAdjustments::GetCurrentMask()
{
    EnsureCurrentMask();
    return m_kind ? SlotOf(m_kind).mask : CDIBPtr();
}

// Call this after each change to the current mask. Painting often puts a new image in the slot,
// and the session would otherwise go on using the previous one.
void CEditMaskAdjustments::GiveMaskToSession()
{
    m_session.SetLocalAdjustmentMask(m_kind ? SlotOf(m_kind).mask : CDIBPtr());
    UpdateMaskHint();
    RefreshView();
}

void CEditMaskAdjustments::UpdateMaskHint()
{
    // A fresh mask leaves the picture as it was: the user is told where the tool went.
    const bool wanted = m_kind != 0 && m_freshMask;
    // Strokes arrive here one after another, so the message is shown or dismissed only when the
    // wanted state changes.
    if (wanted == m_hintShown)
        return;
    m_hintShown = wanted;
    if (wanted)
        m_session.ShowViewMessage(kFreshMaskMessageId,
                                  orquil::lang::LoadString(m_kind == 2 ? kBrushHintText : kGradientHintText), 6);
    else
        m_session.DismissViewMessage(kFreshMaskMessageId);
}

void CEditMaskAdjustments::RefreshView()
{
    // The slot may hold a new image since the mask was last shown, so it is handed over again.
    if (m_showingMask && m_kind)
        m_session.ShowMask(SlotOf(m_kind).mask);
    if (m_toolView)
        m_toolView->update();
}

// Brush strokes, brush inversions, fills, gradient drags and handle moves count here. From 0, two
// of them give 1 and then 2, where the count stops; after ArmModified it starts at 1, so a single
// one reaches 2. Inverting a gradient or changing its feather does not count.
void CEditMaskAdjustments::SetPainted(int kind)
{
    Slot& slot = SlotOf(kind);
    slot.empty = false;
    // Slot 0 counts its strokes: armed by the first, modified by the next.
    if (slot.modifiedState < 2)
        ++slot.modifiedState;
    m_freshMask = false;
}

void CEditMaskAdjustments::ArmModified(int kind)
{
    if (IsMaskKind(kind))
        SlotOf(kind).modifiedState = 1;
}

bool CEditMaskAdjustments::IsModified(int kind) const
{
    return IsMaskKind(kind) && SlotOf(kind).modifiedState == 2;
}

// Leaves the slots without masks but keeps m_kind, the tool on the view, the brush settings and
// the saved mask file. With a tool in use, EnsureCurrentMask and GiveMaskToSession have to follow.
void CEditMaskAdjustments::ResetAll()
{
    for (Slot& slot : m_slots) {
        slot = Slot{};
        slot.gradient = CGradientInstructions(false);
    }
    m_overlayVisible = false;
    m_overlayMode = 0;
    m_freshMask = true;
}

void CEditMaskAdjustments::ResetBrushMask(bool all)
{
    if (!m_kind)
        return;
    if (all) {
        ResetAll();
        // Must come after ResetAll, which sets the modified state back to 0.
        ArmModified(m_kind);
    } else if (Slot& slot = SlotOf(m_kind); slot.mask.IsValid()) {
        std::memset(slot.mask->GetBits(), 0, slot.mask->GetImageSize());
        slot.empty = true;
        slot.hasGradient = false;
        m_freshMask = true;
    }
    EnsureCurrentMask();
    GiveMaskToSession();
}

bool CEditMaskAdjustments::InvertCurrentMask()
{
    if (!m_kind || !EnsureCurrentMask())
        return false;
    Slot& slot = SlotOf(m_kind);
    if (m_kind == 2) {
        // The brush's own inverting step, as a develop brush entry replays it.
        CAirbrushInstructions invert;
        invert.invert = 1;
        CDevelopStrokePainter painter;
        CDIBPtr turned = painter.Replay(2, {invert.ToText()}, slot.mask);
        if (!turned.IsValid())
            return false;
        slot.mask = turned;
        SetPainted(2);
    } else {
        if (!slot.hasGradient)
            return false; // nothing placed yet
        // The gradient's instructions are inverted, not the pixels. PaintGradient starts from
        // black each time, so an inversion made in the pixels alone would be lost at the next
        // handle move or feather change.
        InvertMaskGradient(slot.gradient);
        PaintGradient(m_kind);
    }
    GiveMaskToSession();
    return true;
}

void CEditMaskAdjustments::FillCurrentMask()
{
    if (!m_kind || !EnsureCurrentMask())
        return;
    Slot& slot = SlotOf(m_kind);
    std::memset(slot.mask->GetBits(), 255, slot.mask->GetImageSize());
    // Forgets the placed gradient, so that a later handle move or feather change cannot paint over
    // the white.
    slot.hasGradient = false;
    SetPainted(m_kind);
    GiveMaskToSession();
}

void CEditMaskAdjustments::ShowMaskInView(bool show)
{
    // Showing needs a tool, but hiding is let through without one, so a display that has begun can
    // always be ended.
    if (!m_kind && show)
        return;
    const bool wanted = show && SlotOf(m_kind).mask.IsValid();
    if (wanted == m_showingMask)
        return;
    m_showingMask = wanted;
    m_session.ShowMask(wanted ? SlotOf(m_kind).mask : CDIBPtr());
}

// The command must hold at least three integers; the second is not read. After code 1, codes 3 and
// 4 return true but change nothing, not even the colour. After code 2, code 3 shows the mask and
// code 4 hides it again.
bool CEditMaskAdjustments::ApplyOverlayCommand(const std::int32_t* command)
{
    if (!command || !m_kind)
        return false;
    const int code = command[0];
    if (code < 1 || code > 4)
        return false;
    // S held for a moment does not override an overlay chosen shown.
    if ((code == 3 || code == 4) && m_overlayMode == 1)
        return true;
    m_overlayMode = code;
    m_overlayVisible = code == 1 || code == 3;
    m_colour = static_cast<COLORREF>(command[2]) & 0xFFFFFF;
    RefreshView();
    return true;
}

CDIBPtr CEditMaskAdjustments::GetOverlayMask() const
{
    return m_overlayVisible && m_kind ? SlotOf(m_kind).mask : CDIBPtr();
}

// ---- painting ----

void CEditMaskAdjustments::OnToolStroke(int kind, const std::vector<POINT>& points, bool erase, SIZE view)
{
    // Strokes of a kind no longer in use are dropped, and the view size is checked here because it
    // is divided by below.
    if (kind != m_kind || points.empty() || view.cx < 1 || view.cy < 1 || !EnsureCurrentMask())
        return;
    Slot& slot = SlotOf(kind);
    if (kind == 2) {
        // The stroke's recording, painted over the mask as a develop brush entry paints its strokes.
        const int nib = NibPixels(view);
        MaskStrokeShape shape;
        shape.erase = erase;
        // Relative to width plus height, so the stroke keeps its proportion at any mask size: a
        // nib of 50 in a 600x400 view gives 50 / 1000 = 0.05.
        shape.size = static_cast<double>(nib) / (view.cx + view.cy);
        // The soft edge is cut to whole pixels before it becomes a share of the nib. With feather
        // 20, a nib of 50 gives 10 / 50 = 0.2, while a nib of 7 gives 1 / 7, about 0.14.
        shape.softness = static_cast<double>(static_cast<int>(m_feather / 100.0 * nib)) / nib;
        for (const POINT& p : MaskBrushDabs(points, nib))
            shape.points.push_back(FractionOf(p, view));
        CDevelopStrokePainter painter;
        // Replayed over the existing mask, so strokes add up. If painting fails, the mask stays as
        // it was.
        CDIBPtr painted = painter.Replay(2, {MaskBrushRecord(shape).ToText()}, slot.mask);
        if (!painted.IsValid())
            return;
        slot.mask = painted;
    } else {
        if (points.size() < 2 || (points.front().x == points.back().x && points.front().y == points.back().y))
            return; // a gradient needs a drag: a click leaves the gradient as it is
        CGradientInstructions record(kind == 4);
        PlaceMaskGradient(record, MaskGradientShape(kind == 4, FractionOf(points.front(), view),
                                                    FractionOf(points.back(), view), view.cx, view.cy));
        if (kind == 4)
            record.softness = std::clamp(m_radialFeather, 0, 100);
        slot.gradient = record;
        slot.hasGradient = true;
        PaintGradient(kind);
    }
    SetPainted(kind);
    GiveMaskToSession();
}

// Paints onto black instead of the current mask, so a moved or altered gradient replaces its
// earlier self and leaves no trace of it. If painting fails, the old mask stays.
void CEditMaskAdjustments::PaintGradient(int kind)
{
    Slot& slot = SlotOf(kind);
    const CDIBPtr black = BlackMask();
    if (!slot.hasGradient || !black.IsValid())
        return;
    CDevelopStrokePainter painter;
    if (CDIBPtr painted = painter.Replay(kind, {slot.gradient.ToText()}, black); painted.IsValid())
        slot.mask = painted;
}

// Gives the two ends of the placed gradient in pixels of the given view, worked out from the
// stored instructions so that they follow a resized view. On false, from and to are not written.
bool CEditMaskAdjustments::GetSelectedGradientDrag(SIZE view, POINT& from, POINT& to) const
{
    if ((m_kind != 3 && m_kind != 4) || !SlotOf(m_kind).hasGradient || view.cx < 1 || view.cy < 1)
        return false;
    const MaskStrokeShape drag = MaskGradientDrag(SlotOf(m_kind).gradient);
    from = PixelOf(drag.points[0], view);
    to = PixelOf(drag.points[1], view);
    return true;
}

// Changes the stored gradient in place and then repaints the mask from it.
void CEditMaskAdjustments::MoveSelectedGradientHandle(int handle, POINT point, SIZE view)
{
    if ((m_kind != 3 && m_kind != 4) || !SlotOf(m_kind).hasGradient || view.cx < 1 || view.cy < 1)
        return;
    Slot& slot = SlotOf(m_kind);
    if (!MoveMaskGradientHandle(slot.gradient, handle, FractionOf(point, view), view.cx, view.cy))
        return;
    PaintGradient(m_kind);
    SetPainted(m_kind);
    GiveMaskToSession();
}

// The wheel does not change m_nib here. It goes to the brush controls, and the nib is set when
// they send kSelAdjBrushSettings.
void CEditMaskAdjustments::OnToolWheel(int delta)
{
    if (CSelectiveAdjustmentControlsDlg* controls = GetControls(2); controls && m_kind == 2)
        SendMessageW(controls->GetSafeHwnd(), kSelAdjWheel, static_cast<WPARAM>(static_cast<std::intptr_t>(delta)), 0);
}

// ---- the brush mask file ----

std::u16string CEditMaskAdjustments::GetBrushMaskFilePath()
{
    if (m_folder.empty()) {
        // A private folder of its own (mode 0700, a name no one can guess), named after the program.
        QString title = QStringLiteral("OrquilVantor7");
        if (QCoreApplication::instance())
            title = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        std::string pattern =
            (QDir::tempPath() + QLatin1Char('/') + title + QStringLiteral("BrushingMask-XXXXXX")).toStdString();
        // mkdtemp replaces the X's in the string itself, so pattern then holds the real folder
        // name. On failure m_folder stays empty and the next call tries again.
        if (!mkdtemp(pattern.data()))
            return {};
        m_folder = pattern;
    }
    return QString::fromStdString(m_folder + "/").toStdU16String() + kBrushMaskFileName;
}

bool CEditMaskAdjustments::SaveBrushMask()
{
    Slot& slot = SlotOf(2);
    if (!slot.mask.IsValid())
        return false;
    const std::u16string path = GetBrushMaskFilePath();
    if (path.empty() || !WriteDIBToDisk(slot.mask, path.c_str()))
        return false;
    // Released only after the write succeeded, so a failed save keeps the mask in memory.
    slot.mask = {};
    return true;
}

CDIBPtr CEditMaskAdjustments::LoadBrushMask()
{
    Slot& slot = SlotOf(2);
    // Without a folder nothing has been saved yet, and asking for the path would create one just
    // to find it empty.
    const std::u16string path = m_folder.empty() ? std::u16string() : GetBrushMaskFilePath();
    std::error_code missing;
    if (path.empty() || !std::filesystem::exists(QString::fromStdU16String(path).toStdString(), missing))
        return slot.mask;
    auto factory = CDIBFactory::Acquire();
    const CDIBPtr read = factory ? factory->GetDIBFromDisk(path.c_str(), 0) : CDIBPtr();
    const SIZE size = ImageSize();
    // A mask of another picture's size does not fit this one.
    if (read.IsValid() && read->GetBitCount() == 8 && read->GetWidth() == size.cx && read->GetHeight() == size.cy) {
        slot.mask = read;
        slot.hasGradient = false;
    }
    return slot.mask;
}

bool CEditMaskAdjustments::ReuseLastBrushMask()
{
    if (!m_kind)
        return false;
    // LoadBrushMask returns the slot's mask even when it read nothing. Comparing with the mask
    // held before tells a real load from that case.
    const CDIBPtr before = SlotOf(2).mask;
    const CDIBPtr loaded = LoadBrushMask();
    if (!loaded.IsValid() || loaded == before)
        return false;
    SlotOf(2).empty = false;
    m_freshMask = false;
    GiveMaskToSession();
    return true;
}

// ---- the controls' messages ----

LRESULT CEditMaskAdjustments::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kSelAdjBrushSettings:
        if (const auto* brush = reinterpret_cast<const std::int32_t*>(wParam)) {
            // wParam points to two integers, nib and feather. The nib is kept at 1 or more, the
            // feather may be 0.
            m_nib = std::clamp(brush[0], 1, 100);
            m_feather = std::clamp(brush[1], 0, 100);
            if (m_toolView)
                m_toolView->update();
        }
        return 0;
    case kSelAdjShowMaskHeld: ShowMaskInView(wParam != 0); return 0;
    case kSelAdjOverlay: return ApplyOverlayCommand(reinterpret_cast<const std::int32_t*>(wParam)) ? 1 : 0;
    case kSelAdjNewOverlayStroke:
        // The strokes' button sent its overlay settings just before: they show now.
        RefreshView();
        return 0;
    case kSelAdjClear: ResetBrushMask(false); return 0;
    case kSelAdjInvert: return InvertCurrentMask() ? 1 : 0;
    case kSelAdjFillMask: FillCurrentMask(); return 0;
    case kSelAdjReuseMask: return ReuseLastBrushMask() ? 1 : 0;
    case kSelAdjKeyB:
        if (m_dialog)
            m_dialog->ToggleSelectiveEdit(2);
        return 0;
    case kSelAdjFeather:
        // Stored even when no radial gradient is placed, so the next drag uses it; 130 is kept as
        // 100. A gradient already placed is repainted at once.
        m_radialFeather = std::clamp(static_cast<int>(wParam), 0, 100);
        if (m_kind == 4 && SlotOf(4).hasGradient) {
            SlotOf(4).gradient.softness = m_radialFeather;
            PaintGradient(4);
            GiveMaskToSession();
        }
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}
