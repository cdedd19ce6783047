// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the bash completion from its template, with the lists of options made from the
// command's table, the endings of media from the media's and the code pages --codepage takes:
// `completion_lists TEMPLATE OUTPUT`.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/option_table.h"
#include "dos/code_page.h"
#include "dos/media/media_kinds.h"

namespace {

void Replace(std::string& text, const std::string& key, const std::string& value) {
  for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: completion_lists TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string options, valued;
  for (const app::OptionRow& o : app::Options()) {
    options += std::string("--") + o.name + " ";
    if (o.shortName != 0) options += std::string("-") + o.shortName + " ";
    if (o.value != nullptr) valued += std::string(valued.empty() ? "" : " ") + "--" + o.name;
  }
  std::string media;  // a case pattern: *.iso | *.bin | ...
  for (const dos::MediumEnding& m : dos::MediumEndings())
    media += std::string(media.empty() ? "" : " | ") + "*" + std::string(m.ending);
  std::string codePages;
  for (const unsigned n : dos::CodePage::Known())
    codePages += (codePages.empty() ? "" : " ") + std::to_string(n);
  std::string script = text.str();
  Replace(script, "@CATCONV_OPTIONS@", options + "--");
  Replace(script, "@CATCONV_VALUED@", valued);
  Replace(script, "@CATCONV_MEDIA@", media);
  Replace(script, "@CATCONV_CODE_PAGES@", codePages);
  std::ofstream out(argv[2], std::ios::binary);
  out << script;
  out.close();
  if (!in.is_open() || !out) {
    std::cerr << "completion_lists: cannot make " << argv[2] << " from " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
