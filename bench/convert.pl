#!/usr/bin/perl
# SPDX-License-Identifier: GPL-3.0-or-later
# The catalogue conversion in perl, for the benchmark.
# Run in the output directory, which holds malvorin.dat: perl convert.pl SOURCE_DIR E
use strict;
use warnings;

my ($src, $letter) = @ARGV;
my $prefix = "$letter:";

# An exempt number is the first run of digits on a line of malvorin.dat, if it is 0 to 71.
my %exempt;
open(my $m, '<:raw', 'malvorin.dat') or die "malvorin.dat: $!\n";
while (<$m>) {
  $exempt{$1 + 0} = 1 if /([0-9]+)/ && $1 <= 71;
}
close($m);

# The list file: names separated by runs of control characters and blanks.
open(my $l, '<:raw', "$src/DIR") or die "$src/DIR: $!\n";
my @names = split /[\x00-\x20]+/, do { local $/; <$l> };
close($l);

local $/ = "\r\n";
for my $name (@names) {
  last unless $name =~ /\.dir\z/i;
  open(my $in, '<:raw', "$src/$name") or die "$src/$name: $!\n";
  open(my $out, '>:raw', $name) or die "$name: $!\n";
  while (my $line = <$in>) {
    last if substr($line, 0, 1) eq "\x1a";    # Ctrl-Z ends the data
    chomp $line;
    my ($num, $text) = $line =~ /^([-+]?[0-9]+)[\x01-\x20]+(.*)/s or die "$name: $line\n";
    $num += 0;
    print $out $num, "\t", (exists $exempt{$num} ? '' : $prefix), substr($text, 0, 80), "\r\n";
  }
  close($in);
  close($out) or die "$name: $!\n";
}
