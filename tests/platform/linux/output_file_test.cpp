#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/output_file_ways.h"
#include "tests/support/kernel_setting.h"
#include "tests/support/other_user.h"
#include "tests/support/refused_calls.h"
#include "tests/support/temp_dir.h"

namespace tarvo {
namespace {

using test::ChildEnd;
using test::PathExists;
using test::RunAsUser;
using test::RunInChild;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

void WriteAll(int16_t handle, const std::string& bytes) {
  ASSERT_EQ(WriteOutputFile(handle, reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<uint16_t>(bytes.size())),
            bytes.size());
}

// Creates, writes and finishes; 1 when the bytes are in place.
int16_t WriteWhole(const std::string& name, const std::string& bytes) {
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, name.c_str());
  if (handle < 0) return 0;
  WriteAll(handle, bytes);
  return FinishOutputFile(file);
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

mode_t PermissionBits(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(OutputFile, ANewFileAppearsOnlyCompleteAtTheFinish) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, path.c_str());
  ASSERT_GE(handle, 0);
  WriteAll(handle, "first content");
  EXPECT_FALSE(PathExists(path));
  ASSERT_EQ(FinishOutputFile(file), 1);
  EXPECT_EQ(ReadFileBytes(path), "first content");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.bin"});
}

TEST(OutputFile, ANewFileTakesThePermissionsOfTheUmask) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  const mode_t saved = umask(027);
  const int16_t written = WriteWhole(path, "bytes");
  umask(saved);
  ASSERT_EQ(written, 1);
  EXPECT_EQ(PermissionBits(path), 0640u);
}

TEST(OutputFile, AnExistingFileIsReplacedWholeKeepingItsPermissions) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  WriteFileBytes(path, "old content, longer than the new one");
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, path.c_str());
  ASSERT_GE(handle, 0);
  WriteAll(handle, std::string("\x00\x0d\x0a\x1a", 4));
  EXPECT_EQ(ReadFileBytes(path), "old content, longer than the new one");
  ASSERT_EQ(FinishOutputFile(file), 1);
  EXPECT_EQ(ReadFileBytes(path), std::string("\x00\x0d\x0a\x1a", 4));
  EXPECT_EQ(PermissionBits(path), 0604u);
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.bin"});
}

TEST(OutputFile, AFailedWriteLeavesTheOldFileAndNoNewOne) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  WriteFileBytes(path, "old content");
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, path.c_str());
  ASSERT_GE(handle, 0);
  WriteAll(handle, std::string(5000, 'n'));
  CloseOutputFile(handle);  // as a failed write leaves it
  DiscardOutputFile(file);
  EXPECT_EQ(ReadFileBytes(path), "old content");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.bin"});
}

TEST(OutputFile, AFailedNewFileLeavesNothing) {
  TempDir dir;
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, dir.Path("out.bin").c_str());
  ASSERT_GE(handle, 0);
  CloseOutputFile(handle);
  DiscardOutputFile(file);
  EXPECT_TRUE(Names(dir.Path()).empty());
}

TEST(OutputFile, DiscardLeavesAFileThatTookTheNamesPlace) {
  TempDir dir;
  const std::string path = dir.Path("out.bin");
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, path.c_str());
  ASSERT_GE(handle, 0);
  CloseOutputFile(handle);
  WriteFileBytes(path, "another file");
  DiscardOutputFile(file);
  EXPECT_EQ(ReadFileBytes(path), "another file");
}

// Relative links resolve against the directory of the link; the file at the
// end of the chain is replaced, every link stays a link.
TEST(OutputFile, ThroughSymbolicLinksTheirTargetIsReplaced) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("sub").c_str(), 0700), 0);
  WriteFileBytes(dir.Path("sub/target.bin"), std::string(10000, 'o'));
  ASSERT_EQ(symlink("target.bin", dir.Path("sub/inner").c_str()), 0);
  ASSERT_EQ(symlink("sub/inner", dir.Path("outer").c_str()), 0);
  ASSERT_EQ(WriteWhole(dir.Path("outer"), "new"), 1);
  EXPECT_EQ(ReadFileBytes(dir.Path("sub/target.bin")), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("outer")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("sub/inner")));
  EXPECT_EQ(Names(dir.Path("sub")), (std::set<std::string>{"inner", "target.bin"}));
}

TEST(OutputFile, ALinkToAMissingFileGetsItsTargetCreated) {
  TempDir dir;
  ASSERT_EQ(symlink(dir.Path("made.bin").c_str(), dir.Path("link").c_str()), 0);
  ASSERT_EQ(WriteWhole(dir.Path("link"), "made"), 1);
  EXPECT_EQ(ReadFileBytes(dir.Path("made.bin")), "made");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link")));
}

TEST(OutputFile, CannotCreateInAMissingDirectoryOrWithAnEmptyName) {
  TempDir dir;
  OutputFile file;
  EXPECT_EQ(CreateOutputFile(file, dir.Path("no/such/dir.bmp").c_str()), -1);
  EXPECT_EQ(CreateOutputFile(file, ""), -1);
  EXPECT_EQ(CreateOutputFile(file, dir.Path("name-as-directory/").c_str()), -1);
  EXPECT_EQ(CreateOutputFile(file, dir.Path().c_str()), -1);
  EXPECT_TRUE(Names(dir.Path()).empty());
}

// A FIFO is opened as a shell's `>` opens it: the run waits for its reader,
// and an interrupting signal still ends the wait.
TEST(OutputFile, AFifoWaitsForItsReaderAndAnInterruptEndsTheWait) {
  TempDir dir;
  const std::string fifo = dir.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t waiting = fork();
  ASSERT_GE(waiting, 0);
  if (waiting == 0) {
    std::signal(SIGINT, SIG_DFL);
    OutputFile file;
    CreateOutputFile(file, fifo.c_str());
    _exit(3);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(waitpid(waiting, nullptr, WNOHANG), 0) << "the run waits for a reader";
  kill(waiting, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(waiting, &status, 0), waiting);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_TRUE(PathExists(fifo));
}

TEST(OutputFile, AFifoIsWrittenDirectlyAndNeverRemoved) {
  TempDir dir;
  const std::string fifo = dir.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, fifo.c_str());
  ASSERT_GE(handle, 0);
  EXPECT_EQ(file.nWay, OutputWay::Direct);
  WriteAll(handle, "through");
  char got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 7);
  CloseOutputFile(handle);
  close(reader);
  DiscardOutputFile(file);
  EXPECT_TRUE(PathExists(fifo));
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"pipe"});
}

// A device node of its own (a copy of /dev/null), so that a fault here can
// never remove the machine's.
TEST(OutputFile, NeverRemovesADevice) {
  TempDir dir;
  const std::string device = dir.Path("null");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod not permitted";
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, device.c_str());
  ASSERT_GE(handle, 0);
  EXPECT_EQ(file.nWay, OutputWay::Direct);
  CloseOutputFile(handle);
  DiscardOutputFile(file);
  EXPECT_TRUE(PathExists(device));
}

TEST(OutputFile, ReportsAShortWrite) {
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, "/dev/full");
  ASSERT_GE(handle, 0);
  const uint8_t bytes[16] = {};
  EXPECT_EQ(WriteOutputFile(handle, bytes, sizeof bytes), 0);
  CloseOutputFile(handle);
}


// Users and a group that exist nowhere but in these tests.
constexpr uid_t FirstUser = 12345;
constexpr uid_t SecondUser = 23456;
constexpr gid_t Team = 34567;

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

std::optional<std::string> Attribute(const std::string& path, const char* name) {
  char value[4096];
  const ssize_t length = lgetxattr(path.c_str(), name, value, sizeof value);
  if (length < 0) return std::nullopt;
  return std::string(value, static_cast<size_t>(length));
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// The test process writes as root; the other-user cases need root to take
// another identity.
bool IsRoot() { return geteuid() == 0; }

// A file system of its own in a folder of a temporary directory, unmounted
// at the end; Ok() once it is mounted.
class MountedFolder {
 public:
  MountedFolder(const char* type, const char* options) : root_(dir_.Path("mounted")) {
    mounted_ = mkdir(root_.c_str(), 0755) == 0 && mount(type, root_.c_str(), type, 0, options) == 0;
  }
  ~MountedFolder() {
    if (mounted_) umount2(root_.c_str(), MNT_DETACH);
  }
  MountedFolder(const MountedFolder&) = delete;
  MountedFolder& operator=(const MountedFolder&) = delete;
  bool Ok() const { return mounted_; }
  const std::string& Root() const { return root_; }

 private:
  TempDir dir_;
  std::string root_;
  bool mounted_ = false;
};

// 1 when the whole run (create, write, finish) put the bytes in place.
int WholeRun(const std::string& name, const std::string& bytes) {
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, name.c_str());
  if (handle < 0) return 0;
  const auto count = static_cast<uint16_t>(bytes.size());
  if (WriteOutputFile(handle, reinterpret_cast<const uint8_t*>(bytes.data()), count) != count) {
    CloseOutputFile(handle);
    DiscardOutputFile(file);
    return 0;
  }
  return FinishOutputFile(file);
}

// Writes far more than 64 KiB in 4096-byte pieces, as the buffer does; 1 when
// it all reached the file and the finish put it in place.
int LargeRun(const std::string& name, size_t bytes) {
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, name.c_str());
  if (handle < 0) return 0;
  const std::string piece(4096, 'n');
  for (size_t done = 0; done < bytes; done += piece.size()) {
    if (WriteOutputFile(handle, reinterpret_cast<const uint8_t*>(piece.data()), 4096) != 4096) {
      CloseOutputFile(handle);
      DiscardOutputFile(file);
      return 0;
    }
  }
  return FinishOutputFile(file);
}

// With protected symbolic links on, another user's link in a sticky
// world-writable directory is not followed by root: the kernel refuses the
// open, and so nothing is written to where the link points.
TEST(OutputFileKernelChecks, AnotherUsersLinkInAStickyDirectoryIsNotFollowed) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to own a link as another user";
  test::ScopedKernelSetting protect("/proc/sys/fs/protected_symlinks", "1");
  if (!protect.Held()) GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
  TempDir dir;
  const std::string sticky = dir.Path("sticky");
  ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  WriteFileBytes(dir.Path("victim"), "precious");
  ASSERT_EQ(symlink(dir.Path("victim").c_str(), (sticky + "/x.bmp").c_str()), 0);
  ASSERT_EQ(lchown((sticky + "/x.bmp").c_str(), FirstUser, FirstUser), 0);
  ASSERT_LT(open((sticky + "/x.bmp").c_str(), O_WRONLY), 0) << "the kernel itself refuses the link";
  OutputFile file;
  EXPECT_EQ(CreateOutputFile(file, (sticky + "/x.bmp").c_str()), -1);
  EXPECT_EQ(ReadFileBytes(dir.Path("victim")), "precious");
  EXPECT_EQ(Names(sticky), std::set<std::string>{"x.bmp"});
}

// A loop of links is not a missing name: nothing is made beside it.
TEST(OutputFileKernelChecks, ALoopOfLinksCannotBeWritten) {
  TempDir dir;
  ASSERT_EQ(symlink("b", dir.Path("a").c_str()), 0);
  ASSERT_EQ(symlink("a", dir.Path("b").c_str()), 0);
  ASSERT_EQ(symlink("self", dir.Path("self").c_str()), 0);
  for (const char* name : {"a", "self", "a/x.bmp"}) {
    OutputFile file;
    EXPECT_EQ(CreateOutputFile(file, dir.Path(name).c_str()), -1) << name;
  }
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a", "b", "self"}));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("a")));
}

// A file without its owner's write bit is read-only for root too.
TEST(OutputFileKernelChecks, AReadOnlyFileIsKeptWhenRootWrites) {
  TempDir dir;
  const std::string path = dir.Path("ro.bmp");
  WriteFileBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  OutputFile file;
  EXPECT_EQ(CreateOutputFile(file, path.c_str()), -1);
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(PermissionBits(path), 0444u);
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"ro.bmp"});
}

// A name that stands for a descriptor this process holds gets the bytes
// written to that descriptor, as cat writes to its standard output.
TEST(OutputFileDescriptors, APipeASocketAndAnAppendingFileGetTheBytes) {
  TempDir dir;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int socketEnds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socketEnds), 0);
  WriteFileBytes(dir.Path("log"), "before;");
  const int appending = open(dir.Path("log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(appending, 0);
  struct Case {
    std::string name;
    int reader;  // -1: the log file is read back
  };
  const Case cases[] = {
      {"/dev/fd/" + std::to_string(pipeEnds[1]), pipeEnds[0]},
      {"/proc/self/fd/" + std::to_string(pipeEnds[1]), pipeEnds[0]},
      {"/dev/fd/" + std::to_string(socketEnds[1]), socketEnds[0]},
      {"/proc/self/fd/" + std::to_string(socketEnds[1]), socketEnds[0]},
      {"/dev/fd/" + std::to_string(appending), -1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(WholeRun(c.name, "image"), 1) << c.name;
    if (c.reader >= 0) {
      char got[16] = {};
      EXPECT_EQ(read(c.reader, got, sizeof got), 5) << c.name;
      EXPECT_EQ(std::string(got), "image") << c.name;
    }
  }
  EXPECT_EQ(ReadFileBytes(dir.Path("log")), "before;image");
  EXPECT_GE(fcntl(pipeEnds[1], F_GETFD), 0) << "the process's own descriptor stays open";
  for (int fd : {pipeEnds[0], pipeEnds[1], socketEnds[0], socketEnds[1], appending}) close(fd);
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"log"});
}

// /dev/stdout and /dev/stderr when they are a socket (which no open() of the
// name can reach) or a file opened for appending.
TEST(OutputFileDescriptors, StandardOutputAndErrorAsSocketOrAppendingFile) {
  TempDir dir;
  for (int standard : {1, 2}) {
    const std::string name = standard == 1 ? "/dev/stdout" : "/dev/stderr";
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const std::string log = dir.Path("log" + std::to_string(standard));
    WriteFileBytes(log, "kept;");
    const ChildEnd toSocket = RunInChild([&] {
      if (dup2(ends[1], standard) < 0) return 2;
      return WholeRun(name, "image") == 1 ? 0 : 1;
    });
    EXPECT_EQ(toSocket.exitStatus, 0) << name;
    close(ends[1]);
    char got[16] = {};
    EXPECT_EQ(read(ends[0], got, sizeof got), 5) << name;
    EXPECT_EQ(std::string(got), "image") << name;
    close(ends[0]);
    const ChildEnd toLog = RunInChild([&] {
      const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
      if (fd < 0 || dup2(fd, standard) < 0) return 2;
      return WholeRun(name, "image") == 1 ? 0 : 1;
    });
    EXPECT_EQ(toLog.exitStatus, 0) << name;
    EXPECT_EQ(ReadFileBytes(log), "kept;image") << name;
  }
}

// No room for the image and no inode for a new file: the old file is written
// in place, and the reservation fails before one old byte changes.
TEST(OutputFileInPlace, NoRoomAndNoInodeLeaveTheOldFileAsItWas) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const MountedFolder small("tmpfs", "size=64k,nr_inodes=2");
  const std::string& root = small.Root();
  if (!small.Ok()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string path = root + "/old.bmp";
  const std::string old = "old image " + std::string(3000, 'o');
  WriteFileBytes(path, old);
  ASSERT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(LargeRun(path, 200 * 1024), 0);
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(Names(root), std::set<std::string>{"old.bmp"});
  // With room enough, the same file is written in place.
  EXPECT_EQ(WholeRun(path, "fits"), 1);
  EXPECT_EQ(ReadFileBytes(path), "fits");
}

// Past the file size limit, a file written in place keeps its old bytes.
TEST(OutputFileInPlace, AFileSizeLimitLeavesTheOldFileAsItWas) {
  TempDir dir;
  const std::string path = dir.Path("old.bmp");
  const std::string old = "old image " + std::string(3000, 'o');
  WriteFileBytes(path, old);
  ASSERT_EQ(link(path.c_str(), dir.Path("other").c_str()), 0);  // written in place
  const ChildEnd end = RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 100000;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    return LargeRun(path, 200 * 1024) == 0 ? 0 : 1;
  });
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"old.bmp", "other"}));
}

// On a file system that reserves no room (ramfs) the image is still written
// whole over a longer and a shorter old file.
TEST(OutputFileInPlace, WithoutReservationLongerAndShorterImagesAreWhole) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to mount ramfs";
  const MountedFolder ram("ramfs", "");
  const std::string& root = ram.Root();
  if (!ram.Ok()) GTEST_SKIP() << "no ramfs can be mounted here";
  const std::string path = root + "/old.bmp";
  WriteFileBytes(path, std::string(10000, 'o'));
  ASSERT_EQ(link(path.c_str(), (root + "/other").c_str()), 0);
  const std::string longer = std::string(9000, 'a') + std::string(9000, 'b');
  ASSERT_EQ(WholeRun(path, longer), 1);
  EXPECT_EQ(ReadFileBytes(root + "/other"), longer);
  ASSERT_EQ(WholeRun(path, "short"), 1);
  EXPECT_EQ(ReadFileBytes(root + "/other"), "short");
}

// Two in-place writers of one file never interleave: the second waits for
// the first one's advisory lock.
TEST(OutputFileInPlace, WaitsForTheLockOfAnotherWriter) {
  TempDir dir;
  const std::string path = dir.Path("old.bmp");
  WriteFileBytes(path, "old");
  ASSERT_EQ(link(path.c_str(), dir.Path("other").c_str()), 0);
  const int holder = open(path.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  std::atomic<int> result{-1};
  std::thread writer([&] { result = WholeRun(path, "new image"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(result, -1);
  EXPECT_EQ(ReadFileBytes(path), "old");
  flock(holder, LOCK_UN);
  writer.join();
  close(holder);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadFileBytes(path), "new image");
}

// Every hard link of the file sees the new image: it is written in place.
TEST(OutputFileKeepsProperties, AFileWithHardLinksIsWrittenInPlace) {
  TempDir dir;
  const std::string path = dir.Path("old.bmp");
  WriteFileBytes(path, "old content, longer than the new");
  ASSERT_EQ(link(path.c_str(), dir.Path("other").c_str()), 0);
  const ino_t inode = StatOf(path).st_ino;
  ASSERT_EQ(WholeRun(path, "new"), 1);
  EXPECT_EQ(ReadFileBytes(dir.Path("other")), "new");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(StatOf(path).st_nlink, 2u);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"old.bmp", "other"}));
}

// The replacement takes the old file's ACL and extended attributes: the
// group never gains the access that only one named user had.
TEST(OutputFileKeepsProperties, AnAclAndExtendedAttributesCarryOver) {
  TempDir dir;
  const std::string path = dir.Path("old.bmp");
  WriteFileBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  if (!Shell("setfacl -m u:" + std::to_string(FirstUser) + ":rw " + path) ||
      setxattr(path.c_str(), "user.note", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "no ACLs or user attributes on this file system (or no setfacl)";
  }
  const std::optional<std::string> acl = Attribute(path, "system.posix_acl_access");
  ASSERT_TRUE(acl.has_value());
  const mode_t mode = StatOf(path).st_mode;
  ASSERT_EQ(WholeRun(path, "new"), 1);
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
  EXPECT_EQ(Attribute(path, "user.note"), std::optional<std::string>("kept"));
  EXPECT_EQ(StatOf(path).st_mode, mode);
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"old.bmp"});
}

// A default ACL of the directory gives the new file nothing the old one lacked.
TEST(OutputFileKeepsProperties, ADefaultAclOfTheDirectoryAddsNothing) {
  TempDir dir;
  const std::string path = dir.Path("old.bmp");
  WriteFileBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  if (!Shell("setfacl -d -m u:" + std::to_string(FirstUser) + ":rwx " + dir.Path())) {
    GTEST_SKIP() << "no ACLs on this file system (or no setfacl)";
  }
  ASSERT_FALSE(Attribute(path, "system.posix_acl_access").has_value());
  ASSERT_EQ(WholeRun(path, "new"), 1);
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_FALSE(Attribute(path, "system.posix_acl_access").has_value());
  EXPECT_EQ(PermissionBits(path), 0640u);
}

// The set-user-ID, set-group-ID and sticky bits are part of the mode kept by
// the replacement (a new file, not the old one written in place).
TEST(OutputFileKeepsProperties, TheWholeModeCarriesOver) {
  TempDir dir;
  const std::string path = dir.Path("old.bmp");
  WriteFileBytes(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 07754), 0);
  const ino_t inode = StatOf(path).st_ino;
  ASSERT_EQ(WholeRun(path, "new"), 1);
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_NE(StatOf(path).st_ino, inode) << "replaced by a new file";
  EXPECT_EQ(PermissionBits(path), 07754u);
}

// Another user's shared file in a group-writable directory keeps its owner
// and group: the new file cannot take them, so the file is written in place.
TEST(OutputFileKeepsProperties, AnotherUsersSharedFileKeepsItsOwner) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to act as two users";
  TempDir dir;
  const std::string shared = dir.Path("shared");
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir(shared.c_str(), 0775), 0);
  ASSERT_EQ(chown(shared.c_str(), 0, Team), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0775), 0);
  const std::string path = shared + "/team.bmp";
  WriteFileBytes(path, "first user's image");
  ASSERT_EQ(chown(path.c_str(), FirstUser, Team), 0);
  ASSERT_EQ(chmod(path.c_str(), 0660), 0);
  const ChildEnd end = RunAsUser(SecondUser, SecondUser, {Team}, [&] { return WholeRun(path, "second's") == 1 ? 0 : 1; });
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(path), "second's");
  EXPECT_EQ(StatOf(path).st_uid, FirstUser);
  EXPECT_EQ(StatOf(path).st_gid, Team);
  EXPECT_EQ(PermissionBits(path), 0660u);
  EXPECT_EQ(Names(shared), std::set<std::string>{"team.bmp"});
}

// Another user's mode-666 file in a sticky directory may be written but not
// renamed over: it is written in place, where the kernel lets that user open
// it as "create or open for writing" would (protected regular files decide).
TEST(OutputFileKeepsProperties, AWritableFileTheRenameMayNotReplaceIsWrittenInPlace) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to act as two users";
  TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  const std::string sticky = dir.Path("sticky");
  ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  const std::string path = sticky + "/shared.bmp";
  WriteFileBytes(path, "first user's image");
  ASSERT_EQ(chown(path.c_str(), FirstUser, FirstUser), 0);
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  const ChildEnd mayOpen = RunAsUser(SecondUser, SecondUser, {}, [&] {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0666);
    return fd >= 0 ? 0 : 1;
  });
  ASSERT_GE(mayOpen.exitStatus, 0);
  const bool kernelAllows = mayOpen.exitStatus == 0;
  const ChildEnd end =
      RunAsUser(SecondUser, SecondUser, {}, [&] { return WholeRun(path, "second's") == 1 ? 0 : 1; });
  EXPECT_EQ(end.exitStatus, kernelAllows ? 0 : 1);
  EXPECT_EQ(ReadFileBytes(path), kernelAllows ? "second's" : "first user's image");
  EXPECT_EQ(StatOf(path).st_uid, FirstUser);
  EXPECT_EQ(Names(sticky), std::set<std::string>{"shared.bmp"});
}

// A file bind-mounted onto itself (as a container volume of one file) cannot
// be renamed over; it is written in place.
TEST(OutputFileKeepsProperties, AFileMountedOnItselfIsWrittenInPlace) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to bind-mount";
  TempDir dir;
  const std::string path = dir.Path("volume.bmp");
  WriteFileBytes(path, "old content");
  if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) GTEST_SKIP() << "bind mounts not permitted";
  const int written = WholeRun(path, "new");
  const std::string content = ReadFileBytes(path);
  const std::set<std::string> names = Names(dir.Path());
  umount2(path.c_str(), MNT_DETACH);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(content, "new");
  EXPECT_EQ(names, std::set<std::string>{"volume.bmp"});
}

// A name that became a directory before the finish: nothing is put there and
// no new name is left beside it.
TEST(OutputFileKeepsProperties, ATargetTurnedIntoADirectoryLeavesNoNewName) {
  TempDir dir;
  const std::string path = dir.Path("out.bmp");
  WriteFileBytes(path, "old");
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, path.c_str());
  ASSERT_GE(handle, 0);
  WriteAll(handle, "new");
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  EXPECT_EQ(FinishOutputFile(file), 0);
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out.bmp"});
}

// A file written in place is never removed after a failure, not even when
// another file has taken its name meanwhile.
TEST(OutputFileKeepsProperties, DiscardLeavesTheFileWrittenInPlaceAndItsSuccessor) {
  TempDir dir;
  const std::string path = dir.Path("out.bmp");
  WriteFileBytes(path, "old");
  ASSERT_EQ(link(path.c_str(), dir.Path("other").c_str()), 0);
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, path.c_str());
  ASSERT_GE(handle, 0);
  WriteAll(handle, "new");
  CloseOutputFile(handle);
  WriteFileBytes(dir.Path("successor"), "successor");
  ASSERT_EQ(rename(dir.Path("successor").c_str(), path.c_str()), 0);
  DiscardOutputFile(file);
  EXPECT_EQ(ReadFileBytes(path), "successor");
  EXPECT_EQ(ReadFileBytes(dir.Path("other")), "old");
}

// Where no new file can be made (no inode left), the old file is the one
// written; a failure never removes the file that took its name meanwhile.
TEST(OutputFileInPlace, DiscardWithoutANewFileLeavesTheFileThatTookTheName) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const MountedFolder small("tmpfs", "size=64k,nr_inodes=3");
  const std::string& root = small.Root();
  if (!small.Ok()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string path = root + "/out.bmp";
  WriteFileBytes(path, "old");
  WriteFileBytes(root + "/successor", "successor");
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, path.c_str());
  ASSERT_GE(handle, 0);
  WriteAll(handle, "new");
  CloseOutputFile(handle);
  ASSERT_EQ(rename((root + "/successor").c_str(), path.c_str()), 0);
  DiscardOutputFile(file);
  EXPECT_EQ(ReadFileBytes(path), "successor");
  EXPECT_EQ(Names(root), std::set<std::string>{"out.bmp"});
}

// A run ended by an interrupting signal while it writes leaves nothing under
// any name, and the old file as it was.
TEST(OutputFileSignals, AnInterruptedWriteLeavesNothing) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (bool linked : {false, true}) {
      TempDir dir;
      const std::string path = dir.Path("out.bmp");
      WriteFileBytes(path, "old");
      if (linked) {
        ASSERT_EQ(link(path.c_str(), dir.Path("other").c_str()), 0);
      }
      const ChildEnd end = RunInChild([&] {
        std::signal(signal, SIG_DFL);
        OutputFile file;
        const int16_t handle = CreateOutputFile(file, path.c_str());
        if (handle < 0) return 1;
        const std::string bytes(5000, 'n');
        WriteOutputFile(handle, reinterpret_cast<const uint8_t*>(bytes.data()), 5000);
        raise(signal);
        return 2;
      });
      EXPECT_EQ(end.termSignal, signal) << strsignal(signal);
      EXPECT_EQ(ReadFileBytes(path), "old") << strsignal(signal);
      const std::set<std::string> expected =
          linked ? std::set<std::string>{"out.bmp", "other"} : std::set<std::string>{"out.bmp"};
      EXPECT_EQ(Names(dir.Path()), expected) << strsignal(signal);
    }
  }
}

// Through a link to a missing file, the file is made only at the finish.
TEST(OutputFileSignals, AnInterruptedWriteThroughALinkToAMissingFileMakesNothing) {
  TempDir dir;
  ASSERT_EQ(symlink(dir.Path("made.bin").c_str(), dir.Path("link").c_str()), 0);
  const ChildEnd end = RunInChild([&] {
    std::signal(SIGTERM, SIG_DFL);
    OutputFile file;
    const int16_t handle = CreateOutputFile(file, dir.Path("link").c_str());
    if (handle < 0) return 1;
    WriteOutputFile(handle, reinterpret_cast<const uint8_t*>("new"), 3);
    raise(SIGTERM);
    return 2;
  });
  EXPECT_EQ(end.termSignal, SIGTERM);
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"link"});
}

// The stand-in for a file system without unnamed files refuses O_TMPFILE
// alone, and a refused call fails with the error asked for: else the tests
// below would pass on the usual way and prove nothing.
TEST(OutputFileWithoutUnnamedFiles, TheStandInRefusesUnnamedFilesAndOnlyThem) {
  TempDir dir;
  const std::string directory = dir.Path();
  const std::string plain = dir.Path("plain");
  const ChildEnd end = RunInChild([&] {
    if (!test::RefuseUnnamedFiles() || !test::RefuseSystemCall(__NR_fsync, EROFS)) return 77;
    const int unnamed = open(directory.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (unnamed >= 0 || errno != EOPNOTSUPP) return 1;
    const int fd = open(plain.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return 2;
    if (fsync(fd) == 0 || errno != EROFS) return 3;
    return close(fd) == 0 ? 0 : 4;
  });
  if (end.exitStatus == 77) GTEST_SKIP() << "no seccomp filter can be set up here";
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_TRUE(PathExists(plain));
}

// Where the file system has no unnamed files, a new name still gets the image
// only complete, and an existing file is replaced by a new file made at the
// finish, with nothing left beside it.
TEST(OutputFileWithoutUnnamedFiles, ANewNameAppearsOnlyCompleteAndAnOldFileIsReplaced) {
  TempDir dir;
  const std::string path = dir.Path("new.bmp");
  WriteFileBytes(dir.Path("old.bmp"), "old content, longer than the new");
  ASSERT_EQ(chmod(dir.Path("old.bmp").c_str(), 0640), 0);
  const ino_t oldInode = InodeOf(dir.Path("old.bmp"));
  const ChildEnd end = RunInChild([&] {
    if (!test::RefuseUnnamedFiles()) return 77;
    OutputFile file;
    const int16_t handle = CreateOutputFile(file, path.c_str());
    if (handle < 0) return 1;
    if (WriteOutputFile(handle, reinterpret_cast<const uint8_t*>("new"), 3) != 3 || PathExists(path)) return 2;
    if (FinishOutputFile(file) != 1) return 3;
    return WholeRun(dir.Path("old.bmp"), "replaced") == 1 ? 0 : 4;
  });
  if (end.exitStatus == 77) GTEST_SKIP() << "no seccomp filter can be set up here";
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_EQ(ReadFileBytes(dir.Path("old.bmp")), "replaced");
  EXPECT_NE(InodeOf(dir.Path("old.bmp")), oldInode);
  EXPECT_EQ(PermissionBits(dir.Path("old.bmp")), 0640u);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"new.bmp", "old.bmp"}));
}

TEST(OutputFileWithoutUnnamedFiles, NoRoomAtTheFinishLeavesNoFile) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const MountedFolder small("tmpfs", "size=64k");
  const std::string& root = small.Root();
  if (!small.Ok()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const ChildEnd end = RunInChild([&] {
    if (!test::RefuseUnnamedFiles()) return 77;
    return LargeRun(root + "/new.bmp", 200 * 1024) == 0 ? 0 : 1;
  });
  if (end.exitStatus == 77) GTEST_SKIP() << "no seccomp filter can be set up here";
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_TRUE(Names(root).empty());
}

// The names of descriptors are exact: /dev/stdoutX is a file of that name,
// /dev/fd/ with no number a directory, never standard output or input.
TEST(OutputFileDescriptors, OnlyExactDescriptorNamesStandForDescriptors) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string stray = "/dev/stdoutX-tarvo-" + std::to_string(getpid());
  const ChildEnd end = RunInChild([&] {
    // Both standard descriptors lead into the pipe, open for writing.
    if (dup2(ends[1], 0) < 0 || dup2(ends[1], 1) < 0) return 9;
    if (WholeRun("/dev/fd/", "image") != 0) return 1;
    return WholeRun(stray, "image") == 1 ? 0 : 2;
  });
  close(ends[1]);
  EXPECT_EQ(end.exitStatus, 0);
  char got[16] = {};
  EXPECT_EQ(read(ends[0], got, sizeof got), 0) << "nothing reached the descriptors: " << got;
  close(ends[0]);
  if (PathExists(stray)) {
    EXPECT_EQ(ReadFileBytes(stray), "image");
    unlink(stray.c_str());
  }
}

// A descriptor closed when the run starts is never the output, not even
// when the run's own files could take its number.
TEST(OutputFileDescriptors, AClosedDescriptorIsNeverTheOutput) {
  for (const char* name : {"/dev/stdout", "/dev/stderr", "/dev/fd/1", "/proc/self/fd/2"}) {
    const int closed = std::string(name).back() == '1' || std::string(name) == "/dev/stdout" ? 1 : 2;
    const ChildEnd end = RunInChild([&] {
      close(closed);
      OutputFile file;
      return CreateOutputFile(file, name) == -1 ? 0 : 1;
    });
    EXPECT_EQ(end.exitStatus, 0) << name;
  }
}

// The path from dir up to the root, as "../" repeated.
std::string UpToTheRoot(const std::string& dir) {
  std::string up;
  for (const char c : dir) {
    if (c == '/') up += "../";
  }
  return up;
}

// Where an image would go when a link to a descriptor's name were followed to
// what the descriptor is open on: the run's own image in memory.
const std::string StrayMemoryFile = "/memfd:tarvo-image (deleted)";

// A name that leads, through any chain of links, to a descriptor's name gets
// the rules of that name given directly: a descriptor closed at the start is
// never the output, and nothing is made anywhere, even when the run's own
// files could take its number.
TEST(OutputFileDescriptors, ALinkToAClosedDescriptorsNameMakesNothing) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string target;  // of the link out.png
    int closed;
  };
  const Case cases[] = {
      {"ToProcSelfFd", "/proc/self/fd/3", 3},
      {"ToDevStdout", "/dev/stdout", 1},
      {"ToDevFd", "/dev/fd/0", 0},
      {"ThroughAChain", "second.png", 3},  // second.png leads to /proc/self/fd/3
      {"RelativeOutOfTheFolder", UpToTheRoot(dir.Path()) + "proc/self/fd/3", 3},
  };
  ASSERT_EQ(symlink("/proc/self/fd/3", dir.Path("second.png").c_str()), 0);
  const std::string link = dir.Path("out.png");
  for (const Case& c : cases) {
    ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0) << c.name;
    const ChildEnd end = RunInChild([&] {
      close(c.closed);
      OutputFile file;
      const int16_t handle = CreateOutputFile(file, link.c_str());
      if (handle < 0) return 0;
      WriteAll(handle, "image");
      return FinishOutputFile(file) == 1 ? 1 : 2;
    });
    EXPECT_EQ(end.exitStatus, 0) << c.name;
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png", "second.png"})) << c.name;
    EXPECT_FALSE(PathExists(dir.Path("3"))) << c.name;
    EXPECT_FALSE(PathExists(StrayMemoryFile)) << c.name;
    unlink(StrayMemoryFile.c_str());
    ASSERT_EQ(unlink(link.c_str()), 0);
  }
}

// Through a link, a descriptor's name open for writing gets the image written
// to that descriptor, as given directly: an appending file is appended to.
TEST(OutputFileDescriptors, ALinkToADescriptorsNameWritesToTheDescriptor) {
  TempDir dir;
  WriteFileBytes(dir.Path("log"), "before;");
  const int appending = open(dir.Path("log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(appending, 0);
  const std::string number = std::to_string(appending);
  ASSERT_EQ(symlink(("/dev/fd/" + number).c_str(), dir.Path("direct.png").c_str()), 0);
  ASSERT_EQ(symlink("direct.png", dir.Path("chained.png").c_str()), 0);
  ASSERT_EQ(symlink((UpToTheRoot(dir.Path()) + "proc/self/fd/" + number).c_str(), dir.Path("relative.png").c_str()),
            0);
  for (const char* name : {"direct.png", "chained.png", "relative.png"}) {
    EXPECT_EQ(WholeRun(dir.Path(name), std::string(name) + ";"), 1) << name;
  }
  close(appending);
  EXPECT_EQ(ReadFileBytes(dir.Path("log")), "before;direct.png;chained.png;relative.png;");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("direct.png")));
}

// Each kind of target, with and without unnamed files on the file system,
// is written the way the table gives, and the way shows in what the disk
// holds before and after the finish.
TEST(OutputFileWays, EachKindOfTargetIsWrittenTheWayTheTableGives) {
  struct Case {
    const char* name;
    OutputWay withUnnamedFiles;
    OutputWay withoutUnnamedFiles;
    // Makes the target in dir and gives the name to write.
    std::function<std::string(const std::string& dir)> make;
    // What the disk shows while the image is written, and after the finish.
    std::function<bool(const std::string& dir)> whileWritten;
    std::function<bool(const std::string& dir)> finished;
  };
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_NONBLOCK), 0);
  const auto pipeHolds = [&](const char* bytes) {
    char got[16] = {};
    const ssize_t n = read(pipeEnds[0], got, sizeof got);
    return n == static_cast<ssize_t>(std::strlen(bytes)) && std::string(got) == bytes;
  };
  static ino_t oldInode = 0;
  const auto old = [](const std::string& dir) {
    WriteFileBytes(dir + "/out.bmp", "old");
    oldInode = InodeOf(dir + "/out.bmp");
    return dir + "/out.bmp";
  };
  const auto oldUntilTheFinish = [](const std::string& dir) { return ReadFileBytes(dir + "/out.bmp") == "old"; };
  const auto nothingUntilTheFinish = [](const std::string& dir) { return !PathExists(dir + "/out.bmp"); };
  const Case cases[] = {
      {"DescriptorName", OutputWay::Descriptor, OutputWay::Descriptor,
       [&](const std::string&) { return "/dev/fd/" + std::to_string(pipeEnds[1]); },
       [&](const std::string&) { return pipeHolds("new"); }, [](const std::string&) { return true; }},
      {"Fifo", OutputWay::Direct, OutputWay::Direct,
       [](const std::string& dir) {
         mkfifo((dir + "/out.bmp").c_str(), 0600);
         open((dir + "/out.bmp").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // the reader stays open
         return dir + "/out.bmp";
       },
       [](const std::string& dir) { return !std::filesystem::is_regular_file(dir + "/out.bmp"); },
       [](const std::string& dir) { return std::filesystem::is_fifo(dir + "/out.bmp"); }},
      {"MissingName", OutputWay::NewName, OutputWay::MadeAtFinish, [](const std::string& dir) { return dir + "/out.bmp"; },
       nothingUntilTheFinish, [](const std::string& dir) { return ReadFileBytes(dir + "/out.bmp") == "new"; }},
      {"LinkToAMissingName", OutputWay::MadeAtFinish, OutputWay::MadeAtFinish,
       [](const std::string& dir) {
         symlink("out.bmp", (dir + "/link.bmp").c_str());
         return dir + "/link.bmp";
       },
       nothingUntilTheFinish,
       [](const std::string& dir) {
         return ReadFileBytes(dir + "/out.bmp") == "new" && std::filesystem::is_symlink(dir + "/link.bmp");
       }},
      {"SoleName", OutputWay::Replace, OutputWay::MadeAtFinish, old, oldUntilTheFinish,
       [](const std::string& dir) {
         return ReadFileBytes(dir + "/out.bmp") == "new" && InodeOf(dir + "/out.bmp") != oldInode;
       }},
      {"FileWithTwoLinks", OutputWay::InPlace, OutputWay::InPlace,
       [&](const std::string& dir) {
         const std::string name = old(dir);
         link(name.c_str(), (dir + "/other.bmp").c_str());
         return name;
       },
       oldUntilTheFinish,
       [](const std::string& dir) {
         return ReadFileBytes(dir + "/other.bmp") == "new" && InodeOf(dir + "/out.bmp") == oldInode;
       }},
  };
  for (const Case& c : cases) {
    for (const bool unnamedFiles : {true, false}) {
      TempDir dir;
      const OutputWay way = unnamedFiles ? c.withUnnamedFiles : c.withoutUnnamedFiles;
      const ChildEnd end = RunInChild([&] {
        if (!unnamedFiles && !test::RefuseUnnamedFiles()) return 77;
        const std::string name = c.make(dir.Path());
        OutputFile file;
        const int16_t handle = CreateOutputFile(file, name.c_str());
        if (handle < 0) return 1;
        if (file.nWay != way) return 2;
        WriteAll(handle, "new");
        if (!c.whileWritten(dir.Path())) return 3;
        if (FinishOutputFile(file) != 1) return 4;
        return c.finished(dir.Path()) ? 0 : 5;
      });
      if (end.exitStatus == 77) GTEST_SKIP() << "no seccomp filter can be set up here";
      EXPECT_EQ(end.exitStatus, 0) << c.name << (unnamedFiles ? "" : " without unnamed files");
      EXPECT_EQ(WayFor(static_cast<TargetKind>(&c - cases), unnamedFiles ? UnnamedFiles::Yes : UnnamedFiles::No), way)
          << c.name;
    }
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

// A name directly under / lies in /, not in the current directory.
TEST(OutputFile, ANameDirectlyUnderTheRootIsMadeThere) {
  TempDir dir;
  const std::string name = "/tarvo-test-" + std::to_string(getpid()) + ".bin";
  const ChildEnd end = RunInChild([&] {
    if (chdir(dir.Path().c_str()) != 0) return 9;
    return WholeRun(name, "at the root") == 1 ? 0 : 1;
  });
  if (end.exitStatus == 1 && access("/", W_OK) != 0) GTEST_SKIP() << "the root directory is not writable";
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_TRUE(Names(dir.Path()).empty());
  EXPECT_EQ(ReadFileBytes(name), "at the root");
  unlink(name.c_str());
}

// The descriptor of a FIFO blocks while the reader is slow: a reader that
// comes late and reads slowly gets every byte of a large image.
TEST(OutputFile, ALateReaderOfAFifoGetsAllOfALargeImage) {
  TempDir dir;
  const std::string fifo = dir.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  constexpr size_t ImageBytes = 256 * 1024;
  std::atomic<int> result{-1};
  std::thread writer([&] { result = LargeRun(fifo, ImageBytes); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Opened without waiting, then reading blocks: a writer that gave up is
  // seen as an empty pipe, not as a wait for ever.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  size_t total = 0;
  char piece[65536];
  for (ssize_t n; (n = read(reader, piece, sizeof piece)) > 0;) total += static_cast<size_t>(n);
  close(reader);
  writer.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(total, ImageBytes);
}

// The temporary name beside the old file is tried again while it is taken,
// and the file that holds it is left alone.
TEST(OutputFile, ATakenTemporaryNameIsSkipped) {
  TempDir dir;
  const std::string path = dir.Path("out.bmp");
  WriteFileBytes(path, "old");
  const ChildEnd end = RunInChild([&] {
    WriteFileBytes(dir.Path(".tarvo-" + std::to_string(getpid()) + "-0"), "someone's");
    return WholeRun(path, "new") == 1 ? 0 : 1;
  });
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(path), "new");
  const std::set<std::string> names = Names(dir.Path());
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    if (name != "out.bmp") {
      EXPECT_EQ(ReadFileBytes(dir.Path(name)), "someone's");
    }
  }
}

// In a child process: makes the output file for path (where unnamedFiles is
// false, as on a file system without them), writes "new" into it, runs
// beforeFinish and returns what FinishOutputFile returns; 77 where the
// child cannot refuse unnamed files or beforeFinish cannot set up its case,
// 9 where the file is not made.
int WriteNewThenFinish(const std::string& path, bool unnamedFiles, const std::function<bool()>& beforeFinish) {
  if (!unnamedFiles && !test::RefuseUnnamedFiles()) return 77;
  OutputFile file;
  const int16_t handle = CreateOutputFile(file, path.c_str());
  if (handle < 0) return 9;
  WriteAll(handle, "new");
  if (!beforeFinish()) return 77;
  return static_cast<int>(FinishOutputFile(file));
}

// What came under a new name while the image was made gets the checks and
// the treatment of a file that was there at the start: never a rename over
// it unchecked, never a failure where it can be written.
struct AppearedCase {
  const char* name;
  std::function<void(const std::string& path, const std::string& dir)> appear;
  int result;
  const char* content;  // what the name holds at the end
  nlink_t links;        // of the file under the name at the end
  mode_t mode;          // of the file under the name at the end
};

void RunAppearedCases(bool unnamedFiles) {
  const AppearedCase cases[] = {
      {"PlainFile",
       [](const std::string& path, const std::string&) {
         WriteFileBytes(path, "came");
         chmod(path.c_str(), 0604);
       },
       1, "new", 1, 0604},
      {"ReadOnlyFile",
       [](const std::string& path, const std::string&) {
         WriteFileBytes(path, "came");
         chmod(path.c_str(), 0444);
       },
       0, "came", 1, 0444},
      {"FileWithAnotherLink",
       [](const std::string& path, const std::string& dir) {
         WriteFileBytes(path, "came");
         chmod(path.c_str(), 0644);
         link(path.c_str(), (dir + "/other").c_str());
       },
       1, "new", 2, 0644},
  };
  for (const AppearedCase& c : cases) {
    TempDir dir;
    const std::string path = dir.Path("out.bmp");
    const ChildEnd end = RunInChild([&] {
      return WriteNewThenFinish(path, unnamedFiles, [&] {
        c.appear(path, dir.Path());
        return true;
      });
    });
    if (end.exitStatus == 77) GTEST_SKIP() << "no seccomp filter can be set up here";
    EXPECT_EQ(end.exitStatus, c.result) << c.name;
    EXPECT_EQ(ReadFileBytes(path), c.content) << c.name;
    EXPECT_EQ(StatOf(path).st_nlink, c.links) << c.name;
    EXPECT_EQ(PermissionBits(path), c.mode) << c.name;
    for (const std::string& name : Names(dir.Path())) {
      EXPECT_EQ(name.rfind(".tarvo", 0), std::string::npos) << name;
    }
  }
}

TEST(OutputFileRaces, ANameThatAppearsIsTreatedAsThereFromTheStart) { RunAppearedCases(true); }

TEST(OutputFileRaces, ANameThatAppearsWithoutUnnamedFilesToo) { RunAppearedCases(false); }

// Many runs started at once on one new name all succeed, and the name ends
// holding one whole image of one of them.
TEST(OutputFileRaces, RunsStartedTogetherOnOneNewNameAllSucceed) {
  TempDir dir;
  const std::string path = dir.Path("c.bmp");
  constexpr int Runs = 64;
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> runs;
  for (int i = 0; i < Runs; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(start[1]);
      char go = 0;
      if (read(start[0], &go, 1) != 0) _exit(9);  // all go when the pipe closes
      _exit(WholeRun(path, std::string(3000, static_cast<char>('A' + i % 26))) == 1 ? 0 : 1);
    }
    runs.push_back(pid);
  }
  close(start[0]);
  close(start[1]);
  int failed = 0;
  for (const pid_t pid : runs) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  EXPECT_EQ(failed, 0);
  const std::string image = ReadFileBytes(path);
  ASSERT_EQ(image.size(), 3000u);
  EXPECT_EQ(image, std::string(3000, image[0]));
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"c.bmp"});
}

// A link to a missing file, pointed elsewhere during the run: what it points
// at by the finish gets the checks an existing file gets; a file made at its
// end meanwhile is not made again over it.
TEST(OutputFileRaces, ALinkPointedElsewhereMeetsTheChecksOfAnExistingFile) {
  struct Case {
    const char* name;
    const char* pointedAt;  // the link's new target, in the directory
    mode_t mode;            // of that file, 0: none is made
    int result;
    const char* content;    // of the file the link points at at the end
  };
  const Case cases[] = {
      {"ToAReadOnlyFile", "victim", 0444, 0, "precious"},
      {"ToAWritableFile", "writable", 0644, 1, "new"},
      {"FileMadeAtItsEnd", "made.bin", 0444, 0, "precious"},
      {"StillMissing", "made.bin", 0, 1, "new"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string link = dir.Path("link.bmp");
    ASSERT_EQ(symlink(dir.Path("made.bin").c_str(), link.c_str()), 0);
    OutputFile file;
    const int16_t handle = CreateOutputFile(file, link.c_str());
    ASSERT_GE(handle, 0) << c.name;
    WriteAll(handle, "new");
    const std::string target = dir.Path(c.pointedAt);
    if (c.mode != 0) {
      WriteFileBytes(target, "precious");
      ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
      ASSERT_EQ(unlink(link.c_str()), 0);
      ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    }
    EXPECT_EQ(FinishOutputFile(file), c.result) << c.name;
    EXPECT_EQ(ReadFileBytes(target), c.content) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.name;
  }
}

// Removes the append-only flag again at the end, so the directory can go.
class AppendOnly {
 public:
  explicit AppendOnly(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY)) {
    int flags = 0;
    held_ = fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 &&
            (flags |= FS_APPEND_FL, ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0);
  }
  ~AppendOnly() {
    int flags = 0;
    if (held_ && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_APPEND_FL;
      ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) close(fd_);
  }
  AppendOnly(const AppendOnly&) = delete;
  AppendOnly& operator=(const AppendOnly&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// In a directory whose names cannot be taken away, no temporary name is
// made: the old file is written in place, and a new name still appears.
TEST(OutputFileKeepsProperties, AnAppendOnlyDirectoryGetsNoTemporaryName) {
  TempDir dir;
  const std::string kept = dir.Path("kept");
  ASSERT_EQ(mkdir(kept.c_str(), 0755), 0);
  WriteFileBytes(kept + "/old.bmp", "old content");
  const AppendOnly appendOnly(kept);
  if (!appendOnly.Held()) GTEST_SKIP() << "no append-only directories here (needs root and a file system with them)";
  EXPECT_EQ(WholeRun(kept + "/old.bmp", "new"), 1);
  EXPECT_EQ(ReadFileBytes(kept + "/old.bmp"), "new");
  EXPECT_EQ(WholeRun(kept + "/made.bmp", "made"), 1);
  EXPECT_EQ(ReadFileBytes(kept + "/made.bmp"), "made");
  EXPECT_EQ(Names(kept), (std::set<std::string>{"made.bmp", "old.bmp"}));
}

// Without extended attributes on the file system the replacement still
// takes place, keeping the mode; an attribute that cannot be copied makes
// the old file be written in place, keeping it.
TEST(OutputFileKeepsProperties, AttributesThatCannotBeReadOrCopied) {
  TempDir dir;
  const std::string plain = dir.Path("plain.bmp");
  WriteFileBytes(plain, "old");
  ASSERT_EQ(chmod(plain.c_str(), 0640), 0);
  const ino_t plainInode = StatOf(plain).st_ino;
  const ChildEnd none = RunInChild([&] {
    if (!test::RefuseSystemCall(__NR_flistxattr, ENOTSUP)) return 77;
    return WholeRun(plain, "new") == 1 ? 0 : 1;
  });
  if (none.exitStatus == 77) GTEST_SKIP() << "no seccomp filter can be set up here";
  EXPECT_EQ(none.exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(plain), "new");
  EXPECT_NE(StatOf(plain).st_ino, plainInode) << "replaced by a new file";
  EXPECT_EQ(PermissionBits(plain), 0640u);

  const std::string noted = dir.Path("noted.bmp");
  WriteFileBytes(noted, "old");
  if (setxattr(noted.c_str(), "user.note", "kept", 4, 0) != 0) GTEST_SKIP() << "no user attributes here";
  const ino_t notedInode = StatOf(noted).st_ino;
  const ChildEnd failing = RunInChild([&] {
    if (!test::RefuseSystemCall(__NR_fsetxattr, EIO)) return 77;
    return WholeRun(noted, "new") == 1 ? 0 : 1;
  });
  EXPECT_EQ(failing.exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(noted), "new");
  EXPECT_EQ(StatOf(noted).st_ino, notedInode) << "written in place";
  EXPECT_EQ(Attribute(noted, "user.note"), std::optional<std::string>("kept"));
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"noted.bmp", "plain.bmp"}));
}

// Fills the file system at root until no block is left.
void FillUp(const std::string& root) {
  const int fd = open((root + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  const std::string piece(4096, 'f');
  while (write(fd, piece.data(), piece.size()) > 0) {
  }
  close(fd);
}

// An image copied into the old file is gathered where it takes no room on
// that file's disk: on a full disk an image no longer than the old file fits.
TEST(OutputFileInPlace, AFullDiskTakesAnImageNoLongerThanTheOldFile) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const MountedFolder small("tmpfs", "size=64k");
  const std::string& root = small.Root();
  if (!small.Ok()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string path = root + "/old.bmp";
  WriteFileBytes(path, std::string(20000, 'o'));
  if (setxattr(path.c_str(), "user.note", "kept", 4, 0) != 0) GTEST_SKIP() << "no user attributes on tmpfs";
  FillUp(root);
  const ChildEnd end = RunInChild([&] {
    // The new file cannot take the attribute: the old one is written in place.
    if (!test::RefuseSystemCall(__NR_fsetxattr, EIO)) return 77;
    return WholeRun(path, std::string(20000, 'n')) == 1 ? 0 : 1;
  });
  if (end.exitStatus == 77) GTEST_SKIP() << "no seccomp filter can be set up here";
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(path), std::string(20000, 'n'));
}

// Without fallocate, the holes of a sparse old file need blocks too: when
// they cannot be had, not one byte of the old file changes.
TEST(OutputFileInPlace, WithoutReservationASparseFileOnAFullDiskIsKept) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const MountedFolder small("tmpfs", "size=64k");
  const std::string& root = small.Root();
  if (!small.Ok()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string path = root + "/old.bmp";
  WriteFileBytes(path, "old image");
  ASSERT_EQ(truncate(path.c_str(), 200 * 1024), 0);
  ASSERT_EQ(link(path.c_str(), (root + "/other").c_str()), 0);  // written in place
  const std::string old = ReadFileBytes(path);
  const ChildEnd end = RunInChild([&] {
    if (!test::RefuseSystemCall(__NR_fallocate, EOPNOTSUPP)) return 77;
    return LargeRun(path, 200 * 1024) == 0 ? 0 : 1;
  });
  if (end.exitStatus == 77) GTEST_SKIP() << "no seccomp filter can be set up here";
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_TRUE(ReadFileBytes(path) == old) << "the old file changed";
}

// Past the file size limit a file written in place keeps its old bytes and
// its old length, whether the system reserves room or not.
TEST(OutputFileInPlace, AFileSizeLimitWithoutReservationLeavesTheOldLength) {
  TempDir dir;
  const std::string path = dir.Path("old.bmp");
  const std::string old = "old image " + std::string(3000, 'o');
  WriteFileBytes(path, old);
  ASSERT_EQ(link(path.c_str(), dir.Path("other").c_str()), 0);  // written in place
  const ChildEnd end = RunInChild([&] {
    if (!test::RefuseSystemCall(__NR_fallocate, EOPNOTSUPP)) return 77;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 100000;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    return LargeRun(path, 200 * 1024) == 0 ? 0 : 1;
  });
  if (end.exitStatus == 77) GTEST_SKIP() << "no seccomp filter can be set up here";
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(path), old);
}

// The in-place lock is exclusive: a reader's shared lock is waited for too,
// and after a second the run says on standard error what it waits for.
TEST(OutputFileInPlace, WaitsForASharedLockAndSaysSo) {
  TempDir dir;
  const std::string path = dir.Path("old.bmp");
  WriteFileBytes(path, "old");
  ASSERT_EQ(link(path.c_str(), dir.Path("other").c_str()), 0);
  const int holder = open(path.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_SH), 0);
  int said[2];
  ASSERT_EQ(pipe(said), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    dup2(said[1], 2);
    _exit(WholeRun(path, "new image") == 1 ? 0 : 1);
  }
  close(said[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(ReadFileBytes(path), "old");
  char notice[512] = {};
  ASSERT_EQ(fcntl(said[0], F_SETFL, O_NONBLOCK), 0);  // a run that says nothing is not waited for
  const ssize_t n = read(said[0], notice, sizeof notice - 1);
  EXPECT_GT(n, 0);
  const std::string line(notice);
  EXPECT_NE(line.find(path), std::string::npos) << line;
  EXPECT_NE(line.find("waiting"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
  flock(holder, LOCK_UN);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  close(holder);
  close(said[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFileBytes(path), "new image");
}

// A write error that the file system reports only when the file is closed
// (NFS, FUSE) is learned before any name changes: the old file stays and no
// new name appears, also where the file system has no unnamed files and an
// old file is replaced from a file made at the finish.
TEST(OutputFileRaces, AnErrorReportedAtCloseChangesNoName) {
  for (const bool unnamedFiles : {true, false}) {
    TempDir dir;
    const std::string old = dir.Path("old.bmp");
    WriteFileBytes(old, "old");
    for (const std::string& path : {old, dir.Path("new.bmp")}) {
      const ChildEnd end = RunInChild(
          [&] { return WriteNewThenFinish(path, unnamedFiles, [] { return test::RefuseSystemCall(__NR_close, EIO); }); });
      if (end.exitStatus == 77) GTEST_SKIP() << "no seccomp filter can be set up here";
      EXPECT_EQ(end.exitStatus, 0) << path << (unnamedFiles ? "" : " without unnamed files");
    }
    EXPECT_EQ(ReadFileBytes(old), "old") << (unnamedFiles ? "" : "without unnamed files");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"old.bmp"}) << (unnamedFiles ? "" : "without unnamed files");
  }
}

// Killed while a file is made at the finish (a link to a missing name, or a
// file system without unnamed files), a run leaves under the name nothing or
// the whole image, never an empty or cut file: only a `.tarvo-` name may
// remain.
TEST(OutputFileSignals, AKillWhileAFileIsMadeAtTheFinishLeavesNothingUnderTheName) {
  const struct {
    const char* name;
    bool throughLink;
    bool withoutUnnamedFiles;
  } cases[] = {
      {"LinkToAMissingName", true, false},
      {"NewNameWithoutUnnamedFiles", false, true},
      {"LinkWithoutUnnamedFiles", true, true},
  };
  const std::string image(20000, 'n');
  for (const auto& c : cases) {
    // The kill comes at each call that could give the file its bytes or its room.
    for (const long call : {__NR_write, __NR_pwrite64, __NR_fallocate}) {
      TempDir dir;
      const std::string made = dir.Path("made.bmp");
      const std::string name = c.throughLink ? dir.Path("link.bmp") : made;
      if (c.throughLink) {
        ASSERT_EQ(symlink(made.c_str(), name.c_str()), 0);
      }
      const ChildEnd end = RunInChild([&] {
        if (c.withoutUnnamedFiles && !test::RefuseUnnamedFiles()) return 77;
        OutputFile file;
        const int16_t handle = CreateOutputFile(file, name.c_str());
        if (handle < 0) return 9;
        WriteAll(handle, image);
        if (!test::KillAtSystemCall(call)) return 77;
        return FinishOutputFile(file) == 1 ? 0 : 1;
      });
      if (end.exitStatus == 77) GTEST_SKIP() << "no seccomp filter can be set up here";
      const std::string label = std::string(c.name) + " call " + std::to_string(call);
      if (PathExists(made)) {
        EXPECT_TRUE(ReadFileBytes(made) == image) << label << ": a cut file under the name";
      }
      for (const std::string& left : Names(dir.Path())) {
        if (left == "made.bmp" || left == "link.bmp") continue;
        EXPECT_EQ(left.rfind(".tarvo-", 0), 0u) << label << ": " << left;
      }
    }
  }
}

// A close that fails after the name changed (the last close of the new file,
// or of its directory) cannot keep the old file: the name holds the whole new
// image, so the run succeeds and says so on standard error.
TEST(OutputFileRaces, ACloseThatFailsAfterTheNameChangedIsNoFailure) {
  // The descriptor moved to a number of its own, whose close alone fails.
  constexpr int LateNumber = 64;
  const struct {
    const char* name;
    bool oldFile;  // replaced, else a new name
    bool directory;  // the directory's close fails, else the new file's
  } cases[] = {
      {"NewFile", false, false},
      {"NewDirectory", false, true},
      {"ReplacedFile", true, false},
      {"ReplacedDirectory", true, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.Path("out.bmp");
    const std::string notices = dir.Path("notices");
    if (c.oldFile) WriteFileBytes(path, "old");
    const ChildEnd end = RunInChild([&] {
      const int log = open(notices.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (log < 0 || dup2(log, 2) != 2) return 9;
      OutputFile file;
      const int16_t handle = CreateOutputFile(file, path.c_str());
      if (handle < 0) return 9;
      WriteAll(handle, "new");
      if (c.directory) {
        if (dup2(file.nDirectory, LateNumber) != LateNumber) return 9;
        close(file.nDirectory);
        file.nDirectory = LateNumber;
      } else {
        if (dup2(handle, LateNumber) != LateNumber) return 9;
        close(handle);
        file.nHandle = LateNumber;
      }
      if (!test::RefuseSystemCall(__NR_close, EIO, {0, LateNumber})) return 77;
      return FinishOutputFile(file) == 1 ? 0 : 1;
    });
    if (end.exitStatus == 77) GTEST_SKIP() << "no seccomp filter can be set up here";
    EXPECT_EQ(end.exitStatus, 0) << c.name;
    EXPECT_EQ(ReadFileBytes(path), "new") << c.name;
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"notices", "out.bmp"})) << c.name;
    EXPECT_NE(ReadFileBytes(notices).find("holds the new image"), std::string::npos) << c.name;
  }
}

// After a failure the record says why, in the system's words.
TEST(OutputFile, AFailureKeepsTheSystemsReason) {
  TempDir dir;
  OutputFile file;
  ASSERT_EQ(CreateOutputFile(file, dir.Path("no/such.bmp").c_str()), -1);
  EXPECT_STREQ(OutputFileFailureReason(file), std::strerror(ENOENT));
  const std::string ro = dir.Path("ro.bmp");
  WriteFileBytes(ro, "old");
  ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
  ASSERT_EQ(CreateOutputFile(file, ro.c_str()), -1);
  EXPECT_STREQ(OutputFileFailureReason(file), std::strerror(EACCES));
  const int16_t handle = CreateOutputFile(file, "/dev/full");
  ASSERT_GE(handle, 0);
  const uint8_t bytes[16] = {};
  ASSERT_LT(WriteOutputFile(handle, bytes, sizeof bytes), sizeof bytes);
  CloseOutputFile(handle);
  DiscardOutputFile(file);
  EXPECT_STREQ(OutputFileFailureReason(file), std::strerror(ENOSPC));
}

}  // namespace
}  // namespace tarvo
