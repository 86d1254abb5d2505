#pragma once
// Shapes drawn with the vector tools, kept in a form that does not depend on the picture's size
// (coordinates as fractions of it), with the one-line text that editing recipes and brush settings
// store. Numbers are written and read in the C locale whatever the user's.

#include <string>
#include <vector>

/// Base of the drawing instructions: a type name for stored text and a display name for the
/// undo history.
class DrawingInstruction {
public:
    DrawingInstruction();
    virtual ~DrawingInstruction();
    virtual std::u16string ToText() const { return {}; }
    virtual bool FromText(const std::u16string&) { return false; }
    virtual std::u16string GetName() const { return name; }
    virtual std::u16string GetDisplayName() const { return displayName; }

    std::u16string name;
    std::u16string displayName;
};

class CLineInstructions : public DrawingInstruction {
public:
    CLineInstructions();
    std::u16string ToText() const override;
    bool FromText(const std::u16string& text) override;

    float startX = 0, startY = 0, endX = 0, endY = 0;
    float width = 0;
    int color = 0;
    int opacity = 0;
    int blendMode = 0;
    int penStyle = 0;
    int arrowMode = 0; ///< 0 none, 1 at the start, 2 at the end, 3 both
};

class CEllipseInstructions : public DrawingInstruction {
public:
    CEllipseInstructions();
    std::u16string ToText() const override;
    bool FromText(const std::u16string& text) override;

    float left = 0, top = 0, right = 0, bottom = 0;
    float outlineWidth = 0;
    int outlineColor = 0;
    int fillColor = 0;
    int filled = 0;
    int opacity = 0;
    int blendMode = 0;
};

class CRectangleInstructions : public CEllipseInstructions {
public:
    CRectangleInstructions();
    std::u16string ToText() const override;
    bool FromText(const std::u16string& text) override;

    int cornerRoundness = 0; ///< percent; 0 a plain rectangle
};

class CGradientInstructions : public DrawingInstruction {
public:
    explicit CGradientInstructions(bool radial);
    std::u16string ToText() const override;
    bool FromText(const std::u16string& text) override;

    int radial = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
    int invert = 0;
    int softness = 0;
};

/// A point of a recorded stroke or shape: x as a fraction of the picture's width, y of its height.
struct InstructionPoint {
    float x = 0;
    float y = 0;
};

/// A polygon clicked corner by corner: its corners as painted (the closing copy of the first one
/// included), outlined with a round pen and filled when asked.
class CPolygonInstructions : public DrawingInstruction {
public:
    CPolygonInstructions();
    std::u16string ToText() const override;
    bool FromText(const std::u16string& text) override;

    std::vector<InstructionPoint> points;
    float width = 0; ///< the pen width over the picture's area
    int color = 0;
    int fillColor = 0;
    int filled = 0;
    int opacity = 0;
    int blendMode = 0;
};

/// One cubic Bezier curve: start, first and second control points, end.
class CBezierInstructions : public DrawingInstruction {
public:
    CBezierInstructions();
    std::u16string ToText() const override;
    bool FromText(const std::u16string& text) override;

    InstructionPoint points[4];
    float width = 0; ///< the pen width over the picture's area
    int color = 0;
    int opacity = 0;
    int blendMode = 0;
    int penStyle = 0;
};

/// The tokens of an instruction text: split at commas, runs of commas counting as one.
std::vector<std::u16string> SplitInstructionText(const std::u16string& text);
/// The line tool's display name for an arrow (its arrow mode 2).
std::u16string ArrowDisplayName();
