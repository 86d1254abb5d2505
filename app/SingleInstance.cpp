/*
 * Decides by a named mutex whether this process is the first instance, and carries command lines
 * from later instances to it through registry values. The first instance starts a monitor whose
 * call-back reads and deletes those values; a named semaphore of count one lets one writer in at a
 * time, and the reader gives the turn back. Requests wait in m_queue until MarkReadyAndTakeQueue,
 * after which they are posted to the tray window. Check therefore comes first, SetTrayWindow
 * before MarkReadyAndTakeQueue, and Stop last.
 */
#include "app/SingleInstance.h"

#include "app/ForwardedRequest.h"

#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "platform/base/DebugOutput.h"
#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/kernel/Synch.h"
#include "platform/kernel/Timing.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"

#include <memory>
#include <string>

namespace {

constexpr DWORD kWriterWaitMilliseconds = 5000;
// A first instance makes its write semaphore a moment after its instance mutex.
constexpr DWORD kSemaphoreLookMilliseconds = 2000;

std::u16string ErrorText(DWORD error)
{
    return orquil::text::Utf8ToUtf16(std::to_string(error));
}

/// The hand-over could not be made: the run goes on by itself, and the user learns why.
void SayHandOverFailed(const std::u16string& why)
{
    OutputDebugStringA(("Hand-over to the running instance failed: " + orquil::text::Utf16ToUtf8(why) + "\n").c_str());
    const std::u16string text = u"The copy of Orquil Vantor that is already running could not be reached (" + why +
                                u"). This one starts on its own.";
    MessageBoxW(nullptr, text.c_str(), u"Orquil Vantor", MB_OK | MB_ICONWARNING);
}

// Retries every 50 ms, about 40 times at most, but only while the name does not exist; another
// error ends the search at once. Null means failure, with the last error still set for the
// caller's message. The unsigned tick difference stays right when the counter wraps: from
// 0xFFFFFFF0 to 0x10 is 32 ms.
HANDLE OpenWriteSemaphore()
{
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE semaphore = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, kWriteSemaphoreName);
        if (semaphore || GetLastError() != ERROR_FILE_NOT_FOUND || GetTickCount() - start >= kSemaphoreLookMilliseconds)
            return semaphore;
        Sleep(50);
    }
}

} // namespace

SingleInstanceState::~SingleInstanceState()
{
    Stop();
}

bool SingleInstanceState::Check(const std::u16string& programKey, std::u16string_view commandLine)
{
    m_keyPath = programKey + u"\\Kelm";
    m_instanceMutex = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
    if (!m_instanceMutex) {
        // Whether another instance runs cannot be told (a runtime folder that is not ours, ...):
        // this one runs, but takes no requests of others.
        m_firstInstance = 0;
        SayHandOverFailed(u"its lock cannot be made, error " + ErrorText(GetLastError()));
        return true;
    }
    // CreateMutexW succeeds on an existing mutex too, so only the last error tells the two cases
    // apart. It must be read before any other call can change it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        m_firstInstance = 0;
        HANDLE semaphore = OpenWriteSemaphore();
        if (!semaphore) {
            SayHandOverFailed(u"its hand-over cannot be opened, error " + ErrorText(GetLastError()));
            return true;
        }
        // The running instance releases the semaphore after reading; the writer never does.
        const bool turn = WaitForSingleObject(semaphore, kWriterWaitMilliseconds) == WAIT_OBJECT_0;
        if (turn) {
            CRegistrySettings key;
            key.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
            // The name is just a label, which the reader uses to fetch and delete the value. The
            // cast can make it negative: tick 4294967295 becomes "-1".
            const std::u16string name = orquil::text::Utf8ToUtf16(std::to_string(static_cast<int>(GetTickCount())));
            key.WriteString(name.c_str(), MakeCommandLineRequest(commandLine).c_str());
            key.Close();
        }
        CloseHandle(semaphore);
        if (!turn) {
            SayHandOverFailed(u"it did not answer in time");
            return true;
        }
        return false;
    }
    m_firstInstance = 1;
    m_readyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Starts at count 0, so a second instance that finds the semaphore waits until the key has
    // been cleared and the monitor started. Otherwise its request could be deleted with the old
    // ones.
    m_writeSemaphore = CreateSemaphoreW(nullptr, 0, 1, kWriteSemaphoreName);
    // No request of an earlier run may survive it.
    RegDeleteKeyTree(HKEY_CURRENT_USER, m_keyPath.c_str());
    // The key is made again, empty, so that the monitor has something to watch.
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS)
        RegCloseKey(key);
    m_monitor.Start(HKEY_CURRENT_USER, m_keyPath.c_str(), &SingleInstanceState::ReadForwardedRequests, this);
    // Opens the door to the first writer.
    ReleaseSemaphore(m_writeSemaphore, 1, nullptr);
    return true;
}

void SingleInstanceState::ReadForwardedRequests(void* state)
{
    static_cast<SingleInstanceState*>(state)->ReadRequests();
}

// Handles every value found under the key, whether accepted or refused: read, delete, queue or
// post, then release the semaphore.
void SingleInstanceState::ReadRequests()
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, m_keyPath.c_str());
    StringTable names;
    names.SetOwnsItems(true);
    key.EnumValueNames(names);
    for (int i = 0; i < names.GetSize(); ++i) {
        const char16_t* name = names.GetAt(i);
        DWORD type = 0;
        DWORD size = 0;
        std::u16string text;
        // The first call asks only for type and size, so an oversized value is refused before it
        // is read. Size is in bytes, two to a character; the extra one allows for the terminating
        // null.
        if (key.ReadTyped(name, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
            size / 2 <= kMaxForwardedRequest + 1) {
            // ReadString hands over an array that must be freed here with delete[].
            if (char16_t* value = key.ReadString(name)) {
                text = value;
                delete[] value;
            }
        } else {
            OutputDebugStringA("Forwarded request refused: not a text of a request's size\n");
        }
        // Refused values are deleted as well, or they would be found again on the next pass.
        key.DeleteValue(name);
        {
            // Testing m_ready and queueing under one lock means no request can land in the queue
            // after MarkReadyAndTakeQueue has emptied it. The post below runs outside the lock.
            std::lock_guard lock(m_queueLock);
            if (!m_ready) {
                if (!text.empty())
                    m_queue.push_back(std::move(text));
                // A moved-from string has no specified content; clearing it keeps the queued
                // request from being posted too.
                text.clear();
            }
        }
        if (!text.empty()) {
            const HWND tray = m_tray.load();
            if (!tray || !orquil::window::PostOwnedMessage(tray, WM_FORWARDED_REQUEST, 0,
                                                           std::make_unique<std::u16string>(std::move(text))))
                OutputDebugStringA("Forwarded request dropped: no tray window\n");
        }
        // The maximum count is 1, so a surplus release fails and leaves the count as it is.
        ReleaseSemaphore(m_writeSemaphore, 1, nullptr);
    }
}

std::vector<std::u16string> SingleInstanceState::MarkReadyAndTakeQueue()
{
    std::lock_guard lock(m_queueLock);
    m_ready = true;
    if (m_readyEvent)
        SetEvent(m_readyEvent);
    std::vector<std::u16string> queued(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(m_queue.end()));
    m_queue.clear();
    return queued;
}

std::vector<std::u16string> SingleInstanceState::Stop()
{
    // Only a first instance started the monitor. It is stopped before the handles are closed
    // because its call-back releases m_writeSemaphore. The destructor calls Stop again after an
    // explicit call: the handles are null by then, but m_monitor.Stop() runs a second time.
    if (m_firstInstance.load())
        m_monitor.Stop();
    for (HANDLE* handle : {&m_instanceMutex, &m_writeSemaphore, &m_readyEvent}) {
        if (*handle)
            CloseHandle(*handle);
        *handle = nullptr;
    }
    std::lock_guard lock(m_queueLock);
    std::vector<std::u16string> dropped(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(m_queue.end()));
    m_queue.clear();
    return dropped;
}

SingleInstanceState& GetSingleInstanceState()
{
    static SingleInstanceState state;
    return state;
}

bool IsFirstInstance()
{
    return GetSingleInstanceState().IsFirstInstance();
}

void SetForwardingBlocked(bool blocked)
{
    // Only stores the flag; ReadRequests does not test it, so requests are still read and posted
    // while it is set.
    GetSingleInstanceState().SetForwardingBlocked(blocked);
}
