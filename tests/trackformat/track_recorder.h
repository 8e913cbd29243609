// A reader of track files for the tests: it writes down what the reader
// hands on, as "S<title> V<lat>,<lon> ... E " per segment.
#ifndef ROAD2TRK_TESTS_TRACKFORMAT_TRACK_RECORDER_H_
#define ROAD2TRK_TESTS_TRACKFORMAT_TRACK_RECORDER_H_

#include <string>
#include <string_view>

#include "trackformat/track_reader.h"

namespace testsupport {

class Recorder : public trackformat::TrackVisitor {
 public:
  std::string log;
  void BeginSegment(std::string_view title) override {
    log += "S<";
    log += title;
    log += "> ";
  }
  void AddVertex(const trackformat::VertexText& v) override {
    log += 'V';
    log += v.latitude;
    log += ',';
    log += v.longitude;
    log += ' ';
  }
  void EndSegment() override { log += "E "; }
};

}  // namespace testsupport

#endif  // ROAD2TRK_TESTS_TRACKFORMAT_TRACK_RECORDER_H_
