#include "export/map_folder.h"

#include <utility>

#include "map/html_map.h"
#include "messages/trkexport_text.h"

namespace trkexport {
namespace {

#ifdef _WIN32
constexpr char PathSeparators[] = "/\\";
#else
constexpr char PathSeparators[] = "/";
#endif

// The name's last component has no extension: "maps/roads", "maps/", ".x".
bool HasNoExtension(std::string_view name) {
  const std::size_t part = name.find_last_of(PathSeparators);
  const std::string_view last =
      part == std::string_view::npos ? name : name.substr(part + 1);
  const std::size_t dot = last.rfind('.');
  return dot == std::string_view::npos || dot == 0;
}

// How much of index.html is read for its mark: the head, before the style
// sheets.
constexpr std::size_t MarkReach = 64 * 1024;

}  // namespace

std::optional<Format> FormatOfName(std::string_view name) {
  if (HasNoExtension(name)) return std::nullopt;
  const std::size_t part = name.find_last_of(PathSeparators);
  const std::string_view last =
      part == std::string_view::npos ? name : name.substr(part + 1);
  std::string extension(last.substr(last.rfind('.') + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::pair<const char*, Format> extensions[] = {
      {"gpx", Format::Gpx},      {"geojson", Format::GeoJson},
      {"json", Format::GeoJson}, {"svg", Format::Svg},
      {"html", Format::Html},    {"gpkg", Format::GeoPackage},
      {"kml", Format::Kml}};
  for (const auto& [text, format] : extensions) {
    if (extension == text) return format;
  }
  return std::nullopt;
}

OutputChoice ChooseOutput(std::string_view name, std::optional<Format> asked,
                          platform::PathKind kind, bool madeByTrkexport) {
  OutputChoice choice;
  const bool ours = kind == platform::PathKind::Folder && madeByTrkexport;
  const bool folderName = HasNoExtension(name) || ours;
  if (asked) {
    choice.format = asked;
  } else {
    choice.format = folderName ? Format::Html : FormatOfName(name);
  }
  if (choice.format != Format::Html) return choice;
  choice.folder = folderName || kind == platform::PathKind::Folder;
  if (!choice.folder || ours || kind == platform::PathKind::Missing) {
    return choice;
  }
  choice.refusal = messages::Line(kind == platform::PathKind::Folder
                                      ? messages::ExportText::NotOurFolder
                                      : messages::ExportText::NotAFolder,
                                  {name});
  return choice;
}

bool IsMapFolder(std::string_view name) {
  std::string index(name);
  if (index.find_last_of(PathSeparators) + 1 != index.size()) index += '/';
  index += "index.html";
  platform::OpenResult opened = platform::OpenInputByUtf8Name(index);
  if (opened.error != platform::SystemError::None) return false;
  std::string head(MarkReach, '\0');
  std::size_t have = 0;
  while (have < head.size()) {
    platform::TransferResult got =
        platform::ReadSome(opened.file, head.data() + have, head.size() - have);
    if (got.error != platform::SystemError::None || got.count == 0) break;
    have += got.count;
  }
  static_cast<void>(platform::CloseFile(opened.file));
  head.resize(have);
  return head.find(maps::MapFolderMark) != std::string::npos;
}

bool MapFolderFiles::Write(std::string_view name, std::string_view text) {
  std::string path = folder_ + "/parts";
  auto fail = [&](platform::SystemError error, std::string file) {
    failedName_ = std::move(file);
    failure_ = error;
    return false;
  };
  if (!made_) {
    if (platform::SystemError refused = platform::CreateFolderByUtf8Name(path);
        refused != platform::SystemError::None) {
      return fail(refused, path);
    }
    made_ = true;
  }
  path += '/';
  path += name;
  platform::OpenResult created = platform::CreateFileByUtf8Name(path);
  if (created.error != platform::SystemError::None) {
    return fail(created.error, path);
  }
  platform::TransferResult wrote =
      platform::WriteAll(created.file, text.data(), text.size());
  // Not synced one by one: a file's sync waits for the disk, and a part
  // costs more waiting than writing; the folder is renamed into place only
  // once every file is written and closed.
  platform::SystemError synced = wrote.error;
  platform::SystemError closed = platform::CloseFile(created.file);
  if (synced != platform::SystemError::None) return fail(synced, path);
  if (closed != platform::SystemError::None) return fail(closed, path);
  return true;
}

}  // namespace trkexport
