#include "filemodel/folders/DiscFolderChoice.h"

CDiscFolderChoice::CDiscFolderChoice(const std::vector<ImageFolder>& folders, const std::vector<bool>& ownImages)
    : m_states(folders.size(), kNone), m_parents(folders.size(), -1), m_own(ownImages)
{
    m_own.resize(folders.size(), false);
    // Parents come before their children (as the folders are collected); anything else is not
    // shown under a parent.
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].hasImages == 0)
            continue;
        const std::int32_t parent = folders[i].parentIndex;
        if (parent >= 0 && static_cast<std::size_t>(parent) < i && Shown(static_cast<std::size_t>(parent)))
            m_parents[i] = parent;
        m_states[i] = m_own[i] ? kUnselected : kNoImages;
        m_shown.push_back(i);
    }
    for (std::size_t folder : m_shown)
        if (folders[folder].selected != 0)
            Check(folder);
}

CDiscFolderChoice::State CDiscFolderChoice::GetState(std::size_t folder) const
{
    return folder < m_states.size() ? m_states[folder] : kNone;
}

std::int64_t CDiscFolderChoice::ShownParent(std::size_t folder) const
{
    return folder < m_parents.size() ? m_parents[folder] : -1;
}

void CDiscFolderChoice::MarkAncestorsPartly(std::size_t folder)
{
    for (std::int64_t parent = m_parents[folder]; parent >= 0; parent = m_parents[static_cast<std::size_t>(parent)]) {
        State& state = m_states[static_cast<std::size_t>(parent)];
        if (state == kUnselected || state == kNoImages)
            state = kPartly;
    }
}

bool CDiscFolderChoice::AnyChildSelected(std::size_t folder) const
{
    for (std::size_t child : m_shown)
        if (m_parents[child] == static_cast<std::int64_t>(folder) &&
            (m_states[child] == kSelected || m_states[child] == kPartly))
            return true;
    return false;
}

void CDiscFolderChoice::RelaxAncestors(std::size_t folder)
{
    for (std::int64_t parent = m_parents[folder]; parent >= 0; parent = m_parents[static_cast<std::size_t>(parent)]) {
        const auto index = static_cast<std::size_t>(parent);
        if (m_states[index] != kPartly || AnyChildSelected(index))
            continue;
        m_states[index] = OwnImages(index) ? kUnselected : kNoImages;
    }
}

std::vector<std::size_t> CDiscFolderChoice::Descendants(std::size_t folder) const
{
    std::vector<std::size_t> below;
    for (std::size_t candidate : m_shown)
        for (std::int64_t parent = m_parents[candidate]; parent >= 0;
             parent = m_parents[static_cast<std::size_t>(parent)])
            if (parent == static_cast<std::int64_t>(folder)) {
                below.push_back(candidate);
                break;
            }
    return below;
}

void CDiscFolderChoice::Check(std::size_t folder)
{
    if (!Shown(folder) || m_states[folder] == kNoImages)
        return;
    if (m_states[folder] == kPartly && !OwnImages(folder))
        return;
    m_states[folder] = kSelected;
    MarkAncestorsPartly(folder);
}

void CDiscFolderChoice::Uncheck(std::size_t folder)
{
    if (!Shown(folder) || m_states[folder] == kNoImages)
        return;
    if (AnyChildSelected(folder))
        m_states[folder] = kPartly;
    else
        m_states[folder] = OwnImages(folder) ? kUnselected : kNoImages;
    RelaxAncestors(folder);
}

void CDiscFolderChoice::Toggle(std::size_t folder)
{
    if (!Shown(folder))
        return;
    switch (m_states[folder]) {
    case kUnselected: Check(folder); break;
    case kSelected: Uncheck(folder); break;
    case kPartly: OwnImages(folder) ? Check(folder) : Uncheck(folder); break;
    default: break;
    }
}

void CDiscFolderChoice::SelectAll()
{
    if (m_shown.empty())
        return;
    const std::size_t top = m_shown.front();
    Check(top);
    for (std::size_t folder : Descendants(top))
        Check(folder);
}

void CDiscFolderChoice::ClearAll()
{
    if (m_shown.empty())
        return;
    const std::size_t top = m_shown.front();
    const std::vector<std::size_t> below = Descendants(top);
    // Deepest first, so that each folder sees its children already cleared.
    for (auto it = below.rbegin(); it != below.rend(); ++it)
        if (m_states[*it] != kNoImages)
            m_states[*it] = OwnImages(*it) ? kUnselected : kNoImages;
    if (m_states[top] != kNoImages)
        m_states[top] = OwnImages(top) ? kUnselected : kNoImages;
}

void CDiscFolderChoice::Apply(std::vector<ImageFolder>& folders) const
{
    for (std::size_t folder : m_shown)
        if (folder < folders.size())
            folders[folder].selected = m_states[folder] == kSelected ? 1 : 0;
}
