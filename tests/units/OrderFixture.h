// Fixture of the unit demand suites: the units fixture's site with products of their own codes
// and key lengths, helpers for free units, requests, alarms, open order positions and minimum
// stock, and the work tables read back as sorted texts.
#pragma once
#include "UnitsFixture.h"
#include "core/ErrDesk.h"
#include "core/StartupTables.h"
#include "core/Proc.h"
#include "units/ordering/Module11.h"
#include "units/ordering/fKonsBedarf.h"

#include <algorithm>

namespace hemora::test {

class OrderTest : public UnitsTest {
protected:
    // The EDI order file names its user.
    void addTables(schema::Catalog& c) override
    {
        UnitsTest::addTables(c);
        schema::Catalog startup;
        schema::addStartupTables(startup);
        if (!c.table(QStringLiteral("pcode"))) c.add(*startup.table(QStringLiteral("pcode")));
    }
    void SetUp() override
    {
        UnitsTest::SetUp();
        if (IsSkipped()) return;
        db().execute(QStringLiteral("DELETE FROM blutart"));
        product("EK", "E0001", 10, 1, "100");
        product("TK", "T0002", 10, 2, "200");
    }

    // A product: code, product code, slen, position, default supplier.
    void product(const char* bart, const QVariant& bartcode, const QVariant& slen, int pos, const QVariant& instnr, int aktiv = -1,
                 int eigenblut = 0, const QVariant& krTest = 0, const char* text = "Konzentrat", int haltbar = 42)
    {
        row("blutart", {"blutart", "BEZEICHNUN", "BARTCODE", "slen", "pos", "instnr", "aktiv", "EIGENBLUT", "KR_TEST", "HALTBAR"},
            {QString::fromLatin1(bart), QString::fromUtf8(text), bartcode, slen, pos, instnr, aktiv, eigenblut, krTest, haltbar});
    }
    void unit(const QString& knr, const char* bart, const QVariant& bgr, const QVariant& stat = QString(), int aktiv = -1,
              const QVariant& abldat = QStringLiteral("2026.04.30"))
    {
        row("blutban1", {"INTB1OLD", "KNR", "bart", "BGR", "stat", "AKTIV", "abldat"},
            {QString::fromLatin1(bart) + knr, knr, QString::fromLatin1(bart), bgr, stat, aktiv, abldat});
    }
    void request(const QVariant& muster, const QVariant& kellog, int rest, const char* bart, int autosearch = -1, int aktiv = -1)
    {
        static int n = 0;
        row("Patkr_a", {"intPD", "pnr", "Aufnahme", "bgrMuster", "Kellog", "K_rest", "BART", "autosearch", "aktiv"},
            {QStringLiteral("R%1").arg(++n), QStringLiteral("P1"), QStringLiteral("1"), muster, kellog, rest, QString::fromLatin1(bart),
             autosearch, aktiv});
    }
    void alarm(const QString& konsbgr, int anz, const char* bart)
    {
        row("kalarm", {"intkala", "konsbgr", "konsanz", "konsbart"}, {konsbgr + QString::fromLatin1(bart), konsbgr, anz, QString::fromLatin1(bart)});
    }
    void position(const char* bgr, const char* bart, const char* rh, const char* kell, int anz, int erhalten = 0, int aktiv = -1)
    {
        row("b_pos", {"INTBPOS", "bnr", "posnr", "bgr", "blutart", "rhform", "kell", "anz", "erhalten", "aktiv"},
            {QStringLiteral("B%1%2").arg(bgr, rh), 1, 1, QString::fromLatin1(bgr), QString::fromLatin1(bart), QString::fromLatin1(rh),
             QString::fromLatin1(kell), anz, erhalten, aktiv});
    }
    void minimum(const char* bart, const char* bgr, int bestand)
    {
        row("kmindest", {"bart", "bgr", "bestand"}, {QString::fromLatin1(bart), QString::fromLatin1(bgr), bestand});
    }
    void line(const char* bgr, const char* rh, const char* kell, const char* bart, int menge, const char* dringl = " 2",
              const char* sollterm = "01.04.2026")
    {
        row("BestErf", {"Intberf", "bgr", "rh_form", "kell", "bart", "bartcode", "menge", "dringl", "sollterm", "aktiv"},
            {QStringLiteral("L%1%2%3").arg(bgr, rh, kell), QString::fromLatin1(bgr), QString::fromLatin1(rh), QString::fromLatin1(kell),
             QString::fromLatin1(bart), QStringLiteral("E0001"), menge, QString::fromLatin1(dringl), QString::fromLatin1(sollterm), -1});
    }

    // Rows of a statement as "a|b|c" texts, sorted; Null and "" both as "".
    QStringList rows(const QString& sql)
    {
        QStringList out;
        for (const db::Recordset rs_ = db().query(sql); const auto& r : rs_.rows()) {
            QStringList cells;
            for (const QVariant& v : r) cells << (v.isNull() ? QString() : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Every demand line: group key, formula, Kell, product, code, quantity, priority, due date.
    QStringList proposals() { return rows(QStringLiteral("SELECT bgr, rh_form, kell, bart, bartcode, menge, dringl, sollterm FROM besterf")); }
    QStringList stock() { return rows(QStringLiteral("SELECT bgrukell, bart, bartcode, bestand FROM konsbest")); }

    void countStock(const QString& code = QStringLiteral("E0001"))
    {
        QString c = code;
        Module11::bestand_fuellen(c, db());
    }
};

}  // namespace hemora::test
