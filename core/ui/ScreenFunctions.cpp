#include "core/ui/ScreenFunctions.h"

#include "platform/window/WindowFunctions.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxPath = 260;

} // namespace

std::u16string ScreenName(const QScreen* screen)
{
    if (!screen->name().isEmpty())
        return screen->name().toStdU16String();
    const auto screens = QGuiApplication::screens();
    const auto index = screens.indexOf(const_cast<QScreen*>(screen));
    return QStringLiteral("DISPLAY%1").arg(index + 1).toStdU16String();
}

std::vector<DisplayDevice> CScreenDisplayProvider::EnumDisplayDevices()
{
    std::vector<DisplayDevice> devices;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        DisplayDevice device;
        device.deviceName = ScreenName(screen);
        QString description = screen->model().isEmpty() ? screen->name() : screen->model();
        if (!screen->manufacturer().isEmpty())
            description = screen->manufacturer() + u' ' + description;
        device.deviceString = description.toStdU16String();
        device.stateFlags =
            DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (screen == primary ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
        devices.push_back(std::move(device));
    }
    return devices;
}

std::u16string CScreenDisplayProvider::GetMonitorDeviceName(HWND window)
{
    const QScreen* best = QGuiApplication::primaryScreen();
    if (auto* widget = qobject_cast<QWidget*>(orquil::window::GetWindowObject(window))) {
        const QRect area = widget->window()->frameGeometry();
        qint64 bestShare = 0;
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect common = area.intersected(screen->geometry());
            const qint64 share = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
            if (share > bestShare) {
                bestShare = share;
                best = screen;
            }
        }
    }
    return best ? ScreenName(best) : std::u16string();
}

void InstallScreenDisplayProvider()
{
    orquil::display::SetDisplayDeviceProvider(std::make_shared<CScreenDisplayProvider>());
}

CString BrowseStartFolder(const CString& path)
{
    if (path.IsEmpty())
        return {};
    std::error_code ec;
    fs::path folder = fs::absolute(fs::path(path.ToUtf8()), ec).lexically_normal();
    if (ec)
        return {};
    while (!folder.empty()) {
        if (folder.has_filename() == false && folder != folder.root_path())
            folder = folder.parent_path();
        if (fs::is_directory(folder, ec))
            return CString::FromUtf8(folder.string());
        if (folder == folder.root_path())
            break;
        folder = folder.parent_path();
    }
    return {};
}

int BrowseForFolder(QWidget* owner, LPWSTR path, const CString& title, BOOL newFolderButton)
{
    if (!path)
        return 0;
    const CString start = *path ? BrowseStartFolder(CString(path)) : CString();
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (!newFolderButton)
        options |= QFileDialog::ReadOnly;
    const QString chosen = QFileDialog::getExistingDirectory(owner, QString::fromUtf16(title.GetString()),
                                                             QString::fromUtf16(start.GetString()), options);
    if (chosen.isEmpty())
        return 0;
    const std::u16string text = chosen.toStdU16String();
    if (text.size() >= kMaxPath)
        return 0;
    std::copy(text.begin(), text.end(), path);
    path[text.size()] = u'\0';
    return 1;
}
