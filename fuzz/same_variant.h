// Whether two variants are the same to the last bit: kind, bounds, every payload. The
// oracles compare answers with it, where a tolerance would hide a drift.
#pragma once

#include <bit>
#include <cstdint>

#include "fendrel/variant.h"

namespace fendrel {

inline bool Same_variant(const Variant& a, const Variant& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Kind::Empty:
    case Kind::Null: return true;
    case Kind::I2:
    case Kind::Bool: return a.i2() == b.i2();
    case Kind::I4: return a.i4() == b.i4();
    case Kind::Error: return a.error_code() == b.error_code();
    case Kind::R4: return std::bit_cast<uint32_t>(a.r4()) == std::bit_cast<uint32_t>(b.r4());
    case Kind::R8:
    case Kind::Date: return std::bit_cast<uint64_t>(a.r8()) == std::bit_cast<uint64_t>(b.r8());
    case Kind::String: return a.text() == b.text();
    case Kind::Object: return &a.object() == &b.object();
    case Kind::Array: {
        const Variant_array &x = a.array(), &y = b.array();
        if (x.bounds().size() != y.bounds().size() || x.cells().size() != y.cells().size()) return false;
        for (std::size_t d = 0; d < x.bounds().size(); ++d)
            if (x.bounds()[d].lower != y.bounds()[d].lower || x.bounds()[d].upper != y.bounds()[d].upper) return false;
        for (std::size_t i = 0; i < x.cells().size(); ++i)
            if (!Same_variant(x.cells()[i], y.cells()[i])) return false;
        return true;
    }
    }
    return false;
}

}  // namespace fendrel
