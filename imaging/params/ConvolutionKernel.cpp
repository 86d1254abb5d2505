// The 33 named kernels, exactly as the library defines them (several are not rotations of their
// neighbours: "Sobel NorthEast 3x3", the fifth row of "Outline Shift 7x7", the middle rows of
// "Gauss 5x5" and "OutlineTrace 5x5").

#include "imaging/params/ConvolutionKernel.h"

#include "platform/base/WinTypes.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

// A row is only a view: the name and the list point at storage that lives as long as the static
// table. Use rows by reference from the table, since a copy of a row does not copy its
// coefficients.
struct KernelRow {
    std::u16string_view name;
    // Side length, at most 7, because the record has room for 49 coefficients.
    std::int32_t size;
    std::initializer_list<std::int32_t> coefficients; ///< empty: every coefficient is `fill`
    std::int32_t fill;
    std::int32_t divisor;
    std::int32_t bias;
};

// One kernel a line, as the library lists them.
// clang-format off
const KernelRow kKernels[33] = {
    {u"Blur 3X3", 3, {}, 1, 1, 0},
    {u"Blur 5x5", 5, {}, 1, 1, 0},
    {u"Blur 7x7", 7, {}, 1, 1, 0},
    {u"Edge Detect 3x3", 3, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 0, 1, 0},
    {u"Edge Detect Horizontal 3x3", 3, {-1, -1, -1, 2, 2, 2, -1, -1, -1}, 0, 1, 0},
    {u"Edge Detect Vertical 3x3", 3, {-1, 2, -1, -1, 2, -1, -1, 2, -1}, 0, 1, 0},
    {u"Edge Detect Left Diagonal 3x3", 3, {2, -1, -1, -1, 2, -1, -1, -1, 2}, 0, 1, 0},
    {u"Edge Detect Right Diagonal 3x3", 3, {-1, -1, 2, -1, 2, -1, 2, -1, -1}, 0, 1, 0},
    {u"Sobel North 3x3", 3, {-1, -2, -1, 0, 0, 0, 1, 2, 1}, 0, 1, 0},
    {u"Sobel West 3x3", 3, {-1, 0, 1, -2, 0, 2, -1, 0, 1}, 0, 1, 0},
    {u"Sobel East 3x3", 3, {1, 0, -1, 2, 0, -2, 1, 0, -1}, 0, 1, 0},
    {u"Sobel South 3x3", 3, {1, 2, 1, 0, 0, 0, -1, -2, -1}, 0, 1, 0},
    {u"Sobel NorthEast 3x3", 3, {-1, -2, 1, 0, -1, 2, 1, 0, 0}, 0, 1, 0},
    {u"Sobel SouthWest 3x3", 3, {0, 1, 2, -1, 0, 1, -2, -1, 0}, 0, 1, 0},
    {u"Sobel NorthWest 3x3", 3, {-2, -1, 0, -1, 0, 1, 0, 1, 2}, 0, 1, 0},
    {u"Sobel SouthEast 3x3", 3, {2, 1, 0, 1, 0, -1, 0, -1, -2}, 0, 1, 0},
    {u"Laplacian 3x3", 3, {0, -1, 0, -1, 4, -1, 0, -1, 0}, 0, 1, 0},
    {u"Laplacian 5x5", 5, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 24, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 0, 1, 0},
    {u"Smooth 3x3", 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}, 0, 1, 0},
    {u"Smooth 5x5", 5, {1, 1, 1, 1, 1, 1, 4, 4, 4, 1, 1, 4, 12, 4, 1, 1, 4, 4, 4, 1, 1, 1, 1, 1, 1}, 0, 1, 0},
    {u"High Pass 3x3", 3, {-1, -1, -1, -1, 9, -1, -1, -1, -1}, 0, 1, 0},
    {u"High Pass 5X5", 5, {0, -1, -1, -1, 0, -1, 2, -4, 2, -1, -1, -4, 13, -4, -1, -1, 2, -4, 2, -1, 0, -1, -1, -1, 0}, 0, 1, 0},
    {u"Gauss 3x3", 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}, 0, 1, 0},
    {u"Gauss 5x5", 5, {2, 7, 12, 7, 2, 7, 31, 52, 31, 7, 15, 52, 127, 52, 15, 7, 31, 52, 31, 7, 2, 7, 12, 7, 2}, 0, 1, 0},
    {u"Gauss 7x7", 7, {1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 4, 2, 2, 1, 2, 2, 4, 8, 4, 2, 2, 2, 4, 8, 16, 8, 4, 2,
                       2, 2, 4, 8, 4, 2, 2, 1, 2, 2, 4, 2, 2, 1, 1, 1, 2, 2, 2, 1, 1}, 0, 1, 0},
    {u"Outline Weak 3x3", 3, {1, 1, 1, 1, -7, 1, 1, 1, 1}, 0, 1, 0},
    {u"Outline Shift 7x7", 7, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, -13, 0, 0, 0,
                               1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, 0, 1, 0},
    {u"Outline Strong 7x7", 7, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, -23, 0, 0, 1,
                                1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, 0, 1, 0},
    {u"OutlineTrace 5x5", 5, {1, 1, 1, 1, 1, 1, -3, -3, -3, 1, 1, -3, 10, 1, -3, 1, -3, -3, -3, 1, 1, 1, 1, 1, 1}, 0, 1, 0},
    {u"Crosshatch 5x5", 5, {1, 0, -1, 0, 1, 0, 0, 1, 0, 0, -1, 1, 1, 1, -1, 0, 0, 1, 0, 0, 1, 0, -1, 0, 1}, 0, 1, 0},
    {u"Emboss 3x3", 3, {-1, 0, 1, -1, 0, 1, -1, 0, 1}, 0, 1, 128},
    {u"Tint 3x3", 3, {}, 1, 30, 0},
    {u"Relief 3x3", 3, {-1, 0, 0, 0, 0, 0, 0, 0, -1}, 0, 1, 0},
};
// clang-format on

// The language library's names of the kernels, in kernel order.
constexpr UINT kKernelNameIds[33] = {8102, 8103, 8101, 8104, 8105, 8106, 8107, 8108, 8109, 8110, 8111,
                                     8112, 8113, 8114, 8115, 8116, 8117, 8118, 8119, 8121, 8122, 8123,
                                     8120, 8124, 8125, 8126, 8127, 8128, 8129, 8130, 8131, 8132, 8133};

} // namespace

// Builds the kernel in a local record, first with the English name and then with the translated
// one if there is one, and assigns it to the caller's record last.
int ApplyNamedKernel(ConvolutionKernel& record, int number)
{
    // Tested before the table is indexed; the cast keeps the comparison signed, so -1 is caught by
    // the first test and 33 by the second.
    if (number < 0 || number >= static_cast<int>(std::size(kKernels)))
        return 0;
    const KernelRow& row = kKernels[number];
    ConvolutionKernel filled;
    // Copies at most 259 characters, so the last element of the zeroed array remains as the
    // terminator.
    for (std::size_t i = 0; i < row.name.size() && i + 1 < filled.Name.size(); ++i)
        filled.Name[i] = row.name[i];
    // A side of 3 uses 9 coefficients and a side of 7 all 49; those beyond stay 0 from the fresh
    // record, which keeps records of the same kernel equal.
    const std::size_t used = static_cast<std::size_t>(row.size * row.size);
    // Number 31, "Tint 3x3", comes through here: its empty list becomes nine coefficients of 1,
    // with a divisor of 30.
    if (row.coefficients.size() == 0) {
        for (std::size_t i = 0; i < used; ++i)
            filled.Coefficients[i] = row.fill;
    } else {
        std::size_t i = 0;
        // Runs over the list's own length and not over `used`, so a row's list must hold exactly
        // size x size values.
        for (std::int32_t c : row.coefficients)
            filled.Coefficients[i++] = c;
    }
    filled.Size = row.size;
    filled.Divisor = row.divisor;
    // Only "Emboss 3x3", number 30, has a bias other than 0: its coefficients sum to 0 and its
    // bias is 128.
    filled.Bias = row.bias;
    // A default record also carries 0, so a Number of 0 alone does not prove that kernel 0 was
    // filled in.
    filled.Number = number;
    // A bundle without the name leaves the English one.
    const std::u16string loaded = orquil::lang::LoadString(kKernelNameIds[number]);
    // The name ids are matched by position and do not rise with the kernel number: number 0 takes
    // 8102 and number 2 takes 8101. A kernel inserted in the table needs its id at the same index.
    if (!loaded.empty()) {
        // Without the clearing, a shorter translation would keep the tail of the English name:
        // five letters over "Blur 3X3" would still end in "3X3".
        filled.Name.fill(0);
        std::copy_n(loaded.begin(), std::min(loaded.size(), filled.Name.size() - 1), filled.Name.begin());
    }
    // Until this line the caller's record is untouched, even if loading the name throws.
    record = filled;
    return 1;
}

// The answer is not looked at: a number outside 0 to 32 yields the default record, with an empty
// name, a size of 3 and zero coefficients.
ConvolutionKernel NamedKernel(int number)
{
    ConvolutionKernel record;
    ApplyNamedKernel(record, number);
    return record;
}
