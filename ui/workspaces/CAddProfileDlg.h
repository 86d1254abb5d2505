#pragma once
// The dialog that asks for a new or changed workspace name and enforces the naming rules.

#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

class QDialog;
class QWidget;

// Texts of the workspace dialogs (string table).
inline constexpr UINT kWorkspaceNameEmptyText = 154;
inline constexpr UINT kWorkspaceNameTakenText = 158;
inline constexpr UINT kWorkspaceCaptionText = 647;
inline constexpr UINT kWorkspaceNameInvalidText = 2992;
inline constexpr UINT kDefaultWorkspaceInternalNameText = 2386;
inline constexpr UINT kLiveWorkspaceNameText = 2387;
inline constexpr UINT kDefaultWorkspaceDisplayNameText = 11139;
inline constexpr UINT kLoadWorkspaceButtonText = 11008;
inline constexpr UINT kWorkspaceRenameFailedText = 10817;

/// 0 when the name may be used; otherwise the string id of the message that refuses it (154 empty,
/// 158 taken, 2992 not a valid name). Taken means equal, ignoring case, to a name to avoid, to the
/// reserved name or to the default workspace's internal name.
UINT CheckWorkspaceName(std::u16string_view name, const std::vector<std::u16string>& namesToAvoid,
                        std::u16string_view reservedName, std::u16string_view defaultInternalName);

class CAddProfileDlg {
public:
    static constexpr int kTemplateId = 10820;
    static constexpr int kNameEditId = 10923;
    static constexpr int kLongestName = 32;

    explicit CAddProfileDlg(QWidget* owner = nullptr) : m_owner(owner) {}

    void SetName(std::u16string name) { m_name = std::move(name); }
    void SetNamesToAvoid(std::vector<std::u16string> names) { m_namesToAvoid = std::move(names); }
    /// IDOK with the name as typed (blanks included), IDCANCEL, or -1 without the template.
    INT_PTR DoModal();
    const std::u16string& GetName() const { return m_name; }

private:
    void OnInitDialog(QDialog* dialog);
    void OnOK(QDialog* dialog);

    QWidget* m_owner;
    std::u16string m_name;
    std::vector<std::u16string> m_namesToAvoid;
};
