// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scratch directory holding the standard collection as drive E, and one directory per run
// of the command with its own current directory (drive C) and standard files.
#include <optional>
#include <string>
#include <vector>

#include "collection.h"
#include "support/temp_dir.h"

namespace faults {

class Workspace {
 public:
  // With image, drive E is an ISO 9660 image (Rock Ridge and Joliet) of the medium's files,
  // made with xorriso; ok() tells whether that worked.
  explicit Workspace(bool image = false);
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  struct Case {
    std::string dir;      // the run's standard files and trace
    std::string current;  // drive C: malvorin.dat and the copies
  };

  const Collection& collection() const { return collection_; }
  const std::string& source() const { return source_; }
  bool ok() const { return ok_; }

  // A fresh case: its current directory holds only malvorin.dat.
  Case NewCase(const std::string& name) const;
  // The command line of a run of the collection from drive E: options, then the tail E (or the
  // words given).
  std::vector<std::string> Args(const Case& c, const std::vector<std::string>& options,
                                const std::vector<std::string>& words = {"E"}) const;
  // The copy of catalogue i, if the run made one.
  std::optional<std::string> Copy(const Case& c, size_t i) const;
  // Whether the medium still holds exactly what was written to it.
  bool SourceUnchanged() const;

 private:
  Collection collection_;
  support::TempDir dir_{"faults"};
  std::string root_;
  std::string source_;
  std::string image_;  // the image's bytes, when drive E is one
  bool ok_ = true;
};

}  // namespace faults
