// A stored analyser result line (R record, Windows-1252) as the result takeover reads it: field 4
// cut into its numbered components, then the site's result definitions naming the components the
// screens take. The first byte picks the component delimiter and the program test whose
// definitions apply; the rest is the line.
#include "FuzzTarget.h"

#include "core/AnsiFile.h"
#include "core/Db.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "instruments/InstrumentTables.h"
#include "instruments/astm/CASTMParser.h"
#include "instruments/astm/CASTMResultDetail.h"
#include "instruments/takeover/mod_astm.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <map>

namespace {

using namespace hemora;

// The definitions of the site: program test, component position, detail name.
struct Def {
    const char* test;
    double pos;
    const char* detail;
};
constexpr Def kDefs[] = {
    {"KP", 1, "KP_ERG"}, {"KP", 2, "KP_GRAD"}, {"KP", 4, "KP_KONTROLLE"},
    {"AB0", 1, "A"},     {"AB0", 2, "B"},      {"AB0", 3.0, "AB"},          {"AB0", 6, "CTL"},
    {"AKS", 2.6, "AKS_ZELLE"},  // a fraction is cut off: component 2
};
const char* const kTests[] = {"KP", "AB0", "AKS", "NONE"};

db::Database& database()
{
    static db::Database db = [] {
        const QString path = QDir(hemora::fuzz::homeFolder()).filePath(QStringLiteral("fuzz-astm-defs.db"));
        QFile::remove(path);
        db::Database d = db::Database::openSqlite(path, true);
        for (const QString& sql : schema::Catalog::tableStatements(schema::astmResultDefTable(), schema::Engine::SQLite))
            d.execute(sql);
        for (const Def& def : kDefs)
            d.execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail) VALUES (?, ?, ?)"),
                      {QString::fromLatin1(def.test), def.pos, QString::fromLatin1(def.detail)});
        return d;
    }();
    return db;
}

}  // namespace

HEMORA_FUZZ_TARGET(astm_result_components)
{
    if (size == 0) return;
    static const QString delims[] = {QStringLiteral("^"), QStringLiteral("\\"), QStringLiteral("^~")};
    // The start-up's delimiters come back afterwards: the replay runs other targets in this process.
    struct Restore {
        QString field = gAstmFieldDelim, component = gAstmComponentDelim;
        ~Restore()
        {
            gAstmFieldDelim = field;
            gAstmComponentDelim = component;
        }
    } restore;
    gAstmFieldDelim = QStringLiteral("|");
    gAstmComponentDelim = delims[data[0] % 3];
    const QString test = QString::fromLatin1(kTests[(data[0] / 3) % 4]);
    const QString line = fromAnsi(hemora::fuzz::bytes(data + 1, size - 1));

    QString value;
    CASTMWork::AnalyseResult(line, value);
    CASTMResultDetails components;
    CASTMResultDetail().FillResultDetail(line, components);
    // Every piece of field 4, empty ones included, numbered from 1; together they are the field.
    QStringList pieces;
    for (int i = 1; i <= components.Count(); ++i) {
        if (components.Item(i)->POSNR != QString::number(i)) std::abort();
        pieces << components.Item(i)->Result();
    }
    if (components.Count() != value.count(gAstmComponentDelim) + 1) std::abort();
    if (pieces.join(gAstmComponentDelim) != value) std::abort();
    // The line as a view (copied) and field 4 of a line cut once give the same components.
    CASTMResultDetails viewed, once;
    CASTMResultDetail().FillResultDetail(QStringView(line), viewed);
    CASTMResultDetail().FillResultDetailOfValue(CASTMWork::CASTMResultFields(line).F(4), once);
    for (const CASTMResultDetails* other : {&viewed, &once}) {
        if (other->Count() != components.Count()) std::abort();
        for (int i = 1; i <= components.Count(); ++i) {
            const QString mine = other->Item(i)->Result(), theirs = components.Item(i)->Result();
            if (mine != theirs || mine.isNull() != theirs.isNull()) std::abort();
        }
    }

    // A definition beyond the components is a message for the user, never a read past the list.
    CASTMResultDetails named;
    bool okay = false;
    mod_astm::ResultDetail2HemoraDetail(components, named, test, okay, database());
    std::map<long, QString> wanted;
    long highest = 0;
    for (const Def& def : kDefs)
        if (test == QLatin1String(def.test)) {
            const long pos = static_cast<long>(def.pos);
            wanted[pos] = QString::fromLatin1(def.detail);
            highest = std::max(highest, pos);
        }
    if (okay != (highest <= components.Count())) std::abort();
    int expected = 0;
    for (const auto& [pos, detail] : wanted) expected += pos <= components.Count() ? 1 : 0;
    // The definitions come in position order: every one up to the first beyond the list is named.
    if (named.Count() != expected) std::abort();
    for (int i = 1; i <= named.Count(); ++i) {
        const auto c = named.Item(i);
        const auto w = wanted.find(c->POSNR.toLong());
        if (w == wanted.end() || w->second != c->HemoraDetail) std::abort();
    }
}
