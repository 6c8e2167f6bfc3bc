#pragma once

#include <QCommandLineOption>
#include <QStringList>
#include <optional>

#include "Registry.h"

class QCommandLineParser;

// The options and arguments that check and import read alike: the files and folders,
// --format text|json and --registry FILE.csv.
struct ReportOptions {
    ReportOptions();
    void AddTo(QCommandLineParser& parser) const;

    // Throw UsageError for an unknown format, or for no path at all.
    bool WantsJson(const QCommandLineParser& parser) const;
    static QStringList Paths(const QCommandLineParser& parser);
    // Nothing without --registry; throws UsageError for a table that cannot be read.
    std::optional<Registry> ReadRegistry(const QCommandLineParser& parser) const;

    QCommandLineOption format;
    QCommandLineOption registry;
};
