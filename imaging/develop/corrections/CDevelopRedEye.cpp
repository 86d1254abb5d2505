#include "imaging/develop/corrections/CDevelopRedEye.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FastScaling.h"
#include "imaging/HslConversion.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

LONG Trunc(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<LONG>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

int Index(float v, int top)
{
    if (!std::isfinite(v))
        return 0;
    return std::clamp(static_cast<int>(top * v), 0, top);
}

} // namespace

CDevelopRedEye::CDevelopRedEye()
{
    m_acceptedFormats = {PF_RGB64, PF_RGB24};
}

CDevelopRedEye::~CDevelopRedEye() = default;

void CDevelopRedEye::SetUp(const RECT& region, SIZE sourceSize, SIZE outputSize, const DevelopOrientation* orientation,
                           const CDevelopParams* settings)
{
    m_region = region;
    m_sourceSize = sourceSize;
    m_outputSize = outputSize;
    m_orientation = orientation;
    m_settings = settings;
    m_settingsGiven = settings != nullptr;
}

CDIBPtr CDevelopRedEye::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    auto* block = dynamic_cast<CRedEyeParams*>(&params);
    auto factory = CDIBFactory::Acquire();
    m_mapper.reset();
    if (!block || !input.IsValid() || !factory)
        return output = CDIBPtr();
    if (m_settingsGiven && m_settings) {
        m_mapper = std::make_unique<DevelopGeometryMapper>(m_settings, m_sourceSize,
                                                           m_orientation ? m_orientation->extraRotation : 0,
                                                           m_orientation ? m_orientation->mirror : 0);
        m_mapper->ComputeSizes();
        if (m_outputSize.cx == 0 && m_outputSize.cy == 0)
            m_outputSize = m_mapper->GetFinalSize();
    }
    const int bits = input->GetBitCount();
    if (bits != 24 && bits != 64)
        return output = CDIBPtr();
    CDIBPtr result = block->inPlace ? input : factory->CopyDIB(input);
    m_top = bits == 24 ? 255 : 65535;
    if (!result.IsValid())
        return output = CDIBPtr();
    m_params = block;
    const int ok = ProcessEyes(input, result);
    m_params = nullptr;
    return output = ok ? result : CDIBPtr();
}

void CDevelopRedEye::PrepareTables()
{
    if (m_tableTop != m_top) {
        m_hueWeight.clear();
        m_saturationWeight.clear();
        m_lightnessWeight.clear();
    }
    if (m_hueWeight.empty() || m_saturationWeight.empty() || m_lightnessWeight.empty()) {
        const std::size_t n = static_cast<std::size_t>(m_top) + 1;
        m_hueWeight.resize(n);
        m_saturationWeight.resize(n);
        m_lightnessWeight.resize(n);
        for (int i = 0; i <= m_top; ++i) {
            const double d = double(i) / m_top;
            m_hueWeight[static_cast<std::size_t>(i)] =
                std::max(std::exp(-d * d / (2 * 0.05 * 0.05)), std::exp(-(d - 1) * (d - 1) / (2 * 0.2 * 0.2)));
            m_saturationWeight[static_cast<std::size_t>(i)] = d;
            m_lightnessWeight[static_cast<std::size_t>(i)] = 1 - d * d;
        }
    }
    m_tableTop = m_top;
}

int CDevelopRedEye::ProcessEyes(const CDIBPtr& input, const CDIBPtr& output)
{
    PrepareTables();
    m_eyes.clear();
    if (!m_params || !input.IsValid() || !output.IsValid())
        return 0;
    const CRedEyeParams& prm = *m_params;
    if (prm.centres.size() != prm.sizes.size())
        return 0;
    for (std::size_t i = 0; i < prm.centres.size(); ++i) {
        const auto [fx, fy] = prm.centres[i];
        RECT rect{};
        if (m_settingsGiven && m_mapper) {
            FractionRect f;
            m_mapper->MapCircleToOutput(fx, fy, prm.sizes[i], m_outputSize, &f, &rect);
        } else {
            const double w = m_sourceSize.cx, h = m_sourceSize.cy;
            const double r = std::trunc(std::sqrt(w * w + h * h) * prm.sizes[i]);
            rect = RECT{Trunc(w * fx - r), Trunc(h * fy - r), Trunc(w * fx + r), Trunc(h * fy + r)};
            if ((m_outputSize.cx != m_sourceSize.cx || m_outputSize.cy != m_sourceSize.cy) && w > 0 && h > 0) {
                rect.left = Trunc(m_outputSize.cx * double(rect.left) / w);
                rect.right = Trunc(m_outputSize.cx * double(rect.right) / w);
                rect.top = Trunc(m_outputSize.cy * double(rect.top) / h);
                rect.bottom = Trunc(m_outputSize.cy * double(rect.bottom) / h);
            }
        }
        m_eyes.push_back(rect);
    }
    const RECT region = m_region;
    if (input->GetWidth() != region.right - region.left || input->GetHeight() != region.bottom - region.top ||
        output->GetWidth() != input->GetWidth() || output->GetHeight() != input->GetHeight())
        return 0;
    const bool wide = input->GetBitCount() == 64;
    const CDIB& in = *input.Get();
    const CDIB& out = *output.Get();
    std::atomic<int> cancelled{0};
    std::atomic<int> rowsDone{0};
    const int rows = region.bottom - region.top;
#pragma omp parallel for schedule(static) if (prm.multiThread)
    for (int y = region.top; y < region.bottom; ++y) {
        if (cancelled.load(std::memory_order_relaxed))
            continue;
        const int m = y - region.top;
        // Memory rows run bottom-up: memory row m is picture row bottom - 1 - m.
        const int eyeY = region.bottom + region.top - y - 1;
        const BYTE* src = in.GetScanLine(m);
        BYTE* dst = out.GetScanLine(m);
        for (int x = region.left; x < region.right; ++x) {
            double removal = 0, darkening = 0;
            if (!EyeWeights(x, eyeY, &removal, &darkening))
                continue;
            const std::size_t column = static_cast<std::size_t>(x - region.left);
            if (wide) {
                const WORD* s = reinterpret_cast<const WORD*>(src) + column * 4;
                WORD* d = reinterpret_cast<WORD*>(dst) + column * 4;
                WORD r = s[0], g = s[1], b = s[2];
                FixPixel16(r, g, b, darkening, removal);
                d[0] = r;
                d[1] = g;
                d[2] = b;
            } else {
                const BYTE* s = src + column * 3;
                BYTE* d = dst + column * 3;
                BYTE r = s[2], g = s[1], b = s[0];
                FixPixel8(r, g, b, darkening, removal);
                d[0] = b;
                d[1] = g;
                d[2] = r;
            }
        }
        const int done = rowsDone.fetch_add(1) + 1;
        if (omp_get_thread_num() == 0 && prm.progress && !prm.progress(prm.progressUser, done, rows))
            cancelled = 1;
    }
    return cancelled.load() ? 0 : 1;
}

bool CDevelopRedEye::EyeWeights(int x, int y, double* removal, double* darkening) const
{
    if (!m_params || m_params->darkening.size() != m_eyes.size() || m_eyes.empty())
        return false;
    double t = 0, w = 0;
    bool inside = false;
    for (std::size_t i = 0; i < m_eyes.size(); ++i) {
        const RECT& e = m_eyes[i];
        const int cx = (e.left + e.right) / 2, cy = (e.top + e.bottom) / 2;
        const double rho = (e.right - e.left) * 0.5;
        const double dx = x - cx, dy = y - cy;
        if (rho <= 0 || std::sqrt(dx * dx + dy * dy) >= rho)
            continue;
        inside = true;
        const double n = std::sqrt((dy / rho) * (dy / rho) + (dx / rho) * (dx / rho));
        t = std::clamp(t + std::clamp((1 - n) * 2, 0.0, 1.0), 0.0, 1.0);
        w = std::clamp(std::clamp((0.7 - n) * 2.857, 0.0, 1.0) * m_params->darkening[i] + w, 0.0, 1.0);
    }
    if (removal)
        *removal = t;
    if (darkening)
        *darkening = w;
    return inside;
}

void CDevelopRedEye::FixPixel8(BYTE& red, BYTE& green, BYTE& blue, double darkening, double removal) const
{
    float h, s, l;
    RGBToHSL(red, green, blue, &h, &s, &l);
    const int top = static_cast<int>(m_hueWeight.size()) - 1;
    const double q =
        std::clamp(m_saturationWeight[Index(s, top)] * m_hueWeight[Index(h < 0 ? 0.0f : h, top)] * 3.5, 0.0, 1.0);
    const double f = q * m_lightnessWeight[Index(l, top)] * removal;
    const double s2 = s * (1 - q * removal);
    const double l2 = (1 - darkening) * l * f + (1 - f) * l;
    HSLToRGB(h, static_cast<float>(s2), static_cast<float>(l2), &red, &green, &blue);
}

void CDevelopRedEye::FixPixel16(WORD& red, WORD& green, WORD& blue, double darkening, double removal) const
{
    float h, s, l;
    RGBToHSL16(red, green, blue, &h, &s, &l);
    const int top = static_cast<int>(m_hueWeight.size()) - 1;
    const double q =
        std::clamp(m_saturationWeight[Index(s, top)] * m_hueWeight[Index(h < 0 ? 0.0f : h, top)] * 3.5, 0.0, 1.0);
    const double f = q * m_lightnessWeight[Index(l, top)] * removal;
    const double s2 = s * (1 - q * removal);
    const double l2 = (1 - darkening) * l * f + (1 - f) * l;
    HSLToRGB16(h, static_cast<float>(s2), static_cast<float>(l2), &red, &green, &blue);
}
