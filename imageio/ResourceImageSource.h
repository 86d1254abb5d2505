#pragma once
// A data resource of the language bundle as an image source. Data resources live in the bundle
// as data/<id> (or data/<name>); a resource that the bundle stores compressed is unpacked once
// per Open and held until Close.

#include "imageio/ImageSource.h"

#include <QByteArray>

#include <cstdint>
#include <string>

class ResourceImageSource : public ImageSource {
public:
    /// module is null (the loaded bundle) or the bundle's handle.
    ResourceImageSource(HINSTANCE module, UINT resourceId, const char16_t* displayName);
    ResourceImageSource(HINSTANCE module, const char16_t* resourceName, const char16_t* displayName);
    ~ResourceImageSource() override;

    bool Open() override;
    void Close() override;
    /// The display name; notAFile receives 1.
    const char16_t* GetName(BOOL* notAFile = nullptr) override;

private:
    HINSTANCE m_module;
    std::u16string m_resourceName;
    std::u16string m_displayName;
    QByteArray m_unpacked;
};
