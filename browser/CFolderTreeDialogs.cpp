/*
 * Builds the folder tree models for dialogs, runs a one-folder picker on such a tree, and names
 * new favourites. In the picker, the tree control turns clicks into caret moves and reports them
 * through a callback that enables OK; accepting copies the selected entry before the dialog ends.
 * The model has to outlive the control, which holds only a plain pointer to it. In the favourites
 * dialog a name is proposed from the item's path, OK follows whether any text is left after
 * trimming, and the full check runs only when the fields are read back. The name helpers are free
 * functions that touch no dialog state.
 */
#include "browser/CFolderTreeDialogs.h"

#include "browser/CBaseFolderTreeCtrl.h"
#include "browser/CFolderTree.h"
#include "browser/FolderTreeEntries.h"
#include "browser/IBrowser.h"
#include "browser/ReadOptionGroup.h"
#include "core/MessageBoxes.h"
#include "core/PathFunctions.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CTreeCtrl.h"
#include "platform/window/WindowFunctions.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace {

constexpr UINT kInvalidNameText = 1119;
constexpr UINT kNameTooLongText = 1120;
// Desktop, favourites and offline-media roots at top level, no colour scheme.
constexpr DWORD kChooserTreeStyle = 0x07;
// Counted in UTF-8 bytes, not characters, and including the shortcut's extension.
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr char16_t kForbidden[] = u"\\/:*?<>|\"";

QString Q(const std::u16string& text)
{
    // The explicit length keeps the conversion from depending on a terminating zero.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string U(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

std::u16string Trimmed(const std::u16string& text)
{
    return U(Q(text).trimmed());
}

std::u16string WithExtension(const std::u16string& name, const char16_t* extension)
{
    // Eight spare units leave room for a dot, the three letters of "lnk" and the terminating zero:
    // a five-letter name gets 13 units and needs at most 10. The result is read back up to its
    // first zero.
    std::vector<char16_t> out(name.size() + 8, u'\0');
    ReplaceExtension(name.c_str(), extension, out.data());
    return std::u16string(out.data());
}

} // namespace

std::unique_ptr<CFolderTree> MakeFolderTreeAsOptionsSay(COptions* options, DirEntryRefCountPtr root)
{
    const std::int32_t archives =
        options ? ReadOptionGroup(
                      options->GetBrowserOptions(), [](const CBrowserOptions& o) { return o.ShowArchivesInTree; }, 0)
                : 0;
    const std::int32_t hidden =
        options ? ReadOptionGroup(
                      options->GetFileListOptions(), [](const CFileListOptions& o) { return o.ShowHiddenFiles; }, 0)
                : 0;
    return std::make_unique<CFolderTree>(std::move(root), archives, 1, hidden, 0);
}

std::unique_ptr<CFolderTree> MakeDialogFolderTree(IBrowser* browser)
{
    CDataManager* data = browser ? browser->GetDataManager() : nullptr;
    // Checked before the browser is used again below, so a null browser also ends here, as it
    // gives null data.
    if (!data || data->GetRootEntry().IsNull())
        return nullptr;
    return MakeFolderTreeAsOptionsSay(browser->GetOptions(), data->GetRootEntry());
}

CFolderPickerTreeCtrl::CFolderPickerTreeCtrl(IBrowser* browser, CFolderTree* model,
                                             std::function<void(HTREEITEM)> selected,
                                             std::function<void(HTREEITEM, bool)> edited)
    : CBaseFolderTreeCtrl(browser, model, nullptr, kChooserTreeStyle), m_selected(std::move(selected)),
      m_edited(std::move(edited))
{
}

BOOL CFolderPickerTreeCtrl::OnNotify(NMHDR* header, LRESULT* result)
{
    // Only hits on an item's icon or label are taken over here; a click anywhere else falls
    // through to the base control.
    if (header->code == NM_CLICK) {
        // A click moves the caret: the dialog picks one folder.
        UINT flags = 0;
        HTREEITEM item = HitTest(GetLastClickPoint(), &flags);
        if (item && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL))) {
            Select(item, TVGN_CARET, TVC_BYMOUSE);
            *result = 1;
            return TRUE;
        }
    }
    // The base control doesn't see selection changes from this tree; they end at the callback, so
    // picking a folder here stays a matter of the dialog.
    if (header->code == TVN_SELCHANGEDW) {
        if (m_selected)
            m_selected(reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem);
        *result = 0;
        return TRUE;
    }
    // The base has to run first because its result decides what is reported: zero after the begin
    // notice means the editor may open, non-zero after the end notice means the new label was
    // accepted. A refused edit or a cancelled rename is therefore not reported.
    const BOOL handled = CBaseFolderTreeCtrl::OnNotify(header, result);
    if (m_edited && header->code == TVN_BEGINLABELEDITW && *result == 0)
        m_edited(reinterpret_cast<NMTVDISPINFOW*>(header)->item.hItem, false);
    else if (m_edited && header->code == TVN_ENDLABELEDITW && *result)
        m_edited(reinterpret_cast<NMTVDISPINFOW*>(header)->item.hItem, true);
    return handled;
}

CFolderTreeChooserDlg::CFolderTreeChooserDlg(IBrowser* browser, QWidget* parent)
    : CDialog(kTemplate, parent), m_browser(browser)
{
}

CFolderTreeChooserDlg::~CFolderTreeChooserDlg()
{
    // The control goes before the model it points to. Deleting it here also detaches it from its
    // parent widget, so the widget's own clean-up of children doesn't delete it a second time.
    m_treeCtrl.reset();
    m_folderTree.reset();
}

BOOL CFolderTreeChooserDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_folderTree = MakeDialogFolderTree(m_browser);
    if (!m_folderTree)
        return -1;
    // The callback can fire while the control is still being set up or torn down, which is why the
    // handler tests m_treeCtrl before using it. No edit callback is passed, so label edits go
    // unreported.
    m_treeCtrl = std::make_unique<CFolderPickerTreeCtrl>(m_browser, m_folderTree.get(),
                                                         [this](HTREEITEM item) { OnTreeSelChanged(item); });
    QWidget* area = findChild<QWidget*>(QStringLiteral("treeArea"));
    // Without a "treeArea" widget in the template the tree becomes a direct child of the dialog
    // and gets no layout.
    QWidget* holder = area ? area : this;
    if (!m_treeCtrl->CreateFolderTree(TVS_SHOWSELALWAYS | TVS_LINESATROOT | TVS_HASBUTTONS, RECT{0, 0, 300, 300},
                                      holder, kTreeId))
        return -1;
    m_treeCtrl->SetDrawExpandGlyphs(FALSE);
    if (area) {
        auto* layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_treeCtrl.get());
    }
    m_treeCtrl->show();
    // OK is disabled before the first show, not after it: a selection made during OnFirstShow can
    // enable the button through the callback, and a later disable would undo that.
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(false);
    m_treeCtrl->OnFirstShow(FALSE);
    m_treeCtrl->setFocus();
    // FALSE follows the dialog convention that the focus has already been set, here to the tree.
    return FALSE;
}

void CFolderTreeChooserDlg::OnTreeSelChanged(HTREEITEM item)
{
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(item && m_treeCtrl && m_treeCtrl->GetItemState(item, TVIS_SELECTED) != 0);
}

void CFolderTreeChooserDlg::OnOK()
{
    // The entry is taken while the tree still exists and before the dialog ends, so the caller can
    // read it afterwards.
    m_chosenFolder = m_treeCtrl ? m_treeCtrl->GetItemEntry(m_treeCtrl->GetSelectedItem()) : DirEntryRefCountPtr();
    EndDialog(IDOK);
}

bool ContainsForbiddenNameCharacter(const std::u16string& name)
{
    return name.find_first_of(kForbidden) != std::u16string::npos;
}

std::u16string ProposedFavouriteName(const std::u16string& displayPath, bool isFolder)
{
    std::u16string path = displayPath;
    // Trailing slashes would leave an empty title: "/music/jazz/" becomes "/music/jazz" and then
    // "jazz". A lone "/" is kept by the size test, and its title comes out empty.
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    const std::size_t slash = path.rfind(u'/');
    std::u16string title = slash == std::u16string::npos ? path : path.substr(slash + 1);
    // Extensions are hidden from the user, so a file's title leaves its extension out.
    if (!isFolder)
        if (const std::size_t dot = title.rfind(u'.'); dot != std::u16string::npos && dot > 0)
            title.resize(dot);
    if (title.size() > 260)
        title.resize(260);
    std::u16string kept;
    // Forbidden characters are dropped, not replaced, after the cut to 260 units: "a:b" becomes
    // "ab".
    for (char16_t c : title)
        if (std::u16string_view(kForbidden).find(c) == std::u16string_view::npos)
            kept.push_back(c);
    return kept;
}

std::u16string FavouriteShortcutName(const std::u16string& name, bool isFolder)
{
    if (!isFolder)
        return WithExtension(name, u"lnk");
    // A final full stop serves as the extension's dot, so "Music" and "Music." both give
    // "Music.lnk".
    return !name.empty() && name.back() == u'.' ? name + u"lnk" : name + u".lnk";
}

FavouriteNameCheck CheckFavouriteName(std::u16string& name, bool isFolder)
{
    // Trimming serves only to detect a blank name; spaces around a valid name are kept.
    if (name.empty() || Trimmed(name).empty() || ContainsForbiddenNameCharacter(name) || name == u"." || name == u"..")
        return FavouriteNameCheck::Invalid;
    // Refuses names whose last dot is also the first character, such as ".abc"; ".a.b" passes,
    // since its last dot is at index 2.
    if (const std::size_t dot = name.rfind(u'.'); dot == 0)
        return FavouriteNameCheck::Invalid;
    // The shortcut is a file of its own: its name must fit the file system's limit.
    const std::u16string shortcut = FavouriteShortcutName(name, isFolder);
    // A folder name of 84 three-byte characters takes 252 bytes, and ".lnk" brings it to 256, one
    // too many; 83 characters give 253 and fit.
    if (Q(shortcut).toUtf8().size() > static_cast<qsizetype>(kMaxFileNameBytes))
        return FavouriteNameCheck::TooLong;
    // Written only once every check has passed, so a refused name is left as the user typed it.
    if (!isFolder)
        name = shortcut;
    return FavouriteNameCheck::Valid;
}

CAddToFavoritesDlg::CAddToFavoritesDlg(IBrowser* browser, QWidget* parent, const DirEntryRefCountPtr& entry)
    : CDialog(kTemplate, parent), m_entry(entry), m_browser(browser)
{
}

BOOL CAddToFavoritesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const std::u16string path = m_entry.IsNull() ? std::u16string() : m_entry->GetDisplayPath();
    const bool isFolder = !m_entry.IsNull() && m_entry->IsFolder(0, true, true);
    // Set after the base initialisation, so the proposal replaces whatever that put into the
    // field.
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kNameId)))
        edit->setText(Q(ProposedFavouriteName(path, isFolder)));
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(kPathId))) {
        label->setToolTip(Q(path));
        // The label may not have its final width yet, so the path is shortened for at least 300
        // pixels; the tooltip keeps it in full.
        label->setText(label->fontMetrics().elidedText(Q(path), Qt::ElideMiddle, std::max(label->width(), 300)));
    }
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(kIconId)); icon && !m_entry.IsNull())
        icon->setPixmap(CTreeCtrl::IconForIndex(orquil::trees::GetTreeIconIndex(m_entry)).pixmap(32, 32));
    EnableOk();
    return TRUE;
}

void CAddToFavoritesDlg::EnableOk()
{
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kNameId));
    // A lighter test than CheckFavouriteName: ".." enables OK and is then refused when the dialog
    // reads its fields.
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(edit && !edit->text().trimmed().isEmpty());
}

bool CAddToFavoritesDlg::OnCommand(int id, int code)
{
    if (id == kNameId && code == orquil::ui::notices::EN_CHANGE) {
        EnableOk();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

void CAddToFavoritesDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    QString text = Q(m_name);
    orquil::ui::DDX_Text(dx, kNameId, text);
    // When the fields are being filled there is nothing to check; validation belongs to the saving
    // direction alone.
    if (!dx->m_bSaveAndValidate)
        return;
    std::u16string name = U(text);
    const bool isFolder = !m_entry.IsNull() && m_entry->IsFolder(0, true, true);
    const FavouriteNameCheck check = CheckFavouriteName(name, isFolder);
    if (check != FavouriteNameCheck::Valid) {
        const std::u16string caption = U(windowTitle());
        ResourceTextMessageBox(orquil::lang::GetResourceHandle(), orquil::widgets::HandleFromWidget(this),
                               check == FavouriteNameCheck::TooLong ? kNameTooLongText : kInvalidNameText,
                               caption.c_str(), MB_OK | MB_ICONWARNING);
        // Marks the exchange as failed after the message, and the focus returns to the name for
        // another try. m_name keeps its earlier value.
        dx->m_failed = true;
        if (QWidget* edit = GetDlgItem(kNameId))
            edit->setFocus();
        return;
    }
    // For a file this is already the shortcut's name, as the check rewrote it; for a folder it is
    // the typed name without ".lnk".
    m_name = name;
}
