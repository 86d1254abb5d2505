#pragma once
// The process-wide OpenCL context: a context on the chosen GPU, a command queue and the compiled
// OpenCL program. Without the library or a fitting device it reports itself unavailable and every
// caller takes its processor path.

#include "imaging/OpenCLLibrary.h"
#include "platform/base/WinTypes.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class OpenCLContext;
using OpenCLContextRef = std::shared_ptr<OpenCLContext>;

class OpenCLContext {
public:
    /// Id and type of the program source in the language bundle.
    static constexpr int kProgramResourceId = 8204;

    /// Makes the context once (start-up) with the bundle that holds the program source.
    static void CreateInstance(HINSTANCE resourceModule);
    /// The same at the first Acquire, then switched on or off: loading the library and asking the
    /// platforms takes long and much memory, and browsing needs none of it.
    static void CreateInstanceOnFirstUse(HINSTANCE resourceModule, int enabled);
    /// A counted reference; empty when there is none.
    static OpenCLContextRef Acquire();
    /// Drops the global reference; the context goes with its last reference.
    static void DestroyInstance();
    /// For tests only: CPU devices count as fitting devices too (PoCL).
    static void SetAcceptCpuDevices(bool accept);

    explicit OpenCLContext(HINSTANCE resourceModule);
    ~OpenCLContext();
    OpenCLContext(const OpenCLContext&) = delete;
    OpenCLContext& operator=(const OpenCLContext&) = delete;

    int IsAvailable() const { return m_available; }
    int IsEnabled() const { return m_enabled; }
    void SetEnabled(int enabled) { m_enabled = enabled ? 1 : 0; }
    int IsLibraryLoaded() const { return m_libraryLoaded; }
    /// 1 when the lock was taken, 0 when another thread holds it (work on the processor then).
    int TryLock() { return m_lock.try_lock() ? 1 : 0; }
    void Unlock() { m_lock.unlock(); }
    /// The built program of that id (only 0 exists), or null; a failed build is tried again next time.
    cl_program BuildProgramsAndKernels(int programId);

    cl_context GetContext() const { return m_context; }
    cl_command_queue GetQueue() const { return m_queue; }
    const std::vector<cl_device_id>& GetDevices() const { return m_devices; }
    cl_device_id GetDevice() const { return m_device; }

private:
    cl_context m_context = nullptr;
    cl_command_queue m_queue = nullptr;
    std::vector<cl_platform_id> m_platforms;
    std::vector<cl_device_id> m_devices;
    cl_device_id m_device = nullptr;
    std::recursive_mutex m_lock;
    std::map<int, cl_program> m_programs;
    HINSTANCE m_resourceModule = nullptr;
    int m_available = 0;
    int m_enabled = 0;
    int m_libraryLoaded = 0;
};
