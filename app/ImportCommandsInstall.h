#pragma once
// Gives the Manage frame its import commands (2028, 21654-21656) and the import of an arrived
// card or drive; both open the import dialog over the frame.

void InstallImportCommands();
