/*
 * Assembles maker notes byte by byte for tests and declares the helper that decodes them. The
 * entry methods of NoteBuilder queue directory entries and return the builder for chaining;
 * nothing is laid out until Build(), which needs the number of entries to know where the
 * out-of-line values start. The resulting string goes to Decode(), which returns the decoder's
 * result, maker code and rows as a DecodeResult. The base given to the builder is not carried in
 * the string, so Decode() takes its own.
 */
#pragma once
// Builds synthetic maker notes: an optional header, a TIFF-style directory in either byte order
// and the out-of-line values after it, with value offsets counted from a chosen base.

#include "metadata/MakerNote.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace orquil::test {

class NoteBuilder {
public:
    /// offsetBase: the note's position in the stream its offsets count in (offset = position + base).
    explicit NoteBuilder(bool bigEndian, std::string header = {}, std::int32_t offsetBase = 0)
        : m_bigEndian(bigEndian), m_header(std::move(header)), m_offsetBase(offsetBase)
    {
    }

    // The count is written as given and never checked against the bytes, so a test can state a
    // count that disagrees with them. The bytes must already be in the note's byte order.
    NoteBuilder& Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::string bytes)
    {
        m_entries.push_back({tag, type, count, std::move(bytes), false, 0});
        return *this;
    }
    /// An entry whose value offset is given outright (pointing anywhere).
    NoteBuilder& AtOffset(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t offset)
    {
        m_entries.push_back({tag, type, count, {}, true, offset});
        return *this;
    }
    NoteBuilder& Shorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values, std::uint16_t type = 3)
    {
        std::string bytes;
        for (std::uint16_t v : values)
            bytes += U16(v);
        return Raw(tag, type, static_cast<std::uint32_t>(values.size()), bytes);
    }
    NoteBuilder& Longs(std::uint16_t tag, std::initializer_list<std::uint32_t> values, std::uint16_t type = 4)
    {
        std::string bytes;
        for (std::uint32_t v : values)
            bytes += U32(v);
        return Raw(tag, type, static_cast<std::uint32_t>(values.size()), bytes);
    }
    NoteBuilder& Rationals(std::uint16_t tag, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values,
                           std::uint16_t type = 5)
    {
        std::string bytes;
        for (const auto& [n, d] : values)
            bytes += U32(n) + U32(d);
        return Raw(tag, type, static_cast<std::uint32_t>(values.size()), bytes);
    }
    NoteBuilder& Bytes(std::uint16_t tag, std::string bytes, std::uint16_t type = 7)
    {
        // Taken before the call, since bytes is moved from in the argument list and arguments have
        // no fixed order of evaluation.
        const auto count = static_cast<std::uint32_t>(bytes.size());
        return Raw(tag, type, count, std::move(bytes));
    }
    NoteBuilder& Ascii(std::uint16_t tag, const std::string& text)
    {
        // The count includes the terminating zero: "abc" has count 4 and still fits inside its
        // entry, "abcd" has 5 and goes out of line.
        return Raw(tag, 2, static_cast<std::uint32_t>(text.size() + 1), text + std::string(1, '\0'));
    }

    std::string U16(std::uint16_t v) const
    {
        const char hi = static_cast<char>(v >> 8), lo = static_cast<char>(v & 0xFF);
        return m_bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    std::string U32(std::uint32_t v) const
    {
        // Orders the halves as well as the bytes in them: 0x01020304 becomes 01 02 03 04 in
        // big-endian and 04 03 02 01 in little-endian.
        return m_bigEndian ? U16(static_cast<std::uint16_t>(v >> 16)) + U16(static_cast<std::uint16_t>(v))
                           : U16(static_cast<std::uint16_t>(v)) + U16(static_cast<std::uint16_t>(v >> 16));
    }

    std::string Build() const
    {
        std::string note = m_header + U16(static_cast<std::uint16_t>(m_entries.size()));
        // Each entry takes 12 bytes and the next-directory offset 4. Two entries without a header
        // give 2 + 24 + 4 = 30.
        const std::size_t dataStart = note.size() + m_entries.size() * 12 + 4;
        std::string data;
        for (const Entry& e : m_entries) {
            note += U16(e.tag) + U16(e.type) + U32(e.count);
            if (e.fixedOffset) {
                note += U32(e.offset);
            } else if (e.bytes.size() <= 4) {
                // Values of up to four bytes sit in the offset field itself, at its front, in both
                // byte orders.
                note += e.bytes + std::string(4 - e.bytes.size(), '\0');
            } else {
                // Must run before the bytes are appended, while data.size() is still this value's
                // start. With dataStart 30 and base 100, two six-byte values get the offsets 130
                // and 136.
                note += U32(static_cast<std::uint32_t>(dataStart + data.size() + m_offsetBase));
                data += e.bytes;
            }
        }
        // A next-directory offset of zero ends the chain of directories.
        return note + std::string(4, '\0') + data;
    }

private:
    // With fixedOffset set, offset is written and bytes stays empty; otherwise bytes is written
    // and offset is ignored.
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t count;
        std::string bytes;
        bool fixedOffset;
        std::uint32_t offset;
    };
    bool m_bigEndian;
    std::string m_header;
    std::int32_t m_offsetBase;
    std::vector<Entry> m_entries;
};

struct DecodeResult {
    int result = 0;
    std::int32_t makerCode = -1;
    std::vector<std::pair<std::u16string, std::u16string>> rows;

    /// The value of the first row with the label, or "<none>".
    std::u16string ValueOf(const std::u16string& label) const
    {
        // Later rows with the same label are not seen here; a test for repeated labels has to look
        // through rows.
        for (const auto& [l, v] : rows) {
            if (l == label)
                return v;
        }
        return u"<none>";
    }
};

DecodeResult Decode(const std::string& note, const char16_t* make, const char16_t* model = nullptr,
                    std::int32_t offsetBase = 0, std::int32_t byteOrder = MAKER_NOTE_LITTLE_ENDIAN,
                    const ExifMetadata* exif = nullptr);

} // namespace orquil::test
