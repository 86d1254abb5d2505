#pragma once
// The metadata rows of the category trees: field rows in two sets (the commonly used fields and
// all fields) with their value rows, the sources the values come from (classes, the catalogue's
// distinct values, lookup lists) and the loader thread that fetches catalogue values. The loader
// only reads the catalogue: it posts what it found to the asking window, whose thread merges it
// into the value rows, so no table the trees read is ever written off the user-interface thread.

#include "browser/categories/CCategoryTreeItems.h"
#include "filemodel/CMetadataValueNode.h"
#include "metadata/MetadataField.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDataManager;
class CMetadataGroupDefn;
class CMetadataHandler;
class COptions;

/// A metadata field row (kind 8); its text is its display name.
class CMetadataFieldNode : public CCategoryTreeBaseItem {
public:
    CMetadataFieldNode(std::u16string displayName, MetadataField* field, std::int32_t tag, std::int32_t valueSource,
                       std::int32_t sortValues, std::int32_t setFlag, std::int32_t image);

    std::u16string GetText() const override { return m_displayName; }
    void SetText(const std::u16string& text) override { m_displayName = text; }

    MetadataField* GetField() const { return m_field; }
    /// -1 without a field.
    std::int32_t GetTag() const { return m_field ? m_tag : -1; }
    std::int32_t GetFieldType() const { return m_field ? m_field->GetType() : 0; }
    /// The field's catalogue key (its field-set field ID); 0 without a field.
    std::int64_t GetFieldKey() const { return m_field ? m_field->GetExtra() : 0; }
    std::int32_t GetValueSource() const { return m_valueSource; }
    void SetValueSource(std::int32_t source) { m_valueSource = source; }
    std::int32_t GetHasChildren() const { return m_hasChildren; }
    void SetHasChildren(std::int32_t hasChildren) { m_hasChildren = hasChildren; }
    std::int32_t GetSortValues() const { return m_sortValues; }
    void SetSortValues(std::int32_t sort) { m_sortValues = sort; }
    std::int32_t GetSetFlag() const { return m_setFlag; }
    void SetSetFlag(std::int32_t flag) { m_setFlag = flag; }

    /// A value of this field: its texts and where it comes from, copied from the field.
    CMetadataValueNode MakeValue(const std::u16string& text, const std::u16string& value,
                                 const CMetadataGroupDefn* range) const;

private:
    std::u16string m_displayName;
    MetadataField* m_field;
    std::int32_t m_tag;
    std::int32_t m_valueSource;
    std::int32_t m_hasChildren = 1;
    std::int32_t m_sortValues;
    std::int32_t m_setFlag;
};

/// A metadata value row (kind 9); its text is the value's display text.
class CMetadataValueItem : public CCategoryTreeBaseItem {
public:
    CMetadataValueItem(CMetadataValueNode node, std::int32_t image);

    std::u16string GetText() const override { return m_node.text; }
    void SetText(const std::u16string& text) override { m_node.text = text; }
    const CMetadataValueNode& GetNode() const { return m_node; }

private:
    CMetadataValueNode m_node;
};

/// What the loader posts to the asking window (the message's owned payload): the field it asked
/// for and the values it found. The receiver hands it to CAutoCategoryManager::TakeFetchedValues.
struct MetadataValuesFetched {
    CMetadataFieldNode* field = nullptr;
    std::int64_t fieldKey = 0;
    /// The text the asking window passed along (a value row to select, or empty).
    std::u16string text;
    bool succeeded = false;
    std::vector<std::u16string> values;
};

class CAutoCategoryManager {
public:
    using FieldMap = std::map<std::int32_t, std::unique_ptr<CMetadataFieldNode>>;
    using ValueTable = std::vector<std::unique_ptr<CMetadataValueItem>>;
    /// Reads the distinct values of a field by its catalogue key; false when the catalogue fails.
    /// Called on the loader thread; a long read may end early once stop is set (the manager closes).
    using ValueFetcher = std::function<bool(std::int64_t fieldKey, std::vector<std::u16string>& values,
                                            const std::atomic<bool>& stop)>;

    /// Messages of the asking window: values fetched, then select, add to the selection set or
    /// show as selected the value row named by the posted text.
    static constexpr DWORD kMsgValuesFetched = 1324;
    static constexpr DWORD kMsgSelectValue = 1326;
    static constexpr DWORD kMsgAddValueToSelection = 1327;
    static constexpr DWORD kMsgHighlightValue = 1328;

    CAutoCategoryManager(CDataManager* dataManager, COptions* options);
    ~CAutoCategoryManager();
    CAutoCategoryManager(const CAutoCategoryManager&) = delete;
    CAutoCategoryManager& operator=(const CAutoCategoryManager&) = delete;

    /// Where catalogue values come from; by default the data manager's catalogue.
    void SetValueFetcher(ValueFetcher fetcher);
    void SetImageIndex(std::int32_t image) { m_imageIndex = image; }
    std::int32_t GetImageIndex() const { return m_imageIndex; }

    void LoadFieldSets();
    void LoadAllFields();
    /// From the stored blob; without one, the default fields.
    void LoadCommonFields();
    void SetDefaultCommonFields();
    /// Hands the commonly used set to the options group (which writes it when it saves itself).
    void SaveCommonFields();

    const FieldMap& GetAllFields() const { return m_allFields; }
    const FieldMap& GetCommonFields() const { return m_commonFields; }

    /// The field's value rows, made on first use for classes and lookup lists; for catalogue
    /// values only once they have been fetched. Null when there are none.
    ValueTable* GetValueNodes(CMetadataFieldNode* field);
    /// Drops the field's value rows (made again from their source on the next use).
    void ResetValueNodes(CMetadataFieldNode* field);

    /// Asks the loader for a field's catalogue values; message (one of the four above) is posted to
    /// window with a MetadataValuesFetched payload once they are read. Requests are served one at
    /// a time, in order; the caller never waits.
    void RequestValues(HWND window, DWORD message, const std::u16string& text, CMetadataFieldNode* field);
    /// On the window's thread, in the handler of a posted answer: merges the fetched values into
    /// the field's value rows (new ones at the end, vanished ones kept). Answers the field when it
    /// is still one of this manager's, else null (it was removed in the meantime).
    CMetadataFieldNode* TakeFetchedValues(const MetadataValuesFetched& fetched);

    bool IsCommonField(const CMetadataFieldNode* field) const;
    /// The commonly used node of the field's tag, made when there is none; null without a field.
    CMetadataFieldNode* AddCommonField(const CMetadataFieldNode* field);
    /// Deletes the commonly used node with its value rows.
    void RemoveCommonField(CMetadataFieldNode* field);
    /// Whether the node is one of this manager's live field nodes.
    bool OwnsField(const CMetadataFieldNode* field) const;
    /// The field node of a tag in one set (1 commonly used, 0 all fields); null when none.
    CMetadataFieldNode* FindField(std::int32_t tag, std::int32_t setFlag) const;

    /// The value nodes a selection blob names, made where their rows do not exist yet.
    std::vector<CMetadataValueNode> ReadSelectedValues(const std::uint8_t* blob, std::size_t length);

private:
    struct Request {
        HWND window = nullptr;
        DWORD message = 0;
        std::u16string text;
        CMetadataFieldNode* field = nullptr;
        std::int64_t fieldKey = 0;
    };

    CMetadataHandler* Handler() const;
    std::unique_ptr<CMetadataFieldNode> MakeField(std::int32_t tag, UINT textId, std::int32_t source,
                                                  std::int32_t sort, std::int32_t setFlag) const;
    std::map<const CMetadataFieldNode*, ValueTable>& ValuesOf(const CMetadataFieldNode* field);
    void AddGroupValues(const CMetadataFieldNode& field, ValueTable& table, std::int32_t image) const;
    void AddLookupListValues(const CMetadataFieldNode& field, ValueTable& table, std::int32_t image) const;
    void AddImageTypeValues(const CMetadataFieldNode& field, ValueTable& table, std::int32_t image) const;
    CMetadataValueItem* FindOrCreateValueNode(const CMetadataFieldNode& field, const std::u16string& value,
                                              const std::u16string& display, ValueTable& table) const;
    void LoadValuesThread();

    CDataManager* m_dataManager;
    COptions* m_options;
    std::int32_t m_imageIndex = -1;
    FieldMap m_allFields;
    std::map<const CMetadataFieldNode*, ValueTable> m_allFieldsValues;
    FieldMap m_commonFields;
    std::map<const CMetadataFieldNode*, ValueTable> m_commonFieldsValues;
    ValueFetcher m_fetcher;

    // The loader: the request queue and its stop flag under one lock; the fetcher is read by
    // the loader only.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Request> m_requests;
    bool m_quit = false;
    /// m_quit for the fetcher, which runs outside the lock.
    std::atomic<bool> m_stopping{false};
    std::thread m_worker;
};
