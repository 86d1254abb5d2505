// The plug-in host and image documents behind the kind tests.

#include "filemodel/EntryServices.h"

#include "imageio/Image.h"
#include "imageio/SaverPaths.h"
#include "platform/base/Text.h"
#include "plugins/AM_PlugIn.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/PlugInInfoCopy.h"
#include "plugins/PlugInManager.h"

namespace {

// The size is that of the whole character array, not the length of the text in it.
std::u16string FormatText(const char* field, std::size_t size)
{
    return orquil::text::Utf8ToUtf16(FieldText(field, size));
}

// Adds one plug-in's formats as a single list. A plug-in that is disabled, excluded or without
// format information adds nothing, but one with information and zero formats still adds an empty
// list.
void AddFormatList(std::vector<PlugInFormatList>& lists, const PlugIn& plugIn, const FormatInfoCopy* info,
                   bool archive)
{
    if (info == nullptr || !plugIn.IsEnabled() || plugIn.IsExcluded())
        return;
    PlugInFormatList list;
    list.fileName = plugIn.GetFileName();
    list.archive = archive;
    for (std::size_t i = 0; i < info->Count(); ++i) {
        const IDP_FormatInfo& format = info->Format(i).info;
        PlugInFormat entry;
        entry.formatCode = format.formatId;
        entry.name = FormatText(format.description, sizeof format.description);
        if (entry.name.empty())
            entry.name = FormatText(format.shortName, sizeof format.shortName);
        // Joined with commas and no spaces: jpg and jpeg become "jpg,jpeg".
        for (const std::string& extension : info->Extensions(i)) {
            if (!entry.extensions.empty())
                entry.extensions += u',';
            entry.extensions += orquil::text::Utf8ToUtf16(extension);
        }
        list.formats.push_back(std::move(entry));
    }
    lists.push_back(std::move(list));
}

// Holds no data of its own: format questions go to the plug-in manager on each call, so one shared
// instance serves all callers.
class PlugInFormatHost final : public IAssetFormatHost {
public:
    std::uint32_t CheckFileExtension(const std::u16string& name) override
    {
        const std::u16string extension = orquil::saving::ExtensionOf(name);
        // A name without an extension yields 1 without asking the manager.
        if (extension.empty())
            return 1;
        return ThePlugInManager().GetFormatIdForExtension(extension);
    }

    bool GetFormatFlags(std::uint32_t formatCode, std::uint32_t& flags) override
    {
        int index = -1;
        ID_PlugIn* decoder = ThePlugInManager().FindDecoderByFormatId(formatCode, &index);
        const FormatInfoCopy* info = decoder ? decoder->GetInfo() : nullptr;
        // The sign is tested before the cast, since -1 as size_t would be a huge index. On failure
        // flags keeps the caller's value.
        if (info == nullptr || index < 0 || static_cast<std::size_t>(index) >= info->Count())
            return false;
        flags = info->Format(static_cast<std::size_t>(index)).info.flags;
        // The RAW plug-in's formats are camera formats whatever their flag words say.
        if (IsRawDecoderPlugIn(decoder))
            flags |= 0x20;
        return true;
    }

    bool IsArchiveExtension(const std::u16string& name) override
    {
        const std::u16string extension = orquil::saving::ExtensionOf(name);
        return !extension.empty() && ThePlugInManager().IsArchiveExtension(extension);
    }

    COLORREF GetFormatColour(std::uint32_t formatCode) override
    {
        return ThePlugInManager().GetFormatColor(formatCode);
    }

    std::vector<GUID> GetFormatMetadataKinds(std::uint32_t formatCode) override
    {
        int index = -1;
        ID_PlugIn* decoder = ThePlugInManager().FindDecoderByFormatId(formatCode, &index);
        const FormatInfoCopy* info = decoder ? decoder->GetInfo() : nullptr;
        if (info == nullptr || index < 0 || static_cast<std::size_t>(index) >= info->Count())
            return {};
        const IDP_FormatInfoS& format = info->Format(static_cast<std::size_t>(index));
        // Pointer and count are both checked because the range below is built straight from them.
        // The result is a copy, independent of the plug-in's record.
        if (format.kinds == nullptr || format.kindCount <= 0)
            return {};
        return std::vector<GUID>(format.kinds, format.kinds + format.kindCount);
    }

    // Decoders come first, then archivers, each group in the manager's order; the last argument
    // marks which group a list belongs to.
    std::vector<PlugInFormatList> GetPlugInFormatLists() override
    {
        std::vector<PlugInFormatList> lists;
        for (ID_PlugIn* decoder : ThePlugInManager().GetDecoderPlugIns())
            AddFormatList(lists, *decoder, decoder->GetInfo(), false);
        for (AM_PlugIn* archiver : ThePlugInManager().GetArchivers())
            AddFormatList(lists, *archiver, archiver->GetInfo(), true);
        return lists;
    }

    bool HasEncoderForExtension(const std::u16string& extension) override
    {
        return !extension.empty() && ThePlugInManager().FindEncoderForExtension(extension) != nullptr;
    }

    bool ReadImageInfo(const std::u16string& path, const std::u16string& developSettings,
                       AssetImageInfo& info) override
    {
        Image image(path.c_str(), 0);
        // Must come before ReadImageInfoOf, which opens the image. The length is counted in UTF-16
        // units, not characters.
        if (!developSettings.empty())
            image.SetDevelopSettings(developSettings.c_str(), static_cast<std::int32_t>(developSettings.size()));
        return ReadImageInfoOf(image, info);
    }

    // Opens the image only if the caller has not, and leaves it open afterwards. When opening
    // fails, info is not touched. Size and depth describe page 0 only, even when pageCount is
    // larger.
    bool ReadImageInfoOf(Image& image, AssetImageInfo& info) override
    {
        if (!image.IsOpen() && image.Open() != 0)
            return false;
        info.formatCode = image.GetFormatCode();
        info.width = image.GetNativeWidth(0);
        info.height = image.GetNativeHeight(0);
        info.bitsPerPixel = image.GetBitsPerPixel(0);
        info.pageCount = image.GetPageCount();
        info.infoFlags = image.GetInfoFlags();
        info.decodedByRawPlugIn = IsRawDecoderPlugIn(image.GetDecoder());
        info.hasColorProfile = image.SupportsColorProfile();
        int angle = 0;
        int value = 0;
        // The angle is stored whether or not the query succeeds, so read orientationKnown before
        // relying on orientation. The second value is not passed on.
        info.orientationKnown = image.QueryOrientation(&angle, &value);
        info.orientation = angle;
        return true;
    }
};

} // namespace

// Built on the first call and kept until the program ends; callers borrow the reference and must
// not delete it.
IAssetFormatHost& ThePlugInFormatHost()
{
    static PlugInFormatHost host;
    return host;
}

// Works directly on the disk path and reports through alreadyExisted as well as the returned code.
int IVirtualFolder::CreateSubfolder(const std::u16string& path, bool& alreadyExisted)
{
    return orquil::saving::CreateFolderOnDisk(path, alreadyExisted);
}

bool IVirtualFolder::ItemExists(const std::u16string& path)
{
    return orquil::saving::PathExists(path);
}

// Asks the five single questions with the same arguments and writes all five outputs, so callers
// need not preset them. A change to one of those answers shows up here without further edits.
void IVirtualFolder::GetCapabilities(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path,
                                     int& canDelete, int& canRename, int& canMove, int& canCopy, int& fileSystem)
{
    canDelete = CanDelete(shellFolder, list, path);
    canRename = CanRename(shellFolder, list, path);
    canMove = CanMove(shellFolder, list, path);
    canCopy = CanCopy(shellFolder, list, path);
    fileSystem = IsFileSystem(shellFolder, list, path);
}
