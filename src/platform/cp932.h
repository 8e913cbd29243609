// Code page 932 (Shift-JIS as Windows defines it), the encoding of every name
// and console text the data carries, and its one way to Unicode.
//
// A character is one byte (ASCII 0x00-0x7F, half-width katakana 0xA1-0xDF)
// or two: a lead byte 0x81-0x9F or 0xE0-0xFC and a trail byte whose valid
// values depend on the pair (0x5C among them: the second byte of 表 or ソ is
// not a backslash). The single bytes 0x80, 0xA0 and 0xFD-0xFF are no
// characters on any build.
#ifndef ROAD2TRK_PLATFORM_CP932_H_
#define ROAD2TRK_PLATFORM_CP932_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::cp932 {

// A byte that begins a double-byte character.
constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A single byte that is no character.
constexpr bool IsUndefinedByte(unsigned char b) {
  return b == 0x80 || b == 0xA0 || b >= 0xFD;
}

// Where a lead byte stands with no trail byte after it because `text` ends
// there or only `suffix` follows it (a name cut inside a character, or a
// lead byte just before the blank that ends a stem); npos when there is
// none. Characters are counted from the first byte, so the second byte of a
// pair is never taken for a lead byte.
std::size_t LeadByteLeftAlone(std::string_view text, std::string_view suffix);

// True when every byte is below 0x80: such text is the same in code page 932
// and in UTF-8.
bool IsAscii(std::string_view text);

// The text in UTF-8; nothing when it is not code page 932 text (an undefined
// byte, a lead byte without a valid trail byte, a lead byte at the end).
[[nodiscard]] std::optional<std::string> ToUtf8(std::string_view text);

// The text in UTF-8 with every byte that starts no character replaced by
// `replacement` (the console shows "?", exports U+FFFD). After such a byte
// decoding goes on with the next byte, so a cut character costs one
// replacement and the text after it is kept.
std::string ToUtf8Lossy(std::string_view text, std::string_view replacement);

// UTF-8 text in code page 932: the program's own messages where the console
// shows code page 932. A character the code page lacks, or a byte that
// starts no UTF-8 character, becomes "?".
std::string FromUtf8Lossy(std::string_view text);

#ifdef _WIN32
// The text in UTF-16, as the Windows file system names it; nothing when it is
// not code page 932 text.
[[nodiscard]] std::optional<std::wstring> ToUtf16(std::string_view text);
#endif

}  // namespace platform::cp932

#endif  // ROAD2TRK_PLATFORM_CP932_H_
