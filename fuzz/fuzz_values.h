#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <limits>

// A real number a user can type into a field: mostly ordinary ones, but also
// the edges that a field accepts all the same (NaN, infinities, huge, tiny).
inline double consume_user_real(FuzzedDataProvider& in) {
  constexpr double kEdges[] = {
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      0.0,
      -0.0,
      -1.0,
      0.5,
      1.0,
      1.5,
      1e300,
      -1e300,
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::max(),
  };
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      return in.PickValueInArray(kEdges);
    case 1:
      return in.ConsumeFloatingPointInRange<double>(-10.0, 200.0);
    default:
      return in.ConsumeFloatingPoint<double>();
  }
}
