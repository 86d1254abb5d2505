// CIECAM02 forward and reverse; the deviations from the published model are part of the colour
// response of the advanced colour tables and are kept on purpose.

#include "imaging/develop/tune/Cam02Model.h"

#include <cmath>
#include <new>

namespace {

constexpr double kRadToDeg = 57.29577950560105;
constexpr double kDegToRad = 0.017453292522222223; // pi taken as 3.141592654

// CAT02 with the third row (0, 0, 1).
void Cat02(Cam02Color& c)
{
    c.R = 0.7328 * c.X + 0.4296 * c.Y - 0.1624 * c.Z;
    c.G = -0.7036 * c.X + 1.6975 * c.Y + 0.0061 * c.Z;
    c.B = c.Z;
}

// Scales each channel towards the white's Y by the degree of adaptation; at D = 1 the white itself
// ends with Y in all three channels. It needs R, G and B of both the white and the colour. Passing
// the model's own white as c works, because the fields read here are not the ones written.
void Adapt(const Cam02Model& m, Cam02Color& c)
{
    const Cam02Color& w = m.white;
    c.Rc = (w.Y * m.D / w.R + 1.0 - m.D) * c.R;
    c.Gc = (w.Y * m.D / w.G + 1.0 - m.D) * c.G;
    c.Bc = (w.Y * m.D / w.B + 1.0 - m.D) * c.B;
}

void HuntPointerEstevez(Cam02Color& c)
{
    c.Rp = 0.741367925262912 * c.Rc + 0.218255280887808 * c.Gc + 0.040386793849281 * c.Bc;
    c.Gp = 0.286210918372393 * c.Rc + 0.624709154325313 * c.Gc + 0.089079927302293 * c.Bc;
    c.Bp = c.Bc;
}

// Compresses a response into the range around 0.1 bounded by ±400. Negative input is mirrored,
// since a fractional power of a negative number is not a number. With FL = 1, x = 100 gives 400 /
// 28.13 + 0.1 = 14.32.
double Compress(double FL, double x)
{
    if (x >= 0.0) {
        const double t = std::pow(FL * x / 100.0, 0.42);
        return 400.0 * t / (t + 27.13) + 0.1;
    }
    const double t = std::pow(-FL * x / 100.0, 0.42);
    return -400.0 * t / (t + 27.13) + 0.1;
}

// Undoes Compress: removes the 0.1, restores the sign and gives 0 for exactly 0.1. The magnitude
// must stay below 400, where the divisor reaches zero. With FL = 1, 14.32 goes back to 100.
double Uncompress(double FL, double xa)
{
    const double c1 = xa - 0.1;
    const double sign = c1 < 0.0 ? -1.0 : (c1 > 0.0 ? 1.0 : 0.0);
    const double m = std::fabs(c1);
    return sign * (100.0 / FL) * std::pow(27.13 * m / (400.0 - m), 1.0 / 0.42);
}

void NonLinear(const Cam02Model& m, Cam02Color& c)
{
    c.Rpa = Compress(m.FL, c.Rp);
    c.Gpa = Compress(m.FL, c.Gp);
    c.Bpa = Compress(m.FL, c.Bp);
    // The 0.305 is what the three 0.1 offsets add up to (0.2 + 0.1 + 0.005), so a colour with no
    // response has an achromatic signal of 0.
    c.A = (2.0 * c.Rpa + c.Gpa + c.Bpa / 20.0 - 0.305) * m.Nbb;
}

// Quadrant handling by hand, giving degrees from 0 up to 360. The case a = 0 is taken first to
// avoid the division; a = -1, b = 1 gives -45 + 180 = 135.
double HueAngle(double a, double b)
{
    if (a == 0.0)
        return b == 0.0 ? 0.0 : (b > 0.0 ? 90.0 : 270.0);
    if (a < 0.0)
        return std::atan(b / a) * kRadToDeg + 180.0;
    if (b > 0.0)
        return std::atan(b / a) * kRadToDeg;
    if (b < 0.0)
        return std::atan(b / a) * kRadToDeg + 360.0;
    return 0.0;
}

double Eccentricity(const Cam02Model& m, double h)
{
    return (12500.0 / 13.0) * m.Nc * m.Ncb * (std::cos(h * kDegToRad + 2.0) + 3.8);
}

double HueQuadrature(double h)
{
    // Hues below the first unique hue are moved up a turn, so they fall in the last segment. A hue
    // of 10 becomes 370 and yields 300 + 100 * 110.4 / 123.1 = 389.7.
    const double hp = h < 20.14 ? h + 360.0 : h;
    double hi, ei, hi1, ei1, Hi;
    if (hp < 90.0)
        hi = 20.14, ei = 0.8, hi1 = 90.0, ei1 = 0.7, Hi = 0.0;
    else if (hp < 164.25)
        hi = 90.0, ei = 0.7, hi1 = 164.25, ei1 = 1.0, Hi = 100.0;
    else if (hp < 237.53)
        hi = 164.25, ei = 1.0, hi1 = 237.53, ei1 = 1.2, Hi = 200.0;
    else
        hi = 237.53, ei = 1.2, hi1 = 380.14, ei1 = 0.8, Hi = 300.0;
    const double first = (hp - hi) / ei, second = (hi1 - hp) / ei1;
    return Hi + 100.0 * first / (first + second);
}

} // namespace

// Builds the constants first, then sends the white through the same steps as any colour. The
// caller owns the model and releases it with Cam02Done.
Cam02Model* Cam02Init(const Cam02ViewingConditions& v)
{
    auto* m = new (std::nothrow) Cam02Model{};
    if (!m)
        return nullptr;
    m->white.X = v.whiteX;
    m->white.Y = v.whiteY;
    m->white.Z = v.whiteZ;
    m->La = v.La;
    m->Yb = v.Yb;
    m->surround = v.surround;
    switch (v.surround) {
    case 2: m->F = 0.9, m->c = 0.59, m->Nc = 0.95; break;
    case 3: m->F = 0.8, m->c = 0.525, m->Nc = 0.8; break;
    case 4: m->F = 0.8, m->c = 0.41, m->Nc = 0.8; break;
    // Average surround, and also the fallback for values outside the listed ones.
    default: m->F = 1.0, m->c = 0.69, m->Nc = 1.0; break;
    }
    m->n = m->Yb / m->white.Y;
    m->z = 1.48 + std::sqrt(m->n);
    m->Nbb = m->Ncb = 0.725 * std::pow(1.0 / m->n, 0.2);
    const double k = 1.0 / (5.0 * m->La + 1.0);
    const double k4 = k * k * k * k;
    m->FL = 0.2 * k4 * (5.0 * m->La) + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * m->La);
    // Exactly -1 asks for the computed value; other values are taken as they are. With F = 1 and
    // La = 80 the result is 0.926.
    m->D = v.D == -1.0 ? m->F - (1.0 / 3.6) * std::exp((-m->La - 42.0) / 92.0) : v.D;
    // The order matters: each step reads what the previous one stored, and Adapt needs D,
    // NonLinear needs FL and Nbb. The white's A left here is the divisor for lightness in
    // Cam02Forward.
    Cat02(m->white);
    Adapt(*m, m->white);
    HuntPointerEstevez(m->white);
    NonLinear(*m, m->white);
    return m;
}

void Cam02Done(Cam02Model* model)
{
    delete model;
}

Cam02Appearance Cam02Forward(const Cam02Model& m, double X, double Y, double Z)
{
    Cam02Color c{};
    c.X = X, c.Y = Y, c.Z = Z;
    Cat02(c);
    Adapt(m, c);
    HuntPointerEstevez(c);
    NonLinear(m, c);
    // Equal responses in all three channels give a = b = 0, so neutral colours end with chroma 0.
    c.a = c.Rpa - 12.0 * c.Gpa / 11.0 + c.Bpa / 11.0;
    c.b = (c.Rpa + c.Gpa - 2.0 * c.Bpa) / 9.0;
    c.h = HueAngle(c.a, c.b);
    c.e = Eccentricity(m, c.h);
    c.H = HueQuadrature(c.h);
    const double Aw = m.white.A;
    // The ratio to the white's signal puts the white itself at J = 100.
    c.J = 100.0 * std::pow(c.A / Aw, m.c * m.z);
    const double FL4 = std::pow(m.FL, 0.25);
    c.Q = (4.0 / m.c) * std::sqrt(c.J / 100.0) * (Aw + 4.0) * FL4;
    c.t = c.e * std::sqrt(c.a * c.a + c.b * c.b) / (c.Rpa + c.Gpa + 1.05 * c.Bpa);
    c.C = std::pow(c.t, 0.9) * std::sqrt(c.J / 100.0) * std::pow(1.64 - std::pow(0.29, m.n), 0.73);
    c.M = c.C * FL4;
    c.s = 100.0 * std::sqrt(c.M / c.Q);
    return {c.J, c.C, c.h, c.Q, c.M, c.s};
}

// Walks the forward formulas backwards: s and J give M, C and t, J gives A, and from t, A and the
// hue come the opponent values a and b. The viewing conditions must be those of the forward call.
void Cam02ReverseJsh(const Cam02Model& m, double J, double s, double h, double* X, double* Y, double* Z)
{
    const double Aw = m.white.A;
    const double FL4 = std::pow(m.FL, 0.25);
    const double Q = (4.0 / m.c) * std::sqrt(J / 100.0) * (Aw + 4.0) * FL4;
    const double M = (s / 100.0) * (s / 100.0) * Q;
    const double C = M / FL4;
    const double t = std::pow(C / (std::sqrt(J / 100.0) * std::pow(1.64 - std::pow(0.29, m.n), 0.73)), 1.0 / 0.9);
    const double e = Eccentricity(m, h);
    const double A = Aw * std::pow(J / 100.0, 1.0 / (m.c * m.z));

    // With s = 0 and J above 0, t is 0 and p1 becomes infinite. Floating-point division then gives
    // a = b = 0, the neutral colour wanted.
    const double p1 = e / t, p2 = A / m.Nbb + 0.305, p3 = 21.0 / 20.0;
    const double hr = h * kDegToRad;
    const double sh = std::sin(hr), ch = std::cos(hr);
    double a, b;
    // Divides by the larger of sine and cosine, which is at least 0.707 in magnitude, so hues near
    // an axis do not divide by almost zero.
    if (std::fabs(sh) >= std::fabs(ch)) {
        b = p2 * (2.0 + p3) * (460.0 / 1403.0) /
            (p1 / sh + (2.0 + p3) * (220.0 / 1403.0) * (ch / sh) - 27.0 / 1403.0 + p3 * (6300.0 / 1403.0));
        a = b * ch / sh;
    } else {
        a = p2 * (2.0 + p3) * (460.0 / 1403.0) /
            (p1 / ch + (2.0 + p3) * (220.0 / 1403.0) - (27.0 / 1403.0 - p3 * (6300.0 / 1403.0)) * (sh / ch));
        b = a * sh / ch;
    }
    const double Rpa = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double Gpa = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double Bpa = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const double Rp = Uncompress(m.FL, Rpa), Gp = Uncompress(m.FL, Gpa), Bp = Uncompress(m.FL, Bpa);

    double Rc = 1.55915239790497 * Rp - 0.544722679659089 * Gp - 0.014445309769858 * Bp;
    double Gc = -0.714326717636859 * Rp + 1.85030997288951 * Gp - 0.135976111985472 * Bp;
    double Bc = Bp;
    // Some combinations of J, s and h belong to no real colour and give negative responses; these
    // are cut to 0 before the adaptation gains are divided out.
    Rc = Rc < 0.0 ? 0.0 : Rc;
    Gc = Gc < 0.0 ? 0.0 : Gc;
    Bc = Bc < 0.0 ? 0.0 : Bc;

    const Cam02Color& w = m.white;
    const double R = Rc / (w.Y * m.D / w.R + 1.0 - m.D);
    const double G = Gc / (w.Y * m.D / w.G + 1.0 - m.D);
    const double B = Bc / (w.Y * m.D / w.B + 1.0 - m.D);
    *X = 1.096124 * R - 0.278869 * G + 0.182745 * B;
    *Y = 0.454369 * R + 0.473533 * G + 0.072098 * B;
    *Z = -0.009628 * R - 0.005698 * G + 1.015326 * B;
}

float SRGBToLinear(float x)
{
    // The two factors are 1/1.055 and 1/12.92, so an input of 0.5 gives about 0.214. Negative
    // input takes the straight part and stays negative.
    return x > 0.04045f ? std::pow((x + 0.055f) * 0.94786733f, 2.4f) : x * 0.07739938f;
}
