/*
 * Implements the frame's dockable panes: shared focus checks, the label editor lookup, the two
 * baskets and a few update counters. The baskets keep entries in the order they were added,
 * without nulls or duplicates, and hold the selection apart from the list, so removals have to
 * change both. Constructors and destructors keep atomic counts of live objects, which the static
 * and free functions report.
 */
#include "browser/frame/CFramePaneBar.h"

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<int> g_geoTagMaps{0};
std::atomic<int> g_secondMonitorBars{0};
std::atomic<int> g_paneBars{0};

// Compares the entry objects themselves, not their paths. Two nulls count as equal.
bool SameEntry(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b)
{
    return a.GetEntryOrNull() == b.GetEntryOrNull();
}

} // namespace

int CGeoTagMap::LiveCount()
{
    return g_geoTagMaps;
}
CGeoTagMap::CGeoTagMap()
{
    ++g_geoTagMaps;
}
CGeoTagMap::~CGeoTagMap()
{
    --g_geoTagMaps;
}

int CSecondMonitorBar::LiveCount()
{
    return g_secondMonitorBars;
}
CSecondMonitorBar::CSecondMonitorBar()
{
    ++g_secondMonitorBars;
}
CSecondMonitorBar::~CSecondMonitorBar()
{
    --g_secondMonitorBars;
}

int LiveFramePaneBars()
{
    return g_paneBars;
}

// A null body is replaced by an empty widget, so m_body is set in either case.
CFramePaneBar::CFramePaneBar(QWidget* body) : m_body(body ? body : new QWidget)
{
    ++g_paneBars;
    setWidget(m_body);
}

CFramePaneBar::~CFramePaneBar()
{
    --g_paneBars;
}

bool CFramePaneBar::HasEditorFocus() const
{
    QWidget* focus = QApplication::focusWidget();
    // Focus in a line edit outside this bar does not count, nor does focus on another kind of
    // widget inside it.
    return focus && qobject_cast<QLineEdit*>(focus) && isAncestorOf(focus);
}

// The cast holds because the base is constructed first, with the tree made here as its body.
CTreePaneBar::CTreePaneBar() : CFramePaneBar(new QTreeWidget), m_tree(static_cast<QTreeWidget*>(GetBody()))
{
    m_tree->setHeaderHidden(true);
}

QWidget* CTreePaneBar::GetLabelEditor() const
{
    // A label being edited is a line edit inside the tree's viewport.
    QWidget* focus = QApplication::focusWidget();
    if (focus && qobject_cast<QLineEdit*>(focus) && m_tree->isAncestorOf(focus))
        return focus;
    return nullptr;
}

bool CPropertyBar2::Update(Observable*, void*)
{
    ++m_updates;
    return true;
}

bool CPreviewBar::Update(Observable*, void*)
{
    return true;
}

bool CImageBasketBar::Contains(const DirEntryRefCountPtr& entry) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const DirEntryRefCountPtr& held) { return SameEntry(held, entry); });
}

void CImageBasketBar::Add(const DirEntryRefCountPtr& entry)
{
    if (!entry.IsNull() && !Contains(entry))
        m_entries.push_back(entry);
}

void CImageBasketBar::RemoveSelected()
{
    // The predicate reads the selection, so the selection may be cleared only after the erase.
    std::erase_if(m_entries, [this](const DirEntryRefCountPtr& entry) { return m_selection.IsSelected(entry); });
    m_selection.ClearSelection();
}

void CImageBasketBar::RemoveAll()
{
    m_entries.clear();
    m_selection.ClearSelection();
}

void CBurnBasketBar::RemoveSelected()
{
    std::erase_if(m_entries, [this](const DirEntryRefCountPtr& entry) { return m_selection.IsSelected(entry); });
    m_selection.ClearSelection();
}

void CImageBasketBar::Remove(const DirEntryRefCountPtr& entry)
{
    // Deselecting first keeps the selection from naming an entry the basket no longer holds.
    m_selection.SetSelected(entry, false);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const DirEntryRefCountPtr& held) { return SameEntry(held, entry); }),
                    m_entries.end());
}

bool CBurnBasketBar::Contains(const DirEntryRefCountPtr& entry) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const DirEntryRefCountPtr& held) { return SameEntry(held, entry); });
}

void CBurnBasketBar::Put(const DirEntryRefCountPtr& entry)
{
    // Putting an entry that is already there changes nothing, and it keeps its place.
    if (!entry.IsNull() && !Contains(entry))
        m_entries.push_back(entry);
}

void CTaskPaneBar::SetContext(int context)
{
    m_context = context;
    // Counts each call, even one that sets the same context again.
    ++m_contextUpdates;
}
