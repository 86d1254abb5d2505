/*
 * Reads and writes the task pane document by recursive descent, one class for each level: a pane
 * holds states, a state groups, a group commands. A parent matches a child's start tag, then the
 * acceptor has its factory make the element and calls Read, which goes on behind the tag name; the
 * child is appended only if it read without error. The context carries the text position and the
 * error state through all levels, so an error deep inside ends the whole read and no tree is
 * returned. Writing walks the tree in the same order into one buffer.
 */
#include "manage/TaskPaneData.h"

namespace {

constexpr char16_t kLineBreak = u'\r';

/// A single child that holds only text: "<NAME>", the text, "</NAME>". These children take no
/// attribute list and no blanks before their ">".
std::optional<std::u16string> ReadTextChild(TaskPaneContext& context, std::u16string_view name)
{
    context.SkipBlanks();
    if (context.HasError() || !context.ExpectString(u"<" + std::u16string(name)))
        return std::nullopt;
    // ExpectString matches a mere beginning, so "<XMLStateNames" gets this far; the name character
    // that follows shows that it is another tag.
    if (context.IsNameChar()) {
        context.RecordError(u"White space expected after TAG");
        return std::nullopt;
    }
    if (!context.ExpectChar(u'>'))
        return std::nullopt;
    std::optional<std::u16string> text = context.ReadText();
    // The result can be ignored because the error state is tested next; a wrong end tag discards
    // the text.
    context.ExpectString(u"</" + std::u16string(name) + u">");
    return context.HasError() ? std::nullopt : text;
}

/// Opens a single child whose content the caller reads.
bool OpenChild(TaskPaneContext& context, std::u16string_view name)
{
    context.SkipBlanks();
    if (context.HasError() || !context.ExpectString(u"<" + std::u16string(name)))
        return false;
    if (context.IsNameChar()) {
        context.RecordError(u"White space expected after TAG");
        return false;
    }
    // The caller goes on behind the ">" and has to match the end tag itself, as
    // XMLTaskGroup::ReadContent does.
    return context.ExpectChar(u'>');
}

/// The end of an element read with the general pattern: blanks, ">", content, blanks, end tag.
template <class Element> void ReadElementBody(Element& element, TaskPaneContext& context, std::u16string_view name)
{
    // The caller has already consumed "<" and the name. Blanks may follow, but an attribute fails
    // at the ">" test, so attributes have to be read before this call, as XMLTaskPane::Read does.
    context.SkipBlanks();
    if (context.HasError() || !context.ExpectChar(u'>'))
        return;
    element.ReadContent(context);
    if (context.HasError())
        return;
    context.SkipBlanks();
    if (!context.HasError())
        context.ExpectString(u"</" + std::u16string(name) + u">");
}

// Both tags are written even when there is no text, because ReadTextChild requires the element to
// be present.
void WriteTextChild(xmlBBuffer& buffer, std::u16string_view name, const std::optional<std::u16string>& text)
{
    buffer.WriteChar(u'<');
    buffer.WriteString(name);
    buffer.WriteChar(u'>');
    if (text)
        buffer.WriteEscaped(*text);
    buffer.WriteString(std::u16string_view(u"</"));
    buffer.WriteString(name);
    buffer.WriteChar(u'>');
}

} // namespace

// ---- XMLTaskCommand ----

void XMLTaskCommand::Read(TaskPaneContext& context)
{
    ReadElementBody(*this, context, u"XMLTaskCommand");
}

void XMLTaskCommand::ReadContent(TaskPaneContext& context)
{
    // Verbatim: blanks around a name make another name.
    m_commandName = context.ReadText();
}

// No line break goes between the tags, since ReadContent would take it as part of the command's
// name.
bool XMLTaskCommand::Write(xmlBBuffer& buffer) const
{
    buffer.WriteString(std::u16string_view(u"<XMLTaskCommand>"));
    WriteContent(buffer);
    buffer.WriteString(std::u16string_view(u"</XMLTaskCommand>"));
    return true;
}

void XMLTaskCommand::WriteContent(xmlBBuffer& buffer) const
{
    if (m_commandName)
        buffer.WriteEscaped(*m_commandName);
}

// ---- XMLTaskGroup ----

void XMLTaskGroup::AppendCommand(std::unique_ptr<XMLTaskCommand> command)
{
    // The pointer is taken before the move, which leaves command null; m_commands owns the object
    // from then on.
    Adopt(command.get());
    m_commands.push_back(std::move(command));
}

void XMLTaskGroup::Read(TaskPaneContext& context)
{
    ReadElementBody(*this, context, u"XMLTaskGroup");
}

// The children have a fixed order: name, collapsed flag, command list. A missing or swapped one is
// an error, not a default.
void XMLTaskGroup::ReadContent(TaskPaneContext& context)
{
    m_groupName = ReadTextChild(context, u"XMLTaskGroupName");
    if (context.HasError() || !OpenChild(context, u"Collapsed"))
        return;
    m_collapsed = context.ReadBoolean() ? 1 : 0;
    if (context.HasError() || !context.ExpectString(u"</Collapsed>"))
        return;
    if (!OpenChild(context, u"XMLTaskCommands"))
        return;
    context.SkipBlanks();
    while (!context.HasError() && context.MatchTag(u"<XMLTaskCommand")) {
        std::unique_ptr<XMLTaskCommand> command = TaskPaneDataAcceptor_::Get().CreateAndReadXMLTaskCommand(context);
        // Null means that the context holds an error. Commands read so far stay in this group, but
        // CreateAndReadXMLTaskGroup then drops the group itself.
        if (!command)
            return;
        AppendCommand(std::move(command));
        context.SkipBlanks();
    }
    if (context.HasError())
        return;
    // A group needs at least one command before it is written, or the result is refused here.
    if (m_commands.empty()) {
        context.RecordError(u"At least one element expected in repetition");
        return;
    }
    context.SkipBlanks();
    if (!context.HasError())
        context.ExpectString(u"</XMLTaskCommands>");
}

bool XMLTaskGroup::Write(xmlBBuffer& buffer) const
{
    buffer.WriteString(std::u16string_view(u"<XMLTaskGroup>"));
    buffer.WriteChar(kLineBreak);
    if (!WriteContent(buffer))
        return false;
    buffer.WriteString(std::u16string_view(u"</XMLTaskGroup>"));
    return true;
}

bool XMLTaskGroup::WriteContent(xmlBBuffer& buffer) const
{
    WriteTextChild(buffer, u"XMLTaskGroupName", m_groupName);
    buffer.WriteChar(kLineBreak);
    buffer.WriteString(std::u16string_view(u"<Collapsed>"));
    buffer.WriteBoolean(m_collapsed != 0);
    buffer.WriteString(std::u16string_view(u"</Collapsed>"));
    buffer.WriteChar(kLineBreak);
    buffer.WriteString(std::u16string_view(u"<XMLTaskCommands>"));
    buffer.WriteChar(kLineBreak);
    // A failed child ends the write at once; the buffer keeps the part already written, so after
    // false it holds no whole document.
    for (const auto& command : m_commands)
        if (!WriteWithChain(*command, buffer))
            return false;
    buffer.WriteString(std::u16string_view(u"</XMLTaskCommands>"));
    buffer.WriteChar(kLineBreak);
    return true;
}

// ---- XMLTaskPaneState ----

void XMLTaskPaneState::AppendGroup(std::unique_ptr<XMLTaskGroup> group)
{
    Adopt(group.get());
    m_groups.push_back(std::move(group));
}

void XMLTaskPaneState::Read(TaskPaneContext& context)
{
    ReadElementBody(*this, context, u"XMLTaskPaneState");
}

// Groups follow the name directly, with no list element around them. The loop ends at
// "</XMLTaskPaneState>", which ReadElementBody then matches.
void XMLTaskPaneState::ReadContent(TaskPaneContext& context)
{
    m_stateName = ReadTextChild(context, u"XMLStateName");
    if (context.HasError())
        return;
    context.SkipBlanks();
    while (!context.HasError() && context.MatchTag(u"<XMLTaskGroup")) {
        std::unique_ptr<XMLTaskGroup> group = TaskPaneDataAcceptor_::Get().CreateAndReadXMLTaskGroup(context);
        if (!group)
            return;
        AppendGroup(std::move(group));
        context.SkipBlanks();
    }
    if (!context.HasError() && m_groups.empty())
        context.RecordError(u"At least one element expected in repetition");
}

bool XMLTaskPaneState::Write(xmlBBuffer& buffer) const
{
    buffer.WriteString(std::u16string_view(u"<XMLTaskPaneState>"));
    buffer.WriteChar(kLineBreak);
    if (!WriteContent(buffer))
        return false;
    buffer.WriteString(std::u16string_view(u"</XMLTaskPaneState>"));
    return true;
}

bool XMLTaskPaneState::WriteContent(xmlBBuffer& buffer) const
{
    WriteTextChild(buffer, u"XMLStateName", m_stateName);
    buffer.WriteChar(kLineBreak);
    for (const auto& group : m_groups)
        if (!WriteWithChain(*group, buffer))
            return false;
    return true;
}

// ---- XMLTaskPane ----

void XMLTaskPane::AppendState(std::unique_ptr<XMLTaskPaneState> state)
{
    Adopt(state.get());
    m_states.push_back(std::move(state));
}

void XMLTaskPane::Read(TaskPaneContext& context)
{
    context.SkipBlanks();
    bool haveVersion = false;
    // The name is matched together with its equals sign, so "Version =" is not taken and ends as a
    // missing attribute.
    while (!context.HasError() && context.Current() == u'V' && context.Match(u"Version=")) {
        if (haveVersion) {
            context.RecordError(u"Duplicate attribute: Version");
            return;
        }
        haveVersion = true;
        const char16_t quote = context.ReadQuote();
        m_version = context.ReadDouble();
        context.ExpectChar(quote);
        context.SkipBlanks();
    }
    if (context.HasError())
        return;
    if (!haveVersion) {
        context.RecordError(u"Mandatory attribute missing: Version in XMLTaskPane");
        return;
    }
    // Any other attribute ends the loop above and fails here, where only blanks and ">" are
    // accepted.
    ReadElementBody(*this, context, u"XMLTaskPane");
}

void XMLTaskPane::ReadContent(TaskPaneContext& context)
{
    context.SkipBlanks();
    while (!context.HasError() && context.MatchTag(u"<XMLTaskPaneState")) {
        std::unique_ptr<XMLTaskPaneState> state = TaskPaneDataAcceptor_::Get().CreateAndReadXMLTaskPaneState(context);
        if (!state)
            return;
        AppendState(std::move(state));
        context.SkipBlanks();
    }
    if (!context.HasError() && m_states.empty())
        context.RecordError(u"At least one element expected in repetition");
}

bool XMLTaskPane::Write(xmlBBuffer& buffer) const
{
    buffer.WriteString(std::u16string_view(u"<XMLTaskPane Version=\""));
    buffer.WriteDouble(m_version);
    buffer.WriteString(std::u16string_view(u"\">"));
    buffer.WriteChar(kLineBreak);
    if (!WriteContent(buffer))
        return false;
    buffer.WriteString(std::u16string_view(u"</XMLTaskPane>"));
    return true;
}

bool XMLTaskPane::WriteContent(xmlBBuffer& buffer) const
{
    for (const auto& state : m_states)
        if (!WriteWithChain(*state, buffer))
            return false;
    return true;
}

// ---- The entry point ----

TaskPaneDataAcceptor_& TaskPaneDataAcceptor_::Get()
{
    // Built on first use, once even with several threads, and shared by the reads of all levels,
    // so one factory decides the element classes of the whole tree.
    static TaskPaneDataAcceptor_ acceptor;
    return acceptor;
}

std::unique_ptr<XMLTaskPane> TaskPaneDataAcceptor_::AcceptRoot(TaskPaneContext& context) const
{
    context.SkipBlanks();
    if (context.HasError() || !context.ExpectString(u"<XMLTaskPane"))
        return nullptr;
    // The root's name is also the beginning of a child's: "<XMLTaskPaneState" passes the 12
    // characters above, and the S that follows refuses it here.
    if (context.IsNameChar()) {
        context.RecordError(u"White space expected after TAG");
        return nullptr;
    }
    return CreateAndReadXMLTaskPane(context);
}

// The tag name must have been consumed, as Read goes on behind it. An element with an error is
// destroyed here together with the children it owns, so callers get a complete element or null.
std::unique_ptr<XMLTaskPane> TaskPaneDataAcceptor_::CreateAndReadXMLTaskPane(TaskPaneContext& context) const
{
    std::unique_ptr<XMLTaskPane> element = m_factory->CreateXMLTaskPane();
    element->Read(context);
    return context.HasError() ? nullptr : std::move(element);
}

std::unique_ptr<XMLTaskPaneState> TaskPaneDataAcceptor_::CreateAndReadXMLTaskPaneState(TaskPaneContext& context) const
{
    std::unique_ptr<XMLTaskPaneState> element = m_factory->CreateXMLTaskPaneState();
    element->Read(context);
    // The move is needed because the conditional operator would otherwise copy the pointer, which
    // unique_ptr forbids.
    return context.HasError() ? nullptr : std::move(element);
}

std::unique_ptr<XMLTaskGroup> TaskPaneDataAcceptor_::CreateAndReadXMLTaskGroup(TaskPaneContext& context) const
{
    std::unique_ptr<XMLTaskGroup> element = m_factory->CreateXMLTaskGroup();
    element->Read(context);
    return context.HasError() ? nullptr : std::move(element);
}

// Innermost level: a command reads only text, so the recursion ends here.
std::unique_ptr<XMLTaskCommand> TaskPaneDataAcceptor_::CreateAndReadXMLTaskCommand(TaskPaneContext& context) const
{
    std::unique_ptr<XMLTaskCommand> element = m_factory->CreateXMLTaskCommand();
    element->Read(context);
    return context.HasError() ? nullptr : std::move(element);
}

std::unique_ptr<XMLTaskPane> ReadTaskPaneDocument(const std::u16string& path)
{
    // The context lives only for this call and its error goes with it; null stands both for a file
    // that did not open and for a document that did not parse.
    xmlBFileContext<std::u16string> context;
    if (!context.Open(path))
        return nullptr;
    return TaskPaneDataAcceptor_::Get().Accept(context);
}

bool WriteTaskPaneDocument(const XMLTaskPane& root, xmlBBuffer& buffer)
{
    // The byte order mark has to be the first character, so the buffer must be empty on entry.
    buffer.WriteChar(0xFEFF);
    return root.Write(buffer);
}
