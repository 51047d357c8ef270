// The blood supplier's XML messages and the site's mapping of its codes: the reader of delivery
// notes and acknowledgements, the lookups from the supplier's codes (RK...) to the local ones
// (HMR...), the record and collection classes of the mapping tables and of a delivered unit, the
// catalogue of statement texts, and the queue of transfusion messages for the supplier (REDLINETRM).
#pragma once
#include "core/Db.h"
#include "core/KeyedList.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace hemora::redline {

// A message as a tree of elements. The document type is never processed (no validation, no
// external entity fetched or expanded); the tree is flat, so no nesting depth recurses.
class XmlDoc {
public:
    // False for text that does not parse as XML.
    bool loadXML(const QString& xml);
    // Every element of `path` (names apart by "/"), the first name found anywhere in the document
    // (XPath "//a/b/c"), in document order. From an element (`from` >= 0) the path is relative.
    std::vector<int> selectNodes(const QString& path, int from = -1) const;
    // The first of those; -1 when none.
    int selectSingleNode(const QString& path, int from = -1) const;
    // The element's text and that of all elements below it, in document order, trimmed as the
    // system's parser gave it (white space around the text is not kept).
    QString text(int node) const;

private:
    struct Node {
        QString name;
        int parent = -1;
        std::vector<int> children;
        int firstText = 0, endText = 0;  // range in texts_
    };
    std::vector<Node> nodes_;
    QStringList texts_;
};

// The child element's text; a missing child is error 91 (the object was never set).
QString childText(const XmlDoc& doc, int node, const QString& path);

}  // namespace hemora::redline

template <class T>
class cRedlineCollection : public hemora::KeyedCollection<T> {
public:
    // Stores the record at the end, under sKey when it is not empty (a key held already raises 457).
    std::shared_ptr<T> Add(std::shared_ptr<T> record, const QString& sKey = QString()) { return this->list_.add(record, sKey); }
    std::shared_ptr<T> Add(const T& record, const QString& sKey = QString())
    {
        return this->list_.add(std::make_shared<T>(record), sKey);
    }
};

class cRK2HMRAK {
public:
    QString WEREIN, LIEF, BEST, RKAK, HMRAK;
};
class cRK2HMRBGR {
public:
    QString WEREIN, LIEF, BEST, RKBGR, HMRBGR;
};
class cRK2HMRKell {
public:
    QString WEREIN, LIEF, BEST, RKKell, HMRKell;
};
class cRK2HMRPhaenotyp {
public:
    QString WEREIN, LIEF, BEST, RKTyp, HMRTyp;
};
class cRK2HMRProdukt {
public:
    QString Characteristics, WEREIN, LIEF, BEST, RKProdukt, HMRProdukt;
};
class cRK2HMRRHFaktor {
public:
    QString WEREIN, LIEF, BEST, RKRHFak, HMRRHFak;
};
class cRKCharacteristics {
public:
    QString WEREIN, RKCharacteristic;
};
class cRKProdukte {
public:
    QString WEREIN, RKProdukt;
};
class cRKKonsCharacteristic {
public:
    QString Characteristic;
};

using cRK2HMRAKs = cRedlineCollection<cRK2HMRAK>;
using cRK2HMRBGRs = cRedlineCollection<cRK2HMRBGR>;
using cRK2HMRKells = cRedlineCollection<cRK2HMRKell>;
using cRK2HMRPhaenotyps = cRedlineCollection<cRK2HMRPhaenotyp>;
using cRK2HMRProdukts = cRedlineCollection<cRK2HMRProdukt>;
using cRK2HMRRHFaktors = cRedlineCollection<cRK2HMRRHFaktor>;
using cRKCharacteristicss = cRedlineCollection<cRKCharacteristics>;
using cRKProduktes = cRedlineCollection<cRKProdukte>;
using cRKKonsCharacteristics = cRedlineCollection<cRKKonsCharacteristic>;

// A delivered unit: the supplier's codes and the local codes mapped from them. It owns the list
// of its characteristics, empty when made.
class cRK2HMRKons {
public:
    cRK2HMRKons() : RKCharackteristics(std::make_shared<cRKKonsCharacteristics>()) {}
    // A copy owns a list of its own.
    cRK2HMRKons(const cRK2HMRKons& other) { *this = other; }
    cRK2HMRKons& operator=(const cRK2HMRKons& other)
    {
        if (this == &other) return *this;
        RKCharackteristics = std::make_shared<cRKKonsCharacteristics>(*other.RKCharackteristics);
        HMRRhesus = other.HMRRhesus;
        HMRBGR = other.HMRBGR;
        HMRProdukt = other.HMRProdukt;
        RKKonsKommentar = other.RKKonsKommentar;
        RKKonsCrossed = other.RKKonsCrossed;
        RKKonsAblDat = other.RKKonsAblDat;
        RKKonsNr = other.RKKonsNr;
        RKKonsRhFaktor = other.RKKonsRhFaktor;
        RKKonsBGR = other.RKKonsBGR;
        RKProductCode = other.RKProductCode;
        return *this;
    }
    std::shared_ptr<cRKKonsCharacteristics> RKCharackteristics;
    QString HMRRhesus, HMRBGR, HMRProdukt, RKKonsKommentar, RKKonsCrossed, RKKonsAblDat, RKKonsNr, RKKonsRhFaktor,
        RKKonsBGR, RKProductCode;
};
using cRK2HMRKonss = cRedlineCollection<cRK2HMRKons>;

// Fixed statement texts by key (without regard to case); each ends with a blank so that a caller
// appends its condition, order or value list. Any other key gives "NOSTRING". Records no errors.
class cDBHemoraGetSQLString {
public:
    QString ErrorText() const { return QString(); }
    bool IsError() const { return false; }
    QString GetSQLString(const QString& sSeek) const;
};

class cDBRedline {
public:
    QString ErrorText() const { return errorText_; }
    bool IsError() const { return errorNumber_ != 0; }

    // Reads an acknowledgement, shows its six values in one box and returns the action code. A
    // missing element or an action code that is no number raises before anything is shown.
    double ReadXMLACK(const QString& sXML);
    // Reads a delivery note, maps every unit's codes and shows one box per unit; False without a
    // box for text that does not parse. A missing element or a failed mapping raises, nothing shown.
    bool ReadXMLKons(const QString& sXML, hemora::db::Database& db1);

    // The local code of a supplier code, "NOFOUND" without a mapping row; errors go to the caller.
    QString GetHMRAK(const QString& sRKAK, hemora::db::Database& db);
    QString GetHMRRHFormel(const QString& sRKRhFormel, hemora::db::Database& db);
    QString GetHMRRHFaktor(const QString& sRKRHFaktor, hemora::db::Database& db);
    QString GetHMRKell(const QString& sRKKell, hemora::db::Database& db);
    QString GetHMRBGR(const QString& sRKBGR, hemora::db::Database& db);
    // The local product whose rows name exactly the unit's characteristics; "NOFOUND" otherwise.
    // Every error is recorded here (IsError, ErrorText) and gives "NOFOUND"; a success clears the number.
    QString GetHMRProdukt(const QString& sRKProdukt, const QStringList& cRKCharacteristics, hemora::db::Database& db);

    // Queues the transfusion message of one unit (status NEU). A failed insert is only recorded
    // here; a success leaves the error state as it was.
    void InsertRedlineTRM(const QString& sPNR, const QString& sAufnahme, const QString& sbart, const QString& sknr,
                          const QString& sNeuwerein, hemora::db::Database& db1);

private:
    cDBHemoraGetSQLString& sql();
    QString simpleLookup(const char* key, const char* codeColumn, const char* localColumn, const QString& code,
                         hemora::db::Database& db);

    long errorNumber_ = 0;
    QString errorText_;
    std::unique_ptr<cDBHemoraGetSQLString> sql_;
};
