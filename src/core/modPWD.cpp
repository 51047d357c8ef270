/*
 * Builds the forms a password can take in a pcode row and compares a typed password with the
 * stored one. Verify chooses the form by the row's PWDV or by the look of the stored text: a hash
 * goes to libsodium, an older form is rebuilt from the typed text and compared as text. The older
 * forms work on the one-byte codes from toAnsi, the hash on UTF-8. Verify writes nothing;
 * StoreHash is a separate step that the caller takes after a match.
 */
#include "core/modPWD.h"

#include "core/AnsiFile.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"

#include <sodium.h>

using namespace hemora;

namespace modPWD {

namespace {
// The constants of the two old forms (one-byte codes).
constexpr int kWrap = 255;       // subtracted from a version-1 sum above 255
constexpr int kCap = 200;        // version 2: codes above it become it
constexpr int kQuoteSubst = '#'; // version 2: written in place of a single quote

QString fromCodes(const QByteArray& codes) { return fromAnsi(codes); }

void ensureSodium()
{
    // The static makes the initialisation run once per process. sodium_init returns 1 when the
    // library was already initialised, so that counts as ready too.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw HemoraError(err::InternalError, QStringLiteral("libsodium nicht verfügbar"));
}
}  // namespace

// Positions count from 1. With three key codes, position 7 becomes 4, then 1, and so gives the
// first code. An empty key must throw, because subtracting 0 would never end the loop.
short PwdKeyAt(qint32 position, const QVector<short>& keyCodes)
{
    const qint32 n = keyCodes.size();
    if (n == 0) throw HemoraError(err::SubscriptOutOfRange);
    while (position > n) position -= n;
    return keyCodes.at(position - 1);
}

short PwdShiftChar(short charCode, short keyCode)
{
    // 200 + 100 gives 300 and becomes 45, while a sum of exactly 255 stays. Two byte codes add up
    // to at most 510, so the result fits in one byte again.
    const int sum = charCode + keyCode;
    return static_cast<short>(sum > 255 ? sum - kWrap : sum);
}

QString PwdFormV1(const QString& text, const QString& key)
{
    const QByteArray t = toAnsi(text);
    const QByteArray k = toAnsi(key);
    QVector<short> keyCodes;
    keyCodes.reserve(k.size());
    // The step through unsigned char keeps codes above 127 positive where char is signed.
    for (char c : k) keyCodes.append(static_cast<short>(static_cast<unsigned char>(c)));
    QByteArray out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const short c = static_cast<unsigned char>(t.at(i));
        const short s = PwdShiftChar(c, PwdKeyAt(static_cast<qint32>(i + 1), keyCodes));
        out.append(static_cast<char>(static_cast<unsigned char>(s)));
    }
    return fromCodes(out);
}

// Raises each code by the length of the text without its trailing blanks: "ab" (97, 98) becomes
// 99, 100. A quote becomes "#" without a shift, and a code above 200 becomes 200. Different texts
// can therefore end in the same form, and the form can't be turned back.
void PwdFormV2Apply(QString& text)
{
    const QByteArray t = toAnsi(hemora::vb::rtrim(text));
    const int n = static_cast<int>(t.size());
    QByteArray out;
    out.reserve(n);
    for (char ch : t) {
        const int c = static_cast<unsigned char>(ch);
        int r;
        if (c > kCap) r = kCap;
        else if (c == '\'') r = kQuoteSubst;
        else r = c + n;
        // A shifted code past the byte range has no character of its own: it takes the cap.
        if (r > 255) r = kCap;
        out.append(static_cast<char>(static_cast<unsigned char>(r)));
    }
    text = fromCodes(out);
}

QString PwdFormV2(const QString& text)
{
    QString copy = text;
    PwdFormV2Apply(copy);
    return copy;
}

void MigratePwdV2(const QString& password, const QString& name, db::Database& db)
{
    const QString sql = QStringLiteral("select * from pcode where NAME = ? and passwort = ? and aktiv = -1 order by CODE");
    // Tells whether an active row of that name holds the given form, even if that row is then
    // skipped. The plain password is tried only when the version-1 form found no row.
    auto pass = [&](const QString& form) {
        db::Recordset rs = db.query(sql, {hemora::vb::trim(name), hemora::vb::trim(form)});
        const bool found = !rs.isEOF();
        for (; !rs.isEOF(); rs.MoveNext()) {
            // A row with a PWDV already has its form named; shifting it again would spoil it.
            if (!hemora::vb::rtrim(rs.text(QStringLiteral("PWDV"))).isEmpty()) continue;
            db.executePassThrough(QStringLiteral("update pcode set passwort = ?, PWDV = '2' where CODE = ?"),
                                  {hemora::vb::rtrim(PwdFormV2(password)), rs.field(QStringLiteral("CODE"))});
        }
        return found;
    };
    if (!pass(PwdFormV1(password, password))) pass(password);
}

QString ComparisonForm(const QString& password)
{
    // The order matters, since version 2 works on the result of version 1. With both on, "ab"
    // becomes 194, 196 and then 196, 198.
    QString form = password;
    if (settings::integer(QStringLiteral("PWD_V1")) == 1) form = PwdFormV1(form, form);
    if (settings::integer(QStringLiteral("PWD_V2")) == 1) form = PwdFormV2(form);
    return form;
}

QString HashPassword(const QString& password)
{
    ensureSodium();
    const QByteArray utf8 = hemora::vb::trim(password).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The result holds the salt and the cost parameters as well. Two calls with the same password
    // therefore give different texts, and only crypto_pwhash_str_verify can compare them.
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw HemoraError(err::OutOfMemory);
    return QString::fromLatin1(out);
}

bool IsHash(const QString& stored) { return stored.startsWith(QLatin1String("$argon2id$")); }

Match Verify(const QString& typed, const QString& stored, const QString& pwdv)
{
    const QString have = hemora::vb::rtrim(stored);
    if (have.isEmpty()) return Match::No;
    const QString scheme = hemora::vb::trim(pwdv);
    // The marker or the prefix is enough to take the hash path, so a hash without its PWDV is
    // still checked as one. A row marked "3" without the prefix matches nothing and is never
    // compared as an old form.
    if (scheme == QLatin1String(kHashScheme) || IsHash(have)) {
        if (!IsHash(have)) return Match::No;
        ensureSodium();
        const QByteArray utf8 = hemora::vb::trim(typed).toUtf8();
        const QByteArray hash = have.toLatin1();
        return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0
                   ? Match::Hash
                   : Match::No;
    }
    auto same = [&](const QString& form) { return !form.isEmpty() && hemora::vb::rtrim(form) == have; };
    const bool v1 = settings::integer(QStringLiteral("PWD_V1")) == 1;
    const bool v2 = settings::integer(QStringLiteral("PWD_V2")) == 1;
    // Stays false for a PWDV other than "1", "2" or blank.
    bool ok = false;
    if (scheme == QLatin1String("2")) ok = same(PwdFormV2(typed)) || (v1 && same(PwdFormV2(PwdFormV1(typed, typed))));
    else if (scheme == QLatin1String("1")) ok = same(PwdFormV1(typed, typed));
    else if (scheme.isEmpty())
        // The site's comparison form; with version 2 on, also the rows the old migration had not
        // yet rewritten (version-1 form or plain).
        ok = same(ComparisonForm(typed)) || (v2 && (same(hemora::vb::trim(PwdFormV1(typed, typed))) || same(hemora::vb::trim(typed))));
    return ok ? Match::Legacy : Match::No;
}

void StoreHash(db::Database& db, const QVariant& code, const QString& password)
{
    // Form and marker change in one statement, so they can't disagree.
    db.execute(QStringLiteral("update pcode set passwort = ?, PWDV = ? where CODE = ?"),
               {HashPassword(password), QString::fromLatin1(kHashScheme), code});
}

}  // namespace modPWD
