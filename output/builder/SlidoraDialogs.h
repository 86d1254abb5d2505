#pragma once
// The per-slide dialogs the slide list's links open: the slide and transition durations, the
// caption, the sound, and the transition with its live preview. They take initial values and hand
// back results; the page that opened them writes the slides.

#include "output/builder/SlidoraServices.h"
#include "output/presentations/SlidoraWizard.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CUpDownCtrl;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace orquil::slideshow {
class CSlideShow;
class CSlideShowItem;
} // namespace orquil::slideshow

namespace orquil::builder {

using orquil::presentations::CSlidoraFile;

class CSlidoraDurationDlg : public QDialog {
public:
    explicit CSlidoraDurationDlg(QWidget* parent = nullptr);

    int applySlideToAll = 0;
    int slideSeconds = 0;
    int applyTransitionToAll = 0;
    int transitionSeconds = 0;
    /// The slide time's lower end is 1 (else 0, which OK refuses).
    int minimumOneSecond = 0;
    /// Starts in the transition time (opened from its link).
    int focusTransition = 0;

    /// Shows the values; call before exec (exec calls it too).
    void OnInitDialog();
    /// The transition time's text is kept within 1 to 30 while it is typed.
    void OnTransitionSecondsChanged();
    void accept() override;

    QLineEdit* SlideEdit() const { return m_slide; }
    QLineEdit* TransitionEdit() const { return m_transition; }
    QCheckBox* SlideAll() const { return m_slideAll; }
    QCheckBox* TransitionAll() const { return m_transitionAll; }
    CUpDownCtrl* SlideSpin() const { return m_slideSpin; }
    CUpDownCtrl* TransitionSpin() const { return m_transitionSpin; }
    int exec() override;

protected:
    /// Up and Down in an edit step its spin.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_slide = nullptr;
    QLineEdit* m_transition = nullptr;
    CUpDownCtrl* m_slideSpin = nullptr;
    CUpDownCtrl* m_transitionSpin = nullptr;
    QCheckBox* m_slideAll = nullptr;
    QCheckBox* m_transitionAll = nullptr;
    bool m_initialised = false;
};

class CSlidoraCaptionDlg : public QDialog {
public:
    CSlidoraCaptionDlg(QWidget* parent, std::u16string caption, const SlidoraServices& services);

    std::u16string caption;
    int applyToAll = 0;

    /// The field picker's placeholders replace the edit's selection as one undoable change.
    void OnInsertField();
    void accept() override;
    QLineEdit* Edit() const { return m_edit; }
    QCheckBox* AllSlides() const { return m_all; }

private:
    // A copy: callers hand over services that may not outlive the dialog.
    const SlidoraServices m_services;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_all = nullptr;
};

class CSlidoraAudioDlg : public QDialog {
public:
    CSlidoraAudioDlg(QWidget* parent, const CSlidoraFile* slide, const SlidoraServices& services);

    std::u16string audioPath;
    std::u16string lastFolder;
    /// -1 no sound, 0 the sound file, 1 the picture's audio annotation.
    int mode = 0;
    int applyToAll = 0;

    void OnBrowseAudio();
    void accept() override;
    QRadioButton* NoAudio() const { return m_none; }
    QRadioButton* AudioFile() const { return m_file; }
    QRadioButton* OwnAudio() const { return m_own; }
    QLineEdit* PathEdit() const { return m_path; }
    QPushButton* BrowseButton() const { return m_browse; }
    QCheckBox* AllSlides() const { return m_all; }

private:
    void UpdateControls();
    // A copy: callers hand over services that may not outlive the dialog.
    const SlidoraServices m_services;
    QRadioButton* m_none = nullptr;
    QRadioButton* m_file = nullptr;
    QRadioButton* m_own = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_browse = nullptr;
    QCheckBox* m_all = nullptr;
};

class CSlidoraTransitionDlg : public QDialog {
public:
    /// Mode 0: the builder's programs and screensavers (every engine transition); 1: Flash; 2: PDF.
    CSlidoraTransitionDlg(QWidget* parent, int mode, const SlidoraServices& services);
    ~CSlidoraTransitionDlg() override;

    /// -1 none, -2 random, else an index into the preview engine's transitions.
    int transition = -1;
    int applyToAll = 0;
    /// Behind the preview's pictures: the show's own background.
    COLORREF background = 0;
    /// With no transition number yet, the row of this shown name (or the random name) starts
    /// chosen.
    std::u16string initialName;

    /// Makes the preview and fills the list (exec calls it).
    void OnInitDialog();
    void OnTransitionSelected();
    void accept() override;
    int exec() override;
    /// The shown name of the chosen transition; the random name for -2; empty otherwise.
    std::u16string GetTransitionName() const;

    QListWidget* List() const { return m_list; }
    QCheckBox* AllSlides() const { return m_all; }
    orquil::slideshow::CSlideShow* Preview() const { return m_engine.get(); }
    bool UsesGpu() const { return m_gpu; }
    const std::vector<int>& Offered() const { return m_offered; }

private:
    void MakeEngine(bool gpu);
    void ApplyTransition(int value);

    int m_mode;
    // A copy: callers hand over services that may not outlive the dialog.
    const SlidoraServices m_services;
    std::unique_ptr<orquil::slideshow::CSlideShow> m_engine;
    bool m_gpu = true;
    bool m_initialised = false;
    std::vector<std::u16string> m_names;
    std::vector<int> m_offered;
    std::map<int, std::u16string> m_shownNames;
    QListWidget* m_list = nullptr;
    QCheckBox* m_all = nullptr;
    QWidget* m_previewArea = nullptr;
};

/// Runs one of these dialogs modally (tests answer them instead): the dialog's result.
int RunSlideDialog(QDialog& dialog);
void SetSlideDialogRunnerForTest(std::function<int(QDialog&)> runner);

/// The names a mode offers (exact texts); mode 0 offers all.
std::vector<std::u16string> OfferedTransitionNames(int mode);

} // namespace orquil::builder
