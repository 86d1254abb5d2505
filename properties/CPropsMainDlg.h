#pragma once
// The metadata tab of the properties pane: a view combo and a preset combo above a scrolling
// stack of field groups (IPTC, EXIF, catalogue and at most one camera maker-note group). The
// view decides which fields the groups list. Edits are kept until Apply (the button, Enter, Page
// Up or Page Down) writes them into the catalogue and, where the format allows, into the files:
// behind the applying-changes dialog on a worker that reads only the snapshot taken before it
// starts, or at once on the user-interface thread when only catalogue fields changed.

#include "core/ThreadStore.h"
#include "properties/CPropertyDialog.h"
#include "properties/CPropsDynamicGroup.h"
#include "properties/CPropsMetadataView.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CFlatComboBox;
class CPropsDB;
class CPropsEXIF;
class CPropsGroupContainer;
class CPropsIPTC;
class CPropsMakerNotes;
class QKeyEvent;
class QLabel;
class QPushButton;

class CPropsMainDlg : public CPropertyDialog,
                      public CWindowBase,
                      public IPropsGroupOwner,
                      public CPropsMetadataView {
public:
    static constexpr int kApplyButtonId = 100;
    static constexpr int kPresetComboId = 101;
    static constexpr int kIconId = 102;
    static constexpr int kViewComboId = 103;
    static constexpr int kHintId = 105;
    static constexpr UINT_PTR kWaitingTimer = 1;
    static constexpr DWORD kWaitingDelayMs = 400;
    static constexpr DWORD kCommandNextImage = 1992;
    static constexpr DWORD kCommandPreviousImage = 1993;

    /// One group of the stack, in display order.
    struct GroupSlot {
        CPropsDynamicGroup* group = nullptr;
        BOOL Shown = TRUE;
        int State = 1;
        BOOL IsMakerNote = FALSE;
    };

    /// What the tab needs of the metadata presets, which live in a library above it.
    struct PresetServices {
        /// The values of a stored preset; null when it cannot be read.
        std::function<std::unique_ptr<IPresetValues>(const std::u16string& name)> open;
        /// Runs the presets dialog; the preset chosen there, empty for none.
        std::function<std::u16string(CDataManager* data, QWidget* parent)> manage;
    };
    static void SetPresetServices(PresetServices services);
    /// Runs the view picker modally; the view to show, empty to keep the current one. Tests
    /// replace it; null restores the picker dialog.
    using ViewPicker = std::function<std::u16string(CDataManager* data, QWidget* parent)>;
    static void SetViewPicker(ViewPicker picker);
    /// Called on the apply worker after each entry with its index and the quit request the
    /// dialog's Cancel sets. Tests stop an apply at a known file with it; null for none.
    using ApplyStepHook = std::function<void(int index, CThreadStore::CQuitThread& quit)>;
    static void SetApplyStepHook(ApplyStepHook hook);

    CPropsMainDlg(CPropertyBar2* bar, CDataManager* data, IBrowser* frame, QWidget* parent = nullptr);
    ~CPropsMainDlg() override;

    void RefreshContent() override;
    BOOL IsApplicable(const CDirRefTable& selection) override;
    int GetPreferredHeight() override { return -1; }

    void SetChangesPending(BOOL pending) override;
    void SyncField(METADATA_TAG tag) override;
    BOOL IsFieldShown(METADATA_TAG tag) override;
    const std::vector<CCustomPropertyData>& GetViewFields() override { return m_rows; }
    const CDirRefTable& GetShownEntries() override { return m_entries; }
    IBrowser* GetFrame() override { return m_frame; }

    /// Sets the slots' Shown flags and the capability flags from the entries.
    void ConfigureForSelection(const CDirRefTable& entries);
    /// Shows one entry's values at once; several entries' merged values when the worker has
    /// merged them, the waiting state only when that takes longer than 400 ms.
    void ShowEntries(const CDirRefTable& entries);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// A field list of the host's own in place of the chosen view, kept until the user chooses a
    /// view; each group rebuilds when its fields changed.
    void SetViewFields(std::vector<CCustomPropertyData> view);
    /// Writes the edits into every shown entry; the number of entries written, -1 when stopped.
    /// The files that could not be written are named in a message once the dialog has closed,
    /// and read again from disk through the frame.
    int ApplyChanges();
    /// The paths the last apply could not write into, in selection order.
    const std::vector<std::u16string>& GetFailedPaths() const { return m_failedPaths; }
    /// Shows the shown entries' values again, dropping the edits.
    void Revert();
    /// Focuses the field's row; while values are loading, once they arrive.
    BOOL FocusField(METADATA_TAG tag);
    /// Moves the focus to the tab's next (or previous) control, wrapping around within the tab,
    /// and scrolls the groups to show it. TRUE when the focus was in the tab.
    BOOL MoveFocus(bool forward);
    /// The keys the tab handles before its controls: Tab, Enter, Escape, Page Up and Down.
    BOOL HandleKeyMessage(QKeyEvent* event);

    // Views.
    void FillViewCombo(const std::u16string& name);
    void SelectView(const std::u16string& name);
    void OnViewChanged(int index);
    const std::u16string& GetCurrentViewName() const { return m_currentView; }
    const std::vector<std::u16string>& GetBuiltInViews() const { return m_builtInViews; }

    // Presets.
    void FillPresetCombo(const std::u16string& name);
    void OnPresetChosen(int index);
    /// Puts the preset's values into the rows as edits; false when it cannot be read or the
    /// files cannot take its edits (the user was warned and the edits stay).
    bool LoadPreset(const std::u16string& name);
    void SelectLastPreset();
    /// Chooses the stored preset in the preset box and writes it into the shown entries, as
    /// choosing it and pressing Enter would; while values are loading, once they arrive. FALSE
    /// when no such preset is stored.
    BOOL ApplyPresetByName(const std::u16string& name);

    // The header's organise controls: they act at once.
    void OnRatingChanged(int rating);
    void OnLabelChanged(int label);
    void OnTaggingChanged(int state);

    void OnWaitingTimer();

    CPropsIPTC* GetIptcGroup() const { return m_iptc; }
    CPropsEXIF* GetExifGroup() const { return m_exif; }
    CPropsDB* GetCatalogueGroup() const { return m_db; }
    const std::vector<GroupSlot>& GetSlots() const { return m_slots; }
    CPropsGroupContainer* GetContainer() const { return m_container; }
    QPushButton* GetApplyButton() const { return m_apply; }
    CFlatComboBox* GetViewCombo() const { return m_viewCombo; }
    CFlatComboBox* GetPresetCombo() const { return m_presetCombo; }
    QLabel* GetHint() const { return m_hint; }
    bool IsChangesPending() const { return m_changesPending; }
    bool IsWaiting() const { return m_waiting; }
    DWORD GetAwaitedRequest() const { return m_awaitedRequest; }
    METADATA_TAG GetPendingFocusTag() const { return m_pendingFocusTag; }
    int GetRating() const { return m_rating; }
    BOOL HasVisibleGroups() const { return m_hasVisibleGroups; }

    /// The commit of one apply: per entry the groups' writes and the file's tags.
    struct ApplyJob;
    static DWORD ApplyWorker(void* job);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<CPropsDynamicGroup*> StandardGroups() const;
    void AlignLabelWidths();
    void RebuildAfterViewChange();
    void UpdateGroupOrder();
    void ApplyStoredGroupStates();
    void ShowEntryValues(const CDirRefTable& entries);
    void ShowCommonValues(std::unique_ptr<PropsResultMap> values);
    void RedisplayValues();
    void ResetEditState();
    void CancelRequest();
    void LayoutControls();
    void ShowOrganiseValues();
    std::u16string ProgramKey() const;
    bool AskMixed(UINT textId);
    static void RunApply(ApplyJob& job);

    CDataManager* m_data;
    IBrowser* m_frame;
    CPropsGroupContainer* m_container = nullptr;
    CPropsIPTC* m_iptc = nullptr;
    CPropsEXIF* m_exif = nullptr;
    CPropsDB* m_db = nullptr;
    std::vector<std::unique_ptr<CPropsMakerNotes>> m_makerNotes;
    std::vector<GroupSlot> m_slots;
    QPushButton* m_apply = nullptr;
    CFlatComboBox* m_presetCombo = nullptr;
    CFlatComboBox* m_viewCombo = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_hint = nullptr;
    CDirRefTable m_entries;
    bool m_changesPending = false;
    std::unique_ptr<CPropsDataRequestManager> m_requests;
    std::unique_ptr<PropsResultMap> m_commonValues;
    bool m_waiting = false;
    DWORD m_awaitedRequest = 0;
    METADATA_TAG m_pendingFocusTag = -1;
    bool m_pendingPresetReload = false;
    std::u16string m_pendingPresetApply;
    bool m_switchingView = false;
    bool m_fillingCombos = false;
    bool m_hostRows = false;
    std::u16string m_currentView;
    BOOL m_lastShowMakerNotes = TRUE;
    std::vector<std::u16string> m_builtInViews;
    // The capability flags of the selection.
    BOOL m_anyReadOnly = FALSE;
    BOOL m_anyFolder = FALSE;
    BOOL m_anyWithoutDecoder = FALSE;
    BOOL m_iptcWritable = TRUE;
    BOOL m_exifWritable = TRUE;
    BOOL m_commentWritable = TRUE;
    BOOL m_hasVisibleGroups = TRUE;
    // The organise values last shown.
    int m_rating = 0;
    int m_label = 0;
    int m_tagged = 0;
    BOOL m_ratingMixed = FALSE;
    BOOL m_labelMixed = FALSE;
    BOOL m_taggedMixed = FALSE;
    std::vector<std::u16string> m_failedPaths;
    // The files the apply just ending replaced by their new versions: made by us a moment ago and
    // opened by none, their trial open for writing would tell nothing new.
    std::set<std::u16string> m_justReplaced;
};

/// The entry whose file the tab writes: a shortcut's target when it resolves, else the entry.
DirEntryRefCountPtr FileOfEntry(const DirEntryRefCountPtr& entry);

/// The message naming the files an apply could not write: at most the first 20 names, one a line,
/// then how many more there were.
std::u16string FailedWritesMessage(const std::vector<std::u16string>& names);

/// The fields the metadata tab shows in its first built-in view.
std::vector<CCustomPropertyData> DefaultMetadataViewFields();
