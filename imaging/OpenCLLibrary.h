#pragma once
// The OpenCL 1.1 entry points, bound by name from the system's loader library at run time, so the
// program starts and runs without OpenCL. A function the library lacks stays null.

#define CL_TARGET_OPENCL_VERSION 120
#define CL_USE_DEPRECATED_OPENCL_1_1_APIS
#include <CL/cl.h>

#define ORQUIL_OPENCL_FUNCTIONS(X)                                                                                     \
    X(clGetPlatformIDs)                                                                                                \
    X(clGetPlatformInfo) X(clGetDeviceIDs) X(clGetDeviceInfo) X(clCreateContext) X(clCreateContextFromType)            \
        X(clRetainContext) X(clReleaseContext) X(clGetContextInfo) X(clCreateCommandQueue) X(clRetainCommandQueue) X(  \
            clReleaseCommandQueue) X(clGetCommandQueueInfo) X(clCreateBuffer) X(clCreateSubBuffer) X(clCreateImage2D)  \
            X(clCreateImage3D) X(clRetainMemObject) X(clReleaseMemObject) X(clGetSupportedImageFormats)                \
                X(clGetMemObjectInfo) X(clGetImageInfo) X(clSetMemObjectDestructorCallback) X(clCreateSampler)         \
                    X(clRetainSampler) X(clReleaseSampler) X(clGetSamplerInfo) X(clCreateProgramWithSource)            \
                        X(clCreateProgramWithBinary) X(clRetainProgram) X(clReleaseProgram) X(clBuildProgram)          \
                            X(clUnloadCompiler) X(clGetProgramInfo) X(clGetProgramBuildInfo) X(clCreateKernel)         \
                                X(clCreateKernelsInProgram) X(clRetainKernel) X(clReleaseKernel) X(clSetKernelArg) X(  \
                                    clGetKernelInfo) X(clGetKernelWorkGroupInfo) X(clWaitForEvents) X(clGetEventInfo)  \
                                    X(clCreateUserEvent) X(clRetainEvent) X(clReleaseEvent) X(clSetUserEventStatus)    \
                                        X(clSetEventCallback) X(clGetEventProfilingInfo) X(clFlush) X(clFinish)        \
                                            X(clEnqueueReadBuffer) X(clEnqueueReadBufferRect) X(clEnqueueWriteBuffer)  \
                                                X(clEnqueueWriteBufferRect) X(clEnqueueCopyBuffer)                     \
                                                    X(clEnqueueCopyBufferRect) X(clEnqueueReadImage)                   \
                                                        X(clEnqueueWriteImage) X(clEnqueueCopyImage) X(                \
                                                            clEnqueueCopyImageToBuffer) X(clEnqueueCopyBufferToImage)  \
                                                            X(clEnqueueMapBuffer) X(clEnqueueMapImage)                 \
                                                                X(clEnqueueUnmapMemObject) X(clEnqueueNDRangeKernel)   \
                                                                    X(clEnqueueTask) X(clEnqueueNativeKernel)          \
                                                                        X(clEnqueueMarker) X(clEnqueueWaitForEvents)   \
                                                                            X(clEnqueueBarrier)                        \
                                                                                X(clGetExtensionFunctionAddress)

/// One process-wide pointer per OpenCL 1.1 function.
struct OpenCLFunctions {
#define ORQUIL_OPENCL_MEMBER(name) decltype(&::name) name = nullptr;
    ORQUIL_OPENCL_FUNCTIONS(ORQUIL_OPENCL_MEMBER)
#undef ORQUIL_OPENCL_MEMBER
};

/// The bound entry points (all null until LoadOpenCLLibrary succeeds).
const OpenCLFunctions& OpenCL();

/// 0 when the library is loaded (or already was), -1 when it cannot be loaded, -2 when its release at
/// exit cannot be registered (the library is freed again). At exit the entry points are cleared.
int LoadOpenCLLibrary(const char* libraryName);
/// Frees the library and clears the entry points.
void UnloadOpenCLLibrary();
bool IsOpenCLLibraryLoaded();
