/*
 * Parses the header from a file's first bytes and adds what the file read reported about having
 * reached its end.
 */
#include "media/image/still_image_size.h"

#include <vector>

#include "media/image/file_bytes.h"

namespace Media {

StillHeader readStillHeader(const std::string& path) {
  bool whole = false;
  const std::vector<uint8_t> bytes = readFileStart(path, kStillHeaderBytes, whole);
  StillHeader header = readStillHeader(bytes);
  header.whole = whole;
  return header;
}

}  // namespace Media
