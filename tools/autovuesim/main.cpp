// hemora-autovuesim: plays the Ortho AutoVue analyser on a site database. It collects the order
// files of the order folder and answers with one result file in the result folder: for every
// ordered test the readings of the dictionary tests (AVTST) that the test stands for, scored for
// the group and Rh given. Never prints a password.
#include "AutoVueSimulator.h"
#include "core/Db.h"
#include "core/HemoraError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QTextStream>
#include <cstdio>

using namespace hemora;
namespace sim = hemora::test::autovue;

namespace {

// Appends the line end itself, so callers pass text without one; qPrintable converts to the local
// 8-bit encoding.
void print(FILE* to, const QString& text) { std::fputs(qPrintable(text + QLatin1Char('\n')), to); }

// Returns exit code 2, so main can end with "return usage()"; a run that fails later ends with 1.
int usage()
{
    print(stderr, QStringLiteral(
        "usage: hemora-autovuesim --sqlite <file>|--odbc <connect string>|- --orders <dir> --results <dir>\n"
        "                         [--name <file.upl>] [--group A|B|AB|O] [--rh pos|neg] [--version2 yes] [--lf yes]\n"
        "Answers the order files of the order folder with a result file (.upl) in the result folder.\n"
        "With --odbc -, the connect string is read from standard input."));
    return 2;
}

// The dictionary codes whose readings an ordered code brings (profiles run several tests).
QStringList testsOf(const QString& code)
{
    // Built once, on the first call. Keys must be upper case because the lookup converts the code
    // first. A code listed on the right needs a branch in scoresOf, or its test is reported
    // without scores.
    static const QHash<QString, QStringList> profiles = {
        {QStringLiteral("ZP_BG_AK"), {QStringLiteral("BLUGR"), QStringLiteral("SERUM"), QStringLiteral("ANTISCR")}},
        {QStringLiteral("ZP_BGRHAK"), {QStringLiteral("BLUGR"), QStringLiteral("SERUM"), QStringLiteral("RH"), QStringLiteral("ANTISCR")}},
        {QStringLiteral("ZP_QCBGRH"), {QStringLiteral("BLUGR"), QStringLiteral("RH"), QStringLiteral("ANTISCR")}},
        {QStringLiteral("ZP_BG_AKS"), {QStringLiteral("BLUGR"), QStringLiteral("ANTISCR")}},
        {QStringLiteral("ZPK_BG_AK"), {QStringLiteral("NBLUGR"), QStringLiteral("ANTISCR")}},
        {QStringLiteral("ZPK_BG_AKS"), {QStringLiteral("NBLUGR"), QStringLiteral("RH"), QStringLiteral("ANTISCR")}},
        {QStringLiteral("ZPABD_RH"), {QStringLiteral("KEBLGR"), QStringLiteral("RH"), QStringLiteral("ANTISCR")}},
        {QStringLiteral("ZPABD_AK"), {QStringLiteral("KEBLGR"), QStringLiteral("ANTISCR")}},
        {QStringLiteral("ZP1_AK"), {QStringLiteral("ANTISCR")}},
        {QStringLiteral("ZP_RHU"), {QStringLiteral("RH")}},
        {QStringLiteral("ZP_SGP"), {QStringLiteral("SERUM")}},
        {QStringLiteral("BLUGR"), {QStringLiteral("BLUGR")}},
        {QStringLiteral("SERUM"), {QStringLiteral("SERUM")}},
        {QStringLiteral("RH"), {QStringLiteral("RH")}},
        {QStringLiteral("ANTISCR"), {QStringLiteral("ANTISCR")}},
        {QStringLiteral("ZP_KRTST"), {QStringLiteral("KRTST")}},
        {QStringLiteral("ZP_KRTSTEK"), {QStringLiteral("KRTST")}},
    };
    // An unknown code gives an empty list, so that order brings no readings.
    return profiles.value(code.toUpper());
}

// The scores of one dictionary test for a group and Rh, by position.
QList<std::pair<short, QString>> scoresOf(const QString& code, const QString& group, bool rhPositive)
{
    // The group is searched for letters, so AB sets both a and b to 40, while O contains neither
    // and leaves both at 0.
    const QString a = group.contains(QLatin1Char('A')) ? QStringLiteral("40") : QStringLiteral("0");
    const QString b = group.contains(QLatin1Char('B')) ? QStringLiteral("40") : QStringLiteral("0");
    const QString ab = (a == QLatin1String("40") || b == QLatin1String("40")) ? QStringLiteral("40") : QStringLiteral("0");
    const QString d = rhPositive ? QStringLiteral("40") : QStringLiteral("0");
    // The serum side mirrors the cell side, as plasma carries the antibodies against the missing
    // antigens: group A gives ra 0 and rb 30, group O gives 30 for both, AB gives 0 for both.
    const QString ra = a == QLatin1String("40") ? QStringLiteral("0") : QStringLiteral("30");
    const QString rb = b == QLatin1String("40") ? QStringLiteral("0") : QStringLiteral("30");
    // For group A, Rh positive, the positions 1 to 6 read 40, 0, 40, 40, 40, 0.
    if (code == QLatin1String("BLUGR")) return {{1, a}, {2, b}, {3, ab}, {4, d}, {5, d}, {6, QStringLiteral("0")}};
    if (code == QLatin1String("NBLUGR")) return {{1, a}, {2, b}, {3, ab}, {4, d}, {5, QStringLiteral("0")}};
    if (code == QLatin1String("KEBLGR")) return {{1, a}, {2, b}, {3, d}};
    if (code == QLatin1String("SERUM")) return {{1, ra}, {2, rb}, {3, QStringLiteral("0")}, {4, QStringLiteral("0")}};
    // Position 99 carries the Rh formula as text, which is possible because scores are strings.
    if (code == QLatin1String("RH"))
        return {{1, QStringLiteral("40")}, {2, QStringLiteral("0")}, {3, QStringLiteral("40")}, {4, QStringLiteral("40")},
                {5, QStringLiteral("0")}, {99, rhPositive ? QStringLiteral("CcDee") : QStringLiteral("ccddee")}};
    if (code == QLatin1String("ANTISCR"))
        return {{1, QStringLiteral("0")}, {2, QStringLiteral("0")}, {3, QStringLiteral("0")},
                {4, QStringLiteral("0")}, {5, QStringLiteral("0")}, {6, QStringLiteral("0")}};
    if (code == QLatin1String("KRTST")) return {{1, QStringLiteral("0")}};
    // Not reached for the codes testsOf can return at present, as each has its branch above.
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hemora-autovuesim"));
    const QStringList args = QCoreApplication::arguments();
    // The program name plus option and value pairs gives an odd count; the database, --orders and
    // --results pairs are required, hence at least 7.
    if (args.size() < 7 || args.size() % 2 == 0) return usage();
    const QString kind = args.at(1);
    QString target = args.at(2);
    if (kind != QLatin1String("--sqlite") && kind != QLatin1String("--odbc")) return usage();
    QString orders, results, group = QStringLiteral("A");
    // The default name is the local time to the second, such as 20240131094500.upl, and --name
    // replaces it.
    QString name = QStringLiteral("%1.upl").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    bool rhPositive = true;
    sim::Setup setup;
    // Walks the pairs after the database argument. A repeated option keeps its last value. Only
    // "neg" makes the Rh negative, and only "yes" switches --version2 or --lf on.
    for (int i = 3; i + 1 < args.size(); i += 2) {
        const QString& v = args.at(i + 1);
        if (args.at(i) == QLatin1String("--orders")) orders = v;
        else if (args.at(i) == QLatin1String("--results")) results = v;
        else if (args.at(i) == QLatin1String("--name")) name = v;
        else if (args.at(i) == QLatin1String("--group")) group = v.toUpper();
        else if (args.at(i) == QLatin1String("--rh")) rhPositive = v != QLatin1String("neg");
        else if (args.at(i) == QLatin1String("--version2")) setup.version2 = v == QLatin1String("yes");
        else if (args.at(i) == QLatin1String("--lf")) setup.lfOnly = v == QLatin1String("yes");
        else return usage();
    }
    // Reading the connect string here keeps it, and a password in it, off the command line. This
    // must come before the check for an empty target, which then also catches an empty input line.
    if (kind == QLatin1String("--odbc") && target == QLatin1String("-")) target = QTextStream(stdin).readLine().trimmed();
    // The name must be a plain file name ending in .upl, in either case, so that it cannot point
    // out of the result folder.
    if (target.isEmpty() || orders.isEmpty() || results.isEmpty() || !name.endsWith(QLatin1String(".upl"), Qt::CaseInsensitive) ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return usage();
    try {
        db::Database db = kind == QLatin1String("--sqlite") ? db::Database::openSqlite(target) : db::Database::openOdbc(target);
        // The dictionary: analyser test name to code, code to the names the analyser reports under.
        QHash<QString, QString> codeOfName;
        QHash<QString, std::pair<QString, QString>> namesOfCode;
        // The order by TESTID decides which row counts when a name or code occurs twice, since the
        // maps below keep the first one they meet.
        const db::Recordset rs = db.query(QStringLiteral("SELECT STUTESTNAME, TESTNAME, TESTCODE FROM AVTST ORDER BY TESTID"));
        for (const auto& row : rs.rows()) {
            const QString stu = row.at(0).toString().trimmed(), testName = row.at(1).toString().trimmed();
            // Upper case here matches the codes in the profile table, which namesOfCode is
            // searched with.
            const QString code = row.at(2).toString().trimmed().toUpper();
            if (!codeOfName.contains(testName)) codeOfName.insert(testName, code);
            if (!namesOfCode.contains(code)) namesOfCode.insert(code, {stu, testName});
        }
        // Captures the two maps, the group and the Rh by reference. The maps end with the try
        // block while setup outlives it, so the callback may be called only inside this block.
        setup.results = [&](const QString&, const QString& ordered) {
            QList<sim::ResultTest> out;
            // Goes from the ordered name to its dictionary code, then to the codes of that
            // profile. A name missing from the dictionary ends in an empty result list.
            for (const QString& code : testsOf(codeOfName.value(ordered.trimmed()))) {
                // A test without a dictionary row has no names to be reported under and is left
                // out, while the rest of the profile is still answered: ZP_BG_AKS without an
                // ANTISCR row brings only BLUGR.
                if (!namesOfCode.contains(code)) continue;
                out << sim::ResultTest{namesOfCode.value(code).first, namesOfCode.value(code).second, scoresOf(code, group, rhPositive)};
            }
            return out;
        };
        // Reads the orders and calls the callback above for the readings. An empty path means
        // there was nothing to answer, which still counts as success with exit code 0.
        const QString path = sim::answer(orders, results, name, setup);
        print(stdout, path.isEmpty() ? QStringLiteral("no order files") : path);
        return 0;
    } catch (const HemoraError& e) {
        print(stderr, QStringLiteral("hemora-autovuesim: ") + e.description());
    } catch (const std::exception& e) {
        print(stderr, QStringLiteral("hemora-autovuesim: ") + QString::fromLocal8Bit(e.what()));
    }
    // Reached only after one of the handlers has printed its message, as the try block returns by
    // itself.
    return 1;
}
