#pragma once
// The PDF export wizard's settings, kept as values directly under the program's key. They are
// read only when "PDFTransTime" holds a non-zero number, and written when the record goes.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

namespace orquil::creators {

class PDFOptions {
public:
    /// keyPath: the key under the current user's hive; Load runs at once.
    explicit PDFOptions(std::u16string keyPath);
    virtual ~PDFOptions();
    PDFOptions(const PDFOptions&) = delete;
    PDFOptions& operator=(const PDFOptions&) = delete;

    virtual void Load();
    virtual void Save();

    std::uint32_t order = 0; ///< 0 as listed, 1 reversed, 2 random
    std::uint32_t transitionTime = 2;
    std::uint32_t delay = 2;
    bool repeat = false;
    bool fullScreen = false;
    bool manual = false;
    std::uint32_t backgroundColor = 0; ///< COLORREF: red in the low byte
    std::u16string folder;             ///< ends with a separator when set

private:
    HKEY m_root;
    std::u16string m_keyPath;
};

} // namespace orquil::creators
