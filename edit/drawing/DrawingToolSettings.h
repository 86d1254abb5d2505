#pragma once
// The drawing options a drawing page edits and every drawing tool reads, copied by value. Fields
// the tools do not read keep their place and default for the pages and the frame's controller.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <string>

struct DrawingToolSettings {
    int Width = 5;         ///< pen or nib width in image pixels
    int BlendMode = 0;     ///< blend mode of the layer compositor
    int Tolerance = 20;    ///< magic-wand tolerance
    int Reserved1 = 20;
    int Opacity = 100;     ///< percent
    int Feather = 100;     ///< soft edge of the airbrush and of dodge and burn
    int Reserved2 = 0;
    int WandFlag = 0;      ///< the wand passes its negation
    int CursorSize = 50;   ///< cursor size of the frame's controller for tool types 17 and 18
    int Reserved3 = 75;
    int SingleControlPoint = 1; ///< Bezier: one click sets both control points
    int Fill = 1;          ///< polygon, ellipse and rectangle are filled
    int BuildUp = 0;       ///< pencil: overlapping segments of one stroke add up
    COLORREF Colour = 0x000000;
    COLORREF FillColour = 0xFFFFFF;
    COLORREF ExtraColour = 0xFF0000;
    int PenStyle = 0;      ///< pen style bits, combined with a geometric pen
    int CloneFeather = 15; ///< soft edge of clone, repair and heal
    int Reserved4 = 130;
    int CornerRounding = 0; ///< rectangle corner rounding in percent
    int ArrowMode = 0;     ///< 0 none, 1 start, 2 end, 3 both
    int Reserved5 = 0;
    int Reserved6 = 0;
    int WandParam = 0;     ///< passed unchanged to the magic-wand fill
    int BrushEffect = 12;
    int EffectCurve = 4;
    int Reserved7 = 2;
    int Reserved8 = 0;
    int EffectAmount = 0;
    int EffectRadius = 0;
    int EffectThreshold = 0;
    int EffectFlag = 0;
    int EffectParam = 0;
    CDIBPtr MaskImage;     ///< brush mask of the airbrush and the gradient
    std::u16string Text;
    std::u16string FontFace = u"Sans Serif";
    int FontSize = 9;
    int Reserved9[7] = {0, 0, 0, 0, 0, 3, 0};
};

/// Tool-type ids: the key by which the frame's controller and the recipe host make a tool.
enum DrawingToolType : int {
    kNoTool = 0,
    kRectSelectTool = 2,
    kFreeSelectTool = 3,
    kPencilTool = 5,
    kLineTool = 6,
    kRectangleTool = 7,
    kEllipseTool = 8,
    kAirBrushTool = 11,
    kMagicWandTool = 13,
    kCloneTool = 19,
    kBezierTool = 20,
    kPolygonTool = 21,
    kDodgeAndBurnTool = 23,
    kRepairTool = 24,
    kLinearGradientTool = 25,
    kRadialGradientTool = 26,
};
