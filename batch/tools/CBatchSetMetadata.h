#pragma once
// The batch set-metadata tool: chosen values written into catalogue, EXIF and IPTC fields of every
// file of a list. Each field the tool can set is one item; a value can keep the field, replace it,
// take its current value ("*"), other fields of the file ("<group:field>") and a counter ("###").
// Catalogue fields go to the file's record; EXIF and IPTC fields are staged per file and written
// into the file in one commit.

#include "batch/tools/CBatchOperation.h"
#include "options/BrowserOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDataManager;
class CMetadataHandler;
class CRegistrySettings;
class MetadataField;
class MetadataValue;

class CBatchSetMetadata : public CBatchOperation {
public:
    enum Kind : int { KIND_CATALOGUE = 2, KIND_EXIF = 4, KIND_IPTC = 24 };
    /// Process results.
    enum Result : int { RESULT_DONE = 0, RESULT_REFUSED = 1, RESULT_STOPPED = 2, RESULT_WITH_ERRORS = 4 };
    /// (text, step): step 0 shows the text as the current file, 1 advances by one file; false stops.
    using Progress = std::function<bool(const std::u16string& text, int step)>;

    static bool IsFileKind(int kind) { return kind == 4 || (kind >= 6 && kind <= 23) || kind == 24; }

    /// The per-file counter of a value: runs of "#" become the counter at the run's width.
    class CSequenceHandler {
    public:
        explicit CSequenceHandler(int counter) : m_counter(counter) {}
        virtual ~CSequenceHandler() = default;
        /// Each run of n "#" becomes Format(n); "\#" becomes a plain "#".
        bool Expand(std::u16string& text) const;
        virtual std::u16string Format(int width) const = 0;
        int Counter() const { return m_counter; }

    private:
        int m_counter;
    };

    class CNumberSequenceHandler : public CSequenceHandler {
    public:
        using CSequenceHandler::CSequenceHandler;
        /// Zero-padded decimal, at least width digits.
        std::u16string Format(int width) const override;
    };

    /// One file as a run or a preview sees it.
    class CFileContext {
    public:
        CFileContext(CBatchSetMetadata& tool, const DirEntryRefCountPtr& entry, bool onlyEmpty,
                     std::vector<int>* tagList, int* categoriesCreated);

        /// The current value ("*") and the field tokens of the text, for the field.
        bool ExpandValue(int tag, std::u16string& text);
        bool SetStringValue(int kind, int tag, const std::u16string& text);
        bool SetInt64Value(int kind, int tag, std::int64_t value);
        bool SetIntValue(int kind, int tag, int value);
        /// A lookup-list field: the entries' item ids; an empty list clears the field.
        bool SetListValue(int kind, int tag, const std::vector<std::int64_t>& itemIds);
        /// A list field from text: split at "," and ";" when split is set, else one value.
        bool SetMultiValue(int kind, int tag, const std::u16string& text, bool split);
        /// Replaces the entry's categories by those named (made as new top categories when absent).
        bool SetCategories(const std::vector<std::u16string>& names);
        /// True, with the text shown instead, when the field takes no new value for this file.
        bool GetPreviewOverride(int kind, int tag, std::u16string& text);

        /// The field's current value as text; false when it cannot be read.
        bool ReadCurrentText(int tag, std::u16string& text);
        bool ReadCurrent(int tag, MetadataValue& value);
        const DirEntryRefCountPtr& Entry() const { return m_entry; }

    private:
        bool Store(int kind, int tag, const MetadataValue& value);
        bool CatalogueWriteProtected();

        CBatchSetMetadata& m_tool;
        DirEntryRefCountPtr m_entry;
        bool m_onlyEmpty;
        std::vector<int>* m_tagList;
        int* m_categoriesCreated;
    };

    /// A recently used value or a stored text as its menu shows it.
    struct PopUpMenuItem {
        int command = 0;
        std::u16string text;
        /// The text cut after 30 characters and followed by "..." when longer.
        std::u16string menuText;
    };
    static PopUpMenuItem MakeMenuItem(int command, const std::u16string& text);

    class CItem {
    public:
        enum Class : int { STRING, NUMERIC, MULTI_VALUE, CATEGORY, DATE, COMBO };
        CItem(CBatchSetMetadata& tool, int kind, int tag, int tab, int control, std::u16string name);
        virtual ~CItem() = default;
        CItem(const CItem&) = delete;
        CItem& operator=(const CItem&) = delete;

        virtual Class GetClass() const = 0;
        virtual bool Apply(CFileContext& context, const CSequenceHandler& sequence, bool& truncated) = 0;
        virtual void Load(CRegistrySettings& key) = 0;
        virtual void Save(CRegistrySettings& key) = 0;
        virtual void Reset() = 0;
        virtual void FormatPreview(std::u16string& text, CFileContext& context, const CSequenceHandler& sequence) = 0;
        virtual void SaveLists(CRegistrySettings& /*recent*/, CRegistrySettings& /*stored*/, bool /*rememberCurrent*/) {}
        virtual int GetMaxLength() const { return -1; }

        /// Group name, " : ", field name.
        std::u16string GetName() const;
        int Kind() const { return m_kind; }
        int Tag() const { return m_tag; }
        int Tab() const { return m_tab; }
        int Control() const { return m_control; }
        const std::u16string& RegistryName() const { return m_name; }
        const MetadataField* Field() const;

    protected:
        CBatchSetMetadata& m_tool;
        int m_kind;
        int m_tag;
        int m_tab;
        int m_control;
        std::u16string m_name;
    };

    class CStringItem : public CItem {
    public:
        static constexpr int kMaxRecent = 10;
        static constexpr int kMaxStored = 20;
        CStringItem(CBatchSetMetadata& tool, CRegistrySettings* recent, CRegistrySettings* stored, int kind, int tag,
                    int tab, int control, std::u16string name, int maxLength);

        Class GetClass() const override { return STRING; }
        bool Apply(CFileContext& context, const CSequenceHandler& sequence, bool& truncated) override;
        void Load(CRegistrySettings& key) override;
        void Save(CRegistrySettings& key) override;
        void Reset() override { value = m_default; }
        void FormatPreview(std::u16string& text, CFileContext& context, const CSequenceHandler& sequence) override;
        void SaveLists(CRegistrySettings& recent, CRegistrySettings& stored, bool rememberCurrent) override;
        int GetMaxLength() const override { return m_maxLength; }

        /// Front of the recently used list, unless an equal text is there; the oldest goes at 10.
        void AddRecent(const std::u16string& text);
        const std::vector<PopUpMenuItem>& Recent() const { return m_recent; }
        const std::vector<PopUpMenuItem>& Stored() const { return m_stored; }
        /// The stored texts the stored-text editor works on (at most 20).
        std::vector<std::u16string> GetTexts() const;
        bool AddText(const std::u16string& text);
        void RemoveText(const std::u16string& text);

        std::u16string value;

    protected:
        /// Counter, current value and tokens; false when the value leaves the field alone.
        bool ExpandFor(CFileContext& context, const CSequenceHandler& sequence, std::u16string& text) const;
        void Renumber();

        int m_maxLength;
        std::u16string m_default = u"*";
        std::vector<PopUpMenuItem> m_recent;
        std::vector<PopUpMenuItem> m_stored;
    };

    class CNumericStringItem : public CStringItem {
    public:
        CNumericStringItem(CBatchSetMetadata& tool, CRegistrySettings* recent, CRegistrySettings* stored, int kind,
                           int tag, int tab, int control, int secondControl, std::u16string name);
        Class GetClass() const override { return NUMERIC; }
        bool Apply(CFileContext& context, const CSequenceHandler& sequence, bool& truncated) override;
        void Load(CRegistrySettings& key) override;
        void Save(CRegistrySettings& key) override;
        void Reset() override
        {
            CStringItem::Reset();
            sourceField = -1;
        }
        void FormatPreview(std::u16string& text, CFileContext& context, const CSequenceHandler& sequence) override;

        int secondControl;
        int sourceField = -1;
    };

    class CMultiValueStringItem : public CStringItem {
    public:
        CMultiValueStringItem(CBatchSetMetadata& tool, CRegistrySettings* recent, CRegistrySettings* stored, int kind,
                              int tag, int tab, int control, std::u16string name);
        Class GetClass() const override { return MULTI_VALUE; }
        bool Apply(CFileContext& context, const CSequenceHandler& sequence, bool& truncated) override;
        void FormatPreview(std::u16string& text, CFileContext& context, const CSequenceHandler& sequence) override;
        /// The distinct non-empty tokens between the separators, trimmed, joined by ", ".
        static std::u16string JoinUnique(const std::u16string& text, const std::u16string& separators);
    };

    class CCategoryItem : public CMultiValueStringItem {
    public:
        using CMultiValueStringItem::CMultiValueStringItem;
        Class GetClass() const override { return CATEGORY; }
        bool Apply(CFileContext& context, const CSequenceHandler& sequence, bool& truncated) override;
        /// The names a category value gives: split at "," and ";", trimmed, repeats dropped.
        static std::vector<std::u16string> SplitNames(const std::u16string& text);
    };

    class CDateItem : public CItem {
    public:
        CDateItem(CBatchSetMetadata& tool, int kind, int tag, int tab, int control, int secondControl,
                  std::u16string name, std::uint64_t defaultValue);
        Class GetClass() const override { return DATE; }
        bool Apply(CFileContext& context, const CSequenceHandler& sequence, bool& truncated) override;
        void Load(CRegistrySettings& key) override;
        void Save(CRegistrySettings& key) override;
        void Reset() override;
        void FormatPreview(std::u16string& text, CFileContext& context, const CSequenceHandler& sequence) override;

        int secondControl;
        int enabled = 0;
        int sourceField = -1;
        std::uint64_t value; ///< local FILETIME
        std::uint64_t defaultValue;
    };

    class CComboItem : public CItem {
    public:
        CComboItem(CBatchSetMetadata& tool, int kind, int tag, int tab, int control, int secondControl,
                   std::u16string name);
        Class GetClass() const override { return COMBO; }
        bool Apply(CFileContext& context, const CSequenceHandler& sequence, bool& truncated) override;
        void Load(CRegistrySettings& key) override;
        void Save(CRegistrySettings& key) override;
        void Reset() override;
        void FormatPreview(std::u16string& text, CFileContext& context, const CSequenceHandler& sequence) override;

        /// The entries the combo box offers before its keep and clear entries: the field's lookup
        /// values, or the ratings 0 to 5 for the rating.
        std::vector<std::u16string> ChoiceTexts() const;
        /// The keep entry sits after the field's own values, the clear entry after it.
        int GetKeepIndex() const;
        int GetClearIndex() const { return GetKeepIndex() + 1; }
        bool IsRating() const { return m_tag == 21; }

        int selectedIndex = 0;
        int secondControl;
        int sourceField = -1;

    private:
        /// What Apply would store: -1 keep, -2 clear, else the index into the field's values.
        int Resolve(CFileContext& context) const;
        std::vector<std::int64_t> LookupIds() const;
    };

    CBatchSetMetadata(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added, CDirRefTable* removed,
                      int* categoriesCreated, const std::u16string& helpFileName, bool iptcFields,
                      CDataManager* dataManager);
    ~CBatchSetMetadata() override;

    // Stored settings under the program key's "BatchSetMetadata".
    void LoadSettings(const std::u16string& keyPath);
    void BuildItems();
    void LoadFrom(const std::u16string& keyName);
    void SaveTo(const std::u16string& keyName, bool settingsOnly);
    void SaveOnExit(bool settingsOnly, bool rememberCurrent);
    std::vector<std::u16string> GetTemplateNames() const;
    bool TemplateExists(const std::u16string& name) const;
    /// False for a name that is no single key component.
    bool LoadTemplate(const std::u16string& name);
    bool SaveTemplate(const std::u16string& name, bool overwrite);
    bool DeleteTemplate(const std::u16string& name);
    static bool IsValidTemplateName(const std::u16string& name);

    int Process(const Progress& progress);
    /// A line that heads the finish page's list (why the run ended early).
    void InsertErrorFirst(const std::u16string& line) { m_errors.insert(m_errors.begin(), line); }

    /// The preview of the item for the entry in the row (the file name for no item).
    std::u16string GetPreviewText(int row, CItem* item);
    void ResetAll();

    const std::vector<std::unique_ptr<CItem>>& Items() const { return m_items; }
    CItem* FindItem(const std::u16string& registryName) const;
    CDataManager* DataManager() const { return m_data; }
    CMetadataHandler* Handler() const;
    const std::u16string& Version() const { return m_version; }
    bool IptcFieldsOffered() const { return m_iptcFields; }

    int onlyEmpty = 0;
    int autoClose = 0;
    int saveAsDefault = 0;
    int startNumber = 1;
    /// The date and time formats of field tokens, as the browser options give them.
    struct TokenFormats {
        bool custom = true;
        std::u16string datePicture = u"yyyy/MM/dd";
        std::u16string timePicture = u"HH:mm:ss";
    } tokenFormats;
    void SetBrowserOptions(const CBrowserOptions& options);

private:
    std::u16string ToolKey() const;

    std::u16string m_keyPath;
    std::vector<std::unique_ptr<CItem>> m_items;
    std::u16string m_version;
    int* m_categoriesCreated;
    bool m_iptcFields;
    CDataManager* m_data;
};
