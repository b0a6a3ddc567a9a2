// Cost of one typed key in a long multi-line field, as the edit control pays it: its text is
// laid out again after each key. The lines a key left as they were keep their layouts, so a
// key costs about what its own line costs, whatever the field's length; the whole text laid
// out anew, what every key cost before, is measured beside it. A key at the end of one very
// long line costs what its last piece costs.
#include <benchmark/benchmark.h>

#include <string>

#include "gpu/draw2d/direct2d_service.h"
#include "gpu/text/text_format.h"
#include "system/service_holder.h"
#include "system/text.h"
#include "ui/controls/edit_text_layout.h"

namespace {

// A script of `lines` comment lines of 94 bytes each with its line break.
std::u16string scriptOf(int64_t lines) {
  std::u16string text;
  for (int64_t line = 0; line < lines; ++line) text += u"-- " + std::u16string(90, u'x') + u"\n";
  return text + u"local a=1 --";
}

// Each step lays out `text` as the edit does after a key typed at `at`, its last layout
// kept. The key at `at` changes at each step, so that each layout differs from the one before
// it as a typed key's does.
void layOutEachKey(benchmark::State& state, std::u16string text, std::size_t at) {
  System::ServiceHolder<Media::Direct2DService> fonts;
  const auto format = Resource::TextFormat::create("Sans", 13.0f);
  text[at] = u'a';
  Control::EditTextLayout layout(*format, text);
  for (auto _ : state) {
    text[at] = text[at] == u'a' ? u'b' : u'a';
    layout = Control::EditTextLayout(*format, text, &layout);
    benchmark::DoNotOptimize(layout.metrics());
  }
}

// A key typed at the end of the script: the layout the field makes of its text then.
void BM_EditLayoutKeyAtTheEnd(benchmark::State& state) {
  const std::u16string text = scriptOf(state.range(0)) + u'a';
  layOutEachKey(state, text, text.size() - 1);
  state.SetLabel(std::to_string(text.size() / 1000) + " K characters");
}
BENCHMARK(BM_EditLayoutKeyAtTheEnd)->Arg(53)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same text laid out whole, as a field's first look at it costs.
void BM_EditLayoutWholeText(benchmark::State& state) {
  System::ServiceHolder<Media::Direct2DService> fonts;
  const auto format = Resource::TextFormat::create("Sans", 13.0f);
  const std::u16string text = scriptOf(state.range(0));
  for (auto _ : state) {
    const Control::EditTextLayout layout(*format, text);
    benchmark::DoNotOptimize(layout.metrics());
  }
  state.SetLabel(std::to_string(text.size() / 1000) + " K characters");
}
BENCHMARK(BM_EditLayoutWholeText)->Arg(53)->Arg(1000)->Unit(benchmark::kMillisecond);

// A click on an object of a 1000-line text: the text window's field and the setting
// window's row each lay the text out from nothing. /0 each on its own, as before; /1 through
// the cache of lines the edits share, as the program now does (the cache starts empty at each
// step, so the first view pays for the lines' shaping).
void BM_EditLayoutTwoViewsOfOneText(benchmark::State& state) {
  System::ServiceHolder<Media::Direct2DService> fonts;
  const auto format = Resource::TextFormat::create("Sans", 13.0f);
  // 1000 numbered lines of 100 bytes: no two alike, so that none is shared within a view.
  std::u16string text;
  for (int line = 1; line <= 1000; ++line) {
    const std::string number = std::to_string(10000 + line).substr(1);
    text += u"line " + std::u16string(number.begin(), number.end()) + u" " +
            std::u16string(90, u'x') + u"\n";
  }
  for (auto _ : state) {
    Control::EditTextLayout::LineCache lines;
    Control::EditTextLayout::LineCache* const cache = state.range(0) ? &lines : nullptr;
    const Control::EditTextLayout field(*format, text, nullptr, 0, 0, cache);
    const Control::EditTextLayout row(*format, text, nullptr, 0, 0, cache);
    benchmark::DoNotOptimize(field.metrics());
    benchmark::DoNotOptimize(row.metrics());
  }
  state.SetLabel(state.range(0) ? "lines shared" : "each view its own");
}
BENCHMARK(BM_EditLayoutTwoViewsOfOneText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A key typed at the end of one line of words: a line of 4 K characters is laid out whole at
// each key; one of 94 K is laid out in pieces and a key lays out again only the last, so it
// costs about what the short line does.
void BM_EditLayoutKeyAtTheEndOfOneLine(benchmark::State& state) {
  std::u16string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += u"words ";
  text += u'a';
  layOutEachKey(state, text, text.size() - 1);
  state.SetLabel(std::to_string(text.size() / 1000) + " K characters on one line");
}
BENCHMARK(BM_EditLayoutKeyAtTheEndOfOneLine)->Arg(4000)->Arg(94000)->Unit(benchmark::kMillisecond);

// One line of 94 KB with no letter to break at: symbols, emoji families with spaces, digits
// with spaces (argument 0, 1, 2).
std::u16string nonLetterLine(int64_t kind) {
  const std::u16string unit = kind == 0   ? u"=-"
                              : kind == 1 ? u"\U0001F468\u200D\U0001F469\u200D\U0001F467 "
                                          : u"12345 67890 ";
  const std::size_t bytesPerUnit = kind == 0 ? 2 : kind == 1 ? 19 : 12;
  std::u16string text;
  for (std::size_t bytes = 0; bytes < 94000; bytes += bytesPerUnit) text += unit;
  return text;
}
const char* const kNonLetterKinds[] = {"symbols", "emoji", "digits and spaces"};

// A key typed at the start of such a line: the pieces near it are laid out again.
void BM_EditLayoutKeyAtTheStartOfALineOfNonLetters(benchmark::State& state) {
  layOutEachKey(state, u'a' + nonLetterLine(state.range(0)), 0);
  state.SetLabel(kNonLetterKinds[state.range(0)]);
}
BENCHMARK(BM_EditLayoutKeyAtTheStartOfALineOfNonLetters)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond);

// The same line laid out whole, as each key laid it out while it had nowhere to break.
void BM_EditLayoutWholeLineOfNonLetters(benchmark::State& state) {
  System::ServiceHolder<Media::Direct2DService> fonts;
  const auto format = Resource::TextFormat::create("Sans", 13.0f);
  const std::u16string text = nonLetterLine(state.range(0));
  for (auto _ : state) {
    const auto whole = Resource::TextLayout::create(*format, System::utf16ToUtf8(text));
    benchmark::DoNotOptimize(Resource::TextLayout::getMetrics(whole.get()).width);
  }
  state.SetLabel(kNonLetterKinds[state.range(0)]);
}
BENCHMARK(BM_EditLayoutWholeLineOfNonLetters)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A key typed at the end of a letter followed by 94 KB of direction marks: a line with nowhere
// to break, broken at a character all the same; its pieces hold a run for each mark.
void BM_EditLayoutKeyAtTheEndOfDirectionMarks(benchmark::State& state) {
  std::u16string text = u"x";
  while (text.size() < 94000 / 3) text += u"\u200F\u200E";
  text += u'a';
  layOutEachKey(state, text, text.size() - 1);
}
BENCHMARK(BM_EditLayoutKeyAtTheEndOfDirectionMarks)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// 94 KB (in UTF-8) of one line of each script, as the text window's keys at its end meet it:
// Arabic words, CJK, marks on one letter, emoji with joiners, direction marks (argument 0 to 4).
std::u16string scriptLine(int64_t kind) {
  const char* const units[] = {"مرحبا بالعالم ", "漢字仮名交じり文日本語中文", "\xCC\x81",
                               "👨🏽‍👩🏽‍👧🏽‍👦🏽👍🏿🏳️‍🌈", "\u200F\u200E"};
  const std::string unit = units[kind];
  std::string line = kind == 2 ? "e" : kind == 4 ? "x" : "";
  while (line.size() < 94000) line += unit;
  return System::utf8ToUtf16(line);
}
const char* const kScriptKinds[] = {"arabic", "cjk", "marks on one letter", "emoji with joiners",
                                    "direction marks"};

// A key typed at the end of such a line.
void BM_EditLayoutKeyAtTheEndOfALineOfEachScript(benchmark::State& state) {
  const std::u16string text = scriptLine(state.range(0)) + u' ' + u'a';
  layOutEachKey(state, text, text.size() - 1);
  state.SetLabel(kScriptKinds[state.range(0)]);
}
BENCHMARK(BM_EditLayoutKeyAtTheEndOfALineOfEachScript)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond);

}  // namespace
