#pragma once
// Names and places of acquired pictures: the name template with its counter, a free numbered
// variant of a taken path, the duplicate-name policy of one run, and moving a finished file
// into place without losing the one it replaces.

#include "import/ImportNaming.h"

#include <functional>
#include <string>
#include <string_view>

namespace orquil::acquire {

inline constexpr UINT IDS_ACQUIRE_NO_SAMPLE = 692;
inline constexpr UINT IDS_ACQUIRE_NUMBERED_NAME = 695;

/// Duplicate policy of one run (-1: ask).
inline constexpr int kDuplicateAsk = -1;
inline constexpr int kDuplicateNumber = 0;
inline constexpr int kDuplicateSkip = 1;
inline constexpr int kDuplicateReplace = 2;
inline constexpr int kDuplicateStop = 3;

/// The template made a file name: metadata tokens through the formatter, characters a file name
/// cannot hold to "-", cut to 259, each run of n "#" the counter with at least n digits. Without a
/// formatter (no entry) the text is string 692 and the answer false.
bool ExpandNameTemplate(std::u16string_view templateText, std::u16string& text,
                        const orquil::import::TemplateTokenFormatter* tokens, int counter);

using PathExists = std::function<bool(const std::u16string&)>;

/// The first free variant of path with the pattern of string 695 (name, number from 2, extension).
/// Only the file name is shortened to stay below 260 characters; false, path untouched, when no
/// name fits in the folder.
bool NumberDuplicateFileName(std::u16string& path, const PathExists& exists = {});

/// Asks the user for a policy; -1 when cancelled.
using DuplicateNameQuestion = std::function<int()>;

struct DuplicateDecision {
    bool write = false;   ///< the file goes to target (numbered or replacing)
    bool skip = false;    ///< the new file is dropped
    bool stop = false;    ///< the run ends
    bool replace = false; ///< target exists and is to be replaced by a move over it
};

/// What to do with a new file whose target exists. Policy -1 asks (once per run: the answer is
/// kept); 0 numbers target, 1 skips, 2 replaces, anything else stops. The old file is never
/// deleted here: a replace is carried out by MoveFileOver.
DuplicateDecision ResolveDuplicateName(int& policy, std::u16string& target, const DuplicateNameQuestion& ask,
                                       const PathExists& exists = {});

/// A name beside target that no file takes ("<target>.partial", then numbered), for bytes that
/// reach target only once whole.
std::u16string FreeBesidePath(const std::u16string& target);

/// Moves a finished file to target, replacing what is there only once the new bytes are in the
/// target's folder: across file systems it is copied beside target first. False, target as it
/// was and source kept, when that fails.
bool MoveFileOver(const std::u16string& source, const std::u16string& target);

/// A name the date and time make when a template gives nothing.
std::u16string DateTimeFileName();

/// Exactly "dddd-dd-dd".
bool IsDateFolderName(std::u16string_view name);

} // namespace orquil::acquire

class QWidget;

namespace orquil::acquire {

/// Asks what to do with a new file whose name is taken: its choice (0 number, 1 skip, 2 replace)
/// after OK, -1 after Cancel. Replace is confirmed first (message 680).
int AskDuplicateName(QWidget* owner);

} // namespace orquil::acquire
