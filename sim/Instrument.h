// The instrument's side of the command protocol: it takes what the host writes and queues the
// answers that the host then reads.
#pragma once

#include "Scenario.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace zsim
{

class Instrument
{
public:
    explicit Instrument(const Scenario &scenario);

    // One bulk write from the host. A new command drops whatever of an earlier answer was not read.
    void Receive(const std::uint8_t *data, std::size_t size);

    // One bulk read by the host: bytes from the front packet of the answer, at most size of them.
    // Each packet the instrument sends ends a read, so a read never spans two packets.
    // Returns -1 when nothing is waiting (the host's read times out).
    long Send(std::uint8_t *buffer, std::size_t size);

    // Sizes of the rows of the row-by-row screen protocol.
    int ScreenRows() const;
    int ScreenRowBytes() const;

private:
    void Queue(std::vector<std::uint8_t> packet);
    void QueueLength(std::uint32_t n);
    void QueueChunked(const std::vector<std::uint8_t> &block, bool overrun);
    void Command(const std::uint8_t *data, std::size_t size);
    bool Knows(std::uint8_t code) const;
    std::vector<std::uint8_t> NewRecordAnswer(unsigned index) const;
    std::vector<std::uint8_t> OldRecord(std::size_t position) const;
    const std::vector<std::uint8_t> &Screen();

    const Scenario &s_;
    std::vector<std::uint8_t> map_;
    std::vector<unsigned> newSlots_;   // slots of the set bits, in bit order
    std::vector<std::uint8_t> screen_; // made on first use
    std::deque<std::vector<std::uint8_t>> out_;
    std::size_t frontUsed_ = 0;
    bool awaitingClock_ = false;
};

} // namespace zsim
