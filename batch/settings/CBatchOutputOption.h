#pragma once
// Where and how a batch run saves its results, and the run's records: one per processed file,
// and the log rows.

#include "batch/settings/BatchLog.h"
#include "batch/settings/ProfileReader.h"

#include "platform/base/WinTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

/// One output format an encoder offers.
struct BatchEncoderFormat {
    uint32_t code = 0;
    std::string shortName; ///< as the encoder gives it, 8-bit
    std::string description;
};

class CBatchOutputOption : public CBatchProOperation {
public:
    enum Destination : int32_t { BESIDE_SOURCE = 2, SPECIFIC_FOLDER = 3 };
    enum FileNames : int32_t { KEEP_NAMES = 4, BY_TEMPLATE = 5 };
    enum Exists : int32_t { ASK = 6 };
    static constexpr int32_t kJpgCode = 'J' | ('P' << 8) | ('G' << 16);
    /// Settings blocks longer than this are refused (no encoder keeps more).
    static constexpr size_t kMaxSettingsBlock = 1 << 20;

    struct iRecordItem {
        int32_t status = 5;
        CString sourcePath;
        CString outputPath;
    };

    /// What the encoders offer; without a source, the formats of the plug-in manager's usable
    /// encoder plug-ins. Tests and tools set their own.
    using FormatSource = std::function<std::vector<BatchEncoderFormat>()>;
    static void SetFormatSource(FormatSource source);

    CBatchOutputOption();
    CString ToXml(int indent) const override;
    void SetDefaults() override;
    void FillNames();
    void FillFormatNames();

    const CString& GetSpecificFolder() const { return SpecificFolder; }
    const CString& GetSubFolderName() const { return SubFolderName; }
    const CString& GetTemplate() const { return Template; }
    CString GetFormatName() const { return FindFormatName(Format); }
    /// Keeps a copy of the block (of the length its first word states); none for no block. A
    /// block whose length word is below 4 or above its size is refused.
    bool SetSettingsBlock(const uint8_t* block, size_t size);
    std::optional<std::vector<uint8_t>> CopySettingsBlock() const { return m_settings; }
    bool GetMetadataBit(int32_t bit) const { return (Metadata & bit) != 0; }
    void SetMetadataBit(int32_t bit, bool on) { Metadata = on ? (Metadata | bit) : (Metadata & ~bit); }

    bool AddRecord(const CString& sourcePath);
    bool SetRecordStatus(const CString& sourcePath, int32_t status);
    bool SetRecordOutput(const CString& sourcePath, const CString& outputPath);
    std::optional<int32_t> GetRecordStatus(const CString& sourcePath) const;
    CString GetSourcePath(int index) const;
    CString GetOutputPath(const CString& sourcePath) const;
    size_t GetRecordCount() const { return m_records.size(); }
    void ClearRecords() { m_records.clear(); }
    void CopyRecordsTo(std::vector<std::unique_ptr<iRecordItem>>& list) const;
    void TakeRecordsFrom(std::vector<std::unique_ptr<iRecordItem>>& list);

    void AddLogRow(const CString& status, const CString& file, const CString& operation, const CString& details)
    {
        AppendLogRow(m_log, status, file, operation, details);
    }
    void ClearLog() { m_log.clear(); }
    BatchLogRows& GetLog() { return m_log; }
    const BatchLogRows& GetLog() const { return m_log; }

    int32_t DestinationOption = BESIDE_SOURCE;
    CString SpecificFolder;
    int32_t CreateSubFolder = 0;
    CString SubFolderName;
    int32_t FileNameOption = KEEP_NAMES;
    CString Template;
    int32_t TemplateNumbers = 1;
    int32_t TemplateStart = 1;
    int32_t Format = kJpgCode;
    int32_t PixelFormat = -1;
    int32_t Metadata = 11;
    int32_t PreserveModifiedDate = 0;
    int32_t CopyDatabaseInfo = 1;
    int32_t OutputExistOption = ASK;
    /// The owner of the engine's file-exists question; not owned.
    QWidget* OwnerWindow = nullptr;

private:
    iRecordItem* FindRecord(const CString& sourcePath) const;

    std::optional<std::vector<uint8_t>> m_settings;
    std::vector<std::unique_ptr<iRecordItem>> m_records;
    BatchLogRows m_log;
};

class BatchOutputOptionImpl : public CBatchReader {
public:
    void Load(CBatchOutputOption* target, const ProfileNode* element);

private:
    void ReadHexBlock(const CString& key);
};
