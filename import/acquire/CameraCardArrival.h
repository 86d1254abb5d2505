#pragma once
// Camera memory cards that come while the program runs: a removable volume with a serial number
// (so its sync rules can know it again) and a camera's picture folder at its root. Cards already
// there when the watch begins are not announced.

#include "core/Volumes.h"

#include <QObject>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orquil::acquire {

/// The roots of the volumes that are camera cards.
std::vector<std::u16string> CameraCardRoots(const std::vector<VolumeInfo>& volumes);

class CCameraCardWatcher : public QObject {
public:
    /// arrival runs on the thread that made the watcher, once for each card that comes.
    CCameraCardWatcher(std::shared_ptr<VolumeProvider> provider, std::function<void(const std::u16string& root)> arrival,
                       QObject* parent = nullptr);
    ~CCameraCardWatcher() override;

private:
    void Update(const std::vector<std::u16string>& roots);

    std::shared_ptr<VolumeProvider> m_provider;
    std::function<void(const std::u16string&)> m_arrival;
    std::set<std::u16string> m_present;
    int m_subscription = 0;
};

} // namespace orquil::acquire
