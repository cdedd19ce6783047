// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/disc_images.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "dos/code_page.h"

extern char** environ;

namespace image_test {

bool RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const char* KindName(ImageKind kind) {
  switch (kind) {
    case ImageKind::kPlainLevel1:
      return "PlainLevel1";
    case ImageKind::kJoliet:
      return "Joliet";
    case ImageKind::kRockRidge:
      return "RockRidge";
    case ImageKind::kRockRidgeAndJoliet:
      return "RockRidgeAndJoliet";
  }
  return "?";
}

bool HaveXorriso() {
  static const bool have = RunTool({"xorriso", "-version"});
  return have;
}

void WriteSampleCatalogues(const support::TempDir& tree) {
  tree.Write("pictures.dir", "1 \\PICS\\A.PCX\r\n5  \\PICS\\B.PCX\r\n-3\t\\PICS\\C.PCX\r\n");
  tree.Write("Sounds.Dir", "7 \\SND\\X.VOC\r\n72 \\SND\\Y.VOC\r\n\x1A");
  tree.Write("Sub/Texts.Dir", "2 \\TXT\\README.TXT\r\n");
}

std::string SampleRuns::FreshDirectory() {
  const std::string cwd = work_.Path("run" + std::to_string(++runs_));
  std::filesystem::create_directories(cwd + "/SUB");
  WriteHostFile(cwd + "/malvorin.dat", "5\r\n");
  return cwd;
}

support::CommandOutcome SampleRuns::Run(const std::string& drive, std::string* trace) {
  const std::string cwd = FreshDirectory();
  support::CommandOutcome outcome =
      support::RunCatconv(cwd, {"--trace", cwd + ".trace", "--drive", "E=" + drive, "E"});
  if (trace != nullptr) *trace = ReadHostFile(cwd + ".trace");
  return outcome;
}

bool BuildImage(const std::string& treePath, ImageKind kind, const std::string& imagePath) {
  // xorriso would add a session to an image that is already there.
  std::error_code ignored;
  std::filesystem::remove(imagePath, ignored);
  std::vector<std::string> args = {"xorriso", "-report_about", "SORRY", "-outdev", imagePath};
  switch (kind) {
    case ImageKind::kPlainLevel1:
      args.insert(args.end(),
                  {"-rockridge", "off", "-joliet", "off", "-compliance", "iso_9660_level=1"});
      break;
    case ImageKind::kJoliet:
      args.insert(args.end(), {"-rockridge", "off", "-joliet", "on"});
      break;
    case ImageKind::kRockRidge:
      args.insert(args.end(), {"-rockridge", "on", "-joliet", "off"});
      break;
    case ImageKind::kRockRidgeAndJoliet:
      args.insert(args.end(), {"-rockridge", "on", "-joliet", "on"});
      break;
  }
  args.insert(args.end(), {"-map", treePath, "/"});
  return RunTool(args);
}

bool BuildDeepImage(const std::string& treePath, const std::string& imagePath) {
  return RunTool({"genisoimage", "-quiet", "-R", "-o", imagePath, treePath});
}

namespace {

// The name with each character below U+0100 as its one Latin-1 byte.
std::string Latin1Of(const std::string& utf8) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    const std::optional<char32_t> c = dos::NextUtf8(utf8, &at);
    if (!c || *c > 0xFF) throw std::runtime_error("no Latin-1 name for " + utf8);
    out += static_cast<char>(*c);
  }
  return out;
}

}  // namespace

bool BuildUdfImage(const std::string& treePath, const std::string& revision,
                   const std::string& media, const std::string& imagePath) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::remove(imagePath, ignored);
  if (!RunTool({"mkudffs", "--new-file", "--blocksize=2048", "--media-type=" + media,
                "--udfrev=" + revision, "--uuid=0123456789abcdef", imagePath, "20000"})) {
    return false;
  }
  // udfclient records each byte of a name as a character of its own, as Latin-1: it is given
  // the tree under Latin-1 names, so that the disc holds the characters of the tree's names.
  const std::string names = imagePath + ".names";
  fs::remove_all(names, ignored);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(treePath)) {
    fs::path copy = names;
    for (const fs::path& part : fs::relative(entry.path(), treePath)) copy /= Latin1Of(part);
    if (entry.is_directory()) {
      fs::create_directories(copy);
    } else {
      fs::create_directories(copy.parent_path());
      fs::copy_file(entry.path(), copy);
    }
  }
  // udfclient shows each volume as a directory named by its set, volume and file set; mput
  // copies a directory with all it holds.
  const std::string script =
      "cd \"$1\" && { echo 'cd 0123456789abcdefLinuxUDF:LinuxUDF:LinuxUDF:LinuxUDF';"
      " for e in *; do echo \"mput \\\"$e\\\"\"; done; echo quit; }"
      " | udfclient -b 2048 -W \"$2\"";
  const bool made = RunTool({"sh", "-c", script, "sh", names, imagePath});
  fs::remove_all(names, ignored);
  return made;
}

bool MakeMedia(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"python3", CATCONV_SOURCE_DIR "/tests/media/make_media.py"};
  command.insert(command.end(), args.begin(), args.end());
  return RunTool(command);
}

std::string Ucs2(const std::string& name) {
  std::string out;
  for (char c : name) out += {'\0', c};
  return out;
}

uint32_t DirectoryExtent(const std::string& bytes, const std::string& name, uint32_t descriptor) {
  // The root's record lies 156 bytes into the volume descriptor; a record's extent starts 2
  // bytes into it, least significant byte first.
  auto extentAt = [&](size_t record) {
    uint32_t lsn = 0;
    for (int i = 3; i >= 0; --i) lsn = lsn << 8 | static_cast<uint8_t>(bytes.at(record + 2 + i));
    return lsn;
  };
  const uint32_t root = extentAt(size_t{descriptor} * 2048 + 156);
  if (name.empty()) return root;
  for (size_t at = size_t{root} * 2048; bytes.at(at) != 0; at += static_cast<uint8_t>(bytes[at])) {
    if (bytes.substr(at + 33, static_cast<uint8_t>(bytes[at + 32])) == name) return extentAt(at);
  }
  throw std::runtime_error("no directory " + name + " in the root");
}

std::string ReadAll(dos::OpenFile& file) {
  std::string bytes;
  uint8_t buffer[128];
  while (true) {
    dos::ErrorOr<uint16_t> n = file.Read(buffer, sizeof buffer);
    if (n.IsError() || n.Value() == 0) return bytes;
    bytes.append(reinterpret_cast<const char*>(buffer), n.Value());
  }
}

std::string Opened(dos::Drive& drive, const dos::DosParts& parts) {
  dos::ErrorOr<std::unique_ptr<dos::OpenFile>> file = drive.Open(parts);
  if (file.IsError()) return "error " + std::to_string(static_cast<int>(file.Error()));
  return ReadAll(*file.Value());
}

}  // namespace image_test
