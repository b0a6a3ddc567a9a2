// The FFmpeg-backed reader: descriptions, frame-accurate video reads in any order, one-second
// audio blocks and damaged files. Every file is written by the test.
#include "media/ffmpeg/media_file_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "gpu/image/image_buffer.h"
#include "media/audio/audio_buffer.h"
#include "media/ffmpeg/ffmpeg_handles.h"
#include "media/image/decode_room.h"
#include "system/log_capture.h"
#include "system/temp_folder.h"
#include "tests/media/ffmpeg_test_media.h"

namespace {

using Plugin::MediaFileReader;
using TestSupport::AudioSpec;
using TestSupport::VideoSpec;

class MediaFileReaderTest : public ::testing::Test {
 protected:
  std::shared_ptr<Plugin::InputFile> open(const std::string& path) {
    return reader_.openFile(path);
  }
  std::string write(const std::string& name, const std::optional<VideoSpec>& video,
                    const std::optional<AudioSpec>& audio) {
    const std::string path = folder_ / name;
    TestSupport::writeMedia(path, video, audio);
    return path;
  }

  TestSupport::TempFolder folder_{"velumo-media-reader"};
  MediaFileReader reader_;
};

// The luma of the middle pixel of a YUY2 frame.
int middleLuma(const Media::ImageBuffer& image) {
  return image.row(image.height / 2)[(image.width / 2) * 2];
}

void expectFrame(Plugin::InputFile& file, int32_t requested, int expectedIndex) {
  const auto image = file.readVideo(requested);
  ASSERT_TRUE(image) << "frame " << requested;
  EXPECT_NEAR(middleLuma(*image), TestSupport::frameLuma(expectedIndex), 3)
      << "frame " << requested << " should show frame " << expectedIndex;
}

// The frame's colour in the middle and noise around it: frames of a realistic size.
void paintNoisyFrame(AVFrame* frame, int index) {
  TestSupport::MediaWriterDetail::paintDefault(frame, index);
  std::mt19937 noise(index);
  for (int y = 0; y < frame->height; ++y)
    for (int x = 0; x < frame->width; ++x)
      if (std::abs(y - frame->height / 2) > 16 || std::abs(x - frame->width / 2) > 16)
        frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(noise());
}

TEST_F(MediaFileReaderTest, ReaderClaimsTheCommonContainers) {
  EXPECT_EQ(reader_.name(), "Media Foundation file reader");
  EXPECT_EQ(reader_.kinds(), 3);
  EXPECT_EQ(reader_.information(), "");
  EXPECT_EQ(reader_.getExtList(), (std::vector<std::string>{"mp4", "mpg", "wav", "mp3"}));
}

TEST_F(MediaFileReaderTest, DescribesAVideoOnlyMp4) {
  const auto file = open(write("clip.mp4", VideoSpec{}, std::nullopt));
  ASSERT_TRUE(file);
  const auto& d = file->description();
  EXPECT_EQ(d.kinds, Plugin::kKindVideo);
  EXPECT_EQ(d.frameCount, 30);
  EXPECT_EQ(d.rate, 30);
  EXPECT_EQ(d.scale, 1);
  EXPECT_EQ(d.width, 64);
  EXPECT_EQ(d.height, 48);
  EXPECT_EQ(d.pixelFormat, Plugin::PixelFormat::kYuy2);
  const auto image = file->readVideo(0);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 64u);
  EXPECT_EQ(image->height, 48u);
  EXPECT_EQ(image->format, Plugin::PixelFormat::kYuy2);
  EXPECT_EQ(file->readAudio(0), nullptr);
}

// Containers with B-frames, a clock that does not start at zero, and a 29.97 rate on a
// millisecond clock all give every frame number its own frame, in any order of reads.
TEST_F(MediaFileReaderTest, ReadsTheExactFrameAfterAnySeek) {
  struct Case {
    const char* name;
    VideoSpec spec;
  };
  // Program streams carry a timestamp only for the first frame that starts in a packet:
  // frames of a realistic size (noise around the coloured middle) get one each.
  VideoSpec mpeg2;
  mpeg2.codec = AV_CODEC_ID_MPEG2VIDEO;
  mpeg2.frames = 40;
  mpeg2.width = 320;
  mpeg2.height = 240;
  mpeg2.paint = paintNoisyFrame;
  VideoSpec late;
  late.firstPts = 12;
  VideoSpec ntsc;
  ntsc.rate = AVRational{30000, 1001};
  ntsc.frames = 45;
  const Case cases[] = {{"h264.mp4", VideoSpec{}},
                        {"mpeg2.mpg", mpeg2},
                        {"late_start.mp4", late},
                        {"ntsc.mkv", ntsc}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = open(write(c.name, c.spec, std::nullopt));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->description().frameCount, c.spec.frames);
    // In order first, then a fixed shuffle with jumps both ways, repeats and neighbours.
    for (int frame = 0; frame < c.spec.frames; ++frame) expectFrame(*file, frame, frame);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, c.spec.frames - 1);
    for (int i = 0; i < 40; ++i) {
      const int frame = pick(random);
      expectFrame(*file, frame, frame);
    }
    for (const int frame : {5, 4, 3, 25, 26, 0, 0, 29}) expectFrame(*file, frame, frame);
  }
}

TEST_F(MediaFileReaderTest, FrameNumbersOutsideTheStreamGiveTheFirstOrLastFrame) {
  const auto file = open(write("clip.mp4", VideoSpec{}, std::nullopt));
  ASSERT_TRUE(file);
  expectFrame(*file, 29, 29);
  expectFrame(*file, 1000, 29);
  expectFrame(*file, -5, 0);
  expectFrame(*file, 31, 29);
}

// An MP4 whose index comes before its data ("+faststart") cut in half keeps its length: the
// frames before the cut read as themselves, every frame from the first one lost on (past the
// end too) fails to read, in any order of reads, and the file says it is cut short. The
// whole file reads every frame. Before, the cut file was not found out, and the frames past
// the cut showed the last frame decoded.
TEST_F(MediaFileReaderTest, AnMp4CutAfterItsIndexKeepsItsLengthAndItsLostFramesFailToRead) {
  // Frames of about the same size, so that half the file is about half the frames.
  VideoSpec spec;
  spec.frames = 60;
  spec.width = 160;
  spec.height = 120;
  spec.paint = paintNoisyFrame;
  const std::string whole = folder_ / "whole.mp4";
  TestSupport::writeMedia(whole, spec, std::nullopt, "+faststart");
  std::string bytes;
  {
    std::ifstream in(whole, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_LT(bytes.find("moov"), bytes.find("mdat")) << "the index is not at the start";
  const struct {
    const char* name;
    std::string path;
    bool cut;
  } cases[] = {
      {"whole", whole, false},
      {"cut in half", folder_.writeFile("half.mp4", bytes.substr(0, bytes.size() / 2)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = open(c.path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->description().frameCount, 60);
    EXPECT_EQ(file->description().videoCutShort, c.cut);
    // In order: each frame reads as itself until the first one lost, and none after it
    // reads. Then backwards, the same.
    int firstLost = 60;
    for (int frame = 0; frame < 60; ++frame) {
      if (frame < firstLost) {
        try {
          expectFrame(*file, frame, frame);
          continue;
        } catch (const std::exception&) {
          firstLost = frame;
        }
      }
      EXPECT_THROW(file->readVideo(frame), std::exception) << "frame " << frame;
    }
    EXPECT_EQ(firstLost < 60, c.cut) << "first lost: " << firstLost;
    if (c.cut) {
      EXPECT_GT(firstLost, 10);
      EXPECT_LT(firstLost, 50);
    }
    for (int frame = 59; frame >= 0; --frame) {
      if (frame < firstLost)
        expectFrame(*file, frame, frame);
      else
        EXPECT_THROW(file->readVideo(frame), std::exception) << "frame " << frame;
    }
    if (c.cut)
      EXPECT_THROW(file->readVideo(1000), std::exception) << "past the end";
    else
      expectFrame(*file, 1000, 59);
  }
}

// A caller with a room reads through a reader of its own, which stays open for its next
// reads until closeRoomReaders closes it (a run's end), unless its pictures take less than
// the bytes the close keeps; the next read within a room opens it again and reads the frame
// asked for.
TEST_F(MediaFileReaderTest, ARoomsOwnReaderClosesAndOpensAgainOnTheNextRead) {
  VideoSpec spec;
  spec.bFrames = 0;
  const auto file = open(write("room.mp4", spec, std::nullopt));
  ASSERT_TRUE(file);
  MediaFileReader::closeRoomReaders();  // what earlier callers left
  const uint64_t room = uint64_t{64} * 48 * 16;
  {
    Media::DecodeRoom held(room);
    expectFrame(*file, 3, 3);
  }
  EXPECT_FALSE(MediaFileReader::closeRoomReaders(INT64_MAX, 1));
  {
    Media::DecodeRoom held(room);
    expectFrame(*file, 4, 4);
  }
  EXPECT_TRUE(MediaFileReader::closeRoomReaders());
  EXPECT_FALSE(MediaFileReader::closeRoomReaders());
  {
    Media::DecodeRoom held(room);
    expectFrame(*file, 20, 20);
    expectFrame(*file, 21, 21);
  }
  EXPECT_TRUE(MediaFileReader::closeRoomReaders());
  // Without a room the file's shared reader reads as before.
  expectFrame(*file, 7, 7);
}

// Of the small readers rooms opened over several files, the close keeps no more than it is
// told to: the rest close, each file's reader opens again on its next read within a room.
TEST_F(MediaFileReaderTest, TheCloseKeepsNoMoreRoomReadersThanItIsTold) {
  VideoSpec spec;
  spec.bFrames = 0;
  const std::string path = write("several.mp4", spec, std::nullopt);
  std::vector<std::shared_ptr<Plugin::InputFile>> files;
  for (int index = 0; index < 5; ++index) {
    files.push_back(open(path));
    ASSERT_TRUE(files.back());
  }
  MediaFileReader::closeRoomReaders();  // what earlier callers left
  const uint64_t room = uint64_t{64} * 48 * 16;
  const auto readAll = [&](int32_t frame) {
    Media::DecodeRoom held(room);
    for (const auto& file : files) expectFrame(*file, frame, frame);
  };
  readAll(3);
  EXPECT_TRUE(MediaFileReader::closeRoomReaders(INT64_MAX, 2));
  EXPECT_FALSE(MediaFileReader::closeRoomReaders(INT64_MAX, 2));
  EXPECT_TRUE(MediaFileReader::closeRoomReaders(INT64_MAX, 1));
  EXPECT_FALSE(MediaFileReader::closeRoomReaders(INT64_MAX, 1));
  // Those closed and the one kept read on alike.
  readAll(4);
  EXPECT_TRUE(MediaFileReader::closeRoomReaders(INT64_MAX, 4));
  EXPECT_TRUE(MediaFileReader::closeRoomReaders());
  EXPECT_FALSE(MediaFileReader::closeRoomReaders(INT64_MAX, 5));
}

// A file opened within a room keeps no shared reader from its open; the first read without
// a room opens one, and reads the frame asked for.
TEST_F(MediaFileReaderTest, AFileOpenedWithinARoomReadsWithoutOneToo) {
  VideoSpec spec;
  spec.bFrames = 0;
  const std::string path = write("opened_in_room.mp4", spec, std::nullopt);
  std::shared_ptr<Plugin::InputFile> file;
  {
    Media::DecodeRoom held(uint64_t{64} * 48 * 16);
    file = open(path);
    ASSERT_TRUE(file);
    expectFrame(*file, 2, 2);
  }
  MediaFileReader::closeRoomReaders();
  EXPECT_EQ(file->description().frameCount, spec.frames);
  expectFrame(*file, 9, 9);
  expectFrame(*file, 10, 10);
  expectFrame(*file, 1, 1);
}

TEST_F(MediaFileReaderTest, RgbSourcesKeepRgbWithAZeroPaddingByte) {
  VideoSpec spec;
  spec.codec = AV_CODEC_ID_PNG;
  spec.pixelFormat = AV_PIX_FMT_RGB24;
  spec.frames = 5;
  spec.bFrames = 0;
  const auto file = open(write("rgb.mov", spec, std::nullopt));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->description().pixelFormat, Plugin::PixelFormat::kBgrx);
  for (const int frame : {3, 1}) {
    const auto image = file->readVideo(frame);
    ASSERT_TRUE(image);
    const uint8_t* pixel = image->row(10) + 4 * 20;
    const int value = TestSupport::frameLuma(frame);
    EXPECT_EQ(pixel[0], value);
    EXPECT_EQ(pixel[1], value);
    EXPECT_EQ(pixel[2], value);
    EXPECT_EQ(pixel[3], 0);
  }
}

double toneAt(int channel, int64_t index) {
  return 0.5 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(index) / 48000.0) *
         (channel == 0 ? 1.0 : -0.5);
}

TEST_F(MediaFileReaderTest, MonoPcmBlocksHoldTheSamplesAndSilencePastTheEnd) {
  AudioSpec tone;
  tone.samples = 72000;  // one and a half seconds
  tone.sample = toneAt;
  const auto file = open(write("tone.wav", std::nullopt, tone));
  ASSERT_TRUE(file);
  const auto& d = file->description();
  EXPECT_EQ(d.kinds, Plugin::kKindAudio);
  EXPECT_EQ(d.channels, 1);
  EXPECT_EQ(d.samplingRate, 48000);
  EXPECT_EQ(d.audioFormatTag, Plugin::kAudioTagFloat);
  EXPECT_EQ(d.bitsPerSample, 32);
  EXPECT_EQ(d.audioSampleCount, 72000);
  EXPECT_EQ(file->readVideo(0), nullptr);

  auto expectBlock = [&](int32_t block) {
    SCOPED_TRACE(block);
    const auto audio = file->readAudio(block);
    ASSERT_TRUE(audio);
    ASSERT_EQ(audio->sampleCount(), 48000);
    ASSERT_EQ(audio->channels(), 1);
    const float* samples = audio->getChannelData(0);
    for (int64_t i = 0; i < 48000; ++i) {
      const int64_t index = block * 48000LL + i;
      const double expected =
          index < tone.samples ? std::lrint(toneAt(0, index) * 32768) / 32768.0 : 0.0;
      ASSERT_NEAR(samples[i], expected, 1e-6) << "sample " << i;
    }
  };
  expectBlock(0);
  expectBlock(1);  // half sound, half silence
  expectBlock(5);  // wholly past the end
  expectBlock(0);  // back again
  expectBlock(1);
}

TEST_F(MediaFileReaderTest, StereoChannelsKeepTheirOrder) {
  AudioSpec tone;
  tone.layout = AV_CHANNEL_LAYOUT_STEREO;
  tone.sample = toneAt;
  const auto file = open(write("stereo.wav", std::nullopt, tone));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->description().channels, 2);
  const auto audio = file->readAudio(1);
  ASSERT_TRUE(audio);
  for (int64_t i = 0; i < 48000; i += 997) {
    EXPECT_NEAR(audio->getChannelData(0)[i], toneAt(0, 48000 + i), 1e-4);
    EXPECT_NEAR(audio->getChannelData(1)[i], toneAt(1, 48000 + i), 1e-4);
  }
}

// Six channels are mixed to two: the left front lands on the left only, the right front on
// the right only, and the centre on both alike.
TEST_F(MediaFileReaderTest, SurroundSoundIsMixedDownToStereo) {
  AudioSpec surround;
  surround.layout = AV_CHANNEL_LAYOUT_5POINT1;
  surround.samples = 48000;
  surround.sample = [](int channel, int64_t index) {
    // Front left for the first third, front right for the second, centre for the last.
    const int part = static_cast<int>(index / 16000);
    return (part == 0 && channel == 0) || (part == 1 && channel == 1) ||
                   (part == 2 && channel == 2)
               ? 0.5
               : 0.0;
  };
  const auto file = open(write("surround.wav", std::nullopt, surround));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->description().channels, 2);
  const auto audio = file->readAudio(0);
  ASSERT_TRUE(audio);
  const float* left = audio->getChannelData(0);
  const float* right = audio->getChannelData(1);
  EXPECT_GT(left[8000], 0.1f);
  EXPECT_NEAR(right[8000], 0.0f, 1e-4);
  EXPECT_NEAR(left[24000], 0.0f, 1e-4);
  EXPECT_GT(right[24000], 0.1f);
  EXPECT_GT(left[40000], 0.1f);
  EXPECT_NEAR(left[40000], right[40000], 1e-4);
}

// A file with both kinds reads video and audio from two threads at once.
TEST_F(MediaFileReaderTest, VideoAndAudioReadAtTheSameTime) {
  AudioSpec aac;
  aac.codec = AV_CODEC_ID_AAC;
  aac.samples = 48000 * 3;
  VideoSpec video;
  video.frames = 90;
  const auto file = open(write("both.mp4", video, aac));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->description().kinds, Plugin::kKindVideo | Plugin::kKindAudio);
  EXPECT_EQ(file->description().frameCount, 90);
  std::thread audioThread([&] {
    for (int round = 0; round < 3; ++round)
      for (int block = 0; block < 4; ++block) {
        const auto audio = file->readAudio(block);
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->sampleCount(), 48000);
      }
  });
  for (int frame = 0; frame < 90; frame += 3) expectFrame(*file, frame, frame);
  for (int frame = 80; frame >= 0; frame -= 20) expectFrame(*file, frame, frame);
  audioThread.join();
  // The tone survives the lossy coder: block 1 carries sound, block 5 (past the end) none.
  const auto sound = file->readAudio(1);
  float peak = 0.0f;
  for (int i = 0; i < 48000; ++i) peak = std::max(peak, std::abs(sound->getChannelData(0)[i]));
  EXPECT_NEAR(peak, 0.5f, 0.1f);
  const auto after = file->readAudio(5);
  for (int i = 0; i < 48000; ++i) ASSERT_EQ(after->getChannelData(0)[i], 0.0f);
}

// A raw 4:2:0 stream whose header says what the test wants; the frames hold 64x48 pixels of
// luma 0x40 unless `frameBytes` says otherwise.
std::string y4m(const char* size, const char* rate, int frames, size_t frameBytes = 64 * 48 * 3 / 2) {
  std::string text = std::string("YUV4MPEG2 ") + size + " " + rate + " Ip A1:1 C420jpeg\n";
  for (int i = 0; i < frames; ++i) text += "FRAME\n" + std::string(frameBytes, '\x40');
  return text;
}

// An odd width still fills every row of the YUY2 image (the last pixel pair is half used).
// Frames come from a pool and frame f of these files has every sample 0x40 + 16 f: a byte the
// conversion left as it was shows the frame before it. A width one past a multiple of 16 is
// where the vector converter leaves the last pair to the plain one.
TEST_F(MediaFileReaderTest, OddFrameSizesConvert) {
  const struct {
    int width;
    int height;
  } sizes[] = {{63, 47}, {321, 241}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << 'x' << size.height);
    const std::string header = "W" + std::to_string(size.width) + " H" + std::to_string(size.height);
    const std::size_t chroma = static_cast<std::size_t>(size.width + 1) / 2 * ((size.height + 1) / 2);
    const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height + 2 * chroma;
    std::string text = "YUV4MPEG2 " + header + " F25:1 Ip A1:1 C420jpeg\n";
    for (int f = 0; f < 3; ++f) text += "FRAME\n" + std::string(bytes, static_cast<char>(0x40 + 16 * f));
    const auto file = open(folder_.writeFile("odd" + header + ".y4m", text));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->description().width, size.width);
    EXPECT_EQ(file->description().height, size.height);
    for (int f = 0; f < 3; ++f) {
      const auto image = file->readVideo(f);
      ASSERT_TRUE(image);
      ASSERT_EQ(image->width, static_cast<uint32_t>(size.width));
      ASSERT_EQ(image->height, static_cast<uint32_t>(size.height));
      const int value = 0x40 + 16 * f;
      int wrong = 0;
      for (uint32_t y = 0; y < image->height; ++y)
        for (uint32_t x = 0; x < image->width; ++x) {
          const uint8_t* pair = image->row(y) + x / 2 * 4;
          if (pair[x % 2 * 2] != value || pair[1] != value || pair[3] != value) ++wrong;
        }
      EXPECT_EQ(wrong, 0) << "frame " << f;
    }
  }
}

// Damaged and hostile files are refused, or opened without the stream they cannot describe,
// and never crash the reader.
TEST_F(MediaFileReaderTest, DamagedFilesAreRefusedCleanly) {
  TestSupport::LogCapture log;
  const std::string good = write("good.mp4", VideoSpec{}, std::nullopt);
  std::string goodBytes;
  {
    std::ifstream in(good, std::ios::binary);
    goodBytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::mt19937 random(3);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  struct Case {
    const char* name;
    std::string bytes;
    bool mayHaveVideo;
  };
  const Case cases[] = {
      {"empty.mp4", "", false},
      {"noise.mp4", noise, false},
      {"truncated.mp4", goodBytes.substr(0, goodBytes.size() / 2), true},
      {"header_only.mp4", goodBytes.substr(0, 64), false},
      {"huge.y4m", y4m("W20000 H20000", "F30:1", 1), false},
      {"wide.y4m", y4m("W100000 H2", "F30:1", 1), false},
      {"fast.y4m", y4m("W64 H48", "F100000:1", 3), false},
      {"slow.y4m", y4m("W64 H48", "F1:100000", 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = open(folder_.writeFile(c.name, c.bytes));
    if (!file) continue;
    if (!c.mayHaveVideo) {
      EXPECT_FALSE(file->description().hasVideo());
      continue;
    }
    for (const int frame : {0, 29, 3})
      try {
        file->readVideo(frame);
      } catch (const std::exception&) {
      }
  }
  EXPECT_FALSE(open(folder_ / "missing.mp4"));
  EXPECT_FALSE(log.texts("ERROR").empty());
  // The y4m demuxer itself accepts a plain 64x48 file: the cases above fail for their sizes
  // and rates, not for the container.
  const auto plain = open(folder_.writeFile("plain.y4m", y4m("W64 H48", "F30:1", 3)));
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->description().hasVideo());
  EXPECT_EQ(plain->description().frameCount, 3);
}

// A list of files (FFmpeg's concat list) opens none of the files it names: a pipe nothing
// writes held the reader's open for ever, and a list naming itself opened itself again until
// the program had no descriptor left. A pipe named directly is not opened either.
TEST_F(MediaFileReaderTest, AFileListingOtherFilesOpensNoneOfThem) {
  TestSupport::LogCapture log;
  const std::string pipe = folder_ / "f.pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // A reader that opens the pipe waits for a writer: one comes, and the test fails instead
  // of hanging.
  std::atomic<bool> done{false};
  std::atomic<bool> waited{false};
  std::thread rescue([&] {
    while (!done) {
      const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) {
        waited = true;
        ::close(writer);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  write("good.mp4", VideoSpec{}, std::nullopt);
  const auto list = [&](const std::string& name, const std::string& named) {
    return folder_.writeFile(name, "ffconcat version 1.0\nfile " + named + "\n");
  };
  const std::string paths[] = {list("pipe.mp4", "f.pipe"), list("self.mp4", "self.mp4"),
                               list("movie.mp4", "good.mp4"), pipe};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const auto file = open(path);
    EXPECT_TRUE(!file || !file->description().hasVideo());
  }
  done = true;
  rescue.join();
  EXPECT_FALSE(waited) << "a reader opened the pipe";
  // The movie itself still opens.
  const auto good = open(folder_ / "good.mp4");
  ASSERT_TRUE(good);
  EXPECT_TRUE(good->description().hasVideo());
}

// A RIFF file of 79 bytes whose INFO list names a tag of 1 953 391 988 bytes: FFmpeg's WAV
// demuxer allocates and clears a block of the named size before it finds the file too short.
// Once a reader has opened a file, no block above the library's bound can be allocated: the
// file is refused without its two gigabytes.
TEST_F(MediaFileReaderTest, ASizeNamedInAHeaderIsNotAllocatedBeyondTheBound) {
  TestSupport::LogCapture log;
  const unsigned char forged[] = {
      'R', 'I', 'F', 'F', 0x1e, 0x13, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
      0x28, 0, 0, 0, 0xfe, 0xff, 0x06, 0, 0x40, 0x1f, 0, 0, 0, 0x89, 0xfe, 0xff,
      0x0c, 0, 0x10, 0, 0x16, 0, 0x10, 0, 0x3f, 0, 0, 0, 0x01, 0, 0, 0,
      0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x36, 0x9b, 0x71, 'L', 'I', 'S', 'T',
      0x1a, 0, 0xf8, 0xff, 'I', 'N', 'F', 'O', '"', 'c', 'o', 'n', 't', 'e', 'n', 't',
      '"', 'I', '\'', 'F', 'T', 0, 0xaf, 0x0e, 0, 0, 0, 0, 0, 0, 0};
  const std::string bytes(reinterpret_cast<const char*>(forged), sizeof forged);
  EXPECT_FALSE(open(folder_.writeFile("forged.wav", bytes)));
  void* block = av_malloc(Media::Ffmpeg::kLargestLibraryBlock + 1);
  EXPECT_EQ(block, nullptr);
  av_free(block);
  // The bound leaves room for the largest picture a reader decodes.
  void* picture = av_malloc(std::size_t{16384} * 16384 * 4 + 4096);
  EXPECT_NE(picture, nullptr);
  av_free(picture);
}

}  // namespace
