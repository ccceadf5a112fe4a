/*
 * Turns a project's path into the name shown to users and builds the window title around that
 * name.
 */
#include "project/ProjectName.h"

#include "app/TextPair.h"
#include "project/ProjectTexts.h"

#include <QFileInfo>

QString ProjectNameOf(const QString &projectFileName)
{
    if (projectFileName.isEmpty())
        return {};
    QString name = QFileInfo(projectFileName).fileName();
    // "a.expl.expl" becomes "a.expl"; a name without ".expl" stays whole.
    const qsizetype at = name.indexOf(QStringLiteral(".expl"));
    if (at >= 0)
        name.remove(at, 5);
    return name;
}

QString ProjectWindowTitle(const QString &projectFileName, bool modified, bool readOnly)
{
    QString title = ProductName.Text();
    // Without a file neither mark is shown, whatever the flags say.
    if (!projectFileName.isEmpty()) {
        title += QStringLiteral(" - ") + ProjectNameOf(projectFileName);
        if (modified)
            title += QStringLiteral(" *");
        if (readOnly)
            title += ProjectText::ReadOnlyMark.Text();
    }
    return title;
}
