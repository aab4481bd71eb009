// Every call of the output path made to fail in turn, through the real
// program: for each kind of target the run is made once to list its calls,
// then again for each call with EIO, with ENOSPC and with a kill at that
// call, and every run is checked against one invariant (RunViolation).
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fail_calls.h"
#include "tests/support/run_executable.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::CallFailure;
using test::CountedCall;
using test::ReadFileBytes;
using test::RunTarvo;
using test::TempDir;
using test::WriteFileBytes;

constexpr int FileNotWritten = 3;
constexpr mode_t OldMode = 0640;
const std::string OldBytes = "old image " + std::string(5000, 'o');

enum class Kind { NewName, Existing, LinkToMissing, LinkToFile, HardLinked };

struct Target {
  const char* label;
  Kind kind;
  const char* extension;
  bool noUnnamedFiles;
};

std::string LabelOf(const Target& t) {
  return std::string(t.label) + "/" + (t.extension + 1) + (t.noUnnamedFiles ? "+no-unnamed" : "");
}

// The name given to /OF, and the file whose bytes are the product.
constexpr char OutputName[] = "out";
std::string DataName(const Target& t) {
  switch (t.kind) {
    case Kind::LinkToMissing:
      return std::string("made") + t.extension;
    case Kind::LinkToFile:
      return std::string("file") + t.extension;
    default:
      return OutputName + std::string(t.extension);
  }
}

// A target that only its old file itself can take: a link stays a link, hard
// links go on sharing the file. (An existing file where the file system has no
// unnamed files can still be replaced, through a temporary name.)
bool WrittenInPlace(const Target& t) { return t.kind == Kind::LinkToFile || t.kind == Kind::HardLinked; }

// What one name of the folder is.
struct Entry {
  bool link = false;
  std::string linkText;
  std::string bytes;
  mode_t mode = 0;
  ino_t inode = 0;
  nlink_t links = 0;
  uid_t owner = 0;
  std::optional<std::string> note;  // the user.note attribute
};

using Folder = std::map<std::string, Entry>;

Folder Look(const std::string& dir) {
  Folder folder;
  for (const auto& item : std::filesystem::directory_iterator(dir)) {
    const std::string path = item.path();
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) continue;
    Entry e;
    e.link = S_ISLNK(info.st_mode);
    if (e.link) {
      e.linkText = std::filesystem::read_symlink(path).string();
    } else {
      e.bytes = ReadFileBytes(path);
      char value[64];
      const ssize_t length = lgetxattr(path.c_str(), "user.note", value, sizeof value);
      if (length >= 0) e.note = std::string(value, static_cast<size_t>(length));
    }
    e.mode = info.st_mode & 07777;
    e.inode = info.st_ino;
    e.links = info.st_nlink;
    e.owner = info.st_uid;
    folder[item.path().filename()] = e;
  }
  return folder;
}

void MakeOldFile(const std::string& path) {
  WriteFileBytes(path, OldBytes);
  chmod(path.c_str(), OldMode);
  // Where the file system has no user attributes the check of them is void.
  setxattr(path.c_str(), "user.note", "kept", 4, 0);
}

void Prepare(const Target& t, const std::string& dir) {
  const std::string out = dir + "/" + OutputName + t.extension;
  switch (t.kind) {
    case Kind::NewName:
      break;
    case Kind::Existing:
      MakeOldFile(out);
      break;
    case Kind::LinkToMissing:
      ASSERT_EQ(symlink(DataName(t).c_str(), out.c_str()), 0);
      break;
    case Kind::LinkToFile:
      MakeOldFile(dir + "/" + DataName(t));
      ASSERT_EQ(symlink(DataName(t).c_str(), out.c_str()), 0);
      break;
    case Kind::HardLinked:
      MakeOldFile(out);
      ASSERT_EQ(link(out.c_str(), (dir + "/other" + t.extension).c_str()), 0);
      break;
  }
}

// The image a plain run writes to a new name, and the mode a new file gets.
struct Reference {
  std::string image;
  mode_t newMode = 0;
};

Reference MakeReference(const char* extension) {
  TempDir dir;
  const std::string path = dir.Path(std::string("ref") + extension);
  const test::ProcessResult end = RunTarvo({"/ITsweep", "/OF" + path});
  EXPECT_EQ(end.exitStatus, 0) << end.standardError;
  struct stat info {};
  stat(path.c_str(), &info);
  return {ReadFileBytes(path), info.st_mode & 07777};
}

bool IsTemporaryName(const std::string& name) { return name.rfind(".tarvo-", 0) == 0; }

// What the run left that it must not have; empty when the invariant holds:
// - status 3: the name holds byte for byte what it held (nothing where it was
//   missing), and no name is new;
// - status 0: the name holds the whole image, with the owner, mode,
//   attribute and links the old file had (a new one the mode of any new file);
//   a link stays a link, hard links still share the file;
// - a run that ended by itself leaves no .tarvo- name; a killed one leaves
//   under the name the old file, nothing or the whole image, and no other
//   new name but a .tarvo- one;
// - written in place, once a byte of the old file may have changed, a failure
//   or a kill may leave that file cut.
std::string RunViolation(const Target& t, const Reference& ref, const Folder& before, const Folder& after,
                         const test::ProcessResult& end, bool mayBeCut) {
  const bool killed = end.termSignal == SIGKILL;
  if (!killed && end.exitStatus != 0 && end.exitStatus != FileNotWritten) {
    return "ended with status " + std::to_string(end.exitStatus) + ", signal " + std::to_string(end.termSignal);
  }
  const std::string data = DataName(t);
  std::set<std::string> expected;
  for (const auto& item : before) expected.insert(item.first);
  std::set<std::string> left;
  for (const auto& item : after) {
    if (killed && IsTemporaryName(item.first)) continue;
    left.insert(item.first);
  }
  const bool made = after.count(data) != 0 && before.count(data) == 0;
  if (made) expected.insert(data);
  if (left != expected) {
    std::string names;
    for (const std::string& name : left) names += " " + name;
    return "the folder holds" + names;
  }
  for (const auto& item : before) {
    const Entry& now = after.at(item.first);
    if (item.second.link && (!now.link || now.linkText != item.second.linkText)) {
      return item.first + " is no longer the link it was";
    }
  }
  if (t.kind == Kind::HardLinked && after.at(data).inode != after.at(std::string("other") + t.extension).inode) {
    return "the hard links no longer share one file";
  }
  const std::optional<Entry> was =
      before.count(data) != 0 ? std::optional<Entry>(before.at(data)) : std::optional<Entry>();
  const std::optional<Entry> is = after.count(data) != 0 ? std::optional<Entry>(after.at(data)) : std::optional<Entry>();
  const bool asItWas = was.has_value() == is.has_value() && (!was || was->bytes == is->bytes);
  const bool whole = is.has_value() && is->bytes == ref.image;
  if (killed) {
    if (asItWas || whole || mayBeCut) return "";
    return "killed, " + data + " holds " + std::to_string(is ? is->bytes.size() : 0) + " bytes, neither old nor new";
  }
  if (end.exitStatus == FileNotWritten) {
    if (asItWas || (mayBeCut && is.has_value())) return "";
    if (whole) return "status 3, but " + data + " holds the new image";
    return "status 3, but " + data + (is ? " holds " + std::to_string(is->bytes.size()) + " other bytes" : " is gone");
  }
  if (!whole) return "status 0, but " + data + " holds " + std::to_string(is ? is->bytes.size() : 0) + " other bytes";
  const mode_t mode = was ? was->mode : ref.newMode;
  if (is->mode != mode) return "status 0, but the mode is " + std::to_string(is->mode);
  if (was && (is->owner != was->owner || is->note != was->note)) return "status 0, but the owner or attribute changed";
  if (t.kind == Kind::HardLinked && (is->inode != was->inode || is->links != 2)) {
    return "status 0, but the file is not the hard-linked one";
  }
  return "";
}

struct Action {
  const char* label;
  std::string value;
};

const std::vector<Action>& Actions() {
  static const std::vector<Action> actions = {
      {"EIO", std::to_string(EIO)}, {"ENOSPC", std::to_string(ENOSPC)}, {"kill", "kill"}};
  return actions;
}

// "close#2": the second close of the run.
std::string CallLabel(const std::vector<CountedCall>& calls, size_t index) {
  int occurrence = 0;
  for (size_t i = 0; i <= index; ++i) occurrence += calls[i].name == calls[index].name ? 1 : 0;
  return calls[index].name + "#" + std::to_string(occurrence);
}

// A call that writes into the old file itself, or learns how its writes went.
bool WritesIntoOldFile(const CountedCall& call, const std::string& oldFile) {
  static const std::set<std::string> Writing = {"write",       "pwrite", "pwrite64", "ftruncate",
                                                "ftruncate64", "close",  "fsync",    "fdatasync"};
  return call.file == oldFile && Writing.count(call.name) != 0;
}

// The first counted call that writes into the old file: from there on a file
// written in place may be cut, by a kill or by an error the writing reports.
size_t FirstWriteIntoOldFile(const std::vector<CountedCall>& calls, const std::string& oldFile) {
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].name != "close" && WritesIntoOldFile(calls[i], oldFile)) return i;
  }
  return calls.size();
}

std::string FileOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "none";
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

class EveryCallFails : public ::testing::TestWithParam<Target> {};

TEST_P(EveryCallFails, AndTheInvariantHolds) {
  ASSERT_FALSE(test::TarvoExecutable().empty());
  ASSERT_FALSE(test::FailCallsLibrary().empty());
  const Target& t = GetParam();
  const std::string label = LabelOf(t);
  const Reference ref = MakeReference(t.extension);
  ASSERT_FALSE(ref.image.empty());
  TempDir logs;

  // The run that lists the calls.
  TempDir first;
  Prepare(t, first.Path());
  const std::string oldFile = FileOf(first.Path(DataName(t)));
  CallFailure listing;
  listing.folder = first.Path();
  listing.noUnnamedFiles = t.noUnnamedFiles;
  listing.log = logs.Path("calls");
  const Folder firstBefore = Look(first.Path());
  const test::ProcessResult listed =
      test::RunTarvoFailing({"/ITsweep", "/OF" + first.Path(OutputName + std::string(t.extension))}, listing);
  ASSERT_EQ(listed.exitStatus, 0) << listed.standardError;
  EXPECT_EQ(RunViolation(t, ref, firstBefore, Look(first.Path()), listed, false), "");
  const std::vector<CountedCall> calls = test::ReadCountedCalls(listing.log);
  ASSERT_GE(calls.size(), 5u) << "the library counted the output path's calls";
  const size_t firstWrite = FirstWriteIntoOldFile(calls, oldFile);

  int runs = 1;
  int failedRuns = 0;
  for (size_t index = 0; index < calls.size(); ++index) {
    for (const Action& action : Actions()) {
      TempDir dir;
      Prepare(t, dir.Path());
      const Folder before = Look(dir.Path());
      CallFailure failure;
      failure.folder = dir.Path();
      failure.noUnnamedFiles = t.noUnnamedFiles;
      failure.at = static_cast<long>(index) + 1;
      failure.action = action.value;
      const test::ProcessResult end =
          test::RunTarvoFailing({"/ITsweep", "/OF" + dir.Path(OutputName + std::string(t.extension))}, failure);
      ++runs;
      if (end.exitStatus == FileNotWritten) ++failedRuns;
      const bool killed = action.value == "kill";
      const bool mayBeCut =
          WrittenInPlace(t) && index > firstWrite && (killed || WritesIntoOldFile(calls[index], oldFile));
      const std::string violation = RunViolation(t, ref, before, Look(dir.Path()), end, mayBeCut);
      const std::string call = CallLabel(calls, index);
      if (violation.empty()) continue;
      ADD_FAILURE() << label << ", call " << index + 1 << " (" << call << ") " << action.label << ": " << violation
                    << "\n" << end.standardError;
    }
  }
  std::cout << label << ": " << calls.size() << " calls, " << runs << " runs, " << failedRuns << " with status 3\n";
  EXPECT_GT(failedRuns, 0) << "no failure reached the program";
}

// Every kind of target, with and without unnamed files.
std::vector<Target> Targets() {
  const std::vector<Target> kinds = {
      {"NewName", Kind::NewName, ".bmp", false},       {"Existing", Kind::Existing, ".bmp", false},
      {"Existing", Kind::Existing, ".png", false},     {"Existing", Kind::Existing, ".svg", false},
      {"LinkToMissing", Kind::LinkToMissing, ".bmp", false}, {"LinkToFile", Kind::LinkToFile, ".bmp", false},
      {"HardLinked", Kind::HardLinked, ".bmp", false},
  };
  std::vector<Target> all;
  for (const bool noUnnamed : {false, true}) {
    for (Target t : kinds) {
      t.noUnnamedFiles = noUnnamed;
      all.push_back(t);
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(OutputFileSweep, EveryCallFails, ::testing::ValuesIn(Targets()),
                         [](const ::testing::TestParamInfo<Target>& param) {
                           std::string name = LabelOf(param.param);
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace tarvo
