#pragma once
// The metadata handler of the program's own fields (no catalogue bound), for writers of program
// fields that have no catalogue behind them: the saver's file-system entries, and assets whose
// data manager holds no handler. Built once on first use and shared.

class CMetadataHandler;
class MetadataField;
class MetadataValue;

CMetadataHandler& OwnFieldsMetadataHandler();

/// A flag slot's value in the form its field takes: a number for a boolean field, else the text
/// "True" or "False".
MetadataValue ProgramFlagValue(const MetadataField* field, bool on);
