// Printers that also record, per job, the formula values the report carried and its log-ons.
#pragma once
#include <functional>
#include <utility>
#include "core/Globals.h"
#include "reports/Printers.h"

#include <QDir>
#include <QFile>
#include <QMap>

namespace hemora::test {

struct FieldRecorder : reports::RecordingPrinters {
    struct Filled {
        QMap<QString, QString> formulas;  // by the template's formula name
        QMap<QString, QString> parameters;  // by the template's parameter name
        int logOns = 0;
    };
    using RecordingPrinters::RecordingPrinters;
    void print(const Released& released, reports::Report& report, const QString& printer, int paperSource, int copies) override
    {
        Filled f;
        for (const reports::Field& field : report.FormulaFields()) f.formulas.insert(field.plainName, field.value);
        for (const reports::Field& field : report.ParameterFields()) f.parameters.insert(field.plainName, field.value);
        f.logOns = report.logOn().count;
        filled << f;
        RecordingPrinters::print(released, report, printer, paperSource, copies);
        // What another workstation does while this print runs, once.
        if (const std::function<void()> meanwhile = std::exchange(whilePrinting, {})) meanwhile();
    }
    QList<Filled> filled;
    std::function<void()> whilePrinting;
};

// The label printers of a workstation: the roles 4 and 5, a second label printer and a laser.
inline QList<reports::InstalledPrinter> labelPrinters()
{
    return {{QStringLiteral("Etik4"), QStringLiteral("zebra"), QStringLiteral("USB4")},
            {QStringLiteral("Etik5"), QStringLiteral("zebra"), QStringLiteral("USB5")},
            {QStringLiteral("Etiketten2"), QStringLiteral("zebra"), QStringLiteral("USB6")},
            {QStringLiteral("Laser1"), QStringLiteral("winspool"), QStringLiteral("NE01:")}};
}

// The shipped templates copied into a folder of the test, which becomes the template folder.
inline void useShippedTemplatesIn(const QString& folder)
{
    const QDir shipped(QStringLiteral(HEMORA_TEMPLATE_DIR));
    for (const QString& f : shipped.entryList(QDir::Files)) QFile::copy(shipped.filePath(f), folder + QLatin1Char('/') + f);
    gReportPath = folder + QLatin1Char('/');
}

}  // namespace hemora::test
