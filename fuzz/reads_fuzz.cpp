// Fuzz target for the console reads and the number formats. The first byte
// chooses the order of the reads, the rest is the console input. Each read is
// checked against an independent account of what it must take and store:
//   - a read takes white space and its item, and nothing more; a read that
//     fails takes the rest of the item's line, its line feed included;
//   - a whole number is stored only when C's strtol reads the same number,
//     from the same characters, within -32768 to 32767;
//   - a real number is stored only as strtod reads the same characters, and
//     never as an infinity;
//   - a word keeps a prefix of at most seven bytes that never ends inside a
//     UTF-8 character;
//   - a written real reads back to the same six significant digits.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dialogue.h"

namespace {

[[noreturn]] void violated(const char* what, std::string_view input) {
  std::fprintf(stderr, "property violated: %s\ninput: \"%.*s\"\n", what, int(input.size()), input.data());
  std::abort();
}

bool isspace6(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// What a failed read must leave: the input after the line feed that ends the
// line on which the item starts, or nothing.
std::string_view afterline(std::string_view before) {
  size_t item = 0;
  while (item < before.size() && isspace6(before[item])) ++item;
  size_t feed = before.find('\n', item);
  return feed == std::string_view::npos ? std::string_view() : before.substr(feed + 1);
}

size_t itemstart(std::string_view before) {
  size_t item = 0;
  while (item < before.size() && isspace6(before[item])) ++item;
  return item;
}

void checkwhole(std::string_view before) {
  int16_t value = 12345;
  bool stored = readwhole(value, nullptr);
  std::string_view after = pendinginput();
  std::string text(before.substr(itemstart(before)));
  // strtol reads the same grammar, except that it takes "0x" with no hex
  // digit as the number 0; that is unreadable here.
  char* end = nullptr;
  errno = 0;
  long expected = std::strtol(text.c_str(), &end, 0);
  size_t taken = size_t(end - text.c_str());
  bool bareprefix = taken > 0 && taken < text.size() && (text[taken] == 'x' || text[taken] == 'X') &&
                    text[taken - 1] == '0' && (taken == 1 || text[taken - 2] == '+' || text[taken - 2] == '-');
  bool readable = taken > 0 && !bareprefix && errno == 0 && expected >= -32768 && expected <= 32767;
  if (stored != readable) violated("whole number read and strtol disagree", before);
  if (stored) {
    if (value != expected) violated("whole number stored differs from strtol", before);
    if (after != before.substr(itemstart(before) + taken)) violated("whole number took too much", before);
  } else {
    if (value != 12345) violated("failed whole read changed its variable", before);
    if (after != afterline(before)) violated("failed whole read left the wrong input", before);
  }
}

void checkreal(std::string_view before) {
  double value = -12.25;
  bool stored = readreal(value, nullptr);
  std::string_view after = pendinginput();
  size_t item = itemstart(before);
  if (stored) {
    size_t taken = before.size() - after.size() - item;
    std::string token(before.substr(item, taken));
    if (token.empty()) violated("real read stored without taking an item", before);
    for (char ch : token)
      if (!std::strchr("0123456789+-.eE", ch)) violated("real read took a character outside its grammar", before);
    char* end = nullptr;
    double expected = std::strtod(token.c_str(), &end);
    if (size_t(end - token.c_str()) != token.size()) violated("real token is not a whole number for strtod", before);
    if (std::isinf(value)) violated("real read stored an infinity", before);
    if (std::memcmp(&value, &expected, sizeof value) != 0) violated("real stored differs from strtod", before);
  } else {
    if (value != -12.25) violated("failed real read changed its variable", before);
    if (after != afterline(before)) violated("failed real read left the wrong input", before);
  }
}

// Length of the well-formed UTF-8 character at the start of bytes, or 0.
int utf8char(std::string_view bytes) {
  static const struct {
    unsigned char low, high;
    int length;
    unsigned char second_low, second_high;
  } leads[] = {{0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
               {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
               {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F}};
  if (bytes.empty()) return 0;
  auto b = [&](size_t n) { return static_cast<unsigned char>(bytes[n]); };
  for (const auto& lead : leads) {
    if (b(0) < lead.low || b(0) > lead.high) continue;
    if (bytes.size() < size_t(lead.length) || b(1) < lead.second_low || b(1) > lead.second_high) return 0;
    for (int n = 2; n < lead.length; ++n)
      if (b(size_t(n)) < 0x80 || b(size_t(n)) > 0xBF) return 0;
    return lead.length;
  }
  return 0;
}

void checkword(std::string_view before) {
  char field[7];
  std::memset(field, '#', sizeof field);
  int kept = readword(field, 7);
  std::string_view after = pendinginput();
  size_t item = itemstart(before);
  std::string_view word = before.substr(item, before.size() - after.size() - item);
  if (word.empty()) violated("word read took no word", before);
  for (char ch : word)
    if (isspace6(ch)) violated("word took white space", before);
  if (!after.empty() && !isspace6(after[0])) violated("word stopped inside a word", before);
  if (kept < 0 || kept > 7 || size_t(kept) > word.size()) violated("word kept a wrong length", before);
  if (std::string_view(field, size_t(kept)) != word.substr(0, size_t(kept)))
    violated("word kept is not the word's beginning", before);
  for (int n = kept; n < 7; ++n)
    if (field[n] != '#') violated("word wrote past what it kept", before);
  if (size_t(kept) < std::min<size_t>(7, word.size())) {
    // Stopping short is only right before a character that would not fit.
    int length = utf8char(word.substr(size_t(kept)));
    if (length < 2 || kept + length <= 7) violated("word stopped short without cause", before);
  }
}

void checkformat(double value) {
  char text[numFormatsize];
  int length = formatreal(value, text);
  if (length <= 0 || length >= numFormatsize) violated("format length", "");
  std::string written(text, size_t(length));
  if (std::isnan(value) || std::isinf(value)) return;
  consolememory(written);
  double back = 0;
  if (!readreal(back, nullptr)) violated("a written real does not read back", written);
  char again[numFormatsize];
  int length2 = formatreal(back, again);
  if (std::string(again, size_t(length2)) != written) violated("a written real reads back to other digits", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  unsigned order = data[0];
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  // Every eight bytes of input are also a double to write and read back.
  for (size_t at = 0; at + sizeof(double) <= input.size(); at += sizeof(double)) {
    double value;
    std::memcpy(&value, input.data() + at, sizeof value);
    checkformat(value);
  }
  consolememory(input);
  // The input ending would end the program: read only while an item is left.
  for (unsigned step = 0;; ++step) {
    std::string_view before = pendinginput();
    if (itemstart(before) == before.size()) break;
    switch ((order >> (2 * (step % 4))) & 3) {
      case 0:
      case 3:
        checkwhole(before);
        break;
      case 1:
        checkreal(before);
        break;
      case 2:
        checkword(before);
        break;
    }
  }
  if (!consoleoutput().empty()) violated("a read without a notice wrote something", input);
  return 0;
}
