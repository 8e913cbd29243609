// SQLite's file layer, through the platform module. trkexport's SQLite is
// built without an operating-system layer of its own (SQLITE_OS_OTHER): the
// one here, registered as the default when SQLite starts, opens one kind of
// file only, a database file the caller already holds open, which it reads
// and writes at offsets and never closes. It opens no journal and no
// temporary file (the writer turns the journal off; temporary tables stay in
// memory), takes no locks (the file is the caller's own, under a name no
// other program knows) and has no clock beyond the C++ library's.
#ifndef ROAD2TRK_EXPORT_SQLITE_FILES_H_
#define ROAD2TRK_EXPORT_SQLITE_FILES_H_

#include <sqlite3.h>

#include "platform/platform.h"

namespace trkexport {

// Opens a connection to the database in `file`: read-only, or for reading
// and writing (the file open for both). An SQLite result code; `db` is set
// either way and the caller closes it (sqlite3_close), as sqlite3_open_v2
// asks.
[[nodiscard]] int OpenDatabaseFile(platform::FileHandle file, bool writable,
                                   sqlite3** db);

// The system's refusal behind the last I/O error on the database file of
// `db` (SystemError::None when there was none).
platform::SystemError DatabaseFileFailure(sqlite3* db);

}  // namespace trkexport

#endif  // ROAD2TRK_EXPORT_SQLITE_FILES_H_
