// Helpers shared by the cross-checks with QuantLib: dates both ways and seeded draws.
#pragma once

#include <ql/time/date.hpp>

#include <random>

#include "test_support.h"

namespace fendrel {

inline QuantLib::Date To_ql(double serial) {
    const Civil_date c = Civil_from_serial(serial);
    return QuantLib::Date(static_cast<QuantLib::Day>(c.day), static_cast<QuantLib::Month>(c.month),
                          static_cast<QuantLib::Year>(c.year));
}

inline double From_ql(const QuantLib::Date& d) {
    return static_cast<double>(Serial_from_civil(d.year(), static_cast<int32_t>(d.month()), d.dayOfMonth()));
}

// Uniform integer in [low, high] from the raw generator output, the same on every platform.
inline int Draw(std::mt19937& random, int low, int high) {
    return low + static_cast<int>(random() % static_cast<uint32_t>(high - low + 1));
}

}  // namespace fendrel
