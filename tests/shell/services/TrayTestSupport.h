/*
 * Lets the tray window run with no real application and no real notification area. The host fake
 * answers from fields a test sets and logs most requests in order, while the icon fake keeps what
 * it was shown in a state object shared with the test. A test sets up both, drives the window
 * through the stored activation handler or by messages, drains the posted events and then reads
 * the logs. The QApplication has to exist before any widget or menu is made.
 */
#pragma once
// A fake application host and notification area for the tray window, over offscreen windows.

#include "shell/services/CTrayWnd.h"
#include "shell/services/ITrayHost.h"
#include "core/LockedSharedRef.h"
#include "options/GlobalOptions.h"

#include "platform/lang/LanguageBundle.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace orquil::test {

inline QApplication& TrayTestApp()
{
    // QApplication keeps references to argc and argv, so they have to live as long as it does and
    // cannot be plain locals.
    static int argc = 1;
    static char name[] = "test_app_tray";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's platform objects are freed at exit and need it alive.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// An event handled in one round may post another. Five rounds let short chains finish, with no
// wait for timers or other threads.
inline void DrainPostedMessages()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class FakeTrayHost final : public ITrayHost {
public:
    FakeTrayHost()
        : group(std::make_unique<CGlobalOptions>(u"Software\\ZEL Systems\\Orquil Vantor\\70")), options(group.get())
    {
    }
    ~FakeTrayHost() override
    {
        // As the application does: the group goes first, then the holder.
        group.reset();
        options.Release();
    }
    /// The group itself, for a test's own thread while no check runs.
    CGlobalOptions& Global() { return *group; }

    LockedSharedRef<CGlobalOptions> GetGlobalOptions() override { return options; }
    void BringFramesToFront() override { calls.push_back("front"); }
    bool CloseAllFrames() override
    {
        calls.push_back("close-all");
        return framesClose;
    }
    // Logs the request but never opens a frame, so the caller has to cope with null.
    QWidget* NewBrowserFrame() override
    {
        calls.push_back("browser");
        return nullptr;
    }
    QWidget* NewViewerFrame() override
    {
        calls.push_back("viewer");
        return viewer;
    }
    void UpdateViewerTitle(QWidget*) override { calls.push_back("title"); }
    void OpenAboutBox(HWND owner) override
    {
        calls.push_back("about");
        aboutOwner = owner;
    }
    std::vector<QWidget*> CollectFrames() override
    {
        calls.push_back("collect");
        return frames;
    }
    std::vector<QWidget*> CollectVisibleFrames() override
    {
        calls.push_back("collect-visible");
        return frames;
    }
    void RunForwardedRequest(std::u16string_view text) override { requests.emplace_back(text); }
    std::filesystem::path GetProgramFolder() override { return "/opt/orquil"; }
    std::vector<std::string> GetImageMimeTypes() override
    {
        mimeTypesThread = std::this_thread::get_id();
        return mimeTypes;
    }
    bool HasViewerProgram(const std::filesystem::path&) override { return viewerInstalled; }

    bool viewerInstalled = true;
    // Must stay declared before options: members are initialised in this order, and options takes
    // its pointer from the group.
    std::unique_ptr<CGlobalOptions> group;
    LockedSharedRef<CGlobalOptions> options;
    // Holds one word per request, in order, so tests can check the sequence as well as the fact.
    std::vector<std::string> calls;
    std::vector<std::u16string> requests;
    std::vector<QWidget*> frames;
    std::vector<std::string> mimeTypes{"image/jpeg"};
    /// Where the types were last read (the check reads them on its own thread).
    std::thread::id mimeTypesThread;
    QWidget* viewer = nullptr;
    HWND aboutOwner = nullptr;
    bool framesClose = true;
};

// The window may own and destroy the icon while the test goes on reading the shared state.
class FakeTrayIcon final : public ITrayIcon {
public:
    struct State {
        bool available = true;
        bool shown = false;
        int shows = 0;
        QString tip;
        std::vector<UINT> menuCommands;
        UINT defaultCommand = 0;
        UINT choice = 0;
        int menus = 0;
        std::function<void(UINT)> handler;
    };

    explicit FakeTrayIcon(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    bool IsHostAvailable() override { return m_state->available; }
    // Records the attempt even when there is no host, so a test can count retries; the result
    // tells whether it worked.
    bool Show(const QIcon&, const QString& tip) override
    {
        m_state->shown = true;
        ++m_state->shows;
        m_state->tip = tip;
        return m_state->available;
    }
    // Tells whether the icon was shown before, so a second call in a row gives false.
    bool Hide() override
    {
        const bool was = m_state->shown;
        m_state->shown = false;
        return was;
    }
    void SetActivationHandler(std::function<void(UINT)> handler) override { m_state->handler = std::move(handler); }
    // Opens nothing: it notes the commands without separators, replacing those of the last menu,
    // and at once returns the choice set by the test. That choice is 0 unless changed.
    UINT TrackMenu(QMenu& menu, QPoint) override
    {
        ++m_state->menus;
        m_state->menuCommands.clear();
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator()) {
                m_state->menuCommands.push_back(action->data().toUInt());
                EXPECT_TRUE(action->isEnabled());
            }
        }
        // A menu without a default entry is recorded as 0.
        m_state->defaultCommand = menu.defaultAction() ? menu.defaultAction()->data().toUInt() : 0;
        return m_state->choice;
    }

private:
    std::shared_ptr<State> m_state;
};

} // namespace orquil::test
