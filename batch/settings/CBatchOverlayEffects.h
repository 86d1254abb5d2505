#pragma once
// The artistic effect of one layer of the text overlay: whether one is applied, which of the
// eleven, and the parameters of all eleven.

#include "batch/settings/ProfileReader.h"

#include <array>
#include <initializer_list>
#include <vector>

/// One effect's parameters: up to four integers (or flags), named as in the profile. Each
/// effect lists its fields in declaration order, the order it writes them and the order its
/// reader reads them.
class CBatchOverlayEffect : public CBatchProOperation {
public:
    struct Field {
        const char16_t* name;
        int32_t defaultValue;
        bool flag;
    };
    struct Layout {
        const char16_t* element;
        std::vector<Field> fields;
        std::vector<int> writeOrder;
        std::vector<int> readOrder;
    };

    explicit CBatchOverlayEffect(const Layout& layout);
    CString ToXml(int indent) const override;
    void SetDefaults() override;
    const Layout& GetLayout() const { return m_layout; }
    /// The field of that name; the first field for a name the effect lacks.
    int32_t& Value(const char16_t* name);
    int32_t Value(const char16_t* name) const;

private:
    const Layout& m_layout;
    std::array<int32_t, 4> m_values{};
};

#define ORQUIL_OVERLAY_EFFECT(ClassName)                                                                               \
    class ClassName : public CBatchOverlayEffect {                                                                     \
    public:                                                                                                            \
        ClassName();                                                                                                   \
        static const Layout& TheLayout();                                                                              \
    }
ORQUIL_OVERLAY_EFFECT(CBatchOverlayEffectsBlur);
ORQUIL_OVERLAY_EFFECT(CBatchOverlayEffectsTiles);
ORQUIL_OVERLAY_EFFECT(CBatchOverlayEffectsWeave);
ORQUIL_OVERLAY_EFFECT(CBatchOverlayEffectsShift);
ORQUIL_OVERLAY_EFFECT(CBatchOverlayEffectsSwirl);
ORQUIL_OVERLAY_EFFECT(CBatchOverlayEffectsDauber);
ORQUIL_OVERLAY_EFFECT(CBatchOverlayEffectsSpread);
ORQUIL_OVERLAY_EFFECT(CBatchOverlayEffectsRipple);
ORQUIL_OVERLAY_EFFECT(CBatchOverlayEffectsStripes);
ORQUIL_OVERLAY_EFFECT(CBatchOverlayEffectsPixelate);
ORQUIL_OVERLAY_EFFECT(CBatchOverlayEffectsFurryEdges);
#undef ORQUIL_OVERLAY_EFFECT

class CBatchOverlayEffects : public CBatchProOperation {
public:
    enum Option : int32_t {
        DAUBER = 1,
        TILES,
        BLUR,
        SPREAD,
        FURRY_EDGES,
        RIPPLE,
        SHIFT,
        SWIRL,
        STRIPES,
        PIXELATE,
        WEAVE
    };

    CBatchOverlayEffects();
    CString ToXml(int indent) const override;
    /// The choice only: the eleven effects keep their parameters.
    void SetDefaults() override;
    /// The eleven effects in member order.
    std::array<CBatchOverlayEffect*, 11> Members();
    std::array<const CBatchOverlayEffect*, 11> Members() const;

    int32_t option = DAUBER;
    int32_t enabled = 0;
    CBatchOverlayEffectsBlur Blur;
    CBatchOverlayEffectsTiles Tiles;
    CBatchOverlayEffectsWeave Weave;
    CBatchOverlayEffectsShift Shift;
    CBatchOverlayEffectsSwirl Swirl;
    CBatchOverlayEffectsDauber Dauber;
    CBatchOverlayEffectsSpread Spread;
    CBatchOverlayEffectsRipple Ripple;
    CBatchOverlayEffectsStripes Stripes;
    CBatchOverlayEffectsPixelate Pixelate;
    CBatchOverlayEffectsFurryEdges FurryEdges;
};

class BatchOverlayEffectImpl : public CBatchReader {
public:
    void Load(CBatchOverlayEffect* target, const ProfileNode* element, const CString& prefix);
};

class BatchOverlayEffectsImpl : public CBatchReader {
public:
    void Load(CBatchOverlayEffects* target, const ProfileNode* element, const CString& prefix);
};
