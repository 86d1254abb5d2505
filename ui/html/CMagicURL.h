#pragma once
// The owner's handler of the program's own link scheme ("nudgeline:") in an HTML control.

#include <string_view>

class CMagicURL {
public:
    virtual ~CMagicURL() = default;
    /// Takes the link text after the scheme; non-zero when handled. The handler may write an
    /// address (terminated) into the buffer of `capacity` characters, which the control then loads.
    virtual int HandleURL(std::u16string_view link, char16_t* buffer, int capacity)
    {
        (void)link;
        (void)buffer;
        (void)capacity;
        return 0;
    }
};
