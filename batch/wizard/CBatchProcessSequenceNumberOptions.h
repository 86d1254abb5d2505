#pragma once
// How the "#" runs of a name template count: decimal numbers or capital letters, from a start.

#include <QDialog>

class QLineEdit;
class QRadioButton;

class CBatchProcessSequenceNumberOptions : public QDialog {
public:
    CBatchProcessSequenceNumberOptions(QWidget* parent, int start, int numbers);

    /// 1 numbers, 0 letters.
    int numbers;
    int start;

    void ChooseNumbers();
    void ChooseLetters();
    /// The spin control's step.
    void Step(int delta);
    QLineEdit* Field() const { return m_field; }
    /// OK: the start as the field shows it.
    void accept() override;

private:
    void WriteField(int value);
    void ReadField();
    void OnTextChanged();

    QRadioButton* m_numbersRadio;
    QRadioButton* m_lettersRadio;
    QLineEdit* m_field;
    bool m_settingText = false;
};
