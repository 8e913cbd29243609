// The map page's data, read back as its script reads it: roads, titles,
// positions, parts, thinning, outliers and tile servers, and text that
// cannot end its element.
#include "map/html_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "map/map_numbers.h"
#include "map/road_colour.h"
#include "map_test_support.h"
#include "platform/cp932.h"

namespace maps {
namespace {

// A JSON value, as far as the page's data goes.
struct Json {
  enum class Kind { Null, Number, String, Array, Object } kind = Kind::Null;
  double number = 0;
  std::string text;  // UTF-8
  std::vector<Json> items;
  std::map<std::string, Json> members;
  const Json& operator[](const std::string& key) const {
    static const Json missing;
    auto m = members.find(key);
    return m == members.end() ? missing : m->second;
  }
  const Json& operator[](std::size_t i) const { return items.at(i); }
  bool Has(const std::string& key) const { return members.count(key) > 0; }
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}
  // The value; `ok` false when the text is not one JSON value.
  Json Read(bool& ok) {
    ok = true;
    Json v = Value(ok);
    Blanks();
    if (at_ != text_.size()) ok = false;
    return v;
  }

 private:
  void Blanks() {
    while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) !=
                                     std::string_view::npos) {
      ++at_;
    }
  }
  bool Take(char c) {
    Blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  static void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  std::uint32_t Hex4(bool& ok) {
    if (at_ + 4 > text_.size()) {
      ok = false;
      return 0;
    }
    std::uint32_t v = static_cast<std::uint32_t>(
        std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16));
    at_ += 4;
    return v;
  }
  std::string String(bool& ok) {
    std::string s;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (static_cast<unsigned char>(c) < 0x20) ok = false;
      if (c != '\\') {
        s += c;
        continue;
      }
      char e = at_ < text_.size() ? text_[at_++] : '?';
      switch (e) {
        case '"':
        case '\\':
        case '/':
          s += e;
          break;
        case 'n':
          s += '\n';
          break;
        case 't':
          s += '\t';
          break;
        case 'r':
          s += '\r';
          break;
        case 'b':
          s += '\b';
          break;
        case 'f':
          s += '\f';
          break;
        case 'u': {
          std::uint32_t c1 = Hex4(ok);
          if (c1 >= 0xD800 && c1 < 0xDC00 && text_.substr(at_, 2) == "\\u") {
            at_ += 2;
            std::uint32_t c2 = Hex4(ok);
            c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
          }
          AppendUtf8(s, c1);
          break;
        }
        default:
          ok = false;
      }
    }
    if (at_ == text_.size()) ok = false;
    ++at_;
    return s;
  }
  Json Value(bool& ok) {
    Json v;
    Blanks();
    if (!ok || at_ == text_.size()) {
      ok = false;
      return v;
    }
    char c = text_[at_];
    if (c == '"') {
      ++at_;
      v.kind = Json::Kind::String;
      v.text = String(ok);
    } else if (c == '[') {
      ++at_;
      v.kind = Json::Kind::Array;
      if (!Take(']')) {
        do {
          v.items.push_back(Value(ok));
        } while (ok && Take(','));
        if (!Take(']')) ok = false;
      }
    } else if (c == '{') {
      ++at_;
      v.kind = Json::Kind::Object;
      if (!Take('}')) {
        do {
          if (!Take('"')) {
            ok = false;
            break;
          }
          std::string key = String(ok);
          if (!Take(':')) ok = false;
          v.members[key] = Value(ok);
        } while (ok && Take(','));
        if (!Take('}')) ok = false;
      }
    } else if (text_.substr(at_, 4) == "null") {
      at_ += 4;
    } else {
      std::size_t end = at_;
      while (end < text_.size() &&
             std::string_view("-+.eE0123456789").find(text_[end]) !=
                 std::string_view::npos) {
        ++end;
      }
      if (end == at_) {
        ok = false;
        return v;
      }
      v.kind = Json::Kind::Number;
      v.number = std::stod(std::string(text_.substr(at_, end - at_)));
      at_ = end;
    }
    return v;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// The first `units` UTF-16 units of `text`.
std::string Utf16Start(const std::string& text, std::size_t units) {
  std::size_t i = 0;
  while (units > 0 && i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    units -= length == 4 ? 2 : 1;
    i += length;
  }
  return text.substr(0, i);
}

// The bytes of base64 `text` (with '=' padding); `ok` false when it is not.
std::string Base64Bytes(std::string_view text, bool& ok) {
  static const std::string Digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  if (text.size() % 4 != 0) ok = false;
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') {
      if (i + 2 < text.size()) ok = false;
      continue;
    }
    std::size_t digit = Digits.find(text[i]);
    if (digit == std::string::npos) {
      ok = false;
      continue;
    }
    bits = bits << 6 | static_cast<std::uint32_t>(digit);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  return bytes;
}

// Reads zigzag varints: seven bits a byte from the lowest, a byte below 128
// ending the number; 0, 1, 2, 3 stand for 0, -1, 1, -2.
class VarintReader {
 public:
  explicit VarintReader(std::string bytes) : bytes_(std::move(bytes)) {}
  bool AtEnd() const { return at_ == bytes_.size(); }
  // The next number; `ok` false past the end or beyond 64 bits.
  std::int64_t Next(bool& ok) {
    std::uint64_t z = 0;
    for (int shift = 0;; shift += 7) {
      if (at_ == bytes_.size() || shift > 63) {
        ok = false;
        return 0;
      }
      auto b = static_cast<unsigned char>(bytes_[at_++]);
      z |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (b < 0x80) break;
    }
    return (z & 1) != 0 ? -static_cast<std::int64_t>(z >> 1) - 1
                        : static_cast<std::int64_t>(z >> 1);
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

struct PageSegment {
  std::string title;
  std::vector<FixedPoint> points;
};
struct PageRoad {
  std::string name;
  std::string colour;
  double vertices = -1;  // "v"
  std::vector<PageSegment> segments;
  int parts = 0;
};
struct Page {
  Json config;
  Json outliers;
  std::vector<PageRoad> roads;
  std::size_t roadBytes = 0;  // of the roads' JSON
  std::string failure;        // why the page could not be read
};

// The text of each script element that opens with `start`.
std::vector<std::string> Elements(const std::string& html,
                                  const std::string& start) {
  std::vector<std::string> texts;
  for (std::size_t at = html.find(start); at != std::string::npos;
       at = html.find(start, at + 1)) {
    std::size_t begin = at + start.size();
    texts.push_back(html.substr(begin, html.find("</script>", begin) - begin));
  }
  return texts;
}

// Reads the page's data as its script does.
Page ReadPage(const std::string& html) {
  Page page;
  bool ok = true;
  std::vector<std::string> config = Elements(
      html, "<script type=\"application/json\" id=\"road2trk-config\">");
  std::vector<std::string> outliers = Elements(
      html, "<script type=\"application/json\" id=\"road2trk-outliers\">");
  if (config.size() != 1 || outliers.size() != 1) {
    page.failure = "no config or outliers element";
    return page;
  }
  page.config = JsonReader(config[0]).Read(ok);
  if (ok) page.outliers = JsonReader(outliers[0]).Read(ok);
  if (!ok) {
    page.failure = "config or outliers not JSON";
    return page;
  }
  PageRoad* road = nullptr;
  std::int64_t lat = 0, lon = 0;
  std::string title;
  for (const std::string& text : Elements(
           html,
           "<script type=\"application/json\" class=\"road2trk-roads\">")) {
    page.roadBytes += text.size();
    Json part = JsonReader(text).Read(ok);
    if (!ok) {
      page.failure = "a road part is not JSON: " + text.substr(0, 200);
      return page;
    }
    if (part.Has("n")) {
      road = &page.roads.emplace_back();
      road->name = part["n"].text;
      road->colour = part["c"].text;
      lat = lon = 0;
      title.clear();
    }
    if (road == nullptr) {
      page.failure = "a part continues no road";
      return page;
    }
    ++road->parts;
    VarintReader positions(Base64Bytes(part["p"].text, ok));
    for (const Json& s : part["s"].items) {
      title =
          Utf16Start(title, static_cast<std::size_t>(s[0].number)) + s[1].text;
      PageSegment& segment = road->segments.emplace_back();
      segment.title = title;
      for (double i = 0; i < s[2].number && ok; ++i) {
        lat += positions.Next(ok);
        lon += positions.Next(ok);
        segment.points.push_back(
            {static_cast<std::int32_t>(lat), static_cast<std::int32_t>(lon)});
      }
    }
    if (!ok || !positions.AtEnd()) {
      page.failure = "a part's positions do not match its segments";
      return page;
    }
    if (part.Has("v")) road->vertices = part["v"].number;
  }
  return page;
}

struct InputSegment {
  std::string title;                                          // code page 932
  std::vector<std::pair<std::string, std::string>> vertices;  // lat, lon
};
struct InputRoad {
  std::string name;
  std::vector<InputSegment> segments;
};

// A title as an export hands it to the page: in UTF-8, each byte that starts
// no character U+FFFD.
std::string Utf8Title(std::string_view bytes) {
  return platform::cp932::ToUtf8Lossy(bytes, "\uFFFD");
}

// The page of `roads`, thinned to `limit` vertices, as trkexport makes it.
std::string WritePage(const std::vector<InputRoad>& roads,
                      const HtmlMapOptions& options = {}) {
  HtmlMapSurvey survey;
  auto feed = [&](auto& visitor) {
    for (const InputRoad& road : roads) {
      visitor.BeginTrack(road.name);
      for (const InputSegment& s : road.segments) {
        if constexpr (std::is_same_v<std::decay_t<decltype(visitor)>,
                                     HtmlMapWriter>) {
          visitor.BeginSegment(Utf8Title(s.title));
        } else {
          visitor.BeginSegment();
        }
        for (const auto& [lat, lon] : s.vertices) visitor.AddVertex({lat, lon});
        visitor.EndSegment();
      }
      if constexpr (std::is_same_v<std::decay_t<decltype(visitor)>,
                                   HtmlMapWriter>) {
        visitor.EndTrack();
      }
    }
  };
  feed(survey);
  MapView view = survey.View();
  ThinningPlan::Result thinning = survey.Thinning(options.vertexLimit);
  return testsupport::Written([&](markup::OutputStream& out) {
    HtmlMapWriter writer(out, view, thinning, options);
    writer.BeginDocument();
    feed(writer);
    writer.EndDocument();
  });
}

std::string Digits(double degrees) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7f", degrees);
  return text;
}

// A road-like random walk of segments: steps of 8 to 80 m.
InputRoad WalkingRoad(std::mt19937& random, const std::string& name, double lat,
                      double lon, int segments, int vertices) {
  std::uniform_real_distribution<double> unit(0, 1);
  InputRoad road{name, {}};
  double heading = 0;
  for (int s = 0; s < segments; ++s) {
    InputSegment& segment = road.segments.emplace_back();
    segment.title = name + "6852685225_0000" + std::to_string(1000 + s / 3);
    for (int v = 0; v < vertices; ++v) {
      segment.vertices.emplace_back(Digits(lat), Digits(lon));
      heading += (unit(random) - 0.5) * 0.6;
      double step = 8 + unit(random) * 72;
      lat += step * std::sin(heading) / 111319.49;
      lon += step * std::cos(heading) / 91000;
    }
  }
  return road;
}

// The page holds what the roads hold.
void ExpectSameRoads(const Page& page, const std::vector<InputRoad>& roads) {
  ASSERT_EQ(page.failure, "");
  ASSERT_EQ(page.roads.size(), roads.size());
  RoadColours colours;
  for (std::size_t r = 0; r < roads.size(); ++r) {
    const PageRoad& got = page.roads[r];
    SCOPED_TRACE(roads[r].name);
    EXPECT_EQ(got.name, roads[r].name);
    EXPECT_EQ(got.colour, colours.Next(roads[r].name));
    ASSERT_EQ(got.segments.size(), roads[r].segments.size());
    std::size_t vertices = 0;
    for (std::size_t s = 0; s < got.segments.size(); ++s) {
      const InputSegment& in = roads[r].segments[s];
      EXPECT_EQ(got.segments[s].title, Utf8Title(in.title));
      ASSERT_EQ(got.segments[s].points.size(), in.vertices.size());
      for (std::size_t v = 0; v < in.vertices.size(); ++v) {
        EXPECT_EQ(got.segments[s].points[v].latitude,
                  FixedDegrees(in.vertices[v].first));
        EXPECT_EQ(got.segments[s].points[v].longitude,
                  FixedDegrees(in.vertices[v].second));
      }
      vertices += in.vertices.size();
    }
    EXPECT_EQ(got.vertices, static_cast<double>(vertices));
  }
}

TEST(HtmlMapWriterTest, PageHoldsEveryRoadSegmentTitleAndVertex) {
  // Titles that share their start with the previous one up to the middle
  // of a character (あい, あう), wholly, or not at all; names and titles
  // that would end the script element or its line.
  const std::vector<InputRoad> roads = {
      {"</script><b>x",
       {{"</script><!--", {{"35.0000000", "139.0000000"}}},
        {"\x82\xA0\x82\xA2",
         {{"35.0001000", "139.0002000"}, {"-35.0001000", "-139.0002000"}}},
        {"\x82\xA0\x82\xA4", {}},
        {"\x82\xA0\x82\xA4", {{"35.5801274", "133.6747607"}}},
        {"A&B \x8D\x91\x93\xB9",
         {{"35.5801274", "133.6747607"}, {"35.5801274", "133.6747607"}}}}},
      {"line\xE2\x80\xA8para\xE2\x80\xA9\"q\"\\", {{"R_1", {}}}},
      {"\xE5\x9B\xBD\xE9\x81\x93\xEF\xBC\x91\xEF\xBC\x99\xE5\x8F\xB7",
       {{"R_2",
         {{"35.1000000", "139.1000000"}, {"35.1000100", "139.1000100"}}}}},
  };
  std::string html = WritePage(roads);
  Page page = ReadPage(html);
  ExpectSameRoads(page, roads);
  EXPECT_TRUE(page.config["tolerance"].kind == Json::Kind::Null);
  EXPECT_EQ(page.config["vertices"].number, 8);
  // Nothing from the data shows as markup or ends a line for a script (the
  // page's own credits before <html> aside).
  const std::size_t body = html.find("<html>");
  for (const char* raw : {"<b>", "<!--", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    EXPECT_EQ(html.find(raw, body), std::string::npos) << raw;
  }
}

// The page credits what it carries in one comment that every HTML and XML
// reader takes as one (no "--" inside it), before <html>.
TEST(HtmlMapWriterTest, PageCreditsLeafletAndTheCoastlinesData) {
  std::string html = WritePage({{"R", {{"R_1", {{"35.0", "139.0"}}}}}});
  ASSERT_EQ(html.rfind("<!DOCTYPE html>\n<!-- ", 0), 0u);
  const std::size_t end = html.find("-->\n<html>\n");
  ASSERT_NE(end, std::string::npos);
  const std::string comment = html.substr(20, end - 20);
  EXPECT_EQ(comment.find("--"), std::string::npos);
  for (const char* credit :
       {"Leaflet", "BSD 2-Clause", "Natural Earth", "public domain",
        "world-atlas", "ISC", "MIT", "THIRD-PARTY-NOTICES.txt"}) {
    EXPECT_NE(comment.find(credit), std::string::npos) << credit;
  }
}

TEST(HtmlMapWriterTest, LongRoadsGoOnInPartsAndStayCompact) {
  std::mt19937 random(3);
  std::vector<InputRoad> roads = {
      WalkingRoad(random, "Long", 35.2, 139.3, 800, 60),
      WalkingRoad(random, "Short", 35.3, 139.2, 3, 25)};
  Page page = ReadPage(WritePage(roads));
  ExpectSameRoads(page, roads);
  EXPECT_GT(page.roads[0].parts, 1);
  EXPECT_EQ(page.roads[1].parts, 1);
  // Road-like data takes no more than 6.5 bytes a vertex, titles included.
  double bytesPerVertex = static_cast<double>(page.roadBytes) / (800 * 60 + 75);
  EXPECT_LE(bytesPerVertex, 6.5) << bytesPerVertex;
}

TEST(HtmlMapWriterTest, AboveTheLimitSegmentsAreThinnedKeepingTheirEnds) {
  std::mt19937 random(11);
  std::vector<InputRoad> roads = {
      WalkingRoad(random, "A", 35.2, 139.3, 30, 80),
      WalkingRoad(random, "B", 35.25, 139.35, 20, 100)};
  roads[1].segments.push_back({"ONE", {{"35.3000000", "139.3000000"}}});
  HtmlMapOptions options;
  options.vertexLimit = 1000;
  Page page = ReadPage(WritePage(roads, options));
  ASSERT_EQ(page.failure, "");
  ASSERT_EQ(page.roads.size(), 2u);
  double tolerance = page.config["tolerance"].number;
  EXPECT_EQ(page.config["tolerance"].kind, Json::Kind::Number);
  EXPECT_GT(tolerance, 0);
  std::size_t kept = 0;
  for (std::size_t r = 0; r < 2; ++r) {
    const PageRoad& got = page.roads[r];
    ASSERT_EQ(got.segments.size(), roads[r].segments.size());
    for (std::size_t s = 0; s < got.segments.size(); ++s) {
      const InputSegment& in = roads[r].segments[s];
      std::vector<FixedPoint> all;
      for (const auto& [lat, lon] : in.vertices) {
        all.push_back({FixedDegrees(lat), FixedDegrees(lon)});
      }
      // Douglas–Peucker at the page's tolerance: the ends, and what lies
      // farther than the tolerance from the line kept so far.
      std::vector<float> weights;
      DouglasPeuckerWeights(all, weights);
      std::vector<FixedPoint> expected;
      for (std::size_t v = 0; v < all.size(); ++v) {
        if (Kept(weights[v], tolerance)) expected.push_back(all[v]);
      }
      const std::vector<FixedPoint>& points = got.segments[s].points;
      ASSERT_EQ(points.size(), expected.size());
      ASSERT_GE(points.size(), std::min<std::size_t>(2, all.size()));
      EXPECT_EQ(points.front().latitude, all.front().latitude);
      EXPECT_EQ(points.back().longitude, all.back().longitude);
      for (std::size_t v = 0; v < points.size(); ++v) {
        EXPECT_EQ(points[v].latitude, expected[v].latitude);
        EXPECT_EQ(points[v].longitude, expected[v].longitude);
      }
      kept += points.size();
    }
  }
  EXPECT_LE(kept, 1000u);
  EXPECT_GT(kept, 900u);
  EXPECT_EQ(page.config["kept"].number, static_cast<double>(kept));
  EXPECT_EQ(page.config["vertices"].number, 30 * 80 + 20 * 100 + 1);
  // The file's count stays what the panel shows.
  EXPECT_EQ(page.roads[1].vertices, 20 * 100 + 1);
}

TEST(HtmlMapWriterTest, FarRoadsAreListedAndLeftOutOfTheView) {
  // Twenty roads near Tokyo and one, a twentieth of their vertices, in
  // Hokkaido: it is drawn, listed as an outlier, and outside the view.
  std::mt19937 random(17);
  std::vector<InputRoad> roads;
  for (int i = 0; i < 20; ++i) {
    roads.push_back(
        WalkingRoad(random, "T" + std::to_string(i), 35.6, 139.7, 5, 20));
  }
  roads.push_back(WalkingRoad(random, "Far", 43.7, 144.3, 2, 10));
  Page page = ReadPage(WritePage(roads));
  ExpectSameRoads(page, roads);
  ASSERT_EQ(page.outliers.items.size(), 1u);
  const Json& o = page.outliers[0];
  EXPECT_EQ(o["r"].number, 20);
  EXPECT_NEAR(o["la"].number, 43.7, 0.1);
  EXPECT_NEAR(o["lo"].number, 144.3, 0.1);
  EXPECT_EQ(o["v"].number, 20);
  const Json& view = page.config["view"];
  EXPECT_LT(view[2].number, 37);   // north
  EXPECT_LT(view[3].number, 141);  // east
  EXPECT_GT(view[0].number, 34);   // south
}

TEST(HtmlMapWriterTest, TileServersWithTheirAttribution) {
  const std::vector<InputRoad> roads = {
      {"R", {{"R_1", {{"35.0000000", "139.0000000"}}}}}};
  Page plain = ReadPage(WritePage(roads));
  ASSERT_EQ(plain.failure, "");
  const Json& gsi = plain.config["tiles"];
  ASSERT_EQ(gsi.items.size(), 2u);
  EXPECT_EQ(gsi[0]["url"].text,
            "https://cyberjapandata.gsi.go.jp/xyz/std/{z}/{x}/{y}.png");
  EXPECT_EQ(gsi[1]["url"].text,
            "https://cyberjapandata.gsi.go.jp/xyz/pale/{z}/{x}/{y}.png");
  for (const Json& t : gsi.items) {
    EXPECT_EQ(t["attribution"].text, "\u5730\u7406\u9662\u30BF\u30A4\u30EB");
    EXPECT_EQ(t["terms"].text,
              "https://maps.gsi.go.jp/development/ichiran.html");
  }
  HtmlMapOptions options;
  options.tiles = TileServer{"https://tiles.example/{z}/{x}/{y}.png?a=1&b=2",
                             "\u00A9 <Example> & co"};
  Page own = ReadPage(WritePage(roads, options));
  ASSERT_EQ(own.failure, "");
  const Json& tiles = own.config["tiles"];
  ASSERT_EQ(tiles.items.size(), 3u);
  EXPECT_EQ(tiles[2]["key"].text, "custom");
  EXPECT_EQ(tiles[2]["url"].text, options.tiles->urlTemplate);
  EXPECT_EQ(tiles[2]["attribution"].text, options.tiles->attribution);
  EXPECT_FALSE(tiles[2].Has("terms"));
}

}  // namespace
}  // namespace maps
