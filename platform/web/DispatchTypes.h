#pragma once
// The few script-call types the hosted pages exchange with the program: a tagged value for each
// argument and result, dispatch identifiers, and the dispatch error codes.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

using DISPID = LONG;
using VARTYPE = std::uint16_t;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_INT = 22;

inline constexpr std::int16_t VARIANT_TRUE = -1;
inline constexpr std::int16_t VARIANT_FALSE = 0;

/// One value of a script call; only the member of its type is meaningful.
struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    std::int32_t lVal = 0;
    double dblVal = 0;
    std::int16_t boolVal = VARIANT_FALSE;
    std::u16string bstrVal;

    static VARIANT I4(std::int32_t value)
    {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    }
    static VARIANT Int(std::int32_t value)
    {
        VARIANT v = I4(value);
        v.vt = VT_INT;
        return v;
    }
    static VARIANT R8(double value)
    {
        VARIANT v;
        v.vt = VT_R8;
        v.dblVal = value;
        return v;
    }
    static VARIANT Bool(bool value)
    {
        VARIANT v;
        v.vt = VT_BOOL;
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    }
    static VARIANT Bstr(std::u16string value)
    {
        VARIANT v;
        v.vt = VT_BSTR;
        v.bstrVal = std::move(value);
        return v;
    }
};
