/*
 * Models a task-pane states document as a tree: the pane root owns its states, a state its groups,
 * a group its commands, held in vectors of unique_ptr. The four elements share one shape, with a
 * kind number handed to the base class and paired Read/ReadContent and Write/WriteContent calls
 * working on a context or a buffer. The acceptor covers the reading side and holds the factory
 * that makes empty elements. The two free functions at the end work on a whole document, one from
 * a path and one into a buffer.
 */
#pragma once
// The task-pane states document: its four element classes (kinds 7801-7804 in schema order), the
// factory and the entry point that reads a whole document into them. docs/taskpane-states.md
// describes the file.

#include "core/XmlBinding.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

using TaskPaneContext = xmlBContext<std::u16string>;

// The leaf of the tree, with a name and no children. Its WriteContent returns nothing, while those
// of the three container elements return a bool that their callers can test.
class XMLTaskCommand : public xmlBBase {
public:
    static constexpr std::int32_t kKind = 7804;
    XMLTaskCommand() : xmlBBase(kKind) {}
    bool Write(xmlBBuffer& buffer) const override;
    void Read(TaskPaneContext& context);
    void ReadContent(TaskPaneContext& context);
    void WriteContent(xmlBBuffer& buffer) const;

    // An unset optional is distinct from an empty string, so a missing name and an empty one can
    // be told apart. The group and state names follow the same rule.
    const std::optional<std::u16string>& GetCommandName() const { return m_commandName; }
    void SetCommandName(std::optional<std::u16string> name) { m_commandName = std::move(name); }

private:
    std::optional<std::u16string> m_commandName;
};

class XMLTaskGroup : public xmlBBase {
public:
    static constexpr std::int32_t kKind = 7803;
    XMLTaskGroup() : xmlBBase(kKind) {}
    bool Write(xmlBBuffer& buffer) const override;
    void Read(TaskPaneContext& context);
    void ReadContent(TaskPaneContext& context);
    bool WriteContent(xmlBBuffer& buffer) const;

    const std::optional<std::u16string>& GetGroupName() const { return m_groupName; }
    void SetGroupName(std::optional<std::u16string> name) { m_groupName = std::move(name); }
    // The flag is kept as an integer. Any nonzero value counts as collapsed, while the setter
    // stores just 0 or 1.
    bool GetCollapsed() const { return m_collapsed != 0; }
    void SetCollapsed(bool collapsed) { m_collapsed = collapsed ? 1 : 0; }
    int GetCommandCount() const { return static_cast<int>(m_commands.size()); }
    // The pointer is borrowed and the group keeps ownership. at() throws std::out_of_range for a
    // bad index, and a negative one such as -1 becomes a huge size_t in the cast and throws too.
    // GetGroup and GetState behave the same way.
    XMLTaskCommand* GetCommand(int index) const { return m_commands.at(static_cast<std::size_t>(index)).get(); }
    void AppendCommand(std::unique_ptr<XMLTaskCommand> command);

private:
    std::optional<std::u16string> m_groupName;
    std::int32_t m_collapsed = 0;
    // Growth of the vector moves the unique_ptrs and not the commands, so a pointer from
    // GetCommand outlives a reallocation. The unique_ptrs also make a group impossible to copy.
    std::vector<std::unique_ptr<XMLTaskCommand>> m_commands;
};

class XMLTaskPaneState : public xmlBBase {
public:
    static constexpr std::int32_t kKind = 7802;
    XMLTaskPaneState() : xmlBBase(kKind) {}
    bool Write(xmlBBuffer& buffer) const override;
    void Read(TaskPaneContext& context);
    void ReadContent(TaskPaneContext& context);
    bool WriteContent(xmlBBuffer& buffer) const;

    const std::optional<std::u16string>& GetStateName() const { return m_stateName; }
    void SetStateName(std::optional<std::u16string> name) { m_stateName = std::move(name); }
    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    XMLTaskGroup* GetGroup(int index) const { return m_groups.at(static_cast<std::size_t>(index)).get(); }
    void AppendGroup(std::unique_ptr<XMLTaskGroup> group);

private:
    std::optional<std::u16string> m_stateName;
    std::vector<std::unique_ptr<XMLTaskGroup>> m_groups;
};

class XMLTaskPane : public xmlBBase {
public:
    static constexpr std::int32_t kKind = 7801;
    XMLTaskPane() : xmlBBase(kKind) {}
    /// The root element; the caller writes the byte-order mark before it.
    bool Write(xmlBBuffer& buffer) const override;
    void Read(TaskPaneContext& context);
    void ReadContent(TaskPaneContext& context);
    bool WriteContent(xmlBBuffer& buffer) const;

    double GetVersion() const { return m_version; }
    void SetVersion(double version) { m_version = version; }
    int GetStateCount() const { return static_cast<int>(m_states.size()); }
    XMLTaskPaneState* GetState(int index) const { return m_states.at(static_cast<std::size_t>(index)).get(); }
    void AppendState(std::unique_ptr<XMLTaskPaneState> state);

private:
    // Stays 0 until SetVersion or a read gives it a value.
    double m_version = 0;
    std::vector<std::unique_ptr<XMLTaskPaneState>> m_states;
};

class TaskPaneDataFactory {
public:
    std::unique_ptr<XMLTaskPane> CreateXMLTaskPane() const { return std::make_unique<XMLTaskPane>(); }
    std::unique_ptr<XMLTaskPaneState> CreateXMLTaskPaneState() const { return std::make_unique<XMLTaskPaneState>(); }
    std::unique_ptr<XMLTaskGroup> CreateXMLTaskGroup() const { return std::make_unique<XMLTaskGroup>(); }
    std::unique_ptr<XMLTaskCommand> CreateXMLTaskCommand() const { return std::make_unique<XMLTaskCommand>(); }
};

/// The entry point of the states document: a whole document in, its root or nothing out.
class TaskPaneDataAcceptor_ {
public:
    /// The one instance of the process.
    static TaskPaneDataAcceptor_& Get();

    // Plain forwarding: Accept and AcceptRoot give the same result for the same context.
    std::unique_ptr<XMLTaskPane> Accept(TaskPaneContext& context) const { return AcceptRoot(context); }
    std::unique_ptr<XMLTaskPane> AcceptRoot(TaskPaneContext& context) const;
    std::unique_ptr<XMLTaskPane> CreateAndReadXMLTaskPane(TaskPaneContext& context) const;
    std::unique_ptr<XMLTaskPaneState> CreateAndReadXMLTaskPaneState(TaskPaneContext& context) const;
    std::unique_ptr<XMLTaskGroup> CreateAndReadXMLTaskGroup(TaskPaneContext& context) const;
    std::unique_ptr<XMLTaskCommand> CreateAndReadXMLTaskCommand(TaskPaneContext& context) const;

private:
    // The unique_ptr makes the acceptor non-copyable. The factory has no state and its methods are
    // const.
    std::unique_ptr<TaskPaneDataFactory> m_factory = std::make_unique<TaskPaneDataFactory>();
};

/// Reads a states file; nothing when it cannot be opened or is rejected.
std::unique_ptr<XMLTaskPane> ReadTaskPaneDocument(const std::u16string& path);
/// The document as the file holds it: the byte-order mark, then the root. False when a value
/// cannot be written.
bool WriteTaskPaneDocument(const XMLTaskPane& root, xmlBBuffer& buffer);
