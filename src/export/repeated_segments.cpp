#include "export/repeated_segments.h"

#include <algorithm>
#include <cstring>

#include "messages/trkexport_text.h"
#include "platform/platform.h"

namespace trkexport {

// A segment read back from its file, a line at a time from its title line
// on, through a handle of its own.
class RepeatCounter::ReadBack {
 public:
  explicit ReadBack(const std::string& path) {
    platform::OpenResult opened = platform::OpenInputByUtf8Name(path);
    if (opened.error == platform::SystemError::None) {
      file_ = opened.file;
      open_ = true;
    }
  }
  ~ReadBack() {
    if (open_) (void)platform::CloseFile(file_);
  }
  ReadBack(const ReadBack&) = delete;
  ReadBack& operator=(const ReadBack&) = delete;

  // Goes to `offset`; false when the file cannot be read there.
  bool Start(std::uint64_t offset) {
    begin_ = 0;
    end_ = 0;
    atEnd_ = false;
    readSize_ = FirstRead;
    return open_ &&
           platform::SeekTo(file_, offset) == platform::SystemError::None;
  }

  enum class Next { Line, End, Failed };
  // The next line, without its line end (a CR before the LF removed); the
  // view lives until the next call. A read error, a line longer than any
  // the reader takes or a last line without its end is Failed.
  Next NextLine(std::string_view& line) {
    for (;;) {
      const char* data = buffer_.data();
      const void* found = end_ > begin_
                              ? std::memchr(data + begin_, '\n', end_ - begin_)
                              : nullptr;
      if (found != nullptr) {
        auto lf =
            static_cast<std::size_t>(static_cast<const char*>(found) - data);
        line = std::string_view(data + begin_, lf - begin_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        begin_ = lf + 1;
        return Next::Line;
      }
      if (atEnd_) return begin_ == end_ ? Next::End : Next::Failed;
      // The unfinished line moves to the front, and more is read after it.
      if (begin_ > 0) {
        std::memmove(buffer_.data(), data + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
      }
      if (end_ == buffer_.size()) {
        // The buffer grows with the longest line, up to the reader's
        // window: no line the reader took is longer.
        if (buffer_.size() >= MostBytes) return Next::Failed;
        buffer_.resize(std::min(MostBytes, std::max(Piece, 2 * end_)));
      }
      // Short reads first: most segments are short, and only one is wanted.
      platform::TransferResult got =
          platform::ReadSome(file_, buffer_.data() + end_,
                             std::min(readSize_, buffer_.size() - end_));
      if (got.error != platform::SystemError::None) return Next::Failed;
      if (got.count == 0) atEnd_ = true;
      end_ += got.count;
      readSize_ = std::min(Piece, 2 * readSize_);
    }
  }

 private:
  static constexpr std::size_t FirstRead = 4 * 1024;
  static constexpr std::size_t Piece = 64 * 1024;
  static constexpr std::size_t MostBytes = std::size_t{1} << 20;
  platform::FileHandle file_;
  bool open_ = false;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the unread bytes in buffer_
  std::size_t end_ = 0;
  bool atEnd_ = false;
  std::size_t readSize_ = FirstRead;
};

RepeatCounter::RepeatCounter(RepeatCheck check, std::string_view path,
                             TrackVisitor* next)
    : check_(check), path_(path), next_(next) {}

RepeatCounter::~RepeatCounter() = default;

void RepeatCounter::BeginSegment(std::string_view title) {
  digest_.Begin(title);
  if (next_ != nullptr) next_->BeginSegment(title);
}

void RepeatCounter::AddVertex(const VertexText& vertex) {
  digest_.AddVertex(vertex);
  if (next_ != nullptr) next_->AddVertex(vertex);
}

void RepeatCounter::EndSegment() {
  std::uint64_t digest = digest_.Final();
  if (hook_ != nullptr) digest = hook_(digest);
  auto [first, last] = seen_.equal_range(digest);
  bool repeat = false;
  if (check_ == RepeatCheck::Digest) {
    repeat = first != last;
  } else {
    for (auto earlier = first; earlier != last && !repeat; ++earlier) {
      repeat = SameText(earlier->second, offset_);
    }
  }
  if (!repeat) seen_.emplace(digest, offset_);
  repeats_.push_back(repeat);
  if (repeat) ++repeatCount_;
  if (next_ != nullptr) next_->EndSegment();
}

bool RepeatCounter::SameText(std::uint64_t earlier, std::uint64_t later) {
  if (!earlier_) {
    earlier_ = std::make_unique<ReadBack>(path_);
    later_ = std::make_unique<ReadBack>(path_);
  }
  using Next = ReadBack::Next;
  ReadBack& a = *earlier_;
  ReadBack& b = *later_;
  if (!a.Start(earlier) || !b.Start(later)) return false;
  // The title lines, then the empty lines after them.
  std::string_view lineA;
  std::string_view lineB;
  std::string_view titleA;
  std::string_view titleB;
  if (a.NextLine(lineA) != Next::Line || b.NextLine(lineB) != Next::Line ||
      !trackformat::ParseTitleLine(lineA, titleA) ||
      !trackformat::ParseTitleLine(lineB, titleB) || titleA != titleB) {
    return false;
  }
  if (a.NextLine(lineA) != Next::Line || !lineA.empty() ||
      b.NextLine(lineB) != Next::Line || !lineB.empty()) {
    return false;
  }
  // The vertices, up to an empty line or the end of the file.
  for (;;) {
    Next nextA = a.NextLine(lineA);
    Next nextB = b.NextLine(lineB);
    if (nextA == Next::Failed || nextB == Next::Failed) return false;
    bool endA = nextA == Next::End || lineA.empty();
    bool endB = nextB == Next::End || lineB.empty();
    if (endA || endB) return endA && endB;
    // Lines of the same bytes hold the same vertex (the reader took both);
    // other lines may still hold the same digits.
    if (lineA == lineB) continue;
    VertexText vertexA;
    VertexText vertexB;
    if (trackformat::ParseVertexLine(lineA, vertexA) !=
            trackformat::VertexCheck::Valid ||
        trackformat::ParseVertexLine(lineB, vertexB) !=
            trackformat::VertexCheck::Valid ||
        vertexA.latitude != vertexB.latitude ||
        vertexA.longitude != vertexB.longitude) {
      return false;
    }
  }
}

void RepeatFilter::BeginSegment(std::string_view title) {
  dropping_ = segment_ < repeats_.size() && repeats_[segment_];
  ++segment_;
  if (!dropping_) next_.BeginSegment(title);
}

void RepeatFilter::AddVertex(const VertexText& vertex) {
  if (!dropping_) next_.AddVertex(vertex);
}

void RepeatFilter::EndSegment() {
  if (!dropping_) next_.EndSegment();
}

std::string RepeatWarning(std::uint64_t repeats, std::uint64_t segments) {
  return messages::Line(messages::ExportText::RepeatWarning,
                        {std::to_string(repeats), std::to_string(segments)});
}

}  // namespace trkexport
