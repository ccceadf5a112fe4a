#pragma once

// The application object the targets that paint need: fonts and images come from Qt Gui, which
// runs on the offscreen platform unless another one is named. It lives as long as the process:
// destroyed at exit, it drops the font patterns it holds without freeing them, which the leak
// checker would report for every run.

#include <QByteArray>
#include <QGuiApplication>

namespace fuzzkit
{

inline void EnsureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static const QGuiApplication *const app = new QGuiApplication(argc, argv);
    (void)app;
}

} // namespace fuzzkit
