#pragma once
// The presentation export: pictures laid out in grids on slides, with optional titles, captions
// and notes, and the slides' timing, built inside the presentation program through its
// late-bound automation object. Nothing is saved: the presentation stays open there.

#include "output/creators/OleDispatch.h"

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::creators {

class DevelopedPictureFiles;

inline constexpr char16_t kPresentationProgId[] = u"PowerPoint.Application";

struct PPTTextSettings {
    bool enabled = true;
    std::u16string textTemplate;
    std::u16string faceName = u"Sans Serif";
    std::int32_t height = -11; ///< negative: character height in pixels at the wizard's dpi
    std::int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    std::uint32_t textColor = 0;
    bool fill = false;
    std::uint32_t fillColor = 0xFFFFFF;
    std::int32_t alignment = 2; ///< 1 left, 2 centre, 3 right
};

struct PPTSlideLayout {
    int pictures;
    int rows;
    int columns;
};
inline constexpr PPTSlideLayout kSlideLayouts[] = {{1, 1, 1}, {2, 1, 2}, {4, 2, 2}, {6, 2, 3}, {8, 2, 4}, {9, 3, 3}};

/// Element kinds of ComposeText.
inline constexpr int kNotesText = 0;
inline constexpr int kTitleText = 1;
inline constexpr int kCaptionText = 2;

class CPowerPoint {
public:
    CPowerPoint();
    ~CPowerPoint();
    CPowerPoint(const CPowerPoint&) = delete;
    CPowerPoint& operator=(const CPowerPoint&) = delete;

    /// Creates the application object held for the wizard's life; false (with the message shown)
    /// when it cannot.
    bool StartApplication();
    /// Builds the presentation; a failed automation call leaves as COleDispatchException. A
    /// picture with develop settings goes to the presentation program as a developed copy, which
    /// is embedded (never linked: the copy goes when the build ends).
    void BuildPresentation();
    std::u16string ComposeText(const std::u16string& path, int kind) const;

    std::vector<std::u16string> images; ///< in list order
    bool createNew = true;
    std::int32_t secondsPerSlide = 3;
    std::int32_t layoutIndex = 0;
    std::int32_t insertPosition = 0; ///< 0 before the first slide, 1 after the last
    bool linkPictures = false;
    bool useTemplate = false;
    std::u16string templatePath;
    std::u16string presentationPath;
    PPTTextSettings title;
    PPTTextSettings caption;
    PPTTextSettings notes;
    std::int32_t dpi = 72;
    /// Expands a text template for a picture (the metadata fields); the template as typed when unset.
    std::function<std::u16string(const std::u16string& textTemplate, const std::u16string& path)> expandTemplate;
    /// The pixel size of a picture file; false when it cannot be read (the decoder plug-ins by default).
    std::function<bool(const std::u16string& path, int& width, int& height)> pictureSize;

private:
    void BuildSlide(COleDispatchDriver& slides, std::int32_t index, std::size_t& next, DevelopedPictureFiles& files);
    std::unique_ptr<COleDispatchDriver> m_application;
    int m_slideLayoutValue = 12;
    bool m_firstCaption = true;
    float m_captionHeight = 0;
};

/// Creates the application object; false with "CreateDispatch() failed w/err 0x%08lx" shown.
bool CreatePowerPointDispatch(COleDispatchDriver& driver, HWND owner = nullptr);
/// Writes and formats a text on a shape.
void ApplyTextSettings(COleDispatchDriver& shape, const std::u16string& text, const PPTTextSettings& settings,
                       std::int32_t pointSize);
/// Fits the box to the picture's aspect ratio, centred in it.
void FitRectToImage(int width, int height, RECT& box);

} // namespace orquil::creators
