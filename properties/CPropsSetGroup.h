#pragma once
// What the Organize tab's two groups share: the set combo box whose last entry opens the sets
// dialog, nine quick-assign buttons for the current set's first nine records, and the keyword or
// category tree with check boxes below them, fitted into the height the container offers.

#include "core/Observable.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowMessages.h"
#include "properties/CPropertyDialog.h"
#include "properties/CPropsItemSets.h"

#include <QFont>

#include <array>
#include <functional>
#include <memory>
#include <string>

class CBaseCategoryTree;
class CCategoryTreeCtrl;
class CFlatComboBox;
class CPropertyBar2;
class CZELButtonST;
class IBrowser;

class CPropsSetGroup : public CPropsGroup, public CWindowBase, public Observer {
public:
    static constexpr DWORD kMsgButtonStyles = 1010;
    static constexpr DWORD kMsgButtonLabels = WM_USER + 69;
    static constexpr DWORD kMsgScrollSync = WM_USER + 100;
    static constexpr DWORD kMsgStopRedraw = WM_USER + 404;
    static constexpr DWORD kMsgFitTree = WM_USER + 405;
    static constexpr int kTreeId = 100;
    static constexpr int kFirstButtonId = 22541;
    static constexpr int kButtonCount = 9;

    /// What differs between the keyword and the category side.
    struct Traits {
        const char16_t* key;
        UINT editSetsText; // the combo box's last entry
        UINT cueBanner;
        UINT missingItemText; // asked before a deleted item is made again
        UINT titleText;
        int comboId;
        DWORD treeStyle;
        bool keywords;
    };

    /// Runs the sets dialog modally; the set to select afterwards (empty for none). Tests put
    /// their own in place of the real dialogs.
    using SetsDialogRunner = std::function<std::u16string(QWidget* parent, bool keywords)>;
    static void SetSetsDialogRunner(SetsDialogRunner runner);

    CPropsSetGroup(QWidget* owner, CPropertyBar2* bar, IBrowser* frame, const Traits& traits);
    ~CPropsSetGroup() override;

    BOOL CreateGroup(QWidget* container) override;
    int FitToHeight(int offered) override;
    int GetContentHeight() override;
    /// Reloads the sets, refills the combo box and relabels the buttons.
    virtual void Refresh();
    /// Called once by the tab after creating the group; its answer is not used.
    int AfterCreate() { return -1; }

    bool Update(Observable* observable, void* hint) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Fills the combo box with the set names (sorted without case) and the dialog entry, and
    /// selects the given name without case.
    void FillSetCombo(const std::u16string& select);
    /// Labels the buttons from the current set; saves all sets when asked.
    void LabelButtons(bool save);
    /// Italics and colours of the buttons from the tree's assignment states.
    void StyleButtons();
    void ClickButton(int index);
    void OnComboSelChange();
    /// Lays the controls out for the width.
    void Layout(int width);

    CCategoryTreeCtrl* GetTreeCtrl() const { return m_tree; }
    CFlatComboBox* GetSetCombo() const { return m_combo; }
    CZELButtonST* GetSetButton(int index) const { return m_buttons[static_cast<std::size_t>(index)]; }
    CTree::Node* GetButtonNode(int index) const { return m_nodes[static_cast<std::size_t>(index)]; }
    CItemSets& GetSets() { return *m_sets; }
    const std::u16string& GetCurrentSetName() const { return m_currentName; }
    CBaseCategoryTree* GetItemTree() const;
    int GetTreeTop() const { return m_treeTop; }

protected:
    /// Controls above the combo box (the keyword text); their bottom, 0 without.
    virtual int LayoutTop(int width)
    {
        (void)width;
        return 0;
    }
    virtual void OnCategoriesRefresh(std::int32_t value);
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    int ScaledH() const;
    void FitTree(bool relayout);
    void ApplyColours();

    CPropertyBar2* m_bar;
    IBrowser* m_frame;
    Traits m_traits;
    CCategoryTreeCtrl* m_tree = nullptr;
    CFlatComboBox* m_combo = nullptr;
    std::array<CZELButtonST*, kButtonCount> m_buttons{};
    std::array<CTree::Node*, kButtonCount> m_nodes{};
    QFont m_normalFont;
    QFont m_italicFont;
    std::u16string m_currentName;
    std::unique_ptr<CItemSets> m_sets;
    bool m_observing = false;
    bool m_stylesQueued = false;
    int m_treeTop = 0;
    int m_treeHeight = 0;
    int m_lastContentHeight = -1;
};
