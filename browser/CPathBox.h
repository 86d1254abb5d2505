#pragma once
// The editable path field above the browser's file list, with the history of visited folders.
// It shows the browse scope as text; a typed path (Enter) or a picked history item browses there.
// The history is read from "HistPaths" when the box is made and written when it is destroyed.

#include "browser/CMyComboBoxEx.h"
#include "core/LockedSharedRef.h"
#include "core/ShellItemList.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "options/BrowserOptions.h"
#include "platform/base/WinTypes.h"
#include "platform/window/CWindowBase.h"

#include <QKeySequence>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class IBrowser;
class IEntryDataManager;
class QComboBox;
class QKeyEvent;

/// What the view-filter bar keeps of the box per back/forward step.
struct PathBoxState {
    std::u16string text;
    int iconIndex = -1;
    int mode = 0;
    bool IsEmpty() const { return text.empty() && iconIndex == -1 && mode == 0; }
};

class CBasePathBox : public QWidget, public CWindowBase {
public:
    /// Scope kinds the box tells apart.
    static constexpr int kScopeFolders = 1;
    static constexpr int kScopeTextSearch = 8;

    explicit CBasePathBox(IBrowser* owner);
    ~CBasePathBox() override;

    virtual BOOL Create(QWidget* parent, int id) = 0;
    virtual int GetPreferredHeight() = 0;
    /// Focus to the combo box and its list shown or hidden.
    virtual void ShowDropDown(BOOL show);
    virtual void SetScope(const std::u16string& text, int mode, int icon, LPCITEMIDLIST list) = 0;
    virtual BOOL GetSearchState(PathBoxState& out);
    virtual void RestoreSearchState(const PathBoxState& state);
    virtual QComboBox* GetComboBox() = 0;

    /// Abandons the edit: the list closes and the scope text comes back.
    void Revert();
    BOOL IsDroppedDown();
    int GetItemHeight(int index);
    const std::u16string& GetScopeText() const { return m_scopeText; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    IBrowser* m_owner;
    int m_cancelled = 0;
    int m_accepted = 0;
    std::u16string m_scopeText;
    /// The kind of the scope last given (the bar gives it after every scope change).
    int m_scopeMode = 0;
};

class CPathBox : public CBasePathBox {
public:
    static constexpr int kComboId = 100;
    static constexpr unsigned kAcceleratorTable = 3829;
    static constexpr int kHistoryLimit = 20;
    static constexpr UINT kCannotBrowseString = 17161;
    static constexpr UINT_PTR kFileListFocusTimer = 10;
    static constexpr unsigned kFileListFocusDelay = 50;

    explicit CPathBox(IBrowser* owner);
    ~CPathBox() override;

    /// The data manager that resolves paths (the frame's by default).
    void SetDataManager(IEntryDataManager* dataManager) { m_dataManager = dataManager; }
    /// The private folder's title: history items under it are never stored.
    void SetPrivateFolderTitle(std::function<std::u16string()> title) { m_privateFolderTitle = std::move(title); }

    BOOL Create(QWidget* parent, int id) override;
    int GetPreferredHeight() override;
    void SetScope(const std::u16string& text, int mode, int icon, LPCITEMIDLIST list) override;
    QComboBox* GetComboBox() override { return &m_combo; }
    CMyComboBoxEx& GetFlatCombo() { return m_combo; }

    /// Browses to the text (or the history item's list); a warning when it cannot be browsed.
    void Navigate(const std::u16string& text, LPCITEMIDLIST list);
    void AddToHistory(int icon);
    void RemovePrivateFolderEntries();

    // The combo box's drop-down notifications.
    void OnDropDown();
    void OnSelEndOk();
    void OnSelEndCancel();
    /// Fills an item's image when it was inserted without one.
    void OnGetDispInfo(int index);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int OnCreate();
    void OnDestroy();
    bool OnKeyDown(QKeyEvent* key);
    bool RunAccelerator(QKeyEvent* key);
    void StartFileListFocusTimer();
    IEntryDataManager* DataManager();
    DirEntryRefCountPtr ResolveScope();
    void SetEditText(const std::u16string& text);
    void EnsureFolderCompleter();

    CMyComboBoxEx m_combo;
    std::vector<std::pair<QKeySequence, int>> m_accelerators;
    UniquePidl m_currentList;
    IEntryDataManager* m_dataManager = nullptr;
    std::function<std::u16string()> m_privateFolderTitle;
    /// The browser options as the box was made; the last known "ClearHistoryOnExit" stands in
    /// when the frame's option set went first.
    LockedSharedRef<CBrowserOptions> m_browserOptions;
    bool m_clearHistoryOnExit = false;
};

/// "/" or the mount point of a file system.
bool IsPathRootOrMountPoint(const std::u16string& path);
