/*
 * Hosts property group windows in a pane of collapsible groups, divides the pane's height among
 * them and keeps their state in the registry. Caption clicks, menu commands and window resizes
 * lead to AutoCollapse, which closes groups until the rest fit, and, with auto-fit on, to AutoFit,
 * which sizes the open ones; m_activeGroup is the group that collapsing usually spares. While
 * m_redrawOn is off, a collapse asked of a hidden pane is parked until ResumeRedraw. The program
 * key, container name and view name form the registry paths, so set them before LoadState or
 * anything that saves. The dialogs at the end report the choice through public fields read after
 * they close.
 */
#include "properties/CPropsGroupContainer.h"

#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "ui/bars/MenuResource.h"
#include "properties/CPropertyDialog.h"
#include "properties/PaneColours.h"
#include "ui/ColorSchemes.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

constexpr char16_t kAutoCollapseValue[] = u"AutoCollapse";
constexpr char16_t kLabelSpaceSuffix[] = u"LabelSpace";
// In UTF-16 units. Both the titles read back and the view names accepted by CheckName keep to it.
constexpr std::size_t kMaxTitle = 255;
// LoadState ignores a stored label width above this or below 0, so a damaged value cannot push the
// labels out of sight.
constexpr int kMaxLabelSpace = 10000;
constexpr UINT IDS_NAME_RESERVED = 22251;
constexpr UINT IDS_VIEW_EXISTS = 12274;
// String ids, not texts: CheckName loads each one and compares without regard to case, so the
// reserved names follow the language in use.
constexpr UINT IDS_RESERVED_VIEW_NAMES[] = {344, 345, 346, 347, 348};
constexpr UINT IDR_GROUPS_MENU = 22188;

/// A DWORD value as stored; absent, of another type or size (damaged state) gives nothing.
bool ReadDword(CRegistrySettings& key, const std::u16string& name, std::int32_t& value)
{
    DWORD type = 0;
    std::uint32_t stored = 0;
    DWORD size = sizeof(stored);
    // On any failure the caller's value stays untouched, so a default set before the call
    // survives.
    if (key.ReadTyped(name.c_str(), &type, &stored, &size) != 0 || type != REG_DWORD || size != sizeof(stored))
        return false;
    // The bits are kept: a stored 0xFFFFFFFF comes back as -1, so callers check the range
    // themselves.
    value = static_cast<std::int32_t>(stored);
    return true;
}

// Reads the stored title in two calls, first for its size in bytes, then for the text. An absent,
// mistyped or unreadable value gives an empty string, which LoadState takes as no recorded group.
std::u16string ReadTitle(CRegistrySettings& key)
{
    DWORD type = 0;
    DWORD size = 0;
    // UTF-16 text needs an even number of bytes, at least two; anything else is damaged state.
    if (key.ReadTyped(u"", &type, nullptr, &size) != 0 || type != REG_SZ || size < 2 || size % 2 != 0)
        return {};
    std::u16string text(size / 2, u'\0');
    if (key.ReadTyped(u"", &type, text.data(), &size) != 0)
        return {};
    // The second call may report fewer bytes than the first. The length follows it but cannot grow
    // past the buffer.
    text.resize(std::min<std::size_t>(size / 2, text.size()));
    // The stored size can include the terminator: "Size" takes 10 bytes, 5 units, and must come
    // back as 4 or the comparison with a group's title would fail.
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    if (text.size() > kMaxTitle)
        text.resize(kMaxTitle);
    return text;
}

// A value stored as it would be written is left alone: the pane saves its state on every refresh,
// and each write is a registry transaction on the user-interface thread.
void WriteDwordIfChanged(CRegistrySettings& key, const std::u16string& name, std::int32_t value)
{
    // A value that is absent or damaged fails the read and is therefore written anew.
    std::int32_t stored = 0;
    if (ReadDword(key, name, stored) && stored == value)
        return;
    key.WriteInt(name.c_str(), value);
}

} // namespace

CPropsGroupContainer::CPropsGroupContainer(QWidget* parent) : CTasksPane(parent)
{
    // Shift is passed on as a plain flag; ClickCaption lets it invert auto-collapse for that one
    // click.
    onCaptionClicked = [this](int group, Qt::KeyboardModifiers modifiers) {
        ClickCaption(group, (modifiers & Qt::ShiftModifier) != 0);
        return true;
    };
}

CPropsGroupContainer::~CPropsGroupContainer() = default;

bool CPropsGroupContainer::PaintGroupFrame(QPainter& painter, int group, const QRect& caption, const QRect& body)
{
    using namespace orquil::props;
    // Font and icons are loaded at the first paint and kept, so later paints read no files.
    if (!m_captionLookLoaded) {
        m_captionLookLoaded = true;
        m_captionFont = QFont(QStringLiteral("MS Shell Dlg"));
        // Ten points in pixels, with 36, half of 72, added to round to nearest: 96 dpi gives 996 /
        // 72 = 13, and 120 dpi gives 1236 / 72 = 17. A font size in pixels must be above zero,
        // hence the lower bound.
        m_captionFont.setPixelSize(std::max(1, (10 * logicalDpiY() + 36) / 72));
        m_captionFont.setWeight(QFont::Normal);
        for (int i = 0; i < 4; ++i)
            m_captionIcons[i] =
                QIcon(orquil::lang::BundleFilePath(QStringLiteral("icons/%1.ico").arg(22168 + i))).pixmap(16, 16);
    }
    // The body rectangle tells the state here: an empty one means the group is closed.
    const bool collapsed = body.isEmpty();
    painter.fillRect(caption, SchemeQColor(kPanelFace));
    // An open group's caption runs on into its body.
    DrawPanelOutline(painter, caption.adjusted(0, 0, -1, -1), false, !collapsed);
    int textLeft = caption.left() + 4;
    CPropsGroup* window = GetGroupWindowAt(group);
    if (window && window->HasCaptionIcon()) {
        // The array holds closed then open for each scheme: an open group in a scheme other than
        // dark takes 2 + 1 = 3, icon 22171.
        const int set = GetColorScheme() == SchemeDark ? 0 : 2;
        painter.drawPixmap(caption.left() + 1, caption.top() + caption.height() / 2 - 8,
                           m_captionIcons[set + (collapsed ? 0 : 1)]);
        textLeft += 16;
    }
    painter.setFont(m_captionFont);
    painter.setPen(SchemeQColor(kEditText));
    // The title starts 4 pixels in, or 20 after an icon, and stops short of the right edge. The
    // lower bound of 0 keeps a very narrow caption from giving a negative width.
    const QRect text(textLeft, caption.top(), std::max(0, caption.right() - 7 - textLeft), caption.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, GetGroupCaption(group));
    if (!collapsed) {
        painter.fillRect(body, SchemeQColor(kPanelFace));
        // The body's outline is drawn only when the pane has a margin of at least one pixel.
        if (GetPaneMargin() >= 1)
            DrawPanelOutline(painter, body.adjusted(0, 0, -1, -1), true, false);
    }
    return true;
}

BOOL CPropsGroupContainer::CreateContainer(QWidget* parentTab)
{
    setParent(parentTab);
    setWindowTitle(QStringLiteral("Group Container"));
    setGeometry(0, 0, 200, 200);
    // Qt hides a widget when its parent changes, so show() has to follow setParent.
    show();
    return TRUE;
}

// LoadState and SaveState both name registry values by this title, so a group whose title changes
// no longer finds the state stored under the old one.
std::u16string CPropsGroupContainer::TitleOf(int group) const
{
    CPropsGroup* window = GetGroupWindowAt(group);
    std::u16string title;
    if (window)
        window->GetTitle(title);
    else
        title = GetGroupCaption(group).toStdU16String();
    return title;
}

// Null both for a group without a window and for one hosting some other kind of widget, so callers
// test the result before using it.
CPropsGroup* CPropsGroupContainer::GetGroupWindowAt(int index) const
{
    return dynamic_cast<CPropsGroup*>(GetGroupWindow(index));
}

int CPropsGroupContainer::AddGroupWindow(CPropsGroup* window)
{
    if (!window)
        return 0;
    std::u16string title;
    window->GetTitle(title);
    const int group = AddGroup(QString::fromStdU16String(title));
    SetGroupExpanded(group, false);
    SetGroupWindow(group, window, window->height());
    return group;
}

BOOL CPropsGroupContainer::RemoveGroupWindow(CPropsGroup* window)
{
    const int group = FindGroupOfWindow(window);
    if (group < 0)
        return FALSE;
    SetGroupExpanded(group, false);
    RemoveGroup(group);
    // The active pointer must not outlive its group. The first group still open takes over and is
    // recorded; with none open the pointer stays null and the stored title is left as it was.
    if (m_activeGroup == window) {
        m_activeGroup = nullptr;
        for (int g = 0; g < GetGroupCount(); ++g) {
            if (IsGroupExpanded(g)) {
                SetActiveGroup(GetGroupWindowAt(g));
                break;
            }
        }
    }
    return TRUE;
}

int CPropsGroupContainer::FindGroupOfWindow(const CPropsGroup* window) const
{
    // The test for null sits in the loop condition so that a null window gives -1 instead of
    // matching a group that hosts nothing.
    for (int g = 0; window && g < GetGroupCount(); ++g)
        if (GetGroupWindow(g) == window)
            return g;
    return -1;
}

BOOL CPropsGroupContainer::IsGroupWindowCollapsed(const CPropsGroup* window) const
{
    const int group = FindGroupOfWindow(window);
    return group < 0 || !IsGroupExpanded(group);
}

// Opens the group without making it active, closing others or saving, all of which ClickCaption
// does.
void CPropsGroupContainer::ExpandGroupWindow(CPropsGroup* window)
{
    const int group = FindGroupOfWindow(window);
    if (group >= 0)
        SetGroupExpanded(group, true);
}

// Height the open body adds to the pane, the window's plus 2; a closed group adds nothing.
// AutoCollapse counts with it and subtracts the same amount when it closes a group.
int CPropsGroupContainer::BodyHeight(int group) const
{
    return IsGroupExpanded(group) ? GetGroupWindowHeight(group) + 2 : 0;
}

void CPropsGroupContainer::ResizeGroupWindow(CPropsGroup* window, int width, int height)
{
    const int group = FindGroupOfWindow(window);
    if (!window)
        return;
    window->resize(width, height);
    // Qt holds a resize within the widget's minimum and maximum. If the window did not take the
    // height, the group keeps its recorded one and nothing is laid out again.
    if (window->height() != height)
        return;
    // From here a collapse asked of a hidden pane is parked, not dropped, until ResumeRedraw.
    if (m_autoFit)
        m_redrawOn = false;
    if (group >= 0)
        SetGroupWindowHeight(group, height);
    if (m_autoCollapse) {
        const int active = FindGroupOfWindow(m_activeGroup);
        if (!m_autoFit) {
            AutoCollapse(m_activeGroup, 0, FALSE);
        } else if (active >= 0 && m_activeGroup) {
            // The extra height is what the active group's content lacks: content of 300 in an
            // offered 220 asks the others for 80 more.
            AutoCollapse(m_activeGroup,
                         std::max(0, m_activeGroup->GetContentHeight() - m_activeGroup->GetOfferedHeight()), TRUE);
            ResumeRedraw();
        } else {
            AutoCollapse(active >= 0 ? m_activeGroup : nullptr, 0, FALSE);
        }
    }
    if (m_autoFit) {
        // Fitting comes after collapsing, so that the height of the groups just closed is shared
        // out among those still open.
        AutoFit(nullptr);
        ResumeRedraw();
    }
}

void CPropsGroupContainer::ResumeRedraw()
{
    m_redrawOn = true;
    // The flag is cleared and redraw switched on before the call, so a pane still hidden drops the
    // request instead of parking it again.
    if (m_pendingAutoCollapse) {
        m_pendingAutoCollapse = false;
        AutoCollapse(m_pendingKeep, m_pendingExtra, FALSE);
    }
    update();
}

// Closes open groups from the last upwards until the total height is below the pane's, sparing the
// one to keep; null spares none. The extra height stands for space a group is about to need but
// does not yet occupy.
void CPropsGroupContainer::AutoCollapse(CPropsGroup* keep, int extraHeight, BOOL autoFitCall)
{
    if (!isVisible()) {
        if (!m_redrawOn) {
            // One request is held at a time; a later one replaces it.
            m_pendingAutoCollapse = true;
            m_pendingKeep = keep;
            m_pendingExtra = extraHeight;
        }
        return;
    }
    (void)autoFitCall; // the groups start at the margin: no vertical offset to add
    const int spacing = GetGroupSpacing();
    int total = extraHeight + 2 * GetPaneMargin();
    for (int g = 0; g < GetGroupCount(); ++g) {
        if (g > 0)
            total += spacing;
        // With captions of 20, no margin or spacing and three open windows 98 high, each group
        // takes 20 + 100 + 1 = 121, in all 363. In a pane of 300 closing the last leaves 263, and
        // the loop ends.
        total += GetCaptionHeight() + BodyHeight(g) + 1;
    }
    const int client = GetClientHeight();
    // An exact fit still counts as too tall. If the kept group alone is too tall, the loop runs
    // out and it stays open.
    for (int g = GetGroupCount() - 1; g >= 0 && total >= client; --g) {
        if (IsGroupExpanded(g) && GetGroupWindowAt(g) != keep) {
            total -= BodyHeight(g);
            SetGroupExpanded(g, false);
        }
    }
    SaveState();
}

// Shares the pane's height among the open groups. A group closed or left out needs nothing and
// gives up its share; a pane with fewer than two groups is left alone.
void CPropsGroupContainer::AutoFit(CPropsGroup* leaveOut)
{
    const int n = GetGroupCount();
    if (n < 2)
        return;
    // Takes off margins, spacing, one pixel per group and one more: a pane of 304 with three
    // groups and no margin or spacing leaves 300, a share of 100 each.
    const int available = GetClientHeight() - 2 * GetPaneMargin() - GetGroupSpacing() * (n - 1) - n - 1;
    const int share = available / n;
    int pool = available % n;
    int givers = 0;
    std::vector<int> shares(static_cast<std::size_t>(n));
    std::vector<int> needs(static_cast<std::size_t>(n));
    for (int g = 0; g < n; ++g) {
        CPropsGroup* window = GetGroupWindowAt(g);
        if (!window)
            continue;
        // The share includes the caption, so with captions of 20 a share of 100 leaves 80 for the
        // body. A closed group then puts 80 into the pool, an open one needing 50 puts in 30.
        shares[g] = share - GetCaptionHeight();
        needs[g] = (!IsGroupExpanded(g) || window == leaveOut) ? 0 : window->GetContentHeight();
        if (needs[g] < shares[g]) {
            pool += shares[g] - needs[g];
            ++givers;
        }
    }
    for (int g = 0; g < n; ++g) {
        CPropsGroup* window = GetGroupWindowAt(g);
        if (!window || !IsGroupExpanded(g) || window == leaveOut)
            continue;
        int offer = shares[g];
        if (needs[g] >= shares[g] && givers > 0)
            offer += pool / givers;
        // FitToHeight returns the height it used, which may differ from the offer; window and
        // group must both get that figure to stay in step.
        const int used = window->FitToHeight(offer);
        window->resize(window->width(), used);
        SetGroupWindowHeight(g, used);
    }
}

void CPropsGroupContainer::ClickCaption(int group, bool shift)
{
    CPropsGroup* window = GetGroupWindowAt(group);
    if (!window)
        return;
    if (!IsGroupExpanded(group)) {
        if (m_activeGroup != window)
            SetActiveGroup(window);
        // True when exactly one of the two holds: Shift suppresses collapsing when it is on and
        // asks for it when it is off.
        if (static_cast<bool>(m_autoCollapse) != shift) {
            // The clicked group is still closed and counts as 0 in AutoCollapse, so the height it
            // will need is passed as extra.
            const int need = m_autoFit ? window->GetContentHeight() : GetGroupWindowHeight(group);
            AutoCollapse(window, need, FALSE);
        }
        m_redrawOn = false;
        SetGroupExpanded(group, true);
        if (m_autoFit)
            AutoFit(nullptr);
        ResumeRedraw();
    } else {
        SetGroupExpanded(group, false);
        if (m_autoFit)
            AutoFit(window);
    }
    // AutoCollapse may have saved already, but before this group was opened; this save records the
    // final state.
    SaveState();
}

void CPropsGroupContainer::ExpandAllGroups()
{
    if (m_autoFit)
        m_redrawOn = false;
    // Fitting waits until all groups are open, since each one's share depends on which others are.
    for (int g = 0; g < GetGroupCount(); ++g)
        SetGroupExpanded(g, true);
    if (m_autoFit) {
        AutoFit(nullptr);
        ResumeRedraw();
    }
}

void CPropsGroupContainer::CollapseAllGroups()
{
    for (int g = 0; g < GetGroupCount(); ++g)
        SetGroupExpanded(g, false);
}

std::unique_ptr<QMenu> CPropsGroupContainer::CreateContextMenu()
{
    std::unique_ptr<QMenu> result = orquil::ui::LoadSubMenuResource(IDR_GROUPS_MENU, 0, this);
    if (!result)
        return nullptr;
    for (QAction* action : result->actions())
        if (orquil::ui::GetActionCommand(action) == kMenuAutoCollapse) {
            action->setCheckable(true);
            action->setChecked(m_autoCollapse != FALSE);
        }
    return result;
}

void CPropsGroupContainer::OnContextCommand(int command)
{
    if (command == kMenuExpandAll) {
        // Every group open cannot go with collapsing the others.
        m_autoCollapse = FALSE;
        ExpandAllGroups();
    } else if (command == kMenuCollapseAll) {
        CollapseAllGroups();
    } else if (command == kMenuAutoCollapse) {
        // Switching on closes groups at once; switching off leaves the open ones as they are. The
        // save below is what stores the setting when it goes off.
        SetAutoCollapse(m_autoCollapse ? FALSE : TRUE, TRUE);
    }
    SaveState();
}

void CPropsGroupContainer::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = CreateContextMenu();
    if (!menu)
        return;
    // A menu dismissed without a choice gives null. The chosen action belongs to the menu, which
    // lives until this method returns.
    if (QAction* chosen = menu->exec(event->globalPos()))
        OnContextCommand(orquil::ui::GetActionCommand(chosen));
    event->accept();
}

void CPropsGroupContainer::SetAutoCollapse(BOOL on, BOOL applyNow)
{
    m_autoCollapse = on;
    if (!on || !applyNow)
        return;
    if (m_autoFit && m_activeGroup) {
        int sum = 0;
        // With auto-fit the shortfalls of all groups are added up, so enough others close for the
        // content to fit before AutoFit deals out the height.
        for (int g = 0; g < GetGroupCount(); ++g)
            if (CPropsGroup* window = GetGroupWindowAt(g))
                sum += std::max(0, window->GetContentHeight() - window->GetOfferedHeight());
        AutoCollapse(m_activeGroup, sum, TRUE);
        ResumeRedraw();
        AutoFit(nullptr);
    } else {
        AutoCollapse(m_activeGroup, 0, FALSE);
    }
}

std::u16string CPropsGroupContainer::GetContainerKeyPath() const
{
    return m_programKey + u"\\PropertiesPane\\" + m_containerName;
}

std::u16string CPropsGroupContainer::GetViewKeyPath() const
{
    return GetContainerKeyPath() + u"\\Views\\" + m_viewName;
}

// Passing null clears the active group but leaves the stored title, as RecordActiveGroup then
// returns early.
void CPropsGroupContainer::SetActiveGroup(CPropsGroup* group)
{
    m_activeGroup = group;
    RecordActiveGroup();
}

void CPropsGroupContainer::LoadState()
{
    // Read only: opening for writing makes the keys, a registry transaction on every refresh.
    CRegistrySettings container;
    container.OpenWithFallbacks(HKEY_CURRENT_USER, nullptr, nullptr, nullptr, GetContainerKeyPath().c_str());
    CRegistrySettings view;
    view.OpenWithFallbacks(HKEY_CURRENT_USER, nullptr, nullptr, nullptr, GetViewKeyPath().c_str());
    // Off while the groups are restored: a ResizeGroupWindow during the loop would otherwise close
    // groups and save a half-loaded state. The stored setting is applied last.
    m_autoCollapse = FALSE;
    // Read before the loop, which may itself rewrite the stored title through RecordActiveGroup.
    const std::u16string activeTitle = ReadTitle(view);
    for (int g = 0; g < GetGroupCount(); ++g) {
        const std::u16string title = TitleOf(g);
        std::int32_t expanded = 1;
        // Only 0 closes a group; a missing value or one such as 7 counts as open.
        if (!ReadDword(view, title, expanded) || (expanded != 0 && expanded != 1))
            expanded = 1;
        SetGroupExpanded(g, expanded != 0);
        CPropsGroup* window = GetGroupWindowAt(g);
        if (!window)
            continue;
        if (!activeTitle.empty() && orquil::text::EqualsNoCase(title, activeTitle) && m_activeGroup != window) {
            m_activeGroup = window;
            RecordActiveGroup();
        }
        std::int32_t labelSpace = 0;
        // SetLabelSpace is called only for a width in range that differs from the current one.
        if (ReadDword(view, title + kLabelSpaceSuffix, labelSpace) && labelSpace >= 0 &&
            labelSpace <= kMaxLabelSpace && labelSpace != window->GetLabelSpace())
            window->SetLabelSpace(labelSpace, FALSE, TRUE);
    }
    // No stored title matched and no group was active before, so the first open group with a
    // window takes the part.
    if (!m_activeGroup) {
        for (int g = 0; g < GetGroupCount(); ++g) {
            if (IsGroupExpanded(g) && GetGroupWindowAt(g)) {
                SetActiveGroup(GetGroupWindowAt(g));
                break;
            }
        }
    }
    std::int32_t autoCollapse = 1;
    if (!ReadDword(container, kAutoCollapseValue, autoCollapse) || (autoCollapse != 0 && autoCollapse != 1))
        autoCollapse = 1;
    m_autoCollapse = autoCollapse;
}

void CPropsGroupContainer::SaveState()
{
    CRegistrySettings container;
    container.Open(HKEY_CURRENT_USER, GetContainerKeyPath().c_str());
    WriteDwordIfChanged(container, kAutoCollapseValue, m_autoCollapse ? 1 : 0);
    CRegistrySettings view;
    view.Open(HKEY_CURRENT_USER, GetViewKeyPath().c_str());
    for (int g = 0; g < GetGroupCount(); ++g) {
        const std::u16string title = TitleOf(g);
        WriteDwordIfChanged(view, title, IsGroupExpanded(g) ? 1 : 0);
        CPropsGroup* window = GetGroupWindowAt(g);
        // A label space of -1 is not stored, and LoadState would refuse it as negative.
        if (window && window->GetLabelSpace() != -1)
            WriteDwordIfChanged(view, title + kLabelSpaceSuffix, window->GetLabelSpace());
    }
    RecordActiveGroup();
}

void CPropsGroupContainer::RecordActiveGroup()
{
    // Without a program key the path would lack its root, so nothing is recorded until one is set.
    if (!m_activeGroup || m_programKey.empty())
        return;
    std::u16string title;
    m_activeGroup->GetTitle(title);
    // Opened for writing only when the stored title differs.
    CRegistrySettings view;
    view.OpenWithFallbacks(HKEY_CURRENT_USER, nullptr, nullptr, nullptr, GetViewKeyPath().c_str());
    if (ReadTitle(view) == title)
        return;
    view.Open(HKEY_CURRENT_USER, GetViewKeyPath().c_str());
    view.WriteString(u"", title.c_str());
}

// Expects a name already trimmed, since blanks alone would not count as empty. The order matters:
// a reserved name is refused even if a view of that name exists, and only a name that passes is
// looked up in the registry.
CMetadataViewPromptNameDlg::Verdict CMetadataViewPromptNameDlg::CheckName(const std::u16string& trimmed,
                                                                          const std::u16string& programKey)
{
    if (trimmed.empty())
        return Verdict::Empty;
    // A "\" would nest the view's key, and a name over 255 characters is stored nowhere.
    if (trimmed.find(u'\\') != std::u16string::npos || trimmed.size() > kMaxTitle)
        return Verdict::Reserved;
    for (const UINT id : IDS_RESERVED_VIEW_NAMES)
        if (orquil::text::EqualsNoCase(trimmed, orquil::lang::LoadString(id)))
            return Verdict::Reserved;
    if (CPropsMetadataView::MetadataViewExists(programKey, trimmed))
        return Verdict::Exists;
    return Verdict::Accepted;
}

CMetadataViewPromptNameDlg::CMetadataViewPromptNameDlg(const std::u16string& programKey, QWidget* parent)
    : QDialog(parent), m_programKey(programKey), m_edit(new QLineEdit(this))
{
    m_edit->setProperty("controlId", 22290);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so OK reaches the override below and its checks, though the base class is
    // named here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CMetadataViewPromptNameDlg::accept()
{
    const QString trimmed = m_edit->text().trimmed();
    // The field shows the name as it is checked and returned, without the outer blanks.
    m_edit->setText(trimmed);
    const std::u16string name = trimmed.toStdU16String();
    const HWND owner = nullptr;
    switch (CheckName(name, m_programKey)) {
    case Verdict::Empty:
        m_edit->setFocus();
        return;
    case Verdict::Reserved:
        MessageBoxW(owner, orquil::lang::LoadString(IDS_NAME_RESERVED).c_str(), nullptr, MB_OK);
        m_edit->selectAll();
        m_edit->setFocus();
        return;
    case Verdict::Exists:
        // Any answer but Yes keeps the dialog open with the name still in the field. Yes only
        // returns the name; the existing view is not touched here.
        if (MessageBoxW(owner, orquil::lang::LoadString(IDS_VIEW_EXISTS).c_str(), nullptr, MB_YESNO) != IDYES)
            return;
        break;
    case Verdict::Accepted:
        break;
    }
    // Set only once the name has passed, so a cancelled dialog leaves it as it was.
    m_name = name;
    QDialog::accept();
}

CMetadataViewPromptSaveDlg::CMetadataViewPromptSaveDlg(QWidget* parent) : QDialog(parent)
{
    auto* layout = new QHBoxLayout(this);
    auto* save = new QPushButton(tr("Save"), this);
    auto* saveAs = new QPushButton(tr("Save As..."), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    save->setProperty("controlId", 22291);
    saveAs->setProperty("controlId", 22292);
    for (QPushButton* button : {save, saveAs, cancel})
        layout->addWidget(button);
    connect(save, &QPushButton::clicked, this, [this] {
        // The flag tells the caller which button closed the dialog, as both end in accept; Cancel
        // leaves both flags at 0.
        m_save = 1;
        QDialog::accept();
    });
    connect(saveAs, &QPushButton::clicked, this, [this] {
        m_saveAs = 1;
        QDialog::accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CMetadataViewPromptUnsavedDlg::CMetadataViewPromptUnsavedDlg(QWidget* parent) : QDialog(parent)
{
    auto* layout = new QHBoxLayout(this);
    auto* save = new QPushButton(tr("Save"), this);
    auto* saveAs = new QPushButton(tr("Save As..."), this);
    auto* discard = new QPushButton(tr("Discard"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    save->setProperty("controlId", 22291);
    saveAs->setProperty("controlId", 22292);
    discard->setProperty("controlId", 12273);
    m_saveButton = save;
    for (QPushButton* button : {save, saveAs, discard, cancel})
        layout->addWidget(button);
    const auto choose = [this](int& flag) {
        flag = 1;
        QDialog::accept();
    };
    // choose is captured by copy because it is a local of the constructor and the slots run later;
    // the flags are members and live as long as the dialog.
    connect(save, &QPushButton::clicked, this, [this, choose] { choose(m_save); });
    connect(saveAs, &QPushButton::clicked, this, [this, choose] { choose(m_saveAs); });
    connect(discard, &QPushButton::clicked, this, [this, choose] { choose(m_discard); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CMetadataViewPromptUnsavedDlg::showEvent(QShowEvent* event)
{
    // The layout centres the remaining buttons once Save is gone.
    m_saveButton->setVisible(m_saveAllowed != 0);
    QDialog::showEvent(event);
}
