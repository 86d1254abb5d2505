#pragma once
// The selective-browsing pane at the far left of the file list (shown while the scope browses
// selectively): a caption strip with its pin on top; docked it takes its width beside the list,
// in auto-hide mode it lies collapsed to its grip and slides open over the list, and the group
// contents pane beside it follows each step.

#include "browser/CBasePane.h"
#include "browser/CSelectiveBrowsingInfoPane.h"
#include "browser/scope/SelectiveBrowsingTree.h"
#include "core/Observable.h"
#include "core/ui/CDpiScale.h"

#include <QIcon>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

class CWrapperWnd;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class CSelectiveBrowsingPane : public CBasePane, public Observer {
public:
    static constexpr int kControlId = 112;
    static constexpr int kDefaultWidth = 125;
    static constexpr int kInfoHeight = 75;
    static constexpr int kCaptionString = 2437;
    /// The frame's timer that gives the keyboard to the file list after a row selected in it.
    static constexpr UINT_PTR kFileListFocusTimer = 10;
    static constexpr UINT kFileListFocusDelay = 100;

    CSelectiveBrowsingPane(IBrowser* browser, CWrapperWnd* wrapper);
    ~CSelectiveBrowsingPane() override;

    /// A hidden clipped child of the frame named "SelectiveBrowsingPane".
    BOOL Create(QWidget* frame);
    using CWnd::Create;

    /// The screen's dots per inch for the default width and the caption height (tests inject).
    void SetDpi(int dpiX, int dpiY) { m_dpi = CDpiScale(dpiX, dpiY); }
    /// Where "SBPaneWidth" and "SBPaneAutoHide" live (the program key unless replaced).
    void SetRegistryPath(std::u16string path) { m_registryPath = std::move(path); }

    /// Moved in auto-hide mode: the contents pane is placed beside the new rectangle.
    BOOL OnPaneMoved(const RECT& rect) override;
    void UpdateInfoPane();
    CSelectiveBrowsingInfoPane* GetInfoPane() const { return m_pInfoPane; }
    /// The tree of the scope's sections below the caption: folders, organize rows and date ranges
    /// with their counts, filled again at every change of the scope.
    QTreeWidget* GetTree() const { return m_pTree; }
    /// Sections by head position (bit 0 Folders, 1 Organize, 2 Calendar).
    static constexpr unsigned kAllSbSections = 7;
    /// Fills the tree again. The refilled sections open with their groups; the others (all of them
    /// by default) keep what the user opened or closed.
    void RefreshTree(unsigned refilledSections = 0);
    /// The frame's scope notices (folders, history, dates, scope, categories, labels) refill the tree.
    bool Update(Observable* observable, void* hint) override;

    /// The row last clicked or right-clicked, for the frame's commands: its kind (20 when there is
    /// none or it is a head) and what it stands for.
    struct ContextItem {
        int kind = 20;
        orquil::scope::SelectiveBrowsingRow row;
    };
    ContextItem GetContextItem() const;
    /// A click on a row selects in the file list the entries that match it and then, on the
    /// frame's timer, gives the list the keyboard; on a head's options area (the band below its
    /// empty first row) it opens the head's menu, elsewhere on the head it selects nothing.
    /// `at` is the click in the tree's viewport; without it a head opens its menu. Nothing
    /// changes the scope.
    void ClickRow(QTreeWidgetItem* item, std::optional<QPoint> at = std::nullopt);
    /// Where a head's menu opens from, in the tree's viewport.
    QRect HeadOptionsArea(QTreeWidgetItem* head) const;
    /// The head drawn lit: the mouse is over its options area. Null otherwise.
    QTreeWidgetItem* GetHotHead() const;
    /// The row's menu (sub-menu kind of the tree's menu); the chosen command goes to the frame.
    void ShowRowMenu(QTreeWidgetItem* item, const QPoint& screenPoint);
    /// Runs a menu and answers the chosen command (0 for none); tests script it.
    using MenuRunner = std::function<UINT(QMenu& menu, const QPoint& screenPoint)>;
    static void SetMenuRunner(MenuRunner runner);
    /// Where the rows' icons come from: pictures by icon resource and a category's root icon
    /// number (0 for none). Without it the rows have no icons.
    struct IconSource {
        std::function<QIcon(UINT)> icon;
        std::function<std::uint32_t(std::int64_t categoryId)> categoryIcon;
    };
    void SetIconSource(IconSource source);
    /// The row an item shows; null for items of no row.
    const orquil::scope::SelectiveBrowsingRow* RowOf(const QTreeWidgetItem* item) const;

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(int cx, int cy) override;
    void OnTimer(UINT id) override { RunSlideTimer(id); }
    void OnSlideStep() override;

private:
    CWrapperWnd* m_pWrapper;
    CSelectiveBrowsingInfoPane* m_pInfoPane = nullptr;
    QTreeWidget* m_pTree = nullptr;
    /// The rows shown, without their children; each item keeps its index.
    std::vector<orquil::scope::SelectiveBrowsingRow> m_rows;
    int m_selectedRow = -1;
    IconSource m_icons;
    /// Where the button last went down in the tree, until its click is handled.
    std::optional<QPoint> m_clickSpot;
    /// The top-level index of the lit head; -1 none.
    int m_hotHead = -1;
    /// The mouse moved to at in the tree's viewport (nothing: it left).
    void TrackHotHead(std::optional<QPoint> at);
    /// The date rows' picture, in the scheme of the last fill.
    QIcon m_dateIcon;
    /// The icon of a row: none for heads and groups; organize rows only with "CategoryShowIcons".
    QIcon RowIcon(const orquil::scope::SelectiveBrowsingRow& row, bool showIcons) const;
    void AddRows(QTreeWidgetItem* parent, const std::vector<orquil::scope::SelectiveBrowsingRow>& children,
                 bool dimmed, const QColor& dim, bool showIcons);
    bool m_observing = false;
    CDpiScale m_dpi;
    std::u16string m_registryPath;
    bool m_saved = false;
};
