#pragma once
// The brush strokes among the drawing instructions: the airbrush and repair strokes, their points as
// fractions of the picture's size (so a stroke replays on a picture of another size) and their
// brush settings, with the text forms that recorded steps, develop settings and masks keep.
// Numbers are written as "%f" and "%d" in the C locale whatever the process locale is. Also the
// brush dab the develop repair stage stamps.

#include "imaging/CDIBPtr.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CAirbrushInstructions : public DrawingInstruction {
public:
    CAirbrushInstructions();
    std::u16string ToText() const override;
    bool FromText(const std::u16string& text) override;
    std::u16string GetToolName() const { return name; }
    /// From the language bundle; the tool name when it holds no such string.
    std::u16string GetDisplayName() const override;

    std::vector<InstructionPoint> points;
    float size = 1.0f;
    float softness = 0.0f;
    int colour = 0;
    int opacity = 0;
    int blendMode = 0;
    int mode = 12;
    int parameterA = 3;
    int reserved = 0;
    int parameterB = 0;
    int invert = 0;

protected:
    UINT m_displayString = 8211;
};

class CRepairToolInstructions : public CAirbrushInstructions {
public:
    CRepairToolInstructions();
    std::u16string ToText() const override;
    bool FromText(const std::u16string& text) override;

    InstructionPoint source;
    InstructionPoint start;
};

/// An empty record of the kind a recorded step names by its tool name; null for a name no drawing
/// tool records.
std::unique_ptr<DrawingInstruction> MakeDrawingInstruction(std::u16string_view toolName);

/// The last dab a repair run stamped: a disc of the diameter softened by a Gaussian of the blur.
struct BrushDabCache {
    CDIBPtr image;
    int diameter = 0;
    int blur = 0;
    void Init() { *this = BrushDabCache{}; }
    CDIBPtr& GetDab(CDIBPtr& result, int diameter, int blur, int bits);
};

/// The dab rectangle placed at position − anchor and clipped to the picture (right and bottom at
/// most size − 1); FALSE when it lies outside.
BOOL ClipDabRect(const RECT& rect, POINT position, POINT anchor, SIZE size, POINT* offset, RECT* clipped);
