/*
 * Checks how System::IniFile reads, looks up, converts and saves ini text, using real files in a
 * temporary folder. A test writes a text to disk, loads it into a store, then compares the values,
 * the captured log and the exception texts word for word. A plain load empties the store and sets
 * its path, so a reference to a value lasts only until the next one, while a merging load just
 * fills gaps. Saving runs the other way: a store flagged for write-back saves itself when released
 * or destroyed, so some tests keep it in an inner block and read the file afterwards.
 */
#include "system/ini_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>

#include "system/file.h"
#include "system/ini_contents.h"
#include "system/log_capture.h"
#include "system/comma_locale.h"
#include "system/exception_text.h"
#include "system/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using System::IniFile;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using TestSupport::contentsOf;
using TestSupport::LogCapture;
using TestSupport::readWholeFile;
using TestSupport::whatOf;
using TestSupport::TempFolder;

// Joins the three parts into the full exception text, so that a test compares the whole string and
// notices a change in the wording, the note or the reporting method. The "()" is added here, so
// callers pass the bare method name as place.
std::string exceptionText(const std::string& message, const std::string& note,
                          const std::string& place) {
  return message + "\n\n[Note]\n" + note + "\n\n[Place]\n" + place + "()";
}

class IniFileTest : public ::testing::Test {
 protected:
  // Loads `text` from a file of the folder as a primary load.
  std::string load(const std::string& text, const std::string& name = "test.ini") {
    // The path is returned because warnings, place texts and notes contain it, and a test can only
    // build the expected string once the file has been written.
    const std::string path = folder_.writeFile(name, text);
    store_.loadFile(path);
    return path;
  }
  // A value of the store that must exist.
  const IniFile::VALUE& value(const std::string& section, const std::string& key) {
    // The check is an EXPECT because gtest's ASSERT macros need a function that returns void.
    // After a failure the code goes on and returns the shared empty value, so the comparisons that
    // follow fail too instead of crashing.
    const IniFile::SectionRef ref = store_.getSection(section);
    EXPECT_TRUE(ref.hasKey(key)) << section << "/" << key;
    return ref.findValue(key);
  }

  // Members are destroyed in reverse order, so the store goes first, while the log capture and the
  // folder still exist. Keep the store last: its destructor may still write a file and log.
  TempFolder folder_;
  LogCapture log_;
  IniFile store_;
};

// ---- Reading --------------------------------------------------------------------------

TEST_F(IniFileTest, LinesAreParsedExactlyAsWritten) {
  load(
      "; a comment\r\n"    // 1
      "[Config]\r\n"       // 2
      "Width=1280\r\n"     // 3
      "a=b=c\r\n"          // 4
      "=5\r\n"             // 5
      " k = v \r\n"        // 6: blanks are part of key and value
      "\r\n"               // 7
      "url=x;y\r\n"        // 8: ";" inside a line is text
      "empty=\r\n"         // 9
      "[Second Part]\r\n"  // 10
      "z=1\n"              // 11: LF alone ends a line too
      "[Config]\r\r\n"     // 12: the same section again, every trailing CR removed
      "more=2");           // 13: no line end at the end of the file
  // A comment, a blank line, an empty key and a last line without a line end are all legal, so
  // none of them may warn.
  EXPECT_THAT(log_.texts("WARN"), IsEmpty());

  struct Case {
    const char* section;
    const char* key;
    const char* text;
    int line;
  };
  const Case cases[] = {
      {"Config", "Width", "1280", 3}, {"Config", "a", "b=c", 4},   {"Config", "", "5", 5},
      {"Config", " k ", " v ", 6},    {"Config", "url", "x;y", 8}, {"Config", "empty", "", 9},
      {"Second Part", "z", "1", 11},  {"Config", "more", "2", 13},
  };
  for (const Case& c : cases) {
    const IniFile::VALUE& v = value(c.section, c.key);
    EXPECT_EQ(v.text, c.text) << c.key;
    EXPECT_EQ(v.line, c.line) << c.key;
    EXPECT_EQ(v.file, &store_);
    // The parent is set only on pieces cut by split(); a value read from a file has none.
    EXPECT_EQ(v.parent, nullptr);
  }
  EXPECT_EQ(store_.sectionCount(), 2u);
  // Six keys come from the first [Config] block and "more" from the second, so a repeated section
  // line continues the section instead of replacing it.
  EXPECT_EQ(store_.getSection("Config").keys().size(), 7u);
  EXPECT_FALSE(store_.hasSection("config"));  // names are case-sensitive
}

TEST_F(IniFileTest, DuplicateKeyKeepsTheFirstValueAndWarnsOnce) {
  const std::string path = load("[A]\r\nx=1\r\nx=2\r\n");
  EXPECT_EQ(value("A", "x").text, "1");
  EXPECT_EQ(value("A", "x").line, 2);
  ASSERT_THAT(log_.texts("WARN"), ElementsAre("ini file parameter duplicate key? file=" + path +
                                              "(line 3) section=A key=x"));
  for (const auto& record : log_.records()) EXPECT_EQ(record.place, "System::IniFile::loadFile");
}

TEST_F(IniFileTest, IllegalLinesAreReportedWithThePathAsPassedAndTheirNumbers) {
  // Makes %AppInstall% stand for the test folder. The list is set through a static call and not
  // through the store, so it has to be reset after the load or later tests would see this folder.
  System::FileName::resetVariableList(folder_.path());
  folder_.writeFile("bad.ini",
                    "x=1\r\n"         // 1: no section yet
                    "[A] ; note\r\n"  // 2: not a section line, and no "="
                    "[A]\r\n"         // 3
                    "noequals\r\n"    // 4
                    "ok=1\r\n"        // 5
                    "[]\r\n"          // 6: a section without a name...
                    "k=v\r\n");       // 7: ...takes no keys
  store_.loadFile("%AppInstall%/bad.ini");
  System::FileName::resetVariableList();

  const std::string prefix = "ini file line illegal format. file=%AppInstall%/bad.ini(line ";
  EXPECT_THAT(log_.texts("WARN"),
              ElementsAre(prefix + "1)", prefix + "2)", prefix + "4)", prefix + "7)"));
  // The summary names the expanded path and the sections now held ("A" and "").
  EXPECT_THAT(log_.texts("VERBOSE"),
              ElementsAre("load ini file : " + (folder_ / "bad.ini") + " (section=2)"));
  EXPECT_EQ(store_.path(), folder_ / "bad.ini");
  EXPECT_EQ(contentsOf(store_), (std::map<std::string, std::map<std::string, std::string>>{
                                    {"A", {{"ok", "1"}}}, {"", {}}}));
}

TEST_F(IniFileTest, ByteOrderMarkIsNotSkipped) {
  const std::string path = load("\xEF\xBB\xBF[A]\r\nk=v\r\n");
  EXPECT_FALSE(store_.hasSection("A"));
  EXPECT_EQ(log_.texts("WARN").size(), 2u);
}

TEST_F(IniFileTest, MissingFileIsSilentAndRemembersThePath) {
  load("[Old]\r\nk=v\r\n");
  // The first load logged its own summary; without clearing it, the check for an empty log below
  // would fail.
  log_.clear();
  const std::string missing = folder_ / "missing.ini";
  store_.loadFile(missing);
  EXPECT_THAT(log_.records(), IsEmpty());
  EXPECT_EQ(store_.sectionCount(), 0u);  // a primary load empties the store first
  EXPECT_EQ(store_.path(), missing);
}

TEST_F(IniFileTest, MergeOnlyFillsMissingKeysAndKeepsThePrimaryPath) {
  const std::string primary = load("[A]\r\nx=1\r\n");
  const std::string second =
      folder_.writeFile("second.ini", "[A]\r\ny=3\r\nx=2\r\nx=9\r\n[B]\r\nz=4\r\n");
  // With true as second argument the load merges: x stays "1" although the second file has 2 and 9
  // for it, y is added to the existing section, and section B is created.
  store_.loadFile(second, true);
  EXPECT_THAT(log_.texts("WARN"), IsEmpty());  // duplicates are silent when merging
  EXPECT_EQ(contentsOf(store_), (std::map<std::string, std::map<std::string, std::string>>{
                                    {"A", {{"x", "1"}, {"y", "3"}}}, {"B", {{"z", "4"}}}}));
  EXPECT_EQ(store_.path(), primary);
  // A merged value names the primary path and the line in its own file.
  EXPECT_EQ(value("A", "y").getPlaceText(), "file=" + primary + "(line 2) section=A key=y");
}

TEST_F(IniFileTest, AnsiLinesAreMadeValidText) {
  // The literal is split after \xFF because a hex escape takes in every hex digit that follows,
  // and "b" is one.
  const std::string path = folder_.writeFile("legacy.ini",
                                             "[A]\r\nk=a\xFF"
                                             "b\r\n");
  store_.loadFile(path);
  EXPECT_EQ(value("A", "k").text,
            "a\xFF"
            "b");                                            // kept as bytes...
  EXPECT_THROW(value("A", "k").toString(), std::exception);  // ...but not a text
  // The third argument turns on the repair: the lone byte FF, which is not valid UTF-8, becomes
  // the replacement character EF BF BD. This is a plain load again, so the value kept as raw bytes
  // is gone.
  store_.loadFile(path, false, true);
  EXPECT_EQ(value("A", "k").toString(),
            "a\xEF\xBF\xBD"
            "b");
}

TEST_F(IniFileTest, OversizedInputIsReportedAndNeverHeldWhole) {
  // A line beyond the limit is skipped; the lines around it are read.
  const std::string longLine = "big=" + std::string(IniFile::kMaxLineLength, 'a');
  // With "big=" in front, the line is four bytes over the limit.
  const std::string path = load("[A]\r\n" + longLine + "\r\nafter=1\r\n");
  EXPECT_FALSE(store_.getSection("A").hasKey("big"));
  EXPECT_EQ(value("A", "after").line, 3);
  EXPECT_THAT(log_.texts("WARN"), ElementsAre("ini file line too long. file=" + path + "(line 2)"));

  // A file beyond the limit is not read at all (a sparse file: no disk is used).
  log_.clear();
  const std::string huge = folder_.writeFile("huge.ini", "[A]\r\nk=v\r\n");
  // Growing the file by resizing keeps its valid first lines, so an empty store afterwards shows
  // that the size alone made the load refuse it.
  fs::resize_file(huge, IniFile::kMaxFileSize + 1);
  store_.loadFile(huge);
  // The sections of the earlier load are gone as well: a plain load empties the store even when it
  // then refuses the file.
  EXPECT_EQ(store_.sectionCount(), 0u);
  EXPECT_THAT(log_.texts("WARN"), ElementsAre("ini file too large. file=" + huge + "(size " +
                                              std::to_string(IniFile::kMaxFileSize + 1) + ")"));
}

TEST_F(IniFileTest, OnlyRegularFilesAreRead) {
  // A folder, or a pipe that would block the reader, reads as a missing file.
  const std::string folder = folder_.makeFolder("folder.ini");
  const std::string pipe = folder_ / "pipe.ini";
  // Opening a pipe for reading normally waits until some process opens it for writing. Nothing
  // does so here, so a loader that simply opened the path would hang the test.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {folder, pipe}) {
    store_.loadFile(path);
    EXPECT_EQ(store_.sectionCount(), 0u);
  }
  EXPECT_THAT(log_.records(), IsEmpty());
}

// ---- Lookups ----------------------------------------------------------------------------

TEST_F(IniFileTest, SectionLookupsNeverInsert) {
  load("[A]\r\nk=v\r\n[layer.3]\r\nn=1\r\n");
  // A failed lookup returns a reference to one shared empty value. The checks compare addresses,
  // because comparing texts could not tell it from a key that exists with an empty value.
  const IniFile::SectionRef absent = store_.getSection("Missing");
  EXPECT_EQ(absent.name(), "");
  EXPECT_EQ(&absent.findValue("k"), &IniFile::emptyValue());
  EXPECT_EQ(&store_.getSection("A").findValue("missing"), &IniFile::emptyValue());
  EXPECT_EQ(&store_.findValue("Missing", "k"), &IniFile::emptyValue());
  // The counts are unchanged after all the failed lookups above; a lookup that inserted, as
  // operator[] of a map does, would show here and later end up in a saved file.
  EXPECT_EQ(store_.sectionCount(), 2u);
  EXPECT_EQ(store_.getSection("A").keys().size(), 1u);

  // The index is joined to the name with a dot, so ("layer", 3) finds the section "layer.3".
  EXPECT_EQ(store_.getSection("layer", 3).findValue("n").text, "1");
  // A handle that names a section sees it once it exists.
  const IniFile::SectionRef later(store_, "Later");
  EXPECT_FALSE(later.exists());
  store_.getOrCreateValue("Later", "k").text = "x";
  EXPECT_EQ(later.findValue("k").text, "x");
}


TEST_F(IniFileTest, AHandleKeptWhileTheStoreIsReadAgainSeesTheNewSections) {
  load("[A]\r\nk=old\r\n[B]\r\nk=b\r\n");
  // One handle comes from getSection() and one is built from a name. Both must look their section
  // up again after a reload, since a remembered table would be a dangling pointer.
  const IniFile::SectionRef a = store_.getSection("A");
  const IniFile::SectionRef b(store_, "B");
  ASSERT_EQ(a.findValue("k").text, "old");
  // Each read empties the store: the tables the handles found are gone.
  const struct {
    const char* text;
    const char* a;  // A's k, or null when A is absent
  } reads[] = {{"[A]\r\nk=new\r\nextra=1\r\n", "new"}, {"[C]\r\nk=c\r\n", nullptr}};
  // The first read has a new A but no B, the second has neither. A handle must therefore follow
  // its section to new contents and also report it as gone, with no keys and the shared empty
  // value.
  for (const auto& read : reads) {
    store_.loadText(read.text, "read.ini");
    SCOPED_TRACE(read.text);
    EXPECT_EQ(a.exists(), read.a != nullptr);
    EXPECT_EQ(a.findValue("k").text, read.a ? read.a : "");
    EXPECT_EQ(a.hasKey("extra"), read.a != nullptr);
    EXPECT_EQ(a.keys().size(), read.a ? 2u : 0u);
    EXPECT_FALSE(b.exists());
    EXPECT_EQ(&b.findValue("k"), &IniFile::emptyValue());
  }
}
TEST_F(IniFileTest, IndexedSectionNameIsCutAt63Bytes) {
  const std::string base(70, 'n');
  store_.getOrCreateSection(base.substr(0, 63));
  // The full name would be 70 letters, a dot and "7". Cut to 63 bytes, only letters are left, so
  // the index is lost and the lookup finds the section created above. Long names that differ only
  // after byte 63 or in their index therefore share one section.
  EXPECT_TRUE(store_.getSection(base, 7).exists());
  store_.getOrCreateSection("layer.-1");
  EXPECT_TRUE(store_.getSection("layer", -1).exists());
}

TEST_F(IniFileTest, GetValueOfAnAbsentKeyThrows) {
  load("[A]\r\nk=v\r\n");
  EXPECT_EQ(&store_.getSection("A").getValue("k"), &value("A", "k"));
  // The note begins with a blank because the part for file and line is empty: an absent key has no
  // value that could tell its place.
  EXPECT_EQ(whatOf([&] { store_.getSection("A").getValue("w"); }),
            exceptionText("ini file parameter undefined.", " section=A key=w",
                          "System::IniFile::SectionRef::getValue"));
  // An absent section has an empty name.
  EXPECT_EQ(whatOf([&] { store_.getSection("B").getValue("w"); }),
            exceptionText("ini file parameter undefined.", " section= key=w",
                          "System::IniFile::SectionRef::getValue"));
}

TEST_F(IniFileTest, GetOrCreateValueMakesAnEmptyInMemoryValue) {
  const std::string path = load("[A]\r\nk=v\r\n");
  IniFile::VALUE& created = store_.getOrCreateValue("New", "key");
  EXPECT_EQ(created.text, "");
  EXPECT_EQ(created.line, 0);
  EXPECT_EQ(created.file, &store_);
  // The second call must return the same object, not a fresh one, or text set through the first
  // reference would be lost.
  EXPECT_EQ(&store_.getOrCreateValue("New", "key"), &created);
  EXPECT_EQ(&store_.getOrCreateValue(store_.getSection("A"), "k"), &value("A", "k"));
  EXPECT_EQ(created.getPlaceText(), "file=" + path + " section=New key=key");
  // A line number passed by the caller is used in the text even though the value itself has none.
  EXPECT_EQ(created.getPlaceText(5), "file=" + path + "(line 5) section=New key=key");
}

TEST(IniFilePlaceText, PartsAppearOnlyWhereKnown) {
  IniFile store;  // never loaded: no path
  EXPECT_EQ(store.getOrCreateValue("S", "k").getPlaceText(), " section=S key=k");
  EXPECT_EQ(IniFile::emptyValue().getPlaceText(), "");
  // A value that is not in the store (a copy) is found by searching only if it is there.
  IniFile::VALUE loose;
  loose.file = &store;
  EXPECT_EQ(loose.getPlaceText(), "");
  // A value replaced wholesale is still found where it lives.
  store.getOrCreateValue("S", "w") = loose;
  EXPECT_EQ(store.findValue("S", "w").getPlaceText(), " section=S key=w");
}

// ---- Conversions ------------------------------------------------------------------------

// One value "k" in section "S" of a loaded file, to see the exception's place text.
class IniValueTest : public IniFileTest {
 protected:
  // Each call loads the file anew and empties the store, so the returned reference is good only
  // until the next call. The path stays the same, which lets note() serve for every text.
  const IniFile::VALUE& valueOf(const std::string& text) {
    path_ = load("[S]\r\nk=" + text + "\r\n");
    return value("S", "k");
  }
  std::string note() const { return "file=" + path_ + "(line 2) section=S key=k"; }
  std::string path_;
};

TEST_F(IniValueTest, ToIntReadsLikeStrtolBase10) {
  // Leading blanks and a sign are accepted and reading stops at the first character that is no
  // digit, so "12abc" gives 12 and "1.5" gives 1. Base 10 is fixed, so the zeros of "007" do not
  // make it octal.
  const std::pair<const char*, int32_t> good[] = {
      {"7", 7},
      {" 7", 7},
      {"\t-42", -42},
      {"+3", 3},
      {"12abc", 12},
      {"1.5", 1},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
  };
  for (const auto& [text, expected] : good) {
    EXPECT_EQ(valueOf(text).toInt(), expected) << text;
    EXPECT_EQ(valueOf(text).toInt(99), expected) << text;
  }
  // These either have no digit where the number should start or lie outside 32 bits. 2147483648 is
  // one above the largest value and must throw, not wrap to a negative number or be clamped.
  const char* bad[] = {
      "abc", "-", " ", "+-1", "2147483648", "-2147483649", "99999999999999999999999"};
  for (const char* text : bad) {
    EXPECT_EQ(whatOf([&] { valueOf(text).toInt(); }),
              exceptionText("ini file parameter invalid format(int) or undefined.", note(),
                            "System::IniFile::VALUE::toInt"))
        << text;
    // A default replaces only an empty value, never a malformed one, so this still throws. The
    // message drops "or undefined" because with a default that case cannot be the cause.
    EXPECT_EQ(whatOf([&] { valueOf(text).toInt(5); }),
              exceptionText("ini file parameter invalid format(int).", note(),
                            "System::IniFile::VALUE::toInt"))
        << text;
  }
  // An empty value is undefined without a default and the default with one.
  EXPECT_EQ(whatOf([&] { valueOf("").toInt(); }),
            exceptionText("ini file parameter invalid format(int) or undefined.", note(),
                          "System::IniFile::VALUE::toInt"));
  EXPECT_EQ(valueOf("").toInt(-3), -3);
}

TEST_F(IniValueTest, ToFloatReadsLikeStrtofInTheClassicLocale) {
  // A comma is no decimal mark, so "1,5" stops after the 1. Hexadecimal floats are read too:
  // "0x1p-2" is 1 times 2 to the power -2, which is 0.25.
  const std::pair<const char*, float> good[] = {
      {"1e-3", 0.001f},  {"1,5", 1.0f}, {"2.5px", 2.5f}, {" -0.25", -0.25f},
      {"0x1p-2", 0.25f}, {".5", 0.5f},  {"+3", 3.0f},
  };
  for (const auto& [text, expected] : good) EXPECT_EQ(valueOf(text).toFloat(), expected) << text;
  EXPECT_TRUE(std::isinf(valueOf("inf").toFloat()));
  EXPECT_TRUE(std::isnan(valueOf("nan").toFloat()));
  // 1e39 is beyond the largest float, about 3.4e38, and is an error rather than infinity, although
  // the word "inf" is accepted as written.
  for (const char* text : {"", "px", ".", "-", "1e39", "-1e39"}) {
    EXPECT_EQ(whatOf([&] { valueOf(text).toFloat(); }),
              exceptionText("ini file parameter invalid format(float) or undefined.", note(),
                            "System::IniFile::VALUE::toFloat"))
        << text;
  }
}

TEST_F(IniValueTest, ToFloatIgnoresTheProcessLocale) {
  const TestSupport::CommaLocale comma;
  // Without an active comma locale the test would pass and prove nothing. A conversion that
  // followed such a locale would stop at the point in "0.5" and give 0.
  ASSERT_TRUE(comma.active());
  EXPECT_EQ(valueOf("0.5").toFloat(), 0.5f);
}

TEST_F(IniValueTest, ToStringChecksUtf8) {
  EXPECT_EQ(valueOf("h\xC3\xA9llo").toString(), "h\xC3\xA9llo");
  EXPECT_EQ(valueOf("h\xC3\xA9llo").toString("d"), "h\xC3\xA9llo");
  EXPECT_EQ(valueOf("").toString("default"), "default");
  const std::string undefined = "ini file parameter invalid format(UTF8) or undefined.";
  // Besides the empty value there is a byte that never occurs in UTF-8, a two-byte character cut
  // after its first byte, and U+D800 encoded in three bytes, which UTF-8 forbids.
  for (const char* text : {"", "\xFF", "a\xC3", "\xED\xA0\x80" /* a surrogate */}) {
    EXPECT_EQ(whatOf([&] { valueOf(text).toString(); }),
              exceptionText(undefined, note(), "System::IniFile::VALUE::toString"));
  }
  EXPECT_EQ(whatOf([&] { valueOf("\xFF").toString("d"); }),
            exceptionText("ini file parameter invalid format(UTF8).", note(),
                          "System::IniFile::VALUE::toString"));
}

TEST_F(IniValueTest, ToRGBAReadsSixOrEightHexDigits) {
  using Color = std::array<float, 4>;
  // Each pair of digits is divided by 255, so "80" gives 128/255, and six digits leave alpha at 1.
  // Blanks around the text are dropped before the length is checked. In "f-0000" the first pair
  // yields only the digit f, which is 15.
  const std::pair<const char*, Color> good[] = {
      {"ff000080", {1, 0, 0, 128 / 255.0f}},
      {" 00ff00 ", {0, 1, 0, 1}},
      {"FFFFFF", {1, 1, 1, 1}},
      {"f-0000", {15 / 255.0f, 0, 0, 1}},  // each pair stops at its first non-digit
  };
  for (const auto& [text, expected] : good) EXPECT_EQ(valueOf(text).toRGBA(), expected) << text;
  // The text must be six or eight characters long and each pair must start with a hex digit.
  // "#ff00000" has eight characters but its first pair starts with "#", and "ff 000" has six but
  // its second pair starts with a blank. A tab is not trimmed, so "\tff0000" counts seven
  // characters.
  for (const char* text : {"#ff0000", "#ff00000", "ff00", "ff0000800", "", "   ", "ff 000",
                           "ff00-0", "\tff0000", "gg0000"}) {
    EXPECT_EQ(whatOf([&] { valueOf(text).toRGBA(); }),
              exceptionText("ini file parameter invalid format(RGB) or undefined.", note(),
                            "System::IniFile::VALUE::toRGBA"))
        << text;
  }
}

TEST_F(IniValueTest, SplitKeepsEveryPieceAndItsOrigin) {
  // Each character of the argument is a separator by itself, and n separators give n + 1 pieces.
  // Neighbouring or trailing separators therefore yield empty pieces, and an empty text yields one
  // empty piece, not none.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"", {""}},
      {"1;2,3", {"1", "2", "3"}},
  };
  for (const auto& [text, expected] : cases) {
    std::vector<std::string> texts;
    for (const IniFile::VALUE& piece : valueOf(text).split(",;")) texts.push_back(piece.text);
    EXPECT_EQ(texts, expected) << text;
  }

  // The pieces point back to this value, so the store must not be loaded again while they are in
  // use.
  const IniFile::VALUE& whole = valueOf("10,x");
  const auto pieces = whole.split(",");
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].toInt(), 10);
  for (const auto& piece : pieces) {
    EXPECT_EQ(piece.parent, &whole);
    EXPECT_EQ(piece.line, 2);
    EXPECT_EQ(piece.file, &store_);
  }
  // An error on a piece names the value it was cut from; so does a piece of a piece.
  EXPECT_EQ(whatOf([&] { pieces[1].toInt(); }),
            exceptionText("ini file parameter invalid format(int) or undefined.", note(),
                          "System::IniFile::VALUE::toInt"));
  // The parent is the value in the store, not the piece in between, so a nested piece does not
  // point into a vector that may be gone before it.
  EXPECT_EQ(pieces[1].split("x")[0].parent, &whole);
}

// ---- Writing ----------------------------------------------------------------------------

TEST_F(IniFileTest, SaveWritesCrLfLinesWithoutCommentsAndReadsBackTheSame) {
  load(
      "; settings\r\n"
      "[Config]\r\n"
      "Width=1280\r\n"
      "\r\n"
      "; size\r\n"
      "Name= with blanks \r\n"
      "a=b=c\r\n"
      "empty=\r\n"
      "[Other]\n"
      "=5\n"
      "utf=\xE3\x81\x82\n");
  const std::string copy = folder_ / "copy.ini";
  IniFile::Save(store_, copy);
  EXPECT_THAT(log_.texts("VERBOSE"), ::testing::Contains("saveFile : " + copy));

  const std::string written = readWholeFile(copy);
  EXPECT_EQ(written.find(';'), std::string::npos);
  EXPECT_EQ(written.find("\r\n\r\n"), std::string::npos);
  EXPECT_EQ(written.compare(written.size() - 2, 2, "\r\n"), 0);
  for (std::size_t at = written.find('\n'); at != std::string::npos;
       at = written.find('\n', at + 1))
    EXPECT_EQ(written[at - 1], '\r') << "bare LF at " << at;
  // Only the sizes are compared: the literal has the keys in the order of the input, with Width
  // before Name, while Save puts them in order by name.
  EXPECT_EQ(written.size(),
            std::string("[Config]\r\nWidth=1280\r\nName= with blanks \r\na=b=c\r\nempty=\r\n"
                        "[Other]\r\n=5\r\nutf=\xE3\x81\x82\r\n")
                .size());

  IniFile reread;
  reread.loadFile(copy);
  EXPECT_EQ(contentsOf(reread), contentsOf(store_));
}

TEST_F(IniFileTest, SaveOfOneSectionIsExact) {
  store_.getOrCreateValue("S", "k").text = "v";
  store_.getOrCreateSection("Empty");
  IniFile::Save(store_, folder_ / "one.ini");
  const std::string written = readWholeFile(folder_ / "one.ini");
  // Either order passes, because this test is about the exact bytes and an empty section keeping
  // its header line; the order has its own test.
  EXPECT_TRUE(written == "[S]\r\nk=v\r\n[Empty]\r\n" || written == "[Empty]\r\n[S]\r\nk=v\r\n")
      << written;
}

// Sections and keys come out by name whatever order they came in, so that a store saved
// unchanged writes the same bytes, and its file, which already holds them, is left as it is
// (the settings are saved at every exit).
TEST_F(IniFileTest, SaveWritesByNameAndLeavesAFileThatAlreadyHoldsTheText) {
  std::vector<std::pair<std::string, std::string>> entries;
  // Since 7 and 20 share no factor, section * 7 % 20 hits each number from 0 to 19 once, out of
  // order: 0, 7, 14, 1 and so on. Likewise the keys come as 0, 3, 1, 4, 2. That gives 100 distinct
  // entries, none of them already sorted.
  for (int section = 0; section < 20; ++section)
    for (int key = 0; key < 5; ++key)
      entries.emplace_back("S" + std::to_string(section * 7 % 20),
                           "k" + std::to_string(key * 3 % 5));
  IniFile forward;
  IniFile backward;
  for (const auto& [section, key] : entries) forward.getOrCreateValue(section, key).text = key;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    backward.getOrCreateValue(entry->first, entry->second).text = entry->second;
  // std::map compares strings byte by byte, so "S10" comes before "S2". Save has to use this order
  // and not a numeric one.
  std::map<std::string, std::map<std::string, std::string>> sorted;
  for (const auto& [section, key] : entries) sorted[section][key] = key;
  std::string expected;
  for (const auto& [section, keys] : sorted) {
    expected += "[" + section + "]\r\n";
    for (const auto& [key, text] : keys) expected += key + "=" + text + "\r\n";
  }

  const std::string path = folder_ / "velumo2.ini";
  IniFile::Save(forward, path);
  EXPECT_EQ(readWholeFile(path), expected);
  struct stat first {};
  ASSERT_EQ(stat(path.c_str(), &first), 0);
  IniFile::Save(backward, path);
  struct stat second {};
  ASSERT_EQ(stat(path.c_str(), &second), 0);
  // A file replaced by a newly written one would normally get another inode number. The second
  // store was filled in reverse, so this also shows that its text came out the same.
  EXPECT_EQ(second.st_ino, first.st_ino);  // left as it was, not replaced

  backward.getOrCreateValue("S3", "k1").text = "changed";
  IniFile::Save(backward, path);
  EXPECT_NE(readWholeFile(path).find("[S3]\r\nk0=k0\r\nk1=changed\r\n"), std::string::npos);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    names.push_back(entry.path().filename().string());
  // Only the target may be left; a temporary file from the saves would appear as a second name.
  EXPECT_THAT(names, ElementsAre("velumo2.ini"));
}

TEST_F(IniFileTest, FailedOpenForWritingThrowsTheFileError) {
  store_.getOrCreateValue("S", "k").text = "v";
  const std::string path = folder_ / "no/folder/out.ini";
  // Save does not create missing folders, and the note has to name the path the caller asked for.
  EXPECT_EQ(whatOf([&] { IniFile::Save(store_, path); }),
            exceptionText("failed to open file.", path, "System::File::open"));
}

// A write that fails half-way (here: the file size limit, as a full disk would) throws and
// leaves the old file and no temporary file behind. Works whoever runs the test.
TEST_F(IniFileTest, FailedWriteKeepsTheOldFile) {
  const std::string path = folder_.writeFile("velumo2.ini", "[Old]\r\nk=1\r\n");
  // The value is four times the 64 KiB limit set below, so it cannot be written completely.
  store_.getOrCreateValue("Big", "k").text = std::string(256 * 1024, 'x');

  // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write fails with an error instead, and Save can turn that into an
  // exception.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previousAction {};
  sigaction(SIGXFSZ, &ignore, &previousAction);
  rlimit previousLimit{};
  getrlimit(RLIMIT_FSIZE, &previousLimit);
  rlimit small = previousLimit;
  // Only the soft limit is lowered. An ordinary user may raise that again up to the hard limit,
  // but could not restore a lowered hard limit.
  small.rlim_cur = 64 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  // The exception text is caught first and judged after the limit and the signal handler are
  // restored, because both apply to the whole process, including what the test run itself writes.
  const std::string text = whatOf([&] { IniFile::Save(store_, path); });
  setrlimit(RLIMIT_FSIZE, &previousLimit);
  sigaction(SIGXFSZ, &previousAction, nullptr);

  EXPECT_NE(text, "(nothing thrown)");
  EXPECT_NE(text.find("[Place]\nSystem::File::write()"), std::string::npos) << text;
  EXPECT_EQ(readWholeFile(path), "[Old]\r\nk=1\r\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_THAT(names, ElementsAre("velumo2.ini"));
}

TEST_F(IniFileTest, WriteIntoAReadOnlyFolderThrowsAndKeepsTheOldFile) {
  const std::string folder = folder_.makeFolder("locked");
  const std::string path = folder_.writeFile("locked/style.conf", "[Old]\r\nk=1\r\n");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // A user such as root may write despite the permissions, and the save would then succeed. The
  // permissions are restored before skipping, so that the folder can be removed again.
  if (access(folder.c_str(), W_OK) == 0) {
    fs::permissions(folder, fs::perms::owner_all);
    GTEST_SKIP() << "this user may write into read-only folders";
  }
  store_.getOrCreateValue("New", "k").text = "2";
  const std::string text = whatOf([&] { IniFile::Save(store_, path); });
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(text, exceptionText("failed to open file.", path, "System::File::open"));
  EXPECT_EQ(readWholeFile(path), "[Old]\r\nk=1\r\n");
}

TEST_F(IniFileTest, WriteBackAfterMissingPrimaryAndMergeWritesToThePrimaryPath) {
  const std::string primary = folder_ / "user/velumo2.ini";
  // The folder must exist because Save does not create it, but the file in it must not, so that
  // the first load finds nothing and only remembers the path.
  folder_.makeFolder("user");
  const std::string installed =
      folder_.writeFile("install/velumo2.ini", "; shipped\r\n[A]\r\nx=1\r\n");
  {
    IniFile store;
    store.loadFile(primary);
    store.loadFile(installed, true);
    EXPECT_EQ(store.findValue("A", "x").text, "1");
    // Nothing is written yet; the save happens when the store is destroyed at the end of this
    // block. It goes to the path of the first load, since merging did not change it, and the
    // shipped file keeps its comment.
    store.setWriteBack(true);
  }
  EXPECT_EQ(readWholeFile(primary), "[A]\r\nx=1\r\n");
  EXPECT_EQ(readWholeFile(installed), "; shipped\r\n[A]\r\nx=1\r\n");
}

TEST_F(IniFileTest, ReleaseWritesOnlyWithTheFlagAndOnlyOnce) {
  const std::string path = load("[A]\r\nx=1\r\n");
  store_.getOrCreateValue("A", "x").text = "2";
  store_.release();  // no flag: nothing written
  EXPECT_EQ(readWholeFile(path), "[A]\r\nx=1\r\n");

  store_.setWriteBack(true);
  // The changed value is still written, so the release without the flag dropped neither the
  // contents nor the path. A write also clears the flag.
  store_.release();
  EXPECT_EQ(readWholeFile(path), "[A]\r\nx=2\r\n");
  EXPECT_FALSE(store_.isWriteBack());
  // With the file removed, a second write could not go unnoticed: it would create the file again.
  fs::remove(path);
  store_.release();
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(IniFileTest, FailedWriteBackIsLoggedAndTheReleaseGoesOn) {
  {
    IniFile store;
    // The folder does not exist, so this load is silent but the later save must fail. That happens
    // in the destructor, where an escaping exception would end the program, so the error may only
    // be logged.
    store.loadFile(folder_ / "gone/velumo2.ini");
    store.getOrCreateValue("A", "x").text = "1";
    store.setWriteBack(true);
  }  // must not throw
  bool logged = false;
  for (const auto& record : log_.records())
    logged |=
        record.level == "ERROR" && record.text.find("failed to open file.") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(IniFileTest, WriteValueLineWritesOneCrLfLine) {
  const std::string path = folder_ / "direct.ini";
  {
    System::File file;
    file.open(path, System::File::WriteExclusive);
    file.write("[project]\r\n");
    // Only the "key=value" line is written; the caller has to write the section line before it, as
    // done here by hand. An empty value still gets its line.
    IniFile::writeValueLine(file, "1", "/a/\xE3\x81\x82.vlp2");
    IniFile::writeValueLine(file, "empty", "");
  }
  EXPECT_EQ(readWholeFile(path), "[project]\r\n1=/a/\xE3\x81\x82.vlp2\r\nempty=\r\n");
}

// What a writer of the format writes, the reader reads: a line at the reader's length limit
// is written and read back, a longer one is refused as too large (errno EFBIG) and nothing of
// it is written; a store larger than the file limit is not saved and the old file stays.
TEST_F(IniFileTest, WritersKeepToTheReadersLimits) {
  const std::string path = folder_ / "limits.ini";
  // The limit covers key, "=" and value but not the line end: two bytes for "k=" plus the limit
  // minus two is exactly the limit. With key "k2" the same value is one byte over.
  const std::string longest(IniFile::kMaxLineLength - 2, 'v');  // "k=" and the value
  {
    System::File file;
    file.open(path, System::File::WriteExclusive);
    file.write("[A]\r\n");
    IniFile::writeValueLine(file, "k", longest);
    const std::string what = whatOf([&] { IniFile::writeValueLine(file, "k2", longest); });
    EXPECT_NE(what.find("File too large"), std::string::npos) << what;
  }
  store_.loadFile(path);
  EXPECT_EQ(value("A", "k").text.size(), longest.size());
  EXPECT_FALSE(store_.getSection("A").hasKey("k2"));
  EXPECT_THAT(log_.texts("WARN"), IsEmpty());

  // The settings writer: one key too long for the reader, then a store over the file limit.
  IniFile store;
  store.getOrCreateValue("A", "k").text = longest + "v";
  const std::string saved = folder_.writeFile("saved.ini", "[Old]\r\nk=1\r\n");
  EXPECT_NE(whatOf([&] { IniFile::Save(store, saved); }).find("File too large"),
            std::string::npos);
  EXPECT_EQ(readWholeFile(saved), "[Old]\r\nk=1\r\n");
  store.getOrCreateValue("A", "k").text = std::string(100, 'v');
  {
    // The text to save is 109 bytes: 5 for the section line, 2 for "k=", 100 for the value and 2
    // for the line end. It is over the lowered limit although the line itself is short, so only
    // the check of the whole file can refuse it.
    const IniFile::ScopedMaxFileSize limit(100);
    EXPECT_NE(whatOf([&] { IniFile::Save(store, saved); }).find("(code 0x8007001B)"),
              std::string::npos);
    EXPECT_EQ(readWholeFile(saved), "[Old]\r\nk=1\r\n");
  }
  // Once the scope has ended the former limit applies again and the same store is saved, which
  // shows that the refusal came from the limit alone and left the store unharmed.
  IniFile::Save(store, saved);
  EXPECT_EQ(readWholeFile(saved), "[A]\r\nk=" + std::string(100, 'v') + "\r\n");
}

}  // namespace
