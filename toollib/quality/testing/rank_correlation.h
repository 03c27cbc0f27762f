// Spearman's rank correlation, for checking and fitting the quality model against judged scores.
#pragma once

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace quality {

// Ranks from 0, ties sharing their mean rank.
inline std::vector<double> Ranks(const std::vector<double>& values) {
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](auto a, auto b) { return values[a] < values[b]; });
  std::vector<double> ranks(values.size());
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]])
      ++j;
    for (std::size_t k = i; k <= j; ++k)
      ranks[order[k]] = static_cast<double>(i + j) / 2.0;
    i = j + 1;
  }
  return ranks;
}

// The Pearson correlation of the two lists' ranks; 0 for fewer than two values or no spread.
inline double SpearmanCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
  const std::vector<double> ra = Ranks(a);
  const std::vector<double> rb = Ranks(b);
  if (ra.size() < 2 || ra.size() != rb.size())
    return 0.0;
  const double mean = (static_cast<double>(ra.size()) - 1.0) / 2.0;
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (std::size_t i = 0; i < ra.size(); ++i) {
    ab += (ra[i] - mean) * (rb[i] - mean);
    aa += (ra[i] - mean) * (ra[i] - mean);
    bb += (rb[i] - mean) * (rb[i] - mean);
  }
  return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

}  // namespace quality
