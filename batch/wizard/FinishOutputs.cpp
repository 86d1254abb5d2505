/*
 * Turns output paths into percent-encoded file URLs and uses them in two ways: as image tags in
 * the clipboard's HTML, and as the argument with which a file manager is asked to show a file.
 * Copying builds one fragment and offers it in two formats, one of them with a header of byte
 * offsets. Showing tries the file manager over the session bus first and opens the file's folder
 * when that fails. Either of these steps goes to a replacement function instead when one has been
 * set; the replacements are kept for the whole process and are read here without a lock.
 */
#include "batch/wizard/FinishOutputs.h"

#include "platform/base/Text.h"
#include "platform/dataxfer/ClipboardFormats.h"
#include "platform/kernel/Process.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMimeData>
#include <QProcess>

#include <cstdio>

namespace batchwizard {

namespace {

// Holds an empty function until SetShowItemsCall fills it, and ShowOutputFile takes the D-Bus way
// while it is empty. The function-local static is built on first use, so a setter may run early in
// the program.
ShowItemsCall& TheShowItemsCall()
{
    static ShowItemsCall call;
    return call;
}

OpenFolderCall& TheOpenFolderCall()
{
    static OpenFolderCall call;
    return call;
}

std::string EscapeHtml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Pads to at least four digits but does not cut: 7 gives "0007" and 12345 gives "12345". A larger
// offset therefore makes the header longer, which MakeHtmlClipboardData has to allow for.
std::string Offset(std::size_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d", static_cast<int>(value));
    return text;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

} // namespace

QString FileUrl(const std::u16string& path)
{
    const std::string bytes = orquil::text::Utf16ToUtf8(path);
    std::string url = "file://";
    if (bytes.empty() || bytes.front() != '/')
        url += '/';
    static const char hex[] = "0123456789ABCDEF";
    // The byte is unsigned so that values from 128 up shift to an index of 8 to 15 in the digit
    // table instead of a negative one.
    for (unsigned char c : bytes) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return QString::fromStdString(url);
}

// An empty path still gives a tag, with an empty source, so the number of tags stays that of the
// outputs.
std::string HtmlFragment(const std::vector<std::u16string>& outputs)
{
    std::string fragment;
    for (const std::u16string& path : outputs)
        fragment += "<img src=\"" + EscapeHtml(path.empty() ? std::string() : FileUrl(path).toStdString()) + "\">";
    return fragment;
}

std::string MakeHtmlClipboardData(const std::vector<std::u16string>& outputs)
{
    const std::string header = "Version:0.9\nStartHTML:&sh;\nEndHTML:&eh;\nStartFragment:&sf;\nEndFragment:&ef;\n"
                               "StartSelection:&ss;\nEndSelection:&es;\n";
    const std::string prefix = "<html><body><table border=0>\n<!--StartFragment -->\n";
    const std::string suffix = "<!--EndFragment -->\n</table></body></html>\n";
    const std::string fragment = HtmlFragment(outputs);
    // The numbers are part of the header they measure: settle them until the header keeps its length.
    std::size_t headerLength = header.size();
    std::string written;
    // A placeholder such as "&sh;" is as long as a four-digit offset, so with offsets below 10000
    // the first round already fits. Once the three end offsets have five digits the header grows
    // by 3, and a second round measures with the new length.
    for (int round = 0; round < 8; ++round) {
        const std::size_t start = headerLength + prefix.size();
        const std::size_t end = start + fragment.size();
        std::string h = header;
        h = Replace(h, "&sh;", Offset(headerLength));
        h = Replace(h, "&sf;", Offset(start));
        h = Replace(h, "&ss;", Offset(start));
        h = Replace(h, "&ef;", Offset(end));
        h = Replace(h, "&es;", Offset(end));
        h = Replace(h, "&eh;", Offset(end + suffix.size()));
        written = h;
        if (h.size() == headerLength)
            break;
        headerLength = h.size();
    }
    std::string data = written + prefix + fragment + suffix;
    // The offsets were settled before this byte is added, so EndHTML points at the zero byte and
    // does not count it.
    data.push_back('\0');
    return data;
}

void CopyOutputsAsHtml(const std::vector<std::u16string>& outputs)
{
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard)
        return;
    const std::string data = MakeHtmlClipboardData(outputs);
    auto* mime = new QMimeData;
    // The plain HTML format carries the same fragment without the offset header, which belongs to
    // "HTML Format" alone.
    mime->setHtml(QString::fromStdString("<html><body>" + HtmlFragment(outputs) + "</body></html>"));
    mime->setData(RegisterClipboardFormat(u"HTML Format"), QByteArray(data.data(), static_cast<int>(data.size())));
    // The clipboard takes ownership of the mime object, so it is not deleted here.
    clipboard->setMimeData(mime);
}

void SetShowItemsCall(ShowItemsCall call) { TheShowItemsCall() = std::move(call); }
void SetOpenFolderCall(OpenFolderCall call) { TheOpenFolderCall() = std::move(call); }

bool ShowOutputFile(const std::u16string& path)
{
    if (path.empty())
        return false;
    const QStringList uris{FileUrl(path)};
    bool shown = false;
    if (TheShowItemsCall()) {
        shown = TheShowItemsCall()(uris);
    } else {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << uris << QString();
        // Blocks the caller for up to 3000 milliseconds. A timeout or a missing service comes back
        // as an error message, not as a reply, and leads on to opening the folder.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
        shown = reply.type() == QDBusMessage::ReplyMessage;
    }
    if (shown)
        return true;
    // The slash stays on the folder: "/a/b.jpg" gives "/a/" and "/b.jpg" gives "/", not an empty
    // string. A path without a slash is passed on whole.
    const std::size_t slash = path.find_last_of(u'/');
    const QString folder = QString::fromStdU16String(
        orquil::PathArgument(slash == std::u16string::npos ? path : path.substr(0, slash + 1)));
    if (TheOpenFolderCall())
        return TheOpenFolderCall()(folder);
    // The folder goes as one argument, never an option: no shell sees it.
    const std::string opener = orquil::FindProgram("xdg-open");
    return !opener.empty() && QProcess::startDetached(QString::fromStdString(opener), {folder},
                                                      QString::fromLatin1(orquil::kChildWorkingFolder));
}

} // namespace batchwizard
