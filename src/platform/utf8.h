// The program's one UTF-8 decoder and encoder, written for speed on Chinese text (runs of
// three-byte characters between ASCII line ends), and the one definition of which code points are
// characters. The codecs and utext's conversions build on them; this code needs nothing else of
// the program.
#ifndef KARVELIN_PLATFORM_UTF8_H_
#define KARVELIN_PLATFORM_UTF8_H_

namespace karvelin {

// A surrogate code point: half of a UTF-16 pair, never a character on its own.
inline bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// A character: neither a surrogate nor a value above U+10FFFF.
inline bool is_scalar_value(char32_t c) { return c <= 0x10FFFF && !is_surrogate(c); }

// Why decode_utf8_run() stopped, and how many bytes of the sequence there it had read: the bytes
// an error message shows.
struct Utf8Stop {
  enum Why { kEnd, kCutShort, kInvalidStart, kInvalidContinuation };
  Why why = kEnd;
  int length = 0;
};

// Decodes the valid UTF-8 of [s, e) into `out`, one code point per character, and returns where it
// stopped: at `e`, or at the first sequence that is invalid (overlong, a surrogate, above
// U+10FFFF, a stray byte) or that `e` cuts short, with the reason in `stop`. `out` needs room for
// e - s characters.
const unsigned char* decode_utf8_run(const unsigned char* s, const unsigned char* e, char32_t*& out,
                                     Utf8Stop& stop);

// The length of the UTF-8 sequence that lead byte `b` starts (1 to 4), or 0 for a byte that starts
// none.
int utf8_sequence_length(unsigned char b);

// Writes the UTF-8 bytes of [s, e) to `o` and returns their end, or stops at the first character
// that is no Unicode scalar value and leaves `s` there. `o` needs four bytes of room for each
// character and one more beyond the end.
char* encode_utf8_run(const char32_t*& s, const char32_t* e, char* o);

// Writes the three bytes of the form of `c` (U+0800..U+FFFF, surrogates included) at `o`, in one
// four-byte store whose last byte is left for the next character, and returns the end of the three.
char* put_utf8_three(char32_t c, char* o);

// Writes the four bytes of the form of `c` (U+10000..U+1FFFFF) and returns their end.
char* put_utf8_four(char32_t c, char* o);

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_UTF8_H_
