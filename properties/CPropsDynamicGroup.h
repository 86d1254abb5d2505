#pragma once
// A collapsible group whose rows are made at run time, one per metadata field, from the field
// descriptors: labels on the left, a splitter, value controls on the right. It shows one entry's
// values or the merged values of many, tracks the user's edits and writes them back. Writing runs
// on a worker: the owner takes a snapshot of every row on the user-interface thread first and the
// worker reads only that snapshot.

#include "filemodel/CDirRefTable.h"
#include "filemodel/MetadataTemplate.h"
#include "metadata/MetadataField.h"
#include "options/BrowserOptions.h"
#include "options/GeneralOptions.h"
#include "platform/window/CWindowBase.h"
#include "properties/CPropertyDialog.h"
#include "properties/CPropsControl.h"
#include "properties/CPropsDataRequestManager.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDataManager;
class CMultiValueOwner;
struct AssignedMultiValue;
using AssignedMultiValues = std::vector<AssignedMultiValue>;
class CSplitterControl;
class IBrowser;

/// The record of a tag in the field row table.
struct PropsFieldRow {
    std::int32_t controlId = 0;
    std::int32_t maxLength = 0;
    std::u16string presetValueName;
};

/// The process-wide field row table, indexed by METADATA_TAG; the groups' constructors fill it.
std::array<PropsFieldRow, kMetadataTagCount>& PropsFieldRowTable();

/// The linked EXIF and IPTC fields kept equal: (EXIF tag, IPTC tag).
inline constexpr std::array<std::pair<METADATA_TAG, METADATA_TAG>, 4> kLinkedFieldPairs{
    {{54, 506}, {69, 505}, {63, 494}, {83, 491}}};
/// The partner of a linked field, -1 for none.
METADATA_TAG LinkedPartnerTag(METADATA_TAG tag);

/// What a group needs of the tab that owns it.
class IPropsGroupOwner {
public:
    virtual ~IPropsGroupOwner() = default;
    virtual void SetChangesPending(BOOL pending) = 0;
    /// Copies the field's value to the partner row of its linked pair in another group.
    virtual void SyncField(METADATA_TAG tag) = 0;
    /// Whether some group of the tab shows the tag.
    virtual BOOL IsFieldShown(METADATA_TAG tag) = 0;
    virtual const std::vector<CCustomPropertyData>& GetViewFields() = 0;
    /// The entries the pane shows.
    virtual const CDirRefTable& GetShownEntries() = 0;
    virtual IBrowser* GetFrame() = 0;
};

/// Where a metadata preset's values come from (the preset's registry key in the program).
class IPresetValues {
public:
    virtual ~IPresetValues() = default;
    /// A string value by name; false when absent.
    virtual bool GetString(const std::u16string& name, std::u16string& value) = 0;
    /// A date value: the sub-key's "Enabled" and "Value"; false when either is absent.
    virtual bool GetDate(const std::u16string& name, DWORD& enabled, FILETIME& value) = 0;
};

/// The multi-value picker as the group runs it; the dialog itself comes with the editors.
struct PropsValuePickerRequest {
    QWidget* parent = nullptr;
    IBrowser* frame = nullptr;
    CDirRefTable entries;
    METADATA_TAG tag = -1;
    CMultiValueOwner* owner = nullptr;
    std::u16string title;
    CDataManager* data = nullptr;
    /// The values to edit, changed in place on OK.
    AssignedMultiValues* assigned = nullptr;
    /// The text of the assigned values after OK.
    std::u16string resultText;
};
/// Runs the picker modally; IDOK or IDCANCEL.
using PropsValuePicker = std::function<int(PropsValuePickerRequest&)>;
/// Replaces the picker; null restores the editors' multi-value picker, which the groups run by default.
void SetPropsValuePicker(PropsValuePicker picker);

/// Everything the commit reads of one row, taken on the user-interface thread.
struct PropsRowSnapshot {
    int kind = kRowBase;
    METADATA_TAG tag = -1;
    BOOL modified = FALSE;
    std::u16string text;
    bool hasOwner = false;
    std::vector<std::u16string> partialValues;
    std::vector<std::int64_t> partialKeywordIds;
    bool hasDate = false;
    FILETIME date{};
    int listIndex = -1;
    int listCount = 0;
    std::u16string listText;
};

struct PropsPendingValue {
    std::u16string text;
    FILETIME date{};
};

/// The lookup lists an apply reads, loaded once for all its entries: the apply's own additions go
/// into them as it makes them. A copy starts empty, so that no two applies share one.
struct PropsLookupOwners {
    PropsLookupOwners() = default;
    PropsLookupOwners(const PropsLookupOwners&) {}
    PropsLookupOwners& operator=(const PropsLookupOwners&)
    {
        owners.clear();
        return *this;
    }
    PropsLookupOwners(PropsLookupOwners&&) noexcept = default;
    PropsLookupOwners& operator=(PropsLookupOwners&&) noexcept = default;
    std::map<METADATA_TAG, std::shared_ptr<CMultiValueOwner>> owners;
};

struct PropsGroupSnapshot {
    std::vector<PropsRowSnapshot> rows;
    std::map<METADATA_TAG, PropsPendingValue> pending;
    /// The tags some group of the owner tab shows, for the linked fields.
    std::vector<METADATA_TAG> tabFields;
    /// The text expansion's date and time pictures, copied from the frame's options.
    MetadataDateFormats dateFormats;
    IBrowser* frame = nullptr;
    mutable PropsLookupOwners lookupOwners;
};

class CPropsDynamicGroup : public CPropsGroup, public CWindowBase {
public:
    static constexpr int kSplitterId = 100;
    static constexpr unsigned kHeadingKey = 0xFFFFFFFFu;
    // Colour-scheme roles of the group besides the base's.
    static constexpr int kModifiedValueBackground = 136;
    static constexpr int kValueFieldColour = 137;
    static constexpr int kButtonHighlight = 150;

    CPropsDynamicGroup(IPropsGroupOwner* owner, CDataManager* data, QWidget* ownerWidget);
    ~CPropsDynamicGroup() override;

    BOOL CreateGroup(QWidget* container) override;
    int GetLabelSpace() override { return m_labelSpace; }
    void SetLabelSpace(int width, BOOL initSplitter, BOOL moveSplitter) override;
    int GetContentHeight() override { return GetRowsHeight(); }

    virtual void SetFieldReadOnly(METADATA_TAG tag, BOOL readOnly);
    virtual void SetReadOnly(BOOL readOnly);
    virtual void GetFieldTags(std::vector<METADATA_TAG>& tags) const;
    virtual BOOL HasField(METADATA_TAG tag) const;
    virtual void ShowMergedValues(const PropsResultMap* values);
    virtual BOOL ShowEntryValues(const DirEntryRefCountPtr& entry);
    virtual void ResetModifiedRows(BOOL resetValues);
    virtual void ShowNotAvailable();
    virtual BOOL HasChanges() const;
    virtual BOOL HasPendingValues() const { return !m_pendingValues.empty(); }
    virtual void GetModifiedTags(std::vector<METADATA_TAG>& tags);
    virtual BOOL AreAllTextsEmpty() const;
    virtual BOOL SyncWithView(int) = 0;
    virtual BOOL OnValueSetFocus(int controlId);
    virtual BOOL OnValueKillFocus(int controlId);
    virtual BOOL OnValueChanged(int controlId);
    virtual void ClearNotAvailable();

    /// Takes every row's value, the pending values and what the commit needs of the tab.
    PropsGroupSnapshot TakeSnapshot();
    /// Commits the snapshot to one entry: 0 for an empty handle, otherwise 1. Safe off the
    /// user-interface thread: it reads only the snapshot and the catalogue.
    BOOL ApplyToEntry(const PropsGroupSnapshot& snapshot, const DirEntryRefCountPtr& entry, int entryIndex) const;

    void AddFieldRow(METADATA_TAG tag);
    void AddHeadingRow(UINT stringId);
    void RemoveAllRows();
    int GetRowsHeight() const;
    void Relayout();
    BOOL HasSameFields(const std::vector<METADATA_TAG>& tags) const;
    BOOL FocusField(METADATA_TAG tag);

    /// Sets a row's value as typed and flags it modified.
    void SetFieldValue(METADATA_TAG tag, const std::u16string& text, const SYSTEMTIME& time, int listIndex, BOOL force);
    /// A row's current value, or the tag's pending value.
    void GetFieldValue(METADATA_TAG tag, std::u16string& text, SYSTEMTIME& time, int& listIndex);
    void ApplyPreset(IPresetValues& preset);
    /// The picker button of the multi-value row whose button has this id.
    void PickValues(int buttonId);

    // Read by the owner tab and the tests.
    CPropsControl* FindRowByTag(METADATA_TAG tag) const;
    const std::vector<std::unique_ptr<CPropsControl>>& GetRows() const { return Rows().list; }
    /// Whether the rows still wait for their first use.
    bool AreRowsDeferred() const { return m_rowsDeferred; }
    const std::map<METADATA_TAG, PropsPendingValue>& GetPendingValues() const { return m_pendingValues; }
    CSplitterControl* GetSplitter() const { return m_splitter; }
    int GetWidestLabel() const { return m_widestLabel; }
    int GetShownLabelSpace() const { return m_shownLabelSpace; }
    bool IsNotAvailableShown() const { return m_notAvailableShown; }
    int GetFirstControlId() const { return m_firstControlId; }
    int GetLastControlId() const { return m_lastControlId; }
    /// The colour the value control of a row is painted with now.
    COLORREF GetValueBackground(const CPropsControl& row) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    /// Puts off making the rows: whatever first reads them has BuildDeferredRows make them.
    void DeferRows() { m_rowsDeferred = true; }
    virtual void BuildDeferredRows() {}

    /// The dialog data exchange: save takes the controls' texts into the rows.
    void DoDataExchange(bool save);
    void RefreshColours();

    IPropsGroupOwner* m_ownerTab;
    CDataManager* m_data;
    int m_firstControlId = 0;
    int m_lastControlId = 0;
    /// Control id -> tag of every field the group knows, with or without a row.
    std::map<int, METADATA_TAG> m_controlTags;
    bool m_autoLayout = true;

private:
    /// The rows in order, and by control id (the heading row under kHeadingKey).
    struct RowTable {
        std::vector<std::unique_ptr<CPropsControl>> list;
        std::map<unsigned, CPropsControl*> byId;
    };
    /// The rows, made first when they were put off. Every read of them goes through here, so no
    /// road can find a group without the rows it is about to make.
    const RowTable& Rows() const;
    /// The rows, or none while they are put off: for what only touches the rows' windows (layout,
    /// colours, edits and their marks), which rows not made yet do not have.
    const RowTable& RowsIfMade() const;
    /// Whether the rows are put off and the group has no field of the tag: a look-up of the tag
    /// finds no row without making them.
    bool IsTagOutsidePutOffRows(METADATA_TAG tag) const;
    int HeightOf(const RowTable& rows) const;
    CPropsControl* FindRowById(int controlId) const;
    CPropsControl* RowOfWidget(const QObject* widget) const;
    void BuildRowWindows(CPropsValueControl& row, const MetadataField& field, const PropsFieldRow& record);
    void FillListRow(CPropsComboBoxControl& row, const MetadataField& field);
    void PlacePicker(CPropsRichEditControl& row);
    bool FitRowWidths();
    /// Whether the value column is wide enough for the rows to fit their heights to their text.
    bool ValuesHaveRoom() const;
    int ShownLabelSpace() const;
    void LayoutRows();
    /// Lays the rows out again when a row (every row, or only the one given) changed its height
    /// to fit its text.
    void RefitRowHeights(CPropsControl* only = nullptr);
    void ShowText(CPropsValueControl& row, std::u16string text, bool mixed, bool rich);
    void ShowDate(CPropsDateTimeControl& row, const MetadataValue& value, bool onlyWhenFormatDiffers);
    void ShowListValue(CPropsComboBoxControl& row, const MetadataValue& value);
    void SetRowFont(const CPropsControl& row, bool italic);
    void OnSplitterMoved(int position);
    void LoadRichText(CPropsRichEditControl& row);

    // Commit steps, over one row's or pending value's snapshot.
    BOOL CommitTextValue(const PropsGroupSnapshot& snapshot, const DirEntryRefCountPtr& entry, METADATA_TAG tag,
                         const std::u16string& text, int entryIndex) const;
    /// The field's lookup list as the apply of the snapshot has it, loaded at its first use.
    CMultiValueOwner& LookupOwner(const PropsGroupSnapshot& snapshot, METADATA_TAG tag) const;
    BOOL CommitMultiValue(const PropsGroupSnapshot& snapshot, const DirEntryRefCountPtr& entry, CMultiValueOwner& owner,
                          bool severalValues, METADATA_TAG tag, const std::u16string& text, int entryIndex,
                          const std::vector<std::u16string>* partialValues,
                          const std::vector<std::int64_t>* partialKeywordIds) const;
    /// The catalogue keywords as a difference per entry: the missing ones added, then the
    /// dropped ones removed.
    BOOL CommitKeywords(const DirEntryRefCountPtr& entry, CMultiValueOwner& owner, const std::u16string& text,
                        const std::vector<std::int64_t>* partialKeywordIds) const;
    BOOL CommitDateValue(const PropsGroupSnapshot& snapshot, const FILETIME& time, const DirEntryRefCountPtr& entry,
                         METADATA_TAG tag) const;
    BOOL CommitListValue(const PropsGroupSnapshot& snapshot, const PropsRowSnapshot& row,
                         const DirEntryRefCountPtr& entry) const;
    void ExpandValueText(const PropsGroupSnapshot& snapshot, const DirEntryRefCountPtr& entry, METADATA_TAG tag,
                         std::u16string& text, int entryIndex) const;
    bool SetLinkedPartner(const PropsGroupSnapshot& snapshot, const DirEntryRefCountPtr& entry, METADATA_TAG tag,
                          const MetadataValue& value, const std::u16string* text) const;

    std::u16string m_multipleValuesText;
    std::u16string m_notAvailableText;
    bool m_notAvailableShown = false;
    CSplitterControl* m_splitter = nullptr;
    int m_widestLabel = 0;
    int m_labelSpace = 100;
    /// The label column's width as placed, and whether it was set for the labels rather than dragged.
    int m_shownLabelSpace = 100;
    bool m_labelSpaceAutomatic = false;
    /// Read only through Rows(); written by the row makers and RemoveAllRows.
    RowTable m_rows;
    bool m_rowsDeferred = false;
    std::map<METADATA_TAG, PropsPendingValue> m_pendingValues;
};

/// Rebuilds a group's rows from the view's tags of one family, a section label before the first
/// row of each section; false when the rows already show them.
BOOL SyncGroupWithView(CPropsDynamicGroup& group, const std::vector<CCustomPropertyData>& view,
                       bool (*family)(METADATA_TAG), UINT (*section)(METADATA_TAG), bool bulkUpdate);
