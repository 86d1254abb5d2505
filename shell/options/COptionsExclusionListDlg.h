#pragma once
// The excluded-folders dialog: the folders excluded from the catalogue and the two standing rules
// for removable and CD/DVD drives. Exclusions take effect at once through the frame's exclusion
// service; OK stores the drive rules and reports whether anything changed.

#include "shell/options/COptionsDlgTemplate.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class CHScrollListBox;
class IBrowser;

namespace orquil::options {

inline constexpr int IDD_OPTIONS_EXCLUSIONS = 175;
inline constexpr unsigned IDS_OPTIONS_EXCLUSIONS = 1065;
inline constexpr unsigned IDS_EXCLUSIONS_DEFAULTS_SKIPPED = 3078;
inline constexpr int IDC_EXCLUSIONS_REMOVABLE = 10540;
inline constexpr int IDC_EXCLUSIONS_CD = 11006;
inline constexpr int IDC_EXCLUSIONS_LIST = 3575;
inline constexpr int IDC_EXCLUSIONS_ADD = 3663;
inline constexpr int IDC_EXCLUSIONS_REMOVE = 3671;
inline constexpr int IDC_EXCLUSIONS_DEFAULTS = 3672;
inline constexpr unsigned IDS_EXCLUSIONS_BROWSE_TITLE = 911;
inline constexpr unsigned IDS_EXCLUSIONS_DEFAULTS_CONFIRM = 10368;
inline constexpr unsigned IDS_EXCLUSIONS_REMOVABLE_CONFIRM = 21058;
inline constexpr unsigned IDS_EXCLUSIONS_CD_CONFIRM = 21059;

/// A folder the catalogue lists as excluded, with what decides whether the dialog shows it.
struct ExcludedFolderCandidate {
    std::u16string path;
    bool exists = true;
    bool archive = false;
    bool reachable = true;
    bool originalsOrDeveloped = false;
};

/// What the dialog needs of the catalogue and the frame's exclusion service, by folder path.
class IFolderExclusionService {
public:
    virtual ~IFolderExclusionService() = default;
    /// The excluded folders of every catalogue root (roots joined with their relative paths).
    virtual std::vector<ExcludedFolderCandidate> GetExcludedFolders() = 0;
    /// The paths of the catalogue roots whose drive-type text is kind ("Removable", "CD/DVD"; no case).
    virtual std::vector<std::u16string> GetRootsOfDriveType(const std::u16string& kind) = 0;
    /// Excludes (1) or includes again (0) the folders; true on success.
    virtual bool ExcludeFolders(QWidget* parent, int exclude, const std::vector<std::u16string>& paths, int first,
                                int second) = 0;
    /// True when the folder now counts as excluded (itself or a folder above it).
    virtual bool IsFolderExcluded(const std::u16string& path) = 0;
    /// The default exclusion set.
    virtual std::vector<std::u16string> GetDefaultExcludedFolders() = 0;
};

class COptionsExclusionListDlg : public COptionsDlgTemplate {
public:
    /// The service over the frame (null host: a service that lists and changes nothing).
    COptionsExclusionListDlg(COptions* options, IBrowser* host);
    COptionsExclusionListDlg(COptions* options, std::shared_ptr<IFolderExclusionService> service);
    ~COptionsExclusionListDlg() override;

    void LoadPage() override {}
    void ResetPage() override {}
    void ApplyPage() override;
    void AddUpdateFlags(uint32_t* flags) override { *flags |= 0x40000; }

    /// The lines of the list, in order.
    QStringList GetListedPaths() const;
    /// Makes the folder service of the frame (null when the host cannot give one).
    static std::shared_ptr<IFolderExclusionService> MakeBrowserService(IBrowser* host);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;
    void showEvent(QShowEvent* event) override;
    /// The folder browser; false on Cancel (tests replace it).
    virtual bool ChooseFolder(const QString& title, QString& chosen);

private:
    void FirstShow();
    void OnDriveRule(int id);
    void OnAdd();
    void OnRemove();
    void OnDefaults();
    void EnableRemove();
    int Ask(unsigned textId, unsigned captionId);

    std::shared_ptr<IFolderExclusionService> m_service;
    CHScrollListBox* m_list = nullptr;
    QStringList m_initialPaths;
    int m_firstShow = 0;
    int m_loadedRemovable = 1;
    int m_editedRemovable = 1;
    int m_loadedCD = 1;
    int m_editedCD = 1;
};

} // namespace orquil::options
