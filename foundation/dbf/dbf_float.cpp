/*
 * Converts between doubles and the little-endian byte forms of compact float fields; Put and Get
 * move each n-byte integer lowest byte first. EncodeFloat and DecodeFloat pick the form by byte
 * count. The 4- and 8-byte forms copy IEEE bits, while the 48-bit real and the x87 number are
 * rebuilt from frexp's mantissa and exponent.
 */
#include "foundation/dbf/dbf_float.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

void Put(uint64_t v, int n, uint8_t* out) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t Get(const uint8_t* in, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t(in[i]) << (8 * i);
    return v;
}

}  // namespace

bool EncodeReal48(double x, uint8_t* out) {
    std::memset(out, 0, 6);
    if (!std::isfinite(x)) return false;
    if (x == 0) return true;
    const bool negative = x < 0;
    int e;
    double m = std::frexp(std::fabs(x), &e);  // |x| = m * 2^e, m in [0.5, 1)
    // |x| = (1 + f) * 2^(E - 129) with 1 + f = 2m.
    int exponent = e + 128;
    // For x = -3, frexp gives m = 0.75 and e = 2: the exponent is 130, the fraction (1.5 - 1) x
    // 2^39 = 2^38, and bit 39 then takes the sign.
    uint64_t fraction = static_cast<uint64_t>(std::llround((2 * m - 1) * 549755813888.0));  // 2^39
    // Rounding an m close to 1 can reach 2^39, which is carried into the exponent as 1 + 0.
    if (fraction == (uint64_t(1) << 39)) {
        fraction = 0;
        ++exponent;
    }
    if (exponent > 255) return false;
    // A number too small for the format is stored as zero and still counts as stored; only a too
    // large one fails.
    if (exponent <= 0) return true;  // below the smallest real: zero
    out[0] = static_cast<uint8_t>(exponent);
    uint64_t bits = fraction | (negative ? uint64_t(1) << 39 : 0);
    Put(bits, 5, out + 1);
    return true;
}

double DecodeReal48(const uint8_t* in) {
    if (in[0] == 0) return 0;
    uint64_t bits = Get(in + 1, 5);
    double fraction = static_cast<double>(bits & ((uint64_t(1) << 39) - 1)) / 549755813888.0;
    double v = std::ldexp(1 + fraction, int(in[0]) - 129);
    return bits >> 39 ? -v : v;
}

void EncodeExtended(double x, uint8_t* out) {
    std::memset(out, 0, 10);
    uint16_t signExp = std::signbit(x) ? 0x8000 : 0;
    uint64_t significand = 0;
    if (std::isnan(x)) {
        signExp |= 0x7FFF;
        significand = 0xC000000000000000ull;
    } else if (std::isinf(x)) {
        signExp |= 0x7FFF;
        significand = 0x8000000000000000ull;
    } else if (x != 0) {
        int e;
        double m = std::frexp(std::fabs(x), &e);  // m in [0.5, 1): exact in 64 bits
        // m x 2^64 puts m's top bit, the explicit integer bit, at bit 63; as that bit stands for
        // 2^0, the exponent is e - 1.
        significand = static_cast<uint64_t>(std::ldexp(m, 64));
        signExp |= static_cast<uint16_t>(e - 1 + 16383);
    }
    Put(significand, 8, out);
    Put(signExp, 2, out + 8);
}

double DecodeExtended(const uint8_t* in) {
    uint64_t significand = Get(in, 8);
    uint16_t signExp = static_cast<uint16_t>(Get(in + 8, 2));
    int exponent = signExp & 0x7FFF;
    bool negative = signExp & 0x8000;
    double v;
    if (exponent == 0x7FFF) {
        // Shifting out the integer bit tells infinity, with no other significand bit set, from
        // NaN.
        v = (significand << 1) == 0 ? std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::quiet_NaN();
    } else {
        // The significand is read as an integer, so 63 comes off the exponent; exponent 0 uses the
        // smallest exponent, 1 - 16383.
        int e = exponent == 0 ? 1 - 16383 - 63 : exponent - 16383 - 63;
        v = std::ldexp(static_cast<double>(significand), e);
    }
    return negative ? -v : v;
}

bool EncodeFloat(double x, int size, uint8_t* out) {
    switch (size) {
        case 4: {
            // Only finite values beyond float's range fail; infinities and NaN are stored as they
            // are.
            if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max()) return false;
            float f = static_cast<float>(x);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            Put(bits, 4, out);
            return true;
        }
        case 6: return EncodeReal48(x, out);
        case 8: {
            uint64_t bits;
            std::memcpy(&bits, &x, 8);
            Put(bits, 8, out);
            return true;
        }
        case 10: EncodeExtended(x, out); return true;
        default: return false;
    }
}

double DecodeFloat(const uint8_t* in, int size) {
    switch (size) {
        case 4: {
            uint32_t bits = static_cast<uint32_t>(Get(in, 4));
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        case 6: return DecodeReal48(in);
        case 8: {
            uint64_t bits = Get(in, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        case 10: return DecodeExtended(in);
        default: return 0;
    }
}
