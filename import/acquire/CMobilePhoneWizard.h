#pragma once
// The phone wizard: a welcome page with the phone's folder and the destination, a copy page that
// copies on a worker thread with pause and resume, and a finish page that can show the folder.

#include "import/acquire/CAcquireDevicePages.h"
#include "import/acquire/MobilePhoneSync.h"
#include "ui/CPropertySheet.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace orquil::acquire {

class CMobilePhoneWizard;

class CMobilePhoneWelcomePage : public orquil::ui::CPropertyPage {
public:
    explicit CMobilePhoneWelcomePage(CMobilePhoneWizard& wizard);
    bool OnSetActive() override;
    void OnHelp() override;
    int OnWizardNext() override;
    void UpdateButtons();
    QLineEdit* Source() const { return m_source; }
    QLineEdit* Destination() const { return m_destination; }
    QCheckBox* RemovePhotos() const { return m_remove; }
    QCheckBox* Subfolder() const { return m_subfolder; }
    /// The folder picker (title, the folder it opens at, whether it offers a new folder): the
    /// folder chosen, empty when cancelled.
    std::function<QString(const QString& title, const QString& start, bool newFolder)> pickFolder;

private:
    CMobilePhoneWizard& m_wizard;
    bool m_firstVisit = true;
    int m_copyAll = 0;
    QLineEdit* m_source = nullptr;
    QLineEdit* m_destination = nullptr;
    QCheckBox* m_remove = nullptr;
    QCheckBox* m_subfolder = nullptr;
};

class CMobilePhoneCopyPhotosPage : public orquil::ui::CPropertyPage {
public:
    explicit CMobilePhoneCopyPhotosPage(CMobilePhoneWizard& wizard);
    ~CMobilePhoneCopyPhotosPage() override;
    bool OnSetActive() override;
    void OnHelp() override;
    int OnWizardBack() override;
    /// Cancel stops the copy between two files.
    void OnReset() override { Stop(); }
    /// While copying, asks whether to stop; No copies on.
    bool OnQueryCancel() override;
    /// Pause while running, resume while paused.
    void OnPauseResume();
    /// Stops the worker between two files and waits for it.
    void Stop();
    bool Running() const { return m_worker.joinable() && !m_done; }
    QListWidget* List() const { return m_list; }
    QPushButton* PauseButton() const { return m_pause; }
    /// Waits (for tests) until the pass has ended; false after the limit.
    bool WaitForPass(int milliseconds);

private:
    void StartPass();
    void OnFileCopied(int copied, const std::u16string& path);
    void OnPassDone(int pass, bool complete);

    CMobilePhoneWizard& m_wizard;
    std::thread m_worker;
    std::unique_ptr<CAcquirePictureFiller> m_pictures;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_done{true};
    std::atomic<bool> m_complete{false};
    // Numbers the passes, so the end of a stopped one is not taken for the end of the next.
    int m_pass = 0;
    bool m_paused = false;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_pause = nullptr;
    QListWidget* m_list = nullptr;
};

class CMobilePhoneFinishPage : public orquil::ui::CPropertyPage {
public:
    explicit CMobilePhoneFinishPage(CMobilePhoneWizard& wizard);
    bool OnSetActive() override;
    void OnHelp() override;
    int OnWizardBack() override;
    bool OnWizardFinish() override;
    QCheckBox* BrowseToFolder() const { return m_browse; }

private:
    CMobilePhoneWizard& m_wizard;
    QLabel* m_summary = nullptr;
    QCheckBox* m_browse = nullptr;
};

class CMobilePhoneWizard : public orquil::ui::CPropertySheet {
public:
    /// browse: shows a folder in the Manage window after Finish.
    CMobilePhoneWizard(QWidget* owner, CMobilePhoneSync& model, std::function<void(const std::u16string&)> browse);
    ~CMobilePhoneWizard() override;

    CMobilePhoneSync& Model() { return m_model; }
    /// The program's picture of a copied photo (see AcquireWizardServices::pictures); empty: the
    /// copy page reads pictures itself.
    AcquirePictureReader pictures;
    /// The thumbnail options' aspect ("ThumbAspect"): the shape of the copied photos' pictures.
    float thumbAspect = 0.75f;
    /// 3 full scan, 2 new files only, 1 none.
    int ScanMode = 3;
    void Browse(const std::u16string& folder) const
    {
        if (m_browse)
            m_browse(folder);
    }
    CMobilePhoneWelcomePage& WelcomePage() { return *m_welcome; }
    CMobilePhoneCopyPhotosPage& CopyPage() { return *m_copy; }
    CMobilePhoneFinishPage& FinishPage() { return *m_finish; }

private:
    CMobilePhoneSync& m_model;
    std::function<void(const std::u16string&)> m_browse;
    CMobilePhoneWelcomePage* m_welcome = nullptr;
    CMobilePhoneCopyPhotosPage* m_copy = nullptr;
    CMobilePhoneFinishPage* m_finish = nullptr;
};

} // namespace orquil::acquire
