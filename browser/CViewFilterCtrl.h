#pragma once
// The bar above the file list that names the browse scope: the path box and, when the browser's
// "ShowSimpleSearch" option is on, the quick search box at its right. The scope makes it when it is
// restored and asks it to show the scope after every change; the wrapper window places it. It also
// keeps what both boxes showed at each back/forward step, so a step can bring them back.

#include "browser/CPathBox.h"
#include "browser/CQuickSearch.h"
#include "platform/widgets/CWnd.h"

#include <QRect>

#include <map>
#include <optional>

class CViewFilter;
class QPushButton;
class IBrowser;
class IEntryDataManager;

/// What the bar keeps of its two boxes for one back/forward step.
struct ViewFilterCtrlState {
    bool valid = false;
    bool empty = true;
    QuickSearchState quickSearch;
    PathBoxState pathBox;

    void Clear() { *this = ViewFilterCtrlState{}; }
};

class CViewFilterCtrl : public CWnd {
public:
    static constexpr int kPathBoxId = 105;
    static constexpr int kQuickSearchId = 106;
    static constexpr int kMargin = 3;
    static constexpr int kQuickSearchWidth = 200;
    /// A bar wider than this gives the quick search its full width.
    static constexpr int kWideBarWidth = 600;
    /// The path box keeps this much before the quick search gets any room in a narrower bar.
    static constexpr int kPathBoxKeptWidth = 400;
    static constexpr int kBackgroundColor = 160;
    static constexpr int kCaptionTextColor = 143;
    /// The caption painted in selective browsing starts this far from the left edge.
    static constexpr int kCaptionIndent = 25;

    /// Where the two boxes go in a bar of that width; an empty search rectangle: no room for it.
    struct Placement {
        QRect pathBox;
        QRect quickSearch;
        /// Empty unless the full-screen button shows.
        QRect button;
    };
    /// buttonWidth 0: no full-screen button; else the button takes that much at the right.
    static Placement ComputePlacement(int barWidth, int boxHeight, bool withQuickSearch, int buttonWidth = 0);
    static constexpr int kFullScreenButtonId = 100;

    CViewFilterCtrl(CViewFilter* scope, IBrowser* browser);
    ~CViewFilterCtrl() override;

    /// Makes the bar and its boxes as a child of parent. showQuickSearch empty: the browser
    /// options' "ShowSimpleSearch" decides (on when the frame has no options).
    BOOL Create(QWidget* parent, std::optional<bool> showQuickSearch = std::nullopt);

    /// Shows the scope: in selective browsing the path box is hidden; otherwise the path box
    /// gets the scope's text, kind, icon and (for one folder) its item-ID list.
    void Refresh();
    /// The path box's height + 6; 6 without a path box.
    int GetDesiredHeight() const;
    /// Places the boxes for the bar's current width.
    void LayoutBoxes();

    /// Shows or hides the button that leaves full-screen mode, at the bar's right.
    void ShowFullScreenButton(bool shown);
    bool IsFullScreenButtonShown() const { return m_buttonShown; }
    QWidget* GetFullScreenButton() const { return m_fullScreenButton; }

    /// The data manager that resolves paths and icons (the frame's by default).
    void SetDataManager(IEntryDataManager* dataManager);

    CPathBox* GetPathBox() const { return m_pathBox; }
    CQuickSearch* GetQuickSearch() const { return m_quickSearch; }
    CViewFilter* GetScope() const { return m_scope; }
    /// The caption the bar paints in selective browsing; empty otherwise.
    const std::u16string& GetCaption() const { return m_caption; }

    /// Both boxes' states; valid when either box could give its state.
    ViewFilterCtrlState SaveState();
    /// Gives a valid state back to the boxes that exist.
    void RestoreState(const ViewFilterCtrlState& state);

    // Per back/forward step.
    void SaveStepState(int step);
    /// FALSE when nothing valid was kept for the step (the boxes are left alone).
    BOOL RestoreStepState(int step);
    /// Forgets the states of this step and every later one (a new branch of history starts).
    void ForgetStepsFrom(int step);
    const ViewFilterCtrlState* GetStepState(int step) const;

protected:
    void OnPaint(CDC* dc) override;
    void OnSize(int cx, int cy) override;

private:
    CViewFilter* m_scope;
    IBrowser* m_browser;
    IEntryDataManager* m_dataManager = nullptr;
    CPathBox* m_pathBox = nullptr;
    CQuickSearch* m_quickSearch = nullptr;
    std::map<int, ViewFilterCtrlState> m_stepStates;
    std::u16string m_caption;
    QPushButton* m_fullScreenButton = nullptr;
    int m_buttonWidth = 0;
    bool m_buttonShown = false;
};
