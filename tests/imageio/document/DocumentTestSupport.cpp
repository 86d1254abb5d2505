/*
 * Gives each document test its own plug-in folder and files to decode. SetUp copies the plug-ins
 * below m_folder, then starts the plug-in manager on that folder and scans it; TearDown shuts the
 * manager down, so a registration lasts one test. PatternPage makes pages with predictable
 * samples, WriteDoc and ReadDoc take documents to and from disk, and DecoderCounter reads a
 * counter inside the loaded plug-in. The exiftool helpers rely on the program at a fixed path.
 */
#include "tests/imageio/document/DocumentTestSupport.h"

#include "imaging/CDIBFactory.h"

#include "platform/base/Text.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>

namespace orquil::test {

namespace {

const char* const kTestPlugIns[] = {"ID_DocTest.qxm", "ID_DocOneShot.qxm", "ID_DocRgb.qxm"};

} // namespace

std::u16string U16(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

doc::Page PatternPage(std::uint32_t width, std::uint32_t height, std::uint32_t bits, int seed, const std::string& text)
{
    doc::Page page;
    page.width = width;
    page.height = height;
    page.bits = bits;
    page.text = text;
    // Filled in place: big pages are made under the sanitizers at -O0, where growing the vector byte by
    // byte costs more than the decode under test.
    const std::size_t channels = bits == 8 ? 1 : 3;
    const std::size_t bytesPerSample = bits == 64 ? 2 : 1;
    // A pixel takes 1 byte at 8 bits, 3 at 24 and 8 at 64, where two alpha bytes follow three
    // two-byte samples.
    const std::size_t pixelBytes = channels * bytesPerSample + (bits == 64 ? 2 : 0);
    const std::size_t pixels = std::size_t{width} * height;
    page.pixels.resize(pixels * pixelBytes);
    std::uint8_t* out = page.pixels.data();
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const std::size_t i = pixel * channels + channel;
            // With three channels i % 3 is the channel; for grey it is the pixel index modulo 3.
            // At width 4 and seed 0, colour pixel 5 lies at x 1, y 1 and gives 4, 5, 6. At 64 bits
            // the 4 is stored as 0x5E, 0x04, so swapped bytes show up.
            const auto value = static_cast<std::uint8_t>((pixel % width + 3 * (pixel / width) + seed + i % 3) & 0xFF);
            if (bits == 64) {
                *out++ = static_cast<std::uint8_t>(value ^ 0x5A); // low byte
                *out++ = value;
            } else {
                *out++ = value;
            }
        }
        if (bits == 64) { // alpha
            *out++ = 0;
            *out++ = 0;
        }
    }
    return page;
}

void DocumentTest::SetUp()
{
    CDIBFactory::CreateInstance();
    const auto plugIns = m_folder.path() / "PlugIns";
    std::filesystem::create_directories(plugIns);
    std::filesystem::create_directories(DataFolder());
    // These are required, as copy_file throws when one is absent. The two below are optional and
    // set a flag when found.
    for (const char* name : kTestPlugIns)
        std::filesystem::copy_file(std::filesystem::path(DOC_PLUGIN_DIR) / name, plugIns / name);
    const auto standard = std::filesystem::path(ORQUIL_BIN_DIR) / "PlugIns" / "IDE_ZELStd.qxm";
    if (std::filesystem::exists(standard)) {
        std::filesystem::copy_file(standard, plugIns / "IDE_ZELStd.qxm");
        m_hasStandard = true;
    }
    const auto raw = std::filesystem::path(ORQUIL_BIN_DIR) / "PlugIns" / "ID_DCRaw.qxm";
    if (std::filesystem::exists(raw)) {
        std::filesystem::copy_file(raw, plugIns / "ID_DCRaw.qxm");
        m_hasRaw = true;
    }
    PlugInManagerStartup startup;
    startup.productTitle = u"Orquil Vantor 7";
    startup.programFolder = U16(m_folder.path());
    ThePlugInManager().Init(startup);
    // Scanning comes last, once the folder is filled and Init has been told where it is.
    ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
}

void DocumentTest::TearDown()
{
    ThePlugInManager().Shutdown();
}

std::filesystem::path DocumentTest::WriteDoc(const std::string& name, const doc::File& file)
{
    const auto path = DataFolder() / name;
    WriteFile(path, doc::Encode(file));
    return path;
}

doc::File DocumentTest::ReadDoc(const std::filesystem::path& path)
{
    const std::string bytes = ReadFile(path);
    doc::File file;
    // A failed decode gives no pages, even if some were already filled in.
    if (!doc::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), file))
        file.pages.clear();
    return file;
}

int DocumentTest::DecoderCounter(const char* name) const
{
    const auto path = m_folder.path() / "PlugIns" / "ID_DocTest.qxm";
    // RTLD_NOLOAD yields a handle only when the module is already loaded, so asking never loads
    // it. Success still adds a reference, which dlclose gives back after the value is read.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr)
        return -1;
    auto* counter = static_cast<std::atomic<int>*>(dlsym(module, name));
    const int value = counter != nullptr ? counter->load() : -1;
    dlclose(module);
    return value;
}

std::string ExiftoolValue(const std::filesystem::path& file, const std::string& tag)
{
    const std::string command = "/usr/bin/exiftool -s3 -" + tag + " '" + file.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    pclose(pipe);
    // Strips line ends at the tail only; those between lines stay.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

bool HasExiftool()
{
    return std::filesystem::exists("/usr/bin/exiftool");
}

} // namespace orquil::test
