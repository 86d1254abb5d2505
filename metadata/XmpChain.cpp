/*
 * Builds, searches and copies singly linked chains of metadata elements that end in a null next.
 * Elements are linked in by pointer, not copied, and a wrapper item is created when there is none
 * to extend. Chain copies keep the source's order.
 */
#include "metadata/XmpChain.h"

#include "metadata/ExifMetadata.h"
#include "metadata/TextElement.h"

#include <cstdlib>

namespace orquil::metadata {

namespace {

template <class Element> Element* LastOf(Element* first)
{
    while (first != nullptr && first->next != nullptr)
        first = first->next;
    return first;
}

template <class Item, class Element> void Append(Item*& item, Element* element)
{
    if (element == nullptr)
        return;
    // Cuts the element off from whatever followed it, so exactly one element is added.
    element->next = nullptr;
    if (item != nullptr && item->GetChain() != nullptr) {
        LastOf(item->GetChain())->next = element;
        return;
    }
    // The caller's pointer changes here: a wrapper without a chain is released and a new one is
    // made around the element.
    if (item != nullptr)
        item->Release();
    item = Item::Create(element);
}

} // namespace

ExifMetadataItem* FindExifField(ExifMetadataItem* first, std::uint16_t tag)
{
    // The first match wins; to reach a later duplicate, search again from the match's next.
    for (; first != nullptr; first = first->next) {
        if (first->tag == tag)
            return first;
    }
    return nullptr;
}

ExifMetadataItem* NewExifField(std::uint16_t tag, std::uint16_t type)
{
    auto* field = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    if (field != nullptr)
        Exif::Init(*field, tag, type);
    return field;
}

void AppendExifField(CExifMetadataItem*& item, ExifMetadataItem* field)
{
    Append(item, field);
}

void InsertExifFieldAfter(ExifMetadataItem* previous, ExifMetadataItem* field)
{
    // previous->next must be read before it is overwritten, or the elements behind it are lost.
    // Neither pointer may be null.
    field->next = previous->next;
    previous->next = field;
}

IptcMetadataItem* FindTextElement(IptcMetadataItem* first, std::int32_t key)
{
    for (; first != nullptr; first = first->next) {
        if (first->key == key)
            return first;
    }
    return nullptr;
}

IptcMetadataItem* NewTextElement(std::int32_t key)
{
    auto* element = static_cast<IptcMetadataItem*>(std::calloc(1, sizeof(IptcMetadataItem)));
    if (element != nullptr)
        element->key = key;
    return element;
}

void AppendIptcElement(CIptcMetadataItem*& item, IptcMetadataItem* element)
{
    Append(item, element);
}

void AppendZelElement(CZelMetadataItem*& item, ZelMetadataItem* element)
{
    Append(item, element);
}

ExifMetadataItem* CopyExifChain(const ExifMetadataItem* first)
{
    ExifMetadataItem* head = nullptr;
    ExifMetadataItem** tail = &head;
    for (; first != nullptr; first = first->next) {
        ExifMetadataItem* copy = Exif::CopyFrom(*first);
        // A failed copy is left out and tail stays put: A, B, C with B failing gives A, C.
        if (copy == nullptr)
            continue;
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

IptcMetadataItem* CopyTextChain(const IptcMetadataItem* first)
{
    IptcMetadataItem* head = nullptr;
    IptcMetadataItem** tail = &head;
    for (; first != nullptr; first = first->next) {
        IptcMetadataItem* copy = CopyTextElement(*first);
        if (copy == nullptr)
            continue;
        *tail = copy;
        // CopyTextElement leaves next null, so the chain is properly ended wherever the loop
        // stops.
        tail = &copy->next;
    }
    return head;
}

} // namespace orquil::metadata
