#pragma once
// The installed font faces, each drawn in its own face, with a mark on the outline (TrueType-like)
// faces.

#include "ui/edits/CFlatComboBox.h"

#include <QImage>

#include <string>
#include <string_view>

// Font types kept as item data.
inline constexpr int RASTER_FONTTYPE = 0x0001;
inline constexpr int DEVICE_FONTTYPE = 0x0002;
inline constexpr int TRUETYPE_FONTTYPE = 0x0004;

class CFontComboBox : public CFlatComboBox {
public:
    explicit CFontComboBox(QWidget* parent = nullptr, int id = 0);

    /// Lists every face of the font database; scalable outline faces count as TrueType.
    void FillFonts();
    std::u16string GetSelectedFace() const;
    /// Selects the first face that starts with the name (case ignored); its index or CB_ERR.
    int SelectFace(std::u16string_view face);
    /// The font type stored with an item; 0 outside the list.
    int GetFontType(int index) const;

    /// The first request answers the height of the control's font (and keeps it); all later
    /// ones answer 20.
    int MeasureItem();
    int GetMeasuredHeight() const { return m_itemHeight; }
    /// The mark drawn in front of outline faces (bitmap 7012 of the bundle, or our own).
    const QImage& TrueTypeGlyph() const { return m_trueTypeGlyph; }

private:
    QImage m_trueTypeGlyph;
    int m_itemHeight = -1;
};
