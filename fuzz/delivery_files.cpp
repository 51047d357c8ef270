// A blood supplier's delivery file read by the receipt's readers (`delivery::NstobDeliveryFile`,
// `IsbtDeliveryFile`, `FixedPositionDeliveryFile`): the first byte picks the format (0 fixed
// position, 1 NSTOB, 2 ISBT 128 V2.2, by its value modulo 3), the rest is the file. The lookups
// know a few products and one autologous donor. Every accepted unit carries a real expiry date in
// both the reader's and the table's form, a position in its file's order and its unit number whole
// but for a donation number's flag characters, with no control character in it; a malformed header
// ends only in the line count's overflow (error 6).
#include "FuzzTarget.h"

#include "core/HemoraError.h"
#include "data/Module8_checks.h"
#include "units/DeliveryFiles.h"

#include <QDate>

#include <cstdlib>

HEMORA_FUZZ_TARGET(delivery_files)
{
    using namespace hemora;
    if (size == 0) return;
    const int format = data[0] % 3;
    const QByteArray file = hemora::fuzz::bytes(data + 1, size - 1);
    delivery::Lookups l;
    l.productByCode = [](const QString& code) -> std::optional<delivery::Product> {
        if (code == QLatin1String("42") || code == QLatin1String("E0001")) return delivery::Product{QStringLiteral("EK"), QStringLiteral("Erythrozyten")};
        if (code == QLatin1String("5") || code == QLatin1String("T0002")) return delivery::Product{QStringLiteral("TK "), QStringLiteral("Thrombozyten ")};
        return std::nullopt;
    };
    l.blutartOf = [](const QString& code) {
        return code == QLatin1String("E0001") || code == QLatin1String("DOCTA") ? QStringLiteral("EK") : QStringLiteral("NOFOUND");
    };
    l.bezeichnungOf = [](const QString& bart) { return bart == QLatin1String("EK") ? QStringLiteral("Erythrozyten") : QStringLiteral("NOFOUND"); };
    l.patients = [](const QString& name, const QString& vorname, const QString& gebdat) {
        if (name == QLatin1String("Eigen") && vorname == QLatin1String("Erna") &&
            (gebdat == QLatin1String("1960.02.01") || gebdat == QLatin1String("01.02.1960")))
            return QStringList{QStringLiteral("22222222")};
        return QStringList{};
    };
    l.normaliseKnr = [](const QString& knr) {
        const Module8::KnrText t = Module8::tstknrText(knr, QString());
        return delivery::KnrCheck{t.knr, t.tooShort, t.refusal};
    };
    delivery::Reading r;
    try {
        r = format == 0 ? delivery::FixedPositionDeliveryFile(file, l)
            : format == 1 ? delivery::NstobDeliveryFile(file, l)
                          : delivery::IsbtDeliveryFile(file, l);
    } catch (const HemoraError& e) {
        if (e.number() != err::Overflow || format == 0) std::abort();
        return;
    }
    int last = 0;
    for (const delivery::Unit& u : r.units) {
        if (!QDate::fromString(u.abldat, QStringLiteral("dd.MM.yyyy")).isValid()) std::abort();
        if (u.position <= last) std::abort();
        last = u.position;
        if (u.bart.isEmpty() || u.bart == QLatin1String("NOFOUND")) std::abort();
        // A donation number loses only its data identifier and flag characters; any other longer
        // number is another unit's and stays whole.
        if (format == 2 && u.knr.size() != 13) std::abort();
        if (format == 1 && u.knr.size() > 13 && Module8::isbtDin(u.knr).kind == Module8::DinReading::Din) std::abort();
        if (format == 2 && u.prod2.size() > 10) std::abort();
        if (!u.prod6.isEmpty() && u.prod6 != QLatin1String("22222222")) std::abort();
        for (const QChar c : u.knr)
            if (c.category() == QChar::Other_Control) std::abort();
    }
    for (const delivery::Message& m : r.messages)
        if (m.text.isEmpty()) std::abort();
}
