#pragma once
// The batch-process profiles of the user: one XML file per profile in the profile folder, listed,
// loaded, saved, saved under a new name and deleted; and the settings tree in use.

#include "batch/settings/ProfileReader.h"
#include "platform/base/CString.h"

#include <memory>
#include <vector>

class BatchProfile;

/// Hands every operation element of a profile document to the reader of its settings object.
class BatchParser {
public:
    explicit BatchParser(BatchProfile& settings) : m_settings(settings) {}
    void Parse(const ProfileNode* node, bool verbose = false);

private:
    BatchProfile& m_settings;
};

class BatchProfileStore {
public:
    /// The profiles live in folder; an empty folder takes the user's profile folder.
    explicit BatchProfileStore(const CString& folder = CString());
    ~BatchProfileStore();
    BatchProfileStore(const BatchProfileStore&) = delete;
    BatchProfileStore& operator=(const BatchProfileStore&) = delete;

    static CString DefaultFolder();
    static CString MakeFileName(const CString& name);
    static bool IsValidName(const CString& name);
    static CString DisplayName(const CString& fileName);

    const CString& GetFolder() const { return m_folder; }
    /// The settings in use: the default tree until a profile was loaded.
    BatchProfile* GetCurrent() const;
    BatchProfile* GetDefault() const { return m_default.get(); }

    void List(std::vector<CString>& names);
    BatchProfile* Load(const CString& name);
    bool Write(const BatchProfile* settings, const CString& fileName);
    bool Save(const CString& name);
    bool SaveAs(const CString& name);
    bool Delete(const CString& name);
    void ResetToDefault();

private:
    CString PathOf(const CString& fileName) const;

    std::unique_ptr<BatchProfile> m_current;
    std::unique_ptr<BatchProfile> m_default;
    CString m_folder;
};
