// libFuzzer target: arbitrary bytes as a project file, opened by the project store. Whatever
// opens must have been unpacked exactly as its header describes.

#include "project/Project.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace
{

struct Fixture {
    QTemporaryDir dir;
    NullProjectUi ui;
    ProjectStore store{ui, DiskFileIo(), dir.path() + "/temp"};
    QString path = dir.path() + "/input.expl";
};

std::int64_t SizeOf(const QString &path)
{
    return QFileInfo(path).size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Fixture f;
    {
        QFile out(f.path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    if (!f.store.OpenProject(f.path))
        return 0;
    const ProjectHeader &h = f.store.Header();
    if (h.ProjectFileLength() != size || SizeOf(f.store.CommentPath()) != h.CommentSize ||
        SizeOf(f.store.ArchHPath()) != 32 * std::int64_t(h.CountH) ||
        SizeOf(f.store.ArchDPath()) != 32 * std::int64_t(h.CountD) ||
        SizeOf(f.store.ArchScanPath()) != 32 * std::int64_t(h.CountScan) ||
        SizeOf(f.store.ArchScanIndPath()) != 16 * std::int64_t(f.store.ScanCount()))
        std::abort();
    return 0;
}
