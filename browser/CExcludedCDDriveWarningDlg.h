#pragma once
// Asked when the user browses a CD or DVD drive while such drives stay out of the catalogue:
// browse anyway (optionally never asking again), catalogue the disc (the caller's result 1), or
// take CD and DVD drives into the catalogue again.

#include "ui/CDialog.h"

#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/folders/FolderServices.h"

#include <vector>

class IBrowser;

class CExcludedCDDriveWarningDlg : public orquil::ui::CDialog {
public:
    static constexpr int kTemplateId = 11007;
    static constexpr int kBrowseChoiceId = 11008;
    static constexpr int kCatalogueChoiceId = 11009;
    static constexpr int kIncludeChoiceId = 11010;
    static constexpr int kDontAskId = 11011;

    /// browser: the frame whose options and data manager the answer goes to.
    explicit CExcludedCDDriveWarningDlg(IBrowser* browser, QWidget* parent = nullptr);

    /// 1 after the second choice, else 0.
    int GetResult() const { return m_result; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;
    /// The catalogue's folder roots; false when it cannot answer.
    virtual bool GetFolderRoots(std::vector<FolderRootRecord>& roots);
    /// The folder entry of a root; null when there is none.
    virtual DirEntryRefCountPtr GetFolderRootEntry(const FolderRootRecord& root);

private:
    /// The check box counts only with the first choice.
    void FollowChoice(int choiceId);
    void IncludeDiscFolders();

    IBrowser* m_browser;
    int m_choice = 0;
    int m_result = 0;
    int m_dontAsk = 0;
};
