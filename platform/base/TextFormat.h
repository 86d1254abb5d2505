#pragma once
// printf-style formatting into UTF-16, shared by CString::Format and the
// wsprintf/swprintf-style calls of the program.
//
// Conversions keep the meaning they have in the Windows wide-character functions:
//   %s %ls %ws   UTF-16 text (const char16_t*)
//   %S %hs %hS   UTF-8 text (const char*)
//   %c %lc %wc   a UTF-16 character (char16_t, passed as int)
//   %C %hc       an 8-bit character
//   %d %i %u %o %x %X, %f %F %e %E %g %G %a %A, %p, %%
// Size prefixes: hh, h, l and I32 (32 bits: long is 32-bit in the program's types),
// ll and I64 (64 bits), I, z, t and j (pointer-sized); L on a floating conversion
// means double. Flags - + space # 0, widths and precisions (also '*') as in C.
// A null string prints "(null)". Numbers always use the C locale.
// %n, positional arguments and unknown conversions make the format malformed.

#include <cstdarg>
#include <string>

namespace orquil::text {

/// Appends the formatted text to out. False on a malformed format; out is then untouched.
bool AppendFormatV(std::u16string& out, const char16_t* format, va_list args);

/// Replaces out with the formatted text. False on a malformed format; out is then untouched.
bool FormatV(std::u16string& out, const char16_t* format, va_list args);

} // namespace orquil::text
