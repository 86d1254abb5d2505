// The view half of a test decoder whose format offers a view window: the view logs every message
// the host sends it, answers as the test sets, and reports double-clicks to the host. Linked with
// the trivial test decoder; the test reads and sets the Test_ symbols through dlsym.

#include "platform/qxm/PlugInInterface.h"
#include "platform/qxm/PlugInViewMessages.h"

#include <QApplication>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

/// The messages heard, "number:lParam " for the display mode, "number " for the others.
QXM_EXPORT char Test_ViewLog[512] = {};
/// The UTF-8 form of the last path received by 1029 (converted) or 1025.
QXM_EXPORT char Test_WidePath[512] = {};
QXM_EXPORT char Test_AnsiPath[512] = {};
QXM_EXPORT std::atomic<int> Test_OpenAnswer{0};
QXM_EXPORT std::atomic<int> Test_LayoutAnswer{0};
QXM_EXPORT std::atomic<int> Test_CreateResult{0};
QXM_EXPORT std::atomic<int> Test_CrashOnCreate{0};
QXM_EXPORT std::atomic<int> Test_ViewsCreated{0};
QXM_EXPORT std::atomic<int> Test_TakeKey{0};
QXM_EXPORT std::atomic<int> Test_KeysOffered{0};
/// The size the layout query was given.
QXM_EXPORT std::int32_t Test_LayoutSize[2] = {};

namespace {

void Log(const std::string& text)
{
    const std::size_t used = std::strlen(Test_ViewLog);
    if (used + text.size() + 1 < sizeof Test_ViewLog)
        std::memcpy(Test_ViewLog + used, text.c_str(), text.size() + 1);
}

void KeepUtf8(char (&target)[512], const std::string& text)
{
    std::strncpy(target, text.c_str(), sizeof target - 1);
    target[sizeof target - 1] = 0;
}

class LogView : public QWidget {
public:
    explicit LogView(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("LogView")); }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != static_cast<QEvent::Type>(kPlugInViewMessageEvent))
            return QWidget::event(event);
        auto* message = static_cast<PlugInViewMessageEvent*>(event);
        switch (message->Message()) {
        case PLUGINVIEW_DISPLAY_MODE:
            Log(std::to_string(message->Message()) + ":" + std::to_string(message->LParam()) + " ");
            break;
        case PLUGINVIEW_OPEN: {
            const auto* path = reinterpret_cast<const char16_t*>(message->LParam());
            KeepUtf8(Test_WidePath, QString::fromUtf16(path).toStdString());
            Log(std::to_string(message->Message()) + " ");
            message->SetAnswer(Test_OpenAnswer.load());
            break;
        }
        case PLUGINVIEW_OPEN_ANSI:
            KeepUtf8(Test_AnsiPath, reinterpret_cast<const char*>(message->LParam()));
            Log(std::to_string(message->Message()) + " ");
            break;
        case PLUGINVIEW_LAYOUT_QUERY: {
            const auto* size = reinterpret_cast<const std::int32_t*>(message->WParam());
            Test_LayoutSize[0] = size[0];
            Test_LayoutSize[1] = size[1];
            *reinterpret_cast<std::int64_t*>(message->LParam()) = 77;
            Log(std::to_string(message->Message()) + " ");
            message->SetAnswer(Test_LayoutAnswer.load());
            break;
        }
        case PLUGINVIEW_LAYOUT_PLACED:
            Log(std::to_string(message->Message()) + ":" +
                std::to_string(*reinterpret_cast<const std::int64_t*>(message->LParam())) + " ");
            break;
        default: Log(std::to_string(message->Message()) + " "); break;
        }
        return true;
    }
};

} // namespace

QXM_EXPORT std::int32_t IDP_CreateView(void* request)
{
    auto* record = static_cast<IDP_CreateViewRecord*>(request);
    if (record == nullptr || record->version != 1)
        return -1;
    if (Test_CrashOnCreate.load() != 0) {
        // An aligned, non-null address that is never mapped.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
        *reinterpret_cast<volatile int*>(std::uintptr_t{16}) = 1;
#pragma GCC diagnostic pop
    }
    if (const int result = Test_CreateResult.load(); result != 0)
        return result;
    record->view = new LogView(static_cast<QWidget*>(record->parent));
    ++Test_ViewsCreated;
    return 0;
}

QXM_EXPORT std::int32_t IDP_PreTranslateMessage(void*, void* message)
{
    ++Test_KeysOffered;
    // tagMSG: the window handle, the message number (padded), then wParam.
    const auto* words = static_cast<const std::uintptr_t*>(message);
    const std::uintptr_t key = words ? words[2] : 0;
    return Test_TakeKey.load() != 0 && key == static_cast<std::uintptr_t>(Test_TakeKey.load()) ? 1 : 0;
}

/// Has the view report a double-click (or, with middle, a middle double-click) to the host.
QXM_EXPORT std::intptr_t Test_ReportDoubleClick(void* view, int middle)
{
    auto* widget = static_cast<QWidget*>(view);
    if (widget == nullptr || widget->parentWidget() == nullptr)
        return 0;
    PlugInViewMessageEvent sent(middle ? PLUGINVIEW_MIDDLE_DOUBLE_CLICK : PLUGINVIEW_DOUBLE_CLICK, 0, 0);
    QApplication::sendEvent(widget->parentWidget(), &sent);
    return sent.Answer();
}
