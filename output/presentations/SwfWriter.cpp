/*
 * Builds a Flash movie in memory and saves it as an SWF file. Callers create shapes, pictures,
 * buttons and control tags, hand them to an FTagList in playing order, and SaveMovie turns each
 * into bytes through its WriteToStream. A tag is first written to a body stream of its own,
 * because its header carries the body's length, and AppendTag then joins the two. Picture files
 * stay on disk as chunks, a position with a size and a path, until WriteToFile copies them between
 * the buffered bytes. Character ids come from one counter shared by the process, which WriteMovie
 * resets at its end, so movies have to be built and written one after another.
 */
#include "output/presentations/SwfWriter.h"

#include "core/ReplaceFileSafely.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace orquil::presentations::swf {

namespace {

// The id handed out last; 0 before the first, so the ids of a movie start at 1.
std::uint16_t g_nextId = 0;

// The cast keeps the two's complement and WriteBits drops the bits above the width, so -3 in 3
// bits becomes 101. The width must include the sign bit, as MinBits with signBit 1 gives it.
void WriteSigned(FOutStream& out, std::int32_t value, int bits)
{
    out.WriteBits(static_cast<std::uint32_t>(value), bits);
}

// Counts up to 254 take one byte. From 255 on, the byte 0xFF announces a word: 300 is written as
// FF 2C 01.
void WriteStyleCount(FOutStream& out, std::size_t count)
{
    if (count < 255) {
        out.WriteByte(static_cast<std::uint8_t>(count));
    } else {
        out.WriteByte(0xFF);
        out.WriteWord(static_cast<std::uint16_t>(count));
    }
}

// Negates in unsigned arithmetic, because -value would overflow for the lowest 32-bit integer;
// that one gives 2147483648.
std::uint32_t Abs(std::int32_t value)
{
    return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

} // namespace

std::uint16_t NextCharacterId()
{
    return ++g_nextId;
}

// Characters made before the reset keep their ids, so those of the next movie must be created
// after it or the numbers collide.
void ResetCharacterIds()
{
    g_nextId = 0;
}

// Counts the bits up to the highest one set and adds signBit. 5 is 101, so it gives 3 unsigned and
// 4 signed; 0 gives just signBit. For a signed field pass the magnitude: -8 then gets 5 bits, one
// more than it strictly needs.
int MinBits(std::uint32_t value, int signBit)
{
    int bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits + signBit;
}

// The largest magnitude of four values that share one field width.
std::uint32_t MaxAbs(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    return std::max({Abs(a), Abs(b), Abs(c), Abs(d)});
}

// Packs from the highest bit down and splits a value over as many bytes as it needs; count may be
// 0 to 32. Writing 5 in 3 bits to an empty byte leaves 0xA0 with 5 bits free; a 10-bit value after
// it puts its upper 5 bits there and its lower 5 in the next byte.
void FOutStream::WriteBits(std::uint32_t value, int count)
{
    while (count > 0) {
        const int take = std::min(count, m_free);
        // The next bits of the value from the top, no more than the current byte can still take.
        const std::uint32_t part = (value >> (count - take)) & ((1u << take) - 1u);
        m_current = static_cast<std::uint8_t>(m_current | (part << (m_free - take)));
        m_free -= take;
        count -= take;
        if (m_free == 0) {
            m_buffer.push_back(m_current);
            m_current = 0;
            m_free = 8;
        }
    }
}

// Whole numbers go low byte first, unlike bit fields, which start with the high bit.
void FOutStream::WriteWord(std::uint16_t value)
{
    WriteByte(static_cast<std::uint8_t>(value & 0xFF));
    WriteByte(static_cast<std::uint8_t>(value >> 8));
}

void FOutStream::WriteDWord(std::uint32_t value)
{
    WriteWord(static_cast<std::uint16_t>(value & 0xFFFF));
    WriteWord(static_cast<std::uint16_t>(value >> 16));
}

// Pads a started byte with zero bits. On a byte boundary it does nothing, so a second flush adds
// no byte.
void FOutStream::FlushBits()
{
    if (m_free < 8) {
        m_buffer.push_back(m_current);
        m_current = 0;
        m_free = 8;
    }
}

// Writes the tag header and moves the body behind it. The length has to be measured before the
// call, since Append takes the body's file chunks and its Size() shrinks with them.
void FOutStream::AppendTag(int code, std::uint32_t length, FOutStream* body)
{
    // The upper ten bits hold the code and the lower six the length. Code 9 with 3 bytes gives 9 *
    // 64 + 3 = 579, stored as 43 02. The value 63 is reserved to say that the real length follows
    // as a double word, so a body of exactly 63 bytes takes the long form too.
    WriteWord(static_cast<std::uint16_t>(code * 64 + static_cast<int>(std::min<std::uint32_t>(length, 63))));
    if (length >= 63)
        WriteDWord(length);
    if (body)
        Append(*body);
}

// Copies the other stream's bytes and takes over its file chunks, leaving it without them. Bits
// not yet flushed in the other stream are not copied, so it must end on a byte boundary.
void FOutStream::Append(FOutStream& other)
{
    std::size_t from = 0;
    for (FFileChunk& chunk : other.m_chunks) {
        for (; from < chunk.position; ++from)
            WriteByte(other.m_buffer[from]);
        // Positions count buffered bytes only, not the files before them, and are moved to this
        // buffer. A picture body with its chunk at 6, added to a stream of 100 bytes behind a
        // 6-byte long header, gets position 112.
        chunk.position = static_cast<std::uint32_t>(m_buffer.size());
        m_chunks.push_back(std::move(chunk));
    }
    other.m_chunks.clear();
    for (; from < other.m_buffer.size(); ++from)
        WriteByte(other.m_buffer[from]);
}

// Reserves the place of a file at the current end of the buffer without opening it. The size is
// counted in the tag lengths from here on, so the file must still hold that many bytes when the
// movie is written.
void FOutStream::AddFileChunk(std::uint32_t size, const std::string& path)
{
    m_chunks.push_back({static_cast<std::uint32_t>(m_buffer.size()), size, path});
}

// Buffered bytes plus the sizes of the files to be inserted, summed in 64 bits and held at the
// 32-bit maximum. Bits still waiting for a flush are not counted.
std::uint32_t FOutStream::Size() const
{
    std::uint64_t size = m_buffer.size();
    for (const FFileChunk& chunk : m_chunks)
        size += chunk.size;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
}

// Alternates between buffered bytes and picture files, then writes the rest of the buffer. A null
// file or the first failed step gives false, and what was written by then stays in the file for
// the caller to drop.
bool FOutStream::WriteToFile(std::FILE* file)
{
    std::size_t from = 0;
    bool ok = file != nullptr;
    for (const FFileChunk& chunk : m_chunks) {
        if (!ok)
            break;
        ok = std::fwrite(m_buffer.data() + from, 1, chunk.position - from, file) == chunk.position - from;
        from = chunk.position;
        // Exactly the recorded bytes: a file that is gone or shorter fails the movie, whose
        // lengths already count them.
        std::ifstream source(chunk.path, std::ios::binary);
        std::vector<char> data(chunk.size);
        ok = ok && source && source.read(data.data(), static_cast<std::streamsize>(data.size())) &&
             std::fwrite(data.data(), 1, data.size(), file) == data.size();
    }
    // The chunks are used up, after a failure too, so a stream can be written to a file only once.
    m_chunks.clear();
    ok = ok && std::fwrite(m_buffer.data() + from, 1, m_buffer.size() - from, file) == m_buffer.size() - from;
    return ok;
}

// One width serves all four edges. For 0 to 11000 by 0 to 8000 it is 14 bits plus the sign, 15, so
// the record takes 5 + 4 * 15 = 65 bits, padded to 9 bytes. The width has to fit in 5 bits, which
// holds for coordinates below 2^30 in magnitude.
void FBounds::WriteToStream(FOutStream& out) const
{
    const int bits = MinBits(MaxAbs(xmin, xmax, ymin, ymax), 1);
    out.WriteBits(static_cast<std::uint32_t>(bits), 5);
    WriteSigned(out, xmin, bits);
    WriteSigned(out, xmax, bits);
    WriteSigned(out, ymin, bits);
    WriteSigned(out, ymax, bits);
    out.FlushBits();
}

// Each pair gets its own width, worked out once here. Scale and skew are 16.16 fixed point in SWF,
// so a scale of 1.0 is 65536 and needs 18 bits with its sign.
FTransform::FTransform(bool hasScale, std::int32_t scaleX, std::int32_t scaleY, bool hasRotate, std::int32_t skew0,
                       std::int32_t skew1, std::int32_t translateX, std::int32_t translateY)
    : m_identity(false), m_hasScale(hasScale), m_hasRotate(hasRotate), m_scaleX(scaleX), m_scaleY(scaleY),
      m_skew0(skew0), m_skew1(skew1), m_translateX(translateX), m_translateY(translateY)
{
    m_scaleBits = MinBits(std::max(Abs(scaleX), Abs(scaleY)), 1);
    m_rotateBits = MinBits(std::max(Abs(skew0), Abs(skew1)), 1);
    m_translateBits = MinBits(std::max(Abs(translateX), Abs(translateY)), 1);
}

void FTransform::WriteToStream(FOutStream& out) const
{
    // No scale, no rotation and a translation width of 0 are seven zero bits, which the padding
    // makes one zero byte.
    if (m_identity) {
        out.WriteByte(0);
        return;
    }
    out.WriteBits(m_hasScale, 1);
    if (m_hasScale) {
        out.WriteBits(static_cast<std::uint32_t>(m_scaleBits), 5);
        WriteSigned(out, m_scaleX, m_scaleBits);
        WriteSigned(out, m_scaleY, m_scaleBits);
    }
    out.WriteBits(m_hasRotate, 1);
    if (m_hasRotate) {
        out.WriteBits(static_cast<std::uint32_t>(m_rotateBits), 5);
        WriteSigned(out, m_skew0, m_rotateBits);
        WriteSigned(out, m_skew1, m_rotateBits);
    }
    out.WriteBits(static_cast<std::uint32_t>(m_translateBits), 5);
    WriteSigned(out, m_translateX, m_translateBits);
    WriteSigned(out, m_translateY, m_translateBits);
    out.FlushBits();
}

// The record is three or four bytes long depending on hasAlpha, so the flag must suit the tag the
// colour goes into.
void FColorRec::WriteToStream(FOutStream& out) const
{
    out.WriteByte(red);
    out.WriteByte(green);
    out.WriteByte(blue);
    if (hasAlpha)
        out.WriteByte(alpha);
}

// All eight terms share one width, including those of a group that is switched off. A multiplier
// of 256, which is 1.0 here, needs 10 bits; the width is stored in 4 bits, so terms must stay
// below 16384 in magnitude.
FCXFormWAlpha::FCXFormWAlpha(bool hasMultiply, bool hasAdd, std::int32_t addR, std::int32_t addG, std::int32_t addB,
                             std::int32_t addA, std::int32_t multR, std::int32_t multG, std::int32_t multB,
                             std::int32_t multA)
    : m_hasMultiply(hasMultiply), m_hasAdd(hasAdd), m_add{addR, addG, addB, addA}, m_mult{multR, multG, multB, multA}
{
    m_bits = MinBits(std::max(MaxAbs(addR, addG, addB, addA), MaxAbs(multR, multG, multB, multA)), 1);
}

void FCXFormWAlpha::WriteToStream(FOutStream& out) const
{
    out.WriteBits(m_hasAdd, 1);
    out.WriteBits(m_hasMultiply, 1);
    out.WriteBits(static_cast<std::uint32_t>(m_bits), 4);
    if (m_hasAdd)
        for (std::int32_t term : m_add)
            WriteSigned(out, term, m_bits);
    if (m_hasMultiply)
        for (std::int32_t term : m_mult)
            WriteSigned(out, term, m_bits);
    out.FlushBits();
}

void FFillStyleSolid::WriteToStream(FOutStream& out) const
{
    out.WriteByte(0x00);
    m_color->WriteToStream(out);
}

// Type 0x40 repeats the bitmap and 0x41 clips it at its edges. The matrix is required, and its
// flush lets the next style start on a whole byte.
void FFillStyleBitmap::WriteToStream(FOutStream& out) const
{
    out.WriteByte(m_tiled ? 0x40 : 0x41);
    out.WriteWord(m_bitmap);
    m_transform->WriteToStream(out);
}

FShapeRecChange::FShapeRecChange(bool newStyles, bool lineStyle, bool fillStyle1, bool fillStyle0, bool moveTo,
                                 std::int32_t moveX, std::int32_t moveY, std::uint32_t fill0, std::uint32_t fill1,
                                 std::uint32_t line)
    : m_newStyles(newStyles), m_lineStyle(lineStyle), m_fillStyle1(fillStyle1), m_fillStyle0(fillStyle0),
      m_moveTo(moveTo), m_moveX(moveX), m_moveY(moveY), m_fill0(fill0), m_fill1(fill1), m_line(line),
      m_moveBits(MinBits(std::max(Abs(moveX), Abs(moveY)), 1))
{
}

// The leading 0 marks a record that is not an edge. At least one of the five flags must be set,
// since six zero bits are what FShapeRecEnd writes and would end the shape early. The style widths
// come from AddShapeRecord. Nothing is flushed, because shape records follow each other bit by
// bit.
void FShapeRecChange::WriteToStream(FOutStream& out) const
{
    out.WriteBits(0, 1);
    out.WriteBits(m_newStyles, 1);
    out.WriteBits(m_lineStyle, 1);
    out.WriteBits(m_fillStyle1, 1);
    out.WriteBits(m_fillStyle0, 1);
    out.WriteBits(m_moveTo, 1);
    if (m_moveTo) {
        out.WriteBits(static_cast<std::uint32_t>(m_moveBits), 5);
        WriteSigned(out, m_moveX, m_moveBits);
        WriteSigned(out, m_moveY, m_moveBits);
    }
    if (m_fillStyle0)
        out.WriteBits(m_fill0, m_fillBits);
    if (m_fillStyle1)
        out.WriteBits(m_fill1, m_fillBits);
    if (m_lineStyle)
        out.WriteBits(m_line, m_lineBits);
}

// Deltas beyond the limit are cut, which would move every later point, so long lines go through
// AddStraightEdge. The width is at least 2 because the record stores it less 2.
FShapeRecEdgeStraight::FShapeRecEdgeStraight(std::int32_t dx, std::int32_t dy)
    : m_dx(std::clamp(dx, -kMaxEdgeDelta, kMaxEdgeDelta)), m_dy(std::clamp(dy, -kMaxEdgeDelta, kMaxEdgeDelta)),
      m_bits(std::max(MinBits(std::max(Abs(m_dx), Abs(m_dy)), 1), 2))
{
}

// A slanted edge stores both deltas, a horizontal or vertical one only the delta that is not zero.
// For 100 across and 0 down the width is 8, stored as 6, and 100 is the only delta written.
void FShapeRecEdgeStraight::WriteToStream(FOutStream& out) const
{
    out.WriteBits(1, 1);
    out.WriteBits(1, 1);
    out.WriteBits(static_cast<std::uint32_t>(m_bits - 2), 4);
    const bool general = m_dx != 0 && m_dy != 0;
    out.WriteBits(general, 1);
    if (general) {
        WriteSigned(out, m_dx, m_bits);
        WriteSigned(out, m_dy, m_bits);
        return;
    }
    const bool vertical = m_dx == 0;
    out.WriteBits(vertical, 1);
    WriteSigned(out, vertical ? m_dy : m_dx, m_bits);
}

// Unlike straight edges, the values are not cut or split. The stored width reaches 17 bits, so
// each delta must stay below 65536 in magnitude.
FShapeRecEdgeCurved::FShapeRecEdgeCurved(std::int32_t controlDx, std::int32_t controlDy, std::int32_t anchorDx,
                                         std::int32_t anchorDy)
    : m_values{controlDx, controlDy, anchorDx, anchorDy},
      m_bits(std::max(MinBits(MaxAbs(controlDx, controlDy, anchorDx, anchorDy), 1), 2))
{
}

void FShapeRecEdgeCurved::WriteToStream(FOutStream& out) const
{
    out.WriteBits(1, 1);
    out.WriteBits(0, 1);
    out.WriteBits(static_cast<std::uint32_t>(m_bits - 2), 4);
    for (std::int32_t value : m_values)
        WriteSigned(out, value, m_bits);
}

void FShapeRecEnd::WriteToStream(FOutStream& out) const
{
    out.WriteBits(0, 6);
    out.FlushBits();
}

// The id is fixed at construction, so other tags can refer to the character before it is written.
FDT::FDT() : m_id(NextCharacterId()) {}

// Takes ownership and returns the style's number counted from 1, because 0 in a shape record means
// no fill.
int FDTDefineShape::AddFillStyle(std::unique_ptr<FFillStyle> style)
{
    m_fills.push_back(std::move(style));
    return static_cast<int>(m_fills.size());
}

// Turns alpha on in the caller's colour, so that solid fills are written with four colour bytes.
int FDTDefineShape::AddSolidFillStyle(std::unique_ptr<FColorRec> color)
{
    color->hasAlpha = true;
    return AddFillStyle(std::make_unique<FFillStyleSolid>(std::move(color)));
}

int FDTDefineShape::AddLineStyle(std::uint16_t width, std::unique_ptr<FColorRec> color)
{
    color->hasAlpha = true;
    m_lines.emplace_back(width, std::move(color));
    return static_cast<int>(m_lines.size());
}

// Fixes how many bits a style number takes: 3 fills need 2 bits, 4 need 3, and no styles need 0.
// Call it after the last style and before the first record, since AddShapeRecord copies the widths
// into each record as it is added.
void FDTDefineShape::FinishStyles()
{
    m_finished = true;
    m_fillBits = MinBits(static_cast<std::uint32_t>(m_fills.size()), 0);
    m_lineBits = MinBits(static_cast<std::uint32_t>(m_lines.size()), 0);
}

void FDTDefineShape::AddShapeRecord(std::unique_ptr<FShapeRec> record)
{
    record->SetFillBits(m_fillBits);
    record->SetLineBits(m_lineBits);
    m_records.push_back(std::move(record));
}

void FDTDefineShape::AddStraightEdge(std::int64_t dx, std::int64_t dy)
{
    // Parts of equal direction, each within what one record holds.
    const std::int64_t longest = std::max(std::llabs(dx), std::llabs(dy));
    // Rounded up, and at least one part, so that no part exceeds the limit in either direction.
    const std::int64_t parts = std::max<std::int64_t>(1, (longest + kMaxEdgeDelta - 1) / kMaxEdgeDelta);
    std::int64_t doneX = 0, doneY = 0;
    for (std::int64_t i = 1; i <= parts; ++i) {
        // Each end point is computed from the full length, so rounding does not add up: 10 in
        // three parts ends at 3, 6 and 10, giving steps of 3, 3 and 4. A line of length zero adds
        // no record.
        const std::int64_t x = dx * i / parts, y = dy * i / parts;
        if (x != doneX || y != doneY)
            AddShapeRecord(std::make_unique<FShapeRecEdgeStraight>(static_cast<std::int32_t>(x - doneX),
                                                                   static_cast<std::int32_t>(y - doneY)));
        doneX = x;
        doneY = y;
    }
}

void FDTDefineShape::WriteToStream(FOutStream& out)
{
    FOutStream body;
    body.WriteWord(GetID());
    m_bounds->WriteToStream(body);
    WriteStyleCount(body, m_fills.size());
    for (const auto& style : m_fills)
        style->WriteToStream(body);
    WriteStyleCount(body, m_lines.size());
    for (const FLineStyle& line : m_lines) {
        body.WriteWord(line.width);
        line.color->WriteToStream(body);
    }
    // These two widths fill one byte and must match those the records were given, or a player
    // would read every later bit at the wrong place.
    body.WriteBits(static_cast<std::uint32_t>(m_fillBits), 4);
    body.WriteBits(static_cast<std::uint32_t>(m_lineBits), 4);
    for (const auto& record : m_records)
        record->WriteToStream(body);
    body.FlushBits();
    out.AppendTag(m_code, body.Size(), &body);
}

// Wraps the JPEG file, whose bytes are inserted only when the movie is saved. An end and a start
// marker go before it and an end marker after it, so with the id the body is 8 bytes longer than
// the file.
void FDTDefineBitsJPEG4::WriteToStream(FOutStream& out)
{
    FOutStream body;
    body.WriteWord(GetID());
    for (std::uint8_t b : {0xFF, 0xD9, 0xFF, 0xD8})
        body.WriteByte(b);
    body.AddFileChunk(m_size, m_path);
    body.WriteByte(0xFF);
    body.WriteByte(0xD9);
    out.AppendTag(21, body.Size(), &body);
}

void FActionGotoFrame::WriteToStream(FOutStream& out) const
{
    out.WriteByte(0x81);
    out.WriteWord(2);
    out.WriteWord(m_frame);
}

// Takes its target frame from the stack, so an FActionPush has to come before it.
void FActionGotoFrame2::WriteToStream(FOutStream& out) const
{
    out.WriteByte(0x9F);
    out.WriteWord(1);
    out.WriteByte(m_play ? 1 : 0);
}

// The length covers the type byte 0, which means a string, and the closing zero. The text 12
// becomes 96 04 00 00 31 32 00. A zero character inside the text would end it early.
void FActionPush::WriteToStream(FOutStream& out) const
{
    out.WriteByte(0x96);
    out.WriteWord(static_cast<std::uint16_t>(m_text.size() + 2));
    out.WriteByte(0);
    for (char c : m_text)
        out.WriteByte(static_cast<std::uint8_t>(c));
    out.WriteByte(0);
}

void FCTSetBackgroundColor::WriteToStream(FOutStream& out)
{
    FOutStream body;
    m_color->WriteToStream(body);
    out.AppendTag(9, body.Size(), &body);
}

void FCTDoAction::WriteToStream(FOutStream& out)
{
    FOutStream body;
    for (const auto& action : m_actions)
        action->WriteToStream(body);
    // A zero action code ends the list.
    body.WriteByte(0);
    out.AppendTag(12, body.Size(), &body);
}

FCTPlaceObject2::FCTPlaceObject2(bool hasClipDepth, bool hasRatio, bool hasCharacter, bool move, std::uint16_t depth,
                                 std::uint16_t character, std::unique_ptr<FTransform> transform,
                                 std::unique_ptr<FCXFormWAlpha> colorTransform, std::uint16_t ratio,
                                 std::uint16_t clipDepth)
    : m_hasClipDepth(hasClipDepth), m_hasRatio(hasRatio), m_hasCharacter(hasCharacter), m_move(move), m_depth(depth),
      m_character(character), m_transform(std::move(transform)), m_colorTransform(std::move(colorTransform)),
      m_ratio(ratio), m_clipDepth(clipDepth)
{
}

// The eight flags fill one byte and tell the reader which of the fields after the depth are
// present, so the fields must keep this order. A null transform or colour transform is simply left
// out.
void FCTPlaceObject2::WriteToStream(FOutStream& out)
{
    FOutStream body;
    body.WriteBits(0, 1);
    body.WriteBits(m_hasClipDepth, 1);
    body.WriteBits(0, 1); // never named
    body.WriteBits(m_hasRatio, 1);
    body.WriteBits(m_colorTransform != nullptr, 1);
    body.WriteBits(m_transform != nullptr, 1);
    body.WriteBits(m_hasCharacter, 1);
    body.WriteBits(m_move, 1);
    body.WriteWord(m_depth);
    if (m_hasCharacter)
        body.WriteWord(m_character);
    if (m_transform)
        m_transform->WriteToStream(body);
    if (m_colorTransform)
        m_colorTransform->WriteToStream(body);
    if (m_hasRatio)
        body.WriteWord(m_ratio);
    if (m_hasClipDepth)
        body.WriteWord(m_clipDepth);
    out.AppendTag(26, body.Size(), &body);
}

void FCTRemoveObject2::WriteToStream(FOutStream& out)
{
    FOutStream body;
    body.WriteWord(m_depth);
    out.AppendTag(28, body.Size(), &body);
}

void FCTFrameLabel::WriteToStream(FOutStream& out)
{
    FOutStream body;
    for (char c : m_label)
        body.WriteByte(static_cast<std::uint8_t>(c));
    body.WriteByte(0);
    out.AppendTag(43, body.Size(), &body);
}

FButtonRecord2::FButtonRecord2(bool hitTest, bool down, bool over, bool up, std::uint16_t character,
                               std::uint16_t depth, std::unique_ptr<FTransform> transform,
                               std::unique_ptr<FCXFormWAlpha> colorTransform)
    : m_hitTest(hitTest), m_down(down), m_over(over), m_up(up), m_character(character), m_depth(depth),
      m_transform(std::move(transform)), m_colorTransform(std::move(colorTransform))
{
}

// Both transforms must be set, as they are written without a flag. At least one button state must
// be on, because a zero byte here is the end mark of the record list.
void FButtonRecord2::WriteToStream(FOutStream& out) const
{
    out.WriteBits(0, 4);
    out.WriteBits(m_hitTest, 1);
    out.WriteBits(m_down, 1);
    out.WriteBits(m_over, 1);
    out.WriteBits(m_up, 1);
    out.WriteWord(m_character);
    out.WriteWord(m_depth);
    m_transform->WriteToStream(out);
    m_colorTransform->WriteToStream(out);
}

// Conditions add up over several calls: 3 and 4 together give 0x0060. Numbers outside 1 to 9 are
// ignored.
void FButtonCondAction::AddCondition(int n)
{
    static constexpr std::uint16_t masks[] = {0x0100, 0x0080, 0x0040, 0x0020, 0x0010, 0x0008, 0x0004, 0x0002, 0x0001};
    if (n >= 1 && n <= 9)
        m_conditions = static_cast<std::uint16_t>(m_conditions | masks[n - 1]);
}

void FDTDefineButton2::WriteToStream(FOutStream& out)
{
    FOutStream records;
    for (const auto& record : m_records)
        record->WriteToStream(records);
    records.WriteByte(0);
    FOutStream body;
    body.WriteWord(GetID());
    body.WriteByte(0); // never tracked as a menu
    // The distance from this field to the actions: its own 2 bytes and the records with their end
    // byte. It has to be taken before Append empties the records of any chunks.
    body.WriteWord(static_cast<std::uint16_t>(records.Size() + 2));
    body.Append(records);
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        FOutStream actions;
        for (const auto& action : m_actions[i]->Actions())
            action->WriteToStream(actions);
        const bool last = i + 1 == m_actions.size();
        if (last) {
            // A zero in place of the distance marks the last action block.
            body.WriteWord(0);
            body.WriteWord(m_actions[i]->Conditions());
            body.Append(actions);
            body.FlushBits();
            body.WriteByte(0);
        } else {
            // The distance to the next block: this field, the action bytes, their end byte and the
            // condition word. A block holding one FActionGotoFrame2 of 4 bytes gives 9.
            body.WriteWord(static_cast<std::uint16_t>(2 + actions.Size() + 1 + 2));
            body.WriteWord(m_actions[i]->Conditions());
            body.Append(actions);
            body.WriteByte(0);
        }
    }
    out.AppendTag(34, body.Size(), &body);
}

// Takes ownership, and counts the frames on the way because the movie header needs their number.
void FTagList::Add(std::unique_ptr<FObj> tag)
{
    if (tag->IsShowFrame())
        ++m_frames;
    m_tags.push_back(std::move(tag));
}

void FTagList::WriteMovie(FOutStream& out, std::int32_t width, std::int32_t height, int fps)
{
    const std::size_t start = out.Bytes().size();
    // Holds the place of the header, whose file length is known only after the tags. 8 bytes of
    // signature, version and length, 17 of frame size and 4 of rate and frame count make 29.
    for (int i = 0; i < 29; ++i)
        out.WriteByte(0);
    for (const auto& tag : m_tags)
        tag->WriteToStream(out);
    out.AppendTag(0, 0, nullptr);
    FOutStream header;
    header.WriteByte('F');
    header.WriteByte('W');
    header.WriteByte('S');
    header.WriteByte(4);
    header.WriteDWord(out.Size());
    // A fixed width of 31 bits keeps the frame size at 5 + 4 * 31 = 129 bits, or 17 bytes,
    // whatever the movie's size; FBounds would vary and no longer fit the reserved place.
    header.WriteBits(31, 5);
    header.WriteBits(0, 31);
    header.WriteBits(static_cast<std::uint32_t>(width), 31);
    header.WriteBits(0, 31);
    header.WriteBits(static_cast<std::uint32_t>(height), 31);
    header.FlushBits();
    // The frame rate is 8.8 fixed point with the low byte first, so the fraction, here 0, precedes
    // the whole frames per second.
    header.WriteByte(0);
    header.WriteByte(static_cast<std::uint8_t>(fps & 0xFF));
    header.WriteWord(static_cast<std::uint16_t>(m_frames & 0xFFFF));
    // Overwrites the reserved bytes without inserting any, so the positions of the file chunks
    // stay right.
    std::copy(header.Bytes().begin(), header.Bytes().end(), out.Bytes().begin() + static_cast<std::ptrdiff_t>(start));
    ResetCharacterIds();
}

bool FTagList::SaveMovie(const std::u16string& path, std::int32_t width, std::int32_t height, int fps)
{
    FOutStream movie;
    WriteMovie(movie, width, height, fps);
    SafeFileWriter writer;
    if (!writer.Open(path))
        return false;
    // fclose closes the descriptor it was given, so the stream gets a duplicate and the writer
    // keeps its own for Commit or Discard.
    std::FILE* file = ::fdopen(::dup(writer.Fd()), "wb");
    bool ok = file && movie.WriteToFile(file);
    if (file)
        ok = std::fclose(file) == 0 && ok;
    if (!ok || !writer.Commit()) {
        writer.Discard();
        return false;
    }
    return true;
}

} // namespace orquil::presentations::swf
