// The develop processor with its bound stages from end to end: sensor DNGs decoded by the RAW
// decoder, taken in through the develop page's record and request, and developed with neutral
// settings; a rendered photo cropped and straightened through the one-call develop.

#include "develop/page/DevelopRawSource.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/develop/ApplyDevelopProcessing.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopedSize.h"
#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/IDE_ZELStd/TiffCodec.h"
#include "qxm/ID_DCRaw/RawDecoder.h"
#include "tests/support/SensorDng.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>

namespace develop_end_to_end {

using namespace orquil::qxm;
namespace fs = std::filesystem;

// A 12-bit camera's levels: black at one sixteenth of full scale.
constexpr int kBlack = 256;
// The highest 12-bit sample, 2^12 - 1; CameraFileOf derives its white level by the same rule.
constexpr int kWhite = 4095;

// A file that cannot be opened gives an empty vector, not an error. LibRawPicture relies on this
// to notice that no TIFF was written.
std::vector<std::uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sRGB decoding curve for a value from 0 to 1, with its straight piece near black. It undoes
// Encode8 up to rounding: 118 / 255 gives about 0.18.
double Linear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

struct Psnr {
    double squares = 0;
    std::size_t count = 0;
    void Add(int a, int b)
    {
        squares += static_cast<double>(a - b) * (a - b);
        ++count;
    }
    // Equal pictures would divide by zero, so they get 99 dB, above what real differences reach
    // here. A Psnr with nothing added gives 99 as well.
    double Value() const { return squares == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * count / squares); }
};

/// A sensor file developed as Develop mode's Done does it, with neutral settings: the decoder's
/// code and, when it gave a mosaic, the developed picture (64 bits, rows bottom-up).
struct Developed {
    // The picture stays null when the decoder fails, but it can also be null with kCodecOk if the
    // processor returns none. Tests therefore check the code first and then the picture.
    std::int32_t code = kCodecFailed;
    CDIBPtr picture;
};

// The bytes pass through the decoder, the record and the request to the processor. Without the
// matrix the camera's profile is emptied, which shows how much the colours owe to it. The checks
// inside are EXPECT because ASSERT cannot be used in a function that returns a value.
Developed DevelopSensorFile(const std::vector<std::uint8_t>& bytes, bool withMatrix = true)
{
    Developed result;
    RawDecoder raw;
    if ((result.code = raw.Open(bytes)) != kCodecOk)
        return result;
    DibBuffer mosaic;
    if ((result.code = raw.DecodeMosaic(mosaic)) != kCodecOk)
        return result;
    DevelopRawSource source;
    EXPECT_TRUE(ReadRawDecodeRecord(raw.LastRawInfo(), sizeof(RawDecodeInfo), source));
    // The mosaic must be in the source before IsUsable is asked and the request is made from it.
    // At 64 bits a site takes four 16-bit words, hence the 8 bytes per pixel in the copy.
    source.mosaic = CDIBFactory::Acquire()->GetDIB(mosaic.Width(), mosaic.Height(), 64);
    for (int m = 0; m < mosaic.Height(); ++m)
        std::memcpy(source.mosaic->GetScanLine(m), mosaic.Row(mosaic.Height() - 1 - m),
                    static_cast<std::size_t>(mosaic.Width()) * 8);
    EXPECT_TRUE(source.IsUsable());
    DevelopRequest request = MakeRawRequestTemplate(source);
    request.mode = 0;
    // The source is still a mosaic, so the processor has to demosaic it before any tuning.
    request.demosaicInput = 1;
    if (!withMatrix)
        request.rawSettings.renderParams.CameraProfile = dng_camera_profile();
    CDevelopProcessor processor;
    processor.SetRequest(request);
    // Neutral settings: no default contrast or brightness of a RAW rendering.
    CDevelopParams settings(0);
    CDIBPtr output;
    result.picture = processor.Apply(output, source.mosaic, settings);
    return result;
}

/// The developed picture's 8-bit red, green or blue at (x, y), y from the top.
int Sample(const CDIBPtr& picture, int x, int y, int channel)
{
    // Scan lines count from the bottom, so y is turned round. The position is not checked; callers
    // stay inside the picture.
    const auto* row = static_cast<const std::uint8_t*>(picture->GetScanLine(picture->GetHeight() - 1 - y));
    // The 64-bit words are in red, green, blue order, and 257 is 65535 / 255, so full scale
    // becomes 255 and 30000 becomes 117. The 24-bit bytes run blue, green, red, so channel 0 reads
    // the third byte.
    if (picture->GetBitCount() == 64)
        return static_cast<int>(std::lround(reinterpret_cast<const std::uint16_t*>(row)[4 * x + channel] / 257.0));
    return row[3 * x + 2 - channel];
}

/// A mosaic of a picture given as linear red, green, blue (0..1) per site, above the black levels.
orquil::test::SensorDngLayout SensorFileOf(int width, int height,
                                         const std::function<std::array<double, 3>(int, int)>& linear,
                                         std::array<std::uint8_t, 4> cfa, int white, std::vector<double> black)
{
    orquil::test::SensorDngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.cfa = cfa;
    layout.white = static_cast<std::uint32_t>(white);
    // Four levels are laid out as a 2 x 2 repeat, one for each site of the cell. Any other count
    // is treated as one level for the whole sensor, taken from black[0], so the list must not be
    // empty.
    layout.blackRows = black.size() == 4 ? 2 : 1;
    layout.blackColumns = black.size() == 4 ? 2 : 1;
    layout.black = black;
    layout.samples.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The place in the 2 x 2 cell, row by row: x 3, y 2 gives 1. It picks both the site's
            // colour and its black level.
            const int cell = (y % 2) * 2 + x % 2;
            const double b = black.size() == 4 ? black[static_cast<std::size_t>(cell)] : black[0];
            const double v = linear(x, y)[cfa[static_cast<std::size_t>(cell)]];
            // Spreads 0..1 over the span from black to white: 0.18 with black 256 and white 4095
            // gives 256 + 0.18 * 3839, stored as 947. The clamp keeps values outside 0..1 from
            // leaving that span.
            layout.samples[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint16_t>(std::lround(b + std::clamp(v, 0.0, 1.0) * (white - b)));
        }
    return layout;
}

// A wrong black or white level shifts a flat scene as a whole, which detail would hide. Linear
// 0.18 encodes to 117.6, so 117 to 119 leaves about a step either way; the black scenes catch a
// level that is not fully taken off.
TEST(DevelopLevelsTest, FlatScenesDevelopToTheirSrgbValuesAboveAnyBlackLevel)
{
    CDIBFactory::CreateInstance();
    struct Case {
        const char* name;
        std::array<std::uint8_t, 4> cfa;
        int white;
        std::vector<double> black;
        double linear;
        int lo, hi;
    };
    const std::array<std::uint8_t, 4> rggb{0, 1, 1, 2}, grbg{1, 0, 2, 1};
    const Case cases[] = {
        {"18 % grey, RGGB, 12 bits, black 256", rggb, 4095, {256}, 0.18, 117, 119},
        {"black scene, RGGB, 12 bits, black 256", rggb, 4095, {256}, 0.0, 0, 1},
        {"18 % grey, GRBG, 14 bits, black 1024", grbg, 16383, {1024}, 0.18, 117, 119},
        {"black scene, GRBG, 14 bits, black 1024", grbg, 16383, {1024}, 0.0, 0, 1},
        {"18 % grey, black per site", rggb, 16383, {1020, 1026, 1030, 1017}, 0.18, 117, 119},
        {"black scene, black per site", rggb, 16383, {1020, 1026, 1030, 1017}, 0.0, 0, 1},
        {"white scene, 12 bits", rggb, 4095, {256}, 1.0, 254, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = SensorFileOf(
            64, 64,
            [&](int, int) {
                return std::array<double, 3>{c.linear, c.linear, c.linear};
            },
            c.cfa, c.white, c.black);
        const Developed developed = DevelopSensorFile(orquil::test::WriteSensorDng(layout));
        ASSERT_EQ(developed.code, kCodecOk);
        ASSERT_TRUE(developed.picture.IsValid());
        // The odd steps of 7 and 5 change between even and odd rows and columns, so all four sites
        // of the cell are sampled. The margin of 8 keeps the border out.
        for (int y = 8; y < 56; y += 7)
            for (int x = 8; x < 56; x += 5)
                for (int channel = 0; channel < 3; ++channel) {
                    const int v = Sample(developed.picture, x, y, channel);
                    ASSERT_GE(v, c.lo) << x << "," << y << " channel " << channel;
                    ASSERT_LE(v, c.hi) << x << "," << y << " channel " << channel;
                }
    }
}

/// A picture known exactly: linear red, green, blue (0..1) and its 8-bit sRGB, rows from the top.
struct KnownPicture {
    // Both lists hold width * height entries in the same order, so y * width + x finds a pixel in
    // either. The linear values are computed from the rounded sRGB steps, so the truth itself
    // brings no rounding error into a comparison.
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::array<double, 3>> linear;
    std::vector<std::array<int, 3>> srgb;
};

// The sRGB encoding to 8 bits: 0.18 gives 118. Values outside 0..1 are clamped after the curve; a
// negative one takes the straight piece, so pow never gets it.
int Encode8(double linear)
{
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

/// A photo of the fixtures, linearised; its sides even.
std::optional<KnownPicture> PhotoPicture(const fs::path& path)
{
    if (!fs::exists(path))
        return std::nullopt;
    const std::vector<std::uint8_t> jpeg = ReadFile(path);
    JpegDecoder decoder;
    DibBuffer page;
    // Pixels are read below as three bytes, so a page of another depth is turned away like one
    // that cannot be decoded. The caller then goes on without the photo.
    if (decoder.Open(jpeg) != kCodecOk || decoder.DecodePage(0, 0, 0, page) != kCodecOk || page.BitCount() != 24)
        return std::nullopt;
    // Clearing the lowest bit drops an odd last column or row, 227 becoming 226, so the mosaic is
    // made of whole 2 x 2 cells.
    KnownPicture p{path.filename().string(), page.Width() & ~1, page.Height() & ~1, {}, {}};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* bgr = page.Row(y) + 3 * x;
            p.srgb.push_back({bgr[2], bgr[1], bgr[0]});
            p.linear.push_back({Linear(bgr[2] / 255.0), Linear(bgr[1] / 255.0), Linear(bgr[0] / 255.0)});
        }
    return p;
}

/// A picture of natural look made here: smooth shading of several scales, soft-edged patches of
/// colour, fine texture and a few hard edges, in 8-bit sRGB steps.
KnownPicture SyntheticPicture(int width, int height)
{
    KnownPicture p{"synthetic", width, height, {}, {}};
    // The seed is fixed, so the picture is the same from run to run. The waves and discs below
    // draw from this one generator, so adding or moving a draw changes everything after it.
    std::mt19937 random(160);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Wave {
        double fx, fy, phase, amplitude;
        int channel;
    };
    std::vector<Wave> waves;
    for (int octave = 0; octave < 6; ++octave)
        for (int k = 0; k < 4; ++k) {
            // The frequency, in cycles per pixel, doubles with the octave and varies by 30 %
            // either way. The finest waves reach 0.128 * 1.3 = 0.166, about six pixels a cycle,
            // which is still well within what a mosaic can hold.
            const double f = 0.004 * std::pow(2.0, octave) * (0.7 + 0.6 * unit(random));
            const double angle = 6.2831853 * unit(random);
            // Amplitudes shrink by 1.8 per octave, from 0.22 down to about 0.012, as fine detail
            // in photos is weaker. With k % 3 the fourth wave of an octave falls on red again.
            waves.push_back({f * std::cos(angle), f * std::sin(angle), 6.2831853 * unit(random),
                             0.22 / std::pow(1.8, octave), k % 3});
        }
    struct Disc {
        double x, y, r;
        std::array<double, 3> colour;
    };
    std::vector<Disc> discs;
    for (int i = 0; i < 9; ++i)
        discs.push_back({unit(random) * width,
                         unit(random) * height,
                         8 + 30 * unit(random),
                         {unit(random), unit(random), unit(random)}});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::array<double, 3> v{0.45, 0.42, 0.38};
            for (const Wave& w : waves) {
                const double s = w.amplitude * std::sin(w.fx * 6.2831853 * x + w.fy * 6.2831853 * y + w.phase);
                // The wave counts in full in its own channel and by half in the others, so
                // brightness and colour vary together, as the demosaic's colour differences expect
                // of a natural picture.
                for (int c = 0; c < 3; ++c)
                    v[static_cast<std::size_t>(c)] += c == w.channel ? s : 0.5 * s;
            }
            // Discs are blended in list order, so a later one covers an earlier one where they
            // overlap.
            for (const Disc& d : discs) {
                const double r = std::hypot(x - d.x, y - d.y);
                const double inside = std::clamp(d.r - r, 0.0, 1.5) / 1.5; // a soft edge of a pixel or two
                for (int c = 0; c < 3; ++c)
                    v[static_cast<std::size_t>(c)] +=
                        inside * (d.colour[static_cast<std::size_t>(c)] - v[static_cast<std::size_t>(c)]);
            }
            // Comes after the waves and discs and replaces them, so the frame's edges stay sharp.
            // For 256 x 192 it fills the columns from 193 and the rows up to 63.
            if (x > width * 3 / 4 && y < height / 3) // a hard-edged dark frame
                v = {0.08, 0.07, 0.06};
            std::array<int, 3> s{};
            std::array<double, 3> l{};
            for (std::size_t c = 0; c < 3; ++c) {
                // The value is rounded to an 8-bit step first and made linear from that step, so a
                // perfect development can reach the truth exactly.
                s[c] = static_cast<int>(std::lround(std::clamp(v[c], 0.0, 1.0) * 255));
                l[c] = Linear(s[c] / 255.0);
            }
            p.srgb.push_back(s);
            p.linear.push_back(l);
        }
    return p;
}

/// A camera's view of a known picture: each channel's sensitivity, the as-shot neutral it names
/// and the colour matrix that takes its channels back to the picture's.
orquil::test::SensorDngLayout CameraFileOf(const KnownPicture& p, std::array<std::uint8_t, 4> cfa, int bits,
                                         std::vector<double> black)
{
    // What the camera records for white. No factor is above 1, so a full-scale colour still fits
    // below the white level and is not clipped.
    const std::array<double, 3> neutral{0.52, 1.0, 0.68};
    const int white = (1 << bits) - 1;
    auto layout = SensorFileOf(
        p.width, p.height,
        [&](int x, int y) {
            const auto& l = p.linear[static_cast<std::size_t>(y) * p.width + x];
            return std::array<double, 3>{l[0] * neutral[0], l[1] * neutral[1], l[2] * neutral[2]};
        },
        cfa, white, black);
    // The same factors that dimmed the channels are named as the neutral, so dividing by it in the
    // white balance brings white back to equal channels.
    layout.asShotNeutral = neutral;
    // A DNG colour matrix leads from XYZ to the camera's channels. Row r is therefore the row of
    // the XYZ to sRGB matrix times that channel's sensitivity, the same scaling the samples got.
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            layout.colorMatrix[3 * r + c] = neutral[r] * orquil::test::kSrgbFromXyz[3 * r + c];
    return layout;
}

/// LibRaw's AHD development of the file with the camera's white balance in 8-bit sRGB (from
/// dcraw_emu's 16-bit TIFF), rows from the top; nothing when it did not run.
std::optional<std::vector<std::array<int, 3>>> LibRawPicture(const KnownPicture& p,
                                                             const std::vector<std::uint8_t>& file)
{
    orquil::test::ScopedTempDir dir;
    const fs::path dng = dir.path() / "truth.dng";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the program below opens it.
    std::ofstream(dng, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Starts as a failure, so a program that sets no status is not taken for a success.
    int status = -1;
    // -W turns off the automatic brightening, which would shift all values against the truth, and
    // -g 2.4 12.92 selects the sRGB curve instead of the default one.
    orquil::test::RunProgram(
        {"/usr/bin/dcraw_emu", "-w", "-o", "1", "-q", "3", "-W", "-g", "2.4", "12.92", "-T", "-6", dng.string()},
        &status);
    const std::vector<std::uint8_t> tiffBytes = ReadFile(dir.path() / "truth.dng.tiff");
    TiffDecoder tiff;
    DibBuffer page;
    // The conditions run from left to right: the page is measured after it has been decoded. Its
    // size has to match, because the pictures are compared pixel by pixel.
    if (status != 0 || tiffBytes.empty() || tiff.Open(tiffBytes) != kCodecOk ||
        tiff.DecodePage(0, 0, 0, page) != kCodecOk || page.Width() != p.width || page.Height() != p.height)
        return std::nullopt;
    std::vector<std::array<int, 3>> out;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            std::array<int, 3> v{};
            for (std::size_t c = 0; c < 3; ++c) {
                // Dividing the depth by 16 gives the words per pixel, four or three, and so the
                // step from one pixel to the next. Other pages are read as 24-bit blue, green,
                // red.
                if (page.BitCount() == 64 || page.BitCount() == 48) {
                    const auto* words = reinterpret_cast<const std::uint16_t*>(page.Row(y));
                    v[c] = static_cast<int>(std::lround(words[(page.BitCount() / 16) * x + c] / 257.0));
                } else {
                    v[c] = page.Row(y)[3 * x + 2 - c];
                }
            }
            out.push_back(v);
        }
    return out;
}

// Measures LibRaw with the same Psnr, over the same pixels and with the border included, so its
// figure can be set directly against the processor's.
std::optional<double> LibRawPsnr(const KnownPicture& p, const std::vector<std::uint8_t>& file)
{
    const auto picture = LibRawPicture(p, file);
    if (!picture)
        return std::nullopt;
    Psnr psnr;
    for (std::size_t i = 0; i < picture->size(); ++i)
        for (std::size_t c = 0; c < 3; ++c)
            psnr.Add((*picture)[i][c], p.srgb[i][c]);
    return psnr.Value();
}

/// Thin lines on a plain ground: one pixel wide, at 45 degrees both ways and at steeper and
/// flatter slopes, dark on light and light on dark, in 8-bit sRGB steps.
KnownPicture DiagonalLines(int width, int height)
{
    KnownPicture p{"thin diagonal lines", width, height, {}, {}};
    // Lines of about one and a half pixels, soft-edged as a lens draws them, at several slopes.
    const double slopes[] = {1.0, -1.0, 0.5, -2.0, 0.8, -1.25};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The left half has dark lines on light and the right half light lines on dark, since
            // a demosaic can fail on one and not on the other.
            const bool light = x < width / 2;
            const double ground = light ? 0.55 : 0.03, ink = light ? 0.03 : 0.55;
            double cover = 0.0;
            for (std::size_t k = 0; k < std::size(slopes); ++k) {
                const double a = slopes[k];
                // Distance to the nearest line of the family a*x - y = c, lines 32 pixels apart.
                const double c = a * x - y + 7.0 * k;
                // c is the offset from a line measured along y; dividing by the root of 1 + a * a
                // makes it the distance at right angles. The spacing is scaled by the same root,
                // so lines are 32 pixels apart at any slope. With slope 1 and c 46, the spacing is
                // 45.25, along is 0.75 and the distance 0.53.
                const double spacing = 32.0 * std::sqrt(1 + a * a);
                const double along = std::fmod(std::fabs(c), spacing);
                const double d = std::min(along, spacing - along) / std::sqrt(1 + a * a);
                // Full ink up to a quarter pixel from the middle and none beyond 1.25; a distance
                // of 0.53 gives 0.72. Taking the maximum keeps crossing lines from adding up to
                // more than full ink.
                cover = std::max(cover, std::clamp(1.25 - d, 0.0, 1.0));
            }
            const double l = ground + (ink - ground) * cover;
            const int v = Encode8(l);
            // The three channels are equal, so any colour in the developed picture is an error of
            // the demosaic.
            p.srgb.push_back({v, v, v});
            const double back = Linear(v / 255.0);
            p.linear.push_back({back, back, back});
        }
    return p;
}

/// Pixels of a developed picture more than 40 steps off the truth in some channel, inside a
/// margin of 8.
int WrongPixels(const KnownPicture& truth, const std::function<int(int, int, int)>& at)
{
    // The picture is reached through a function, so the processor's DIB and LibRaw's list are
    // counted by the same code.
    int wrong = 0;
    for (int y = 8; y < truth.height - 8; ++y)
        for (int x = 8; x < truth.width - 8; ++x) {
            int worst = 0;
            for (int c = 0; c < 3; ++c)
                worst = std::max(
                    worst,
                    std::abs(at(x, y, c) -
                             truth.srgb[static_cast<std::size_t>(y) * truth.width + x][static_cast<std::size_t>(c)]));
            // Adds 1 for a pixel whose worst channel is off by more than 40, so a pixel wrong in
            // three channels counts once.
            wrong += worst > 40;
        }
    return wrong;
}

// Single-pixel detail makes any demosaic fail somewhere, so the limit is relative: no more wrong
// pixels than LibRaw has on the same file. An average such as the PSNR would hardly show these few
// pixels.
TEST(DevelopTruthTest, ThinDiagonalLinesGoWrongInNoMorePixelsThanWithLibRaw)
{
    CDIBFactory::CreateInstance();
    if (!orquil::test::HaveProgram("/usr/bin/dcraw_emu"))
        GTEST_SKIP() << "no dcraw_emu to compare with";
    const KnownPicture lines = DiagonalLines(192, 128);
    // One layout starts with red and the other with green, which moves the lines to different
    // sites. The trace shows the first colour, 0 or 1.
    for (const auto& cfa : {std::array<std::uint8_t, 4>{0, 1, 1, 2}, std::array<std::uint8_t, 4>{1, 0, 2, 1}}) {
        SCOPED_TRACE(static_cast<int>(cfa[0]));
        const std::vector<std::uint8_t> file = orquil::test::WriteSensorDng(CameraFileOf(lines, cfa, 14, {1024}));
        const Developed developed = DevelopSensorFile(file);
        ASSERT_EQ(developed.code, kCodecOk);
        ASSERT_TRUE(developed.picture.IsValid());
        const auto theirs = LibRawPicture(lines, file);
        // The program is known to be there by now, so a failure to give a picture fails the test
        // and does not skip it.
        ASSERT_TRUE(theirs.has_value());
        const int ours = WrongPixels(lines, [&](int x, int y, int c) { return Sample(developed.picture, x, y, c); });
        const int libraw = WrongPixels(lines, [&](int x, int y, int c) {
            return (*theirs)[static_cast<std::size_t>(y) * lines.width + x][static_cast<std::size_t>(c)];
        });
        std::printf("wrong pixels on thin diagonals: %d, LibRaw %d\n", ours, libraw);
        EXPECT_LE(ours, libraw);
    }
}

// The synthetic picture always takes part and the photo joins when its fixture can be read. Both
// developments start from the same DNG bytes, so a difference comes from the development alone.
TEST(DevelopTruthTest, CameraFilesOfKnownPicturesDevelopAsCloseToThemAsLibRaw)
{
    CDIBFactory::CreateInstance();
    if (!orquil::test::HaveProgram("/usr/bin/dcraw_emu"))
        GTEST_SKIP() << "no dcraw_emu to compare with";
    std::vector<KnownPicture> pictures{SyntheticPicture(256, 192)};
    if (auto photo = PhotoPicture(orquil::test::FixturesDir() / "outside-decoders" / "testorig.jpg"))
        pictures.push_back(std::move(*photo));
    struct Camera {
        const char* name;
        std::array<std::uint8_t, 4> cfa;
        int bits;
        std::vector<double> black;
    };
    // The levels per site lie a few steps apart. Taking one common black would leave a faint
    // pattern in the dark parts that repeats every two pixels.
    const Camera cameras[] = {
        {"RGGB, 12 bits, black 256", {0, 1, 1, 2}, 12, {256}},
        {"GRBG, 12 bits, black per site", {1, 0, 2, 1}, 12, {255, 257, 258, 254}},
        {"RGGB, 14 bits, black per site", {0, 1, 1, 2}, 14, {1022, 1026, 1025, 1021}},
        {"GRBG, 14 bits, black 1024", {1, 0, 2, 1}, 14, {1024}},
    };
    for (const KnownPicture& picture : pictures)
        for (const Camera& camera : cameras) {
            SCOPED_TRACE(picture.name + ", " + camera.name);
            const std::vector<std::uint8_t> file =
                orquil::test::WriteSensorDng(CameraFileOf(picture, camera.cfa, camera.bits, camera.black));
            const Developed developed = DevelopSensorFile(file);
            ASSERT_EQ(developed.code, kCodecOk);
            ASSERT_TRUE(developed.picture.IsValid());
            ASSERT_EQ(developed.picture->GetWidth(), picture.width);
            Psnr ours;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    for (int c = 0; c < 3; ++c)
                        ours.Add(
                            Sample(developed.picture, x, y, c),
                            picture.srgb[static_cast<std::size_t>(y) * picture.width + x][static_cast<std::size_t>(c)]);
            const std::optional<double> theirs = LibRawPsnr(picture, file);
            ASSERT_TRUE(theirs.has_value()) << "dcraw_emu gave no picture";
            std::printf("%s, %s: %.2f dB, LibRaw %.2f dB\n", picture.name.c_str(), camera.name, ours.Value(), *theirs);
            // The processor may fall behind by up to 1 dB, about 12 % more root mean square error,
            // and may be better by any amount.
            EXPECT_GT(ours.Value(), *theirs - 1.0);
        }
}

// Decodes the photo anew for each test, as blue, green, red rows from the top. The skip in SetUp
// keeps the test bodies from running without it.
class DevelopEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDIBFactory::CreateInstance();
        const fs::path photo = orquil::test::FixturesDir() / "outside-decoders" / "testorig.jpg";
        if (!fs::exists(photo))
            GTEST_SKIP() << "no photo fixture";
        const std::vector<std::uint8_t> jpeg = ReadFile(photo);
        JpegDecoder decoder;
        ASSERT_EQ(decoder.Open(jpeg), kCodecOk);
        ASSERT_EQ(decoder.DecodePage(0, 0, 0, picture), kCodecOk);
        ASSERT_EQ(picture.BitCount(), 24);
        // The even sides can be one less than the decoded page's, so tests use these members and
        // not the page's own size.
        width = picture.Width() & ~1;
        height = picture.Height() & ~1;
    }

    /// Blue, green, red of the photo at (x, y), y from the top.
    const std::uint8_t* At(int x, int y) const { return picture.Row(y) + 3 * x; }

    /// The photo as a bottom-up 24-bit buffer.
    CDIBPtr PhotoDIB() const
    {
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
        // The DIB wants its bottom row first, so row 0 goes to the last scan line. Going through
        // GetScanLine leaves any padding at the row's end alone.
        for (int y = 0; y < height; ++y)
            std::memcpy(dib->GetScanLine(height - 1 - y), picture.Row(y), static_cast<std::size_t>(width) * 3);
        return dib;
    }

    DibBuffer picture;
    int width = 0;
    int height = 0;
};

// The photo goes through the whole path twice, with and without the camera's matrix, and is
// compared with itself afterwards. No neutral is applied to the samples here, so the photo's
// linear values are the camera's channels as they stand.
TEST_F(DevelopEndToEndTest, CameraMosaicIsDemosaicedAndTunedByTheProcessor)
{
    // An RGGB mosaic of the photo's linear values, above a camera's black level.
    const auto layout =
        SensorFileOf(width, height,
                     [&](int x, int y) {
                         const std::uint8_t* p = At(x, y);
                         return std::array<double, 3>{Linear(p[2] / 255.0), Linear(p[1] / 255.0), Linear(p[0] / 255.0)};
                     },
                     {0, 1, 1, 2}, kWhite, {kBlack});
    const std::vector<std::uint8_t> bytes = orquil::test::WriteSensorDng(layout);

    // The lambda returns nothing, so it may use ASSERT, and it hands the figure back by reference.
    // A failed ASSERT leaves just the lambda; the figure then stays 0 and the limits at the end
    // are checked all the same.
    auto develop = [&](bool withMatrix, double& figure) {
        const Developed developed = DevelopSensorFile(bytes, withMatrix);
        ASSERT_EQ(developed.code, kCodecOk);
        ASSERT_TRUE(developed.picture.IsValid());
        ASSERT_EQ(developed.picture->GetWidth(), width);
        ASSERT_EQ(developed.picture->GetHeight(), height);
        ASSERT_TRUE(developed.picture->GetFlags() & 32u); // demosaiced
        EXPECT_EQ(developed.picture->GetBitCount(), 64);
        Psnr psnr;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    psnr.Add(Sample(developed.picture, x, y, c), At(x, y)[2 - c]);
        figure = psnr.Value();
    };
    double identity = 0, camera = 0;
    develop(false, identity);
    develop(true, camera);
    RecordProperty("psnr", std::to_string(camera));
    std::printf("PSNR of the developed mosaic against the photo: %.2f dB (%.2f dB without the camera matrix)\n", camera,
                identity);
    // Without the camera's matrix its channels pass for the wide working space: colours come out
    // too strong. Through the matrix the photo comes back, blacks and contrast with it.
    EXPECT_GT(camera, identity + 3.0);
    // 36 dB is a root mean square error of about four 8-bit steps, over the whole picture with its
    // borders.
    EXPECT_GT(camera, 36.0);
}

// The settings travel as text, the way a stored edit does, so writing, parsing and rendering are
// tested in one go.
TEST_F(DevelopEndToEndTest, RenderedPhotoIsCroppedAndStraightened)
{
    CDevelopParams params(0);
    params.Crop.Active = 1;
    params.Crop.Left = 0.1;
    params.Crop.Top = 0.1;
    params.Crop.Right = 0.9;
    params.Crop.Bottom = 0.9;
    params.Rotation.Active = 1;
    params.Rotation.StraightenAngle = 5.0;
    // The mask names the groups to write, so both must be set here for the crop and the angle to
    // reach the text.
    DevelopGroupMask groups;
    groups.Crop = 1;
    groups.Rotation = 1;
    std::u16string text;
    WriteDevelopSettings(params, groups, text);

    const CDIBPtr source = PhotoDIB();
    DevelopRenderArguments arguments;
    // This is a pointer into text, so text must neither change nor go away before the rendering is
    // done.
    arguments.settingsText = text.c_str();
    const CDIBPtr developed = ApplyDevelopProcessing(source, arguments);
    ASSERT_TRUE(developed.IsValid());
    EXPECT_FALSE(developed == source);

    // The expected size comes from the text read back, not from params, so rounding in the written
    // numbers affects both sides alike.
    CDevelopParams read(0);
    ParseDevelopSettings(text, read);
    const SIZE expected = GetDevelopedSize(SIZE{width, height}, 0, read, DevelopRequest{});
    EXPECT_EQ(developed->GetWidth(), expected.cx);
    EXPECT_EQ(developed->GetHeight(), expected.cy);
    // The crop alone leaves eight tenths of the width. The limit of nine tenths shows that it took
    // effect without depending on the exact rounding.
    EXPECT_LT(developed->GetWidth(), width * 9 / 10);

    // A symmetric crop about a turn round the centre keeps the centre where it was.
    const auto* centre = static_cast<const std::uint8_t*>(developed->GetScanLine(developed->GetHeight() / 2)) +
                         3 * (developed->GetWidth() / 2);
    const std::uint8_t* original = At(width / 2, height - 1 - height / 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(centre[c], original[c], 24) << c;
    // The source is untouched.
    EXPECT_EQ(source->GetWidth(), width);
}

// Whether such text is refused or partly used is left open: a null result and a picture both pass.
// What must hold is that the source keeps its width and a returned picture is not empty.
TEST_F(DevelopEndToEndTest, MalformedSettingsKeepTheSourceUntouched)
{
    const CDIBPtr source = PhotoDIB();
    // The first value is no number. The second is beyond the range of a double, which ends near
    // 1.8e308, and its closing tag is absent, so the parser also meets the end of the text inside
    // an element.
    const std::u16string text = u"<Crop.Left>nonsense</Crop.Left><Rotation.StraightenAngle>1e999";
    DevelopRenderArguments arguments;
    arguments.settingsText = text.c_str();
    const CDIBPtr developed = ApplyDevelopProcessing(source, arguments);
    EXPECT_EQ(source->GetWidth(), width);
    if (developed.IsValid()) {
        EXPECT_GT(developed->GetWidth(), 0);
        EXPECT_GT(developed->GetHeight(), 0);
    }
}

} // namespace develop_end_to_end
