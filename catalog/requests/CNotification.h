#pragma once
// Catalogue notifications and the one process-wide queue that gathers them. The queue merges a
// notification into a waiting one of the same kind and paces delivery (see Take).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CNotification {
public:
    CNotification(int kind, std::u16string name) : m_kind(kind), m_name(std::move(name)) {}
    virtual ~CNotification() = default;

    virtual bool Serialize() { return false; }
    virtual bool Deserialize() { return false; }
    /// Folds other into this one; false when it cannot.
    virtual bool Merge(const CNotification& other)
    {
        (void)other;
        return false;
    }
    /// The first value of the subclass, used by the queue's pacing.
    virtual std::uint32_t PrimaryValue() const { return 0; }

    int GetKind() const { return m_kind; }
    const std::u16string& GetName() const { return m_name; }
    const std::vector<std::uint8_t>& GetData() const { return m_data; }
    /// Replaces the data (a payload received from elsewhere); Deserialize reads it against its length.
    void SetData(std::vector<std::uint8_t> data) { m_data = std::move(data); }

protected:
    std::vector<std::uint8_t> m_data;

private:
    int m_kind;
    std::u16string m_name;
};

inline constexpr int kNotificationMaintenance = 0;
inline constexpr int kNotificationUpdate = 1;

/// A catalogue update: change bits for the catalogue folder it names.
class CDBUpdateNotif : public CNotification {
public:
    CDBUpdateNotif(std::u16string folder, std::uint32_t changeBits = 0, std::uint32_t value = 1)
        : CNotification(kNotificationUpdate, std::move(folder)), m_changeBits(changeBits), m_value(value)
    {
    }
    bool Serialize() override;
    bool Deserialize() override;
    bool Merge(const CNotification& other) override;
    std::uint32_t PrimaryValue() const override { return m_changeBits; }

    std::uint32_t GetChangeBits() const { return m_changeBits; }
    void AddChangeBits(std::uint32_t bits) { m_changeBits |= bits; }
    std::uint32_t GetValue() const { return m_value; }
    void SetValue(std::uint32_t value) { m_value = value; }

private:
    std::uint32_t m_changeBits;
    std::uint32_t m_value;
};

/// A maintenance notice: two values, the first being the primary one.
class CDBMaintenanceNotif : public CNotification {
public:
    CDBMaintenanceNotif(std::u16string name, std::uint32_t value1 = 0, std::uint32_t value2 = 0)
        : CNotification(kNotificationMaintenance, std::move(name)), m_value1(value1), m_value2(value2)
    {
    }
    bool Serialize() override;
    /// Reads the two values back; false (values untouched) when the data is shorter than 8 bytes.
    bool Deserialize() override;
    std::uint32_t PrimaryValue() const override { return m_value1; }
    std::uint32_t GetValue2() const { return m_value2; }

private:
    std::uint32_t m_value1;
    std::uint32_t m_value2;
};

/// The receiver of catalogue notifications; the base does nothing.
class CNotificationHandlers {
public:
    virtual ~CNotificationHandlers() = default;
    virtual int HandleNotification(CNotification& notification)
    {
        (void)notification;
        return 1;
    }
};

class CNotificationQueue {
public:
    /// The process-wide queue.
    static CNotificationQueue& Global();

    /// Takes ownership; merged into a waiting notification of the same kind, or queued behind it when
    /// they cannot merge.
    void Add(std::unique_ptr<CNotification> notification);
    /// The next notification that may be delivered now, or null: the first one is taken when 500 ms have
    /// passed since the last take, or when its primary value differs from the last taken one.
    std::unique_ptr<CNotification> Take();
    int GetCount() const;
    void Clear();
    /// Milliseconds until the first waiting notification may be taken: 0 now, -1 when none waits.
    int GetDelayUntilDue() const;
    /// Takes every notification that may be delivered now and hands each to handlers (when any).
    void Deliver(CNotificationHandlers* handlers);

private:
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<CNotification>> m_queue;
    // The queue's length, set under the lock: every catalogue call ends with a delivery, which
    // an empty queue answers without the lock.
    std::atomic<std::size_t> m_waiting{0};
    std::uint32_t m_lastTake = 0;
    std::uint32_t m_lastValue = 0;
    bool m_taken = false;
};
