// The exchange tables of the analyser link.
#pragma once

namespace hemora::schema {
class Catalog;
// ASTMSamples (one row per analyser order or result state) and ASTMSampleDetail (its record lines).
void addAnalyserTables(Catalog& catalog);
}  // namespace hemora::schema
