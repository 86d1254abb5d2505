#pragma once
// Helpers of the image document tests: a program folder whose PlugIns folder holds the test
// plug-ins of the document format (and the standard decoder when it is built), registered with
// the program's plug-in manager for the length of a test, and test files of that format.

#include "imageio/Image.h"
#include "plugins/PlugInManager.h"
#include "tests/imageio/document/qxm/DocFormat.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace orquil::test {

inline constexpr std::uint32_t kDocFormat = MakeFormatId("TDC");
inline constexpr std::uint32_t kOneShotFormat = MakeFormatId("TD1");
inline constexpr std::uint32_t kRgbOnlyFormat = MakeFormatId("TD2");

std::u16string U16(const std::filesystem::path& path);

/// A grey (8), colour (24) or 16-bit-per-channel (64) page whose samples follow (x + 3y + seed).
doc::Page PatternPage(std::uint32_t width, std::uint32_t height, std::uint32_t bits, int seed,
                      const std::string& text = {});

/// The registered test plug-ins, for the length of one test.
class DocumentTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Writes a file of the test format into the data folder.
    std::filesystem::path WriteDoc(const std::string& name, const doc::File& file);
    std::filesystem::path DataFolder() const { return m_folder.path() / "data"; }
    /// The standard decoder's copy in the sandbox; empty when it is not built.
    bool HasRawPlugIn() const { return m_hasRaw; }
    bool HasStandardDecoder() const { return m_hasStandard; }
    /// A counter of the loaded document test decoder (-1 when not loaded).
    int DecoderCounter(const char* name) const;
    static doc::File ReadDoc(const std::filesystem::path& path);

private:
    ScopedTempDir m_folder;
    bool m_hasStandard = false;
    bool m_hasRaw = false;
};

/// One tag as exiftool prints it ("-s3"), without the line end; empty when it cannot run.
std::string ExiftoolValue(const std::filesystem::path& file, const std::string& tag);
bool HasExiftool();

} // namespace orquil::test
