#pragma once
// The font of the batch text overlay: face, size, style, colour, opacity and alignment, with the
// default face and character set of the user's language.

#include "batch/settings/ProfileReader.h"

class CBatchFont : public CBatchProOperation {
public:
    enum SizeType : int32_t { RELATIVE_SIZE = 11, PIXELS = 12 };
    static constexpr int32_t kCenter = 6;

    CBatchFont();
    CString ToXml(int indent) const override;
    void SetDefaults() override;
    /// The drawing flags of the alignment (horizontal 0, 1, 2 plus vertical 0, 4, 8); -1 for a
    /// code that is no alignment.
    int32_t GetAlignmentAnchor() const;

    /// The four-digit language id the user's locale ("ja_JP.UTF-8", ...) stands for; "0409"
    /// for every language without a face of its own.
    static CString LanguageIdOf(const char* locale);
    /// The language id of the process's LANG.
    static CString UserDefaultLanguageId();
    /// The face and character set a new font takes under the language id.
    static CString DefaultFaceName(const CString& languageId);
    static uint8_t DefaultCharacterSet(const CString& languageId);

    int32_t size = 50;
    int32_t sizeType = RELATIVE_SIZE;
    int32_t opacity = 100;
    int32_t bold = 0;
    int32_t italic = 0;
    int32_t underline = 0;
    int32_t alignment = kCenter;
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
    CString facename;
    /// Not in the profile: always the current user's.
    uint8_t characterSet = 1;
};

class BatchFontImpl : public CBatchReader {
public:
    void Load(CBatchFont* target, const ProfileNode* element);
};
