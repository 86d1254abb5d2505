#pragma once
// The catalogue's progress reporter over a caller's progress sink: a step range, texts offered
// with a value (a false answer means "cancel"), steps and the end.

#include <functional>
#include <string>

class CDBProgress {
public:
    /// The sink gets each text with its value and answers false to cancel.
    using Sink = std::function<bool(const std::u16string& text, int value)>;

    CDBProgress() = default;
    explicit CDBProgress(Sink sink) : m_sink(std::move(sink)) {}
    virtual ~CDBProgress() = default;

    virtual void Start(int firstStep, int lastStep)
    {
        m_step = firstStep;
        m_last = lastStep;
    }
    /// False when the user cancels.
    virtual bool Report(const std::u16string& text, int value = 1) { return m_sink ? m_sink(text, value) : true; }
    virtual void Step() { ++m_step; }
    virtual void Done() { m_done = true; }

    int GetStep() const { return m_step; }
    int GetLastStep() const { return m_last; }
    bool IsDone() const { return m_done; }

private:
    Sink m_sink;
    int m_step = 0;
    int m_last = 0;
    bool m_done = false;
};

/// A language text of the catalogue, or the English fallback when no bundle gives it.
std::u16string CatalogText(unsigned id, const char16_t* fallback);
/// The text with its one "%s" (or "%1") replaced by argument.
std::u16string FormatCatalogText(unsigned id, const char16_t* fallback, const std::u16string& argument);
