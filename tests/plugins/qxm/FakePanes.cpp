// A pane extension for the host's tests, built twice: with two panes (flags 4 and 5) and key
// handling, and with one pane (flags 0) and no PXP_PreTranslateMessage. The start record it was
// given, the notifications its windows heard and its answers are shared through the Test_ symbols.

#include "platform/qxm/ExtensionRecords.h"
#include "platform/qxm/FileVersionNote.h"
#include "platform/qxm/PaneNotificationEvent.h"
#include "platform/qxm/PlugInInterface.h"

#include <QWidget>

#include <atomic>
#include <cstring>

QXM_FILE_VERSION(1, 0, 0, 0)

namespace {

PXP_PaneDeclaration MakePane(const char* name, std::uint32_t flags, std::uint32_t icon)
{
    PXP_PaneDeclaration pane{};
    pane.size = sizeof pane;
    pane.flags = flags;
    std::strncpy(pane.name, name, sizeof pane.name - 1);
    pane.iconIndex = icon;
    return pane;
}

#if QXM_PANES == 2
PXP_PaneDeclaration g_panes[] = {MakePane("First pane", 4, 3), MakePane("Second pane", 5, 0)};
#else
PXP_PaneDeclaration g_panes[] = {MakePane("Only pane", 0, 0)};
#endif
const void* g_paneList[std::size(g_panes)] = {};
PXP_PlugInInfo g_info;

} // namespace

// The state the tests read through the library's symbols (defined in a C block: an initialised
// variable declared extern "C" on its own draws a warning).
#define TEST_SHARED __attribute__((visibility("default")))
extern "C" {
TEST_SHARED std::uint8_t Test_StartRecord[sizeof(PaneStartInfo)] = {};
TEST_SHARED std::atomic<int> Test_Starts{0};
/// Set by a test: the next start answers -1.
TEST_SHARED std::atomic<int> Test_FailStart{0};
/// The notification codes heard, one digit each, in order.
TEST_SHARED char Test_Notices[64] = {};
TEST_SHARED std::atomic<int> Test_AnswerCode1{0};
TEST_SHARED std::atomic<int> Test_AnswerCode2{0};
/// The key (wParam) the panes take; 0 takes none.
TEST_SHARED std::atomic<int> Test_TakeKey{0};
TEST_SHARED std::atomic<int> Test_KeysOffered{0};
TEST_SHARED void* Test_LastKeyWindow = nullptr;
}


namespace {

void Heard(std::int32_t code)
{
    const std::size_t used = std::strlen(Test_Notices);
    if (used + 1 < sizeof Test_Notices) {
        Test_Notices[used] = static_cast<char>('0' + code);
        Test_Notices[used + 1] = 0;
    }
}

class FakePaneWindow : public QWidget {
public:
    FakePaneWindow(QWidget* parent, std::uint32_t message) : QWidget(parent), m_message(message) {}

protected:
    bool event(QEvent* event) override
    {
        if (static_cast<std::uint32_t>(event->type()) != m_message)
            return QWidget::event(event);
        auto* notice = static_cast<PaneNotificationEvent*>(event);
        const std::int32_t code = notice->Notification()->code;
        Heard(code);
        if (code == PANE_NOTIFY_MAY_CLOSE)
            notice->SetAnswer(Test_AnswerCode1.load());
        else if (code == PANE_NOTIFY_CONFIRM_CLOSE)
            notice->SetAnswer(Test_AnswerCode2.load());
        return true;
    }

private:
    std::uint32_t m_message;
};

} // namespace

QXM_EXPORT std::int32_t PXP_Init(PlugInHostRecord*)
{
    return 0;
}

QXM_EXPORT std::int32_t PXP_Free()
{
    return 0;
}

QXM_EXPORT std::int32_t PXP_GetPlugInInfo(void** info)
{
    g_info = PXP_PlugInInfo{};
    g_info.size = sizeof g_info;
    std::strcpy(g_info.name, QXM_PANES == 2 ? "Two fake panes" : "One fake pane");
    for (std::size_t i = 0; i < std::size(g_panes); ++i)
        g_paneList[i] = &g_panes[i];
    g_info.paneCount = static_cast<std::int32_t>(std::size(g_panes));
    g_info.panes = g_paneList;
    *info = &g_info;
    return 0;
}

QXM_EXPORT std::int32_t PXP_StartPane(std::intptr_t record)
{
    if (record == 0)
        return -1;
    auto* start = reinterpret_cast<PaneStartInfo*>(record);
    std::memcpy(Test_StartRecord, start, sizeof Test_StartRecord);
    if (Test_FailStart.exchange(0) != 0)
        return -1;
    ++Test_Starts;
    auto* window = new FakePaneWindow(static_cast<QWidget*>(start->parent), start->message);
    window->setObjectName(QString::fromLatin1("FakePane%1").arg(start->paneIndex));
    start->window = window;
    return 0;
}

#if QXM_PANES == 2
QXM_EXPORT std::int32_t PXP_PreTranslateMessage(std::intptr_t window, std::intptr_t message)
{
    ++Test_KeysOffered;
    const auto* msg = reinterpret_cast<const std::uintptr_t*>(message);
    // tagMSG: the window handle, the message number (padded), then wParam.
    const std::uintptr_t key = msg ? msg[2] : 0;
    if (Test_TakeKey.load() == 0 || key != static_cast<std::uintptr_t>(Test_TakeKey.load()))
        return 0;
    Test_LastKeyWindow = reinterpret_cast<void*>(window);
    return 1;
}
#endif
