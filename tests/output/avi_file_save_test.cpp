// The AVI writer: the file byte for byte for a small export, the OpenDML parts past the part
// size, the part limit, failed frames that leave no file, the abort that finishes the file,
// and the writer's settings.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "avi_save_fixture.h"
#include "system/service_holder.h"
#include "system/setting_service.h"

namespace {

using namespace AviSaveTest;

// The range is half-open, so `to` itself is not read, and a failure names the byte counted from
// `from`. The caller must keep `to` within the string.
void expectZero(const std::string& bytes, uint64_t from, uint64_t to, const char* what) {
  for (uint64_t at = from; at < to; ++at) ASSERT_EQ(bytes[at], 0) << what << " byte " << at - from;
}

class AviExportTest : public AviSaveFixture {};

TEST_F(AviExportTest, ThreeFramesGiveThePlainLayout) {
  struct Case {
    const char* videoType;
    const char* audioType;
    uint16_t bits;
    uint32_t compression;
    uint32_t frameBytes;
    uint32_t formatTag;
    uint32_t blockAlign;
    uint64_t idx1;
    uint64_t fileSize;
  };
  // The last two columns follow from the layout. For RGB24bit a frame takes 8 + 230400 bytes of
  // picture and 8 + 6400 of sound, 236816 together; three of them after the first frame's offset
  // 4096 end at 714544, where idx1 starts. Its header and six 16-byte entries add 104, giving
  // 714648.
  const Case cases[] = {
      {"RGB24bit", "PCM16bit", 24, 0, 320 * 240 * 3, 1, 4, 714544, 714648},
      {"YUY2", "PCM(float)32bit", 16, Media::dibFourCc('Y', 'U', 'Y', '2'), 320 * 240 * 2, 3, 8,
       503344, 503448},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.videoType);
    const std::string bytes = readBytes(saveAs(c.videoType, c.audioType));
    // A file of another length ends the test here, since the checks below read at offsets inside
    // it.
    ASSERT_EQ(bytes.size(), c.fileSize);
    const Walk file = walk(bytes);
    EXPECT_EQ(file.outline,
              "RIFF AVI  [LIST hdrl [avih LIST strl [strh strf JUNK] LIST strl [strh strf JUNK] "
              "JUNK] JUNK LIST movi [00db 01wb 00db 01wb 00db 01wb] idx1]");
    // A RIFF size leaves out the eight bytes of its own id and size field.
    EXPECT_EQ(u32(bytes, 4), c.fileSize - 8);

    const uint64_t avih = file.find("avih").data();
    // The first value is the length of a frame in whole microseconds, 1000000 / 30 cut down to
    // 33333. The 3 and the 2 further on are the frames and the streams.
    const uint32_t main[] = {33333, 0, 0, 0x810, 3, 0, 2, 0, 320, 240};
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(u32(bytes, avih + 4 * i), main[i]) << "avih " << i;
    // The ten values above fill 40 bytes; the rest of the 56-byte header is reserved and must be
    // zero.
    expectZero(bytes, avih + 40, avih + 56, "avih");

    const Chunk videoStrh = file.find("strh", 0);
    // Sixteen 32-bit fields fill the 64 bytes exactly, so the four values of the frame rectangle
    // are 32 bits wide as well.
    ASSERT_EQ(videoStrh.size, 64u);
    // type, handler, flags, priority and language, initial frames, scale, rate, start,
    // length, suggested buffer, quality, sample size, two zeros, width, height
    const uint32_t video[] = {Plugin::AviRiff::fourCC("vids"), c.compression, 0, 0, 0, 1, 30, 0,
                              3, c.frameBytes, 0, 0, 0, 0, 320, 240};
    for (uint32_t i = 0; i < 16; ++i)
      EXPECT_EQ(u32(bytes, videoStrh.data() + 4 * i), video[i]) << "video strh " << i;

    // Both streams have a 'strf'; the video stream is written first, so number 0 is the bitmap
    // header and number 1 the wave format.
    const Chunk bitmap = file.find("strf", 0);
    ASSERT_EQ(bitmap.size, 40u);
    EXPECT_EQ(u32(bytes, bitmap.data()), 40u);
    EXPECT_EQ(u32(bytes, bitmap.data() + 4), 320u);
    EXPECT_EQ(u32(bytes, bitmap.data() + 8), 240u);
    EXPECT_EQ(u16(bytes, bitmap.data() + 12), 1u);
    EXPECT_EQ(u16(bytes, bitmap.data() + 14), c.bits);
    EXPECT_EQ(u32(bytes, bitmap.data() + 16), c.compression);
    EXPECT_EQ(u32(bytes, bitmap.data() + 20), c.frameBytes);
    expectZero(bytes, bitmap.data() + 24, bitmap.data() + 40, "strf");

    const Chunk audioStrh = file.find("strh", 1);
    ASSERT_EQ(audioStrh.size, 64u);
    // At 48000 Hz and 30 frames per second a frame has 1600 samples, which is 6400 bytes of
    // PCM16bit or 12800 of float.
    const uint32_t audioBytes = 1600 * c.blockAlign;
    // Scale is the block size and rate the bytes per second, so rate / scale gives 48000 samples
    // per second, and the length of 4800 counts samples, not chunks.
    const uint32_t audio[] = {Plugin::AviRiff::fourCC("auds"), c.formatTag, 0, 0, 0,
                              c.blockAlign, c.blockAlign * 48000, 0, 4800, audioBytes, 0,
                              c.blockAlign, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 16; ++i)
      EXPECT_EQ(u32(bytes, audioStrh.data() + 4 * i), audio[i]) << "audio strh " << i;

    const Chunk wave = file.find("strf", 1);
    ASSERT_EQ(wave.size, 18u);
    EXPECT_EQ(u16(bytes, wave.data()), c.formatTag);
    EXPECT_EQ(u16(bytes, wave.data() + 2), 2u);
    EXPECT_EQ(u32(bytes, wave.data() + 4), 48000u);
    EXPECT_EQ(u32(bytes, wave.data() + 8), c.blockAlign * 48000);
    EXPECT_EQ(u16(bytes, wave.data() + 12), c.blockAlign);
    // With two channels a sample is blockAlign / 2 bytes wide, hence blockAlign * 4 bits: 4 gives
    // 16 and 8 gives 32.
    EXPECT_EQ(u16(bytes, wave.data() + 14), c.blockAlign * 4);
    EXPECT_EQ(u16(bytes, wave.data() + 16), 0u);

    // The placeholders keep their final sizes; the padding puts the first frame on 2048.
    const auto junk = file.all("JUNK");
    // In file order these are one in each stream list, one at the end of 'hdrl' and the padding
    // before 'movi'. 1624 is room for a 24-byte index header and 100 entries of 16 bytes; 260 is
    // the size of an 'odml' list: its type, 4 bytes, and a 'dmlh' chunk of 8 + 248. The padding's
    // size is pinned through the offsets below.
    ASSERT_EQ(junk.size(), 4u);
    EXPECT_EQ(junk[0].size, 1624u);
    EXPECT_EQ(junk[1].size, 1624u);
    EXPECT_EQ(junk[2].size, 260u);
    for (const Chunk& chunk : junk)
      expectZero(bytes, chunk.data(), chunk.data() + chunk.size, "JUNK");
    // The list's id, size and type take 12 bytes, so a header at 4084 puts the first chunk at
    // 4096, twice 2048, and its pixels 8 bytes later.
    EXPECT_EQ(file.find("LIST movi").header, 4084u);
    EXPECT_EQ(file.find("00db").header, 4096u);
    EXPECT_EQ(file.find("00db").data(), 4104u);

    // The frames: DIB rows, bottom-up for RGB and top-down for YUY2; then each frame's sound.
    const int32_t format = Plugin::aviVideoFormat(c.videoType);
    const uint32_t pixelBytes = c.bits / 8;
    for (int frame = 0; frame < 3; ++frame) {
      const Chunk picture = file.find("00db", frame);
      ASSERT_EQ(picture.size, c.frameBytes);
      for (uint32_t row = 0; row < 240; ++row) {
        // Maps a stored row to a picture row: for RGB the first row in the file is picture row
        // 239, for YUY2 it is row 0.
        const uint32_t y = c.compression == 0 ? 239 - row : row;
        // Rows can be addressed without padding because 960 and 640 bytes are already multiples of
        // the four bytes a DIB row is rounded up to.
        for (uint32_t x = 0; x < 320; ++x)
          for (uint32_t k = 0; k < pixelBytes; ++k)
            ASSERT_EQ(
                static_cast<uint8_t>(bytes[picture.data() + (row * 320 + x) * pixelBytes + k]),
                pictureByte(format, frame, x, y, k))
                << "frame " << frame << " at " << x << "," << y;
      }
      const Chunk sound = file.find("01wb", frame);
      ASSERT_EQ(sound.size, audioBytes);
      for (uint32_t k = 0; k < 1600; ++k) {
        // Samples are numbered through the whole export, so a chunk that restarted the sound would
        // show: value 5 of frame 2 is sample 3205.
        const int64_t sample = frame * 1600 + k;
        for (uint32_t channel = 0; channel < 2; ++channel) {
          // The channels are interleaved: the second one starts half a block in, 2 bytes for PCM
          // and 4 for float.
          const uint64_t at = sound.data() + k * c.blockAlign + channel * c.blockAlign / 2;
          if (c.formatTag == 1) {
            // u16 returns an unsigned value; the cast brings the sign of negative samples back.
            ASSERT_EQ(static_cast<int16_t>(u16(bytes, at)), OutputTest::samplePattern(sample));
          } else {
            const uint32_t bits = u32(bytes, at);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            ASSERT_EQ(value, sampleValue(sample)) << sample;
          }
        }
      }
    }

    const Chunk idx1 = file.find("idx1");
    EXPECT_EQ(idx1.header, c.idx1);
    ASSERT_EQ(idx1.size, 6u * 16);
    // Index offsets count from the list's type code, not from the start of the file. The type lies
    // at 4092 and the first chunk at 4096, so the first entry holds 4.
    const uint64_t moviType = file.find("LIST movi").data();
    // Picture and sound alternate in the index as they do in 'movi': entry 3 is the sound of frame
    // 1.
    for (int i = 0; i < 6; ++i) {
      const Chunk media = file.find(i % 2 == 0 ? "00db" : "01wb", i / 2);
      const uint64_t entry = idx1.data() + 16 * static_cast<uint64_t>(i);
      EXPECT_EQ(code(u32(bytes, entry)), i % 2 == 0 ? "00db" : "01wb");
      EXPECT_EQ(u32(bytes, entry + 4), 0x10u);
      EXPECT_EQ(u32(bytes, entry + 8), media.header - moviType);
      EXPECT_EQ(u32(bytes, entry + 12), media.size);
    }
  }
}

// Past the part size the file goes on in "AVIX" parts: the placeholders become the OpenDML
// indexes and the extended header, and every part ends its 'movi' with its standard indexes.
TEST_F(AviExportTest, PartsPastTheLimitBecomeOpenDml) {
  setFrames(5);
  // A part holds two frames (236816 bytes each) before it passes 300000 bytes.
  const std::string bytes = save("odml.avi", 300000);
  const Walk file = walk(bytes);
  EXPECT_EQ(file.outline,
            "RIFF AVI  [LIST hdrl [avih LIST strl [strh strf indx] LIST strl [strh strf indx] "
            "LIST odml [dmlh]] JUNK LIST movi [00db 01wb 00db 01wb ix00 ix01] idx1] "
            "RIFF AVIX [JUNK LIST movi [00db 01wb 00db 01wb ix00 ix01]] "
            "RIFF AVIX [JUNK LIST movi [00db 01wb ix00 ix01]]");

  EXPECT_EQ(u32(bytes, file.find("avih").data() + 16), 2u) << "avih counts the first part";
  EXPECT_EQ(u32(bytes, file.find("dmlh").data()), 5u) << "dmlh counts all parts";
  EXPECT_EQ(file.find("dmlh").size, 248u);
  // Unlike 'avih', the stream lengths cover all the parts: 5 frames, and 5 * 1600 = 8000 samples.
  EXPECT_EQ(u32(bytes, file.find("strh", 0).data() + 32), 5u);
  EXPECT_EQ(u32(bytes, file.find("strh", 1).data() + 32), 8000u);
  EXPECT_EQ(file.find("idx1").size, 4u * 16) << "the legacy index covers the first part";

  const auto movis = file.all("LIST movi");
  ASSERT_EQ(movis.size(), 3u);
  // The alignment holds in every part: the first chunk after the list's type starts on a multiple
  // of 2048.
  for (const Chunk& movi : movis) EXPECT_EQ((movi.data() + 4) % 2048, 0u);

  struct Stream {
    const char* chunk;
    const char* index;
    uint32_t durations[3];
  };
  // Durations are in the stream's own units, frames for video and samples for sound, so two sound
  // chunks count as 3200.
  const Stream streams[] = {{"00db", "ix00", {2, 2, 1}}, {"01wb", "ix01", {3200, 3200, 1600}}};
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(streams[s].chunk);
    const Chunk super = file.all("indx")[s];
    // The index takes exactly the room its JUNK placeholder had, so nothing behind it has to move
    // when it is filled in.
    ASSERT_EQ(super.size, 1624u);
    EXPECT_EQ(u16(bytes, super.data()), 4u);
    EXPECT_EQ(u16(bytes, super.data() + 2), 0u) << "sub-type 0, type 0";
    EXPECT_EQ(u32(bytes, super.data() + 4), 3u);
    EXPECT_EQ(code(u32(bytes, super.data() + 8)), streams[s].chunk);
    const auto indexes = file.all(streams[s].index);
    ASSERT_EQ(indexes.size(), 3u);
    // Runs on across the parts, because find counts chunks through the whole file and not within
    // one 'movi'.
    int chunkNumber = 0;
    for (int part = 0; part < 3; ++part) {
      // A 24-byte header comes before 16-byte entries: the index chunk's offset in 8 bytes, its
      // size in 4 and its duration in 4. Part 2 is therefore at byte 56.
      const uint64_t entry = super.data() + 24 + 16 * static_cast<uint64_t>(part);
      const Chunk& index = indexes[part];
      // Turns the duration back into a number of chunks, for sound 3200 / 1600 = 2.
      const uint32_t entries = streams[s].durations[part] / (s == 0 ? 1 : 1600);
      // The entry points at the index chunk's header, while the size beside it leaves those eight
      // bytes out: 40 for two entries, 32 for one.
      EXPECT_EQ(u64(bytes, entry), index.header);
      EXPECT_EQ(u32(bytes, entry + 8), 24 + 8 * entries);
      EXPECT_EQ(u32(bytes, entry + 12), streams[s].durations[part]);

      ASSERT_EQ(index.size, 24 + 8 * entries);
      EXPECT_EQ(u16(bytes, index.data()), 2u);
      EXPECT_EQ(bytes[index.data() + 3], 1) << "an index of chunks";
      EXPECT_EQ(u32(bytes, index.data() + 4), entries);
      EXPECT_EQ(code(u32(bytes, index.data() + 8)), streams[s].chunk);
      const uint64_t base = u64(bytes, index.data() + 12);
      // Entry offsets count from the part's first chunk header, so they stay 32-bit however far
      // into the file the part lies.
      EXPECT_EQ(base, movis[part].data() + 4);
      EXPECT_EQ(u32(bytes, index.data() + 20), 0u);
      for (uint32_t i = 0; i < entries; ++i) {
        const Chunk media = file.find(streams[s].chunk, chunkNumber++);
        // These offsets lead to the chunk's data, whereas 'idx1' leads to its header. The first
        // picture of a part thus has offset 8.
        EXPECT_EQ(base + u32(bytes, index.data() + 24 + 8 * i), media.data());
        EXPECT_EQ(u32(bytes, index.data() + 28 + 8 * i), media.size) << "key frame, its size";
      }
      // Three entries are in use, so bytes 72 to 1623, the room of the other 97, must still be
      // zero.
      expectZero(bytes, super.data() + 24 + 16 * 3, super.data() + 1624, "unused entries");
    }
  }
}

// A super index has 100 entries: 100 parts are written, the 101st is refused and no file is
// left.
TEST_F(AviExportTest, AFileHasAtMostOneHundredParts) {
  for (int frames : {100, 101}) {
    SCOPED_TRACE(frames);
    // Frames of 8 x 4 pixels keep a hundred parts small. The source is built after the size is
    // changed, so that scene and source describe the same pictures.
    scene_ = OutputTest::smallScene(frames);
    scene_.width = 8;
    scene_.height = 4;
    source_ = std::make_shared<PictureSource>(scene_);
    const std::string name = std::to_string(frames) + ".avi";
    auto file = makeFile(name);
    file->setPartLimit(1);  // every frame fills a part
    if (frames == 100) {
      ASSERT_TRUE(file->save());
      const Walk walked = walk(readBytes(path(name)));
      // The first part is a "RIFF AVI " chunk, which leaves 99 "AVIX" parts for 100 frames.
      EXPECT_EQ(walked.all("RIFF AVIX").size(), 99u);
      EXPECT_EQ(u32(readBytes(path(name)), walked.find("indx").data() + 4), 100u);
    } else {
      try {
        file->save();
        ADD_FAILURE() << "the 101st part was written";
      } catch (const std::exception& exception) {
        EXPECT_NE(std::string(exception.what()).find("exceeded super index entry max."),
                  std::string::npos)
            << exception.what();
      }
      // The file of the 100-frame round is still in this folder, so the check asks for the one
      // name and not for an empty folder.
      EXPECT_FALSE(std::filesystem::exists(path(name)));
    }
  }
}

// A frame or a frame's sound that cannot be made fails the export: nothing appears under the
// target's name, an existing file there stays as it was, and no temporary file is left.
TEST_F(AviExportTest, AFailedFrameLeavesNoFile) {
  struct Case {
    const char* name;
    int failVideo;
    int failAudio;
    bool existing;
  };
  // A number is the frame that fails and -1 means none, so the failures fall on the first, the
  // middle and the last of the three frames.
  const Case cases[] = {{"video", 1, -1, false},
                        {"audio", -1, 2, false},
                        {"video over a file", 0, -1, true},
                        {"audio over a file", -1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case lets the listing below be compared exactly, without files of an
    // earlier case.
    TestSupport::TempFolder folder("velumo-avi-fail");
    const std::string target = folder / "out.avi";
    if (c.existing) folder.writeFile("out.avi", "the earlier export");
    // A new source drops the failures that the previous case set.
    source_ = std::make_shared<PictureSource>(scene_);
    if (c.failVideo >= 0) source_->failVideo = {c.failVideo};
    if (c.failAudio >= 0) source_->failAudio = {c.failAudio};
    Plugin::AviFileSaveFile file(target, plugin_, scene_, source_, caches_);
    try {
      file.save();
      ADD_FAILURE() << "the export succeeded";
    } catch (const std::exception& exception) {
      EXPECT_NE(std::string(exception.what()).find("frame failed"), std::string::npos)
          << "the frame's own error: " << exception.what();
    }
    // `file` is still alive here, so the cleaning up must have been done by save itself and not by
    // the destructor. Listing the whole folder finds a leftover under whatever name it has.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      left.push_back(entry.path().filename().string());
    if (c.existing) {
      EXPECT_EQ(left, std::vector<std::string>{"out.avi"});
      EXPECT_EQ(readBytes(target), "the earlier export");
    } else {
      // The message is evaluated only when the check fails, and then `left` has a first element.
      EXPECT_TRUE(left.empty()) << left.front();
    }
  }
}

// A scene without a picture size (none open) cannot be described: refused before any file
// is made.
TEST_F(AviExportTest, ASceneWithoutSizeIsRefused) {
  scene_.width = 0;
  auto file = makeFile();
  EXPECT_THROW(file->save(), std::exception);
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
  // The refusal comes before any picture is asked for, not just before the file is made.
  EXPECT_TRUE(source_->videoFrames().empty());
}

// Waits (at most ten seconds) until `done` holds; the result tells whether it did.
template <class Condition>
bool waitFor(const Condition& done) {
  // The steady clock does not jump with the system time. The limit turns a condition that never
  // comes true into a failed test instead of a hang; since the condition is polled from the
  // calling thread, what it reads must be safe to share, such as an atomic.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// An abort stops before the next frame; the file is finished with the frames so far and
// takes the target's name. The progress follows the frames. Frame 1's maker waits until the
// writer asks for it (the read-ahead would make it earlier) and then aborts, so the writer
// stops after exactly two frames.
TEST_F(AviExportTest, AnAbortedExportIsAWellFormedFile) {
  setFrames(5);
  auto file = makeFile();
  // Guards `progress`, which is filled on the caches' workers and read by the test's own thread.
  std::mutex mutex;
  std::vector<std::pair<uint32_t, uint32_t>> progress;
  source_->onVideo = [&](int frame) {
    // Frames read ahead after the abort may still be made once the test's locals are gone.
    if (frame > 1) return;
    // The wait comes before the lock is taken. Holding the lock here would block frame 0's
    // callback, and without frame 0 the writer never reaches position 1.
    if (frame == 1) EXPECT_TRUE(waitFor([&] { return file->progress().position.load() == 1; }));
    std::lock_guard lock(mutex);
    progress.emplace_back(file->progress().position.load(), file->progress().total.load());
    if (frame == 1) file->setAbort(Plugin::OutputFile::Abort::KeepWritten);
  };
  // An abort that keeps the written frames counts as success.
  ASSERT_TRUE(file->save());
  const std::vector<int> made = source_->videoFrames();
  // Read-ahead may already have made more than the two written frames, so this is a lower bound.
  ASSERT_GE(made.size(), 2u);
  EXPECT_EQ(made[0], 0);
  EXPECT_EQ(made[1], 1);
  {
    std::lock_guard lock(mutex);
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress[0], (std::pair<uint32_t, uint32_t>{0, 5}));
    EXPECT_EQ(progress[1], (std::pair<uint32_t, uint32_t>{1, 5}));
  }

  const std::string bytes = readBytes(path("out.avi"));
  const Walk walked = walk(bytes);
  EXPECT_EQ(walked.outline,
            "RIFF AVI  [LIST hdrl [avih LIST strl [strh strf JUNK] LIST strl [strh strf JUNK] "
            "JUNK] JUNK LIST movi [00db 01wb 00db 01wb] idx1]");
  // The sizes and counts are those of the shortened file: 2 frames instead of 5, 2 * 1600 = 3200
  // samples and four index entries.
  EXPECT_EQ(u32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(u32(bytes, walked.find("avih").data() + 16), 2u);
  EXPECT_EQ(u32(bytes, walked.find("strh", 0).data() + 32), 2u);
  EXPECT_EQ(u32(bytes, walked.find("strh", 1).data() + 32), 3200u);
  EXPECT_EQ(walked.find("idx1").size, 4u * 16);
}

// While the writer waits for frame 0's sound, the next frames are already being rendered:
// frame 1's picture is made before the writer has finished frame 0.
TEST_F(AviExportTest, FramesAreRenderedAheadOfTheWriter) {
  setFrames(4);
  // Both flags are set on worker threads, hence atomic.
  std::atomic<bool> secondFrameMade{false};
  std::atomic<bool> madeWhileWriterWaited{false};
  source_->onVideo = [&](int frame) {
    if (frame == 1) secondFrameMade = true;
  };
  // Runs before frame 0's sound is made, so the writer cannot finish frame 0 while this waits.
  // Without rendering ahead frame 1 would not come, the wait would end after ten seconds and the
  // flag would stay false.
  source_->onAudio = [&](int frame) {
    if (frame == 0) madeWhileWriterWaited = waitFor([&] { return secondFrameMade.load(); });
  };
  const std::string bytes = save();
  EXPECT_TRUE(madeWhileWriterWaited);
  EXPECT_EQ(walk(bytes).all("00db").size(), 4u);
  EXPECT_EQ(walk(bytes).all("01wb").size(), 4u);
}

TEST(AviExportSettingsTest, TheWriterAndItsKeys) {
  // This writer is checked before the settings store below is set up, so its text shows the
  // built-in defaults.
  Plugin::AviFileSave writer;
  EXPECT_EQ(writer.name(), "AVIファイル出力");
  ASSERT_EQ(writer.filter().size(), 1u);
  EXPECT_EQ(writer.filter()[0].description, "AVI File (*.avi)");
  EXPECT_EQ(writer.filter()[0].patterns, "*.avi");
  EXPECT_EQ(writer.kinds(), 5);
  EXPECT_EQ(writer.getSettingText(), "Video: RGB24bit / Audio: PCM16bit");

  System::ServiceHolder<Setting::ParameterIni> holder;
  System::IniFile& store = *Setting::ParameterIni::instance();
  // The section is "Output." followed by the writer's name as checked above; a changed name would
  // make stored settings go unfound.
  const char* section = "Output.AVIファイル出力";
  // Only the video type is stored, which leaves the audio type to its default when the settings
  // are loaded.
  store.getOrCreateValue(section, "VideoType").text = "YUY2";
  {
    Plugin::AviFileSave saved;
    saved.loadConfig(0);
    EXPECT_EQ(saved.videoType(), "YUY2");
    EXPECT_EQ(saved.audioType(), "PCM16bit") << "a missing key takes its default";
    EXPECT_EQ(saved.getSettingText(), "Video: YUY2 / Audio: PCM16bit");
    saved.setAudioType("PCM(float)32bit");
  }
  // Read after `saved` is gone: the new audio type has reached the store, and the video type there
  // is unchanged.
  EXPECT_EQ(store.findValue(section, "AudioType").text, "PCM(float)32bit");
  EXPECT_EQ(store.findValue(section, "VideoType").text, "YUY2");
}

TEST(AviExportSettingsTest, TypesMapToFormats) {
  // Names are matched with their case, so "yuy2" is unknown and falls back to the 24-bit format.
  const std::pair<const char*, int32_t> video[] = {
      {"RGB24bit", Plugin::kFrameBgr24},         {"RGBA32bit", Plugin::kFrameBgra32},
      {"YUY2", Plugin::kFrameYuy2},              {"RGBA64bit(RU64)", Plugin::kFrameRgba64},
      {"RGBA64bit(RF64)", Plugin::kFrameRgba64Float}, {"yuy2", Plugin::kFrameBgr24},
      {"", Plugin::kFrameBgr24}};
  for (const auto& [text, format] : video) EXPECT_EQ(Plugin::aviVideoFormat(text), format) << text;

  const auto pcm = Plugin::aviAudioFormat("PCM16bit");
  // An unknown sound type falls back too: "PCM24bit" must give the same 16-bit format as
  // "PCM16bit".
  const auto other = Plugin::aviAudioFormat("PCM24bit");
  const auto single = Plugin::aviAudioFormat("PCM(float)32bit");
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the commas
  // inside the braces.
  for (const auto& format : {pcm, other})
    EXPECT_EQ((std::array{format.formatTag, format.bitsPerSample, format.channels,
                          format.blockAlign}),
              (std::array{1, 16, 2, 4}));
  EXPECT_EQ((std::array{single.formatTag, single.bitsPerSample, single.channels,
                        single.blockAlign}),
            (std::array{3, 32, 2, 8}));
}

}  // namespace
