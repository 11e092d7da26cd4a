// Text codecs by name. Text is std::u32string (code points); bytes are std::string. Decoding and
// encoding are strict: nothing is ever replaced or dropped.
//
// One file per family of codecs, all behind the interface in codec_internal.h:
//   codec.cc          the name table, which holds everything that tells one codec from another
//                     (family, ICU converter, double-byte tables, undefined bytes), the lookup
//                     and the one dispatch from a codec to its family
//   codec_stream.cc   the Decoder's frame: marks, sequences cut between blocks, line ends
//   codec_unicode.cc  UTF-8, UTF-16, UTF-32, Latin-1 and ASCII, hand-written (UTF-8 in utf8.cc)
//   codec_gb2312.cc   GB 2312, hand-written over a table read out of ICU
//   codec_dbcs.cc     GBK, GB 18030 and Big5: tables read out of ICU, ICU for the rest
//   codec_icu.cc      ICU's converters, and the codecs that ICU serves alone
//   codec_single_byte.cc  the bytes that ICU's single-byte code pages read but their standard
//                     tables (listed in codec.cc) leave undefined, found for codec_icu.cc to refuse
#ifndef KARVELIN_PLATFORM_CODEC_H_
#define KARVELIN_PLATFORM_CODEC_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace karvelin {

// A codec looked up by name, whatever the case of its letters. The table is closed: it holds the
// candidate names of the encoding choice ("utf-8", "utf-8-sig", "gbk", "gb18030", "gb2312",
// "big5", "utf-16", "utf-16le", "utf-16be", "latin1"), "ascii", "UTF-32" and the names the
// detector reports but ISO-2022-CN; every other name is an UnknownEncoding. ISO-2022-CN names no
// codec on purpose, nor do EUC-TW and the two unusual UCS-4 byte orders (X-ISO-10646-UCS-4-3412,
// X-ISO-10646-UCS-4-2143): the encoding choice counts such a name as a failed candidate.
//
// Marks: "utf-8-sig" drops one leading EF BB BF when decoding and writes it when encoding;
// "utf-16" and "utf-32" take a leading little- or big-endian mark when decoding (little-endian
// without one) and write a little-endian mark and little-endian units when encoding. Every other
// codec decodes a mark like any other bytes and never writes one. Encoding writes the mark also
// for empty text.
class Codec {
 public:
  // Throws UnknownEncoding for a name that names no codec.
  static Codec lookup(std::string_view name);

  Codec(Codec&&) noexcept;
  Codec& operator=(Codec&&) noexcept;
  ~Codec();

  // The name exactly as it was looked up.
  const std::string& name() const;

  // The bytes of `text`, with the mark first for a marked codec. Throws EncodeError naming the
  // codec, the character and its index when a character cannot be encoded.
  std::string encode(std::u32string_view text) const;

  // The number of bytes encode(text) gives, counted without keeping them; throws as encode does.
  uint64_t encoded_size(std::u32string_view text) const;

  // Hands `write` the bytes of encode(text) in order, in pieces of at most `piece_chars`
  // characters' worth where the codec writes each character on its own (the Unicode codecs, GB
  // 2312, GBK, GB 18030, Big5), so that a text of any length needs only a piece's bytes of memory;
  // in one piece for the other codecs. Throws as encode does, after the pieces before the
  // character it cannot write.
  void encode_in_pieces(std::u32string_view text, size_t piece_chars,
                        const std::function<void(std::string_view)>& write) const;

 private:
  struct Impl;
  explicit Codec(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  friend class Decoder;
};

// Strict, streaming decoding with newline translation: CR LF and a lone CR each become one LF,
// also when the pair straddles two blocks.
class Decoder {
 public:
  explicit Decoder(const Codec& codec);
  Decoder(Decoder&&) noexcept;
  ~Decoder();

  // Decodes the next block of input and appends its characters to `out`. A multi-byte sequence
  // cut short by the end of the block is kept for the next block. Throws DecodeError naming the
  // codec, the offending byte and its offset in the whole input.
  void feed(std::string_view block, std::u32string& out);

  // The input has ended: a sequence cut short is now a DecodeError.
  void finish(std::u32string& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace karvelin

#endif  // KARVELIN_PLATFORM_CODEC_H_
