// The map pane's commands, help by the focused pane, release notes, signing out of the online
// service, the options dialog at the category page and the file-association check.
#include "manage/CBrowser.h"

#include "shell/options/OptionsPageServices.h"
#include "core/FileAssociationCheck.h"
#include "shell/services/ShellConstants.h"
#include "manage/CFramePaneBar.h"
#include "browser/geotag/GeoTagItem.h"
#include "core/CFeatureTable.h"
#include "core/MessageBoxes.h"
#include "filemodel/data/CDataManager.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/GlobalOptions.h"
#include "options/OnlineOptions.h"
#include "platform/base/Text.h"
#include "platform/kernel/Process.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/HelpPages.h"

#include <QDockWidget>
#include <QProcess>
#include <QThread>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

namespace {

constexpr int kMapFeature = 1;
constexpr UINT kRemoveGeotagsQuestion = 22265;
constexpr UINT kHelpCaption = 1034;
constexpr int kCategoryOptionsPage = 130;
constexpr int kHelpIndex = 2874;
// Appended to kProgramRegistryKey, hence the leading backslash. The same holds for the exchange
// key below.
const char16_t kMapSubKey[] = u"\\Map";
// The desktop display program and the key the two programs exchange the folder through.
constexpr char kDisplayProgramName[] = "OrquilVL";
constexpr char16_t kDisplayWindowClass[] = u"OrquilVLVantor7";
const char16_t kDisplayExchangeSubKey[] = u"\\VitrelleExchange";
// How long the display program is given to answer with the window it brought up.
constexpr int kDisplayAnswerMs = 200;
constexpr DWORD kDisplayShowFolder = WM_USER + 11;
constexpr DWORD kDisplayShowFolderCode = 9;
// Compared with GetKind in DisplayProgramTakesScope; folders of these two kinds are not handed to
// the display program.
constexpr DWORD kEntryKindPortable = 8;
constexpr DWORD kEntryKindSearch = 14;

// Declared ahead because the helpers below use it, while its body stands in the second unnamed
// namespace near the end. Both blocks are the same namespace.
CBrowser::PopupMenuServices& HelpServices();

// The link names the running executable, so "/opt/app/bin/prog" gives "/opt/app/bin". The error
// code keeps a failed read from throwing; the result is then an empty path, and names joined to it
// become relative to the working folder.
std::filesystem::path HelpProgramFolder()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

// An installed openHelp service takes the topic instead of the help pages. Otherwise the number is
// passed on as decimal text, 21 as "21".
void OpenHelpTopic(HWND owner, int topic)
{
    const CBrowser::PopupMenuServices& services = HelpServices();
    if (services.openHelp) {
        services.openHelp(topic);
        return;
    }
    orquil::dialogs::ShowHelpTopic(owner, orquil::text::Utf8ToUtf16(std::to_string(topic)));
}

// Creates the key when it is missing, then sets one value. The size is in bytes, and for text it
// has to include the terminating null. The result is false when either the key or the value fails.
bool WriteHelpUserValue(const std::u16string& path, const char16_t* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool written =
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

// Whether the next start signs in on its own ("OnlineLoggedInStateAtLaunch" of the online key).
bool SignsInAtLaunch()
{
    const std::u16string path = std::u16string(kProgramRegistryKey) + kOnlineOptionsSubKey;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    const bool read = RegQueryValueExW(key, u"OnlineLoggedInStateAtLaunch", nullptr, &type,
                                       reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    // A missing key, a missing value, another type or another size all count as not signing in.
    return read && type == REG_DWORD && size == sizeof value && value != 0;
}

// The fallback also steps in when the bundle yields an empty text, so a message box does not
// appear without its question.
std::u16string HelpText(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

} // namespace

// ---- The map ----

bool CBrowser::SaveMapPosition()
{
    // The map window saves the view its page reports.
    if (m_mapBar && m_mapBar->SaveMapView())
        return true;
    // Reached when the map window did not save the view itself. The mapView service can then
    // supply one, but only once the page is loaded.
    if (!m_mapBar || !m_mapBar->IsPageLoaded() || !HelpServices().mapView)
        return false;
    const std::optional<MapView> view = HelpServices().mapView();
    if (!view)
        return false;
    const std::u16string path = std::u16string(kProgramRegistryKey) + kMapSubKey;
    // The zoom level is stored whole; a level the map cannot have is not stored at all.
    if (!std::isfinite(view->zoom) || view->zoom < 0 || view->zoom > std::numeric_limits<DWORD>::max())
        return false;
    const DWORD zoom = static_cast<DWORD>(view->zoom);
    static_assert(sizeof(double) == 8);
    bool written = WriteHelpUserValue(path, u"CenterLat", REG_BINARY, &view->latitude, sizeof(double));
    // The call stands left of "&& written" so that a failed value does not keep the later ones
    // from being tried. The result is true only when all four were written.
    written = WriteHelpUserValue(path, u"CenterLng", REG_BINARY, &view->longitude, sizeof(double)) && written;
    written = WriteHelpUserValue(path, u"Zoom", REG_DWORD, &zoom, sizeof zoom) && written;
    written = WriteHelpUserValue(path, u"Type", REG_DWORD, &view->type, sizeof view->type) && written;
    return written;
}

// Every selected entry has to qualify. ID_MAP_GEOTAG_SELECTION needs entries without a position
// that can take one, any other id needs entries that have one. With two of three entries
// positioned, both answers are false. An empty selection is refused too.
bool CBrowser::MapSelectionAllows(UINT id)
{
    if (!IsFeatureEnabled(kMapFeature))
        return false;
    CDirRefTable selected;
    GetEntries(kSourceFileList, selected, 1);
    if (selected.GetSize() == 0)
        return false;
    // Each of the two services, when installed, replaces the matching question to the item below.
    // They are independent: one may be set without the other.
    const auto& gps = HelpServices().gpsPosition;
    const auto& canGeotag = HelpServices().canGeotag;
    for (int i = 0; i < selected.GetSize(); ++i) {
        const DirEntryRefCountPtr& entry = selected.GetAt(i);
        // The map reads and writes positions as these items do, so the commands judge by them too,
        // by what is known already: this runs at every update, and a select-all may hold thousands.
        GeoTagDirEntryItem item(entry, nullptr, true);
        double latitude = 0, longitude = 0;
        const bool positioned = gps ? gps(entry).has_value() : item.ReadLocation(latitude, longitude);
        if (id != ID_MAP_GEOTAG_SELECTION) {
            if (!positioned)
                return false;
        } else if (positioned || !(canGeotag ? canGeotag(entry) : item.CanGeotag())) {
            return false;
        }
    }
    return true;
}

// Showing and geotagging need a visible, loaded map page and are put off until it is there.
// Removing positions asks first and then goes straight to the map pane, without bringing it into
// view.
void CBrowser::RunMapCommand(UINT id)
{
    if (!m_mapBar)
        return;
    if (id == MAP_REMOVEGEOTAGS) {
        const std::u16string question = HelpText(kRemoveGeotagsQuestion, u"Remove the GPS positions of the selection?");
        if (MessageBoxW(GetSafeHwnd(), question.c_str(), HelpText(kHelpCaption, u"").c_str(),
                        MB_YESNO | MB_ICONQUESTION) == IDYES)
            m_mapBar->RunCommand(MAP_REMOVEGEOTAGS);
        return;
    }
    if (m_mapBar->isHidden())
        ExecuteCommand(VIEW_MAP);
    // VIEW_MAP may leave the pane hidden, so its state is checked again and the pane is shown
    // directly.
    if (m_mapBar->isHidden())
        m_mapBar->setVisible(true);
    // A page that has just been opened may still be loading, so the command is handed over to be
    // run once loading is done.
    if (m_mapBar->IsPageLoaded())
        m_mapBar->RunCommand(id);
    else
        RunMapCommandWhenLoaded(id);
}

// ---- Help ----

int CBrowser::GetHelpTopicOfFocusedPane()
{
    // The file list is the one pane with two topics: a scope mode with bit 0x10 set, such as 0x12,
    // gives 28, and 0x02 gives 20. Other panes, or no focused pane, give 0, the number
    // HELP_TABLEOFCONTENTS uses as well.
    switch (GetFocusedPane()) {
    case kPaneFolderTree: return 21;
    case kPaneCategories: return 22;
    case kPaneCalendar: return 23;
    case kPaneImageBasket: return 27;
    case kPaneBurnBasket: return 70;
    case kPaneFileList: return (GetScopeMode() & 0x10) ? 28 : 20;
    case kPaneSearch: return 24;
    case kPaneProperties: return 26;
    default: return 0;
    }
}

void CBrowser::OnHelpContents()
{
    OpenHelpTopic(GetSafeHwnd(), GetHelpTopicOfFocusedPane());
}

// ---- Commands ----

void CBrowser::RegisterHelpCommands()
{
    OnCommand(MAP_SAVEPOSITION, [this] { SaveMapPosition(); });
    OnUpdateCommandUI(MAP_SAVEPOSITION, [this](CCmdUI* state) {
        // Saving is offered only with a loaded page, without which there is no view to store.
        state->Enable(IsFeatureEnabled(kMapFeature) && m_mapBar && m_mapBar->IsPageLoaded() ? TRUE : FALSE);
    });
    for (UINT id : {ID_MAP_SHOW_SELECTION, MAP_REMOVEGEOTAGS, ID_MAP_GEOTAG_SELECTION}) {
        // The id is captured by value because the handler runs long after the loop variable is
        // gone.
        OnCommand(id, [this, id] { RunMapCommand(id); });
        OnUpdateCommandUI(id, [this, id](CCmdUI* state) {
            // Removing follows showing: both need a position on every selected entry.
            state->Enable(MapSelectionAllows(id == MAP_REMOVEGEOTAGS ? ID_MAP_SHOW_SELECTION : id) ? TRUE : FALSE);
        });
    }

    OnCommand(HELP_CONTENTS, [this] { OnHelpContents(); });
    OnCommand(HELP_TABLEOFCONTENTS, [this] { OpenHelpTopic(GetSafeHwnd(), 0); });
    OnCommand(HELP_RELEASENOTES, [this] {
        // The notes are looked for beside the executable, so they do not depend on the working
        // folder.
        const std::u16string notes = (HelpProgramFolder() / "ReleaseNotes.rtf").u16string();
        const bool opened = HelpServices().shellOpen ? HelpServices().shellOpen(notes) : ShellOpenFile(GetSafeHwnd(), notes);
        if (!opened) {
            const std::u16string text = HelpText(21077, u"The page could not be opened.");
            MessageBoxW(GetSafeHwnd(), text.c_str(), HelpText(kHelpCaption, u"").c_str(), MB_OK | MB_ICONERROR);
        }
    });
    OnCommand(ID_APP_ABOUT, [this] {
        AboutBoxParams params;
        params.parentWindow = this;
        params.modeless = 1;
        params.productName = HelpText(kHelpCaption, u"Orquil Vantor 7");
        ShowAboutBox(params);
    });
    // These have no address: they are kept enabled and do nothing.
    for (UINT id : {UPDATES_SUBSCRIBE, static_cast<UINT>(kHelpIndex)})
        OnCommand(id, [] {});

    OnCommand(CTM_OPTIONS, [this] {
        // The focus moves to the category pane after RunOptionsDialog returns, if that pane
        // exists.
        RunOptionsDialog(static_cast<UINT>(kCategoryOptionsPage));
        if (QDockWidget* pane = GetPane(VIEW_CATEGORYTREE))
            pane->setFocus(Qt::OtherFocusReason);
    });
    OnCommand(ONLINE_SIGNOUT, [this] {
        // A signOut service that returns true has dealt with the command, and the stored sign-in
        // state is left alone here.
        if (const ShareOnlineHooks& hooks = GetShareOnlineHooks(); hooks.signOut && hooks.signOut(*this))
            return;
        // Without an online frame, the next start begins signed out: the frame's own group forgets
        // the automatic sign-in too, or saving it would bring it back.
        if (COptions* options = GetFrameOptions()) {
            // The guard lives only in this block, so the options are unlocked again before
            // ResetAutoSignIn runs. If they cannot be locked, only that call takes effect.
            LockedSharedRef<COnlineOptions> ref = options->GetOnlineOptions();
            auto guard = ref.GetGuard();
            if (COnlineOptions* online = guard.Lock())
                online->OnlineLoggedInStateAtLaunch = 0;
        }
        COnlineOptions::ResetAutoSignIn(kProgramRegistryKey);
    });
    // Signing out does something only for a session of this family or a start that would sign in.
    OnUpdateCommandUI(ONLINE_SIGNOUT, [this](CCmdUI* state) {
        const ShareOnlineHooks& hooks = GetShareOnlineHooks();
        // Either condition is enough. The registry is read at each update, so the command goes
        // grey once the automatic sign-in is cleared and no session is active.
        const bool session = hooks.sessionActive && hooks.sessionActive(*this);
        state->Enable(session || SignsInAtLaunch() ? TRUE : FALSE);
    });
    OnCommand(GO_DEFAULTFOLDER, [this] { BrowseDefaultFolder(); });
    OnCommand(VIEW_VITRELLE, [this] { ShowInDisplayProgram(); });
    OnUpdateCommandUI(VIEW_VITRELLE, [this](CCmdUI* state) { state->Enable(DisplayProgramTakesScope() ? TRUE : FALSE); });
    for (UINT id : {TOOLS_FILEASSOCIATIONS, TOOLS_DEFAULTPROGRAMS}) {
        // Both commands run the same check.
        OnCommand(id, [this] {
            AssociationCheckSetup setup;
            setup.viewerProgram = HelpProgramFolder() / "OrquilVXVantor7";
            setup.displayName = "Orquil Vantor 7";
            if (HelpServices().imageMimeTypes)
                setup.mimeTypes = HelpServices().imageMimeTypes();
            // The types come only from the imageMimeTypes service; without it, or with an empty
            // list from it, there is nothing to check.
            if (setup.mimeTypes.empty())
                return;
            LockedSharedRef<CGlobalOptions> global = orquil::options::GetOptionsGlobalOptions();
            // Stays 1 when the options cannot be locked.
            std::int32_t verify = 1;
            {
                // The inner block ends the guard before the check, which may put a question to the
                // user. The options are therefore not locked while the box waits for an answer.
                auto guard = global.GetGuard();
                if (CGlobalOptions* values = guard.Lock())
                    verify = static_cast<std::int32_t>(values->VerifyFileAssocs);
            }
            const HWND self = GetSafeHwnd();
            const auto ask = [self] {
                const std::u16string text =
                    HelpText(46020, u"Other programs open some picture types. Open them with this program?");
                return MessageBoxW(self, text.c_str(), HelpText(kHelpCaption, u"").c_str(), MB_YESNO | MB_ICONQUESTION);
            };
            if (VerifyFileAssociations(setup, verify, ask) != 0)
                return;
            // Locked a second time to store the setting, and only after a check that returned 0.
            // Any other result leaves the option as it was.
            auto guard = global.GetGuard();
            if (CGlobalOptions* values = guard.Lock())
                values->VerifyFileAssocs = static_cast<DWORD>(verify);
        });
    }
}

// Goes to the folder from the browser options, or to a computed default when none is stored. An
// empty path, a missing data manager or a path without an entry ends it without a message.
void CBrowser::BrowseDefaultFolder()
{
    std::u16string folder;
    // Kept apart from the path, because a stored folder that has no path must not fall through to
    // the default.
    bool stored = false;
    if (COptions* options = GetFrameOptions()) {
        // The guard ends with this block, so the options are unlocked before browsing starts.
        auto ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        if (CBrowserOptions* values = guard.Lock()) {
            std::string native;
            stored = values->DefaultFolderPIDL != nullptr;
            if (stored && SHGetDesktopFolder()->PathOf(values->DefaultFolderPIDL.get(), native))
                folder = orquil::text::Utf8ToUtf16(native);
        }
    }
    // Nothing stored: the program's default, the Pictures folder or else the Documents folder.
    // A stored folder without a path stays the user's choice, with nothing to browse.
    if (!stored) {
        std::string native;
        if (const UniquePidl computed = orquil::options::OptionsMyPicturesPidl();
            computed && SHGetDesktopFolder()->PathOf(computed.get(), native))
            folder = orquil::text::Utf8ToUtf16(native);
    }
    CDataManager* manager = GetDataManager();
    if (folder.empty() || !manager)
        return;
    const DirEntryRefCountPtr entry = manager->GetDirEntryFromPath(folder, {});
    if (entry.IsNull())
        return;
    CDirRefTable folders;
    folders.Add(entry);
    BrowseFolders(folders, 0, 0);
}

// Decides whether the display command is enabled. The scope must hold exactly one folder; null
// entries and items that are not folders are not counted, so one folder beside two files still
// passes.
bool CBrowser::DisplayProgramTakesScope()
{
    DirEntryRefCountPtr folder;
    int folderCount = 0;
    for (const DirEntryRefCountPtr& entry : m_scope) {
        if (entry.IsNull() || !entry->IsFolder(0))
            continue;
        // Counting goes on after the first folder, since a second one has to lead to refusal.
        if (folderCount++ == 0)
            folder = entry;
    }
    // The count is tested first: only with a count of 1 is the folder known to be set, and the
    // tests after it dereference it.
    if (folderCount != 1 || folder->IsSpecialRoot() || folder->IsShellLibrary() || folder->IsOfflineDiscFolder())
        return false;
    const DirEntryRefCountPtr parent = folder->GetParent();
    if (!parent.IsNull() && parent->IsArchiveFolder())
        return false;
    const auto kind = static_cast<DWORD>(folder->GetKind());
    return kind != kEntryKindPortable && kind != kEntryKindSearch;
}

// Hands the folder over through the registry and announces it with a posted message. A program
// that was already running gets a short time to answer through the same key, and its answer is
// then cleared.
void CBrowser::ShowInDisplayProgram()
{
    HWND window = FindWindowW(kDisplayWindowClass, nullptr);
    // Noted before the start below fills in the window, because only a program that was already
    // running is waited for.
    const bool started = !window;
    if (!window) {
        const std::filesystem::path program = HelpProgramFolder() / kDisplayProgramName;
        if (!QProcess::startDetached(QString::fromStdString(program.string()), {QStringLiteral("/nodefaultfolder")},
                                     QString::fromLatin1(orquil::kChildWorkingFolder)))
            return;
        window = FindWindowW(kDisplayWindowClass, nullptr);
        if (!window)
            return;
    }
    // The first folder of the scope is taken. The rule that enables the command allows exactly
    // one, so there is no choice to make.
    std::u16string folder;
    for (const DirEntryRefCountPtr& entry : m_scope) {
        if (!entry.IsNull() && entry->IsFolder(0)) {
            folder = entry->GetPath(false);
            break;
        }
    }
    const std::u16string exchange = std::u16string(kProgramRegistryKey) + kDisplayExchangeSubKey;
    // Written before the message is posted, so that the folder is in place when the message
    // arrives. The size counts the terminating null: a path of 10 characters takes 22 bytes.
    WriteHelpUserValue(exchange, u"Folder", REG_SZ, folder.c_str(),
                       static_cast<DWORD>((folder.size() + 1) * sizeof(char16_t)));
    // Posting returns at once and brings no result back, which is why the answer travels through
    // the registry.
    PostMessageW(window, kDisplayShowFolder, kDisplayShowFolderCode, 0);
    if (started)
        return;
    // A running program writes the window it brought up; the value is spent once read, so that
    // a stale one never raises a window the next time.
    QThread::msleep(kDisplayAnswerMs);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, exchange.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // Starts at zero, and zero also stands for no answer: an absent value, another type or a
    // cleared value all end the method below.
    DWORD shown = 0;
    DWORD type = 0;
    DWORD size = sizeof shown;
    const bool answered = RegQueryValueExW(key, u"HWND", nullptr, &type, reinterpret_cast<BYTE*>(&shown), &size) ==
                              ERROR_SUCCESS &&
                          type == REG_DWORD && shown != 0;
    RegCloseKey(key);
    if (!answered)
        return;
    const DWORD none = 0;
    // A zero in place of the spent value makes the next read count as unanswered until the program
    // writes again.
    WriteHelpUserValue(exchange, u"HWND", REG_DWORD, &none, sizeof none);
}

namespace {

// Fetches the services at each call and hands out a reference, so the handlers registered above
// see services installed after registration.
CBrowser::PopupMenuServices& HelpServices()
{
    return CBrowser::GetPopupMenuServices();
}

} // namespace

void CBrowser::OnCustomizeHelp(int page)
{
    // The keyboard page has a page of its own; the bars and commands share the customising page.
    constexpr int kKeyboardPage = 2;
    constexpr int kKeyboardTopic = 18500;
    constexpr int kCustomizeTopic = 29;
    // Page 2 opens topic 18500; any other page number, such as 0 or 1, opens topic 29.
    OpenHelpTopic(GetSafeHwnd(), page == kKeyboardPage ? kKeyboardTopic : kCustomizeTopic);
}
