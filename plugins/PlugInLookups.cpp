// The manager's lookups: which decoder, encoder, archiver, camera or extension plug-in serves a
// file, a format or a device, the format lists of the open and save dialogs, and result texts.
// Every lookup works on a copy of the kind table without excluded plug-ins, in plug-in order;
// the first match wins. Extensions compare without case.

#include "plugins/PlugInManager.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/qxm/ArchivePlugInRecords.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

constexpr std::uint32_t kCR2FormatId = MakeFormatId("CR2");
constexpr std::uint32_t kTIFFFormatId = MakeFormatId("TIFF");

bool Usable(const PlugIn* plugIn)
{
    // Asks only whether information is there. A caller that goes on to read it takes the pointer
    // once through UsableInfo instead.
    return plugIn->IsEnabled() && plugIn->HasInfo();
}

// The information is read once: a load on another thread can replace it between two reads.
template <class PlugInType>
auto UsableInfo(const PlugInType* plugIn) -> decltype(plugIn->GetInfo())
{
    return plugIn->IsEnabled() ? plugIn->GetInfo() : nullptr;
}

/// The format at the index of a plug-in a lookup found; null when its information is gone.
template <class PlugInType>
auto FoundFormat(const PlugInType* plugIn, int index) -> decltype(&plugIn->GetInfo()->Format(0))
{
    const auto* info = plugIn != nullptr ? plugIn->GetInfo() : nullptr;
    // The index comes from an earlier read of the information. A load may have put a shorter list
    // in its place since, so the range is checked again.
    if (info == nullptr || index < 0 || static_cast<std::size_t>(index) >= info->Count())
        return nullptr;
    return &info->Format(static_cast<std::size_t>(index));
}

bool SameExtension(std::string_view ansi, const std::u16string& wide)
{
    // An empty extension matches nothing, so a name ending in a dot finds no plug-in by its
    // extension.
    if (wide.empty())
        return false;
    // Every lookup of a file's plug-in compares its extension with each one listed: plain ASCII on
    // both sides (nearly always) is compared without converting, to the answer case folding gives.
    const bool ascii = std::all_of(ansi.begin(), ansi.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
                       std::all_of(wide.begin(), wide.end(), [](char16_t c) { return c < 0x80; });
    if (!ascii)
        return orquil::text::EqualsNoCase(orquil::text::Utf8ToUtf16(ansi), wide);
    // Folds only A to Z, by adding 32: 'J' (74) becomes 'j' (106). The casts to unsigned keep a
    // char from arriving as a negative number.
    auto lower = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    // In ASCII one byte equals one UTF-16 unit, so unequal sizes mean unequal names. The size test
    // also keeps std::equal from running past the end of the wide text.
    return ansi.size() == wide.size() &&
           std::equal(ansi.begin(), ansi.end(), wide.begin(), [&](char a, char16_t b) {
               return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned>(b));
           });
}

/// The index of the first format whose extension list holds the extension, or -1.
int FormatListing(const FormatInfoCopy& info, const std::u16string& extension)
{
    for (std::size_t i = 0; i < info.Count(); ++i) {
        // The list's zero-terminated names, ended by an empty one, read where they lie.
        const char* listed = info.Format(i).info.extensions;
        // A null list counts as an empty one. The step of strlen plus 1 lands on the next name or
        // on the closing empty string.
        for (; listed != nullptr && *listed != '\0'; listed += std::strlen(listed) + 1) {
            if (SameExtension(listed, extension))
                return static_cast<int>(i);
        }
    }
    return -1;
}

/// The first usable plug-in that lists the extension, with the index of its format; null when none.
template <class PlugInType>
PlugInType* FirstListing(const std::vector<PlugInType*>& plugIns, const std::u16string& extension, int* formatIndex)
{
    // Reset before the search, so a failed lookup leaves -1 and not the caller's old value.
    if (formatIndex != nullptr)
        *formatIndex = -1;
    for (PlugInType* plugIn : plugIns) {
        const auto* info = UsableInfo(plugIn);
        if (info == nullptr)
            continue;
        const int index = FormatListing(*info, extension);
        if (index < 0)
            continue;
        if (formatIndex != nullptr)
            *formatIndex = index;
        return plugIn;
    }
    return nullptr;
}

/// The extension of a path's file name without its dot; none when the name has no dot.
std::optional<std::u16string> ExtensionOf(const std::u16string& path)
{
    const auto slash = path.find_last_of(u'/');
    const auto dot = path.find_last_of(u'.');
    // A dot before the last slash belongs to a folder: "/a.b/c" has no extension, "/a/x.tar.gz"
    // gives "gz", and "/a/x." gives an empty one, which is not the same as none.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return std::nullopt;
    return path.substr(dot + 1);
}

std::u16string Ansi(const char* field, std::size_t size)
{
    // The plug-in's bytes are taken as UTF-8. FieldText first cuts the field at its zero or its
    // end.
    return orquil::text::Utf8ToUtf16(FieldText(field, size));
}

} // namespace

// Chooses a decoder by letting candidates open the image, in up to three rounds: the preferred
// one, those listing the file's extension, then a wider group that depends on byName. All rounds
// share one list, and each tries only what it added. When a handle is asked for, it belongs to the
// decoder returned and the caller has to close it; when nothing opens the image, both results are
// null.
ID_PlugIn* PlugInManager::FindDecoderForFile(const ImageOpenRecord& record, ID_PlugIn* preferred, PlugInHandle* handle,
                                             bool byName)
{
    if (handle != nullptr)
        *handle = nullptr;
    std::optional<std::u16string> extension;
    // A name without a dot gets an empty extension, which matches no list. A record without a name
    // gets none at all and skips the extension round.
    if (record.name != nullptr)
        extension = ExtensionOf(record.name).value_or(u"");
    // Files with a TIFF-like extension are offered to the Canon RAW decoder first.
    if (extension && orquil::text::ToLower(*extension).find(u"tif") != std::u16string::npos)
        preferred = FindDecoderByFormatId(kCR2FormatId);

    std::vector<ID_PlugIn*> candidates;
    const auto tryCandidates = [&](std::size_t from) -> ID_PlugIn* {
        for (std::size_t i = from; i < candidates.size(); ++i) {
            PlugInHandle opened = nullptr;
            // Any result but 0 is a refusal, and the next candidate gets its turn.
            if (candidates[i]->OpenImage(record, &opened) != 0)
                continue;
            // A caller that only wants to know the decoder has no use for the open image, so it is
            // closed here at once.
            if (handle != nullptr)
                *handle = opened;
            else
                candidates[i]->CloseImage(opened);
            return candidates[i];
        }
        return nullptr;
    };

    // May be null even if the caller passed a decoder: a TIFF-like name replaces that choice by
    // the result of the format lookup, which can be empty.
    if (preferred != nullptr) {
        candidates.push_back(preferred);
        if (ID_PlugIn* found = tryCandidates(0))
            return found;
    }
    const std::vector<ID_PlugIn*> decoders = GetDecoderPlugIns();
    if (extension) {
        // Marks where this round's additions begin, as the preferred decoder may already sit in
        // the list.
        const std::size_t from = candidates.size();
        for (ID_PlugIn* decoder : decoders) {
            const FormatInfoCopy* info = UsableInfo(decoder);
            if (info != nullptr && FormatListing(*info, *extension) >= 0)
                candidates.push_back(decoder);
        }
        if (ID_PlugIn* found = tryCandidates(from))
            return found;
    }
    // What follows chooses among the loaded decoders: a warm-up under way ends first.
    if (!byName || GetIgnoreFileExtension())
        AwaitWarmUp();
    // From here on isCandidate keeps out every decoder that an earlier round has already tried.
    const std::size_t from = candidates.size();
    const auto isCandidate = [&](ID_PlugIn* decoder) {
        return std::find(candidates.begin(), candidates.end(), decoder) != candidates.end();
    };
    // The image need not match its name here, so each remaining enabled decoder with the required
    // entry points may try it, whatever extensions it lists.
    if (!byName) {
        for (ID_PlugIn* decoder : decoders) {
            if (decoder->IsEnabled() && decoder->HasRequiredEntryPoints() && !isCandidate(decoder))
                candidates.push_back(decoder);
        }
    } else if (GetIgnoreFileExtension() && record.name != nullptr) {
        struct stat info {};
        // Folders, devices and paths that cannot be examined are not offered. stat follows links,
        // so a link to a regular file counts as one.
        const bool plainFile =
            stat(orquil::text::Utf16ToUtf8(record.name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
        if (plainFile) {
            for (ID_PlugIn* decoder : decoders) {
                // In this round one decoder, known by its file name, takes files whose extension
                // led to nothing.
                if (orquil::text::EqualsNoCase(decoder->GetFileName(), u"IDE_ZELStd.qxm") && decoder->IsEnabled() &&
                    decoder->HasRequiredEntryPoints() && !isCandidate(decoder))
                    candidates.push_back(decoder);
            }
        }
    }
    return tryCandidates(from);
}

// Leaves formatIndex alone when nothing is found, unlike the lookup by extension, so callers that
// use the index set it to -1 first.
ID_PlugIn* PlugInManager::FindDecoderByFormatId(std::uint32_t formatId, int* formatIndex) const
{
    for (ID_PlugIn* decoder : GetDecoderPlugIns()) {
        const auto* decoderInfo = UsableInfo(decoder);
        if (decoderInfo == nullptr)
            continue;
        const FormatInfoCopy& info = *decoderInfo;
        for (std::size_t i = 0; i < info.Count(); ++i) {
            if (info.Format(i).info.formatId != formatId)
                continue;
            if (formatIndex != nullptr)
                *formatIndex = static_cast<int>(i);
            return decoder;
        }
    }
    return nullptr;
}

ID_PlugIn* PlugInManager::FindDecoderByExtension(const std::u16string& extension, int* formatIndex) const
{
    return FirstListing(GetDecoderPlugIns(), extension, formatIndex);
}

bool PlugInManager::IsDecoderExtension(const std::u16string& extension) const
{
    return FindDecoderByExtension(extension) != nullptr;
}

bool PlugInManager::IsDecoderFile(const std::u16string& path) const
{
    const auto extension = ExtensionOf(path);
    return extension && IsDecoderExtension(*extension);
}

std::uint32_t PlugInManager::GetFormatIdForExtension(const std::u16string& extension) const
{
    int index = -1;
    const ID_PlugIn* decoder = FindDecoderByExtension(extension, &index);
    // The lookup's information pointer is gone by now, so the format is fetched anew through
    // FoundFormat. An unlisted extension and vanished information both end in kNoFormatId.
    const auto* format = FoundFormat(decoder, index);
    return format != nullptr ? format->info.formatId : kNoFormatId;
}

std::uint32_t PlugInManager::GetFormatIdForFile(const std::u16string& path) const
{
    const auto extension = ExtensionOf(path);
    return extension ? GetFormatIdForExtension(*extension) : kNoFormatId;
}

COLORREF PlugInManager::GetFormatColor(std::uint32_t formatId) const
{
    int index = -1;
    const ID_PlugIn* decoder = FindDecoderByFormatId(formatId, &index);
    const auto* format = FoundFormat(decoder, index);
    // With no format found the result is -1 cast to COLORREF, which has all bits set.
    return format != nullptr ? format->info.color : static_cast<COLORREF>(-1);
}

bool PlugInManager::GetFormatText(std::u16string& text, std::uint32_t formatId, bool wantDescription) const
{
    int index = -1;
    const ID_PlugIn* decoder = FindDecoderByFormatId(formatId, &index);
    const auto* found = FoundFormat(decoder, index);
    // The text is left untouched when the format is unknown.
    if (found == nullptr)
        return false;
    const IDP_FormatInfo& format = found->info;
    text = wantDescription ? Ansi(format.description, sizeof format.description)
                           : Ansi(format.shortName, sizeof format.shortName);
    return true;
}

// Builds a filter of zero-terminated strings closed by an extra zero. In one piece it is the title
// followed by all patterns, as in "*.jpg;*.png;" with the last semicolon turned into the zero.
// With perFormat each format gives a pair, such as "JPG JPEG (*.jpg;*.jpe)" and "*.jpg;*.jpe".
std::u16string PlugInManager::BuildOpenFilterList(bool perFormat) const
{
    std::u16string filter;
    if (!perFormat) {
        std::u16string title = orquil::lang::LoadString(6766);
        if (title.empty())
            title = u"All supported files";
        // Cuts the loaded title to 80 UTF-16 units; the zero that follows is not counted in them.
        filter += title.substr(0, 80);
        filter.push_back(u'\0');
    }
    struct Entry {
        std::u16string defaultExtension;
        std::u16string description;
        std::vector<std::u16string> extensions;
    };
    std::vector<Entry> entries;
    for (ID_PlugIn* decoder : GetDecoderPlugIns()) {
        const auto* decoderInfo = UsableInfo(decoder);
        if (decoderInfo == nullptr)
            continue;
        const FormatInfoCopy& info = *decoderInfo;
        for (std::size_t i = 0; i < info.Count(); ++i) {
            const IDP_FormatInfo& format = info.Format(i).info;
            Entry entry{Ansi(format.shortName, sizeof format.shortName),
                        Ansi(format.description, sizeof format.description),
                        {}};
            for (const std::string& extension : info.Extensions(i))
                entry.extensions.push_back(orquil::text::Utf8ToUtf16(extension));
            entries.push_back(std::move(entry));
        }
    }
    // A stable sort keeps formats with equal short names in plug-in order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return orquil::text::CompareNoCase(a.defaultExtension, b.defaultExtension) < 0;
    });
    const auto patterns = [](const Entry& entry) {
        std::u16string text;
        for (const std::u16string& extension : entry.extensions)
            text += u"*." + extension + u";";
        return text;
    };
    bool wrote = false;
    for (const Entry& entry : entries) {
        // A format without extensions has no pattern to offer, and the pop_back below needs a list
        // that is not empty.
        if (entry.extensions.empty())
            continue;
        std::u16string list = patterns(entry);
        if (perFormat) {
            // Drops the semicolon that follows the last pattern.
            list.pop_back();
            filter += orquil::text::ToUpper(entry.defaultExtension) + u" " + entry.description + u" (" + list + u")";
            filter.push_back(u'\0');
            filter += list;
            filter.push_back(u'\0');
        } else {
            filter += list;
            wrote = true;
        }
    }
    // The last character is the semicolon of the last pattern and becomes the string's terminating
    // zero. If no pattern was written, a zero is added instead, so the title is still followed by
    // an empty pattern string.
    if (wrote)
        filter.back() = u'\0';
    else if (!perFormat)
        filter.push_back(u'\0');
    // Without any format the filter would hold just the closing zero; this makes it two.
    if (perFormat && filter.empty())
        filter.push_back(u'\0');
    filter.push_back(u'\0');
    return filter;
}

bool PlugInManager::GetRawDecoderFolder(std::u16string& folder) const
{
    // This method reads the manager's own table and not a copy, so a scan has to end first. It
    // does not ask whether the plug-in is enabled, and a folder is set only on success.
    AwaitScan();
    for (const auto& plugIn : m_tables[kDecoderTable]) {
        if (IsRawDecoderPlugIn(plugIn.get())) {
            folder = plugIn->GetFolder();
            return true;
        }
    }
    return false;
}

IE_PlugIn* PlugInManager::FindEncoderByFormatId(std::uint32_t formatId, int* formatIndex) const
{
    for (IE_PlugIn* encoder : GetAllEncoderPlugIns()) {
        const auto* encoderInfo = UsableInfo(encoder);
        if (encoderInfo == nullptr)
            continue;
        const auto& info = *encoderInfo;
        for (std::size_t i = 0; i < info.Count(); ++i) {
            if (info.At(i).formatId != formatId)
                continue;
            // The encoder is handed out loaded. One that will not load ends only the inner loop,
            // so a later encoder of the same format may still serve.
            if (encoder->Load() != PLUGIN_LOAD_OK)
                break;
            if (formatIndex != nullptr)
                *formatIndex = static_cast<int>(i);
            return encoder;
        }
    }
    return nullptr;
}

IE_PlugIn* PlugInManager::FindEncoderForExtension(const std::u16string& extension, int* formatIndex) const
{
    // Both spellings go straight to the TIFF format id, whichever decoder lists the extension and
    // under whatever id.
    if (orquil::text::EqualsNoCase(extension, u"TIF") || orquil::text::EqualsNoCase(extension, u"TIFF"))
        return FindEncoderByFormatId(kTIFFFormatId, formatIndex);
    // An encoder carries one extension per format, while decoders list several. Going through the
    // decoder's format id lets a secondary spelling find the encoder too.
    const std::uint32_t formatId = GetFormatIdForExtension(extension);
    // Once a decoder knows the extension its format id decides, even if no encoder has that id.
    // The loop below serves extensions that no usable decoder lists.
    if (formatId != kNoFormatId)
        return FindEncoderByFormatId(formatId, formatIndex);
    for (IE_PlugIn* encoder : GetAllEncoderPlugIns()) {
        const auto* encoderInfo = UsableInfo(encoder);
        if (encoderInfo == nullptr)
            continue;
        const auto& info = *encoderInfo;
        for (std::size_t i = 0; i < info.Count(); ++i) {
            if (!SameExtension(FieldText(info.At(i).extension, sizeof info.At(i).extension), extension))
                continue;
            if (encoder->Load() != PLUGIN_LOAD_OK)
                break;
            if (formatIndex != nullptr)
                *formatIndex = static_cast<int>(i);
            return encoder;
        }
    }
    return nullptr;
}

bool PlugInManager::GetExtensionForFormat(std::uint32_t formatId, std::u16string* text) const
{
    if (text == nullptr)
        return false;
    for (IE_PlugIn* encoder : GetAllEncoderPlugIns()) {
        // Only the information is needed here, so a disabled encoder answers as well and nothing
        // is loaded.
        const auto* info = encoder->GetInfo();
        if (info == nullptr)
            continue;
        for (std::size_t i = 0; i < info->Count(); ++i) {
            if (info->At(i).formatId == formatId) {
                *text = orquil::text::ToLower(Ansi(info->At(i).extension, sizeof info->At(i).extension));
                return true;
            }
        }
    }
    return false;
}

// Returns the zero-based position of the wanted format in the sorted list, and 0 when it is not
// there. Bit 2 of the options admits formats with the short name "DNG", bit 4 admits encoders that
// IsRawDecoderPlugIn recognises.
int PlugInManager::BuildSaveFilter(std::u16string& filter, std::uint32_t selectFormatId, int options) const
{
    struct Entry {
        std::u16string shortName;
        std::u16string description;
        std::u16string extension;
        std::uint32_t formatId;
    };
    std::vector<Entry> entries;
    for (IE_PlugIn* encoder : GetAllEncoderPlugIns()) {
        const auto* encoderInfo = UsableInfo(encoder);
        if (encoderInfo == nullptr || (IsRawDecoderPlugIn(encoder) && !(options & 4)))
            continue;
        const auto& info = *encoderInfo;
        for (std::size_t i = 0; i < info.Count(); ++i) {
            const IEP_FormatInfo& format = info.At(i);
            const std::string shortName = FieldText(format.shortName, sizeof format.shortName);
            if (shortName == "DNG" && !(options & 2))
                continue;
            entries.push_back(
                {orquil::text::Utf8ToUtf16(shortName), Ansi(format.description, sizeof format.description),
                 orquil::text::ToLower(Ansi(format.extension, sizeof format.extension)), format.formatId});
        }
    }
    // Sorting comes before the filter is written, because the returned position has to count the
    // entries as the filter shows them.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return orquil::text::CompareNoCase(a.shortName, b.shortName) < 0;
    });
    filter.clear();
    int selected = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Each entry is a pair of strings, a label such as "JPG - JPEG" and its pattern "*.jpg".
        // The position counts pairs, not strings.
        filter += entries[i].shortName + u" - " + entries[i].description;
        filter.push_back(u'\0');
        filter += u"*." + entries[i].extension;
        filter.push_back(u'\0');
        // The search goes on after a match, so of several entries with the same id the last one is
        // selected.
        if (entries[i].formatId == selectFormatId)
            selected = static_cast<int>(i);
    }
    // Two zeros are added after the last pair, so a filter without entries still consists of two.
    filter.push_back(u'\0');
    filter.push_back(u'\0');
    return selected;
}

AM_PlugIn* PlugInManager::FindArchiverForFile(const char* path) const
{
    if (path == nullptr)
        return nullptr;
    const auto extension = ExtensionOf(orquil::text::Utf8ToUtf16(path));
    if (!extension)
        return nullptr;
    for (AM_PlugIn* archiver : GetArchivers()) {
        const auto* info = UsableInfo(archiver);
        if (info == nullptr || FormatListing(*info, *extension) < 0)
            continue;
        // The first archiver that lists the extension decides. If it cannot be loaded the answer
        // is null, and later ones that list it too are not asked.
        return archiver->Load() == PLUGIN_LOAD_OK ? archiver : nullptr;
    }
    return nullptr;
}

AM_PlugIn* PlugInManager::FindArchiverByExtension(const std::u16string& extension, int* formatIndex) const
{
    return FirstListing(GetArchivers(), extension, formatIndex);
}

int FindZipWriterFormat(const AM_PlugIn& archiver, std::uint32_t* formatId)
{
    const auto* info = UsableInfo(&archiver);
    if (info == nullptr)
        return -1;
    for (std::size_t i = 0; i < info->Count(); ++i) {
        const IDP_FormatInfo& format = info->Format(i).info;
        // Reading zips is not enough: the format must be able to create or to change archives, and
        // either flag will do.
        if (orquil::text::EqualsNoCase(Ansi(format.shortName, sizeof format.shortName), u"ZIP") &&
            (format.flags & (AMP_FORMAT_CAN_CREATE | AMP_FORMAT_CAN_CHANGE)) != 0) {
            if (formatId != nullptr)
                *formatId = format.formatId;
            return static_cast<int>(i);
        }
    }
    return -1;
}

AM_PlugIn* PlugInManager::FindZipArchivePlugIn(int* formatIndex, std::uint32_t* formatId) const
{
    for (AM_PlugIn* archiver : GetArchivers()) {
        // The id is held here until the archiver has loaded, so one that is passed over leaves no
        // trace in the caller's variable.
        std::uint32_t id = 0;
        const int index = FindZipWriterFormat(*archiver, &id);
        // One that will not load cannot write the zip; the next may.
        if (index < 0 || archiver->Load() != PLUGIN_LOAD_OK)
            continue;
        if (formatIndex != nullptr)
            *formatIndex = index;
        if (formatId != nullptr)
            *formatId = id;
        return archiver;
    }
    return nullptr;
}

bool PlugInManager::IsArchiveExtension(const std::u16string& extension) const
{
    return FindArchiverByExtension(extension) != nullptr;
}

bool PlugInManager::IsArchiveFile(const std::u16string& path) const
{
    const auto extension = ExtensionOf(path);
    return extension && IsArchiveExtension(*extension);
}

COLORREF PlugInManager::GetArchiveFormatColor(const std::u16string& path) const
{
    const auto extension = ExtensionOf(path);
    // A path without an extension gives 0, whereas an extension no archiver lists gives -1 cast to
    // COLORREF below.
    if (!extension)
        return 0;
    int index = -1;
    const AM_PlugIn* archiver = FindArchiverByExtension(*extension, &index);
    const auto* format = FoundFormat(archiver, index);
    return format != nullptr ? format->info.color : static_cast<COLORREF>(-1);
}

DC_PlugIn* PlugInManager::FindCameraPlugIn(const std::u16string& deviceName, int* deviceIndex) const
{
    for (DC_PlugIn* camera : GetCameraPlugIns()) {
        const auto* cameraInfo = UsableInfo(camera);
        if (cameraInfo == nullptr)
            continue;
        const auto& info = *cameraInfo;
        for (std::size_t i = 0; i < info.Count(); ++i) {
            // The device is found by its name alone, ignoring case. With two devices of one name
            // the first in plug-in order is returned; the plug-in is not loaded here.
            if (!orquil::text::EqualsNoCase(Ansi(info.At(i).name, sizeof info.At(i).name), deviceName))
                continue;
            if (deviceIndex != nullptr)
                *deviceIndex = static_cast<int>(i);
            return camera;
        }
    }
    return nullptr;
}

CX_PlugIn* PlugInManager::FindCommandExtension(const std::u16string& fileName) const
{
    for (CX_PlugIn* extension : GetCommandExtensions()) {
        // Identified by the plug-in's file name, not by anything in its information, though one
        // without information is passed over.
        if (Usable(extension) && orquil::text::EqualsNoCase(extension->GetFileName(), fileName))
            return extension;
    }
    return nullptr;
}

PX_PlugIn* PlugInManager::FindPaneExtension(const std::u16string& fileName) const
{
    for (PX_PlugIn* extension : GetPaneExtensions()) {
        if (Usable(extension) && orquil::text::EqualsNoCase(extension->GetFileName(), fileName))
            return extension;
    }
    return nullptr;
}

namespace {

// The values are the column numbers of kResultTexts and the indexes of kResultFailure, so a new
// kind needs a new column in both, in the same order.
enum ResultKind { kDecoderTexts, kEncoderTexts, kArchiverTexts, kCameraTexts, kCommandTexts };

// Built-in texts by code 0, -1 ... -11, -13 for each kind; any other code takes 6743.
constexpr UINT kResultTexts[13][5] = {
    {6742, 6742, 6742, 6742, 6742}, {6743, 6743, 6748, 6744, 6743}, {6744, 6744, 6749, 6746, 6744},
    {6745, 6745, 6747, 6743, 6745}, {6746, 6746, 6754, 6745, 6746}, {6747, 6761, 6745, 6757, 6759},
    {6748, 6750, 6755, 6760, 6757}, {6749, 6757, 6746, 6743, 6743}, {6750, 6762, 6756, 6743, 6743},
    {6751, 6763, 6757, 6743, 6743}, {6752, 6748, 6743, 6743, 6743}, {6757, 6764, 6758, 6743, 6743},
    {6743, 6765, 6743, 6743, 6743}};
// What BuiltInResultText returns for each kind when the language has no text for the id.
constexpr int kResultFailure[5] = {-1, -1, -10, -3, -3};

UINT ResultTextId(int kind, std::int32_t code)
{
    // The negated code is the row: code -3 of an archiver reads row 3, column 2, which is 6747.
    if (code <= 0 && code >= -11)
        return kResultTexts[-code][kind];
    // Code -12 has no row, so -13 takes the one after -11. Code -12 itself and all positive codes
    // fall through to 6743.
    if (code == -13)
        return kResultTexts[12][kind];
    return 6743;
}

int BuiltInResultText(int kind, std::int32_t code, std::u16string& text, std::size_t size)
{
    const std::u16string loaded = orquil::lang::LoadString(ResultTextId(kind, code));
    if (loaded.empty())
        return kResultFailure[kind];
    // The size counts a terminating zero, so 80 allows 79 units. Size 0 is handled apart, because
    // size - 1 would wrap and let the whole text through.
    text = size == 0 ? std::u16string() : loaded.substr(0, size - 1);
    return 0;
}

/// A plug-in's own text of one of its codes (below -999); false when it has none.
template <class Kind>
bool PlugInResultText(Kind* plugIn, std::int32_t code, std::u16string& text, std::size_t size, std::size_t extra)
{
    // Codes from -999 up have built-in meanings and are not passed to the plug-in. Refusing size 0
    // also keeps the buffer from being empty and size - 1 from wrapping.
    if (plugIn == nullptr || code >= -999 || size == 0)
        return false;
    std::vector<char> buffer(size + extra, '\0');
    if (plugIn->GetErrorText(static_cast<std::uint32_t>(code), buffer.data(),
                             static_cast<std::uint32_t>(buffer.size())) != 0)
        return false;
    // The text ends inside the buffer even if the plug-in filled it to the last byte without a
    // zero.
    buffer.back() = '\0';
    text = orquil::text::Utf8ToUtf16(buffer.data()).substr(0, size - 1);
    return true;
}

} // namespace

int PlugInManager::GetDecoderResultText(ID_PlugIn* plugIn, std::int32_t code, std::u16string& text,
                                        std::size_t size) const
{
    // Decoders are offered one byte more than the caller's size, the other kinds exactly that
    // size. With 80 the decoder sees 81 bytes, and the result is still cut to 79 units.
    if (PlugInResultText(plugIn, code, text, size, 1))
        return 0;
    // A code below -999 for which the plug-in gave no text ends here as the general text 6743.
    return BuiltInResultText(kDecoderTexts, code, text, size);
}

int PlugInManager::GetEncoderResultText(IE_PlugIn* plugIn, std::int32_t code, std::u16string& text,
                                        std::size_t size) const
{
    if (PlugInResultText(plugIn, code, text, size, 0))
        return 0;
    return BuiltInResultText(kEncoderTexts, code, text, size);
}

int PlugInManager::GetArchiverResultText(AM_PlugIn* plugIn, std::int32_t code, std::u16string& text,
                                         std::size_t size) const
{
    if (PlugInResultText(plugIn, code, text, size, 0))
        return 0;
    return BuiltInResultText(kArchiverTexts, code, text, size);
}

int PlugInManager::GetCameraResultText(DC_PlugIn* plugIn, std::int32_t code, std::u16string& text,
                                       std::size_t size) const
{
    if (PlugInResultText(plugIn, code, text, size, 0))
        return 0;
    return BuiltInResultText(kCameraTexts, code, text, size);
}

int PlugInManager::GetCommandResultText(std::int32_t code, std::u16string& text, std::size_t size) const
{
    // No plug-in is asked for commands, so their codes below -999 also take the general text.
    return BuiltInResultText(kCommandTexts, code, text, size);
}
