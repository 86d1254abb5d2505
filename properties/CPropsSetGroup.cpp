/*
 * Keeps a combo of named sets, a three by three block of buttons and an item tree in step, serving
 * categories or keywords according to its Traits. LabelButtons resolves the records of the chosen
 * set to tree nodes in m_nodes; StyleButtons and ClickButton then work from those nodes, so
 * labelling has to come before styling. Clicks, observer updates and palette changes mostly post
 * messages to the group's own window, and WindowProc does the work later. Layout places the
 * controls and ends in FitTree, which sizes the tree and then the group.
 */
#include "properties/CPropsSetGroup.h"

#include "browser/IBrowser.h"
#include "browser/ReadOptionGroup.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "browser/categories/CKeywordTreeDBCache.h"
#include "filemodel/CDirEntry.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "platform/base/Text.h"
#include "platform/base/WinMath.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/controls/CZELButtonST.h"
#include "ui/edits/CFlatComboBox.h"
#include "properties/CCategoriesSetDlg.h"
#include "properties/CPropertyBar2.h"
#include "properties/CPropsGroupContainer.h"
#include "properties/PaneColours.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>

using namespace orquil::props;

namespace {

constexpr int kDatabaseAssetUpdated = 36;
constexpr int kCategoriesRefresh = 44;
constexpr int kCategoriesMerged = 45;
constexpr int kKeywordsMerged = 46;
constexpr int kAssignmentsChanged = 47;

// One runner is shared by all groups and is built on first use. While it is empty,
// OnComboSelChange opens the real dialog.
CPropsSetGroup::SetsDialogRunner& SetsDialogRunnerSlot()
{
    static CPropsSetGroup::SetsDialogRunner runner;
    return runner;
}

// Qt takes a single ampersand in button text as a shortcut mark, so "R&D" is passed as "R&&D" to
// be shown as written.
std::u16string DoubleSetLabelAmpersands(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        out += c;
        if (c == u'&')
            out += u'&';
    }
    return out;
}

CTree::Node* FindSetLevelChild(CBaseCategoryTree* tree, CTree::Node* parent, const std::u16string& name)
{
    return tree ? tree->FindChild(parent, name) : nullptr;
}

} // namespace

void CPropsSetGroup::SetSetsDialogRunner(SetsDialogRunner runner)
{
    SetsDialogRunnerSlot() = std::move(runner);
}

CPropsSetGroup::CPropsSetGroup(QWidget* owner, CPropertyBar2* bar, IBrowser* frame, const Traits& traits)
    : CPropsGroup(owner), m_bar(bar), m_frame(frame), m_traits(traits), m_sets(std::make_unique<CItemSets>(traits.key))
{
    setWindowTitle(QString::fromStdU16String(orquil::lang::LoadString(traits.titleText)));
    // The handle is made here because the messages this group posts to itself need it as their
    // target.
    CreateHandle({}, {}, this);
}

CPropsSetGroup::~CPropsSetGroup()
{
    // CreateGroup can fail before it registers the observer, so only a registered group is
    // removed.
    if (m_observing && m_frame)
        m_frame->RemoveObserver(this);
    // The tree leaves the frame's and the keyword cache's observers before the group goes.
    delete m_tree;
    m_tree = nullptr;
    DestroyHandle();
}

// Scales a height of 20 from 96 dots per inch: a screen at 144 gives 30. With no screen, 96 is
// assumed.
int CPropsSetGroup::ScaledH() const
{
    const QScreen* screen = this->screen();
    const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
    return MulDiv(20, dpi, 96);
}

CBaseCategoryTree* CPropsSetGroup::GetItemTree() const
{
    if (!m_tree)
        return nullptr;
    // The sets refer to items of just one of the control's two trees, and the traits say which.
    return m_traits.keywords ? static_cast<CBaseCategoryTree*>(m_tree->GetKeywordTree())
                             : static_cast<CBaseCategoryTree*>(m_tree->GetCategoryTree());
}

BOOL CPropsSetGroup::CreateGroup(QWidget* container)
{
    if (!Create(container))
        return FALSE;
    InitLineHeight();
    if (GetContainer())
        GetContainer()->SetAutoFit(TRUE);
    CDataManager* data = m_frame ? m_frame->GetDataManager() : nullptr;
    if (!data)
        return FALSE;
    CCategoryTree* categories = GetCategoryTreeHolder().GetTree(data, true);
    CKeywordTree* keywords = GetKeywordTreeFactory().GetTree(data, true);
    // A categories group can go on without a keyword tree, a keywords group needs both. Either
    // tree may be null here, which delete accepts.
    if (!categories || (m_traits.keywords && !keywords)) {
        delete categories;
        delete keywords;
        return FALSE;
    }
    m_tree = new CCategoryTreeCtrl(m_frame, categories, keywords, nullptr, 0, m_traits.treeStyle, m_bar, this);
    // While the pane has the focus, its tree works on the pictures the pane shows.
    m_tree->SetOwnerPaneEntries([this] { return m_bar ? m_bar->GetSelection() : CDirRefTable(); });
    // This rectangle is provisional; the Layout call at the end moves and resizes the tree.
    m_tree->CreateCategoryTree(RECT{10, 100, 200, 400}, this, kTreeId);
    m_tree->Populate();
    m_tree->show();
    // Lets eventFilter see the layout requests that follow when rows are expanded or collapsed.
    m_tree->GetView()->installEventFilter(this);
    // Icons stay on when the frame has no options to read.
    bool icons = true;
    if (COptions* options = m_frame->GetOptions())
        icons = ReadOptionGroup(
                    options->GetCategoryTreeOptions(),
                    [](const CCategoryTreeOptions& o) { return o.CategoryShowIcons; }, DWORD{1}) != 0;
    m_tree->SetShowIcons(icons ? TRUE : FALSE);

    m_normalFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_italicFont = m_normalFont;
    m_italicFont.setItalic(true);
    m_combo = new CFlatComboBox(this, m_traits.comboId);
    m_combo->setProperty("controlId", m_traits.comboId);
    m_combo->setFont(m_normalFont);
    m_combo->SetCueBanner(orquil::lang::LoadString(m_traits.cueBanner));
    m_combo->show();
    // Qt sends activated only for a choice by the user, so filling the combo from code does not
    // run the handler.
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this](int) { OnComboSelChange(); });

    // The sets are loaded first, since the combo lists their names and the buttons are labelled
    // from the chosen one.
    m_sets->Load(GetItemTree());
    m_currentName = m_sets->ReadCurrentName();
    FillSetCombo(m_currentName);
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new CZELButtonST(this);
        button->setProperty("controlId", kFirstButtonId + i);
        button->SetRoundedBorder(FALSE, FALSE);
        button->SetShaded(FALSE, FALSE);
        button->setFont(m_normalFont);
        // Tab can reach the buttons, but a mouse click leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
        button->show();
        connect(button, &QAbstractButton::clicked, this, [this, i] { ClickButton(i); });
        m_buttons[static_cast<std::size_t>(i)] = button;
    }
    // Labels are set at once and nothing is saved. Styling is posted, so it runs after this method
    // has returned, with the nodes already stored.
    LabelButtons(false);
    ApplyColours();
    if (m_frame) {
        m_frame->AddObserver(this);
        m_observing = true;
    }
    PostMessageW(GetSafeHwnd(), kMsgButtonStyles, 0, 0);
    Layout(width());
    return TRUE;
}

void CPropsSetGroup::Refresh()
{
    if (!m_combo)
        return;
    m_sets->Load(GetItemTree());
    FillSetCombo(m_currentName);
    // The name is read back from the combo because the reloaded sets may no longer hold it. It
    // then becomes empty; otherwise it takes the stored spelling, as FillSetCombo matches without
    // case.
    m_currentName = m_combo->currentIndex() >= 0 ? m_combo->currentText().toStdU16String() : std::u16string();
    PostMessageW(GetSafeHwnd(), kMsgButtonLabels, 0, 0);
}

void CPropsSetGroup::FillSetCombo(const std::u16string& select)
{
    if (!m_combo)
        return;
    // Clearing and refilling would otherwise send index changes for rows nobody chose.
    const QSignalBlocker block(m_combo);
    m_combo->setUpdatesEnabled(false);
    m_combo->clear();
    std::vector<std::u16string> names;
    // Each name goes in before the first greater one, ignoring case: "Trips", "animals", "Beach"
    // end up as animals, Beach, Trips. Names that compare equal keep the order in which they were
    // listed.
    for (const std::u16string& name : m_sets->EnumNames()) {
        const auto place = std::find_if(names.begin(), names.end(), [&name](const std::u16string& other) {
            return orquil::text::CompareNoCase(other, name) > 0;
        });
        names.insert(place, name);
    }
    for (const std::u16string& name : names)
        m_combo->addItem(QString::fromStdU16String(name));
    // The entry that opens the sets dialog is always the last row. Other methods recognise it as
    // index count() - 1, so nothing may be added after it.
    m_combo->addItem(QString::fromStdU16String(orquil::lang::LoadString(m_traits.editSetsText)));
    int chosen = -1;
    // Only set names are searched, so a name equal to the edit entry's text cannot select that
    // row. An empty or unknown name leaves the index at -1.
    for (int i = 0; i < static_cast<int>(names.size()) && !select.empty(); ++i)
        if (orquil::text::EqualsNoCase(names[static_cast<std::size_t>(i)], select)) {
            chosen = i;
            break;
        }
    m_combo->setCurrentIndex(chosen);
    m_combo->setUpdatesEnabled(true);
}

void CPropsSetGroup::LabelButtons(bool save)
{
    CBaseCategoryTree* tree = GetItemTree();
    // No selection (-1) and the edit row both give an empty set name. When no set is found, the
    // loop below clears each label and node.
    CItemSet* set = m_combo
                        ? m_sets->FindSet(m_combo->currentIndex() >= 0 && m_combo->currentIndex() < m_combo->count() - 1
                                              ? m_combo->currentText().toStdU16String()
                                              : std::u16string())
                        : nullptr;
    for (int i = 0; i < kButtonCount; ++i) {
        std::u16string label;
        CTree::Node* node = nullptr;
        if (CItemSetRec* record = set ? set->GetRec(i) : nullptr) {
            node = tree && record->id >= 0 ? tree->FindByID(tree->GetRoot(), record->id, true) : nullptr;
            // The root stands for no item, so a lookup that ends there is treated like a missing
            // one.
            if (node && node != tree->GetRoot()) {
                label = tree->GetName(node);
            } else {
                // A deleted item keeps its path: the button shows its last level and offers to
                // make it again. One made again under the same path is found by it.
                node = nullptr;
                record->Resolve(tree);
                label = record->name;
                // Resolve can give the record a new id, so the id is tested and looked up again.
                // If the node is still missing, the label stays and the null node makes a click
                // offer to create the item.
                if (record->id >= 0 && tree)
                    node = tree->FindByID(tree->GetRoot(), record->id, true);
            }
        }
        // StyleButtons and ClickButton use this pointer until the next labelling, so a change that
        // removes nodes from the tree has to lead to another LabelButtons.
        m_nodes[static_cast<std::size_t>(i)] = node;
        if (CZELButtonST* button = m_buttons[static_cast<std::size_t>(i)])
            button->setText(QString::fromStdU16String(DoubleSetLabelAmpersands(label)));
    }
    // Saving also keeps what Resolve changed in the records above.
    if (save)
        m_sets->SaveAll(tree);
}

void CPropsSetGroup::StyleButtons()
{
    // Cleared before the early return, so that a later request can be queued even when there is
    // nothing to style yet.
    m_stylesQueued = false;
    if (!m_tree || !GetItemTree())
        return;
    const bool lightScheme = GetColorScheme() == 1;
    for (int i = 0; i < kButtonCount; ++i) {
        CZELButtonST* button = m_buttons[static_cast<std::size_t>(i)];
        CTree::Node* node = m_nodes[static_cast<std::size_t>(i)];
        if (!button || !node)
            continue;
        // A node with no row in the tree control counts as state 0. State 1 gets the italic font,
        // and each state other than 0 gets the strong text colour: black in the light scheme,
        // where state 0 is grey.
        const std::int32_t state = m_tree->GetNodeRow(node) ? m_tree->GetAssignmentState(node) : 0;
        button->setFont(state == 1 ? m_italicFont : m_normalFont);
        const COLORREF text =
            lightScheme ? (state != 0 ? RGB(0, 0, 0) : 0x777777) : (state != 0 ? RGB(0xFF, 0xFF, 0xFF) : 0xAAAAAA);
        button->SetColor(CButtonST::BTNST_COLOR_FG_IN, text, FALSE);
        button->SetColor(CButtonST::BTNST_COLOR_FG_OUT, text, FALSE);
        button->SetColor(CButtonST::BTNST_COLOR_FG_FOCUS, text, FALSE);
        button->update();
    }
}

void CPropsSetGroup::ClickButton(int index)
{
    if (index < 0 || index >= kButtonCount || !m_tree)
        return;
    CTree::Node* node = m_nodes[static_cast<std::size_t>(index)];
    CBaseCategoryTree* tree = GetItemTree();
    // A null node means either an empty button or a record whose item is gone. Only a record with
    // a path can be made again, and only after the user agrees.
    if (!node) {
        CItemSet* set = m_combo && m_combo->currentIndex() >= 0 && m_combo->currentIndex() < m_combo->count() - 1
                            ? m_sets->FindSet(m_combo->currentText().toStdU16String())
                            : nullptr;
        CItemSetRec* record = set ? set->GetRec(index) : nullptr;
        if (!tree || !record || record->path.empty())
            return;
        const std::u16string question = orquil::lang::LoadString(m_traits.missingItemText);
        if (MessageBoxW(GetSafeHwnd(), question.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        CTree::Node* current = tree->GetRoot();
        std::size_t start = 0;
        // Walks the path level by level, reusing levels that exist and adding the others.
        // "Places|Italy|Rome" has 17 characters: the last search finds no bar, min turns that into
        // 17, and start becomes 18, which ends the loop. A failed add leaves current null and ends
        // it too.
        while (current && start <= record->path.size()) {
            const std::size_t end = std::min(record->path.find(u'|', start), record->path.size());
            const std::u16string level = TrimBlanks(std::u16string_view(record->path).substr(start, end - start));
            start = end + 1;
            // A blank level stops the walk at the deepest item reached so far.
            if (level.empty())
                break;
            CTree::Node* child = FindSetLevelChild(tree, current, level);
            if (!child)
                child = m_traits.keywords ? m_tree->AddKeyword(current, level) : m_tree->AddCategory(current, level);
            current = child;
        }
        // A path that starts with a blank level never leaves the root, and the root cannot be
        // assigned.
        node = current != tree->GetRoot() ? current : nullptr;
        if (!node)
            return;
    }
    if (HTREEITEM row = m_tree->GetNodeRow(node))
        m_tree->ToggleAssignment(row);
    // The label message finds an item just made again, stores its node and saves the sets. It has
    // to arrive before the style message, which needs that node.
    PostMessageW(GetSafeHwnd(), kMsgButtonLabels, 0, 0);
    PostMessageW(GetSafeHwnd(), kMsgButtonStyles, 0, 0);
}

void CPropsSetGroup::OnComboSelChange()
{
    if (!m_combo)
        return;
    CBaseCategoryTree* tree = GetItemTree();
    if (m_combo->currentIndex() == m_combo->count() - 1) {
        // The dialog is not given m_sets, so the sets in memory are written out before it opens
        // and read again after it closes.
        m_sets->SaveAll(tree);
        if (!m_currentName.empty())
            m_sets->WriteCurrentName(m_currentName);
        std::u16string chosen;
        // A runner that has been set takes the place of the dialog and returns the chosen set
        // name, or an empty one for no choice.
        if (SetsDialogRunnerSlot()) {
            chosen = SetsDialogRunnerSlot()(this, m_traits.keywords);
        } else {
            QWidget* parent = m_frame ? orquil::widgets::WidgetFromHandle(m_frame->GetFrameWindow()) : nullptr;
            std::unique_ptr<CItemSetsDlg> dialog;
            if (m_traits.keywords)
                dialog = std::make_unique<CKeywordsSetDlg>(parent ? parent : window());
            else
                dialog = std::make_unique<CCategoriesSetDlg>(parent ? parent : window());
            if (dialog->exec() == QDialog::Accepted)
                chosen = dialog->GetChosenSetName();
        }
        m_sets->Load(tree);
        m_combo->setFocus(Qt::OtherFocusReason);
        if (!chosen.empty()) {
            FillSetCombo(chosen);
            m_currentName = chosen;
        } else {
            // Without a choice the combo goes back to the set used before. If that set is gone
            // after the reload, the current name becomes empty.
            FillSetCombo(m_currentName);
            m_currentName = m_combo->currentIndex() >= 0 ? m_combo->currentText().toStdU16String() : std::u16string();
        }
    } else {
        m_currentName = m_combo->currentText().toStdU16String();
    }
    LabelButtons(false);
    PostMessageW(GetSafeHwnd(), kMsgButtonStyles, 0, 0);
    // Reached from both branches, so the stored name always matches the one the buttons were just
    // labelled for.
    m_sets->WriteCurrentName(m_currentName);
}

// With width 320, top 0 and h 20, inner is 300: the combo sits at y 10, the button rows at 40, 60
// and 80 with columns at x 10, 110 and 210, and the tree starts at 110.
void CPropsSetGroup::Layout(int width)
{
    if (!m_combo || !m_tree)
        return;
    const int h = ScaledH();
    const int top = LayoutTop(width);
    const int inner = std::max(0, width - 20);
    m_combo->setGeometry(10, top + 10, inner, h);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m_buttons[static_cast<std::size_t>(r * 3 + c)]->setGeometry(10 + c * inner / 3, top + h + 20 + 20 * r,
                                                                        inner / 3, 20);
    m_treeTop = top + h + 90;
    m_tree->move(10, m_treeTop);
    // The tree keeps its height for the moment, at least 1; FitTree works out the real one.
    m_tree->resize(inner, std::max(m_tree->height(), 1));
    FitTree(true);
}

void CPropsSetGroup::FitTree(bool relayout)
{
    (void)relayout;
    if (!m_tree)
        return;
    const QScrollBar* horizontal = m_tree->GetView()->horizontalScrollBar();
    const int barHeight = horizontal && horizontal->isVisible() ? horizontal->height() : 0;
    const int content = m_tree->GetVisibleRowsHeight() + barHeight + 2 * m_tree->GetView()->frameWidth();
    // With 400 offered and the tree starting at 110, 290 are available, so content of 350 is cut
    // to 290. An offer of 0 or less means no limit, and the tree takes its full content height.
    const int available = std::max(0, GetOfferedHeight() - m_treeTop);
    m_treeHeight = GetOfferedHeight() > 0 ? std::min(content, available) : content;
    if (m_tree->height() != m_treeHeight)
        m_tree->resize(m_tree->width(), std::max(m_treeHeight, 0));
    const int total = m_treeTop + m_treeHeight;
    // Resizing the group runs resizeEvent, Layout and FitTree again. The second pass finds the
    // height already right, and this test stops it there.
    if (total != height()) {
        if (CPropsGroupContainer* container = GetContainer())
            container->ResizeGroupWindow(this, width(), total);
        else
            resize(width(), total);
    }
    update();
}

int CPropsSetGroup::FitToHeight(int offered)
{
    // FitTree reads the offered height, so the base class has to take the offer first. The answer
    // can be less than offered when the rows need less.
    CPropsGroup::FitToHeight(offered);
    FitTree(false);
    return m_treeTop + m_treeHeight;
}

// The height the group would like, regardless of what was offered: all visible rows, a visible
// horizontal bar and both frame edges. Before the tree exists only the part above it counts.
int CPropsSetGroup::GetContentHeight()
{
    if (!m_tree)
        return m_treeTop;
    const QScrollBar* horizontal = m_tree->GetView()->horizontalScrollBar();
    const int barHeight = horizontal && horizontal->isVisible() ? horizontal->height() : 0;
    return m_treeTop + m_tree->GetVisibleRowsHeight() + barHeight + 2 * m_tree->GetView()->frameWidth();
}

void CPropsSetGroup::ApplyColours()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, SchemeQColor(kPaneBackground));
    palette.setColor(QPalette::WindowText, SchemeQColor(kPaneText));
    // A changed palette sends a PaletteChange event, to which changeEvent replies with a posted
    // StyleButtons. That runs after the button colours below are set.
    setPalette(palette);
    setAutoFillBackground(true);
    for (CZELButtonST* button : m_buttons)
        if (button)
            button->SetButtonColors(GetSchemeColor(116), GetSchemeColor(130), GetSchemeColor(129), GetSchemeColor(150),
                                    FALSE);
    if (m_combo)
        m_combo->SetColors({GetSchemeColor(kEditBackground), GetSchemeColor(kEditText), GetSchemeColor(kPanelFace),
                            GetSchemeColor(kPaneText), GetSchemeColor(kPanelDarkEdge), GetSchemeColor(kPanelLightEdge),
                            GetSchemeColor(kFocusedEditBackground), GetSchemeColor(kEditText)});
}

void CPropsSetGroup::OnCategoriesRefresh(std::int32_t value)
{
    // A value other than 0 asks only for a repaint; 0 relabels the buttons, which also saves the
    // sets.
    if (value != 0)
        update();
    else
        PostMessageW(GetSafeHwnd(), kMsgButtonLabels, 0, 0);
}

bool CPropsSetGroup::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update)
        return true;
    const HWND self = GetSafeHwnd();
    switch (update->GetCode()) {
    case UpdateCode::SelectionChanged:
    case 21:
    // The assignment states follow the selected entries while the labels follow the set, so a new
    // selection needs only restyling.
    case kAssignmentsChanged: PostMessageW(self, kMsgButtonStyles, 0, 0); break;
    case 12: PostMessageW(self, kMsgButtonStyles, 0, 1); break;
    case 15:
    case 17: {
        const auto* changed = dynamic_cast<const DirEntriesChangedUT*>(update);
        // One queued restyling covers any number of changed entries, so nothing is compared while
        // one is waiting or the bar is hidden.
        if (!changed || !m_bar || !m_bar->isVisible() || m_stylesQueued)
            break;
        const CDirRefTable& entries = changed->GetEntries();
        const CDirRefTable& selection = m_bar->GetSelection();
        for (int i = 0; i < entries.GetCount() && !m_stylesQueued; ++i) {
            DirEntryRefCountPtr entry = entries.GetAt(i);
            for (int j = 0; j < selection.GetCount() && !entry.IsNull(); ++j)
                if (!selection.GetAt(j).IsNull() && entry->IsSameAsset(selection.GetAt(j))) {
                    // The flag takes the result of the post: if posting fails it stays false and
                    // the next match tries again. Once true, it ends both loops.
                    m_stylesQueued = PostMessageW(self, kMsgButtonStyles, 0, 0) != FALSE;
                    break;
                }
        }
        break;
    }
    case kDatabaseAssetUpdated: {
        const auto* asset = dynamic_cast<const DatabaseAssetUpdatedUT*>(update);
        const std::int64_t flags = asset ? asset->GetValue() : 0;
        // The frames keep no update-suppression flag of their own.
        const bool suppressed = false;
        const std::int64_t relabel = m_traits.keywords ? 0x40 : 0x10;
        const std::int64_t repaint = m_traits.keywords ? 0x80 : 0x20;
        // Each kind of group reads its own two bits. Relabelling also restyles, so it takes
        // precedence: flags 0x30 in a categories group post only the label message.
        if ((flags & relabel) && !suppressed)
            PostMessageW(self, kMsgButtonLabels, 0, 0);
        else if ((flags & repaint) && !suppressed)
            this->update();
        break;
    }
    case kCategoriesRefresh: {
        const auto* refresh = dynamic_cast<const CategoriesRefreshUT*>(update);
        OnCategoriesRefresh(refresh ? refresh->GetValue() : 0);
        break;
    }
    case kKeywordsMerged:
        if (const auto* merged = dynamic_cast<const KeywordsMergedUT*>(update); merged && m_traits.keywords) {
            // Each group handles merges of its own kind only. The sets are read again first, so
            // the replacement works on the stored records and not on older ones in memory.
            m_sets->Load(GetItemTree());
            m_sets->ReplaceID(GetItemTree(), merged->GetMerged(), merged->GetInto());
        }
        break;
    case kCategoriesMerged:
        if (const auto* merged = dynamic_cast<const CategoriesMergedUT*>(update); merged && !m_traits.keywords) {
            m_sets->Load(GetItemTree());
            m_sets->ReplaceID(GetItemTree(), merged->GetMerged(), merged->GetInto());
        }
        break;
    default: break;
    }
    return true;
}

LRESULT CPropsSetGroup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kMsgButtonStyles: StyleButtons(); return 0;
    case kMsgButtonLabels:
        // Labelling refreshes m_nodes, and styling reads it straight afterwards, so the two calls
        // cannot change places.
        LabelButtons(true);
        StyleButtons();
        return 0;
    // Drawing stays off until kMsgFitTree turns it on again, so whoever sends this message has to
    // follow it with that one.
    case kMsgStopRedraw: setUpdatesEnabled(false); return 0;
    case kMsgFitTree:
        FitTree(false);
        setUpdatesEnabled(true);
        update();
        return 0;
    case kMsgScrollSync: return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

void CPropsSetGroup::resizeEvent(QResizeEvent* event)
{
    CPropsGroup::resizeEvent(event);
    Layout(width());
}

void CPropsSetGroup::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_tree && m_tree->geometry().contains(event->pos())) {
        const QPoint global = event->globalPos();
        m_tree->ShowContextMenu(POINT{global.x(), global.y()});
    }
    // Accepted outside the tree as well, so the request does not go on to a parent widget.
    event->accept();
}

void CPropsSetGroup::keyPressEvent(QKeyEvent* event)
{
    // The bar gets the first look at a key; only one it does not handle goes on to the group.
    if (m_bar && m_bar->HandleShortcutKey(event)) {
        event->accept();
        return;
    }
    CPropsGroup::keyPressEvent(event);
}

void CPropsSetGroup::wheelEvent(QWheelEvent* event)
{
    // An ignored wheel event passes to the parent widget, so the surrounding pane can scroll
    // instead.
    event->ignore();
}

void CPropsSetGroup::changeEvent(QEvent* event)
{
    CPropsGroup::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // Shares its flag with Update, so a run of palette and style events leads to one
        // restyling.
        if (!m_stylesQueued)
            m_stylesQueued = PostMessageW(GetSafeHwnd(), kMsgButtonStyles, 0, 0) != FALSE;
    }
}

bool CPropsSetGroup::eventFilter(QObject* watched, QEvent* event)
{
    // Expanding or collapsing rows changes the tree's content height.
    if (m_tree && watched == m_tree->GetView() && event->type() == QEvent::LayoutRequest) {
        const int content = m_tree->GetVisibleRowsHeight();
        // Layout requests also come when the row height is unchanged, including after FitTree
        // resizes the tree. Comparing with the last height keeps those from posting another fit
        // and going round in a loop.
        if (content != m_lastContentHeight) {
            m_lastContentHeight = content;
            PostMessageW(GetSafeHwnd(), kMsgFitTree, 0, 0);
        }
    }
    return CPropsGroup::eventFilter(watched, event);
}
