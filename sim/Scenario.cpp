/*
 * Turns a scenario text into the Scenario that drives the simulated device, and builds the
 * measurement records in it. ParseScenario goes through the text line by line, chooses the setting
 * by its key and leaves the value to small parsers that return false on bad input; errors are
 * collected with line numbers and parsing goes on. Records are written out field by field, given
 * as hex or generated from a seed, and are appended to one list in line order. Those built from
 * fields are finished by SealRecord, while hex records keep the checksum they are given.
 */
#include "Scenario.h"

#include "SimChecksums.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <random>
#include <sstream>

namespace zsim
{

namespace
{

// The casts to unsigned char are needed because the character functions are undefined for negative
// values, which a plain char can give for bytes above 0x7F.
std::string Trim(const std::string &s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s)
{
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> Words(const std::string &s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Decimal or 0x-prefixed hexadecimal, optionally negative; the whole text must be the number.
bool ParseInt(const std::string &text, long long &out)
{
    std::string s = Trim(text);
    bool neg = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        s.erase(0, 1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.erase(0, 2);
    }
    if (s.empty() || s.size() > 18)
        return false;
    long long v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
            d = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        else
            return false;
        v = v * base + d;
    }
    out = neg ? -v : v;
    return true;
}

// out is also written when the number parses but lies outside lo to hi, so callers must look at
// the result before they use it.
bool ParseIntIn(const std::string &text, long long lo, long long hi, long long &out)
{
    return ParseInt(text, out) && out >= lo && out <= hi;
}

bool ParseFloat(const std::string &text, float &out)
{
    try {
        std::size_t used = 0;
        const std::string s = Trim(text);
        // stof stops at the first character it cannot use, so used shows whether the whole text
        // was a number: 2.5mm is refused. It accepts inf and nan, which isfinite turns down, and
        // throws when there is no number or it is out of range.
        out = std::stof(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

// "a-b" or "a"
bool ParseRange(const std::string &text, long long lo, long long hi, long long &a, long long &b)
{
    // The search starts at the second character so that a leading minus stays with the first
    // number: -5-3 splits into -5 and 3, 8-12 into 8 and 12.
    const std::size_t dash = text.find('-', 1);
    if (dash == std::string::npos) {
        if (!ParseIntIn(text, lo, hi, a))
            return false;
        b = a;
        return true;
    }
    return ParseIntIn(text.substr(0, dash), lo, hi, a) && ParseIntIn(text.substr(dash + 1), lo, hi, b) &&
           a <= b;
}

// Three numbers separated by sep: "15.03.21" or "12:34:56".
bool ParseTriple(const std::string &text, char sep, int &a, int &b, int &c)
{
    const std::size_t p1 = text.find(sep);
    const std::size_t p2 = p1 == std::string::npos ? p1 : text.find(sep, p1 + 1);
    long long x, y, z;
    // The missing-separator test comes first because the substr calls rely on p1 and p2. The limit
    // of 255 makes each part fit a byte; calendar and clock ranges are not checked here. The
    // results are written only when all three parts parse.
    if (p2 == std::string::npos || !ParseIntIn(text.substr(0, p1), 0, 255, x) ||
        !ParseIntIn(text.substr(p1 + 1, p2 - p1 - 1), 0, 255, y) ||
        !ParseIntIn(text.substr(p2 + 1), 0, 255, z))
        return false;
    a = int(x);
    b = int(y);
    c = int(z);
    return true;
}

// Backslash escapes: \xNN, \0, \\ ; anything else is taken as written.
std::string Unescape(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const char n = s[i + 1];
        long long v;
        // Both hex digits have to be present. i moves on by 3 here and by 1 in the loop, past the
        // four characters of \x41. With an unknown escape only the backslash is copied now, and
        // the next round copies the character after it.
        if (n == 'x' && i + 3 < s.size() && ParseInt("0x" + s.substr(i + 2, 2), v)) {
            out += char(v);
            i += 3;
        } else if (n == '0') {
            out += '\0';
            i += 1;
        } else if (n == '\\') {
            out += '\\';
            i += 1;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Stores the bits of the float, low byte first: 25.0 is 0x41C80000 and becomes 00 00 C8 41.
void PutCover(Record &r, float cover)
{
    PutLe32(&r[16], std::bit_cast<std::uint32_t>(cover));
}

// Lays out the 32 bytes: number in 0 to 3, second to year in 4 to 9, kind in 10, rebar in 12,
// diameter in 14 and 15, cover in 16 to 19, point in 21, checksum in 30 and 31. One-byte fields
// keep only the low byte, so callers limit the ranges first.
Record MakeRecord(std::uint32_t number, int kind, int day, int month, int year, int hour, int minute,
                  int second, int rebar, int diameter, float cover, int point)
{
    Record r{};
    PutLe32(&r[0], number);
    r[4] = std::uint8_t(second);
    r[5] = std::uint8_t(minute);
    r[6] = std::uint8_t(hour);
    r[7] = std::uint8_t(day);
    r[8] = std::uint8_t(month);
    r[9] = std::uint8_t(year);
    r[10] = std::uint8_t(kind);
    r[12] = std::uint8_t(rebar);
    PutLe16(&r[14], std::uint32_t(diameter));
    PutCover(r, cover);
    r[21] = std::uint8_t(point);
    r[22] = 0xFF;
    r[24] = 0xFF;
    r[25] = 0xFF;
    SealRecord(r);
    return r;
}

bool ParseRecordLine(const std::string &value, Record &out, std::string &why)
{
    const std::vector<std::string> w = Words(value);
    if (w.size() < 4) {
        why = "expected: KIND NUMBER dd.mm.yy hh:mm:ss [d=..] [h=..] [rebar=..] [point=..]";
        return false;
    }
    long long kind, number;
    const std::string k = Lower(w[0]);
    if (k == "h")
        kind = 0;
    else if (k == "d")
        kind = 1;
    else if (k == "s" || k == "scan")
        kind = 2;
    else if (!ParseIntIn(w[0], 0, 255, kind)) {
        why = "unknown kind " + w[0];
        return false;
    }
    if (!ParseIntIn(w[1], 0, 0xFFFFFFFFll, number)) {
        why = "bad number " + w[1];
        return false;
    }
    int day, month, year, hour, minute, second;
    if (!ParseTriple(w[2], '.', day, month, year) || !ParseTriple(w[3], ':', hour, minute, second)) {
        why = "bad date or time";
        return false;
    }
    long long diameter = 12, rebar = 0, point = 0, b11 = 0, b13 = 0, b20 = 0;
    float cover = 25.0f;
    for (std::size_t i = 4; i < w.size(); ++i) {
        const std::size_t eq = w[i].find('=');
        const std::string key = Lower(w[i].substr(0, eq));
        const std::string val = eq == std::string::npos ? "" : w[i].substr(eq + 1);
        bool ok;
        if (key == "d")
            ok = ParseIntIn(val, 0, 0xFFFF, diameter);
        else if (key == "h")
            ok = ParseFloat(val, cover);
        else if (key == "rebar")
            ok = ParseIntIn(val, 0, 255, rebar);
        else if (key == "point")
            ok = ParseIntIn(val, 0, 255, point);
        else if (key == "b11")
            ok = ParseIntIn(val, 0, 255, b11);
        else if (key == "b13")
            ok = ParseIntIn(val, 0, 255, b13);
        else if (key == "b20")
            ok = ParseIntIn(val, 0, 255, b20);
        else
            ok = false;
        if (!ok) {
            why = "bad field " + w[i];
            return false;
        }
    }
    out = MakeRecord(std::uint32_t(number), int(kind), day, month, year, hour, minute, second, int(rebar),
                     int(diameter), cover, int(point));
    // MakeRecord has no arguments for these three bytes and has already sealed the record, so they
    // are set afterwards and the checksum is worked out again.
    out[11] = std::uint8_t(b11);
    out[13] = std::uint8_t(b13);
    out[20] = std::uint8_t(b20);
    SealRecord(out);
    return true;
}

// Whitespace may stand anywhere between the digits. The checksum bytes are taken as written, so a
// record with a wrong one can be given this way.
bool ParseHexRecord(const std::string &value, Record &out)
{
    std::string hex;
    for (char c : value)
        if (!std::isspace(static_cast<unsigned char>(c)))
            hex += c;
    if (hex.size() != 64)
        return false;
    for (std::size_t i = 0; i < 32; ++i) {
        long long v;
        if (!ParseInt("0x" + hex.substr(2 * i, 2), v))
            return false;
        out[i] = std::uint8_t(v);
    }
    return true;
}

bool ParseGenerate(const std::string &value, std::vector<Record> &records, std::string &why)
{
    long long h = 0, d = 0, scans = 0, seed = 1, number = 1, pmin = 8, pmax = 12;
    int day = 15, month = 3, year = 21;
    for (const std::string &item : Words(value)) {
        const std::size_t eq = item.find('=');
        const std::string key = Lower(item.substr(0, eq));
        const std::string val = eq == std::string::npos ? "" : item.substr(eq + 1);
        bool ok;
        if (key == "h")
            ok = ParseIntIn(val, 0, 100000, h);
        else if (key == "d")
            ok = ParseIntIn(val, 0, 100000, d);
        else if (key == "scans")
            ok = ParseIntIn(val, 0, 10000, scans);
        else if (key == "seed")
            ok = ParseIntIn(val, 0, 0xFFFFFFFFll, seed);
        else if (key == "number")
            ok = ParseIntIn(val, 1, 0xFFFFFFFEll, number);
        else if (key == "points")
            ok = ParseRange(val, 1, 255, pmin, pmax);
        else if (key == "start")
            ok = ParseTriple(val, '.', day, month, year) && day >= 1 && day <= 28 && month >= 1 &&
                 month <= 12 && year <= 99;
        else
            ok = false;
        if (!ok) {
            why = "bad generator item " + item;
            return false;
        }
    }
    // Runs only when all items have parsed, so a bad line leaves records as they were. The start
    // day is at most 28, which exists in every month.
    GenerateArchive(records, int(h), int(d), int(scans), unsigned(seed), day, month, year,
                    std::uint32_t(number), int(pmin), int(pmax));
    return true;
}

// Each line replaces the earlier choice rather than adding to it. Slots end at 3839 to match the
// 3840 bits in Instrument's map; a larger one would set a bit outside that bitmap. The value 0-2,7
// gives slots 0, 1, 2 and 7.
bool ParseSlots(const std::string &value, Scenario &s)
{
    const std::string v = Lower(Trim(value));
    if (v == "all") {
        s.newAll = true;
        s.newSlots.clear();
        return true;
    }
    s.newAll = false;
    s.newSlots.clear();
    if (v == "none")
        return true;
    std::string item;
    std::istringstream in(v);
    while (std::getline(in, item, ',')) {
        long long a, b;
        if (!ParseRange(Trim(item), 0, 3839, a, b))
            return false;
        for (long long i = a; i <= b; ++i)
            s.newSlots.insert(unsigned(i));
    }
    return true;
}

struct DateTime {
    int year, month, day, hour, minute, second;

    // year has two digits. Division by four is enough for 2000 to 2099, since 2000 was a leap
    // year.
    static int DaysIn(int month, int year)
    {
        static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return month == 2 && year % 4 == 0 ? 29 : days[month - 1];
    }
    void NextDay()
    {
        if (++day > DaysIn(month, year)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                year = (year + 1) % 100;
            }
        }
    }
    // Carries into minutes and hours but not into the day: 16:59:50 plus 20 gives 17:00:10.
    // GenerateArchive moves to a new day once the hour reaches 17, which keeps the hour below 24.
    void AddSeconds(int n)
    {
        second += n;
        minute += second / 60;
        second %= 60;
        hour += minute / 60;
        minute %= 60;
    }
};

} // namespace

// Has to run after the last change to a record, since the checksum in bytes 30 and 31 is computed
// from its contents.
void SealRecord(Record &r)
{
    PutLe16(&r[30], RecordCrc(r.data(), 15, 0xAA55));
}

// Packs a 32-byte record into the 24 bytes that Instrument sends for a new slot. The number is cut
// to 16 bits, so 70000 arrives as 4464, and bytes 14 and 15 stay zero. The record's own checksum
// is left out, as Instrument appends another over the short form.
std::array<std::uint8_t, 24> ShortForm(const Record &r)
{
    std::array<std::uint8_t, 24> p{};
    std::copy(r.begin() + 4, r.begin() + 10, p.begin()); // time, date
    p[6] = r[0];                                         // number, low 16 bits
    p[7] = r[1];
    std::copy(r.begin() + 10, r.begin() + 16, p.begin() + 8);  // kind, b11, rebar, b13, diameter
    std::copy(r.begin() + 16, r.begin() + 22, p.begin() + 16); // cover, b20, point
    p[22] = r[28];
    p[23] = r[29];
    return p;
}

std::string DefaultVersion(int generation)
{
    // The 12th character names the protocol: a digit for the portrait screen, M for the landscape one.
    switch (generation) {
    case 0:
        return "ZARNEX-3 v.0.97 03.2016";
    case 1:
        return "ZARNEX-3 v.3.14 11.2018";
    default:
        return "ZARNEX-3 v.M2.07 05.2021";
    }
}

// Appends one record for each H and D result and minPoints to maxPoints for each scan. The outcome
// depends only on the arguments, but each draw from rng shifts the later ones, so adding, dropping
// or reordering a pick changes the archive that a given seed yields. minPoints must not exceed
// maxPoints.
void GenerateArchive(std::vector<Record> &out, int hCount, int dCount, int scanCount, unsigned seed, int day,
                     int month, int year, std::uint32_t firstNumber, int minPoints, int maxPoints)
{
    static const int diameters[] = {6, 8, 10, 12, 14, 16, 18, 20, 22, 25, 28, 32, 36, 40};
    std::mt19937 rng(seed);
    // Both ends are included. A plain remainder gives the same values with every standard library,
    // which the std distributions do not promise.
    auto pick = [&rng](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    auto tenths = [](int v) { return float(v) / 10.0f; };
    auto rebar = [&](int k) {
        if (k < 4)
            return k; // every bar type turns up early
        // After the first four results the types 0 to 3 come up in about 60, 25, 10 and 5 of 100
        // cases: a draw of 90 gives 2.
        const int r = pick(0, 99);
        return r < 60 ? 0 : r < 85 ? 1 : r < 95 ? 2 : 3;
    };

    std::vector<char> kinds;
    kinds.insert(kinds.end(), std::size_t(hCount), 'H');
    kinds.insert(kinds.end(), std::size_t(dCount), 'D');
    kinds.insert(kinds.end(), std::size_t(scanCount), 'S');
    // Fisher-Yates shuffle: each position from the end swaps with one at or before it, so the
    // counts per kind stay exact and only the order changes.
    for (std::size_t i = kinds.size(); i > 1; --i)
        std::swap(kinds[i - 1], kinds[rng() % i]);

    DateTime t{year, month, day, 9, pick(0, 40), pick(0, 59)};
    std::uint32_t number = firstNumber;
    int sameDay = 0;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        // Results come in working days of some tens of measurements.
        t.AddSeconds(pick(20, 600));
        // The limit on results per day is drawn anew each time. From 17:00 on the right side is
        // not evaluated, so no limit is drawn.
        if (t.hour >= 17 || ++sameDay > pick(12, 30)) {
            for (int gap = pick(1, 3); gap > 0; --gap)
                t.NextDay();
            t.hour = 9;
            t.minute = pick(0, 30);
            t.second = pick(0, 59);
            sameDay = 0;
        }
        const int type = rebar(int(k));
        // The index range has to match the 14 entries of diameters.
        const int dia = diameters[pick(0, 13)];
        if (kinds[k] != 'S') {
            out.push_back(MakeRecord(number, kinds[k] == 'H' ? 0 : 1, t.day, t.month, t.year, t.hour,
                                     t.minute, t.second, type, dia, tenths(pick(100, 800)), 0));
        } else {
            // All points of a scan lie within one hour.
            if (t.minute > 40) {
                t.hour += 1;
                t.minute = pick(0, 10);
            }
            // The points of a scan share its number, bar type and diameter and count from 1. Cover
            // moves at most 8.0 to either side of the base, so a base of 20.0 gives 12.0 to 28.0.
            const int points = pick(minPoints, maxPoints);
            const int base = pick(200, 600);
            for (int p = 1; p <= points; ++p) {
                if (p > 1)
                    t.AddSeconds(pick(3, 25));
                const int cover = std::clamp(base + pick(-80, 80), 100, 800);
                out.push_back(MakeRecord(number, 2, t.day, t.month, t.year, t.hour, t.minute, t.second, type,
                                         dia, tenths(cover), p));
            }
        }
        // Counts once per result, so a whole scan uses up one number. 0xFFFFFFFE is followed by 1.
        if (++number == 0xFFFFFFFFu)
            number = 1;
    }
}

// Written in the form that ParseScenario reads. It yields 40 + 24 single results and 4 scans of 8
// to 12 points, so 96 to 112 records, all of them new.
const char *DefaultScenarioText()
{
    return "generation = 2\n"
           "generate = h=40 d=24 scans=4 points=8-12 seed=2021 start=15.03.21 number=1\n"
           "new = all\n"
           "screen_pattern = picture\n"
           "clock = ok\n"
           "dump = 256x64\n";
}

// Returns a Scenario even when lines fail: a bad number leaves its setting as it was, and errors
// gets one entry per bad line, so the caller has to look there. A later line for the same number
// overrides an earlier one, while records and bad_crc indexes add up.
Scenario ParseScenario(const std::string &text, std::vector<std::string> &errors)
{
    Scenario s;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        // Only the first equals sign splits the line, so a value such as h=40 d=24 keeps its own.
        const std::size_t eq = trimmed.find('=');
        if (eq == std::string::npos) {
            errors.push_back("line " + std::to_string(lineNo) + ": expected key = value");
            continue;
        }
        const std::string key = Lower(Trim(trimmed.substr(0, eq)));
        const std::string value = Trim(trimmed.substr(eq + 1));
        // Keywords are compared in lower case; version, unplug_file and trace use value instead,
        // so their case is kept.
        const std::string lv = Lower(value);
        std::string why;
        long long n, m;
        bool ok = true;

        if (key == "generation") {
            ok = ParseIntIn(value, 0, 2, n);
            if (ok)
                s.generation = int(n);
        } else if (key == "version") {
            s.version = Unescape(value);
        } else if (key == "record") {
            Record r;
            ok = ParseRecordLine(value, r, why);
            if (ok)
                s.records.push_back(r);
        } else if (key == "record_hex") {
            Record r;
            ok = ParseHexRecord(value, r);
            if (ok)
                s.records.push_back(r);
        } else if (key == "generate") {
            ok = ParseGenerate(value, s.records, why);
        } else if (key == "new") {
            ok = ParseSlots(value, s);
        } else if (key == "map_tail") {
            ok = ParseIntIn(value, 0, 255, n);
            if (ok)
                s.mapTail = std::uint8_t(n);
        } else if (key == "chunk") {
            ok = ParseIntIn(value, 0, 1 << 20, n);
            if (ok)
                s.chunk = std::size_t(n);
        } else if (key == "screen") {
            ok = lv == "mono" || lv == "colour" || lv == "color";
            s.screen = lv == "mono" ? ScreenKind::Mono : ScreenKind::Colour;
        } else if (key == "screen_pattern") {
            ok = lv == "picture" || lv == "index";
            s.pattern = lv == "index" ? ScreenPattern::Index : ScreenPattern::Picture;
        } else if (key == "screen_size") {
            ok = ParseIntIn(value, 0, 0xFFFFFFFFll, n);
            if (ok)
                s.screenSize = n;
        } else if (key == "dump") {
            // The first x splits, so the block size is decimal: 0x10 reads as size 0 with 10
            // blocks. The product is limited to 64 MiB, as Instrument queues the whole dump at
            // once.
            const std::size_t x = lv.find('x');
            ok = x != std::string::npos && ParseIntIn(lv.substr(0, x), 0, 0xFFFF, n) &&
                 ParseIntIn(lv.substr(x + 1), 0, 0xFFFF, m) && n * m <= (64ll << 20);
            if (ok) {
                s.dumpBlock = unsigned(n);
                s.dumpBlocks = unsigned(m);
            }
        } else if (key == "dump_fill") {
            // -1 selects the offset pattern in Instrument; a number fills the dump with that one
            // byte.
            if (lv == "counter")
                s.dumpFill = -1;
            else if ((ok = ParseIntIn(value, 0, 255, n)))
                s.dumpFill = int(n);
        } else if (key == "clock") {
            ok = lv == "ok" || lv == "refuse" || lv == "silent";
            s.clock = lv == "refuse"   ? ClockAnswer::Refuse
                      : lv == "silent" ? ClockAnswer::Silent
                                       : ClockAnswer::Ok;
        } else if (key == "clock_refuse") {
            ok = ParseIntIn(value, 0, 255, n);
            if (ok)
                s.clockRefuse = std::uint8_t(n);
        } else if (key == "params_version") {
            ok = ParseIntIn(value, 0, 255, n);
            if (ok)
                s.paramsVersion = int(n);
        } else if (key == "params_record_size") {
            ok = ParseIntIn(value, 0, 255, n);
            if (ok)
                s.paramsRecordSize = int(n);
        } else if (key == "params_count") {
            // 0 is a real override here, distinct from a negative value, for which Instrument
            // counts the records instead.
            ok = ParseIntIn(value, 0, 0xFFFF, n);
            if (ok)
                s.paramsCount = long(n);
        } else if (key == "params_length") {
            ok = ParseIntIn(value, 0, 4096, n);
            if (ok)
                s.paramsLength = unsigned(n);
        } else if (key == "head_count") {
            ok = ParseIntIn(value, 0, 0xFFFF, n);
            if (ok)
                s.headCount = long(n);
        } else if (key == "head_record_size") {
            ok = ParseIntIn(value, 0, 0xFFFFFFFFll, n);
            if (ok)
                s.headRecordSize = std::uint32_t(n);
        } else if (key == "bad_crc") {
            // map stands alone, while record and row need an index, as in row:5. For generation 0
            // a record index is the position in the archive, otherwise the position among the new
            // slots.
            const std::size_t colon = lv.find(':');
            const std::string what = lv.substr(0, colon);
            if (what == "map" && colon == std::string::npos)
                s.badCrcMap = true;
            else if (colon != std::string::npos && ParseIntIn(lv.substr(colon + 1), 0, 0xFFFF, n) &&
                     (what == "record" || what == "row"))
                (what == "record" ? s.badCrcRecords : s.badCrcRows).insert(unsigned(n));
            else
                ok = false;
        } else if (key == "overrun") {
            ok = lv == "map" || lv == "record";
            (lv == "map" ? s.overrunMap : s.overrunRecord) = ok;
        } else if (key == "fail_transfer") {
            const std::size_t colon = value.find(':');
            // Used when no code is given: 5 stores -110 for transfer 5, and 5:-32 stores -32.
            // Without a colon the first substr is the whole value.
            long long code = -110;
            ok = ParseIntIn(value.substr(0, colon), 1, 1ll << 40, n) &&
                 (colon == std::string::npos || ParseIntIn(value.substr(colon + 1), -100000, -1, code));
            if (ok)
                s.failTransfers[long(n)] = int(code);
        } else if (key == "unplug_after") {
            ok = ParseIntIn(value, 1, 1ll << 40, n);
            if (ok)
                s.unplugAfter = long(n);
        } else if (key == "replug_after") {
            ok = ParseIntIn(value, 1, 1ll << 40, n);
            if (ok)
                s.replugAfter = long(n);
        } else if (key == "unplug_file") {
            s.unplugFile = value;
        } else if (key == "open_fail") {
            const std::size_t colon = value.find(':');
            long long code = -13;
            ok = ParseIntIn(value.substr(0, colon), 1, 1ll << 40, n) &&
                 (colon == std::string::npos || ParseIntIn(value.substr(colon + 1), -100000, -1, code));
            if (ok) {
                s.openFailures = long(n);
                s.openError = int(code);
            }
        } else if (key == "config_error" || key == "claim_error") {
            // CODE, or CODE:N for the first N calls only.
            const std::size_t colon = value.find(':');
            // 0 stands for no count given; a written count starts at 1, so the two cannot be
            // confused.
            m = 0;
            ok = ParseIntIn(value.substr(0, colon), -100000, -1, n) &&
                 (colon == std::string::npos || ParseIntIn(value.substr(colon + 1), 1, 1ll << 40, m));
            if (ok && key == "config_error") {
                s.configError = int(n);
                s.configFailures = long(m);
            } else if (ok) {
                s.claimError = int(n);
                s.claimFailures = long(m);
            }
        } else if (key == "babble") {
            ok = ParseIntIn(value, 1, 1ll << 40, n);
            if (ok)
                s.babbleFrom = long(n);
        } else if (key == "trace") {
            s.trace = value;
        } else if (key == "timeout_wait") {
            ok = ParseIntIn(value, 0, 60000, n);
            if (ok)
                s.timeoutWaitMs = int(n);
        } else {
            ok = false;
            why = "unknown key " + key;
        }
        if (!ok)
            errors.push_back("line " + std::to_string(lineNo) + ": " +
                             (why.empty() ? "bad value for " + key : why));
    }
    return s;
}

} // namespace zsim
