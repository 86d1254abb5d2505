/*
 * Brings pictures from different sources into one form, four 16-bit words per pixel in the order
 * red, green, blue, alpha, so that tests can compare them. A decoded DIB gets there through
 * ToRgba16, a file through ImageMagick as an independent reader, and a synthetic picture is made
 * in that form and can be written out as PAM. FirstDifference and Psnr then compare two such
 * pictures, exactly or by average error. The remaining helpers build small EXIF, IPTC and XMP
 * samples for metadata tests.
 */
#include "QxmTestSupport.h"

#include "qxm/ImageKit/MetadataChains.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace orquil::qxm::test {

Rgba16Image ToRgba16(const DibBuffer& dib)
{
    Rgba16Image image;
    if (dib.IsEmpty())
        return image;
    image.width = dib.Width();
    image.height = dib.Height();
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = dib.Row(y);
        for (std::int32_t x = 0; x < image.width; ++x) {
            std::uint16_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            // Puts the word together low byte first, whatever the byte order of the host.
            auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(row[at] | (row[at + 1] << 8)); };
            switch (dib.BitCount()) {
            case 8: {
                const RGBQUAD& c = dib.Colors()[row[x]];
                p[0] = c.rgbRed * 257;
                p[1] = c.rgbGreen * 257;
                p[2] = c.rgbBlue * 257;
                p[3] = 65535;
                break;
            }
            // Sixteen bits are one grey sample here, not packed colour, so the word goes to all
            // three channels.
            case 16:
                p[0] = p[1] = p[2] = word(2 * x);
                p[3] = 65535;
                break;
            case 24:
                // 24 and 32 bit rows store blue first, hence the swapped indices; the 64 bit words
                // below are already in red, green, blue order.
                p[0] = row[3 * x + 2] * 257;
                p[1] = row[3 * x + 1] * 257;
                p[2] = row[3 * x] * 257;
                p[3] = 65535;
                break;
            case 32:
                p[0] = row[4 * x + 2] * 257;
                p[1] = row[4 * x + 1] * 257;
                p[2] = row[4 * x] * 257;
                p[3] = row[4 * x + 3] * 257;
                break;
            case 64:
                for (int c = 0; c < 4; ++c)
                    p[c] = word(8 * static_cast<std::size_t>(x) + 2 * c);
                break;
            }
        }
    }
    return image;
}

// The page counts from zero, as ImageMagick's bracket suffix does. Any failure returns an empty
// image, so a caller should check the size before comparing.
Rgba16Image ReadWithImageMagick(const std::filesystem::path& file, int page)
{
    Rgba16Image image;
    const std::string framePath = file.string() + "[" + std::to_string(page) + "]";
    const std::string size = RunProgram({"/usr/bin/identify", "-format", "%w %h", framePath});
    if (std::sscanf(size.c_str(), "%d %d", &image.width, &image.height) != 2)
        return {};
    const std::string raw = RunProgram({"/usr/bin/convert", framePath, "-depth", "16", "-endian", "LSB", "RGBA:-"});
    // Four channels of two bytes make 8 bytes a pixel, so 48 x 32 needs 12288. A failed or cut-off
    // conversion is caught here.
    if (raw.size() != static_cast<std::size_t>(image.width) * image.height * 8)
        return {};
    image.pixels.resize(raw.size() / 2);
    // The casts to unsigned come first because char may be signed: a low byte of 0x80 would
    // otherwise extend to 0xFF80 and spoil the high byte.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(raw[2 * i]) |
                                                     (static_cast<std::uint8_t>(raw[2 * i + 1]) << 8));
    return image;
}

// An empty string means a match; a difference equal to the tolerance still passes. Sizes are
// compared first because the loop indexes both pictures alike.
std::string FirstDifference(const Rgba16Image& a, const Rgba16Image& b, int tolerance)
{
    if (a.width != b.width || a.height != b.height)
        return "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " vs " + std::to_string(b.width) +
               "x" + std::to_string(b.height);
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (std::abs(int(a.pixels[i]) - int(b.pixels[i])) > tolerance) {
            // At width 48, index 405 is pixel 101, channel 1, reported as (5,2).
            const std::size_t pixel = i / 4;
            std::ostringstream text;
            text << "pixel (" << pixel % a.width << "," << pixel / a.width << ") channel " << i % 4 << ": "
                 << a.pixels[i] << " vs " << b.pixels[i];
            return text.str();
        }
    return {};
}

// Red rises to the right and green downwards, so a flip or a swapped channel shows. The max calls
// avoid a division by zero when a side is 1.
Rgba16Image MakeTestPicture(std::int32_t width, std::int32_t height, bool alpha)
{
    Rgba16Image image{width, height, {}};
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint16_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint16_t>(x * 65535 / std::max(1, width - 1));
            p[1] = static_cast<std::uint16_t>(y * 65535 / std::max(1, height - 1));
            // Blue alternates in cells of 7 x 5 pixels, giving hard edges, and the darker cells
            // vary with x * y.
            p[2] = static_cast<std::uint16_t>(((x / 7 + y / 5) & 1) ? 0xF00F : 0x1234 + (x * y) % 997);
            // Alpha falls from 65535 at the top left to 0 at the bottom right.
            p[3] =
                alpha ? static_cast<std::uint16_t>(65535 - (x + y) * 65535 / std::max(1, width + height - 2)) : 65535;
        }
    return image;
}

void WritePam(const std::filesystem::path& file, const Rgba16Image& image, bool alpha)
{
    std::ofstream out(file, std::ios::binary);
    out << "P7\nWIDTH " << image.width << "\nHEIGHT " << image.height << "\nDEPTH " << (alpha ? 4 : 3)
        << "\nMAXVAL 65535\nTUPLTYPE " << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        if (!alpha && i % 4 == 3)
            continue;
        // PAM stores samples above 8 bits high byte first, the reverse of what ReadWithImageMagick
        // asks for.
        const char bytes[2] = {static_cast<char>(image.pixels[i] >> 8), static_cast<char>(image.pixels[i] & 0xFF)};
        out.write(bytes, 2);
    }
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Leaves alpha out and measures on the 8-bit scale: a constant error of 257 is one step there, a
// mean square of 1, and gives about 48.1 dB. Identical pictures, or nothing to compare, give 99.
// Sizes are not checked.
double Psnr(const Rgba16Image& a, const Rgba16Image& b)
{
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        if (i % 4 == 3)
            continue;
        const double d = (a.pixels[i] / 257.0) - (b.pixels[i] / 257.0);
        sum += d * d;
        ++count;
    }
    if (count == 0 || sum == 0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / count));
}

// Returns the new item in front of next, so nested calls build a chain. The count includes the
// closing zero: "abc" makes 4 and stays inline, "abcd" makes 5 and gets its own malloc block.
ExifMetadataItem* Ascii(std::uint16_t tag, const std::string& text, ExifMetadataItem* next)
{
    auto* element = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    element->tag = tag;
    element->type = 2;
    element->count = static_cast<std::uint32_t>(text.size() + 1);
    std::uint8_t* target = element->value.inlineBytes;
    if (element->count > 4)
        target = element->value.bytes = static_cast<std::uint8_t*>(std::malloc(element->count));
    std::memcpy(target, text.c_str(), element->count);
    element->next = next;
    return element;
}

std::vector<std::uint8_t> IptcCaption(const std::string& caption)
{
    // A data set header for record 2, number 120, with a two-byte length whose high byte is fixed
    // at 0, so the caption may have at most 255 bytes.
    std::vector<std::uint8_t> raw = {0x1C, 2, 120, 0, static_cast<std::uint8_t>(caption.size())};
    raw.insert(raw.end(), caption.begin(), caption.end());
    // Going through the chain and back gives the block in the form IptcChainToBlock writes; the
    // chain is freed once the block exists.
    IptcMetadataItem* chain = IptcBlockToChain(raw);
    std::vector<std::uint8_t> block = IptcChainToBlock(chain);
    FreeIptcFields(chain);
    return block;
}

// The format goes into an XML attribute unescaped, so it must not contain quotes, ampersands or
// angle brackets.
std::string Xmp(const std::string& format)
{
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"" +
           format + "\"/></rdf:RDF></x:xmpmeta>";
}

} // namespace orquil::qxm::test
