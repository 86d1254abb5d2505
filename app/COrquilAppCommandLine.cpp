// The command line of the main program and the requests other instances forward.
#include "app/COrquilApp.h"
#include "shell/services/OptionGroupAccess.h"

#include "app/ForwardedRequest.h"
#include "app/SingleInstance.h"

#include "platform/base/DebugOutput.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

constexpr UINT kBusyString = 11;
constexpr UINT kSyncWithoutFolderString = 1078;
constexpr UINT kPrintWithoutFilesString = 1079;
constexpr UINT kNothingToOpenString = 1080;
constexpr UINT kSyncRefusedString = 1081;
constexpr UINT kOtherCatalogueString = 22823;

std::u16string FormattedString(UINT id, std::u16string_view argument)
{
    std::u16string text = orquil::lang::LoadString(id);
    const auto at = text.find(u"%s");
    if (at != std::u16string::npos)
        text.replace(at, 2, argument);
    return text;
}

int ShowCommandLineMessage(const std::u16string& text, UINT type)
{
    const std::u16string title = orquil::lang::LoadString(57344);
    return MessageBoxW(nullptr, text.c_str(), title.c_str(), type);
}

std::u16string ProcessCurrentFolder()
{
    std::error_code error;
    return orquil::text::Utf8ToUtf16(std::filesystem::current_path(error).string());
}

bool HasWildcard(std::u16string_view path)
{
    return path.find_first_of(u"*?") != std::u16string_view::npos;
}

std::u16string WithoutExtension(std::u16string_view path)
{
    const auto slash = path.rfind(u'/');
    const auto dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return std::u16string(path);
    return std::u16string(path.substr(0, dot));
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix)
{
    return text.size() >= suffix.size() && orquil::text::EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

} // namespace

bool COrquilApp::StartsOnManageFrame(std::u16string_view commandLine)
{
    return commandLine.find_first_not_of(u' ') == std::u16string_view::npos || !CommandLineFolder(commandLine).empty();
}

std::u16string COrquilApp::CommandLineFolder(std::u16string_view commandLine)
{
    const std::vector<std::u16string> tokens = SplitCommandLine(commandLine);
    if (tokens.size() != 1 || ClassifyCommandLineToken(tokens.front()) != CommandLineSwitch::None)
        return {};
    // As the dispatch classifies it: an existing folder to browse.
    const std::u16string path = NormaliseCommandLinePath(tokens.front(), ProcessCurrentFolder());
    std::error_code error;
    if (path.empty() || !IsBrowseTarget(path) ||
        !std::filesystem::is_directory(std::filesystem::path(orquil::text::Utf16ToUtf8(path)), error))
        return {};
    return path;
}

BOOL COrquilApp::ProcessCommandLine(StartupCommandInfo& info, std::u16string_view commandLine)
{
    IShellFrames* frames = m_frames.get();
    if (!frames)
        return FALSE;

    // Whole-line rules.
    if (commandLine.find_first_not_of(u' ') == std::u16string_view::npos) {
        const HWND browser = frames->NewBrowserFrame(true);
        if (!browser)
            return FALSE;
        frames->BringToFront(browser, false);
        return TRUE;
    }
    const std::vector<std::u16string> tokens = SplitCommandLine(commandLine);
    const bool emptyViewer = std::any_of(tokens.begin(), tokens.end(),
                                         [](const std::u16string& token) { return token == u"/v" || token == u"/V"; });
    if (emptyViewer) {
        if (const HWND viewer = frames->NewViewerFrame(false)) {
            frames->ShowEmptyViewer(viewer);
            frames->BringToFront(viewer, false);
        }
        return TRUE;
    }
    if (orquil::text::EqualsNoCase(commandLine, u"/tray") || orquil::text::EqualsNoCase(commandLine, u"/dde"))
        return TRUE;
    if (orquil::text::EqualsNoCase(commandLine, u"/kill")) {
        frames->CloseAllFrames();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (const HWND tray = GetMainWindow())
            PostMessage(tray, WM_CLOSE, 0, 0);
        return FALSE;
    }

    bool print = false;
    bool alternatePrint = false;
    bool showInBrowser = false;
    bool catalogFlag = false;
    bool edit = false;
    bool develop = false;
    std::u16string syncFolder;
    std::u16string stiDevice;
    std::u16string stiEvent;
    std::vector<std::u16string> pathTokens;

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::u16string& token = tokens[i];
        switch (ClassifyCommandLineToken(token)) {
        case CommandLineSwitch::Print:
            print = true;
            break;
        case CommandLineSwitch::PrintAlternate:
            print = alternatePrint = true;
            break;
        case CommandLineSwitch::Detect: {
            if (frames->IsAcquireWizardOpen())
                return FALSE;
            auto request = std::make_unique<DeviceRequest>();
            if (!ParseDetectSwitch(std::u16string_view(token).substr(8), *request))
                return FALSE;
            return PostDeviceRequest(std::move(request), WM_DEVICE_REQUEST);
        }
        case CommandLineSwitch::StiDevice:
        case CommandLineSwitch::StiEvent: {
            const bool device = ClassifyCommandLineToken(token) == CommandLineSwitch::StiDevice;
            (device ? stiDevice : stiEvent) = token.substr(device ? 11 : 10);
            if (stiDevice.empty() || stiEvent.empty())
                break;
            if (frames->IsAcquireWizardOpen())
                return FALSE;
            auto request = std::make_unique<DeviceRequest>();
            request->kind = DeviceRequest::WiaDevice;
            request->name = stiDevice;
            return PostDeviceRequest(std::move(request), WM_DEVICE_REQUEST);
        }
        case CommandLineSwitch::CreateVaultrine: {
            auto request = std::make_unique<DeviceRequest>();
            if (!ParseCreateVaultrineSwitch(std::u16string_view(token).substr(17), *request))
                return FALSE;
            return PostDeviceRequest(std::move(request), WM_CREATE_OFFLINE_DISC);
        }
        case CommandLineSwitch::FullScreen:
            info.fullScreen = 1;
            break;
        case CommandLineSwitch::SlideShow:
            info.slideShow = 1;
            break;
        case CommandLineSwitch::SequenceForward:
        case CommandLineSwitch::SequenceReverse:
        case CommandLineSwitch::SequenceRandom:
            info.sequenceGiven = 1;
            info.sequenceOrder = static_cast<std::int32_t>(ClassifyCommandLineToken(token)) -
                                 static_cast<std::int32_t>(CommandLineSwitch::SequenceForward);
            break;
        case CommandLineSwitch::Sync:
            if (i + 1 >= tokens.size()) {
                ShowCommandLineMessage(orquil::lang::LoadString(kSyncWithoutFolderString), MB_OK);
                return FALSE;
            }
            syncFolder = tokens[++i];
            if (syncFolder.size() > kMaxCommandLinePath) {
                ShowCommandLineMessage(orquil::lang::LoadString(kSyncWithoutFolderString), MB_OK);
                return FALSE;
            }
            break;
        case CommandLineSwitch::Develop:
            if (!frames->CanStartEditSession())
                return FALSE;
            edit = develop = true;
            break;
        case CommandLineSwitch::Edit:
            if (!frames->CanStartEditSession())
                return FALSE;
            edit = true;
            break;
        case CommandLineSwitch::ShowInBrowser:
            showInBrowser = true;
            break;
        case CommandLineSwitch::Catalog:
            catalogFlag = true;
            break;
        case CommandLineSwitch::None:
            pathTokens.push_back(token);
            break;
        }
    }

    // Classification.
    const std::u16string currentFolder = ProcessCurrentFolder();
    std::vector<std::u16string> files;
    std::vector<std::u16string> folders;
    std::u16string catalogFile;
    for (const std::u16string& token : pathTokens) {
        const std::u16string path = NormaliseCommandLinePath(token, currentFolder);
        if (path.empty()) {
            OutputDebugStringA("Command line: a token too long for a path was dropped\n");
            continue;
        }
        if (IsBrowseTarget(path)) {
            std::error_code error;
            if (std::filesystem::exists(std::filesystem::path(orquil::text::Utf16ToUtf8(path)), error))
                folders.push_back(path);
        } else if (catalogFlag && path.size() >= 5 && EndsWithNoCase(path, u".dbin")) {
            catalogFile = path;
        } else {
            files.push_back(path);
        }
    }

    bool catalogNamed = false;
    if (catalogFlag && !catalogFile.empty()) {
        if (!SwitchCatalogue(catalogFile)) {
            const std::u16string text = FormattedString(kOtherCatalogueString, catalogFile);
            if (ShowCommandLineMessage(text, MB_YESNO | MB_ICONWARNING) != IDYES)
                return FALSE;
        }
        catalogNamed = true;
    }

    // Dispatch.
    if (print)
        return PrintFromCommandLine(files, alternatePrint);
    if (showInBrowser)
        return ShowInBrowser(files);
    if (!syncFolder.empty()) {
        const HWND viewer = OpenViewer(info);
        if (!viewer || !frames->StartFolderSync(viewer, syncFolder)) {
            ShowCommandLineMessage(orquil::lang::LoadString(kSyncRefusedString), MB_OK);
            return FALSE;
        }
        return TRUE;
    }
    if (!files.empty()) {
        if (const HWND viewer = OpenViewer(info)) {
            ViewerOpenRequest request;
            request.paths = &files;
            if (edit)
                request.flags |= ViewerOpenRequest::EditMode;
            if (develop)
                request.flags |= ViewerOpenRequest::DevelopMode;
            if (files.size() == 1) {
                if (COptions* options = frames->GetFrameOptions(viewer)) {
                    WithOptionGroup(options->GetViewerOptions(), [&](CViewerOptions& viewerOptions) {
                        if (viewerOptions.ViewerViewAll)
                            request.flags |= ViewerOpenRequest::ViewAll;
                    });
                }
            }
            frames->BringToFront(viewer, false);
            if (frames->OpenInViewer(viewer, request))
                return TRUE;
        }
    } else if (!folders.empty()) {
        HWND browser = frames->FindActiveBrowser();
        if (browser) {
            frames->BrowseFolder(browser, folders.front());
        } else {
            // A new frame starts on the folder given, not on its default first; its listing runs
            // while the frame is still being made and shown.
            browser = frames->NewBrowserFrameOnFolder(folders.front());
            if (!browser)
                return FALSE;
        }
        frames->BringToFront(browser, true);
        return TRUE;
    }
    if (catalogNamed) {
        const HWND browser = frames->NewBrowserFrame(true);
        if (!browser)
            return FALSE;
        frames->BringToFront(browser, false);
        return TRUE;
    }
    ShowCommandLineMessage(FormattedString(kNothingToOpenString, commandLine), MB_OK | MB_ICONWARNING);
    return FALSE;
}

HWND COrquilApp::OpenViewer(const StartupCommandInfo& info)
{
    const HWND viewer = m_frames->NewViewerFrame(false);
    if (!viewer)
        return nullptr;
    if (COptions* options = m_frames->GetFrameOptions(viewer)) {
        WithOptionGroup(options->GetViewerOptions(), [&](CViewerOptions& viewerOptions) {
            if (info.slideShow)
                viewerOptions.ViewerSSAuto = 2;
            if (info.fullScreen)
                viewerOptions.ViewerFullScreenMode = 1;
            if (info.sequenceGiven)
                viewerOptions.ViewerSSSequenceMode = static_cast<DWORD>(info.sequenceOrder);
        });
    }
    return viewer;
}

BOOL COrquilApp::PostDeviceRequest(std::unique_ptr<DeviceRequest> request, UINT message)
{
    HWND browser = m_frames->FindActiveBrowser();
    if (!browser)
        browser = m_frames->NewBrowserFrame(true);
    if (!browser)
        return FALSE;
    return m_frames->PostDeviceRequest(browser, std::move(request), message) ? TRUE : FALSE;
}

BOOL COrquilApp::ShowInBrowser(const std::vector<std::u16string>& files)
{
    HWND browser = m_frames->FindActiveBrowser();
    if (!browser)
        browser = m_frames->NewBrowserFrame(false);
    if (!browser)
        return FALSE;
    m_frames->ShowInFolder(browser, files.empty() ? std::u16string() : files.front());
    m_frames->BringToFront(browser, true);
    return TRUE;
}

BOOL COrquilApp::PrintFromCommandLine(const std::vector<std::u16string>& files, bool alternate)
{
    if (files.empty()) {
        ShowCommandLineMessage(orquil::lang::LoadString(kPrintWithoutFilesString), MB_OK);
        return FALSE;
    }
    m_frames->LoadPlugIns(255);
    std::vector<std::u16string> expanded;
    for (const std::u16string& file : files) {
        if (!HasWildcard(file)) {
            expanded.push_back(file);
            continue;
        }
        // A wildcard stands for its whole folder, whatever the pattern.
        const std::filesystem::path folder = std::filesystem::path(orquil::text::Utf16ToUtf8(file)).parent_path();
        std::vector<std::u16string> listed;
        std::error_code error;
        for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
            if (item.is_regular_file(error))
                listed.push_back(orquil::text::Utf8ToUtf16(item.path().string()));
        }
        std::sort(listed.begin(), listed.end());
        expanded.insert(expanded.end(), listed.begin(), listed.end());
    }
    // The data manager the start makes next anyway, made first: the printed files are its entries.
    GetDataManager(GetCatalogBasePath(), 0);
    m_frames->PrintFiles(expanded, alternate);
    return FALSE;
}

bool COrquilApp::IsCurrentCatalogue(const std::u16string& path)
{
    if (path.empty() || !m_dataManager)
        return true;
    // As the global group keeps catalogue paths: blanks trimmed, letter case significant.
    return WithoutExtension(CGlobalOptions::TrimCatalogPath(path)) == GetCatalogBasePath();
}

bool COrquilApp::SwitchCatalogue(const std::u16string& path)
{
    if (!IsCurrentCatalogue(path) || path.empty())
        return false;
    std::u16string current;
    WithOptionGroup(GetGlobalOptions(), [&](CGlobalOptions& global) {
        global.SetCurrentDBFile(path);
        current = global.DBFile;
    });
    SetCatalogFilePath(current);
    return true;
}

BOOL COrquilApp::RunForwardedRequest(std::u16string_view text)
{
    if (GetSingleInstanceState().IsForwardingBlocked()) {
        const std::u16string busy = orquil::lang::LoadString(kBusyString);
        ShowCommandLineMessage(busy, MB_OK);
        return FALSE;
    }
    ForwardedRequestParts parts;
    if (!ParseForwardedRequest(text, parts)) {
        OutputDebugStringA("Forwarded request refused: malformed\n");
        return FALSE;
    }
    const ForwardedVerb verb = ClassifyForwardedVerb(parts.verb);
    // The kind only: the argument names the user's files.
    static constexpr const char* kVerbNames[] = {"cmd-line", "edit", "open", "unknown"};
    OutputDebugStringA(
        (std::string("Forwarded request: ") + kVerbNames[static_cast<int>(verb)] + "\n").c_str());
    switch (verb) {
    case ForwardedVerb::CommandLine: {
        StartupCommandInfo info;
        ProcessCommandLine(info, parts.argument);
        return TRUE;
    }
    case ForwardedVerb::Open:
        return RunOpenRequest(parts.verb, parts.argument);
    case ForwardedVerb::Edit:
    case ForwardedVerb::Unknown:
        return FALSE;
    }
    return FALSE;
}

BOOL COrquilApp::RunOpenRequest(std::u16string_view verb, std::u16string_view argument)
{
    const std::vector<std::u16string> paths = ParseOpenRequestPaths(argument);
    if (paths.empty() || !m_frames)
        return FALSE;
    const HWND viewer = m_frames->NewViewerFrame(false);
    if (!viewer)
        return FALSE;
    DWORD startupMode = 1;
    DWORD viewAll = 0;
    if (COptions* options = m_frames->GetFrameOptions(viewer)) {
        WithOptionGroup(options->GetViewerOptions(), [&](CViewerOptions& viewerOptions) {
            startupMode = viewerOptions.ViewerStartupMode;
            viewAll = viewerOptions.ViewerViewAll;
        });
    }
    const OpenRequestOptions open = ParseOpenRequestOptions(verb, startupMode, viewAll);
    ViewerOpenRequest request;
    request.paths = &paths;
    request.listMode = open.append ? ViewerOpenRequest::Append : ViewerOpenRequest::Replace;
    request.flags = open.viewAll ? std::uint32_t{ViewerOpenRequest::ViewAll} : 0u;
    m_frames->OpenInViewer(viewer, request);
    m_frames->BringToFront(viewer, false);
    return TRUE;
}
