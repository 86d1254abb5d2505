#include "imaging/CImageFilter.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FormatConversion.h"

#include <algorithm>
#include <thread>

CImageFilter::CImageFilter() : m_acceptedFormats{PF_RGB24} {}

CImageFilter::~CImageFilter() = default;

void CImageFilter::SetKeepCache(int keep)
{
    m_keepCache = keep ? 1 : 0;
}

CDIBPtr CImageFilter::RunOpenCL(CDIBPtr&, const CDIBPtr&, CFilterParams&, int*)
{
    return {};
}

SIZE CImageFilter::GetOutputSize(const CDIBPtr& input, const CFilterParams&) const
{
    return input.IsValid() ? input->GetSize() : SIZE{};
}

int CImageFilter::GetThreadCount() const
{
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return (m_threadCap != -1 && processors >= m_threadCap) ? m_threadCap : processors;
}

CDIBPtr CImageFilter::ConvertToSupportedFormat(const CDIBPtr& input) const
{
    if (m_acceptedFormats.empty() || !input.IsValid())
        return {};
    // The cheapest reachable target: grey stays grey, everything else becomes 24-bit colour.
    const bool grey = input->IsGreyscale() && input->GetBitCount() <= 8;
    for (auto it = m_acceptedFormats.rbegin(); it != m_acceptedFormats.rend(); ++it)
        if (grey && *it == PF_GREY8)
            return ConvertToGrey8(input);
    if (std::find(m_acceptedFormats.begin(), m_acceptedFormats.end(), PF_RGB24) != m_acceptedFormats.end())
        return ConvertToRGB24(input);
    return {};
}

CDIBPtr CImageFilter::Apply(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!input.IsValid()) {
        output = CDIBPtr();
        return output;
    }
    CDIBPtr working = input;
    const DWORD flags = input->GetFlags();
    const int format = input->GetPixelFormat();
    if (params.formatSwitch &&
        std::find(m_acceptedFormats.begin(), m_acceptedFormats.end(), format) == m_acceptedFormats.end()) {
        working = ConvertToSupportedFormat(input);
        if (!working) {
            output = CDIBPtr();
            return output;
        }
    }
    // No OpenCL context exists in this build, so filters always run on the processor.
    CDIBPtr result = Run(output, working, params);
    if (result)
        result->AddFlags(flags);
    output = result;
    return output;
}
