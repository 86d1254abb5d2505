// Synthetic maker notes of every family in both byte orders: recognition, the directory walk and
// its bounds, the failures that end decoding, and the value rules with their edge cases.

#include "metadata/MakerNote.h"
#include "metadata/MakerNoteRules.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/metadata/makernotes/NoteBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace orquil::test;

namespace {

// Expected texts go through the decoder's own text loader, so most comparisons hold whatever the
// bundle's wording is. It needs the bundle that the fixture loads, which is why the case tables
// that call it are built inside the test bodies: a table at namespace scope would be filled before
// SetUp runs.
std::u16string Text(UINT id)
{
    return LoadMakerNoteText(nullptr, id);
}

// The bundle is loaded and unloaded around each test, so no test depends on another having run.
// The ASSERT in SetUp is fatal: if the bundle does not load, the test body is skipped instead of
// failing once for every missing text.
class MakerNote : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_TEST_BUNDLE)); }
    void TearDown() override { orquil::lang::UnloadBundle(); }
};

// Headers that depend on the note's byte order.
std::string TiffHeader(bool bigEndian)
{
    // The length is passed because the header contains zero bytes; from a plain literal
    // std::string would stop at the first one. The eight bytes are the order mark, the number 42
    // as 16 bits, and the 32-bit offset 8 of the first directory, which therefore follows the
    // header at once.
    return bigEndian ? std::string("MM\0*\0\0\0\x08", 8) : std::string("II*\0\x08\0\0\0", 8);
}

// One note per way of recognising a maker. The note has to be recognised, walked and turned into
// text for a case to pass, because the check is on a finished row and not only on the maker code.
struct FamilyCase {
    const char* name;
    const char16_t* make;
    // A function and not a finished note, because each case is built twice, once per byte order,
    // and some headers change with the order as well.
    std::function<NoteBuilder(bool bigEndian)> note;
    // Where the note is said to lie when it is decoded. It has to agree with the base given to the
    // builder whenever a value lies out of line, since stored offsets count from that origin: with
    // base 1000, a value 18 bytes into the note is written as 1018.
    std::int32_t offsetBase;
    // The code follows the note and not just the make: a "samsung" note that opens with AOC is
    // expected to come back as MAKER_NOTE_PENTAX, while a SAMSUNG note without that text gives
    // MAKER_NOTE_SAMSUNG.
    std::int32_t code;
    UINT label;
    std::u16string value;
};

TEST_F(MakerNote, EachFamilyIsRecognisedAndDecodedInBothByteOrders)
{
    // The headers carry explicit lengths because of their embedded zeros. The Fujifilm header ends
    // with the directory's start, 12, and those four bytes stay little-endian even when the
    // directory is big-endian. The Canon number 1001234 is split before its last four digits,
    // which gives 100-1234.
    const FamilyCase cases[] = {
        {"Canon", u"Canon", [](bool be) { return NoteBuilder(be, {}, 1000).Longs(0x0008, {1001234}); }, 1000,
         MAKER_NOTE_CANON, 35402, u"100-1234"},
        {"Casio", u"CASIO COMPUTER CO.,LTD", [](bool be) { return NoteBuilder(be).Shorts(0x0002, {2}); }, 0,
         MAKER_NOTE_CASIO, 35453, Text(35434)},
        {"Fujifilm", u"FUJIFILM",
         [](bool be) { return NoteBuilder(be, std::string("FUJIFILM\x0c\0\0\0", 12)).Shorts(0x1002, {4080}); }, 500,
         MAKER_NOTE_FUJIFILM, 35490, Text(38154)},
        {"Olympus", u"OLYMPUS OPTICAL CO.,LTD",
         [](bool be) { return NoteBuilder(be, std::string("OLYMP\0\x01\0", 8), 40).Shorts(0x0201, {3}); }, 40,
         MAKER_NOTE_OLYMPUS, 35415, Text(35477)},
        {"Nikon type 3", u"NIKON CORPORATION",
         [](bool be) {
             // Offsets in this note count from the TIFF header, which starts after the ten bytes
             // of the Nikon header, so the builder gets a base of -10: a value 60 bytes into the
             // note is written as 50. The four rationals take 32 bytes and must be out of line, so
             // a wrong origin would spoil the lens text. 35/10 and 56/10 give f/3.5-5.6.
             return NoteBuilder(be, std::string("Nikon\0\x02\x10\0\0", 10) + TiffHeader(be), -10)
                 .Shorts(0x0002, {0, 200})
                 .Rationals(0x0084, {{18, 1}, {55, 1}, {35, 10}, {56, 10}});
         },
         0, MAKER_NOTE_NIKON, 35711, u"18-55 mm f/3.5-5.6"},
        {"Nikon type 1", u"NIKON",
         [](bool be) { return NoteBuilder(be, std::string("Nikon\0\x01\0", 8), 300).Shorts(0x0003, {2}); }, 300,
         MAKER_NOTE_NIKON, 35453, Text(35488)},
        {"Nikon without header", u"NIKON",
         [](bool be) {
             // With no header, the directory count is the note's first two bytes. The pair fits in
             // the four inline bytes, and its second number is the one shown as ISO.
             return NoteBuilder(be, {}, 64).Shorts(0x0002, {0, 400});
         },
         64, MAKER_NOTE_NIKON, 35410, u"ISO 400"},
        {"Panasonic", u"Panasonic",
         [](bool be) { return NoteBuilder(be, std::string("Panasonic\0\0\0", 12)).Shorts(0x0003, {3}); }, 0,
         MAKER_NOTE_PANASONIC, 35490, Text(35361)},
        {"Sony with header", u"SONY",
         [](bool be) { return NoteBuilder(be, std::string("SONY DSC \0\0\0", 12)).Shorts(0xB047, {1}); }, 0,
         MAKER_NOTE_SONY, 35453, Text(35382)},
        {"Sony without header", u"SONY", [](bool be) { return NoteBuilder(be).Longs(0x0112, {0xFFFFFFFE}, 9); }, 0,
         MAKER_NOTE_SONY, 37972, u"-2"},
        {"Minolta", u"Minolta Co., Ltd.",
         [](bool be) {
             // The record is an array of 32-bit big-endian numbers in either kind of note, so it
             // is written as bytes and stays the same when the note's order changes. Byte 37 * 4 +
             // 3 = 151 is the lowest byte of element 37, which makes that element 1.
             std::string record(38 * 4, '\0');
             record[37 * 4 + 3] = 1; // DiMAGE 5
             return NoteBuilder(be).Bytes(0x0001, record);
         },
         0, MAKER_NOTE_MINOLTA, 35404, u"2048 x 1536"},
        {"Pentax", u"PENTAX Corporation",
         [](bool be) { return NoteBuilder(be, std::string("AOC\0", 4) + (be ? "MM" : "II")).Shorts(0x0014, {6}); }, 0,
         MAKER_NOTE_PENTAX, 35408, u"100"},
        {"Pentax long header", u"PENTAX",
         [](bool be) { return NoteBuilder(be, std::string("PENTAX \0", 8) + (be ? "MM" : "II")).Shorts(0x0037, {1}); },
         0, MAKER_NOTE_PENTAX, 35710, Text(37812)},
        {"Samsung with AOC", u"samsung",
         [](bool be) { return NoteBuilder(be, std::string("AOC\0", 4) + (be ? "MM" : "II")).Shorts(0x0014, {9}); }, 0,
         MAKER_NOTE_PENTAX, 35408, u"200"},
        {"Samsung", u"SAMSUNG", [](bool be) { return NoteBuilder(be).Shorts(0xA012, {1}); }, 0, MAKER_NOTE_SAMSUNG,
         38242, Text(35437)},
        {"Epson", u"SEIKO EPSON CORP.",
         [](bool be) {
             // Six SHORTs take 12 bytes, so they lie out of line and the base of 20 matters. The
             // level is the sixth number less 0x80: 0x83 - 0x80 = 3.
             return NoteBuilder(be, std::string("EPSON\0\x01\0", 8), 20)
                 .Shorts(0x0480, {1, 0x81, 0x82, 0x83, 0x84, 0x83});
         },
         20, MAKER_NOTE_EPSON, 35598, u"N.R. Level 3"},
    };
    for (const FamilyCase& c : cases) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? " big-endian" : " little-endian"));
            // The order handed in is the one the note was built with, so this test does not lean
            // on the walk's ability to flip it; that has its own test below.
            const DecodeResult decoded = Decode(c.note(bigEndian).Build(), c.make, u"", c.offsetBase,
                                                bigEndian ? MAKER_NOTE_BIG_ENDIAN : MAKER_NOTE_LITTLE_ENDIAN);
            EXPECT_EQ(decoded.result, 1);
            EXPECT_EQ(decoded.makerCode, c.code);
            EXPECT_EQ(decoded.ValueOf(Text(c.label)), c.value);
        }
    }
}

TEST_F(MakerNote, SignatureFailuresEndTheDecoding)
{
    // This directory is valid by itself. Where it follows a wrong signature, a failure can
    // therefore be put down to the signature and not to a broken directory.
    const std::string directory = NoteBuilder(false).Shorts(0x0003, {3}).Build();
    struct Case {
        const char* name;
        const char16_t* make;
        std::string note;
    } cases[] = {
        {"Panasonic without its text", u"Panasonic", std::string(12, 'x') + directory},
        {"Olympus without its text", u"OLYMPUS", std::string("OLYMPX\0\0", 8) + directory},
        {"Samsung STMN note", u"SAMSUNG", "STMN" + directory},
        {"Pentax AOC note too short", u"PENTAX", std::string("AOC\0II", 6)},
        {"Pentax long header too short", u"PENTAX", std::string("PENTAX \0II", 10)},
        {"Casio count 0 both ways", u"CASIO", std::string(16, '\0')},
        {"Canon count 201 both ways", u"Canon", std::string("\xC9\xC9", 2) + std::string(20, '\0')},
        {"Fujifilm start past the note", u"FUJIFILM", std::string("FUJIFILM\xF0\0\0\0", 12)},
        {"Unknown maker", u"Leica", directory},
    };
    // Cases called "both ways" use counts that read the same when their bytes are swapped (00 00
    // and C9 C9), so flipping the byte order cannot rescue them. The Fujifilm start is 0xF0 = 240
    // in a note of 12 bytes, and the two short Pentax notes end with their header, leaving no room
    // for a directory count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeResult decoded = Decode(c.note, c.make);
        EXPECT_EQ(decoded.result, 0);
        // A failed decoding reports -1 as maker code, even when the make itself is a known one,
        // and leaves no partial rows.
        EXPECT_EQ(decoded.makerCode, -1);
        EXPECT_TRUE(decoded.rows.empty());
    }
}

TEST_F(MakerNote, NullAndEmptyInputsGiveFalse)
{
    StringTable labels;
    StringTable values;
    labels.SetOwnsItems(true);
    values.SetOwnsItems(true);
    const std::string note = NoteBuilder(false).Shorts(0x0002, {1}).Build();
    EXPECT_EQ(DecodeMakerNote(nullptr, nullptr, 10, u"CASIO", nullptr, 0, 1, nullptr, &labels, &values, nullptr), 0);
    EXPECT_EQ(DecodeMakerNote(nullptr, note.data(), 0, u"CASIO", nullptr, 0, 1, nullptr, &labels, &values, nullptr), 0);
    EXPECT_EQ(DecodeMakerNote(nullptr, note.data(), -5, u"CASIO", nullptr, 0, 1, nullptr, &labels, &values, nullptr),
              0);
    EXPECT_EQ(DecodeMakerNote(nullptr, note.data(), 30, nullptr, nullptr, 0, 1, nullptr, &labels, &values, nullptr), 0);
    EXPECT_EQ(DecodeMakerNote(nullptr, note.data(), 30, u"CASIO", nullptr, 0, 1, nullptr, nullptr, &values, nullptr),
              0);
    // None of the refused calls may leave a label behind, since labels and values are parallel
    // lists and a stray label would shift the pairs after it.
    EXPECT_EQ(labels.GetCount(), 0);
}

// What one directory walk leaves behind. The byte order goes in as the caller's guess and comes
// out as the order the walk settled on.
struct Walked {
    int result;
    std::int32_t byteOrder;
    std::vector<std::uint16_t> tags;
    ExifMetadata table;
};

// Runs the directory walk alone, without recognition or value rules. Take care with the two
// positions: here start comes before base, so that most callers can leave base out, while
// ReadMakerNoteDirectory takes base first. Strict makes a bad entry fail the whole walk; relaxed
// drops it and keeps the rest.
Walked Walk(const std::string& note, std::int32_t byteOrder, bool strict, std::int32_t start = 0, std::int32_t base = 0)
{
    Walked walked{0, byteOrder, {}, {}};
    // This buffer ends with the function. The tests look only at tags, counts and inline bytes of
    // the returned items, none of which point back into it.
    std::vector<std::uint8_t> bytes(note.begin(), note.end());
    walked.result = ReadMakerNoteDirectory(bytes.data(), base, start, static_cast<std::int32_t>(bytes.size()),
                                           walked.table, walked.byteOrder, strict);
    for (const ExifMetadataItem* item : walked.table)
        walked.tags.push_back(item->tag);
    return walked;
}

TEST_F(MakerNote, WalkFlipsTheByteOrderWhenTheCountOnlyFitsTheOtherWay)
{
    for (const bool bigEndian : {false, true}) {
        const std::string note = NoteBuilder(bigEndian).Shorts(0x0001, {7}).Build();
        // Read in the wrong order, the count 1 becomes 0x0100 = 256, far more entries than an
        // 18-byte note can hold. That misfit is what makes the walk try the other order.
        const std::int32_t wrong = bigEndian ? MAKER_NOTE_LITTLE_ENDIAN : MAKER_NOTE_BIG_ENDIAN;
        Walked walked = Walk(note, wrong, true);
        EXPECT_EQ(walked.result, 1);
        EXPECT_EQ(walked.byteOrder, bigEndian ? MAKER_NOTE_BIG_ENDIAN : MAKER_NOTE_LITTLE_ENDIAN);
        ASSERT_EQ(walked.tags, std::vector<std::uint16_t>{0x0001});
        const ExifMetadataItem* item = walked.table.GetAt(0);
        EXPECT_EQ(item->count, 2u); // an inline SHORT always holds two
        std::uint16_t first = 0;
        // The inline bytes are already in the machine's own order, so 7 comes out for both notes.
        // Copying with memcpy avoids reading a byte array through a pointer of another type.
        std::memcpy(&first, item->value.inlineBytes, 2);
        EXPECT_EQ(first, 7);
    }
}

TEST_F(MakerNote, WalkSkipsUnknownTypesAndTag0280)
{
    // The unusable entries stand before, between and after the good one, so the walk has to step
    // over each and go on. Tag 0x0280 has an ordinary type and value and is dropped for its tag
    // alone.
    const std::string note = NoteBuilder(false)
                                 .Raw(0x0001, 13, 1, "ab")
                                 .Shorts(0x0280, {1})
                                 .Shorts(0x0003, {1})
                                 .Raw(0x0004, 0xFFFF, 1, "")
                                 .Build();
    Walked walked = Walk(note, MAKER_NOTE_LITTLE_ENDIAN, true);
    // Skipping these entries is not an error, even in strict mode: the result stays 1.
    EXPECT_EQ(walked.result, 1);
    EXPECT_EQ(walked.tags, std::vector<std::uint16_t>{0x0003});
}

TEST_F(MakerNote, WalkKeepsEveryValueInsideTheNote)
{
    // One entry of 8 bytes out of line; the note ends with the directory's own data area.
    const std::string base = NoteBuilder(false).Shorts(0x0001, {1}).Build(); // 2 + 12 + 4 = 18 bytes
    // The second entry names any offset and count, whether or not data is there; the eight added
    // bytes are the only ones it can properly refer to. They begin at 2 + 24 + 4 = 30.
    const auto withValueAt = [&](std::uint32_t offset, std::uint32_t count) {
        return NoteBuilder(false).Shorts(0x0001, {1}).AtOffset(0x0002, 3, count, offset).Build() + std::string(8, 'v');
    };
    // The size does not depend on the arguments, as both are fixed-width fields, so one call with
    // harmless numbers gives the length for all the cases.
    const std::size_t length = withValueAt(0, 4).size(); // 2 + 24 + 4 + 8 = 38
    // Four SHORTs take 8 bytes. At offset 30 they end at 38, exactly the note's length, and are
    // kept; at 31 they would end at 39. The overflow case has 0x80000001 * 2 = 0x100000002 bytes,
    // which cut to 32 bits is 2 and would pass for a tiny inline value, so the size must be worked
    // out in a wider type before it is compared.
    struct Case {
        const char* name;
        std::uint32_t offset;
        std::uint32_t count;
        bool kept;
    } cases[] = {
        {"ends on the last byte", static_cast<std::uint32_t>(length - 8), 4, true},
        {"ends one byte later", static_cast<std::uint32_t>(length - 7), 4, false},
        {"far past the note", 0x7FFFFFF0u, 4, false},
        {"count that overflows 32 bits", 0, 0x80000001u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string note = withValueAt(c.offset, c.count);
        Walked relaxed = Walk(note, MAKER_NOTE_LITTLE_ENDIAN, false);
        EXPECT_EQ(relaxed.result, 1);
        // Relaxed, only the bad entry goes and the one before it survives. Strict, the same entry
        // makes the whole walk fail.
        EXPECT_EQ(relaxed.tags.size(), c.kept ? 2u : 1u);
        Walked strict = Walk(note, MAKER_NOTE_LITTLE_ENDIAN, true);
        EXPECT_EQ(strict.result, c.kept ? 1 : 0);
    }
    // An offset below the base lies before the note.
    Walked before = Walk(withValueAt(4, 4), MAKER_NOTE_LITTLE_ENDIAN, true, 0, 100);
    // Offset 4 with base 100 means position 4 - 100 = -96, so the lower bound needs its own check;
    // a test against the note's end alone would let this through.
    EXPECT_EQ(before.result, 0);
    (void)base;
}

TEST_F(MakerNote, WalkStopsWhereTheNoteEnds)
{
    std::string note = NoteBuilder(false).Shorts(0x0001, {1}).Shorts(0x0002, {2}).Shorts(0x0003, {3}).Build();
    // The cut leaves 31 bytes: the count, two whole entries up to byte 26, and 5 of the third
    // entry's 12 bytes. The count still says 3, so the walk has to check each entry against the
    // length and not trust the count.
    note.resize(2 + 12 * 2 + 5); // the third entry is cut off
    Walked relaxed = Walk(note, MAKER_NOTE_LITTLE_ENDIAN, false);
    EXPECT_EQ(relaxed.result, 1);
    EXPECT_EQ(relaxed.tags, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(Walk(note, MAKER_NOTE_LITTLE_ENDIAN, true).result, 0);
    EXPECT_EQ(Walk(note, MAKER_NOTE_LITTLE_ENDIAN, false, 1000).result, 0);
    // Starting on the last byte leaves one byte where the two-byte count should be. The start is
    // inside the note, so checking only that would still read one byte too far. The one-byte note
    // below is the same case at start 0.
    EXPECT_EQ(Walk(note, MAKER_NOTE_LITTLE_ENDIAN, false, static_cast<std::int32_t>(note.size()) - 1).result, 0);
    EXPECT_EQ(Walk(std::string(1, '\x01'), MAKER_NOTE_LITTLE_ENDIAN, false).result, 0);
}

// Both values fit in the entry's four bytes, which is where converting everything as one 32-bit
// number would go wrong: "FIN" and its closing zero would come out reversed, and the byte 2 would
// move from second to third place.
TEST_F(MakerNote, InlineValuesOfBigEndianNotesReadAsTheCameraWroteThem)
{
    // Texts and bytes have no byte order; signed 16-bit numbers convert half by half like SHORT.
    const std::string note = NoteBuilder(true, std::string("Nikon\0\x02\x10\0\0", 10) + TiffHeader(true), -10)
                                 .Ascii(0x0004, "FIN")
                                 .Bytes(0x0088, std::string("\x00\x02\x00\x00", 4))
                                 .Build();
    const DecodeResult decoded = Decode(note, u"NIKON", u"", 0, MAKER_NOTE_BIG_ENDIAN);
    EXPECT_EQ(decoded.ValueOf(Text(35453)), u"FIN");
    EXPECT_EQ(decoded.ValueOf(Text(35338)), Text(35353));

    // Type 8 is the signed 16-bit type. The stored bytes are FF FD 00 05; swapping each half gives
    // -3 and 5, whereas swapping all four at once would exchange the two numbers.
    Walked walked = Walk(NoteBuilder(true).Shorts(0x0001, {0xFFFD, 5}, 8).Build(), MAKER_NOTE_BIG_ENDIAN, true);
    ASSERT_EQ(walked.tags.size(), 1u);
    std::int16_t values[2] = {};
    std::memcpy(values, walked.table.GetAt(0)->value.inlineBytes, 4);
    EXPECT_EQ(values[0], -3);
    EXPECT_EQ(values[1], 5);
}

// Three LONGs take 12 bytes, so they sit in the data area and not in the entry. They must be
// converted there too: left as stored, 3 would read as 0x03000000 on a little-endian machine and
// match no known mode.
TEST_F(MakerNote, OutOfLineNumbersOfBigEndianNotesAreConverted)
{
    // A special mode of 3 (panorama) in a big-endian Olympus note.
    const std::string note = NoteBuilder(true, std::string("OLYMP\0\x01\0", 8)).Longs(0x0200, {3, 1, 0}).Build();
    const DecodeResult decoded = Decode(note, u"OLYMPUS", nullptr, 0, MAKER_NOTE_BIG_ENDIAN);
    EXPECT_EQ(decoded.ValueOf(Text(35471)), Text(35444));
}

// One value rule with one input. Unlike FamilyCase there is no offset base or maker code, as these
// notes are all decoded at position 0 and only the resulting text is of interest.
struct RuleCase {
    const char* name;
    const char16_t* make;
    // Some rules depend on the model. The same stored focal length 1230 is shown as 123.0 mm for
    // "PENTAX Optio 550" and as 12.3 mm for "PENTAX K10D". Null stands for a picture without a
    // model.
    const char16_t* model;
    std::function<std::string(bool bigEndian)> note;
    UINT label;
    std::u16string value; // "<none>" for no row
};

// Wraps entries in the AOC header, whose last two letters name the byte order. The callback adds
// the entries, so a case states only the tag it is about.
std::string Pentax(bool be, const std::function<void(NoteBuilder&)>& add)
{
    NoteBuilder builder(be, std::string("AOC\0", 4) + (be ? "MM" : "II"));
    add(builder);
    return builder.Build();
}

std::string Nikon3(bool be, const std::function<void(NoteBuilder&)>& add)
{
    // Same header and same -10 origin as the type 3 case above; without that origin, out-of-line
    // values such as the lens rationals would be looked for ten bytes off.
    NoteBuilder builder(be, std::string("Nikon\0\x02\x10\0\0", 10) + TiffHeader(be), -10);
    add(builder);
    return builder.Build();
}

// For makers whose note starts with the directory or with a header that does not change with the
// byte order. The header is taken by value so that it can be moved into the builder.
std::string Plain(bool be, const std::function<void(NoteBuilder&)>& add, std::string header = {})
{
    NoteBuilder builder(be, std::move(header));
    add(builder);
    return builder.Build();
}

TEST_F(MakerNote, ValueRulesGiveTheSameTextsInBothByteOrders)
{
    const RuleCase cases[] = {
        {"Canon contrast -1", u"Canon", nullptr,
         [](bool be) {
             return Plain(be, [](NoteBuilder& b) {
                 // The first word of a Canon settings array is its size in bytes, itself included:
                 // 14 words make 28. Contrast is the last one, element 13, and 0xFFFF reads as -1.
                 b.Shorts(0x0001, {28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF});
             });
         },
         35366, u"-1"},
        {"Canon contrast 0x4001", u"Canon", nullptr,
         [](bool be) {
             return Plain(be, [](NoteBuilder& b) {
                 // Values above 0x4000 count as negative: 0x4001 is 16385, and 16385 - 32768 =
                 // -16383. The next case holds 0x4000 itself, which stays 16384, so the two mark
                 // the border from both sides.
                 b.Shorts(0x0001, {28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4001});
             });
         },
         35366, u"-16383"},
        {"Canon contrast 0x4000", u"Canon", nullptr,
         [](bool be) {
             return Plain(be, [](NoteBuilder& b) {
                 b.Shorts(0x0001, {28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4000});
             });
         },
         35366, u"16384"},
        {"Canon array of size 2 has no elements", u"Canon", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) {
                           // A size of 2 bytes covers the size word alone. The 1 behind it is
                           // present in the note but lies outside the declared array, so it must
                           // not be used.
                           b.Shorts(0x0001, {2, 1});
                       }); }, 35421, u"<none>"},
        {"Canon ISO from EXIF without EXIF", u"Canon", nullptr,
         [](bool be) {
             return Plain(be, [](NoteBuilder& b) {
                 // The array has 17 words (34 bytes) and says nothing about ISO but 0, which sends
                 // the rule to the EXIF field. No EXIF data is passed here, so there is no row; a
                 // later test supplies the field.
                 b.Shorts(0x0001, {34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
             });
         },
         35408, u"<none>"},
        {"Canon metering 3 is evaluative", u"Canon", nullptr,
         [](bool be) {
             return Plain(be, [](NoteBuilder& b) {
                 // With 18 words, 36 bytes, the array reaches as far as element 17, the metering
                 // mode. This case and the next differ in that word alone.
                 b.Shorts(0x0001, {36, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3});
             });
         },
         35427, u"Evaluative"},
        {"Canon metering 4 is partial", u"Canon", nullptr,
         [](bool be) {
             return Plain(be, [](NoteBuilder& b) {
                 b.Shorts(0x0001, {36, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4});
             });
         },
         35427, u"Partial"},
        // Easy shooting modes 5 to 8, a colour mode and a creative style, as the cameras name them.
        {"Canon easy mode 5 is night", u"Canon", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) { b.Shorts(0x0001, {24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}); }); },
         35375, u"Night"},
        {"Canon easy mode 6 is black and white", u"Canon", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) { b.Shorts(0x0001, {24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6}); }); },
         35375, u"Black and white"},
        {"Canon easy mode 7 is sepia", u"Canon", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) { b.Shorts(0x0001, {24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}); }); },
         35375, u"Sepia"},
        {"Canon easy mode 8 is portrait", u"Canon", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) { b.Shorts(0x0001, {24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8}); }); },
         35375, u"Portrait"},
        {"Sony colour mode 6 is black and white", u"SONY", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) { b.Longs(0xB029, {6}); }); }, 35363, u"Black and white"},
        {"Sony creative style 16 is sepia", u"SONY", u"DSLR-A700",
         [](bool be) {
             std::string record(60, '\0');
             record[53] = 16; // element 26, big-endian
             return Plain(be, [&](NoteBuilder& b) { b.Bytes(0x0114, record); });
         },
         37961, u"Sepia"},
        {"Canon negative serial number", u"Canon", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) { b.Longs(0x000C, {0xFFFFFFFF}); }); }, 35357, u"-1"},
        {"Sony flash compensation -1", u"SONY", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) {
                           // Type 10 is the signed rational, so the numerator is -1. The expected
                           // 0.0 EV is not the quotient, as -1/7 is about -0.14: a numerator of -1
                           // has a text of its own.
                           b.Rationals(0x0104, {{0xFFFFFFFF, 7}}, 10);
                       }); }, 35386,
         u"0.0 EV"},
        {"Sony flash compensation over zero", u"SONY", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) {
                           // A zero denominator must not be divided by; the row is still given, as
                           // zero with two decimals.
                           b.Rationals(0x0104, {{5, 0}}, 10);
                       }); }, 35386,
         u"0.00 EV"},
        {"Sony HDR 6 EV", u"SONY", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) { b.Longs(0x200A, {0x2001A}); }); }, 37932, u"6.0 EV "},
        {"Sony HDR out of range", u"SONY", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) { b.Longs(0x200A, {0x1001B}); }); }, 37932, u"<none>"},
        {"Sony exposure step 4", u"SONY", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) { b.Shorts(0xB048, {4}); }); }, 37855, u"<none>"},
        {"Sony lens", u"SONY", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) { b.Longs(0xB027, {25851}); }); }, 37846,
         u"Beroflex 35-135mm F3.5-4.5"},
        {"Sony layout C sign-magnitude", u"SONY", u"NEX-5",
         [](bool be) {
             std::string record(20, '\0');
             // Sign and magnitude: the top bit of 0x83 is the sign and the other seven bits are 3,
             // giving -3. Read as two's complement the byte would be -125.
             record[16] = static_cast<char>(0x83);
             return Plain(be, [&](NoteBuilder& b) { b.Bytes(0x0114, record); });
         },
         35366, u"-3"},
        {"Sony layout A minus ten", u"SONY", u"DSLR-A700",
         [](bool be) {
             std::string record(60, '\0');
             // This layout stores the setting with 10 added, so 12 is shown as +2. Element 28 is a
             // 16-bit big-endian word at bytes 56 and 57, in both kinds of note.
             record[57] = 12; // element 28, big-endian
             return Plain(be, [&](NoteBuilder& b) { b.Bytes(0x0114, record); });
         },
         35461, u"+2"},
        {"Sony model with a trailing blank", u"SONY", u"DSLR-A700 ",
         [](bool be) {
             std::string record(60, '\0');
             // The record is the one from the case before and only the model differs, by a blank
             // at its end. The model is compared as it stands, without trimming, so no layout
             // applies and no row appears.
             record[57] = 12;
             return Plain(be, [&](NoteBuilder& b) { b.Bytes(0x0114, record); });
         },
         35461, u"<none>"},
        {"Nikon compensation thirds", u"NIKON", nullptr,
         [](bool be) {
             // The value is first byte times second byte divided by third, with the first one
             // signed: -1 * 1 / 6 = -0.17. The next case has 0 as third byte and must give 0.00
             // instead of dividing.
             return Nikon3(be, [](NoteBuilder& b) { b.Bytes(0x0012, std::string("\xFF\x01\x06\x00", 4)); });
         },
         35386, u"-0.17 eV"},
        {"Nikon compensation over zero", u"NIKON", nullptr,
         [](bool be) {
             return Nikon3(be, [](NoteBuilder& b) { b.Bytes(0x0012, std::string("\xFF\x01\x00\x00", 4)); });
         },
         35386, u"0.00 eV"},
        {"Nikon prime lens", u"NIKON", nullptr,
         [](bool be) {
             // Equal ends of the zoom range and equal apertures are each written once, as "50 mm
             // f/1.8", where the zoom lens further up shows both as ranges.
             return Nikon3(be, [](NoteBuilder& b) { b.Rationals(0x0084, {{50, 1}, {50, 1}, {18, 10}, {18, 10}}); });
         },
         35711, u"50 mm f/1.8"},
        {"Nikon white balance", u"NIKON", nullptr,
         [](bool be) { return Nikon3(be, [](NoteBuilder& b) { b.Ascii(0x0005, "AUTO"); }); }, 35490, u"Auto"},
        {"Nikon colour hue mode I", u"NIKON", nullptr,
         [](bool be) { return Nikon3(be, [](NoteBuilder& b) { b.Ascii(0x008D, "MODE1"); }); }, 37821, u"Mode I (sRGB)"},
        {"Nikon colour hue mode II", u"NIKON", nullptr,
         [](bool be) { return Nikon3(be, [](NoteBuilder& b) { b.Ascii(0x008D, "MODE2"); }); }, 37821, u"Adobe RGB"},
        {"Nikon colour hue mode IIIa", u"NIKON", nullptr,
         [](bool be) { return Nikon3(be, [](NoteBuilder& b) { b.Ascii(0x008D, "MODE3a"); }); }, 37821,
         u"Mode III (sRGB)"},
        {"Nikon ISO 0", u"NIKON", nullptr,
         [](bool be) { return Nikon3(be, [](NoteBuilder& b) {
                           b.Shorts(0x0002, {0, 0});
                       }); }, 35410, u"<none>"},
        {"Pentax date", u"PENTAX", nullptr,
         [](bool be) {
             // The year is two bytes with the high one first whatever the note's order: 0x07D9 =
             // 2009, then month 0x0C = 12 and day 0x1F = 31.
             return Pentax(be, [](NoteBuilder& b) { b.Bytes(0x0006, std::string("\x07\xD9\x0C\x1F", 4)); });
         },
         35506, u"2009/12/31"},
        {"Pentax compensation from the second value", u"PENTAX", nullptr,
         [](bool be) { return Pentax(be, [](NoteBuilder& b) {
                           // The second number counts, and 50 stands for no compensation: (53 -
                           // 50) / 10 = 0.30.
                           b.Shorts(0x0016, {0, 53});
                       }); }, 35035, u"0.30 eV"},
        {"Pentax focal length in tenths", u"PENTAX", u"PENTAX Optio 550",
         [](bool be) { return Pentax(be, [](NoteBuilder& b) { b.Longs(0x001D, {1230}); }); }, 35041, u"123.0 mm"},
        {"Pentax focal length in hundredths", u"PENTAX", u"PENTAX K10D",
         [](bool be) { return Pentax(be, [](NoteBuilder& b) { b.Longs(0x001D, {1230}); }); }, 35041, u"12.3 mm"},
        {"Pentax flash in two parts", u"PENTAX", nullptr,
         [](bool be) { return Pentax(be, [](NoteBuilder& b) {
                           b.Shorts(0x000C, {1, 63});
                       }); }, 35388,
         Text(38120) + u"; " + Text(38134)},
        {"Pentax flash unknown", u"PENTAX", nullptr,
         [](bool be) { return Pentax(be, [](NoteBuilder& b) {
                           // An unknown flash pair gives no row, while the unknown focus mode in
                           // the next case does give one with a fixed text. The two rules differ
                           // on purpose here, so keep both when changing the lookup.
                           b.Shorts(0x000C, {4, 999});
                       }); }, 35388, u"<none>"},
        {"Pentax focus mode unknown", u"PENTAX", nullptr,
         [](bool be) { return Pentax(be, [](NoteBuilder& b) { b.Shorts(0x000D, {99}); }); }, 35395, Text(35485)},
        {"Pentax lens", u"PENTAX", nullptr,
         [](bool be) { return Pentax(be, [](NoteBuilder& b) { b.Bytes(0x003F, std::string("\x03\x2C", 2), 1); }); },
         37846, u"Sigma or Tamron Lens (3 44)"},
        {"Samsung exposure time", u"SAMSUNG", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) {
                           b.Rationals(0xA018, {{1, 250}});
                       }); }, 38244, u"1/250"},
        {"Samsung f-number over zero", u"SAMSUNG", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) {
                           b.Rationals(0xA019, {{0, 0}});
                       }); }, 38245, u"0"},
        {"Samsung colour temperature needs SRATIONAL", u"SAMSUNG", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) {
                           // The numbers would make sense, but the builder's default type is the
                           // unsigned rational and the rule accepts only the signed one, so the
                           // type alone decides.
                           b.Rationals(0x0043, {{5000, 1}});
                       }); }, 38231, u"<none>"},
        {"Samsung sensor areas", u"SAMSUNG", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) {
                           b.Longs(0xA010, {1, 2, 3, 4, 5, 6, 7, 8});
                       }); }, 38241,
         u"(1, 2, 3, 4, 5, 6, 7, 8)"},
        {"Samsung sensor areas too short", u"SAMSUNG", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) {
                           // Seven of the eight numbers are not enough: the row is left out as a
                           // whole and not shown in part.
                           b.Longs(0xA010, {1, 2, 3, 4, 5, 6, 7});
                       }); }, 38241,
         u"<none>"},
        {"Samsung picture wizard", u"SAMSUNG", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) {
                           b.Shorts(0x0021, {1, 0xFFFF, 2, 4, 6});
                       }); }, 38247,
         u"-2"},
        {"Panasonic firmware text", u"Panasonic", nullptr,
         [](bool be) {
             // The four bytes are digits as characters, so they are shown as text. Their order
             // must not change with the note's byte order although they fit inline.
             return Plain(
                 be, [](NoteBuilder& b) { b.Bytes(0x0002, "0121"); }, std::string("Panasonic\0\0\0", 12));
         },
         35383, u"0121"},
        {"Panasonic AF position", u"Panasonic", nullptr,
         [](bool be) {
             return Plain(
                 be,
                 [](NoteBuilder& b) {
                     b.Rationals(0x004D, {{1, 2}, {3, 4}});
                 },
                 std::string("Panasonic\0\0\0", 12));
         },
         38072, u"0.50,0.75"},
        {"Panasonic contrast on a GF1", u"Panasonic", u"DMC-GF1",
         [](bool be) {
             // The model changes the meaning of the number: on a DMC-GF1 the stored 0 is the
             // lowest step and is shown as -2.
             return Plain(
                 be, [](NoteBuilder& b) { b.Shorts(0x002C, {0}); }, std::string("Panasonic\0\0\0", 12));
         },
         38052, u"-2"},
        {"Panasonic flash bias", u"Panasonic", nullptr,
         [](bool be) {
             return Plain(
                 be, [](NoteBuilder& b) { b.Shorts(0x0024, {0xFFFD}, 8); }, std::string("Panasonic\0\0\0", 12));
         },
         35386, u"-3"},
        {"Casio digital zoom", u"CASIO", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) { b.Longs(0x000A, {0x10001}); }); }, 35372, Text(35335)},
        {"Casio digital zoom unknown", u"CASIO", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) { b.Longs(0x000A, {0x19A}); }); }, 35372, u"<none>"},
        {"Epson noise reduction below the mark", u"EPSON", nullptr,
         [](bool be) {
             return Plain(
                 be,
                 [](NoteBuilder& b) {
                     // One below the 0x80 mark: 0x7F - 0x80 = -1. The subtraction has to be
                     // signed, or the level would come out as a huge number.
                     b.Shorts(0x0480, {0, 0, 0, 0, 0, 0x7F});
                 },
                 std::string("EPSON\0\x01\0", 8));
         },
         35598, u"N.R. Level -1"},
        {"Epson crop with three values", u"EPSON", nullptr,
         [](bool be) {
             return Plain(
                 be,
                 [](NoteBuilder& b) {
                     b.Shorts(0x0400, {1, 2, 3});
                 },
                 std::string("EPSON\0\x01\0", 8));
         },
         35585, u"<none>"},
        {"Epson crop", u"EPSON", nullptr,
         [](bool be) {
             return Plain(
                 be,
                 [](NoteBuilder& b) {
                     b.Shorts(0x0400, {1, 2, 300, 4});
                 },
                 std::string("EPSON\0\x01\0", 8));
         },
         35587, u"300"},
        {"Minolta date", u"Minolta Co., Ltd.", nullptr,
         [](bool be) {
             // 22 elements are just enough to reach element 21, which packs the date into its four
             // bytes: 0x07D1 = 2001, then 2 and 12.
             std::string record(22 * 4, '\0');
             record[21 * 4] = 0x07, record[21 * 4 + 1] = static_cast<char>(0xD1), record[21 * 4 + 2] = 2;
             record[21 * 4 + 3] = 12;
             return Plain(be, [&](NoteBuilder& b) { b.Bytes(0x0003, record); });
         },
         35506, u"2001/02/12"},
        {"Minolta record of 7 bytes", u"Minolta Co., Ltd.", nullptr,
         [](bool be) { return Plain(be, [](NoteBuilder& b) { b.Bytes(0x0001, std::string("\0\0\0\0\0\0\x30", 7)); }); },
         35524, u"<none>"},
    };
    for (const RuleCase& c : cases) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? " big-endian" : " little-endian"));
            const DecodeResult decoded = Decode(c.note(bigEndian), c.make, c.model, 0,
                                                bigEndian ? MAKER_NOTE_BIG_ENDIAN : MAKER_NOTE_LITTLE_ENDIAN);
            EXPECT_EQ(decoded.ValueOf(Text(c.label)), c.value);
        }
    }
}

// A Canon note that an editor moved keeps offsets that count from where it was: the footer of
// the newer cameras gives that place, and without one the first value, which follows the
// directory, does. A note in its place, or whose values fit where they are, reads as it stands.
TEST_F(MakerNote, CanonNotesMovedByAnEditorAreReadFromTheirOldPlace)
{
    // Each case keeps where the note was written apart from where it is read; the difference
    // between the two is the shift the decoder has to find.
    struct Case {
        const char* name;
        std::int32_t builtAt;  // where the note was when its offsets were written
        std::int32_t readAt;   // where it is now
        const char* footer;    // "II", "MM" or none
        std::int32_t footerAt; // the position the footer names
    };
    const Case cases[] = {
        {"in its place", 1000, 1000, nullptr, 0},
        {"in its place with its footer", 1000, 1000, "II", 1000},
        {"moved, without footer", 1000, 5000, nullptr, 0},
        {"moved before its old place", 5000, 1000, nullptr, 0},
        {"moved, little-endian footer", 1000, 5000, "II", 1000},
        {"moved, big-endian footer", 1000, 64, "MM", 1000},
    };
    for (const Case& c : cases) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
            NoteBuilder builder(bigEndian, {}, c.builtAt);
            // Both texts are longer than four bytes and so lie out of line, which makes every
            // checked value depend on the shift. In the move from 1000 to 5000 the first text, 30
            // bytes into the note, keeps offset 1030, although it now lies at 5030.
            builder.Ascii(0x0006, "Canon EOS 300D DIGITAL").Ascii(0x0009, "Ann Owner");
            std::string note = builder.Build();
            if (c.footer != nullptr) {
                // This builder is used only to write the footer's number. The footer has the form
                // of a TIFF header, with order mark, 42 and a position, in its own byte order, so
                // each footer is tried on notes of both orders. It is added after Build because it
                // must be the last eight bytes of the note.
                const NoteBuilder order(std::string(c.footer) == "MM");
                note += std::string(c.footer) + (std::string(c.footer) == "MM" ? std::string("\0*", 2)
                                                                               : std::string("*\0", 2)) +
                        order.U32(static_cast<std::uint32_t>(c.footerAt));
            }
            const DecodeResult decoded =
                Decode(note, u"Canon", nullptr, c.readAt, bigEndian ? MAKER_NOTE_BIG_ENDIAN : MAKER_NOTE_LITTLE_ENDIAN);
            EXPECT_EQ(decoded.makerCode, MAKER_NOTE_CANON);
            EXPECT_EQ(decoded.ValueOf(Text(35405)), u"Canon EOS 300D DIGITAL");
            EXPECT_EQ(decoded.ValueOf(Text(35442)), u"Ann Owner");
        }
    }
}

TEST_F(MakerNote, CanonArraysInTheOtherByteOrderAreSwappedWhole)
{
    // A little-endian note whose camera-settings array was written big-endian: size word 92 bytes.
    NoteBuilder big(true);
    // 46 words make 92 bytes, the size in the first word. Read in the note's own little-endian
    // order that word would be 0x5C00 = 23552, which does not match the array, and this mismatch
    // is the sign that the array needs swapping.
    std::string bytes;
    for (int i = 0; i < 46; ++i)
        bytes += big.U16(i == 0 ? 92 : i == 1 ? 1 : 0);
    const std::string note = NoteBuilder(false).Raw(0x0001, 3, 46, bytes).Build();
    const DecodeResult decoded = Decode(note, u"Canon");
    // The whole array must be swapped and not just its size word: element 1 has to read as 1, not
    // as 0x0100 = 256, to find its text.
    EXPECT_EQ(decoded.ValueOf(Text(35421)), Text(35420));
}

TEST_F(MakerNote, CanonIsoComesFromTheExifFieldWhenTheCameraSaysSo)
{
    ExifMetadata exif;
    // The item comes from malloc and is handed to the table by InsertSorted; the test does not
    // free it itself. Tag 0x8827 is the EXIF field for ISO speed.
    auto* iso = static_cast<ExifMetadataItem*>(std::malloc(sizeof(ExifMetadataItem)));
    const std::uint16_t value = 400;
    Exif::InitFromBytes(*iso, 0x8827, EXIF_SHORT, &value, 2);
    exif.InsertSorted(iso);
    const std::string note =
        NoteBuilder(false).Shorts(0x0001, {34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Build();
    // The same all-zero settings array gave no row when no EXIF data was passed, so the 400 can
    // only come from this field.
    EXPECT_EQ(Decode(note, u"Canon", nullptr, 0, 1, &exif).ValueOf(Text(35408)), u"400");
}

TEST_F(MakerNote, MinoltaImageSizeIsTheLastRowOfItsRecord)
{
    // Element 37 tells the camera model, and the image size depends on it, so the size can be
    // settled only with that element known.
    for (const std::uint8_t model : {1, 4}) {
        std::string record(40 * 4, '\0');
        record[37 * 4 + 3] = static_cast<char>(model);
        record[8 * 4 + 3] = 52; // ISO 100
        const DecodeResult decoded = Decode(NoteBuilder(true).Bytes(0x0001, record).Bytes(0x0003, record).Build(),
                                            u"Minolta Co., Ltd.", nullptr, 0, MAKER_NOTE_BIG_ENDIAN);
        // A fatal check, because back() on an empty list would be undefined.
        ASSERT_GE(decoded.rows.size(), 2u);
        const std::u16string size = model == 1 ? u"2048 x 1536" : u"2560 x 1920";
        EXPECT_EQ(decoded.rows.back(), std::make_pair(Text(35404), size));
        EXPECT_EQ(decoded.ValueOf(Text(35501)), u"100");
        // Both records give their rows, in directory order.
        EXPECT_EQ(std::count(decoded.rows.begin(), decoded.rows.end(), std::make_pair(Text(35404), size)), 2);
    }
}

TEST_F(MakerNote, MinoltaIsoOfADamagedRecordShowsTheStoredNumber)
{
    std::string record(40 * 4, '\0');
    // All bits of element 8 are set. No sensible ISO follows from that, so the number itself is
    // shown, and as unsigned: 4294967295 and not -1.
    record[8 * 4] = record[8 * 4 + 1] = record[8 * 4 + 2] = record[8 * 4 + 3] = '\xFF';
    const DecodeResult decoded = Decode(NoteBuilder(true).Bytes(0x0001, record).Build(), u"Minolta Co., Ltd.",
                                        nullptr, 0, MAKER_NOTE_BIG_ENDIAN);
    EXPECT_EQ(decoded.ValueOf(Text(35501)), u"4294967295");
}

// Calls the rule directly and needs no bundle, as the results are plain numbers, so it stands
// outside the fixture.
TEST(MinoltaSettings, ValuesAtTheIntLimitsDoNotOverflow)
{
    // Offsets of +1 (index 16) and -3 (index 41) on the int limits.
    EXPECT_EQ(MinoltaSettingValue(16, 0x7FFFFFFFu, nullptr), u"2147483648");
    // As a signed number 0x80000000 is -2147483648, and 3 less is below what 32 bits hold. The sum
    // therefore has to be formed in a wider type, just as 0x7FFFFFFF + 1 does above. The two lines
    // below show the same offsets on ordinary values: 4 + 1 = 5 and 4 - 3 = 1.
    EXPECT_EQ(MinoltaSettingValue(41, 0x80000000u, nullptr), u"-2147483651");
    EXPECT_EQ(MinoltaSettingValue(16, 4, nullptr), u"5");
    EXPECT_EQ(MinoltaSettingValue(41, 4, nullptr), u"1");
}

TEST_F(MakerNote, SonyRecordsFollowTheModel)
{
    std::string record(46, '\0');
    record[36] = 2;
    // The second record has 2 in every byte, so its focus mode check tells that the record is read
    // for this model, but not from which position.
    const std::string note = NoteBuilder(false).Bytes(0x0114, record).Bytes(0x0010, std::string(30, '\x02')).Build();
    const DecodeResult layoutC = Decode(note, u"SONY", u"SLT-A55V");
    EXPECT_EQ(layoutC.ValueOf(Text(37932)), Text(35436));
    EXPECT_EQ(layoutC.ValueOf(Text(37947)), Text(37939));
    EXPECT_EQ(layoutC.ValueOf(Text(35339)), Text(35482));
    EXPECT_EQ(layoutC.ValueOf(Text(35395)), u"AF-C");
    // One byte less than before, and the 37932 row must vanish: a record that is too short gives
    // no row for it instead of a value read past its end.
    record.resize(45);
    const DecodeResult shorter = Decode(NoteBuilder(false).Bytes(0x0114, record).Build(), u"SONY", u"SLT-A55V");
    EXPECT_EQ(shorter.ValueOf(Text(37932)), u"<none>");
    // The unchanged note yields nothing for a model without a matching layout. Both records are
    // dropped, since a guess at the layout would show wrong settings.
    EXPECT_TRUE(Decode(note, u"SONY", u"DSLR-A100").rows.empty());
}

} // namespace
