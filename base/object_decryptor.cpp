/*
 * Feed collects the 8-byte length header across calls, then joins leftover and new bytes and keeps
 * any incomplete block for the next call. Whole blocks go to DecryptBlocks, which decrypts only
 * the blocks holding content still owed and hands that content to the sink. A decryption or sink
 * failure sets refused_, and from then on every Feed fails.
 */
#include "base/object_decryptor.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vh::base {
namespace {

constexpr std::size_t kHeaderSize = 8;

std::uint64_t DecodeLength(std::string_view header) {
  std::uint64_t length = 0;
  // Little-endian: header byte 0 is the least significant, so 0x14 followed by seven zero bytes
  // gives 20.
  for (std::size_t i = kHeaderSize; i-- > 0;) length = length << 8 | static_cast<unsigned char>(header[i]);
  return length;
}

}  // namespace

ObjectDecryptor::ObjectDecryptor(std::string_view key, KeyType type, PlainSink out)
    : aes_(PrepareKey(key, type), AesEcb::Direction::kDecrypt), out_(std::move(out)) {}

bool ObjectDecryptor::Feed(std::string_view bytes) {
  if (refused_) return false;
  if (header_.size() < kHeaderSize) {
    const std::size_t take = std::min(kHeaderSize - header_.size(), bytes.size());
    header_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (header_.size() == kHeaderSize) length_ = DecodeLength(header_);
  }
  if (bytes.empty()) return true;
  // Whole blocks are decrypted in one go; a block cut by the network waits for its rest.
  std::vector<unsigned char> blocks(partial_block_.begin(), partial_block_.end());
  blocks.insert(blocks.end(), bytes.begin(), bytes.end());
  const std::size_t whole = blocks.size() / AesEcb::kBlockSize * AesEcb::kBlockSize;
  partial_block_.assign(blocks.begin() + static_cast<std::ptrdiff_t>(whole), blocks.end());
  return whole == 0 || DecryptBlocks(blocks.data(), whole);
}

bool ObjectDecryptor::DecryptBlocks(unsigned char* blocks, std::size_t length) {
  // Blocks past the header's length are padding the format allows; they are read, not handed on.
  const std::uint64_t wanted = std::min<std::uint64_t>(length, length_ - handed_out_);
  if (wanted == 0) return true;
  if (!aes_.Transform(blocks, blocks, RoundUpToBlock(static_cast<std::size_t>(wanted)))) {
    refused_ = true;
    return false;
  }
  handed_out_ += wanted;
  if (!out_({reinterpret_cast<const char*>(blocks), static_cast<std::size_t>(wanted)})) {
    refused_ = true;
    return false;
  }
  return true;
}

bool ObjectDecryptor::Complete() const {
  return !refused_ && header_.size() == kHeaderSize && partial_block_.empty() &&
         handed_out_ == length_;
}

}  // namespace vh::base
