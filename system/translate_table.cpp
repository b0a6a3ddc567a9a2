/*
 * Fills a table from one section of a language file and answers lookups from it, handing back the
 * given text when no entry matches. Loading turns written line breaks into real ones once, so a
 * lookup compares finished texts and converts nothing. Both lookups report their outcome to one
 * process-wide observer, which an atomic flag lets them skip cheaply while none is set.
 */
#include "system/translate_table.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "system/exception.h"
#include "system/text.h"

namespace Translate {
namespace {

constexpr const char* kTranslateTableLoadPlace = "Translate::TranslateTable::load";

// In a language file the two characters "\" and "n" stand for a line break.
void expandLineBreaks(std::string& text) { System::replaceAll(text, "\\n", "\n"); }

std::atomic<bool> observing{false};
std::mutex observerMutex;
LookupObserver& observer() {
  static LookupObserver instance;
  return instance;
}

}  // namespace

void setLookupObserver(LookupObserver next) {
  const std::lock_guard lock(observerMutex);
  observing.store(static_cast<bool>(next));
  observer() = std::move(next);
}

void TranslateTable::report(std::string_view text, bool found) const {
  // The flag is only a cheap early exit; the function itself is tested again under the mutex,
  // because it may have been removed in between.
  if (!observed_ || !observing.load(std::memory_order_relaxed)) return;
  const std::lock_guard lock(observerMutex);
  if (observer()) observer()(kind_, text, found);
}

std::string_view TranslateTable::translate(std::string_view text) const {
  const auto found = table_.find(text);
  report(text, found != table_.end());
  return found == table_.end() ? text : std::string_view(found->second);
}

const char* TranslateTable::translate(const char* text) const {
  if (!text) return nullptr;
  const auto found = table_.find(std::string_view(text));
  report(text, found != table_.end());
  return found == table_.end() ? text : found->second.c_str();
}

void TranslateTable::load(const System::IniFile::SectionRef& section) {
  table_.clear();
  const System::IniFile::KeyTable& keys = section.keys();
  table_.reserve(keys.size());
  try {
    for (const auto& [key, value] : keys) {
      if (!System::isValidUtf8(key)) {
        // The key itself is not shown: its bytes are what is wrong with it.
        throw System::makeFormattedException(kTranslateTableLoadPlace, "language file text invalid format(UTF8).",
                                             "file=%s(line %d) section=%s",
                                             value.file ? value.file->path().c_str() : "",
                                             value.line, section.name().c_str());
      }
      // Works on a copy, as the section's key is const. The line a\nb=x\ny is stored with one real
      // line break in each text.
      std::string source = key;
      expandLineBreaks(source);
      // An empty value translates the text to itself; one that is not UTF-8 throws.
      std::string translation = value.toString(source);
      std::string& stored = table_.insert_or_assign(std::move(source), std::move(translation))
                                .first->second;
      expandLineBreaks(stored);
    }
  } catch (...) {
    // Entries stored before the bad one go too, so a failed load never leaves a partly filled
    // table.
    table_.clear();
    throw;
  }
}

}  // namespace Translate
