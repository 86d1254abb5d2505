#include "online/transfer/PackageManifest.h"

#include "core/Markup.h"

#include <filesystem>
#include <fstream>

namespace {

// Manifests are a few hundred bytes; far beyond is not one.
constexpr std::uintmax_t kMaxManifestSize = 1u << 20;

std::string EscapeName(const std::u16string& name)
{
    std::string out;
    for (char c : CString(name).ToUtf8()) {
        switch (c) {
        case '"': out += "&#34;"; break;
        case '&': out += "&#38;"; break;
        case '\'': out += "&#39;"; break;
        case '<': out += "&#60;"; break;
        case '>': out += "&#62;"; break;
        default: out += c;
        }
    }
    return out;
}

CString DecodeReferences(const CString& text)
{
    const std::u16string& in = text.Str();
    std::u16string out;
    std::size_t i = 0;
    while (i < in.size()) {
        if (in.compare(i, 2, u"&#") == 0) {
            const std::size_t end = in.find(u';', i + 2);
            if (end == std::u16string::npos) {
                out += in.substr(i);
                break;
            }
            const std::u16string digits = in.substr(i + 2, end - i - 2);
            int value = -1;
            if (!digits.empty() && digits.size() <= 3) {
                value = 0;
                for (char16_t c : digits)
                    value = (c >= u'0' && c <= u'9' && value >= 0) ? value * 10 + (c - u'0') : -1;
            }
            if (value == 34 || value == 38 || value == 39 || value == 60 || value == 62) {
                out.push_back(static_cast<char16_t>(value));
                i = end + 1;
                continue;
            }
        }
        out.push_back(in[i]);
        ++i;
    }
    return CString(out);
}

} // namespace

std::string FormatUploadManifest(const UploadManifestFields& f)
{
    const char* nl = "\n\r";
    std::string text;
    auto line = [&](const std::string& content) { text += content + nl; };
    auto flag = [](bool on) { return on ? std::string("1") : std::string("0"); };
    line("<?xml version='1.0'?>");
    line("<upload-manifest version='1.0'>");
    line("<original-filename>" + EscapeName(f.originalFileName) + "</original-filename>");
    line("<client-last-modified-time>" + f.clientTime.ToUtf8() + "</client-last-modified-time>");
    line("<optional>");
    line("\t<metadata>1</metadata>");
    line("\t<developed>" + flag(f.developed) + "</developed>");
    line("\t<edited>" + flag(f.edited) + "</edited>");
    line("\t<use-orig-for-xlar>" + flag(f.useOrigForXlar) + "</use-orig-for-xlar>");
    if (f.width > 0 && f.height > 0) {
        line("\t<imagewidth>" + std::to_string(f.width) + "</imagewidth>");
        line("\t<imageheight>" + std::to_string(f.height) + "</imageheight>");
    }
    line("</optional>");
    line("<filelist>");
    line("\t<file>manifest.xml</file>");
    line("\t<file>orig.bin</file>");
    if (!f.useOrigForXlar)
        line("\t<file>xlar.jpg</file>");
    for (const char* name : {"larg.jpg", "mini.jpg", "thum.jpg", "squa.jpg", "meta.xml"})
        line(std::string("\t<file>") + name + "</file>");
    if (f.hasSidecar)
        line("\t<file>side.xmp</file>");
    if (f.hasEditedVersion)
        line("\t<file>prox.bin</file>");
    line("</filelist>");
    line("</upload-manifest>");
    return text;
}

bool ParsePackageManifest(std::string_view bytes, PackageManifest& out)
{
    out = PackageManifest();
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos)
        bytes = bytes.substr(0, zero);
    CMarkup xml;
    if (!xml.SetDocUtf8(bytes))
        return false;
    if (!xml.FindElem(u"download-manifest")) {
        xml.ResetPos();
        if (!xml.FindElem(u"upload-manifest"))
            return false;
    }
    if (xml.GetAttrib(u"version").Str() != u"1.0")
        return false;
    xml.IntoElem();
    bool ok = true;
    if (xml.FindElem(u"original-filename"))
        out.originalFileName = DecodeReferences(xml.GetData());
    else
        ok = false;
    if (xml.FindElem(u"client-last-modified-time"))
        out.clientTime = xml.GetData();
    if (xml.FindElem(u"optional")) {
        xml.IntoElem();
        if (xml.FindElem(u"developed"))
            out.developed = xml.GetData().Str() == u"1";
        if (xml.FindElem(u"edited"))
            out.edited = xml.GetData().Str() == u"1";
        xml.OutOfElem();
    }
    if (!xml.FindElem(u"filelist"))
        return false;
    xml.IntoElem();
    while (xml.FindElem()) {
        if (xml.GetTagName().Str() != u"file")
            continue;
        const CString name = xml.GetData();
        if (name.Str() == u"orig.bin")
            out.originalFile = name;
        else if (name.Str() == u"meta.xml")
            out.metadataFile = name;
        else if (name.Str() == u"side.xmp")
            out.sidecarFile = name;
        else if (name.Str() == u"prox.bin")
            out.editedFile = name;
    }
    return ok;
}

bool ReadPackageManifest(const std::u16string& path, PackageManifest& out)
{
    std::error_code error;
    const std::filesystem::path native(CString(path).ToUtf8());
    const std::uintmax_t size = std::filesystem::file_size(native, error);
    if (error || size > kMaxManifestSize)
        return false;
    std::ifstream file(native, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!file || !file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return false;
    return ParsePackageManifest(bytes, out);
}
