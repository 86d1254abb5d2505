/*
 * Moves the slideshow builder's settings between memory and the per-user registry. Values wraps
 * the key for the length of one Load or Save and answers a missing or misshapen value with a
 * fallback, an empty list or false. Load first reads what outlives a project, then calls
 * SetDefaults and lays the stored project settings over the result. Load and Save spell the value
 * names separately, so a name changed in one must be changed in the other or the setting is lost
 * between sessions. Setters change memory alone; the registry follows at the next Save.
 */
#include "output/presentations/SlidoraOptions.h"

#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstring>

namespace orquil::presentations {

using orquil::slideshow::DefaultGuiLogFont;
using orquil::slideshow::kSlideLogFontSize;

namespace {

// A typed view of one registry key, made anew by each Load and Save. Int, String, Font and Binary
// check type or size before they accept a value; the writers store what they are given.
class Values {
public:
    explicit Values(const std::u16string& keyPath) { m_settings.Open(HKEY_CURRENT_USER, keyPath.c_str()); }

    // Takes only a four-byte REG_DWORD. A text or an eight-byte number under the same name gives
    // the default, just as a missing value does.
    std::int32_t Int(const char16_t* name, std::int32_t defaultValue)
    {
        DWORD type = 0;
        std::int32_t value = 0;
        DWORD size = sizeof value;
        if (m_settings.ReadTyped(name, &type, &value, &size) != ERROR_SUCCESS || type != REG_DWORD ||
            size != sizeof value)
            return defaultValue;
        return value;
    }

    /// The text up to its first zero or the value's end, so a value stored without a terminator
    /// still ends where its bytes do; at most limit characters.
    bool String(const char16_t* name, std::u16string& text, std::size_t limit = std::u16string::npos)
    {
        // Without a buffer this read only tells the type and size, so ReadString runs for REG_SZ
        // values alone. On each false return text is still untouched, and Load counts on that to
        // keep its defaults.
        DWORD type = 0;
        DWORD size = 0;
        if (m_settings.ReadTyped(name, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
            return false;
        DWORD length = 0;
        char16_t* data = m_settings.ReadString(name, &length);
        if (!data)
            return false;
        // The length is in bytes, two to a character: 10 bytes holding "abc" and two zeros give 5
        // units, and the search below then stops at 3. An odd last byte is dropped by the
        // division.
        const std::size_t units = std::min<std::size_t>(length / 2, limit);
        text.assign(data, std::find(data, data + units, u'\0'));
        // The buffer is this method's to free, and as the BYTE array it was made as, not as
        // char16_t.
        delete[] reinterpret_cast<BYTE*>(data);
        return true;
    }

    // A list that cannot be read comes back empty, so the caller cannot tell it from a stored
    // empty one.
    std::vector<std::u16string> List(const char16_t* name, std::size_t entryLimit = std::u16string::npos)
    {
        StringTable table;
        std::vector<std::u16string> result;
        if (m_settings.ReadStringList(name, table) != ERROR_SUCCESS)
            return result;
        // Null entries are skipped, so the result can be shorter than the table.
        for (int i = 0; i < table.GetCount(); ++i)
            if (const char16_t* text = table.GetAt(i)) {
                std::u16string item(text);
                // A long entry is cut, not dropped: with a limit of 260, one of 300 characters
                // keeps its first 260.
                if (item.size() > entryLimit)
                    item.resize(entryLimit);
                result.push_back(std::move(item));
            }
        return result;
    }

    /// Only a value of exactly 92 bytes is a font: anything shorter would leave a face name
    /// without its terminator.
    SlideLogFont Font(const char16_t* name)
    {
        SlideLogFont font;
        DWORD type = 0;
        DWORD size = 0;
        // The size alone decides here; the registry type is not looked at.
        if (m_settings.ReadTyped(name, &type, nullptr, &size) != ERROR_SUCCESS || size != kSlideLogFontSize)
            return DefaultGuiLogFont();
        // Checked again after the read, since another process may have replaced the value between
        // the two calls.
        if (m_settings.ReadBinary(name, &font, &size) != ERROR_SUCCESS || size != kSlideLogFontSize)
            return DefaultGuiLogFont();
        // A stored name may fill all 32 characters; its last one then gives way to the terminator.
        font.lfFaceName[31] = u'\0';
        return font;
    }

    // Fills data only from a value of exactly the expected size. The size is asked first, so a
    // record of another length, such as 32 bytes where 36 are expected, leaves data as it was.
    bool Binary(const char16_t* name, void* data, DWORD expected)
    {
        DWORD type = 0;
        DWORD size = 0;
        if (m_settings.ReadTyped(name, &type, nullptr, &size) != ERROR_SUCCESS || size != expected)
            return false;
        return m_settings.ReadBinary(name, data, &size) == ERROR_SUCCESS && size == expected;
    }

    void WriteInt(const char16_t* name, std::int32_t value) { m_settings.WriteInt(name, value); }
    // Stored as a signed number; Color casts it back, and the 32 bits survive both ways.
    void WriteColor(const char16_t* name, COLORREF value) { m_settings.WriteInt(name, static_cast<std::int32_t>(value)); }
    // Passed as a C string, so text after an embedded zero is not stored; String stops at the
    // first zero too.
    void WriteString(const char16_t* name, const std::u16string& text) { m_settings.WriteString(name, text.c_str()); }
    void WriteFont(const char16_t* name, const SlideLogFont& font) { m_settings.WriteBinary(name, &font, kSlideLogFontSize); }
    void WriteBinary(const char16_t* name, const void* data, DWORD size) { m_settings.WriteBinary(name, data, size); }
    void WriteList(const char16_t* name, const std::vector<std::u16string>& items)
    {
        StringTable table(static_cast<int>(items.size()) + 1);
        // The items outlive the table, so the pointers handed to Add stay good until the list is
        // written. The cast is there because Add takes a non-const pointer.
        for (const std::u16string& item : items)
            table.Add(const_cast<char16_t*>(item.c_str()));
        m_settings.WriteStringList(name, table);
    }

private:
    CRegistrySettings m_settings;
};

// Reads a colour through Int, so it has the same fallback rules: white, 0xFFFFFF, passes through
// as 16777215 and comes back unchanged.
COLORREF Color(Values& values, const char16_t* name, COLORREF defaultValue)
{
    return static_cast<COLORREF>(values.Int(name, static_cast<std::int32_t>(defaultValue)));
}

} // namespace

// The key path is set before the body runs, as Load needs it. Load is virtual, but a call from a
// constructor reaches this class's version; a derived class that overrides it must call its own.
CSlidoraOptions::CSlidoraOptions(std::u16string keyPath) : m_keyPath(std::move(keyPath))
{
    Load();
}

void CSlidoraOptions::SetRecentAudioFolder(const std::u16string& folder)
{
    // With no zero in the text find gives npos and the limit wins; substr then stops at the text's
    // real end. A folder of 300 characters keeps 260, one of 8 stays whole.
    m_recentAudioFolder = folder.substr(0, std::min(folder.find(u'\0'), kRecentAudioFolderLength));
}

// The same defaults stand in the member initialisers and as fallbacks in Load; a default changed
// here must be changed there too, or a new project and a first run will differ.
void CSlidoraOptions::SetDefaults()
{
    m_bgColor = 0;
    m_delay = 3;
    m_autoAdvance = 1;
    m_playExif = 0;
    m_stretchImages = 0;
    m_stretchVideo = 0;
    m_cacheSize = 5;
    m_autoHide = 1;
    m_direction = 0;
    m_repeat = 1;
    m_audioFiles.clear();
    m_audioMode = 0;
    m_outputSize = 5;
    m_outputFolder.clear();
    m_projectFolder.clear();
    m_projectType = 0;
    m_projectAction = 0;
    m_useHeader = 0;
    m_headerAlign = 1;
    m_headerText.clear();
    m_useHeaderBG = 1;
    m_headerBGColor = 0;
    m_headerFontColor = 0xFFFFFF;
    m_headerFont = DefaultGuiLogFont();
    m_useFooter = 0;
    m_footerAlign = 1;
    m_footerText.clear();
    m_useFooterBG = 1;
    m_footerBGColor = 0;
    m_footerFontColor = 0xFFFFFF;
    m_footerFont = DefaultGuiLogFont();
    // Captions have no use flag of their own, unlike the header and footer.
    m_captionAlign = 1;
    m_captionText.clear();
    m_useCaptionBG = 1;
    m_captionBGColor = 0;
    m_captionFontColor = 0xFFFFFF;
    m_captionFont = DefaultGuiLogFont();
}

void CSlidoraOptions::Load()
{
    Values values(m_keyPath);
    // Entries are cut to 260 characters, the same length AddRecentFile keeps. The list is stored
    // newest first, so the cut to ten below drops the oldest.
    m_recentFiles = values.List(u"SlidoraRecentFiles", 260);
    if (m_recentFiles.size() > kMaxRecentFiles)
        m_recentFiles.resize(kMaxRecentFiles);
    m_warn = values.Int(u"SlidoraWarn", 0);
    m_saveProject = values.Int(u"SlidoraSaveProject", 1);
    std::u16string folder;
    // When nothing is stored, the folder already in memory stays.
    if (values.String(u"SlidoraRecentAudioFolder", folder, kRecentAudioFolderLength))
        m_recentAudioFolder = folder;
    // Only the save flag of the Flash record outlives a session; a show's Flash settings travel
    // in its project file.
    SlidoraFlashSettings stored;
    // Read into a local record so that the other Flash fields in m_flash keep their values. A
    // stored record that is not exactly 36 bytes is ignored, and the flag stays as it was.
    if (values.Binary(u"SlidoraFlashEx", &stored, sizeof stored))
        m_flash.saveFlashProject = stored.saveFlashProject;
    // Must come before the reads below: String leaves its target alone when a value is missing, so
    // on a repeated Load the texts and folders of the previous state would otherwise remain.
    SetDefaults();
    m_bgColor = Color(values, u"SlidoraBGColor", 0);
    m_delay = values.Int(u"SlidoraDelay", 3);
    m_autoAdvance = values.Int(u"SlidoraAutoAdvance", 1);
    m_playExif = values.Int(u"SlidoraPlayExif", 0);
    m_stretchImages = values.Int(u"SlidoraStretchImages", 0);
    m_stretchVideo = values.Int(u"SlidoraStretchVideo", 0);
    m_cacheSize = values.Int(u"SlidoraCacheSize", 5);
    m_autoHide = values.Int(u"SlidoraAutoHide", 1);
    m_direction = values.Int(u"SlidoraDirection", 0);
    m_repeat = values.Int(u"SlidoraRepeat", 1);
    m_outputSize = values.Int(u"SlidoraOutputSize", 5);
    m_audioMode = values.Int(u"SlidoraAudioMode", 0);
    // No limits here, unlike the recent files: the entries come back uncut and in any number.
    m_audioFiles = values.List(u"SlidoraAudioFiles");
    // The result is not needed: on false the folder keeps the empty text SetDefaults gave it.
    values.String(u"SlidoraOutputFolder", m_outputFolder);
    values.String(u"SlidoraProjectFolder", m_projectFolder);
    m_projectType = values.Int(u"SlidoraProjectType", 0);
    m_projectAction = values.Int(u"SlidoraProjectAction", 0);
    m_useHeader = values.Int(u"SlidoraUseHeader", 0);
    m_useHeaderBG = values.Int(u"SlidoraUseHeaderBG", 1);
    m_headerAlign = values.Int(u"SlidoraHeaderAlign", 1);
    values.String(u"SlidoraHeaderText", m_headerText);
    m_headerBGColor = Color(values, u"SlidoraHeaderBGColor", 0);
    m_headerFontColor = Color(values, u"SlidoraHeaderFontColor", 0xFFFFFF);
    m_headerFont = values.Font(u"SlidoraHeaderFont");
    m_useFooter = values.Int(u"SlidoraUseFooter", 0);
    m_useFooterBG = values.Int(u"SlidoraUseFooterBG", 1);
    m_footerAlign = values.Int(u"SlidoraFooterAlign", 1);
    values.String(u"SlidoraFooterText", m_footerText);
    m_footerBGColor = Color(values, u"SlidoraFooterBGColor", 0);
    m_footerFontColor = Color(values, u"SlidoraFooterFontColor", 0xFFFFFF);
    m_footerFont = values.Font(u"SlidoraFooterFont");
    m_useCaptionBG = values.Int(u"SlidoraUseCaptionBG", 1);
    m_captionAlign = values.Int(u"SlidoraCaptionAlign", 1);
    values.String(u"SlidoraCaptionText", m_captionText);
    m_captionBGColor = Color(values, u"SlidoraCaptionBGColor", 0);
    m_captionFontColor = Color(values, u"SlidoraCaptionFontColor", 0xFFFFFF);
    m_captionFont = values.Font(u"SlidoraCaptionFont");
}

// Writes every setting each time, changed or not, including the recent files and the two save
// flags that SetDefaults leaves alone.
void CSlidoraOptions::Save()
{
    Values values(m_keyPath);
    values.WriteList(u"SlidoraRecentFiles", m_recentFiles);
    values.WriteInt(u"SlidoraWarn", m_warn);
    values.WriteInt(u"SlidoraSaveProject", m_saveProject);
    values.WriteString(u"SlidoraRecentAudioFolder", m_recentAudioFolder);
    // The record goes out whole, although Load takes back only its save flag.
    values.WriteBinary(u"SlidoraFlashEx", &m_flash, sizeof m_flash);
    values.WriteColor(u"SlidoraBGColor", m_bgColor);
    values.WriteInt(u"SlidoraDelay", m_delay);
    values.WriteInt(u"SlidoraAutoAdvance", m_autoAdvance);
    values.WriteInt(u"SlidoraPlayExif", m_playExif);
    values.WriteInt(u"SlidoraStretchImages", m_stretchImages);
    values.WriteInt(u"SlidoraStretchVideo", m_stretchVideo);
    values.WriteInt(u"SlidoraCacheSize", m_cacheSize);
    values.WriteInt(u"SlidoraAutoHide", m_autoHide);
    values.WriteInt(u"SlidoraDirection", m_direction);
    values.WriteInt(u"SlidoraRepeat", m_repeat);
    values.WriteInt(u"SlidoraOutputSize", m_outputSize);
    values.WriteInt(u"SlidoraAudioMode", m_audioMode);
    values.WriteList(u"SlidoraAudioFiles", m_audioFiles);
    values.WriteString(u"SlidoraOutputFolder", m_outputFolder);
    values.WriteString(u"SlidoraProjectFolder", m_projectFolder);
    values.WriteInt(u"SlidoraProjectType", m_projectType);
    values.WriteInt(u"SlidoraProjectAction", m_projectAction);
    values.WriteInt(u"SlidoraUseHeader", m_useHeader);
    values.WriteInt(u"SlidoraUseHeaderBG", m_useHeaderBG);
    values.WriteInt(u"SlidoraHeaderAlign", m_headerAlign);
    values.WriteString(u"SlidoraHeaderText", m_headerText);
    values.WriteColor(u"SlidoraHeaderBGColor", m_headerBGColor);
    values.WriteColor(u"SlidoraHeaderFontColor", m_headerFontColor);
    values.WriteFont(u"SlidoraHeaderFont", m_headerFont);
    values.WriteInt(u"SlidoraUseFooter", m_useFooter);
    values.WriteInt(u"SlidoraUseFooterBG", m_useFooterBG);
    values.WriteInt(u"SlidoraFooterAlign", m_footerAlign);
    values.WriteString(u"SlidoraFooterText", m_footerText);
    values.WriteColor(u"SlidoraFooterBGColor", m_footerBGColor);
    values.WriteColor(u"SlidoraFooterFontColor", m_footerFontColor);
    values.WriteFont(u"SlidoraFooterFont", m_footerFont);
    values.WriteInt(u"SlidoraUseCaptionBG", m_useCaptionBG);
    values.WriteInt(u"SlidoraCaptionAlign", m_captionAlign);
    values.WriteString(u"SlidoraCaptionText", m_captionText);
    values.WriteColor(u"SlidoraCaptionBGColor", m_captionBGColor);
    values.WriteColor(u"SlidoraCaptionFontColor", m_captionFontColor);
    values.WriteFont(u"SlidoraCaptionFont", m_captionFont);
}

void CSlidoraOptions::AddRecentFile(const std::u16string& path)
{
    // An earlier entry for the same file goes first, whatever its case, so opening a file again
    // moves it to the front instead of listing it twice.
    std::erase_if(m_recentFiles, [&](const std::u16string& item) { return orquil::text::EqualsNoCase(item, path); });
    // Makes room for the new entry: a full list of ten is cut to nine and the insert brings it
    // back to ten. If the step above removed one of the ten, nine are left and nothing is cut.
    if (m_recentFiles.size() > kMaxRecentFiles - 1)
        m_recentFiles.resize(kMaxRecentFiles - 1);
    m_recentFiles.insert(m_recentFiles.begin(), path.substr(0, 260));
}

} // namespace orquil::presentations
