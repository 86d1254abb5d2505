/*
 * Converts DIB sections to packed DIBs and 32-bit copies, edits alpha in place, and supplies icons
 * for file types and plug-in files. The alpha functions reach the pixels through Pixels32, which
 * turns away anything but a 32-bit section. File-type icons come from the theme or are drawn here,
 * and stay in a SystemImageList under indexes that callers may keep. Plug-in icons are read
 * straight from the ELF file, with section sizes checked against the file before memory is taken.
 * Returned bitmaps and memory blocks belong to the caller.
 */
#include "core/ui/BitmapFunctions.h"

#include "platform/base/Text.h"
#include "platform/gdi/CDC.h"

#include <QGuiApplication>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <mutex>
#include <string>

namespace {

constexpr char kIconSection[] = ".orquil.icon";
// 4 MiB; ReadIconSection refuses a larger section before it allocates a buffer for it.
constexpr std::uint64_t kMaxIconBytes = 4 << 20;
constexpr char kGenericMimeType[] = "application/octet-stream";

std::atomic<int (*)()> g_depthSource{nullptr};

// The theme's icon of a type: its own, its family's ("image-x-generic"), then the plain name.
QIcon ThemeIconOfType(const std::string& mimeType)
{
    QString plain = QString::fromStdString(mimeType);
    // Gives a name to try even when the MIME database does not know the type: "image/png" becomes
    // "image-png".
    plain.replace(u'/', u'-');
    const QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(mimeType));
    for (const QString& name : {type.iconName(), type.genericIconName(), plain}) {
        if (name.isEmpty())
            continue;
        QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull())
            return icon;
    }
    // A null icon makes IndexOfMimeType draw one itself, except for "inode/" types.
    return {};
}

// The program's own file icon, for a desktop without an icon theme: a page with a folded corner,
// holding a landscape for pictures and lines of text for anything else.
QIcon OwnFileTypeIcon(const std::string& mimeType)
{
    constexpr int kSide = 64;
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the area around the page must be cleared before
    // anything is drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF page(12.5, 4.5, 40, 56);
    const qreal fold = 12;
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    // The outline cuts across the top right corner, from (40.5, 4.5) to (52.5, 16.5); the darker
    // triangle drawn later fills the fold below that cut.
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    painter.setPen(QPen(QColor(96, 96, 96), 2));
    painter.setBrush(QColor(250, 250, 250));
    painter.drawPath(outline);
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    painter.setBrush(QColor(210, 210, 210));
    painter.drawPath(corner);
    painter.setPen(Qt::NoPen);
    if (mimeType.rfind("image/", 0) == 0) {
        const QRectF sky(page.left() + 5, page.top() + 20, page.width() - 10, 28);
        painter.setBrush(QColor(120, 170, 230));
        painter.drawRect(sky);
        painter.setBrush(QColor(250, 210, 60));
        painter.drawEllipse(QPointF(sky.right() - 8, sky.top() + 7), 4, 4);
        painter.setBrush(QColor(60, 140, 70));
        painter.drawPolygon(QPolygonF({QPointF(sky.left(), sky.bottom()), QPointF(sky.left() + 11, sky.top() + 9),
                                       QPointF(sky.left() + 20, sky.bottom() - 8),
                                       QPointF(sky.left() + 25, sky.bottom() - 12), QPointF(sky.right(), sky.bottom())}));
    } else {
        painter.setBrush(QColor(150, 150, 150));
        // Five bars 7 units apart: the last starts at 4.5 + 20 + 28 = 52.5 and ends at 55.5,
        // inside the page's bottom edge at 60.5. It is shorter, like the end of a paragraph.
        for (int line = 0; line < 5; ++line)
            painter.drawRect(QRectF(page.left() + 6, page.top() + 20 + line * 7, line == 4 ? 16 : 28, 3));
    }
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

// The pixels of a 32-bit section, or null.
BYTE* Pixels32(HBITMAP bitmap, std::size_t& count)
{
    DIBSECTION ds;
    // Only a DIB section fills a whole DIBSECTION; for other bitmaps GetObject answers a different
    // size, and they are refused here.
    if (GetObject(bitmap, sizeof ds, &ds) != static_cast<int>(sizeof ds) || ds.dsBm.bmBitsPixel != 32 ||
        !ds.dsBm.bmBits)
        return nullptr;
    // Rows of 32-bit pixels need no padding to reach a 4-byte boundary, so the pixels form one run
    // that callers walk without a stride.
    count = static_cast<std::size_t>(ds.dsBm.bmWidth) * static_cast<std::size_t>(ds.dsBm.bmHeight);
    return static_cast<BYTE*>(ds.dsBm.bmBits);
}

bool ReadAt(std::ifstream& file, std::uint64_t offset, void* out, std::size_t size)
{
    // A fail state left by an earlier read would make the seek and the read do nothing.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    // A short read counts as failure, so callers never use a partly filled structure.
    return static_cast<std::size_t>(file.gcount()) == size;
}

// Finds the section by walking the section headers and comparing names from the section name
// table. The first section of that name decides: if it is too large or does not fit in the file,
// the result is empty and the search ends.
QByteArray ReadIconSection(const std::string& path, const std::string& sectionName)
{
    std::ifstream file(path, std::ios::binary);
    file.seekg(0, std::ios::end);
    // tellg answers -1 for a file that did not open; it is clamped to 0 here and the stream itself
    // is tested below.
    const std::uint64_t fileSize = static_cast<std::uint64_t>(std::max<std::streamoff>(file.tellg(), 0));
    Elf64_Ehdr header{};
    // Only 64-bit ELF files with the expected section header size pass. The last test also refuses
    // a file without section headers, since no index is below an e_shnum of 0.
    if (!file || !ReadAt(file, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shstrndx >= header.e_shnum)
        return {};
    auto sectionAt = [&](std::uint16_t index, Elf64_Shdr& section) {
        return ReadAt(file, header.e_shoff + std::uint64_t{index} * sizeof section, &section, sizeof section);
    };
    Elf64_Shdr names{};
    // The offset is tested first so that the subtraction cannot wrap, and adding offset and size,
    // which could overflow, is avoided. With a file of 1000 bytes and an offset of 900, a size of
    // 200 exceeds the remaining 100 and is refused.
    if (!sectionAt(header.e_shstrndx, names) || names.sh_offset > fileSize || names.sh_size > fileSize - names.sh_offset)
        return {};
    std::string nameTable(names.sh_size, '\0');
    if (!ReadAt(file, names.sh_offset, nameTable.data(), nameTable.size()))
        return {};
    for (std::uint16_t index = 0; index < header.e_shnum; ++index) {
        Elf64_Shdr section{};
        if (!sectionAt(index, section))
            return {};
        // The name offset must lie inside the table. The std::string ends in a NUL of its own, so
        // strcmp stops even if the table's last name is unterminated. The whole name must match,
        // so ".orquil.icon" does not find ".orquil.icon.1".
        if (section.sh_name >= nameTable.size() || std::strcmp(nameTable.c_str() + section.sh_name, sectionName.c_str()) != 0)
            continue;
        if (section.sh_size > kMaxIconBytes || section.sh_offset > fileSize || section.sh_size > fileSize - section.sh_offset)
            return {};
        QByteArray bytes(static_cast<qsizetype>(section.sh_size), '\0');
        if (!ReadAt(file, section.sh_offset, bytes.data(), static_cast<std::size_t>(bytes.size())))
            return {};
        return bytes;
    }
    return {};
}

} // namespace

int GetDibColorCount(const void* header)
{
    if (!header)
        return 0;
    DWORD size;
    // Both header kinds begin with their own size in 4 bytes, which tells them apart before any
    // other field is read.
    std::memcpy(&size, header, 4);
    int bits;
    DWORD used = 0;
    if (size == sizeof(BITMAPCOREHEADER)) {
        bits = static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount;
    } else {
        const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
        bits = info->biBitCount;
        used = info->biClrUsed;
    }
    // A stated count wins over the depth: an 8-bit header with biClrUsed 16 has 16 entries, not
    // 256.
    if (used)
        return static_cast<int>(used);
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

int GetDibPaletteSize(const void* header)
{
    if (!header)
        return 0;
    DWORD size;
    std::memcpy(&size, header, 4);
    // A full 8-bit table takes 256 × 3 = 768 bytes after a core header and 256 × 4 = 1024 after an
    // info header.
    return GetDibColorCount(header) * (size == sizeof(BITMAPCOREHEADER) ? 3 : 4);
}

HGLOBAL BitmapToPackedDib(HBITMAP bitmap, HPALETTE)
{
    DIBSECTION ds;
    if (GetObject(bitmap, sizeof ds, &ds) != static_cast<int>(sizeof ds))
        return nullptr;
    BITMAPINFOHEADER header;
    header.biSize = sizeof header;
    header.biWidth = ds.dsBm.bmWidth;
    header.biHeight = ds.dsBm.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = ds.dsBm.bmBitsPixel == 15 || ds.dsBm.bmBitsPixel == 16 ? 24 : ds.dsBm.bmBitsPixel;
    header.biCompression = BI_RGB;
    // The header and colour table first, so GetDIBits can complete them.
    const std::size_t tableBytes = 256 * sizeof(RGBQUAD);
    // Leaves room for the largest table a depth implies, 256 entries, because GetDIBits may write
    // colours behind the header.
    std::vector<BYTE> info(sizeof header + tableBytes);
    std::memcpy(info.data(), &header, sizeof header);
    auto* infoHeader = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    if (!GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(header.biHeight), nullptr,
                   reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS))
        return nullptr;
    // Uncompressed DIBs may leave biSizeImage at 0, but the allocation below needs the real byte
    // count.
    if (infoHeader->biSizeImage == 0)
        infoHeader->biSizeImage = static_cast<DWORD>(DibStride(infoHeader->biWidth, infoHeader->biBitCount) *
                                                     static_cast<std::size_t>(std::abs(infoHeader->biHeight)));
    const std::size_t colorBytes = static_cast<std::size_t>(GetDibPaletteSize(infoHeader));
    // A 10 × 10 bitmap of 16 bits is packed at 24: 30 bytes a row, padded to 32, make 320 bytes,
    // and with the 40-byte header and no colour table the block is 360.
    HGLOBAL block = GlobalAlloc(GHND, sizeof header + colorBytes + infoHeader->biSizeImage);
    if (!block)
        return nullptr;
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    std::memcpy(bytes, info.data(), sizeof header + colorBytes);
    // The second call writes the pixels directly behind the header and table. Zero rows means
    // failure, and the block is freed here because the caller gets no handle to it.
    const int rows = GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(std::abs(infoHeader->biHeight)),
                               bytes + sizeof header + colorBytes, reinterpret_cast<BITMAPINFO*>(bytes), DIB_RGB_COLORS);
    GlobalUnlock(block);
    if (rows == 0) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

HBITMAP CopyBitmapRect(HBITMAP bitmap, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // The target exists before the source is examined, so every failure from here on has to delete
    // it.
    HBITMAP copy = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    if (!copy)
        return nullptr;
    DIBSECTION ds;
    if (GetObject(bitmap, sizeof ds, &ds) != static_cast<int>(sizeof ds)) {
        DeleteObject(copy);
        return nullptr;
    }
    CDC source, target;
    HBITMAP readable = bitmap;
    HBITMAP converted = nullptr;
    if (ds.dsBm.bmBitsPixel != 24 && ds.dsBm.bmBitsPixel != 32) {
        // Only 24 and 32-bit sections can be selected: read others as 32 bits first.
        info.bmiHeader.biWidth = ds.dsBm.bmWidth;
        info.bmiHeader.biHeight = ds.dsBm.bmHeight;
        void* bits = nullptr;
        converted = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // GetDIBits may write to the header it is given, so it works on a copy.
        BITMAPINFO request = info;
        if (!converted || !GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(ds.dsBm.bmHeight), bits, &request,
                                     DIB_RGB_COLORS)) {
            DeleteObject(converted);
            DeleteObject(copy);
            return nullptr;
        }
        readable = converted;
    }
    source.SelectObject(readable);
    target.SelectObject(copy);
    // x and y select the part in the source; it lands at the origin of the copy.
    const BOOL copied = target.BitBlt(0, 0, width, height, &source, x, y, SRCCOPY);
    if (converted)
        DeleteObject(converted);
    if (!copied) {
        DeleteObject(copy);
        return nullptr;
    }
    return copy;
}

int GetScreenColorDepth()
{
    int depth = 0;
    // Loaded once into a local, so the pointer tested is the one called even if another thread
    // changes the source in between.
    if (int (*source)() = g_depthSource.load())
        depth = source();
    else if (QGuiApplication::instance() && QGuiApplication::primaryScreen())
        depth = QGuiApplication::primaryScreen()->depth();
    if (depth == 15)
        return 16;
    // Depths of 30 and 32 are both answered as 24.
    return depth > 24 ? 24 : depth;
}

void SetScreenColorDepthSource(int (*source)())
{
    g_depthSource.store(source);
}

// Works in place and rounds down: a channel of 200 at alpha 128 becomes 200 × 128 / 255 = 100.
// Without opaqueKey a second call would multiply again and give 50, so call it once per bitmap.
int AdjustBitmapAlpha(HBITMAP bitmap, BOOL opaqueKey)
{
    std::size_t count = 0;
    BYTE* pixel = Pixels32(bitmap, count);
    if (!pixel)
        return 0;
    BYTE key[3] = {};
    for (std::size_t i = 0; i < count; ++i, pixel += 4) {
        if (opaqueKey)
            pixel[3] = 255;
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<BYTE>(pixel[c] * pixel[3] / 255);
        if (opaqueKey) {
            // The key is taken from the first pixel before any comparison, so that pixel always
            // matches itself and becomes transparent. With alpha at 255 the multiplication above
            // left the colours unchanged, so the comparison uses the original ones.
            if (i == 0)
                std::memcpy(key, pixel, 3);
            if (std::memcmp(key, pixel, 3) == 0)
                pixel[3] = 0;
        }
    }
    return 1;
}

// One pixel with a nonzero alpha is enough, so a fully opaque section also answers true; a section
// whose alpha bytes are all 0 counts as having none.
bool BitmapHasAlpha(HBITMAP bitmap)
{
    std::size_t count = 0;
    const BYTE* pixel = Pixels32(bitmap, count);
    if (!pixel)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (pixel[4 * i + 3] != 0)
            return true;
    return false;
}

// Sets the alpha bytes alone; the colours are not premultiplied to match.
int SetBitmapAlpha(HBITMAP bitmap, BYTE alpha)
{
    std::size_t count = 0;
    BYTE* pixel = Pixels32(bitmap, count);
    if (!pixel)
        return 0;
    for (std::size_t i = 0; i < count; ++i)
        pixel[4 * i + 3] = alpha;
    return 1;
}

int SystemImageList::IndexOfMimeType(const std::string& mimeType)
{
    if (const auto it = m_indexes.find(mimeType); it != m_indexes.end())
        return it->second;
    QIcon icon = ThemeIconOfType(mimeType);
    // Without a theme (a fresh desktop) a file's cell must still show what kind of file it holds;
    // folders keep the list's own folder shape.
    if (icon.isNull() && mimeType.rfind("inode/", 0) != 0)
        icon = OwnFileTypeIcon(mimeType);
    // A null icon is stored too, so a folder type missing from the theme is looked up only once.
    return Add(mimeType, icon);
}

int SystemImageList::Add(const std::string& mimeType, const QIcon& icon)
{
    if (const auto it = m_indexes.find(mimeType); it != m_indexes.end()) {
        // Replacing in place keeps the index already handed out. Entries are never removed, so the
        // vector only grows and old indexes stay right.
        m_icons[static_cast<std::size_t>(it->second)] = icon;
        return it->second;
    }
    m_icons.push_back(icon);
    const int index = static_cast<int>(m_icons.size()) - 1;
    m_indexes.emplace(mimeType, index);
    return index;
}

QIcon SystemImageList::Icon(int index) const
{
    // An index outside the list, negative ones included, gives a null icon.
    return index >= 0 && index < Count() ? m_icons[static_cast<std::size_t>(index)] : QIcon();
}

HIMAGELIST GetSystemImageList(bool smallIcons)
{
    // Each list numbers its types in its own order of first use, so an index from one must not be
    // used in the other.
    static SystemImageList small, large;
    return smallIcons ? &small : &large;
}

int GetGenericFileIconIndex()
{
    // The index belongs to the small list, which adds the type on this first call if needed.
    static const int index = GetSystemImageList(true)->IndexOfMimeType(kGenericMimeType);
    return index;
}

QIcon ExtractFileIcon(const std::u16string& file, int index, bool large)
{
    if (index < 0)
        return {};
    // Icon 0 is ".orquil.icon", every further one ".orquil.icon.<index>".
    std::string section = kIconSection;
    if (index > 0)
        section += "." + std::to_string(index);
    const QByteArray png = ReadIconSection(orquil::text::Utf16ToUtf8(file), section);
    QImage image;
    // A missing, oversized or empty section arrives here as an empty array; bytes that do not
    // decode as PNG give the same null icon.
    if (png.isEmpty() || !image.loadFromData(png, "PNG"))
        return {};
    const int side = large ? 32 : 16;
    // The aspect ratio is kept, so a 64 × 32 picture becomes 32 × 16 when large is set.
    return QIcon(QPixmap::fromImage(image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

COLORREF LightenColor(COLORREF color, double factor)
{
    if (factor <= 0 || factor > 1)
        return color;
    auto lighten = [factor](int c) {
        // Adding 0.5 before the cast rounds to nearest: 100 with factor 0.5 gives 100 + 77.5 + 0.5
        // = 178.
        const int value = static_cast<int>(c + (255 - c) * factor + 0.5);
        return value > 255 ? 255 : value;
    };
    return RGB(static_cast<BYTE>(lighten(GetRValue(color))), static_cast<BYTE>(lighten(GetGValue(color))),
               static_cast<BYTE>(lighten(GetBValue(color))));
}
