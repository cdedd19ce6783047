// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace.h"

#include <cstdlib>
#include <filesystem>

namespace faults {

Workspace::Workspace(bool image) : collection_(StandardCollection()), root_(dir_.Path()) {
  source_ = root_ + "/medium";
  std::filesystem::create_directory(source_);
  WriteCollection(collection_, source_, root_);
  if (image) {
    const std::string iso = root_ + "/medium.iso";
    const std::string command =
        "xorriso -as mkisofs -quiet -R -J -o '" + iso + "' '" + source_ + "' >/dev/null 2>&1";
    ok_ = std::system(command.c_str()) == 0 && HostFileExists(iso);
    if (ok_) image_ = ReadHostFile(iso);
    source_ = iso;
  }
}

Workspace::~Workspace() = default;

Workspace::Case Workspace::NewCase(const std::string& name) const {
  Case c{root_ + "/" + name, root_ + "/" + name + "/current"};
  std::filesystem::create_directories(c.current);
  WriteHostFile(c.current + "/malvorin.dat", collection_.exemptions);
  return c;
}

std::vector<std::string> Workspace::Args(const Case& c, const std::vector<std::string>& options,
                                         const std::vector<std::string>& words) const {
  std::vector<std::string> args = {"--drive", "C=" + c.current, "--drive", "E=" + source_};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("--");
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

std::optional<std::string> Workspace::Copy(const Case& c, size_t i) const {
  std::string path = c.current + "/" + collection_.catalogues[i].target;
  if (!HostFileExists(path)) return std::nullopt;
  return ReadHostFile(path);
}

bool Workspace::SourceUnchanged() const {
  if (!image_.empty()) return ReadHostFile(source_) == image_;
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(source_)) {
    (void)e;
    ++entries;
  }
  if (entries != collection_.catalogues.size() + 1) return false;
  if (ReadHostFile(source_ + "/DIR") != collection_.list) return false;
  for (const Catalogue& cat : collection_.catalogues)
    if (ReadHostFile(source_ + "/" + cat.source) != cat.content) return false;
  return true;
}

}  // namespace faults
