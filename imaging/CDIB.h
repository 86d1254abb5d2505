#pragma once
// The one pixel buffer of the program: a BITMAPINFOHEADER with its colour table and the pixel rows
// stored bottom-up, owned or borrowed, contiguous or in 16-byte aligned row blocks.

#include "imaging/CDIBPtr.h"
#include "platform/gdi/WinGdi.h"
#include "platform/qxm/GlobalMemory.h"

#include <cstddef>
#include <string>
#include <vector>

/// Pixel-format ids: bit 32 colour, 64 grey, 128 palette, 256 extra byte, plus bits per channel or index.
enum PixelFormat : int {
    PF_UNKNOWN = 0,
    PF_RGB555 = 37,
    PF_RGB24 = 40,
    PF_RGB64 = 48,
    PF_GREY1 = 65,
    PF_GREY4 = 68,
    PF_GREY8 = 72,
    PF_GREY16 = 80,
    PF_PALETTE1 = 129,
    PF_PALETTE4 = 132,
    PF_PALETTE8 = 136,
    PF_RGB32 = 296,
};

/// Number of colour-table entries: biClrUsed capped at 256, else 2^bits for 8 bits or fewer.
int GetNumColorsOfHeader(const BITMAPINFOHEADER* header);
/// True when every colour-table entry has blue = green = red (8 bits or fewer).
bool IsGreyPalette(const BITMAPINFOHEADER* header);
/// The pixel-format id of a header followed by its colour table.
int GetPixelFormatOfHeader(const BITMAPINFOHEADER* header);

/// A new fixed global block holding a DIB section as a packed DIB (compression 0); null when the
/// handle is no section or the block cannot be had.
HGLOBAL PackedDIBFromBitmap(HBITMAP section);

/// Frees adopted pixel memory that did not come from new[] (a block handed over by a plug-in).
struct PixelRelease {
    void (*release)(void* context) = nullptr;
    void* context = nullptr;
};

class CDIB {
public:
    /// One block of rows in row-block storage; every block but the last holds the same number of rows.
    struct RowBlock {
        std::int32_t rows = 0;
        std::int32_t stride = 0;
        std::size_t byteSize = 0;
        BYTE* memory = nullptr;
    };

    /// Row-block storage for 48- and 64-bit buffers: never, as a fall-back when one block cannot be
    /// had, or always (buffers read back for processing in pieces).
    enum RowBlockMode : int { RowBlocksNever = 0, RowBlocksAllowed = 1, RowBlocksForced = 2 };

    /// Allocating constructor. Adopts given bits (from new[]); throws std::bad_alloc when the pixels
    /// cannot be had and std::invalid_argument for an impossible geometry. Only the factory calls it.
    CDIB(int width, int height, int bitsPerPixel, int numColors, const RGBQUAD* palette, BYTE* bits, bool grey,
         int rowBlockMode, DWORD flags);
    /// View into the parent's contiguous pixels at a byte offset.
    CDIB(int width, int height, int bitsPerPixel, int numColors, const RGBQUAD* palette, bool grey, CDIBPtr parent,
         std::uint32_t offset);
    /// Over a DIB section, which it deletes while it owns it.
    explicit CDIB(HBITMAP section);
    /// Adopts a header block (header and colour table, from new[]) and a pixel block, from new[]
    /// unless a release is given.
    CDIB(BYTE* headerBlock, BYTE* bits, PixelRelease release = {});
    /// Adopts a header block and shows the parent's pixels.
    CDIB(BYTE* headerBlock, CDIBPtr parent);
    ~CDIB();

    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    int GetWidth() const;
    int GetHeight() const;
    int GetBitCount() const { return m_header ? m_header->biBitCount : 0; }
    int GetNumColors() const { return GetNumColorsOfHeader(m_header); }
    RGBQUAD* GetPalette() const;
    /// Bytes per row: DWORD aligned, or rounded up to 16 in row-block storage.
    std::size_t GetStride() const;
    std::size_t GetImageSize() const { return GetStride() * static_cast<std::size_t>(GetHeight()); }
    double GetDiagonal() const;
    int GetPixelFormat() const { return GetPixelFormatOfHeader(m_header); }
    SIZE GetSize() const { return SIZE{GetWidth(), GetHeight()}; }
    SIZE GetDimensions() const { return GetSize(); }
    RECT GetRect() const { return RECT{0, 0, GetWidth(), GetHeight()}; }
    void GetRect(RECT* rect) const
    {
        if (rect)
            *rect = GetRect();
    }

    BYTE* GetBits() const { return m_bits; }
    BITMAPINFO* GetBitmapInfo() const { return reinterpret_cast<BITMAPINFO*>(m_header); }
    BITMAPINFOHEADER* GetHeader() const { return m_header; }
    HBITMAP GetBitmapHandle() const { return m_section; }
    bool Is16BitPerChannel() const;
    bool IsGreyscale() const;
    bool IsContiguous() const { return m_bits != nullptr; }
    bool HasRowBlocks() const { return !m_rowBlocks.empty(); }
    const std::vector<RowBlock>& GetRowBlocks() const { return m_rowBlocks; }
    /// Address the factory registers the buffer under: the bits, or the first row block.
    BYTE* GetBufferAddress() const;
    bool Contains(int x, int y) const { return x >= 0 && x < GetWidth() && y >= 0 && y < GetHeight(); }
    DWORD GetFlags() const { return m_flags; }
    void AddFlags(DWORD flags) { m_flags |= flags; }
    void SetName(const std::u16string& name);
    std::u16string GetName() const { return m_name ? *m_name : std::u16string(); }
    bool OwnsMemory() const { return m_owns != 0; }
    const CDIBPtr& GetParent() const { return m_parent; }

    /// Memory row (0 = bottom), or null outside the buffer.
    BYTE* GetScanLine(int row) const;
    /// Pixel (x, y from the top) as blue, green, red; raw receives the whole 8 bytes of a 64-bit pixel.
    void GetPixel(BYTE* bgr, int x, int y, BYTE* raw = nullptr) const;
    /// Writes one pixel of a contiguous 24-bit buffer; the caller keeps (x, y) inside.
    void SetPixel24(int x, int y, COLORREF color);

    /// A new DIB section with this buffer's header and pixels; null when none can be made.
    HBITMAP CreateHBITMAP() const;
    /// A new fixed global block: the 40-byte header, the colour table and the rows (4-byte
    /// aligned, also from row-block storage); null when the block cannot be had.
    HGLOBAL CreatePackedDIB() const;
    void ReleaseOwnership() { m_owns = 0; }
    bool AllocateRowBlocks();
    void FreeRowBlocks();

private:
    void BuildHeader(int width, int height, int bitsPerPixel, int numColors, const RGBQUAD* palette, bool grey);
    void FreeHeader();

    BITMAPINFOHEADER* m_header = nullptr;
    HBITMAP m_section = nullptr;
    BYTE* m_bits = nullptr;
    CDIBPtr m_parent;
    int m_owns = 1;
    std::u16string* m_name = nullptr;
    DWORD m_flags = 0;
    std::vector<RowBlock> m_rowBlocks;
    PixelRelease m_release;
};
