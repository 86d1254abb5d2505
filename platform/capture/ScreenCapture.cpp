/*
 * Carries out one capture request at a time as a job object that lives on the event loop until it
 * has answered. A request is copied into a job, which waits for a grabbed key or a timer, then
 * picks one of two routes: the desktop portal, or the toolkit's own grab of an area worked out
 * from the source number. Both routes end in one delivery step that remembers the area, retires
 * the job and then calls the requester. The X connection, the waiting job and the last area are
 * shared process-wide through function-local statics, and no lock guards them, so the calls belong
 * on the window thread.
 */
#include "platform/capture/ScreenCapture.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/capture/PortalScreenshot.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace orquil::capture {

namespace {

// ---- The X display: windows under the pointer, the active window, the hot key ----

/// A connection of its own, so the hot key's events never pass through the toolkit's queue.
class XDisplay {
public:
    XDisplay()
    {
        // Without DISPLAY the object stays closed; callers test IsOpen() before any query, since
        // the queries use m_connection unchecked.
        if (std::getenv("DISPLAY") == nullptr)
            return;
        m_connection = xcb_connect(nullptr, nullptr);
        // xcb_connect gives back an object even when it fails, so failure shows only here, and the
        // failed connection still has to be disconnected.
        if (xcb_connection_has_error(m_connection) != 0) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            return;
        }
        // Root of the first X screen; pointer queries, coordinates and key grabs all refer to it.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~XDisplay()
    {
        if (m_connection != nullptr)
            xcb_disconnect(m_connection);
    }
    // A copy would disconnect the same connection a second time.
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool IsOpen() const { return m_connection != nullptr; }
    xcb_connection_t* Connection() const { return m_connection; }
    xcb_window_t Root() const { return m_root; }

    /// The frame of the window under the pointer (the root's child), or 0.
    xcb_window_t WindowUnderPointer() const
    {
        // xcb replies are malloc'ed and belong to the caller, hence std::free as the deleter here
        // and below.
        std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr), &std::free);
        return reply ? reply->child : 0;
    }

    /// The window the window manager calls active, or 0.
    xcb_window_t ActiveWindow() const
    {
        const xcb_atom_t atom = Atom("_NET_ACTIVE_WINDOW");
        if (atom == XCB_ATOM_NONE)
            return 0;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, m_root, atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
            &std::free);
        // A missing property comes back with format 0, so format and length are checked before the
        // four bytes of the window id are read.
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return 0;
        xcb_window_t window = 0;
        std::memcpy(&window, xcb_get_property_value(reply.get()), sizeof window);
        return window;
    }

    /// The window's area on the desktop; with frame, widened by the frame the window manager
    /// draws around it.
    std::optional<QRect> WindowArea(xcb_window_t window, bool withFrame) const
    {
        // Both lookups above give 0 for "none", for instance with the pointer over the bare root,
        // so their result can be passed in directly.
        if (window == 0)
            return std::nullopt;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &std::free);
        // The geometry's own x and y are relative to the parent, which is the frame once a window
        // manager has reparented the window. Translating the window's (0, 0) to the root gives the
        // desktop position instead.
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(m_connection,
                                            xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr),
            &std::free);
        if (!geometry || !origin)
            return std::nullopt;
        QRect area(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        if (withFrame) {
            const xcb_atom_t atom = Atom("_NET_FRAME_EXTENTS");
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
                atom == XCB_ATOM_NONE ? nullptr
                                      : xcb_get_property_reply(m_connection,
                                                               xcb_get_property(m_connection, 0, window, atom,
                                                                                XCB_ATOM_CARDINAL, 0, 4),
                                                               nullptr),
                &std::free);
            if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 16) {
                // The property holds left, right, top, bottom, in that order, so index 2 goes with
                // the y side. A window of 800x600 at (100, 130) with extents 4, 4, 30, 4 becomes
                // 808x634 at (96, 100).
                std::uint32_t extents[4] = {};
                std::memcpy(extents, xcb_get_property_value(reply.get()), sizeof extents);
                // Frames of absurd widths are no frames.
                if (std::all_of(std::begin(extents), std::end(extents), [](std::uint32_t e) { return e < 512; }))
                    area.adjust(-static_cast<int>(extents[0]), -static_cast<int>(extents[2]),
                                static_cast<int>(extents[1]), static_cast<int>(extents[3]));
            }
        }
        return area;
    }

    /// The key code that gives the key symbol, or 0.
    xcb_keycode_t KeyCodeOf(std::uint32_t keysym) const
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const int first = setup->min_keycode;
        // Both ends of the key code range count, hence the + 1; for codes 8 to 255 that makes 248,
        // which fits the request's 8-bit count.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
            xcb_get_keyboard_mapping_reply(
                m_connection,
                xcb_get_keyboard_mapping(m_connection, static_cast<xcb_keycode_t>(first),
                                         static_cast<std::uint8_t>(count)),
                nullptr),
            &std::free);
        if (!reply || reply->keysyms_per_keycode == 0)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
        // The table is flat, with keysyms_per_keycode entries for each key, so dividing the index
        // gives the key whatever shift level holds the symbol. With 7 entries a key and a first
        // code of 8, index 30 means 8 + 30 / 7 = 12. The lowest matching code wins.
        for (int index = 0; index < length; ++index)
            if (syms[index] == keysym)
                return static_cast<xcb_keycode_t>(first + index / reply->keysyms_per_keycode);
        return 0;
    }

private:
    xcb_atom_t Atom(const char* name) const
    {
        // The 1 asks for the atom only if it exists already. XCB_ATOM_NONE then means that no
        // client has ever used the name, and callers skip the property.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// Opened at the first call and kept until the program ends, so a grab and its later release go
// over the same connection, as X requires.
XDisplay& Display()
{
    static XDisplay display;
    return display;
}

// ---- Grabbing ----

QRect DesktopArea()
{
    // The bounding rectangle of all screens: its origin may be negative, and screens of unequal
    // height leave parts no screen covers. 1920x1080 beside 1280x1024 gives 3200x1080.
    QRect area;
    for (QScreen* screen : QGuiApplication::screens())
        area = area.united(screen->geometry());
    return area;
}

QScreen* ScreenAt(QPoint point)
{
    // screenAt gives null for a point in a gap between screens; the primary screen stands in then.
    QScreen* screen = QGuiApplication::screenAt(point);
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

/// The desktop's pixels in the area (desktop coordinates), screen by screen.
QImage GrabArea(const QRect& wanted)
{
    // Parts beyond the desktop are cut off, so the image may be smaller than the area asked for,
    // and is null when nothing is left.
    const QRect area = wanted.intersected(DesktopArea());
    if (area.isEmpty())
        return {};
    QImage image(area.size(), QImage::Format_RGB32);
    // Covers the parts of the area that belong to no screen, which would otherwise hold
    // uninitialised pixels.
    image.fill(Qt::black);
    QPainter painter(&image);
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect part = area.intersected(screen->geometry());
        if (part.isEmpty())
            continue;
        // grabWindow counts from the screen's own corner while the image counts from the area's,
        // so each part is shifted twice. For a screen at x 1920 and an area starting at x 1900,
        // the part begins at 0 on the screen and at 20 in the image.
        const QPoint local = part.topLeft() - screen->geometry().topLeft();
        const QPixmap pixels = screen->grabWindow(0, local.x(), local.y(), part.width(), part.height());
        painter.drawPixmap(part.topLeft() - area.topLeft(), pixels);
    }
    return image;
}

/// The program's own window holding the point, for displays where windows cannot be asked.
QRect OwnWindowArea(bool underPointer, bool withFrame)
{
    QWidget* window = nullptr;
    if (underPointer) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !top->isMinimized() && top->frameGeometry().contains(QCursor::pos()))
                window = top;
    } else {
        window = QApplication::activeWindow();
    }
    if (window == nullptr)
        return {};
    return withFrame ? window->frameGeometry() : window->geometry();
}

// Kept across jobs so that source 7 can repeat the area; empty until a delivery has stored one.
QRect& LastArea()
{
    static QRect area;
    return area;
}

// Turns the source number into desktop coordinates and always returns something to grab: an X
// lookup that fails falls back to the program's own window, and whatever is still empty after the
// switch becomes the whole desktop. Source 0 has no case of its own and gets there through
// default, as does source 7 before any area has been stored.
QRect AreaOfSource(const ScreenCaptureRequest& request)
{
    const QPoint pointer = QCursor::pos();
    XDisplay& display = Display();
    std::optional<QRect> area;
    switch (request.source) {
    case 1:
    case 6:
        if (display.IsOpen())
            area = display.WindowArea(display.ActiveWindow(), request.source == 1);
        if (!area || area->isEmpty())
            area = OwnWindowArea(false, request.source == 1);
        break;
    case 2:
        // The root's child is already the window manager's frame where there is one, so no frame
        // extents are added.
        if (display.IsOpen())
            area = display.WindowArea(display.WindowUnderPointer(), false);
        if (!area || area->isEmpty())
            area = OwnWindowArea(true, true);
        break;
    case 3:
        area = FixedRegionAround(pointer, request.fixedCaptureWidth, request.fixedCaptureHeight, DesktopArea());
        break;
    case 5: area = ScreenAt(pointer)->geometry(); break;
    case 7: area = LastArea(); break;
    default: break;
    }
    if (!area || area->isEmpty())
        area = DesktopArea();
    return *area;
}

// ---- The capture job ----

class CaptureJob;
// Declared ahead of the class because Deliver clears the entry, while the definition comes after
// it.
QPointer<CaptureJob>& Pending();

/// A frozen picture of the desktop on which the user drags the region; Escape gives up.
class RegionOverlay final : public QWidget {
public:
    RegionOverlay(QImage desktop, QRect area, std::function<void(std::optional<QRect>)> done)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
          m_desktop(std::move(desktop)), m_area(area), m_done(std::move(done))
    {
        // The overlay deletes itself once closed; the job therefore holds it by QPointer and does
        // not delete it.
        setAttribute(Qt::WA_DeleteOnClose);
        setCursor(Qt::CrossCursor);
        setGeometry(area);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_desktop);
        // Darkens the whole picture; the chosen part is then painted again from the untouched
        // image and so stands out bright.
        painter.fillRect(rect(), QColor(0, 0, 0, 90));
        if (m_dragging) {
            const QRect chosen = QRect(m_from, m_to).normalized();
            painter.drawImage(chosen.topLeft(), m_desktop, chosen);
            painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
            // drawRect's one-pixel outline reaches one pixel past the rectangle's width and
            // height, so it is shrunk to stay inside the chosen part.
            painter.drawRect(chosen.adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_dragging = true;
        m_from = m_to = event->position().toPoint();
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_to = event->position().toPoint();
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_to = event->position().toPoint();
        // Mouse positions count from the overlay's corner, and the translation makes them desktop
        // coordinates. normalized() allows a drag in any direction. With the desktop starting at x
        // -1920, a drag from (100, 100) to (149, 129) gives 50x30 at (-1820, 100).
        const QRect chosen = QRect(m_from, m_to).normalized().translated(m_area.topLeft());
        // QRect built from two points includes both, so a plain click is 1x1. That counts as
        // giving up, like Escape.
        Finish(chosen.width() > 1 && chosen.height() > 1 ? std::optional<QRect>(chosen) : std::nullopt);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            Finish(std::nullopt);
    }

public:
    /// Closes without answering (the job that asked is going).
    void Abandon()
    {
        // Cleared before close(), so that nothing can call back into a job that is being
        // destroyed.
        m_done = nullptr;
        close();
    }

private:
    void Finish(std::optional<QRect> chosen)
    {
        // An empty m_done marks the overlay as answered or abandoned, which keeps the answer to
        // one call even if another release or key event still arrives.
        if (!m_done)
            return;
        // Moved to a local so that the call no longer depends on the overlay's members after
        // close().
        auto done = std::move(m_done);
        m_done = nullptr;
        close();
        done(chosen);
    }

    QImage m_desktop;
    QRect m_area;
    std::function<void(std::optional<QRect>)> m_done;
    bool m_dragging = false;
    QPoint m_from;
    QPoint m_to;
};

// Holds one request from start to answer. Timers, the notifier and the portal request all have the
// job as their context, so deleting it while it waits cancels them without a call-back.
class CaptureJob final : public QObject {
public:
    explicit CaptureJob(const ScreenCaptureRequest& request) : m_request(request) {}
    ~CaptureJob() override
    {
        // The grab lives on the shared connection, which outlasts the job; without this the key
        // would stay taken from other programs.
        ReleaseHotKey();
        if (m_overlay)
            m_overlay->Abandon();
    }

    void Start()
    {
        switch (m_request.initCapture) {
        case 0:
            if (GrabHotKey())
                return;
            // No hot key here: the capture is taken at once rather than never.
            QTimer::singleShot(0, this, [this] { Capture(); });
            return;
        case 1:
            // The delay is held to 0 to 60 seconds, so 90 waits 60000 ms and a negative value does
            // not wait.
            QTimer::singleShot(std::clamp(m_request.timerDelay, 0, 60) * 1000, this, [this] { Capture(); });
            return;
        // Even an immediate capture goes through the event loop, so StartScreenCapture returns
        // before any call-back runs.
        default: QTimer::singleShot(0, this, [this] { Capture(); }); return;
        }
    }

private:
    // Returns false when there is no X display, the key has no symbol or key code, or the plain
    // combination is refused; Start then captures without waiting. On true the job waits for the
    // notifier.
    bool GrabHotKey()
    {
        XDisplay& display = Display();
        const std::uint32_t keysym = KeySymOfVirtualKey(m_request.virtualKeyCode);
        if (!display.IsOpen() || keysym == 0)
            return false;
        const xcb_keycode_t code = display.KeyCodeOf(keysym);
        if (code == 0)
            return false;
        std::uint16_t modifiers = 0;
        if (m_request.hotkeyModifiers & kModShift)
            modifiers |= XCB_MOD_MASK_SHIFT;
        if (m_request.hotkeyModifiers & kModControl)
            modifiers |= XCB_MOD_MASK_CONTROL;
        if (m_request.hotkeyModifiers & kModAlt)
            modifiers |= XCB_MOD_MASK_1;
        // The key is taken with and without Caps Lock and Num Lock, which would hide it otherwise.
        constexpr std::uint16_t kLocks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
        // The combination without locks comes first, so a refusal is noticed before anything is
        // recorded in m_grabs. A refusal of a lock variant alone is tolerated, and its entry does
        // no harm, as X ignores the ungrab of a key that is not held.
        for (const std::uint16_t locks : kLocks) {
            const xcb_void_cookie_t cookie =
                xcb_grab_key_checked(display.Connection(), 1, display.Root(), static_cast<std::uint16_t>(modifiers | locks),
                                     code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(display.Connection(), cookie)) {
                std::free(error);
                if (locks == 0) {
                    // Another program holds the key.
                    ReleaseHotKey();
                    return false;
                }
            }
            m_grabs.push_back({code, static_cast<std::uint16_t>(modifiers | locks)});
        }
        xcb_flush(display.Connection());
        // Lets the toolkit's event loop watch the private connection's socket, since nothing else
        // reads its events.
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(display.Connection()),
                                                       QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { ReadDisplayEvents(); });
        return true;
    }

    void ReadDisplayEvents()
    {
        XDisplay& display = Display();
        bool pressed = false;
        // Empties the queue completely: the notifier reports only new data on the socket, not
        // events xcb has already read. Several presses in one batch still make one capture.
        while (xcb_generic_event_t* event = xcb_poll_for_event(display.Connection())) {
            // The top bit only marks events sent by another client and is masked off before the
            // type is compared.
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
                pressed = true;
            std::free(event);
        }
        if (pressed) {
            // The key is given back before the capture, so a second press cannot start another one
            // from this job.
            ReleaseHotKey();
            Capture();
        }
    }

    // Can be called again without harm: the notifier is reset and m_grabs emptied, so a later
    // call, such as the destructor's, finds nothing to undo.
    void ReleaseHotKey()
    {
        m_notifier.reset();
        XDisplay& display = Display();
        if (m_grabs.empty() || !display.IsOpen())
            return;
        for (const auto& [code, modifiers] : m_grabs)
            xcb_ungrab_key(display.Connection(), code, display.Root(), modifiers);
        // Ungrab requests are only buffered by xcb; without the flush the key could stay taken
        // until something else is sent.
        xcb_flush(display.Connection());
        m_grabs.clear();
    }

    void Capture()
    {
        // The flag is set once the portal has turned out to be missing; without it the retry from
        // CaptureThroughPortal would ask the portal again endlessly.
        if (!m_portalUnavailable && UsesScreenshotPortal()) {
            CaptureThroughPortal();
            return;
        }
        if (m_request.source == 4) {
            const QRect desktop = DesktopArea();
            // The desktop is grabbed as an argument, before the overlay exists, so the overlay is
            // not in its own picture. The job stays alive until the user answers.
            auto* overlay = new RegionOverlay(GrabArea(desktop), desktop, [this](std::optional<QRect> chosen) {
                Deliver(chosen ? GrabArea(*chosen) : QImage(), chosen.value_or(QRect()));
            });
            m_overlay = overlay;
            overlay->show();
            overlay->activateWindow();
            return;
        }
        const QRect area = AreaOfSource(m_request);
        QImage image = GrabArea(area);
        // The pointer is drawn only when it lies inside the area, and its desktop position is made
        // relative to the area's corner.
        if (m_request.incMouseCursor && area.contains(QCursor::pos()))
            DrawPointer(image, QCursor::pos() - area.topLeft());
        Deliver(image, area);
    }

    /// Windows and drawn regions are picked in the portal's own dialog; the other sources are cut
    /// from its picture of the whole desktop. Without a portal the toolkit's grab is tried.
    void CaptureThroughPortal()
    {
        const int source = m_request.source;
        const bool interactive = source == 1 || source == 2 || source == 4 || source == 6;
        RequestPortalScreenshot(interactive, this, [this, interactive](const QImage& picture, PortalOutcome outcome) {
            if (outcome == PortalOutcome::Unavailable) {
                m_portalUnavailable = true;
                Capture();
                return;
            }
            if (picture.isNull() || interactive) {
                // An interactive picture is already what the user picked, and its place on the
                // desktop is not known, so an empty area is passed and the last area stays as it
                // was. A null picture goes the same way and reaches the image call-back as a null
                // handle.
                Deliver(picture, {});
                return;
            }
            // The picture is in device pixels; the areas are in the desktop's own.
            const QRect desktop = DesktopArea();
            const QRect area = AreaOfSource(m_request);
            // With a desktop 1920 wide and a picture 3840 wide the scale is 2, so the area 300x200
            // at (100, 50) is cut as 600x400 at (200, 100). The desktop's corner is subtracted
            // first because it need not be (0, 0).
            const double scale = desktop.width() > 0 ? static_cast<double>(picture.width()) / desktop.width() : 1.0;
            const QRect cut(qRound((area.x() - desktop.x()) * scale), qRound((area.y() - desktop.y()) * scale),
                            qRound(area.width() * scale), qRound(area.height() * scale));
            // Rounding can push the cut a pixel past the picture, hence the intersection.
            QImage image = picture.copy(cut.intersected(picture.rect()));
            if (m_request.incMouseCursor && area.contains(QCursor::pos()))
                DrawPointer(image, (QCursor::pos() - area.topLeft()) * scale);
            Deliver(image, area);
        });
    }

    /// Exactly one call-back, then the job goes.
    void Deliver(const QImage& image, const QRect& area)
    {
        // A cancelled region or an interactive portal picture comes with an empty area and must
        // not overwrite the one source 7 repeats.
        if (!area.isEmpty())
            LastArea() = area;
        // The request is copied and Pending() cleared before the call-back, which may itself start
        // a capture. StartScreenCapture would otherwise find this job still waiting and delete it
        // while it is running.
        const ScreenCaptureRequest request = m_request;
        deleteLater();
        if (Pending() == this)
            Pending() = nullptr;
        // Destination 0 is told only that the capture is over, and gets no picture; other
        // destinations receive the DIB, or null when there is no image.
        if (request.destination == 0) {
            if (request.doneCallback != nullptr)
                request.doneCallback();
            return;
        }
        if (request.imageCallback != nullptr)
            request.imageCallback(image.isNull() ? nullptr : PackedDibFromImage(image));
    }

    ScreenCaptureRequest m_request;
    std::vector<std::pair<xcb_keycode_t, std::uint16_t>> m_grabs;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QPointer<RegionOverlay> m_overlay;
    bool m_portalUnavailable = false;
};

// A QPointer, so the entry turns null by itself when the job is deleted, and StartScreenCapture
// never sees a dangling one.
QPointer<CaptureJob>& Pending()
{
    static QPointer<CaptureJob> job;
    return job;
}

} // namespace

void StartScreenCapture(const ScreenCaptureRequest* request, int /*reserved*/)
{
    if (request == nullptr || QCoreApplication::instance() == nullptr)
        return;
    // The old job goes before the new one starts. Both use one X connection, so a later release by
    // the old job could ungrab the very key the new one has just taken.
    if (Pending())
        delete Pending().data();
    auto* job = new CaptureJob(*request);
    // The application owns the job, so one still waiting at the end is destroyed with it.
    job->setParent(QCoreApplication::instance());
    Pending() = job;
    job->Start();
}

bool IsCaptureHotKeyAvailable()
{
    return Display().IsOpen();
}

std::uint32_t KeySymOfVirtualKey(std::uint16_t key)
{
    // Letters arrive as capitals, while X names the unshifted key by the small letter: 'Q' (0x51)
    // gives 0x71.
    if (key >= 'A' && key <= 'Z')
        return key - 'A' + 'a';
    if ((key >= '0' && key <= '9') || key == ' ')
        return key;
    if (key >= 0x70 && key <= 0x87) // F1 to F24
        return 0xffbeu + (key - 0x70u);
    if (key >= 0x60 && key <= 0x69) // the keypad's digits
        return 0xffb0u + (key - 0x60u);
    switch (key) {
    case 0x2C: return 0xff61; // Print
    case 0x13: return 0xff13; // Pause
    case 0x91: return 0xff14; // Scroll Lock
    case 0x2D: return 0xff63; // Insert
    case 0x24: return 0xff50; // Home
    case 0x23: return 0xff57; // End
    default: return 0;
    }
}

// Converts to three bytes a pixel, then writes header and rows into one movable block that passes
// to the caller. A null result covers an empty image, a pixel size above 0x7fffffff and a failed
// allocation.
HGLOBAL PackedDibFromImage(const QImage& source)
{
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return nullptr;
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const std::size_t width = static_cast<std::size_t>(image.width());
    const std::size_t height = static_cast<std::size_t>(image.height());
    // Rounds each row up to a multiple of four bytes: 5 pixels take 15 bytes and get 16, 10 pixels
    // take 30 and get 32.
    const std::size_t stride = (width * 3 + 3) / 4 * 4;
    const std::size_t pixels = stride * height;
    if (pixels > 0x7fffffffu)
        return nullptr;
    // Zeroed memory supplies the header fields not written below, among them compression 0 (plain
    // RGB), and the padding at the end of each row.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + pixels);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    if (bytes == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    auto put32 = [&](std::size_t offset, std::uint32_t value) { std::memcpy(bytes + offset, &value, 4); };
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(width));
    // A positive height tells readers that the rows run bottom-up, which the row order below has
    // to match.
    put32(8, static_cast<std::uint32_t>(height));
    const std::uint16_t planes = 1;
    const std::uint16_t bits = 24;
    std::memcpy(bytes + 12, &planes, 2);
    std::memcpy(bytes + 14, &bits, 2);
    put32(20, static_cast<std::uint32_t>(pixels));
    put32(24, 2835); // 72 dpi
    put32(28, 2835);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* in = image.constScanLine(static_cast<int>(y));
        // The image's top row goes last: with height 3, row 0 lands at 40 + 2 * stride.
        std::uint8_t* out = bytes + 40 + (height - 1 - y) * stride;
        for (std::size_t x = 0; x < width; ++x) {
            // RGB888 stores red first and a DIB blue first, so the outer two bytes change places.
            out[x * 3] = in[x * 3 + 2];
            out[x * 3 + 1] = in[x * 3 + 1];
            out[x * 3 + 2] = in[x * 3];
        }
    }
    GlobalUnlock(block);
    return block;
}

// Paints into the image in place, in image pixels and at a fixed size: with the tip at (50, 40)
// the outline reaches right to x 62 and down to y 60. Parts beyond the image's edge are clipped.
void DrawPointer(QImage& image, QPoint tip)
{
    QPainterPath arrow;
    const QPointF t(tip);
    arrow.moveTo(t);
    arrow.lineTo(t + QPointF(0, 17));
    arrow.lineTo(t + QPointF(4, 13));
    arrow.lineTo(t + QPointF(7, 20));
    arrow.lineTo(t + QPointF(9, 19));
    arrow.lineTo(t + QPointF(6, 12));
    arrow.lineTo(t + QPointF(12, 12));
    arrow.closeSubpath();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
}

QRect FixedRegionAround(QPoint centre, int width, int height, const QRect& bounds)
{
    if (width <= 0 || height <= 0 || bounds.isEmpty())
        return {};
    // Cutting the size to the bounds first guarantees that the moves below can succeed on both
    // sides at once. In bounds of 1920x1080 at (0, 0), 200x100 around (10, 10) starts at (-90,
    // -40) and is moved to (0, 0) at full size.
    width = std::min(width, bounds.width());
    height = std::min(height, bounds.height());
    QRect area(centre.x() - width / 2, centre.y() - height / 2, width, height);
    if (area.left() < bounds.left())
        area.moveLeft(bounds.left());
    if (area.top() < bounds.top())
        area.moveTop(bounds.top());
    if (area.right() > bounds.right())
        area.moveRight(bounds.right());
    if (area.bottom() > bounds.bottom())
        area.moveBottom(bounds.bottom());
    return area;
}

} // namespace orquil::capture
