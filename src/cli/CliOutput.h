#pragma once

#include "app/TextPair.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <cstddef>

#include <signal.h>

// Exit statuses of the tool.
enum CliExit : int {
    ExitOk = 0,
    ExitFailed = 1, // the command ran and failed: an unsound file, a read that broke off
    ExitUsage = 2,  // the command line is wrong
    ExitInterrupted = 130,
};

namespace OutputText
{
inline constexpr TextPair StandardOutput{"стандартный вывод", "standard output"};
inline constexpr TextPair CannotWrite{"%1: запись невозможна: %2", "%1: cannot write: %2"};
} // namespace OutputText

// The text as it may reach a terminal: every control character (C0, DEL and C1: line breaks, tabs,
// escape sequences) written as an escape, "\n", "\t", "\r" or "\x1b", so that names, comments,
// reasons and paths can neither break the lines nor steer the terminal.
QString Printable(const QString &text);

// One line to standard output / standard error (with the tool's name in front), in the
// terminal's encoding; control characters in it are escaped (Printable).
void PrintOut(const QString &line);
void PrintError(const QString &line);
// Text of several lines to standard output, a line at a time (the line breaks stay).
void PrintOutLines(const QString &text);

// Writes the JSON document to standard output, indented; false, told on standard error, when it
// cannot be written.
bool PrintJson(const QJsonDocument &json);

// True when standard error is a terminal (the progress line is drawn there only then).
bool ErrorIsTerminal();

// The system's text for an errno value ("No space left on device").
QString SystemReason(int error);

// Writes all the bytes to the descriptor; false with the system's reason in *error when it cannot.
bool WriteAll(int fd, const void *data, std::size_t size, QString *error);

// Writes data to path, "-" to standard output. A regular file, or a new one, is written under a
// temporary name in the same folder that replaces the target only when it is complete, so that a
// failure, or an interruption, leaves an existing file as it was and nothing beside it. Anything
// else of that name (a device, a FIFO) is written into as it is. On failure *error gives the
// system's reason.
bool WriteOutput(const QString &path, const QByteArray &data, QString *error);

// Holds back the signals that end the tool while it lives; one that came meanwhile takes effect
// afterwards, so that what runs in between is done whole or not begun.
class SignalsHeld
{
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t old_;
};
