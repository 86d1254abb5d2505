#pragma once
// Reading and patching single entries of a develop-parameter text without parsing it: an entry
// is found by the whole text of its opening tag, its value runs to the next closing tag.

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <string>
#include <string_view>

class CParameterText {
public:
    explicit CParameterText(const char16_t* text = nullptr);

    /// The default RAW settings text of "RAW Defaults/BrightnessContrastDefaultCurve.xml" under
    /// folder (UTF-16 LE after a byte-order mark); empty when missing, empty or unreadable.
    const std::u16string& LoadDefaultCurveText(std::u16string_view folder);

    /// The decimal value of an int entry; 0 when absent.
    int GetInt(std::u16string_view openingTag) const;
    BOOL GetString(std::u16string_view openingTag, std::u16string& value) const;
    /// Replaces the value of an existing int entry.
    BOOL SetInt(std::u16string_view openingTag, int value);
    /// Inserts an int entry line before "</parameters>".
    BOOL AddInt(std::u16string_view openingTag, int value);

    BOOL GetCroppedRotatedSize(int& width, int& height) const;
    void SetCroppedRotatedSize(int width, int height);

    int GetIntFromText(std::u16string_view text, std::u16string_view openingTag) const;
    /// Copies the value with its terminator into buffer; FALSE (buffer untouched) when absent or
    /// when it does not fit in capacity characters.
    BOOL GetStringFromText(std::u16string_view text, std::u16string_view openingTag, char16_t* buffer,
                           std::size_t capacity) const;

    const std::u16string& Text() const { return m_text; }
    void SetText(std::u16string_view text) { m_text = text; }

private:
    std::u16string m_scratch;
    std::u16string m_text;
};
