#include "import/acquire/CameraCardArrival.h"

#include <QPointer>

#include <filesystem>
#include <system_error>

namespace orquil::acquire {

std::vector<std::u16string> CameraCardRoots(const std::vector<VolumeInfo>& volumes)
{
    std::vector<std::u16string> roots;
    for (const VolumeInfo& volume : volumes) {
        if (!volume.removable || volume.optical || volume.network || !volume.hasSerial || volume.serial == 0 ||
            volume.root.empty())
            continue;
        std::error_code error;
        // The camera file system's folder; its name is upper case on the card, but file
        // systems of other cameras keep it lower.
        const std::filesystem::path root(volume.root);
        if (std::filesystem::is_directory(root / u"DCIM", error) || std::filesystem::is_directory(root / u"dcim", error))
            roots.push_back(volume.root);
    }
    return roots;
}

CCameraCardWatcher::CCameraCardWatcher(std::shared_ptr<VolumeProvider> provider,
                                       std::function<void(const std::u16string& root)> arrival, QObject* parent)
    : QObject(parent), m_provider(std::move(provider)), m_arrival(std::move(arrival))
{
    if (!m_provider)
        return;
    for (const std::u16string& root : CameraCardRoots(m_provider->GetVolumes()))
        m_present.insert(root);
    // The provider calls on a thread of its own: the volumes are read there (probing a device
    // may take a while) and the answer goes to this object's thread.
    QPointer<CCameraCardWatcher> self(this);
    std::weak_ptr<VolumeProvider> weak = m_provider;
    m_subscription = m_provider->Subscribe([self, weak] {
        const std::shared_ptr<VolumeProvider> provider = weak.lock();
        if (!provider)
            return;
        std::vector<std::u16string> roots = CameraCardRoots(provider->GetVolumes());
        QMetaObject::invokeMethod(
            self.data(), [self, roots = std::move(roots)] {
                if (self)
                    self->Update(roots);
            },
            Qt::QueuedConnection);
    });
}

CCameraCardWatcher::~CCameraCardWatcher()
{
    if (m_provider && m_subscription != 0)
        m_provider->Unsubscribe(m_subscription);
}

void CCameraCardWatcher::Update(const std::vector<std::u16string>& roots)
{
    std::set<std::u16string> now(roots.begin(), roots.end());
    std::vector<std::u16string> arrived;
    for (const std::u16string& root : now)
        if (m_present.count(root) == 0)
            arrived.push_back(root);
    m_present = std::move(now);
    for (const std::u16string& root : arrived)
        if (m_arrival)
            m_arrival(root);
}

} // namespace orquil::acquire
