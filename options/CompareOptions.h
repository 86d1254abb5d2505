#pragma once
// The image-comparison window's option group: exposure warnings, histogram channels, zoom and pan
// locking, the magnifier, the window rectangle, and per place (over the images, under the
// thumbnails, the properties panel) which file facts and metadata fields are shown.

#include "options/COptionsTemplate.h"

#include <cstdint>
#include <string>

class CCompareOptions : public COptionsTemplate {
public:
    /// Language-bundle texts of the default field list: the group, then its four fields.
    static constexpr unsigned kDefaultGroupText = 306;
    static constexpr unsigned kDefaultFieldTexts[4] = {35035, 35021, 35022, 35025};

    /// What one place shows.
    struct PlaceValues {
        std::u16string MetaDataFields;
        DWORD ShowFileName = 1;
        DWORD ShowFileSize = 1;
        DWORD ShowDims = 1;
        DWORD ShowType = 1;
        DWORD ShowDate = 1;
        DWORD FieldNames = 1;
        DWORD ShowMetaData = 1;
    };

    explicit CCompareOptions(std::u16string keyPath);
    ~CCompareOptions() override;

    void Load() override;
    void Save() override;
    /// Leaves every value as it is.
    void SetDefaults() override;

    DWORD CompareUEWarning = 0;
    DWORD CompareOEWarning = 0;
    DWORD CompareUEThreshold = 0;
    DWORD CompareOEThreshold = 255;
    DWORD CompareHistogram = 0;
    DWORD CompareHistRed = 0;
    DWORD CompareHistGreen = 0;
    DWORD CompareHistBlue = 0;
    DWORD CompareHistGrey = 1;
    DWORD CompareText = 0;
    DWORD PrevNextButtons = 1;
    DWORD CompareZoomMode = 3;
    DWORD CompareZoomLock = 1;
    DWORD ComparePanLock = 1;
    DWORD CompareMaximized = 1;
    DWORD MagnifyingGlassPower = 4;
    DWORD MagnifyingGlassSmoothing = 1;
    DWORD PropertiesPanel = 0;
    PlaceValues Image;
    PlaceValues Thumb;
    PlaceValues PropPanel;
    std::int32_t IC_WindowLeft = 0;
    std::int32_t IC_WindowTop = 0;
    std::int32_t IC_WindowRight = 0;
    std::int32_t IC_WindowBottom = 0;

    void GetWindowRect(RECT& rect) const { rect = {IC_WindowLeft, IC_WindowTop, IC_WindowRight, IC_WindowBottom}; }
    void SetWindowRect(const RECT& rect);

    /// "<group:field>" for each of the four default fields, in the bundle's language.
    static std::u16string BuildDefaultFieldList();
};
