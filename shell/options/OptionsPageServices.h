#pragma once
// What the option pages use of the rest of the program: the application-wide group, the decoder
// plug-ins, the browse data manager and the folder picker. The program sets them at start-up;
// tests replace them. The field pickers are in OptionsFieldPickers.h.

#include "core/LockedSharedRef.h"
#include "core/ShellItemList.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

class CDataManager;
class CGlobalOptions;
class QWidget;

namespace orquil::options {

/// What the pages ask of the browse data manager.
class IOptionsDataManager {
public:
    virtual ~IOptionsDataManager() = default;
    virtual void SetGenerateHighQualityThumbs(int on) = 0;
};

/// The pages' view of a frame's data manager; null without one.
std::unique_ptr<IOptionsDataManager> MakeOptionsDataManager(CDataManager* manager);

using GlobalOptionsSource = std::function<LockedSharedRef<CGlobalOptions>()>;
void SetOptionsGlobalOptionsSource(GlobalOptionsSource source);
/// The application-wide group; an empty holder when the program set none.
LockedSharedRef<CGlobalOptions> GetOptionsGlobalOptions();

/// Tells the loaded decoders to read their settings again (the program hands in its plug-in
/// manager's ReloadDecoderOptions); nothing when unset.
using DecoderOptionsReloader = std::function<void()>;
void SetOptionsDecoderReloader(DecoderOptionsReloader reloader);
void ReloadDecoderOptions();

/// A folder picker: 1 and the chosen folder, or 0 when cancelled.
using OptionsFolderPicker =
    std::function<int(QWidget* owner, const std::u16string& title, LPCITEMIDLIST start, UniquePidl& chosen)>;
/// An empty picker restores the program's own.
void SetOptionsFolderPicker(OptionsFolderPicker picker);
int PickOptionsFolder(QWidget* owner, const std::u16string& title, LPCITEMIDLIST start, UniquePidl& chosen);
/// The Pictures folder, else the Documents folder; null when neither exists.
UniquePidl OptionsMyPicturesPidl();
/// The folder's file-system path, or its display name when it has none.
std::u16string OptionsFolderText(LPCITEMIDLIST list);

} // namespace orquil::options
