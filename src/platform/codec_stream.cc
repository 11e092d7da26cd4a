// The streaming frame around every family's decoder: the byte-order mark, a sequence cut by the
// end of a block, and line ends.
#include <algorithm>

#include "platform/codec.h"
#include "platform/codec_internal.h"

namespace karvelin {
namespace codec_internal {
namespace {

// CR LF and a lone CR become LF, in place, in out[from..]. `last_cr` carries a CR at the end of
// one block over to the next, so a pair split between blocks still gives one LF.
void translate_newlines(std::u32string& out, size_t from, bool& last_cr) {
  if (!last_cr) {
    // Nothing changes before the first CR, and many files have none at all.
    from = std::find(out.begin() + from, out.end(), U'\r') - out.begin();
  }
  size_t w = from;
  for (size_t i = from; i < out.size(); ++i) {
    char32_t c = out[i];
    if (c == U'\n' && last_cr) {
      last_cr = false;
      continue;
    }
    last_cr = c == U'\r';
    out[w++] = last_cr ? U'\n' : c;
  }
  out.resize(w);
}

bool has_cr(std::string_view bytes) { return bytes.find('\r') != std::string_view::npos; }

}  // namespace

SequenceDecoder::SequenceDecoder(std::string name)
    : name_(std::move(name)), chars_(std::make_unique_for_overwrite<char32_t[]>(kChars)) {}

bool SequenceDecoder::holds_cr() const { return has_cr(carry_); }

void SequenceDecoder::decode(std::string_view bytes, uint64_t offset, std::u32string& out,
                             bool final) {
  // The characters go through a buffer that stays in the cache and are then appended, so that the
  // text is written once (growing `out` first would fill it with zeros). The buffer takes a piece
  // of at most kChars bytes at a time: no byte gives more than one character, nor does a carry.
  char32_t* const buffer = chars_.get();
  auto u = [](const char* p) { return reinterpret_cast<const unsigned char*>(p); };
  auto run = [&](const unsigned char* s, const unsigned char* e, bool last, char32_t*& o,
                 uint64_t base) {
    return decode_run(s, e, last, o, ErrorPlace{name_, base, s});
  };
  if (!carry_.empty()) {
    // Complete the cut sequence with the first bytes of this block (no sequence is longer than
    // four bytes), then go on in the block itself.
    const uint64_t carry_offset = offset - carry_.size();
    const size_t take = std::min<size_t>(bytes.size(), 4);
    std::string joined = carry_;
    joined.append(bytes.substr(0, take));
    const bool joined_final = final && take == bytes.size();
    const unsigned char* start = u(joined.data());
    char32_t* o = buffer;
    size_t used = run(start, start + joined.size(), joined_final, o, carry_offset) - start;
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (used < carry_.size()) {
      // Still cut short, so the whole block went into it.
      carry_ = std::move(joined);
      return;
    }
    bytes.remove_prefix(used - carry_.size());
    offset = carry_offset + used;
    carry_.clear();
  }
  for (;;) {
    const size_t take = std::min(bytes.size(), kChars);
    const bool last = take == bytes.size();
    const unsigned char* start = u(bytes.data());
    char32_t* o = buffer;
    // A sequence cut by the end of a piece other than the last starts the next piece.
    const unsigned char* stop = run(start, start + take, final && last, o, offset);
    out.append(buffer, static_cast<size_t>(o - buffer));
    offset += static_cast<uint64_t>(stop - start);
    bytes.remove_prefix(static_cast<size_t>(stop - start));
    if (last) break;
  }
  carry_.assign(bytes);
}

}  // namespace codec_internal

using codec_internal::Mark;

struct Decoder::Impl {
  codec_internal::CodecInfo codec;
  std::unique_ptr<codec_internal::BlockDecoder> blocks;  // made once the mark is known
  uint64_t offset = 0;     // offset in the whole input of the next byte `blocks` gets
  bool mark_done = false;  // the leading mark, if any, has been looked at
  std::string head;        // the first bytes, kept until the mark can be recognised
  bool last_cr = false;

  void decode(std::string_view bytes, std::u32string& out, bool final) {
    blocks->decode(bytes, offset, out, final);
    offset += bytes.size();
  }
  void take_mark(std::u32string& out);
};

Decoder::Decoder(const Codec& codec) : impl_(std::make_unique<Impl>()) {
  impl_->codec = codec.impl_->info;
  impl_->mark_done = impl_->codec.mark == Mark::kNone;
  if (impl_->mark_done) impl_->blocks = codec.impl_->family->decoder(impl_->codec);
}

Decoder::Decoder(Decoder&&) noexcept = default;
Decoder::~Decoder() = default;

// Looks at the first bytes, now in `head` (all of it, or as many as the input had), drops a mark
// the codec consumes, makes the decoder for the byte order it gives and decodes the rest.
void Decoder::Impl::take_mark(std::u32string& out) {
  using codec_internal::Kind;
  mark_done = true;
  std::string_view h = head;
  size_t skip = 0;
  switch (codec.mark) {
    case Mark::kUtf8:
      if (h.starts_with(codec_internal::kUtf8Mark)) skip = 3;
      break;
    case Mark::kUtf16:
      if (h.starts_with(codec_internal::kUtf16LeMark)) {
        skip = 2;
      } else if (h.starts_with(codec_internal::kUtf16BeMark)) {
        skip = 2;
        codec.kind = Kind::kUtf16Be;
      }
      break;
    case Mark::kUtf32:
      if (h.starts_with(codec_internal::kUtf32LeMark)) {
        skip = 4;
      } else if (h.starts_with(codec_internal::kUtf32BeMark)) {
        skip = 4;
        codec.kind = Kind::kUtf32Be;
      }
      break;
    case Mark::kNone:
      break;
  }
  blocks = codec_internal::family_of(codec.kind).decoder(codec);
  offset += skip;
  std::string rest = head.substr(skip);
  head.clear();
  decode(rest, out, false);
}

void Decoder::feed(std::string_view block, std::u32string& out) {
  Impl& d = *impl_;
  const size_t from = out.size();
  // Every codec here writes CR as a 0x0D byte, so a block's characters can hold a CR only if its
  // bytes, the bytes kept from the last block or the mark's bytes do; most files have no CR at
  // all. ICU's own codecs keep their carried bytes to themselves, and so always hold one.
  const bool translate = d.last_cr || (d.blocks && d.blocks->holds_cr()) ||
                         block.find('\r') != std::string_view::npos ||
                         d.head.find('\r') != std::string::npos;
  if (!d.mark_done) {
    const size_t need = codec_internal::written_mark(d.codec.mark).size();
    const size_t take = std::min(need - d.head.size(), block.size());
    d.head.append(block.substr(0, take));
    block.remove_prefix(take);
    if (d.head.size() < need) return;
    d.take_mark(out);
  }
  d.decode(block, out, false);
  if (translate) codec_internal::translate_newlines(out, from, d.last_cr);
}

void Decoder::finish(std::u32string& out) {
  Impl& d = *impl_;
  const size_t from = out.size();
  if (!d.mark_done) d.take_mark(out);
  d.decode({}, out, true);
  codec_internal::translate_newlines(out, from, d.last_cr);
}

}  // namespace karvelin
