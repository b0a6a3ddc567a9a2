#include "edit/legacy_import_report.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "system/translate_service.h"

namespace Edit::ProjectConvert {

namespace {

// Entries a line names before it only counts the rest, and the bytes one entry may take: a
// name from the file may be of any length.
constexpr std::size_t kNamedEntries = 5;
constexpr std::size_t kEntryBytes = 40;

// The first `limit` bytes of a UTF-8 text, cut before a character that would not fit.
std::string_view cutUtf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// `format` holds one "%s" for the list: its first entries, each cut to a readable length,
// and a count of the rest.
void appendList(std::string& message, const char* format, const std::vector<std::string>& list) {
  if (list.empty()) return;
  if (!message.empty()) message += "\n";
  std::string names;
  const std::size_t named = std::min(list.size(), kNamedEntries);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) names += ", ";
    const std::string_view entry = cutUtf8(list[i], kEntryBytes);
    names += entry;
    if (entry.size() < list[i].size()) names += "...";
  }
  if (list.size() > named)
    names = Translate::formatMessage("%s ほか%d件", {names, std::to_string(list.size() - named)});
  message += Translate::formatMessage(format, {names});
}

}  // namespace

void KvoImportReport::addOnce(std::vector<std::string>& list, std::string_view entry) {
  if (std::find(list.begin(), list.end(), entry) == list.end()) list.emplace_back(entry);
}

void KvoImportReport::addParameter(std::string_view effect, std::string_view key) {
  std::string entry(effect);
  entry += "/";
  entry += key;
  addOnce(parameters_, entry);
}

std::string KvoImportReport::message() const {
  std::string message;
  if (objectFailed_) message = Translate::formatMessage("一部のオブジェクトの読み込みに失敗しました", {});
  appendList(message, "読み込めなかった効果: %s", effects_);
  appendList(message, "読み込めなかったパラメータ: %s", parameters_);
  appendList(message, "読み込めなかった移動方法: %s", movements_);
  return message;
}

}  // namespace Edit::ProjectConvert
