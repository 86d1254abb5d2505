#pragma once
// On-screen messages: an image shown for a moment over a window, one per message id.

#include "platform/base/WinTypes.h"

#include <QImage>

class QWidget;

/// Shows the image over the owner, replacing a message of the same id; duration 1 is a short
/// moment (1.5 s), larger values are milliseconds, 0 keeps it until replaced or hidden.
void ShowScreenMessageImage(int messageId, QWidget* owner, const QImage& image, int duration, int flag);
/// Shows a line of text the same way, white on the dark box in the owner's font, a little larger.
void ShowScreenMessageText(int messageId, QWidget* owner, const QString& text, int duration);
/// Replaces the image of the shown message of that id (and restarts its time); false when none shows.
bool UpdateScreenMessageImage(int messageId, const QImage& image, int duration);
bool IsScreenMessageShown(int messageId);
void HideScreenMessage(int messageId);
/// The shown message's widget (null when none), for a grab.
QWidget* GetScreenMessageWidget(int messageId);
