// A path's geometry for the weighing of an SVG document (svg_weight.h): the path data read as
// the scan converter meets it (its straight edges, its curves' and arcs' control polygons and
// the segments they are flattened into, a length its stroke is no longer than), the edges of
// a list of points, and what scan converting those edges costs: the rows each stands on, the
// rows where edges begin, end or cross, and the crossings counted between sampled rows.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "gpu/svg/svg_weight_costs.h"
#include "gpu/svg/svg_weight_parts.h"

namespace Media::SvgWeight::detail {

// `edges`, when given, receives the path's edges as the scan converter meets them: each
// straight segment, and each leg of a curve's control polygon (a curve crosses a line no more
// often than its control polygon does) or an arc's chord.
Flattened flattened(std::string_view d, double pixels, std::vector<Edge>* edges,
                    bool closed) {
  constexpr double kTolerance = 0.1;
  const char* at = d.data();
  const char* const end = at + d.size();
  const auto skip = [&]() {
    while (at < end && (isSpace(*at) || *at == ',')) ++at;
  };
  const auto number = [&](double& value) {
    skip();
    if (at < end && *at == '+') ++at;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error == std::errc::invalid_argument || next == at) return false;
    at = next;
    // A number past a double's range is taken as the largest.
    if (error == std::errc::result_out_of_range || !std::isfinite(value))
      value = std::numeric_limits<double>::max();
    return true;
  };
  const auto flag = [&](double& value) {
    skip();
    if (at >= end || (*at != '0' && *at != '1')) return false;
    value = *at++ == '1' ? 1.0 : 0.0;
    return true;
  };
  Flattened result;
  const auto curve = [&](double extent) {
    const double px = std::min(std::abs(extent) * pixels, 1e30);
    if (px > kFixedRange) result.beyondRange = true;
    result.segments += std::sqrt(px / kTolerance);
  };
  double x = 0.0, y = 0.0, startX = 0.0, startY = 0.0;
  const auto edge = [&](double toX, double toY) {
    if (edges) edges->push_back({x, y, toX, toY});
    result.length += std::hypot(toX - x, toY - y);
  };
  // The last curve's control point next to its end, and its kind ('C' or 'Q'), which a
  // smooth curve reflects; the leg to the reflected point lengthens the control polygon.
  double controlX = 0.0, controlY = 0.0;
  char controlKind = 0;
  const auto reflected = [&](char kind, double toX, double toY) {
    const double rx = controlKind == kind ? 2.0 * x - controlX : x;
    const double ry = controlKind == kind ? 2.0 * y - controlY : y;
    result.length += std::hypot(rx - x, ry - y) + std::hypot(toX - rx, toY - ry) -
                     std::hypot(toX - x, toY - y);
    return std::pair{rx, ry};
  };
  char command = 0;
  while (at < end) {
    skip();
    if (at >= end) break;
    if (std::isalpha(static_cast<unsigned char>(*at))) command = *at++;
    const bool relative = std::islower(static_cast<unsigned char>(command));
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    const double baseX = relative ? x : 0.0, baseY = relative ? y : 0.0;
    std::array<double, 7> v{};
    const auto read = [&](std::size_t count) {
      for (std::size_t i = 0; i < count; ++i)
        if (!number(v[i])) return false;
      return true;
    };
    bool ok = true;
    char kind = 0;
    switch (upper) {
      case 'Z':
        edge(startX, startY);
        x = startX;
        y = startY;
        skip();
        // Numbers after a close, or what is not path data, end it.
        if (at < end && !std::isalpha(static_cast<unsigned char>(*at))) ok = false;
        break;
      case 'M': case 'L': case 'T':
        if ((ok = read(2))) {
          if (upper == 'T') {
            const auto [cx, cy] = reflected('Q', baseX + v[0], baseY + v[1]);
            controlX = cx;
            controlY = cy;
            kind = 'Q';
          }
          if (upper != 'M') {
            edge(baseX + v[0], baseY + v[1]);
          } else if (closed && (x != startX || y != startY)) {
            edge(startX, startY);  // as filled
            result.length -= std::hypot(startX - x, startY - y);  // not stroked
          }
          x = baseX + v[0];
          y = baseY + v[1];
          if (upper == 'M') {
            startX = x;
            startY = y;
            command = relative ? 'l' : 'L';  // pairs after a move are lines
          }
        }
        break;
      case 'H': case 'V':
        if ((ok = read(1))) {
          edge(upper == 'H' ? baseX + v[0] : x, upper == 'H' ? y : baseY + v[0]);
          (upper == 'H' ? x : y) = (upper == 'H' ? baseX : baseY) + v[0];
        }
        break;
      case 'C': case 'S': case 'Q': {
        const std::size_t pairs = upper == 'C' ? 3 : 2;
        if ((ok = read(2 * pairs))) {
          double left = x, right = x, top = y, bottom = y;
          for (std::size_t i = 0; i < pairs; ++i) {
            left = std::min(left, baseX + v[2 * i]);
            right = std::max(right, baseX + v[2 * i]);
            top = std::min(top, baseY + v[2 * i + 1]);
            bottom = std::max(bottom, baseY + v[2 * i + 1]);
          }
          curve(std::max(right - left, bottom - top));
          if (upper == 'S') reflected('C', baseX + v[0], baseY + v[1]);
          controlX = baseX + v[2 * pairs - 4];
          controlY = baseY + v[2 * pairs - 3];
          kind = upper == 'Q' ? 'Q' : 'C';
          for (std::size_t i = 0; i < pairs; ++i) {
            edge(baseX + v[2 * i], baseY + v[2 * i + 1]);
            x = baseX + v[2 * i];
            y = baseY + v[2 * i + 1];
          }
          x = baseX + v[2 * pairs - 2];
          y = baseY + v[2 * pairs - 1];
        }
        break;
      }
      case 'A':
        if ((ok = read(3) && flag(v[3]) && flag(v[4]) && number(v[5]) && number(v[6]))) {
          const double radius = std::max(std::abs(v[0]), std::abs(v[1]));
          const double chord = std::hypot(baseX + v[5] - x, baseY + v[6] - y);
          curve(v[3] > 0.0 ? std::max(radius, chord / 2.0) : std::min(radius, chord));
          // Radii too small for the chord are enlarged alike until the smaller spans half of
          // it; the arc is no longer than its ellipse (a radius of zero draws the chord).
          const double smallest = std::min(std::abs(v[0]), std::abs(v[1]));
          if (smallest > 0.0)
            result.length += 2.0 * std::numbers::pi *
                             std::max(radius, chord * radius / (2.0 * smallest));
          edge(baseX + v[5], baseY + v[6]);
          x = baseX + v[5];
          y = baseY + v[6];
        }
        break;
      default:
        ok = false;
    }
    if (!ok) break;  // librsvg stops drawing the data at its first error
    controlKind = kind;
  }
  if (closed && (x != startX || y != startY)) {
    edge(startX, startY);  // a fill closes the path
    result.length -= std::hypot(startX - x, startY - y);  // not stroked
  }
  if (!std::isfinite(result.length)) result.length = std::numeric_limits<double>::max();
  return result;
}

// The edges of a list of points, the last back to the first when it is filled.
std::vector<Edge> pointEdges(std::string_view points, bool closed) {
  const std::vector<double> values = numbers(points, std::numeric_limits<std::size_t>::max());
  std::vector<Edge> edges;
  const std::size_t count = values.size() / 2;
  if (count < 2) return edges;
  edges.reserve(count);
  for (std::size_t i = 0; i < (closed ? count : count - 1); ++i) {
    const std::size_t next = (i + 1) % count;
    edges.push_back({values[2 * i], values[2 * i + 1], values[2 * next], values[2 * next + 1]});
  }
  return edges;
}

namespace {

// The pairs out of order in a sequence (merge sort), the sequence sorted meanwhile.
double inversions(std::vector<int32_t>& values, std::vector<int32_t>& scratch) {
  double count = 0.0;
  scratch.resize(values.size());
  for (std::size_t width = 1; width < values.size(); width *= 2) {
    for (std::size_t left = 0; left < values.size(); left += 2 * width) {
      const std::size_t middle = std::min(left + width, values.size());
      const std::size_t right = std::min(left + 2 * width, values.size());
      std::size_t a = left, b = middle, out = left;
      while (a < middle && b < right) {
        if (values[b] < values[a]) {
          count += static_cast<double>(middle - a);
          scratch[out++] = values[b++];
        } else {
          scratch[out++] = values[a++];
        }
      }
      while (a < middle) scratch[out++] = values[a++];
      while (b < right) scratch[out++] = values[b++];
    }
    values.swap(scratch);
  }
  return count;
}

// What Cairo's scan converter takes for one outline's edges, with the rows along `v` (device
// pixels, `rows` of them) and `u` across them. It walks each row once for each edge on it:
// cheaply on a row where no edge begins, ends or crosses another (kFullRow), more where two
// cross (kCrossedRow) and more again where one begins or ends (kBusyRow); each crossing costs
// besides, and again for each row of the figure (kCrossing, kCrossingRow), and so does each
// pair of long edges that overlap in rows (kOverlap). The crossings are counted between pairs
// of sampled rows, as the edges across both change their order, and given in `crossings`
// (none when the rows alone refuse the outline). With `rowsOnly`, only the rows are weighed.
struct DeviceEdge {
  double u0, v0, u1, v1;
};

double scanNanoseconds(const std::vector<DeviceEdge>& edges, int32_t rowCount, bool rowsOnly,
                       double& crossings) {
  const std::size_t rows = static_cast<std::size_t>(std::max(rowCount, 1));
  const double last = static_cast<double>(rows);
  // Where each edge stands in rows, cut to the figure (Cairo drops what lies outside).
  std::vector<DeviceEdge> kept;
  kept.reserve(edges.size());
  for (DeviceEdge e : edges) {
    if (e.v0 > e.v1) {
      std::swap(e.v0, e.v1);
      std::swap(e.u0, e.u1);
    }
    if (!(e.v1 >= 0.0) || !(e.v0 < last)) continue;  // outside, or not a number
    kept.push_back(e);
  }
  if (kept.size() < kDenseEdges) {
    double spanned = 0.0;
    for (const DeviceEdge& e : kept) spanned += std::min(e.v1, last) - std::max(e.v0, 0.0) + 1.0;
    return kBusyRow * spanned;
  }
  const auto rowOf = [&](double v) {
    return static_cast<std::size_t>(std::clamp(v, 0.0, last - 1.0));
  };
  std::vector<int32_t> change(rows + 1, 0);
  // Edges of more than kLongEdge rows, by row: the pairs of them that overlap cost besides.
  std::vector<int32_t> longChange(rows + 1, 0);
  std::vector<int32_t> starts(rows, 0);
  std::vector<uint8_t> busy(rows, 0);
  for (const DeviceEdge& e : kept) {
    const std::size_t first = rowOf(e.v0), end = rowOf(e.v1);
    ++change[first];
    --change[end + 1];
    if (e.v1 - e.v0 > kLongEdge) {
      ++longChange[first];
      --longChange[end + 1];
      ++starts[first];
    }
    if (e.v0 >= 0.0) busy[first] = 1;
    if (e.v1 < last) busy[end] = 1;
  }
  // Rows sampled for crossings: the edges' order across two sampled rows, compared. As many
  // as the edges' rows let kCrossingSamples places across them stand in, up to
  // kSamplesARow a row: short edges packed together cross between rows far apart unseen,
  // and edges within a row cross each other there (the scan converter sorts them again at
  // each of its steps down the row).
  double edgeRows = 0.0;
  {
    int64_t on = 0;
    for (std::size_t row = 0; row < rows; ++row) edgeRows += static_cast<double>(on += change[row]);
  }
  // The places and the samples stay within a few times the edges (and the rows), so that a
  // document of many outlines is weighed in a time of its size.
  const double edgeCount = static_cast<double>(kept.size());
  const double places = std::min(static_cast<double>(kCrossingSamples), kSamplesAnEdge * edgeCount);
  const std::size_t samples = static_cast<std::size_t>(std::clamp(
      places * last / std::max(edgeRows, 1.0), 2.0,
      std::max(std::min(last * kSamplesARow, kSamplesAnEdge * edgeCount), 2.0)));
  // Up to each row, the rows with an edge on them and the edges of the rows where none
  // begins or ends.
  std::vector<double> activeRows(rows + 1, 0.0);
  std::vector<double> fullRows(rows + 1, 0.0);
  double full = 0.0, busyRows = 0.0, overlaps = 0.0;
  int64_t active = 0, longActive = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    active += change[row];
    longActive += longChange[row];
    const double a = static_cast<double>(active);
    (busy[row] ? busyRows : full) += a;
    fullRows[row + 1] = fullRows[row] + (busy[row] ? 0.0 : a);
    overlaps += static_cast<double>(starts[row]) * static_cast<double>(longActive);
    activeRows[row + 1] = activeRows[row] + (active > 0 ? 1.0 : 0.0);
  }
  if (rowsOnly) return kFullRow * full + kBusyRow * busyRows;
  const double walked = kFullRow * full + kBusyRow * busyRows + kOverlap * overlaps;
  if (walked > kMaxNanoseconds) return walked;  // refused whatever it crosses
  const auto sampleRow = [&](std::size_t j) {
    return (static_cast<double>(j) + 0.5) * last / static_cast<double>(samples);
  };
  // For each sampled row, the edges across it by where they cross it.
  std::vector<std::vector<std::pair<double, int32_t>>> across(samples);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const DeviceEdge& e = kept[i];
    const double fromSample = std::ceil(e.v0 * static_cast<double>(samples) / last - 0.5);
    const auto first = static_cast<std::size_t>(std::max(fromSample, 0.0));
    std::size_t j = first;
    for (; j < samples && sampleRow(j) <= e.v1; ++j) {
      const double v = sampleRow(j);
      const double t = e.v1 > e.v0 ? (v - e.v0) / (e.v1 - e.v0) : 0.0;
      across[j].emplace_back(e.u0 + t * (e.u1 - e.u0), static_cast<int32_t>(i));
    }
    // An edge between two sampled rows stands in the one above at its top and in the one
    // below at its bottom: edges packed between them cross each other there unseen else.
    if (j == first && first > 0 && first < samples) {
      across[first - 1].emplace_back(e.u0, static_cast<int32_t>(i));
      across[first].emplace_back(e.u1, static_cast<int32_t>(i));
    }
  }
  // What a sum up to each row holds between sampled intervals `from` and `to` (a fraction of a
  // row for intervals within one).
  const auto between = [&](const std::vector<double>& sums, std::size_t from, std::size_t to) {
    const auto at = [&](std::size_t interval) {
      const double row = static_cast<double>(interval) * last / static_cast<double>(samples);
      const auto whole = std::min(static_cast<std::size_t>(row), rows - 1);
      return sums[whole] + (row - static_cast<double>(whole)) * (sums[whole + 1] - sums[whole]);
    };
    return at(to) - at(from);
  };
  std::vector<int32_t> rank(kept.size(), -1);
  std::vector<int32_t> order, scratch;
  double crossingRows = 0.0, crossedRows = 0.0;
  for (std::size_t j = 0; j < samples; ++j) {
    std::sort(across[j].begin(), across[j].end());
    if (j > 0) {
      order.clear();
      for (const auto& [u, index] : across[j])
        if (rank[index] >= 0) order.push_back(rank[index]);
      const double crossed = inversions(order, scratch);
      crossings += crossed;
      // The crossings of the interval, as many over the whole height, each row the edges
      // stand on.
      const bool closing = j + 1 == samples;
      crossingRows += crossed * static_cast<double>(samples) *
                      between(activeRows, j - 1, closing ? j + 1 : j);
      // A row where two edges cross is walked as one where an edge begins.
      crossedRows += std::min(1.0, crossed / (last / static_cast<double>(samples))) *
                     between(fullRows, j - 1, closing ? j + 1 : j);
      for (const auto& [u, index] : across[j - 1]) rank[index] = -1;
    }
    int32_t position = 0;
    for (const auto& [u, index] : across[j]) rank[index] = position++;
  }
  return walked + (kCrossedRow - kFullRow) * crossedRows + kCrossingRow * crossingRows +
         kCrossing * crossings;
}

}  // namespace

// What the edges cost with the rows along the figure's height, and when a transform of the
// document may turn them (`turned`), the larger of that and the cost with the rows along its
// width (the translation of an ancestor is not followed).
double edgeNanoseconds(const std::vector<Edge>& edges, double pixels, double originX,
                       double originY, int32_t width, int32_t height, bool turned,
                       bool rowsOnly, double* crossings) {
  if (edges.empty()) return 0.0;
  std::vector<DeviceEdge> device;
  device.reserve(edges.size());
  const auto place = [&](double value, double origin) {
    const double at = (value - origin) * pixels;
    return std::isnan(at) ? 0.0 : std::clamp(at, -1e9, 1e9);
  };
  for (const Edge& e : edges)
    device.push_back({place(e.x0, originX), place(e.y0, originY), place(e.x1, originX),
                      place(e.y1, originY)});
  double crossed = 0.0, crossedAcross = 0.0;
  const double along = scanNanoseconds(device, height, rowsOnly, crossed);
  if (crossings) *crossings = crossed;
  if (along > kMaxNanoseconds || !turned) return along;
  for (DeviceEdge& e : device) {
    std::swap(e.u0, e.v0);
    std::swap(e.u1, e.v1);
  }
  const double across = scanNanoseconds(device, width, rowsOnly, crossedAcross);
  if (crossings) *crossings = std::max(crossed, crossedAcross);
  return std::max(along, across);
}

}  // namespace Media::SvgWeight::detail
