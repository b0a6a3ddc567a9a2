#pragma once
// "テキスト": laid-out text; script blocks in it run every frame, and it can be drawn as one
// object per character. It is a script effect, so that its blocks have an engine to run in.
// "文字装飾", "文字揃え", "B" and "I" share one row of the setting window.
//
// The glyphs are laid out and drawn by the text engine (gpu/text/text_draw.h); this effect
// decides what it is handed (the text with its blocks run, the item values at the instant,
// the seconds since the object's start) and what becomes of what it draws: one picture of
// the whole text, or one piece per character that runs through the rest of the object's
// chain, placed where it lies in the text or along the object's movement path.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "effect/effect_item_check.h"
#include "effect/effect_item_color.h"
#include "effect/effect_item_font_select.h"
#include "effect/effect_item_number.h"
#include "effect/effect_item_select.h"
#include "effect/effect_item_text.h"
#include "effect/media_time.h"
#include "effect/script_effect.h"

namespace Media {
class ResourceBuffer;
class TextDraw;
}  // namespace Media

namespace Effect {

class TextInput : public ScriptEffect {
 public:
  static constexpr const char* kName = "テキスト";
  // The display name of a longer text is cut to this many characters.
  static constexpr std::size_t kDisplayNameLength = 100;
  // How much longer than its own text a text may grow by what its script blocks print.
  static constexpr std::size_t kMostScriptText = std::size_t{1} << 20;
  // The most pixels a text's picture may have, whether the user typed the text or its
  // blocks printed it: a 4K frame's (4096 x 2048, 64 MiB at eight bytes a pixel). Its sides
  // are at most the largest image's.
  static constexpr int64_t kMostPicturePixels = int64_t{4096} * 2048;
  static constexpr int32_t kMostPictureSide = 16384;
  // Whether a picture of that size is within the two bounds above.
  static bool pictureWithinBounds(int64_t width, int64_t height);
  // A text whose picture would be larger is drawn whole into a smaller one, shown as large
  // as the text is (less sharp), down to this share of its size; past that it is not drawn.
  static constexpr double kLeastPictureScale = 0.25;

  // How a "文字揃え" value places the text: the anchor factors of its box (-0.5 left or top,
  // 0 centre, 0.5 right or bottom), where short lines align (0 start, 0.5 centre, 1 end) and
  // whether it is written in columns.
  struct Alignment {
    float fx, fy, lineAlignment;
    bool vertical;
  };
  // How a "文字装飾" value decorates the glyphs: the outline width as a share of the size,
  // the shadow's strength, and whether the outline's corners are round.
  struct Decoration {
    float outline, shadow;
    bool roundJoins;
  };
  // A value outside the tables counts as the first entry.
  static Alignment alignmentOf(int value);
  static Decoration decorationOf(int value);

  TextInput();
  std::shared_ptr<EffectBase> create() const override;

  // The picture of the text at the context's instant; no image for an empty text or in the
  // per-character mode, which draws the characters itself.
  OwnedImage inputVideo(EffectContext& context) override;
  // The text shortened for the timeline, or the effect's name for an empty text.
  std::string getDisplayName() const override;
  // Rebuilds the setting window when the per-character mode changes, and fits the object's
  // length to the text's display time when an item changes or the object is cut.
  bool editEvent(EffectEventParam& event) override;
  // "移動座標上に表示" only applies to the per-character mode.
  void updateItemState() override;

  // Runs one script block through the scripting host and gives what it printed; a block
  // that begins with "=" prints the value of the expression after it. A failing block logs
  // a warning and gives nothing. `context` is null while the text is only measured.
  std::string expandScript(EffectContext* context, std::string_view block);
  // The text with every script block "<?" ... "?>" replaced by what it printed. Throws when
  // that makes it longer than its own text by more than kMostScriptText. `ranBlocks`, when
  // given, says whether the text held a block.
  std::string expandScripts(EffectContext* context, bool* ranBlocks = nullptr);

  EffectItemNumber size;
  EffectItemNumber spacing;
  EffectItemNumber lineSpacing;
  EffectItemNumber displaySpeed;
  EffectItemFontSelect font;
  EffectItemColor textColor;
  EffectItemColor shadowColor;
  EffectItemSelectButton decoration;
  EffectItemSelectButton alignment;
  EffectItemCheckButton bold;
  EffectItemCheckButton italic;
  EffectItemText text;
  EffectItemCheck perCharacter;
  EffectItemCheck alongPath;
  EffectItemCheck autoLength;

 private:
  // What the text engine reads through pointers, kept alive while it lays out.
  struct Layout;
  // Fills the engine for the context's instant, or with the first stored values when there
  // is no context, and measures the text. The layout stops part-way (its `stopped`) when the
  // work it serves is given up or the program ends, and when the object's time is up (the
  // window's short time on its thread).
  void prepareLayout(Layout& layout, EffectContext* context);
  // The object as the user finds it: its layer (counted from 1) and its text as the timeline
  // shows it.
  std::string objectNamed(const EffectContext& context) const;
  // After a layout or drawing stopped so: an exported frame (which must be whole) fails with
  // the reason, naming the object; the preview's goes on without the rest of the text, said
  // once in a box for each object and in the log for every frame, unless it was given up.
  void noteStopped(const EffectContext& context) const;
  // A picture of the text of `width` x `height` is past the bounds: an exported frame fails
  // with the reason and the size; the preview's goes on without the text and says so.
  void noteTooLarge(const EffectContext& context, int32_t width, int32_t height) const;
  // The per-character mode: every shown character through the chain and the output.
  void drawCharacters(EffectContext& context, Layout& layout);
  // Fits the object's length to the whole text's display time; false when nothing changed.
  // A text that cannot be laid out is logged and leaves the length as it was.
  bool fitObjectLength(EffectEventParam& event);
  // The whole text's display time in frames of `timing` (at least one); nothing when it
  // takes no time. Throws what the layout throws.
  std::optional<int32_t> lengthInFrames(const MediaTime::Timing& timing);

  // The display name of `cachedNameSource_`, until the next item change.
  mutable std::optional<std::string> cachedName_;
  mutable std::string cachedNameSource_;
};

}  // namespace Effect
