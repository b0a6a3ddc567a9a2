#include "builtin/input/text_input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "builtin/choice_lists.h"
#include "builtin/input/shown_part.h"
#include "builtin/input/text_input_layout.h"
#include "edit/object.h"
#include "effect/edit_access.h"
#include "effect/script_host.h"
#include "effect/unread_file_notice.h"
#include "gpu/resource_buffer.h"
#include "render/effect_chain.h"
#include "system/exception.h"
#include "system/log.h"
#include "system/object_run_budget.h"
#include "system/quit_deadline.h"
#include "system/text.h"

namespace Effect {

namespace {

constexpr const char* kScriptPlace = "Effect::TextInput::expandScript";
constexpr const char* kDrawPlace = "Effect::TextInput::inputVideo";
constexpr const char* kTooLong =
    "the object's text took longer to lay out and draw than the object's run may take";
constexpr const char* kTooLarge =
    "the object's text makes a picture larger than such a text may have";
// How far past the part of a text that shows its glyphs are drawn, at most (image pixels); the
// working picture that holds them has at most four times the pixels a text's picture may have.
constexpr double kMostGlyphReach = 2048.0;
// The box for a text that is not drawn; "%s" takes the objects.
constexpr const char* kNotDrawn =
    "テキストが大きすぎるため描画できません。文字サイズか文字数を減らすか、フィルタを外してください\n%s";
// The box for a text whose layout and drawing took longer than its object's time.
constexpr const char* kNotDrawnInTime =
    "テキストの描画に時間がかかりすぎたため、一部だけを描画しました。文字サイズか文字数を減らしてください\n%s";

constexpr std::array<TextInput::Alignment, 18> kAlignments{{
    {-0.5f, -0.5f, 0.0f, false},  // 左寄せ[上]
    {0.0f, -0.5f, 0.5f, false},   // 中央揃え[上]
    {0.5f, -0.5f, 1.0f, false},   // 右寄せ[上]
    {-0.5f, 0.0f, 0.0f, false},   // 左寄せ[中]
    {0.0f, 0.0f, 0.5f, false},    // 中央揃え[中]
    {0.5f, 0.0f, 1.0f, false},    // 右寄せ[中]
    {-0.5f, 0.5f, 0.0f, false},   // 左寄せ[下]
    {0.0f, 0.5f, 0.5f, false},    // 中央揃え[下]
    {0.5f, 0.5f, 1.0f, false},    // 右寄せ[下]
    {0.5f, -0.5f, 0.0f, true},    // 縦書 上寄[右]
    {0.5f, 0.0f, 0.5f, true},     // 縦書 中央[右]
    {0.5f, 0.5f, 1.0f, true},     // 縦書 下寄[右]
    {0.0f, -0.5f, 0.0f, true},    // 縦書 上寄[中]
    {0.0f, 0.0f, 0.5f, true},     // 縦書 中央[中]
    {0.0f, 0.5f, 1.0f, true},     // 縦書 下寄[中]
    {-0.5f, -0.5f, 0.0f, true},   // 縦書 上寄[左]
    {-0.5f, 0.0f, 0.5f, true},    // 縦書 中央[左]
    {-0.5f, 0.5f, 1.0f, true},    // 縦書 下寄[左]
}};

constexpr std::array<TextInput::Decoration, 7> kDecorations{{
    {0.0f, 0.0f, true},     // 標準文字
    {0.0f, 1.0f, true},     // 影付き文字
    {0.0f, 0.5f, true},     // 影付き文字(薄)
    {0.15f, 0.0f, true},    // 縁取り文字
    {0.075f, 0.0f, true},   // 縁取り文字(細)
    {0.225f, 0.0f, true},   // 縁取り文字(太)
    {0.075f, 0.0f, false},  // 縁取り文字(角)
}};

template <std::size_t N, class T>
const T& entryOf(const std::array<T, N>& table, int value) {
  return value >= 0 && static_cast<std::size_t>(value) < N ? table[static_cast<std::size_t>(value)]
                                                           : table[0];
}

Media::ColorF colorOf(const EffectItemColor& item) {
  return {item.red / 255.0f, item.green / 255.0f, item.blue / 255.0f, 1.0f};
}

// Seconds from the object's first frame to the context's instant.
double secondsSinceStart(const EffectContext& context) {
  const MediaTime::Timing timing = editAccess().sceneTiming(context.scene);
  if (!timing.isUsable()) return 0.0;
  return timing.seconds(context.time - context.objectFrames.start);
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// The text as one line of the timeline: cut to its first characters, line feeds shown as a
// return sign and the other control characters as spaces.
std::string shortenedText(const std::string& text) {
  std::u16string wide = System::utf8ToUtf16(text);
  const bool cut = wide.size() > TextInput::kDisplayNameLength;
  if (cut) {
    wide.resize(TextInput::kDisplayNameLength);
    // Half a surrogate pair is no character.
    if (isHighSurrogate(wide.back())) wide.pop_back();
  }
  for (char16_t& unit : wide) {
    if (unit == u'\n')
      unit = u'\u23CE';
    else if (unit < 0x20)
      unit = u' ';
  }
  std::string shown = System::utf16ToUtf8(wide);
  if (cut) shown += "...";
  return shown;
}

// The size a text's picture is made at, and the share of the measured size it draws at.
struct PictureSize {
  int32_t width, height;
  double scale;
};

// The measured size when it is within the bounds; otherwise the largest picture of the same
// shape within them, which the text is drawn into whole at a smaller scale.
PictureSize pictureSizeOf(int32_t width, int32_t height) {
  const double w = width;
  const double h = height;
  const double side = TextInput::kMostPictureSide;
  const double scale =
      std::min({1.0, side / w, side / h,
                std::sqrt(static_cast<double>(TextInput::kMostPicturePixels) / (w * h))});
  if (scale >= 1.0) return {width, height, 1.0};
  // Whole pixels within the bounds, and the scale that fits the whole text into them.
  const int32_t most = TextInput::kMostPictureSide;
  const auto wholeWithin = [most](double pixels, int32_t bound) {
    return std::clamp(static_cast<int32_t>(std::ceil(pixels - 1e-6)), 1, std::min(bound, most));
  };
  const int32_t boundWidth = wholeWithin(std::floor(w * scale), most);
  const int32_t boundHeight = wholeWithin(std::floor(h * scale), most);
  const double fitted = std::min(boundWidth / w, boundHeight / h);
  return {wholeWithin(w * fitted, boundWidth), wholeWithin(h * fitted, boundHeight), fitted};
}

}  // namespace

bool TextInput::pictureWithinBounds(int64_t width, int64_t height) {
  return width <= kMostPictureSide && height <= kMostPictureSide &&
         width * height <= kMostPicturePixels;
}

TextInput::Alignment TextInput::alignmentOf(int value) { return entryOf(kAlignments, value); }

TextInput::Decoration TextInput::decorationOf(int value) { return entryOf(kDecorations, value); }

TextInput::TextInput()
    : ScriptEffect(kName, EffectType::Input, MediaType::Video, ""),
      size(items, "サイズ", 40.0, 1.0, 1000.0, 0.01),
      spacing(items, "字間", 0.0, -100.0, 100.0, 0.01),
      lineSpacing(items, "行間", 0.0, -100.0, 100.0, 0.01),
      displaySpeed(items, "表示速度", 0.0, 0.0, 100.0, 0.01),
      font(items, "フォント", nullptr),
      textColor(items, "文字色", 0xFFFFFF),
      shadowColor(items, "影・縁色", 0x000000),
      decoration(items, "文字装飾", 0, TextStyleList(), 0.0f, 0.4f),
      alignment(items, "文字揃え", 0, TextAlignList(), 0.4f, 0.8f),
      bold(items, "B", false, 0.8f, 0.9f),
      italic(items, "I", false, 0.9f, 1.0f),
      text(items, "テキスト", ""),
      perCharacter(items, "文字毎に個別オブジェクト", false),
      alongPath(items, "移動座標上に表示", false),
      autoLength(items, "オブジェクトの長さを自動調節", false) {
  displaySpeed.notify = text.notify = perCharacter.notify = autoLength.notify = true;
}

std::shared_ptr<EffectBase> TextInput::create() const { return std::make_shared<TextInput>(); }

std::string TextInput::expandScript(EffectContext* context, std::string_view block) {
  const std::string script = !block.empty() && block.front() == '='
                                 ? "mes(" + std::string(block.substr(1)) + ")"
                                 : std::string(block);
  const uint64_t cutShort = System::ObjectRunBudget::runsCutShort();
  try {
    return scriptHost().runTextBlock(*this, context, script);
  } catch (const System::ObjectRunBudget::HeldElsewhere& e) {
    // The block's engine is held by a run stuck in a call: an exported frame fails rather
    // than lose the block's text; the preview draws the text without it.
    if (System::ObjectRunBudget::failsWhole()) throw;
    System::Log::warn(kScriptPlace, "script exception: %s", e.what());
  } catch (const std::exception& e) {
    // A run given up with its frame (the preview moved on) did not fail by itself, nor one
    // cut at the short time the window's thread gives it (the text is then measured on
    // another thread, with the whole time).
    if (System::ObjectRunBudget::cancelled())
      System::Log::verbose(kScriptPlace, "script given up with its frame: %s", e.what());
    else if (System::ObjectRunBudget::threadLimit() &&
             System::ObjectRunBudget::runsCutShort() != cutShort)
      System::Log::verbose(kScriptPlace, "script cut at the window's short try: %s", e.what());
    else
      System::Log::warn(kScriptPlace, "script exception: %s", e.what());
  } catch (...) {
    System::Log::warn(kScriptPlace, "script exception: %s", "unknown exception");
  }
  return {};
}

std::string TextInput::expandScripts(EffectContext* context, bool* ranBlocks) {
  const std::string& source = text.value;
  std::string expanded;
  // What the first run of each block printed.
  std::unordered_map<std::string_view, std::string> printed;
  std::size_t from = 0;
  std::size_t copied = 0;  // the source up to here is in `expanded`
  // The blocks of the text share one run's time, also where the text is laid out outside a
  // frame's draw (its length measured): a thousand looping blocks cost one budget.
  const System::ObjectRunBudget scripts;
  for (;;) {
    const std::size_t open = source.find("<?", from);
    if (open == std::string::npos) break;
    const std::size_t close = source.find("?>", open + 2);
    if (close == std::string::npos) break;
    const std::string_view whole(source.data() + open, close + 2 - open);
    // A block never spans a NUL; the search goes on from the next character.
    if (whole.find('\0') != std::string_view::npos) {
      from = open + 1;
      continue;
    }
    if (ranBlocks) *ranBlocks = true;
    // Every copy runs, in its order; the first run's text stands in every place.
    std::string shown = expandScript(context, whole.substr(2, whole.size() - 4));
    auto found = printed.find(whole);
    if (found == printed.end()) found = printed.emplace(whole, std::move(shown)).first;
    // What the blocks print is laid out with the rest of the text: bounded, so that a block
    // repeated many times cannot make a text of gigabytes.
    if (expanded.size() + (open - copied) + found->second.size() > source.size() + kMostScriptText)
      throw System::makeException(kScriptPlace, "text printed by script blocks too long.",
                                  std::to_string(kMostScriptText) + " bytes at most");
    expanded.append(source, copied, open - copied);
    expanded += found->second;
    copied = from = close + 2;
  }
  expanded.append(source, copied, std::string::npos);
  return expanded;
}

void TextInput::prepareLayout(Layout& layout, EffectContext* context) {
  const auto number = [context](const EffectItemNumber& item) {
    return context ? item.getValue(*context) : item.getDisplayValue(0);
  };
  layout.text = System::utf8ToUtf16(expandScripts(context));
  // A font the list does not hold fails the object (the item's text form would be empty,
  // which is the default family).
  const auto fonts = font.list ? font.list : EffectItemFontSelect::getFontList();
  if (!fonts->entries.contains(font.value)) throw std::out_of_range("invalid map<K, T> key");
  layout.family = System::utf8ToUtf16(font.toString());
  layout.alignment = alignmentOf(alignment.value);
  const Decoration decorated = decorationOf(decoration.value);

  Media::TextDraw& draw = layout.draw;
  draw.text = layout.text.c_str();
  draw.currentTime = context ? secondsSinceStart(*context) : 0.0;
  draw.vertical = layout.alignment.vertical;
  draw.lineAlignment = layout.alignment.lineAlignment;
  draw.characterSpacing = static_cast<float>(number(spacing));
  draw.lineSpacing = static_cast<float>(number(lineSpacing));
  draw.baseFamily = layout.family.c_str();
  draw.baseSize = static_cast<float>(number(size));
  draw.bold = bold.value;
  draw.italic = italic.value;
  draw.baseColor = colorOf(textColor);
  draw.baseEdgeColor = colorOf(decoration.value != 0 ? shadowColor : textColor);
  draw.edgeRatio = decorated.outline;
  draw.shadowAlpha = decorated.shadow;
  draw.roundedEdge = decorated.roundJoins;
  draw.displaySpeed = number(displaySpeed);
  // Every text is laid out and drawn within the object's time, as its blocks' runs are: 38
  // bytes of code print a hundred thousand size tags, whose layout and drawing took 48 s and
  // half a gigabyte, and the same tags typed or loaded from a project file took 18 s and
  // 525 MB. On a thread that waits on nothing long (the window's) its time is that thread's.
  // Any text stops when its frame is given up or the program ends.
  // Blocks that ran out the object's time (a loop, cut short) printed nothing of theirs: on a
  // thread that waits on nothing, the rest of the text is laid out and drawn within a run's
  // time of its own, as it was before the blocks counted against it.
  const bool ownTime =
      !System::ObjectRunBudget::threadLimit() && System::ObjectRunBudget::spent(true);
  const auto ownEnd = std::chrono::steady_clock::now() + System::ObjectRunBudget::wholeRun();
  draw.stop = [ownTime, ownEnd] {
    if (!ownTime) return System::ObjectRunBudget::spent(true);
    return System::ObjectRunBudget::spent(false) || std::chrono::steady_clock::now() >= ownEnd;
  };
  draw.measure();
}

std::string TextInput::objectNamed(const EffectContext& context) const {
  const int layer = context.object ? context.object->layer : -1;
  return "layer " + std::to_string(layer + 1) + ": " + getDisplayName();
}

void TextInput::noteStopped(const EffectContext& context) const {
  if (System::ObjectRunBudget::cancelled() || System::quitAsked()) {
    System::Log::verbose(kDrawPlace, "text given up with its frame");
    return;
  }
  const std::string object = objectNamed(context);
  if (System::ObjectRunBudget::failsWhole())
    throw System::makeException(kDrawPlace, kTooLong, object);
  // Told once in a box for each object of the project opened (and in the log every frame).
  static UnreadFileNotice notice;
  notice.tell({object}, kNotDrawnInTime, kDrawPlace);
  System::Log::warn(kDrawPlace, "%s: it is drawn only in part (%s)", kTooLong, object.c_str());
}

void TextInput::noteTooLarge(const EffectContext& context, int32_t width, int32_t height) const {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  // The object by its layer and its text as the timeline shows it.
  const std::string object = objectNamed(context);
  if (System::ObjectRunBudget::failsWhole())
    throw System::makeException(kDrawPlace, kTooLarge, size + ", " + object);
  // Told once in a box for each object of the project opened (and in the log).
  static UnreadFileNotice notice(true);
  notice.tell({object}, kNotDrawn, kDrawPlace);
  System::Log::warn(kDrawPlace, "%s: %s (%s)", kTooLarge, size.c_str(), object.c_str());
}

OwnedImage TextInput::inputVideo(EffectContext& context) {
  context.wholePicture.reset();
  if (text.value.empty()) return {};
  Layout layout;
  prepareLayout(layout, &context);
  if (layout.draw.stopped) {
    noteStopped(context);
    return {};
  }
  if (perCharacter.value) {
    drawCharacters(context, layout);
    if (layout.draw.stopped) noteStopped(context);
    return {};
  }
  const int32_t width = layout.draw.imageWidth();
  const int32_t height = layout.draw.imageHeight();
  if (width <= 0 || height <= 0) return {};
  // The alignment's corner (or edge, or middle) of the text is the object's position.
  const double wholeCenterX = static_cast<double>(width) * layout.alignment.fx;
  const double wholeCenterY = static_cast<double>(height) * layout.alignment.fy;
  // A text's picture is bounded as a script run's memory is, whoever wrote the text: a few
  // bytes (a position tag far off, size tags) would make a picture of 16384 x 16384, 2 GB,
  // and a ticker or a credit roll is wider or taller than the largest image. A text past the
  // bounds is drawn only where it can show in the frame, at its own scale, with as much
  // around it as its filters read (a shadow's offset, a blur's radius), taken back through a
  // resize to the text's own pixels: what it takes is bounded by the frame, not by what it
  // claims.
  PictureRect part{0, 0, width, height};
  bool cut = false;
  const std::optional<PictureReading> reading =
      pictureWithinBounds(width, height) ? std::nullopt
                                         : Render::Chain::filtersReading(context, width, height);
  const bool inPart = reading.has_value();
  // A text turned to face the camera turns about the centre of the picture it gives: a part
  // would turn about its own centre and land away from where that part of the whole lies.
  const bool facesCamera =
      context.outputView.cameraControl && context.outputView.billboard == 3;
  if (inPart && !facesCamera) {
    context.outputView.centerX = static_cast<float>(wholeCenterX);
    context.outputView.centerY = static_cast<float>(wholeCenterY);
    if (const std::optional<PictureRect> shown =
            shownPartReading(context, width, height, *reading,
                             PicturePivot{wholeCenterX, wholeCenterY})) {
      if (shown->empty()) return {};
      part = *shown;
      cut = true;
    }
  }
  // Past the bounds still (the shown part of a text made small in a large frame, a text turned
  // to face the camera, or one whose filters need all of it), the picture is drawn whole into a
  // smaller one that the output shows as large as the text is. A text that can be drawn in
  // part is drawn so however small; one whose filters need all of it and would lose more than
  // that much of its sharpness is not drawn, and that is said.
  const PictureSize picture = pictureSizeOf(part.width(), part.height());
  if (!inPart && picture.scale < kLeastPictureScale) {
    noteTooLarge(context, width, height);
    return {};
  }
  auto image = std::make_unique<Media::ResourceBuffer>(picture.width, picture.height);
  image->createRenderTargetView();
  const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  image->clearRenderTarget(transparent);
  if (!cut) {
    context.outputView.centerX = static_cast<float>(image->width()) * layout.alignment.fx;
    context.outputView.centerY = static_cast<float>(image->height()) * layout.alignment.fy;
  } else {
    // The same point of the text stays at the object's position: the part's centre lies off
    // the whole picture's by as much as the pivot moves.
    context.outputView.centerX = static_cast<float>(
        (wholeCenterX + width / 2.0 - (part.left + part.right) / 2.0) * picture.scale);
    context.outputView.centerY = static_cast<float>(
        (wholeCenterY + height / 2.0 - (part.top + part.bottom) / 2.0) * picture.scale);
    layout.draw.originX = part.left;
    layout.draw.originY = part.top;
    // A glyph across the part's edge is drawn whole beyond it, as in the whole picture: the
    // clipping of its outline at an image's edge would shade the pixels inside a little
    // differently. A glyph reaches at most its line's height (and its outline and shadow)
    // past the edge.
    float tallest = 0.0f;
    for (const Media::TextDraw::Line& line : layout.draw.lines)
      tallest = std::max(tallest, line.height);
    const Media::TextDraw& d = layout.draw;
    const double decoration = std::max({d.marginLeft, d.marginRight, d.marginTop, d.marginBottom});
    // The working picture stays within a few of the pictures a text may have.
    const double w = picture.width, h = picture.height;
    const double most = 4.0 * static_cast<double>(kMostPicturePixels);
    const double roomy = (std::sqrt((w + h) * (w + h) - 4.0 * (w * h - most)) - (w + h)) / 4.0;
    layout.draw.bleed = static_cast<uint32_t>(std::clamp(
        std::ceil((tallest + decoration) * picture.scale) + 2.0, 0.0,
        std::min(kMostGlyphReach, std::floor(roomy))));
    context.wholePicture = EffectContext::WholePicture{
        width * picture.scale, height * picture.scale, wholeCenterX * picture.scale,
        wholeCenterY * picture.scale};
  }
  if (picture.scale < 1.0) {
    layout.draw.drawScale = static_cast<float>(picture.scale);
    context.drawnSmaller(picture.scale, picture.scale);
  }
  layout.draw.draw(*image);
  // What was drawn before the stop stays.
  if (layout.draw.stopped) noteStopped(context);
  return adoptBuffer(std::move(image));
}

std::string TextInput::getDisplayName() const {
  if (text.value.empty()) return EffectBase::getDisplayName();
  if (!cachedName_ || cachedNameSource_ != text.value) {
    cachedName_ = shortenedText(text.value);
    cachedNameSource_ = text.value;
  }
  return *cachedName_;
}

void TextInput::updateItemState() { alongPath.shown = perCharacter.value; }

}  // namespace Effect
