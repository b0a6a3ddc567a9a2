// Files the AVI reader must survive: empty, cut short, wrong, lying about sizes and counts,
// or random. Each either does not open (and says why in the log) or opens to reads that
// stay inside the file.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gpu/image/image_buffer.h"
#include "media/audio/audio_buffer.h"
#include "media/avi/avi_riff.h"
#include "media/avi_test_file.h"
#include "media/avi_test_media.h"
#include "system/log_capture.h"

namespace {

using namespace AviTest;

// Reads what the file offers the way a timeline does: the first and the last frame and the
// first second of audio. Read failures are exceptions, never crashes.
void readAround(const OpenedAvi& avi) {
  try {
    if (avi->description().hasVideo()) {
      EXPECT_TRUE(avi->readVideo(0));
      EXPECT_TRUE(avi->readVideo(avi->description().frameCount - 1));
    }
    if (avi->description().hasAudio()) {
      EXPECT_TRUE(avi->readAudio(0));
    }
  } catch (const std::exception&) {
  }
}

std::string validFile() {
  File file;
  file.video = rgbVideo(3, 4, 2, 24);
  file.audio = AudioStream{};
  file.audio->chunks = pcm16StereoChunks(3000, 1000);
  return writeAvi(file);
}

// Overwrites four bytes at the position of the first `code` in `bytes`, plus `skip`.
void patchAfter(std::string& bytes, const char* code, std::ptrdiff_t skip, uint32_t value) {
  const std::size_t at = bytes.find(code);
  ASSERT_NE(at, std::string::npos) << code;
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + skip + i)] =
        static_cast<char>(value >> (8 * i));
}

TEST(AviBadFileTest, FilesThatAreNoAviDoNotOpenAndSayWhy) {
  const struct {
    const char* name;
    std::string bytes;
    const char* logged;
  } cases[] = {
      {"empty", "", "invalid RIFF file."},
      {"eleven bytes", "RIFF\x10\0\0\0AVI", "invalid RIFF file."},
      {"a wave file", std::string("RIFF\x04\0\0\0WAVE", 12), "AVI chunk not found."},
      {"no header list", std::string("RIFF\x04\0\0\0AVI ", 12), "hdrl chunk not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestSupport::LogCapture log;
    OpenedAvi avi(c.bytes);
    EXPECT_FALSE(avi);
    bool found = false;
    for (const auto& text : log.texts("ERROR")) found |= text.find(c.logged) != std::string::npos;
    EXPECT_TRUE(found) << c.logged;
  }
}

TEST(AviBadFileTest, AMissingFileDoesNotOpen) {
  Plugin::AviFileReader reader;
  EXPECT_EQ(reader.openFile("/nonexistent/velumo/none.avi"), nullptr);
}

TEST(AviBadFileTest, EveryCutOfAValidFileOpensOrNotWithoutReadingPastIt) {
  const std::string whole = validFile();
  // Every few bytes through the headers, then a sample of the chunks and the index.
  for (std::size_t size = 0; size < whole.size(); size += size < 400 ? 3 : 101) {
    SCOPED_TRACE(size);
    OpenedAvi avi(whole.substr(0, size));
    if (avi) readAround(avi);
  }
}

TEST(AviBadFileTest, HeadersThatLieAreRefusedOrRepaired) {
  const struct {
    const char* name;
    const char* code;
    std::ptrdiff_t skip;
    uint32_t value;
    int32_t kinds;  // what survives: video 1, audio 2
  } cases[] = {
      {"a huge width", "strf", 12, 1000000, Plugin::kKindAudio},
      {"a huge height", "strf", 16, 0x7FFFFFFF, Plugin::kKindAudio},
      {"a zero width", "strf", 12, 0, Plugin::kKindAudio},
      {"a zero frame rate", "vids", 24, 0, Plugin::kKindAudio},
      {"a zero frame scale", "vids", 20, 0, Plugin::kKindAudio},
      {"a format of 64 KiB", "strf", 4, 65536, Plugin::kKindAudio},
      {"a format shorter than its header", "strf", 4, 12, Plugin::kKindAudio},
      {"a zero audio scale", "auds", 20, 0, Plugin::kKindVideo},
      {"a zero sampling rate", "auds", 56 + 8 + 4, 0, Plugin::kKindVideo},
      {"a RIFF size beyond the file", "RIFF", 4, 0xFFFFFFF0, 3},
      {"a movi list beyond the file", "movi", -4, 0xFFFFFFF0, 3},
      {"an idx1 beyond the file", "idx1", 4, 0xFFFFFFF0, 3},
      {"a frame count beyond the index", "vids", 32, 0xFFFFFFFF, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = validFile();
    patchAfter(bytes, c.code, c.skip, c.value);
    OpenedAvi avi(bytes);
    ASSERT_TRUE(avi);
    EXPECT_EQ(avi->description().kinds, c.kinds);
    readAround(avi);
  }
}

// An idx1 entry that points past the end of a whole file leaves its frame missing: it fails
// to read, as do the dropped frames after it that would show it, and the file says so;
// the frames around it read. Before, it read as a dropped frame showing the frame before.
TEST(AviBadFileTest, AnIndexEntryPointingOutsideTheFileMakesItsFrameMissing) {
  File file;
  file.video = rgbVideo(4, 4, 2, 24);
  file.video->frames[2].clear();  // a dropped frame after the one whose entry is patched
  std::string bytes = writeAvi(file);
  // The second idx1 entry's offset far past the end.
  const std::size_t idx1 = bytes.find("idx1");
  ASSERT_NE(idx1, std::string::npos);
  for (int i = 0; i < 4; ++i) bytes[idx1 + 8 + 16 + 8 + i] = '\x7F';
  OpenedAvi avi(bytes);
  ASSERT_TRUE(avi);
  EXPECT_EQ(avi->description().frameCount, 4);
  EXPECT_TRUE(avi->description().videoCutShort);
  EXPECT_EQ(avi->readVideo(0)->row(0)[0], pixelOf(0, 0, 0).b);
  EXPECT_THROW(avi->readVideo(1), std::exception);
  EXPECT_THROW(avi->readVideo(2), std::exception) << "a dropped frame showing the missing one";
  EXPECT_EQ(avi->readVideo(3)->row(0)[0], pixelOf(3, 0, 0).b);
}

TEST(AviBadFileTest, SuperIndexesThatRepeatOneChunkReadItOnce) {
  File file;
  file.video = rgbVideo(3, 4, 2, 24);
  file.index = Index::OpenDml;
  file.secondPartFrom = 3;  // the second part holds nothing
  file.video->length = 10;  // so that the frame count shows how many entries were read
  std::string bytes = writeAvi(file);
  // Both super index entries name the first standard index.
  const std::size_t indx = bytes.find("indx");
  ASSERT_NE(indx, std::string::npos);
  bytes.replace(indx + 8 + 24 + 16, 16, bytes.substr(indx + 8 + 24, 16));
  OpenedAvi avi(bytes);
  ASSERT_TRUE(avi);
  EXPECT_EQ(avi->description().frameCount, 3);
}

// Where the `n`th chunk of the video stream (24 bytes of a 4 x 2 frame) begins.
std::size_t videoChunkAt(const std::string& bytes, int n) {
  std::size_t at = 0;
  for (int found = -1;; ++at) {
    at = bytes.find("00db", at);
    if (at == std::string::npos) return at;
    if (bytes.compare(at + 4, 4, std::string("\x18\0\0\0", 4)) == 0 && ++found == n) return at;
  }
}

// A file cut short keeps the length its header gives; the frames wholly in it read, and a
// frame the cut took (or one past the end) fails to read instead of showing black or the
// last frame left. So with a file of two RIFF parts cut in its second one or between them,
// and with a whole file whose index points past its end. A file whose RIFF size only lies,
// with every frame there, is not cut. Before, a cut file had as many frames as were left,
// the last one padded with black; one cut in its second part or whose index points past
// its end showed the last frame indexed.
TEST(AviBadFileTest, AFileCutShortKeepsItsLengthAndItsLostFramesFailToRead) {
  for (const Index index : {Index::Idx1Relative, Index::None, Index::OpenDml}) {
    File file;
    file.video = rgbVideo(10, 4, 2, 24);
    file.audio = AudioStream{};
    file.audio->chunks = pcm16StereoChunks(10000, 1000);
    file.index = index;
    // With OpenDML the second RIFF part ("AVIX") holds frames 5 to 9, then their index: a
    // small first part stands for the gigabyte of a real one.
    file.secondPartFrom = 5;
    const std::string whole = writeAvi(file);
    std::string lying = whole;
    patchAfter(lying, "RIFF", 4, 0xFFFFFFF0);
    struct Case {
      const char* name;
      std::string bytes;
      int32_t wholeFrames;  // 10: not cut short
    };
    std::vector<Case> cases = {
        {"whole", whole, 10},
        {"a RIFF size beyond the file", lying, 10},
        {"cut in the first frame", whole.substr(0, videoChunkAt(whole, 0) + 8 + 5), 0},
        {"cut in the fifth frame", whole.substr(0, videoChunkAt(whole, 4) + 8 + 5), 4},
        {"cut before the fifth frame", whole.substr(0, videoChunkAt(whole, 4)), 4},
    };
    if (index == Index::OpenDml) {
      cases.push_back(
          {"cut in the second part", whole.substr(0, videoChunkAt(whole, 7) + 8 + 5), 5});
      cases.push_back({"cut between the parts", whole.substr(0, whole.find("RIFF", 12)), 5});
    }
    if (index == Index::Idx1Relative)
      cases.push_back({"an index past the end", indexPastTheEnd(whole, 5), 5});
    const char* indexName = index == Index::None      ? ", no index"
                            : index == Index::OpenDml ? ", OpenDML"
                                                      : ", idx1";
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + indexName);
      OpenedAvi avi(c.bytes);
      ASSERT_TRUE(avi);
      ASSERT_TRUE(avi->description().hasVideo());
      EXPECT_EQ(avi->description().frameCount, 10);
      EXPECT_EQ(avi->description().videoCutShort, c.wholeFrames < 10);
      for (int32_t frame = 0; frame < c.wholeFrames; ++frame)
        EXPECT_EQ(avi->readVideo(frame)->row(0)[0], pixelOf(frame, 0, 0).b) << frame;
      if (c.wholeFrames < 10) {
        EXPECT_THROW(avi->readVideo(c.wholeFrames), std::exception);
        EXPECT_THROW(avi->readVideo(9), std::exception);
        EXPECT_THROW(avi->readVideo(100), std::exception) << "past the end";
      } else {
        EXPECT_EQ(avi->readVideo(100)->row(0)[0], pixelOf(9, 0, 0).b) << "the last frame";
      }
    }
  }
}

TEST(AviBadFileTest, RandomBytesAfterAValidHeaderNeverCrash) {
  const std::string whole = validFile();
  const std::size_t header = whole.find("movi");
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes = whole;
    // Flip a few bytes anywhere after the RIFF header.
    for (int i = 0; i < 6; ++i)
      bytes[12 + random() % (bytes.size() - 12)] = static_cast<char>(random());
    if (round % 2 == 0) bytes.resize(header + random() % (bytes.size() - header));
    OpenedAvi avi(bytes);
    if (avi) readAround(avi);
  }
}

}  // namespace
