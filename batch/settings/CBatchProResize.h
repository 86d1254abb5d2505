#pragma once
// Settings of the batch resize, and the output size they give a source image.

#include "batch/settings/ProfileReader.h"

#include "platform/base/WinTypes.h"

class CBatchProResize : public CBatchProOperation {
public:
    enum Type : int32_t { MEGAPIXELS = 1, PERCENT = 2, PIXEL_DIMENSIONS = 3, PRINT_DIMENSIONS = 4 };
    enum Unit : int32_t { INCHES = 5, MM = 6, CM = 7 };
    enum Fit : int32_t { WIDTH_AND_HEIGHT = 8, WIDTH_OR_HEIGHT = 9, WIDTH = 10, HEIGHT = 11 };
    enum ReduceEnlarge : int32_t { REDUCE = 12, ENLARGE = 13, REDUCE_OR_ENLARGE = 14 };
    enum Aspect : int32_t { ORIGINAL = 15, ADD_BARS = 16, STRETCH = 17 };
    enum Resampling : int32_t { BOX = 18, TRIANGLE, BICUBIC, BELL, B_SPLINE, LANCZOS, MITCHELL, VEDUVORO };

    CBatchProResize();
    CBatchProResize(const CBatchProResize& other);
    CString ToXml(int indent) const override;
    void SetDefaults() override;
    void FillNames();
    void CopyFrom(const CBatchProResize& other);
    /// Red in the low byte, then green, then blue.
    COLORREF GetBarColor() const;
    void SetBarColor(COLORREF color);
    /// The output image (canvas) and the scaled source centred in it (picture); false for a code
    /// outside the lists, a zero target or a size that comes out empty. Either may be omitted.
    bool ComputeSizes(int32_t width, int32_t height, SIZE* canvas, SIZE* picture) const;

    int32_t type = MEGAPIXELS;
    int32_t resampling = LANCZOS;
    int32_t reduceEnlarge = REDUCE_OR_ENLARGE;
    int32_t aspectHandling = ORIGINAL;
    int32_t fit = WIDTH_AND_HEIGHT;
    double megapixels = 1.0;
    double percentWidth = 100.0;
    double percentHeight = 100.0;
    int32_t pixelWidth = 800;
    int32_t pixelHeight = 600;
    double printWidth = 6.0;
    double printHeight = 4.0;
    int32_t unit = INCHES;
    int32_t dpi = 100;
    uint8_t barRed = 255;
    uint8_t barGreen = 255;
    uint8_t barBlue = 255;

private:
    void CopyOwnFields(const CBatchProResize& other);
};

/// Scales W x H into the box w x h by the fit mode (8 to 11); (0, 0) for any other mode.
SIZE FitSize(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight, int32_t mode);

class BatchResizeImpl : public CBatchReader {
public:
    void Load(CBatchProResize* target, const ProfileNode* element);
};
