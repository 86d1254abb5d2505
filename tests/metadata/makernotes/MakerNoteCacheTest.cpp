// The maker-note cache: the stored note of an asset is decoded once for every maker-note slot,
// slots outside the range never decode, and a scanned file without a note is not asked again.

#include "metadata/CMakerNoteCache.h"

#include "CameraFile.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/EmbeddedImport.h"
#include "metadata/MetadataTagTables.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/metadata/fields/FakeMetadataCatalog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

/// An asset whose values are a map; counts how often each slot was asked for.
class MapAsset final : public IMakerNoteAsset {
public:
    bool GetMetadataValue(int slot, MetadataValue& value, int) override
    {
        // Counted before the search, so a request for a slot without a value counts too.
        ++asked[slot];
        const auto found = values.find(slot);
        if (found == values.end())
            return false;
        value = found->second;
        return true;
    }
    bool IsMetadataScanned() override { return scanned; }

    std::map<int, MetadataValue> values;
    std::map<int, int> asked;
    bool scanned = false;
};

} // namespace

class MakerNoteCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_TEST_BUNDLE));
        catalog.Bind(98, kFieldTypeBinaryMemo);
        catalog.Bind(74, kFieldTypeInteger);
        // The handler gets the catalog's address, and the two fields are bound before Build runs.
        handler = std::make_unique<CMetadataHandler>(&catalog);
        handler->Build();
    }
    void TearDown() override
    {
        // Releases the handler while the language bundle is still loaded, the reverse of the order
        // in SetUp.
        handler.reset();
        orquil::lang::UnloadBundle();
    }

    // Declared before the handler, so it is destroyed after it.
    FakeMetadataCatalog catalog;
    std::unique_ptr<CMetadataHandler> handler;
};

TEST_F(MakerNoteCacheTest, SlotsOutsideTheRangeDecodeNothing)
{
    MapAsset asset;
    CMakerNoteCache cache;
    std::u16string text;
    // 195 and 480 are refused while 200 is accepted below. Slot 98 holds the stored note itself
    // rather than a value decoded from it, so it is refused as well.
    for (const int slot : {195, 480, 98, -1}) {
        EXPECT_FALSE(cache.Lookup(asset, *handler, slot, text)) << slot;
    }
    EXPECT_TRUE(asset.asked.empty());
    EXPECT_FALSE(cache.IsFilled());
    // A write outside the range must not mark the cache as filled, or later lookups would stop
    // asking the asset.
    cache.SetAt(480, u"ignored");
    EXPECT_FALSE(cache.IsFilled());
    cache.SetAt(200, u"kept");
    EXPECT_TRUE(cache.IsFilled());
    // The asset has no values, so this text can only come from the SetAt call.
    ASSERT_TRUE(cache.Lookup(asset, *handler, 200, text));
    EXPECT_EQ(text, u"kept");
    EXPECT_TRUE(asset.asked.empty()) << "a filled cache reads nothing";
}

TEST_F(MakerNoteCacheTest, AFileWithoutANoteIsAskedAgainOnlyUntilScanned)
{
    MapAsset asset;
    CMakerNoteCache cache;
    std::u16string text;
    EXPECT_FALSE(cache.Lookup(asset, *handler, 200, text));
    // The first miss must not be remembered while the file is unscanned, as a scan may still bring
    // a note.
    EXPECT_FALSE(cache.Lookup(asset, *handler, 200, text));
    EXPECT_EQ(asset.asked[98], 2) << "not scanned yet: the next request looks again";
    asset.scanned = true;
    // This lookup asks a third time, finds nothing and marks the cache as filled because the file
    // is now scanned. The next one, for another slot, is answered from the cache, so the count
    // stays at 3.
    EXPECT_FALSE(cache.Lookup(asset, *handler, 200, text));
    EXPECT_FALSE(cache.Lookup(asset, *handler, 201, text));
    EXPECT_EQ(asset.asked[98], 3);
    EXPECT_TRUE(cache.IsFilled());
}

TEST_F(MakerNoteCacheTest, AStoredCanonNoteIsDecodedOnceForEverySlot)
{
    const auto path = orquil::test::FixturesDir() / "camera-metadata" / "Canon.jpg";
    if (orquil::test::FixturesDir().empty() || !std::filesystem::exists(path))
        GTEST_SKIP() << "sample camera files are not present";
    const auto file = orquil::test::ReadCameraFile(path);
    ASSERT_TRUE(file.has_value());
    MapAsset asset;
    // Stores byte order, offset and note bytes in one value, the form in which the cache finds a
    // note in slot 98.
    asset.values[98] = MetadataValue(handler->GetField(98),
                                     BuildMakerNoteBlob(file->byteOrder == 1, file->noteOffset,
                                                        {file->Note(), file->noteLength}));
    asset.values[55] = MetadataValue(handler->GetField(55), std::u16string_view(file->make));
    asset.values[56] = MetadataValue(handler->GetField(56), std::u16string_view(file->model));
    // 34855 is 0x8827, the ISO tag that ReadCameraFile inserts. Slot 74 is left out when the file
    // has no such value.
    if (const ExifMetadataItem* iso = file->exif.FindItem(34855)) {
        std::int32_t speed = 0;
        if (Exif::GetInt(*iso, &speed) != 0)
            asset.values[74] = MetadataValue(handler->GetField(74), std::int64_t{speed});
    }

    // What the decoder gives for the note, slot by slot.
    const orquil::test::DecodedNote decoded = orquil::test::DecodeCameraNote(*file);
    // Built straight from the decoder's rows, without the cache, so the two paths can be compared.
    // Rows whose label has no slot, or one outside the cache's range, are left out.
    std::map<int, std::u16string> expected;
    for (const auto& [name, value] : decoded.rows) {
        std::int32_t slot = -1;
        if (handler->GetMetadataLibWrapper().FindMakerNoteSlot(decoded.makerCode, name, slot) != 0 &&
            CMakerNoteCache::IsMakerNoteTag(slot)) {
            // The cache is expected to return its texts without outer spaces, so " Auto " has to
            // be compared as "Auto".
            std::u16string_view text = value;
            while (!text.empty() && text.front() == u' ')
                text.remove_prefix(1);
            while (!text.empty() && text.back() == u' ')
                text.remove_suffix(1);
            expected[slot] = std::u16string(text);
        }
    }
    // Without this check an empty map would let the loop below pass without a single lookup.
    ASSERT_GT(expected.size(), 3u);

    // One cache serves the whole loop: the first lookup decodes the note and the others must read
    // what it stored.
    CMakerNoteCache cache;
    for (const auto& [slot, text] : expected) {
        std::u16string got;
        ASSERT_TRUE(cache.Lookup(asset, *handler, slot, got)) << slot;
        EXPECT_EQ(got, text) << slot;
    }
    EXPECT_EQ(asset.asked[98], 1) << "one decode serves every slot";

    // The blob alone, without any note bytes, decodes nothing.
    StringTable names;
    StringTable values;
    names.SetOwnsItems(true);
    values.SetOwnsItems(true);
    std::int32_t group = -1;
    // The value is present and has a byte order and an offset, but no note bytes, so decoding must
    // fail and add no names.
    const MetadataValue empty(handler->GetField(98), BuildMakerNoteBlob(true, 0, {}));
    EXPECT_FALSE(DecodeStoredMakerNote(nullptr, empty, asset.values[55], nullptr, names, values, group));
    EXPECT_EQ(names.GetCount(), 0);
}
