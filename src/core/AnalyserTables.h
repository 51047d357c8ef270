// The exchange tables of the analyser link.
#pragma once

namespace hemora::schema {
class Catalog;
struct Index;
// ASTMSamples (one row per analyser order or result state) and ASTMSampleDetail (its record lines).
void addAnalyserTables(Catalog& catalog);
// The analyser's corrections by patient: the takeover and the filing ask for a run's correction by
// trimmed keys, which no other index of the detail rows answers, and corrections are few.
Index analyserCorrectionIndex();
}  // namespace hemora::schema
