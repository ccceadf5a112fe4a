#pragma once

#include "project/ArchiveRecord.h"

// The record the save-loop helper adds before each save; the kill test expects exactly this one
// in the file it finds saved.
inline ArchiveRecord SaveLoopRecord()
{
    ArchiveRecord extra;
    extra.SetNumber(777);
    extra.SetKind(std::uint8_t(RecordKind::H));
    extra.SetDate(1, 2, 24);
    extra.SetTime(9, 30, 0);
    extra.Seal();
    return extra;
}
