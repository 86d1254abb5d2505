#pragma once
// The batch wizard's rules that need no window: output folder checks, the sequence placeholder,
// profile names, the header threshold and the user's last profile.

#include "platform/base/CString.h"

#include <string>
#include <utility>
#include <vector>

namespace batchwizard {

/// Why an output folder cannot be used.
enum class FolderProblem { None, Empty, InvalidCharacters, CannotWrite, InvalidFolder };

/// Checks the folder the way Next does: not empty, none of * ? " < > |, a file can be made in it
/// (and is removed at once), and it is an absolute path.
FolderProblem CheckOutputFolder(const std::u16string& folder);
/// A sub-folder name holds none of \ / : * ? " < > |.
bool IsValidSubFolderName(const std::u16string& name);

/// How many "#" the sequence placeholder appends: one more digit than start + count needs.
int SequencePlaceholderLength(int start, int fileCount);

/// Whether names holds name as a whole profile name, in any case (a longer name that only starts
/// with it does not count).
bool ProfileNameExists(const std::vector<CString>& names, const CString& name);

/// The height below which the wizard pages go without their header band, for a vertical DPI.
int HeaderThreshold(int dpiY);

/// percent of part in whole, clamped to 0..100; 0 for a whole of 0 or less.
int Percent(long long part, long long whole);

/// Width x height of each file, read from its header alone; 0 for a file that cannot be opened.
/// Safe on any thread: the progress page reads them off its own.
std::vector<long long> ReadPixelAreas(const std::vector<std::u16string>& paths);

/// The divisors of the progress page's two thumbnails (source first): the smaller picture of
/// the two is shown at 100, the larger at 100 times how many of its pixels one of the other's
/// holds, so both show at one scale. Pictures without pixels keep 100.
std::pair<int, int> ThumbnailDivisors(long long sourcePixels, long long resultPixels);

/// The key that holds "LastUsedProfile", below the program key.
std::u16string LastProfileKey();
CString ReadLastUsedProfile();
void WriteLastUsedProfile(const CString& name);

} // namespace batchwizard
