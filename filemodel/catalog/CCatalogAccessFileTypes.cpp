// The plug-ins' formats as catalogue file types, registered each time a catalogue opens: every
// format becomes a file type of the Image, Media or Archive asset type, and every decoder format
// an item of the image-type lookup list, so that an asset's format code names its image type.
#include "filemodel/catalog/CCatalogAccess.h"

#include "catalog/interface/CDBIDVector.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "platform/base/Text.h"

#include <map>
#include <set>

namespace {

constexpr std::int32_t kPhraseEquals = 1;

std::vector<std::u16string> SplitExtensions(const std::u16string& list)
{
    std::vector<std::u16string> parts;
    std::u16string part;
    for (char16_t c : list + u',') {
        if (c == u',' || c == u';') {
            if (!part.empty())
                parts.push_back(orquil::text::ToUpper(part));
            part.clear();
        } else if (c != u' ') {
            part.push_back(c);
        }
    }
    return parts;
}

bool IsMediaPlugIn(const std::u16string& fileName)
{
    return orquil::text::EqualsNoCase(fileName, u"ID_Media.qxm") ||
           orquil::text::EqualsNoCase(fileName, u"ID_Media2.qxm");
}

} // namespace

/// The catalogue's file types during one registration: each format is matched against them by
/// name, or takes over a type the program named after its extension (the "<EXT> Files" types).
class CatalogFileTypeMatcher {
public:
    enum Result { kNoMatch = 0, kSameName = 1, kTakenOver = 2 };

    struct Match {
        Result result = kNoMatch;
        /// The file type that now stands for the format (0 without a match).
        std::int64_t fileTypeId = 0;
        /// Further types of the format's extensions, whose assets move to fileTypeId.
        std::vector<std::int64_t> merged;
    };

    explicit CatalogFileTypeMatcher(CCatalogAccess& gateway) : m_gateway(gateway) {}

    bool Load()
    {
        if (m_loaded)
            return true;
        CDBFileTypeRec* records = nullptr;
        int count = 0;
        const int rc = CDatabaseRequestManager::Global().GetFileTypeList(&m_gateway.GetHandle(), u"", &records, &count);
        if (rc != kRequestSucceeded) {
            delete[] records;
            return false;
        }
        for (int i = 0; i < count; ++i) {
            m_types.push_back(records[i]);
            m_taken.push_back(false);
            m_byName[orquil::text::ToUpper(records[i].NAME)] = m_types.size() - 1;
        }
        delete[] records;
        m_loaded = true;
        return true;
    }

    Match Assign(const std::u16string& name, const std::u16string& extensions)
    {
        Match match;
        if (!Load())
            return match;
        if (auto it = m_byName.find(orquil::text::ToUpper(name)); it != m_byName.end()) {
            match.result = kSameName;
            match.fileTypeId = m_types[it->second].FILE_TP_ID;
            return match;
        }
        const std::vector<std::u16string> wanted = SplitExtensions(extensions);
        for (std::size_t i = 0; i < m_types.size(); ++i) {
            CDBFileTypeRec& type = m_types[i];
            if (m_taken[i] || !IsNamedAfterExtensions(type) || !SharesAnExtension(type, wanted))
                continue;
            m_taken[i] = true;
            if (match.fileTypeId != 0) {
                match.merged.push_back(type.FILE_TP_ID);
                continue;
            }
            CDBFileTypeRec renamed = type;
            renamed.NAME = name;
            renamed.EXT_LIST = extensions;
            if (CDatabaseRequestManager::Global().EditFileType(&m_gateway.GetHandle(), &renamed) != kRequestSucceeded)
                continue;
            m_byName.erase(orquil::text::ToUpper(type.NAME));
            type = renamed;
            m_byName[orquil::text::ToUpper(name)] = i;
            match.result = kTakenOver;
            match.fileTypeId = type.FILE_TP_ID;
        }
        return match;
    }

    /// A type added for a format that had none.
    void Added(std::int64_t id, const std::u16string& name, const std::u16string& extensions)
    {
        CDBFileTypeRec record;
        record.FILE_TP_ID = id;
        record.NAME = name;
        record.EXT_LIST = extensions;
        m_types.push_back(record);
        m_taken.push_back(true);
        m_byName[orquil::text::ToUpper(name)] = m_types.size() - 1;
    }

private:
    static bool IsNamedAfterExtensions(const CDBFileTypeRec& type)
    {
        return orquil::text::EqualsNoCase(type.NAME, type.EXT_LIST + u" Files");
    }
    // Whole extensions are compared: "PS" is not one of "PSD".
    static bool SharesAnExtension(const CDBFileTypeRec& type, const std::vector<std::u16string>& wanted)
    {
        const std::vector<std::u16string> own = SplitExtensions(type.EXT_LIST);
        const std::set<std::u16string> ownSet(own.begin(), own.end());
        for (const std::u16string& extension : wanted)
            if (ownSet.contains(extension))
                return true;
        return false;
    }

    CCatalogAccess& m_gateway;
    bool m_loaded = false;
    std::vector<CDBFileTypeRec> m_types;
    std::vector<bool> m_taken;
    std::map<std::u16string, std::size_t> m_byName;
};

std::int64_t CCatalogAccess::GetAssetTypeIDOfPlugIn(const PlugInFormatList& plugIn)
{
    if (plugIn.archive)
        return GetArchiveTypeID();
    return IsMediaPlugIn(plugIn.fileName) ? GetMediaTypeID() : GetImageTypeID();
}

bool CCatalogAccess::IsExtensionOf(const PlugInFormat& format, const std::u16string& extension)
{
    const std::u16string wanted = orquil::text::ToUpper(extension);
    for (const std::u16string& own : SplitExtensions(format.extensions))
        if (own == wanted)
            return true;
    return false;
}

bool CCatalogAccess::RegisterPlugInFileTypes(std::int64_t formatListId, const std::vector<PlugInFormatList>& plugIns)
{
    const bool session = BeginSession(kListRowsSession);
    {
        // Asked afresh: the types may have been added since this gateway looked.
        std::lock_guard guard(m_assetTypeLock);
        m_assetTypesKnown = false;
    }
    const std::int64_t imageType = GetImageTypeID();
    const std::int64_t mediaType = GetMediaTypeID();
    const std::int64_t archiveType = GetArchiveTypeID();
    bool ok = imageType != 0 && mediaType != 0 && archiveType != 0;

    // The list's items by key, so that a format keeps one item however often this runs.
    std::map<std::string, std::int64_t> items;
    std::vector<MetadataLookupItem> listed;
    if (formatListId != 0 && GetLookupListItemList(formatListId, listed))
        for (const MetadataLookupItem& item : listed)
            items.emplace(item.key, item.itemId);
    auto itemOf = [&](const PlugInFormat& format) -> std::int64_t {
        if (formatListId == 0)
            return 0;
        const std::string key = std::to_string(static_cast<std::int32_t>(format.formatCode));
        if (auto it = items.find(key); it != items.end())
            return it->second;
        MetadataLookupItem item;
        item.lookupListId = formatListId;
        item.key = key;
        item.value = format.name;
        if (!AddLookupListItem(item))
            return 0;
        items.emplace(key, item.itemId);
        return item.itemId;
    };

    CatalogFileTypeMatcher matcher(*this);
    if (!matcher.Load())
        ok = false;
    struct Retype {
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::int64_t imageTypeItem = 0;
    };
    std::vector<Retype> retypes;
    // Decoders before archives, so that a name both declare stays the decoder's; the media
    // decoder's formats come after the other decoders' in the image-type list.
    enum Pass { kImages, kMedia, kArchives };
    for (const Pass pass : {kImages, kMedia, kArchives}) {
        const bool archives = pass == kArchives;
        for (const PlugInFormatList& plugIn : plugIns) {
            const Pass own = plugIn.archive ? kArchives : IsMediaPlugIn(plugIn.fileName) ? kMedia : kImages;
            if (own != pass || !matcher.Load())
                continue;
            const std::int64_t assetType = GetAssetTypeIDOfPlugIn(plugIn);
            for (const PlugInFormat& format : plugIn.formats) {
                if (format.name.empty() || format.extensions.empty())
                    continue;
                CatalogFileTypeMatcher::Match match = matcher.Assign(format.name, format.extensions);
                if (match.result == CatalogFileTypeMatcher::kNoMatch) {
                    match.fileTypeId = AddFileType(format.name, format.extensions);
                    if (match.fileTypeId == 0) {
                        ok = false;
                        continue;
                    }
                    matcher.Added(match.fileTypeId, format.name, format.extensions);
                }
                const std::int64_t item = archives ? 0 : itemOf(format);
                // A decoder's type keeps the asset type it was given; every archive type is joined.
                if ((archives || match.result != CatalogFileTypeMatcher::kSameName) && assetType != 0 &&
                    !AttachFileTypeToAssetType(match.fileTypeId, assetType))
                    ok = false;
                if (match.result == CatalogFileTypeMatcher::kTakenOver) {
                    retypes.push_back({match.fileTypeId, match.fileTypeId, item});
                    for (std::int64_t merged : match.merged)
                        retypes.push_back({merged, match.fileTypeId, item});
                }
            }
        }
    }

    // Assets catalogued under a type named after its extension take the format's type and item.
    for (const Retype& retype : retypes) {
        CDBQueryPhraseRec ofType;
        ofType.Set(u"FILE_TP_ID", kPhraseEquals, orquil::text::Utf8ToUtf16(std::to_string(retype.from)), nullptr,
                   nullptr);
        std::vector<std::int64_t> assets;
        if (!QueryAssets({ofType}, assets)) {
            ok = false;
            continue;
        }
        for (std::int64_t assetId : assets) {
            CDBAssetRec change;
            change.ASSET_ID = assetId;
            change.FILE_TP_ID = retype.to;
            change.IMAGE_TYPE = retype.imageTypeItem;
            if (Requests().UpdateFileAndImageTypes(&m_database, &change) != kRequestSucceeded)
                ok = false;
        }
    }

    if (session)
        EndSession();
    return ok;
}
