#pragma once
// The files of a folder, card or disc offered for import: one check state and one metadata
// record per file, the view of the checked files only, and the copy and deletion of a file
// for the run. The dialog's thumbnail list shows it; the run reads it once the dialog is gone.

#include "core/Observable.h"
#include "import/CImportFileMetadata.h"
#include "import/ImportItems.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CImportSession;
class IAssetFormatHost;

/// What observers of the list hear: 0 the selection changed, 1 check states changed.
struct ImportListHint {
    int code = 0;
};

/// The extension classes the import list knows.
enum class ImportFileClass { None, Jpeg, Image, Raw, Video, Audio };
/// By the decoder plug-ins' formats of the extension (RAW, video, sound or picture), then by the
/// media extension table and the common camera extensions.
ImportFileClass ClassifyImportFile(std::u16string_view name, IAssetFormatHost& formats);
/// The same with the program's plug-ins.
ImportFileClass ClassifyImportFile(std::u16string_view name);
/// The order in which the import lists a source's files, a card's and a camera's alike: the
/// browser's name order (IMG_9.JPG before IMG_10.JPG), or letter case aside alone when not logical.
bool ImportNameBefore(const std::u16string& first, const std::u16string& second, bool logical = true);

class CImportFileList final : public IImportItems, public Observable {
public:
    struct Row {
        std::u16string path;
        std::uint64_t size = 0;
        FILETIME modified{};
        ImportFileClass kind = ImportFileClass::None;
        int file = -1; ///< the file's place in the listing: its metadata record and shown flag
        /// Its thumbnail file and XMP sidecar found beside it: copied and deleted with it, never
        /// offered by themselves.
        std::vector<std::u16string> companions;
    };

    /// Lists the session's source path with its subfolders (nothing when it is missing); a
    /// cancelled session stops the listing where it is. A file's companions go with the file.
    explicit CImportFileList(CImportSession* session);
    /// The same with the formats and the name order (number-aware or not) of a data manager.
    CImportFileList(CImportSession* session, IAssetFormatHost& formats, bool logicalOrder);
    /// A list of the given rows (sorted as a listing would be).
    CImportFileList(CImportSession* session, std::vector<Row> rows);
    ~CImportFileList() override;

    // IImportItems
    int GetItemCount() override { return static_cast<int>(m_rows.size()); }
    bool IsItemChecked(int row) override;
    std::u16string GetItemPath(int row) override;
    std::u16string GetItemFileName(int row) override;
    std::uint64_t GetItemSize(int row) override;
    bool IsItemRaw(int row) override;
    bool IsItemJpeg(int row) override;
    bool IsItemMedia(int row) override;
    bool IsItemImage(int row) override;
    bool GetItemModificationTime(int row, FILETIME& time) override;
    void SetItemModificationTime(int row, const FILETIME& time) override;
    bool GetItemTargetName(int row, const std::u16string& templateText, int sequence, std::u16string& name) override;
    bool CopyItemTo(int row, std::u16string& target, const ImportCopyProgress& progress) override;
    bool DeleteItems(const std::vector<int>& rows) override;
    CImportFileMetadata* GetItemMetadata(int row) override;
    void ClearCheckToggled() override { m_checkToggled = false; }

    // Checks.
    void SetItemChecked(int row, bool on);
    void SetItemsChecked(const std::vector<int>& rows, bool on);
    void CheckAll(bool on);
    int GetCheckedCount() const;
    bool WasCheckToggled() const { return m_checkToggled; }

    // The view of the checked files only.
    void ShowCheckedOnly();
    /// Back to every file; with restore, a file is checked exactly when it was still shown.
    void ShowAll(bool restore);
    bool IsCheckedOnlyView() const { return m_checkedOnly; }

    /// The dialog learns that nothing is checked any more (it goes back to all files).
    void SetNothingCheckedHandler(std::function<void()> handler) { m_nothingChecked = std::move(handler); }

    /// Reads a file's size, time and class; false when it is not a regular file.
    static bool ReadRow(const std::u16string& path, Row& row);
    static bool ReadRow(const std::u16string& path, Row& row, IAssetFormatHost& formats);

private:
    void Init(std::vector<Row> rows);
    bool InRange(int row) const { return row >= 0 && static_cast<std::size_t>(row) < m_rows.size(); }
    void Notify(int code);
    void AfterUnchecking();
    void HideRow(int row);

    CImportSession* m_session;
    bool m_logicalOrder = true;
    std::vector<Row> m_rows;
    std::vector<unsigned char> m_checks;
    std::vector<std::unique_ptr<CImportFileMetadata>> m_metadata; // by file, follows its file
    bool m_checkToggled = false;
    bool m_checkedOnly = false;
    std::vector<Row> m_fullList;
    std::vector<unsigned char> m_shown; // by file
    std::function<void()> m_nothingChecked;
};
