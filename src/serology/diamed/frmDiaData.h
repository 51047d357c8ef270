// frmDiaData, "Diamed Ergebnisdaten": the DiaMed gel cards waiting in DiaErg, patient by patient.
// Choosing a patient cuts the cards' result texts into ABO group, Rh D, Rh formula, Kell and the
// antibody screen and puts the wells into the reaction controls; what the cards leave open is
// cycled in red entry boxes; "Daten übernehmen" archives the cards in DIAE1OLD and posts the
// readings (screening, blood-group check and reading, raw readings, services, findings print).
#pragma once
#include "controls/DataGrid.h"
#include "core/Db.h"
#include "serology/diamed/DiaMedCards.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTabWidget;

namespace hemora {
class vlxBgrDetail;
class vlxKT_Detail;
}  // namespace hemora
namespace serology {
class ClickEntryBox;
}

class frmDiaData : public QWidget {
    Q_OBJECT
public:
    explicit frmDiaData(QWidget* parent = nullptr);
    ~frmDiaData() override;

    void Form_Load();
    void Form_Unload(int& Cancel);
    void SSDBGRID2_Click();
    void TabStrip1_Click();
    void reset_picture();
    void reset_variable();
    void Blutgruppe();
    void rhesus();
    void rhesusformel();
    void Kell_txt();
    void antikoerper();
    void ergebnis_check();

    // Correction cycles: one step each; a key handler's character is never taken.
    void text1_click();
    void Text2_Click();
    void txtc_Click();
    void txtd_Click();
    void txte_Click();
    void txtkell_Click();
    void txtak_Click();
    void KeyPress(serology::ClickEntryBox* box, int& keyascii);

    void Command1_Click();
    // The cards of a patient whose wells leave the group open (a control that voids the Rh): archived
    // on the person's word, with who and why, and no group posted; the screening they settled is.
    void cmdOhneBlutgruppe_Click();
    void write_detail_bgr(const QString& Pnr, const QString& aufnahme, const QString& test);
    void bgr_detail_prepare1(QString& Pnr, QString& aufnahme, const QString& Bgr_one_two);

    // Tests: runs inside the unit of work that archives and removes the shown cards, after the
    // rows are written (a failure there must leave nothing archived and nothing removed).
    static std::function<void(hemora::db::Database&)>& insideArchiveForTest();

    // ---- state (the names of the review screen)
    hemora::db::Database db1;
    diamed::DiaErg gDiaErg{};
    int zeile_test1 = -1, zeile_test3 = -1, zeile_test4 = -1;
    QString bgr, rh, rhformel_d_karte, rhformel, rhformel_c, rhformel_d, rhformel_e, kell, kelltext, ak;
    short bgr_ok = 0, rh_ok = 0, rhformel_mit_d = 0, rhformel_ohne_d = 0, kell_ok = 0, ak_ok = 0;
    short ak_methoden = 2, ak_zellen = 3;

    // ---- controls
    QLabel *Label1, *Label2, *Label3, *lblVorname, *lblgebdat, *Lblgeschl;
    QWidget* Picture2;
    QLabel *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10;
    serology::ClickEntryBox *Text1, *Text2, *txtc, *txtd, *txte, *txtkell, *txtak;
    QTabWidget* TabStrip1;
    QWidget* SSIndexTab1[3];
    hemora::DataGrid *SSDBGrid2, *SSDBGrid1, *SSDBGrid3;
    hemora::GridDataSource *Data1, *Data2, *Data3;
    QPushButton *Command1, *Command2, *cmdOhneBlutgruppe;
    QLabel* lbldo;
    hemora::vlxBgrDetail *vlxBgrDetail1, *vlxBgrDetail2, *vlxBgrDetail3;
    hemora::vlxKT_Detail* vlxKT_Detail1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cycle(serology::ClickEntryBox* box);
    bool archiveCards(const QString& pnr, const QString& aufnahme, const QString& reason = QString());
    // A card row as the list showed it: its number, its row's key and what it held.
    struct ListedCard {
        QString kartennr, intdia, held;
    };
    // The listed cards' archive rows in the open unit of work, each row removed by its key as it was
    // listed, no other row of its number; throws when one is gone or changed meanwhile.
    void archiveCardsIn(hemora::db::Database& db, const QList<ListedCard>& cards, const QString& pnr, const QString& aufnahme,
                        const QString& reason);
    QList<ListedCard> listedCards() const;
    static QString cardsGoneText(const QString& pnr, const QString& aufnahme);
    void postScreening(const QString& pnr, const QString& aufnahme);
    // Why the shown cards give no group: "Rh (D) nicht bestimmbar (Kontrolle ++++)" and the like.
    QString openGroupReason() const;
    // The refusal of a blood group ("A +") the card's ABO and Rh wells contradict.
    std::optional<QString> againstWells(const QString& bloodGroup) const;
    bool unloaded_ = false;
};
