/*
 * FindScpiBlock classifies an answer by its header and locates the payload without copying;
 * UnwrapScpiBlock turns that result into a view of the caller's bytes, valid only as long as they
 * are.
 */
#include "capture/scpi_block.h"

namespace {

bool IsBlank(uint8_t byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

bool IsDigit(uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

} // namespace

ScpiBlock FindScpiBlock(std::span<const uint8_t> answer) {
    std::size_t at = 0;
    while (at < answer.size() && IsBlank(answer[at]))
        ++at;
    if (at == answer.size())
        return {};
    if (answer[at] != '#')
        return {};
    // "#" alone, or "#n" with its length digits still to come.
    if (at + 1 == answer.size())
        return {BlockState::Incomplete, answer.size(), 0};
    const uint8_t count = answer[at + 1];
    if (!IsDigit(count))
        return {};
    const std::size_t digits = count - '0';
    const std::size_t start = at + 2;
    if (digits == 0)
        return {BlockState::Open, start, answer.size() - start};
    std::size_t length = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        if (start + i == answer.size())
            return {BlockState::Incomplete, answer.size(), 0};
        if (!IsDigit(answer[start + i]))
            return {};
        // One digit gives the digit count, so at most nine are read and length stays below 10^9.
        length = length * 10 + (answer[start + i] - '0');
    }
    const std::size_t offset = start + digits;
    // Every digit was present, so offset is at most the answer's size and the subtraction cannot
    // wrap. For "#15HELLO", offset is 3 and the 5 bytes left match the length.
    if (answer.size() - offset < length)
        return {BlockState::Incomplete, offset, length};
    return {BlockState::Complete, offset, length};
}

std::span<const uint8_t> UnwrapScpiBlock(std::span<const uint8_t> answer) {
    const ScpiBlock block = FindScpiBlock(answer);
    switch (block.state) {
    case BlockState::NotABlock:
        return answer;
    case BlockState::Complete:
        return answer.subspan(block.offset, block.length);
    case BlockState::Incomplete:
        return answer.subspan(block.offset);
    case BlockState::Open:
        break;
    }
    std::span<const uint8_t> payload = answer.subspan(block.offset);
    // LF goes before CR because a CR LF pair is met from its end; at most one of each is removed.
    if (!payload.empty() && payload.back() == '\n')
        payload = payload.first(payload.size() - 1);
    if (!payload.empty() && payload.back() == '\r')
        payload = payload.first(payload.size() - 1);
    return payload;
}
