/*
 * Pairs each drive named by an imported catalogue with a drive of the current one, giving a map
 * from a root's key to a drive ID. BuildDriveMap fills in the pairs whose keys match and calls the
 * supplied mapper only when a root is left without an entry. RunDriveMapping shows the dialog for
 * such a choice; the dialog keeps its data in a CDriveMapping, which writes straight into the
 * caller's map. That map must therefore outlive the dialog, and SetData has to come before any row
 * is shown or chosen.
 */
#include "maintenance/CMapImportedDrivesDlg.h"

#include "platform/base/Text.h"
#include "ui/dialogs/HelpPages.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace orquil::maintenance {

namespace {

enum : int {
    IDS_CAPTION = 11550,
    IDS_CATALOGUE_DRIVE = 6295,
    IDS_PRESENT_DRIVE = 6296,
    IDS_NO_DRIVE = 6297,
    IDS_SERIAL = 6298,
    IDS_DUPLICATE = 11507,
};

constexpr const char16_t* kHelpTopic = u"4240.html";

QString Str(int id)
{
    return QString::fromStdU16String(lang::LoadString(static_cast<UINT>(id)));
}

// Puts the serial in place of "%s" in the loaded text, or appends it when the text has no such
// mark.
QString Serial(const std::u16string& disc)
{
    QString text = Str(IDS_SERIAL);
    const QString value = QString::fromStdU16String(disc);
    return text.contains(QStringLiteral("%s")) ? text.replace(QStringLiteral("%s"), value) : text + value;
}

// A function-local static, so the runner is constructed on first use whatever the order of static
// initialisation.
DriveMappingRunner& Runner()
{
    static DriveMappingRunner runner;
    return runner;
}

} // namespace

// Upper case makes the keys compare without case. A "Remote" root is known by its name less the
// first two characters, so "\\srv\data" gives "REMOTE\SRV\DATA"; other roots go by type and
// serial, so a changed drive letter does not alter the key.
std::u16string DriveMapKey(const CDBFolderRootRec& root)
{
    std::u16string key;
    if (text::EqualsNoCase(root.ROOT_TYPE, u"Remote")) {
        key = root.ROOT_TYPE + u"\\" + (root.NAME.size() > 2 ? root.NAME.substr(2) : std::u16string());
    } else {
        key = root.ROOT_TYPE + u"\\" + root.DISC_ID;
    }
    return text::ToUpper(key);
}

std::u16string DriveText(const CDBFolderRootRec& root)
{
    return root.VOL_NAME + u" (" + root.NAME + u")";
}

// The lists are taken over, but the map is only pointed to and stays the caller's.
void CDriveMapping::SetData(std::vector<CDBFolderRootRec> roots, std::vector<CDBFolderRootRec> drives,
                            std::map<std::u16string, std::int64_t>* map, bool allowDuplicates)
{
    m_roots = std::move(roots);
    m_drives = std::move(drives);
    m_map = map;
    m_allowDuplicates = allowDuplicates;
}

// Null means no drive: no map yet, a row out of range, no entry, an entry of 0, or an ID that is
// not among the drives. The pointer leads into m_drives and is good only until the next SetData.
const CDBFolderRootRec* CDriveMapping::MappedDrive(std::size_t root) const
{
    if (!m_map || root >= m_roots.size())
        return nullptr;
    const auto found = m_map->find(DriveMapKey(m_roots[root]));
    if (found == m_map->end() || found->second == 0)
        return nullptr;
    for (const CDBFolderRootRec& drive : m_drives)
        if (drive.FOLD_RT_ID == found->second)
            return &drive;
    return nullptr;
}

// An ID of 0 is stored like any other, so the key then exists in the map but MappedDrive still
// answers null.
void CDriveMapping::Map(std::size_t root, std::int64_t driveId)
{
    if (m_map && root < m_roots.size())
        (*m_map)[DriveMapKey(m_roots[root])] = driveId;
}

// Checks the serials as they would stand after the import: an unmapped root counts with its own.
// If root A is mapped to a drive with serial 12AB34CD and unmapped root B has 12ab34cd itself, the
// second insert fails and the answer is false.
bool CDriveMapping::CanAccept() const
{
    if (m_allowDuplicates)
        return true;
    std::set<std::u16string> serials;
    for (std::size_t i = 0; i < m_roots.size(); ++i) {
        const CDBFolderRootRec* drive = MappedDrive(i);
        const std::u16string serial = text::ToUpper(drive ? drive->DISC_ID : m_roots[i].DISC_ID);
        // This serial may occur on several roots without counting as a duplicate.
        if (serial == u"00000000")
            continue;
        if (!serials.insert(serial).second)
            return false;
    }
    return true;
}

CMapImportedDrivesDlg::CMapImportedDrivesDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Str(IDS_CAPTION));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({Str(IDS_CATALOGUE_DRIVE), Str(IDS_PRESENT_DRIVE)});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_list);
    m_root = new QLabel(this);
    m_rootSerial = new QLabel(this);
    layout->addWidget(m_root);
    layout->addWidget(m_rootSerial);
    m_drives = new QComboBox(this);
    layout->addWidget(m_drives);
    m_driveSerial = new QLabel(this);
    layout->addWidget(m_driveSerial);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &CMapImportedDrivesDlg::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &CMapImportedDrivesDlg::reject);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, this,
                     [this] { dialogs::ShowHelpTopic(widgets::HandleFromWidget(this), kHelpTopic); });
    QObject::connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { RowChanged(); });
    // activated comes only from a user's choice, so RowChanged can set the box's index without
    // writing to the map.
    QObject::connect(m_drives, &QComboBox::activated, this, [this](int entry) { ChooseDrive(entry); });
    resize(520, 360);
}

void CMapImportedDrivesDlg::SetData(std::vector<CDBFolderRootRec> roots, std::vector<CDBFolderRootRec> drives,
                                    std::map<std::u16string, std::int64_t>* map, bool allowDuplicates)
{
    m_mapping.SetData(std::move(roots), std::move(drives), map, allowDuplicates);
    Fill();
}

void CMapImportedDrivesDlg::Fill()
{
    m_drives->clear();
    // Entry 0 carries ID 0, the value that MappedDrive reads as no drive; RowChanged relies on it
    // being first.
    m_drives->addItem(Str(IDS_NO_DRIVE), QVariant::fromValue<qlonglong>(0));
    for (const CDBFolderRootRec& drive : m_mapping.Drives())
        m_drives->addItem(QString::fromStdU16String(DriveText(drive)), QVariant::fromValue<qlonglong>(drive.FOLD_RT_ID));
    m_list->clear();
    for (std::size_t i = 0; i < m_mapping.Roots().size(); ++i) {
        const CDBFolderRootRec* drive = m_mapping.MappedDrive(i);
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::fromStdU16String(DriveText(m_mapping.Roots()[i])));
        item->setText(1, drive ? QString::fromStdU16String(DriveText(*drive)) : Str(IDS_NO_DRIVE));
    }
    if (m_list->topLevelItemCount() > 0)
        SelectRoot(0);
}

void CMapImportedDrivesDlg::SelectRoot(int row)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        m_list->setCurrentItem(item);
    // Called directly as well, since setCurrentItem sends no signal when the row is already
    // current.
    RowChanged();
}

void CMapImportedDrivesDlg::RowChanged()
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    // With no current item the index is -1, as in an empty list.
    if (row < 0)
        return;
    const CDBFolderRootRec& root = m_mapping.Roots()[std::size_t(row)];
    const CDBFolderRootRec* drive = m_mapping.MappedDrive(std::size_t(row));
    int entry = 0;
    // Starts after the "no drive" entry, which stays selected when the root has no mapping.
    for (int i = 1; drive && i < m_drives->count(); ++i)
        if (m_drives->itemData(i).toLongLong() == drive->FOLD_RT_ID)
            entry = i;
    m_drives->setCurrentIndex(entry);
    m_root->setText(QString::fromStdU16String(DriveText(root)));
    m_rootSerial->setText(Serial(root.DISC_ID));
    m_driveSerial->setText(Serial(drive ? drive->DISC_ID : u" "));
}

// The choice reaches the caller's map at once, not on OK, so cancelling does not take it back.
void CMapImportedDrivesDlg::ChooseDrive(int entry)
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || entry < 0 || entry >= m_drives->count())
        return;
    // Needed when this is called from code; after a user's choice the box already stands there.
    m_drives->setCurrentIndex(entry);
    m_mapping.Map(std::size_t(row), m_drives->itemData(entry).toLongLong());
    const CDBFolderRootRec* drive = m_mapping.MappedDrive(std::size_t(row));
    m_list->topLevelItem(row)->setText(1, drive ? QString::fromStdU16String(DriveText(*drive)) : Str(IDS_NO_DRIVE));
    m_driveSerial->setText(Serial(drive ? drive->DISC_ID : u" "));
}

QString CMapImportedDrivesDlg::RowText(int row, int column) const
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item ? item->text(column) : QString();
}

// A duplicate serial brings a warning and leaves the dialog open for another choice.
void CMapImportedDrivesDlg::accept()
{
    if (!m_mapping.CanAccept()) {
        const std::u16string text = lang::LoadString(IDS_DUPLICATE);
        const std::u16string caption = lang::LoadString(IDS_CAPTION);
        MessageBoxW(widgets::HandleFromWidget(this), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        return;
    }
    QDialog::accept();
}

// True when every root has an entry, or when no mapper is given, in which case unmatched roots
// simply stay out of the map. Otherwise the mapper's answer decides. With two roots and one match,
// the mapper gets the map already holding that match.
bool BuildDriveMap(const std::vector<CDBFolderRootRec>& roots, const std::vector<CDBFolderRootRec>& drives,
                   std::map<std::u16string, std::int64_t>& map, const DriveMapper& mapDrives)
{
    bool unmatched = false;
    for (const CDBFolderRootRec& root : roots) {
        const std::u16string key = DriveMapKey(root);
        for (const CDBFolderRootRec& drive : drives)
            if (DriveMapKey(drive) == key) {
                // The first drive with the key wins and replaces an entry the caller had put
                // there.
                map[key] = drive.FOLD_RT_ID;
                break;
            }
        // Tests the map rather than the search, so an entry made beforehand also counts as
        // matched.
        unmatched = unmatched || !map.contains(key);
    }
    return !unmatched || !mapDrives || mapDrives(roots, drives, map);
}

void SetDriveMappingRunner(DriveMappingRunner runner)
{
    Runner() = std::move(runner);
}

bool RunDriveMapping(QWidget* parent, const std::vector<CDBFolderRootRec>& roots,
                     const std::vector<CDBFolderRootRec>& drives, std::map<std::u16string, std::int64_t>& map,
                     bool allowDuplicates)
{
    CMapImportedDrivesDlg dialog(parent);
    dialog.SetData(roots, drives, &map, allowDuplicates);
    // A runner that is set takes the place of the modal loop, and its result is returned as the
    // dialog's; an empty one leaves exec in charge.
    if (Runner())
        return Runner()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace orquil::maintenance
