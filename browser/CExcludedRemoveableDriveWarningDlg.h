#pragma once
// Asked when the user browses a removable drive while such drives stay out of the catalogue:
// take removable drives into the catalogue from now on, or keep them out (optionally never
// asking again).

#include "ui/CDialog.h"

#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/folders/FolderServices.h"

#include <vector>

class IBrowser;

class CExcludedRemoveableDriveWarningDlg : public orquil::ui::CDialog {
public:
    static constexpr int kTemplateId = 11012;
    static constexpr int kStopExcludingId = 11012;
    static constexpr int kKeepExcludingId = 11014;
    static constexpr int kDontAskId = 3479;

    /// browser: the frame whose options and data manager the answer goes to.
    explicit CExcludedRemoveableDriveWarningDlg(IBrowser* browser, QWidget* parent = nullptr);

protected:
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    /// The catalogue's folder roots; false when it cannot answer.
    virtual bool GetFolderRoots(std::vector<FolderRootRecord>& roots);
    /// The folder entry of a root; null when there is none.
    virtual DirEntryRefCountPtr GetFolderRootEntry(const FolderRootRecord& root);

private:
    void OnStopExcluding();
    void OnKeepExcluding();
    void SetInformAboutDrives();

    IBrowser* m_browser;
    int m_dontAsk = 0;
};
