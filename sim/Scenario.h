// What the simulated instrument holds and how it misbehaves, read from a small text file.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zsim
{

using Record = std::array<std::uint8_t, 32>;

enum class ScreenKind { Mono, Colour };
enum class ScreenPattern { Picture, Index };
enum class ClockAnswer { Ok, Refuse, Silent };

struct Scenario {
    int generation = 2;
    std::string version; // empty: the default text of the generation

    // The archive in the instrument's order; slot i of the new-data map is record i.
    std::vector<Record> records;
    bool newAll = true;
    std::set<unsigned> newSlots; // used when newAll is false; may name slots without a record
    std::uint8_t mapTail = 0;    // fill of the map bytes after the 120 words

    ScreenKind screen = ScreenKind::Colour; // old protocol only; the row protocol is always colour
    ScreenPattern pattern = ScreenPattern::Picture;
    long long screenSize = -1; // announced size of the old protocol's image; -1: natural size

    unsigned dumpBlock = 256;
    unsigned dumpBlocks = 64;
    int dumpFill = -1; // -1: counting pattern

    ClockAnswer clock = ClockAnswer::Ok;
    std::uint8_t clockRefuse = 0x00;

    // Old protocol parameters and record head.
    int paramsVersion = 1;
    int paramsRecordSize = 32;
    long paramsCount = -1; // -1: the number of records
    unsigned paramsLength = 4;
    long headCount = -1; // -1: the number of records
    std::uint32_t headRecordSize = 32;

    // Faults.
    std::size_t chunk = 0; // largest chunk of a chunked answer; 0: one chunk
    bool badCrcMap = false;
    std::set<unsigned> badCrcRecords; // request index (new protocol) or record position (old)
    std::set<unsigned> badCrcRows;
    bool overrunMap = false;
    bool overrunRecord = false;
    std::map<long, int> failTransfers; // transfer number (from 1) -> result code
    long unplugAfter = 0;              // 0: never
    long replugAfter = 0;              // searches after unplug_after until it is back; 0: never
    std::string unplugFile;
    long openFailures = 0; // the first N opens of the instrument on the bus give NULL
    int openError = -13;   // what usb_strerror then tells
    int configError = 0;
    long configFailures = 0; // how many calls fail with configError; 0: every call
    int claimError = 0;
    long claimFailures = 0; // how many calls fail with claimError; 0: every call
    long babbleFrom = 0;    // from this bulk transfer on every read gets one byte; 0: never
    std::string trace;
    int timeoutWaitMs = 0;
};

// Parses scenario text. Lines that cannot be understood are reported in errors (with their line
// numbers) and otherwise ignored.
Scenario ParseScenario(const std::string &text, std::vector<std::string> &errors);

// The scenario used when none is named: a colour instrument of the landscape kind with a
// realistic archive.
const char *DefaultScenarioText();

// Default version text for a generation.
std::string DefaultVersion(int generation);

// Appends generated results: counts of H and D results and of scans, a seed, a start date
// (day, month, two-digit year) and the first measurement number.
void GenerateArchive(std::vector<Record> &out, int hCount, int dCount, int scanCount, unsigned seed, int day,
                     int month, int year, std::uint32_t firstNumber, int minPoints, int maxPoints);

// Fills bytes 30-31 with the record checksum.
void SealRecord(Record &r);

// The 24-byte transfer form of a record.
std::array<std::uint8_t, 24> ShortForm(const Record &r);

} // namespace zsim
