// AVI files whose video stores pictures out of their display order (B-frames): the decoder
// gives each picture back only after the chunks that follow it, so frame n of the file is the
// n-th picture the decoder lets out, not the picture of chunk n. Every frame must show its own
// picture, read in order, read backwards (each read a seek to the key frame before it), in
// jumps over key frames, and after the decoder was given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "gpu/image/image_buffer.h"
#include "media/avi/avi_file_input.h"
#include "media/avi/avi_file_reader.h"
#include "media/avi_test_codec.h"
#include "media/avi_test_file.h"
#include "media/image/decode_room.h"
#include "system/temp_folder.h"
#include "tests/media/ffmpeg_test_media.h"

namespace AviReorderedTest {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int kFrames = 30;

// Frame f carries its number as the luma of its top left block, six steps apart so that lossy
// coding cannot make one frame's picture pass for another's; around it a checker moves a
// pixel a frame, which the encoders predict from the pictures before and after (B-frames).
constexpr int kBlock = 32;
double frameMean(int frame) { return 40.0 + 6.0 * frame; }

void paintNumbered(AVFrame& picture, int frame) {
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const bool light = ((x + frame) / 8 + y / 8) % 2 == 0;
      picture.data[0][y * picture.linesize[0] + x] = static_cast<uint8_t>(
          x < kBlock && y < kBlock ? frameMean(frame) : (light ? 120 : 60));
    }
  for (int plane = 1; plane < 3; ++plane)
    for (int y = 0; y < (picture.height + 1) / 2; ++y)
      std::memset(picture.data[plane] + y * picture.linesize[plane], 128,
                  static_cast<std::size_t>((picture.width + 1) / 2));
}

// The mean luma of the block's middle in a YUY2 picture.
double blockMean(const Media::ImageBuffer& image) {
  double sum = 0;
  for (uint32_t y = kBlock / 4; y < kBlock * 3 / 4; ++y)
    for (uint32_t x = kBlock / 4; x < kBlock * 3 / 4; ++x) sum += image.row(y)[x * 2];
  return sum / (kBlock * kBlock / 4);
}

// The frame whose number the picture shows, or -1.
int frameShown(const Media::ImageBuffer& image) {
  const double mean = blockMean(image);
  for (int frame = 0; frame < kFrames; ++frame)
    if (std::abs(mean - frameMean(frame)) < 2.5) return frame;
  return -1;
}

// The reorder depth libavformat finds for the file's video: more than 0 when pictures are
// stored out of display order.
int reorderDepth(const std::string& path) {
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return -1;
  int depth = -1;
  if (avformat_find_stream_info(input, nullptr) >= 0 && input->nb_streams > 0)
    depth = input->streams[0]->codecpar->video_delay;
  avformat_close_input(&input);
  return depth;
}

// An AVI file as FFmpeg's muxer writes it from the encoder's packets (one chunk a packet, in
// decoding order, key frames marked in the index).
std::string writeMuxedAvi(const std::string& folder, AVCodecID codec, int gop, int bFrames,
                          int codecFlags = 0) {
  TestSupport::VideoSpec spec;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.frames = kFrames;
  spec.rate = {25, 1};
  spec.gop = gop;
  spec.bFrames = bFrames;
  spec.codec = codec;
  spec.codecFlags = codecFlags;
  spec.paint = [](AVFrame* picture, int frame) { paintNumbered(*picture, frame); };
  const std::string path = folder + "/muxed.avi";
  TestSupport::writeMedia(path, spec, std::nullopt);
  return path;
}

// How many chunks hold two pictures (a P-picture and the B-picture before it).
int packedChunks(const std::vector<std::string>& chunks) {
  int packed = 0;
  for (const auto& chunk : chunks) {
    int pictures = 0;
    for (std::size_t i = 0; i + 3 < chunk.size(); ++i)
      if (chunk.compare(i, 4, std::string("\0\0\1\xb6", 4)) == 0) ++pictures;
    if (pictures > 1) ++packed;
  }
  return packed;
}

// An AVI file of the encoder's packets, one chunk each in their order, key frames marked in
// the index, under the FourCC `code`.
AviTest::File chunkPerPacket(const AviTest::EncodedVideo& encoded, uint32_t code) {
  AviTest::File file;
  file.video.emplace();
  auto& video = *file.video;
  video.handler = code;
  video.compression = code;
  video.width = kWidth;
  video.height = kHeight;
  video.bitCount = 12;
  video.rate = 25;
  video.frames = encoded.packets;
  video.keyFrames = encoded.keyFrames;
  video.chunkSuffix = "dc";
  return file;
}

// The frames read that showed another (-1: none of the file's, -2: the read failed).
struct Reading {
  std::vector<int> wrong;  // pairs of the frame read and the frame shown
  std::string describe() const {
    std::string text;
    for (std::size_t i = 0; i + 1 < wrong.size(); i += 2)
      text += std::to_string(wrong[i]) + "->" + std::to_string(wrong[i + 1]) + " ";
    return text;
  }
};

void readInOrder(Plugin::InputFile& input, const std::vector<int>& order, Reading& reading) {
  for (int frame : order) {
    int shown = -2;  // the read failed
    try {
      const auto image = input.readVideo(frame);
      ASSERT_TRUE(image) << frame;
      ASSERT_EQ(image->format, Plugin::PixelFormat::kYuy2);
      shown = frameShown(*image);
    } catch (const std::exception&) {
    }
    if (shown != frame) reading.wrong.insert(reading.wrong.end(), {frame, shown});
  }
}

// Every frame of the file through every way of reading it.
void expectEveryFrameRight(const std::string& path, int frames) {
  Plugin::AviFileReader reader;
  const auto input = reader.openFile(path);
  ASSERT_TRUE(input);
  ASSERT_EQ(input->description().frameCount, frames);
  std::vector<int> forward, backward, jumps;
  for (int frame = 0; frame < frames; ++frame) forward.push_back(frame);
  backward.assign(forward.rbegin(), forward.rend());
  // Forward over a key frame or two and back again, landing on key frames and B-frames.
  for (int frame : {7, 19, 3, 12, 13, 25, 10, 11, 24, 0, 29, 18, 1, 2, 26})
    if (frame < frames) jumps.push_back(frame);
  for (const auto* order : {&forward, &backward, &jumps}) {
    Reading reading;
    readInOrder(*input, *order, reading);
    EXPECT_TRUE(reading.wrong.empty()) << "read -> shown: " << reading.describe();
  }
  // A decoder given back opens again and goes on from where the next read asks.
  Plugin::AviFileInput::releaseRoomDecoders();
  Reading reading;
  for (int frame : {5, 6, 14, 15}) {
    {
      Media::DecodeRoom room(uint64_t{1} << 20);
      readInOrder(*input, {frame}, reading);
    }
    Plugin::AviFileInput::releaseRoomDecoders();
  }
  EXPECT_TRUE(reading.wrong.empty()) << "after a release, read -> shown: " << reading.describe();
}

TEST(AviReorderedVideoTest, EveryFrameOfAStreamWithBFramesShowsItsOwnPicture) {
  const struct {
    const char* name;
    AVCodecID codec;
    int gop;
    int bFrames;
    int codecFlags = 0;
  } cases[] = {
      // libx264's defaults: three B-frames, B-pictures used as references (two pictures of
      // delay), closed groups of pictures.
      {"H.264", AV_CODEC_ID_H264, 10, 3},
      // FFmpeg's MPEG-4 part 2: two B-frames, and the two before each key frame refer to the
      // picture before it (open groups of pictures).
      {"MPEG-4 part 2", AV_CODEC_ID_MPEG4, 12, 2},
      // Coded interlaced, the decoder drops the B-pictures of the first group of pictures
      // of a run: a jump to one of them needs the run to start a group earlier.
      {"MPEG-4 part 2, interlaced DCT", AV_CODEC_ID_MPEG4, 12, 2, AV_CODEC_FLAG_INTERLACED_DCT},
      {"MPEG-4 part 2, interlaced DCT and motion", AV_CODEC_ID_MPEG4, 12, 2,
       AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME},
      {"MPEG-2, interlaced", AV_CODEC_ID_MPEG2VIDEO, 12, 2,
       AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestSupport::TempFolder folder{"velumo-avi-reordered"};
    const std::string path =
        writeMuxedAvi(folder.path(), c.codec, c.gop, c.bFrames, c.codecFlags);
    ASSERT_GT(reorderDepth(path), 0) << "the encoder wrote no B-frames";
    expectEveryFrameRight(path, kFrames);
  }
}

TEST(AviReorderedVideoTest, EveryFrameOfPackedBFramesShowsItsOwnPicture) {
  ASSERT_TRUE(avcodec_find_encoder_by_name("libxvid")) << "the Xvid encoder is missing";
  TestSupport::TempFolder folder{"velumo-avi-packed"};
  const auto encoded = AviTest::encodeVideo("libxvid", AV_PIX_FMT_YUV420P, kWidth, kHeight,
                                            kFrames, 12, paintNumbered, 2, false);
  ASSERT_GT(packedChunks(encoded.packets), 0) << "the encoder did not pack its B-frames";
  const AviTest::File file = chunkPerPacket(encoded, AviTest::tag("XVID"));
  const std::string path = folder.writeFile("packed.avi", AviTest::writeAvi(file));
  // The encoder keeps the last B-frames it has no later picture for: those frames are not in
  // the file.
  expectEveryFrameRight(path, static_cast<int>(encoded.packets.size()));
}

// An index that marks every chunk a key frame while the stream stores predicted pictures
// (some muxers write it so): a run that started at any chunk would show a concealment picture
// or none. The key frames are found from the stream, and every frame shows its own picture.
TEST(AviReorderedVideoTest, AnIndexThatMarksEveryChunkKeyStillShowsEachFramesOwnPicture) {
  const struct {
    const char* name;
    const char* encoder;
    uint32_t code;
  } cases[] = {
      {"H.264", "libx264", AviTest::tag("H264")},
      {"MPEG-4 part 2", "mpeg4", AviTest::tag("FMP4")},
      {"MPEG-2", "mpeg2video", AviTest::tag("MPG2")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestSupport::TempFolder folder{"velumo-avi-all-key"};
    const auto encoded = AviTest::encodeVideo(c.encoder, AV_PIX_FMT_YUV420P, kWidth, kHeight,
                                              kFrames, 12, paintNumbered, 2, false);
    ASSERT_EQ(static_cast<int>(encoded.packets.size()), kFrames) << "the encoder is missing";
    ASSERT_GT(std::count(encoded.keyFrames.begin(), encoded.keyFrames.end(), false), kFrames / 2);
    AviTest::File file = chunkPerPacket(encoded, c.code);
    file.video->keyFrames.assign(file.video->keyFrames.size(), true);
    const std::string path = folder.writeFile("all-key.avi", AviTest::writeAvi(file));
    expectEveryFrameRight(path, kFrames);
  }
}

// With an index that marks every chunk key, a jump reads the chunks back to the real key
// frame to find it, then decodes them again from there: the read's bound holds for each of
// the two apart, so a jump reaches as far after the key frame as with a true index, and no
// further.
TEST(AviReorderedVideoTest, AJumpWithAnAllKeyIndexReachesAsFarAsTheBoundSays) {
  constexpr int kLong = 160;
  constexpr int kBoundChunks = 100;
  TestSupport::TempFolder folder{"velumo-avi-all-key-bound"};
  const auto encoded = AviTest::encodeVideo(
      "libx264", AV_PIX_FMT_YUV420P, kWidth, kHeight, kLong, kLong * 2,
      [](AVFrame& picture, int frame) { paintNumbered(picture, frame % kFrames); }, 0, false);
  ASSERT_EQ(static_cast<int>(encoded.packets.size()), kLong) << "the encoder is missing";
  ASSERT_EQ(std::count(encoded.keyFrames.begin(), encoded.keyFrames.end(), true), 1)
      << "the stream must hold one key frame, its first";
  AviTest::File file = chunkPerPacket(encoded, AviTest::tag("H264"));
  const std::string truePath = folder.writeFile("true-index.avi", AviTest::writeAvi(file));
  file.video->keyFrames.assign(file.video->keyFrames.size(), true);
  const std::string allKeyPath = folder.writeFile("all-key.avi", AviTest::writeAvi(file));
  const struct {
    int frame;
    bool reads;
  } jumps[] = {{kBoundChunks * 3 / 4, true}, {kBoundChunks - 2, true}, {kBoundChunks + 20, false}};
  for (const std::string& path : {truePath, allKeyPath}) {
    for (const auto& jump : jumps) {
      SCOPED_TRACE(path + ", frame " + std::to_string(jump.frame));
      // Each jump a cold read of a file just opened.
      Plugin::AviFileInput input;
      input.open(path);
      input.setReadBound({kBoundChunks, Plugin::AviFileInput::ReadBound{}.bytes});
      if (!jump.reads) {
        EXPECT_THROW(input.readVideo(jump.frame), std::exception);
        continue;
      }
      const auto image = input.readVideo(jump.frame);
      ASSERT_TRUE(image);
      EXPECT_EQ(frameShown(*image), jump.frame % kFrames);
    }
  }
}

// Chunks of size 0 (dropped frames) in a stream with B-frames: each shows the picture before
// it, as a dropped frame does in a stream without them, and every stored frame its own. The
// decoder holds its last pictures back until more data or the stream's end comes: dropped
// chunks bring none, nor do they move the pictures held back to later frames.
TEST(AviReorderedVideoTest, DroppedFramesAfterTheLastPictureShowThePictureBefore) {
  const struct {
    const char* name;
    const char* encoder;
    uint32_t code;
    int kept;    // the encoder's packets kept, from the first
    int gapAt;   // where the chunks of size 0 go among them
    int gap;
    std::vector<std::vector<int>> orders;  // read on, and jumps
  } cases[] = {
      {"MPEG-4 part 2, six dropped at the end", "mpeg4", AviTest::tag("FMP4"), kFrames, kFrames,
       6, {{kFrames - 2, kFrames - 1, kFrames, kFrames + 1, kFrames + 5}, {0, kFrames + 2}}},
      // A file whose every chunk after the first is empty: the decoder's delay, from the
      // stream's headers, holds the one picture back for good.
      {"MPEG-4 part 2, all dropped after the first", "mpeg4", AviTest::tag("FMP4"), 1, 1,
       kFrames - 1, {{0, 1, 2, 3}, {20, 0, kFrames - 1, 5}}},
      {"H.264, all dropped after the first", "libx264", AviTest::tag("H264"), 1, 1,
       kFrames - 1, {{0, 1, 2, 3}, {20, 0, kFrames - 1, 5}}},
      // Between stored chunks, the pictures held back at the gap keep their frames.
      {"MPEG-4 part 2, three dropped in the middle", "mpeg4", AviTest::tag("FMP4"), kFrames, 16,
       3, {{13, 14, 15, 16, 17, 18, 19, 20, 21}, {18, 15, 20, 16, 14, 19, 17}}},
      {"H.264, three dropped in the middle", "libx264", AviTest::tag("H264"), kFrames, 16, 3,
       {{13, 14, 15, 16, 17, 18, 19, 20, 21}, {18, 15, 20, 16, 14, 19, 17}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestSupport::TempFolder folder{"velumo-avi-dropped"};
    const auto encoded = AviTest::encodeVideo(c.encoder, AV_PIX_FMT_YUV420P, kWidth, kHeight,
                                              kFrames, 12, paintNumbered, 2, false);
    ASSERT_EQ(static_cast<int>(encoded.packets.size()), kFrames) << "the encoder is missing";
    AviTest::File file = chunkPerPacket(encoded, c.code);
    auto& chunks = file.video->frames;
    auto& keys = file.video->keyFrames;
    chunks.resize(static_cast<std::size_t>(c.kept));
    keys.resize(static_cast<std::size_t>(c.kept));
    chunks.insert(chunks.begin() + c.gapAt, static_cast<std::size_t>(c.gap), std::string());
    keys.insert(keys.begin() + c.gapAt, static_cast<std::size_t>(c.gap), false);
    const std::string path = folder.writeFile("dropped.avi", AviTest::writeAvi(file));
    ASSERT_GT(reorderDepth(path), 0) << "the encoder wrote no B-frames";
    Plugin::AviFileReader reader;
    const auto input = reader.openFile(path);
    ASSERT_TRUE(input);
    ASSERT_EQ(input->description().frameCount, c.kept + c.gap);
    // Frame f shows the picture of the last stored chunk at or before it.
    const auto expected = [&](int frame) {
      const int stored = frame < c.gapAt ? frame + 1 : std::max(c.gapAt, frame + 1 - c.gap);
      return stored - 1;
    };
    for (const auto& order : c.orders) {
      for (int frame : order) {
        int shown = -2;  // the read failed
        try {
          const auto image = input->readVideo(frame);
          ASSERT_TRUE(image) << frame;
          shown = frameShown(*image);
        } catch (const std::exception&) {
        }
        EXPECT_EQ(shown, expected(frame)) << "frame " << frame;
      }
    }
  }
}

}  // namespace AviReorderedTest
