#include "driver/road_attributes.h"

#include <algorithm>

#include "geodesy/zone_table.h"
#include "textio/diagnostics.h"
#include "textio/free_form.h"
#include "textio/record_source.h"
#include "textio/text_record.h"

namespace driver {
namespace {

constexpr std::size_t RoadNumberFieldLength = 20;

// Drops the field's bytes up to and including position p; the rest moves to
// the front, blank-filled.
void DropThrough(textio::TextField& field, std::size_t p) {
  textio::AssignText(field.span(), field.view().substr(p));
}

// Reads a selector field into `selector` as ReadFreeFormFromText does;
// false, with `selector` unchanged, when the field holds a null value. A null
// value leaves the item as it was, so two reads into different starting
// values tell it from a supplied value.
bool ReadSuppliedSelector(std::string_view field, std::int32_t& selector) {
  std::int32_t first = 0;
  textio::ReadFreeFormFromText(field, first);
  if (first == 0) {
    std::int32_t second = 1;
    textio::ReadFreeFormFromText(field, second);
    if (second != 0) return false;  // a null value
  }
  selector = first;
  return true;
}

}  // namespace

RoadNameTable::RoadNameTable() { Clear(); }

void RoadNameTable::Clear(std::string_view fileName) {
  numbers_.clear();
  lines_.clear();
  names_.clear();
  fileName_.assign(fileName);
}

void RoadNameTable::Add(std::int32_t roadNumber, std::string_view name,
                        std::int64_t lineNumber) {
  numbers_.push_back(roadNumber);
  lines_.push_back(lineNumber);
  std::size_t at = names_.size();
  names_.resize(at + RoadNameLength);
  textio::AssignText(std::span<char>(names_.data() + at, RoadNameLength), name);
}

void RoadNameTable::Finish() {
  std::size_t at = names_.size();
  names_.resize(at + RoadNameLength);
  textio::AssignText(std::span<char>(names_.data() + at, RoadNameLength),
                     UnknownRoadName);
  index_.clear();
  for (std::size_t i = 0; i < numbers_.size(); ++i) {
    index_.emplace_back(numbers_[i], static_cast<std::uint32_t>(i + 1));
  }
  // By number, then by entry: the first of equal numbers is the lowest entry.
  std::sort(index_.begin(), index_.end());
  index_.erase(std::unique(index_.begin(), index_.end(),
                           [](const auto& a, const auto& b) {
                             return a.first == b.first;
                           }),
               index_.end());
}

std::size_t RoadNameTable::FirstIndexOf(std::int32_t roadNumber) const {
  auto it = std::lower_bound(
      index_.begin(), index_.end(), roadNumber,
      [](const auto& entry, std::int32_t n) { return entry.first < n; });
  if (it != index_.end() && it->first == roadNumber) return it->second;
  return count() + 1;
}

bool ReadRoadAttributes(textio::FileChannel& channel,
                        RoadAttributes& attributes) {
  textio::RecordSource source(channel);
  attributes.header = ReadLayerHeader(source);
  const LayerHeader& h = attributes.header;
  if (h.zone < geodesy::FirstZone || h.zone > geodesy::LastZone) {
    textio::FailRun(textio::InputConversionError, channel.Place());
  }
  attributes.datumText = textio::TextField(
      DatumTextLength, h.datumCode == 0 ? "TOKYO" : "JGD2000");

  RoadNameTable& table = attributes.table;
  table.Clear(channel.name());
  textio::TextField record(RoadNameLength);
  textio::TextField numberField(RoadNumberFieldLength);
  std::int32_t roadNumber = 0;  // lives for this file
  for (std::int32_t k = 0; k < h.recordCount; ++k) {
    textio::ReadTextRecord(source, record.span());
    std::size_t p = textio::FindText(record.view(), ",");
    if (p == 0) continue;
    DropThrough(record, p);
    p = textio::FindText(record.view(), ",");
    if (p == 0) continue;
    textio::AssignText(numberField.span(), record.view().substr(0, p - 1));
    textio::ReadFreeFormFromText(numberField.view(), roadNumber);
    DropThrough(record, p);
    p = textio::FindText(record.view(), ",");
    // The selector is read also when no third comma follows; the record is
    // then skipped whatever its value.
    if (attributes.selectorKnown) {
      textio::ReadFreeFormFromText(record.view(), attributes.selector);
    } else if (ReadSuppliedSelector(record.view(), attributes.selector)) {
      attributes.selectorKnown = true;
    } else if (p != 0) {
      return false;
    }
    if (p == 0) continue;
    DropThrough(record, p);
    if (attributes.selector == 1) {
      table.Add(roadNumber, record.view(), channel.LineNumber());
    }
  }
  table.Finish();
  return true;
}

}  // namespace driver
