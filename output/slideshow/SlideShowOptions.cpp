/*
 * Moves the settings of one slideshow family between the registry and a CSlideShowOptions record.
 * The constructor runs Load and the destructor runs Save, and each opens the key through its own
 * short-lived FamilyValues, which puts the family's prefix before the value names. Reads report no
 * error: a value that is absent or has the wrong type or size comes back as its default or as
 * empty. Load and Save spell out the same value names separately, so a name or type changed in one
 * has to change in the other.
 */
#include "output/slideshow/SlideShowOptions.h"

#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstring>

namespace orquil::slideshow {

// Compares all 92 bytes, which works because the record has no padding. Bytes behind the face
// name's closing zero count too, so two fonts that name the same face can still differ.
bool SlideLogFont::operator==(const SlideLogFont& other) const
{
    return std::memcmp(this, &other, sizeof *this) == 0;
}

SlideLogFont DefaultGuiLogFont()
{
    // A fixed description, so a fresh profile stores the same bytes on every desktop.
    SlideLogFont font;
    // A negative height asks Windows for a character height of 13 units rather than a cell height.
    font.lfHeight = -13;
    font.lfWeight = 400;
    font.lfCharSet = 1; // DEFAULT_CHARSET
    constexpr char16_t face[] = u"Sans Serif";
    // Copies 11 units, the ten letters and the zero; the other 21 are already zero from the member
    // initialiser.
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return font;
}

namespace {

/// Reads and writes one family's values: every name but the screensaver choice gets the prefix.
class FamilyValues {
public:
    FamilyValues(const std::u16string& keyPath, const std::u16string& prefix) : m_prefix(prefix)
    {
        m_settings.Open(HKEY_CURRENT_USER, keyPath.c_str());
    }

    // With the prefix "SlideShow", "Delay" becomes "SlideShowDelay".
    std::u16string Name(const char16_t* name) const { return m_prefix + name; }

    /// A REG_DWORD of exactly four bytes; anything else is the default.
    std::int32_t ReadInt(const std::u16string& name, std::int32_t defaultValue)
    {
        // The size goes in as the buffer's capacity and comes back as the stored length. The type
        // is tested as well, since a four-byte binary value would pass the size test alone.
        DWORD type = 0;
        std::int32_t value = 0;
        DWORD size = sizeof value;
        if (m_settings.ReadTyped(name.c_str(), &type, &value, &size) != ERROR_SUCCESS || type != REG_DWORD ||
            size != sizeof value)
            return defaultValue;
        return value;
    }
    std::int32_t Int(const char16_t* name, std::int32_t defaultValue) { return ReadInt(Name(name), defaultValue); }

    /// A text value up to its first zero; absent or not text is empty.
    std::u16string String(const char16_t* name)
    {
        const std::u16string full = Name(name);
        DWORD type = 0;
        DWORD size = 0;
        if (m_settings.ReadTyped(full.c_str(), &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
            return {};
        DWORD length = 0;
        // This method has to free the buffer it gets here, so the text is copied into result
        // first.
        char16_t* text = m_settings.ReadString(full.c_str(), &length);
        if (!text)
            return {};
        // The length counts bytes, so 7 bytes give 3 whole units and the odd byte is dropped. The
        // search stops at units, which keeps text without a closing zero inside the buffer.
        const std::size_t units = length / 2;
        std::u16string result(text, std::find(text, text + units, u'\0'));
        delete[] reinterpret_cast<BYTE*>(text);
        return result;
    }

    /// Exactly 92 bytes make a font; anything else is the default.
    SlideLogFont Font(const char16_t* name)
    {
        SlideLogFont font;
        DWORD size = kSlideLogFontSize;
        // A shorter value may already have overwritten part of font, so the failure path returns a
        // new default instead of the half-filled record.
        if (m_settings.ReadBinary(Name(name).c_str(), &font, &size) != ERROR_SUCCESS || size != kSlideLogFontSize)
            return DefaultGuiLogFont();
        return font;
    }

    // The strings are copied out because the table goes away on return. Null entries are passed
    // over, and a failed read gives an empty list.
    std::vector<std::u16string> List(const char16_t* name)
    {
        StringTable table;
        std::vector<std::u16string> result;
        if (m_settings.ReadStringList(Name(name).c_str(), table) != ERROR_SUCCESS)
            return result;
        for (int i = 0; i < table.GetCount(); ++i)
            if (const char16_t* text = table.GetAt(i))
                result.emplace_back(text);
        return result;
    }

    void WriteInt(const char16_t* name, std::int32_t value) { m_settings.WriteInt(Name(name).c_str(), value); }
    void WriteString(const char16_t* name, const std::u16string& text)
    {
        m_settings.WriteString(Name(name).c_str(), text.c_str());
    }
    void WriteFont(const char16_t* name, const SlideLogFont& font)
    {
        m_settings.WriteBinary(Name(name).c_str(), &font, kSlideLogFontSize);
    }
    void WriteList(const char16_t* name, const std::vector<std::u16string>& items)
    {
        StringTable table(static_cast<int>(items.size()) + 1);
        for (const std::u16string& item : items)
            table.Add(const_cast<char16_t*>(item.c_str()));
        m_settings.WriteStringList(Name(name).c_str(), table);
    }
    CRegistrySettings& Settings() { return m_settings; }

private:
    CRegistrySettings m_settings;
    std::u16string m_prefix;
};

// Used without a prefix, so families kept under the same key share this one value.
constexpr char16_t kScreenSaverValue[] = u"SetAsDefaultScreenSaver";

} // namespace

// The member initialisers have all run before Load starts. The qualified call makes plain that a
// derived class's Load is not reached from here.
CSlideShowOptions::CSlideShowOptions(std::u16string keyPath, std::u16string prefix)
    : m_prefix(std::move(prefix)), m_keyPath(std::move(keyPath))
{
    CSlideShowOptions::Load();
}

// Saves even if no setter was called, so defaults chosen by Load become stored values. With two
// records alive for the same key and prefix, the one destroyed last decides what stays.
CSlideShowOptions::~CSlideShowOptions()
{
    CSlideShowOptions::Save();
}

void CSlideShowOptions::Load()
{
    FamilyValues values(m_keyPath, m_prefix);
    m_bgColor = static_cast<COLORREF>(values.Int(u"BGColor", 0));
    m_delay = values.Int(u"Delay", 9);
    m_effect = values.String(u"Effect");
    m_theme = values.String(u"Theme");
    // The theme is kept as a display name in the current language. An absent one is filled with
    // the text that SceneModeFromTheme maps to mode 0, and Save then stores that text.
    if (m_theme.empty())
        m_theme = orquil::lang::LoadString(kDefaultThemeText);
    // The count only says whether there is a list: -1 (absent) is the fade alone, 0 or below none.
    const std::int32_t count = values.Int(u"TransCount", -1);
    // A count of 3 with two stored names gives two transitions. A count of the wrong type reads as
    // -1 and so brings in the fade.
    if (count > 0) {
        for (std::u16string& name : values.List(u"Transitions"))
            m_transitions.push_back(std::move(name));
    } else if (count == -1) {
        m_transitions.push_back(orquil::lang::LoadString(kFadeTransitionText));
    }
    m_playExif = values.Int(u"PlayExif", 0);
    m_stretchImages = values.Int(u"StretchImages", 0);
    m_stretchVideo = values.Int(u"StretchVideo", 0);
    m_cacheSize = values.Int(u"CacheSize", 40);
    m_autoHide = values.Int(u"AutoHide", 1);
    m_direction = values.Int(u"Direction", 0);
    m_repeat = values.Int(u"Repeat", 1);
    m_monitor = values.String(u"Monitor");
    m_musicFolder = values.String(u"MusicFolder");
    auto loadCaption = [&](Caption& caption, const char16_t* use, const char16_t* useBg, const char16_t* align,
                           const char16_t* text, const char16_t* bgColor, const char16_t* fontColor,
                           const char16_t* font) {
        caption.use = values.Int(use, 0);
        caption.useBackground = values.Int(useBg, 1);
        caption.align = values.Int(align, 1);
        caption.text = values.String(text);
        caption.backgroundColor = static_cast<COLORREF>(values.Int(bgColor, 0));
        caption.fontColor = static_cast<COLORREF>(values.Int(fontColor, 0xFFFFFF));
        caption.font = values.Font(font);
    };
    loadCaption(m_header, u"UseHeader", u"UseHeaderBG", u"HeaderAlign", u"HeaderText", u"HeaderBGColor",
                u"HeaderFontColor", u"HeaderFont");
    loadCaption(m_footer, u"UseFooter", u"UseFooterBG", u"FooterAlign", u"FooterText", u"FooterBGColor",
                u"FooterFontColor", u"FooterFont");
    m_noSel = values.Int(u"NoSel", 0);
    m_noSelDontAsk = values.Int(u"NoSelDontAsk", 1);
    m_media = values.Int(u"Media", 2);
    m_mediaDontAsk = values.Int(u"MediaDontAsk", 1);
    m_folder = values.Int(u"Folder", 3);
    m_folderDontAsk = values.Int(u"FolderDontAsk", 1);
    m_mediaFolder = values.Int(u"MediaFolder", 5);
    m_mediaFolderDontAsk = values.Int(u"MediaFolderDontAsk", 1);
    m_showWarning = values.Int(u"ShowSlideshowWarning", 1);
    m_setAsDefaultScreenSaver = values.ReadInt(kScreenSaverValue, 1);
}

void CSlideShowOptions::Save()
{
    FamilyValues values(m_keyPath, m_prefix);
    values.WriteInt(u"BGColor", static_cast<std::int32_t>(m_bgColor));
    values.WriteInt(u"Delay", m_delay);
    values.WriteString(u"Theme", m_theme);
    values.WriteString(u"Effect", m_effect);
    // Writing 0 for an empty list matters: without the value, the next load would read -1 and
    // bring the fade back.
    values.WriteInt(u"TransCount", static_cast<std::int32_t>(m_transitions.size()));
    // An empty list leaves an old list in place; the count of 0 makes the next load ignore it.
    if (!m_transitions.empty())
        values.WriteList(u"Transitions", m_transitions);
    values.WriteInt(u"PlayExif", m_playExif);
    values.WriteInt(u"StretchImages", m_stretchImages);
    values.WriteInt(u"StretchVideo", m_stretchVideo);
    values.WriteInt(u"CacheSize", m_cacheSize);
    values.WriteInt(u"AutoHide", m_autoHide);
    values.WriteInt(u"Direction", m_direction);
    values.WriteInt(u"Repeat", m_repeat);
    values.WriteString(u"Monitor", m_monitor);
    values.WriteString(u"MusicFolder", m_musicFolder);
    // A caption that is switched off is still written in full, so its text, colours and font are
    // there when it is switched on again.
    auto saveCaption = [&](const Caption& caption, const char16_t* use, const char16_t* useBg, const char16_t* align,
                           const char16_t* text, const char16_t* bgColor, const char16_t* fontColor,
                           const char16_t* font) {
        values.WriteInt(use, caption.use);
        values.WriteInt(useBg, caption.useBackground);
        values.WriteInt(align, caption.align);
        values.WriteString(text, caption.text);
        values.WriteInt(bgColor, static_cast<std::int32_t>(caption.backgroundColor));
        values.WriteInt(fontColor, static_cast<std::int32_t>(caption.fontColor));
        values.WriteFont(font, caption.font);
    };
    saveCaption(m_header, u"UseHeader", u"UseHeaderBG", u"HeaderAlign", u"HeaderText", u"HeaderBGColor",
                u"HeaderFontColor", u"HeaderFont");
    saveCaption(m_footer, u"UseFooter", u"UseFooterBG", u"FooterAlign", u"FooterText", u"FooterBGColor",
                u"FooterFontColor", u"FooterFont");
    values.WriteInt(u"NoSel", m_noSel);
    values.WriteInt(u"NoSelDontAsk", m_noSelDontAsk);
    values.WriteInt(u"Media", m_media);
    values.WriteInt(u"MediaDontAsk", m_mediaDontAsk);
    values.WriteInt(u"Folder", m_folder);
    values.WriteInt(u"FolderDontAsk", m_folderDontAsk);
    values.WriteInt(u"MediaFolder", m_mediaFolder);
    values.WriteInt(u"MediaFolderDontAsk", m_mediaFolderDontAsk);
    values.WriteInt(u"ShowSlideshowWarning", m_showWarning);
    // Goes to the settings object directly, because the WriteInt of FamilyValues would add the
    // prefix and Load would not find the value.
    values.Settings().WriteInt(kScreenSaverValue, m_setAsDefaultScreenSaver);
}

} // namespace orquil::slideshow
