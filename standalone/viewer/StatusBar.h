#pragma once
// The viewer's status bar: up to seven text parts painted in the visual style. Each part is as wide
// as its text, the last reaches the right edge, texts that do not fit end with an ellipsis; a size
// grip is drawn while the frame is neither maximised nor minimised.

#include "standalone/framework/Framework.h"

#include <QString>

#include <array>
#include <vector>

class QPainter;

namespace orquil::standalone {

class CStatusBar : public CWin {
public:
    static constexpr int kParts = 7;
    static constexpr int kTextLength = 260;

    CStatusBar();
    /// One part of full width, all texts empty.
    HWND Create(HWND parent) override;
    /// Takes the height of the interface font.
    void AutoSize();
    /// Stores the number of parts to paint (0 to 7) and repaints.
    void SetPartCount(int count);
    int GetPartCount() const { return m_partCount; }
    /// Part 0 to 6; longer texts are cut to 260 characters.
    void SetText(int part, const QString& text);
    QString GetText(int part) const;

    /// Where a part lies: its whole cell and the span its text is drawn in.
    struct PartLayout {
        int left = 0, right = 0;
        int textLeft = 0, textRight = 0;
        bool separator = false;
    };
    /// The parts laid out in a bar of that width; with the grip the right 10 pixels are kept free.
    std::vector<PartLayout> LayoutParts(int width, bool grip) const;
    void Paint(QPainter& painter);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool ShowsGrip() const;

    int m_partCount = 1;
    std::array<QString, kParts> m_texts;
};

} // namespace orquil::standalone
