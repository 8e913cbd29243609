// Filling a message's places, and the numbers it shows.
#ifndef ROAD2TRK_MESSAGES_FILL_H_
#define ROAD2TRK_MESSAGES_FILL_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace messages {

// `text` with each {1} to {9} replaced by that value of `values` (the first
// is {1}); a place without a value, and any other brace, stays as it is.
// The languages put the places where their word order wants them.
std::string Fill(std::string_view text,
                 std::initializer_list<std::string_view> values = {});

// 1234567 as "1,234,567", in every language.
std::string Grouped(std::uint64_t n);

// A table's rows in their identifiers' order, one for each: checked where
// the table is compiled.
template <typename Row, std::size_t N>
constexpr bool RowsInOrder(const Row (&rows)[N], std::size_t count) {
  if (N != count) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(rows[i].id) != i || rows[i].text.empty()) {
      return false;
    }
  }
  return true;
}

}  // namespace messages

#endif  // ROAD2TRK_MESSAGES_FILL_H_
