// Feeds arbitrary terminal input to the key decoder, with sequences added
// as a terminal's description would add them, and holds it to what it
// promises whatever the bytes: every key it gives is a key (never 0), it
// never gives more keys than it was fed bytes, once settled it holds
// nothing back, and it then decodes plain input afresh. The sanitizers
// catch any read past a sequence or a table.
//
// Input: a byte whose low two bits tell how many sequences are added (0 to
// 3); for each a length byte (taken modulo 18, so lengths past the longest
// the decoder takes come too), that many bytes and the key, two bytes low
// byte first; the rest is the input, fed one byte at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "screen/screen_types.h"
#include "terminal/key_decoder.h"

using tesselink::fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tesselink::fuzzing::ByteInput input(data, size);
  tesselink::KeyDecoder decoder;
  const int added = input.byte() & 3;
  for (int i = 0; i < added; ++i) {
    std::string sequence(input.byte() % (tesselink::KeyDecoder::kMaxSequence + 2), '\0');
    for (char& byte : sequence) byte = static_cast<char>(input.byte());
    const std::uint8_t low = input.byte();
    const auto key = static_cast<tesselink::KeyCode>(input.byte() << 8 | low);
    decoder.addSequence(sequence, key == 0 ? tesselink::kKeyEnter : key);
  }

  const std::size_t fed = input.size();
  std::vector<tesselink::KeyCode> keys;
  while (input.size() > 0) decoder.feed(input.byte(), keys);
  decoder.settle(keys);
  require(!decoder.pending());
  require(keys.size() <= fed);
  for (const tesselink::KeyCode key : keys) require(key != 0);

  keys.clear();
  decoder.feed('a', keys);
  require(keys.size() == 1 && keys[0] == 0x1E61);
  return 0;
}
