#include "data/LookupSettings.h"

#include <QHash>
#include <mutex>

namespace hemora::lookups {

namespace {

struct Default {
    const char* key;
    QVariant value;
};

// Built-in defaults of the keys read by the lookups, summaries and checks.
const QList<Default>& defaults()
{
    static const QList<Default> list = {
        // dates
        {"KIND_TAGE", 365},
        // unit numbers
        {"KONS_DELIMITER", QStringLiteral(".")},
        {"KONS_ELIMINATOR", QString()},
        {"KONS_DELIMITER_INSERT", 0},
        {"KONS_DELIMITER_POS", 8},
        {"LS_LIEFERANT", QString()},
        {"SQL_DELI1", QStringLiteral("%")},
        // blood-group lookups
        {"DW4POS", 0},
        // antibody summary
        {"POS_AK_SUCHTEST_ANZEIGE", 0},
        {"ONLY_LAST_AK_BEI_AUSDRUCK", 0},
        // patient history and master-data info
        {"BEFUND_LINDGAU", 0},
        {"AKINFO4PATEIN", 0},
        {"ERSATZTEXT_4_AKIRREGULAER_SCREEN", QString()},
        {"PATAUF_AKTEXTVERS", 0},
        {"LAST_AKSVERSION", 0},
        {"KREUZBLUT", 0},
        {"KONS_AUSGABE_ANZEIGE", 0},
        {"DISPLAY_BLUTGRUPPE", 0},
        {"DWLANG", 0},
        {"HEMORA_TESTMODUS", 0},
        // identity lookups
        {"EB_PLASMATRENNUNG", 0},
        // admission and day numbers
        {"ASTM", 0},
        {"AUTOVUE_PATNRTYP", 0},
        {"ASTMORTHOPNR_IST_KISNR", 0},
        {"KONSBEGLEITSCHEIN_AZ_TAGESNUMMER", QStringLiteral("TAGESNUMMER")},
        {"KONSAL_AZ_TAGESNUMMER", QStringLiteral("NO")},
        // stations
        {"EXTERNES_HAUS", 0},
        {"EXTERNES_HAUS_NAME_TABELLE", 0},
        // blood-group plausibility and withdrawal
        {"BGRNB_OVERWRITE", 1},
        {"BGR_TEST_TO_STAMM", 1},
        {"BGR_TEST_TO_STAMM_LEN", 3},
        {"BGR_TEST_LEN", 10},
        {"BGR_2_CHECK_TOTAL_LENGTH", -1},
        {"BGR_1_UND_2_UNGLEICH_LANG", 0},
        {"BGR_KONTROLLE_ANZ_EINGABEN", 2},
        {"RHPOSNEG", 0},
        {"CHECKPAT4SGPDETAIL", 0},
        {"BGR_LANG4AUTOMAT", 0},
        {"ORTHO_AUTOVIEW", 0},
        {"ORTHO_BGRLANGWITHRHFO", 0},
        {"KIND_ORTHO", 0},
        {"PATSTAMMBGRLEEREN_BEI_0001_UND_UNGLEICHER_BGR", 0},
        {"BGRCHECK_NOTOK_AKS_NICHT_SPEICHERN", 0},
        {"BGR_ARBPL_DRUCK_BEI_NICHTÜBEREINSTIMMUNG", 1},
        {"WRITEARBLISTE4RESETBGR", 0},
        // request bookkeeping
        {"MEHRFACHKREUZEN", 0},
        {"SAP_KONS_MELDUNG", 0},
    };
    return list;
}

std::mutex& guard()
{
    static std::mutex m;
    return m;
}

QHash<QString, QVariant>& values()
{
    static QHash<QString, QVariant> map = [] {
        QHash<QString, QVariant> m;
        for (const Default& d : defaults()) m.insert(QString::fromUtf8(d.key), d.value);
        return m;
    }();
    return map;
}

std::function<QDateTime()>& clock()
{
    static std::function<QDateTime()> c;
    return c;
}

}  // namespace

int num(const char* key)
{
    std::lock_guard lock(guard());
    return values().value(QString::fromUtf8(key).toUpper()).toInt();
}

QString text(const char* key)
{
    std::lock_guard lock(guard());
    return values().value(QString::fromUtf8(key).toUpper()).toString();
}

void set(const QString& key, const QVariant& value)
{
    std::lock_guard lock(guard());
    values().insert(key.trimmed().toUpper(), value);
}

void resetSettings()
{
    std::lock_guard lock(guard());
    QHash<QString, QVariant>& m = values();
    m.clear();
    for (const Default& d : defaults()) m.insert(QString::fromUtf8(d.key), d.value);
}

QDateTime now()
{
    return clock() ? clock()() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setClockForTest(std::function<QDateTime()> c)
{
    clock() = std::move(c);
}

}  // namespace hemora::lookups
