/*
 * Loads, saves and resets the browser option group. Plain integers run through tables and shared
 * helpers, while texts, output formats, the start folder, the photo-information tags and the
 * search history are converted one by one. Each conversion has a reading and a writing side that
 * must agree on value name and encoding, such as LoadOutputFormat with SaveOutputFormat. The
 * constructor loads and the destructor saves, so what the setters change in memory is written by
 * the next Save, at the latest when the object goes.
 */
#include "options/BrowserOptions.h"

#include "options/OptionValueTable.h"

#include <array>
#include <cstring>
#include <memory>
#include <utility>

using orquil::options::IntOption;

namespace {

using BrowserOption = IntOption<CBrowserOptions>;
// In the order Save writes them.
const std::array kBrowserLeadingValues{
    BrowserOption{u"ShowNoStartFolderWarning", &CBrowserOptions::ShowNoStartFolderWarning, 1, 1},
    BrowserOption{u"PreviewMode", &CBrowserOptions::PreviewMode, 4, 4},
    BrowserOption{u"ClearHistoryOnExit", &CBrowserOptions::ClearHistoryOnExit, 0, 0},
    BrowserOption{u"ShowArchivesInTree", &CBrowserOptions::ShowArchivesInTree, 0, 0},
    BrowserOption{u"StartInLastDir", &CBrowserOptions::StartInLastDir, 0, 0},
    BrowserOption{u"ShowFullPathInTitle", &CBrowserOptions::ShowFullPathInTitle, 0, 0},
    BrowserOption{u"ShowDBFileInTitle", &CBrowserOptions::ShowDBFileInTitle, 0, 0},
    BrowserOption{u"PreviewMCI", &CBrowserOptions::PreviewMCI, 0, 0},
    BrowserOption{u"PreviewDelay", &CBrowserOptions::PreviewDelay, 10, 10},
    BrowserOption{u"ShowOpenDialogPreview", &CBrowserOptions::ShowOpenDialogPreview, 1, {}},
    BrowserOption{u"GetOpenDialogDefaultFilter", &CBrowserOptions::OpenDialogDefaultFilter, 0, {}},
    BrowserOption{u"ShowPreviewPlaceHolder", &CBrowserOptions::ShowPreviewPlaceHolder, 1, 1},
    BrowserOption{u"PreviewInfoPosition", &CBrowserOptions::PreviewInfoPosition, 1, 1},
    BrowserOption{u"PreviewHistRed", &CBrowserOptions::PreviewHistRed, 1, 1},
    BrowserOption{u"PreviewHistGreen", &CBrowserOptions::PreviewHistGreen, 1, 1},
    BrowserOption{u"PreviewHistBlue", &CBrowserOptions::PreviewHistBlue, 1, 1},
    BrowserOption{u"PreviewHistGrey", &CBrowserOptions::PreviewHistGrey, 0, 0},
    BrowserOption{u"HotTracking", &CBrowserOptions::HotTracking, 1, 1},
    BrowserOption{u"InformAboutVaultrines", &CBrowserOptions::InformAboutVaultrines, 1, {}},
    BrowserOption{u"InformAboutRemoveableDrives", &CBrowserOptions::InformAboutRemoveableDrives, 1, {}},
    BrowserOption{u"InformAboutFolderExclusion", &CBrowserOptions::InformAboutFolderExclusion, 1, {}},
    BrowserOption{u"ImageBasketDeleteFromFileSystem", &CBrowserOptions::ImageBasketDeleteFromFileSystem, 0, {}},
    BrowserOption{u"StatusbarDateType", &CBrowserOptions::StatusbarDateType, 0, {}},
    BrowserOption{u"OutputCustomFormatSelected", &CBrowserOptions::OutputCustomFormatSelected, 1, 1},
};
// Save hands both tables whole to the writer, so a row in either would be written. This one stays
// outside them and goes to the load and reset helpers as a span of one.
const BrowserOption kAutoOpenValue{u"AutoOpenPX", &CBrowserOptions::AutoOpenPX, 0, 0};
// Load and Save handle these rows last, after the search history.
const std::array kBrowserTrailingValues{
    BrowserOption{u"DontShowEmbedZELInfo", &CBrowserOptions::DontShowEmbedZELInfo, 1, 1},
    BrowserOption{u"IncludeNetworkFiles", &CBrowserOptions::IncludeNetworkFiles, 1, 1},
    BrowserOption{u"WriteSidecarFiles", &CBrowserOptions::WriteSidecarFiles, 1, 1},
    BrowserOption{u"PreviewShowInfoImage", &CBrowserOptions::PreviewShowInfoImage, 6, {}},
};

// The initialisers of OutputCustomDateFormat and OutputCustomTimeFormat repeat these two texts, so
// a changed default has to be changed in the class as well.
constexpr char16_t kDefaultDateFormat[] = u"yyyy/MM/dd";
constexpr char16_t kDefaultTimeFormat[] = u"HH:mm:ss";
// Stands for an empty format, so that an empty format survives instead of falling back to the default.
constexpr char16_t kNoFormat[] = u"none";

// Tells three cases apart: a missing or empty value gives the fallback, the stored word "none"
// gives an empty format, and other text is returned as it stands.
std::u16string LoadOutputFormat(CRegistrySettings& settings, const char16_t* name, const char16_t* fallback)
{
    // ReadString hands over an array that the caller must free, hence the array form of
    // unique_ptr.
    const std::unique_ptr<char16_t[]> stored(settings.ReadString(name));
    if (!stored || !stored[0])
        return fallback;
    if (std::u16string_view(stored.get()) == kNoFormat)
        return {};
    return stored.get();
}

// The counterpart of LoadOutputFormat: an empty format goes out as "none" and comes back empty,
// where an empty stored string would come back as yyyy/MM/dd or HH:mm:ss.
void SaveOutputFormat(CRegistrySettings& settings, const char16_t* name, const std::u16string& format)
{
    settings.WriteString(name, format.empty() ? kNoFormat : format.c_str());
}

/// The stored bytes of a value, or none when it is absent.
std::optional<std::vector<BYTE>> ReadBrowserBlock(CRegistrySettings& settings, const char16_t* name)
{
    DWORD size = 0;
    const std::unique_ptr<BYTE[]> bytes(settings.ReadAlloc(name, &size));
    if (!bytes)
        return std::nullopt;
    // The bytes are copied because the buffer from ReadAlloc is freed on return.
    return std::vector<BYTE>(bytes.get(), bytes.get() + size);
}

} // namespace

// The tags 83 and 300 give twelve bytes: 2 0 0 0, then 83 0 0 0, then 44 1 0 0, since 300 is 256 +
// 44. An empty list still gives the four leading bytes with a count of 0, so it reads back as
// empty and not as a missing value.
std::vector<BYTE> EncodePreviewPhotoInfo(const std::vector<METADATA_TAG>& tags)
{
    // Without this cap a list of 256 tags would store a count of 0, as the cast to BYTE keeps only
    // the low eight bits.
    const std::size_t count = std::min(tags.size(), CBrowserOptions::kMaxPhotoInfoTags);
    std::vector<BYTE> block(4 + 4 * count, 0);
    block[0] = BYTE(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t tag = std::uint32_t(tags[i]);
        // Shifting the bytes out one at a time fixes the stored order whatever the byte order of
        // the machine.
        for (std::size_t b = 0; b < 4; ++b)
            block[4 + 4 * i + b] = BYTE(tag >> (8 * b));
    }
    return block;
}

// Accepts a null pointer or a size of zero and returns no tags. Bytes 1 to 3 are not looked at.
std::vector<METADATA_TAG> DecodePreviewPhotoInfo(const BYTE* bytes, std::size_t size)
{
    std::vector<METADATA_TAG> tags;
    if (!bytes || size == 0)
        return tags;
    const std::size_t count = bytes[0];
    // A tag is read only if its four bytes lie inside the block. With a count of 2 and 10 bytes,
    // the first tag ends at byte 8 and is taken; the second would need 12, so the loop stops.
    for (std::size_t i = 0; i < count && 4 + 4 * i + 4 <= size; ++i) {
        std::uint32_t tag = 0;
        // The byte is widened to 32 unsigned bits before the shift; as a plain int, a high byte
        // moved up by 24 would run into the sign bit.
        for (std::size_t b = 0; b < 4; ++b)
            tag |= std::uint32_t(bytes[4 + 4 * i + b]) << (8 * b);
        tags.push_back(METADATA_TAG(tag));
    }
    return tags;
}

CBrowserOptions::CBrowserOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CBrowserOptions::~CBrowserOptions()
{
    // Must run here, while the strings, the tag list and the folder list still exist.
    Save();
}

void CBrowserOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    orquil::options::LoadIntOptions<CBrowserOptions>(settings, *this, kBrowserLeadingValues);
    orquil::options::LoadIntOptions<CBrowserOptions>(settings, *this, {&kAutoOpenValue, 1});
    // For these two the member's present value is the fallback. On a new object with nothing
    // stored that keeps 1 and 13; on a later Load it keeps what is in memory.
    ShowSimpleSearch = DWORD(settings.ReadInt(u"ShowSimpleSearch", std::int32_t(ShowSimpleSearch)));
    SimpleSearch = DWORD(settings.ReadInt(u"SimpleSearch", std::int32_t(SimpleSearch)));

    const std::unique_ptr<char16_t[]> uploader(settings.ReadString(u"DefaultUploader"));
    DefaultUploader = uploader ? std::u16string(uploader.get()) : std::u16string();
    OutputCustomDateFormat = LoadOutputFormat(settings, u"OutputCustomDateFormat", kDefaultDateFormat);
    OutputCustomTimeFormat = LoadOutputFormat(settings, u"OutputCustomTimeFormat", kDefaultTimeFormat);

    // One byte (or none) means no folder; a block that is no whole item-ID list is dropped.
    if (const auto folder = ReadBrowserBlock(settings, u"DefaultFolderPIDL"); folder && folder->size() > 1) {
        // The member is replaced only once a new list has been built; a null result leaves it
        // untouched, which on a new object means no folder.
        if (UniquePidl list = PidlFromBytes(std::as_bytes(std::span(*folder))))
            DefaultFolderPIDL = std::move(list);
    }

    // A missing block keeps the current tags, on a new object the default one. A block with a
    // count of 0 does empty the list.
    if (const auto info = ReadBrowserBlock(settings, u"PreviewPhotoInfo"))
        PreviewPhotoInfo = DecodePreviewPhotoInfo(info->data(), info->size());

    LoadSearchHistory(settings);
    orquil::options::LoadIntOptions<CBrowserOptions>(settings, *this, kBrowserTrailingValues);
}

void CBrowserOptions::LoadSearchHistory(CRegistrySettings& settings)
{
    // The loop below appends, so without this a second load would double the history.
    SimpleSearchHistory.clear();
    StringTable table;
    settings.ReadStringList(u"SimpleSearchHistory", table);
    for (int i = 0; i < table.GetCount(); ++i)
        if (const char16_t* text = table.GetAt(i))
            SimpleSearchHistory.emplace_back(text);
}

void CBrowserOptions::SaveSearchHistory(CRegistrySettings& settings) const
{
    StringTable table; // borrows the strings
    // The table points into SimpleSearchHistory, so the vector must stay unchanged until
    // WriteStringList returns. The const_cast is there for Append's parameter type.
    for (const std::u16string& text : SimpleSearchHistory)
        table.Append(const_cast<char16_t*>(text.c_str()));
    settings.WriteStringList(u"SimpleSearchHistory", table);
}

void CBrowserOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    settings.SkipUnchangedWrites();
    orquil::options::SaveIntOptions<CBrowserOptions>(settings, *this, kBrowserLeadingValues);
    settings.WriteString(u"DefaultUploader", DefaultUploader.c_str());
    SaveOutputFormat(settings, u"OutputCustomDateFormat", OutputCustomDateFormat);
    SaveOutputFormat(settings, u"OutputCustomTimeFormat", OutputCustomTimeFormat);
    settings.WriteInt(u"ShowSimpleSearch", std::int32_t(ShowSimpleSearch));
    settings.WriteInt(u"SimpleSearch", std::int32_t(SimpleSearch));
    if (DefaultFolderPIDL) {
        const auto bytes = PidlBytes(DefaultFolderPIDL.get());
        settings.WriteBinary(u"DefaultFolderPIDL", bytes.data(), DWORD(bytes.size()));
    } else {
        // One zero byte replaces a list stored earlier. If nothing were written, the old list
        // would stay in the registry and return at the next load; Load takes a block of one byte
        // as no folder.
        const BYTE none = 0;
        settings.WriteBinary(u"DefaultFolderPIDL", &none, 1);
    }
    const std::vector<BYTE> info = EncodePreviewPhotoInfo(PreviewPhotoInfo);
    settings.WriteBinary(u"PreviewPhotoInfo", info.data(), DWORD(info.size()));
    SaveSearchHistory(settings);
    orquil::options::SaveIntOptions<CBrowserOptions>(settings, *this, kBrowserTrailingValues);
}

// Leaves DefaultUploader, the start folder and the search history alone. The two quick search
// numbers are in no table, so they are set by hand to the same values as their initialisers.
void CBrowserOptions::SetDefaults()
{
    orquil::options::ResetIntOptions<CBrowserOptions>(*this, kBrowserLeadingValues);
    orquil::options::ResetIntOptions<CBrowserOptions>(*this, {&kAutoOpenValue, 1});
    orquil::options::ResetIntOptions<CBrowserOptions>(*this, kBrowserTrailingValues);
    OutputCustomDateFormat = kDefaultDateFormat;
    OutputCustomTimeFormat = kDefaultTimeFormat;
    ShowSimpleSearch = 1;
    SimpleSearch = 13;
    ResetPreviewPhotoInfo();
}
