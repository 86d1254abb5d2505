/*
 * Holds one album's settings and carries them between memory and an XML file. SetDefaults fills
 * the object from a style, Save builds the whole document in memory before writing it to a new
 * path, and Load reads a file into a copy and assigns that copy back once every check has passed.
 * The Append and Read helpers are mirror pairs, so element names and encodings must change on both
 * sides together. Failures inside travel as a message id and leave Save and Load as
 * CSettings::CException.
 */
#include "output/album/CSettings.h"

#include "output/album/AlbumXml.h"
#include "output/album/CStyle.h"
#include "output/album/SettingsElements.h"

#include "imageio/EncodeParams.h"
#include "platform/base/Text.h"
#include "platform/base/UserAccount.h"
#include "platform/lang/LanguageBundle.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <utility>
#include <memory>

namespace {

std::string Utf8(const std::u16string& text)
{
    return orquil::text::Utf16ToUtf8(text);
}

// Packs each tag as four bytes, lowest first, and encodes the run as Base64; ReadTags undoes it.
// Tag 21 becomes 15 00 00 00 in hex. The cast to unsigned before the shift keeps the byte split
// well defined for negative tags.
std::u16string TagListText(const std::vector<std::int32_t>& tags)
{
    std::vector<std::uint8_t> bytes;
    for (std::int32_t tag : tags)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(tag) >> shift));
    return album::Base64Encode(bytes.data(), bytes.size());
}

// Reads the length word that opens an encoder parameter block, lowest byte first whatever the
// host's byte order: 2C 01 00 00 gives 300. A block too short to hold the word gives 0, which
// callers testing for at least 4 treat as no block.
std::uint32_t BlockLength(const std::vector<std::uint8_t>& block)
{
    if (block.size() < 4)
        return 0;
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | block[static_cast<std::size_t>(i)];
    return length;
}

// Carries a message id from the helpers up to Save or Load, which turn it into a CException.
// Throwing it from an inner handler lets one section of the document choose its own message.
struct Fail {
    UINT id;
};

} // namespace

namespace album {

// Writes the lowest byte first, which in a COLORREF is red, so the text reads RRGGBB. 0x00336699
// becomes "996633". The buffer needs seven characters, six digits and the terminator; the
// terminator is not copied.
std::u16string ColorText(COLORREF color)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", static_cast<unsigned>(color & 0xFF),
                  static_cast<unsigned>((color >> 8) & 0xFF), static_cast<unsigned>((color >> 16) & 0xFF));
    return std::u16string(text, text + 6);
}

// Reverses ColorText: each pair of digits fills the next higher byte, so "996633" gives
// 0x00336699. Either letter case is accepted and anything after the sixth character is ignored. A
// shorter text or a non-hex digit among the first six gives no colour, so a leading # is refused.
std::optional<COLORREF> ParseColor(const std::u16string& text)
{
    auto hex = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        // No digit has a negative value, so the caller can spot a bad character with one sign
        // test.
        return -1;
    };
    if (text.size() < 6)
        return std::nullopt;
    COLORREF color = 0;
    for (int field = 0; field < 3; ++field) {
        const int high = hex(text[static_cast<std::size_t>(field * 2)]);
        const int low = hex(text[static_cast<std::size_t>(field * 2 + 1)]);
        if (high < 0 || low < 0)
            return std::nullopt;
        color |= static_cast<COLORREF>(high * 16 + low) << (8 * field);
    }
    return color;
}

// A description that came from a string resource is stored as its id, such as "#10811", so that
// ResolveDescription can load the text again when the file is read. An id of -1 marks free text,
// stored as it stands.
std::u16string StoredDescription(const std::u16string& text, std::int32_t id)
{
    return id != -1 ? u"#" + DecimalText(id) : text;
}

// ReadColor looks up these same three names and rejects the entry when one is missing, which makes
// Load fail with message 10806.
void AppendColorContent(orquil::xml::Node* element, const CColorSetting& color)
{
    AppendText(element, u"TagName", color.TagName);
    AppendText(element, u"Description", StoredDescription(color.Description, color.DescriptionId));
    AppendText(element, u"ColorValue", ColorText(color.ColorValue));
}

void AppendFontContent(orquil::xml::Node* element, const CFontSetting& font)
{
    AppendText(element, u"TagName", font.TagName);
    AppendText(element, u"Description", StoredDescription(font.Description, font.DescriptionId));
    AppendText(element, u"Family", font.Family);
    AppendText(element, u"Size", DecimalText(font.Size));
    AppendText(element, u"ColorValue", ColorText(font.ColorValue));
}

// Gives nothing when an element is missing or the colour text can't be parsed; the caller decides
// what that means. The description may be either a "#" id or plain text.
std::optional<CColorSetting> ReadColor(const orquil::xml::Node* element)
{
    const auto tag = FindValue(element, u"TagName");
    const auto description = FindValue(element, u"Description");
    const auto value = FindValue(element, u"ColorValue");
    if (!tag || !description || !value)
        return std::nullopt;
    const auto color = ParseColor(*value);
    if (!color)
        return std::nullopt;
    CColorSetting setting;
    setting.TagName = *tag;
    // Besides returning the text, this sets DescriptionId, so a later Save writes the same form
    // back.
    setting.Description = ResolveDescription(*description, setting.DescriptionId);
    setting.ColorValue = *color;
    return setting;
}

// Follows ReadColor, with family and size also required. The size has to be present, but its text
// is converted leniently instead of being grounds for rejection.
std::optional<CFontSetting> ReadFont(const orquil::xml::Node* element)
{
    const auto tag = FindValue(element, u"TagName");
    const auto description = FindValue(element, u"Description");
    const auto family = FindValue(element, u"Family");
    const auto size = FindValue(element, u"Size");
    const auto value = FindValue(element, u"ColorValue");
    if (!tag || !description || !family || !size || !value)
        return std::nullopt;
    const auto color = ParseColor(*value);
    if (!color)
        return std::nullopt;
    CFontSetting setting;
    setting.TagName = *tag;
    setting.Description = ResolveDescription(*description, setting.DescriptionId);
    setting.Family = *family;
    setting.Size = LenientInt(*size);
    setting.ColorValue = *color;
    return setting;
}

// The two pointers replace what is stored in the block: dateText is written as given in place of
// the encoded date, and imagePath in place of the block's own path. Save passes neither, which
// produces the form ReadHeaderFooter can decode.
void AppendHeaderFooter(orquil::xml::Node* element, const CHeaderFooterSetting& block, const std::u16string* dateText,
                        const std::u16string* imagePath)
{
    AppendText(element, u"UseImage", DecimalText(block.UseImage));
    AppendText(element, u"UseInfo", DecimalText(block.UseInfo));
    AppendText(element, u"IncludeText", DecimalText(block.IncludeText));
    AppendText(element, u"IncludeAuthor", DecimalText(block.IncludeAuthor));
    AppendText(element, u"IncludeEmail", DecimalText(block.IncludeEmail));
    AppendText(element, u"IncludeDate", DecimalText(block.IncludeDate));
    AppendText(element, u"Text", block.Text);
    AppendText(element, u"Author", block.Author);
    AppendText(element, u"Email", block.Email);
    // A date counts as set when both 32-bit halves are nonzero, the same test as
    // UpdateIncludeFlags. Without one no Date element is written, and ReadHeaderFooter takes its
    // absence as 0.
    const bool hasDate = (block.Date & 0xFFFFFFFFull) != 0 && (block.Date >> 32) != 0;
    if (hasDate) {
        if (dateText) {
            AppendText(element, u"Date", *dateText);
        } else {
            // Eight bytes, lowest first, match the order in which ReadHeaderFooter puts the date
            // together.
            std::uint8_t bytes[8];
            for (int i = 0; i < 8; ++i)
                bytes[i] = static_cast<std::uint8_t>(block.Date >> (8 * i));
            AppendText(element, u"Date", Base64Encode(bytes, 8));
        }
    }
    AppendText(element, u"ImagePath", imagePath ? *imagePath : block.ImagePath);
}

} // namespace album

using namespace album;

// Counts 100-nanosecond steps since the start of 1601, in local time instead of UTC. The added
// constant is the number of seconds from 1601 to 1970, and tm_gmtoff includes daylight saving. At
// the 1970 epoch in a zone one hour ahead, the result is (0 + 3600 + 11644473600) * 10000000 =
// 116444772000000000.
std::uint64_t LocalFileTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::int64_t seconds = static_cast<std::int64_t>(now) + local.tm_gmtoff + 11644473600LL;
    return static_cast<std::uint64_t>(seconds) * 10000000ull;
}

// Reverses StoredDescription and reports through id which form was found. "#10811" sets id to
// 10811 and loads that string in the language now in use, cut to 1023 UTF-16 units; other text
// comes back unchanged with id -1.
std::u16string ResolveDescription(const std::u16string& stored, std::int32_t& id)
{
    if (!stored.empty() && stored[0] == u'#') {
        id = LenientInt(stored.substr(1));
        std::u16string text = orquil::lang::LoadString(static_cast<UINT>(id));
        if (text.size() > 1023)
            text.resize(1023);
        return text;
    }
    id = -1;
    return stored;
}

// Keeps the message twice: as UTF-8 for what(), and as UTF-16 beside the id for callers that show
// it.
CSettings::CException::CException(UINT id)
    : std::runtime_error(Utf8(orquil::lang::LoadString(id))), m_id(id), m_message(orquil::lang::LoadString(id))
{
}

CSettings::CException::~CException() = default;

// Goes through assignment so that a copy, too, gets its Include flags from its values and not from
// the source's flags.
CHeaderFooterSetting::CHeaderFooterSetting(const CHeaderFooterSetting& other)
{
    *this = other;
}

// Leaves the four Include flags out of the copy and works them out from the copied values. Code
// that needs flags differing from the values must set them after the last assignment, as
// SetDefaults and Load do.
CHeaderFooterSetting& CHeaderFooterSetting::operator=(const CHeaderFooterSetting& other)
{
    UseImage = other.UseImage;
    UseInfo = other.UseInfo;
    ImagePath = other.ImagePath;
    Text = other.Text;
    Author = other.Author;
    Email = other.Email;
    Date = other.Date;
    UpdateIncludeFlags();
    return *this;
}

// Sets each flag to 1 exactly when its value is present. For the date, both 32-bit halves must be
// nonzero.
void CHeaderFooterSetting::UpdateIncludeFlags()
{
    IncludeText = Text.empty() ? 0 : 1;
    IncludeAuthor = Author.empty() ? 0 : 1;
    IncludeEmail = Email.empty() ? 0 : 1;
    IncludeDate = ((Date & 0xFFFFFFFFull) != 0 && (Date >> 32) != 0) ? 1 : 0;
}

CSettings::~CSettings() = default;

// Resets the object for a new album: layout sizes, colours and fonts come from the style, while
// the folder and logo come from the caller. Name ends up empty.
void CSettings::SetDefaults(const std::u16string& outputFolder, const std::u16string& logoPath, const CStyle& style)
{
    Name.clear();
    Version = 1;
    TitleBarText = orquil::lang::LoadString(10811);
    IncludeHeader = 1;
    IncludeFooter = 0;
    CHeaderFooterSetting block;
    block.UseImage = 1;
    block.UseInfo = 1;
    block.ImagePath = logoPath;
    block.Text = orquil::lang::LoadString(10996);
    // The user's own name where the account has one; nobody's address is made up.
    block.Author = orquil::UserFullName();
    block.Email.clear();
    block.Date = LocalFileTimeNow();
    Header = block;
    // The assignment above has just cleared the flag of any empty value, such as the e-mail
    // address, so all four are switched on afterwards.
    Header.IncludeText = Header.IncludeAuthor = Header.IncludeEmail = Header.IncludeDate = 1;
    Footer = Header;
    // Copying the header worked the flags out afresh, so they have to be set again for the footer.
    Footer.IncludeText = Footer.IncludeAuthor = Footer.IncludeEmail = Footer.IncludeDate = 1;
    OutputFolder = outputFolder;
    Rows = style.DefaultRowCount;
    Columns = style.DefaultColumnCount;
    ThumbnailFormatId = kAlbumJpg;
    ThumbnailEncodeParams.clear();
    ImageEncodeParams.clear();
    // The unique_ptr owns the returned array and frees it at the end of the if. With no block, or
    // a length word below 4, both parameter vectors stay empty and Save leaves their elements out.
    if (std::unique_ptr<std::uint8_t[]> block(LoadDefaultEncodeParams(kAlbumJpg)); block) {
        std::uint32_t length = 0;
        std::memcpy(&length, block.get(), 4);
        if (length >= 4) {
            ThumbnailEncodeParams.assign(block.get(), block.get() + length);
            ImageEncodeParams = ThumbnailEncodeParams;
        }
    }
    ThumbnailWidth = style.DefaultThumbnailWidth;
    ThumbnailHeight = style.DefaultThumbnailHeight;
    SquareThumbnails = 1;
    ThumbnailTags = {4, 21, 10, 9};
    ConvertToJpeg = 1;
    Reduce = 1;
    IncludeFullSizeImages = 1;
    ImageWidth = style.DefaultImageWidth;
    ImageHeight = style.DefaultImageHeight;
    ImageTags = {4, 21, 10, 47};
    // A style without a slideshow gets -1 in place of a delay.
    SlideshowDelay = style.SlideshowAvailable != 0 ? 3 : -1;
    Colors.clear();
    Fonts.clear();
    Colors = style.Colors;
    Fonts = style.Fonts;
}

// Writes the settings to a path that must not exist yet, and throws CException on failure. Name is
// not written, since Load takes it from the file name.
void CSettings::Save(const std::filesystem::path& path) const
{
    std::error_code error;
    // A path whose state can't be determined is refused like an existing one. The error_code
    // overload keeps filesystem exceptions from escaping in place of CException.
    if (std::filesystem::exists(path, error) || error)
        throw CException(10805);
    std::string bytes;
    try {
        DocumentPtr document = NewDocument(u"Doc");
        if (!document)
            throw Fail{10805};
        orquil::xml::Node* root = document->DocumentElement();
        try {
            AppendText(root, u"Version", DecimalText(Version));
            AppendText(root, u"TitleBarText", TitleBarText);
            AppendText(root, u"IncludeHeader", DecimalText(IncludeHeader));
            AppendHeaderFooter(AppendElement(root, u"Header"), Header);
            AppendText(root, u"IncludeFooter", DecimalText(IncludeFooter));
            AppendHeaderFooter(AppendElement(root, u"Footer"), Footer);
            AppendText(root, u"OutputFolder", OutputFolder);
            AppendText(root, u"SlideshowDelay", DecimalText(SlideshowDelay));
            AppendText(root, u"Rows", DecimalText(Rows));
            AppendText(root, u"Columns", DecimalText(Columns));
            AppendText(root, u"ThumbnailFormatId", DecimalText(ThumbnailFormatId));
            // The length word decides how much is written, so spare bytes after the block are
            // dropped: a 400-byte vector whose word says 300 yields 300 bytes. The cap at the
            // vector's size stops the encoder reading past its end.
            if (const std::uint32_t length = BlockLength(ThumbnailEncodeParams); length >= 4)
                AppendText(root, u"ThumbnailEncodeParams",
                           Base64Encode(ThumbnailEncodeParams.data(), std::min<std::size_t>(length, ThumbnailEncodeParams.size())));
            AppendText(root, u"ThumbnailWidth", DecimalText(ThumbnailWidth));
            AppendText(root, u"ThumbnailHeight", DecimalText(ThumbnailHeight));
            AppendText(root, u"SquareThumbnails", DecimalText(SquareThumbnails));
            if (!ThumbnailTags.empty())
                AppendText(root, u"ThumbnailTags", TagListText(ThumbnailTags));
            AppendText(root, u"ConvertToJpeg", DecimalText(ConvertToJpeg));
            AppendText(root, u"Reduce", DecimalText(Reduce));
            AppendText(root, u"IncludeFullSizeImages", DecimalText(IncludeFullSizeImages));
            AppendText(root, u"ImageWidth", DecimalText(ImageWidth));
            AppendText(root, u"ImageHeight", DecimalText(ImageHeight));
            if (const std::uint32_t length = BlockLength(ImageEncodeParams); length >= 4)
                AppendText(root, u"ImageEncodeParams",
                           Base64Encode(ImageEncodeParams.data(), std::min<std::size_t>(length, ImageEncodeParams.size())));
            if (!ImageTags.empty())
                AppendText(root, u"ImageTags", TagListText(ImageTags));
        } catch (const XmlRefused&) {
            // Text the XML layer refuses in this part is reported as 10805; the colours and fonts
            // below use 10807.
            throw Fail{10805};
        }
        try {
            orquil::xml::Node* colors = AppendElement(root, u"Colors");
            for (const CColorSetting& color : Colors)
                AppendColorContent(AppendElement(colors, u"Color"), color);
            orquil::xml::Node* fonts = AppendElement(root, u"Fonts");
            for (const CFontSetting& font : Fonts)
                AppendFontContent(AppendElement(fonts, u"Font"), font);
        } catch (const XmlRefused&) {
            throw Fail{10807};
        }
        // Serialising comes before the file is touched, so a refused value or lack of memory in
        // the XML layer leaves nothing on disk.
        bytes = Serialize(*document);
    } catch (const Fail& failure) {
        throw CException(failure.id);
    } catch (const XmlRefused&) {
        throw CException(10805);
    } catch (const XmlOutOfMemory&) {
        throw CException(10805);
    }
    if (!WriteNewFile(path, bytes))
        throw CException(10805);
}

namespace {

// Checks that the element is there and leaves its number format to LenientInt. A missing element
// ends the load with message 10804.
std::int32_t Required(const orquil::xml::Node* node, const char16_t* name)
{
    const auto value = FindValue(node, name);
    if (!value)
        throw Fail{10804};
    return LenientInt(*value);
}

// A missing element leaves the field as it was, which during Load means the value the object held
// before. A value that is found replaces it, even when empty.
void Optional(const orquil::xml::Node* node, const char16_t* name, std::u16string& field)
{
    if (const auto value = FindValue(node, name))
        field = *value;
}

// Brings a picture side into range instead of failing the load: 0 and negative values become 1,
// and larger ones stop at kAlbumMaxSide.
std::int32_t Side(std::int32_t value)
{
    return std::clamp(value, 1, kAlbumMaxSide);
}

/// -1 leaves the thumbnail pages out; anything else is at least one.
std::int32_t GridCount(std::int32_t value)
{
    // -1 is tested first because the clamp would turn it into 1. Otherwise 0 gives 1 and 5000
    // gives 1000.
    return value == -1 ? -1 : std::clamp(value, 1, 1000);
}

// The element must exist even when its header or footer is switched off. Flags are taken from the
// file as they are, whether or not they agree with the values beside them.
void ReadHeaderFooter(const orquil::xml::Node* element, CHeaderFooterSetting& block)
{
    if (!element)
        throw Fail{10804};
    block.UseImage = Required(element, u"UseImage");
    block.UseInfo = Required(element, u"UseInfo");
    block.IncludeText = Required(element, u"IncludeText");
    block.IncludeAuthor = Required(element, u"IncludeAuthor");
    block.IncludeEmail = Required(element, u"IncludeEmail");
    block.IncludeDate = Required(element, u"IncludeDate");
    Optional(element, u"Text", block.Text);
    Optional(element, u"Author", block.Author);
    Optional(element, u"Email", block.Email);
    const auto date = FindValue(element, u"Date");
    // The block starts out with the previous date, and the bytes below are combined with OR, so it
    // must be zeroed first. A file without a date therefore clears it, unlike the optional texts.
    block.Date = 0;
    if (date && !date->empty()) {
        const auto bytes = Base64Decode(*date);
        if (!bytes || bytes->size() > 8)
            throw Fail{10804};
        // The first byte is the lowest: 10 32 in hex gives 0x3210. Fewer than eight bytes leave
        // the upper ones zero.
        for (std::size_t i = 0; i < bytes->size(); ++i)
            block.Date |= static_cast<std::uint64_t>((*bytes)[i]) << (8 * i);
    }
    Optional(element, u"ImagePath", block.ImagePath);
}

// Replaces the list when the element is present and keeps the earlier tags when it is absent.
void ReadTags(const orquil::xml::Node* node, const char16_t* name, std::vector<std::int32_t>& tags)
{
    const auto text = FindValue(node, name);
    if (!text)
        return;
    const auto bytes = Base64Decode(*text);
    if (!bytes)
        throw Fail{10804};
    tags.clear();
    // Takes whole groups of four bytes, lowest first, and ignores a remainder of one to three. Ten
    // bytes give two tags.
    for (std::size_t at = 0; at + 4 <= bytes->size(); at += 4)
        tags.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>((*bytes)[at]) |
                                                 (static_cast<std::uint32_t>((*bytes)[at + 1]) << 8) |
                                                 (static_cast<std::uint32_t>((*bytes)[at + 2]) << 16) |
                                                 (static_cast<std::uint32_t>((*bytes)[at + 3]) << 24)));
}

// Keeps the earlier block when the element is absent or empty. Undecodable text or a length word
// that doesn't fit the data fails the load, and the block is replaced only after both checks.
void ReadBlock(const orquil::xml::Node* node, const char16_t* name, std::vector<std::uint8_t>& block)
{
    const auto text = FindValue(node, name);
    if (!text || text->empty())
        return;
    auto bytes = Base64Decode(*text);
    if (!bytes)
        throw Fail{10804};
    if (bytes->empty())
        return;
    // The block's first word is its length: one that claims more than the data, or less than
    // the word itself, would make every later copy read past the block.
    const std::uint32_t length = BlockLength(*bytes);
    if (length < 4 || length > bytes->size())
        throw Fail{10804};
    block = std::move(*bytes);
}

} // namespace

// Replaces the settings with those in the file or throws CException and leaves them unchanged.
// Since reading starts from a copy, optional elements absent from the file keep their present
// values.
void CSettings::Load(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw CException(10804);
    // Read into a copy so a file that fails half-way leaves this object as it was.
    CSettings read(*this);
    try {
        DocumentPtr document = ParseFile(path);
        if (!document)
            throw Fail{10804};
        const orquil::xml::Node* doc = &document->Root();
        // The name is the file name without its extension: "holiday.xml" gives "holiday".
        read.Name = path.stem().u16string();
        read.Version = Required(doc, u"Version");
        Optional(doc, u"TitleBarText", read.TitleBarText);
        read.IncludeHeader = Required(doc, u"IncludeHeader");
        read.IncludeFooter = Required(doc, u"IncludeFooter");
        ReadHeaderFooter(FindElement(doc, u"Header"), read.Header);
        ReadHeaderFooter(FindElement(doc, u"Footer"), read.Footer);
        read.SlideshowDelay = Required(doc, u"SlideshowDelay");
        // The copy brings the present colours and fonts with it. Emptying both lists stops the
        // file's entries from being added to them, and a file without these elements ends up with
        // none.
        read.Colors.clear();
        read.Fonts.clear();
        if (const orquil::xml::Node* colors = FindElement(doc, u"Colors"))
            for (const orquil::xml::Node* entry : ChildElements(colors, u"Color")) {
                auto color = ReadColor(entry);
                // One bad entry rejects the whole file, with 10806 in place of the general load
                // message.
                if (!color)
                    throw Fail{10806};
                read.Colors.push_back(std::move(*color));
            }
        if (const orquil::xml::Node* fonts = FindElement(doc, u"Fonts"))
            for (const orquil::xml::Node* entry : ChildElements(fonts, u"Font")) {
                auto font = ReadFont(entry);
                if (!font)
                    throw Fail{10806};
                read.Fonts.push_back(std::move(*font));
            }
        read.Rows = GridCount(Required(doc, u"Rows"));
        read.Columns = GridCount(Required(doc, u"Columns"));
        read.ThumbnailFormatId = static_cast<std::uint32_t>(Required(doc, u"ThumbnailFormatId"));
        ReadBlock(doc, u"ThumbnailEncodeParams", read.ThumbnailEncodeParams);
        read.ThumbnailWidth = Side(Required(doc, u"ThumbnailWidth"));
        read.ThumbnailHeight = Side(Required(doc, u"ThumbnailHeight"));
        read.SquareThumbnails = Required(doc, u"SquareThumbnails");
        ReadTags(doc, u"ThumbnailTags", read.ThumbnailTags);
        read.ConvertToJpeg = Required(doc, u"ConvertToJpeg");
        read.Reduce = Required(doc, u"Reduce");
        read.IncludeFullSizeImages = Required(doc, u"IncludeFullSizeImages");
        read.ImageWidth = Side(Required(doc, u"ImageWidth"));
        read.ImageHeight = Side(Required(doc, u"ImageHeight"));
        ReadBlock(doc, u"ImageEncodeParams", read.ImageEncodeParams);
        ReadTags(doc, u"ImageTags", read.ImageTags);
        const auto output = FindValue(doc, u"OutputFolder");
        // The folder has no fallback to the present one, so its element must be there.
        if (!output)
            throw Fail{10804};
        read.OutputFolder = *output;
    } catch (const Fail& failure) {
        // Every failure caught here happens before the assignment below, so the object still holds
        // its old settings.
        throw CException(failure.id);
    } catch (const XmlRefused&) {
        throw CException(10804);
    } catch (const XmlOutOfMemory&) {
        throw CException(10804);
    }
    *this = read;
    // Assignment works the Include flags out of the values; a loaded file keeps its own.
    for (auto [target, source] : {std::pair{&Header, &read.Header}, std::pair{&Footer, &read.Footer}}) {
        target->IncludeText = source->IncludeText;
        target->IncludeAuthor = source->IncludeAuthor;
        target->IncludeEmail = source->IncludeEmail;
        target->IncludeDate = source->IncludeDate;
    }
}
