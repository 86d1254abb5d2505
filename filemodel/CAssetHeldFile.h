#pragma once
// The file one read of an asset holds open, shared by the reads made inside it; for the asset's
// own sources only.

#include "filemodel/CAsset.h"
#include "imageio/Image.h"

#include <memory>

/// The file held for one read of the asset: given opened, or opened at its first need; while it
/// is open its format answers for the image type. A read inside another that holds a file shares
/// it, unless it brings its own. The asset's lock is held throughout.
class CAsset::HeldFile {
public:
    explicit HeldFile(CAsset& asset, std::unique_ptr<Image> opened = nullptr)
        : m_asset(asset), m_outer(asset.m_heldFile), m_image(std::move(opened)),
          m_outerFormat(asset.m_heldFormat), m_outerNotCatalogued(asset.m_heldNotCatalogued),
          m_own(m_image != nullptr || m_outer == nullptr)
    {
        if (!m_own)
            return;
        asset.m_heldFile = this;
        asset.m_heldFormat = 0;
        asset.m_heldNotCatalogued = false;
        if (m_image)
            TakeFormat();
    }
    ~HeldFile()
    {
        if (!m_own)
            return;
        m_asset.m_heldFile = m_outer;
        m_asset.m_heldFormat = m_outerFormat;
        m_asset.m_heldNotCatalogued = m_outerNotCatalogued;
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    /// The file, opened now if it was not yet (a file that cannot be opened answers as one
    /// opened lazily).
    Image& Get()
    {
        if (!m_own)
            return m_outer->Get();
        if (!m_image) {
            m_image = std::make_unique<Image>(m_asset.GetPath().c_str(), 0);
            if (m_image->Open() != IMAGE_OK)
                m_image->Close();
            TakeFormat();
        }
        return *m_image;
    }
    bool IsOpened() const { return m_own ? m_image != nullptr : m_outer->IsOpened(); }
    /// The file as this holder opened it, still open; null when it opened none (or the open
    /// failed, or an outer read holds the file).
    Image* OpenedHere() const { return m_own && m_image && m_image->IsOpen() ? m_image.get() : nullptr; }

private:
    void TakeFormat()
    {
        if (m_image->IsOpen())
            m_asset.m_heldFormat = m_image->GetFormatCode();
    }

    CAsset& m_asset;
    HeldFile* m_outer;
    std::unique_ptr<Image> m_image;
    std::uint32_t m_outerFormat;
    bool m_outerNotCatalogued;
    bool m_own;
};
