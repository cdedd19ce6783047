// SPDX-License-Identifier: GPL-3.0-or-later
#include "stopped_run.h"

#include <sstream>

#include "report_shape.h"

namespace faults {

std::string WhatIsWrongWithStop(const Collection& col, size_t n, const ChildResult& r) {
  std::ostringstream why;
  if (n >= col.OutputSize()) {
    if (r.status != 0 || !r.err.empty()) why << " status " << r.status << " [" << r.err << "];";
    return why.str();
  }
  size_t start = 0, k = 0;
  while (start + col.catalogues[k].converted.size() <= n)
    start += col.catalogues[k++].converted.size();
  const bool full = (n - start) % 128 == 0;
  const std::string& name = col.catalogues[k].listed;
  ParseResult p = ParseReports(r.err);
  if (r.status != 255) why << " status " << r.status << (r.timedOut ? " timed out" : "") << ";";
  if (!p.ok()) {
    why << " stderr malformed: " << p.error << " [" << r.err << "];";
  } else if (p.reports.size() != 1 || p.reports[0].kind != Report::Kind::kIo ||
             p.reports[0].ioCode != (full ? 10 : 11) || p.reports[0].name != name) {
    why << " " << n << " bytes on the disc, expected " << (full ? "Disc full" : "Disc write error")
        << " naming " << name << " [" << r.err << "];";
  }
  return why.str();
}

}  // namespace faults
