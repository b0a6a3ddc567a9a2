// What the declarations give a new effect: its items in order with their kinds, values,
// ranges, steps and change notices, for a few kinds that show each sort of declaration;
// the position items that move together; and what every kind's declaration keeps to.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "builtin/audio/audio_volume.h"
#include "builtin/basic/basic_scale.h"
#include "builtin/choice_lists.h"
#include "builtin/control/camera_control.h"
#include "builtin/filter/angle_clip_filter.h"
#include "builtin/filter/bevel_filter.h"
#include "builtin/filter/bloom_filter.h"
#include "builtin/filter/blur_direction_filter.h"
#include "builtin/filter/blur_filter.h"
#include "builtin/filter/bokashi_filter.h"
#include "builtin/filter/bokeh_filter.h"
#include "builtin/filter/border_blur_filter.h"
#include "builtin/filter/border_filter.h"
#include "builtin/filter/chroma_key_filter.h"
#include "builtin/filter/color_change_filter.h"
#include "builtin/filter/color_filter.h"
#include "builtin/filter/color_key_filter.h"
#include "builtin/filter/color_shift_filter.h"
#include "builtin/filter/deinterlace_filter.h"
#include "builtin/filter/diffusion_filter.h"
#include "builtin/filter/displacement_filter.h"
#include "builtin/filter/drop_shadow_filter.h"
#include "builtin/filter/edge_filter.h"
#include "builtin/filter/flash_filter.h"
#include "builtin/filter/glow_filter.h"
#include "builtin/filter/gradation_filter.h"
#include "builtin/filter/line_clip_filter.h"
#include "builtin/filter/luminance_key_filter.h"
#include "builtin/filter/mask_filter.h"
#include "builtin/filter/monochrome_filter.h"
#include "builtin/filter/mosaic_filter.h"
#include "builtin/filter/noise_filter.h"
#include "builtin/filter/noise_reduction_filter.h"
#include "builtin/filter/polar_filter.h"
#include "builtin/filter/raster_filter.h"
#include "builtin/filter/ripple_filter.h"
#include "builtin/filter/shape_filter.h"
#include "builtin/filter/wipe_filter.h"
#include "builtin/input/movie_load.h"
#include "builtin/input/scene_load.h"
#include "builtin/input/text_input.h"
#include "builtin/output/particle_output.h"
#include "builtin/output/video_output.h"
#include "catalogue_test_support.h"
#include "effect/effect_item_color.h"
#include "effect/effect_item_integer.h"
#include "effect/effect_item_number.h"
#include "effect/effect_item_select.h"

namespace {

using namespace Effect;
using TestSupport::CatalogueTest;

// An item as its declaration makes it: the kind code, the name, the value as a project file
// writes it, whether a change reaches the effect, and for number and whole-number items the
// range (display units) and, for numbers, the step.
struct ItemRow {
  // Must match the item's name exactly, and also labels the trace, so a failing check reports
  // which row it came from.
  const char* name;
  // Written as a raw number and not through ItemType, so the tables pin the numeric codes
  // themselves. The gradation's start colour, for instance, is 14 in its table and
  // ItemType::ColorOrNone in the colour test.
  uint8_t code;
  // What toString() must return, character for character. For numbers the decimals follow the
  // step: 40 reads "40.00" at step 0.01, "40.0" at 0.1 and "40" at 1.
  std::string text;
  // Rows that leave this off expect no notice; the check runs for each item, so a declaration that
  // starts to notify needs its row changed too.
  bool notify = false;
  // The range is compared for number and whole-number items only. Checkbox, choice and colour rows
  // leave it off, but a whole-number row without one would expect 0 to 0.
  double minimum = 0.0;
  double maximum = 0.0;
  // Not read for whole-number items, which is why their rows end after the maximum.
  double step = 1.0;
};

// Converts a display value to the whole steps a number item counts in: 500 at step 0.01 gives
// 50000. Steps such as 0.1 and 0.001 have no exact double, so the quotient may land just under the
// whole number; rounding keeps the cast from losing a unit. The largest limit in these tables,
// 20000 at 0.001, gives 20000000 and fits an int.
int stepUnits(double value, double step) { return static_cast<int>(std::lround(value / step)); }

// Compares by position, so swapping two items in a declaration fails even when both are otherwise
// right. It reads the effect's current values, and therefore expects an effect nobody has changed
// since it was built.
void expectItems(const EffectBase& effect, const std::vector<ItemRow>& rows) {
  // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test still
  // runs its remaining checks.
  ASSERT_EQ(effect.items.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ItemRow& row = rows[i];
    const EffectItem& item = *effect.items[i];
    // Names the row in each failure of this pass, since the checks below are the same lines for
    // every item.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(item.name, row.name);
    EXPECT_EQ(item.typeCode, row.code);
    EXPECT_EQ(item.toString(), row.text);
    EXPECT_EQ(item.notify, row.notify);
    // The item's class, not the row's code, decides which limits are compared. An item of neither
    // class is checked by name, code, text and notice alone, and a range in its row would go
    // unnoticed.
    if (const auto* number = dynamic_cast<const EffectItemNumber*>(&item)) {
      // The scale is the number of steps in one display unit: 100 for a step of 0.01, 1000 for
      // 0.001.
      EXPECT_EQ(number->scale(), stepUnits(1.0, row.step));
      // The limits are held in steps as well, so -3600 at step 0.01 must be stored as -360000.
      EXPECT_EQ(number->minimum(), stepUnits(row.minimum, row.step));
      EXPECT_EQ(number->maximum(), stepUnits(row.maximum, row.step));
      // One value, or two for the playback range: each the default.
      ASSERT_FALSE(number->values.empty());
      // An empty list would pass this loop without a single check, hence the assertion before it.
      // The default itself is pinned by the row's text, which was compared above.
      for (int value : number->values) EXPECT_EQ(value, number->defaultValue());
    } else if (const auto* whole = dynamic_cast<const EffectItemInteger*>(&item)) {
      // Whole-number items have no scale, so their limits are compared directly with the row's
      // doubles, which hold such small whole numbers exactly.
      EXPECT_EQ(whole->minimum, row.minimum);
      EXPECT_EQ(whole->maximum, row.maximum);
      EXPECT_EQ(whole->value, whole->defaultValue);
    }
  }
}

TEST_F(CatalogueTest, TheGlowDeclaresItsLightItems) {
  // The catalogue tests all call build() before they ask for a prototype; it also returns the
  // registry, for the tests that create effects.
  build();
  expectItems(prototype<GlowFilter>(), {
                                           {"強さ", 1, "40.00", false, 0, 500, 0.01},
                                           {"拡散", 1, "50", false, 0, 500, 1},
                                           {"角度", 1, "25.00", false, -3600, 3600, 0.01},
                                           {"しきい値", 1, "80.0", false, 0, 200, 0.1},
                                           {"比率", 1, "100.0", false, 0, 100, 0.1},
                                           {"ぼかし", 1, "1", false, 0, 50, 1},
                                           {"形状", 8, "クロス(4本)"},
                                           {"光色", 14, ""},
                                           {"光成分のみ", 2, "0"},
                                           {"サイズ固定", 2, "0"},
                                       });
}

// The shadow starts 40 pixels left and 24 down, at 40 percent, black.
TEST_F(CatalogueTest, TheDropShadowStartsBlackBelowLeft) {
  build();
  // The shadow colour has code 7 and shows black as "000000", whereas the glow's light colour,
  // code 14, shows an empty text when nothing is chosen.
  expectItems(prototype<DropShadowFilter>(), {
                                                 {"X", 1, "-40", false, -1000, 1000, 1},
                                                 {"Y", 1, "24", false, -1000, 1000, 1},
                                                 {"濃さ", 1, "40.0", false, 0, 100, 0.1},
                                                 {"拡散", 1, "10", false, 0, 500, 1},
                                                 {"影色", 7, "000000"},
                                                 {"影を別オブジェクトで描画", 2, "0"},
                                             });
}

// The ripple's height and amplification count may be negative; its width stays at least 1.
TEST_F(CatalogueTest, TheRippleMovesAroundItsCentre) {
  build();
  // Taken as non-const because the position list holds plain EffectItemNumber pointers, and the
  // addresses of a const effect's items would not convert to that type.
  RippleFilter& ripple = prototype<RippleFilter>();
  expectItems(ripple, {
                          {"中心X", 1, "0.0", false, -5000, 5000, 0.1},
                          {"中心Y", 1, "0.0", false, -5000, 5000, 0.1},
                          {"幅", 1, "30.0", false, 1, 400, 0.1},
                          {"高さ", 1, "15.0", false, -400, 400, 0.1},
                          {"速度", 1, "150.0", false, -2000, 2000, 0.1},
                          {"波紋数", 0, "0", false, 0, 100},
                          {"波紋間隔", 0, "0", false, 0, 100},
                          {"増幅減衰回数", 0, "0", false, -100, 100},
                      });
  // Compares addresses in order, so the list must point at this very effect's members; pointers to
  // another instance's items would fail even with equal values.
  EXPECT_EQ(ripple.positionItems, (NumberItemList{&ripple.centerX, &ripple.centerY}));
}

TEST_F(CatalogueTest, TheDisplacementMapStartsAsACircleMovingNothing) {
  build();
  DisplacementFilter& map = prototype<DisplacementFilter>();
  // The five deformation amounts start at zero, which is why nothing moves. The choice of
  // deformation method is the one item here whose change must reach the effect. The aspect ratio
  // has a step of 0.001, finer than the mask's 0.01, so the two rows can't be shared.
  expectItems(map, {
                       {"X", 1, "0.0", false, -5000, 5000, 0.1},
                       {"Y", 1, "0.0", false, -5000, 5000, 0.1},
                       {"回転", 1, "0.00", false, -3600, 3600, 0.01},
                       {"サイズ", 1, "200", false, 0, 4000, 1},
                       {"縦横比", 1, "0.000", false, -100, 100, 0.001},
                       {"ぼかし", 1, "5", false, 0, 1000, 1},
                       {"変形X", 1, "0.00", false, -5000, 5000, 0.01},
                       {"変形Y", 1, "0.00", false, -5000, 5000, 0.01},
                       {"拡大変形", 1, "0.00", false, -5000, 5000, 0.01},
                       {"拡大縦横", 1, "0.000", false, -100, 100, 0.001},
                       {"回転変形", 1, "0.00", false, -5000, 5000, 0.01},
                       {"変形方法", 8, "移動変形", true},
                       {"マップの種類", 15, "円"},
                       {"シーンの長さを合わせる", 2, "0"},
                       {"元のサイズに合わせる", 2, "0"},
                   });
  EXPECT_EQ(map.positionItems, (NumberItemList{&map.x, &map.y}));
}

TEST_F(CatalogueTest, TheNoiseStartsAsStillType1AtFullStrength) {
  build();
  // The blend item starts at "アルファ値と乗算", not at the "通常" of the gradation and the particles, and
  // the shared-list test further down does not compare this item's list. Strength starts at 100 in
  // a range that reaches 200, so full strength is not the upper limit.
  expectItems(prototype<NoiseFilter>(), {
                                            {"強さ", 1, "100.0", false, 0, 200, 0.1},
                                            {"速度X", 1, "0.0", false, -800, 800, 0.1},
                                            {"速度Y", 1, "0.0", false, -800, 800, 0.1},
                                            {"変化速度", 1, "0.0", false, 0, 800, 0.1},
                                            {"周期X", 1, "1.00", false, 0, 100, 0.01},
                                            {"周期Y", 1, "1.00", false, 0, 100, 0.01},
                                            {"しきい値", 1, "0.0", false, 0, 100, 0.1},
                                            {"シード", 0, "0", false, 0, 100},
                                            {"合成モード", 8, "アルファ値と乗算"},
                                            {"ノイズの種類", 8, "Type1"},
                                        });
}

// The wipe's kinds come from the drawing layer's transition list (checked with it); its
// other items start half a second in and out, keeping the aspect, not inverted.
TEST_F(CatalogueTest, TheWipeStartsHalfASecondEachWayKeepingTheAspect) {
  build();
  // Checked field by field instead of through expectItems, which would need the text of every
  // item, including the kind whose list comes from elsewhere. The kind is therefore compared by
  // its stored value.
  const WipeFilter& wipe = prototype<WipeFilter>();
  // The label is a C string, so the characters are compared; EXPECT_EQ would compare two pointers.
  EXPECT_STREQ(wipe.label, "切り替え効果");
  EXPECT_EQ(wipe.wipeIn.toString(), "0.50");
  EXPECT_EQ(wipe.wipeOut.toString(), "0.50");
  EXPECT_EQ(wipe.blur.toString(), "2");
  EXPECT_EQ(wipe.kind.value, 0);
  EXPECT_TRUE(wipe.keepAspect.value);
  EXPECT_FALSE(wipe.invertIn.value);
  EXPECT_FALSE(wipe.invertOut.value);
}

// The clipping, keying and colour declarations: only "飽和する" starts checked; the fan's
// range turns at most once while its base angle turns ten times.
TEST_F(CatalogueTest, TheClippingKeyingAndColourEffectsDeclareTheirItems) {
  build();
  // These six rows stand for items that several effects declare alike: the centre and the angle
  // for the clippings and the gradation, the ranges and the border for the two keying effects.
  // Editing one changes what is expected of every effect that uses it.
  const ItemRow centreX{"中心X", 1, "0.0", false, -5000, 5000, 0.1};
  const ItemRow centreY{"中心Y", 1, "0.0", false, -5000, 5000, 0.1};
  const ItemRow angle{"角度", 1, "0.00", false, -3600, 3600, 0.01};
  const ItemRow hueRange{"色相範囲", 1, "16", false, 0, 256, 1};
  const ItemRow saturationRange{"彩度範囲", 1, "96", false, 0, 256, 1};
  const ItemRow border{"境界補正", 1, "1", false, 0, 8, 1};
  {
    // Each effect has its own block so that its trace ends with it; otherwise a later failure
    // would carry the names of all the effects before it.
    SCOPED_TRACE("斜めクリッピング");
    expectItems(prototype<LineClipFilter>(), {centreX, centreY, angle,
                                              {"ぼかし", 1, "1", false, 0, 2000, 1},
                                              {"幅", 1, "0", false, -2000, 2000, 1}});
  }
  {
    SCOPED_TRACE("扇クリッピング");
    // The base angle has the limits of the shared angle row but another name, so it needs a row of
    // its own. The fan's range of -360 to 360 at step 0.01 is stored as -36000 to 36000, its start
    // of 90 as 9000.
    expectItems(prototype<AngleClipFilter>(), {centreX, centreY,
                                               {"基準角", 1, "0.00", false, -3600, 3600, 0.01},
                                               {"範囲角", 1, "90.00", false, -360, 360, 0.01},
                                               {"ぼかし", 1, "1", false, 0, 2000, 1},
                                               {"基準角を中央にする", 2, "0"}});
  }
  {
    SCOPED_TRACE("マスク");
    // Close to the displacement map's first rows, but not equal: the size starts at 100 instead of
    // 200, the aspect ratio steps by 0.01 instead of 0.001, and the blur starts at 0 instead of 5.
    expectItems(prototype<MaskFilter>(), {{"X", 1, "0.0", false, -5000, 5000, 0.1},
                                          {"Y", 1, "0.0", false, -5000, 5000, 0.1},
                                          {"回転", 1, "0.00", false, -3600, 3600, 0.01},
                                          {"サイズ", 1, "100", false, 0, 4000, 1},
                                          {"縦横比", 1, "0.00", false, -100, 100, 0.01},
                                          {"ぼかし", 1, "0", false, 0, 1000, 1},
                                          {"マスクの種類", 15, "円"},
                                          {"シーンの長さを合わせる", 2, "0"},
                                          {"マスクの反転", 2, "0"},
                                          {"元のサイズに合わせる", 2, "0"}});
  }
  {
    SCOPED_TRACE("クロマキー");
    expectItems(prototype<ChromaKeyFilter>(), {hueRange, saturationRange, border,
                                               {"基準色", 14, ""},
                                               {"色彩補正", 2, "0"},
                                               {"透過補正", 2, "0"}});
  }
  {
    SCOPED_TRACE("色調補正");
    expectItems(prototype<ColorFilter>(), {{"明るさ", 1, "100.00", false, 0, 200, 0.01},
                                           {"コントラスト", 1, "100.00", false, 0, 200, 0.01},
                                           {"色相", 1, "0.00", false, -3600, 3600, 0.01},
                                           {"輝度", 1, "100.00", false, 0, 200, 0.01},
                                           {"彩度", 1, "100.00", false, 0, 200, 0.01},
                                           {"飽和する", 2, "1"}});
  }
  {
    SCOPED_TRACE("特定色域変換");
    // The source colour starts unspecified and the target colour starts as white, although both
    // are of the same kind, 14. The empty text is what tells them apart.
    expectItems(prototype<ColorChangeFilter>(), {hueRange, saturationRange, border,
                                                 {"変換前の色", 14, ""},
                                                 {"変換後の色", 14, "ffffff"},
                                                 {"色彩補正", 2, "0"}});
  }
  {
    SCOPED_TRACE("グラデーション");
    // The width can't be negative here, unlike the diagonal clipping's item of the same name,
    // which runs from -2000 to 2000.
    expectItems(prototype<GradationFilter>(), {{"強さ", 1, "100.0", false, 0, 100, 0.1},
                                               centreX, centreY, angle,
                                               {"幅", 1, "100", false, 0, 2000, 1},
                                               {"合成モード", 8, "通常"},
                                               {"形状", 8, "線形"},
                                               {"開始色", 14, "ffffff"},
                                               {"終了色", 14, ""}});
  }
  // The preview drags each anchored effect's centre through its two position items.
  EXPECT_EQ(prototype<LineClipFilter>().positionItems,
            (NumberItemList{&prototype<LineClipFilter>().centerX,
                            &prototype<LineClipFilter>().centerY}));
  // Both sides ask for the prototype anew, which works because the same object comes back each
  // time; a fresh copy per call would have items at other addresses.
  EXPECT_EQ(prototype<AngleClipFilter>().positionItems,
            (NumberItemList{&prototype<AngleClipFilter>().centerX,
                            &prototype<AngleClipFilter>().centerY}));
  EXPECT_EQ(prototype<MaskFilter>().positionItems,
            (NumberItemList{&prototype<MaskFilter>().x, &prototype<MaskFilter>().y}));
  EXPECT_EQ(prototype<GradationFilter>().positionItems,
            (NumberItemList{&prototype<GradationFilter>().centerX,
                            &prototype<GradationFilter>().centerY}));
}

// The bloom spreads from 10 upwards, where the other light effects start at 0; the flash
// starts in front of the picture. Both start without a light colour.
TEST_F(CatalogueTest, TheBloomAndTheFlashDeclareTheirLightItems) {
  build();
  // The lower limit of 10 applies to the spread itself, so 0 is no valid value for it, while the
  // spread speed below it does start at 0.
  expectItems(prototype<BloomFilter>(), {
                                            {"強さ", 1, "100.0", false, 0, 500, 0.1},
                                            {"拡散", 1, "250", false, 10, 1000, 1},
                                            {"しきい値", 1, "80.0", false, 0, 200, 0.1},
                                            {"拡散速度", 1, "0", false, 0, 60, 1},
                                            {"光色", 14, ""},
                                            {"サイズ固定", 2, "0"},
                                        });
  expectItems(prototype<FlashFilter>(), {
                                            {"強さ", 1, "100.0", false, 0, 100, 0.1},
                                            {"X", 1, "0.0", false, -2000, 2000, 0.1},
                                            {"Y", 1, "0.0", false, -2000, 2000, 0.1},
                                            {"合成モード", 8, "前方に合成"},
                                            {"光色", 14, ""},
                                            {"サイズ固定", 2, "0"},
                                        });
  // Three kinds with names of their own share one label, so a label can't identify a kind. Looking
  // each up by name and printing that name shows which one differs.
  for (const char* name : {GlowFilter::kName, BloomFilter::kName, FlashFilter::kName})
    EXPECT_STREQ(effect(name).getPrototype()->label, "光効果") << name;
}

// The shader filters' instances all use their prototype's one set of shaders.
template <class Filter>
void expectSharedShaders(EffectService& registry, Filter& prototype) {
  SCOPED_TRACE(Filter::kName);
  // Without this check a prototype with no shaders would pass, since its null would equal the null
  // of each instance. It leaves only this helper, so the other filters are still checked.
  ASSERT_TRUE(prototype.sharedResource());
  // Two instances are made and kept alive together, so the test also catches a kind where only the
  // first one made gets the prototype's set.
  const auto first = registry.createEffect(Filter::kName);
  const auto second = registry.createEffect(Filter::kName);
  // Equality of the handles means the same set, not a second one with equal contents. The cast to
  // a reference throws if the registry made another class, which fails the test.
  EXPECT_EQ(dynamic_cast<Filter&>(*first).sharedResource(), prototype.sharedResource());
  EXPECT_EQ(dynamic_cast<Filter&>(*second).sharedResource(), prototype.sharedResource());
}

TEST_F(CatalogueTest, InstancesShareTheirPrototypesShaders) {
  // The list below is written by hand: a filter is checked only once it has its line here. The
  // template takes the filter's type from the prototype passed in, and its registered name from
  // that type.
  EffectService& registry = build();
  expectSharedShaders(registry, prototype<GlowFilter>());
  expectSharedShaders(registry, prototype<BokashiFilter>());
  expectSharedShaders(registry, prototype<BorderBlurFilter>());
  expectSharedShaders(registry, prototype<BlurFilter>());
  expectSharedShaders(registry, prototype<BlurDirectionFilter>());
  expectSharedShaders(registry, prototype<DiffusionFilter>());
  expectSharedShaders(registry, prototype<BokehFilter>());
  expectSharedShaders(registry, prototype<LineClipFilter>());
  expectSharedShaders(registry, prototype<AngleClipFilter>());
  expectSharedShaders(registry, prototype<MaskFilter>());
  expectSharedShaders(registry, prototype<ChromaKeyFilter>());
  expectSharedShaders(registry, prototype<ColorFilter>());
  expectSharedShaders(registry, prototype<ColorChangeFilter>());
  expectSharedShaders(registry, prototype<GradationFilter>());
  expectSharedShaders(registry, prototype<ColorKeyFilter>());
  expectSharedShaders(registry, prototype<LuminanceKeyFilter>());
  expectSharedShaders(registry, prototype<EdgeFilter>());
  expectSharedShaders(registry, prototype<MonochromeFilter>());
  expectSharedShaders(registry, prototype<RippleFilter>());
  expectSharedShaders(registry, prototype<DisplacementFilter>());
  expectSharedShaders(registry, prototype<NoiseFilter>());
  expectSharedShaders(registry, prototype<BorderFilter>());
  expectSharedShaders(registry, prototype<BevelFilter>());
  expectSharedShaders(registry, prototype<RasterFilter>());
  expectSharedShaders(registry, prototype<PolarFilter>());
  expectSharedShaders(registry, prototype<ColorShiftFilter>());
  expectSharedShaders(registry, prototype<NoiseReductionFilter>());
  expectSharedShaders(registry, prototype<MosaicFilter>());
  expectSharedShaders(registry, prototype<ShapeFilter>());
  expectSharedShaders(registry, prototype<DeinterlaceFilter>());
}

TEST_F(CatalogueTest, TheMovieInputPlaysItsFileOverThePlaybackRange) {
  build();
  // The playback speed and the file are the two items whose changes must reach the effect. The
  // position, 0 to 20000 at step 0.001, has the largest stored limit in these tables, 20000000.
  MovieLoad& movie = prototype<MovieLoad>();
  // The position starts as the playback range, whose two values make its text.
  expectItems(movie, {
                         {"再生位置", 1, "0.000,0.000,再生範囲,0", false, 0, 20000, 0.001},
                         {"再生速度", 1, "100.00", true, -2000, 2000, 0.01},
                         {"ファイル", 6, "", true},
                         {"ループ再生", 2, "0"},
                         {"音声付き", 200, "0", false, 0, 1},
                     });
  // The movement's name is the same word that appears third in the position's text, so the two
  // checks must change together.
  EXPECT_EQ(movie.position.movement()->name, "再生範囲");
  EXPECT_TRUE(movie.position.movementListHook());
  // The item is declared with a range and takes its place among the items, yet must offer no
  // control.
  EXPECT_EQ(movie.hasAudio.getControlKind(), ControlKind::None);
}

TEST_F(CatalogueTest, TheParticleOutputEmitsFromItsPosition) {
  build();
  ParticleOutput& particles = prototype<ParticleOutput>();
  // Several rows share a unit but not a range: the rotation angle turns up to 3600 either way,
  // while the rotation speed stops at 10. The transparency can't go below 0, but its speed may be
  // negative.
  expectItems(particles, {
                             {"X", 1, "0.00", false, -100000, 100000, 0.01},
                             {"Y", 1, "0.00", false, -100000, 100000, 0.01},
                             {"Z", 1, "0.00", false, -100000, 100000, 0.01},
                             {"出力頻度", 1, "20.0", false, 0, 500, 0.1},
                             {"出力速度", 1, "400.0", false, 0, 20000, 0.1},
                             {"加速度", 1, "0.0", false, -20000, 20000, 0.1},
                             {"出力方向", 1, "0.00", false, -3600, 3600, 0.01},
                             {"拡散角度", 1, "30.00", false, 0, 360, 0.01},
                             {"透過率", 1, "0.00", false, 0, 100, 0.01},
                             {"透過速度", 1, "0.00", false, -200, 200, 0.01},
                             {"拡大率", 1, "100.000", false, 0, 10000, 0.001},
                             {"拡大速度", 1, "0.000", false, -1000, 1000, 0.001},
                             {"回転角", 1, "0.00", false, -3600, 3600, 0.01},
                             {"回転速度", 1, "0.00", false, -10, 10, 0.01},
                             {"重力", 1, "0.00", false, -2000, 2000, 0.01},
                             {"生存時間", 1, "0.0", false, 0, 600, 0.1},
                             {"移動範囲の座標からランダムに出力", 2, "0"},
                             {"出力方向の基準を移動方向にする", 2, "0"},
                             {"回転角の基準を移動方向にする", 2, "0"},
                             {"3Dランダム回転", 2, "0"},
                             {"合成モード", 8, "通常"},
                         });
  // Alone on an object it draws particles of a figure, and it has no size handle.
  EXPECT_EQ(particles.getDefaultInputEffect(), &effect("図形"));
  EXPECT_EQ(particles.sizeItem, nullptr);
  // Three items, where the flat filters list two, so the depth moves together with X and Y.
  EXPECT_EQ(particles.positionItems, (NumberItemList{&particles.x, &particles.y, &particles.z}));
}

TEST_F(CatalogueTest, TheScaleTransformScalesAsAWholeAndPerAxis) {
  build();
  // The four rows have equal limits, so only the names and their order tell the overall scale from
  // the axes. Each starts at 100 percent, stored as 100000 steps of 0.001.
  expectItems(prototype<BasicScale>(), {
                                           {"拡大率", 1, "100.000", false, 0, 10000, 0.001},
                                           {"X", 1, "100.000", false, 0, 10000, 0.001},
                                           {"Y", 1, "100.000", false, 0, 10000, 0.001},
                                           {"Z", 1, "100.000", false, 0, 10000, 0.001},
                                       });
}

TEST_F(CatalogueTest, TheVolumeFilterHasAVolumeAndABalance) {
  build();
  // The volume starts at 100 and may reach 1000, while the balance is centred on 0 with equal
  // limits on both sides.
  expectItems(prototype<AudioVolume>(), {
                                            {"音量", 1, "100.00", false, 0, 1000, 0.01},
                                            {"左右", 1, "0.00", false, -100, 100, 0.01},
                                        });
}

TEST_F(CatalogueTest, TheCameraLooksFromItsPositionAtItsTarget) {
  build();
  CameraControl& camera = prototype<CameraControl>();
  // The camera starts 1024 in front of the origin on the negative Z side, with its target values
  // all zero. The target layer's row has the same code 1 as the plain numbers, so its class is
  // checked separately below.
  expectItems(camera, {
                          {"X", 1, "0.00", false, -100000, 100000, 0.01},
                          {"Y", 1, "0.00", false, -100000, 100000, 0.01},
                          {"Z", 1, "-1024.00", false, -100000, 100000, 0.01},
                          {"目標X", 1, "0.00", false, -100000, 100000, 0.01},
                          {"目標Y", 1, "0.00", false, -100000, 100000, 0.01},
                          {"目標Z", 1, "0.00", false, -100000, 100000, 0.01},
                          {"目標レイヤー", 1, "0", false, 0, 1000, 1},
                          {"傾き", 1, "0.00", false, -3600, 3600, 0.01},
                          {"視野角", 1, "0.00", false, 0, 120, 0.01},
                          {"対象レイヤー数", 12, "0", false, 0, 1000},
                      });
  EXPECT_NE(dynamic_cast<EffectItemLayerObject*>(&camera.targetLayer), nullptr);
  // The zero text is separate from the value's text: the rows above still expect "0" and "0.00"
  // from toString() for these two items.
  EXPECT_STREQ(camera.targetLayer.zeroText(), "---");
  EXPECT_STREQ(camera.fieldOfView.zeroText(), "既定値");
  // The range must be the camera's own item, compared by address, not merely one with equal
  // limits.
  EXPECT_EQ(camera.getLayerRange(), &camera.layerRange);
  EXPECT_EQ(camera.sizeItem, nullptr);

  // The position and the target offset are two groups that each move as one.
  EXPECT_EQ(camera.positionItems, (NumberItemList{&camera.x, &camera.y, &camera.z}));
  EXPECT_EQ(camera.targetItems,
            (NumberItemList{&camera.targetX, &camera.targetY, &camera.targetZ}));
  // Each item points back to the list that holds it. The comparisons above have already fixed
  // three items in each list, so these loops can't pass by being empty.
  for (EffectItemNumber* item : camera.positionItems)
    EXPECT_EQ(item->linkGroup, &camera.positionItems);
  for (EffectItemNumber* item : camera.targetItems) EXPECT_EQ(item->linkGroup, &camera.targetItems);
  // An item outside both groups has a null link, so code that follows linkGroup has to allow for
  // null.
  EXPECT_EQ(camera.roll.linkGroup, nullptr);
}

TEST_F(CatalogueTest, ColoursDeclaredBlackStartUnspecifiedAndWhiteOnesSpecified) {
  build();
  const EffectItemColor& light = prototype<GlowFilter>().lightColor;
  // The flag and the text are two views of one state: with none set, toString() returns an empty
  // text rather than a black "000000".
  EXPECT_TRUE(light.none);
  EXPECT_EQ(light.toString(), "");

  GradationFilter& gradation = prototype<GradationFilter>();
  // The type is the same for both gradation colours; only the declared default decides whether one
  // starts unspecified. White gives a specified start colour, black an unspecified end colour.
  EXPECT_EQ(gradation.startColor.typeCode, ItemType::ColorOrNone);
  EXPECT_FALSE(gradation.startColor.none);
  EXPECT_EQ(gradation.startColor.toString(), "ffffff");
  EXPECT_TRUE(gradation.endColor.none);

  // A colour that always holds one keeps black as a colour.
  const EffectItemColor& shadow = prototype<TextInput>().shadowColor;
  EXPECT_EQ(shadow.typeCode, ItemType::Color);
  EXPECT_FALSE(shadow.none);
  EXPECT_EQ(shadow.toString(), "000000");
}

TEST_F(CatalogueTest, ANumberStoresItsValueInStepUnits) {
  build();
  const EffectItemNumber& angle = prototype<GlowFilter>().angle;
  // With a step of 0.01 one degree is 100 units, so the declared 25.00 is stored as 2500. Code
  // that reads values directly has to divide by the scale to get degrees.
  EXPECT_EQ(angle.scale(), 100);
  EXPECT_EQ(angle.defaultValue(), 2500);
  // Exactly one entry: an item that doesn't move holds a single value, whereas the movie's
  // playback range holds two.
  EXPECT_EQ(angle.values, std::vector<int>{2500});
}

// Needs no fixture, since the list comes from a free function and not from an effect.
TEST(ChoiceListTest, TheObjectFacingChoicesAreZeroAndThree) {
  const auto& entries = ObjectFacingList()->entries;
  // The entries are keyed by the stored value, not by position: two entries, with the keys 0 and
  // 3. The size is asserted first because at() throws when a key is missing.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.at(0), "標準");
  EXPECT_EQ(entries.at(3), "カメラの方を向く");
  EXPECT_FALSE(entries.contains(1));
  EXPECT_FALSE(entries.contains(2));
  // The lookup by text returns the key 3, not the entry's index 1.
  EXPECT_EQ(ObjectFacingList()->getValue("カメラの方を向く"), 3);
}

// Every item that offers the blend modes offers the one list of the standard output.
TEST_F(CatalogueTest, TheBlendModesAreOneSharedList) {
  build();
  // The lists are compared as pointers, so an item with its own copy of the same modes would fail.
  const auto shared = prototype<VideoOutput>().blendMode.list;
  EXPECT_EQ(BlendModeList(), shared);
  EXPECT_EQ(prototype<GradationFilter>().blendMode.list, shared);
  EXPECT_EQ(prototype<ParticleOutput>().blendMode.list, shared);
  // Adding or removing a mode changes this count for every item that shares the list.
  EXPECT_EQ(shared->entries.size(), 13u);
}

TEST_F(CatalogueTest, TheTextStartsWhiteOnBlackAlignedTopLeft) {
  build();
  TextInput& text = prototype<TextInput>();
  EXPECT_EQ(text.textColor.toString(), "ffffff");
  EXPECT_EQ(text.decoration.toString(), "標準文字");
  EXPECT_EQ(text.alignment.toString(), "左寄せ[上]");
  // Pins the number of choices, so a new alignment has to be entered here as well.
  EXPECT_EQ(text.alignment.list->entries.size(), 18u);
  // The four buttons of one row, side by side.
  EXPECT_EQ(std::make_pair(text.decoration.start, text.decoration.end), std::make_pair(0.0f, 0.4f));
  // Each button starts where the one before it ends, so the widths 0.4, 0.4, 0.1 and 0.1 fill the
  // row from 0 to 1 without gap or overlap. The pairs are compared exactly, so widening one button
  // means moving its neighbour's edge too.
  EXPECT_EQ(std::make_pair(text.alignment.start, text.alignment.end), std::make_pair(0.4f, 0.8f));
  EXPECT_EQ(std::make_pair(text.bold.start, text.bold.end), std::make_pair(0.8f, 0.9f));
  EXPECT_EQ(std::make_pair(text.italic.start, text.italic.end), std::make_pair(0.9f, 1.0f));
  // Compared with what the font item itself reports as default, so no particular font name is
  // fixed here.
  EXPECT_EQ(text.font.value, EffectItemFontSelect::getDefaultFontValue());
}

TEST_F(CatalogueTest, OnlyASoundedMovieCanGiveUpItsSound) {
  build();
  struct Case {
    const char* path;
    int hasAudio;
    int mode;
    bool separable;
  };
  // The first case meets all the conditions; each of the others breaks just one of them: no sound,
  // no file, or another mode.
  const Case cases[] = {
      {"clip.mp4", 1, 0, true},
      {"clip.mp4", 0, 0, false},
      {"", 1, 0, false},
      {"clip.mp4", 1, 1, false},
  };
  for (const Case& c : cases) {
    // A fresh movie for each case keeps one case's path and sound flag out of the next, and leaves
    // the prototype unchanged.
    auto movie = std::dynamic_pointer_cast<MovieLoad>(prototype<MovieLoad>().create());
    movie->file.path = c.path;
    movie->hasAudio.value = c.hasAudio;
    // The message runs the three inputs together: a failure of the first case prints "clip.mp410",
    // that is the path, then sound 1, then mode 0.
    EXPECT_EQ(movie->canSeparateAudio(c.mode), c.separable) << c.path << c.hasAudio << c.mode;
  }
  // A scene always has sound to give.
  EXPECT_TRUE(prototype<SceneLoad>().canSeparateAudio(0));
  // The mode still matters for a scene: 1 is refused, as it is for a movie with sound.
  EXPECT_FALSE(prototype<SceneLoad>().canSeparateAudio(1));
}

// A new effect of a kind is made with the declaration's defaults, not with the values of
// the effect it is made from, and takes its kind's name.
TEST_F(CatalogueTest, ANewEffectStartsFromTheDeclaration) {
  EffectService& registry = build();
  GlowFilter& glow = prototype<GlowFilter>();
  // Changes the prototype itself, so a factory that copied it would hand out 300 and fail the last
  // check.
  glow.strength.setValue(300.0, 0);
  const auto made = registry.createEffect(GlowFilter::kName);
  // Asserted, not just expected, because the static_cast below relies on the object being a glow.
  ASSERT_NE(dynamic_cast<GlowFilter*>(made.get()), nullptr);
  EXPECT_EQ(made->name, glow.name);
  EXPECT_EQ(static_cast<GlowFilter&>(*made).strength.toString(), "40.00");
}

// The rules every declaration keeps: a project file finds each item by its name, so no two
// items of a kind share one; defaults lie inside their ranges; choices name a value of
// their list; and a new effect has the same items as its kind's prototype.
TEST_F(CatalogueTest, EveryDeclarationIsConsistent) {
  EffectService& registry = build();
  // Walks whatever is registered, so a newly added kind is held to these rules without a line of
  // its own here.
  for (const auto& [name, define] : registry.getEffectDefines()) {
    SCOPED_TRACE(name);
    const EffectBase& prototype = *define.getPrototype();
    std::set<std::string> names;
    for (const EffectItem* item : prototype.items) {
      SCOPED_TRACE(item->name);
      // insert() reports false in second when the name is already in the set, so the check fails
      // at the second item of a pair and the trace names it.
      EXPECT_TRUE(names.insert(item->name.str()).second);
      if (const auto* number = dynamic_cast<const EffectItemNumber*>(item)) {
        // All three figures are in steps, so they compare without conversion: for the glow's
        // strength, 0, 4000 and 50000.
        EXPECT_LE(number->minimum(), number->defaultValue());
        EXPECT_LE(number->defaultValue(), number->maximum());
      }
      if (const auto* whole = dynamic_cast<const EffectItemInteger*>(item)) {
        EXPECT_LE(whole->minimum, whole->value);
        EXPECT_LE(whole->value, whole->maximum);
      }
      // The wipe list comes with the drawing resources, which this run has not.
      const auto* select = dynamic_cast<const EffectItemSelect*>(item);
      // The value must be a key of the list, which is stricter than being below its size: in the
      // object-facing list 1 would fail, although there are two entries.
      if (select && name != "ワイプ") {
        EXPECT_TRUE(select->list->entries.contains(select->value));
      }
    }
    const auto made = registry.createEffect(name);
    // A null here ends the whole test, not just this kind, so the kinds after it go unchecked
    // until it is mended.
    ASSERT_NE(made, nullptr);
    const EffectBase& madeEffect = *made;
    // typeid on a reference to a polymorphic class gives the class of the actual object, so this
    // catches a kind whose factory makes a base class or another effect.
    EXPECT_EQ(typeid(madeEffect), typeid(prototype));
    // The loop below indexes both lists with one counter, so their sizes must agree first. Items
    // are then compared pair by pair, which also requires the same order.
    ASSERT_EQ(made->items.size(), prototype.items.size());
    for (std::size_t i = 0; i < made->items.size(); ++i)
      EXPECT_TRUE(made->items[i]->equals(*prototype.items[i])) << prototype.items[i]->name;
  }
}

}  // namespace
