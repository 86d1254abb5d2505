/*
 * Carries the viewer's options between one in-memory record and two registry keys of the current
 * user: the key the caller names and the program key shared with the main program. Loading and
 * saving the view values walk one table of names, fields and widths, so both sides agree. The
 * conversion settings travel apart from the rest as one packed value. A small parser turns typed
 * decimal text into a number.
 */
#include "standalone/viewer/ViewerOptions.h"

#include "standalone/viewer/ViewerStartUp.h"

#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <charconv>
#include <cstring>

namespace orquil::standalone {
namespace {

// Points into one particular record, so it must not outlive it. The width has to equal the size of
// the member, since it is the number of bytes copied in or out.
struct BinaryField {
    const char16_t* name;
    void* field;
    DWORD width;
};

// One row here adds a view value to both load and save. The record is taken non-const because
// loading writes through the pointers.
template <class F> void ForEachViewValue(VelquoOptions& o, F&& f)
{
    const BinaryField fields[] = {
        {u"AutoFitWindow", &o.autoFitWindow, 4},
        {u"ActualSize", &o.actualSize, 4},
        {u"GammaEnable", &o.gammaEnable, 1},
        {u"GammaFactor", &o.gammaFactor, 8},
        {u"DisableAnim", &o.disableAnim, 1},
        {u"FullScreen", &o.fullScreen, 4},
        {u"ShowToolbar", &o.showToolbar, 4},
        {u"ShowStatus", &o.showStatus, 4},
        {u"UseEmbeddedJPEGInRAW", &o.useEmbeddedJpegInRaw, 4},
        {u"PViewWndPos", &o.windowShow, 4},
        {u"ViewWndPosX", &o.windowX, 4},
        {u"ViewWndPosY", &o.windowY, 4},
        {u"ViewWndWidth", &o.windowWidth, 4},
        {u"ViewWndHeight", &o.windowHeight, 4},
        {u"HideCursorInFullScreen", &o.hideCursorInFullScreen, 4},
        {u"AlwaysOnTop", &o.alwaysOnTop, 4},
        {u"DefaultBkClr", &o.defaultBackground, 4},
        {u"CustomColor", &o.customColour, 4},
    };
    for (const BinaryField& field : fields)
        f(field);
}

// Reads a value of exactly the width into the field; anything else leaves the field.
void ReadExact(HKEY key, const char16_t* name, void* field, DWORD width)
{
    unsigned char buffer[64];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    // The size alone decides, not the type: the same function reads the binary view values and the
    // DWORDs of the program key. A value above 64 bytes fails the query with ERROR_MORE_DATA and
    // changes nothing.
    if (RegQueryValueExW(key, name, nullptr, &type, buffer, &size) == ERROR_SUCCESS && size == width)
        std::memcpy(field, buffer, width);
}

} // namespace

VelquoOptions& TheVelquoOptions()
{
    static VelquoOptions options;
    return options;
}

// Answers 1 only when both keys opened. With one of them absent it answers 0, yet what the other
// held is already in the record, and the fit-mode repair below is left out.
int LoadVelquoOptions(VelquoOptions& options, const char16_t* optionsKey)
{
    HKEY key = nullptr;
    const bool viewKey = RegOpenKeyExW(HKEY_CURRENT_USER, optionsKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (viewKey) {
        ForEachViewValue(options, [&](const BinaryField& f) { ReadExact(key, f.name, f.field, f.width); });
        RegCloseKey(key);
    }
    // The values shared with the main program are read even before the viewer has a key of its
    // own: its first save would otherwise store its defaults over the program's (the No to the
    // default-viewer question among them).
    const bool programKey = RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (programKey) {
        ReadExact(key, u"UseVelquo", &options.useVelquo, 4);
        ReadExact(key, u"VerifyFileAssocs", &options.verifyFileAssocs, 4);
        // This value and the next are only read; SaveVelquoOptions does not write them back.
        ReadExact(key, u"ThumbColorScheme", &options.thumbColorScheme, 4);
        ReadExact(key, u"ViewerSharpen", &options.viewerSharpen, 4);
        RegCloseKey(key);
    }
    if (!viewKey || !programKey)
        return 0;
    // Exactly one of the two modes may be on: 1 and 1, or 0 and 0, become fit mode, while 0 and 1
    // stays actual size.
    if ((options.autoFitWindow != 0) == (options.actualSize != 0)) {
        options.autoFitWindow = 1;
        options.actualSize = 0;
    }
    return 1;
}

int SaveVelquoOptions(const VelquoOptions& options, const char16_t* optionsKey)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, optionsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 0;
    VelquoOptions copy = options;
    ForEachViewValue(copy, [&](const BinaryField& f) {
        RegSetValueExW(key, f.name, 0, REG_BINARY, static_cast<const BYTE*>(f.field), f.width);
    });
    RegCloseKey(key);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 0;
    RegSetValueExW(key, u"UseVelquo", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&options.useVelquo), 4);
    RegSetValueExW(key, u"VerifyFileAssocs", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&options.verifyFileAssocs),
                   4);
    RegCloseKey(key);
    return 1;
}

int ReadConvertOptions(VelquoOptions& options, const char16_t* optionsKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, optionsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    unsigned char bytes[64];
    DWORD size = sizeof bytes;
    DWORD type = 0;
    if (RegQueryValueExW(key, u"ConvertOptions", nullptr, &type, bytes, &size) == ERROR_SUCCESS && size == 28) {
        for (std::size_t i = 0; i < options.convertOptions.size(); ++i) {
            const unsigned char* p = bytes + 4 * i;
            // Each byte is widened to unsigned first, because 0x80 or more shifted by 24 would not
            // fit a signed int. The bytes 02 01 00 00 give 2 + 256 = 258.
            options.convertOptions[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) |
                                                                  static_cast<std::uint32_t>(p[1]) << 8 |
                                                                  static_cast<std::uint32_t>(p[2]) << 16 |
                                                                  static_cast<std::uint32_t>(p[3]) << 24);
        }
    } else {
        options.convertOptions = {3, 0, 0, 2, 1, 1, 0};
    }
    RegCloseKey(key);
    return 1;
}

int WriteConvertOptions(const VelquoOptions& options, const char16_t* optionsKey)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, optionsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 0;
    unsigned char bytes[28];
    for (std::size_t i = 0; i < options.convertOptions.size(); ++i) {
        // Shifting an unsigned copy gives the low byte first for negative settings too: -2 is
        // stored as FE FF FF FF.
        const auto v = static_cast<std::uint32_t>(options.convertOptions[i]);
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + static_cast<std::size_t>(b)] = static_cast<unsigned char>(v >> (8 * b));
    }
    RegSetValueExW(key, u"ConvertOptions", 0, REG_BINARY, bytes, sizeof bytes);
    RegCloseKey(key);
    return 1;
}

// Writes the number only on success. With a comma as separator, "1,5" becomes "1.5" and gives 1.5,
// whereas "1.234,5" becomes "1.234.5" and is refused at its second point.
bool ParseLocaleNumber(const std::u16string& text, const std::u16string& separator, double& number)
{
    if (text.empty() || separator.empty())
        return false;
    std::u16string copy = text.substr(0, 260);
    const std::size_t at = copy.find(separator);
    if (at != std::u16string::npos)
        copy = copy.substr(0, at) + u"." + copy.substr(at + separator.size());
    if (copy == u".") {
        number = 0;
        return true;
    }
    // Lets through digits and one point, so signs, exponents, blanks and words such as "inf", some
    // of which from_chars would accept, do not reach it.
    bool point = false;
    for (char16_t c : copy) {
        if (c == u'.' && !point)
            point = true;
        else if (c < u'0' || c > u'9')
            return false;
    }
    // Read without the process's locale: the separator is a point now.
    const std::string ascii = text::Utf16ToUtf8(copy);
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size())
        return ascii.back() == '.' ? ParseLocaleNumber(text + u"0", separator, number) : false;
    number = value;
    return true;
}

} // namespace orquil::standalone
