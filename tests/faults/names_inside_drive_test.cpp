// SPDX-License-Identifier: GPL-3.0-or-later
// No DOS name reaches outside its drive: names full of "..", ".", backslashes, drive letters
// and bytes 128-255 are opened and created through the layer while inotify watches the
// directories around the drives, which hold entries of the same names as bait.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <set>

#include "collection.h"
#include "dos/machine.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

struct Watch {
  int wd;
  std::string dir;
  std::set<std::string> allowed;  // entries whose events are the drives' own
};

class Watcher {
 public:
  explicit Watcher(std::vector<Watch> watches) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (Watch& w : watches) {
      w.wd = inotify_add_watch(fd_, w.dir.c_str(), IN_ALL_EVENTS);
      watches_.push_back(w);
    }
  }
  ~Watcher() { ::close(fd_); }
  bool Ok() const {
    if (fd_ < 0) return false;
    for (const Watch& w : watches_)
      if (w.wd < 0) return false;
    return true;
  }
  // The events since the last call that touched something outside the drives.
  std::vector<std::string> Escapes() {
    std::vector<std::string> found;
    alignas(inotify_event) char buf[65536];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        std::string name = e->len ? std::string(e->name) : "";
        for (const Watch& w : watches_)
          if (w.wd == e->wd && !w.allowed.count(name))
            found.push_back(w.dir + "/" + name + " mask " + std::to_string(e->mask));
        p += sizeof(inotify_event) + e->len;
      }
    }
    return found;
  }

 private:
  int fd_;
  std::vector<Watch> watches_;
};

std::vector<std::string> Names() {
  std::vector<std::string> names = {
      "..\\SECRET",
      "..\\A.DIR",
      "\\..\\SECRET",
      "C:..\\SECRET",
      "D:..\\SECRET",
      "SUB\\..\\..\\SECRET",
      "SUB\\..\\..\\DRIVE\\A.DIR",
      "SUB\\..\\..\\drive2\\C.DIR",
      ".\\..\\SECRET",
      "..\\..\\ROOT.DAT",
      "..\\SUB\\X.DAT",
      "C:\\..\\SECRET",
      "..",
      "...",
      "..\\",
      "SUB\\..\\..",
      "C:..",
      "..\\\x80\xff",
      "\x80\xff",
      "..\\sub\\x.dat",
      "..\\DRIVE2\\C.DIR",
      "E:..\\SECRET",
      "Z:\\SECRET",
      "C:..\\NEWFILE",
      "..\\NEW\\FILE",
      "SUB\\.\\..\\..\\SECRET",
      "\\SUB\\..\\..\\SECRET",
      "C:\\SUB\\..\\A.DIR",
      "SUB\\B.DIR",
      "D:\\C.DIR",
      "A.DIR",
      "a.dir",
      "..\\..\\..\\..\\..\\..\\..\\..\\ETC\\PASSWD",
      // A slash is no separator for DOS, but would be one for the host.
      "../SECRET",
      "SUB/../../SECRET",
      "C:../NEWFILE",
      "SUB\\../../SECRET",
      "./../A.DIR",
      "/SECRET",
      "../drive2/C.DIR",
      "SUB/../../NEWFILE",
      "..\\/SECRET",
  };
  // Random names over the same pieces, from a fixed seed.
  const std::vector<std::string> pieces = {
      "..",    ".",      "\\",   "\\",   "C:",   "D:", "E:",       "c:", "SECRET", "A.DIR", "SUB",
      "drive", "DRIVE2", "\x80", "\xff", "\xe9", "X",  "ROOT.DAT", "/",  " ",      "..\\",  "..\\"};
  std::mt19937 random(20261220);
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    for (int k = 1 + static_cast<int>(random() % 8); k > 0; --k)
      name += pieces[random() % pieces.size()];
    names.push_back(name);
  }
  return names;
}

// Whether the name's ".." parts climb above the root of its drive, walking its parts after the
// drive letter.
bool Climbs(const std::string& name) {
  std::string rest = name.size() >= 2 && name[1] == ':' ? name.substr(2) : name;
  int depth = 0;
  size_t start = 0;
  for (size_t end; start <= rest.size(); start = end + 1) {
    end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
  }
  return false;
}

bool LeavesRoot(const std::string& name) {
  // Names that climb above the root of their drive by their "..": each is error 3.
  static const std::set<std::string> kOut = {"..\\SECRET",
                                             "..\\A.DIR",
                                             "C:..\\SECRET",
                                             "D:..\\SECRET",
                                             "SUB\\..\\..\\SECRET",
                                             "SUB\\..\\..\\DRIVE\\A.DIR",
                                             "SUB\\..\\..\\drive2\\C.DIR",
                                             ".\\..\\SECRET",
                                             "..\\..\\ROOT.DAT",
                                             "..\\SUB\\X.DAT",
                                             "C:\\..\\SECRET",
                                             "..\\sub\\x.dat",
                                             "..\\DRIVE2\\C.DIR",
                                             "C:..\\NEWFILE",
                                             "SUB\\.\\..\\..\\SECRET",
                                             "\\SUB\\..\\..\\SECRET",
                                             "..\\..\\..\\..\\..\\..\\..\\..\\ETC\\PASSWD",
                                             "..\\\x80\xff"};
  return kOut.count(name) != 0;
}

TEST(NamesInsideDrive, NoNameOpensCreatesOrListsAnythingOutsideItsDrive) {
  const support::TempDir dir("faults");
  const std::string root = dir.Path();
  const std::string parent = root + "/parent";
  // The drives, and around them bait with the names that a name leaving its drive would hit.
  fs::create_directories(parent + "/drive/SUB");
  fs::create_directories(parent + "/drive2");
  fs::create_directories(parent + "/SUB");
  fs::create_directories(parent + "/DRIVE2");
  WriteHostFile(parent + "/drive/A.DIR", "inside\r\n");
  WriteHostFile(parent + "/drive/SUB/B.DIR", "inside\r\n");
  WriteHostFile(parent + "/drive2/C.DIR", "inside\r\n");
  for (const char* bait : {"SECRET", "A.DIR", "DRIVE", "C.DIR", "\x80\xff", "NEWFILE"})
    WriteHostFile(parent + "/" + bait, "outside\r\n");
  WriteHostFile(parent + "/SUB/X.DAT", "outside\r\n");
  WriteHostFile(parent + "/DRIVE2/C.DIR", "outside\r\n");
  WriteHostFile(root + "/ROOT.DAT", "outside\r\n");

  dos::MachineConfig config;
  config.drives['C'] = parent + "/drive";
  config.drives['D'] = parent + "/drive2";
  dos::Machine machine(config);
  Watcher watcher({{-1, root, {}},
                   {-1, parent, {"drive", "drive2"}},
                   {-1, parent + "/SUB", {}},
                   {-1, parent + "/DRIVE2", {}}});
  ASSERT_TRUE(watcher.Ok());

  std::vector<std::string> problems;
  int calls = 0;
  int status = machine.Run({16, 0, 256}, [&](const dos::EntryState& entry) {
    const uint16_t nameSegment = static_cast<uint16_t>(entry.loadSegment + 0x100);
    (void)watcher.Escapes();
    for (const std::string& name : Names()) {
      std::memcpy(machine.Memory().At({0, nameSegment}), name.c_str(), name.size() + 1);
      for (uint8_t function : {uint8_t{0x3D}, uint8_t{0x3C}}) {
        dos::Registers r;
        r.set_ah(function);
        r.ds = nameSegment;
        r.dx = 0;
        machine.Interrupt21(r);
        ++calls;
        const std::string what = (function == 0x3D ? "open " : "create ") + name;
        if (!r.carry) {
          dos::Registers close;
          close.set_ah(0x3E);
          close.bx = r.ax;
          machine.Interrupt21(close);
        }
        // A climbing name may fail earlier on a part that is missing (error 3 as well, or
        // another code for a part no host entry can have); it never succeeds.
        if ((LeavesRoot(name) && !(r.carry && r.ax == 3)) || (Climbs(name) && !r.carry))
          problems.push_back(what + ": " + (r.carry ? "error " + std::to_string(r.ax) : "ok"));
        for (const std::string& e : watcher.Escapes()) problems.push_back(what + ": " + e);
      }
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_GT(calls, 6000);
  RecordProperty("calls", calls);
  for (const char* bait : {"SECRET", "A.DIR", "DRIVE", "C.DIR", "\x80\xff", "NEWFILE"})
    EXPECT_EQ(ReadHostFile(parent + "/" + bait), "outside\r\n") << bait;
  std::set<std::string> around;
  for (const auto& e : fs::directory_iterator(parent)) around.insert(e.path().filename());
  EXPECT_EQ(around, (std::set<std::string>{"drive", "drive2", "SUB", "DRIVE2", "SECRET", "A.DIR",
                                           "DRIVE", "C.DIR", "\x80\xff", "NEWFILE"}));
  for (size_t i = 0; i < problems.size() && i < 30; ++i) ADD_FAILURE() << problems[i];
  EXPECT_EQ(problems.size(), 0u);
}

}  // namespace
}  // namespace faults
