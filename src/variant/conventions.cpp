/*
 * Returns the first table entry whose code equals the variant.
 */
#include "variant/conventions.h"

namespace fendrel {

const Day_count_convention* Day_count_convention_of(const Variant& cal_con) {
    for (const Day_count_convention& convention : Day_count_conventions)
        if (Is_equal(cal_con, convention.code)) return &convention;
    // Null ends here too, equal to no code.
    return nullptr;
}

}  // namespace fendrel
