#pragma once
// The small modal dialog that asks for a ratio as two whole numbers, a width part and a height
// part, each held between the limits as it is typed.

#include <QDialog>

#include <functional>

class QLineEdit;
class CZELSpinButtonCtrl;

class CResizeCustomRatioDlg : public QDialog {
public:
    static constexpr int kTemplateId = 26009;
    static constexpr int kWidthEditId = 26317;
    static constexpr int kHeightEditId = 26321;
    static constexpr int kWidthSpinId = 26333;
    static constexpr int kHeightSpinId = 26337;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    explicit CResizeCustomRatioDlg(QWidget* parent = nullptr);

    void SetValues(int widthPart, int heightPart);
    void SetRange(int minimum, int maximum);
    void GetValues(int& widthPart, int& heightPart) const;
    /// kIdOk or kIdCancel; a runner put in by SetModalRunner answers in place of the window.
    int DoModal();

    /// The edits as the user sees them (made on first use).
    QLineEdit* GetWidthEdit();
    QLineEdit* GetHeightEdit();
    /// The spins beside them, which step the numbers in the edits.
    CZELSpinButtonCtrl* GetWidthSpin();
    CZELSpinButtonCtrl* GetHeightSpin();
    /// OK: the parts are taken from the edits.
    void AcceptParts();

    /// Tests answer the dialog themselves: the runner gets the dialog, may type into its edits and
    /// answers kIdOk (the parts are then taken from the edits) or kIdCancel.
    using ModalRunner = std::function<int(CResizeCustomRatioDlg&)>;
    static void SetModalRunner(ModalRunner runner);

private:
    void Build();
    void Clamp(QLineEdit* edit);
    void SetSpins();

    int m_width = 1;
    int m_height = 1;
    int m_minimum = 1;
    int m_maximum = 10000;
    QLineEdit* m_widthEdit = nullptr;
    QLineEdit* m_heightEdit = nullptr;
    CZELSpinButtonCtrl* m_widthSpin = nullptr;
    CZELSpinButtonCtrl* m_heightSpin = nullptr;
};
