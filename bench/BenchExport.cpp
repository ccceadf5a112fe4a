// Export of a 100,000-row table H as CSV: without elements, and with 1,000 elements and every row
// assigned to one of them (the element column).

#include "BenchProjects.h"
#include "elements/Elements.h"
#include "tables/TableCsv.h"

#include <benchmark/benchmark.h>

// Times only the CSV conversion of a table built in memory; the rows, elements and assignments are
// made before the loop. The benchmark argument chooses whether elements are added, so the two runs
// differ in nothing else.
static void BM_TableCsv100k(benchmark::State &state)
{
    constexpr std::uint32_t Rows = 100000;
    constexpr int Elements = 1000;
    TableRows rows(TableKind::H);
    rows.Reserve(Rows);
    for (std::uint32_t i = 1; i <= Rows; ++i)
        rows.Append(benchproject::CommentedRecord(i), i - 1, LangEng);
    ProjectElements elements;
    if (state.range(0) != 0) {
        std::vector<int> ids(Elements);
        for (int e = 0; e < Elements; ++e) {
            Element element;
            element.Name = QStringLiteral("Element %1").arg(e + 1);
            // A true result means that the element was refused.
            if (AddElement(elements, element, &ids[std::size_t(e)])) {
                state.SkipWithError("the element could not be added");
                return;
            }
        }
        for (std::uint32_t i = 0; i < Rows; ++i) {
            const QString key = RecordCommentKeyOf(rows.At(i).Record);
            // Neighbouring rows get different elements: rows 0, 1000, 2000 and so on share the
            // first, 100 rows to each element.
            AssignRecords(elements, CommentBox::H, std::span(&key, 1), ids[i % Elements]);
        }
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(TableCsv(rows, LangEng, CsvFormat{}, {}, &elements));
}
BENCHMARK(BM_TableCsv100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
