#include "platform/windows_names.h"

#include <vector>

#include "platform/cp932.h"

namespace platform::windows {

bool IsDeviceName(std::string_view name) {
  // The system compares the name up to its first dot, without trailing
  // blanks and dots, in any letter case: "nul", "NUL.trk" and "Con .x.trk"
  // all name a device.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper(stem);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" ||
      upper == "CONIN$" || upper == "CONOUT$") {
    return true;
  }
  return upper.size() == 4 &&
         (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '0' && upper[3] <= '9';
}

bool IsPlainFileName(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto b = static_cast<unsigned char>(name[i]);
    if (cp932::IsLeadByte(b)) {
      ++i;  // a trail byte 0x5C is part of a character, no separator
    } else if (b == '/' || b == '\\' || b == ':' || b == 0) {
      // A colon would name a drive ("c:x.trk" lands in drive C's current
      // folder) or a stream of another file.
      return false;
    }
  }
  return !IsDeviceName(name);
}

std::string JoinFullPath(std::string_view folder, std::string_view name) {
  auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
  auto isDrive = [](std::string_view p) {
    return p.size() >= 2 && p[1] == ':' &&
           ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
  };
  // The path to resolve, and how much of its start is its root ("C:\\",
  // "\\\\server\\share\\"), which ".." never leaves.
  std::string path;
  if (isDrive(name) && name.size() > 2 && isSeparator(name[2])) {
    path = name;  // C:\x
  } else if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1])) {
    path = name;  // \\server\share\x
  } else if (!name.empty() && isSeparator(name[0])) {
    // \x: the root of the working folder's drive.
    path = std::string(folder.substr(0, isDrive(folder) ? 2 : 0));
    path += name;
  } else {
    path = folder;
    path += '\\';
    path += name;  // "c:x" too: never a drive's current folder
  }
  std::size_t root = 0;
  if (isDrive(path)) {
    root = 3;
  } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    // Server and share: the root ends after the second part.
    root = 2;
    for (int part = 0; part < 2 && root < path.size(); ++part) {
      while (root < path.size() && !isSeparator(path[root])) ++root;
      if (root < path.size()) ++root;
    }
  }
  std::string out;
  for (std::size_t i = 0; i < root && i < path.size(); ++i) {
    out += isSeparator(path[i]) ? '\\' : path[i];
  }
  if (out.size() < root) out += '\\';
  const std::size_t rootSize = out.size();
  // Where each part kept in `out` begins: ".." cuts back to the last one (a
  // search for the last backslash could stop at a trail byte 0x5C).
  std::vector<std::size_t> partStarts;
  bool trailing = false;
  std::size_t i = root;
  while (i < path.size()) {
    // One part, up to a separator that is no Shift-JIS trail byte.
    std::size_t begin = i;
    while (i < path.size() && !isSeparator(path[i])) {
      bool pair = cp932::IsLeadByte(static_cast<unsigned char>(path[i])) &&
                  i + 1 < path.size();
      i += pair ? 2u : 1u;
    }
    std::string_view part(path.data() + begin, i - begin);
    trailing = i < path.size();
    if (trailing) ++i;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!partStarts.empty()) {
        out.resize(partStarts.back());
        partStarts.pop_back();
      }
      continue;
    }
    partStarts.push_back(out.size());
    out += part;
    out += '\\';
  }
  if (out.size() > rootSize && !trailing) out.pop_back();
  return out;
}

std::u16string ExtendedLengthPath(std::u16string_view fullPath) {
  if (fullPath.starts_with(u"\\\\?\\") || fullPath.starts_with(u"\\\\.\\")) {
    return std::u16string(fullPath);  // extended already, or a device
  }
  if (fullPath.starts_with(u"\\\\")) {
    return u"\\\\?\\UNC\\" + std::u16string(fullPath.substr(2));
  }
  if (fullPath.size() >= 3 && fullPath[1] == u':' && fullPath[2] == u'\\') {
    return u"\\\\?\\" + std::u16string(fullPath);
  }
  return std::u16string(fullPath);
}

bool VolumeKeepsOwners(std::uint32_t fileSystemFlags) {
  return (fileSystemFlags & PersistentAclsFlag) != 0;
}

}  // namespace platform::windows
