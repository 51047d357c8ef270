// The Ortho AutoVue analyser as a peer over its two folders: it collects the order files (".dnl")
// of the order folder as the analyser reads them (OrthoOrderReader.h) and answers with one result
// file (".upl"): H, per patient a P record with the identifier in field 3 (or "00000" and the
// identifier as component 1 of O field 3), the patient's O records each followed by the R records
// of its tests, then "L|1|N"; Windows-1252 with CR LF (LF alone on request).
#pragma once
#include "OrthoOrderReader.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace hemora::test::autovue {

// One test the analyser ran for an order: its dictionary names and the scores by position. A
// score is a reaction ("0" .. "40") or, at position 99 of the Rh phenotype, the formula text.
struct ResultTest {
    QString stu, name;
    QList<std::pair<short, QString>> scores;
};

struct Setup {
    // The tests run for one ordered test (O field 5, its first component) of a patient identifier.
    std::function<QList<ResultTest>(const QString& patientId, const QString& orderedTest)> results;
    bool version2 = false;  // P field 3 "00000", the identifier in O field 3
    bool lfOnly = false;    // records ended by LF alone
    QString suffix = QStringLiteral("001");  // the three characters that end R field 3
};

// The result file for the order files read.
QByteArray resultBytes(const std::vector<OrderFile>& orders, const Setup& setup);
// Collects every readable order file of the folder (the files are taken away) and writes the
// answer as `fileName` into the result folder, beside its place first and renamed in; when the name
// is taken the answer waits beside it (AnswerFile.h) and a later call moves it in. Returns the path
// it stands under, or "" when there was no order to answer. An unreadable order file stays and raises.
QString answer(const QString& orderFolder, const QString& resultFolder, const QString& fileName, const Setup& setup);

}  // namespace hemora::test::autovue
