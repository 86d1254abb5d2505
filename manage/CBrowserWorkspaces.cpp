// Workspaces: named layouts of the frame (docking panes, main tool bar, keys, the file list's bars)
// kept as keys below the workspace folder. Every operation points the frame's registry base at the
// workspace and always back at the live layout's, whatever happens on the way.
#include "manage/CBrowser.h"

#include "shell/services/ShellConstants.h"
#include "shell/services/ShellGlobals.h"
#include "browser/CFileListController.h"
#include "browser/CViewFilter.h"
#include "browser/CWrapperWnd.h"
#include "core/CFeatureTable.h"
#include "platform/base/CString.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/window/PromptService.h"
#include "ui/workspaces/WorkspaceStore.h"
#include "ui/workspaces/CSelectProfileDlg.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <optional>

namespace {

constexpr int kWorkspacesFeature = 26;
/// The frame's docking state is a main-window state of this version (as the frame saves it).
constexpr int kSavedDockingVersion = 0x4F56D0;
constexpr std::size_t kWorkspaceKeyRecord = 6;
/// The frame resource whose key table serves when nothing is saved.
constexpr UINT kWorkspaceKeysResource = 2;
/// The caption of the workspace messages: the program's name.
constexpr UINT kWorkspaceCaptionId = 647;

const char16_t kWorkspaceDockingValue[] = u"DockingState";
const char16_t kWorkspaceKeysValue[] = u"Accelerators";

std::u16string WorkspaceText(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

/// A REG_BINARY value of the user's hive; none when the key or value is missing or of another type.
std::optional<QByteArray> ReadWorkspaceBinary(const std::u16string& path, const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<QByteArray> value;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY) {
        QByteArray bytes(static_cast<qsizetype>(size), '\0');
        DWORD read = size;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &read) ==
                ERROR_SUCCESS &&
            type == REG_BINARY && read == size)
            value = std::move(bytes);
    }
    RegCloseKey(key);
    return value;
}

bool WriteWorkspaceBinary(const std::u16string& path, const char16_t* name, const QByteArray& bytes)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool written = RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.constData()),
                                        static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

bool WorkspaceKeyExists(const std::u16string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

WorkspaceLocation WorkspaceFolders()
{
    return WorkspaceLocation{kProgramRegistryKey, WorkspaceRootWord()};
}

CBrowser::WorkspaceDialogRunner& WorkspaceDialogSlot()
{
    static CBrowser::WorkspaceDialogRunner runner;
    return runner;
}

} // namespace

// Points the frame (and its file list's bars) at a workspace; the live layout's base comes back
// when the guard goes, on every way out.
class CBrowser::WorkspaceBaseGuard {
public:
    WorkspaceBaseGuard(CBrowser& frame, const std::u16string& name) : m_frame(frame)
    {
        Point(WorkspaceBase(name));
    }
    ~WorkspaceBaseGuard() { Point(LiveWorkspaceBase()); }
    WorkspaceBaseGuard(const WorkspaceBaseGuard&) = delete;
    WorkspaceBaseGuard& operator=(const WorkspaceBaseGuard&) = delete;

private:
    void Point(const std::u16string& base)
    {
        m_frame.SetRegistryBase(base);
        if (CWrapperWnd* wrapper = m_frame.m_fileList ? m_frame.m_fileList->GetWrapperWnd() : nullptr)
            wrapper->SetBarStateSection(m_frame.GetSectionPath());
    }

    CBrowser& m_frame;
};

// ---- Names and places ----

std::u16string CBrowser::WorkspaceFolder()
{
    return WorkspaceFolders().Folder();
}

std::u16string CBrowser::WorkspaceBase(const std::u16string& name)
{
    return WorkspaceFolder() + u"\\" + name;
}

std::u16string CBrowser::DefaultWorkspaceName()
{
    return WorkspaceText(kDefaultWorkspaceText, u"Default");
}

std::u16string CBrowser::LiveWorkspaceName()
{
    return WorkspaceText(kLiveWorkspaceText, u"Working Layout");
}

std::u16string CBrowser::BuiltInWorkspaceName()
{
    return WorkspaceText(kBuiltInWorkspaceText, u"Navigation");
}

std::u16string CBrowser::LiveWorkspaceBase()
{
    return WorkspaceBase(LiveWorkspaceName());
}

bool CBrowser::IsUsableWorkspaceName(std::u16string_view name)
{
    return !name.empty() && name.size() <= kLongestWorkspaceName && name.find(u'\\') == std::u16string_view::npos &&
           name.find(u'\0') == std::u16string_view::npos;
}

void CBrowser::SetWorkspaceDialogRunner(WorkspaceDialogRunner runner)
{
    WorkspaceDialogSlot() = std::move(runner);
}

// ---- What a workspace holds ----

void CBrowser::SaveWorkspaceState(const std::u16string& section)
{
    // Bars and keys, the file list's bars, then the docking layout.
    SaveBarState(section);
    if (m_fileList)
        m_fileList->SaveToolBarState(section);
    WriteWorkspaceBinary(section, kWorkspaceDockingValue, saveState(kSavedDockingVersion));
}

void CBrowser::LoadWorkspaceState(const std::u16string& section)
{
    // Whatever is missing or not ours keeps what the frame shows now.
    LoadBarState(section);
    if (m_fileList)
        m_fileList->LoadToolBarState(section);
    if (std::optional<QByteArray> table = ReadWorkspaceBinary(section, kWorkspaceKeysValue);
        table && !table->isEmpty() && table->size() % static_cast<qsizetype>(kWorkspaceKeyRecord) == 0)
        LoadAcceleratorState(kWorkspaceKeysResource);
    if (std::optional<QByteArray> docking = ReadWorkspaceBinary(section, kWorkspaceDockingValue))
        restoreState(*docking, kSavedDockingVersion);
}

// ---- Loading, saving, resetting ----

bool CBrowser::LoadWorkspaceLayout(const std::u16string& name)
{
    if (!IsUsableWorkspaceName(name))
        return false;
    LeaveMaximizedFileList();
    {
        WorkspaceBaseGuard guard(*this, name);
        LoadWorkspaceState(GetSectionPath());
    }
    // A map pane the layout shows opens its page itself when it appears (CGeoTagMapBar::showEvent).
    return true;
}

bool CBrowser::SaveWorkspaceLayout(const std::u16string& name)
{
    if (!IsUsableWorkspaceName(name))
        return false;
    {
        WorkspaceBaseGuard guard(*this, name);
        // The panes and bars that maximising hid belong to the layout.
        LeaveMaximizedFileList();
        SaveWorkspaceState(GetSectionPath());
    }
    CString text;
    const std::u16string format = WorkspaceText(kWorkspaceSavedText, u"The workspace \"%s\" has been saved.");
    if (!text.Format(format.c_str(), name))
        text = CString(name.c_str());
    const std::u16string caption = orquil::lang::LoadString(kWorkspaceCaptionId);
    MessageBoxW(GetSafeHwnd(), text.GetString(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
    return true;
}

void CBrowser::ResetWorkspace()
{
    if (!IsFeatureEnabled(kWorkspacesFeature))
        return;
    LeaveMaximizedFileList();
    {
        WorkspaceBaseGuard guard(*this, DefaultWorkspaceName());
        LoadWorkspaceState(GetSectionPath());
    }
    if (CWrapperWnd* wrapper = m_fileList ? m_fileList->GetWrapperWnd() : nullptr) {
        wrapper->ShowUpperToolBar(TRUE);
        // The group contents pane goes, and slides out of the way.
        if (m_viewFilter && m_viewFilter->GetTOCInUse() != 0) {
            m_viewFilter->SetTOCInUse(0);
            wrapper->LayoutChildren(FALSE);
            m_fileList->CollapseTOCPane();
        }
    }
    WorkspaceStore(WorkspaceFolders()).WriteLastWorkspaceName(DefaultWorkspaceName());
}

void CBrowser::ShowBuiltInWorkspace()
{
    const std::u16string name = BuiltInWorkspaceName();
    if (WorkspaceKeyExists(WorkspaceBase(name))) {
        LoadWorkspaceLayout(name);
        return;
    }
    ShowWorkspacePanes();
    WorkspaceBaseGuard guard(*this, name);
    SaveWorkspaceState(GetSectionPath());
}

void CBrowser::SaveDefaultWorkspaces()
{
    const std::u16string name = DefaultWorkspaceName();
    if (WorkspaceKeyExists(WorkspaceBase(name)))
        return;
    WorkspaceBaseGuard guard(*this, name);
    SaveWorkspaceState(GetSectionPath());
}

void CBrowser::OnWorkspaceItem(UINT id)
{
    std::vector<std::u16string> names;
    const WorkspaceStore store(WorkspaceFolders());
    if (id < WORKSPACE_FIRST || store.EnumerateNames(names) != ERROR_SUCCESS)
        return;
    const std::size_t index = id - WORKSPACE_FIRST;
    if (index >= names.size())
        return;
    if (LoadWorkspaceLayout(names[index]))
        store.WriteLastWorkspaceName(names[index]);
}

void CBrowser::OnManageWorkspaces()
{
    if (!IsFeatureEnabled(kWorkspacesFeature))
        return;
    std::u16string chosen;
    SetAcceleratorBlock(1);
    INT_PTR result = IDCANCEL;
    if (const WorkspaceDialogRunner& runner = WorkspaceDialogSlot()) {
        result = runner(this, chosen);
    } else {
        CSelectProfileDlg dialog(this, WorkspaceFolders());
        result = dialog.DoModal();
        chosen = dialog.GetChosenName();
    }
    SetAcceleratorBlock(0);
    if (result != IDOK || chosen.empty())
        return;
    // The live layout's key is the frame's own: never a workspace to choose.
    if (orquil::text::EqualsNoCase(chosen, LiveWorkspaceName()))
        return;
    bool listed = orquil::text::EqualsNoCase(chosen, DefaultWorkspaceName());
    std::vector<std::u16string> names;
    if (!listed && WorkspaceStore(WorkspaceFolders()).EnumerateNames(names) == ERROR_SUCCESS)
        listed = std::any_of(names.begin(), names.end(),
                             [&chosen](const std::u16string& name) { return orquil::text::EqualsNoCase(name, chosen); });
    if (listed)
        LoadWorkspaceLayout(chosen);
    else
        SaveWorkspaceLayout(chosen);
}

// ---- The menu ----

BOOL CBrowser::FillWorkspacesPopup(QMenu* popup)
{
    if (!popup)
        return TRUE;
    const QList<QAction*> actions = popup->actions();
    const auto placeholder = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
        return orquil::widgets::GetActionCommandId(action) == WORKSPACES_DUMMY;
    });
    if (placeholder == actions.end())
        return TRUE;
    // Qt keeps a menu between showings: the placeholder stays, hidden, and the items of the last
    // showing go before the new ones come.
    (*placeholder)->setVisible(false);
    QList<QAction*> rest;
    for (QAction* action : actions) {
        const UINT command = orquil::widgets::GetActionCommandId(action);
        if (action == *placeholder)
            continue;
        if (command >= WORKSPACE_FIRST && command <= WORKSPACE_LAST) {
            popup->removeAction(action);
            action->deleteLater();
            continue;
        }
        rest.push_back(action);
    }
    if (!IsFeatureEnabled(kWorkspacesFeature))
        return TRUE;
    std::vector<std::u16string> names;
    if (WorkspaceStore(WorkspaceFolders()).EnumerateNames(names) != ERROR_SUCCESS)
        return TRUE;
    const std::u16string defaultName = DefaultWorkspaceName();
    const std::u16string liveName = LiveWorkspaceName();
    // The items stand before the last two of the pop-up; j counts every key, shown or not.
    const qsizetype at = std::max<qsizetype>(rest.size() - 2, 0);
    QAction* before = at < rest.size() ? rest[at] : nullptr;
    for (std::size_t j = 0; j < names.size() && WORKSPACE_FIRST + j <= WORKSPACE_LAST; ++j) {
        if (orquil::text::EqualsNoCase(names[j], defaultName) || orquil::text::EqualsNoCase(names[j], liveName))
            continue;
        // The name is shown as it stands, not as a mnemonic.
        QString label = QString::fromStdU16String(names[j]);
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* item = new QAction(label, popup);
        item->setProperty("commandId", static_cast<int>(WORKSPACE_FIRST + j));
        popup->insertAction(before, item);
    }
    return TRUE;
}

// ---- Commands ----

void CBrowser::RegisterWorkspaceCommands()
{
    auto enabledWithFeature = [](CCmdUI* state) { state->Enable(IsFeatureEnabled(kWorkspacesFeature)); };
    for (UINT command : {WORKSPACE_MANAGE, WORKSPACE_MANAGE2}) {
        OnCommand(command, [this] { OnManageWorkspaces(); });
        OnUpdateCommandUI(command, enabledWithFeature);
    }
    for (UINT command : {VIEW_RESET, WORKSPACE_RESET}) {
        OnCommand(command, [this] { ResetWorkspace(); });
        OnUpdateCommandUI(command, enabledWithFeature);
    }
    OnCommand(WORKSPACE_BUILTIN, [this] { ShowBuiltInWorkspace(); });
    OnUpdateCommandUI(WORKSPACE_BUILTIN, enabledWithFeature);
    OnCommandRange(WORKSPACE_FIRST, WORKSPACE_LAST, [this](UINT id) { OnWorkspaceItem(id); });
    OnUpdateCommandUIRange(WORKSPACE_FIRST, WORKSPACE_LAST, enabledWithFeature);
    // The placeholder is never a command of its own.
    OnUpdateCommandUI(WORKSPACES_DUMMY, [](CCmdUI* state) { state->Enable(FALSE); });
}
