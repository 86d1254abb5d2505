// Live painting of the tuning brushes: while a stroke is painted the tuning stage renders only the
// rectangle under its dabs. Inside that rectangle the pixels are those of a whole render; an empty
// rectangle, or nothing to paint with, renders the whole picture. The rectangle belongs to the
// running page alone: never in the settings text, never part of a settings comparison.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/develop/CDevelopProcessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace live_repaint {
namespace {

constexpr int kWidth = 48, kHeight = 32;

/// A colour ramp: red across, green down, blue against both; camera data at 16 bits a channel.
CDIBPtr Picture(int bits)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(kWidth, kHeight, bits);
    for (int y = 0; y < kHeight; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const int r = 30 + 4 * x, g = 40 + 5 * y, b = 200 - 2 * x - 2 * y;
            if (bits == 24) {
                row[3 * x] = static_cast<BYTE>(b);
                row[3 * x + 1] = static_cast<BYTE>(g);
                row[3 * x + 2] = static_cast<BYTE>(r);
            } else {
                auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
                p[0] = static_cast<std::uint16_t>(r * 40);
                p[1] = static_cast<std::uint16_t>(g * 40);
                p[2] = static_cast<std::uint16_t>(b * 40);
                p[3] = 0;
            }
        }
    }
    if (bits == 64)
        dib->AddFlags(32); // demosaiced camera data
    return dib;
}

/// A brush mask over the whole picture that fades in from the left, so every column differs.
CDIBPtr FadingMask()
{
    CDIBPtr mask = CDIBFactory::Acquire()->GetDIB(kWidth, kHeight, 8, 256, nullptr, nullptr, true);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            mask->GetScanLine(y)[x] = static_cast<BYTE>(x * 255 / (kWidth - 1));
    return mask;
}

/// Global tone and an exposure brush with its mask: the settings of a picture being painted.
CDevelopParams Painted()
{
    CDevelopParams s(0);
    s.Exposure.Active = 1;
    s.Exposure.Contrast = 30;
    s.Exposure.Saturation = 20;
    s.TuningBrushes.Active = 1;
    AdjustmentLayer& entry = s.TuningBrushes.entries[1];
    entry.Active = entry.Enabled = 1;
    entry.Exposure = 0.8;
    entry.mask = FadingMask();
    return s;
}

DevelopRequest RequestFor(bool raw)
{
    DevelopRequest r;
    r.isRaw = raw ? 1 : 0;
    if (raw) {
        r.rawSettings.whiteLevel = 16383;
        r.channelMultipliers = {1.0, 1.0, 1.0, 1.0};
    }
    r.convertTo8Bit = 1;
    r.pageRender = 1;
    return r;
}

CDIBPtr Develop(bool raw, const CDIBPtr& picture, const CDevelopParams& settings)
{
    CDevelopProcessor processor;
    processor.SetRequest(RequestFor(raw));
    CDIBPtr out;
    CDevelopParams copy = settings;
    return processor.Apply(out, picture, copy);
}

/// The rows of a 24-bit picture inside a rectangle, top row first.
std::string Bytes(const CDIBPtr& dib, const RECT& r)
{
    std::string bytes;
    for (int y = r.top; y < r.bottom; ++y) {
        const BYTE* row = dib->GetScanLine(dib->GetHeight() - 1 - y);
        bytes.append(reinterpret_cast<const char*>(row + 3 * r.left), static_cast<std::size_t>(3 * (r.right - r.left)));
    }
    return bytes;
}

} // namespace

TEST(LiveRepaint, TheRectangleAloneIsRenderedWithTheWholeRendersPixels)
{
    CDIBFactory::CreateInstance();
    const struct {
        const char* name;
        bool raw;
        int bits;
    } cases[] = {{"rendered picture", false, 24}, {"camera data, two passes", true, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CDIBPtr picture = Picture(c.bits);
        const CDevelopParams settings = Painted();
        const CDIBPtr whole = Develop(c.raw, picture, settings);
        ASSERT_TRUE(whole.IsValid());
        ASSERT_EQ(whole->GetWidth(), kWidth);
        ASSERT_EQ(whole->GetBitCount(), 24);
        ASSERT_NE(Bytes(whole, RECT{0, 0, 1, kHeight}), Bytes(whole, RECT{kWidth - 1, 0, kWidth, kHeight}));

        for (const RECT rect : {RECT{10, 6, 31, 21}, RECT{0, 0, 7, 5}, RECT{kWidth - 9, kHeight - 3, kWidth, kHeight}}) {
            SCOPED_TRACE(testing::Message() << rect.left << "," << rect.top << " " << rect.right << "," << rect.bottom);
            CDevelopParams live = settings;
            live.TuningBrushes.repaintRect = rect;
            live.TuningBrushes.livePainting = 1;
            live.TuningBrushes.paintedEntry = 1;
            const CDIBPtr part = Develop(c.raw, picture, live);
            ASSERT_TRUE(part.IsValid());
            ASSERT_EQ(part->GetWidth(), rect.right - rect.left);
            ASSERT_EQ(part->GetHeight(), rect.bottom - rect.top);
            EXPECT_EQ(Bytes(part, RECT{0, 0, part->GetWidth(), part->GetHeight()}), Bytes(whole, rect));
        }
    }
}

TEST(LiveRepaint, AnEmptyRectangleOrNothingToPaintWithRendersTheWholePicture)
{
    CDIBFactory::CreateInstance();
    const CDIBPtr picture = Picture(24);
    const CDevelopParams settings = Painted();
    const CDIBPtr whole = Develop(false, picture, settings);
    ASSERT_TRUE(whole.IsValid());
    const RECT all{0, 0, kWidth, kHeight};

    const struct {
        const char* name;
        RECT rect;
        bool masks;
    } cases[] = {
        {"no rectangle", RECT{}, true},
        {"no width", RECT{10, 6, 10, 20}, true},
        {"turned inside out", RECT{30, 20, 10, 6}, true},
        {"no mask to paint with", RECT{10, 6, 31, 21}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams live = settings;
        live.TuningBrushes.repaintRect = c.rect;
        live.TuningBrushes.livePainting = 1;
        if (!c.masks)
            live.TuningBrushes.entries[1].mask = CDIBPtr();
        const CDIBPtr out = Develop(false, picture, live);
        ASSERT_TRUE(out.IsValid());
        EXPECT_EQ(out->GetWidth(), kWidth);
        EXPECT_EQ(out->GetHeight(), kHeight);
        if (c.masks) {
            EXPECT_EQ(Bytes(out, all), Bytes(whole, all));
        }
    }

    // A rectangle off the picture is refused, as any region outside it.
    CDevelopParams outside = settings;
    outside.TuningBrushes.repaintRect = RECT{40, 20, kWidth + 5, kHeight};
    EXPECT_FALSE(Develop(false, picture, outside).IsValid());
    EXPECT_FALSE(Develop(true, Picture(64), outside).IsValid());
}

TEST(LiveRepaint, TheStateIsNeverStoredNorCompared)
{
    CDevelopParams live = Painted();
    live.TuningBrushes.repaintRect = RECT{1, 2, 3, 4};
    live.TuningBrushes.livePainting = 1;
    live.TuningBrushes.paintedEntry = 1;
    // Copies carry it, as every field of the settings.
    const CDevelopParams copy = live;
    EXPECT_EQ(copy.TuningBrushes.repaintRect.right, 3);
    EXPECT_EQ(copy.TuningBrushes.paintedEntry, 1);
    // Settings that differ only by it render alike and compare equal.
    EXPECT_TRUE(live.IsSameDevelop(Painted()));
    EXPECT_TRUE(live.TuningBrushes.IsEqual(Painted().TuningBrushes));
    // The settings text leaves it out.
    std::u16string text, plain;
    ASSERT_TRUE(WriteAllDevelopSettings(live, text));
    ASSERT_TRUE(WriteAllDevelopSettings(Painted(), plain));
    EXPECT_EQ(text, plain);
    CDevelopParams read(0);
    ASSERT_TRUE(ParseDevelopSettings(text, read));
    EXPECT_FALSE(read.TuningBrushes.HasRepaintRect());
    EXPECT_EQ(read.TuningBrushes.livePainting, 0);
    EXPECT_EQ(read.TuningBrushes.paintedEntry, -1);
    // A reset ends it.
    live.Reset(0);
    EXPECT_FALSE(live.TuningBrushes.HasRepaintRect());
    EXPECT_EQ(live.TuningBrushes.livePainting, 0);
    EXPECT_EQ(live.TuningBrushes.paintedEntry, -1);
}

} // namespace live_repaint
