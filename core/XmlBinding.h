#pragma once
// The program's own XML binding run time for its settings documents: output buffers, the paged
// file reader with its parsing primitives and error record, and the element base. A document
// kind adds one class per element kind, a factory and an entry point that read straight into the
// element objects while checking the document against its fixed schema.
//
// Text is UTF-16 code units throughout; files are UTF-16 little-endian; positions count units from
// the start of the file. Reading keeps only three pages of the file in memory whatever its size.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// Where a document is written to.
class xmlBBuffer {
public:
    virtual ~xmlBBuffer() = default;
    virtual const char16_t* WriteString(const char16_t* text) = 0;
    virtual void WriteChar(char16_t unit) = 0;
    /// A run of units at once; unit by unit unless the buffer takes runs.
    virtual void WriteUnits(std::u16string_view text);

    void WriteString(std::u16string_view text) { WriteUnits(text); }
    /// "%20.20f" in the C locale without its leading blanks, trailing zeros dropped down to one
    /// digit after the separator: 1.0 is "1.0", 0.25 "0.25".
    void WriteDouble(double value);
    /// The text with the five XML escapes.
    void WriteEscaped(std::u16string_view text);
    /// " name='value'" or ' name="value"': between double quotes unless the value holds one, then
    /// between apostrophes; false (nothing written) for a value that holds both.
    bool WriteAttribute(std::u16string_view name, std::u16string_view value);
    void WriteBoolean(bool value);
};

/// Collects the output in memory, always terminated.
class xmlBStringBuffer : public xmlBBuffer {
public:
    static constexpr std::int32_t kGrowth = 2048;

    xmlBStringBuffer() = default;
    xmlBStringBuffer(const xmlBStringBuffer&) = delete;
    xmlBStringBuffer& operator=(const xmlBStringBuffer&) = delete;
    ~xmlBStringBuffer() override;

    /// Answers the data.
    const char16_t* WriteString(const char16_t* text) override;
    void WriteChar(char16_t unit) override;
    void WriteUnits(std::u16string_view text) override;
    using xmlBBuffer::WriteString;

    const char16_t* GetData() const { return m_data ? m_data.get() : u""; }
    std::int32_t GetLength() const { return m_length; }
    std::u16string_view View() const { return {GetData(), static_cast<std::size_t>(m_length)}; }

private:
    void Reserve(std::int64_t units);

    std::unique_ptr<char16_t[]> m_data;
    std::int32_t m_capacity = 0;
    std::int32_t m_length = 0;
};

/// Writes to a stream the caller opened in binary mode and closes: two bytes per unit, little-endian.
/// A null stream makes every write do nothing.
class xmlBFileBuffer : public xmlBBuffer {
public:
    explicit xmlBFileBuffer(std::FILE* stream) : m_stream(stream) {}
    const char16_t* WriteString(const char16_t* text) override;
    void WriteChar(char16_t unit) override;
    using xmlBBuffer::WriteString;

private:
    std::FILE* m_stream;
};

/// One page of the file reader.
struct xmlBPage {
    static constexpr std::int32_t kUnits = 16384;
    char16_t units[kUnits + 1];
    std::int32_t count = 0;
    bool endOfFile = false;
};

/// The input with its error record. The first error recorded wins; every reading step returns at
/// its next test of the flag.
template <class T> class xmlBContext {
public:
    static constexpr std::size_t kMessageUnits = 256;

    virtual ~xmlBContext() = default;
    /// Records "Unexpected end of file" when the position holds no data.
    virtual void Advance();
    void Next() { ++m_position; }
    void Back(std::int32_t units) { m_position -= units; }
    virtual void SkipTo(char16_t unit) = 0;
    virtual bool Match2(char16_t a, char16_t b) = 0;
    virtual bool Match3(char16_t a, char16_t b, char16_t c) = 0;
    virtual bool Match(std::u16string_view text) = 0;
    virtual void Reset() = 0;
    virtual bool Open(const std::u16string& path) = 0;
    /// 0 at and beyond the end of the data.
    virtual char16_t CharAt(std::int32_t position) = 0;
    /// What CharAt answers, without a call for the units of the page read last.
    char16_t UnitAt(std::int32_t position)
    {
        return InSpan(position) ? m_span[position - m_spanStart] : CharAt(position);
    }
    char16_t Current() { return UnitAt(m_position); }
    /// The units held in memory from the position to the end of their page; empty when none are.
    std::u16string_view HeldFrom(std::int32_t position) const
    {
        if (!InSpan(position))
            return {};
        return {m_span + (position - m_spanStart), static_cast<std::size_t>(m_spanEnd - position)};
    }
    void SetPosition(std::int32_t position) { m_position = position; }
    std::int32_t GetPosition() const { return m_position; }
    virtual bool HasData(std::int32_t position) = 0;
    /// The units from start on; "Value too long" when the window no longer holds the start.
    virtual T Extract(std::int32_t start, std::int32_t length) = 0;
    virtual void WriteRaw(std::u16string_view text) = 0;

    // The parsing primitives.
    bool AcceptChar(char16_t unit);
    bool ExpectChar(char16_t unit);
    bool ExpectString2(char16_t a, char16_t b);
    bool ExpectString3(char16_t a, char16_t b, char16_t c);
    bool ExpectString(std::u16string_view text);
    /// Matches a start tag such as "<XMLTaskGroup" only when the name ends there.
    bool MatchTag(std::u16string_view tag);
    bool IsNameChar();
    /// White space, comments, declarations and processing instructions.
    void SkipBlanks();
    /// The opening quote, or a space after recording "Quote expected".
    char16_t ReadQuote();
    /// Verbatim up to the closing quote; a positive maximum limits the length.
    T ReadAttributeValue(std::int32_t maximum, char16_t quote);
    std::int32_t ReadInt();
    double ReadDouble();
    bool ReadBoolean();
    /// Text content up to the next tag, entities decoded and CDATA sections taken verbatim;
    /// nothing when no unit was collected or an error was recorded.
    std::optional<T> ReadText();
    /// ReadText appending to out (what is appended on a failure is left to the caller); whether
    /// units were collected without an error.
    bool ReadTextInto(T& out);
    /// After "&": the unit of the entity, 0 on failure.
    char16_t ReadEntity();

    /// Records the message at the current position unless an error is recorded already.
    void RecordError(std::u16string_view message);
    bool HasError() const { return m_errorFlag != 0; }
    std::int32_t GetErrorPosition() const { return m_errorPosition; }
    std::u16string GetErrorMessage() const { return m_errorMessage; }

protected:
    void ClearError();
    /// Whether the data ends within the next units (an expected text then meets the end of file).
    bool EndsWithin(std::int32_t units);
    /// Next and Advance: within the span no page can run out, so Advance has nothing to do.
    void Step()
    {
        ++m_position;
        if (!InSpan(m_position))
            Advance();
    }
    bool InSpan(std::int32_t position) const { return position >= m_spanStart && position < m_spanEnd; }
    void SetSpan(const char16_t* units, std::int32_t start, std::int32_t count)
    {
        m_span = units;
        m_spanStart = start;
        m_spanEnd = start + count;
    }
    void ClearSpan() { SetSpan(nullptr, 0, 0); }

    std::int32_t m_errorPosition = -1;
    std::int32_t m_errorFlag = 0;
    char16_t m_errorMessage[kMessageUnits] = {};
    std::int32_t m_position = 0;
    // Units held in memory for positions [m_spanStart, m_spanEnd): what CharAt answers there.
    const char16_t* m_span = nullptr;
    std::int32_t m_spanStart = 0;
    std::int32_t m_spanEnd = 0;
};

/// Reads a file through a sliding window of three pages.
template <class T> class xmlBFileContext final : public xmlBContext<T> {
public:
    xmlBFileContext() = default;
    xmlBFileContext(const xmlBFileContext&) = delete;
    xmlBFileContext& operator=(const xmlBFileContext&) = delete;
    ~xmlBFileContext() override;

    void Advance() override;
    void SkipTo(char16_t unit) override;
    bool Match2(char16_t a, char16_t b) override
    {
        const std::int32_t at = this->m_position;
        if (this->UnitAt(at) != a || this->UnitAt(at + 1) != b)
            return false;
        this->m_position += 2;
        return true;
    }
    bool Match3(char16_t a, char16_t b, char16_t c) override
    {
        const std::int32_t at = this->m_position;
        if (this->UnitAt(at) != a || this->UnitAt(at + 1) != b || this->UnitAt(at + 2) != c)
            return false;
        this->m_position += 3;
        return true;
    }
    bool Match(std::u16string_view text) override
    {
        const std::int32_t start = this->m_position;
        const auto length = static_cast<std::int32_t>(text.size());
        if (length == 0 || !this->InSpan(start) || !this->InSpan(start + length - 1))
            return MatchAcrossPages(text);
        const char16_t* held = this->m_span + (start - this->m_spanStart);
        for (std::int32_t i = 0; i < length; ++i)
            if (text[static_cast<std::size_t>(i)] == 0 || held[i] != text[static_cast<std::size_t>(i)])
                return false;
        this->m_position += length;
        return true;
    }
    void Reset() override;
    /// False, with nothing read, when the file cannot be opened.
    bool Open(const std::u16string& path) override;
    char16_t CharAt(std::int32_t position) override;
    bool HasData(std::int32_t position) override;
    T Extract(std::int32_t start, std::int32_t length) override;
    void WriteRaw(std::u16string_view text) override;

    /// Reads from a stream the caller opened; the context closes it (for readers of memory).
    bool OpenStream(std::FILE* stream);
    std::int32_t GetWindowBase() const { return m_base; }

private:
    bool MatchAcrossPages(std::u16string_view text);
    void Fill(xmlBPage& page);
    void CloseStream();
    /// Moves the window by a page when the position lies beyond it and the file goes on.
    bool MoveWindow();

    std::int32_t m_base = 0;
    char16_t m_path[256] = {};
    std::FILE* m_stream = nullptr;
    std::unique_ptr<xmlBPage> m_pages[3];
};

extern template class xmlBContext<std::u16string>;
extern template class xmlBFileContext<std::u16string>;

/// Base of every element class.
class xmlBBase {
public:
    explicit xmlBBase(std::int32_t kind) : m_kind(kind) {}
    virtual ~xmlBBase();
    xmlBBase(const xmlBBase&) = delete;
    xmlBBase& operator=(const xmlBBase&) = delete;

    /// The whole element; false when a value cannot be written.
    virtual bool Write(xmlBBuffer& buffer) const = 0;

    std::int32_t GetKind() const { return m_kind; }
    xmlBBase* GetParent() const { return m_parent; }
    xmlBBase* GetNextSibling() const { return m_nextSibling; }
    xmlBBase* GetFirstChild() const { return m_firstChild; }
    /// A further element of the same kind written right after this one (owned).
    xmlBBase* GetChain() const { return m_chain.get(); }
    void SetChain(std::unique_ptr<xmlBBase> chain) { m_chain = std::move(chain); }

protected:
    /// Puts a child that has no parent yet at the front of this element's chain of children.
    void Adopt(xmlBBase* child);
    /// Writes this element, then its chain.
    static bool WriteWithChain(const xmlBBase& element, xmlBBuffer& buffer);

private:
    std::unique_ptr<xmlBBase> m_chain;
    xmlBBase* m_parent = nullptr;
    xmlBBase* m_nextSibling = nullptr;
    xmlBBase* m_firstChild = nullptr;
    std::int32_t m_kind;
};
