#pragma once
// The task pane's states: which groups of which commands each of the 58 situations shows, and
// whether each group is collapsed, as the states file "VantorTaskPaneStates.xml" gives them.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct CTaskPaneStateCommand {
    /// The text shown for the task.
    std::u16string label;
    /// The name the file gives, written back.
    std::u16string name;
    UINT commandId = 0;
};

class CTaskPaneStateGroup {
public:
    /// Appends a command whose string resource gives its label; a command without one is kept
    /// only for the file.
    void AddCommand(UINT commandId, const std::u16string& name);
    /// A command name the pane does not show (unknown, or its feature is off); the file keeps it.
    void KeepName(const std::u16string& name) { names.push_back(name); }

    std::vector<CTaskPaneStateCommand> commands;
    bool collapsed = false;
    std::u16string name;
    std::int32_t kitGroupIndex = -1;
    /// Every command name of the group in file order, shown or not.
    std::vector<std::u16string> names;
};

struct CTaskPaneState {
    std::vector<std::unique_ptr<CTaskPaneStateGroup>> groups;
    std::u16string name;
    std::int64_t index = 0;
};

class CTaskPaneStateTable {
public:
    static constexpr int kSlots = 61;

    /// The name tables; the commands of features that are off are left out.
    explicit CTaskPaneStateTable(std::function<bool(int feature)> featureEnabled = {});

    /// ConfigFolder()/VantorTaskPaneStates.xml.
    static std::u16string DefaultPath();
    /// Reads the file, made from the default states when there is none. False (no state loaded)
    /// when it cannot be made or read, or is rejected.
    bool Load(const std::u16string& path);
    /// Writes every state safely over the file; false (the file untouched) on failure.
    bool Save(const std::u16string& path) const;

    /// -1 for an unknown name.
    int GetStateIndex(const std::u16string& name) const;
    /// 0 for an unknown or unavailable command.
    UINT GetCommandId(const std::u16string& name) const;
    /// Null for an index outside the slots or an empty slot.
    CTaskPaneState* GetState(int index) const;
    CTaskPaneState& MakeState(int index, const std::u16string& name);
    void Clear();

private:
    std::unordered_map<std::u16string, int> m_stateNames;
    std::unordered_map<std::u16string, UINT> m_commandNames;
    std::unique_ptr<CTaskPaneState> m_states[kSlots];
};
