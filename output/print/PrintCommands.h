#pragma once
// The program's ways into printing: the Manage frame's five print commands, the viewer's print
// keys and the command line's print switches.

#include <string>
#include <vector>

class CDataManager;

namespace orquil::print {

/// Installs the print dialog behind the Manage frame's and the viewer's print commands.
void InstallPrintCommands();
/// "/p" (the print dialog) and "/p!" (full page) over files named on the command line, as entries
/// of the data manager when there is one.
void PrintCommandLineFiles(const std::vector<std::u16string>& files, bool fullPage, CDataManager* data = nullptr);

} // namespace orquil::print
