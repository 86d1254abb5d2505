#pragma once
// The help command (9) of the embed-information dialog: topic 4001, owned by the dialog's parent.

#include "platform/base/WinTypes.h"

class QWidget;

inline constexpr int kEmbedInfoHelpCommand = 9;
inline constexpr char16_t kEmbedInfoHelpTopic[] = u"4001";

/// Opens the topic for the dialog; FALSE when it was not opened (a missing page is reported).
BOOL ShowEmbedInfoHelp(const QWidget* dialog);
