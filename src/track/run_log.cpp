#include "track/run_log.h"

#include <charconv>
#include <cstdio>

#include "platform/cp932.h"
#include "platform/platform.h"
#include "textio/diagnostics.h"
#include "track/output_folder.h"

namespace track {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr std::string_view DigestTag = "xxh3:";
constexpr std::size_t Columns = 9;

void AppendEscaped(std::string& out, unsigned char byte) {
  out += '%';
  out += HexDigits[byte >> 4];
  out += HexDigits[byte & 0xF];
}

bool EscapedInText(unsigned char byte) {
  return byte == '\t' || byte == '\r' || byte == '\n' || byte == '%';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

template <typename Number>
void AppendNumber(std::string& out, Number v) {
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

// The whole of `text` as a decimal number without sign or leading zero.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [ptr, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, 10);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// "YYYY-MM-DDThh:mm:ssZ", the digits' ranges not checked.
bool IsStartTime(std::string_view text) {
  constexpr std::string_view Form = "0000-00-00T00:00:00Z";
  if (text.size() != Form.size()) return false;
  for (std::size_t i = 0; i < Form.size(); ++i) {
    if (Form[i] == '0' ? (text[i] < '0' || text[i] > '9')
                       : text[i] != Form[i]) {
      return false;
    }
  }
  return true;
}

// A name column: no byte the log escapes stands bare in it, and every '%'
// begins an escape.
bool IsEscapedText(std::string_view text) {
  for (char c : text) {
    if (c == '\t' || c == '\r' || c == '\n') return false;
  }
  return UnescapeLogText(text).has_value();
}

std::string FormatDigest(const RoadFilesDigest& digest) {
  std::string out(DigestTag);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(digest.xxh3));
  out.append(hex, 16);
  out += ':';
  AppendNumber(out, digest.attributeSize);
  out += ':';
  AppendNumber(out, digest.arcSize);
  return out;
}

bool ParseDigest(std::string_view text, RoadFilesDigest& digest) {
  if (!text.starts_with(DigestTag)) return false;
  text.remove_prefix(DigestTag.size());
  if (text.size() < 17 || text[16] != ':') return false;
  for (char c : text.substr(0, 16)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  auto [ptr, ec] =
      std::from_chars(text.data(), text.data() + 16, digest.xxh3, 16);
  if (ec != std::errc()) return false;
  text.remove_prefix(17);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  return ParseNumber(text.substr(0, colon), digest.attributeSize) &&
         ParseNumber(text.substr(colon + 1), digest.arcSize);
}

// The parts of `line` between tabs.
std::vector<std::string_view> SplitColumns(std::string_view line) {
  std::vector<std::string_view> columns;
  for (;;) {
    const std::size_t tab = line.find('\t');
    columns.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return columns;
    line.remove_prefix(tab + 1);
  }
}

[[noreturn]] void FailOnLog(int number, std::string_view path,
                            platform::SystemError cause) {
  textio::FailRun(number,
                  textio::DiagnosticPlace{RunLogUnit, path, true, 0, cause});
}

}  // namespace

std::string EscapeLogName(std::string_view cp932Name) {
  std::string out;
  out.reserve(cp932Name.size() * 2);
  for (std::size_t i = 0; i < cp932Name.size();) {
    const auto byte = static_cast<unsigned char>(cp932Name[i]);
    const std::size_t length =
        platform::cp932::IsLeadByte(byte) && i + 1 < cp932Name.size() ? 2 : 1;
    std::optional<std::string> character;
    if (!EscapedInText(byte)) {
      character = platform::cp932::ToUtf8(cp932Name.substr(i, length));
    }
    if (character) {
      out += *character;
      i += length;
    } else {
      // A byte that starts no character: decoding goes on after it.
      AppendEscaped(out, byte);
      ++i;
    }
  }
  return out;
}

std::string EscapeLogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (EscapedInText(byte)) {
      AppendEscaped(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> UnescapeLogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::string FormatStartTime(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  const sys_seconds seconds = floor<std::chrono::seconds>(moment);
  const sys_days day = floor<days>(seconds);
  const year_month_day date(day);
  const hh_mm_ss<std::chrono::seconds> time(seconds - day);
  char text[32];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
      static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
      static_cast<int>(time.minutes().count()),
      static_cast<int>(time.seconds().count()));
  return text;
}

std::string FormatRunLogLine(const RunLogEntry& entry) {
  std::string line = entry.started;
  line += '\t';
  line += entry.folder;
  line += '\t';
  line += entry.subFolder;
  line += '\t';
  AppendNumber(line, entry.occurrence);
  line += '\t';
  if (entry.refusedWrite) {
    line += "refused";
  } else if (entry.arcs) {
    AppendNumber(line, *entry.arcs);
  } else {
    line += "complete";
  }
  line += entry.tokyo ? "\tTOKYO\t" : "\tJGD2000\t";
  switch (entry.shift) {
    case LoggedShift::None:
      line += "none";
      break;
    case LoggedShift::Helmert:
      line += "helmert";
      break;
    case LoggedShift::Grid:
      line += "grid:";
      line += entry.gridFile;
      break;
  }
  line += entry.answer == 1 ? "\t1\t" : "\t0\t";
  line += FormatDigest(entry.digest);
  line += "\r\n";
  return line;
}

std::optional<RunLogEntry> ParseRunLogLine(std::string_view line) {
  const std::vector<std::string_view> c = SplitColumns(line);
  if (c.size() != Columns) return std::nullopt;
  RunLogEntry entry;
  if (!IsStartTime(c[0])) return std::nullopt;
  entry.started = c[0];
  if (c[1].empty() || c[2].empty() || !IsEscapedText(c[1]) ||
      !IsEscapedText(c[2])) {
    return std::nullopt;
  }
  entry.folder = c[1];
  entry.subFolder = c[2];
  if (!ParseNumber(c[3], entry.occurrence) || entry.occurrence == 0) {
    return std::nullopt;
  }
  if (c[4] == "refused") {
    entry.refusedWrite = true;
  } else if (c[4] != "complete") {
    std::uint64_t arcs = 0;
    if (!ParseNumber(c[4], arcs)) return std::nullopt;
    entry.arcs = arcs;
  }
  if (c[5] == "TOKYO") {
    entry.tokyo = true;
  } else if (c[5] != "JGD2000") {
    return std::nullopt;
  }
  if (c[6] == "none") {
    entry.shift = LoggedShift::None;
  } else if (c[6] == "helmert") {
    entry.shift = LoggedShift::Helmert;
  } else if (c[6].starts_with("grid:") && c[6].size() > 5 &&
             IsEscapedText(c[6].substr(5))) {
    entry.shift = LoggedShift::Grid;
    entry.gridFile = c[6].substr(5);
  } else {
    return std::nullopt;
  }
  if (c[7] != "0" && c[7] != "1") return std::nullopt;
  entry.answer = c[7] == "1" ? 1 : 0;
  if (!ParseDigest(c[8], entry.digest)) return std::nullopt;
  return entry;
}

RunLog ParseRunLog(std::string_view bytes) {
  RunLog log;
  log.exists = true;
  log.lastLineOpen = !bytes.empty() && bytes.back() != '\n';
  std::size_t number = 0;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    if (lf != std::string_view::npos && line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    ++number;
    if (line == RunLogHeader) continue;
    if (std::optional<RunLogEntry> entry = ParseRunLogLine(line)) {
      log.entries.push_back(std::move(*entry));
    } else {
      if (log.damagedLines++ == 0) log.firstDamagedLine = number;
    }
  }
  return log;
}

LoggedDataSet FindLoggedDataSet(const RunLog& log, std::string_view folder,
                                std::string_view subFolder,
                                std::uint32_t occurrence) {
  LoggedDataSet found;
  for (const RunLogEntry& e : log.entries) {
    if (e.occurrence != occurrence || e.folder != folder ||
        e.subFolder != subFolder) {
      continue;
    }
    found.held = true;
    found.last = &e;
    if (e.refusedWrite) continue;
    if (e.arcs) {
      if (*e.arcs > found.arcs) found.arcs = *e.arcs;
    } else {
      found.complete = true;
    }
  }
  return found;
}

std::optional<std::int32_t> MostRecentAnswer(const RunLog& log) {
  if (log.entries.empty()) return std::nullopt;
  return log.entries.back().answer;
}

bool LastRunRefusedWrite(const RunLog& log) {
  return !log.entries.empty() && log.entries.back().refusedWrite;
}

std::string RunLogPath(std::string_view folder) {
  std::string path(folder);
  path += RunLogName;
  return path;
}

RunLog ReadRunLog(std::string_view path) {
  platform::OpenResult r = platform::OpenExistingInputFile(path);
  if (r.error == platform::SystemError::NotFound) return {};
  if (r.error != platform::SystemError::None) {
    FailOnLog(textio::OpenDiagnostic(r.error), path, r.error);
  }
  std::string bytes;
  char block[64 * 1024];
  for (;;) {
    platform::TransferResult got =
        platform::ReadSome(r.file, block, sizeof block);
    if (got.error != platform::SystemError::None) {
      (void)platform::CloseFile(r.file);
      FailOnLog(textio::ReadError, path, got.error);
    }
    if (got.count == 0) break;
    bytes.append(block, got.count);
  }
  (void)platform::CloseFile(r.file);
  return ParseRunLog(bytes);
}

void AppendRunLog(std::string_view path, std::string_view lines,
                  const RunLog& before, bool failing) {
  // A log that cannot take this run's lines leaves the run's arcs without
  // them: the journal stays, and the next run takes this one back whole.
  auto refuse = [&](int number, platform::SystemError cause) {
    KeepJournal();
    if (!failing) FailOnLog(number, path, cause);
  };
  // The journal learns of the change before the log's first byte does, so
  // that a run that dies has its lines taken back with its arcs. When the
  // run is ending already, a journal that refuses stands for a log that
  // does.
  auto record = [&](std::optional<std::uint64_t> lengthBefore) {
    if (!failing) {
      RecordBeforeFirstChange(RunLogName, lengthBefore);
      return true;
    }
    return !textio::CaptureDiagnostic(
        [&] { RecordBeforeFirstChange(RunLogName, lengthBefore); });
  };
  bool created = false;
  platform::OpenResult r = platform::OpenExistingFile(path);
  if (r.error == platform::SystemError::NotFound) {
    if (!record(std::nullopt)) return;
    r = platform::CreateNewFile(path);
    created = r.error == platform::SystemError::None;
  }
  if (r.error != platform::SystemError::None) {
    return refuse(textio::WriteError, r.error);
  }
  if (r.mode == platform::AccessMode::ReadOnly) {
    (void)platform::CloseFile(r.file);
    return refuse(textio::WriteError, r.writeRefused);
  }
  platform::FileSize size;
  if (!platform::SizeOf(r.file, size)) size.size = 0;
  if (!created && !record(size.size)) {
    (void)platform::CloseFile(r.file);
    return;
  }
  std::string text;
  if (size.size == 0) {
    text = RunLogHeader;
    text += "\r\n";
  } else if (before.lastLineOpen) {
    text = "\r\n";
  }
  text += lines;
  // The journal's line for the log reaches the disk before the log changes.
  if (failing) {
    if (textio::CaptureDiagnostic([] { BeforeChangingFiles(); })) {
      (void)platform::CloseFile(r.file);
      return;
    }
  } else {
    BeforeChangingFiles();
  }
  platform::TransferResult wrote =
      platform::AppendAll(r.file, text.data(), text.size());
  if (wrote.error != platform::SystemError::None) {
    // The log keeps whole lines: nothing of this run's stays.
    if (created) {
      (void)platform::CloseFile(r.file);
      (void)platform::RemoveByCp932Name(path);
    } else {
      (void)platform::TruncateFile(r.file, size.size);
      (void)platform::CloseFile(r.file);
    }
    return refuse(textio::WriteError, wrote.error);
  }
  // On the disk before the journal goes.
  (void)platform::SyncFile(r.file);
  if (platform::SystemError closed = platform::CloseFile(r.file);
      closed != platform::SystemError::None) {
    refuse(textio::CloseError, closed);
  }
}

}  // namespace track
