/*
 * Keeps the records in keys_ in the order they came, while slots_, a power-of-two table, holds
 * each one's index plus one, with 0 for a free slot. Insert and Reserve have Rehash enlarge the
 * table before it is more than half full. The free half is what ends the probing in Contains and
 * Insert, which have no other bound.
 */
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

// A set of 32-byte records for the duplicate test of the merge: open addressing over a flat array,
// so that filling it with the records of a large archive costs no allocation per record.
class RecordSet
{
public:
    using Key = std::array<std::uint8_t, 32>;

    void Clear()
    {
        keys_.clear();
        slots_.clear();
        mask_ = 0;
    }
    void Reserve(std::size_t n)
    {
        keys_.reserve(n);
        if (2 * n > slots_.size())
            Rehash(2 * n);
    }
    std::size_t Size() const { return keys_.size(); }

    bool Contains(const std::uint8_t *key) const
    {
        if (slots_.empty())
            return false;
        for (std::size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
            const std::uint32_t s = slots_[i];
            if (s == 0)
                return false;
            if (std::memcmp(keys_[s - 1].data(), key, 32) == 0)
                return true;
        }
    }
    // Adds the record unless it is there already.
    void Insert(const std::uint8_t *key)
    {
        // The 33rd record asks for 66 slots, more than the initial 64, so the table grows to 128.
        if (2 * (keys_.size() + 1) > slots_.size())
            Rehash(2 * (keys_.size() + 1));
        // Computed after the growth above, since Rehash changes mask_ and places the records anew.
        std::size_t i = Hash(key) & mask_;
        for (;; i = (i + 1) & mask_) {
            const std::uint32_t s = slots_[i];
            if (s == 0)
                break;
            if (std::memcmp(keys_[s - 1].data(), key, 32) == 0)
                return;
        }
        Key k;
        std::memcpy(k.data(), key, 32);
        keys_.push_back(k);
        slots_[i] = std::uint32_t(keys_.size());
    }

private:
    static std::size_t Hash(const std::uint8_t *key)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < 4; ++i) {
            std::uint64_t w;
            // Copied out because the key may lie at an address not aligned for 64-bit reads.
            std::memcpy(&w, key + 8 * i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            // Multiplication carries differences upwards, but mask_ keeps the low bits, so the
            // high half is folded down.
            h ^= h >> 32;
        }
        return std::size_t(h);
    }
    void Rehash(std::size_t atLeast)
    {
        std::size_t n = 64;
        while (n < atLeast)
            n *= 2;
        slots_.assign(n, 0);
        mask_ = n - 1;
        for (std::size_t k = 0; k < keys_.size(); ++k) {
            std::size_t i = Hash(keys_[k].data()) & mask_;
            while (slots_[i] != 0)
                i = (i + 1) & mask_;
            slots_[i] = std::uint32_t(k + 1);
        }
    }

    std::vector<Key> keys_;
    std::vector<std::uint32_t> slots_;
    std::size_t mask_ = 0;
};
