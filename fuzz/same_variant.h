// What the oracles require of an answer: a variant the same to the last bit as another
// (kind, bounds, every payload), where a tolerance would hide a drift; a message that can
// be shown as it stands.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

#include "fendrel/dispatch.h"
#include "fendrel/variant.h"

namespace fendrel {

// Whether two arrays have the same rank and bounds.
inline bool Same_shape(const Variant_array& x, const Variant_array& y) {
    if (x.bounds().size() != y.bounds().size()) return false;
    for (std::size_t d = 0; d < x.bounds().size(); ++d)
        if (x.bounds()[d].lower != y.bounds()[d].lower || x.bounds()[d].upper != y.bounds()[d].upper) return false;
    return true;
}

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
        if (!Same_shape(x, y)) return false;
        for (std::size_t i = 0; i < x.cells().size(); ++i)
            if (!Same_variant(x.cells()[i], y.cells()[i])) return false;
        return true;
    }
    }
    return false;
}

// Whether text can be shown on a terminal as it stands: valid UTF-8 with no control
// character. Every message that quotes input must be.
inline bool Is_safe_to_show(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return Invalid_utf8_at(text) == std::string_view::npos;
}

}  // namespace fendrel
