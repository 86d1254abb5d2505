/*
 * Moves category shortcuts to new command numbers in three steps: the menu is built afresh, each
 * remembered category is looked up in it, and the frame's accelerator table is replaced as a
 * whole. The first application captures the shortcuts before it rewrites the table, and that set
 * then serves later rebuilds until CaptureShortcuts runs again. Without a frame or a menu source
 * these steps do nothing.
 */
#include "app/frames/CCategoryAccelUpdater.h"

#include "app/frames/COrquilAppFrames.h"
#include "manage/CBrowser.h"

#include <vector>

namespace {

bool IsCategoryShortcut(WORD command)
{
    return command >= kFirstCategoryCommand && command <= kLastCategoryCommand;
}

} // namespace

CCategoryAccelUpdater::CCategoryAccelUpdater(IBrowser* frame, MenuCommands menuCommands)
    : m_frame(frame), m_menuCommands(std::move(menuCommands))
{
    if (!m_menuCommands)
        if (auto* browser = dynamic_cast<CBrowser*>(frame))
            m_menuCommands = [browser] {
                browser->RebuildCategoryCommandMap();
                return browser->GetCategoryCommands();
            };
}

CCategoryAccelUpdater::CommandMap CCategoryAccelUpdater::MenuCommandsNow() const
{
    return m_menuCommands ? m_menuCommands() : CommandMap{};
}

void CCategoryAccelUpdater::OnCategoriesChanged()
{
    if (!m_menuCommands || !m_frame)
        return;
    ApplyShortcuts(MenuCommandsNow());
}

void CCategoryAccelUpdater::RebuildFromCatalog()
{
    OnCategoriesChanged();
}

void CCategoryAccelUpdater::CaptureShortcuts()
{
    if (!m_menuCommands || !m_frame)
        return;
    const CommandMap commands = MenuCommandsNow();
    const std::vector<ACCEL> table = m_frame->GetAccelerators();
    m_captured = 1;
    m_shortcuts.clear();
    for (const ACCEL& entry : table) {
        if (!IsCategoryShortcut(entry.cmd))
            continue;
        // A shortcut whose command the menu lacks is not remembered. Of two keys on one category
        // the later table entry wins.
        const auto found = commands.find(entry.cmd);
        if (found != commands.end())
            m_shortcuts[found->second] = entry;
    }
}

void CCategoryAccelUpdater::ApplyShortcuts(const CommandMap& commands)
{
    if (!m_menuCommands || !m_frame)
        return;
    if (!m_captured)
        CaptureShortcuts();
    if (m_shortcuts.empty())
        return;
    std::vector<ACCEL> table;
    for (const ACCEL& entry : m_frame->GetAccelerators())
        if (!IsCategoryShortcut(entry.cmd))
            table.push_back(entry);
    // A shortcut remembered for category 42 under 8001 gets command 8003 when the menu now holds
    // 8003 for 42; its key stays the same. A category absent from the menu gets no entry but stays
    // remembered.
    for (const auto& [categoryId, shortcut] : m_shortcuts) {
        for (const auto& [command, category] : commands) {
            if (category != categoryId)
                continue;
            ACCEL moved = shortcut;
            moved.cmd = static_cast<WORD>(command);
            table.push_back(moved);
            break;
        }
    }
    m_frame->SetAccelerators(table.data(), static_cast<int>(table.size()));
}
