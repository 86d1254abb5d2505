#pragma once
// Flash slideshows: prepared JPEG slides laid out on a timeline with slide labels, navigation
// variables, a clipping frame, optional buttons and each slide's transition, saved through the
// SWF writer.

#include "output/presentations/SwfWriter.h"

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orquil::presentations {

struct FlashImageInfo {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t size = 0;
    std::string path;
    std::uint16_t jpegId = 0;
    bool IsValid() const { return width && height && size && !path.empty(); }
};

/// A slide image that could not be used; the text names its file.
class FlashBuildErrorException : public std::exception {
public:
    explicit FlashBuildErrorException(std::u16string name) : m_name(std::move(name)) {}
    const char* what() const noexcept override { return "flash build error"; }
    const std::u16string& Name() const { return m_name; }

private:
    std::u16string m_name;
};

class FlashMovie {
public:
    explicit FlashMovie(swf::FTagList& tags) : m_tags(tags) {}
    void AddObject(std::unique_ptr<swf::FObj> tag)
    {
        if (tag)
            m_tags.Add(std::move(tag));
    }
    void ShowFrame() { m_tags.Add(std::make_unique<swf::FCTShowFrame>()); }
    std::uint16_t DefineImage(FlashImageInfo info);
    const FlashImageInfo& GetImage(std::uint16_t id) { return m_images[id]; }
    void SetBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    std::uint32_t GetBackgroundColor() const { return m_background; }
    bool IsStretch() const { return m_stretch; }
    void SetStretch(bool stretch) { m_stretch = stretch; }
    std::string SlideLabel(int n) const;
    void SetSlideLabels(int previous, int next, int current);

    std::int32_t width = 400;
    std::int32_t height = 400;
    double frameRate = 30.0;

    // The placements the transitions make.
    void Place(std::uint16_t character, std::uint16_t depth, std::unique_ptr<swf::FTransform> transform = nullptr,
               std::unique_ptr<swf::FCXFormWAlpha> colors = nullptr);
    void Move(std::uint16_t depth, std::unique_ptr<swf::FTransform> transform,
              std::unique_ptr<swf::FCXFormWAlpha> colors = nullptr);
    void Remove(std::uint16_t depth) { AddObject(std::make_unique<swf::FCTRemoveObject2>(depth)); }

private:
    swf::FTagList& m_tags;
    std::map<std::uint16_t, FlashImageInfo> m_images;
    std::uint32_t m_background = 0;
    bool m_stretch = false;
};

/// The transition of one slide; on its own the plain cut.
class FlashImageTrans {
public:
    virtual ~FlashImageTrans() = default;
    /// Whole seconds; false (nothing changes) when either time is not positive.
    bool SetDurations(int transitionMs, int slideMs);
    virtual void AddToMovie(std::uint16_t from, std::uint16_t to, FlashMovie& movie);
    int TransitionTime() const { return m_transition; }
    int SlideTime() const { return m_slide; }

    static std::unique_ptr<swf::FTransform> FitMatrix(std::uint16_t image, FlashMovie& movie);
    static std::unique_ptr<swf::FTransform> OffsetFitMatrix(const FlashImageInfo& info, FlashMovie& movie, int dx, int dy);
    static std::unique_ptr<swf::FTransform> SqueezedFitMatrix(const FlashImageInfo& info, FlashMovie& movie, double factor);
    static std::uint16_t DefineRectShape(int width, int height, std::uint32_t color, FlashMovie& movie);
    static std::uint16_t DefineImagePart(const FlashImageInfo& info, int x, int y, int partWidth, int partHeight,
                                         FlashMovie& movie);
    static std::uint16_t DefineImageHalf(const FlashImageInfo& info, bool right, FlashMovie& movie);

protected:
    int D(const FlashMovie& movie) const { return static_cast<int>(m_slide * movie.frameRate); }
    int T(const FlashMovie& movie) const { return static_cast<int>(m_transition * movie.frameRate); }

private:
    int m_transition = 0;
    int m_slide = 0;
};

class FlashClipFrame : public FlashImageTrans {
public:
    void AddToMovie(std::uint16_t from, std::uint16_t to, FlashMovie& movie) override;
};
class FlashSingleImageTrans : public FlashImageTrans {
public:
    void AddToMovie(std::uint16_t from, std::uint16_t to, FlashMovie& movie) override;
};
class FlashImageAlphaTrans : public FlashImageTrans {
public:
    void AddToMovie(std::uint16_t from, std::uint16_t to, FlashMovie& movie) override;
};
class FlashImageSlideTrans : public FlashImageTrans {
public:
    void AddToMovie(std::uint16_t from, std::uint16_t to, FlashMovie& movie) override;

private:
    std::uint16_t m_mask = 0;
    bool m_maskDefined = false;
};
class FlashImageIrisTrans : public FlashImageTrans {
public:
    void AddToMovie(std::uint16_t from, std::uint16_t to, FlashMovie& movie) override;

private:
    bool m_plateDefined = false;
    std::uint16_t m_plate = 0;
};
class FlashImageStretchTrans : public FlashImageTrans {
public:
    void AddToMovie(std::uint16_t from, std::uint16_t to, FlashMovie& movie) override;
};
class FlashImageTransDoors : public FlashImageTrans {
public:
    void AddToMovie(std::uint16_t from, std::uint16_t to, FlashMovie& movie) override;
};

/// The transition of a slide's transition name (the builder's names; any other: the plain cut).
std::unique_ptr<FlashImageTrans> ChooseFlashTransition(int slide, const std::u16string& name);

inline constexpr UINT IDS_FLASH_DOORS = 21689;
inline constexpr UINT IDS_FLASH_FADE = 21618;
inline constexpr UINT IDS_FLASH_IRIS = 21691;
inline constexpr UINT IDS_FLASH_SLIDE = 21620;
inline constexpr UINT IDS_FLASH_STRETCH = 21690;
inline constexpr UINT IDS_FLASH_RANDOM = 10371;

class FlashMovieBuilder {
public:
    FlashMovieBuilder(int height, int width);
    void SetBackgroundColor(std::uint32_t packed);
    void SetOrder(int mode);
    void SetFrameRate(int fps) { m_fps = fps; }
    void SetStretch(bool stretch) { m_movie.SetStretch(stretch); }
    bool GetFittedSize(int width, int height, int* fittedWidth, int* fittedHeight) const;
    /// The transition stays the caller's; none: a plain cut of the builder's own.
    void AddImage(const FlashImageInfo& image, FlashImageTrans* transition);
    bool Build(const std::u16string& path);

    bool showButtons = false;
    bool repeat = false;
    bool manualAdvance = false;

    swf::FTagList& Tags() { return m_tags; }
    FlashMovie& Movie() { return m_movie; }

private:
    void AddNavigationButtons();

    struct Entry {
        std::uint16_t image;
        FlashImageTrans* transition;
    };
    swf::FTagList m_tags;
    FlashMovie m_movie{m_tags};
    std::vector<Entry> m_slides;
    std::vector<std::unique_ptr<FlashImageTrans>> m_ownCuts;
    int m_fps = 30;
    int m_order = 0;
};

} // namespace orquil::presentations
