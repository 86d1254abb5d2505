#pragma once
// The application's data manager: the data side's CDataManager behind the narrow view start-up
// and shut-down take of it.

#include "shell/services/IShellDataManager.h"

class CDataManager;

/// The data manager of the catalogue at catalogPath (without ".dbin"), named by tag.
std::unique_ptr<IShellDataManager> CreateShellDataManager(const std::u16string& catalogPath, const std::u16string& tag,
                                                          int creationValue);
/// The CDataManager behind a data manager made by CreateShellDataManager, else null.
CDataManager* GetDataSideManager(IShellDataManager* manager);
