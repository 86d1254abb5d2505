#pragma once
// The RAW settings text of older catalogues (one element per line, "\t\t<int id="Name">5</int>\n",
// closed by "</parameters>") and its migration: the white balance mapped to the newer RAW
// engine's scale, crop and rotation reset to the whole picture. The text is never parsed as XML:
// elements are found by their exact opening text.

#include <string>

class CRawSettingsText {
public:
    explicit CRawSettingsText(std::u16string text) : m_text(std::move(text)) {}
    const std::u16string& Text() const { return m_text; }

    /// The integer of the element named (0 when absent or at the very start of the text).
    int GetInt(const char* name) const;
    bool SetInt(const char* name, int value);
    bool AppendInt(const char* name, int value);
    void SetOrAppendInt(const char* name, int value);
    bool SetFloat(const char* name, float value);
    bool AppendFloat(const char* name, float value);
    void SetOrAppendFloat(const char* name, float value);

private:
    bool Replace(const std::u16string& open, const char16_t* close, const std::u16string& value);
    bool Append(const std::u16string& open, const char16_t* close, const std::u16string& value);
    std::u16string m_text;
};

/// The new temperature and tint of an old pair, from the fixed table of the old engine's scale.
struct WhiteBalance {
    int temperature = 0;
    int tint = 0;
    friend bool operator==(const WhiteBalance&, const WhiteBalance&) = default;
};
WhiteBalance MapWhiteBalance(int temperature, int tint);

/// The migrated text of one asset's RAW settings (unchanged when shorter than two characters).
std::u16string ConvertRawSettings(const std::u16string& old);
