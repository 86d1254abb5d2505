#pragma once
// The small value editors of the advanced rows: a fraction, and a date range with its presets
// (today, the past week, month and year, or dates of one's own).

#include "manage/search/CSearchProperty.h"

#include <QDialog>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CSearchRationalDlg : public QDialog {
public:
    static constexpr int kTemplate = 208;
    static constexpr int kNumeratorId = 3696;
    static constexpr int kDenominatorId = 3540;
    static constexpr int kNegativeId = 3697;
    static constexpr int kPreviewId = 3695;

    /// The numerator's sign goes to the negative flag; a denominator of 0 becomes 1.
    CSearchRationalDlg(std::int32_t numerator, std::int32_t denominator, QWidget* parent = nullptr);
    void SetValue(std::int32_t numerator, std::int32_t denominator, bool negative);
    /// The signed numerator and the denominator.
    SavedSearchRational GetValue() const;
    QLineEdit* GetNumeratorEdit() const { return m_numeratorEdit; }
    QLineEdit* GetDenominatorEdit() const { return m_denominatorEdit; }
    QCheckBox* GetNegativeBox() const { return m_negativeBox; }
    QPushButton* GetOkButton() const { return m_ok; }
    QString GetPreview() const;

private:
    std::int32_t m_numerator = 0;
    std::int32_t m_denominator = 1;
    bool m_negative = false;
    QLineEdit* m_numeratorEdit;
    QLineEdit* m_denominatorEdit;
    QCheckBox* m_negativeBox;
    QLabel* m_preview;
    QPushButton* m_ok;
};

/// Date ranges the time range dialog offers.
enum class TimeRangePreset { Today, PastWeek, PastMonth, PastYear, Custom };

bool IsLeapYear(int year);
/// The first moment of a preset's range ending now (now itself for Custom; today's midnight for Today).
SYSTEMTIME TimeRangePresetStart(TimeRangePreset preset, const SYSTEMTIME& now);

class CSelectTimeRangeDlg : public QDialog {
public:
    static constexpr int kTemplate = 216;

    /// kind: 4 on or before (end only), 6 on or after (start only), 7 between.
    CSelectTimeRangeDlg(std::int32_t kind, SearchDate start, SearchDate end, QWidget* parent = nullptr);
    void SelectPreset(TimeRangePreset preset);
    void ApplyPreset();
    void UpdateKind();
    std::int32_t GetKind() const { return m_kind; }
    SearchDate GetStart() const;
    SearchDate GetEnd() const;
    QCheckBox* GetStartBox() const { return m_hasStart; }
    QCheckBox* GetEndBox() const { return m_hasEnd; }
    QPushButton* GetOkButton() const { return m_ok; }
    /// "now" for the presets (tests fix it).
    void SetNow(const SYSTEMTIME& now) { m_now = now; }

private:
    std::int32_t m_kind;
    TimeRangePreset m_preset = TimeRangePreset::Custom;
    SYSTEMTIME m_now{};
    QRadioButton* m_radios[5] = {};
    QCheckBox* m_hasStart;
    QCheckBox* m_hasEnd;
    QDateTimeEdit* m_start;
    QDateTimeEdit* m_end;
    QPushButton* m_ok;
};
