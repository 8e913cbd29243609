// One encoding for both programs' messages in a file or a pipe: code page
// 932, as road2trk's console text is, so that `type` and a script read
// road2trk's and trkexport's lines alike; trkexport's documents stay UTF-8.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

std::wstring FullPath(const char* path) {
  std::wstring wide(path, path + std::char_traits<char>::length(path));
  wchar_t full[4096];
  DWORD n = GetFullPathNameW(wide.c_str(), 4096, full, nullptr);
  return std::wstring(full, n);
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Folder {
  Folder() {
    std::random_device random;
    path = fs::temp_directory_path() /
           ("road2trk-encoding-" + std::to_string(random()));
    fs::create_directory(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

struct Finished {
  DWORD status = STILL_ACTIVE;
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` in `folder`, standard output and error
// into files, standard input the null device.
Finished RunRedirected(const char* program, const std::wstring& arguments,
                       const fs::path& folder) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  static int runs = 0;
  ++runs;
  const fs::path outName = folder / ("out" + std::to_string(runs) + ".bin");
  const fs::path errName = folder / ("err" + std::to_string(runs) + ".bin");
  auto create = [&](const fs::path& name) {
    return CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                       CREATE_ALWAYS, 0, nullptr);
  };
  HANDLE out = create(outName);
  HANDLE err = create(errName);
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  start.hStdError = err;
  std::wstring line = L"\"" + FullPath(program) + L"\" " + arguments;
  PROCESS_INFORMATION process = {};
  Finished run;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                     CREATE_NO_WINDOW, nullptr, folder.c_str(), &start,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  run.out = Bytes(outName);
  run.err = Bytes(errName);
  return run;
}

// 駅前 and 無い: in UTF-8 and in code page 932.
const char StationUtf8[] = "\xE9\xA7\x85\xE5\x89\x8D";
const char MissingUtf8[] = "\xE7\x84\xA1\xE3\x81\x84";
const char MissingCp932[] = "\x96\xB3\x82\xA2";

TEST(MessageEncodingTest, RedirectedMessagesAreCodePage932DocumentsUtf8) {
  Folder folder;
  // A track file of one segment, named in Japanese.
  {
    std::ofstream track(folder.path / L"\u99C5\u524D.trk", std::ios::binary);
    track << "H  COORDINATE SYSTEM\r\nU  LAT LON DEG\r\n\r\n"
             "H  R DATUM\r\nM  G WGS84\r\n\r\n"
             "H  E_1\r\n\r\n"
             "T  N35.5041105 E133.6775314\r\n"
             "T  N35.5039094 E133.6770215\r\n";
  }
  Finished doc = RunRedirected(TRKEXPORT_BINARY,
                               L"--to geojson \u99C5\u524D.trk", folder.path);
  EXPECT_EQ(doc.status, 0u) << doc.err;
  EXPECT_NE(doc.out.find(StationUtf8), std::string::npos) << doc.out;

  Finished missing = RunRedirected(
      TRKEXPORT_BINARY, L"--to geojson \u99C5\u524D.trk \u7121\u3044.trk",
      folder.path);
  EXPECT_NE(missing.status, 0u);
  EXPECT_NE(missing.err.find(std::string("trkexport: ") + MissingCp932),
            std::string::npos)
      << missing.err;
  EXPECT_EQ(missing.err.find(MissingUtf8), std::string::npos);

  // road2trk's usage error names the folder in the same encoding.
  Finished usage = RunRedirected(ROAD2TRK_BINARY, L"\u7121\u3044", folder.path);
  EXPECT_EQ(usage.status, 3u);
  EXPECT_NE(usage.err.find(std::string("'") + MissingCp932 + "'"),
            std::string::npos)
      << usage.err;
}

}  // namespace
