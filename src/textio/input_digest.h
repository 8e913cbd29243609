// A digest of what a reader took from its files, made while they are read:
// XXH3 (64 bits, from xxHash) over the bytes of every record taken, line
// ends included, file after file, from each file's start to the end of its
// last record taken (a file channel feeds it: FileChannel::DigestInto).
//
// The reader marks where it stands (Mark, through the channel) after each
// unit of its own, an arc; AtMark then gives the digest of the bytes up to
// the last mark, however far the channel has read since, so that a reading
// that stops part-way can say what it read up to its last whole unit. No
// byte is hashed twice: bytes taken after the mark are hashed as they leave
// the channel's buffer, the state at the mark kept aside then.
#ifndef ROAD2TRK_TEXTIO_INPUT_DIGEST_H_
#define ROAD2TRK_TEXTIO_INPUT_DIGEST_H_

#include <cstdint>
#include <memory>
#include <string_view>

namespace textio {

class InputDigest {
 public:
  InputDigest();
  ~InputDigest();
  InputDigest(const InputDigest&) = delete;
  InputDigest& operator=(const InputDigest&) = delete;

  // Starts over: no byte, the mark at the start, labelled 0.
  void Reset();
  // Bytes taken, which may lie after the mark.
  void Take(std::string_view bytes);
  // Bytes taken, then the mark after them, with the reader's `label` (the
  // arcs read up to it).
  void MarkAfter(std::string_view bytes, std::int64_t label);

  // The digest of the bytes up to the mark, and the mark's label.
  std::uint64_t AtMark() const;
  std::int64_t MarkLabel() const { return label_; }

 private:
  struct State;  // XXH3's streaming states
  std::unique_ptr<State> state_;
  // The running state holds bytes after the mark; the mark's is kept aside.
  bool pastMark_ = false;
  std::int64_t label_ = 0;
};

}  // namespace textio

#endif  // ROAD2TRK_TEXTIO_INPUT_DIGEST_H_
