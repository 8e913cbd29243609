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

std::u16string FullPathIn(std::u16string_view folder, std::u16string_view name,
                          DriveFolder driveFolder) {
  auto isSeparator = [](char16_t c) { return c == u'\\' || c == u'/'; };
  auto isLetter = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  };
  auto upper = [](char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
  };
  auto isDrive = [&](std::u16string_view p) {
    return p.size() >= 2 && p[1] == u':' && isLetter(p[0]);
  };
  auto isDriveRoot = [&](std::u16string_view p) {
    return isDrive(p) && p.size() >= 3 && isSeparator(p[2]);
  };
  auto isServer = [&](std::u16string_view p) {
    return p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1]);
  };
  if (name.empty()) return {};
  if (isServer(name) && name.size() >= 3 &&
      (name[2] == u'.' || name[2] == u'?') &&
      (name.size() == 3 || isSeparator(name[3]))) {
    return std::u16string(name);  // a device path: no folder applies
  }
  // The folder without its extended-length prefix: the names join to it as
  // to any full path.
  std::u16string base(folder);
  if (base.starts_with(u"\\\\?\\UNC\\")) {
    base.erase(1, 6);  // "\\?\UNC\srv" to "\\srv"
  } else if (base.starts_with(u"\\\\?\\")) {
    base.erase(0, 4);
  }
  std::u16string path;
  if (isDriveRoot(name) || isServer(name)) {
    path = name;
  } else if (isSeparator(name[0])) {
    // From the root of the folder's drive, or of its share.
    if (isDrive(base)) {
      path = base.substr(0, 2);
    } else {
      std::size_t end = 2;
      for (int part = 0; part < 2 && end < base.size(); ++part) {
        if (part == 1) ++end;
        while (end < base.size() && !isSeparator(base[end])) ++end;
      }
      path = base.substr(0, end);
    }
    path += name;
  } else if (isDrive(name) &&
             !(isDrive(base) && upper(base[0]) == upper(name[0]))) {
    // Another drive's own folder, which the system keeps apart from the
    // working folder; its root when it keeps none.
    const char16_t drive = upper(name[0]);
    std::u16string own =
        driveFolder != nullptr ? driveFolder(drive) : std::u16string();
    if (!isDriveRoot(own) || upper(own[0]) != drive) {
      own = std::u16string{drive, u':', u'\\'};
    }
    path = own;
    if (name.size() > 2) path += u'\\' + std::u16string(name.substr(2));
  } else {
    // "C:x" on the folder's drive, or "x": in the folder; "C:" is the
    // folder itself.
    std::u16string_view rest = isDrive(name) ? name.substr(2) : name;
    path = base;
    if (!rest.empty()) path += u'\\' + std::u16string(rest);
  }
  // The root, which ".." never leaves: "C:\", "\\srv\share\".
  std::size_t root = 0;
  if (isDriveRoot(path)) {
    root = 3;
  } else if (isServer(path)) {
    root = 2;
    for (int part = 0; part < 2 && root < path.size(); ++part) {
      while (root < path.size() && !isSeparator(path[root])) ++root;
      if (root < path.size()) ++root;
    }
  }
  std::u16string out;
  for (std::size_t i = 0; i < root && i < path.size(); ++i) {
    out += isSeparator(path[i]) ? u'\\' : path[i];
  }
  if (out.size() < root || (root > 0 && out.back() != u'\\')) out += u'\\';
  const std::size_t rootSize = out.size();
  std::vector<std::size_t> partStarts;
  bool trailing = false;
  std::size_t i = root;
  while (i < path.size()) {
    std::size_t begin = i;
    while (i < path.size() && !isSeparator(path[i])) ++i;
    std::u16string_view part(path.data() + begin, i - begin);
    trailing = i < path.size();
    if (trailing) ++i;
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      if (!partStarts.empty()) {
        out.resize(partStarts.back());
        partStarts.pop_back();
      }
      continue;
    }
    partStarts.push_back(out.size());
    out += part;
    out += u'\\';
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
