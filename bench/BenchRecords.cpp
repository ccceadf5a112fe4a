#include "device/DeviceCrc32.h"
#include "project/ArchiveRecord.h"

#include <benchmark/benchmark.h>

#include <vector>

// The checksum of every record read and every record shown.
static void BM_RecordCrc16(benchmark::State &state)
{
    ArchiveRecord r;
    r.SetNumber(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(IsValidRecord(r));
        r.Bytes[5]++;
    }
}
BENCHMARK(BM_RecordCrc16);

// The 15,848-byte new-data map of the newer instruments.
static void BM_DeviceCrc32Map(benchmark::State &state)
{
    std::vector<std::uint8_t> map(15844, 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(DeviceCrc32(map.data(), map.size()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(map.size()));
}
BENCHMARK(BM_DeviceCrc32Map);

// Grouping a Scan archive of 100,000 records into scans of ten points.
static void BM_BuildScanIndex(benchmark::State &state)
{
    std::vector<std::uint8_t> archive(100000 * ArchiveRecord::Size);
    for (std::size_t i = 0; i < 100000; ++i) {
        ArchiveRecord r;
        r.SetNumber(std::uint32_t(i / 10 + 1));
        r.SetKind(2);
        r.SetDate(1, 1, 24);
        r.Seal();
        std::memcpy(&archive[i * ArchiveRecord::Size], r.Bytes.data(), ArchiveRecord::Size);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildScanIndex(archive.data(), archive.size()));
}
BENCHMARK(BM_BuildScanIndex)->Unit(benchmark::kMillisecond);
