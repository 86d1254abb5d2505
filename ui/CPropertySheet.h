#pragma once
// Property sheets and wizards: a dialog with a stack of pages, as tabs (a sheet) or one page at a
// time with Back, Next and Finish (a wizard). Pages keep the protocol the dialogs rely on: they
// are told when they become active and when the user leaves, applies, cancels or asks for help;
// a wizard page answers Next and Back with the id of the page to go to, and the sheet remembers
// the pages visited so Back retraces them.

#include <QDialog>

#include <memory>
#include <vector>

class QDialogButtonBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPixmap;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace orquil::ui {

class CPropertySheet;

/// Answers of OnWizardNext and OnWizardBack besides a page id.
inline constexpr int kWizardDefaultPage = 0; ///< the next (previous) page in order
inline constexpr int kWizardStay = -1;       ///< stay on this page

// SetWizardButtons flags.
inline constexpr unsigned PSWIZB_BACK = 0x1;
inline constexpr unsigned PSWIZB_NEXT = 0x2;
inline constexpr unsigned PSWIZB_FINISH = 0x4;
inline constexpr unsigned PSWIZB_DISABLEDFINISH = 0x8;

// PressButton buttons.
inline constexpr int PSBTN_BACK = 0;
inline constexpr int PSBTN_NEXT = 1;
inline constexpr int PSBTN_FINISH = 2;
inline constexpr int PSBTN_OK = 3;
inline constexpr int PSBTN_CANCEL = 5;
inline constexpr int PSBTN_HELP = 6;

class CPropertyPage : public QWidget {
public:
    explicit CPropertyPage(QWidget* parent = nullptr);

    /// Puts a template's dialog inside the page (the page takes it over).
    void SetContent(std::unique_ptr<QDialog> content);
    QDialog* Content() const { return m_content; }
    CPropertySheet* Sheet() const;

    /// Wizard pages: the title and subtitle the sheet shows above an interior page.
    void SetHeader(const QString& title, const QString& subtitle);
    const QString& HeaderTitle() const { return m_headerTitle; }
    const QString& HeaderSubtitle() const { return m_headerSubtitle; }
    /// An exterior page (welcome, finish): no header, the sheet's watermark beside it.
    void SetExterior(bool exterior) { m_exterior = exterior; }
    bool IsExterior() const { return m_exterior; }

    /// The page becomes the visible one; false refuses (a wizard then stays where it was).
    virtual bool OnSetActive() { return true; }
    /// The user leaves the page; false keeps it.
    virtual bool OnKillActive() { return true; }
    /// OK (or Finish): false keeps the sheet open.
    virtual bool OnApply() { return true; }
    virtual void OnReset() {}
    /// Cancel (or Escape) was asked for: false keeps the sheet open.
    virtual bool OnQueryCancel() { return true; }
    virtual void OnHelp() {}
    /// A page id, kWizardDefaultPage or kWizardStay.
    virtual int OnWizardNext() { return kWizardDefaultPage; }
    virtual int OnWizardBack() { return kWizardDefaultPage; }
    /// false keeps the wizard open.
    virtual bool OnWizardFinish() { return true; }

private:
    QDialog* m_content = nullptr;
    QString m_headerTitle;
    QString m_headerSubtitle;
    bool m_exterior = false;
};

class CPropertySheet : public QDialog {
public:
    struct Style {
        bool wizard = false;
        bool hasHelp = false;
    };

    CPropertySheet(const QString& caption, QWidget* owner, Style style);
    ~CPropertySheet() override;

    /// Adds a page with its tab title and its id (for wizard jumps); the sheet owns it.
    void AddPage(CPropertyPage* page, const QString& title, int pageId = 0);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return m_active; }
    CPropertyPage* GetActivePage() const { return GetPage(m_active); }
    /// Shows the page (its OnSetActive decides); false when it stayed hidden.
    bool SetActivePage(int index);
    void SetStartPage(int index) { m_startPage = index; }

    void SetWizardButtons(unsigned flags);
    unsigned GetWizardButtons() const { return m_wizardButtons; }
    /// Acts as if the user clicked the button; false when nothing happened.
    bool PressButton(int button);
    /// Pages visited before the active one, oldest first (wizard).
    const std::vector<int>& History() const { return m_history; }

    /// Runs the sheet: 1 when the user confirmed (OK or Finish), 0 when cancelled.
    int DoModal();

    QPushButton* HelpButton() const { return m_help; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* FinishButton() const { return m_finish; }
    QPushButton* CancelButton() const { return m_cancel; }
    /// A button of the sheet's own at the left end of its button row, after those added before
    /// it; the caller connects it.
    QPushButton* AddLeadingButton(const QString& text);

    /// The picture shown beside exterior wizard pages.
    void SetWatermark(const QPixmap& picture);
    /// The finish button with this text alone: Back and Next go, Cancel is disabled (the run is
    /// over and cannot be undone).
    void SetFinishText(const QString& text);

protected:
    /// Escape and the close box cancel like the Cancel button.
    void reject() override;

private:
    int IndexOfId(int pageId) const;
    void Go(int answer, bool forward);
    bool Apply();
    void Cancel();
    void UpdateWizardButtons();
    void UpdateHeader();

    Style m_style;
    std::vector<CPropertyPage*> m_pages;
    std::vector<int> m_pageIds;
    std::vector<int> m_history;
    int m_active = -1;
    int m_startPage = 0;
    unsigned m_wizardButtons = PSWIZB_NEXT;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    int m_leadingButtons = 0;
    QWidget* m_header = nullptr;
    QFrame* m_headerRule = nullptr;
    QLabel* m_headerTitle = nullptr;
    QLabel* m_headerSubtitle = nullptr;
    QLabel* m_watermark = nullptr;
    bool m_finishOnly = false;
};

} // namespace orquil::ui
