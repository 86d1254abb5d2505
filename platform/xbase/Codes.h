/*
 * Defines the numbers that the engine's functions return, so that a caller can sort a result by
 * its sign: below zero is a failure, zero or more is an outcome to act on. Some of the constants
 * also serve as values of settings in Code4, so changing a number changes both uses.
 */
#pragma once
// Result codes of the xBase engine. Non-negative values are ordinary outcomes
// (found, after, end of file, locked, ...); negative values are errors, which
// the context records (Code4::ErrorCode) and may write to its log.

#include <string_view>

namespace orquil::xbase {

inline constexpr int r4success = 0;
inline constexpr int r4found = 1;
inline constexpr int r4after = 2;
inline constexpr int r4eof = 3;
inline constexpr int r4bof = 4;
inline constexpr int r4entry = 5;
// Also the default of Code4::errDefaultUnique, which takes this, r4uniqueContinue or e4unique, so
// the three must stay distinct.
inline constexpr int r4unique = 20;
inline constexpr int r4uniqueContinue = 25;
inline constexpr int r4locked = 50;
// With Code4::errCreate or Code4::errOpen off, this and r4noOpen replace an error, so such a
// caller must test for positive results too.
inline constexpr int r4noCreate = 60;
inline constexpr int r4noOpen = 70;
inline constexpr int r4noTag = 80;

inline constexpr int e4close = -10;
inline constexpr int e4create = -20;
inline constexpr int e4len = -30;
inline constexpr int e4lock = -50;
inline constexpr int e4open = -60;
inline constexpr int e4access = -80;
inline constexpr int e4read = -100;
inline constexpr int e4remove = -110;
inline constexpr int e4rename = -120;
inline constexpr int e4seek = -130;
inline constexpr int e4unlock = -140;
inline constexpr int e4write = -150;
inline constexpr int e4data = -200;
// Field4 also returns this when its table is closed, and the bulk column copy when a table's
// layout is not the prepared one.
inline constexpr int e4fieldName = -210;
inline constexpr int e4fieldType = -220;
inline constexpr int e4recordLen = -230;
inline constexpr int e4append = -240;
inline constexpr int e4memoCorrupt = -250;
inline constexpr int e4entry = -300;
inline constexpr int e4index = -310;
inline constexpr int e4tagName = -330;
inline constexpr int e4unique = -340;
inline constexpr int e4tagInfo = -350;
inline constexpr int e4commaExpected = -400;
inline constexpr int e4complete = -410;
inline constexpr int e4dataName = -420;
inline constexpr int e4lengthErr = -422;
inline constexpr int e4notConstant = -425;
inline constexpr int e4numParms = -430;
// Field4::AssignDouble returns this for a number that does not fit the column, and leaves the
// record as it was.
inline constexpr int e4overflow = -440;
inline constexpr int e4rightMissing = -450;
inline constexpr int e4typeSub = -460;
inline constexpr int e4unrecFunction = -470;
inline constexpr int e4unrecOperator = -480;
inline constexpr int e4unrecValue = -490;
inline constexpr int e4undetermined = -500;
inline constexpr int e4tagExpr = -510;
inline constexpr int e4relate = -710;
inline constexpr int e4info = -910;
inline constexpr int e4memory = -920;
inline constexpr int e4parm = -930;
inline constexpr int e4parmNull = -935;
inline constexpr int e4struct = -970;

/// The engine's short description of a code ("" for unknown codes).
std::string_view ErrorText(int code);

} // namespace orquil::xbase
