// Writes a supplier's delivery files from a short list of units.
//   hemora-deliverygen --demo <folder>    one file of each format for the demo site's products:
//                                         LS_FEST.txt (fixed position), LS_ISBT.ORK, LS_NSTOB.nst
//   hemora-deliverygen --corpus <folder>  the fuzz seeds of target delivery_files (first byte: format)
#include "support/DeliveryFileGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using hemora::test::DeliveredUnit;

namespace {

// Replaces an existing file. The bytes go out unchanged because text mode is not set, and a short
// write counts as a failure just like a file that cannot be opened.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// ISBT 128 files get donation numbers: an eight-character prefix and five digits.
std::vector<DeliveredUnit> units(const QString& slashCode, const QString& prefix, const QDate& expiry)
{
    // The prefix decides the length: "A9999260" gives 13 characters such as A999926000001, "N7"
    // gives N700001. Two units expire 3 and 7 days after the given date, and the last has two
    // empty text fields.
    return {
        {prefix + QStringLiteral("00001"), slashCode, QStringLiteral("A1"), QStringLiteral("+"), QStringLiteral("CcDee"), QStringLiteral("-"), expiry, {}, {}, {}, {}},
        {prefix + QStringLiteral("00002"), slashCode, QStringLiteral("0"), QStringLiteral("-"), QStringLiteral("ccddee"), QStringLiteral("-"), expiry, {}, {}, {}, {}},
        {prefix + QStringLiteral("00003"), slashCode, QStringLiteral("B"), QStringLiteral("+"), QStringLiteral("CCDee"), QStringLiteral("+"), expiry.addDays(3), {}, {}, {}, {}},
        {prefix + QStringLiteral("00004"), slashCode, QStringLiteral("AB"), QStringLiteral("+"), QString(), QString(), expiry.addDays(7), {}, {}, {}, {}},
    };
}

// Only the fourth unit carries the patient's name and birth date. The birth date is passed on as
// text, so callers may use either date form.
std::vector<DeliveredUnit> fixedUnits(const QString& code, const QDate& expiry, const QString& surname, const QString& firstName,
                                      const QString& birth)
{
    return {
        {QStringLiteral("F000001"), code, QStringLiteral("A"), QStringLiteral("+"), QStringLiteral("CcDDee"), QStringLiteral("-"), expiry, {}, {}, {}, {}},
        {QStringLiteral("F000002"), code, QStringLiteral("0"), QStringLiteral("-"), QStringLiteral("ccddee"), QString(), expiry, {}, {}, {}, {}},
        {QStringLiteral("F000003"), code, QStringLiteral("B"), QStringLiteral("Du."), QStringLiteral("ccDu.ee"), QStringLiteral("-"), expiry.addDays(5), {}, {}, {}, {}},
        {QStringLiteral("F000004"), code, QStringLiteral("0"), QStringLiteral("+"), QStringLiteral("CcDee"), QStringLiteral("-"), expiry, {}, surname, firstName, birth},
    };
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly one mode and one folder are accepted. Wrong arguments return 2, a folder or file
    // that cannot be written returns 1.
    if (args.size() != 3 || (args.at(1) != QLatin1String("--demo") && args.at(1) != QLatin1String("--corpus"))) {
        std::fprintf(stderr, "usage: hemora-deliverygen --demo|--corpus <folder>\n");
        return 2;
    }
    const QDir dir(args.at(2));
    // mkpath also succeeds when the folder already exists, so the tool can be run again on the
    // same one.
    if (!QDir().mkpath(dir.path())) return 1;
    if (args.at(1) == QLatin1String("--demo")) {
        // The demo files count from today, so the units are still in date when the files are made:
        // 35 days ahead, and up to 42 for the last ISBT unit.
        const QDate expiry = QDate::currentDate().addDays(35);
        // The calls are joined with &&, so the first failed write stops the rest; files written
        // before it stay in the folder.
        const bool ok = write(dir.filePath(QStringLiteral("LS_FEST.txt")),
                              hemora::test::fixedPositionDeliveryFile(QStringLiteral("4711001"),
                                                                      fixedUnits(QStringLiteral("42"), expiry, QStringLiteral("Muster"),
                                                                                 QStringLiteral("Max"), QStringLiteral("1950.01.01")))) &&
                        write(dir.filePath(QStringLiteral("LS_ISBT.ORK")),
                              hemora::test::isbtDeliveryFile(QStringLiteral("4711002"), units(QStringLiteral("E0001"), QStringLiteral("A9999260"), expiry))) &&
                        write(dir.filePath(QStringLiteral("LS_NSTOB.nst")),
                              hemora::test::nstobDeliveryFile(QStringLiteral("4711003"), units(QStringLiteral("E0001"), QStringLiteral("N7"), expiry)));
        return ok ? 0 : 1;
    }
    // A fixed date keeps the seeds the same whatever day they are made.
    const QDate expiry(2026, 5, 20);
    // Puts the format byte in front of the file content. The length of 1 is given explicitly, so
    // format 0 still yields one byte.
    const auto seed = [&](const char* name, char format, const QByteArray& file) {
        return write(dir.filePath(QString::fromLatin1(name)), QByteArray(1, format) + file);
    };
    std::vector<DeliveredUnit> isbt = units(QStringLiteral("E0001"), QStringLiteral("A9999260"), expiry);
    // This number has a leading "=" and two characters after the 13, and a word in place of the
    // product code, so the seed covers more than the regular units.
    isbt.push_back({QStringLiteral("=A99992600009900"), QStringLiteral("DOCTAK"), QStringLiteral("A"), {}, QString(), {}, expiry, QStringLiteral("7300"), {}, {}, {}});
    // A plain 13-character number whose expiry date lies before that of the other units.
    isbt.push_back({QStringLiteral("A999926000100"), QStringLiteral("E0001"), QStringLiteral("0"), {}, QString(), {}, QDate(2025, 2, 28), QStringLiteral("5500"), {}, {}, {}});
    // The format numbers 0, 1 and 2 must stay in step with the ones the fuzz target reads from the
    // first byte.
    const bool ok = seed("fixed", 0, hemora::test::fixedPositionDeliveryFile(QStringLiteral("LS00001"),
                                                                         fixedUnits(QStringLiteral("42"), expiry, QStringLiteral("Eigen"),
                                                                                    QStringLiteral("Erna"), QStringLiteral("01.02.1960")))) &&
                    seed("nstob", 1, hemora::test::nstobDeliveryFile(QStringLiteral("123"), units(QStringLiteral("E0001"), QStringLiteral("N7"), expiry))) &&
                    seed("isbt", 2, hemora::test::isbtDeliveryFile(QStringLiteral("LS-ISBT-1"), isbt));
    return ok ? 0 : 1;
}
