#pragma once
// The per-user key every part of the program keeps its settings under.

inline constexpr char16_t kProgramRegistryKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
