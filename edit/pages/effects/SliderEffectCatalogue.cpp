/*
 * Holds a fixed table of effect plans and turns the values of a plan's controls into the list of
 * numbers the effect engine reads. The table is built once, on the first call that needs it, by
 * chaining calls on a small builder for each effect, and is read-only afterwards. The two halves
 * are tied by position alone: the first slider of a plan is read back as s[0], the first button of
 * its first group as g[0][0]. Reordering sliders, groups or buttons in the table therefore also
 * means changing the matching case in BuildEngineRecord. Caption lookups are kept apart, so the
 * text used for XML ids does not depend on the string shown on the page.
 */
#include "edit/pages/effects/SliderEffectCatalogue.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orquil::effects {
namespace {

// The three default colours have equal red, green and blue bytes, so the blue-green-red order of a
// COLORREF makes no difference here. A default with unequal channels would have to be written as
// 0xBBGGRR.
constexpr COLORREF kBlack = 0;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRainGrey = 0xC8C8C8;

// Colour control captions shared by many effects.
constexpr int kColorCaption = 26833;
// Passing this id to Builder::Color gives the effect a check box beside its colour; passing 0
// there leaves the box out.
constexpr int kColorCheck = 26834;
constexpr int kAngleCaption = 26782;
// The grid box is a control of the page only: effects 81 and 82 both have it, and neither engine
// record contains its state.
constexpr int kGridCheck = 27012;

// One row of the id-to-text table. The text is a view of a string literal, so it stays valid for
// the whole run and nothing has to free it.
struct Caption {
    int id;
    std::u16string_view text;
};

// Fixed English texts: XML ids come from these, never from the language bundle.
constexpr Caption kCaptions[] = {
    {26726, u"Mirror"}, {26744, u"Bulge"}, {26775, u"Bathroom Window"}, {26840, u"Pixelate"},
    {26852, u"Ripple"}, {26861, u"Shift"}, {26821, u"Swirl"}, {26792, u"Waves"}, {26793, u"Radial Waves"},
    {26888, u"Slant"}, {26781, u"Blinds"}, {27525, u"Collage"}, {27526, u"Orton"}, {27527, u"Lomo"},
    {26788, u"Contours"}, {26738, u"Emboss"}, {26845, u"Pixel Explosion"}, {26730, u"Scattered Tiles"},
    {26856, u"Sheet Metal"}, {26826, u"Topography"}, {26883, u"Weave"}, {26881, u"Stained Glass"},
    {26885, u"Glowing Edges"}, {26725, u"Threshold"}, {26808, u"Crosshatch"}, {26830, u"Dauber"},
    {26836, u"Oil Paint"}, {26809, u"Pencil Drawing"}, {26886, u"Crayon Drawing"}, {26878, u"Water"},
    {26879, u"Water Drops"}, {26882, u"Rain"}, {26889, u"Granite"}, {26890, u"Old"}, {26880, u"Outline"},
    {26804, u"Edge Detect"}, {26884, u"Sobel"}, {26728, u"Posterize"}, {26862, u"Solarize"},
    {26806, u"Negative"}, {26807, u"Sepia"}, {26734, u"Sunspot"}, {26892, u"Perspective Correction"},
    {26870, u"Distortion Correction"}, {27596, u"Clarity"}, {27608, u"Diffuse Glow"},
    // Slider, angle, colour and group captions.
    {26789, u"Position"}, {26835, u"Mirror"}, {26784, u"Horizontal"}, {26785, u"Vertical"},
    {26735, u"Horizontal Position"}, {26736, u"Vertical Position"}, {26724, u"Radius"}, {26746, u"Strength"},
    {26820, u"Bulge"}, {26833, u"Color"}, {26834, u"Keep Pixels"}, {26774, u"Size"}, {26783, u"Bands"},
    {26841, u"Width"}, {26842, u"Height"}, {26656, u"Square"}, {26849, u"Amplitude"},
    {26850, u"Wavelength"}, {26851, u"Shading"}, {26853, u"Ripple"}, {26782, u"Angle"}, {26822, u"Falloff"},
    {26823, u"Swirl"}, {26948, u"Waves"}, {26950, u"Horizontal"}, {26949, u"Vertical"}, {26723, u"Amount"},
    {26932, u"Offset"}, {26869, u"Direction"}, {26786, u"Slat Color"}, {26906, u"Opacity"},
    {26179, u"Count"}, {26908, u"Size"}, {26912, u"Glow"}, {26799, u"Contrast"}, {26737, u"Brightness"},
    {27530, u"Contrast"}, {27531, u"Vignetting"}, {26863, u"Smoothness"}, {26828, u"Levels"},
    {26787, u"Line Color"}, {26740, u"Elevation"}, {26742, u"Depth"}, {26739, u"Light Direction"},
    {26843, u"Horizontal Position"}, {26844, u"Vertical Position"}, {26831, u"Intensity"},
    {26846, u"Explosion"}, {26847, u"Horizontal"}, {26848, u"Vertical"}, {26755, u"Tile Size"},
    {26733, u"Scatter"}, {26819, u"Detail"}, {26857, u"Metal Color"}, {26858, u"Relief"},
    {26859, u"Raised"}, {26860, u"Engraved"}, {26827, u"Levels"}, {26934, u"Strip Width"},
    {26935, u"Gap Width"}, {26938, u"Cell Size"}, {26933, u"Color"}, {26832, u"Density"},
    {26837, u"Brush Size"}, {26838, u"Intensity Levels"}, {26839, u"Smoothness"}, {27086, u"Water Height"},
    {27085, u"Frequency"}, {27084, u"Shading"}, {26936, u"Drops"}, {27096, u"Angle Variation"},
    {27095, u"Length Variation"}, {27097, u"Blur"}, {26940, u"Light Direction"}, {26941, u"Aging"},
    {26937, u"Blur"}, {26727, u"Levels"}, {26818, u"Mode"}, {26817, u"Invert"}, {26063, u"Scale"},
    {26871, u"Amount"}, {26872, u"Type"}, {26873, u"Barrel"}, {26874, u"Pincushion"}, {26875, u"Tangent"},
    {27012, u"Show Grid"},
};

// Caption ids the bundle already gives to another text: the page shows these instead.
constexpr std::pair<int, int> kDisplayIds[] = {{26863, 26998}};

// Argument order is id, minimum, maximum, start value. Nothing checks that the start lies within
// the range, so each table row has to see to that itself.
SliderPlan S(int id, int minimum, int maximum, int value)
{
    return SliderPlan{id, minimum, maximum, value};
}

// Builds a mutually exclusive group. It does not check the start states, so the caller must give
// exactly one button the value 1, as every radio group in the table does.
GroupPlan Radio(int caption, std::vector<ButtonPlan> buttons)
{
    return GroupPlan{caption, 1, std::move(buttons)};
}

// Builds a group of independent boxes, where any number may start set. A caption of 0 gives a
// group without a heading, as used for the grid box.
GroupPlan Checks(int caption, std::vector<ButtonPlan> buttons)
{
    return GroupPlan{caption, 0, std::move(buttons)};
}

// Collects one plan through chained calls, each returning the same builder. Sliders, Angle, Color
// and Pick overwrite what an earlier call stored, while Group appends, so only the order of the
// Group calls affects the result.
struct Builder {
    EffectPlan plan;
    // Takes the values every effect must state. What is not set later keeps its default from
    // EffectPlan: no sliders, no groups, no angle or colour, and -1 for both pick indexes. In the
    // table, caching is true only where kept is true as well, since the cache belongs to a kept
    // engine.
    Builder(int effect, std::u16string_view command, std::u16string_view sheet, int topic, std::uint32_t flags,
            std::uint32_t kind, int nameId, bool kept, bool caching)
    {
        plan.effect = effect;
        plan.command = command;
        plan.sheetKey = sheet;
        plan.topic = topic;
        plan.infoFlags = flags;
        plan.infoKind = kind;
        plan.nameId = nameId;
        plan.kept = kept;
        plan.caching = caching;
    }
    // Set by hand for each effect and not derived from the number of controls: Water has five
    // sliders and Rain six, and neither is compact.
    Builder& Compact()
    {
        plan.compact = true;
        return *this;
    }
    Builder& Sliders(std::vector<SliderPlan> sliders)
    {
        plan.sliders = std::move(sliders);
        return *this;
    }
    Builder& Angle(int caption, int initial)
    {
        plan.angle = true;
        plan.angleCaptionId = caption;
        plan.initialAngle = initial;
        return *this;
    }
    // The check argument does two jobs: it is the caption id of the box, and zero means there is
    // no box. With zero, initialCheck has nothing to act on and the table passes 0 for it.
    Builder& Color(int caption, int check, int initialCheck, COLORREF color)
    {
        plan.color = true;
        plan.colorCaptionId = caption;
        plan.colorCheck = check != 0;
        plan.colorCheckCaptionId = check;
        plan.initialCheck = initialCheck;
        plan.defaultColor = color;
        return *this;
    }
    // The first call fills g[0] of the inputs and the second g[1]. EffectInputs has room for three
    // groups of three buttons, which a new plan must not exceed.
    Builder& Group(GroupPlan group)
    {
        plan.groups.push_back(std::move(group));
        return *this;
    }
    // Marks effects whose result depends on a random seed. Each plan that sets this has a case in
    // BuildEngineRecord that passes the seed on, and the two must stay in step.
    Builder& Seed()
    {
        plan.newSeed = true;
        return *this;
    }
    // The arguments are slider indexes, not coordinates. Pick(0, 1) means a picked point sets the
    // first and second sliders, so position sliders have to stay at those places in the list.
    Builder& Pick(int x, int y)
    {
        plan.pickX = x;
        plan.pickY = y;
        return *this;
    }
    Builder& Perspective()
    {
        plan.perspective = true;
        return *this;
    }
    Builder& Grid()
    {
        plan.grid = true;
        return *this;
    }
    Builder& DescriptionOnly()
    {
        plan.descriptionOnly = true;
        return *this;
    }
};

// Appends the plans in ascending effect number, which is the order AllEffects hands out. A sheet's
// effects need not be adjacent: LIGHT has 70 and then 91 at the very end.
std::vector<EffectPlan> MakeCatalogue()
{
    std::vector<EffectPlan> all;
    // Moves the plan out of the builder, which must not be used again afterwards. Each effect has
    // its own block so that the next one starts with a fresh builder.
    auto add = [&](Builder& b) { all.push_back(std::move(b.plan)); };
    const std::u16string_view D = u"DISTORT", A = u"ARTISTIC", P = u"PAINTING", N = u"NATURE", E = u"EDGES",
                              C = u"EFFECTS_COLOR", L = u"LIGHT", H = u"SHARPNESS", K = u"DISTORTCORRECT";
    {
        Builder b(22, u"Mirror", D, 12910, 0x7, 0x105, 26726, true, false);
        // A mirror line needs one coordinate only, so a picked point feeds the single slider with
        // its x and the y index stays at -1.
        b.Sliders({S(26789, 1, 1000, 500)}).Group(Radio(26835, {{26784, 1}, {26785, 0}})).Pick(0, -1);
        add(b);
    }
    {
        Builder b(23, u"Bulge", D, 12905, 0x7, 0x185, 26744, true, true);
        b.Sliders({S(26735, 0, 1000, 500), S(26736, 0, 1000, 500), S(26724, 1, 1000, 200), S(26746, -1000, 1000, 30)})
            .Group(Checks(26820, {{26784, 1}, {26785, 1}}))
            .Color(kColorCaption, kColorCheck, 0, kBlack)
            .Pick(0, 1);
        add(b);
    }
    {
        Builder b(24, u"BathroomWindow", D, 12903, 0x7, 0x105, 26775, true, false);
        // Vertical is listed first here, unlike in most direction groups. The record reads
        // g[0][1], the horizontal button, so the start state sends 0.
        b.Sliders({S(26774, 1, 20, 9)}).Group(Radio(26783, {{26785, 1}, {26784, 0}}));
        add(b);
    }
    {
        Builder b(25, u"Pixelate", D, 12912, 0x7, 0x105, 26840, true, false);
        b.Sliders({S(26841, 1, 100, 10), S(26842, 1, 100, 10)}).Group(Checks(0, {{26656, 1}}));
        add(b);
    }
    {
        Builder b(26, u"Ripple", D, 12914, 0x7, 0x105, 26852, true, false);
        b.Compact()
            .Sliders({S(26735, 0, 1000, 500), S(26736, 0, 1000, 500), S(26849, 1, 100, 8), S(26850, 1, 100, 20),
                      S(26851, 1, 100, 30)})
            .Color(kColorCaption, kColorCheck, 1, kBlack)
            .Group(Checks(26853, {{26784, 1}, {26785, 1}}))
            .Pick(0, 1);
        add(b);
    }
    {
        Builder b(27, u"Shift", D, 12917, 0x7, 0x105, 26861, true, false);
        b.Sliders({S(26746, 1, 1000, 50), S(26841, 1, 1000, 10)})
            .Angle(kAngleCaption, 45)
            .Color(kColorCaption, kColorCheck, 0, kBlack);
        add(b);
    }
    {
        Builder b(28, u"Swirl", D, 12920, 0x7, 0x105, 26821, true, false);
        b.Compact()
            .Sliders({S(26735, 0, 1000, 500), S(26736, 0, 1000, 500), S(26724, 1, 1000, 600), S(26746, -200, 200, 100),
                      S(26822, 1, 100, 6)})
            .Color(kColorCaption, kColorCheck, 1, kBlack)
            .Group(Checks(26823, {{26784, 1}, {26785, 1}}))
            .Pick(0, 1);
        add(b);
    }
    {
        Builder b(29, u"Waves", D, 12939, 0x7, 0x5, 26792, true, true);
        // Wavelength comes before amplitude, the reverse of Ripple and Radial Waves. The record
        // passes both on in this order, so the lists cannot be made alike without changing case
        // 29.
        b.Sliders({S(26850, 1, 20, 10), S(26849, 0, 100, 20)})
            .Color(kColorCaption, kColorCheck, 0, kBlack)
            .Angle(kAngleCaption, 0);
        add(b);
    }
    {
        Builder b(30, u"RadialWaves", D, 12931, 0x7, 0x105, 26793, true, true);
        b.Compact()
            .Sliders({S(26735, 0, 1000, 500), S(26736, 0, 1000, 500), S(26849, 1, 1000, 200), S(26850, 300, 500, 400),
                      S(26851, 0, 100, 30)})
            .Color(kColorCaption, kColorCheck, 1, kBlack)
            .Group(Checks(26948, {{26950, 1}, {26949, 1}}))
            .Pick(0, 1);
        add(b);
    }
    {
        Builder b(31, u"Slant", D, 12933, 0x7, 0x185, 26888, true, true);
        b.Sliders({S(26723, -500, 500, 200), S(26932, -500, 500, 0)})
            .Group(Radio(26869, {{26784, 1}, {26785, 0}}))
            .Color(kColorCaption, 0, 0, kBlack);
        add(b);
    }
    {
        Builder b(32, u"Blinds", A, 12904, 0x7, 0x105, 26781, true, false);
        b.Sliders({S(26841, 1, 1000, 30), S(26906, 1, 99, 68)}).Angle(kAngleCaption, 0).Color(26786, 0, 0, kBlack);
        add(b);
    }
    {
        Builder b(33, u"Collage", A, 1009, 0x7, 0x5, 27525, false, false);
        b.Sliders({S(26179, 1, 100, 40), S(26908, 1, 100, 50)}).Color(kColorCaption, 0, 0, kBlack).Seed();
        add(b);
    }
    {
        Builder b(34, u"Orton", A, 1011, 0x7, 0x105, 27526, false, false);
        b.Sliders({S(26912, 1, 100, 20), S(26799, 0, 100, 0), S(26737, 0, 100, 0)});
        add(b);
    }
    {
        Builder b(35, u"Lomo", A, 1010, 0x7, 0x105, 27527, false, false);
        b.Sliders({S(27530, 1, 100, 50), S(27531, 1, 100, 20)});
        add(b);
    }
    {
        Builder b(36, u"Contours", A, 12907, 0x7, 0x3, 26788, true, true);
        b.Sliders({S(26863, 1, 30, 15), S(26828, 2, 30, 8), S(26746, 0, 100, 100)}).Color(26787, 0, 0, kBlack);
        add(b);
    }
    {
        Builder b(38, u"Emboss", A, 12925, 0x7, 0x7, 26738, true, false);
        b.Sliders({S(26740, 0, 90, 15), S(26742, 1, 15, 15)}).Angle(26739, 0);
        add(b);
    }
    {
        Builder b(40, u"PixelExplosion", A, 12911, 0x7, 0x105, 26845, true, false);
        b.Sliders({S(26843, 0, 1000, 500), S(26844, 0, 1000, 500), S(26831, 1, 100, 45)})
            .Group(Checks(26846, {{26847, 1}, {26848, 1}}))
            .Seed()
            .Pick(0, 1);
        add(b);
    }
    {
        Builder b(41, u"ScatteredTiles", A, 12915, 0x7, 0x105, 26730, true, false);
        b.Sliders({S(26755, 1, 1000, 600), S(26733, 1, 1000, 80)}).Color(kColorCaption, 0, 0, kBlack).Seed();
        add(b);
    }
    {
        Builder b(42, u"SheetMetal", A, 12916, 0x7, 0x105, 26856, true, false);
        // The radio group below starts on its second button, engraved. The record carries the
        // first button, raised, so the default sent to the engine is 0.
        b.Sliders({S(26863, 1, 30, 4), S(26819, 2, 30, 5)})
            .Angle(kAngleCaption, 45)
            .Color(26857, 0, 0, kBlack)
            .Group(Radio(26858, {{26859, 0}, {26860, 1}}));
        add(b);
    }
    {
        Builder b(43, u"Topography", A, 12921, 0x7, 0x3, 26826, false, false);
        b.Sliders({S(26863, 1, 30, 5), S(26827, 2, 30, 7)});
        add(b);
    }
    {
        Builder b(45, u"Weave", A, 12941, 0x7, 0x105, 26883, true, false);
        b.Sliders({S(26934, 1, 300, 80), S(26935, 0, 1000, 100)}).Color(kColorCaption, 0, 0, kBlack);
        add(b);
    }
    {
        Builder b(46, u"StainedGlass", A, 12934, 0x7, 0x105, 26881, true, false);
        b.Sliders({S(26938, 1, 300, 20)}).Seed();
        add(b);
    }
    {
        Builder b(47, u"GlowingEdges", A, 12928, 0x7, 0x5, 26885, true, true);
        b.Sliders({S(26831, 1, 1000, 500)}).Color(26933, 0, 0, kBlack);
        add(b);
    }
    {
        Builder b(48, u"Threshold", A, 12935, 0x7, 0x7, 26725, true, false);
        b.Sliders({S(26725, 1, 254, 100)});
        add(b);
    }
    {
        Builder b(49, u"Crosshatch", A, 12944, 0x5, 0x7, 26808, false, false);
        // There is nothing to set, and the effect has no case in BuildEngineRecord, so its record
        // is empty.
        b.DescriptionOnly();
        add(b);
    }
    {
        Builder b(51, u"Dauber", P, 12908, 0x7, 0x7, 26830, true, false);
        b.Sliders({S(26831, 1, 1000, 500), S(26832, 1, 1000, 200)}).Color(kColorCaption, kColorCheck, 1, kBlack).Seed();
        add(b);
    }
    {
        Builder b(52, u"OilPaint", P, 12924, 0x7, 0x7, 26836, true, false);
        b.Sliders({S(26837, 0, 25, 2), S(26838, 0, 255, 20), S(26839, 0, 10, 2)});
        add(b);
    }
    {
        Builder b(53, u"PencilDrawing", P, 12945, 0x5, 0x7, 26809, false, false);
        b.DescriptionOnly();
        add(b);
    }
    {
        Builder b(54, u"CrayonDrawing", P, 12946, 0x5, 0x7, 26886, false, false);
        b.DescriptionOnly();
        add(b);
    }
    {
        Builder b(56, u"Water", N, 12937, 0x7, 0x5, 26878, true, false);
        b.Sliders({S(27086, 1, 49, 20), S(26849, 1, 100, 7), S(26850, 0, 100, 5), S(27085, 0, 100, 7),
                   S(27084, 0, 100, 7)});
        add(b);
    }
    {
        Builder b(57, u"WaterDrops", N, 12938, 0x7, 0x185, 26879, true, true);
        b.Sliders({S(26936, 0, 1000, 300), S(26724, 0, 300, 100), S(26842, 1, 100, 25)}).Seed();
        add(b);
    }
    {
        Builder b(58, u"Rain", N, 12932, 0x7, 0x105, 26882, true, true);
        // With six sliders this is the longest list in the table; EffectInputs can hold ten.
        b.Sliders({S(26746, 0, 1000, 500), S(26906, 0, 100, 50), S(26723, 0, 1000, 500), S(27096, 0, 50, 10),
                   S(27095, 0, 50, 25), S(27097, 0, 10, 3)})
            .Color(26933, 0, 0, kRainGrey)
            .Angle(kAngleCaption, 280);
        add(b);
    }
    {
        Builder b(59, u"Granite", N, 12929, 0x7, 0x7, 26889, true, true);
        b.Angle(26940, 0);
        add(b);
    }
    {
        Builder b(60, u"Old", N, 12930, 0x7, 0x7, 26890, true, true);
        b.Sliders({S(26941, 1, 254, 180)});
        add(b);
    }
    {
        Builder b(62, u"Outline", E, 12940, 0x7, 0x5, 26880, true, true);
        b.Sliders({S(26937, 0, 100, 20), S(26725, 1, 255, 50)}).Color(kColorCaption, 0, 0, kBlack);
        add(b);
    }
    {
        Builder b(63, u"EdgeDetect", E, 12943, 0x5, 0x7, 26804, false, false);
        b.DescriptionOnly();
        add(b);
    }
    {
        Builder b(64, u"Sobel", E, 12942, 0x5, 0x7, 26884, false, false);
        b.DescriptionOnly();
        add(b);
    }
    {
        Builder b(66, u"Posterize", C, 12913, 0x7, 0x7, 26728, true, false);
        b.Sliders({S(26727, 2, 150, 7)});
        add(b);
    }
    {
        Builder b(67, u"Solarize", C, 12918, 0x7, 0x7, 26862, true, false);
        // The effect's own name id serves again as the caption of the first button. The record
        // sends that button alone, since the second is its opposite.
        b.Sliders({S(26725, 0, 255, 200)}).Group(Radio(26818, {{26862, 1}, {26817, 0}}));
        add(b);
    }
    {
        Builder b(68, u"Negative", C, 12947, 0x5, 0x7, 26806, false, false);
        b.DescriptionOnly();
        add(b);
    }
    {
        Builder b(69, u"Sepia", C, 12948, 0x5, 0x7, 26807, false, false);
        // Has no controls, yet unlike the other description-only effects it does get a record,
        // made of two constants.
        b.DescriptionOnly();
        add(b);
    }
    {
        Builder b(70, u"Sunspot", L, 12919, 0x7, 0x105, 26734, true, false);
        b.Sliders({S(26735, 0, 1000, 200), S(26736, 0, 1000, 800), S(26737, 1, 100, 45)}).Pick(0, 1);
        add(b);
    }
    {
        Builder b(81, u"PerspectiveCorrection", K, 12550, 0x2104, 0x1A5, 26892, true, false);
        // The only group is the grid box, so g[0][0] is the grid here, whereas for effect 82 it is
        // a correction type.
        b.Color(kColorCaption, kColorCheck, 0, kWhite).Group(Checks(0, {{kGridCheck, 0}})).Perspective().Grid();
        add(b);
    }
    {
        Builder b(82, u"DistortionCorrection", K, 12570, 0x2107, 0x185, 26870, true, false);
        // The type group has to be added before the grid group, because the record looks for the
        // type in g[0]; swapped, the grid box would select the correction.
        b.Compact()
            .Sliders({S(26843, 0, 1000, 500), S(26844, 0, 1000, 500), S(26871, 0, 100, 50), S(26063, 1, 200, 100)})
            .Group(Radio(26872, {{26873, 1}, {26874, 0}, {26875, 0}}))
            .Color(kColorCaption, kColorCheck, 0, kWhite)
            .Group(Checks(0, {{kGridCheck, 0}}))
            .Pick(0, 1)
            .Grid();
        add(b);
    }
    {
        Builder b(88, u"Clarity", H, 12520, 0x20007, 0x7, 27596, true, true);
        // One slider, but two values in the record: the second is the radius that ClarityRadius
        // works out from the image size.
        b.Sliders({S(26746, -100, 100, 0)});
        add(b);
    }
    {
        // The glow's size in per cent of a fifth of the shorter side.
        Builder b(91, u"DiffuseGlow", L, 12949, 0x7, 0x7, 27608, true, false);
        b.Sliders({S(26723, 0, 100, 15)});
        add(b);
    }
    return all;
}

// The raw quality value. Most cases that use it turn it into 2 or 0, while effects 23 and 31 pass
// it unchanged.
int Q(const EffectInputs& in)
{
    return in.quality;
}

} // namespace

const std::vector<EffectPlan>& AllEffects()
{
    // A function-local static is built on the first call, once even when threads race for it. As
    // the vector never changes after that, pointers from FindEffect stay valid until the program
    // ends.
    static const std::vector<EffectPlan> all = MakeCatalogue();
    return all;
}

// Searches the table from the front. The numbers have gaps, so a value inside the range, such as
// 37, can still give null and callers must test the result.
const EffectPlan* FindEffect(int effect)
{
    // Must cover the lowest and highest numbers in the table. An effect added above 91 would not
    // be found until this limit is raised too.
    if (effect < 22 || effect > 91)
        return nullptr;
    for (const EffectPlan& plan : AllEffects())
        if (plan.effect == effect)
            return &plan;
    return nullptr;
}

// Returns the first row with the id, so a second row for the same id would never be reached. The
// text comes from this table even for ids that DisplayStringId replaces: 26863 still gives
// Smoothness.
std::u16string_view CaptionText(int id)
{
    for (const Caption& caption : kCaptions)
        if (caption.id == id)
            return caption.text;
    return {};
}

// Ids without an entry come back unchanged, so 26724 stays 26724 while 26863 becomes 26998. Use
// the result for display only; passing it to CaptionText would look up a different id.
int DisplayStringId(int captionId)
{
    for (const auto& [id, shown] : kDisplayIds)
        if (id == captionId)
            return shown;
    return captionId;
}

// Takes two per cent of the image diagonal, so the effect keeps its look at different sizes. A
// 4000 by 3000 image has a diagonal of 5000 and gets radius 100; at half scale the diagonal is
// 2500 and the radius 50.
int ClarityRadius(const EffectInputs& in)
{
    double width = in.requestSize.cx;
    double height = in.requestSize.cy;
    // One missing dimension is enough to discard both, so that the diagonal never mixes a request
    // size with a source size.
    if (width == 0 || height == 0) {
        // A zero denominator counts as 1, which avoids a division by zero and leaves the numerator
        // as the whole scale.
        const int den = in.denominator ? in.denominator : 1;
        // The product is formed in double, so a large image times a large numerator cannot
        // overflow an int. The cast then drops the fraction: 1001 at one half becomes 500.
        width = static_cast<int>(static_cast<double>(in.sourceSize.cx) * in.numerator / den);
        height = static_cast<int>(static_cast<double>(in.sourceSize.cy) * in.numerator / den);
    }
    // The floor of 1 applies to diagonals below 50 pixels and also when every size is zero, so the
    // radius is never 0.
    const double radius = std::max(1.0, std::sqrt(width * width + height * height) * 0.02);
    return static_cast<int>(std::lround(static_cast<float>(radius)));
}

// Lists the values in the exact order the engine expects; a value has no name, only its place.
// Literal numbers among them are record fields with no control behind them and must keep their
// position. The int values, colours included, fit a double without loss.
std::vector<double> BuildEngineRecord(int effect, const EffectInputs& in)
{
    const auto& s = in.sliders;
    const auto& g = in.buttons;
    const int col = in.color;
    const int chk = in.check;
    const int r = in.seed;
    const int a = in.angle;
    switch (effect) {
    case 22: return {double(s[0]), double(g[0][0])};
    case 23: return {double(s[0]), double(s[1]), double(s[2]), double(s[3]), double(g[0][0]), double(g[0][1]),
                     double(chk), double(col), double(Q(in))};
    case 24: return {double(s[0]), double(g[0][1])};
    case 25: return {double(s[0]), double(s[1]), double(g[0][0])};
    // These three share one layout: five sliders, two direction boxes, the check box and the
    // colour. A change to the controls of one of them means splitting it off.
    case 26:
    case 28:
    case 30:
        return {double(s[0]), double(s[1]), double(s[2]), double(s[3]), double(s[4]), double(g[0][0]),
                double(g[0][1]), double(chk), double(col)};
    case 27: return {double(a), double(s[0]), double(s[1]), double(chk), double(col), 10};
    case 29: return {double(a), double(s[0]), double(s[1]), double(chk), double(col)};
    // The direction is sent inverted: the default, horizontal, gives 0 and vertical gives 1.
    case 31: return {double(s[0]), double(s[1]), g[0][0] == 0 ? 1.0 : 0.0, double(Q(in)), double(col)};
    case 32: return {double(a), double(s[0]), double(s[1]), double(col)};
    case 33: return {double(s[0]), double(s[1]), 0, Q(in) ? 2.0 : 0.0, double(r), double(col)};
    // Only the first slider becomes a fraction, so its default of 20 is sent as 0.2; the other two
    // go out as they are.
    case 34: return {s[0] / 100.0, double(s[1]), double(s[2])};
    case 35: return {double(s[0]), double(s[1])};
    case 36: return {double(s[0]), double(s[1]), 0, double(s[2]), double(col)};
    // Shifts the angle by half a turn, so the control's default of 0 is sent as -180.
    case 38: return {double(a - 180), double(s[0]), double(s[1]), 1};
    case 40: return {double(s[0]), double(s[1]), double(s[2]), double(g[0][0]), double(g[0][1]), double(r)};
    case 41: return {double(s[0]), 1, 1, double(s[1]), double(col), double(r)};
    case 42: return {double(s[0]), double(s[1]), double(a), double(g[0][0]), double(col)};
    case 43: return {double(s[0]), double(s[1])};
    case 45: return {double(s[0]), double(s[1]), double(col)};
    case 46: return {double(s[0]), double(r)};
    case 47: return {double(s[0]), double(col)};
    case 48: return {double(s[0])};
    case 51: return {double(s[0]), double(s[1]), double(chk), double(col), double(r)};
    // The brush size is in pixels of the full image and has to shrink with a reduced render; the
    // other two sliders do not depend on scale. Adding 0.5 before the cast rounds to nearest, as
    // the slider is never negative: size 2 at one quarter gives 1, at one eighth 0.
    case 52: {
        const int den = in.denominator ? in.denominator : 1;
        return {double(static_cast<int>(s[0] * static_cast<double>(in.numerator) / den + 0.5)), double(s[1]),
                double(s[2])};
    }
    case 56: return {double(s[0]), 5, 7, 5, double(s[1]), double(s[2]), double(s[3]), double(s[4])};
    // The last value is at least 1 for ordinary quality, so a quality of 0 is sent as 1 here, not
    // as 0.
    case 57: return {double(s[0]), double(s[1]), double(s[2]), double(r), Q(in) ? double(Q(in)) : 1.0};
    case 58: return {double(a), double(s[0]), double(s[1]), double(s[2]), double(s[3]), double(s[4]), double(s[5]),
                     double(col)};
    case 59: return {double(a), 1, 0};
    case 60: return {double(s[0])};
    case 62: return {double(s[0]), double(s[1]), 1, 255, 0, double(col)};
    case 66: return {double(s[0])};
    case 67: return {double(s[0]), double(g[0][0])};
    case 69: return {8, 24};
    case 70: return {double(s[0]), double(s[1]), double(s[2])};
    case 81: return {double(chk), 1, double(col), Q(in) ? 2.0 : 0.0};
    case 82: {
        // Reduces the three buttons to one number: barrel 0, pincushion 1, tangent 2. The first
        // set button wins, and with none set the result is 0, the same as barrel.
        const int mode = g[0][0] ? 0 : g[0][1] ? 1 : g[0][2] ? 2 : 0;
        // The fourth slider, the scale, goes last, after the interpolation value, and not beside
        // the other sliders. With the defaults and quality 0 the record is 500, 500, 50, 0, 0, 1,
        // 16777215, 0, 100.
        return {double(s[0]), double(s[1]), double(s[2]), double(mode), double(chk), 1, double(col),
                Q(in) ? 2.0 : 0.0, double(s[3])};
    }
    // The slider range of -100 to 100 becomes -1.0 to 1.0, and its default of 0 stays 0.
    case 88: return {s[0] / 100.0, double(ClarityRadius(in))};
    case 91: return {double(s[0])};
    // Reached by unknown numbers and also by valid effects without a case, such as 49 or 68. An
    // empty result therefore does not mean that the effect is missing from the table.
    default: return {};
    }
}

} // namespace orquil::effects
