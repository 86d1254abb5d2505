/*
 * Runs one picture through the batch operations on a worker thread and posts the finished views
 * back to the owning object's thread. Request stores a job and starts a short timer; StartRender
 * gives that job to a thread once the previous thread has ended; Render decodes or reuses the
 * source, scales it, runs the chain and hands over the images. Progress carries the percentage out
 * and the stop signal in, both through atomics. The pictures kept between renders are read and
 * replaced under m_sourceLock, while the view fields change only inside the posted call and so
 * need no lock.
 */
#include "batch/wizard/BatchPreview.h"

#include "batch/tools/CImageOperationHelper.h"

#include "batch/engine/BatchEngine.h"
#include "batch/runners/CBatchFilterLCE.h"
#include "batch/settings/BatchProfile.h"
#include "edit/ViewTabShared.h"
#include "imageio/Image.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "platform/base/WinMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <pthread.h>

namespace {

constexpr int kPreviewRgb8 = 40; // 24-bit RGB

// The cast is unchecked, so T must be the object's real type. Copying as T keeps the derived
// settings that a copy through the base would cut off.
template <class T> std::unique_ptr<CBatchProOperation> CopyOf(const CBatchProOperation* operation)
{
    return std::make_unique<T>(*static_cast<const T*>(operation));
}

/// The picture at the size through the one resampler; the picture itself at its own size.
CDIBPtr ScaledForPreview(const CDIBPtr& image, SIZE size, ImagingProgress progress, void* user)
{
    // Hands back the same picture, not a copy, so callers can still compare it with the one they
    // passed in.
    if (!image.IsValid() || (image->GetWidth() == size.cx && image->GetHeight() == size.cy))
        return image;
    CResample resample;
    CResampleParams params;
    params.targetSize = size;
    params.filterId = 1;
    params.progress = progress;
    params.progressUser = user;
    // Starts empty and is returned as Apply leaves it; callers test IsValid to see whether there
    // is a picture.
    CDIBPtr out;
    resample.Apply(out, image, params);
    return out;
}

/// The picture reduced to fit a square of the largest side, as 24-bit RGB.
CDIBPtr FitForPreview(const CDIBPtr& image, int largest, ImagingProgress progress, void* user)
{
    if (!image.IsValid() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return {};
    // Converted before the size test, so a picture that needs no reduction also comes out as
    // 24-bit.
    CDIBPtr rgb = image->GetBitCount() == 24 ? image : ConvertDIBPixelFormat(image, kPreviewRgb8, nullptr, nullptr, nullptr, 0);
    if (!rgb.IsValid())
        return {};
    const int width = rgb->GetWidth();
    const int height = rgb->GetHeight();
    // Small pictures are never enlarged.
    if (width <= largest && height <= largest)
        return rgb;
    // The smaller ratio decides, so both sides fit: 6000 x 4000 with a largest side of 2048 gives
    // 0.3413 and 2048 x 1365. The lower bound of 1 matters for thin pictures: 10000 x 2 would
    // otherwise round to a height of 0.
    const double scale = std::min(static_cast<double>(largest) / width, static_cast<double>(largest) / height);
    return ScaledForPreview(
        rgb,
        SIZE{std::max(1, static_cast<int>(width * scale + 0.5)), std::max(1, static_cast<int>(height * scale + 0.5))},
        progress, user);
}

SIZE PictureSizeOf(const CDIBPtr& image)
{
    return image.IsValid() ? SIZE{image->GetWidth(), image->GetHeight()} : SIZE{0, 0};
}

/// A size in the file's own pixels at the scale of the decoded picture.
SIZE AtDecodedScale(SIZE size, SIZE native, SIZE decoded)
{
    // A 3000 x 2000 crop of a 6000 x 4000 file decoded to 2048 x 1365 becomes 1024 x 683 (682.5
    // rounds up). A native size of zero returns the size unchanged instead of dividing by it.
    if (native.cx <= 0 || native.cy <= 0 || (native.cx == decoded.cx && native.cy == decoded.cy))
        return size;
    return SIZE{std::max<LONG>(1, static_cast<LONG>(std::lround(double(size.cx) * decoded.cx / native.cx))),
                std::max<LONG>(1, static_cast<LONG>(std::lround(double(size.cy) * decoded.cy / native.cy)))};
}

/// The part of a picture that shows the frame's visible rectangle, one pixel more to the right
/// and downwards unless it reaches the edge already, clipped to the picture.
RECT VisiblePartOf(const RECT& visible, SIZE frame, SIZE picture)
{
    // Left and top round down, right and bottom round up, so no pixel partly in view is lost. With
    // a frame 1000 wide and a picture 500 wide, 100..301 becomes 50..151, then 152 with the extra
    // pixel.
    const double sx = frame.cx > 0 ? double(picture.cx) / frame.cx : 1.0;
    const double sy = frame.cy > 0 ? double(picture.cy) / frame.cy : 1.0;
    RECT part{static_cast<LONG>(std::floor(visible.left * sx)), static_cast<LONG>(std::floor(visible.top * sy)),
              static_cast<LONG>(std::ceil(visible.right * sx)), static_cast<LONG>(std::ceil(visible.bottom * sy))};
    part.right += part.right < picture.cx ? 1 : 0;
    part.bottom += part.bottom < picture.cy ? 1 : 0;
    // Left and top are clamped first because they are the lower bounds for right and bottom. A
    // rectangle wholly outside thus ends empty, not reversed: 600..700 in a picture 500 wide gives
    // 500..500, which Render's test for a positive size rejects.
    part.left = std::clamp<LONG>(part.left, 0, picture.cx);
    part.top = std::clamp<LONG>(part.top, 0, picture.cy);
    part.right = std::clamp<LONG>(part.right, part.left, picture.cx);
    part.bottom = std::clamp<LONG>(part.bottom, part.top, picture.cy);
    return part;
}

/// A rectangle of a picture in the pixels of the frame it stands for.
RECT PlacedInFrame(const RECT& part, SIZE picture, SIZE frame)
{
    // The way back from VisiblePartOf: 50..152 of a picture 500 wide lies at 100..304 in a frame
    // 1000 wide. A picture without a size is taken to fill the frame.
    if (picture.cx <= 0 || picture.cy <= 0)
        return RECT{0, 0, frame.cx, frame.cy};
    auto x = [&](LONG v) { return static_cast<LONG>(std::lround(double(v) * frame.cx / picture.cx)); };
    auto y = [&](LONG v) { return static_cast<LONG>(std::lround(double(v) * frame.cy / picture.cy)); };
    return RECT{x(part.left), y(part.top), x(part.right), y(part.bottom)};
}

} // namespace

BatchPreviewSnapshot::BatchPreviewSnapshot(const BatchProfile& p)
{
    // The position in this vector is the operation number that Render uses to pick both settings
    // and runner. An entry added, dropped or moved here without the same change in the table would
    // pair a runner with another operation's settings.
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

// Defined here because the header only declares CBatchProOperation, and unique_ptr needs the
// complete type to delete it.
BatchPreviewSnapshot::~BatchPreviewSnapshot() = default;

QImage PreviewImageOf(const CDIBPtr& picture)
{
    if (!picture.IsValid() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
        return {};
    const CDIBPtr dib = picture->GetBitCount() == 24
                            ? picture
                            : ConvertDIBPixelFormat(picture, kPreviewRgb8, nullptr, nullptr, nullptr, 0);
    // The copy loop reads exactly three bytes a pixel, so another depth must not get past this
    // point.
    if (!dib.IsValid() || dib->GetBitCount() != 24)
        return {};
    const int width = dib->GetWidth();
    const int height = dib->GetHeight();
    // QImage pads each row to a multiple of four bytes: a row 5 pixels wide holds 15 bytes and
    // takes 16. Rows are therefore addressed through scanLine and not as one block.
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        // Memory rows run from the bottom; the view's rows from the top.
        const BYTE* from = dib->GetScanLine(height - 1 - y);
        uchar* to = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // A 24-bit DIB stores blue first and Format_RGB888 stores red first, so the outer two
            // bytes change places.
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    return image;
}

// All that a render needs from its caller. The settings are copies, so the page may go on editing
// the profile; options is a plain pointer, so its object must outlive the render.
struct BatchPreview::Job {
    std::u16string path;
    DirEntryRefCountPtr entry;
    COptions* options = nullptr;
    std::unique_ptr<BatchPreviewSnapshot> settings;
    int operation = kSource;
    BatchPreviewViewport viewport;
    BatchPreview* preview = nullptr;
};

BatchPreview::BatchPreview(int largestSide) : m_runners(std::make_unique<BatchEngine>()), m_largest(largestSide)
{
    // Each start of a running timer puts its timeout off again, so requests less than 10 ms apart
    // end in a single StartRender, which finds the latest job.
    m_timer.setSingleShot(true);
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, [this] { StartRender(); });
    m_slowTimer.setSingleShot(true);
    m_slowTimer.setInterval(750);
    connect(&m_slowTimer, &QTimer::timeout, this, [this] {
        // Nothing stops this timer when a render ends early, so the timeout has to check that one
        // is still running.
        if (IsRendering() && onSlow)
            onSlow();
    });
}

// The thread uses this object, and destroying a std::thread that is still joinable ends the
// program, so it must be joined first.
BatchPreview::~BatchPreview() { Stop(); }

void BatchPreview::Request(const std::u16string& path, const BatchProfile& profile, int operation,
                           const DirEntryRefCountPtr& entry, COptions* options, const BatchPreviewViewport& viewport)
{
    if (m_inactive)
        return;
    auto job = std::make_shared<Job>();
    job->path = path;
    job->entry = entry;
    job->options = options;
    // Copied on the calling thread, before the worker can see the job, so the worker never reads
    // the live profile.
    job->settings = std::make_unique<BatchPreviewSnapshot>(profile);
    job->operation = operation;
    job->viewport = viewport;
    job->preview = this;
    // Replaces a job that has not started yet; that one is never rendered.
    m_next = job;
    // A render under way stops at its next progress call: its settings are old.
    m_pending = true;
    // During a pause the job just waits in m_next, and SetPaused starts the timer later.
    if (!m_paused)
        m_timer.start();
}

void BatchPreview::StartRender()
{
    if (m_inactive || m_paused || !m_next)
        return;
    if (m_thread.joinable()) {
        // Joinable but not done means the worker is still busy. Trying again by timer keeps this
        // thread responsive, where a join would block it until the render noticed the stop.
        if (!m_done) {
            m_timer.start(); // one render at a time: try again once it has stopped
            return;
        }
        // Returns almost at once: after setting m_done the worker only has its closing call left
        // to post.
        m_thread.join();
    }
    std::shared_ptr<Job> job = std::move(m_next);
    m_next.reset();
    // Reset before the new thread exists and after the old one is joined. Were m_pending still
    // set, the new render would stop itself at its first Progress call.
    m_pending = false;
    m_done = false;
    m_percent = 0;
    m_slowTimer.start();
    m_thread = std::thread([this, job] {
        pthread_setname_np(pthread_self(), "RenderThread");
        Render(job);
        // Set before the call is posted, so onRenderEnded finds IsRendering false. The views were
        // posted earlier to the same object, so onRendered runs before onRenderEnded.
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

// Handed to the imaging code as a plain function with the preview as user. A result of 0 asks the
// running step to stop, 1 lets it go on.
int BatchPreview::Progress(void* user, int done, int total)
{
    auto* preview = static_cast<BatchPreview*>(user);
    // Step 3 of 8 gives 37. A total of 0 leaves the last percentage standing, and the long long
    // product cannot overflow for large counts.
    if (total > 0)
        preview->m_percent = static_cast<int>(std::clamp<long long>(100LL * done / total, 0, 100));
    return preview->m_pending.load() || preview->m_inactive.load() || preview->m_paused.load() ? 0 : 1;
}

void BatchPreview::Render(const std::shared_ptr<Job>& job)
{
    // The same test as in Progress. It is repeated after each long step because a step told to
    // stop may leave an incomplete picture, which must be neither kept nor shown.
    auto stopped = [this] { return m_pending.load() || m_inactive.load() || m_paused.load(); };
    CDIBPtr source;
    SIZE fullSize{0, 0};
    {
        // Held only while the fields are read. Decoding happens outside the lock, so DecodedSource
        // and SourceSize on the owning thread do not wait for it.
        std::lock_guard guard(m_sourceLock);
        if (job->path == m_sourcePath) {
            source = m_source;
            fullSize = m_sourceSize;
        }
    }
    if (!source.IsValid()) {
        // Counts attempts, also ones that fail or are stopped. A failed file is kept as an invalid
        // source, so the next request for it comes through here again.
        ++m_decodes;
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
            // An exception leaving the thread would end the program. With an invalid source the
            // rest of Render skips the chain and posts empty views.
            source = CDIBPtr();
        }
        // Tested before anything is stored; otherwise the remains of a stopped decode would be
        // kept under this path.
        if (stopped()) {
            ++m_stopped;
            return;
        }
        std::lock_guard guard(m_sourceLock);
        m_sourcePath = job->path;
        m_source = source;
        m_sourceSize = fullSize;
        // The reduced picture and the chain input were made from the old source, so they are
        // dropped under the same lock that replaces it.
        m_reduced = CDIBPtr();
        m_reducedFrom = CDIBPtr();
        m_chainKey.clear();
        m_chainInput = CDIBPtr();
        // A new picture has local contrast values of its own.
        m_runners->GetRunnerForOperation(BatchProfile::LCE)->ClearCache();
    }
    const SIZE decodedSize = PictureSizeOf(source);
    if (fullSize.cx <= 0 || fullSize.cy <= 0)
        fullSize = decodedSize;
    BatchPreviewViewport viewport = job->viewport;
    if (viewport.fitRoom.cx > 0 && viewport.fitRoom.cy > 0 && source.IsValid()) {
        // Fitted: the zoom that fits the first view's picture, as the views will take it, known
        // from the sizes alone before any operation runs.
        SIZE shown = fullSize;
        // The count of operations whose output sizes are followed: operation 2 takes in 0 and 1,
        // kAll takes in the whole table, kSource none.
        const int before = job->operation == kAll      ? BatchProfile::OPERATION_COUNT
                           : job->operation == kSource ? 0
                                                       : job->operation;
        for (int i = 0; i < before; ++i) {
            const CBatchProOperation* settings = job->settings->operations[static_cast<std::size_t>(i)].get();
            if (settings->Activated)
                shown = m_runners->GetRunnerForOperation(i)->GetOutputSize(shown, settings);
        }
        const SIZE frame = AtDecodedScale(shown, fullSize, decodedSize);
        // The factor is cut to whole percent, so a fit of 0.3456 becomes 34/100 and the picture
        // does not outgrow the room. At least 1 keeps the zoom above zero.
        viewport.zoomNumerator = std::max(
            1, static_cast<int>(FitZoomFactor(viewport.fitRoom.cx, viewport.fitRoom.cy, frame.cx, frame.cy, 3) * 100));
        viewport.zoomDenominator = 100;
        // An empty rectangle stands for the whole picture, which is what a fitted view shows; it
        // also turns partView off below.
        viewport.visible = RECT{0, 0, 0, 0};
    }
    // Below a zoom of 1 the chain runs on the picture as small as the views show it, reduced once
    // per zoom.
    const int zoomN = std::max(1, viewport.zoomNumerator);
    const int zoomD = std::max(1, viewport.zoomDenominator);
    CDIBPtr work = source;
    if (source.IsValid() && zoomN < zoomD) {
        // MulDiv rounds to the nearest: 2048 x 1365 at a zoom of 1/3 gives 683 x 455. Very small
        // zooms still leave one pixel a side.
        const SIZE target{std::max(1, MulDiv(decodedSize.cx, zoomN, zoomD)),
                          std::max(1, MulDiv(decodedSize.cy, zoomN, zoomD))};
        {
            std::lock_guard guard(m_sourceLock);
            // The kept reduction must come from this very source and have the same size. Zooms
            // written differently, such as 1/2 and 50/100, therefore share it.
            if (m_reducedFrom == source && m_reduced.IsValid() && m_reduced->GetWidth() == target.cx &&
                m_reduced->GetHeight() == target.cy)
                work = m_reduced;
        }
        if (work == source) {
            const CDIBPtr reduced = ScaledForPreview(source, target, &BatchPreview::Progress, this);
            if (stopped()) {
                ++m_stopped;
                return;
            }
            // If the reduction fails, work stays the full decoded source and the chain runs on
            // that.
            if (reduced.IsValid()) {
                work = reduced;
                std::lock_guard guard(m_sourceLock);
                m_reduced = reduced;
                m_reducedFrom = source;
            }
        }
    }
    // The reduced preview stands for the whole picture: its size is tracked through the chain at
    // the picture's scale, as the engine tracks it, so overlays land where the run puts them.
    SIZE tracked = fullSize;
    const SIZE largest{m_largest, m_largest};
    // Read whichever operation is shown: an active resize switches off rendering of the part in
    // view, even for an operation that comes before it in the table.
    const bool resizing = job->settings->operations[BatchProfile::RESIZE]->Activated != 0;
    const RECT& visible = viewport.visible;
    const bool partView = visible.right > visible.left && visible.bottom > visible.top;
    // Table order: noise removal before sharpening.
    const int last = job->operation == kAll ? BatchProfile::OPERATION_COUNT - 1 : job->operation;
    CDIBPtr input = work;
    CDIBPtr result = work;
    SIZE inputSize{0, 0};
    SIZE inputTracked = tracked;
    RECT part{0, 0, 0, 0};
    bool partial = false;
    // The operations before the one shown ran already for the same picture, scale and settings
    // when only the shown operation or the part in view changed: their result is kept.
    int first = 0;
    std::u16string chainKey;
    // Only a single operation has an input worth keeping; kAll and kSource leave the key empty and
    // start from the first step.
    if (work.IsValid() && job->operation >= 0) {
        auto number = [](long value) {
            const std::string text = std::to_string(value);
            // Decimal digits are ASCII, so widening them one by one is correct. The closing bar
            // keeps sizes 12 and 34 apart from 1 and 234.
            return std::u16string(text.begin(), text.end()) + u'|';
        };
        chainKey = job->path + u'|' + number(job->operation) + number(work->GetWidth()) + number(work->GetHeight());
        // Stops short of the shown operation, whose own settings do not affect its input. Changing
        // only those settings therefore still matches the kept key.
        for (int i = 0; i < job->operation; ++i)
            chainKey += job->settings->operations[static_cast<std::size_t>(i)]->ToXml(0).Str();
        std::lock_guard guard(m_sourceLock);
        if (chainKey == m_chainKey && m_chainInput.IsValid()) {
            result = m_chainInput;
            tracked = m_chainTracked;
            first = job->operation;
        }
    }
    for (int i = first; work.IsValid() && i <= last && i < BatchProfile::OPERATION_COUNT; ++i) {
        CBatchProOperation* settings = job->settings->operations[static_cast<std::size_t>(i)].get();
        if (i == job->operation) {
            // Taken before the Activated test, so an operation that is switched off still shows
            // its input, with a result equal to it.
            input = result;
            inputSize = tracked;
            inputTracked = tracked;
            // The loop returns after any stopped step, so what is stored here is the outcome of a
            // chain that ran to this point.
            if (first == 0 && !chainKey.empty()) {
                std::lock_guard guard(m_sourceLock);
                m_chainKey = chainKey;
                m_chainInput = result;
                m_chainTracked = tracked;
            }
        }
        if (!settings->Activated)
            continue;
        BatchApplyContext context;
        // The picture's scale against the file: sizes that count in the file's pixels shrink with it.
        context.scaleNumerator = std::max<LONG>(1, PictureSizeOf(result).cx);
        context.scaleDenominator = std::max<LONG>(1, tracked.cx);
        context.reference = tracked;
        context.maximum = &largest;
        context.progress = &BatchPreview::Progress;
        context.progressUser = this;
        context.entry = job->entry;
        context.options = job->options;
        CBatchBaseFilter* runner = m_runners->GetRunnerForOperation(i);
        CDIBPtr from = result;
        // Filters whose pixels depend on their neighbours alone run on the part in view only.
        if (i == job->operation && partView && !resizing && runner->WorksOnVisibleArea()) {
            const SIZE shown = PictureSizeOf(result);
            const RECT cut = VisiblePartOf(visible, AtDecodedScale(tracked, fullSize, decodedSize), shown);
            // A part that covers the whole picture saves nothing, so no crop is made.
            if (cut.right > cut.left && cut.bottom > cut.top &&
                (cut.left > 0 || cut.top > 0 || cut.right < shown.cx || cut.bottom < shown.cy)) {
                CCrop crop;
                CCropParams params;
                params.rect = cut;
                params.progress = &BatchPreview::Progress;
                params.progressUser = this;
                CDIBPtr piece;
                crop.Apply(piece, result, params);
                // If the crop fails, the filter simply runs on the whole picture and partial stays
                // false.
                if (piece.IsValid()) {
                    from = piece;
                    part = cut;
                    partial = true;
                }
            }
        }
        CDIBPtr out;
        // A failed operation leaves both the picture and its tracked size as they were, and the
        // chain goes on from there. After a partial run the result is only the cut piece; no later
        // step sees it, because the shown operation is the last one run.
        if (runner->Apply(from, out, context, settings) == 1 && out.IsValid()) {
            result = out;
            tracked = runner->GetOutputSize(tracked, settings);
        } else if (partial) {
            partial = false; // the whole input stands for the result
        }
        if (stopped()) {
            ++m_stopped;
            return;
        }
    }
    if (job->operation == kSource) {
        input = work;
        inputTracked = fullSize;
    }
    // The views count in pixels of the decoded picture's scale, the same at every zoom; at that
    // scale the rendered picture's own size stands (the sizes may differ by a rounding).
    auto frameOf = [&](const CDIBPtr& rendered, SIZE size) {
        const SIZE frame = AtDecodedScale(size, fullSize, decodedSize);
        const SIZE own = PictureSizeOf(rendered);
        // Rounding can make the frame 683 wide where the rendered picture has 682. Taking the
        // picture's own size then avoids stretching it by a pixel; a reduced picture has to use
        // the frame.
        return work == source && std::abs(own.cx - frame.cx) <= 1 && std::abs(own.cy - frame.cy) <= 1 ? own : frame;
    };
    const SIZE inputShown = frameOf(input, inputTracked);
    // A partial result covers only a piece, so it borrows the input's frame, and placement tells
    // where in that frame it belongs.
    const SIZE resultShown = partial ? inputShown : frameOf(result, tracked);
    const RECT placement =
        partial ? PlacedInFrame(part, PictureSizeOf(input), inputShown) : RECT{0, 0, resultShown.cx, resultShown.cy};
    const SIZE shownPicture = job->operation == kAll ? tracked : inputTracked;
    // PreviewImageOf copies the pixels here on the worker, so the owning thread receives images
    // that no longer depend on the DIBs.
    QImage inputView = PreviewImageOf(input);
    QImage resultView = job->operation == kSource ? QImage() : PreviewImageOf(result);
    // The last chance to stop: a request or pause that comes after this still lets these views
    // through.
    if (stopped()) {
        ++m_stopped;
        return;
    }
    std::shared_ptr<const CBatchLCE> lceAuto;
    // Copied on the worker while no other render can be using the runner. If the runner is of
    // another type the pointer stays empty and AutomaticContrast returns null.
    if (const auto* lce = dynamic_cast<const CBatchFilterLCE*>(m_runners->GetRunnerForOperation(BatchProfile::LCE)))
        lceAuto = std::make_shared<const CBatchLCE>(lce->GetAutoSettings());
    // With this object as context the call runs on its thread, where the view getters are used,
    // and is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, inputView = std::move(inputView), resultView = std::move(resultView), lceAuto, inputSize,
         operation = job->operation, inputShown, resultShown, placement, shownPicture, viewport]() mutable {
            m_input = std::move(inputView);
            m_result = std::move(resultView);
            m_inputFrame = m_input.isNull() ? SIZE{0, 0} : inputShown;
            m_resultFrame = m_result.isNull() ? SIZE{0, 0} : resultShown;
            m_resultPlacement = m_result.isNull() ? RECT{0, 0, 0, 0} : placement;
            m_shownPicture = m_input.isNull() ? SIZE{0, 0} : shownPicture;
            m_renderedViewport = viewport;
            // Still 0 x 0 for kSource, kAll and a file that gave no picture, so the size noted for
            // the last shown operation survives those renders.
            if (inputSize.cx > 0 && inputSize.cy > 0) {
                m_inputOperation = operation;
                m_operationInput = inputSize;
            }
            m_lceAuto = std::move(lceAuto);
            // Raised before the callback, so onRendered already finds this render counted.
            ++m_finished;
            if (onRendered)
                onRendered();
        },
        Qt::QueuedConnection);
}

bool BatchPreview::WorksOnVisibleArea(int operation) const
{
    // Turns away kSource and kAll too, as both are negative.
    if (operation < 0 || operation >= BatchProfile::OPERATION_COUNT)
        return false;
    const CBatchBaseFilter* runner = m_runners->GetRunnerForOperation(operation);
    return runner != nullptr && runner->WorksOnVisibleArea();
}

void BatchPreview::SetPaused(bool paused)
{
    // The exchange returns the former state, so repeating the same call neither stops nor restarts
    // a timer.
    if (m_paused.exchange(paused) == paused)
        return;
    if (paused) {
        // m_next is left alone, so a job that has not started is picked up below when the pause
        // ends.
        m_timer.stop();
        m_slowTimer.stop();
    } else if (m_next && !m_inactive) {
        m_timer.start();
    }
}

void BatchPreview::Stop()
{
    // Set before the join, so that Progress tells the running step to stop and the wait is short.
    // It is never cleared: a stopped preview stays stopped.
    m_inactive = true;
    m_timer.stop();
    m_slowTimer.stop();
    m_next.reset();
    // False when no render ran or the thread was already joined, so the destructor may call Stop
    // again. Calls the worker had already posted can still arrive while the object lives.
    if (m_thread.joinable())
        m_thread.join();
}
