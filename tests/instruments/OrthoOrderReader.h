// The analyser's side of the AutoVue order folder: collects every order file (".dnl") and reads it
// as the analyser does: Windows-1252 text, records ending CR LF, fields "|", components "^". A
// file is read only when it has the shape the analyser takes: H (14 fields, separators "\^&")
// first, each P (10 fields) followed by its O records (20 fields), and "L|1|N" last.
#pragma once
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>
#include <vector>

namespace hemora::test::autovue {

struct Record {
    QStringList fields;
    QString field(int n) const { return fields.value(n - 1); }  // numbered from 1 as in the layout
};

struct Patient {
    Record p;
    std::vector<Record> orders;
    // The identifier the analyser keeps: field 3 (AutoVue) or field 4 (DIAMED1, DATAVUE).
    QString id() const { return p.field(3).isEmpty() ? p.field(4) : p.field(3); }
};

struct OrderFile {
    QString name;
    QByteArray bytes;
    Record header;
    std::vector<Patient> patients;
    QString fault;  // why the analyser would refuse the file; empty when it reads
    // The test fields (field 5) of all O records, in file order.
    QStringList tests() const
    {
        QStringList out;
        for (const Patient& p : patients)
            for (const Record& o : p.orders) out << o.field(5);
        return out;
    }
};

inline OrderFile readOrderFile(const QString& path)
{
    OrderFile file;
    file.name = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        file.fault = QStringLiteral("unreadable");
        return file;
    }
    file.bytes = f.readAll();
    if (!file.bytes.endsWith("\r\n")) {
        file.fault = QStringLiteral("last record without CR LF");
        return file;
    }
    QStringDecoder decode("windows-1252");
    const QString text = decode(file.bytes.left(file.bytes.size() - 2));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString& line : lines)
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) {
            file.fault = QStringLiteral("a record not ended by CR LF");
            return file;
        }
    if (lines.size() < 2 || lines.last() != QLatin1String("L|1|N")) {
        file.fault = QStringLiteral("no terminator L|1|N");
        return file;
    }
    file.header.fields = lines.first().split(QLatin1Char('|'));
    if (file.header.field(1) != QLatin1String("H") || file.header.fields.size() != 14 ||
        file.header.field(2) != QLatin1String("\\^&")) {
        file.fault = QStringLiteral("no header H with 14 fields first: ") + lines.first();
        return file;
    }
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        Record r{lines[i].split(QLatin1Char('|'))};
        if (r.field(1) == QLatin1String("P") && r.fields.size() == 10) {
            file.patients.push_back({r, {}});
        } else if (r.field(1) == QLatin1String("O") && r.fields.size() == 20 && !file.patients.empty()) {
            file.patients.back().orders.push_back(r);
        } else {
            file.fault = QStringLiteral("unexpected record: ") + lines[i];
            return file;
        }
    }
    return file;
}

// Every order file of the folder, by name.
inline std::vector<OrderFile> collect(const QString& folder)
{
    std::vector<OrderFile> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*")}, QDir::Files | QDir::Hidden, QDir::Name))
        files.push_back(readOrderFile(dir.filePath(name)));
    return files;
}

}  // namespace hemora::test::autovue
