#pragma once
// The CIECAM02 colour appearance model as the advanced colour tables use it: lightness J, chroma C,
// hue angle h and saturation s of a colour, and back from J, s and h. The forward CAT02 and both
// Hunt-Pointer-Estevez matrices keep (0, 0, 1) as third row, so a round trip is close, not exact.

#include <cstdint>

/// The working record of one colour, 33 doubles; the last six are never written.
struct Cam02Color {
    double X, Y, Z;
    double R, G, B;
    double Rc, Gc, Bc;
    double Rp, Gp, Bp;
    double Rpa, Gpa, Bpa;
    double a, b, h, e, H, A, J, Q, s, t, C, M;
    double unused[6];
};
static_assert(sizeof(Cam02Color) == 33 * sizeof(double));

struct Cam02ViewingConditions {
    double whiteX, whiteY, whiteZ; ///< on a scale where Y is 100
    double Yb, La;
    std::int32_t surround; ///< 1 average, 2 dim, 3 dark, 4 cut-sheet
    double D;              ///< -1: computed from F and La
};

struct Cam02Model {
    Cam02Color white;
    double La, Yb, F, c, Nc;
    std::int32_t surround;
    double n, Nbb, Ncb, z, FL, D;
};

/// J, C, h, Q, M, s.
struct Cam02Appearance {
    double J, C, h, Q, M, s;
};

/// A new model, or null when memory runs out.
Cam02Model* Cam02Init(const Cam02ViewingConditions& conditions);
void Cam02Done(Cam02Model* model);
Cam02Appearance Cam02Forward(const Cam02Model& model, double X, double Y, double Z);
/// X, Y, Z of lightness J, saturation s and hue angle h (degrees).
void Cam02ReverseJsh(const Cam02Model& model, double J, double s, double h, double* X, double* Y, double* Z);

/// One sRGB-encoded value to linear light, in single precision.
float SRGBToLinear(float x);
