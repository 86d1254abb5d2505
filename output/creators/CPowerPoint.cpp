/*
 * Drives the presentation program through numbered automation calls to turn a list of pictures
 * into slides. BuildPresentation obtains the application, opens or creates a presentation and
 * calls BuildSlide until the shared position in images reaches the end, then sets the timing.
 * BuildSlide divides the slide into cells, gets a file for each picture from
 * DevelopedPictureFiles, fits it with FitRectToImage and writes texts through ApplyTextSettings.
 * The measured caption height is carried from slide to slide within one build.
 */
#include "output/creators/CPowerPoint.h"

#include "output/creators/DevelopedPictureFiles.h"

#include "imageio/Image.h"
#include "platform/base/Text.h"
#include "platform/base/WinMath.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace orquil::creators {

namespace {

using V = AutomationValue;

bool FileExists(const std::u16string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(orquil::text::Utf16ToUtf8(path).c_str(), &st) == 0;
}

bool DecoderPictureSize(const std::u16string& path, int& width, int& height)
{
    // Only the header: the decoder plug-ins read the page information without the pixels.
    Image image(path.c_str(), 0);
    // A file whose header gives no format or no positive size for its first page counts as
    // unreadable, so FitRectToImage is not given a zero to divide by.
    if (image.ReadAllPageInfo() != IMAGE_OK || image.GetFormatCode() == 0)
        return false;
    width = image.GetNativeWidth(0);
    height = image.GetNativeHeight(0);
    return width > 0 && height > 0;
}

std::int32_t PointSize(const PPTTextSettings& settings, std::int32_t dpi)
{
    // Converts pixels to points and turns the negative height positive: -16 at 96 dpi gives 12. A
    // dpi of zero or less is taken as 72, which leaves the number as it is.
    return -MulDiv(settings.height, 72, dpi > 0 ? dpi : 72);
}

V Box(int value)
{
    return V::R4(static_cast<float>(value));
}

} // namespace

CPowerPoint::CPowerPoint()
{
    title.textTemplate = orquil::lang::LoadString(21410);
    caption.textTemplate = orquil::lang::LoadString(21409);
    notes.textTemplate = orquil::lang::LoadString(21408);
    caption.fill = true;
    // The fill flag of notes stays off, and ApplyTextSettings reads fillColor only when it is on,
    // so this colour shows only after a caller sets the flag.
    notes.fillColor = 0x0000FF;
    notes.alignment = 1;
}

CPowerPoint::~CPowerPoint() = default;

bool CreatePowerPointDispatch(COleDispatchDriver& driver, HWND owner)
{
    COleException error;
    if (driver.CreateDispatch(kPresentationProgId, &error))
        return true;
    char text[64];
    // The status passes through a 32-bit unsigned type first: a negative code widened directly to
    // a 64-bit long would print sixteen digits instead of the eight the format is meant for.
    std::snprintf(text, sizeof text, "CreateDispatch() failed w/err 0x%08lx",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(error.status)));
    const std::u16string message = orquil::text::Utf8ToUtf16(text);
    MessageBoxW(owner, message.c_str(), nullptr, MB_OK | MB_SETFOREGROUND);
    return false;
}

bool CPowerPoint::StartApplication()
{
    // This object is apart from the one BuildPresentation makes for itself; holding it keeps the
    // application connection alive between the wizard's start and the build.
    m_application = std::make_unique<COleDispatchDriver>();
    return CreatePowerPointDispatch(*m_application);
}

std::u16string CPowerPoint::ComposeText(const std::u16string& path, int kind) const
{
    // A kind other than kNotesText and kTitleText falls to the caption settings.
    const PPTTextSettings& settings = kind == kNotesText ? notes : kind == kTitleText ? title : caption;
    return expandTemplate ? expandTemplate(settings.textTemplate, path) : settings.textTemplate;
}

void ApplyTextSettings(COleDispatchDriver& shape, const std::u16string& text, const PPTTextSettings& settings,
                       std::int32_t pointSize)
{
    COleDispatchDriver frame = shape.Get(121);
    COleDispatchDriver range = frame.Get(2004);
    // The text goes in before the formatting, which is then applied to the range that holds it.
    range.Put(0, V::Bstr(text));
    range.Get(2023).Put(2003, V::I4(settings.alignment));
    COleDispatchDriver font = range.Get(2022);
    font.Put(2015, V::Bstr(settings.faceName));
    font.Put(2014, V::R4(static_cast<float>(pointSize)));
    // On is sent as -1 and off as 0. Only a weight of exactly 700 turns this on, so 600 goes out
    // as 0 just like 400.
    font.Put(2004, V::I4(settings.weight == 700 ? -1 : 0));
    font.Put(2005, V::I4(settings.italic ? -1 : 0));
    font.Put(2008, V::I4(settings.underline ? -1 : 0));
    font.Get(2003).Put(0, V::I4(static_cast<std::int32_t>(settings.textColor)));
    if (settings.fill) {
        COleDispatchDriver fill = shape.Get(107);
        fill.InvokeHelper(15, DISPATCH_METHOD, kVtEmpty);
        fill.Get(101).Put(0, V::I4(static_cast<std::int32_t>(settings.fillColor)));
    }
}

// Shrinks one side of the box and centres the result. A 400 x 200 picture in a 300 x 200 box takes
// the full width: its height becomes 150 and the top moves down by 25. A 100 x 200 picture there
// keeps the height, becomes 100 wide and moves right by 100. A picture without a positive size
// leaves the box as it was.
void FitRectToImage(int width, int height, RECT& box)
{
    if (width <= 0 || height <= 0)
        return;
    const int bw = box.right - box.left;
    const int bh = box.bottom - box.top;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    bool toWidth = false;
    // When box and picture lie in opposite directions the answer is fixed: height limits an
    // upright picture in a wide box, width a wide picture in an upright one. Otherwise the height
    // or width that would result is compared with the room there is.
    if (bw >= bh)
        toWidth = w < h ? false : static_cast<float>(bh) > h / w * static_cast<float>(bw);
    else
        toWidth = w > h ? true : !(static_cast<float>(bw) > w / h * static_cast<float>(bh));
    if (toWidth) {
        const int nh = static_cast<int>(h / w * static_cast<float>(bw));
        box.top += (bh - nh) / 2;
        box.bottom = box.top + nh;
    } else {
        const int nw = static_cast<int>(w / h * static_cast<float>(bh));
        box.left += (bw - nw) / 2;
        box.right = box.left + nw;
    }
}

void CPowerPoint::BuildPresentation()
{
    COleDispatchDriver application;
    if (!CreatePowerPointDispatch(application))
        return;
    application.Put(2030, V::I4(1));
    COleDispatchDriver presentations = application.Get(2001);
    COleDispatchDriver presentation;
    // The choices fall through in order: an existing presentation that is missing on disk leads to
    // the template if one is in use, and a missing template leads to an empty presentation.
    if (!createNew && FileExists(presentationPath))
        presentation = presentations.Call(2005, {V::Bstr(presentationPath), V::I4(0), V::I4(-1), V::I4(-1)});
    else if (useTemplate && FileExists(templatePath))
        presentation = presentations.Call(2004, {V::Bstr(templatePath), V::I4(0), V::I4(-1), V::I4(-1)});
    else
        presentation = presentations.Call(2003, {V::I4(1)});
    // With no pictures the presentation is still opened or created, but no slide or setting is
    // touched. BuildSlide relies on this, as it reads images[next] without a check.
    if (images.empty())
        return;

    // An index outside the table is pulled to its nearest end: -1 selects the single picture, 10
    // the grid of nine.
    const PPTSlideLayout& layout =
        kSlideLayouts[std::clamp(layoutIndex, 0, static_cast<std::int32_t>(std::size(kSlideLayouts)) - 1)];
    // BuildSlide fetches shape 1 for the title under this same condition, so the two tests must
    // stay alike.
    m_slideLayoutValue = title.enabled && layout.pictures == 1 ? 11 : 12;
    // Each build measures its caption height anew, since the caption settings may have changed
    // since the last one.
    m_firstCaption = true;
    const AutomationValue slidesValue = presentation.InvokeHelper(2011, DISPATCH_PROPERTYGET, kVtVariant);
    if (slidesValue.vt != kVtDispatch || !slidesValue.object)
        return;
    COleDispatchDriver slides(slidesValue.object);
    std::int32_t index = 1;
    // New slides go after the last one: with 4 slides present the first new index is 5. In the
    // other cases they start at 1.
    if (!createNew && insertPosition == 1)
        index = slides.InvokeHelper(11, DISPATCH_PROPERTYGET, kVtI4).i4 + 1;
    // The developed copies live until the presentation program has taken every picture in.
    DevelopedPictureFiles files;
    std::size_t next = 0;
    // The index moves on only while pictures are left, so it ends on the last slide built. Seven
    // pictures in a grid of four make two slides: next goes from 0 to 4 to 7, and index stops at
    // 2.
    while (next < images.size()) {
        BuildSlide(slides, index, next, files);
        if (next < images.size())
            ++index;
    }
    for (std::int32_t k = 1; k <= index; ++k) {
        COleDispatchDriver slide = slides.Call(0, {V::I4(k)});
        COleDispatchDriver timing = slide.Get(2005);
        timing.Put(2006, V::I4(513));
        timing.Put(2004, V::I4(1));
        timing.Put(2005, V::R4(static_cast<float>(secondsPerSlide)));
    }
    COleDispatchDriver settings = presentation.Get(2015);
    settings.Put(2010, V::I4(3));
    settings.Put(2009, V::I4(1));
    settings.Put(2014, V::I4(1));
    settings.Put(2007, V::I4(2));
}

// Expects next to be below images.size() and moves it past every picture given a cell, including
// those that could not be loaded. Title and notes are written only in the single-picture layout,
// where their text can refer to one picture.
void CPowerPoint::BuildSlide(COleDispatchDriver& slides, std::int32_t index, std::size_t& next,
                             DevelopedPictureFiles& files)
{
    const PPTSlideLayout& layout =
        kSlideLayouts[std::clamp(layoutIndex, 0, static_cast<std::int32_t>(std::size(kSlideLayouts)) - 1)];
    RECT area{30, 20, 690, 520};
    const std::int32_t titleSize = PointSize(title, dpi);
    const std::int32_t captionSize = PointSize(caption, dpi);
    const std::int32_t notesSize = PointSize(notes, dpi);
    COleDispatchDriver slide = slides.Call(2004, {V::I4(index), V::I4(m_slideLayoutValue)});
    const bool withTitle = title.enabled && layout.pictures == 1;
    if (withTitle) {
        const std::u16string text = ComposeText(images[next], kTitleText);
        const RECT box{area.left, area.top, area.right, area.top + titleSize};
        area.top = box.bottom + 15;
        COleDispatchDriver shape = slide.Get(2003).Call(0, {V::I4(1)});
        shape.Put(111, Box(box.left));
        shape.Put(123, Box(box.top));
        shape.Put(128, Box(box.right - box.left));
        shape.Put(109, Box(box.bottom - box.top));
        ApplyTextSettings(shape, text, title, titleSize);
    }
    if (notes.enabled && layout.pictures == 1) {
        const std::u16string text = ComposeText(images[next], kNotesText);
        COleDispatchDriver target = slide.Get(2022).Get(2003).Get(2007).Call(0, {V::I4(2)});
        ApplyTextSettings(target, text, notes, notesSize);
    }
    // The last slide may be short: with seven pictures and next at 4, a grid of four gets 3 and
    // its last cell stays empty.
    int remaining = static_cast<int>(std::min<std::size_t>(images.size() - next, static_cast<std::size_t>(layout.pictures)));
    // The area is 660 x 500 units when there is no title. The 2 x 3 grid then has cells of 220 x
    // 250, and the middle cell of its second row starts at x 250, y 270; with margins of 15 its
    // picture box runs from 265, 285 to 455, 505.
    const int cellWidth = (area.right - area.left) / layout.columns;
    const int cellHeight = (area.bottom - area.top) / layout.rows;
    for (int r = 1; r <= layout.rows && remaining > 0; ++r) {
        for (int c = 1; c <= layout.columns && remaining > 0; ++c) {
            COleDispatchDriver shapes = slide.Get(2003);
            const int x = 30 + (c - 1) * cellWidth;
            const int y = 20 + (r - 1) * cellHeight;
            RECT picture{x + 15, y + 15, x + cellWidth - 15, y + cellHeight - 15};
            if (withTitle)
                picture.top += titleSize + 15;
            RECT captionBox{};
            if (caption.enabled) {
                // The caption takes the bottom of the picture box and a gap of 15 stays above it:
                // at size 11 and a bottom of 505 it starts at 494, and the picture ends at 479.
                captionBox = RECT{picture.left, picture.bottom - captionSize, picture.right, picture.bottom};
                picture.bottom -= captionSize + 15;
            }
            const std::u16string& path = images[next];
            int width = 0, height = 0;
            std::u16string file;
            bool loaded = false;
            // Only a developed copy comes back with its size; a file handed over as itself still
            // has to be measured, by the callback if one is set.
            switch (files.FileFor(path, file, width, height)) {
            case DevelopedPictureFiles::HandOver::Developed: loaded = true; break;
            case DevelopedPictureFiles::HandOver::Itself:
                loaded = pictureSize ? pictureSize(path, width, height) : DecoderPictureSize(path, width, height);
                break;
            case DevelopedPictureFiles::HandOver::Failed: break; // its cell stays empty, as for an unreadable file
            }
            // FileFor leaves file equal to path unless it made a copy, so this comparison keeps
            // temporary copies from being linked. The two flags passed below are opposites.
            const bool link = linkPictures && file == path;
            if (loaded) {
                FitRectToImage(width, height, picture);
                shapes.Call(15,
                            {V::Bstr(file), V::I4(link ? 1 : 0), V::I4(link ? 0 : 1), Box(picture.left),
                             Box(picture.top), Box(picture.right - picture.left), Box(picture.bottom - picture.top)});
                if (caption.enabled) {
                    const std::u16string text = ComposeText(path, kCaptionText);
                    // The first caption is asked for at the text size. The height the program then
                    // reports for it is stored and requested for the later captions of the build.
                    const float h = m_firstCaption ? static_cast<float>(captionSize) : m_captionHeight;
                    COleDispatchDriver shape =
                        shapes.Call(19, {V::I4(1), Box(captionBox.left), Box(captionBox.top),
                                         Box(captionBox.right - captionBox.left), V::R4(h)});
                    ApplyTextSettings(shape, text, caption, captionSize);
                    if (m_firstCaption) {
                        m_captionHeight = shape.InvokeHelper(109, DISPATCH_PROPERTYGET, kVtR4).r4;
                        m_firstCaption = false;
                    }
                }
            }
            // The position advances for a failed picture too; otherwise the loop in
            // BuildPresentation would try it again without end.
            ++next;
            --remaining;
        }
    }
}

} // namespace orquil::creators
