#pragma once
// A small PDF 1.4 writer of our own for the two picture documents the program makes: a full-screen
// slide show with page transitions and opening and closing scripts, and a plain image document.
// JPEG files are embedded as they are, never decoded. The file is written beside its target and
// put in place only when every byte went out, so a failed write leaves no file behind.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orquil::presentations {

class PdfWriter;

class Object_PDF {
public:
    /// number 0: the next of the document's counter.
    explicit Object_PDF(int number = 0);
    virtual ~Object_PDF() = default;
    Object_PDF(const Object_PDF&) = delete;
    Object_PDF& operator=(const Object_PDF&) = delete;

    virtual void WriteDictionary(PdfWriter& out) = 0;
    virtual void WriteStream(PdfWriter& out) { (void)out; }
    /// "N G R".
    std::string GetReference() const;
    int GetNumber() const { return m_number; }
    int GetGeneration() const { return m_generation; }

    /// The counter restarts at 1 with every document.
    static void ResetCounter();

private:
    int m_number;
    int m_generation = 0;
};

class Info_PDF : public Object_PDF {
public:
    void WriteDictionary(PdfWriter& out) override;
    std::string creator, producer, title, author, subject, keywords;
};

class RootPage_PDF : public Object_PDF {
public:
    void WriteDictionary(PdfWriter& out) override;
    std::vector<std::string> pages;
};

class Catalog_PDF : public Object_PDF {
public:
    explicit Catalog_PDF(RootPage_PDF* root = nullptr) : m_root(root) {}
    void WriteDictionary(PdfWriter& out) override;
    void SetRoot(RootPage_PDF* root) { m_root = root; }
    bool fullScreen = false;
    std::string openScript;
    std::string closeScript;

private:
    RootPage_PDF* m_root;
};

class Content_PDF : public Object_PDF {
public:
    void WriteDictionary(PdfWriter& out) override;
    void WriteStream(PdfWriter& out) override;
    void AddLine(const std::string& text);

private:
    std::string m_lines;
    int m_length = 4;
};

/// One slide: a JPEG file of the given size and its page settings.
struct PDFSlide {
    int bitsPerComponent = 8;
    int colorKind = 0; ///< 1 grey, 2 CMYK, else RGB
    int width = 0;
    int height = 0;
    int dataLength = 0;
    int transitionKind = 0;
    int transitionGate = 2;
    int displayDuration = 2;
    std::string path;
};

class Image_PDF : public Object_PDF {
public:
    explicit Image_PDF(const PDFSlide& slide);
    void WriteDictionary(PdfWriter& out) override;
    void WriteStream(PdfWriter& out) override;
    const std::string& GetName() const { return m_name; }
    int GetWidth() const { return m_slide.width; }
    int GetHeight() const { return m_slide.height; }

private:
    bool HasData() const { return m_slide.width > 0 && m_slide.height > 0 && m_slide.dataLength > 0; }
    PDFSlide m_slide;
    std::string m_colorSpace;
    std::string m_name;
};

class Page_PDF : public Object_PDF {
public:
    Page_PDF(std::string parent, Content_PDF* content);
    void WriteDictionary(PdfWriter& out) override;
    void AddImage(const Image_PDF& image);
    void SetTransition(int kind, int gate, int displayDuration);

private:
    std::string m_parent;
    Content_PDF* m_content;
    std::string m_contentReference;
    int m_width = 0;
    int m_height = 0;
    std::string m_image = "NULL";
    std::string m_imageName;
    int m_transition = 0;
    int m_transitionDuration = 2;
    int m_displayDuration = 2;
};

class OpenEvent_PDF : public Object_PDF {
public:
    void WriteDictionary(PdfWriter& out) override;
    void WriteStream(PdfWriter& out) override;
    void SetColor(int red, int green, int blue);
    bool loop = false;
    bool useTimer = true;

private:
    double m_red = 0, m_green = 0, m_blue = 0;
    std::string m_script;
};

class CloseEvent_PDF : public Object_PDF {
public:
    void WriteDictionary(PdfWriter& out) override;
    void WriteStream(PdfWriter& out) override;

private:
    std::string m_script;
};

class PDFExport {
public:
    PDFExport() = default;
    virtual ~PDFExport() { FreeObjects(); }
    PDFExport(const PDFExport&) = delete;
    PDFExport& operator=(const PDFExport&) = delete;

    void AddObject(Object_PDF* object);
    void SetCatalog(Catalog_PDF* catalog);
    void SetInfo(Info_PDF* info);
    /// Writes the listed objects; false (and no file) when the file could not be written whole.
    virtual bool Export(const std::u16string& path);
    void FreeObjects();

private:
    std::string m_root = "NULL";
    std::string m_info = "NULL";
    std::vector<std::unique_ptr<Object_PDF>> m_objects;
};

class PDFSlideExport : public PDFExport {
public:
    void AddSlide(const PDFSlide& slide) { m_slides.push_back(slide); }
    void ClearSlides() { m_slides.clear(); }
    /// 0 as added, 1 reversed, 2 shuffled; other values are ignored.
    void SetOrder(unsigned order);
    const std::vector<PDFSlide>& Slides() const { return m_slides; }
    /// Nothing is written for an empty list (true: nothing failed).
    bool Export(const std::u16string& path) override;

    bool manualAdvance = false;
    bool loop = false;
    int red = 0, green = 0, blue = 0;

private:
    std::vector<PDFSlide> m_slides;
    int m_order = 0;
};

class PDFImageExport : public PDFExport {
public:
    void AddSlide(const PDFSlide& slide) { m_slides.push_back(slide); }
    void ClearSlides() { m_slides.clear(); }
    const std::vector<PDFSlide>& Slides() const { return m_slides; }
    bool Export(const std::u16string& path) override;

    bool fullScreen = false;

private:
    std::vector<PDFSlide> m_slides;
};

/// "Split", "Blinds", ... for the kinds 1 to 7; "TRANS_NONE" for others.
const char* PdfTransitionName(int kind);

} // namespace orquil::presentations
