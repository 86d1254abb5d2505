#include "imaging/OpenCLContext.h"

#include "core/DebugPrint.h"
#include "core/DeltaTimer.h"
#include "platform/lang/LanguageBundle.h"

#include <QFile>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace {

std::atomic<std::shared_ptr<OpenCLContext>> g_context;
std::atomic<bool> g_acceptCpuDevices{false};
std::mutex g_firstUseLock;
std::optional<std::pair<HINSTANCE, int>> g_firstUse;

constexpr const char* kLibraryName = "libOpenCL.so.1";

cl_device_type FittingDevices()
{
    return g_acceptCpuDevices.load() ? (CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_CPU) : CL_DEVICE_TYPE_GPU;
}

std::vector<cl_device_id> DevicesOf(cl_platform_id platform)
{
    const OpenCLFunctions& cl = OpenCL();
    cl_uint count = 0;
    if (!cl.clGetDeviceIDs || cl.clGetDeviceIDs(platform, FittingDevices(), 0, nullptr, &count) != CL_SUCCESS ||
        count == 0)
        return {};
    std::vector<cl_device_id> devices(count);
    if (cl.clGetDeviceIDs(platform, FittingDevices(), count, devices.data(), nullptr) != CL_SUCCESS)
        return {};
    return devices;
}

std::string PlatformText(cl_platform_id platform, cl_platform_info what)
{
    char buffer[260] = {};
    if (OpenCL().clGetPlatformInfo)
        OpenCL().clGetPlatformInfo(platform, what, sizeof buffer - 1, buffer, nullptr);
    return buffer;
}

// The program text: a data resource of the language bundle.
std::string LoadProgramSource(HINSTANCE module)
{
    if (!module || module != orquil::lang::GetResourceHandle())
        return {};
    QFile file(
        orquil::lang::BundleFilePath(QStringLiteral("OPENCL_SOURCE/%1.cl").arg(OpenCLContext::kProgramResourceId)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

} // namespace

void OpenCLContext::CreateInstance(HINSTANCE resourceModule)
{
    if (g_context.load())
        return;
    std::shared_ptr<OpenCLContext> expected;
    g_context.compare_exchange_strong(expected, std::make_shared<OpenCLContext>(resourceModule));
}

void OpenCLContext::CreateInstanceOnFirstUse(HINSTANCE resourceModule, int enabled)
{
    std::lock_guard guard(g_firstUseLock);
    if (!g_context.load())
        g_firstUse.emplace(resourceModule, enabled);
}

OpenCLContextRef OpenCLContext::Acquire()
{
    {
        std::lock_guard guard(g_firstUseLock);
        if (g_firstUse) {
            const auto [resourceModule, enabled] = *g_firstUse;
            g_firstUse.reset();
            CreateInstance(resourceModule);
            if (OpenCLContextRef context = g_context.load())
                context->SetEnabled(enabled);
        }
    }
    return g_context.load();
}

void OpenCLContext::DestroyInstance()
{
    {
        std::lock_guard guard(g_firstUseLock);
        g_firstUse.reset();
    }
    g_context.store(nullptr);
}

void OpenCLContext::SetAcceptCpuDevices(bool accept)
{
    g_acceptCpuDevices = accept;
}

OpenCLContext::OpenCLContext(HINSTANCE resourceModule) : m_resourceModule(resourceModule)
{
    DeltaTimer timer(u"Setup Open CL");
    m_libraryLoaded = LoadOpenCLLibrary(kLibraryName) == 0 ? 1 : 0;
    if (!m_libraryLoaded)
        return;
    const OpenCLFunctions& cl = OpenCL();
    DebugPrintf(u"Open CL Library Loaded\n");
    cl_uint platformCount = 0;
    if (cl.clGetPlatformIDs && cl.clGetPlatformIDs(0, nullptr, &platformCount) == CL_SUCCESS && platformCount > 0) {
        m_platforms.resize(platformCount);
        if (cl.clGetPlatformIDs(platformCount, m_platforms.data(), nullptr) != CL_SUCCESS)
            m_platforms.clear();
    }
    for (std::size_t i = 0; i < m_platforms.size(); ++i)
        DebugPrintf(u"Platform Number =  %d: %hs %hs %hs\n", static_cast<int>(i),
                    PlatformText(m_platforms[i], CL_PLATFORM_VENDOR).c_str(),
                    PlatformText(m_platforms[i], CL_PLATFORM_NAME).c_str(),
                    PlatformText(m_platforms[i], CL_PLATFORM_VERSION).c_str());

    // The last fitting device in enumeration order that reports compute units wins.
    int bestPlatform = 0;
    int bestDevice = 0;
    for (std::size_t j = 0; j < m_platforms.size(); ++j) {
        const std::vector<cl_device_id> devices = DevicesOf(m_platforms[j]);
        for (std::size_t k = 0; k < devices.size(); ++k) {
            cl_uint units = 0;
            if (cl.clGetDeviceInfo &&
                cl.clGetDeviceInfo(devices[k], CL_DEVICE_MAX_COMPUTE_UNITS, sizeof units, &units, nullptr) ==
                    CL_SUCCESS &&
                units != 0) {
                bestPlatform = static_cast<int>(j);
                bestDevice = static_cast<int>(k);
            }
        }
    }
    DebugPrintf(u"Best Platform = %d, Best Device = %d\n", bestPlatform, bestDevice);
    if (m_platforms.empty() || !cl.clCreateContext || !cl.clCreateCommandQueue)
        return;
    std::vector<cl_device_id> devices = DevicesOf(m_platforms[static_cast<std::size_t>(bestPlatform)]);
    if (devices.empty() || static_cast<std::size_t>(bestDevice) >= devices.size())
        return;
    m_devices = std::move(devices);
    m_device = m_devices[static_cast<std::size_t>(bestDevice)];
    cl_int error = CL_SUCCESS;
    m_context =
        cl.clCreateContext(nullptr, static_cast<cl_uint>(m_devices.size()), m_devices.data(), nullptr, nullptr, &error);
    if (error != CL_SUCCESS) {
        DebugPrintf(u"Error Creating the context = %d\n", error);
        m_context = nullptr;
        return;
    }
    m_queue = cl.clCreateCommandQueue(m_context, m_device, CL_QUEUE_PROFILING_ENABLE, &error);
    if (error != CL_SUCCESS) {
        DebugPrintf(u"Error Creating the command queue = %d\n", error);
        m_queue = nullptr;
    }
    m_available = (m_context && m_queue) ? 1 : 0;
}

OpenCLContext::~OpenCLContext()
{
    std::lock_guard lock(m_lock);
    // The library may already be gone at process exit; then there is nothing left to release.
    if (!m_libraryLoaded || !IsOpenCLLibraryLoaded())
        return;
    const OpenCLFunctions& cl = OpenCL();
    for (auto& [id, program] : m_programs)
        if (program)
            cl.clReleaseProgram(program);
    m_programs.clear();
    m_devices.clear();
    m_platforms.clear();
    if (m_queue)
        cl.clReleaseCommandQueue(m_queue);
    if (m_context)
        cl.clReleaseContext(m_context);
}

cl_program OpenCLContext::BuildProgramsAndKernels(int programId)
{
    if (!m_available || !m_libraryLoaded)
        return nullptr;
    // Built under the lock, so two first requests at once build it once.
    std::lock_guard lock(m_lock);
    const auto found = m_programs.find(programId);
    if (found != m_programs.end() && found->second)
        return found->second;
    if (programId != 0)
        return nullptr;
    DeltaTimer timer(u"Build Programs & Kernels");
    const OpenCLFunctions& cl = OpenCL();
    const std::string source = LoadProgramSource(m_resourceModule);
    if (source.empty() || !cl.clCreateProgramWithSource || !cl.clBuildProgram)
        return nullptr;
    const char* text = source.c_str();
    const std::size_t length = source.size();
    cl_int error = CL_SUCCESS;
    cl_program program = cl.clCreateProgramWithSource(m_context, 1, &text, &length, &error);
    if (error != CL_SUCCESS || !program)
        return nullptr;
    if (cl.clBuildProgram(program, static_cast<cl_uint>(m_devices.size()), m_devices.data(), " -cl-fast-relaxed-math",
                          nullptr, nullptr) == CL_SUCCESS) {
        m_programs[0] = program;
        return program;
    }
    // A failed build is not kept: the caller's kernels cannot be made and it takes the processor path.
    cl.clReleaseProgram(program);
    return nullptr;
}
