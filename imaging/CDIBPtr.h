#pragma once
// The counted handle of a pixel buffer. Count changes run under the factory's lock so that the
// factory's registry of live pixel memory stays consistent; a null handle is the failure result
// of every imaging operation.

#include <atomic>
#include <cstdint>

class CDIB;

class CDIBPtr {
public:
    CDIBPtr() = default;
    CDIBPtr(CDIB* dib);
    CDIBPtr(const CDIBPtr& other);
    CDIBPtr(CDIBPtr&& other) noexcept;
    ~CDIBPtr();

    CDIBPtr& operator=(const CDIBPtr& other);
    CDIBPtr& operator=(CDIBPtr&& other) noexcept;

    /// Drops this handle's reference and wraps a raw buffer (which must not have a handle yet).
    void Assign(CDIB* dib);
    void AddRef();
    /// Drops the reference; when only the factory's registry still holds the buffer, the registry
    /// entry goes and the buffer with it. Afterwards the handle is null.
    void DropReference();

    CDIB* Get() const { return m_node->dib; }
    CDIB* operator->() const { return m_node->dib; }
    CDIB* IsValid() const { return m_node ? m_node->dib : nullptr; }
    operator CDIB*() const { return IsValid(); }
    bool IsNull() const { return m_node == nullptr; }
    bool IsSameDIB(const CDIB* dib) const { return IsValid() == dib; }

    friend bool operator==(const CDIBPtr& a, const CDIBPtr& b) { return a.m_node == b.m_node; }
    friend bool operator!=(const CDIBPtr& a, const CDIBPtr& b) { return a.m_node != b.m_node; }

    /// Current reference count (diagnostics and tests).
    std::int32_t GetRefCount() const { return m_node ? m_node->count.load() : 0; }

private:
    struct Node {
        CDIB* dib = nullptr;
        std::atomic<std::int32_t> count{0};
    };
    void DropLocked();

    Node* m_node = nullptr;
};
