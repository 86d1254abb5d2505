// ".rpp" files and the develop-settings clipboard item: what is written, and what is refused.

#include "filemodel/DevelopSettingsExchange.h"

#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orquil::develop {
namespace {

// Passes one settings text through a file and through a clipboard buffer and expects the same text
// back, then feeds both readers damaged input. The file tests share a fixture that gives them a
// folder on disk and byte-exact helpers, so encoding is checked on raw bytes rather than on
// decoded text. The two readers fail differently: the file reader returns a result code and leaves
// its output alone, while the clipboard reader answers with an empty or shortened text. The
// accented letters make sure that more than ASCII is converted.
const std::u16string kSettings = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<command><name>Develop</name>"
                                 u"<parameters><int id=\"Rotation.Active\">1</int>"
                                 u"<int id=\"Rotation.Rotate90\">1</int><string id=\"Note\">\u00e9t\u00e9</string>"
                                 u"</parameters></command>";

class RppFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder, which TearDown deletes whole.
        folder = std::filesystem::temp_directory_path() / ("rpp-files-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::u16string PathOf(const std::string& name) { return orquil::text::Utf8ToUtf16((folder / name).string()); }
    void Write(const std::string& name, const std::string& bytes)
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test reads it back.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name)
    {
        std::ifstream in(folder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path folder;
};

TEST_F(RppFileTest, ExportIsUtf8WithoutSignatureOrTerminatorAndReadsBack)
{
    EXPECT_EQ(RppPathFor(u"/a/photo.cr2"), u"/a/photo.cr2.rpp");
    Write("photo.jpg.rpp", "older, longer content that must go entirely..........................");
    ASSERT_TRUE(WriteRppFile(PathOf("photo.jpg.rpp"), kSettings));
    EXPECT_EQ(Read("photo.jpg.rpp"), orquil::text::Utf16ToUtf8(kSettings));

    std::u16string text;
    ASSERT_EQ(ReadRppFile(PathOf("photo.jpg.rpp"), text), RppReadResult::Ok);
    EXPECT_EQ(text, kSettings);
}

TEST_F(RppFileTest, WriteIntoAMissingFolderFails)
{
    EXPECT_FALSE(WriteRppFile(PathOf("no-such-folder/photo.jpg.rpp"), kSettings));
}

TEST_F(RppFileTest, BadFilesAreRefusedAndTheTextLeftAlone)
{
    const std::string good = orquil::text::Utf16ToUtf8(kSettings);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // In the third case 0xE9 announces a three-byte sequence but a plain letter follows; E2 82
    // lacks its third byte; ED A0 80 would decode to the surrogate U+D800. The UTF-16 case passes
    // its length of 6 because its zero bytes would otherwise end the string early.
    const Case cases[] = {
        {"zero bytes", ""},
        {"only a zero", std::string(1, '\0')},
        {"not UTF-8", "<parameters><string id=\"a\">\xE9t\xE9</string></parameters>"},
        {"a truncated sequence", "<parameters/>\xE2\x82"},
        {"an encoded surrogate", "<parameters>\xED\xA0\x80</parameters>"},
        {"UTF-16 with its mark", std::string("\xFF\xFE<\0p\0", 6)},
        {"not XML", "Exposure.Contrast=5"},
        {"one byte over the limit", "<parameters>" + std::string(kMaxRppFileSize, ' ') + "</parameters>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("bad.rpp", c.bytes);
        // Starting with a known text shows that a refused file does not even clear the output.
        std::u16string text = u"untouched";
        EXPECT_EQ(ReadRppFile(PathOf("bad.rpp"), text), RppReadResult::Unusable);
        EXPECT_EQ(text, u"untouched");
    }
    std::u16string text;
    EXPECT_EQ(ReadRppFile(PathOf("missing.rpp"), text), RppReadResult::CannotOpen);
    // The folder itself exists but is not a readable file, and it must count as one that cannot be
    // opened, not as bad content.
    EXPECT_EQ(ReadRppFile(orquil::text::Utf8ToUtf16(folder.string()), text), RppReadResult::CannotOpen);
    // Exactly at the limit is still a settings text.
    Write("big.rpp", "<parameters>" + std::string(kMaxRppFileSize - 25, ' ') + "</parameters>");
    // The two tags take 12 and 13 bytes, so with the padding the file has exactly kMaxRppFileSize
    // bytes.
    EXPECT_EQ(ReadRppFile(PathOf("big.rpp"), text), RppReadResult::Ok);
}

TEST(DevelopSettingsClipboard, RoundTripsTheBytes)
{
    const auto bytes = DevelopSettingsToClipboardBytes(kSettings);
    // Two bytes for each UTF-16 unit, plus one zero unit at the end. The checks below also fix the
    // byte order: the low byte comes first.
    ASSERT_EQ(bytes.size(), (kSettings.size() + 1) * 2);
    EXPECT_EQ(bytes[0], '<');
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    EXPECT_EQ(bytes[bytes.size() - 1], 0);
    EXPECT_EQ(DevelopSettingsFromClipboardBytes(bytes.data(), bytes.size()), kSettings);
    EXPECT_EQ(DevelopSettingsToClipboardBytes(DevelopSettingsFromClipboardBytes(bytes.data(), bytes.size())), bytes);
}

TEST(DevelopSettingsClipboard, OddItemsGiveEmptyOrCutText)
{
    const std::vector<std::uint8_t> unterminated = {'a', 0, 'b', 0, 'c', 0};
    const std::vector<std::uint8_t> odd = {'a', 0, 'b', 0, 'c'};
    const std::vector<std::uint8_t> one = {'a'};
    const std::vector<std::uint8_t> inner = {'a', 0, 0, 0, 'b', 0, 0, 0};
    struct Case {
        const char* name;
        const std::uint8_t* data;
        std::size_t size;
        std::u16string text;
    };
    const std::vector<std::uint8_t> huge(kMaxRppFileSize * 2 + 2, 'a');
    // The size is halved to whole units and the last unit becomes the terminator. Six bytes make
    // three units, so "abc" comes back as "ab"; five bytes make two units, so only "a" remains.
    // The null case has a size of 8, so the size alone cannot guard the pointer. The huge buffer
    // is refused as a whole instead of being cut.
    const Case cases[] = {
        {"null", nullptr, 8, u""},
        {"empty", one.data(), 0, u""},
        {"one byte: no room for a character", one.data(), 1, u""},
        {"unterminated: the last character is forced to zero", unterminated.data(), unterminated.size(), u"ab"},
        {"odd size: the stray byte is dropped", odd.data(), odd.size(), u"a"},
        {"a zero inside ends the text", inner.data(), inner.size(), u"a"},
        {"huge", huge.data(), huge.size(), u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DevelopSettingsFromClipboardBytes(c.data, c.size), c.text);
    }
}

} // namespace
} // namespace orquil::develop
