// The map page in a real browser (headless_browser.h): the converted
// sample's page draws every road with no network, lists them in its
// panel, shows roads in their colours, refers to nothing outside itself,
// and shows a hostile road name as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "export/road_name.h"
#include "export_test_support.h"
#include "headless_browser.h"
#include "map/html_map.h"
#include "map/road_colour.h"
#include "run_converter.h"
#include "test_support.h"

namespace trkexport {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

struct TrackCounts {
  std::string name;  // UTF-8
  std::size_t segments = 0;
  std::size_t vertices = 0;
};

// The counts of a track file, read by this test on its own.
TrackCounts CountTrack(const fs::path& path) {
  TrackCounts t{RoadNameOfFile(path.string()), 0, 0};
  std::istringstream in(ReadFile(path));
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n <= 5) continue;
    if (line.rfind("H  ", 0) == 0) ++t.segments;
    if (line.rfind("T  N", 0) == 0) ++t.vertices;
  }
  return t;
}

// As the page writes counts: 2,619.
std::string Grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Text as a browser's serialisation of the DOM writes it.
std::string DomText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

// The value of data-roads on <body>, or -1.
int RoadsMark(const std::string& dom) {
  std::size_t body = dom.find("<body");
  if (body == std::string::npos) return -1;
  std::string tag = dom.substr(body, dom.find('>', body) - body);
  std::size_t at = tag.find(" data-roads=\"");
  if (at == std::string::npos) return -1;
  return std::atoi(tag.c_str() + at + 13);
}

// The tags of `html` that open with `start`.
std::vector<std::string> Tags(const std::string& html,
                              const std::string& start) {
  std::vector<std::string> tags;
  for (std::size_t at = html.find(start); at != std::string::npos;
       at = html.find(start, at + 1)) {
    tags.push_back(html.substr(at, html.find('>', at) - at));
  }
  return tags;
}

class HtmlMapBrowserTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testsupport::ScratchFolder;
    fs::path tree = folder_->path() / "tree";
    fs::copy(ROAD2TRK_SAMPLE, tree, fs::copy_options::recursive);
    testsupport::RunResult r =
        testsupport::RunConverter(ROAD2TRK_BINARY, tree.string(), "0\r\n");
    ASSERT_EQ(r.status, 0) << r.err;
    tracks_ = new std::vector<TrackCounts>;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(tree)) {
      if (e.path().extension() == ".trk") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) tracks_->push_back(CountTrack(f));
    std::string command = testsupport::ShellQuoted(TRKEXPORT_BINARY) +
                          " --to html -o " +
                          testsupport::ShellQuoted(Page().string()) + " " +
                          testsupport::ShellQuoted(tree.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void TearDownTestSuite() {
    delete tracks_;
    delete folder_;
  }
  static fs::path Page() { return folder_->path() / "roads.html"; }
  void SetUp() override {
    std::string missing = testsupport::BrowserMissing();
    ASSERT_EQ(missing, "") << missing;
  }

  static testsupport::ScratchFolder* folder_;
  static std::vector<TrackCounts>* tracks_;
};

testsupport::ScratchFolder* HtmlMapBrowserTest::folder_ = nullptr;
std::vector<TrackCounts>* HtmlMapBrowserTest::tracks_ = nullptr;

TEST_F(HtmlMapBrowserTest, SamplePageDrawsAndListsEveryRoadWithoutNetwork) {
  // The default base map's tiles cannot load: the roads draw all the same.
  testsupport::BrowserRun run =
      testsupport::DumpDom(testsupport::FileUrl(Page()));
  ASSERT_TRUE(run.ran) << run.report;
  ASSERT_GE(tracks_->size(), 20u);
  EXPECT_EQ(RoadsMark(run.out), static_cast<int>(tracks_->size()));
  std::size_t segments = 0, vertices = 0;
  for (const TrackCounts& t : *tracks_) {
    SCOPED_TRACE(t.name);
    // The panel's row: the name as text, then the counts.
    EXPECT_NE(
        run.out.find("</span>" + DomText(t.name) + "</td><td class=\"count\">" +
                     Grouped(t.segments) + "</td><td class=\"count\">" +
                     Grouped(t.vertices) + "</td></tr>"),
        std::string::npos);
    segments += t.segments;
    vertices += t.vertices;
  }
  EXPECT_NE(run.out.find(std::to_string(tracks_->size()) + " roads, " +
                         Grouped(segments) + " segments, " + Grouped(vertices) +
                         " vertices"),
            std::string::npos);
  // The GSI attribution, linked to its terms.
  EXPECT_NE(run.out.find("<a href=\"https://maps.gsi.go.jp/development/"
                         "ichiran.html\" target=\"_blank\" rel=\"noopener\">"
                         "\u5730\u7406\u9662\u30BF\u30A4\u30EB</a>"),
            std::string::npos);
  // No road's data is left in the document once drawn.
  EXPECT_EQ(run.out.find("class=\"road2trk-roads\""), std::string::npos);
}

TEST_F(HtmlMapBrowserTest, ScreenshotsShowRoadsInTheirColours) {
  // Each road the address names is drawn above the others, over no base
  // map; its colour must show on the map, left of the panel (which has a
  // swatch of every colour).
  for (const char* name : {"国道１９号", "Ekimae", "市道"}) {
    SCOPED_TRACE(name);
    fs::path png = folder_->path() / "shot.png";
    fs::remove(png);
    testsupport::BrowserRun run = testsupport::Screenshot(
        testsupport::FileUrl(Page(),
                             "base=none&road=" + testsupport::UrlEncoded(name)),
        png);
    ASSERT_TRUE(run.ran) << run.report;
    testsupport::RgbImage image = testsupport::ReadPng(png, PNG_TO_PPM);
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 800);
    std::string colour = RoadColour(name);
    int onMap = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < 900; ++x) {
        if (image.ColourAt(x, y) == colour) ++onMap;
      }
    }
    EXPECT_GE(onMap, 50) << colour;
  }
}

TEST_F(HtmlMapBrowserTest, SourceRefersToNothingOutsideTheFile) {
  std::string page = ReadFile(Page());
  ASSERT_GT(page.size(), 100000u);
  std::string lower = page;
  for (char& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  for (const std::string& tag : Tags(lower, "<script")) {
    EXPECT_EQ(tag.find(" src"), std::string::npos) << tag;
  }
  for (const std::string& tag : Tags(lower, "<link")) {
    EXPECT_EQ(tag.find(" href"), std::string::npos) << tag;
  }
  EXPECT_EQ(lower.find("@import"), std::string::npos);
  // A CSS url() names data or a part of the page, nothing else (a name
  // in the script that ends in "url(" is no such thing).
  std::size_t urls = 0;
  for (std::size_t at = lower.find("url("); at != std::string::npos;
       at = lower.find("url(", at + 1)) {
    char before = at > 0 ? lower[at - 1] : ' ';
    if (std::isalnum(static_cast<unsigned char>(before)) || before == '_' ||
        before == '$') {
      continue;
    }
    std::string target =
        lower.substr(lower.find_first_not_of(" '\"", at + 4), 5);
    EXPECT_TRUE(target == "data:" || target[0] == '#') << page.substr(at, 60);
    ++urls;
  }
  EXPECT_GE(urls, 3u);  // Leaflet's images, as data
  EXPECT_EQ(page.find("sourceMappingURL"), std::string::npos);
}

TEST_F(HtmlMapBrowserTest, HostileNamesShowAsText) {
  // Names and titles come from files: they must neither end the data's
  // script element nor become markup.
  const std::string hostile = "</script><b>x";
  std::string html = testsupport::Written([&](OutputStream& out) {
    HtmlMapSurvey survey;
    auto feed = [&](auto& visitor) {
      const char* names[] = {hostile.c_str(), "a\u2028b<!--"};
      for (const char* name : names) {
        visitor.BeginTrack(name);
        if constexpr (std::is_same_v<std::decay_t<decltype(visitor)>,
                                     HtmlMapWriter>) {
          visitor.BeginSegment("</script><script>document.title='x'</script>");
        } else {
          visitor.BeginSegment();
        }
        visitor.AddVertex({"35.0000000", "139.0000000"});
        visitor.AddVertex({"35.0010000", "139.0010000"});
        visitor.EndSegment();
        if constexpr (std::is_same_v<std::decay_t<decltype(visitor)>,
                                     HtmlMapWriter>) {
          visitor.EndTrack();
        }
      }
    };
    feed(survey);
    HtmlMapWriter writer(out, survey.View(), survey.Thinning(PageVertexLimit),
                         HtmlMapOptions{});
    writer.BeginDocument();
    feed(writer);
    writer.EndDocument();
  });
  fs::path page = folder_->path() / "hostile.html";
  testsupport::WriteFile(page, html);
  testsupport::BrowserRun run =
      testsupport::DumpDom(testsupport::FileUrl(page, "base=none"));
  ASSERT_TRUE(run.ran) << run.report;
  EXPECT_EQ(RoadsMark(run.out), 2);
  EXPECT_NE(run.out.find("</span>&lt;/script&gt;&lt;b&gt;x</td>"),
            std::string::npos);
  EXPECT_EQ(run.out.find("<b>x"), std::string::npos);
  EXPECT_NE(run.out.find("<title>Road tracks</title>"), std::string::npos);
}

}  // namespace
}  // namespace trkexport
