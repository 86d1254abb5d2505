#pragma once
// A slide drawn into a picture of the show's size: background, the picture placed and the caption
// bands. The CPU engine keeps these pictures as its surfaces; the GPU engine uploads them.

#include "output/slideshow/SlideShowItem.h"

#include <QFont>
#include <QImage>
#include <QRect>

class QPainter;

namespace orquil::slideshow {

/// Height of the play control bar across the top of the CPU engine's show.
inline constexpr int kPlayBarHeight = 34;

/// Where a picture of the size goes in the rectangle: enlarged to fit with stretch, shrunk to fit
/// when larger, centred.
QRect PlacePicture(QSize picture, QSize area, bool stretch);

enum class CaptionKind { Header, TopText, Footer };
/// The box of a caption whose text measures textSize, in a W x H area: the header 8 pixels below
/// the top (42 with the bar shown), the footer 8 above the bottom; left, centred or right by align.
QRect PlaceCaption(CaptionKind kind, QSize textSize, QSize area, int align, bool barShown);

/// The top text's box when a header was drawn: moved 8 pixels below the header when the two
/// would overlap, keeping its height.
QRect StackTopText(const QRect& header, const QRect& topText);

/// The slide drawn over the area's size; a slide without a picture gives its background only.
/// Without captions the picture is drawn alone (a scene that shows the captions apart).
QImage DrawSlide(const CSlideShowItem& item, QSize area, bool stretch, bool barShown, int effect,
                 bool withCaptions = true);
/// The slide's picture filling the area's height, centred and cut at the sides when it is wider
/// (the pan and zoom's picture), over the slide's background, without captions.
QImage DrawSlideFillingHeight(const CSlideShowItem& item, QSize area, int effect);
/// The same into a painter at the rectangle.
void DrawSlideInto(QPainter& painter, const CSlideShowItem& item, const QRect& rect, bool stretch, bool barShown,
                   int effect, bool withCaptions = true);

/// The slide's captions alone, over the rectangle (the multi-picture scenes put them on each cell).
void DrawSlideCaptions(QPainter& painter, const CSlideShowItem& item, const QRect& rect, bool barShown);

/// The colour of a stored colour reference (0x00BBGGRR).
QColor ColorFromRef(COLORREF color);
/// A stored caption font as a Qt font (a height in pixels; 13 when it gives none), and back.
QFont FontFromLog(const SlideLogFont& log);
SlideLogFont LogFromFont(const QFont& font);

} // namespace orquil::slideshow
