#pragma once
// Keeps each category shortcut on its category. The category menu numbers its commands afresh
// from 8000 every time it is built, so the shortcuts are remembered by category identifier and
// the frame's accelerator table is rewritten with the new command numbers.

#include "app/frames/StandInFrames.h"

#include <cstdint>
#include <functional>
#include <map>

class CCategoryAccelUpdater {
public:
    /// Command number -> category identifier, as the category menu numbers them now.
    using CommandMap = std::map<UINT, std::int64_t>;
    using MenuCommands = std::function<CommandMap()>;

    /// menuCommands builds the frame's category menu afresh; by default the Manage frame's own.
    explicit CCategoryAccelUpdater(IBrowser* frame, MenuCommands menuCommands = {});
    virtual ~CCategoryAccelUpdater() = default;
    CCategoryAccelUpdater(const CCategoryAccelUpdater&) = delete;
    CCategoryAccelUpdater& operator=(const CCategoryAccelUpdater&) = delete;

    /// Learns the new command numbers from the category menu and applies the shortcuts.
    virtual void OnCategoriesChanged();
    /// The same, once the catalogue's categories have been read again.
    virtual void RebuildFromCatalog();
    /// Remembers the frame's category shortcuts by category identifier.
    virtual void CaptureShortcuts();
    /// Rewrites the frame's category shortcuts with the commands of the new menu.
    virtual void ApplyShortcuts(const CommandMap& commands);

    bool HasCaptured() const { return m_captured != 0; }
    std::size_t CountRemembered() const { return m_shortcuts.size(); }

private:
    CommandMap MenuCommandsNow() const;

    IBrowser* m_frame;
    MenuCommands m_menuCommands;
    std::map<std::int64_t, ACCEL> m_shortcuts;
    std::int32_t m_captured = 0;
};
