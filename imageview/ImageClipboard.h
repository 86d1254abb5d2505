#pragma once
// Putting a picture on the clipboard: a decoded pixel buffer as a bitmap, or an image document
// decoded at full or a requested size as a bitmap with the file it came from. Receivers get the
// bitmap as "image/bmp" (a BMP file: 14-byte file header, then the packed bitmap byte for byte),
// the file as "text/uri-list" and as the file managers' "copied files" list, and the preferred drop
// effect "copy".

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <QByteArray>

#include <optional>
#include <string>

class Image;
class QMimeData;

inline constexpr UINT kClipboardProgressTitle = 3208;
inline constexpr UINT kClipboardProgressText = 3209;
inline constexpr UINT kClipboardDecodeFailedText = 3210;

/// Rotation flags of CopyImageToClipboard: a half turn, a quarter turn left, a quarter turn right.
inline constexpr DWORD kClipboardRotate180 = 8;
inline constexpr DWORD kClipboardRotateLeft = 2;
inline constexpr DWORD kClipboardRotateRight = 4;

/// The packed bitmap of a buffer: the 40-byte header, the colour table and the rows, each padded
/// to 4 bytes. Empty when the buffer has no pixels.
QByteArray PackedDIBBytes(const CDIBPtr& dib);
/// A BMP file around a packed bitmap: "BM", the file size, two reserved words and the offset of the
/// pixels after the header and colour table. Empty for a block too short to be a bitmap.
QByteArray BmpFileFromPackedDIB(const QByteArray& packed);
/// Whether a crop rectangle (edges inclusive) lies inside a page of the size, with left below right
/// and top below bottom.
bool IsInclusiveCropInside(const RECT& crop, int width, int height);
/// The crop (edges inclusive) that copies a view's selection of a page of the size: a selection
/// reaching past the page copies up to its last column and row. False for an empty selection,
/// which copies the whole page.
bool SelectionCropInside(const RECT& selection, int width, int height, RECT& crop);

/// The clipboard items: the bitmap, and for a named picture its file and the copy effect. Null
/// without a bitmap.
QMimeData* BuildImageClipboardData(const CDIBPtr& dib, const std::u16string& path);

/// The buffer on the clipboard as a bitmap. 16 bits per channel become 8; a crop rectangle (right
/// and bottom exclusive) cuts it first, a maximum size it exceeds shrinks it to fit. False when any
/// step fails or the clipboard refuses the bitmap.
bool CopyDIBToClipboard(const CDIBPtr& dib, const RECT* crop, const SIZE* maximum);

/// Decodes the page at 24 bits (at the target size when given), turned by the rotation flags and
/// cut to the crop rectangle (edges inclusive), and puts it on the clipboard with the file it came
/// from. The answer is whether the bitmap was accepted; a document read from a file is decoded
/// from a private copy of itself, the shown one stays untouched.
bool CopyImageToClipboard(Image* image, int page, const RECT* crop, const SIZE* target, HWND progressParent, HWND owner,
                          DWORD rotation, const std::u16string* developSettings);
