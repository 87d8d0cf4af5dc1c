// Turns fuzzer bytes into method arguments: variants of every kind, with odd values and
// odd array shapes, and often values shaped like a real call (dates around one anchor,
// coupon frequencies, bond types, cash-flow tables, key-ratio requests) so that calls get
// past the first type check and into the engine.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <string_view>

#include "fendrel/variant.h"

namespace fendrel {

class Argument_source {
public:
    explicit Argument_source(FuzzedDataProvider& in);

    // Any variant: scalars of every kind, arrays of rank 1 to 3, objects.
    Variant Any(int depth = 0);
    // A value fit for the parameter of that name, or now and then any value.
    Variant For_parameter(std::string_view name);

    // True about percent times in 100; never once the bytes are used up.
    bool Chance(int percent) { return in_.ConsumeIntegralInRange(0, 99) >= 100 - percent; }

private:
    template <typename T, std::size_t N>
    T Pick(const T (&choices)[N]) {
        return choices[in_.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
    }

    double Odd_double();
    double Odd_date();
    Variant Odd_string();
    Variant Odd_array(int depth);
    Variant Huge_array();
    Variant Object(int depth);

    double Near_anchor(int days_before, int days_after);
    Variant Date_near_anchor(int days_before, int days_after);
    Variant Maturity();
    Variant Rate();
    Variant Coupon_frequency();
    Variant Flag();
    Variant Calendar_code();
    Variant Holidays();
    Variant Rate_steps();
    Variant Prepayments();
    Variant Cash_flow_table();
    Variant Request_row();
    Variant Table(int32_t rows, int32_t columns, int32_t lower = 1);

    FuzzedDataProvider& in_;
    double anchor_;  // the call's settlement date, 1990 to 2060
    int16_t cpy_;    // the call's coupon frequency
};

}  // namespace fendrel
