#include "export/sqlite_files.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace trkexport {
namespace {

// A database file: SQLite allocates szOsFile bytes and xOpen fills them.
struct DatabaseFile {
  sqlite3_file base;  // first, as SQLite casts between the two
  platform::FileHandle handle;
  platform::SystemError failure;
};

DatabaseFile& Of(sqlite3_file* file) {
  return *reinterpret_cast<DatabaseFile*>(file);
}

// The name a handle is opened under: the prefix and the handle's value.
constexpr std::string_view HandlePrefix = "road2trk-file:";

std::string NameOf(platform::FileHandle file) {
  return std::string(HandlePrefix) + std::to_string(file.value);
}

bool HandleOf(const char* name, platform::FileHandle& file) {
  if (name == nullptr) return false;
  std::string_view n(name);
  if (n.substr(0, HandlePrefix.size()) != HandlePrefix) return false;
  n.remove_prefix(HandlePrefix.size());
  auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), file.value);
  return ec == std::errc() && end == n.data() + n.size();
}

int Close(sqlite3_file*) { return SQLITE_OK; }

int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  DatabaseFile& file = Of(f);
  char* out = static_cast<char*>(buffer);
  const auto wanted = static_cast<std::size_t>(amount);
  std::size_t got = 0;
  if (platform::SystemError e =
          platform::SeekTo(file.handle, static_cast<std::uint64_t>(offset));
      e != platform::SystemError::None) {
    file.failure = e;
    return SQLITE_IOERR_READ;
  }
  while (got < wanted) {
    platform::TransferResult r =
        platform::ReadSome(file.handle, out + got, wanted - got);
    if (r.error != platform::SystemError::None) {
      file.failure = r.error;
      return SQLITE_IOERR_READ;
    }
    if (r.count == 0) break;
    got += r.count;
  }
  if (got < wanted) {
    // SQLite asks for the bytes past the end to read as zeros.
    std::memset(out + got, 0, wanted - got);
    return SQLITE_IOERR_SHORT_READ;
  }
  return SQLITE_OK;
}

int Write(sqlite3_file* f, const void* bytes, int amount,
          sqlite3_int64 offset) {
  DatabaseFile& file = Of(f);
  platform::SystemError e =
      platform::SeekTo(file.handle, static_cast<std::uint64_t>(offset));
  if (e == platform::SystemError::None) {
    e = platform::WriteAll(file.handle, static_cast<const char*>(bytes),
                           static_cast<std::size_t>(amount))
            .error;
  }
  if (e != platform::SystemError::None) {
    file.failure = e;
    return SQLITE_IOERR_WRITE;
  }
  return SQLITE_OK;
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  DatabaseFile& file = Of(f);
  if (platform::SystemError e =
          platform::TruncateFile(file.handle, static_cast<std::uint64_t>(size));
      e != platform::SystemError::None) {
    file.failure = e;
    return SQLITE_IOERR_TRUNCATE;
  }
  return SQLITE_OK;
}

int Sync(sqlite3_file* f, int) {
  DatabaseFile& file = Of(f);
  if (platform::SystemError e = platform::SyncFile(file.handle);
      e != platform::SystemError::None) {
    file.failure = e;
    return SQLITE_IOERR_FSYNC;
  }
  return SQLITE_OK;
}

int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  DatabaseFile& file = Of(f);
  platform::FileSize s;
  if (!platform::SizeOf(file.handle, s)) {
    file.failure = platform::SystemError::Other;
    return SQLITE_IOERR_FSTAT;
  }
  *size = static_cast<sqlite3_int64>(s.size);
  return SQLITE_OK;
}

// The file is the caller's alone: every lock is granted at once.
int Lock(sqlite3_file*, int) { return SQLITE_OK; }
int Unlock(sqlite3_file*, int) { return SQLITE_OK; }
int CheckReservedLock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int FileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int SectorSize(sqlite3_file*) { return 4096; }
int DeviceCharacteristics(sqlite3_file*) { return 0; }

const sqlite3_io_methods FileMethods = {1,
                                        Close,
                                        Read,
                                        Write,
                                        Truncate,
                                        Sync,
                                        FileSize,
                                        Lock,
                                        Unlock,
                                        CheckReservedLock,
                                        FileControl,
                                        SectorSize,
                                        DeviceCharacteristics,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags,
         int* outFlags) {
  f->pMethods = nullptr;
  platform::FileHandle handle;
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0 || !HandleOf(name, handle)) {
    return SQLITE_CANTOPEN;
  }
  DatabaseFile& file = Of(f);
  file.handle = handle;
  file.failure = platform::SystemError::None;
  f->pMethods = &FileMethods;
  if (outFlags != nullptr) *outFlags = flags;
  return SQLITE_OK;
}

// Nothing but the open database exists: no journal is ever looked for.
int Delete(sqlite3_vfs*, const char*, int) { return SQLITE_OK; }
int Access(sqlite3_vfs*, const char*, int, int* result) {
  *result = 0;
  return SQLITE_OK;
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  std::size_t length = std::strlen(name);
  if (length + 1 > static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
  std::memcpy(out, name, length + 1);
  return SQLITE_OK;
}
// Random bytes name temporary files and pick row ids once the largest is
// taken; neither happens here, and a fixed sequence serves.
int Randomness(sqlite3_vfs*, int size, char* out) {
  for (int i = 0; i < size; ++i) out[i] = static_cast<char>(i * 151 + 7);
  return size;
}
int Sleep(sqlite3_vfs*, int microseconds) { return microseconds; }
int LastError(sqlite3_vfs*, int, char*) { return 0; }
// The Julian day in milliseconds: the Unix epoch is day 2440587.5.
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
  using namespace std::chrono;
  const auto ms =
      duration_cast<milliseconds>(system_clock::now().time_since_epoch())
          .count();
  *now = static_cast<sqlite3_int64>(ms) + 210866760000000LL;
  return SQLITE_OK;
}
int CurrentTime(sqlite3_vfs* vfs, double* now) {
  sqlite3_int64 ms = 0;
  CurrentTimeInt64(vfs, &ms);
  *now = static_cast<double>(ms) / 86400000.0;
  return SQLITE_OK;
}

sqlite3_vfs FileLayer = {
    2,                                       // iVersion
    static_cast<int>(sizeof(DatabaseFile)),  // szOsFile
    512,                                     // mxPathname
    nullptr,                                 // pNext
    "road2trk",                              // zName
    nullptr,                                 // pAppData
    Open,
    Delete,
    Access,
    FullPathname,
    nullptr,  // xDlOpen: no extensions are loaded
    nullptr,
    nullptr,
    nullptr,
    Randomness,
    Sleep,
    CurrentTime,
    LastError,
    CurrentTimeInt64,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

int OpenDatabaseFile(platform::FileHandle file, bool writable, sqlite3** db) {
  return sqlite3_open_v2(
      NameOf(file).c_str(), db,
      writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
}

platform::SystemError DatabaseFileFailure(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) !=
          SQLITE_OK ||
      file == nullptr || file->pMethods != &FileMethods) {
    return platform::SystemError::None;
  }
  return Of(file).failure;
}

}  // namespace trkexport

// SQLite's start and end without an operating-system layer of its own.
extern "C" int sqlite3_os_init(void) {
  return sqlite3_vfs_register(&trkexport::FileLayer, 1);
}
extern "C" int sqlite3_os_end(void) { return SQLITE_OK; }
