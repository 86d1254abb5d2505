#pragma once
// The quick search box beside the path box: the user types a text and presses Enter (or picks an
// earlier text) and the browser runs a simple search for it. The list holds the earlier texts,
// newest first, then three fixed items: a separator, the options item and the clear item. Up to
// ten texts are kept in the browser group's "SimpleSearchHistory".

#include "browser/CQSComboBoxEx.h"
#include "platform/base/WinTypes.h"
#include "platform/window/CWindowBase.h"

#include <QWidget>

#include <string>
#include <vector>

class IBrowser;

inline constexpr UINT WM_QUICKSEARCH_RUN = 0x0400 + 391;

/// What the view-filter bar keeps of the box per back/forward step.
struct QuickSearchState {
    std::vector<std::u16string> texts;
    /// -1 while the prompt is shown; -2 in an empty state.
    int selected = -2;
};

class CQuickSearch : public QWidget, public CWindowBase {
public:
    static constexpr int kComboId = 101;
    static constexpr int kFixedItems = 3;
    static constexpr int kStoredTexts = 10;
    static constexpr UINT kPromptString = 1561;
    static constexpr UINT kOptionsItemString = 21082;
    static constexpr UINT kClearItemString = 21083;
    static constexpr unsigned kQuickSearchPage = 10543;
    static constexpr UINT_PTR kFileListFocusTimer = 10;
    static constexpr unsigned kFileListFocusDelay = 50;

    explicit CQuickSearch(IBrowser* owner);
    ~CQuickSearch() override;

    BOOL Create(QWidget* parent, int id);
    int GetPreferredHeight();
    void ShowDropDown(BOOL show);
    void SetItemHeight(int index, int height);

    void FillList(BOOL clear);
    void SaveHistory();
    int AddToHistory(const std::u16string& text);
    /// fromList: an item was chosen in the dropped list.
    void RunSearch(bool fromList);
    void Revert();
    BOOL GetState(QuickSearchState& state);
    void RestoreState(const QuickSearchState& state);
    int GetSelection();
    void SelectOrPrompt(int index);

    // The combo box's drop-down notifications and the focus-left notice.
    void OnDropDown();
    void OnSelEndOk();
    void OnSelEndCancel();
    void OnFocusLeft();

    CQSComboBoxEx& GetCombo() { return m_combo; }
    int IsPromptShown() const { return m_promptShown; }
    int GetHistoryCount() const;
    const std::u16string& GetPromptText() const { return m_promptText; }
    BOOL IsDroppedDown();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int OnCreate();
    bool OnKeyDown(class QKeyEvent* key);
    void StartFileListFocusTimer();
    void SelectQuietly(int index);
    void SetEditText(const std::u16string& text);
    void ApplyItemHeight(int index);

    IBrowser* m_owner;
    int m_cancelled = 0;
    int m_accepted = 0;
    std::u16string m_currentText;
    std::u16string m_promptText;
    std::u16string m_separatorText;
    std::u16string m_optionsText;
    std::u16string m_clearText;
    CQSComboBoxEx m_combo;
    int m_promptShown = 1;
    int m_itemHeight = 0;
};
