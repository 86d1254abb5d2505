/*
 * Writes a PDF document from a list of objects, each of which prints its own dictionary and
 * stream. The slide and image exporters create the objects, link them by "N G R" reference strings
 * and hand them to PDFExport, which owns them and writes them one after another. PdfWriter counts
 * the bytes on the way, and those counts become the offsets in the cross-reference table.
 * Automatic object numbers come from one shared counter, so one document has to be built and
 * exported before the next is begun.
 */
#include "output/presentations/PdfExport.h"

#include "core/ReplaceFileSafely.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <random>

namespace orquil::presentations {

namespace {

// The last number given out; the first object after a reset gets 1, as number 0 belongs to the
// free entry of the cross-reference table.
int g_counter = 0;
constexpr char kEol[] = "\r\n";

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

/// Every byte of an object goes through here and is counted; the bytes gather into blocks that
/// go to the file. A failed write is remembered, so the document fails as a whole.
class PdfWriter {
public:
    explicit PdfWriter(SafeFileWriter& file) : m_file(file) {}
    ~PdfWriter() { Flush(); }

    void Text(const std::string& text) { Raw(text.data(), text.size()); }
    void Int(long long value) { Text(std::to_string(value)); }
    void Line(const std::string& text)
    {
        Text(text);
        Text(kEol);
    }
    void Raw(const char* data, std::size_t size)
    {
        if (!data || size == 0)
            return;
        // Counted when the bytes arrive, not when they reach the file, so Count() is the true
        // document position even while a block is still buffered.
        m_count += static_cast<long long>(size);
        m_buffer.append(data, size);
        if (m_buffer.size() >= kBlock)
            Flush();
    }
    void Fail() { m_failed = true; }
    bool Flush()
    {
        // After a failure nothing more is written, but the buffer is still emptied, so the
        // remaining objects can run through without filling memory.
        if (!m_buffer.empty() && !m_failed && !m_file.WriteAll(m_buffer.data(), m_buffer.size()))
            m_failed = true;
        m_buffer.clear();
        return !m_failed;
    }
    long long Count() const { return m_count; }
    bool Failed() const { return m_failed; }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    SafeFileWriter& m_file;
    std::string m_buffer;
    long long m_count = 0;
    bool m_failed = false;
};

// Only number 0 advances the counter; an explicit number leaves it alone and must not collide with
// a counted one.
Object_PDF::Object_PDF(int number) : m_number(number != 0 ? number : ++g_counter) {}

std::string Object_PDF::GetReference() const
{
    return std::to_string(m_number) + " " + std::to_string(m_generation) + " R";
}

void Object_PDF::ResetCounter()
{
    g_counter = 0;
}

void Info_PDF::WriteDictionary(PdfWriter& out)
{
    const std::pair<const char*, const std::string*> entries[] = {
        {"/Creator", &creator}, {"/Producer", &producer}, {"/Title", &title},
        {"/Author ", &author},  {"/Subject", &subject},   {"/Keywords", &keywords},
    };
    for (const auto& [key, value] : entries)
        out.Line(std::string(key) + " (" + *value + ")");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[40];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 come out as "202403". The time is
    // local.
    std::snprintf(date, sizeof date, "(D:%d%02d%02d%02d%02d%02d)", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    out.Line(std::string("/CreationDate ") + date);
}

void RootPage_PDF::WriteDictionary(PdfWriter& out)
{
    out.Line("/Type /Pages");
    // The count and the list both come from pages, which has to be filled before the export
    // starts.
    out.Line("/Count " + std::to_string(pages.size()));
    std::string kids = "/Kids [";
    for (const std::string& page : pages)
        kids += page + " ";
    out.Line(kids + "]");
    out.Line("/Resources <</ProcSet [/PDF /ImageC]>>");
}

void Catalog_PDF::WriteDictionary(PdfWriter& out)
{
    out.Line("/Type /Catalog");
    out.Line("/Pages " + (m_root ? m_root->GetReference() : std::string("NULL")));
    out.Line("/PageLayout /SinglePage");
    if (fullScreen)
        out.Line("/PageMode /FullScreen");
    // Both scripts hold references such as "2 0 R", not script text. They are written as a pair,
    // since the closing script restores what the opening one saved; the image document sets
    // neither.
    if (!closeScript.empty()) {
        out.Line("/OpenAction <</Type /Action /S /JavaScript /JS " + openScript + " >> ");
        out.Line("/AA <</WC <</Type /Action /S /JavaScript /JS " + closeScript + ">> >>");
    }
}

void Content_PDF::AddLine(const std::string& text)
{
    m_lines += text + kEol;
    // The 2 is the line end, CR and LF, which m_lines receives as well.
    m_length += static_cast<int>(text.size()) + 2;
}

// The length starts at 4 for what WriteStream adds: "q" with its line end (3) and "Q" (1); the
// line end before "endstream" does not count. For an 800 by 600 picture named Image80 the two
// lines take 21 and 13 bytes, so the length is 38. Changing either wrapper line means changing
// that 4.
void Content_PDF::WriteDictionary(PdfWriter& out)
{
    out.Line("/Length " + std::to_string(m_length));
}

void Content_PDF::WriteStream(PdfWriter& out)
{
    out.Line("stream");
    // q and Q save and restore the graphics state, so the scaling matrix in the lines stays within
    // this stream.
    out.Line("q");
    out.Text(m_lines);
    out.Line("Q");
    out.Line("endstream");
}

Image_PDF::Image_PDF(const PDFSlide& slide) : m_slide(slide)
{
    m_colorSpace = slide.colorKind == 1 ? "/DeviceGray" : slide.colorKind == 2 ? "/DeviceCMYK" : "/DeviceRGB";
    // Number and generation joined, so object 8 is "Image80". The page uses this name both in its
    // resources and in its drawing command, and the two must match.
    m_name = "Image" + std::to_string(GetNumber()) + std::to_string(GetGeneration());
}

void Image_PDF::WriteDictionary(PdfWriter& out)
{
    // Without a size or data the object stays in the file with an empty dictionary and no stream,
    // so its number still has an entry in the cross-reference table.
    if (!HasData())
        return;
    out.Line("/Type /XObject");
    out.Line("/Subtype /Image");
    out.Line("/Name /" + m_name);
    out.Line("/Width " + std::to_string(m_slide.width));
    out.Line("/Height " + std::to_string(m_slide.height));
    out.Line("/BitsPerComponent " + std::to_string(m_slide.bitsPerComponent));
    out.Line("/ColorSpace " + m_colorSpace);
    // DCTDecode is PDF's JPEG filter, which is why the file's bytes can be copied in unchanged.
    out.Line("/Filter [/DCTDecode]");
    out.Line("/Length " + std::to_string(m_slide.dataLength));
}

void Image_PDF::WriteStream(PdfWriter& out)
{
    if (!HasData())
        return;
    // Exactly the bytes the length promises: a file that lost bytes since it was measured fails
    // the document instead of leaving a stream that lies about its length.
    std::ifstream file(m_slide.path, std::ios::binary);
    // The picture is read whole before "stream" is written, so memory for one complete JPEG file
    // is needed at a time. Bytes beyond the measured length are not copied.
    std::string data(static_cast<std::size_t>(m_slide.dataLength), '\0');
    if (!file || !file.read(data.data(), static_cast<std::streamsize>(data.size()))) {
        out.Fail();
        return;
    }
    out.Line("stream");
    out.Raw(data.data(), data.size());
    out.Text(kEol);
    out.Line("endstream");
}

// The content object is only borrowed here; the exporter receives it separately and owns it.
Page_PDF::Page_PDF(std::string parent, Content_PDF* content)
    : m_parent(std::move(parent)), m_content(content), m_contentReference(content ? content->GetReference() : "NULL")
{
}

void Page_PDF::AddImage(const Image_PDF& image)
{
    m_image = image.GetReference();
    m_imageName = image.GetName();
    m_width = image.GetWidth();
    m_height = image.GetHeight();
    if (m_content) {
        // An image is drawn into a unit square, and this matrix stretches it to the picture's
        // size. The MediaBox has the same size, so the picture fills the page at one unit per
        // pixel: 800 by 600 gives "[0 0 800 600]".
        m_content->AddLine(std::to_string(m_width) + " 0  0 " + std::to_string(m_height) + " 0 0 cm");
        m_content->AddLine("/" + m_imageName + " Do");
    }
}

void Page_PDF::SetTransition(int kind, int gate, int displayDuration)
{
    // With a gate of 0 or less the call changes nothing, and the page keeps kind 0, for which no
    // transition is written.
    if (gate > 0) {
        m_transition = kind;
        m_displayDuration = displayDuration;
    }
}

const char* PdfTransitionName(int kind)
{
    static const char* const names[] = {"Split", "Blinds", "Box", "Wipe", "Dissolve", "Glitter", "R"};
    return kind >= 1 && kind <= 7 ? names[kind - 1] : "TRANS_NONE";
}

void Page_PDF::WriteDictionary(PdfWriter& out)
{
    out.Line("/Type /Page");
    out.Line("/Parent " + m_parent);
    out.Line("/Contents " + m_contentReference);
    out.Line("/MediaBox [0 0 " + std::to_string(m_width) + " " + std::to_string(m_height) + "]");
    // No image was added, so there is nothing to name in the resources.
    if (m_image == "NULL")
        return;
    out.Line("/Resources <</ProcSet [/PDF /ImageC] /XObject <</" + m_imageName + " " + m_image + ">>>>");
    if (m_transition != 0) {
        out.Line(std::string("/Trans <</Type /Trans /S /") + PdfTransitionName(m_transition) + " /D " +
                 std::to_string(m_transitionDuration) + " /Dm /H /Di 0>>");
        // A negative duration, which the slide show passes for manual advance, leaves out /Dur, so
        // the page has no time of its own after which it turns.
        if (m_displayDuration >= 0)
            out.Line("/Dur " + std::to_string(m_displayDuration));
    }
}

void OpenEvent_PDF::SetColor(int red, int green, int blue)
{
    // The script takes colour parts from 0 to 1: 255 becomes 1 and 128 is written as 0.501961.
    m_red = red / 255.0;
    m_green = green / 255.0;
    m_blue = blue / 255.0;
}

// The script is built here and not in WriteStream because its length goes into the dictionary,
// which is written first. It saves the viewer's full-screen settings in global variables before
// changing them.
void OpenEvent_PDF::WriteDictionary(PdfWriter& out)
{
    m_script.clear();
    for (const char* line : {"global.zel_bc = app.fs.backgroundColor;", "global.zel_pt = app.fs.usePageTiming;",
                             "global.zel_us = app.fs.useTimer;", "global.zel_ee = app.fs.escapeExit;",
                             "global.zel_lp = app.fs.loop;", "global.zel_ut = app.fs.useTimer;",
                             "global.zel_sc = app.fs.cursor;", "app.fs.usePageTiming = true;",
                             "app.fs.escapeExit = true;", "app.fs.cursor = cursor.visible;"})
        m_script += std::string(line) + kEol;
    m_script += std::string(useTimer ? "app.fs.useTimer = true;" : "app.fs.useTimer = false;") + kEol;
    m_script += "app.fs.backgroundColor = [\"RGB\", " + Format("%g", m_red) + ", " + Format("%g", m_green) + ", " +
                Format("%g", m_blue) + "];" + kEol;
    m_script += std::string(loop ? "app.fs.loop = true;" : "app.fs.loop = false;") + kEol;
    out.Line("/Length " + std::to_string(m_script.size()));
}

void OpenEvent_PDF::WriteStream(PdfWriter& out)
{
    out.Line("stream");
    out.Text(m_script);
    out.Line("endstream");
}

void CloseEvent_PDF::WriteDictionary(PdfWriter& out)
{
    m_script.clear();
    // The global names must match those the opening script stores; a renamed one would leave its
    // setting unrestored.
    for (const char* line : {"app.fs.backgroundColor = global.zel_bc;", "app.fs.usePageTiming = global.zel_pt;",
                             "app.fs.useTimer = global.zel_us;", "app.fs.escapeExit = global.zel_ee;",
                             "app.fs.loop = global.zel_lp;", "app.fs.useTimer = global.zel_ut;",
                             "app.fs.cursor = global.zel_sc;"})
        m_script += std::string(line) + kEol;
    // The script's last line end is part of the counted text, so the length covers everything up
    // to "endstream".
    out.Line("/Length " + std::to_string(m_script.size()));
}

void CloseEvent_PDF::WriteStream(PdfWriter& out)
{
    out.Line("stream");
    out.Text(m_script);
    out.Line("endstream");
}

// Takes ownership: the object must come from new and is deleted by FreeObjects(). Null is ignored.
void PDFExport::AddObject(Object_PDF* object)
{
    if (object)
        m_objects.emplace_back(object);
}

void PDFExport::SetCatalog(Catalog_PDF* catalog)
{
    if (!catalog)
        return;
    // The trailer names the catalogue by this reference, so a catalogue passed to AddObject alone
    // would not be found by a reader.
    m_root = catalog->GetReference();
    AddObject(catalog);
}

void PDFExport::SetInfo(Info_PDF* info)
{
    if (!info)
        return;
    m_info = info->GetReference();
    AddObject(info);
}

void PDFExport::FreeObjects()
{
    m_objects.clear();
    m_root = m_info = "NULL";
}

bool PDFExport::Export(const std::u16string& path)
{
    bool ok = false;
    SafeFileWriter file;
    if (file.Open(path)) {
        PdfWriter out(file);
        static const char header[] = "%PDF-1.4\r\n\x25\x82\x96\x99\xA1\x8E\x9A\r\n\r\n";
        // 10 bytes of version line, 7 of a comment with bytes above 127, which marks the file as
        // binary, and 4 of line ends. The fixed 21 leaves out the array's terminating zero.
        out.Raw(header, 21);
        // Sorted by number, because the table must run upwards while the objects may be written in
        // another order, such as 1, 4, 5, 2, 3 for the slide show.
        std::map<int, long long> offsets;
        for (const auto& object : m_objects) {
            offsets[object->GetNumber()] = out.Count();
            out.Line(std::to_string(object->GetNumber()) + " " + std::to_string(object->GetGeneration()) + " obj");
            out.Line("<<");
            object->WriteDictionary(out);
            out.Line(">>");
            object->WriteStream(out);
            out.Line("endobj");
            out.Text(kEol);
        }
        const long long xref = out.Count();
        // One more than the objects, for the free entry 0. The table is a single section, so the
        // numbers must run from 1 without gaps: an object that is created but never added would
        // shift the entries after it.
        const std::string size = std::to_string(m_objects.size() + 1);
        out.Line("xref");
        out.Line("0 " + size);
        out.Line("0000000000 65535 f");
        for (const auto& [number, offset] : offsets) {
            char entry[32];
            // Each entry has to be exactly 20 bytes: 18 characters and the two-byte line end. The
            // first object, right after the header, gives "0000000021 00000 n".
            std::snprintf(entry, sizeof entry, "%010lld 00000 n", offset);
            out.Line(entry);
        }
        out.Line("trailer");
        out.Line("<</Size " + size + " /Info " + m_info + " /Root " + m_root + ">>");
        out.Line("startxref");
        out.Line(std::to_string(xref));
        out.Line("%%EOF");
        // A document beyond 2 GiB cannot be addressed by its cross-reference table.
        ok = out.Flush() && out.Count() <= 0x7FFFFFFF && file.Commit();
        if (!ok)
            file.Discard();
    }
    // Done after success and failure alike, so the exporter can be filled again. The objects are
    // gone after one export; the slides of the derived classes stay.
    Object_PDF::ResetCounter();
    FreeObjects();
    return ok;
}

void PDFSlideExport::SetOrder(unsigned order)
{
    if (order <= 2)
        m_order = static_cast<int>(order);
}

bool PDFSlideExport::Export(const std::u16string& path)
{
    if (m_slides.empty())
        return true;
    if (m_order == 1) {
        // The stored list itself is reordered, so Slides() shows the exported order afterwards.
        std::reverse(m_slides.begin(), m_slides.end());
    } else if (m_order == 2) {
        static std::mt19937 random{std::random_device{}()};
        // Each slide swaps with a random one at or before its place, itself included, which makes
        // all orders equally likely. The generator is seeded once and kept between exports.
        for (std::size_t i = 1; i < m_slides.size(); ++i)
            std::swap(m_slides[i], m_slides[std::uniform_int_distribution<std::size_t>(0, i)(random)]);
    }
    Object_PDF::ResetCounter();
    // Creation fixes the numbers: information 1, opening script 2, closing script 3, catalogue 4,
    // page root 5, then content, page and image as 6, 7, 8 for the first slide.
    auto* info = new Info_PDF();
    info->creator = "Orquil";
    info->title = "Orquil PDF Slide Show.";
    auto* open = new OpenEvent_PDF();
    auto* close = new CloseEvent_PDF();
    // Made in the order of their numbers: the catalogue before the page root it points at.
    auto* catalog = new Catalog_PDF();
    auto* root = new RootPage_PDF();
    catalog->SetRoot(root);
    open->SetColor(red, green, blue);
    open->loop = loop;
    open->useTimer = !manualAdvance;
    catalog->fullScreen = true;
    catalog->openScript = open->GetReference();
    catalog->closeScript = close->GetReference();
    SetInfo(info);
    SetCatalog(catalog);
    AddObject(root);
    AddObject(open);
    AddObject(close);
    for (const PDFSlide& slide : m_slides) {
        auto* content = new Content_PDF();
        auto* page = new Page_PDF(root->GetReference(), content);
        auto* image = new Image_PDF(slide);
        // Adds the drawing lines to the content and copies the image's reference, name and size,
        // so it has to happen before the export writes either object.
        page->AddImage(*image);
        page->SetTransition(slide.transitionKind, slide.transitionGate, manualAdvance ? -1 : slide.displayDuration);
        root->pages.push_back(page->GetReference());
        AddObject(content);
        AddObject(page);
        AddObject(image);
    }
    return PDFExport::Export(path);
}

bool PDFImageExport::Export(const std::u16string& path)
{
    if (m_slides.empty())
        return true;
    // Starts the numbers at 1 again, whatever objects were created before.
    Object_PDF::ResetCounter();
    auto* info = new Info_PDF();
    info->creator = "Orquil";
    info->title = "Orquil PDF Image.";
    auto* catalog = new Catalog_PDF();
    auto* root = new RootPage_PDF();
    catalog->SetRoot(root);
    catalog->fullScreen = fullScreen;
    SetInfo(info);
    SetCatalog(catalog);
    AddObject(root);
    // Built like the slide show's pages but without SetTransition, so the pages carry neither a
    // transition nor a display time.
    for (const PDFSlide& slide : m_slides) {
        auto* content = new Content_PDF();
        auto* page = new Page_PDF(root->GetReference(), content);
        auto* image = new Image_PDF(slide);
        page->AddImage(*image);
        root->pages.push_back(page->GetReference());
        AddObject(content);
        AddObject(page);
        AddObject(image);
    }
    return PDFExport::Export(path);
}

} // namespace orquil::presentations
