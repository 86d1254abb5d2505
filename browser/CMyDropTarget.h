#pragma once
// The drop framework: the handler every window that takes drops is built on (effects from the
// target, the dragged items and the keys; the right-drag menu; auto-scroll; the default drop
// of files into a folder or onto a program) and the target that feeds a window's drag events
// to it.

#include "browser/OnlineTransferTarget.h"
#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"
#include "platform/dataxfer/OleDragDrop.h"

#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// What the dragged data carries besides files.
struct DropPayloadSummary {
    int categoryCount = 0;
    int keywordCount = 0;
    int rating = -1; // 0-5, -1 none
    int label = -1;  // 0-5, -1 none
    void* payload = nullptr;
};

/// The commands of the right-drag menu 408.
inline constexpr int kDropMenuResource = 408;
inline constexpr UINT DRAGDROP_SENDTO = 2125;
inline constexpr UINT DRAGDROP_VIEW = 2126;
inline constexpr UINT DRAGDROP_MOVE = 2127;
inline constexpr UINT DRAGDROP_COPY = 2128;
inline constexpr UINT DRAGDROP_LINK = 2129;
inline constexpr UINT DRAGDROP_CANCEL = 2130;
/// Shown when a drop's copy or move fails; %s is the target folder.
inline constexpr UINT kDropFailedString = 973;

/// What a drag carries, as the effect rules read it.
struct DropMediaFacts {
    std::vector<std::u16string> paths;
    bool values = false; // a category, keyword, rating or colour label
    bool online = false;
    /// A dropped entry is the libraries root or a library.
    bool libraryItem = false;
};

/// The target under the pointer, as the effect rules read it.
struct DropTargetFacts {
    bool present = false;
    bool folder = false;
    /// A regular file with execute permission: it is started with the files.
    bool program = false;
    /// A target of the catalogue's values that refuses them (outside the catalogue).
    bool refusesValues = false;
    bool library = false;
    bool canDownload = false;
    std::u16string path;
    /// The folders a file drop lands in: the target's own path, or the private root's contents.
    std::vector<std::u16string> checkedFolders;
    /// Paths that are never dropped into a folder: the private-folder and off-line media roots.
    std::vector<std::u16string> rootPaths;
};

/// The volume (mounted file system) a path lies on; 0 when unknown. Tests give a mount table.
using DropVolumeProvider = std::function<std::uint64_t(const std::u16string& path)>;
void SetDropVolumeProvider(DropVolumeProvider provider);
std::uint64_t GetDropVolume(const std::u16string& path);

/// A regular file with execute permission (a link is followed).
bool IsProgramFile(const std::u16string& path);
DropTargetFacts DropTargetFactsOf(const DirEntryRefCountPtr& target);

DROPEFFECT GetAllowedDropEffects(const DropTargetFacts& target, const DropMediaFacts& media, DROPEFFECT offered);
/// Move when every dropped path lies on the target's volume, copy otherwise; then as allowed.
DROPEFFECT GetDefaultDropEffect(const DropTargetFacts& target, const DropMediaFacts& media, DROPEFFECT allowed);
DROPEFFECT ChooseDropEffect(const DropTargetFacts& target, const DropMediaFacts& media, DROPEFFECT allowed,
                            DWORD keyState);

/// The items menu 408 keeps and its default item (0 for none).
struct DropMenuPlan {
    std::vector<UINT> items;
    UINT defaultItem = 0;
};
DropMenuPlan PlanDropMenu(DROPEFFECT allowed, DROPEFFECT defaultEffect, bool programTarget);
DROPEFFECT DropMenuCommandEffect(UINT command);

/// Auto-scroll: the trigger band and the step taken when the timer fires.
inline constexpr int kDragScrollBand = 16;
inline constexpr int kDragScrollZone = 33;
inline constexpr int kDragScrollFirstDelay = 300;
inline constexpr int kDragScrollMinimumInterval = 51;
bool IsInDragScrollBand(POINT point, const RECT& client);
struct DragScrollStep {
    int dx = 0;
    int dy = 0;
    UINT interval = 0; // 0: no further step
};
DragScrollStep ComputeDragScrollStep(POINT cursor, const RECT& client);

/// Starts the program once per path (argv: program, path) in the program's folder; the number
/// started.
int StartProgramWithFiles(const std::u16string& program, const std::vector<std::u16string>& paths);

class CDataManager;
class COptions;
struct FileDropLists;

/// The lists that accept drops override the event operations; the base gives the shared rules.
class CMyDropTargetHandler {
public:
    virtual ~CMyDropTargetHandler() = default;

    virtual DROPEFFECT OnDragEnter(QWidget* window, DWORD keyState, POINT point);
    virtual DROPEFFECT OnDragOver(QWidget* window, DWORD keyState, POINT point);
    /// Fills the changed, removed (moved files that left their folders), added and replaced lists of a
    /// copy or move; FALSE when nothing was dropped.
    virtual BOOL OnDrop(QWidget* window, DROPEFFECT effect, POINT point, CDirRefTable& changed, CDirRefTable& sources,
                        CDirRefTable& added, CDirRefTable& replaced);
    virtual void OnDragLeave(QWidget* window);
    /// The command chosen from the drop menu of a right-button drag; 0 cancels. The base shows
    /// menu 408 planned from the last allowed effects and the default effect.
    virtual UINT OnDropMenu(QWidget* window, POINT point);
    /// The dragged data's categories, keywords, rating and label.
    virtual BOOL ParseDropData(DropPayloadSummary& summary);

    /// Maps a point (client coordinates; null for none) to the target entry for the drag kind
    /// (0 files, 1 category or keyword, 2 rating, 3 label, 4 online items). Effect -1 only hit
    /// tests, 0 removes the drop highlight, any other moves it to the target. The base has none.
    virtual void HitTestTarget(DirEntryRefCountPtr& target, const POINT* point, int effect, int kind);
    /// Reads the drag's data into the media; false when it carries nothing known.
    bool AttachMedia(const QMimeData* data);
    /// The drag kind of the media, as the hit test takes it.
    int GetDragKind() const;
    /// The online transfer service that downloads dragged online items into this window's folders;
    /// the base has none, so online items are refused.
    virtual IOnlineTransferTarget* GetOnlineTransferTarget() { return nullptr; }
    /// The default drop of the dragged online items on a target: downloaded into the folder it is
    /// (or a shortcut leads to) by the transfer service; false when nothing was started.
    bool DropOnlineItemsOnTarget(DirEntryRefCountPtr target);
    /// The data manager the default drop runs its file operations with.
    void SetDropDataManager(CDataManager* manager) { m_dataManager = manager; }
    /// The frame's options: a copy carries the catalogue's information only while
    /// `CopyPreserveDBInfo` is on.
    void SetDropOptions(COptions* options) { m_dropOptions = options; }

    /// The effects a drop of the current media on the target may have; remembered.
    virtual DROPEFFECT GetAllowedEffects(const DirEntryRefCountPtr& target, DROPEFFECT offered);
    virtual DROPEFFECT ChooseEffect(const DirEntryRefCountPtr& target, DROPEFFECT allowed, DWORD keyState);
    /// A right-button drop: the effect chosen from menu 408 for target (-1 for a left drag, so
    /// the caller drops with the effect of the last move).
    int OnDropEx(QWidget* window, const DirEntryRefCountPtr& target, DROPEFFECT effectList, POINT point);
    /// The pointer near an edge starts the auto-scroll timer; always none.
    DROPEFFECT OnDragScroll(QWidget* window, DWORD keyState, POINT point);
    /// The auto-scroll timer's call: one line towards the pointer, and the next step.
    static void OnDragScrollTimer();
    /// The handler whose auto-scroll runs; null when none.
    static CMyDropTargetHandler* GetActiveScrollHandler();
    UINT GetScrollInterval() const { return m_scrollInterval; }

    /// The default drop of files on a target: a copy or move into a folder (failures show 973),
    /// or the program started once per file (then false, so the source keeps its files).
    bool DropFilesOnTarget(CDataManager& manager, HWND owner, const DirEntryRefCountPtr& target, DROPEFFECT effect,
                           const std::vector<std::u16string>& paths, FileDropLists& out);

    void SetDropMedia(DropMediaFacts media) { m_media = std::move(media); }
    const DropMediaFacts& GetDropMedia() const { return m_media; }
    void SetRightDrag(bool rightDrag) { m_rightDrag = rightDrag; }
    bool IsRightDrag() const { return m_rightDrag; }
    DROPEFFECT GetLastAllowedEffects() const { return m_allowedEffects; }
    /// The data of the drag in progress, while a registered target forwards its events.
    const QMimeData* GetDragData() const { return m_dragData; }
    void SetDragData(const QMimeData* data) { m_dragData = data; }
    /// Tests choose from menu 408 instead of the user; 0 dismisses it.
    using DropMenuChooser = std::function<UINT(const DropMenuPlan& plan)>;
    static void SetDropMenuChooser(DropMenuChooser chooser);

protected:
    void StopDragScroll();

    DropMediaFacts m_media;
    /// The dragged online items' block, while the media carries them.
    QByteArray m_onlineItems;
    int m_dragKind = 0;
    bool m_hasMedia = false;
    CDataManager* m_dataManager = nullptr;
    COptions* m_dropOptions = nullptr;
    DROPEFFECT m_allowedEffects = DROPEFFECT_NONE;
    DROPEFFECT m_defaultEffect = DROPEFFECT_NONE;
    DirEntryRefCountPtr m_menuTarget;
    const QMimeData* m_dragData = nullptr;
    bool m_rightDrag = false;
    bool m_scrollTimerRunning = false;
    UINT m_scrollInterval = 0;
    QPointer<QWidget> m_scrollWindow;
};

/// Registers a window as a drop target that hands every drop event to a handler, with the drag's
/// keys as MK_ flags (the button that started the drag is remembered: a drop no longer holds it).
class CMyDropTarget : public QObject {
public:
    CMyDropTarget() = default;
    ~CMyDropTarget() override;
    CMyDropTarget(const CMyDropTarget&) = delete;
    CMyDropTarget& operator=(const CMyDropTarget&) = delete;

    void SetHandler(CMyDropTargetHandler* handler) { m_pHandler = handler; }
    CMyDropTargetHandler* GetHandler() const { return m_pHandler; }
    /// Accepts drops on the window; FALSE for a null window or one already registered. With
    /// forwardEvents the target hands the window's drag events to the handler itself; without,
    /// the window calls the handler from its own drag events.
    BOOL Register(QWidget* window, bool forwardEvents = false);
    void Revoke();
    QWidget* GetWindow() const { return m_pWindow.data(); }
    /// The keys of the drag as the handlers read them.
    DWORD GetDragButtons() const { return m_dragButtons; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMyDropTargetHandler* m_pHandler = nullptr;
    QPointer<QWidget> m_pWindow;
    bool m_forwardEvents = false;
    DWORD m_dragButtons = 0;
};
