/*
 * Holds a bitmap as a header block with its colour table and, separately, the pixels. The pixels
 * can be a heap buffer, a DIB section, memory with a release callback, a parent's buffer or a list
 * of row blocks, and the destructor frees them according to where they came from. The header block
 * belongs to the object in every case. GetScanLine hides the layout and counts rows as they lie in
 * memory, while GetPixel and SetPixel24 count y from the other end.
 */
#include "imaging/CDIB.h"

#include "imaging/ImagingMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

constexpr std::size_t kRowBlockBytes = 4194304; // 4 MiB per block
constexpr std::align_val_t kRowAlign{16};

bool ValidDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 48 || bits == 64;
}

std::size_t RoundUp16(std::size_t v)
{
    return (v + 15) & ~std::size_t{15};
}

// Large buffers are cleared by every core: the clearing is also the first touch of their pages, and
// the kernel's page faults and zeroing then run in parallel instead of on the allocating thread.
// Chunks go to whoever is free, so a thread that starts late holds nothing up.
void ClearPixels(BYTE* bits, std::size_t size)
{
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    constexpr std::size_t kParallelSize = std::size_t{16} << 20;
    if (size < kParallelSize) {
        std::memset(bits, 0, size);
        return;
    }
    // Rounds up, so 16 MiB and one byte make 17 chunks, the last of them a single byte long.
    const auto chunks = static_cast<std::int64_t>((size + kChunk - 1) / kChunk);
#pragma omp parallel for schedule(dynamic)
    for (std::int64_t c = 0; c < chunks; ++c) {
        const std::size_t start = static_cast<std::size_t>(c) * kChunk;
        std::memset(bits + start, 0, std::min(kChunk, size - start));
    }
}

} // namespace

int GetNumColorsOfHeader(const BITMAPINFOHEADER* header)
{
    if (!header)
        return 0;
    // A stated colour count wins over the depth but is capped at 256. With 0 stated, 4 bits mean
    // 16 colours and depths above 8 mean none.
    if (header->biClrUsed != 0)
        return header->biClrUsed > 256 ? 256 : static_cast<int>(header->biClrUsed);
    return header->biBitCount <= 8 ? 1 << header->biBitCount : 0;
}

bool IsGreyPalette(const BITMAPINFOHEADER* header)
{
    if (!header || header->biBitCount > 8)
        return false;
    // The table starts biSize bytes after the header, so biSize has to match the real layout of
    // the block. The entries must be grey but may come in any order.
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
    const int n = GetNumColorsOfHeader(header);
    for (int i = 0; i < n; ++i)
        if (table[i].rgbBlue != table[i].rgbGreen || table[i].rgbGreen != table[i].rgbRed)
            return false;
    return true;
}

int GetPixelFormatOfHeader(const BITMAPINFOHEADER* header)
{
    if (!header)
        return PF_UNKNOWN;
    // Tested before the depth, because a 16-bit grey header would otherwise be taken for 5-5-5.
    if (header->biCompression == BI_GREY16)
        return PF_GREY16;
    switch (header->biBitCount) {
    case 1:
    case 4:
    // The format number is the depth plus 64 for grey or 128 for colour: 8-bit grey is 72, 8-bit
    // colour 136.
    case 8: return (IsGreyPalette(header) ? 64 : 128) + header->biBitCount;
    case 16: return PF_RGB555;
    case 24: return PF_RGB24;
    case 32: return PF_RGB32;
    case 64: return PF_RGB64;
    default: return PF_UNKNOWN;
    }
}

void CDIB::BuildHeader(int width, int height, int bitsPerPixel, int numColors, const RGBQUAD* palette, bool grey)
{
    // The smallest int is refused because std::abs cannot represent its positive value. The throw
    // comes before the allocation, so there is nothing to free.
    if (!ValidDepth(bitsPerPixel) || numColors < 0 || numColors > 256 || width == std::numeric_limits<int>::min() ||
        height == std::numeric_limits<int>::min())
        throw std::invalid_argument("CDIB geometry");
    // Without a palette the table is as large as the depth allows and is filled with a grey ramp
    // below: at 4 bits entry i is i * 17, at 1 bit the two entries are 0 and 255.
    if (bitsPerPixel <= 8 && !palette)
        numColors = 1 << bitsPerPixel;
    auto* block = new BYTE[sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(numColors)]();
    m_header = reinterpret_cast<BITMAPINFOHEADER*>(block);
    m_header->biSize = sizeof(BITMAPINFOHEADER);
    m_header->biWidth = width;
    m_header->biHeight = height;
    m_header->biPlanes = 1;
    m_header->biBitCount = static_cast<WORD>(bitsPerPixel);
    m_header->biCompression = bitsPerPixel >= 48 ? BI_RGB16 : (grey ? BI_GREY16 : BI_RGB);
    m_header->biClrUsed = static_cast<DWORD>(numColors);
    m_header->biClrImportant = static_cast<DWORD>(numColors);
    auto* table = reinterpret_cast<RGBQUAD*>(block + sizeof(BITMAPINFOHEADER));
    if (palette) {
        std::memcpy(table, palette, 4 * static_cast<std::size_t>(numColors));
    } else if (numColors > 1) {
        for (int i = 0; i < numColors; ++i) {
            const BYTE v = static_cast<BYTE>(MulDiv(i, 255, numColors - 1));
            table[i] = RGBQUAD{v, v, v, 0};
        }
    }
}

CDIB::CDIB(int width, int height, int bitsPerPixel, int numColors, const RGBQUAD* palette, BYTE* bits, bool grey,
           int rowBlockMode, DWORD flags)
{
    BuildHeader(width, height, bitsPerPixel, numColors, palette, grey);
    m_flags = flags;
    // A buffer passed in is adopted as it is, without clearing. While m_owns is set the destructor
    // ends it with delete[], so it must come from new BYTE[].
    if (bits) {
        m_bits = bits;
        return;
    }
    const std::size_t stride = DibStride(width, bitsPerPixel);
    const std::size_t rows = static_cast<std::size_t>(std::abs(height));
    // Dividing instead of multiplying keeps the test itself from overflowing; the product stays
    // within half the size_t range.
    const bool overflow = rows != 0 && stride > std::numeric_limits<std::size_t>::max() / 2 / rows;
    // Row blocks are open only to depths of 48 bits and more. Unless they are forced, one
    // contiguous buffer is tried first and the blocks are the fallback when that allocation fails.
    const bool rowBlocks = rowBlockMode != RowBlocksNever && bitsPerPixel >= 48;
    if (!overflow && !(rowBlocks && rowBlockMode == RowBlocksForced)) {
        m_bits = new (std::nothrow) BYTE[stride * rows];
        if (m_bits) {
            AdviseLargePages(m_bits, stride * rows);
            ClearPixels(m_bits, stride * rows);
            return;
        }
    }
    if (!overflow && rowBlocks && AllocateRowBlocks())
        return;
    // The destructor does not run for an object whose constructor throws, so the header is freed
    // by hand.
    FreeHeader();
    throw std::bad_alloc();
}

CDIB::CDIB(int width, int height, int bitsPerPixel, int numColors, const RGBQUAD* palette, bool grey, CDIBPtr parent,
           std::uint32_t offset)
    : m_parent(std::move(parent))
{
    BuildHeader(width, height, bitsPerPixel, numColors, palette, grey);
    // This image is a window into the parent's pixels, starting offset bytes in. Writes show in
    // both, and the parent reference keeps the memory alive.
    if (m_parent.IsValid() && m_parent->GetBits())
        m_bits = m_parent->GetBits() + offset;
}

CDIB::CDIB(HBITMAP section)
{
    DIBSECTION ds;
    // On failure the object stays without a header and reports a width and height of 0.
    if (!section || GetObject(section, sizeof ds, &ds) == 0)
        return;
    const int colors = ds.dsBmih.biBitCount <= 8 ? 1 << ds.dsBmih.biBitCount : 0;
    auto* block = new BYTE[sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(colors)]();
    m_header = reinterpret_cast<BITMAPINFOHEADER*>(block);
    *m_header = ds.dsBmih;
    // The colour table is placed and found through biSize, so it is set to the size allocated
    // here, whatever the section reported.
    m_header->biSize = sizeof(BITMAPINFOHEADER);
    if (colors) {
        m_header->biClrUsed = static_cast<DWORD>(colors);
        m_header->biClrImportant = static_cast<DWORD>(colors);
        GetDIBColorTable(section, 0, static_cast<UINT>(colors),
                         reinterpret_cast<RGBQUAD*>(block + sizeof(BITMAPINFOHEADER)));
    }
    m_bits = static_cast<BYTE*>(ds.dsBm.bmBits);
    m_section = section;
}

// Takes over headerBlock, which has to come from new BYTE[] because FreeHeader uses delete[]. If
// release has a function, it is called in place of delete[] for the pixels.
CDIB::CDIB(BYTE* headerBlock, BYTE* bits, PixelRelease release)
    : m_header(reinterpret_cast<BITMAPINFOHEADER*>(headerBlock)), m_bits(bits), m_release(release)
{
}

CDIB::CDIB(BYTE* headerBlock, CDIBPtr parent)
    : m_header(reinterpret_cast<BITMAPINFOHEADER*>(headerBlock)), m_parent(std::move(parent))
{
    if (m_parent.IsValid())
        m_bits = m_parent->GetBits();
}

CDIB::~CDIB()
{
    // With a parent the pixels are not this object's to free. Otherwise the order matters: a
    // section's bits go with DeleteObject and must not reach delete[], and a release callback
    // comes before the plain delete[].
    if (!m_parent.IsValid()) {
        if (m_section && m_owns)
            DeleteObject(m_section);
        else if (m_bits && m_owns && !m_section && m_release.release)
            m_release.release(m_release.context);
        else if (m_bits && m_owns && !m_section)
            delete[] m_bits;
        FreeRowBlocks();
    }
    FreeHeader();
    delete m_name;
    m_name = nullptr;
    // The parent reference goes last, with the member destructors.
}

void CDIB::FreeHeader()
{
    delete[] reinterpret_cast<BYTE*>(m_header);
    m_header = nullptr;
}

int CDIB::GetWidth() const
{
    // The header may hold a negative size, so the sign is dropped here and callers see a plain
    // count.
    return m_header ? std::abs(m_header->biWidth) : 0;
}

int CDIB::GetHeight() const
{
    return m_header ? std::abs(m_header->biHeight) : 0;
}

RGBQUAD* CDIB::GetPalette() const
{
    if (!m_header || (m_header->biClrUsed == 0 && m_header->biBitCount > 8))
        return nullptr;
    // Points into the header block itself, so writes change this image's colours and the pointer
    // ends with the object.
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(m_header) + m_header->biSize);
}

std::size_t CDIB::GetStride() const
{
    if (!m_header)
        return 0;
    const std::size_t stride = DibStride(m_header->biWidth, m_header->biBitCount);
    // Row blocks use rows rounded up to 16 bytes, so a 24-byte stride becomes 32. Code that steps
    // through rows has to use this value and not work it out from the width.
    return m_rowBlocks.empty() ? stride : RoundUp16(stride);
}

double CDIB::GetDiagonal() const
{
    const double w = GetWidth();
    const double h = GetHeight();
    return std::sqrt(w * w + h * h);
}

bool CDIB::Is16BitPerChannel() const
{
    const int format = GetPixelFormat();
    return format == PF_RGB64 || format == PF_GREY16;
}

bool CDIB::IsGreyscale() const
{
    if (!m_header)
        return false;
    return m_header->biCompression == BI_GREY16 || IsGreyPalette(m_header);
}

BYTE* CDIB::GetBufferAddress() const
{
    // For row blocks this is the first block only; later rows are not contiguous with it, so go
    // through GetScanLine.
    return m_rowBlocks.empty() ? m_bits : m_rowBlocks.front().memory;
}

void CDIB::SetName(const std::u16string& name)
{
    // The copy is made before the old name is deleted, so a failed allocation keeps the old name
    // and passing the current name back in works.
    auto* copy = new std::u16string(name);
    delete m_name;
    m_name = copy;
}

BYTE* CDIB::GetScanLine(int row) const
{
    if (row < 0 || row >= GetHeight())
        return nullptr;
    if (!m_rowBlocks.empty()) {
        // All blocks but the last hold the same number of rows, so a division finds the block.
        // With a stride of 32768 a block has 128 rows, and row 300 is row 44 of block 2.
        const int perBlock = m_rowBlocks.front().rows;
        const RowBlock& block = m_rowBlocks[static_cast<std::size_t>(row / perBlock)];
        return block.memory + static_cast<std::size_t>(row % perBlock) * static_cast<std::size_t>(block.stride);
    }
    if (!m_bits)
        return nullptr;
    return m_bits + static_cast<std::size_t>(row) * GetStride();
}

void CDIB::GetPixel(BYTE* bgr, int x, int y, BYTE* raw) const
{
    if (!Contains(x, y)) {
        bgr[0] = bgr[1] = bgr[2] = 0;
        return;
    }
    // y = 0 is the last row in memory: in an image 100 high it reads row 99.
    const BYTE* row = GetScanLine(GetHeight() - 1 - y);
    if (!row)
        return;
    auto fromPalette = [&](int index) {
        const RGBQUAD* palette = GetPalette();
        // An index beyond the colour table gives black instead of reading past its end.
        if (palette && index < GetNumColors()) {
            bgr[0] = palette[index].rgbBlue;
            bgr[1] = palette[index].rgbGreen;
            bgr[2] = palette[index].rgbRed;
        } else {
            bgr[0] = bgr[1] = bgr[2] = 0;
        }
    };
    switch (GetBitCount()) {
    case 1: fromPalette((row[x / 8] >> (7 - x % 8)) & 1); break;
    case 4: fromPalette((x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4)); break;
    case 8: fromPalette(row[x]); break;
    case 15:
    case 16: {
        // The word is read low byte first and each 5-bit value moves to the top of its byte, so 31
        // becomes 248.
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        bgr[0] = static_cast<BYTE>((v & 31) * 8);
        bgr[1] = static_cast<BYTE>((v >> 2) & 248);
        bgr[2] = static_cast<BYTE>((v >> 7) & 248);
        break;
    }
    case 24: std::memcpy(bgr, row + 3 * x, 3); break;
    case 64: {
        const BYTE* p = row + 8 * static_cast<std::size_t>(x);
        // Channels are 16-bit, low byte first, in the order red, green, blue, so bytes 5, 3 and 1
        // are the high halves. raw receives the full 8 bytes, and at this depth only.
        bgr[0] = p[5];
        bgr[1] = p[3];
        bgr[2] = p[1];
        if (raw)
            std::memcpy(raw, p, 8);
        break;
    }
    default: break;
    }
}

void CDIB::SetPixel24(int x, int y, COLORREF color)
{
    // Needs a contiguous 24-bit buffer and x, y inside the image, since the address is computed
    // straight from m_bits.
    BYTE* p = m_bits + static_cast<std::size_t>(GetHeight() - 1 - y) * GetStride() + 3 * static_cast<std::size_t>(x);
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
}

HBITMAP CDIB::CreateHBITMAP() const
{
    // The result is an independent copy that the caller has to delete. An image held in row blocks
    // has no m_bits and yields null.
    if (!m_header || !m_bits)
        return nullptr;
    void* sectionBits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, GetBitmapInfo(), DIB_RGB_COLORS, &sectionBits, nullptr, 0);
    if (section && sectionBits)
        std::memcpy(sectionBits, m_bits, GetImageSize());
    return section;
}

bool CDIB::AllocateRowBlocks()
{
    FreeRowBlocks();
    const int height = GetHeight();
    if (height == 0)
        return true;
    const std::size_t stride = RoundUp16(DibStride(GetWidth(), GetBitCount()));
    // A row never spans two blocks, so one longer than a block cannot be stored this way.
    if (stride == 0 || stride > kRowBlockBytes)
        return false;
    const int perBlock = static_cast<int>(kRowBlockBytes / stride);
    // 300 rows at 128 per block make 2 full blocks and a third with 44 rows. When the height
    // divides evenly there is no short block.
    const int blocks = height / perBlock + (height % perBlock ? 1 : 0);
    for (int i = 0; i < blocks; ++i) {
        const bool last = i == blocks - 1 && height % perBlock != 0;
        const int rows = last ? height % perBlock : perBlock;
        RowBlock block;
        block.rows = rows;
        block.stride = static_cast<std::int32_t>(stride);
        block.byteSize = stride * static_cast<std::size_t>(rows);
        block.memory = static_cast<BYTE*>(::operator new[](block.byteSize, kRowAlign, std::nothrow));
        if (!block.memory) {
            // Empties the list as well, which matters because GetStride and GetScanLine choose the
            // layout by whether it is empty.
            FreeRowBlocks();
            return false;
        }
        std::memset(block.memory, 0, block.byteSize);
        m_rowBlocks.push_back(block);
    }
    return true;
}

void CDIB::FreeRowBlocks()
{
    // Memory from the aligned operator new[] has to go back through the matching aligned delete.
    for (RowBlock& block : m_rowBlocks)
        ::operator delete[](block.memory, kRowAlign);
    m_rowBlocks.clear();
}
