// The built program as a desktop runs it: a child process on a private X server, seen and closed
// from outside the way a window manager does, with a second start handing its folder to the first.
#include "tests/scenario/DayTestSupport.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/OutsideLibraryCaches.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using orquil::test::day::FrameTitle;
using orquil::test::day::FindThumbnails;
using orquil::test::day::kHungLimit;

namespace {

/// A session bus address that reaches nothing. Without any address, D-Bus starts a bus of its own
/// by forking the program while its other threads run; under the sanitizers the forked child can
/// then wait for ever on an allocator lock that one of those threads held.
std::string NoSessionBus(const fs::path& folder)
{
    return "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder / "no-session-bus").string();
}

/// The program as a child process with extra "NAME=value" variables; killed if still running.
class ProgramProcess {
public:
    ProgramProcess(const std::vector<std::string>& argv, const std::vector<std::string>& variables)
    {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const std::string& variable : variables)
                replaced = replaced || entry.compare(0, variable.find('=') + 1, variable, 0, variable.find('=') + 1) == 0;
            if (!replaced)
                environment.push_back(entry);
        }
        environment.insert(environment.end(), variables.begin(), variables.end());
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> env;
        for (std::string& e : environment)
            env.push_back(e.data());
        env.push_back(nullptr);
        if (::posix_spawn(&m_pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0)
            m_pid = 0;
    }
    ~ProgramProcess()
    {
        if (m_pid != 0 && !m_code) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Started() const { return m_pid != 0; }
    /// Its exit code (128 + signal) once it ended; nullopt while it runs.
    std::optional<int> Ended()
    {
        if (m_code || m_pid == 0)
            return m_code;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_code;
    }

private:
    pid_t m_pid = 0;
    std::optional<int> m_code;
};

/// Polls a condition of another process's making until it holds or the program hangs.
bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + kHungLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

/// What a window manager knows of the screen: top-level windows by title, their closing, and the
/// screen's pixels.
class Desktop {
public:
    explicit Desktop(const std::string& display) : m_connection(xcb_connect(display.c_str(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_name = Atom("_NET_WM_NAME");
        m_protocols = Atom("WM_PROTOCOLS");
        m_delete = Atom("WM_DELETE_WINDOW");
    }
    ~Desktop() { xcb_disconnect(m_connection); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool Connected() const { return m_screen != nullptr; }

    /// Shown top-level windows whose title is the text (or, with other set, those whose title is
    /// not; pop-ups that a window manager never sees left out).
    std::vector<xcb_window_t> Windows(const std::string& title, bool other = false)
    {
        std::vector<xcb_window_t> found;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_screen->root), nullptr);
        if (!tree)
            return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                               !attributes->override_redirect;
            std::free(attributes);
            if (!shown)
                continue;
            const bool wanted = (Property(children[i], m_name) == title) != other;
            if (wanted)
                found.push_back(children[i]);
        }
        std::free(tree);
        return found;
    }

    /// The close button's request: WM_DELETE_WINDOW.
    void Close(xcb_window_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_protocols;
        event.data.data32[0] = m_delete;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

    std::string Title(xcb_window_t window) { return Property(window, m_name); }

    /// A key pressed and released over the window, as the keyboard sends it (keysym 0x20 is space).
    bool PressKey(xcb_window_t window, xcb_keysym_t keysym)
    {
        const xcb_keycode_t code = KeyCode(keysym);
        if (code == 0)
            return false;
        for (const std::uint8_t type : {std::uint8_t(XCB_KEY_PRESS), std::uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t event{};
            event.response_type = type;
            event.detail = code;
            event.time = XCB_CURRENT_TIME;
            event.root = m_screen->root;
            event.event = window;
            event.child = XCB_NONE;
            event.same_screen = 1;
            xcb_send_event(m_connection, 0, window,
                           type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&event));
        }
        xcb_flush(m_connection);
        return true;
    }

    QImage Screenshot()
    {
        const int w = m_screen->width_in_pixels;
        const int h = m_screen->height_in_pixels;
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root, 0, 0, static_cast<uint16_t>(w),
                          static_cast<uint16_t>(h), ~0u),
            nullptr);
        if (!reply)
            return {};
        QImage image;
        if (xcb_get_image_data_length(reply) >= w * h * 4)
            image = QImage(xcb_get_image_data(reply), w, h, w * 4, QImage::Format_RGB32).copy();
        std::free(reply);
        return image;
    }

private:
    xcb_keycode_t KeyCode(xcb_keysym_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const std::uint8_t first = setup->min_keycode;
        const std::uint8_t count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
        const int perCode = std::max<int>(1, reply->keysyms_per_keycode);
        xcb_keycode_t found = 0;
        for (int i = 0; i < length && found == 0; ++i)
            if (keysyms[i] == keysym)
                found = static_cast<xcb_keycode_t>(first + i / perCode);
        std::free(reply);
        return found;
    }

    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    std::string Property(xcb_window_t window, xcb_atom_t property)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            nullptr);
        std::string value;
        if (reply)
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return value;
    }

    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen = nullptr;
    xcb_atom_t m_name = XCB_ATOM_NONE;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_delete = XCB_ATOM_NONE;
};

/// The titles of the windows on the screen, for a failure's message.
std::string ShownTitles(Desktop& desktop)
{
    std::string titles;
    for (xcb_window_t window : desktop.Windows(std::string(), true))
        titles += "\"" + desktop.Title(window) + "\" ";
    return titles.empty() ? "nothing" : titles;
}

/// The outside libraries' caches as a suppressions file, for a sanitized build of the program.
fs::path WriteOutsideLibraryCaches(const fs::path& folder)
{
    const fs::path file = folder / "outside-library-caches.supp";
    std::ofstream(file) << orquil::test::kOutsideLibraryCaches;
    return file;
}

/// The programs' environment on the private X server, with their stores and desktop folders in the
/// test's folder.
std::vector<std::string> ProgramEnvironment(const std::string& display, const fs::path& folder)
{
    fs::create_directories(folder / "home");
    // The private X server has no graphics card: Qt's OpenGL probe would load Mesa's software
    // driver, which leaves an allocation behind when it is unloaded again, and nothing here draws
    // with OpenGL.
    return {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "QT_XCB_GL_INTEGRATION=none", NoSessionBus(folder),
            "ORQUIL_HOME=" + (folder / "home").string(),
            "XDG_CONFIG_HOME=" + (folder / "config").string(), "XDG_DATA_HOME=" + (folder / "data").string(),
            "LSAN_OPTIONS=suppressions=" + WriteOutsideLibraryCaches(folder).string()};
}

TEST(ProgramSmoke, ShowsTheFolderHandsOverASecondStartAndQuitsOnClose)
{
    if (!orquil::test::HaveProgram("/usr/bin/Xvfb"))
        GTEST_SKIP() << "no Xvfb";
    orquil::test::PrivateXServer server(false, "1600x1000x24");
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    Desktop desktop(server.name());
    ASSERT_TRUE(desktop.Connected());

    orquil::test::ScopedTempDir dir;
    const fs::path day = dir.path() / "Summer day";
    fs::copy(ORQUIL_DAY_FOLDER, day, fs::copy_options::recursive);
    const std::vector<std::string> variables = ProgramEnvironment(server.name(), dir.path());

    ProgramProcess first({ORQUIL_PROGRAM, day.string()}, variables);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitFor([&] { return !desktop.Windows(FrameTitle(day)).empty() || first.Ended(); }))
        << "no window shows the folder";
    ASSERT_FALSE(first.Ended()) << "the program ended with " << *first.Ended();
    QImage shot;
    EXPECT_TRUE(WaitFor([&] {
        // The start-up panel opens over the first window of a new user: closed as a user closes it.
        for (xcb_window_t panel : desktop.Windows(FrameTitle(day), true))
            desktop.Close(panel);
        if (!desktop.Windows(FrameTitle(day), true).empty())
            return false;
        shot = desktop.Screenshot();
        return FindThumbnails(shot).size() >= 12;
    })) << "the folder's pictures do not show as thumbnails";
    shot.save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/main-window.png"));

    const fs::path second = day / "Day two";
    ProgramProcess handOver({ORQUIL_PROGRAM, second.string()}, variables);
    ASSERT_TRUE(handOver.Started());
    EXPECT_TRUE(WaitFor([&] { return handOver.Ended().has_value(); })) << "the second start did not end";
    EXPECT_TRUE(WaitFor([&] { return !desktop.Windows(FrameTitle(second)).empty(); }))
        << "the first program did not open the folder the second start was given";

    // A question may come up late: a modal box blocks the frames' close requests, so it is
    // answered as a user would, and then the frames still shown are asked again.
    bool ask = true;
    ASSERT_TRUE(WaitFor([&] {
        if (first.Ended())
            return true;
        std::vector<xcb_window_t> questions;
        for (xcb_window_t window : desktop.Windows(FrameTitle(day), true))
            if (desktop.Title(window) != FrameTitle(second))
                questions.push_back(window);
        for (xcb_window_t question : questions)
            desktop.Close(question);
        if (!questions.empty()) {
            ask = true;
            return false;
        }
        if (ask)
            for (const fs::path& folder : {second, day})
                for (xcb_window_t window : desktop.Windows(FrameTitle(folder)))
                    desktop.Close(window);
        ask = false;
        return false;
    })) << "the program did not quit on the close requests; shown: " << ShownTitles(desktop);
    EXPECT_EQ(*first.Ended(), 0);
}

TEST(ProgramSmoke, TheViewerShowsAPictureStepsToAnotherAndQuitsOnClose)
{
    if (!orquil::test::HaveProgram("/usr/bin/Xvfb"))
        GTEST_SKIP() << "no Xvfb";
    orquil::test::PrivateXServer server(false, "1600x1000x24");
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    Desktop desktop(server.name());
    ASSERT_TRUE(desktop.Connected());

    orquil::test::ScopedTempDir dir;
    const fs::path day = dir.path() / "Summer day";
    fs::copy(ORQUIL_DAY_FOLDER, day, fs::copy_options::recursive);
    const std::vector<std::string> variables = ProgramEnvironment(server.name(), dir.path());

    // Opened on a picture as the desktop opens one, the viewer lists its folder in name order.
    const auto title = [](const char* name) { return std::string(name) + " - Orquil Vantor Viewer"; };
    ProgramProcess viewer({ORQUIL_VIEWER_PROGRAM, (day / "IMG_0001.jpg").string()}, variables);
    ASSERT_TRUE(viewer.Started());
    ASSERT_TRUE(WaitFor([&] { return !desktop.Windows(title("IMG_0001.jpg")).empty() || viewer.Ended(); }))
        << "no window shows the picture";
    ASSERT_FALSE(viewer.Ended()) << "the viewer ended with " << *viewer.Ended();
    const xcb_window_t window = desktop.Windows(title("IMG_0001.jpg")).front();
    // The window has its title before its first paint: the picture (the day's magenta ground) is
    // waited for, so the screenshot shows what the user sees.
    QImage shot;
    const auto showsThePicture = [](const QImage& image) {
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() > 200)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(WaitFor([&] {
        shot = desktop.Screenshot();
        return showsThePicture(shot) || viewer.Ended();
    })) << "the viewer's window shows no picture";
    shot.save(QString::fromUtf8(ORQUIL_SCREENSHOT_DIR "/viewer-window.png"));
    // Soon after it shows, the viewer may ask whether it should open the picture types (the
    // private desktop folders name no program for them); the box blocks the frame's keys and its
    // close request, so it is closed as a user closes it.
    const auto closeQuestions = [&] {
        for (xcb_window_t question : desktop.Windows("Orquil Vantor Viewer"))
            desktop.Close(question);
    };

    // Space steps to the next picture once the folder is listed; until then there is no next
    // one, and the user presses again.
    std::string shownTitle = title("IMG_0001.jpg");
    auto lastPress = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    EXPECT_TRUE(WaitFor([&] {
        if (viewer.Ended())
            return true;
        closeQuestions();
        shownTitle = desktop.Title(window);
        if (shownTitle != title("IMG_0001.jpg"))
            return true;
        if (std::chrono::steady_clock::now() - lastPress >= std::chrono::seconds(1)) {
            EXPECT_TRUE(desktop.PressKey(window, 0x20)) << "the keyboard has no space bar";
            lastPress = std::chrono::steady_clock::now();
        }
        return false;
    })) << "space does not step to another picture";
    EXPECT_TRUE(shownTitle.starts_with("IMG_0") && shownTitle.ends_with(".jpg - Orquil Vantor Viewer"))
        << "after space the viewer shows " << shownTitle;

    desktop.Close(window);
    ASSERT_TRUE(WaitFor([&] {
        if (viewer.Ended())
            return true;
        // A question that came up meanwhile kept the close request from the frame: asked again.
        if (!desktop.Windows("Orquil Vantor Viewer").empty()) {
            closeQuestions();
            desktop.Close(window);
        }
        return false;
    })) << "the viewer did not quit on the close request";
    // The viewer's code for a picture shown until its window closed.
    EXPECT_EQ(*viewer.Ended(), 1);
}

TEST(ProgramSmoke, ExitEndsTheProgramAfterAViewerHandOverThoughAQuestionIsLeftOpen)
{
    if (!orquil::test::HaveProgram("/usr/bin/Xvfb"))
        GTEST_SKIP() << "no Xvfb";
    orquil::test::PrivateXServer server(false, "1600x1000x24");
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    Desktop desktop(server.name());
    ASSERT_TRUE(desktop.Connected());

    orquil::test::ScopedTempDir dir;
    const fs::path day = dir.path() / "Summer day";
    fs::copy(ORQUIL_DAY_FOLDER, day, fs::copy_options::recursive);
    const std::vector<std::string> variables = ProgramEnvironment(server.name(), dir.path());

    ProgramProcess first({ORQUIL_PROGRAM, day.string()}, variables);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitFor([&] { return !desktop.Windows(FrameTitle(day)).empty() || first.Ended(); }))
        << "no window shows the folder";
    ASSERT_FALSE(first.Ended()) << "the program ended with " << *first.Ended();
    // The start-up panel is closed as a user closes it; whatever the program asks after it (the
    // default-viewer question) is left unanswered, as a user who does not see it leaves it.
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<xcb_window_t> others = desktop.Windows(FrameTitle(day), true);
        for (xcb_window_t panel : others)
            desktop.Close(panel);
        return !others.empty();
    })) << "no start-up panel shows";

    // The stand-alone viewer opens a picture while the program runs: it hands the picture over,
    // or shows it itself, and its window is closed.
    const std::string picture = "IMG_0001.jpg";
    ProgramProcess viewer({ORQUIL_VIEWER_PROGRAM, (day / picture).string()}, variables);
    ASSERT_TRUE(viewer.Started());
    bool pictureShown = false;
    EXPECT_TRUE(WaitFor([&] {
        // The viewer's own window, or the program's View window it handed the picture to.
        for (const std::string& shown : {picture + " - Orquil Vantor Viewer", picture + " - Orquil Vantor 7"}) {
            for (xcb_window_t window : desktop.Windows(shown)) {
                pictureShown = true;
                desktop.Close(window);
            }
        }
        // The viewer's question, and the start-up panel the hand-over may open again, are closed
        // as a user closes them.
        for (const std::string& other : {std::string("Orquil Vantor Viewer"), std::string("Welcome to Orquil Vantor 7")})
            for (xcb_window_t window : desktop.Windows(other))
                desktop.Close(window);
        return pictureShown && viewer.Ended().has_value() && desktop.Windows(picture + " - Orquil Vantor 7").empty();
    })) << "the picture's window did not show and close; shown: " << ShownTitles(desktop);
    ASSERT_FALSE(first.Ended()) << "the program ended before its Exit with " << *first.Ended();

    // A default-viewer question standing now (a desktop where other programs hold the picture
    // types asks it) is left open behind the window, as a user who does not see it leaves it.
    if (desktop.Windows("Orquil Vantor 7").empty())
        std::printf("[ step ] no question about the picture types stands at the Exit\n");

    // File > Exit in the Manage window: the program ends.
    for (xcb_window_t window : desktop.Windows(FrameTitle(day)))
        desktop.Close(window);
    EXPECT_TRUE(WaitFor([&] { return first.Ended().has_value(); }))
        << "the program stays after Exit; shown: " << ShownTitles(desktop);
    if (first.Ended())
        EXPECT_EQ(*first.Ended(), 0);
}

} // namespace
