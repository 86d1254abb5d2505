/*
 * Slides a three-row window down a picture that comes in row by row, weighing each pixel against
 * its eight neighbours. Init sizes the window and resets the count; PutRow then rotates three
 * pointers into one buffer instead of moving rows. The count alone decides whether a call yields
 * nothing, a copied edge row, a sharpened row or the flushed last row.
 */
#include "imaging/filters/adjust/RowSharpener.h"

#include <cstring>
#include <new>

bool RowSharpener::Init(int newWidth, int newHeight, int newBitCount)
{
    buffer.reset();
    previousRow = currentRow = nextRow = nullptr;
    rowsTaken = 0;
    width = height = bitCount = rowLength = 0;
    // The width limit keeps a padded 24-bit row, about 201 million bytes, within the 32-bit
    // rowLength.
    if ((newBitCount != 8 && newBitCount != 24) || newWidth < 1 || newHeight < 1 || newWidth > (1 << 26))
        return false;
    const std::int64_t length = (std::int64_t{newWidth} * newBitCount + 31) / 32 * 4;
    buffer.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(length) * 3]());
    if (!buffer)
        return false;
    width = newWidth;
    height = newHeight;
    bitCount = newBitCount;
    rowLength = static_cast<std::int32_t>(length);
    previousRow = buffer.get();
    currentRow = previousRow + rowLength;
    nextRow = currentRow + rowLength;
    return true;
}

int RowSharpener::PutRow(const BYTE* input, BYTE* output)
{
    if (!buffer)
        return 0;
    // Only the pixels' bytes: a caller's row need not carry the padding of a picture's row.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount / 8);
    if (width <= 2 || height <= 2) {
        std::memcpy(output, input, bytes);
        return 1;
    }
    const int n = ++rowsTaken;
    if (n <= height) {
        BYTE* oldPrevious = previousRow;
        previousRow = currentRow;
        currentRow = nextRow;
        nextRow = oldPrevious;
        std::memcpy(nextRow, input, bytes);
    } else {
        rowsTaken = height + 2; // the count stays put past the end
    }
    if (n == 1)
        return 0;
    // currentRow now holds the picture's first row, which has no row above it and so goes out
    // unsharpened.
    if (n == 2) {
        std::memcpy(output, currentRow, bytes);
        return 1;
    }
    if (n <= height) {
        if (bitCount == 24)
            SharpenRow24(output);
        else
            SharpenRow8(output);
        return 1;
    }
    // This call did not rotate the pointers, so nextRow still holds the last input row.
    if (n == height + 1) {
        std::memcpy(output, nextRow, bytes);
        return 1;
    }
    return 0;
}

void RowSharpener::SharpenSamples(const BYTE* previous, const BYTE* current, const BYTE* next, int rowWidth,
                                  int bytesPerPixel, BYTE* output)
{
    const int c = bytesPerPixel;
    std::memcpy(output, current, static_cast<std::size_t>(c));
    for (int i = c; i < (rowWidth - 1) * c; ++i) {
        const int edges = previous[i] + next[i] + current[i - c] + current[i + c];
        const int corners = previous[i - c] + previous[i + c] + next[i - c] + next[i + c];
        // The weights add up to 28 - 8 - 4 = 16, so a flat area keeps its value: all 100 gives
        // 1600, and 1607 >> 4 is 100. A centre of 110 among 100s gives 1880 and comes out as 117.
        const int sum = 28 * current[i] - 2 * edges - corners;
        output[i] = static_cast<BYTE>(sum < 0 ? 0 : sum > 4080 ? 255 : (sum + 7) >> 4);
    }
    if (rowWidth > 1)
        std::memcpy(output + (rowWidth - 1) * c, current + (rowWidth - 1) * c, static_cast<std::size_t>(c));
}

void RowSharpener::SharpenRow8(BYTE* output) const
{
    SharpenSamples(previousRow, currentRow, nextRow, width, 1, output);
}

void RowSharpener::SharpenRow24(BYTE* output) const
{
    SharpenSamples(previousRow, currentRow, nextRow, width, 3, output);
}
