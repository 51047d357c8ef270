/*
 * Parses the supplier's XML messages into a flat element tree, maps the codes found there to local
 * ones through SQL lookups, and queues outgoing messages. A delivery note runs from loadXML
 * through selectNodes and childText to one lookup per code, and the results are shown in message
 * boxes, not stored. Statement heads come from one catalogue, and callers append their own
 * conditions with bound values. Most errors go to the caller as HemoraError; the product lookup
 * and the queue insert record theirs in the error number and text that the object keeps between
 * calls.
 */
#include "units/cDBRedline.h"

#include "core/Clock.h"
#include "core/HemoraError.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

using namespace hemora;

namespace hemora::redline {

// Builds the tree in one pass: `current` is the innermost open element, and each node notes which
// slice of texts_ was added between its start and end tag. For <a>x<b>y</b>z</a> the texts are x,
// y, z; a holds the range 0 to 3 and b the range 1 to 2, so the text of a is "xyz".
bool XmlDoc::loadXML(const QString& xml)
{
    nodes_.clear();
    texts_.clear();
    QXmlStreamReader r(xml);
    // Element names as written: the messages carry no namespace.
    r.setNamespaceProcessing(false);
    int current = -1;
    bool root = false;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            Node n;
            n.name = r.name().toString();
            n.parent = current;
            n.firstText = n.endText = int(texts_.size());
            // The index is taken before the push and nodes are linked by index, never by pointer,
            // because push_back may move the whole vector.
            const int index = int(nodes_.size());
            nodes_.push_back(std::move(n));
            if (current >= 0) nodes_[size_t(current)].children.push_back(index);
            current = index;
            root = true;
            break;
        }
        // Closing an element fixes the end of its text range and makes its parent current again;
        // after the root closes, current is back at -1 and later characters are ignored.
        case QXmlStreamReader::EndElement:
            if (current >= 0) {
                nodes_[size_t(current)].endText = int(texts_.size());
                current = nodes_[size_t(current)].parent;
            }
            break;
        case QXmlStreamReader::Characters:
            if (current >= 0) texts_ << r.text().toString();
            break;
        // The document type is read over: nothing is validated, and an entity it declares outside
        // the message stays an unresolved reference that adds no text and fetches nothing.
        default:
            break;
        }
    }
    // A parse error can come after many good elements. The half-built tree is dropped, so a query
    // after a failed load finds nothing.
    if (r.hasError() || !root) {
        nodes_.clear();
        texts_.clear();
        return false;
    }
    return true;
}

// Walks the path one name at a time, keeping the set of elements that match so far. Empty parts
// are skipped, so "/a//b" means the same as "a/b", and an empty path finds nothing.
std::vector<int> XmlDoc::selectNodes(const QString& path, int from) const
{
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::vector<int> found;
    if (names.isEmpty()) return found;
    if (from < 0) {
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (nodes_[i].name == names.first()) found.push_back(int(i));
    } else {
        for (int c : nodes_.at(size_t(from)).children)
            if (nodes_[size_t(c)].name == names.first()) found.push_back(c);
    }
    // The sort matters when matched elements lie inside each other. In <a><a><b/></a><b/></a> the
    // nodes are 0 to 3; for "a/b" the outer a yields node 3 first and the inner a then yields node
    // 2, and sorting restores 2, 3.
    for (qsizetype step = 1; step < names.size(); ++step) {
        std::vector<int> next;
        for (int n : found)
            for (int c : nodes_[size_t(n)].children)
                if (nodes_[size_t(c)].name == names.at(step)) next.push_back(c);
        // Nodes are numbered in document order; a node has one parent, so none comes twice.
        std::sort(next.begin(), next.end());
        found = std::move(next);
    }
    return found;
}

int XmlDoc::selectSingleNode(const QString& path, int from) const
{
    const std::vector<int> all = selectNodes(path, from);
    return all.empty() ? -1 : all.front();
}

// Needs a valid index: -1 becomes a huge unsigned value and at() throws. Only the outer ends are
// trimmed; white space between child elements stays in the result.
QString XmlDoc::text(int node) const
{
    const Node& n = nodes_.at(size_t(node));
    QString all;
    for (int i = n.firstText; i < n.endText; ++i) all += texts_.at(i);
    return all.trimmed();
}

QString childText(const XmlDoc& doc, int node, const QString& path)
{
    // A negative node must not reach selectSingleNode, which would take it as "search the whole
    // document" and could return a like-named element from elsewhere. An element that exists but
    // is empty gives an empty text, not an error.
    const int child = node < 0 ? -1 : doc.selectSingleNode(path, node);
    if (child < 0) throw HemoraError(err::ObjectNotSet);
    return doc.text(child);
}

}  // namespace hemora::redline

QString cDBHemoraGetSQLString::GetSQLString(const QString& sSeek) const
{
    // Keys must be written in upper case here, because only the sought key is converted. The
    // eleven columns of REDLINETRM_INSERT are filled by position from the value list in
    // InsertRedlineTRM, so both must change together.
    static const std::pair<const char*, const char*> kTexts[] = {
        {"RK2HMRAK_ALL", "select HMRAK, RKAK, BEST, LIEF, werein from RK2HMRAK "},
        {"RK2HMRBGR_ALL", "select HMRBGR, RKBGR, BEST, LIEF, werein from RK2HMRBGR "},
        {"RK2HMRKELL_ALL", "select HMRKell, RKKell, BEST, LIEF, werein from RK2HMRKell "},
        {"RK2HMRPHAENOTYP_ALL", "select HMRTyp, RKTyp, BEST, LIEF, werein from RK2HMRPHAENOTYP "},
        {"RK2HMRPRODUKT_ALL", "select HMRProdukt, RKProdukt, Characteristics, BEST, LIEF, werein from RK2HMRProdukt "},
        {"RK2HMRRHFAKTOR_ALL", "select HMRRHFak, RKRHFak, BEST, LIEF, werein from RK2HMRRHFaktor "},
        {"RKCHARACTERISTICS_ALL", "select RKCharacteristic, werein from RKCharacteristics "},
        {"RKPRODUKTE_ALL", "select RKProdukt, werein from RKProdukte "},
        {"REDLINETRM_ALL",
         "select PKInt,PNR,AUFNAHME,BART,KNR,STATUS,NEUDATUM,SENDEDATUM,NEUWEREIN,SENDEWEREIN,AKTIV from REDLINETRM "},
        {"REDLINETRM_INSERT",
         "INSERT INTO REDLINETRM (PKInt,PNR,AUFNAHME,BART,KNR,STATUS,NEUDATUM,SENDEDATUM,NEUWEREIN,SENDEWEREIN,AKTIV) VALUES "},
    };
    const QString key = sSeek.toUpper();
    for (const auto& [k, text] : kTexts)
        if (key == QLatin1String(k)) return QString::fromLatin1(text);
    return QStringLiteral("NOSTRING");
}

cDBHemoraGetSQLString& cDBRedline::sql()
{
    if (!sql_) sql_ = std::make_unique<cDBHemoraGetSQLString>();
    return *sql_;
}

namespace {

// A column read into a text: NULL cannot be, as the system's assignment to a text failed (94).
QString notNull(const db::Recordset& rs, const QString& column)
{
    const QVariant v = rs.field(column);
    if (v.isNull()) throw HemoraError(err::InvalidUseOfNull);
    return v.toString();
}

}  // namespace

// Shared by the five plain code lookups. The column names are constants of those callers and go
// into the statement text, while the code itself is bound as a parameter. Trailing blanks of the
// code are cut first, but its case is kept, unlike in GetHMRProdukt.
QString cDBRedline::simpleLookup(const char* key, const char* codeColumn, const char* localColumn, const QString& code,
                                 db::Database& db)
{
    const QString column = QString::fromLatin1(codeColumn);
    db::Recordset rs = db.query(sql().GetSQLString(QString::fromLatin1(key)) + QStringLiteral("where ") + column +
                                    QStringLiteral(" = ? order by ") + column,
                                {vb::rtrim(code)});
    QString result = QStringLiteral("NOFOUND");
    // With several rows for one code the last one read wins. A NULL local code raises error 94
    // instead of giving an empty text.
    for (; !rs.isEOF(); rs.MoveNext()) result = notNull(rs, QString::fromLatin1(localColumn));
    return result;
}

QString cDBRedline::GetHMRAK(const QString& sRKAK, db::Database& db)
{
    return simpleLookup("RK2HMRAK_ALL", "RKAK", "HMRAK", sRKAK, db);
}

QString cDBRedline::GetHMRRHFormel(const QString& sRKRhFormel, db::Database& db)
{
    return simpleLookup("RK2HMRPHAENOTYP_ALL", "RKTyp", "HMRTyp", sRKRhFormel, db);
}

QString cDBRedline::GetHMRRHFaktor(const QString& sRKRHFaktor, db::Database& db)
{
    return simpleLookup("RK2HMRRHFAKTOR_ALL", "RKRHFak", "HMRRHFak", sRKRHFaktor, db);
}

QString cDBRedline::GetHMRKell(const QString& sRKKell, db::Database& db)
{
    return simpleLookup("RK2HMRKELL_ALL", "RKKell", "HMRKell", sRKKell, db);
}

QString cDBRedline::GetHMRBGR(const QString& sRKBGR, db::Database& db)
{
    return simpleLookup("RK2HMRBGR_ALL", "RKBGR", "HMRBGR", sRKBGR, db);
}

// Works in two stages: collect the local products mapped from the supplier's product, then take
// the first, in HMRProdukt order, whose rows fit the characteristics. For a unit with A and B, a
// candidate with the single row A fails on the count, one with A and C fails on C, and one with A
// and B is taken.
QString cDBRedline::GetHMRProdukt(const QString& sRKProdukt, const QStringList& cRKCharacteristics, db::Database& db)
{
    QString result = QStringLiteral("NOFOUND");
    try {
        const QString code = vb::rtrim(sRKProdukt.toUpper());
        const QString head = sql().GetSQLString(QStringLiteral("RK2HMRPRODUKT_ALL"));
        db::Recordset all = db.query(head + QStringLiteral("where RKProdukt = ? order by HMRProdukt"), {code});
        QStringList candidates;
        for (; !all.isEOF(); all.MoveNext()) {
            const QString produkt = notNull(all, QStringLiteral("HMRProdukt"));
            // Comparing with the last entry is enough to drop duplicates, because the query sorts
            // by HMRProdukt and equal values arrive together.
            if (candidates.isEmpty() || candidates.last() != produkt) candidates << produkt;
        }
        QStringList names;
        for (const QString& n : cRKCharacteristics) names << n.toUpper();
        for (const QString& candidate : candidates) {
            db::Recordset rows = db.query(head + QStringLiteral("where RKProdukt = ? and HMRProdukt = ?"), {code, candidate});
            // Since zero rows are refused too, a unit without characteristics never matches a
            // product and gives "NOFOUND".
            if (rows.RecordCount() != names.size() || rows.RecordCount() == 0) continue;
            bool all_found = true;
            for (; !rows.isEOF(); rows.MoveNext())
                if (!names.contains(notNull(rows, QStringLiteral("Characteristics")).toUpper())) {
                    all_found = false;
                    break;
                }
            if (all_found) {
                result = candidate;
                break;
            }
        }
        // Reached without a match as well: "NOFOUND" with IsError false means that no product
        // fits, while with IsError true the lookup itself failed.
        errorNumber_ = 0;
        return result;
    } catch (const HemoraError& e) {
        // IsError tests the number alone, so an error that carries number 0 is recorded as
        // InternalError to remain visible.
        errorNumber_ = e.number() != 0 ? e.number() : long(err::InternalError);
        errorText_ = e.description();
        return QStringLiteral("NOFOUND");
    }
}

// Text that does not parse is not reported apart: it yields six empty values, and the empty action
// code then raises TypeMismatch. A message that parses but has no Acknowledgement raises error 91
// through childText.
double cDBRedline::ReadXMLACK(const QString& sXML)
{
    redline::XmlDoc doc;
    static const char* const kElements[] = {"ErrorIndicator", "ErrorCode", "ErrorText", "ErrorCodeMeaning", "ActionCode",
                                            "ActionCodeMeaning"};
    QStringList values;
    if (doc.loadXML(sXML)) {
        const int ack = doc.selectSingleNode(QStringLiteral("RedlineMessage/Acknowledgement"));
        for (const char* element : kElements) values << redline::childText(doc, ack, QString::fromLatin1(element));
    } else {
        for (int i = 0; i < 6; ++i) values << QString();
    }
    bool ok = false;
    const double action = values.at(4).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(action)) throw HemoraError(err::TypeMismatch);
    platform::MsgBox(values.join(QStringLiteral(" - ")), platform::vbOKOnly);
    return action;
}

// All units are read and mapped before the first box appears, so an error in a later unit leaves
// nothing half shown. A note without items still returns true.
bool cDBRedline::ReadXMLKons(const QString& sXML, db::Database& db1)
{
    redline::XmlDoc doc;
    if (!doc.loadXML(sXML)) return false;
    cRK2HMRKonss units;
    for (int item : doc.selectNodes(QStringLiteral("RedlineMessage/DeliveryNote/IssuedItem/BloodComponents/Item"))) {
        auto kons = std::make_shared<cRK2HMRKons>();
        kons->RKProductCode = redline::childText(doc, item, QStringLiteral("ProductCode"));
        kons->RKKonsAblDat = redline::childText(doc, item, QStringLiteral("ExpiryTime"));
        kons->RKKonsBGR = redline::childText(doc, item, QStringLiteral("BloodGroup"));
        kons->RKKonsCrossed = redline::childText(doc, item, QStringLiteral("Crossed"));
        kons->RKKonsKommentar = redline::childText(doc, item, QStringLiteral("Comment"));
        kons->RKKonsNr = redline::childText(doc, item, QStringLiteral("BCId"));
        kons->RKKonsRhFaktor = redline::childText(doc, item, QStringLiteral("Rhesus"));
        QStringList names;
        for (int c : doc.selectNodes(QStringLiteral("Characteristics/Characteristic"), item)) {
            cRKKonsCharacteristic characteristic;
            characteristic.Characteristic = redline::childText(doc, c, QStringLiteral("Name"));
            kons->RKCharackteristics->Add(characteristic);
            names << characteristic.Characteristic;
        }
        // Errors in the blood group and rhesus lookups leave this method. An error in the product
        // lookup does not: the unit goes on with "NOFOUND", and the next unit's lookup sets or
        // clears the recorded error again.
        kons->HMRBGR = GetHMRBGR(kons->RKKonsBGR, db1);
        kons->HMRRhesus = GetHMRRHFaktor(kons->RKKonsRhFaktor, db1);
        kons->HMRProdukt = GetHMRProdukt(kons->RKProductCode, names, db1);
        units.Add(kons);
    }
    for (const cRK2HMRKons& kons : units) {
        QString text = kons.RKProductCode + QStringLiteral(" - ") + kons.RKKonsNr + QStringLiteral(" - ") + kons.HMRProdukt +
                       QStringLiteral("---") + QStringLiteral(" --- ");
        for (const cRKKonsCharacteristic& c : *kons.RKCharackteristics) text += c.Characteristic + QStringLiteral(" / ");
        platform::MsgBox(text, platform::vbOKOnly);
    }
    return true;
}

void cDBRedline::InsertRedlineTRM(const QString& sPNR, const QString& sAufnahme, const QString& sbart, const QString& sknr,
                                  const QString& sNeuwerein, db::Database& db1)
{
    const QString statement = sql().GetSQLString(QStringLiteral("REDLINETRM_INSERT")) + QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?)");
    // Read once, so that PKInt and NEUDATUM carry the same moment. It counts whole seconds: the
    // same unit queued twice within one second gets the same PKInt.
    const QString moment = clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    bool ok = false;
    // Checked outside the try block, so a user number that is empty or not numeric raises to the
    // caller, whereas a failed insert is only recorded. A fraction is rounded below, 12.5 to 13.
    const double werein = sNeuwerein.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(werein)) throw HemoraError(err::TypeMismatch);
    const db::Params values{sPNR + sAufnahme + sbart + sknr + moment,
                            sPNR,
                            sAufnahme,
                            sbart,
                            sknr,
                            QStringLiteral("NEU"),
                            moment,
                            QStringLiteral(""),
                            qlonglong(std::llround(werein)),
                            0,
                            -1};
    try {
        // Straight on the caller's connection, not through the statement executor: no retry.
        db1.executePassThrough(statement, values);
    } catch (const HemoraError& e) {
        errorNumber_ = e.number() != 0 ? e.number() : long(err::InternalError);
        errorText_ = e.description();
    }
}
