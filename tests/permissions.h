// Who may read and write a file, by the kernel's rules, from its owner,
// group, mode and access ACL: the owner's entry; else a named user's entry
// within the mask; else the union of the matching group entries (the owning
// group's and named groups') within the mask; else the others'.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Fileaccess {
  uid_t uid = 0;
  gid_t gid = 0;
  unsigned mode = 0;                         // the permission bits
  std::vector<std::array<unsigned, 3>> acl;  // tag, permissions, id of each entry; empty: none
};

// The entries of an access ACL as the kernel keeps it: a 4-byte version,
// then a 2-byte tag, 2-byte permissions and a 4-byte id each, little-endian.
inline std::vector<std::array<unsigned, 3>> aclentries(const std::string& bytes) {
  std::vector<std::array<unsigned, 3>> entries;
  auto word = [&](size_t at, int size) {
    unsigned value = 0;
    for (int n = size - 1; n >= 0; --n) value = value * 256 + static_cast<unsigned char>(bytes[at + size_t(n)]);
    return value;
  };
  for (size_t at = 4; at + 8 <= bytes.size(); at += 8) entries.push_back({word(at, 2), word(at + 2, 2), word(at + 4, 4)});
  return entries;
}

// The file's access as it is now (not following a symlink).
inline Fileaccess fileaccess(const std::string& path) {
  Fileaccess file;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return file;
  file.uid = st.st_uid;
  file.gid = st.st_gid;
  file.mode = st.st_mode & 0777;
  char buffer[4096];
  ssize_t n = lgetxattr(path.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
  if (n > 0) file.acl = aclentries(std::string(buffer, size_t(n)));
  return file;
}

// What a user with the given groups may do with the file, as mode bits 0
// to 7 (4 read, 2 write).
inline unsigned permitted(const Fileaccess& file, uid_t uid, const std::vector<gid_t>& groups) {
  unsigned owner = (file.mode >> 6) & 7, group = (file.mode >> 3) & 7, other = file.mode & 7, mask = 7;
  for (const auto& entry : file.acl) {
    if (entry[0] == 0x01) owner = entry[1];
    if (entry[0] == 0x04) group = entry[1];
    if (entry[0] == 0x10) mask = entry[1];
    if (entry[0] == 0x20) other = entry[1];
  }
  if (uid == file.uid) return owner;
  for (const auto& entry : file.acl)
    if (entry[0] == 0x02 && entry[2] == uid) return entry[1] & mask;
  auto member = [&](gid_t g) {
    for (gid_t own : groups)
      if (own == g) return true;
    return false;
  };
  bool matched = member(file.gid);
  unsigned union_ = matched ? group : 0;
  for (const auto& entry : file.acl)
    if (entry[0] == 0x08 && member(entry[2])) {
      matched = true;
      union_ |= entry[1];
    }
  return matched ? union_ & mask : other;
}

// An old pay file's access ACL: the owner rw, user 65534 r, the owning
// group r, mask r, others nothing; as the kernel keeps it (little-endian
// version 2, then tag, permissions, id for each entry, sorted).
inline std::string oldacl() {
  std::string acl;
  auto put = [&](uint32_t value, int bytes) {
    for (int n = 0; n < bytes; ++n) acl += char((value >> (8 * n)) & 0xff);
  };
  put(2, 4);
  const uint32_t any = 0xffffffff;
  const uint32_t entries[][3] = {{0x01, 6, any}, {0x02, 4, 65534}, {0x04, 4, any}, {0x10, 4, any}, {0x20, 0, any}};
  for (const auto& entry : entries) {
    put(entry[0], 2);
    put(entry[1], 2);
    put(entry[2], 4);
  }
  return acl;
}
