#pragma once
// The small dialogs around the folder trees: choosing one folder from a tree of the dialog's own,
// and naming a new favourite.

#include "browser/CBaseFolderTreeCtrl.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/widgets/CTreeCtrl.h"
#include "ui/CDialog.h"

#include <functional>
#include <memory>
#include <string>

class CFolderTree;
class COptions;
class IBrowser;

/// A folder tree over the root, showing archives and hidden folders as the frame's options say
/// (none of either without options).
std::unique_ptr<CFolderTree> MakeFolderTreeAsOptionsSay(COptions* options, DirEntryRefCountPtr root);

/// The model of a dialog's own folder tree: the data manager's whole tree, with the frame's
/// archive and hidden-file options; null when the frame has no data manager or no root.
std::unique_ptr<CFolderTree> MakeDialogFolderTree(IBrowser* browser);

/// A dialog's tree that picks one folder (the Desktop, favourites and Offline Media at the top):
/// a click moves the caret, and the dialog hears of every selection change, and of the label
/// editor opening (ended false) and of a rename done (ended true), before the frame could.
class CFolderPickerTreeCtrl final : public CBaseFolderTreeCtrl {
public:
    CFolderPickerTreeCtrl(IBrowser* browser, CFolderTree* model, std::function<void(HTREEITEM)> selected,
                          std::function<void(HTREEITEM, bool ended)> edited = {});

protected:
    BOOL OnNotify(NMHDR* header, LRESULT* result) override;

private:
    std::function<void(HTREEITEM)> m_selected;
    std::function<void(HTREEITEM, bool)> m_edited;
};

/// Picks one folder; after IDOK the caller reads GetChosenFolder.
class CFolderTreeChooserDlg : public orquil::ui::CDialog {
public:
    static constexpr int kTemplate = 226;
    static constexpr int kTreeId = 1692;

    CFolderTreeChooserDlg(IBrowser* browser, QWidget* parent = nullptr);
    ~CFolderTreeChooserDlg() override;

    const DirEntryRefCountPtr& GetChosenFolder() const { return m_chosenFolder; }
    CBaseFolderTreeCtrl* GetTreeCtrl() const { return m_treeCtrl.get(); }
    /// The tree's selection notice: OK follows whether the new item is selected.
    void OnTreeSelChanged(HTREEITEM item);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    IBrowser* m_browser;
    std::unique_ptr<CFolderTree> m_folderTree;
    std::unique_ptr<CBaseFolderTreeCtrl> m_treeCtrl;
    DirEntryRefCountPtr m_chosenFolder;
};

/// The characters a file name cannot hold.
bool ContainsForbiddenNameCharacter(const std::u16string& name);
/// The favourite's name proposed for an item: its title, the extension of a file left out and
/// the characters a file name cannot hold removed.
std::u16string ProposedFavouriteName(const std::u16string& displayPath, bool isFolder);
/// How a typed favourite name fares.
enum class FavouriteNameCheck { Valid, Invalid, TooLong };
/// Checks a typed name; when valid, name becomes the shortcut's name for a file (its extension
/// replaced by "lnk") and stays as typed for a folder (the folder's shortcut appends ".lnk").
FavouriteNameCheck CheckFavouriteName(std::u16string& name, bool isFolder);
/// The shortcut file name of a favourite named name ("lnk" appended to a folder's name, "lnk"
/// alone after a final full stop).
std::u16string FavouriteShortcutName(const std::u16string& name, bool isFolder);

/// Asks for the name of a new favourite; after IDOK GetName holds it.
class CAddToFavoritesDlg : public orquil::ui::CDialog {
public:
    static constexpr int kTemplate = 233;
    static constexpr int kPathId = 3803;
    static constexpr int kIconId = 3804;
    static constexpr int kNameId = 3805;

    CAddToFavoritesDlg(IBrowser* browser, QWidget* parent, const DirEntryRefCountPtr& entry);

    const std::u16string& GetName() const { return m_name; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(orquil::ui::CDataExchange* dx) override;
    bool OnCommand(int id, int code) override;

private:
    void EnableOk();

    std::u16string m_name;
    DirEntryRefCountPtr m_entry;
    IBrowser* m_browser;
};
