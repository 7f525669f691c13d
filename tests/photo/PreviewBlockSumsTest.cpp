// The preview's block arithmetic: the vector column sums beside the byte-at-a-time form, and the
// multiplying divider beside plain division.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "photo/PreviewBlockSums.h"

// Checks the fast column sums and the block divider against slower, plainer forms of the same
// arithmetic, over wide ranges of sizes and values; the two tests share no state.
TEST(PreviewBlockSums, ColumnSumsEqualTheByteFormAtEveryWidthPhaseAndDepth)
{
    std::mt19937 random(11);
    const size_t stride = 203;
    std::vector<unsigned char> noise(stride * 260 + 64);
    for (unsigned char& byte : noise)
        byte = static_cast<unsigned char>(random());
    const std::vector<unsigned char> full(noise.size(), 255);
    for (const std::vector<unsigned char>* bytes : std::vector<const std::vector<unsigned char>*>{&noise, &full})
        for (int rows : {1, 2, 5, 16, 257})
            for (size_t phase = 0; phase < 16; ++phase)
                for (size_t count = 0; count <= 100; ++count) {
                    // One element more than is summed, filled with the same marker in both
                    // vectors. Comparing whole vectors therefore also shows a write past count,
                    // and a count of 0 must leave the marker alone.
                    std::vector<uint16_t> fast(count + 1, 0xABCD), reference(count + 1, 0xABCD);
                    SumBytesDown(bytes->data() + phase, stride, rows, count, fast.data());
                    SumBytesDownReference(bytes->data() + phase, stride, rows, count, reference.data());
                    ASSERT_EQ(reference, fast) << rows << " rows, phase " << phase << ", " << count << " bytes";
                }
    // Worked: 257 rows of 255 make the largest sum a lane holds.
    std::vector<uint16_t> sums(40);
    SumBytesDown(full.data(), stride, 257, 40, sums.data());
    EXPECT_EQ(65535, sums[0]);
    EXPECT_EQ(65535, sums[39]);
}

TEST(PreviewBlockSums, TheDividerIsExactForEveryBlockTotal)
{
    for (uint32_t divisor : {1u, 2u, 3u, 5u, 7u, 16u, 25u, 100u, 255u, 256u, 257u, 1000u, 4103u, 4104u, 4105u, 65536u}) {
        const BlockDivider divide(divisor);
        uint32_t wrong = 0;
        // A block of divisor bytes totals at most 255 * divisor, so this covers its whole range;
        // for 65536 that is 16711680, well inside 32 bits. Mismatches are counted, giving one
        // failure per divisor instead of one per total.
        for (uint32_t total = 0; total <= 255 * divisor; ++total)
            wrong += divide(total) != total / divisor;
        EXPECT_EQ(0u, wrong) << "divisor " << divisor;
    }
}
