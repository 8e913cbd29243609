// POSIX names: how a path of the list files and a track file's name are
// opened, and how a name is shown.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/cp932.h"
#include "platform/platform.h"

namespace platform {
namespace {

// The byte form of a list path: every byte 0x5C that is not the second byte
// of a double-byte character becomes '/'.
std::string ByteForm(std::string_view listPath) {
  std::string out(listPath);
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<unsigned char>(out[i]);
    if (cp932::IsLeadByte(b)) {
      ++i;  // its trail byte is copied as it is
    } else if (b == 0x5C) {
      out[i] = '/';
    }
  }
  return out;
}

// True when the path names an entry of any kind (a dangling link included).
bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string NativeInputPath(std::string_view listPath) {
  std::string bytes = ByteForm(listPath);
  if (cp932::IsAscii(listPath) ||
      listPath.find('\0') != std::string_view::npos ||
      !cp932::ToUtf8(listPath)) {
    return bytes;
  }
  // The parts of the byte form are whole characters: each decodes alone.
  std::string out;
  bool beyondExisting = false;  // an earlier part exists in neither form
  for (std::size_t start = 0;;) {
    std::size_t end = bytes.find('/', start);
    std::string_view part = std::string_view(bytes).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    if (cp932::IsAscii(part)) {
      out += part;
    } else {
      std::string utf8 = *cp932::ToUtf8(part);
      if (beyondExisting || EntryExists(out + utf8)) {
        out += utf8;
      } else if (EntryExists(out + std::string(part))) {
        out += part;
      } else {
        beyondExisting = true;
        out += utf8;
      }
    }
    if (end == std::string::npos) break;
    out += '/';
    start = end + 1;
  }
  return out;
}

std::optional<std::string> NativeTrackFileName(std::string_view name) {
  std::string kept(name);
  std::size_t alone = cp932::LeadByteLeftAlone(name, ".trk");
  if (alone != std::string::npos) kept.erase(alone, 1);
  return cp932::ToUtf8(kept);
}

bool IsPlainFileName(std::string_view name) {
  return name.find_first_of(std::string_view("/\0", 2)) ==
         std::string_view::npos;
}

std::string FullPathName(std::string_view name) {
  std::error_code ec;
  std::filesystem::path p{std::string(name)};
  std::filesystem::path full = std::filesystem::absolute(p, ec);
  if (ec) full = p;
  return full.lexically_normal().string();
}

}  // namespace platform
