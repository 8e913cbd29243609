// The parameter file of the Tokyo → JGD2000 mesh grid, read into memory.
//
// The layout is the one the national mapping agency publishes: two header
// lines, which are skipped, then one line per third-level mesh: its
// eight-digit mesh code (geodesy/datum_grid.h), the latitude shift and the
// longitude shift of its south-west corner in seconds of arc, separated by
// blanks or tabs:
//
//   JGD2000-TokyoDatum Ver.2.1.2
//   MeshCode   dB(sec)   dL(sec)
//   46303582   12.79799   -8.13354
//
// The national file has about 400,000 lines; it is read once per run, in a
// fraction of a second.
#ifndef ROAD2TRK_DRIVER_DATUM_GRID_FILE_H_
#define ROAD2TRK_DRIVER_DATUM_GRID_FILE_H_

#include <string_view>

#include "geodesy/datum_grid.h"

namespace driver {

// The unit the parameter file is read on, as diagnostics name it.
inline constexpr int DatumGridUnit = 12;

// Reads the parameter file `fileName` (a path as the system takes it,
// relative to the working directory) whole. A number is written as
// [sign] digits [. digits] [E [sign] digits], the point optional. Ends the
// run with a severe diagnostic on unit 12: 29 when the file does not exist,
// the diagnostic of the system's refusal when it cannot be opened (9 when
// access is denied, 30 for a folder), 39 when a read fails, and 59 with the
// failing record's line number for a line that is not a mesh code (eight
// digits, the fifth and sixth below 8) followed by two numbers within ±60
// seconds of arc, or that gives a mesh code an earlier line gave; 24 with
// the second line "the file holds no mesh line" for a file without one
// (empty, or its two header lines alone). The file is closed again before
// this returns.
geodesy::DatumGrid ReadDatumGrid(std::string_view fileName);

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_DATUM_GRID_FILE_H_
