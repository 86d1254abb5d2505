#pragma once
// The keys the viewer's windows read, as virtual-key codes, and the Qt keys they come from.

namespace orquil::standalone {

inline constexpr int kVkBack = 0x08;
inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkPrint = 0x2A;
inline constexpr int kVkDelete = 0x2E;
inline constexpr int kVkApps = 0x5D;
inline constexpr int kVkPad2 = 0x62;
inline constexpr int kVkPad4 = 0x64;
inline constexpr int kVkPad6 = 0x66;
inline constexpr int kVkPad8 = 0x68;
inline constexpr int kVkMultiply = 0x6A;
inline constexpr int kVkAdd = 0x6B;
inline constexpr int kVkSubtract = 0x6D;
inline constexpr int kVkDivide = 0x6F;
inline constexpr int kVkF1 = 0x70;
inline constexpr int kVkF5 = 0x74;
inline constexpr int kVkF10 = 0x79;
inline constexpr int kVkPlus = 0xBB;
inline constexpr int kVkMinus = 0xBD;
inline constexpr int kVkSlash = 0xBF;
inline constexpr int kVkBackslash = 0xDC;

/// The virtual key of a Qt key (with the keypad flag for the number pad); 0 for keys the viewer
/// does not read.
int ViewerVirtualKey(int qtKey, bool keypad);

} // namespace orquil::standalone
