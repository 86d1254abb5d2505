#pragma once
// The excluded-folders dialog's service over a frame: the catalogue's roots and their excluded
// folders through the data manager, exclusion changes through the frame's exclusion service.

#include "shell/options/COptionsExclusionListDlg.h"

class CDataManager;
class CDirRefTable;
class IBrowser;

namespace orquil::options {

class CBrowserExclusionService : public IFolderExclusionService {
public:
    explicit CBrowserExclusionService(IBrowser* host) : m_host(host) {}

    std::vector<ExcludedFolderCandidate> GetExcludedFolders() override;
    std::vector<std::u16string> GetRootsOfDriveType(const std::u16string& kind) override;
    bool ExcludeFolders(QWidget* parent, int exclude, const std::vector<std::u16string>& paths, int first,
                        int second) override;
    bool IsFolderExcluded(const std::u16string& path) override;
    std::vector<std::u16string> GetDefaultExcludedFolders() override;

private:
    CDataManager* Data() const;

    IBrowser* m_host;
};

/// Excludes (1) or includes again (0) the catalogue folders of the entries, making their rows
/// where needed; true when every one succeeded. Minimal: no progress window, no worker thread.
bool SetFoldersExcluded(int exclude, const CDirRefTable& entries);

} // namespace orquil::options
