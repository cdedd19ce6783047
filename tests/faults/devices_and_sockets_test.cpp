// SPDX-License-Identifier: GPL-3.0-or-later
// Under a directory drive block devices and sockets are no files: a catalogue on the drive that
// is one cannot be opened, and a copy whose name in the folder is one cannot be created (error
// 5 both). The device's data stays as it was.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "child_run.h"
#include "report_shape.h"
#include "workspace.h"

namespace faults {
namespace {

// A loop device over a file of the test's, which stands for a disc; detached at the end.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& backing) {
    FILE* p = popen(("losetup --find --show '" + backing + "' 2>/dev/null").c_str(), "r");
    if (p == nullptr) return;
    char line[128] = {};
    if (std::fgets(line, sizeof line, p) != nullptr) path_ = line;
    if (pclose(p) != 0) path_.clear();
    if (!path_.empty() && path_.back() == '\n') path_.pop_back();
  }
  ~LoopDevice() {
    if (!path_.empty()) std::system(("losetup -d '" + path_ + "'").c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

bool MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);  // the node stays
  return bound;
}

TEST(SpecialEntries, BlockDevicesAndSocketsAreNoFilesOfADrive) {
  Workspace ws;
  const Collection& col = ws.collection();
  const std::string disc(64 * 1024, 'd');
  const std::string backing = ws.NewCase("disc").dir + "/disc.img";
  WriteHostFile(backing, disc);
  const LoopDevice loop(backing);
  struct stat device {};
  const bool haveDevice = !loop.Path().empty() && stat(loop.Path().c_str(), &device) == 0;
  int n = 0;
  for (const bool block : {true, false}) {
    for (const bool onTheDrive : {true, false}) {
      const std::string what = std::string(block ? "block device" : "socket") +
                               (onTheDrive ? " as a catalogue" : " as a copy");
      SCOPED_TRACE(what);
      Workspace::Case c = ws.NewCase("special" + std::to_string(n++));
      const std::string medium = c.dir + "/medium";
      std::filesystem::create_directory(medium);
      WriteCollection(col, medium, c.current);
      const std::string node = onTheDrive ? medium + "/" + col.catalogues[0].source
                                          : c.current + "/" + col.catalogues[0].target;
      std::filesystem::remove(node);
      if (block) {
        if (!haveDevice || mknod(node.c_str(), S_IFBLK | 0600, device.st_rdev) != 0) continue;
      } else {
        ASSERT_TRUE(MakeSocket(node));
      }
      const ChildResult r =
          RunCatconv({"--drive", "C=" + c.current, "--drive", "E=" + medium, "--", "E"}, c.dir);
      EXPECT_EQ(r.status, 255);
      ParseResult p = ParseReports(r.err);
      ASSERT_TRUE(p.ok()) << p.error;
      ASSERT_GE(p.reports.size(), 1u) << r.err;
      EXPECT_EQ(p.reports[0].dosFunction, onTheDrive ? 0x3D : 0x3C);
      EXPECT_EQ(p.reports[0].dosCode, 5);
    }
  }
  if (haveDevice) {
    EXPECT_EQ(ReadHostFile(backing), disc);
  } else {
    GTEST_SKIP() << "no loop device or no device node could be made here: sockets alone";
  }
}

}  // namespace
}  // namespace faults
