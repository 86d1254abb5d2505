/*
 * Carries an effect's settings as a plain value block that the effect receives through the
 * CFilterParams base. A caller sets the public fields directly, and nothing here checks their
 * range. Clone copies a block into a new heap object owned by the returned pointer, so code that
 * knows only the base can keep the settings after the caller's block is gone. Members hands out
 * the fields as a tuple of references, which lets generic code treat different blocks alike. A new
 * field reaches Clone by itself but has to be added to Members by hand.
 */
#pragma once
// Parameter blocks of the painting, edge and relief effects. Colours are 0x00BBGGRR.

#include "imaging/CImageFilter.h"
#include "imaging/params/ConvolutionKernel.h"
#include "imaging/params/SameSettings.h"

#include <cstdint>

class CDauberParams : public CFilterParams {
public:
    // Each block needs its own override, because make_unique must name the concrete class for the
    // copy to keep that class's fields.
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CDauberParams>(*this); }
    // Self deduces as const for a const block, which gives read-only references, and as the plain
    // class otherwise, which gives references that can be assigned through. The tuple points into
    // the block and must not outlive it.
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.StrokeLength, s.StrokeDensity, s.KeepSource, s.FillColor, s.RandomSeed);
    }
    std::int32_t StrokeLength = 500;
    std::int32_t StrokeDensity = 200;
    std::int32_t KeepSource = 1;
    COLORREF FillColor = 0;
    std::int32_t RandomSeed = 1;
};

class CPixelateParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CPixelateParams>(*this); }
    // CellHeight stays in the tuple whatever SquareCells holds, so two blocks that differ only in
    // CellHeight never have equal tuples.
    template <class Self> static auto Members(Self& s) { return std::tie(s.CellWidth, s.CellHeight, s.SquareCells); }
    std::int32_t CellWidth = 80;
    std::int32_t CellHeight = 80;
    std::int32_t SquareCells = 1;
};

class CScatteredTilesParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CScatteredTilesParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.TileWidth, s.TileHeight, s.SquareTiles, s.Scatter, s.GroutColor, s.RandomSeed);
    }
    std::int32_t TileWidth = 600;
    std::int32_t TileHeight = 1;
    std::int32_t SquareTiles = 1;
    std::int32_t Scatter = 80;
    COLORREF GroutColor = 0;
    std::int32_t RandomSeed = 1;
};

class CWeaveParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CWeaveParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.StripWidth, s.GapWidth, s.GapColor); }
    std::int32_t StripWidth = 100;
    std::int32_t GapWidth = 100;
    COLORREF GapColor = 0;
};

class CStainedGlassParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CStainedGlassParams>(*this); }
    // The seed counts as a setting: the same CellSize with another RandomSeed gives an unequal
    // tuple.
    template <class Self> static auto Members(Self& s) { return std::tie(s.CellSize, s.RandomSeed); }
    std::int32_t CellSize = 35;
    std::int32_t RandomSeed = 1;
};

class CEmbossParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CEmbossParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        // RestoreFormat belongs in the tuple because it decides the format of the result: blocks
        // that differ only in it ask for different output.
        return std::tie(s.Azimuth, s.Elevation, s.Depth, s.RestoreFormat);
    }
    std::int32_t Azimuth = 0;
    std::int32_t Elevation = 15;
    std::int32_t Depth = 15;
    std::int32_t RestoreFormat = 1; ///< converts the grey result back to the input's format
};

class CFurryEdgesParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CFurryEdgesParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        // EdgeDetectFilter compares as a whole record, its name included. Two blocks filled with
        // the same kernel under different languages can therefore differ although every
        // coefficient matches.
        return std::tie(s.Frequency, s.Threshold, s.FurLength, s.EdgeDetectFilter, s.UseOriginalFurryEdgesColor,
                        s.FurryEdgesColor, s.UseOriginalBGColor, s.BGColor, s.Angle, s.Variance, s.RandomSeed);
    }
    std::int32_t Frequency = 200;
    std::int32_t Threshold = 60;
    std::int32_t FurLength = 350;
    // Kernel 8 is "Sobel North 3x3", whose rows -1 -2 -1, 0 0 0 and 1 2 1 sum to 0 over a flat
    // area. Default construction looks the kernel's name up in the language bundle, while Clone
    // copies the finished record.
    ConvolutionKernel EdgeDetectFilter = NamedKernel(8);
    std::int32_t UseOriginalFurryEdgesColor = 0;
    COLORREF FurryEdgesColor = 0;
    std::int32_t UseOriginalBGColor = 1;
    COLORREF BGColor = 0x00FFFFFF;
    std::int32_t Angle = 0;
    std::int32_t Variance = 25;
    std::int32_t RandomSeed = 1;
};

class CColoredEdgesParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CColoredEdgesParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        // Both kernels are held by value, so the block depends on no caller's record. secondKernel
        // is compared even when useSecondKernel is 0.
        return std::tie(s.intensity, s.colour, s.kernel, s.secondKernel, s.useSecondKernel);
    }
    std::int32_t intensity = 20;
    COLORREF colour = 0;
    ConvolutionKernel kernel = NamedKernel(8);
    // Kernel 0 is "Blur 3X3": nine coefficients of 1 with a divisor of 1.
    ConvolutionKernel secondKernel = NamedKernel(0);
    std::int32_t useSecondKernel = 1;
};

class CContoursParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CContoursParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.blurRadius, s.levels, s.useEdgeDetect, s.intensity, s.colour);
    }
    std::int32_t blurRadius = 10;
    std::int32_t levels = 8;
    std::int32_t useEdgeDetect = 0;
    std::int32_t intensity = 45;
    COLORREF colour = 0;
};

class CTopographyParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CTopographyParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.blurRadius, s.levels); }
    std::int32_t blurRadius = 5;
    std::int32_t levels = 7;
};

class COutlineParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<COutlineParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.blurRadius, s.threshold, s.keepEdgeColours, s.edgeColour, s.keepBackground,
                        s.backgroundColour);
    }
    std::int32_t blurRadius = 20;
    std::int32_t threshold = 50;
    std::int32_t keepEdgeColours = 1;
    // 0 is black, a colour like any other, and not a mark for "unset".
    COLORREF edgeColour = 0;
    std::int32_t keepBackground = 0;
    COLORREF backgroundColour = 0;
};

class CSheetMetalParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CSheetMetalParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.blurRadius, s.levels, s.angle, s.invert, s.colour);
    }
    std::int32_t blurRadius = 4;
    std::int32_t levels = 5;
    std::int32_t angle = 45;
    std::int32_t invert = 0;
    COLORREF colour = 0;
};

class CWindParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CWindParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.angle, s.length, s.threshold, s.windColour, s.density, s.useSourceColour, s.keepPicture,
                        s.backgroundColour, s.kernel, s.seed);
    }
    std::int32_t angle = 160;
    std::int32_t length = 20;
    std::int32_t threshold = 60;
    COLORREF windColour = 0x00FFFFFF;
    std::int32_t density = 50;
    std::int32_t useSourceColour = 0;
    std::int32_t keepPicture = 1;
    COLORREF backgroundColour = 0;
    // Kernel 3 is "Edge Detect 3x3", 8 in the centre and -1 around it. A flat patch of value 100
    // gives 800 - 800 = 0, so only differences between neighbours leave a response.
    ConvolutionKernel kernel = NamedKernel(3);
    // Starts at 0, unlike the other seeds in these blocks, which start at 1.
    std::int32_t seed = 0;
};

class CGraniteParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CGraniteParams>(*this); }
    // The two unread fields are in the tuple as well, so a change in either makes the blocks
    // differ.
    template <class Self> static auto Members(Self& s) { return std::tie(s.relief, s.unreadFirst, s.unreadSecond); }
    std::int32_t relief = 0;
    std::int32_t unreadFirst = 1;
    std::int32_t unreadSecond = 0;
};

class CSkeletonizeParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CSkeletonizeParams>(*this); }
    // Both fields start at 0, so two blocks that nobody has filled have equal tuples.
    template <class Self> static auto Members(Self& s) { return std::tie(s.Setting1, s.Setting2); }
    // Set by whoever fills the block.
    std::int32_t Setting1 = 0;
    std::int32_t Setting2 = 0;
};
