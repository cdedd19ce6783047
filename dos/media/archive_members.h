// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files of an archive that a sheet in it may name, found as on a host folder: by the path
// the sheet gives from its own folder, and where no name matches exactly, case aside, then by
// the name's last part in the sheet's folder (sheets written on Windows); found only when
// exactly one file matches. While the sheet is first read, to learn which files it names, each
// file found stands in as an empty file of its size; afterwards it is the file unpacked.
#include <cstdint>
#include <string>
#include <vector>

namespace dos {

class ArchiveMembers {
 public:
  struct Member {
    std::string name;  // as the archive names it
    uint64_t size = 0;
    bool named = false;  // a sheet named it
    int fd = -1;         // unpacked, or standing in
  };

  ArchiveMembers() = default;
  ~ArchiveMembers();
  ArchiveMembers(ArchiveMembers&& other) noexcept : members_(std::move(other.members_)) {
    other.members_.clear();
  }
  ArchiveMembers& operator=(ArchiveMembers&&) = delete;

  void Add(const std::string& name, uint64_t size) { members_.push_back({name, size}); }
  std::vector<Member>& All() { return members_; }

  // The open file (not handed over) of the member that a sheet at `sheet` in the archive
  // names as `named`; -1 when none or several match. The member is marked as named.
  int Find(const std::string& sheet, const std::string& named) const;

  // Every member found from here on stands in as an empty file of its size, until
  // EndStandIns closes them.
  void BeginStandIns() { standIns_ = true; }
  void EndStandIns();

 private:
  const Member* Resolve(const std::string& sheet, const std::string& named) const;

  mutable std::vector<Member> members_;
  bool standIns_ = false;
};

}  // namespace dos
