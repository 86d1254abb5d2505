#include "imaging/CDIBPtr.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <mutex>
#include <utility>

namespace {

// The factory's lock when a factory exists; nothing otherwise.
class FactoryLock {
public:
    FactoryLock() : m_factory(CDIBFactory::Acquire())
    {
        if (m_factory)
            m_lock = std::unique_lock(m_factory->Lock());
    }
    CDIBFactory* Get() const { return m_factory.get(); }

private:
    CDIBFactoryRef m_factory;
    std::unique_lock<std::recursive_mutex> m_lock;
};

} // namespace

CDIBPtr::CDIBPtr(CDIB* dib)
{
    Assign(dib);
}

CDIBPtr::CDIBPtr(const CDIBPtr& other)
{
    *this = other;
}

CDIBPtr::CDIBPtr(CDIBPtr&& other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}

CDIBPtr::~CDIBPtr()
{
    DropReference();
}

CDIBPtr& CDIBPtr::operator=(const CDIBPtr& other)
{
    FactoryLock lock;
    if (m_node != other.m_node) {
        // Take the new reference first: other may live inside the buffer this handle releases.
        Node* node = other.m_node;
        if (node)
            ++node->count;
        DropLocked();
        m_node = node;
    }
    return *this;
}

CDIBPtr& CDIBPtr::operator=(CDIBPtr&& other) noexcept
{
    if (this == &other)
        return *this;
    FactoryLock lock;
    Node* node = std::exchange(other.m_node, nullptr);
    if (node == m_node && node) {
        --node->count; // both held a reference to the same node; keep one
        return *this;
    }
    DropLocked();
    m_node = node;
    return *this;
}

void CDIBPtr::Assign(CDIB* dib)
{
    FactoryLock lock;
    DropLocked();
    if (dib) {
        m_node = new Node;
        m_node->dib = dib;
        ++m_node->count;
    }
}

void CDIBPtr::AddRef()
{
    FactoryLock lock;
    if (m_node)
        ++m_node->count;
}

void CDIBPtr::DropReference()
{
    if (!m_node)
        return;
    FactoryLock lock;
    DropLocked();
}

void CDIBPtr::DropLocked()
{
    Node* node = std::exchange(m_node, nullptr);
    if (!node)
        return;
    const std::int32_t remaining = --node->count;
    if (remaining == 1) {
        // Only the registry may still hold it: the factory drops its entry, which destroys the buffer.
        if (CDIBFactoryRef factory = CDIBFactory::Acquire())
            factory->ReleaseBuffer(node->dib->GetBufferAddress(), node->dib->GetImageSize(), node->dib);
    } else if (remaining == 0) {
        delete node->dib;
        delete node;
    }
}
