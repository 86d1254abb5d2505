/*
 * Loads and saves the print dialog's records under the current user's registry key: one for full
 * pages, one per contact sheet preset, plus the dialog position and the last print format. A small
 * store class reads typed values and leaves a field alone when its value is missing or malformed,
 * so the defaults set by the record constructors survive a first run. Both records share the
 * common reader and writers, which take the names of the column and row values as arguments.
 * DevModeBlock builds and checks the printer block kept in those records as raw bytes.
 */
#include "output/print/PrintSettings.h"

#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

namespace orquil::print {

namespace {

constexpr UINT IDS_PRINT_FONT_FACE = 13302;
// The text limits count the closing zero: a limit of 260 lets 259 characters through.
constexpr std::size_t kFloatTextLimit = 260;
constexpr std::size_t kPrinterNameLimit = 260;
constexpr std::size_t kLongTextLimit = 2048;

// The face name comes from the language bundle, with a fixed name when the bundle has none. It is
// cut to 31 characters to leave room for the closing zero.
PrintLogFont DefaultFont()
{
    PrintLogFont font;
    std::u16string face = orquil::lang::LoadString(IDS_PRINT_FONT_FACE);
    if (face.empty())
        face = u"Times New Roman";
    const std::size_t length = std::min<std::size_t>(face.size(), 31);
    std::copy_n(face.data(), length, font.lfFaceName);
    font.lfFaceName[length] = 0;
    return font;
}

// Both record constructors call this, so a record has usable fonts before anything is loaded into
// it.
void InitCommon(CommonPrintSettings& s)
{
    s.fntCaption = s.fntHeader = s.fntFooter = DefaultFont();
}

/// One open key with the typed reads and writes of the records.
class Store {
public:
    // A store covers one key; each load or save makes its own.
    explicit Store(const std::u16string& path) { m_settings.Open(HKEY_CURRENT_USER, path.c_str()); }

    // The size has to come back as exactly four bytes; a shorter or longer value counts as
    // missing.
    std::optional<DWORD> Dword(const char16_t* name)
    {
        DWORD type = 0, value = 0, size = sizeof value;
        if (m_settings.ReadTyped(name, &type, &value, &size) != ERROR_SUCCESS || size != sizeof value)
            return std::nullopt;
        return value;
    }
    template <class T> void ReadInt(const char16_t* name, T& field)
    {
        // Going through a signed 32-bit value keeps negative settings: a stored 0xFFFFFFFF becomes
        // -1 also in a wider field.
        if (const auto v = Dword(name))
            field = static_cast<T>(static_cast<std::int32_t>(*v));
    }
    std::optional<std::u16string> Text(const char16_t* name, std::size_t limit)
    {
        DWORD size = 0;
        // The returned buffer belongs to the caller; the unique_ptr frees it once the text is
        // copied.
        std::unique_ptr<char16_t[]> text(m_settings.ReadString(name, &size));
        if (!text)
            return std::nullopt;
        std::u16string value(text.get());
        // Overlong text is cut, not refused: with a limit of 2048, a text of 3000 characters keeps
        // its first 2047.
        if (value.size() >= limit)
            value.resize(limit - 1);
        return value;
    }
    void ReadText(const char16_t* name, std::u16string& field, std::size_t limit)
    {
        if (auto v = Text(name, limit))
            field = std::move(*v);
    }
    // Floats are stored as text. Both steps must succeed, otherwise the field keeps the value it
    // had.
    void ReadFloat(const char16_t* name, float& field)
    {
        if (const auto text = Text(name, kFloatTextLimit))
            if (const auto value = ParseStoredFloat(*text))
                field = *value;
    }
    std::vector<BYTE> Binary(const char16_t* name)
    {
        DWORD size = 0;
        std::unique_ptr<BYTE[]> data(m_settings.ReadAlloc(name, &size));
        if (!data)
            return {};
        // The vector copies the bytes before the buffer is freed. A missing value and an empty one
        // both come back as an empty vector.
        return std::vector<BYTE>(data.get(), data.get() + size);
    }
    // Fonts, colours and sizes take their first bytes; shorter values leave the field alone.
    template <class T> void ReadBlock(const char16_t* name, T& field)
    {
        // T has to be trivially copyable, since the stored bytes are laid straight over it. Bytes
        // beyond sizeof(T) are ignored.
        const std::vector<BYTE> bytes = Binary(name);
        if (bytes.size() >= sizeof(T))
            std::memcpy(&field, bytes.data(), sizeof(T));
    }
    void ReadDevMode(const char16_t* name, DevModeBlock& field)
    {
        const std::vector<BYTE> bytes = Binary(name);
        if (bytes.empty())
            return;
        // A block that fails the size checks of FromBytes leaves the previous device mode in
        // place.
        if (auto block = DevModeBlock::FromBytes(bytes.data(), bytes.size()))
            field = std::move(*block);
    }

    void WriteInt(const char16_t* name, std::int32_t value) { m_settings.WriteInt(name, value); }
    void WriteFloat(const char16_t* name, float value)
    {
        m_settings.WriteString(name, FormatStoredFloat(value).c_str());
    }
    void WriteText(const char16_t* name, const std::u16string& text) { m_settings.WriteString(name, text.c_str()); }
    void WriteBinary(const char16_t* name, const void* data, std::size_t size)
    {
        m_settings.WriteBinary(name, data, static_cast<DWORD>(size));
    }
    // Asks for the size without a buffer, so it tells whether a value exists, not whether it can
    // be read as the expected type.
    bool Has(const char16_t* name)
    {
        DWORD type = 0, size = 0;
        return m_settings.ReadTyped(name, &type, nullptr, &size) == ERROR_SUCCESS;
    }
    CRegistrySettings& Raw() { return m_settings; }

private:
    CRegistrySettings m_settings;
};

// Fields are overwritten one at a time, so s must already hold its defaults. The names must match
// those in WriteCommonHead and WriteCommonTail; a name changed on one side alone makes the setting
// fall back to its default at each load.
void ReadCommon(Store& st, CommonPrintSettings& s, const char16_t* columnsName, const char16_t* rowsName)
{
    st.ReadFloat(u"MarginLeft", s.marginLeft);
    st.ReadFloat(u"MarginRight", s.marginRight);
    st.ReadFloat(u"MarginTop", s.marginTop);
    st.ReadFloat(u"MarginBottom", s.marginBottom);
    st.ReadInt(u"netDPI", s.netDPI);
    // A stored resolution above 600 is dropped to 0 instead of being capped: 1200 gives 0, 600
    // stays.
    if (s.netDPI > 600)
        s.netDPI = 0;
    st.ReadInt(u"nPosition", s.nPosition);
    st.ReadInt(u"nSize", s.nSize);
    st.ReadInt(u"fMaintainAspect", s.fMaintainAspect);
    st.ReadInt(u"fGamma", s.fGamma);
    st.ReadFloat(u"gamma", s.gamma);
    st.ReadFloat(u"xSize", s.xSize);
    st.ReadFloat(u"ySize", s.ySize);
    st.ReadInt(columnsName, s.thumbColumns);
    st.ReadInt(rowsName, s.thumbRows);
    st.ReadFloat(u"xThumbSpacing", s.xThumbSpacing);
    st.ReadFloat(u"yThumbSpacing", s.yThumbSpacing);
    st.ReadInt(u"fUseHeader", s.fUseHeader);
    st.ReadInt(u"fUseFooter", s.fUseFooter);
    st.ReadInt(u"fUseCaption", s.fUseCaption);
    st.ReadInt(u"fInches", s.fInches);
    st.ReadBlock(u"fntCaption", s.fntCaption);
    st.ReadBlock(u"fntHeader", s.fntHeader);
    st.ReadBlock(u"fntFooter", s.fntFooter);
    st.ReadInt(u"HeaderNumLines", s.headerNumLines);
    st.ReadInt(u"FooterNumLines", s.footerNumLines);
    st.ReadInt(u"CaptionNumLines", s.captionNumLines);
    st.ReadInt(u"bHeaderNumLines", s.bHeaderNumLines);
    st.ReadInt(u"bFooterNumLines", s.bFooterNumLines);
    st.ReadInt(u"bCaptionNumLines", s.bCaptionNumLines);
    st.ReadInt(u"hdrAlign", s.hdrAlign);
    st.ReadInt(u"ftrAlign", s.ftrAlign);
    st.ReadInt(u"capAlign", s.capAlign);
    st.ReadText(u"LastPrinter", s.lastPrinter, kPrinterNameLimit);
    st.ReadDevMode(u"LastDevMode", s.lastDevMode);
    st.ReadText(u"strHdrText", s.strHdrText, kLongTextLimit);
    st.ReadText(u"strFtrText", s.strFtrText, kLongTextLimit);
    st.ReadText(u"strCaptionText", s.strCaptionText, kLongTextLimit);
    st.ReadBlock(u"clrHeader", s.clrHeader);
    st.ReadBlock(u"clrFooter", s.clrFooter);
    st.ReadBlock(u"clrCaption", s.clrCaption);
    st.ReadInt(u"nFilter", s.nFilter);
    // Accepted values run from -1 to 6; anything else becomes -1.
    if (s.nFilter < -1 || s.nFilter > 6)
        s.nFilter = -1;
}

// Writes the floats and the three long texts; WriteCommonTail writes the rest of the common
// fields, so a save needs both calls.
void WriteCommonHead(Store& st, const CommonPrintSettings& s)
{
    st.WriteFloat(u"MarginLeft", s.marginLeft);
    st.WriteFloat(u"MarginRight", s.marginRight);
    st.WriteFloat(u"MarginTop", s.marginTop);
    st.WriteFloat(u"MarginBottom", s.marginBottom);
    st.WriteFloat(u"gamma", s.gamma);
    st.WriteFloat(u"xSize", s.xSize);
    st.WriteFloat(u"ySize", s.ySize);
    st.WriteFloat(u"xThumbSpacing", s.xThumbSpacing);
    st.WriteFloat(u"yThumbSpacing", s.yThumbSpacing);
    // An empty text is written and so clears the stored one. A text of 2048 characters or more is
    // not written, and the earlier value stays.
    if (s.strHdrText.size() < kLongTextLimit)
        st.WriteText(u"strHdrText", s.strHdrText);
    if (s.strFtrText.size() < kLongTextLimit)
        st.WriteText(u"strFtrText", s.strFtrText);
    if (s.strCaptionText.size() < kLongTextLimit)
        st.WriteText(u"strCaptionText", s.strCaptionText);
}

void WriteCommonTail(Store& st, const CommonPrintSettings& s, const char16_t* columnsName, const char16_t* rowsName)
{
    st.WriteInt(u"netDPI", s.netDPI);
    st.WriteInt(u"nFilter", s.nFilter);
    st.WriteInt(columnsName, s.thumbColumns);
    st.WriteInt(rowsName, s.thumbRows);
    st.WriteInt(u"nPosition", s.nPosition);
    st.WriteInt(u"nSize", s.nSize);
    st.WriteInt(u"fMaintainAspect", s.fMaintainAspect);
    st.WriteInt(u"fGamma", s.fGamma);
    st.WriteInt(u"fUseHeader", s.fUseHeader);
    st.WriteInt(u"fUseFooter", s.fUseFooter);
    st.WriteInt(u"fUseCaption", s.fUseCaption);
    st.WriteInt(u"fInches", s.fInches);
    st.WriteInt(u"hdrAlign", s.hdrAlign);
    st.WriteInt(u"ftrAlign", s.ftrAlign);
    st.WriteInt(u"capAlign", s.capAlign);
    st.WriteInt(u"HeaderNumLines", s.headerNumLines);
    st.WriteInt(u"FooterNumLines", s.footerNumLines);
    st.WriteInt(u"CaptionNumLines", s.captionNumLines);
    st.WriteInt(u"bHeaderNumLines", s.bHeaderNumLines);
    st.WriteInt(u"bFooterNumLines", s.bFooterNumLines);
    st.WriteInt(u"bCaptionNumLines", s.bCaptionNumLines);
    // The fonts and colours go out as raw memory and ReadBlock copies them back the same way, so
    // changing the layout of these types changes the meaning of stored settings.
    st.WriteBinary(u"fntCaption", &s.fntCaption, kPrintLogFontSize);
    st.WriteBinary(u"fntHeader", &s.fntHeader, kPrintLogFontSize);
    st.WriteBinary(u"fntFooter", &s.fntFooter, kPrintLogFontSize);
    st.WriteBinary(u"clrHeader", &s.clrHeader, 4);
    st.WriteBinary(u"clrFooter", &s.clrFooter, 4);
    st.WriteBinary(u"clrCaption", &s.clrCaption, 4);
    // With no device mode in the record, the one stored earlier is kept.
    if (!s.lastDevMode.IsEmpty()) {
        // The stored block always asks for one copy: the dialog's own copy counters decide.
        DevModeBlock block = s.lastDevMode;
        // Done on a copy, because the record is const and keeps its own copy count.
        block.SetCopies(1);
        st.WriteBinary(u"LastDevMode", block.Bytes().data(), block.Bytes().size());
    }
    st.WriteText(u"LastPrinter", s.lastPrinter);
}

// Unlike the header, footer and caption texts, an empty text here is not written, so it does not
// clear a value stored earlier.
void WriteIfFits(Store& st, const char16_t* name, const std::u16string& text)
{
    if (!text.empty() && text.size() < kLongTextLimit)
        st.WriteText(name, text);
}

} // namespace

// --- Device mode ------------------------------------------------------------------------------

DevModeBlock DevModeBlock::Make(const std::u16string& printer, short paper, short orientation, short copies,
                                const std::string& options)
{
    // The buffer starts as zeros, header first and the driver options after it. Parts of the
    // header not set below stay zero.
    DevModeBlock block;
    block.m_bytes.assign(kHeaderSize + options.size(), 0);
    // At most 31 characters are copied into the 32-character name field, so the zero fill closes
    // the name.
    const std::size_t nameLength = std::min<std::size_t>(printer.size(), 31);
    std::memcpy(block.m_bytes.data(), printer.data(), nameLength * sizeof(char16_t));
    // The header and extra sizes must add up to the whole block, since FromBytes refuses it
    // otherwise: 10 bytes of options give extra = 10 and a block of kHeaderSize + 10 bytes.
    const WORD specVersion = 0x0401, size = kHeaderSize, extra = static_cast<WORD>(options.size());
    std::memcpy(&block.m_bytes[64], &specVersion, 2);
    std::memcpy(&block.m_bytes[68], &size, 2);
    std::memcpy(&block.m_bytes[70], &extra, 2);
    // DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES
    const DWORD fields = 0x1 | 0x2 | 0x100;
    // The flags add up to 0x103 and name the three header fields filled in next.
    std::memcpy(&block.m_bytes[72], &fields, 4);
    block.WriteShort(kOrientationOffset, orientation);
    block.WriteShort(kPaperSizeOffset, paper);
    block.WriteShort(kCopiesOffset, copies);
    std::memcpy(block.m_bytes.data() + kHeaderSize, options.data(), options.size());
    return block;
}

// Accepts a block only when its recorded header size is the one used here and header plus extra
// equals the byte count, so a truncated block or one with another header layout gives nullopt. The
// length test comes first because the size fields are read at offsets 68 and 70.
std::optional<DevModeBlock> DevModeBlock::FromBytes(const BYTE* data, std::size_t size)
{
    if (data == nullptr || size < kHeaderSize)
        return std::nullopt;
    WORD headerSize = 0, extra = 0;
    // memcpy is used because data need not be aligned for a WORD.
    std::memcpy(&headerSize, data + 68, 2);
    std::memcpy(&extra, data + 70, 2);
    if (headerSize != kHeaderSize || static_cast<std::size_t>(headerSize) + extra != size)
        return std::nullopt;
    DevModeBlock block;
    block.m_bytes.assign(data, data + size);
    return block;
}

std::u16string DevModeBlock::DeviceName() const
{
    if (m_bytes.size() < kHeaderSize)
        return {};
    // One unit longer than the 32-character field, so the name ends in a zero even when the stored
    // field is full.
    char16_t name[33] = {};
    std::memcpy(name, m_bytes.data(), 64);
    return name;
}

std::string DevModeBlock::DriverOptions() const
{
    // A block of just the header has no options; the same test covers an empty block.
    if (m_bytes.size() <= kHeaderSize)
        return {};
    return std::string(m_bytes.begin() + kHeaderSize, m_bytes.end());
}

short DevModeBlock::ReadShort(std::size_t offset) const
{
    // On a block too short for the offset, an empty one included, the answer is 0; WriteShort does
    // nothing there.
    short value = 0;
    if (m_bytes.size() >= offset + 2)
        std::memcpy(&value, &m_bytes[offset], 2);
    return value;
}

void DevModeBlock::WriteShort(std::size_t offset, short value)
{
    if (m_bytes.size() >= offset + 2)
        std::memcpy(&m_bytes[offset], &value, 2);
}

// --- Records ----------------------------------------------------------------------------------

FullPageSettings::FullPageSettings() { InitCommon(*this); }

// The spacing of 0.5 suits printed sheets; for sheet files LoadContactSheetPreset replaces it when
// the preset stores none.
ContactSheetSettings::ContactSheetSettings()
{
    InitCommon(*this);
    xThumbSpacing = yThumbSpacing = 0.5f;
}

// Writes eight decimals with a dot whatever the user's locale, so 0.5 becomes "0.50000000". The
// buffer holds the largest float in this form, which has 39 digits before the dot.
std::u16string FormatStoredFloat(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 8);
    if (result.ec != std::errc())
        return u"0.00000000";
    return std::u16string(buffer, result.ptr);
}

// Reads back FormatStoredFloat's text and also accepts a decimal comma: "1,5" gives 1.5. The whole
// text must be a number, so "1.5 cm" and "1,234.5" give nullopt; the latter turns into "1.234.5"
// and parsing stops at the second dot.
std::optional<float> ParseStoredFloat(const std::u16string& text)
{
    std::string narrow;
    for (char16_t c : text) {
        // Only leading spaces are dropped; a later one stays in the text and makes the end check
        // fail.
        if (c == u' ' && narrow.empty())
            continue;
        if (c > 0x7F)
            return std::nullopt;
        narrow.push_back(c == u',' ? '.' : static_cast<char>(c));
    }
    if (narrow.empty())
        return std::nullopt;
    float value = 0;
    const char* begin = narrow.data();
    // std::from_chars takes a minus sign but no plus sign, so a plus is stepped over.
    if (*begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, narrow.data() + narrow.size(), value);
    // value != value is true only for NaN, which must not reach the margins and sizes.
    if (result.ec != std::errc() || result.ptr != narrow.data() + narrow.size() || value != value)
        return std::nullopt;
    return value;
}

// Mode 3, the contact sheet file, has presets of its own; the other modes share the print family.
PresetFamily PresetFamilyForMode(int dialogMode)
{
    return dialogMode == 3 ? PresetFamily::OutputContactSheet : PresetFamily::PrintContactSheet;
}

// Does not check the name. An empty one gives the family's key with a trailing backslash, which
// ListContactSheetPresets relies on.
std::u16string PresetKey(const std::u16string& settingsKey, PresetFamily family, const std::u16string& name)
{
    return settingsKey +
           (family == PresetFamily::OutputContactSheet ? u"\\Presets\\OutputContactSheet\\"
                                                       : u"\\Presets\\PrintContactSheet\\") +
           name;
}

// A separator in the name would lead to a different key than the one directly below the family.
// "Default" in any letter case is reserved for the settings saved without a name.
bool IsValidPresetName(const std::u16string& name)
{
    if (name.empty() || name.size() >= kLongTextLimit)
        return false;
    if (name.find(u'\\') != std::u16string::npos || name.find(u'/') != std::u16string::npos)
        return false;
    return !orquil::text::EqualsNoCase(name, u"Default");
}

// Values missing from the key leave the record as the caller passed it, so a fresh record ends up
// with defaults and a used one keeps its old values.
void LoadFullPageSettings(const std::u16string& settingsKey, FullPageSettings& settings)
{
    Store st(settingsKey + u"\\FullPage");
    ReadCommon(st, settings, u"nThumbsCols", u"nThumbRows");
    st.ReadInt(u"fIsAutoRotate", settings.fIsAutoRotate);
    st.ReadInt(u"fIsCropToFit", settings.fIsCropToFit);
    st.ReadText(u"CustomFormats", settings.customFormats, kLongTextLimit);
    st.ReadInt(u"iLastUsedFormat", settings.iLastUsedFormat);
    st.ReadInt(u"iLastUsedLayout", settings.iLastUsedLayout);
}

void SaveFullPageSettings(const std::u16string& settingsKey, const FullPageSettings& settings)
{
    Store st(settingsKey + u"\\FullPage");
    WriteCommonHead(st, settings);
    WriteCommonTail(st, settings, u"nThumbsCols", u"nThumbRows");
    st.WriteInt(u"fIsAutoRotate", settings.fIsAutoRotate);
    st.WriteInt(u"fIsCropToFit", settings.fIsCropToFit);
    st.WriteText(u"CustomFormats", settings.customFormats);
    st.WriteInt(u"iLastUsedFormat", settings.iLastUsedFormat);
    st.WriteInt(u"iLastUsedLayout", settings.iLastUsedLayout);
}

// Stores the list alone. A later SaveFullPageSettings writes its own record's list over it, so
// that record needs the new text as well.
void SaveCustomFormats(const std::u16string& settingsKey, const std::u16string& customFormats)
{
    Store st(settingsKey + u"\\FullPage");
    st.WriteText(u"CustomFormats", customFormats);
}

// The preset name in the record picks the key; an empty or refused name loads "Default". Defaults
// for sheet files come first, then stored values, then the caption placement derived from
// capAlign. Its values 0 to 8 form three rows of three: 1 / 3 = 0 sets captionBelow to 0, 7 / 3 =
// 2 sets it to 7, and 4 / 3 = 1 changes nothing.
void LoadContactSheetPreset(const std::u16string& settingsKey, int dialogMode, ContactSheetSettings& s)
{
    const PresetFamily family = PresetFamilyForMode(dialogMode);
    const std::u16string name =
        s.strPresetName.empty() || !IsValidPresetName(s.strPresetName) ? u"Default" : s.strPresetName;
    Store st(PresetKey(settingsKey, family, name));
    if (family == PresetFamily::OutputContactSheet) {
        // A sheet file measures in pixels: a preset without these values starts tight.
        if (!st.Has(u"MarginLeft"))
            s.marginLeft = 0;
        if (!st.Has(u"MarginRight"))
            s.marginRight = 0;
        if (!st.Has(u"MarginTop"))
            s.marginTop = 0;
        if (!st.Has(u"MarginBottom"))
            s.marginBottom = 0;
        if (!st.Has(u"xThumbSpacing"))
            s.xThumbSpacing = 30;
        if (!st.Has(u"yThumbSpacing"))
            s.yThumbSpacing = 30;
        if (!st.Has(u"xFrameThickness"))
            s.xFrameThickness = 1;
        if (!st.Has(u"yFrameThickness"))
            s.yFrameThickness = 1;
    }
    // These row and column names differ from those of the full-page record and must stay the same
    // as in SaveContactSheetPreset.
    ReadCommon(st, s, u"iThumbColumns", u"iThumbRows");
    st.ReadInt(u"fUseFrame", s.fUseFrame);
    st.ReadInt(u"fUseFrameSolidColor", s.fUseFrameSolidColor);
    st.ReadInt(u"fUseBevelEdges", s.fUseBevelEdges);
    st.ReadInt(u"fUseColorEdgeFrame", s.fUseColorEdgeFrame);
    st.ReadInt(u"fUseColorMatte", s.fUseColorMatte);
    st.ReadInt(u"fUseBkgndSolidColor", s.fUseBkgndSolidColor);
    st.ReadFloat(u"xFrameThickness", s.xFrameThickness);
    st.ReadFloat(u"yFrameThickness", s.yFrameThickness);
    st.ReadInt(u"fUseDropShadow", s.fUseDropShadow);
    st.ReadInt(u"iMaxColumns", s.iMaxColumns);
    st.ReadInt(u"iMaxRows", s.iMaxRows);
    st.ReadBlock(u"siThumbFrame", s.siThumbFrame);
    st.ReadBlock(u"siThumbnail", s.siThumbnail);
    st.ReadBlock(u"clrFrame", s.clrFrame);
    st.ReadBlock(u"clrDropShadow", s.clrDropShadow);
    st.ReadBlock(u"clrColorMatte", s.clrColorMatte);
    st.ReadBlock(u"clrEdgeFade", s.clrEdgeFade);
    st.ReadBlock(u"clrBKGND", s.clrBKGND);
    st.ReadText(u"strFrameImageFN", s.strFrameImageFN, kLongTextLimit);
    st.ReadText(u"strBkgndImageFN", s.strBkgndImageFN, kLongTextLimit);
    st.ReadBlock(u"siOutputPage", s.siOutputPage);
    // Each side is checked by itself: a stored 4000 x 800 becomes 1000 x 800.
    if (s.siOutputPage.cx < 1 || s.siOutputPage.cx > 3000)
        s.siOutputPage.cx = 1000;
    if (s.siOutputPage.cy < 1 || s.siOutputPage.cy > 3000)
        s.siOutputPage.cy = 1000;
    st.ReadInt(u"dwFormatID", s.dwFormatID);
    st.ReadInt(u"fImageMap", s.fImageMap);
    st.ReadText(u"strLastOutputFilePath", s.strLastOutputFilePath, kLongTextLimit);
    st.ReadText(u"strLastOutputImageMap", s.strLastOutputImageMap, kLongTextLimit);
    // Can replace the name the load was started with: "Default" may hold the name of the preset in
    // use when it was saved. The key was chosen earlier, so the values still come from one preset.
    st.ReadText(u"strPresetName", s.strPresetName, kLongTextLimit);
    // The middle row keeps the placement the record already has.
    if (s.capAlign / 3 == 0)
        s.captionBelow = 0;
    else if (s.capAlign / 3 == 2)
        s.captionBelow = 7;
}

// With asDefault the record goes to "Default" and its own name is not checked. Otherwise a refused
// name returns false before a key is opened, so nothing is written.
bool SaveContactSheetPreset(const std::u16string& settingsKey, int dialogMode, const ContactSheetSettings& s,
                            bool asDefault)
{
    if (!asDefault && !IsValidPresetName(s.strPresetName))
        return false;
    Store st(PresetKey(settingsKey, PresetFamilyForMode(dialogMode), asDefault ? u"Default" : s.strPresetName));
    WriteCommonHead(st, s);
    WriteCommonTail(st, s, u"iThumbColumns", u"iThumbRows");
    WriteIfFits(st, u"strLastOutputFilePath", s.strLastOutputFilePath);
    WriteIfFits(st, u"strLastOutputImageMap", s.strLastOutputImageMap);
    // Under "Default" this remembers which named preset the settings came from; an empty name
    // leaves the one stored before.
    WriteIfFits(st, u"strPresetName", s.strPresetName);
    st.WriteInt(u"fUseFrame", s.fUseFrame);
    st.WriteInt(u"fUseFrameSolidColor", s.fUseFrameSolidColor);
    st.WriteInt(u"fUseBevelEdges", s.fUseBevelEdges);
    st.WriteInt(u"fUseColorEdgeFrame", s.fUseColorEdgeFrame);
    st.WriteInt(u"fUseColorMatte", s.fUseColorMatte);
    st.WriteInt(u"fUseBkgndSolidColor", s.fUseBkgndSolidColor);
    st.WriteFloat(u"xFrameThickness", s.xFrameThickness);
    st.WriteFloat(u"yFrameThickness", s.yFrameThickness);
    st.WriteInt(u"fUseDropShadow", s.fUseDropShadow);
    st.WriteInt(u"iMaxColumns", s.iMaxColumns);
    st.WriteInt(u"iMaxRows", s.iMaxRows);
    // The byte counts written here have to reach sizeof of the field, or ReadBlock ignores the
    // value on the next load.
    st.WriteBinary(u"siThumbFrame", &s.siThumbFrame, 8);
    st.WriteBinary(u"siThumbnail", &s.siThumbnail, 8);
    st.WriteBinary(u"clrFrame", &s.clrFrame, 4);
    st.WriteBinary(u"clrDropShadow", &s.clrDropShadow, 4);
    st.WriteBinary(u"clrColorMatte", &s.clrColorMatte, 4);
    st.WriteBinary(u"clrEdgeFade", &s.clrEdgeFade, 4);
    st.WriteBinary(u"clrBKGND", &s.clrBKGND, 4);
    WriteIfFits(st, u"strFrameImageFN", s.strFrameImageFN);
    WriteIfFits(st, u"strBkgndImageFN", s.strBkgndImageFN);
    st.WriteBinary(u"siOutputPage", &s.siOutputPage, 8);
    st.WriteInt(u"dwFormatID", static_cast<std::int32_t>(s.dwFormatID));
    st.WriteInt(u"fImageMap", s.fImageMap);
    return true;
}

std::vector<std::u16string> ListContactSheetPresets(const std::u16string& settingsKey, PresetFamily family)
{
    std::u16string key = PresetKey(settingsKey, family, u"");
    // Takes off the trailing backslash that PresetKey leaves after an empty name, giving the
    // family's own key.
    key.pop_back();
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, key.c_str());
    StringTable names;
    names.SetOwnsItems(true);
    settings.EnumSubKeyNames(names);
    std::vector<std::u16string> result;
    for (int i = 0; i < names.GetCount(); ++i) {
        std::u16string name = names.GetAt(i);
        // "Default" lies among the named presets but is not one the user can pick by name.
        if (!orquil::text::EqualsNoCase(name, u"Default"))
            result.push_back(std::move(name));
    }
    return result;
}

bool DeleteContactSheetPreset(const std::u16string& settingsKey, PresetFamily family, const std::u16string& name)
{
    // This check matters more here than in saving: an empty name would address the family's key,
    // and the tree delete would take every preset in it. It also keeps "Default" from being
    // deleted.
    if (!IsValidPresetName(name))
        return false;
    return RegDeleteKeyTree(HKEY_CURRENT_USER, PresetKey(settingsKey, family, name).c_str()) == ERROR_SUCCESS;
}

// The contact sheet file dialog keeps its position in a subkey, apart from the one the other
// formats share.
std::u16string DialogPositionKey(const std::u16string& settingsKey, int format)
{
    return format == 3 ? settingsKey + u"\\OutputContactSheet" : settingsKey;
}

StoredDialogPosition LoadDialogPosition(const std::u16string& key)
{
    Store st(key);
    StoredDialogPosition position;
    const std::vector<BYTE> bytes = st.Binary(u"DlgPosSize");
    // Only a value of exactly a RECT's size is taken; otherwise rect stays unset and PlaceDialog
    // starts from the work area.
    if (bytes.size() == sizeof(RECT)) {
        RECT rect{};
        std::memcpy(&rect, bytes.data(), sizeof rect);
        position.rect = rect;
    }
    // A missing value counts as not maximized.
    position.maximized = st.Dword(u"bIsMaximized").value_or(0) != 0;
    return position;
}

void SaveDialogPosition(const std::u16string& key, const RECT& rect, bool maximized)
{
    Store st(key);
    st.WriteBinary(u"DlgPosSize", &rect, sizeof rect);
    st.WriteInt(u"bIsMaximized", maximized ? 1 : 0);
}

// With a 1920 x 1080 screen, a work area 1040 high and a minimum of 600 x 400, a stored right edge
// of 2000 is off the screen and gives {0, 0, 600, 400}, while a stored {0, 0, 1920, 1080} is kept
// but shortened to a bottom of 1040.
RECT PlaceDialog(const std::optional<RECT>& stored, const RECT& screen, const RECT& workArea, SIZE minimum)
{
    RECT r = stored.value_or(workArea);
    // A monitor that is gone, or a rectangle too small to use, gives the smallest dialog at the origin.
    const bool offScreen = r.left < screen.left || r.top < screen.top || r.right > screen.right || r.bottom > screen.bottom;
    if (offScreen || r.right - r.left < minimum.cx || r.bottom - r.top < minimum.cy)
        r = RECT{0, 0, minimum.cx, minimum.cy};
    // Comes after the minimum, so on a work area smaller than the minimum the work area wins. Only
    // the size is cut; the top left corner stays.
    r.right = r.left + std::min<LONG>(r.right - r.left, workArea.right - workArea.left);
    r.bottom = r.top + std::min<LONG>(r.bottom - r.top, workArea.bottom - workArea.top);
    return r;
}

int LoadCurrentPrintFormat(const std::u16string& settingsKey)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, settingsKey.c_str());
    const int format = settings.ReadInt(u"CurPrintFormat", 1);
    // Only 1, 2 and 4 are formats to return to; 3 writes a sheet file and is not remembered. A
    // missing or other value gives 1.
    return format == 1 || format == 2 || format == 4 ? format : 1;
}

void SaveCurrentPrintFormat(const std::u16string& settingsKey, int format)
{
    // Other formats are ignored without opening the key, so a contact sheet file run leaves the
    // last real print format in place.
    if (format != 1 && format != 2 && format != 4)
        return;
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, settingsKey.c_str());
    settings.WriteInt(u"CurPrintFormat", format);
}

} // namespace orquil::print
