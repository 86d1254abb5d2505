#pragma once
// The data of the slider effect page: for every effect number its page information, the controls
// the page builds and how those controls fill the effect engine's record.

#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orquil::effects {

struct SliderPlan {
    int captionId = 0;
    int minimum = 0;
    int maximum = 0;
    int defaultValue = 0;
};

struct ButtonPlan {
    int textId = 0;
    int initial = 0;
};

struct GroupPlan {
    int captionId = 0; ///< 0: no caption
    int radio = 0;     ///< 1 mutually exclusive, 0 independent check boxes
    std::vector<ButtonPlan> buttons;
};

struct EffectPlan {
    int effect = 0;
    std::u16string_view command; ///< the recorded command name, fixed whatever the language
    std::u16string_view sheetKey;
    int topic = 0;
    std::uint32_t infoFlags = 0;
    std::uint32_t infoKind = 0;
    int nameId = 0;
    bool compact = false;
    std::vector<SliderPlan> sliders;
    bool angle = false;
    int angleCaptionId = 0;
    int initialAngle = 0;
    bool color = false;
    int colorCaptionId = 0;
    bool colorCheck = false;
    int colorCheckCaptionId = 0;
    int initialCheck = 0;
    COLORREF defaultColor = 0;
    std::vector<GroupPlan> groups;
    bool newSeed = false;
    int pickX = -1; ///< 0-based slider index fed by a picked point's x, -1 none
    int pickY = -1;
    bool perspective = false;
    bool grid = false;
    bool descriptionOnly = false;
    bool kept = false;   ///< the page owns the engine for its life
    bool caching = false; ///< a kept engine that keeps a cache between renders
};

/// The plan of an effect; null for a number the page does not serve.
const EffectPlan* FindEffect(int effect);
/// Every effect the sheets offer, in effect-number order.
const std::vector<EffectPlan>& AllEffects();
/// The English text of a caption id, from which XML ids are derived (blanks removed) so that
/// presets and recipes replay under every language; empty for an unknown id.
std::u16string_view CaptionText(int id);
/// The string id the page shows for a caption id (a few ids of the bundle hold other texts).
int DisplayStringId(int captionId);

/// What the controls held when a render ran, and the render's circumstances.
struct EffectInputs {
    std::array<int, 10> sliders{};
    int angle = 0;
    std::array<std::array<int, 3>, 3> buttons{};
    int color = 0;
    int check = 0;
    int seed = 0;
    int quality = 0; ///< RenderRequest::highQuality
    int numerator = 1;
    int denominator = 1;
    SIZE requestSize{0, 0}; ///< what the RenderRequest records for the image handed over
    SIZE sourceSize{0, 0};
};

/// The engine record fields after the common part, in order (integers held as doubles). Effect 81
/// gets Chk, 1, Col, interpolation; its corners travel beside the record.
std::vector<double> BuildEngineRecord(int effect, const EffectInputs& in);
/// The Clarity radius of effect 88 for a render.
int ClarityRadius(const EffectInputs& in);

} // namespace orquil::effects
