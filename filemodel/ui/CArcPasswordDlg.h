#pragma once
// The archive password dialog (template 17156): the archive or member name and a password field.
// It answers the archive folders' password questions; they ask with no lock held, from any
// thread, and the dialog runs on the user-interface thread.

#include "filemodel/folders/ArchiveServices.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <string>

class QDialog;
class QWidget;

inline constexpr int IDD_ARCHIVE_PASSWORD = 17156;
inline constexpr int IDC_ARCHIVE_PASSWORD = 17157;
inline constexpr int IDC_ARCHIVE_PASSWORD_NAME = 17158;

/// The dialog for name, OK and Cancel wired; null when the bundle has no template.
std::unique_ptr<QDialog> CreateArcPasswordDialog(HINSTANCE resources, const std::u16string& name, QWidget* owner);

class CArcPasswordDlg final : public IArchivePasswordPrompt {
public:
    explicit CArcPasswordDlg(HINSTANCE resources = nullptr) : m_resources(resources) {}
    /// The typed password as UTF-8; false when cancelled or no dialog can be shown.
    bool AskPassword(const std::u16string& name, std::string& password) override;

private:
    HINSTANCE m_resources;
};
