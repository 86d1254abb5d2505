#pragma once
// The search pane's content: the saved-searches strip, a task pane with the quick, basic and
// advanced forms, and the Search, Stop and New buttons. It collects the forms into one search
// request (code 30) for the frame, and follows the frame's notices of searches ending and of
// saved searches changing elsewhere.

#include "manage/search/CSearchAdvancedDlg.h"
#include "manage/search/CSearchBasicDlg.h"
#include "manage/search/CSearchQuickDlg.h"
#include "manage/search/SearchForms.h"
#include "core/Observable.h"

#include <QWidget>

#include <memory>

class CCategory;
class CSavedSearchWnd;
class CTaskWnd;
class QPushButton;

/// The whole form, kept by the frame while the Manage window gives way to another mode.
struct SearchFormState {
    int version = 256;
    DWORD paneFlags = 7;
    std::u16string savedSearchName;
    QuickSearchFormState quick;
    BasicSearchFormState basic;
    AdvancedSearchFormState advanced;
};

/// The strip of Search, Stop and New.
class CSearchControlButtonsDlg : public QWidget {
public:
    static constexpr int kTemplate = 232;
    static constexpr int kSearchId = 3795;
    static constexpr int kStopId = 3796;
    static constexpr int kNewId = 3797;

    CSearchControlButtonsDlg(ISearchActionSink* sink, QWidget* parent = nullptr);
    QPushButton* GetSearchButton() const { return m_search; }
    QPushButton* GetStopButton() const { return m_stop; }
    QPushButton* GetNewButton() const { return m_new; }

private:
    QPushButton* m_search;
    QPushButton* m_stop;
    QPushButton* m_new;
};

class CSearchMainWnd : public QWidget, public Observer, public ISearchActionSink {
public:
    static constexpr UINT kQuickCaption = 1237;
    static constexpr UINT kBasicCaption = 1238;
    static constexpr UINT kAdvancedCaption = 1239;
    static constexpr UINT kNewSearchQuestion = 1323;
    static constexpr UINT kEmptyBasicQuestion = 1339;

    explicit CSearchMainWnd(IBrowser* browser, QWidget* parent = nullptr,
                            std::u16string savedSearchFolder = GetSavedSearchFolder());
    ~CSearchMainWnd() override;

    void ResetForm(int searchType);
    void SearchInCategory(const CCategory& category);
    void SearchInFolder(DirEntryRefCountPtr entry);
    /// A new search of the calendar's date range: a quick search with the range as its advanced
    /// row, the advanced group open.
    void SearchInCalendarRange();
    void SaveFormState(SearchFormState& state);
    void RestoreFormState(const SearchFormState& state);

    void StartSearch();
    void StopSearch();
    void NewSearch();
    void TakeBrowserScope();
    void ApplySearchType();
    /// The task pane's background and both group styles from the colour scheme; on creation and
    /// whenever the system colours or the scheme change.
    void ApplyColors();

    // ISearchActionSink: the actions arrive posted.
    void PostAction(SearchAction action) override;
    void PostTakeBrowserScope() override;
    void PostApplySearchType() override;

    bool Update(Observable* observable, void* hint) override;

    CSearchQuickDlg* GetQuickForm() const { return m_quick; }
    CSearchBasicDlg* GetBasicForm() const { return m_basic; }
    CSearchAdvancedDlg* GetAdvancedForm() const { return m_advanced; }
    CSavedSearchWnd* GetSavedSearchWnd() const { return m_savedSearches; }
    CSearchControlButtonsDlg* GetButtons() const { return m_buttons; }
    CTaskWnd* GetTaskPane() const { return m_taskPane; }
    int GetGroup(int index) const { return m_groups[index]; }
    bool HasTreeRequest() const { return m_treeRequest; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    DWORD ExpandedGroups();
    void ExpandGroups(DWORD flags);
    void SetSearching(bool searching);
    void FitForm(QWidget* form);
    /// The category tree's "CategoryShowIcons", which the basic form's category list follows.
    bool CategoryShowIcons() const;

    IBrowser* m_browser;
    CTaskWnd* m_taskPane = nullptr;
    CSearchQuickDlg* m_quick = nullptr;
    CSearchBasicDlg* m_basic = nullptr;
    CSearchAdvancedDlg* m_advanced = nullptr;
    CSearchControlButtonsDlg* m_buttons = nullptr;
    CSavedSearchWnd* m_savedSearches = nullptr;
    int m_groups[3] = {0, 0, 0};
    bool m_treeRequest = false;
    bool m_observing = false;
};
