# SPDX-License-Identifier: GPL-3.0-or-later
# The catalogue conversion in awk (mawk or gawk), for the benchmark.
# Run in the output directory, which holds malvorin.dat:
#   awk -v src=SOURCE_DIR -v letter=E -f convert.awk
BEGIN {
  # An exempt number is the first run of digits on a line of malvorin.dat, if it is 0 to 71.
  while ((getline line < "malvorin.dat") > 0)
    if (match(line, /[0-9]+/) && (n = substr(line, RSTART, RLENGTH) + 0) <= 71) exempt[n] = 1
  close("malvorin.dat")

  # The list file: names separated by runs of control characters and blanks.
  count = 0
  while ((getline line < (src "/DIR")) > 0) {
    k = split(line, parts, /[\001- ]+/)
    for (i = 1; i <= k; i++) if (parts[i] != "") names[++count] = parts[i]
  }
  close(src "/DIR")

  prefix = letter ":"
  RS = "\r\n"
  for (c = 1; c <= count; c++) {
    name = names[c]
    if (name !~ /\.[Dd][Ii][Rr]$/) break
    path = src "/" name
    printf "" > name  # an empty catalogue gets an empty copy
    while ((getline line < path) > 0) {
      if (substr(line, 1, 1) == "\032") break  # Ctrl-Z ends the data
      match(line, /[\001- ]+/)
      n = substr(line, 1, RSTART - 1) + 0
      if (n == 0) n = 0  # "-0" is 0
      printf "%d\t%s%s\r\n", n, ((n in exempt) ? "" : prefix), \
          substr(line, RSTART + RLENGTH, 80) > name
    }
    close(path)
    close(name)
  }
}
