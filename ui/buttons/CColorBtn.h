#pragma once
// A push button showing a colour swatch and a drop arrow; a click opens a palette of 20 colour
// cells under it, plus an "other colour" button for the colour dialog. The 20 colours and their
// recency (ages 1 = most recently used .. 20 = least) are shared by every colour button of the
// process and kept in the registry.

#include "platform/widgets/CWnd.h"

#include <QFrame>
#include <QPushButton>

#include <array>
#include <functional>
#include <string>

class QDataStream;
class QEventLoop;
class CColorBtn;

inline constexpr int kColorCellFirstId = 5101;
inline constexpr int kColorCellLastId = 5120;
inline constexpr int kColorOtherId = 5121;

/// The palette pop-up: a frameless pop-up window run modally under its button. A click outside it
/// ends it with IDCANCEL.
class CColorBtnDlg : public QFrame {
public:
    explicit CColorBtnDlg(CColorBtn* button);
    ~CColorBtnDlg() override;

    /// Shows the palette under the button and waits until it ends; IDOK or IDCANCEL.
    INT_PTR DoModal();
    /// A colour cell's command: selects it, makes it the most recent one and ends with IDOK.
    void OnCellCommand(int id);
    /// The other-colour command.
    void OnOtherColor();
    /// Ends the palette with the result.
    void EndPalette(INT_PTR result);
    BOOL IsRunning() const { return m_loop != nullptr; }

    /// Where the palette goes: its top-left at the button's bottom-left; above the button when it
    /// would pass the screen's bottom, moved left by what passes its right edge.
    static QPoint Placement(const QRect& buttonOnScreen, const QSize& palette, const QSize& screen);

    CColorBtn* m_button;
    int m_selectedIndex = -1;
    BOOL m_fullColorDialog = TRUE;
    BOOL m_allowOther = TRUE;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void Build();

    QEventLoop* m_loop = nullptr;
    INT_PTR m_result = 2;
    bool m_chooserOpen = false;
    bool m_built = false;
};

class CColorBtn : public QPushButton, public CWindowBase {
public:
    explicit CColorBtn(QWidget* parent = nullptr);
    ~CColorBtn() override;

    BOOL Create(const RECT& rect, QWidget* parent, int id);

    void SetFullColorDialog(BOOL full) { m_palette.m_fullColorDialog = full; }
    void SetAllowOther(BOOL allow) { m_palette.m_allowOther = allow; }
    CColorBtnDlg& GetPalette() { return m_palette; }

    /// Runs the palette; when it ends with IDOK the colour is the chosen one.
    void OnClicked();

    /// Loading reads the colour table (80 bytes) and the ages (20 bytes); storing writes them. A
    /// load that does not give exactly those bytes with the ages a permutation of 1..20 puts the
    /// initial table back and answers FALSE.
    static BOOL Serialize(QDataStream& archive, BOOL storing);
    static void ResetColorTable();
    /// Reads "<prefix>-ClrTable" and "<prefix>-ClrTableMRU" under the user's sub-key. FALSE, table
    /// unchanged, when the key cannot be opened; FALSE with the initial table when the values are
    /// missing, of another size or not a permutation.
    static BOOL LoadColorTable(const std::u16string& subKey, const std::u16string& prefix);
    /// Writes both values as REG_BINARY (80 and 20 bytes); FALSE when the key cannot be opened or
    /// a value not written.
    static BOOL SaveColorTable(const std::u16string& subKey, const std::u16string& prefix);

    /// Makes the entry the most recently used one: younger entries age by one.
    static void UpdateRecency(int index);
    /// The index of the least recently used entry (age 20).
    static int OldestIndex();

    static std::array<COLORREF, 20> s_colorTable;
    static std::array<BYTE, 20> s_ages;

    /// The system colour dialog (starts at black). TRUE with the colour on OK. Tests replace it.
    using ColorChooser = std::function<BOOL(COLORREF initial, BOOL fullOpen, QWidget* parent, COLORREF* chosen)>;
    static void SetColorChooser(ColorChooser chooser);
    static BOOL ChooseColor(COLORREF initial, BOOL fullOpen, QWidget* parent, COLORREF* chosen);

    COLORREF color = RGB(255, 255, 255);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CColorBtnDlg m_palette;
};
