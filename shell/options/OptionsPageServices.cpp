/*
 * Gives the option pages what lies outside them through replaceable functions held in one shared
 * state, and turns shell item lists into folder texts. The functions are looked up at the time of
 * the call, so one set later takes effect from the next call. An empty slot has a fallback: an
 * empty reference, no action, or the shell's folder browser.
 */
#include "shell/options/OptionsPageServices.h"

#include "core/ui/ShellLibraryHelper.h"
#include "filemodel/data/CDataManager.h"
#include "options/GlobalOptions.h"
#include "platform/base/CString.h"
#include "platform/base/SpecialFolders.h"

#include <QString>

namespace orquil::options {

namespace {

struct OptionsPageServiceState {
    GlobalOptionsSource globalOptions;
    DecoderOptionsReloader decoderReloader;
    OptionsFolderPicker folderPicker;
};

OptionsPageServiceState& PageServices()
{
    static OptionsPageServiceState state;
    return state;
}

// Forwards to a manager it does not own and which must outlive it. m_manager is not tested for
// null, because MakeOptionsDataManager refuses a null manager.
class CFrameOptionsDataManager final : public IOptionsDataManager {
public:
    explicit CFrameOptionsDataManager(CDataManager* manager) : m_manager(manager) {}
    void SetGenerateHighQualityThumbs(int on) override { m_manager->SetScanDisplayFlag(on); }

private:
    CDataManager* m_manager;
};

} // namespace

std::unique_ptr<IOptionsDataManager> MakeOptionsDataManager(CDataManager* manager)
{
    if (!manager)
        return nullptr;
    return std::make_unique<CFrameOptionsDataManager>(manager);
}

void SetOptionsGlobalOptionsSource(GlobalOptionsSource source)
{
    PageServices().globalOptions = std::move(source);
}

LockedSharedRef<CGlobalOptions> GetOptionsGlobalOptions()
{
    const auto& source = PageServices().globalOptions;
    return source ? source() : LockedSharedRef<CGlobalOptions>();
}

void SetOptionsDecoderReloader(DecoderOptionsReloader reloader)
{
    PageServices().decoderReloader = std::move(reloader);
}

void ReloadDecoderOptions()
{
    if (const auto& reloader = PageServices().decoderReloader)
        reloader();
}

void SetOptionsFolderPicker(OptionsFolderPicker picker)
{
    PageServices().folderPicker = std::move(picker);
}

int PickOptionsFolder(QWidget* owner, const std::u16string& title, LPCITEMIDLIST start, UniquePidl& chosen)
{
    if (const auto& picker = PageServices().folderPicker)
        return picker(owner, title, start, chosen);
    LPITEMIDLIST result = nullptr;
    if (!BrowseForFolderPidl(owner, CString(title.c_str()), start, &result, TRUE) || !result)
        return 0;
    // chosen takes over ownership of the list; after a cancelled browse it keeps what it held.
    chosen.reset(result);
    return 1;
}

UniquePidl OptionsMyPicturesPidl()
{
    // Personal is tried only when the pictures folder has no path or its path gives no item list.
    for (const auto folder : {orquil::SpecialFolder::MyPictures, orquil::SpecialFolder::Personal}) {
        const std::filesystem::path path = orquil::SpecialFolderPath(folder);
        if (path.empty())
            continue;
        if (UniquePidl found = PathToPidl(QString::fromStdString(path.string()).toStdU16String(), nullptr))
            return found;
    }
    return nullptr;
}

std::u16string OptionsFolderText(LPCITEMIDLIST list)
{
    if (!list)
        return {};
    const auto desktop = SHGetDesktopFolder();
    std::string native;
    // A file system path is preferred; an item without one falls back to its display name, and
    // with neither the text is empty.
    if (desktop && desktop->PathOf(list, native) && !native.empty())
        return QString::fromStdString(native).toStdU16String();
    if (desktop) {
        if (auto name = ShellFolderGetDisplayName(*desktop, list, SHGDN_NORMAL))
            return *name;
    }
    return {};
}

} // namespace orquil::options
