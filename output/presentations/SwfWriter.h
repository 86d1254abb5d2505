/*
 * Builds a Flash movie as a tree of owned objects and serialises it at the end. Callers make
 * definitions, which draw identifiers from one shared counter, and control tags that refer to them
 * by those identifiers, then hand both to FTagList in the order a player should read them. Shapes,
 * buttons and action lists own their parts through unique_ptr and reach them through small virtual
 * interfaces. Bytes gather in FOutStream, which packs bit fields and remembers where image files
 * belong. Reset the counter before building another movie, and add a shape's styles before its
 * records.
 */
#pragma once
// A small writer of uncompressed Flash movies (file version 4): one class per tag and record
// kind, each writing itself into an FOutStream. JPEG definitions keep only the path and size of
// their file; its bytes are copied into the movie when the movie is saved. Geometry is in twips,
// scales are 16.16 fixed point, colour-transform multipliers 8.8.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orquil::presentations::swf {

struct FFileChunk {
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    std::string path;
};

class FOutStream {
public:
    // The reserve only spares early regrowth; it is no limit on the length.
    FOutStream() { m_buffer.reserve(1024); }
    void WriteBits(std::uint32_t value, int count);
    // Goes through the bit writer, so it carries on from the current bit position. After a bit
    // field, call FlushBits first wherever the format wants the next field to start on a byte.
    void WriteByte(std::uint8_t value) { WriteBits(value, 8); }
    void WriteWord(std::uint16_t value);
    void WriteDWord(std::uint32_t value);
    void FlushBits();
    /// The record header (short form below 63 bytes, long form from 63), then the body.
    void AppendTag(int code, std::uint32_t length, FOutStream* body);
    void Append(FOutStream& other);
    // The size counts in Size() at once, so lengths worked out from it are fixed before the file
    // is opened. That is why a file that has since become shorter has to fail the save: the tags
    // after it would otherwise sit at the wrong offsets.
    void AddFileChunk(std::uint32_t size, const std::string& path);
    /// The length on disk: complete bytes plus every chunk.
    std::uint32_t Size() const;
    /// The stream with its chunks spliced in; false at a chunk file that is missing or short.
    bool WriteToFile(std::FILE* file);

    const std::vector<std::uint8_t>& Bytes() const { return m_buffer; }
    // Lets a caller patch bytes already written. Overwriting in place is fine, but inserting or
    // erasing would leave the recorded chunk positions pointing at the wrong bytes. Chunk contents
    // and an unfinished last byte are not in here.
    std::vector<std::uint8_t>& Bytes() { return m_buffer; }
    const std::vector<FFileChunk>& Chunks() const { return m_chunks; }

private:
    std::vector<std::uint8_t> m_buffer;
    std::uint8_t m_current = 0;
    // Bits still unused in m_current; 8 means that no partial byte is pending.
    int m_free = 8;
    std::vector<FFileChunk> m_chunks;
};

/// 0 for 0, else the significant bits of the value taken as unsigned; plus the sign bit.
int MinBits(std::uint32_t value, int signBit);
// The largest magnitude of the four, meant for MinBits when several fields share one width. A
// negative value given to MinBits directly would count as 32 bits. For -300, 20, 0 and 7 the
// result is 300, which has 9 significant bits, so 10 with the sign.
std::uint32_t MaxAbs(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);

struct FBounds {
    FBounds(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax)
        : xmin(xmin), xmax(xmax), ymin(ymin), ymax(ymax) {}
    void WriteToStream(FOutStream& out) const;
    // Kept in the order of the format's rectangle record, both x values first, while the
    // constructor takes the two corners as x, y pairs.
    std::int32_t xmin, xmax, ymin, ymax;
};

class FTransform {
public:
    /// The identity.
    FTransform() = default;
    FTransform(bool hasScale, std::int32_t scaleX, std::int32_t scaleY, bool hasRotate, std::int32_t skew0,
               std::int32_t skew1, std::int32_t translateX, std::int32_t translateY);
    void WriteToStream(FOutStream& out) const;

private:
    bool m_identity = true;
    bool m_hasScale = false, m_hasRotate = false;
    // With m_hasScale false the zeros do not mean a scale of zero: the format leaves the pair out
    // and a player uses 1.0. When given, 1.0 is 65536 and one half is 32768.
    std::int32_t m_scaleX = 0, m_scaleY = 0, m_skew0 = 0, m_skew1 = 0, m_translateX = 0, m_translateY = 0;
    int m_scaleBits = 0, m_rotateBits = 0, m_translateBits = 0;
};

struct FColorRec {
    FColorRec(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) : red(r), green(g), blue(b), alpha(a) {}
    void WriteToStream(FOutStream& out) const;
    std::uint8_t red, green, blue, alpha;
    // The constructor stores alpha but leaves this false, even for an alpha other than 255.
    // Whether a colour has three bytes or four depends on the tag around it, so the owner has to
    // set the flag.
    bool hasAlpha = false;
};

class FCXFormWAlpha {
public:
    // The added terms come before the multipliers, and all eight have the same type, so swapping
    // the groups compiles silently. A multiplier of 256 is 1.0 and 128 is one half; the added
    // terms are plain colour steps.
    FCXFormWAlpha(bool hasMultiply, bool hasAdd, std::int32_t addR, std::int32_t addG, std::int32_t addB,
                  std::int32_t addA, std::int32_t multR, std::int32_t multG, std::int32_t multB, std::int32_t multA);
    void WriteToStream(FOutStream& out) const;

private:
    bool m_hasMultiply, m_hasAdd;
    std::int32_t m_add[4], m_mult[4];
    int m_bits;
};

class FFillStyle {
public:
    virtual ~FFillStyle() = default;
    virtual void WriteToStream(FOutStream& out) const = 0;
};

class FFillStyleSolid : public FFillStyle {
public:
    explicit FFillStyleSolid(std::unique_ptr<FColorRec> color) : m_color(std::move(color)) {}
    void WriteToStream(FOutStream& out) const override;

private:
    std::unique_ptr<FColorRec> m_color;
};

class FFillStyleBitmap : public FFillStyle {
public:
    // The bitmap is named by its character identifier, and its definition has to come earlier in
    // the movie. The transform maps image pixels to twips, so showing an image at its own size
    // takes a scale of 20, or 20 * 65536 = 1310720 in fixed point.
    FFillStyleBitmap(bool tiled, std::uint16_t bitmap, std::unique_ptr<FTransform> transform)
        : m_tiled(tiled), m_bitmap(bitmap), m_transform(std::move(transform)) {}
    void WriteToStream(FOutStream& out) const override;

private:
    bool m_tiled;
    std::uint16_t m_bitmap;
    std::unique_ptr<FTransform> m_transform;
};

struct FLineStyle {
    FLineStyle(std::uint16_t width, std::unique_ptr<FColorRec> color) : width(width), color(std::move(color)) {}
    std::uint16_t width;
    std::unique_ptr<FColorRec> color;
};

class FShapeRec {
public:
    virtual ~FShapeRec() = default;
    virtual void WriteToStream(FOutStream& out) const = 0;
    // Does nothing by default because edges and the end record hold no style indexes. A shape can
    // thus pass the widths to any record without asking for its kind.
    virtual void SetFillBits(int bits) { (void)bits; }
    virtual void SetLineBits(int bits) { (void)bits; }
};

class FShapeRecChange : public FShapeRec {
public:
    // The flags run from newStyles down to moveTo with fillStyle1 ahead of fillStyle0, but the
    // indexes come as fill0, fill1, line. Check the order at every call, since bools and integers
    // convert into each other without an error.
    FShapeRecChange(bool newStyles, bool lineStyle, bool fillStyle1, bool fillStyle0, bool moveTo, std::int32_t moveX,
                    std::int32_t moveY, std::uint32_t fill0, std::uint32_t fill1, std::uint32_t line);
    void WriteToStream(FOutStream& out) const override;
    void SetFillBits(int bits) override { m_fillBits = bits; }
    void SetLineBits(int bits) override { m_lineBits = bits; }

private:
    bool m_newStyles, m_lineStyle, m_fillStyle1, m_fillStyle0, m_moveTo;
    std::int32_t m_moveX, m_moveY;
    // In the format, style indexes count from 1, and 0 stands for no fill or no line.
    std::uint32_t m_fill0, m_fill1, m_line;
    // The index widths stay 0 until the setters are called, because they depend on how many styles
    // the whole shape has.
    int m_moveBits, m_fillBits = 0, m_lineBits = 0;
};

/// Longest straight edge one record holds: its bit count less 2 must fit 4 bits.
inline constexpr std::int32_t kMaxEdgeDelta = 65535;

class FShapeRecEdgeStraight : public FShapeRec {
public:
    /// Both deltas within kMaxEdgeDelta (FDT::AddStraightEdge splits longer ones).
    FShapeRecEdgeStraight(std::int32_t dx, std::int32_t dy);
    void WriteToStream(FOutStream& out) const override;

private:
    std::int32_t m_dx, m_dy;
    // One width serves both deltas, sign included. At 65535 it is 16 + 1 = 17, stored as 17 - 2 =
    // 15, the largest value of 4 bits; 65536 would need 18 and no longer fit.
    int m_bits;
};

class FShapeRecEdgeCurved : public FShapeRec {
public:
    // A quadratic curve: the control point is relative to the pen and the anchor relative to the
    // control point, not to the pen. From (0,0) by way of (100,0) to (100,100) the arguments are
    // 100, 0, 0, 100.
    FShapeRecEdgeCurved(std::int32_t controlDx, std::int32_t controlDy, std::int32_t anchorDx, std::int32_t anchorDy);
    void WriteToStream(FOutStream& out) const override;

private:
    std::int32_t m_values[4];
    int m_bits;
};

class FShapeRecEnd : public FShapeRec {
public:
    void WriteToStream(FOutStream& out) const override;
};

class FObj {
public:
    virtual ~FObj() = default;
    virtual void WriteToStream(FOutStream& out) = 0;
    virtual bool IsShowFrame() const { return false; }
};

/// A definition: takes the next character identifier when it is made.
class FDT : public FObj {
public:
    FDT();
    std::uint16_t GetID() const { return m_id; }

private:
    std::uint16_t m_id;
};

class FDTDefineShape : public FDT {
public:
    explicit FDTDefineShape(std::unique_ptr<FBounds> bounds, int code = 2) : m_code(code), m_bounds(std::move(bounds)) {}
    int AddFillStyle(std::unique_ptr<FFillStyle> style);
    int AddSolidFillStyle(std::unique_ptr<FColorRec> color);
    int AddLineStyle(std::uint16_t width, std::unique_ptr<FColorRec> color);
    // Comes between the styles and the records: index widths follow from the final style counts.
    // Three fills need indexes up to 3, so 2 bits, while a fourth raises that to 3 bits.
    void FinishStyles();
    void AddShapeRecord(std::unique_ptr<FShapeRec> record);
    /// One straight edge, split into several records when a delta is longer than one can hold.
    void AddStraightEdge(std::int64_t dx, std::int64_t dy);
    void WriteToStream(FOutStream& out) override;

private:
    int m_code;
    std::unique_ptr<FBounds> m_bounds;
    std::vector<std::unique_ptr<FFillStyle>> m_fills;
    std::vector<FLineStyle> m_lines;
    bool m_finished = false;
    int m_fillBits = 0, m_lineBits = 0;
    std::vector<std::unique_ptr<FShapeRec>> m_records;
};

class FDTDefineShape3 : public FDTDefineShape {
public:
    // Differs from the base in the tag code alone. In the format, colours under code 32 have an
    // alpha byte and those under code 2 do not.
    explicit FDTDefineShape3(std::unique_ptr<FBounds> bounds) : FDTDefineShape(std::move(bounds), 32) {}
};

class FDTDefineBitsJPEG4 : public FDT {
public:
    FDTDefineBitsJPEG4(std::string path, std::uint32_t size) : m_path(std::move(path)), m_size(size) {}
    void WriteToStream(FOutStream& out) override;

private:
    // Must still name the same file, at its full length, when the movie is saved.
    std::string m_path;
    std::uint32_t m_size;
};

class FActionRecord {
public:
    virtual ~FActionRecord() = default;
    virtual void WriteToStream(FOutStream& out) const = 0;
};

class FActionCode : public FActionRecord {
public:
    // For actions that consist of their code alone; in the format these lie below 0x80 and have no
    // length field.
    explicit FActionCode(std::uint8_t code) : m_code(code) {}
    void WriteToStream(FOutStream& out) const override { out.WriteByte(m_code); }

private:
    std::uint8_t m_code;
};
inline std::unique_ptr<FActionRecord> FActionPlay() { return std::make_unique<FActionCode>(0x06); }
inline std::unique_ptr<FActionRecord> FActionStop() { return std::make_unique<FActionCode>(0x07); }
inline std::unique_ptr<FActionRecord> FActionGetVariable() { return std::make_unique<FActionCode>(0x1C); }
// Takes the value from the top of the stack and then the name, so push the name first and the
// value second.
inline std::unique_ptr<FActionRecord> FActionSetVariable() { return std::make_unique<FActionCode>(0x1D); }

class FActionGotoFrame : public FActionRecord {
public:
    // Frames count from 0 here, as the format has it: 0 is the first frame.
    explicit FActionGotoFrame(std::uint16_t frame) : m_frame(frame) {}
    void WriteToStream(FOutStream& out) const override;

private:
    std::uint16_t m_frame;
};

class FActionGotoFrame2 : public FActionRecord {
public:
    // The target frame is taken from the stack, so an action before this one has to push it.
    explicit FActionGotoFrame2(bool play) : m_play(play) {}
    void WriteToStream(FOutStream& out) const override;

private:
    bool m_play;
};

class FActionPush : public FActionRecord {
public:
    explicit FActionPush(std::string text) : m_text(std::move(text)) {}
    void WriteToStream(FOutStream& out) const override;

private:
    std::string m_text;
};

class FCTShowFrame : public FObj {
public:
    // Code 1 with no body gives the header word 1 << 6 | 0 = 0x0040, written as the bytes 40 00.
    void WriteToStream(FOutStream& out) override { out.AppendTag(1, 0, nullptr); }
    bool IsShowFrame() const override { return true; }
};

class FCTSetBackgroundColor : public FObj {
public:
    // The colour must not be null. This tag's colour has no alpha byte, so the flag is cleared,
    // and through m_color because the parameter has already been moved from.
    explicit FCTSetBackgroundColor(std::unique_ptr<FColorRec> color) : m_color(std::move(color)) { m_color->hasAlpha = false; }
    void WriteToStream(FOutStream& out) override;

private:
    std::unique_ptr<FColorRec> m_color;
};

class FCTDoAction : public FObj {
public:
    void AddAction(std::unique_ptr<FActionRecord> action) { m_actions.push_back(std::move(action)); }
    void WriteToStream(FOutStream& out) override;

private:
    std::vector<std::unique_ptr<FActionRecord>> m_actions;
};

class FCTPlaceObject2 : public FObj {
public:
    // A character without move places a new object at the depth, move without a character changes
    // the one there, and both together replace it. There is no flag for the two transforms, so
    // only the pointers can tell whether they are present.
    FCTPlaceObject2(bool hasClipDepth, bool hasRatio, bool hasCharacter, bool move, std::uint16_t depth,
                    std::uint16_t character, std::unique_ptr<FTransform> transform,
                    std::unique_ptr<FCXFormWAlpha> colorTransform, std::uint16_t ratio, std::uint16_t clipDepth);
    void WriteToStream(FOutStream& out) override;

private:
    bool m_hasClipDepth, m_hasRatio, m_hasCharacter, m_move;
    std::uint16_t m_depth, m_character;
    std::unique_ptr<FTransform> m_transform;
    std::unique_ptr<FCXFormWAlpha> m_colorTransform;
    std::uint16_t m_ratio, m_clipDepth;
};

class FCTRemoveObject2 : public FObj {
public:
    explicit FCTRemoveObject2(std::uint16_t depth) : m_depth(depth) {}
    void WriteToStream(FOutStream& out) override;

private:
    std::uint16_t m_depth;
};

class FCTFrameLabel : public FObj {
public:
    explicit FCTFrameLabel(std::string label) : m_label(std::move(label)) {}
    void WriteToStream(FOutStream& out) override;

private:
    std::string m_label;
};

class FButtonRecord2 {
public:
    FButtonRecord2(bool hitTest, bool down, bool over, bool up, std::uint16_t character, std::uint16_t depth,
                   std::unique_ptr<FTransform> transform, std::unique_ptr<FCXFormWAlpha> colorTransform);
    void WriteToStream(FOutStream& out) const;

private:
    bool m_hitTest, m_down, m_over, m_up;
    std::uint16_t m_character, m_depth;
    std::unique_ptr<FTransform> m_transform;
    std::unique_ptr<FCXFormWAlpha> m_colorTransform;
};

// Has no writer of its own: the button reads the conditions and actions, since each entry in the
// format starts with the offset to the next one, and the last has 0.
class FButtonCondAction {
public:
    void AddCondition(int n);
    void AddAction(std::unique_ptr<FActionRecord> action) { m_actions.push_back(std::move(action)); }
    std::uint16_t Conditions() const { return m_conditions; }
    const std::vector<std::unique_ptr<FActionRecord>>& Actions() const { return m_actions; }

private:
    std::uint16_t m_conditions = 0;
    std::vector<std::unique_ptr<FActionRecord>> m_actions;
};

class FDTDefineButton2 : public FDT {
public:
    void AddButtonRecord(std::unique_ptr<FButtonRecord2> record) { m_records.push_back(std::move(record)); }
    void AddCondAction(std::unique_ptr<FButtonCondAction> action) { m_actions.push_back(std::move(action)); }
    void WriteToStream(FOutStream& out) override;

private:
    std::vector<std::unique_ptr<FButtonRecord2>> m_records;
    std::vector<std::unique_ptr<FButtonCondAction>> m_actions;
};

class FTagList {
public:
    // The order of the calls is the order in the movie: a definition goes before its first use,
    // and a frame's label and placements before its FCTShowFrame.
    void Add(std::unique_ptr<FObj> tag);
    std::uint32_t FrameCount() const { return m_frames; }
    void WriteMovie(FOutStream& out, std::int32_t width, std::int32_t height, int fps);
    /// Writes the movie to path; false (and no file) when it cannot be written whole, a JPEG file
    /// that is gone or shorter than recorded included.
    bool SaveMovie(const std::u16string& path, std::int32_t width, std::int32_t height, int fps);

private:
    std::uint32_t m_frames = 0;
    std::vector<std::unique_ptr<FObj>> m_tags;
};

/// The next character identifier of the movie under construction (the first is 1).
std::uint16_t NextCharacterId();
// The counter belongs to no particular FTagList, so definitions of two movies made in turns would
// share one numbering.
void ResetCharacterIds();

} // namespace orquil::presentations::swf
