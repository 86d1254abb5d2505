#pragma once
// Catalogue result codes (32-bit). Engine results are mapped to these by CDBTableBase::MapEngineResult.

inline constexpr int kDBSuccess = 1013;
inline constexpr int kDBSystemError = 1014; ///< a file operation failed (text recorded and logged)
inline constexpr int kDBEngineError = 1015; ///< code and text kept by the connection core
inline constexpr int kDBDuplicate = 1016;   ///< duplicate name or assignment
inline constexpr int kDBNotFound = 1017;    ///< record or table file not found
inline constexpr int kDBHasChildren = 1018;
inline constexpr int kDBNotCatalog = 1019; ///< folder missing or not a catalogue
inline constexpr int kDBNotFolder = 1021;
inline constexpr int kDBOlderVersion = 1022;
inline constexpr int kDBNewerVersion = 1023;
inline constexpr int kDBTableNotOpen = 1024;
inline constexpr int kDBNotUnique = 1025;
inline constexpr int kDBLocked = 1027;
inline constexpr int kDBMissingArgument = 1030;
inline constexpr int kDBRowChanged = 1031;
inline constexpr int kDBNeedsExclusive = 1033;
inline constexpr int kDBNoEngine = 1036;
inline constexpr int kDBCatalogExists = 1037;
inline constexpr int kDBOutOfMemory = 1038;
inline constexpr int kDBTagMissing = 1039;
inline constexpr int kDBNotImplemented = 1042;
inline constexpr int kDBOptimizing = 1044;
inline constexpr int kDBBackupNotOpen = 1046;
inline constexpr int kDBBadRestoreLocation = 1048;
inline constexpr int kDBImportUnusable = 1052;
inline constexpr int kDBDateOutOfRange = 1053;
inline constexpr int kDBRepairFailed = 1054;
inline constexpr int kDBTableMissing = 1055;
inline constexpr int kDBTableBusy = 1056;
inline constexpr int kDBReferenceMissing = 1057;
inline constexpr int kDBCancelled = 1059;
inline constexpr int kDBReadOnly = 1060;
inline constexpr int kDBBusyAtConnect = 1061;
inline constexpr int kDBNotTaken = 1062;
inline constexpr int kDBDiscCatalog = 1063;
