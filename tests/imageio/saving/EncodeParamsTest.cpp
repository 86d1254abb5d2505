/*
 * Checks how encoder settings are stored in the registry and read back, along with the list of
 * encodable formats and the merging of override fields. A settings block starts with a 32-bit size
 * that has to match the length stored. Loading checks this, and also compares the block with the
 * plug-in's defaults where a plug-in for the format exists. The tests write raw blocks with one
 * helper and read them through the real loader with another.
 */
#include "imageio/EncodeParams.h"
#include "core/RegistrySettings.h"
#include "imageio/SaveAsRequest.h"
#include "metadata/CMetadataList.h"
#include "platform/registry/Registry.h"
#include "plugins/PlugInManager.h"
#include "tests/imageio/saving/SavingTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace orquil::test;

namespace {

// The tests share this key, so each one that stores blocks uses its own pairing of use name and
// format code to stay clear of the others.
constexpr const char16_t* kKey = u"Software\\ZEL Systems\\Orquil Vantor 7\\Saving";

// Makes a block whose declared size may differ from its real length: Block(40, 12, 9) is 12 bytes
// that claim to be 40. The minimum keeps the copy inside blocks shorter than four bytes.
std::string Block(std::uint32_t declared, std::size_t length, std::uint8_t fill)
{
    std::string block(length, static_cast<char>(fill));
    std::memcpy(block.data(), &declared, std::min<std::size_t>(4, length));
    return block;
}

// Writes the bytes directly and not through WriteEncoderParamsValue, so that malformed blocks can
// be stored. It returns void because gtest's ASSERT macros need that.
void Store(const char16_t* use, std::uint32_t format, const std::string& bytes)
{
    CRegistrySettings settings;
    ASSERT_EQ(settings.SetWriteKey(HKEY_CURRENT_USER, kKey), 0);
    ASSERT_EQ(settings.WriteBinary(EncodeParamsValueName(use, format).c_str(), bytes.data(),
                                   static_cast<DWORD>(bytes.size())),
              0);
}

// Takes as many bytes as the loaded block declares, and gives the text "null" when nothing was
// loaded, so both outcomes compare as strings.
std::string Loaded(const char16_t* use, std::uint32_t format)
{
    std::unique_ptr<std::uint8_t[]> block(LoadEncodeParams(kKey, use, format, HKEY_CURRENT_USER));
    if (!block)
        return "null";
    return std::string(reinterpret_cast<const char*>(block.get()), EncodeParamsSize(block.get()));
}

TEST(EncodeParams, ValueNameJoinsUseAndFormatCode)
{
    // The format code is written as eight lower-case hex digits with leading zeros, so 1 becomes
    // 00000001.
    EXPECT_EQ(EncodeParamsValueName(u"EncodeSettings", kJpegFormatCode), u"EncodeSettings-0047504a");
    EXPECT_EQ(EncodeParamsValueName(u"", 1), u"-00000001");
}

TEST(EncodeParams, MalformedOrStaleBlocksFallBackToTheDefaults)
{
    if (!StartStandardPlugIns())
        GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
    std::unique_ptr<std::uint8_t[]> defaults(LoadDefaultEncodeParams(kJpegFormatCode));
    ASSERT_TRUE(defaults);
    // The cases are built around the real default size, so they hold whatever size the plug-in
    // uses.
    const std::uint32_t size = EncodeParamsSize(defaults.get());
    const std::string expected(reinterpret_cast<const char*>(defaults.get()), size);
    struct Case {
        const char* what;
        std::string stored;
        std::string loaded;
    };
    // The first two rows declare a size other than the stored length. The fourth agrees with
    // itself but is 8 bytes shorter than the current defaults. Only the last passes both checks
    // and keeps its fill of 7.
    const Case cases[] = {
        {"size field shorter than the value", Block(size - 4, size, 7), expected},
        {"size field longer than the value", Block(size + 8, size, 7), expected},
        {"too short for a size field", std::string(2, '\x02'), expected},
        {"whole but of an older plug-in", Block(size - 8, size - 8, 7), expected},
        {"whole and current", Block(size, size, 7), Block(size, size, 7)},
    };
    for (const Case& c : cases) {
        Store(u"EncodeSettings", kJpegFormatCode, c.stored);
        EXPECT_EQ(Loaded(u"EncodeSettings", kJpegFormatCode), c.loaded) << c.what;
    }
    // A value that was never written gives the defaults as well.
    EXPECT_EQ(Loaded(u"NeverStored", kJpegFormatCode), expected);
}

// Without a plug-in there are no defaults to compare with or fall back on. A block of 12 bytes
// declaring 12 comes back as it is, while one declaring 40 gives null.
TEST(EncodeParams, BlockOfAFormatWithoutPlugInIsReturnedUnchanged)
{
    StartStandardPlugIns();
    Store(u"EncodeSettings", 0x5A5A5A5A, Block(12, 12, 9));
    EXPECT_EQ(Loaded(u"EncodeSettings", 0x5A5A5A5A), Block(12, 12, 9));
    Store(u"EncodeSettings", 0x5A5A5A5B, Block(40, 12, 9));
    EXPECT_EQ(Loaded(u"EncodeSettings", 0x5A5A5A5B), "null");
}

TEST(EncodeParams, WriteStoresTheDeclaredLengthAndRefusesBadArguments)
{
    const std::string block = Block(8, 8, 3);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
    EXPECT_EQ(WriteEncoderParamsValue(nullptr, u"Use", 0x5A5A5A5A, bytes, HKEY_CURRENT_USER), 0);
    EXPECT_EQ(WriteEncoderParamsValue(kKey, nullptr, 0x5A5A5A5A, bytes, HKEY_CURRENT_USER), 0);
    EXPECT_EQ(WriteEncoderParamsValue(kKey, u"Use", 0x5A5A5A5A, nullptr, HKEY_CURRENT_USER), 0);
    // Four bytes that declare a size of 2, less than the size field itself takes.
    const std::string tiny = Block(2, 4, 0);
    EXPECT_EQ(WriteEncoderParamsValue(kKey, u"Use", 0x5A5A5A5A, reinterpret_cast<const std::uint8_t*>(tiny.data()),
                                      HKEY_CURRENT_USER),
              0);
    ASSERT_EQ(WriteEncoderParamsValue(kKey, u"Use", 0x5A5A5A5A, bytes, HKEY_CURRENT_USER), 1);
    StartStandardPlugIns();
    EXPECT_EQ(Loaded(u"Use", 0x5A5A5A5A), block);
}

TEST(EncodeParams, EncodableFormatsAreListedOnce)
{
    if (!StartStandardPlugIns())
        GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
    std::vector<IEP_FormatInfo> formats;
    CollectEncodableFormats(formats);
    // The second call adds to the same vector, so formats already listed must be recognised and
    // left out.
    CollectEncodableFormats(formats);
    ASSERT_FALSE(formats.empty());
    for (std::size_t i = 0; i < formats.size(); ++i)
        for (std::size_t j = i + 1; j < formats.size(); ++j)
            EXPECT_NE(formats[i].formatId, formats[j].formatId);
}

TEST(EncodeParams, OverrideFieldsReplaceTheListsFields)
{
    if (!StartStandardPlugIns())
        GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
    ExifMetadataItem* chain = MakeExifShort(274, 6);
    chain->next = MakeExifAscii(271, "Maker");
    CMetadataList* list = CMetadataList::Create();
    CExifMetadataItem* item = CExifMetadataItem::Create(chain);
    list->AddItem(item);
    item->Release();
    ExifMetadataItem* orientation = MakeExifShort(274, 1);
    MergeEncoderMetadata(0, list, orientation, nullptr, nullptr, u"/x/out.jpg", 0);
    // Freed before the list is read, so the merged fields must not depend on the override chain.
    FreeExifChain(orientation);
    // The chain belongs to the list, so the list is released only after the last look at it.
    const ExifMetadataItem* merged = GetExifChain(list);
    ASSERT_NE(FindExifTag(merged, 274), nullptr);
    std::uint16_t value = 0;
    std::memcpy(&value, FindExifTag(merged, 274)->value.inlineBytes, 2);
    EXPECT_EQ(value, 1);
    // Tag 271 is not among the overrides and must still be there after the merge.
    EXPECT_NE(FindExifTag(merged, 271), nullptr);
    list->Release();
}

} // namespace
