#pragma once
// The one template language of printing, captions, batch rename and set-metadata: literal text
// with tokens in angle brackets, a token naming a field as <group:field> or a number standing
// for a running counter.

#include "filemodel/DirEntryRefCountPtr.h"
#include "options/BrowserOptions.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CMetadataHandler;
class CKeywordManager;
class CCategoryManager;
class CDataManager;

struct MetadataTemplateOptions {
    /// Appended after every segment the expansion writes, when given.
    std::optional<std::u16string> separator;
    bool showFieldNames = false;
    bool customFormats = false;
    std::u16string datePicture;
    std::u16string timePicture;
    bool expandCategories = false;
    bool expandKeywords = false;
    /// The number of the file in its series, added to counter tokens.
    std::uint32_t counter = 0;
    CKeywordManager* keywords = nullptr;
    CCategoryManager* categories = nullptr;
};

void FormatMetadataTemplate(CMetadataHandler& handler, std::u16string_view templateText, std::u16string& out,
                            const DirEntryRefCountPtr& entry, const MetadataTemplateOptions& options);
/// "<" group ":" field ">".
std::u16string FormatMetadataToken(CMetadataHandler& handler, int group, int tag);
std::u16string JoinMetadataDisplayPairs(CMetadataHandler& handler, const std::vector<int>& groups,
                                        const std::vector<int>& tags);
/// Moves the field tokens the handler resolves out of the template into tokens (canonical form,
/// ", " between them); the rest stays, each segment followed by the separator when given.
void ExtractMetadataTokens(CMetadataHandler& handler, std::u16string& templateText, std::u16string& tokens,
                           const std::optional<std::u16string>& separator);
/// The date and time pictures an expansion uses: the browser options' output formats, held apart
/// from the options group (which reads and writes its registry key when made and dropped).
struct MetadataDateFormats {
    // The browser options' defaults.
    bool custom = true;
    std::u16string datePicture = u"yyyy/MM/dd";
    std::u16string timePicture = u"HH:mm:ss";

    static MetadataDateFormats Of(const CBrowserOptions& options);
};

/// The field tokens of a name template filled for one file, asked by its path.
using FileNameTokens = std::function<std::function<std::u16string(std::u16string_view templateText)>(const std::u16string& path)>;
/// The expansion every road that names files by a template uses (import, acquire): the file's
/// entry from the data manager, its values written in the given formats. The data manager must
/// outlive the answer. Without a metadata handler the answer is empty (tokens stay as typed).
FileNameTokens MakeFileNameTokens(CDataManager& data, const MetadataDateFormats& formats);

/// The set-metadata pattern: each "*" is the field's current text ("," text "," for keyword and
/// category lists), "\*" a literal asterisk; then the template expansion, trimmed.
void FormatFieldValuePattern(CMetadataHandler& handler, const DirEntryRefCountPtr& entry, int tag, std::u16string& text,
                             const MetadataDateFormats& formats, bool expandCategories, bool expandKeywords,
                             std::uint32_t counter, CKeywordManager* keywords = nullptr,
                             CCategoryManager* categories = nullptr);
void FormatFieldValuePattern(CMetadataHandler& handler, const DirEntryRefCountPtr& entry, int tag, std::u16string& text,
                             const CBrowserOptions& options, bool expandCategories, bool expandKeywords,
                             std::uint32_t counter, CKeywordManager* keywords = nullptr,
                             CCategoryManager* categories = nullptr);
