// The autologous donation: ticking "Eigenblutspende" orders the donor's analyses and opens the
// collection screen; the screen proposes the unit number, checks the entries, lets the admission
// screen store the admission and then records the donation as one unit of work; closing without
// storing and "Abb&rechen" remove only an abandoned order.
#include "controls/DataGrid.h"
#include "core/ErrDesk.h"
#include "patients/FrmAdress.h"
#include "core/Proc.h"
#include "patients/CommitFixture.h"
#include "patients/FrmEigenblut.h"
#include "platform/Platform.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTableView>

namespace hemora::test {
namespace {

struct AutologousDonation : CommitTest {
    void SetUp() override
    {
        CommitTest::SetUp();
        if (IsSkipped()) return;
        registerEigenblutScreen();
        recordPrints();
        // P10001: Hb mandatory, Hkt optional without unit, Ferritin mandatory, A3 without definition;
        // another sample type and an inactive definition order nothing.
        for (const QVariantList& r : {QVariantList{"A1", "Hb", "g/dl", -1}, QVariantList{"A2", "Hkt", QVariant(), -1},
                                      QVariantList{"A5", "Ferritin", "ng/ml", -1}, QVariantList{"A4", "alt", "x", 0},
                                      QVariantList{"A6", "Anderes", "x", -1}})
            row("anadescr", {"ananr", "anashort", "anaunit", "aktiv"}, r);
        for (const QVariantList& r : {QVariantList{"P10001", "A1", -1, -1}, QVariantList{"P10001", "A2", 0, -1},
                                      QVariantList{"P10001", "A5", -1, -1}, QVariantList{"P10001", "A3", -1, -1},
                                      QVariantList{"P10001", "A4", -1, -1}, QVariantList{"P20002", "A6", -1, -1},
                                      QVariantList{"P10001", "A6", -1, 0}})
            row("probdesc", {"probenr", "ananr", "Muss", "aktiv"}, r);
    }
    void TearDown() override
    {
        if (QWidget* w = eb()) w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetEigenblutPrints();
        gIduTrace = 0;
        CommitTest::TearDown();
    }

    FrmEigenblut* eb() const { return static_cast<FrmEigenblut*>(screens::instance(FrmEigenblut::Name)); }
    // The label prints record each call: "EIGENBLUT_ETIKETTE|name|vorname|gebdat|bgr|copies",
    // "EIGENBLUT_ETIKETTE_ERY_PLASMA|name|vorname|gebdat|bgr|date|unit".
    QStringList labels_;
    void recordPrints()
    {
        labels_.clear();
        eigenblutPrints().EIGENBLUT_ETIKETTE = [this](const QString& n, const QString& v, const QString& g, const QString& b,
                                                      short copies) {
            labels_ << QStringList{QStringLiteral("EIGENBLUT_ETIKETTE"), n, v, g, b, QString::number(copies)}.join(QLatin1Char('|'));
        };
        eigenblutPrints().EIGENBLUT_ETIKETTE_ERY_PLASMA = [this](const QString& n, const QString& v, const QString& g,
                                                                 const QString& b, const QString& d, const QString& k) {
            labels_ << QStringList{QStringLiteral("EIGENBLUT_ETIKETTE_ERY_PLASMA"), n, v, g, b, d, k}.join(QLatin1Char('|'));
        };
    }
    QLineEdit* ebField(const char* name) const { return eb()->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QString ebLabel(const char* name) const { return eb()->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    void setEbLabel(const char* name, const QString& t) { eb()->findChild<QLabel*>(QString::fromLatin1(name))->setText(t); }
    DataGrid* ebGrid() const { return eb()->findChild<DataGrid*>(QStringLiteral("SSDBGrid1")); }
    QStringList gridRows() const
    {
        QStringList out;
        for (int i = 0; i < ebGrid()->rowCount(); ++i) out << ebGrid()->row(i).cells.join(QLatin1Char('|'));
        return out;
    }
    QStringList orders(const QString& pnr, const QString& auf)
    {
        return column(QStringLiteral("SELECT ananr || '|' || anashort || '|' || anaunit || '|' || muss || '|' || "
                                     "COALESCE(ergebnis, '<NULL>') || '|' || COALESCE(werein, '<NULL>') FROM anaerg "
                                     "WHERE pnr = ? AND aufnahme = ? AND probenr = 'P10001' AND aktiv = -1 ORDER BY ananr"),
                      {pnr, auf});
    }
    // A new patient with the donation ticked and the entries of a donation filled in.
    frmPateinneux1& tickedNewPatient()
    {
        frmPateinneux1& s = newPatient();
        s.setBoxState(S::Box::C_E_BLUT_SPENDE, 1);
        return s;
    }
    void fillDonation(const QString& knr = QStringLiteral("12345"))
    {
        ebField("TKNR")->setText(knr);
        ebField("TMenge")->setText(QStringLiteral("450"));
        ebField("TGeschw")->setText(QStringLiteral("60"));
        ebField("TAbnPers")->setText(QStringLiteral("Sr. Anna"));
        ebGrid()->setCell(0, QStringLiteral("Ergebnis"), QStringLiteral("13.5 "));
        ebGrid()->setCell(2, QStringLiteral("Ergebnis"), QStringLiteral("80"));
    }
    void weiter() { eb()->findChild<QPushButton*>(QStringLiteral("CWeiter"))->click(); }
    void donation(const QString& pnr, const QString& auf, const QString& knr, int aktiv = -1)
    {
        row("eigspend", {"intpd", "pnr", "aufnahme", "knr", "aktiv"}, {pnr + knr + auf, pnr, auf, knr, aktiv});
    }
    int donationRows(const QString& pnr)
    {
        return count(QStringLiteral("eigspend"), QStringLiteral("pnr = ?"), {pnr}) +
               count(QStringLiteral("eigblut"), QStringLiteral("pnr = ?"), {pnr}) +
               count(QStringLiteral("eigzw"), QStringLiteral("pnr = ?"), {pnr}) +
               count(QStringLiteral("anaerg"), QStringLiteral("pnr = ? AND ergebnis IS NOT NULL"), {pnr});
    }
};

// ---- the order

TEST_P(AutologousDonation, TickingOrdersTheSetAndOpensTheScreenForANewPatient)
{
    frmPateinneux1& s = tickedNewPatient();
    const QString pnr = s.caption(S::Caption::LPnr);
    ASSERT_EQ(pnr, "M2403001");
    // A missing or inactive definition orders nothing; a NULL unit is a blank.
    EXPECT_EQ(orders(pnr, QStringLiteral("0001")),
              (QStringList{"A1|Hb|g/dl|-1|<NULL>|<NULL>", "A2|Hkt| |0|<NULL>|<NULL>", "A5|Ferritin|ng/ml|-1|<NULL>|<NULL>"}));
    ASSERT_NE(eb(), nullptr);
    EXPECT_EQ(eb()->windowTitle(), "Eigenbut-Abnahme");
    EXPECT_EQ(eb()->pos(), QPoint(0, 0));
    for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"LName2", "MUSTER"}, {"LVorname2", "EVA"}, {"LGebDat2", "07.03.1961"}, {"LGeschl2", ""}, {"LBgr2", ""},
             {"LPnr2", "M2403001"}, {"LAufnahme", "0001"}, {"L_akt_aufnahme", "0001"}})
        EXPECT_EQ(ebLabel(name), text) << name;
    EXPECT_EQ(gridRows(), (QStringList{"A1|Hb||g/dl|-1", "A2|Hkt|| |0", "A5|Ferritin||ng/ml|-1"}));
    EXPECT_EQ(ebField("TDatum")->text(), "15.03.2024");
    EXPECT_EQ(ebField("TZeit")->text(), "14:22");
    EXPECT_TRUE(ebField("TKNR")->isEnabled());
    EXPECT_TRUE(ebField("TGeschw")->isVisibleTo(eb()));
    EXPECT_FALSE(ebField("Text1")->isVisibleTo(eb()));
    EXPECT_FALSE(eb()->findChild<QWidget*>(QStringLiteral("HScroll1"))->isVisibleTo(eb()));
    // The start registers the address window: without it the button is an error of the program.
    platform::script::clearShown();
    screens::unregisterScreen(FrmAdress::Name);
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    eb()->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("FrmAdress ist nicht verfügbar")));

    // Ticking again orders nothing twice but fills the screen again.
    setEbLabel("LName2", QStringLiteral("x"));
    ebGrid()->setCell(0, QStringLiteral("Ergebnis"), QStringLiteral("1"));
    s.setBoxState(S::Box::C_E_BLUT_SPENDE, 0);
    s.setBoxState(S::Box::C_E_BLUT_SPENDE, 1);
    EXPECT_EQ(count(QStringLiteral("anaerg")), 3);
    EXPECT_EQ(ebLabel("LName2"), "MUSTER");
    EXPECT_EQ(gridRows().first(), "A1|Hb||g/dl|-1");
}

TEST_P(AutologousDonation, HeaderOfAKnownPatient)
{
    frmPateinneux1& s = knownPatient();
    s.setBoxState(S::Box::C_E_BLUT_SPENDE, 1);
    ASSERT_NE(eb(), nullptr);
    using K = S::Known;
    for (const auto& [name, field] : std::initializer_list<std::pair<const char*, K>>{
             {"LName2", K::Name}, {"LVorname2", K::FirstName}, {"LGebDat2", K::BirthDate}, {"LGeschl2", K::Sex},
             {"LBgr2", K::BloodGroup}, {"LPnr2", K::PatientNumber}})
        EXPECT_EQ(ebLabel(name), s.knownPatient(field)) << name;
    EXPECT_EQ(ebLabel("LPnr2"), "M2403001");
    EXPECT_EQ(ebLabel("LAufnahme"), "0002");
    EXPECT_FALSE(s.knownPatient(K::BloodGroup).isEmpty());
    EXPECT_EQ(orders(QStringLiteral("M2403001"), QStringLiteral("0002")).size(), 3);
}

TEST_P(AutologousDonation, TheOtherAutologousModeOrdersAndOpensNothing)
{
    setSetting(QStringLiteral("LINDGAU_EIGENBLUT"), 1);
    frmPateinneux1& s = newPatient();
    s.setCaption(S::Caption::tkisnr3, QStringLiteral("AZ1"));
    s.setBoxState(S::Box::C_E_BLUT_SPENDE, 1);
    EXPECT_EQ(count(QStringLiteral("anaerg")), 0);
    EXPECT_EQ(eb(), nullptr);
}

// ---- the unit-number proposal

TEST_P(AutologousDonation, UnitNumberProposal)
{
    struct Case {
        const char* name;
        QStringList active, inactive;
        const char* proposal;
    };
    const Case cases[] = {
        {"none", {}, {"9000"}, "5000"},
        {"one", {"5000"}, {}, "5001"},
        {"numeric order, not text order", {"9999", "10000"}, {}, "10001"},
        {"blanks around a number", {" 6000 "}, {}, "6001"},
        {"text ignored", {"5000", "A9999", "12-E"}, {}, "5001"},
        {"only text", {"ABC", "X1"}, {}, "5000"},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM eigspend"));
        int i = 0;
        for (const QString& k : c.active) donation(QStringLiteral("P%1").arg(++i), QStringLiteral("0001"), k);
        for (const QString& k : c.inactive) donation(QStringLiteral("P%1").arg(++i), QStringLiteral("0001"), k, 0);
        EXPECT_EQ(nextUnitNumber(db(), 5000), c.proposal) << c.name;
    }

    // On the screen: proposed into a field the user cannot change, with the trace boxes.
    db().execute(QStringLiteral("DELETE FROM eigspend"));
    donation(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("5000"));
    setSetting(QStringLiteral("EB_AUTOM_NUMMER"), 5000);
    setSetting(QStringLiteral("TRACE"), 1);
    platform::script::clearShown();
    tickedNewPatient();
    EXPECT_EQ(ebField("TKNR")->text(), "5001");
    EXPECT_FALSE(ebField("TKNR")->isEnabled());
    EXPECT_EQ(prompts(), (QStringList{"5000", "5001", "5001"}));
}

TEST_P(AutologousDonation, FirstProposalWithoutDonations)
{
    setSetting(QStringLiteral("EB_AUTOM_NUMMER"), 5000);
    setSetting(QStringLiteral("TRACE"), 1);
    platform::script::clearShown();
    tickedNewPatient();
    EXPECT_EQ(ebField("TKNR")->text(), "5000");
    EXPECT_FALSE(ebField("TKNR")->isEnabled());
    EXPECT_TRUE(prompts().isEmpty());
}

// ---- the input check and the field handlers

TEST_P(AutologousDonation, InputCheck)
{
    tickedNewPatient();
    const QString pnr = QStringLiteral("M2403001");
    struct Case {
        const char* name;
        const char* knr;
        const char* datum;
        QStringList results;  // per grid row
        std::function<void()> prepare;
        short err, missing;
        QStringList messages;
    };
    const QStringList all{"13", "", "80"};
    const Case cases[] = {
        {"four characters", "1234", "15.03.2024", all, {}, 1, 0, {"Fehlerhafte Konservennummer"}},
        {"five characters", "12345", "15.03.2024", all, {}, 0, 0, {}},
        {"blanks do not count", " 1234 ", "15.03.2024", all, {}, 1, 0, {"Fehlerhafte Konservennummer"}},
        {"empty date", "12345", "", all, {}, 1, 0, {"Fehlerhaftes Datum"}},
        // Ten characters but no day of the calendar: the donation would be filed out of its order.
        {"date with slashes", "12345", "31/12/2023", all, {}, 1, 0, {"Fehlerhaftes Datum"}},
        {"date in another order", "12345", "2024-03-15", all, {}, 1, 0, {"Fehlerhaftes Datum"}},
        {"no such day", "12345", "31.02.2024", all, {}, 1, 0, {"Fehlerhaftes Datum"}},
        {"both and an analysis", "12", "1.1.24", {"", "", ""}, {}, 1, 1,
         {"Fehlerhafte Konservennummer", "Fehlerhaftes Datum", "Analyse Hb fehlt!"}},
        {"only the first missing analysis named", "12345", "15.03.2024", {" ", "x", ""}, {}, 1, 1, {"Analyse Hb fehlt!"}},
        {"optional analysis may stay empty", "12345", "15.03.2024", {"1", "", "2"}, {}, 0, 0, {}},
        {"number of another patient's donation", "12345", "15.03.2024", all,
         [&] { donation(QStringLiteral("X2403009"), QStringLiteral("0001"), QStringLiteral("12345")); }, 1, 0,
         {"Fehlerhafte Konservennummer"}},
        {"number of another admission of the patient", "12345", "15.03.2024", all,
         [&] { donation(pnr, QStringLiteral("0003"), QStringLiteral(" 12345")); }, 1, 0, {"Fehlerhafte Konservennummer"}},
        {"an inactive donation does not count", "12345", "15.03.2024", all,
         [&] { donation(QStringLiteral("X2403009"), QStringLiteral("0001"), QStringLiteral("12345"), 0); }, 0, 0, {}},
        {"the change of an earlier donation keeps its own number", "12345", "15.03.2024", all,
         [&] {
             donation(pnr, QStringLiteral("0003"), QStringLiteral("12345"));
             setEbLabel("L_akt_aufnahme", QStringLiteral("0003"));
         },
         0, 0, {}},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM eigspend"));
        setEbLabel("L_akt_aufnahme", QStringLiteral("0001"));
        if (c.prepare) c.prepare();
        for (int i = 0; i < c.results.size(); ++i) ebGrid()->setCell(i, QStringLiteral("Ergebnis"), c.results.at(i));
        platform::script::clearShown();
        short err = 0, missing = 0;
        eb()->Eingaben_check(err, QString::fromUtf8(c.knr), QString::fromUtf8(c.datum), missing);
        EXPECT_EQ(err, c.err) << c.name;
        EXPECT_EQ(missing, c.missing) << c.name;
        EXPECT_EQ(prompts(), c.messages) << c.name;
        for (const platform::ShownDialog& d : platform::script::shown())
            EXPECT_EQ(d.buttons, platform::vbExclamation) << c.name;
    }
}

TEST_P(AutologousDonation, TakenNumberUnderAutomaticNumberingIsProposedAgain)
{
    setSetting(QStringLiteral("EB_AUTOM_NUMMER"), 50000);
    tickedNewPatient();
    ASSERT_EQ(ebField("TKNR")->text(), "50000");
    // Another workstation stored 50000 meanwhile.
    donation(QStringLiteral("X2403009"), QStringLiteral("0001"), QStringLiteral("50000"));
    ebGrid()->setCell(0, QStringLiteral("Ergebnis"), QStringLiteral("13"));
    ebGrid()->setCell(2, QStringLiteral("Ergebnis"), QStringLiteral("80"));
    platform::script::clearShown();
    weiter();
    EXPECT_EQ(prompts(), QStringList{"Fehlerhafte Konservennummer"});
    EXPECT_EQ(ebField("TKNR")->text(), "50001");
    EXPECT_EQ(count(QStringLiteral("Patdat")), 0);
    EXPECT_TRUE(eb()->findChild<QPushButton*>(QStringLiteral("CWeiter"))->isEnabled());
}

TEST_P(AutologousDonation, FieldHandlers)
{
    tickedNewPatient();
    struct Case {
        const char* field;
        const char* typed;
        const char* after;
    };
    const Case cases[] = {
        {"TMenge", "abc", "0"},     {"TMenge", "12a", "12"},   {"TMenge", " 45", "45"}, {"TGeschw", "999", "999"},
        {"TGeschw", "", "0"},
    };
    for (const Case& c : cases) {
        QLineEdit* e = ebField(c.field);
        e->setText(QString::fromUtf8(c.typed));
        const QString name = QString::fromLatin1(c.field);
        if (name == QLatin1String("TMenge")) eb()->TMenge_LostFocus();
        else eb()->TGeschw_LostFocus();
        EXPECT_EQ(e->text(), c.after) << c.field << " " << c.typed;
    }
    // The unit number and the date go through the field checks, which show their own messages.
    ebField("TKNR")->setText(QStringLiteral(" 12345 "));
    platform::script::clearShown();
    eb()->TKNR_LostFocus();
    EXPECT_EQ(ebField("TKNR")->text(), "12345");
    EXPECT_EQ(prompts(), QStringList{"Sie haben eine falsche oder keine Konservennummer eingegeben!\r\n"
                                     "Die Konservennummer mindestens 6-stellig sein!"});
    ebField("TDatum")->setText(QStringLiteral("15.03.24"));
    eb()->TDatum_LostFocus();
    EXPECT_EQ(ebField("TDatum")->text(), "15.03.2024");
    platform::script::clearShown();
    ebField("TDatum")->setText(QStringLiteral("32.13.2024"));
    eb()->TDatum_LostFocus();
    EXPECT_EQ(ebField("TDatum")->text(), "32.13.2024");
    EXPECT_EQ(prompts().size(), 1);

    // The incident text shows while the box is ticked and keeps its text.
    auto* check1 = eb()->findChild<QCheckBox*>(QStringLiteral("Check1"));
    EXPECT_FALSE(ebField("TAbnZw")->isVisibleTo(eb()));
    ebField("TAbnZw")->setText(QStringLiteral("a,b"));
    check1->setChecked(true);
    EXPECT_TRUE(ebField("TAbnZw")->isVisibleTo(eb()));
    check1->setChecked(false);
    EXPECT_FALSE(ebField("TAbnZw")->isVisibleTo(eb()));
    EXPECT_EQ(ebField("TAbnZw")->text(), "a,b");
}

// ---- storing

TEST_P(AutologousDonation, RecordsTheDonationAfterTheAdmission)
{
    setSetting(QStringLiteral("EIGENBLUT_ETIKETTE"), 1);
    frmPateinneux1& s = tickedNewPatient();
    fillDonation();
    eb()->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
    // Typed texts are stored as typed, commas and all.
    ebField("TAbnZw")->setText(QStringLiteral("Kreislauf, kurz; erholt"));
    ebField("TAbnPers")->setText(QStringLiteral("Sr. Anna, Dr. B"));
    // HEMORA_SCREENSHOTS names a folder for a picture of the filled screen.
    if (const QString dir = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !dir.isEmpty()) {
        eb()->grab().save(dir + QStringLiteral("/FrmEigenblut.png"));
        s.grab().save(dir + QStringLiteral("/frmPateinneux1_Eigenblut.png"));
    }
    platform::script::clearShown();
    weiter();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QString pnr = QStringLiteral("M2403001");
    EXPECT_EQ(count(QStringLiteral("Patdat"), QStringLiteral("pnr = ? AND Aufnahme = '0001' AND aktiv = -1"), {pnr}), 1);
    const db::Recordset d = db().query(QStringLiteral("SELECT * FROM eigspend"));
    ASSERT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(d.text(QStringLiteral("intpd")), "M2403001123451422120240315");
    EXPECT_EQ(d.text(QStringLiteral("pnr")), pnr);
    EXPECT_EQ(d.text(QStringLiteral("aufnahme")), "0001");
    EXPECT_EQ(d.text(QStringLiteral("knr")), "12345");
    EXPECT_EQ(d.text(QStringLiteral("abnahmed")), "2024.03.15");
    EXPECT_EQ(d.field(QStringLiteral("menge")).toInt(), 450);
    EXPECT_EQ(d.text(QStringLiteral("zeit")), "14:22");
    EXPECT_EQ(d.field(QStringLiteral("geschwind")).toInt(), 60);
    EXPECT_EQ(d.field(QStringLiteral("zwfall")).toInt(), -1);
    EXPECT_EQ(d.text(QStringLiteral("abperson")), "Sr. Anna, Dr. B");
    EXPECT_EQ(d.field(QStringLiteral("aktiv")).toInt(), -1);
    EXPECT_EQ(column(QStringLiteral("SELECT pnr || '|' || COALESCE(Aufnahme, '<NULL>') || '|' || knr || '|' || "
                                    "COALESCE(bart, '<NULL>') || '|' || Werein FROM eigblut")),
              QStringList{"M2403001||12345||12"});
    EXPECT_EQ(column(QStringLiteral("SELECT aufnahme || '|' || descr FROM eigzw")), QStringList{"0001|Kreislauf, kurz; erholt"});
    EXPECT_EQ(orders(pnr, QStringLiteral("0001")),
              (QStringList{"A1|Hb|g/dl|-1|13.5|12", "A2|Hkt| |0||12", "A5|Ferritin|ng/ml|-1|80|12"}));
    EXPECT_EQ(booked, QStringList{"M2403001/0001 EB 1"});
    EXPECT_EQ(labels_, QStringList{"EIGENBLUT_ETIKETTE|MUSTER|EVA|07.03.1961||1"});
    // The screen closed as stored; the box stays cleared and disabled until the next admission.
    EXPECT_EQ(eb(), nullptr);
    EXPECT_EQ(s.boxState(S::Box::C_E_BLUT_SPENDE), 0);
    EXPECT_FALSE(s.isBoxEnabled(S::Box::C_E_BLUT_SPENDE));

    // "Abb&rechen" right after the recorded donation removes nothing.
    const int before = donationRows(pnr);
    s.cancel();
    EXPECT_EQ(donationRows(pnr), before);
    EXPECT_EQ(count(QStringLiteral("anaerg")), 3);
    EXPECT_TRUE(s.isBoxEnabled(S::Box::C_E_BLUT_SPENDE));
}

TEST_P(AutologousDonation, AResultStillBeingTypedIsStored)
{
    tickedNewPatient();
    fillDonation();
    QTableView* view = ebGrid()->tableView();
    const QModelIndex cell = view->model()->index(0, ebGrid()->column(QStringLiteral("Ergebnis")));
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("12.1"));
    weiter();
    EXPECT_EQ(value(QStringLiteral("SELECT ergebnis FROM anaerg WHERE ananr = 'A1'")), "12.1");
    EXPECT_EQ(eb(), nullptr);
}

TEST_P(AutologousDonation, StoringScenarios)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"red cells and plasma",
         [&] { setSetting(QStringLiteral("EB_ETIK"), 2); },
         [&] {
             EXPECT_EQ(column(QStringLiteral("SELECT bart || '|' || knr FROM eigblut ORDER BY bart")),
                       (QStringList{"AERY|12345-E", "AFFP|12345-P"}));
             EXPECT_EQ(value(QStringLiteral("SELECT knr FROM eigspend")), "12345");
             EXPECT_EQ(labels_,
                       QStringList{"EIGENBLUT_ETIKETTE_ERY_PLASMA|MUSTER|EVA|07.03.1961||2024.03.15|12345"});
         }},
        {"an incident of blanks only",
         [&] {
             eb()->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
             ebField("TAbnZw")->setText(QStringLiteral("   "));
         },
         [&] {
             EXPECT_EQ(value(QStringLiteral("SELECT zwfall FROM eigspend")), "0");
             EXPECT_EQ(count(QStringLiteral("eigzw")), 0);
         }},
        {"three labels",
         [&] { setSetting(QStringLiteral("EIGENBLUT_ETIKETTE"), 3); },
         [&] { EXPECT_EQ(labels_, QStringList{"EIGENBLUT_ETIKETTE|MUSTER|EVA|07.03.1961||3"}); }},
        {"a long unit number: the key cut to 32",
         [&] { ebField("TKNR")->setText(QStringLiteral("ABCDEFGHIJ0123456789")); },
         [&] {
             EXPECT_EQ(value(QStringLiteral("SELECT intpd FROM eigspend")), "M2403001ABCDEFGHIJ01234567891422");
             EXPECT_EQ(value(QStringLiteral("SELECT knr FROM eigspend")), "ABCDEFGHIJ0123456789");
         }},
        {"red-cell and plasma amounts",
         [&] {
             setSetting(QStringLiteral("EB_PLASMATRENNUNG"), 1);
             eb()->Form_Activate();
             fillDonation();
             ebField("Text1")->setText(QStringLiteral("250"));
             ebField("Text2")->setText(QStringLiteral("180"));
         },
         [&] { EXPECT_EQ(value(QStringLiteral("SELECT mengeery || '/' || mengeplasma FROM eigspend")), "250/180"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tickedNewPatient();
        fillDonation();
        c.prepare();
        weiter();
        EXPECT_EQ(eb(), nullptr);
        EXPECT_EQ(booked, QStringList{"M2403001/0001 EB 1"});
        EXPECT_EQ(count(QStringLiteral("eigspend")), 1);
        c.check();
        // Back to a fresh site for the next case.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closeScreen();
        for (const char* t : {"eigspend", "eigblut", "eigzw", "anaerg", "Patdat", "Pat_stat", "patstamm", "patnr", "patein"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        booked.clear();
        recordPrints();
        for (const char* k : {"EB_ETIK", "EIGENBLUT_ETIKETTE", "EB_PLASMATRENNUNG"}) setSetting(QString::fromLatin1(k), 0);
    }
}

TEST_P(AutologousDonation, NoDonationWithoutTheOwnAdmissionStored)
{
    struct Case {
        const char* name;
        std::function<frmPateinneux1&()> start;
        std::function<void(frmPateinneux1&)> meanwhile;
        QStringList messages;
    };
    const Case cases[] = {
        {"no ward", [&]() -> frmPateinneux1& { return tickedNewPatient(); },
         [](frmPateinneux1& s) { s.setListIndex(S::List::ComboStat, 0); }, {"Sie haben keine Station eingegeben!"}},
        {"the serum question cancelled",
         [&]() -> frmPateinneux1& {
             setSetting(QStringLiteral("CHECKPAT4SGPDETAIL"), 1);
             frmPateinneux1& s = knownPatient();
             s.setFieldText(S::Field::TDiagnose, QStringLiteral("D"));
             s.sKreuzblutBis() = QStringLiteral("202403151622");
             s.setBoxState(S::Box::C_E_BLUT_SPENDE, 1);
             return s;
         },
         [](frmPateinneux1&) { platform::script::answer(platform::vbCancel); },
         {"Für diesen Patienten gibt es noch keine BGR-Bestimmung mit einer Serumgegenprobe \r\n"
          "Wollen sie diese jetzt durchführen ?"}},
    };
    setSetting(QStringLiteral("EIGENBLUT_ETIKETTE"), 1);
    setSetting(QStringLiteral("EB_ETIK"), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmPateinneux1& s = c.start();
        const QString auf = s.caption(S::Caption::LAufnahme);
        fillDonation();
        c.meanwhile(s);
        platform::script::clearShown();
        weiter();
        EXPECT_EQ(prompts(), c.messages);
        ASSERT_NE(eb(), nullptr);
        // No bag is labelled for a donation that was not stored.
        EXPECT_EQ(labels_, QStringList());
        EXPECT_EQ(count(QStringLiteral("eigspend")) + count(QStringLiteral("eigblut")) + count(QStringLiteral("eigzw")), 0);
        EXPECT_EQ(count(QStringLiteral("anaerg"), QStringLiteral("ergebnis IS NOT NULL")), 0);
        EXPECT_TRUE(booked.isEmpty());
        EXPECT_EQ(count(QStringLiteral("Patdat"), QStringLiteral("Aufnahme = ?"), {auf}), 0);
        EXPECT_EQ(s.boxState(S::Box::C_E_BLUT_SPENDE), 1);
        EXPECT_TRUE(s.isBoxEnabled(S::Box::C_E_BLUT_SPENDE));
        EXPECT_TRUE(eb()->findChild<QPushButton*>(QStringLiteral("CWeiter"))->isEnabled());
        EXPECT_FALSE(eb()->ownAdmissionStored());
        eb()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closeScreen();
        setSetting(QStringLiteral("CHECKPAT4SGPDETAIL"), 0);
    }
}

TEST_P(AutologousDonation, AnotherPatientsAdmissionStoredMeanwhile)
{
    tickedNewPatient();
    fillDonation();
    // The collection screen is not modal: another patient is begun on the admission screen.
    frmPateinneux1& s = *screen();
    s.setFieldText(S::Field::Tname, QStringLiteral("ANDERS"));
    s.CNeuaufnahme_Click();
    s.setFieldText(S::Field::vorname, QStringLiteral("ANNA"));
    s.setFieldText(S::Field::TGebdat, QStringLiteral("01.01.1950"));
    s.setBoxState(S::Box::OptionGeschlecht_1, 1);
    s.chooseListEntry(S::List::ComboStat, QStringLiteral("STAT1"));
    weiter();
    EXPECT_EQ(gAdmPnr, "A2403001");
    EXPECT_EQ(count(QStringLiteral("eigspend")) + count(QStringLiteral("eigblut")), 0);
    EXPECT_TRUE(booked.isEmpty());
    ASSERT_NE(eb(), nullptr);
    EXPECT_FALSE(eb()->ownAdmissionStored());
}

TEST_P(AutologousDonation, DonationRefusedAfterTheAdmissionWasStoredIsRecordedLater)
{
    setSetting(QStringLiteral("EIGENBLUT_ETIKETTE"), 1);
    setSetting(QStringLiteral("EB_ETIK"), 2);
    tickedNewPatient();
    fillDonation();
    // The donation's unit of work fails after the admission was stored.
    Proc::failStepForTest(QStringLiteral("write_to_eigspend"), 1);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    weiter();
    EXPECT_EQ(ErrDesk::instance().errorsWaiting(), 0);
    ASSERT_NE(eb(), nullptr);
    EXPECT_TRUE(eb()->ownAdmissionStored());
    EXPECT_EQ(eb()->storedMark(), 0);
    EXPECT_EQ(count(QStringLiteral("Patdat")), 1);
    // Nothing of the donation stands: results, unit row, donation and service undone together.
    EXPECT_EQ(donationRows(QStringLiteral("M2403001")), 0);
    EXPECT_TRUE(booked.isEmpty());
    EXPECT_TRUE(screen()->isBoxEnabled(S::Box::C_E_BLUT_SPENDE));
    EXPECT_EQ(labels_, QStringList());

    // The next "&Weiter" records the donation without storing the admission again.
    platform::script::clearShown();
    weiter();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(QStringLiteral("Patdat")), 1);
    EXPECT_EQ(count(QStringLiteral("eigspend")), 1);
    EXPECT_EQ(count(QStringLiteral("eigblut")), 2);  // red cells and plasma
    EXPECT_EQ(booked, QStringList{"M2403001/0001 EB 1"});
    EXPECT_EQ(eb(), nullptr);
    // One set for the one bag, once its donation stands.
    EXPECT_EQ(labels_, (QStringList{"EIGENBLUT_ETIKETTE|MUSTER|EVA|07.03.1961||1",
                                    "EIGENBLUT_ETIKETTE_ERY_PLASMA|MUSTER|EVA|07.03.1961||2024.03.15|12345"}));
}

// A number typed or scanned with blanks around it: the bag's unit rows carry the number its
// donation and labels carry, never "12345 -E".
TEST_P(AutologousDonation, TheUnitRowsCarryTheNumberWithoutItsBlanks)
{
    setSetting(QStringLiteral("EIGENBLUT_ETIKETTE"), 1);
    setSetting(QStringLiteral("EB_ETIK"), 2);
    tickedNewPatient();
    fillDonation(QStringLiteral(" 12345 "));
    weiter();
    EXPECT_EQ(column(QStringLiteral("SELECT knr FROM eigblut ORDER BY knr")), (QStringList{"12345-E", "12345-P"}));
    EXPECT_EQ(column(QStringLiteral("SELECT knr FROM eigspend")), QStringList{"12345"});
    EXPECT_EQ(labels_, (QStringList{"EIGENBLUT_ETIKETTE|MUSTER|EVA|07.03.1961||1",
                                    "EIGENBLUT_ETIKETTE_ERY_PLASMA|MUSTER|EVA|07.03.1961||2024.03.15|12345"}));
}

// A donation that stands but whose labels were held back (a failed read before them) says so with
// its number: they come from "Nachdruck"; her head is her master's, not the screen's.
TEST_P(AutologousDonation, LabelsHeldBackAfterTheDonationStoodAreSaidWithTheNumber)
{
    setSetting(QStringLiteral("EIGENBLUT_ETIKETTE"), 1);
    tickedNewPatient();
    fillDonation(QStringLiteral("55555"));
    setEbLabel("LName2", QStringLiteral("FALSCH"));
    Proc::failStepForTest(QStringLiteral("CWeiter_Click"), 9);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    platform::script::clearShown();
    weiter();
    EXPECT_EQ(count(QStringLiteral("eigspend")), 1);
    EXPECT_EQ(labels_, QStringList());
    EXPECT_EQ(prompts(), QStringList{"Die Eigenblutspende 55555 ist gespeichert, ihre Etiketten wurden nicht gedruckt: bitte im "
                                     "Patientenfenster mit \"Nachdruck\" drucken."});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    closeScreen();
    // Printed whole, the head is her master's whatever the screen shows.
    for (const char* t : {"eigspend", "eigblut", "eigzw", "anaerg", "Patdat", "Pat_stat", "patstamm", "patnr", "patein"})
        db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    tickedNewPatient();
    fillDonation(QStringLiteral("55556"));
    setEbLabel("LName2", QStringLiteral("FALSCH"));
    weiter();
    EXPECT_EQ(labels_, QStringList{"EIGENBLUT_ETIKETTE|MUSTER|EVA|07.03.1961||1"});
}

TEST_P(AutologousDonation, FailingStepInsideTheDonationLeavesNoneOfItsRows)
{
    tickedNewPatient();
    fillDonation();
    eb()->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(true);
    ebField("TAbnZw")->setText(QStringLiteral("Kollaps"));
    Proc::failStepForTest(QStringLiteral("write_to_eigzw"), 1);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::LeaveProcedure});
    weiter();
    EXPECT_EQ(ErrDesk::instance().errorsWaiting(), 0);
    EXPECT_EQ(donationRows(QStringLiteral("M2403001")), 0);
    EXPECT_TRUE(booked.isEmpty());
    ASSERT_NE(eb(), nullptr);
    EXPECT_TRUE(eb()->findChild<QPushButton*>(QStringLiteral("CWeiter"))->isEnabled());
}

// The other workstation stores the number while this donation waits for a second "&Weiter": the
// bag labelled with it would go to another patient, so none is labelled and nothing stored.
TEST_P(AutologousDonation, SecondWorkstationStoresTheNumberFirst)
{
    setSetting(QStringLiteral("EIGENBLUT_ETIKETTE"), 1);
    tickedNewPatient();
    fillDonation(QStringLiteral("77777"));
    Proc::failStepForTest(QStringLiteral("write_to_eigspend"), 1);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    weiter();
    EXPECT_EQ(labels_, QStringList());
    db::Database other = openAnother();
    other.execute(QStringLiteral("INSERT INTO eigspend (intpd, pnr, aufnahme, knr, aktiv) VALUES ('K', 'X2403009', '0001', '77777', -1)"));
    other.close();
    platform::script::clearShown();
    weiter();
    EXPECT_EQ(prompts(), QStringList{"Fehlerhafte Konservennummer"});
    EXPECT_EQ(count(QStringLiteral("eigspend")), 1);
    EXPECT_EQ(donationRows(QStringLiteral("M2403001")), 0);
    EXPECT_TRUE(booked.isEmpty());
    EXPECT_EQ(labels_, QStringList());
    ASSERT_NE(eb(), nullptr);
}

// ---- closing and the reset

TEST_P(AutologousDonation, ClosingWithoutStoringRemovesTheOrder)
{
    frmPateinneux1& s = tickedNewPatient();
    row("anaerg", {"INTANA", "pnr", "Aufnahme", "Probenr", "ananr", "aktiv"}, {"O1", "M2403001", "0002", "P10001", "A1", -1});
    ASSERT_EQ(count(QStringLiteral("anaerg")), 4);
    eb()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(eb(), nullptr);
    EXPECT_EQ(column(QStringLiteral("SELECT INTANA FROM anaerg")), QStringList{"O1"});
    EXPECT_EQ(s.boxState(S::Box::C_E_BLUT_SPENDE), 0);
    EXPECT_TRUE(s.isBoxEnabled(S::Box::C_E_BLUT_SPENDE));
}

TEST_P(AutologousDonation, CancelRemovesAnAbandonedOrderOnly)
{
    gIduTrace = 1;
    setSetting(QStringLiteral("DB_TRIM"), QStringLiteral("TRIM"));
    frmPateinneux1& s = tickedNewPatient();
    // Rows of another admission of the patient and of another patient stay.
    for (const QVariantList& r : {QVariantList{"O1", "M2403001", "0002", "P10001", "A1", -1},
                                  QVariantList{"O2", "X2403009", "0001", "P10001", "A1", -1},
                                  QVariantList{"O3", "M2403001", "0001", "P20002", "A6", -1}})
        row("anaerg", {"INTANA", "pnr", "Aufnahme", "Probenr", "ananr", "aktiv"}, r);
    row("eigblut", {"INTPD", "pnr", "Aufnahme", "knr", "bart", "aktiv"}, {"E1", "M2403001", "", "4711", "", -1});
    row("eigblut", {"INTPD", "pnr", "Aufnahme", "knr", "bart", "aktiv"}, {"E2", "M2403001", QVariant(), " ", QVariant(), -1});
    QFile::remove(homeFolder() + QStringLiteral("/log_idu.txt"));
    s.cancel();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(eb(), nullptr);
    EXPECT_EQ(column(QStringLiteral("SELECT INTANA FROM anaerg ORDER BY INTANA")), (QStringList{"O1", "O2", "O3"}));
    EXPECT_EQ(column(QStringLiteral("SELECT INTPD FROM eigblut")), QStringList{"E1"});
    EXPECT_EQ(s.boxState(S::Box::C_E_BLUT_SPENDE), 0);
    QFile trace(homeFolder() + QStringLiteral("/log_idu.txt"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString statements = QString::fromLatin1(trace.readAll());
    EXPECT_TRUE(statements.contains(QStringLiteral("DELETE FROM eigspend WHERE TRIM(pnr) = ?"))) << statements.toStdString();
}

TEST_P(AutologousDonation, AnUnknownTrimFunctionBecomesLtrim)
{
    gIduTrace = 1;
    setSetting(QStringLiteral("DB_TRIM"), QStringLiteral("x;DROP"));
    frmPateinneux1& s = tickedNewPatient();
    EXPECT_EQ(count(QStringLiteral("anaerg")), 3);
    QFile::remove(homeFolder() + QStringLiteral("/log_idu.txt"));
    s.cancel();
    EXPECT_EQ(count(QStringLiteral("anaerg")), 0);
    QFile trace(homeFolder() + QStringLiteral("/log_idu.txt"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString statements = QString::fromLatin1(trace.readAll());
    EXPECT_TRUE(statements.contains(QStringLiteral("DELETE FROM eigzw WHERE LTRIM(pnr) = ?"))) << statements.toStdString();
    EXPECT_FALSE(statements.contains(QStringLiteral("DROP")));
}

TEST_P(AutologousDonation, TheResetAtTheEndOfACommitRemovesNothing)
{
    frmPateinneux1& s = tickedNewPatient();
    EXPECT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(count(QStringLiteral("anaerg")), 3);
    ASSERT_NE(eb(), nullptr);
    EXPECT_EQ(value(QStringLiteral("SELECT eigenblut FROM Patdat")), "-1");
}

HEMORA_DB_TEST_SUITE(AutologousDonation);

}  // namespace
}  // namespace hemora::test
