// A selective-adjustment group of the Tune or Detail tab.

#include "develop/page/CDevelopSAGroup.h"
#include "develop/page/DevelopTexts.h"

#include "develop/CDevelopBrushSelectionDlg.h"
#include "develop/CSelectiveAdjustmentFilterControlsDlg.h"
#include "develop/SelectiveAdjustmentEntries.h"
#include "edit/develop/CSelectiveAdjustmentControlsDlg.h"

#include <QPainter>

#include <algorithm>

namespace {

// Shows one kind of local adjustment as a header with tool controls, value sliders and an entry
// list stacked under it, and moves that kind's state to and from the develop settings. The kind
// and category in m_key pick one of six adjustment blocks, whose Active and Version fields are
// what loading and storing touch here. CreateGroup must run before SetHost, because the children
// take the host window and the group keeps no copy of it. Header clicks and kSelAdjGroupChanged
// arrive in WindowProc, which reports a changed adjustment or a flipped switch through
// NotifyChanged.
AdjustmentLayers* SelectiveBlock(CDevelopParams& p, int kind, int category)
{
    const bool tune = category == CDevelopSAGroup::kTuneCategory;
    switch (kind) {
    case CDevelopSAGroup::kBrushes: return tune ? &p.TuningBrushes : &p.DetailBrushes;
    case CDevelopSAGroup::kGradients: return tune ? &p.TuningGradients : &p.DetailGradients;
    case CDevelopSAGroup::kRadialGradients: return tune ? &p.TuningRadialGradients : &p.DetailRadialGradients;
    default: return nullptr;
    }
}

// A kind outside the three constants is named a brush here and gets brush controls in CreateGroup,
// yet SelectiveBlock gives it no block, so it loads as off and stores neither flag nor version.
const char16_t* KindName(int kind)
{
    switch (kind) {
    case CDevelopSAGroup::kGradients: return u"Gradient";
    case CDevelopSAGroup::kRadialGradients: return u"Radial Gradient";
    default: return u"Brush";
    }
}

UINT KindTitle(int kind)
{
    switch (kind) {
    case CDevelopSAGroup::kGradients: return 26224;
    case CDevelopSAGroup::kRadialGradients: return 26233;
    default: return 26223;
    }
}

DevelopGroupPlan SelectivePlan(int kind)
{
    DevelopGroupPlan plan;
    plan.name = KindName(kind);
    return plan;
}

bool AnySelectiveFlag(const DevelopGroupMask& m)
{
    return m.TuningBrushes || m.TuningGradients || m.TuningRadialGradients || m.DetailBrushes || m.DetailGradients ||
           m.DetailRadialGradients;
}

} // namespace

CDevelopSAGroup::CDevelopSAGroup(int kind, int category, QWidget* parent)
    : CDevelopGroup(SelectivePlan(kind), parent), m_key{kind, category, 3}
{
}

CDevelopSAGroup::~CDevelopSAGroup() = default;

void CDevelopSAGroup::CreateGroup(QWidget* parent)
{
    CDevelopGroup::CreateGroup(parent);
    // Without tracking, Qt sends moves only while a button is down, and the hand cursor over the
    // header's icons would not appear on a plain hover.
    setMouseTracking(true);
    switch (m_key.kind) {
    case kGradients: m_tool = new CGradientControlsDlg(this); break;
    case kRadialGradients: m_tool = new CRadialGradientControlsDlg(this); break;
    default: m_tool = new CBrushControlsDlg(this); break;
    }
    // The tool, the sliders and the list all get the same three key values, so they work on one
    // mask; a change to the key's layout must reach all three assignments.
    m_tool->DevelopTarget() = {m_key.kind, m_key.category, m_key.third};
    m_tool->CreateControls(this);
    m_tool->SetEmbedded(1);
    using Variant = CSelectiveAdjustmentFilterControlsDlg::Variant;
    m_sliders = new CSelectiveAdjustmentFilterControlsDlg(
        m_key.category == kDetailCategory ? Variant::Detail : Variant::Tune, this);
    m_sliders->Table().DevelopTarget() = {m_key.kind, m_key.category, m_key.third};
    m_sliders->CreateControls(this);
    m_list = new CDevelopBrushSelectionDlg(this);
    m_list->Slots().DevelopTarget() = {m_key.kind, m_key.category, m_key.third};
    m_list->CreateControls(this);
    // Tool controls under the header, the sliders 5 pixels below them, the list 5 below those.
    int y = kHeaderHeight;
    for (QWidget* child : {static_cast<QWidget*>(m_tool), static_cast<QWidget*>(m_sliders), static_cast<QWidget*>(m_list)}) {
        child->move(0, y);
        child->show();
        // Children of heights 60, 200 and 30 land at y = 17, 82 and 287 and leave y = 322, so the
        // group's height includes five pixels below the list.
        y += child->height() + 5;
    }
    const int width = std::max({kWidth, m_tool->width(), m_sliders->width(), m_list->width()});
    resize(width, y);
    if (onHeightChanged)
        onHeightChanged(y);
}

void CDevelopSAGroup::SetHost(HWND host)
{
    if (m_tool)
        m_tool->SetOwner(host);
    if (m_sliders)
        m_sliders->Table().SetNotifyWindow(host);
    if (m_list) {
        m_list->SetNotifyWindow(host);
        // Comes after the list has its notify window, so that the new host can hear of the current
        // entry at once.
        m_list->Slots().ReportSlotState(GetCurrentEntry());
    }
}

// A negative selection, or a list not yet created, counts as entry 0, so callers can use the
// result as an index without a test.
int CDevelopSAGroup::GetCurrentEntry() const
{
    return m_list ? std::max(0, m_list->Slots().GetSelectedSlot()) : 0;
}

// An entry out of range is ignored. The slot is selected only when it differs, but its state is
// reported either way, so choosing the current entry again still sends a report.
void CDevelopSAGroup::SelectEntry(int entry)
{
    if (!m_list || entry < 0 || entry >= CDevelopBrushSelection::kSlots)
        return;
    if (m_list->Slots().GetSelectedSlot() != entry)
        m_list->Slots().SelectSlot(entry);
    m_list->Slots().ReportSlotState(entry);
}

void CDevelopSAGroup::RefreshToolControls()
{
    if (m_tool)
        m_tool->Refresh();
    if (m_list)
        m_list->Slots().ReportSlotState(GetCurrentEntry());
}

// Moves the sliders alone; the list's selection stays, so a caller that wants both to change has
// to call SelectEntry too.
void CDevelopSAGroup::SetSliderEntry(int entry)
{
    if (m_sliders && entry >= 0 && entry < CDevelopBrushSelection::kSlots)
        m_sliders->SelectEntry(entry);
}

void CDevelopSAGroup::ClearSliderEntry(int entry)
{
    if (m_sliders && entry >= 0 && entry < CDevelopBrushSelection::kSlots)
        m_sliders->ResetEntry(entry);
}

// Drops the mask only on the step from on to off; switching off twice invalidates it once. It
// sends no change notice, which is left to the caller, as in WindowProc.
void CDevelopSAGroup::SetKindEnabled(int on)
{
    const int was = m_kindEnabled;
    m_kindEnabled = on ? 1 : 0;
    update(SwitchSquare());
    if (was && !m_kindEnabled && m_callback)
        m_callback->InvalidateMask(m_key);
}

void CDevelopSAGroup::SetClearIconShown(int shown)
{
    m_clearShown = shown ? 1 : 0;
    update(ClearSquare());
}

// QRect built from two points includes both corners, so the square is 17 pixels each way. In a
// group 300 wide it spans x = 241 to 257 and the switch 265 to 281, so one click cannot hit both.
QRect CDevelopSAGroup::ClearSquare() const
{
    return QRect(QPoint(width() - 59, 1), QPoint(width() - 43, kHeaderHeight));
}

QRect CDevelopSAGroup::SwitchSquare() const
{
    return QRect(QPoint(width() - 35, 1), QPoint(width() - 19, kHeaderHeight));
}

// Returns a pointer into p itself, for reading and writing alike; it is valid only as long as p,
// and null for a kind without a block.
std::int32_t* CDevelopSAGroup::Block(CDevelopParams& p, bool version) const
{
    AdjustmentLayers* block = SelectiveBlock(p, m_key.kind, m_key.category);
    if (!block)
        return nullptr;
    return version ? &block->Version : &block->Active;
}

void CDevelopSAGroup::GetParameters(CDevelopParams& out)
{
    if (std::int32_t* active = Block(out, false))
        *active = m_kindEnabled;
    if (std::int32_t* version = Block(out, true))
        *version = m_version;
    if (m_callback)
        m_callback->WriteMaskEntries(out, m_key);
}

void CDevelopSAGroup::SetParameters(const CDevelopParams& in, const DevelopGroupMask* mask)
{
    // A null mask means load everything. With a mask, a flag of another kind or category is enough
    // to reload this group as well.
    if (mask && !AnySelectiveFlag(*mask))
        return;
    // Block needs settings it may write to, and the input is const, so the two fields are read
    // from a copy.
    CDevelopParams copy = in;
    const int entry = GetCurrentEntry();
    if (m_sliders)
        m_sliders->LoadEntries(entry, in);
    if (m_list)
        m_list->LoadSlots(&in);
    // The entry is asked for again because the list has just been loaded; the tool follows the
    // selection the list holds now.
    if (m_tool)
        m_tool->LoadFromDevelopSettings(GetCurrentEntry(), in);
    if (std::int32_t* version = Block(copy, true))
        m_version = *version;
    const std::int32_t* active = Block(copy, false);
    // Loading is no switch of the user's: the kind's mask stays.
    m_kindEnabled = active && *active ? 1 : 0;
    update(SwitchSquare());
}

void CDevelopSAGroup::GetParameterMask(DevelopGroupMask& mask) const
{
    // Clears whatever the caller had set, so the result names this group's block and nothing else.
    mask.SetAllTo(0);
    const bool tune = m_key.category == kTuneCategory;
    switch (m_key.kind) {
    case kBrushes: (tune ? mask.TuningBrushes : mask.DetailBrushes) = 1; break;
    case kGradients: (tune ? mask.TuningGradients : mask.DetailGradients) = 1; break;
    case kRadialGradients: (tune ? mask.TuningRadialGradients : mask.DetailRadialGradients) = 1; break;
    default: break;
    }
}

// A colour picture brings the overlay controls back but does not tick the overlay again after a
// grey one has cleared it.
void CDevelopSAGroup::OnImageLoaded()
{
    // A grey picture has no overlay colour to show the masks in.
    if (m_tool && m_callback) {
        const bool grey = m_callback->IsGrayscaleImage() != FALSE;
        m_tool->ShowOverlayControls(!grey);
        if (grey)
            m_tool->SetOverlayChecked(false);
    }
}

LRESULT CDevelopSAGroup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kSelAdjGroupChanged) {
        NotifyChanged(0);
        return 0;
    }
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONUP) {
        // The words are signed: a mouse dragged out to the left gives negative coordinates, and x
        // = -5 would otherwise read as 65531.
        const QPoint p(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        // A hidden clear icon takes no clicks and shows no hand, though its square still has a
        // place in the header.
        const bool overClear = m_clearShown && ClearSquare().contains(p);
        const bool overSwitch = SwitchSquare().contains(p);
        if (message == WM_MOUSEMOVE) {
            setCursor(overClear || overSwitch ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else if (overClear) {
            if (m_list)
                m_list->ClearAllSlots();
            return 0;
        } else if (overSwitch) {
            // The state flips before the notice, so settings gathered in answer to it already hold
            // the new value.
            SetKindEnabled(m_kindEnabled ? 0 : 1);
            NotifyChanged(1);
            return 0;
        }
    }
    return CDevelopGroup::WindowProc(message, wParam, lParam);
}

void CDevelopSAGroup::paintEvent(QPaintEvent* event)
{
    CDevelopGroup::paintEvent(event);
    QPainter painter(this);
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    // The title's box ends two pixels short of the clear square: at width 300 it covers x = 15 to
    // 239, and the square starts at 241.
    painter.drawText(QRect(15, 0, width() - 75, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     DevelopQText(KindTitle(m_key.kind), KindName(m_key.kind)));
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_clearShown) {
        const QRect r = ClearSquare().adjusted(3, 3, -3, -3);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
        painter.drawLine(r.topLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomLeft());
    }
    const QRect s = SwitchSquare().adjusted(2, 2, -2, -2);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
    painter.setBrush(m_kindEnabled ? QBrush(QColor(90, 190, 90)) : Qt::NoBrush);
    painter.drawEllipse(s);
}
