#pragma once
// A named kernel run over a picture, and the one-line text form in which the user-defined
// convolution page keeps a kernel ("Name,Size,c1,...,cN,Divisor,Bias").

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "imaging/params/ConvolutionKernel.h"

#include <cstddef>
#include <string>
#include <string_view>

/// The convolution of a 24-bit picture with a kernel: CConvolve run through Apply with a
/// CConvolveParams holding the kernel's coefficients, size, divisor and bias.
using KernelConvolver = CDIBPtr (*)(const CDIBPtr& image, const ConvolutionKernel& kernel, ImagingProgress progress,
                                    void* user);

/// Puts another convolution in place of CConvolve (tests hand in fakes); null brings CConvolve back.
void SetKernelConvolver(KernelConvolver convolver);
/// The picture convolved with the kernel by CConvolve (or the convolution put in its place); null
/// on failure. CImageFilter::GetCachedConvolution keeps its 8-bit grey form for the edge effects.
CDIBPtr ConvolveWithKernel(const CDIBPtr& image, const ConvolutionKernel& kernel, ImagingProgress progress = nullptr,
                           void* user = nullptr);

/// The record's line: the name up to its terminator, Size, the first Size x Size coefficients,
/// Divisor and Bias, comma-separated, numbers in the C locale.
std::u16string FormatConvolutionKernelText(const ConvolutionKernel& kernel);
/// Writes the line with its terminator into buffer (size units); 1, or 0 when it does not fit (the
/// buffer then holds an empty line).
int FormatConvolutionKernelText(char16_t* buffer, std::size_t size, const ConvolutionKernel& kernel);

/// Reads a line into the record: Name (up to the first comma, possibly empty, cut at 259 units),
/// Size, Size x Size coefficients, Divisor and Bias; after the name a run of commas is one separator
/// and a field's leading digits count (none read 0). 1 when every field was there and Size is 0, 1,
/// 3, 5 or 7; otherwise 0 and the record is unchanged.
/// Number and the coefficients past Size x Size keep their values.
int ParseConvolutionKernelText(std::u16string_view text, ConvolutionKernel& kernel);
