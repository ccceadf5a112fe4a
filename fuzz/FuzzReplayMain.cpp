// Runs a fuzz target over files once each, without libFuzzer: every file named, and every file of
// every folder named, in name order. The regression test of each target runs it over the target's
// corpus; it also replays a crash file: replay_<target> crash-1234.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace
{

bool Replay(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = f.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                           std::size_t(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    long inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        if (QFileInfo(arg).isDir()) {
            const QDir dir(arg);
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
                if (!Replay(dir.filePath(name)))
                    return 1;
                ++inputs;
            }
        } else {
            if (!Replay(arg))
                return 1;
            ++inputs;
        }
    }
    std::printf("%ld inputs replayed\n", inputs);
    // Nothing to replay is a mistake of the caller, not a pass.
    return inputs > 0 ? 0 : 1;
}
