// Project files that once troubled the opener, and a few ordinary ones: each is opened, nothing
// breaks, and what opens is unpacked exactly.

#include "BuildPaths.h"
#include "ProjectTestKit.h"

#include <QDirIterator>

using namespace kit;

namespace
{

class OpenerCorpus : public StoreFixture
{
};

} // namespace

TEST_F(OpenerCorpus, EveryKeptInputOpensOrIsRefused)
{
    const QString dir = QString::fromUtf8(ZARNEX_TEST_DATA) + QStringLiteral("/project/opener");
    QDirIterator it(dir, QDir::Files);
    int inputs = 0, opened = 0;
    while (it.hasNext()) {
        const QString input = it.next();
        SCOPED_TRACE(input.toStdString());
        const QByteArray bytes = ReadAll(input);
        const QString path = Project(QStringLiteral("input%1.expl").arg(inputs));
        WriteAll(path, bytes);
        ui.Boxes.clear();
        const bool ok = store->OpenProject(path);
        ++inputs;
        if (ok) {
            ++opened;
            ASSERT_GE(bytes.size(), 24);
            EXPECT_EQ(WorkImage().mid(24), bytes.mid(24));
            EXPECT_FALSE(store->Modified());
        } else {
            ASSERT_EQ(ui.Boxes.size(), 1u);
            EXPECT_FALSE(store->IsOpen() && store->ProjectFileName() == path);
        }
    }
    EXPECT_GE(inputs, 5);
    EXPECT_GE(opened, 1);
}
