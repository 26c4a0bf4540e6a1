// SHA-256 by the processor's SHA instructions (x86), else by Qt.
#include "race/KeptCheckSum.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define BRENMOOR_SHA_INSTRUCTIONS 1
#endif

namespace {

#ifdef BRENMOOR_SHA_INSTRUCTIONS

bool hasShaInstructions()
{
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) {
        return false;
    }
    const bool ssse3 = (c & (1u << 9)) != 0;
    const bool sse41 = (c & (1u << 19)) != 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        return false;
    }
    return ssse3 && sse41 && (b & (1u << 29)) != 0;
}

alignas(16) constexpr quint32 kRounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

/// Runs the blocks of 64 bytes at `data` through the state.
__attribute__((target("sha,sse4.1,ssse3"))) void compress(quint32* state, const unsigned char* data, qsizetype blocks)
{
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i swapped = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i cdgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    swapped = _mm_shuffle_epi32(swapped, 0xB1);
    cdgh = _mm_shuffle_epi32(cdgh, 0x1B);
    __m128i abef = _mm_alignr_epi8(swapped, cdgh, 8);
    cdgh = _mm_blend_epi16(cdgh, swapped, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i words[4];
        for (int i = 0; i < 4; ++i) {
            words[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteOrder);
        }
        for (int group = 0; group < 16; ++group) {
            __m128i& current = words[group % 4];
            __m128i& next = words[(group + 1) % 4];
            __m128i& previous = words[(group + 3) % 4];
            __m128i message =
                _mm_add_epi32(current, _mm_load_si128(reinterpret_cast<const __m128i*>(kRounds + 4 * group)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            if (group >= 3 && group <= 14) {
                next = _mm_add_epi32(next, _mm_alignr_epi8(current, previous, 4));
                next = _mm_sha256msg2_epu32(next, current);
            }
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
            if (group >= 1 && group <= 12) {
                previous = _mm_sha256msg1_epu32(previous, current);
            }
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    cdgh = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, cdgh, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(cdgh, feba, 8));
}

#else

bool hasShaInstructions()
{
    return false;
}

void compress(quint32*, const unsigned char*, qsizetype) {}

#endif

} // namespace

KeptCheckSum::KeptCheckSum()
    : m_instructions(hasShaInstructions())
    , m_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}
{}

void KeptCheckSum::addData(const char* data, qsizetype size)
{
    if (!m_instructions) {
        m_fallback.addData(QByteArrayView(data, size));
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    m_length += quint64(size);
    if (m_inBlock > 0) {
        const qsizetype taken = std::min(size, qsizetype(64) - m_inBlock);
        std::memcpy(m_block.data() + m_inBlock, bytes, size_t(taken));
        m_inBlock += taken;
        bytes += taken;
        size -= taken;
        if (m_inBlock < 64) {
            return;
        }
        compress(m_state.data(), m_block.data(), 1);
        m_inBlock = 0;
    }
    compress(m_state.data(), bytes, size / 64);
    m_inBlock = size % 64;
    std::memcpy(m_block.data(), bytes + size - m_inBlock, size_t(m_inBlock));
}

QByteArray KeptCheckSum::hexResult()
{
    if (!m_instructions) {
        return m_fallback.result().toHex();
    }
    const quint64 bits = m_length * 8;
    unsigned char end[72] = {0x80};
    const qsizetype padding = (m_inBlock < 56 ? 56 : 120) - m_inBlock;
    for (int i = 0; i < 8; ++i) {
        end[padding + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    }
    addData(reinterpret_cast<const char*>(end), padding + 8);
    QByteArray sum;
    for (const quint32 word : m_state) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            sum += char(word >> shift);
        }
    }
    return sum.toHex();
}
