#include "driver/datum_grid_file.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "messages/road2trk_text.h"
#include "platform/platform.h"
#include "textio/channel.h"
#include "textio/decimal_number.h"
#include "textio/diagnostics.h"
#include "textio/record_source.h"

namespace driver {
namespace {

constexpr int HeaderLines = 2;
constexpr int MeshCodeDigits = 8;
// Bytes of a typical line ("46303582   12.79799   -8.13354" and CR LF), to
// make room for the grid from the file's size; no more room than for twice
// the national file's lines is made ahead, whatever the size.
constexpr std::uint64_t TypicalLineBytes = 30;
constexpr std::uint64_t MostLinesReserved = 1u << 20;
// The largest shift a line may give, in seconds of arc: the published grid
// stays within about 20; a shift beyond this is no shift between the two
// datums and would put vertices far outside their fields.
constexpr double MostShiftSeconds = 60.0;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A scan over one record; `at` moves as the items are taken.
struct Cursor {
  const char* at;
  const char* end;

  void SkipBlanks() {
    while (at != end && IsBlank(*at)) ++at;
  }
  bool AtItemEnd() const { return at == end || IsBlank(*at); }
  std::string_view Digits() {
    const char* start = at;
    while (at != end && IsDigit(*at)) ++at;
    return std::string_view(start, static_cast<std::size_t>(at - start));
  }
};

// Eight digits, then the item ends.
bool TakeMeshCode(Cursor& c, std::uint32_t& code) {
  if (c.end - c.at < MeshCodeDigits) return false;
  code = 0;
  for (int k = 0; k < MeshCodeDigits; ++k, ++c.at) {
    if (!IsDigit(*c.at)) return false;
    code = code * 10u + static_cast<std::uint32_t>(*c.at - '0');
  }
  return c.AtItemEnd();
}

// [sign] digits [. digits] [E|e [sign] digits], at least one digit before
// the exponent, then the item ends; a finite double.
bool TakeNumber(Cursor& c, double& value) {
  textio::DecimalText text;
  if (c.at != c.end && (*c.at == '+' || *c.at == '-')) {
    text.negative = *c.at == '-';
    ++c.at;
  }
  text.integerDigits = c.Digits();
  text.integral = true;
  if (c.at != c.end && *c.at == '.') {
    ++c.at;
    text.fractionDigits = c.Digits();
    text.integral = false;
  }
  if (text.integerDigits.empty() && text.fractionDigits.empty()) return false;
  if (c.at != c.end && (*c.at == 'E' || *c.at == 'e')) {
    ++c.at;
    bool negative = false;
    if (c.at != c.end && (*c.at == '+' || *c.at == '-')) {
      negative = *c.at == '-';
      ++c.at;
    }
    std::string_view digits = c.Digits();
    if (digits.empty()) return false;
    // Saturated far beyond any exponent that still gives a finite nonzero
    // double (the conversion expects below 10^17).
    std::int64_t exponent = 0;
    for (char d : digits) {
      if (exponent < 1000000) exponent = exponent * 10 + (d - '0');
    }
    text.exponent = negative ? -exponent : exponent;
    text.integral = false;
  }
  if (!c.AtItemEnd()) return false;
  const textio::DecimalValue v = textio::ConvertDecimal(text);
  if (!v.realFits) return false;
  value = v.real;
  return true;
}

// One line of the grid: mesh code, latitude shift, longitude shift. Blanks
// may stand before and after the items.
bool ParseGridLine(std::string_view record, geodesy::MeshIndex& mesh,
                   geodesy::GridShift& shift) {
  Cursor c{record.data(), record.data() + record.size()};
  std::uint32_t code = 0;
  c.SkipBlanks();
  if (!TakeMeshCode(c, code)) return false;
  const std::optional<geodesy::MeshIndex> m = geodesy::MeshOfCode(code);
  if (!m) return false;
  mesh = *m;
  c.SkipBlanks();
  if (!TakeNumber(c, shift.latitudeSeconds)) return false;
  c.SkipBlanks();
  if (!TakeNumber(c, shift.longitudeSeconds)) return false;
  c.SkipBlanks();
  return c.at == c.end &&
         std::fabs(shift.latitudeSeconds) <= MostShiftSeconds &&
         std::fabs(shift.longitudeSeconds) <= MostShiftSeconds;
}

}  // namespace

geodesy::DatumGrid ReadDatumGrid(std::string_view fileName) {
  textio::FileChannel channel(DatumGridUnit);
  // An existing file, for reading, never created; a refusal ends the run
  // with the diagnostic of its reason and the system's words for it.
  channel.OpenInput(fileName);
  geodesy::DatumGrid grid;
  platform::FileSize size;
  if (channel.Size(size)) {
    grid.Reserve(static_cast<std::size_t>(
        std::min(size.size / TypicalLineBytes, MostLinesReserved)));
  }
  textio::RecordSource records(channel);
  std::string_view record;
  while (records.NextRecord(record)) {
    if (channel.LineNumber() <= HeaderLines) continue;
    geodesy::MeshIndex mesh{};
    geodesy::GridShift shift{};
    if (!ParseGridLine(record, mesh, shift) || !grid.Insert(mesh, shift)) {
      textio::FailRun(textio::SyntaxError, channel.Place());
    }
  }
  if (grid.size() == 0) {
    // Every vertex would get the three-parameter shift in silence.
    textio::DiagnosticPlace place = channel.Place();
    place.lineNumber = 0;
    const std::string explanation =
        messages::ConsoleLine(messages::RoadText::NoMeshLine);
    place.explanation = explanation;
    textio::FailRun(textio::EndOfFileDuringRead, place);
  }
  channel.Close();
  return grid;
}

}  // namespace driver
