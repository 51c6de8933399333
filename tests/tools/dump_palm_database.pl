#!/usr/bin/perl
# Prints a database file as Palm::PDB reads it, so that the handheld maker's
# files are checked by a reader that shares no code with ours. A record
# database is printed as map records, taking every field from its own offset
# in the record: name (0, 25 bytes), author (25, 25), creation time (50, 4),
# node count (56, 2), then node blocks of 566 bytes from 58: x (0, 2), y (2, 2),
# links (4, 32), text (38, 16), labels (54, 32 x 16). Texts are printed up to
# their NUL with bytes outside printable ASCII as \xHH. A record marked deleted,
# archived or dirty says so after its length. Each record's bytes are also
# printed in hexadecimal, on a line of their own.
# Usage: dump_palm_database.pl FILE
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

# Raw records and resources for databases of every type and creator.
Palm::PDB::RegisterPRCHandlers("Palm::Raw", [ "", "" ]);

sub text {
    my ($bytes) = @_;
    $bytes =~ s/\0.*//s;
    $bytes =~ s/([^\x20-\x7e]|["\\])/sprintf("\\x%02x", ord $1)/ge;
    return "\"$bytes\"";
}

sub print_map {
    my ($data) = @_;
    return if length $data < 58;
    my ($created, $count) = unpack "N x2 n", substr($data, 50, 8);
    printf "map %s by %s created %u nodes %u\n",
        text(substr($data, 0, 25)), text(substr($data, 25, 25)), $created, $count;
    for (my $i = 0; $i < $count && 58 + 566 * ($i + 1) <= length $data; ++$i) {
        my $block = substr($data, 58 + 566 * $i, 566);
        my ($x, $y) = unpack "s> s>", $block;
        printf "  node %d at %d %d text %s\n", $i, $x, $y, text(substr($block, 38, 16));
        my @links = unpack "C32", substr($block, 4, 32);
        for my $j (0 .. 31) {
            next unless $links[$j];
            printf "    link to %d (%d) label %s\n", $j, $links[$j],
                text(substr($block, 54 + 16 * $j, 16));
        }
    }
}

my $pdb = Palm::PDB->new;
$pdb->Load($ARGV[0]) or die "cannot read $ARGV[0]\n";
my $resource = $pdb->{attributes}{resource} ? 1 : 0;
printf "name %s type %s creator %s resource %d\n",
    text($pdb->{name}), $pdb->{type}, $pdb->{creator}, $resource;
if ($resource) {
    for my $r (@{$pdb->{resources}}) {
        printf "resource %s %d bytes %s\n", $r->{type}, $r->{id}, unpack("H*", $r->{data});
    }
} else {
    my @records = @{$pdb->{records}};
    printf "records %d\n", scalar @records;
    for my $i (0 .. $#records) {
        my $data = $records[$i]{data};
        my $attributes = $records[$i]{attributes};
        my $marks = join "", map { $attributes->{$_} ? " $_" : "" } qw(Delete archive Dirty);
        printf "record %d length %d%s\n", $i, length $data, $marks;
        printf "bytes %s\n", unpack("H*", $data);
        print_map($data);
    }
}
