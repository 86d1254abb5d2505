/*
 * Builds a slide show as a Flash movie, a stream of tags played in the order they are added.
 * AddImage defines a picture as a bitmap and a rectangle shape filled with it. Build then orders
 * the slides, adds buttons and a clip, and lets each slide's transition write its placements,
 * moves and frames before the movie is saved. Lengths in tags are twips, 20 to the pixel, and
 * scales are 16.16 fixed-point numbers, 65536 standing for 1. Depths divide the stage: the clip at
 * 1, slides from 2 to 20, buttons from 301 to 316.
 */
#include "output/presentations/FlashMovie.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orquil::presentations {

using namespace swf;

namespace {

std::unique_ptr<FTransform> Translate(std::int32_t x, std::int32_t y)
{
    return std::make_unique<FTransform>(false, 0, 0, false, 0, 0, x, y);
}

std::unique_ptr<FCXFormWAlpha> Multiply(int r, int g, int b, int a)
{
    return std::make_unique<FCXFormWAlpha>(true, false, 0, 0, 0, 0, r, g, b, a);
}

std::unique_ptr<FCXFormWAlpha> NoColors()
{
    return std::make_unique<FCXFormWAlpha>(false, false, 0, 0, 0, 0, 0, 0, 0, 0);
}

/// The four sides of a w x h rectangle drawn back from its far corner.
void AddRectangleEdges(FDTDefineShape& shape, std::int64_t w, std::int64_t h)
{
    shape.AddStraightEdge(-w, 0);
    shape.AddStraightEdge(0, -h);
    shape.AddStraightEdge(w, 0);
    shape.AddStraightEdge(0, h);
}

// One scale for both axes. 0x140000 is 20.0 in 16.16 form, so a bitmap pixel covers the 20 twips
// of a movie pixel.
std::unique_ptr<FTransform> Scale(std::int32_t scale)
{
    return std::make_unique<FTransform>(true, scale, scale, false, 0, 0, 0, 0);
}

struct Divisors {
    double horizontal = 1;
    double vertical = 1;
};

// A stretching movie treats each axis by itself. Otherwise both share one divisor, so the
// proportions stay, and a picture no larger than the movie keeps its size. The side that
// overshoots by more pixels decides: 1600 x 1200 in 800 x 600 is over by 800 and 600, so the width
// gives 1600 / 800 = 2.
Divisors FitDivisors(const FlashImageInfo& info, const FlashMovie& movie)
{
    Divisors d;
    const double w = info.width, h = info.height, W = movie.width, H = movie.height;
    if (movie.IsStretch()) {
        d.horizontal = w / W;
        d.vertical = h / H;
    } else if (w > W || h > H) {
        d.horizontal = d.vertical = (w - W) > (h - H) ? w / W : h / H;
    }
    return d;
}

} // namespace

// Returns the shape's id, which is what slides place; the bitmap's id is kept in the stored info
// so that DefineImagePart can make further shapes from the same bitmap. The bitmap goes into the
// movie first, because a Flash shape refers back to characters already defined.
std::uint16_t FlashMovie::DefineImage(FlashImageInfo info)
{
    auto jpeg = std::make_unique<FDTDefineBitsJPEG4>(info.path, info.size);
    info.jpegId = jpeg->GetID();
    AddObject(std::move(jpeg));
    auto shape = std::make_unique<FDTDefineShape>(std::make_unique<FBounds>(0, 0, info.width * 20, info.height * 20));
    shape->AddFillStyle(std::make_unique<FFillStyleBitmap>(false, 4095, Scale(0xA0000)));
    shape->AddFillStyle(std::make_unique<FFillStyleBitmap>(false, info.jpegId, Scale(0x140000)));
    shape->FinishStyles();
    // The pen starts at the far corner with fill 2, the picture. Fills are numbered from 1 in the
    // order they were added, so adding or dropping one changes what this number means.
    shape->AddShapeRecord(std::make_unique<FShapeRecChange>(false, true, true, false, true, info.width * 20,
                                                            info.height * 20, 0, 2, 0));
    AddRectangleEdges(*shape, info.width * 20, info.height * 20);
    shape->AddShapeRecord(std::make_unique<FShapeRecEnd>());
    const std::uint16_t id = shape->GetID();
    AddObject(std::move(shape));
    m_images[id] = info;
    return id;
}

void FlashMovie::SetBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    m_background = static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 | blue;
    AddObject(std::make_unique<FCTSetBackgroundColor>(std::make_unique<FColorRec>(red, green, blue)));
}

// The count is that of the images defined so far, so they must all be defined before labels are
// made. A number out of range means the last slide: with five images, 0 and 7 both give SLIDE5.
std::string FlashMovie::SlideLabel(int n) const
{
    const int count = static_cast<int>(m_images.size());
    if (n > count || n <= 0)
        n = count;
    return "SLIDE" + std::to_string(n);
}

// Sets the two variables that the navigation buttons read, then labels the frame being built. It
// must come before the slide's first ShowFrame, so that a jump to the label lands on the slide's
// first frame and refreshes both variables there.
void FlashMovie::SetSlideLabels(int previous, int next, int current)
{
    auto action = std::make_unique<FCTDoAction>();
    action->AddAction(std::make_unique<FActionPush>("prev"));
    action->AddAction(std::make_unique<FActionPush>(SlideLabel(previous)));
    action->AddAction(FActionSetVariable());
    action->AddAction(std::make_unique<FActionPush>("next"));
    action->AddAction(std::make_unique<FActionPush>(SlideLabel(next)));
    action->AddAction(FActionSetVariable());
    AddObject(std::move(action));
    AddObject(std::make_unique<FCTFrameLabel>(SlideLabel(current)));
}

void FlashMovie::Place(std::uint16_t character, std::uint16_t depth, std::unique_ptr<FTransform> transform,
                       std::unique_ptr<FCXFormWAlpha> colors)
{
    AddObject(std::make_unique<FCTPlaceObject2>(false, false, true, false, depth, character, std::move(transform),
                                                std::move(colors), 0, 0));
}

void FlashMovie::Move(std::uint16_t depth, std::unique_ptr<FTransform> transform, std::unique_ptr<FCXFormWAlpha> colors)
{
    AddObject(std::make_unique<FCTPlaceObject2>(false, false, false, true, depth, 0, std::move(transform),
                                                std::move(colors), 0, 0));
}

// Keeps whole seconds: 2500 ms becomes 2 and 500 ms becomes 0, so a transition has to work with a
// time of zero. If either argument is zero or negative, nothing changes.
bool FlashImageTrans::SetDurations(int transitionMs, int slideMs)
{
    if (transitionMs <= 0 || slideMs <= 0)
        return false;
    m_transition = transitionMs / 1000;
    m_slide = slideMs / 1000;
    return true;
}

std::unique_ptr<FTransform> FlashImageTrans::FitMatrix(std::uint16_t image, FlashMovie& movie)
{
    return OffsetFitMatrix(movie.GetImage(image), movie, 0, 0);
}

// Centres the fitted picture, then shifts it by dx and dy pixels. For a 400 x 300 picture in an
// unstretched 800 x 600 movie the divisors are 1, x is 400 - 200 = 200 and y is 300 - 150 = 150,
// written as 4000 and 3000 twips.
std::unique_ptr<FTransform> FlashImageTrans::OffsetFitMatrix(const FlashImageInfo& info, FlashMovie& movie, int dx, int dy)
{
    const Divisors d = FitDivisors(info, movie);
    const double x = std::floor(movie.width * 0.5) - std::floor(std::ceil(info.width / d.horizontal) * 0.5) + dx;
    const double y = std::floor(movie.height * 0.5) - std::floor(std::ceil(info.height / d.vertical) * 0.5) + dy;
    return std::make_unique<FTransform>(true, static_cast<std::int32_t>(65536 / d.horizontal),
                                        static_cast<std::int32_t>(65536 / d.vertical), false, 0, 0,
                                        static_cast<std::int32_t>(std::trunc(x)) * 20,
                                        static_cast<std::int32_t>(std::trunc(y)) * 20);
}

// Narrows the picture towards the movie's vertical middle line and leaves the height alone. For a
// picture 400 wide in an unstretched movie 800 wide, a factor of 0.5 gives a divisor of 2 and an x
// of 400 - 100 = 300. Zero cannot divide, so it is given scale 0 at the middle.
std::unique_ptr<FTransform> FlashImageTrans::SqueezedFitMatrix(const FlashImageInfo& info, FlashMovie& movie, double factor)
{
    const Divisors d = FitDivisors(info, movie);
    const double y = std::floor(movie.height * 0.5) - std::floor(std::ceil(info.height / d.vertical) * 0.5);
    std::int32_t scaleX = 0;
    double x = std::floor(movie.width * 0.5);
    if (factor != 0) {
        const double horizontal = d.horizontal / factor;
        scaleX = static_cast<std::int32_t>(65536 / horizontal);
        x = std::floor(movie.width * 0.5) - std::floor(std::ceil(info.width / horizontal) * 0.5);
    }
    return std::make_unique<FTransform>(true, scaleX, static_cast<std::int32_t>(65536 / d.vertical), false, 0, 0,
                                        static_cast<std::int32_t>(std::trunc(x)) * 20,
                                        static_cast<std::int32_t>(std::trunc(y)) * 20);
}

std::uint16_t FlashImageTrans::DefineRectShape(int width, int height, std::uint32_t color, FlashMovie& movie)
{
    auto shape = std::make_unique<FDTDefineShape>(std::make_unique<FBounds>(0, 0, width * 20, height * 20));
    shape->AddFillStyle(std::make_unique<FFillStyleSolid>(std::make_unique<FColorRec>(
        static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8), static_cast<std::uint8_t>(color))));
    shape->FinishStyles();
    shape->AddShapeRecord(std::make_unique<FShapeRecChange>(false, true, true, false, true, width * 20, height * 20, 0, 1, 0));
    AddRectangleEdges(*shape, std::int64_t{width} * 20, std::int64_t{height} * 20);
    shape->AddShapeRecord(std::make_unique<FShapeRecEnd>());
    const std::uint16_t id = shape->GetID();
    movie.AddObject(std::move(shape));
    return id;
}

// The part keeps its place inside the whole picture: its corner lies at (x, y) and the bitmap fill
// still starts at the origin, so it shows its own pixels. Hence parts are positioned with the
// matrix of the whole picture, and at equal offsets they form the picture again.
std::uint16_t FlashImageTrans::DefineImagePart(const FlashImageInfo& info, int x, int y, int partWidth, int partHeight,
                                               FlashMovie& movie)
{
    auto shape = std::make_unique<FDTDefineShape>(std::make_unique<FBounds>(0, 0, info.width * 20, info.height * 20));
    shape->AddFillStyle(std::make_unique<FFillStyleBitmap>(false, 4095, Scale(0xA0000)));
    shape->AddFillStyle(std::make_unique<FFillStyleBitmap>(false, info.jpegId, Scale(0x140000)));
    shape->FinishStyles();
    shape->AddShapeRecord(std::make_unique<FShapeRecChange>(false, true, true, false, true, (x + partWidth) * 20,
                                                            (y + partHeight) * 20, 0, 2, 0));
    AddRectangleEdges(*shape, std::int64_t{partWidth} * 20, std::int64_t{partHeight} * 20);
    shape->AddShapeRecord(std::make_unique<FShapeRecEnd>());
    const std::uint16_t id = shape->GetID();
    movie.AddObject(std::move(shape));
    return id;
}

std::uint16_t FlashImageTrans::DefineImageHalf(const FlashImageInfo& info, bool right, FlashMovie& movie)
{
    // Rounded up so that an odd width loses no column: 401 gives two parts of 201, the right one
    // starting at 201.
    const int half = static_cast<int>(std::ceil(info.width * 0.5));
    return DefineImagePart(info, right ? half : 0, 0, half, info.height, movie);
}

// The plain cut, and the base of the animated transitions. A transition between slides has to
// clear the depths it used, since the next slide's transition places new characters there.
void FlashImageTrans::AddToMovie(std::uint16_t from, std::uint16_t to, FlashMovie& movie)
{
    movie.Place(from, 8);
    movie.Move(8, FitMatrix(from, movie));
    movie.ShowFrame();
    for (int i = 0; i < D(movie); ++i)
        movie.ShowFrame();
    movie.Remove(8);
    movie.Place(to, 10);
    movie.Move(10, FitMatrix(to, movie));
    movie.Remove(10);
}

void FlashClipFrame::AddToMovie(std::uint16_t, std::uint16_t, FlashMovie& movie)
{
    const std::uint16_t rect = DefineRectShape(movie.width, movie.height, movie.GetBackgroundColor(), movie);
    // The movie-sized rectangle serves as a clip for the depths above 1 up to 500, cutting off
    // whatever reaches past the movie's edge. It stays for the whole show, and anything placed
    // above depth 500 would escape it.
    movie.AddObject(std::make_unique<FCTPlaceObject2>(true, false, true, false, 1, rect, nullptr, nullptr, 0, 500));
}

void FlashSingleImageTrans::AddToMovie(std::uint16_t from, std::uint16_t to, FlashMovie& movie)
{
    if (from != to)
        return;
    movie.Place(from, 10);
    movie.Move(10, FitMatrix(from, movie));
    movie.ShowFrame();
}

void FlashImageAlphaTrans::AddToMovie(std::uint16_t a, std::uint16_t b, FlashMovie& movie)
{
    movie.Place(b, 2, nullptr, Multiply(255, 255, 255, 0));
    movie.Place(a, 10);
    movie.Move(2, FitMatrix(b, movie));
    movie.Move(10, FitMatrix(a, movie));
    movie.ShowFrame();
    for (int i = 0; i < D(movie); ++i)
        movie.ShowFrame();
    const int t = T(movie);
    for (int i = 0; i < t; ++i) {
        // The two terms add up to 255 in each step: with t = 10, step 5 gives b 127 and a 128. The
        // last step gives 229 and 26; the full 255 is not reached inside the loop.
        const int f = static_cast<int>(std::floor(static_cast<double>(i) / t * 255));
        movie.Move(2, FitMatrix(b, movie), Multiply(255, 255, 255, f));
        movie.Move(10, FitMatrix(a, movie), Multiply(255, 255, 255, 255 - f));
        movie.ShowFrame();
    }
    movie.Remove(2);
    movie.Remove(10);
}

// Three layers: a on top at 15, a movie-sized plate in the background colour at 10 and b at 5. The
// plate travels left together with a, so b comes into view from the right edge and not around a
// picture smaller than the movie.
void FlashImageSlideTrans::AddToMovie(std::uint16_t a, std::uint16_t b, FlashMovie& movie)
{
    const FlashImageInfo infoA = movie.GetImage(a), infoB = movie.GetImage(b);
    movie.Place(a, 15, OffsetFitMatrix(infoA, movie, 0, 0));
    for (int i = 0; i < D(movie); ++i)
        movie.ShowFrame();
    movie.Place(b, 5);
    movie.Move(5, OffsetFitMatrix(infoB, movie, 0, 0));
    // The shape is defined once and its id reused for later slides, so an object of this class
    // belongs to one movie.
    if (!m_maskDefined) {
        m_mask = DefineRectShape(movie.width, movie.height, movie.GetBackgroundColor(), movie);
        m_maskDefined = true;
    }
    movie.Place(m_mask, 10);
    const int t = T(movie);
    // Only a change that has frames has a step: a zero transition time divides nothing.
    if (t > 0) {
        // Rounded up so that the run nearly covers the width: 800 pixels in 30 steps make 27 each,
        // and the last move stands at 29 x 27 = 783. The removals below take away the rest.
        const int step = static_cast<int>(std::ceil(static_cast<double>(movie.width) / t));
        for (int i = 0; i < t; ++i) {
            movie.Move(15, OffsetFitMatrix(infoA, movie, -(i * step), 0));
            movie.Move(10, Translate(i * step * -20, 0));
            movie.ShowFrame();
        }
    }
    movie.Remove(5);
    movie.Remove(15);
    movie.Remove(10);
}

// Quarters of a at depths 14 to 17 move to the corners, each with a background plate at 10 to 13
// that goes along and uncovers b at 5. Both groups run upper left, upper right, lower left, lower
// right, so the quarter at depth n + 4 belongs to the plate at depth n.
void FlashImageIrisTrans::AddToMovie(std::uint16_t a, std::uint16_t b, FlashMovie& movie)
{
    const int W = movie.width, H = movie.height;
    if (!m_plateDefined) {
        m_plate = DefineRectShape(W / 2, H / 2, movie.GetBackgroundColor(), movie);
        m_plateDefined = true;
    }
    const FlashImageInfo infoA = movie.GetImage(a);
    const int cw = static_cast<int>(std::ceil(infoA.width * 0.5)), ch = static_cast<int>(std::ceil(infoA.height * 0.5));
    const std::uint16_t q[4] = {DefineImagePart(infoA, 0, 0, cw, ch, movie), DefineImagePart(infoA, cw, 0, cw, ch, movie),
                                DefineImagePart(infoA, 0, ch, cw, ch, movie), DefineImagePart(infoA, cw, ch, cw, ch, movie)};
    for (std::uint16_t depth = 10; depth <= 13; ++depth)
        movie.Place(m_plate, depth);
    for (int i = 0; i < 4; ++i)
        movie.Place(q[i], static_cast<std::uint16_t>(14 + i));
    for (std::uint16_t depth = 14; depth <= 17; ++depth)
        movie.Move(depth, OffsetFitMatrix(infoA, movie, 0, 0));
    for (int i = 0; i < D(movie); ++i)
        movie.ShowFrame();
    // The plates still lie together on the upper left quarter, which does not show while b is
    // missing. The first pass of the loop below spreads them out before the next frame, so b does
    // not flash up uncovered.
    movie.Place(b, 5);
    movie.Move(5, FitMatrix(b, movie));
    const int t = T(movie);
    // Steps are zero when t is 0; the loop still runs once then and shows the closed state. With a
    // width of 800 and t = 20, stepX is 20, and the pass i = 20 puts the left plates at -400, just
    // outside.
    const double stepX = t > 0 ? W * 0.5 / t : 0, stepY = t > 0 ? H * 0.5 / t : 0;
    const int hw = W / 2, hh = H / 2;
    for (int i = 0; i <= t; ++i) {
        const double P = i * stepX, Q = i * stepY;
        auto tw = [](double v) { return static_cast<std::int32_t>(std::trunc(v * 20)); };
        movie.Move(10, Translate(tw(-P), tw(-Q)));
        movie.Move(11, Translate(tw(P + hw), tw(-Q)));
        movie.Move(12, Translate(tw(-P), tw(Q + hh)));
        movie.Move(13, Translate(tw(P + hw), tw(Q + hh)));
        const int p = static_cast<int>(std::trunc(P)), qq = static_cast<int>(std::trunc(Q));
        movie.Move(14, OffsetFitMatrix(infoA, movie, -p, -qq));
        movie.Move(15, OffsetFitMatrix(infoA, movie, p, -qq));
        movie.Move(16, OffsetFitMatrix(infoA, movie, -p, qq));
        movie.Move(17, OffsetFitMatrix(infoA, movie, p, qq));
        movie.ShowFrame();
    }
    for (std::uint16_t depth : {5, 10, 11, 12, 13, 14, 15, 16, 17})
        movie.Remove(depth);
}

void FlashImageStretchTrans::AddToMovie(std::uint16_t a, std::uint16_t b, FlashMovie& movie)
{
    const FlashImageInfo infoA = movie.GetImage(a), infoB = movie.GetImage(b);
    movie.Place(a, 5, SqueezedFitMatrix(infoA, movie, 1.0));
    for (int i = 0; i < D(movie); ++i)
        movie.ShowFrame();
    // The first half squeezes a, the second widens b. With 15 steps half is 8: a takes factors
    // from 1 down to 1/8, then b takes 0 to 1 in nine frames, as its loop includes both ends.
    const int half = static_cast<int>(std::ceil(T(movie) * 0.5));
    for (int i = 0; i < half; ++i) {
        movie.Move(5, SqueezedFitMatrix(infoA, movie, 1.0 - static_cast<double>(i) / half));
        movie.ShowFrame();
    }
    movie.Remove(5);
    movie.Place(b, 10);
    for (int i = 0; i <= half; ++i) {
        // When half is 0 the loop above is skipped and this one runs once; the test avoids 0 / 0
        // and shows b at full width.
        movie.Move(10, SqueezedFitMatrix(infoB, movie, half == 0 ? 1.0 : static_cast<double>(i) / half));
        movie.ShowFrame();
    }
    movie.Remove(10);
}

// The halves of a, at 15 and 20, part like doors over b at 2. Each has a background plate that
// moves with it, at 5 and 10, so that b does not show around a smaller picture.
void FlashImageTransDoors::AddToMovie(std::uint16_t a, std::uint16_t b, FlashMovie& movie)
{
    const int W = movie.width, H = movie.height;
    const int hw = static_cast<int>(std::ceil(W * 0.5));
    const std::uint16_t e = DefineRectShape(hw, H, movie.GetBackgroundColor(), movie);
    // As wide as the whole movie, so until it is moved it hides b during the still frames; later
    // its left edge is the edge of the right door.
    const std::uint16_t f = DefineRectShape(W, H, movie.GetBackgroundColor(), movie);
    const FlashImageInfo infoA = movie.GetImage(a);
    const std::uint16_t left = DefineImageHalf(infoA, false, movie), right = DefineImageHalf(infoA, true, movie);
    movie.Place(b, 2);
    movie.Place(e, 5);
    movie.Place(f, 10);
    movie.Place(left, 15);
    movie.Place(right, 20);
    movie.Move(2, FitMatrix(b, movie));
    for (int i = 0; i < D(movie); ++i) {
        movie.Move(15, OffsetFitMatrix(infoA, movie, 0, 0));
        movie.Move(20, OffsetFitMatrix(infoA, movie, 0, 0));
        movie.ShowFrame();
    }
    const int t = T(movie);
    if (t > 0) {
        // With a width of 800 and t = 20 each step is 20 pixels; the last pass, i = 19, has the
        // doors 380 pixels out, and the removals finish the opening.
        const int step = static_cast<int>(std::ceil(W * 0.5 / t));
        for (int i = 0; i < t; ++i) {
            movie.Move(5, Translate(-i * step * 20, 0));
            movie.Move(10, Translate(hw * 20 + i * step * 20, 0));
            movie.Move(15, OffsetFitMatrix(infoA, movie, -i * step, 0));
            movie.Move(20, OffsetFitMatrix(infoA, movie, i * step, 0));
            movie.ShowFrame();
        }
    }
    for (std::uint16_t depth : {2, 5, 10, 15, 20})
        movie.Remove(depth);
}

// The name is compared, regardless of case, with texts loaded from the language bundle, so it has
// to match the language in use. An empty or unknown name gives the plain cut. The random choice is
// made once per call, among the five animated transitions, so one object used for several slides
// repeats its kind.
std::unique_ptr<FlashImageTrans> ChooseFlashTransition(int, const std::u16string& name)
{
    auto is = [&](UINT id) { return orquil::text::EqualsNoCase(name, orquil::lang::LoadString(id)); };
    auto random = [] () -> std::unique_ptr<FlashImageTrans> {
        switch (std::rand() % 5) {
        case 0: return std::make_unique<FlashImageTransDoors>();
        case 1: return std::make_unique<FlashImageAlphaTrans>();
        case 2: return std::make_unique<FlashImageIrisTrans>();
        case 3: return std::make_unique<FlashImageSlideTrans>();
        default: return std::make_unique<FlashImageStretchTrans>();
        }
    };
    if (!name.empty()) {
        if (is(IDS_FLASH_DOORS))
            return std::make_unique<FlashImageTransDoors>();
        if (is(IDS_FLASH_FADE))
            return std::make_unique<FlashImageAlphaTrans>();
        if (is(IDS_FLASH_IRIS))
            return std::make_unique<FlashImageIrisTrans>();
        if (is(IDS_FLASH_SLIDE))
            return std::make_unique<FlashImageSlideTrans>();
        if (is(IDS_FLASH_STRETCH))
            return std::make_unique<FlashImageStretchTrans>();
        if (is(IDS_FLASH_RANDOM))
            return random();
    }
    return std::make_unique<FlashImageTrans>();
}

FlashMovieBuilder::FlashMovieBuilder(int height, int width)
{
    if (height > 0 && width > 0) {
        m_movie.width = width;
        m_movie.height = height;
    }
}

void FlashMovieBuilder::SetBackgroundColor(std::uint32_t packed)
{
    m_movie.SetBackgroundColor(static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
                               static_cast<std::uint8_t>(packed));
}

void FlashMovieBuilder::SetOrder(int mode)
{
    if (mode >= 0 && mode <= 2)
        m_order = mode;
}

// For a movie that does not stretch, tells how large a picture will appear, by the same rule as
// FitDivisors; the two have to change together. 1000 x 900 in 800 x 600 is over by 200 and 300, so
// 900 / 600 = 1.5 gives 667 x 600. A stretching movie gets the size back unchanged.
bool FlashMovieBuilder::GetFittedSize(int width, int height, int* fittedWidth, int* fittedHeight) const
{
    if (!fittedWidth || !fittedHeight || width < 1 || height < 1)
        return false;
    double ratio = 1;
    const int W = m_movie.width, H = m_movie.height;
    if (!m_movie.IsStretch() && (width > W || height > H))
        ratio = (width - W) > (height - H) ? static_cast<double>(width) / W : static_cast<double>(height) / H;
    *fittedWidth = static_cast<int>(std::ceil(width / ratio));
    *fittedHeight = static_cast<int>(std::ceil(height / ratio));
    return true;
}

// A transition passed in is not owned here and must live until Build has run; for null the builder
// makes and keeps a cut of its own. The pointer taken from m_ownCuts stays valid as the vector
// grows, because the cut itself lives on the heap.
void FlashMovieBuilder::AddImage(const FlashImageInfo& image, FlashImageTrans* transition)
{
    if (!image.IsValid())
        return;
    const std::uint16_t id = m_movie.DefineImage(image);
    if (id == 0)
        return;
    if (!transition) {
        m_ownCuts.push_back(std::make_unique<FlashImageTrans>());
        transition = m_ownCuts.back().get();
    }
    m_slides.push_back({id, transition});
}

namespace {

/// The five buttons: position factor, depths, symbol colour.
struct ButtonKind {
    // Counted in button widths from the right edge: 1 is the outermost button, 5 the one furthest
    // left.
    int k;
    std::uint16_t backdropDepth, buttonDepth;
    std::uint8_t r, g, b;
    int symbol; // 0 prev, 1 next, 2 stop, 3 play, 4 pause
};

// Draws the symbol about the centre (x, x) of a button with side 2x; the numbers in the lists are
// multiples of x, turned into twips by v. Each outline has to end where it began: for prev the
// listed steps add up to 0.707106 both ways, which the last edge takes back.
void AddGlyphEdges(FDTDefineShape& shape, int symbol, double x)
{
    auto v = [x](double factor) { return static_cast<std::int32_t>(x * factor * 20); };
    auto change = [&](std::int32_t mx, std::int32_t my) {
        shape.AddShapeRecord(std::make_unique<FShapeRecChange>(false, false, true, false, true, mx, my, 0, 1, 0));
    };
    auto edges = [&](std::initializer_list<std::pair<double, double>> list) {
        for (const auto& [dx, dy] : list)
            shape.AddStraightEdge(v(dx), v(dy));
    };
    switch (symbol) {
    case 0: {
        change(static_cast<std::int32_t>(x - 0.33 * x) * 20, static_cast<std::int32_t>(x) * 20);
        edges({{0, -0.707106}, {-0.17, 0}, {0, 1.414212}, {0.17, 0}, {0, -0.707106}, {0.707106, -0.707106}, {0, 1.414212}});
        const std::int32_t r = static_cast<std::int32_t>(-0.707106 * x * 20);
        shape.AddStraightEdge(r, r);
        break;
    }
    case 1: {
        change(static_cast<std::int32_t>(0.33 * x + x) * 20, static_cast<std::int32_t>(x) * 20);
        edges({{0, -0.707106}, {0.17, 0}, {0, 1.414212}, {-0.17, 0}, {0, -0.707106}, {-0.707106, 0.707106}, {0, -1.414212}});
        const std::int32_t r = static_cast<std::int32_t>(0.707106 * x * 20);
        shape.AddStraightEdge(r, r);
        break;
    }
    case 2: {
        const std::int32_t at = static_cast<std::int32_t>((0.466689 * x + x) * 20);
        change(at, at);
        edges({{0, -0.933337}, {-0.933337, 0}, {0, 0.933337}, {0.933337, 0}});
        break;
    }
    case 3:
        // Starts at the tip on the right, and the three steps cancel out: 0.5 - 1 + 0.5 down,
        // -0.866025 + 0.866025 across.
        change(static_cast<std::int32_t>((0.5 * x + x) * 20), static_cast<std::int32_t>(x * 20));
        edges({{-0.866025, 0.5}, {0, -1}, {0.866025, 0.5}});
        break;
    default:
        change(static_cast<std::int32_t>(x - 0.08 * x) * 20, static_cast<std::int32_t>(x) * 20);
        edges({{0, -0.707106}, {-0.17, 0}, {0, 1.414212}, {0.17, 0}, {0, -0.707106}});
        change(static_cast<std::int32_t>(0.08 * x + x) * 20, static_cast<std::int32_t>(x) * 20);
        edges({{0, -0.707106}, {0.17, 0}, {0, 1.414212}, {-0.17, 0}, {0, -0.707106}});
        break;
    }
    shape.AddShapeRecord(std::make_unique<FShapeRecEnd>());
}

void AddButton(FlashMovie& movie, const ButtonKind& kind)
{
    // A tenth of the shorter side: 800 x 600 gives a button of 60 pixels, and k = 2 puts it at x =
    // 800 - 120 = 680 and y = 540, hence 13600 and 10800 twips.
    const double s = 0.1 * std::min(movie.width, movie.height);
    const double x = s / 2;
    const std::int32_t tx = static_cast<std::int32_t>((movie.width - kind.k * s) * 20);
    const std::int32_t ty = static_cast<std::int32_t>((movie.height - s) * 20);
    const std::int32_t S = static_cast<std::int32_t>(s) * 20;
    auto backdrop = std::make_unique<FDTDefineShape3>(std::make_unique<FBounds>(0, 0, S, S));
    backdrop->AddSolidFillStyle(std::make_unique<FColorRec>(255, 255, 255, 255));
    backdrop->AddLineStyle(20, std::make_unique<FColorRec>(0, 0, 0, 255));
    backdrop->FinishStyles();
    const auto start = static_cast<std::int32_t>(S * 0.8535);
    backdrop->AddShapeRecord(std::make_unique<FShapeRecChange>(false, true, true, false, true, start, start, 0, 1, 1));
    // Offsets for a circle made of eight 45 degree curves, starting at its lower right. For S =
    // 1200 they are 175 and 248, and the start is 1024. A row below holds the control point, then
    // the end point; the offsets cancel out over the eight rows, so the circle closes in spite of
    // the truncation.
    const auto a = static_cast<std::int32_t>(0.1465 * S), b = static_cast<std::int32_t>(0.207 * S);
    const std::int32_t curves[8][4] = {{-a, a, -b, 0}, {-b, 0, -a, -a}, {-a, -a, 0, -b}, {0, -b, a, -a},
                                       {a, -a, b, 0},  {b, 0, a, a},    {a, a, 0, b},    {0, b, -a, a}};
    for (const auto& c : curves)
        backdrop->AddShapeRecord(std::make_unique<FShapeRecEdgeCurved>(c[0], c[1], c[2], c[3]));
    backdrop->AddShapeRecord(std::make_unique<FShapeRecEnd>());
    const std::uint16_t backdropId = backdrop->GetID();
    movie.AddObject(std::move(backdrop));
    movie.Place(backdropId, kind.backdropDepth);
    movie.Move(kind.backdropDepth, Translate(tx, ty), Multiply(255, 255, 255, 84));
    std::uint16_t glyphs[4];
    const auto side = static_cast<std::int32_t>(2 * x * 20);
    for (std::uint16_t& glyph : glyphs) {
        auto shape = std::make_unique<FDTDefineShape3>(std::make_unique<FBounds>(0, 0, side, side));
        shape->AddSolidFillStyle(std::make_unique<FColorRec>(kind.r, kind.g, kind.b, 255));
        shape->FinishStyles();
        AddGlyphEdges(*shape, kind.symbol, x);
        glyph = shape->GetID();
        movie.AddObject(std::move(shape));
    }
    auto button = std::make_unique<FDTDefineButton2>();
    button->AddButtonRecord(std::make_unique<FButtonRecord2>(false, false, false, true, glyphs[0], 1,
                                                             std::make_unique<FTransform>(), Multiply(255, 255, 255, 63)));
    button->AddButtonRecord(std::make_unique<FButtonRecord2>(false, false, true, false, glyphs[1], 1,
                                                             std::make_unique<FTransform>(), NoColors()));
    button->AddButtonRecord(std::make_unique<FButtonRecord2>(false, true, false, false, glyphs[2], 1,
                                                             std::make_unique<FTransform>(), NoColors()));
    button->AddButtonRecord(std::make_unique<FButtonRecord2>(true, false, false, false, glyphs[3], 1,
                                                             std::make_unique<FTransform>(), NoColors()));
    auto release = std::make_unique<FButtonCondAction>();
    release->AddCondition(6);
    switch (kind.symbol) {
    case 0:
    case 1:
        // Pushes the variable's name and reads the label that SetSlideLabels stored for the
        // current slide, then jumps there.
        release->AddAction(std::make_unique<FActionPush>(kind.symbol == 0 ? "prev" : "next"));
        release->AddAction(FActionGetVariable());
        release->AddAction(std::make_unique<FActionGotoFrame2>(false));
        break;
    case 2:
        release->AddAction(FActionStop());
        release->AddAction(std::make_unique<FActionGotoFrame>(1));
        break;
    case 3:
        release->AddAction(FActionPlay());
        break;
    default:
        release->AddAction(FActionStop());
        break;
    }
    button->AddCondAction(std::move(release));
    const std::uint16_t buttonId = button->GetID();
    movie.AddObject(std::move(button));
    // Same offset as the backdrop and a higher depth, so the symbol lies on top of it.
    movie.Place(buttonId, kind.buttonDepth, Translate(tx, ty));
}

} // namespace

// Placed once, before the first frame, and left there: the transitions stay below depth 300, so
// the buttons last through the show. Manual advance wins over showButtons, adds a stop to the
// first frame and has just the two buttons that jump.
void FlashMovieBuilder::AddNavigationButtons()
{
    static constexpr ButtonKind prev{2, 301, 302, 0, 0, 255, 0}, next{1, 305, 306, 0, 0, 255, 1},
        stop{3, 309, 310, 255, 0, 0, 2}, play{5, 311, 312, 0, 255, 0, 3}, pause{4, 315, 316, 255, 255, 0, 4};
    if (manualAdvance) {
        auto halt = std::make_unique<FCTDoAction>();
        halt->AddAction(FActionStop());
        m_movie.AddObject(std::move(halt));
        AddButton(m_movie, prev);
        AddButton(m_movie, next);
    } else if (showButtons) {
        for (const ButtonKind* kind : {&prev, &next, &stop, &play, &pause})
            AddButton(m_movie, *kind);
    }
}

// Meant to run once for a set of slides: the order is changed in m_slides itself and the tags are
// added to m_movie. The pictures must have been added before, since the labels count them.
bool FlashMovieBuilder::Build(const std::u16string& path)
{
    if (path.empty() || m_slides.empty())
        return false;
    m_movie.frameRate = m_fps;
    if (m_order == 1) {
        std::reverse(m_slides.begin(), m_slides.end());
    } else if (m_order == 2) {
        // Each slide from the second on trades places with one at or before it, or stays. Image
        // and transition move together, as one entry.
        for (std::size_t i = 1; i < m_slides.size(); ++i)
            std::swap(m_slides[i], m_slides[static_cast<std::size_t>(std::rand()) % (i + 1)]);
    }
    const int n = static_cast<int>(m_slides.size());
    if (n == 1) {
        FlashClipFrame().AddToMovie(0, 0, m_movie);
        FlashSingleImageTrans().AddToMovie(m_slides[0].image, m_slides[0].image, m_movie);
    } else {
        AddNavigationButtons();
        FlashClipFrame().AddToMovie(0, 0, m_movie);
        for (int i = 1; i <= n; ++i) {
            // The ends wrap around: with three slides, slide 1 has 3 before it and slide 3 has 1
            // after it. In the same way i % n makes the last slide change into the first.
            m_movie.SetSlideLabels(i == 1 ? n : i - 1, i == n ? 1 : i + 1, i);
            const Entry& slide = m_slides[static_cast<std::size_t>(i - 1)];
            slide.transition->AddToMovie(slide.image, m_slides[static_cast<std::size_t>(i % n)].image, m_movie);
        }
        if (!repeat) {
            auto halt = std::make_unique<FCTDoAction>();
            halt->AddAction(FActionStop());
            m_movie.AddObject(std::move(halt));
        }
    }
    if (path.size() < 2) {
        ResetCharacterIds();
        return false;
    }
    return m_tags.SaveMovie(path, m_movie.width * 20, m_movie.height * 20, m_fps);
}

} // namespace orquil::presentations
