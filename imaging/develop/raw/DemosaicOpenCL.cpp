// The demosaic on the graphics processor: the whole mosaic goes to one device buffer, the kernels of
// the program's source run in the order of the full sequence (size-3 median), and the pixels come
// back in one read. Anything the device cannot do sends the run to the processor path.

#include "imaging/develop/raw/CDemosaik.h"

#include "core/DebugPrint.h"
#include "core/DeltaTimer.h"
#include "imaging/CDIB.h"
#include "imaging/OpenCLContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr const char* kKernelNames[] = {"InterpolateGreen",
                                        "InterpolateInterpolateRedAtBlueBlueAtRed",
                                        "InterpolateRedAndBlueAtGreen",
                                        "EnhanceGreen",
                                        "Median",
                                        "ColorBalance",
                                        "InterpolateBorder"};

/// Columns each work item of the median kernel's one group can hold (MEDIAN_COLUMNS_PER_ITEM there).
constexpr std::size_t kMedianColumnsPerItem = 32;

/// Whether the pattern is a two-by-two quad of colours 0 and 2 with two greens of index 1 on a
/// diagonal, repeated over all eight rows: the kernels read a site's differences back from its pixel,
/// which holds only where every neighbour they read has been interpolated as in such a quad.
bool IsBayerQuad(std::uint32_t pattern)
{
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 2; ++x)
            if (demosaic::ColorIndex(pattern, y, x) != demosaic::ColorIndex(pattern, y & 1, x))
                return false;
    const int a = demosaic::ColorIndex(pattern, 0, 0), b = demosaic::ColorIndex(pattern, 0, 1);
    const int c = demosaic::ColorIndex(pattern, 1, 0), d = demosaic::ColorIndex(pattern, 1, 1);
    const bool greensMain = a == 1 && d == 1 && ((b == 0 && c == 2) || (b == 2 && c == 0));
    const bool greensOther = b == 1 && c == 1 && ((a == 0 && d == 2) || (a == 2 && d == 0));
    return greensMain || greensOther;
}

/// Progress at a fraction of the block's range, rounded half away from zero; false for a cancel.
bool ReportFraction(const CFilterParams& params, double fraction)
{
    if (!params.progress)
        return true;
    const double x = ((params.progressEnd - params.progressStart) * fraction + params.progressStart) * 100.0;
    return params.progress(params.progressUser, static_cast<int>(std::round(x)), 100) != 0;
}

/// Writes the milliseconds an event's command took on the device.
void PrintEventTiming(const OpenCLFunctions& cl, cl_event event, const char16_t* line)
{
    if (!event || !cl.clWaitForEvents || !cl.clGetEventProfilingInfo)
        return;
    cl_ulong start = 0;
    cl_ulong end = 0;
    if (cl.clWaitForEvents(1, &event) != CL_SUCCESS ||
        cl.clGetEventProfilingInfo(event, CL_PROFILING_COMMAND_START, sizeof start, &start, nullptr) != CL_SUCCESS ||
        cl.clGetEventProfilingInfo(event, CL_PROFILING_COMMAND_END, sizeof end, &end, nullptr) != CL_SUCCESS)
        return;
    DebugPrintf(line, static_cast<int>(static_cast<double>(end - start) * 1e-6));
}

/// Releases an event once its timing has been read.
struct EventSlot {
    const OpenCLFunctions& cl;
    cl_event event = nullptr;
    ~EventSlot() { Reset(); }
    void Reset()
    {
        if (event && cl.clReleaseEvent)
            cl.clReleaseEvent(event);
        event = nullptr;
    }
};

} // namespace

bool CDemosaik::DemosaicBuildKernels()
{
    if (m_kernelsBuilt)
        return true;
    const OpenCLContextRef context = OpenCLContext::Acquire();
    if (!context || !context->IsLibraryLoaded())
        return false;
    DeltaTimer timer(u"Build Programs & Kernels");
    cl_program program = context->BuildProgramsAndKernels(0);
    const OpenCLFunctions& cl = OpenCL();
    if (!program || !cl.clCreateKernel)
        return false;
    for (int k = 0; k < kKernelCount; ++k)
        if (!m_kernels[static_cast<std::size_t>(k)]) {
            cl_int error = CL_SUCCESS;
            cl_kernel kernel = cl.clCreateKernel(program, kKernelNames[k], &error);
            m_kernels[static_cast<std::size_t>(k)] = error == CL_SUCCESS ? kernel : nullptr;
        }
    // The border kernel is not required here: a run without it fails at its step and falls back.
    m_kernelsBuilt = 1;
    for (int k = 0; k < kInterpolateBorder; ++k)
        if (!m_kernels[static_cast<std::size_t>(k)])
            m_kernelsBuilt = 0;
    return m_kernelsBuilt != 0;
}

bool CDemosaik::MedianKernelCovers(const OpenCLContextRef& context, int width) const
{
    const OpenCLFunctions& cl = OpenCL();
    cl_kernel median = m_kernels[kMedian];
    std::size_t groupSize = 0;
    if (!median || context->GetDevices().empty() || !cl.clGetKernelWorkGroupInfo ||
        cl.clGetKernelWorkGroupInfo(median, context->GetDevices().front(), CL_KERNEL_WORK_GROUP_SIZE, sizeof groupSize,
                                    &groupSize, nullptr) != CL_SUCCESS)
        return false;
    return static_cast<std::size_t>(std::max(0, width - 10)) <= groupSize * kMedianColumnsPerItem;
}

void CDemosaik::ReleaseKernels()
{
    if (!IsOpenCLLibraryLoaded())
        return;
    const OpenCLFunctions& cl = OpenCL();
    for (cl_kernel& kernel : m_kernels) {
        if (kernel && cl.clReleaseKernel)
            cl.clReleaseKernel(kernel);
        kernel = nullptr;
    }
    m_kernelsBuilt = 0;
}

CDIBPtr CDemosaik::RunOpenCL(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params, int* fallBack)
{
    DeltaTimer timer(u"CDemosaik_OpenCL::Run");
    int ignored = 0;
    int& fall = fallBack ? *fallBack : ignored;
    fall = 0;
    output = CDIBPtr();
    const OpenCLContextRef context = OpenCLContext::Acquire();
    if (!context)
        return output;
    const auto* block = dynamic_cast<const CDemosaikParams*>(&params);
    // What Run refuses is refused there, and the kernels do only the full sequence with the
    // 3 median: anything else is the processor's to answer.
    if (!block || !input.IsValid() || input->GetBitCount() != 64 || !IsSupportedMosaic(*block) || block->Quality != 1 ||
        block->RowRepeat > 1 || block->SecondRepeat > 1 || !input->IsContiguous() || input->HasRowBlocks() ||
        !IsBayerQuad(block->Pattern) || !context->IsLibraryLoaded() || !DemosaicBuildKernels() ||
        !MedianKernelCovers(context, input->GetWidth()) || !context->TryLock()) {
        fall = 1;
        return output;
    }
    const OpenCLFunctions& cl = OpenCL();
    m_pattern = block->Pattern;
    m_balance = demosaic::ComputeBalanceFactors(block->Multipliers.data());
    const cl_int width = input->GetWidth();
    const cl_int height = input->GetHeight();
    const std::size_t bytes = input->GetStride() * static_cast<std::size_t>(height);
    cl_command_queue queue = context->GetQueue();
    cl_int error = CL_SUCCESS;
    cl_mem buffer = cl.clCreateBuffer(context->GetContext(), CL_MEM_READ_WRITE, bytes, nullptr, &error);
    bool cancelled = false;
    EventSlot event{cl};

    auto step = [&](int kernelIndex, const void* last, std::size_t lastSize, double fraction, const char16_t* line) {
        if (error != CL_SUCCESS || cancelled)
            return;
        cl_kernel kernel = m_kernels[static_cast<std::size_t>(kernelIndex)];
        if (!kernel) {
            error = CL_INVALID_KERNEL;
            return;
        }
        error |= cl.clSetKernelArg(kernel, 0, sizeof buffer, &buffer);
        error |= cl.clSetKernelArg(kernel, 1, sizeof width, &width);
        error |= cl.clSetKernelArg(kernel, 2, sizeof height, &height);
        error |= cl.clSetKernelArg(kernel, 3, lastSize, last);
        std::size_t groupSize = 1;
        error |= cl.clGetKernelWorkGroupInfo(kernel, context->GetDevices().front(), CL_KERNEL_WORK_GROUP_SIZE,
                                             sizeof groupSize, &groupSize, nullptr);
        if (error != CL_SUCCESS || groupSize == 0) {
            error = error != CL_SUCCESS ? error : CL_INVALID_WORK_GROUP_SIZE;
            return;
        }
        const std::size_t global[2] = {(static_cast<std::size_t>(width) + groupSize - 1) / groupSize * groupSize,
                                       static_cast<std::size_t>(height)};
        const std::size_t local[2] = {groupSize, 1};
        event.Reset();
        error |= cl.clEnqueueNDRangeKernel(queue, kernel, 2, nullptr, global, local, 0, nullptr, &event.event);
        error |= cl.clFinish(queue);
        if (!ReportFraction(params, fraction))
            cancelled = true;
        if (error == CL_SUCCESS)
            PrintEventTiming(cl, event.event, line);
    };

    if (error == CL_SUCCESS && !ReportFraction(params, 1.0 / 12))
        cancelled = true;
    if (error == CL_SUCCESS && !cancelled) {
        error |= cl.clEnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, bytes, input->GetBits(), 0, nullptr, &event.event);
        if (error == CL_SUCCESS)
            PrintEventTiming(cl, event.event, u"Timing Write = %d\n");
    }
    const cl_float4 scale{{m_balance.scale[0], m_balance.scale[1], m_balance.scale[2], m_balance.scale[3]}};
    const cl_float4 inverse{{m_balance.inverse[0], m_balance.inverse[1], m_balance.inverse[2], m_balance.inverse[3]}};
    const cl_uint pattern = m_pattern;
    step(kColorBalance, &scale, sizeof scale, 2.0 / 12, u"Timing Color Balance = %d\n");
    step(kInterpolateGreen, &pattern, sizeof pattern, 3.0 / 12, u"Timing Part 1 = %d\n");
    step(kInterpolateRedAtBlueBlueAtRed, &pattern, sizeof pattern, 4.0 / 12, u"Timing Part 2 = %d\n");
    step(kInterpolateRedAndBlueAtGreen, &pattern, sizeof pattern, 5.0 / 12, u"Timing Part 3 = %d\n");
    step(kEnhanceGreen, &pattern, sizeof pattern, 6.0 / 12, u"Timing Part 4 = %d\n");
    step(kInterpolateRedAtBlueBlueAtRed, &pattern, sizeof pattern, 7.0 / 12, u"Timing Part 5 = %d\n");
    step(kInterpolateRedAndBlueAtGreen, &pattern, sizeof pattern, 8.0 / 12, u"Timing Part 6 = %d\n");
    step(kMedian, &pattern, sizeof pattern, 9.0 / 12, u"Timing Part 7 = %d\n");
    step(kColorBalance, &inverse, sizeof inverse, 10.0 / 12, u"Timing Undo Color Balance = %d\n");
    step(kInterpolateBorder, &pattern, sizeof pattern, 11.0 / 12, u"Timing Border Interp = %d\n");
    if (error == CL_SUCCESS && !cancelled) {
        event.Reset();
        // Read into a copy first: a read that fails part-way must leave the mosaic for the processor.
        try {
            std::vector<BYTE> pixels(bytes);
            error |= cl.clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, bytes, pixels.data(), 0, nullptr, &event.event);
            if (error == CL_SUCCESS)
                std::memcpy(input->GetBits(), pixels.data(), bytes);
        } catch (const std::bad_alloc&) {
            error = CL_OUT_OF_HOST_MEMORY;
        }
        if (error == CL_SUCCESS && !ReportFraction(params, 1.0))
            cancelled = true;
        if (error == CL_SUCCESS)
            PrintEventTiming(cl, event.event, u"Timing Read = %d\n");
    }
    event.Reset();
    if (buffer)
        cl.clReleaseMemObject(buffer);
    context->Unlock();
    if (error != CL_SUCCESS) {
        fall = 1;
        return output;
    }
    if (cancelled)
        return output;
    m_working = input;
    output = input;
    return output;
}
