// Reading the Tokyo → JGD2000 parameter file: a generated file of 400,000
// meshes, the size of the national one, read whole per iteration.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "driver/datum_grid_file.h"

namespace {

constexpr std::int32_t Rows = 632;  // 632 · 633 meshes, about 400,000

// Writes the file once, in the system's temporary folder; removed at exit.
struct GridFile {
  std::filesystem::path path;
  GridFile() {
    path = std::filesystem::temp_directory_path() /
           ("road2trk-bench-grid-" + std::to_string(std::random_device{}()) +
            ".par");
    std::ofstream out(path, std::ios::binary);
    out << "JGD2000-TokyoDatum Ver.2.1.2\r\nMeshCode   dB(sec)   dL(sec)\r\n";
    char line[64];
    for (std::int32_t i = 0; i < Rows; ++i) {
      for (std::int32_t j = 0; j <= Rows; ++j) {
        const geodesy::MeshIndex mesh{30 * 120 + i, 28 * 80 + j};
        std::snprintf(line, sizeof line, "%08u   %.5f   %.5f\r\n",
                      static_cast<unsigned>(geodesy::CodeOfMesh(mesh)),
                      11.0 + i * 0.00213 - j * 0.00101,
                      -12.0 + i * 0.00107 + j * 0.00153);
        out << line;
      }
    }
  }
  ~GridFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

void BM_ReadDatumGrid(benchmark::State& state) {
  static const GridFile file;
  const std::string name = file.path.string();
  std::size_t meshes = 0;
  for (auto _ : state) {
    geodesy::DatumGrid grid = driver::ReadDatumGrid(name);
    meshes = grid.size();
    benchmark::DoNotOptimize(grid);
  }
  state.counters["meshes"] = static_cast<double>(meshes);
  state.counters["bytes"] =
      static_cast<double>(std::filesystem::file_size(file.path));
}
BENCHMARK(BM_ReadDatumGrid)->Unit(benchmark::kMillisecond);

}  // namespace
