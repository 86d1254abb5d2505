#include "imaging/filters/blur/KernelConvolution.h"

#include "imaging/filters/blur/CConvolve.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

CDIBPtr RunConvolve(const CDIBPtr& image, const ConvolutionKernel& kernel, ImagingProgress progress, void* user)
{
    CConvolveParams block;
    block.weights = kernel.Coefficients.data();
    block.matrixSize = kernel.Size > 7 ? 0 : kernel.Size; // the record holds 7 x 7 at most
    block.divisor = kernel.Divisor;
    block.offset = kernel.Bias;
    block.progress = progress;
    block.progressUser = user;
    CConvolve filter;
    CDIBPtr output;
    return filter.Apply(output, image, block);
}

std::atomic<KernelConvolver> g_convolver{RunConvolve};

void AppendNumber(std::u16string& line, std::int32_t value)
{
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    for (const char* p = digits; p != end; ++p)
        line.push_back(static_cast<char16_t>(*p));
}

/// The field's leading number (optional blanks and sign, then digits), saturated at the int range;
/// 0 when it does not begin with one.
std::int32_t ReadNumber(std::u16string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && (field[i] == u' ' || field[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == u'-' || field[i] == u'+'))
        negative = field[i++] == u'-';
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < field.size() && field[i] >= u'0' && field[i] <= u'9'; ++i)
        value = std::min(kLimit, value * 10 + (field[i] - u'0'));
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

/// Whether the field begins with a number (optional blanks and sign, then a digit).
bool BeginsWithNumber(std::u16string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && (field[i] == u' ' || field[i] == u'\t'))
        ++i;
    if (i < field.size() && (field[i] == u'-' || field[i] == u'+'))
        ++i;
    return i < field.size() && field[i] >= u'0' && field[i] <= u'9';
}

/// The text's fields: the runs between commas, empty runs skipped.
std::vector<std::u16string_view> SplitFields(std::u16string_view text)
{
    std::vector<std::u16string_view> fields;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t comma = text.find(u',', start);
        const std::size_t end = comma == std::u16string_view::npos ? text.size() : comma;
        if (end > start)
            fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

} // namespace

void SetKernelConvolver(KernelConvolver convolver)
{
    g_convolver = convolver ? convolver : RunConvolve;
}

CDIBPtr ConvolveWithKernel(const CDIBPtr& image, const ConvolutionKernel& kernel, ImagingProgress progress, void* user)
{
    const KernelConvolver convolver = g_convolver.load();
    if (!image)
        return CDIBPtr();
    return convolver(image, kernel, progress, user);
}

std::u16string FormatConvolutionKernelText(const ConvolutionKernel& kernel)
{
    std::u16string line;
    for (char16_t unit : kernel.Name) {
        if (unit == 0)
            break;
        line.push_back(unit);
    }
    line.push_back(u',');
    AppendNumber(line, kernel.Size);
    // A record of another size holds no more than its 49 coefficients.
    const int side = std::clamp(kernel.Size, 0, 7);
    for (int i = 0; i < side * side; ++i) {
        line.push_back(u',');
        AppendNumber(line, kernel.Coefficients[static_cast<std::size_t>(i)]);
    }
    line.push_back(u',');
    AppendNumber(line, kernel.Divisor);
    line.push_back(u',');
    AppendNumber(line, kernel.Bias);
    return line;
}

int FormatConvolutionKernelText(char16_t* buffer, std::size_t size, const ConvolutionKernel& kernel)
{
    if (!buffer || size == 0)
        return 0;
    const std::u16string line = FormatConvolutionKernelText(kernel);
    if (line.size() + 1 > size) {
        buffer[0] = 0;
        return 0;
    }
    std::copy(line.begin(), line.end(), buffer);
    buffer[line.size()] = 0;
    return 1;
}

int ParseConvolutionKernelText(std::u16string_view text, ConvolutionKernel& kernel)
{
    // A terminator inside the view ends the line, as it would in the page's buffer.
    if (const std::size_t end = text.find(u'\0'); end != std::u16string_view::npos)
        text = text.substr(0, end);
    // The name runs to the first comma: a kernel typed into a fresh page has an empty one, and its
    // numbers must not shift into the name's place.
    const std::size_t nameEnd = text.find(u',');
    if (nameEnd == std::u16string_view::npos)
        return 0;
    std::u16string_view name = text.substr(0, nameEnd);
    std::vector<std::u16string_view> fields = SplitFields(text.substr(nameEnd + 1));
    // Commas before a word that is no size: the word is the name, as older lines were read.
    if (name.empty() && !fields.empty() && !BeginsWithNumber(fields.front())) {
        name = fields.front();
        fields.erase(fields.begin());
    }
    // Size 0 is the page's cleared grid, which leaves the picture as it is.
    if (fields.empty() || !BeginsWithNumber(fields.front()))
        return 0;
    const std::int32_t size = ReadNumber(fields[0]);
    if (size != 0 && size != 1 && size != 3 && size != 5 && size != 7)
        return 0;
    const std::size_t count = static_cast<std::size_t>(size * size);
    if (fields.size() < 1 + count + 2)
        return 0;

    ConvolutionKernel read = kernel;
    read.Name.fill(0);
    name = name.substr(0, read.Name.size() - 1);
    std::copy(name.begin(), name.end(), read.Name.begin());
    read.Size = size;
    for (std::size_t i = 0; i < count; ++i)
        read.Coefficients[i] = ReadNumber(fields[1 + i]);
    read.Divisor = ReadNumber(fields[1 + count]);
    read.Bias = ReadNumber(fields[2 + count]);
    kernel = read;
    return 1;
}
