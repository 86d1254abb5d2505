/*
 * Frames a 24-bit picture on a larger canvas: Run measures the margins, paints the background,
 * builds the masks the border mode calls for and blends the picture through the last of them. The
 * greyscale masks are the costly part, so they live in four caches. Run drops stale entries from
 * these before any stage reads them, and later stages rely on that and on the edge mask being
 * built first. The background step also leaves behind the colour that tints the bevel. A stage
 * that fails ends the run with an empty output. Construction, runs and releases are logged in one
 * record shared by all instances.
 */
#include "imaging/CBorder.h"

#include "imaging/CDIB.h"
#include "imaging/CCrop.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CResample.h"
#include "imaging/CompositeDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/FastScaling.h"
#include "imaging/FillCopy.h"
#include "imaging/filters/adjust/CColorize.h"
#include "imaging/filters/blur/CEmboss.h"
#include "imaging/filters/blur/FilterOutput.h"
#include "imaging/develop/raw/CEdgeDetect.h"
#include "imaging/params/ToneParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace {

// Guards g_borderActivity alone; the caches and other members of a filter have no lock of their
// own.
std::mutex g_borderActivityLock;
orquil::imaging::BorderActivity g_borderActivity;

// The list grows with each call until ResetBorderActivity clears it.
void NoteBorderStep(std::string step)
{
    std::lock_guard lock(g_borderActivityLock);
    g_borderActivity.steps.push_back(std::move(step));
}

// Runs the change while holding the lock. The mutex is not recursive, so a change must not call
// NoteBorderStep or another function here that locks it.
template <typename Change> void ChangeBorderActivity(Change change)
{
    std::lock_guard lock(g_borderActivityLock);
    change(g_borderActivity);
}

} // namespace

namespace orquil::imaging {

// Returns a copy made under the lock, so the caller can read it while other threads go on logging.
BorderActivity GetBorderActivity()
{
    std::lock_guard lock(g_borderActivityLock);
    return g_borderActivity;
}

// Filters alive at this moment are still counted when they go, so afterwards destroyed can exceed
// constructed.
void ResetBorderActivity()
{
    std::lock_guard lock(g_borderActivityLock);
    g_borderActivity = {};
}

} // namespace orquil::imaging

// Keeps the pointer, not the text, and reads it again in the destructors, so the name must outlive
// the cache; the derived classes pass string literals.
CBorderStageCache::CBorderStageCache(const char* name) : m_name(name)
{
    NoteBorderStep(std::string("+") + m_name);
}

// Runs after the derived destructor has logged its " key" step, so each cache logs its key first
// and its image second. The image is let go before the note, which makes the note mean that it has
// happened.
CBorderStageCache::~CBorderStageCache()
{
    m_image = CDIBPtr();
    NoteBorderStep(std::string("-") + m_name + " image");
}

// The empty image alone makes IsValid fail. The impossible size and path keep the old keys from
// matching as well.
void CBorderStageCache::Reset()
{
    m_image = CDIBPtr();
    m_edgePath = u"garbage";
    m_picture = SIZE{-1, -1};
}

// Compares keys, never pixels. The edge path counts only for edge type 1, so changing it while the
// edge is rectangular keeps the image; the edge image itself is known here by its path alone.
bool CBorderStageCache::IsValid(const CBorderParams& params, SIZE picture) const
{
    if (!m_image.IsValid() || m_picture.cx != picture.cx || m_picture.cy != picture.cy)
        return false;
    if (m_edgeType != params.EdgeType || !KeysMatch(params))
        return false;
    return params.EdgeType != 1 || m_edgePath == params.edgePath;
}

// Image and keys have to be set together, since IsValid trusts the keys to describe the image.
// CopyKeys adds those of the derived class.
void CBorderStageCache::Store(const CDIBPtr& image, const CBorderParams& params, SIZE picture)
{
    m_image = image;
    m_picture = picture;
    m_edgeType = params.EdgeType;
    m_edgePath = params.edgePath;
    CopyKeys(params);
}

// Reset is virtual, so the derived keys are cleared too. After this call an image that is still
// present matches params, which lets later stages test for the image alone.
void CBorderStageCache::InvalidateIfStale(const CBorderParams& params, SIZE picture)
{
    if (!IsValid(params, picture))
        Reset();
}

CDropShadowCache::~CDropShadowCache()
{
    NoteBorderStep(std::string("-") + m_name + " key");
}

void CDropShadowCache::Reset()
{
    CBorderStageCache::Reset();
    m_dropShadowBlur = -1;
}

// The edge blur is a key because the shadow is made from the blurred edge mask. Opacity, angle and
// distance are left out: DrawDropShadow applies them when it places the finished shadow.
void CDropShadowCache::CopyKeys(const CBorderParams& params)
{
    m_dropShadowBlur = params.DropShadowBlur;
    m_edgeBlur = params.EdgeBlur;
}

bool CDropShadowCache::KeysMatch(const CBorderParams& params) const
{
    return m_dropShadowBlur == params.DropShadowBlur && m_edgeBlur == params.EdgeBlur;
}

CEdgeCache::~CEdgeCache()
{
    NoteBorderStep(std::string("-") + m_name + " key");
}

void CEdgeCache::Reset()
{
    CBorderStageCache::Reset();
    m_edgeBlur = -1;
    m_borderMode = 0;
}

// The border mode is a key because mode 2 keeps a sharp mask of picture size, while the other
// modes keep a blurred one padded on all sides.
void CEdgeCache::CopyKeys(const CBorderParams& params)
{
    m_edgeBlur = params.EdgeBlur;
    m_borderMode = params.BorderMode;
}

bool CEdgeCache::KeysMatch(const CBorderParams& params) const
{
    return m_edgeBlur == params.EdgeBlur && m_borderMode == params.BorderMode;
}

CBevelBlurredEdgeCache::~CBevelBlurredEdgeCache()
{
    NoteBorderStep(std::string("-") + m_name + " key");
}

void CBevelBlurredEdgeCache::Reset()
{
    CBorderStageCache::Reset();
    m_bevelSize = -1;
    std::fill(std::begin(m_margins), std::end(m_margins), -1);
    m_borderMode = 0;
}

// Margins are keys because the blurred bevel image has canvas size, with the picture placed at the
// left and top margins. The order top, bottom, left, right must be the same in KeysMatch.
void CBevelBlurredEdgeCache::CopyKeys(const CBorderParams& params)
{
    m_bevelSize = params.BevelSize;
    m_margins[0] = params.MarginSizeTop;
    m_margins[1] = params.MarginSizeBottom;
    m_margins[2] = params.MarginSizeLeft;
    m_margins[3] = params.MarginSizeRight;
    m_borderMode = params.BorderMode;
}

bool CBevelBlurredEdgeCache::KeysMatch(const CBorderParams& params) const
{
    return m_bevelSize == params.BevelSize && m_margins[0] == params.MarginSizeTop &&
           m_margins[1] == params.MarginSizeBottom && m_margins[2] == params.MarginSizeLeft &&
           m_margins[3] == params.MarginSizeRight && m_borderMode == params.BorderMode;
}

SmallFontDC::SmallFontDC()
{
    NoteBorderStep("+SmallFontDC");
}

SmallFontDC::~SmallFontDC()
{
    NoteBorderStep("-SmallFontDC");
}

CBorder::FactoryReference::FactoryReference() : factory(CDIBFactory::Acquire())
{
    NoteBorderStep("+CDIBFactory reference");
}

// The reference is dropped explicitly, so the step is logged after the release and not before it.
CBorder::FactoryReference::~FactoryReference()
{
    factory.reset();
    NoteBorderStep("-CDIBFactory reference");
}

// The members have logged their own steps by the time this body runs. The accepted format agrees
// with the 24-bit test in Run.
CBorder::CBorder()
{
    m_acceptedFormats = {PF_RGB24};
    m_threadCap = 1;
    ChangeBorderActivity([](auto& activity) { ++activity.constructed; });
}

CBorder::~CBorder()
{
    // Runs before the members go: counted here, the member releases note themselves after it.
    ChangeBorderActivity([](auto& activity) { ++activity.destroyed; });
    NoteBorderStep("~CBorder");
}

// A keep of 0 empties all four caches at once, so the next run builds its masks afresh; any other
// value leaves them as they are.
void CBorder::SetKeepCache(int keep)
{
    CImageFilter::SetKeepCache(keep);
    if (!keep) {
        m_dropShadowCache.Reset();
        m_edgeCache.Reset();
        m_bevelBlurCache.Reset();
        m_bevelEdgeCache.Reset();
    }
}

namespace {

// Beyond this a size or an offset cannot come from a real picture; it only guards the conversions.
constexpr double kSizeLimit = 1 << 24;

// The negated test also sends NaN to 0. Capping at 16777216 before the cast matters because
// converting a double outside the int range is undefined.
int TruncatedSize(double value)
{
    if (!(value > 0.0))
        return 0;
    return static_cast<int>(std::min(value, kSizeLimit));
}

// Blur radii must not be 0, so 0 and 1 both give 1, and from 2 on the value passes unchanged.
int AtLeastOne(double value)
{
    const int v = TruncatedSize(value);
    return v < 2 ? 1 : v;
}

// Opacity is a percentage and is clamped, so 130 becomes 100 and -5 becomes 0.
LayerBlendParams Place(int x, int y, int opacity = 100)
{
    LayerBlendParams p;
    p.X = x;
    p.Y = y;
    p.Mode = 0;
    p.Opacity = std::clamp(opacity, 0, 100);
    return p;
}

// Draws the layer into base itself. Callers that test the result take 0 as failure.
int Blend(const CDIBPtr& base, const CDIBPtr& layer, const CDIBPtr& layerMask, const LayerBlendParams& place)
{
    return BlendLayerDIB(base, CDIBPtr(), layer, layerMask, &place, nullptr, nullptr);
}

// Maps a stage's fractions onto the progress range given to the whole filter. With a range of 20
// to 60, the fractions 0.5 and 0.7 become 40 and 48.
template <class Block> void ChainProgress(Block& block, const CBorderParams& params, double start, double end)
{
    const double span = params.progressEnd - params.progressStart;
    block.progress = params.progress;
    block.progressUser = params.progressUser;
    block.progressStart = params.progressStart + span * start;
    block.progressEnd = params.progressStart + span * end;
}

} // namespace

// Pixel sizes for one run. The canvas may be used only when fits is true; a default Geometry, as
// made for an invalid input, does not fit.
struct CBorder::Geometry {
    int width = 0, height = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    int edgeRadius = 1, shadowRadius = 1, bevelRadius = 1;
    bool fits = false;
    SIZE picture() const { return SIZE{width, height}; }
    SIZE canvas() const { return SIZE{width + left + right, height + top + bottom}; }
};

CBorder::Geometry CBorder::Measure(const CDIBPtr& input, const CBorderParams& params) const
{
    Geometry g;
    if (!input.IsValid())
        return g;
    g.width = input->GetWidth();
    g.height = input->GetHeight();
    const double shorter = std::min(g.width, g.height);
    const double mean = (static_cast<double>(g.width) + g.height) / 2.0;
    const auto margin = [mean](int v) { return TruncatedSize(v * 0.001 * mean * 0.33); };
    g.top = margin(params.MarginSizeTop);
    g.bottom = margin(params.MarginSizeBottom);
    g.left = margin(params.MarginSizeLeft);
    g.right = margin(params.MarginSizeRight);
    g.edgeRadius = AtLeastOne(params.EdgeBlur * 0.02 * (shorter * 0.2));
    g.shadowRadius = AtLeastOne(params.DropShadowBlur * 0.01 * (shorter * 0.2));
    g.bevelRadius = AtLeastOne(params.BevelSize * 0.01 * (shorter * 0.1));
    // Summed as doubles so that the size test itself cannot overflow.
    const double canvasWidth = static_cast<double>(g.width) + g.left + g.right;
    const double canvasHeight = static_cast<double>(g.height) + g.top + g.bottom;
    g.fits = g.width > 0 && g.height > 0 && canvasWidth < kSizeLimit && canvasHeight < kSizeLimit;
    return g;
}

// Uses the same Measure as Run, so the size agrees with the canvas Run makes. An invalid input
// also gives (0, 0).
SIZE CBorder::GetBorderedSize(const CDIBPtr& input, const CBorderParams& params) const
{
    const Geometry g = Measure(input, params);
    return g.fits ? g.canvas() : SIZE{0, 0};
}

CDIBPtr CBorder::CreateOutputDIB(const CDIBPtr& input, SIZE size)
{
    return m_factory.factory->GetDIB(size.cx, size.cy, input->GetBitCount(), input->GetNumColors(),
                                     input->GetPalette());
}

// Callers count on the result having the size of the image passed in: Run crops by the padding,
// and the bevel stages lay the result over masks of that size.
CDIBPtr CBorder::Blur(const CDIBPtr& image, int radius, const CBorderParams& params, double start, double end)
{
    CGaussianBlurParams block;
    block.Radius = static_cast<float>(radius);
    block.IntegerKernel = 1;
    ChainProgress(block, params, start, end);
    CGaussianBlur blur;
    CDIBPtr result;
    return blur.Apply(result, image, block);
}

// Returns a 24-bit tile and sets m_backgroundColor, so it has to run before DrawBevel, which tints
// with that colour. Background type 1 without a valid texture falls through to the plain colour.
CDIBPtr CBorder::MakeBackgroundTile(const CBorderParams& params, int width, int height)
{
    if (params.BackgroundType == 1 && params.texture.IsValid()) {
        CDIBPtr tile = params.texture;
        if (tile->GetPixelFormat() != PF_RGB24)
            tile = ConvertDIBPixelFormat(tile, PF_RGB24, nullptr, nullptr, nullptr, 0);
        if (!tile.IsValid())
            return tile;
        // A reference size of 0 says nothing about the preview's scale: the texture stays as it is.
        if (params.referenceWidth > 0 && params.referenceHeight > 0) {
            const double x = static_cast<double>(width) / params.referenceWidth;
            // Only the width ratio decides whether to rescale, and differences up to 5 percent are
            // ignored. With a 400x300 reference and an 800x600 picture, a 128x128 texture becomes
            // 256x256. If resampling fails, the texture is used at its own size.
            if (std::fabs(1.0 - x) > 0.05) {
                const int targetWidth = TruncatedSize(tile->GetWidth() * x);
                const int targetHeight =
                    TruncatedSize(tile->GetHeight() * static_cast<double>(height) / params.referenceHeight);
                if (targetWidth > 0 && targetHeight > 0 &&
                    (targetWidth != tile->GetWidth() || targetHeight != tile->GetHeight())) {
                    CResampleParams block;
                    block.targetSize = SIZE{targetWidth, targetHeight};
                    CResample resample;
                    CDIBPtr scaled;
                    resample.Apply(scaled, tile, block);
                    if (scaled.IsValid() && scaled->GetPixelFormat() == PF_RGB24)
                        tile = scaled;
                }
            }
        }
        m_backgroundColor = GetAverageColor(tile);
        return tile;
    }
    CDIBPtr tile = m_factory.factory->GetDIB(100, 100, 24);
    if (!tile.IsValid())
        return tile;
    FillDIB(tile, static_cast<COLORREF>(params.BackgroundColor), 0);
    m_backgroundColor = static_cast<COLORREF>(params.BackgroundColor);
    return tile;
}

// The last column and row may overhang: a canvas 250 wide with tiles of 100 gets them at 0, 100
// and 200, the last one 50 too wide, so the blend has to clip. The size test above the loops
// prevents a step of 0, which would never end.
void CBorder::TileBackground(const CDIBPtr& canvas, const CDIBPtr& tile)
{
    const int tileWidth = tile->GetWidth(), tileHeight = tile->GetHeight();
    if (tileWidth <= 0 || tileHeight <= 0)
        return;
    for (int y = 0; y < canvas->GetHeight(); y += tileHeight)
        for (int x = 0; x < canvas->GetWidth(); x += tileWidth)
            Blend(canvas, tile, CDIBPtr(), Place(x, y));
}

// Surrounds the mask with pad black pixels on each side, giving a following blur room to fade out.
// A 1000x800 mask with a pad of 80 becomes 1160x960. The size is worked out in doubles and refused
// at the limit before it is cast.
CDIBPtr CBorder::PadMask(const CDIBPtr& mask, int pad)
{
    const double width = mask->GetWidth() + 2.0 * pad, height = mask->GetHeight() + 2.0 * pad;
    if (width >= kSizeLimit || height >= kSizeLimit)
        return CDIBPtr();
    CDIBPtr padded = m_factory.factory->GetGreyDIB(static_cast<int>(width), static_cast<int>(height));
    if (!padded.IsValid())
        return padded;
    FillDIB(padded, 0, 0);
    Blend(padded, mask, CDIBPtr(), Place(pad, pad));
    return padded;
}

// Leaves the mask in m_edgeCache. In mode 2 it has the picture's size; otherwise it is larger by
// edgeRadius on each side, and whoever places it must take that off again.
bool CBorder::BuildEdgeMask(const CBorderParams& params, const Geometry& g)
{
    if (m_edgeCache.IsValid(params, g.picture()))
        return true;
    const int m = g.edgeRadius;
    CDIBPtr mask;
    if (params.EdgeType == 1) {
        if (!params.edgeImage.IsValid())
            return false;
        CResampleParams block;
        block.targetSize = g.picture();
        ChainProgress(block, params, 0.0, 0.5);
        CResample resample;
        resample.Apply(mask, params.edgeImage, block);
        if (mask.IsValid() && mask->GetPixelFormat() != PF_GREY8)
            mask = ConvertDIBPixelFormat(mask, PF_GREY8, nullptr, nullptr, nullptr, 0);
        if (!mask.IsValid())
            return false;
    } else {
        mask = m_factory.factory->GetGreyDIB(g.width, g.height);
        if (!mask.IsValid())
            return false;
        if (params.BorderMode == 2) {
            FillDIB(mask, 255, 0);
        } else {
            FillDIB(mask, 0, 0);
            // White is inset by the blur radius, so the fade falls inside the picture and not
            // across its border. The inset needs 2 * m to stay below both sides: at a shorter side
            // of 2000 and an EdgeBlur of 125, m is 1000 and nothing is left.
            CDIBPtr inner = m_factory.factory->GetGreyDIB(g.width - 2 * m, g.height - 2 * m);
            if (!inner.IsValid())
                return false;
            FillDIB(inner, 255, 0);
            Blend(mask, inner, CDIBPtr(), Place(m, m));
        }
    }
    if (params.BorderMode != 2) {
        const CDIBPtr padded = PadMask(mask, m);
        if (!padded.IsValid())
            return false;
        mask = Blur(padded, m, params, 0.5, 0.3);
        if (!mask.IsValid())
            return false;
    }
    m_edgeCache.Store(mask, params, g.picture());
    return true;
}

// Needs BuildEdgeMask to have run, since the shadow is the edge mask blurred a second time. The
// second padding makes it larger than the picture by both radii on each side: 3000x2000 with radii
// 80 and 40 gives 3240x2240.
bool CBorder::BuildDropShadow(const CBorderParams& params, const Geometry& g)
{
    // Testing for the image alone is enough because Run has already called InvalidateIfStale on
    // this cache.
    if (m_dropShadowCache.GetImage().IsValid())
        return true;
    const CDIBPtr edge = m_edgeCache.GetImage();
    const CDIBPtr copy = edge.IsValid() ? m_factory.factory->CopyDIB(edge) : CDIBPtr();
    if (!copy.IsValid())
        return false;
    const CDIBPtr padded = PadMask(copy, g.shadowRadius);
    if (!padded.IsValid())
        return false;
    const CDIBPtr shadow = Blur(padded, g.shadowRadius, params, 0.3, 0.5);
    if (!shadow.IsValid())
        return false;
    m_dropShadowCache.Store(shadow, params, g.picture());
    return true;
}

// The shadow is a black layer whose shape and softness come from the cached mask, so a new angle,
// distance or opacity needs no new blur.
bool CBorder::DrawDropShadow(const CDIBPtr& canvas, const CBorderParams& params, const Geometry& g)
{
    const CDIBPtr shadow = m_dropShadowCache.GetImage();
    if (!shadow.IsValid())
        return false;
    const CDIBPtr black = m_factory.factory->GetDIB(shadow->GetWidth(), shadow->GetHeight(), 24);
    if (!black.IsValid())
        return false;
    FillDIB(black, 0, 0);
    // Degrees to radians, turned by 90: an angle of 90 moves the shadow straight down, an angle of
    // 0 moves it right. For 3000x2000 and a distance setting of 0.2, the shift is 2500 * 0.1 * 0.2
    // = 50 pixels.
    const double theta = (static_cast<double>(params.Angle) - 90) * 0.01745329;
    double distance = (g.width + g.height) * 0.5 * 0.1 * params.DropShadowDistance;
    if (!std::isfinite(distance))
        distance = 0.0;
    // Clamping comes before the cast because a double too large for int must not be converted.
    const auto offset = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), -kSizeLimit, kSizeLimit)); };
    // Both radii are subtracted to undo the two paddings of the mask. With a left margin of 82, a
    // shift of 50 and radii 80 and 40, x is 82 + 50 - 120 = 12.
    const int x = g.left + offset(-std::sin(theta) * distance) - g.edgeRadius - g.shadowRadius;
    const int y = g.top + offset(std::cos(theta) * distance) - g.edgeRadius - g.shadowRadius;
    Blend(canvas, black, shadow, Place(x, y, params.DropShadowOpacity));
    return true;
}

// For a shaped edge this hands out the cached mask itself, so callers must not write to it. It has
// the picture's size only in mode 2, the one mode in which it is used.
CDIBPtr CBorder::BevelAreaMask(const CBorderParams& params, const Geometry& g)
{
    if (params.EdgeType != 0)
        return m_edgeCache.GetImage();
    CDIBPtr area = m_factory.factory->GetGreyDIB(g.width, g.height);
    if (area.IsValid())
        FillDIB(area, 255, 0);
    return area;
}

// Black with a white outline one pixel wide: the first and last rows are filled, the others get
// just their two end pixels. Both sides must be at least 1.
CDIBPtr CBorder::DrawFrameLine(int width, int height)
{
    CDIBPtr line = m_factory.factory->GetGreyDIB(width, height);
    if (!line.IsValid())
        return line;
    FillDIB(line, 0, 0);
    for (int y = 0; y < height; ++y) {
        BYTE* row = line->GetScanLine(y);
        if (y == 0 || y == height - 1)
            std::memset(row, 255, static_cast<std::size_t>(width));
        row[0] = row[width - 1] = 255;
    }
    return line;
}

// Draws the relief onto the canvas and then prepares the mask through which Run lays the picture
// on top. BuildEdgeMask and MakeBackgroundTile must have run before it.
bool CBorder::DrawBevel(const CDIBPtr& canvas, const CBorderParams& params, const Geometry& g)
{
    const CDIBPtr area = BevelAreaMask(params, g);
    if (!area.IsValid())
        return false;
    const SIZE size = g.canvas();
    // The picture's area at its place on the canvas. It is used twice: blurred as the source of
    // the relief, and sharp as the mask that keeps the relief from spilling into the margins.
    const CDIBPtr place = m_factory.factory->GetGreyDIB(size.cx, size.cy);
    if (!place.IsValid())
        return false;
    FillDIB(place, 0, 0);
    Blend(place, area, CDIBPtr(), Place(g.left, g.top));

    CDIBPtr blurred;
    if (m_bevelBlurCache.IsValid(params, g.picture())) {
        blurred = m_bevelBlurCache.GetImage();
    } else {
        blurred = Blur(place, g.bevelRadius, params, 0.5, 0.7);
        if (!blurred.IsValid())
            return false;
        m_bevelBlurCache.Store(blurred, params, g.picture());
    }

    CEmbossParams emboss;
    emboss.Azimuth = params.Angle;
    // In this mode the shadow's distance setting serves as the elevation: 0.5 gives 40, 0.1 or
    // less gives 0, 1.2 is capped at 100, and a value that is not finite gives 0.
    const double elevation = (params.DropShadowDistance - 0.1) * 100.0;
    emboss.Elevation = std::isfinite(elevation) ? static_cast<int>(std::clamp(std::trunc(elevation), 0.0, 100.0)) : 0;
    emboss.Depth = params.BevelStrength;
    emboss.RestoreFormat = 1;
    ChainProgress(emboss, params, 0.7, 0.725);
    CEmboss embosser;
    CDIBPtr relief;
    embosser.Apply(relief, blurred, emboss);
    if (relief.IsValid())
        relief = ConvertDIBPixelFormat(relief, PF_RGB24, nullptr, nullptr, nullptr, 0);
    if (!relief.IsValid())
        return false;
    if (params.ColoredBevel) {
        float hue = 0, saturation = 0, lightness = 0;
        RGBToHSL(GetRValue(m_backgroundColor), GetGValue(m_backgroundColor), GetBValue(m_backgroundColor), &hue,
                 &saturation, &lightness);
        CColorizeParams colorize;
        colorize.Hue = static_cast<int>(hue * 100);
        colorize.Saturation = static_cast<int>(saturation * 100);
        ChainProgress(colorize, params, 0.725, 0.75);
        CColorize colorizer;
        CDIBPtr tinted;
        colorizer.Apply(tinted, relief, colorize);
        if (!tinted.IsValid())
            return false;
        relief = tinted;
    }
    if (!Blend(canvas, relief, place, Place(0, 0)))
        return false;
    return BuildBevelEdgeMask(params, g);
}

// Makes a mask that leaves out a band along the edge, so the relief already on the canvas stays
// visible there while the picture covers the rest.
bool CBorder::BuildBevelEdgeMask(const CBorderParams& params, const Geometry& g)
{
    if (m_bevelEdgeCache.IsValid(params, g.picture()))
        return true;
    const CDIBPtr base = BevelAreaMask(params, g);
    if (!base.IsValid())
        return false;
    CDIBPtr line;
    if (params.EdgeType != 0) {
        CEdgeDetectParams block;
        ChainProgress(block, params, 0.75, 0.8);
        CEdgeDetect detect;
        detect.Apply(line, base, block);
    } else {
        line = DrawFrameLine(base->GetWidth(), base->GetHeight());
    }
    if (!line.IsValid())
        return false;
    const CDIBPtr band = Blur(line, g.bevelRadius, params, 0.8, 0.99);
    // The base can be the mask held in m_edgeCache, so the band is cut from a copy.
    const CDIBPtr mask = m_factory.factory->CopyDIB(base);
    if (!band.IsValid() || !mask.IsValid() || band->GetWidth() != mask->GetWidth() ||
        band->GetHeight() != mask->GetHeight())
        return false;
    // The band may have one or more bytes per pixel, the mask has one. With 24 bits, pixel 10 is
    // tested in bytes 30 to 32.
    const int bytes = band->GetBitCount() / 8;
    for (int y = 0; y < mask->GetHeight(); ++y) {
        const BYTE* in = band->GetScanLine(y);
        BYTE* out = mask->GetScanLine(y);
        for (int x = 0; x < mask->GetWidth(); ++x)
            if (std::any_of(in + bytes * x, in + bytes * (x + 1), [](BYTE v) { return v != 0; }))
                out[x] = 0;
    }
    m_bevelEdgeCache.Store(mask, params, g.picture());
    return true;
}

// Modes other than 1 and 2 act as 0. The run is counted even if the arguments are then refused.
// Output is cleared first, so input must not refer to the same variable: it would become empty
// before it is read.
CDIBPtr CBorder::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    ChangeBorderActivity([](auto& activity) { ++activity.runs; });
    output = CDIBPtr();
    auto* border = dynamic_cast<CBorderParams*>(&params);
    if (!border || !input.IsValid() || input->GetBitCount() != 24 || !m_factory.factory)
        return output;
    orquil::imaging::CurrentInputScope current(m_currentSource, input);
    const Geometry g = Measure(input, *border);
    if (!g.fits)
        return output;
    CDIBPtr canvas = CreateOutputDIB(input, g.canvas());
    if (!canvas.IsValid())
        return output;
    // Has to precede the drawing stages, which read some caches without comparing keys. All four
    // are checked whatever the mode, so stale images are freed even where this run would not use
    // them.
    for (CBorderStageCache* cache : std::initializer_list<CBorderStageCache*>{
             &m_dropShadowCache, &m_edgeCache, &m_bevelBlurCache, &m_bevelEdgeCache})
        cache->InvalidateIfStale(*border, g.picture());

    const CDIBPtr tile = MakeBackgroundTile(*border, g.width, g.height);
    if (!tile.IsValid())
        return output;
    TileBackground(canvas, tile);
    if (!BuildEdgeMask(*border, g))
        return output;
    if (border->BorderMode == 1 && !BuildDropShadow(*border, g))
        return output;
    if (border->BorderMode == 1 && !DrawDropShadow(canvas, *border, g))
        return output;
    if (border->BorderMode == 2 && !DrawBevel(canvas, *border, g))
        return output;

    CDIBPtr mask = border->BorderMode == 2 ? m_bevelEdgeCache.GetImage() : m_edgeCache.GetImage();
    if (!mask.IsValid())
        return output;
    // Cuts the blur padding off, bringing the mask back to picture size: with m = 80 and 3000x2000
    // the rectangle runs from (80, 80) to (3080, 2080). The mode 2 mask was never padded.
    if (border->BorderMode != 2) {
        const int m = g.edgeRadius;
        CCropParams crop;
        crop.rect = RECT{m, m, m + g.width, m + g.height};
        CCrop cropper;
        CDIBPtr cut;
        cropper.Apply(cut, mask, crop);
        if (!cut.IsValid())
            return output;
        mask = cut;
    }
    // A mask made for another picture would leave the frame empty: that is a failure, not a result.
    if (!Blend(canvas, input, mask, Place(g.left, g.top)))
        return output;
    return output = canvas;
}
