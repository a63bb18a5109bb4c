// Tells linear work from work that grows with the square of its input, by timing it on two
// sizes: tests of inputs that once took quadratic time use it.
#pragma once

#include <algorithm>
#include <chrono>

// How many times longer `run(make(8 * n))` takes than `run(make(n))`: about 8 when the work
// is linear in n, about 64 when it grows with the square. Each time is the fastest of three
// runs, and the smaller one counts as at least a millisecond, so that timer noise on tiny
// runs cannot make a large ratio.
template <typename Make, typename Run>
double GrowthOver8Times(Make make, Run run, int n) {
  auto seconds = [&](int size) {
    const auto input = make(size);
    double fastest = 1e9;
    for (int i = 0; i < 3; ++i) {
      const auto start = std::chrono::steady_clock::now();
      run(input);
      fastest = std::min(
          fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
  };
  const double small = std::max(seconds(n), 1e-3);
  return seconds(8 * n) / small;
}

// A ratio above this is not linear: 3 times the ideal 8, and well below the square's 64.
inline constexpr double kLinearGrowthLimit = 24;
