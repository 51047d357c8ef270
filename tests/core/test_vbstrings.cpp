#include "core/VbStrings.h"

#include <gtest/gtest.h>

using namespace hemora;

// The system's Trim, LTrim and RTrim take blanks only: a tab or line break is part of the value.
TEST(VbStrings, TrimTakesBlanksOnly)
{
    struct Case {
        const char* in;
        const char* trim;
        const char* ltrim;
        const char* rtrim;
    };
    const Case cases[] = {
        {"  U1  ", "U1", "U1  ", "  U1"},
        {" U1\t", "U1\t", "U1\t", " U1\t"},
        {"\tU1 ", "\tU1", "\tU1 ", "\tU1"},
        {"U1\r\n", "U1\r\n", "U1\r\n", "U1\r\n"},
        {" \n ", "\n", "\n ", " \n"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        {"A B", "A B", "A B", "A B"},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromLatin1(c.in);
        EXPECT_EQ(vb::trim(in), QString::fromLatin1(c.trim)) << c.in;
        EXPECT_EQ(vb::ltrim(in), QString::fromLatin1(c.ltrim)) << c.in;
        EXPECT_EQ(vb::rtrim(in), QString::fromLatin1(c.rtrim)) << c.in;
    }
}

// A null text stays null and a text of blanks becomes an empty one, not null: a bound null is
// stored as NULL, an empty text as ''.
TEST(VbStrings, TrimKeepsNullApartFromEmpty)
{
    for (const auto& cut : {vb::trim, vb::ltrim, vb::rtrim}) {
        EXPECT_TRUE(cut(QString()).isNull());
        for (const char* in : {"", " ", "   "}) {
            const QString out = cut(QString::fromLatin1(in));
            EXPECT_TRUE(out.isEmpty()) << in;
            EXPECT_FALSE(out.isNull()) << in;
        }
    }
}
