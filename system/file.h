#pragma once
// Path variables, the file handle, directory listings and the filters of the open and save
// dialogs.
//
// Every stored path begins with a path variable ("%AppData%/velumo2.ini") and is expanded
// right before use. Paths are UTF-8 and written with "/"; a stored path that uses "\" is
// read with either separator.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace System {

namespace FileName {

// The path with the variable at its very start expanded (case-sensitive). Builds the
// variable table (and creates its directories) at the first call that needs it. An expanded
// path has its "\" separators turned into "/"; any other path comes back as it is. The
// result must be used: the path passed in is never changed.
[[nodiscard]] std::string expandVariable(std::string_view path);
// The text before the last separator ("/a/b.txt" gives "/a"); empty without one.
std::string getDirectory(std::string_view path);
// The last component without its last extension.
std::string getTitle(std::string_view path);
// The text after the last "." of the last component, lower-cased (A to Z only).
std::string getExtension(std::string_view path);
// directory + prefix + "_YYYY-MM-DD_hh-mm-ss-mmm" + "." + extension, expanded. The directory
// is passed with its trailing separator ("%Log%/").
std::string makeTimeStampName(std::string_view directory, std::string_view prefix,
                              std::string_view extension);
// The same for a given local time (year, month, day, hour, minute, second) and millisecond.
std::string makeTimeStampName(std::string_view directory, std::string_view prefix,
                              std::string_view extension, const std::tm& localTime,
                              int millisecond);

// The first `length` bytes of `name` or fewer, ending on a UTF-8 character's boundary (a
// name that is no UTF-8 is cut at `length`): a name made from a user's name that must fit.
std::string_view cutToFit(std::string_view name, std::size_t length);

// The value of one variable ("%AppData%"), or empty when unknown; builds the table.
std::string getVariable(std::string_view name);
// Forgets the table so that the next expansion builds it anew from `appInstall` (empty:
// the program's own directory). Tests use it to point %AppData% at a folder of their own.
void resetVariableList(std::string_view appInstall = {});

}  // namespace FileName

class File {
 public:
  enum Mode : int {
    Read = 0,             // read, others may read; the file must exist
    WriteExclusive = 1,   // write, no sharing; truncated or created
    WriteShared = 2,      // write, others may read (the log file); truncated or created
  };

  struct FileInfo {
    std::string path;
    uint64_t size = 0;
    int64_t lastWriteTime = 0;  // nanoseconds since the epoch
  };

  // Deletes the named file when the scope ends unless the name was cleared: a file whose
  // writing failed does not remain.
  class DeleteGuard {
   public:
    explicit DeleteGuard(const std::string* name) : name_(name) {}
    DeleteGuard(const DeleteGuard&) = delete;
    DeleteGuard& operator=(const DeleteGuard&) = delete;
    ~DeleteGuard();
    void clear() { name_ = nullptr; }

   private:
    const std::string* name_;
  };

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File() { close(); }

  // A file that lives in memory only and goes when it is closed: for measuring what a writer
  // writes without touching a disk. Failure throws the system's error of "memfd_create".
  static File inMemory();
  // Opens an already expanded path; throws "failed to open file." with the path as note.
  // Read opens only a regular file: a pipe nothing writes would hold the reader in its open
  // or its first read for ever, and a device may never end.
  void open(const std::string& path, int mode);
  // Read's open without an exception (nothing logged): the descriptor of `path`, a regular
  // file off the kernel's own file systems, opened for reading; -1 with errno set, and `call`
  // the system call that failed, otherwise. The caller closes it.
  static int openRegular(const std::string& path, const char*& call) noexcept;
  // Reads exactly `count` bytes; fewer (also at the end of the file) throws code 30.
  void readBlock(void* buffer, std::size_t count);
  // Writes exactly `count` bytes. A write the system refuses, also after part of the block
  // went out, throws the system's error; one that stops without an error throws code 29.
  void write(const void* buffer, std::size_t count);
  void write(std::string_view text) { write(text.data(), text.size()); }
  void close();
  // After every `bytes` bytes written, asks the kernel to start writing the stretch written
  // since the last time to disk (0: never), waits for the stretch started two times before
  // and drops that one from the page cache. A long stream that is flushed at its end (an
  // exported movie) then waits only for its last stretches, and keeps about three stretches
  // in memory instead of the whole file.
  void setWritebackInterval(uint64_t bytes) { writebackInterval_ = bytes; }

  bool isOpen() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  uint64_t size() const;
  uint64_t position() const;
  void seek(uint64_t offset);

  // Makes the folder and every missing one above it. Throws a PathFailure that names the
  // folder that could not be made and says why.
  static void createDirectory(const std::string& path);
  static bool exists(const std::string& path);
  // Whether `path` names a regular file (a link to one too), found without waiting: a pipe,
  // a socket, a device or a folder is none, nor a file of the kernel's own file systems
  // (isOnKernelFileSystem). For readers that open files by name themselves.
  static bool isRegular(const std::string& path);
  // Whether the open file `descriptor` lies on one of the kernel's own file systems (proc,
  // sys, debug, trace and their kind): their files read as regular ones, but some wait in
  // their reads for ever (a trace pipe) or never end, and no media, project or script file
  // is kept there. Reading opens (open's Read) refuse them as they refuse a pipe.
  static bool isOnKernelFileSystem(int descriptor);
  static bool removeFile(const std::string& path);
  // The path a write to `path` lands on: a symbolic link there, and each link of a chain of
  // them, is followed to what it names, which need not exist yet (a dangling link names the
  // file to make). The folders on the way are left as they are. A link in a folder that
  // everybody may write to and that keeps its entries to their owners (/tmp) is followed only
  // when this user or the folder's owner made it, as the system does for its own opens.
  // Throws "failed to open file." with the path as note and the error as code: a loop or a
  // chain of more than 40 links (ELOOP), a link that cannot be read.
  static std::string writeTarget(const std::string& path);

  // Files matching a wildcard pattern with a concrete extension ("*.log"), in the order the
  // file system lists them. With a directory, each path is directory + "/" + name.
  static std::vector<FileInfo> findFiles(std::string_view pattern, std::string_view directory = {});
  static std::vector<FileInfo> findFilesByPattern(std::string_view pattern);
  // Sub-directories matching the pattern, bare names, none beginning with ".".
  static std::vector<std::string> findDirectories(std::string_view pattern);

 private:
  friend class SafeFileWriter;  // hands its temporary file's descriptor over
  void startWriteback(std::size_t written);

  int fd_ = -1;
  uint64_t writebackInterval_ = 0;
  uint64_t unsentBytes_ = 0;  // written since the last start of a writeback
  uint64_t sentEnd_ = 0;       // where the stretch last sent to disk ends
  uint64_t olderSentEnd_ = 0;  // where the one sent the time before ends
  uint64_t droppedEnd_ = 0;    // the file before this is on disk and out of the page cache
};

// While one lives, the files that this thread's SafeFileWriters make or replace are readable
// and writable by their owner only (0600), and a symbolic link at a target is replaced rather
// than followed: for a copy of the user's work written to a folder other users can read
// (a recovery backup in /tmp).
class OwnerOnlyFiles {
 public:
  OwnerOnlyFiles();
  ~OwnerOnlyFiles();
  OwnerOnlyFiles(const OwnerOnlyFiles&) = delete;
  OwnerOnlyFiles& operator=(const OwnerOnlyFiles&) = delete;
  static bool active();

 private:
  bool previous_;
};

// Writes a whole file safely: the bytes go to a temporary file in the same folder, and
// commit() sends them to disk and renames the file over the target. Without a commit (an
// exception, a full disk) the temporary file is removed and the old file stays as it was. A
// long file is sent to disk while it grows, so that the commit waits only for its last part.
// A target that is a symbolic link is written where the link points (writeTarget), with the
// temporary beside that file. What a killed program's save leaves goes at the next save of
// its target (removeLeftovers), and in the data folder at the next start; a listed writer's
// (an export's or a project's, anywhere on disk) at the next start too
// (removeListedLeftovers). A clean-up removes only the files of the user running it.
class SafeFileWriter {
 public:
  // Whether the temporary's path is kept in the data folder's list of unfinished saves while
  // it exists: for a writer whose target may lie anywhere (an export, a project), so that
  // the next start removes what a kill or a power cut left of it.
  enum class Temporary { Unlisted, Listed };
  // How far commit() takes the bytes before the file takes the target's name.
  enum class Commit {
    // Flushed to stable storage with the file's size and blocks (fsync), and the rename
    // flushed after them: a project or settings file that must come through a power cut
    // whole.
    Durable,
    // Written back to the disk and checked for write errors, without the flush of the disk's
    // own cache: an exported movie, which can be made again. After gigabytes the flush waits
    // until the disk's cache holds none of them (0.2 to 0.55 s after a 1.2 GB export on a
    // virtual disk, when every byte was already written back).
    Written,
    // Durable when the file replaces one of the target's name, Written when the target is
    // new: a settings file saved for the first time has no earlier bytes a power cut could
    // take, and its flush would wait for whatever the disk's cache still holds (0.55 s at
    // the end of a program that had just exported 1.2 GB).
    DurableOverExisting,
  };
  // The largest file that commitIfChanged() compares with the target.
  static constexpr uint64_t kLargestCompared = uint64_t{1} << 20;

  explicit SafeFileWriter(std::string path, Temporary temporary = Temporary::Unlisted);
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;
  ~SafeFileWriter();

  void write(const void* buffer, std::size_t count) { file_.write(buffer, count); }
  void write(std::string_view text) { file_.write(text); }
  File& file() { return file_; }
  void commit(Commit how = Commit::Durable);
  // As commit(), except that a target that already holds these very bytes stays as it is:
  // the temporary file is dropped and nothing is flushed (a settings file saved unchanged at
  // every exit). False when the target was kept. Files above kLargestCompared are not
  // compared.
  bool commitIfChanged(Commit how = Commit::Durable);
  // What commit(how) does for this target now: Durable or Written.
  Commit effectiveCommit(Commit how) const;

  // The name the temporary file of a save to `path` is made from by mkostemp: the target's
  // name, a mark of a save in progress, the writing process's id and start time, and the six
  // characters mkostemp fills in. A program killed while it saves leaves that file behind.
  // The name fits the file system's 255 bytes for every target name: a name too long to
  // carry whole is cut (on a character's boundary) and followed by a digest of the whole.
  static std::string temporaryPattern(const std::string& path);
  // The longest file name a folder holds (the system's NAME_MAX).
  static constexpr std::size_t kLongestName = 255;
  // Removes from `folder` the temporary files of saves whose writing process no longer runs
  // (of saves to `target`, a name in that folder, when given), and returns how many. A
  // temporary of a save still under way in another program stays, and so does every file
  // the mark does not name and every file of another user. Reads no more than the first few
  // thousand entries of the folder. A new writer does so for its target before it makes its
  // own temporary file.
  static std::size_t removeLeftovers(const std::string& folder, std::string_view target = {});
  // The same, except that a temporary for which `keep` (given the folder's descriptor and the
  // file's name) answers true is left to it: it moved the file or it stays.
  static std::size_t removeLeftovers(const std::string& folder, std::string_view target,
                                     const std::function<bool(int, const char*)>& keep);
  // Removes the temporaries named in the data folder's list of unfinished saves whose
  // writing process no longer runs, and takes them off the list; returns how many went. The
  // list is read as untrusted: at most its first kListLimitBytes bytes and kListLimitEntries
  // entries, and an entry is removed only when it names a regular file (not a link, not a
  // folder) of the user running the program whose name is a save's temporary; every other
  // entry is dropped from the list.
  static std::size_t removeListedLeftovers();
  // Removes the listed temporaries this process began and takes them off the list; returns
  // how many went. For an end that will not wait for its writers (an export's threads that
  // may never get to their own clean-up): their files stay unfinished for good. Only after
  // the user's work is kept, whose own saves may be listed.
  static std::size_t removeOwnListedTemporaries();
  // The list's path: "%AppData%/unfinished_saves.txt".
  static std::string listPath();
  static constexpr std::size_t kListLimitBytes = 64 * 1024;
  static constexpr std::size_t kListLimitEntries = 256;

 private:
  std::string path_;
  std::string temporaryPath_;
  File file_;
  bool committed_ = false;
  bool listed_ = false;
  bool ownerOnly_ = false;

  void unlist();
};

// The filter strings of the open and save dialogs: pairs of a description and a ";"-separated
// pattern list. Entries are numbered from 1.
struct FilterEntry {
  std::string description;
  std::string patterns;
};
using Filter = std::vector<FilterEntry>;

namespace FileFilter {
std::vector<std::string> getExtensionList(const Filter& filter);
int findIndex(const Filter& filter, std::string_view path);
std::string getExtension(const Filter& filter, int index);
}  // namespace FileFilter

}  // namespace System
