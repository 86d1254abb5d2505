#pragma once
// The dialogs of cataloguing a disc: the naming dialog (template 17153), the question before an
// unknown disc is bound to a catalogued one (template 17212), and the Qt side of the cataloguing's
// questions and progress. InstallFolderModelDialogs puts every dialog of the folder model in
// place once the application object exists.

#include "filemodel/folders/VaultrineDiscCataloguing.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <string>

class QDialog;
class QLineEdit;
class QWidget;
struct ProgressDialog;

inline constexpr int IDD_NAME_DISC = 17153;
inline constexpr int IDC_NAME_DISC_NAME = 17154;
inline constexpr int IDC_NAME_DISC_ID = 17136;
inline constexpr int IDC_NAME_DISC_LABEL = 17137;
inline constexpr int IDD_CONFIRM_REBIND = 17212;
/// The longest text the naming field takes (a name is checked to 78 after trimming).
inline constexpr int kVaultrineNameFieldMax = 79;

/// The naming dialog: proposes the index's name, the label read from the disc, the index's label
/// or a standard name; OK takes a name that CheckVaultrineName accepts into the index.
class CVaultrineNameDlg {
public:
    CVaultrineNameDlg(CDiscIndex* index, std::u16string label, QWidget* parent = nullptr,
                      HINSTANCE resources = nullptr);
    ~CVaultrineNameDlg();
    CVaultrineNameDlg(const CVaultrineNameDlg&) = delete;
    CVaultrineNameDlg& operator=(const CVaultrineNameDlg&) = delete;

    /// Null when the template cannot be loaded.
    QDialog* Create();
    INT_PTR DoModal();
    QLineEdit* NameField() const { return m_name; }
    /// What OK does: true (dialog ended) when the typed name was taken; else the user has been
    /// told why and the field has the focus with its text selected.
    bool TryAccept();

private:
    CDiscIndex* m_index;
    std::u16string m_label;
    QWidget* m_parent;
    HINSTANCE m_resources;
    std::unique_ptr<QDialog> m_dialog;
    QLineEdit* m_name = nullptr;
};

/// The cataloguing's progress and questions on the user-interface thread, owned by owner.
class CQtVaultrineCatalogingUI final : public IVaultrineCatalogingUI {
public:
    explicit CQtVaultrineCatalogingUI(QWidget* owner = nullptr, HINSTANCE resources = nullptr);
    ~CQtVaultrineCatalogingUI() override;

    void BeginProgress(UINT title, UINT message) override;
    void EndProgress() override;
    void ShowProgress(bool show) override;
    void SetProgressMessage(UINT message) override;
    void SetProgressText(const std::u16string& text) override;
    bool Step(int position, int count) override;
    bool IsCancelled() override;
    bool NameDisc(CDiscIndex& index, const std::u16string& label) override;
    bool ChooseFolders(std::vector<ImageFolder>& folders, const std::u16string& name) override;
    bool ConfirmRebind() override;
    std::optional<VaultrineRoot> Rebind(IVaultrineCatalog& catalog, const std::u16string& discId,
                                        const std::u16string& label, const std::u16string& driveRoot) override;

private:
    QWidget* m_owner;
    HINSTANCE m_resources;
    std::unique_ptr<ProgressDialog> m_progress;
    std::unique_ptr<class CWaitCursor> m_wait;
};

/// Binds the Vaultrine the user picks to the disc in a drive, as the insert-disc dialog's Rebind
/// button does: finds the disc (asking for one while there is none), reads it and runs the
/// rebind dialog. True when a Vaultrine was rebound.
bool RebindVaultrineToDiscInDrive(IVaultrineCatalog& catalog, QWidget* owner, HINSTANCE resources);

/// Installs the folder model's dialogs: the archive password, insert-disc and drive-chooser
/// prompts, and the icons of archive members and catalogued discs by name. Call once, on the
/// user-interface thread, after the application object exists.
void InstallFolderModelDialogs(HINSTANCE resources = nullptr);
/// The icons of archive members and catalogued discs by name, from the system image list.
void InstallFolderModelIcons();
/// Takes them out again (before the application object goes).
void RemoveFolderModelDialogs();
