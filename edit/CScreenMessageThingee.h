#pragma once
// The on-screen message: a small translucent rounded black box with white text (or a picture) over
// a window, fading in and out. One at a time in the whole program; a new one replaces the old one at
// once. Each carries the caller's id (-1 in a query or dismissal means any).

#include "core/CValueAnimator.h"

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

class CScreenMessageThingee : public QWidget {
public:
    CScreenMessageThingee(int id, QWidget* parent, const QString& text, const QImage& picture);
    ~CScreenMessageThingee() override;

    int GetId() const { return m_id; }
    int GetAlpha() const { return m_alpha; }
    QString GetText() const { return m_text; }
    CValueAnimator& GetFader() { return m_fader; }
    QTimer& GetDisplayTimer() { return m_displayTimer; }

    void Begin(double seconds, bool showAtOnce);
    void SetPicture(const QImage& picture);
    void SetAlpha(int alpha);
    /// Fades out in 1/60 s steps over 0.25 s, or in one 0.25 s step when quick.
    void FadeOut(bool quick);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static void OnFade(void* self, double value);
    void Place();

    int m_id;
    int m_alpha = 255;
    QString m_text;
    QImage m_picture;
    QImage m_box; // the painted box with per-pixel alpha
    CValueAnimator m_fader;
    QTimer m_displayTimer;
    bool m_fadingOut = false;
};

namespace orquil::edit {

void ShowScreenMessage(int id, QWidget* parent, const QString& text, double seconds, bool showAtOnce);
void ShowScreenMessageRes(int id, QWidget* parent, int stringId, double seconds, bool showAtOnce);
void ShowScreenBitmap(int id, QWidget* parent, const QImage& picture, double seconds, bool showAtOnce);
void UpdateScreenBitmap(int id, const QImage& picture, double seconds);
void DismissScreenMessage(int id, bool now, bool quick);
bool IsScreenMessageShown(int id);
/// The overlay shown now, or null.
CScreenMessageThingee* CurrentScreenMessage();

} // namespace orquil::edit
