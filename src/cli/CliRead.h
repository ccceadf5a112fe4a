#pragma once

#include <QString>

// Options of the read command.
struct ReadOptions {
    QString projectPath;
    int waitSeconds = 60; // how long to wait for the instrument; 0 waits for ever
    bool quiet = false;   // no progress line and no status lines
};

// Reads the results that are new on the instrument into the project (created when the file does
// not exist), saves it and prints a summary. Returns the exit status.
int RunRead(const ReadOptions &options);
