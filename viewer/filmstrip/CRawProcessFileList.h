#pragma once
// The controller behind the viewer's filmstrips: one row of bare thumbnails of the frame's
// pictures, filtered for the mode (View, Develop, Edit). The selection follows the frame's current
// picture; picking another one switches the frame to it a moment later (30 ms, so that a held key
// or a held button does not decode every picture it passes). In Develop several pictures may be
// selected and a context menu copies, pastes and resets develop settings and applies presets.

#include "browser/CFileListControllerBase.h"
#include "browser/CFileListCtrl.h"
#include "core/Observable.h"
#include "filemodel/CDirRefTable.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class Viewer;
class CRawProcessFileList;
class DevelopPresetList;
class CDevelopParams;
struct DevelopGroupMask;
class QMenu;

/// The filmstrip's list window: one row, single selection outside Develop.
class CRawProcessFileListCtrl : public CFileListCtrl {
public:
    explicit CRawProcessFileListCtrl(CRawProcessFileList* list);

    CRawProcessFileList* m_pList;

    /// The list lays out one row and never wraps.
    void SetSingleRow();
    void SetSingleSelect(bool single);
    bool IsSingleSelect() const { return m_singleSelect; }

protected:
    BOOL OnListKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnListItemChanged() override;
    BOOL OnListLButtonDown(UINT flags, POINT point) override;
    void OnListRButtonDown(UINT flags, POINT point) override;
    void OnListItemDoubleClick(int item, POINT point) override;
    void OnListContextMenu(POINT point, BOOL keyboard) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_singleSelect = true;
};

class CRawProcessFileList : public CFileListControllerBase {
public:
    /// Control id of the list window in its parent.
    static constexpr int kListId = 100;
    /// The two one-shot timers of the selection: switch the frame, or only take the item.
    static constexpr int kActivateTimer = 1;
    static constexpr int kSelectTimer = 2;
    static constexpr int kActivateDelayMs = 30;
    static constexpr int kThumbnailSide = 60;
    /// The context menu's items; preset n is item n (from 1).
    static constexpr WORD ID_DEVELOP_COPYSETTINGS = 27223;
    static constexpr WORD ID_DEVELOP_PASTESETTINGS = 27224;
    static constexpr WORD ID_DEVELOP_RESETSETTINGS = 27447;

    CRawProcessFileList(Viewer* frame, QWidget* parent, const RECT& rect);
    ~CRawProcessFileList() override;

    CRawProcessFileListCtrl* GetList() const { return m_pListCtrl; }
    Viewer* GetFrame() const { return m_pFrame; }
    QWidget* GetParentWnd() const { return m_pParentWnd; }

    /// Takes the images of the table (the callers empty the list first) and shows those the mode takes.
    void SetEntries(const CDirRefTable& entries, int mode);
    void ApplyMode(int mode);
    int GetMode() const { return m_nMode; }
    bool IsMultiSelect() const { return m_bMultiSelect != 0; }
    void SelectEntry(const DirEntryRefCountPtr& entry, BOOL centre);
    void SelectIndex(int index, BOOL centre);
    /// The saved copy of the current picture goes in right after it.
    void InsertEntryAfter(const DirEntryRefCountPtr& existing, const DirEntryRefCountPtr& added);
    void ClearList();
    /// Shows the current item in the frame; FALSE when nothing was switched.
    BOOL ActivateCurrent(BOOL doSwitch);
    const CDirRefTable& GetAllEntries() const { return m_allEntries; }
    /// The item the list keeps as its current one (-1 for none).
    int GetCurrentIndex() const;

    /// The frame clears it while it selects its current picture itself, so nothing echoes back.
    BOOL m_bAutoActivate = TRUE;

    // The selection timers: the list starts them, tests fire them by hand.
    void OnTimer(int id);
    bool IsTimerPending(int id) const;
    /// The list reports a selection change made by the keyboard or by a click.
    void OnItemChanged();

    /// The Develop menu over the selection; null outside Develop or off an item.
    std::unique_ptr<QMenu> BuildContextMenu(POINT clientPoint);
    void ShowContextMenu(POINT clientPoint) override;
    /// Runs one of the context menu's choices.
    void RunMenuCommand(int id);
    bool HasDevelopChanges();
    void PasteDevelopSettings();
    void ApplyPresetSettings(const std::u16string& settings, const std::u16string& name);
    void ApplyDevelopSettings(const CDevelopParams& params, const DevelopGroupMask& mask, const std::u16string& title);
    void ResetDevelopSettings();
    void CopyDevelopSettings();

    /// How the menu runs; tests answer with an item of their choice.
    using MenuRunner = std::function<int(QMenu& menu, QPoint globalPoint)>;
    static void SetMenuRunner(MenuRunner runner);

    // The list's slots.
    void BeginDrag() override {}
    BOOL CanEditItemName(int) override { return FALSE; }
    BOOL IsThumbnailsView() override { return TRUE; }
    BOOL IsDetailsView() override { return FALSE; }
    BOOL IsTilesView() override { return FALSE; }
    BOOL IsThumbnailDetailsView() override { return FALSE; }
    BOOL ShowsThumbnails() override { return TRUE; }
    int GetViewMode() override { return 0; }
    BOOL IsFilmstripMode() override { return FALSE; }
    BOOL AreInfoTipsEnabled() override { return FALSE; }
    BOOL UsesEmbeddedThumbnails() override { return FALSE; }
    void GetThumbnailSize(SIZE& size) override { size = SIZE{kThumbnailSide, kThumbnailSide}; }
    // The thumbnails are bare: no info lines, overlays, badges or decorations.
    BOOL HasAnyOverlay() override { return FALSE; }
    BOOL HasCornerOverlays() override { return FALSE; }
    BOOL HasIconOverlays() override { return FALSE; }
    BOOL GetOverlaySwitch(int) override { return FALSE; }
    int GetThumbsFieldCount() override { return 0; }
    int GetThumbsLineTotal() override { return 0; }
    BOOL AreLabelsShown() override { return FALSE; }
    void DrawOverlays(int, QPainter&, const RECT&, BOOL) override {}
    void DrawHotSpots(int, QPainter&, const RECT&, int) override {}
    BOOL OnHotSpotClick(int, const RECT&, POINT, BOOL) override { return FALSE; }
    DROPEFFECT OnDragEnter(QWidget*, DWORD, POINT) override { return 0; }
    DROPEFFECT OnDragOver(QWidget*, DWORD, POINT) override { return 0; }
    BOOL OnDrop(QWidget*, DROPEFFECT, POINT, CDirRefTable&, CDirRefTable&, CDirRefTable&, CDirRefTable&) override
    {
        return FALSE;
    }
    void OnDragLeave(QWidget*) override {}

    /// Whether the entry is listed in the mode (0 View, 1 Develop, 2 Edit): in a session what the
    /// session opens, for Develop only a file of exactly one page.
    static bool IsEntryShownInMode(const DirEntryRefCountPtr& entry, int mode);

protected:
    /// Whether the list lives in the second-monitor window (its double click goes there).
    virtual bool IsInSecondMonitorWindow() const { return false; }
    /// The filmstrip keeps one row; a list with room wraps into a grid.
    virtual bool IsSingleRowList() const { return true; }
    /// The state the selection timers look at; the mouse and keyboard of the moment by default.
    virtual bool IsLeftButtonDown() const;
    /// The frame switched to the item: the parent's buttons and palette follow.
    virtual void OnActivated(const DirEntryRefCountPtr& entry);

    friend class CRawProcessFileListCtrl;
    CRawProcessFileListCtrl* m_pListCtrl = nullptr;
    Viewer* m_pFrame;
    QWidget* m_pParentWnd;
    BOOL m_bMultiSelect = FALSE;
    CDirRefTable m_allEntries;
    int m_nMode = 0;
    std::unique_ptr<DevelopPresetList> m_pPresets;

private:
    void StartTimer(int id);
    void SelectIndexNow(int index, BOOL centre);
    void Reload(int current);
    QTimer m_timers[2];
    bool m_inItemChange = false;
};

/// The thumbnail list of the second-monitor window: a grid over the whole window, whose double
/// click belongs to that window. With room to spare its thumbnails are as the Manage file list's
/// options make them (size, spacing, names and information lines), and they follow those options
/// when they change.
class CSecondMonitorFLController : public CRawProcessFileList, public Observer {
public:
    CSecondMonitorFLController(Viewer* frame, QWidget* parent, const RECT& rect);
    ~CSecondMonitorFLController() override;
    /// The window has room: the thumbnails take the size the thumbnail options give the file list.
    void GetThumbnailSize(SIZE& size) override { CFileListControllerBase::GetThumbnailSize(size); }
    BOOL AreLabelsShown() override { return CFileListControllerBase::AreLabelsShown(); }
    int GetThumbsFieldCount() override { return CFileListControllerBase::GetThumbsFieldCount(); }
    int GetThumbsLineTotal() override { return CFileListControllerBase::GetThumbsLineTotal(); }
    /// Changed options (code 37): the grid is laid out again at the new sizes.
    bool Update(Observable* observable, void* hint) override;

protected:
    bool IsInSecondMonitorWindow() const override { return true; }
    bool IsSingleRowList() const override { return false; }
};
