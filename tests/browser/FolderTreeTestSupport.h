#pragma once
// Folder trees over real folders: a data manager on a fresh catalogue, the English bundle, the
// zip plug-in where it is built, a recorder of the model's notifications, and waits that poll
// with a limit that only ends a hang.

#include "BrowserTestSupport.h"
#include "browser/CFolderTree.h"
#include "browser/FolderOperations.h"
#include "filemodel/data/CDataManager.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/PlugInManager.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QThread>
#include <QTreeView>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orquil::test {

namespace fs = std::filesystem;

inline std::string Utf8(const std::u16string& text)
{
    QString q = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    return q.toStdString();
}

/// What a window answered to a drag of files: the effect its last move chose (none when the move
/// was refused) and whether it took the drop.
struct FileDragAnswer {
    bool moveTaken = false;
    Qt::DropAction moveAction = Qt::IgnoreAction;
    bool dropTaken = false;
};

/// A file dragged onto a folder of the same volume: a plain drag moves it, Ctrl copies it.
struct FileDragCase {
    const char* file;
    Qt::KeyboardModifiers keys;
    Qt::DropAction answered;
    bool sourceStays;
};
inline const FileDragCase kMoveAndCopyDrags[] = {
    {"moved.jpg", Qt::NoModifier, Qt::MoveAction, false},
    {"copied.jpg", Qt::ControlModifier, Qt::CopyAction, true},
};

/// Drags the file onto the point of the window with the keys held, as the system delivers it: an
/// enter and a move with the left button, then the drop with the answered action (or a leave when
/// the move was refused).
inline FileDragAnswer DragFileOnto(QWidget* window, QPoint at, const std::filesystem::path& file,
                                   Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(window, &move);
    FileDragAnswer answer;
    answer.moveTaken = move.isAccepted();
    if (!answer.moveTaken) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(window, &leave);
        return answer;
    }
    answer.moveAction = move.dropAction();
    QDropEvent drop(QPointF(at), offered, &data, Qt::NoButton, keys);
    drop.setDropAction(answer.moveAction);
    QApplication::sendEvent(window, &drop);
    answer.dropTaken = drop.isAccepted();
    return answer;
}

/// Rests a drag of the file a few pixels above the bottom edge of the tree's items until the tree
/// scrolls (its auto-scroll starts 300 ms after the pointer reached the edge band), then leaves;
/// how far it scrolled, 0 when it had not by the limit, which only ends a hang.
inline int ScrollOfARestingDrag(QTreeView* view, const std::filesystem::path& file, std::chrono::milliseconds limit)
{
    QWidget* viewport = view->viewport();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    const QPoint at(viewport->width() / 2, viewport->height() - 4);
    const int before = view->verticalScrollBar()->value();
    // The scroll timer reads the pointer where the system has it.
    QCursor::setPos(viewport->mapToGlobal(at));
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    orquil::test::PumpUntil([&] { return view->verticalScrollBar()->value() != before; }, limit);
    const int scrolled = view->verticalScrollBar()->value() - before;
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
    return scrolled;
}

/// Runs the event loop until done answers true; false when the limit (which only ends a hang) passed.
inline bool PumpTree(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// An operation that counts how many are alive.
class CountingOperation : public IFolderOperation {
public:
    CountingOperation() { ++Live(); }
    ~CountingOperation() override { --Live(); }
    void Apply(CBaseTreeCtrl*, HTREEITEM) override {}
    static std::atomic<int>& Live()
    {
        static std::atomic<int> live{0};
        return live;
    }
};

/// What the model told, in order: code, parent's and node's names, the names of the node list.
struct TreeEvent {
    int code = 0;
    std::string parent;
    std::string node;
    std::vector<std::string> nodes;
    int expand = 0;
    int reserved = 0;
    bool hadOperation = false;
};

class TreeRecorder : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        auto* update = static_cast<UpdateType*>(hint);
        TreeEvent event;
        event.code = update->GetCode();
        if (event.code == UpdateCode::TreeBrowseFinished) {
            auto* finished = static_cast<BrowseFinishedTreeUT*>(update);
            event.node = finished->GetNode() ? Utf8(finished->GetNode()->displayName) : "-";
            event.hadOperation = finished->GetOperation() != nullptr;
            delete finished->TakeOperation();
        } else {
            auto* tree = static_cast<TreeUT*>(update);
            event.parent = tree->m_parent ? Utf8(tree->m_parent->displayName) : "";
            event.node = tree->m_node ? Utf8(tree->m_node->displayName) : "";
            for (CFolderTreeNode* n : tree->m_nodes)
                event.nodes.push_back(Utf8(n->displayName));
            event.expand = tree->m_expandFlag;
            event.reserved = tree->m_reserved;
        }
        std::lock_guard guard(m_lock);
        m_events.push_back(event);
        m_changed.notify_all();
        return true;
    }
    std::vector<TreeEvent> Events()
    {
        std::lock_guard guard(m_lock);
        return m_events;
    }
    void Clear()
    {
        std::lock_guard guard(m_lock);
        m_events.clear();
    }
    int Count(int code)
    {
        std::lock_guard guard(m_lock);
        int n = 0;
        for (const TreeEvent& e : m_events)
            n += e.code == code ? 1 : 0;
        return n;
    }
    /// Waits (pumping the event loop) for the predicate over the events.
    bool WaitFor(const std::function<bool(const std::vector<TreeEvent>&)>& done)
    {
        return PumpTree([&] { return done(Events()); });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<TreeEvent> m_events;
};

/// The zip plug-in of the build loaded into the plug-in manager for the life of the object.
class ZipPlugIn {
public:
    ZipPlugIn()
    {
#ifdef AM_ZIP_PATH
        const fs::path plugIns = m_folder.path() / "PlugIns";
        fs::create_directories(plugIns);
        fs::copy_file(AM_ZIP_PATH, plugIns / "AM_Zip.qxm");
        fs::copy_file(fs::path(AM_ZIP_PATH).parent_path() / "AM_ZipCore.so", plugIns / "AM_ZipCore.so");
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = m_folder.path().u16string();
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_ARCHIVE);
        m_loaded = ThePlugInManager().IsArchiveExtension(u"zip");
#endif
    }
    ~ZipPlugIn()
    {
#ifdef AM_ZIP_PATH
        ThePlugInManager().Shutdown();
#endif
    }
    bool Loaded() const { return m_loaded; }

private:
    ScopedTempDir m_folder;
    bool m_loaded = false;
};

/// A fixture with a data manager over a fresh folder tree of the test's making.
class FolderTreeFixture : public BrowserUiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_TREES_LANGUAGE_BUNDLE));
        m_data = std::make_unique<CDataManager>((m_dir.path() / "Catalog").u16string(), u"ORQVTAG", 0);
        m_data->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_data->InitRootsAndOnline();
        fs::create_directories(Root());
    }
    void TearDown() override
    {
        CFolderTree::SetListingHook({});
        m_model.reset();
        m_data.reset();
        orquil::lang::UnloadBundle();
    }
    fs::path Root() const { return m_dir.path() / "root"; }
    void Dirs(std::initializer_list<const char*> relative)
    {
        for (const char* r : relative)
            fs::create_directories(Root() / r);
    }
    DirEntryRefCountPtr Entry(const fs::path& path) { return m_data->GetDirEntryFromPath(path.u16string(), {}); }
    CFolderTree& Model(int showArchives = 0, int showHidden = 0)
    {
        m_model = std::make_unique<CFolderTree>(Entry(Root()), showArchives, 1, showHidden, 0);
        m_model->AddObserver(&m_recorder);
        return *m_model;
    }
    CFolderTreeNode* Child(CFolderTreeNode* parent, const std::string& name)
    {
        std::lock_guard guard(m_model->GetLock());
        for (CFolderTreeNode* c = parent->FirstChild(); c; c = c->NextSibling())
            if (Utf8(c->displayName) == name)
                return c;
        return nullptr;
    }
    std::vector<std::string> ChildNames(CFolderTreeNode* parent)
    {
        std::lock_guard guard(m_model->GetLock());
        std::vector<std::string> names;
        for (CFolderTreeNode* c = parent->FirstChild(); c; c = c->NextSibling())
            names.push_back(Utf8(c->displayName));
        return names;
    }
    bool Fill(CFolderTreeNode* node, int expand = 0)
    {
        return m_model->FillChildren(node, expand, CThreadStore::QuitThreadPtr(new CThreadStore::CQuitThread()));
    }

    ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_data;
    TreeRecorder m_recorder;
    std::unique_ptr<CFolderTree> m_model;
};

} // namespace orquil::test
