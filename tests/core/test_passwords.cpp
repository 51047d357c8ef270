// Password forms: the two old forms of the system (kept to read rows that still hold them), their
// migration, and the argon2id hash that replaces them.
#include "core/Settings.h"
#include "core/SettingsLoad.h"
#include "core/StartupTables.h"
#include "core/modPWD.h"
#include "support/DbFixture.h"

using namespace hemora;

namespace {
// Puts the two version switches into a known state for one check. The defaults are loaded first
// and the two values set afterwards, so the values passed in are the ones in force.
void switches(int v1, int v2)
{
    Module10::syspara_defaults();
    settings::setInteger(QStringLiteral("PWD_V1"), static_cast<short>(v1));
    settings::setInteger(QStringLiteral("PWD_V2"), static_cast<short>(v2));
}
}  // namespace

TEST(PasswordForms, OldForms)
{
    // A null and an empty QString compare equal in Qt, so these three lines prove "no characters",
    // not "null".
    EXPECT_EQ(modPWD::PwdFormV1(QString(), QString()), QString());
    EXPECT_EQ(modPWD::PwdFormV2(QString()), QString());
    EXPECT_EQ(modPWD::PwdFormV2(QStringLiteral("   ")), QString());
    // Version 1: one character per character, blanks at the end included.
    EXPECT_EQ(modPWD::PwdFormV1(QStringLiteral("ab  "), QStringLiteral("ab  ")).size(), 4);
    // 130 is 0x82, which Windows-1252 maps to U+201A. A form built with QChar(130) would fail
    // here.
    EXPECT_EQ(modPWD::PwdFormV1(QStringLiteral("A"), QStringLiteral("A")), QString(QChar(0x201A)));  // 65 + 65 = 130, in the ANSI code page
    // Positions count from 1: 1, 2, 3 take the keys 1, 2, 3, position 4 starts over with 1, and
    // position 5 gives 2.
    EXPECT_EQ(modPWD::PwdKeyAt(5, {1, 2, 3}), 2);  // the key repeats from its start
    // A sum above 255 wraps by 255, not 256: 300 becomes 45, where a byte overflow would give 44.
    EXPECT_EQ(modPWD::PwdShiftChar(200, 100), 300 - 255);
    // Version 2: trailing blanks dropped, every character shifted by the length, a quote replaced.
    EXPECT_EQ(modPWD::PwdFormV2(QStringLiteral("ab  ")), QStringLiteral("cd"));
    // Length 3 turns a into d and c into f. The quote (39) would become 42 by a plain shift; the
    // expected # is 35, that is 32 + 3.
    EXPECT_EQ(modPWD::PwdFormV2(QStringLiteral("a'c")), QStringLiteral("d#f"));
    // With length 2 the codes would be 235 and 254; the cap makes both come out as the same
    // character.
    EXPECT_EQ(modPWD::PwdFormV2(QStringLiteral("aé")), modPWD::PwdFormV2(QStringLiteral("aü")));  // both above the cap
    // PwdFormV2 must leave its argument alone, while PwdFormV2Apply changes the string in place to
    // the same result.
    QString s = QStringLiteral("ab");
    const QString copy = modPWD::PwdFormV2(s);
    EXPECT_EQ(s, QStringLiteral("ab"));
    modPWD::PwdFormV2Apply(s);
    EXPECT_EQ(s, copy);
}

TEST(PasswordForms, ComparisonFormAndVerification)
{
    switches(0, 0);
    EXPECT_EQ(modPWD::ComparisonForm(QStringLiteral("abc")), QStringLiteral("abc"));
    // With both switches on the forms are chained: version 1 first, with the password as its own
    // key, then version 2 on that result.
    switches(1, 1);
    EXPECT_EQ(modPWD::ComparisonForm(QStringLiteral("abc")),
              modPWD::PwdFormV2(modPWD::PwdFormV1(QStringLiteral("abc"), QStringLiteral("abc"))));

    // The blanks around the text are not part of what is hashed: the table below matches this hash
    // with and without them.
    const QString hash = modPWD::HashPassword(QStringLiteral(" geheim "));
    EXPECT_TRUE(modPWD::IsHash(hash));
    // Because of the salt, equal passwords give different hashes, so a stored hash can be checked
    // only through Verify, not by comparing strings.
    EXPECT_NE(hash, modPWD::HashPassword(QStringLiteral("geheim")));  // salted
    EXPECT_FALSE(hash.contains(QStringLiteral("geheim")));
    struct Case { const char* typed; QString stored; const char* pwdv; int v1, v2; modPWD::Match expected; };
    // The mark in pwdv decides how the stored text is read: "3" as a hash, "2" and "1" as the old
    // forms even with both switches off. Without a mark, plain text matches, and a version-1 text
    // matches once either switch is on. Letter case counts throughout.
    const Case cases[] = {
        {"geheim", hash, "3", 0, 0, modPWD::Match::Hash},
        {"  geheim ", hash, "3", 0, 0, modPWD::Match::Hash},
        {"Geheim", hash, "3", 0, 0, modPWD::Match::No},
        {"geheim", QStringLiteral("geheim"), "", 0, 0, modPWD::Match::Legacy},
        {"geheim  ", QStringLiteral("geheim"), "", 0, 0, modPWD::Match::Legacy},
        {"Geheim", QStringLiteral("geheim"), "", 0, 0, modPWD::Match::No},
        {"geheim", QStringLiteral("geheim"), "3", 0, 0, modPWD::Match::No},  // a marked row holds a hash only
        {"geheim", modPWD::PwdFormV2(QStringLiteral("geheim")), "2", 0, 0, modPWD::Match::Legacy},
        {"geheim", modPWD::PwdFormV1(QStringLiteral("geheim"), QStringLiteral("geheim")), "1", 0, 0, modPWD::Match::Legacy},
        {"geheim", modPWD::PwdFormV1(QStringLiteral("geheim"), QStringLiteral("geheim")), "", 1, 0, modPWD::Match::Legacy},
        {"geheim", modPWD::PwdFormV1(QStringLiteral("geheim"), QStringLiteral("geheim")), "", 0, 1, modPWD::Match::Legacy},
        {"geheim", QStringLiteral("geheim"), "", 0, 1, modPWD::Match::Legacy},  // not yet migrated
        {"", QString(), "", 0, 0, modPWD::Match::No},                           // an empty stored form never matches
        {"x", QString(), "", 0, 0, modPWD::Match::No},
    };
    for (const Case& c : cases) {
        // Set anew for each row, so that no row is checked under the switches of the one before
        // it.
        switches(c.v1, c.v2);
        EXPECT_EQ(modPWD::Verify(QString::fromUtf8(c.typed), c.stored, QString::fromLatin1(c.pwdv)), c.expected)
            << c.typed << " / " << c.pwdv << " " << c.v1 << c.v2;
    }
}

namespace {
struct Migration : test::DbTest {
    void addTables(schema::Catalog& c) override { schema::addStartupTables(c); }
    // A null pwdv stores NULL, the state of a row without a mark. The default -1 for aktiv makes
    // the row active.
    void user(int code, const QString& name, const QString& stored, const QVariant& pwdv, int aktiv = -1)
    {
        db().execute(QStringLiteral("insert into pcode (CODE, NAME, passwort, PWDV, aktiv, LABEL) values (?, ?, ?, ?, ?, 2)"),
                     {code, name, stored, pwdv, aktiv});
    }
    // The result is dereferenced unchecked, so the row must exist.
    QString stored(int code) { return db().scalar(QStringLiteral("select passwort from pcode where CODE = ?"), {code})->toString(); }
    QString pwdv(int code) { return db().scalar(QStringLiteral("select PWDV from pcode where CODE = ?"), {code})->toString(); }
};
}  // namespace

TEST_P(Migration, OldMigrationToTheVersionTwoForm)
{
    const QString pw = QStringLiteral("pw1x");
    const QString v1 = modPWD::PwdFormV1(pw, pw);
    // Rows 1 and 2 show that a NULL mark and a blank mark both count as unmarked.
    user(1, QStringLiteral("A"), v1, QVariant());
    user(2, QStringLiteral("A"), v1, QStringLiteral(" "));
    user(3, QStringLiteral("A"), pw, QVariant());       // plain: not searched once a version-1 row was read
    user(4, QStringLiteral("A"), v1, QVariant(), 0);    // inactive
    // The name is passed with blanks around it and must still find the rows stored as "A".
    modPWD::MigratePwdV2(pw, QStringLiteral(" A "), db());
    // The new value is the version-2 form of the password itself, not of the version-1 text that
    // stood in the row.
    EXPECT_EQ(stored(1), modPWD::PwdFormV2(pw));
    EXPECT_EQ(pwdv(1), QStringLiteral("2"));
    EXPECT_EQ(stored(2), modPWD::PwdFormV2(pw));
    EXPECT_EQ(stored(3), pw);
    EXPECT_EQ(stored(4), v1);

    user(5, QStringLiteral("B"), modPWD::PwdFormV1(pw, pw), QStringLiteral("2"));
    user(6, QStringLiteral("B"), pw, QVariant());
    modPWD::MigratePwdV2(pw, QStringLiteral("B"), db());
    EXPECT_EQ(stored(5), v1);  // already marked: left alone, and the plain form is not searched
    EXPECT_EQ(stored(6), pw);

    // No row of this name holds the version-1 form, so the plain form is searched and migrated.
    user(7, QStringLiteral("C"), pw, QVariant());
    modPWD::MigratePwdV2(pw, QStringLiteral("C"), db());
    EXPECT_EQ(stored(7), modPWD::PwdFormV2(pw));
}

HEMORA_DB_TEST_SUITE(Migration);
