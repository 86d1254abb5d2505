#pragma once
// The files of a camera or phone offered for import, through an import controller: checks,
// downloads that count only when complete, deletion of the device's copy.

#include "core/Observable.h"
#include "import/CImportFileMetadata.h"
#include "import/ImportItems.h"
#include "platform/devices/CameraDevice.h"
#if defined(ORQUIL_HAVE_MTP)
#include "platform/devices/MtpDevice.h"
#endif

#include <memory>
#include <string>
#include <vector>

class CImportSession;

/// Larger objects than this (1 TiB) are taken for a device's garbled answer.
inline constexpr std::uint64_t kMaxDeviceObjectBytes = std::uint64_t{1} << 40;

/// A device as the import sees it. The camera controller is the program's; tests put in their own.
class IImportController {
public:
    virtual ~IImportController() = default;
    virtual std::u16string GetDescription() = 0;
    virtual bool ListObjects(std::vector<orquil::devices::DeviceObject>& objects) = 0;
    virtual bool TransferToFile(const orquil::devices::DeviceObject& object, const std::u16string& target,
                                const ImportCopyProgress& progress) = 0;
    virtual bool DeleteObject(const orquil::devices::DeviceObject& object) = 0;
    virtual bool GetThumbnail(const orquil::devices::DeviceObject& object, std::vector<std::uint8_t>& data) = 0;
    /// The copies of a run whose device files are deleted afterwards must reach the disk.
    virtual void SetDurable(bool /*durable*/) {}
};

/// The controller over a camera of the camera library.
class CCameraImportController final : public IImportController {
public:
    explicit CCameraImportController(std::unique_ptr<orquil::devices::CameraDevice> camera);
    std::u16string GetDescription() override;
    bool ListObjects(std::vector<orquil::devices::DeviceObject>& objects) override;
    bool TransferToFile(const orquil::devices::DeviceObject& object, const std::u16string& target,
                        const ImportCopyProgress& progress) override;
    /// Downloads are flushed to the disk only where the device's copy will be deleted.
    void SetDurable(bool durable) override { m_durable = durable; }
    bool DeleteObject(const orquil::devices::DeviceObject& object) override;
    bool GetThumbnail(const orquil::devices::DeviceObject& object, std::vector<std::uint8_t>& data) override;

private:
    std::unique_ptr<orquil::devices::CameraDevice> m_camera;
    bool m_durable = true;
};

#if defined(ORQUIL_HAVE_MTP)
/// The controller over a phone of the MTP library (where the camera library reaches none).
class CMtpImportController final : public IImportController {
public:
    explicit CMtpImportController(std::unique_ptr<orquil::devices::MtpDevice> device);
    std::u16string GetDescription() override;
    bool ListObjects(std::vector<orquil::devices::DeviceObject>& objects) override;
    bool TransferToFile(const orquil::devices::DeviceObject& object, const std::u16string& target,
                        const ImportCopyProgress& progress) override;
    void SetDurable(bool durable) override { m_durable = durable; }
    bool DeleteObject(const orquil::devices::DeviceObject& object) override;
    bool GetThumbnail(const orquil::devices::DeviceObject& object, std::vector<std::uint8_t>& data) override;

private:
    std::unique_ptr<orquil::devices::MtpDevice> m_device;
    bool m_durable = true;
};
#endif

class CDeviceFileList final : public IImportItems, public Observable {
public:
    /// Lists the controller's objects (a device that fails keeps what it listed).
    CDeviceFileList(CImportSession* session, std::shared_ptr<IImportController> controller);

    /// Whether the list offers the object: a picture, clip or sound the import knows, under a
    /// name safe as a local name, of a size a device can hold.
    static bool IsOffered(const orquil::devices::DeviceObject& object);
    /// How many of the device's objects the list would offer (0 when it does not answer): a
    /// phone holding only contacts and documents has nothing to import.
    static int CountOffered(IImportController& controller);

    int GetItemCount() override { return static_cast<int>(m_rows.size()); }
    bool IsItemChecked(int row) override { return InRange(row) && m_rows[row].checked; }
    /// The object's place on the device, or the downloaded copy once the run replaced it.
    std::u16string GetItemPath(int row) override;
    std::u16string GetItemFileName(int row) override;
    std::uint64_t GetItemSize(int row) override { return InRange(row) ? m_rows[row].object.size : 0; }
    bool IsItemRaw(int row) override;
    bool IsItemJpeg(int row) override;
    bool IsItemMedia(int row) override;
    bool IsItemImage(int row) override;
    bool GetItemModificationTime(int row, FILETIME& time) override;
    void SetItemModificationTime(int row, const FILETIME& time) override;
    bool GetItemTargetName(int row, const std::u16string& templateText, int sequence, std::u16string& name) override;
    bool CopyItemTo(int row, std::u16string& target, const ImportCopyProgress& progress) override;
    /// Deletes the device's copies; after the first refusal no further object is deleted.
    bool DeleteItems(const std::vector<int>& rows) override;
    CImportFileMetadata* GetItemMetadata(int row) override;
    void ReplaceItemPath(int row, const std::u16string& path) override;

    void SetItemChecked(int row, bool on);
    void CheckAll(bool on);
    bool GetItemThumbnail(int row, std::vector<std::uint8_t>& data);

private:
    struct Row {
        orquil::devices::DeviceObject object;
        std::u16string localPath;
        FILETIME modified{};
        bool timeOverridden = false;
        bool checked = false;
        std::unique_ptr<CImportFileMetadata> metadata;
    };
    bool InRange(int row) const { return row >= 0 && static_cast<std::size_t>(row) < m_rows.size(); }

    CImportSession* m_session;
    std::shared_ptr<IImportController> m_controller;
    std::vector<Row> m_rows;
};
