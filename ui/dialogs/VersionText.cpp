/*
 * Reads a module's version, formats it and writes it into a dialog control whose present text is
 * the pattern. Both public setters run the same chain, from ReadModuleVersion() through a text
 * function to PutVersionText(). The result overwrites the pattern, so once the marker is replaced
 * a later call has nothing to fill in.
 */
#include "ui/dialogs/VersionText.h"

#include "ui/dialogs/DialogServices.h"

#include "core/ui/DialogTemplates.h"
#include "plugins/CFileVersionInfo.h"

#include <algorithm>
#include <cstdio>

namespace orquil::dialogs {

namespace {

constexpr std::size_t kMaxVersionText = 40;
constexpr std::size_t kMaxControlText = 80;

std::u16string Ascii(const char* text)
{
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended.
    std::u16string out;
    for (const char* c = text; *c; ++c)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return out;
}

void PutVersionText(QWidget* dialog, int controlId, std::u16string_view value)
{
    QWidget* control = orquil::ui::FindDialogControl(dialog, controlId);
    if (!control)
        return;
    const std::u16string pattern = FromQString(ControlText(control));
    SetControlText(control, ToQString(InsertVersionText(pattern, value)));
}

} // namespace

ModuleVersion ReadModuleVersion(const std::u16string& modulePath)
{
    // On Linux this path links to the executable of the running process.
    CFileVersionInfo info = modulePath.empty() ? CFileVersionInfo(u"/proc/self/exe") : CFileVersionInfo(modulePath);
    DWORD major = 0, minor = 0, build = 0, revision = 0;
    // A non-zero result means failure; the zeros returned then format as "0.0.0.0000".
    if (info.GetFixedVersion(major, minor, build, revision) != 0)
        return {};
    return {static_cast<int>(major), static_cast<int>(minor), static_cast<int>(build), static_cast<int>(revision)};
}

std::u16string FullVersionText(const ModuleVersion& version)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%.4d", version.major, version.minor, version.build, version.revision);
    std::u16string out = Ascii(text);
    out.resize(std::min(out.size(), kMaxVersionText));
    return out;
}

std::u16string ShortVersionText(const ModuleVersion& version, const char16_t* extra)
{
    char head[32];
    std::snprintf(head, sizeof head, "%d.%d (", version.major, version.minor);
    char tail[24];
    std::snprintf(tail, sizeof tail, " %d)", version.build);
    std::u16string out = Ascii(head);
    if (extra)
        out += extra;
    // The extra text is joined outside the fixed buffers, so its length cannot overrun them. The
    // limit applies to the joined text, and a long extra therefore pushes out the build number.
    out += Ascii(tail);
    out.resize(std::min(out.size(), kMaxVersionText));
    return out;
}

std::u16string InsertVersionText(std::u16string_view pattern, std::u16string_view value)
{
    // Cut before the search, so a marker beyond the limit is not found. In "Version %s" it is
    // found at 8, and those two characters give way to the value.
    pattern = pattern.substr(0, std::min(pattern.size(), kMaxControlText));
    std::u16string out(pattern);
    const std::size_t at = pattern.find(u"%s");
    if (at != std::u16string_view::npos)
        out.replace(at, 2, value);
    out.resize(std::min(out.size(), kMaxControlText));
    return out;
}

} // namespace orquil::dialogs

void SetFullVersionText(const std::u16string& modulePath, QWidget* dialog, int controlId)
{
    using namespace orquil::dialogs;
    PutVersionText(dialog, controlId, FullVersionText(ReadModuleVersion(modulePath)));
}

void SetShortVersionText(const std::u16string& modulePath, QWidget* dialog, int controlId, const char16_t* extra)
{
    using namespace orquil::dialogs;
    PutVersionText(dialog, controlId, ShortVersionText(ReadModuleVersion(modulePath), extra));
}
