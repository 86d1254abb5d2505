#pragma once
// The commands the command-extension plug-ins offer, one record per command, numbered as the Manage
// frame serves them: a known plug-in's command keeps its fixed identifier, any other takes the next
// number of the extension range. A frame keeps one list and runs its commands through it.

#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"
#include "platform/qxm/PlugInInterface.h"
#include "ui/bars/CPlugInCommandList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CX_PlugIn;
class IBrowser;
class PlugInManager;

/// The frame's range of extension commands; a command numbered past it gets no handler.
inline constexpr UINT CMDEXT_START = 2548;
inline constexpr UINT CMDEXT_END = 2600;

/// A plug-in whose first command has a fixed identifier in the program's menus.
struct KnownCmdExtPlugIn {
    const char16_t* fileName;
    /// The top-level menu that holds the command.
    int menuPosition;
    int commandIndex;
    UINT commandId;
    /// The feature the command needs; 0 for none.
    int feature;
};
const std::vector<KnownCmdExtPlugIn>& KnownCmdExtPlugIns();
/// The feature a known command extension's command needs; 0 for none.
int FeatureOfKnownCommand(int commandId);

/// The menu kind of a command from its menu flags: 1 the extension menu, 2 the second extension
/// menu, 4 beside the print commands, 5 the acquire menu, 6 on no menu, 0 unknown.
int CmdExtMenuKind(std::uint32_t menuFlags);

class CCmdExtInfo {
public:
    /// Null for a record built without a library (tests).
    CX_PlugIn* plugIn = nullptr;
    /// The plug-in's path and its file-name part.
    std::u16string path;
    std::u16string fileName;
    int commandIndex = 0;
    std::uint16_t commandId = 0;
    std::uint32_t infoWord = 0;
    int menuKind = 0;
    /// A known plug-in's fixed command.
    bool known = false;
    /// Shown on no menu.
    bool hidden = false;
    std::u16string text;
    std::u16string tip;
    /// The file types of the type list, up to its first 0.
    std::vector<std::uint32_t> types;
};

/// A usable command-extension plug-in as the list is built from it.
struct CmdExtSource {
    CX_PlugIn* plugIn = nullptr;
    std::u16string path;
    std::vector<CXP_CommandInfo> commands;
};

class CCmdExtInfoList {
public:
    /// Empties the list and fills it from the manager's usable command extensions, in plug-in order.
    void Build(const PlugInManager& manager, const std::function<bool(int feature)>& featureEnabled);
    /// The same over given plug-ins.
    void Build(const std::vector<CmdExtSource>& plugIns, const std::function<bool(int feature)>& featureEnabled);

    const std::vector<CCmdExtInfo>& Records() const { return m_records; }
    /// The record of an identifier (its low 16 bits); null when none.
    const CCmdExtInfo* Find(UINT commandId) const;
    /// Whether a listed command's plug-in has that file name (without path, case-insensitive) and
    /// that command index.
    bool IsLoaded(const std::u16string& fileName, int commandIndex) const;
    /// The first command of the named plug-in; null when none.
    const CCmdExtInfo* FindFirstOf(const std::u16string& fileName) const;

private:
    std::vector<CCmdExtInfo> m_records;
};

/// The outcome of running a command.
enum class CmdExtResult { NotRun, Unchanged, FilesChanged };

/// Runs one command over the entries: the plug-in is called with the owner window, the entries'
/// paths and the frame's services.
CmdExtResult RunCmdExtCommand(const CCmdExtInfo& info, HWND owner, const CDirRefTable& entries, IBrowser* frame);
/// How the program runs a command (the call record with the host's call-backs); installed by the
/// file operation dialogs. Without one a command runs with the plain request of paths.
using CmdExtInvoker = std::function<CmdExtResult(const CCmdExtInfo&, HWND, const CDirRefTable&, IBrowser*)>;
void SetCmdExtInvoker(CmdExtInvoker invoker);
/// Runs the first command of the named plug-in.
CmdExtResult RunCmdExtByFileName(const CCmdExtInfoList& list, const std::u16string& fileName, HWND owner,
                                 const CDirRefTable& entries, IBrowser* frame);

/// The menu bar's and tool bar's items of the list's commands: each command's own text, placed by
/// its menu kind (the extension menus, beside the print commands, or on no menu).
std::vector<PlugInCommandItem> CmdExtMenuItems(const CCmdExtInfoList& list);
