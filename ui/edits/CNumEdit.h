#pragma once
// The number field of filter and develop pages: a flat edit that lets only a plain number be
// typed, optionally with one full stop and a leading minus sign. Pasted text is not filtered.

#include "ui/edits/CZELEdit.h"

class CNumEdit : public CZELEdit {
public:
    /// Bit 0: a decimal point may be typed; bit 1: a minus sign may.
    explicit CNumEdit(DWORD options = 0, QWidget* parent = nullptr, int id = 0);
    void SetOptions(DWORD options);
    BOOL AllowsDecimalPoint() const { return m_allowDecimalPoint; }
    BOOL AllowsMinus() const { return m_allowMinus; }

    /// The filter for one typed character, against the current text and selection.
    bool AcceptsChar(char16_t c) const;

protected:
    bool OnChar(char16_t c) override;

private:
    BOOL m_allowDecimalPoint = FALSE;
    BOOL m_allowMinus = FALSE;
};
