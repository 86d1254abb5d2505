#pragma once
// Two small disc dialogs: the insert-disc question (template 17117), which waits until the
// Vaultrine's disc is in a drive, and the chooser among several drives that hold a disc
// (template 17142).

#include "filemodel/folders/COfflineFolders.h"
#include "filemodel/folders/VaultrineCataloguing.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <functional>

class QDialog;
class QWidget;

/// The help page of a disc dialog's Help button (its help context); installed by the program,
/// which knows the help pages. Without one the button does nothing.
void SetDiscDialogHelp(std::function<void(int context)> open);
/// Connects the dialog's Help button (control 9), when it has one, to the help of the context.
void ConnectDiscDialogHelp(QDialog* dialog, int context);
inline constexpr int kRebindDiscHelpContext = 37;
inline constexpr int kSpecifyFoldersHelpContext = 2399;

inline constexpr int IDD_INSERT_DISC = 17117;
inline constexpr int IDC_INSERT_DISC_ID = 17136;
inline constexpr int IDC_INSERT_DISC_LABEL = 17137;
inline constexpr int IDC_INSERT_DISC_NAME = 17139;
inline constexpr int IDC_INSERT_DISC_REBIND = 17159;
inline constexpr int IDD_CHOOSE_DISC = 17142;
inline constexpr int IDC_CHOOSE_DISC_DRIVES = 17141;
inline constexpr int IDD_REBIND_DISC = 17211;
inline constexpr int IDC_REBIND_DISC_LIST = 17160;
inline constexpr int IDC_REBIND_DISC_LABEL = 17161;
inline constexpr int IDC_REBIND_DISC_ID = 17162;
inline constexpr int IDC_REBIND_DISC_TEXT = 17163;

/// The insert-disc dialog: shows the name, disc ID and label, looks for the disc every 250 ms and
/// ends with IDOK half a second after it is found; Cancel or closing ends it with IDCANCEL. With a
/// catalogue its Rebind button binds a catalogued disc to the disc in a drive (then IDOK); without
/// one the button is hidden.
std::unique_ptr<QDialog> CreateInsertDiscDialog(HINSTANCE resources, const std::u16string& name,
                                                const std::u16string& discId, const std::u16string& label,
                                                QWidget* owner, IVaultrineCatalog* catalog = nullptr);

/// The insert-disc dialog as the offline folders' prompt; runs on the user-interface thread.
class CInsertDiscDlg final : public IInsertDiscPrompt {
public:
    explicit CInsertDiscDlg(HINSTANCE resources = nullptr) : m_resources(resources) {}
    int AskForDisc(const std::u16string& name, const std::u16string& discId, const std::u16string& label) override;
    int AskForDiscOf(IVaultrineCatalog& catalog, const std::u16string& name, const std::u16string& discId,
                     const std::u16string& label) override;

private:
    int Ask(IVaultrineCatalog* catalog, const std::u16string& name, const std::u16string& discId,
            const std::u16string& label);

    HINSTANCE m_resources;
};

/// The chooser among drives that hold a readable disc: each drive whose volume is known is offered
/// as "<label> (<root>)"; others are left out.
class CMultipleCDVaultrineChooserDialog {
public:
    CMultipleCDVaultrineChooserDialog(std::vector<std::u16string> drives, QWidget* parent = nullptr,
                                      HINSTANCE resources = nullptr);
    ~CMultipleCDVaultrineChooserDialog();
    CMultipleCDVaultrineChooserDialog(const CMultipleCDVaultrineChooserDialog&) = delete;
    CMultipleCDVaultrineChooserDialog& operator=(const CMultipleCDVaultrineChooserDialog&) = delete;

    /// Null when the template cannot be loaded.
    QDialog* Create();
    /// IDOK or IDCANCEL; -1 when it cannot be shown.
    INT_PTR DoModal();
    /// The position in the given list of the drive chosen; -1 until OK.
    int GetChosenIndex() const { return m_chosen; }

private:
    std::vector<std::u16string> m_drives;
    QWidget* m_parent;
    HINSTANCE m_resources;
    std::unique_ptr<QDialog> m_dialog;
    int m_chosen = -1;
};

/// The chooser as the cataloguing's drive chooser (user-interface thread).
class CQtDiscDriveChooser final : public IDiscDriveChooser {
public:
    explicit CQtDiscDriveChooser(HINSTANCE resources = nullptr) : m_resources(resources) {}
    int ChooseDrive(const std::vector<std::u16string>& drives) override;

private:
    HINSTANCE m_resources;
};

/// Which catalogued disc an unknown disc really is: the Vaultrines in a list; OK binds the chosen
/// one to the new disc's ID and label in the catalogue.
class CRebindVaultrineDlg {
public:
    CRebindVaultrineDlg(IVaultrineCatalog* catalog, std::u16string discId, std::u16string label, std::u16string text,
                        QWidget* parent = nullptr, HINSTANCE resources = nullptr);
    ~CRebindVaultrineDlg();
    CRebindVaultrineDlg(const CRebindVaultrineDlg&) = delete;
    CRebindVaultrineDlg& operator=(const CRebindVaultrineDlg&) = delete;

    /// Null when the template cannot be loaded.
    QDialog* Create();
    /// IDOK or IDCANCEL; -1 when it cannot be shown.
    INT_PTR DoModal();
    /// The Vaultrine that was rebound (with its new ID and label); none until OK.
    const std::optional<VaultrineRoot>& GetChosenRecord() const { return m_chosen; }

private:
    IVaultrineCatalog* m_catalog;
    std::u16string m_discId;
    std::u16string m_label;
    std::u16string m_text;
    QWidget* m_parent;
    HINSTANCE m_resources;
    std::vector<VaultrineRoot> m_roots;
    std::unique_ptr<QDialog> m_dialog;
    std::optional<VaultrineRoot> m_chosen;
};
