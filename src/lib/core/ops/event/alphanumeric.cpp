#include "core/ops/event/alphanumeric.h"

#include <algorithm>
#include <iterator>

namespace tessery {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

constexpr Range kAlphanumeric[] = {
#include "core/ops/event/alphanumeric_table.inc"
};

}  // namespace

bool is_unicode_alphanumeric(char32_t code_point) {
  // The first range that ends at or after the code point is the only one
  // that can hold it.
  const Range* range =
      std::lower_bound(std::begin(kAlphanumeric), std::end(kAlphanumeric), code_point,
                       [](const Range& r, char32_t cp) { return r.last < cp; });
  return range != std::end(kAlphanumeric) && range->first <= code_point;
}

}  // namespace tessery
