// Kept out of the unity batch: the image list's header and the image documents' palette name one
// handle type two ways.
#include "core/MimeTypeNames.h"
#include "core/ui/BitmapFunctions.h"
#include "filemodel/folders/FolderIcons.h"

#include <QCoreApplication>
#include <QThread>

#include <map>
#include <mutex>
#include <string>

namespace {

/// Icons by name for the folder model: the system image list's index of the name's type. The
/// list is only touched on the user-interface thread; another thread gets what is known already
/// and has the rest looked up there for next time.
class CFolderModelIcons {
public:
    std::int32_t IndexOf(const std::u16string& name, bool folder)
    {
        const std::string type = folder ? std::string("inode/directory") : orquil::core::MimeTypeOfFileName(name);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (const auto it = m_indexes.find(type); it != m_indexes.end())
                return it->second;
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr)
            return -1;
        if (QThread::currentThread() == app->thread())
            return Learn(type);
        QMetaObject::invokeMethod(app, [this, type] { Learn(type); }, Qt::QueuedConnection);
        std::lock_guard<std::mutex> lock(m_lock);
        const auto generic = m_indexes.find("application/octet-stream");
        return generic != m_indexes.end() ? generic->second : -1;
    }

private:
    std::int32_t Learn(const std::string& type)
    {
        const int index = GetSystemImageList(true)->IndexOfMimeType(type);
        GetSystemImageList(false)->IndexOfMimeType(type);
        std::lock_guard<std::mutex> lock(m_lock);
        m_indexes[type] = index;
        return index;
    }

    std::mutex m_lock;
    std::map<std::string, std::int32_t> m_indexes;
};

} // namespace

// Declared in CVaultrineDialogs.h, whose includes reach the image documents' headers.
void InstallFolderModelIcons();

void InstallFolderModelIcons()
{
    static CFolderModelIcons icons;
    SetFileIconIndexProvider(
        [](const std::u16string& name, bool folder, bool) { return icons.IndexOf(name, folder); });
}
