// Key reads from a settings file of 1.76 MB, as the start-up of the main window makes them: about
// fifty keys, one at a time, with the start counter written among them. Figures in milliseconds per start-up
// (per key: microseconds). And files made to be hard to parse: 20 MB of line ends, a section of 60,000 keys.

#include "app/Profile.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace
{

// The keys that the start-up reads, in its order.
QList<QPair<QString, QString>> StartupKeys()
{
    QList<QPair<QString, QString>> keys;
    for (const char *k : {"LangId", "ClockSynchro", "Uses"})
        keys.append({QStringLiteral("Config"), QString::fromLatin1(k)});
    for (const char *k : {"EEPROM", "LogUSB"})
        keys.append({QStringLiteral("Debug"), QString::fromLatin1(k)});
    for (const char *k : {"Width", "Height", "Left", "Top", "Maximized", "HeightStringGridH",
                          "HeightStringGridD", "HeightMemoCommentScan", "WidthStringGridScan", "OpenTab"})
        keys.append({QStringLiteral("FormMain"), QString::fromLatin1(k)});
    for (int c = 0; c < 6; ++c) {
        keys.append({QStringLiteral("FormMain"), QStringLiteral("WidthStringGridH_%1").arg(c)});
        keys.append({QStringLiteral("FormMain"), QStringLiteral("WidthStringGridD_%1").arg(c)});
    }
    for (int c = 0; c < 5; ++c)
        keys.append({QStringLiteral("FormMain"), QStringLiteral("WidthStringGridScan_%1").arg(c)});
    for (int c = 0; c < 2; ++c)
        keys.append({QStringLiteral("FormMain"), QStringLiteral("WidthStringGridScanDetail_%1").arg(c)});
    for (int k = 1; k <= 8; ++k)
        keys.append({QStringLiteral("Projects"), QStringLiteral("ProjectFile%1").arg(k)});
    keys.append({QStringLiteral("Projects"), QStringLiteral("LastProjectDir")});
    keys.append({QStringLiteral("frmStatus"), QStringLiteral("Height")});
    return keys;
}

// A settings file of about 1.76 MB: a large section of foreign keys before the program's own.
struct BigSettings {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("ZARNEX.ini"));

    BigSettings()
    {
        QByteArray text = "[Imported]\r\n";
        for (int i = 0; text.size() < 1760 * 1024; ++i)
            text += "Entry" + QByteArray::number(i) + "=some value that was stored here long ago\r\n";
        text += "[Config]\r\nLangId=Eng\r\nUses=41\r\n[FormMain]\r\nWidth=900\r\nHeight=700\r\n"
                "[Projects]\r\nProjectFile1=/home/user/site.expl\r\n";
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
        f.close();
        SetOld();
    }
    // As a file written long before the start.
    void SetOld() const
    {
        struct timespec t[2];
        ::clock_gettime(CLOCK_REALTIME, &t[0]);
        t[0].tv_sec -= 3600;
        t[1] = t[0];
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, 0);
    }
};

BigSettings &Settings()
{
    static BigSettings s;
    return s;
}

void ReadAllKeys(const ProfileFile &ini, const QList<QPair<QString, QString>> &keys)
{
    for (const auto &[section, key] : keys)
        benchmark::DoNotOptimize(ini.Read(section, key, QStringLiteral("50"), 511));
}

// A start-up's reads through a new reader of the file.
void BM_ProfileStartupReads(benchmark::State &state)
{
    const BigSettings &s = Settings();
    const auto keys = StartupKeys();
    for (auto _ : state) {
        ProfileFile ini(s.path);
        ReadAllKeys(ini, keys);
    }
    state.counters["keys"] = double(keys.size());
}
BENCHMARK(BM_ProfileStartupReads)->Unit(benchmark::kMillisecond);

// The same with the start counter written among them, as the start-up does: the file has just
// changed, by our own write, so the reads after it need neither read nor compare the file (one
// parse and one write of the file per start-up).
void BM_ProfileStartupReadsAfterWrite(benchmark::State &state)
{
    const BigSettings &s = Settings();
    const auto keys = StartupKeys();
    int uses = 0;
    for (auto _ : state) {
        ProfileFile ini(s.path);
        ReadAllKeys(ini, keys.mid(0, 3));
        ini.Write(QStringLiteral("Config"), QStringLiteral("Uses"), QString::number(++uses));
        ReadAllKeys(ini, keys.mid(3));
    }
    s.SetOld();
}
BENCHMARK(BM_ProfileStartupReadsAfterWrite)->Unit(benchmark::kMillisecond);

// One key read from a reader that has read the file before.
void BM_ProfileKeyRead(benchmark::State &state)
{
    const BigSettings &s = Settings();
    ProfileFile ini(s.path);
    benchmark::DoNotOptimize(ini.Read(QStringLiteral("Config"), QStringLiteral("LangId"), QString()));
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.Read(QStringLiteral("FormMain"), QStringLiteral("Width"), QString()));
}
BENCHMARK(BM_ProfileKeyRead)->Unit(benchmark::kMicrosecond);

// A file that has changed is parsed once: a comment file of 20 MB of line ends (a few KB in a
// packed project). The file changes before each read.
void BM_ProfileParseLineEnds(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TmpComment.arch"));
    QByteArray text = "[Note]\r\nComment=x\r\n" + QByteArray(20 << 20, '\n');
    const ProfileFile comments(path, CodePage::Windows1251);
    for (auto _ : state) {
        state.PauseTiming();
        text[17] = text[17] == 'x' ? 'y' : 'x';
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            state.SkipWithError("the file could not be written");
        f.close();
        state.ResumeTiming();
        benchmark::DoNotOptimize(comments.Read(QStringLiteral("Note"), QStringLiteral("Comment"), {}, 511));
    }
    state.counters["MB"] = double(text.size()) / (1 << 20);
}
BENCHMARK(BM_ProfileParseLineEnds)->Unit(benchmark::kMillisecond)->UseRealTime();

// All keys of a section of 60,000 (a report's comments), from a file parsed before.
void BM_ProfileReadSection(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TmpComment.arch"));
    QByteArray text = "[CommentH]\r\n";
    for (int i = 0; i < 60000; ++i)
        text += "N24010100000" + QByteArray::number(100000 + i) + "=Crack near the support\r\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        state.SkipWithError("the file could not be written");
    f.close();
    const ProfileFile comments(path, CodePage::Windows1251);
    qsizetype keys = 0;
    for (auto _ : state)
        keys = comments.ReadSection(QStringLiteral("CommentH")).size();
    state.counters["keys"] = double(keys);
}
BENCHMARK(BM_ProfileReadSection)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
