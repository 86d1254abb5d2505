// The composited canvas holds exactly the bytes it always did: a table of layer stacks (blend
// modes, opacities, sizes, offsets past every edge, masks, hidden and covering layers, partial
// dirty rectangles), each pinned by a hash of the whole canvas. A faster recomposition must keep
// every one of them.

#include "edit/canvas/CLayerManager.h"
#include "edit/canvas/LayerContent.h"
#include "imaging/BlendModes.h"

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Folds each pixel byte in with an XOR, then multiplies modulo 2^64, so the order of the bytes
// counts as much as their values. The pinned hashes depend on both constants and on this walk
// through the scan lines; a change to either makes the whole table stale.
std::uint64_t Fnv(const CDIBPtr& dib)
{
    std::uint64_t h = 1469598103934665603ull;
    for (int row = 0; row < dib->GetHeight(); ++row) {
        const BYTE* p = dib->GetScanLine(row);
        // Counts only the three bytes of each pixel. At the canvas width of 53 that is 159 bytes,
        // while DIB rows are padded to a multiple of four, so the padding byte can't disturb the
        // hash.
        for (int i = 0; i < 3 * dib->GetWidth(); ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

// Content that differs in every channel and position, so a shifted or swapped byte shows.
CDIBPtr Noise(int width, int height, unsigned seed)
{
    return canvas_test::MakePicture(width, height, [seed](int x, int y) {
        // Unsigned arithmetic wraps, so the same x, y and seed give the same colour on each run.
        // The channels take neighbouring slices of v: bits 3 to 10, 11 to 18 and 19 to 26.
        const unsigned v = (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u) ^ seed;
        return RGB((v >> 3) & 0xFF, (v >> 11) & 0xFF, (v >> 19) & 0xFF);
    });
}

enum class MaskKind { None, Stripes, Ramp };

CDIBPtr MakeMask(MaskKind kind, int width, int height)
{
    // A null picture stands for "no mask"; it is handed to the layer content as it is.
    if (kind == MaskKind::None)
        return {};
    CDIBPtr mask = canvas_test::Factory()->GetGreyDIB(width, height);
    for (int row = 0; row < height; ++row) {
        BYTE* p = mask->GetScanLine(row);
        for (int x = 0; x < width; ++x)
            p[x] = kind == MaskKind::Stripes ? (row % 4 == 0 ? 0 : 255) : static_cast<BYTE>((x * 37 + row * 11) % 256);
    }
    return mask;
}

struct OverlaySpec {
    SIZE size;
    POINT at;
    int mode;
    int opacity;
    MaskKind mask;
    // Last and defaulted, so a table row names it only to hide a layer.
    bool visible = true;
};

struct StackCase {
    const char* name;
    SIZE bottom;          // the bottom layer, at (0, 0); may be smaller than the canvas
    // In the order they are added: a later overlay lies over an earlier one.
    std::vector<OverlaySpec> overlays;
    RECT dirty;           // recomposed after the first full composition; empty: none
    std::uint64_t hash;
};

// Builds the stack on a fresh canvas without a view, composes it once in full and, for a case with
// a dirty rectangle, once more in part, then hashes the result.
std::uint64_t Compose(const StackCase& c)
{
    constexpr int kWidth = 53, kHeight = 41;
    // Declared before the manager, so it is destroyed after it: the layers point at these
    // contents, which stay owned here.
    std::vector<std::unique_ptr<CLayerContent>> owned;
    CLayerManager manager(nullptr);
    manager.CreateCanvas(kWidth, kHeight);
    owned.emplace_back(new CImageLayerContent(Noise(c.bottom.cx, c.bottom.cy, 7), CDIBPtr()));
    manager.AddLayer(owned.back().get(), nullptr, FALSE);
    // Each overlay gets its own seed, counting up from 100, so two overlays of one stack never
    // share a picture. Inserting an overlay before others changes their pictures and so the hash.
    unsigned seed = 100;
    std::vector<CLayer*> layers;
    for (const OverlaySpec& o : c.overlays) {
        owned.emplace_back(new CImageLayerContent(Noise(o.size.cx, o.size.cy, seed++),
                                                  MakeMask(o.mask, o.size.cx, o.size.cy)));
        CLayer* layer = manager.AddLayer(owned.back().get(), nullptr, FALSE);
        layer->SetPosition(o.at);
        layer->SetBlendMode(o.mode);
        layer->SetOpacity(o.opacity, TRUE);
        layer->SetVisible(o.visible ? TRUE : FALSE);
        layers.push_back(layer);
    }
    manager.UpdateComposite();
    // An empty {} rectangle has left and right both 0 and skips the second pass.
    if (c.dirty.right > c.dirty.left) {
        // Change what lies under the dirty rectangle, then recompose only there.
        for (CLayer* layer : layers)
            layer->SetOpacity(layer->GetOpacity() == 100 ? 70 : 100, FALSE);
        // The opacities have just changed for whole layers (100 became 70, anything else 100), but
        // only this rectangle is marked here. The pinned hash therefore holds new pixels inside it
        // and old ones outside.
        manager.InvalidateArea(&c.dirty);
        manager.UpdateComposite();
    }
    return Fnv(manager.GetCanvas());
}

const std::vector<StackCase>& Cases()
{
    // "normal 0", "entirely outside" and "hidden opaque cover" carry the same hash as "bottom
    // alone", because such an overlay must leave no trace. A change that moves one of these four
    // hashes must move them all.
    static const std::vector<StackCase> cases = {
        {"bottom alone", {53, 41}, {}, {}, 0x30f37470c6a35151ull},
        {"bottom smaller than the canvas", {30, 20}, {}, {}, 0x7452308aa4c36cf3ull},
        {"normal opaque inside", {53, 41}, {{{17, 13}, {5, 9}, BlendNormal, 100, MaskKind::None}}, {}, 0x8b4a31edb884e97full},
        {"normal 60 inside", {53, 41}, {{{17, 13}, {5, 9}, BlendNormal, 60, MaskKind::None}}, {}, 0x5233d9d0b835b9fdull},
        {"normal 1", {53, 41}, {{{17, 13}, {5, 9}, BlendNormal, 1, MaskKind::None}}, {}, 0x818a351d44d7bb5full},
        {"normal 0", {53, 41}, {{{17, 13}, {5, 9}, BlendNormal, 0, MaskKind::None}}, {}, 0x30f37470c6a35151ull},
        {"normal 99", {53, 41}, {{{17, 13}, {5, 9}, BlendNormal, 99, MaskKind::None}}, {}, 0x154ab1b4d9bde35aull},
        {"past the left and top", {53, 41}, {{{20, 15}, {-7, -4}, BlendNormal, 60, MaskKind::None}}, {}, 0x5aa7a43d5833c48bull},
        {"past the right and bottom", {53, 41}, {{{20, 15}, {45, 35}, BlendNormal, 60, MaskKind::None}}, {}, 0x71e01930c4535f8full},
        {"larger than the canvas", {53, 41}, {{{70, 60}, {-9, -6}, BlendNormal, 45, MaskKind::None}}, {}, 0x52f9395e2f8c065aull},
        {"entirely outside", {53, 41}, {{{10, 10}, {60, 2}, BlendNormal, 60, MaskKind::None}}, {}, 0x30f37470c6a35151ull},
        {"striped mask opaque", {53, 41}, {{{25, 21}, {3, 4}, BlendNormal, 100, MaskKind::Stripes}}, {}, 0xcb736c68b353d585ull},
        {"ramp mask opaque", {53, 41}, {{{25, 21}, {-3, 24}, BlendNormal, 100, MaskKind::Ramp}}, {}, 0x19448bd613ada9afull},
        {"ramp mask 60", {53, 41}, {{{25, 21}, {30, -5}, BlendNormal, 60, MaskKind::Ramp}}, {}, 0x71d6d120eaf9d628ull},
        {"screen 80", {53, 41}, {{{31, 19}, {8, 8}, BlendScreen, 80, MaskKind::None}}, {}, 0xe57999f6652b6520ull},
        {"multiply ramp", {53, 41}, {{{31, 19}, {8, 8}, BlendMultiply, 100, MaskKind::Ramp}}, {}, 0x67277aaaa8b465e4ull},
        {"overlay 50", {53, 41}, {{{31, 19}, {8, 8}, BlendOverlay, 50, MaskKind::None}}, {}, 0x00d0c0b66f823408ull},
        {"difference", {53, 41}, {{{31, 19}, {8, 8}, BlendDifference, 100, MaskKind::None}}, {}, 0xcdde6fa4656e71faull},
        {"soft light 70", {53, 41}, {{{31, 19}, {8, 8}, BlendSoftLight, 70, MaskKind::Stripes}}, {}, 0x60a44e00c5d1e05full},
        {"hue", {53, 41}, {{{31, 19}, {8, 8}, BlendHue, 100, MaskKind::None}}, {}, 0xb6837f4882816be5ull},
        {"luminosity 40", {53, 41}, {{{31, 19}, {8, 8}, BlendLuminosity, 40, MaskKind::None}}, {}, 0x68f0e33526ae711bull},
        {"dissolve 50", {53, 41}, {{{31, 19}, {-2, 8}, BlendDissolve, 50, MaskKind::None}}, {}, 0xf08c359d91e77299ull},
        {"three layers",
         {53, 41},
         {{{30, 30}, {0, 0}, BlendNormal, 60, MaskKind::None},
          {{20, 20}, {25, 15}, BlendScreen, 100, MaskKind::Ramp},
          {{53, 10}, {0, 31}, BlendNormal, 100, MaskKind::None}},
         {},
         0xeacb1880f02798e6ull},
        {"hidden opaque cover", {53, 41}, {{{53, 41}, {0, 0}, BlendNormal, 100, MaskKind::None, false}}, {}, 0x30f37470c6a35151ull},
        {"opaque cover then a blend",
         {53, 41},
         {{{53, 41}, {0, 0}, BlendNormal, 100, MaskKind::None}, {{12, 12}, {20, 20}, BlendNormal, 60, MaskKind::None}},
         {},
         0xe1ce93ca5b7107ebull},
        {"cover larger than the canvas", {30, 20}, {{{60, 50}, {-3, -3}, BlendNormal, 100, MaskKind::None}}, {}, 0x2cb4c2ef66e98d58ull},
        {"opaque layer covering part", {53, 41}, {{{40, 41}, {0, 0}, BlendNormal, 100, MaskKind::None}}, {}, 0x82500f6b7b71d7a1ull},
        {"dirty part with a blend", {53, 41}, {{{30, 25}, {10, 6}, BlendNormal, 60, MaskKind::None}}, {12, 8, 33, 29}, 0xa1509e00dd052fc0ull},
        {"dirty part turns opaque", {53, 41}, {{{30, 25}, {10, 6}, BlendNormal, 100, MaskKind::None}}, {0, 0, 20, 15}, 0xa1314ec9262986a8ull},
        {"dirty inside an opaque layer", {30, 20}, {{{30, 25}, {10, 6}, BlendNormal, 70, MaskKind::None}}, {12, 8, 30, 20}, 0x1bcfba3ac5a0b075ull},
    };
    return cases;
}

} // namespace

TEST(LayerComposition, EveryStackCompositesToItsPinnedBytes)
{
    canvas_test::Factory();
    // EXPECT rather than ASSERT, so one run reports each stack that differs. The message is
    // evaluated only on failure; it composes the stack again to print the hash in hex, the form
    // used in the table.
    for (const StackCase& c : Cases())
        EXPECT_EQ(Compose(c), c.hash) << c.name << std::hex << ": 0x" << Compose(c);
}
