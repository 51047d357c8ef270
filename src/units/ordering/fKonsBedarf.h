// fKonsBedarf, "Konserven - Bedarfsermittlung": the unit demand screen. At its opening the stock is
// counted anew (Module11), then the order proposals are computed from the open requests, shortage
// alarms, open orders and minimum stock against that count; it shows per product the stock and the
// proposal lines, lets the user add or change a line by hand (fKBedManu) or delete one, and gives
// every product with proposal lines its default supplier for the release.
#pragma once
#include "core/Db.h"

#include <QStringList>
#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QGroupBox;

namespace hemora {

class DataGrid;

class fKonsBedarf : public QWidget {
public:
    static constexpr const char* Name = "fKonsBedarf";

    explicit fKonsBedarf(QWidget* parent = nullptr);
    ~fKonsBedarf() override;

    // The opening: the lists as the tables stand, the product box, then the stock count and the
    // proposals rebuilt, and the lists and default suppliers again from the new tables.
    void Form_Load();

    // Which demand lines a list shows: fixed statements, the product code bound.
    enum class Lines { ActiveOrdered, Active, OfProduct, Products };
    void fill_bestandsliste(short selektiert, const QString& bart);
    void fill_bestellliste(Lines lines, short gridnummer, const QString& bart = QString());
    void fill_instliste();
    void fill_form();
    void showbest();
    void showinst();

    void Combo1_Change();
    void Combo1_Click() { Combo1_Change(); }
    void Command1_Click();
    void Command2_Click();
    void SSDBGrid1_SelChange();
    void senden_Click();

    // The product type of the product box's text: the text before " (", or the typed text.
    QString productType() const;

    // The proposal computation on a connection: empties `bestinst` and `besterf` and writes the new
    // lines, as one unit of work (a second workstation's rebuild waits for it).
    static void fill_form(db::Database& db);
    // Merges one demand line (priority 2, due tomorrow) into `besterf`; `menge` holds the merged
    // total afterwards. Inside fill_form it joins the rebuild's unit of work.
    static void Besterf_Kontrolle(QString& BGR, QString& KELL, QString& rh, QString& konsbart, short& menge, db::Database& db);
    // Enters every product of `bestinst`-less proposal lines and stock rows with its default supplier.
    static void assignDefaultSuppliers(db::Database& db);
    // The active proposal lines as the order list shows them, one text per line (its cells joined
    // by "|"), in the list's order.
    static QStringList activeProposalLines(db::Database& db);
    // What the order list showed: its lines and the highest order number read before them.
    struct ShownProposals {
        QStringList lines;
        long long highestBnr = 0;
    };
    // The order creation: one order per supplier of the active proposal lines, one position per
    // line, numbered after the highest existing order in one unit of work; the proposals stay.
    // With `shown`, the lines and the highest number are compared under the lock of besterf,
    // bestinst and b_header first: when the lines changed or an order was numbered since, nothing
    // is ordered and false is returned.
    static bool temp2best(db::Database& db, const ShownProposals* shown = nullptr);
    // The order letter of every unsent order; marks sent exactly the orders it printed, and only
    // after a print without error.
    static void bestBRIEF(const QString& bnr, db::Database& db);
    // The EDI order file: the unsent orders' positions appended to the open "BEST" file, or a new
    // file with its header records; the orders of the batch are marked sent in the same unit of
    // work that writes the batch, so a failed write leaves them unsent.
    static void bestEDI(db::Database& db);

    QTabWidget* SSIndexTab1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* Label1 = nullptr;  // description
    QLabel* Label4 = nullptr;  // shelf life
    QLabel* Label5 = nullptr;  // product code
    QLabel* Label9 = nullptr;  // crossmatch required
    DataGrid* SSDBGrid1 = nullptr;
    DataGrid* SSDBGrid2 = nullptr;
    DataGrid* SSDBGrid3 = nullptr;
    DataGrid* SSDBGrid4 = nullptr;
    DataGrid* SSDBGrid5 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* senden = nullptr;
    std::array<QRadioButton*, 5> Option1{};

    db::Database& database() { return db_; }

private:
    DataGrid* grid(short number) const;
    void refreshAfterChange();

    db::Database db_;
    ShownProposals shown_;
};

// Registers the screen (menu item konsbest); the registry's closing enables the item again.
void registerOrderScreens();

}  // namespace hemora
