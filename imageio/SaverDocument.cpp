#include "imageio/SaverDocument.h"

#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataList.h"
#include "plugins/PlugInManager.h"
#include "qxm/common/GlobalMemory.h"
#include "qxm/common/ImagePlugInRecords.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex g_factoryLock;
SaverDocumentFactory g_factory;

/// The stand-in: the file opened by the decoder plug-in that takes it, read page by page.
class CPlugInSaverDocument final : public ISaverDocument {
public:
    CPlugInSaverDocument(std::u16string path, ID_PlugIn* decoder, PlugInHandle handle)
        : m_path(std::move(path)), m_decoder(decoder), m_handle(handle)
    {
        ImageInfoRecord info{};
        if (m_decoder->GetImageInfo(m_handle, &info) == 0) {
            m_formatCode = info.formatId;
            m_pageCount = info.pageCount > 0 ? info.pageCount : 1;
        }
    }
    ~CPlugInSaverDocument() override { m_decoder->CloseImage(m_handle); }

    std::u16string GetName() override { return m_path; }
    std::uint32_t GetFormatCode() override { return m_formatCode; }
    int GetPageCount() override { return m_pageCount; }

    MD_MetadataList* GetPageMetadataList(int page) override
    {
        if (page < 0 || page >= m_pageCount)
            return nullptr;
        CMetadataList* list = CMetadataList::Create();
        if (m_decoder->GetMetadataList(m_handle, static_cast<std::uint32_t>(page), list) != 0) {
            list->Release();
            return nullptr;
        }
        return list;
    }

    CDIBPtr DecodePage(int page) override
    {
        if (page < 0 || page >= m_pageCount)
            return {};
        PageDecodeInput input{};
        input.pageIndex = page;
        PageDecodeOutput output{};
        if (m_decoder->PageDecode(m_handle, &input, &output) != 0 || output.packedDib == nullptr)
            return {};
        CDIBPtr dib = FromPackedDib(output.packedDib);
        GlobalFree(output.packedDib);
        return dib;
    }

    std::u16string GetDevelopSettings() override { return {}; }
    bool HasColorProfile() override
    {
        MD_MetadataList* list = GetPageMetadataList(0);
        const bool has = list != nullptr && HasMetadataKind(list, MetadataKind::ColourProfile);
        if (list != nullptr)
            list->Release();
        return has;
    }
    int SaveColorProfile(const std::u16string& path) override
    {
        ColorProfileRequest request{};
        request.fileName = path.c_str();
        return m_decoder->GetColorProfile(m_handle, request);
    }
    std::u16string GetOutputProfilePath() override { return {}; }

private:
    /// Copies a packed DIB block (header, colour table, rows) into a buffer of the factory.
    static CDIBPtr FromPackedDib(HGLOBAL block)
    {
        const std::size_t size = GlobalSize(block);
        const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
        if (bytes == nullptr || size < sizeof(BITMAPINFOHEADER)) {
            GlobalUnlock(block);
            return {};
        }
        BITMAPINFOHEADER header;
        std::memcpy(&header, bytes, sizeof header);
        const std::size_t colors = static_cast<std::size_t>(GetNumColorsOfHeader(&header));
        const std::size_t headerSize = header.biSize + colors * sizeof(RGBQUAD);
        const std::size_t stride = ((static_cast<std::size_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
        const std::size_t height = header.biHeight < 0 ? -static_cast<std::size_t>(header.biHeight)
                                                       : static_cast<std::size_t>(header.biHeight);
        if (header.biWidth <= 0 || header.biSize < sizeof header || headerSize > size ||
            stride * height > size - headerSize) {
            GlobalUnlock(block);
            return {};
        }
        auto* headerBlock = new BYTE[sizeof header + colors * sizeof(RGBQUAD)];
        std::memcpy(headerBlock, &header, sizeof header);
        reinterpret_cast<BITMAPINFOHEADER*>(headerBlock)->biSize = sizeof header;
        std::memcpy(headerBlock + sizeof header, bytes + header.biSize, colors * sizeof(RGBQUAD));
        auto* bits = new BYTE[stride * height];
        std::memcpy(bits, bytes + headerSize, stride * height);
        GlobalUnlock(block);
        CDIBFactory::CreateInstance();
        const CDIBFactoryRef factory = CDIBFactory::Acquire();
        if (!factory) {
            delete[] headerBlock;
            delete[] bits;
            return {};
        }
        return factory->GetDIBFromHeaderAndBits(headerBlock, bits);
    }

    std::u16string m_path;
    ID_PlugIn* m_decoder;
    PlugInHandle m_handle;
    std::uint32_t m_formatCode = 1;
    int m_pageCount = 0;
};

} // namespace

void SetSaverDocumentFactory(SaverDocumentFactory factory)
{
    std::lock_guard lock(g_factoryLock);
    g_factory = std::move(factory);
}

std::unique_ptr<ISaverDocument> OpenSaverDocument(const std::u16string& path)
{
    SaverDocumentFactory factory;
    {
        std::lock_guard lock(g_factoryLock);
        factory = g_factory;
    }
    if (factory)
        return factory(path);
    return OpenPlugInSaverDocument(path);
}

std::unique_ptr<ISaverDocument> OpenPlugInSaverDocument(const std::u16string& path)
{
    ImageOpenRecord record{};
    record.name = path.c_str();
    PlugInHandle handle = nullptr;
    ID_PlugIn* decoder = ThePlugInManager().FindDecoderForFile(record, nullptr, &handle, true);
    if (decoder == nullptr || handle == nullptr)
        return nullptr;
    return std::make_unique<CPlugInSaverDocument>(path, decoder, handle);
}
