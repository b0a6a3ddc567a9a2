// Reading an SVG document's text for its weighing (svg_weight.h): an element's attributes and
// presentation properties, lists of numbers, lengths and their units, references to other
// elements, what a transform list may do to what it draws, which elements are drawn where
// they stand, and the pictures embedded in data: addresses, whose size and loading cost are
// read from their bytes without decoding them.
#include <glib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gpu/image/jpeg_scans.h"
#include "gpu/image/still_header.h"
#include "gpu/svg/svg_weight_costs.h"
#include "gpu/svg/svg_weight_parts.h"

namespace Media::SvgWeight::detail {

// The attribute's text, whatever its namespace ("href" finds "xlink:href" too).
std::optional<std::string> attribute(xmlNode* element, const char* name) {
  const std::unique_ptr<xmlChar, XmlTextDeleter> value(
      xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)));
  if (!value) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(value.get()));
}

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A presentation property: the last declaration of the style attribute, else the attribute.
std::optional<std::string> property(xmlNode* element, const char* name) {
  std::optional<std::string> found;
  if (const auto style = attribute(element, "style")) {
    std::string_view rest(*style);
    while (!rest.empty()) {
      const auto end = rest.find(';');
      const std::string_view item = rest.substr(0, end);
      const auto colon = item.find(':');
      if (colon != std::string_view::npos && trim(item.substr(0, colon)) == name)
        found = std::string(trim(item.substr(colon + 1)));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  return found ? found : attribute(element, name);
}

// The numbers of a list ("1 2", "1,2"), at most `most` of them; a text that is not a number
// ends the list.
std::vector<double> numbers(std::string_view text, std::size_t most) {
  std::vector<double> values;
  while (values.size() < most) {
    while (!text.empty() && (text.front() == ' ' || text.front() == ',' || text.front() == '\t' ||
                             text.front() == '\n' || text.front() == '\r'))
      text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) break;
    values.push_back(value);
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  }
  return values;
}

// A length or fraction of the filter region: "120%" is 1.2; a plain number as written.
std::optional<double> regionLength(xmlNode* element, const char* name) {
  const auto text = attribute(element, name);
  if (!text) return std::nullopt;
  const std::string_view value = trim(*text);
  const auto parsed = numbers(value, 1);
  if (parsed.empty()) return std::nullopt;
  return !value.empty() && value.back() == '%' ? parsed[0] / 100.0 : parsed[0];
}

// The "#id" a reference names ("url(#id)" or "#id"), or nothing for any other reference.
std::optional<std::string> localReference(std::string_view text) {
  text = trim(text);
  if (text.starts_with("url(")) {
    text.remove_prefix(4);
    const auto close = text.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    text = trim(text.substr(0, close));
    if (!text.empty() && (text.front() == '"' || text.front() == '\'')) text = text.substr(1);
    if (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  }
  if (text.size() < 2 || text.front() != '#') return std::nullopt;
  return std::string(text.substr(1));
}

// Whether an element of this name is drawn where it stands (a definition is drawn only
// where it is referenced).
bool drawnInPlace(const xmlNode* element) {
  static constexpr const char* kDefinitions[] = {
      "defs",   "symbol",         "clipPath",       "mask",  "pattern", "marker",
      "filter", "linearGradient", "radialGradient", "style", "title",   "desc",
      "metadata"};
  return std::none_of(std::begin(kDefinitions), std::end(kDefinitions),
                      [&](const char* name) { return named(element, name); });
}

bool isShape(const xmlNode* element) {
  static constexpr const char* kShapes[] = {"path",    "rect",     "circle", "ellipse", "line",
                                            "polyline", "polygon", "text",   "image"};
  return std::any_of(std::begin(kShapes), std::end(kShapes),
                     [&](const char* name) { return named(element, name); });
}

// Whether an element of this name can carry markers.
bool takesMarkers(const xmlNode* element) {
  return named(element, "path") || named(element, "polyline") || named(element, "polygon") ||
         named(element, "line");
}

NumberRun numberRun(std::string_view text) {
  NumberRun run;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const char c = *at;
    if (!(c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) {
      ++at;
      continue;
    }
    if (c == '+') ++at;  // from_chars reads no plus sign
    double value = 0.0;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error == std::errc::invalid_argument || next == at) {
      ++at;
      continue;
    }
    at = next;
    run.count += 1.0;
    if (std::isfinite(value)) run.sum += std::abs(value);
    else run.sum = std::numeric_limits<double>::infinity();
  }
  return run;
}

// A length in user units: "in", "cm" and the like as the CSS pixels they are, "%" of the
// figure's larger side, "em" and "ex" at `em` user units (the font's size is not followed).
std::optional<double> length(std::string_view text, double em, double percentBase) {
  text = trim(text);
  double value = 0.0;
  const char* start = text.data() + (text.starts_with('+') ? 1 : 0);
  const auto [end, error] = std::from_chars(start, text.data() + text.size(), value);
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  const std::string_view unit = trim(text.substr(static_cast<std::size_t>(end - text.data())));
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"", 1.0},         {"px", 1.0},        {"in", 96.0}, {"cm", 96.0 / 2.54},
      {"mm", 9.6 / 2.54}, {"pt", 96.0 / 72.0}, {"pc", 16.0}};
  for (const auto& [name, factor] : kUnits)
    if (unit == name) return value * factor;
  if (unit == "%") return value * percentBase / 100.0;
  if (unit == "em" || unit == "ex") return value * em;
  return std::nullopt;
}

// How much a transform list may stretch a length at most: the product of its functions'.
double transformScale(std::string_view text) {
  double scale = 1.0;
  while (!text.empty()) {
    const auto open = text.find('(');
    const auto close = text.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) break;
    const std::string_view name = trim(text.substr(0, open));
    const auto values = numbers(text.substr(open + 1, close - open - 1), 6);
    double factor = 1.0;
    if (name.ends_with("scale") && !values.empty()) {
      factor = std::max(std::abs(values[0]), values.size() > 1 ? std::abs(values[1]) : 0.0);
    } else if (name.ends_with("matrix") && values.size() >= 4) {
      factor = std::max(std::abs(values[0]) + std::abs(values[1]),
                        std::abs(values[2]) + std::abs(values[3]));
    } else if (name.ends_with("skewX") || name.ends_with("skewY")) {
      if (!values.empty()) factor = 1.0 + std::abs(std::tan(values[0] * 3.14159265358979 / 180.0));
    }
    if (std::isfinite(factor)) scale *= std::max(factor, 1.0);
    else scale = std::numeric_limits<double>::infinity();
    text.remove_prefix(close + 1);
    while (!text.empty() && (isSpace(text.front()) || text.front() == ',')) text.remove_prefix(1);
  }
  return scale;
}

// Whether a transform list may turn what it draws off the figure's rows: a rotation or skew,
// or a matrix that is not only a scale and translation (or one not read).
bool turns(std::string_view text) {
  if (text.find("rotate") != std::string_view::npos || text.find("skew") != std::string_view::npos)
    return true;
  for (auto at = text.find("matrix"); at != std::string_view::npos; at = text.find("matrix", at + 1)) {
    const auto open = text.find('(', at);
    const auto values = numbers(open == std::string_view::npos ? "" : text.substr(open + 1), 4);
    if (values.size() < 4 || values[1] != 0.0 || values[2] != 0.0) return true;
  }
  return false;
}

namespace {

// The pixels of every frame of a GIF, each at least its logical screen, walked through its
// blocks: gdk-pixbuf decodes every frame of an animation.
double gifPixels(std::span<const uint8_t> bytes, double screen) {
  std::size_t at = 13;
  if (bytes[10] & 0x80) at += std::size_t{3} << ((bytes[10] & 7) + 1);  // the global colours
  const auto skipBlocks = [&]() {
    while (at < bytes.size() && bytes[at] != 0) at += std::size_t{1} + bytes[at];
    ++at;
  };
  double pixels = 0.0;
  while (at < bytes.size()) {
    const uint8_t kind = bytes[at++];
    if (kind == 0x3b) break;  // the trailer
    if (kind == 0x21) {       // an extension: its label, then its blocks
      ++at;
      skipBlocks();
    } else if (kind == 0x2c) {  // a frame: its descriptor, colours, code size and blocks
      if (at + 9 > bytes.size()) break;
      const double frame = double(bytes[at + 4] | bytes[at + 5] << 8) * double(bytes[at + 6] | bytes[at + 7] << 8);
      pixels += std::max(screen, frame);
      const uint8_t flags = bytes[at + 8];
      at += 9;
      if (flags & 0x80) at += std::size_t{3} << ((flags & 7) + 1);
      ++at;
      skipBlocks();
    } else {
      break;
    }
  }
  return std::max(pixels, screen);
}

// Whether a PNG's chunks stay within what its loader reads in a moment (see
// kMostCompressedText): a compressed text chunk (zTXt, or iTXt with its compression flag set)
// counts its bytes against kMostCompressedText, every ancillary chunk against
// kMostAncillaryBytes.
bool pngChunksWeighable(std::span<const uint8_t> bytes) {
  std::size_t at = 8;  // the signature
  std::size_t compressed = 0;
  std::size_t ancillary = 0;
  while (at + 8 <= bytes.size()) {
    const std::size_t size = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
                             std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    const std::size_t start = at + 8;
    const std::size_t available = std::min(size, bytes.size() - start);
    if (type == "IEND") break;
    if (type == "zTXt") {
      compressed += available;
    } else if (type == "iTXt") {
      // The keyword, its end, then the compression flag.
      const auto chunk = bytes.subspan(start, available);
      const auto end = std::find(chunk.begin(), chunk.end(), uint8_t{0});
      if (end != chunk.end() && end + 1 != chunk.end() && *(end + 1) != 0) compressed += available;
    }
    if (type[0] >= 'a' && type[0] <= 'z') ancillary += available;
    if (compressed > kMostCompressedText || ancillary > kMostAncillaryBytes) return false;
    if (size > bytes.size() - start) break;  // cut short: the loader stops there too
    at = start + size + 4;                   // the data, then its check
  }
  return true;
}

}  // namespace

// The pixels librsvg decodes for the picture a reference names: none for a file or a remote
// address, which a document read from memory without a base file cannot reach (librsvg loads
// nothing but data: addresses then), nothing when the picture's size cannot be read from its
// header, when its chunks or scans are more than its loader reads in a moment, or when its
// media type names a format other than the one its bytes begin with (gdk-pixbuf would read
// them by that type's own header).
std::optional<double> picturePixels(std::string_view href) {
  href = trim(href);
  if (href.size() < 5 || g_ascii_strncasecmp(href.data(), "data:", 5) != 0) return 0.0;
  const auto comma = href.find(',');
  if (comma == std::string_view::npos) return 0.0;  // not a data address: nothing loaded
  std::string type(trim(href.substr(5, comma - 5)));
  for (char& c : type) c = g_ascii_tolower(c);
  const bool base64 = type.ends_with(";base64");
  if (base64) type.resize(type.size() - 7);
  type = std::string(trim(type.substr(0, type.find(';'))));
  // The whole picture is read (the document's text is bounded, kMaxBytes): its chunks or
  // markers are walked below.
  const std::string_view data = href.substr(comma + 1);
  std::vector<uint8_t> bytes;
  if (base64) {
    bytes.resize(data.size() / 4 * 3 + 3);
    gint state = 0;
    guint save = 0;
    bytes.resize(g_base64_decode_step(data.data(), data.size(), bytes.data(), &state, &save));
  } else {
    bytes.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
      const int high = i + 2 < data.size() ? g_ascii_xdigit_value(data[i + 1]) : -1;
      const int low = i + 2 < data.size() ? g_ascii_xdigit_value(data[i + 2]) : -1;
      if (data[i] == '%' && high >= 0 && low >= 0) {
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
      } else {
        bytes.push_back(static_cast<uint8_t>(data[i]));
      }
    }
  }
  const StillHeader header = readStillHeader(bytes);
  if (!header.sized()) return std::nullopt;
  static constexpr std::pair<StillFormat, std::string_view> kTypes[] = {
      {StillFormat::Png, "image/png"},   {StillFormat::Jpeg, "image/jpeg"},
      {StillFormat::Jpeg, "image/jpg"},  {StillFormat::Jpeg, "image/pjpeg"},
      {StillFormat::Gif, "image/gif"},   {StillFormat::Bmp, "image/bmp"},
      {StillFormat::Bmp, "image/x-bmp"}, {StillFormat::Bmp, "image/x-ms-bmp"},
      {StillFormat::Tiff, "image/tiff"}, {StillFormat::WebP, "image/webp"}};
  // No type, or the one a data address has when none is given, lets gdk-pixbuf sniff.
  const bool sniffed = type.empty() || type == "text/plain";
  if (!sniffed && std::none_of(std::begin(kTypes), std::end(kTypes), [&](const auto& known) {
        return known.first == header.format && known.second == type;
      }))
    return std::nullopt;
  double pixels = static_cast<double>(header.width) * static_cast<double>(header.height);
  if (header.format == StillFormat::Gif) {
    // The frames are counted through the whole animation.
    pixels = gifPixels(bytes, pixels);
  }
  if (header.format == StillFormat::Png && !pngChunksWeighable(bytes)) return std::nullopt;
  if (header.format == StillFormat::Jpeg && hasTooManyJpegScans(bytes)) return std::nullopt;
  return pixels;
}

}  // namespace Media::SvgWeight::detail
