/*
 * Runs the saved-search strip and its name prompt. The three search forms are optional pointers
 * that fill, or are filled from, one shared SavedSearchState, which is read from or written to a
 * file in the strip's folder. Changes the code makes to the list are wrapped in m_filling, so that
 * only a pick by the user loads a search. After a delete or a Save As the browser, if there is
 * one, gets a SavedSearchUT notice. Message boxes go through Ask and the name dialog through a
 * replaceable runner.
 */
#include "manage/search/CSavedSearchWnd.h"

#include "browser/IBrowser.h"
#include "browser/UpdateTypes.h"
#include "manage/search/CSearchAdvancedDlg.h"
#include "manage/search/CSearchBasicDlg.h"
#include "manage/search/CSearchQuickDlg.h"
#include "manage/search/SearchForms.h"
#include "platform/window/PromptService.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr UINT kConfirmDelete = 21419;
constexpr UINT kConfirmOverwrite = 21420;
constexpr UINT kLoadFailed = 21421;
constexpr UINT kSaveFailed = 21422;
constexpr UINT kInvalidName = 21423;
// Two wordings of the same question: this one when a saved search is selected and would be
// overwritten, the next when saving would ask for a new name.
constexpr UINT kSaveChangesSelected = 21566;
constexpr UINT kSaveChangesNew = 21567;
constexpr UINT kSaveText = 23960;
constexpr UINT kSaveAsText = 23961;
constexpr UINT kDeleteText = 23962;
constexpr UINT kSavedSearchesLabel = 23963;
constexpr UINT kNamePrompt = 23964;
constexpr UINT kNameTitle = 23965;

int Ask(UINT id, UINT type, QWidget* parent)
{
    return SearchMessageBox(parent, id, type);
}

// The static is built on first use and shared by the whole process. While it is empty,
// RunNameDialog shows the real dialog.
SavedSearchNameRunner& NameRunner()
{
    static SavedSearchNameRunner runner;
    return runner;
}

int RunNameDialog(CSavedSearchNameDlg& dialog)
{
    return NameRunner() ? NameRunner()(dialog) : dialog.exec();
}

// Strips spaces and tabs at both ends and keeps inner ones. For two spaces, "a b" and one space,
// first is 2 and the last kept index is 4, so 4 - 2 + 1 = 3 characters remain. Blank text returns
// early, because npos is no usable start for substr.
std::u16string Trim(const std::u16string& text)
{
    const std::size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

} // namespace

// Passing an empty runner brings the real dialog back.
void SetSavedSearchNameRunner(SavedSearchNameRunner runner)
{
    NameRunner() = std::move(runner);
}

// ---- The name dialog ----

CSavedSearchNameDlg::CSavedSearchNameDlg(std::u16string folder, std::u16string name, QWidget* parent)
    : QDialog(parent), m_folder(std::move(folder)), m_name(std::move(name)), m_edit(new QLineEdit(this))
{
    setWindowTitle(SearchText(kNameTitle));
    m_edit->setProperty("controlId", kNameEditId);
    m_edit->setMaxLength(kSavedSearchMaxName);
    m_edit->setText(QString::fromStdU16String(m_name));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSavedSearchNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSavedSearchNameDlg::reject);
    // OK stays disabled while the trimmed text is empty. The direct call below sets the state for
    // the initial name, since the signal was connected after setText.
    auto update = [this] { m_ok->setEnabled(!Trim(m_edit->text().toStdU16String()).empty()); };
    connect(m_edit, &QLineEdit::textChanged, this, update);
    update();
    auto* rows = new QVBoxLayout(this);
    rows->addWidget(new QLabel(SearchText(kNamePrompt), this));
    rows->addWidget(m_edit);
    rows->addWidget(buttons);
}

// Closes the dialog only after the checks pass; a failed check returns with the dialog still open.
// The trimmed name is put back into the edit, so the user sees the text that is checked and later
// returned.
void CSavedSearchNameDlg::accept()
{
    const std::u16string name = Trim(m_edit->text().toStdU16String());
    m_edit->setText(QString::fromStdU16String(name));
    if (name.empty())
        return;
    if (HasInvalidSavedSearchNameCharacter(name)) {
        Ask(kInvalidName, MB_OK | MB_ICONINFORMATION, this);
        m_edit->setFocus();
        return;
    }
    // An empty folder skips the overwrite question. Any answer but Yes returns to the edit, so the
    // user can choose another name.
    if (!m_folder.empty() && SavedSearchFileExists(m_folder, name) &&
        Ask(kConfirmOverwrite, MB_YESNO | MB_ICONQUESTION, this) != IDYES) {
        m_edit->setFocus();
        return;
    }
    m_name = name;
    QDialog::accept();
}

// The initial name is dropped, so GetName returns an empty string after a cancel instead of the
// name the dialog opened with.
void CSavedSearchNameDlg::reject()
{
    m_name.clear();
    QDialog::reject();
}

bool ConfirmDeleteSavedSearch(const std::u16string& folder, const std::u16string& name, QWidget* parent)
{
    if (name.empty() || Ask(kConfirmDelete, MB_YESNO | MB_ICONQUESTION, parent) != IDYES)
        return false;
    DeleteSavedSearchFile(folder, name);
    return true;
}

// The dialog gets the folder, so a new name that is already taken has been confirmed by the time
// the file is renamed.
std::u16string PromptRenameSavedSearch(const std::u16string& folder, const std::u16string& oldName, QWidget* parent)
{
    CSavedSearchNameDlg dialog(folder, oldName, parent);
    if (RunNameDialog(dialog) != QDialog::Accepted)
        return {};
    RenameSavedSearchFile(folder, oldName, dialog.GetName());
    return dialog.GetName();
}

// ---- The strip ----

CSavedSearchWnd::CSavedSearchWnd(CSearchQuickDlg* quick, CSearchBasicDlg* basic, CSearchAdvancedDlg* advanced,
                                 IBrowser* browser, QWidget* parent, std::u16string folder)
    : QWidget(parent), m_quick(quick), m_basic(basic), m_advanced(advanced), m_browser(browser),
      m_folder(std::move(folder)), m_list(new QComboBox(this)), m_menuButton(new QToolButton(this)),
      m_deleteButton(new QPushButton(SearchText(kDeleteText), this))
{
    setObjectName(QStringLiteral("SavedSearchWnd"));
    m_list->setProperty("controlId", kListId);
    m_menuButton->setProperty("controlId", kMenuButtonId);
    m_deleteButton->setProperty("controlId", kDeleteButtonId);
    auto* menu = new QMenu(this);
    QAction* save = menu->addAction(SearchText(kSaveText));
    save->setData(kSaveCommand);
    QAction* saveAs = menu->addAction(SearchText(kSaveAsText));
    saveAs->setData(kSaveAsCommand);
    connect(save, &QAction::triggered, this, [this] { OnSave(); });
    connect(saveAs, &QAction::triggered, this, [this] { SaveSearchAs(); });
    m_menuButton->setText(SearchText(kSaveText));
    m_menuButton->setMenu(menu);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { OnDelete(); });
    // RefillList and SelectName raise this signal too, and m_filling keeps them from loading a
    // search. Index -1 means no selection and loads nothing. The name is already selected here,
    // hence select is false.
    connect(m_list, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling && index >= 0)
            LoadSearch(GetSelectedName(), false);
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->addWidget(new QLabel(SearchText(kSavedSearchesLabel), this));
    row->addWidget(m_list, 1);
    row->addWidget(m_menuButton);
    row->addWidget(m_deleteButton);
    RefillList();
}

// Rebuilds the list from the folder and leaves nothing selected; callers that want a selection
// must call SelectName afterwards.
void CSavedSearchWnd::RefillList()
{
    std::vector<std::u16string> names;
    ListSavedSearches(m_folder, names);
    m_filling = true;
    m_list->clear();
    for (const std::u16string& name : names)
        m_list->addItem(QString::fromStdU16String(name));
    // A combo box selects its first item when it goes from empty to filled, so the selection has
    // to be cleared again after the loop.
    m_list->setCurrentIndex(-1);
    m_filling = false;
    m_list->setEnabled(m_list->count() > 0);
    m_deleteButton->setEnabled(m_list->count() > 0);
}

std::u16string CSavedSearchWnd::GetSelectedName() const
{
    return m_list->currentIndex() >= 0 ? m_list->currentText().toStdU16String() : std::u16string();
}

// Selects without loading. The comparison ignores case, so "Holiday" finds an item "holiday". A
// name that is not in the list leaves the current selection as it is.
void CSavedSearchWnd::SelectName(const std::u16string& name)
{
    m_filling = true;
    if (name.empty()) {
        m_list->setCurrentIndex(-1);
    } else {
        const QString wanted = QString::fromStdU16String(name);
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0) {
                m_list->setCurrentIndex(i);
                break;
            }
    }
    m_filling = false;
}

// The file is read into a record before a form is touched, so a failed read leaves the forms with
// their old contents. With select set, the list is moved to the name as well, quietly.
void CSavedSearchWnd::LoadSearch(const std::u16string& name, bool select)
{
    if (name.empty())
        return;
    SavedSearchState record;
    if (!ReadSavedSearchFile(m_folder, m_browser, name, record)) {
        Ask(kLoadFailed, MB_OK | MB_ICONWARNING, this);
        return;
    }
    if (m_quick)
        m_quick->LoadSavedSearch(record);
    if (m_basic)
        m_basic->LoadSavedSearch(record);
    if (m_advanced)
        m_advanced->LoadCriteria(record);
    if (select)
        SelectName(name);
}

// Gathers the forms into one record and writes it under the name. It asks nothing about an
// existing file; for Save As the name dialog has already done so.
bool CSavedSearchWnd::SaveSearch(const std::u16string& name)
{
    SavedSearchState record;
    if (m_quick)
        m_quick->StoreSavedSearch(record);
    if (m_basic)
        m_basic->StoreSavedSearch(record);
    if (m_advanced)
        m_advanced->StoreCriteria(record);
    if (!WriteSavedSearchFile(m_folder, m_browser, name, record)) {
        Ask(kSaveFailed, MB_OK | MB_ICONWARNING, this);
        return false;
    }
    return true;
}

bool CSavedSearchWnd::SaveSearchAs()
{
    CSavedSearchNameDlg dialog(m_folder, {}, this);
    if (RunNameDialog(dialog) != QDialog::Accepted || !SaveSearch(dialog.GetName()))
        return false;
    // The new name is not in the list until it is refilled, so SelectName has to come second.
    RefillList();
    SelectName(dialog.GetName());
    if (m_browser) {
        SavedSearchUT saved(CString(), CString(), 1, 0);
        m_browser->ShowPaneAndNotify(&saved);
    }
    return true;
}

void CSavedSearchWnd::OnSave()
{
    const std::u16string name = GetSelectedName();
    if (name.empty())
        SaveSearchAs();
    else
        SaveSearch(name);
}

// Returns true only when something was saved. False covers three cases: nothing was modified, the
// user declined, or the save was cancelled or failed.
bool CSavedSearchWnd::AskToSaveChanges()
{
    const bool changed = (m_quick && m_quick->IsModified()) || (m_basic && m_basic->IsModified()) ||
                         (m_advanced && m_advanced->IsModified());
    if (!changed)
        return false;
    const std::u16string name = GetSelectedName();
    if (Ask(name.empty() ? kSaveChangesNew : kSaveChangesSelected, MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return false;
    return name.empty() ? SaveSearchAs() : SaveSearch(name);
}

void CSavedSearchWnd::ResetSearch()
{
    if (m_quick)
        m_quick->Reset();
    if (m_basic)
        m_basic->Reset();
    if (m_advanced)
        m_advanced->ClearCriteria();
    // An empty name clears the selection without loading anything, so the emptied forms stay
    // empty.
    SelectName({});
}

// SelectName is quiet, so the search is loaded once, by the explicit call. After the refill a name
// not in the list leaves no selection, GetSelectedName gives an empty string and LoadSearch
// returns at once.
void CSavedSearchWnd::ShowSavedSearch(const std::u16string& name)
{
    RefillList();
    SelectName(name);
    LoadSearch(GetSelectedName(), false);
}

// The refill drops the selection, so it is read first and restored unless it was the deleted
// search.
void CSavedSearchWnd::RefillAfterDelete(const std::u16string& deleted)
{
    const std::u16string selected = GetSelectedName();
    RefillList();
    if (selected != deleted)
        SelectName(selected);
}

// A selected search stays selected under its new name: with "a" selected and renamed to "b", "b"
// is selected after the refill. Another selection is restored unchanged.
void CSavedSearchWnd::RefillAfterRename(const std::u16string& oldName, const std::u16string& newName)
{
    const std::u16string selected = GetSelectedName();
    RefillList();
    SelectName(selected == oldName ? newName : selected);
}

void CSavedSearchWnd::OnDelete()
{
    const std::u16string name = GetSelectedName();
    if (!ConfirmDeleteSavedSearch(m_folder, name, this))
        return;
    SavedSearchUT deleted(CString(name), CString(), 3, 0);
    // With a browser the list is not refilled here, only the notice goes out; without one the
    // strip refills itself.
    if (m_browser)
        m_browser->ShowPaneAndNotify(&deleted);
    else
        RefillAfterDelete(name);
}

// Return loads the selected search again, which picking the same item cannot do because the index
// does not change. Escape is accepted and dropped, so it does not travel on to the parent widget.
void CSavedSearchWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        LoadSearch(GetSelectedName(), false);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
