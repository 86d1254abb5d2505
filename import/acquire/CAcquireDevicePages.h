#pragma once
// The acquire wizard's pages for a device (a card, a drive, a camera): the welcome page, which can
// hand over to the device's own dialog, and the images page, on which the device's pictures are
// ticked to acquire (choice) or, for a memory card, the acquired ones ticked to delete (delete).

#include "import/acquire/CAcquireFLController.h"
#include "import/acquire/CAcquireSyncDevice.h"
#include "ui/CPropertySheet.h"

class CAcquireOptions;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace orquil::acquire {

inline constexpr int IDD_ACQUIRE_WELCOME = 106;
inline constexpr int IDD_ACQUIRE_IMAGES = 118;
inline constexpr int IDD_ACQUIRE_NAME = 119;
inline constexpr int IDD_ACQUIRE_PROGRESS = 120;
inline constexpr int IDD_ACQUIRE_WELCOME_SYNC = 187;

/// What the device pages ask of their wizard.
class IAcquireDeviceHost {
public:
    virtual ~IAcquireDeviceHost() = default;
    virtual CAcquireFLController* GetController() = 0;
    virtual void PushPage(int id) = 0;
    /// The page the user came from; 0 when none.
    virtual int PopPage() = 0;
    /// A memory card known again (or met the first time) as a sync device.
    virtual bool IsSyncMode() const { return false; }
    virtual bool IsNewSyncDevice() const { return false; }
    virtual int SyncDestinationMode() const { return 0; }
    /// Ticks exactly the card's new pictures.
    virtual void CheckNewDeviceImages() {}
    /// Acts on the delete page's ticks.
    virtual void ApplyDeletePageChoice() {}
    /// 119 after a device dialog that succeeded, -1 after one that failed, 0 without one.
    virtual int RunDeviceDialog() { return 0; }
};

class CAcquireWelcome : public orquil::ui::CPropertyPage {
public:
    explicit CAcquireWelcome(IAcquireDeviceHost& host);
    bool OnSetActive() override;
    int OnWizardNext() override;

private:
    IAcquireDeviceHost& m_host;
};

/// The first page for a memory card met the first time: the name it is known by.
class CAcquireWelcomeSync : public orquil::ui::CPropertyPage {
public:
    CAcquireWelcomeSync(IAcquireDeviceHost& host, CAcquireSyncDevice& device);
    bool OnSetActive() override;
    /// Refuses a name another card has (message 858).
    int OnWizardNext() override;
    QLineEdit* NameEdit() const { return m_name; }
    std::u16string Name() const;

private:
    IAcquireDeviceHost& m_host;
    CAcquireSyncDevice& m_device;
    QLineEdit* m_name = nullptr;
};

class CAcquireImages : public orquil::ui::CPropertyPage {
public:
    /// deleteVariant: the page ticks the pictures to delete from a memory card.
    CAcquireImages(IAcquireDeviceHost& host, bool deleteVariant);
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    void UpdateButtons();
    /// Forgets the list and the controller: the next activation binds the current one.
    void ResetList();

    void TickAll();
    void UntickAll();
    QListWidget* List() const { return m_list; }
    QPushButton* TickAllButton() const { return m_tickAll; }
    QPushButton* UntickAllButton() const { return m_untickAll; }
    bool IsDeleteVariant() const { return m_deleteVariant; }

private:
    void FillList();
    void ShowChecks();
    void OnItemChanged(QListWidgetItem* item);

    IAcquireDeviceHost& m_host;
    bool m_deleteVariant;
    CAcquireFLController* m_controller = nullptr;
    bool m_showingChecks = false;
    QListWidget* m_list = nullptr;
    QPushButton* m_tickAll = nullptr;
    QPushButton* m_untickAll = nullptr;
};

} // namespace orquil::acquire
