// The EXIF table's entry into the maker-note decoders.

#include "metadata/DecodeExifMakerNote.h"
#include "core/RegistrySettings.h" // shares the one StringTable with the maker-note entry
#include "core/StringTable.h"
#include "metadata/ExifMetadata.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/metadata/makernotes/NoteBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace orquil::test;

namespace {

constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kUndefined = 7;

// The size of a std::string leaves out the terminator, so texts passed as literals are stored
// without a trailing NUL.
ExifMetadataItem* NewElement(std::uint16_t tag, std::uint16_t type, const std::string& bytes)
{
    auto* item = static_cast<ExifMetadataItem*>(std::malloc(sizeof(ExifMetadataItem)));
    Exif::InitFromBytes(*item, tag, type, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return item;
}

class DecodeExifMakerNoteTest : public ::testing::Test {
protected:
    // A failed load is fatal here, and GoogleTest then skips the test body instead of running it
    // without the texts.
    void SetUp() override { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_TEST_BUNDLE)); }
    void TearDown() override { orquil::lang::UnloadBundle(); }

    // A Casio note whose quality field (tag 2) reads "normal".
    static std::string CasioNote(bool bigEndian) { return NoteBuilder(bigEndian).Shorts(0x0002, {2}).Build(); }
};

TEST_F(DecodeExifMakerNoteTest, HandsTheNoteWithMakeAndModelToTheDecoder)
{
    // The note is built in the same byte order that the last argument announces; both have to
    // change together.
    for (bool bigEndian : {false, true}) {
        ExifMetadata exif;
        exif.InsertSorted(NewElement(0x010F, kAscii, "CASIO COMPUTER CO.,LTD"));
        exif.InsertSorted(NewElement(0x0110, kAscii, "EX-Z3"));
        exif.InsertSorted(NewElement(0x927C, kUndefined, CasioNote(bigEndian)));

        StringTable labels, values;
        // Starts at -1, a value the test does not expect back, so the check below proves that the
        // call wrote the code.
        std::int32_t makerCode = -1;
        EXPECT_TRUE(DecodeExifMakerNote(&exif, 0, &labels, &values, nullptr, &makerCode,
                                        bigEndian ? MAKER_NOTE_BIG_ENDIAN : MAKER_NOTE_LITTLE_ENDIAN));
        EXPECT_EQ(makerCode, MAKER_NOTE_CASIO);
        ASSERT_GE(labels.GetSize(), 1);
        EXPECT_EQ(labels.GetSize(), values.GetSize());
        // The test never calls SetOwnsItems itself, yet expects both tables to own their strings
        // afterwards.
        EXPECT_TRUE(labels.OwnsItems());
        EXPECT_TRUE(values.OwnsItems());
    }
}

TEST_F(DecodeExifMakerNoteTest, MissingPartsGiveNothing)
{
    // Each row takes away one thing the decoder needs. emptyNote matters only when note is set:
    // the third row inserts the maker-note tag with zero bytes, which must end like a missing tag.
    struct Case {
        const char* name;
        bool make, note, emptyNote;
    } cases[] = {
        {"no make", false, true, false},
        {"no maker note", true, false, false},
        {"maker note without bytes", true, true, true},
    };
    for (const Case& c : cases) {
        ExifMetadata exif;
        if (c.make)
            exif.InsertSorted(NewElement(0x010F, kAscii, "CASIO COMPUTER CO.,LTD"));
        if (c.note)
            exif.InsertSorted(NewElement(0x927C, kUndefined, c.emptyNote ? std::string() : CasioNote(false)));
        StringTable labels, values;
        std::int32_t makerCode = -1;
        EXPECT_FALSE(DecodeExifMakerNote(&exif, 0, &labels, &values, nullptr, &makerCode, MAKER_NOTE_LITTLE_ENDIAN))
            << c.name;
        // A failed call has to leave the caller's maker code at its starting value and add no
        // labels.
        EXPECT_EQ(makerCode, -1) << c.name;
        EXPECT_EQ(labels.GetSize(), 0) << c.name;
    }
    StringTable labels, values;
    // Here the metadata and the maker-code pointer are both null. The call must fail without using
    // either, and the label table must still come back owning its strings.
    EXPECT_FALSE(DecodeExifMakerNote(nullptr, 0, &labels, &values, nullptr, nullptr, MAKER_NOTE_LITTLE_ENDIAN));
    EXPECT_TRUE(labels.OwnsItems());
}

} // namespace
