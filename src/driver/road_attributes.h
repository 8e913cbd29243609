// The road attribute file, road.atr: the data set's layer header (datum, zone,
// origin) and its name records, which map road numbers to road names.
//
// A name record is a line taken as 120 bytes, `field,roadNumber,selector,name`:
// the first three commas separate the fields whatever stands around them, and
// the name is everything after the third comma up to byte 120, later commas,
// blanks and quotes included. Only a record whose selector is 1 enters the
// table; a record with fewer than three commas is skipped.
#ifndef ROAD2TRK_DRIVER_ROAD_ATTRIBUTES_H_
#define ROAD2TRK_DRIVER_ROAD_ATTRIBUTES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/layer_header.h"
#include "textio/channel.h"
#include "textio/diagnostics.h"
#include "textio/text_field.h"

namespace driver {

inline constexpr std::size_t RoadNameLength = 120;
inline constexpr std::size_t DatumTextLength = 40;
inline constexpr std::string_view UnknownRoadName = "UNKNOWNROAD";

// The road names of one sub-folder: entries 1 to count in the order of the
// file, then entry count+1, "UNKNOWNROAD", which stands for every road number
// held by no entry. The storage is kept and reused from one attribute file to
// the next; it grows past 10000 entries when a file holds more.
class RoadNameTable {
 public:
  RoadNameTable();

  std::size_t count() const { return numbers_.size(); }
  // The 120-byte name of entry 1 to count+1.
  std::string_view Name(std::size_t index) const {
    return std::string_view(names_.data() + (index - 1) * RoadNameLength,
                            RoadNameLength);
  }
  // The road number of entry 1 to count.
  std::int32_t RoadNumber(std::size_t index) const {
    return numbers_[index - 1];
  }
  // The entry whose name an arc of `roadNumber` takes: the first entry
  // holding the number, or count+1 ("UNKNOWNROAD") when none does.
  std::size_t FirstIndexOf(std::int32_t roadNumber) const;
  // Where the name of entry 1 to count+1 was read: the attribute file and
  // the line (none for "UNKNOWNROAD"). Valid while the table is.
  textio::NameSource SourceOf(std::size_t index) const {
    if (index > count()) return {};
    return {fileName_, lines_[index - 1]};
  }

  // Building: Clear with the attribute file's name (as opened), Add for each
  // stored record with its line, then Finish.
  void Clear(std::string_view fileName = {});
  void Add(std::int32_t roadNumber, std::string_view name,
           std::int64_t lineNumber = 0);
  void Finish();

 private:
  std::vector<char> names_;  // (count + 1) names of 120 bytes
  std::vector<std::int32_t> numbers_;
  std::vector<std::int64_t> lines_;
  std::string fileName_;
  // (road number, entry) for the first entry of every number, by number.
  std::vector<std::pair<std::int32_t, std::uint32_t>> index_;
};

// What the attribute reader keeps for the run. Everything but the selector is
// rebuilt by every attribute file.
struct RoadAttributes {
  LayerHeader header;
  // "TOKYO" when the header's datumCode is 0, else "JGD2000"; blank-filled.
  textio::TextField datumText{DatumTextLength};
  RoadNameTable table;
  // The selector of the name records lives for the whole run: an empty
  // selector field keeps the last value supplied (0 before the first).
  std::int32_t selector = 0;
  // False while the selector is the one carried in from earlier attribute
  // files and that value is not known (a file read ahead of the run's
  // order); the first selector the file supplies makes it known.
  bool selectorKnown = true;
};

// Reads the attribute file open on `channel` from its start: the header, then
// header.recordCount name records; the rest of the file is not read. A zone
// outside 1 to 19 ends the run with 64 right after the header. Every other
// failure (an early end of the file, a malformed value) ends the run too.
// False, with the reading given up, only when the selector is not known and
// a name record's entry depends on it (it holds a third comma, and no
// selector was supplied in it or before it in the file).
[[nodiscard]] bool ReadRoadAttributes(textio::FileChannel& channel,
                                      RoadAttributes& attributes);

}  // namespace driver

#endif  // ROAD2TRK_DRIVER_ROAD_ATTRIBUTES_H_
