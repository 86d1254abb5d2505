#include "shell/services/ShellHelpers.h"

#include "shell/services/OptionGroupAccess.h"
#include "shell/services/ShellConstants.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/ClipboardImage.h"

#include "core/FileSystem.h"
#include "core/ReplaceFileSafely.h"
#include "core/ui/MenuFunctions.h"
#include "core/ui/WindowState.h"
#include "imageio/Image.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/ID_PlugIn.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QThread>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr UINT kNameEmptyMessage = 1118;
constexpr UINT kNameCharactersMessage = 1119;
constexpr UINT kNameReservedMessage = 604;
constexpr UINT kRenameCaption = 1109;
constexpr std::size_t kMaxNameBytes = 255;
constexpr int kPostAttempts = 500;
constexpr std::size_t kStreamBlock = 64 * 1024;

QScreen* ScreenOf(const QRect& rect)
{
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    return screen ? screen : QGuiApplication::primaryScreen();
}

bool IsBlank(std::u16string_view name)
{
    return name.find_first_not_of(u" \t\r\n") == std::u16string_view::npos;
}

int RefusalOf(std::u16string_view name)
{
    if (name.empty() || IsBlank(name))
        return kNameEmptyMessage;
    if (name.find_first_of(std::u16string_view(u"\\/:*?\"<>|\0", 10)) != std::u16string_view::npos)
        return kNameCharactersMessage;
    if (name == u"." || name == u"..")
        return kNameReservedMessage;
    if (name.find(u'.') == 0 && name.find(u'.', 1) == std::u16string_view::npos)
        return kNameEmptyMessage;
    if (orquil::text::Utf16ToUtf8(name).size() > kMaxNameBytes)
        return kNameEmptyMessage;
    return 0;
}

} // namespace

void RestoreModeWindowPlacement(const char16_t* key, QWidget* window, bool show)
{
    if (!window)
        return;
    QScreen* before = ScreenOf(window->frameGeometry());
    const int state = RestoreWindowPlacement(key, u"ModeWndPos", window, show ? SW_SHOWNORMAL : SW_HIDE);
    WINDOWPLACEMENT placement;
    GetWindowPlacement(window, &placement);
    const RECT& normal = placement.rcNormalPosition;
    QScreen* after = ScreenOf(QRect(QPoint(normal.left, normal.top), QPoint(normal.right - 1, normal.bottom - 1)));
    const bool storedMaximised = state == SW_SHOWMAXIMIZED;
    if (storedMaximised && before != after) {
        // Moved to its monitor first, then maximised there.
        window->showNormal();
        window->showMaximized();
        return;
    }
    if (window->isMaximized() && !storedMaximised) {
        if (state != SW_HIDE)
            window->showNormal();
        else
            window->showMaximized();
        return;
    }
    if (storedMaximised && !window->isMaximized()) {
        window->showMaximized();
        return;
    }
    if (!show) {
        window->lower();
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
    }
    window->update();
    window->raise();
}

BOOL PostMessageRetry(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool mainThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    const auto pause = std::chrono::milliseconds(mainThread ? 50 : 250);
    BOOL posted = FALSE;
    for (int attempt = 0; attempt < kPostAttempts; ++attempt) {
        posted = PostMessageW(window, message, wParam, lParam);
        // A window that is gone never takes the message: waiting would only stall the caller.
        if (posted || !IsWindow(window))
            break;
        std::this_thread::sleep_for(pause);
    }
    return posted;
}

BOOL BringToTopQuietly(QWidget* window)
{
    if (!window)
        return FALSE;
    window->lower();
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    window->update();
    window->raise();
    return TRUE;
}

void UpdateAndPruneMenu(QMenu* menu, const CommandUpdateHandler& target)
{
    if (!menu)
        return;
    const QList<QAction*> actions = menu->actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        QAction* action = *it;
        const QVariant command = action->property("commandId");
        if (action->isSeparator() || !command.isValid())
            continue;
        bool enabled = false;
        if (!target || !target(command.toInt(), enabled))
            enabled = false;
        action->setEnabled(enabled);
        if (!enabled) {
            menu->removeAction(action);
            if (action->parent() == menu)
                delete action;
        }
    }
    RemoveRedundantMenuSeparators(menu);
}

BOOL GetMyPicturesPidl(UniquePidl& list)
{
    for (const auto folder : {orquil::SpecialFolder::MyPictures, orquil::SpecialFolder::Personal}) {
        const std::filesystem::path path = orquil::SpecialFolderPath(folder);
        if (path.empty())
            continue;
        UniquePidl found = PathToPidl(orquil::text::Utf8ToUtf16Lossless(path.string()), nullptr);
        if (found) {
            list = std::move(found);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL ValidateFileName(HINSTANCE, HWND owner, std::u16string_view name, UINT captionId)
{
    const int refusal = RefusalOf(name);
    if (refusal == 0)
        return TRUE;
    if (owner) {
        const std::u16string text = orquil::lang::LoadString(static_cast<UINT>(refusal));
        const std::u16string caption = orquil::lang::LoadString(captionId);
        MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    }
    return FALSE;
}

BOOL ValidateFileNameWithMessage(HINSTANCE module, HWND owner, std::u16string_view name)
{
    return ValidateFileName(module, owner, name, kRenameCaption);
}

BOOL ShellOpen(const std::u16string& file, const std::u16string& folder, const std::u16string&)
{
    const std::string opener = orquil::FindProgram("xdg-open");
    if (opener.empty() || file.empty())
        return FALSE;
    HANDLE process = orquil::StartProcess(opener, {orquil::PathArgument(file)},
                                          std::filesystem::path(orquil::text::Utf16ToUtf8(folder)));
    if (!process)
        return FALSE;
    CloseHandle(process);
    return TRUE;
}

namespace {
std::function<COptions*()>& ActiveOptionsSource()
{
    static std::function<COptions*()> source;
    return source;
}
} // namespace

void SetActiveOptionsSource(std::function<COptions*()> source)
{
    ActiveOptionsSource() = std::move(source);
}

BOOL SaveClipboardImageAs(HWND owner, const std::u16string& keyPath, const std::u16string& initialFolder,
                          const std::u16string& defaultName, std::u16string& savedPath)
{
    CDIBPtr picture = GetDIBFromClipboard();
    if (!picture)
        return FALSE;
    COptions* options = ActiveOptionsSource() ? ActiveOptionsSource()() : nullptr;
    // Without a frame a set of its own, deleted (and so saved) on the way out.
    std::unique_ptr<COptions> ownOptions;
    if (!options) {
        ownOptions = std::make_unique<COptions>(kProgramRegistryKey);
        options = ownOptions.get();
    }
    LockedSharedRef<CFileOperationOptions> fileOperations = options->GetFileOperationOptions();
    SaveAsRequest request;
    request.resourceModule = orquil::lang::GetResourceHandle();
    request.ownerWindow = owner;
    request.sourceDIB = picture;
    request.settingsKey = keyPath;
    request.encodeParamsName = u"ClipboardSaveOptions";
    request.initialFolder = initialFolder;
    request.targetPath = defaultName;
    request.useTargetPath = 0; // always asked
    WithOptionGroup(fileOperations, [&](CFileOperationOptions& group) { request.formatCode = group.SaveClipFormatID; });
    if (!RunSaveAsDialog(request))
        return FALSE;
    WithOptionGroup(fileOperations, [&](CFileOperationOptions& group) {
        group.SaveClipFormatID = request.formatCode;
        group.Save();
    });
    savedPath = request.targetPath;
    return TRUE;
}

std::u16string HelpFilePath()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return orquil::text::Utf8ToUtf16((program.parent_path() / "OrquilVantor7.chm").string());
}

namespace {
std::function<void(HWND)>& HelpOpener()
{
    static std::function<void(HWND)> opener;
    return opener;
}
} // namespace

void SetHelpOpener(std::function<void(HWND window)> opener)
{
    HelpOpener() = std::move(opener);
}

HWND HelpCallback(HWND window, UINT kind, DWORD_PTR)
{
    if (kind == 0)
        return nullptr;
    if (HelpOpener()) {
        HelpOpener()(window);
        return nullptr;
    }
    const std::u16string help = HelpFilePath();
    ShellOpen(help, std::filesystem::path(help).parent_path().u16string(), u"open");
    return nullptr;
}

BOOL IsShellShowingExtensions()
{
    return TRUE;
}

BOOL EnableShellAutoComplete(QComboBox* combo)
{
    if (!combo || !combo->isEditable())
        return FALSE;
    auto* model = new QFileSystemModel(combo);
    model->setRootPath(QString());
    auto* completer = new QCompleter(model, combo);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    combo->setCompleter(completer);
    return TRUE;
}

BOOL IsNumberText(std::u16string_view text)
{
    std::size_t position = 0;
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-'))
        position = 1;
    bool stop = false;
    for (; position < text.size(); ++position) {
        const char16_t c = text[position];
        if (c == u'.' && !stop) {
            stop = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return FALSE;
    }
    return TRUE;
}

BOOL IsStillImageFile(const std::u16string& path)
{
    Image image(path.c_str(), 0);
    if (image.Open() != IMAGE_OK || !image.GetDecoder())
        return FALSE;
    const std::u16string decoder = image.GetDecoder()->GetFileName();
    if (orquil::text::EqualsNoCase(decoder, u"ID_Media.qxm") || orquil::text::EqualsNoCase(decoder, u"ID_Media2.qxm"))
        return FALSE;
    return image.GetWidth(0) != 0;
}

BOOL SaveStreamToFile(std::istream& stream, const std::u16string& path)
{
    const std::filesystem::path target(orquil::text::Utf16ToUtf8(path));
    const std::filesystem::path folder = target.parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::exists(folder, error) &&
        !BuildFolderPath(orquil::text::Utf8ToUtf16Lossless(folder.string())))
        return FALSE;
    SafeFileWriter writer;
    if (!writer.Open(path))
        return FALSE;
    std::vector<char> block(kStreamBlock);
    bool wrote = false;
    while (stream) {
        stream.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize count = stream.gcount();
        if (count <= 0)
            break;
        if (!writer.WriteAll(block.data(), static_cast<std::size_t>(count)))
            return FALSE;
        wrote = true;
    }
    return wrote && writer.Commit();
}
