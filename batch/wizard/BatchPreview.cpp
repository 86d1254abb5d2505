#include "batch/wizard/BatchPreview.h"

#include "batch/tools/CImageOperationHelper.h"

#include "batch/engine/BatchEngine.h"
#include "batch/runners/CBatchFilterLCE.h"
#include "batch/settings/BatchProfile.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"
#include "imaging/ConvertDIBPixelFormat.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>

namespace {

constexpr int kPreviewRgb8 = 40; // 24-bit RGB

template <class T> std::unique_ptr<CBatchProOperation> CopyOf(const CBatchProOperation* operation)
{
    return std::make_unique<T>(*static_cast<const T*>(operation));
}

/// The picture reduced to fit a square of the largest side, as 24-bit RGB.
CDIBPtr FitForPreview(const CDIBPtr& image, int largest, ImagingProgress progress, void* user)
{
    if (!image.IsValid() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return {};
    CDIBPtr rgb = image->GetBitCount() == 24 ? image : ConvertDIBPixelFormat(image, kPreviewRgb8, nullptr, nullptr, nullptr, 0);
    if (!rgb.IsValid())
        return {};
    const int width = rgb->GetWidth();
    const int height = rgb->GetHeight();
    if (width <= largest && height <= largest)
        return rgb;
    const double scale = std::min(static_cast<double>(largest) / width, static_cast<double>(largest) / height);
    CResample resample;
    CResampleParams params;
    params.targetSize = SIZE{std::max(1, static_cast<int>(width * scale + 0.5)),
                             std::max(1, static_cast<int>(height * scale + 0.5))};
    params.filterId = 1;
    params.progress = progress;
    params.progressUser = user;
    CDIBPtr out;
    resample.Apply(out, rgb, params);
    return out;
}

} // namespace

BatchPreviewSnapshot::BatchPreviewSnapshot(const BatchProfile& p)
{
    operations.push_back(CopyOf<CBatchProRotate>(&p.Rotate));
    operations.push_back(CopyOf<CBatchCrop>(&p.Crop));
    operations.push_back(CopyOf<CBatchProResize>(&p.Resize));
    operations.push_back(CopyOf<CBatchColor>(&p.Color));
    operations.push_back(CopyOf<CBatchChannelMixer>(&p.ChannelMixer));
    operations.push_back(CopyOf<CBatchSepia>(&p.Sepia));
    operations.push_back(CopyOf<CBatchExposure>(&p.Exposure));
    operations.push_back(CopyOf<CBatchLCE>(&p.Lce));
    operations.push_back(CopyOf<CBatchNoiseRemoval>(&p.NoiseRemoval));
    operations.push_back(CopyOf<CBatchSharpness>(&p.Sharpness));
    operations.push_back(CopyOf<CBatchVignette>(&p.Vignette));
    operations.push_back(CopyOf<CBatchTextOverlay>(&p.TextOverlay));
    operations.push_back(CopyOf<CBatchImageOverlay>(&p.ImageOverlay));
}

BatchPreviewSnapshot::~BatchPreviewSnapshot() = default;

QImage PreviewImageOf(const CDIBPtr& picture)
{
    if (!picture.IsValid() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
        return {};
    const CDIBPtr dib = picture->GetBitCount() == 24
                            ? picture
                            : ConvertDIBPixelFormat(picture, kPreviewRgb8, nullptr, nullptr, nullptr, 0);
    if (!dib.IsValid() || dib->GetBitCount() != 24)
        return {};
    const int width = dib->GetWidth();
    const int height = dib->GetHeight();
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        // Memory rows run from the bottom; the view's rows from the top.
        const BYTE* from = dib->GetScanLine(height - 1 - y);
        uchar* to = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    return image;
}

struct BatchPreview::Job {
    std::u16string path;
    DirEntryRefCountPtr entry;
    COptions* options = nullptr;
    std::unique_ptr<BatchPreviewSnapshot> settings;
    int operation = kSource;
    BatchPreview* preview = nullptr;
};

BatchPreview::BatchPreview(int largestSide) : m_runners(std::make_unique<BatchEngine>()), m_largest(largestSide)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, [this] { StartRender(); });
    m_slowTimer.setSingleShot(true);
    m_slowTimer.setInterval(750);
    connect(&m_slowTimer, &QTimer::timeout, this, [this] {
        if (IsRendering() && onSlow)
            onSlow();
    });
}

BatchPreview::~BatchPreview() { Stop(); }

void BatchPreview::Request(const std::u16string& path, const BatchProfile& profile, int operation,
                           const DirEntryRefCountPtr& entry, COptions* options)
{
    if (m_inactive)
        return;
    auto job = std::make_shared<Job>();
    job->path = path;
    job->entry = entry;
    job->options = options;
    job->settings = std::make_unique<BatchPreviewSnapshot>(profile);
    job->operation = operation;
    job->preview = this;
    m_next = job;
    // A render under way stops at its next progress call: its settings are old.
    m_pending = true;
    m_timer.start();
}

void BatchPreview::StartRender()
{
    if (m_inactive || !m_next)
        return;
    if (m_thread.joinable()) {
        if (!m_done) {
            m_timer.start(); // one render at a time: try again once it has stopped
            return;
        }
        m_thread.join();
    }
    std::shared_ptr<Job> job = std::move(m_next);
    m_next.reset();
    m_pending = false;
    m_done = false;
    m_percent = 0;
    m_slowTimer.start();
    m_thread = std::thread([this, job] {
        pthread_setname_np(pthread_self(), "RenderThread");
        Render(job);
        m_done = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onRenderEnded)
                    onRenderEnded();
            },
            Qt::QueuedConnection);
    });
}

int BatchPreview::Progress(void* user, int done, int total)
{
    auto* preview = static_cast<BatchPreview*>(user);
    if (total > 0)
        preview->m_percent = static_cast<int>(std::clamp<long long>(100LL * done / total, 0, 100));
    return preview->m_pending.load() || preview->m_inactive.load() ? 0 : 1;
}

void BatchPreview::Render(const std::shared_ptr<Job>& job)
{
    auto stopped = [this] { return m_pending.load() || m_inactive.load(); };
    CDIBPtr source;
    SIZE fullSize{0, 0};
    {
        std::lock_guard guard(m_sourceLock);
        if (job->path == m_sourcePath) {
            source = m_source;
            fullSize = m_sourceSize;
        }
    }
    if (!source.IsValid()) {
        try {
            // The run's own road: a camera RAW file decodes as it was developed.
            const std::unique_ptr<Image> opened = CImageOperationHelper::OpenSourceDocument(job->entry, job->path);
            Image& document = *opened;
            if (document.ReadAllPageInfo() == 0 && document.SetCurrentPage(0) == 0 &&
                document.Decode(WholePageRequest(&BatchPreview::Progress, this))) {
                const CDIBPtr decoded = document.GetPageBestDIB(0);
                if (decoded.IsValid())
                    fullSize = SIZE{decoded->GetWidth(), decoded->GetHeight()};
                source = FitForPreview(decoded, m_largest, &BatchPreview::Progress, this);
            }
        } catch (...) {
            source = CDIBPtr();
        }
        if (stopped()) {
            ++m_stopped;
            return;
        }
        std::lock_guard guard(m_sourceLock);
        m_sourcePath = job->path;
        m_source = source;
        m_sourceSize = fullSize;
        // A new picture has local contrast values of its own.
        m_runners->GetRunnerForOperation(BatchProfile::LCE)->ClearCache();
    }
    // The reduced preview stands for the whole picture: its size is tracked through the chain at
    // the picture's scale, as the engine tracks it, so overlays land where the run puts them.
    SIZE tracked = fullSize.cx > 0 && fullSize.cy > 0 ? fullSize
                   : source.IsValid()                 ? SIZE{source->GetWidth(), source->GetHeight()}
                                                      : SIZE{0, 0};
    const SIZE largest{m_largest, m_largest};
    // Table order: noise removal before sharpening.
    const int last = job->operation == kAll ? BatchProfile::OPERATION_COUNT - 1 : job->operation;
    CDIBPtr input = source;
    CDIBPtr result = source;
    SIZE inputSize{0, 0};
    for (int i = 0; source.IsValid() && i <= last && i < BatchProfile::OPERATION_COUNT; ++i) {
        CBatchProOperation* settings = job->settings->operations[static_cast<std::size_t>(i)].get();
        if (i == job->operation) {
            input = result;
            inputSize = tracked;
        }
        if (!settings->Activated)
            continue;
        BatchApplyContext context;
        context.reference = tracked;
        context.maximum = &largest;
        context.progress = &BatchPreview::Progress;
        context.progressUser = this;
        context.entry = job->entry;
        context.options = job->options;
        CDIBPtr out;
        CBatchBaseFilter* runner = m_runners->GetRunnerForOperation(i);
        if (runner->Apply(result, out, context, settings) == 1 && out.IsValid()) {
            result = out;
            tracked = runner->GetOutputSize(tracked, settings);
        }
        if (stopped()) {
            ++m_stopped;
            return;
        }
    }
    if (job->operation == kSource)
        input = source;
    QImage inputView = PreviewImageOf(input);
    QImage resultView = job->operation == kSource ? QImage() : PreviewImageOf(result);
    if (stopped()) {
        ++m_stopped;
        return;
    }
    std::shared_ptr<const CBatchLCE> lceAuto;
    if (const auto* lce = dynamic_cast<const CBatchFilterLCE*>(m_runners->GetRunnerForOperation(BatchProfile::LCE)))
        lceAuto = std::make_shared<const CBatchLCE>(lce->GetAutoSettings());
    QMetaObject::invokeMethod(
        this,
        [this, inputView = std::move(inputView), resultView = std::move(resultView), lceAuto, inputSize,
         operation = job->operation]() mutable {
            m_input = std::move(inputView);
            m_result = std::move(resultView);
            if (inputSize.cx > 0 && inputSize.cy > 0) {
                m_inputOperation = operation;
                m_operationInput = inputSize;
            }
            m_lceAuto = std::move(lceAuto);
            ++m_finished;
            if (onRendered)
                onRendered();
        },
        Qt::QueuedConnection);
}

void BatchPreview::Stop()
{
    m_inactive = true;
    m_timer.stop();
    m_slowTimer.stop();
    m_next.reset();
    if (m_thread.joinable())
        m_thread.join();
}
