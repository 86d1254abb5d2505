#pragma once
// The viewer's page view: a docking pane listing the pages of a multi-page image as thumbnails, with
// a previous-page button, a page-number combo box and a next-page button above the list. A worker
// decodes the page thumbnails in the background, starting from the page at the top of the visible
// part of the list; each finished thumbnail is handed to the user-interface thread, which alone
// keeps them.

#include "browser/CThumbnail.h"
#include "browser/IThumbnailInterface.h"
#include "filemodel/CDirEntry.h"
#include "imaging/CDIBPtr.h"
#include "ui/frame/COrquilDockingControlBar.h"

#include <QAbstractListModel>
#include <QListView>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class COptions;
class Image;
class QComboBox;
class QToolButton;

/// Control ids of the pane.
inline constexpr int kPageViewNextButtonId = 112;
inline constexpr int kPageViewPreviousButtonId = 113;
inline constexpr int kPageViewComboId = 114;
inline constexpr int kPageViewListId = 110;
/// The default page name, formatted with the 1-based page number.
inline constexpr UINT IDS_PAGE_VIEW_PAGE_NAME = 621;
/// The pane's title, and its id among the viewer's panes (the command that shows it).
inline constexpr UINT IDS_PAGE_VIEW_TITLE = 603;
inline constexpr int kPageViewPaneId = 2310;

/// What the page view asks of the frame that owns it.
class IPageViewFrame {
public:
    virtual ~IPageViewFrame() = default;
    /// Shows page n; the frame ignores a page out of range or already current.
    virtual void GoToPage(int page) = 0;
    /// Runs a frame command: next or previous page (2249, 2250), next or previous image (1992, 1993).
    virtual void RunPageViewCommand(WORD command) = 0;
};

/// The order in which the worker decodes pages: on from the last one, wrapping around, jumping to
/// the wanted page whenever it changes, skipping pages already done.
class PageDecodeOrder {
public:
    explicit PageDecodeOrder(int pageCount) : m_done(std::size_t(pageCount > 0 ? pageCount : 0), false) {}
    /// The next page to decode for the page wanted now; -1 when every page is done.
    int Next(int wanted);
    int DoneCount() const { return m_doneCount; }

private:
    std::vector<bool> m_done;
    int m_current = -1;
    int m_lastWanted = 0;
    int m_doneCount = 0;
};

/// The list of the pane: a virtual list whose rows are the pages.
class CPageListCtrl : public QListView {
public:
    explicit CPageListCtrl(QWidget* parent);
};

class CPageView : public COrquilDockingControlBar, public IThumbnailInterface {
public:
    using DocumentOpener = std::function<Image*(const DirEntryRefCountPtr& entry)>;

    explicit CPageView(QWidget* parent = nullptr);
    ~CPageView() override;

    void SetFrame(IPageViewFrame* frame) { m_frame = frame; }
    /// Tests open documents through their own opener; by default the entry's file is opened.
    void SetDocumentOpener(DocumentOpener opener) { m_openDocument = std::move(opener); }

    /// Builds the contents; the first show does it too.
    void CreateContents();
    bool HasContents() const { return m_list != nullptr; }

    /// Opens the entry's document and fills the pane: 1 with more than one page, else 0 (the
    /// document is released at once).
    int Load(const DirEntryRefCountPtr& entry);
    /// Stops the worker and empties the pane.
    void Clear();
    /// Makes the page current: selects it, scrolls it into view, sets the combo and the buttons.
    void SelectPage(int page);
    bool IsShowing(const DirEntryRefCountPtr& entry);
    /// The page under the list's point (5, 5) becomes the one the worker decodes next; answers
    /// whether a worker runs.
    int UpdateWantedPage();
    /// Stops the worker and waits for it.
    void StopWorker();
    bool HasFocus() const;
    void SetFocus();

    int GetPageCount() const { return m_pageCount; }
    int GetWantedPage() const { return m_wantedPage.load(); }
    bool IsWorkerRunning() const { return m_running.load() != 0; }
    const std::u16string& GetPageName(int page) const { return m_pageNames.at(std::size_t(page)); }
    bool HasThumbnail(int page) const;
    /// The pages in the order their thumbnails arrived.
    const std::vector<int>& GetArrivalOrder() const { return m_arrivalOrder; }
    SIZE GetThumbnailBox() const;
    SIZE GetCellSize() const { return m_cellSize; }
    CPageListCtrl* GetList() const { return m_list; }
    QComboBox* GetCombo() const { return m_combo; }
    QToolButton* GetNextButton() const { return m_nextButton; }
    QToolButton* GetPreviousButton() const { return m_previousButton; }

    /// The worker's decode box for "ThumbWidth" and "ThumbAspect" (height over width).
    static SIZE ThumbnailBox(int thumbWidth, double aspect);
    /// Decodes one page of the document to fit the box; a TIFF goes in steps of 100 rows, counted
    /// in steps. Null when the decode failed or was cancelled.
    static CDIBPtr DecodePageThumbnail(Image& document, int page, SIZE box, const std::atomic<int>& cancel,
                                       int* steps = nullptr);
    /// Holds the worker before each page until released; tests step it with this.
    using WorkerGate = std::function<void(int page)>;
    void SetWorkerGateForTest(WorkerGate gate) { m_workerGate = std::move(gate); }

    // IThumbnailInterface
    BOOL HasAnyOverlay() override { return FALSE; }
    BOOL HasCornerOverlays() override { return FALSE; }
    BOOL HasIconOverlays() override { return FALSE; }
    BOOL GetOverlaySwitch(int) override { return FALSE; }
    int GetThumbsFieldLines(int) override { return 0; }
    BOOL GetThumbsFieldText(int, int, std::u16string&) override { return FALSE; }
    int GetThumbsFieldCount() override { return 0; }
    int GetThumbsLineTotal() override { return 0; }
    int GetTilesFieldLines(int) override { return 0; }
    BOOL GetTilesFieldText(int, int, std::u16string&) override { return FALSE; }
    int GetTilesFieldCount() override { return 0; }
    int GetItemIconIndex(int) override { return -1; }
    CDIBPtr GetItemThumbnailSmall(int item) override { return GetItemThumbnail(item); }
    CDIBPtr GetItemThumbnail(int item) override;
    BOOL AreLabelsShown() override { return TRUE; }
    BOOL GetShowDropShadow() override { return FALSE; }
    BOOL GetShowThumbFrame() override { return FALSE; }
    BOOL GetShowThumbBackground() override { return TRUE; }
    BOOL GetShowThumbOutline() override { return TRUE; }
    int GetThumbnailTag() override { return 0; }
    SIZE GetItemImageSize(int) override { return {0, 0}; }
    COLORREF GetBackgroundColor() override;
    COLORREF GetOutlineColor(int) override;
    COLORREF GetThumbBackColor() override;
    COLORREF GetTextColor() override;
    COLORREF GetLabelTextColor() override;
    BOOL GetHighQualityScaling() override;
    BOOL IsReorderEnabled() override { return FALSE; }
    void DrawOverlays(int, QPainter&, const RECT&, BOOL) override {}
    void DrawHotSpots(int, QPainter&, const RECT&, int) override {}
    BOOL OnHotSpotClick(int, const RECT&, POINT, BOOL) override { return FALSE; }
    BOOL IsItemTagged(int) override { return FALSE; }

    /// Paints one page cell; the list's delegate calls it.
    void DrawPage(QPainter& painter, int page, const QRect& rect, bool selected);

protected:
    void OnFirstShow() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PageModel;
    void StartWorker();
    void WorkerMain(Image* document, int pageCount, std::uint64_t generation);
    void OnThumbnailReady(std::uint64_t generation, int page, CDIBPtr thumbnail);
    void OnComboChosen(int index);
    void OnComboEnter();
    void OnListCurrentChanged(int row);
    void UpdateButtons(int page);
    void ApplyColours();
    bool HandlePageKey(QKeyEvent* key);
    void ReleaseDocument();

    IPageViewFrame* m_frame = nullptr;
    DocumentOpener m_openDocument;
    CPageListCtrl* m_list = nullptr;
    PageModel* m_model = nullptr;
    int m_pageCount = 0;
    std::atomic<int> m_wantedPage{0};
    std::vector<CDIBPtr> m_thumbnails;
    std::vector<std::u16string> m_pageNames;
    std::vector<int> m_arrivalOrder;
    std::unique_ptr<Image> m_document;
    std::thread m_worker;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_wakeSignalled = false;
    std::atomic<int> m_cancel{0};
    std::atomic<int> m_running{0};
    std::uint64_t m_generation = 0;
    QToolButton* m_nextButton = nullptr;
    QToolButton* m_previousButton = nullptr;
    QComboBox* m_combo = nullptr;
    std::unique_ptr<COptions> m_options;
    CThumbnail m_thumbnail;
    SIZE m_cellSize{0, 0};
    int m_labelHeight = 0;
    int m_headerHeight = 0;
    DirEntryRefCountPtr m_entry;
    bool m_inItemChange = false;
    WorkerGate m_workerGate;
    // Held by the worker while it decodes one page of the document.
    std::mutex m_lock;
};
