#include "ReportTestSupport.h"
#include "support/Released.h"

#include "core/HemoraError.h"
#include "reports/ReportEngine.h"
#include "support/DbFixture.h"

#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace hemora;
using namespace hemora::reports;

namespace {

const char* kList = R"(<?xml version="1.0" encoding="UTF-8"?>
<report>
  <page size="A4" left="20" top="15" right="15" bottom="15"/>
  <printer copies="2" papersource="0"/>
  <formula name="instname">Design Institut</formula>
  <formula name="Abteilung">Design Abteilung</formula>
  <formula name="Duplikat"></formula>
  <parameter name="station">X</parameter>
  <query>select PNR, NAME, STATION, ANM from rep_pat where STATION = :station or :Abteilung = 'alle' order by STATION, PNR</query>
  <pageheader height="16">
    <text x="0" y="0" w="170" h="6" size="12" bold="1">{@instname} - {@abteilung}</text>
    <text x="0" y="8" w="170" h="6" showif="{@Duplikat}">{@Duplikat}</text>
  </pageheader>
  <group field="STATION">
    <header height="8"><text x="0" y="1" w="100" h="6" bold="1">Station {STATION}</text></header>
    <footer height="8"><text x="0" y="1" w="100" h="6">Ende {STATION}</text></footer>
  </group>
  <detail height="6">
    <text x="0" y="0" w="30" h="5">{PNR}</text>
    <text x="35" y="0" w="60" h="5">{NAME}</text>
    <text x="100" y="0" w="70" h="5" wrap="1" showif="{ANM} &lt;&gt; '-'">{ANM}</text>
  </detail>
  <pagefooter height="8"><text x="0" y="0" w="170" h="5" align="right">Seite {PageNumber} von {TotalPages}</text></pagefooter>
</report>
)";

struct ReportEngine : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Table t;
        t.name = QStringLiteral("rep_pat");
        t.columns = {schema::text("PNR", 10, true), schema::text("NAME", 60), schema::text("STATION", 10), schema::col("ANM", schema::Type::Memo)};
        t.primaryKey = {QStringLiteral("PNR")};
        c.add(t);
    }
    void SetUp() override
    {
        test::DbTest::SetUp();
        if (IsSkipped()) return;
        gReportPath = dir.path() + QLatin1Char('/');
        test::writeFile(dir.filePath(QStringLiteral("PatListe.rpt")), kList);
    }
    void addRow(const QString& pnr, const QString& name, const QString& station, const QString& anm = QString())
    {
        db().execute(QStringLiteral("insert into rep_pat (PNR, NAME, STATION, ANM) values (?, ?, ?, ?)"), {pnr, name, station, anm});
    }
    ReportPtr open() { return Application().OpenReport(gReportPath + QStringLiteral("patliste.RPT")); }
    QTemporaryDir dir;
};

TEST_P(ReportEngine, FillsFormulaParameterAndQueryValuesAsDataIntoThePdf)
{
    addRow(QStringLiteral("1"), QStringLiteral("O'Brien {@instname}"), QStringLiteral("CHI"));
    addRow(QStringLiteral("2"), QStringLiteral("Müller-Lüdenscheidt"), QStringLiteral("CHI"));
    addRow(QStringLiteral("3"), QStringLiteral("Andere Station"), QStringLiteral("INT"));
    ReportPtr r = open();
    fillFormulas(*r, {{QStringLiteral("INSTNAME "), QStringLiteral("Spital 'Süd'")}, {QStringLiteral("abteilung"), QStringLiteral("Blutdepot")}});
    ASSERT_TRUE(r->setParameter(QStringLiteral("{?Station}"), QStringLiteral("CHI")));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    test::withRelease([&](const Released& released) { r->Export(released, FormatPdf, pdf); });

    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Spital 'Süd' - Blutdepot"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("O'Brien {@instname}"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Müller-Lüdenscheidt")));
    EXPECT_FALSE(text.contains(QStringLiteral("Andere Station")));  // the parameter filtered the query
    EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von 1")));
    EXPECT_EQ(test::pdfPages(pdf), 1);
}

TEST_P(ReportEngine, GroupsWrapsAndBreaksPages)
{
    const QString longText = QStringLiteral("Wärmeautoantikörper nachgewiesen, Kreuzprobe nur mit gewaschenen Erythrozyten, "
                                            "Rücksprache mit dem diensthabenden Arzt der Blutbank vor jeder Transfusion.");
    for (int i = 1; i <= 60; ++i)
        addRow(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Name %1").arg(i), i <= 30 ? QStringLiteral("A") : QStringLiteral("B"),
               i == 1 ? longText : QStringLiteral("-"));
    ReportPtr r = open();
    r->setFormula(QStringLiteral("abteilung"), QStringLiteral("alle"));  // the query takes every station
    const Rendered& out = r->render();
    ASSERT_GE(out.pages.size(), 2u);
    const QStringList first = out.pageText(0);
    // Header, group header, then the first row with its remark broken over several lines.
    EXPECT_EQ(first.at(0), QStringLiteral("Design Institut - alle"));
    EXPECT_EQ(first.at(1), QStringLiteral("Station A"));
    const qsizetype remark = first.indexOf(QStringLiteral("Wärmeautoantikörper nachgewiesen,"));
    ASSERT_GE(remark, 0) << first.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("-")));  // a hidden field prints nothing
    QStringList all;
    for (int p = 0; p < static_cast<int>(out.pages.size()); ++p) all << out.pageText(p);
    EXPECT_EQ(all.join(QLatin1Char(' ')).remove(QLatin1Char('\n')).count(QStringLiteral("Ende A")), 1);
    EXPECT_LT(all.indexOf(QStringLiteral("Ende A")), all.indexOf(QStringLiteral("Station B")));
    EXPECT_LT(all.indexOf(QStringLiteral("030")), all.indexOf(QStringLiteral("Ende A")));
    EXPECT_EQ(all.last(), QStringLiteral("Seite %1 von %1").arg(out.pages.size()));
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    test::withRelease([&](const Released& released) { r->Export(released, FormatPdf, pdf); });
    EXPECT_EQ(test::pdfPages(pdf), static_cast<int>(out.pages.size()));
    EXPECT_TRUE(test::pdfText(pdf).contains(QStringLiteral("Ende B")));
}

TEST_P(ReportEngine, OwnFormatKeepsValuesAndRowsAndReopensWithoutTheDatabase)
{
    addRow(QStringLiteral("7"), QStringLiteral("Ærø & <Söhne>"), QStringLiteral("X"));
    ReportPtr r = open();
    r->setFormula(QStringLiteral("Duplikat"), QStringLiteral("! K O P I E !"));
    const QString copy = dir.filePath(QStringLiteral("copy.rpt"));
    test::withRelease([&](const Released& released) { r->Export(released, FormatOwn, copy); });
    db().execute(QStringLiteral("delete from rep_pat"));
    ReportPtr again = Application().OpenReport(copy);
    const QStringList text = again->render().pages.at(0).ops.empty() ? QStringList() : again->render().pageText(0);
    EXPECT_TRUE(text.contains(QStringLiteral("! K O P I E !")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ærø & <Söhne>")));
}

TEST_P(ReportEngine, AQueryValueMissingOrAColumnUnknownIsAnError)
{
    test::writeFile(dir.filePath(QStringLiteral("bad.rpt")),
                    "<report><query>select PNR from rep_pat where PNR = :nix</query><detail height='5'><text>{PNR}</text></detail></report>");
    ReportPtr r = Application().OpenReport(dir.filePath(QStringLiteral("bad.rpt")));
    try {
        r->render();
        FAIL();
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::TooFewParameters);
    }
    test::writeFile(dir.filePath(QStringLiteral("bad2.rpt")),
                    "<report><query>select PNR from rep_pat</query><detail height='5'><text>{NAME}</text></detail></report>");
    addRow(QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("y"));
    try {
        Application().OpenReport(dir.filePath(QStringLiteral("bad2.rpt")))->render();
        FAIL();
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::ItemNotFound);
    }
}

TEST_P(ReportEngine, TheQueryRunsOnAConnectionThatOnlyReads)
{
    addRow(QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("y"));
    db::Database reader = db::Database::open(gDbArt, gDbName, gDbConnect);
    reader.setReadOnly();
    EXPECT_EQ(reader.query(QStringLiteral("select PNR from rep_pat")).RecordCount(), 1);
    EXPECT_THROW(reader.execute(QStringLiteral("delete from rep_pat")), HemoraError);
    EXPECT_EQ(db().query(QStringLiteral("select PNR from rep_pat")).RecordCount(), 1);
    // The report's own read goes on as before.
    test::writeFile(dir.filePath(QStringLiteral("list.rpt")),
                    "<report><query>select PNR from rep_pat</query><detail height='5'><text>{PNR}</text></detail></report>");
    EXPECT_EQ(Application().OpenReport(dir.filePath(QStringLiteral("list.rpt")))->render().pageText(0), QStringList{QStringLiteral("1")});
}

// An output's reads share one session that only reads: opened at the first read, the same for a
// nested output, closed with the outermost scope; outside a scope there is none.
TEST_P(ReportEngine, AnOutputsReadsShareOneSessionThatOnlyReads)
{
    addRow(QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(OutputReads::session(), nullptr);
    test::writeFile(dir.filePath(QStringLiteral("list.rpt")),
                    "<report><query>select PNR from rep_pat</query><detail height='5'><text>{PNR}</text></detail></report>");
    QString name;
    {
        const OutputReads outer;
        db::Database* session = OutputReads::session();
        ASSERT_NE(session, nullptr);
        name = session->connectionName();
        EXPECT_NE(name, db().connectionName());
        {
            const OutputReads inner;
            EXPECT_EQ(OutputReads::session(), session);
            EXPECT_EQ(Application().OpenReport(dir.filePath(QStringLiteral("list.rpt")))->render().pageText(0), QStringList{QStringLiteral("1")});
        }
        EXPECT_EQ(OutputReads::session(), session);
        EXPECT_THROW(session->execute(QStringLiteral("delete from rep_pat")), HemoraError);
    }
    EXPECT_EQ(OutputReads::session(), nullptr);
    EXPECT_EQ(db().query(QStringLiteral("select PNR from rep_pat")).RecordCount(), 1);
    // Closed with the scope, it waits for the next reader.
    EXPECT_EQ(db::Database::openReadOnly(gDbArt, gDbName, gDbConnect).connectionName(), name);
}

HEMORA_DB_TEST_SUITE(ReportEngine);

struct Templates : testing::Test {
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& xml)
    {
        test::writeFile(dir.filePath(name), xml);
        return dir.filePath(name);
    }
};

TEST_F(Templates, FormulaConventionComparesWithoutCaseAndTheLaterPairWins)
{
    ReportPtr r = Application().OpenReport(write(QStringLiteral("f.rpt"),
        "<report><formula name='Name'>d1</formula><formula name='Vorname'>d2</formula><formula name='Rest'>bleibt</formula>"
        "<detail height='5'><text>{@name}|{@VORNAME}|{@rest}</text></detail></report>"));
    fillFormulas(*r, {{QStringLiteral("NAME"), QStringLiteral("erst")},
                      {QStringLiteral(" vorname "), QStringLiteral("  Anna ")},
                      {QStringLiteral("name"), QStringLiteral("später")},
                      {QStringLiteral("ohneFeld"), QStringLiteral("x")}});
    EXPECT_EQ(r->render().pageText(0), QStringList{QStringLiteral("später|Anna|bleibt")});
    EXPECT_EQ(r->FormulaFields().at(0).name(false), QStringLiteral("{@Name}"));
}

// A print shows a person stored dates as they read them; any other text in the value stays.
TEST_F(Templates, TheDateFormatShowsStoredDatesAsAPersonReadsThem)
{
    ReportPtr r = Application().OpenReport(write(QStringLiteral("d.rpt"),
        "<report><formula name='info'></formula><parameter name='geb'></parameter>"
        "<detail height='5'><text>{@info:date}|{?geb : date}|{@info}</text></detail></report>"));
    const struct { const char* value; const char* shown; } cases[] = {
        {"vm  2026.12.1913:22:21", "vm  19.12.2026 13:22:21"},
        {"2005.08.28", "28.08.2005"},
        {"28.08.2005", "28.08.2005"},
        {"2026.12.18 07:38:27 und 2026.01.02", "18.12.2026 07:38:27 und 02.01.2026"},
        {"2009.13.23", "2009.13.23"},
        {"DE00001234567", "DE00001234567"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QString v = QString::fromLatin1(c.value);
        r->setFormula(QStringLiteral("info"), v);
        r->setParameter(QStringLiteral("geb"), v);
        const QString shown = QString::fromLatin1(c.shown);
        EXPECT_EQ(r->render().pageText(0), QStringList{shown + QLatin1Char('|') + shown + QLatin1Char('|') + v}) << c.value;
    }
    EXPECT_THROW(Application().OpenReport(write(QStringLiteral("p.rpt"), "<report><detail height='5'><text>{PrintDate:date}</text></detail></report>")),
                 HemoraError);
}

TEST_F(Templates, LabelStockWithCode39AndOneRecordWithoutQuery)
{
    ReportPtr r = Application().OpenReport(write(QStringLiteral("KONSETIK.RPT"),
        "<report><page width='100' height='50' left='3' top='3' right='3' bottom='3'/>"
        "<formula name='KNRBAR'></formula><formula name='BGR'></formula>"
        "<detail height='40'><barcode x='2' y='2' w='90' h='15'>{@KNRBAR}</barcode><text x='2' y='20' w='90' h='6'>{@BGR}</text></detail></report>"));
    r->setFormula(QStringLiteral("KNRBAR"), QStringLiteral("*AB12345*"));
    r->setFormula(QStringLiteral("BGR"), QStringLiteral("0 Rh pos"));
    const QString pdf = dir.filePath(QStringLiteral("label.pdf"));
    test::withRelease([&](const Released& released) { r->Export(released, FormatPdf, pdf); });
    EXPECT_EQ(test::pdfPages(pdf), 1);
    EXPECT_EQ(r->design().pageSize, QSizeF(100, 50));  // a label stock keeps its width and height
    EXPECT_EQ(r->render().pages.at(0).ops.at(0).barcode, QStringLiteral("AB12345"));
    r->setFormula(QStringLiteral("KNRBAR"), QStringLiteral("*ab*"));
    EXPECT_THROW(r->render(), HemoraError);  // lower case is no Code 39 character
}

TEST_F(Templates, Code39PatternsHaveThreeWideElementsAndFrameTheData)
{
    const QString all = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%");
    QSet<QString> seen;
    for (QChar c : all) {
        const std::vector<int> p = code39Pattern(QString(c));
        ASSERT_EQ(p.size(), 29u);  // start, gap, character, gap, stop
        const std::vector<int> ch(p.begin() + 10, p.begin() + 19);
        EXPECT_EQ(std::count(ch.begin(), ch.end(), 3), 3) << QString(c).toStdString();
        QString key;
        for (int w : ch) key += QString::number(w);
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), all.size());
    EXPECT_THROW(code39Pattern(QStringLiteral("A*B")), HemoraError);
}

TEST_F(Templates, TemplateNamesAreFoundWithoutCaseAndNamesFromTablesStayInTheFolder)
{
    write(QStringLiteral("DayList.RPT"), "<report><detail height='5'><text>x</text></detail></report>");
    gReportPath = dir.path() + QLatin1Char('/');
    EXPECT_NO_THROW(Application().OpenReport(gReportPath + QStringLiteral("daylist.rpt")));
    EXPECT_EQ(Application().OpenReport(gReportPath + QStringLiteral("DAYLIST.rpt"))->reportName(), QStringLiteral("DAYLIST.RPT"));
    try {
        Application().OpenReport(gReportPath + QStringLiteral("fehlt.rpt"));
        FAIL();
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
    }
    for (const char* bad : {"../x.rpt", "a/b.rpt", "a\\b.rpt", "..", "c:x.rpt", ""})
        EXPECT_THROW(templatePath(QString::fromLatin1(bad)), HemoraError) << bad;
    EXPECT_EQ(templatePath(QStringLiteral("DIAMEDETIK.RPT")), gReportPath + QStringLiteral("DIAMEDETIK.RPT"));
}

// A template read again gives what its file holds now: unchanged it lays out as before, written
// again at once (same size, within the same tick of the file system's clock) or broken, the new
// bytes count.
TEST_F(Templates, ATemplateOpenedAgainFollowsItsFile)
{
    const auto text = [](const char* v) {
        return QByteArray("<report><detail height='5'><text>") + v + "</text></detail></report>";
    };
    const QString path = write(QStringLiteral("wieder.rpt"), text("alt1"));
    EXPECT_EQ(Application().OpenReport(path)->render().pageText(0), QStringList{QStringLiteral("alt1")});
    EXPECT_EQ(Application().OpenReport(path)->render().pageText(0), QStringList{QStringLiteral("alt1")});
    test::writeFile(path, text("neu2"));
    EXPECT_EQ(Application().OpenReport(path)->render().pageText(0), QStringList{QStringLiteral("neu2")});
    EXPECT_EQ(Application().OpenReport(path)->design().source, text("neu2"));
    test::writeFile(path, "<report>");
    EXPECT_THROW(Application().OpenReport(path), HemoraError);
    QFile::remove(path);
    try {
        Application().OpenReport(path);
        ADD_FAILURE() << "a removed template opened";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
    }
}

TEST_F(Templates, MalformedTemplatesAreRefusedWithTheirName)
{
    const char* cases[] = {
        "<report><detail><text>{@undeclared}</text></detail></report>",
        "<report><detail><text>{offen</text></detail></report>",
        "<report><detail><blink/></detail></report>",
        "<report><page size='A9'/></report>",
        "<report><detail><text showif=\"{@x} ~ 'a'\">x</text></detail><formula name='x'/></report>",
        "<bericht/>",
        "<report>",
    };
    for (const char* xml : cases) {
        try {
            Application().OpenReport(write(QStringLiteral("m.rpt"), xml));
            ADD_FAILURE() << xml;
        } catch (const HemoraError& e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("m.rpt"))) << e.description().toStdString();
        }
    }
}

TEST_F(Templates, WrappedTextNarrowerThanOneCharacterStillRenders)
{
    ReportPtr r = Application().OpenReport(write(QStringLiteral("schmal.rpt"),
        "<report><formula name='t'>AB</formula><detail height='5'><text w='1' wrap='1'>{@t}</text></detail></report>"));
    EXPECT_EQ(r->render().pageText(0), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    r->setFormula(QStringLiteral("t"), QStringLiteral("x \U0001F600y z"));  // a character outside the BMP is never split
    EXPECT_EQ(r->render().pageText(0), (QStringList{QStringLiteral("x"), QStringLiteral("\U0001F600"), QStringLiteral("y"), QStringLiteral("z")}));
    r->setFormula(QStringLiteral("t"), QStringLiteral("Erythrozytenkonzentrat"));
    EXPECT_EQ(r->render().pageText(0).join(QString()), QStringLiteral("Erythrozytenkonzentrat"));
}

// The recorded job keeps each line's face beside its text (wrapped lines and a page number
// included), so a stand-in print shows which lines the paper carries bold.
TEST_F(Templates, ARecordedJobKeepsTheFaceOfEachLine)
{
    ReportPtr r = Application().OpenReport(write(QStringLiteral("faces.rpt"),
        "<report><formula name='t'></formula><pageheader height='8'><text x='0' y='0' w='100' h='6' bold='1'>Kopf</text></pageheader>"
        "<detail height='10'><text x='0' y='0' w='20' h='5' wrap='1'>{@t}</text><text x='50' y='0' w='40' h='5' bold='1' italic='1'>fett</text></detail>"
        "<pagefooter height='6'><text x='0' y='0' w='60' h='5'>Seite {PageNumber}</text></pagefooter></report>"));
    r->setFormula(QStringLiteral("t"), QStringLiteral("eins zwei drei vier fünf sechs"));
    RecordingPrinters printers;
    test::withRelease([&](const Released& released) { printers.print(released, *r, QString(), 0, 1); });
    ASSERT_EQ(printers.jobs().size(), 1);
    const PrintJob& job = printers.jobs().first();
    ASSERT_EQ(job.fonts.size(), job.text.size());
    ASSERT_GE(job.text.size(), 5) << job.text.join(QLatin1Char('|')).toStdString();  // the remark wraps onto lines of its own
    for (qsizetype i = 0; i < job.text.size(); ++i) {
        const QString& line = job.text.at(i);
        const bool bold = line == QLatin1String("Kopf") || line == QLatin1String("fett");
        EXPECT_EQ(job.fonts.at(i).bold(), bold) << line.toStdString();
        EXPECT_EQ(job.fonts.at(i).italic(), line == QLatin1String("fett")) << line.toStdString();
        EXPECT_EQ(job.fonts.at(i).family(), QStringLiteral("DejaVu Sans"));
    }
    EXPECT_EQ(job.text.last(), QStringLiteral("Seite 1"));
}

// A wrapped text that grows moves down what stands below it in its band, never what stands beside it.
TEST_F(Templates, WhatFollowsAWrappedTextMovesDownWithIt)
{
    ReportPtr r = Application().OpenReport(write(QStringLiteral("fluss.rpt"),
        "<report><formula name='t'></formula><detail height='20'>"
        "<text x='0' y='0' w='20' h='5' wrap='1'>{@t}</text><text x='100' y='0' w='20' h='5'>daneben</text>"
        "<line x1='0' y1='6' x2='50' y2='6'/><text x='0' y='8' w='40' h='5'>darunter</text></detail></report>"));
    r->setFormula(QStringLiteral("t"), QStringLiteral("eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf"));
    const std::vector<DrawOp>& ops = r->render().pages.at(0).ops;
    const auto at = [&](const QString& line) {
        for (const DrawOp& op : ops)
            if (op.lines.contains(line)) return op.rect;
        return QRectF();
    };
    const QRectF wrapped = ops.at(0).rect;
    ASSERT_GT(wrapped.height(), 5.0);
    EXPECT_DOUBLE_EQ(at(QStringLiteral("daneben")).top(), wrapped.top());
    EXPECT_GE(at(QStringLiteral("darunter")).top(), wrapped.bottom() + 3.0 - 0.01);
    EXPECT_GE(ops.at(2).rect.top(), wrapped.bottom());  // the line
}

// The findings of a transfusion and of a crossmatch with a long remark and long extra texts: no
// text prints over another.
TEST_F(Templates, ALongRemarkPrintsOverNothing)
{
    const QString source = qEnvironmentVariable("HEMORA_SOURCE_DIR");
    if (source.isEmpty()) GTEST_SKIP() << "HEMORA_SOURCE_DIR not set";
    const QString remark = QStringLiteral("Bemerkung zur Transfusion mit vielen Worten ").repeated(9);
    const QString extra = QStringLiteral("Zusatztext der Kreuzprobe mit Worten ").repeated(4);
    for (const char* file : {"KONSVERAB.rpt", "KONSBEF.rpt"}) {
        SCOPED_TRACE(file);
        ReportPtr r = Application().OpenReport(source + QStringLiteral("/templates/") + QString::fromLatin1(file));
        for (const Field& f : r->FormulaFields()) r->setFormula(f.plainName, QStringLiteral("x"));
        r->setFormula(QStringLiteral("VerabAnm"), remark);
        for (int i = 1; i <= 7; ++i) r->setFormula(QStringLiteral("Zustext%1").arg(i), extra);
        r->setFormula(QStringLiteral("HemoraUser"), QStringLiteral("Befunder"));
        r->setFormula(QStringLiteral("Uebermittler"), QStringLiteral("Bote"));
        for (const Page& page : r->render().pages) {
            std::vector<QRectF> texts;
            for (const DrawOp& op : page.ops)
                if (op.kind == Element::Text && !op.lines.isEmpty()) texts.push_back(op.rect);
            for (size_t i = 0; i < texts.size(); ++i)
                for (size_t j = i + 1; j < texts.size(); ++j)
                    EXPECT_FALSE(texts[i].adjusted(0.01, 0.01, -0.01, -0.01).intersects(texts[j].adjusted(0.01, 0.01, -0.01, -0.01)))
                        << i << " " << j;
        }
    }
}

// A word longer than its box is cut into the longest starts that fit, the same for a long word as
// for a short one, and nothing of it is lost.
TEST_F(Templates, ALongWordIsCutIntoTheLongestStartsThatFit)
{
    ReportPtr r = Application().OpenReport(write(QStringLiteral("wort.rpt"),
        "<report><formula name='t'>W</formula><detail height='5'><text w='20' wrap='1'>{@t}</text></detail></report>"));
    const QString word(5000, QLatin1Char('W'));
    r->setFormula(QStringLiteral("t"), word);
    const QStringList lines = r->render().pageText(0);
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), word);
    const qsizetype width = lines.front().size();
    for (int i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), width) << i;
    r->setFormula(QStringLiteral("t"), QString(width, QLatin1Char('W')));
    EXPECT_EQ(r->render().pageText(0).size(), 1);
    r->setFormula(QStringLiteral("t"), QString(width + 1, QLatin1Char('W')));
    EXPECT_EQ(r->render().pageText(0), (QStringList{QString(width, QLatin1Char('W')), QStringLiteral("W")}));
    // Words of a sentence keep their breaks at the spaces.
    r->setFormula(QStringLiteral("t"), QStringLiteral("A ") + QString(width + 2, QLatin1Char('W')) + QStringLiteral(" B"));
    EXPECT_EQ(r->render().pageText(0),
              (QStringList{QStringLiteral("A"), QString(width, QLatin1Char('W')), QStringLiteral("WW B")}));
}

TEST_F(Templates, MeasuresOfZeroOrLessAreRefusedAtLoad)
{
    const char* cases[] = {
        "<report><detail height='5'><text w='0' wrap='1'>AB</text></detail></report>",
        "<report><detail height='5'><text w='-3'>AB</text></detail></report>",
        "<report><detail height='5'><text h='0'>AB</text></detail></report>",
        "<report><detail height='5'><barcode w='0'>A</barcode></detail></report>",
        "<report><detail height='5'><box w='10' h='-1'/></detail></report>",
        "<report><detail height='5'><text size='0'>AB</text></detail></report>",
        "<report><detail height='5'><text size='-8'>AB</text></detail></report>",
        "<report><detail height='5'><text w='nan'>AB</text></detail></report>",
        "<report><detail height='5'><text w='inf'>AB</text></detail></report>",
        "<report><detail height='-5'><text>AB</text></detail></report>",
        "<report><detail height='5'><line x1='0' x2='10' width='-1'/></detail></report>",
        "<report><page width='100' height='50' left='60' right='40'/></report>",
        "<report><page width='100' height='50' top='-1'/></report>",
        "<report><page width='0' height='50'/></report>",
        // A printer setting beyond what a print job holds was converted without a check.
        "<report><printer papersource='11111111111111111111111111111111111111111111111111112'/></report>",
        "<report><printer copies='1e10'/></report>",
        "<report><printer copies='-40000'/></report>",
    };
    for (const char* xml : cases) {
        try {
            Application().OpenReport(write(QStringLiteral("mass.rpt"), xml));
            ADD_FAILURE() << xml;
        } catch (const HemoraError& e) {
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("Berichtsvorlage mass.rpt: "))) << e.description().toStdString();
        }
    }
    // Within range they stand as written; fewer than one copy is one, as before.
    ReportPtr printerSet = Application().OpenReport(write(QStringLiteral("drucker.rpt"),
        "<report><printer papersource='32767' copies='-2'/><detail><text>x</text></detail></report>"));
    EXPECT_EQ(printerSet->paperSource(), 32767);
    EXPECT_EQ(printerSet->design().copies, 1);
    // A vertical line has no width, a band no height of its own.
    EXPECT_NO_THROW(Application().OpenReport(write(QStringLiteral("ok.rpt"),
        "<report><detail><line x1='5' y1='0' x2='5' y2='10' width='0'/><text>x</text></detail></report>"))->render());
}

TEST_F(Templates, TheQueryIsOneStatementThatOnlyReads)
{
    const char* refused[] = {
        "delete from rep_pat",
        "update rep_pat set NAME = 'x'",
        "insert into rep_pat (PNR) values ('1')",
        "drop table rep_pat",
        "pragma writable_schema = 1",
        "select 1; delete from rep_pat",
        "select 1; select 2",
        "select 1 ; -- gone\n delete from rep_pat",
        "with d as (delete from rep_pat returning *) select * from d",
        "select * into kopie from rep_pat",
        "select * from rep_pat for update",
        "with x as (select 1 as a) update rep_pat set NAME = 'x'",
        "select E'\\'', 1; delete from rep_pat; --'",
        "select $$it's$$, 1; delete from rep_pat; --'",
        "select 1 /* offen",
        "select 'offen",
        "select \"offen",
        "",
        "-- nur ein Kommentar",
    };
    for (const char* sql : refused) {
        const QByteArray xml = QByteArray("<report><query>") + QByteArray(sql).replace("&", "&amp;").replace("<", "&lt;")
                               + "</query><detail height='5'><text>x</text></detail></report>";
        try {
            Application().OpenReport(write(QStringLiteral("abfrage.rpt"), xml));
            if (*sql) ADD_FAILURE() << sql;  // an empty query is no query
        } catch (const HemoraError& e) {
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("Berichtsvorlage abfrage.rpt: Abfrage abgelehnt"))) << sql << " / " << e.description().toStdString();
        }
    }
    const char* accepted[] = {
        "select PNR from rep_pat where NAME = 'it''s; update -- no' order by PNR",
        "SELECT \"update\" FROM t -- ; delete\n",
        "select a from t /* ; delete */ where b = :station;",
        "with recursive x(n) as (select 1 union all select n + 1 from x where n < 3) select n from x",
        "select x::text from t",
        "select replace(NAME, 'a', 'b') from rep_pat",
    };
    for (const char* sql : accepted) {
        const QByteArray xml = QByteArray("<report><parameter name='station'/><query>") + QByteArray(sql).replace("&", "&amp;").replace("<", "&lt;")
                               + "</query><detail height='5'><text>x</text></detail></report>";
        EXPECT_NO_THROW(Application().OpenReport(write(QStringLiteral("abfrage.rpt"), xml))) << sql;
    }
}

}  // namespace

namespace {

TEST(ShippedTemplates, EveryTemplateWeShipOpensAndLaysOut)
{
    const QString source = qEnvironmentVariable("HEMORA_SOURCE_DIR");
    if (source.isEmpty()) GTEST_SKIP() << "HEMORA_SOURCE_DIR not set";
    const QStringList files = QDir(source + QStringLiteral("/templates")).entryList({QStringLiteral("*.rpt"), QStringLiteral("*.RPT")}, QDir::Files);
    EXPECT_FALSE(files.isEmpty());
    for (const QString& f : files) {
        ReportPtr r;
        ASSERT_NO_THROW(r = Application().OpenReport(source + QStringLiteral("/templates/") + f)) << f.toStdString();
        // Laid out with saved (empty) data, so no database is needed.
        if (r->tableCount() == 0) {
            EXPECT_GE(r->pageCount(), 1) << f.toStdString();
        }
    }
}

// What a shipped print lays out without data (its headers, captions and footers) fits its box:
// a text wider than its box is cut off when printed.
TEST(ShippedTemplates, NoTextIsWiderThanItsBox)
{
    const QString source = qEnvironmentVariable("HEMORA_SOURCE_DIR");
    if (source.isEmpty()) GTEST_SKIP() << "HEMORA_SOURCE_DIR not set";
    QStringList clipped;
    QDirIterator it(source + QStringLiteral("/templates"), {QStringLiteral("*.rpt"), QStringLiteral("*.RPT")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        ReportPtr r = Application().OpenReport(f);
        if (r->tableCount() != 0) continue;  // a print of rows needs its database
        const Rendered out = r->render();
        for (const Page& page : out.pages)
            for (const DrawOp& op : page.ops)
                for (const QString& line : op.lines)
                    if (op.kind == Element::Text && textWidthMm(line, op.font) > op.rect.width() + 0.01)
                        clipped << QFileInfo(f).fileName() + QStringLiteral(": \"") + line + QLatin1Char('"');
    }
    clipped.removeDuplicates();
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'\n').toStdString();
}

}  // namespace
