// The builder's project file: an XML document "MiniSlidora" with the kind, the version, the
// options and the slides.

#include "output/presentations/SlidoraWizard.h"

#include "core/CXMLParser.h"
#include "core/ReplaceFileSafely.h"
#include "platform/base/Text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace orquil::presentations {

namespace {

// Reading compares this text exactly, so changing it makes project files written earlier
// unreadable.
constexpr char16_t kVersion[] = u"1.0.0";
// The position is the project kind's number. Both writing and reading go through this table, so
// reordering it would change the meaning of saved projects.
constexpr const char16_t* kKindNames[] = {u"Slideshow", u"Screensaver", u"Flash"};
/// A project is a few kilobytes per slide; anything far beyond is not one.
constexpr std::uintmax_t kMaxProjectBytes = 64u << 20;

// Widens each char on its own, which is right only for plain ASCII such as the formatted numbers
// below.
std::u16string Ascii(const char* text)
{
    return std::u16string(text, text + std::strlen(text));
}

std::u16string Decimal(int value)
{
    // The longest result, -2147483648, takes 11 characters and the ending zero, so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return Ascii(text);
}

// Upper-case digits without prefix or padding: 255 becomes FF and 0 becomes 0. ToHex reads this
// form back.
std::u16string Hex(COLORREF value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return Ascii(text);
}

// The parent owns the new node; the returned pointer is only for adding children to it. An empty
// text creates the element without a text, which ChildText later reads as an empty string.
XMLNode* AddTextElement(XMLNode& parent, const char16_t* name, const std::u16string& text)
{
    auto node = std::make_unique<XMLNode>(name);
    if (!text.empty())
        node->SetText(text);
    return parent.AddChild(std::move(node));
}

// Tells a missing element from an empty one: missing gives null, empty gives a pointer to a shared
// empty string. The pointer otherwise refers to text inside the node, so it is valid only as long
// as the document is.
const std::u16string* ChildText(const XMLNode& parent, const char16_t* name, bool& present)
{
    static const std::u16string empty;
    const XMLNode* child = parent.FindChild(name);
    present = child != nullptr;
    if (!child)
        return nullptr;
    const std::u16string* text = child->GetText();
    return text ? text : &empty;
}

/// The standard conversion: blanks skipped, a sign, digits up to the first other character;
/// saturated, so a huge number cannot overflow.
long long ParseDecimal(const std::u16string& text)
{
    // A text of " -12px" gives -12, and an empty text or one starting with a letter gives 0.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Once past the int range the value is held at 0x80000000, one above the largest int.
        // Further digits bring it back to the same number, so the 64-bit value can't grow without
        // limit.
        value = value * 10 + (text[i] - u'0');
        if (value > 0x7FFFFFFFLL)
            value = 0x80000000LL;
    }
    return negative ? -value : value;
}

// Brings the held value into range: a positive overflow becomes 2147483647 and a negative one
// -2147483648, which an int can just hold.
int ToInt(const std::u16string& text)
{
    const long long value = ParseDecimal(text);
    if (value > 0x7FFFFFFFLL)
        return 0x7FFFFFFF;
    if (value < -0x7FFFFFFFLL - 1)
        return -0x7FFFFFFF - 1;
    return static_cast<int>(value);
}

// Accepts both letter cases and stops at the first other character: 1FF gives 511, while 0x10
// gives 0 because reading ends at the x.
COLORREF ToHex(const std::u16string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else
            break;
        // The 64-bit step can't overflow before it is capped, and a capped value stays at the
        // maximum for any further digits.
        value = std::min<std::uint64_t>(value * 16 + static_cast<unsigned>(digit), 0xFFFFFFFFu);
    }
    return static_cast<COLORREF>(value);
}

// An absent element leaves the field as it was and returns false, so defaults survive. An element
// that is present but empty counts as 0 and returns true.
bool ReadInt(const XMLNode& parent, const char16_t* name, int& field)
{
    bool present = false;
    if (const std::u16string* text = ChildText(parent, name, present)) {
        field = ToInt(*text);
        return true;
    }
    return false;
}

// The element names are the file format and must match the tables in ReadOptions letter for
// letter. That includes HeaderAligh, which is spelled the same on both sides; changing one side
// alone would lose the setting.
void WriteShowOptions(XMLNode& options, const CSlidoraOptions& o)
{
    const std::pair<const char16_t*, int> integers[] = {
        {u"Delay", o.GetDelay()},
        {u"AutoAdvance", o.GetAutoAdvance()},
        {u"AudioMode", o.GetAudioMode()},
        {u"Exif", o.GetPlayExif()},
        {u"StretchImages", o.GetStretchImages()},
        {u"StretchVideo", o.GetStretchVideo()},
        {u"CacheSize", o.GetCacheSize()},
        {u"Autohide", o.GetAutoHide()},
        {u"Direction", o.GetDirection()},
        {u"Repeat", o.GetRepeat()},
        {u"OutputSize", o.GetOutputSize()},
        {u"UseHeader", o.GetUseHeader()},
        {u"HeaderAligh", o.GetHeaderAlign()},
        {u"UseHeaderBGClr", o.GetUseHeaderBG()},
        {u"UseFooter", o.GetUseFooter()},
        {u"FooterAlign", o.GetFooterAlign()},
        {u"UseFooterBGClr", o.GetUseFooterBG()},
        {u"CaptionAlign", o.GetCaptionAlign()},
        {u"UseCaptionBGClr", o.GetUseCaptionBG()},
    };
    for (const auto& [name, value] : integers)
        AddTextElement(options, name, Decimal(value));
    const std::pair<const char16_t*, COLORREF> colours[] = {
        {u"BGClr", o.GetBGColor()},
        {u"FooterBGClr", o.GetFooterBGColor()},
        {u"FooterFontClr", o.GetFooterFontColor()},
        {u"CaptionBGClr", o.GetCaptionBGColor()},
        {u"CaptionFontClr", o.GetCaptionFontColor()},
        {u"HeaderBGClr", o.GetHeaderBGColor()},
        {u"HeaderFontClr", o.GetHeaderFontColor()},
    };
    for (const auto& [name, value] : colours)
        AddTextElement(options, name, Hex(value));
    AddTextElement(options, u"CaptionString", o.GetCaptionText());
    AddTextElement(options, u"FooterString", o.GetFooterText());
    AddTextElement(options, u"HeaderString", o.GetHeaderText());
    AddTextElement(options, u"OutputFolder", o.GetOutputFolder());
    AddTextElement(options, u"ProjectFolder", o.GetProjectFolder());
    std::vector<std::u16string> audio;
    o.GetAudioFiles(audio);
    // The list element is written only when there is music, and each file then gets its own
    // AudioFile child in playing order.
    if (!audio.empty()) {
        XMLNode* list = AddTextElement(options, u"AudioFiles", {});
        for (const std::u16string& file : audio)
            AddTextElement(*list, u"AudioFile", file);
    }
    SlideLogFont font;
    o.GetFooterFont(font);
    AddTextElement(options, u"FooterFont", FontToText(font));
    o.GetHeaderFont(font);
    AddTextElement(options, u"HeaderFont", FontToText(font));
    o.GetCaptionFont(font);
    AddTextElement(options, u"CaptionFont", FontToText(font));
}

// Flags are written as 0 or 1 whatever non-zero value the field holds. The background is split
// into three decimal parts, red in the high byte: 0x336699 gives 51, 102 and 153.
void WriteFlashOptions(XMLNode& options, const SlidoraFlashSettings& f)
{
    const std::pair<const char16_t*, int> integers[] = {
        {u"TransitionTime", f.transitionTime},
        {u"DelayTime", f.delayTime},
        {u"FPS", f.fps},
        {u"Stretch", f.stretch ? 1 : 0},
        {u"FlashWidth", f.flashWidth},
        {u"FlashHeight", f.flashHeight},
        {u"FlashRepeat", f.flashRepeat ? 1 : 0},
        {u"ShowButtons", f.showButtons ? 1 : 0},
        {u"FlashDirection", f.flashDirection},
        {u"GenerateHTML", f.generateHtml ? 1 : 0},
        {u"ManualAdvance", f.manualAdvance ? 1 : 0},
        {u"BGColorR", static_cast<int>((f.bgColor >> 16) & 0xFF)},
        {u"BGColorG", static_cast<int>((f.bgColor >> 8) & 0xFF)},
        {u"BGColorB", static_cast<int>(f.bgColor & 0xFF)},
    };
    for (const auto& [name, value] : integers)
        AddTextElement(options, name, Decimal(value));
}

// Looks up both the movie's and the show's elements regardless of the project kind. Settings whose
// element is absent keep their present value, so a movie project doesn't reset the show's options.
void ReadOptions(const XMLNode& options, CSlidoraOptions& o)
{
    SlidoraFlashSettings& f = *o.GetFlashSettings();
    int value = 0;
    // Zero and negative times are ignored in favour of the present value, as are frame rates below
    // 1 and movie sides below 2.
    if (ReadInt(options, u"TransitionTime", value) && value > 0)
        f.transitionTime = value;
    if (ReadInt(options, u"DelayTime", value) && value > 0)
        f.delayTime = value;
    if (ReadInt(options, u"FPS", value) && value > 0)
        f.fps = value;
    if (ReadInt(options, u"FlashWidth", value) && value > 1)
        f.flashWidth = value;
    if (ReadInt(options, u"FlashHeight", value) && value > 1)
        f.flashHeight = value;
    // The table points straight at the settings' fields; any non-zero number in the file is stored
    // as 1.
    const std::pair<const char16_t*, std::uint8_t*> flags[] = {
        {u"Stretch", &f.stretch},         {u"FlashRepeat", &f.flashRepeat},     {u"ShowButtons", &f.showButtons},
        {u"GenerateHTML", &f.generateHtml}, {u"ManualAdvance", &f.manualAdvance},
    };
    for (const auto& [name, field] : flags)
        if (ReadInt(options, name, value))
            *field = value != 0 ? 1 : 0;
    ReadInt(options, u"FlashDirection", f.flashDirection);
    int red = 0, green = 0, blue = 0;
    // The colour changes only if all three parts are there, so an incomplete one can't mix with
    // the old value. Each part is cut to its low eight bits before being shifted into place.
    if (ReadInt(options, u"BGColorR", red) && ReadInt(options, u"BGColorG", green) && ReadInt(options, u"BGColorB", blue))
        f.bgColor = (static_cast<std::uint32_t>(red & 0xFF) << 16) | (static_cast<std::uint32_t>(green & 0xFF) << 8) |
                    static_cast<std::uint32_t>(blue & 0xFF);

    using Setter = void (CSlidoraOptions::*)(int);
    // Pairs each element with its setter, the mirror of the table in WriteShowOptions. The numbers
    // are passed on as read, so any range limit would have to come from the setters.
    const std::pair<const char16_t*, Setter> integers[] = {
        {u"Delay", &CSlidoraOptions::SetDelay},
        {u"AutoAdvance", &CSlidoraOptions::SetAutoAdvance},
        {u"AudioMode", &CSlidoraOptions::SetAudioMode},
        {u"Exif", &CSlidoraOptions::SetPlayExif},
        {u"StretchImages", &CSlidoraOptions::SetStretchImages},
        {u"StretchVideo", &CSlidoraOptions::SetStretchVideo},
        {u"CacheSize", &CSlidoraOptions::SetCacheSize},
        {u"Autohide", &CSlidoraOptions::SetAutoHide},
        {u"Direction", &CSlidoraOptions::SetDirection},
        {u"Repeat", &CSlidoraOptions::SetRepeat},
        {u"OutputSize", &CSlidoraOptions::SetOutputSize},
        {u"UseHeader", &CSlidoraOptions::SetUseHeader},
        {u"HeaderAligh", &CSlidoraOptions::SetHeaderAlign},
        {u"UseHeaderBGClr", &CSlidoraOptions::SetUseHeaderBG},
        {u"UseFooter", &CSlidoraOptions::SetUseFooter},
        {u"FooterAlign", &CSlidoraOptions::SetFooterAlign},
        {u"UseFooterBGClr", &CSlidoraOptions::SetUseFooterBG},
        {u"CaptionAlign", &CSlidoraOptions::SetCaptionAlign},
        {u"UseCaptionBGClr", &CSlidoraOptions::SetUseCaptionBG},
    };
    for (const auto& [name, setter] : integers)
        if (ReadInt(options, name, value))
            (o.*setter)(value);
    using ColorSetter = void (CSlidoraOptions::*)(COLORREF);
    const std::pair<const char16_t*, ColorSetter> colours[] = {
        {u"BGClr", &CSlidoraOptions::SetBGColor},
        {u"FooterBGClr", &CSlidoraOptions::SetFooterBGColor},
        {u"FooterFontClr", &CSlidoraOptions::SetFooterFontColor},
        {u"CaptionBGClr", &CSlidoraOptions::SetCaptionBGColor},
        {u"CaptionFontClr", &CSlidoraOptions::SetCaptionFontColor},
        {u"HeaderBGClr", &CSlidoraOptions::SetHeaderBGColor},
        {u"HeaderFontClr", &CSlidoraOptions::SetHeaderFontColor},
    };
    bool present = false;
    for (const auto& [name, setter] : colours)
        if (const std::u16string* text = ChildText(options, name, present))
            (o.*setter)(ToHex(*text));

    // A single AudioFile directly under the options is accepted too. It is read first, so an
    // AudioFiles list replaces it when both are present.
    if (const std::u16string* text = ChildText(options, u"AudioFile", present))
        o.SetAudioFiles({*text});
    if (const XMLNode* list = options.FindChild(u"AudioFiles")) {
        std::vector<std::u16string> files;
        // Children with other names are passed over, while an AudioFile without text is kept as an
        // empty path.
        for (const auto& child : list->GetChildren())
            if (child->GetName() == u"AudioFile")
                files.push_back(child->GetText() ? *child->GetText() : std::u16string());
        o.SetAudioFiles(files);
    }

    using TextSetter = void (CSlidoraOptions::*)(const std::u16string&);
    const std::pair<const char16_t*, TextSetter> texts[] = {
        {u"CaptionString", &CSlidoraOptions::SetCaptionText}, {u"FooterString", &CSlidoraOptions::SetFooterText},
        {u"HeaderString", &CSlidoraOptions::SetHeaderText},   {u"OutputFolder", &CSlidoraOptions::SetOutputFolder},
        {u"ProjectFolder", &CSlidoraOptions::SetProjectFolder},
    };
    for (const auto& [name, setter] : texts)
        if (const std::u16string* text = ChildText(options, name, present))
            (o.*setter)(*text);

    using FontSetter = void (CSlidoraOptions::*)(const SlideLogFont&);
    const std::pair<const char16_t*, FontSetter> fonts[] = {
        {u"FooterFont", &CSlidoraOptions::SetFooterFont},
        {u"HeaderFont", &CSlidoraOptions::SetHeaderFont},
        {u"CaptionFont", &CSlidoraOptions::SetCaptionFont},
    };
    for (const auto& [name, setter] : fonts)
        if (const std::u16string* text = ChildText(options, name, present))
            (o.*setter)(TextToFont(*text));
}

// The error code form is used so that a path that can't be examined counts as no file instead of
// throwing.
bool IsFile(const std::u16string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

} // namespace

// Writes the structure's memory as two hex digits per byte, high half first, so 0xA5 becomes A5.
// The text thus depends on the structure's exact layout; 92 bytes give the 184 characters reserved
// below.
std::u16string FontToText(const SlideLogFont& font)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&font);
    std::u16string text;
    text.reserve(184);
    constexpr char16_t digits[] = u"0123456789ABCDEF";
    for (std::size_t i = 0; i < sizeof font; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0xF]);
    }
    return text;
}

// Reverses FontToText. Text of any other length can't be matched to the structure, so the result
// is then a font with all bytes zero.
SlideLogFont TextToFont(std::u16string_view text)
{
    SlideLogFont font;
    std::memset(static_cast<void*>(&font), 0, sizeof font);
    if (text.size() != 2 * sizeof font)
        return font;
    // Only upper-case digits count, as FontToText writes them. The character 0 and anything
    // unknown, lower-case letters included, give 0, so a damaged digit does not stop the reading.
    auto digit = [](char16_t c) -> std::uint8_t {
        if (c >= u'1' && c <= u'9')
            return static_cast<std::uint8_t>(c - u'0');
        if (c >= u'A' && c <= u'F')
            return static_cast<std::uint8_t>(c - u'A' + 10);
        return 0;
    };
    auto* bytes = reinterpret_cast<std::uint8_t*>(&font);
    for (std::size_t i = 0; i < sizeof font; ++i)
        bytes[i] = static_cast<std::uint8_t>((digit(text[2 * i]) << 4) | digit(text[2 * i + 1]));
    // The bytes come from a file and may fill the whole face name; the last place is set to zero
    // so that the name always ends within its array.
    font.lfFaceName[31] = u'\0';
    return font;
}

// Takes the current entries from the wizard's pages before writing, so the text matches what the
// user sees. Only the option group of the current kind is written.
std::u16string CSlidoraWizard::ProjectText()
{
    if (m_pages)
        m_pages->StorePages(m_options);
    zel::CXMLParser document;
    XMLNode* declaration = document.CreateDeclaration(true);
    // The project element is added as a child of the declaration node, which is why
    // ReadProjectText also searches one level down for it.
    XMLNode* root = declaration->AddChild(std::make_unique<XMLNode>(u"MiniSlidora"));
    // A kind outside the table is written as an empty type, which on reading matches none of the
    // names.
    AddTextElement(*root, u"Type", m_kind >= 0 && m_kind <= 2 ? kKindNames[m_kind] : u"");
    AddTextElement(*root, u"Version", kVersion);
    XMLNode* options = AddTextElement(*root, u"Options", {});
    const bool flash = m_kind == kKindFlash;
    if (flash)
        WriteFlashOptions(*options, *m_options.GetFlashSettings());
    else
        WriteShowOptions(*options, m_options);
    XMLNode* files = AddTextElement(*root, u"Files", {});
    for (const auto& slide : m_slides) {
        XMLNode* file = AddTextElement(*files, u"File", {});
        AddTextElement(*file, u"Filename", slide->path);
        AddTextElement(*file, u"SlideDuration", Decimal(slide->slideDuration));
        AddTextElement(*file, u"Transition", Decimal(slide->transition));
        // The transition's duration is stored only together with a name. For a slide without one,
        // the duration isn't kept in the file and reading leaves the slide's initial value.
        if (!slide->transitionName.empty()) {
            AddTextElement(*file, u"TransitionName", slide->transitionName);
            AddTextElement(*file, u"TransitionDuration", Decimal(slide->transitionDuration));
        }
        if (!slide->caption.empty())
            AddTextElement(*file, u"Caption", slide->caption);
        // Slide sounds belong to the show kinds only; a movie project is saved without them.
        if (!flash) {
            AddTextElement(*file, u"AudioMode", Decimal(slide->audioMode));
            if (!slide->audioFile.empty())
                AddTextElement(*file, u"AudioFile", slide->audioFile);
        }
    }
    std::u16string text;
    document.Write(text);
    return text;
}

bool CSlidoraWizard::WriteProjectFile(std::u16string path)
{
    // The whole text is made before the file is opened, so the disk is touched only once there is
    // something complete to write.
    const std::string bytes = orquil::text::Utf16ToUtf8(ProjectText());
    // Written beside the target and put in place whole, so a failed write keeps the old project.
    SafeFileWriter writer;
    if (!writer.Open(path))
        return false;
    if (!writer.WriteAll(bytes.data(), bytes.size()) || !writer.Commit()) {
        // A failed write or commit is given up explicitly, and the caller learns of it only
        // through the false result.
        writer.Discard();
        return false;
    }
    return true;
}

bool CSlidoraWizard::ReadProjectFile(const std::u16string& path, int& kind, int& missing)
{
    missing = 0;
    std::error_code error;
    const std::filesystem::path native(path);
    // The size is checked before reading, so a huge file chosen by mistake is refused without
    // being loaded. The limit works out at 67108864 bytes.
    const std::uintmax_t size = std::filesystem::file_size(native, error);
    if (error || size > kMaxProjectBytes)
        return false;
    std::ifstream stream(native, std::ios::binary);
    if (!stream)
        return false;
    // Read as raw bytes and converted from UTF-8 in one go, matching how WriteProjectFile stores
    // the text.
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad())
        return false;
    return ReadProjectText(orquil::text::Utf8ToUtf16(bytes), kind, missing);
}

// Checks the document's structure before touching the wizard: a refused file leaves the slides and
// options as they were. On success, missing holds how many named files were not found, and the
// project still loads without them.
bool CSlidoraWizard::ReadProjectText(std::u16string_view text, int& kind, int& missing)
{
    missing = 0;
    zel::CXMLParser parser;
    if (!parser.Parse(text) || !parser.GetRoot())
        return false;
    const XMLNode* root = parser.GetRoot();
    if (root->GetName() != u"MiniSlidora")
        root = root->FindChild(u"MiniSlidora");
    if (!root)
        return false;
    const XMLNode* type = root->FindChild(u"Type");
    if (!type)
        return false;
    const std::u16string typeText = type->GetText() ? *type->GetText() : std::u16string();
    // The caller's value stays when the type name isn't in the table, so the caller should set
    // kind beforehand.
    for (int i = 0; i < 3; ++i)
        if (typeText == kKindNames[i])
            kind = i;
    const XMLNode* version = root->FindChild(u"Version");
    const XMLNode* options = root->FindChild(u"Options");
    const XMLNode* files = root->FindChild(u"Files");
    // All three parts must be present and the version must match exactly; there is no conversion
    // from other versions.
    if (!version || !options || !files || !version->GetText() || *version->GetText() != kVersion)
        return false;
    if (m_pages)
        m_pages->KeepLoadedList();

    // The new list is built separately and moved in only when complete, so the old slides stay
    // until then.
    SlidoraFileList slides;
    for (const auto& child : files->GetChildren()) {
        // Whitespace and comments between the slides are nodes too and must not be counted as
        // missing files. Elements are told apart by kind only, so their name doesn't matter.
        if (child->GetKind() != XMLNode::kElement)
            continue;
        auto slide = std::make_unique<CSlidoraFile>();
        bool present = false;
        const std::u16string* name = ChildText(*child, u"Filename", present);
        // A slide whose picture is gone is dropped and counted once; its sound isn't looked at any
        // more.
        if (!name || !IsFile(*name)) {
            ++missing;
            continue;
        }
        slide->path = *name;
        // Numbers that aren't in the file keep the values a new CSlidoraFile starts with.
        ReadInt(*child, u"SlideDuration", slide->slideDuration);
        ReadInt(*child, u"Transition", slide->transition);
        ReadInt(*child, u"TransitionDuration", slide->transitionDuration);
        ReadInt(*child, u"AudioMode", slide->audioMode);
        if (const std::u16string* value = ChildText(*child, u"TransitionName", present))
            slide->transitionName = *value;
        if (const std::u16string* value = ChildText(*child, u"Caption", present))
            slide->caption = *value;
        if (const std::u16string* value = ChildText(*child, u"AudioFile", present))
            slide->audioFile = *value;
        // A lost sound file costs the slide only its sound. The mode returns to 0 with an empty
        // path, which the package build treats as no sound, and the loss is added to the count.
        if (!slide->audioFile.empty() && !IsFile(slide->audioFile)) {
            slide->audioMode = 0;
            slide->audioFile.clear();
            ++missing;
        }
        slides.push_back(std::move(slide));
    }
    m_slides = std::move(slides);
    // The options must be filled in before the pages are loaded from them; otherwise the wizard
    // would show the settings from before.
    ReadOptions(*options, m_options);
    if (m_pages)
        m_pages->LoadPages(m_options);
    return true;
}

} // namespace orquil::presentations
