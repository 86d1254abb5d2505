#pragma once
// The burn basket file: UTF-8 XML with the root "BurnBasket", written and read back so that a
// disc can be planned bit by bit. Every stored file is resolved to its disk entry again on load;
// nothing of the caller's basket changes unless the whole file was read.

#include "output/burn/BurnModel.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class IEntryDataManager;

class CBurnPersistenceEngine {
public:
    /// Results of a read.
    enum LoadError : int {
        kLoadUnreadable = 0,
        kLoadMalformed = 1,
        kLoadWrongVersion = 2,
        kLoadCancelled = 3,
        kLoadDone = 5,
    };

    /// What the reader asks of the progress side while it resolves files.
    class IProgress {
    public:
        virtual ~IProgress() = default;
        /// One file counted; shows progress from the 31st file on.
        virtual void Step(const std::u16string& path) = 0;
        virtual bool IsCancelled() = 0;
        /// Asked once a read; later calls answer the remembered choice.
        virtual bool AskContinueWithoutMissing() = 0;
        /// Lets a shown progress window handle its pending messages.
        virtual void PumpMessages() {}
    };

    /// Every folder the reader builds gets the handler.
    explicit CBurnPersistenceEngine(CBurnFolder::IChangeHandler* handler) : m_handler(handler) {}
    virtual ~CBurnPersistenceEngine() = default;

    /// The file's whole text for the model (exposed for the golden-file comparison).
    static std::string Serialize(std::u16string_view version, const CBurnModel& model);
    /// Writes through a temporary file beside the target, so a failed save leaves the old file.
    bool Save(std::u16string_view version, const CBurnModel& model, const std::u16string& path) const;

    /// Reads a basket; on kLoadDone the new model is in out. droppedMissing tells the caller that
    /// files gone from the disk were left out with the user's consent.
    int Load(std::u16string_view version, std::unique_ptr<CBurnModel>& out, const std::u16string& path,
             IEntryDataManager& data, IProgress& progress, bool* droppedMissing = nullptr) const;
    /// The same over text already in memory.
    int LoadText(std::u16string_view version, std::unique_ptr<CBurnModel>& out, std::string_view utf8,
                 IEntryDataManager& data, IProgress& progress, bool* droppedMissing = nullptr) const;

private:
    CBurnFolder::IChangeHandler* m_handler;
};

/// The stored form of an item-ID list: "%02X" of the 32-bit little-endian size L, then the L
/// bytes; eight zeros for no list.
std::u16string EncodeBasketPidl(LPCITEMIDLIST list);
/// The bytes of a stored list; empty unless the text is upper-case hex of whole framing whose
/// size fits the text.
std::vector<std::byte> DecodeBasketPidl(std::u16string_view text);
