// Code page 932 through the C library's iconv ("CP932", as glibc names it).
#include <iconv.h>

#include <cerrno>

#include "platform/cp932.h"

namespace platform::cp932 {
namespace {

// One conversion state per thread: an iconv descriptor is not shared.
class Decoder {
 public:
  Decoder() : cd_(iconv_open("UTF-8", "CP932")) {}
  ~Decoder() {
    if (Usable()) iconv_close(cd_);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  bool Convert(std::string_view text, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // initial state
    // A double-byte character becomes at most three UTF-8 bytes, a single
    // byte at most three (half-width katakana).
    out.resize(text.size() * 3);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    std::size_t r = iconv(cd_, &in, &inLeft, &to, &toLeft);
    if (r == static_cast<std::size_t>(-1) || inLeft != 0) return false;
    out.resize(out.size() - toLeft);
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::optional<std::string> ToUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(b)) {
      ++i;  // its trail byte is judged by the decoder
    } else if (IsUndefinedByte(b)) {
      return std::nullopt;
    }
  }
  thread_local Decoder decoder;
  std::string out;
  if (!decoder.Usable() || !decoder.Convert(text, out)) return std::nullopt;
  return out;
}

}  // namespace platform::cp932
