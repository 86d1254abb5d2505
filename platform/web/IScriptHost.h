#pragma once
// What a caller needs of a hosted page's script: call one of its functions by name.

#include "platform/web/DispatchTypes.h"

#include <string>
#include <vector>

class IScriptHost {
public:
    virtual ~IScriptHost() = default;
    /// Calls the page's function with the arguments in order. False when there is no page, the
    /// function is missing or fails, or no answer came in time; the result is then untouched.
    virtual bool CallScriptFunction(const std::u16string& name, const std::vector<VARIANT>& args,
                                    VARIANT* result) = 0;
};
