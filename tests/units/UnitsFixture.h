// Fixture of the unit receipt suites: the site's tables as their owners define them, settings at
// their built-in values, the clock on 31.03.2026 10:15, dialogs scripted, printers recorded, a
// supplier list and a few products, and the receipt screens registered.
#pragma once
#include "controls/DataGrid.h"
#include "controls/UserActions.h"
#include "core/AnalyserTables.h"
#include "core/Globals.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupFixture.h"
#include "instruments/InstrumentTables.h"
#include "platform/Platform.h"
#include "reports/Printers.h"
#include "reports/ReportsSchema.h"
#include "units/UnitScreens.h"
#include "units/UnitsTables.h"
#include "units/frmKonsEin.h"
#include "units/frmKonsEinList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace hemora::test {

class UnitsTest : public LookupTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        schema::addReportTables(c);
        schema::addUnitsTables(c);
        // Every site has the analyser's tables: the issue gate reads her newest run of the unit.
        schema::addAnalyserTables(c);
        schema::addInstrumentTables(c);
    }
    void SetUp() override
    {
        LookupTest::SetUp();
        if (IsSkipped()) return;
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        gWorkstation = QStringLiteral("WS1");
        gTempTaleRechner = QStringLiteral("TTPC");
        gUserCode = QStringLiteral("12");
        gKonsAusSilent = 0;
        gLogKonserven = QStringLiteral("\\TEST_KONSERVEN.LOG");
        gReportPath = QStringLiteral(HEMORA_TEMPLATE_DIR) + QLatin1Char('/');
        printers_ = std::make_shared<reports::RecordingPrinters>(QList<reports::InstalledPrinter>{{QStringLiteral("P1"), QStringLiteral("drv"), QStringLiteral("LPT1")}});
        reports::setPrinterSystem(printers_);
        screens::resetRegistry();
        registerUnitScreens();
        // No stock check after a save unless a case asks for it.
        settings::setInteger(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE"), 0);
        supplier("Blutspende Nord", "100", 1, -1);
        supplier("Blutspende Süd", "200", 2, -1);
        supplier("Alt", "300", 3, 0);
        product("EK", "Erythrozytenkonzentrat", 42, 1, "", 0, 0);
        product("TK", "Thrombozytenkonzentrat", 5, 2, "", 0, 0);
    }
    void TearDown() override
    {
        screen_.reset();
        screens::resetRegistry();
        reports::setPrinterSystem(nullptr);
        gDbArt.clear();
        gDbName.clear();
        gDbConnect.clear();
        gWorkstation.clear();
        gTempTaleRechner.clear();
        gUserCode.clear();
        gReportPath.clear();
        gLogKonserven.clear();
        gKonsAusSilent = 0;
        LookupTest::TearDown();
    }

    void supplier(const char* name, const char* nr, int pos, int aktiv, int ext = 0, const QString& sapNr = QString())
    {
        row("inst", {"INSTNAME", "INSTNR", "pos", "Aktiv", "extern", "SAPMAT_LIEFERANTNR"},
            {QString::fromUtf8(name), QString::fromLatin1(nr), pos, aktiv, ext, sapNr.isNull() ? QVariant() : QVariant(sapNr)});
    }
    // A product: code, description, shelf life, list position, type, autologous (-1), batch (-1).
    void product(const char* code, const char* text, int haltbar, int pos, const char* typ, int eigenblut, int chb,
                 int aktiv = -1, int slen = 10)
    {
        row("blutart", {"blutart", "BEZEICHNUN", "HALTBAR", "pos", "BARTTYP", "EIGENBLUT", "CHB", "aktiv", "slen"},
            {QString::fromLatin1(code), QString::fromUtf8(text), haltbar, pos,
             *typ ? QVariant(QString::fromLatin1(typ)) : QVariant(), eigenblut, chb, aktiv, slen});
    }
    void stockUnit(const QString& knr, const QString& bart, const QString& bgr = QStringLiteral("A +         "),
                   const QString& abldat = QStringLiteral("2026.04.20"), const QVariant& stat = QString(""),
                   const char* table = "blutban1")
    {
        row(table, {"INTB1OLD", "KNR", "bart", "BGR", "abldat", "stat", "AKTIV"},
            {bart + knr + QStringLiteral("x"), knr, bart, bgr, abldat, stat, -1});
    }

    // The screen as the menu opens it.
    frmKonsEin& open()
    {
        screen_.reset(new frmKonsEin);
        screen_->show();
        return *screen_;
    }
    template <class T = QWidget>
    T* w(const char* name) const
    {
        T* found = screen_->findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    void type(const char* name, const QString& text) { w<QLineEdit>(name)->setText(text); }
    void press(const char* name) { w<QPushButton>(name)->click(); }
    void choose(const QString& productCode)
    {
        auto* box = w<QComboBox>("Combo1");
        const int at = box->findText(productCode);
        ASSERT_GE(at, 0) << productCode.toStdString();
        // The user's click on the entry already chosen runs the choice again.
        if (box->currentIndex() == at) screen_->Combo1_Click();
        else box->setCurrentIndex(at);
    }
    // Picks a value on an entry control as the user does.
    template <class T>
    void pick(const char* name, const QString& value)
    {
        ASSERT_TRUE(userPick(*w<T>(name), value)) << name << " " << value.toStdString();
    }
    DataGrid& grid() { return *screen_->list()->grdGrid1(); }
    QStringList column(const QString& caption)
    {
        QStringList out;
        for (int r = 0; r < grid().rowCount(); ++r) out << grid().cell(r, caption);
        return out;
    }
    static void writeTo(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(bytes);
    }
    // Every text a print job drew, one per line.
    QString printedText(int job) const { return printers_->jobs().at(job).text.join(QLatin1Char('\n')); }
    QStringList prompts() const { return platform::script::shownPrompts(); }
    QStringList dbColumn(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        const db::Recordset rs = db().query(sql, params);
        for (const auto& r : rs.rows()) out << (r.at(0).isNull() ? QStringLiteral("<NULL>") : r.at(0).toString());
        return out;
    }

    std::shared_ptr<reports::RecordingPrinters> printers_;
    std::unique_ptr<frmKonsEin> screen_;
};

}  // namespace hemora::test
