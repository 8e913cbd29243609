// Free-form reads of the arc file's vertex records, the hottest input path,
// and of a road file header for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "textio/channel.h"
#include "textio/free_form.h"
#include "textio/record_source.h"
#include "textio/text_field.h"

namespace {

constexpr std::int64_t VertexLines = 2'000'000;

// A file of vertex records with CR LF line ends, as the arc files have:
// plane coordinates in metres with three decimals, both signs, varied
// widths. Written once, removed when the program ends.
class VertexFile {
 public:
  VertexFile() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "road2trk-bench-XXXXXX")
            .string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    path_ = (folder_ / "roadntwk.arc").string();
    std::mt19937_64 random(42);
    std::uniform_int_distribution<std::int64_t> millimetres(-300'000'000,
                                                            300'000'000);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(VertexLines) * 26);
    char number[32];
    for (std::int64_t line = 0; line < VertexLines; ++line) {
      for (int k = 0; k < 2; ++k) {
        const double v = static_cast<double>(millimetres(random)) / 1000.0;
        const auto r = std::to_chars(number, number + sizeof number, v,
                                     std::chars_format::fixed, 3);
        const std::size_t width = static_cast<std::size_t>(r.ptr - number);
        bytes.append(width < 13 ? 13 - width : 1, ' ');
        bytes.append(number, r.ptr);
      }
      bytes += "\r\n";
    }
    std::ofstream out(path_, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    size_ = bytes.size();
  }
  ~VertexFile() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  VertexFile(const VertexFile&) = delete;
  VertexFile& operator=(const VertexFile&) = delete;

  const std::string& path() const { return path_; }
  std::size_t size() const { return size_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
  std::size_t size_ = 0;
};

const VertexFile& Vertices() {
  static const VertexFile file;
  return file;
}

// Opens the file, reads every vertex record and closes: records per second.
void BM_ReadVertexRecords(benchmark::State& state) {
  const VertexFile& file = Vertices();
  double x = 0;
  double y = 0;
  const textio::FreeFormItem items[] = {textio::FreeFormItem::Real(x),
                                        textio::FreeFormItem::Real(y)};
  std::int64_t records = 0;
  double sum = 0;
  for (auto _ : state) {
    textio::FileChannel channel(20);
    channel.OpenInput(file.path());
    textio::RecordSource source(channel);
    while (textio::TryReadFreeForm(source, items) ==
           textio::ReadOutcome::Done) {
      sum += x - y;
      ++records;
    }
    channel.Close();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(records);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ReadVertexRecords)->Unit(benchmark::kMillisecond);

// One road file header: three texts of 20, five integers, eight reals.
void BM_ReadHeader(benchmark::State& state) {
  constexpr std::string_view Header =
      "'H  R DATUM' 'ROAD' 'LINE'  1234  0  9  0  1  -12345.678  "
      "6789.012  0.000  0.000  123456.789  -98765.432  1.0  2.5";
  textio::TextField a(20);
  textio::TextField b(20);
  textio::TextField c(20);
  std::int32_t n[5] = {};
  double r[8] = {};
  const textio::FreeFormItem items[] = {
      textio::FreeFormItem::Text(a),       textio::FreeFormItem::Text(b),
      textio::FreeFormItem::Text(c),       textio::FreeFormItem::Integer(n[0]),
      textio::FreeFormItem::Integer(n[1]), textio::FreeFormItem::Integer(n[2]),
      textio::FreeFormItem::Integer(n[3]), textio::FreeFormItem::Integer(n[4]),
      textio::FreeFormItem::Real(r[0]),    textio::FreeFormItem::Real(r[1]),
      textio::FreeFormItem::Real(r[2]),    textio::FreeFormItem::Real(r[3]),
      textio::FreeFormItem::Real(r[4]),    textio::FreeFormItem::Real(r[5]),
      textio::FreeFormItem::Real(r[6]),    textio::FreeFormItem::Real(r[7])};
  for (auto _ : state) {
    textio::RecordSource source(Header);
    textio::ReadFreeForm(source, items);
    benchmark::DoNotOptimize(r[7]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadHeader);

}  // namespace
