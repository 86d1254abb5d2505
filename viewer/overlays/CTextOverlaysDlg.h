#pragma once
// The text overlays dialog: the header and the footer line, each switched on or off, with its
// template, its place, its font and text colour and an optional background box. OK stores the
// pair for the target.

#include "viewer/overlays/TextOverlay.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CTextOverlaysDlg : public QDialog {
public:
    inline static constexpr int kDialogId = 110;
    inline static constexpr int kHeaderEnabled = 3044;
    inline static constexpr int kHeaderPosition = 3045;
    inline static constexpr int kHeaderBackground = 3046;
    inline static constexpr int kHeaderBackColor = 3047;
    inline static constexpr int kHeaderText = 3048;
    inline static constexpr int kHeaderInsert = 3049;
    inline static constexpr int kHeaderFont = 3050;
    inline static constexpr int kFooterEnabled = 3051;
    inline static constexpr int kFooterPosition = 3052;
    inline static constexpr int kFooterBackground = 3053;
    inline static constexpr int kFooterBackColor = 3054;
    inline static constexpr int kFooterText = 3055;
    inline static constexpr int kFooterInsert = 3056;
    inline static constexpr int kFooterFont = 3057;
    inline static constexpr int kHeaderLabel1 = 3058;
    inline static constexpr int kHeaderLabel2 = 3059;
    inline static constexpr int kFooterLabel1 = 3060;
    inline static constexpr int kFooterLabel2 = 3061;
    inline static constexpr int kHelpTopic = 11200;

    /// Chooses a font and a text colour from the given ones; false when the user cancelled.
    using FontChooser = std::function<bool(OverlayLogFont& font, COLORREF& color, QWidget* parent)>;
    /// Chooses a colour from the given one; false when cancelled.
    using ColorChooser = std::function<bool(COLORREF& color, QWidget* parent)>;
    /// Picks metadata fields: the text of their placeholders, empty when nothing was chosen.
    using FieldPicker = std::function<std::u16string(QWidget* parent)>;
    /// Replace the system dialogs (tests); empty restores them.
    static void SetFontChooser(FontChooser chooser);
    static void SetColorChooser(ColorChooser chooser);
    /// Without a picker the insert buttons stay disabled.
    static void SetFieldPicker(FieldPicker picker);

    CTextOverlaysDlg(QWidget* parent, int target = kOverlayTargetViewer, const char16_t* keyPath = nullptr);

    /// Loads the pair and fills the controls, as the dialog opens.
    void OnInitDialog();
    /// Takes the controls into the working pair and saves it; the dialog closes.
    void OnOK();
    const TextOverlayPair& GetPair() const { return m_pair; }
    TextOverlayPair& Pair() { return m_pair; }
    QWidget* Control(int id) const;
    /// Copies the controls into the working pair and enables what goes with each line.
    void UpdateEnabling();
    /// The buttons' actions, as a click runs them.
    void OnFontButton(bool header);
    void OnColorButton(bool header);
    void OnInsertButton(bool header);

protected:
    void accept() override;

private:
    struct LineControls {
        QCheckBox* enabled = nullptr;
        QComboBox* position = nullptr;
        QCheckBox* background = nullptr;
        QPushButton* backColor = nullptr;
        QLineEdit* text = nullptr;
        QPushButton* insert = nullptr;
        QPushButton* font = nullptr;
        QWidget* label1 = nullptr;
        QWidget* label2 = nullptr;
    };
    void BuildLine(LineControls& line, int firstId, int label1, int label2, const QString& title);
    void ToControls();
    void FromControls();
    void EnableLine(const LineControls& controls, const TextOverlay& line);

    int m_target;
    std::u16string m_keyPath;
    TextOverlayPair m_pair;
    LineControls m_header;
    LineControls m_footer;
    std::vector<QWidget*> m_controls;
};
