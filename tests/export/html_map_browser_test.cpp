// The map page in a real browser (headless_browser.h): the converted
// sample's page draws every road with no network, over the coastlines when
// the tiles fail (and says so), lists the roads in its panel in English or
// Japanese, shows roads in their colours, names the road under the
// pointer, refers to nothing outside itself, and shows a hostile road name
// as text. Its filter hides roads on the map too, comparing names folded
// (full-width letters and digits as half-width), and #view= sets the view.
// A map folder's page draws its overview, and zoomed in draws every vertex
// from its data parts, from file: as from anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "converted_sample.h"
#include "export/road_name.h"
#include "export/run_export.h"
#include "export_test_support.h"
#include "headless_browser.h"
#include "map/coastline.h"
#include "map/html_map.h"
#include "map/road_colour.h"
#include "support/test_support.h"

namespace trkexport {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

struct TrackCounts {
  std::string name;  // UTF-8
  std::size_t segments = 0;
  std::size_t vertices = 0;
  std::vector<std::string> titles;  // UTF-8
  std::string colour;               // on the maps
};

// The counts of a track file of the converted sample.
TrackCounts CountTrack(const testsupport::SampleTrack& sample) {
  TrackCounts t{RoadNameOfFile(sample.file.string()),
                sample.segments.size(),
                sample.Vertices(),
                {},
                {}};
  for (const testsupport::SampleTrackSegment& s : sample.segments) {
    t.titles.push_back(TitleText(s.title));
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

// A vertex line's number: seven decimals.
std::string Digits(double degrees) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7f", degrees);
  return text;
}

// A page made as trkexport makes one: the roads that `feed(visitor)` gives go
// through the survey, then through the writer. A visitor of either kind
// takes SegmentOf and TrackEndOf.
template <typename Visitor>
constexpr bool IsWriter =
    std::is_same_v<std::decay_t<Visitor>, maps::HtmlMapWriter>;

template <typename Visitor>
void SegmentOf(Visitor& visitor, const char* title) {
  if constexpr (IsWriter<Visitor>) {
    visitor.BeginSegment(title);
  } else {
    visitor.BeginSegment();
  }
}

template <typename Visitor>
void TrackEndOf(Visitor& visitor) {
  if constexpr (IsWriter<Visitor>) visitor.EndTrack();
}

template <typename Feed>
std::string PageOf(Feed feed) {
  return testsupport::Written([&](markup::OutputStream& out) {
    maps::HtmlMapSurvey survey;
    feed(survey);
    maps::HtmlMapWriter writer(out, survey.View(),
                               survey.Thinning(maps::PageVertexLimit),
                               maps::HtmlMapOptions{});
    writer.BeginDocument();
    feed(writer);
    writer.EndDocument();
  });
}

// Writes `page` to `file` with `script` just before its </body>.
void WriteWithScript(const fs::path& file, const std::string& page,
                     const std::string& script) {
  const std::size_t end = page.rfind("</body>");
  ASSERT_NE(end, std::string::npos);
  testsupport::WriteFile(file, page.substr(0, end) + script + page.substr(end));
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

// The names of the base maps the layer control lists, and the one ticked.
struct BaseMaps {
  std::vector<std::string> names;
  std::string ticked;
};
BaseMaps BaseMapsIn(const std::string& dom) {
  BaseMaps maps;
  std::size_t base = dom.find("leaflet-control-layers-base");
  for (std::size_t at = dom.find("<input", base);
       at != std::string::npos && at < dom.find("</div>", base);
       at = dom.find("<input", at + 1)) {
    std::string input = dom.substr(at, dom.find('>', at) - at);
    std::size_t span = dom.find("<span>", at) + 6;
    std::string name = dom.substr(span, dom.find("</span>", span) - span);
    name.erase(0, name.find_first_not_of(' '));
    maps.names.push_back(name);
    if (input.find("checked") != std::string::npos) maps.ticked = name;
  }
  return maps;
}

// The text of the element that opens with `start`, up to its first tag.
std::string TextAfter(const std::string& dom, const std::string& start) {
  std::size_t at = dom.find(start);
  if (at == std::string::npos) return "(" + start + " missing)";
  at = dom.find('>', at) + 1;
  return dom.substr(at, dom.find('<', at) - at);
}

class HtmlMapBrowserTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testsupport::ScratchFolder;
    testsupport::ConvertedSample sample =
        testsupport::ConvertSample(folder_->path());
    ASSERT_EQ(sample.failure, "");
    const fs::path& tree = sample.tree;
    tracks_ = new std::vector<TrackCounts>;
    maps::RoadColours colours;
    for (const testsupport::SampleTrack& f : sample.tracks) {
      tracks_->push_back(CountTrack(f));
      tracks_->back().colour = colours.Next(tracks_->back().name);
    }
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
  // The outline's source is credited; the GSI tiles, not shown, are not.
  EXPECT_NE(run.out.find("Coastline: Natural Earth"), std::string::npos);
  EXPECT_EQ(run.out.find("\u5730\u7406\u9662\u30BF\u30A4\u30EB"),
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
    auto track =
        std::find_if(tracks_->begin(), tracks_->end(),
                     [&](const TrackCounts& t) { return t.name == name; });
    ASSERT_NE(track, tracks_->end());
    const std::string& colour = track->colour;
    int onMap = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < 900; ++x) {
        if (image.ColourAt(x, y) == colour) ++onMap;
      }
    }
    EXPECT_GE(onMap, 50) << colour;
  }
}

TEST_F(HtmlMapBrowserTest, OfflineTheOutlineIsShownAndTheFailureSaid) {
  // The default base map's tiles cannot load: the page says so and shows
  // the outline, and ticks it, not the map it could not show.
  testsupport::BrowserRun run =
      testsupport::DumpDom(testsupport::FileUrl(Page()));
  ASSERT_TRUE(run.ran) << run.report;
  BaseMaps maps = BaseMapsIn(run.out);
  EXPECT_EQ(maps.names,
            (std::vector<std::string>{"GSI standard map", "GSI pale map",
                                      "Outline", "None"}));
  EXPECT_EQ(maps.ticked, "Outline");
  EXPECT_EQ(TextAfter(run.out, "<div class=\"tiles-failed"),
            "Base map tiles could not be loaded (offline?) \u2014 showing the "
            "outline");
  EXPECT_EQ(run.out.find("<div class=\"tiles-failed leaflet-control\" hidden"),
            std::string::npos);
  // Chosen outright, no failure is told.
  run = testsupport::DumpDom(testsupport::FileUrl(Page(), "base=outline"));
  ASSERT_TRUE(run.ran) << run.report;
  EXPECT_EQ(BaseMapsIn(run.out).ticked, "Outline");
  EXPECT_NE(run.out.find("<div class=\"tiles-failed leaflet-control\" hidden"),
            std::string::npos);

  // The coast is drawn in its colour on the map, left of the panel; with
  // no base map, not.
  auto coastPixels = [&](const std::string& fragment) {
    fs::path png = folder_->path() / "outline.png";
    fs::remove(png);
    testsupport::BrowserRun shot =
        testsupport::Screenshot(testsupport::FileUrl(Page(), fragment), png);
    EXPECT_TRUE(shot.ran) << shot.report;
    testsupport::RgbImage image = testsupport::ReadPng(png, PNG_TO_PPM);
    int pixels = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < std::min(image.width, 900); ++x) {
        if (image.ColourAt(x, y) == maps::CoastlineColour) ++pixels;
      }
    }
    return pixels;
  };
  EXPECT_GE(coastPixels(""), 1000);
  EXPECT_EQ(coastPixels("base=none"), 0);
}

TEST_F(HtmlMapBrowserTest, TextsInJapaneseWhenTheBrowserPrefersIt) {
  std::size_t segments = 0, vertices = 0;
  for (const TrackCounts& t : *tracks_) {
    segments += t.segments;
    vertices += t.vertices;
  }
  struct Case {
    const char* flags;
    const char* lang;
    std::string title, summary, heading, failed;
    std::vector<std::string> bases;
  };
  const Case cases[] = {
      {"--accept-lang=ja,en",
       "ja",
       "道路トラック",
       "道路 " + std::to_string(tracks_->size()) + " 本、区間 " +
           Grouped(segments) + "、頂点 " + Grouped(vertices),
       "<tr><th data-text=\"road\">道路</th><th data-text=\"segments\">区間"
       "</th><th data-text=\"vertices\">頂点</th></tr>",
       "背景地図のタイルを読み込めませんでした（オフライン？）— "
       "海岸線を表示しています",
       {"地理院地図 標準", "地理院地図 淡色", "海岸線", "なし"}},
      {"--accept-lang=en-GB,ja",
       "en",
       "Road tracks",
       std::to_string(tracks_->size()) + " roads, " + Grouped(segments) +
           " segments, " + Grouped(vertices) + " vertices",
       "<tr><th data-text=\"road\">Road</th><th data-text=\"segments\">"
       "Segments</th><th data-text=\"vertices\">Vertices</th></tr>",
       "Base map tiles could not be loaded (offline?) \u2014 showing the "
       "outline",
       {"GSI standard map", "GSI pale map", "Outline", "None"}},
      // Neither language: English.
      {"--accept-lang=fr", "en", "Road tracks", "", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    testsupport::BrowserRun run =
        testsupport::DumpDom(testsupport::FileUrl(Page()), 20000, c.flags);
    ASSERT_TRUE(run.ran) << run.report;
    EXPECT_NE(run.out.find(std::string("<html lang=\"") + c.lang + "\">"),
              std::string::npos);
    EXPECT_EQ(TextAfter(run.out, "<title"), c.title);
    EXPECT_EQ(TextAfter(run.out, "<h1"), c.title);
    if (c.summary.empty()) continue;
    EXPECT_EQ(TextAfter(run.out, "<p id=\"summary\""), c.summary);
    EXPECT_NE(run.out.find(c.heading), std::string::npos);
    EXPECT_EQ(TextAfter(run.out, "<div class=\"tiles-failed"), c.failed);
    EXPECT_EQ(BaseMapsIn(run.out).names, c.bases);
  }
}

TEST_F(HtmlMapBrowserTest, TooltipNamesTheRoadUnderThePointer) {
  // A script added to the page waits for the roads to be drawn, finds a
  // pixel of the chosen road's colour (its swatch's in the panel) on the
  // roads' canvas, moves the pointer there and notes what the tooltip
  // says; then moves it to a place with no road.
  const std::string probe = R"(<script>
(function () {
  function wait() {
    if (!document.body.hasAttribute('data-roads')) {
      return window.setTimeout(wait, 50);
    }
    var colour = document.querySelector('#roads tr.selected .swatch')
                     .style.background.match(/\d+/g).map(Number);
    var canvas = document.querySelector('canvas.road2trk-roads');
    var box = canvas.getBoundingClientRect();
    var map = document.getElementById('map').getBoundingClientRect();
    var pixels = canvas.getContext('2d').getImageData(
        0, 0, canvas.width, canvas.height).data;
    var want = colour;
    var found = null;
    for (var y = 0; y < canvas.height && !found; ++y) {
      for (var x = 0; x < canvas.width; ++x) {
        var cx = box.left + x + 0.5, cy = box.top + y + 0.5;
        if (cx < map.left + 60 || cx > map.right - 200 || cy < map.top ||
            cy > map.bottom) {
          continue;
        }
        var k = 4 * (y * canvas.width + x);
        if (pixels[k] === want[0] && pixels[k + 1] === want[1] &&
            pixels[k + 2] === want[2] && pixels[k + 3] === 255) {
          found = [cx, cy];
          break;
        }
      }
    }
    var container = document.getElementById('map');
    function move(x, y) {
      container.dispatchEvent(new MouseEvent('mousemove', {
        clientX: x, clientY: y, bubbles: true, view: window}));
      var tip = document.querySelector('.leaflet-tooltip');
      return tip ? tip.textContent : '(none)';
    }
    var result = found ? move(found[0], found[1]) : '(no pixel)';
    var empty = move(map.left + 5, map.bottom - 60);
    var shown = document.querySelector('.leaflet-tooltip');
    document.body.setAttribute('data-tip', result);
    document.body.setAttribute('data-tip-after',
        shown && shown.style.opacity !== '0' && document.body.contains(shown) ?
        empty : '(none)');
    document.body.setAttribute('data-probed', '1');
  }
  wait();
})();
</script>
)";
  fs::path probed = folder_->path() / "probed.html";
  WriteWithScript(probed, ReadFile(Page()), probe);
  // Roads whose colour no other road has: a pixel of it is theirs.
  int tried = 0;
  for (const TrackCounts& t : *tracks_) {
    if (tried == 3) break;
    if (std::count_if(
            tracks_->begin(), tracks_->end(),
            [&](const TrackCounts& o) { return o.colour == t.colour; }) != 1) {
      continue;
    }
    ++tried;
    SCOPED_TRACE(t.name);
    testsupport::BrowserRun run = testsupport::DumpDom(testsupport::FileUrl(
        probed, "base=none&road=" + testsupport::UrlEncoded(t.name)));
    ASSERT_TRUE(run.ran) << run.report;
    ASSERT_NE(run.out.find("data-probed=\"1\""), std::string::npos);
    std::size_t at = run.out.find(" data-tip=\"");
    ASSERT_NE(at, std::string::npos);
    at += 11;
    std::string tip = run.out.substr(at, run.out.find('"', at) - at);
    // The name, then the title of one of its segments.
    ASSERT_EQ(tip.substr(0, DomText(t.name).size()), DomText(t.name)) << tip;
    std::string title = tip.substr(DomText(t.name).size());
    EXPECT_NE(std::find(t.titles.begin(), t.titles.end(), title),
              t.titles.end())
        << tip;
    EXPECT_NE(run.out.find(" data-tip-after=\"(none)\""), std::string::npos);
  }
  EXPECT_GE(tried, 3);

  // A road of one long edge (to a far-off place) across a dense one: the
  // pointer on the long edge finds it all the same.
  std::string html = PageOf([&](auto& visitor) {
    visitor.BeginTrack("DENSE");
    for (int s = 0; s < 100; ++s) {
      SegmentOf(visitor, "DENSE_00000001");
      for (int i = 0; i < 40; ++i) {
        std::string lat = Digits(35.5 + 0.002 * s);
        std::string lon = Digits(139.4 + 0.005 * i);
        visitor.AddVertex({lat, lon});
      }
      visitor.EndSegment();
    }
    TrackEndOf(visitor);
    visitor.BeginTrack("LONG");
    SegmentOf(visitor, "LONG_00000002");
    visitor.AddVertex({"35.4000000", "139.0000000"});
    visitor.AddVertex({"35.9000000", "140.0000000"});
    visitor.EndSegment();
    TrackEndOf(visitor);
  });
  WriteWithScript(probed, html, probe);
  testsupport::BrowserRun run =
      testsupport::DumpDom(testsupport::FileUrl(probed, "base=none&road=LONG"));
  ASSERT_TRUE(run.ran) << run.report;
  EXPECT_NE(run.out.find(" data-tip=\"LONGLONG_00000002\""), std::string::npos);
}

TEST_F(HtmlMapBrowserTest, RoadsShrunkToAFewPixelsStillShowInTheirColours) {
  // At the first view each place below is a few pixels across, and the
  // page draws a road's segments there as one stroke, leaving out those
  // in pixels the road already holds. Road A lies west and east, road B
  // (drawn after A) east only, over A: B must show there, A in the west.
  auto place = [](auto& visitor, double lat, double lon) {
    for (int s = 0; s < 60; ++s) {
      SegmentOf(visitor, "P_00000001");
      for (int i = 0; i < 4; ++i) {
        visitor.AddVertex({Digits(lat + 0.0008 * s),
                           Digits(lon + 0.01 * (s % 5) + 0.002 * i)});
      }
      visitor.EndSegment();
    }
  };
  std::string html = PageOf([&](auto& visitor) {
    visitor.BeginTrack("A");
    place(visitor, 35.0, 135.0);
    place(visitor, 35.0, 140.0);
    TrackEndOf(visitor);
    visitor.BeginTrack("B");
    place(visitor, 35.0, 140.0);
    TrackEndOf(visitor);
  });
  fs::path page = folder_->path() / "small.html";
  testsupport::WriteFile(page, html);
  fs::path png = folder_->path() / "small.png";
  fs::remove(png);
  testsupport::BrowserRun run =
      testsupport::Screenshot(testsupport::FileUrl(page, "base=none"), png);
  ASSERT_TRUE(run.ran) << run.report;
  testsupport::RgbImage image = testsupport::ReadPng(png, PNG_TO_PPM);
  maps::RoadColours colours;
  std::string a(colours.Next("A"));
  std::string b(colours.Next("B"));
  ASSERT_NE(a, b);
  // The map is left of the panel; the two places lie either side of its
  // middle.
  int aWest = 0, aEast = 0, bWest = 0, bEast = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < 900; ++x) {
      std::string c = image.ColourAt(x, y);
      bool west = x < 470;
      if (c == a) ++(west ? aWest : aEast);
      if (c == b) ++(west ? bWest : bEast);
    }
  }
  EXPECT_GE(aWest, 20);
  EXPECT_GE(bEast, 20);
  EXPECT_EQ(bWest, 0);
}

TEST_F(HtmlMapBrowserTest, PanelColumnsLineUpAndTheFilterHidesRows) {
  // The panel's rows are laid out one by one, not as a table: their count
  // columns must still stand under their headers, and a filtered-out row
  // must take no room.
  const std::string probe = R"(<script>
(function () {
  function wait() {
    if (!document.body.hasAttribute('data-roads')) {
      return window.setTimeout(wait, 50);
    }
    function edges(row) {
      return Array.prototype.map.call(row.children, function (cell) {
        var box = cell.getBoundingClientRect();
        return Math.round(box.left) + '-' + Math.round(box.right);
      }).join(' ');
    }
    var header = edges(document.querySelector('#roads thead tr'));
    var rows = document.querySelectorAll('#roads tbody tr');
    var misaligned = 0;
    for (var i = 0; i < 10; ++i) {
      var e = edges(rows[i]).split(' '), h = header.split(' ');
      if (e[1] !== h[1] || e[2] !== h[2]) ++misaligned;
    }
    var filter = document.getElementById('filter');
    filter.value = 'ekimae';
    filter.dispatchEvent(new Event('input'));
    var showing = 0;
    Array.prototype.forEach.call(rows, function (row) {
      if (row.getBoundingClientRect().height > 0) ++showing;
    });
    document.body.setAttribute('data-misaligned', String(misaligned));
    document.body.setAttribute('data-showing', String(showing));
    document.body.setAttribute('data-shown',
                               document.getElementById('shown').textContent);
  }
  wait();
})();
</script>
)";
  fs::path probed = folder_->path() / "panel.html";
  WriteWithScript(probed, ReadFile(Page()), probe);
  testsupport::BrowserRun run =
      testsupport::DumpDom(testsupport::FileUrl(probed, "base=none"));
  ASSERT_TRUE(run.ran) << run.report;
  EXPECT_NE(run.out.find(" data-misaligned=\"0\""), std::string::npos);
  // "Ekimae", "Ekimae-dori" and the like: the rows whose names hold it.
  auto matching = static_cast<std::size_t>(
      std::count_if(tracks_->begin(), tracks_->end(), [](const TrackCounts& t) {
        std::string lower = t.name;
        for (char& c : lower) {
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return lower.find("ekimae") != std::string::npos;
      }));
  ASSERT_GE(matching, 1u);
  ASSERT_LT(matching, tracks_->size());
  EXPECT_NE(run.out.find(" data-showing=\"" + std::to_string(matching) + "\""),
            std::string::npos);
  EXPECT_NE(run.out.find(" data-shown=\"" + std::to_string(matching) + " of " +
                         std::to_string(tracks_->size()) + " roads\""),
            std::string::npos);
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

// The value of the attribute `name` on <body>, or "(none)".
std::string BodyAttribute(const std::string& dom, const std::string& name) {
  std::size_t body = dom.find("<body");
  if (body == std::string::npos) return "(none)";
  std::string tag = dom.substr(body, dom.find('>', body) - body);
  std::string key = " ";
  key += name;
  key += "=\"";
  std::size_t at = tag.find(key);
  if (at == std::string::npos) return "(none)";
  at += key.size();
  return tag.substr(at, tag.find('"', at) - at);
}

// Counts, once the roads are drawn, the canvas pixels in each of the
// colours `colours` (JSON), then types FILTER into the filter and counts
// again: data-before and data-after, "n,n,...", and the panel's count.
std::string FilterProbe(const std::string& colours, const std::string& typed) {
  return R"(<script>
(function () {
  var colours = )" +
         colours + R"(;
  function counts() {
    var canvas = document.querySelector('canvas.road2trk-roads');
    var pixels = canvas.getContext('2d').getImageData(
        0, 0, canvas.width, canvas.height).data;
    return colours.map(function (c) {
      var want = [1, 3, 5].map(function (k) {
        return parseInt(c.substr(k, 2), 16);
      });
      var n = 0;
      for (var k = 0; k < pixels.length; k += 4) {
        if (pixels[k] === want[0] && pixels[k + 1] === want[1] &&
            pixels[k + 2] === want[2] && pixels[k + 3] === 255) {
          ++n;
        }
      }
      return n;
    }).join(',');
  }
  function wait() {
    if (!document.body.hasAttribute('data-roads')) {
      return window.setTimeout(wait, 50);
    }
    document.body.setAttribute('data-before', counts());
    var filter = document.getElementById('filter');
    filter.value = ')" +
         typed + R"(';
    filter.dispatchEvent(new Event('input'));
    document.body.setAttribute('data-after', counts());
    document.body.setAttribute('data-shown',
                               document.getElementById('shown').textContent);
  }
  wait();
})();
</script>
)";
}

TEST_F(HtmlMapBrowserTest, FilterHidesRoadsOnTheMapAndFoldsWidths) {
  // 国道１９号 is written in full-width digits: half-width ones find it,
  // and the map then draws it alone. Ekimae's roads go off the map.
  auto named = [&](const std::string& name) {
    return *std::find_if(tracks_->begin(), tracks_->end(),
                         [&](const TrackCounts& t) { return t.name == name; });
  };
  const TrackCounts route = named("国道１９号");
  const TrackCounts ekimae = named("Ekimae");
  ASSERT_NE(route.colour, ekimae.colour);
  fs::path probed = folder_->path() / "filter.html";
  struct Case {
    const char* typed;
    bool routeShown, ekimaeShown;
  };
  const Case cases[] = {{"国道19", true, false},
                        {"\uFF25\uFF4B\uFF49\uFF4D\uFF41\uFF45", false, true},
                        {"ekimae", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    WriteWithScript(
        probed, ReadFile(Page()),
        FilterProbe("['" + route.colour + "','" + ekimae.colour + "']",
                    c.typed));
    // Zoomed in where both roads run (the route's first vertex).
    testsupport::BrowserRun run = testsupport::DumpDom(testsupport::FileUrl(
        probed, "base=none&road=" + testsupport::UrlEncoded("国道１９号")));
    ASSERT_TRUE(run.ran) << run.report;
    std::string before = BodyAttribute(run.out, "data-before");
    std::string after = BodyAttribute(run.out, "data-after");
    int routeBefore = 0, ekimaeBefore = 0, routeAfter = 0, ekimaeAfter = 0;
    ASSERT_EQ(std::sscanf(before.c_str(), "%d,%d", &routeBefore, &ekimaeBefore),
              2)
        << before;
    ASSERT_EQ(std::sscanf(after.c_str(), "%d,%d", &routeAfter, &ekimaeAfter), 2)
        << after;
    ASSERT_GT(routeBefore, 50);
    EXPECT_EQ(routeAfter > 0, c.routeShown) << after;
    if (ekimaeBefore > 0) {
      EXPECT_EQ(ekimaeAfter > 0, c.ekimaeShown) << after;
    }
    EXPECT_NE(BodyAttribute(run.out, "data-shown").find(" of "),
              std::string::npos);
  }
  // The address's road is found the same way: half-width digits select the
  // full-width name's row.
  testsupport::BrowserRun run = testsupport::DumpDom(testsupport::FileUrl(
      Page(), "base=none&road=" + testsupport::UrlEncoded("国道19号")));
  ASSERT_TRUE(run.ran) << run.report;
  std::size_t selected = run.out.find("<tr class=\"selected\">");
  ASSERT_NE(selected, std::string::npos);
  EXPECT_NE(run.out.substr(selected, 300).find("国道１９号"),
            std::string::npos);
}

TEST_F(HtmlMapBrowserTest, ViewInTheAddressIsShownAndKept) {
  // The page opens at the address's view: another base map picked, the
  // address holds it and the same view.
  const std::string probe = R"(<script>
(function () {
  function wait() {
    if (!document.body.hasAttribute('data-roads')) {
      return window.setTimeout(wait, 50);
    }
    // The outline, picked in the layer control (its third base map).
    document.querySelectorAll(
        '.leaflet-control-layers-base input')[2].click();
    document.body.setAttribute('data-hash', window.location.hash);
  }
  wait();
})();
</script>
)";
  fs::path probed = folder_->path() / "view.html";
  WriteWithScript(probed, ReadFile(Page()), probe);
  testsupport::BrowserRun run = testsupport::DumpDom(
      testsupport::FileUrl(probed, "base=none&view=35.17000,136.88000,14"));
  ASSERT_TRUE(run.ran) << run.report;
  EXPECT_EQ(BodyAttribute(run.out, "data-hash"),
            "#base=outline&amp;view=35.17000%2C136.88000%2C14");
}

// The sample's map folder, its page holding a fifth of the vertices: the
// overview thinned, every vertex in the data parts; and the single page of
// the same limit, which has only the overview.
class MapFolderBrowserTest : public HtmlMapBrowserTest {
 protected:
  static void SetUpTestSuite() {
    HtmlMapBrowserTest::SetUpTestSuite();
    for (bool folder : {true, false}) {
      Options options;
      options.format = Format::Html;
      options.output = (folder ? Folder() : Thinned()).string();
      options.mapFolder = folder;
      options.paths = {(folder_->path() / "tree").string()};
      options.pageVertexLimit = 500;
      ASSERT_EQ(RunExport(options), 0);
    }
  }
  static fs::path Folder() { return folder_->path() / "map"; }
  static fs::path Thinned() { return folder_->path() / "thinned.html"; }
};

TEST_F(MapFolderBrowserTest, FirstViewIsTheOverview) {
  ASSERT_TRUE(fs::is_directory(Folder() / "parts"));
  testsupport::BrowserRun run =
      testsupport::DumpDom(testsupport::FileUrl(Folder() / "index.html"));
  ASSERT_TRUE(run.ran) << run.report;
  EXPECT_EQ(RoadsMark(run.out), static_cast<int>(tracks_->size()));
  EXPECT_EQ(BodyAttribute(run.out, "data-parts-ready"), "0");
  EXPECT_NE(TextAfter(run.out, "<p id=\"thinning\"")
                .find("zoomed in, the map shows every vertex"),
            std::string::npos);
  EXPECT_EQ(BaseMapsIn(run.out).ticked, "Outline");
}

// Once the roads and the parts in view are drawn, finds for each vertex of
// VERTICES ([[lat, lon], ...]) within the canvas whether a pixel within one
// of its place is drawn (opaque; the page has no base map): data-vertices
// is "seen of tried", data-loaded the parts loaded.
std::string VertexProbe(const std::string& vertices, double lat, double lon,
                        int zoom) {
  char view[96];
  std::snprintf(view, sizeof view, "var view = [%.7f, %.7f, %d];", lat, lon,
                zoom);
  return std::string(R"(<script>
(function () {
  var vertices = )") +
         vertices + ";\n  " + view + R"(
  function project(lat, lon, zoom) {
    var scale = 256 * Math.pow(2, zoom);
    var s = Math.sin(lat * Math.PI / 180);
    return [(lon + 180) / 360 * scale,
            (0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI)) * scale];
  }
  function check() {
    var canvas = document.querySelector('canvas.road2trk-roads');
    var box = canvas.getBoundingClientRect();
    var map = document.getElementById('map').getBoundingClientRect();
    var pixels = canvas.getContext('2d').getImageData(
        0, 0, canvas.width, canvas.height).data;
    // As the map places its pixels: the centre's projection less half
    // the map's size, rounded.
    var centre = project(view[0], view[1], view[2]);
    var originX = Math.round(centre[0] - map.width / 2);
    var originY = Math.round(centre[1] - map.height / 2);
    var tried = 0, seen = 0;
    vertices.forEach(function (v) {
      var p = project(v[0], v[1], view[2]);
      var x = p[0] - originX + map.left - box.left;
      var y = p[1] - originY + map.top - box.top;
      if (x < 2 || y < 2 || x > canvas.width - 3 || y > canvas.height - 3) {
        return;
      }
      ++tried;
      for (var dy = -1; dy <= 1; ++dy) {
        for (var dx = -1; dx <= 1; ++dx) {
          var k = 4 * ((Math.floor(y) + dy) * canvas.width +
                       Math.floor(x) + dx);
          if (pixels[k + 3] === 255) {
            ++seen;
            return;
          }
        }
      }
    });
    document.body.setAttribute('data-vertices', seen + ' of ' + tried);
    document.body.setAttribute('data-loaded',
        document.body.getAttribute('data-parts-ready') || '(none)');
  }
  function wait() {
    if (!document.body.hasAttribute('data-roads') ||
        document.body.getAttribute('data-parts-loading') > 0) {
      return window.setTimeout(wait, 50);
    }
    check();
  }
  wait();
})();
</script>
)";
}

TEST_F(MapFolderBrowserTest, StreetLevelDrawsEveryVertexFromTheParts) {
  // At street level on the middle vertex of the road with the most
  // vertices: each vertex of the track files in view lies within a pixel
  // of a drawn road. The single page's overview, thinned alike, misses
  // some.
  std::vector<testsupport::SampleTrack> tracks;
  for (const auto& e : fs::directory_iterator(folder_->path() / "tree")) {
    if (e.path().extension() == ".trk") {
      tracks.push_back(testsupport::ReadSampleTrack(e.path()));
    }
  }
  const testsupport::SampleTrack* longest = nullptr;
  for (const testsupport::SampleTrack& t : tracks) {
    if (longest == nullptr || t.Vertices() > longest->Vertices()) longest = &t;
  }
  ASSERT_NE(longest, nullptr);
  std::vector<testsupport::SamplePoint> points;
  for (const auto& s : longest->segments) {
    points.insert(points.end(), s.points.begin(), s.points.end());
  }
  std::string vertices = "[";
  for (const testsupport::SampleTrack& t : tracks) {
    for (const auto& s : t.segments) {
      for (const auto& p : s.points) {
        if (vertices.size() > 1) vertices += ',';
        vertices += '[';
        vertices += Digits(p.lat);
        vertices += ',';
        vertices += Digits(p.lon);
        vertices += ']';
      }
    }
  }
  vertices += "]";
  const std::string name = RoadNameOfFile(longest->file.string());
  const testsupport::SamplePoint middle = points[points.size() / 2];
  const std::string fragment =
      "base=none&road=" + testsupport::UrlEncoded(name) +
      "&view=" + Digits(middle.lat) + "," + Digits(middle.lon) + ",16";
  const std::string probe = VertexProbe(vertices, middle.lat, middle.lon, 16);
  struct Case {
    fs::path page;
    bool everyVertex;
  };
  fs::path folderPage = Folder() / "probed.html";
  fs::path singlePage = folder_->path() / "thinned-probed.html";
  WriteWithScript(folderPage, ReadFile(Folder() / "index.html"), probe);
  WriteWithScript(singlePage, ReadFile(Thinned()), probe);
  for (const Case& c : {Case{folderPage, true}, Case{singlePage, false}}) {
    SCOPED_TRACE(c.page.filename().string());
    testsupport::BrowserRun run =
        testsupport::DumpDom(testsupport::FileUrl(c.page, fragment), 30000);
    ASSERT_TRUE(run.ran) << run.report;
    int seen = 0, tried = 0;
    std::string counted = BodyAttribute(run.out, "data-vertices");
    ASSERT_EQ(std::sscanf(counted.c_str(), "%d of %d", &seen, &tried), 2)
        << counted;
    ASSERT_GE(tried, 10) << counted;
    EXPECT_EQ(seen == tried, c.everyVertex) << counted;
    if (c.everyVertex) {
      EXPECT_NE(BodyAttribute(run.out, "data-loaded"), "0");
    }
  }
}

TEST_F(HtmlMapBrowserTest, HostileNamesShowAsText) {
  // Names and titles come from files: they must neither end the data's
  // script element nor become markup.
  const std::string hostile = "</script><b>x";
  std::string html = PageOf([&](auto& visitor) {
    const char* names[] = {hostile.c_str(), "a\u2028b<!--"};
    for (const char* name : names) {
      visitor.BeginTrack(name);
      SegmentOf(visitor, "</script><script>document.title='x'</script>");
      visitor.AddVertex({"35.0000000", "139.0000000"});
      visitor.AddVertex({"35.0010000", "139.0010000"});
      visitor.EndSegment();
      TrackEndOf(visitor);
    }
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
