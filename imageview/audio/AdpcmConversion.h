#pragma once
// Turns an IMA or Microsoft ADPCM WAV file into a 16-bit PCM one with the converter's 44-byte
// header. Every header value is checked against the bytes present before it drives the decoding.

#include <string>

/// 0 on success; -1 a file cannot be opened or read, -3 an unusable format or chunk layout, -4 no
/// memory, -5 no data or data beyond the file, -6 not an ADPCM RIFF WAVE. On failure no target
/// file is left.
int ConvertAdpcmFile(const std::u16string& source, const std::u16string& target);
