#pragma once
// The drive-mapping dialog: each drive a catalogue records (its folder roots) is sent to one of
// the drives of this machine, or to none. The choices live in the caller's drive map, keyed by
// the upper-cased root key of the catalogue's root.

#include "catalog/interface/CDBRecords.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QTreeWidget;

namespace orquil::maintenance {

/// The upper-cased key that matches a root between catalogues and drives.
std::u16string DriveMapKey(const CDBFolderRootRec& root);
/// "label (name)" of a root or drive.
std::u16string DriveText(const CDBFolderRootRec& root);

/// What the dialog decides, apart from its widgets.
class CDriveMapping {
public:
    void SetData(std::vector<CDBFolderRootRec> roots, std::vector<CDBFolderRootRec> drives,
                 std::map<std::u16string, std::int64_t>* map, bool allowDuplicates);
    const std::vector<CDBFolderRootRec>& Roots() const { return m_roots; }
    const std::vector<CDBFolderRootRec>& Drives() const { return m_drives; }
    /// The drive a root goes to, or null.
    const CDBFolderRootRec* MappedDrive(std::size_t root) const;
    /// Sends the root to the drive of the ID (0: none).
    void Map(std::size_t root, std::int64_t driveId);
    /// False when duplicates are not allowed and two roots would meet on one serial ("00000000" never counts).
    bool CanAccept() const;

private:
    std::vector<CDBFolderRootRec> m_roots;
    std::vector<CDBFolderRootRec> m_drives;
    std::map<std::u16string, std::int64_t>* m_map = nullptr;
    bool m_allowDuplicates = true;
};

class CMapImportedDrivesDlg : public QDialog {
public:
    explicit CMapImportedDrivesDlg(QWidget* parent = nullptr);
    void SetData(std::vector<CDBFolderRootRec> roots, std::vector<CDBFolderRootRec> drives,
                 std::map<std::u16string, std::int64_t>* map, bool allowDuplicates = true);
    CDriveMapping& Mapping() { return m_mapping; }
    /// Selects a catalogue root's row (as a click would).
    void SelectRoot(int row);
    /// Chooses the entry of the drive list (0: no drive) for the selected row.
    void ChooseDrive(int entry);
    QString RowText(int row, int column) const;
    void accept() override;

private:
    void Fill();
    void RowChanged();

    CDriveMapping m_mapping;
    QTreeWidget* m_list = nullptr;
    QComboBox* m_drives = nullptr;
    QLabel* m_root = nullptr;
    QLabel* m_rootSerial = nullptr;
    QLabel* m_driveSerial = nullptr;
};

/// Asks the user to send the source's roots (those without a drive of the same key) to drives of
/// this catalogue; false when the user cancelled.
using DriveMapper = std::function<bool(const std::vector<CDBFolderRootRec>& roots,
                                       const std::vector<CDBFolderRootRec>& drives,
                                       std::map<std::u16string, std::int64_t>& map)>;
/// Fills the map with each root's drive of the same key and, when some root has none, asks mapDrives
/// (when given). False when the user cancelled.
bool BuildDriveMap(const std::vector<CDBFolderRootRec>& roots, const std::vector<CDBFolderRootRec>& drives,
                   std::map<std::u16string, std::int64_t>& map, const DriveMapper& mapDrives);

/// Shows the dialog modally; tests script it. True on OK.
using DriveMappingRunner = std::function<bool(CMapImportedDrivesDlg&)>;
void SetDriveMappingRunner(DriveMappingRunner runner);
bool RunDriveMapping(QWidget* parent, const std::vector<CDBFolderRootRec>& roots,
                     const std::vector<CDBFolderRootRec>& drives, std::map<std::u16string, std::int64_t>& map,
                     bool allowDuplicates);

} // namespace orquil::maintenance
