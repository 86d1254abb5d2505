#pragma once
// The program's version put into a dialog text that holds the surrounding wording: the control's
// own text is the pattern, and its first "%s" takes the version (nothing else in it is read as a
// format, so a translated text cannot make it read a wrong argument).

#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>

class QWidget;

namespace orquil::dialogs {

struct ModuleVersion {
    int major = 0;
    int minor = 0;
    int build = 0;
    int revision = 0;
    friend bool operator==(const ModuleVersion&, const ModuleVersion&) = default;
};

/// The product version of the module's fixed version information; the running program for an
/// empty path. All zeros when the file has none.
ModuleVersion ReadModuleVersion(const std::u16string& modulePath);

/// "7.0.123.0005": major, minor, build and the revision padded to four digits (at most 40 characters).
std::u16string FullVersionText(const ModuleVersion& version);
/// "7.0 (" then the extra text when given, then " 123)".
std::u16string ShortVersionText(const ModuleVersion& version, const char16_t* extra);
/// The pattern (cut to 80 characters) with its first "%s" replaced by the value; the result is cut
/// to 80 characters. A pattern without "%s" comes back unchanged.
std::u16string InsertVersionText(std::u16string_view pattern, std::u16string_view value);

} // namespace orquil::dialogs

/// The control's text as the pattern for the full version of the module (empty: the running program).
void SetFullVersionText(const std::u16string& modulePath, QWidget* dialog, int controlId);
/// The same with the short version; extra may be null.
void SetShortVersionText(const std::u16string& modulePath, QWidget* dialog, int controlId, const char16_t* extra);
