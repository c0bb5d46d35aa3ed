#pragma once

// One pass of ours over picture files, as the maker-note benchmarks time it:
// each picture's full metadata load (path constructor, the note decoded).

#include "metadata/ExifInfo.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <cstddef>

// The pass; the maker-note rows made.
inline std::size_t MakerNotePass(const QStringList& paths)
{
    std::size_t rows = 0;
    for (const QString& path : paths) {
        CExifInfo info(path, false);
        rows += info.GroupMap(GROUP_MAKERNOTE)->size();
        benchmark::DoNotOptimize(info.IsLoaded());
    }
    return rows;
}
