// Decodes the input into a small scene of the real built-in effects and renders a few of its
// frames, and their sound, through the real render service on the software rasterizer. The
// root scene (64 x 48) and a nested scene of the same size each get up to a few objects:
// inputs with filters and an output, filter objects, and controls (group and camera
// controls, the scene change, the part filter), with clipping, midpoints and item values
// taken from the input. A frame or a sound request must end, drawn or failed with an error
// text, within a bound: one that does not, or fails without a text, aborts with a message
// naming the frame. The services and the graphics device are made once per process; the
// scenes and the caches of their pictures and sound are emptied before every input.
//
// Input layout: the first frame and the frame count, then per object a head byte (kind and
// scene), layer, start, length, the kind's pick, the filter count and picks, an output flag
// and pick, flags, and a count of item bytes followed by them: one for each item of the chain
// in order (items past them, and those given a byte below 0x20, keep their defaults).
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/headless_editor.h"
#include "builtin/filter/blur_filter.h"
#include "builtin/filter/border_filter.h"
#include "builtin/filter/flash_filter.h"
#include "builtin/filter/builtin_transition_filters.h"
#include "edit/object.h"
#include "effect/effect_item_check.h"
#include "effect/effect_item_color.h"
#include "effect/effect_item_integer.h"
#include "effect/effect_item_number.h"
#include "effect/effect_item_select.h"
#include "effect/effect_menu_define.h"
#include "fuzz/fuzz_support.h"
#include "gpu/render_buffer.h"
#include "gpu/resource/transition_filters.h"
#include "gpu/resource/transition_pictures.h"
#include "media/audio/audio_buffer.h"
#include "render/cache_transition_pictures.h"
#include "render/render_audio_worker.h"
#include "render/render_video_worker.h"
#include "system/file.h"

namespace {

using FuzzSupport::fail;

constexpr int kSize[2] = {64, 48};
constexpr int kNestedScene = 1;
constexpr int kMaxObjects = 6;
constexpr int kLayers = 6;
constexpr int kFrames = 8;  // objects start and last within the first frames
// At most this many item bytes per object; an item byte below kKeep keeps its default.
constexpr size_t kMaxItemBytes = 48;
constexpr uint8_t kKeep = 0x20;
constexpr double kBorderSize = 25;  // the largest outline (see placeObject)
// How long a frame or its sound may take before it counts as one that hangs: far above what
// the slowest built-in effect takes on a 64 x 48 frame, also with the sanitizers on a loaded
// machine of two cores, where the software rasterizer is several times slower than here.
constexpr auto kBound = std::chrono::seconds(60);

// The input, read a byte at a time; zeros once it is used up.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool more() const { return position_ < size_; }
  uint8_t next() { return more() ? data_[position_++] : 0; }
  // An index below `count` (> 0).
  size_t pick(size_t count) { return next() % count; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// The values the items take: zero, small values either way, fractions and the ends of the
// usual percent and angle ranges. Sizes stay moderate on purpose: the cost of a frame grows
// with the area of its pictures (up to 16384 x 16384 by design), and on the software
// rasterizer a large outline or a huge text alone takes minutes a frame, which would hide
// the faults this target looks for behind the frame bound.
constexpr double kNumbers[] = {0, 1, -1, 0.5, 2, 5, 10, 25, 50, 100, -100, 360, -360, 0.01, 33.3, 99.99, 7, -7};
constexpr int kIntegers[] = {0, 1, 2, 3, 4, 5, 7, 10, -1, -10, 50, -50};
constexpr uint32_t kColours[] = {0x000000, 0xffffff, 0xff0000, 0x00ff00, 0x0000ff, 0x808080};
const char* const kTexts[] = {
    "",  "A", "Velumo", "<s40>big<#ff0000>red<#>", "<p10,10>at<r>", "two\nlines", "<s1>", "<s120>large",
    "<#zzzzzz>bad", "<p-40,30>off", "\t", "日本語",
};

// A program folder with the installed settings, a small picture and a short sound.
class MediaFolder {
 public:
  MediaFolder() : folder_("render_scene_fuzz") {
    for (const char* conf : {"system.conf", "style.conf", "effect.conf"}) copySetting(conf);
    image_ = folder_.path() + "/picture.bmp";
    sound_ = folder_.path() + "/sound.wav";
    writeFile(image_, bitmap());
    writeFile(sound_, wave());
  }
  const std::string& image() const { return image_; }
  const std::string& sound() const { return sound_; }
  std::string missing() const { return folder_.path() + "/missing.png"; }

 private:
  void copySetting(const char* name) {
    const std::string source = std::string(VELUMO_SOURCE_DIR) + "/app/settings/" + name;
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) fail("the installed settings cannot be read");
    std::string text;
    char block[4096];
    for (size_t read; (read = std::fread(block, 1, sizeof block, in)) > 0;) text.append(block, read);
    std::fclose(in);
    writeFile(folder_.path() + "/" + name, text);
  }
  static void writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) fail("a file cannot be written");
    std::fclose(out);
  }
  static void put(std::string& bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  }
  // 8 x 8 pixels of 24 bits, a gradient.
  static std::string bitmap() {
    std::string bytes = "BM";
    put(bytes, 54 + 8 * 8 * 3, 4);
    put(bytes, 0, 4);
    put(bytes, 54, 4);
    put(bytes, 40, 4);
    put(bytes, 8, 4);
    put(bytes, 8, 4);
    put(bytes, 1, 2);
    put(bytes, 24, 2);
    put(bytes, 0, 4);
    put(bytes, 8 * 8 * 3, 4);
    put(bytes, 2835, 4);
    put(bytes, 2835, 4);
    put(bytes, 0, 4);  // colours in the palette
    put(bytes, 0, 4);  // important colours
    for (int i = 0; i < 8 * 8; ++i) put(bytes, static_cast<uint32_t>(i * 4) * 0x010101u, 3);
    return bytes;
  }
  // A second of 16-bit stereo at 48 kHz, a saw tone.
  static std::string wave() {
    constexpr uint32_t kRate = 48000;
    constexpr uint32_t kData = kRate * 4;
    std::string bytes = "RIFF";
    put(bytes, 36 + kData, 4);
    bytes += "WAVEfmt ";
    put(bytes, 16, 4);
    put(bytes, 1, 2);
    put(bytes, 2, 2);
    put(bytes, kRate, 4);
    put(bytes, kRate * 4, 4);
    put(bytes, 4, 2);
    put(bytes, 16, 2);
    bytes += "data";
    put(bytes, kData, 4);
    for (uint32_t i = 0; i < kRate; ++i) {
      const uint32_t sample = (i * 300) & 0xffff;
      put(bytes, sample, 2);
      put(bytes, sample ^ 0x8000, 2);
    }
    return bytes;
  }

  FuzzSupport::ProgramFolder folder_;
  std::string image_;
  std::string sound_;
};

// How a request ended, filled on the render worker's request thread.
struct Outcome {
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;

  void end() {
    std::lock_guard lock(mutex);
    ended = true;
    changed.notify_all();
  }
  // A failed request must say why: an exception with a text.
  void failed(const char* what, int frame, std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
      std::fprintf(stderr, "%s %d failed without an exception\n", what, frame);
      fail("a request failed without its error text");
    } catch (const std::exception& exception) {
      if (std::strlen(exception.what()) == 0) {
        std::fprintf(stderr, "%s %d failed with an empty error text\n", what, frame);
        fail("a request failed without its error text");
      }
    } catch (...) {
      std::fprintf(stderr, "%s %d failed with something that is no exception\n", what, frame);
      fail("a request failed without its error text");
    }
    end();
  }
  void wait(const char* what, int frame) {
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, kBound, [this] { return ended; })) {
      std::fprintf(stderr, "%s %d neither finished nor failed within %lld seconds\n", what, frame,
                   static_cast<long long>(kBound.count()));
      std::abort();
    }
  }
};

class World {
 public:
  World() {
    System::Log::setOutput(System::Log::discardOutput);
    Resource::setTransitionFilters(&transitionFilters_);
    Resource::setTransitionPictures(&transitionPictures_);
    Edit::EditService& edit = *Edit::EditService::instance();
    edit.setCurrentScene(kNestedScene);  // made when first made current
    if (!edit.getScene(kNestedScene)) fail("the nested scene cannot be made");
    edit.setCurrentScene(0);
    for (int id : {0, kNestedScene}) {
      edit.getScene(id)->width = kSize[0];
      edit.getScene(id)->height = kSize[1];
    }
    const Effect::EffectService& registry = *Effect::EffectService::instance();
    auto names = [&](uint8_t type) {
      std::vector<std::string> list;
      for (const Effect::EffectMenuDefine* entry : registry.getEffectList(type, 0, 0))
        if (entry->getEffectType() == type) list.emplace_back(entry->getName());
      if (list.empty()) fail("the registry lists no kind of an effect type");
      return list;
    };
    inputs_ = names(Effect::EffectType::Input);
    outputs_ = names(Effect::EffectType::Output);
    filters_ = names(Effect::EffectType::Filter);
    controls_ = names(Effect::EffectType::Control);
  }
  ~World() {
    Resource::setTransitionPictures(nullptr);
    Resource::setTransitionFilters(nullptr);
  }

  void run(Bytes& bytes) {
    reset();
    const int first = static_cast<int>(bytes.pick(kFrames));
    const int count = 1 + static_cast<int>(bytes.pick(3));
    for (int placed = 0; placed < kMaxObjects && bytes.more(); ++placed) placeObject(bytes);
    Edit::EditService& edit = *Edit::EditService::instance();
    for (int id : {0, kNestedScene}) edit.getScene(id)->update();
    for (int frame = first; frame < first + count; ++frame) {
      renderFrame(frame);
      renderSound(frame);
    }
  }

 private:
  // Empties both scenes and forgets the pictures and sound cached for them, so that no
  // input sees what an earlier one made.
  static void reset() {
    Edit::EditService& edit = *Edit::EditService::instance();
    edit.clearSelection(false);
    for (int id : {0, kNestedScene}) {
      Edit::Scene& scene = *edit.getScene(id);
      scene.focusObject.reset();
      scene.clear();
      Cache::CacheService::instance()->image().forgetScene(id);
      Cache::CacheService::instance()->audio().forgetScene(id);
    }
    edit.setCurrentScene(0);
  }

  void placeObject(Bytes& bytes) {
    const uint8_t head = bytes.next();
    Edit::Scene& scene = *Edit::EditService::instance()->getScene((head & 4) ? kNestedScene : 0);
    const int layer = static_cast<int>(bytes.pick(kLayers));
    const int start = static_cast<int>(bytes.pick(kFrames));
    const int end = start + static_cast<int>(bytes.pick(kFrames));
    const std::vector<std::string>& kinds =
        (head & 3) == 1 ? filters_ : (head & 3) == 2 ? controls_ : inputs_;
    const std::string& kind = kinds[bytes.pick(kinds.size())];
    std::shared_ptr<Edit::Object> object;
    try {
      object = scene.createObject(kind, layer, start, end);
    } catch (const std::exception&) {
      return;  // the place is taken, or the kind needs what this object is not
    }
    const int filterCount = static_cast<int>(bytes.pick(4));
    bool rays = false;
    for (int i = 0; i < filterCount; ++i) {
      const std::string& name = filters_[bytes.pick(filters_.size())];
      // A flash or radial blur samples every pixel along a ray as long as the picture, after
      // one that grew it by 4 or 5 times each way: on an 800 x 400 waveform, two flashes take
      // 20 s a frame on the software rasterizer. One a chain.
      const bool ray = name == Effect::FlashFilter::kName || name == Effect::BlurFilter::kName;
      if (ray && rays) continue;
      rays = rays || ray;
      addEffect(*object, name);
    }
    if (bytes.next() & 1) addEffect(*object, outputs_[bytes.pick(outputs_.size())]);
    const uint8_t flags = bytes.next();
    object->clipping = flags & 1;
    object->camera = (flags & 2) ? 0 : 1;
    if ((flags & 4) && end > start + 1) object->addSection(start + (end - start) / 2, nullptr);
    // The items' bytes, counted, so that the next object's bytes follow them whatever the chain.
    std::vector<uint8_t> values(bytes.pick(kMaxItemBytes + 1));
    for (uint8_t& value : values) value = bytes.next();
    size_t used = 0;
    bool filtered = false;
    for (const std::shared_ptr<Effect::EffectBase>& effect : object->effects) {
      for (Effect::EffectItem* item : effect->items)
        if (used < values.size()) setItem(*item, values[used++]);
      // The flash and the radial blur grow their picture by a factor (up to 4 and 5 times each
      // way) and sample it along rays as long as the picture: after anything that made the
      // picture larger they compound, so that three flashes on the 64 x 48 frame draw 4096 x
      // 3072 pixels of 1280 samples each, and a glow of range 250 before one flash 2256 x 2192,
      // near a minute a frame on the software rasterizer. One may grow only as the first
      // filter of its chain, on the picture no filter changed.
      if (Effect::EffectItemCheck* fixed = growingFixedSize(*effect); fixed && filtered)
        fixed->value = true;
      filtered = filtered || effect->effectType == Effect::EffectType::Filter;
      // The outline reads, for every pixel of its grown picture, the neighbours of its window
      // (up to 80 x 80) that lie on the picture, and stops once they fill it; a soft outline
      // (blur near 100) never fills, so that a size of a few hundred around a large figure
      // still takes tens of seconds a frame on the software rasterizer: kept small here so
      // that the bound catches frames that hang.
      if (auto* border = dynamic_cast<Effect::BorderFilter*>(effect.get()))
        for (int index = 0; index < 4; ++index)
          border->size.setValue(std::min(border->size.getDisplayValue(index), kBorderSize), index);
      effect->updateItemState();
    }
  }

  // The "サイズ固定" check of an effect that grows its picture by a factor, or null.
  static Effect::EffectItemCheck* growingFixedSize(Effect::EffectBase& effect) {
    if (auto* flash = dynamic_cast<Effect::FlashFilter*>(&effect)) return &flash->fixedSize;
    if (auto* radial = dynamic_cast<Effect::BlurFilter*>(&effect)) return &radial->fixedSize;
    return nullptr;
  }

  static void addEffect(Edit::Object& object, const std::string& name) {
    try {
      object.setEffectByName(name, nullptr);
    } catch (const std::exception&) {
      // The chain does not take this kind; it stays as it was.
    }
  }

  // Sets the item from the next byte as a project file could: numbers within their range,
  // a choice among the item's choices, texts and paths as its text form.
  void setItem(Effect::EffectItem& item, uint8_t byte) {
    if (byte < kKeep) return;
    const size_t value = byte - kKeep;
    try {
      if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(&item)) {
        for (int index = 0; index < 4; ++index)
          number->setValue(kNumbers[(value + static_cast<size_t>(index) * (value >> 3)) % std::size(kNumbers)],
                           index);
      } else if (auto* integer = dynamic_cast<Effect::EffectItemInteger*>(&item)) {
        integer->fromString(std::to_string(kIntegers[value % std::size(kIntegers)]));
      } else if (auto* check = dynamic_cast<Effect::EffectItemCheck*>(&item)) {
        check->value = (value & 1) != 0;
      } else if (auto* select = dynamic_cast<Effect::EffectItemSelect*>(&item)) {
        if (select->list && !select->list->entries.empty()) {
          auto entry = select->list->entries.begin();
          std::advance(entry, static_cast<std::ptrdiff_t>(value % select->list->entries.size()));
          select->value = entry->first;
        }
      } else if (auto* colour = dynamic_cast<Effect::EffectItemColor*>(&item)) {
        colour->setRgb(kColours[value % std::size(kColours)]);
      } else if (item.getFilePath()) {
        const std::string paths[] = {"", folder_.image(), folder_.sound(), folder_.missing()};
        item.setFilePath(paths[value % std::size(paths)]);
      } else {
        item.fromString(kTexts[value % std::size(kTexts)]);
      }
    } catch (const std::exception&) {
      // A text form the item refuses leaves it as it was.
    }
  }

  static void renderFrame(int frame) {
    auto outcome = std::make_shared<Outcome>();
    Render::RenderService::Get().video().requestRenderingFrame(
        3, frame,
        [outcome](int, Media::RenderBuffer& buffer, Anchor::AnchorList*) {
          buffer.readBack();
          outcome->end();
        },
        [outcome](int done, std::exception_ptr failure) { outcome->failed("frame", done, failure); });
    outcome->wait("frame", frame);
  }

  static void renderSound(int frame) {
    auto outcome = std::make_shared<Outcome>();
    Render::RenderService::Get().audio().requestRenderingAudio(
        3, frame,
        [outcome](int, Media::AudioBuffer& audio) {
          for (int channel = 0; channel < audio.channels(); ++channel)
            for (int i = 0; i < audio.sampleCount(); ++i)
              if (!std::isfinite(audio.getChannelData(channel)[i])) fail("the sound holds a sample that is no number");
          outcome->end();
        },
        [outcome](int done, std::exception_ptr failure) { outcome->failed("the sound of frame", done, failure); });
    outcome->wait("the sound of frame", frame);
  }

  MediaFolder folder_;
  Bench::HeadlessEditor editor_;
  Effect::BuiltinTransitionFilters transitionFilters_;
  Render::CacheTransitionPictures transitionPictures_;
  std::vector<std::string> inputs_;
  std::vector<std::string> outputs_;
  std::vector<std::string> filters_;
  std::vector<std::string> controls_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  Bytes bytes(data, size);
  world.run(bytes);
  return 0;
}
