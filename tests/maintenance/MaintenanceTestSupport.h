#pragma once
// What the maintenance tests share: an application object, the English bundle for the templates,
// the UTC zone so that calendar times are plain, SYSTEMTIME values written in one line, and a wait
// that serves events, and a volume list of the test's own.
#include "core/Volumes.h"
#include "platform/base/WinTypes.h"
#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orquil::test {

inline SYSTEMTIME Utc(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    return time;
}

/// Serves events until the condition holds; false when it never did within a generous limit.
inline bool ServeEventsUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

/// The volumes the test lists, and no others.
class ListedVolumes : public VolumeProvider {
public:
    ListedVolumes() = default;
    explicit ListedVolumes(std::vector<VolumeInfo> list) : volumes(std::move(list)) {}
    std::vector<VolumeInfo> GetVolumes() override { return volumes; }
    std::vector<VolumeInfo> volumes;
};

/// A mounted volume with a serial number.
inline VolumeInfo MountedVolume(std::u16string root, DWORD serial, bool removable = false, bool optical = false)
{
    VolumeInfo volume;
    volume.root = std::move(root);
    volume.serial = serial;
    volume.hasSerial = true;
    volume.removable = removable;
    volume.optical = optical;
    return volume;
}

class MaintenanceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives until the process ends
        }
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_MAINTENANCE_LANGUAGE_BUNDLE));
    }
    void TearDown() override { orquil::lang::UnloadBundle(); }
};

} // namespace orquil::test
