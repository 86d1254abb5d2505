#pragma once
// The masked number edits: digits with limits on whole digits and decimal places, the user's
// decimal separator, an optional leading minus, a range, and what to do when the field is left
// empty or out of range. Typed characters are filtered; pasted text is not, and reads as the
// number it starts with.

#include "ui/edits/CZELEdit.h"

#include <functional>
#include <string>

class CAMSEdit : public CZELEdit {
public:
    // Reactions when the field loses the focus holding an invalid (out of range) or empty entry.
    static constexpr UINT OnKillFocus_Nothing = 0x00;
    static constexpr UINT OnKillFocus_Beep_IfInvalid = 0x01;
    static constexpr UINT OnKillFocus_Beep_IfEmpty = 0x02;
    static constexpr UINT OnKillFocus_Beep = 0x03;
    static constexpr UINT OnKillFocus_SetValid_IfInvalid = 0x04;
    static constexpr UINT OnKillFocus_SetValid_IfEmpty = 0x08;
    static constexpr UINT OnKillFocus_SetValid = 0x0C;
    static constexpr UINT OnKillFocus_SetFocus_IfInvalid = 0x10;
    static constexpr UINT OnKillFocus_SetFocus_IfEmpty = 0x20;
    static constexpr UINT OnKillFocus_SetFocus = 0x30;
    static constexpr UINT OnKillFocus_Max = 0x3F;

    CAMSEdit(int maxWholeDigits, int maxDecimalPlaces, QWidget* parent, int id);

    void SetMaxWholeDigits(int digits);
    void SetMaxDecimalPlaces(int places);
    int GetMaxWholeDigits() const { return m_maxWholeDigits; }
    int GetMaxDecimalPlaces() const { return m_maxDecimalPlaces; }
    /// Minus signs may be typed only while negatives are allowed.
    void AllowNegative(bool allow = true) { m_allowNegative = allow; }
    bool IsNegativeAllowed() const { return m_allowNegative; }
    void SetRange(double minimum, double maximum);
    double GetMinimum() const { return m_minimum; }
    double GetMaximum() const { return m_maximum; }
    void ModifyFlags(UINT add, UINT remove) { m_killFocusFlags = (m_killFocusFlags | add) & ~remove & OnKillFocus_Max; }
    UINT GetFlags() const { return m_killFocusFlags; }
    /// Fills the field with this colour instead of the parent's answer; -1 takes the parent's.
    void SetBackgroundColor(COLORREF color);

    /// The number the text starts with (the separator read as "."), 0 when there is none.
    double GetDoubleValue() const;
    /// Whole digits and decimals written with the separator, as many decimals as allowed.
    void SetDoubleValue(double value);
    /// Not empty, and inside the range.
    bool IsValid() const;
    const std::u16string& GetDecimalSeparator() const { return m_decimalSeparator; }

    /// The filter for one typed character against the text and selection.
    bool AcceptsChar(char16_t c) const;

    /// Beeps go through this (QApplication::beep by default); tests count them.
    void SetBeepForTest(std::function<void()> beep) { m_beep = std::move(beep); }

protected:
    bool OnChar(char16_t c) override;
    void OnKillFocus() override;
    void AdjustColors(orquil::edits::CtlColorAnswer& colors) override;

private:
    int m_maxWholeDigits;
    int m_maxDecimalPlaces;
    bool m_allowNegative = true;
    double m_minimum;
    double m_maximum;
    UINT m_killFocusFlags = OnKillFocus_Nothing;
    COLORREF m_background = static_cast<COLORREF>(-1);
    std::u16string m_decimalSeparator;
    std::function<void()> m_beep;
};

class CAMSNumericEdit : public CAMSEdit {
public:
    explicit CAMSNumericEdit(QWidget* parent = nullptr, int id = 0, int maxWholeDigits = 9, int maxDecimalPlaces = 4)
        : CAMSEdit(maxWholeDigits, maxDecimalPlaces, parent, id)
    {
    }
    double GetValue() const { return GetDoubleValue(); }
    void SetValue(double value) { SetDoubleValue(value); }
};

class CAMSIntegerEdit : public CAMSEdit {
public:
    explicit CAMSIntegerEdit(QWidget* parent = nullptr, int id = 0, int maxWholeDigits = 9)
        : CAMSEdit(maxWholeDigits, 0, parent, id)
    {
    }
    /// The leading integer, clamped to the int range.
    int GetValue() const;
    void SetValue(int value) { SetDoubleValue(value); }
};
