#include "imaging/CImageFilter.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FormatConversion.h"

#include <cstring>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::atomic<int> g_stripContinue{1};

std::mutex g_stripFiltersLock;
std::map<int, StripFilterMaker>& StripFilters()
{
    static std::map<int, StripFilterMaker> filters;
    return filters;
}

} // namespace

bool RegisterStripFilter(int filterType, StripFilterMaker maker)
{
    if (filterType < 1 || filterType > 43 || !maker)
        return false;
    std::lock_guard lock(g_stripFiltersLock);
    StripFilters()[filterType] = maker;
    return true;
}

std::unique_ptr<CImageFilter> MakeStripFilter(int filterType)
{
    StripFilterMaker maker = nullptr;
    {
        std::lock_guard lock(g_stripFiltersLock);
        const auto it = StripFilters().find(filterType);
        if (it != StripFilters().end())
            maker = it->second;
    }
    return maker ? maker() : nullptr;
}

int StripWorkerProgress(void*, int, int)
{
    return g_stripContinue.load();
}

void FilterThreadProc(FilterStripJob& job)
{
    if (!job.input.IsValid() || !job.params)
        return;
    const std::unique_ptr<CImageFilter> filter = MakeStripFilter(job.filterType);
    if (!filter)
        return;
    CDIBPtr output;
    job.output = filter->Run(output, job.input, *job.params);
}

CImageFilter::CImageFilter() : m_acceptedFormats{PF_RGB24} {}

CImageFilter::~CImageFilter() = default;

void CImageFilter::SetKeepCache(int keep)
{
    if (!keep)
        FreeCaches();
    m_keepCache = keep ? 1 : 0;
}

void CImageFilter::FreeCaches()
{
    m_cachedBlur.Clear();
    m_cachedGreyMap.Clear();
    FreePixelHSL(m_pixelHSL);
}

CDIBPtr CImageFilter::RunOpenCL(CDIBPtr&, const CDIBPtr&, CFilterParams&, int*)
{
    return {};
}

int CImageFilter::GetStripOverlap(int, const CFilterParams&) const
{
    return 0;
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
    const int threads = GetMaxThreads();
    const int height = working->GetHeight();
    const int overlap = std::max(0, GetStripOverlap(height, params));
    const bool split = params.multiThread != 0 && SupportsStrips() != 0 && threads >= 2 && height >= 20 &&
                       !(height * 0.2 > height - 2.0 * overlap) && working->IsContiguous() &&
                       working->GetImageSize() <= 0xFFFFFFFFull; // views address rows by a 32-bit offset
    // No OpenCL context exists in this build, so filters always run on the processor.
    CDIBPtr result;
    if (split)
        result = RunInStrips(working, params, std::min(threads, height), overlap);
    else
        result = Run(output, working, params);
    if (result)
        result->AddFlags(flags);
    output = result;
    return output;
}

CDIBPtr CImageFilter::RunInStrips(const CDIBPtr& working, CFilterParams& params, int strips, int overlap)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    const CDIB& source = *working;
    const int height = source.GetHeight();
    const std::size_t stride = source.GetStride();
    const int rows = height / strips;

    // Strip i produces rows i * rows up to the next strip's first row (the last one up to the
    // height) from a view that reaches overlap rows further on each side, clipped to the image.
    struct Strip {
        int first = 0, end = 0; // rows it produces
        int viewFirst = 0;      // first row of its view
        CDIBPtr view;
    };
    std::vector<Strip> layout(static_cast<std::size_t>(strips));
    for (int i = 0; i < strips; ++i) {
        Strip& strip = layout[static_cast<std::size_t>(i)];
        strip.first = i * rows;
        strip.end = i == strips - 1 ? height : (i + 1) * rows;
        strip.viewFirst = std::max(0, strip.first - overlap);
        const int viewEnd = std::min(height, strip.end + overlap);
        strip.view =
            factory->GetDIBView(source.GetWidth(), viewEnd - strip.viewFirst, source.GetBitCount(),
                                source.GetNumColors(), source.GetPalette(), source.IsGreyscale(), working,
                                static_cast<std::uint32_t>(static_cast<std::size_t>(strip.viewFirst) * stride));
        if (!strip.view)
            return {};
    }

    std::vector<FilterStripJob> jobs(static_cast<std::size_t>(strips - 1));
    std::vector<std::thread> workers;
    workers.reserve(jobs.size());
    for (int i = 0; i < strips - 1; ++i) {
        FilterStripJob& job = jobs[static_cast<std::size_t>(i)];
        job.input = layout[static_cast<std::size_t>(i)].view;
        job.filterType = GetFilterType();
        job.params = params.Clone();
        job.params->progress = &StripWorkerProgress;
        job.params->progressUser = nullptr;
        job.params->firstRow = params.firstRow + layout[static_cast<std::size_t>(i)].viewFirst;
        g_stripContinue = 1;
        try {
            workers.emplace_back(FilterThreadProc, std::ref(job));
        } catch (const std::system_error&) {
            break; // this strip stays without output, so the run fails
        }
    }

    CDIBPtr last;
    const int firstRow = params.firstRow;
    params.firstRow = firstRow + layout.back().viewFirst;
    last = Run(last, layout.back().view, params);
    params.firstRow = firstRow;
    if (!last)
        g_stripContinue = 0;
    for (std::thread& worker : workers)
        worker.join();
    for (Strip& strip : layout)
        strip.view = CDIBPtr();

    bool ok = last.IsValid();
    for (FilterStripJob& job : jobs) {
        job.input = CDIBPtr();
        ok = ok && job.output.IsValid();
    }
    if (!ok)
        return {};

    const CDIB& model = *last;
    CDIBPtr stitched = factory->GetDIB(source.GetWidth(), height, model.GetBitCount(), model.GetNumColors(),
                                       model.GetPalette(), nullptr, model.GetPixelFormat() == PF_GREY16, 0);
    if (!stitched)
        return {};
    const std::size_t outStride = stitched->GetStride();
    for (int i = 0; i < strips; ++i) {
        const Strip& strip = layout[static_cast<std::size_t>(i)];
        const CDIBPtr& produced = i == strips - 1 ? last : jobs[static_cast<std::size_t>(i)].output;
        // Every strip must hand back rows of the stitched layout.
        if (produced->GetBitCount() != model.GetBitCount() || produced->GetWidth() != source.GetWidth() ||
            produced->GetStride() != outStride)
            return {};
        const int skip = strip.first - strip.viewFirst;
        if (produced->GetHeight() < skip + (strip.end - strip.first))
            return {};
        for (int row = strip.first; row < strip.end; ++row)
            std::memcpy(stitched->GetScanLine(row), produced->GetScanLine(skip + row - strip.first), outStride);
    }
    return stitched;
}
