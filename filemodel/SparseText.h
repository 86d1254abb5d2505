#pragma once
// A text that most items leave empty (a caption, a label, a cached name): one pointer while it is
// empty, the text on the heap once it holds one. It reads as a std::u16string; a listing of many
// items keeps a quarter of the memory a string member would take for each of them.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class SparseText {
public:
    SparseText() = default;
    SparseText(const std::u16string& text) { Assign(text); }
    SparseText(std::u16string&& text) { Assign(std::move(text)); }
    SparseText(std::u16string_view text) { Assign(std::u16string(text)); }
    SparseText(const char16_t* text) { Assign(std::u16string(text)); }
    SparseText(const SparseText& other) : SparseText(other.Get()) {}
    SparseText(SparseText&& other) noexcept = default;
    SparseText& operator=(const SparseText& other)
    {
        if (this != &other)
            Assign(other.Get());
        return *this;
    }
    SparseText& operator=(SparseText&& other) noexcept = default;
    SparseText& operator=(const std::u16string& text)
    {
        Assign(text);
        return *this;
    }
    SparseText& operator=(std::u16string&& text)
    {
        Assign(std::move(text));
        return *this;
    }
    SparseText& operator=(std::u16string_view text)
    {
        Assign(std::u16string(text));
        return *this;
    }
    SparseText& operator=(const char16_t* text)
    {
        Assign(std::u16string(text));
        return *this;
    }

    operator const std::u16string&() const { return Get(); }
    const std::u16string& Get() const { return m_text ? *m_text : Empty(); }
    bool empty() const { return !m_text || m_text->empty(); }
    std::size_t size() const { return m_text ? m_text->size() : 0; }
    std::size_t length() const { return size(); }
    const char16_t* c_str() const { return Get().c_str(); }
    const char16_t* data() const { return Get().data(); }
    void clear() { m_text.reset(); }

    friend bool operator==(const SparseText& a, const SparseText& b) { return a.Get() == b.Get(); }
    friend bool operator==(const SparseText& a, std::u16string_view b) { return std::u16string_view(a.Get()) == b; }
    friend bool operator==(const SparseText& a, const std::u16string& b) { return a.Get() == b; }
    friend bool operator==(const SparseText& a, const char16_t* b) { return std::u16string_view(a.Get()) == b; }

private:
    static const std::u16string& Empty()
    {
        static const std::u16string empty;
        return empty;
    }
    template <class Text> void Assign(Text&& text)
    {
        if (text.empty())
            m_text.reset();
        else if (m_text)
            *m_text = std::forward<Text>(text);
        else
            m_text = std::make_unique<std::u16string>(std::forward<Text>(text));
    }

    std::unique_ptr<std::u16string> m_text;
};

static_assert(sizeof(SparseText) == sizeof(void*));
