#include "app/frames/CCategoryAccelUpdater.h"

#include "app/frames/COrquilAppFrames.h"
#include "app/frames/StandInFrames.h"

#include <vector>

namespace {

bool IsCategoryShortcut(WORD command)
{
    return command >= kFirstCategoryCommand && command <= kLastCategoryCommand;
}

} // namespace

void CCategoryAccelUpdater::OnCategoriesChanged()
{
    if (!m_treeControl || !m_frame)
        return;
    m_treeControl->Refresh();
    CommandMap commands;
    m_treeControl->BuildKeywordMenu(kFirstCategoryCommand, commands);
    ApplyShortcuts(commands);
}

IShellDataManager* CCategoryAccelUpdater::FrameDataManager() const
{
    auto* frame = dynamic_cast<CShellFrame*>(m_frame);
    return frame ? frame->GetFrameDataManager() : nullptr;
}

void CCategoryAccelUpdater::RebuildFromCatalog()
{
    if (!m_frame)
        return;
    CStandInCategoryMenuCtrl temporary(CStandInCategoryTree::Lookup(FrameDataManager(), true));
    CommandMap commands;
    temporary.BuildKeywordMenu(kFirstCategoryCommand, commands);
    ApplyShortcuts(commands);
}

void CCategoryAccelUpdater::CaptureShortcuts()
{
    if (!m_treeControl || !m_frame)
        return;
    CommandMap commands;
    m_treeControl->BuildKeywordMenu(kFirstCategoryCommand, commands);
    const std::vector<ACCEL> table = m_frame->GetAccelerators();
    m_captured = 1;
    m_shortcuts.clear();
    for (const ACCEL& entry : table) {
        if (!IsCategoryShortcut(entry.cmd))
            continue;
        const auto found = commands.find(entry.cmd);
        if (found != commands.end())
            m_shortcuts[found->second.id] = entry;
    }
}

void CCategoryAccelUpdater::ApplyShortcuts(const CommandMap& commands)
{
    if (!m_treeControl || !m_frame)
        return;
    if (!m_captured)
        CaptureShortcuts();
    if (m_shortcuts.empty())
        return;
    std::vector<ACCEL> table;
    for (const ACCEL& entry : m_frame->GetAccelerators())
        if (!IsCategoryShortcut(entry.cmd))
            table.push_back(entry);
    for (const auto& [categoryId, shortcut] : m_shortcuts) {
        for (const auto& [command, item] : commands) {
            if (item.id != categoryId)
                continue;
            ACCEL moved = shortcut;
            moved.cmd = command;
            table.push_back(moved);
            break;
        }
    }
    m_frame->SetAccelerators(table.data(), static_cast<int>(table.size()));
}
