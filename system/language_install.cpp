#include "system/language_install.h"

#include <sys/stat.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "system/file.h"
#include "system/ini_file.h"
#include "system/log.h"
#include "system/text.h"
#include "system/translate_service.h"

namespace Translate {
namespace {

constexpr const char* kInstallPlace = "Translate::installShippedLanguages";
// A language file larger than this is not one the program ships: it is neither read whole
// nor hashed (a user's file of that size counts as changed).
constexpr std::uintmax_t kLargestLanguageFile = 16u * 1024 * 1024;

// The bytes of a regular file no larger than the bound, or nothing.
std::optional<std::string> readSmallFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uintmax_t>(info.st_size) > kLargestLanguageFile)
    return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string text = std::move(bytes).str();
  if (text.size() > kLargestLanguageFile) return std::nullopt;
  return text;
}

// FNV-1a over the bytes: the same number on every machine and in every build.
std::string hashText(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  char text[17] = {};
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The record: one "file name=hash" line per copied file. Lines that do not read are skipped.
std::map<std::string, std::string> readRecord(const std::string& path) {
  std::map<std::string, std::string> record;
  const auto text = readSmallFile(path);
  if (!text) return record;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    record[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return record;
}

void writeAtomically(const std::string& path, std::string_view bytes) {
  System::SafeFileWriter writer(path);
  writer.write(bytes);
  writer.commit();
}

}  // namespace

void installShippedLanguages() {
  try {
    const std::string shipped = System::FileName::expandVariable("%AppInstall%/Language");
    const auto files = System::File::findFilesByPattern(shipped + "/*.vll2");
    if (files.empty()) return;
    const std::string folder = System::FileName::expandVariable("%Language%");
    const std::string recordPath = folder + "/" + kShippedRecordName;
    auto record = readRecord(recordPath);
    bool recordChanged = false;
    for (const auto& file : files) {
      const std::string name = file.path.substr(file.path.find_last_of('/') + 1);
      const std::string target = folder + "/" + name;
      try {
        const auto source = readSmallFile(file.path);
        if (!source) {
          System::Log::warn(kInstallPlace, "shipped language file not read. file=%s",
                            file.path.c_str());
          continue;
        }
        const std::string sourceHash = hashText(*source);
        if (System::File::exists(target)) {
          // Only a copy this program made and nobody changed since follows an update.
          const auto recorded = record.find(name);
          if (recorded == record.end() || recorded->second == sourceHash) continue;
          const auto present = readSmallFile(target);
          if (!present || hashText(*present) != recorded->second) continue;
        }
        writeAtomically(target, *source);
        record[name] = sourceHash;
        recordChanged = true;
        System::Log::info(kInstallPlace, "language file installed. file=%s", target.c_str());
      } catch (const std::exception& failure) {
        System::Log::warn(kInstallPlace, "language file not installed. file=%s\n%s",
                          target.c_str(), failure.what());
      }
    }
    if (!recordChanged) return;
    std::string text;
    for (const auto& [name, hash] : record) text += name + "=" + hash + "\n";
    writeAtomically(recordPath, text);
  } catch (const std::exception& failure) {
    System::Log::warn(kInstallPlace, "shipped language files not installed.\n%s",
                      failure.what());
  }
}

}  // namespace Translate

namespace Translate {

DesktopMessages::DesktopMessages(const std::string& shippedFolder) {
  if (TranslateService::isJapaneseUserInterface()) return;
  try {
    std::vector<std::string> paths;
    for (const auto& file : System::File::findFilesByPattern(shippedFolder + "/*.vll2"))
      if (!System::FileName::getTitle(file.path).empty()) paths.push_back(file.path);
    // The automatic choice takes the first title of the list, which follows the names.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
      const int order =
          System::compareString(System::FileName::getTitle(a), System::FileName::getTitle(b));
      return order != 0 ? order < 0 : a < b;
    });
    if (paths.empty()) return;
    const auto text = readSmallFile(paths.front());
    if (!text) return;
    System::IniFile store;
    store.loadText(*text, paths.front());
    table_.load(store.getSection("Message"));
  } catch (const std::exception& failure) {
    table_.clear();
    System::Log::warn(kInstallPlace, "shipped language not read for the start.\n%s",
                      failure.what());
  }
}

}  // namespace Translate
