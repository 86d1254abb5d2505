/*
 * Walks a Photoshop image resource block and builds new byte vectors from it. One walker parses
 * the resources and hands them to a callback: the IPTC lookup stops at its first match, while the
 * filtering functions copy what they keep, header and padding included. Replacing the IPTC
 * datasets filters out the old ones and appends a newly built resource at the end.
 */
#include "qxm/ImageKit/MetadataBlocks.h"

#include <algorithm>
#include <cstring>

namespace orquil::qxm {

namespace {

struct PhotoshopResource {
    unsigned id;
    std::span<const std::uint8_t> whole; // header to the padded end
    std::span<const std::uint8_t> data;
};

// Calls visit for each well-formed resource in order; stops at the first damaged one or when
// visit answers false. Resources: "8BIM", 16-bit id, padded Pascal name, 32-bit length, data
// padded to even.
template <class Visit> void ForEachPhotoshopResource(std::span<const std::uint8_t> resources, Visit visit)
{
    const std::uint8_t* data = resources.data();
    const std::size_t size = resources.size();
    std::size_t pos = 0;
    // Twelve bytes make the smallest resource: signature 4, id 2, empty name 2, length 4.
    while (pos + 12 <= size && std::memcmp(data + pos, "8BIM", 4) == 0) {
        const unsigned id = (data[pos + 4] << 8) | data[pos + 5];
        const std::size_t nameLength = data[pos + 6];
        // The name's length byte counts towards the even padding: an empty name takes 2 bytes, a
        // name of 3 takes 4 and one of 4 takes 6.
        std::size_t at = pos + 6 + ((nameLength + 2) & ~std::size_t{1});
        if (at + 4 > size)
            return;
        const std::size_t length = (std::size_t{data[at]} << 24) | (std::size_t{data[at + 1]} << 16) |
                                   (std::size_t{data[at + 2]} << 8) | data[at + 3];
        at += 4;
        // Subtracting from size, once at is known to lie within it, keeps a huge length from
        // overflowing the comparison.
        if (length > size - at)
            return;
        // A last resource of odd length may lack its padding byte; the clamp accepts it without
        // reaching past the end.
        const std::size_t end = std::min(size, at + ((length + 1) & ~std::size_t{1}));
        if (!visit(PhotoshopResource{id, resources.subspan(pos, end - pos), resources.subspan(at, length)}))
            return;
        pos = end;
    }
}

// The resources in order, without those drop answers true for.
template <class Drop> std::vector<std::uint8_t> KeptResources(std::span<const std::uint8_t> resources, Drop drop)
{
    // Resources the walk does not reach are not copied, so whatever follows a damaged one is
    // dropped as well.
    std::vector<std::uint8_t> out;
    ForEachPhotoshopResource(resources, [&](const PhotoshopResource& r) {
        if (!drop(r.id))
            out.insert(out.end(), r.whole.begin(), r.whole.end());
        return true;
    });
    return out;
}

} // namespace

std::vector<std::uint8_t> IptcFromPhotoshopResources(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> iptc;
    ForEachPhotoshopResource({data, size}, [&](const PhotoshopResource& r) {
        if (r.id != 0x0404)
            return true;
        iptc.assign(r.data.begin(), r.data.end());
        return false;
    });
    return iptc;
}

std::vector<std::uint8_t> ReplaceIptcInPhotoshopResources(std::span<const std::uint8_t> resources,
                                                          const std::vector<std::uint8_t>& iptc)
{
    // 0x0425 is the digest of the IPTC datasets: stale once they change.
    std::vector<std::uint8_t> out = KeptResources(resources, [](unsigned id) { return id == 0x0404 || id == 0x0425; });
    if (!iptc.empty()) {
        const std::vector<std::uint8_t> own = PhotoshopResourcesForIptc(iptc);
        out.insert(out.end(), own.begin(), own.end());
    }
    return out;
}

std::vector<std::uint8_t> PhotoshopResourcesForNewPixels(std::span<const std::uint8_t> resources)
{
    return KeptResources(resources, [](unsigned id) { return id == 0x0409 || id == 0x040C; });
}

std::vector<std::uint8_t> PhotoshopResourcesForIptc(const std::vector<std::uint8_t>& iptc)
{
    std::vector<std::uint8_t> out = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0};
    const auto length = static_cast<std::uint32_t>(iptc.size());
    out.push_back(static_cast<std::uint8_t>(length >> 24));
    out.push_back(static_cast<std::uint8_t>(length >> 16));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), iptc.begin(), iptc.end());
    // The pad byte is not counted in the length: 7 bytes of IPTC give a length of 7 and a resource
    // of 20 bytes.
    if (iptc.size() & 1)
        out.push_back(0);
    return out;
}

} // namespace orquil::qxm
