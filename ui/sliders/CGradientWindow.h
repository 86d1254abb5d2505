#pragma once
// A strip that paints a gradient from black to the colour of one channel: curve editors put one
// under the curve and one beside it, so the axes show the tones they stand for. Beside the upright
// strip stands a caption turned on its side.

#include "platform/widgets/CWnd.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class CGradientWindow : public CWnd {
public:
    /// Registers the "CGradientWindow" class once, so dialog templates can name it.
    explicit CGradientWindow(QWidget* parent = nullptr);

    /// Channel codes 0 red, 1 blue, 2 green; anything else runs to white. Repaints.
    BOOL SetChannel(int channel);
    /// Black at the bottom, the colour at the top. Does not repaint.
    BOOL SetVertical();
    /// Black at the left, the colour at the right. Does not repaint.
    BOOL SetHorizontal();
    /// Reverses the gradient; answers the flag. Does not repaint.
    int SetInverted(int inverted);

    int GetChannel() const { return m_channel; }
    /// The end colour of a channel code.
    static COLORREF EndColor(int channel);
    /// The strip as it paints now.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_channel = 3;
    int m_flipped = 0;
    int m_horizontal = 1;
    int m_inverted = 0;
};

/// A line of text turned a quarter on its side, centred in the widget.
class CAxisCaption : public QWidget {
public:
    enum class Reading { Upwards, Downwards };
    CAxisCaption(QWidget* parent, QString text, Reading reading, std::function<QColor()> color = {});

    const QString& Text() const { return m_text; }
    Reading GetReading() const { return m_reading; }
    /// The caption as it paints now.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Draw(QPainter& painter) const;
    QString m_text;
    Reading m_reading;
    std::function<QColor()> m_color;
};
