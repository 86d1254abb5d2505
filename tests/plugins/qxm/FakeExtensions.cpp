// One library of two kinds: a command extension with two commands (the second of the short
// form) and a pane extension with one pane. Neither has help; the pane sees no messages. The
// command remembers its last call and the pane makes a label, for the frame's tests.

#include "platform/qxm/ExtensionRecords.h"
#include "platform/qxm/FileVersionNote.h"
#include "platform/qxm/PlugInInterface.h"

#include <QLabel>

#include <atomic>
#include <cstring>

QXM_FILE_VERSION(1, 0, 0, 0)

namespace {

CXP_CommandInfo g_commands[2];
PlugInInfo g_commandInfo;

PXP_PaneDeclaration g_pane{sizeof(PXP_PaneDeclaration), 0, "Fake pane", 0};
const void* g_panes[1] = {&g_pane};
PXP_PlugInInfo g_paneInfo;

// The library's two icons: 0 a red and 1 a blue 2-by-2 PNG. The commands name icon 0, the panes icon 1.
[[gnu::used, gnu::section(".orquil.icon")]] const unsigned char g_redIcon[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x10, 0x49,
    0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x44, 0x0c, 0x10, 0x0a, 0x00, 0x1f, 0xee, 0x03, 0xfd,
    0x63, 0x5e, 0xbb, 0x5b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
[[gnu::used, gnu::section(".orquil.icon.1")]] const unsigned char g_blueIcon[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x0f, 0x49,
    0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x60, 0x60, 0xf8, 0x0f, 0x46, 0x60, 0x0a, 0x00, 0x17, 0xf6, 0x03, 0xfd, 0xc7,
    0x90, 0x8b, 0xb4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

/// Sets a field of a command over the filler, leaving the other bytes as they are.
template <class Field> void Put(CXP_CommandInfo& command, std::size_t offset, const Field& value)
{
    std::memcpy(command.bytes + offset, &value, sizeof value);
}

void PutText(CXP_CommandInfo& command, std::size_t offset, const char* text)
{
    std::memcpy(command.bytes + offset, text, std::strlen(text) + 1);
}

} // namespace

/// What the last command call was given; read by the tests through the symbols.
QXM_EXPORT std::atomic<int> Test_InvokeCalls{0};
QXM_EXPORT std::atomic<int> Test_LastCommandIndex{-1};
QXM_EXPORT std::atomic<int> Test_LastEntryCount{-1};
QXM_EXPORT char Test_LastPaths[1024] = {};
QXM_EXPORT std::atomic<int> Test_PaneStarts{0};
/// Set by a test: the next pane start fails.
QXM_EXPORT std::atomic<int> Test_FailPaneStart{0};

QXM_EXPORT std::int32_t CXP_Init(PlugInHostRecord*)
{
    return 0;
}

QXM_EXPORT std::int32_t CXP_GetPlugInInfo(void** info)
{
    g_commandInfo = PlugInInfo{};
    std::strcpy(g_commandInfo.name, "Fake commands");
    std::memset(g_commands, 0xAB, sizeof g_commands);
    g_commands[0].bytes[0] = 0x01; // the long form
    g_commands[1].bytes[0] = 0x00; // the short form: only 236 bytes count
    // The first goes on the extension menu and needs a selection; the second is offered without
    // one and goes on no menu of the bar.
    Put(g_commands[0], offsetof(CXP_CommandFields, menuFlags), std::uint32_t{0});
    Put(g_commands[0], offsetof(CXP_CommandFields, infoWord), std::uint32_t{0});
    PutText(g_commands[0], offsetof(CXP_CommandFields, text), "Fake command one");
    PutText(g_commands[0], offsetof(CXP_CommandFields, tip), "");
    Put(g_commands[0], offsetof(CXP_CommandFields, types), std::uint16_t{0});
    Put(g_commands[1], offsetof(CXP_CommandFields, menuFlags), std::uint32_t{0x40});
    Put(g_commands[1], offsetof(CXP_CommandFields, infoWord), std::uint32_t{1u << 10});
    PutText(g_commands[1], offsetof(CXP_CommandFields, text), "Fake command two");
    PutText(g_commands[1], offsetof(CXP_CommandFields, tip), "");
    g_commandInfo.itemCount = 2;
    g_commandInfo.items = g_commands;
    *info = &g_commandInfo;
    return 0;
}

QXM_EXPORT std::int32_t CXP_InvokeCommand(std::intptr_t request, std::intptr_t result)
{
    ++Test_InvokeCalls;
    if (request == 0) {
        *reinterpret_cast<std::int32_t*>(result) = 42;
        return 0;
    }
    const auto* command = reinterpret_cast<const CXP_CommandRequest*>(request);
    Test_LastCommandIndex = command->commandIndex;
    Test_LastEntryCount = command->entryCount;
    // The paths, one per line.
    std::size_t used = 0;
    Test_LastPaths[0] = 0;
    for (int i = 0; i < command->entryCount && command->paths[i]; ++i) {
        const std::size_t length = std::strlen(command->paths[i]);
        if (used + length + 2 > sizeof Test_LastPaths)
            break;
        std::memcpy(Test_LastPaths + used, command->paths[i], length);
        used += length;
        Test_LastPaths[used++] = '\n';
        Test_LastPaths[used] = 0;
    }
    *reinterpret_cast<std::int32_t*>(result) = 0;
    return 0;
}

QXM_EXPORT std::int32_t PXP_Init(PlugInHostRecord*)
{
    return 0;
}

QXM_EXPORT std::int32_t PXP_GetPlugInInfo(void** info)
{
    g_paneInfo = PXP_PlugInInfo{};
    g_paneInfo.size = sizeof g_paneInfo;
    std::strcpy(g_paneInfo.name, "Fake panes");
    g_paneInfo.iconIndex = 1;
    g_paneInfo.paneCount = 1;
    g_paneInfo.panes = g_panes;
    *info = &g_paneInfo;
    return 0;
}

QXM_EXPORT std::int32_t PXP_StartPane(std::intptr_t record)
{
    if (record == 0)
        return 0;
    auto* start = reinterpret_cast<PaneStartInfo*>(record);
    if (Test_FailPaneStart.exchange(0) != 0)
        return -1;
    ++Test_PaneStarts;
    auto* label = new QLabel(QString::fromLatin1("Fake pane"), static_cast<QWidget*>(start->parent));
    label->setObjectName(QString::fromLatin1("FakePaneWindow"));
    start->window = label;
    return 0;
}
