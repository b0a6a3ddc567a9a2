#pragma once
// The command-line numbers the benchmark programs share: whole numbers and frame ranges,
// read the same in every locale.
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace Bench {

// The whole text as a decimal number.
inline bool parseInt(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// "FIRST-LAST" with 0 <= FIRST <= LAST; nothing otherwise.
inline std::optional<std::pair<int, int>> parseFrameRange(std::string_view range) {
  const std::size_t dash = range.find('-');
  int first = 0, last = 0;
  if (dash == std::string_view::npos || !parseInt(range.substr(0, dash), first) ||
      !parseInt(range.substr(dash + 1), last) || first < 0 || last < first)
    return std::nullopt;
  return std::pair(first, last);
}

// The scene and frames a benchmark works on: "--scene N" and "--frames FIRST-LAST".
struct SceneChoice {
  std::optional<int> scene;
  std::optional<std::pair<int, int>> frames;

  enum class Result { NotMine, Taken, Bad };
  // Takes the option at argv[i] and its value (moving i past it) when it is one of the two.
  Result take(int argc, char** argv, int& i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc || (arg != "--scene" && arg != "--frames")) return Result::NotMine;
    const std::string_view value = argv[++i];
    if (arg == "--scene") {
      int number = 0;
      if (!parseInt(value, number)) return Result::Bad;
      scene = number;
    } else {
      frames = parseFrameRange(value);
      if (!frames) return Result::Bad;
    }
    return Result::Taken;
  }
};

// "--image-cache MB": the picture cache's limit for the run, set as the cache size dialog
// sets it. A fresh process fills the cache with new memory, and on a machine where the first
// write to a page is dear that fill can outweigh the rest of the work; a smaller limit shows
// the speed of the pipeline once the cache recycles its frames.
struct CacheChoice {
  std::optional<int> imageCacheMegabytes;

  // Takes the option at argv[i] and its value (moving i past it); a value below 1 is bad.
  SceneChoice::Result take(int argc, char** argv, int& i) {
    if (i + 1 >= argc || std::string_view(argv[i]) != "--image-cache")
      return SceneChoice::Result::NotMine;
    int megabytes = 0;
    if (!parseInt(argv[++i], megabytes) || megabytes < 1) return SceneChoice::Result::Bad;
    imageCacheMegabytes = megabytes;
    return SceneChoice::Result::Taken;
  }
};

// Takes a scene, frame-range or picture-cache option at argv[i] (moving i past its value):
// Taken, NotMine for another argument, Bad for a value that does not read.
inline SceneChoice::Result takeSceneOrCache(SceneChoice& choice, CacheChoice& cache, int argc,
                                            char** argv, int& i) {
  const SceneChoice::Result taken = choice.take(argc, argv, i);
  if (taken != SceneChoice::Result::NotMine) return taken;
  return cache.take(argc, argv, i);
}

}  // namespace Bench
