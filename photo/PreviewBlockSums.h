// The arithmetic of the slider preview's block averages: the toolkit averages whole blocks of 8-bit
// channels, so a block's channel is the sum of its values divided by the pixels in it.
#pragma once

#include <cstddef>
#include <cstdint>

// Each of `count` bytes summed down `rows` rows `stride` bytes apart. A sum holds at most 255 x rows, so
// rows stops at 257.
void SumBytesDown(const unsigned char* first, size_t stride, int rows, size_t count, uint16_t* sums);
// The same one byte at a time: the form the fast one is held to.
void SumBytesDownReference(const unsigned char* first, size_t stride, int rows, size_t count, uint16_t* sums);

// The quotient by one divisor through a multiplication, exact for every dividend up to 255 x divisor.
class BlockDivider
{
public:
    explicit BlockDivider(uint32_t divisor);
    uint32_t operator()(uint32_t total) const
    {
        return reciprocal != 0 ? static_cast<uint32_t>((total * reciprocal) >> 32) : total / divisor;
    }

private:
    uint32_t divisor;
    uint64_t reciprocal;  // 0 where the product could miss
};
