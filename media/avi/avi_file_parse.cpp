#include "media/avi/avi_file_parse.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "system/exception.h"
#include "system/log.h"

namespace Plugin {

using namespace AviRiff;

namespace {

constexpr const char* kAviFileParseOpenPlace = "Plugin::AviFileInput::FileParse::open";
constexpr const char* kVideoHeaderPlace = "Plugin::AviFileInput::FileParse::getVideoStreamHeader";
constexpr const char* kAudioHeaderPlace = "Plugin::AviFileInput::FileParse::getAudioStreamHeader";
constexpr uint64_t kMaxFormatSize = 65536;
// Index entries are read this many at a time, so a large index needs no large buffer.
constexpr uint64_t kEntriesPerRead = 4096;
// Sampling rates and channel counts beyond these are not audio the program can play; the
// one-second read block is sized from them.
constexpr uint32_t kMaxSamplingRate = 768000;
constexpr uint16_t kMaxChannels = 8;

uint16_t streamPrefix(uint32_t id) { return static_cast<uint16_t>(id & 0xFFFF); }
uint16_t streamSuffix(uint32_t id) { return static_cast<uint16_t>(normalizeFourCC(id) >> 16); }
constexpr uint16_t suffix(char first, char second) {
  return static_cast<uint16_t>(static_cast<uint8_t>(first) | static_cast<uint8_t>(second) << 8);
}

}  // namespace

std::vector<uint8_t> AviFileInput::FileParse::readBytes(uint64_t offset, uint64_t size) {
  std::vector<uint8_t> bytes(size);
  file_.seek(offset);
  if (size > 0) file_.readBlock(bytes.data(), size);
  return bytes;
}

bool AviFileInput::FileParse::findChunk(Region& region, uint32_t id, Region& found) {
  while (region.cursor >= region.start && region.end() - region.cursor >= 8 &&
         region.cursor < region.end()) {
    const uint64_t header = region.cursor;
    uint8_t bytes[8];
    file_.seek(header);
    file_.readBlock(bytes, sizeof bytes);
    const uint32_t chunkId = readU32(bytes);
    const uint32_t size = readU32(bytes + 4);
    region.cursor = header + 8 + size + (size & 1);
    // A chunk that claims more than its parent holds is cut to what is there.
    const uint64_t held = std::min<uint64_t>(size, region.end() - (header + 8));
    if (chunkId == id) {
      found = {held, header + 8, header + 8, size};
      return true;
    }
    if (chunkId == kList && held >= 4) {
      uint8_t type[4];
      file_.readBlock(type, sizeof type);
      if (readU32(type) == id) {
        found = {held - 4, header + 12, header + 12, size};
        return true;
      }
    }
  }
  return false;
}

void AviFileInput::FileParse::open(const std::string& path) {
  file_.open(path, System::File::Read);
  fileSize_ = file_.size();
  uint8_t head[12] = {};
  if (fileSize_ >= sizeof head) file_.readBlock(head, sizeof head);
  if (fileSize_ < sizeof head || readU32(head) != kRiff)
    throw System::makeException("Media::RiffFile::getRiffChunk", "invalid RIFF file.");
  if (readU32(head + 8) != kAvi) throw System::makeException(kAviFileParseOpenPlace, "AVI chunk not found.");
  const uint32_t riffSize = readU32(head + 4);
  riffDeclared_ = riffSize;
  riff_ = {std::min<uint64_t>(riffSize >= 4 ? riffSize - 4 : 0, fileSize_ - 12), 12, 12};
  measureParts();

  if (!findChunk(riff_, kHdrl, hdrl_)) throw System::makeException(kAviFileParseOpenPlace, "hdrl chunk not found.");
  Region odml;
  odml_ = findChunk(hdrl_, kOdml, odml);
  hdrl_.rewind();
  Region strl;
  for (uint32_t number = 0; findChunk(hdrl_, kStrl, strl); ++number) readStreamHeader(strl, number);

  if (standardIndexOffsets_.empty()) {
    riff_.rewind();
    if (!findChunk(riff_, kMovi, movi_)) throw System::makeException(kAviFileParseOpenPlace, "movi chunk not found.");
    riff_.rewind();
    Region idx1;
    if (findChunk(riff_, kIdx1, idx1))
      buildIndexFromIdx1(idx1);
    else
      buildIndexFromMovi();
  } else {
    buildIndexFromStandardIndexes();
  }
  if (audioId_ && input_.blockAlign_ > 0)
    input_.audioTotal_ = static_cast<int64_t>(audioBytes_ / input_.blockAlign_);
  repairCounts();
  file_.close();
}

void AviFileInput::FileParse::readStreamHeader(Region& strl, uint32_t number) {
  Region strh;
  strl.rewind();
  if (!findChunk(strl, kStrh, strh) || strh.size < StreamHeader::kSize) return;
  const auto bytes = readBytes(strh.start, StreamHeader::kSize);
  const auto header = StreamHeader::parse(bytes.data());
  // Stream n names its chunks '0', '0' + n (streams from 10 on are outside what is handled).
  const uint16_t id = suffix('0', static_cast<char>('0' + number));
  if (sameFourCC(header.type, kVids)) {
    if (!readVideoStream(strl, header)) return;
    videoId_ = id;
    input_.description_.kinds |= kKindVideo;
    if (odml_) readSuperIndex(strl, true);
  } else if (sameFourCC(header.type, kAuds)) {
    if (!readAudioStream(strl, header)) return;
    audioId_ = id;
    input_.description_.kinds |= kKindAudio;
    if (odml_) readSuperIndex(strl, false);
  }
}

// A stream replaces an earlier one of its kind only when it can be used: its id, format and
// description fields change together.
bool AviFileInput::FileParse::readVideoStream(Region& strl, const StreamHeader& header) {
  Region strf;
  strl.rewind();
  if (!findChunk(strl, kStrf, strf)) return false;
  if (strf.declared >= kMaxFormatSize || strf.size < BitmapFormat::kSize) {
    System::Log::info(kVideoHeaderPlace, "invalid stream format size.");
    return false;
  }
  auto stored = readBytes(strf.start, strf.size);
  const auto format = BitmapFormat::parse(stored.data());
  const int64_t rows = std::llabs(int64_t{format.height});
  if (format.width <= 0 || format.width > kMaxFrameSide || rows == 0 || rows > kMaxFrameSide ||
      format.width * rows > kMaxFramePixels) {
    System::Log::info(kVideoHeaderPlace, "invalid video frame size info.");
    return false;
  }
  if (header.rate == 0 || header.scale == 0 || header.rate > INT32_MAX ||
      header.scale > INT32_MAX) {
    System::Log::info(kVideoHeaderPlace, "invalid video frame rate info.");
    return false;
  }
  auto& description = input_.description_;
  description.width = format.width;
  description.height = static_cast<int32_t>(rows);
  description.rate = static_cast<int32_t>(header.rate);
  description.scale = static_cast<int32_t>(header.scale);
  description.frameCount = static_cast<int32_t>(std::min<uint32_t>(header.length, INT32_MAX));
  input_.videoHandler_ = header.handler != 0 ? header.handler
                         : isUncompressedRgb(format.compression) ? 0
                                                                 : format.compression;
  input_.videoTopDown_ = format.height < 0;
  input_.videoFormat_ = std::move(stored);
  return true;
}

bool AviFileInput::FileParse::readAudioStream(Region& strl, const StreamHeader& header) {
  Region strf;
  strl.rewind();
  if (!findChunk(strl, kStrf, strf)) return false;
  if (strf.declared >= kMaxFormatSize || strf.size < WaveFormat::kMinimumSize) {
    System::Log::info(kAudioHeaderPlace, "invalid stream format size.");
    return false;
  }
  // Blocks of varying size (a sample size of 0) cannot be placed by byte position.
  if (header.sampleSize == 0) return false;
  auto stored = readBytes(strf.start, strf.size);
  const auto format = WaveFormat::parse(stored.data());
  const uint32_t blockAlign = format.blockAlign != 0
                                  ? format.blockAlign
                                  : uint32_t{format.bitsPerSample} * format.channels / 8;
  if (format.channels == 0 || format.channels > kMaxChannels || format.samplesPerSec == 0 ||
      format.samplesPerSec > kMaxSamplingRate || blockAlign == 0 || header.scale == 0 ||
      header.rate / header.scale == 0) {
    System::Log::info(kAudioHeaderPlace, "invalid audio format info.");
    return false;
  }
  auto& description = input_.description_;
  description.bitsPerSample = format.bitsPerSample;
  description.samplingRate = static_cast<int32_t>(format.samplesPerSec);
  description.channels = format.channels;
  description.audioSampleCount = header.length;
  input_.streamRate_ = header.rate;
  input_.streamScale_ = header.scale;
  input_.blockAlign_ = blockAlign;
  input_.audioFormat_ = std::move(stored);
  return true;
}

void AviFileInput::FileParse::readSuperIndex(Region& strl, bool video) {
  Region indx;
  strl.rewind();
  if (!findChunk(strl, kIndx, indx) || indx.size < IndexHeader::kSize) return;
  const auto header = IndexHeader::parse(readBytes(indx.start, IndexHeader::kSize).data());
  const uint64_t count = std::min<uint64_t>(header.entriesInUse,
                                            (indx.size - IndexHeader::kSize) / kSuperIndexEntrySize);
  uint64_t& expected = video ? expectedVideoEntries_ : expectedAudioEntries_;
  for (uint64_t first = 0; first < count; first += kEntriesPerRead) {
    const uint64_t batch = std::min(kEntriesPerRead, count - first);
    const auto entries = readBytes(indx.start + IndexHeader::kSize + first * kSuperIndexEntrySize,
                                   batch * kSuperIndexEntrySize);
    for (uint64_t i = 0; i < batch; ++i) {
      const uint8_t* entry = entries.data() + i * kSuperIndexEntrySize;
      const uint64_t offset = readU64(entry);
      const uint32_t size = readU32(entry + 8);
      // A standard index needs its chunk header and index header inside the file; one
      // listed twice is read once.
      if (offset > fileSize_ || fileSize_ - offset < 8 + IndexHeader::kSize) {
        // The standard index of a part the file's end took: the file was cut between parts.
        cutShort_ = true;
        continue;
      }
      if (!knownIndexOffsets_.insert(offset).second) continue;
      standardIndexOffsets_.push_back(offset);
      if (size / 8 >= 3) expected += size / 8 - 3;
    }
  }
}

bool AviFileInput::FileParse::isVideoChunk(uint32_t id) const {
  return videoId_ && streamPrefix(id) == *videoId_;
}

bool AviFileInput::FileParse::isAudioChunk(uint32_t id) const {
  return audioId_ && streamPrefix(id) == *audioId_;
}

void AviFileInput::FileParse::reserveIndexes(uint64_t videoEntries, uint64_t audioEntries) {
  // The counts come from the file: never more than the file could hold.
  const uint64_t limit = fileSize_ / 8;
  if (videoId_) input_.videoIndex_.reserve(std::min(videoEntries, limit));
  if (audioId_) input_.audioIndex_.reserve(std::min(audioEntries, limit));
}

void AviFileInput::FileParse::addVideoEntry(uint64_t offset, uint64_t size, bool notKey) {
  const bool outside = offset > fileSize_ || size > fileSize_ - offset;
  if (outside && !firstCutEntry_) firstCutEntry_ = input_.videoIndex_.size();
  // Data that runs past the end of the file is not read: the frame is marked missing, as
  // what is left of it is not its picture.
  if (offset > fileSize_) offset = fileSize_;
  size = outside ? 0 : std::min(size, uint64_t{UINT32_MAX});
  VideoIndexEntry entry{static_cast<int64_t>(offset), static_cast<uint32_t>(size),
                        static_cast<uint8_t>(notKey ? 1 : 0)};
  entry.missing = outside ? 1 : 0;
  input_.videoIndex_.push_back(entry);
}

void AviFileInput::FileParse::addAudioEntry(uint64_t offset, uint64_t size) {
  if (offset > fileSize_) offset = fileSize_;
  size = std::min({size, fileSize_ - offset, uint64_t{UINT32_MAX}});
  input_.audioIndex_.push_back(
      {static_cast<int64_t>(audioBytes_), static_cast<int64_t>(offset), static_cast<uint32_t>(size)});
  audioBytes_ += size;
}

void AviFileInput::FileParse::buildIndexFromIdx1(const Region& idx1) {
  const uint64_t count = idx1.size / kIdx1EntrySize;
  const uint64_t frames = static_cast<uint64_t>(std::max(input_.description_.frameCount, 0));
  reserveIndexes(std::min(frames, count), count > frames ? count - frames : 0);
  uint64_t base = 0;
  for (uint64_t first = 0; first < count; first += kEntriesPerRead) {
    const uint64_t batch = std::min(kEntriesPerRead, count - first);
    const auto entries = readBytes(idx1.start + first * kIdx1EntrySize, batch * kIdx1EntrySize);
    for (uint64_t i = 0; i < batch; ++i) {
      const uint8_t* entry = entries.data() + i * kIdx1EntrySize;
      const uint32_t id = readU32(entry);
      const uint32_t flags = readU32(entry + 4);
      const uint32_t offset = readU32(entry + 8);
      const uint32_t length = readU32(entry + 12);
      // Offsets count from the "movi" type or from the start of the file; the first entry
      // tells which: a relative offset is smaller than where "movi"'s content begins.
      if (first + i == 0) base = offset < movi_.start ? movi_.start + 4 : 8;
      if (isVideoChunk(id))
        addVideoEntry(base + offset, length, (flags & kIdx1KeyFrame) == 0);
      else if (isAudioChunk(id))
        addAudioEntry(base + offset, length);
    }
  }
}

void AviFileInput::FileParse::buildIndexFromMovi() {
  Region& movi = movi_;
  movi.rewind();
  while (movi.end() - movi.cursor >= 8 && movi.cursor < movi.end()) {
    const uint64_t header = movi.cursor;
    uint8_t bytes[8];
    file_.seek(header);
    file_.readBlock(bytes, sizeof bytes);
    const uint32_t id = readU32(bytes);
    const uint32_t size = readU32(bytes + 4);
    movi.cursor = header + 8 + size + (size & 1);
    const uint64_t held = std::min<uint64_t>(size, movi.end() - (header + 8));
    const uint16_t kind = streamSuffix(id);
    // A chunk the file's end cuts is entered with its stored size, which marks it cut.
    const bool cut = header + 8 + size > fileSize_;
    if (isVideoChunk(id) && (kind == suffix('D', 'B') || kind == suffix('D', 'C')))
      addVideoEntry(header + 8, cut ? size : held, kind == suffix('D', 'C'));
    else if (isAudioChunk(id) && kind == suffix('W', 'B'))
      addAudioEntry(header + 8, held);
  }
}

void AviFileInput::FileParse::buildIndexFromStandardIndexes() {
  reserveIndexes(expectedVideoEntries_, expectedAudioEntries_);
  // Standard indexes of a sound file never overlap, so together they hold at most one entry
  // per 8 bytes of the file; index chunks that overlap to claim more are not read further.
  uint64_t budget = fileSize_ / kStandardIndexEntrySize;
  for (const uint64_t offset : standardIndexOffsets_) {
    const auto head = readBytes(offset, 8 + IndexHeader::kSize);
    const uint64_t chunkSize =
        std::min<uint64_t>(readU32(head.data() + 4), fileSize_ - offset - 8);
    if (chunkSize < IndexHeader::kSize) continue;
    const auto header = IndexHeader::parse(head.data() + 8);
    const bool video = isVideoChunk(header.chunkId);
    if (!video && !isAudioChunk(header.chunkId)) continue;
    uint64_t count = std::min<uint64_t>(header.entriesInUse,
                                        (chunkSize - IndexHeader::kSize) / kStandardIndexEntrySize);
    count = std::min(count, budget);
    budget -= count;
    const uint64_t entriesStart = offset + 8 + IndexHeader::kSize;
    for (uint64_t first = 0; first < count; first += kEntriesPerRead) {
      const uint64_t batch = std::min(kEntriesPerRead, count - first);
      const auto entries =
          readBytes(entriesStart + first * kStandardIndexEntrySize, batch * kStandardIndexEntrySize);
      for (uint64_t i = 0; i < batch; ++i) {
        const uint8_t* entry = entries.data() + i * kStandardIndexEntrySize;
        const uint32_t relative = readU32(entry);
        const uint32_t size = readU32(entry + 4);
        // A base offset near the top of the range would wrap: such data is outside the file.
        const uint64_t data = header.baseOffset > fileSize_ ? fileSize_ + 1
                                                            : header.baseOffset + relative;
        if (video)
          addVideoEntry(data, size & ~kStandardIndexNotKey, (size & kStandardIndexNotKey) != 0);
        else
          addAudioEntry(data, size & ~kStandardIndexNotKey);
      }
    }
  }
}

void AviFileInput::FileParse::measureParts() {
  // A part of an OpenDML file holds up to a gigabyte, so real files have a few hundred at
  // most; a file of more (tiny ones) is walked only so far.
  constexpr int kMaxParts = 65536;
  uint64_t at = 0;
  for (int part = 0; part < kMaxParts && fileSize_ - at >= 12; ++part) {
    uint8_t head[8];
    file_.seek(at);
    file_.readBlock(head, sizeof head);
    if (readU32(head) != kRiff) break;
    const uint64_t size = readU32(head + 4);
    partsDeclared_ += 8 + size;
    if (8 + size > fileSize_ - at) {
      cutShort_ = true;
      break;
    }
    at += 8 + size + (size & 1);
  }
}

void AviFileInput::FileParse::repairCounts() {
  auto& description = input_.description_;
  auto& index = input_.videoIndex_;
  // A file cut short (in any of its RIFF parts) keeps the length its header gives, but only
  // the frames wholly in the file: the others are missing, and a read of one fails instead
  // of showing black or an earlier frame. A count beyond what the stated RIFF parts could
  // hold (a chunk takes at least its 8-byte header) is cut to that.
  const uint64_t whole = std::min<uint64_t>(firstCutEntry_.value_or(index.size()), index.size());
  const auto declared = static_cast<int32_t>(std::min<uint64_t>(
      static_cast<uint64_t>(std::max(description.frameCount, 0)), partsDeclared_ / 8));
  if (description.hasVideo() && cutShort_ && whole < static_cast<uint64_t>(declared)) {
    System::Log::warn(kAviFileParseOpenPlace,
                      "the file is cut short: %llu of its %d frames are in it, the others "
                      "cannot be read. file size = %llu, RIFF parts' size = %llu",
                      static_cast<unsigned long long>(whole), declared,
                      static_cast<unsigned long long>(fileSize_),
                      static_cast<unsigned long long>(partsDeclared_));
    index.resize(whole);
    description.frameCount = declared;
    description.videoCutShort = true;
  } else {
    if (description.hasVideo() && index.size() < static_cast<uint64_t>(description.frameCount)) {
      System::Log::info(kAviFileParseOpenPlace, "invalid video frame num info.");
      description.frameCount = static_cast<int32_t>(index.size());
    }
    // An index that names frames outside a file of its full size: those frames are
    // missing, each fails to read (a frame is not a dropped one because its chunk is gone).
    const uint64_t counted = std::min<uint64_t>(
        index.size(), static_cast<uint64_t>(std::max(description.frameCount, 0)));
    const auto lost = static_cast<uint64_t>(std::count_if(
        index.begin(), index.begin() + static_cast<std::ptrdiff_t>(counted),
        [](const VideoIndexEntry& entry) { return entry.missing != 0; }));
    if (description.hasVideo() && lost > 0) {
      System::Log::warn(kAviFileParseOpenPlace,
                        "the index names %llu of the %llu frames outside the file: they cannot "
                        "be read. file size = %llu",
                        static_cast<unsigned long long>(lost),
                        static_cast<unsigned long long>(counted),
                        static_cast<unsigned long long>(fileSize_));
      description.videoCutShort = true;
    }
  }
  input_.wholeFrames_ = static_cast<int32_t>(
      std::min<uint64_t>(index.size(), static_cast<uint64_t>(std::max(description.frameCount, 0))));
  if (description.hasAudio() && input_.audioTotal_ < description.audioSampleCount) {
    System::Log::info(kAviFileParseOpenPlace, "invalid audio sample num info.");
    description.audioSampleCount = input_.audioTotal_;
  }
}

}  // namespace Plugin
