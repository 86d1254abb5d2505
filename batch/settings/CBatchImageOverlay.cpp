/*
 * Holds the watermark picture as separate colour and alpha bitmaps, together with its placement
 * and blending, and moves the settings to and from the <ImageOverlay> profile element. Setting a
 * path loads the picture at once, and a 32-bit picture is split into a 24-bit colour part and an
 * optional grey alpha part. The default watermark size is taken from the loaded logo, so the image
 * has to be reset and loaded before the size is set. Reading a profile fills the outer attributes
 * first and then hands the same node to the readers of the two inner objects.
 */
#include "batch/settings/CBatchImageOverlay.h"

#include "batch/settings/BatchStrings.h"
#include "core/DebugPrint.h"
#include "core/QuotedUtf8.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "platform/gdi/WinGdi.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/CAlphaBitmap.h"

#include <filesystem>
#include <system_error>

namespace {

// An empty color means the split did not take place; an empty alpha beside a filled color means a
// fully opaque picture.
struct SplitImage {
    CDIBPtr color;
    CDIBPtr alpha;
};

/// A 32-bit picture as a 24-bit colour picture and a 24-bit grey picture of its alpha values;
/// no alpha picture when every pixel is opaque.
SplitImage SplitAlpha(const CDIBPtr& source)
{
    // Both members stay empty until the last row is copied, so a failed allocation or a missing
    // scan line never hands out a half-filled picture.
    SplitImage split;
    if (!source || source->GetBitCount() != 32)
        return split;
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    auto factory = CDIBFactory::Acquire();
    if (!factory)
        return split;
    CDIBPtr color = factory->GetDIB(width, height, 24);
    CDIBPtr alpha = factory->GetDIB(width, height, 24);
    if (!color || !alpha)
        return split;
    bool translucent = false;
    for (int row = 0; row < height; ++row) {
        const BYTE* in = source->GetScanLine(row);
        BYTE* outColor = color->GetScanLine(row);
        BYTE* outAlpha = alpha->GetScanLine(row);
        if (!in || !outColor || !outAlpha)
            return split;
        for (int x = 0; x < width; ++x) {
            const BYTE* pixel = in + 4 * x;
            outColor[3 * x] = pixel[0];
            outColor[3 * x + 1] = pixel[1];
            outColor[3 * x + 2] = pixel[2];
            // The alpha value goes into all three bytes: alpha 128 becomes the grey pixel (128,
            // 128, 128). A single pixel other than 255 is enough to keep the alpha picture.
            outAlpha[3 * x] = outAlpha[3 * x + 1] = outAlpha[3 * x + 2] = pixel[3];
            translucent = translucent || pixel[3] != 255;
        }
    }
    split.color = color;
    if (translucent)
        split.alpha = alpha;
    return split;
}

// An icon id of the bundle, not a string id.
constexpr int kLogoIcon = 46670;

} // namespace

CBatchImageOverlayImage::CBatchImageOverlayImage()
{
    // SetDefaults only names the logo and empties both bitmaps, so the load has to come after it;
    // the other order would throw the loaded picture away.
    SetDefaults();
    LoadOverlayImage();
}

CBatchImageOverlayImage::~CBatchImageOverlayImage()
{
    SetDefaults();
}

void CBatchImageOverlayImage::SetDefaults()
{
    path = kBuiltInLogo;
    ApplyAlphaChannel = 1;
    ApplyTransparency = 0;
    red = green = blue = 0;
    MaintainAspectRatio = 0;
    m_image = CDIBPtr();
    m_alpha = CDIBPtr();
}

void CBatchImageOverlayImage::SetImage(const CDIBPtr& image)
{
    auto factory = CDIBFactory::Acquire();
    // A null image, or no factory to be had, empties the stored bitmap; the previous one is not
    // kept.
    m_image = image && factory ? factory->CopyDIB(image) : CDIBPtr();
}

void CBatchImageOverlayImage::SetAlphaImage(const CDIBPtr& image)
{
    auto factory = CDIBFactory::Acquire();
    m_alpha = image && factory ? factory->CopyDIB(image) : CDIBPtr();
}

void CBatchImageOverlayImage::SetPath(const CString& newPath)
{
    path = newPath;
    // The old alpha belongs to the previous picture. The file branch of LoadOverlayImage stores an
    // alpha only for a translucent picture, so without this line an opaque file would be shown
    // through the old mask. The colour bitmap is not cleared: after a failed load the previous one
    // stays, now without alpha.
    m_alpha = CDIBPtr();
    LoadOverlayImage();
}

void CBatchImageOverlayImage::LoadOverlayImage()
{
    if (path == kBuiltInLogo) {
        CAlphaBitmap loader;
        HBITMAP logo =
            loader.LoadIconResource(orquil::lang::GetResourceHandle(), static_cast<UINT>(kLogoIcon), 128, 128, FALSE);
        if (!logo) {
            DebugPrintf(u"watermark: the built-in logo is missing\n");
            return;
        }
        auto factory = CDIBFactory::Acquire();
        CDIBPtr section = factory ? factory->GetDIBFromBitmap(logo) : CDIBPtr();
        const SplitImage split = SplitAlpha(section);
        // The handle is deleted here only when no DIB came of it. With a DIB in hand it is left
        // alone, even if the split then fails.
        if (!section)
            DeleteObject(logo);
        // Both bitmaps are replaced together, so an opaque logo also clears an alpha left from an
        // earlier picture, while a failed split changes neither.
        if (split.color) {
            m_image = split.color;
            m_alpha = split.alpha;
        }
        return;
    }
    // A profile may name anything: only a regular file is opened, so a pipe or a device named as
    // the watermark never blocks the load.
    std::error_code error;
    // The error_code overload answers false for a path that cannot be queried, where the other
    // overload would throw.
    if (!std::filesystem::is_regular_file(std::filesystem::path(path.ToUtf8()), error)) {
        DebugPrintf(u"watermark: %s is not a file\n", path.GetString());
        return;
    }
    ::Image document(path.GetString(), 0);
    if (!document.CanOpen()) {
        DebugPrintf(u"watermark: %s does not open as an image\n", path.GetString());
        return;
    }
    // The product is formed in 64 bits, since 65536 x 65536 no longer fits in 32. The limit of
    // 2^26 lets 8192 x 8192 through and refuses 8193 x 8192, and it is tested before decoding, so
    // an oversized picture is never decoded.
    const int64_t pixels = int64_t{document.GetWidth()} * document.GetHeight();
    if (pixels <= 0 || pixels > kMaxPixels) {
        DebugPrintf(u"watermark: %s is refused (%lld pixels)\n", path.GetString(), static_cast<long long>(pixels));
        // Once the document has opened, each way out of this method releases its pages, so a new
        // early return needs this call too.
        document.ReleasePages(false);
        return;
    }
    ImageDecodeRequest request;
    request.bitsPerPixel = 32;
    CDIBPtr picture;
    if (document.Decode(request))
        picture = document.GetPageDIB();
    if (!picture) {
        DebugPrintf(u"watermark: %s does not decode\n", path.GetString());
        document.ReleasePages(false);
        return;
    }
    // The 32 bits asked for are not taken for granted; the picture's own format picks the branch.
    // 32 bits are split, PF_RGB24 goes through SetImage, and another format is converted to
    // PF_RGB24 first. If the conversion fails, the earlier picture stays.
    if (picture->GetBitCount() == 32) {
        const SplitImage split = SplitAlpha(picture);
        if (split.color) {
            m_image = split.color;
            // Unlike the logo branch, an opaque picture leaves m_alpha as it is and relies on
            // SetPath having emptied it.
            if (split.alpha)
                m_alpha = split.alpha;
        }
    } else if (picture->GetPixelFormat() == PF_RGB24) {
        SetImage(picture);
    } else if (CDIBPtr converted = ConvertDIBPixelFormat(picture, PF_RGB24, nullptr, nullptr, nullptr, 0)) {
        m_image = converted;
    }
    document.ReleasePages(false);
}

CString CBatchImageOverlayImage::ToXml(int indent) const
{
    const CString i0 = MakeIndent(indent);
    const CString i4 = MakeIndent(indent + 4);
    auto status = [&](const char16_t* name, int32_t value) {
        return i4 + u"<" + name + u" " + Attribute(u"status", BoolToText(value)) + u"/>\n";
    };
    return i0 + u"<Image>\n" + i4 + u"<File " + Attribute(u"path", EncodeProfileText(path)) + u"/>\n" +
           status(u"ApplyAlphaChannel", ApplyAlphaChannel) + status(u"ApplyTransparency", ApplyTransparency) + i4 +
           u"<Color " + Attribute(u"red", IntToText(red)) + u" " + Attribute(u"green", IntToText(green)) + u" " +
           Attribute(u"blue", IntToText(blue)) + u"/>\n" + status(u"MaintainAspectRatio", MaintainAspectRatio) + i0 +
           u"</Image>\n";
}

CBatchImageOverlayMisc::CBatchImageOverlayMisc()
{
    static constexpr const char16_t* kAnchors[] = {
        u"centered",        u"pixels from left",   u"pixels from right", u"percent from left",  u"percent from right",
        u"pixels from top", u"pixels from bottom", u"percent from top",  u"percent from bottom"};
    static constexpr const char16_t* kBlends[] = {
        u"normal",  u"screen",     u"multiply",   u"dodge", u"burn",       u"overlay", u"difference", u"darken",
        u"lighten", u"hard light", u"soft light", u"hue",   u"saturation", u"color",   u"luminosity"};
    // Anchors and blend modes share one name table. The nine anchors take the codes 1 to 9,
    // "pixels from left" being 2 and "pixels from top" 6 as in Anchor, and the blend modes start
    // at kBlendBase with "normal" at 10 and end with "luminosity" at 24. A tenth anchor would
    // collide with "normal".
    for (size_t i = 0; i < std::size(kAnchors); ++i)
        AddName(kAnchors[i], static_cast<int32_t>(i + 1));
    for (size_t i = 0; i < std::size(kBlends); ++i)
        AddName(kBlends[i], static_cast<int32_t>(kBlendBase + i));
}

void CBatchImageOverlayMisc::SetDefaults()
{
    // These values repeat the member initialisers, which a new object relies on because the
    // constructor does not call SetDefaults; change both together.
    VerticalValue = -1;
    VerticalOption = CENTERED;
    HorizontalValue = -1;
    HorizontalOption = CENTERED;
    BlendingMode = 0;
    Opacity = 100;
    Width = 0;
    Height = 0;
}

CString CBatchImageOverlayMisc::ToXml(int indent) const
{
    const CString i0 = MakeIndent(indent);
    const CString i4 = MakeIndent(indent + 4);
    const CString i8 = MakeIndent(indent + 8);
    auto side = [&](const char16_t* name, int32_t value, int32_t option) {
        return i8 + u"<" + name + u" " + Attribute(u"value", IntToText(value)) + u" " +
               Attribute(u"option", FindName(option)) + u"/>\n";
    };
    // The blank after Height's line feed has always begun the closing Location line.
    return i0 + u"<Misc " + Attribute(u"BlendingMode", FindName(BlendingMode + kBlendBase)) + u" " +
           Attribute(u"Opacity", IntToText(Opacity)) + u">\n" + i4 + u"<Location>\n" +
           side(u"Horizontal", HorizontalValue, HorizontalOption) + side(u"Vertical", VerticalValue, VerticalOption) +
           i8 + u"<Width " + Attribute(u"value", IntToText(Width)) + u"/>\n" + i8 + u"<Height " +
           Attribute(u"value", IntToText(Height)) + u"/>\n " + i4 + u"</Location>\n" + i0 + u"</Misc>\n";
}

CBatchImageOverlay::CBatchImageOverlay()
{
    SetDefaults();
    AddName(u"misc", TAB_MISC);
    AddName(u"image", TAB_IMAGE);
    // Has to follow SetDefaults, which sets the flag to 1.
    FirstUse = 0;
}

void CBatchImageOverlay::SetDefaults()
{
    tab = TAB_IMAGE;
    Modified = 0;
    FirstUse = 1;
    Image.SetDefaults();
    // Image.SetDefaults has just emptied the bitmaps, so the logo is loaded again here for its
    // size to be read below. If that fails, Width and Height become 0.
    Image.LoadOverlayImage();
    Misc.SetDefaults();
    const CDIBPtr logo = Image.GetImage();
    Misc.Width = logo ? logo->GetWidth() : 0;
    Misc.Height = logo ? logo->GetHeight() : 0;
}

CString CBatchImageOverlay::ToXml(int indent) const
{
    const CString i0 = MakeIndent(indent);
    return i0 + u"<ImageOverlay " + Attribute(u"Activated", BoolToText(Activated)) + u" " +
           Attribute(u"tab", FindName(tab)) + u" " + Attribute(u"Modified", BoolToText(Modified)) + u">\n" +
           Misc.ToXml(indent + 4) + Image.ToXml(indent + 4) + i0 + u"</ImageOverlay>\n";
}

void BatchImageOverlayImpl::Load(CBatchImageOverlay* target, const ProfileNode* element)
{
    // A refusal here also skips both inner readers, so Misc and Image are not touched by this
    // method.
    if (!Begin(target, element, CString(kProfilePrefix) + u"ImageOverlay"))
        return;
    ReadBool(u"@Activated", target->Activated);
    ReadCode(u"@tab", target->tab, CBatchImageOverlay::TAB_IMAGE);
    ReadBool(u"@Modified", target->Modified);
    End();
    m_misc.Load(&target->Misc, element);
    m_image.Load(&target->Image, element);
}

void BatchImageOverlayMiscImpl::Load(CBatchImageOverlayMisc* target, const ProfileNode* element)
{
    if (!Begin(target, element, CString(kProfilePrefix) + u"ImageOverlay.Misc"))
        return;
    ReadInt(u"@Opacity", target->Opacity);
    ReadInt(u".Location.Vertical@Value", target->VerticalValue);
    ReadInt(u".Location.Horizontal@Value", target->HorizontalValue);
    ReadInt(u".Location.Width@Value", target->Width);
    ReadInt(u".Location.Height@Value", target->Height);
    ReadText(u"@BlendingMode", [target](const CString& text) {
        const int32_t code = target->FindCode(text);
        // A text such as "centered" is a known name too, but its code lies below the base, so it
        // is refused and the mode falls back to 0, "normal". "screen" has code 11 and is stored as
        // 1.
        const bool blend = code >= CBatchImageOverlayMisc::kBlendBase;
        target->BlendingMode = blend ? code - CBatchImageOverlayMisc::kBlendBase : 0;
        return blend;
    });
    ReadCode(u".Location.Vertical@Option", target->VerticalOption, CBatchImageOverlayMisc::PIXELS_FROM_TOP);
    ReadCode(u".Location.Horizontal@Option", target->HorizontalOption, CBatchImageOverlayMisc::PIXELS_FROM_LEFT);
    End();
}

void BatchImageOverlayImageImpl::Load(CBatchImageOverlayImage* target, const ProfileNode* element)
{
    if (!Begin(target, element, CString(kProfilePrefix) + u"ImageOverlay.Image"))
        return;
    ReadInt(u".Color@Red", target->red);
    ReadInt(u".Color@Green", target->green);
    ReadInt(u".Color@Blue", target->blue);
    ReadBool(u".ApplyAlphaChannel@status", target->ApplyAlphaChannel);
    ReadBool(u".ApplyTransparency@status", target->ApplyTransparency);
    ReadBool(u".MaintainAspectRatio@status", target->MaintainAspectRatio);
    // SetPath is used because the picture has to be loaded along with its name. Without a path in
    // the profile nothing is loaded here, and the target keeps the picture it has.
    if (const auto path = LookupText(u".File@path"))
        target->SetPath(DecodeQuotedUtf8(*path));
    End();
}
