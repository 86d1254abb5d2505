#pragma once
// Keeps each category shortcut on its category. The category menu numbers its commands afresh
// from 8000 every time it is built, so the shortcuts are remembered by category identifier and
// the frame's accelerator table is rewritten with the new command numbers.

#include "app/frames/StandInFrames.h"
#include "app/services/StandInCategories.h"

#include <cstdint>
#include <map>

class CCategoryAccelUpdater {
public:
    using CommandMap = std::map<std::uint16_t, CategoryItem>;

    CCategoryAccelUpdater(CStandInCategoryMenuCtrl* treeControl, IBrowser* frame) : m_treeControl(treeControl), m_frame(frame)
    {
    }
    virtual ~CCategoryAccelUpdater() = default;
    CCategoryAccelUpdater(const CCategoryAccelUpdater&) = delete;
    CCategoryAccelUpdater& operator=(const CCategoryAccelUpdater&) = delete;

    /// Learns the new command numbers from the tree control's menu and applies the shortcuts.
    virtual void OnCategoriesChanged();
    /// As OnCategoriesChanged, over a temporary control on the frame's data manager's tree.
    virtual void RebuildFromCatalog();
    /// Remembers the frame's category shortcuts by category identifier.
    virtual void CaptureShortcuts();
    /// Rewrites the frame's category shortcuts with the commands of the new menu.
    virtual void ApplyShortcuts(const CommandMap& commands);

    bool HasCaptured() const { return m_captured != 0; }
    std::size_t CountRemembered() const { return m_shortcuts.size(); }

private:
    CStandInCategoryMenuCtrl* m_treeControl;
    IShellDataManager* FrameDataManager() const;

    IBrowser* m_frame;
    std::map<std::int64_t, ACCEL> m_shortcuts;
    std::int32_t m_captured = 0;
};
