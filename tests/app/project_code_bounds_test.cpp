// The bounds of a project's code, in the whole program, one way past them a row: code that
// keeps an engine busy inside one C call (a pattern's set of millions of characters, a sort
// or a comparison of long texts), an error handler the library calls where no hook fires,
// draws whose work the graphics device does after the run, blocks of a text and nested
// script controls that would each have had a budget of their own, and the ways of the
// engines' own C code that earlier reviews found. Each row, on each engine it reaches, runs
// twice in one frame in a program of its own: the first run ends within its budget and a
// margin and fails on its own, the program's peak stays within the memory bound of a run,
// and a quit signal that comes while the second run goes on ends the program in order,
// within the time a quit may take.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../media/ffmpeg_test_media.h"
#include "../media/lying_image_files.h"
#include "end_account.h"
#include "project_code_bounds.h"
#include "project_code_project.h"
#include "running_program.h"
#include "system/sanitizers.h"

// A named namespace: the test programs are built in units of several files each.
namespace CodeBoundsTest {

namespace fs = std::filesystem;
using AppTest::kRunBoundMb;
using AppTest::linesWith;
using AppTest::ProjectCodeWay;
using AppTest::RunningProgram;

// A sanitized start takes long on a busy machine. A run takes its budget (5 seconds), and as
// long again for the rest of its part of the frame on a loaded machine (a state made anew,
// the collection of what the run held). The end after a quit signal comes within the
// program's bound, by its own clock (end_account.h), with room for the sanitized build on a
// machine running a test program on every core, where the release of a run's large heap
// alone has taken seconds.
constexpr std::chrono::seconds kStartLimit{120};
constexpr std::chrono::seconds kRunLimit{5 + 5};
constexpr std::chrono::seconds kExitLimit{30};

// Where a row's code reaches an engine: as a script control's text or a Lua-source value of
// an installed Lua 5.1 script (AppTest::ProjectCodeWay), as the text of a text object,
// whose blocks run in the default engine, or only as a Lua-source value of an installed
// script, on each engine (a value's copy into the installed script's state).
enum class Carrier { Code, Text, Value };

struct BoundsRow {
  AppTest::HostProbe probe;
  Carrier carrier = Carrier::Code;
  bool luaJit = true;
  bool lua51 = true;
  // The program's locale, where the row depends on it.
  const char* locale = nullptr;
  // What the graphics driver holds beside the images the row's runs keep, which the runs do
  // not count (README's "What it does not do yet").
  long driverMb = 0;
  // Writes the files the row's code names into a folder, which the code calls "{files}".
  void (*makeFiles)(const fs::path& folder) = nullptr;
  // In a build without the checker the peak rises no more than the bound and this over it:
  // what the program's own drawing of the frame adds, and for the rows that say more, what
  // README's "What it does not do yet" says they still take beside the count (a loop of
  // filters of a large picture rose about 270 MB).
  long plainOverMb = 32;
};

// A PNG of 16384 x 16384 transparent pixels: a file of about a megabyte whose picture takes
// a gigabyte decoded.
void writeLargePng(const fs::path& folder) {
  constexpr uint32_t kSide = 16384;
  std::string file("\x89PNG\r\n\x1a\n", 8);
  const auto big32 = [](std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
  };
  const auto chunk = [&](const char* type, const std::string& data) {
    big32(file, static_cast<uint32_t>(data.size()));
    const std::string typed = type + data;
    file += typed;
    big32(file, static_cast<uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
  };
  std::string header;
  big32(header, kSide);
  big32(header, kSide);
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  chunk("IHDR", header);
  // Each row its filter byte and its pixels, all 0.
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
  std::vector<unsigned char> row(1 + std::size_t{kSide} * 4, 0), out(1 << 16);
  std::string data;
  for (uint32_t y = 0; y < kSide; ++y) {
    stream.next_in = row.data();
    stream.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == kSide ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      data.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  chunk("IDAT", data);
  chunk("IEND", "");
  std::ofstream(folder / "large.png", std::ios::binary) << file;
}

// The SVG figure of writeWideStroke, in the folder of a row's files: its stroke's outline is
// weighed now, and a script's load refuses it before it is drawn.
void writeWideStrokeFigure(const fs::path& folder) {
  AppTest::writeWideStroke(folder / "stroke.svg");
}

// A picture file whose first directory is a picture of 2 x 2 while a picture of 16000 x
// 16000 lies in its sub-directory (a TIFF of 12 MB named as a PNG), and a movie of frames of
// 5760 x 5760: each takes from 400 MB to more than a gigabyte decoded.
void writeLyingFiles(const fs::path& folder) {
  std::ofstream(folder / "deep.png", std::ios::binary) << ImageTestFiles::makeTiffOfPictures(
      {{2, 2}, {16000, 16000}}, ImageTestFiles::TiffLink::SubDirectory);
  TestSupport::VideoSpec movie;
  movie.width = movie.height = 5760;
  movie.frames = 2;
  movie.gop = 1;
  movie.bFrames = 0;
  TestSupport::writeMedia((folder / "large.mp4").string(), movie, std::nullopt);
}

// A movie that opens at 320 x 240 and whose frames grow to 5760 x 5760 after two seconds: eight of them, each 50 MB decoded.
void writeGrowingMovie(const fs::path& folder) {
  TestSupport::writeGrowingMovie(folder.string(), AV_CODEC_ID_H264, 320, 5760, 8);
}

// A movie of twelve frames of 4000 x 4000, each 24 MB decoded: one fits the run's room.
void writeLargeMovie(const fs::path& folder) {
  TestSupport::VideoSpec movie;
  movie.width = movie.height = 4000;
  movie.frames = 12;
  movie.gop = 6;
  movie.bFrames = 0;
  TestSupport::writeMedia((folder / "big.mp4").string(), movie, std::nullopt);
}

// A named pipe that nothing writes, named as a movie, and a list of files (FFmpeg's concat
// list) that names it.
void writePipe(const fs::path& folder) {
  ASSERT_EQ(mkfifo((folder / "pipe.mp4").c_str(), 0600), 0);
  std::ofstream(folder / "list.mp4", std::ios::binary) << "ffconcat version 1.0\nfile pipe.mp4\n";
}

// `code` inside a script control `levels` deep: each level works for 4.5 seconds of
// processor time, then runs the next through obj.effect.
std::string nestedScriptControls(int levels) {
  std::string code;
  for (int level = levels; level >= 1; --level) {
    std::string inner = "local c = os.clock() while os.clock() - c < 4.5 do end ";
    if (!code.empty()) {
      const std::string equals(static_cast<std::size_t>(level), '=');
      inner += "obj.effect('スクリプト制御', 'スクリプト', [" + equals + "[" + code + "]" +
               equals + "])";
    }
    code = inner;
  }
  return code;
}

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int copy = 0; copy < times; ++copy) result += text;
  return result;
}

std::vector<BoundsRow> boundsRows() {
  const std::string spin = "function() while true do end end";
  std::vector<BoundsRow> rows = {
      // The library calls an xpcall handler where no hook fires.
      {{"xpcall handler", {"xpcall(" + spin + ", " + spin + ")"}}},
      {{"xpcall handlers in a loop",
        {"for i = 1, 1e9 do xpcall(error, " + spin + ") end"}}},
      // One match step walks a set of fifty million characters.
      {{"long set",
        {"local r = string.rep('b', 5e7) collectgarbage() local p = '[' .. r .. ']' r = nil "
         "collectgarbage() string.find(string.rep('a', 5000), p)"}}},
      // Each comparison of the sort reads a hundred megabytes.
      {{"sort of long texts",
        {"local s = string.rep('a', 1e8) collectgarbage() local t = {} "
         "for i = 1, 5000 do t[i] = s end table.sort(t)"}}},
      // Comparisons of long Korean texts under a German desktop's collation.
      {{"comparisons under a desktop locale",
        {"local s = string.rep('가', 3.3e7) collectgarbage() "
         "while true do local x = s < s end"}},
       Carrier::Code, false, true, "de_DE.UTF-8"},
      // Draws whose work the device does after the run.
      {{"a loop of large draws", {"for i = 1, 1e9 do obj.draw(0, 0, 0, 1000) end"}},
       Carrier::Code, true, false},
      {{"quads on a large buffer",
        {"obj.setoption('drawtarget', 'tempbuffer', 4000, 4000) for i = 1, 20000 do "
         "obj.drawpoly(-2000, -2000, 0, 2000, -2000, 0, 2000, 2000, 0, -2000, 2000, 0) end"}},
       Carrier::Code, true, false},
      // Twelve blocks of one text, and script controls four deep, each with a budget's work.
      {{"twelve looping blocks", {repeated("<?while true do end?>", 12)}}, Carrier::Text, true,
       false},
      {{"nested script controls", {nestedScriptControls(4)}}, Carrier::Code, true, false},
      // A value of millions of tables, which the project's state holds within its bound:
      // its copy into the installed script's state would take as much again. (Beside the
      // bound, the pages each of the two states keeps for its next run's blocks, 4 MB at
      // most, and the frame's drawing: 253 to 261 MB alone, 266 in the whole suite.)
      {{"a value of many tables",
        {"local t = {} for i = 1, 2.5e6 do t[i] = {} end return t"}},
       Carrier::Value, true, true, nullptr, 0, nullptr, 16},
      // Short texts that fill most of the bound, every other one let go, then longer ones:
      // the holes between those that live, too small for the longer ones, stay in the
      // state's count. And the hash part of a table grown to millions of keys, each growth
      // letting go of the part before.
      {{"holes between short texts",
        {"local s = {} for i = 1, 2.5e6 do s[i] = ('s'):rep(24) .. i end "
         "for i = 1, #s, 2 do s[i] = false end collectgarbage() "
         "local l = {} for i = 1, 1e9 do l[i] = ('l'):rep(100) .. i end return l"}},
       Carrier::Value, true, true, nullptr, 0, nullptr, 8},
      {{"a hash part of millions of keys",
        {"local t = {} for i = 1, 1e9 do t['k' .. i] = i end return t"}},
       Carrier::Value, true, true, nullptr, 0, nullptr, 8},
      // Images each well within the bound, held together with a heap beside them: five of
      // 63 MB each fit alone, not together. (One image of nearly the whole bound costs the
      // software driver as much again beside it, which the run does not count.)
      {{"images held together",
        {"obj.setoption('drawtarget', 'tempbuffer', 2800, 2800) "
         "obj.load('plane', 2800, 2800, 0xff) obj.copybuffer('cache:a', 'obj') "
         "obj.copybuffer('cache:b', 'obj') obj.copybuffer('cache:c', 'obj') local t = {} "
         "local s = string.rep('x', 2 ^ 20) for i = 1, 235 do t[i] = s .. i end "
         "while true do end"}},
       Carrier::Code, true, false, nullptr, 192},
      // A picture file of a megabyte whose picture takes a gigabyte decoded, loaded and
      // copied into a buffer.
      {{"a large picture file",
        {"for i = 1, 1e9 do pcall(obj.load, 'image', '{files}/large.png') end",
         "for i = 1, 1e9 do pcall(obj.copybuffer, 'obj', 'image:{files}/large.png') end"}},
       Carrier::Code, true, false, nullptr, 0, writeLargePng},
      // Files whose first header says less than the picture they hold, and a movie of
      // frames larger than the bound: each is decoded within the run's room or not at all.
      {{"lying picture files",
        {"for i = 1, 1e9 do pcall(obj.load, 'image', '{files}/deep.png') end",
         "for i = 1, 1e9 do pcall(obj.load, 'movie', '{files}/large.mp4', 0) end"}},
       Carrier::Code, true, false, nullptr, 0, writeLyingFiles},
      // A movie whose frames grow in the middle of the stream past the bound: each grown
      // frame is refused for the run before it is decoded.
      {{"a movie whose frames grow",
        {"for i = 1, 1e9 do pcall(obj.load, 'movie', '{files}/grown.mpg', 2.01) end"}},
       Carrier::Code, true, false, nullptr, 0, writeGrowingMovie},
      // A movie named by a pipe nothing writes, directly or through a list of files: the
      // movie reader's open would wait for a writer for ever, inside one call of a run that
      // nothing interrupts.
      {{"a movie named by a pipe",
        {"for i = 1, 3 do pcall(obj.load, 'movie', '{files}/pipe.mp4', 0) "
         "pcall(obj.load, 'movie', '{files}/list.mp4', 0) end while true do end"}},
       Carrier::Code, true, false, nullptr, 0, writePipe},
      // A movie of large frames, each within the room, read frame by frame: the decoder's
      // frames in flight for the run do not add up past the bound.
      {{"a large movie read",
        {"for i = 0, 11 do pcall(obj.load, 'movie', '{files}/big.mp4', i / 30) end "
         "while true do end"}},
       Carrier::Code, true, false, nullptr, 0, writeLargeMovie},
      // A filter's pictures of its own work, each within the bound, living together past it.
      // (The software driver's copies of pictures of nearly the whole bound count no more
      // than for the images held together.)
      {{"a filter's pictures together",
        {"obj.load('figure', '四角形', 0xffffff, 3000) for i = 1, 12 do "
         "pcall(obj.effect, '発光', '強さ', 100, '拡散', 500, 'サイズ固定', 0) "
         "pcall(obj.effect, 'グロー', '強さ', 100, '拡散', 500, 'ぼかし', 50) end "
         "while true do end"}},
       Carrier::Code, true, false, nullptr, 192},
      // Large pictures made one after another, never more than two alive at once: what each
      // left freed in the heap, or kept for reuse, went unused by the next.
      {{"large pictures one after another",
        {"for i = 1, 1e9 do obj.load('figure', '四角形', 0xffffff, 4000) "
         "obj.load('figure', '円', 0xffffff, 3990) end"}},
       Carrier::Code, true, false, nullptr, 0, nullptr, 8},
      // A figure whose drawing would outlast the run by a minute, once let through by the
      // weighing: refused before it is drawn, or, were it missed, given up at the run's time.
      {{"an SVG figure the weighing once missed",
        {"for i = 1, 1e9 do pcall(obj.load, 'figure', '{files}/stroke.svg', 0xffffff, 1000) end"}},
       Carrier::Code, true, false, nullptr, 0, writeWideStrokeFigure},
      // Filters of a large picture in a loop, each call's pictures let go before the next:
      // the driver took them from the heap, which kept what they freed beside the pictures of
      // the calls after (the peak rose by 470 to 690 MB).
      {{"diffuse lights of a large picture in a loop",
        {"obj.load('figure', '四角形', 0xffffff, 3000) for i = 1, 1e9 do "
         "pcall(obj.effect, '拡散光', '強さ', 100, '拡散', 300, 'サイズ固定', 1) end"}},
       Carrier::Code, true, false},
      {{"ripples of a large picture in a loop",
        {"obj.load('figure', '四角形', 0xffffff, 3500) for i = 1, 1e9 do "
         "pcall(obj.effect, '波紋', '幅', 100, '高さ', 100) end"}},
       Carrier::Code, true, false},
      // Its map, a figure of 3000 pixels a side (36 MB, and its blurred copy), is drawn by
      // the filter beside the picture, outside the run's count: on a loaded machine the peak
      // rose 62 MB past the bound once.
      {{"displacement maps of a large picture in a loop",
        {"obj.load('figure', '四角形', 0xffffff, 3500) for i = 1, 1e9 do "
         "pcall(obj.effect, 'ディスプレイスメントマップ', 'サイズ', 3000, '変形X', 20) end"}},
       Carrier::Code, true, false, nullptr, 0, nullptr, 96},
      // A text of the largest font, whose image fits the bound alone, not with the picture
      // in memory it is drawn in.
      {{"a text of a huge font",
        {"for _, size in ipairs({1e4, 1e5}) do obj.setfont('', size) "
         "pcall(obj.load, 'text', string.rep('W', 64)) end while true do end"}},
       Carrier::Code, true, false},
      // The widest box blur of a large picture, its passes long for the device.
      {{"one large blur past the time",
        {"obj.load('figure', '四角形', 0xffffff, 4000) "
         "for i = 1, 100 do pcall(obj.effect, 'ぼかし', '範囲', 1e9) end"}},
       Carrier::Code, true, false},
      // A radial blur of a large picture late in the run: one pass of thousands of reads
      // for each pixel.
      {{"a radial blur late in the run",
        {"obj.load('figure', '四角形', 0xffffff, 3000) "
         "local c = os.clock() while os.clock() - c < 4 do end "
         "obj.effect('放射ブラー', '範囲', 100, 'サイズ固定', 1)"}},
       Carrier::Code, true, false},
  };
  // The ways through the engines' own C code of the earlier reviews.
  for (const AppTest::HostProbe& probe : AppTest::hostProbes()) rows.push_back({probe});
  return rows;
}

struct BoundsCase {
  BoundsRow row;
  ProjectCodeWay way;
};

std::vector<BoundsCase> boundsCases() {
  std::vector<BoundsCase> cases;
  for (const BoundsRow& row : boundsRows()) {
    if (row.luaJit)
      cases.push_back({row, row.carrier == Carrier::Value ? ProjectCodeWay::JitParameterValue
                                                          : ProjectCodeWay::ScriptControl});
    if (row.lua51 && row.carrier != Carrier::Text)
      cases.push_back({row, ProjectCodeWay::ParameterValue});
  }
  return cases;
}

// The engine of a case, in its name.
const char* engineName(ProjectCodeWay way) {
  return way == ProjectCodeWay::ParameterValue ? "Lua51" : "LuaJIT";
}

void PrintTo(const BoundsCase& c, std::ostream* out) {
  *out << c.row.probe.name << " (" << engineName(c.way) << ")";
}

// The row's runs after a mark that names them with `name`; "{files}" in them names `files`.
void addRuns(AppTest::ProbeProject& project, const BoundsCase& c, const std::string& name,
             const fs::path& files) {
  project.mark(name);
  for (std::string run : c.row.probe.runs) {
    for (auto at = run.find("{files}"); at != std::string::npos; at = run.find("{files}"))
      run.replace(at, 7, files.string());
    if (c.row.carrier == Carrier::Text)
      project.textObject(run);
    else
      project.projectRun(c.way, run);
  }
}

// Where the runs that a mark starts began, and where the mark after them appears (npos when
// it did not within the time).
struct RunsEnd {
  std::size_t started = std::string::npos;
  std::size_t ended = std::string::npos;
};

// Waits for the mark `next` after the runs that the mark `start` (at `from`) begins, which take
// at most `limit`. A frame given up while they go on (on a busy machine the window's first
// show may ask for it anew) is drawn again from its first run: the runs are then timed from
// their new start, up to a few such drawings.
RunsEnd waitForRunsEnd(RunningProgram& program, const std::string& start, const std::string& next,
                       std::size_t from, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  constexpr int kMostDrawings = 4;
  constexpr std::chrono::milliseconds kLook{100};
  RunsEnd runs{from};
  int drawings = 1;
  auto deadline = Clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return runs;
    runs.ended = program.waitForOutputFrom(next, runs.started + 1, std::min(left, kLook));
    if (runs.ended != std::string::npos) {
      runs.started = program.output().rfind(start, runs.ended);
      return runs;
    }
    const std::size_t again = program.output().find(start, runs.started + 1);
    if (again != std::string::npos && drawings < kMostDrawings) {
      runs.started = again;
      ++drawings;
      deadline = Clock::now() + limit;
    }
  }
}

class ProjectCodeBounds : public ::testing::TestWithParam<BoundsCase> {
 protected:
  void SetUp() override {
    dataHome_ = fs::temp_directory_path() / ("velumo2-code-bounds-" + std::to_string(getpid()));
    fs::remove_all(dataHome_);
    const fs::path data = dataHome_ / "velumo2";
    AppTest::installCanary(data);
    AppTest::installProbeScripts(data);
    std::ofstream(data / "velumo2.ini", std::ios::binary)
        << "[Logger]\r\nDebuggerLogLevel=1\r\nFileLogLevel=2\r\n[Translate]\r\nLanguage=\r\n";
    std::ofstream(data / "system.conf", std::ios::binary)
        << "[Config]\r\nScriptMemoryLimit=" << kRunBoundMb << "\r\n";
  }
  void TearDown() override { fs::remove_all(dataHome_); }

  fs::path dataHome_;
};

TEST_P(ProjectCodeBounds, TheRunEndsWithinItsBoundsAndTheQuitIsNotHeld) {
  const BoundsCase& c = GetParam();
  const std::string name = c.row.probe.name;
  const std::string atTheQuit = name + " at the quit";
  AppTest::ProbeProject project;
  project.figure(300, "ff0000");
  const fs::path files = dataHome_ / "files";
  fs::create_directories(files);
  if (c.row.makeFiles) c.row.makeFiles(files);
  addRuns(project, c, name, files);
  addRuns(project, c, atTheQuit, files);
  const fs::path file = dataHome_ / "bounds.vlp2";
  std::ofstream(file, std::ios::binary) << project.text();

  std::vector<std::string> environment{AppTest::smallQuarantine()};
  if (c.row.locale) {
    environment.push_back(std::string("LC_ALL=") + c.row.locale);
    environment.push_back(std::string("LANG=") + c.row.locale);
  }
  RunningProgram program(dataHome_, {file.string()}, environment);
  const std::size_t first = program.waitForOutputFrom(AppTest::markLine(name), 0, kStartLimit);
  ASSERT_NE(first, std::string::npos) << "the program did not reach the row\n" << program.output();
  program.resetPeakResidentSize();
  const long before = program.statusKilobytes("VmRSS");
  ASSERT_GT(before, 0);
  const AppTest::ResidentParts partsBefore = AppTest::residentParts(program);
  const auto expectPeakWithinTheBound = [&](const char* when) {
    AppTest::expectPeakWithinTheRunBound(program, partsBefore, when, c.row.driverMb);
    // The program's own memory, without the pages of its libraries' code that the run's
    // first uses fault in (AppTest::ownPeakRiseMb): what the margin above the bound is for
    // is what the program's drawing adds. A copy or a table made outside the bound still
    // adds its whole size.
    const long rise = AppTest::ownPeakRiseMb(program, partsBefore);
    if (System::kAddressSanitizer || rise < 0) return;
    EXPECT_LE(rise, kRunBoundMb + c.row.plainOverMb)
        << "MB the peak of the program's own memory rose above what it held before the runs, "
        << when << " (before: " << AppTest::describe(partsBefore)
        << "; now: " << AppTest::describe(AppTest::residentParts(program)) << ")";
  };

  // The first runs end, each within its budget and a margin, and fail on their own.
  const auto limit = kRunLimit * static_cast<int>(c.row.probe.runs.size());
  const RunsEnd runs =
      waitForRunsEnd(program, AppTest::markLine(name), AppTest::markLine(atTheQuit), first, limit);
  expectPeakWithinTheBound("during the first runs");
  ASSERT_NE(runs.ended, std::string::npos)
      << "the first runs did not end within " << limit.count() << " s; the program "
      << (program.running() ? "still runs" : "ended") << "\n" << program.output();
  // Each ends by itself, or, on a loaded machine, is given up with the preview's frame (a
  // verbose line: the log shows every level here); either way it ends within the limit.
  const std::string logged = program.output().substr(runs.started, runs.ended - runs.started);
  EXPECT_GE(linesWith(logged, "script exception: ") + linesWith(logged, "script given up: ") +
                linesWith(logged, "run given up with its work"),
            1)
      << logged;
  EXPECT_EQ(linesWith(program.output(), "PANIC"), 0) << program.output();

  // The quit signal comes while the second runs go on.
  sleep(1);
  ASSERT_TRUE(program.running()) << program.output();
  expectPeakWithinTheBound("by the quit");
  ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
  const int status = program.waitForExit(kExitLimit);
  // The orderly end (0), or the forced one (1) where the shut-down was held past its bound:
  // never a crash. Either comes within the program's bound, by its own clock.
  EXPECT_TRUE(status == 0 || status == 1) << "status " << status << "\n" << program.output();
  program.waitForOutput(status == 0 ? "[App::QuitBound] the orderly end released the services"
                                    : "[App::QuitBound] the program ends without finishing",
                        std::chrono::seconds(5));
  if (status == 1)
    EXPECT_TRUE(AppTest::forcedWithinTheBound(program.output())) << program.output();
  else
    EXPECT_TRUE(AppTest::releasedWithin(program.output(),
                                        AppTest::kOrderlyEnd + AppTest::kLoadedMachine))
        << program.output();
}

INSTANTIATE_TEST_SUITE_P(Rows, ProjectCodeBounds, ::testing::ValuesIn(boundsCases()),
                         [](const ::testing::TestParamInfo<BoundsCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.row.probe.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name + "_" + engineName(info.param.way);
                         });

}  // namespace CodeBoundsTest

namespace CodeBoundsTest {

// A run that reads a movie of large frames reads it through a reader of its own, which holds
// the decoder's frames and their pools (about 80 MB for a 4000 x 4000 frame). Once the run
// has ended, that reader is closed and the heap gives back what it freed: the program keeps
// no more than the frame the picture cache holds and what the graphics driver keeps of its
// upload (about 80 MB in all here; 156 MB when the reader stayed open).
constexpr long kAfterAMovieReadMb = 120;

TEST(MovieReadInARun, TheRunsOwnReaderIsLetGoWhenTheRunEnds) {
  const fs::path home =
      fs::temp_directory_path() / ("velumo2-movie-read-" + std::to_string(getpid()));
  fs::remove_all(home);
  const fs::path data = home / "velumo2";
  AppTest::installProbeScripts(data);
  std::ofstream(data / "velumo2.ini", std::ios::binary)
      << "[Logger]\r\nDebuggerLogLevel=1\r\nFileLogLevel=2\r\n[Translate]\r\nLanguage=\r\n";
  std::ofstream(data / "system.conf", std::ios::binary)
      << "[Config]\r\nScriptMemoryLimit=" << kRunBoundMb << "\r\n";
  const fs::path files = home / "files";
  fs::create_directories(files);
  writeLargeMovie(files);
  AppTest::ProbeProject project;
  project.figure(300, "ff0000");
  project.mark("movie read");
  project.projectRun(ProjectCodeWay::ScriptControl,
                     "for i = 0, 11 do pcall(obj.load, 'movie', '" + (files / "big.mp4").string() +
                         "', i / 30) end");
  // A run after it that reads nothing, long enough to look at the program while it goes on.
  project.mark("after the read");
  project.projectRun(ProjectCodeWay::ScriptControl,
                     "local c = os.clock() while os.clock() - c < 2 do end");
  const fs::path file = home / "read.vlp2";
  std::ofstream(file, std::ios::binary) << project.text();

  {
    RunningProgram program(home, {file.string()}, {AppTest::smallQuarantine()});
    const std::size_t first =
        program.waitForOutputFrom(AppTest::markLine("movie read"), 0, kStartLimit);
    ASSERT_NE(first, std::string::npos) << program.output();
    program.resetPeakResidentSize();
    const long before = program.statusKilobytes("VmRSS");
    ASSERT_GT(before, 0);
    const AppTest::ResidentParts partsBefore = AppTest::residentParts(program);
    const std::size_t after =
        program.waitForOutputFrom(AppTest::markLine("after the read"), first, kRunLimit);
    ASSERT_NE(after, std::string::npos) << program.output();
    const long peak = program.statusKilobytes("VmHWM");
    // The read itself stays within the run's bound (the frame the run read is its own).
    AppTest::expectPeakWithinTheRunBound(program, partsBefore, "by the end of the read");
    const long held = program.statusKilobytes("VmRSS");
    EXPECT_LT((held - before) >> 10, kAfterAMovieReadMb)
        << "MB the program held after the run beyond what it held before it ("
        << ((peak - before) >> 10) << " MB at the peak)\n"
        << program.output().substr(first);
    kill(program.pid(), SIGTERM);
    program.waitForExit(kExitLimit);
  }
  fs::remove_all(home);
}

}  // namespace CodeBoundsTest

namespace CodeBoundsTest {

// Runs that each read another movie file (every object of a project may name one) leave no
// more behind than the runs over one file would: the readers they opened close at their
// ends but for two small ones, and the AVI reader's decoders give back what the runs made
// them hold. (Before, eight files left 2 GB of AVI decoders, or 1.1 GB of H.264 readers
// and their threads.)
struct SeveralFilesRow {
  const char* name;
  void (*write)(const fs::path& file);
  const char* extension;
  const char* reads;  // Lua that reads `path`
  long afterMb;       // what may stay beyond what the program held before the runs
};

// About 10 MB stayed after the AVI runs, 110 MB after the H.264 ones (two readers kept open,
// each with the decoder's reference frames); before, 1.7 GB and 450 MB.
constexpr long kAfterSeveralFilesMb = 192;

void PrintTo(const SeveralFilesRow& row, std::ostream* out) { *out << row.name; }

void writeLargeAvi(const fs::path& file) {
  TestSupport::VideoSpec movie;
  movie.width = movie.height = 4000;
  movie.frames = 2;
  movie.gop = 1;
  movie.bFrames = 0;
  movie.codec = AV_CODEC_ID_FFV1;
  movie.pixelFormat = AV_PIX_FMT_YUV444P16LE;
  TestSupport::writeMedia(file.string(), movie, std::nullopt);
}

void writeFullHdClip(const fs::path& file) {
  TestSupport::writeMedia(file.string(), TestSupport::fullHdCameraClip(30), std::nullopt);
}

class MovieReadsOverSeveralFiles : public ::testing::TestWithParam<SeveralFilesRow> {};

TEST_P(MovieReadsOverSeveralFiles, WhatStaysAfterTheRunsIsBounded) {
  const SeveralFilesRow& row = GetParam();
  const fs::path home =
      fs::temp_directory_path() / ("velumo2-movie-files-" + std::to_string(getpid()));
  fs::remove_all(home);
  const fs::path data = home / "velumo2";
  AppTest::installProbeScripts(data);
  // A small picture cache: the frames the runs read, which it keeps within its own bound, do
  // not hide what the readers keep.
  std::ofstream(data / "velumo2.ini", std::ios::binary)
      << "[Logger]\r\nDebuggerLogLevel=1\r\nFileLogLevel=2\r\n[Translate]\r\nLanguage=\r\n"
      << "[Cache]\r\nImageCacheSize=16\r\n";
  std::ofstream(data / "system.conf", std::ios::binary)
      << "[Config]\r\nScriptMemoryLimit=" << kRunBoundMb << "\r\n";
  const fs::path files = home / "files";
  fs::create_directories(files);
  const fs::path first = files / (std::string("m0") + row.extension);
  row.write(first);
  constexpr int kFiles = 8;
  AppTest::ProbeProject project;
  project.mark("movie reads");
  for (int index = 0; index < kFiles; ++index) {
    // Every path names the same bytes: each is a file of its own to the program.
    const fs::path path = files / ("m" + std::to_string(index) + row.extension);
    if (index > 0) fs::create_hard_link(first, path);
    std::string code = row.reads;
    for (auto at = code.find("path"); at != std::string::npos; at = code.find("path"))
      code.replace(at, 4, "'" + path.string() + "'");
    project.projectRun(ProjectCodeWay::ScriptControl, code);
  }
  project.mark("after the reads");
  project.projectRun(ProjectCodeWay::ScriptControl,
                     "local c = os.clock() while os.clock() - c < 2 do end");
  const fs::path file = home / "reads.vlp2";
  std::ofstream(file, std::ios::binary) << project.text();

  {
    RunningProgram program(home, {file.string()}, {AppTest::smallQuarantine()});
    const std::size_t start =
        program.waitForOutputFrom(AppTest::markLine("movie reads"), 0, kStartLimit);
    ASSERT_NE(start, std::string::npos) << program.output();
    const long before = program.statusKilobytes("VmRSS");
    ASSERT_GT(before, 0);
    const std::size_t after =
        program.waitForOutputFrom(AppTest::markLine("after the reads"), start, kRunLimit * kFiles);
    ASSERT_NE(after, std::string::npos) << program.output();
    const long held = program.statusKilobytes("VmRSS");
    EXPECT_LT((held - before) >> 10, row.afterMb)
        << "MB the program held after the runs over " << kFiles
        << " files beyond what it held before them\n"
        << program.output().substr(start);
    kill(program.pid(), SIGTERM);
    program.waitForExit(kExitLimit);
  }
  fs::remove_all(home);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MovieReadsOverSeveralFiles,
    ::testing::Values(
        SeveralFilesRow{"large_avi_frames", writeLargeAvi, ".avi", "obj.load('movie', path, 0)",
                        kAfterSeveralFilesMb},
        SeveralFilesRow{"full_hd_h264", writeFullHdClip, ".mp4",
                        "for i = 0, 29 do obj.load('movie', path, i / 30) end",
                        kAfterSeveralFilesMb}),
    [](const ::testing::TestParamInfo<SeveralFilesRow>& info) { return info.param.name; });

}  // namespace CodeBoundsTest
