#pragma once
// The credits (template 6502): over a coloured backdrop a few opening texts fade in, then the names
// of the credits list float across the window in random ways until the user clicks.

#include "platform/base/WinTypes.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

struct AboutBoxParams;
class QWidget;

inline constexpr int kCreditsTemplateId = 6502;
inline constexpr UINT kCreditsTitleString = 6505;
inline constexpr int kCreditsTickMs = 15;

namespace orquil::dialogs {

/// The names of a list separated by "," (empty names kept).
std::vector<std::u16string> SplitCreditsList(std::u16string_view list);
/// Shuffles with the program's classic generator: each position swaps with one of the others.
/// A list of fewer than two names stays as it is.
void ShuffleCredits(std::vector<std::u16string>& names);

/// The animation and its frames, apart from any window.
class CCreditsShow {
public:
    enum StepState { kIdle = 0, kRunning = 1, kHolding = 2, kLeaving = 3 };

    CCreditsShow(const AboutBoxParams& params, int width, int height, int dotsPerInch);

    /// One tick; true when the frame changed.
    bool Tick();
    /// The backdrop with the current text over it.
    QImage Frame() const;
    const QImage& Backdrop() const { return m_backdrop; }

    int GetPhase() const { return m_phase; }
    int GetAnimation() const { return m_animation; }
    int GetStepState() const { return m_state; }
    int GetAlpha() const { return m_alpha; }
    const QString& GetText() const { return m_text; }
    double GetX() const { return m_x; }
    double GetY() const { return m_y; }
    const std::vector<std::u16string>& GetNames() const { return m_names; }

private:
    QFont MakeFont(int points) const;
    void Measure();
    void Start(int animation, const QString& text, int points);
    bool Advance();
    void BuildBackdrop(const AboutBoxParams& params);

    int m_width;
    int m_height;
    int m_dpi;
    QString m_face;
    std::array<QString, 3> m_texts;
    std::array<int, 3> m_textSizes{};
    int m_namesSize = 20;
    COLORREF m_textColor = 0;
    std::vector<std::u16string> m_names;
    QImage m_backdrop;

    int m_phase = 0;
    int m_animation = 0;
    int m_state = kIdle;
    int m_hold = 0;
    int m_ticks = 0;
    int m_points = 0;
    int m_targetPoints = 0;
    int m_alpha = 0;
    double m_x = 0, m_y = 0, m_w = 0, m_h = 0;
    double m_speed = 0, m_base = 0, m_dy = 0;
    std::size_t m_nextName = 0;
    QString m_text;
    bool m_redraw = false;
};

} // namespace orquil::dialogs

/// Runs the credits modally over the owner; 0 when closed, -1 without the template.
INT_PTR RunCreditsDialog(QWidget* owner, const AboutBoxParams& params);
