#include "browser/CPathBox.h"

#include "browser/IBrowser.h"
#include "browser/PathComboHistory.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "ui/bars/MenuResource.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>

#include <sys/stat.h>

namespace {

constexpr char16_t kPathBoxProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
constexpr char16_t kHistPathsValue[] = u"HistPaths";
constexpr UINT kPathBoxAppTitleString = 57344;

// Edit commands of the box's accelerator table.
constexpr int kEditClearCommand = 0xE120;
constexpr int kEditCopyCommand = 0xE122;
constexpr int kEditCutCommand = 0xE123;
constexpr int kEditPasteCommand = 0xE125;
constexpr int kEditSelectAllCommand = 0xE12A;
constexpr int kEditUndoCommand = 0xE12B;

/// Offline folders keep their items while the medium is away.
constexpr int kOfflineFolderKind = 3;

std::u16string TrimPathText(const std::u16string& text)
{
    return QString::fromStdU16String(text).trimmed().toStdU16String();
}

bool SameHistoryIdentity(LPCITEMIDLIST a, LPCITEMIDLIST b)
{
    if (!a || !b)
        return !a && !b;
    return IsSamePidl(a, b) != 0;
}

UniquePidl PathBoxItemList(const QComboBox& combo, int index)
{
    const QByteArray bytes = combo.itemData(index, kPathItemListRole).toByteArray();
    if (bytes.isEmpty())
        return nullptr;
    return PidlFromBytes(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

QVariant PathBoxListData(LPCITEMIDLIST list)
{
    if (!list)
        return {};
    const auto bytes = PidlBytes(list);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

/// The string with its "%s" replaced by the argument (the argument is never read as a format).
std::u16string FormatWithPath(std::u16string format, const std::u16string& path)
{
    const auto at = format.find(u"%s");
    if (at == std::u16string::npos)
        return format;
    return format.replace(at, 2, path);
}

/// A path of the system's length with no NUL in it; others are never handed to the file system.
bool IsUsablePathText(const std::u16string& text)
{
    return !text.empty() && text.size() <= kMaxShellPathLength && text.find(u'\0') == std::u16string::npos;
}

} // namespace

bool IsPathRootOrMountPoint(const std::u16string& path)
{
    QString native = QString::fromStdU16String(path);
    while (native.size() > 1 && native.endsWith(u'/'))
        native.chop(1);
    if (native == QLatin1String("/"))
        return true;
    if (!native.startsWith(u'/'))
        return false;
    const QByteArray here = native.toLocal8Bit();
    const QByteArray parent =
        (native.lastIndexOf(u'/') == 0 ? QStringLiteral("/") : native.left(native.lastIndexOf(u'/'))).toLocal8Bit();
    struct stat self {};
    struct stat up {};
    if (::stat(here.constData(), &self) != 0 || ::stat(parent.constData(), &up) != 0)
        return false;
    return self.st_dev != up.st_dev;
}

// ---- base ----

CBasePathBox::CBasePathBox(IBrowser* owner) : m_owner(owner) {}

CBasePathBox::~CBasePathBox() = default;

void CBasePathBox::ShowDropDown(BOOL show)
{
    QComboBox* combo = GetComboBox();
    if (!combo)
        return;
    combo->setFocus(Qt::OtherFocusReason);
    if (show)
        combo->showPopup();
    else
        combo->hidePopup();
}

BOOL CBasePathBox::GetSearchState(PathBoxState& out)
{
    out = PathBoxState{};
    if (m_scopeMode == kScopeTextSearch) {
        out.text = m_scopeText;
        out.iconIndex = -1;
        out.mode = kScopeTextSearch;
    }
    return TRUE;
}

void CBasePathBox::RestoreSearchState(const PathBoxState& state)
{
    if (!state.IsEmpty() && state.mode == kScopeTextSearch)
        SetScope(state.text, kScopeTextSearch, state.iconIndex, nullptr);
}

void CBasePathBox::Revert()
{
    m_cancelled = 1;
    QComboBox* combo = GetComboBox();
    if (!combo)
        return;
    if (IsDroppedDown()) {
        combo->hidePopup();
        combo->setFocus(Qt::OtherFocusReason);
    }
    combo->setEditText(QString::fromStdU16String(m_scopeText));
}

BOOL CBasePathBox::IsDroppedDown()
{
    QComboBox* combo = GetComboBox();
    return combo && combo->view() && combo->view()->isVisible() ? TRUE : FALSE;
}

int CBasePathBox::GetItemHeight(int index)
{
    QComboBox* combo = GetComboBox();
    if (!combo)
        return 0;
    if (index < 0)
        return combo->height();
    return combo->view() ? combo->view()->sizeHintForRow(0) : 0;
}

void CBasePathBox::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void CBasePathBox::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// ---- path box ----

CPathBox::CPathBox(IBrowser* owner) : CBasePathBox(owner) {}

CPathBox::~CPathBox()
{
    DestroyHandle();
}

BOOL CPathBox::Create(QWidget* parent, int id)
{
    setParent(parent);
    setProperty("controlId", id);
    setGeometry(0, 0, 200, 24);
    setFocusPolicy(Qt::StrongFocus);
    if (!CreateHandle({}, {}, this))
        return FALSE;
    show();
    return TRUE;
}

LRESULT CPathBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_DESTROY: OnDestroy(); return 0;
    default: return CBasePathBox::WindowProc(message, wParam, lParam);
    }
}

int CPathBox::OnCreate()
{
    if (!m_combo.Create(this, kComboId))
        return -1;
    if (COptions* options = m_owner ? m_owner->GetOptions() : nullptr) {
        m_browserOptions = options->GetBrowserOptions();
        auto guard = m_browserOptions.GetGuard();
        if (const CBrowserOptions* browser = guard.Lock())
            m_clearHistoryOnExit = browser->ClearHistoryOnExit != 0;
    }
    m_combo.setGeometry(rect());
    setFocusProxy(&m_combo);
    m_combo.SetSelectionHandlers([this] { OnDropDown(); }, [this] { OnSelEndOk(); }, [this] { OnSelEndCancel(); });
    if (QLineEdit* edit = m_combo.lineEdit()) {
        edit->installEventFilter(this);
        QObject::connect(edit, &QLineEdit::textEdited, this, [this] { EnsureFolderCompleter(); });
    }
    m_combo.installEventFilter(this);
    if (m_combo.view())
        m_combo.view()->installEventFilter(this);

    LoadPathComboHistory(&m_combo, kPathBoxProgramKey, kHistPathsValue, DataManager());
    m_combo.setCurrentIndex(-1);
    for (const orquil::ui::AcceleratorEntry& entry : orquil::ui::LoadAcceleratorResource(kAcceleratorTable))
        m_accelerators.emplace_back(entry.keys, entry.commandId);
    setFont(QApplication::font("QMenu"));
    return 0;
}

// The folder model reads the disk on a thread of its own: start it when the user first types, not
// in every frame that never needs it.
void CPathBox::EnsureFolderCompleter()
{
    if (QCompleter* current = m_combo.completer(); current && qobject_cast<QFileSystemModel*>(current->model()))
        return;
    auto* folders = new QFileSystemModel(this);
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders->setRootPath(QString());
    auto* completer = new QCompleter(folders, this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    m_combo.setCompleter(completer);
    if (QLineEdit* edit = m_combo.lineEdit()) {
        completer->setCompletionPrefix(edit->text());
        completer->complete();
    }
}

void CPathBox::OnDestroy()
{
    // Through the group taken at creation: the frame's option set may be gone by now.
    bool clear = m_clearHistoryOnExit;
    {
        auto guard = m_browserOptions.GetGuard();
        if (const CBrowserOptions* browser = guard.Lock())
            clear = browser->ClearHistoryOnExit != 0;
    }
    if (clear)
        m_combo.clear();
    RemovePrivateFolderEntries();
    SavePathComboHistory(&m_combo, kHistoryLimit, kPathBoxProgramKey, kHistPathsValue);
}

IEntryDataManager* CPathBox::DataManager()
{
    if (m_dataManager)
        return m_dataManager;
    return m_owner ? static_cast<IEntryDataManager*>(m_owner->GetDataManager()) : nullptr;
}

int CPathBox::GetPreferredHeight()
{
    return GetSafeHwnd() ? m_combo.sizeHint().height() : 0;
}

void CPathBox::resizeEvent(QResizeEvent*)
{
    if (width() > 0)
        m_combo.setGeometry(rect());
}

void CPathBox::SetEditText(const std::u16string& text)
{
    m_combo.setEditText(QString::fromStdU16String(text));
}

void CPathBox::SetScope(const std::u16string& text, int mode, int icon, LPCITEMIDLIST list)
{
    m_scopeText = text;
    m_scopeMode = mode;
    m_currentList = DuplicatePidl(list);
    DirEntryRefCountPtr folder;
    if (mode == kScopeFolders && m_owner && m_owner->GetSingleScopeFolder(folder)) {
        AddToHistory(icon);
        return;
    }
    SetEditText(m_scopeText);
    m_combo.SetItemIcon(-1);
}

void CPathBox::AddToHistory(int icon)
{
    SetEditText(m_scopeText);
    const QString text = QString::fromStdU16String(m_scopeText);
    for (int i = 0; i < m_combo.count(); ++i) {
        if (m_combo.itemText(i).compare(text, Qt::CaseInsensitive) != 0)
            continue;
        if (SameHistoryIdentity(PathBoxItemList(m_combo, i).get(), m_currentList.get())) {
            m_combo.removeItem(i);
            break;
        }
    }
    const QSignalBlocker quiet(&m_combo);
    m_combo.insertItem(0, text);
    m_combo.setItemData(0, PathBoxListData(m_currentList.get()), kPathItemListRole);
    m_combo.setItemData(0, icon, kPathItemImageRole);
    if (icon >= 0)
        m_combo.setItemIcon(0, SmallSystemIcon(icon));
    m_combo.SetItemIcon(icon);
    m_combo.setCurrentIndex(0);
}

void CPathBox::StartFileListFocusTimer()
{
    if (m_owner)
        if (const HWND frame = m_owner->GetFrameWnd())
            SetTimer(frame, kFileListFocusTimer, kFileListFocusDelay);
}

DirEntryRefCountPtr CPathBox::ResolveScope()
{
    IEntryDataManager* dataManager = DataManager();
    if (!dataManager)
        return {};
    if (m_currentList)
        return dataManager->GetDirEntryFromPidl(m_currentList.get());
    if (!IsUsablePathText(m_scopeText))
        return {};
    return dataManager->GetDirEntryFromPathString(m_scopeText, {});
}

void CPathBox::Navigate(const std::u16string& text, LPCITEMIDLIST list)
{
    const std::u16string path = TrimPathText(text);
    IEntryDataManager* dataManager = DataManager();
    DirEntryRefCountPtr entry;
    bool accepted = false;
    if (dataManager && list) {
        entry = dataManager->GetDirEntryFromPidl(list);
        accepted = !entry.IsNull() && entry->IsFolder(0, true) &&
                   (entry->GetKind() != kEntryOrdinary || entry->Exists() || IsPathRootOrMountPoint(entry->GetPath()));
    } else if (dataManager && IsUsablePathText(path)) {
        entry = dataManager->GetDirEntryFromPathString(path, {});
        if (!entry.IsNull() && entry->IsFolder(0, true)) {
            std::int64_t folderId = 0;
            const DirEntryRefCountPtr parent = entry->GetParent();
            accepted = entry->Exists(true) ||
                       (!parent.IsNull() && static_cast<int>(parent->GetFolderKind()) == kOfflineFolderKind) ||
                       (entry->EnsureFolderCatalogID(folderId, false) && folderId >= 1) ||
                       entry->GetKind() != kEntryOrdinary || entry->IsPrivateFolderRoot() ||
                       entry->GetShellFolder() != nullptr;
        }
    }
    if (accepted && m_owner) {
        CDirRefTable folders;
        folders.Add(entry);
        m_owner->BrowseFolders(folders, 0, 0);
        StartFileListFocusTimer();
        return;
    }
    const std::u16string message = FormatWithPath(orquil::lang::LoadString(kCannotBrowseString), path);
    const std::u16string title = orquil::lang::LoadString(kPathBoxAppTitleString);
    MessageBoxW(m_owner ? m_owner->GetFrameWnd() : GetSafeHwnd(), reinterpret_cast<LPCWSTR>(message.c_str()),
                reinterpret_cast<LPCWSTR>(title.c_str()), MB_OK | MB_ICONWARNING);
    const DirEntryRefCountPtr scope = ResolveScope();
    if (!scope.IsNull()) {
        AddToHistory(GetPathIconIndex(dataManager, nullptr, scope->GetPath(), FALSE));
        m_combo.setFocus(Qt::OtherFocusReason);
    } else {
        SetEditText(m_scopeText);
    }
}

void CPathBox::RemovePrivateFolderEntries()
{
    const std::u16string title = m_privateFolderTitle ? m_privateFolderTitle() : std::u16string();
    if (title.empty())
        return;
    const QString prefix = QString::fromStdU16String(title);
    for (int i = m_combo.count() - 1; i >= 0; --i)
        if (m_combo.itemText(i).startsWith(prefix, Qt::CaseInsensitive))
            m_combo.removeItem(i);
}

void CPathBox::OnDropDown()
{
    m_cancelled = 0;
    m_accepted = 0;
    for (int i = 0; i < m_combo.count(); ++i)
        OnGetDispInfo(i);
}

void CPathBox::OnSelEndCancel()
{
    if (m_accepted)
        return;
    m_cancelled = 1;
    if (IsDroppedDown())
        setFocus(Qt::OtherFocusReason);
    SetEditText(m_scopeText);
}

void CPathBox::OnSelEndOk()
{
    if (m_cancelled)
        return;
    m_accepted = 1;
    const int selected = m_combo.currentIndex();
    if (selected >= 0) {
        const UniquePidl list = PathBoxItemList(m_combo, selected);
        Navigate(m_combo.itemText(selected).toStdU16String(), list.get());
    }
    StartFileListFocusTimer();
}

void CPathBox::OnGetDispInfo(int index)
{
    if (index < 0 || index >= m_combo.count() || m_combo.itemData(index, kPathItemImageRole).toInt() != -1)
        return;
    const std::u16string text = m_combo.itemText(index).toStdU16String();
    if (text.empty())
        return;
    const int image = GetPathIconIndex(DataManager(), m_owner, text, FALSE);
    // Kept, so the item is not asked again.
    m_combo.setItemData(index, image, kPathItemImageRole);
    if (image >= 0)
        m_combo.setItemIcon(index, SmallSystemIcon(image));
}

bool CPathBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys typed into the path are the box's, not the frame's shortcuts.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched != m_combo.view()) {
        if (OnKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return CBasePathBox::eventFilter(watched, event);
}

bool CPathBox::OnKeyDown(QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (m_owner)
            m_owner->FocusNextPane(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Navigate(m_combo.currentText().toStdU16String(), nullptr);
        if (QLineEdit* edit = m_combo.lineEdit()) {
            edit->selectAll();
            edit->end(true);
            edit->selectAll();
        }
        return true;
    case Qt::Key_Escape: Revert(); return true;
    case Qt::Key_F4:
        if (IsDroppedDown())
            Revert();
        else
            ShowDropDown(TRUE);
        return true;
    default: return RunAccelerator(key);
    }
}

bool CPathBox::RunAccelerator(QKeyEvent* key)
{
    const QKeySequence pressed(key->keyCombination());
    QLineEdit* edit = m_combo.lineEdit();
    for (const auto& [keys, command] : m_accelerators) {
        if (keys.matches(pressed) != QKeySequence::ExactMatch || !edit)
            continue;
        switch (command) {
        case kEditSelectAllCommand: edit->selectAll(); break;
        case kEditCopyCommand: edit->copy(); break;
        case kEditCutCommand: edit->cut(); break;
        case kEditPasteCommand: edit->paste(); break;
        case kEditUndoCommand: edit->undo(); break;
        case kEditClearCommand: edit->del(); break;
        default: return false;
        }
        return true;
    }
    return false;
}
