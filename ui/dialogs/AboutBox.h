#pragma once
// The application's About dialog (template 6501): product name, logo, icon, version lines, a free
// text or a window of the caller's, help, web and extra links, and a code that, typed after a
// double click on the dialog, opens the scrolling credits.

#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QDialog;
class QWidget;

struct AboutBoxParams {
    std::uint32_t size = 256;
    QWidget* parentWindow = nullptr;
    /// File whose version information the version line shows; empty: the running program.
    std::u16string applicationModule;
    /// Dialogs, bitmaps, icons and strings: null is the loaded language bundle.
    HINSTANCE resourceModule = nullptr;
    int modeless = 0;
    /// Called after a modeless about box has closed.
    std::function<void()> closeCallback;
    std::u16string versionString;
    std::u16string productName;
    int logoBitmapId = 0;
    int iconId = 0;
    std::u16string webAddress;
    /// A help topic (see HelpPages.h) and its context; the button shows only with a topic.
    std::u16string helpFile;
    int helpContextId = 0;
    std::u16string creditsCode;
    std::u16string freeText;
    QWidget* childWindow = nullptr;
    /// Text (title and names), band, gradient start and gradient end of the credits.
    std::array<COLORREF, 4> creditsColors{0xFFFFFF, 0x548A04, 0x7ECE06, 0xD8FCA0};
    /// Font sizes in points of the credits: title, the three opening texts, the names.
    std::array<int, 5> creditsSpacing{20, 40, 40, 40, 20};
    int extraLinkShown = 0;
    std::u16string extraLinkText;
    std::u16string extraLinkTarget;
    /// What the credits show: the font face (empty: the system's), up to three opening texts and the
    /// names, separated by ",".
    std::u16string creditsFontFace;
    std::array<std::u16string, 3> creditsTexts;
    std::u16string creditsList;
};

/// Item ids of template 6501.
inline constexpr int kAboutTemplateId = 6501;
inline constexpr int kAboutLogoId = 6600;
inline constexpr int kAboutIconId = 6601;
inline constexpr int kAboutProductId = 6602;
inline constexpr int kAboutShortVersionId = 6603;
inline constexpr int kAboutVersionStringId = 6604;
inline constexpr int kAboutHelpId = 6609;
inline constexpr int kAboutWebId = 6610;
inline constexpr int kAboutCodeBoxId = 6615;
inline constexpr int kAboutFreeTextId = 6616;
inline constexpr int kAboutExtraLinkId = 6617;

/// Shows the about box with its own copy of the record. Modeless: answers the dialog, which
/// deletes itself when closed. Modal: runs it and answers null.
QDialog* ShowAboutBox(const AboutBoxParams& params);

/// How many about boxes are open (the shared link font lives while one is).
int GetOpenAboutBoxCount();
