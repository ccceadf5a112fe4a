#pragma once

#include <QByteArray>
#include <QString>

// 8-bit code pages of the text files the program reads and writes.
enum class CodePage {
    System,      // the system's code page: UTF-8 on Linux
    Windows1251, // Windows Cyrillic: the comment file and the clipboard text of the original program
};

QString DecodeText(const QByteArray &bytes, CodePage cp);
// Characters the code page cannot hold become "?"; *lossy (when given) tells whether that happened.
QByteArray EncodeText(const QString &text, CodePage cp, bool *lossy = nullptr);

// Windows-1251, by our own table (Qt's ICU-backed codecs are missing from some Qt builds).
QString DecodeWindows1251(const QByteArray &bytes);
QByteArray EncodeWindows1251(const QString &text, bool *lossy = nullptr);
