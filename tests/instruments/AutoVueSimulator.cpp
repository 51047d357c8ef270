/*
 * Turns a folder of order files into a single result file. answer() collects the orders, has
 * resultBytes() build the whole message in memory, hands the bytes to answerfile::put, and removes
 * the order files last. What the tests yield comes from the callback in Setup.
 */
#include "AutoVueSimulator.h"

#include "AnswerFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <stdexcept>

namespace hemora::test::autovue {

namespace {

QByteArray ansi(const QString& text)
{
    QStringEncoder encode("windows-1252");
    return encode(text);
}

}  // namespace

QByteArray resultBytes(const std::vector<OrderFile>& orders, const Setup& setup)
{
    QStringList records;
    // The time comes from the system clock, so two calls with the same orders can differ in this
    // record.
    records << QStringLiteral("H|\\^&|||AutoVue^5.0|||||||P|1|") +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (const OrderFile& file : orders)
        for (const Patient& patient : file.patients) {
            const QString id = patient.id();
            records << QStringLiteral("P|1|") + (setup.version2 ? QStringLiteral("00000") : id) + QStringLiteral("||||||");
            for (const Record& o : patient.orders) {
                const QString ordered = o.field(5).section(QLatin1Char('^'), 0, 0);
                // For patient "4711", version 2 gives "P|1|00000" with sample "4711^1"; otherwise
                // "P|1|4711" with the sample taken from the order.
                const QString sample = setup.version2 ? id + QStringLiteral("^1") : o.field(3);
                records << QStringLiteral("O|1|") + sample + QStringLiteral("||") + o.field(5) + QStringLiteral("|N||||||||||||||F");
                // Calling an empty std::function would throw; without a callback the O records go
                // out with no R records.
                if (!setup.results) continue;
                // Position 1, stu "A", name "B", the default suffix and score "4" give
                // "R|1|^^^A^B^001|4||||||F||||". The four texts are filled in by one arg call, so
                // a "%1" inside a name is not taken for a placeholder.
                for (const ResultTest& t : setup.results(id, ordered))
                    for (const auto& [pos, score] : t.scores)
                        records << QStringLiteral("R|%1|^^^%2^%3^%4|%5||||||F||||")
                                       .arg(pos)
                                       .arg(t.stu, t.name, setup.suffix, score);
            }
        }
    records << QStringLiteral("L|1|N");
    const QString end = setup.lfOnly ? QStringLiteral("\n") : QStringLiteral("\r\n");
    return ansi(records.join(end) + end);
}

QString answer(const QString& orderFolder, const QString& resultFolder, const QString& fileName, const Setup& setup)
{
    std::vector<OrderFile> orders;
    for (OrderFile& f : collect(orderFolder)) {
        // One faulty file ends the call before an answer is written or the removal below is
        // reached.
        if (!f.fault.isEmpty()) throw std::runtime_error("order file not readable: " + f.name.toStdString() + ": " + f.fault.toStdString());
        orders.push_back(std::move(f));
    }
    if (orders.empty()) return {};
    const QByteArray bytes = resultBytes(orders, setup);
    QString path;
    hemora::sim::answerfile::put(resultFolder, fileName, bytes, &path);
    for (const OrderFile& f : orders) QFile::remove(QDir(orderFolder).filePath(f.name));
    return path;
}

}  // namespace hemora::test::autovue
