/*
 * Keeps visited folders in two stacks and moves entries between them. The end of the back list
 * stands for the present place, so going back needs two entries; the end of the forward list is
 * next in line. Back and Forward set m_current before they browse, so a Record of the folder
 * arrived at finds it equal and leaves both lists alone. Up and Home only browse.
 */
#include "online/model/OnlineNavigationHistory.h"

void OnlineNavigationHistory::Record()
{
    Record(m_model.GetCurrentFolder());
}

void OnlineNavigationHistory::Record(const OnlineNodePtr& folder)
{
    OnlineHistoryEntry entry{0, folder};
    if (entry.Kind == m_current.Kind && entry.Node == m_current.Node)
        return;
    m_forward.clear();
    m_back.push_back(std::move(entry));
}

bool OnlineNavigationHistory::IsAlive(const OnlineHistoryEntry& entry)
{
    if (!entry.Node)
        return false;
    std::lock_guard lock(entry.Node->Tree->TreeLock());
    // A node that has no parent and is not the root counts as gone from the tree.
    return entry.Node->Parent || entry.Node->IsRoot();
}

bool OnlineNavigationHistory::Arrive(const OnlineHistoryEntry& entry)
{
    if (entry.Kind != 0)
        return true;
    if (!IsAlive(entry))
        return false;
    m_model.BrowseFolder(entry.Node, true, false, true);
    return true;
}

void OnlineNavigationHistory::GoForward()
{
    while (!m_forward.empty()) {
        m_current = m_forward.back();
        m_back.push_back(m_current);
        m_forward.pop_back();
        if (Arrive(m_current))
            return;
    }
}

void OnlineNavigationHistory::GoBack()
{
    // Entries of vanished folders are passed over but kept. With A, B, C in the back list and B
    // gone, C and then B move to the forward list and A is browsed.
    while (m_back.size() >= 2) {
        m_current = m_back[m_back.size() - 2];
        m_forward.push_back(m_back.back());
        m_back.pop_back();
        if (Arrive(m_current))
            return;
    }
}

bool OnlineNavigationHistory::CanGoUp() const
{
    const OnlineNodePtr current = m_model.GetCurrentFolder();
    return current && !current->IsRoot();
}

void OnlineNavigationHistory::GoUp()
{
    const OnlineNodePtr current = m_model.GetCurrentFolder();
    if (!current || current->IsRoot())
        return;
    OnlineNodePtr parent;
    {
        // The parent is copied under the tree lock, and the block ends before browsing so that
        // this lock is not held across BrowseFolder.
        std::lock_guard lock(current->Tree->TreeLock());
        parent = current->Parent;
    }
    if (parent)
        m_model.BrowseFolder(parent, true, false, true);
}

void OnlineNavigationHistory::GoHome()
{
    const OnlineNodePtr current = m_model.GetCurrentFolder();
    if (!current || current->IsRoot())
        return;
    m_model.BrowseFolder(m_model.GetDataTree().GetRoot(), true, false, true);
}
