#pragma once
// The target of an export whose writer writes the file itself under the name the user chose
// (the writer plug-ins: they may choose their format by the name's extension, or name other
// files after it, so they are given that very name). The earlier file of that name is moved
// aside within its folder before the writer starts; the end of the export then either lets
// what the writer left stand and removes the earlier file, or removes what the writer left
// and puts the earlier file back under its name. Files the writer named otherwise are not
// its concern.
#include <string>

namespace Plugin {

class OutputFile;

class ExportTarget {
 public:
  // Moves an earlier file at `path` (anything but a folder) aside as "<path>.earlier.XXXXXX"
  // (a long name cut to fit). A symbolic link at `path` is followed: the writer's output
  // goes through it to the file it names, and that file is the one moved aside and put
  // back. Throws when it cannot; the target is then as it was and the writer must not start.
  explicit ExportTarget(std::string path);
  // Without finish(): what the writer left is removed and the earlier file goes back.
  ~ExportTarget();
  ExportTarget(const ExportTarget&) = delete;
  ExportTarget& operator=(const ExportTarget&) = delete;

  // `keepWritten`: the file the writer left at the target stays and the earlier one is
  // removed; when the writer left none, the earlier file goes back. Otherwise as the
  // destructor. True when the writer's file stays.
  bool finish(bool keepWritten);

 private:
  void putBack();

  std::string path_;
  std::string aside_;
  bool finished_ = false;
};

// Ends `target` as the export `file` ended, its writer having said `written`: what the
// writer left stays when the export completed (written, not stopped, every frame and sound
// made) or when the user stopped it and kept what was written; otherwise the earlier file
// goes back. Returns whether the export was written: the writer's word when it completed;
// after the user's stop, also when it said it failed but left a file at the target.
bool finishExportTarget(OutputFile& file, ExportTarget& target, bool written);

}  // namespace Plugin
