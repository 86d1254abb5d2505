/*
 * Connects the Manage frames' share command to the online frame of the same family. Each hook
 * starts from the browser, finds the family's online frame through the application and uses that
 * frame's manager, sharing or content. The hooks never create an online frame; where none exists
 * they report false or do nothing.
 */
#include "app/frames/BrowserShareOnline.h"

#include "app/frames/COrquilAppFrames.h"
#include "app/frames/StandInFrames.h"
#include "manage/CBrowser.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "online/mode/COnlineFrameContent.h"
#include "online/mode/sharing/OnlineStatusAndSharing.h"
#include "online/transfer/COnlineManager.h"

namespace orquil::app {

namespace {

bool FamilySignedIn(CBrowser& browser)
{
    COrquilAppFrames* app = COrquilAppFrames::Get();
    // The false argument keeps a mere state query from opening an online frame.
    COnlineFrameWnd* online = app ? app->GetOnlineFrameOfBrowser(&browser, false) : nullptr;
    COnlineManager* manager = online ? online->GetOnlineManager() : nullptr;
    return manager && manager->IsSignedIn();
}

void ShareFromBrowser(CBrowser& browser, const CDirRefTable& selection)
{
    COrquilAppFrames* app = COrquilAppFrames::Get();
    COnlineFrameWnd* online = app ? app->GetOnlineFrameOfBrowser(&browser, false) : nullptr;
    OnlineStatusAndSharing* sharing = online ? online->GetStatusAndSharing() : nullptr;
    if (!sharing)
        return;
    // The paths are copied before the sign-in, so what is shared is the selection as it stood when
    // the command ran. Null entries are dropped.
    std::vector<std::u16string> paths;
    for (int i = 0; i < selection.GetCount(); ++i)
        if (const DirEntryRefCountPtr entry = selection.GetAt(i))
            paths.push_back(entry->GetPath());
    // The session may have ended since the command was offered: the user signs in again first.
    if (sharing->SignInForSharing(&browser))
        sharing->ShareFiles(paths, &browser);
}

bool SignOutFamily(CBrowser& browser)
{
    COrquilAppFrames* app = COrquilAppFrames::Get();
    COnlineFrameWnd* online = app ? app->GetOnlineFrameOfBrowser(&browser, false) : nullptr;
    COnlineFrameContent* content = online ? online->GetContent() : nullptr;
    if (!content)
        return false;
    // The sign-out is posted, so true means that it was requested, not that it has finished.
    PostMessageW(content->GetSafeHwnd(), WM_ONLINE_SIGN_OUT, 0, 0);
    return true;
}

} // namespace

void InstallBrowserShareOnline(bool on)
{
    // Stays empty when on is false, which replaces all three hooks at once.
    CBrowser::ShareOnlineHooks hooks;
    if (on) {
        hooks.sessionActive = &FamilySignedIn;
        hooks.share = &ShareFromBrowser;
        hooks.signOut = &SignOutFamily;
    }
    CBrowser::SetShareOnlineHooks(std::move(hooks));
}

} // namespace orquil::app
