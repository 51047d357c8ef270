// An AutoVue result file as the analyser leaves it: the header, the patients' records, the end.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace hemora::test {

inline QString autoVueResultFile(const QDir& dir, const char* name, const QByteArray& patientRecords)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("H|\\^&|||AutoVue\r\n" + patientRecords + "L|1|N\r\n");
    return path;
}

}  // namespace hemora::test
