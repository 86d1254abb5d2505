#pragma once
// The catalogue's error log "DBErrors.log" and the engine's error report. The log lives in the
// program's private temporary folder (CatalogTempFolder), never in a catalogue folder.

#include <filesystem>
#include <string>

/// Severities of the log.
inline constexpr int kDBLogInformation = 1;
inline constexpr int kDBLogWarning = 2;
inline constexpr int kDBLogError = 3;

/// The program's temporary folder for the catalogue (made 0700 when missing): the error log and
/// temporary tables live here.
std::filesystem::path CatalogTempFolder();
/// Path of "DBErrors.log".
std::filesystem::path DBErrorLogPath();

/// Appends "<UTC time>; Error Type: <type>; Error Severity: <severity>\n\tDescription: <text>\n\n" under the
/// error-log lock. Type "Codebase" for 1015, else the decimal code; severity Information, Warning, Error
/// or the decimal number.
void WriteDBErrorLog(int code, int severity, const std::string& description);

/// Every engine error: logged as (1015, Error) in the form "Codebase Error=%d (%d), file=%s, desc=%s\n"
/// (with "\t\tdesc2 = %s\n" and "\t\tdesc3 = %s" when given), and the registry value RebuildIndexes set to 1
/// unless the code is -200 (a damaged header, which the open repairs itself).
void ReportCodebaseError(int code, int extra, const std::string& file, const std::string& description,
                         const std::string& description2 = {}, const std::string& description3 = {});
/// The log line of ReportCodebaseError alone: for errors that a table's open finds and repairs itself,
/// which need no rebuild of every index afterwards.
void LogCodebaseError(int code, int extra, const std::string& file, const std::string& description,
                      const std::string& description2 = {}, const std::string& description3 = {});

/// The program key of the registry and the two catalogue values read and written there.
inline constexpr char16_t kDBProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
inline constexpr char16_t kDBRebuildIndexesValue[] = u"RebuildIndexes";
inline constexpr char16_t kDBCacheSizeValue[] = u"CBCacheSize";
/// Read per user first, then the machine-wide copy.
int ReadProgramSettingInt(const char16_t* name, int defaultValue);
/// Written per user.
void WriteProgramSettingInt(const char16_t* name, int value);
