#include "online/mode/OnlineLoadingPage.h"

#include "options/COptions.h"
#include "platform/base/Text.h"

#include <QString>

#include <QUrl>

#include <filesystem>
#include <fstream>

namespace {

// Shows a dark fade while the service page named after "GOTO_URL=" loads.
constexpr char kLoadingPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title></title>
<style>html,body{margin:0;height:100%;background:#101010 url(dark-fade.gif) repeat-x;color:#f0f0f0;font:16px Arial,sans-serif}
#m{position:absolute;top:40%;width:100%;text-align:center}</style></head>
<body><div id="m">&#8230;</div>
<script>
(function () {
    var q = location.search, at = q.toLowerCase().indexOf('goto_url=');
    if (at < 0) return;
    var target = q.substring(at + 9);
    if (/^https?:\/\//i.test(target)) location.replace(target);
})();
</script></body></html>
)HTML";

constexpr unsigned char kFadePicture[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x10, 0x10, 0x10, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

// Writes only a file that is not there yet.
bool WriteNew(const std::filesystem::path& path, const char* data, std::size_t size)
{
    std::error_code error;
    if (std::filesystem::exists(path, error))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(data, static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

} // namespace

bool WriteLoadingPage(const std::u16string& tempFolder, std::u16string& pagePath)
{
    const std::filesystem::path folder = std::filesystem::path(orquil::text::Utf16ToUtf8(tempFolder)) / "Content";
    const std::filesystem::path page = folder / "online-page-loading.htm";
    pagePath = orquil::text::Utf8ToUtf16(page.string());
    std::error_code error;
    // pagePath is set by now, so the caller has it on success and on failure. A page already there
    // ends the work without a look at the picture.
    if (std::filesystem::exists(page, error))
        return true;
    std::filesystem::create_directories(folder, error);
    // The size leaves out the string literal's closing zero. Both writes are tried before their
    // results are combined, so a failed page does not keep the picture from being written.
    const bool pageWritten = WriteNew(page, kLoadingPage, sizeof kLoadingPage - 1);
    const bool pictureWritten = WriteNew(folder / "dark-fade.gif", reinterpret_cast<const char*>(kFadePicture), sizeof kFadePicture);
    return pageWritten && pictureWritten;
}

std::u16string LoadingPageAddress(const std::u16string& pagePath, const std::u16string& target)
{
    const QString file = QUrl::fromLocalFile(QString::fromStdU16String(pagePath)).toString(QUrl::FullyEncoded);
    // The target is appended unencoded: the script takes all the text after the nine characters of
    // "goto_url=", so a target with its own "?" and "&" arrives whole.
    return file.toStdU16String() + u"?GOTO_URL=" + target;
}

QString LoadingPageFolder(COptions* options)
{
    if (!options)
        return {};
    std::u16string folder;
    {
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        folder = guard.Lock()->OnlineTempFolder;
    }
    return QString::fromStdU16String(folder) + QStringLiteral("/Content");
}
