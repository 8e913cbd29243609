#include "export/progress_line.h"

#include "messages/fill.h"
#include "messages/trkexport_text.h"
#include "platform/platform.h"

namespace trkexport {
namespace {

void WriteToStandardError(const std::string& text) {
  // A line that cannot be shown is no failure of the export.
  (void)platform::WriteErrorText(text);
}

constexpr auto FirstDraw = std::chrono::seconds(1);
constexpr auto Redraw = std::chrono::milliseconds(100);

}  // namespace

ProgressLine* ProgressLine::current_ = nullptr;

std::string ProgressText(std::size_t done, std::size_t files,
                         std::uint64_t vertices) {
  return messages::Line(messages::ExportText::Progress,
                        {messages::Grouped(done), messages::Grouped(files),
                         messages::Grouped(vertices)});
}

ProgressLine::ProgressLine(bool shown, Clock::time_point start)
    : shown_(shown), start_(start), write_(WriteToStandardError) {
  if (shown_) current_ = this;
}

ProgressLine::~ProgressLine() {
  Erase();
  if (current_ == this) current_ = nullptr;
}

void ProgressLine::BeginReading(std::size_t files) {
  files_ = files;
  done_ = 0;
  vertices_ = 0;
}

void ProgressLine::Tick() {
  if (!shown_) return;
  const Clock::time_point now = now_();
  if (now - start_ < FirstDraw || (width_ > 0 && now - drawn_ < Redraw)) {
    return;
  }
  drawn_ = now;
  std::string text = "\r";
  text += ProgressText(done_, files_, vertices_);
  const std::size_t width = text.size() - 1;
  // Blanks over what a longer line before left.
  if (width < width_) text.append(width_ - width, ' ');
  write_(text);
  width_ = width > width_ ? width : width_;
}

void ProgressLine::Erase() {
  if (width_ == 0) return;
  std::string blank = "\r";
  blank.append(width_, ' ');
  blank += '\r';
  write_(blank);
  width_ = 0;
}

}  // namespace trkexport
