#pragma once
// The acquire wizard's controller of a camera or phone: its files as the device back end lists
// them (every folder level, in the device's order), their small images from the device, a copy
// of one file at a time and deletion.

#include "import/CDeviceFileList.h"
#include "import/acquire/CAcquireFLController.h"

#include <memory>

namespace orquil::acquire {

class CAcquireFLControllerWIA : public CAcquireFLController {
public:
    /// Lists the device at once; a device that lists nothing gives no rows.
    explicit CAcquireFLControllerWIA(std::shared_ptr<IImportController> device);

    int GetCount() const override { return static_cast<int>(m_files.size()); }
    std::u16string GetItemFileName(int row) const override;
    /// The file's place on the device ("folder/name"); no local file.
    std::u16string GetItemSourcePath(int row) const override;
    bool HasLocalFiles() const override { return false; }
    std::uint64_t GetItemSize(int row) const override;
    std::uint64_t GetItemTime(int row) const override;
    bool TransferItem(int row, const std::u16string& destination) override;
    /// Offered while the device lists a file and lets its first one be deleted: a camera whose
    /// pictures are protected is not offered a clean-up that would stop at once.
    bool CanDeleteFromDevice() const override { return !m_files.empty() && m_files.front().deletable; }
    /// Stops at the first file the device refuses to delete.
    bool DeleteItems(const std::vector<int>& rows) override;
    std::vector<std::uint8_t> ReadItemThumbnail(int row) override;

private:
    std::shared_ptr<IImportController> m_device;
    std::vector<orquil::devices::DeviceObject> m_files;
};

} // namespace orquil::acquire
