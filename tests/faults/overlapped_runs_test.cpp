// Whole runs on catalogues of many host buffers: with the host's reads and writes on the
// machine's worker, the copies, the trace, the reports and the status are byte for byte those
// of a run without it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "collection.h"
#include "tool/catconv.h"

namespace faults {
namespace {

struct Outcome {
  int status = -1;
  std::string out, err, trace;
  std::vector<std::string> copies;
};

// Catalogues of about 10 KB to 1.3 MB: lines of the kinds a real one holds, some texts past
// the 80 characters that are kept, exempt and negative numbers.
Collection ManyBuffers() {
  Collection c;
  c.exemptions = "5\r\n  12 the title page\r\n71\r\n";
  const int lines[] = {30000, 1700, 9000, 250, 2000};
  for (int k = 0; k < 5; ++k) {
    const std::string name = "CAT" + std::to_string(k) + ".DIR";
    Catalogue cat{name, name, name, "", ""};
    for (int i = 0; i < lines[k]; ++i) {
      std::ostringstream text;
      text << "\\PICS\\SUB" << i % 17 << "\\FILE" << k << "X" << i << ".PCX";
      if (i % 997 == 5) text << " " << std::string(40 + i % 50, 'D');
      const long n = i % 41 == 3 ? -(i % 90) - 1 : (i * 7 + k) % 90;
      cat.content +=
          std::to_string(n) + std::string(1 + i % 3, i % 5 ? ' ' : '\t') + text.str() + "\r\n";
    }
    c.list += name + "\r\n";
    c.catalogues.push_back(cat);
  }
  return c;
}

Outcome RunOnce(const std::string& medium, const Collection& col, bool overlapped, bool traced) {
  const std::string dir = MakeTempDir();
  const std::string current = dir + "/current";
  std::filesystem::create_directory(current);
  WriteHostFile(current + "/malvorin.dat", col.exemptions);
  WriteHostFile(dir + "/stdin", "");
  dos::MachineConfig config;
  config.drives['C'] = current;
  config.drives['E'] = medium;
  config.commandTail = "E";
  config.overlapHostIo = overlapped;
  if (traced) config.tracePath = dir + "/trace";
  config.hostStdin = ::open((dir + "/stdin").c_str(), O_RDONLY | O_CLOEXEC);
  config.hostStdout = ::open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  config.hostStderr = ::open((dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  Outcome o;
  {
    dos::Machine machine(config);
    o.status = tool::RunProgram(machine);
  }
  for (int fd : {config.hostStdin, config.hostStdout, config.hostStderr}) ::close(fd);
  o.out = ReadHostFile(dir + "/stdout");
  o.err = ReadHostFile(dir + "/stderr");
  if (traced) o.trace = ReadHostFile(dir + "/trace");
  for (const Catalogue& cat : col.catalogues) {
    const std::string path = current + "/" + cat.target;
    o.copies.push_back(HostFileExists(path) ? ReadHostFile(path) : "(none)");
  }
  std::filesystem::remove_all(dir);
  return o;
}

TEST(OverlappedRuns, AreTheRunsWithoutTheWorkerByteForByte) {
  const Collection col = ManyBuffers();
  const std::string medium = MakeTempDir();
  WriteCollection(col, medium, medium);
  for (bool traced : {false, true}) {
    const Outcome inTurn = RunOnce(medium, col, false, traced);
    const Outcome overlapped = RunOnce(medium, col, true, traced);
    ASSERT_EQ(inTurn.status, 0) << inTurn.err;
    EXPECT_EQ(overlapped.status, inTurn.status);
    EXPECT_EQ(overlapped.out, inTurn.out);
    EXPECT_EQ(overlapped.err, inTurn.err);
    EXPECT_TRUE(overlapped.trace == inTurn.trace) << "the traces differ";
    for (size_t k = 0; k < col.catalogues.size(); ++k) {
      EXPECT_TRUE(overlapped.copies[k] == inTurn.copies[k]) << col.catalogues[k].target;
      EXPECT_GT(inTurn.copies[k].size(), col.catalogues[k].content.size() / 2);
    }
  }
  std::filesystem::remove_all(medium);
}

}  // namespace
}  // namespace faults
