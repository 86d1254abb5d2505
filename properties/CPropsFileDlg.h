#pragma once
// The file panel of the file tab: the name of the selection (or how many files and folders it
// holds), the folder as a link that browses there, the type, the total size (folders measured on
// disk by a worker once the selection stayed unchanged for a second), the three dates of one
// entry, and the read-only and hidden attributes as boxes that change them.

#include "core/ThreadStore.h"
#include "platform/window/CWindowBase.h"
#include "properties/CPropertyDialog.h"

#include <cstdint>
#include <string>
#include <vector>

class CDBDateEdit;
class CLabel;
class IBrowser;
class QCheckBox;
class QLabel;

/// What the size worker measures of one selected entry: a folder on disk, anything else its
/// stored size, or the file's own when the entry has none loaded.
struct FileSizeItem {
    std::string path;
    bool measure = false;
    bool storedKnown = false;
    std::uint64_t storedSize = 0;
};

/// A running or final total of the size worker.
struct FileSizeReport {
    DWORD job = 0;
    std::u16string text;
};

class CPropsFileDlg : public CPropertyDialog, public CWindowBase {
public:
    static constexpr int kName = 3337;
    static constexpr int kLocation = 3376;
    static constexpr int kType = 3360;
    static constexpr int kSize = 3334;
    static constexpr int kCreated = 3339;
    static constexpr int kModified = 3336;
    static constexpr int kAccessed = 3340;
    static constexpr int kReadOnly = 3303;
    static constexpr int kHidden = 3330;
    static constexpr int kSeparator = 3620;
    static constexpr UINT_PTR kSizeTimer = 1;
    static constexpr DWORD kSizeDelayMs = 1000;
    /// The drive kind of optical discs.
    static constexpr int kDriveOptical = 5;

    CPropsFileDlg(CPropertyBar2* bar, IBrowser* frame, QWidget* parent = nullptr);
    ~CPropsFileDlg() override;

    void RefreshContent() override;
    BOOL IsApplicable(const CDirRefTable& selection) override;
    void LeaveSelection() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    QString GetNameText() const;
    QString GetTypeText() const;
    QString GetSizeText() const;
    CLabel* GetLocationLink() const { return m_location; }
    QCheckBox* GetReadOnlyBox() const { return m_readOnly; }
    QCheckBox* GetHiddenBox() const { return m_hidden; }
    CDBDateEdit* GetDateControl(int id) const;
    /// Size scans started so far, and whether one is running.
    int GetScansStarted() const { return m_scansStarted; }
    bool IsScanRunning();

protected:
    /// The drive kind of the folder that holds the entry (5: an optical disc).
    virtual int GetFolderDriveKind(const DirEntryRefCountPtr& entry);

private:
    struct Attributes {
        bool hidden = false;
        bool readOnly = false;
    };
    QLabel* AddCaption(int row, UINT captionId);
    void FillNameAndBoxes(const CDirRefTable& selection);
    void FillBoxes(const CDirRefTable& selection);
    void FillLocation(const CDirRefTable& selection);
    void FillType(const CDirRefTable& selection);
    void FillStoredSize(const CDirRefTable& selection);
    void FillDates(const DirEntryRefCountPtr& entry);
    Attributes ReadAttributes(const DirEntryRefCountPtr& entry);
    void OnAttributeBox(bool readOnlyBox);
    void OnLocationClicked();
    void StartSizeJob();
    void StopSizeJobs();
    void ExchangeTexts();
    void ApplyLinkColours();

    IBrowser* m_frame;
    CThreadStore m_workers;
    std::vector<DWORD> m_threads;
    DWORD m_job = 0;
    int m_scansStarted = 0;
    CLabel* m_location = nullptr;
    std::u16string m_typeText;
    std::u16string m_nameText;
    std::u16string m_sizeText;
    QLabel* m_name = nullptr;
    QLabel* m_type = nullptr;
    QLabel* m_size = nullptr;
    QCheckBox* m_readOnly = nullptr;
    QCheckBox* m_hidden = nullptr;
    CDBDateEdit* m_created = nullptr;
    CDBDateEdit* m_modified = nullptr;
    CDBDateEdit* m_accessed = nullptr;
};

/// The size worker's body, on its own thread: measures the items and posts WM_APP reports to
/// the tab until done or told to quit. Owns the job.
DWORD FileSizeWorker(void* job);
