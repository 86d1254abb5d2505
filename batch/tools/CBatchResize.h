#pragma once
// The batch resize tool: every page of every file scaled by a percentage, to a pixel box or to a
// print size, written over the source, beside it or into an output folder in its own format.

#include "batch/tools/CBatchOperation.h"

#include "platform/base/WinTypes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CBatchResize : public CBatchOperation {
public:
    enum Mode : int { PERCENT = 0, PIXELS = 1, PRINT = 2 };
    enum ApplyTo : int { WIDTH_ONLY = 0, HEIGHT_ONLY = 1, BOTH = 2 };
    enum Fit : int { FIT_WIDTH = 0, FIT_HEIGHT = 1, FIT_INSIDE = 2, FIT_FILL = 3 };
    enum Rule : int { ONLY_ENLARGE = 0, ONLY_REDUCE = 1, ENLARGE_OR_REDUCE = 2 };
    enum Unit : int { INCHES = 0, CENTIMETRES = 1, MILLIMETRES = 2 };
    /// The length of one unit of the print size in inches.
    static double InchesPerUnit(int unit);
    enum Output : int { REPLACE_SOURCE = 0, BESIDE_SOURCE = 1, OUTPUT_FOLDER = 2 };
    enum Overwrite : int { ASK = 0, SKIP = 1, REPLACE = 2, NEW_NAME = 3 };
    static constexpr int kResolutions[5] = {72, 96, 120, 300, 600};

    CBatchResize(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added, CDirRefTable* removed,
                 const std::u16string& helpFileName);

    void LoadSettings(const std::u16string& keyPath, const std::u16string& defaultFolder, CDirRefTable* entries);
    void SaveSettings();
    bool ProcessFile(int index);

    /// The new size of a w x h page; none when the enlarge-or-reduce rule skips it (messageId
    /// then names the message).
    std::optional<SIZE> ComputeNewSize(int width, int height, unsigned* messageId = nullptr) const;
    static SIZE FitToBox(int width, int height, int boxWidth, int boxHeight, int mode);
    int GetResolution() const { return kResolutions[std::clamp(resolutionIndex, 0, 4)]; }

    int mode = PIXELS;
    int percent = 50;
    int applyTo = BOTH;
    int pixelWidth = 800;
    int pixelHeight = 600;
    int keepAspect = 1;
    int fit = FIT_INSIDE;
    int rule = ENLARGE_OR_REDUCE;
    double printWidth = 6.0;
    double printHeight = 4.0;
    int unit = INCHES;
    int resolutionIndex = 3;
    int keepAspectPrint = 1;
    int fitPrint = FIT_INSIDE;
    int output = BESIDE_SOURCE;
    int overwrite = ASK;
    std::u16string outputFolder;
    int keepLastModified = 0;
    int keepMetadata = 1;
    int keepCatalogueInfo = 1;
    int autoClose = 0;
    int rememberSettings = 1;

private:
    std::u16string MakeOutputPath(const std::u16string& source) const;

    std::u16string m_keyPath;
};
