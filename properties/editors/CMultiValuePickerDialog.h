#pragma once
// The pickers of a multi-valued field: which lookup values a set of files holds (a value held by
// only some of them is marked and can be given to all), and the editor of the lookup list itself,
// whose additions, renames and deletions reach the catalogue only when it closes with OK.

#include "filemodel/CDirRefTable.h"
#include "metadata/MetadataField.h"
#include "ui/CDialog.h"
#include "properties/editors/CMultiValueOwner.h"

#include <QIcon>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDataManager;
class IBrowser;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr int IDD_MULTIVALUE_PICKER = 104;
inline constexpr int IDD_MULTIVALUE_MASTER = 105;
inline constexpr int IDC_MV_AVAILABLE = 3020;
inline constexpr int IDC_MV_ASSIGNED = 3021;
inline constexpr int IDC_MV_ASSIGN = 3025;
inline constexpr int IDC_MV_UNASSIGN = 3027;
inline constexpr int IDC_MV_EDIT_LIST = 3026;
inline constexpr int IDC_MV_HELD_BY_ALL = 3453;
inline constexpr int IDC_MV_NEW_VALUE = 3019;
inline constexpr int IDC_MV_ADD = 3023;
inline constexpr int IDC_MV_RENAME = 3022;
inline constexpr int IDC_MV_DELETE = 3018;
inline constexpr int IDC_MV_VALUES = 3024;
inline constexpr int ID_MV_HELD_BY_ALL = 2433;
inline constexpr int IDR_MV_PARTIAL_MENU = 415;

/// One value as the edited files hold it: how many of them do, and whether only some.
struct AssignedValueCount {
    std::int64_t id = 0;
    std::int32_t fileCount = 0;
    std::int32_t partial = 0;
    friend bool operator==(const AssignedValueCount&, const AssignedValueCount&) = default;
};

/// The values of each file, counted in the order first met; partial where neither 0 nor every
/// file holds one.
std::vector<AssignedValueCount> CountAssignedValues(const std::vector<std::vector<std::int64_t>>& heldPerFile);

/// A file's new values: the assigned ones in order (a partial one only where the file held it,
/// when partial values are kept per file), then the values it held that the lookup list lacks,
/// unchanged, since the user never saw them.
std::vector<std::int64_t> ComposeFileValues(const std::vector<std::int64_t>& held, const AssignedMultiValues& assigned,
                                            bool keepPartialPerFile,
                                            const std::function<bool(std::int64_t)>& isKnownValue);

class CMultiValuePickerDialog : public orquil::ui::CDialog {
public:
    /// Without a data manager the owner's is used. With an import-time table the dialog reads the
    /// assigned values from it and writes its result back there instead of into the files.
    CMultiValuePickerDialog(IBrowser* owner, const CDirRefTable& files, int group, METADATA_TAG tag, QWidget* parent,
                            CMultiValueOwner* source, std::u16string caption, CDataManager* data = nullptr,
                            AssignedMultiValues* importTable = nullptr);
    ~CMultiValuePickerDialog() override;

    /// After OK: the assigned values' texts joined with ", ".
    std::u16string GetResultText() const { return m_resultText; }
    void SetCompactLayout(bool compact) { m_compactLayout = compact; }

    QTreeWidget* GetAvailableList() const { return m_available; }
    QTreeWidget* GetAssignedList() const { return m_assigned; }
    /// Whether the assigned row shows a value held by only some files.
    static bool IsPartialItem(const QTreeWidgetItem* item);
    static std::int64_t ItemValueID(const QTreeWidgetItem* item);

    /// The buttons' commands, also run by tests.
    void OnAssign();
    void OnUnassign();
    void OnHeldByAll();
    void OnEditList();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;
    void OnContextMenu(QWidget* control, const QPoint& globalPos) override;
    virtual void FillLists();
    /// Runs the lookup-list editor; tests replace the modal run.
    virtual INT_PTR RunMasterDialog();

    /// The file's values of the field as records (id and text); false when it cannot be read.
    virtual bool ReadFileValues(const DirEntryRefCountPtr& entry, MetadataStringList& values);
    /// Writes the records into the file's field; false when the write failed.
    virtual bool WriteFileValues(const DirEntryRefCountPtr& entry, const MetadataStringList& values);

private:
    void AddItem(QTreeWidget* list, std::int64_t id, const std::u16string& text, int image);
    void MoveSelected(QTreeWidget* from, QTreeWidget* to);
    void UpdateButtons();
    void WriteFiles(const AssignedMultiValues& assigned);
    const MetadataLookupItem* FindSourceValue(std::int64_t id) const;

    IBrowser* m_owner;
    CDataManager* m_data;
    CDirRefTable m_files;
    int m_group;
    METADATA_TAG m_tag;
    std::u16string m_resultText;
    QTreeWidget* m_available = nullptr;
    QTreeWidget* m_assigned = nullptr;
    bool m_partial = false;
    CMultiValueOwner* m_source;
    std::u16string m_caption;
    QIcon m_stateIcons[2];
    bool m_compactLayout = false;
    AssignedMultiValues* m_importTable;
    AssignedMultiValues m_assignedTable;
    std::vector<MetadataStringList> m_fileValues; // what each file held when the lists were built
};

/// The lookup-list editor: the typed additions, renames and deletions in the user's order, applied
/// to the catalogue at OK only.
class CMasterMultiValuePickerDialog : public orquil::ui::CDialog {
public:
    struct CUpdateOperation {
        enum Kind { kAdd = 0, kDelete = 1, kRename = 2 };
        int kind = kAdd;
        std::int64_t* cell = nullptr; // the value's id; an added value's gets its id at OK
        std::u16string text;
    };

    CMasterMultiValuePickerDialog(CDataManager* data, QWidget* parent, int group, METADATA_TAG tag, int editing,
                                  CMultiValueOwner* source, std::u16string caption);
    ~CMasterMultiValuePickerDialog() override;

    QTreeWidget* GetValueList() const { return m_list; }
    const std::vector<CUpdateOperation>& GetOperations() const { return m_operations; }

    /// Adds the text of the new-value box (refusing duplicates and separators).
    void OnAdd();
    /// Asks for a rename of the row as the label edit would; true when accepted.
    bool RenameItem(int row, const std::u16string& text);
    void OnDelete();
    /// Whether the row's value may be renamed (no catalogued asset holds it); shows 156 when not.
    bool CanRename(int row);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id, int code) override;

private:
    void UpdateButtons();
    void StartRename();
    int FindText(const std::u16string& text, int except) const;

    QTreeWidget* m_list = nullptr;
    CDataManager* m_data;
    std::vector<CUpdateOperation> m_operations;
    std::vector<std::unique_ptr<std::int64_t>> m_cells; // every value's id cell, freed with the dialog
    int m_group;
    METADATA_TAG m_tag;
    int m_editing;
    CMultiValueOwner* m_source;
    std::u16string m_caption;
    bool m_renaming = false;
};
