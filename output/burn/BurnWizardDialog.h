#pragma once
// The burn wizard: the writer page (writer and kind, speed, label, copies, what happens after),
// the progress page while a worker runs the burn, and the finish page with the outcome.

#include "output/burn/BurnMediaItems.h"
#include "output/burn/BurnRun.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <thread>

class CBurnController;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QPushButton;
class QSpinBox;
class QStackedWidget;

/// The question the wizard asks of a rewritable disc that holds data: erase it completely (erase
/// type 1) or quickly (type 0); Cancel takes another disc.
class CBurnEraseDiscDlg final : public QDialog {
public:
    explicit CBurnEraseDiscDlg(QWidget* parent = nullptr);
    /// 1 erases the whole disc, 0 quickly; read after OK.
    int Choice() const { return m_choice; }
    QString Description() const;
    void accept() override;

private:
    void ShowDescription();

    QRadioButton* m_full = nullptr;
    QRadioButton* m_quick = nullptr;
    QLabel* m_description = nullptr;
    int m_choice = 1;
};

class ISaverDataManager;

/// Deletes the burnt sources through the program's file operation (into the Trash, catalogue
/// records and windows told); true when every one is gone.
bool DeleteSourceFiles(ISaverDataManager& data, const std::vector<std::u16string>& paths);

class CBurnWizardDialog final : public QDialog, public IBurnRunUi {
public:
    using BackendFactory = std::function<std::unique_ptr<IBurnBackend>()>;
    /// Tests give the wizard a scripted back end.
    static void SetBackendFactory(BackendFactory factory);
    /// Where the disc image file goes: the path, false when the user cancels. Tests answer in
    /// place of the file dialog.
    using ImageFileChooser = std::function<bool(QWidget* parent, const std::u16string& suggested, std::u16string& path)>;
    static void SetImageFileChooser(ImageFileChooser chooser);

    CBurnWizardDialog(CBurnController& controller, QWidget* parent = nullptr);
    ~CBurnWizardDialog() override;

    void Preselect(const std::string& device, int kind);
    /// Starts the run (the writer page's Next).
    bool StartBurn();
    /// Waits for a started run to end (tests; the window thread keeps handling events).
    void WaitForRun();
    int GetResult() const { return m_result; }
    /// The disc image file written by the last run; empty when the run wrote to a drive.
    const std::u16string& ImageFile() const { return m_imageFile; }
    bool OpenWrittenDisc() const { return m_result == kBurnSucceeded && m_allWritten && m_openDisc; }
    const std::string& WrittenDevice() const { return m_device; }
    int CurrentPage() const;
    QComboBox* WriterBox() const { return m_writers; }
    QLineEdit* LabelEdit() const { return m_label; }
    QSpinBox* CopiesBox() const { return m_copies; }
    QCheckBox* OptionOpen() const { return m_optionOpen; }
    QCheckBox* OptionDelete() const { return m_optionDelete; }
    void SetReadBack(BurnReadBack readBack) { m_readBack = std::move(readBack); }
    void CancelRun();
    /// Reads the disc in the chosen writer on a worker and lists its write speeds; the writer
    /// page does this once a second.
    void StartProbe();
    bool IsProbing() const { return m_probing; }
    QComboBox* SpeedBox() const { return m_speeds; }
    /// What the basket holds and what the chosen writer's disc offers, under the writer box.
    QLabel* BasketSizeText() const { return m_basketSize; }
    QLabel* DiscText() const { return m_discText; }
    /// The progress page's report of the write: the bar, the status and second lines and the
    /// time left. Runs on the window's thread.
    void ShowWriteReport(std::uint32_t code, std::uint32_t seconds);

protected:
    void reject() override;

private:
    bool AskForDisc(const std::u16string& message) override;
    int AskErase() override;
    void Progress(std::uint32_t code, std::uint32_t seconds) override;
    void Status(int stringId) override;
    void ShowMessage(int stringId, const std::u16string& argument) override;
    bool ExportCatalog(const std::u16string& folder) override;
    void Finish(int result);
    /// The engine of a disc image file: libburn's file pseudo-drive over a private file beside
    /// the chosen one, emulating a blank disc of the kind. False when the user cancels or the
    /// file cannot be made (said).
    bool OpenImageFile(int kind);
    /// The run's image over the chosen file once written, else taken away.
    void CloseImageFile(bool written);

    CBurnController& m_controller;
    std::unique_ptr<CBurnEngine> m_engine;
    std::unique_ptr<CBurnEngine> m_imageEngine;
    /// The engine of the current run: the writers' one or the image file's.
    CBurnEngine* m_runEngine = nullptr;
    std::string m_imageTemp;
    std::u16string m_imageTarget;
    std::u16string m_imageFile;
    std::unique_ptr<CBurnRun> m_run;
    std::vector<BurnMediaItem> m_items;
    std::vector<BurnDrive> m_drives;
    QStackedWidget* m_pages = nullptr;
    QComboBox* m_writers = nullptr;
    QComboBox* m_speeds = nullptr;
    QLabel* m_basketSize = nullptr;
    QLabel* m_discText = nullptr;
    QLineEdit* m_label = nullptr;
    QSpinBox* m_copies = nullptr;
    QCheckBox* m_optionOpen = nullptr;
    QCheckBox* m_optionDelete = nullptr;
    QLabel* m_status = nullptr;
    /// What the drive does besides writing (the lead-in), under the status.
    QLabel* m_secondLine = nullptr;
    QLabel* m_timeLeft = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_finishText = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    void StopProbe();

    std::thread m_worker;
    std::thread m_probe;
    std::atomic<bool> m_probing{false};
    int m_openedDrive = -1;
    class QTimer* m_probeTimer = nullptr;
    std::atomic<bool> m_running{false};
    int m_result = kBurnCancelled;
    bool m_allWritten = false;
    bool m_openDisc = false;
    std::string m_device;
    BurnReadBack m_readBack;
};
