#pragma once
// The metadata tab of the properties pane, as far as its IPTC and EXIF groups need it: it hosts
// them in its group container, shows the selection's values in them and writes the edits back
// behind the applying-changes dialog. The worker reads only the snapshot taken before it starts.

#include "viewer/properties/CPropertyDialog.h"
#include "viewer/properties/CPropsDynamicGroup.h"

#include <memory>
#include <vector>

class CPropsEXIF;
class CPropsGroupContainer;
class CPropsIPTC;
class QPushButton;

class CPropsMainDlg : public CPropertyDialog, public CWindowBase, public IPropsGroupOwner {
public:
    static constexpr int kApplyButtonId = 22232;

    CPropsMainDlg(CPropertyBar2* bar, CDataManager* data, IBrowser* frame, QWidget* parent = nullptr);
    ~CPropsMainDlg() override;

    void RefreshContent() override;
    BOOL IsApplicable(const CDirRefTable& selection) override;
    int GetPreferredHeight() override { return -1; }

    void SetChangesPending(BOOL pending) override;
    void SyncField(METADATA_TAG tag) override;
    BOOL IsFieldShown(METADATA_TAG tag) override;
    const std::vector<CCustomPropertyData>& GetViewFields() override { return m_view; }
    const CDirRefTable& GetShownEntries() override { return m_entries; }
    IBrowser* GetFrame() override { return m_frame; }

    /// Shows one entry's values at once; several entries' merged values when the worker has
    /// merged them (meanwhile the groups show that values are being read).
    void ShowEntries(const CDirRefTable& entries);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// A new field list: each group rebuilds when its fields changed.
    void SetViewFields(std::vector<CCustomPropertyData> view);
    /// Writes the edits into every shown entry; the number of entries written, -1 when stopped.
    int ApplyChanges();
    BOOL FocusField(METADATA_TAG tag);

    CPropsIPTC* GetIptcGroup() const { return m_iptc; }
    CPropsEXIF* GetExifGroup() const { return m_exif; }
    CPropsGroupContainer* GetContainer() const { return m_container; }
    QPushButton* GetApplyButton() const { return m_apply; }
    bool IsChangesPending() const { return m_changesPending; }

    /// The commit of one apply: per entry the groups' writes and the file's tags.
    struct ApplyJob;
    static DWORD ApplyWorker(void* job);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LayoutGroups();

    CDataManager* m_data;
    IBrowser* m_frame;
    CPropsGroupContainer* m_container = nullptr;
    CPropsIPTC* m_iptc = nullptr;
    CPropsEXIF* m_exif = nullptr;
    QPushButton* m_apply = nullptr;
    std::vector<CCustomPropertyData> m_view;
    CDirRefTable m_entries;
    bool m_changesPending = false;
    std::unique_ptr<CPropsDataRequestManager> m_requests;
};

/// The fields the metadata tab shows until saved metadata views come.
std::vector<CCustomPropertyData> DefaultMetadataViewFields();
