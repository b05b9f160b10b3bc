// libFuzzer target: the block header of an instrument's screen-image
// answer. Checked beyond "does not crash":
//  - the payload always lies inside the answer;
//  - a complete block's payload is exactly the announced length, and the
//    bytes after it do not change the header's reading;
//  - an incomplete block never holds as many bytes as it announces, and
//    one byte more of the answer never turns it back into no block.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "capture/scpi_block.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> answer(data, size);
    const ScpiBlock block = FindScpiBlock(answer);
    const std::span<const uint8_t> payload = UnwrapScpiBlock(answer);
    Check(payload.data() >= data || payload.empty());
    Check(payload.size() <= size);
    if (!payload.empty())
        Check(payload.data() + payload.size() <= data + size);

    switch (block.state) {
    case BlockState::NotABlock:
        Check(payload.data() == data && payload.size() == size);
        break;
    case BlockState::Complete: {
        Check(payload.size() == block.length && block.offset + block.length <= size);
        std::vector<uint8_t> longer(data, data + size);
        longer.push_back('\n');
        const ScpiBlock again = FindScpiBlock(longer);
        Check(again.state == BlockState::Complete && again.offset == block.offset &&
              again.length == block.length);
        break;
    }
    case BlockState::Incomplete: {
        Check(block.offset <= size);
        Check(block.length == 0 || size - block.offset < block.length);
        std::vector<uint8_t> longer(data, data + size);
        longer.push_back('0');
        Check(FindScpiBlock(longer).state != BlockState::NotABlock);
        break;
    }
    case BlockState::Open:
        Check(block.offset + block.length == size && payload.size() <= block.length);
        break;
    }
    return 0;
}
