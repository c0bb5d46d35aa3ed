#pragma once

// The input files of a benchmark: pictures of tests/data, which every checkout
// holds. A benchmark that finds one missing ends the program with a failure
// naming it, instead of measuring nothing.

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

inline QString BenchInput(const char* name)
{
    const QString path =
        QDir(QStringLiteral(ORVANTA_TEST_DATA_DIR)).filePath(QString::fromUtf8(name));
    if (!QFileInfo(path).isFile()) {
        std::fprintf(stderr, "benchmark input missing: %s\n", qUtf8Printable(path));
        std::exit(1);
    }
    return path;
}

inline QStringList BenchInputs(std::initializer_list<const char*> names)
{
    QStringList paths;
    for (const char* name : names)
        paths << BenchInput(name);
    return paths;
}
