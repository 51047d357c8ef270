// The site's extra tests (table EXTRATEST_DEFINITION): loaded once at start-up into these tables,
// each with an entry of the main window's menu array mnuExtratest.
#pragma once
#include <QString>
#include <array>

namespace hemora::db {
class Database;
}

namespace hemora {
inline short gExtraTestCount = 0;
inline std::array<QString, 11> gExtraTestBez, gExtraTestModus, gExtraTestBereichRohdata, gExtraTestTabelle,
    gExtraTestD1Bez, gExtraTestD2Bez, gExtraTestD3Bez, gExtraTestD4Bez, gExtraTestD5Bez, gExtraTestD6Bez,
    gExtraTestBezLeistung;
inline std::array<short, 11> gExtraTestAktiv{}, gExtraTestBefunddruck{};
}  // namespace hemora

namespace mod_extratests {
// Empties the tables, then loads the active definitions in testnr order, at most the three that
// have a menu entry. No error handling of its own: a failure reaches the caller.
void LoadExtratestDefinition(hemora::db::Database& db);
}  // namespace mod_extratests
