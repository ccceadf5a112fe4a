#pragma once

#include <QByteArray>
#include <QString>

// Exit statuses of the tool.
enum CliExit : int {
    ExitOk = 0,
    ExitFailed = 1, // the command ran and failed: an unsound file, a read that broke off
    ExitUsage = 2,  // the command line is wrong
    ExitInterrupted = 130,
};

// One line to standard output / standard error (with the tool's name in front), in the
// terminal's encoding.
void PrintOut(const QString &line);
void PrintError(const QString &line);

// True when standard error is a terminal (the progress line is drawn there only then).
bool ErrorIsTerminal();

// Writes data to path through a temporary file in the same folder that replaces the target only
// when it is complete, so that a failure leaves an existing file as it was. "-" writes to standard
// output. On failure *error says why.
bool WriteFileAtomically(const QString &path, const QByteArray &data, QString *error);
