// SPDX-License-Identifier: GPL-3.0-or-later
#include "collection.h"

#include <set>
#include <sstream>

namespace faults {
namespace {

// Entry numbers exempt in the standard malvorin.dat.
const std::set<long> kExempt = {5, 12, 71};

std::string EntryText(int catalogue, int line) {
  std::ostringstream t;
  t << "\\PICS\\SUB" << (line % 17) << "\\FILE" << catalogue << line << ".PCX";
  return t.str();
}

Catalogue MakeCatalogue(int index, const std::string& listed, const std::string& source,
                        int lines) {
  Catalogue c{listed, source, listed, "", ""};
  for (int i = 0; i < lines; ++i) {
    long n = (i * 7 + index) % 90;
    if (i % 41 == 3) n = -n - 1;
    if (i % 97 == 50) n = 2147483647;
    std::string text = EntryText(index, i);
    // Blanks, then sometimes a TAB, between number and text; one text runs past 80.
    std::string gap = std::string(1 + i % 3, ' ') + (i % 5 == 0 ? "\t" : "");
    if (index == 1 && i == 100) text = "\\LONG\\" + std::string(90, 'X') + "\\END.TXT";
    c.content += std::to_string(n) + gap + text + "\r\n";
    std::string kept = text.substr(0, 80);
    std::string prefix = kExempt.count(n) ? "" : "E:";
    c.converted += std::to_string(n) + "\t" + prefix + kept + "\r\n";
  }
  return c;
}

}  // namespace

std::string Collection::Output() const {
  std::string all;
  for (const Catalogue& c : catalogues) all += c.converted;
  return all;
}

Collection StandardCollection() {
  Collection c;
  c.list = "A.DIR\r\nB.DIR\r\nC.DIR\r\n";
  c.exemptions = "5\r\n  12 the title page\r\n71\r\n";
  c.catalogues.push_back(MakeCatalogue(0, "A.DIR", "A.DIR", 300));
  // The list names B.DIR; the medium holds it in lower case.
  c.catalogues.push_back(MakeCatalogue(1, "B.DIR", "b.dir", 250));
  c.catalogues.push_back(MakeCatalogue(2, "C.DIR", "C.DIR", 200));
  return c;
}

void WriteCollection(const Collection& c, const std::string& sourceDir,
                     const std::string& currentDir) {
  WriteHostFile(sourceDir + "/DIR", c.list);
  for (const Catalogue& cat : c.catalogues)
    WriteHostFile(sourceDir + "/" + cat.source, cat.content);
  WriteHostFile(currentDir + "/malvorin.dat", c.exemptions);
}

}  // namespace faults
