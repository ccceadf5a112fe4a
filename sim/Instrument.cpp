/*
 * Plays the device's end of the link for a host that writes commands and reads answers, with
 * faults switched on by a Scenario. Receive takes a write either as awaited clock bytes or as a
 * new command, for which it drops the old answer and lets Command fill the packet queue; Send then
 * drains that queue from the front. The slot map is built once in the constructor and the screen
 * image on first use. The Scenario is held by reference and has to outlive the Instrument.
 */
#include "Instrument.h"

#include "Screen.h"
#include "SimChecksums.h"

#include <algorithm>
#include <cstring>

namespace zsim
{

namespace
{
constexpr std::size_t MapSize = 15848;
constexpr std::size_t MapWordsBytes = 480;
constexpr unsigned MapSlots = 3840;
constexpr std::size_t ScreenBytes = 153600;
constexpr std::uint32_t CrcSpoil = 0xA5A5A5A5u;

bool ValidClock(const std::uint8_t *p)
{
    return p[0] < 60 && p[1] < 60 && p[2] < 24 && p[3] >= 1 && p[3] <= 31 && p[4] >= 1 && p[4] <= 12;
}

// The checksum covers the bytes present on entry, so this has to be the last change to a block.
// XOR with a nonzero constant makes a spoiled checksum differ from the right one whatever the
// data.
void AppendCrc(std::vector<std::uint8_t> &block, bool spoil)
{
    std::uint32_t crc = DeviceCrc(block.data(), block.size());
    if (spoil)
        crc ^= CrcSpoil;
    const std::size_t at = block.size();
    block.resize(at + 4);
    PutLe32(&block[at], crc);
}
} // namespace

Instrument::Instrument(const Scenario &scenario) : s_(scenario)
{
    if (s_.newAll) {
        for (unsigned i = 0; i < s_.records.size() && i < MapSlots; ++i)
            newSlots_.push_back(i);
    } else {
        newSlots_.assign(s_.newSlots.begin(), s_.newSlots.end());
    }
    // Four bytes are left for the checksum, so the finished map has 15848. Only the first 480 are
    // the bitmap (480 * 8 = 3840 slots); the rest keeps mapTail. Slot 37 sets bit 5 of byte 4.
    map_.assign(MapSize - 4, s_.mapTail);
    std::fill(map_.begin(), map_.begin() + MapWordsBytes, 0);
    for (unsigned slot : newSlots_)
        map_[slot / 8] = std::uint8_t(map_[slot / 8] | (1u << (slot % 8))); // bit b of word w = slot 32 w + b
    AppendCrc(map_, s_.badCrcMap);
}

int Instrument::ScreenRows() const
{
    return s_.generation == 1 ? 320 : 240;
}
int Instrument::ScreenRowBytes() const
{
    return s_.generation == 1 ? 480 : 640;
}

const std::vector<std::uint8_t> &Instrument::Screen()
{
    if (screen_.empty()) {
        if (s_.generation == 0 && s_.screen == ScreenKind::Mono)
            screen_ = MonoImage(s_.pattern);
        else if (s_.generation == 0)
            screen_ = ColourImage(240, 320, true, s_.pattern);
        else if (s_.generation == 1)
            screen_ = ColourImage(240, 320, false, s_.pattern);
        else
            screen_ = ColourImage(320, 240, false, s_.pattern);
    }
    return screen_;
}

// Empty packets are dropped, so whatever waits in out_ has at least one byte and Send returns 0
// only for a zero-sized buffer.
void Instrument::Queue(std::vector<std::uint8_t> packet)
{
    if (!packet.empty())
        out_.push_back(std::move(packet));
}

void Instrument::QueueLength(std::uint32_t n)
{
    std::vector<std::uint8_t> p(4);
    PutLe32(p.data(), n);
    Queue(std::move(p));
}

void Instrument::QueueChunked(const std::vector<std::uint8_t> &block, bool overrun)
{
    if (overrun) {
        // One chunk that announces and carries more than the block holds.
        std::vector<std::uint8_t> p = block;
        p.resize(block.size() + 16, 0);
        QueueLength(std::uint32_t(p.size()));
        Queue(std::move(p));
        return;
    }
    // A chunk of 0 sends the block whole. A 28-byte answer with chunk 10 goes out as 10, 10 and 8
    // bytes, each behind its own length packet.
    const std::size_t step = s_.chunk == 0 ? block.size() : s_.chunk;
    for (std::size_t at = 0; at < block.size(); at += step) {
        const std::size_t n = std::min(step, block.size() - at);
        QueueLength(std::uint32_t(n));
        Queue(std::vector<std::uint8_t>(block.begin() + long(at), block.begin() + long(at + n)));
    }
}

bool Instrument::Knows(std::uint8_t code) const
{
    if (code == 0x01 || code == 0x04)
        return true;
    if (s_.generation == 0)
        return code == 0x02 || code == 0x03 || code == 0x05;
    return code >= 0x0A && code <= 0x0D;
}

// index counts the new slots: with slots 3 and 9 new, index 1 is slot 9. The caller has checked it
// against newSlots_. badCrcRecords is looked up by this index here, but by record position in
// OldRecord.
std::vector<std::uint8_t> Instrument::NewRecordAnswer(unsigned index) const
{
    const unsigned slot = newSlots_[index];
    std::vector<std::uint8_t> block(24, 0xFF); // an empty slot reads as erased memory
    if (slot < s_.records.size()) {
        const auto payload = ShortForm(s_.records[slot]);
        std::copy(payload.begin(), payload.end(), block.begin());
    }
    AppendCrc(block, s_.badCrcRecords.count(index) != 0);
    return block;
}

std::vector<std::uint8_t> Instrument::OldRecord(std::size_t position) const
{
    std::vector<std::uint8_t> r(32, 0xFF);
    if (position < s_.records.size())
        std::copy(s_.records[position].begin(), s_.records[position].end(), r.begin());
    // Bytes 30 and 31 hold the record's own checksum, so this spoils it and leaves the data alone.
    if (s_.badCrcRecords.count(unsigned(position)) != 0)
        r[31] ^= 0x5A;
    return r;
}

void Instrument::Receive(const std::uint8_t *data, std::size_t size)
{
    // The flag lasts for one write. Six bytes are taken as the clock; any other length falls
    // through and is treated as a command. With the silent setting nothing is queued, so the
    // host's read finds no answer.
    if (awaitingClock_) {
        awaitingClock_ = false;
        if (size == 6) {
            if (s_.clock == ClockAnswer::Ok)
                Queue({ValidClock(data) ? std::uint8_t(0x0D) : s_.clockRefuse});
            else if (s_.clock == ClockAnswer::Refuse)
                Queue({s_.clockRefuse});
            return;
        }
    }
    out_.clear();
    frontUsed_ = 0;
    Command(data, size);
}

void Instrument::Command(const std::uint8_t *data, std::size_t size)
{
    // The second byte has to complement the first, as in 0x0B 0xF4. Anything else gets no answer,
    // and as Receive has already emptied the queue, the host's read returns -1.
    if (size < 2 || data[1] != std::uint8_t(0xFF - data[0]) || !Knows(data[0]))
        return;
    const unsigned index = size >= 4 ? unsigned(data[2] | (data[3] << 8)) : 0;
    switch (data[0]) {
    case 0x01: {
        const std::string text = s_.version.empty() ? DefaultVersion(s_.generation) : s_.version;
        QueueLength(std::uint32_t(text.size()));
        Queue(std::vector<std::uint8_t>(text.begin(), text.end()));
        break;
    }
    case 0x02: {
        const long count = s_.paramsCount >= 0 ? s_.paramsCount : long(s_.records.size());
        // At least four bytes are allocated so that the header writes fit, then the answer is cut
        // to paramsLength. With a length of 2 only the version and record size go out.
        std::vector<std::uint8_t> p(std::max<std::size_t>(s_.paramsLength, 4), 0);
        p[0] = std::uint8_t(s_.paramsVersion);
        p[1] = std::uint8_t(s_.paramsRecordSize);
        PutLe16(&p[2], std::uint32_t(count));
        p.resize(s_.paramsLength);
        QueueLength(std::uint32_t(p.size()));
        Queue(std::move(p));
        break;
    }
    case 0x03: {
        const long count = s_.headCount >= 0 ? s_.headCount : long(s_.records.size());
        std::vector<std::uint8_t> head(8, 0);
        PutLe16(&head[0], std::uint32_t(count));
        PutLe32(&head[4], s_.headRecordSize);
        Queue(std::move(head));
        for (long i = 0; i < count; ++i)
            Queue(OldRecord(std::size_t(i)));
        break;
    }
    case 0x04: {
        std::vector<std::uint8_t> head(4);
        PutLe16(&head[0], s_.dumpBlock);
        PutLe16(&head[2], s_.dumpBlocks);
        Queue(std::move(head));
        std::size_t offset = 0;
        for (unsigned b = 0; b < s_.dumpBlocks; ++b) {
            std::vector<std::uint8_t> block(s_.dumpBlock);
            for (auto &byte : block) {
                // The offset runs on across blocks: 0x1234 gives 0x34 ^ 0x12 = 0x26.
                byte = s_.dumpFill >= 0 ? std::uint8_t(s_.dumpFill)
                                        : std::uint8_t((offset & 0xFF) ^ (offset >> 8));
                ++offset;
            }
            Queue(std::move(block));
        }
        break;
    }
    case 0x05: {
        const std::vector<std::uint8_t> &image = Screen();
        const std::size_t announced = s_.screenSize >= 0 ? std::size_t(s_.screenSize) : image.size();
        QueueLength(std::uint32_t(announced));
        // The body follows the announced size up to ScreenBytes + 4096, which bounds the
        // allocation, and is zero past the end of the image.
        std::vector<std::uint8_t> body(std::min(announced, ScreenBytes + 4096), 0);
        std::copy_n(image.begin(), std::min(image.size(), body.size()), body.begin());
        Queue(std::move(body));
        break;
    }
    case 0x0A:
        QueueChunked(map_, s_.overrunMap);
        break;
    case 0x0B:
        // A command without index bytes reads as index 0, so the length is checked again here.
        if (size >= 4 && index < newSlots_.size())
            QueueChunked(NewRecordAnswer(index), s_.overrunRecord);
        break;
    case 0x0C:
        if (size >= 4 && int(index) < ScreenRows()) {
            const std::size_t rowBytes = std::size_t(ScreenRowBytes());
            const std::vector<std::uint8_t> &image = Screen();
            std::vector<std::uint8_t> row(image.begin() + long(index * rowBytes),
                                          image.begin() + long((index + 1) * rowBytes));
            AppendCrc(row, s_.badCrcRows.count(index) != 0);
            Queue(std::move(row));
        }
        break;
    case 0x0D:
        awaitingClock_ = true;
        break;
    default:
        break;
    }
}

long Instrument::Send(std::uint8_t *buffer, std::size_t size)
{
    if (out_.empty())
        return -1;
    if (size == 0)
        return 0;
    const std::vector<std::uint8_t> &front = out_.front();
    const std::size_t n = std::min(size, front.size() - frontUsed_);
    std::memcpy(buffer, front.data() + frontUsed_, n);
    frontUsed_ += n;
    // front refers into the deque, so the packet is removed only after the copy. A 32-byte packet
    // read 20 bytes at a time gives 20, then 12.
    if (frontUsed_ == front.size()) {
        out_.pop_front();
        frontUsed_ = 0;
    }
    return long(n);
}

} // namespace zsim
