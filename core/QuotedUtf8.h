#pragma once
// The "=XX" escaping of free texts (paths, templates, overlay texts) inside batch profile
// attributes: "=" and every unit above 0x7F become the escapes of their UTF-8 bytes, so the
// attribute holds ASCII only.

#include "platform/base/CString.h"

/// Each UTF-16 unit up to the first zero: "=" as "=3D", other units below 0x80 unchanged, the
/// rest as the "=%02X" escapes of two or three UTF-8 bytes. Surrogates are encoded unit by unit,
/// three bytes each, so decoding gives the same two units back.
CString EncodeQuotedUtf8(const CString& text);

/// The inverse of EncodeQuotedUtf8. A sequence cut short ends the text there; a byte that no
/// sequence starts with drops its "=" and keeps the two units that followed as text; an "="
/// not followed by two hexadecimal digits is kept as it stands. Never reads past the text.
CString DecodeQuotedUtf8(const CString& text);
