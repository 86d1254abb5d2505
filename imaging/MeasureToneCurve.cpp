/*
 * Measures how a tone change maps brightness by comparing two 24-bit images of equal size pixel by
 * pixel. Second-image luminances are summed under the first image's luminance at the same
 * position, and the averages become 255 lines of text. The file is touched only after the last
 * row, so a cancel leaves an existing curve as it was.
 */
#include "imaging/ImageDifference.h"

#include "core/ReplaceFileSafely.h"
#include "imaging/CDIB.h"
#include "platform/base/StoreFolders.h"

#include <cstdint>
#include <string>
#include <unistd.h>

namespace {

int Luminance(const BYTE* p)
{
    // The sum is truncated, not rounded: red 30, green 20, blue 10 gives 21.9 and so 21.
    return static_cast<int>(0.3 * p[2] + 0.59 * p[1] + 0.11 * p[0]);
}

// Puts the text in place of the file through a flushed temporary file beside it.
bool WriteCurveFile(const std::string& text, const std::filesystem::path& target)
{
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    // mkstemp needs the six trailing X characters and overwrites them in this string with the name
    // it picked.
    std::string temporary = (folder / (target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    std::size_t written = 0;
    // write may accept fewer bytes than asked, so the loop resumes after the part already taken.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    // The replacement is tried only once all bytes are written and the close succeeded; on failure
    // the temporary file is removed.
    if (written != text.size() || !closed ||
        !ReplaceFileSafely(target.u16string(), std::filesystem::path(temporary).u16string())) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int MeasureToneCurveTo(const CDIBPtr& first, const CDIBPtr& second, ImagingProgress progress, void* user,
                       const std::filesystem::path& file)
{
    if (!first.IsValid() || !second.IsValid() || first->GetBitCount() != 24 || second->GetBitCount() != 24 ||
        first->GetWidth() != second->GetWidth() || first->GetHeight() != second->GetHeight())
        return 0;
    // 256 entries, so that pure white (luminance 255) has a place; the file lists 0..254.
    std::int64_t sums[256] = {}, counts[256] = {};
    const int width = first->GetWidth(), height = first->GetHeight();
    for (int row = 0; row < height; ++row) {
        const BYTE* p = first->GetScanLine(row);
        const BYTE* q = second->GetScanLine(row);
        if (!p || !q)
            return 0;
        for (int x = 0; x < width; ++x, p += 3, q += 3) {
            const int index = Luminance(p);
            sums[index] += Luminance(q);
            counts[index] += 1;
        }
        if (progress && progress(user, row, height) == 0)
            return 0;
    }
    std::string text;
    std::int64_t value = 0;
    for (int i = 0; i < 255; ++i) {
        // A level with no pixels repeats the previous average, and levels before the first
        // populated one give 0. With sum 45 and count 2 at level 10 and none at 11, both lines
        // read 22.
        if (counts[i] != 0)
            value = sums[i] / counts[i];
        text += std::to_string(value) + "\n";
    }
    return WriteCurveFile(text, file) ? 1 : 0;
}

int MeasureToneCurve(const CDIBPtr& first, const CDIBPtr& second, ImagingProgress progress, void* user)
{
    const std::filesystem::path folder = orquil::store::DataFolder();
    if (!orquil::store::EnsureFolder(folder))
        return 0;
    return MeasureToneCurveTo(first, second, progress, user, folder / "Curve.txt");
}
