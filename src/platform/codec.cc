#include "platform/codec.h"

#include "platform/errors.h"

namespace karvelin {
// Placeholder until the ICU codec table lands.
struct Codec::Impl {
  std::string name;
};
struct Decoder::Impl {};
Codec::Codec(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Codec::Codec(Codec&&) noexcept = default;
Codec& Codec::operator=(Codec&&) noexcept = default;
Codec::~Codec() = default;
Codec Codec::lookup(std::string_view name) { throw LookupError("unknown encoding: " + std::string(name)); }
const std::string& Codec::name() const { return impl_->name; }
std::string Codec::encode(std::u32string_view) const { throw EncodeError("not built"); }
uint64_t Codec::encoded_size(std::u32string_view) const { throw EncodeError("not built"); }
Decoder::Decoder(const Codec&) {}
Decoder::Decoder(Decoder&&) noexcept = default;
Decoder::~Decoder() = default;
void Decoder::feed(std::string_view, std::u32string&) { throw DecodeError("not built"); }
void Decoder::finish(std::u32string&) {}
}  // namespace karvelin
